#include "sim/rooms.h"

#include <QString>
#include <algorithm>
#include <cmath>
#include <functional>
#include <numbers>
#include <string>
#include <vector>

#include "ZelmoLib/json_util.h"

namespace zelmo::sim::rooms {

namespace bj = boost::json;

namespace {

constexpr qint64 kSlot = 300;        // seconds of a trend slot
constexpr std::size_t kKeptSlots = 600;  // a little over two days
const char* const kTrendAttrs[] = {"temp", "av", "wtemp", "hum"};

bj::object& sub(bj::object& o, std::string_view k) {
  auto* v = o.if_contains(k);
  if (!v || !v->is_object()) o[k] = bj::object{};
  return o[k].as_object();
}

// 0 to 1, the same for the same texts and number.
double unit(std::string_view id, std::string_view salt, qint64 n) {
  const std::size_t h = std::hash<std::string_view>{}(id) ^ (std::hash<std::string_view>{}(salt) * 31) ^
                        std::hash<qint64>{}(n * 2654435761LL);
  return static_cast<double>(h % 10007) / 10007.0;
}

double round1(double v) { return std::round(v * 10.0) / 10.0; }

// The slot number of a key of the trend log; none for a key that is no number.
std::optional<qint64> slotOf(std::string_view key) {
  bool ok = false;
  const qint64 n = QString::fromUtf8(key.data(), static_cast<qsizetype>(key.size())).toLongLong(&ok);
  return ok ? std::optional<qint64>(n) : std::nullopt;
}

QString stampOf(const QDateTime& t) { return t.toString(QStringLiteral("yyyyMMddHHmmss")); }

// The mode a unit runs in now: "C", "H", or empty when it neither cools nor heats.
QString runningOf(const bj::object& point) {
  if (json::stringOr(point, "stat") != QLatin1String("on")) return {};
  const QString actual = json::stringOr(point, "actual_mode");
  if (actual == QLatin1String("C") || actual == QLatin1String("H")) return actual;
  const QString mode = json::stringOr(point, "mode");
  if (mode == QLatin1String("C") || mode == QLatin1String("D")) return QStringLiteral("C");
  if (mode == QLatin1String("H")) return QStringLiteral("H");
  return {};
}

// Where a room settles with its unit idle: the building's own temperature, warmer with the
// outdoor temperature and with people, lights and machines at work, and each room a little
// warmer or cooler than the next (sun, walls, what stands in it).
double idleRoom(std::string_view id, const QDateTime& t, double outside) {
  const QDate d = t.date();
  const int h = t.time().hour();
  const bool working = d.dayOfWeek() <= 5 && h >= 8 && h < 19;
  return 22.0 + 0.25 * (outside - 15.0) + (working ? 4.0 : 0.0) + (unit(id, "room", 0) - 0.5) * 2.0;
}

// One step of `minutes` for the unit `id` whose room (or water) is at `temp`.
double advance(const bj::object& point, std::string_view id, double temp, const QDateTime& t, double outside,
               double minutes) {
  const bool chiller = json::stringOr(point, "type") == QLatin1String("Chiller");
  // Each unit holds its room a little off its set point, and the room wanders slowly.
  const double bias = (unit(id, "bias", 0) - 0.5) * 0.8;
  const double minute = static_cast<double>(t.toSecsSinceEpoch()) / 60.0;
  const double wander = 0.25 * std::sin(2.0 * std::numbers::pi * (minute / (80.0 + 40.0 * unit(id, "period", 0)) +
                                                                   unit(id, "phase", 0)));
  const QString running = runningOf(point);
  const auto setPoint = [&](const char* own) {
    if (const auto v = json::getNumber(point, own)) return v;
    return json::getNumber(point, "sp");
  };
  double target = 0;
  double tau = 0;  // minutes in which the gap closes by about two thirds
  bool active = false;
  if (chiller) {
    target = 14.0 + 0.3 * (outside - 15.0);
    tau = 120.0;
    const auto set = running == QLatin1String("H") ? setPoint("hsp") : running == QLatin1String("C") ? setPoint("csp")
                                                                                                      : std::nullopt;
    if (set) {
      target = *set + bias * 0.5;
      tau = 8.0;
      active = true;
    }
  } else {
    target = idleRoom(id, t, outside) + wander;
    tau = 150.0;
    if (running == QLatin1String("C")) {
      if (const auto set = setPoint("csp"); set && target > *set + bias) {
        target = *set + bias + wander * 0.6;
        tau = 12.0;
        active = true;
      }
    } else if (running == QLatin1String("H")) {
      if (const auto set = setPoint("hsp"); set && target < *set + bias) {
        target = *set + bias + wander * 0.6;
        tau = 12.0;
        active = true;
      }
    }
  }
  double change = (target - temp) * (1.0 - std::exp(-minutes / tau));
  // A building's pace: a quarter of a degree a minute while a unit works, less by itself.
  const double most = (active ? 0.25 : 0.04) * minutes;
  change = std::clamp(change, -most, most);
  const double noise = (unit(id, "noise", static_cast<qint64>(minute)) - 0.5) * 0.04 * std::min(minutes, 1.0);
  return temp + change + noise;
}

struct Unit {
  std::string id;
  bj::object* point;
};

}  // namespace

double outdoor(const QDateTime& t) { return outdoor(t.date(), t.time().hour() + t.time().minute() / 60.0); }

double outdoor(QDate date, double hour) {
  const double day = date.dayOfYear();
  const double season = 16.0 - 10.5 * std::cos(2.0 * std::numbers::pi * (day - 20.0) / 365.25);
  return season + 4.0 * std::cos(2.0 * std::numbers::pi * (hour - 15.0) / 24.0);
}

bj::object step(bj::object& site, const QDateTime& now) {
  bj::object changes;
  if (!site.contains("points") || !now.isValid()) return changes;
  // The kept state first: adding it to the site moves the site's members, "points" included.
  bj::object& state = sub(site, "climate_state");
  bj::object& exact = sub(state, "rooms");
  auto* pointsV = site.if_contains("points");
  if (!pointsV || !pointsV->is_object()) return changes;
  bj::object& points = pointsV->as_object();
  std::vector<Unit> units;
  for (auto& [id, v] : points) {
    auto* p = v.if_object();
    // A device that follows a course of its own ("drift", the air-quality demo) is left to it.
    if (!p || !json::getNumber(*p, "temp") || p->contains("drift")) continue;
    const QString type = json::stringOr(*p, "type");
    if (type == QLatin1String("Ac") || type == QLatin1String("Chiller")) units.push_back({std::string(id), p});
  }
  // From the last step, or at the first from when the simulator began to serve the site.
  QDateTime last = QDateTime::fromString(json::stringOr(state, "clock"), QStringLiteral("yyyyMMddHHmmss"));
  if (!last.isValid()) last = QDateTime::fromString(json::stringOr(site, "sim_start"), QStringLiteral("yyyyMMddHHmmss"));
  state["clock"] = json::fromQ(stampOf(now));
  // The first step, or a clock set back: the rooms are as the points say.
  const qint64 passed = last.isValid() ? last.secsTo(now) : -1;
  if (passed < 0) {
    for (const Unit& u : units) exact[u.id] = *json::getNumber(*u.point, "temp");
    return changes;
  }
  if (passed == 0) return changes;
  // Minute by minute; a clock that jumps far runs the last day only.
  const qint64 span = std::min<qint64>(passed, 86400);
  const int steps = static_cast<int>((span + 59) / 60);
  const double minutes = static_cast<double>(span) / 60.0 / steps;
  for (const Unit& u : units) {
    const double reported = *json::getNumber(*u.point, "temp");
    const auto kept = json::getNumber(exact, u.id);
    // A room whose unit reports another temperature than the kept one was set from outside.
    double temp = kept && std::abs(round1(*kept) - reported) < 0.051 ? *kept : reported;
    for (int i = 1; i <= steps; ++i) {
      const QDateTime t = now.addSecs(-span + span * i / steps);
      temp = advance(*u.point, u.id, temp, t, outdoor(t), minutes);
    }
    exact[u.id] = temp;
    if (const double shown = round1(temp); shown != reported) {
      (*u.point)["temp"] = shown;
      changes[u.id] = bj::object{{"temp", shown}};
    }
  }
  // Air-quality sensors without a course of their own: CO2 rises with people at work and
  // airs out after hours, humidity follows the day; at a room's pace, in whole numbers.
  for (auto& [id, v] : points) {
    auto* p = v.if_object();
    if (!p || p->contains("drift") || json::stringOr(*p, "type") != QLatin1String("Value")) continue;
    const QString usage = json::stringOr(*p, "usage");
    const bool co2 = usage == QLatin1String("co2");
    if (!co2 && usage != QLatin1String("humi")) continue;
    const auto reported = json::getNumber(*p, "av");
    if (!reported) continue;
    const auto kept = json::getNumber(exact, id);
    double value = kept && std::abs(std::round(*kept) - *reported) < 0.51 ? *kept : *reported;
    for (int i = 1; i <= steps; ++i) {
      const QDateTime t = now.addSecs(-span + span * i / steps);
      const qint64 day = t.date().toJulianDay();
      const int h = t.time().hour();
      const bool working = t.date().dayOfWeek() <= 5 && h >= 8 && h < 19;
      const double target = co2 ? 430.0 + (working ? 280.0 + 260.0 * unit(id, "people", day * 24 + h) : 0.0)
                                : 42.0 + 8.0 * unit(id, "humid", day) + (working ? 4.0 : 0.0);
      const double tau = co2 ? (working ? 35.0 : 90.0) : 180.0;
      const double most = (co2 ? 12.0 : 0.3) * minutes;
      const double minute = static_cast<double>(t.toSecsSinceEpoch()) / 60.0;
      const double noise = (unit(id, "sensor", static_cast<qint64>(minute)) - 0.5) * (co2 ? 6.0 : 0.4) * std::min(minutes, 1.0);
      value += std::clamp((target - value) * (1.0 - std::exp(-minutes / tau)), -most, most) + noise;
    }
    exact[id] = value;
    if (const double shown = std::round(value); shown != *reported) {
      (*p)["av"] = shown;
      changes[id] = bj::object{{"av", shown}};
    }
  }
  // A group's room sensor reads the mean of its units.
  if (const auto* groups = json::getObject(site, "groups"))
    for (const auto& [gid, g] : *groups) {
      const auto* group = g.if_object();
      const auto target = group ? json::getString(*group, "temp_targ") : std::nullopt;
      auto* sensor = target ? json::getObjectMut(points, json::toStd(*target)) : nullptr;
      const auto* members = group ? json::getArray(*group, "mp") : nullptr;
      if (!sensor || !members || json::stringOr(*sensor, "type") != QLatin1String("Value")) continue;
      double sum = 0;
      int n = 0;
      for (const auto& m : *members) {
        const auto* p = json::getObject(points, json::asStringView(m).value_or(""));
        if (p && json::stringOr(*p, "type") == QLatin1String("Ac"))
          if (const auto temp = json::getNumber(*p, "temp")) {
            sum += *temp;
            ++n;
          }
      }
      if (n == 0) continue;
      const double mean = round1(sum / n);
      if (json::getNumber(*sensor, "av") == mean) continue;
      (*sensor)["av"] = mean;
      changes[json::toStd(*target)] = bj::object{{"av", mean}};
    }
  // The outdoor sensor.
  if (const auto* climate = json::getObject(site, "climate"))
    if (const auto id = json::getString(*climate, "outdoor"))
      if (auto* sensor = json::getObjectMut(points, json::toStd(*id))) {
        const double outside = round1(outdoor(now));
        if (json::getNumber(*sensor, "av") != outside) {
          (*sensor)["av"] = outside;
          changes[json::toStd(*id)] = bj::object{{"av", outside}};
        }
      }
  return changes;
}

void logTrend(bj::object& site, const QDateTime& now) {
  if (!site.contains("points") || !now.isValid()) return;
  // The log first: adding it to the site moves the site's members, "points" included.
  bj::object& log = sub(site, "trend_log");
  const auto* points = json::getObject(site, "points");
  if (!points) return;
  const qint64 slot = now.toSecsSinceEpoch() / kSlot;
  const std::string key = std::to_string(slot);
  for (const auto& [id, v] : *points) {
    const auto* p = v.if_object();
    if (!p) continue;
    for (const char* attr : kTrendAttrs) {
      const auto value = json::getNumber(*p, attr);
      if (!value) continue;
      bj::object& series = sub(sub(log, id), attr);
      series[key] = *value;
      if (series.size() <= kKeptSlots + 50) continue;
      // Drop what is older than the slots kept.
      bj::object kept;
      for (const auto& [k, x] : series)
        if (slotOf(k).value_or(0) > slot - static_cast<qint64>(kKeptSlots)) kept[k] = x;
      series = std::move(kept);
    }
  }
}

void madeUpPast(bj::object& site, const QDateTime& start,
                const std::function<QString(const std::string&, const QDateTime&)>& stateAt) {
  if (!site.contains("points") || !start.isValid()) return;
  // The kept state and the log first: adding them to the site moves its members.
  bj::object& state = sub(site, "climate_state");
  bj::object& exact = sub(state, "rooms");
  bj::object& log = sub(site, "trend_log");
  auto* pointsV = site.if_contains("points");
  if (!pointsV || !pointsV->is_object()) return;
  const QDateTime from = start.addDays(-1);
  for (auto& [id, v] : pointsV->as_object()) {
    auto* p = v.if_object();
    if (!p || !json::getNumber(*p, "temp") || p->contains("drift")) continue;
    const QString type = json::stringOr(*p, "type");
    const bool chiller = type == QLatin1String("Chiller");
    if (type != QLatin1String("Ac") && !chiller) continue;
    // What the room needs of its unit: its kind and set points; the state comes from the record.
    bj::object unitNow{{"type", json::fromQ(type)}};
    for (const char* k : {"csp", "hsp", "sp"})
      if (const auto* x = p->if_contains(k)) unitNow[k] = *x;
    const std::string key(id);
    double temp = chiller ? 14.0 + 0.3 * (outdoor(from) - 15.0) : idleRoom(key, from, outdoor(from));
    bj::object& series = sub(sub(log, key), "temp");
    for (QDateTime t = from.addSecs(60); t <= start; t = t.addSecs(60)) {
      const QString running = stateAt(key, t);
      unitNow["stat"] = running == QLatin1String("off") ? "off" : "on";
      unitNow["actual_mode"] = running == QLatin1String("C") || running == QLatin1String("H") ? json::fromQ(running) : "F";
      temp = advance(unitNow, key, temp, t, outdoor(t), 1.0);
      series[std::to_string(t.toSecsSinceEpoch() / kSlot)] = round1(temp);
    }
    exact[key] = temp;
    (*p)["temp"] = round1(temp);
  }
  state["clock"] = json::fromQ(stampOf(start));
}

std::optional<double> trendAt(const bj::object& site, std::string_view id, std::string_view attr,
                              const QDateTime& slotStart, const QDateTime& now) {
  const auto* points = json::getObject(site, "points");
  const auto* point = points ? json::getObject(*points, id) : nullptr;
  const auto live = point ? json::getNumber(*point, attr) : std::nullopt;
  if (!live) return std::nullopt;
  const qint64 slot = slotStart.toSecsSinceEpoch() / kSlot;
  const qint64 nowSlot = now.toSecsSinceEpoch() / kSlot;
  if (slot >= nowSlot) return live;
  const auto* log = json::getObject(site, "trend_log");
  const auto* byPoint = log ? json::getObject(*log, id) : nullptr;
  const auto* series = byPoint ? json::getObject(*byPoint, attr) : nullptr;
  // The kept slots on either side.
  std::optional<std::pair<qint64, double>> before, after;
  if (series)
    for (const auto& [k, v] : *series) {
      const auto kept = slotOf(k);
      const auto x = json::asNumber(v);
      if (!kept || !x) continue;
      const qint64 s = *kept;
      if (s == slot) return x;
      if (s < slot && (!before || s > before->first)) before = {{s, *x}};
      if (s > slot && (!after || s < after->first)) after = {{s, *x}};
    }
  if (!after) after = {{nowSlot, *live}};
  const bool fine = std::abs(*live) >= 100.0;  // sensors of whole numbers (ppm, lux)
  const auto shape = [&](double v) { return fine ? std::round(v) : round1(v); };
  if (before) {
    // A gap while the simulator ran (its clock jumped): the line between its ends.
    const double f = static_cast<double>(slot - before->first) / static_cast<double>(after->first - before->first);
    return shape(before->second + (after->second - before->second) * f);
  }
  // Before the simulator ran: a day's usual course, joined to the first value it kept.
  const QString usage = json::stringOr(*point, "usage");
  const bool temperature = attr == "temp" || attr == "wtemp" || usage == QLatin1String("temp");
  const double swing = temperature ? 0.8 : std::max(0.5, 0.05 * std::abs(*live));
  const auto course = [&](qint64 s) {
    const double hour = static_cast<double>((s * kSlot) % 86400) / 3600.0;
    return swing * (std::sin(2.0 * std::numbers::pi * (hour - 9.0) / 24.0) + 0.25 * (unit(id, attr, s) - 0.5));
  };
  return shape(after->second + course(slot) - course(after->first));
}

}  // namespace zelmo::sim::rooms
