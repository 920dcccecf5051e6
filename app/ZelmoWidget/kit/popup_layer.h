#pragma once
// Menus anchored to a control: a layer on the navigator of the control's window that shows
// a column of rows over the control, placed so that the chosen row lies over it. Like
// every layer it is closed through its own handle: by choosing a row (the result is the
// row's key), or without a result by a press outside the menu or Escape.
#include <QColor>
#include <QString>
#include <functional>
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

// The entries of a long menu read from their place when they are drawn (every point of a
// large site): nothing is kept an entry. Every row is an entry.
struct MenuRowSource {
  int count = 0;
  std::function<QString(int row)> key;
  // The entry's text (shown as it is), icon and icon colour; its key is `key(row)`.
  std::function<MenuRow(int row)> read;
  // The row of a key, -1 when the source has none.
  std::function<int(const QString& key)> rowOf;
  // The entry's text alone, for a walk of the rows by their texts (a name typed); without it
  // `read` gives it.
  std::function<QString(int row)> text = {};
};

struct AnchoredMenuOptions {
  QString chosenKey = QString();  // the row placed over the anchor and focused
  int width = -1;                 // none: the anchor's width (at least the rows' width)
};

// Opens the menu; none when the anchor is in no root view or there are no rows.
ZELMO_KIT_EXPORT Route* openAnchoredMenu(QWidget* anchor, const std::vector<MenuRow>& rows,
                                         const AnchoredMenuOptions& options);
// The same over the entries of `source`.
ZELMO_KIT_EXPORT Route* openAnchoredMenu(QWidget* anchor, MenuRowSource source, const AnchoredMenuOptions& options);
// The chosen key, or none when the menu was dismissed (or could not open).
ZELMO_KIT_EXPORT QCoro::Task<std::optional<QString>> showAnchoredMenu(QWidget* anchor, std::vector<MenuRow> rows,
                                                                      AnchoredMenuOptions options);

}  // namespace zelmo
