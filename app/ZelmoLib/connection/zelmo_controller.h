#pragma once
// The connection to the selected controller and the facade of every controller operation:
// pages call these methods, which hand the call to `ApiImpl` unchanged.
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <boost/json.hpp>
#include <chrono>
#include <memory>
#include <optional>
#include <vector>

#include <qcoro/qcorotask.h>

#include "ZelmoLib/api/api_impl.h"
#include "ZelmoLib/connection/outcome.h"
#include "ZelmoLib/link/zelmo_app_info.h"
#include "ZelmoLib/words/date_time_info.h"
#include "ZelmoLib/observable.h"
#include "app_export.h"

namespace zelmo {

class ConnectionState;
class InboundStream;
class ZelmoWs;
class WsLocal;
class WsCloud;
class DropLog;
class EquipmentCommands;
class AccountCommands;
class DocumentCommands;
class ProgramCommands;
class DataCommands;
class BillingCommands;
class SiteCommands;
template <class T>
class Completion;

using LogoutReason = Observable<QString>;
// The name of the connection state: "logout", "waiting" or "login".
using LoginStatus = Observable<QString>;

class ZELMO_EXPORT ZelmoController : public QObject {
  Q_OBJECT
 public:
  static constexpr const char* kAppVersion = ZelmoAppInfo::kAppVersion;

  // Identity taken from a stored controller entry.
  struct Identity {
    QString macaddr;
    QString ipaddr;
    QString model;
    QString version;
    QString name;
    bool cloud = false;
    QString url;
  };

  ZelmoController(Identity identity, LogoutReason& logoutReason, DateTimeInfo& clock, QObject* parent = nullptr);
  ~ZelmoController() override;

  // Identity from a stored entry: "localname" when present, else "name"; cloud false and
  // url "" when absent.
  static Identity identityFromEntry(const boost::json::object& entry);

  // The command services, by family: pages reach them directly.
  EquipmentCommands& equipment() { return *m_equipment; }
  AccountCommands& accounts() { return *m_accounts; }
  DocumentCommands& documents() { return *m_documents; }
  ProgramCommands& programs() { return *m_programs; }
  DataCommands& data() { return *m_data; }
  BillingCommands& billing() { return *m_billing; }
  SiteCommands& sites() { return *m_sites; }

  const Identity& identity() const { return m_identity; }
  ApiImpl& api() { return *m_api; }
  const ApiImpl& api() const { return *m_api; }
  LogoutReason& logoutReason() { return m_logoutReason; }
  DateTimeInfo& clock() { return m_clock; }

  // The relay key of the controller's MAC address (see `WsCloud::relayKeyFor`).
  QString hwKey() const;

  // Controller information: "macaddr", "ipaddr", "name", "model", "appVer", "version",
  // "cloud", "url" (of the entered site while one is entered).
  boost::json::object controllerInfo() const;
  bool isAvailable(const QString& feature) const;
  QString accountClass() const { return m_api->accountClass(); }
  QString accountId() const;
  bool allowSpOp() const { return m_api->allowSpOp(); }
  bool allowModeOp() const { return m_api->allowModeOp(); }
  void setAccountInfo(const boost::json::object& loginReply) { m_api->setAccountInfo(loginReply); }
  QStringList favoriteDevice() const { return m_api->favoriteDevice(); }
  QStringList favoriteGroup() const { return m_api->favoriteGroup(); }
  QStringList favoriteScene() const { return m_api->favoriteScene(); }

