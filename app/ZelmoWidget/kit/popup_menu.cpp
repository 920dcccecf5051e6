/*
 * Keeps one chosen key and shows its entry, or a hint, in a closed row that opens a menu over
 * itself. The row's text, icon and hint colour are looked up from that key again whenever it is
 * set. A click builds the menu's rows from the stored entries, or hands over the row source, and a
 * coroutine then waits for the menu to close. A key that comes back is shown first and written to
 * the holder after. The holder is never read here, so a change made to it elsewhere shows only
 * after a call of `choose`.
 */
#include "ZelmoWidget/kit/popup_menu.h"

#include <QAbstractButton>
#include <QKeyEvent>
#include <QLayout>
#include <QPainter>
#include <QPointer>

#include "ZelmoLib/words/display_locale.h"
#include "ZelmoLib/json_util.h"
#include "ZelmoWidget/kit/control_paint.h"
#include "ZelmoWidget/kit/kit_accessible.h"
#include "ZelmoWidget/kit/navigator.h"
#include "ZelmoWidget/kit/popup_layer.h"
#include "ZelmoWidget/kit/zelmo_icons.h"
#include "ZelmoWidget/kit/zelmo_style.h"
#include "ZelmoLib/unity_id.h"

namespace zelmo {

namespace {

// Reserved keys: `chosenEntry` resolves neither to an entry, so a control given one as its key
// shows the hint, with a row source as well.
const QString kSep = QStringLiteral("sep");
const QString kTitle = QStringLiteral("title");
// (popup_layer.cpp, which may share its unity batch, has a kIcon of its own)
namespace ZELMO_UNITY_ID {
constexpr int kIcon = 22;
}  // namespace ZELMO_UNITY_ID

// The closed control's row: icon, text (the hint in `hint`), and the down chevron.
class ClosedRow : public QAbstractButton {
 public:
  ClosedRow() {
    setObjectName(QStringLiteral("popupMenuButton"));
    setAccessibleRole(this, QAccessible::ComboBox);
    setFont(ZelmoStyle::std.font());
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  }
  void showEntry(const QString& text, bool hint, const QString& icon, const QColor& iconColor) {
    setText(text);
    m_hint = hint;
    m_icon = icon;
    m_iconColor = iconColor;
    updateGeometry();
    update();
  }
  QSize sizeHint() const override {
    // These are the distances `paintEvent` draws with, so both must change together. With an icon
    // and a text 100 wide: 12 + 32 + 100 + 8 + 20 + 10 = 182.
    const int icon = m_icon.isEmpty() ? 0 : ZELMO_UNITY_ID::kIcon + 10;
    return {12 + icon + QFontMetrics(font()).horizontalAdvance(text()) + 8 + 20 + 10, 44};
  }
  QSize minimumSizeHint() const override { return {80, 44}; }

 protected:
  void enterEvent(QEnterEvent*) override { update(); }
  void leaveEvent(QEvent*) override { update(); }
  void keyPressEvent(QKeyEvent* e) override {
    // Down or Enter opens the menu, as a tap does.
    if (e->key() == Qt::Key_Down || e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) {
      // The base class takes Down as a move of the focus between buttons, so the key must not
      // reach it; Space still does and clicks as usual.
      click();
      return;
    }
    QAbstractButton::keyPressEvent(e);
  }
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    if (isDown() || underMouse()) {
      p.setPen(Qt::NoPen);
      p.setBrush(QColor(0, 0, 0, isDown() ? 18 : 10));
      p.drawRoundedRect(rect(), 5, 5);
    }
    if (hasFocus()) ControlPaint::focusRing(p, rect(), 5);
    int x = 12;
    if (!m_icon.isEmpty()) {
      const QPixmap pm =
          ZelmoIcons::pixmap(m_icon, ZelmoIcons::iconSize(m_icon, ZELMO_UNITY_ID::kIcon, ZELMO_UNITY_ID::kIcon),
                             m_iconColor, devicePixelRatioF());
      p.drawPixmap(QPointF(x, (height() - pm.deviceIndependentSize().height()) / 2), pm);
      x += ZELMO_UNITY_ID::kIcon + 10;
    }
    const QString chevron = QStringLiteral("assets/icons/chevron_down.svg");
    const QPixmap cv = ZelmoIcons::pixmap(chevron, QSize(20, 20), ZelmoColors::fontGray, devicePixelRatioF());
    p.drawPixmap(QPointF(width() - 10 - 20, (height() - 20) / 2.0), cv);
    p.setFont(font());
    p.setPen(m_hint ? ZelmoColors::hint : ZelmoColors::fontBlack);
    const QRect box(x, 0, width() - x - 10 - 20 - 8, height());
    p.drawText(box, Qt::AlignLeft | Qt::AlignVCenter,
               QFontMetrics(font()).elidedText(text(), Qt::ElideRight, box.width()));
  }

 private:
  bool m_hint = false;
  QString m_icon;
  QColor m_iconColor;
};

}  // namespace

// The base is built before the members, so margin and width are read from `options` before it is
// moved from. The holder is neither read nor written here.
ZelmoPopupMenu::ZelmoPopupMenu(Observable<QString>& holder, const QString& initialKey, std::vector<Entry> entries,
                               Options options, QWidget* parent)
    : Frame({}, {.margin = options.margin, .width = options.width}, parent),
      m_holder(&holder),
      m_entries(std::move(entries)),
      m_options(std::move(options)),
      m_chosen(initialKey),
      m_button(new ClosedRow) {
  layout()->addWidget(m_button);
  // The button takes the focus and the label the menu is named by (nameByLabel): it is read
  // as that label and the entry it shows ("Monday: Weekday").
  setFocusProxy(m_button);
  connect(m_button, &QAbstractButton::clicked, this, [this] { openMenu(); });
  choose(m_chosen);
}

