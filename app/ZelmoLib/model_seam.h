#pragma once
// SEAM: the readings and builds of the status model that the command set and the layout
// conversion use. Until the status model is in this tree they answer as an empty model
// (no points, groups, scenes, sites or units); then each one forwards to it.
#include <QString>
#include <QStringList>
#include <boost/json.hpp>
#include <optional>

namespace zelmo {
class ApiImpl;
}

namespace zelmo::model_seam {

struct SiteIdentity {
  QString mac;
  QString name;
  QString model;
  QString version;
};

QStringList pointIdList(const ApiImpl& api);
boost::json::object pointData(const ApiImpl& api, const QString& id);
boost::json::object groupData(const ApiImpl& api, const QString& id);
boost::json::object sceneData(const ApiImpl& api, const QString& id);
// Rebuilds the site registry from a "site_list" payload.
void createSiteList(ApiImpl& api, const boost::json::object& sites);
// The site's MAC address, name, model and version; none for a site the registry lacks.
std::optional<SiteIdentity> siteIdentity(const ApiImpl& api, const QString& id);
bool holdsUnit(const ApiImpl& api, const QString& id);
// The unit leaves the unit registry (its status holder stays).
void removeUnit(ApiImpl& api, const QString& id);

}  // namespace zelmo::model_seam
