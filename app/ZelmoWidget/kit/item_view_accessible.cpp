#include "ZelmoWidget/kit/item_view_accessible.h"

#include <QAbstractItemView>
#include <utility>

#include "ZelmoLib/words/display_locale.h"

namespace zelmo {

ItemViewAccessible::ItemViewAccessible(QAbstractItemView* view, ItemFactory makeItem, QAbstractItemModel* model)
    : QAccessibleWidget(view, QAccessible::List), m_makeItem(std::move(makeItem)), m_model(model) {
  if (model) m_reset = QObject::connect(model, &QAbstractItemModel::modelReset, view, [this] { forget(); });
}

ItemViewAccessible::~ItemViewAccessible() {
  QObject::disconnect(m_reset);
  forget();
}

QAbstractItemView* ItemViewAccessible::view() const { return static_cast<QAbstractItemView*>(widget()); }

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

int ItemViewAccessible::indexOfChild(const QAccessibleInterface* child) const {
  for (auto it = m_items.cbegin(); it != m_items.cend(); ++it)
    if (QAccessible::accessibleInterface(it.value()) == child) return it.key();
  return -1;
}

QAccessibleInterface* ItemViewAccessible::childAt(int x, int y) const {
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

QString tileKeysText(bool enterOpens, const QString& ctrlEnterDoes) {
  QStringList parts;
  if (enterOpens) parts << displayLocale().getWord(QStringLiteral("key_enter_open"));
  if (!ctrlEnterDoes.isEmpty())
    parts << displayLocale().getWord(QStringLiteral("key_ctrl_enter")) + QStringLiteral(": ") + ctrlEnterDoes;
  return parts.join(QStringLiteral("; "));
}

}  // namespace zelmo
