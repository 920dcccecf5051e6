// Schedule programs and day patterns: the site model keeps them under "schedule"; this area
// refuses first what a controller would not store (a program without targets or run rules,
// run rules naming no weekday number or calendar id, a pattern entry under a key that is no
// "HH:MM" time), and answers "add_pattern" with the new pattern's record as the reply's
// first member. Its slow simulation runs the enabled programs: when the site's clock passes
// a time of a pattern that runs that day, the pattern's attributes go to the program's
// targets (a group's to its members) and the run is recorded in the history.
#include "sim/areas/schedule.h"

#include <QDateTime>
#include <QRegularExpression>
#include <algorithm>

#include "sim/area.h"
#include "sim/runs.h"
#include "sim/replies.h"

namespace zelmo::sim::area_schedule {

namespace {

bool validName(const bj::object& o) {
  const auto name = json::getString(o, "name");
  return name && !name->isEmpty() && name->size() <= 50;
}

bool validRules(const bj::object& action) {
  if (action.empty()) return false;
  for (const auto& [pattern, v] : action) {
    const auto* rule = v.if_object();
    if (!rule) return false;
    if (const auto* dow = rule->if_contains("exec_dow")) {
      const auto* list = dow->if_array();
      if (!list) return false;
      for (const auto& d : *list)
        if (const auto n = json::asInt(d); !n || *n < 0 || *n > 6) return false;
    }
    if (const auto* cal = rule->if_contains("exec_cal")) {
      const auto* list = cal->if_array();
      if (!list) return false;
      for (const auto& c : *list)
        if (!c.is_string()) return false;
    }
  }
  return true;
}

bool validProgram(const bj::object& p, bool withExec) {
  const auto* target = json::getArray(p, "target");
  const auto* action = json::getObject(p, "action");
  if (!validName(p) || !target || target->empty() || !action || !validRules(*action)) return false;
  for (const auto& t : *target)
    if (!t.is_string()) return false;
  return !withExec || json::getBool(p, "exec").has_value();
}

bool validPattern(const bj::object& p) {
  static const QRegularExpression time(QStringLiteral("^([01][0-9]|2[0-3]):[0-5][0-9]$"));
  const auto* action = json::getObject(p, "action");
  if (!validName(p) || !action) return false;
  for (const auto& [key, entry] : *action)
    if (!time.match(json::toQ(key)).hasMatch() || !entry.is_object()) return false;
  return true;
}

// Every record of a modify argument {id: record} passes `valid`.
template <class F>
bool eachRecord(const bj::object* arg, F valid) {
  if (!arg || arg->empty()) return false;
  for (const auto& [id, v] : *arg)
    if (const auto* o = v.if_object(); !o || !valid(*o)) return false;
  return true;
}

}  // namespace

bool handle(SiteModel& site, const Request& request, Output& out) {
  if (request.word != QLatin1String("schedule") || !request.admin) return false;
  const auto* arg = request.arg ? request.arg->if_object() : nullptr;
  const QString& sub = request.sub;
  if (sub == QLatin1String("add_pattern")) {
    if (!arg || !validPattern(*arg)) {
      out.replies.push_back(funcNg(request.word, sub));
      return true;
    }
    auto& patterns = site.section("schedule")["pattern"];
    if (!patterns.is_object()) patterns = bj::object{};
    auto& store = patterns.as_object();
    QString id;
    for (int n = int(store.size()) + 1; id.isEmpty() || store.contains(key(id)); ++n)
      id = QStringLiteral("patt") + QString::number(n);
    store[key(id)] = *arg;
    out.replies.push_back(func(request.word, sub, bj::object{{key(id), *arg}, {"result", "OK"}}));
    return true;
  }
  bool valid = true;
  if (sub == QLatin1String("add_program"))
    valid = arg && validProgram(*arg, true);
  else if (sub == QLatin1String("modify_program"))
    valid = eachRecord(arg, [](const bj::object& p) { return validProgram(p, true); });
  else if (sub == QLatin1String("modify_pattern"))
    valid = eachRecord(arg, validPattern);
  else
    return false;
  if (valid) return false;  // the site model stores it
  out.replies.push_back(funcNg(request.word, sub));
  return true;
}

bool calendarHolds(const bj::object& calendar, QDate day) {
  const std::string month = std::to_string(day.month());
  if (const auto* dates = json::getObject(calendar, "date"))
    if (const auto* days = json::getArray(*dates, month))
      for (const auto& d : *days)
        if (json::asInt(d) == day.day()) return true;
  if (const auto* dows = json::getObject(calendar, "dow"))
    if (const auto* weeks = json::getObject(*dows, month)) {
      const int week = day.day() > 28 ? 0 : (day.day() - 1) / 7 + 1;
      const std::string key = week == 0 ? std::string("last") : std::to_string(week);
      if (const auto* list = json::getArray(*weeks, key))
        for (const auto& d : *list)
          if (json::asInt(d) == day.dayOfWeek() % 7) return true;
    }
  return false;
}

std::vector<Run> runsOn(const bj::object& site, QDate day) {
  std::vector<Run> out;
  const auto* schedule = json::getObject(site, "schedule");
  const auto* programs = schedule ? json::getObject(*schedule, "program") : nullptr;
  const auto* patterns = schedule ? json::getObject(*schedule, "pattern") : nullptr;
  const auto* calendars = schedule ? json::getObject(*schedule, "calendar") : nullptr;
  if (!programs || !patterns) return out;
  static const QRegularExpression timeKey(QStringLiteral("^([01][0-9]|2[0-3]):([0-5][0-9])$"));
  for (const auto& [id, v] : *programs) {
    const auto* program = v.if_object();
    const auto* rules = program ? json::getObject(*program, "action") : nullptr;
    const auto* targets = program ? json::getArray(*program, "target") : nullptr;
    if (!rules || !targets || !json::isTrue(*program, "exec")) continue;
    std::vector<std::string> byCalendar, byWeekday;
    for (const auto& [pattern, r] : *rules) {
      const auto* rule = r.if_object();
      if (!rule) continue;
      if (const auto* cals = json::getArray(*rule, "exec_cal"))
        for (const auto& c : *cals) {
          const auto* calendar = calendars ? json::getObject(*calendars, json::asStringView(c).value_or("")) : nullptr;
          if (calendar && calendarHolds(*calendar, day)) byCalendar.emplace_back(pattern);
        }
      if (const auto* dows = json::getArray(*rule, "exec_dow"))
        for (const auto& d : *dows)
          if (json::asInt(d) == day.dayOfWeek() % 7) byWeekday.emplace_back(pattern);
    }
    for (const std::string& p : byCalendar.empty() ? byWeekday : byCalendar) {
      const auto* pattern = json::getObject(*patterns, p);
      const auto* entries = pattern ? json::getObject(*pattern, "action") : nullptr;
      if (!entries) continue;
      for (const auto& [time, entry] : *entries) {
        const auto match = timeKey.match(json::toQ(time));
        const auto* attrs = entry.if_object();
        if (!match.hasMatch() || !attrs) continue;
        out.push_back(Run{json::toQ(id), json::stringOr(*program, "name"),
                          QTime(match.captured(1).toInt(), match.captured(2).toInt()), *targets, *attrs});
      }
    }
  }
  std::stable_sort(out.begin(), out.end(), [](const Run& a, const Run& b) { return a.time < b.time; });
  return out;
}

void tick(SiteModel& site, std::vector<bj::array>& pushes) {
  // The runs whose time has come since the last step (a clock that jumps far runs the last
  // day's only; a clock set back runs nothing).
  auto& state = site.section("schedule_state");
  const QDateTime now = site.now();
  QDateTime last = QDateTime::fromString(json::stringOr(state, "clock"), QStringLiteral("yyyyMMddHHmmss"));
  if (!last.isValid())
    last = QDateTime::fromString(json::stringOr(site.site(), "sim_start"), QStringLiteral("yyyyMMddHHmmss"));
  state["clock"] = json::fromQ(now.toString(QStringLiteral("yyyyMMddHHmmss")));
  if (!last.isValid() || last >= now) return;
  const QDateTime from = std::max(last, now.addDays(-1));
  bj::object cos;
  for (QDate day = from.date(); day <= now.date(); day = day.addDays(1))
    for (const Run& run : runsOn(site.site(), day)) {
      const QDateTime at(day, run.time);
      if (at <= from || at > now) continue;
      const auto* groups = json::getObject(site.site(), "groups");
      QStringList points;
      for (const auto& t : run.targets) {
        const QString id = json::asString(t).value_or(QString());
        const auto* group = groups ? json::getObject(*groups, json::toStd(id)) : nullptr;
        if (const auto* members = group ? json::getArray(*group, "mp") : nullptr)
          points += json::toStringList(*members);
        else
          points << id;
      }
      bj::object set;
      for (const QString& id : points) {
        const auto* point = json::getObject(site.section("points"), json::toStd(id));
        if (!point) continue;
        // Only what the point takes: a switch takes the "stat" of a pattern and leaves its set
        // point, a chiller leaves a room's set point.
        bj::object attrs;
        for (const auto& [k, v] : run.action)
          if (runs::takes(*point, k, v)) attrs[k] = v;
        if (attrs.empty()) continue;
        auto changes = site.applyToPoint(id, attrs);
        if (!changes) continue;
        set[json::toStd(id)] = attrs;
        if (!changes->empty()) {
          auto& into = cos[json::toStd(id)];
          if (!into.is_object()) into = bj::object{};
          for (const auto& [k, v] : *changes) into.as_object()[k] = v;
        }
      }
      // The record says which units the run set and to what.
      site.record(QStringLiteral("func"), QStringLiteral("schedule"), run.program,
                  bj::object{{"exec", json::fromQ(run.name)}, {"set", std::move(set)}}, QString(), at);
    }
  if (!cos.empty()) pushes.push_back(bj::array{"cos", std::move(cos)});
}

QStringList families() { return {}; }

}  // namespace zelmo::sim::area_schedule
