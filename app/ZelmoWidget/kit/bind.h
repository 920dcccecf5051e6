#pragma once
// Bindings: a control made once follows a holder in place. `bind` applies the holder's
// value now and again after each change, coalesced to one call per event-loop turn, for as
// long as `context` lives. Nothing is created or destroyed by a binding; `apply` updates
// the existing widget (a text, a colour, a checked state).
//
//   bind(status, label, [label](const StateMap& s) { label->setText(...); });
//
// A control that writes a holder itself (a text field) guards its apply against its own
// value, so that the value it wrote does not come back into it and reset its undo history:
//
//   bind(name, edit, [edit](const QString& v) { if (edit->text() != v) edit->setText(v); });
//
// Status holders are made anew at each login; `bindReloaded` asks for the holder again
// whenever the connection says its lists were reloaded, and follows the new one.
#include <QObject>
#include <QPointer>
#include <memory>
#include <utility>

#include "ZelmoLib/observable.h"

namespace zelmo {

namespace detail {
// One binding: owned by its context, holds `apply` once and runs it at most once per
// event-loop turn.
template <class H, class F>
class Binding : public QObject {
 public:
  Binding(QObject* context, F apply) : QObject(context), m_apply(std::move(apply)) {}

  // Follows `holder` from now on (the previous one is let go) and applies its value now.
  QMetaObject::Connection follow(H* holder, std::shared_ptr<H> keep = {}) {
    QObject::disconnect(m_connection);
    m_source = holder;
    m_keep = std::move(keep);
    m_pending = false;
    if (!holder) return {};
    m_apply(holderValue(*holder));
    m_connection = QObject::connect(holder, &ObservableBase::changed, this, [this] { schedule(); });
    return m_connection;
  }

 private:
  void schedule() {
    if (m_pending) return;
    m_pending = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
          if (!std::exchange(m_pending, false) || !m_source) return;
          m_apply(holderValue(*m_source));
        },
        Qt::QueuedConnection);
  }

  F m_apply;
  QPointer<H> m_source;
  std::shared_ptr<H> m_keep;
  QMetaObject::Connection m_connection;
  bool m_pending = false;
};
}  // namespace detail

template <class H, class F>
QMetaObject::Connection bind(H& holder, QObject* context, F apply) {
  auto* binding = new detail::Binding<H, F>(context, std::move(apply));
  return binding->follow(&holder);
}

// Binds to the holder that `get()` gives (a `std::shared_ptr<H>`), and to the new one that
// it gives after each `reloaded` signal of `sender`.
template <class Sender, class Signal, class Get, class F>
void bindReloaded(Sender* sender, Signal reloaded, Get get, QObject* context, F apply) {
  using H = typename decltype(get())::element_type;
  auto* binding = new detail::Binding<H, F>(context, std::move(apply));
  auto follow = [binding, get = std::move(get)] {
    std::shared_ptr<H> holder = get();
    binding->follow(holder.get(), holder);
  };
  follow();
  if (sender) QObject::connect(sender, reloaded, binding, follow);
}

}  // namespace zelmo
