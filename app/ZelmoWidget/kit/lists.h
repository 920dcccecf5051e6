#pragma once
// The three list controls. Each is one list view over a model with a painting delegate,
// so a list of thousands of rows makes no widget per row and paints only what shows.
//
//   MultiSelection    rows with a check box (or a heart); writes key -> flag for every key
//   SelectableList    one row carries the check mark; writes the chosen key
//   ArrangeableList2  cards reordered by dragging their handle or with Alt+Up/Alt+Down
//
// Rows react to a click anywhere on them and to Space/Enter on the current row.
#include <QColor>
#include <QElapsedTimer>
#include <QListView>
#include <QMap>
#include <QMargins>
#include <QPointer>
#include <QStringList>
#include <QWidget>
#include <functional>
#include <optional>
#include <vector>

#include "ZelmoLib/observable.h"
#include "ZelmoWidget/kit/drum_fields.h"
#include "ZelmoWidget/kit/entry_list.h"
#include "ZelmoWidget/kit/held_key_gate.h"
#include "ZelmoLib/selection_map.h"
#include "app_export.h"

namespace zelmo {

class KitListModel;

// A control whose rows span the whole width it is given: containers that centre their
// content (the expandable tiles) give it the full row instead. The lists mark themselves;
// a control that only wraps a list marks itself too.
ZELMO_KIT_EXPORT void markSpansRow(QWidget* w);
ZELMO_KIT_EXPORT bool spansRow(const QWidget* w);

// The list view of the kit: no frame, transparent, rows of one height. Inside a scrolling
// page it is as tall as all its rows and the page scrolls; in a box of fixed height it
// takes the room left and scrolls itself. `rowTapped` on a click or Space/Enter. Typing the
// beginning of a row's text goes to that row, a space within it included: to a row whose
// whole text is what was typed wherever it stands, else to the first from the current one
// whose text begins with it. A held arrow or page key is taken as fast as the list paints,
// its repeats never queued.
class ZELMO_KIT_EXPORT KitListView : public QListView {
  Q_OBJECT
 public:
  explicit KitListView(int rowHeight, QWidget* parent = nullptr);
  int rowHeight() const { return m_rowHeight; }
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;
  // The rectangle of a row in the viewport.
  QRect rowRect(int row) const;
  // Whether a drag from this point of the viewport has a meaning of its own (moving a
  // card) rather than scrolling.
  virtual bool dragMeansSomething(QPoint) const { return false; }
  void setModel(QAbstractItemModel* model) override;
  void keyboardSearch(const QString& search) override;

 Q_SIGNALS:
  void rowTapped(int row);

 protected:
  void mousePressEvent(QMouseEvent*) override;
  void mouseReleaseEvent(QMouseEvent*) override;
  void keyPressEvent(QKeyEvent*) override;
  bool viewportEvent(QEvent*) override;
  bool event(QEvent*) override;
  void rowsInserted(const QModelIndex& parent, int start, int end) override;
  int m_pressRow = -1;

 private:
  bool insideScrollingView() const;
  int m_rowHeight;
  QElapsedTimer m_typed;  // since the last letter of a row's text typed
  // What was typed to find a row, since when, and the rows whose text begins with it (their
  // texts beside them), read once when a search starts and narrowed by each key after it;
  // forgotten when the rows change.
  QString m_search;
  QElapsedTimer m_searchTyped;
  std::optional<std::vector<std::pair<int, QString>>> m_searchRows;
  QList<QMetaObject::Connection> m_modelWatch;
  HeldKeyGate m_heldKey;
};

struct MultiSelectionOptions {
  bool heart = false;
  QMargins margin = {};
  bool isKeyword = true;  // labels are word keys; false: names shown as they are
  // The most rows that can be ticked (0: any number); at that many the others cannot be.
  int maxTicks = 0;
};

// Rows that a list reads from their place when it draws them (a list of every point of a
// large site): nothing is kept a row but its tick.
struct CheckRowSource {
  int count = 0;
  std::function<QString(int row)> key;
  // The row's label as shown and its icon asset (the detail and tag are not drawn).
  std::function<EntryRow(int row)> read;
  // The row of a key, -1 when the source has none.
  std::function<int(const QString& key)> rowOf;
  // The row's icon colour (optional; `fontBlack` without, or where it gives none).
  std::function<QColor(int row)> iconColor = {};
};

// Entries: key -> {"label": word key, "selected": flag, "icon": asset path (optional),
// "iconColor": colour name of the icon (optional; `fontBlack` without)}.
class ZELMO_KIT_EXPORT MultiSelection : public QWidget {
  Q_OBJECT
 public:
  using Options = MultiSelectionOptions;
  // The model role that gives a row's icon colour.
  static const int IconColorRole;
  MultiSelection(Observable<SelectionMap>& holder, const ChoiceData& data, Options options = {},
                 QWidget* parent = nullptr);
  // Rows read from `source`; ticked are those whose keys the holder holds true. The holder
  // then gets the ticked rows' keys -> true and no entry for the others.
  MultiSelection(Observable<SelectionMap>& holder, CheckRowSource source, Options options = {},
                 QWidget* parent = nullptr);

