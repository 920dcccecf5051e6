/*
 * Draws rows from a list of string keys, asking a reader callback for a row's content when it is
 * needed instead of storing it. The model holds the keys, the delegate paints what the reader
 * returns, and the view fits its wheel and paging to an enclosing scroll area when there is one.
 * Taps and the accessible press action both end in press(), which hands the row's key to the onTap
 * action. Row height is worked out once at construction and shared by view and delegate, so the
 * height sum and the painting must follow the same metrics.
 */
#include "ZelmoWidget/kit/entry_list.h"

#include <QAbstractListModel>
#include <QAccessible>
#include <QFontMetrics>
#include <QPainter>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QWheelEvent>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

#include "ZelmoWidget/kit/control_paint.h"
#include "ZelmoWidget/kit/item_view_accessible.h"
#include "ZelmoWidget/kit/lists.h"
#include "ZelmoWidget/kit/zelmo_colors.h"
#include "ZelmoWidget/kit/zelmo_icons.h"
#include "ZelmoWidget/kit/zelmo_style.h"

namespace zelmo {

namespace {
constexpr int kEntryIconGap = 5;
constexpr int kEntryChevron = 20;
const int kEntryIconRole = Qt::UserRole + 1;
const int kEntryDetailRole = Qt::UserRole + 2;
const int kEntryTagRole = Qt::UserRole + 3;
const int kEntryTagColorRole = Qt::UserRole + 4;
constexpr int kEntryTagPad = 8;
}  // namespace

// Empty parts are left out, so no stray comma is read. Label "Pump", tag "Off" and a detail of the
// two lines "Room 1" and "Floor 2" give "Pump, Off, Room 1, Floor 2". The detail is copied first
// because QString::replace changes the string it is called on.
QString EntryRow::spoken() const {
  QStringList parts{label};
  if (!tag.isEmpty()) parts << tag;
  if (!detail.isEmpty()) parts << QString(detail).replace(QLatin1Char('\n'), QStringLiteral(", "));
  return parts.join(QStringLiteral(", "));
}

// The keys of the list; a row's label and icon are read from its key when asked for.
class EntryListModel : public QAbstractListModel {
 public:
  EntryListModel(QStringList keys, EntryList::Reader read, QObject* parent)
      : QAbstractListModel(parent), m_keys(std::move(keys)), m_read(std::move(read)) {}

  int rowCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : int(m_keys.size()); }
  // Each role asked for calls the reader again. One paint by EntryDelegate makes three calls
  // (icon, tag, label), one more for a tag's colour and one more with detail lines, so the reader
  // should stay cheap.
  QVariant data(const QModelIndex& index, int role) const override {
    if (!index.isValid() || index.row() >= m_keys.size()) return {};
    switch (role) {
      case Qt::DisplayRole:
        return row(index.row()).label;
      case Qt::AccessibleTextRole:
        return row(index.row()).spoken();
      case kEntryIconRole:
        return row(index.row()).icon;
      case kEntryDetailRole:
        return row(index.row()).detail;
      case kEntryTagRole:
        return row(index.row()).tag;
      case kEntryTagColorRole:
        return row(index.row()).tagColor;
      default:
        return {};
    }
  }
  Qt::ItemFlags flags(const QModelIndex& index) const override {
    return QAbstractListModel::flags(index) & ~Qt::ItemIsEditable;
  }

  const QStringList& keys() const { return m_keys; }
  // Without a reader the key itself is the label. QStringList::at needs a row in range, so callers
  // check it first.
  EntryRow row(int row) const { return m_read ? m_read(m_keys.at(row)) : EntryRow{m_keys.at(row), {}}; }
  void setKeys(QStringList keys) {
    // Equal keys skip the reset, which would drop the view's current row; the repaint still picks
    // up changed labels and icons.
    if (keys == m_keys) {
      refresh();
      return;
    }
    beginResetModel();
    m_keys = std::move(keys);
    endResetModel();
  }
  void refresh() {
    if (!m_keys.isEmpty()) Q_EMIT dataChanged(index(0), index(rowCount() - 1));
  }

