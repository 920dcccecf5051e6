/*
 * Shows guest rooms as a wrapping list of painted tiles, grouped under optional headings. A flat
 * row model holds headings, tiles and dividers and derives a small tile state from a unit's status
 * whenever it is asked. The delegate paints from that state, and the view uses the same state and
 * geometry to find the rent button. A status change goes from its notifier through the model's
 * `tileChanged` to a repaint of that tile's rectangle. Mouse, keyboard and accessibility presses
 * all end in the `rentTapped` signal; the rent state itself is not changed here.
 */
#include "ZelmoWidget/guest/guest_room_tiles.h"

#include <QAccessible>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPixmapCache>
#include <QRadialGradient>
#include <QStyledItemDelegate>
#include <functional>

#include "ZelmoLib/api/model_reads.h"
#include "ZelmoLib/connection/zelmo_controller.h"
#include "ZelmoLib/words/display_locale.h"
#include "ZelmoLib/json_util.h"
#include "ZelmoLib/status/unit_status.h"
#include "ZelmoWidget/kit/control_paint.h"
#include "ZelmoWidget/kit/drag_scroll.h"
#include "ZelmoWidget/kit/item_view_accessible.h"
#include "ZelmoWidget/kit/panels.h"
#include "ZelmoWidget/kit/zelmo_colors.h"
#include "ZelmoWidget/kit/zelmo_icons.h"
#include "ZelmoWidget/kit/zelmo_metrics.h"
#include "ZelmoWidget/kit/zelmo_style.h"

