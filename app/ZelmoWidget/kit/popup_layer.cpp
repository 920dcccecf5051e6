/*
 * Opens a menu over the control it belongs to and hands back the key of the chosen entry. A short
 * menu is built from one widget a row, a long one is a single painted list; both are a `MenuFace`,
 * so the rest treats them alike. The face sits in a transparent layer that fills a modal route,
 * places the face and closes on a press outside it. Choosing an entry pops the route with its key,
 * which `showAnchoredMenu` waits for; closing without a choice gives no value.
 */
#include "ZelmoWidget/kit/popup_layer.h"

#include <QAbstractButton>
#include <QApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QScrollArea>
#include <QVBoxLayout>
#include <algorithm>

#include "ZelmoLib/logging.h"
#include "ZelmoWidget/kit/control_paint.h"
#include "ZelmoWidget/kit/drag_scroll.h"
#include "ZelmoWidget/kit/kit_accessible.h"
#include "ZelmoWidget/kit/menu_list.h"
#include "ZelmoWidget/kit/navigator.h"
#include "ZelmoWidget/kit/zelmo_icons.h"
#include "ZelmoWidget/kit/zelmo_style.h"

namespace zelmo {

namespace {

// Besides sizing the rows, this height sets the page step of the keyboard and lines the chosen row
// up with the anchor, so the rows have to keep to it.
constexpr int kRowHeight = 44;
constexpr int kEdge = 8;  // space kept from the window edges
constexpr int kIcon = 22;

// The entries of the menu that holds `row`, top to bottom.
QList<QAbstractButton*> menuEntries(const QWidget* row) {
  // Child order is the order in which the rows were added, hence top to bottom. Dividers and
  // headings are no buttons and so are passed over by the keyboard.
  QList<QAbstractButton*> out;
  if (const QWidget* list = row->parentWidget())
    for (QObject* o : list->children())
      if (auto* b = qobject_cast<QAbstractButton*>(o); b && !b->isHidden()) out << b;
  return out;
}

// Gives `entry` the keyboard with the whole of it in sight.
void focusEntry(QAbstractButton* entry) {
  // Null comes from asking for an entry outside the list; the focus then stays where it is.
  if (!entry) return;
  entry->setFocus(Qt::OtherFocusReason);
  for (QWidget* w = entry->parentWidget(); w; w = w->parentWidget())
    if (auto* area = qobject_cast<QScrollArea*>(w)) {
      area->ensureWidgetVisible(entry, 0, 0);
      return;
    }
}

// How many rows the menu that holds `row` shows at once.
int rowsInSight(const QWidget* row) {
  // Whole rows only: a viewport 300 high holds 300 / 44 = 6. At least 1, so that a page step moves
  // even in a very low menu.
  for (const QWidget* w = row->parentWidget(); w; w = w->parentWidget())
    if (auto* area = qobject_cast<const QScrollArea*>(w)) return std::max(1, area->viewport()->height() / kRowHeight);
  return 1;
}

// What was typed of an entry's beginning, while the keys come fast enough.
struct TypedPrefix {
  // The letters typed so far; they count only while `since` is valid and recent.
  QString text;
  QElapsedTimer since;
};
// One for the whole application, not one a row: each match moves the focus to another row, which
// must go on with the same text.
TypedPrefix& typedPrefix() {
  static TypedPrefix typed;
  return typed;
}

// One entry of a short menu. It draws itself, takes the keys of the whole menu while it has the
// focus, and closes the menu with its key when clicked.
class EntryRow : public QAbstractButton {
 public:
  EntryRow(const MenuRow& row, bool chosen) : m_row(row), m_chosen(chosen) {
    setAccessibleRole(this, QAccessible::MenuItem);
    setText(row.text);
    setObjectName(row.key);
    setFont(ZelmoStyle::std.font());
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setCheckable(true);
    setChecked(chosen);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    connect(this, &QAbstractButton::clicked, this, [this] { Navigator::pop(this, m_row.key); });
  }
  QSize sizeHint() const override {
    // The icon's 22 pixels and a gap of 10, the same amounts by which `paintEvent` moves the text.
    // The two have to agree, or the text is cut short.
    const int icon = m_row.icon.isEmpty() ? 0 : kIcon + 10;
    return {16 + icon + QFontMetrics(font()).horizontalAdvance(text()) + 16, kRowHeight};
  }