  // ==== Command set II: data queries, QOR settings and bills, multi-site manager, =======
  // ==== guest rooms and indoor air quality (forwarders of `ApiImpl`) ===================
  QCoro::Task<boost::json::object> getTrendData(int fy, int fm, int fd, int fh, int fmin, int ty, int tm, int td,
                                                int th, int tmin, boost::json::array points) {
    return m_api->getTrendData(fy, fm, fd, fh, fmin, ty, tm, td, th, tmin, std::move(points));
  }
  QCoro::Task<boost::json::array> getPointListTrend() { return m_api->getPointListTrend(); }
  QCoro::Task<boost::json::object> getQorData(int fy, int fm, int fd, int ty, int tm, int td, QStringList points) {
    return m_api->getQorData(fy, fm, fd, ty, tm, td, std::move(points));
  }
  QCoro::Task<QStringList> getPointListQor() { return m_api->getPointListQor(); }
  QCoro::Task<boost::json::object> getDailyEnergyData(int year, int month, int day, QStringList meters) {
    return m_api->getDailyEnergyData(year, month, day, std::move(meters));
  }
  QCoro::Task<boost::json::object> getMonthlyEnergyData(int fy, int fm, int fd, int ty, int tm, int td,
                                                        QStringList meters) {
    return m_api->getMonthlyEnergyData(fy, fm, fd, ty, tm, td, std::move(meters));
  }
  QCoro::Task<boost::json::object> getYearlyEnergyData(int fy, int fm, int fd, int ty, int tm, int td,
                                                       QStringList meters) {
    return m_api->getYearlyEnergyData(fy, fm, fd, ty, tm, td, std::move(meters));
  }
  QCoro::Task<boost::json::object> getDailyOpReportData(int year, int month, int day, QStringList points) {
    return m_api->getDailyOpReportData(year, month, day, std::move(points));
  }
  QCoro::Task<boost::json::object> getMonthlyOpReportData(int fy, int fm, int fd, int ty, int tm, int td,
                                                          QStringList points) {
    return m_api->getMonthlyOpReportData(fy, fm, fd, ty, tm, td, std::move(points));
  }
  QCoro::Task<boost::json::object> getYearlyOpReportData(int fy, int fm, int fd, int ty, int tm, int td,
                                                         QStringList points) {
    return m_api->getYearlyOpReportData(fy, fm, fd, ty, tm, td, std::move(points));
  }
  QCoro::Task<boost::json::object> getTotalOpTime(QStringList points) { return m_api->getTotalOpTime(std::move(points)); }
  QCoro::Task<std::optional<boost::json::object>> readOpReportData(ApiImpl::OpTimeSpan span, int fy, int fm, int fd,
                                                                   int ty, int tm, int td, QStringList points) {
    return m_api->readOpReportData(span, fy, fm, fd, ty, tm, td, std::move(points));
  }
  QCoro::Task<boost::json::object> getErrReportDailyData(int year, int month, int day) {
    return m_api->getErrReportDailyData(year, month, day);
  }
  QCoro::Task<boost::json::object> getErrReportMonthlyData(int fy, int fm, int fd, int ty, int tm, int td) {
    return m_api->getErrReportMonthlyData(fy, fm, fd, ty, tm, td);
  }
  // None when the request is refused or the reply holds no "data" map.
  QCoro::Task<std::optional<boost::json::object>> readErrReportDailyData(int year, int month, int day) {
    return m_api->readErrReportDailyData(year, month, day);
  }
  QCoro::Task<std::optional<boost::json::object>> readErrReportMonthlyData(int fy, int fm, int fd, int ty, int tm,
                                                                           int td) {
    return m_api->readErrReportMonthlyData(fy, fm, fd, ty, tm, td);
  }
  QCoro::Task<boost::json::array> readHistory(int year, int month, int day) {
    return m_api->readHistory(year, month, day);
  }
  QCoro::Task<std::optional<boost::json::array>> readHistoryChecked(int year, int month, int day) {
    return m_api->readHistoryChecked(year, month, day);
  }
  static QString timeStamp(const QDateTime& t) { return ApiImpl::timeStamp(t); }

