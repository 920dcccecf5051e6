/*
 * Turns a stored record of guest-room control parameters into the texts a page edits, and the
 * edits back into a record to send. Dotted ids such as "unrent.sp.0" tie the steps together:
 * paramFields lists them, fieldValue resolves them in a record, and buildRecord looks up the edits
 * under the same ids. Set points leave as text through setPointText and return through
 * setPointValue, while setPointKey maps a text to a key of setPointChoices. The same `fahrenheit`
 * flag has to be used in both directions, because buildRecord recognises an untouched set point by
 * its text.
 */
#include "ZelmoLib/guest/control_params.h"
#include "ZelmoLib/words/screen_number.h"

#include <QRegularExpression>
#include <cmath>

#include "ZelmoLib/words/display_locale.h"
#include "ZelmoLib/json_util.h"
#include "ZelmoLib/words/number_text.h"

namespace zelmo::guest {

namespace bj = boost::json;

namespace {

// Walks the dotted id one part at a time: "unrent.sp.1" takes member "unrent", its member "sp",
// then element 1. A part that parses as an integer is used as an array index, never as a member
// name. The loop stops at the first step that finds nothing, and the result is null.
const bj::value* pathValue(const bj::object& record, const QString& id) {
  const QStringList parts = id.split(QLatin1Char('.'));
  const bj::value* v = json::member(record, json::toStd(parts.value(0)));
  for (int i = 1; v && i < parts.size(); ++i) {
    bool isIndex = false;
    const int index = parts[i].toInt(&isIndex);
    if (isIndex) {
      const auto* a = v->if_array();
      v = a ? json::at(*a, static_cast<std::size_t>(index)) : nullptr;
    } else {
      v = json::member(*v, json::toStd(parts[i]));
    }
  }
  return v;
}

std::optional<double> number(const QString& text) {
  static const QRegularExpression plain(QStringLiteral("^-?\\d+(\\.\\d+)?$"));
  if (!plain.match(text.trimmed()).hasMatch()) return std::nullopt;
  return text.trimmed().toDouble();
}

// Null elements pass, since null stands for a set point of "none"; the length must be exactly two.
bool isPair(const bj::value* v) {
  const auto* a = v ? v->if_array() : nullptr;
  if (!a || a->size() != 2) return false;
  for (const auto& x : *a)
    if (!x.is_null() && !json::asNumber(x)) return false;
  return true;
}

// With `rcp` the flag only has to be present as a boolean; a stored false passes too.
bool isSection(const bj::object& r, const char* name, bool rcp) {
  const auto* s = json::getObject(r, name);
  return s && json::getString(*s, "stat") && isPair(json::member(*s, "sp")) && json::getString(*s, "fanstep") &&
         (!rcp || json::getBool(*s, "rcp"));
}

bj::object labelled(const QString& label) { return bj::object{{"label", json::fromQ(label)}}; }

}  // namespace

const std::vector<ParamField>& paramFields() {
  using K = ParamKind;
  // The ids follow the record's member names, while section and label are word keys, so the two
  // can differ: "def_sp.0" sits in section "first_occ". A changed id must also change in
  // buildRecord, which spells the ids out itself.
  static const std::vector<ParamField> fields = {
      {"unrent.stat", "unrent", "ac_stat", K::Stat},
      {"unrent.sp.0", "unrent", "csp", K::CoolSp},
      {"unrent.sp.1", "unrent", "hsp", K::HeatSp},
      {"unrent.fanstep", "unrent", "fanstep", K::FanStep},
      {"unrent.rcp", "unrent", "rc_proh", K::Rcp},
      {"prep.stat", "pre_cool_heat", "ac_stat", K::Stat},
      {"prep.sp.0", "pre_cool_heat", "csp", K::CoolSp},
      {"prep.sp.1", "pre_cool_heat", "hsp", K::HeatSp},
      {"prep.fanstep", "pre_cool_heat", "fanstep", K::FanStep},
      {"def_sp.0", "first_occ", "csp", K::CoolSp},
      {"def_sp.1", "first_occ", "hsp", K::HeatSp},
      {"unocc.stat", "unocc", "ac_stat", K::Stat},
      {"unocc.sp.0", "unocc", "csp", K::CoolSp},
      {"unocc.sp.1", "unocc", "hsp", K::HeatSp},
      {"unocc.fanstep", "unocc", "fanstep", K::FanStep},
      {"unocc.rcp", "unocc", "rc_proh", K::Rcp},
      {"win_delay", "delay_settings", "window_delay", K::WinDelay},
      {"unocc_delay", "delay_settings", "unocc_delay", K::UnoccDelay},
      {"rem_rent_op", "rent_signal", "rent_from_office", K::RemRentOp},
  };
  return fields;
}

// The two delays are left out of the check because fieldValue supplies a default for each.
bool isCompleteRecord(const bj::object& r) {
  return isSection(r, "unrent", true) && isSection(r, "prep", false) && isSection(r, "unocc", true) &&
         isPair(json::member(r, "def_sp")) && json::getBool(r, "rem_rent_op").has_value();
}

bj::value fieldValue(const bj::object& record, const ParamField& field) {
  const bj::value* v = pathValue(record, field.id);
  // A delay that is missing or no integer falls back to a key its choice table holds: -1
  // ("ignore") here, 0 ("no_delay") for the unoccupied delay.
  if (field.kind == ParamKind::WinDelay && (!v || !json::asInt(*v))) return -1;
  if (field.kind == ParamKind::UnoccDelay && (!v || !json::asInt(*v))) return 0;
  return v ? *v : bj::value(nullptr);
}

QString decimalText(double v) { return QString::fromStdString(doubleText(v)); }

QString setPointText(const bj::value& celsius, bool fahrenheit) {
  const auto c = json::asNumber(celsius);
  if (!c) return QStringLiteral("none");
  return decimalText(fahrenheit ? displayLocale().conversion.spConvert(*c, true) : *c);
}

// Gives the same spelling as the keys of setPointChoices: "78.8" becomes "78" in °F, and "26"
// becomes "26.0" in °C. Text that is no number comes back unchanged and may match no choice.
QString setPointKey(const QString& text, bool fahrenheit) {
  if (text == QLatin1String("none")) return text;
  const auto n = number(text);
  if (!n) return text;
  return fahrenheit ? QString::number(static_cast<long long>(std::trunc(*n))) : decimalText(*n);
}

bj::value setPointValue(const QString& text, bool fahrenheit) {
  if (text == QLatin1String("none")) return nullptr;
  const auto n = number(text);
  // Unreadable text ends as null, the same value as "none".
  if (!n) return nullptr;
  return fahrenheit ? displayLocale().conversion.spRevConvert(*n, true) : *n;
}

bj::object stateChoices() {
  bj::object t;
  for (const char* k : {"on", "off", "setback"}) t[k] = labelled(QString::fromLatin1(k));
  return t;
}

bj::object setPointChoices(bool fahrenheit) {
  bj::object t;
  t["none"] = labelled(QStringLiteral("none"));
  if (fahrenheit) {
    for (int f = 60; f <= 90; ++f) t[std::to_string(f)] = labelled(QString::number(f) + QChar(0x2109));
  } else {
    // Counts in half degrees, so 32 to 64 gives the keys "16.0" to "32.0" in steps of 0.5. The key
    // comes from decimalText so that setPointKey can match it; only the label goes through
    // screenNumber.
    for (int half = 32; half <= 64; ++half) {
      const QString key = decimalText(half / 2.0);
      t[json::toStd(key)] = labelled(screenNumber(key) + QChar(0x2103));
    }
  }
  return t;
}

namespace {
// The labels for -1 and 0 stay bare words, while the minute labels already hold the looked-up
// word.
bj::object delayChoices(int from, int to) {
  bj::object t;
  for (int m = from; m <= to; ++m) {
    QString label = m == -1 ? QStringLiteral("ignore")
                    : m == 0
                        ? QStringLiteral("no_delay")
                        : QString::number(m) + QLatin1Char(' ') +
                              displayLocale().getWord(m == 1 ? QStringLiteral("minute") : QStringLiteral("minutes"));
    t[std::to_string(m)] = labelled(label);
  }
  return t;
}
}  // namespace

bj::object windowDelayChoices() { return delayChoices(-1, 5); }
bj::object unoccDelayChoices() { return delayChoices(0, 10); }

// Builds the record from nothing: `stored` is consulted only for set points, so its other members
// are not carried over.
bj::object buildRecord(const bj::object& stored, const ParamEdits& edits, bool fahrenheit) {
  const auto text = [&](const char* id) {
    for (const auto& [k, v] : edits.texts)
      if (k == QLatin1String(id)) return v;
    return QString();
  };
  const auto flag = [&](const char* id) {
    for (const auto& [k, v] : edits.flags)
      if (k == QLatin1String(id)) return v;
    return false;
  };
  // An untouched set point keeps its stored °C value exactly.
  const auto sp = [&](const char* id) -> bj::value {
    const QString shown = text(id);
    const bj::value* before = pathValue(stored, QString::fromLatin1(id));
    const bj::value original = before ? *before : bj::value(nullptr);
    // The comparison is by text. A stored integer 26 is shown as "26.0" in °C; if that text comes
    // back, the integer itself is returned, without a trip through the reverse conversion.
    if (shown == setPointText(original, fahrenheit)) return original;
    return setPointValue(shown, fahrenheit);
  };
  const auto section = [&](const char* name, bool rcp) {
    const std::string n(name);
    // Each joined id is a temporary that lives to the end of this declaration, which covers the
    // lookups using its characters.
    bj::object s{{"stat", json::fromQ(text((n + ".stat").c_str()))},
                 {"sp", bj::array{sp((n + ".sp.0").c_str()), sp((n + ".sp.1").c_str())}},
                 {"fanstep", json::fromQ(text((n + ".fanstep").c_str()))}};
    if (rcp) s["rcp"] = flag((n + ".rcp").c_str());
    return s;
  };
  bj::object r;
  r["unrent"] = section("unrent", true);
  r["prep"] = section("prep", false);
  r["def_sp"] = bj::array{sp("def_sp.0"), sp("def_sp.1")};
  r["unocc"] = section("unocc", true);
  // toInt gives 0 for a missing or unreadable text, so the edits must carry both delay texts.
  r["win_delay"] = text("win_delay").toInt();
  r["unocc_delay"] = text("unocc_delay").toInt();
  r["rem_rent_op"] = flag("rem_rent_op");
  return r;
}

std::optional<QString> crossedSetPoints(const bj::object& record) {
  const std::pair<const char*, const char*> pairs[] = {
      {"unrent.sp", "unrent"}, {"prep.sp", "pre_cool_heat"}, {"def_sp", "first_occ"}, {"unocc.sp", "unocc"}};
  for (const auto& [path, section] : pairs) {
    const bj::value* sp = pathValue(record, QString::fromLatin1(path));
    const bj::array* pair = sp ? sp->if_array() : nullptr;
    if (!pair || pair->size() < 2) continue;
    const auto cool = json::asNumber((*pair)[0]);
    const auto heat = json::asNumber((*pair)[1]);
    // Equal set points are in order, and a pair with a null side is not compared. For example,
    // [22, 23.5] is reported because 22 < 23.5.
    if (cool && heat && *cool < *heat) return QString::fromLatin1(section);
  }
  return std::nullopt;
}

}  // namespace zelmo::guest
