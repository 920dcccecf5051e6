/*
 * Works out what a meter used, or a solar plant produced, from its JSON model without stored
 * measurements: a profile gives an hour's amount and a hash of the meter's id and the hour varies
 * it, so a repeated question gets the same answer within a run. Larger figures are built from
 * smaller ones: rounded hours add up to a day, days to a month, months to a reading. The caller
 * passes the clock as `now`, which cuts off what has not happened yet. Periods that ended by `now`
 * go through a cache shared by the whole process; running ones are worked out afresh on each call.
 */
#include "sim/meters.h"

#include <cmath>
#include <functional>
#include <mutex>
#include <unordered_map>
#include <numbers>

#include "ZelmoLib/json_util.h"

namespace zelmo::sim::meters {

namespace bj = boost::json;

namespace {

// Where the readings start counting.
const QDate kStart(2024, 1, 1);

// 0.9 to 1.1, the same for the same meter and hour.
double noise(std::string_view id, QDate day, int hour) {
  // Day and hour fold into one running hour number. The solar profile passes 99 as the hour to get
  // a single value for a whole day.
  const std::size_t h =
      std::hash<std::string_view>{}(id) ^ std::hash<qint64>{}((day.toJulianDay() * 24 + hour) * 2654435761LL);
  // The remainder, 0 to 999, spreads over 0.9 to 1.0998; 500 gives exactly 1.0.
  return 0.9 + static_cast<double>(h % 1000) / 5000.0;
}

// Use of a full hour.
double fullHour(const bj::object& meter, std::string_view id, QDate day, int hour) {
  const QString profile = json::stringOr(meter, "profile", QStringLiteral("office"));
  const double peak = json::getNumber(meter, "peak").value_or(10.0);
  // With a peak of 30 and no base, the base is 6.
  const double base = json::getNumber(meter, "base").value_or(peak / 5.0);
  const bool weekday = day.dayOfWeek() <= 5;
  const bool working = weekday && hour >= 8 && hour < 19;
  const bool shoulder = weekday && (hour == 7 || hour == 19 || hour == 20);
  double use = base;
  if (profile == QLatin1String("hvac")) {
    // Cooling in summer, heating in winter, little in between.
    const int m = day.month();
    // With a peak of 10, the hour from 13:00 on a July weekday gives 10 * 1.2 * 1.146, about 13.8
    // before noise. Hours 19 and 20 stay at the base here, unlike in the office and water
    // profiles.
    const double season = (m >= 6 && m <= 9) ? 1.2 : (m == 12 || m <= 2) ? 1.0 : 0.6;
    if (working)
      use = peak * season * (0.8 + 0.35 * std::sin(std::numbers::pi * (hour - 8) / 11.0));
    else if (weekday && hour == 7)
      use = peak * season * 0.7;
  } else if (profile == QLatin1String("solar")) {
    // Daylight around 12:30, longer in summer; each day has its own clouds.
    const double summer = std::cos(2.0 * std::numbers::pi * (day.dayOfYear() - 172) / 365.25);
    // Half the length of daylight in hours: about 3 in midwinter, 7 in midsummer.
    const double half = 5.0 + 2.0 * summer;
    const double x = (hour + 0.5 - 12.5) / half;
    // Beyond either end of daylight the cosine would turn negative, so the output is cut to 0
    // there.
    const double sun = std::abs(x) < 1.0 ? std::cos(std::numbers::pi / 2.0 * x) : 0.0;
    // Rescales the noise to a factor from 0.4 to just under 1.0.
    const double clouds = 0.4 + 0.6 * (noise(id, day, 99) - 0.9) * 5.0;
    // Returns before the hourly noise and ignores "base", so a night hour is exactly 0.
    return sun * peak * (0.65 + 0.35 * summer) * clouds;
  } else if (profile == QLatin1String("water")) {
    if (working)
      use = peak * (hour == 12 ? 1.5 : 1.0);
    else if (shoulder)
      use = (peak + base) / 2.0;
  } else {
    if (working)
      use = peak;
    else if (shoulder)
      use = (peak + base) / 2.0;
  }
  return use * noise(id, day, hour);
}

QDateTime startOf(QDate day, int hour) { return QDateTime(day, QTime(hour, 0)); }

}  // namespace

QDate modelStart() { return kStart; }

double roundTo(double v, int decimals) {
  const double f = std::pow(10.0, decimals);
  return std::round(v * f) / f;
}

int decimals(const bj::object& meter) { return int(json::getInt(meter, "decimals").value_or(1)); }

const bj::object* model(const bj::object& site, std::string_view id) {
  const bj::object* models = json::getObject(site, "meter_model");
  return models ? json::getObject(*models, id) : nullptr;
}

// Returns a copy, because the defaults are built here and have no place in the site.
std::optional<bj::object> modelOrDefault(const bj::object& site, std::string_view id) {
  if (const bj::object* own = model(site, id)) return *own;
  const bj::object* points = json::getObject(site, "points");
  const bj::object* point = points ? json::getObject(*points, id) : nullptr;
  const QString type = point ? json::stringOr(*point, "type") : QString();
  // An unknown id leaves `type` empty and ends here, which is what makes the dereference of
  // `point` below valid.
  if (type != QLatin1String("Meter") && type != QLatin1String("SMeter")) return std::nullopt;
  if (json::stringOr(*point, "usage") == QLatin1String("wmeter"))
    return bj::object{{"profile", "water"}, {"peak", 0.5}, {"base", 0.02}, {"decimals", 2}};
  return bj::object{{"profile", "office"}, {"peak", 10.0}, {"base", 2.0}};
}

std::optional<double> hourUse(const bj::object& meter, std::string_view id, QDate day, int hour, const QDateTime& now) {
  const QDateTime start = startOf(day, hour);
  if (!start.isValid() || start >= now) return std::nullopt;
  // Twenty minutes into an hour worth 9.0, this counts 1200 of 3600 seconds and gives 3.0.
  const qint64 passed = std::min<qint64>(start.secsTo(now), 3600);
  return roundTo(fullHour(meter, id, day, hour) * static_cast<double>(passed) / 3600.0, decimals(meter));
}

double fullHourUse(const bj::object& meter, std::string_view id, QDate day, int hour) {
  return roundTo(fullHour(meter, id, day, hour), decimals(meter));
}

std::vector<double> dayHours(const bj::object& meter, std::string_view id, QDate day, const QDateTime& now) {
  std::vector<double> out;
  for (int h = 0; h < 24; ++h) {
    // Stopping at the first hour without use keeps the index equal to the hour: at 10:20 today's
    // list has 11 entries, the last a partial one.
    const auto use = hourUse(meter, id, day, h, now);
    if (!use) break;
    out.push_back(*use);
  }
  return out;
}

namespace {

// The use of whole days and months that have passed never changes: it is kept, by meter,
// model and period, so that readings since the model's start stay cheap.
std::optional<double> remembered(const bj::object& meter, std::string_view id, char period, qint64 n,
                                 const std::function<std::optional<double>()>& compute) {
  static std::mutex lock;
  static std::unordered_map<std::string, double> kept;
  // The whole model is part of the key, so an edited model never meets figures of the old one. The
  // period letter separates a month from its first day, which share a day number.
  const std::string key = std::string(id) + '|' + json::write(meter) + '|' + period + std::to_string(n);
  {
    const std::lock_guard guard(lock);
    if (const auto it = kept.find(key); it != kept.end()) return it->second;
  }
  // Runs with the lock released: a month's computation calls dayUse, which comes back here, and
  // the mutex is not recursive. Two threads may compute the same value; the first one stored
  // stays.
  const auto value = compute();
  if (value) {
    const std::lock_guard guard(lock);
    if (kept.size() > 200000) kept.clear();
    kept.emplace(key, *value);
  }
  return value;
}

}  // namespace

std::optional<double> dayUse(const bj::object& meter, std::string_view id, QDate day, const QDateTime& now) {
  const auto compute = [&]() -> std::optional<double> {
    const std::vector<double> hours = dayHours(meter, id, day, now);
    if (hours.empty()) return std::nullopt;
    double sum = 0;
    for (double h : hours) sum += h;
    // Adds the hours as already rounded, so a day matches the sum of its listed hours.
    return roundTo(sum, decimals(meter));
  };
  // A day that ends exactly at `now` counts as passed. Caching a running day would freeze its
  // partial figure.
  if (QDateTime(day.addDays(1), QTime(0, 0)) > now) return compute();
  return remembered(meter, id, 'd', day.toJulianDay(), compute);
}

std::optional<double> monthUse(const bj::object& meter, std::string_view id, QDate month, const QDateTime& now) {
  const QDate first(month.year(), month.month(), 1);
  const auto compute = [&]() -> std::optional<double> {
    double sum = 0;
    bool any = false;
    for (QDate d = first; d.month() == first.month(); d = d.addDays(1)) {
      const auto use = dayUse(meter, id, d, now);
      if (!use) break;
      sum += *use;
      any = true;
    }
    return any ? std::optional<double>(roundTo(sum, decimals(meter))) : std::nullopt;
  };
  if (QDateTime(first.addMonths(1), QTime(0, 0)) > now) return compute();
  return remembered(meter, id, 'm', first.toJulianDay(), compute);
}

double reading(const bj::object& meter, std::string_view id, const QDateTime& now) {
  double sum = json::getNumber(meter, "reading").value_or(0.0);
  // Stepping by months works because kStart is the first of a month. A clock before kStart leaves
  // just the opening "reading".
  for (QDate m = kStart; m <= now.date(); m = m.addMonths(1)) sum += monthUse(meter, id, m, now).value_or(0.0);
  return roundTo(sum, decimals(meter));
}

std::pair<double, double> todayAndMonth(const bj::object& site, const QDateTime& now) {
  double today = 0, month = 0;
  if (const bj::object* models = json::getObject(site, "meter_model"))
    for (const auto& [id, v] : *models) {
      const bj::object* meter = v.if_object();
      if (!meter || json::stringOr(*meter, "profile") == QLatin1String("water") ||
          json::stringOr(*meter, "profile") == QLatin1String("solar"))
        continue;
      today += dayUse(*meter, id, now.date(), now).value_or(0.0);
      month += monthUse(*meter, id, now.date(), now).value_or(0.0);
    }
  return {roundTo(today, 1), roundTo(month, 1)};
}

}  // namespace zelmo::sim::meters