  QCoro::Task<boost::json::object> loadPriceInfo() { return m_api->loadPriceInfo(); }
  QCoro::Task<bool> savePriceInfo(QString currency, boost::json::object weekday1, boost::json::object weekday2,
                                  boost::json::object weekday3, boost::json::object weekday4,
                                  boost::json::object weekday5, boost::json::object holiday1,
                                  boost::json::object holiday2, boost::json::object holiday3,
                                  boost::json::object holiday4, boost::json::object holiday5) {
    return m_api->savePriceInfo(std::move(currency), std::move(weekday1), std::move(weekday2), std::move(weekday3),
                                std::move(weekday4), std::move(weekday5), std::move(holiday1), std::move(holiday2),
                                std::move(holiday3), std::move(holiday4), std::move(holiday5));
  }
  QCoro::Task<boost::json::object> loadHolidayCalendar() { return m_api->loadHolidayCalendar(); }
  QCoro::Task<bool> saveHolidayCalendar(boost::json::array dow, boost::json::object date, boost::json::object week) {
    return m_api->saveHolidayCalendar(std::move(dow), std::move(date), std::move(week));
  }
  QCoro::Task<boost::json::object> loadTenantInfo() { return m_api->loadTenantInfo(); }
  QCoro::Task<bool> saveTenantInfo(boost::json::object tenants) { return m_api->saveTenantInfo(std::move(tenants)); }
  QCoro::Task<boost::json::object> loadOwnerInfo() { return m_api->loadOwnerInfo(); }
  // Named members: saveOwnerInfo({.name = ..., .tel = ...}); members left out travel as null.
  QCoro::Task<bool> saveOwnerInfo(qor::OwnerInfo owner) { return m_api->saveOwnerInfo(std::move(owner)); }
  QCoro::Task<boost::json::object> loadReportSettings() { return m_api->loadReportSettings(); }
  // Checked loads: none when the read failed, so that what could not be read is never saved.
  QCoro::Task<std::optional<boost::json::object>> loadPriceInfoChecked() { return m_api->loadPriceInfoChecked(); }
  QCoro::Task<std::optional<boost::json::object>> loadHolidayCalendarChecked() {
    return m_api->loadHolidayCalendarChecked();
  }
  QCoro::Task<std::optional<boost::json::object>> loadTenantInfoChecked() { return m_api->loadTenantInfoChecked(); }
  QCoro::Task<std::optional<boost::json::object>> loadOwnerInfoChecked() { return m_api->loadOwnerInfoChecked(); }
  QCoro::Task<std::optional<boost::json::object>> loadReportSettingsChecked() {
    return m_api->loadReportSettingsChecked();
  }
  QCoro::Task<std::optional<QStringList>> getPointListQorChecked() { return m_api->getPointListQorChecked(); }
  // Named members: saveReportSettings({.startMonth = ..., .startDay = ..., ...}).
  QCoro::Task<bool> saveReportSettings(qor::ReportSettings s) {
    return m_api->saveReportSettings(s.startMonth, s.startDay, s.isShowEnergyCategories, s.isEnergyGeneratorEnabled,
                                     s.isWaterConsumptionEnabled, s.isRecycledWaterEnabled, std::move(s.energy),
                                     std::move(s.energyGenerator), std::move(s.waterConsumption),
                                     std::move(s.recycledWater));
  }
  QCoro::Task<boost::json::object> getBillData(QList<int> from, QList<int> to, QString tenant) {
    return m_api->getBillData(std::move(from), std::move(to), std::move(tenant));
  }

  // The new site gets no tile targets.
  QCoro::Task<bool> addSite(QString mac, QString account, QString passwd, QString name, QString location,
                            std::optional<int> size = std::nullopt) {
    return m_api->addSite(std::move(mac), std::move(account), std::move(passwd), std::move(name), std::move(location),
                          size);
  }
  QCoro::Task<bool> modifySite(QString siteId, QString mac, QString account, QString passwd, QString name,
                               QString location, std::optional<int> size = std::nullopt,
                               std::optional<QString> tempTarg = std::nullopt,
                               std::optional<QString> valTarg = std::nullopt) {
    return m_api->modifySite(std::move(siteId), std::move(mac), std::move(account), std::move(passwd), std::move(name),
                             std::move(location), size, std::move(tempTarg), std::move(valTarg));
  }
  QCoro::Task<bool> deleteSite(QString siteId) { return m_api->deleteSite(std::move(siteId)); }
  QCoro::Task<boost::json::object> loadMsmReportSettings() { return m_api->loadMsmReportSettings(); }
  // Sent with the current language code of the local settings.
  QCoro::Task<bool> saveMsmReportSettings(QStringList mailAddr, int reportDay);
  QCoro::Task<bool> sendTestReport() { return m_api->sendTestReport(); }

