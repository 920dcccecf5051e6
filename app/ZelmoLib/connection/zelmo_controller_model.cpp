// The hand-overs of the connection states to the data model: each announces itself with
// `handedToModel` before the model takes it.
#include "ZelmoLib/status/group_status.h"
#include "ZelmoLib/status/point_status.h"
#include "ZelmoLib/status/rt_energy_status.h"
#include "ZelmoLib/status/site_status.h"
#include "ZelmoLib/status/unit_status.h"
#include "ZelmoLib/api/api_impl.h"
#include "ZelmoLib/api/data_model.h"
#include "ZelmoLib/connection/zelmo_controller.h"

namespace zelmo {

namespace bj = boost::json;

// A new point or group list takes the place of the one before: what waited for that one's
// build (`afterModelBuilt`) does not run, even when the new list's build runs it at once.
void ZelmoController::createPointList(bj::value points) {
  Q_EMIT handedToModel(QStringLiteral("createPointList"), points);
  ++m_afterBuiltCalls;
  m_api->model().createPointList(std::move(points));
}
void ZelmoController::handleGroupData(bj::value reply) {
  Q_EMIT handedToModel(QStringLiteral("handleGroupData"), reply);
  ++m_afterBuiltCalls;
  m_api->model().handleGroupData(std::move(reply));
}
void ZelmoController::handleSceneData(bj::value reply) {
  Q_EMIT handedToModel(QStringLiteral("handleSceneData"), reply);
  m_api->model().handleSceneData(std::move(reply));
}
void ZelmoController::createSiteList(bj::value sites) {
  Q_EMIT handedToModel(QStringLiteral("createSiteList"), sites);
  m_api->model().createSiteList(std::move(sites));
}
void ZelmoController::cos(bj::value push) {
  Q_EMIT handedToModel(QStringLiteral("cos"), push);
  m_api->model().cos(std::move(push));
}
void ZelmoController::rte_cos(const bj::value& push) {
  Q_EMIT handedToModel(QStringLiteral("rte_cos"), push);
  m_api->model().rte_cos(push);
}
void ZelmoController::updateSiteState(const bj::value& push) {
  Q_EMIT handedToModel(QStringLiteral("updateSiteState"), push);
  m_api->model().updateSiteState(push);
}

}  // namespace zelmo
