#pragma once
// The state reference: the handle through which a page or control reads, writes, watches
// and listens to state holders. It records what a computation watched, and calls its
// `changed` function when one of those holders changes. What it watches and listens to
// belongs to one run of the computation: each run starts with `beginBuild`, which drops the
// subscriptions of the run before. A keyed region's build, an expandable tile's subtitle
// and a page's `build` each have their own.
#include <QMetaObject>
#include <QObject>
#include <QSet>
#include <functional>
#include <type_traits>
#include <utility>
#include <vector>

#include "ZelmoLib/observable.h"
#include "app_export.h"

namespace zelmo {

class ZELMO_KIT_EXPORT StateRef {
 public:
  // `rebuild` is called (at most once per change) when a watched holder changes; it is
  // expected to coalesce the calls of one event-loop turn.
  StateRef(QObject* owner, std::function<void()> rebuild);
  ~StateRef();
  StateRef(const StateRef&) = delete;
  StateRef& operator=(const StateRef&) = delete;

  // The holder's value; the owner rebuilds whenever the holder changes.
  template <class H>
  decltype(auto) watch(H& holder) {
    subscribe(holder);
    return holderValue(holder);
  }
  // The holder's value; no rebuild is arranged.
  template <class H>
  decltype(auto) read(H& holder) const {
    return holderValue(holder);
  }
  // Sets the holder; every watcher rebuilds.
  template <class T, class V>
  void write(Observable<T>& holder, V&& value) {
    holder.set(T(std::forward<V>(value)));
  }
  // Runs `fn(previous, next)` on every change of the holder until the next build.
  template <class T>
  void listen(Observable<T>& holder, std::type_identity_t<std::function<void(const T&, const T&)>> fn) {
    m_connections.push_back(holder.listen(m_owner, std::move(fn)));
  }
  void listen(StatusNotifier& notifier, std::function<void(const StateMap&, const StateMap&)> fn);
  // Makes every watcher of the refresh holder rebuild.
  void refresh(RefreshHolder& holder) { holder.bump(); }

  // Subscribes the owner to the holder for the current build (once per holder).
  void subscribe(ObservableBase& holder);
  // Drops the subscriptions of the previous build.
  void beginBuild();

  // The reference of the computation running now (a region's build), if any: `watch` of a
  // page or control called from inside it subscribes that computation.
  static StateRef* active();
  // Makes `ref` the active reference for its lifetime.
  class Scope {
   public:
    explicit Scope(StateRef* ref);
    ~Scope();
    Scope(const Scope&) = delete;
    Scope& operator=(const Scope&) = delete;

   private:
    StateRef* m_previous;
  };

 private:
  QObject* m_owner;
  std::function<void()> m_rebuild;
  std::vector<QMetaObject::Connection> m_connections;
  QSet<const ObservableBase*> m_watched;
};

}  // namespace zelmo