  QCoro::Task<bool> rentOperation(QString unitId, QString operation) {
    return m_api->rentOperation(std::move(unitId), std::move(operation));
  }
  QCoro::Task<bool> deleteUnit(QString unitId) { return m_api->deleteUnit(std::move(unitId)); }
  QCoro::Task<boost::json::object> getMasterGuestRoomControlParam() { return m_api->getMasterGuestRoomControlParam(); }
  QCoro::Task<bool> setMasterGuestRoomControlParam(boost::json::object params) {
    return m_api->setMasterGuestRoomControlParam(std::move(params));
  }

  QCoro::Task<QStringList> loadRoomIaqData() { return m_api->loadRoomIaqData(); }
  QStringList roomIaqList() const { return m_api->roomIaqList(); }
  const boost::json::object* roomIaqData(const QString& key) const { return m_api->roomIaqData(key); }
  QCoro::Task<IaqRoomAdded> addRoomIaq(QString name, boost::json::object data) {
    return m_api->addRoomIaq(std::move(name), std::move(data));
  }
  QCoro::Task<bool> modifyRoomIaq(QString key, QString name, boost::json::object data) {
    return m_api->modifyRoomIaq(std::move(key), std::move(name), std::move(data));
  }
  QCoro::Task<bool> deleteRoomIaq(QString key) { return m_api->deleteRoomIaq(std::move(key)); }
  bool roomIaqReadable() const { return m_api->roomIaqReadable(); }
  // ==== end of command set II ==========================================================

  // Whether `word` is one of the function-command families, whose replies wait under
  // word + sub-command.
  static bool isFunctionFamily(std::string_view word);
  // The key a request waits under: the command word, followed by the sub-command for
  // the function-command families.
  static std::string replyKey(const boost::json::array& message);
  // The key of a request made for an entered site and of that site's replies: the site's
  // reply of another site never completes it.
  static std::string siteReplyKey(const QString& site, const std::string& key);

  // Sends a request and waits for its reply: answered with the reply message; not sent
  // ("offline") when no ready link took it; unknown when it went out and no answer came
  // ("timeout", after which the carrying link is closed, or "link_lost" when the link was
  // lost, closed or reset or the state left ready while it waited). Refusals are read from
  // the reply by the send routines of `ApiImpl`.
  QCoro::Task<Outcome<boost::json::array>> sendSync(boost::json::array message);

  // The connection state's name, watched by pages for their disconnected mark.
  LoginStatus& loginStatus() { return m_loginStatus; }

  // Credentials of the last login, kept for reconnections.
  const QString& accountName() const { return m_accountName; }
  // The password the next reconnection logs in with, after the account's password changed.
  void setPassword(const QString& password) {
    m_password = password;
    m_passwordBefore.reset();
  }
  // After a password change without answer the controller may hold either password: the
  // next logins try `fresh` first and, when it is refused, the one used so far. The first
  // login that succeeds settles it (`passwordSettled`).
  void tryNewPassword(const QString& fresh);
  // Whether a changed password waits for a login to prove it.
  bool passwordUnsure() const { return m_passwordBefore.has_value(); }

  // Site mode: the entered site of a multi-site manager (none when no site is entered).
  const std::optional<QString>& siteId() const { return m_siteId; }

  // ==== Command set: operation, accounts, favourites, groups, scenes, documents =======
  // Forwarders of `ApiImpl`: the same names, arguments and results.
  QCoro::Task<bool> operate(QString pointId, boost::json::object attrs) {
    return m_api->operate(std::move(pointId), std::move(attrs));
  }
  QCoro::Task<bool> groupOperate(QString groupId, boost::json::object attrs) {
    return m_api->groupOperate(std::move(groupId), std::move(attrs));
  }
  QCoro::Task<bool> executeScene(QString sceneId) { return m_api->executeScene(std::move(sceneId)); }

