#include "ZelmoLib/commands/site_commands.h"

#include <QPointer>
#include <QSet>

#include "ZelmoLib/api/data_model.h"
#include "ZelmoLib/api/requests.h"
#include "ZelmoLib/commands/account_commands.h"
#include "ZelmoLib/connection/zelmo_controller.h"
#include "ZelmoLib/json_util.h"
#include "ZelmoLib/status/status_registry.h"
#include "ZelmoLib/status/unit_status.h"

namespace zelmo {

namespace bj = boost::json;

// The service lives as long as the request side and the model it is handed (all belong to the
// controller): a coroutine that finds them gone after a `co_await` stops without touching the
// service.

namespace {

// ["msm", [null, [command, argument]]]: null addresses the manager itself. Messages are
// built outside the coroutines, which cannot keep a braced list of literals in their frame.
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
  return bj::object{{"mac", json::fromQ(mac)},           {"account", json::fromQ(account)},
                    {"passwd", json::fromQ(passwd)},     {"name", json::fromQ(name)},
                    {"location", json::fromQ(location)}, {"size", size ? bj::value(*size) : bj::value(nullptr)},
                    {"temp_targ", orNull(tempTarg)},     {"val_targ", orNull(valTarg)}};
}

bj::array plainCommand(const char* command) { return bj::array{command}; }

// A query of the manager about one site: ["msm", [null, [command, site]]].
bj::array siteQuery(const char* command, const QString& site) { return managerCommand(command, json::fromQ(site)); }

// Point identifier -> label; anything that is not a text is left out.
bj::object textsOnly(const bj::object& data) {
  bj::object out;
  for (const auto& kv : data)
    if (kv.value().is_string()) out.emplace(kv.key(), kv.value());
  return out;
}

bj::array readRequest(const char* name) { return bj::array{"read_json", bj::object{{"name", name}}}; }

bj::array saveRequest(bj::object document) {
  return bj::array{"save_json", bj::object{{"name", IaqRoomMap::kDocumentName}, {"data", std::move(document)}}};
}

}  // namespace

// ---- Multi-site manager -----------------------------------------------------------------

QCoro::Task<Sent> SiteCommands::changeSite(bj::array message) {
  QPointer<Requests> alive(&m_requests);
  Sent sent = co_await m_requests._sendFuncCommand(std::move(message), true);
  if (!sent || !alive) co_return sent;
  // A refused re-read leaves no sites until the list is read again; one without answer
  // leaves the list as it was (it is read again at the next login). Either way the change
  // itself was answered.
  auto sites = co_await m_requests._requestFuncData(managerCommand("site_list"), true);
  if (!alive) co_return sent;
  if (sites) {
    m_model.createSiteList(std::move(*sites));
  } else if (!sites.isUnknown()) {
    m_model.createSiteList(bj::object{});
  }
  co_return sent;
}

QCoro::Task<Sent> SiteCommands::addSite(QString mac, QString account, QString passwd, QString name, QString location,
                                        std::optional<int> size) {
  co_return co_await changeSite(
      managerCommand("add_site", siteRecord(mac, account, passwd, name, location, size, std::nullopt, std::nullopt)));
}

QCoro::Task<Sent> SiteCommands::modifySite(QString siteId, QString mac, QString account, QString passwd, QString name,
                                           QString location, std::optional<int> size, std::optional<QString> tempTarg,
                                           std::optional<QString> valTarg) {
  bj::array argument{json::fromQ(siteId), siteRecord(mac, account, passwd, name, location, size, tempTarg, valTarg)};
  co_return co_await changeSite(managerCommand("modify_site", std::move(argument)));
}

QCoro::Task<Sent> SiteCommands::deleteSite(QString siteId) {
  co_return co_await changeSite(managerCommand("del_site", json::fromQ(siteId)));
}

QCoro::Task<Outcome<bj::object>> SiteCommands::loadMsmReportSettings() {
  using R = Outcome<bj::object>;
  auto payload = co_await m_requests._requestFuncData(managerCommand("get_rep_setting"));
  if (!payload) co_return payload;
  const auto result = json::getString(*payload, "result");
  if (!result) co_return R::refused(QStringLiteral("bad_reply"));
  if (*result != QLatin1String("OK")) co_return R::refused(*result);
  co_return payload;
}