 private:
  QStringList m_keys;
  EntryList::Reader m_read;
};

namespace {

class EntryDelegate : public QStyledItemDelegate {
 public:
  EntryDelegate(const EntryListOptions& options, int rowHeight, QObject* parent)
      : QStyledItemDelegate(parent), m_options(options), m_rowHeight(rowHeight) {}

  QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const override { return {200, m_rowHeight}; }

  // The row is filled from both ends: x moves right past the icon, right moves left past the
  // chevron and the tag, and the label gets what is between. In a pressable row 200 wide starting
  // at 0, with padding 10, no cards and an icon width of 20, x becomes 35 and right 165. A tag
  // word 30 wide makes a pill of 46, which leaves right at 114 and 79 pixels for the label.
  void paint(QPainter* p, const QStyleOptionViewItem& opt, const QModelIndex& index) const override {
    p->save();
    p->setRenderHint(QPainter::Antialiasing);
    const bool pressable = bool(m_options.onTap);
    const bool hover = (opt.state & QStyle::State_MouseOver) && (opt.state & QStyle::State_Enabled);
    const bool focus = (opt.state & QStyle::State_HasFocus) && (opt.state & QStyle::State_Active);
    QRectF face = opt.rect;
    if (m_options.cards) {
      // Half the gap comes off each side, so two neighbouring cards stand a whole cardGap apart: 2
      // + 2 pixels for a gap of 4.
      face.adjust(m_options.cardGap / 2.0, m_options.cardGap / 2.0, -m_options.cardGap / 2.0, -m_options.cardGap / 2.0);
      ControlPaint::raisedFace(*p, face, 5, ZelmoColors::background, false);
    } else if (pressable) {
      ControlPaint::flatFace(*p, face, 5, ZelmoColors::background);
    }
    if (m_options.dividers) {
      p->setPen(QPen(ZelmoColors::lightGray, 1));
      // QRect::bottom() is the last pixel row inside the rectangle, so the half pixel centres the
      // line on it: a row from 0 with height 40 has its line at 39.5, still inside the row.
      p->drawLine(QPointF(opt.rect.left() + m_options.padding.left(), opt.rect.bottom() + 0.5),
                  QPointF(opt.rect.right() - m_options.padding.right(), opt.rect.bottom() + 0.5));
    }
    if (pressable && hover) ControlPaint::hoverTint(*p, face, 5);
    if (focus) ControlPaint::focusRing(*p, face, 5);
    const double dpr = p->device()->devicePixelRatioF();
    const QMargins& pad = m_options.padding;
    int x = int(face.left()) + pad.left();
    const QString icon = index.data(kEntryIconRole).toString();
    if (!icon.isEmpty()) {
      const QPixmap pm =
          ZelmoIcons::pixmap(icon, ZelmoIcons::iconSize(icon, m_options.iconWidth, m_options.iconHeight), {}, dpr);
      if (!pm.isNull()) {
        const QSizeF s = pm.deviceIndependentSize();
        p->drawPixmap(QPointF(x, face.center().y() - s.height() / 2), pm);
      }
      // The space is taken even when the pixmap is null or narrower than iconWidth, so the labels
      // of rows that name an icon start at the same x.
      x += m_options.iconWidth + kEntryIconGap;
    }
    int right = int(face.right()) - pad.right();
    if (pressable) {
      const QPixmap chevron = ZelmoIcons::pixmap(
          QStringLiteral("assets/icons/chevron_right.svg"),
          ZelmoIcons::iconSize(QStringLiteral("assets/icons/chevron_right.svg"), kEntryChevron, kEntryChevron),
          ZelmoColors::fontGray, dpr);
      const QSizeF s = chevron.deviceIndependentSize();
      p->drawPixmap(QPointF(right - kEntryChevron / 2.0 - s.width() / 2, face.center().y() - s.height() / 2), chevron);
      right -= kEntryChevron + kEntryIconGap;
    }
    const QFont font = ZelmoStyle::std.font();
    const QString tag = index.data(kEntryTagRole).toString();
    if (!tag.isEmpty()) {
      // The tag stands at the end of the label's line, as wide as its word.
      const QFont tagFont = ZelmoStyle::message.font();
      const QFontMetrics tm(tagFont);
      const int w = tm.horizontalAdvance(tag) + 2 * kEntryTagPad;
      const int h = tm.height() + 4;
      const int lineTop = m_options.detailLines > 0 ? int(face.top()) + pad.top() : int(face.center().y()) - h / 2;
      const QRectF pill(right - w, lineTop, w, h);
      const QColor fill = index.data(kEntryTagColorRole).value<QColor>();
      p->setPen(Qt::NoPen);
      p->setBrush(fill.isValid() ? fill : ZelmoColors::inputArea);
      p->drawRoundedRect(pill, h / 2.0, h / 2.0);
      p->setFont(tagFont);
      p->setPen(ZelmoColors::fontBlack);  // reads on every tag colour, light or strong
      p->drawText(pill, Qt::AlignCenter, tag);
      right -= w + kEntryIconGap;
    }
    p->setFont(font);
    p->setPen(ZelmoColors::fontBlack);
    const QFontMetrics fm(font);
    if (m_options.detailLines > 0) {
      const int top = int(face.top()) + pad.top();
      const QRect label(x, top, qMax(0, right - x), fm.height());
      p->drawText(label, Qt::AlignLeft | Qt::AlignVCenter,
                  fm.elidedText(index.data(Qt::DisplayRole).toString(), Qt::ElideRight, label.width()));
      // The tag takes room from the label's line only, so the detail lines are measured from the
      // face's edge again and lose just the chevron's width.
      const int detailRight = int(face.right()) - pad.right() - (pressable ? kEntryChevron + kEntryIconGap : 0);
      const QFont small = ZelmoStyle::message.font();
      const QFontMetrics sm(small);
      p->setFont(small);
      p->setPen(ZelmoColors::fontGray);
      const QStringList lines = index.data(kEntryDetailRole).toString().split(QLatin1Char('\n'));
      // Lines past detailLines are dropped, since rowHeightOf() reserved room for that many and no
      // more; fewer lines leave blank space below.
      for (int i = 0; i < qMin(int(lines.size()), m_options.detailLines); ++i) {
        const QRect line(x, top + fm.height() + 2 + i * sm.height(), qMax(0, detailRight - x), sm.height());
        p->drawText(line, Qt::AlignLeft | Qt::AlignVCenter, sm.elidedText(lines.at(i), Qt::ElideRight, line.width()));
      }
    } else {
      const QRect text(x, int(face.top()), qMax(0, right - x), int(face.height()));
      p->drawText(text, Qt::AlignLeft | Qt::AlignVCenter,
                  fm.elidedText(index.data(Qt::DisplayRole).toString(), Qt::ElideRight, text.width()));
    }
    p->restore();
  }