  QCoro::Task<boost::json::object> getAccountList() { return m_api->getAccountList(); }
  QCoro::Task<std::optional<boost::json::object>> readAccountList() { return m_api->readAccountList(); }
  // "user_reg" is always granted to a new account, whatever its class: account commands
  // are refused to a "User" by its class, and the right is never sent again on modify.
  QCoro::Task<QString> addAccount(AccountFields account) {
    account.userReg = true;
    return m_api->addAccount(std::move(account));
  }
  // Without `account.passwd` the account keeps its password.
  QCoro::Task<QString> modifyAccount(QString accountId, AccountFields account) {
    return m_api->modifyAccount(std::move(accountId), std::move(account));
  }
  QCoro::Task<QString> deleteAccount(QString name) { return m_api->deleteAccount(std::move(name)); }
  QCoro::Task<QString> changePassword(PasswordChange change) { return m_api->changePassword(std::move(change)); }

  QCoro::Task<bool> updateFavorite() { return m_api->updateFavorite(); }
  QCoro::Task<QString> setFavorite(QString name, FavoriteLists lists) {
    return m_api->setFavorite(std::move(name), std::move(lists));
  }

  QCoro::Task<bool> addGroup(GroupDefinition group) { return m_api->addGroup(std::move(group)); }
  QCoro::Task<bool> modifyGroup(QString groupId, GroupDefinition group) {
    return m_api->modifyGroup(std::move(groupId), std::move(group));
  }
  QCoro::Task<bool> deleteGroup(QString groupId) { return m_api->deleteGroup(std::move(groupId)); }

  QCoro::Task<bool> addScene(SceneDefinition scene) { return m_api->addScene(std::move(scene)); }
  QCoro::Task<bool> modifyScene(QString sceneId, SceneChange scene) {
    return m_api->modifyScene(std::move(sceneId), std::move(scene));
  }
  QCoro::Task<bool> deleteScene(QString sceneId) { return m_api->deleteScene(std::move(sceneId)); }

  QCoro::Task<boost::json::value> readJsonFile(QString name) { return m_api->readJsonFile(std::move(name)); }
  QCoro::Task<std::optional<boost::json::value>> readJsonDocument(QString name) {
    return m_api->readJsonDocument(std::move(name));
  }
  QCoro::Task<bool> saveJsonFile(QString name, boost::json::object data) {
    return m_api->saveJsonFile(std::move(name), std::move(data));
  }
  QCoro::Task<std::optional<QString>> loadImage(QString name) { return m_api->loadImage(std::move(name)); }
  QCoro::Task<QString> getTempUnit() { return m_api->getTempUnit(); }
  QCoro::Task<bool> isLatest() { return m_api->isLatest(); }
  QCoro::Task<bool> update() { return m_api->update(); }

  // ==== Command set: programs ===========================================================
  QCoro::Task<boost::json::object> getScheduleSettings() { return m_api->getScheduleSettings(); }
  QCoro::Task<std::optional<boost::json::object>> readScheduleSettings() { return m_api->readScheduleSettings(); }
  QCoro::Task<boost::json::object> addScheduleProgram(ScheduleProgram program) {
    return m_api->addScheduleProgram(std::move(program));
  }
  QCoro::Task<bool> modifyScheduleProgram(QString programId, bool exec, ScheduleProgram program) {
    return m_api->modifyScheduleProgram(std::move(programId), exec, std::move(program));
  }
  QCoro::Task<bool> deleteScheduleProgram(QString programId) {
    return m_api->deleteScheduleProgram(std::move(programId));
  }
  QCoro::Task<bool> enableScheduleProgram(QString programId, bool enable) {
    return m_api->enableScheduleProgram(std::move(programId), enable);
  }
  QCoro::Task<boost::json::object> addActions(SchedulePattern pattern) { return m_api->addActions(std::move(pattern)); }
  QCoro::Task<bool> modifyActions(QString patternId, SchedulePattern pattern) {
    return m_api->modifyActions(std::move(patternId), std::move(pattern));
  }
  QCoro::Task<bool> deleteActions(QString patternId) { return m_api->deleteActions(std::move(patternId)); }
  QCoro::Task<boost::json::object> addCalendar(ScheduleCalendar calendar) {
    return m_api->addCalendar(std::move(calendar));
  }
  QCoro::Task<bool> modifyCalendar(QString calendarId, ScheduleCalendar calendar) {
    return m_api->modifyCalendar(std::move(calendarId), std::move(calendar));
  }
  QCoro::Task<bool> deleteCalendar(QString calendarId) { return m_api->deleteCalendar(std::move(calendarId)); }

