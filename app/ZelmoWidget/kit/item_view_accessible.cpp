/*
 * Presents a painted item view to screen readers as a list, making a row's interface when it is
 * first asked for and keeping its registered id by row. Destroying the list or resetting the given
 * model deletes those interfaces. Two helpers stand beside it: one words a tile's keys, the other
 * hides a table's columns for as long as the table is hidden.
 */
#include "ZelmoWidget/kit/item_view_accessible.h"

#include <QAbstractItemView>
#include <QEvent>
#include <QSet>
#include <QTableView>
#include <utility>

#include "ZelmoLib/words/display_locale.h"

namespace zelmo {

ItemViewAccessible::ItemViewAccessible(QAbstractItemView* view, ItemFactory makeItem, QAbstractItemModel* model)
    : QAccessibleWidget(view, QAccessible::List), m_makeItem(std::move(makeItem)), m_model(model) {
  // The list is no QObject, so the view is the connection's context. The destructor must therefore
  // cut it, or a later reset would call into a list that is gone.
  if (model) m_reset = QObject::connect(model, &QAbstractItemModel::modelReset, view, [this] { forget(); });
}

ItemViewAccessible::~ItemViewAccessible() {
  QObject::disconnect(m_reset);
  forget();
}

QAbstractItemView* ItemViewAccessible::view() const { return static_cast<QAbstractItemView*>(widget()); }

// Rows outside the current count give null before the factory is called, even if an interface was
// kept for them.
QAccessibleInterface* ItemViewAccessible::child(int index) const {
  if (index < 0 || index >= childCount()) return nullptr;
  if (const auto it = m_items.constFind(index); it != m_items.cend()) return QAccessible::accessibleInterface(*it);
  QAccessibleInterface* item = m_makeItem(index);
  m_items.insert(index, QAccessible::registerAccessibleInterface(item));
  return item;
}

int ItemViewAccessible::childCount() const {
  if (m_model) return m_model->rowCount();
  const QAbstractItemModel* shown = view()->model();
  return shown ? shown->rowCount() : 0;
}

// Looks only among the rows made so far; it makes none, and any other interface gives -1.
int ItemViewAccessible::indexOfChild(const QAccessibleInterface* child) const {
  for (auto it = m_items.cbegin(); it != m_items.cend(); ++it)
    if (QAccessible::accessibleInterface(it.value()) == child) return it.key();
  return -1;
}

QAccessibleInterface* ItemViewAccessible::childAt(int x, int y) const {
  // Screen readers ask in screen coordinates, while `indexAt` expects those of the viewport.
  const QModelIndex i = view()->indexAt(view()->viewport()->mapFromGlobal(QPoint(x, y)));
  return i.isValid() ? child(i.row()) : nullptr;
}

QAccessibleInterface* ItemViewAccessible::focusChild() const {
  const QModelIndex i = view()->currentIndex();
  return view()->hasFocus() && i.isValid() ? child(i.row()) : nullptr;
}

void ItemViewAccessible::forget() {
  for (QAccessible::Id id : std::as_const(m_items)) QAccessible::deleteAccessibleInterface(id);
  m_items.clear();
}

// Both parts are joined by "; ", and with neither the text is empty.
QString tileKeysText(bool enterOpens, const QString& ctrlEnterDoes) {
  QStringList parts;
  if (enterOpens) parts << displayLocale().getWord(QStringLiteral("key_enter_open"));
  if (!ctrlEnterDoes.isEmpty())
    parts << displayLocale().getWord(QStringLiteral("key_ctrl_enter")) + QStringLiteral(": ") + ctrlEnterDoes;
  return parts.join(QStringLiteral("; "));
}

namespace {

// Hides the view's shown columns while the view is hidden, and shows them again with it: a
// cell of a hidden column has no rectangle, and Qt reports such a cell as not showing.
class CellWithdrawal : public QObject {
 public:
  explicit CellWithdrawal(QTableView* view) : QObject(view), m_view(view) {
    // `withdrawCellsWhileHidden` finds an existing helper by this name.
    setObjectName(QStringLiteral("cellWithdrawal"));
    view->installEventFilter(this);
    if (view->model())
      connect(view->model(), &QAbstractItemModel::columnsInserted, this,
              [this](const QModelIndex&, int first, int last) {
                // Columns that come while the view is hidden are withdrawn as well.
                if (!m_withdrawn.isEmpty() || !m_view->isVisible())
                  for (int c = first; c <= last; ++c) withdraw(c);
              });
    // A view that is already hidden sends no Hide event to wait for.
    if (!view->isVisible()) withdrawAll();
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* e) override {
    // Spontaneous events come from the window system, as when a window is minimised, and leave the
    // columns alone.
    if (watched == m_view && !e->spontaneous()) {
      if (e->type() == QEvent::Hide) withdrawAll();
      if (e->type() == QEvent::Show) restore();
    }
    return false;
  }

 private:
  void withdraw(int column) {
    // A column hidden by someone else is not recorded, so `restore` does not reveal it.
    if (m_view->isColumnHidden(column)) return;
    m_view->setColumnHidden(column, true);
    m_withdrawn.insert(column);
  }
  void withdrawAll() {
    if (!m_view->model()) return;
    for (int c = 0; c < m_view->model()->columnCount(m_view->rootIndex()); ++c) withdraw(c);
  }
  void restore() {
    for (int c : std::as_const(m_withdrawn)) m_view->setColumnHidden(c, false);
    m_withdrawn.clear();
  }

  QTableView* m_view;
  QSet<int> m_withdrawn;
};

}  // namespace

void withdrawCellsWhileHidden(QTableView* view) {
  // One helper per view, owned by it: a second one would find the columns already hidden and
  // record nothing.
  if (view && !view->findChild<QObject*>(QStringLiteral("cellWithdrawal"), Qt::FindDirectChildrenOnly))
    new CellWithdrawal(view);
}

}  // namespace zelmo
