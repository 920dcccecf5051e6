// The reports of the simulated controller: operating times by hour, day, month and in total,
// and error counts by day and by billing month (the report settings are the "repset" area's).
//
// The site's "reports" member shapes the answers:
//   "op_time"    {point id: {"hourly": [seconds], "daily": seconds a day, "monthly": seconds a
//                month, "total": seconds}}: fixed answers for these points (each member optional)
//   "errors"     {point id: {code: count}}: the error counts of a day (a billing month counts
//                each three times)
//   "unlisted"   point ids the point list lacks, answered as if they were there
// Points without fixed answers run by their state and the schedule programs that switch
// them (equipment only: meters, sensors, locks and status inputs never run), and units
// without fixed error counts report a fault now and then (on the day that the event history
// makes up, the faults its records raise); nothing is counted after the site's clock. Every report request is kept in
// "reports_received" ([sub-command, argument], the last 200) for tests to read.
#include <QDate>
#include <QDateTime>
#include <functional>
#include <map>
#include <set>

#include "sim/area.h"
#include "sim/areas/history.h"
#include "sim/areas/schedule.h"
#include "sim/replies.h"

namespace zelmo::sim::area_reports {

namespace bj = boost::json;

namespace {

const QStringList kSubs = {"hourly_op_time",   "daily_op_time",    "monthly_op_time",
                           "total_op_time",    "daily_error_info", "monthly_error_info"};

std::optional<QDate> dateOf(const bj::object& arg, const char* y, const char* m, const char* d) {
  const auto year = json::getInt(arg, y);
  const auto month = json::getInt(arg, m);
  const auto day = json::getInt(arg, d);
  if (!year || !month || !day) return std::nullopt;
  const QDate date(static_cast<int>(*year), static_cast<int>(*month), static_cast<int>(*day));
  return date.isValid() ? std::optional<QDate>(date) : std::nullopt;
}

void keep(SiteModel& site, const Request& request) {
  auto* v = site.site().if_contains("reports_received");
  if (!v || !v->is_array()) site.site()["reports_received"] = bj::array{};
  auto& log = site.site()["reports_received"].as_array();
  log.push_back(bj::array{json::fromQ(request.sub), request.arg ? *request.arg : bj::value()});
  constexpr std::size_t kKept = 200;
  if (log.size() > kKept) log.erase(log.begin());
}

std::size_t hashOf(std::string_view id) { return std::hash<std::string_view>{}(id); }

// The requested points that get an answer: those of the point list and the unlisted ones.
std::vector<std::string> answered(SiteModel& site, const bj::object& arg) {
  std::vector<std::string> out;
  const auto& points = site.section("points");
  const auto& reports = site.section("reports");
  const auto* unlisted = json::getArray(reports, "unlisted");
  if (const auto* list = json::getArray(arg, "points"))
    for (const auto& v : *list)
      if (const auto s = json::asStringView(v); s && points.contains(*s)) out.emplace_back(*s);
  if (unlisted)
    for (const auto& v : *unlisted)
      if (const auto s = json::asStringView(v)) out.emplace_back(*s);
  return out;
}

// The equipment that runs: what has an operating state of its own. Meters, sensors, locks,
// shutters, status inputs and alerts never run.
bool operated(const bj::object* point) {
  static const QStringList kinds = {"Ac", "Chiller", "Hrv", "Apu", "Dehumi", "Refrige", "Cu",
                                    "Switch", "LevelSw", "Rgbw"};
  return point && kinds.contains(json::stringOr(*point, "type"));
}

// When each point runs, by its state and the schedule programs that switch it: a point that a
// program switches is on from a run that turns it on to one that turns it off (carried over
// from the days before); any other point runs all day when it is on and never when it is off.
class RunTimes {
 public:
  explicit RunTimes(SiteModel& site) : m_site(site) {
    const auto* groups = json::getObject(site.site(), "groups");
    for (const auto& run : allPrograms())
      for (const auto& t : run) {
        const std::string id(json::asStringView(t).value_or(""));
        const auto* group = groups ? json::getObject(*groups, id) : nullptr;
        if (const auto* members = group ? json::getArray(*group, "mp") : nullptr)
          for (const auto& m : *members) m_switched.insert(std::string(json::asStringView(m).value_or("")));
        else
          m_switched.insert(id);
      }
  }

