/*
 * Presents the rows of a tile source as a list and turns mouse, key and accessibility input back
 * into taps on that source. A change signal from the source marks a row dirty in the model, a
 * short timer turns the marks into dataChanged signals, and the delegate then has the source paint
 * the tile. Input runs the other way: a click, openRow and pressButton end in tapRow, which hands
 * the source a position on the tile's face. The layout mode and the pressed index live in the
 * view, where the delegate and the accessible objects read them.
 */
#include "ZelmoWidget/equipment/tile_list.h"

#include <QAccessible>
#include <QHash>
#include <algorithm>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyledItemDelegate>

#include "ZelmoWidget/kit/control_paint.h"
#include "ZelmoWidget/kit/drag_scroll.h"
#include "ZelmoWidget/kit/item_view_accessible.h"
#include "ZelmoWidget/kit/zelmo_colors.h"
#include "ZelmoWidget/kit/zelmo_metrics.h"

namespace zelmo {

namespace {
class TileDelegate : public QStyledItemDelegate {
 public:
  TileDelegate(TileListView* view) : QStyledItemDelegate(view), m_view(view) {}

  void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    // The face is the cell less 5 pixels on each side, so a cell of 170 by 90 holds a face of 160
    // by 80. faceRect takes off the same inset; the two must agree, or taps would land beside what
    // is drawn.
    const QRectF face =
        QRectF(option.rect).adjusted(TileListView::kGap, TileListView::kGap, -TileListView::kGap, -TileListView::kGap);
    p->save();
    p->setRenderHint(QPainter::Antialiasing);
    const bool pressed = m_view->pressedRow() == index.row();
    m_view->source()->paint(*p, face, index.row(), m_view->isWide(), pressed);
    if (m_view->hasFocus() && m_view->currentIndex() == index) ControlPaint::focusRing(*p, face, 5);
    p->restore();
  }

  // In wide mode the cell is the source's tile plus both gaps. In narrow mode the gaps cancel out
  // and the hint is exactly the viewport's width, so it goes stale when the width changes. It
  // ignores the index, which setUniformItemSizes relies on.
  QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const override {
    const QSize t = m_view->source()->wideTileSize();
    const int w = m_view->isWide() ? t.width() : m_view->viewport()->width() - 2 * TileListView::kGap;
    return {w + 2 * TileListView::kGap, t.height() + 2 * TileListView::kGap};
  }

 private:
  TileListView* m_view;
};
// ---- accessibility: the list, its tiles, and the buttons inside a tile ----

QAccessibleInterface* listInterface(TileListView* view) { return QAccessible::queryAccessibleInterface(view); }

// A button drawn inside a tile.
class TileButtonAccessible : public PaintedItemAccessible<TileListView> {
 public:
  TileButtonAccessible(TileListView* view, int row, int index) : PaintedItemAccessible(view, row), m_index(index) {}

  // The buttons are asked for again at each query. A row past the end yields an empty list, so
  // this also turns false when the tile itself has gone.
  bool isValid() const override { return m_owner && m_index < m_owner->buttons(m_row).size(); }
  // Works because the list's children are the tiles in row order, so the child index is the row.
  QAccessibleInterface* parent() const override {
    QAccessibleInterface* list = m_owner ? listInterface(m_owner) : nullptr;
    return list ? list->child(m_row) : nullptr;
  }
  QString text(QAccessible::Text t) const override {
    if (t != QAccessible::Name || !isValid()) return {};
    return m_owner->buttons(m_row).at(m_index).name;
  }
  QRect rect() const override {
    if (!isValid()) return {};
    const QRect face = m_owner->faceRect(m_row);
    // Button rectangles are relative to the face. One at (100, 10) on a face at (5, 45) lies at
    // (105, 55) in the viewport, and is then mapped to the screen.
    const QRectF r = m_owner->buttons(m_row).at(m_index).rect.translated(face.topLeft());
    return QRect(m_owner->viewport()->mapToGlobal(r.toRect().topLeft()), r.toRect().size());
  }
  QAccessible::Role role() const override { return QAccessible::PushButton; }
  QAccessible::State state() const override {
    QAccessible::State s;
    if (!isValid()) {
      s.invalid = true;
      return s;
    }
    // pressButton ends in tapRow, which refuses a row that is not tappable, so the button is
    // reported as disabled and actionNames offers no press.
    s.disabled = !m_owner->source()->tappable(m_row);
    if (!m_owner->isVisible()) s.invisible = true;
    return s;
  }
  QStringList actionNames() const override {
    return isValid() && m_owner->source()->tappable(m_row) ? QStringList{pressAction()} : QStringList{};
  }
  void doAction(const QString& name) override {
    if (name == pressAction() && isValid()) m_owner->pressButton(m_row, m_index);
  }
  QStringList keyBindingsForAction(const QString& name) const override {
    // The key handler sends Ctrl+Enter and Ctrl+Space to button 0, so the other buttons announce
    // no keys.
    return name == pressAction() && m_index == 0
               ? QStringList{QStringLiteral("Ctrl+Return"), QStringLiteral("Ctrl+Space")}
               : QStringList{};
  }

