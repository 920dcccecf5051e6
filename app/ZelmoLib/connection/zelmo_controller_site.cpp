// Site mode: talking to one site of a multi-site manager through the manager.
#include <QPointer>

#include "ZelmoLib/json_util.h"
#include "ZelmoLib/status/status_model_access.h"
#include "ZelmoLib/connection/zelmo_controller.h"

namespace zelmo {

namespace bj = boost::json;

QCoro::Task<bj::object> ApiImpl::siteControllerInfo(QString siteId) {
  bj::array message{"msm", bj::array{nullptr, bj::array{"controller_info", json::fromQ(siteId)}}};
  co_return co_await _requestFuncData(std::move(message));
}

QCoro::Task<bool> ZelmoController::startSiteCommandMode(QString siteId) {
  QPointer<ZelmoController> self(this);
  // Both reads go to the manager itself: the caller has no site entered.
  bj::object record = co_await model::siteRecord(*m_api, siteId);
  if (!self) co_return false;
  m_siteRecord = std::move(record);
  bj::object info = co_await m_api->siteControllerInfo(siteId);
  if (!self) co_return false;
  m_siteControllerInfo = std::move(info);
  m_siteId = siteId;
  co_return co_await model::loadSiteData(*m_api);
}

QCoro::Task<void> ZelmoController::setSiteForCommand(QString siteId) {
  QPointer<ZelmoController> self(this);
  // Leave the current site first, so that the information is asked of the manager.
  m_siteId.reset();
  bj::object info = co_await m_api->siteControllerInfo(siteId);
  if (!self) co_return;
  m_siteControllerInfo = std::move(info);
  m_siteId = siteId;
}

}  // namespace zelmo
