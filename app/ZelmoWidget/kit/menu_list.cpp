#include "ZelmoWidget/kit/menu_list.h"

#include <QAbstractListModel>
#include <QAccessible>
#include <QPainter>
#include <QPointer>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <algorithm>
#include <optional>
#include <utility>

#include "ZelmoWidget/kit/control_paint.h"
#include "ZelmoWidget/kit/item_view_accessible.h"
#include "ZelmoWidget/kit/kit_accessible.h"
#include "ZelmoWidget/kit/lists.h"
#include "ZelmoWidget/kit/navigator.h"
#include "ZelmoWidget/kit/zelmo_icons.h"
#include "ZelmoWidget/kit/zelmo_style.h"

namespace zelmo {

namespace {

constexpr int kRowHeight = 44;  // as the menu's buttons are tall
constexpr int kIcon = 22;
constexpr int kEnds = 6;      // room above the first row and below the last
constexpr int kWidest = 200;  // the width asked for beyond the anchor's

}  // namespace

// The rows of a painted menu, as they were given or read from their source when asked for.
class MenuRowModel : public QAbstractListModel {
 public:
  MenuRowModel(std::vector<MenuRow> rows, QObject* parent) : QAbstractListModel(parent), m_rows(std::move(rows)) {}
  MenuRowModel(MenuRowSource source, QObject* parent) : QAbstractListModel(parent), m_source(std::move(source)) {}
  int rowCount(const QModelIndex& parent = {}) const override {
    return parent.isValid() ? 0 : m_source ? std::max(0, m_source->count) : int(m_rows.size());
  }
  QVariant data(const QModelIndex& index, int role) const override {
    if (!index.isValid() || index.row() >= rowCount()) return {};
    if (role == Qt::DisplayRole || role == Qt::AccessibleTextRole) return text(index.row());
    return {};
  }
  // Only entries can be reached and chosen; the keyboard passes over headings and dividers.
  Qt::ItemFlags flags(const QModelIndex& index) const override {
    if (!index.isValid() || index.row() >= rowCount()) return Qt::NoItemFlags;
    return kind(index.row()) == MenuRow::Kind::Entry ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags;
  }
  // The row as it is drawn; a source's row is read anew.
  MenuRow at(int row) const {
    if (!m_source) return m_rows[size_t(row)];
    MenuRow r = m_source->read(row);
    r.kind = MenuRow::Kind::Entry;
    return r;
  }
  MenuRow::Kind kind(int row) const { return m_source ? MenuRow::Kind::Entry : m_rows[size_t(row)].kind; }
  QString key(int row) const { return m_source ? m_source->key(row) : m_rows[size_t(row)].key; }
  QString text(int row) const {
    if (!m_source) return m_rows[size_t(row)].text;
    return m_source->text ? m_source->text(row) : m_source->read(row).text;
  }
  int rowOf(const QString& key) const {
    if (m_source) return m_source->rowOf ? m_source->rowOf(key) : -1;
    for (int i = 0; i < rowCount(); ++i)
      if (m_rows[size_t(i)].kind == MenuRow::Kind::Entry && m_rows[size_t(i)].key == key) return i;
    return -1;
  }

 private:
  std::vector<MenuRow> m_rows;
  std::optional<MenuRowSource> m_source;
};

namespace {

// Paints a row as the menu's buttons look: the chosen entry tinted and in `active`, the
// hovered one shaded, the keyboard's row edged; a heading in the label style, a divider as
// a line across the middle of its row.
class MenuRowDelegate : public QStyledItemDelegate {
 public:
  MenuRowDelegate(const MenuRowModel* model, int chosen, QObject* parent)
      : QStyledItemDelegate(parent), m_model(model), m_chosen(chosen) {}

  QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const override { return {kWidest, kRowHeight}; }