namespace zelmo::guest {

namespace bj = boost::json;

namespace {

constexpr int kHeadingHeight = 44;
constexpr int kDividerHeight = 13;
constexpr int kSpacing = 6;

// The room's state as the tile says it in words: disconnected, or rented or not and occupied.
QStringList tileStateWords(const TileState& s) {
  // Rent and occupancy are left out while disconnected, so the list has one or two entries;
  // `paintTile` uses that count to centre the text.
  if (!s.connected) return {displayLocale().getWord(QStringLiteral("disconnected"))};
  QStringList words{displayLocale().getWord(s.rented ? QStringLiteral("rented") : QStringLiteral("unrent"))};
  if (s.occupied) words << displayLocale().getWord(QStringLiteral("occupied"));
  return words;
}

// Used with the real tile rectangle for the icon and with one at the origin for the cached panel,
// so the icon lands on the badge's disc.
QRect badgeRect(const QRect& tile) { return {tile.left() + 12, tile.center().y() - 30, 60, 60}; }
// Shared by painting and hit testing, so the button reacts exactly where it is drawn. A tile 300
// wide at x 0 has right() 299, which puts the button at x 227 to 286.
QRect buttonIn(const QRect& tile) { return {tile.right() - 72, tile.center().y() - 30, 60, 60}; }

// The parts of a tile that many tiles share, drawn once per size, state and device pixel
// ratio: the raised panel with the badge, and the round button of one colour.
QPixmap cached(const QString& key, QSize size, qreal dpr, const std::function<void(QPainter&)>& draw) {
  // The key has to name everything that changes the pixels. A property that `draw` uses but the
  // key lacks would bring back an image made for another state.
  const QString full = QStringLiteral("guestTile|%1|%2x%3|%4").arg(key).arg(size.width()).arg(size.height()).arg(dpr);
  QPixmap pm;
  if (QPixmapCache::find(full, &pm)) return pm;
  // The image is allocated in device pixels and then told its ratio, so `draw` works in logical
  // units: a 60 by 60 button at ratio 2 gets 120 by 120 pixels.
  QImage img(size * dpr, QImage::Format_ARGB32_Premultiplied);
  img.setDevicePixelRatio(dpr);
  // A new QImage holds uninitialised memory, and the corners outside the rounded shapes are never
  // painted.
  img.fill(Qt::transparent);
  {
    // The inner block ends the painter before the image is moved into the pixmap; an image must
    // not be given away while it is being painted on.
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    draw(p);
  }
  pm = QPixmap::fromImage(std::move(img));
  QPixmapCache::insert(full, pm);
  return pm;
}

QPixmap panelPixmap(QSize size, bool glow, qreal dpr) {
  return cached(glow ? QStringLiteral("panel-glow") : QStringLiteral("panel"), size, dpr, [size, glow](QPainter& p) {
    // The inset of 3 leaves room for the two shades, which are shifted by 2 and would otherwise be
    // cut off at the pixmap's edge.
    const QRectF face = QRectF(QPointF(0, 0), QSizeF(size)).adjusted(3, 3, -3, -3);
    // The raised panel: a light shade up left, a dark one down right.
    p.setPen(Qt::NoPen);
    p.setBrush(Frame::darkShadeOf(ZelmoColors::background));
    p.drawRoundedRect(face.translated(2, 2), 10, 10);
    p.setBrush(Frame::lightShadeOf(ZelmoColors::background));
    p.drawRoundedRect(face.translated(-2, -2), 10, 10);
    // Painted last, the face covers both shades except for the thin edges that stick out.
    p.setBrush(ZelmoColors::background);
    p.drawRoundedRect(face, 10, 10);
    // Badge: a warm glow while occupied, else a faint dark rim; a white disc for the icon.
    const QRectF badge = badgeRect(QRect(QPoint(0, 0), size));
    if (glow) {
      QRadialGradient g(badge.center(), badge.width() / 2);
      g.setColorAt(0.0, QColor(0xFF, 0xD5, 0x80));
      g.setColorAt(0.7, QColor(0xFF, 0xA0, 0x30));
      g.setColorAt(1.0, QColor(0xFF, 0x8A, 0x00, 0x60));
      p.setBrush(g);
    } else {
      p.setBrush(QColor(0, 0, 0, 0x18));
    }
    p.drawEllipse(badge);
    p.setBrush(Qt::white);
    // The disc is 7 smaller on each side, which leaves a ring of the glow or rim visible around
    // it.
    p.drawEllipse(badge.adjusted(7, 7, -7, -7));
  });
}

// Colour and mark are part of the cache key, so the variants are kept apart. The circles are 60,
// 50 and 42 across, giving an outer ring of 5, a gap of 4 and a filled centre.
QPixmap buttonPixmap(const QColor& outer, const QString& mark, qreal dpr) {
  return cached(QStringLiteral("button|") + outer.name() + QLatin1Char('|') + mark, {60, 60}, dpr,
                [outer, mark, dpr](QPainter& p) {
                  const QRectF r(0, 0, 60, 60);
                  p.setPen(Qt::NoPen);
                  p.setBrush(outer);
                  p.drawEllipse(r);
                  p.setBrush(ZelmoColors::background);
                  p.drawEllipse(r.adjusted(5, 5, -5, -5));
                  p.setBrush(outer);
                  p.drawEllipse(r.adjusted(9, 9, -9, -9));
                  const QPixmap m = ZelmoIcons::pixmap(mark, {24, 24}, ZelmoColors::background, dpr);
                  // The 24-wide mark starts at 18, which is (60 - 24) / 2. The source rectangle is
                  // in the pixmap's own pixels, so a high-resolution mark is fitted into the 24
                  // logical units.
                  p.drawPixmap(QRectF(18, 18, 24, 24), m, m.rect());
                });
}

void paintTile(QPainter& p, const QRect& tile, const QString& unit, const QString& icon, const TileState& s) {
  const qreal dpr = p.device() ? p.device()->devicePixelRatioF() : 1.0;
  // The glow needs a connection too, so an occupied state left in the status of a disconnected
  // room does not light the badge.
  p.drawPixmap(tile.topLeft(), panelPixmap(tile.size(), s.connected && s.occupied, dpr));
  const QRectF badge = badgeRect(tile);
  const QColor iconColor = s.connected ? ZelmoColors::active : ZelmoColors::inactive;
  const QSize iconSize = ZelmoIcons::iconSize(icon, 0, 35);
  const QPixmap pm = ZelmoIcons::pixmap(icon, iconSize, iconColor, dpr);
  p.drawPixmap(QRectF(badge.center().x() - iconSize.width() / 2.0, badge.center().y() - iconSize.height() / 2.0,
                      iconSize.width(), iconSize.height()),
               pm, pm.rect());

  // The unit identifier in the width that is left, and under it the room's state in words,
  // a line each, so that the icons and colours are not the only ones to tell it.
  const QRect button = buttonIn(tile);
  // The text starts 12 after the badge and ends 6 before the button: with the badge's right edge
  // at 72 and the button at 227, it starts at 84 and is 137 wide. The button's space is kept free
  // even when no button is drawn.
  const QRect text(int(badge.right()) + 12, tile.top(), button.left() - int(badge.right()) - 18, tile.height());
  const QStringList states = tileStateWords(s);
  const QFont titleFont = ZelmoStyle::tileTitle.font();
  const QFont stateFont = ZelmoStyle::message.font();
  const int titleHeight = QFontMetrics(titleFont).height();
  const int stateHeight = QFontMetrics(stateFont).height();
  // Title and state lines are centred as one block. A title of 20 and two states of 15 make 50, so
  // drawing starts 25 above the middle.
  int y = text.center().y() - (titleHeight + stateHeight * int(states.size())) / 2;
  p.setPen(ZelmoColors::fontBlack);
  p.setFont(titleFont);
  p.drawText(QRect(text.left(), y, text.width(), titleHeight), Qt::AlignVCenter | Qt::AlignLeft,
             p.fontMetrics().elidedText(unit, Qt::ElideRight, text.width()));
  y += titleHeight;
  p.setPen(ZelmoColors::fontGray);
  p.setFont(stateFont);
  for (const QString& state : states) {
    p.drawText(QRect(text.left(), y, text.width(), stateHeight), Qt::AlignVCenter | Qt::AlignLeft,
               p.fontMetrics().elidedText(state, Qt::ElideRight, text.width()));
    y += stateHeight;
  }

  // The rent button, or the no-connection mark.
  if (!s.connected || s.button) {
    // The connection is tested before the rent state, so a disconnected tile shows the alert mark
    // whatever its rent state says.
    const QColor outer = !s.connected ? ZelmoColors::alert : s.rented ? ZelmoColors::active : ZelmoColors::inactive;
    const QString mark = !s.connected ? QStringLiteral("assets/icons/no_connection.svg")
                         : s.rented   ? QStringLiteral("assets/icons/lock_1.svg")
                                      : QStringLiteral("assets/icons/lock_2.svg");
    p.drawPixmap(button.topLeft(), buttonPixmap(outer, mark, dpr));
  }
}

class TileDelegate : public QStyledItemDelegate {
 public:
  explicit TileDelegate(GuestRoomTileView* view) : QStyledItemDelegate(view), m_view(view) {}

