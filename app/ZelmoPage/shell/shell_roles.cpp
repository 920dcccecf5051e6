/*
 * Answers each question afresh from rsys() and keeps no state, so an answer can change as soon as
 * the selection or the connection does. The stored model comes from the local settings, the
 * current one from the live connection, and the role questions look up whatever model name they
 * are given.
 */
#include "ZelmoPage/shell/shell_roles.h"

#include "ZelmoLib/api/model_reads.h"
#include "ZelmoLib/connection/zelmo_controller.h"
#include "ZelmoPage/global_access.h"
#include "ZelmoLib/json_util.h"
#include "ZelmoLib/link/zelmo_app_info.h"

namespace zelmo::shell {

namespace {
QString modelOf(const boost::json::object& entry) { return json::stringOr(entry, "model"); }
}  // namespace

QString storedModel() {
  const boost::json::object* entry = rsys().localSettings.selectedEntry();
  return entry ? modelOf(*entry) : QString();
}

QString currentModel() {
  const ZelmoController* c = rsys().current();
  return c ? modelOf(c->controllerInfo()) : QString();
}

bool isMultiSiteManagerModel(const QString& model) { return ZelmoAppInfo::isMultiSiteManager(model); }

// A model without a role gives null and so false: it counts as having automation.
bool isWithoutAutomation(const QString& model) {
  const ModelRole* role = ZelmoAppInfo::role(model);
  return role && role->withoutSchedules;
}

bool isWithoutEmergencyStop(const QString& model) {
  const ModelRole* role = ZelmoAppInfo::role(model);
  return role && role->withoutEmStop;
}

bool available(const QString& feature) {
  const ZelmoController* c = rsys().current();
  return c && c->model().isAvailable(feature);
}

QString accountClass() {
  const ZelmoController* c = rsys().current();
  return c ? c->model().accountClass() : QString();
}

// The comparison is exact, and the empty class without a connection gives false.
bool isAdmin() { return accountClass() == QLatin1String("Admin"); }

bool inSiteMode() {
  const ZelmoController* c = rsys().current();
  return c && c->siteId().has_value();
}

}  // namespace zelmo::shell
