#pragma once
// Accessibility for item views that paint their rows: the view is a list whose children are
// its rows, and a row may hold parts drawn inside it (a button). Neither rows nor drawn
// parts are widgets, so each is an interface of its own, registered once and kept by row.
#include <QAccessibleWidget>
#include <QHash>
#include <QPointer>
#include <functional>

#include "app_export.h"

class QAbstractItemModel;
class QAbstractItemView;
class QTableView;

namespace zelmo {

// The interfaces of children that are no widgets (painted rows, drawn parts, days of a grid):
// each made once, registered, and kept by its index until the keeper goes.
class KeptInterfaces {
 public:
  KeptInterfaces() = default;
  KeptInterfaces(const KeptInterfaces&) = delete;
  KeptInterfaces& operator=(const KeptInterfaces&) = delete;
  ~KeptInterfaces() {
    for (QAccessible::Id id : std::as_const(m_ids)) QAccessible::deleteAccessibleInterface(id);
  }
  // The interface kept for `index`; `make()` makes it the first time it is asked for.
  template <class Make>
  QAccessibleInterface* get(int index, Make make) {
    if (const auto it = m_ids.constFind(index); it != m_ids.cend()) return QAccessible::accessibleInterface(*it);
    QAccessibleInterface* made = make();
    m_ids.insert(index, QAccessible::registerAccessibleInterface(made));
    return made;
  }
  // The index `child` is kept under; -1 when it is none of these.
  int indexOf(const QAccessibleInterface* child) const {
    for (auto it = m_ids.cbegin(); it != m_ids.cend(); ++it)
      if (QAccessible::accessibleInterface(it.value()) == child) return it.key();
    return -1;
  }

 private:
  QHash<int, QAccessible::Id> m_ids;
};

// The accessible list of a painted item view. Its children are the interfaces `makeItem`
// makes for a row, asked for once per row and kept until the list goes. `model`, when
// given, is the view's model for the view's whole life: its rows are the children and its
// reset forgets them, as they name rows that may be gone. Without it the children are the
// rows of the model the view shows at the time, kept for the list's life.
// childAt and focusChild answer through the view's own index.
class ZELMO_KIT_EXPORT ItemViewAccessible : public QAccessibleWidget {
 public:
  using ItemFactory = std::function<QAccessibleInterface*(int row)>;

  ItemViewAccessible(QAbstractItemView* view, ItemFactory makeItem, QAbstractItemModel* model = nullptr);
  ~ItemViewAccessible() override;

  QAbstractItemView* view() const;
  QAccessibleInterface* child(int index) const override;
  int childCount() const override;
  int indexOfChild(const QAccessibleInterface* child) const override;
  QAccessibleInterface* childAt(int x, int y) const override;
  QAccessibleInterface* focusChild() const override;

 private:
  void forget();
  ItemFactory m_makeItem;
  QPointer<QAbstractItemModel> m_model;
  mutable QHash<int, QAccessible::Id> m_items;
  QMetaObject::Connection m_reset;
};

// Takes a Qt table's cells out of what screen readers read while the table is hidden (with
// its page, a tab not shown, a result area that waits): Qt reports a hidden table's cells as
// showing, with the figures they held. Its columns are hidden with it, which keeps their
// widths, and shown again as it shows.
ZELMO_KIT_EXPORT void withdrawCellsWhileHidden(QTableView* view);

// The keys of a tile as its accessible description says them: that Enter opens it, and
// "Ctrl+Enter: <button>" for the button drawn in it (each only when given).
ZELMO_KIT_EXPORT QString tileKeysText(bool enterOpens, const QString& ctrlEnterDoes);

// A row of a painted view, or a part drawn inside a row, that `Owner` (the view or the
// widget around it) paints. It has no object of its own; by default it has no children,
// its text is read only, its actions have no key bindings, and it answers for its actions.
template <class Owner>
class PaintedItemAccessible : public QAccessibleInterface, public QAccessibleActionInterface {
 public:
  QObject* object() const override { return nullptr; }
  QWindow* window() const override { return m_owner ? m_owner->window()->windowHandle() : nullptr; }
  QAccessibleInterface* child(int) const override { return nullptr; }
  int childCount() const override { return 0; }
  int indexOfChild(const QAccessibleInterface*) const override { return -1; }
  QAccessibleInterface* childAt(int, int) const override { return nullptr; }
  void setText(QAccessible::Text, const QString&) override {}
  void* interface_cast(QAccessible::InterfaceType t) override {
    return t == QAccessible::ActionInterface ? static_cast<QAccessibleActionInterface*>(this) : nullptr;
  }
  QStringList keyBindingsForAction(const QString&) const override { return {}; }

 protected:
  PaintedItemAccessible(Owner* owner, int row) : m_owner(owner), m_row(row) {}

  QPointer<Owner> m_owner;
  int m_row;
};

// A painted row of a kit list (`Owner::view()` is its `KitListView`): its parent is the list
// view's interface and its rectangle the row's, on the screen.
template <class Owner>
class ListRowAccessible : public PaintedItemAccessible<Owner> {
 public:
  QAccessibleInterface* parent() const override {
    return this->m_owner ? QAccessible::queryAccessibleInterface(this->m_owner->view()) : nullptr;
  }
  QRect rect() const override {
    if (!this->isValid()) return {};
    const QRect r = this->m_owner->view()->rowRect(this->m_row);
    return QRect(this->m_owner->view()->viewport()->mapToGlobal(r.topLeft()), r.size());
  }

 protected:
  using PaintedItemAccessible<Owner>::PaintedItemAccessible;
};

// A painted row whose parts drawn inside it are its children: `makePart` makes the interface
// of part `index` once, and it stays registered, kept by index, as long as the row.
template <class Owner>
class PaintedRowAccessible : public PaintedItemAccessible<Owner> {
 public:
  QAccessibleInterface* child(int index) const override {
    if (index < 0 || index >= this->childCount()) return nullptr;
    return m_parts.get(index, [&] { return makePart(index); });
  }
  int indexOfChild(const QAccessibleInterface* child) const override { return m_parts.indexOf(child); }
  QAccessibleInterface* childAt(int x, int y) const override {
    for (int i = 0; i < this->childCount(); ++i)
      if (QAccessibleInterface* c = child(i); c && c->rect().contains(x, y)) return c;
    return nullptr;
  }

 protected:
  using PaintedItemAccessible<Owner>::PaintedItemAccessible;
  virtual QAccessibleInterface* makePart(int index) const = 0;

 private:
  mutable KeptInterfaces m_parts;
};

}  // namespace zelmo
