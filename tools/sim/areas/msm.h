#pragma once
// The multi-site manager of the simulator. A manager is a site whose "msm" member holds
//   "sites"        {site id: {"mac", "account", "passwd", "name", "location", "size",
//                              "temp_targ", "val_targ", "stat": {...}}}   (site-list order)
//   "controllers"  {MAC address: site file}  the site controllers the manager reaches; each
//                  is a small site of its own, answered by a `SiteModel` of its own
//   "next"         the number of the next site identifier ("s<next>")
// and answers ["msm", [null, [command, argument]]] for itself and ["msm", [site id, message]]
// by handing the message to that site's controller, logged in with the site's account.
#include <QByteArray>
#include <QString>
#include <boost/json.hpp>

#include "sim/site_model.h"

namespace zelmo::sim::area_msm {

// The manager demo: three sites ("s1" connected, "s2" connected with an error and an alert,
// "s3" not reachable), a region document and a site-order document, and a fourth site
// controller that no site names yet (for adding a site from its information file).
boost::json::object managerSite();

// The spare controller of `managerSite`, as a controller-information file (".qrc") holds it.
QByteArray spareControllerQrc(const boost::json::object& manager);
// A controller-information file for a controller of this identity ({"mac", "name", "model",
// "version"}) at address `ip`.
QByteArray controllerQrc(const boost::json::object& identity, const QString& ip);
inline constexpr const char* kSpareMac = "02:00:00:5a:20:04";
// The account with which the manager logs in to its site controllers.
inline constexpr const char* kSiteAccount = "msm";
inline constexpr const char* kSitePassword = "Site-Link1";

// The next manager command `command` ("add_site", "del_site", ...) of any session is refused
// with "NG" or left unanswered; once.
void failOnce(SiteModel& manager, const QString& command, SiteModel::Failure how);

// The manager's site records ("msm" "sites"); an empty object when there are none.
boost::json::object& siteRecords(SiteModel& manager);

}  // namespace zelmo::sim::area_msm
