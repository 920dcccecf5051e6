// The multi-site manager's own commands and the guest-room commands.
#include <QPointer>

#include "ZelmoLib/api/api_impl.h"
#include "ZelmoLib/json_util.h"
#include "ZelmoLib/status/site_status.h"
#include "ZelmoLib/status/unit_status.h"
#include "ZelmoLib/connection/zelmo_controller.h"

namespace zelmo {

namespace bj = boost::json;

namespace {

// ["msm", [null, [command, argument]]]: null addresses the manager itself. Messages are
// built outside the coroutines: g++ 12 cannot keep a string literal of a braced list in a
// coroutine frame.
bj::array managerCommand(bj::array inner) { return bj::array{"msm", bj::array{nullptr, std::move(inner)}}; }
bj::array managerCommand(const char* command) { return managerCommand(bj::array{command}); }
bj::array managerCommand(const char* command, bj::value argument) {
  return managerCommand(bj::array{command, std::move(argument)});
}

bj::object reportSettings(const QStringList& mailAddr, int reportDay, const std::optional<QString>& lang) {
  return bj::object{{"lang", lang ? json::fromQ(*lang) : bj::value(nullptr)},
                    {"report_day", reportDay},
                    {"mail_addr", json::fromStringList(mailAddr)}};
}

bj::object siteRecord(const QString& mac, const QString& account, const QString& passwd, const QString& name,
                      const QString& location, std::optional<int> size, const std::optional<QString>& tempTarg,
                      const std::optional<QString>& valTarg) {
  auto orNull = [](const std::optional<QString>& s) { return s ? json::fromQ(*s) : bj::value(nullptr); };
  return bj::object{{"mac", json::fromQ(mac)},
                    {"account", json::fromQ(account)},
                    {"passwd", json::fromQ(passwd)},
                    {"name", json::fromQ(name)},
                    {"location", json::fromQ(location)},
                    {"size", size ? bj::value(*size) : bj::value(nullptr)},
                    {"temp_targ", orNull(tempTarg)},
                    {"val_targ", orNull(valTarg)}};
}

}  // namespace

QCoro::Task<bool> ApiImpl::changeSite(bj::array message) {
  QPointer<ApiImpl> self(this);
  const bool accepted = co_await _sendFuncCommand(std::move(message), true);
  if (accepted && self) {
    // A failed re-read leaves no sites until the list is read again; one without answer
    // leaves the list as it was (it is read again at the next login): the change itself
    // was answered.
    try {
      const bj::object sites = co_await _requestFuncData(managerCommand("site_list"), true);
      if (self) createSiteList(sites);
    } catch (const RequestUnanswered&) {
    }
  }
  co_return accepted;
}

QCoro::Task<bool> ApiImpl::addSite(QString mac, QString account, QString passwd, QString name, QString location,
                                   std::optional<int> size) {
  // A new site never has tile targets yet.
  co_return co_await changeSite(managerCommand(
      "add_site", siteRecord(mac, account, passwd, name, location, size, std::nullopt, std::nullopt)));
}

QCoro::Task<bool> ApiImpl::modifySite(QString siteId, QString mac, QString account, QString passwd, QString name,
                                      QString location, std::optional<int> size, std::optional<QString> tempTarg,
                                      std::optional<QString> valTarg) {
  bj::array argument{json::fromQ(siteId), siteRecord(mac, account, passwd, name, location, size, tempTarg, valTarg)};
  co_return co_await changeSite(managerCommand("modify_site", std::move(argument)));
}

QCoro::Task<bool> ApiImpl::deleteSite(QString siteId) {
  co_return co_await changeSite(managerCommand("del_site", json::fromQ(siteId)));
}

QCoro::Task<bj::object> ApiImpl::loadMsmReportSettings() {
  const bj::object payload = co_await _requestFuncData(managerCommand("get_rep_setting"));
  const auto result = json::getString(payload, "result");
  if (!result || *result != QLatin1String("OK")) co_return bj::object{};
  co_return payload;
}

QCoro::Task<bool> ApiImpl::saveMsmReportSettings(QStringList mailAddr, int reportDay, std::optional<QString> lang) {
  // The mailing is the administrator's: other accounts are refused here.
  co_return co_await _sendFuncCommand(managerCommand("set_rep_setting", reportSettings(mailAddr, reportDay, lang)),
                                       true);
}

QCoro::Task<bool> ApiImpl::sendTestReport() {
  co_return co_await _sendFuncCommand(managerCommand("error_report"), true);
}

bj::object ApiImpl::getSiteInfo(const QString& siteId) const {
  // The site list says which sites exist: a state holder outlives the site's removal.
  const SiteStatus* site = siteRegistry().find(status::key(siteId));
  if (!site) return {};
  const auto& identity = m_controller.identity();
  return bj::object{{"macaddr", json::fromQ(site->macaddr())},
                    {"ipaddr", ""},
                    {"name", json::fromQ(site->name())},
                    {"model", json::fromQ(site->model())},
                    {"appVer", ZelmoController::kAppVersion},
                    {"version", json::fromQ(site->version())},
                    {"cloud", identity.cloud},
                    {"url", json::fromQ(identity.url)}};
}

QCoro::Task<bool> ApiImpl::rentOperation(QString unitId, QString operation) {
  if (unitId.isEmpty() || (operation != QLatin1String("on") && operation != QLatin1String("off"))) co_return false;
  bj::object argument{{json::toStd(unitId), json::fromQ(operation)}};
  co_return co_await _sendFuncCommand(funcMessage("unit_manage", "rent_op", std::move(argument)));
}

QCoro::Task<bool> ApiImpl::deleteUnit(QString unitId) {
  if (!unitRegistry().contains(json::toStd(unitId))) co_return false;
  QPointer<ApiImpl> self(this);
  const bool deleted = co_await _sendFuncCommand(funcMessage("unit_manage", "delete_unit", json::fromQ(unitId)));
  // The unit's state holder stays registered for pages that still watch it.
  if (deleted && self) unitRegistry().erase(json::toStd(unitId));
  co_return deleted;
}

QCoro::Task<bj::object> ApiImpl::getMasterGuestRoomControlParam() {
  co_return co_await _requestFuncData(funcMessage("unit_manage", "get_control_param"));
}

QCoro::Task<bool> ApiImpl::setMasterGuestRoomControlParam(bj::object params) {
  co_return co_await _sendFuncCommand(funcMessage("unit_manage", "set_control_param", std::move(params)), true);
}

}  // namespace zelmo