  void paint(QPainter* p, const QStyleOptionViewItem& opt, const QModelIndex& index) const override {
    const MenuRow row = m_model->at(index.row());
    const QRect r = opt.rect;
    p->save();
    p->setRenderHint(QPainter::Antialiasing);
    switch (row.kind) {
      case MenuRow::Kind::Divider:
        p->fillRect(QRect(r.left(), r.center().y(), r.width(), 1), ZelmoColors::pageInactive);
        break;
      case MenuRow::Kind::Heading: {
        const QFont font = ZelmoStyle::buttonLabel.font();
        p->setFont(font);
        p->setPen(ZelmoColors::fontBlack);
        const QRect box = r.adjusted(16, 0, -16, 0);
        p->drawText(box, Qt::AlignLeft | Qt::AlignVCenter,
                    QFontMetrics(font).elidedText(row.text, Qt::ElideRight, box.width()));
        break;
      }
      case MenuRow::Kind::Entry: {
        const bool chosen = index.row() == m_chosen;
        if (chosen) {
          QColor tint = ZelmoColors::active;
          tint.setAlpha(24);
          p->fillRect(r, tint);
        }
        if (opt.state & QStyle::State_MouseOver) p->fillRect(r, QColor(0, 0, 0, 10));
        if ((opt.state & QStyle::State_HasFocus) && (opt.state & QStyle::State_Active))
          ControlPaint::focusEdge(*p, QRectF(r).adjusted(2, 1, -2, -1), 4);
        int x = r.left() + 16;
        if (!row.icon.isEmpty()) {
          const QPixmap pm = ZelmoIcons::pixmap(row.icon, ZelmoIcons::iconSize(row.icon, kIcon, kIcon), row.iconColor,
                                                p->device()->devicePixelRatioF());
          p->drawPixmap(QPointF(x, r.top() + (r.height() - pm.deviceIndependentSize().height()) / 2), pm);
          x += kIcon + 10;
        }
        const QFont font = ZelmoStyle::std.font();
        p->setFont(font);
        p->setPen(chosen ? ZelmoColors::active : ZelmoColors::fontBlack);
        const QRect box(x, r.top(), r.right() + 1 - x - 16, r.height());
        p->drawText(box, Qt::AlignLeft | Qt::AlignVCenter,
                    QFontMetrics(font).elidedText(row.text, Qt::ElideRight, box.width()));
        break;
      }
    }
    p->restore();
  }

 private:
  const MenuRowModel* m_model;
  int m_chosen;
};

// The menu's list: Home, End and the page keys that land on a heading or divider stop at
// the nearest entry on their way back, as Up and Down pass over them (a space typed within a
// name belongs to the name, "Meeting room 3", as in every kit list).
class MenuListView : public KitListView {
 public:
  using KitListView::KitListView;

 protected:
  QModelIndex moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) override {
    QModelIndex to = KitListView::moveCursor(action, modifiers);
    if (!to.isValid() || (to.flags() & Qt::ItemIsEnabled)) return to;
    const int step = to.row() < currentIndex().row() ? 1 : -1;
    for (int row = to.row(); row >= 0 && row < model()->rowCount(); row += step)
      if (model()->index(row, 0).flags() & Qt::ItemIsEnabled) return model()->index(row, 0);
    return currentIndex();
  }
};

// A row of a painted menu as screen readers see it: an entry is a menu item named by its
// text (checked when it is the chosen one) that its press action chooses; a heading is
// text, a divider a separator.
class MenuItemAccessible : public ListRowAccessible<PaintedMenu> {
 public:
  MenuItemAccessible(PaintedMenu* menu, const MenuRowModel* model, int row)
      : ListRowAccessible(menu, row), m_model(model) {}

  bool isValid() const override { return m_owner && m_model && m_row < m_model->rowCount(); }
  QString text(QAccessible::Text t) const override {
    if (t != QAccessible::Name || !isValid()) return {};
    return m_model->text(m_row);
  }
  QAccessible::Role role() const override {
    if (!isValid()) return QAccessible::NoRole;
    switch (m_model->kind(m_row)) {
      case MenuRow::Kind::Entry:
        return QAccessible::MenuItem;
      case MenuRow::Kind::Heading:
        return QAccessible::StaticText;
      case MenuRow::Kind::Divider:
        return QAccessible::Separator;
    }
    return QAccessible::NoRole;
  }
  QAccessible::State state() const override {
    QAccessible::State s;
    if (!isValid()) {
      s.invalid = true;
      return s;
    }
    KitListView* view = m_owner->view();
    if (entry()) {
      s.focusable = true;
      s.focused = view->hasFocus() && view->currentIndex().row() == m_row;
      s.checkable = true;
      s.checked = m_owner->chosenRow() == m_row;
    }
    if (!view->viewport()->rect().intersects(view->rowRect(m_row))) s.offscreen = true;
    return s;
  }
  QStringList actionNames() const override {
    return isValid() && entry() ? QStringList{pressAction(), setFocusAction()} : QStringList{};
  }
  void doAction(const QString& name) override {
    if (!isValid() || !entry()) return;
    if (name == pressAction()) {
      m_owner->choose(m_row);
    } else if (name == setFocusAction()) {
      m_owner->view()->setFocus(Qt::OtherFocusReason);
      m_owner->view()->setCurrentIndex(m_model->index(m_row));
    }
  }
  QStringList keyBindingsForAction(const QString& name) const override {
    return name == pressAction() ? QStringList{QStringLiteral("Enter")} : QStringList{};
  }

