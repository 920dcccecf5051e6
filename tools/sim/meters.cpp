#include "sim/meters.h"

#include <QHash>
#include <QStringList>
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
  const std::size_t h = std::hash<std::string_view>{}(id) ^ std::hash<qint64>{}((day.toJulianDay() * 24 + hour) * 2654435761LL);
  return 0.9 + static_cast<double>(h % 1000) / 5000.0;
}

// Use of a full hour.
double fullHour(const bj::object& meter, std::string_view id, QDate day, int hour) {
  const QString profile = json::stringOr(meter, "profile", QStringLiteral("office"));
  const double peak = json::getNumber(meter, "peak").value_or(10.0);
  const double base = json::getNumber(meter, "base").value_or(peak / 5.0);
  const bool weekday = day.dayOfWeek() <= 5;
  const bool working = weekday && hour >= 8 && hour < 19;
  const bool shoulder = weekday && (hour == 7 || hour == 19 || hour == 20);
  double use = base;
  if (profile == QLatin1String("hvac")) {
    // Cooling in summer, heating in winter, little in between.
    const int m = day.month();
    const double season = (m >= 6 && m <= 9) ? 1.2 : (m == 12 || m <= 2) ? 1.0 : 0.6;
    if (working)
      use = peak * season * (0.8 + 0.35 * std::sin(std::numbers::pi * (hour - 8) / 11.0));
    else if (weekday && hour == 7)
      use = peak * season * 0.7;
  } else if (profile == QLatin1String("solar")) {
    // Daylight around 12:30, longer in summer; each day has its own clouds.
    const double summer = std::cos(2.0 * std::numbers::pi * (day.dayOfYear() - 172) / 365.25);
    const double half = 5.0 + 2.0 * summer;
    const double x = (hour + 0.5 - 12.5) / half;
    const double sun = std::abs(x) < 1.0 ? std::cos(std::numbers::pi / 2.0 * x) : 0.0;
    const double clouds = 0.4 + 0.6 * (noise(id, day, 99) - 0.9) * 5.0;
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

double roundTo(double v, int decimals) {
  const double f = std::pow(10.0, decimals);
  return std::round(v * f) / f;
}

int decimals(const bj::object& meter) { return int(json::getInt(meter, "decimals").value_or(1)); }

const bj::object* model(const bj::object& site, std::string_view id) {
  const bj::object* models = json::getObject(site, "meter_model");
  return models ? json::getObject(*models, id) : nullptr;
}

std::optional<bj::object> modelOrDefault(const bj::object& site, std::string_view id) {
  if (const bj::object* own = model(site, id)) return *own;
  const bj::object* points = json::getObject(site, "points");
  const bj::object* point = points ? json::getObject(*points, id) : nullptr;
  const QString type = point ? json::stringOr(*point, "type") : QString();
  if (type != QLatin1String("Meter") && type != QLatin1String("SMeter")) return std::nullopt;
  if (json::stringOr(*point, "usage") == QLatin1String("wmeter"))
    return bj::object{{"profile", "water"}, {"peak", 0.5}, {"base", 0.02}, {"decimals", 2}};
  return bj::object{{"profile", "office"}, {"peak", 10.0}, {"base", 2.0}};
}

std::optional<double> hourUse(const bj::object& meter, std::string_view id, QDate day, int hour, const QDateTime& now) {
  const QDateTime start = startOf(day, hour);
  if (!start.isValid() || start >= now) return std::nullopt;
  const qint64 passed = std::min<qint64>(start.secsTo(now), 3600);
  return roundTo(fullHour(meter, id, day, hour) * static_cast<double>(passed) / 3600.0, decimals(meter));
}

std::vector<double> dayHours(const bj::object& meter, std::string_view id, QDate day, const QDateTime& now) {
  std::vector<double> out;
  for (int h = 0; h < 24; ++h) {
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
  const std::string key = std::string(id) + '|' + json::write(meter) + '|' + period + std::to_string(n);
  {
    const std::lock_guard guard(lock);
    if (const auto it = kept.find(key); it != kept.end()) return it->second;
  }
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
    return roundTo(sum, decimals(meter));
  };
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
  for (QDate m = kStart; m <= now.date(); m = m.addMonths(1)) sum += monthUse(meter, id, m, now).value_or(0.0);
  return roundTo(sum, decimals(meter));
}

std::optional<Share> shareOf(const bj::object& site, std::string_view pointId) {
  const bj::object* models = json::getObject(site, "meter_model");
  if (!models) return std::nullopt;
  for (const auto& [id, v] : *models) {
    const bj::object* shares = v.is_object() ? json::getObject(v.get_object(), "shares") : nullptr;
    if (!shares || !shares->contains(pointId)) continue;
    double all = 0;
    for (const auto& [p, w] : *shares) all += std::max(0.0, json::asNumber(w).value_or(0.0));
    const double mine = std::max(0.0, json::asNumber(shares->at(pointId)).value_or(0.0));
    if (all <= 0) return std::nullopt;
    return Share{std::string(id), mine / all};
  }
  return std::nullopt;
}

namespace {

// The records that are sums of meters, by key, from the report settings: each energy
// category (its meters), "energy_generator" (the generator's meters) and "total_energy"
// (the meters of every energy category).
QHash<QString, QStringList> sums(const bj::object& site) {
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

struct Figures {
  double hour = 0, day = 0, month = 0;
  std::vector<double> hourly = std::vector<double>(24, 0.0);
  std::vector<double> daily;
};

Figures figuresOf(const bj::object& meter, std::string_view id, const QDateTime& now) {
  Figures f;
  const QDate today = now.date();
  const int h = now.time().hour();
  f.hour = hourUse(meter, id, today, h, now).value_or(0.0);
  f.day = dayUse(meter, id, today, now).value_or(0.0);

  // The past 24 hours: today's up to this hour, yesterday's after it.
  const QDate yesterday = today.addDays(-1);
  for (int k = 0; k < 24; ++k)
    f.hourly[std::size_t(k)] = (k <= h ? hourUse(meter, id, today, k, now) : hourUse(meter, id, yesterday, k, now)).value_or(0.0);
  for (QDate d(today.year(), today.month(), 1); d <= today; d = d.addDays(1))
    f.daily.push_back(dayUse(meter, id, d, now).value_or(0.0));
  // This month: the sum of its days, as the month's reading is.
  for (double d : f.daily) f.month += d;
  f.month = roundTo(f.month, decimals(meter));
  return f;
}

bj::object recordOf(const Figures& f, int decimals) {
  bj::array hourly, daily;
  for (double v : f.hourly) hourly.push_back(roundTo(v, decimals));
  for (double v : f.daily) daily.push_back(roundTo(v, decimals));
  return bj::object{{"month", roundTo(f.month, decimals)},
                    {"day", roundTo(f.day, decimals)},
                    {"hour", roundTo(f.hour, decimals)},
                    {"daily", std::move(daily)},
                    {"hourly", std::move(hourly)}};
}

}  // namespace

bj::object realTime(const bj::object& site, const QDateTime& now) {
  bj::object out;
  const bj::object* rt = json::getObject(site, "rt_en");
  if (!rt || !json::getObject(site, "meter_model")) return out;
  std::map<std::string, Figures> byMeter;
  const auto figures = [&](const std::string& id) -> const Figures* {
    if (auto it = byMeter.find(id); it != byMeter.end()) return &it->second;
    const bj::object* meter = model(site, id);
    if (!meter) return nullptr;
    return &byMeter.emplace(id, figuresOf(*meter, id, now)).first->second;
  };
  const QHash<QString, QStringList> derived = sums(site);
  for (const auto& [key, v] : *rt) {
    const std::string k(key);
    if (const QStringList ids = derived.value(json::toQ(key)); derived.contains(json::toQ(key))) {
      Figures sum;
      int places = 1;
      for (const QString& id : ids) {
        const Figures* f = figures(json::toStd(id));
        if (!f) continue;
        places = decimals(*model(site, json::toStd(id)));
        sum.hour += f->hour;
        sum.day += f->day;
        sum.month += f->month;
        for (std::size_t i = 0; i < 24; ++i) sum.hourly[i] += f->hourly[i];
        if (sum.daily.size() < f->daily.size()) sum.daily.resize(f->daily.size(), 0.0);
        for (std::size_t i = 0; i < f->daily.size(); ++i) sum.daily[i] += f->daily[i];
      }
      out[k] = recordOf(sum, places);
    } else if (const Figures* f = figures(k)) {
      out[k] = recordOf(*f, decimals(*model(site, k)));
    }
  }
  return out;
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