  // Seconds that point `id` ran in hour `h` of `day`, up to `now`.
  std::int64_t hour(const std::string& id, QDate day, int h, const QDateTime& now) {
    const QDateTime start(day, QTime(h, 0));
    if (start >= now) return 0;
    const QDateTime end = std::min(start.addSecs(3600), now);
    std::int64_t sum = 0;
    for (const auto& [from, to] : intervals(id, day))
      sum += std::max<std::int64_t>(0, std::max(from, start).secsTo(std::min(to, end)));
    return sum;
  }

  std::int64_t day(const std::string& id, QDate d, const QDateTime& now) {
    std::int64_t sum = 0;
    for (int h = 0; h < 24; ++h) sum += hour(id, d, h, now);
    return sum;
  }

  bool runs(const std::string& id) const { return operated(json::getObject(m_site.section("points"), id)); }

 private:
  std::vector<bj::array> allPrograms() const {
    std::vector<bj::array> out;
    const auto* schedule = json::getObject(m_site.site(), "schedule");
    if (const auto* programs = schedule ? json::getObject(*schedule, "program") : nullptr)
      for (const auto& [id, v] : *programs)
        if (const auto* p = v.if_object(); p && json::isTrue(*p, "exec"))
          if (const auto* targets = json::getArray(*p, "target")) out.push_back(*targets);
    return out;
  }

  // The times of `day` at which a program switches the point, with the state it sets.
  std::vector<std::pair<QTime, bool>> switches(const std::string& id, QDate day) {
    auto it = m_runs.find(day);
    if (it == m_runs.end()) it = m_runs.emplace(day, area_schedule::runsOn(m_site.site(), day)).first;
    const auto* groups = json::getObject(m_site.site(), "groups");
    std::vector<std::pair<QTime, bool>> out;
    for (const auto& run : it->second) {
      const auto stat = json::getString(run.action, "stat");
      if (!stat) continue;
      bool mine = false;
      for (const auto& t : run.targets) {
        const std::string target(json::asStringView(t).value_or(""));
        const auto* group = groups ? json::getObject(*groups, target) : nullptr;
        const auto* members = group ? json::getArray(*group, "mp") : nullptr;
        mine = mine || target == id ||
               (members && std::find(members->begin(), members->end(), bj::value(bj::string(id))) != members->end());
      }
      if (mine) out.emplace_back(run.time, *stat == QLatin1String("on"));
    }
    return out;
  }

  std::vector<std::pair<QDateTime, QDateTime>> intervals(const std::string& id, QDate day) {
    std::vector<std::pair<QDateTime, QDateTime>> out;
    const auto* point = json::getObject(m_site.section("points"), id);
    if (!operated(point)) return out;
    const QDateTime midnight(day, QTime(0, 0));
    const QDateTime next(day.addDays(1), QTime(0, 0));
    bool on = json::stringOr(*point, "stat") == QLatin1String("on");
    if (!m_switched.contains(id)) {
      if (on) out.emplace_back(midnight, next);
      return out;
    }
    // The state the last run of the week before left it in.
    for (int k = 1; k <= 7; ++k) {
      const auto before = switches(id, day.addDays(-k));
      if (!before.empty()) {
        on = before.back().second;
        break;
      }
    }
    QDateTime since = midnight;
    for (const auto& [time, state] : switches(id, day)) {
      const QDateTime at(day, time);
      if (on && !state) out.emplace_back(since, at);
      if (!on && state) since = at;
      on = state;
    }
    if (on) out.emplace_back(since, next);
    return out;
  }