 private:
  int m_index;
};

// One tile: an item of the list whose children are the buttons drawn inside it.
class TileItemAccessible : public PaintedRowAccessible<TileListView> {
 public:
  TileItemAccessible(TileListView* view, int row) : PaintedRowAccessible(view, row) {}

  int row() const { return m_row; }
  bool isValid() const override { return m_owner && m_row < m_owner->source()->count(); }
  QAccessibleInterface* parent() const override { return m_owner ? listInterface(m_owner) : nullptr; }
  int childCount() const override { return isValid() ? int(m_owner->buttons(m_row).size()) : 0; }
  QString text(QAccessible::Text t) const override {
    if (!isValid()) return {};
    if (t == QAccessible::Description) {
      // The keys it takes: Enter opens the tile (when it opens), Ctrl+Enter presses its
      // first button.
      const QList<TileButton> inner = m_owner->buttons(m_row);
      const bool tappable = m_owner->source()->tappable(m_row);
      return tileKeysText(opens(), tappable && !inner.isEmpty() ? inner.first().name : QString());
    }
    if (t != QAccessible::Name) return {};
    return m_owner->source()->accessibleText(m_row);
  }
  QRect rect() const override {
    if (!isValid()) return {};
    const QRect face = m_owner->faceRect(m_row);
    return QRect(m_owner->viewport()->mapToGlobal(face.topLeft()), face.size());
  }
  QAccessible::Role role() const override { return QAccessible::ListItem; }
  QAccessible::State state() const override {
    QAccessible::State s;
    if (!isValid()) {
      s.invalid = true;
      return s;
    }
    s.focusable = true;
    // Keyboard focus belongs to the view; a tile counts as focused when it is also the current
    // index.
    s.focused = m_owner->hasFocus() && m_owner->currentIndex().row() == m_row;
    // A tile that opens nothing (a sensor's reading) is read as it is, not as unavailable:
    // it has no press action.
    s.pressed = m_owner->pressedRow() == m_row;
    if (!m_owner->isVisible()) s.invisible = true;
    // Offscreen means that the face is scrolled out of the viewport, while invisible above means
    // that the whole view is hidden.
    if (!m_owner->viewport()->rect().intersects(m_owner->faceRect(m_row))) s.offscreen = true;
    return s;
  }
  QStringList actionNames() const override {
    QStringList names{setFocusAction()};
    if (isValid() && opens()) names.prepend(pressAction());
    return names;
  }
  void doAction(const QString& name) override {
    if (!isValid()) return;
    if (name == pressAction() && opens()) {
      m_owner->openRow(m_row);
    } else if (name == setFocusAction()) {
      m_owner->setFocus(Qt::OtherFocusReason);
      m_owner->setCurrentIndex(m_owner->tileModel()->index(m_row));
    }
  }
  QStringList keyBindingsForAction(const QString& name) const override {
    return name == pressAction() && opens() ? QStringList{QStringLiteral("Return"), QStringLiteral("Space")}
                                            : QStringList{};
  }

 protected:
  QAccessibleInterface* makePart(int index) const override { return new TileButtonAccessible(m_owner, m_row, index); }

 private:
  // A tile can be tappable for its inner buttons alone, so opening it needs both answers from the
  // source.
  bool opens() const { return m_owner->source()->tappable(m_row) && m_owner->source()->opens(m_row); }
};

// The list: its children are the tiles rather than the view's inner widgets; they go when
// the tiles do.
QAccessibleInterface* tileListFactory(const QString&, QObject* object) {
  auto* view = qobject_cast<TileListView*>(object);
  // Qt offers the factory objects of other classes too; null lets it try the remaining factories.
  if (!view) return nullptr;
  return new ItemViewAccessible(
      view, [view](int row) { return new TileItemAccessible(view, row); }, view->tileModel());
}

}  // namespace

TileListModel::TileListModel(TileSource* source, QObject* parent) : QAbstractListModel(parent), m_source(source) {
  m_frame.setSingleShot(true);
  // About one frame at 60 Hz. Five changes of row 3 and one of row 7 within that time leave the
  // set {3, 7} and cause two repaints.
  m_frame.setInterval(16);
  connect(&m_frame, &QTimer::timeout, this, &TileListModel::flush);
  connect(source, &TileSource::rowChanged, this, [this](int row) {
    m_dirty.insert(row);
    // A running timer is left alone: restarting it at each change would let a steady stream of
    // changes put off the repaint again and again.
    if (!m_frame.isActive()) m_frame.start();
  });
  connect(source, &TileSource::reset, this, [this] {
    beginResetModel();
    // Row numbers collected before the reset may now mean other tiles. If the timer is still
    // running, it finds an empty set and does nothing.
    m_dirty.clear();
    endResetModel();
  });
}

int TileListModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : m_source->count(); }

QVariant TileListModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= m_source->count()) return {};
  if (role == Qt::DisplayRole || role == Qt::AccessibleTextRole) return m_source->accessibleText(index.row());
  return {};
}

void TileListModel::flush() {
  // The set is emptied before any signal goes out, so a change reported from within a dataChanged
  // handler joins the next frame instead of altering the set being walked.
  const QSet<int> rows = std::exchange(m_dirty, {});
  for (int row : rows) {
    // The source may have lost rows since this one was marked.
    if (row < 0 || row >= m_source->count()) continue;
    ++m_signalled;
    const QModelIndex i = index(row);
    Q_EMIT dataChanged(i, i, {Qt::DisplayRole});
  }
}

TileListView::TileListView(TileSource* source, QWidget* parent)
    : QListView(parent), m_source(source), m_model(new TileListModel(source, this)) {
  // The static initialiser installs the factory once per process, when the first view is made.
  static const bool factoryInstalled = (QAccessible::installFactory(tileListFactory), true);
  Q_UNUSED(factoryInstalled);
  source->setParent(this);
  setModel(m_model);
  enableDragScroll(this);
  setItemDelegate(new TileDelegate(this));
  setUniformItemSizes(true);
  // Set explicitly because relayout switches the view mode, which changes those properties that
  // were never set. Icon mode would otherwise make the tiles freely movable.
  setMovement(QListView::Static);
  setResizeMode(QListView::Adjust);
  setSelectionMode(QAbstractItemView::NoSelection);
  setEditTriggers(QAbstractItemView::NoEditTriggers);
  setFrameShape(QFrame::NoFrame);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
  // Without tracking, moves arrive only while a button is held, and the hand cursor would not
  // follow the pointer.
  setMouseTracking(true);
  viewport()->setAutoFillBackground(false);
  setStyleSheet(QStringLiteral("QListView { background: transparent; }"));
  relayout();
}

// Picks the mode by the window's width, not the view's own, so a narrow list inside a wide window
// still wraps its tiles.
void TileListView::relayout() {
  const bool wide = window() && ZelmoMetrics::isWide(window()->width());
  const bool changed = wide != m_wide;
  m_wide = wide;
  const QSize t = m_source->wideTileSize();
  if (m_wide) {
    setViewMode(QListView::IconMode);
    setFlow(QListView::LeftToRight);
    setWrapping(true);
    const int cell = t.width() + 2 * kGap;
    setGridSize(QSize(cell, t.height() + 2 * kGap));
    // Measured from the full width less the scroll bar, shown or not. The viewport's width would
    // not do, since the margins set below change it.
    const int avail = width() - verticalScrollBar()->sizeHint().width();
    const int cols = std::max(1, avail / cell);
    // Half of what the columns leave over. With 885 pixels available and cells of 170, 5 columns
    // take 850 and the side margin is 17. With 100 available there is still one column, and the
    // negative remainder becomes 0.
    const int side = std::max(0, (avail - cols * cell) / 2);
    setViewportMargins(side, kGap, 0, 0);
  } else {
    setViewMode(QListView::ListMode);
    setFlow(QListView::TopToBottom);
    setWrapping(false);
    // An empty size turns the grid off, so the delegate's size hint decides the cell.
    setGridSize(QSize());
    setViewportMargins(0, kGap, 0, 0);
  }
  setSpacing(0);
  if (changed) doItemsLayout();
}

void TileListView::resizeEvent(QResizeEvent* e) {
  QListView::resizeEvent(e);
  relayout();
  if (!m_wide) doItemsLayout();  // full-width tiles follow the width
}

QRect TileListView::faceRect(int row) const {
  return visualRect(m_model->index(row)).adjusted(kGap, kGap, -kGap, -kGap);
}

// The common gate for clicks, keys and accessible actions: a row out of range or not tappable is
// dropped here, so callers need not check first.
void TileListView::tapRow(int row, QPointF pos) {
  if (row < 0 || row >= m_source->count() || !m_source->tappable(row)) return;
  m_source->tap(row, pos, this);
}

QList<TileButton> TileListView::buttons(int row) const {
  if (row < 0 || row >= m_source->count()) return {};
  // The source places the buttons for the face's present size, so the rectangles hold only until
  // the next resize or change of mode.
  return m_source->buttons(row, QSizeF(faceRect(row).size()));
}

