#pragma once
// Menus anchored to a control: a layer on the navigator of the control's window that shows
// a column of rows over the control, placed so that the chosen row lies over it. Like
// every layer it is closed through its own handle: by choosing a row (the result is the
// row's key), or without a result by a press outside the menu or Escape.
#include <QColor>
#include <QString>
#include <optional>
#include <vector>

#include <qcoro/qcorotask.h>

#include "app_export.h"

class QWidget;

namespace zelmo {

class Route;

struct MenuRow {
  enum class Kind { Entry, Divider, Heading };
  Kind kind = Kind::Entry;
  QString key = QString();
  QString text = QString();  // shown as it is
  QString icon = QString();  // asset drawn before the text; none when empty
  QColor iconColor = QColor();
};

struct AnchoredMenuOptions {
  QString chosenKey = QString();  // the row placed over the anchor and focused
  int width = -1;                 // none: the anchor's width (at least the rows' width)
};

// Opens the menu; none when the anchor is in no root view or there are no rows.
ZELMO_KIT_EXPORT Route* openAnchoredMenu(QWidget* anchor, const std::vector<MenuRow>& rows,
                                         const AnchoredMenuOptions& options);
// The chosen key, or none when the menu was dismissed (or could not open).
ZELMO_KIT_EXPORT QCoro::Task<std::optional<QString>> showAnchoredMenu(QWidget* anchor, std::vector<MenuRow> rows,
                                                                      AnchoredMenuOptions options);

}  // namespace zelmo