QCoro::Task<Sent> SiteCommands::saveMsmReportSettings(QStringList mailAddr, int reportDay,
                                                      std::optional<QString> lang) {
  co_return co_await m_requests._sendFuncCommand(
      managerCommand("set_rep_setting", reportSettings(mailAddr, reportDay, lang)), true);
}

QCoro::Task<Sent> SiteCommands::sendTestReport() {
  co_return co_await m_requests._sendFuncCommand(managerCommand("error_report"), true);
}

QCoro::Task<Outcome<bj::object>> SiteCommands::siteControllerInfo(QString siteId) {
  co_return co_await m_requests._requestFuncData(managerCommand("controller_info", json::fromQ(siteId)));
}

QCoro::Task<Outcome<bj::object>> SiteCommands::getSite(QString site) {
  co_return co_await m_requests._requestFuncData(siteQuery("get_site", site), true);
}

QCoro::Task<Outcome<bj::object>> SiteCommands::tempTargetList(QString site) {
  co_return (co_await m_requests._requestFuncData(siteQuery("temp_targ_list", site), true)).then(textsOnly);
}

QCoro::Task<Outcome<bj::object>> SiteCommands::valueTargetList(QString site) {
  co_return (co_await m_requests._requestFuncData(siteQuery("val_targ_list", site), true)).then(textsOnly);
}

// ---- The entered site's lists -----------------------------------------------------------

QCoro::Task<Sent> SiteCommands::initSiteData() {
  if (!m_controller.siteId()) co_return Sent::notSent(not_sent::kInvalid);
  QPointer<DataModel> model(&m_model);
  const Sent gone = Sent::unknown(unknown_why::kLinkLost);
  // The lists held so far belong to the manager or to another site, whose point
  // identifiers would address this site's points: they go first, and a read of this site
  // that fails or gets no answer leaves its list empty. A read without answer ends the load.
  m_model.clearGroups();
  m_model.clearScenes();
  auto points = co_await m_requests._requestData(plainCommand("mplist"));
  if (!model) co_return gone;
  const Sent pointsRead = points ? Sent::answered({}) : Sent(points);
  model->createPointList(points ? std::move(*points) : bj::object{});
  co_await model->built();
  if (!model) co_return gone;
  if (points.isUnknown()) co_return pointsRead;
  auto groups = co_await m_requests._requestFuncData(Requests::funcMessage("group", "get_groups"));
  if (!model) co_return gone;
  if (groups.isUnknown()) co_return Sent(groups);
  if (groups) {
    // The favourites are the site account's: read them before the group build decides
    // whether every group becomes a favourite.
    const Sent favorites = co_await m_controller.accounts().updateFavorite();
    if (!model) co_return gone;
    if (favorites.isUnknown()) co_return favorites;
    model->buildGroups(std::move(*groups));
    co_await model->built();
    if (!model) co_return gone;
  }
  auto scenes = co_await m_requests._requestFuncData(Requests::funcMessage("scene", "get_scenes"));
  if (!model) co_return gone;
  if (scenes.isUnknown()) co_return Sent(scenes);
  if (scenes) model->buildScenes(std::move(*scenes));
  co_return pointsRead;
}

// ---- Guest rooms ------------------------------------------------------------------------

QCoro::Task<Sent> SiteCommands::initUnitStatus() {
  QPointer<DataModel> model(&m_model);
  auto units = co_await m_requests._requestFuncData(Requests::funcMessage("unit_manage", "get_unit_stat"));
  if (!units) co_return Sent(units);
  if (!model) co_return Sent::unknown(unknown_why::kLinkLost);
  model->replaceUnits(std::move(*units));
  co_return Sent::answered({});
}

QCoro::Task<Sent> SiteCommands::rentOperation(QString unitId, QString operation) {
  if (unitId.isEmpty() || (operation != QLatin1String("on") && operation != QLatin1String("off")))
    co_return Sent::notSent(not_sent::kInvalid);
  bj::object argument{{json::toStd(unitId), json::fromQ(operation)}};
  co_return co_await m_requests._sendFuncCommand(Requests::funcMessage("unit_manage", "rent_op", std::move(argument)));
}

QCoro::Task<Sent> SiteCommands::deleteUnit(QString unitId) {
  if (!m_model.unitRegistry().contains(json::toStd(unitId))) co_return Sent::notSent(not_sent::kInvalid);
  QPointer<Requests> alive(&m_requests);
  Sent deleted =
      co_await m_requests._sendFuncCommand(Requests::funcMessage("unit_manage", "delete_unit", json::fromQ(unitId)));
  // The unit's state holder stays registered for pages that still watch it.
  if (deleted && alive) m_model.unitRegistry().erase(json::toStd(unitId));
  co_return deleted;
}

