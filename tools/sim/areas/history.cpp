// Event history: the day the simulator's clock shows begins with a made-up day of records of
// every type and action, before the records of what the site did while the simulator ran.
// The made-up day is the demo site's "history_day" (records whose time is "HHmm": log-ins,
// device events, faults, alerts, operations; an entry that is no list is answered as it is)
// and, when the site's "history_day_own" is true, what the site itself would have run that
// day: the controller's start with its model
// and version, the runs of its schedule programs at their patterns' times, its first scene,
// the interlocks whose conditions a made-up alert meets, its first emergency stop with its
// release, and its enabled changeover programs. Other days are answered by the site model
// from "history".
#include "sim/areas/history.h"

#include <QDateTime>
#include <algorithm>
#include <functional>

#include "sim/area.h"
#include "sim/areas/schedule.h"
#include "sim/replies.h"
#include "sim/rooms.h"
#include "sim/runs.h"

namespace zelmo::sim::area_history {

namespace {

bj::array entry(const QString& time, const char* type, const char* action, const QString& target, bj::value detail,
                const QString& operatorName = QString()) {
  return bj::array{json::fromQ(time), type, action, json::fromQ(target), std::move(detail), json::fromQ(operatorName)};
}

QString hhmm(const QTime& t) { return t.toString(QStringLiteral("HHmm")); }

// The name of the site's first administrator account; empty when it has none.
QString firstAdmin(const bj::object& site) {
  if (const auto* accounts = json::getObject(site, "accounts"))
    for (const auto& [id, a] : *accounts)
      if (const auto* o = a.if_object(); o && json::stringOr(*o, "class") == QLatin1String("Admin"))
        return json::stringOr(*o, "name");
  return QString();
}

// The first entry of a map of definitions whose "exec" (or "enable") is on, as (id, record).
std::optional<std::pair<QString, bj::object>> firstEnabled(const bj::object* map, const char* flag) {
  if (!map) return std::nullopt;
  for (const auto& [id, v] : *map)
    if (const auto* o = v.if_object(); o && json::isTrue(*o, flag)) return std::pair{json::toQ(id), *o};
  return std::nullopt;
}

// A run's record: its name, and the units it set and to what.
bj::object ran(const QString& name, bj::object set) {
  return bj::object{{"exec", json::fromQ(name)}, {"set", std::move(set)}};
}

// What the site itself would have done on `day`, in time order: with its programs as they
// were when the simulator began (runs::past).
std::vector<bj::array> ownRecords(const SiteModel& site, QDate day) {
  const bj::object& s = site.site();
  const bj::object& was = runs::past(s);
  std::vector<bj::array> out;
  const bj::object ident = site.identity();
  out.push_back(entry(QStringLiteral("0002"), "system", "sys_start", QString(),
                      bj::object{{"model", json::fromQ(json::stringOr(ident, "model"))},
                                 {"ver", json::fromQ(json::stringOr(ident, "version"))}}));
  for (const auto& run : area_schedule::runsOn(was, day))
    out.push_back(entry(hhmm(run.time), "func", "schedule", run.program,
                        ran(run.name, runs::setOn(s, runs::pointsOf(was, run.targets), run.action))));
  // The outdoor sensor's reading in the morning.
  if (const auto* climate = json::getObject(s, "climate"))
    if (const auto id = json::getString(*climate, "outdoor")) {
      const double outside = std::round(rooms::outdoor(QDateTime(day, QTime(9, 0))) * 10.0) / 10.0;
      out.push_back(entry(QStringLiteral("0900"), "cos", "", *id, bj::object{{"av", outside}}));
    }
  // The first scene, run by the first administrator.
  const QString admin = firstAdmin(was);
  if (const auto* scenes = json::getObject(was, "scenes"); scenes && !scenes->empty())
    if (const auto* scene = scenes->begin()->value().if_object()) {
      bj::object set;
      if (const auto* action = json::getObject(*scene, "action"))
        for (const auto& [p, attrs] : *action)
          if (const auto* a = attrs.if_object())
            for (auto& [id, taken] : runs::setOn(s, {json::toQ(p)}, *a)) set[id] = std::move(taken);
      out.push_back(entry(QStringLiteral("0930"), "func", "scene", json::toQ(scenes->begin()->key()),
                          ran(json::stringOr(*scene, "name"), std::move(set)), admin));
    }
  // Interlocks that a made-up alert sets off, at the alert's time.
  const auto* interlock = json::getObject(was, "interlock");
  const auto* programs = interlock ? json::getObject(*interlock, "program") : nullptr;
  std::vector<bj::array> runs;
  for (const auto& e : *json::getArray(s, "history_day")) {
    if (!e.is_array()) continue;
    const bj::array& r = e.get_array();
    if (r.size() < 5 || json::asString(r[1]) != QStringLiteral("alert")) continue;
    const auto* flags = r[4].is_object() ? json::getObject(r[4].get_object(), "alert") : nullptr;
    bool raised = false;
    if (flags)
      for (const auto& [k, f] : *flags) raised = raised || (f.is_bool() && f.get_bool());
    if (!raised || !programs) continue;
    const QString point = json::asString(r[3]).value_or(QString());
    for (const auto& [id, p] : *programs) {
      const auto* program = p.if_object();
      const auto* conditions = program ? json::getArray(*program, "condition") : nullptr;
      if (!conditions || !json::isTrue(*program, "exec")) continue;
      const bool names = std::any_of(conditions->begin(), conditions->end(), [&](const bj::value& c) {
        return c.is_object() && json::stringOr(c.get_object(), "mp") == point;
      });
      if (!names) continue;
      bj::object set;
      if (const auto* actions = json::getArray(*program, "action"))
        for (const auto& a : *actions)
          if (const auto* pair = a.if_array(); pair && pair->size() == 2 && (*pair)[1].is_object())
            for (auto& [pid, taken] :
                 runs::setOn(s, {json::asString((*pair)[0]).value_or(QString())}, (*pair)[1].get_object()))
              set[pid] = std::move(taken);
      runs.push_back(entry(json::asString(r[0]).value_or(QString()), "func", "interlock", json::toQ(id),
                           ran(json::stringOr(*program, "name"), std::move(set))));
    }
  }
  for (auto& r : runs) out.push_back(std::move(r));
  // A drill of the first emergency stop: its trigger comes and goes.
  // The release's record says what it brought back when the day is answered (releasedSet).
  if (const auto stop = firstEnabled(json::getObject(was, "em_stop"), "exec")) {
    const QString name = json::stringOr(stop->second, "name");
    const QString trigger = json::stringOr(stop->second, "trigger");
    const auto* targets = json::getArray(stop->second, "target");
    const QStringList points = targets ? runs::pointsOf(was, *targets) : QStringList{};
    if (!trigger.isEmpty())
      out.push_back(entry(QStringLiteral("1100"), "cos", "", trigger, bj::object{{"stat", "on"}}));
    out.push_back(entry(QStringLiteral("1100"), "func", "em_stop", stop->first,
                        ran(name, runs::setOn(s, points, bj::object{{"stat", "off"}}))));
    if (!trigger.isEmpty())
      out.push_back(entry(QStringLiteral("1105"), "cos", "", trigger, bj::object{{"stat", "off"}}));
    out.push_back(entry(QStringLiteral("1105"), "func", "em_stop_rel", stop->first,
                        ran(name, runs::setOn(s, points, bj::object{{"stat", "off"}}))));
  }
  if (const auto* changeover = json::getObject(was, "changeover"))
    for (const auto& [id, v] : *changeover)
      if (const auto* o = v.if_object(); o && json::isTrue(*o, "enable")) {
        const auto* points = json::getArray(*o, "points");
        bj::object detail = ran(
            QString(), runs::setOn(s, points ? json::toStringList(*points) : QStringList{}, bj::object{{"mode", "C"}}));
        detail["exec"] = "cool";
        out.push_back(entry(QStringLiteral("0700"), "func", "changeover", json::toQ(id), std::move(detail)));
      }
  std::stable_sort(out.begin(), out.end(), [](const bj::array& a, const bj::array& b) {
    return json::asString(a[0]).value_or(QString()) < json::asString(b[0]).value_or(QString());
  });
  return out;
}

// The time ("HHmm") of a made-up entry; empty for an entry without one.
QString timeOf(const bj::array& entry) {
  const QString t = entry.empty() ? QString() : json::asString(entry[0]).value_or(QString());
  return t.size() == 4 ? t : QString();
}

// The day's records with their times ("HHmm"), before the cut: the site's "history_day" in
// its order (an entry that is no list travels as [null, entry]), with what the site itself
// did put in among them by time when the site asks for it ("history_day_own").
std::vector<bj::array> recordsOf(const SiteModel& site, QDate day) {
  const bj::object& s = site.site();
  std::vector<bj::array> out;
  for (const auto& e : *json::getArray(s, "history_day"))
    out.push_back(e.is_array() ? e.get_array() : bj::array{nullptr, e});
  if (!json::isTrue(s, "history_day_own")) return out;
  for (bj::array& own : ownRecords(site, day)) {
    // After the last entry that is not later.
    const QString t = timeOf(own);
    std::size_t at = 0;
    for (std::size_t i = 0; i < out.size(); ++i)
      if (const QString other = timeOf(out[i]); !other.isEmpty() && other <= t) at = i + 1;
    out.insert(out.begin() + static_cast<std::ptrdiff_t>(at), std::move(own));
  }
  return out;
}

QDateTime startOf(const SiteModel& site) {
  const QDateTime start =
      QDateTime::fromString(json::stringOr(site.site(), "sim_start"), QStringLiteral("yyyyMMddHHmmss"));
  return start.isValid() ? start : site.now();
}

std::size_t hashOf(std::string_view s) { return std::hash<std::string_view>{}(s); }

}  // namespace

std::vector<std::pair<std::string, std::string>> faultsOn(const SiteModel& site, QDate d) {
  static const char* const codes[] = {"U4", "A6", "L5", "E7", "J3", "C4", "UA"};
  std::vector<std::pair<std::string, std::string>> out;
  const std::string day = d.toString(QStringLiteral("yyyyMMdd")).toStdString();
  if (const auto* points = json::getObject(site.site(), "points"))
    for (const auto& [id, p] : *points) {
      const auto* point = p.if_object();
      const QString type = point ? json::stringOr(*point, "type") : QString();
      if (type != QLatin1String("Ac") && type != QLatin1String("Chiller") && type != QLatin1String("Cu")) continue;
      const std::size_t h = hashOf(day + '|' + std::string(id));
      if (h % 40 == 0) out.emplace_back(std::string(id), codes[(h / 40) % 7]);
    }
  return out;
}

bj::array pastDay(const SiteModel& site, QDate day) {
  bj::array records;
  const QDateTime start = startOf(site);
  if (!day.isValid() || day > start.date()) return records;
  const bj::object& s = site.site();
  // Only a site that asks for its own made-up records has them.
  if (!json::isTrue(s, "history_day_own")) return records;
  const QString date = day.toString(QStringLiteral("yyyyMMdd"));
  std::vector<bj::array> out;
  const auto add = [&](const QTime& t, const char* type, const char* action, const QString& target, bj::value detail,
                       const QString& operatorName = QString()) {
    out.push_back(entry(date + hhmm(t), type, action, target, std::move(detail), operatorName));
  };
  // The programs as they were when the simulator began (runs::past).
  const bj::object& was = runs::past(s);
  const auto runs = area_schedule::runsOn(was, day);
  for (const auto& run : runs)
    add(run.time, "func", "schedule", run.program,
        ran(run.name, runs::setOn(s, runs::pointsOf(was, run.targets), run.action)));
  {
    // The administrator comes in early for one unit and leaves another off before the program
    // does, now and then: not every unit of a program runs the same hours.
    const QString admin = firstAdmin(was);
    const auto* groups = json::getObject(was, "groups");
    std::vector<QTime> opTimes;
    for (const auto& on : runs) {
      if (json::stringOr(on.action, "stat") != QLatin1String("on")) continue;
      const auto off = std::find_if(runs.begin(), runs.end(), [&](const area_schedule::Run& r) {
        return r.program == on.program && r.time > on.time && json::stringOr(r.action, "stat") == QLatin1String("off");
      });
      if (off == runs.end()) continue;
      for (const auto& t : on.targets) {
        const QString target = json::asString(t).value_or(QString());
        const auto* group = groups ? json::getObject(*groups, json::toStd(target)) : nullptr;
        const QStringList points = group && json::getArray(*group, "mp")
                                       ? json::toStringList(*json::getArray(*group, "mp"))
                                       : QStringList{target};
        for (const QString& p : points) {
          const std::size_t h = hashOf((date + QLatin1Char('|') + p).toStdString());
          if (h % 4 == 0) {
            const QTime at = on.time.addSecs(-60 * qint64(5 + (h / 4) % 40));
            add(at, "op", "", p, bj::object{{"stat", "on"}}, admin);
            opTimes.push_back(at);
          } else if (h % 4 == 1) {
            const QTime at = off->time.addSecs(-60 * qint64(15 + (h / 4) % 120));
            add(at, "op", "", p, bj::object{{"stat", "off"}}, admin);
            opTimes.push_back(at);
          }
        }
      }
    }
    if (!opTimes.empty()) {
      const auto [first, last] = std::minmax_element(opTimes.begin(), opTimes.end());
      add(first->addSecs(-60), "system", "login", QString(), bj::object{}, admin);
      add(last->addSecs(60), "system", "logout", QString(), bj::object{}, admin);
    }
    // The faults of the day, raised in working hours and cleared within the hour.
    for (const auto& [unit, code] : faultsOn(site, day)) {
      const std::size_t h = hashOf(date.toStdString() + unit + code);
      const QTime at(9 + int(h % 8), int((h / 8) % 60));
      add(at, "error", "", QString::fromStdString(unit),
          bj::object{{"error", bj::object{{"error", true}, {code, true}}}});
      add(at.addSecs(60 * qint64(20 + (h / 480) % 40)), "error", "", QString::fromStdString(unit),
          bj::object{{"error", bj::object{{"error", false}, {code, false}}}});
    }
  }
  std::stable_sort(out.begin(), out.end(), [](const bj::array& a, const bj::array& b) {
    return json::asString(a[0]).value_or(QString()) < json::asString(b[0]).value_or(QString());
  });
  // On the day the simulator started, up to then.
  const QString cut = start.toString(QStringLiteral("yyyyMMddHHmm"));
  for (auto& r : out)
    if (day < start.date() || json::asString(r[0]).value_or(QString()) < cut) records.push_back(std::move(r));
  return records;
}

bj::array madeUpDay(const SiteModel& site, QDate day) {
  bj::array records;
  if (!json::getArray(site.site(), "history_day")) return records;
  const QDateTime now = site.now();
  const QDateTime start = startOf(site);
  if (!day.isValid() || day != start.date() || day > now.date()) return records;
  // Up to the clock, and before the simulator started serving on that day.
  const QDateTime until = std::min(now, start);
  const QString stamp = day.toString(QStringLiteral("yyyyMMdd"));
  const QString last = until.toString(QStringLiteral("HHmm"));
  for (bj::array& record : recordsOf(site, day)) {
    if (record.size() == 2 && record[0].is_null()) {
      records.push_back(record[1]);  // an entry that is no list
      continue;
    }
    const auto time = record.empty() ? std::nullopt : json::asString(record[0]);
    if (time) {
      if (*time > last) continue;
      record[0] = json::fromQ(stamp + *time);
    }
    records.push_back(std::move(record));
  }
  return records;
}

// An emergency stop's release brings back what its units ran before the stop: its record says
// what each of them was set to then, as the site's run record has it.
void releasedSet(const SiteModel& site, bj::array& records) {
  std::optional<runs::Record> record;
  for (auto& r : records) {
    auto* rec = r.if_array();
    if (!rec || rec->size() < 5 || json::asString((*rec)[1]) != QStringLiteral("func") ||
        json::asString((*rec)[2]) != QStringLiteral("em_stop_rel"))
      continue;
    auto* detail = (*rec)[4].if_object();
    auto* set = detail ? json::getObjectMut(*detail, "set") : nullptr;
    const QDateTime at =
        QDateTime::fromString(json::asString((*rec)[0]).value_or(QString()), QStringLiteral("yyyyMMddHHmm"));
    if (!set || !at.isValid()) continue;
    if (!record) record.emplace(site);
    for (auto& [id, attrs] : *set)
      if (auto* a = attrs.if_object(); a && a->contains("stat"))
        (*a)["stat"] = record->stateAt(std::string(id), at.addSecs(30)) == QLatin1String("off") ? "off" : "on";
  }
}

bool handle(SiteModel& site, const Request& request, Output& out) {
  if (request.word != QLatin1String("data") || request.sub != QLatin1String("get_history")) return false;
  const auto* arg = request.arg ? request.arg->if_object() : nullptr;
  if (!json::getArray(site.site(), "history_day") || !arg) return false;
  const QDate asked(int(json::getInt(*arg, "year").value_or(0)), int(json::getInt(*arg, "month").value_or(0)),
                    int(json::getInt(*arg, "day").value_or(0)));
  // The days up to the one the simulator started on are made up; later ones are the site's.
  if (!asked.isValid() || asked > startOf(site).date()) return false;
  const QString stamp = asked.toString(QStringLiteral("yyyyMMdd"));
  bj::array records = asked == startOf(site).date() ? madeUpDay(site, asked) : pastDay(site, asked);
  releasedSet(site, records);
  if (const auto* log = json::getArray(site.site(), "history"))
    for (const auto& r : *log)
      if (const auto* rec = r.if_array();
          rec && !rec->empty() && json::asString((*rec)[0]).value_or(QString()).startsWith(stamp))
        records.push_back(r);
  out.replies.push_back(func(request.word, request.sub, std::move(records)));
  return true;
}

void tick(SiteModel&, std::vector<bj::array>&) {}

QStringList families() { return {}; }

}  // namespace zelmo::sim::area_history