 private:
  EntryListOptions m_options;
  int m_rowHeight;
};

// The list view of an entry list: a page that scrolls it follows its current row, and Page
// Up/Down move by the page's screenful (the list itself is as tall as all its rows).
class EntryListView : public KitListView {
 public:
  using KitListView::KitListView;

 protected:
  void currentChanged(const QModelIndex& current, const QModelIndex& previous) override {
    KitListView::currentChanged(current, previous);
    QScrollArea* area = current.isValid() ? scrollingPage() : nullptr;
    if (!area) return;
    const QPoint centre = viewport()->mapTo(area->widget(), rowRect(current.row()).center());
    // The vertical margin counts from the row's centre, so half a row plus 8 brings the whole row
    // into sight with 8 pixels to spare, as far as the page can scroll. A row height of 40 gives a
    // margin of 28.
    area->ensureVisible(centre.x(), centre.y(), 0, rowHeight() / 2 + 8);
  }
  void wheelEvent(QWheelEvent* e) override {
    // A list as tall as its rows leaves the wheel to the page that scrolls it.
    if (verticalScrollBar()->maximum() <= verticalScrollBar()->minimum()) {
      e->ignore();
      return;
    }
    KitListView::wheelEvent(e);
  }
  QModelIndex moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) override {
    QScrollArea* area = scrollingPage();
    if (!area || !model() || model()->rowCount() == 0 || (action != MovePageUp && action != MovePageDown))
      return KitListView::moveCursor(action, modifiers);
    // One row less than a screenful, so that a row stays in sight across the move, and at least
    // one, so that a low page still moves. A viewport of 600 with rows of 40 gives 14: Page Down
    // goes from row 5 to row 19, or to the last row of a shorter list.
    const int step = qMax(1, area->viewport()->height() / rowHeight() - 1);
    const int from = currentIndex().isValid() ? currentIndex().row() : 0;
    return model()->index(qBound(0, from + (action == MovePageDown ? step : -step), model()->rowCount() - 1), 0);
  }

