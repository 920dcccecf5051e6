#include "ZelmoPage/charts/chart_page_support.h"
#include "ZelmoWidget/kit/item_view_accessible.h"

#include <QApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QPainter>
#include <QPointer>
#include <QScrollArea>
#include <algorithm>
#include <QTimer>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QVBoxLayout>
#include <QTableWidget>

#include "ZelmoPage/global_access.h"
#include "ZelmoLib/words/screen_number.h"
#include "ZelmoWidget/charts/chart_legend.h"
#include "ZelmoWidget/kit/app_bar.h"
#include "ZelmoWidget/kit/bind.h"
#include "ZelmoWidget/kit/buttons.h"
#include "ZelmoWidget/kit/control_paint.h"
#include "ZelmoWidget/kit/date_fields.h"
#include "ZelmoWidget/kit/drag_scroll.h"
#include "ZelmoWidget/kit/focus_overlay.h"
#include "ZelmoWidget/kit/panels.h"
#include "ZelmoWidget/kit/zelmo_dialog.h"

namespace zelmo::chartpages {

ChartSeries toChartSeries(const SeriesList& list) {
  ChartSeries out;
  out.reserve(list.size());
  for (const SeriesData& s : list) {
    ChartProperty p;
    p.points.reserve(s.points.size());
    for (const SeriesPoint& pt : s.points) p.points.emplace_back(pt.label, pt.value);
    p.color = s.color;
    p.name = s.name;
    p.rightAxis = s.rightAxis;
    out.push_back(std::move(p));
  }
  return out;
}

QDateTime chartNow() { return QDateTime::currentDateTime(); }

namespace {

// The current cell drawn with the kit's focus ring while the table has the keyboard: the
// arrows move it, and the reader follows it. The ring lies along the cell's edge, and the
// text stands clear of it: a ring over a figure's last digit would change what is read.
class CurrentCellDelegate : public QStyledItemDelegate {
 public:
  // The ring's band, 1 to 5 pixels in from the cell's edge, and the text's room beside it.
  static constexpr QMargins kRing{1, 1, 1, 1};
  static constexpr QMargins kTextRoom{6, 4, 6, 4};

  explicit CurrentCellDelegate(QTableWidget* table) : QStyledItemDelegate(table), m_table(table) {}

  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    return QStyledItemDelegate::sizeHint(option, index).grownBy(kTextRoom);
  }

  void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    QStyleOptionViewItem plain(option);
    plain.state &= ~QStyle::State_HasFocus;  // the style's own faint dotted frame
    plain.rect = option.rect.marginsRemoved(kTextRoom);
    QStyledItemDelegate::paint(p, plain, index);
    if (!m_table->hasFocus() || index != m_table->currentIndex()) return;
    p->save();
    p->setRenderHint(QPainter::Antialiasing);
    ControlPaint::focusRing(*p, QRectF(option.rect.marginsRemoved(kRing)), 3);
    p->restore();
  }

 private:
  QTableWidget* m_table;
};

// Keeps the keyboard's cell in sight of the page's scrolling column (the table itself shows
// every row), and lets Ctrl+Tab leave the table as Tab does.
class FiguresKeys : public QObject {
 public:
  explicit FiguresKeys(QTableWidget* table) : QObject(table), m_table(table) {
    table->installEventFilter(this);
    connect(table->selectionModel(), &QItemSelectionModel::currentChanged, this, [this] { reveal(); });
  }

 protected:
  bool eventFilter(QObject*, QEvent* e) override {
    if (e->type() == QEvent::KeyPress) {
      auto* k = static_cast<QKeyEvent*>(e);
      if ((k->key() == Qt::Key_Tab || k->key() == Qt::Key_Backtab) && (k->modifiers() & Qt::ControlModifier)) {
        const bool back = k->key() == Qt::Key_Backtab || (k->modifiers() & Qt::ShiftModifier);
        QWidget* w = back ? m_table->previousInFocusChain() : m_table->nextInFocusChain();
        while (w && w != m_table && !(w->isVisible() && w->isEnabled() && (w->focusPolicy() & Qt::TabFocus)))
          w = back ? w->previousInFocusChain() : w->nextInFocusChain();
        if (w && w != m_table) w->setFocus(back ? Qt::BacktabFocusReason : Qt::TabFocusReason);
        return true;
      }
    } else if (e->type() == QEvent::FocusIn) {
      // After the scrolling column has shown the table's top on its own.
      QTimer::singleShot(0, this, [this] { reveal(); });
    }
    return false;
  }

