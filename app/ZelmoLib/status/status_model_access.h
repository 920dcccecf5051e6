#pragma once
// What the command set reads and writes of the status model: kept in one place so that
// the commands do not depend on how the registries are laid out.
#include <QString>
#include <QStringList>
#include <boost/json.hpp>
#include <optional>

namespace zelmo {
class DataModel;
}

namespace zelmo::model {

// Writes into the point's information every attribute that the information already holds
// and the live state does not; nothing for a point that is not held.
void showOperatedAttributes(DataModel& model, const QString& pointId, const boost::json::object& attrs);
// The member point ids ("mp") of a held group; empty when the group is not held.
std::optional<QStringList> groupMembers(DataModel& model, const QString& groupId);
// The "type" of a point's information; "" for a point without information.
QString pointType(const DataModel& model, const QString& pointId);

}  // namespace zelmo::model