ZelmoPopupMenu::ZelmoPopupMenu(Observable<QString>& holder, const QString& initialKey, MenuRowSource source,
                               Options options, QWidget* parent)
    : ZelmoPopupMenu(holder, QString(), std::vector<Entry>(), std::move(options), parent) {
  // The delegated constructor has looked up an empty key among no entries. The source must be in
  // place before the real key is chosen, or that lookup would end in the hint too.
  m_source = std::move(source);
  choose(initialKey);
}

std::vector<ZelmoPopupMenu::Entry> ZelmoPopupMenu::entriesOf(const boost::json::object& data) {
  std::vector<Entry> entries;
  for (const auto& member : data) {
    // A member that is no object still becomes an entry: {"a": {"label": "x"}, "b": 5} gives "a"
    // with the label "x" and "b" with an empty one.
    Entry e{.key = QString::fromUtf8(member.key().data(), qsizetype(member.key().size()))};
    if (const auto* row = member.value().if_object()) {
      e.label = json::getString(*row, "label").value_or(QString());
      e.icon = json::getString(*row, "icon").value_or(QString());
    }
    entries.push_back(std::move(e));
  }
  return entries;
}

QString ZelmoPopupMenu::textOf(const QString& label) const {
  return m_options.isKeyword ? displayLocale().getWord(label) : label;
}

std::optional<ZelmoPopupMenu::Entry> ZelmoPopupMenu::chosenEntry() const {
  if (m_chosen.isEmpty() || m_chosen == kSep || m_chosen == kTitle) return std::nullopt;
  if (m_source) {
    const int row = m_source->rowOf ? m_source->rowOf(m_chosen) : -1;
    // A source without `rowOf`, a key it does not know and a row past its end come out alike: no
    // entry, so the hint.
    if (row < 0 || row >= m_source->count) return std::nullopt;
    const MenuRow r = m_source->read(row);
    return Entry{.key = m_chosen, .label = r.text, .icon = r.icon, .iconColor = r.iconColor};
  }
  for (const Entry& e : m_entries)
    if (e.key == m_chosen) return e;
  return std::nullopt;
}

bool ZelmoPopupMenu::showsHint() const { return !chosenEntry(); }

QString ZelmoPopupMenu::shownText() const {
  const std::optional<Entry> e = chosenEntry();
  // A source's entries are shown as they are read.
  return !e ? textOf(m_options.hintText) : m_source ? e->label : textOf(e->label);
}

void ZelmoPopupMenu::choose(const QString& key) {
  // Set first, as `chosenEntry` and `shownText` both read it. An unknown key is kept too: the hint
  // is shown while `chosenKey` returns that key.
  m_chosen = key;
  const std::optional<Entry> e = chosenEntry();
  static_cast<ClosedRow*>(m_button)->showEntry(shownText(), !e, e ? e->icon : QString(), e ? e->iconColor : QColor());
}

Route* ZelmoPopupMenu::openMenu() {
  if (m_source) return awaitChoice(openAnchoredMenu(m_button, *m_source, menuOptions()));
  std::vector<MenuRow> rows;
  rows.reserve(m_entries.size());
  for (const Entry& e : m_entries) {
    if (e.key == kSep)
      rows.push_back({.kind = MenuRow::Kind::Divider});
    else if (e.key == kTitle)
      rows.push_back({.kind = MenuRow::Kind::Heading, .key = e.key, .text = e.label});  // never looked up
    else
      rows.push_back({.kind = MenuRow::Kind::Entry,
                      .key = e.key,
                      .text = textOf(e.label),
                      .icon = e.icon,
                      .iconColor = e.iconColor});
  }
  const bool choosable =
      std::any_of(rows.begin(), rows.end(), [](const MenuRow& r) { return r.kind == MenuRow::Kind::Entry; });
  // A menu of dividers and headings alone could only be dismissed, so it is not opened.
  if (!choosable) return nullptr;
  return awaitChoice(openAnchoredMenu(m_button, rows, menuOptions()));
}

AnchoredMenuOptions ZelmoPopupMenu::menuOptions() const {
  return {.chosenKey = m_chosen, .width = m_options.width.value_or(-1)};
}

Route* ZelmoPopupMenu::awaitChoice(Route* route) {
  if (!route) return nullptr;
  // The control can be destroyed while its menu is open; the guarded pointer is then null after
  // the wait and the choice is dropped.
  QPointer<ZelmoPopupMenu> self(this);
  // The lambda captures nothing: captures would live in the lambda object, which is gone after
  // this statement, while parameters are copied into the coroutine's frame and last until it ends.
  [](QPointer<ZelmoPopupMenu> self, Route* route) -> QCoro::Task<void> {
    const RouteResult result = co_await route->result();
    if (!self || !result) co_return;
    const QString key = result->toString();
    // The control is updated before the holder, so whoever reacts to the holder finds the new key
    // here; `self` is not used after `set`.
    self->choose(key);
    if (self->m_holder) self->m_holder->set(key);
  }(self, route);
  return route;
}

}  // namespace zelmo