  void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    // The kind travels through the model as an int and is cast back here; `sizeHint` and `kindAt`
    // do the same.
    const auto kind = static_cast<GuestRoomTileModel::Kind>(index.data(GuestRoomTileModel::KindRole).toInt());
    const QRect r = option.rect;
    switch (kind) {
      case GuestRoomTileModel::Kind::Heading:
        // The view passes one painter from item to item, so the heading's pen and font are put
        // back afterwards.
        p->save();
        p->setPen(ZelmoColors::fontBlack);
        p->setFont(ZelmoStyle::title.font());
        p->drawText(r.adjusted(10, 0, -10, 0), Qt::AlignLeft | Qt::AlignVCenter,
                    p->fontMetrics().elidedText(index.data().toString(), Qt::ElideRight, r.width() - 20));
        p->restore();
        break;
      case GuestRoomTileModel::Kind::Divider:
        p->fillRect(QRect(r.left() + 5, r.center().y(), r.width() - 10, 1), ZelmoColors::lightGray);
        break;
      case GuestRoomTileModel::Kind::Tile: {
        // This cast relies on the view using the tile model directly. A proxy model in between
        // would make it invalid.
        const auto* model = static_cast<const GuestRoomTileModel*>(index.model());
        m_view->countPainted();
        paintTile(*p, r, index.data(GuestRoomTileModel::UnitRole).toString(),
                  index.data(GuestRoomTileModel::IconRole).toString(), model->stateAt(index.row()));
        // The ring needs both the view's focus and the current row, which is why the view repaints
        // when it gains or loses focus.
        if (m_view->hasFocus() && m_view->currentIndex() == index) {
          p->save();
          p->setRenderHint(QPainter::Antialiasing);
          ControlPaint::focusRing(*p, QRectF(r).adjusted(3, 3, -3, -3), 10);
          p->restore();
        }
        break;
      }
    }
  }

  QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex& index) const override {
    const auto kind = static_cast<GuestRoomTileModel::Kind>(index.data(GuestRoomTileModel::KindRole).toInt());
    // The usable line width is the viewport less the spacing on both sides and 2 more: 400 gives
    // 386. The floor of 100 keeps sizes usable while the viewport is still tiny.
    const int full = std::max(100, m_view->viewport()->width() - 2 * kSpacing - 2);
    switch (kind) {
      // Headings and dividers take the whole line, which makes the wrapping flow put them on lines
      // of their own.
      case GuestRoomTileModel::Kind::Heading:
        return {full, kHeadingHeight};
      case GuestRoomTileModel::Kind::Divider:
        return {full, kDividerHeight};
      case GuestRoomTileModel::Kind::Tile:
        break;
    }
    return {m_view->wide() ? GuestRoomTileView::kTileWidth : full, GuestRoomTileView::kTileHeight};
  }

 private:
  GuestRoomTileView* m_view;
};

// ---- accessibility: the list, its rows, and the rent button inside a tile ----

GuestRoomTileModel::Kind kindAt(const GuestRoomTileView* view, int row) {
  return static_cast<GuestRoomTileModel::Kind>(
      view->tileModel()->index(row).data(GuestRoomTileModel::KindRole).toInt());
}

// An empty rectangle stays empty, so a missing button gets no place on the screen.
QRect globalRect(const GuestRoomTileView* view, const QRect& inViewport) {
  return inViewport.isEmpty() ? QRect() : QRect(view->viewport()->mapToGlobal(inViewport.topLeft()), inViewport.size());
}

// Asks the list's own interface for the row, so that a button's parent comes from the same source
// as the list's children. The result is null when the list has no interface.
QAccessibleInterface* rowInterface(GuestRoomTileView* view, int row) {
  QAccessibleInterface* list = QAccessible::queryAccessibleInterface(view);
  return list ? list->child(row) : nullptr;
}

// What the rent button does: check the guest in, or out.
QString rentButtonName(bool rented) {
  return displayLocale().getWord(rented ? QStringLiteral("do_check_out") : QStringLiteral("do_check_in"));
}

// The rent button drawn inside a tile: named by what it does.
class RentButtonAccessible : public PaintedItemAccessible<GuestRoomTileView> {
 public:
  RentButtonAccessible(GuestRoomTileView* view, int row) : PaintedItemAccessible(view, row) {}

  // Validity is worked out at each call. When the room disconnects or loses its button, this
  // object turns invalid and its name and actions disappear with it.
  bool isValid() const override { return m_owner && !m_owner->buttonRectAt(m_row).isEmpty(); }
  QAccessibleInterface* parent() const override { return m_owner ? rowInterface(m_owner, m_row) : nullptr; }
  QString text(QAccessible::Text t) const override {
    if (t != QAccessible::Name || !isValid()) return {};
    const bool rented = m_owner->tileModel()->stateAt(m_row).rented;
    return rentButtonName(rented);
  }
  QRect rect() const override { return m_owner ? globalRect(m_owner, m_owner->buttonRectAt(m_row)) : QRect(); }
  QAccessible::Role role() const override { return QAccessible::PushButton; }
  QAccessible::State state() const override {
    QAccessible::State s;
    s.invalid = !isValid();
    s.invisible = !m_owner || !m_owner->isVisible();
    return s;
  }
  QStringList actionNames() const override { return isValid() ? QStringList{pressAction()} : QStringList{}; }
  void doAction(const QString& name) override {
    // Goes through the view's `pressButton`, so an assistive press emits the same signal as the
    // keyboard.
    if (name == pressAction() && isValid()) m_owner->pressButton(m_row);
  }
  QStringList keyBindingsForAction(const QString& name) const override {
    // These must stay in step with the keys that `keyPressEvent` handles; there they act on the
    // current tile.
    return name == pressAction() ? QStringList{QStringLiteral("Ctrl+Return"), QStringLiteral("Ctrl+Space")}
                                 : QStringList{};
  }
};

