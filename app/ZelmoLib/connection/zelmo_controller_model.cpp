// The data-model forwarders of the connection object. The hand-overs of the connection
// states announce themselves with `handedToModel` before the model takes them.
#include "ZelmoLib/status/group_status.h"
#include "ZelmoLib/status/point_status.h"
#include "ZelmoLib/status/rt_energy_status.h"
#include "ZelmoLib/status/site_status.h"
#include "ZelmoLib/status/unit_status.h"
#include "ZelmoLib/connection/zelmo_controller.h"

namespace zelmo {

namespace bj = boost::json;

void ZelmoController::createPointList(bj::value points) {
  Q_EMIT handedToModel(QStringLiteral("createPointList"), points);
  m_api->createPointList(std::move(points));
}
void ZelmoController::handleGroupData(bj::value reply) {
  Q_EMIT handedToModel(QStringLiteral("handleGroupData"), reply);
  m_api->handleGroupData(std::move(reply));
}
void ZelmoController::handleSceneData(bj::value reply) {
  Q_EMIT handedToModel(QStringLiteral("handleSceneData"), reply);
  m_api->handleSceneData(std::move(reply));
}
void ZelmoController::createSiteList(bj::value sites) {
  Q_EMIT handedToModel(QStringLiteral("createSiteList"), sites);
  m_api->createSiteList(std::move(sites));
}
void ZelmoController::cos(const bj::value& push) {
  Q_EMIT handedToModel(QStringLiteral("cos"), push);
  m_api->cos(push);
}
void ZelmoController::rte_cos(const bj::value& push) {
  Q_EMIT handedToModel(QStringLiteral("rte_cos"), push);
  m_api->rte_cos(push);
}
void ZelmoController::updateSiteState(const bj::value& push) {
  Q_EMIT handedToModel(QStringLiteral("updateSiteState"), push);
  m_api->updateSiteState(push);
}

std::shared_ptr<const bj::object> ZelmoController::pointData(const QString& id) const { return m_api->pointData(id); }
bool ZelmoController::hasPoint(std::string_view id) const { return m_api->hasPoint(id); }
bool ZelmoController::hasPoint(std::string_view id, std::size_t& hint) const { return m_api->hasPoint(id, hint); }
QStringList ZelmoController::pointIdList() const { return m_api->pointIdList(); }
bj::object ZelmoController::groupData(const QString& id) const { return m_api->groupData(id); }
QStringList ZelmoController::groupIdList() const { return m_api->groupIdList(); }
bj::object ZelmoController::sceneData(const QString& id) const { return m_api->sceneData(id); }
QStringList ZelmoController::sceneIdList() const { return m_api->sceneIdList(); }
bool ZelmoController::scenesUnread() const { return m_api->scenesUnread(); }
bj::object ZelmoController::getSiteList() const { return m_api->getSiteList(); }
QStringList ZelmoController::siteIdList() const { return m_api->siteIdList(); }
QStringList ZelmoController::unitNameList() const { return m_api->unitNameList(); }
bj::object ZelmoController::getUnitStatus(const QString& id) const { return m_api->getUnitStatus(id); }
StateMap ZelmoController::getRtEnergyData() const { return m_api->getRtEnergyData(); }

QCoro::Task<Sent> ZelmoController::updateGroup() { return m_api->updateGroup(); }
QCoro::Task<Sent> ZelmoController::updateScene() { return m_api->updateScene(); }
QCoro::Task<Sent> ZelmoController::initSiteData() { return m_api->initSiteData(); }
QCoro::Task<Sent> ZelmoController::initUnitStatus() { return m_api->initUnitStatus(); }
QCoro::Task<Sent> ZelmoController::initRtData() { return m_api->initRtData(); }
QCoro::Task<Outcome<bj::object>> ZelmoController::getPointList() { return m_api->getPointList(); }
QCoro::Task<Outcome<bj::object>> ZelmoController::getSite(QString site) { return m_api->getSite(std::move(site)); }
QCoro::Task<Outcome<bj::object>> ZelmoController::tempTargetList(QString site) { return m_api->tempTargetList(std::move(site)); }
QCoro::Task<Outcome<bj::object>> ZelmoController::valueTargetList(QString site) {
  return m_api->valueTargetList(std::move(site));
}

std::shared_ptr<PointStatus> ZelmoController::getPointStatusProvider(const QString& id) const {
  return m_api->pointStatusProvider().get(id);
}
std::shared_ptr<GroupStatus> ZelmoController::getGroupStatusProvider(const QString& id) const {
  return m_api->groupStatusProvider().get(id);
}
std::shared_ptr<UnitStatus> ZelmoController::getUnitStatusProvider(const QString& id) const {
  return m_api->unitStatusProvider().get(id);
}
std::shared_ptr<SiteStatus> ZelmoController::getSiteStatusProvider(const QString& id) const {
  return m_api->siteStatusProvider().get(id);
}
std::shared_ptr<RtEnergyStatus> ZelmoController::getRtEnergyStatusProvider() const {
  return m_api->rtEnergyStatusProvider().get();
}

}  // namespace zelmo
