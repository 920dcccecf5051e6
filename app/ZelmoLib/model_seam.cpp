/*
 * Gives each query a fixed empty answer whatever the arguments, and the two functions that take a
 * mutable ApiImpl leave it unchanged.
 */
#include "ZelmoLib/model_seam.h"

#include "ZelmoLib/api_impl.h"

namespace zelmo::model_seam {

namespace bj = boost::json;

QStringList pointIdList(const ApiImpl&) { return {}; }
bj::object pointData(const ApiImpl&, const QString&) { return {}; }
bj::object groupData(const ApiImpl&, const QString&) { return {}; }
bj::object sceneData(const ApiImpl&, const QString&) { return {}; }
void createSiteList(ApiImpl&, const bj::object&) {}
// An empty optional means no identity at all, as distinct from one with blank fields.
std::optional<SiteIdentity> siteIdentity(const ApiImpl&, const QString&) { return std::nullopt; }
bool holdsUnit(const ApiImpl&, const QString&) { return false; }
void removeUnit(ApiImpl&, const QString&) {}

}  // namespace zelmo::model_seam
