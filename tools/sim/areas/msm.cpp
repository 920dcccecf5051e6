// The multi-site manager: its site list and site commands, the status pushes of its sites,
// and the site-mode wrapping that hands a site's requests to that site's own controller.
#include "sim/areas/msm.h"

#include <QDateTime>
#include <cmath>

#include "ZelmoLib/json_util.h"
#include "sim/area.h"
#include "sim/meters.h"
#include "sim/replies.h"
#include "sim/simulator.h"
#include "zelmo_version.h"

namespace zelmo::sim::area_msm {

namespace bj = boost::json;

namespace {

bool isManager(SiteModel& site) { return site.site().contains("msm"); }

bj::object& msm(SiteModel& site) { return site.section("msm"); }

bj::object& sub(bj::object& o, std::string_view k) {
  auto* v = o.if_contains(k);
  if (!v || !v->is_object()) o[k] = bj::object{};
  return o[k].as_object();
}

// ---- the demo -------------------------------------------------------------------------

bj::object acPoint(const char* name, bool on, double csp, double hsp, double temp) {
  return bj::object{{"name", name},
                    {"type", "Ac"},
                    {"icon", "AC1.png"},
                    {"comm_stat", true},
                    {"op_cap", true},
                    {"stat", on ? "on" : "off"},
                    {"mode", "A"},
                    {"csp", csp},
                    {"hsp", hsp},
                    {"temp", temp},
                    {"fanstep", "M"},
                    {"sp_cap", true},
                    {"csp_range", bj::array{18.0, 32.0}},
                    {"hsp_range", bj::array{16.0, 30.0}},
                    {"mode_cap", bj::object{{"C", true}, {"H", true}, {"F", true}, {"D", true}, {"A", true}}},
                    {"fanstep_cap", bj::object{{"S", 3}, {"A", true}, {"Q", false}}},
                    {"error", bj::object{}},
                    {"alert", bj::object{}}};
}

bj::object layoutScreen(const char* name, const std::string& image, int version) {
  // The label under its icon, which is 48 pixels high at size 3.
  bj::object label{{"pos", bj::array{80, 112}}, {"size", 3}, {"visible", true}, {"additional", name}};
  bj::object icon{{"pos", bj::array{80, 60}}, {"size", 3}, {"visible", true}, {"additional", "AC1.png"}};
  return bj::object{
      {"name", name},
      {"icon", "Floor.png"},
      {"bgImage", image},
      {"sres", bj::array{"800", "500"}},
      {"ires", bj::array{"800", "500"}},
      {"timestamp", 0},
      {"version", version},
      {"target", bj::object{{"points", bj::object{{"ac1", bj::object{{"label", label}, {"icon", icon}}}}}}}};
}

// What makes each demo site its own: its units' states and rooms, its sensors and its size.
struct Variant {
  bool on[3];  // which units work in office hours
  double csp[3];
  double hsp[3];
  double temp[3];
  double roomTemp;
  int co2;           // ppm, in whole numbers as the sensors give them
  int size;          // square metres
  double intensity;  // kWh per square metre in a full working hour: each building uses its own
};

// One site controller: a few air conditioners, two value sensors and a switch, two groups,
// a scene, two floor plans, an air-quality room and the main electricity meter.
bj::object siteController(const char* mac, const char* name, const char* tag, const Variant& v) {
  const std::string t(tag);
  bj::object points{{"ac1", acPoint("Entrance", v.on[0], v.csp[0], v.hsp[0], v.temp[0])},
                    {"ac2", acPoint("Office east", v.on[1], v.csp[1], v.hsp[1], v.temp[1])},
                    {"ac3", acPoint("Office west", v.on[2], v.csp[2], v.hsp[2], v.temp[2])},
                    {"v1", bj::object{{"name", "Room temperature"},
                                      {"type", "Value"},
                                      {"icon", ""},
                                      {"comm_stat", true},
                                      {"op_cap", false},
                                      {"av", v.roomTemp},
                                      {"unit", "DEG"},
                                      {"usage", "temp"}}},
                    {"co2", bj::object{{"name", "CO2 lobby"},
                                       {"type", "Value"},
                                       {"icon", ""},
                                       {"comm_stat", true},
                                       {"op_cap", false},
                                       {"av", std::int64_t(v.co2)},
                                       {"unit", "ppm"},
                                       {"usage", "co2"},
                                       {"ndp", 0}}},
                    {"sw1", bj::object{{"name", "Lights"},
                                       {"type", "Switch"},
                                       {"icon", ""},
                                       {"comm_stat", true},
                                       {"op_cap", true},
                                       {"stat", "off"}}}};
  bj::object groups{{"grp1", bj::object{{"name", "Offices"},
                                        {"icon", "Office.png"},
                                        {"mp", bj::array{"ac1", "ac2", "ac3"}},
                                        {"temp_targ", "v1"},
                                        {"value_targ", nullptr}}},
                    {"grp2", bj::object{{"name", "Lighting"},
                                        {"icon", ""},
                                        {"mp", bj::array{"sw1"}},
                                        {"temp_targ", nullptr},
                                        {"value_targ", nullptr}}}};
  bj::object scenes{{"scen1", bj::object{{"name", "Open"},
                                         {"icon", ""},
                                         {"owner", kSiteAccount},
                                         {"action", bj::object{{"ac1", bj::object{{"stat", "on"}}}}}}}};
  // The site's own program runs the units that work in office hours (in automatic mode: they
  // heat in winter and cool in summer) from 08:00 to 19:00 on weekdays; the app is not offered
  // the site's schedules, but the building keeps its hours, also over the days before the
  // simulator began.
  bj::array working;
  for (int i = 0; i < 3; ++i)
    if (v.on[i]) working.push_back(bj::string("ac" + std::to_string(i + 1)));
  bj::object schedule{
      {"program",
       bj::object{{"prog1", bj::object{{"name", "Office hours"},
                                       {"exec", true},
                                       {"target", std::move(working)},
                                       {"action", bj::object{{"pat1", bj::object{{"exec_dow", bj::array{1, 2, 3, 4, 5}},
                                                                                 {"exec_cal", bj::array{}}}}}}}}}},
      {"pattern", bj::object{{"pat1", bj::object{{"name", "Weekday"},
                                                 {"action", bj::object{{"08:00", bj::object{{"stat", "on"}}},
                                                                       {"19:00", bj::object{{"stat", "off"}}}}}}}}},
      {"calendar", bj::object{}}};
  bj::object layouts{{"lay1", layoutScreen("Ground floor", t + "_floor1.png", 3)},
                     {"lay2", layoutScreen("First floor", t + "_floor2.png", 1)}};
  bj::object iaq{
      {"Lobby",
       bj::array{bj::object{{"id", "co2"}, {"type", "co2"}, {"threshold_yellow", 1000.0}, {"threshold_red", 1500.0}}}}};
  bj::object site{{"identity", bj::object{{"mac", mac}, {"model", "alder"}, {"version", "3.1.0"}, {"name", name}}},
                  {"temp_unit", "C"},
                  {"functions", bj::object{{"group", true}, {"scene", true}, {"layout", true}, {"iaq_mon", true}}},
                  {"accounts", bj::object{{"1", bj::object{{"name", kSiteAccount},
                                                           {"passwd", kSitePassword},
                                                           {"class", "Admin"},
                                                           {"auth", bj::object{{"user_reg", true}}},
                                                           {"favorite", bj::object{{"device", bj::array{"ac1"}},
                                                                                   {"group", bj::array{}},
                                                                                   {"scene", bj::array{}}}}}}}},
                  {"points", std::move(points)},
                  {"groups", std::move(groups)},
                  {"scenes", std::move(scenes)},
                  {"schedule", std::move(schedule)},
                  // The site starts as its program's made-up days leave it: at night its units are off.
                  {"made_up_start", true},
                  {"documents", bj::object{{"layout_list.json", std::move(layouts)},
                                           {"iaq_monitoring_settings.json", std::move(iaq)}}},
                  {"meter_model", bj::object{{"main", bj::object{{"profile", "office"},
                                                                 {"peak", v.size * v.intensity},
                                                                 {"base", v.size * v.intensity * 0.2},
                                                                 {"reading", v.size * 90.0}}}}}};
  Simulator::addFloorPlans(site);
  return site;
}

// A site's energy today and this month, from its controller's meters at the manager's clock;
// the figures keep the form the record had (numbers, or texts as some controllers send them).
void takeEnergy(const bj::object* controller, bj::object& stat, const QDateTime& now) {
  if (!controller || !json::getObject(*controller, "meter_model")) return;
  // Only a site whose figures the manager shows: one it has just added shows none yet.
  if (!stat.contains("energy")) return;
  const auto [today, month] = meters::todayAndMonth(*controller, now);
  const bj::array* old = json::getArray(stat, "energy");
  const bool texts = old && !old->empty() && (*old)[0].is_string();
  const auto text = [](double v) { return json::fromQ(QString::number(v, 'f', 1)); };
  stat["energy"] = texts ? bj::array{text(today), text(month)} : bj::array{today, month};
}

// The air conditioners of a site's controller: how many run, and how many there are.
bj::array acCount(const bj::object& controller) {
  std::int64_t on = 0, all = 0;
  if (const bj::object* points = json::getObject(controller, "points"))
    for (const auto& [id, v] : *points) {
      const bj::object* p = v.if_object();
      if (!p || json::stringOr(*p, "type") != QLatin1String("Ac")) continue;
      ++all;
      if (json::stringOr(*p, "stat") == QLatin1String("on")) ++on;
    }
  return bj::array{on, all};
}

// The set point a unit shows on its tile: the cooling one in cooling mode, the heating one in
// heating mode, none in dry or fan mode; in automatic mode the one of what it runs in (the
// heating one while it only moves air).
std::optional<double> shownSetPoint(const bj::object& unit) {
  if (!json::isTrue(unit, "sp_cap")) return std::nullopt;
  const QString mode = json::stringOr(unit, "mode");
  const QString running = mode == QLatin1String("A") ? json::stringOr(unit, "actual_mode") : mode;
  if (running == QLatin1String("C")) return json::getNumber(unit, "csp");
  if (running == QLatin1String("H") || (mode == QLatin1String("A") && running == QLatin1String("F")))
    return json::getNumber(unit, "hsp");
  return std::nullopt;
}

// The range of the set points the site's air conditioners show, low and high; nulls when
// none shows one.
bj::array spRange(const bj::object& controller) {
  std::optional<double> low, high;
  if (const bj::object* points = json::getObject(controller, "points"))
    for (const auto& [id, v] : *points) {
      const bj::object* p = v.if_object();
      if (!p || json::stringOr(*p, "type") != QLatin1String("Ac")) continue;
      if (const auto sp = shownSetPoint(*p)) {
        low = std::min(low.value_or(*sp), *sp);
        high = std::max(high.value_or(*sp), *sp);
      }
    }
  if (!low) return bj::array{nullptr, nullptr};
  return bj::array{*low, *high};
}

// Whether a point of the site's controller has a flag of `key` ("error", "alert") set.
bool anyFlag(const bj::object& controller, std::string_view key) {
  if (const bj::object* points = json::getObject(controller, "points"))
    for (const auto& [id, v] : *points)
      if (const bj::object* p = v.if_object())
        if (const bj::object* flags = json::getObject(*p, key))
          for (const auto& [code, flag] : *flags)
            if (flag.is_bool() && flag.get_bool()) return true;
  return false;
}

bj::object record(const char* mac, const char* name, const char* location, bj::value size, bj::value tempTarg,
                  bj::value valTarg, bj::object stat) {
  return bj::object{{"mac", mac},
                    {"account", kSiteAccount},
                    {"passwd", kSitePassword},
                    {"name", name},
                    {"location", location},
                    {"size", std::move(size)},
                    {"temp_targ", std::move(tempTarg)},
                    {"val_targ", std::move(valTarg)},
                    {"stat", std::move(stat)}};
}

// ---- the manager's answers --------------------------------------------------------------

// A site controller keeps the manager's clock when the manager's is set, and has been
// served since the manager was.
void keepClock(SiteModel& manager, bj::object& controller) {
  if (const bj::object* fixed = json::getObject(manager.site(), "time")) controller["time"] = *fixed;
  if (!controller.contains("sim_start"))
    if (const auto* start = manager.site().if_contains("sim_start")) controller["sim_start"] = *start;
}

bj::object* controllerOf(SiteModel& manager, const bj::object& rec) {
  const std::string mac = json::toStd(json::stringOr(rec, "mac"));
  return json::getObjectMut(sub(msm(manager), "controllers"), mac);
}

// The account id with which a site's record logs in to its controller; none when it cannot.
std::optional<QString> loginOf(const bj::object& controller, const bj::object& rec) {
  const auto* accounts = json::getObject(controller, "accounts");
  if (!accounts) return std::nullopt;
  for (const auto& [id, v] : *accounts)
    if (const auto* a = v.if_object(); a && json::stringOr(*a, "name") == json::stringOr(rec, "account") &&
                                       json::stringOr(*a, "passwd") == json::stringOr(rec, "passwd"))
      return json::toQ(id);
  return std::nullopt;
}

// A site's controller as it serves: on the manager's clock, and begun (it starts as its
// made-up days leave it) before anything reads it, so that the site list, the pushes and the
// site itself show one state.
bj::object* servedController(SiteModel& manager, const bj::object& rec) {
  bj::object* ctrl = controllerOf(manager, rec);
  if (!ctrl) return nullptr;
  keepClock(manager, *ctrl);
  if (!ctrl->contains("run_record")) {
    SiteModel site(std::move(*ctrl));
    *ctrl = std::move(site.site());
  }
  return ctrl;
}

bool reachable(SiteModel& manager, const bj::object& rec) {
  const bj::object* ctrl = controllerOf(manager, rec);
  return ctrl && loginOf(*ctrl, rec).has_value();
}

// The tile's readings of the target points, taken from the site's controller.
void takeTargets(SiteModel& manager, bj::object& rec) {
  auto& stat = sub(rec, "stat");
  const bool up = reachable(manager, rec);
  stat["connection"] = up;
  const bj::object* ctrl = up ? controllerOf(manager, rec) : nullptr;
  const bj::object* points = ctrl ? json::getObject(*ctrl, "points") : nullptr;
  auto targetPoint = [&](std::string_view k) -> const bj::object* {
    const auto id = json::getString(rec, k);
    return points && id && !id->isEmpty() ? json::getObject(*points, json::toStd(*id)) : nullptr;
  };
  if (const auto* p = targetPoint("temp_targ")) {
    const bj::value* v = p->if_contains("temp") ? p->if_contains("temp") : p->if_contains("av");
    stat["temp"] = v ? *v : bj::value(nullptr);
  } else {
    stat.stable_erase("temp");
  }
  if (const auto* p = targetPoint("val_targ")) {
    stat["value"] = p->if_contains("av") ? p->at("av") : bj::value(nullptr);
    stat["val_unit"] = p->if_contains("unit") ? p->at("unit") : bj::value("");
  } else {
    stat.stable_erase("value");
    stat.stable_erase("val_unit");
  }
  if (ctrl) {
    stat["ac"] = acCount(*ctrl);
    stat["sp"] = spRange(*ctrl);
    // The card's error and alert are those its points carry.
    stat["error"] = anyFlag(*ctrl, "error");
    stat["alert"] = anyFlag(*ctrl, "alert");
  }
  takeEnergy(ctrl, stat, manager.now());
}

bj::object siteList(SiteModel& manager) {
  bj::object out;
  for (auto& [id, v] : sub(msm(manager), "sites")) {
    auto* rec = v.if_object();
    if (!rec) continue;
    // A connected site's figures are those its controller shows now, as its pushes are.
    if (json::isTrue(sub(*rec, "stat"), "connection") && servedController(manager, *rec)) takeTargets(manager, *rec);
    const bj::object* ctrl = controllerOf(manager, *rec);
    const bj::object* ident = ctrl ? json::getObject(*ctrl, "identity") : nullptr;
    bj::object attr{{"name", rec->if_contains("name") ? rec->at("name") : bj::value("")},
                    {"location", rec->if_contains("location") ? rec->at("location") : bj::value("")},
                    {"size", rec->if_contains("size") ? rec->at("size") : bj::value(nullptr)},
                    {"model", ident ? json::fromQ(json::stringOr(*ident, "model")) : bj::value("")},
                    {"ver", ident ? json::fromQ(json::stringOr(*ident, "version")) : bj::value("")}};
    const auto* stat = json::getObject(*rec, "stat");
    out[id] = bj::object{{"mac", rec->if_contains("mac") ? rec->at("mac") : bj::value("")},
                         {"attr", std::move(attr)},
                         {"stat", stat ? *stat : bj::object{}}};
  }
  return out;
}

bj::object siteRecordReply(const bj::object& rec) {
  bj::object out;
  for (const char* k : {"mac", "account", "passwd", "name", "location", "size", "temp_targ", "val_targ"})
    out[k] = rec.if_contains(k) ? rec.at(k) : bj::value(nullptr);
  return out;
}

// The record fields of "add_site" and "modify_site"; none unless "mac" is a text.
std::optional<bj::object> recordFields(const bj::value* arg) {
  const auto* o = arg ? arg->if_object() : nullptr;
  if (!o || !json::getString(*o, "mac")) return std::nullopt;
  bj::object out;
  for (const char* k : {"mac", "account", "passwd", "name", "location", "size", "temp_targ", "val_targ"})
    out[k] = o->if_contains(k) ? o->at(k) : bj::value(nullptr);
  if (!out["size"].is_null() && !out["size"].is_int64() && !out["size"].is_uint64()) return std::nullopt;
  return out;
}

bj::array managerReply(const QString& command, bj::value data) {
  return bj::array{"msm", bj::array{nullptr, bj::array{json::fromQ(command), std::move(data)}}};
}

bj::array siteReply(const bj::value& siteId, bj::array inner) {
  return bj::array{"msm", bj::array{siteId, std::move(inner)}};
}

// The points of a site whose readings a tile may show: temperatures or values.
bj::object targetList(SiteModel& manager, const bj::object& rec, bool temperatures) {
  bj::object out;
  const bj::object* ctrl = controllerOf(manager, rec);
  const bj::object* points = ctrl ? json::getObject(*ctrl, "points") : nullptr;
  if (!points) return out;
  for (const auto& [id, v] : *points) {
    const auto* p = v.if_object();
    if (!p) continue;
    const bool temp = p->contains("temp") || json::stringOr(*p, "usage") == QLatin1String("temp");
    const bool value = json::stringOr(*p, "type") == QLatin1String("Value") && p->contains("av");
    if (temperatures ? temp : value) out[id] = json::fromQ(json::stringOr(*p, "name"));
  }
  return out;
}

bj::array managerCommand(SiteModel& manager, const Request& request, const QString& command, const bj::value* arg) {
  static const QStringList mine = {"site_list",     "controller_info", "get_site",    "temp_targ_list",
                                   "val_targ_list", "add_site",        "modify_site", "del_site"};
  if (!mine.contains(command)) return {};  // another area's manager command
  const bj::object ng{{"result", "NG"}};
  auto& sites = sub(msm(manager), "sites");
  const auto id = idOf(arg);
  bj::object* rec = id ? json::getObjectMut(sites, json::toStd(*id)) : nullptr;
  if (command == QLatin1String("site_list")) return managerReply(command, siteList(manager));
  if (command == QLatin1String("controller_info")) {
    bj::object* ctrl = rec ? controllerOf(manager, *rec) : nullptr;
    const auto login = ctrl ? loginOf(*ctrl, *rec) : std::nullopt;
    if (!login) return managerReply(command, ng);
    const auto* ident = json::getObject(*ctrl, "identity");
    return managerReply(command, bj::object{{"result", "OK"},
                                            {"macaddr", ident ? ident->at("mac") : bj::value("")},
                                            {"name", ident ? ident->at("name") : bj::value("")},
                                            {"model", ident ? ident->at("model") : bj::value("")},
                                            {"ver", ident ? ident->at("version") : bj::value("")},
                                            {"functions", (*ctrl)["functions"]},
                                            {"account_id", json::fromQ(*login)}});
  }
  // The site commands are the administrator's.
  if (!request.admin) return managerReply(command, ng);
  if (command == QLatin1String("get_site")) {
    if (!rec) return managerReply(command, ng);
    return managerReply(command, bj::object{{json::toStd(*id), siteRecordReply(*rec)}});
  }
  if (command == QLatin1String("temp_targ_list") || command == QLatin1String("val_targ_list")) {
    if (!rec || !reachable(manager, *rec)) return managerReply(command, ng);
    return managerReply(command, targetList(manager, *rec, command == QLatin1String("temp_targ_list")));
  }
  if (command == QLatin1String("add_site")) {
    auto fields = recordFields(arg);
    if (!fields || json::stringOr(*fields, "mac").isEmpty()) return managerReply(command, ng);
    auto& m = msm(manager);
    const auto next = json::getInt(m, "next").value_or(1);
    m["next"] = next + 1;
    bj::object stat{{"ac", bj::array{nullptr, nullptr}},
                    {"sp", bj::array{nullptr, nullptr}},
                    {"error", false},
                    {"alert", false},
                    {"connection", false}};
    (*fields)["stat"] = std::move(stat);
    takeTargets(manager, *fields);
    sites[json::toStd(QStringLiteral("s%1").arg(next))] = std::move(*fields);
    return managerReply(command, bj::object{{"result", "OK"}});
  }
  if (command == QLatin1String("modify_site")) {
    const auto* a = arg ? arg->if_array() : nullptr;
    const auto target = a ? idOf(json::at(*a, 0)) : std::nullopt;
    bj::object* old = target ? json::getObjectMut(sites, json::toStd(*target)) : nullptr;
    auto fields = a ? recordFields(json::at(*a, 1)) : std::nullopt;
    if (!old || !fields) return managerReply(command, ng);
    for (auto& [k, v] : *fields) (*old)[k] = v;
    takeTargets(manager, *old);
    return managerReply(command, bj::object{{"result", "OK"}});
  }
  if (command == QLatin1String("del_site")) {
    if (!rec) return managerReply(command, ng);
    sites.stable_erase(json::toStd(*id));
    return managerReply(command, bj::object{{"result", "OK"}});
  }
  return {};
}

// A site's message, answered by the site's controller as the manager's account on it.
void siteMessage(SiteModel& manager, const bj::value& siteValue, const bj::array& inner, Output& out) {
  const auto id = json::asString(siteValue);
  auto* rec = id ? json::getObjectMut(sub(msm(manager), "sites"), json::toStd(*id)) : nullptr;
  bj::object* ctrl = rec && json::isTrue(sub(*rec, "stat"), "connection") ? controllerOf(manager, *rec) : nullptr;
  auto login = ctrl ? loginOf(*ctrl, *rec) : std::nullopt;
  if (!login) {
    // The manager cannot reach the site: a refusal in the message's own form.
    const auto w = inner.empty() ? std::nullopt : json::asString(inner[0]);
    const QString word = w.value_or(QStringLiteral("error"));
    const auto* a = json::at(inner, 1) ? json::at(inner, 1)->if_array() : nullptr;
    const auto subWord = a && !a->empty() ? json::asString((*a)[0]) : std::nullopt;
    out.replies.push_back(siteReply(siteValue, isFamily(word) && subWord ? funcNg(word, *subWord) : ng(word)));
    return;
  }
  keepClock(manager, *ctrl);
  SiteModel site(std::move(*ctrl));
  QString session = *login;
  Output answered = site.handle(inner, session);
  *ctrl = std::move(site.site());
  for (auto& r : answered.replies) out.replies.push_back(siteReply(siteValue, std::move(r)));
  for (auto& p : answered.pushes) out.pushes.push_back(siteReply(siteValue, std::move(p)));
}

}  // namespace

bj::object& siteRecords(SiteModel& manager) { return sub(msm(manager), "sites"); }

void failOnce(SiteModel& manager, const QString& command, SiteModel::Failure how) {
  sub(msm(manager), "fail_once")[json::toStd(command)] = how == SiteModel::Failure::Refuse ? "refuse" : "silent";
}

bj::object managerSite() {
  const char* m1 = "02:00:00:5a:20:01";
  const char* m2 = "02:00:00:5a:20:02";
  const char* m3 = "02:00:00:5a:20:03";
  bj::object controllers{
      {m1,
       siteController(
           m1, "Harbour tower", "s1",
           {{true, true, false}, {24.0, 25.0, 26.0}, {21.5, 22.0, 22.5}, {25.5, 26.0, 27.5}, 25.5, 612, 120, 0.055})},
      {m2,
       siteController(
           m2, "Riverside plaza", "s2",
           {{true, false, false}, {22.0, 25.0, 24.0}, {22.0, 21.0, 22.5}, {23.0, 26.5, 25.0}, 24.5, 738, 850, 0.045})},
      {kSpareMac,
       siteController(
           kSpareMac, "New annex", "s4",
           {{false, false, false}, {26.0, 26.0, 26.0}, {21.0, 21.0, 21.0}, {21.0, 21.5, 22.0}, 21.5, 455, 400, 0.07})}};
  // What the manager shows of a reachable site it takes from the site's controller whenever it
  // lists or pushes it (takeTargets); the records keep only the form of the energy figures.
  bj::object sites{{"s1", record(m1, "Harbour tower", "Osaka, Kita", 120, "ac1", "co2",
                                 bj::object{{"ac", bj::array{nullptr, nullptr}},
                                            {"sp", bj::array{nullptr, nullptr}},
                                            {"error", false},
                                            {"alert", false},
                                            {"energy", bj::array{0.0, 0.0}},
                                            {"connection", true}})},
                   {"s2", record(m2, "Riverside plaza", "Nagoya, Naka", 850, "v1", nullptr,
                                 bj::object{{"ac", bj::array{nullptr, nullptr}},
                                            {"sp", bj::array{nullptr, nullptr}},
                                            {"error", false},
                                            {"alert", false},
                                            {"energy", bj::array{"0.0", "0.0"}},
                                            {"connection", true}})},
                   // The manager has never reached this one: it knows none of its units.
                   {"s3", record(m3, "Old depot", "Sakai", nullptr, nullptr, nullptr,
                                 bj::object{{"ac", bj::array{nullptr, nullptr}},
                                            {"sp", bj::array{nullptr, nullptr}},
                                            {"error", false},
                                            {"alert", false},
                                            {"connection", false}})}};
  // The error the second site's card shows is a fault of one of its units.
  if (auto* ctrl = json::getObjectMut(controllers, m2))
    if (auto* unit = json::getObjectMut(ctrl->at("points").as_object(), "ac3"))
      (*unit)["error"] = bj::object{{"E7", true}};
  bj::object documents{{"msm_region_settings.json", bj::object{{"Kansai", bj::array{"s1", "s3"}}}},
                       {"msm_site_settings.json", bj::object{{"not_registered_sites", bj::array{"s2"}}}}};
  return bj::object{
      {"identity",
       bj::object{{"mac", "02:00:00:5a:10:01"}, {"model", "cedar"}, {"version", "1.4.0"}, {"name", "Demo manager"}}},
      {"temp_unit", "C"},
      {"functions", bj::object{{"err_report", true}}},
      {"accounts",
       bj::object{
           {"1", bj::object{{"name", "Admin"},
                            {"passwd", "Demo-Admin1"},
                            {"class", "Admin"},
                            {"auth", bj::object{{"user_reg", true}}},
                            {"favorite",
                             bj::object{{"device", bj::array{}}, {"group", bj::array{}}, {"scene", bj::array{}}}}}},
           {"2", bj::object{{"name", "User"},
                            {"passwd", "Demo-User1"},
                            {"class", "User"},
                            {"auth", bj::object{{"user_reg", false}}},
                            {"favorite",
                             bj::object{{"device", bj::array{}}, {"group", bj::array{}}, {"scene", bj::array{}}}}}}}},
      {"documents", std::move(documents)},
      {"msm", bj::object{{"sites", std::move(sites)}, {"controllers", std::move(controllers)}, {"next", 4}}}};
}

QByteArray spareControllerQrc(const bj::object& manager) {
  const auto* m = json::getObject(manager, "msm");
  const auto* ctrls = m ? json::getObject(*m, "controllers") : nullptr;
  const auto* spare = ctrls ? json::getObject(*ctrls, kSpareMac) : nullptr;
  const auto* ident = spare ? json::getObject(*spare, "identity") : nullptr;
  if (!ident) return {};
  return controllerQrc(*ident, QStringLiteral("127.0.0.1"));
}

QByteArray controllerQrc(const bj::object& identity, const QString& ip) {
  const auto field = [&identity](const char* k) { return identity.if_contains(k) ? identity.at(k) : bj::value(""); };
  const bj::object info{
      {"mac_addr", field("mac")}, {"ip_addr", json::fromQ(ip)},  {"name", field("name")}, {"model", field("model")},
      {"appVer", ZELMO_VERSION},  {"version", field("version")}, {"vuq_connect", false},  {"vuq_url", ""}};
  return QByteArray::fromStdString(json::write(info)).toBase64();
}

bool handle(SiteModel& site, const Request& request, Output& out) {
  if (request.word != QLatin1String("msm") || !isManager(site)) return false;
  const auto* p = request.payload ? request.payload->if_array() : nullptr;
  const auto* target = p ? json::at(*p, 0) : nullptr;
  const auto* innerV = p ? json::at(*p, 1) : nullptr;
  const auto* inner = innerV ? innerV->if_array() : nullptr;
  if (!target || !inner || inner->empty()) return false;
  if (!target->is_null()) {
    siteMessage(site, *target, *inner, out);
    return true;
  }
  const auto command = json::asString((*inner)[0]);
  if (!command) return false;
  auto& failing = sub(msm(site), "fail_once");
  if (const auto how = json::getString(failing, json::toStd(*command))) {
    failing.stable_erase(json::toStd(*command));
    if (*how == QLatin1String("refuse")) out.replies.push_back(managerReply(*command, bj::object{{"result", "NG"}}));
    return true;
  }
  bj::array reply = managerCommand(site, request, *command, json::at(*inner, 1));
  if (reply.empty()) return false;  // another area's manager command
  out.replies.push_back(std::move(reply));
  return true;
}

constexpr std::int64_t kDropEvery = 400;
constexpr std::int64_t kDropFor = 10;

void tick(SiteModel& site, std::vector<bj::array>& pushes) {
  if (!isManager(site)) return;
  auto& m = msm(site);
  const auto step = json::getInt(m, "tick").value_or(0) + 1;
  m["tick"] = step;
  bj::object changes;
  for (auto& [id, v] : sub(m, "sites")) {
    auto* rec = v.if_object();
    if (!rec) continue;
    auto& stat = sub(*rec, "stat");
    bj::object change;
    // The second site's link drops every 400th step (twenty minutes of three-second steps) and
    // comes back ten steps later.
    if (id == "s2" && (step % kDropEvery == 0 || step % kDropEvery == kDropFor)) {
      const bool up = step % kDropEvery == kDropFor && reachable(site, *rec);
      stat["connection"] = up;
      change["connection"] = up;
    }
    if (!json::isTrue(stat, "connection")) {
      if (!change.empty()) changes[id] = std::move(change);
      continue;
    }
    bj::object* ctrl = controllerOf(site, *rec);
    // The site's own controller lives on: its rooms and meters move with the clock (also
    // across the steps its link was down), and its pushes come through the manager.
    if (ctrl) {
      keepClock(site, *ctrl);
      SiteModel model(std::move(*ctrl));
      for (auto& push : model.tick()) pushes.push_back(siteReply(bj::value(id), std::move(push)));
      *ctrl = std::move(model.site());
    }
    // The card shows what the site's own points show.
    const bj::object before = stat;
    takeTargets(site, *rec);
    for (const char* k : {"temp", "value", "ac", "sp", "energy", "error", "alert"})
      if (const auto* now = stat.if_contains(k); now && (!before.contains(k) || before.at(k) != *now)) change[k] = *now;
    if (!change.empty()) changes[id] = std::move(change);
  }
  if (!changes.empty()) pushes.push_back(managerReply(QStringLiteral("site_stat"), std::move(changes)));
}

QStringList families() { return {}; }

}  // namespace zelmo::sim::area_msm