 private:
  void reveal() {
    const QModelIndex current = m_table->currentIndex();
    if (!current.isValid() || !m_table->hasFocus()) return;
    QWidget* viewport = m_table->viewport();
    for (QWidget* w = m_table->parentWidget(); w; w = w->parentWidget()) {
      auto* area = qobject_cast<QScrollArea*>(w);
      if (!area || !area->widget() || !area->widget()->isAncestorOf(m_table)) continue;
      const QRect cell = m_table->visualRect(current);
      const QPoint centre = viewport->mapTo(area->widget(), cell.center());
      // Clear of the column headers, which stay at the view's top.
      area->ensureVisible(centre.x(), centre.y(), cell.width() / 2 + 8,
                          cell.height() / 2 + 8 + m_table->horizontalHeader()->height());
      return;
    }
  }

  QTableWidget* m_table;
};

// Keeps the table's column headers in sight while the page's scrolling column has scrolled
// the table's top away (under the page's fixed bars): the header row stays at the top of
// the column's view, over the rows passing under it, until the table's end comes.
class PinnedHeader : public QObject {
 public:
  explicit PinnedHeader(QTableWidget* table) : QObject(table), m_table(table) { table->installEventFilter(this); }

 protected:
  bool eventFilter(QObject*, QEvent* e) override {
    switch (e->type()) {
      case QEvent::Show:
      case QEvent::ParentChange:
        watchArea();
        [[fallthrough]];
      case QEvent::Resize:
      case QEvent::LayoutRequest:
        // After the table has laid its header out again at its top.
        QTimer::singleShot(0, this, [this] { place(); });
        break;
      default:
        break;
    }
    return false;
  }

 private:
  // Every scrolling view around the table: the one that scrolls it may be any of them.
  void watchArea() {
    QList<QScrollArea*> found;
    for (QWidget* w = m_table->parentWidget(); w; w = w->parentWidget())
      if (auto* area = qobject_cast<QScrollArea*>(w); area && area->widget() && area->widget()->isAncestorOf(m_table))
        found << area;
    if (found == m_areas) return;
    for (const QMetaObject::Connection& c : std::as_const(m_scrolled)) QObject::disconnect(c);
    m_scrolled.clear();
    m_areas = found;
    for (QScrollArea* area : found)
      m_scrolled << connect(area->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { place(); });
  }

  void place() {
    QHeaderView* header = m_table->horizontalHeader();
    if (m_areas.isEmpty() || !header || header->isHidden()) return;
    const int top = m_table->frameWidth();
    // The top of what shows of the table, in its own coordinates.
    int viewTop = top;
    for (QScrollArea* area : std::as_const(m_areas))
      if (area) viewTop = std::max(viewTop, m_table->mapFrom(area->viewport(), QPoint(0, 0)).y());
    const int last = std::max(top, m_table->height() - m_table->frameWidth() - header->height());
    const int y = std::clamp(viewTop, top, last);
    if (header->y() == y) return;
    header->move(header->x(), y);
    header->raise();
  }

  QTableWidget* m_table;
  QList<QScrollArea*> m_areas;
  QList<QMetaObject::Connection> m_scrolled;
};

}  // namespace

QTableWidget* figuresTable(const QString& objectName, const QString& accessibleName) {
  auto* table = new QTableWidget;
  table->setObjectName(objectName);
  table->setAccessibleName(accessibleName);
  table->setEditTriggers(QAbstractItemView::NoEditTriggers);
  // Tab leaves the table as it leaves any control; the arrows move from cell to cell.
  table->setTabKeyNavigation(false);
  table->setSelectionMode(QAbstractItemView::NoSelection);
  table->setItemDelegate(new CurrentCellDelegate(table));
  new FiguresKeys(table);
  new PinnedHeader(table);
  table->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  enableDragScroll(table);
  // Reached by Tab: the focus shows around the whole table as well.
  focusRingOnTop(table, 4);
  table->verticalHeader()->hide();
  table->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
  // Hidden with a result area that waits or failed, its former figures are not read.
  withdrawCellsWhileHidden(table);
  return table;
}

