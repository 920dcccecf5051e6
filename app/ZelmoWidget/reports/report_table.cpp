/*
 * Shows a report as a row of title labels over one list view whose rows are painted, not built as
 * widgets. The model holds just a row count and a function that returns the texts of a row; both
 * ways of setting rows end in the model's reset, and measuring, painting and reading a row ask
 * that function again. The delegate reads the options through a pointer to the table's own copy,
 * so a changed height counts as soon as the view measures anew. Titles and painted cells take
 * their widths from the same stretch factors, which keeps them in line.
 */
#include "ZelmoWidget/reports/report_table.h"

#include <QAbstractListModel>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QStyledItemDelegate>
#include <QVBoxLayout>
#include <numeric>

#include "ZelmoWidget/kit/drag_scroll.h"
#include "ZelmoLib/words/display_locale.h"
#include "ZelmoWidget/kit/zelmo_colors.h"
#include "ZelmoWidget/kit/zelmo_style.h"

namespace zelmo {

class ReportTableModel : public QAbstractListModel {
 public:
  int rowCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : count; }
  QVariant data(const QModelIndex& index, int role) const override {
    if (!index.isValid() || index.row() >= count) return {};
    if (role == Qt::DisplayRole || role == Qt::AccessibleTextRole) {
      QStringList flat;
      // Line breaks become commas so that a row reads as one line: the cells "a\nb" and "c" give
      // "a, b | c".
      for (const QString& c : row(index.row())) flat << QString(c).replace(u'\n', QStringLiteral(", "));
      return flat.join(QStringLiteral(" | "));
    }
    return {};
  }
  // An index out of range or a model without a source gives an empty row, so callers need no check
  // of their own.
  QStringList row(int index) const { return index >= 0 && index < count && source ? source(index) : QStringList(); }
  // The view measures its rows anew (it keeps the size of uniform rows otherwise).
  void remeasure() {
    beginResetModel();
    endResetModel();
  }
  void reset(int rows, ReportTable::RowSource next) {
    // Count and source change together between the two reset calls; otherwise the view could ask
    // the new source for a row of the old count.
    beginResetModel();
    count = rows;
    source = std::move(next);
    endResetModel();
  }
  int count = 0;
  ReportTable::RowSource source;
};

namespace {

// The line count of the tallest cell, and 1 even for a row without cells: {"a", "b\nc\nd"} gives
// 3.
int linesOf(const QStringList& row) {
  int n = 1;
  for (const QString& c : row) n = std::max(n, static_cast<int>(c.count(u'\n')) + 1);
  return n;
}

// Column rectangles inside `area` by the stretch factors.
std::vector<QRect> columns(const QRect& area, int count, const std::vector<int>& stretch) {
  std::vector<int> s(static_cast<std::size_t>(count), 1);
  // Columns without a factor count as 1 and smaller factors are raised to 1, so the total can't be
  // zero where it divides.
  for (std::size_t i = 0; i < s.size() && i < stretch.size(); ++i) s[i] = std::max(1, stretch[i]);
  const int total = std::accumulate(s.begin(), s.end(), 0);
  std::vector<QRect> out;
  int x = area.left();
  for (int i = 0; i < count; ++i) {
    // The last column takes what integer division left over: 100 pixels in three equal columns
    // give 33, 33 and 34. QRect::right() is one less than the true edge, hence the + 1.
    const int w = i + 1 == count ? area.right() + 1 - x : area.width() * s[static_cast<std::size_t>(i)] / total;
    out.emplace_back(x, area.top(), w, area.height());
    x += w;
  }
  return out;
}

// Model and options belong to the table and are only pointed to here, so both must live as long as
// the delegate is used.
class RowDelegate : public QStyledItemDelegate {
 public:
  RowDelegate(const ReportTableModel* model, const ReportTableOptions* options, int columnCount, QObject* parent)
      : QStyledItemDelegate(parent), m_model(model), m_options(options), m_columns(columnCount) {}

  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    return {option.rect.width(), heightOf(m_model->row(index.row()))};
  }

  int heightOf(const QStringList& row) const {
    // With the default options a row of three lines is 0 + 25 + 2 * 18 = 61 pixels high.
    return m_options->topInset + m_options->rowHeight + (linesOf(row) - 1) * m_options->lineHeight;
  }