 private:
  bool entry() const { return m_model->kind(m_row) == MenuRow::Kind::Entry; }
  QPointer<const MenuRowModel> m_model;
};

QAccessibleInterface* menuListFactory(const QString&, QObject* object) {
  auto* view = qobject_cast<KitListView*>(object);
  auto* menu = view ? qobject_cast<PaintedMenu*>(view->parentWidget()) : nullptr;
  if (!menu || menu->view() != view) return nullptr;
  auto* model = static_cast<const MenuRowModel*>(view->model());
  return new ItemViewAccessible(
      view, [menu = QPointer<PaintedMenu>(menu), model](int row) { return new MenuItemAccessible(menu, model, row); },
      view->model());
}

}  // namespace

PaintedMenu::PaintedMenu(std::vector<MenuRow> rows, const QString& chosenKey, QWidget* parent) : MenuFace(parent) {
  setUp(new MenuRowModel(std::move(rows), this), chosenKey);
}

PaintedMenu::PaintedMenu(MenuRowSource source, const QString& chosenKey, QWidget* parent) : MenuFace(parent) {
  setUp(new MenuRowModel(std::move(source), this), chosenKey);
}

void PaintedMenu::setUp(MenuRowModel* model, const QString& chosenKey) {
  static const bool factoryInstalled = (QAccessible::installFactory(menuListFactory), true);
  Q_UNUSED(factoryInstalled);
  setObjectName(QStringLiteral("popupMenu"));
  setAccessibleRole(this, QAccessible::PopupMenu);
  m_model = model;
  if (!chosenKey.isEmpty()) m_chosen = rowOf(chosenKey);
  m_view = new MenuListView(kRowHeight, this);
  m_view->setObjectName(QStringLiteral("popupMenuRows"));
  m_view->setItemDelegate(new MenuRowDelegate(m_model, m_chosen, m_view));
  m_view->setModel(m_model);
  m_view->verticalScrollBar()->setSingleStep(kRowHeight);
  // The keyboard starts on the chosen entry, or on the first one.
  int current = m_chosen;
  for (int i = 0; current < 0 && i < m_model->rowCount(); ++i)
    if (m_model->kind(i) == MenuRow::Kind::Entry) current = i;
  if (current >= 0) m_view->setCurrentIndex(m_model->index(current));
  connect(m_view, &KitListView::rowTapped, this, &PaintedMenu::choose);
}

int PaintedMenu::rowOf(const QString& key) const {
  const int row = m_model->rowOf(key);
  return row >= 0 && row < m_model->rowCount() ? row : -1;
}

void PaintedMenu::choose(int row) {
  if (row < 0 || row >= m_model->rowCount() || m_model->kind(row) != MenuRow::Kind::Entry) return;
  Navigator::pop(this, m_model->key(row));
}

QSize PaintedMenu::contentSize() const {
  // The rows are cut to the menu's width rather than measured, each of thousands.
  return {kWidest, m_model->rowCount() * kRowHeight + 2 * kEnds};
}

int PaintedMenu::chosenTop() const { return m_chosen >= 0 ? kEnds + m_chosen * kRowHeight : 0; }

void PaintedMenu::revealChosen() {
  if (m_view->currentIndex().isValid()) m_view->scrollTo(m_view->currentIndex(), QAbstractItemView::PositionAtCenter);
}

QWidget* PaintedMenu::focusTarget() const { return m_view; }

void PaintedMenu::resizeEvent(QResizeEvent*) { m_view->setGeometry(rect().adjusted(0, kEnds, 0, -kEnds)); }

void PaintedMenu::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  ControlPaint::flatFace(p, rect(), 5, ZelmoColors::background);
}

}  // namespace zelmo
