// The reports of the simulated controller: operating times by hour, day, month and in total,
// and error counts by day and by billing month (the report settings are the "repset" area's).
//
// The site's "reports" member shapes the answers:
//   "op_time"    {point id: {"hourly": [seconds], "daily": seconds a day, "monthly": seconds a
//                month, "total": seconds}}: fixed answers for these points (each member optional)
//   "errors"     {point id: {code: count}}: the error counts of a day (a billing month counts
//                each three times)
//   "unlisted"   point ids the point list lacks, answered as if they were there
// Points without fixed answers run office hours. Every report request is kept in
// "reports_received" ([sub-command, argument], the last 200) for tests to read.
#include <QDate>
#include <functional>

#include "sim/area.h"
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

const bj::object* fixedFor(SiteModel& site, const std::string& id) {
  const auto* op = json::getObject(site.section("reports"), "op_time");
  return op ? json::getObject(*op, id) : nullptr;
}

bj::array opTime(SiteModel& site, const QString& sub, const bj::object& arg) {
  const auto ids = answered(site, arg);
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
      bj::array hours;
      const bool weekday = day->dayOfWeek() <= 5;
      for (int h = 0; h < 24; ++h) {
        const bool working = weekday && h >= 8 && h < 19;
        hours.push_back(working ? static_cast<std::int64_t>(1800 + (hashOf(id) + h) % 7 * 250) : 0);
      }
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
      // "to" is the first day of the next billing month: the days before it.
      for (QDate d = *from; d < *to && from->daysTo(d) < kMaxDays; d = d.addDays(1))
        periods[json::toStd(d.toString(QStringLiteral("yyyyMMdd")))] =
            each ? bj::value(*each) : bj::value(d.dayOfWeek() <= 5 ? 36000 : 0);
    } else {
      const auto each = fixed ? json::getNumber(*fixed, "monthly") : std::nullopt;
      // "to" is the fiscal year's last day: its month counts.
      QDate m(from->year(), from->month(), 1);
      for (int n = 0; m <= QDate(to->year(), to->month(), 1) && n < 24; m = m.addMonths(1), ++n)
        periods[json::toStd(m.toString(QStringLiteral("yyyyMM")))] = each ? bj::value(*each) : bj::value(720000);
    }
    data[id] = std::move(periods);
  }
  return func("data", sub, bj::object{{"result", "OK"}, {"data", std::move(data)}});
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
    // A generated site: every fiftieth point has had a fault.
    int i = 0;
    for (const auto& [id, p] : site.section("points"))
      if (++i % 50 == 0) data[id] = bj::object{{"U4", daily ? 1 : 3}};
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
