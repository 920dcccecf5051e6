#pragma once
// Modal sheets that rise from the bottom of the window. `showSafeModalBottomSheet` is the
// plain sheet, sized by its content; `ZelmoBottomSheet` is a sheet of a fraction of the
// window height with a title row and a close button. Both complete with the value the
// content closes them with (`Navigator::pop(widgetInside, value)`), or none when the sheet
// was closed by its close button, a tap outside it or a drag down.
//
// A sheet that holds what the user types or ticks until a button of its own takes it is a
// `SheetEditor` (sheet_editor.h) given as the content: its ways out ask before they drop it.
#include <QColor>
#include <QString>
#include <functional>

#include <qcoro/qcorotask.h>

#include "ZelmoWidget/kit/navigator.h"
#include "ZelmoWidget/kit/zelmo_colors.h"
#include "app_export.h"

namespace zelmo {

struct SafeSheetOptions {
  QWidget* context = nullptr;
  // Makes the sheet's control; given the sheet's own widget as its context.
  std::function<QWidget*(QWidget* sheetContext)> builder;
  QColor backgroundColor = ZelmoColors::background;
};

ZELMO_KIT_EXPORT QCoro::Task<RouteResult> showSafeModalBottomSheet(SafeSheetOptions options);
template <class T>
QCoro::Task<std::optional<T>> showSafeModalBottomSheet(SafeSheetOptions options) {
  return typedResult<T>(showSafeModalBottomSheet(std::move(options)));
}

struct BottomSheetOptions {
  QWidget* content = nullptr;
  QWidget* footer = nullptr;
  double heightFactor = 0.5;
  QWidget* leftTitle = nullptr;
  QWidget* middleTitle = nullptr;
  QWidget* rightTitle = nullptr;
};

struct ZELMO_KIT_EXPORT ZelmoBottomSheet {
  static QCoro::Task<RouteResult> show(QWidget* context, BottomSheetOptions options = {});
  // The value the content closes the sheet with, as a `T` (none when it is not one).
  template <class T>
  static QCoro::Task<std::optional<T>> show(QWidget* context, BottomSheetOptions options = {}) {
    return typedResult<T>(show(context, std::move(options)));
  }
  // The sheet's box, as `show` opens it (for previews).
  static QWidget* makeBox(const BottomSheetOptions& options);
};

}  // namespace zelmo
