#include "ZelmoWidget/msm_report/reusable_table.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QResizeEvent>
#include <QScrollBar>
#include <QStandardItemModel>
#include <QTableView>
#include <QVBoxLayout>
#include <numeric>

#include "ZelmoWidget/kit/drag_scroll.h"
#include "ZelmoLib/global_access.h"
#include "ZelmoWidget/kit/zelmo_colors.h"

namespace zelmo {

namespace {
const char* kLine = "#a0a0a0";
}  // namespace

ReusableTable::ReusableTable(const QStringList& headerTexts, const std::vector<QStringList>& bodyRows,
                             const QList<int>& columnFlex, const QList<Qt::Alignment>& columnAlignment,
                             QWidget* parent)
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
    const QString word = rsys().getWord(headerTexts[c]);
    words << word;
    auto* label = new QLabel(word);
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignCenter);
    label->setStyleSheet(QStringLiteral("QLabel { background: %1; font-weight: bold; font-size: 12px; padding: 6px 1px;"
                                        " border-top: 1px solid %2; border-right: 1px solid %2; %3 }")
                             .arg(ZelmoColors::lightGray.name(), QLatin1String(kLine),
                                  c == 0 ? QStringLiteral("border-left: 1px solid %1;").arg(QLatin1String(kLine))
                                         : QString()));
    label->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
    m_header << label;
    row->addWidget(label);
  }
  row->addStretch(1);
  column->addWidget(headerRow);

  m_model->setColumnCount(columns);
  QColor shade = ZelmoColors::disable;
  shade.setAlphaF(0.6);
  for (int r = 0; r < int(bodyRows.size()); ++r) {
    QList<QStandardItem*> items;
    for (int c = 0; c < columns; ++c) {
      auto* item = new QStandardItem(bodyRows[r].value(c));
      item->setEditable(false);
      item->setTextAlignment(columnAlignment.value(c, Qt::AlignLeft) | Qt::AlignVCenter);
      if (r % 2 == 1) item->setBackground(shade);
      items << item;
    }
    m_model->appendRow(items);
  }
  m_body->setModel(m_model);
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
  m_body->setStyleSheet(QStringLiteral("QTableView { border-left: 1px solid %1; gridline-color: %1; background: white; }"
                                       " QTableView::item { padding: 8px; }")
                            .arg(QLatin1String(kLine)));
  column->addWidget(m_body, 1);
  setAccessibleName(words.join(QLatin1String(", ")));
}

int ReusableTable::rowCount() const { return m_model->rowCount(); }
int ReusableTable::columnCount() const { return m_model->columnCount(); }

QString ReusableTable::cellText(int row, int column) const {
  const QStandardItem* item = m_model->item(row, column);
  return item ? item->text() : QString();
}

QString ReusableTable::headerText(int column) const {
  return column >= 0 && column < m_header.size() ? m_header[column]->text() : QString();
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

void ReusableTable::fitColumns() {
  const int total = std::accumulate(m_flex.begin(), m_flex.end(), 0);
  if (total <= 0) return;
  // The body's scroll bar, when it shows, takes its width from the last column.
  const int width = m_body->width() - 1 - (m_body->verticalScrollBar()->isVisible() ? m_body->verticalScrollBar()->width() : 0);
  int used = 0;
  for (int c = 0; c < m_flex.size(); ++c) {
    const int w = std::max(c + 1 == m_flex.size() ? width - used : width * m_flex[c] / total, 10);
    m_body->setColumnWidth(c, w);
    if (c < m_header.size()) m_header[c]->setFixedWidth(w + (c == 0 ? 1 : 0));
    used += w;
  }
  m_body->resizeRowsToContents();
}

}  // namespace zelmo