// One row: a heading, a divider, or a tile whose child is its rent button when it has one.
class RowAccessible : public PaintedItemAccessible<GuestRoomTileView> {
 public:
  RowAccessible(GuestRoomTileView* view, int row) : PaintedItemAccessible(view, row) {}
  ~RowAccessible() override {
    // The row made and registered the button's interface, so it also removes it. An id of 0 means
    // that none was ever made.
    if (m_button) QAccessible::deleteAccessibleInterface(m_button);
  }

  bool isValid() const override { return m_owner && m_row < m_owner->tileModel()->rowCount(); }
  bool isTile() const { return isValid() && kindAt(m_owner, m_row) == GuestRoomTileModel::Kind::Tile; }
  QAccessibleInterface* parent() const override {
    return m_owner ? QAccessible::queryAccessibleInterface(m_owner) : nullptr;
  }
  QAccessibleInterface* child(int index) const override {
    if (index != 0 || childCount() == 0) return nullptr;
    // Created on first request and reused afterwards, hence the mutable id. Registering hands the
    // object to Qt's cache, and the row keeps only its id.
    if (!m_button) m_button = QAccessible::registerAccessibleInterface(new RentButtonAccessible(m_owner, m_row));
    return QAccessible::accessibleInterface(m_button);
  }
  // Follows the tile's present state: the count falls to 0 when the button goes, even if its
  // interface was already created.
  int childCount() const override { return isTile() && !m_owner->buttonRectAt(m_row).isEmpty() ? 1 : 0; }
  int indexOfChild(const QAccessibleInterface* c) const override {
    // Compares with the existing interface only and does not create one for the lookup.
    return m_button && QAccessible::accessibleInterface(m_button) == c ? 0 : -1;
  }
  QAccessibleInterface* childAt(int x, int y) const override {
    QAccessibleInterface* c = child(0);
    // Both the point and the child's rectangle are in screen coordinates.
    return c && c->rect().contains(x, y) ? c : nullptr;
  }
  QString text(QAccessible::Text t) const override {
    if (!isValid()) return {};
    // A tile's keys: Ctrl+Enter presses its rent button.
    if (t == QAccessible::Description)
      return childCount() ? tileKeysText(false, rentButtonName(m_owner->tileModel()->stateAt(m_row).rented))
                          : QString();
    if (t != QAccessible::Name) return {};
    // The name comes from the model, which joins the unit with its state words, so it says the
    // same as the painted tile.
    return m_owner->tileModel()->index(m_row).data(Qt::AccessibleTextRole).toString();
  }
  QRect rect() const override {
    return isValid() ? globalRect(m_owner, m_owner->visualRect(m_owner->tileModel()->index(m_row))) : QRect();
  }
  QAccessible::Role role() const override {
    if (!isValid()) return QAccessible::NoRole;
    switch (kindAt(m_owner, m_row)) {
      case GuestRoomTileModel::Kind::Heading:
        return QAccessible::Heading;
      case GuestRoomTileModel::Kind::Divider:
        return QAccessible::Separator;
      case GuestRoomTileModel::Kind::Tile:
        break;
    }
    return QAccessible::ListItem;
  }
  QAccessible::State state() const override {
    QAccessible::State s;
    if (!isValid()) {
      s.invalid = true;
      return s;
    }
    const QRect r = m_owner->visualRect(m_owner->tileModel()->index(m_row));
    // Rows scrolled out of view stay in the accessible list and are marked, not dropped.
    if (!r.intersects(m_owner->viewport()->rect())) s.offscreen = true;
    if (!m_owner->isVisible()) s.invisible = true;
    // Headings and dividers stop here, so they are never reported as focusable.
    if (!isTile()) return s;
    s.focusable = true;
    s.focused = m_owner->hasFocus() && m_owner->currentIndex().row() == m_row;
    return s;
  }
  // Headings and dividers take no action.
  void* interface_cast(QAccessible::InterfaceType t) override {
    return isTile() ? PaintedItemAccessible::interface_cast(t) : nullptr;
  }
  QStringList actionNames() const override { return isTile() ? QStringList{setFocusAction()} : QStringList{}; }
  void doAction(const QString& name) override {
    if (name != setFocusAction() || !isTile()) return;
    // Keyboard focus and the current row are both needed for the tile to count as focused and to
    // get its ring.
    m_owner->setFocus(Qt::OtherFocusReason);
    m_owner->setCurrentIndex(m_owner->tileModel()->index(m_row));
  }

