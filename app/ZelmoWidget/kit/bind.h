#pragma once
// Bindings: a control made once follows a holder in place. `bind` applies the holder's
// value now and again after each change, coalesced to one call per event-loop turn, for as
// long as `context` lives. Nothing is created or destroyed by a binding; `apply` updates
// the existing widget (a text, a colour, a checked state).
//
//   bind(status, label, [label](const StateMap& s) { label->setText(...); });
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <memory>
#include <utility>

#include "ZelmoLib/observable.h"

namespace zelmo {

namespace detail {
template <class H>
decltype(auto) boundValue(H& holder) {
  if constexpr (requires { holder.value(); })
    return holder.value();
  else
    return StateMap(holder.state());
}
}  // namespace detail

template <class H, class F>
QMetaObject::Connection bind(H& holder, QObject* context, F apply) {
  apply(detail::boundValue(holder));
  auto pending = std::make_shared<bool>(false);
  QPointer<H> source(&holder);
  return QObject::connect(&holder, &ObservableBase::changed, context,
                          [source, context, pending, apply = std::move(apply)]() mutable {
                            if (*pending) return;
                            *pending = true;
                            QTimer::singleShot(0, context, [source, pending, apply]() mutable {
                              *pending = false;
                              if (source) apply(detail::boundValue(*source));
                            });
                          });
}

}  // namespace zelmo
