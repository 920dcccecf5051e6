// Until the status model's registries exist, no point or group is held.
#include "ZelmoLib/status_model_access.h"

#include "ZelmoLib/api_impl.h"

namespace zelmo::model {

void showOperatedAttributes(ApiImpl&, const QString&, const boost::json::object&) {}

std::optional<QStringList> groupMembers(const ApiImpl&, const QString&) { return std::nullopt; }

QString pointType(const ApiImpl&, const QString&) { return {}; }

QStringList groupIds(const ApiImpl&) { return {}; }

std::optional<SiteIdentity> siteIdentity(const ApiImpl&, const QString&) { return std::nullopt; }

QCoro::Task<boost::json::object> siteRecord(ApiImpl&, QString) { co_return boost::json::object{}; }

QCoro::Task<bool> loadSiteData(ApiImpl&) { co_return false; }

}  // namespace zelmo::model