 private:
  mutable QAccessible::Id m_button = 0;
};

// The view as a list whose children are its rows rather than its inner widgets; row
// objects go when the rows do.
QAccessibleInterface* tileViewFactory(const QString&, QObject* object) {
  auto* view = qobject_cast<GuestRoomTileView*>(object);
  // Qt offers the factory objects of other classes too; null tells it to look elsewhere for their
  // interface.
  if (!view) return nullptr;
  return new ItemViewAccessible(
      view, [view](int row) { return new RowAccessible(view, row); }, view->tileModel());
}

}  // namespace

// Missing fields count as false, so an empty status gives a disconnected room without a button.
// For example, connected true, rent_stat "off" and rem_rent_op true give an unrented room with a
// button.
TileState tileStateOf(const bj::object& status) {
  TileState s;
  s.connected = json::getBool(status, "connected").value_or(false);
  // Kept as an optional because a missing rent state differs from "off": both mean not rented, but
  // only a state that is present allows the button.
  const auto rent = json::getString(status, "rent_stat");
  s.rented = rent && *rent == QLatin1String("on");
  s.occupied = json::getString(status, "occ_stat") == QStringLiteral("on");
  s.button = s.connected && rent.has_value() && json::getBool(status, "rem_rent_op").value_or(false);
  return s;
}

QString roomIconAsset(const QString& storedName) {
  // A name without an icon in the map gets the question mark.
  return ZelmoIcons::guestRoomIconMap().value(storedName).value_or(QStringLiteral("assets/icons/question.svg"));
}

GuestRoomTileModel::GuestRoomTileModel(QObject* parent) : QAbstractListModel(parent) {}

// Replaces all rows inside one model reset, so views discard their old indexes. The old status
// connections are cut before the items are cleared, because a notifier held elsewhere could
// outlive its item and keep signalling this model.
void GuestRoomTileModel::setSections(ZelmoController* c, const std::vector<TileSection>& sections) {
  beginResetModel();
  for (auto& item : m_items)
    if (item.status) item.status->disconnect(this);
  m_items.clear();
  std::size_t rows = 0;
  // A heading brings a divider with it, so a section of three rooms takes five rows with a heading
  // and three without.
  for (const auto& section : sections) rows += section.rooms.size() + (section.heading ? 2 : 0);
  m_items.reserve(rows);
  for (const auto& section : sections) {
    if (section.heading) m_items.push_back({Kind::Heading, *section.heading, {}, nullptr});
    for (const auto& [unit, icon] : section.rooms) {
      // Without a controller the rooms are still listed; `stateAt` then gives them a default
      // state.
      auto status = c ? c->model().getUnitStatusProvider(unit) : nullptr;
      m_items.push_back({Kind::Tile, unit, icon, status});
      if (status) {
        StatusNotifier* notifier = status.get();
        // The handler looks for rows by their notifier and does not remember a row number, so a
        // unit listed in several sections has each of its rows reported. The captured pointer is
        // only compared, never followed.
        connect(notifier, &ObservableBase::changed, this, [this, notifier] {
          for (std::size_t i = 0; i < m_items.size(); ++i)
            if (m_items[i].status.get() == notifier) Q_EMIT tileChanged(static_cast<int>(i));
        });
      }
    }
    if (section.heading) m_items.push_back({Kind::Divider, {}, {}, nullptr});
  }
  endResetModel();
}

