// The information record of a site of the multi-site manager's list.
#include "ZelmoLib/api/data_model.h"
#include "ZelmoLib/json_util.h"
#include "ZelmoLib/status/site_status.h"
#include "ZelmoLib/connection/zelmo_controller.h"

namespace zelmo {

namespace bj = boost::json;

bj::object DataModel::getSiteInfo(const QString& siteId) const {
  // The site list says which sites exist: a state holder outlives the site's removal.
  const SiteStatus* site = siteRegistry().find(status::key(siteId));
  if (!site) return {};
  const auto& identity = m_controller.identity();
  return bj::object{{"macaddr", json::fromQ(site->macaddr())},
                    {"ipaddr", ""},
                    {"name", json::fromQ(site->name())},
                    {"model", json::fromQ(site->model())},
                    {"appVer", ZelmoController::kAppVersion},
                    {"version", json::fromQ(site->version())},
                    {"cloud", identity.cloud},
                    {"url", json::fromQ(identity.url)}};
}

}  // namespace zelmo
