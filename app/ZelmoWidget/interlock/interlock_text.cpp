/*
 * Turns the stored JSON of interlock conditions and action entries into the text a tile shows.
 * conditionSummary reads one condition, fetches its points through the caller's lookup and joins
 * translated words into one line. pointLines and groupLines walk the members of an action entry,
 * choose a value text by key and hand it to makeLine, which replaces it with an icon where there
 * is one. Temperatures pass through the converters of displayLocale() at the moment of the call,
 * so the result has to be built again when those settings change.
 */
#include "ZelmoWidget/interlock/interlock_text.h"

#include <QStringList>
#include <cmath>

#include "ZelmoLib/words/display_locale.h"
#include "ZelmoLib/json_util.h"
#include "ZelmoLib/words/screen_number.h"
#include "ZelmoWidget/kit/zelmo_colors.h"
#include "ZelmoWidget/kit/zelmo_icons.h"
#include "ZelmoWidget/kit/zelmo_style.h"

namespace zelmo {

namespace bj = boost::json;

namespace {

QString word(const QString& key) { return displayLocale().getWord(key); }

// A number with its unit word as the screen writes them.
QString shown(const QString& number, const QString& unit) { return withUnit(screenNumber(number), unit); }

// Decides whether a condition's numbers go through the temperature converters or are shown as
// stored. Either field alone is enough.
bool isTempPoint(const bj::object& p) {
  return json::stringOr(p, "type") == QLatin1String("Ac") || json::stringOr(p, "usage") == QLatin1String("temp");
}

// Gives a word key, not display text; the caller still has to pass it through word().
QString onOff(bool on) { return on ? QStringLiteral("son") : QStringLiteral("soff"); }

// Strings come back unchanged and booleans as "true" or "false", so both can serve as word or icon
// keys. Null, arrays and objects end up as an empty string through stored().
QString textOf(const bj::value& v) {
  if (auto s = json::asString(v)) return *s;
  if (v.is_bool()) return v.as_bool() ? QStringLiteral("true") : QStringLiteral("false");
  return InterlockText::stored(v);
}

}  // namespace

// Twelve significant digits hide binary rounding noise and leave no trailing zeros. With
// `converted`, 22 becomes "22.0" while 21.5 stays "21.5"; text with an exponent is left alone,
// because ".0" after "1e+12" would no longer be a number.
QString InterlockText::number(double v, bool converted) {
  QString s = QString::number(v, 'g', 12);
  if (converted && !s.contains(QLatin1Char('.')) && !s.contains(QLatin1Char('e'))) s += QStringLiteral(".0");
  return s;
}

// Signed, unsigned and floating numbers are separate kinds in Boost.JSON, so each needs its own
// test. A value that is no number gives an empty string.
QString InterlockText::stored(const bj::value& v) {
  if (v.is_int64()) return QString::number(v.as_int64());
  if (v.is_uint64()) return QString::number(v.as_uint64());
  if (v.is_double()) return number(v.as_double(), false);
  return QString();
}

std::optional<QString> InterlockText::conditionSummary(const bj::object& c, const PointLookup& lookup) {
  const auto type = json::getString(c, "type");
  const auto op = json::getString(c, "condition");
  const auto mp = json::getString(c, "mp");
  // An empty lookup function counts as an unknown point; calling it would throw. Unknown and empty
  // points both end in no summary.
  const auto point = mp && lookup ? lookup(*mp) : nullptr;
  if (!type || !point || point->empty()) return std::nullopt;
  const bj::object* value = json::getObject(c, "value");
  const bj::value* fix = value ? value->if_contains("fix") : nullptr;
  const QString pointType = json::stringOr(*point, "type");
  const auto join = [](const QStringList& parts) { return parts.join(QLatin1Char(' ')); };
  if (*type == QLatin1String("stat")) {
    if (!op || !fix) return std::nullopt;
    QString state;
    if (pointType == QLatin1String("Occupied")) {
      // An empty optional never equals "on", so a value that is not a string reads as "unocc"
      // here, and as "soff" in the general case below.
      state = json::asString(*fix) == QStringLiteral("on") ? QStringLiteral("occ") : QStringLiteral("unocc");
    } else if (pointType == QLatin1String("Selection") || pointType == QLatin1String("MultiStat")) {
      // The point's own selection table maps the stored value to its label: a fix of 2 looks up
      // the key "2". A value without an entry gives no summary rather than a bare number.
      const bj::object* sel = json::getObject(*point, "selection");
      const QString key = textOf(*fix);
      const auto label = sel ? json::getString(*sel, json::toStd(key)) : std::nullopt;
      if (!label) return std::nullopt;
      state = *label;
    } else if (pointType == QLatin1String("Lock")) {
      // For a lock the stored string is itself the word key.
      const auto s = json::asString(*fix);
      if (!s) return std::nullopt;
      state = *s;
    } else {
      state = onOff(json::asString(*fix) == QStringLiteral("on"));
    }
    return join({word(*op), word(state)});
  }
  if (*type == QLatin1String("mode")) {
    const auto m = fix ? json::asString(*fix) : std::nullopt;
    if (!op || !m) return std::nullopt;
    return join({word(*op), word(*m)});
  }
  if (*type == QLatin1String("error") || *type == QLatin1String("alert")) {
    if (!op || !fix) return std::nullopt;
    // Only a boolean false means "clear"; true and a value of another kind read as "occur".
    const bool cleared = fix->is_bool() && !fix->as_bool();
    return join({word(*type), word(*op), word(cleared ? QStringLiteral("clear") : QStringLiteral("occur"))});
  }
  // An empty string, unlike nullopt, is a valid result: the type is one whose tile shows the point
  // alone.
  if (*type != QLatin1String("value") && *type != QLatin1String("rt")) return QString();
  if (!op || !value) return std::nullopt;
  const bool rt = *type == QLatin1String("rt");
  // An "rt" condition on a chiller is worded with "wt" instead of its type. Only the "rt" branches
  // below use this head.
  const QString head = rt && pointType == QLatin1String("Chiller") ? QStringLiteral("wt") : *type;
  if (fix) {
    // A fixed value takes precedence over a comparison point. An "rt" value is always converted
    // and shown in degrees, whatever unit the point has.
    const auto n = json::asNumber(*fix);
    if (!n) return std::nullopt;
    if (rt)
      return join(
          {word(head), word(*op), shown(number(displayLocale().tempConvert(*n), true), word(QStringLiteral("DEG")))});
    // A temperature of 22 on an unchanged scale reads "22.0", whereas 40 on another kind of point
    // stays "40" as stored. The unit comes from the point.
    const QString text = isTempPoint(*point) ? number(displayLocale().tempConvert(*n), true) : stored(*fix);
    return join({word(QStringLiteral("value")), word(*op), shown(text, word(json::stringOr(*point, "unit")))});
  }
  // Without a fixed value the condition compares with a second point plus an offset, and both must
  // be present. The key is spelled "ofset" in the stored data and has to be read that way.
  const auto cmpId = json::getString(*value, "mp");
  const bj::value* ofset = value->if_contains("ofset");
  const auto cmp = cmpId && lookup ? lookup(*cmpId) : nullptr;
  const auto off = ofset ? json::asNumber(*ofset) : std::nullopt;
  if (!cmp || cmp->empty() || !off) return std::nullopt;
  const double offset = off.value_or(0.0);
  const QString cmpName = json::stringOr(*cmp, "name");
  const bool cmpTemp = isTempPoint(*cmp);
  // An offset is a difference, so it needs the difference converter: a gap of 2 °C is 3.6 °F,
  // while a reading of 2 °C is 35.6 °F.
  if (rt && cmpTemp)
    return join({word(head), word(*op), cmpName, QStringLiteral("+"),
                 shown(number(displayLocale().tempDiffConvert(offset), true), word(QStringLiteral("DEG")))});
  if (rt)
    return join({word(QStringLiteral("rt")), word(*op), cmpName, QStringLiteral("+"),
                 shown(stored(*ofset), word(json::stringOr(*cmp, "unit")))});
  // Here the comparison point, not the condition's own point, decides on conversion and unit, with
  // degrees as the unit when it names none.
  const QString offText = cmpTemp ? number(displayLocale().tempDiffConvert(offset), true) : stored(*ofset);
  return join({word(QStringLiteral("value")), word(*op), cmpName, QStringLiteral("+"),
               shown(offText, word(json::stringOr(*cmp, "unit", QStringLiteral("DEG"))))});
}

namespace {

// The icon set for a fan step depends on how many steps the unit has, so the count becomes part of
// the kind: 3 steps give "fanstep3".
QString iconKind(const QString& k, int fanSteps) {
  return k == QLatin1String("fanstep") ? QStringLiteral("fanstep%1").arg(fanSteps) : k;
}

QString enableWord(bool on) { return on ? QStringLiteral("enable") : QStringLiteral("disable"); }

// Tries the icon for this kind and value first; when found, value stays empty and the unit is
// dropped. Otherwise a word value is translated, and a number is formatted with its unit. `value`
// must therefore be the untranslated key, or the icon lookup would miss.
InterlockText::Line makeLine(const QString& label, const QString& kind, const QString& value, const QString& unit,
                             bool valueIsWord) {
  InterlockText::Line line{word(label), QString(), QString(), ZelmoColors::fontGray};
  if (auto icon = ZelmoIcons::getIcon(kind, value)) {
    line.icon = *icon;
    return line;
  }
  line.value = valueIsWord ? word(value) + (unit.isEmpty() ? QString() : word(unit))
                           : shown(value, unit.isEmpty() ? QString() : word(unit));
  return line;
}

}  // namespace

// Lines come in the order in which the entry's members are iterated.
std::vector<InterlockText::Line> InterlockText::pointLines(const bj::object& entry, const bj::object& point) {
  std::vector<Line> lines;
  const bool single = json::isTrue(point, "rc_sproh");
  const bj::object* fan = json::getObject(point, "fanstep_cap");
  // Three fan steps are assumed when the point gives no count.
  const int steps = fan ? int(json::getInt(*fan, "S").value_or(3)) : 3;
  const bool tempUsage = json::stringOr(point, "usage") == QLatin1String("temp");
  for (const auto& m : entry) {
    const QString k = json::toQ(m.key());
    const bj::value& v = m.value();
    if (k == QLatin1String("notify")) continue;
    const QString label = single && k == QLatin1String("rop_proh") ? QStringLiteral("rc_proh") : k;
    // Built from the stored key, not from the label, so relabelling "rop_proh" does not change its
    // icon.
    const QString kind = iconKind(k, steps);
    if (k == "sb_csp" || k == "sb_hsp" || k == "csp" || k == "hsp" || k == "sp") {
      // A setpoint that is not a number is shown as its raw text, without conversion or unit.
      const auto n = json::asNumber(v);
      if (!n)
        lines.push_back(makeLine(label, kind, textOf(v), QString(), false));
      else
        lines.push_back(
            makeLine(label, kind, number(displayLocale().spConvert(*n), true), QStringLiteral("DEG"), false));
    } else if (k == "av" || k == "hum_sp") {
      // Only the point's usage decides on conversion here; its type is not consulted as it is in
      // isTempPoint.
      const auto n = json::asNumber(v);
      const QString text = n && tempUsage ? number(displayLocale().tempConvert(*n), true) : textOf(v);
      lines.push_back(makeLine(label, kind, text, json::stringOr(point, "unit"), false));
    } else if (k == "rop_proh" || k == "rmode_proh" || k == "rsp_proh" || k == "rfan_proh") {
      // Only a boolean true counts as set; the string "on" would read as "disable".
      lines.push_back(makeLine(label, kind, enableWord(v.is_bool() && v.as_bool()), QString(), true));
    } else if (k == "pwfl" || k == "eco" || k == "stream") {
      // These keys are accepted both as the string "on" and as a boolean true.
      lines.push_back(makeLine(label, kind,
                               onOff(json::asString(v) == QStringLiteral("on") || (v.is_bool() && v.as_bool())),
                               QString(), true));
    } else if (k == "off_timer") {
      lines.push_back(makeLine(label, kind, enableWord(json::asString(v) == QStringLiteral("on")), QString(), true));
    } else if (k == "rgbw") {
      // The low byte is left out of the text: 0xFF800020 is written "0xFF8000", padded to six
      // digits. The colour is still computed from all four bytes. A value that is not an integer
      // counts as 0.
      const auto n = json::asInt(v);
      const quint32 rgbw = n ? quint32(*n) : 0;
      Line line{word(label),
                ZelmoStyle::keepCodes(QStringLiteral("0x") +
                                      QStringLiteral("%1").arg(rgbw >> 8, 6, 16, QLatin1Char('0')).toUpper()),
                QString(), ZelmoStyle::convRgbw(rgbw)};
      lines.push_back(line);
    } else {
      // The value of a remaining key is taken as a word key.
      lines.push_back(makeLine(label, kind, textOf(v), QString(), true));
    }
  }
  return lines;
}

// A group has no single point to ask, so three fan steps are assumed and units follow from the key
// instead of from a point.
std::vector<InterlockText::Line> InterlockText::groupLines(const bj::object& entry, bool single) {
  std::vector<Line> lines;
  for (const auto& m : entry) {
    const QString k = json::toQ(m.key());
    const bj::value& v = m.value();
    const QString kind = iconKind(k, 3);
    QString value;
    bool isWord = true;
    if (k == "off_timer")
      value = enableWord(json::asString(v) == QStringLiteral("on"));
    else if (k == "notify" || k == "rop_proh" || k == "rmode_proh" || k == "rsp_proh" || k == "rfan_proh")
      value = enableWord(v.is_bool() && v.as_bool());
    else if (k == "pwfl" || k == "eco" || k == "stream")
      value = onOff(json::asString(v) == QStringLiteral("on") || (v.is_bool() && v.as_bool()));
    else
      value = textOf(v);
    QString unit;
    // Runs after the choice above because it replaces the text already set there with the
    // converted setpoint.
    if ((k == "sp" || k == "sb_csp" || k == "sb_hsp") && json::asNumber(v)) {
      value = number(displayLocale().spConvert(*json::asNumber(v)), true);
      unit = QStringLiteral("DEG");
      isWord = false;
    } else if (k == "hum_sp") {
      unit = QStringLiteral("%");
      isWord = false;
    } else if (json::asNumber(v)) {
      // Other numbers must not be looked up as word keys, so they take the number path of
      // makeLine, without a unit.
      isWord = false;
    }
    lines.push_back(makeLine(single && k == "rop_proh" ? QStringLiteral("rc_proh") : k, kind, value, unit, isWord));
  }
  return lines;
}

}  // namespace zelmo
