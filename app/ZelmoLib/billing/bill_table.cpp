/*
 * Builds the bill table from the controller's replies and does the arithmetic and wording that the
 * documents share. buildBillTable joins three sources: the tariff says which zones count, a reply
 * gives a tenant's figures, and the tenant map lists its points. Figures are kept as BillNumber,
 * which remembers whether a value was whole or decimal, and are added through BillSum, which works
 * in decimal digits for as long as they fit. A figure that is missing stays an empty optional
 * throughout, so that sums leave it out and notes can name it, and it is not mistaken for 0.
 */
#include "ZelmoLib/billing/bill_table.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <set>
#include <string>

#include "ZelmoLib/json_util.h"
#include "ZelmoLib/qor/qor_tariff.h"
#include "ZelmoLib/reports/export_names.h"
#include "ZelmoLib/words/number_text.h"

namespace zelmo::billing {

namespace bj = boost::json;

BillNumber BillNumber::integer(qint64 v) {
  BillNumber n;
  n.m_integer = true;
  n.m_int = v;
  return n;
}

// Keeps the short decimal digits beside the double when there are any, 86.69 as 8669 with scale 2,
// so that a sum need not work them out again.
BillNumber BillNumber::decimal(double v) {
  BillNumber n;
  n.m_integer = false;
  n.m_double = v;
  long long digits = 0;
  int scale = 0;
  if (shortDecimalDigits(v, digits, scale)) {
    n.m_int = digits;
    n.m_scale = std::int8_t(scale);
  }
  return n;
}

// Anything that is not a finite number, such as a string or null, gives nullopt and is treated as
// a missing figure.
std::optional<BillNumber> BillNumber::from(const bj::value& v) {
  if (v.is_int64()) return integer(v.get_int64());
  if (v.is_uint64()) {
    // An unsigned value above the signed range becomes a double, which may round its last digits
    // but does not wrap to a negative number.
    if (v.get_uint64() <= static_cast<std::uint64_t>(std::numeric_limits<qint64>::max()))
      return integer(static_cast<qint64>(v.get_uint64()));
    return decimal(static_cast<double>(v.get_uint64()));
  }
  if (v.is_double() && std::isfinite(v.get_double())) return decimal(v.get_double());
  return std::nullopt;
}

QString BillNumber::text() const {
  if (m_integer) return QString::number(m_int);
  return QString::fromStdString(doubleText(m_double));
}

namespace {

// A value as digits and decimals (86.69: 8669 and 2), from its shortest fixed-point text.
bool decimalDigits(const BillNumber& n, qint64& digits, int& scale) {
  // Fills `digits` and `scale` by the cheapest way that works: whole numbers as they are, then the
  // stored digits, and last by reading the printed number. False means the value does not fit, and
  // the sum goes on in doubles.
  if (n.isInteger()) {
    digits = n.intValue();
    scale = 0;
    return true;
  }
  if (n.shortDigits(digits, scale)) return true;
  // Fixed notation can be long, as the largest double has 309 digits before its point; the buffer
  // holds that.
  char buf[400];
  const auto [end, ec] = std::to_chars(buf, buf + sizeof buf, n.value(), std::chars_format::fixed);
  if (ec != std::errc()) return false;
  digits = 0;
  // -1 stands for "no point seen yet". For "-1.25" the digits grow 1, 12, 125, the scale goes -1,
  // 0, 1, 2, and the sign is applied at the end.
  scale = -1;
  bool negative = false;
  for (const char* p = buf; p != end; ++p) {
    if (*p == '-') {
      negative = true;
    } else if (*p == '.') {
      scale = 0;
    } else {
      if (scale >= 0) ++scale;
      // Gives up beyond 18 decimals or as soon as the digits leave the 64-bit range.
      if (scale > 18 || __builtin_mul_overflow(digits, qint64(10), &digits) ||
          __builtin_add_overflow(digits, qint64(*p - '0'), &digits))
        return false;
    }
  }
  scale = std::max(scale, 0);
  if (negative) digits = -digits;
  return true;
}

// `digits` with `more` decimals added (times 10^more).
bool rescale(qint64& digits, int more) {
  // Widening 1.5 from one decimal to three turns 15 into 1500. False means the result does not
  // fit, and the caller must then not use `digits`.
  if (more == 0) return true;
  // No power that large is in the table, but 0 stays 0 at any scale.
  if (more >= int(std::size(kPowersOfTen))) return digits == 0;
  return !__builtin_mul_overflow(digits, qint64(kPowersOfTen[more]), &digits);
}

}  // namespace

// A decimal shows at least one place, so a price sent as 2.0 counts as one decimal and not as a
// whole number.
int BillNumber::shownDecimals() const {
  if (m_integer) return 0;
  qint64 digits = 0;
  int scale = 0;
  if (shortDigits(digits, scale)) return std::max(scale, 1);
  // The decimals of the shortest text; one whose exponent moves the point counts as four.
  const std::string t = doubleText(m_double);
  const auto point = t.find('.');
  if (t.find('e') != std::string::npos || point == std::string::npos) return 4;
  // For "12.125" the length is 6 and the point is at 2, which leaves 3.
  return int(t.size() - point - 1);
}

// Carries two sums side by side: a double that always takes the value, and an exact one in m_int
// with m_scale decimals. The exact sum begins as a plain integer sum, turns decimal with the first
// decimal value and is given up for good once something does not fit.
void BillSum::add(const BillNumber& n) {
  m_any = true;
  // A decimal's short digits (those of nearly every value) give both the decimals it shows
  // and its digits for the exact sum: they are found once.
  qint64 digits = 0;
  int scale = 0;
  bool haveDigits = false;
  if (!n.isInteger()) {
    haveDigits = n.shortDigits(digits, scale);
    // Only decimals widen the shown places; whole numbers leave them alone.
    m_decimals = std::max(m_decimals, haveDigits ? std::max(scale, 1) : n.shownDecimals());
  }
  // Added before any return, so the fallback is complete whenever the exact sum has to be dropped.
  m_double += n.value();
  if (m_integer && n.isInteger()) {
    qint64 out = 0;
    if (!__builtin_add_overflow(m_int, n.intValue(), &out)) {
      m_int = out;
      return;
    }
    // The integer sum has overflowed, so m_int no longer counts, and result() will use the double.
    m_exact = false;
  }
  m_integer = false;
  if (!m_exact) return;
  // Whole numbers get here without digits too, when they are added to a sum that is already
  // decimal.
  if (!haveDigits) haveDigits = decimalDigits(n, digits, scale);
  // Brings both sides to the larger scale; at most one of them changes. Adding 0.25 to 1.5 widens
  // 15 to 150, adds 25 and leaves 175 at scale 2, which is 1.75. Adding the doubles 0.1 and 0.2
  // would give 0.30000000000000004, the digits give 0.3.
  m_exact = haveDigits && rescale(m_int, std::max(0, scale - m_scale)) && rescale(digits, std::max(0, m_scale - scale));
  m_scale = std::max(m_scale, scale);
  m_exact = m_exact && !__builtin_add_overflow(m_int, digits, &m_int);
}

BillNumber BillSum::result() const {
  if (m_integer) return BillNumber::integer(m_int);
  if (!m_exact) return BillNumber::decimal(m_double);
  // The double nearest to digits / 10^scale, read from its text.
  const std::string text = std::to_string(m_int) + 'e' + std::to_string(-m_scale);
  double value = 0;
  std::from_chars(text.data(), text.data() + text.size(), value);
  return BillNumber::decimal(value);
}

QString BillSum::text() const {
  const BillNumber sum = result();
  if (sum.isInteger()) return sum.text();
  // The places come from the values added, not from the result: 1.25 + 1.25 reads 2.50.
  return QString::fromStdString(fixedText(sum.value(), decimals()));
}

// Gives a figure the places of its column: a whole 3 is "3" in a column without decimals and
// "3.00" in one with two.
QString columnText(const BillNumber& n, int decimals) {
  if (decimals <= 0 && n.isInteger()) return n.text();
  return QString::fromStdString(fixedText(n.value(), std::max(decimals, 1)));
}

QString columnText(const BillSum& sum, int decimals) { return columnText(sum.result(), decimals); }

// Uses BillSum only to find the widest price; the sum of the prices itself has no meaning and is
// dropped.
int unitPriceDecimals(const TenantBill& bill) {
  BillSum prices;
  for (const ZoneRow& z : bill.zones)
    if (z.unitPrice) prices.add(*z.unitPrice);
  return prices.decimals();
}

namespace {

// The position matters: buildBillTable uses it as the tab number for qor::uncoveredHours. The
// strings are also keys in the tariff and keys of the printed words.
const char* const kDayKinds[] = {"weekday", "holiday"};

// What the bill takes from the tariff for one zone. The price is empty when the tariff has no
// usable one, and the hours are empty when they cannot be read.
struct EnabledZone {
  QString name;
  std::optional<BillNumber> unitPrice;
  QString hours;
};

// Day kind -> zone key -> the enabled zone, from the tariff; and each day kind's zone keys in
// the tariff's order.
struct EnabledZones {
  std::map<QString, std::map<QString, EnabledZone>> byKind;
  // Kept beside the map because std::map sorts its keys and would lose the tariff's order.
  std::vector<std::pair<QString, QString>> order;
};

// Walks weekday before holiday and fills both members with the same zones, so a pair from `order`
// can be looked up in `byKind` without a check.
EnabledZones enabledZones(const bj::object& tariff) {
  EnabledZones out;
  for (const char* kind : kDayKinds) {
    const bj::object* zones = json::getObject(tariff, kind);
    if (!zones) continue;
    for (const auto& [key, zoneValue] : *zones) {
      const bj::object* zone = json::asObject(zoneValue);
      // The flag must be present and true; a zone without it is left out like a disabled one.
      if (!zone || json::getBool(*zone, "enable") != true) continue;
      EnabledZone z;
      z.name = json::stringOr(*zone, "name");
      // The price is a list, of which the first element is taken.
      if (const bj::array* price = json::getArray(*zone, "price"); price && !price->empty())
        z.unitPrice = BillNumber::from(price->front());
      if (const auto minutes = qor::zoneMinutes(*zone)) z.hours = qor::hoursText({*minutes});
      const QString k = QString::fromLatin1(kind);
      out.byKind[k][json::toQ(key)] = z;
      out.order.emplace_back(k, json::toQ(key));
    }
  }
  return out;
}

// Element `index` of the list under day kind / zone key of an entry {"weekday": {...}, ...}.
std::optional<BillNumber> zoneValue(const bj::object& entry, const QString& kind, const QString& zone,
                                    std::size_t index) {
  // Each missing step, from the day kind down to the element, ends in nullopt, so callers need no
  // checks of their own.
  const bj::object* zones = json::getObject(entry, json::toStd(kind));
  if (!zones) return std::nullopt;
  const bj::array* list = json::getArray(*zones, json::toStd(zone));
  if (!list) return std::nullopt;
  const bj::value* v = json::at(*list, index);
  return v ? BillNumber::from(*v) : std::nullopt;
}

}  // namespace

// Handles the replies one by one: find the tenant's entry, collect its zones, list the missing
// ones, then add its points. The zones must be complete before the points, whose values are stored
// by zone position. toDate is not set here.
BillTable buildBillTable(const std::vector<BillReply>& replies, const bj::object& tenantMap, const bj::object& tariff,
                         QDate first, QDate last) {
  BillTable table;
  table.first = first;
  table.last = last;
  const EnabledZones tariffZones = enabledZones(tariff);
  const auto& enabled = tariffZones.byKind;
  const QString currency = json::stringOr(tariff, "currency");
  // Hours that no zone covers belong to the tariff, so they are found once for the whole table and
  // not per tenant.
  for (int tab = 0; tab < 2; ++tab)
    if (auto spans = qor::uncoveredHours(tariff, tab); spans && !spans->empty())
      table.uncovered.push_back({QString::fromLatin1(kDayKinds[tab]), std::move(*spans)});

  for (const BillReply& reply : replies) {
    const bj::object* bill = json::getObject(reply.payload, "bill");
    // The entry of the tenant asked for; a reply naming only another tenant is that one's.
    const bj::object* tenantBill = nullptr;
    QString tenant = reply.tenant;
    if (bill) {
      tenantBill = json::getObject(*bill, json::toStd(reply.tenant));
      // With several entries it would be unclear which one is meant, so only a single one is
      // accepted under another name.
      if (!tenantBill && bill->size() == 1) {
        tenant = json::toQ(bill->begin()->key());
        tenantBill = json::asObject(bill->begin()->value());
      }
    }
    if (!tenantBill) {
      // Recorded under the name that was asked for. Such a tenant gets no bill, but the table
      // counts as incomplete.
      table.failed << reply.tenant;
      continue;
    }

    TenantBill out;
    out.tenant = tenant;
    out.currency = currency;
    for (const auto& [kindKey, zonesValue] : *tenantBill) {
      const QString kind = json::toQ(kindKey);
      const auto kindZones = enabled.find(kind);
      const bj::object* zones = json::asObject(zonesValue);
      if (kindZones == enabled.end() || !zones) continue;
      for (const auto& [zoneKey, listValue] : *zones) {
        const QString zone = json::toQ(zoneKey);
        const auto z = kindZones->second.find(zone);
        // Zones that the tariff does not enable are dropped, and so are entries that are not
        // lists; the row order is that of the reply.
        if (z == kindZones->second.end() || !json::asArray(listValue)) continue;
        ZoneRow row;
        row.dayKind = kind;
        row.zoneKey = zone;
        row.zoneName = z->second.name;
        row.unitPrice = z->second.unitPrice;
        // Element 0 of the list is the consumption and element 3 the price. Either may be absent,
        // and the row is kept all the same.
        row.powerConsumption = zoneValue(*tenantBill, kind, zone, 0);
        row.totalPrice = zoneValue(*tenantBill, kind, zone, 3);
        out.zones.push_back(row);
      }
    }
    // Every enabled zone without both figures, in the tariff's order.
    for (const auto& [kind, key] : tariffZones.order) {
      const auto row = std::find_if(
          out.zones.begin(), out.zones.end(),
          [&, &kind = kind, &key = key](const ZoneRow& z) { return z.dayKind == kind && z.zoneKey == key; });
      // One missing figure is enough to report the zone. It can then stand in both lists, with a
      // row for the figure it has.
      if (row != out.zones.end() && row->powerConsumption && row->totalPrice) continue;
      const EnabledZone& z = enabled.at(kind).at(key);
      out.missingZones.push_back({kind, key, z.name, z.hours});
    }

    const bj::object* data = json::getObject(reply.payload, "data");
    const bj::array* ids = json::getArray(tenantMap, json::toStd(tenant));
    std::set<QString> seen;
    if (ids) {
      for (const bj::value& idValue : *ids) {
        const auto id = json::asString(idValue);
        // insert reports whether the id is new, so a point listed twice in the map appears, and is
        // counted, once.
        if (!id || !seen.insert(*id).second) continue;
        PointRow point;
        point.id = *id;
        const bj::value* held = data ? json::member(*data, json::toStd(*id)) : nullptr;
        const bj::object* entry = held ? json::asObject(*held) : nullptr;
        // A point the controller holds no data of, or whose entry is no map, has no
        // readings: nothing is known of what it used, which is not 0.
        point.noReadings = !entry;
        // One value per zone row, an empty one included, so kwh[k] always belongs to zones[k].
        // Leaving gaps out would shift readings into the wrong column.
        for (const ZoneRow& row : out.zones)
          point.kwh.push_back(entry ? zoneValue(*entry, row.dayKind, row.zoneKey, 0) : std::nullopt);
        out.points.push_back(std::move(point));
      }
    }

    // A later reply for the same tenant replaces the earlier one in its place.
    auto same = std::find_if(table.tenants.begin(), table.tenants.end(),
                             [&](const TenantBill& t) { return t.tenant == out.tenant; });
    // Keeps each tenant name unique in the table, so the summary does not count a tenant twice.
    if (same != table.tenants.end())
      *same = std::move(out);
    else
      table.tenants.push_back(std::move(out));
  }
  return table;
}

QString zoneLabel(const ZoneRow& row, const std::function<QString(const QString&)>& word) {
  return word(row.dayKind) + u' ' + row.zoneName;
}

// True for a missing zone, for a point without data, and also for a single missing value of a
// point.
bool TenantBill::incomplete() const {
  return !missingZones.empty() || std::any_of(points.begin(), points.end(), [](const PointRow& p) {
    return p.noReadings || std::any_of(p.kwh.begin(), p.kwh.end(), [](const auto& v) { return !v; });
  });
}

// Adds what no single tenant's bill can tell: tenants without a bill, and hours outside the
// tariff's zones.
bool BillTable::incomplete() const {
  return !failed.isEmpty() || !uncovered.empty() ||
         std::any_of(tenants.begin(), tenants.end(), [](const TenantBill& t) { return t.incomplete(); });
}

// Leaves out rows without a consumption. If no row has one, nothing is added and any() stays
// false.
BillSum kwhSum(const TenantBill& bill) {
  BillSum sum;
  for (const ZoneRow& z : bill.zones)
    if (z.powerConsumption) sum.add(*z.powerConsumption);
  return sum;
}

BillSum amountSum(const TenantBill& bill) {
  BillSum sum;
  for (const ZoneRow& z : bill.zones)
    if (z.totalPrice) sum.add(*z.totalPrice);
  return sum;
}

double totalKwh(const TenantBill& bill) { return kwhSum(bill).result().value(); }

double totalAmount(const TenantBill& bill) { return amountSum(bill).result().value(); }

QString amountText(const QString& currency, const QString& number) {
  const QString c = currency.trimmed();
  // Returns early also because all_of is true for an empty text, which would pass for a currency
  // sign.
  if (c.isEmpty()) return number;
  // A pure sign stands close to the number, "€12.50"; a code or a mixed text gets a space, "EUR
  // 12.50" or "US$ 12.50".
  const bool sign = std::all_of(c.begin(), c.end(), [](QChar ch) { return ch.category() == QChar::Symbol_Currency; });
  return sign ? c + number : c + u' ' + number;
}

QString periodEndText(const BillTable& table, const QString& datePattern,
                      const std::function<QString(const QString&)>& word) {
  return periodEndText(table.last, table.toDate, datePattern, word);
}

QString periodEndText(QDate last, bool toDate, const QString& datePattern,
                      const std::function<QString(const QString&)>& word) {
  // The word is looked up only for a period still running.
  return last.toString(datePattern) + toDateSuffix(toDate ? word(QStringLiteral("to_date")) : QString());
}

QStringList billNoteWordKeys() {
  return {QStringLiteral("bill_incomplete"), QStringLiteral("bill_hours_uncovered"),
          QStringLiteral("bill_zone_missing"), QStringLiteral("no_readings")};
}

// Lists the gaps from the general to the particular: uncovered hours, zones without figures, then
// points. Names come through `pointName` by index, so the caller decides how a point is called. An
// empty list means there is nothing to report.
QStringList billNotes(const std::vector<UncoveredHours>& uncovered, const TenantBill& bill,
                      const std::function<QString(const QString&)>& word,
                      const std::function<QString(std::size_t)>& pointName) {
  QStringList notes;
  for (const UncoveredHours& u : uncovered)
    notes << word(QStringLiteral("bill_hours_uncovered")).arg(word(u.dayKind), qor::hoursText(u.spans));
  for (const MissingZone& z : bill.missingZones) {
    QString place = word(z.dayKind) + u' ' + z.zoneName;
    if (!z.hours.isEmpty()) place += QStringLiteral(" (") + z.hours + u')';
    notes << word(QStringLiteral("bill_zone_missing")).arg(place);
  }
  for (std::size_t i = 0; i < bill.points.size(); ++i) {
    const PointRow& p = bill.points[i];
    QStringList zones;
    // A position beyond the point's values counts as missing, like an empty one.
    for (std::size_t k = 0; k < bill.zones.size(); ++k)
      if (k >= p.kwh.size() || !p.kwh[k]) zones << zoneLabel(bill.zones[k], word);
    // A point without any data is reported even if the bill has no zones at all. Otherwise only a
    // point with gaps is, for example "Meter 3: no readings (Weekday Peak)".
    if (!p.noReadings && zones.isEmpty()) continue;
    QString note = pointName(i) + QStringLiteral(": ") + word(QStringLiteral("no_readings"));
    // A point with some readings names the zones it lacks.
    if (!p.noReadings) note += QStringLiteral(" (") + zones.join(QStringLiteral(", ")) + u')';
    notes << note;
  }
  return notes;
}

// Returns one sum per zone row, also for a bill without points, so the total row has as many cells
// as the heading. Empty values are skipped and do not change a column's decimals.
std::vector<BillSum> zoneColumnSums(const TenantBill& bill) {
  std::vector<BillSum> sums(bill.zones.size());
  for (const PointRow& p : bill.points)
    for (std::size_t k = 0; k < sums.size() && k < p.kwh.size(); ++k)
      if (p.kwh[k]) sums[k].add(*p.kwh[k]);
  return sums;
}

}  // namespace zelmo::billing
