/*
 * Shows one site as a card whose texts come from two sources: the site's attributes, copied once
 * from the site list, and its status record, followed through a binding. Each record goes through
 * `apply`, which rebuilds `m_texts`; cursor, accessible texts, size and painting are all derived
 * from that. The size is computed by the same row and height helpers that `paintEvent` lays out
 * with, so the two must change together. Mouse, keyboard and screen reader presses all end in
 * `tap`, which asks the live status again before it enters the site.
 */
#include "ZelmoWidget/msm/msm_tile.h"

#include <QAccessible>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

#include "ZelmoLib/api/model_reads.h"
#include "ZelmoLib/connection/zelmo_controller.h"
#include "ZelmoLib/words/file_dates.h"
#include "ZelmoLib/words/display_locale.h"
#include "ZelmoLib/json_util.h"
#include "ZelmoLib/status/site_status.h"
#include "ZelmoWidget/equipment/tile_paint.h"
#include "ZelmoWidget/equipment/value_icon.h"
#include "ZelmoWidget/kit/bind.h"
#include "ZelmoWidget/kit/control_paint.h"
#include "ZelmoWidget/kit/kit_accessible.h"
#include "ZelmoWidget/kit/navigator.h"
#include "ZelmoWidget/kit/zelmo_dialog.h"
#include "ZelmoWidget/kit/zelmo_colors.h"
#include "ZelmoWidget/kit/zelmo_metrics.h"
#include "ZelmoWidget/kit/zelmo_style.h"

