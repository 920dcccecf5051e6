#pragma once
// Observable state holders: a plain value with a `changed` signal, and the status
// notifier whose state is an immutable shared map replaced as a whole at each change.
#include <QObject>
#include <boost/json.hpp>
#include <functional>
#include <memory>
#include <utility>

#include "app_export.h"

namespace zelmo {

// The signal carrier shared by every holder, so that pages and controls can watch any
// holder without knowing its value type.
class ZELMO_CORE_EXPORT ObservableBase : public QObject {
  Q_OBJECT
 public:
  using QObject::QObject;
 Q_SIGNALS:
  void changed();
};

// A plain value. `set` with a value equal to the held one tells nobody.
template <class T>
class Observable : public ObservableBase {
 public:
  explicit Observable(T initial = T{}, QObject* parent = nullptr)
      : ObservableBase(parent), m_value(std::move(initial)), m_previous(m_value) {}

  const T& value() const { return m_value; }
  // The value held before the last change; valid inside a `changed` handler.
  const T& previous() const { return m_previous; }

  void set(T next) {
    if (m_value == next) return;
    m_previous = std::exchange(m_value, std::move(next));
    Q_EMIT changed();
    // The previous value is only for the handlers; holding it longer would keep, say, a
    // popped page alive until the next change.
    m_previous = T{};
  }

  // Runs `fn(previous, next)` on every change while `context` lives.
  QMetaObject::Connection listen(const QObject* context, std::function<void(const T&, const T&)> fn) {
    return QObject::connect(this, &ObservableBase::changed, context,
                            [this, fn = std::move(fn)] { fn(m_previous, m_value); });
  }

 private:
  T m_value;
  T m_previous;
};

// A counter that pages and controls bump to ask for a rebuild; counting instead of
// storing a clock reading means two refreshes in one millisecond are both seen.
class ZELMO_CORE_EXPORT RefreshHolder : public Observable<qint64> {
 public:
  using Observable<qint64>::Observable;
  void bump() { set(value() + 1); }
};

using StateMap = std::shared_ptr<const boost::json::object>;

// Base of `PointStatus`, `GroupStatus` and the other status notifiers: the state is an
// immutable map; each change publishes a new map object and emits `changed` once.
class ZELMO_CORE_EXPORT StatusNotifier : public ObservableBase {
  Q_OBJECT
 public:
  explicit StatusNotifier(QString id = QStringLiteral("non"), QObject* parent = nullptr);

  const QString& id() const { return m_id; }
  const StateMap& state() const { return m_state; }

  // Publishes `next` as the new state and notifies, whatever its contents.
  void publish(boost::json::object next);
  // Publishes only when `next` differs from the current state; returns whether it did.
  bool publishIfChanged(boost::json::object next);

 protected:
  // Publishes a map made elsewhere (shared with its maker) and notifies.
  void publishShared(StateMap next);
  // Takes `next` as the state without notifying: for a notifier made over a held state.
  void setState(StateMap next) { m_state = std::move(next); }

 private:
  QString m_id;
  StateMap m_state;
};

// The value a holder gives: `value()` of a plain holder, the current map of a notifier.
template <class H>
decltype(auto) holderValue(H& holder) {
  if constexpr (requires { holder.value(); })
    return holder.value();
  else
    return StateMap(holder.state());
}

}  // namespace zelmo
