#pragma once
// What the command set reads and writes of the status model: kept in one place so that
// the commands do not depend on how the registries are laid out.
#include <QString>
#include <QStringList>
#include <boost/json.hpp>
#include <optional>

#include <qcoro/qcorotask.h>

#include "ZelmoLib/connection/outcome.h"

namespace zelmo {
class ApiImpl;
}

namespace zelmo::model {

// Writes into the point's information every attribute that the information already holds
// and the live state does not; nothing for a point that is not held.
void showOperatedAttributes(ApiImpl& api, const QString& pointId, const boost::json::object& attrs);
// The member point ids ("mp") of a held group; empty when the group is not held.
std::optional<QStringList> groupMembers(ApiImpl& api, const QString& groupId);
// The "type" of a point's information; "" for a point without information.
QString pointType(const ApiImpl& api, const QString& pointId);
// The ids of the held groups, in the order of the group registry.
QStringList groupIds(const ApiImpl& api);

// The manager's record of one site ({} when the answer holds none).
QCoro::Task<Outcome<boost::json::object>> siteRecord(ApiImpl& api, QString siteId);
// Loads the entered site's point list, groups and scenes.
QCoro::Task<Sent> loadSiteData(ApiImpl& api);

}  // namespace zelmo::model