 private:
  // The scroll area of the page the list stands in, if any.
  QScrollArea* scrollingPage() const {
    // The isAncestorOf check makes sure the list lies inside the area's scrolled content, which
    // mapTo in currentChanged() requires.
    for (QWidget* w = parentWidget(); w; w = w->parentWidget())
      if (auto* area = qobject_cast<QScrollArea*>(w); area && area->widget() && area->widget()->isAncestorOf(this))
        return area;
    return nullptr;
  }
};

// One row as screen readers see it: a button (or an item) named by its label.
class EntryRowAccessible : public ListRowAccessible<EntryList> {
 public:
  EntryRowAccessible(EntryList* list, int row) : ListRowAccessible(list, row) {}

  // The row number is fixed when the interface is made, while the list may shrink or be deleted
  // afterwards, so name, state and actions are guarded by this check.
  bool isValid() const override { return m_owner && m_row < m_owner->keys().size(); }
  QString text(QAccessible::Text t) const override {
    return t == QAccessible::Name && isValid() ? m_owner->row(m_row).spoken() : QString();
  }
  QAccessible::Role role() const override {
    return m_owner && m_owner->pressable() ? QAccessible::PushButton : QAccessible::ListItem;
  }
  QAccessible::State state() const override {
    QAccessible::State s;
    if (!isValid()) {
      s.invalid = true;
      return s;
    }
    KitListView* view = m_owner->view();
    s.disabled = !view->isEnabled();
    s.focusable = view->focusPolicy() != Qt::NoFocus;
    s.focused = view->hasFocus() && view->currentIndex().row() == m_row;
    if (!view->isVisible()) s.invisible = true;
    // Inside a scrolling page the whole list is laid out: what shows is what the page shows.
    if (!view->viewport()->visibleRegion().intersects(view->rowRect(m_row))) s.offscreen = true;
    return s;
  }
  QStringList actionNames() const override {
    if (!isValid()) return {};
    QStringList names;
    if (m_owner->view()->focusPolicy() != Qt::NoFocus) names << setFocusAction();
    // Press goes in front because Qt expects the actions in order of preference.
    if (m_owner->pressable() && m_owner->view()->isEnabled()) names.prepend(pressAction());
    return names;
  }
  void doAction(const QString& name) override {
    // Checking against actionNames() also refuses a press on a disabled view or a plain list.
    if (!isValid() || !actionNames().contains(name)) return;
    if (name == pressAction())
      m_owner->press(m_row);
    else if (name == setFocusAction())
      m_owner->focusRow(m_row);
  }
  QStringList keyBindingsForAction(const QString& name) const override {
    return name == pressAction() ? QStringList{QStringLiteral("Return"), QStringLiteral("Space")} : QStringList{};
  }
};

QAccessibleInterface* entryListFactory(const QString&, QObject* object) {
  auto* view = qobject_cast<KitListView*>(object);
  auto* list = view ? qobject_cast<EntryList*>(view->parentWidget()) : nullptr;
  // Returning null leaves the object to the other accessibility factories; only the view that an
  // EntryList holds as its own is taken here.
  if (!list || list->view() != view) return nullptr;
  // The lambda may be called after the list is deleted, so it holds a QPointer, which is null by
  // then, and not a bare pointer.
  return new ItemViewAccessible(
      view, [list = QPointer<EntryList>(list)](int row) { return new EntryRowAccessible(list, row); });
}

