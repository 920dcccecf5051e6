#pragma once
// A list of entries over keys (point, group or account ids): one list view with a painting
// delegate, no widget per entry. A row is read from its key only when it is drawn or read
// out, so a list of every point of a large site opens and scrolls at the cost of the rows in
// sight, and a refresh (a name saved) costs a repaint.
//
// Two looks: pressable rows on the `background` face with a leading icon and a chevron, as
// the text buttons of a menu, that run an action with their key on a click or Space/Enter;
// or plain rows (an icon and a label) that list what was chosen. Inside a scrolling page the
// list is as tall as its rows and the page follows the current row.
//
// Screen readers see a list; each row is a button (pressable rows) or an item named by its
// label, with its press action.
#include <QColor>
#include <QMargins>
#include <QStringList>
#include <QWidget>
#include <functional>

#include "app_export.h"

namespace zelmo {

class KitListView;
class EntryListModel;

// What a row shows: its label as shown (already looked up) and its icon asset (none: empty);
// in a list with detail lines the detail under the label (its lines separated by "\n"), and a
// short tag at the end of the label's line on a face of its colour. A screen reader hears the
// label, the tag and the detail.
struct EntryRow {
  QString label;
  QString icon;
  QString detail = {};
  QString tag = {};
  QColor tagColor = {};
  // The row's accessible name: the label, tag and detail as they show.
  QString spoken() const;
};

struct EntryListOptions {
  // Pressing a row runs this with its key; without it the rows are plain and not pressable.
  std::function<void(const QString& key)> onTap = {};
  // The icon's size (a side of -1 follows the asset's proportions).
  int iconWidth = 20;
  int iconHeight = -1;
  // Room around a row's icon and label inside its face.
  QMargins padding{10, 10, 10, 10};
  // Each row on a raised card of its own, `cardGap` pixels apart.
  bool cards = false;
  int cardGap = 4;
  // Lines of detail under each row's label (0: rows of the label alone).
  int detailLines = 0;
  // A hairline under each row: long lists of rows that are no cards, told apart without the
  // cost of a shadow a row.
  bool dividers = false;
};

class ZELMO_KIT_EXPORT EntryList : public QWidget {
  Q_OBJECT
 public:
  using Options = EntryListOptions;
  using Reader = std::function<EntryRow(const QString& key)>;

  EntryList(QStringList keys, Reader read, Options options = {}, QWidget* parent = nullptr);

  KitListView* view() const { return m_view; }
  const QStringList& keys() const;
  // Other keys: the rows come and go, the current row stays with its key; the same keys only
  // repaint.
  void setKeys(QStringList keys);
  // The rows are read again where they are drawn next (a name or icon changed).
  void refresh();
  // The row of `key`, -1 when it is not listed.
  int rowOf(const QString& key) const;
  // What the row of `row` shows now.
  EntryRow row(int row) const;
  bool pressable() const { return bool(m_options.onTap); }
  // Presses the row: runs the action with its key.
  void press(int row);
  // Makes `row` the current row (shown, in the page that scrolls it) and gives the list the
  // keyboard.
  void focusRow(int row);

 private:
  Options m_options;
  EntryListModel* m_model;
  KitListView* m_view;
};

}  // namespace zelmo