int GuestRoomTileModel::rowCount(const QModelIndex& parent) const {
  // The list is flat, so a valid parent has no children.
  return parent.isValid() ? 0 : static_cast<int>(m_items.size());
}

// A row out of range, a tile without a provider and a provider without a state all give the
// default tile state, so callers need no checks of their own.
TileState GuestRoomTileModel::stateAt(int row) const {
  if (row < 0 || row >= rowCount()) return {};
  const auto& status = m_items[static_cast<std::size_t>(row)].status;
  const StateMap state = status ? status->state() : nullptr;
  return state ? tileStateOf(*state) : TileState{};
}

// Headings and dividers are not tiles: the keyboard passes over them.
Qt::ItemFlags GuestRoomTileModel::flags(const QModelIndex& index) const {
  if (!index.isValid() || index.row() >= rowCount()) return Qt::NoItemFlags;
  return m_items[static_cast<std::size_t>(index.row())].kind == Kind::Tile ? Qt::ItemIsEnabled : Qt::NoItemFlags;
}

// The kind is compared as well because headings keep their title in the same field, and a title
// could equal a unit's identifier. The first match wins, and -1 means not found.
int GuestRoomTileModel::rowOf(const QString& unit) const {
  for (std::size_t i = 0; i < m_items.size(); ++i)
    if (m_items[i].kind == Kind::Tile && m_items[i].text == unit) return static_cast<int>(i);
  return -1;
}

QVariant GuestRoomTileModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= rowCount()) return {};
  const Item& item = m_items[static_cast<std::size_t>(index.row())];
  switch (role) {
    case Qt::DisplayRole:
      return item.text;
    case KindRole:
      return static_cast<int>(item.kind);
    case UnitRole:
      // Empty for headings and dividers; the view relies on this to tell tiles from other rows
      // when it looks for a button.
      return item.kind == Kind::Tile ? item.text : QString();
    case IconRole:
      return item.icon;
    case Qt::AccessibleTextRole: {
      if (item.kind != Kind::Tile) return item.text;
      const TileState s = stateAt(index.row());
      // For a rented, occupied room 101 this joins the unit and the two locale words into one
      // text, separated by commas.
      return (QStringList{item.text} + tileStateWords(s)).join(QStringLiteral(", "));
    }
    default:
      return {};
  }
}

GuestRoomTileView::GuestRoomTileView(QWidget* parent) : QListView(parent), m_model(new GuestRoomTileModel(this)) {
  // The static initialiser runs once per process, so creating further views does not install the
  // factory again.
  static const bool factoryInstalled = (QAccessible::installFactory(tileViewFactory), true);
  Q_UNUSED(factoryInstalled);
  setModel(m_model);
  setItemDelegate(new TileDelegate(this));
  // Only the changed tile is painted again (a model-wide change would lay the view out anew).
  connect(m_model, &GuestRoomTileModel::tileChanged, this, [this](int row) {
    const QRect r = visualRect(m_model->index(row));
    // The rectangle is in viewport coordinates, and a tile scrolled out of sight needs no repaint.
    if (r.isValid() && r.intersects(viewport()->rect())) viewport()->update(r);
  });
  setViewMode(QListView::ListMode);
  setFlow(QListView::LeftToRight);
  setWrapping(true);
  // Lays the items out again when the view is resized, so the number of tiles on a line follows
  // the width.
  setResizeMode(QListView::Adjust);
  setMovement(QListView::Static);
  setSpacing(kSpacing);
  setSelectionMode(QAbstractItemView::NoSelection);
  setFrameShape(QFrame::NoFrame);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
  setMouseTracking(false);
  viewport()->setAutoFillBackground(false);
  setStyleSheet(QStringLiteral("QListView { background: transparent; }"));
  setObjectName(QStringLiteral("guestRoomTiles"));
  setAccessibleName(displayLocale().getWord(QStringLiteral("guest_rooms")));
  enableDragScroll(this);
}