 protected:
  // Left empty so that a click does not toggle the entry: the checked state goes on telling which
  // one was chosen when the menu opened.
  void nextCheckState() override {}
  // The hover tint is read from `underMouse` while painting, so entering and leaving must ask for
  // a repaint.
  void enterEvent(QEnterEvent*) override { update(); }
  void leaveEvent(QEvent*) override { update(); }
  void keyPressEvent(QKeyEvent* e) override {
    if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) {
      click();
      return;
    }
    const QList<QAbstractButton*> entries = menuEntries(this);
    const int at = int(entries.indexOf(this));
    const int last = int(entries.size()) - 1;
    // Targets past either end stop at that end. The inner maximum keeps the clamp's bounds in
    // order when there are no entries, and `value` then gives null.
    const auto go = [&](int to) { focusEntry(entries.value(std::clamp(to, 0, std::max(0, last)))); };
    // Shift is not among these, so capital letters count as typing.
    const bool plain = !(e->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier));
    TypedPrefix& typed = typedPrefix();
    // True while the last typed letter is recent enough for the next to continue the same name.
    const bool typing = typed.since.isValid() && typed.since.elapsed() < QApplication::keyboardInputInterval();
    // Typing a name's beginning goes to the first entry that begins so; a space typed within
    // a name belongs to it, otherwise Space chooses. Any other key starts a new name.
    const bool types =
        plain && !e->text().isEmpty() && e->text().at(0).isPrint() && (e->key() != Qt::Key_Space || typing);
    if (!types) typed.since.invalidate();
    switch (e->key()) {
      case Qt::Key_Down:
      // Adding `last` steps back by one without going below zero. With 5 entries, Up on entry 0
      // gives (0 + 4) % 5 = 4, and Down on entry 4 gives (4 + 1) % 5 = 0.
      case Qt::Key_Up:
        // Round from the last entry to the first, and back.
        go((at + (e->key() == Qt::Key_Down ? 1 : last)) % (last + 1));
        return;
      case Qt::Key_Home:
        go(0);
        return;
      case Qt::Key_End:
        go(last);
        return;
      case Qt::Key_PageDown:
      // Unlike the arrows, a page step does not go round; `go` stops it at the first or last
      // entry.
      case Qt::Key_PageUp:
        go(at + (e->key() == Qt::Key_PageDown ? 1 : -1) * rowsInSight(this));
        return;
      default:
        break;
    }
    if (types) {
      if (!typing) typed.text.clear();
      typed.text += e->text();
      // Restarted with each letter, so the time limit is between two letters and not for the whole
      // name.
      typed.since.start();
      // A letter typed again and again steps through the entries that begin with it.
      const bool repeat = typed.text.size() > 1 && typed.text.count(typed.text.at(0)) == typed.text.size();
      const QString prefix = repeat ? typed.text.left(1) : typed.text;
      // A first or repeated letter looks from the next entry on, so that it moves along. A longer
      // prefix starts at the current entry, which may still match: after "a" has reached "Attic",
      // "at" stays there.
      const int from = repeat || typed.text.size() == 1 ? at + 1 : at;
      // Goes once round the entries. When none matches, the focus does not move and the typed text
      // is kept.
      for (int i = 0; i <= last; ++i) {
        QAbstractButton* b = entries.value((from + i) % (last + 1));
        if (b && b->text().startsWith(prefix, Qt::CaseInsensitive)) {
          focusEntry(b);
          break;
        }
      }
      return;
    }
    // What is left goes to the button, among it a Space outside a name, which presses the entry.
    QAbstractButton::keyPressEvent(e);
  }
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    if (m_chosen) {
      QColor tint = ZelmoColors::active;
      tint.setAlpha(24);
      p.fillRect(rect(), tint);
    }
    if (isDown())
      p.fillRect(rect(), QColor(0, 0, 0, 22));
    else if (underMouse())
      p.fillRect(rect(), QColor(0, 0, 0, 10));
    if (hasFocus()) ControlPaint::focusEdge(p, QRectF(rect()).adjusted(2, 1, -2, -1), 4);
    int x = 16;
    if (!m_row.icon.isEmpty()) {
      // Drawn at the screen's pixel ratio to stay sharp. Its height below is therefore taken in
      // device-independent pixels, or the icon would sit off centre on a dense screen.
      const QPixmap pm = ZelmoIcons::pixmap(m_row.icon, ZelmoIcons::iconSize(m_row.icon, kIcon, kIcon), m_row.iconColor,
                                            devicePixelRatioF());
      p.drawPixmap(QPointF(x, (height() - pm.deviceIndependentSize().height()) / 2), pm);
      // Moves on by the full icon slot and not by the pixmap's width, so that texts line up under
      // each other even when icons differ in width.
      x += kIcon + 10;
    }
    p.setFont(font());
    p.setPen(m_chosen ? ZelmoColors::active : ZelmoColors::fontBlack);
    // Keeps 16 pixels free on the right, as on the left; a text too long for the rest ends in an
    // ellipsis.
    const QRect box(x, 0, width() - x - 16, height());
    p.drawText(box, Qt::AlignLeft | Qt::AlignVCenter,
               QFontMetrics(font()).elidedText(text(), Qt::ElideRight, box.width()));
  }

 private:
  MenuRow m_row;
  bool m_chosen;
};

