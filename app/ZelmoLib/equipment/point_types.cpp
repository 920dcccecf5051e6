/*
 * Turns a point's JSON information into what an operation screen needs: controls, option keys with
 * icons and words, set-point bounds, and the values sent back. deviceControls() filters one table
 * by type and account and drops an option control for which optionList() has nothing to offer.
 * setpointKey() chooses between the cooling and heating set point for both shownSetpoint() and
 * setpointTarget(), while readGauge() supplies the bounds and step that tapPlus() and tapMinus()
 * obey. Words and the temperature unit come from displayLocale(), so those results depend on its
 * state as well as on the arguments.
 */
#include "ZelmoLib/equipment/point_types.h"

#include <algorithm>
#include <cmath>

#include "ZelmoLib/words/display_locale.h"
#include "ZelmoLib/json_util.h"
#include "ZelmoLib/words/number_text.h"
#include "ZelmoLib/icon_names.h"

namespace zelmo::equip {

namespace {

bool isText(const bj::object& o, std::string_view key, std::string_view text) {
  const auto s = json::asStringView(json::member(o, key) ? *json::member(o, key) : bj::value());
  return s && *s == text;
}

std::string capKey(const QString& attr) { return json::toStd(attr + QStringLiteral("_cap")); }

// The whole-number value of a JSON number, when it is one.
std::optional<long long> wholeNumber(const bj::value& v) {
  const auto n = json::asNumber(v);
  // The size limit keeps the cast in range, and the finite test shuts out NaN and infinity. 3.0
  // gives 3; 2.5 gives none.
  if (!n || !std::isfinite(*n) || std::floor(*n) != *n || std::fabs(*n) > 1e9) return std::nullopt;
  return static_cast<long long>(*n);
}

void removeKeys(QStringList& list, std::initializer_list<const char*> keys) {
  for (const char* k : keys) list.removeAll(QLatin1String(k));
}

// Keys of `cap` whose value is true and that `kind` has an icon for, in map order.
QStringList trueKeys(const bj::object* cap, const QString& kind) {
  QStringList out;
  const IconMap* icons = IconNames::getIconMap(kind);
  if (!cap || !icons) return out;
  for (const auto& kv : *cap) {
    const QString key = json::toQ(kv.key());
    if (kv.value().is_bool() && kv.value().get_bool() && icons->contains(key) && !out.contains(key)) out << key;
  }
  return out;
}

// The icon kind a fan step of this point is drawn from: "fanstep" and the step count.
QString fanKind(const bj::object& info) {
  // Only the count under "S" is used: {"S": 3} gives "fanstep3". A missing or fractional count
  // gives an empty kind.
  const bj::object* cap = json::getObject(info, "fanstep_cap");
  const bj::value* s = cap ? json::member(*cap, "S") : nullptr;
  const auto n = s ? wholeNumber(*s) : std::nullopt;
  return n ? QStringLiteral("fanstep%1").arg(*n) : QString();
}

// Extra conditions a table row can carry. A new one also needs a case in holds(), since a value
// without a case ends in false there and its rows would not show.
enum class When { Always, Admin, AdminNoIr, FilterOn, SpOp, ApuManual };

struct Row {
  const char* type;
  Control control;
  const char* attr;
  bool inRow;
  When when;
};

// The device operation page by type, top to bottom.
constexpr Row kDeviceRows[] = {
    {"Ac", Control::SetpointOrIcon, "", false, When::Always},
    {"Ac", Control::Stat, "stat", true, When::Always},
    {"Ac", Control::Option, "mode", true, When::Always},
    {"Ac", Control::Option, "fanstep", true, When::Always},
    {"Ac", Control::Option, "flap", true, When::Always},
    {"Ac", Control::Option, "flap2", true, When::Always},
    {"Ac", Control::OffTimer, "off_timer", false, When::AdminNoIr},
    {"Ac", Control::FilterReset, "cl_filter", false, When::FilterOn},

    {"Chiller", Control::SetpointOrIcon, "", false, When::Always},
    {"Chiller", Control::Stat, "stat", true, When::Always},
    {"Chiller", Control::Option, "mode", true, When::Always},
    {"Chiller", Control::OffTimer, "off_timer", false, When::Always},

    {"Refrige", Control::SetpointOrIcon, "", false, When::Always},
    {"Refrige", Control::Stat, "stat", true, When::Always},
    {"Refrige", Control::Defrost, "defrost", true, When::Always},

    {"Switch", Control::Icon, "", false, When::Always},
    {"Switch", Control::Stat, "stat", true, When::Always},
    {"Switch", Control::OffTimer, "off_timer", false, When::Admin},

    {"Level", Control::Icon, "", false, When::Always},
    {"Level", Control::Slider, "av", false, When::Always},

    {"LevelSw", Control::Icon, "", false, When::Always},
    {"LevelSw", Control::Stat, "stat", true, When::Always},
    {"LevelSw", Control::Slider, "av", false, When::Always},
    {"LevelSw", Control::OffTimer, "off_timer", false, When::Admin},

    {"Rgbw", Control::Icon, "", false, When::Always},
    {"Rgbw", Control::Stat, "stat", true, When::Always},
    {"Rgbw", Control::Rgbw, "rgbw", true, When::Always},
    {"Rgbw", Control::OffTimer, "off_timer", false, When::Admin},

    {"Shutter", Control::Icon, "", false, When::Always},
    {"Shutter", Control::Shutter, "shutter", true, When::Always},

    {"Lock", Control::Icon, "", false, When::Always},
    {"Lock", Control::Lock, "lock", true, When::Always},

    {"Dehumi", Control::Icon, "", false, When::Always},
    {"Dehumi", Control::Stat, "stat", true, When::Always},
    {"Dehumi", Control::Option, "fanstep", true, When::Always},
    {"Dehumi", Control::OffTimer, "off_timer", false, When::Admin},
    {"Dehumi", Control::Slider, "hum_sp", false, When::SpOp},

    {"Hrv", Control::Icon, "", false, When::Always},
    {"Hrv", Control::Stat, "stat", true, When::Always},
    {"Hrv", Control::Option, "vmode", true, When::Always},
    {"Hrv", Control::Option, "vamount", true, When::Always},
    {"Hrv", Control::Option, "freshup", true, When::Always},
    {"Hrv", Control::OffTimer, "off_timer", false, When::Admin},

    {"Apu", Control::Icon, "", false, When::Always},
    {"Apu", Control::Stat, "stat", true, When::Always},
    {"Apu", Control::Option, "apu_mode", true, When::Always},
    {"Apu", Control::Option, "fanstep", true, When::ApuManual},
    {"Apu", Control::OffTimer, "off_timer", false, When::Admin},
    {"Apu", Control::FilterReset, "cl_filter", false, When::FilterOn},
};

bool holds(When when, const bj::object& info, const Account& a) {
  switch (when) {
    case When::Always:
      return true;
    case When::Admin:
      return a.admin;
    case When::AdminNoIr:
      return a.admin && !json::isTrue(info, "ir");
    case When::FilterOn:
      return isText(info, "filter", "on");
    case When::SpOp:
      return a.allowSpOp;
    case When::ApuManual:
      return isText(info, "apu_mode", "MA");
  }
  return false;
}

// Reads [low, high] of `key` into `out` in order; stops at the first value that is not a
// number, keeping what was not read. False when it stopped early.
std::optional<double> numberAt(const bj::object& info, std::string_view key, std::size_t i) {
  const bj::array* a = json::getArray(info, key);
  const bj::value* v = a ? json::at(*a, i) : nullptr;
  return v ? json::asNumber(*v) : std::nullopt;
}

// low is written before the second element is looked at, so both outputs must hold usable defaults
// beforehand. With [20, null] and defaults 18 and 30 the result is 20 and 30, and the return is
// false.
bool readPair(const bj::object& info, std::string_view key, double& low, double& high) {
  const bj::array* a = json::getArray(info, key);
  const bj::value* first = a ? json::at(*a, 0) : nullptr;
  const auto lo = first ? json::asNumber(*first) : std::nullopt;
  if (!lo) return false;
  low = *lo;
  const bj::value* second = json::at(*a, 1);
  const auto hi = second ? json::asNumber(*second) : std::nullopt;
  if (!hi) return false;
  high = *hi;
  return true;
}

}  // namespace

QString typeOf(const bj::object& info) { return json::stringOr(info, "type"); }

bool isOperable(const QString& type, const bj::object& info, bool admin) {
  static const QStringList kTypes = {"Switch",  "Level", "LevelSw", "Ac",  "Hrv",    "Rgbw",
                                     "Shutter", "Lock",  "Dehumi",  "Apu", "Chiller"};
  if (kTypes.contains(type)) return true;
  return type == QLatin1String("Refrige") && admin && json::isTrue(info, "op_cap");
}

bool hasOperationTime(const QString& type) {
  // The equipment that runs, and the status points that watch whether equipment runs.
  static const QStringList kTypes = {"Ac", "Chiller", "Hrv",     "Apu",  "Dehumi", "Refrige",
                                     "Cu", "Switch",  "LevelSw", "Rgbw", "Status"};
  return kTypes.contains(type);
}

QString valueText(const bj::value* v) {
  if (!v) return {};
  if (const auto s = json::asString(*v)) return *s;
  // Boost.JSON stores a number as int64, uint64 or double, and each get_ call needs its own kind,
  // so all three are tested. Null, arrays and objects fall through to empty text.
  if (v->is_int64()) return QString::number(v->get_int64());
  if (v->is_uint64()) return QString::number(v->get_uint64());
  if (v->is_double()) return QString::fromStdString(doubleText(v->get_double()));
  if (v->is_bool()) return v->get_bool() ? QStringLiteral("true") : QStringLiteral("false");
  return {};
}

QString avText(const bj::value* av, const bj::object& info) {
  const std::optional<double> n = av ? json::asNumber(*av) : std::nullopt;
  const std::optional<std::int64_t> ndp = json::getInt(info, "ndp");
  // A missing "ndp", one of 7, or a non-finite number falls back to valueText(), which also turns
  // a missing value into empty text.
  if (!n || !ndp || *ndp < 0 || *ndp > 6 || !std::isfinite(*n)) return valueText(av);
  return QString::fromStdString(fixedText(*n, int(*ndp)));
}

QString keyText(const bj::value* v) {
  if (v && v->is_double())
    if (const auto n = wholeNumber(*v)) return QString::number(*n);
  return valueText(v);
}

QString realText(double v) { return QString::fromStdString(doubleText(v)); }

QStringList optionList(const QString& attr, const bj::object& info, const QString& type, bool allowModeOp) {
  if (attr == QLatin1String("freshup")) return {QStringLiteral("off"), QStringLiteral("on")};
  const bj::object* cap = json::getObject(info, capKey(attr));
  // The mode permission empties these three lists, which in turn makes deviceControls() drop their
  // rows; the other attributes ignore it.
  if (attr == QLatin1String("mode") || attr == QLatin1String("vmode") || attr == QLatin1String("apu_mode"))
    return allowModeOp ? trueKeys(cap, attr) : QStringList();
  if (attr == QLatin1String("vamount")) return trueKeys(cap, attr);
  QStringList out;
  if (!cap) return out;
  if (attr == QLatin1String("fanstep")) {
    // Each entry holding a whole number above 1 names an icon kind, and the keys of those kinds
    // are merged without duplicates. {"S": 3, "Q": true} takes the keys of "fanstep3"; "Q" itself
    // adds nothing and only matters in the removal below.
    for (const auto& kv : *cap) {
      const auto n = json::asNumber(kv.value());
      if (!n || *n <= 1) continue;
      const auto whole = wholeNumber(kv.value());
      const IconMap* icons = whole ? IconNames::getIconMap(QStringLiteral("fanstep%1").arg(*whole)) : nullptr;
      if (!icons) continue;
      for (const QString& k : icons->keys())
        if (!out.contains(k)) out << k;
    }
    if (!json::isTrue(*cap, "Q")) removeKeys(out, {"Q"});
    if (type == QLatin1String("Apu")) removeKeys(out, {"A"});
    return out;
  }
  if (attr == QLatin1String("flap") || attr == QLatin1String("flap2")) {
    const IconMap* icons = IconNames::getIconMap(attr);
    // One positive number in the map brings in the attribute's whole key set; without one the list
    // stays empty and the control is not shown. Keys that do not apply are taken out afterwards.
    for (const auto& kv : *cap) {
      const auto n = json::asNumber(kv.value());
      if (!n || *n <= 0 || !icons) continue;
      for (const QString& k : icons->keys())
        if (!out.contains(k)) out << k;
    }
    // "D" equal to 1 drops the numbered positions; any other or missing "D" drops "N" instead. So
    // {"D": 5, "A": true} loses "N" and "S", and {"D": 1, "S": true} loses the digits and "A".
    const auto d = json::getNumber(*cap, "D");
    if (d && *d == 1)
      removeKeys(out, {"0", "1", "2", "3", "4"});
    else
      removeKeys(out, {"N"});
    if (!json::isTrue(*cap, "S")) removeKeys(out, {"S"});
    if (!json::isTrue(*cap, "A")) removeKeys(out, {"A"});
    return out;
  }
  return out;
}

std::optional<QString> optionIcon(const QString& attr, const QString& key, const bj::object& info) {
  if (attr == QLatin1String("freshup")) {
    if (key == QLatin1String("off")) return QStringLiteral("assets/icons/freshup_default.svg");
    if (key == QLatin1String("on")) return QStringLiteral("assets/icons/freshup_selected.svg");
    return std::nullopt;
  }
  // Only the fan needs the point's information, as its icon kind includes the step count; for
  // other attributes the name is itself the kind.
  const QString kind = attr == QLatin1String("fanstep") ? fanKind(info) : attr;
  return IconNames::getIcon(kind, key);
}

QString optionWord(const QString& attr, const QString& key) {
  QString wordKey = key;
  if (attr == QLatin1String("fanstep") || attr == QLatin1String("vamount")) {
    // The bare "H" is the word key of a mode, so the fan speed looks up "fH" instead. Keys such as
    // "L" and "M" are looked up unchanged.
    if (key == QLatin1String("H") || key == QLatin1String("A") || key == QLatin1String("Q"))
      wordKey = QLatin1Char('f') + key;
  } else if (attr == QLatin1String("vmode")) {
    wordKey = QLatin1Char('v') + key;
  } else if (attr == QLatin1String("flap") || attr == QLatin1String("flap2")) {
    if (key.size() == 1 && key.at(0).isDigit())
      return displayLocale().getWord(QStringLiteral("flap_pos")) + QLatin1Char(' ') + key;
    if (key != QLatin1String("A")) return key;
  }
  const QString word = displayLocale().getWord(wordKey);
  return word.isEmpty() ? key : word;
}

std::optional<QString> attributeValueWord(const QString& attr, const QString& value) {
  // Attribute -> the values it has words for -> their word keys.
  using Words = std::vector<std::pair<const char*, const char*>>;
  static const Words kModes{{"C", "C"}, {"H", "H"}, {"F", "F"}, {"D", "D"}, {"A", "A"}, {"T", "T"}};
  // Keyed by attribute first because one value can need different words: "H" looks up "H" under
  // "mode" but "fH" under "fanstep".
  static const std::vector<std::pair<const char*, Words>> kValues{
      {"mode", kModes},
      {"actual_mode", kModes},
      {"wmode", {{"C", "C"}, {"H", "H"}}},
      {"fanstep", {{"L", "L"}, {"LM", "LM"}, {"M", "M"}, {"MH", "MH"}, {"H", "fH"}, {"A", "fA"}, {"Q", "fQ"}}},
      {"vamount", {{"L", "L"}, {"H", "fH"}, {"A", "fA"}}},
      {"hum", {{"L", "L"}, {"M", "M"}, {"H", "fH"}}},
      {"bvent", {{"L", "L"}, {"H", "fH"}}},
      {"vmode", {{"A", "vA"}, {"HX", "vHX"}, {"S", "vS"}}},
      {"apu_mode", {{"MA", "MA"}, {"AA", "AA"}, {"ECO", "ECO"}, {"PET", "PET"}, {"CRC", "CRC"}}},
      {"flap", {{"A", "A"}}},
      {"flap2", {{"A", "A"}}},
  };
  if ((attr == QLatin1String("flap") || attr == QLatin1String("flap2")) && value.size() == 1 && value[0] >= u'0' &&
      value[0] <= u'4')
    return optionWord(attr, value);
  // Looks a word up strictly: optionWord() falls back on the key, but here the lack of a word
  // reaches the caller as none.
  const auto known = [](const QString& key) -> std::optional<QString> {
    const QString word = displayLocale().getWord(key);
    // The word table gives the key itself for a key it lacks.
    if (word.isEmpty() || word == key) return std::nullopt;
    return word;
  };
  for (const auto& [a, words] : kValues) {
    if (attr != QLatin1String(a)) continue;
    for (const auto& [v, key] : words)
      if (value == QLatin1String(v)) return known(QString::fromLatin1(key));
  }
  // A value absent from its attribute's table still gets here, so "off" is looked up under
  // "fanstep" just as under an attribute with no table.
  for (const char* state : {"on", "off", "open", "close"})
    if (value == QLatin1String(state)) return known(value);
  return std::nullopt;
}

bj::value optionWireValue(const QString& attr, const QString& key) {
  // Subtracting the code of '0' turns "3" into the integer 3. A digit above 4 is outside the range
  // and goes out as text, like "A" or "S".
  if ((attr == QLatin1String("flap") || attr == QLatin1String("flap2")) && key.size() == 1 && key[0] >= '0' &&
      key[0] <= '4')
    return static_cast<std::int64_t>(key[0].unicode() - '0');
  return json::fromQ(key);
}

bool offTimerStart(const bj::object& info) {
  const bj::value* v = json::member(info, "off_timer");
  if (!v) return false;
  // Any text other than "off" counts as on; a value that is neither text nor boolean counts as
  // off.
  if (const auto s = json::asStringView(*v)) return *s != "off";
  if (v->is_bool()) return v->get_bool();
  return false;
}

std::optional<bj::value> offTimerWire(const bj::object& info, bool on) {
  const bj::value* v = json::member(info, "off_timer");
  if (!v) return std::nullopt;
  // The answer takes the form the point itself uses, so a point that reports text is not sent a
  // boolean, nor the reverse.
  if (v->is_string()) return bj::value(on ? "on" : "off");
  if (v->is_bool()) return bj::value(on);
  return std::nullopt;
}

std::vector<ControlSpec> deviceControls(const QString& type, const bj::object& info, const Account& account) {
  std::vector<ControlSpec> out;
  for (const Row& r : kDeviceRows) {
    if (type != QLatin1String(r.type) || !holds(r.when, info, account)) continue;
    const QString attr = QLatin1String(r.attr);
    // Without mode permission the list for "mode" is empty, so an "Ac" page loses that control but
    // can keep "fanstep".
    if (r.control == Control::Option && optionList(attr, info, type, account.allowModeOp).isEmpty()) continue;
    out.push_back({r.control, attr, r.inRow});
  }
  return out;
}

StateMap drawnStatus(const QString& type, const StateMap& status) {
  // A null status is handed back before the copy below would dereference it, and other types go on
  // sharing the same map.
  if (type != QLatin1String("Refrige") || !status) return status;
  auto copy = std::make_shared<bj::object>(*status);
  (*copy)["mode"] = "C";
  return copy;
}

// ---- the set point a unit shows ----

std::optional<QString> setpointKey(const QString& type, const bj::object& status) {
  if (type == QLatin1String("Refrige")) return QStringLiteral("csp");
  const QString mode = json::stringOr(status, "mode");
  const QString running = mode == QLatin1String("A") ? json::stringOr(status, "actual_mode") : mode;
  if (running == QLatin1String("C")) return QStringLiteral("csp");
  // The test for automatic mode separates two fan cases: "A" running "F" gives "hsp", while a unit
  // set to "F" itself gives none.
  if (running == QLatin1String("H") || (mode == QLatin1String("A") && running == QLatin1String("F")))
    return QStringLiteral("hsp");
  return std::nullopt;
}

std::optional<double> shownSetpoint(const QString& type, const bj::object& point) {
  if (!json::isTrue(point, "sp_cap")) return std::nullopt;
  const std::optional<QString> key = setpointKey(type, point);
  return key ? json::getNumber(point, json::toStd(*key)) : std::nullopt;
}

// ---- the set-point gauge ----

SetpointTarget setpointTarget(const QString& type, const bj::object& info) {
  if (!json::isTrue(info, "sp_cap")) return {};
  const std::optional<QString> key = setpointKey(type, info);
  if (!key) return {};
  // The key is kept even when no number is stored under it, so the gauge still knows what it
  // edits; shownSetpoint() gives none in that case.
  return {key, json::getNumber(info, json::toStd(*key)).value_or(0)};
}

bool showsSetpointPanel(const QString& type, const bj::object& info, const bj::object& live, bool allowSpOp) {
  if (!allowSpOp || !json::isTrue(info, "sp_cap")) return false;
  // The capability comes from the information but the mode from the live status. Only the set mode
  // counts: "A" shows the panel whatever "actual_mode" says.
  const QString mode = type == QLatin1String("Refrige") ? QStringLiteral("C") : json::stringOr(live, "mode");
  return mode == QLatin1String("C") || mode == QLatin1String("H") || mode == QLatin1String("A");
}

Gauge readGauge(const QString& type, const bj::object& info) {
  Gauge g;
  g.water = type == QLatin1String("Chiller");
  g.room = json::getNumber(info, g.water ? "wtemp" : "temp");
  // The gauge follows the running mode, not the set one that setpointKey() starts from. A unit set
  // to cool that only moves air is drawn as Fan while its set point stays "csp".
  const QString actual = type == QLatin1String("Refrige") ? QStringLiteral("C") : json::stringOr(info, "actual_mode");
  g.decimals = displayLocale().tempUnit() != QLatin1String("F");
  // A missing step gets the smallest step the gauge allows.
  g.step = json::getNumber(info, "sp_step").value_or(0);
  // The negated comparison also catches NaN. A step of 0.1 becomes 0.5, and in °F the next line
  // raises that to 1.
  if (!(g.step >= 0.5)) g.step = 0.5;
  if (!g.decimals && g.step < 1) g.step = 1;
  if (actual == QLatin1String("C")) {
    g.mode = GaugeMode::Cool;
    // A missing "csp_limit_valid" selects the plain range. If the chosen array is absent,
    // readPair() leaves the defaults 18 and 30 in place.
    readPair(info, json::isTrue(info, "csp_limit_valid") ? "csp_limit" : "csp_range", g.lower, g.upper);
  } else if (actual == QLatin1String("H")) {
    g.mode = GaugeMode::Heat;
    const auto valid = json::getBool(info, "hsp_limit_valid");
    // Heating needs the flag to be present: with no "hsp_limit_valid" neither array is read and
    // the defaults stand.
    if (valid) readPair(info, *valid ? "hsp_limit" : "hsp_range", g.lower, g.upper);
  } else if (actual == QLatin1String("F")) {
    g.mode = GaugeMode::Fan;
    // Lower bound from the cooling range, upper from the heating range, read in that order.
    if (const auto lo = numberAt(info, "csp_range", 0)) {
      g.lower = *lo;
      if (const auto hi = numberAt(info, "hsp_range", 1)) g.upper = *hi;
    }
  }
  // Converted after every branch, so bounds read from the point and untouched defaults both end in
  // the display unit. The room value is left as read.
  g.lower = displayLocale().spConvert(g.lower);
  g.upper = displayLocale().spConvert(g.upper);
  return g;
}

namespace {
double snapAndClamp(double r, const Gauge& g) {
  // A fractional value goes to the half of its own degree, not to the nearest half: 22.1 and 22.9
  // both become 22.5. Clamping comes afterwards, so a bound such as 29.7 is kept exactly.
  if (g.decimals && std::floor(r) != r) r = std::floor(r) + 0.5;
  if (r > g.upper) r = g.upper;
  if (r < g.lower) r = g.lower;
  return r;
}
// How near to a bound, in display degrees, a tap already counts as reaching it.
constexpr double kReach = 0.11111111;
}  // namespace

double tapPlus(double shown, const Gauge& g) {
  // From 22 with a step of 0.5 this gives 22.5. At 29.9 with an upper bound of 30, adding the
  // tolerance passes the bound, so the result is 30.
  const double r = shown + kReach >= g.upper ? g.upper : shown + g.step;
  return snapAndClamp(r, g);
}

double tapMinus(double shown, const Gauge& g) {
  // With a lower bound of 18, a tap at 18.1 lands on 18. From 22.3 a step of 0.5 gives 21.8, which
  // then snaps to 21.5.
  const double r = shown - kReach > g.lower ? shown - g.step : g.lower;
  return snapAndClamp(r, g);
}

double arcFraction(double shown, double lower, double upper) {
  const double range = upper - lower;
  // An empty range would divide by zero and a reversed one would turn the scale round, so both
  // show half.
  if (!(range > 0)) return 0.5;
  // The factor works out to 84.4 / range, applied from a point 0.09375 of the range below the
  // lower bound. For 18 to 30, a value of 18 gives about 0.079, 24 about 0.501 and 30 about 0.923,
  // so the clamp only acts on values outside the bounds.
  const double f = (shown - (lower - 0.09375 * range)) * (50 / (range / 2) - 15.6 / range) / 100;
  return std::clamp(f, 0.0, 1.0);
}

// ---- group operation ----

QStringList groupFanSteps(const MemberTypes& t) {
  // Every group gets these three. One member type with the automatic step is enough to add "A",
  // and "Q" comes after it, so mixed groups keep a fixed order.
  QStringList out = {"L", "M", "H"};
  if (t.ac || t.dehumi) out << QStringLiteral("A");
  if (t.apu) out << QStringLiteral("Q");
  return out;
}

namespace {
void narrow(Bounds& b, const bj::object& info, std::string_view key) {
  // Starting from the current bounds means an element that cannot be read leaves its side alone.
  // The sides are independent, unlike in readPair(): [null, 30] still lowers the top of 16 to 32.
  double lo = b.low, hi = b.high;
  const bj::array* a = json::getArray(info, key);
  if (!a) return;
  if (const bj::value* v = json::at(*a, 0); v && json::asNumber(*v)) lo = *json::asNumber(*v);
  if (const bj::value* v = json::at(*a, 1); v && json::asNumber(*v)) hi = *json::asNumber(*v);
  // max and min can only tighten: 16 to 32 with [18, 35] becomes 18 to 32.
  b.low = std::max(b.low, lo);
  b.high = std::min(b.high, hi);
}
}  // namespace

Bounds groupSpBounds(const std::vector<bj::object>& members, bool chiller) {
  Bounds b = chiller ? Bounds{-10, 65} : Bounds{16, 32};
  for (const bj::object& m : members) {
    if (typeOf(m) != QLatin1String("Ac")) continue;
    // Applying both ranges keeps the slider within what each "Ac" member takes for cooling and for
    // heating: [18, 32] and [16, 30] leave 18 to 30. A group without such members keeps the
    // starting bounds.
    narrow(b, m, "csp_range");
    narrow(b, m, "hsp_range");
  }
  return b;
}

Bounds groupLimitBounds(const std::vector<bj::object>& members, const QString& kind) {
  Bounds b{16, 32};
  // Any kind other than "H" uses the cooling range, and an empty member list leaves 16 to 32.
  for (const bj::object& m : members)
    if (typeOf(m) == QLatin1String("Ac")) narrow(b, m, kind == QLatin1String("H") ? "hsp_range" : "csp_range");
  return b;
}

}  // namespace zelmo::equip