bool GuestRoomTileView::wide() const {
  const QWidget* w = window();
  // The window's width decides, not the list's, so a list in a narrow pane of a wide window still
  // gets tiles of fixed width.
  return ZelmoMetrics::isWide(w ? w->width() : width());
}

void GuestRoomTileView::setSections(ZelmoController* controller, const std::vector<TileSection>& sections) {
  m_model->setSections(controller, sections);
}

QRect GuestRoomTileView::tileRect(const QString& unit) const {
  const int row = m_model->rowOf(unit);
  return row < 0 ? QRect() : visualRect(m_model->index(row));
}

// An unknown unit gives row -1, which `buttonRectAt` turns into an empty rectangle.
QRect GuestRoomTileView::buttonRect(const QString& unit) const { return buttonRectAt(m_model->rowOf(unit)); }

// The one test of whether a row has a pressable button: an empty result means no. It rejects rows
// out of range, headings and dividers, tiles without a layout rectangle, and rooms whose state
// offers no button.
QRect GuestRoomTileView::buttonRectAt(int row) const {
  if (row < 0 || row >= m_model->rowCount()) return {};
  const QModelIndex i = m_model->index(row);
  if (i.data(GuestRoomTileModel::UnitRole).toString().isEmpty()) return {};
  const QRect tile = visualRect(i);
  if (tile.isEmpty()) return {};
  const TileState s = m_model->stateAt(row);
  return s.connected && s.button ? buttonIn(tile) : QRect();
}

void GuestRoomTileView::pressButton(int row) {
  // Checked again at the moment of the press, because the room's state may have changed since the
  // caller last looked.
  if (buttonRectAt(row).isEmpty()) return;
  Q_EMIT rentTapped(m_model->index(row).data(GuestRoomTileModel::UnitRole).toString());
}

void GuestRoomTileView::keyPressEvent(QKeyEvent* e) {
  const bool activate = e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter || e->key() == Qt::Key_Space;
  // Without Ctrl these keys go on to the list view's own handling. With Ctrl the event is accepted
  // even when the current tile has no button.
  if (activate && (e->modifiers() & Qt::ControlModifier)) {
    if (currentIndex().isValid()) pressButton(currentIndex().row());
    e->accept();
    return;
  }
  QListView::keyPressEvent(e);
}

void GuestRoomTileView::focusInEvent(QFocusEvent* e) {
  QListView::focusInEvent(e);
  // The focus ring is drawn by the delegate, so it appears only after a repaint.
  viewport()->update();
}

void GuestRoomTileView::focusOutEvent(QFocusEvent* e) {
  QListView::focusOutEvent(e);
  viewport()->update();
}

void GuestRoomTileView::mouseReleaseEvent(QMouseEvent* e) {
  QListView::mouseReleaseEvent(e);
  if (e->button() != Qt::LeftButton) return;
  const QModelIndex at = indexAt(e->position().toPoint());
  const QString unit = at.data(GuestRoomTileModel::UnitRole).toString();
  // A release on empty space gives an invalid index and so an empty unit, just as a heading or
  // divider does.
  if (unit.isEmpty()) return;
  // An empty rectangle contains no point, so a tile without a button emits nothing.
  if (buttonRect(unit).contains(e->position().toPoint())) Q_EMIT rentTapped(unit);
}

void GuestRoomTileView::resizeEvent(QResizeEvent* e) {
  QListView::resizeEvent(e);
  // Headings, dividers and narrow tiles take the view's width.
  scheduleDelayedItemsLayout();
}

}  // namespace zelmo::guest
