/*
 * Turns a point's data and live status into a tile. DeviceTileLooks::of works out a complete look
 * (icon, colours, chips, state word, whether it can be tapped), and DeviceTilePainter draws that
 * look without going back to the model. DeviceTile is the single-widget user of both: each status
 * change runs apply, which replaces the stored look and asks for a repaint, and mouse and paint
 * events then read only the stored look.
 */
#include "ZelmoWidget/equipment/device_tile.h"

#include <QMouseEvent>
#include <QPainter>

#include "ZelmoLib/api/model_reads.h"
#include "ZelmoLib/connection/zelmo_controller.h"
#include "ZelmoLib/equipment/point_types.h"
#include "ZelmoLib/words/display_locale.h"
#include "ZelmoLib/json_util.h"
#include "ZelmoLib/status/alert_codes.h"
#include "ZelmoLib/status/point_status.h"
#include "ZelmoWidget/kit/sheet_routes.h"
#include "ZelmoWidget/equipment/tile_paint.h"
#include "ZelmoWidget/kit/bind.h"
#include "ZelmoWidget/kit/live_values.h"
#include "ZelmoWidget/kit/zelmo_icons.h"
#include "ZelmoWidget/kit/zelmo_metrics.h"

namespace zelmo {

namespace bj = boost::json;

namespace {
const QString kQuestion = QStringLiteral("assets/icons/question.svg");

// False when the key is missing or its value is not a string, so callers can test a status key
// without checking first that it exists.
bool is(const bj::object& o, std::string_view key, std::string_view text) {
  const bj::value* v = json::member(o, key);
  const auto s = v ? json::asStringView(*v) : std::nullopt;
  return s && *s == text;
}

Chip chip(QString icon, QString value = {}, QString unit = {}, QColor bg = {}, QColor fg = {}) {
  return makeChip(std::move(icon), std::move(value), std::move(unit), bg, fg, QMarginsF(1.5, 1.5, 1.5, 1.5));
}

// `c` read out as what it is ("Fan speed: High", "Room temperature: 23.0°C"): the word of
// `whatKey`, then `value` or else the chip's text.
Chip said(Chip c, const char* whatKey, const QString& value = {}) {
  const QString shown = value.isEmpty() ? ChipPainter::text(c) : value;
  c.spoken = displayLocale().getWord(QString::fromLatin1(whatKey)) +
             (shown.isEmpty() ? QString() : QStringLiteral(": ") + shown);
  return c;
}

// The word of an option the chip shows by its icon.
QString optionOf(const char* attr, const bj::value* v) {
  return equip::optionWord(QString::fromLatin1(attr), equip::keyText(v));
}

// An empty result means the value is missing or has no icon of that kind. The callers add their
// chip all the same, and its spoken text still names the option.
QString iconOf(const QString& kind, const bj::value* v) {
  if (!v) return {};
  return ZelmoIcons::getIcon(kind, equip::keyText(v)).value_or(QString());
}

// A value that is not a number is shown as its own text. For numbers, temp chooses between the
// locale's two conversions: true for measured temperatures, false for set points.
QString converted(const bj::value& v, bool temp) {
  const auto n = json::asNumber(v);
  if (!n) return equip::valueText(&v);
  return equip::realText(temp ? displayLocale().tempConvert(*n) : displayLocale().spConvert(*n));
}

// The bounds are exclusive: 90 gets the 80 icon and 20 gets the 0 icon. The chip turns to the
// alert colour at that same 20.
QString batteryIcon(double level) {
  if (level > 90) return QStringLiteral("assets/icons/battery_100.svg");
  if (level > 70) return QStringLiteral("assets/icons/battery_80.svg");
  if (level > 40) return QStringLiteral("assets/icons/battery_50.svg");
  if (level > 20) return QStringLiteral("assets/icons/battery_20.svg");
  return QStringLiteral("assets/icons/battery_0.svg");
}

// Row 7: the mode chip; none for a refrigeration point without a set point to show. Its
// background is handed back for the air-cleaner chip.
std::optional<Chip> modeChip(const QString& type, const bj::object& I, const bj::object& S, QColor& bgOut) {
  const QString mode = json::stringOr(S, "mode");
  const QString actual = json::stringOr(S, "actual_mode");
  QString icon = QStringLiteral("assets/icons/cooling.svg");
  // The plain chip colour and the cooling icon are the starting values, so a mode without a case
  // below keeps both.
  QColor on = ZelmoColors::inputArea;
  if (mode == "C") {
    on = ZelmoColors::cool;
  } else if (mode == "H") {
    icon = QStringLiteral("assets/icons/sun.svg"), on = ZelmoColors::heat;
  } else if (mode == "D") {
    icon = QStringLiteral("assets/icons/dry.svg"), on = ZelmoColors::cool;
  } else if (mode == "F") {
    icon = QStringLiteral("assets/icons/fan_1.svg"), on = ZelmoColors::fan;
  } else if (mode == "A") {
    icon = QStringLiteral("assets/icons/auto_default.svg");
    // In mode A the colour follows what the unit is doing at the moment. An actual mode without a
    // case here, such as D, leaves the plain colour.
    if (actual == "C")
      on = ZelmoColors::cool;
    else if (actual == "H")
      on = ZelmoColors::heat;
    else if (actual == "F")
      on = ZelmoColors::green;
  }
  // The set point of the mode, as the sheet and What runs and why show it.
  const std::optional<QString> sp = equip::setpointKey(type, S);
  // The mode colour shows only while the point runs; a stopped point keeps its mode icon on the
  // plain colour.
  const bool running = is(S, "stat", "on");
  const QColor bg = running ? on : ZelmoColors::inputArea;
  // White on a mode colour (black in setback); on the plain chip colour a white icon would
  // vanish, so it keeps the chip's default there.
  const QColor fg = running && bg != ZelmoColors::inputArea
                        ? (is(S, "sb_stat", "on") ? ZelmoColors::fontBlack : ZelmoColors::white)
                        : QColor();
  bgOut = bg;
  const bj::value* spv = sp ? json::member(S, json::toStd(*sp)) : nullptr;
  const QString modeWord = displayLocale().getWord(QStringLiteral("mode")) + QStringLiteral(": ") +
                           equip::optionWord(QStringLiteral("mode"), mode);
  // The set point is shown only if the status holds its value and the point data has sp_cap.
  // Failing either, the chip shows the mode alone, or is left out for type Refrige.
  if (spv && json::isTrue(I, "sp_cap")) {
    Chip c = chip(icon, converted(*spv, false), "DEG", bg, fg);
    c.spoken = modeWord + QStringLiteral(", ") + displayLocale().getWord(QStringLiteral("sp")) + QStringLiteral(": ") +
               ChipPainter::text(c);
    return c;
  }
  if (type == QLatin1String("Refrige")) return std::nullopt;
  Chip c = chip(icon, {}, {}, bg, fg);
  c.spoken = modeWord;
  return c;
}
}  // namespace

// A status without comm_stat counts as communicating, so a point whose status is still empty is
// not drawn as inactive.
bool DeviceTileLooks::communicates(const bj::object& S) { return json::getBool(S, "comm_stat").value_or(true); }

// Adds a chip for each known key the status holds. The order of these steps is the order of the
// chips on the tile and in the spoken text, so moving a step changes both.
std::vector<Chip> DeviceTileLooks::getMonitoringItems(const bj::object& I, const bj::object& S) {
  std::vector<Chip> out;
  if (!communicates(S)) return out;
  const QString type = equip::typeOf(I);
  const QColor area = ZelmoColors::inputArea;
  if (const bj::value* av = json::member(S, "av"))
    out.push_back(said(
        chip({}, is(I, "usage", "temp") ? converted(*av, true) : equip::avText(av, I), json::stringOr(I, "unit"), area),
        "value"));
  if (const bj::value* v = json::member(S, "meter"))
    out.push_back(said(chip({}, equip::valueText(v), json::stringOr(I, "unit"), area), "value"));
  if (const bj::value* v = json::member(S, "value"))
    out.push_back(said(chip({}, equip::valueText(v), json::stringOr(I, "sub_unit"), area), "value"));
  // The state is the key into the point's selection map, whose entry is the text to show. The
  // state Inactive gets no chip.
  if (const bj::value* v = json::member(S, "mstat"); v && equip::keyText(v) != QLatin1String("Inactive")) {
    const bj::object* sel = json::getObject(I, "selection");
    const bj::value* name = sel ? json::member(*sel, json::toStd(equip::keyText(v))) : nullptr;
    // Without a "selection" map the state's own key is shown.
    out.push_back(said(chip({}, name ? equip::valueText(name) : equip::keyText(v), {}, area), "status"));
  }
  if (json::isTrue(S, "ch_master")) out.push_back(chip(QStringLiteral("assets/icons/ch_master.svg")));
  if (is(S, "filter", "on")) out.push_back(said(chip(QStringLiteral("assets/icons/clean_filter.svg")), "filter_sign"));
  QColor modeBg;
  // modeChip fills modeBg even when it returns no chip, so this flag, not the colour, tells the
  // apu_mode chip whether there is a background to match.
  bool hasModeChip = false;
  if (json::member(S, "mode")) {
    if (auto c = modeChip(type, I, S, modeBg)) {
      out.push_back(*c);
      hasModeChip = true;
    }
  }
  if (const bj::value* v = json::member(S, "apu_mode"))
    out.push_back(said(chip(iconOf("apu_mode", v), {}, {}, json::member(S, "mode") && hasModeChip ? modeBg : area),
                       "apu_mode", optionOf("apu_mode", v)));
  // When the status has an apu_mode, the fan step is shown only if that mode is MA; without one it
  // is shown whenever present.
  if (const bj::value* v = json::member(S, "fanstep"); v && (!json::member(S, "apu_mode") || is(S, "apu_mode", "MA"))) {
    const bj::object* cap = json::getObject(I, "fanstep_cap");
    // The S entry of fanstep_cap selects the icon set: the key text 3 looks up the kind fanstep3,
    // while a point without fanstep_cap looks up plain fanstep.
    const QString kind = QStringLiteral("fanstep") + (cap ? equip::keyText(json::member(*cap, "S")) : QString());
    out.push_back(said(chip(iconOf(kind, v), {}, {}, area), "fanstep", optionOf("fanstep", v)));
  }
  if (const bj::value* v = json::member(S, "flap"))
    out.push_back(said(chip(iconOf("flap", v), {}, {}, area), "flap", optionOf("flap", v)));
  if (const bj::value* v = json::member(S, "flap2"))
    out.push_back(said(chip(iconOf("flap2", v), {}, {}, area), "flap2", optionOf("flap2", v)));
  for (const char* key : {"temp", "wtemp"})
    if (const bj::value* v = json::member(S, key))
      out.push_back(said(chip(QStringLiteral("assets/icons/thermometer.svg"), converted(*v, true), "DEG", area),
                         key == std::string_view("temp") ? "rt" : "wt"));
  if (const bj::value* v = json::member(S, "vmode"))
    out.push_back(said(
        chip(iconOf("vmode", v), {}, {}, is(S, "stat", "on") && is(S, "freshup", "on") ? ZelmoColors::green : area),
        "vmode", optionOf("vmode", v)));
  if (const bj::value* v = json::member(S, "vamount"))
    out.push_back(said(chip(iconOf("vamount", v), {}, {}, area), "vamount", optionOf("vamount", v)));
  // Type Refrige needs hum_cap in its point data for this chip; other types show it whenever the
  // status has a value.
  if (const bj::value* v = json::member(S, "hum_sp"); v && (type != "Refrige" || json::isTrue(I, "hum_cap")))
    out.push_back(said(
        chip(QStringLiteral("assets/icons/humid.svg"), equip::valueText(v), "%", ZelmoColors::cool, ZelmoColors::white),
        "hum_sp"));
  if (is(S, "defrost", "on"))
    out.push_back(chip(QStringLiteral("assets/icons/defrost.svg"), {}, {}, ZelmoColors::lightGray));
  if (const bj::value* v = json::member(S, "bat")) {
    // A value that is not a number counts as level 0: the chip gets the lowest icon and the alert
    // colour but still shows the value's own text.
    const double level = json::asNumber(*v).value_or(0);
    out.push_back(chip(batteryIcon(level), equip::valueText(v), "%", {}, level <= 20 ? ZelmoColors::alert : QColor()));
  }
  return out;
}

DeviceTileLook DeviceTileLooks::of(const bj::object& I, const StateMap& status, bool admin) {
  DeviceTileLook look;
  // Without point data the default look goes back as it is. Clearing the empty flag below is what
  // lets the painter draw more than the bare face.
  if (I.empty()) return look;
  look.empty = false;
  const QString type = equip::typeOf(I);
  // A null status becomes an empty object first, so the lookups below need no null checks. S
  // refers into drawn, which therefore has to live until the look is finished.
  const StateMap drawn = equip::drawnStatus(type, status ? status : std::make_shared<const bj::object>());
  const bj::object& S = *drawn;
  look.name = json::stringOr(I, "name");
  look.icon = ZelmoIcons::pointIconMap().value(json::stringOr(I, "icon")).value_or(kQuestion);
  // A point of type Level has a third way to be lit, a reading above 0: an av of 0.5 lights the
  // icon, while 0 or a missing av does not.
  const bool lit = is(S, "stat", "on") || is(S, "lock", "open") ||
                   (type == QLatin1String("Level") && json::getNumber(S, "av").value_or(0) > 0);
  look.iconColor = lit ? ZelmoColors::active : ZelmoColors::fontBlack;
  look.nameColor = is(S, "foff", "on") ? ZelmoColors::alert : ZelmoColors::fontBlack;
  const bool comm = communicates(S);
  // Comes after the colours above so that it overrides them: a point that does not communicate is
  // drawn inactive even if its last status says on. It also gets no chips, state word or warnings.
  if (!comm) look.iconColor = look.nameColor = ZelmoColors::inactive;
  look.monitoring = getMonitoringItems(I, S);
  if (comm) {
    // A string in stat takes precedence over lock, and one other than on reads as off. If stat is
    // missing or not a string, lock supplies the word, and without either the state stays empty.
    if (const bj::value* v = json::member(S, "stat"); v && v->is_string())
      look.state = displayLocale().getWord(is(S, "stat", "on") ? QStringLiteral("on") : QStringLiteral("off"));
    else if (const bj::value* l = json::member(S, "lock"); l && l->is_string())
      look.state = displayLocale().getWord(is(S, "lock", "open") ? QStringLiteral("open") : QStringLiteral("closed"));
  }
  if (comm) {
    // Both kinds are gathered before the icon is coloured, because it can take only one colour and
    // an error outranks an alert.
    bool error = false, alert = false;
    if (const bj::object* errors = json::getObject(S, "error"))
      for (const auto& kv : *errors)
        if (kv.value().is_bool() && kv.value().get_bool()) {
          error = true;
          look.warnings.push_back(chip(kWarningIcon, flagText(QStringLiteral("error"), json::toQ(kv.key()), I), {},
                                       chipcolors::errorBg, ZelmoColors::alert));
        }
    if (const bj::object* alerts = json::getObject(S, "alert"))
      for (const auto& kv : *alerts)
        if (kv.value().is_bool() && kv.value().get_bool()) {
          alert = true;
          look.warnings.push_back(chip(kWarningIcon, flagText(QStringLiteral("alert"), json::toQ(kv.key()), I), {},
                                       chipcolors::alertBg, chipcolors::alertFg));
        }
    // An error or an alert colours the icon, running or not: a leak never looks like "on".
    if (error)
      look.iconColor = ZelmoColors::alert;
    else if (alert)
      look.iconColor = chipcolors::alertFg;
  }
  // Losing communication also makes the tile untappable, even where the account could operate the
  // point.
  look.tappable = comm && equip::isOperable(type, I, admin);
  return look;
}

QString DeviceTileLook::accessibleText() const {
  // The name, then each chip as what it shows.
  QStringList parts{name};
  if (!state.isEmpty()) parts << state;
  // Chips with nothing to read out are skipped, so the joined text has no empty parts between its
  // commas.
  for (const Chip& c : monitoring)
    if (!ChipPainter::spoken(c).isEmpty()) parts << ChipPainter::spoken(c);
  for (const Chip& c : warnings) parts << ChipPainter::spoken(c);
  return parts.join(QStringLiteral(", "));
}

void DeviceTilePainter::paint(QPainter& p, const QRectF& r, const DeviceTileLook& look, bool wide, bool pressed) {
  tilepaint::face(p, r, pressed);
  if (look.empty) return;
  const TextStyle nameStyle{int(std::lround(ZelmoStyle::message.size * 1.125)), ZelmoStyle::message.weight};
  const double pad = 6;
  if (wide) {
    const QRectF iconBox(r.left() + pad, r.top() + pad, 65, 42);
    tilepaint::icon(p, iconBox, look.icon, look.iconColor);
    // The name takes the width the icon leaves. With the face at x = 0 the icon ends at 71, the
    // name starts at 77, and 6 pixels stay free on the right.
    tilepaint::text(p, QRectF(iconBox.right() + 6, r.top() + pad, r.right() - iconBox.right() - 6 - pad, 42), look.name,
                    nameStyle, look.nameColor, 2, Qt::AlignLeft | Qt::AlignVCenter);
    tilepaint::chips(p, QPointF(r.left() + pad, iconBox.bottom() + 1), r.right() - pad, look.monitoring);
    // Placed from the bottom edge, so the warnings keep their row whatever the monitoring chips
    // hold.
    tilepaint::chips(p, QPointF(r.left() + pad, r.bottom() - 20), r.right() - pad, look.warnings);
  } else {
    // The icon box ends 24 pixels above the bottom edge, the pad of 6 plus 18 for the warnings,
    // which run beneath it from the left. The monitoring chips start beside the icon instead.
    const QRectF iconBox(r.left() + pad, r.top() + pad, 65, r.height() - 2 * pad - 18);
    tilepaint::icon(p, iconBox, look.icon, look.iconColor);
    const double x = iconBox.right() + 8;
    tilepaint::text(p, QRectF(x, r.top() + pad, r.right() - x - pad, 34), look.name, nameStyle, look.nameColor, 2,
                    Qt::AlignLeft | Qt::AlignVCenter);
    tilepaint::chips(p, QPointF(x, r.top() + pad + 36), r.right() - pad, look.monitoring);
    tilepaint::chips(p, QPointF(r.left() + pad, r.bottom() - 20 - 5), r.right() - pad, look.warnings);
  }
}

// ---- DeviceTile ----

DeviceTile::DeviceTile(ZelmoController* c, QString pointId, QWidget* parent)
    : QWidget(parent), m_id(std::move(pointId)), m_controller(c) {
  setAttribute(Qt::WA_OpaquePaintEvent, false);
  setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
  // The extra 10 pixels are the margin of 5 above and below the face that paintEvent trims off.
  setFixedHeight(DeviceTilePainter::kHeight + 10);
  // With no controller there is nothing to follow, but apply still sets the cursor, the accessible
  // name and an empty look.
  if (!c) {
    apply(nullptr);
    return;
  }
  // Must be set before the binding below, because apply passes it on when it builds the look.
  m_admin = c->model().accountClass() == QLatin1String("Admin");
  // The holder is given as a lookup by id rather than as a fixed pointer, since a reload of the
  // lists brings new holders.
  bindReloaded(
      c, &ZelmoController::listsReloaded, [c, id = m_id] { return c->model().getPointStatusProvider(id); }, this,
      [this](const StateMap& s) { apply(s); });
  followLiveness(this, c);
}

void DeviceTile::apply(const StateMap& status) {
  // The point data is fetched anew on each change, so the look never mixes a new status with data
  // kept from before a reload.
  m_info = m_controller ? m_controller->model().pointData(m_id) : std::make_shared<const bj::object>();
  DeviceTileLook next = DeviceTileLooks::of(*m_info, status, m_admin);
  setCursor(next.tappable ? Qt::PointingHandCursor : Qt::ArrowCursor);
  setAccessibleName(next.accessibleText());
  // The move comes last because the cursor and the accessible name above still read next.
  m_look = std::move(next);
  update();
}

// The width of the whole window decides the layout, not that of the tile; a tile without a window
// counts as narrow.
bool DeviceTile::wide() const { return window() && ZelmoMetrics::isWide(window()->width()); }

QSize DeviceTile::sizeHint() const { return {DeviceTilePainter::kWideWidth + 10, DeviceTilePainter::kHeight + 10}; }

void DeviceTile::resizeEvent(QResizeEvent*) { update(); }

void DeviceTile::paintEvent(QPaintEvent*) {
  ++m_paints;
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  DeviceTilePainter::paint(p, QRectF(rect()).adjusted(5, 5, -5, -5), m_look, wide(), m_pressed);
}

void DeviceTile::mousePressEvent(QMouseEvent* e) {
  if (e->button() == Qt::LeftButton && m_look.tappable) {
    m_pressed = true;
    update();
  }
  // The press is accepted even when the tile cannot be tapped, so it does not travel on to the
  // parent widget.
  e->accept();
}

void DeviceTile::mouseReleaseEvent(QMouseEvent* e) {
  // The pressed state is cleared whatever follows, so a press dragged off the tile does not leave
  // it drawn as pressed. The sheet opens only if the press began here, the release is inside, and
  // the tile is still tappable, which a status change in between can alter.
  const bool was = std::exchange(m_pressed, false);
  update();
  if (was && rect().contains(e->position().toPoint()) && m_look.tappable)
    SheetRoutes::open(SheetRoute::Point, this, m_id);
}

}  // namespace zelmo