  QCoro::Task<boost::json::object> getInterlockSettings() { return m_api->getInterlockSettings(); }
  QCoro::Task<boost::json::object> addInterlockProgram(InterlockProgram program) {
    return m_api->addInterlockProgram(std::move(program));
  }
  QCoro::Task<bool> modifyInterlockProgram(QString programId, InterlockProgram program) {
    return m_api->modifyInterlockProgram(std::move(programId), std::move(program));
  }
  QCoro::Task<bool> deleteInterlockProgram(QString programId) {
    return m_api->deleteInterlockProgram(std::move(programId));
  }
  QCoro::Task<bool> enableInterlockProgram(QString programId, bool enable) {
    return m_api->enableInterlockProgram(std::move(programId), enable);
  }

  QCoro::Task<boost::json::object> getEmergencyStopSettings() { return m_api->getEmergencyStopSettings(); }
  QCoro::Task<boost::json::object> addEmergencyStopProgram(EmergencyStopProgram program) {
    return m_api->addEmergencyStopProgram(std::move(program));
  }
  QCoro::Task<bool> modifyEmergencyStopProgram(QString programId, bool exec, EmergencyStopProgram program) {
    return m_api->modifyEmergencyStopProgram(std::move(programId), exec, std::move(program));
  }
  QCoro::Task<bool> deleteEmergencyStopProgram(QString programId) {
    return m_api->deleteEmergencyStopProgram(std::move(programId));
  }
  QCoro::Task<bool> enableEmergencyStopProgram(QString programId, bool enable) {
    return m_api->enableEmergencyStopProgram(std::move(programId), enable);
  }

  QCoro::Task<boost::json::object> getChangeOverSettings() { return m_api->getChangeOverSettings(); }
  QCoro::Task<boost::json::object> addChangeOverProgram(ChangeoverProgram program) {
    return m_api->addChangeOverProgram(std::move(program));
  }
  QCoro::Task<bool> modifyChangeOverProgram(QString groupId, bool enable, ChangeoverProgram program) {
    return m_api->modifyChangeOverProgram(std::move(groupId), enable, std::move(program));
  }
  QCoro::Task<bool> deleteChangeOverProgram(QString groupId) {
    return m_api->deleteChangeOverProgram(std::move(groupId));
  }
  QCoro::Task<bool> enableChangeOverProgram(QString groupId, bool enable) {
    return m_api->enableChangeOverProgram(std::move(groupId), enable);
  }
  // ==== end of the command set of operation, accounts, groups, scenes and programs ======

