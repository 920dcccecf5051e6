// QOR of the simulated site: its point list, the quarter-hour consumption rows of
// ["data", ["get_qor", ...]], and the tariff and holiday-calendar documents of the "bill"
// family, kept and read back. The site's "qor" section holds
//   "points"            the QOR point ids (default: every air-conditioning unit)
//   "price_info"        {"currency", "zone": {"weekday", "holiday"}} as last saved
//   "holiday_calendar"  {"dow", "calendar": {"date", "dow"}} as last saved
//   "log"               one entry per "get_qor" request: {"from", "to", "points"}
// Rows: one per quarter hour of the requested days that has passed by the site's clock, one
// row seven minutes past midnight of each day (off the grid), and the first hour of the "to"
// day. A point that a meter measures has what it used as it ran (energy.h: nothing while it
// was off); others have figures made up from the point and the time. Each quarter's use goes
// to what the unit did then by the site's run record and its room (runs.h, rooms.h: cooling,
// heating, fan), its standby to standby; so a quarter that has passed keeps its figures
// whatever is done later.
#include <QDate>
#include <QDateTime>
#include <array>
#include <cmath>
#include <functional>
#include <map>

#include "sim/area.h"
#include "sim/energy.h"
#include "sim/meters.h"
#include "sim/replies.h"
#include "sim/rooms.h"
#include "sim/runs.h"