namespace zelmo {

namespace bj = boost::json;

namespace {

constexpr int kPad = 12;
// Room around the face for its shading: `sizeHint` adds it on both sides and `paintEvent` takes it
// off again.
constexpr int kShade = ControlPaint::kShadeRoom;
// Holds both head columns: the left one ends at 46 + 36 = 82, the right one at 50 + 28 = 78.
constexpr int kHead = 84;
constexpr int kRow = 22;
constexpr int kChipRow = 24;
constexpr int kPanelPad = 8;
constexpr int kNarrowChrome = 104;
const QColor kChipBg = chipcolors::errorBg;

}  // namespace

MSMTile::MSMTile(ZelmoController* controller, QString siteId, std::function<void()> entry, QWidget* parent)
    : QWidget(parent), m_controller(controller), m_id(std::move(siteId)), m_entry(std::move(entry)) {
  setAccessibleRole(this, QAccessible::ListItem);
  setObjectName(QStringLiteral("msmTile:") + m_id);
  // Lets the tile take focus by Tab as well as by click, which `keyPressEvent` depends on.
  setFocusPolicy(Qt::StrongFocus);
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  if (ZelmoController* c = m_controller) {
    // `m_attr` has to be filled before `follow`, since `apply` builds the texts from it. A site
    // that is not in the list, or has no "attr", leaves it empty.
    const bj::object list = c->model().getSiteList();
    if (const auto* entryMap = json::getObject(list, json::toStd(m_id)))
      if (const auto* attr = json::getObject(*entryMap, "attr")) m_attr = *attr;
  }
  follow();
}

void MSMTile::follow() {
  ZelmoController* c = m_controller;
  if (!c) {
    apply(nullptr);
    return;
  }
  // The provider lambda holds a guarded pointer and its own copy of the id. Once the controller is
  // gone it hands out a status with an empty record instead of touching the dead object.
  QPointer<ZelmoController> ctrl(c);
  bindReloaded(
      c, &ZelmoController::listsReloaded,
      [ctrl, id = m_id] {
        return ctrl ? ctrl->model().getSiteStatusProvider(id) : std::make_shared<SiteStatus>(id, bj::object{});
      },
      this, [this](const StateMap& s) { apply(s); });
}

// The texts come first because everything after them reads `m_texts`. A null record is treated as
// an empty one.
void MSMTile::apply(const StateMap& record) {
  static const bj::object none;
  m_texts = msm::tileTexts(m_attr, record ? *record : none);
  // Stamped on each record that shows the site connected and left alone otherwise, so after a drop
  // it still holds the last good time for `tap`.
  if (m_texts.connected) m_lastReached = QDateTime::currentDateTime();
  setCursor(m_texts.connected ? Qt::PointingHandCursor : Qt::ArrowCursor);
  setAccessibleName(m_texts.name);
  setAccessibleDescription(description());
  if (isVisible()) {
    QAccessibleEvent e(this, QAccessible::NameChanged);
    QAccessible::updateAccessibility(&e);
  }
  updateGeometry();
  // The size policy is fixed and the rows vary with the record, so the new height has to be set
  // here.
  setFixedSize(sizeHint());
  update();
}

QString MSMTile::description() const {
  // What the card shows, one line each, a label apart from its value ("Today: 0.36 kWh/m²").
  const auto labelled = [](QString label, const QString& value) {
    // Labels from `rows` may already end in ": ". Trimming first exposes the colon, which is then
    // dropped, so "Value: " with "5" reads "Value: 5" and not "Value:: 5".
    label = label.trimmed();
    if (label.endsWith(QLatin1Char(':'))) label.chop(1);
    return label + QStringLiteral(": ") + value;
  };
  auto word = [](const char* key) { return displayLocale().getWord(QString::fromLatin1(key)); };
  QStringList lines;
  if (!m_texts.location.isEmpty()) lines << m_texts.location;
  if (!m_texts.state.isEmpty()) lines << displayLocale().getWord(m_texts.state);
  if (!m_texts.size.isEmpty()) lines << labelled(word("floor_area"), m_texts.size);
  if (!m_texts.ac.isEmpty()) lines << labelled(word("operational_ac"), m_texts.ac);
  if (m_texts.panel) {
    for (const Row& r : rows()) lines << (r.heading ? r.label : labelled(r.label, r.value));
    // The chips say it by their colour and icon alone.
    if (m_texts.error) lines << word("error");
    if (m_texts.alert) lines << word("alert");
  }
  return lines.join(QLatin1Char('\n'));
}

// A missing controller, state, "stat" section or true "connection" flag each means no entry.
bool MSMTile::enterable() const {
  ZelmoController* c = m_controller;
  if (!c) return false;
  const StateMap s = c->model().getSiteStatusProvider(m_id)->state();
  const auto* stat = s ? json::getObject(*s, "stat") : nullptr;
  return stat && json::isTrue(*stat, "connection");
}

void MSMTile::tap() {
  if (enterable()) {
    if (m_entry) m_entry();
    return;
  }
  // A greyed card is not entered; a tap says why, in the words the card shows, then since
  // when the site is out of reach and what to check.
  if (m_texts.state.isEmpty()) return;
  QStringList lines{displayLocale().getWord(m_texts.state)};
  // Three cases: a site seen connected by this tile gets the time; one never seen connected, in
  // state "connection_timeout", gets the never-reached line; other states get neither. The advice
  // to check the link follows in each case.
  if (m_lastReached.isValid())
    lines << displayLocale()
                 .getWord(QStringLiteral("site_last_reached"))
                 .arg(filedates::dateTimeText(m_lastReached, displayLocale().language));
  else if (m_texts.state == QLatin1String("connection_timeout"))
    lines << displayLocale().getWord(QStringLiteral("site_never_reached"));
  lines << displayLocale().getWord(QStringLiteral("site_check_link"));
  ZelmoDialog::tell(this, lines.join(u'\n'));
}

// The one list of panel rows, shared by `description`, `panelHeight` and `paintEvent`, so that
// what is read out, measured and drawn agrees. Value and temperature drop out when empty; the
// set-point and energy rows go by their flags and may have an empty value.
std::vector<MSMTile::Row> MSMTile::rows() const {
  std::vector<Row> out;
  auto word = [](const char* key) { return displayLocale().getWord(QString::fromLatin1(key)); };
  if (m_texts.spRow) out.push_back({word("sp") + QStringLiteral(": "), m_texts.sp});
  if (!m_texts.value.isEmpty()) out.push_back({word("value") + QStringLiteral(": "), m_texts.value});
  if (!m_texts.temp.isEmpty()) out.push_back({word("temp") + QStringLiteral(": "), m_texts.temp});
  if (m_texts.energyRow) {
    out.push_back({word("energy_consump"), QString(), true});
    out.push_back({word("today"), m_texts.today});
    out.push_back({word("month"), m_texts.month});
  }
  return out;
}

int MSMTile::windowWidth() const {
  if (Navigator* nav = Navigator::of(const_cast<MSMTile*>(this))) return nav->windowSize().value().width();
  return window() ? window()->width() : kWideWidth;
}

// In a window that does not count as wide, 400 px gives a face of 400 - 104 = 296; from 304 px
// down the minimum of 200 holds.
int MSMTile::tileWidth() const {
  const int w = windowWidth();
  // In narrow windows as wide as the window allows inside the overview's margins and panel.
  return ZelmoMetrics::isWide(w) ? kWideWidth : std::max(200, w - kNarrowChrome);
}

// Must add up the same steps by which `paintEvent` moves `y`. Value, temperature and the energy
// block give 16 + 2 * 22 + 28 + 2 * 22 = 132, and a chip line makes it 156.
int MSMTile::panelHeight() const {
  if (!m_texts.panel) return 0;
  int h = 2 * kPanelPad;
  for (const Row& r : rows()) h += r.heading ? kRow + 6 : kRow;
  if (m_texts.error || m_texts.alert) h += kChipRow;
  return h;
}

int MSMTile::stateHeight() const { return m_texts.state.isEmpty() ? 0 : kRow + 4; }

QSize MSMTile::sizeHint() const {
  const int panel = panelHeight();
  // The 8 is the gap above the panel, which `paintEvent` leaves as well; without a panel the gap
  // goes too.
  return {tileWidth() + 2 * kShade, 2 * kShade + 2 * kPad + kHead + stateHeight() + (panel ? panel + 8 : 0)};
}

bool MSMTile::event(QEvent* e) {
  // The property marks the first show, so that hiding and showing the tile again does not bind to
  // the window size a second time.
  if (e->type() == QEvent::Show && !property("msmTileSized").toBool()) {
    setProperty("msmTileSized", true);
    if (Navigator* nav = Navigator::of(this))
      bind(nav->windowSize(), this, [this](const QSize&) {
        updateGeometry();
        setFixedSize(sizeHint());
        update();
      });
  }
  return QWidget::event(e);
}

void MSMTile::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const bool up = m_texts.connected;
  const QColor fill = up ? ZelmoColors::background : ZelmoColors::inactive;
  const QRectF face = QRectF(rect()).adjusted(kShade, kShade, -kShade, -kShade);
  // The pressed flag reaches the raised face alone, so a greyed tile keeps its look while the
  // button is down.
  if (up)
    ControlPaint::raisedFace(p, face, 12, fill, m_pressed, true);
  else
    ControlPaint::sunkenFace(p, face, 12, fill);
  if (hasFocus()) ControlPaint::focusRing(p, face, 12);

