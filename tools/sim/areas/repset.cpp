// Report settings and the QOR tenants and owner: kept in the site ("report_settings",
// "tenants" in their wire form, "owner") and read back as they were saved.
#include "sim/area.h"
#include "sim/replies.h"

namespace zelmo::sim::area_repset {

namespace {

bool isObject(const bj::value* v) { return v && v->is_object(); }

}  // namespace

// Returns false without a reply when the request is not one of these, and true once a reply is
// pushed, even a refusal. A request without a family is left alone whatever its word.
bool handle(SiteModel& site, const Request& r, Output& out) {
  if (!r.family) return false;
  if (r.word == QLatin1String("data") && r.sub == QLatin1String("load_report_setting")) {
    out.replies.push_back(func(r.word, r.sub, bj::object{{"result", "OK"}, {"data", site.section("report_settings")}}));
    return true;
  }
  if (r.word == QLatin1String("data") && r.sub == QLatin1String("save_report_setting")) {
    const auto* o = r.arg ? r.arg->if_object() : nullptr;
    // Only the presence of the start month and day is checked, not their values, while the
    // categories must be an object. A missing argument fails at `o` before anything is read from
    // it.
    const bool ok = r.admin && o && o->contains("start_month") && o->contains("start_day") &&
                    isObject(o->if_contains("categories"));
    if (ok) site.section("report_settings") = *o;
    out.replies.push_back(ok ? funcOk(r.word, r.sub) : funcNg(r.word, r.sub));
    return true;
  }
  if (r.word != QLatin1String("bill")) return false;
  if (r.sub == QLatin1String("load_tenant")) {
    out.replies.push_back(func(r.word, r.sub, site.section("tenants")));
  } else if (r.sub == QLatin1String("load_owner_info")) {
    out.replies.push_back(func(r.word, r.sub, site.section("owner")));
  } else if (r.sub == QLatin1String("save_tenant") || r.sub == QLatin1String("save_owner_info")) {
    const bool ok = r.admin && isObject(r.arg);
    // The whole section is replaced, so members absent from the argument are gone afterwards. `ok`
    // has already shown that the argument is an object, which get_object() needs.
    if (ok) site.section(r.sub == QLatin1String("save_tenant") ? "tenants" : "owner") = r.arg->get_object();
    out.replies.push_back(ok ? funcOk(r.word, r.sub) : funcNg(r.word, r.sub));
  } else {
    return false;
  }
  return true;
}

void tick(SiteModel&, std::vector<bj::array>&) {}

QStringList families() { return {}; }

}  // namespace zelmo::sim::area_repset
