// Where the connection states hand the lists loaded at login and the controller's pushes
// to the data model. Every hand-over goes through here and announces itself with
// `handedToModel`.
#include "ZelmoLib/zelmo_controller.h"

namespace zelmo {

void ZelmoController::createPointList(const boost::json::value& payload) {
  Q_EMIT handedToModel(QStringLiteral("createPointList"), payload);
}

void ZelmoController::handleGroupData(const boost::json::value& payload) {
  Q_EMIT handedToModel(QStringLiteral("handleGroupData"), payload);
}

void ZelmoController::handleSceneData(const boost::json::value& payload) {
  Q_EMIT handedToModel(QStringLiteral("handleSceneData"), payload);
}

void ZelmoController::createSiteList(const boost::json::value& payload) {
  Q_EMIT handedToModel(QStringLiteral("createSiteList"), payload);
}

void ZelmoController::cos(const boost::json::value& payload) {
  Q_EMIT handedToModel(QStringLiteral("cos"), payload);
}

void ZelmoController::rte_cos(const boost::json::value& payload) {
  Q_EMIT handedToModel(QStringLiteral("rte_cos"), payload);
}

void ZelmoController::updateSiteState(const boost::json::value& payload) {
  Q_EMIT handedToModel(QStringLiteral("updateSiteState"), payload);
}

}  // namespace zelmo
