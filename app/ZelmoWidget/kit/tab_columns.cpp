/*
 * Switches a fixed set of columns between standing side by side and showing one of them under a
 * row of tabs. arrange makes the whole decision and runs at construction, on resize, on show and
 * when the index changes; a tap reaches it through the index that TabSelection writes. A given
 * index must outlive the widget, which keeps a reference to it.
 */
#include "ZelmoWidget/kit/tab_columns.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QVBoxLayout>
#include <algorithm>

#include "ZelmoWidget/kit/kit_accessible.h"
#include "ZelmoWidget/kit/page_regions.h"
#include "ZelmoWidget/kit/tab_selection.h"

namespace zelmo {

TabColumns::TabColumns(const QStringList& keys, Observable<int>* index, const QList<QWidget*>& columns, Options options,
                       QWidget* parent)
    : QWidget(parent), m_index(index ? *index : m_ownIndex), m_options(options), m_columns(columns) {
  m_ownIndex.setParent(this);
  setTabOrderer(this, [this] { orderTabs(); });
  auto* v = new QVBoxLayout(this);
  v->setContentsMargins(0, 0, 0, 0);
  v->setSpacing(options.spacing);
  m_tabs = new TabSelection(keys, m_index);
  v->addWidget(m_tabs);
  auto* row = new QWidget;
  auto* h = new QHBoxLayout(row);
  h->setContentsMargins(0, 0, 0, 0);
  h->setSpacing(0);
  for (int i = 0; i < columns.size(); ++i) {
    if (i > 0) {
      auto* line = new QFrame;
      line->setFrameShape(QFrame::VLine);
      line->setObjectName(QStringLiteral("columnLine"));
      line->setStyleSheet(QStringLiteral("color:%1").arg(options.dividerColor.name()));
      h->addWidget(line);
      m_dividers << line;
    }
    h->addWidget(columns[i], 1);
  }
  v->addWidget(row, 1);
  connect(&m_index, &ObservableBase::changed, this, [this] { arrange(); });
  arrange();
}

void TabColumns::resizeEvent(QResizeEvent* e) {
  QWidget::resizeEvent(e);
  arrange();
}

void TabColumns::showEvent(QShowEvent* e) {
  QWidget::showEvent(e);
  // By now the widget may stand in another window than at construction, with another width.
  arrange();
}

bool TabColumns::focusNextPrevChild(bool next) {
  // Controls may have been added or moved since the last arrange, so the order is renewed just
  // before the base class follows it.
  orderTabs();
  return QWidget::focusNextPrevChild(next);
}

void TabColumns::arrange() {
  // The window's width, not the holder's: the columns decide the holder's width.
  const int width = window() ? window()->width() : this->width();
  m_sideBySide = width >= m_options.wideFrom;
  m_tabs->setVisible(!m_sideBySide);
  for (QWidget* line : std::as_const(m_dividers)) line->setVisible(m_sideBySide);
  // An index out of range shows the nearest column: 5 with three columns gives 2. Without columns
  // the inner max keeps the upper bound from being -1, below the lower one, which std::clamp does
  // not allow.
  const int shown = std::clamp(m_index.value(), 0, std::max(0, int(m_columns.size()) - 1));
  for (int i = 0; i < m_columns.size(); ++i) m_columns[i]->setVisible(m_sideBySide || i == shown);
  orderTabs();
}

void TabColumns::orderTabs() {
  if (!m_options.tabInShownOrder) return;
  QList<QWidget*> parts{m_tabs};
  parts += m_columns;
  tabInShownOrder(parts);
}

}  // namespace zelmo