// The tallest of text, icon and chevron, plus padding and card gap. With fonts 17 and 14 high, two
// detail lines give 17 + 2 + 28 = 47; padding of 10 above and below makes 67, and cards with a gap
// of 4 make 71. The 2 is the same gap that paint() leaves under the label.
int rowHeightOf(const EntryListOptions& o) {
  int content = QFontMetrics(ZelmoStyle::std.font()).height();
  if (o.detailLines > 0) content += 2 + o.detailLines * QFontMetrics(ZelmoStyle::message.font()).height();
  // Without a fixed icon height the icon is counted as tall as it is wide.
  content = qMax(content, o.iconHeight > 0 ? o.iconHeight : o.iconWidth);
  if (o.onTap) content = qMax(content, kEntryChevron);
  return content + o.padding.top() + o.padding.bottom() + (o.cards ? o.cardGap : 0);
}

}  // namespace

EntryList::EntryList(QStringList keys, Reader read, Options options, QWidget* parent)
    : QWidget(parent), m_options(std::move(options)) {
  static const bool factoryInstalled = (QAccessible::installFactory(entryListFactory), true);
  Q_UNUSED(factoryInstalled);
  const int height = rowHeightOf(m_options);
  m_model = new EntryListModel(std::move(keys), std::move(read), this);
  m_view = new EntryListView(height, this);
  m_view->setItemDelegate(new EntryDelegate(m_options, height, m_view));
  m_view->setModel(m_model);
  m_view->setObjectName(QStringLiteral("entryList"));
  if (pressable())
    m_view->viewport()->setCursor(Qt::PointingHandCursor);
  else
    m_view->setFocusPolicy(Qt::NoFocus);  // rows that only show take no keyboard, as labels
  auto* col = new QVBoxLayout(this);
  col->setContentsMargins(0, 0, 0, 0);
  col->addWidget(m_view);
  markSpansRow(this);
  connect(m_view, &KitListView::rowTapped, this, &EntryList::press);
  // A row set current by a click or an arrow is drawn with the focus ring only while the
  // list has the keyboard.
  setFocusProxy(m_view);
}

const QStringList& EntryList::keys() const { return m_model->keys(); }

void EntryList::setKeys(QStringList keys) {
  const int before = m_model->rowCount();
  // The current row stays with its key where the key stays: rows coming and going around it
  // do not move the keyboard's place.
  const QModelIndex current = m_view->currentIndex();
  // The key is copied before the model changes, as keys() refers to the list about to be replaced.
  // The parameter hides the method of the same name, hence this->.
  const QString currentKey = current.isValid() ? this->keys().value(current.row()) : QString();
  m_model->setKeys(std::move(keys));
  if (m_model->rowCount() != before) m_view->updateGeometry();
  // A model reset leaves the view without a current index, so the key is looked up again: with b
  // current in a, b, c, the new keys b, c move it from row 1 to row 0. When the key is gone, no
  // row is set here. NoUpdate leaves the selection alone.
  if (const int row = currentKey.isEmpty() ? -1 : rowOf(currentKey); row >= 0 && !m_view->currentIndex().isValid())
    m_view->selectionModel()->setCurrentIndex(m_model->index(row, 0), QItemSelectionModel::NoUpdate);
}

void EntryList::refresh() { m_model->refresh(); }

int EntryList::rowOf(const QString& key) const { return int(keys().indexOf(key)); }

EntryRow EntryList::row(int row) const {
  if (row < 0 || row >= m_model->rowCount()) return {};
  return m_model->row(row);
}

void EntryList::press(int row) {
  if (!m_options.onTap || row < 0 || row >= m_model->rowCount()) return;
  // (the action may rebuild the page around the list)
  const QString key = keys().at(row);
  m_options.onTap(key);
}

void EntryList::focusRow(int row) {
  if (row < 0 || row >= m_model->rowCount()) return;
  m_view->setFocus(Qt::OtherFocusReason);
  // A change of the current index runs EntryListView::currentChanged(), which scrolls the page to
  // the row.
  m_view->setCurrentIndex(m_model->index(row, 0));
}

}  // namespace zelmo