// A title between entries. It is no button, so `menuEntries` leaves it out and it can be neither
// focused nor chosen.
class HeadingRow : public QWidget {
 public:
  explicit HeadingRow(const QString& text) : m_text(text) {
    setObjectName(QStringLiteral("title"));
    setFont(ZelmoStyle::buttonLabel.font());
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    setAccessibleName(text);
  }
  // 16 pixels on each side of the text, matching the insets used when it is painted.
  QSize sizeHint() const override { return {32 + QFontMetrics(font()).horizontalAdvance(m_text), kRowHeight}; }
  const QString& text() const { return m_text; }

 protected:
  void mousePressEvent(QMouseEvent* e) override { e->accept(); }  // the menu stays open
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setFont(font());
    p.setPen(ZelmoColors::fontBlack);
    const QRect box = rect().adjusted(16, 0, -16, 0);
    p.drawText(box, Qt::AlignLeft | Qt::AlignVCenter,
               QFontMetrics(font()).elidedText(m_text, Qt::ElideRight, box.width()));
  }

 private:
  QString m_text;
};

class DividerRow : public QWidget {
 public:
  DividerRow() {
    setObjectName(QStringLiteral("sep"));
    // An odd height leaves 4 pixels on either side of the 1 pixel line drawn at 9 / 2 = 4.
    setFixedHeight(9);
  }

 protected:
  // The press ends here, so one on the line between entries leaves the menu open.
  void mousePressEvent(QMouseEvent* e) override { e->accept(); }
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.fillRect(QRect(0, height() / 2, width(), 1), ZelmoColors::pageInactive);
  }
};

// The face of a short menu: a button a row on `background`, raised, in a scroll view when
// too tall.
class MenuPanel : public MenuFace {
 public:
  MenuPanel(const std::vector<MenuRow>& rows, const QString& chosenKey) {
    setObjectName(QStringLiteral("popupMenu"));
    setAccessibleRole(this, QAccessible::PopupMenu);
    auto* list = new QWidget;
    auto* col = new QVBoxLayout(list);
    col->setContentsMargins(0, 6, 0, 6);
    col->setSpacing(0);
    for (const MenuRow& row : rows) {
      QWidget* w = nullptr;
      switch (row.kind) {
        case MenuRow::Kind::Entry: {
          auto* entry = new EntryRow(row, row.key == chosenKey);
          // Should several rows carry the chosen key, each is tinted, but the last of them is the
          // one placed over the anchor and focused.
          if (row.key == chosenKey) m_chosen = entry;
          m_entries.push_back(entry);
          w = entry;
          break;
        }
        case MenuRow::Kind::Divider:
          w = new DividerRow;
          break;
        case MenuRow::Kind::Heading:
          w = new HeadingRow(row.text);
          break;
      }
      col->addWidget(w);
    }
    m_scroll = scrollArea();
    m_scroll->setParent(this);
    m_scroll->setWidget(list);
    // Must follow `setWidget`, which turns the background fill on; the list would otherwise cover
    // the face painted by the panel.
    list->setAutoFillBackground(false);
    m_list = list;
  }

