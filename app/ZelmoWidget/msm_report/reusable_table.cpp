#include "ZelmoWidget/msm_report/reusable_table.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QResizeEvent>
#include <QScrollBar>
#include <QStyle>
#include <QStandardItemModel>
#include <QTableView>
#include <QRegularExpression>
#include <QVBoxLayout>
#include <algorithm>
#include <numeric>

#include "ZelmoWidget/kit/drag_scroll.h"
#include "ZelmoWidget/kit/item_view_accessible.h"
#include "ZelmoWidget/kit/plain_tool_tip.h"
#include "ZelmoLib/words/display_locale.h"
#include "ZelmoWidget/kit/zelmo_colors.h"

namespace zelmo {

namespace {
const char* kLine = "#a0a0a0";
constexpr int kFullTextRole = Qt::UserRole + 1;
}  // namespace

ReusableTable::ReusableTable(const QStringList& headerTexts, const std::vector<QStringList>& bodyRows,
                             const QList<int>& columnFlex, const QList<Qt::Alignment>& columnAlignment, QWidget* parent)
    : QWidget(parent), m_body(new QTableView), m_model(new QStandardItemModel(this)), m_flex(columnFlex) {
  enableDragScroll(m_body);
  const int columns = int(headerTexts.size());
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(10, 2, 10, 2);
  column->setSpacing(0);
  auto* headerRow = new QWidget;
  headerRow->setObjectName(QStringLiteral("tableHeader"));
  auto* row = new QHBoxLayout(headerRow);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(0);
  QStringList words;
  for (int c = 0; c < columns; ++c) {
    const QString word = displayLocale().getWord(headerTexts[c]);
    words << word;
    auto* label = new QLabel(word);
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignCenter);
    label->setAccessibleName(word);
    label->setStyleSheet(
        QStringLiteral("QLabel { background: %1; font-weight: bold; font-size: 12px; padding: 6px 1px;"
                       " border-top: 1px solid %2; border-right: 1px solid %2; %3 }")
            .arg(ZelmoColors::lightGray.name(), QLatin1String(kLine),
                 c == 0 ? QStringLiteral("border-left: 1px solid %1;").arg(QLatin1String(kLine)) : QString()));
    label->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
    m_header << label;
    row->addWidget(label);
  }
  row->addStretch(1);
  column->addWidget(headerRow);

  m_model->setColumnCount(columns);
  // The header row shown is ours; the table's own (hidden) header still names each column
  // to screen readers, which would otherwise hear the column numbers.
  m_model->setHorizontalHeaderLabels(words);
  QColor shade = ZelmoColors::disable;
  shade.setAlphaF(0.6);
  for (int r = 0; r < int(bodyRows.size()); ++r) {
    QList<QStandardItem*> items;
    for (int c = 0; c < columns; ++c) {
      auto* item = new QStandardItem(bodyRows[r].value(c));
      // The whole text; the shown one may have words ended in "…" (`fitColumns`).
      item->setData(bodyRows[r].value(c), kFullTextRole);
      item->setToolTip(plainToolTip(bodyRows[r].value(c)));
      item->setEditable(false);
      item->setTextAlignment(columnAlignment.value(c, Qt::AlignLeft) | Qt::AlignVCenter);
      if (r % 2 == 1) item->setBackground(shade);
      items << item;
    }
    m_model->appendRow(items);
  }
  // Likewise each row is headed by its first cell, which a reader says on moving to another
  // row instead of the row's number.
  QStringList rowNames;
  for (const QStringList& r : bodyRows) rowNames << r.value(0);
  m_model->setVerticalHeaderLabels(rowNames);
  m_body->setModel(m_model);
  withdrawCellsWhileHidden(m_body);
  m_body->setEditTriggers(QAbstractItemView::NoEditTriggers);
  m_body->setSelectionMode(QAbstractItemView::NoSelection);
  m_body->setFocusPolicy(Qt::NoFocus);
  m_body->setWordWrap(true);
  m_body->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  m_body->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
  m_body->verticalHeader()->hide();
  m_body->horizontalHeader()->hide();
  m_body->horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  m_body->setFrameShape(QFrame::NoFrame);
  m_body->setStyleSheet(
      QStringLiteral("QTableView { border-left: 1px solid %1; gridline-color: %1; background: white; }"
                     " QTableView::item { padding: 8px; }")
          .arg(QLatin1String(kLine)));
  column->addWidget(m_body, 1);
  setTableName(words.join(QLatin1String(", ")));
  m_words = words;
  // The widest word of each column's body cells, in the body's font.
  m_body->ensurePolished();
  const QFontMetrics fm(m_body->font());
  for (int c = 0; c < columns; ++c) {
    int widest = 0;
    for (const QStringList& r : bodyRows)
      for (const QString& word : r.value(c).split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts))
        widest = std::max(widest, fm.horizontalAdvance(word));
    m_bodyWords << widest;
  }
}

int ReusableTable::rowCount() const { return m_model->rowCount(); }
int ReusableTable::columnCount() const { return m_model->columnCount(); }

