/*
 * Answers the commands by looking each identifier up in the model at every call; no state is kept
 * here.
 */
#include "ZelmoLib/status/status_model_access.h"

#include "ZelmoLib/api/data_model.h"
#include "ZelmoLib/json_util.h"
#include "ZelmoLib/status/group_status.h"
#include "ZelmoLib/status/point_status.h"

namespace zelmo::model {

void showOperatedAttributes(DataModel& model, const QString& pointId, const boost::json::object& attrs) {
  if (PointRecord* point = model.pointRegistry().find(status::key(pointId))) point->updateAttr(attrs);
}

std::optional<QStringList> groupMembers(DataModel& model, const QString& groupId) {
  const GroupStatus* group = model.groupRegistry().find(status::key(groupId));
  // Not held gives no value, while a held group without an "mp" list gives an empty one, so a
  // caller can tell the two apart.
  if (!group) return std::nullopt;
  const boost::json::array* mp = json::getArray(group->entry(), "mp");
  return mp ? json::toStringList(*mp) : QStringList{};
}

QString pointType(const DataModel& model, const QString& pointId) {
  return json::stringOr(*model.pointData(pointId), "type");
}

}  // namespace zelmo::model
