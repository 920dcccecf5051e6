#include "ZelmoLib/status/status_model_access.h"

#include "ZelmoLib/api/api_impl.h"
#include "ZelmoLib/json_util.h"
#include "ZelmoLib/status/group_status.h"
#include "ZelmoLib/status/point_status.h"

namespace zelmo::model {

void showOperatedAttributes(ApiImpl& api, const QString& pointId, const boost::json::object& attrs) {
  if (PointStatus* point = api.pointRegistry().find(status::key(pointId))) point->updateAttr(attrs);
}

std::optional<QStringList> groupMembers(ApiImpl& api, const QString& groupId) {
  const GroupStatus* group = api.groupRegistry().find(status::key(groupId));
  if (!group) return std::nullopt;
  const boost::json::array* mp = json::getArray(group->entry(), "mp");
  return mp ? json::toStringList(*mp) : QStringList{};
}

QString pointType(const ApiImpl& api, const QString& pointId) {
  return json::stringOr(*api.pointData(pointId), "type");
}

QStringList groupIds(const ApiImpl& api) { return api.groupIdList(); }

QCoro::Task<Outcome<boost::json::object>> siteRecord(ApiImpl& api, QString siteId) {
  const std::string key = json::toStd(siteId);
  co_return (co_await api.getSite(std::move(siteId))).then([&key](boost::json::object sites) {
    const boost::json::object* record = json::getObject(sites, key);
    return record ? *record : boost::json::object{};
  });
}

QCoro::Task<Sent> loadSiteData(ApiImpl& api) { co_return co_await api.initSiteData(); }

}  // namespace zelmo::model
