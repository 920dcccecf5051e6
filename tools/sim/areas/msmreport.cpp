// The multi-site manager's error report. A site controller answers "daily_error_info" and
// "monthly_error_info" from its "err_data" member ({point id: {code: count}}) when it has
// one; its "err_mode" "refuse" answers "NG" and "silent" leaves the request unanswered.
// It keeps the last such request in "err_asked" ([sub-command, argument]). The manager keeps
// its mailing settings in "rep_setting" ({"report_day", "mail_addr", "lang"}), counts the
// reads in "rep_asked" and the test mails sent in "rep_sent"; the settings and the test mail
// are the administrator's.
#include "sim/areas/msmreport.h"

#include "ZelmoLib/json_util.h"
#include "sim/area.h"
#include "sim/areas/msm.h"
#include "sim/replies.h"

namespace zelmo::sim::area_msmreport {

namespace bj = boost::json;

namespace {

// A null first element marks an answer from the manager itself; a site's message has the site id
// there. For "error_report" the result is ["msm", [null, ["error_report", data]]].
bj::array managerReply(const QString& command, bj::value data) {
  return bj::array{"msm", bj::array{nullptr, bj::array{json::fromQ(command), std::move(data)}}};
}

// Returns member `k` of `o` for writing. A missing member, or one that is not an object, is first
// replaced by an empty object, so as_object() cannot fail but a value of another type is lost.
bj::object& sub(bj::object& o, std::string_view k) {
  auto* v = o.if_contains(k);
  if (!v || !v->is_object()) o[k] = bj::object{};
  return o[k].as_object();
}

// The settings as "set_rep_setting" carries them; none when a member has the wrong form.
std::optional<bj::object> settingsOf(const bj::value* arg) {
  const auto* o = arg ? arg->if_object() : nullptr;
  if (!o) return std::nullopt;
  const auto day = json::getInt(*o, "report_day");
  const auto* mails = json::getArray(*o, "mail_addr");
  // Days 1 to 28 exist in every month; 0 or 29 makes the whole document invalid. An empty address
  // list passes.
  if (!day || *day < 1 || *day > 28 || !mails) return std::nullopt;
  for (const auto& m : *mails)
    if (!m.is_string()) return std::nullopt;
  // Copies just these three members, so anything else the client sent is dropped; a missing "lang"
  // is kept as null.
  return bj::object{{"report_day", *day},
                    {"mail_addr", *mails},
                    {"lang", o->if_contains("lang") ? o->at("lang") : bj::value(nullptr)}};
}

// Returns true once the command is taken, even when no reply is pushed: that is how a request
// stays unanswered. False means nothing here applied.
bool managerCommand(SiteModel& site, const Request& request, Output& out) {
  const auto* p = request.payload ? request.payload->if_array() : nullptr;
  const auto* target = p ? json::at(*p, 0) : nullptr;
  const auto* inner = p && json::at(*p, 1) ? json::at(*p, 1)->if_array() : nullptr;
  if (!target || !target->is_null() || !inner || inner->empty()) return false;
  const auto command = json::asString((*inner)[0]);
  // Foreign commands leave before "fail_once" is looked at, so a failure planned for one of them
  // is not used up here.
  if (!command || (*command != QLatin1String("get_rep_setting") && *command != QLatin1String("set_rep_setting") &&
                   *command != QLatin1String("error_report")))
    return false;
  auto& msm = site.section("msm");
  auto& failing = sub(msm, "fail_once");
  // A planned failure comes before the administrator check and before any counter or setting
  // changes. Its entry is erased first, so the next such command runs normally; a value other than
  // "refuse" gives silence.
  if (const auto how = json::getString(failing, json::toStd(*command))) {
    failing.stable_erase(json::toStd(*command));
    if (*how == QLatin1String("refuse")) out.replies.push_back(managerReply(*command, bj::object{{"result", "NG"}}));
    return true;
  }
  const bj::object ng{{"result", "NG"}};
  auto& stored = sub(msm, "rep_setting");
  // Reading stands before the administrator check, so any session may do it. A read that failed
  // through "fail_once" has already returned and is not counted.
  if (*command == QLatin1String("get_rep_setting")) {
    msm["rep_asked"] = json::getInt(msm, "rep_asked").value_or(0) + 1;
    out.replies.push_back(managerReply(
        *command, bj::object{{"result", "OK"},
                             {"report_day", json::getInt(stored, "report_day").value_or(1)},
                             {"mail_addr", stored.contains("mail_addr") ? stored.at("mail_addr") : bj::array{}}}));
    return true;
  }
  if (!request.admin) {
    out.replies.push_back(managerReply(*command, ng));
    return true;
  }
  if (*command == QLatin1String("set_rep_setting")) {
    auto settings = settingsOf(json::at(*inner, 1));
    // The new settings replace the old ones whole, without merging. Moving the object out leaves
    // the optional engaged, so the test in the reply below still tells valid from invalid.
    if (settings) stored = std::move(*settings);
    out.replies.push_back(managerReply(*command, settings ? bj::object{{"result", "OK"}} : ng));
    return true;
  }
  // Just "error_report" gets this far. The stored addresses are not consulted, so the test mail
  // counts as sent even with an empty list.
  msm["rep_sent"] = json::getInt(msm, "rep_sent").value_or(0) + 1;
  out.replies.push_back(managerReply(*command, bj::object{{"result", "OK"}}));
  return true;
}

// Without "err_data" this returns false and "err_mode" has no effect; the reports area takes the
// same two sub-commands. The period asked for is recorded but does not change the counts.
bool errorCounts(SiteModel& site, const Request& request, Output& out) {
  if (request.word != QLatin1String("data") ||
      (request.sub != QLatin1String("daily_error_info") && request.sub != QLatin1String("monthly_error_info")))
    return false;
  const auto* data = json::getObject(site.site(), "err_data");
  if (!data) return false;
  // The last request's period, for tests to read.
  site.site()["err_asked"] = bj::array{json::fromQ(request.sub), request.arg ? *request.arg : bj::value(nullptr)};
  // The request is recorded before the mode is read, so refused and unanswered requests show up in
  // "err_asked" too.
  const QString mode = json::stringOr(site.site(), "err_mode");
  if (mode == QLatin1String("silent")) return true;
  if (mode == QLatin1String("refuse")) {
    out.replies.push_back(funcNg(request.word, request.sub));
    return true;
  }
  out.replies.push_back(func(request.word, request.sub, bj::object{{"data", *data}}));
  return true;
}

// A connected site whose controller is a copy of site "s1"'s under a new address.
void addSite(bj::object& msm, const char* id, const char* mac, const char* name, bj::object controller) {
  auto& sites = sub(msm, "sites");
  const auto* s1 = json::getObject(sites, "s1");
  if (!s1) return;
  // A copy, because adding to `sites` below can move its elements and leave `s1` dangling. It also
  // carries over the account and password of "s1".
  bj::object rec = *s1;
  rec["mac"] = mac;
  rec["name"] = name;
  rec["location"] = "";
  // Clears just the two trouble flags; the other "stat" members, such as the connection state,
  // stay as "s1" has them.
  auto& stat = sub(rec, "stat");
  stat["error"] = false;
  stat["alert"] = false;
  sites[id] = std::move(rec);
  if (auto* ident = json::getObjectMut(controller, "identity")) {
    (*ident)["mac"] = mac;
    (*ident)["name"] = name;
  }
  // The key must equal the record's "mac", since controllers are kept by MAC address.
  sub(msm, "controllers")[mac] = std::move(controller);
}

}  // namespace

void addReportSites(bj::object& manager) {
  auto& msm = sub(manager, "msm");
  auto& ctrls = sub(msm, "controllers");
  auto* c1 = json::getObjectMut(ctrls, "02:00:00:5a:20:01");
  auto* c2 = json::getObjectMut(ctrls, "02:00:00:5a:20:02");
  if (!c1 || !c2) return;
  // Taken before the error report is switched on below, so "s5" gets neither the flag nor the
  // counts set here.
  const bj::object plain = *c1;
  // Keys are case-sensitive: "E1" and "e1" of "ac2" are separate codes, giving three entries with
  // 1 + 3 + 1 = 5 faults.
  sub(*c1, "functions")["err_report"] = true;
  (*c1)["err_data"] =
      bj::object{{"ac1", bj::object{{"E1", 2}, {"U4", 1}}}, {"ac2", bj::object{{"E1", 1}, {"A1", 3}, {"e1", 1}}}};
  sub(*c2, "functions")["err_report"] = true;
  (*c2)["err_data"] =
      bj::object{{"ac1", bj::object{{"C9", 1}, {"E1-01", 2}}}, {"ac3", bj::object{{"UE", 4}, {"30", 1}, {"E1", 2}}}};
  addSite(msm, "s5", "02:00:00:5a:20:05", "North wing", plain);
  msm["rep_setting"] = bj::object{{"report_day", 1}, {"mail_addr", bj::array{}}, {"lang", nullptr}};
}

// Sets the function flag but no "err_data", so errorCounts does not answer for these controllers
// on account of this call. A controller that is absent is skipped and the other still gets its
// flag.
void addDemoReports(bj::object& manager) {
  auto& msm = sub(manager, "msm");
  auto& ctrls = sub(msm, "controllers");
  for (const char* mac : {"02:00:00:5a:20:01", "02:00:00:5a:20:02"})
    if (auto* c = json::getObjectMut(ctrls, mac)) sub(*c, "functions")["err_report"] = true;
  msm["rep_setting"] = bj::object{{"report_day", 1}, {"mail_addr", bj::array{}}, {"lang", nullptr}};
}

// The copies refuse or stay silent only if the first controller already holds "err_data", because
// errorCounts checks that before "err_mode"; addReportSites, called earlier, provides it.
void addTroubledSites(bj::object& manager) {
  auto& msm = sub(manager, "msm");
  auto* c1 = json::getObjectMut(sub(msm, "controllers"), "02:00:00:5a:20:01");
  if (!c1) return;
  bj::object refusing = *c1;
  refusing["err_mode"] = "refuse";
  addSite(msm, "s6", "02:00:00:5a:20:06", "Refusing hall", std::move(refusing));
  bj::object silent = *c1;
  silent["err_mode"] = "silent";
  addSite(msm, "s7", "02:00:00:5a:20:07", "Quiet yard", std::move(silent));
}

// An "msm" request to a site without that member is declined before managerCommand can touch the
// section. Other words go to errorCounts, whichever kind of site it is.
bool handle(SiteModel& site, const Request& request, Output& out) {
  if (request.word == QLatin1String("msm")) return site.site().contains("msm") && managerCommand(site, request, out);
  return errorCounts(site, request, out);
}

// Nothing here changes with time; replies come from requests alone.
void tick(SiteModel&, std::vector<bj::array>&) {}

QStringList families() { return {}; }

}  // namespace zelmo::sim::area_msmreport
