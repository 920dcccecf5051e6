#include "ZelmoWidget/equipment/tile_list.h"

#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyledItemDelegate>

#include "ZelmoWidget/kit/drag_scroll.h"
#include "ZelmoWidget/kit/zelmo_colors.h"

namespace zelmo {

namespace {
class TileDelegate : public QStyledItemDelegate {
 public:
  TileDelegate(TileListView* view) : QStyledItemDelegate(view), m_view(view) {}

  void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    const QRectF face = QRectF(option.rect).adjusted(TileListView::kGap, TileListView::kGap, -TileListView::kGap,
                                                    -TileListView::kGap);
    p->save();
    p->setRenderHint(QPainter::Antialiasing);
    const bool pressed = m_view->pressedRow() == index.row();
    m_view->source()->paint(*p, face, index.row(), m_view->isWide(), pressed);
    p->restore();
  }

  QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const override {
    const QSize t = m_view->source()->wideTileSize();
    const int w = m_view->isWide() ? t.width() : m_view->viewport()->width() - 2 * TileListView::kGap;
    return {w + 2 * TileListView::kGap, t.height() + 2 * TileListView::kGap};
  }

 private:
  TileListView* m_view;
};
}  // namespace

TileListModel::TileListModel(TileSource* source, QObject* parent) : QAbstractListModel(parent), m_source(source) {
  m_frame.setSingleShot(true);
  m_frame.setInterval(16);
  connect(&m_frame, &QTimer::timeout, this, &TileListModel::flush);
  connect(source, &TileSource::rowChanged, this, [this](int row) {
    m_dirty.insert(row);
    if (!m_frame.isActive()) m_frame.start();
  });
  connect(source, &TileSource::reset, this, [this] {
    beginResetModel();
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
  const QSet<int> rows = std::exchange(m_dirty, {});
  for (int row : rows) {
    if (row < 0 || row >= m_source->count()) continue;
    ++m_signalled;
    const QModelIndex i = index(row);
    Q_EMIT dataChanged(i, i, {Qt::DisplayRole});
  }
}

TileListView::TileListView(TileSource* source, QWidget* parent)
    : QListView(parent), m_source(source), m_model(new TileListModel(source, this)) {
  source->setParent(this);
  setModel(m_model);
  enableDragScroll(this);
  setItemDelegate(new TileDelegate(this));
  setUniformItemSizes(true);
  setMovement(QListView::Static);
  setResizeMode(QListView::Adjust);
  setSelectionMode(QAbstractItemView::NoSelection);
  setEditTriggers(QAbstractItemView::NoEditTriggers);
  setFrameShape(QFrame::NoFrame);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
  setMouseTracking(true);
  viewport()->setAutoFillBackground(false);
  setStyleSheet(QStringLiteral("QListView { background: transparent; }"));
  relayout();
}

void TileListView::relayout() {
  const bool wide = window() && window()->width() >= kWideWindow;
  const bool changed = wide != m_wide;
  m_wide = wide;
  const QSize t = m_source->wideTileSize();
  if (m_wide) {
    setViewMode(QListView::IconMode);
    setFlow(QListView::LeftToRight);
    setWrapping(true);
    const int cell = t.width() + 2 * kGap;
    setGridSize(QSize(cell, t.height() + 2 * kGap));
    const int avail = width() - verticalScrollBar()->sizeHint().width();
    const int cols = std::max(1, avail / cell);
    const int side = std::max(0, (avail - cols * cell) / 2);
    setViewportMargins(side, kGap, 0, 0);
  } else {
    setViewMode(QListView::ListMode);
    setFlow(QListView::TopToBottom);
    setWrapping(false);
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

void TileListView::tapRow(int row, QPointF pos) {
  if (row < 0 || row >= m_source->count() || !m_source->tappable(row)) return;
  m_source->tap(row, pos, this);
}

void TileListView::mousePressEvent(QMouseEvent* e) {
  const QModelIndex i = indexAt(e->position().toPoint());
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
  const QPersistentModelIndex pressed = std::exchange(m_pressed, {});
  if (pressed.isValid()) viewport()->update(visualRect(pressed));
  if (e->button() != Qt::LeftButton || !i.isValid() || i != pressed) return;
  tapRow(i.row(), e->position() - QPointF(faceRect(i.row()).topLeft()));
}

bool TileListView::viewportEvent(QEvent* e) {
  // No hover or selection highlight: a tile looks the same under the pointer.
  return QListView::viewportEvent(e);
}

}  // namespace zelmo
