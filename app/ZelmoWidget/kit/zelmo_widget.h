#pragma once
// The base of state-aware controls. Like a page it builds its drawing from the state it
// watches and rebuilds by itself, so a change redraws this control only. Unlike a page it
// tolerates use before its first build: `read` and `watch` then give none and `write`
// does nothing.
#include <QString>
#include <optional>
#include <type_traits>

#include "ZelmoWidget/kit/built_widget.h"
#include "app_export.h"

namespace zelmo {

class ZELMO_EXPORT ZelmoWidget : public BuiltWidget {
  Q_OBJECT
 public:
  explicit ZelmoWidget(QWidget* parent = nullptr);

  template <class H>
  auto read(H& holder) {
    using V = std::decay_t<decltype(stateRef().read(holder))>;
    return isBuilt() ? std::optional<V>(stateRef().read(holder)) : std::nullopt;
  }
  template <class H>
  auto watch(H& holder) {
    using V = std::decay_t<decltype(stateRef().read(holder))>;
    return isBuilt() ? std::optional<V>(stateRef().watch(holder)) : std::nullopt;
  }
  template <class T, class V>
  void write(Observable<T>& holder, V&& value) {
    if (isBuilt()) stateRef().write(holder, std::forward<V>(value));
  }

  // One line of text for the control's current value, read through `ref` so that whoever
  // shows it (an expandable switch tile) rebuilds when the value changes.
  virtual QString getSubtitleOutput(StateRef& ref) = 0;

  RefreshHolder refreshProvider;

 protected:
  // Keeps the state reference and watches the refresh holder; derived controls call it
  // first and return their own drawing.
  QWidget* build() override;
};

}  // namespace zelmo