QString ReusableTable::cellText(int row, int column) const {
  const QStandardItem* item = m_model->item(row, column);
  return item ? item->data(kFullTextRole).toString() : QString();
}

QString ReusableTable::headerText(int column) const { return m_words.value(column); }

void ReusableTable::setTableName(const QString& name) {
  setAccessibleName(name);
  m_body->setAccessibleName(name);
}

void ReusableTable::resizeEvent(QResizeEvent* e) {
  QWidget::resizeEvent(e);
  applyWidths();
}

void ReusableTable::applyWidths() {
  const bool barBefore = m_body->verticalScrollBar()->isVisible();
  fitColumns();
  // Rows of another height may bring or take away the scroll bar: fit once more.
  if (m_body->verticalScrollBar()->isVisible() != barBefore) fitColumns();
}

namespace {

// The room a header label leaves its text: 1 px of padding and the borders.
constexpr int kHeaderFrame = 4;
// The room a body cell leaves its text: 8 px of padding and the item's text margins.
constexpr int kBodyFrame = 2 * 8 + 2 * 4 + 1;

// The words of `text` for a room of `room` pixels: each word wider than the room ends in "…".
QString fittedWords(const QString& text, const QFontMetrics& fm, int room) {
  QStringList words = text.split(u' ');
  bool cut = false;
  for (QString& w : words)
    if (fm.horizontalAdvance(w) > room) {
      w = fm.elidedText(w, Qt::ElideRight, std::max(room, 1));
      cut = true;
    }
  return cut ? words.join(u' ') : text;
}

}  // namespace

QList<int> ReusableTable::leastColumnWidths() const {
  QList<int> least;
  for (int c = 0; c < int(m_flex.size()); ++c) {
    int w = 10;
    if (c < m_header.size()) {
      m_header[c]->ensurePolished();
      const QFontMetrics fm(m_header[c]->font());
      for (const QString& word : m_words.value(c).split(u' ', Qt::SkipEmptyParts))
        w = std::max(w, fm.horizontalAdvance(word) + kHeaderFrame + (c == 0 ? 1 : 0));
    }
    least << std::max(w, m_bodyWords.value(c) + kBodyFrame);
  }
  return least;
}

int ReusableTable::leastWidth() const {
  const QList<int> least = leastColumnWidths();
  const QMargins m = layout()->contentsMargins();
  // The body's frame line and a vertical scroll bar.
  return std::accumulate(least.begin(), least.end(), 0) + m.left() + m.right() + 1 +
         m_body->style()->pixelMetric(QStyle::PM_ScrollBarExtent);
}

void ReusableTable::fitColumns() {
  const int total = std::accumulate(m_flex.begin(), m_flex.end(), 0);
  const int columns = int(m_flex.size());
  if (total <= 0 || columns == 0) return;
  // The body's scroll bar, when it shows, takes its width from the last column.
  const int width =
      m_body->width() - 1 - (m_body->verticalScrollBar()->isVisible() ? m_body->verticalScrollBar()->width() : 0);

  const QList<int> least = leastColumnWidths();
  const int leastSum = std::accumulate(least.begin(), least.end(), 0);

  // The shares by relative width; a column whose share is below its least width takes that
  // and the others share the rest. When even the least widths do not fit, they shrink alike.
  QList<double> share(columns, 0);
  if (leastSum >= width) {
    for (int c = 0; c < columns; ++c) share[c] = double(width) * least[c] / leastSum;
  } else {
    QList<bool> fixed(columns, false);
    for (bool changed = true; changed;) {
      changed = false;
      double room = width;
      double flex = 0;
      for (int c = 0; c < columns; ++c) {
        if (fixed[c])
          room -= least[c];
        else
          flex += std::max(m_flex[c], 1);
      }
      for (int c = 0; c < columns; ++c) {
        if (fixed[c]) {
          share[c] = least[c];
          continue;
        }
        share[c] = flex > 0 ? room * std::max(m_flex[c], 1) / flex : 0;
        if (share[c] < least[c]) {
          fixed[c] = true;
          changed = true;
        }
      }
    }
  }

  int used = 0;
  for (int c = 0; c < columns; ++c) {
    const int w = std::max(c + 1 == columns ? width - used : int(share[c]), 10);
    m_body->setColumnWidth(c, w);
    if (c < m_header.size()) {
      QLabel* label = m_header[c];
      label->setFixedWidth(w + (c == 0 ? 1 : 0));
      label->setText(fittedWords(m_words.value(c), QFontMetrics(label->font()), w - kHeaderFrame));
    }
    used += w;
    // Body words wider than the column end in "…" too.
    const QFontMetrics body(m_body->font());
    for (int r = 0; r < m_model->rowCount(); ++r)
      if (QStandardItem* item = m_model->item(r, c)) {
        const QString shown = fittedWords(item->data(kFullTextRole).toString(), body, w - kBodyFrame);
        if (item->text() != shown) item->setText(shown);
      }
  }
  m_body->resizeRowsToContents();
}

}  // namespace zelmo