namespace zelmo::sim::area_qor {

namespace {

bool offered(SiteModel& site) {
  const auto& functions = site.section("functions");
  return json::isTrue(functions, "qor") || json::isTrue(functions, "qor_billing");
}

bj::array pointList(SiteModel& site) {
  if (const auto* list = json::getArray(site.section("qor"), "points")) return *list;
  bj::array ids;
  for (const auto& [id, p] : site.section("points"))
    if (const auto* o = p.if_object(); o && json::stringOr(*o, "type") == QLatin1String("Ac"))
      ids.push_back(bj::string(id));
  return ids;
}

// A kWh value with at most four decimals, the same for the same point and time.
double value(std::string_view id, const QDateTime& t, int state, double scale) {
  const std::size_t h = std::hash<std::string>{}(
      std::string(id) + t.toString(QStringLiteral("yyyyMMddHHmm")).toStdString() + char('0' + state));
  return std::round(scale * static_cast<double>(h % 1000)) / 10000.0;
}

// What a unit did in a quarter hour, from the site's run record and its room (rooms.h): cools
// ('C'), heats ('H'), only moves air ('F': also a unit set to cool or heat whose room needs
// neither, and a chiller whose water no unit asks for, which only runs its pumps), or stands
// by ('S': switched off, or running in no mode of these).
char dutyAt(runs::Record& record, const std::string& id, const QDateTime& quarterStart) {
  const QDateTime middle = quarterStart.addSecs(450);
  const QString state = record.dutyAt(id, middle);
  if (state == QLatin1String("C") || state == QLatin1String("H") || state == QLatin1String("F"))
    return state[0].toLatin1();
  return 'S';
}

// The parts of a quarter hour's use: cool, heat, standby, fan, heater.
std::array<double, 5> split(char duty, int hour) {
  if (duty == 'S') return {0.0, 0.0, 1.0, 0.0, 0.0};
  if (duty == 'C') return {0.75, 0.0, 0.0, 0.25, 0.0};
  if (duty == 'F') return {0.0, 0.0, 0.0, 1.0, 0.0};
  // Heating; the electric heater helps in the first morning hours.
  return hour < 10 ? std::array<double, 5>{0.0, 0.7, 0.0, 0.2, 0.1} : std::array<double, 5>{0.0, 0.8, 0.0, 0.2, 0.0};
}

bj::array row(std::string_view id, char duty, const QDateTime& t) {
  const int hour = t.time().hour();
  const bool working = hour >= 8 && hour < 19 && t.date().dayOfWeek() <= 5;
  const double use = duty != 'S' ? (working ? 0.1 : 0.05) + value(id, t, 0, working ? 1.0 : 0.5) : value(id, t, 2, 0.1);
  bj::array r{json::fromQ(t.toString(QStringLiteral("yyyyMMddHHmm")))};
  for (double part : split(duty, hour)) r.push_back(meters::roundTo(use * part, 4));
  return r;
}

// A row of a point that a meter measures: what it used in the quarter hour, split by what the
// unit did then, its standby apart.
bj::array meteredRow(const energy::Use& use, char duty, QDate day, int quarter) {
  const int hour = quarter / 4;
  bj::array r{json::fromQ(
      day.toString(QStringLiteral("yyyyMMdd")) +
      QStringLiteral("%1%2").arg(hour, 2, 10, QLatin1Char('0')).arg(quarter % 4 * 15, 2, 10, QLatin1Char('0')))};
  const std::array<double, 5> parts = split(duty, hour);
  for (std::size_t k = 0; k < parts.size(); ++k)
    r.push_back(meters::roundTo(use.active * parts[k] + (k == 2 ? use.standby : 0.0), 4));
  return r;
}

bj::array qorData(SiteModel& site, const Request& request) {
  const QString word = request.word;
  const auto* a = request.arg ? request.arg->if_object() : nullptr;
  const auto from = a ? dateOf(*a, "fy", "fm", "fd") : std::nullopt;
  const auto to = a ? dateOf(*a, "ty", "tm", "td") : std::nullopt;
  const auto* list = a ? json::getArray(*a, "points") : nullptr;
  if (!from || !to || !list || *to < *from) return funcNg(word, request.sub);
  auto& log = site.section("qor")["log"];
  if (!log.is_array()) log = bj::array{};
  log.as_array().push_back(bj::object{{"from", json::fromQ(from->toString(QStringLiteral("yyyyMMdd")))},
                                      {"to", json::fromQ(to->toString(QStringLiteral("yyyyMMdd")))},
                                      {"points", static_cast<std::int64_t>(list->size())}});
  const bj::array known = pointList(site);
  const QDateTime now = site.now();
  energy::Energy energy(site);
  runs::Record& record = energy.record();
  // A request for a long period is cut, so that it cannot make the site build a huge answer.
  const QDate last = std::min(*to, from->addDays(40));
  bj::object data;
  for (const auto& v : *list) {
    const auto id = json::asStringView(v);
    if (!id || std::find(known.begin(), known.end(), bj::value(bj::string(*id))) == known.end()) continue;
    const bool meter = energy::loadOf(site.site(), *id).has_value();
    bj::array rows;
    for (QDate d = *from; d <= last; d = d.addDays(1)) {
      const QDateTime midnight(d, QTime(0, 0));
      // The "to" day: its first hour only. A quarter is recorded once it has passed.
      const int quarters = std::min(d == *to ? 4 : 96, int(std::max<qint64>(0, midnight.secsTo(now) / 900)));
      for (int q = 0; q < quarters; ++q) {
        const char duty = dutyAt(record, std::string(*id), midnight.addSecs(q * 900));
        const QDateTime from = midnight.addSecs(q * 900);
        const auto use = energy.pointUse(*id, from, from.addSecs(900));
        rows.push_back(use ? meteredRow(*use, duty, d, q) : row(*id, duty, from));
      }
      // A record off the quarter-hour grid, which a metered point leaves empty.
      if (d != *to && midnight.addSecs(7 * 60) <= now)
        rows.push_back(meter ? bj::array{json::fromQ(midnight.addSecs(7 * 60).toString(QStringLiteral("yyyyMMddHHmm"))),
                                         0.0, 0.0, 0.0, 0.0, 0.0}
                             : row(*id, dutyAt(record, std::string(*id), midnight), midnight.addSecs(7 * 60)));
    }
    data[*id] = std::move(rows);
  }
  return func(word, request.sub, bj::object{{"result", "OK"}, {"data", std::move(data)}});
}

bj::array loadDocument(SiteModel& site, const Request& request, std::string_view name) {
  const auto* doc = json::getObject(site.section("qor"), name);
  bj::object reply = doc ? *doc : bj::object{};
  reply["result"] = "OK";
  return func(request.word, request.sub, std::move(reply));
}

bj::array saveDocument(SiteModel& site, const Request& request, std::string_view name, bool priceInfo) {
  const auto* doc = request.arg ? request.arg->if_object() : nullptr;
  const bool ok = doc && (priceInfo ? json::getString(*doc, "currency") && json::getObject(*doc, "zone")
                                    : json::getArray(*doc, "dow") && json::getObject(*doc, "calendar"));
  if (!ok || !request.admin) return funcNg(request.word, request.sub);
  site.section("qor")[name] = *doc;
  return funcOk(request.word, request.sub);
}

}  // namespace

bool handle(SiteModel& site, const Request& request, Output& out) {
  if (!request.family) return false;
  const bool data = request.word == QLatin1String("data");
  const bool bill = request.word == QLatin1String("bill");
  const QString& sub = request.sub;
  const bool mine =
      (data && (sub == QLatin1String("qor_point_list") || sub == QLatin1String("get_qor"))) ||
      (bill && (sub == QLatin1String("load_price_info") || sub == QLatin1String("save_price_info") ||
                sub == QLatin1String("load_holiday_calendar") || sub == QLatin1String("save_holiday_calendar")));
  if (!mine) return false;
  if (!offered(site)) {
    out.replies.push_back(funcNg(request.word, sub));
  } else if (sub == QLatin1String("qor_point_list")) {
    out.replies.push_back(func(request.word, sub, pointList(site)));
  } else if (sub == QLatin1String("get_qor")) {
    out.replies.push_back(qorData(site, request));
  } else if (sub == QLatin1String("load_price_info")) {
    out.replies.push_back(loadDocument(site, request, "price_info"));
  } else if (sub == QLatin1String("save_price_info")) {
    out.replies.push_back(saveDocument(site, request, "price_info", true));
  } else if (sub == QLatin1String("load_holiday_calendar")) {
    out.replies.push_back(loadDocument(site, request, "holiday_calendar"));
  } else {
    out.replies.push_back(saveDocument(site, request, "holiday_calendar", false));
  }
  return true;
}

void tick(SiteModel&, std::vector<bj::array>&) {}

QStringList families() { return {}; }

}  // namespace zelmo::sim::area_qor