  void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    const QStringList row = m_model->row(index.row());
    const QRect r = option.rect;
    p->save();
    p->setFont(ZelmoStyle::std.font());
    p->setPen(ZelmoColors::fontBlack);
    const QRect inner = r.adjusted(m_options->inset, m_options->topInset, -m_options->inset, 0);
    const auto cols = columns(inner, m_columns, m_options->stretch);
    const QFontMetrics fm(p->font());
    const int rowLines = linesOf(row);
    for (int c = 0; c < m_columns && c < row.size(); ++c) {
      const QStringList lines = row[c].split(u'\n');
      // The 6 pixels taken off on the right keep a full cell from touching the text of the next
      // column.
      const QRect cell = cols[static_cast<std::size_t>(c)].adjusted(0, 0, -6, 0);
      if (lines.size() == 1 && rowLines > 1) {
        // Beside stacked lines a single text stands at the first of them.
        const QRect first(cell.left(), cell.top() + (cell.height() - rowLines * m_options->lineHeight) / 2,
                          cell.width(), m_options->lineHeight);
        p->drawText(first, Qt::AlignLeft | Qt::AlignVCenter, fm.elidedText(lines[0], Qt::ElideRight, first.width()));
        continue;
      }
      if (lines.size() == 1) {
        p->drawText(cell, Qt::AlignLeft | Qt::AlignVCenter, fm.elidedText(lines[0], Qt::ElideRight, cell.width()));
        continue;
      }
      // Stacked lines, as a block in the middle of the row.
      const int n = static_cast<int>(lines.size());
      // Three lines of 18 pixels in a cell 61 high start (61 - 54) / 2 = 3 pixels below its top.
      // The single text above uses the same sum with the row's line count, so it meets the first
      // line of the tallest cell.
      const int top = cell.top() + (cell.height() - n * m_options->lineHeight) / 2;
      for (int i = 0; i < n; ++i) {
        const QRect line(cell.left(), top + i * m_options->lineHeight, cell.width(), m_options->lineHeight);
        p->drawText(line, Qt::AlignLeft | Qt::AlignVCenter, fm.elidedText(lines[i], Qt::ElideRight, line.width()));
      }
    }
    if (m_options->rules) {
      p->setPen(QPen(ZelmoColors::inactive, 0.5));
      // QRect::bottom() lies one pixel above the true edge, so a pen 0.5 wide centred at + 0.75
      // fills the last half pixel inside the row and isn't painted over by the next one.
      p->drawLine(QPointF(r.left(), r.bottom() + 0.75), QPointF(r.right(), r.bottom() + 0.75));
    }
    p->restore();
  }

 private:
  const ReportTableModel* m_model;
  const ReportTableOptions* m_options;
  int m_columns;
};

}  // namespace

ReportTable::ReportTable(const QStringList& titleKeys, Options options, QWidget* parent)
    : QWidget(parent), m_model(new ReportTableModel), m_options(std::move(options)) {
  m_model->setParent(this);
  auto* col = new QVBoxLayout(this);
  col->setContentsMargins(0, 0, 0, 0);
  col->setSpacing(0);
  m_titles = new QWidget;
  m_titles->setObjectName(QStringLiteral("reportTitles"));
  auto* titleRow = new QHBoxLayout(m_titles);
  titleRow->setContentsMargins(m_options.inset, m_options.titleVerticalSpace, m_options.inset,
                               m_options.titleVerticalSpace);
  titleRow->setSpacing(0);
  for (int i = 0; i < titleKeys.size(); ++i) {
    auto* label = ZelmoStyle::text(displayLocale().getWord(titleKeys[i]), ZelmoStyle::std.withWeight(700));
    label->setObjectName(QStringLiteral("title:") + titleKeys[i]);
    // Without a minimum and with the width hint ignored, a long title can't widen its column, and
    // the stretch factors alone set the widths as they do for the cells.
    label->setMinimumWidth(0);
    label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    const int s =
        static_cast<std::size_t>(i) < m_options.stretch.size() ? m_options.stretch[static_cast<std::size_t>(i)] : 1;
    titleRow->addWidget(label, s);
  }
  col->addWidget(m_titles);
  m_view = new QListView;
  m_view->setObjectName(QStringLiteral("reportRows"));
  m_view->setFrameShape(QFrame::NoFrame);
  m_view->setModel(m_model);
  enableDragScroll(m_view);
  // The delegate keeps the address of m_options, so later changes must be made in that member and
  // not in a copy.
  m_view->setItemDelegate(new RowDelegate(m_model, &m_options, static_cast<int>(titleKeys.size()), m_view));
  m_view->setSelectionMode(QAbstractItemView::NoSelection);
  m_view->setFocusPolicy(Qt::NoFocus);
  m_view->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  m_view->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
  m_view->setAutoFillBackground(false);
  m_view->viewport()->setAutoFillBackground(false);
  m_view->setAccessibleName(displayLocale().getWord(titleKeys.value(0)));
  col->addWidget(m_view, 1);
}

ReportTable::~ReportTable() = default;

void ReportTable::setRows(std::vector<QStringList> rows) {
  bool single = true;
  for (const QStringList& r : rows) single = single && linesOf(r) == 1;
  // The rows are shared because a std::function has to be copyable: copies of the source then
  // point to the same rows, which live until the next reset drops them.
  auto shared = std::make_shared<const std::vector<QStringList>>(std::move(rows));
  // Rows of one line each are laid out at once, without asking every row for its size.
  m_view->setUniformItemSizes(single);
  m_model->reset(static_cast<int>(shared->size()), [shared](int i) { return shared->at(static_cast<std::size_t>(i)); });
}

void ReportTable::setRows(int count, RowSource row) {
  // The view measures one row and uses its height for the others, so the source must return cells
  // without line breaks.
  m_view->setUniformItemSizes(true);
  m_model->reset(count, std::move(row));
}

void ReportTable::setRowHeight(int height) {
  // An unchanged height returns early and spares the view a full model reset.
  if (m_options.rowHeight == height) return;
  m_options.rowHeight = height;
  m_model->remeasure();
}

int ReportTable::rowCount() const { return m_model->rowCount(); }

QStringList ReportTable::row(int index) const { return m_model->row(index); }

QRect ReportTable::rowRect(int index) const { return m_view->visualRect(m_model->index(index)); }

}  // namespace zelmo
