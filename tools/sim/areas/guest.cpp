// Guest-room units of a hotel-type site: the "unit_manage" family.
//
// The site's "unit_manage" member holds
//   "units"          {unit id: {"connected", "rent_stat", "occ_stat", "rem_rent_op"}} in listing order
//   "control_param"  the master control-parameter record, kept as "set_control_param" sent it
//   "generated"      (optional) a number N: N units "R0001".. are made at the first request
// A check-in or check-out changes the unit, pushes it and is recorded in the history
// ("func" "do_check_in" / "do_check_out", the room as target and detail, the account as
// operator); now and then a rented room's occupancy changes and is pushed.
#include <QString>
#include <QStringList>

#include "sim/area.h"
#include "sim/replies.h"

namespace zelmo::sim::area_guest {

namespace bj = boost::json;

namespace {

const QString kFamily = QStringLiteral("unit_manage");

bj::object& unitsOf(SiteModel& site) {
  auto& section = site.section("unit_manage");
  auto* units = section.if_contains("units");
  if (!units || !units->is_object()) section["units"] = bj::object{};
  if (const auto n = json::getInt(section, "generated"); n && *n > 0) {
    auto& made = section["units"].as_object();
    for (int i = 1; i <= std::min<std::int64_t>(*n, 5000); ++i) {
      const std::string id = QStringLiteral("R%1").arg(i, 4, 10, QLatin1Char('0')).toStdString();
      made[id] = bj::object{{"connected", i % 50 != 7},
                            {"rent_stat", i % 3 == 0 ? "on" : "off"},
                            {"occ_stat", i % 6 == 0 ? "on" : "off"},
                            {"rem_rent_op", true}};
    }
    section.erase("generated");
  }
  return section["units"].as_object();
}

bj::array unitPush(const std::string& id, bj::object changes) {
  bj::object units;
  units[id] = std::move(changes);
  return bj::array{"cos", bj::object{{"unit_manage", std::move(units)}}};
}

bool isStat(const bj::value* v) {
  const auto s = v ? json::asStringView(*v) : std::nullopt;
  return s && (*s == "on" || *s == "off" || *s == "setback");
}

bool isSetPointPair(const bj::value* v) {
  const auto* a = v ? v->if_array() : nullptr;
  if (!a || a->size() != 2) return false;
  for (const auto& x : *a)
    if (!x.is_null() && !json::asNumber(x)) return false;
  return true;
}

// A section of the record: "stat", "sp", "fanstep" and, unless `prep`, "rcp".
bool isSection(const bj::object& record, const char* name, bool withRcp) {
  const auto* s = json::getObject(record, name);
  return s && isStat(json::member(*s, "stat")) && isSetPointPair(json::member(*s, "sp")) &&
         json::getString(*s, "fanstep") && (!withRcp || json::getBool(*s, "rcp"));
}

bool isRecord(const bj::object& r) {
  return isSection(r, "unrent", true) && isSection(r, "prep", false) && isSection(r, "unocc", true) &&
         isSetPointPair(json::member(r, "def_sp")) && json::getInt(r, "win_delay") && json::getInt(r, "unocc_delay") &&
         json::getBool(r, "rem_rent_op");
}

}  // namespace

QStringList families() { return {kFamily}; }

bool handle(SiteModel& site, const Request& request, Output& out) {
  if (request.word == QLatin1String("read_json")) {
    // The controller answers a read of a guest-room document it does not hold with no data.
    const auto* req = request.payload ? request.payload->if_object() : nullptr;
    const auto name = req ? json::getString(*req, "name") : std::nullopt;
    if (!name || *name != QLatin1String("guest_room_settings.json") ||
        site.section("documents").contains("guest_room_settings.json"))
      return false;
    out.replies.push_back(single(request.word, result("OK")));
    return true;
  }
  if (request.word != kFamily) return false;
  const QString& sub = request.sub;
  auto& units = unitsOf(site);
  if (sub == QLatin1String("get_unit_stat")) {
    out.replies.push_back(func(kFamily, sub, units));
  } else if (sub == QLatin1String("rent_op")) {
    const auto* arg = request.arg ? request.arg->if_object() : nullptr;
    if (!arg || arg->size() != 1) {
      out.replies.push_back(funcNg(kFamily, sub));
      return true;
    }
    const auto& [id, value] = *arg->begin();
    const auto op = json::asStringView(value);
    auto* unit = json::getObjectMut(units, id);
    if (!unit || !op || (*op != "on" && *op != "off") || !json::isTrue(*unit, "connected")) {
      out.replies.push_back(funcNg(kFamily, sub));
      return true;
    }
    out.replies.push_back(funcOk(kFamily, sub));
    if (json::stringOr(*unit, "rent_stat") != json::toQ(*op)) {
      (*unit)["rent_stat"] = *op;
      // A guest leaving empties the room.
      bj::object changes{{"rent_stat", *op}};
      if (*op == "off" && json::stringOr(*unit, "occ_stat") == QLatin1String("on")) {
        (*unit)["occ_stat"] = "off";
        changes["occ_stat"] = "off";
      }
      out.pushes.push_back(unitPush(std::string(id), std::move(changes)));
      // The history names the room and who checked the guest in or out.
      site.record(QStringLiteral("func"), *op == "on" ? QStringLiteral("do_check_in") : QStringLiteral("do_check_out"),
                  json::toQ(id), bj::string(id),
                  request.account ? json::stringOr(*request.account, "name") : QString());
    }
  } else if (sub == QLatin1String("delete_unit")) {
    const auto id = idOf(request.arg);
    if (!request.admin || !id || !units.contains(key(*id))) {
      out.replies.push_back(funcNg(kFamily, sub));
      return true;
    }
    // The listing order of the other units stays.
    bj::object kept;
    for (const auto& [k, v] : units)
      if (k != key(*id)) kept[k] = v;
    units = std::move(kept);
    out.replies.push_back(funcOk(kFamily, sub));
  } else if (sub == QLatin1String("get_control_param")) {
    const auto* record = json::getObject(site.section("unit_manage"), "control_param");
    if (!record) {
      out.replies.push_back(funcNg(kFamily, sub));
      return true;
    }
    bj::object reply = *record;
    reply["result"] = "OK";
    out.replies.push_back(func(kFamily, sub, std::move(reply)));
  } else if (sub == QLatin1String("set_control_param")) {
    const auto* record = request.arg ? request.arg->if_object() : nullptr;
    if (!request.admin || !record || !isRecord(*record)) {
      out.replies.push_back(funcNg(kFamily, sub));
      return true;
    }
    site.section("unit_manage")["control_param"] = *record;
    out.replies.push_back(funcOk(kFamily, sub));
  } else {
    out.replies.push_back(funcNg(kFamily, sub));
  }
  return true;
}

constexpr std::int64_t kOccupancyEvery = 300;

void tick(SiteModel& site, std::vector<bj::array>& pushes) {
  // Every 300th step (a quarter of an hour of three-second steps) one rented, connected room
  // changes its occupancy, in turn: a few changes an hour, as guests come and go.
  auto& section = site.section("unit_manage");
  const std::int64_t step = json::getInt(section, "step").value_or(0) + 1;
  section["step"] = step;
  if (step % kOccupancyEvery != 0) return;
  auto& units = unitsOf(site);
  std::vector<std::string> rented;
  for (const auto& [id, v] : units)
    if (const auto* u = v.if_object();
        u && json::isTrue(*u, "connected") && json::stringOr(*u, "rent_stat") == QLatin1String("on"))
      rented.emplace_back(id);
  if (rented.empty()) return;
  const std::string& id = rented[static_cast<std::size_t>(step / kOccupancyEvery) % rented.size()];
  auto& unit = units[id].as_object();
  const char* next = json::stringOr(unit, "occ_stat") == QLatin1String("on") ? "off" : "on";
  unit["occ_stat"] = next;
  pushes.push_back(unitPush(id, bj::object{{"occ_stat", next}}));
}

}  // namespace zelmo::sim::area_guest