  // ==== Site mode ========================================================================
  // Enters a site with its record, its controller's information and its point list,
  // groups and scenes; the result is whether its data was loaded. The site counts as
  // entered either way.
  QCoro::Task<bool> startSiteCommandMode(QString siteId);
  // Enters a site for commands only: nothing is loaded and the site record stays.
  QCoro::Task<void> setSiteForCommand(QString siteId);
  // The information of a site's controller, asked of the manager itself; {} on failure.
  QCoro::Task<boost::json::object> siteControllerInfo(QString siteId) {
    return m_api->siteControllerInfo(std::move(siteId));
  }
  // Leaves the site; its maps are kept but no longer consulted.
  void endSiteCommandMode() { m_siteId.reset(); }
  // The manager's record of the entered site ("account" is read) and the information of
  // the site's controller ("functions", "account_id" are read).
  const boost::json::object& siteRecord() const { return m_siteRecord; }
  const boost::json::object& siteControllerData() const { return m_siteControllerInfo; }
  // ==== end of site mode =================================================================
  // ==== Data model (forwarded to ApiImpl unchanged) ======================================
  void createPointList(boost::json::value points);
  void handleGroupData(boost::json::value reply);
  void handleSceneData(boost::json::value reply);
  void createSiteList(boost::json::value sites);
  void cos(const boost::json::value& push);
  void rte_cos(const boost::json::value& push);
  void updateSiteState(const boost::json::value& push);
  std::shared_ptr<const boost::json::object> pointData(const QString& id) const;
  // Whether the point list holds a point with information, by its id as a reply spells it.
  bool hasPoint(std::string_view id) const;
  // The same for ids asked in the point list's order: `hint` is the caller's place in the
  // list, 0 at first (a faster walk over a reply for every point).
  bool hasPoint(std::string_view id, std::size_t& hint) const;
  QStringList pointIdList() const;
  boost::json::object groupData(const QString& id) const;
  QStringList groupIdList() const;
  boost::json::object sceneData(const QString& id) const;
  QStringList sceneIdList() const;
  bool scenesUnread() const;
  boost::json::object getSiteList() const;
  QStringList siteIdList() const;
  QStringList unitNameList() const;
  boost::json::object getUnitStatus(const QString& id) const;
  StateMap getRtEnergyData() const;
  QCoro::Task<bool> updateGroup();
  QCoro::Task<bool> updateScene();
  QCoro::Task<bool> initSiteData();
  QCoro::Task<bool> initUnitStatus();
  QCoro::Task<bool> initRtData();
  QCoro::Task<boost::json::object> getPointList();
  QCoro::Task<boost::json::object> getSite(QString site);
  QCoro::Task<boost::json::object> tempTargetList(QString site);
  QCoro::Task<boost::json::object> valueTargetList(QString site);
  // State holders: the notifier registered for the identifier, or the registry's default.
  std::shared_ptr<PointStatus> getPointStatusProvider(const QString& id) const;
  std::shared_ptr<GroupStatus> getGroupStatusProvider(const QString& id) const;
  std::shared_ptr<UnitStatus> getUnitStatusProvider(const QString& id) const;
  std::shared_ptr<SiteStatus> getSiteStatusProvider(const QString& id) const;
  std::shared_ptr<RtEnergyStatus> getRtEnergyStatusProvider() const;
  // ==== end of data model ================================================================
  // ==== Connection life cycle ==========================================================
  // Keeps the credentials and, when logged out, starts logging in; completes with true
  // once the controller's lists are loaded ("login"), false once logged out.
  QCoro::Task<bool> login(QString accountName, QString password);
  // Logs out; `message` becomes the logout reason ("" for a logout by the user).
  void logout(const QString& message = {});
  // A new connection attempt: a new inbound stream and new links.
  void connectController();
  // Given values replace the identity fields; then the controller's own information is
  // stored with the registered controllers.
  struct InfoUpdate {
    std::optional<bool> cloud;
    std::optional<QString> ipaddr;
    std::optional<QString> model;
    std::optional<QString> name;
    std::optional<QString> url;
    std::optional<QString> version;
  };
  // Takes the data of the first "OK" login reply and makes `from`, the link that delivered
  // it, the active link. False (nothing changed) when `from` is no link of this attempt.
  // `proven`: what that link's key exchange said, stored now that the login on the same
  // link proved it (the login reply's own values win).
  bool loggedin(const boost::json::array& frame, ZelmoWs* from, InfoUpdate proven = {});
  // One link of the attempt ended; true when no link of the attempt is left.
  bool connectionFailed(const QString& kind);
  // Disposes both links and closes the stream; a non-empty `message` becomes the reason.
  void closeConnection(const QString& message = {});
  // Writes a message on the active link without waiting for a reply; nothing without one.
  void send(const boost::json::array& message);
  // A relay address that differs from the one kept is logged as a warning: later logins
  // go there.
  QCoro::Task<bool> updateControllerInfo(InfoUpdate update);

  // Whether this controller is the multi-site manager model (it loads a site list).
  bool isMultiSiteManager() const;

