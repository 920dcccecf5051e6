/*
 * Reads a tariff, its zones with name, price, hours and on/off flag plus the holiday weekdays,
 * from JSON objects into display texts and writes edits back. TariffModel shares these objects
 * with its caller: the constructor reads them into per-zone states, and each setter updates both
 * state and JSON. Edits of a zone's fields go through zoneRecord, which first fills in missing
 * records. A price text that cannot be read goes to the shared drafts instead, and the JSON keeps
 * the old price. The free functions convert times and prices and work out which hours the enabled
 * zones cover.
 */
#include "ZelmoLib/qor/qor_tariff.h"

#include <QRegularExpression>
#include <QStringList>
#include <cmath>

#include "ZelmoLib/json_util.h"
#include "ZelmoLib/words/number_field.h"
#include "ZelmoLib/words/number_text.h"
#include "ZelmoLib/words/screen_number.h"

namespace zelmo::qor {

namespace bj = boost::json;

// The stored number has no leading zeros, so its length tells which digits are missing: "45"
// becomes "00:45", "930" becomes "09:30" and "1330" becomes "13:30". Midnight is stored as 0, a
// single digit.
QString convertPriceInfoToTime(const QString& text) {
  switch (text.size()) {
    case 0:
    case 1:
      return QStringLiteral("00:00");
    case 2:
      return QStringLiteral("00:") + text;
    case 3:
      return QLatin1Char('0') + text.left(1) + QLatin1Char(':') + text.mid(1, 2);
    default:
      return text.left(2) + QLatin1Char(':') + text.mid(2, 2);
  }
}

// The reverse way: "09:30" gives 9 * 100 + 30 = 930. A text of another form gives 0, which is also
// the value of "00:00", so callers cannot tell the two apart.
int convertTimeToPriceInfo(const QString& time) {
  static const QRegularExpression form(QStringLiteral("^(\\d{1,2}):(\\d{2})$"));
  const auto m = form.match(time);
  if (!m.hasMatch()) return 0;
  return m.captured(1).toInt() * 100 + m.captured(2).toInt();
}

std::optional<int> hhmmMinutes(std::int64_t hhmm) {
  // 2400 is allowed as the end of the day and gives 1440 minutes, while 2401 and 1360 are refused;
  // 1330 gives 13 * 60 + 30 = 810.
  if (hhmm < 0 || hhmm > 2400 || hhmm % 100 >= 60) return std::nullopt;
  return static_cast<int>(hhmm / 100 * 60 + hhmm % 100);
}

QString periodItemText(const bj::value* item) {
  const auto v = item ? json::asInt(*item) : std::nullopt;
  // Checked before the conversion, because convertPriceInfoToTime only places digits and would
  // turn 1360 into "13:60".
  if (!v || !hhmmMinutes(*v)) return QStringLiteral("00:00");
  return convertPriceInfoToTime(QString::number(*v));
}

// The number kinds are kept apart so that an integer price shows its digits without a decimal
// part. A price that is no number shows as an empty text.
QString priceText(const bj::value* price) {
  if (!price) return {};
  if (price->is_int64()) return QString::number(price->get_int64());
  if (price->is_uint64()) return QString::number(price->get_uint64());
  if (price->is_double()) return QString::fromStdString(doubleText(price->get_double()));
  return {};
}

std::optional<bj::value> priceValue(const QString& text) {
  const FieldNumber n = readFieldNumber(text, kPriceRange);
  // An emptied field is a valid price of 0, not an error.
  if (n.kind == FieldNumber::Kind::Empty) return bj::value(std::int64_t{0});
  if (!n.isNumber()) return std::nullopt;
  // A typed negative zero compares equal to 0 and is stored as plain 0.0, so no "-0" comes back on
  // the next read.
  return bj::value(n.value == 0 ? 0.0 : n.value);
}

bool pricePending(const QString& text) {
  // Only a typed text that the language does not read yet can still become a price without a
  // word said: a sign or a decimal mark that one more digit makes a number ("-", ",", "-,").
  // A group of fewer than three digits is said at once: "28,5" in EN is more likely a decimal
  // comma than the start of 28,500.
  if (!text.startsWith(QChar(kUnreadMark))) return false;
  // mid(1) drops the mark, and the added 0 plays the next digit: "-" is tried as "-0", which reads
  // as a number, so the text is still pending.
  return readTyped(text.mid(1) + u'0', screenLanguage()).form == TypedNumber::Form::Number;
}

// Covers the whole day but is switched off, so adding it to a map changes neither the time bar nor
// the covered hours.
bj::object defaultZone() {
  return bj::object{{"name", ""}, {"period", bj::array{0, 2400}}, {"price", bj::array{0.0, 0.0}}, {"enable", false}};
}

namespace {

// The minutes of a stored period item; none unless it is a whole time of day.
std::optional<int> minutesOf(const bj::value* item) {
  if (!item) return std::nullopt;
  const auto v = json::asInt(*item);
  if (!v) return std::nullopt;
  return hhmmMinutes(*v);
}

}  // namespace

// Positions are fractions of the day's 1440 minutes: a zone from 600 to 1330 runs from 360 / 1440
// = 0.25 to 810 / 1440 = 0.5625. Zones that are off, have an unknown key or have no usable period
// are left out, and the rest keep the order of the map.
std::vector<BarSpan> timeBarSpans(const bj::object& priceInfo, int tab) {
  std::vector<BarSpan> spans;
  const bj::object* set = json::getObject(priceInfo, kTabKeys[tab == 0 ? 0 : 1]);
  if (!set) return spans;
  for (const auto& [key, value] : *set) {
    const bj::object* zone = value.if_object();
    if (!zone || !json::isTrue(*zone, "enable")) continue;
    const QString name = json::toQ(key);
    bool known = false;
    for (const char* z : kZoneKeys) known = known || name == QLatin1String(z);
    if (!known) continue;
    const auto minutes = zoneMinutes(*zone);
    if (!minutes) continue;
    spans.push_back(BarSpan{name, minutes->first / 1440.0, minutes->second / 1440.0});
  }
  return spans;
}

std::optional<std::pair<int, int>> zoneMinutes(const bj::object& zone) {
  const bj::array* period = json::getArray(zone, "period");
  const auto sm = period ? minutesOf(json::at(*period, 0)) : std::nullopt;
  const auto em = period ? minutesOf(json::at(*period, 1)) : std::nullopt;
  // An end equal to the start is refused too, since such a span has no width to draw. A period
  // over midnight, such as 2200 to 600, also gives none.
  if (!sm || !em || *em <= *sm) return std::nullopt;
  return std::pair{*sm, *em};
}

// Marks each minute that an enabled zone covers and then collects the unmarked runs. None means
// that an enabled zone has a period that cannot be read, which differs from an empty list: there
// the whole day is covered.
std::optional<std::vector<std::pair<int, int>>> uncoveredHours(const bj::object& priceInfo, int tab) {
  std::array<bool, 1440> covered{};
  if (const bj::object* set = json::getObject(priceInfo, kTabKeys[tab == 0 ? 0 : 1]))
    for (const auto& [key, value] : *set) {
      const bj::object* zone = value.if_object();
      if (!zone || !json::isTrue(*zone, "enable")) continue;
      const bj::array* period = json::getArray(*zone, "period");
      const auto sm = period ? minutesOf(json::at(*period, 0)) : std::nullopt;
      const auto em = period ? minutesOf(json::at(*period, 1)) : std::nullopt;
      // Equal start and end pass here, unlike in zoneMinutes: such a zone simply covers no minute.
      if (!sm || !em || *em < *sm) return std::nullopt;
      // The end minute is excluded, so an end of 1440 stays inside the array and zones that touch
      // neither overlap nor leave a gap.
      for (int m = *sm; m < *em; ++m) covered[m] = true;
    }
  std::vector<std::pair<int, int>> out;
  for (int m = 0; m < 1440;) {
    if (covered[m]) {
      ++m;
      continue;
    }
    const int start = m;
    while (m < 1440 && !covered[m]) ++m;
    // With zones 0 to 600 and 2200 to 2400 the only run is 360 to 1320, which hoursText writes as
    // 06:00 to 22:00.
    out.emplace_back(start, m);
  }
  return out;
}

QString hoursText(const std::vector<std::pair<int, int>>& spans) {
  const auto time = [](int minutes) {
    return QStringLiteral("%1:%2")
        .arg(minutes / 60, 2, 10, QLatin1Char('0'))
        .arg(minutes % 60, 2, 10, QLatin1Char('0'));
  };
  QStringList out;
  for (const auto& [start, end] : spans) out << time(start) + QChar(0x2013) + time(end);
  return out.join(QStringLiteral(", "));
}

// Searches the tabs in order and the zones within each, so the answer is the unread price that
// comes first in that order.
std::optional<std::pair<int, int>> PriceDrafts::first() const {
  for (int t = 0; t < kTabCount; ++t)
    for (int z = 0; z < kZoneCount; ++z)
      if (text[t][z]) return std::pair{t, z};
  return std::nullopt;
}

QString zonePlace(const bj::object& priceInfo, int tab, int zone, const std::function<QString(const QString&)>& word) {
  const bj::object* set = json::getObject(priceInfo, kTabKeys[tab == 0 ? 0 : 1]);
  const bj::object* record = set ? json::getObject(*set, kZoneKeys[zone]) : nullptr;
  // Trimmed, so a name made of blanks counts as none and adds no empty brackets.
  const QString name = record ? json::stringOr(*record, "name").trimmed() : QString();
  QString place = word(QString::fromLatin1(kTabKeys[tab == 0 ? 0 : 1])) + QStringLiteral(", ") +
                  word(QString::fromLatin1(kZoneKeys[zone]));
  if (!name.isEmpty()) place += QStringLiteral(" (") + name + QLatin1Char(')');
  return place;
}

// A null argument is replaced by a fresh object, so the other methods can use the pointers without
// checks. Otherwise the caller's own objects are shared, and edits show up there at once.
TariffModel::TariffModel(std::shared_ptr<bj::object> priceInfo, std::shared_ptr<bj::object> holidayCalendar,
                         std::shared_ptr<PriceDrafts> drafts)
    : m_priceInfo(priceInfo ? std::move(priceInfo) : std::make_shared<bj::object>()),
      m_holidayCalendar(holidayCalendar ? std::move(holidayCalendar) : std::make_shared<bj::object>()),
      m_drafts(drafts ? std::move(drafts) : std::make_shared<PriceDrafts>()) {
  read();
}

void TariffModel::read() {
  const bj::object& info = *m_priceInfo;
  if (!info.empty()) {
    m_currency = json::stringOr(info, "currency");
    for (int t = 0; t < kTabCount; ++t) {
      const bj::object* set = json::getObject(info, kTabKeys[t]);
      for (int z = 0; z < kZoneCount; ++z) readZone(t, z, set ? json::getObject(*set, kZoneKeys[z]) : nullptr);
    }
  } else {
    for (int t = 0; t < kTabCount; ++t)
      for (int z = 0; z < kZoneCount; ++z) readZone(t, z, nullptr);
  }
  if (const bj::array* dow = json::getArray(*m_holidayCalendar, "dow")) {
    for (const bj::value& v : *dow) {
      const auto n = json::asInt(v);
      // Skips numbers outside 0 .. 6 and repeats, and keeps the stored order: [5, 1, 5, 9] selects
      // 5 and then 1, which is also the order weekdaySummary writes.
      if (!n || *n < 0 || *n > 6 || m_weekdays[*n]) continue;
      m_weekdays[*n] = true;
      m_selectedWeekdays << static_cast<int>(*n);
    }
  }
}

void TariffModel::readZone(int tab, int zone, const bj::object* record) {
  // Built from scratch, so without a record the zone falls back to the defaults of ZoneState and
  // nothing of an earlier state remains.
  ZoneState s;
  if (record) {
    s.name = json::stringOr(*record, "name");
    const bj::array* price = json::getArray(*record, "price");
    s.price = priceText(price ? json::at(*price, 0) : nullptr);
    s.enabled = json::getBool(*record, "enable").value_or(false);
    const bj::array* period = json::getArray(*record, "period");
    s.start = periodItemText(period ? json::at(*period, 0) : nullptr);
    s.end = periodItemText(period ? json::at(*period, 1) : nullptr);
  }
  // A text the map does not hold shows as it was left.
  if (const auto& draft = m_drafts->text[tab][zone]) s.price = *draft;
  m_zones[tab][zone] = s;
}

const ZoneState& TariffModel::zone(int tab, int zone) const { return m_zones.at(tab).at(zone); }

QString TariffModel::weekdaySummary(const std::function<QString(const QString&)>& word) const {
  QStringList words;
  for (int n : m_selectedWeekdays) words << word(QString::fromLatin1(kDayShortWords[n]));
  return words.join(QStringLiteral(", "));
}

// Completes the whole map, not just the zone asked for, so the first edit of a zone leaves every
// tab with all its zones. Setters call it before they change m_zones, because a record added here
// is read back and overwrites that state.
bj::object& TariffModel::zoneRecord(int tab, int zone) {
  bj::object& info = *m_priceInfo;
  if (!info.contains("currency")) info["currency"] = json::fromQ(m_currency);
  for (int t = 0; t < kTabCount; ++t) {
    bj::value& set = info[kTabKeys[t]];
    // A tab that is missing or holds something else becomes an empty object; without this the
    // as_object calls below would fail.
    if (!set.is_object()) set = bj::object{};
    for (int z = 0; z < kZoneCount; ++z) {
      const bj::value* record = set.as_object().if_contains(kZoneKeys[z]);
      if (record && record->is_object()) continue;
      set.as_object()[kZoneKeys[z]] = defaultZone();
      // Brings the shown state in line with the record just added, for example an end of "24:00".
      readZone(t, z, &set.as_object()[kZoneKeys[z]].as_object());
    }
  }
  // Looked up again after all insertions, since adding entries to an object can move the ones it
  // already holds.
  return info[kTabKeys[tab]].as_object()[kZoneKeys[zone]].as_object();
}

void TariffModel::setCurrency(const QString& text) {
  m_currency = text;
  (*m_priceInfo)["currency"] = json::fromQ(text);
}

void TariffModel::setName(int tab, int zone, const QString& text) {
  bj::object& record = zoneRecord(tab, zone);
  m_zones[tab][zone].name = text;
  record["name"] = json::fromQ(text);
}

TariffModel::PriceEdit TariffModel::setPrice(int tab, int zone, const QString& text) {
  // Decided before the map is touched: a text that gives no price adds no records and leaves the
  // stored price alone, while the zone goes on showing what was typed.
  const auto value = priceValue(text);
  if (!value) {
    m_zones[tab][zone].price = text;
    m_drafts->text[tab][zone] = text;
    return pricePending(text) ? PriceEdit::Pending : PriceEdit::Invalid;
  }
  // A draft wins over the stored price in readZone, so it has to go once the text reads as a
  // price.
  m_drafts->text[tab][zone].reset();
  bj::object& record = zoneRecord(tab, zone);
  m_zones[tab][zone].price = text;
  bj::value& price = record["price"];
  // Only the first item is the price edited here, and the others stay: [0.0, 0.0] with 28.5
  // becomes [28.5, 0.0].
  if (price.is_array() && !price.as_array().empty())
    price.as_array()[0] = *value;
  else
    price = bj::array{*value};
  return PriceEdit::Written;
}

void TariffModel::setEnabled(int tab, int zone, bool on) {
  bj::object& record = zoneRecord(tab, zone);
  m_zones[tab][zone].enabled = on;
  record["enable"] = on;
}

bool TariffModel::setTime(int tab, int zone, Bound bound, const QString& time) {
  const ZoneState& shown = m_zones[tab][zone];
  const int next = convertTimeToPriceInfo(time);
  // hhmm numbers sort like the times they stand for, so they compare directly. With 06:00 to 13:30
  // shown, a start of 14:00 is refused because 1400 > 1330; a start equal to the end is accepted.
  // A refusal changes nothing.
  const bool ok =
      bound == Bound::Start ? next <= convertTimeToPriceInfo(shown.end) : next >= convertTimeToPriceInfo(shown.start);
  if (!ok) return false;
  bj::object& record = zoneRecord(tab, zone);
  ZoneState& s = m_zones[tab][zone];
  (bound == Bound::Start ? s.start : s.end) = time;
  bj::value& period = record["period"];
  // A complete pair keeps its other bound as stored. Otherwise both are written from the shown
  // texts, so the record always ends up with a start and an end.
  if (period.is_array() && period.as_array().size() >= 2)
    period.as_array()[bound == Bound::Start ? 0 : 1] = next;
  else
    period = bj::array{convertTimeToPriceInfo(s.start), convertTimeToPriceInfo(s.end)};
  return true;
}

// Rebuilds the list in ascending order, which replaces the stored order that the constructor had
// kept. With no day chosen, "dow" becomes an empty array and is not removed.
void TariffModel::setWeekdays(const std::array<bool, 7>& days) {
  m_weekdays = days;
  m_selectedWeekdays.clear();
  bj::array dow;
  for (int n = 0; n < 7; ++n) {
    if (!days[n]) continue;
    m_selectedWeekdays << n;
    dow.push_back(n);
  }
  (*m_holidayCalendar)["dow"] = std::move(dow);
}

}  // namespace zelmo::qor