  // The 10 pixels are the 5 above and 5 below the scroll area that `resizeEvent` leaves free.
  QSize contentSize() const override { return m_list->sizeHint() + QSize(0, 10); }
  // Activating the layout gives the rows their positions at once. `chosenTop` reads them straight
  // afterwards, before a posted layout request would have been handled.
  void layOutRows(int width) override {
    m_list->resize(width, m_list->sizeHint().height());
    m_list->layout()->activate();
  }
  // Measured from the top of the panel: 5 pixels to the scroll area, then the row's place in the
  // list. With no chosen row it is the top of the list.
  int chosenTop() const override { return 5 + (m_chosen ? m_chosen->y() : 0); }
  void revealChosen() override {
    // A margin of one row height keeps the neighbouring entries in sight where there is room.
    if (QWidget* c = focusTarget()) m_scroll->ensureWidgetVisible(c, 0, kRowHeight);
  }
  // The chosen entry, else the first one; null for a menu that holds only headings and dividers.
  QWidget* focusTarget() const override {
    return m_chosen ? m_chosen : (m_entries.empty() ? nullptr : m_entries.front());
  }

 protected:
  void resizeEvent(QResizeEvent*) override { m_scroll->setGeometry(rect().adjusted(0, 5, 0, -5)); }
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    ControlPaint::flatFace(p, rect(), 5, ZelmoColors::background);
  }

 private:
  QWidget* m_list = nullptr;
  QScrollArea* m_scroll = nullptr;
  QWidget* m_chosen = nullptr;
  std::vector<QWidget*> m_entries;
};

// The layer over the window: transparent, closing without a result on a press outside the
// menu; it keeps the menu at its anchor when the window changes size.
class AnchoredLayer : public QWidget {
 public:
  AnchoredLayer(QWidget* anchor, MenuFace* panel, int width) : m_anchor(anchor), m_panel(panel), m_width(width) {
    setObjectName(QStringLiteral("anchoredMenuLayer"));
    // The layer owns the panel from here on, and the panel's geometry is in the layer's
    // coordinates.
    panel->setParent(this);
  }

  void place() {
    // The anchor can be destroyed while the menu is open; the menu then stays where it was last
    // placed.
    if (!m_anchor) return;
    const QRect area = rect().adjusted(kEdge, kEdge, -kEdge, -kEdge);
    const QPoint at = mapFromGlobal(m_anchor->mapToGlobal(QPoint(0, 0)));
    m_panel->ensurePolished();
    const QSize content = m_panel->contentSize();
    // A width given in the options is taken as it is; otherwise the menu is at least as wide as
    // its anchor. Either way the window's width less the edges is the limit.
    int w = m_width > 0 ? m_width : qMax(m_anchor->width(), content.width());
    w = qMin(w, area.width());
    const int h = qMin(content.height(), area.height());
    // Lay the list out once at its width to learn where the chosen row is.
    m_panel->resize(w, h);
    // The rows need their positions before `chosenTop` is asked, so this step cannot move below
    // it.
    m_panel->layOutRows(w);
    const int chosenTop = m_panel->chosenTop();
    const int rowOffset = (m_anchor->height() - kRowHeight) / 2;
    // Puts the chosen row over the middle of the anchor. For an anchor 50 high at y = 200 and the
    // third row chosen, the offset is (50 - 44) / 2 = 3 and `chosenTop` is 5 + 6 + 88 = 99, so the
    // menu starts at 104 and the row at 203.
    int y = at.y() + rowOffset - chosenTop;
    int x = at.x();
    // Keeps the menu inside the edges. In a layer 400 wide a menu of 200 starts at 192 at most and
    // ends at 392. The inner maximum keeps the upper bound from falling below the lower one.
    x = qBound(area.left(), x, qMax(area.left(), area.right() + 1 - w));
    y = qBound(area.top(), y, qMax(area.top(), area.bottom() + 1 - h));
    m_panel->setGeometry(x, y, w, h);
    // A menu taller than the window scrolls so that the chosen row is over the anchor.
    m_panel->revealChosen();
  }

 protected:
  void resizeEvent(QResizeEvent*) override { place(); }
  // The menu floats above the page: a soft shade around its face.
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    ShadowCache::paint(p, m_panel->geometry(), 5,
                       {{QColor(0, 0, 0, 46), {0, 4}, 14, 0}, {QColor(0, 0, 0, 30), {0, 1}, 3, 0}});
  }
  void mousePressEvent(QMouseEvent* e) override {
    e->accept();
    // Popped without a value, which is how the caller tells closing from choosing.
    if (!m_panel->geometry().contains(e->position().toPoint())) Navigator::pop(this);
  }

 private:
  QPointer<QWidget> m_anchor;
  MenuFace* m_panel;
  int m_width;
};

}  // namespace