  // Site wrapping of requests: ["msm", [site, message]], and the inner reply back.
  static boost::json::array wrapForSite(boost::json::array message, const QString& site);
  static std::optional<boost::json::array> unwrapSiteReply(const boost::json::array& reply);

  // Used by the connection states.
  ConnectionState& state() const { return *m_state; }
  // A login was refused: when it tried the new password of an unanswered change, the next
  // attempt takes the password used before it, and true.
  bool fallBackPassword();
  void _logout(const QString& reason);
  // Runs `connectController` after `delay`; one reconnection is pending at most.
  void delayLogin(std::chrono::milliseconds delay);
  bool reconnectPending() const { return m_reconnectTimer->isActive(); }
  // While the lists load: the next list was requested and gets the reply time-out.
  void listRequested();
  ZelmoWs* activeLink() const;
  QString activeLinkKind() const;
  WsLocal* localLink() const;
  WsCloud* cloudLink() const;

  // The connection states hand the lists loaded at login and the pushes to the data
  // model's forwarders above, which announce each hand-over with `handedToModel`.

 Q_SIGNALS:
  // Emitted by each hand-over above with its own name and the payload.
  void handedToModel(const QString& call, const boost::json::value& payload);
  // The lists of a login are loaded and the status holders made anew; whoever follows a
  // status holder asks for it again.
  void listsReloaded();
  // A login proved the password of an unanswered change (`tryNewPassword`): `password` is
  // the one that worked, `changed` whether that is the new one.
  void passwordSettled(const QString& password, bool changed);

 private:
  void initConnection();
  void teardownConnection();
  // The listeners of the inbound stream: frames the peers sent, and the links' own events.
  void _dispatch(const boost::json::array& frame, zelmo::ZelmoWs* from);
  void _dispatchEvent(const boost::json::array& event, zelmo::ZelmoWs* from);
  bool fromCurrentLink(ZelmoWs* from) const;
  void handOn(const boost::json::array& frame, ZelmoWs* from, bool event);
  void setState(std::shared_ptr<ConnectionState> next);
  void onReconnectTimer();
  void onListTimeout();
  bool isReplaced() const;
  void disposeLinks();
  void retireLink(ZelmoWs* link);

 public:
  // The log of frames the connection states drop as no answer.
  DropLog& replyDrops() { return *m_replyDrops; }

 private:

  std::shared_ptr<ConnectionState> m_state;
  QPointer<InboundStream> m_stream;
  QPointer<WsLocal> m_localLink;
  QPointer<WsCloud> m_cloudLink;
  QPointer<ZelmoWs> m_activeLink;
  std::vector<QPointer<ZelmoWs>> m_retiredLinks;
  QTimer* m_reconnectTimer = nullptr;
  QTimer* m_listTimer = nullptr;
  std::vector<std::shared_ptr<Completion<bool>>> m_loginWaiters;
  bool m_wasCurrent = false;
  // Frames that are no answer (a word without its data) are dropped with one line a second.
  std::unique_ptr<DropLog> m_replyDrops;
  // ==== end of the connection life cycle ===============================================

 private:
  Identity m_identity;
  LogoutReason& m_logoutReason;
  DateTimeInfo& m_clock;
  std::optional<QString> m_siteId;
  boost::json::object m_siteControllerInfo;
  boost::json::object m_siteRecord;
  QString m_accountName;
  QString m_password;
  // The password used before an unanswered change, until a login settles which one holds.
  std::optional<QString> m_passwordBefore;
  QString m_passwordTried;
  std::optional<QString> m_uuid;
  LoginStatus m_loginStatus{QStringLiteral("logout")};
  std::unique_ptr<ApiImpl> m_api;
  std::unique_ptr<EquipmentCommands> m_equipment;
  std::unique_ptr<AccountCommands> m_accounts;
  std::unique_ptr<DocumentCommands> m_documents;
  std::unique_ptr<ProgramCommands> m_programs;
  std::unique_ptr<DataCommands> m_data;
  std::unique_ptr<BillingCommands> m_billing;
  std::unique_ptr<SiteCommands> m_sites;
};

}  // namespace zelmo
