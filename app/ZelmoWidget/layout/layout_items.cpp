/*
 * Turns one element of a layout screen into a picture and lets the user act on it. `relook`
 * gathers the target record, the live status and the zoom into a `LookInput`, and
 * `LayoutItemLooks::of` turns that into a `LayoutItemLook` value without touching the widget. The
 * widget compares the result with the look it holds, and only a changed one is stored, sized,
 * described and repainted. Painting and measuring both work from that stored look, so they must
 * agree on fonts and padding. A click, a key or a screen reader's press ends in `accessiblePress`,
 * which follows the look's `tap`.
 */
#include "ZelmoWidget/layout/layout_items.h"

#include <QFontMetricsF>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <exception>

#include "ZelmoLib/commands/equipment_commands.h"
#include "ZelmoLib/api/model_reads.h"
#include "ZelmoLib/connection/zelmo_controller.h"
#include "ZelmoLib/equipment/point_types.h"
#include "ZelmoLib/words/display_locale.h"
#include "ZelmoLib/json_util.h"
#include "ZelmoLib/logging.h"
#include "ZelmoLib/status/group_status.h"
#include "ZelmoLib/status/point_status.h"
#include "ZelmoLib/words/screen_number.h"
#include "ZelmoWidget/kit/sheet_routes.h"
#include "ZelmoWidget/equipment/tile_paint.h"
#include "ZelmoWidget/kit/bind.h"
#include "ZelmoWidget/kit/live_values.h"
#include "ZelmoWidget/kit/control_paint.h"
#include "ZelmoWidget/kit/kit_accessible.h"
#include "ZelmoLib/page_task.h"
#include "ZelmoWidget/kit/zelmo_colors.h"
#include "ZelmoWidget/kit/zelmo_dialog.h"
#include "ZelmoWidget/kit/zelmo_icons.h"
#include "ZelmoWidget/kit/zelmo_style.h"
#include "ZelmoWidget/layout/layout_sheets.h"

