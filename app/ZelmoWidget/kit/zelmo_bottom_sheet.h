#pragma once
// Modal sheets that rise from the bottom of the window. `showSafeModalBottomSheet` is the
// plain sheet, sized by its content; `ZelmoBottomSheet` is a sheet of a fraction of the
// window height with a title row and a close button. Both complete with the value the
// content closes them with (`Navigator::pop(widgetInside, value)`), or none when the sheet
// was closed by its close button, a tap outside it or a drag down.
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
  // A sheet that takes what was typed into it: a button of the word `acceptWord` under the
  // content asks `accept` for the word key that refuses the entries (empty: taken). Taken,
  // the sheet closes with true; refused, it stays open with what was typed and says why. The
  // close button, Escape, a tap outside and a drag take nothing (the sheet completes with
  // none).
  std::function<QString()> accept = {};
  QString acceptWord = QStringLiteral("done");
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