  // Key -> flag for every row (rows read from a source: the ticked ones); made from the rows
  // when first asked for.
  const SelectionMap& selection() const;
  KitListView* view() const { return m_view; }
  // Toggles a row and writes the whole selection into the page's holder.
  // Unticking always goes; ticking a row beyond `maxTicks` does nothing.
  void toggle(int row);
  int tickCount() const;

 private:
  void setUp(const Options& options);
  void updateLock();

  int m_maxTicks = 0;
  // A holder that goes before the list (its owner was rebuilt away) is written no more.
  QPointer<Observable<SelectionMap>> m_holder;
  mutable std::optional<SelectionMap> m_selection;
  KitListModel* m_model;
  KitListView* m_view;
};

// Entries: key -> {"label": text shown unchanged}.
class ZELMO_KIT_EXPORT SelectableList : public QWidget {
  Q_OBJECT
 public:
  SelectableList(Observable<QString>& holder, const std::optional<QString>& selectedKey, const ChoiceData& data,
                 QWidget* parent = nullptr);

  // The row carrying the mark, or -1.
  int markedRow() const;
  KitListView* view() const { return m_view; }
  // Marks the row alone and writes its key.
  void choose(int row);

 private:
  void mark(const QString& key);
  QPointer<Observable<QString>> m_holder;
  KitListModel* m_model;
  KitListView* m_view;
};

struct ArrangeableListOptions {
  // (position, key, list of keys); without it the cards have no delete button.
  std::function<void(int, const QString&, const QStringList&)> deleteCallback = {};
  // (position, key); without it a tap on a card does nothing.
  std::function<void(int, const QString&)> tapCallback = {};
};

class ArrangeableView;

// Entries: the key is the card's text (shown unchanged) -> {"icon": asset path (optional),
// "label": a text shown in place of the key (optional)}.
// Screen readers see a list of cards, each named by its text; inside a card its drag handle
// ("Move <card>", with the actions Move up and Move down, Alt+Up and Alt+Down) and its
// delete button ("Delete <card>", the Delete key).
class ZELMO_KIT_EXPORT ArrangeableList2 : public QWidget {
  Q_OBJECT
 public:
  using Options = ArrangeableListOptions;
  ArrangeableList2(const ChoiceData& data, std::function<void(const QStringList&)> onReorder, Options options = {},
                   QWidget* parent = nullptr);

  const QStringList& keys() const { return m_keys; }
  KitListView* view() const;
  // Moves the card at `from` to the drop position `to`, counted as the gap before the card
  // at `to` in the order before the move (so moving down counts the card itself): the key
  // is removed at `from` and inserted at `to - 1` when `from < to`, else at `to`. Then the
  // reorder action hears the whole list.
  void move(int from, int to);
  // The drag handle and the delete button of a card, in the view's viewport.
  QRect handleRect(int row) const;
  QRect deleteRect(int row) const;
  bool deletable() const { return bool(m_options.deleteCallback); }
  bool tappable() const { return bool(m_options.tapCallback); }
  // What a tap on the card at `row` does, and what its delete button does.
  void tap(int row);
  void remove(int row);

 private:
  friend class ArrangeableView;

  QStringList m_keys;
  std::function<void(const QStringList&)> m_onReorder;
  Options m_options;
  KitListModel* m_model;
  ArrangeableView* m_view;
};

}  // namespace zelmo
