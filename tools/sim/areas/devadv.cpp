// Advanced point settings: the off-timer duration, the set-point limits, the setback set
// points and the remote-controller prohibitions, sent as "op" requests. Only an
// administrator may change them, only on a point that has the setting, and only with a
// value the unit can take; anything else refuses the whole request and changes nothing.
// Requests without any of these keys are left to the site model.
#include <cmath>

#include "ZelmoLib/json_util.h"
#include "sim/area.h"
#include "sim/replies.h"

namespace zelmo::sim::area_devadv {

namespace bj = boost::json;

namespace {

bool isAdvanced(std::string_view key) {
  static const std::string_view keys[] = {"off_duration",    "csp_limit",  "hsp_limit", "csp_limit_valid",
                                          "hsp_limit_valid", "sb_csp",     "sb_hsp",    "rop_proh",
                                          "rsp_proh",        "rmode_proh", "rfan_proh"};
  for (std::string_view k : keys)
    if (k == key) return true;
  return false;
}

std::optional<double> finite(const bj::value& v) {
  const auto n = json::asNumber(v);
  return n && std::isfinite(*n) ? n : std::nullopt;
}

bool hasType(const bj::object& point, std::initializer_list<const char*> types) {
  const QString t = json::stringOr(point, "type");
  for (const char* x : types)
    if (t == QLatin1String(x)) return true;
  return false;
}

// Whether the unit can take `value` under the advanced setting `key`.
bool accepts(const SiteModel& site, const bj::object& point, std::string_view key, const bj::value& value) {
  const bool ac = hasType(point, {"Ac"});
  const bool ir = json::isTrue(point, "ir");
  const bool spCap = json::isTrue(point, "sp_cap");
  const auto* functions = json::getObject(site.site(), "functions");
  const auto feature = [functions](const char* word) { return functions && json::isTrue(*functions, word); };
  if (key == "off_duration") {
    if (!hasType(point, {"Ac", "Chiller", "Hrv", "Switch", "LevelSw", "Rgbw", "Dehumi", "Apu"}) || (ac && ir))
      return false;
    const auto n = json::asInt(value);
    return value.is_int64() || value.is_uint64() ? n && *n >= 0 && *n < 24 * 60 : false;
  }
  if (key == "csp_limit_valid" || key == "hsp_limit_valid")
    return hasType(point, {"Ac", "Chiller"}) && spCap && value.is_bool();
  if (key == "csp_limit" || key == "hsp_limit") {
    if (!hasType(point, {"Ac", "Chiller"}) || !spCap) return false;
    const bj::array* range = json::getArray(point, key == "csp_limit" ? "csp_range" : "hsp_range");
    const bj::array* pair = value.if_array();
    if (!range || range->size() != 2 || !pair || pair->size() != 2) return false;
    const auto lo = finite((*range)[0]), hi = finite((*range)[1]);
    const auto a = finite((*pair)[0]), b = finite((*pair)[1]);
    return lo && hi && a && b && *a < *b && *a >= *lo && *b <= *hi;
  }
  if (key == "sb_csp" || key == "sb_hsp") {
    if (!ac || ir || !spCap || !feature("setback")) return false;
    if (value.is_string()) return value.get_string() == "--";
    const auto n = finite(value);
    return key == "sb_csp" ? n && *n >= 24 && *n <= 35 : n && *n >= 12 && *n <= 20;
  }
  // The prohibitions.
  if (!feature("rc_proh") || !json::isTrue(point, "rc_proh_cap")) return false;
  if (hasType(point, {"Hrv"}) || (ac && json::isTrue(point, "rc_sproh"))) {
    if (key != "rop_proh") return false;
  } else if (!ac) {
    return false;
  }
  // A unit that keeps its prohibitions as "on"/"off" takes them only so, and the other
  // way round.
  const bj::value* held = point.if_contains(key);
  if (held && held->is_string())
    return value.is_string() && (value.get_string() == "on" || value.get_string() == "off");
  return value.is_bool();
}

}  // namespace

QStringList families() { return {}; }

void tick(SiteModel&, std::vector<bj::array>&) {}

bool handle(SiteModel& site, const Request& request, Output& out) {
  if (request.word != QLatin1String("op") || !request.payload) return false;
  const bj::object* req = request.payload->if_object();
  if (!req) return false;
  bool advanced = false;
  for (const auto& [pid, attrs] : *req)
    if (const auto* a = attrs.if_object())
      for (const auto& [k, v] : *a) advanced = advanced || isAdvanced(k);
  if (!advanced) return false;

  const QString op = QStringLiteral("op");
  if (!request.admin || !request.account) {
    out.replies.push_back(ng(op));
    return true;
  }
  const bj::object& points = site.section("points");
  for (const auto& [pid, attrs] : *req) {
    const bj::object* point = json::getObject(points, pid);
    const bj::object* a = attrs.if_object();
    if (!point || !a || !site.canSee(*request.account, pid)) {
      out.replies.push_back(ng(op));
      return true;
    }
    for (const auto& [k, v] : *a)
      if (isAdvanced(k) && !accepts(site, *point, k, v)) {
        out.replies.push_back(ng(op));
        return true;
      }
  }
  bj::object push;
  for (const auto& [pid, attrs] : *req) {
    auto changes = site.applyToPoint(json::toQ(pid), attrs.as_object());
    if (!changes) {
      out.replies.push_back(ng(op));
      return true;
    }
    site.record(QStringLiteral("op"), QStringLiteral("operate"), json::toQ(pid), attrs.as_object(),
                json::stringOr(*request.account, "name"));
    if (!changes->empty()) push[pid] = std::move(*changes);
  }
  if (!push.empty()) out.pushes.push_back(bj::array{"cos", std::move(push)});
  out.replies.push_back(single(op, result("OK")));
  return true;
}

}  // namespace zelmo::sim::area_devadv
