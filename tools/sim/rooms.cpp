#include "sim/rooms.h"

#include <QString>
#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <numbers>
#include <string>
#include <vector>

#include "ZelmoLib/json_util.h"
#include "sim/runs.h"

namespace zelmo::sim::rooms {

namespace bj = boost::json;

namespace {

constexpr qint64 kSlot = 300;            // seconds of a trend slot
constexpr std::size_t kKeptSlots = 600;  // a little over two days
constexpr qint64 kMadeUpSlots = 576;     // the two days before the simulator began
const char* const kTrendAttrs[] = {"temp", "av", "wtemp", "hum"};
// Degrees a minute at most: a room whose unit cools or heats it, and one left to itself.
constexpr double kUnitPace = 0.05;
constexpr double kIdlePace = 0.03;

bj::object& sub(bj::object& o, std::string_view k) {
  auto* v = o.if_contains(k);
  if (!v || !v->is_object()) o[k] = bj::object{};
  return o[k].as_object();
}

// 0 to 1, the same for the same texts and number.
double unit(std::string_view id, std::string_view salt, qint64 n) {
  const std::size_t h = std::hash<std::string_view>{}(id) ^ (std::hash<std::string_view>{}(salt)*31) ^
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

// What an air conditioner works in as it reports it: "C" or "H" while it is on and its
// thermostat works ("thermo" not "off"), else empty.
QString workingIn(const bj::object& point) {
  if (json::stringOr(point, "thermo") == QLatin1String("off") || json::stringOr(point, "stat") != QLatin1String("on"))
    return {};
  const QString actual = json::stringOr(point, "actual_mode");
  if (actual.isEmpty()) return runningOf(point);
  return actual == QLatin1String("C") || actual == QLatin1String("H") ? actual : QString();
}

// The attribute in which a unit reports what it keeps: a chiller its water, others their room.
const char* roomKey(const bj::object& point) {
  return json::stringOr(point, "type") == QLatin1String("Chiller") ? "wtemp" : "temp";
}

// Where a room settles with its unit idle: the building's own temperature, which goes with the
// outdoor temperature (its walls and neighbours keep it some way from it), a few degrees warmer
// with people, lights and machines at work, and each room a little warmer or cooler than the
// next (sun, walls, what stands in it). With 7 to 11 degrees outdoors on a December working day
// an idle office settles at 18 to 20 degrees, and at 13 to 15 in the night; on a summer
// afternoon of 30, at about 26.
double idleRoom(std::string_view id, const QDateTime& t, double outside) {
  const QDate d = t.date();
  const int h = t.time().hour();
  const bool working = d.dayOfWeek() <= 5 && h >= 8 && h < 19;
  return 18.0 + 0.35 * (outside - 15.0) + (working ? 3.0 : 0.0) + (unit(id, "room", 0) - 0.5) * 2.0;
}

// How far on the near side of its set point unit `id` holds its room.
double offOf(std::string_view id) { return 0.3 + 0.4 * unit(id, "bias", 0); }

// The slow wander of unit `id`'s room at `t`.
double wanderOf(std::string_view id, const QDateTime& t) {
  const double minute = static_cast<double>(t.toSecsSinceEpoch()) / 60.0;
  return 0.25 *
         std::sin(2.0 * std::numbers::pi * (minute / (80.0 + 40.0 * unit(id, "period", 0)) + unit(id, "phase", 0)));
}

// A unit's set point of its own ("csp", "hsp"), else its one set point ("sp").
std::optional<double> setPointOf(const bj::object& point, const char* own) {
  if (const auto v = json::getNumber(point, own)) return v;
  return json::getNumber(point, "sp");
}

// One step of `minutes` for the unit `id` whose room (or water) is at `temp`, while it works in
// `running` ("C", "H", or empty: neither; `work` decides). A working unit holds its room a
// little on the near side of its set point (each unit its own way, and the room wanders
// slowly), and no further from it than halfway to where the room settles by itself: a room
// that settles beyond the set point is brought back across it, and the unit stops. A chiller
// holds its water at its set point.
double advance(const bj::object& point, std::string_view id, double temp, const QDateTime& t, double outside,
               double minutes, const QString& running) {
  const bool chiller = json::stringOr(point, "type") == QLatin1String("Chiller");
  const double off = offOf(id);
  const double minute = static_cast<double>(t.toSecsSinceEpoch()) / 60.0;
  const double wander = wanderOf(id, t);
  const auto setPoint = [&](const char* own) { return setPointOf(point, own); };
  double target = 0;
  double tau = 0;  // minutes in which the gap closes by about two thirds
  bool active = false;
  if (chiller) {
    target = 14.0 + 0.3 * (outside - 15.0);
    tau = 120.0;
    const auto set = running == QLatin1String("H")   ? setPoint("hsp")
                     : running == QLatin1String("C") ? setPoint("csp")
                                                     : std::nullopt;
    if (set) {
      target = *set + (unit(id, "bias", 0) - 0.5) * 0.4;
      tau = 8.0;
      active = true;
    }
  } else {
    target = idleRoom(id, t, outside) + wander;
    tau = 150.0;
    if (running == QLatin1String("C")) {
      if (const auto set = setPoint("csp")) {
        target = *set + std::min(off, (target - *set) / 2.0) + wander * 0.6;
        tau = 12.0;
        active = true;
      }
    } else if (running == QLatin1String("H")) {
      if (const auto set = setPoint("hsp")) {
        target = *set - std::min(off, (*set - target) / 2.0) + wander * 0.6;
        tau = 12.0;
        active = true;
      }
    }
  }
  double change = (target - temp) * (1.0 - std::exp(-minutes / tau));
  // A building's pace: a twentieth of a degree a minute while a unit works, less by itself.
  const double most = (active ? kUnitPace : kIdlePace) * minutes;
  change = std::clamp(change, -most, most);
  const double noise = (unit(id, "noise", static_cast<qint64>(minute)) - 0.5) * 0.01 * std::min(minutes, 1.0);
  return temp + change + noise;
}

// Where a room's air settles at `t`: CO2 at outdoor air with the room empty and higher with
// people at work (each hour its own crowd), humidity with the day.
bool atWork(const QDateTime& t) { return t.date().dayOfWeek() <= 5 && t.time().hour() >= 8 && t.time().hour() < 19; }

double airTarget(std::string_view id, bool co2, const QDateTime& t) {
  const qint64 day = t.date().toJulianDay();
  const int h = t.time().hour();
  const bool working = atWork(t);
  return co2 ? 420.0 + (working ? 280.0 + 260.0 * unit(id, "people", day * 24 + h) : 0.0)
             : 42.0 + 8.0 * unit(id, "humid", day) + (working ? 4.0 : 0.0);
}

// One step of `minutes` of a CO2 (`co2`) or humidity sensor's room, at a room's pace.
double airAdvance(std::string_view id, bool co2, double value, const QDateTime& t, double minutes) {
  const double tau = co2 ? (atWork(t) ? 35.0 : 90.0) : 180.0;
  const double most = (co2 ? 12.0 : 0.3) * minutes;
  const double minute = static_cast<double>(t.toSecsSinceEpoch()) / 60.0;
  const double noise =
      (unit(id, "sensor", static_cast<qint64>(minute)) - 0.5) * (co2 ? 6.0 : 0.4) * std::min(minutes, 1.0);
  return value + std::clamp((airTarget(id, co2, t) - value) * (1.0 - std::exp(-minutes / tau)), -most, most) + noise;
}

// "co2" or "humi" for a sensor of a room's air that the rooms move; empty for other points.
QString airSensor(const bj::object* p) {
  if (!p || p->contains("drift") || p->contains("air") || json::stringOr(*p, "type") != QLatin1String("Value") ||
      !json::getNumber(*p, "av"))
    return {};
  const QString usage = json::stringOr(*p, "usage");
  return usage == QLatin1String("co2") || usage == QLatin1String("humi") ? usage : QString();
}

struct Unit {
  std::string id;
  bj::object* point;
};

}  // namespace

double outdoor(const QDateTime& t) { return outdoor(t.date(), t.time().hour() + t.time().minute() / 60.0); }

Work work(const bj::object& unit, std::optional<double> temp) {
  const QString mode = json::stringOr(unit, "mode");
  const QString was = json::stringOr(unit, "actual_mode");
  const bool worked = json::stringOr(unit, "thermo") != QLatin1String("off");
  const auto csp = setPointOf(unit, "csp");
  const auto hsp = setPointOf(unit, "hsp");
  // Half a degree beyond the set point to start, and on until the set point is crossed.
  constexpr double kBand = 0.5;
  const auto cools = [&] {
    return !temp || !csp || (*temp > *csp && ((was == QLatin1String("C") && worked) || *temp > *csp + kBand));
  };
  const auto heats = [&] {
    return !temp || !hsp || (*temp < *hsp && ((was == QLatin1String("H") && worked) || *temp < *hsp - kBand));
  };
  if (mode == QLatin1String("C") || mode == QLatin1String("D")) return {QStringLiteral("C"), cools()};
  if (mode == QLatin1String("F")) return {QStringLiteral("F"), false};
  // A unit set to heat runs in heating only while it heats, and reports only air otherwise.
  if (mode == QLatin1String("H")) return heats() ? Work{QStringLiteral("H"), true} : Work{QStringLiteral("F"), false};
  if (mode != QLatin1String("A") && mode != QLatin1String("T")) return {};
  if (!temp || !csp || !hsp) return {QStringLiteral("C"), true};
  if (*temp > *csp && ((was == QLatin1String("C") && worked) || *temp > *csp + kBand))
    return {QStringLiteral("C"), true};
  if (*temp < *hsp && ((was == QLatin1String("H") && worked) || *temp < *hsp - kBand))
    return {QStringLiteral("H"), true};
  return {QStringLiteral("F"), false};
}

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
    if (!p || !json::getNumber(*p, roomKey(*p)) || (p->contains("drift") || p->contains("air"))) continue;
    const QString type = json::stringOr(*p, "type");
    if (type == QLatin1String("Ac") || type == QLatin1String("Chiller")) units.push_back({std::string(id), p});
  }
  // From the last step, or at the first from when the simulator began to serve the site.
  QDateTime last = QDateTime::fromString(json::stringOr(state, "clock"), QStringLiteral("yyyyMMddHHmmss"));
  if (!last.isValid()) last = runs::startOf(site);
  state["clock"] = json::fromQ(stampOf(now));
  // The first step, or a clock set back: the rooms are as the points say.
  const qint64 passed = last.isValid() ? last.secsTo(now) : -1;
  if (passed < 0) {
    for (const Unit& u : units) exact[u.id] = *json::getNumber(*u.point, roomKey(*u.point));
    return changes;
  }
  if (passed == 0) return changes;
  // Minute by minute; a clock that jumps far runs the last day only.
  const qint64 span = std::min<qint64>(passed, 86400);
  const int steps = static_cast<int>((span + 59) / 60);
  const double minutes = static_cast<double>(span) / 60.0 / steps;
  // What the rooms ask of the chillers: chilled water while a unit cools its room, hot water
  // while one heats it, as the units report what they do.
  bool coolLoad = false, heatLoad = false;
  for (const auto& [id, v] : points)
    if (const auto* p = v.if_object();
        p && json::stringOr(*p, "type") == QLatin1String("Ac") && !p->contains("drift") && !p->contains("air")) {
      const QString d = workingIn(*p);
      coolLoad = coolLoad || d == QLatin1String("C");
      heatLoad = heatLoad || d == QLatin1String("H");
    }
  for (const Unit& u : units) {
    const char* key = roomKey(*u.point);
    const double reported = *json::getNumber(*u.point, key);
    const auto kept = json::getNumber(exact, u.id);
    // A unit's room moves as the unit reports working (the site's last `work`).
    QString running = key == std::string_view("temp") ? workingIn(*u.point) : runningOf(*u.point);
    if (key != std::string_view("temp") && !(running == QLatin1String("C") ? coolLoad : heatLoad)) running.clear();
    // A room whose unit reports another temperature than the kept one was set from outside.
    double temp = kept && std::abs(round1(*kept) - reported) < 0.051 ? *kept : reported;
    for (int i = 1; i <= steps; ++i) {
      const QDateTime t = now.addSecs(-span + span * i / steps);
      temp = advance(*u.point, u.id, temp, t, outdoor(t), minutes, running);
    }
    exact[u.id] = temp;
    if (const double shown = round1(temp); shown != reported) {
      (*u.point)[key] = shown;
      changes[u.id] = bj::object{{key, shown}};
    }
  }
  // Air-quality sensors without a course of their own: CO2 rises with people at work and
  // airs out after hours, humidity follows the day; at a room's pace, in whole numbers.
  for (auto& [id, v] : points) {
    auto* p = v.if_object();
    if (!p || (p->contains("drift") || p->contains("air")) || json::stringOr(*p, "type") != QLatin1String("Value"))
      continue;
    const QString usage = json::stringOr(*p, "usage");
    const bool co2 = usage == QLatin1String("co2");
    if (!co2 && usage != QLatin1String("humi")) continue;
    const auto reported = json::getNumber(*p, "av");
    if (!reported) continue;
    const auto kept = json::getNumber(exact, id);
    double value = kept && std::abs(std::round(*kept) - *reported) < 0.51 ? *kept : *reported;
    for (int i = 1; i <= steps; ++i) value = airAdvance(id, co2, value, now.addSecs(-span + span * i / steps), minutes);
    exact[id] = value;
    // Whole numbers go out as the sensors give them: as integers.
    if (const std::int64_t shown = std::llround(value); double(shown) != *reported) {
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

namespace {

// What a unit's room needs of the unit for the physics: its kind and set points (the state
// comes from the record).
bj::object unitOf(const bj::object& point) {
  bj::object out{{"type", point.contains("type") ? point.at("type") : bj::value("")}};
  for (const char* k : {"csp", "hsp", "sp"})
    if (const auto* x = point.if_contains(k)) out[k] = *x;
  return out;
}

bool isRoomUnit(const bj::object* p) {
  if (!p || !json::getNumber(*p, roomKey(*p)) || p->contains("drift") || p->contains("air")) return false;
  const QString type = json::stringOr(*p, "type");
  return type == QLatin1String("Ac") || type == QLatin1String("Chiller");
}

// The room (or water) of unit `id` step by step (`step` seconds) from `from` to `to`, as the
// unit ran by `stateAt`: the room starts `warmUp` seconds before `from` where the building
// settles by itself (rooms forget where they began within hours), and `each` gets every step
// from `from` on, with what the unit did then (an air conditioner as `work` decides at each
// step: "C", "H", "F", or "off"; a chiller as `stateAt` says).
double runUnit(const bj::object& point, const std::string& id, const QDateTime& from, const QDateTime& to,
               const StateAt& stateAt, const std::function<void(const QDateTime&, double, const QString&)>& each,
               qint64 step = 60, qint64 warmUp = 86400) {
  const bool chiller = json::stringOr(point, "type") == QLatin1String("Chiller");
  bj::object unitNow = unitOf(point);
  const QDateTime begin = from.addSecs(-warmUp);
  double temp = chiller ? 14.0 + 0.3 * (outdoor(begin) - 15.0) : idleRoom(id, begin, outdoor(begin));
  QString was;
  Work last{QString(), true};  // no "thermo" yet: as if it worked
  const double minutes = static_cast<double>(step) / 60.0;
  for (QDateTime t = begin.addSecs(step); t <= to; t = t.addSecs(step)) {
    const QString state = stateAt(id, t);
    const bool on = state != QLatin1String("off");
    if (state != was) {
      was = state;
      unitNow["stat"] = on ? "on" : "off";
      const bool heatsOrCools = state == QLatin1String("C") || state == QLatin1String("H");
      if (chiller)
        unitNow["actual_mode"] = heatsOrCools ? json::fromQ(state) : "F";
      else if (on)
        unitNow["mode"] = heatsOrCools || state == QLatin1String("A") ? json::fromQ(state) : "F";
    }
    QString running;
    QString doing = state;
    if (chiller) {
      running = runningOf(unitNow);
    } else if (on) {
      const Work w = work(unitNow, temp);
      // What it did a step before decides when it stops (rooms::work); written when it changes.
      if (w.mode != last.mode) unitNow["actual_mode"] = json::fromQ(w.mode);
      if (w.works != last.works) unitNow["thermo"] = w.works ? "on" : "off";
      last = w;
      running = w.works ? w.mode : QString();
      doing = w.doing();
    }
    temp = advance(unitNow, id, temp, t, outdoor(t), minutes, running);
    if (t > from && each) each(t, temp, doing);
  }
  return temp;
}

// The group whose room sensor ("temp_targ") is point `id`, with its units; none for a point
// that is no group's room sensor.
std::vector<std::string> unitsOfSensor(const bj::object& site, std::string_view id) {
  std::vector<std::string> out;
  const auto* groups = json::getObject(site, "groups");
  const auto* points = json::getObject(site, "points");
  if (!groups || !points) return out;
  for (const auto& [gid, g] : *groups) {
    const auto* group = g.if_object();
    const auto target = group ? json::getString(*group, "temp_targ") : std::nullopt;
    const auto* members = group ? json::getArray(*group, "mp") : nullptr;
    if (!target || json::toStd(*target) != id || !members) continue;
    for (const auto& m : *members) {
      const auto mid = json::asStringView(m).value_or("");
      const auto* p = json::getObject(*points, mid);
      if (p && json::stringOr(*p, "type") == QLatin1String("Ac") && isRoomUnit(p)) out.emplace_back(mid);
    }
    break;
  }
  return out;
}

bool isOutdoorSensor(const bj::object& site, std::string_view id) {
  const auto* climate = json::getObject(site, "climate");
  const auto outdoorId = climate ? json::getString(*climate, "outdoor") : std::nullopt;
  return outdoorId && json::toStd(*outdoorId) == id;
}

}  // namespace

void madeUpPast(bj::object& site, const QDateTime& start, const StateAt& stateAt) {
  if (!site.contains("points") || !start.isValid()) return;
  // The kept state and the log first: adding them to the site moves its members.
  bj::object& state = sub(site, "climate_state");
  bj::object& exact = sub(state, "rooms");
  bj::object& log = sub(site, "trend_log");
  auto* pointsV = site.if_contains("points");
  if (!pointsV || !pointsV->is_object()) return;
  const QDateTime from = start.addSecs(-kMadeUpSlots * kSlot);
  for (auto& [id, v] : pointsV->as_object()) {
    auto* p = v.if_object();
    if (!isRoomUnit(p)) continue;
    const std::string key(id);
    const char* attr = roomKey(*p);
    bj::object& series = sub(sub(log, key), attr);
    const double temp =
        runUnit(*p, key, from, start, stateAt, [&series](const QDateTime& t, double room, const QString&) {
          series[std::to_string(t.toSecsSinceEpoch() / kSlot)] = round1(room);
        });
    exact[key] = temp;
    (*p)[attr] = round1(temp);
  }
  // The air of the rooms over the same time.
  for (auto& [id, v] : pointsV->as_object()) {
    auto* p = v.if_object();
    const QString kind = airSensor(p);
    if (kind.isEmpty()) continue;
    const bool co2 = kind == QLatin1String("co2");
    const QDateTime begin = from.addDays(-1);
    double value = airTarget(id, co2, begin);
    bj::object& series = sub(sub(log, id), "av");
    for (QDateTime t = begin.addSecs(60); t <= start; t = t.addSecs(60)) {
      value = airAdvance(id, co2, value, t, 1.0);
      if (t > from) series[std::to_string(t.toSecsSinceEpoch() / kSlot)] = std::round(value);
    }
    exact[id] = value;
    (*p)["av"] = std::llround(value);
  }
  // The rooms' sensors and the outdoor sensor over the same time.
  const bj::object& points = pointsV->as_object();
  for (const auto& [id, v] : points) {
    const auto* p = v.if_object();
    if (!p || !json::getNumber(*p, "av")) continue;
    const bool outside = isOutdoorSensor(site, id);
    const std::vector<std::string> units = outside ? std::vector<std::string>{} : unitsOfSensor(site, id);
    if (!outside && units.empty()) continue;
    bj::object& series = sub(sub(log, id), "av");
    for (QDateTime t = from; t < start; t = t.addSecs(kSlot)) {
      const std::string slot = std::to_string(t.toSecsSinceEpoch() / kSlot);
      if (outside) {
        series[slot] = round1(outdoor(t.addSecs(kSlot - 60)));
        continue;
      }
      double sum = 0;
      int n = 0;
      for (const auto& u : units) {
        const auto* unitLog = json::getObject(log, u);
        const auto* temps = unitLog ? json::getObject(*unitLog, "temp") : nullptr;
        if (const auto room = temps ? json::getNumber(*temps, slot) : std::nullopt) {
          sum += *room;
          ++n;
        }
      }
      if (n > 0) series[slot] = round1(sum / n);
    }
  }
  // The sensors read as their rooms are now, as the first step would have them.
  std::vector<std::pair<std::string, double>> reads;
  for (const auto& [id, v] : points) {
    const auto* p = v.if_object();
    if (!p || !json::getNumber(*p, "av")) continue;
    if (isOutdoorSensor(site, id)) {
      reads.emplace_back(id, round1(outdoor(start)));
      continue;
    }
    double sum = 0;
    int n = 0;
    for (const auto& u : unitsOfSensor(site, id))
      if (const auto room = json::getNumber(points.at(u).as_object(), "temp")) {
        sum += *room;
        ++n;
      }
    if (n > 0) reads.emplace_back(id, round1(sum / n));
  }
  for (const auto& [id, value] : reads) pointsV->as_object()[id].as_object()["av"] = value;
  state["clock"] = json::fromQ(stampOf(start));
}

std::map<qint64, double> pastCourse(const bj::object& site, std::string_view id, std::string_view attr,
                                    const QDateTime& from, const QDateTime& to, const StateAt& stateAt) {
  std::map<qint64, double> out;
  const auto* points = json::getObject(site, "points");
  const auto* point = points ? json::getObject(*points, id) : nullptr;
  if (!point || !from.isValid() || from >= to) return out;
  const auto courseOf = [&](const bj::object& unit, const std::string& unitId) {
    std::map<qint64, double> bySlot;
    runUnit(unit, unitId, from, to, stateAt, [&bySlot](const QDateTime& t, double room, const QString&) {
      bySlot[t.toSecsSinceEpoch() / kSlot] = room;
    });
    return bySlot;
  };
  if (isRoomUnit(point) && attr == roomKey(*point)) {
    for (const auto& [slot, room] : courseOf(*point, std::string(id))) out[slot] = round1(room);
    return out;
  }
  if (attr != "av") return out;
  if (isOutdoorSensor(site, id)) {
    for (QDateTime t = from; t < to; t = t.addSecs(kSlot))
      out[t.toSecsSinceEpoch() / kSlot] = round1(outdoor(t.addSecs(kSlot - 60)));
    return out;
  }
  const std::vector<std::string> units = unitsOfSensor(site, id);
  if (units.empty()) return out;
  std::map<qint64, std::pair<double, int>> sums;
  for (const auto& u : units)
    for (const auto& [slot, room] : courseOf(points->at(u).as_object(), u)) {
      auto& [sum, n] = sums[slot];
      sum += round1(room);
      ++n;
    }
  for (const auto& [slot, sn] : sums) out[slot] = round1(sn.first / sn.second);
  return out;
}

QByteArray dayCourse(const bj::object& unitPoint, const std::string& id, QDate day, const StateAt& stateAt) {
  QByteArray course(24 * 60 / kCourseMinutes, 'o');
  const QDateTime midnight(day, QTime(0, 0));
  // By five-minute steps from six hours before: the room has forgotten the night before by
  // then, and a day of many units is worked out at once.
  runUnit(
      unitPoint, id, midnight, midnight.addDays(1), stateAt,
      [&course, &midnight](const QDateTime& t, double, const QString& doing) {
        // `t` ends the step it was decided for.
        const qint64 at = midnight.secsTo(t) / 60 / kCourseMinutes - 1;
        if (at >= 0 && at < course.size())
          course[at] = doing == QLatin1String("off") || doing.isEmpty() ? 'o' : doing.at(0).toLatin1();
      },
      kCourseMinutes * 60, 6 * 3600);
  return course;
}

std::optional<qint64> firstKept(const bj::object& site, std::string_view id, std::string_view attr) {
  const auto* log = json::getObject(site, "trend_log");
  const auto* byPoint = log ? json::getObject(*log, id) : nullptr;
  const auto* series = byPoint ? json::getObject(*byPoint, attr) : nullptr;
  std::optional<qint64> first;
  if (series)
    for (const auto& [k, v] : *series)
      if (const auto s = slotOf(k); s && (!first || *s < *first)) first = s;
  return first;
}

std::optional<double> trendAt(const bj::object& site, std::string_view id, std::string_view attr,
                              const QDateTime& slotStart, const QDateTime& now, const std::map<qint64, double>* past) {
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
  // Before the kept slots: the rooms' own course where the site has one, else a day's usual
  // course joined to the first value it kept.
  if (past)
    if (const auto it = past->find(slot); it != past->end()) return it->second;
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
