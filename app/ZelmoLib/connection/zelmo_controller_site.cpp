// Site mode: talking to one site of a multi-site manager through the manager.
#include <QPointer>

#include "ZelmoLib/commands/site_commands.h"
#include "ZelmoLib/json_util.h"
#include "ZelmoLib/connection/zelmo_controller.h"

namespace zelmo {

namespace bj = boost::json;

QCoro::Task<Sent> ZelmoController::startSiteCommandMode(QString siteId) {
  QPointer<ZelmoController> self(this);
  const Sent gone = Sent::unknown(unknown_why::kLinkLost);
  // Both reads go to the manager itself: the caller has no site entered. A refused read
  // leaves its map empty, which proves nothing: no feature of the site is offered, no
  // account id is given and no favourite is saved for it.
  auto sites = co_await m_sites->getSite(siteId);
  if (!self) co_return gone;
  if (sites.isUnknown()) co_return Sent(sites);
  // The manager's record of the site ({} when the answer holds none).
  const bj::object* record = sites ? json::getObject(*sites, json::toStd(siteId)) : nullptr;
  auto info = co_await m_sites->siteControllerInfo(siteId);
  if (!self) co_return gone;
  if (info.isUnknown()) co_return Sent(info);
  m_siteRecord = record ? *record : bj::object{};
  m_siteControllerInfo = std::move(info).valueOr({});
  m_siteId = siteId;
  co_return co_await m_sites->initSiteData();
}

QCoro::Task<void> ZelmoController::setSiteForCommand(QString siteId) {
  QPointer<ZelmoController> self(this);
  // Leave the current site first, so that the information is asked of the manager. An
  // information read without answer leaves no site entered.
  m_siteId.reset();
  auto info = co_await m_sites->siteControllerInfo(siteId);
  if (!self || info.isUnknown()) co_return;
  m_siteControllerInfo = std::move(info).valueOr({});
  m_siteId = siteId;
}

}  // namespace zelmo