void fillFigures(QTableWidget* table, const QStringList& headers, const QList<QStringList>& rows) {
  table->clear();
  table->setColumnCount(int(headers.size()));
  table->setHorizontalHeaderLabels(headers);
  table->horizontalHeader()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
  table->setRowCount(int(rows.size()));
  // Each row is headed by its name (the hour, the day, the point): a reader says it on
  // moving to another row, where it would say the row's number.
  QStringList names;
  for (const QStringList& cells : rows) names << cells.value(0);
  table->setVerticalHeaderLabels(names);
  for (int r = 0; r < int(rows.size()); ++r) {
    const QStringList& cells = rows.at(r);
    for (int c = 0; c < int(cells.size()) && c < int(headers.size()); ++c) {
      // The figures in the screen's number form; the first column names the row.
      auto* item = new QTableWidgetItem(c > 0 ? screenNumber(cells.at(c)) : cells.at(c));
      if (c > 0) item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
      table->setItem(r, c, item);
    }
  }
  // Every row in sight: the page's column scrolls, the table does not.
  table->resizeRowsToContents();
  int height = table->horizontalHeader()->sizeHint().height() + 2 * table->frameWidth();
  for (int r = 0; r < table->rowCount(); ++r) height += table->rowHeight(r);
  table->setFixedHeight(height);
}

FrameThrottle::FrameThrottle(std::function<void()> action, QObject* parent)
    : QObject(parent), m_action(std::move(action)) {
  m_timer.setSingleShot(true);
  m_timer.setInterval(kFrameMs);
  connect(&m_timer, &QTimer::timeout, this, [this] {
    if (std::exchange(m_pending, false)) run();
  });
}

void FrameThrottle::request() {
  if (m_timer.isActive()) {
    m_pending = true;
    return;
  }
  run();
}

void FrameThrottle::run() {
  ++m_runs;
  m_timer.start();
  m_action();
}

QWidget* centred(QWidget* child, int topMargin) {
  auto* w = new QWidget;
  auto* col = new QVBoxLayout(w);
  col->setContentsMargins(0, topMargin, 0, 0);
  if (topMargin == 0) col->addStretch(1);
  col->addWidget(child, 0, Qt::AlignHCenter);
  col->addStretch(1);
  return w;
}

QLabel* cellLabel(const QString& text, const TextStyle& style, Qt::Alignment align) {
  QLabel* l = ZelmoStyle::text(text, style, ZelmoColors::fontBlack, align);
  l->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  l->setMinimumWidth(0);
  return l;
}

StdIconButton* csvAction(std::function<void()> onTap) {
  auto* csv = new StdIconButton(QStringLiteral("assets/icons/save_data.svg"), std::move(onTap));
  csv->setObjectName(QStringLiteral("csvButton"));
  csv->setToolTip(rsys().getWord(QStringLiteral("save_csv")));
  csv->setAccessibleName(csv->toolTip());
  return csv;
}

QCoro::Task<void> exportCsvFile(QWidget* page, std::optional<CsvFile> csv) {
  QPointer<QWidget> context(page);
  if (!csv) {
    co_await ZelmoDialog::error(page, QStringLiteral("nodata"));
    co_return;
  }
  const CsvSaveResult result = co_await saveCsvToDownloads(std::move(csv->rows), csv->fileName);
  if (!context) co_return;
  if (result.ok)
    co_await ZelmoDialog::saved(context, {result.path});
  else
    co_await ZelmoDialog::error(context, QStringLiteral("failed"));
}

ChartDataArea::ChartDataArea(QWidget* chart, QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("chartArea"));
  auto* col = new QVBoxLayout(this);
  col->setContentsMargins(0, 0, 0, 0);
  m_spinner = new ProgressSpinner;
  col->addWidget(m_spinner, 0, Qt::AlignHCenter);
  m_empty = new EmptyScreen(QStringLiteral("assets/icons/no_data.svg"), QStringLiteral("no_data_found"));
  m_empty->setObjectName(QStringLiteral("noData"));
  col->addWidget(m_empty, 0, Qt::AlignHCenter);
  m_noValues = new EmptyScreen(QStringLiteral("assets/icons/no_data.svg"), QStringLiteral("no_data_period"));
  m_noValues->setObjectName(QStringLiteral("noDataPeriod"));
  m_noValues->setContentsMargins(0, 100, 0, 0);
  col->addWidget(m_noValues, 0, Qt::AlignHCenter);
  m_data = new QWidget;
  auto* dataCol = new QVBoxLayout(m_data);
  dataCol->setContentsMargins(0, 10, 0, 0);
  m_legend = new ChartLegendList({});
  dataCol->addWidget(m_legend);
  dataCol->addWidget(chart, 0, Qt::AlignHCenter);
  col->addWidget(m_data);
  setState(State::Loading);
}

void ChartDataArea::setState(State state) {
  m_spinner->setVisible(state == State::Loading);
  m_empty->setVisible(state == State::Failed || state == State::Empty);
  m_empty->setContentsMargins(0, state == State::Empty ? 100 : 40, 0, 0);
  m_noValues->setVisible(state == State::NoValues);
  m_data->setVisible(state == State::Data);
}

}  // namespace zelmo::chartpages