void TileListView::openRow(int row) {
  if (row < 0 || row >= m_source->count()) return;
  const QSizeF face = faceRect(row).size();
  const QList<TileButton> inner = buttons(row);
  // The first of a few points across the face that no button covers.
  for (const double fx : {0.5, 0.35, 0.65, 0.2, 0.8}) {
    // On a face of 300 by 80 the points tried are x = 150, 105, 195, 60 and 240 at y = 40. If a
    // button spans 140 to 200, the tap goes to (105, 40). When buttons cover all five, nothing is
    // tapped.
    const QPointF at(face.width() * fx, face.height() / 2);
    if (std::none_of(inner.begin(), inner.end(), [&](const TileButton& b) { return b.rect.contains(at); })) {
      tapRow(row, at);
      return;
    }
  }
}

void TileListView::pressButton(int row, int index) {
  const QList<TileButton> inner = buttons(row);
  if (index < 0 || index >= inner.size()) return;
  // Tapping the button's centre lets the source find the button by position, just as for a click.
  tapRow(row, inner.at(index).rect.center());
}

void TileListView::keyPressEvent(QKeyEvent* e) {
  // Must come first: a dropped event neither moves nor activates, and accepting it keeps it from
  // travelling on to the parent widget.
  if (m_heldKey.drops(e)) {
    e->accept();
    return;
  }
  const int row = currentIndex().isValid() ? currentIndex().row() : -1;
  const bool activate = e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter || e->key() == Qt::Key_Space;
  if (activate && row >= 0) {
    if (e->modifiers() & Qt::ControlModifier)
      pressButton(row, 0);
    else
      openRow(row);
    e->accept();
    return;
  }
  QListView::keyPressEvent(e);
}

void TileListView::focusInEvent(QFocusEvent* e) {
  QListView::focusInEvent(e);
  // The delegate draws the focus ring only while the view has focus, so a focus change must
  // repaint the tiles.
  viewport()->update();
}

void TileListView::focusOutEvent(QFocusEvent* e) {
  QListView::focusOutEvent(e);
  viewport()->update();
}

void TileListView::mousePressEvent(QMouseEvent* e) {
  const QModelIndex i = indexAt(e->position().toPoint());
  // The base class is not called, so a press does not change the current tile. The persistent
  // index becomes invalid on a model reset, and a release after that taps nothing.
  m_pressed = i.isValid() && m_source->tappable(i.row()) ? QPersistentModelIndex(i) : QPersistentModelIndex();
  if (m_pressed.isValid()) viewport()->update(visualRect(i));
  e->accept();
}

void TileListView::mouseMoveEvent(QMouseEvent* e) {
  const QModelIndex i = indexAt(e->position().toPoint());
  viewport()->setCursor(i.isValid() && m_source->tappable(i.row()) ? Qt::PointingHandCursor : Qt::ArrowCursor);
  QListView::mouseMoveEvent(e);
}

void TileListView::mouseReleaseEvent(QMouseEvent* e) {
  const QModelIndex i = indexAt(e->position().toPoint());
  // Cleared before any early return and before the tap, so the tile does not stay drawn as pressed
  // while the tap is handled.
  const QPersistentModelIndex pressed = std::exchange(m_pressed, {});
  if (pressed.isValid()) viewport()->update(visualRect(pressed));
  // Releasing over another tile than the pressed one cancels the tap.
  if (e->button() != Qt::LeftButton || !i.isValid() || i != pressed) return;
  // indexAt takes in the gap around the face, so the position can fall slightly outside it, such
  // as x = -3.
  tapRow(i.row(), e->position() - QPointF(faceRect(i.row()).topLeft()));
}

void TileListView::paintEvent(QPaintEvent* e) {
  QListView::paintEvent(e);
  // After a scroll, the rows far from the screen (more than a screen above or below it) stop
  // following their holders: a list scrolled through from top to bottom follows about what is
  // in sight, not every row it has shown.
  const QPoint at(horizontalOffset(), verticalOffset());
  // m_toldAt starts at (-1, -1), so the first paint at offset (0, 0) reports too. Later paints at
  // an unchanged offset skip the walk.
  if (at == m_toldAt) return;
  m_toldAt = at;
  // With a viewport 600 high, this keeps rows that touch the band from -600 to 1200.
  const QRect near = viewport()->rect().adjusted(0, -viewport()->height(), 0, viewport()->height());
  m_source->keepInSight([this, near](int row) { return visualRect(m_model->index(row)).intersects(near); });
}

bool TileListView::viewportEvent(QEvent* e) {
  // The gate is shown each viewport event, paints among them, before the list handles it;
  // keyPressEvent asks the same gate whether to drop a key.
  m_heldKey.seen(e);
  // No hover or selection highlight: a tile looks the same under the pointer.
  return QListView::viewportEvent(e);
}

}  // namespace zelmo