QCoro::Task<Outcome<bj::object>> SiteCommands::getMasterGuestRoomControlParam() {
  co_return co_await m_requests._requestFuncData(Requests::funcMessage("unit_manage", "get_control_param"));
}

QCoro::Task<Sent> SiteCommands::setMasterGuestRoomControlParam(bj::object params) {
  co_return co_await m_requests._sendFuncCommand(
      Requests::funcMessage("unit_manage", "set_control_param", std::move(params)), true);
}

// ---- Indoor-air-quality rooms -----------------------------------------------------------

QCoro::Task<Outcome<QStringList>> SiteCommands::loadRoomIaqData() {
  using R = Outcome<QStringList>;
  QPointer<Requests> alive(&m_requests);
  // The document is read here rather than through the plain document read, which gives
  // null both for a refused read and for a document that does not exist; only the second
  // may be written over.
  auto payload = co_await m_requests._requestData(readRequest(IaqRoomMap::kDocumentName));
  if (!alive) co_return R::unknown(unknown_why::kLinkLost);
  if (payload.isUnknown()) co_return R(payload);
  if (!payload) {
    m_iaqRooms.readFailed();
    co_return R(payload);
  }
  const auto* data = json::member(*payload, "data");
  const QStringList ids = m_model.pointIdList();
  if (!m_iaqRooms.load(data ? *data : bj::value(nullptr), QSet<QString>(ids.begin(), ids.end())))
    co_return R::refused(QStringLiteral("bad_reply"));
  co_return R::answered(m_iaqRooms.keys());
}

QCoro::Task<Outcome<QString>> SiteCommands::addRoomIaq(QString name, bj::object data) {
  using R = Outcome<QString>;
  if (!m_iaqRooms.writable()) co_return R::notSent(not_sent::kUnreadable);
  const auto key = m_iaqRooms.add(name, std::move(data));
  if (!key) co_return R::notSent(not_sent::kNameTaken);
  Sent stored = co_await storeRoomChange(IaqRoomMap::Undo{json::toStd(*key), std::nullopt, std::nullopt, 0});
  if (!stored) co_return R(stored);
  co_return R::answered(*key);
}

QCoro::Task<Sent> SiteCommands::modifyRoomIaq(QString key, QString name, bj::object data) {
  if (!m_iaqRooms.writable()) co_return Sent::notSent(not_sent::kUnreadable);
  if (!m_iaqRooms.room(key)) co_return Sent::notSent(not_sent::kInvalid);
  if (m_iaqRooms.nameTaken(name, key)) co_return Sent::notSent(not_sent::kNameTaken);
  const auto before = m_iaqRooms.undoFor(key);
  if (!m_iaqRooms.modify(key, name, std::move(data))) co_return Sent::notSent(not_sent::kInvalid);
  co_return co_await storeRoomChange(before);
}

QCoro::Task<Sent> SiteCommands::deleteRoomIaq(QString key) {
  if (!m_iaqRooms.writable()) co_return Sent::notSent(not_sent::kUnreadable);
  const auto before = m_iaqRooms.undoFor(key);
  if (!m_iaqRooms.remove(key)) co_return Sent::notSent(not_sent::kInvalid);
  co_return co_await storeRoomChange(before);
}

QCoro::Task<Sent> SiteCommands::storeRoomChange(IaqRoomMap::Undo before) {
  QPointer<Requests> alive(&m_requests);
  Sent written = co_await saveRoomIaqData();
  if (!alive) co_return written;
  // Not taken: the document on the controller is as it was, and so is the one held here.
  // Without answer it may have been taken; the change is undone all the same, and the
  // page that made it reads the document again.
  if (!written) m_iaqRooms.undo(before);
  co_return written;
}

QCoro::Task<Sent> SiteCommands::saveRoomIaqData() {
  // The document is written whole: never over one that could not be read.
  if (!m_iaqRooms.writable()) co_return Sent::notSent(not_sent::kUnreadable);
  bj::object document = m_iaqRooms.document([this](const QString& id) {
    const auto point = m_model.pointData(id);
    const auto* usage = json::member(*point, "usage");
    return usage ? *usage : bj::value(nullptr);
  });
  co_return co_await m_requests._sendCommand(saveRequest(std::move(document)));
}

}  // namespace zelmo
