#pragma once
// The base of state-aware controls. Like a page it makes its widgets once (`build`) and
// follows its holders in place through bindings and keyed regions. Unlike a page it
// tolerates use before its build: `read` and `watch` then give none and `write` does
// nothing.
#include <QString>
#include <optional>
#include <type_traits>

#include "ZelmoWidget/kit/bind.h"
#include "ZelmoWidget/kit/built_widget.h"
#include "ZelmoWidget/kit/keyed_region.h"
#include "app_export.h"

namespace zelmo {

class ZELMO_KIT_EXPORT ZelmoWidget : public BuiltWidget {
  Q_OBJECT
 public:
  explicit ZelmoWidget(QWidget* parent = nullptr);

  template <class H>
  auto read(H& holder) {
    using V = std::decay_t<decltype(stateRef().read(holder))>;
    return isBuilt() ? std::optional<V>(stateRef().read(holder)) : std::nullopt;
  }
  // Inside a region's builder (or a subtitle being computed) the value is also watched by
  // that computation.
  template <class H>
  auto watch(H& holder) {
    using V = std::decay_t<decltype(stateRef().read(holder))>;
    if (!isBuilt()) return std::optional<V>();
    if (StateRef* scope = StateRef::active()) return std::optional<V>(scope->watch(holder));
    return std::optional<V>(stateRef().watch(holder));
  }
  template <class T, class V>
  void write(Observable<T>& holder, V&& value) {
    if (isBuilt()) stateRef().write(holder, std::forward<V>(value));
  }
  template <class H, class F>
  void bind(H& holder, F apply) {
    zelmo::bind(holder, this, std::move(apply));
  }

  // One line of text for the control's current value, read through `ref` so that whoever
  // shows it (an expandable switch tile) follows the value. Empty by default.
  virtual QString getSubtitleOutput(StateRef& ref);

  RefreshHolder refreshProvider;

 protected:
  // Derived controls call it first and return their own widgets.
  QWidget* build() override;
  void watchedChanged() override { refreshProvider.bump(); }
};

}  // namespace zelmo
