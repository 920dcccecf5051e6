// The reports of the simulated controller: operating times by hour, day, month and in total,
// and error counts by day and by billing month (the report settings are the "repset" area's).
//
// The site's "reports" member shapes the answers:
//   "op_time"    {point id: {"hourly": [seconds], "daily": seconds a day, "monthly": seconds a
//                month, "total": seconds}}: fixed answers for these points (each member optional)
//   "errors"     {point id: {code: count}}: the error counts of a day (a billing month counts
//                each three times)
//   "unlisted"   point ids the point list lacks, answered as if they were there
// Points without fixed answers run as the site's run record has them (runs.h: the made-up days'
// history, then what happens while the simulator runs; equipment only: meters, sensors, locks
// and status inputs never run); the lifetime is the years of service before this one, each run
// as the last year's days were, and this year's days. Units without fixed error counts have the
// faults of the event history's made-up days and those they have now; nothing is counted after
// the site's clock. Every report request is kept in "reports_received" ([sub-command,
// argument], the last 200) for tests to read.
#include <QDate>
#include <QDateTime>
#include <functional>
#include <map>
#include <set>

#include "sim/area.h"
#include "sim/areas/history.h"
#include "sim/areas/schedule.h"
#include "sim/replies.h"
#include "sim/runs.h"

namespace zelmo::sim::area_reports {

namespace bj = boost::json;

namespace {

const QStringList kSubs = {"hourly_op_time", "daily_op_time",    "monthly_op_time",
                           "total_op_time",  "daily_error_info", "monthly_error_info"};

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

const bj::object* fixedFor(SiteModel& site, const std::string& id) {
  const auto* op = json::getObject(site.section("reports"), "op_time");
  return op ? json::getObject(*op, id) : nullptr;
}

bj::array opTime(SiteModel& site, const QString& sub, const bj::object& arg) {
  const auto ids = answered(site, arg);
  const QDateTime now = site.now();
  runs::Record times(site);
  const auto hourOf = [&times](const std::string& id, QDate day, int h) {
    const QDateTime start(day, QTime(h, 0));
    return times.secondsOn(id, start, start.addSecs(3600));
  };
  const auto dayOf = [&times](const std::string& id, QDate day) {
    return times.secondsOn(id, QDateTime(day, QTime(0, 0)), QDateTime(day.addDays(1), QTime(0, 0)));
  };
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
      for (int h = 0; h < 24 && QDateTime(*day, QTime(h, 0)) < now; ++h) hours.push_back(hourOf(id, *day, h));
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
      else if (!runs::operated(json::getObject(site.section("points"), id)))
        data[id] = std::int64_t(0);
      else {
        // Each year of service before the last ran as the last one did, then the last year and
        // this year's days as the record has them: a point idle in both shows none.
        const int year = now.date().year();
        std::int64_t last = 0, sum = 0;
        for (QDate d(year - 1, 1, 1); d.year() < year; d = d.addDays(1)) last += dayOf(id, d);
        for (QDate d(year, 1, 1); d <= now.date(); d = d.addDays(1)) sum += dayOf(id, d);
        sum += last * static_cast<std::int64_t>(1 + hashOf(id) % 5);
        data[id] = sum;
      }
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
            each ? bj::value(*each) : bj::value(dayOf(id, d));
    } else {
      const auto each = fixed ? json::getNumber(*fixed, "monthly") : std::nullopt;
      // "to" is the fiscal year's last day: its month counts.
      QDate m(from->year(), from->month(), 1);
      for (int n = 0; m <= QDate(to->year(), to->month(), 1) && m <= now.date() && n < 24; m = m.addMonths(1), ++n) {
        std::int64_t sum = 0;
        for (QDate d = m; d.month() == m.month() && d <= now.date(); d = d.addDays(1)) sum += dayOf(id, d);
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
  if (daily ? !dateOf(arg, "year", "month", "day") : (!dateOf(arg, "fy", "fm", "fd") || !dateOf(arg, "ty", "tm", "td")))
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
    const QDate started =
        QDateTime::fromString(json::stringOr(site.site(), "sim_start"), QStringLiteral("yyyyMMddHHmmss")).date();
    auto count = [&data](std::string_view unit, const std::string& code) {
      bj::value& counts = data[unit];
      if (!counts.is_object()) counts = bj::object{};
      counts.as_object()[code] = json::getInt(counts.as_object(), code).value_or(0) + 1;
    };
    // Now and then a unit has a fault: each unit on about one day in forty, with a code of
    // that day. The day the event history makes up has the faults that its records raise,
    // and those alone.
    // The days before the simulator started have the faults their made-up history raises,
    // the day it started those of its made-up part; from then on, the faults units have now.
    const bool madeUp = json::getArray(site.site(), "history_day") != nullptr;
    for (QDate d = first; d <= last && d <= now.date() && first.daysTo(d) < 400; d = d.addDays(1)) {
      if (madeUp && d == started) {
        for (const auto& [unit, code] : raisedFaults(area_history::madeUpDay(site, d))) count(unit, code);
      } else if (!started.isValid() || d < started) {
        for (const auto& [unit, code] : area_history::faultsOn(site, d)) count(unit, code);
      }
      if (d != now.date()) continue;
      for (const auto& [id, p] : site.section("points"))
        if (const auto* flags = p.is_object() ? json::getObject(p.get_object(), "error") : nullptr)
          for (const auto& [code, flag] : *flags)
            if (flag.is_bool() && flag.get_bool() && code != "error") count(id, std::string(code));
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
