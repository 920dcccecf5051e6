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
#include "sim/unit_quarters.h"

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

// A row of the QOR reply: the quarter's stamp and its five figures in kWh.
bj::array row(const QDateTime& stamp, const unit_quarters::Quarter& quarter) {
  bj::array r{json::fromQ(stamp.toString(QStringLiteral("yyyyMMddHHmm")))};
  for (qint64 part : quarter.parts) r.push_back(unit_quarters::kwh(part));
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
      const int quarters = unit_quarters::passed(d, now, d == *to ? 4 : 96);
      if (meter) {
        for (const unit_quarters::Quarter& q : unit_quarters::metered(energy, *id, d, quarters))
          rows.push_back(row(midnight.addSecs(q.index * 900), q));
      } else {
        for (int q = 0; q < quarters; ++q) {
          const QDateTime start = midnight.addSecs(q * 900);
          rows.push_back(row(start, unit_quarters::madeUp(*id, unit_quarters::dutyAt(energy, *id, start), start)));
        }
      }
      // A record off the quarter-hour grid, which a metered point leaves empty.
      const QDateTime offGrid = midnight.addSecs(7 * 60);
      if (d != *to && offGrid <= now)
        rows.push_back(
            row(offGrid, meter ? unit_quarters::Quarter{}
                               : unit_quarters::madeUp(*id, unit_quarters::dutyAt(energy, *id, midnight), offGrid)));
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