  const QRectF inner = face.adjusted(kPad, kPad, -kPad, -kPad);
  // Upper limit for each head column, cut further by the room inside. A wide face of 360 has 336
  // inside: the left column gets min(170, 168) = 168 and the right one min(170, 336 - 168 - 8) =
  // 160.
  const double half = ZelmoMetrics::isWide(windowWidth()) ? 170 : std::max(80.0, windowWidth() / 2.0 - 50);
  // Head row: name and location on the left, floor area and air conditioners on the right.
  const QRectF left(inner.left(), inner.top(), std::min(half, inner.width() / 2), kHead);
  tilepaint::text(p, QRectF(left.left(), left.top(), left.width(), 44), m_texts.name, ZelmoStyle::title,
                  ZelmoColors::fontBlack, 2);
  tilepaint::text(p, QRectF(left.left(), left.top() + 46, left.width(), 36), m_texts.location, ZelmoStyle::std,
                  ZelmoColors::fontGray, 2);
  const double rightW = std::min(half, inner.width() - left.width() - 8);
  const QRectF right(inner.right() - rightW, inner.top(), rightW, kHead);
  tilepaint::text(p, QRectF(right.left(), right.top(), right.width(), 20),
                  displayLocale().getWord(QStringLiteral("floor_area")), ZelmoStyle::message, ZelmoColors::fontGray, 1);
  tilepaint::text(p, QRectF(right.left(), right.top() + 20, right.width(), 24), m_texts.size, ZelmoStyle::tileTitle,
                  ZelmoColors::fontBlack, 1);
  tilepaint::text(p, QRectF(right.left(), right.top() + 50, right.width() * 0.6, 28),
                  displayLocale().getWord(QStringLiteral("operational_ac")), ZelmoStyle::message, ZelmoColors::fontGray,
                  2);
  tilepaint::text(p, QRectF(right.left() + right.width() * 0.6, right.top() + 50, right.width() * 0.4, 28),
                  QStringLiteral(": ") + m_texts.ac, ZelmoStyle::tileTitle, ZelmoColors::fontBlack, 1,
                  Qt::AlignRight | Qt::AlignTop);