namespace zelmo {

namespace bj = boost::json;

namespace layout {

namespace {
const QString kQuestion = QStringLiteral("assets/icons/question.svg");
const QString kWarning = QStringLiteral("assets/icons/warning.svg");
const QString kThermo = QStringLiteral("assets/icons/thermometer.svg");
const QString kHumid = QStringLiteral("assets/icons/humid.svg");
const QString kCooling = QStringLiteral("assets/icons/cooling.svg");
const QColor kGreyIcon{0xA7, 0xA3, 0xA3};
// The background of an error badge, whose warning sign is drawn in `ZelmoColors::alert`; the next
// two colours are the same pair for an alert badge.
const QColor kErrorBg{0xFC, 0xD0, 0xD0};
const QColor kAlertBg{0xFF, 0xEB, 0xD1};
const QColor kAlertFg{0xFF, 0x59, 0x00};

// Sets the alpha to 0.75 whatever it was before, so the canvas shows through a little.
QColor faded(QColor c) {
  c.setAlphaF(0.75);
  return c;
}

// The disc under a point's or group's icon: an error or an alert in its own colour, whether
// the unit runs or not (a leak must not look like a unit running fine); otherwise on or off.
QColor stateFill(bool on, bool error, bool alert) {
  // The order is the priority: with an error and an alert at once the disc takes the error colour,
  // and the badges are what still shows both.
  if (error) return faded(ZelmoColors::alert);
  if (alert) return faded(kAlertFg);
  return faded(on ? ZelmoColors::onColor : ZelmoColors::disable);
}

// A missing key counts as no match, so callers need not test for the field first.
bool is(const bj::object& o, std::string_view key, const char* text) {
  const auto s = json::getString(o, key);
  return s && *s == QLatin1String(text);
}

// For status fields that hold a map of flags. A missing map, an empty one, or entries that do not
// read as a boolean all give false.
bool anyTrue(const bj::object& s, std::string_view key) {
  const bj::object* m = json::getObject(s, key);
  if (!m) return false;
  for (const auto& [k, v] : *m)
    if (json::asBool(v).value_or(false)) return true;
  return false;
}

// A unit word after a value; "DEG" gives the degree sign and the display unit.
QString unitText(const QString& key) { return key.isEmpty() ? QString() : displayLocale().getWord(key); }

// A value with its unit as every screen writes it.
QString valueWithUnit(const QString& value, const QString& unit) { return withUnit(screenNumber(value), unit); }

// Only a number is converted to the display unit; anything else is shown as its plain text.
QString tempText(const bj::value& v) {
  const auto n = json::asNumber(v);
  return n ? equip::realText(displayLocale().tempConvert(*n)) : equip::valueText(&v);
}

// A known point that communicates, by its live status (whose "comm_stat" is true unless the
// controller said otherwise).
bool pointCommunicates(ZelmoController* c, const QString& id) {
  // The record is tested first, so an id the model has no data for counts as not communicating,
  // although its missing "comm_stat" would otherwise default to true.
  if (!c || c->model().pointData(id)->empty()) return false;
  return json::getBool(*c->model().pointState(id), "comm_stat").value_or(true);
}

// Pixel sizes from the element's size `s` and the zoom `z`. The zoom multiplies the whole sum, so
// proportions hold: size 1 at zoom 1 gives an icon of 15 + 11 = 26 and a point badge of 2 * 5 =
// 10, and zoom 2 gives 52 and 20.
struct Sizes {
  double s, z;
  double pointLabel() const { return (8 + 1.5 * s) * z; }
  double sceneLabel() const { return (8 + 2 * s) * z; }
  double icon() const { return (15 + 11 * s) * z; }
  double pointBadge() const { return 2 * (4 + s) * z; }
  double groupBadge() const { return 4 * (1 + s) * z; }
  double defrost() const { return 2 * (5 + s) * z; }
  double modeIcon() const { return (15 + 5 * s) * z; }
  double chipText() const { return (2 + 3 * s) * z; }
  double chipIcon() const { return (1 + 4 * s) * z; }
};

LayoutItemLook label(const QString& text, double px, Tap tap) {
  LayoutItemLook l;
  l.shape = LayoutItemLook::Shape::Label;
  l.text = text;
  l.textPx = px;
  l.tap = tap;
  return l;
}

LayoutItemLook chips(std::vector<ItemChip> list, const Sizes& sz, Tap tap) {
  LayoutItemLook l;
  // With no chips the look stays `Nothing` with no tap, which makes `relook` hide the item instead
  // of leaving an empty clickable area.
  if (list.empty()) return l;
  l.shape = LayoutItemLook::Shape::Chips;
  l.chips = std::move(list);
  l.textPx = sz.chipText();
  l.chipIconPx = sz.chipIcon();
  l.radius = 25 * sz.z;
  l.tap = tap;
  return l;
}

ItemChip plainChip(const QString& text, QString icon = {}) {
  return {std::move(icon), text, ZelmoColors::inputArea, ZelmoColors::fontBlack};
}

// A chip as a screen reader says it: the word of `whatKey`, then its text.
ItemChip said(ItemChip c, const char* whatKey) {
  // Built from the finished `text`, so the chip must be complete before it is passed in; the drawn
  // text itself is not changed.
  c.spoken = displayLocale().getWord(QString::fromLatin1(whatKey)) + QStringLiteral(": ") + c.text;
  return c;
}

// A point's state in words, as its icon's colours and badges show it: on or off, then an
// error or an alert; a point that does not communicate says so.
QString pointState(const bj::object& S, bool comm) {
  const auto w = [](const char* key) { return displayLocale().getWord(QString::fromLatin1(key)); };
  // Without communication the other fields are left out, just as the icon then shows neither on or
  // off nor badges.
  if (!comm) return w("communication") + QStringLiteral(": ") + w("error");
  QStringList parts;
  // A missing "stat" adds no part, while a present value other than "on" is read as off.
  if (const auto stat = json::getString(S, "stat"))
    parts << w("stat") + QStringLiteral(": ") + w(*stat == QLatin1String("on") ? "on" : "off");
  if (anyTrue(S, "error")) parts << w("error");
  if (anyTrue(S, "alert")) parts << w("alert");
  return parts.join(QStringLiteral(", "));
}

LayoutItemLook pointShape(const LookInput& in, const Sizes& sz);

// A point's label and icon carry its state for screen readers.
LayoutItemLook pointLook(const LookInput& in, const Sizes& sz) {
  // Adds the spoken state on top of what `pointShape` built, so that the many returns there need
  // not each set it.
  LayoutItemLook l = pointShape(in, sz);
  // Chips and mode icons carry their own `spoken` words and get no state.
  if (l.shape != LayoutItemLook::Shape::Label && l.shape != LayoutItemLook::Shape::IconBox) return l;
  const bj::object empty;
  const bj::object& S = in.status ? *in.status : empty;
  // A missing "comm_stat" or a missing status counts as not communicating here, the same default
  // as in `pointShape`; words and picture must agree.
  l.state = pointState(S, json::getBool(S, "comm_stat").value_or(false));
  return l;
}

LayoutItemLook pointShape(const LookInput& in, const Sizes& sz) {
  const Element& e = *in.element;
  const bj::object& T = *in.target;
  // A copy: the "Refrige" rule below must not write into the shared status map.
  bj::object S = in.status ? *in.status : bj::object{};
  // Defaults to false, unlike `pointCommunicates`: until a status with "comm_stat" true arrives,
  // the point is drawn as not communicating.
  const bool comm = json::getBool(S, "comm_stat").value_or(false);
  const QString type = json::stringOr(T, "type");
  // One tap for all the point's shapes: the sheet opens only if the record has a type and that
  // type is among the item's sheet types.
  const Tap sheet = in.opensPointSheet && !type.isEmpty() ? Tap::PointSheet : Tap::None;
  const QString unit = unitText(json::stringOr(T, "unit"));
  // The name stays visible without communication, but a tap on it then does nothing.
  if (e.name == QLatin1String("label"))
    return label(json::stringOr(T, "name"), sz.pointLabel(), comm ? sheet : Tap::None);
  if (e.name == QLatin1String("icon")) {
    LayoutItemLook l;
    l.shape = LayoutItemLook::Shape::IconBox;
    l.box = sz.icon();
    l.radius = 20 * sz.z;
    // An icon name without an entry in the map falls back to the question mark, so the box is not
    // drawn empty.
    l.icon = ZelmoIcons::pointIconMap().value(json::stringOr(T, "icon")).value_or(kQuestion);
    // Returning here leaves badges, the master mark, the defrost mark and the tap at their
    // defaults, so stale flags in the status are not shown.
    if (!comm) {
      l.fill = faded(ZelmoColors::disable);
      l.iconColor = kGreyIcon;
      return l;
    }
    l.fill = stateFill(is(S, "stat", "on"), anyTrue(S, "error"), anyTrue(S, "alert"));
    l.iconColor = Qt::black;
    l.badgeSize = sz.pointBadge();
    // Error goes in before alert; `paint` stacks badges in this order from the top down.
    if (anyTrue(S, "error")) l.badges.push_back({kErrorBg, ZelmoColors::alert});
    if (anyTrue(S, "alert")) l.badges.push_back({kAlertBg, kAlertFg});
    l.chMaster = json::getBool(S, "ch_master").value_or(false);
    l.chMasterSize = sz.pointBadge();
    l.defrost = is(S, "defrost", "on");
    l.defrostSize = sz.defrost();
    l.tap = sheet;
    return l;
  }
  // From here on live values are shown, so without communication the item disappears rather than
  // show an old reading.
  if (!comm) return {};
  if (e.name == QLatin1String("av") || e.name == QLatin1String("humi")) {
    if (const bj::value* av = json::member(S, "av")) {
      // A reading used as a temperature is converted to the display unit; others are formatted by
      // `avText` with the help of the record.
      const QString value = is(T, "usage", "temp") ? tempText(*av) : equip::avText(av, T);
      std::vector<ItemChip> list{said(plainChip(valueWithUnit(value, unit)), "value")};
      // A second chip for the humidity set point. It is added even when the status has no
      // "hum_sp", and then has no value in it.
      if (type == QLatin1String("Dehumi")) {
        const bj::value* hsp = json::member(S, "hum_sp");
        list.push_back(
            said({kHumid, valueWithUnit(hsp ? equip::valueText(hsp) : QString(), unit), ZelmoColors::cool, Qt::white},
                 "hum_sp"));
      }
      return chips(std::move(list), sz, sheet);
    }
    // Reached only when the status has no "av". The set point then comes from the target record
    // `T`, not from the live status, and its unit is always "%".
    if (type == QLatin1String("Refrige"))
      if (const bj::value* hsp = json::member(T, "hum_sp"))
        return chips(
            {said({kHumid, valueWithUnit(equip::valueText(hsp), QStringLiteral("%")), ZelmoColors::cool, Qt::white},
                  "hum_sp")},
            sz, sheet);
    return {};
  }
  if (e.name == QLatin1String("temp")) {
    const bj::value* t = json::member(S, "temp");
    // Must be taken before the fallback to "wtemp", because it decides whether the reader says
    // "wt" or "rt".
    const bool water = !t;
    if (!t) t = json::member(S, "wtemp");
    if (!t) return {};
    return chips(
        {said(plainChip(valueWithUnit(tempText(*t), unitText(QStringLiteral("DEG"))), kThermo), water ? "wt" : "rt")},
        sz, sheet);
  }
  if (e.name == QLatin1String("sp")) {
    if (!json::getBool(T, "sp_cap").value_or(false)) return {};
    const bool refrige = type == QLatin1String("Refrige");
    // This type is treated as cooling whatever its status says. It has to be set before the mode
    // check and before `setpointKey` reads `S`: a status without "mode" would otherwise end at the
    // next line.
    if (refrige) S["mode"] = "C";
    // Needs a mode, and a record with at least one of the two set points.
    if (!json::member(S, "mode") || (!json::member(T, "csp") && !json::member(T, "hsp"))) return {};
    const QString mode = json::stringOr(S, "mode");
    const QString actual = json::stringOr(S, "actual_mode");
    // The set point of the mode, as the sheet and What runs and why show it.
    const std::optional<QString> key = equip::setpointKey(type, S);
    if (!key) return {};
    const bool automatic = mode == QLatin1String("A");
    // The first match wins: automatic mode that is now only running the fan is green; otherwise
    // the set point in use decides, "csp" giving the cool colour and any other key the heat
    // colour.
    const QColor onBg = automatic && actual == QLatin1String("F") ? ZelmoColors::green
                        : *key == QLatin1String("csp")            ? ZelmoColors::cool
                                                                  : ZelmoColors::heat;
    // A missing set point shows as 0 in a fixed mode, but in automatic mode the chip is left out.
    // The 0 goes through `spConvert` like a real value.
    std::optional<double> sp = json::getNumber(S, json::toStd(*key));
    if (!sp && !automatic) sp = 0;
    if (!sp) return {};
    const bool on = is(S, "stat", "on");
    // A unit that is off gets black text on the neutral background; one that is on gets white text
    // on its colour, or black while "sb_stat" is on.
    const QColor fg = !on ? ZelmoColors::fontBlack : is(S, "sb_stat", "on") ? QColor(Qt::black) : QColor(Qt::white);
    return chips({said({refrige ? kCooling : QString(),
                        valueWithUnit(equip::realText(displayLocale().spConvert(*sp)), unitText(QStringLiteral("DEG"))),
                        on ? onBg : ZelmoColors::inputArea, fg},
                       "sp")},
                 sz, sheet);
  }
  if (e.name == QLatin1String("meter")) {
    std::vector<ItemChip> list;
    // Both sides must have the field: the record says that the point has a meter and the status
    // gives the reading. "value" below follows the same rule, with the record's "sub_unit" instead
    // of "unit".
    if (json::member(T, "meter"))
      if (const bj::value* m = json::member(S, "meter"))
        list.push_back(said(plainChip(valueWithUnit(equip::valueText(m), unit)), "value"));
    if (json::member(T, "value"))
      if (const bj::value* v = json::member(S, "value"))
        list.push_back(
            said(plainChip(valueWithUnit(equip::valueText(v), unitText(json::stringOr(T, "sub_unit")))), "value"));
    // Zero, one or two chips; with none, `chips` returns an empty look and the item is hidden.
    return chips(std::move(list), sz, sheet);
  }
  if (e.name == QLatin1String("mode") || e.name == QLatin1String("apu_mode")) {
    const bj::value* v = json::member(S, e.name == QLatin1String("mode") ? "mode" : "apu_mode");
    if (!v) return {};
    LayoutItemLook l;
    l.shape = LayoutItemLook::Shape::BareIcon;
    l.box = sz.modeIcon();
    l.tap = sheet;
    const QString value = equip::keyText(v);
    // Set before the branch on the name, since a bare icon has no text and both kinds need words
    // for screen readers.
    l.spoken = displayLocale().getWord(e.name) + QStringLiteral(": ") + equip::optionWord(e.name, value);
    if (e.name == QLatin1String("apu_mode")) {
      l.icon = ZelmoIcons::getIcon(QStringLiteral("apu_mode"), value).value_or(kQuestion);
      return l;
    }
    const bool on = is(S, "stat", "on");
    struct ModeIcon {
      const char* mode;
      const char* icon;
      QColor tint;
    };
    // Built once, on the first call, so the tints keep the values the colours had then. "A" has an
    // invalid colour, which leaves the asset its own colours even when the unit is on.
    static const ModeIcon table[] = {{"C", "assets/icons/cooling.svg", ZelmoColors::cool},
                                     {"H", "assets/icons/sun.svg", ZelmoColors::heat},
                                     {"D", "assets/icons/dry.svg", ZelmoColors::cool},
                                     {"F", "assets/icons/fan_1.svg", ZelmoColors::fan},
                                     {"A", "assets/icons/auto_colour.svg", QColor()}};
    // Stays in place for a mode not in the table, and is then drawn without a tint.
    l.icon = kCooling;
    for (const ModeIcon& m : table)
      if (value == QLatin1String(m.mode)) {
        l.icon = QLatin1String(m.icon);
        // With the unit off `iconColor` stays invalid, so the asset is drawn in its own colours.
        if (on) l.iconColor = m.tint;
      }
    return l;
  }
  return {};
}

LayoutItemLook groupLook(const LookInput& in, const Sizes& sz) {
  const Element& e = *in.element;
  const bj::object& T = *in.target;
  const bj::object empty;
  // Without a status the flags below take their defaults: off, no error, no alert, not
  // communicating.
  const bj::object& S = in.status ? *in.status : empty;
  const bj::array* mp = json::getArray(T, "mp");
  // A group without member points shows nothing, whichever element was placed for it.
  if (!mp || mp->empty()) return {};
  const QStringList members = json::toStringList(*mp);
  // A group's name goes through the word list, while a point's name is shown as it is stored.
  if (e.name == QLatin1String("label"))
    return label(displayLocale().getWord(json::stringOr(T, "name")), sz.pointLabel(), Tap::GroupSheet);
  if (e.name == QLatin1String("icon")) {
    LayoutItemLook l;
    l.shape = LayoutItemLook::Shape::IconBox;
    l.box = sz.icon();
    l.radius = 20 * sz.z;
    // In a group's status "error" and "alert" are single booleans, not maps of flags as for a
    // point, so `anyTrue` does not fit here.
    l.fill = stateFill(is(S, "stat", "on"), json::getBool(S, "error").value_or(false),
                       json::getBool(S, "alert").value_or(false));
    l.icon = ZelmoIcons::groupIconMap().value(json::stringOr(T, "icon")).value_or(kQuestion);
    // One communicating member is enough for a black icon; without a controller none counts and
    // the icon is grey.
    const bool anyComm = std::any_of(members.begin(), members.end(),
                                     [&](const QString& id) { return pointCommunicates(in.controller, id); });
    l.iconColor = anyComm ? QColor(Qt::black) : kGreyIcon;
    l.badgeSize = sz.groupBadge();
    if (json::getBool(S, "error").value_or(false)) l.badges.push_back({kErrorBg, ZelmoColors::alert});
    if (json::getBool(S, "alert").value_or(false)) l.badges.push_back({kAlertBg, kAlertFg});
    // This badge can appear beside a black icon: with two members of which one answers, the icon
    // is black while "comm_stat" may still be false. A missing flag counts as false and shows the
    // badge.
    if (!json::getBool(S, "comm_stat").value_or(false))
      l.badges.push_back({ZelmoColors::commAlertBg, ZelmoColors::commAlert});
    l.tap = Tap::GroupSheet;
    return l;
  }
  if (e.name == QLatin1String("temp")) {
    if (!json::getBool(S, "comm_stat").value_or(false)) return {};
    const bj::value* t = json::member(S, "temp");
    if (!t) return {};
    return chips({said(plainChip(valueWithUnit(tempText(*t), unitText(QStringLiteral("DEG"))), kThermo), "rt")}, sz,
                 Tap::None);
  }
  // What is left is "option": up to two chips, the temperature of one chosen point and the value
  // of another. The other names end here.
  if (e.name != QLatin1String("option")) return {};
  std::vector<ItemChip> list;
  ZelmoController* c = in.controller;
  const QString tempTarg = json::stringOr(T, "temp_targ");
  // "temp_targ" only decides whether the chip appears; the temperature itself is read from the
  // group's status.
  if (c && !tempTarg.isEmpty() && pointCommunicates(c, tempTarg) && json::isTrue(T, "temp_mon"))
    if (const bj::value* t = json::member(S, "temp"))
      list.push_back(said(plainChip(valueWithUnit(tempText(*t), unitText(QStringLiteral("DEG"))), kThermo), "rt"));
  const QString valueTarg = json::stringOr(T, "value_targ");
  if (c && !valueTarg.isEmpty() && pointCommunicates(c, valueTarg)) {
    const auto info = c->model().pointData(valueTarg);
    // A dehumidifier with "value_mon" is shown if its record has "av"; any other point needs
    // "value" in the group's status.
    const bool dehumi = json::isTrue(T, "value_mon") && is(*info, "type", "Dehumi");
    const bool shown = dehumi ? json::member(*info, "av") != nullptr : json::member(S, "value") != nullptr;
    const bj::value* v = json::member(S, "value");
    // The group's "value" comes first and the record's "av" stands in for it. Without "value", a
    // dehumidifier with "av" 55 has `shown` true and prints 55 through `avText`; another point
    // with the same "av" has `shown` false and adds no chip.
    const bool measured = !v;
    if (!v) v = json::member(*info, "av");
    if (shown && v)
      list.push_back(said(plainChip(valueWithUnit(measured ? equip::avText(v, *info) : equip::valueText(v),
                                                  unitText(json::stringOr(*info, "unit")))),
                          "value"));
  }
  return chips(std::move(list), sz, Tap::GroupSheet);
}

LayoutItemLook sceneOrLinkLook(const LookInput& in, const Sizes& sz) {
  const Element& e = *in.element;
  const bj::object& T = *in.target;
  // This function serves two kinds: "scenes" runs a scene, and the only other caller, "layouts",
  // goes to another screen.
  const Tap tap = e.kind == QLatin1String("scenes") ? Tap::RunScene : Tap::SelectScreen;
  if (e.name == QLatin1String("label")) {
    QString text = json::stringOr(T, "name");
    // The record of a screen link can be empty, so the element's own `additional` text takes the
    // place of the name.
    if (text.isEmpty()) text = e.additional;
    return label(text, sz.sceneLabel(), tap);
  }
  if (e.name != QLatin1String("icon")) return {};
  LayoutItemLook l;
  l.shape = LayoutItemLook::Shape::IconBox;
  l.box = sz.icon();
  l.radius = 25 * sz.z;
  l.fill = faded(ZelmoColors::disable);
  l.iconColor = Qt::black;
  // Tries the record's icon among the scene icons, then `additional` among the point icons, then
  // the question mark.
  l.icon = ZelmoIcons::sceneIconMap()
               .value(json::stringOr(T, "icon"))
               .value_or(ZelmoIcons::pointIconMap().value(e.additional).value_or(kQuestion));
  l.tap = tap;
  return l;
}

QFont itemFont(double px) {
  QFont f = ZelmoStyle::bodyFont();
  // Qt needs a pixel size above zero, so a very small zoom still gives 1. Sizes are rounded: 9.5
  // becomes 10.
  f.setPixelSize(std::max(1, int(std::lround(px))));
  f.setWeight(QFont::Weight(500));
  return f;
}

// The one measure for a chip, used by `sizeHint` and `paint` alike. With `textPx` 10 the padding
// is 4; an icon of 9 then adds 9 + 2 = 11 to the width. The height is the taller of text and icon
// plus one padding, half of it above and half below.
QSizeF chipSize(const ItemChip& c, double textPx, double iconPx) {
  const QFontMetricsF fm(itemFont(textPx));
  const double pad = std::max(2.0, textPx * 0.4);
  const double h = std::max(fm.height(), c.icon.isEmpty() ? 0.0 : iconPx) + pad;
  double w = fm.horizontalAdvance(c.text) + 2 * pad;
  if (!c.icon.isEmpty()) w += iconPx + pad / 2;
  return {w, h};
}
}  // namespace

QSizeF LayoutItemLook::sizeHint() const {
  switch (shape) {
    case Shape::Nothing:
      return {0, 0};
    case Shape::Label: {
      const QFontMetricsF fm(itemFont(textPx));
      return {fm.horizontalAdvance(text) + 2, fm.height()};
    }
    case Shape::IconBox:
      return {box, box};
    case Shape::BareIcon:
      return {box, box};
    case Shape::Chips: {
      double w = 0, h = 0;
      // The widest chip gives the width. Each chip adds its height and a gap of 2, the last one
      // too: heights 12 and 14 make 30. `paint` steps down by the same amount.
      for (const ItemChip& c : chips) {
        const QSizeF s = chipSize(c, textPx, chipIconPx);
        w = std::max(w, s.width());
        h += s.height() + 2;
      }
      return {w, h};
    }
  }
  return {0, 0};
}

// An icon box has neither text nor chips and gives an empty string; `describe` then falls back to
// the target's name.
QString LayoutItemLook::accessibleText() const {
  if (shape == Shape::Label) return text;
  if (!spoken.isEmpty()) return spoken;
  QStringList parts;
  for (const ItemChip& c : chips) parts << (c.spoken.isEmpty() ? c.text : c.spoken);
  return parts.join(QStringLiteral(", "));
}

LayoutItemLook LayoutItemLooks::of(const LookInput& in) {
  if (!in.element || !in.target) return {};
  const Sizes sz{in.element->size, in.zoom};
  const QString& kind = in.element->kind;
  // Must come before the test for an empty target, because a link to a screen may have no record
  // and still has to be shown.
  if (kind == QLatin1String("layouts")) return sceneOrLinkLook(in, sz);
  if (in.target->empty()) return {};
  if (kind == QLatin1String("points")) return pointLook(in, sz);
  if (kind == QLatin1String("groups")) return groupLook(in, sz);
  if (kind == QLatin1String("scenes")) return sceneOrLinkLook(in, sz);
  return {};
}

QStringList LayoutItemLooks::sheetTypes(const QString& kind, const bj::object& info, bool admin) {
  QStringList types{QStringLiteral("Switch"), QStringLiteral("Level"),   QStringLiteral("LevelSw"),
                    QStringLiteral("Ac"),     QStringLiteral("Apu"),     QStringLiteral("Hrv"),
                    QStringLiteral("Rgbw"),   QStringLiteral("Shutter"), QStringLiteral("Lock"),
                    QStringLiteral("Dehumi"), QStringLiteral("Chiller")};
  // For this type the right is tied to the point's own "op_cap"; a missing flag counts as false.
  if (kind == QLatin1String("points") && admin && json::getBool(info, "op_cap").value_or(false))
    types << QStringLiteral("Refrige");
  return types;
}

// Draws from (0, 0) in the widget's own coordinates and reads nothing but the look, so anything
// that changes the picture must be a field of it, or the comparison in `relook` will miss the
// change.
void LayoutItemLooks::paint(QPainter& p, const LayoutItemLook& l) {
  using Shape = LayoutItemLook::Shape;
  p.setRenderHint(QPainter::Antialiasing);
  switch (l.shape) {
    case Shape::Nothing:
      return;
    case Shape::Label: {
      p.setFont(itemFont(l.textPx));
      p.setPen(ZelmoColors::fontBlack);
      p.drawText(QRectF(QPointF(0, 0), l.sizeHint()), Qt::AlignLeft | Qt::AlignVCenter, l.text);
      return;
    }
    case Shape::BareIcon:
      tilepaint::icon(p, QRectF(0, 0, l.box, l.box), l.icon, l.iconColor);
      return;
    case Shape::IconBox: {
      const QRectF box(0, 0, l.box, l.box);
      // Capped at half the side, which makes small boxes round: 26 px with radius 20 is drawn with
      // 13, a full disc, while 48 px keeps 20 and is a rounded square.
      const double r = std::min(l.radius, l.box / 2);
      p.setPen(Qt::NoPen);
      p.setBrush(l.fill);
      p.drawRoundedRect(box, r, r);
      // A fifth of the side is left free on each edge, so the icon takes the middle 60 percent.
      tilepaint::icon(p, box.adjusted(l.box * 0.2, l.box * 0.2, -l.box * 0.2, -l.box * 0.2), l.icon, l.iconColor);
      double y = 0;
      // Badges go down the left edge, while the master mark takes the top right corner and the
      // defrost mark the bottom right. They are drawn after the icon and so lie over it.
      for (const Badge& b : l.badges) {
        const QRectF c(0, y, l.badgeSize, l.badgeSize);
        p.setPen(Qt::NoPen);
        p.setBrush(b.background);
        p.drawEllipse(c);
        tilepaint::icon(p, c.adjusted(c.width() * 0.2, c.width() * 0.2, -c.width() * 0.2, -c.width() * 0.2), kWarning,
                        b.foreground);
        y += l.badgeSize;
      }
      if (l.chMaster)
        tilepaint::icon(p, QRectF(l.box - l.chMasterSize, 0, l.chMasterSize, l.chMasterSize),
                        QStringLiteral("assets/icons/ch_master.svg"), QColor());
      if (l.defrost) {
        const QRectF c(l.box - l.defrostSize, l.box - l.defrostSize, l.defrostSize, l.defrostSize);
        p.setPen(Qt::NoPen);
        p.setBrush(ZelmoColors::background);
        p.drawEllipse(c);
        tilepaint::icon(p, c.adjusted(c.width() * 0.15, c.width() * 0.15, -c.width() * 0.15, -c.width() * 0.15),
                        QStringLiteral("assets/icons/defrost.svg"), ZelmoColors::cool);
      }
      return;
    }
    case Shape::Chips: {
      double y = 0;
      const QFont f = itemFont(l.textPx);
      for (const ItemChip& c : l.chips) {
        const QSizeF s = chipSize(c, l.textPx, l.chipIconPx);
        const QRectF r(0, y, s.width(), s.height());
        const double rad = std::min(l.radius, s.height() / 2);
        p.setPen(Qt::NoPen);
        p.setBrush(c.background);
        p.drawRoundedRect(r, rad, rad);
        // Must stay the same formula as in `chipSize`, or the text no longer fits the measured
        // chip.
        const double pad = std::max(2.0, l.textPx * 0.4);
        double x = pad;
        if (!c.icon.isEmpty()) {
          tilepaint::icon(p, QRectF(x, y + (s.height() - l.chipIconPx) / 2, l.chipIconPx, l.chipIconPx), c.icon,
                          c.foreground);
          x += l.chipIconPx + pad / 2;
        }
        p.setFont(f);
        p.setPen(c.foreground);
        p.drawText(QRectF(x, y, s.width() - x, s.height()), Qt::AlignLeft | Qt::AlignVCenter, c.text);
        y += s.height() + 2;
      }
      return;
    }
  }
}

}  // namespace layout

using namespace layout;

NewLayoutItems::NewLayoutItems(ZelmoController* controller, Element element, Observable<QString>* screenHolder,
                               double zoom, QWidget* parent)
    : QWidget(parent),
      m_element(std::move(element)),
      m_screenHolder(screenHolder),
      m_controller(controller),
      m_zoom(zoom) {
  // Reads the member, since the parameter `element` has been moved from by now. The name has the
  // form "layoutItem:kind:target:name".
  setObjectName(QStringLiteral("layoutItem:%1:%2:%3").arg(m_element.kind, m_element.targetId, m_element.name));
  setAccessibleRole(this, QAccessible::StaticText);
  setAttribute(Qt::WA_TranslucentBackground);
  ZelmoController* c = m_controller;
  // Read once: the sheet types are fixed for the life of the widget and do not follow a later
  // change of account or record.
  const bool admin = c && c->model().accountClass() == QLatin1String("Admin");
  const auto info = c ? c->model().pointData(m_element.targetId) : nullptr;
  // Has to be filled before the bindings below, because `apply` leads to `relook`, which asks
  // `hasBtmSheet`.
  m_sheetTypes = LayoutItemLooks::sheetTypes(m_element.kind, info ? *info : bj::object{}, admin);
  // The lambdas below keep their own copy of the id.
  const QString id = m_element.targetId;
  if (c && (m_element.kind == QLatin1String("points") || m_element.kind == QLatin1String("groups")))
    followLiveness(this, c);
  // The holder is looked up through a lambda, so that it can be fetched anew after the lists are
  // reloaded.
  if (c && m_element.kind == QLatin1String("points")) {
    bindReloaded(
        c, &ZelmoController::listsReloaded, [c, id] { return c->model().getPointStatusProvider(id); }, this,
        [this](const StateMap& s) { apply(s); });
  } else if (c && m_element.kind == QLatin1String("groups")) {
    bindReloaded(
        c, &ZelmoController::listsReloaded, [c, id] { return c->model().getGroupStatusProvider(id); }, this,
        [this](const StateMap& s) { apply(s); });
  } else {
    // Scenes, links and items without a controller follow no status holder, so their first look is
    // made here.
    relook();
  }
}

// Counts each status that arrives, even if the look stays the same; `lookChanges` counts those
// that made a difference.
void NewLayoutItems::apply(const StateMap& status) {
  ++m_statusChanges;
  m_status = status;
  relook();
}

void NewLayoutItems::setZoom(double zoom) {
  if (zoom == m_zoom) return;
  m_zoom = zoom;
  relook();
}

void NewLayoutItems::relook() {
  ZelmoController* c = m_controller;
  // The target record: the point's info, else the group's, else the scene's.
  bj::object target;
  // Without a controller the target stays empty, and only a screen link still shows something.
  if (c) {
    if (auto info = c->model().pointData(m_element.targetId); info && !info->empty())
      target = *info;
    else if (bj::object g = c->model().groupData(m_element.targetId); !g.empty())
      target = std::move(g);
    else
      target = c->model().sceneData(m_element.targetId);
  }
  // Scenes and links get a null status, as nothing binds one for them.
  const bool live = m_element.kind == QLatin1String("points") || m_element.kind == QLatin1String("groups");
  // The input only borrows pointers to the local `target` and to members, so it must not outlive
  // this call; the look that comes back holds its own values.
  LookInput in;
  in.element = &m_element;
  in.target = &target;
  in.status = live && m_status ? m_status.get() : nullptr;
  in.zoom = m_zoom;
  in.opensPointSheet = hasBtmSheet(json::stringOr(target, "type"));
  in.controller = c;
  LayoutItemLook next = LayoutItemLooks::of(in);
  // Moving comes before the early return because the position is not part of the look: a hidden
  // item keeps an equal look at a new zoom but still has to move.
  const QPoint at(int(std::lround(m_element.pos.x() * m_zoom)), int(std::lround(m_element.pos.y() * m_zoom)));
  if (pos() != at) move(at);
  // The first look always passes, even if it equals the default `Nothing`; otherwise the
  // visibility, size and names below would never be set for it.
  if (next == m_look && m_lookChanges > 0) return;
  m_look = std::move(next);
  ++m_lookChanges;
  const QSizeF s = m_look.sizeHint();
  // Whole pixels; a zoom reached by steps of 0.1 carries a rounding error far below 1e-6.
  resize(std::max(1, int(std::ceil(s.width() - 1e-6))), std::max(1, int(std::ceil(s.height() - 1e-6))));
  setVisible(m_look.shape != LayoutItemLook::Shape::Nothing);
  setCursor(m_look.tap == Tap::None ? Qt::ArrowCursor : Qt::PointingHandCursor);
  m_recordName = json::stringOr(target, "name");
  describe();
  update();
}

// Sets focus, role and names together, and runs again when the look, the key stop or the given
// name changes, so that the three stay in step.
void NewLayoutItems::describe() {
  // An item that does something is a button that the keyboard reaches: one per target.
  const bool button = m_look.tap != Tap::None && m_keyStop;
  setFocusPolicy(button ? Qt::StrongFocus : Qt::NoFocus);
  setAccessibleRole(this, button ? QAccessible::PushButton : QAccessible::StaticText);
  // The button and an icon are named by what they stand for; the rest by what they show.
  const QString words = button ? QString() : m_look.accessibleText();
  // The name from the record wins; the one given by `setTargetName` is used only when the record
  // has none.
  const QString targetName = m_recordName.isEmpty() ? m_targetName : displayLocale().getWord(m_recordName);
  setAccessibleName(!words.isEmpty() ? words : targetName);
  // What the icon's colours and badges show, said after the name.
  setAccessibleDescription(m_look.state);
}

void NewLayoutItems::setKeyStop(bool stop) {
  if (stop == m_keyStop) return;
  m_keyStop = stop;
  describe();
}

void NewLayoutItems::setTargetName(const QString& name) {
  if (name == m_targetName) return;
  m_targetName = name;
  describe();
}

void NewLayoutItems::paintEvent(QPaintEvent*) {
  ++m_paints;
  QPainter p(this);
  LayoutItemLooks::paint(p, m_look);
  // Drawn last so that it lies over the look, and 1 px inside the edge so that it is not cut off.
  if (hasFocus()) ControlPaint::focusRing(p, QRectF(rect()).adjusted(1, 1, -1, -1), 4);
}

void NewLayoutItems::mousePressEvent(QMouseEvent* e) {
  m_pressed = e->button() == Qt::LeftButton;
  if (m_look.tap == Tap::None) e->ignore();  // the canvas pans from here
}

void NewLayoutItems::mouseReleaseEvent(QMouseEvent* e) {
  // Clears the flag on every path, so one press can lead to at most one action.
  const bool was = std::exchange(m_pressed, false);
  // Letting go outside the item cancels the tap.
  if (!was || !rect().contains(e->position().toPoint())) return;
  if (m_look.tap == Tap::None) {
    e->ignore();
    return;
  }
  accessiblePress();
}

void NewLayoutItems::keyPressEvent(QKeyEvent* e) {
  const bool activate = e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter || e->key() == Qt::Key_Space;
  // A held key acts only once, as its repeats go to the base class; otherwise holding Enter would
  // run a scene again and again.
  if (!activate || m_look.tap == Tap::None || e->isAutoRepeat()) {
    QWidget::keyPressEvent(e);
    return;
  }
  accessiblePress();
}

void NewLayoutItems::accessiblePress() {
  switch (m_look.tap) {
    case Tap::None:
      break;
    case Tap::PointSheet:
      pointsBtmSheet();
      break;
    case Tap::GroupSheet:
      groupBtmSheet();
      break;
    case Tap::RunScene:
      runScene();
      break;
    case Tap::SelectScreen:
      // Only the holder's value is set; showing the other screen is left to whoever follows it.
      // The holder may be gone by now, which the pointer tells.
      if (m_screenHolder) m_screenHolder->set(m_element.targetId);
      break;
  }
}

void NewLayoutItems::pointsBtmSheet() { SheetRoutes::open(SheetRoute::Point, this, m_element.targetId); }

void NewLayoutItems::groupBtmSheet() { SheetRoutes::open(SheetRoute::LayoutGroup, this, m_element.targetId); }

void NewLayoutItems::runScene() {
  // The lambda captures nothing and takes its data as parameters, which the coroutine keeps a copy
  // of. Captures would be lost with the temporary lambda at the first suspension.
  launch([](QPointer<NewLayoutItems> self, QPointer<ZelmoController> c, QString id) -> QCoro::Task<void> {
    // The outcome if the controller is already gone: reported as not sent, through the same
    // dialogs as other results.
    Sent sent = Sent::notSent(QString::fromLatin1(not_sent::kOffline));
    if (c) sent = co_await c->equipment().executeScene(id);
    // Unknown: the scene may have run; the plan shows what the controller holds once the
    // link is back.
    if (!sent) qCWarning(lcUi) << "scene" << id << "not run:" << sent.word();
    // The widget may have been destroyed while the command was awaited, so it is tested before it
    // serves as the dialog's parent. The warning above needs no widget and is logged either way.
    if (!self) co_return;
    const QString said = outcomeWordKey(sent, QStringLiteral("scene_success"), QStringLiteral("scene_fail"));
    if (isErrorOutcome(sent.kind()))
      co_await ZelmoDialog::error(self, said);
    else
      co_await ZelmoDialog::message(self, said);
  }(this, m_controller, m_element.targetId));
}

}  // namespace zelmo