  SiteModel& m_site;
  std::set<std::string> m_switched;
  std::map<QDate, std::vector<area_schedule::Run>> m_runs;
};

const bj::object* fixedFor(SiteModel& site, const std::string& id) {
  const auto* op = json::getObject(site.section("reports"), "op_time");
  return op ? json::getObject(*op, id) : nullptr;
}

bj::array opTime(SiteModel& site, const QString& sub, const bj::object& arg) {
  const auto ids = answered(site, arg);
  const QDateTime now = site.now();
  RunTimes times(site);
  bj::object data;
  if (sub == QLatin1String("hourly_op_time")) {
    const auto day = dateOf(arg, "year", "month", "day");
    if (!day) return funcNg("data", sub);
    for (const auto& id : ids) {
      const auto* fixed = fixedFor(site, id);
      if (const auto* hours = fixed ? json::getArray(*fixed, "hourly") : nullptr) {
        data[id] = *hours;
        continue;
      }
      // The hours that have begun by the site's clock.
      bj::array hours;
      for (int h = 0; h < 24 && QDateTime(*day, QTime(h, 0)) < now; ++h) hours.push_back(times.hour(id, *day, h, now));
      data[id] = std::move(hours);
    }
    return func("data", sub, bj::object{{"result", "OK"}, {"data", std::move(data)}});
  }
  if (sub == QLatin1String("total_op_time")) {
    for (const auto& id : ids) {
      const auto* fixed = fixedFor(site, id);
      const auto total = fixed ? json::getNumber(*fixed, "total") : std::nullopt;
      if (total)
        data[id] = fixed->at("total");
      else if (!times.runs(id))
        data[id] = std::int64_t(0);
      else
        data[id] = static_cast<std::int64_t>(3600) * (1000 + static_cast<std::int64_t>(hashOf(id) % 4000));
    }
    return func("data", sub, bj::object{{"result", "OK"}, {"data", std::move(data)}});
  }
  const auto from = dateOf(arg, "fy", "fm", "fd");
  const auto to = dateOf(arg, "ty", "tm", "td");
  if (!from || !to || *to < *from) return funcNg("data", sub);
  const bool daily = sub == QLatin1String("daily_op_time");
  // Long periods are cut, so that a request cannot make the site build a huge answer.
  constexpr qint64 kMaxDays = 400;
  for (const auto& id : ids) {
    const auto* fixed = fixedFor(site, id);
    bj::object periods;
    if (daily) {
      const auto each = fixed ? json::getNumber(*fixed, "daily") : std::nullopt;
      // "to" is the first day of the next billing month: the days before it that have begun.
      for (QDate d = *from; d < *to && d <= now.date() && from->daysTo(d) < kMaxDays; d = d.addDays(1))
        periods[json::toStd(d.toString(QStringLiteral("yyyyMMdd")))] =
            each ? bj::value(*each) : bj::value(times.day(id, d, now));
    } else {
      const auto each = fixed ? json::getNumber(*fixed, "monthly") : std::nullopt;
      // "to" is the fiscal year's last day: its month counts.
      QDate m(from->year(), from->month(), 1);
      for (int n = 0; m <= QDate(to->year(), to->month(), 1) && m <= now.date() && n < 24; m = m.addMonths(1), ++n) {
        std::int64_t sum = 0;
        for (QDate d = m; d.month() == m.month() && d <= now.date(); d = d.addDays(1)) sum += times.day(id, d, now);
        periods[json::toStd(m.toString(QStringLiteral("yyyyMM")))] = each ? bj::value(*each) : bj::value(sum);
      }
    }
    data[id] = std::move(periods);
  }
  return func("data", sub, bj::object{{"result", "OK"}, {"data", std::move(data)}});
}

// The faults that the event history's made-up day raises: its "error" records whose flags
// name a code other than "error" itself as true, as (unit, code).
std::vector<std::pair<std::string, std::string>> raisedFaults(const bj::array& day) {
  std::vector<std::pair<std::string, std::string>> out;
  for (const auto& entry : day) {
    const bj::array* r = entry.if_array();
    if (!r || r->size() < 5 || json::asString((*r)[1]) != QStringLiteral("error")) continue;
    const auto unit = json::asString((*r)[3]);
    const bj::object* detail = (*r)[4].if_object();
    const bj::object* flags = detail ? json::getObject(*detail, "error") : nullptr;
    if (!unit || unit->isEmpty() || !flags) continue;
    for (const auto& [code, flag] : *flags) {
      const bool raised = (flag.is_bool() && flag.get_bool()) || json::asString(flag) == QStringLiteral("true");
      if (raised && code != "error") out.emplace_back(json::toStd(*unit), std::string(code));
    }
  }
  return out;
}

bj::array errors(SiteModel& site, const QString& sub, const bj::object& arg) {
  const bool daily = sub == QLatin1String("daily_error_info");
  if (daily ? !dateOf(arg, "year", "month", "day")
            : (!dateOf(arg, "fy", "fm", "fd") || !dateOf(arg, "ty", "tm", "td")))
    return funcNg("data", sub);
  bj::object data;
  if (const auto* fixed = json::getObject(site.section("reports"), "errors")) {
    for (const auto& [id, codes] : *fixed) {
      const auto* c = codes.if_object();
      if (!c) continue;
      bj::object counts;
      for (const auto& [code, n] : *c) {
        const auto count = json::asInt(n);
        if (count) counts[code] = daily ? *count : *count * 3;
      }
      data[id] = std::move(counts);
    }
  } else {
    // Now and then a unit reports a fault: which units and codes changes from day to day, and
    // nothing is counted after the site's clock.
    const QDateTime now = site.now();
    const QDate first = daily ? *dateOf(arg, "year", "month", "day") : *dateOf(arg, "fy", "fm", "fd");
    const QDate last = daily ? first : dateOf(arg, "ty", "tm", "td")->addDays(-1);
    static const char* const codes[] = {"U4", "A6", "L5", "E7", "J3", "C4", "UA"};
    std::vector<std::string> units;
    for (const auto& [id, p] : site.section("points")) {
      const auto* point = p.if_object();
      const QString type = point ? json::stringOr(*point, "type") : QString();
      if (type == QLatin1String("Ac") || type == QLatin1String("Chiller") || type == QLatin1String("Cu"))
        units.emplace_back(id);
    }
    auto count = [&data](std::string_view unit, const std::string& code) {
      bj::value& counts = data[unit];
      if (!counts.is_object()) counts = bj::object{};
      counts.as_object()[code] = json::getInt(counts.as_object(), code).value_or(0) + 1;
    };
    // Now and then a unit has a fault: each unit on about one day in forty, with a code of
    // that day. The day the event history makes up has the faults that its records raise,
    // and those alone.
    const bool madeUp = json::getArray(site.site(), "history_day") != nullptr;
    for (QDate d = first; d <= last && d <= now.date() && first.daysTo(d) < 400; d = d.addDays(1)) {
      if (madeUp && d == now.date()) {
        for (const auto& [unit, code] : raisedFaults(area_history::madeUpDay(site, d))) count(unit, code);
        continue;
      }
      const std::string day = d.toString(QStringLiteral("yyyyMMdd")).toStdString();
      for (const std::string& unit : units) {
        const std::size_t h = hashOf(day + '|' + unit);
        if (h % 40 == 0) count(unit, codes[(h / 40) % 7]);
        // A unit in fault now had it today.
        if (d != now.date()) continue;
        if (const auto* flags = json::getObject(site.section("points").at(unit).as_object(), "error"))
          for (const auto& [code, flag] : *flags)
            if (flag.is_bool() && flag.get_bool() && code != "error") count(unit, std::string(code));
      }
    }
  }
  return func("data", sub, bj::object{{"result", "OK"}, {"data", std::move(data)}});
}

}  // namespace

bool handle(SiteModel& site, const Request& request, Output& out) {
  if (request.word != QLatin1String("data") || !kSubs.contains(request.sub)) return false;
  keep(site, request);
  const auto* arg = request.arg ? request.arg->if_object() : nullptr;
  if (!arg) {
    out.replies.push_back(funcNg("data", request.sub));
    return true;
  }
  out.replies.push_back(request.sub.endsWith(QLatin1String("_error_info")) ? errors(site, request.sub, *arg)
                                                                            : opTime(site, request.sub, *arg));
  return true;
}

void tick(SiteModel&, std::vector<bj::array>&) {}

QStringList families() { return {}; }

}  // namespace zelmo::sim::area_reports