  // A greyed tile's state: never reached, or the link has dropped.
  if (!m_texts.state.isEmpty())
    tilepaint::text(p, QRectF(inner.left(), inner.top() + kHead + 4, inner.width(), kRow),
                    displayLocale().getWord(m_texts.state), ZelmoStyle::tileTitle, ZelmoColors::alert, 1);
  if (!m_texts.panel) return;
  const QRectF panel(inner.left(), inner.top() + kHead + stateHeight() + 8, inner.width(), panelHeight());
  ControlPaint::sunkenFace(p, panel, 8, fill);
  double y = panel.top() + kPanelPad;
  const double x = panel.left() + 10;
  const double w = panel.width() - 20;
  for (const Row& r : rows()) {
    if (r.heading) {
      tilepaint::text(p, QRectF(x, y, w, kRow), r.label, ZelmoStyle::tileTitle, ZelmoColors::fontBlack, 1);
      p.setPen(QPen(ZelmoColors::lightGray, 1));
      p.drawLine(QPointF(x, y + kRow + 2), QPointF(x + w, y + kRow + 2));
      // The heading's rule lies at 24 and the next row starts at 28, the step `panelHeight` counts
      // for a heading.
      y += kRow + 6;
      continue;
    }
    tilepaint::text(p, QRectF(x, y, w * 0.45, kRow), r.label, ZelmoStyle::tileTitle, ZelmoColors::fontGray, 1);
    tilepaint::text(p, QRectF(x + w * 0.45, y, w * 0.55, kRow), r.value, ZelmoStyle::tileTitle, ZelmoColors::fontBlack,
                    1, Qt::AlignRight | Qt::AlignTop);
    y += kRow;
  }
  std::vector<Chip> chips;
  if (m_texts.error)
    chips.push_back(
        makeChip(QStringLiteral("assets/icons/warning.svg"), {}, {}, kChipBg, ZelmoColors::alert, {0, 0, 6, 0}));
  if (m_texts.alert)
    chips.push_back(
        makeChip(QStringLiteral("assets/icons/alert.svg"), {}, {}, kChipBg, ZelmoColors::yellow, {0, 0, 6, 0}));
  // Both chips share one line below the last row, in the `kChipRow` that `panelHeight` adds when
  // either is set.
  if (!chips.empty()) tilepaint::chips(p, QPointF(x, y + 2), x + w, chips);
}

void MSMTile::mousePressEvent(QMouseEvent* e) {
  // A greyed tile takes the click too (to say why it is not entered); only a connected one
  // looks pressed.
  if (e->button() == Qt::LeftButton) {
    m_pressed = true;
    update();
  }
  e->accept();
}

void MSMTile::mouseReleaseEvent(QMouseEvent* e) {
  // The flag is cleared before `tap`, which may open a dialog or run the entry action, so the tile
  // is no longer marked pressed by then. A release without a press on this tile does nothing.
  const bool was = std::exchange(m_pressed, false);
  update();
  if (e->button() == Qt::LeftButton && was && rect().contains(e->position().toPoint())) tap();
  e->accept();
}

void MSMTile::keyPressEvent(QKeyEvent* e) {
  if (e->key() == Qt::Key_Space || e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) {
    tap();
    e->accept();
    return;
  }
  // Keys other than Space and Enter are offered to the neighbour search first; what it does not
  // take goes on to the base class.
  if (focusNeighbour(this, e->key())) {
    e->accept();
    return;
  }
  QWidget::keyPressEvent(e);
}

}  // namespace zelmo