namespace {

// Opens `panel` over `anchor` in the anchor's navigator (`nav`).
Route* openMenuFace(Navigator* nav, QWidget* anchor, MenuFace* panel, const AnchoredMenuOptions& options) {
  auto* layer = new AnchoredLayer(anchor, panel, options.width);
  // A menu dropped from its control, named as that control (before it shows: a painted
  // menu's list takes the name of the place it shows in).
  layer->setAccessibleName(QAccessible::queryAccessibleInterface(anchor)->text(QAccessible::Name));
  // The barrier is transparent and the layer fills the route, so the layer itself receives the
  // presses outside the menu.
  Route* route = nav->openModal(
      layer,
      {.barrier = QColor(0, 0, 0, 0), .dismissible = true, .placement = Route::Placement::Fill, .draggable = false});
  // Placed once the layer is in the navigator, since the anchor's position is mapped into the
  // layer and the layer's size sets the limits.
  layer->place();
  setAccessibleRole(route, QAccessible::PopupMenu);
  // The row keys work only on a focused entry, so the focus is given as soon as the menu is open.
  if (QWidget* c = panel->focusTarget()) c->setFocus(Qt::PopupFocusReason);
  return route;
}

}  // namespace

Route* openAnchoredMenu(QWidget* anchor, const std::vector<MenuRow>& rows, const AnchoredMenuOptions& options) {
  Navigator* nav = anchor ? Navigator::of(anchor) : nullptr;
  // Null tells the caller that no menu opened. An empty list does so quietly; a control without a
  // navigator is also logged.
  if (!nav || rows.empty()) {
    if (!nav) qCWarning(lcUi) << "menu not shown: the control is not in a root view";
    return nullptr;
  }
  // A widget for each row would be costly in a long list, so above the limit one widget paints the
  // rows.
  MenuFace* panel = rows.size() > PaintedMenu::kWidgetRowsAtMost
                        ? static_cast<MenuFace*>(new PaintedMenu(rows, options.chosenKey))
                        : new MenuPanel(rows, options.chosenKey);
  return openMenuFace(nav, anchor, panel, options);
}

Route* openAnchoredMenu(QWidget* anchor, MenuRowSource source, const AnchoredMenuOptions& options) {
  if (source.count <= 0) return nullptr;
  // A short menu looks as every short menu does: a button an entry.
  if (std::size_t(source.count) <= PaintedMenu::kWidgetRowsAtMost) {
    std::vector<MenuRow> rows;
    rows.reserve(std::size_t(source.count));
    for (int i = 0; i < source.count; ++i) {
      // Every row is read at once here, which the limit keeps cheap. Kind and key are set
      // afterwards, so the key is the one `source.key` gives, whatever `read` filled in.
      MenuRow row = source.read(i);
      row.kind = MenuRow::Kind::Entry;
      row.key = source.key(i);
      rows.push_back(std::move(row));
    }
    return openAnchoredMenu(anchor, rows, options);
  }
  Navigator* nav = anchor ? Navigator::of(anchor) : nullptr;
  if (!nav) {
    qCWarning(lcUi) << "menu not shown: the control is not in a root view";
    return nullptr;
  }
  // A long source is passed on unread, so the painted menu can ask for rows as it needs them.
  return openMenuFace(nav, anchor, new PaintedMenu(std::move(source), options.chosenKey), options);
}

// Rows and options are taken by value, because the coroutine outlives the call and references to
// the caller's objects could dangle. The anchor is not used after the wait.
QCoro::Task<std::optional<QString>> showAnchoredMenu(QWidget* anchor, std::vector<MenuRow> rows,
                                                     AnchoredMenuOptions options) {
  Route* route = openAnchoredMenu(anchor, rows, options);
  if (!route) co_return std::nullopt;
  const RouteResult result = co_await route->result();
  // A menu closed without a choice gives the same empty answer as one that did not open.
  if (!result) co_return std::nullopt;
  co_return result->toString();
}

}  // namespace zelmo
