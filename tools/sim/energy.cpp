/*
 * Works out what meters count from what their points ran. The recorded spans of a point are cut
 * into quarter hours of standby and active use; these add up to a meter's hours, the hours to
 * days, the days to months and the months to a reading. Meters without loads or valves take their
 * figures from the meters functions instead. Finished days and months are kept with the site,
 * while quarters and today's hours stay in the Energy object, which works for the one moment of
 * its construction.
 */
#include "sim/energy.h"

#include <QHash>
#include <QStringList>
#include <algorithm>
#include <functional>
#include <map>

#include "ZelmoLib/json_util.h"
#include "sim/meters.h"
#include "sim/rooms.h"
#include "sim/site_model.h"

namespace zelmo::sim::energy {

namespace bj = boost::json;

namespace {

// The standby of a unit that has modes, as a part of its load.
constexpr double kStandby = 0.05;

// A type outside this list gets no standby in quartersOf, so its whole use is the active part.
bool hasModes(const QString& type) {
  static const QStringList kinds = {"Ac", "Chiller", "Hrv", "Apu", "Dehumi", "Refrige", "Cu"};
  return kinds.contains(type);
}

// 0.9 to 1.1, the same for the same point and quarter hour.
double noise(std::string_view id, QDate day, int quarter) {
  // With 96 quarters a day, day * 96 + quarter gives each quarter hour its own number. The
  // remainder 0 to 999 becomes 0 to 0.1998, so a remainder of 500 gives a factor of exactly 1.0.
  const std::size_t h =
      std::hash<std::string_view>{}(id) ^ std::hash<qint64>{}((day.toJulianDay() * 96 + quarter) * 2654435761LL);
  return 0.9 + static_cast<double>(h % 1000) / 5000.0;
}

// What a point does besides its standby at the outdoor temperature `outside`, as a part of
// its load.
double activePart(const QString& type, const QString& state, double outside) {
  // While its room needs it (rooms.h: `duty`), cooling works the harder the hotter it is
  // outdoors and heating the harder the colder it is.
  if (state == QLatin1String("C")) return std::clamp(0.3 + 0.04 * (outside - 10.0), 0.25, 1.0) * (1.0 - kStandby);
  // At 5 degrees outside this is 0.3 + 0.05 * 10 = 0.8, times 0.95 = 0.76. The full 1.0 is reached
  // at 1 degree and the floor of 0.25 at 16. The factor 1 - kStandby leaves room for the standby,
  // so both together stay within the load before noise.
  if (state == QLatin1String("H")) return std::clamp(0.3 + 0.05 * (15.0 - outside), 0.25, 1.0) * (1.0 - kStandby);
  // Tested before the types below, so a "Dehumi" in this state takes 0.1 of its load and not 0.6.
  if (state == QLatin1String("F")) return type == QLatin1String("Hrv") ? 0.85 : 0.1;
  if (type == QLatin1String("Refrige")) return 0.5;
  if (type == QLatin1String("Dehumi") || type == QLatin1String("Apu") || type == QLatin1String("Cu")) return 0.6;
  return 1.0;
}

QDateTime midnightOf(QDate day) { return QDateTime(day, QTime(0, 0)); }

const bj::object* pointOf(const bj::object& site, std::string_view id) {
  const bj::object* points = json::getObject(site, "points");
  return points ? json::getObject(*points, id) : nullptr;
}

// The records that are sums of meters, by key, from the report settings: each energy
// category (its meters), "energy_generator" (the generator's meters) and "total_energy"
// (the meters of every energy category).
QHash<QString, QStringList> sums(const bj::object& site) {
  // A category with an empty point list still gets its key, so realTime answers it with a record
  // of zeros instead of looking for a meter of that name.
  QHash<QString, QStringList> out;
  const bj::object* settings = json::getObject(site, "report_settings");
  const bj::object* categories = settings ? json::getObject(*settings, "categories") : nullptr;
  if (!categories) return out;
  QStringList all;
  if (const bj::object* energy = json::getObject(*categories, "energy")) {
    for (const auto& [key, v] : *energy) {
      const auto* category = v.if_object();
      const bj::array* points = category ? json::getArray(*category, "points") : nullptr;
      if (!points) continue;
      const QStringList ids = json::toStringList(*points);
      out.insert(json::toQ(key), ids);
      // A meter listed in two categories enters the total once.
      for (const QString& id : ids)
        if (!all.contains(id)) all << id;
    }
  }
  if (const bj::object* generator = json::getObject(*categories, "energy_generator"))
    if (const bj::array* points = json::getArray(*generator, "points"))
      out.insert(QStringLiteral("energy_generator"), json::toStringList(*points));
  if (!all.isEmpty()) out.insert(QStringLiteral("total_energy"), all);
  return out;
}

// `hourly` must keep its 24 entries, since realTime adds them up by index without a size check.
// `daily` holds one entry for each day of the month up to today, the first at index 0.
struct Figures {
  double hour = 0, day = 0, month = 0;
  std::vector<double> hourly = std::vector<double>(24, 0.0);
  std::vector<double> daily;
};

bj::object recordOf(const Figures& f, int decimals) {
  bj::array hourly, daily;
  for (double v : f.hourly) hourly.push_back(meters::roundTo(v, decimals));
  for (double v : f.daily) daily.push_back(meters::roundTo(v, decimals));
  return bj::object{{"month", meters::roundTo(f.month, decimals)},
                    {"day", meters::roundTo(f.day, decimals)},
                    {"hour", meters::roundTo(f.hour, decimals)},
                    {"daily", std::move(daily)},
                    {"hourly", std::move(hourly)}};
}

// A meter that measures what ran: the loads of its points, or a flow through valves.
bool measured(const bj::object& meter) { return json::getObject(meter, "loads") || json::getArray(meter, "valves"); }

// The keys of the figures a site keeps: "id|<julian day>" for a day, "id|m<julian day of the
// first>" for a month.
std::string dayKey(std::string_view id, QDate day) { return std::string(id) + '|' + std::to_string(day.toJulianDay()); }
// The "m" keeps a month apart from its own first day, which has the same day number: for 1 March
// 2024 the keys end in "|m2460371" and "|2460371". keptBefore reads both forms back.
std::string monthKey(std::string_view id, QDate first) {
  return std::string(id) + "|m" + std::to_string(first.toJulianDay());
}

}  // namespace

// The first meter whose loads name the point wins. A negative or non-numeric load counts as 0,
// while a point that no meter carries gives nullopt.
std::optional<Load> loadOf(const bj::object& site, std::string_view id) {
  const bj::object* models = json::getObject(site, "meter_model");
  if (!models) return std::nullopt;
  for (const auto& [meter, v] : *models) {
    const bj::object* loads = v.is_object() ? json::getObject(v.get_object(), "loads") : nullptr;
    if (const bj::value* kw = loads ? loads->if_contains(id) : nullptr)
      return Load{std::string(meter), std::max(0.0, json::asNumber(*kw).value_or(0.0))};
  }
  return std::nullopt;
}

// True when the key's period had ended by the start of `day`. The month key of March holds for 1
// April but not for 31 March. Splitting at the last bar lets an id contain bars itself.
bool keptBefore(const std::string& key, QDate day) {
  const auto bar = key.rfind('|');
  if (bar == std::string::npos || bar + 1 >= key.size()) return false;
  const bool month = key[bar + 1] == 'm';
  const std::string digits = key.substr(bar + (month ? 2 : 1));
  // std::stoll throws on text without a number, so keys with other characters or no digits stop
  // here.
  if (digits.empty() || digits.find_first_not_of("0123456789") != std::string::npos) return false;
  const QDate kept = QDate::fromJulianDay(std::stoll(digits));
  return kept.isValid() && (month ? kept.addMonths(1) <= day : kept < day);
}

// The clock is taken once, so the figures of one object agree with each other. Quarters and hours
// of today are not worked out again once held; a later clock needs a new object.
Energy::Energy(const SiteModel& site) : m_site(site), m_now(site.now()), m_record(site) {}

// The result is held by point and day, without the load, so calls for one point must agree on
// `kw`: the first one decides.
const Energy::Quarters& Energy::quartersOf(std::string_view id, double kw, QDate day) {
  const auto key = std::pair{std::string(id), day.toJulianDay()};
  if (const auto it = m_quarters.find(key); it != m_quarters.end()) return it->second;
  Quarters out{};
  const bj::object* point = pointOf(m_site.site(), id);
  const QString type = point ? json::stringOr(*point, "type") : QString();
  const double standby = hasModes(type) ? kStandby : 0.0;
  const QDateTime midnight = midnightOf(day);
  constexpr qint64 kQuarter = 900, kDay = 96 * kQuarter;
  for (const runs::Span& s : m_record.day(key.first, day)) {
    if (s.state == QLatin1String("off") || kw <= 0) continue;
    // In seconds of the day, by quarter hours, each with the outdoor temperature of its middle.
    qint64 a = std::clamp<qint64>(midnight.secsTo(s.from), 0, kDay);
    // Spans that reach over midnight are cut to this day's 0 to 86400 seconds.
    const qint64 b = std::clamp<qint64>(midnight.secsTo(s.to), 0, kDay);
    while (a < b) {
      const int q = int(a / kQuarter);
      // A span is split at each quarter's edge. From 08:10 to 08:20, seconds 29400 to 30000, it
      // puts 300 seconds into quarter 32 and 300 into quarter 33.
      const qint64 next = std::min(b, qint64(q + 1) * kQuarter);
      const double hours = static_cast<double>(next - a) / 3600.0;
      const double middle = (q + 0.5) / 4.0;
      const QString duty = m_record.dutyOf(key.first, s.state, midnight.addSecs(qint64(q) * kQuarter + kQuarter / 2));
      out[std::size_t(q)].standby += kw * standby * hours;
      out[std::size_t(q)].active +=
          kw * activePart(type, duty, rooms::outdoor(day, middle)) * noise(id, day, q) * hours;
      a = next;
    }
  }
  return m_quarters.emplace(key, out).first->second;
}

// Covers only the day of `from`: anything after its midnight is cut off, as is anything after the
// clock. Nullopt means that no meter carries the point, a zero use that the time span is empty.
std::optional<Use> Energy::pointUse(std::string_view id, const QDateTime& from, const QDateTime& to) {
  const auto load = loadOf(m_site.site(), id);
  if (!load) return std::nullopt;
  Use use;
  const QDateTime end = std::min(to, m_now);
  if (from >= end) return use;
  const QDate day = from.date();
  const Quarters& quarters = quartersOf(id, load->kw, day);
  const QDateTime midnight = midnightOf(day);
  // Whole quarters count whole; a part of one counts its part of the quarter's use.
  const qint64 a = std::max<qint64>(0, midnight.secsTo(from)), b = std::min<qint64>(96 * 900, midnight.secsTo(end));
  // From 10:05 to 10:40 this takes 600 / 900 of quarter 40, all of quarter 41 and 600 / 900 of
  // quarter 42.
  for (qint64 q = a / 900; q * 900 < b; ++q) {
    const double part = static_cast<double>(std::min(b, (q + 1) * 900) - std::max(a, q * 900)) / 900.0;
    use.standby += quarters[std::size_t(q)].standby * part;
    use.active += quarters[std::size_t(q)].active * part;
  }
  return use;
}

// Gives 24 hours for a past day, the hours begun for today and none for a future day. A past day
// found in the site's kept figures is returned as it stands, without looking at the meter again.
std::vector<double> Energy::measuredHours(std::string_view id, const bj::object& meter, QDate day) {
  const bj::object* loads = json::getObject(meter, "loads");
  const QDate today = m_now.date();
  if (day > today) return {};
  const bool whole = day < today;
  const std::string key = dayKey(id, day);
  // Whole days the site keeps; today this reading keeps.
  auto& kept = whole ? m_site.energyKept() : m_today;
  if (const auto it = kept.find(key); it != kept.end()) return it->second;
  const int hour = m_now.time().hour();
  // The hour the clock is in has begun once the clock is past its start.
  const int begun = whole ? 24 : m_now.time() > QTime(hour, 0) ? hour + 1 : hour;
  std::vector<double> out(std::size_t(begun), 0.0);
  for (int h = 0; h < begun; ++h) {
    const QDateTime from(day, QTime(h, 0));
    const QDateTime to = whole || h < hour ? from.addSecs(3600) : m_now;
    // The meter's own use is set first and scaled by its valves; the loads are added afterwards,
    // so valves do not reduce them.
    out[std::size_t(h)] = (whole || h < hour ? meters::fullHourUse(meter, id, day, h)
                                             : meters::hourUse(meter, id, day, h, m_now).value_or(0.0)) *
                          openPart(meter, from, to);
  }
  if (loads)
    for (const auto& [p, kw] : *loads) {
      const Quarters& quarters = quartersOf(p, std::max(0.0, json::asNumber(kw).value_or(0.0)), day);
      for (int q = 0; q < 4 * begun; ++q) out[std::size_t(q / 4)] += quarters[std::size_t(q)].total();
    }
  // Rounded before being kept, so that dayUse adds up the same hours that dayHours shows.
  for (double& h : out) h = meters::roundTo(h, meters::decimals(meter));
  kept[key] = out;
  return out;
}

std::vector<double> Energy::dayHours(std::string_view id, QDate day) {
  const auto meter = meters::modelOrDefault(m_site.site(), id);
  if (!meter) return {};
  if (measured(*meter)) return measuredHours(id, *meter, day);
  return meters::dayHours(*meter, id, day, m_now);
}

std::optional<double> Energy::dayUse(std::string_view id, QDate day) {
  const auto meter = meters::modelOrDefault(m_site.site(), id);
  if (!meter) return std::nullopt;
  if (!measured(*meter)) return meters::dayUse(*meter, id, day, m_now);
  const std::vector<double> hours = measuredHours(id, *meter, day);
  // No hours means a future day, or today at midnight exactly.
  if (hours.empty()) return std::nullopt;
  double sum = 0;
  for (double h : hours) sum += h;
  return meters::roundTo(sum, meters::decimals(*meter));
}

std::optional<double> Energy::monthUse(std::string_view id, QDate month) {
  const auto meter = meters::modelOrDefault(m_site.site(), id);
  if (!meter) return std::nullopt;
  if (!measured(*meter)) return meters::monthUse(*meter, id, month, m_now);
  const QDate first(month.year(), month.month(), 1);
  // A month is whole from the first day of the next one. The running month still grows, so it is
  // neither looked up nor kept.
  const bool whole = first.addMonths(1) <= m_now.date();
  const std::string key = monthKey(id, first);
  auto& kept = m_site.energyKept();
  if (whole)
    if (const auto it = kept.find(key); it != kept.end() && it->second.size() == 1) return it->second[0];
  double sum = 0;
  bool any = false;
  // Stops at the first day without a figure, which for the running month is the day after today.
  for (QDate d = first; d.month() == first.month(); d = d.addDays(1)) {
    const auto use = dayUse(id, d);
    if (!use) break;
    sum += *use;
    any = true;
  }
  if (!any) return std::nullopt;
  const double total = meters::roundTo(sum, meters::decimals(*meter));
  if (whole) kept[key] = {total};
  return total;
}

double Energy::reading(std::string_view id) {
  const auto meter = meters::modelOrDefault(m_site.site(), id);
  if (!meter) return 0.0;
  if (!measured(*meter)) return meters::reading(*meter, id, m_now);
  // Starts from the meter's stored reading and adds every month since the model's start. Whole
  // months come from the kept figures once they have been worked out.
  double sum = json::getNumber(*meter, "reading").value_or(0.0);
  for (QDate m = meters::modelStart(); m <= m_now.date(); m = m.addMonths(1)) sum += monthUse(id, m).value_or(0.0);
  return meters::roundTo(sum, meters::decimals(*meter));
}

// Gives the use as a rate for a full hour. The valves count as they stood in the last second
// before the clock, not over the hour.
double Energy::lastHour(std::string_view id) {
  const auto meter = meters::modelOrDefault(m_site.site(), id);
  if (!meter) return 0.0;
  const int hour = m_now.time().hour();
  const QDateTime hourEnd = QDateTime(m_now.date(), QTime(hour, 0)).addSecs(3600);
  // The base load of the hour the clock is in, as a whole hour.
  double sum = meters::hourUse(*meter, id, m_now.date(), hour, hourEnd).value_or(0.0) *
               openPart(*meter, m_now.addSecs(-1), m_now);
  if (const bj::object* loads = json::getObject(*meter, "loads")) {
    // pointUse covers a single day, so the window must not begin before midnight. At 00:20 it is a
    // third of an hour, and 0.5 measured there becomes 1.5. At midnight itself `part` is 0 and the
    // division is skipped.
    const QDateTime from = std::max(m_now.addSecs(-3600), midnightOf(m_now.date()));
    const double part = static_cast<double>(from.secsTo(m_now)) / 3600.0;
    double measured = 0;
    for (const auto& [p, kw] : *loads)
      if (const auto use = pointUse(p, from, m_now)) measured += use->total();
    if (part > 0) sum += measured / part;
  }
  return meters::roundTo(sum, meters::decimals(*meter));
}

bj::object Energy::realTime() {
  bj::object out;
  const bj::object& site = m_site.site();
  const bj::object* rt = json::getObject(site, "rt_en");
  if (!rt || !json::getObject(site, "meter_model")) return out;
  const QDate today = m_now.date();
  const int h = m_now.time().hour();
  std::map<std::string, Figures> byMeter;
  // Each meter is worked out once, though it may serve its own key, a category and the total. The
  // pointers handed out stay valid because std::map does not move its entries on insertion.
  const auto figures = [&](const std::string& id) -> const Figures* {
    if (auto it = byMeter.find(id); it != byMeter.end()) return &it->second;
    if (!meters::model(site, id)) return nullptr;
    Figures f;
    const std::vector<double> hours = dayHours(id, today);
    const std::vector<double> before = dayHours(id, today.addDays(-1));
    // The past 24 hours: today's up to this hour, yesterday's after it.
    for (int k = 0; k < 24; ++k) {
      // At 10:30 the entries 0 to 10 are today's and 11 to 23 yesterday's.
      const auto& from = k <= h ? hours : before;
      f.hourly[std::size_t(k)] = std::size_t(k) < from.size() ? from[std::size_t(k)] : 0.0;
    }
    f.hour = std::size_t(h) < hours.size() ? hours[std::size_t(h)] : 0.0;
    f.day = dayUse(id, today).value_or(0.0);
    for (QDate d(today.year(), today.month(), 1); d <= today; d = d.addDays(1))
      f.daily.push_back(dayUse(id, d).value_or(0.0));
    // This month: the sum of its days, as the month's reading is.
    for (double d : f.daily) f.month += d;
    f.month = meters::roundTo(f.month, meters::decimals(*meters::model(site, id)));
    return &byMeter.emplace(id, std::move(f)).first->second;
  };
  const QHash<QString, QStringList> derived = sums(site);
  for (const auto& [key, v] : *rt) {
    const std::string k(key);
    // Sums are tried first, so a key that names both a sum and a meter gets the sum. A key that is
    // neither is left out of the result.
    if (derived.contains(json::toQ(key))) {
      Figures sum;
      int places = 1;
      for (const QString& id : derived.value(json::toQ(key))) {
        const Figures* f = figures(json::toStd(id));
        if (!f) continue;
        // The last meter with a model sets the decimals of the sum; without one they stay at 1.
        places = meters::decimals(*meters::model(site, json::toStd(id)));
        sum.hour += f->hour;
        sum.day += f->day;
        sum.month += f->month;
        for (std::size_t i = 0; i < 24; ++i) sum.hourly[i] += f->hourly[i];
        if (sum.daily.size() < f->daily.size()) sum.daily.resize(f->daily.size(), 0.0);
        for (std::size_t i = 0; i < f->daily.size(); ++i) sum.daily[i] += f->daily[i];
      }
      out[k] = recordOf(sum, places);
    } else if (const Figures* f = figures(k)) {
      out[k] = recordOf(*f, meters::decimals(*meters::model(site, k)));
    }
  }
  return out;
}

double Energy::openPart(const bj::object& meter, const QDateTime& from, const QDateTime& to) {
  const bj::array* valves = json::getArray(meter, "valves");
  const qint64 span = from.secsTo(to);
  // The factor 1.0 leaves the use of a meter without valves unchanged, and an empty time span
  // never reaches the division.
  if (!valves || span <= 0) return 1.0;
  // Water flows only while every valve on its way is open.
  double part = 1.0;
  // The open shares are multiplied: valves open for 1800 and 900 of 3600 seconds give 0.5 * 0.25 =
  // 0.125, and one that stayed shut gives 0.
  for (const auto& v : *valves)
    if (const auto valve = json::asStringView(v))
      part *= static_cast<double>(m_record.secondsOn(std::string(*valve), from, to)) / static_cast<double>(span);
  return part;
}

}  // namespace zelmo::sim::energy
