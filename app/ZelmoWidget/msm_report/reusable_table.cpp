#include "ZelmoWidget/msm_report/reusable_table.h"

#include <QHeaderView>
#include <QResizeEvent>
#include <QStandardItemModel>
#include <numeric>

#include "ZelmoLib/global_access.h"
#include "ZelmoWidget/kit/zelmo_colors.h"

namespace zelmo {

ReusableTable::ReusableTable(const QStringList& headerTexts, const std::vector<QStringList>& bodyRows,
                             const QList<int>& columnFlex, const QList<Qt::Alignment>& columnAlignment,
                             QWidget* parent)
    : QTableView(parent), m_model(new QStandardItemModel(this)), m_flex(columnFlex) {
  const int columns = int(headerTexts.size());
  m_model->setColumnCount(columns);
  QStringList words;
  for (const QString& h : headerTexts) words << rsys().getWord(h);
  m_model->setHorizontalHeaderLabels(words);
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
  setModel(m_model);
  setEditTriggers(NoEditTriggers);
  setSelectionMode(NoSelection);
  setFocusPolicy(Qt::NoFocus);
  setWordWrap(true);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setVerticalScrollMode(ScrollPerPixel);
  verticalHeader()->hide();
  verticalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
  horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  horizontalHeader()->setHighlightSections(false);
  horizontalHeader()->setStyleSheet(
      QStringLiteral("QHeaderView::section { background: %1; font-weight: bold; padding: 8px;"
                     " border: none; border-top: 1px solid #a0a0a0; border-right: 1px solid #a0a0a0; }")
          .arg(ZelmoColors::lightGray.name()));
  setStyleSheet(QStringLiteral("QTableView { border: none; border-left: 1px solid #a0a0a0; gridline-color: #a0a0a0;"
                               " background: white; } QTableView::item { padding: 8px; }"));
  setContentsMargins(10, 2, 10, 2);
  setViewportMargins(0, 0, 0, 0);
  setAccessibleName(words.join(QLatin1String(", ")));
}

QString ReusableTable::cellText(int row, int column) const {
  const QStandardItem* item = m_model->item(row, column);
  return item ? item->text() : QString();
}

QString ReusableTable::headerText(int column) const {
  return m_model->headerData(column, Qt::Horizontal).toString();
}

void ReusableTable::resizeEvent(QResizeEvent* e) {
  QTableView::resizeEvent(e);
  applyWidths();
}

void ReusableTable::applyWidths() {
  const int total = std::accumulate(m_flex.begin(), m_flex.end(), 0);
  if (total <= 0) return;
  const int width = viewport()->width();
  int used = 0;
  for (int c = 0; c < m_flex.size(); ++c) {
    const int w = c + 1 == m_flex.size() ? width - used : width * m_flex[c] / total;
    setColumnWidth(c, std::max(w, 10));
    used += w;
  }
  resizeRowsToContents();
}

}  // namespace zelmo
