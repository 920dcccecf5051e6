#pragma once
// The controller's command set and in-memory data behind `ZelmoController`.
//
// Every operation returns a boolean, a map (empty on failure), a list (empty on failure) or
// a result word; a request that went out and got no answer throws `RequestUnanswered`.
#include <QDateTime>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <boost/json.hpp>
#include <memory>
#include <optional>

#include <qcoro/qcorotask.h>

#include "ZelmoLib/api/command_args.h"
#include "ZelmoLib/api/iaq_rooms.h"
#include "ZelmoLib/observable.h"
#include "ZelmoLib/api/qor_forms.h"
#include "ZelmoLib/connection/outcome.h"
#include "ZelmoLib/connection/request_timeout.h"
#include "app_export.h"

namespace zelmo {

class ZelmoController;
class PointStatus;
class GroupStatus;
class UnitStatus;
class SiteStatus;
class RtEnergyStatus;
class PointStatusProvider;
class GroupStatusProvider;
class UnitStatusProvider;
class SiteStatusProvider;
class RtEnergyStatusProvider;
template <class T>
class StatusRegistry;

class ZELMO_EXPORT ApiImpl : public QObject {
  Q_OBJECT
 public:
  explicit ApiImpl(ZelmoController& controller);
  ~ApiImpl() override;

  ZelmoController& controller() { return m_controller; }

  // ---- Account information of the current login -------------------------------------
  void setAccountInfo(const boost::json::object& loginReply);
  bool isAvailable(const QString& feature) const;
  const QString& accountClass() const { return m_accountClass; }
  const QString& accountId() const { return m_accountId; }
  // Learns the own account id (from a scene's owner) while it is still unknown.
  void learnAccountId(const QString& id);
  bool allowSpOp() const;
  bool allowModeOp() const;
  const boost::json::object& rights() const { return m_rights; }
  const boost::json::object& functions() const { return m_functions; }
  const boost::json::object& favorites() const { return m_favorites; }
  boost::json::object& favoritesMut() { return m_favorites; }
  // The favourites the controller gave or took; they count as read.
  void takeFavorites(boost::json::object favorites);
  // The last favourite read was not answered: the favourites held may not be the controller's.
  void markFavoritesUnread() { m_favoritesUnread = true; }
  QStringList favoriteDevice() const;
  QStringList favoriteGroup() const;
  QStringList favoriteScene() const;

  // ==== Command set II: data queries, QOR settings and bills, multi-site manager, =======
  // ==== guest rooms and indoor air quality =============================================
  // Data queries ("data" family). Each needs its feature word and otherwise answers with
  // its empty result without sending; periods and point lists are sent as given.
  // Point id -> attribute -> one slot [stamp, value] per 5 minutes from the start up to
  // excluding the end; a slot the controller did not report stays [stamp, null].
  QCoro::Task<boost::json::object> getTrendData(int fy, int fm, int fd, int fh, int fmin, int ty, int tm, int td,
                                                int th, int tmin, boost::json::array points);
  QCoro::Task<boost::json::array> getPointListTrend();
  // Sent in batches of 64 points, one after the other; any failed batch fails the call.
  QCoro::Task<boost::json::object> getQorData(int fy, int fm, int fd, int ty, int tm, int td, QStringList points);
  QCoro::Task<QStringList> getPointListQor();
  // Meter id -> 24 hourly readings; {} when the read fails.
  QCoro::Task<boost::json::object> getDailyEnergyData(int year, int month, int day, QStringList meters);
  // Meter id -> day key -> reading, every day of the period present.
  QCoro::Task<boost::json::object> getMonthlyEnergyData(int fy, int fm, int fd, int ty, int tm, int td,
                                                        QStringList meters);
  // Meter id -> month key -> reading; the first month is the one after the start month
  // when the period starts on day 16 or later.
  QCoro::Task<boost::json::object> getYearlyEnergyData(int fy, int fm, int fd, int ty, int tm, int td,
                                                       QStringList meters);
  QCoro::Task<boost::json::object> getDailyOpReportData(int year, int month, int day, QStringList points);
  QCoro::Task<boost::json::object> getMonthlyOpReportData(int fy, int fm, int fd, int ty, int tm, int td,
                                                          QStringList points);
  QCoro::Task<boost::json::object> getYearlyOpReportData(int fy, int fm, int fd, int ty, int tm, int td,
                                                         QStringList points);
  QCoro::Task<boost::json::object> getTotalOpTime(QStringList points);
  // The four operation-time queries above, checked: none when the read failed (refused, no
  // "data" map), told apart from a period without operation.
  enum class OpTimeSpan { Day, Month, Year, Lifetime };
  QCoro::Task<std::optional<boost::json::object>> readOpReportData(OpTimeSpan span, int fy, int fm, int fd, int ty,
                                                                   int tm, int td, QStringList points);
  QCoro::Task<boost::json::object> getErrReportDailyData(int year, int month, int day);
  QCoro::Task<boost::json::object> getErrReportMonthlyData(int fy, int fm, int fd, int ty, int tm, int td);
  // As the two above, but a refused request or a reply without a "data" map gives none, so
  // that an unread site is told from a site without errors.
  QCoro::Task<std::optional<boost::json::object>> readErrReportDailyData(int year, int month, int day);
  QCoro::Task<std::optional<boost::json::object>> readErrReportMonthlyData(int fy, int fm, int fd, int ty, int tm,
                                                                           int td);
  QCoro::Task<boost::json::array> readHistory(int year, int month, int day);
  // As `readHistory`, but a failed read gives none, told apart from a day without records.
  QCoro::Task<std::optional<boost::json::array>> readHistoryChecked(int year, int month, int day);
  // "yyyyMMddHHmm" of a local date and time.
  static QString timeStamp(const QDateTime& t);

  // QOR settings and bills ("bill" family; the report settings in "data").
  QCoro::Task<boost::json::object> loadPriceInfo();
  QCoro::Task<bool> savePriceInfo(QString currency, boost::json::object weekday1, boost::json::object weekday2,
                                  boost::json::object weekday3, boost::json::object weekday4,
                                  boost::json::object weekday5, boost::json::object holiday1,
                                  boost::json::object holiday2, boost::json::object holiday3,
                                  boost::json::object holiday4, boost::json::object holiday5);
  QCoro::Task<boost::json::object> loadHolidayCalendar();
  QCoro::Task<bool> saveHolidayCalendar(boost::json::array dow, boost::json::object date, boost::json::object week);
  QCoro::Task<boost::json::object> loadTenantInfo();
  QCoro::Task<bool> saveTenantInfo(boost::json::object tenants);
  QCoro::Task<boost::json::object> loadOwnerInfo();
  QCoro::Task<bool> saveOwnerInfo(qor::OwnerInfo owner);
  QCoro::Task<boost::json::object> loadReportSettings();
  QCoro::Task<bool> saveReportSettings(int startMonth, int startDay, bool isShowEnergyCategories,
                                       bool isEnergyGeneratorEnabled, bool isWaterConsumptionEnabled,
                                       bool isRecycledWaterEnabled, boost::json::object energy,
                                       boost::json::object energyGenerator, boost::json::object waterConsumption,
                                       boost::json::object recycledWater);
  // The same loads, checked: none when the read failed (no answer, refused, another form),
  // so that a page that saves what it loaded never saves over what it could not read. An
  // empty answer is an empty map (list); without "qor"/"qor_billing" nothing is sent.
  QCoro::Task<std::optional<boost::json::object>> loadPriceInfoChecked();
  QCoro::Task<std::optional<boost::json::object>> loadHolidayCalendarChecked();
  QCoro::Task<std::optional<boost::json::object>> loadTenantInfoChecked();
  QCoro::Task<std::optional<boost::json::object>> loadOwnerInfoChecked();
  QCoro::Task<std::optional<boost::json::object>> loadReportSettingsChecked();
  QCoro::Task<std::optional<QStringList>> getPointListQorChecked();
  // {} without sending unless both dates are [year, month, day].
  QCoro::Task<boost::json::object> getBillData(QList<int> from, QList<int> to, QString tenant);

  // Multi-site manager: its own commands, ["msm", [null, [command, argument]]].
  // Site changes need "Admin"; after a change the site list is read again.
  QCoro::Task<bool> addSite(QString mac, QString account, QString passwd, QString name, QString location,
                            std::optional<int> size);
  QCoro::Task<bool> modifySite(QString siteId, QString mac, QString account, QString passwd, QString name,
                               QString location, std::optional<int> size, std::optional<QString> tempTarg,
                               std::optional<QString> valTarg);
  QCoro::Task<bool> deleteSite(QString siteId);
  QCoro::Task<boost::json::object> loadMsmReportSettings();
  QCoro::Task<bool> saveMsmReportSettings(QStringList mailAddr, int reportDay, std::optional<QString> lang);
  QCoro::Task<bool> sendTestReport();
  // The information record of a site of the site list, shaped like `controllerInfo`; {}
  // for a site the list does not hold.
  boost::json::object getSiteInfo(const QString& siteId) const;

  // Guest rooms ("unit_manage" family).
  QCoro::Task<bool> rentOperation(QString unitId, QString operation);
  QCoro::Task<bool> deleteUnit(QString unitId);
  QCoro::Task<boost::json::object> getMasterGuestRoomControlParam();
  QCoro::Task<bool> setMasterGuestRoomControlParam(boost::json::object params);

  // Indoor-air-quality rooms over the controller's document. A read failure leaves no
  // rooms and refuses every change until a read succeeds; changes answer with the write's
  // result.
  QCoro::Task<QStringList> loadRoomIaqData();
  QStringList roomIaqList() const { return m_iaqRooms.keys(); }
  // The room entry {"name", "data"} itself, or null; valid until the rooms next change.
  const boost::json::object* roomIaqData(const QString& key) const { return m_iaqRooms.room(key); }
  // The new key, or why there is none: the name is taken, or nothing was read or the
  // write failed. A change the controller did not store is undone here too.
  QCoro::Task<IaqRoomAdded> addRoomIaq(QString name, boost::json::object data);
  QCoro::Task<bool> modifyRoomIaq(QString key, QString name, boost::json::object data);
  QCoro::Task<bool> deleteRoomIaq(QString key);
  QCoro::Task<bool> saveRoomIaqData();
  // Whether the room document was read (changes are refused until it is).
  bool roomIaqReadable() const { return m_iaqRooms.writable(); }

 private:
  // Sends a site change to the manager ("Admin" only) and reads the site list again when
  // it was accepted.
  QCoro::Task<bool> changeSite(boost::json::array message);
  // The controller's document: none when the read failed, null when there is none.
  QCoro::Task<std::optional<boost::json::value>> readIaqDocument();
  // Writes the document after a change; when it is not stored, the change is undone.
  QCoro::Task<bool> storeRoomChange(IaqRoomMap::Undo before);

  IaqRoomMap m_iaqRooms;

 public:
  // ==== end of command set II ==========================================================

  // ---- Send routines --------------------------------------------------------------
  // Every request goes through one of these; each gives the request's one outcome (see
  // `Outcome`). A reply of another form than the request's is refused as "bad_reply".
  // Answered when the reply has the request's word, its payload is an object, its "result"
  // is not "NG" and its first key is not "error" (else refused with "NG" or "error").
  QCoro::Task<Sent> sendCommand(boost::json::array message);
  // Answered when the reply body's word is the request's sub-command and its data is an
  // object whose "result" is not "NG". With `classCheck`, not sent ("no_right") unless the
  // account's class is "Admin".
  QCoro::Task<Sent> sendFuncCommand(boost::json::array message, bool classCheck = false);
  // The reply payload: an object of the request's word without "NG".
  QCoro::Task<Outcome<boost::json::object>> requestData(boost::json::array message);
  // The reply body's data: an object of the request's sub-command without "NG".
  QCoro::Task<Outcome<boost::json::object>> requestFuncData(boost::json::array message, bool classCheck = false);
  // The reply body's data: a list of the request's sub-command (a refusal comes as an object).
  QCoro::Task<Outcome<boost::json::array>> requestFuncDataList(boost::json::array message);
  // The reply body's data of a function command, whatever its form.
  QCoro::Task<Outcome<boost::json::value>> funcReply(boost::json::array message, bool classCheck);

  // The forms of before, kept for the callers that are not yet moved to the outcome; an
  // unknown outcome throws `RequestUnanswered`.
  static boost::json::array replyOrFail(const Outcome<boost::json::array>& reply);
  // True when the reply has the request's word, its payload's "result" is not "NG" and
  // the payload's first key is not "error".
  QCoro::Task<bool> _sendCommand(boost::json::array message);
  // True when the reply body's word is the request's sub-command and its data's "result"
  // is not "NG". With `classCheck`, a non-"Admin" account gives false without sending.
  QCoro::Task<bool> _sendFuncCommand(boost::json::array message, bool classCheck = false);
  // The reply payload when it is an object of the request's word without "NG"; else {}.
  QCoro::Task<boost::json::object> _requestData(boost::json::array message);
  // The reply body's data when it is an object of the request's sub-command without "NG".
  QCoro::Task<boost::json::object> _requestFuncData(boost::json::array message, bool classCheck = false);
  // As `_requestData` and `_requestFuncData` (without the class check), but a failed read
  // gives none, so that a refresh can tell it from a successful read of an empty list.
  QCoro::Task<std::optional<boost::json::object>> readData(boost::json::array message);
  QCoro::Task<std::optional<boost::json::object>> readFuncData(boost::json::array message);
  // `readFuncData`, with no answer in time read as a failed read.
  QCoro::Task<std::optional<boost::json::object>> readFuncDataChecked(boost::json::array message);
  // The reply body's data when it is a list of the request's sub-command; else [].
  QCoro::Task<boost::json::array> _requestFuncDataList(boost::json::array message);
  // As `_requestFuncDataList`, but a failed read gives none.
  QCoro::Task<std::optional<boost::json::array>> readFuncDataList(boost::json::array message);

  // A function-command message: [family, [sub-command]] or [family, [sub-command, argument]].
  static boost::json::array funcMessage(std::string_view family, std::string_view sub);
  static boost::json::array funcMessage(std::string_view family, std::string_view sub, boost::json::value argument);

  // Pieces of a message shared by the routines: element 0 as text, the sub-command of a
  // function or multi-site command, and the body [word, data] of a reply.
  static std::string wordOf(const boost::json::array& message);
  static std::string subCommandOf(const boost::json::array& request);
  static const boost::json::array* bodyOf(const boost::json::array& reply);

  // ==== Command set: operation, accounts, favourites, groups, scenes, documents =======
  // Names of groups, scenes, programs, patterns, calendars and accounts must have 1 to 50
  // characters; other names are refused without sending.
  static bool isValidName(const QString& name);

  // Sends ["op", {pointId: attrs}] after showing the request's non-status attributes in
  // the point's information; live state changes only with the controller's push.
  QCoro::Task<bool> operate(QString pointId, boost::json::object attrs);
  // Starts `operate` for every member except "Refrige" points at once, then reads their
  // replies: true when every member took it; false for an unknown group.
  QCoro::Task<bool> groupOperate(QString groupId, boost::json::object attrs);
  QCoro::Task<bool> executeScene(QString sceneId);

  // Favourites of the logged-in account (read and saved by `AccountCommands`).
  // Run after each group build: an account without favourite groups gets every group as
  // a favourite, saved to the controller without waiting. Never after a failed read.
  void applyFavoriteGroupRule();
  // Sends the save the favourite-group rule left for the ready state, if any.
  void saveRuleFavorites();

  QCoro::Task<bool> addGroup(GroupDefinition group);
  QCoro::Task<bool> modifyGroup(QString groupId, GroupDefinition group);
  QCoro::Task<bool> deleteGroup(QString groupId);

  QCoro::Task<bool> addScene(SceneDefinition scene);
  QCoro::Task<bool> modifyScene(QString sceneId, SceneChange scene);
  QCoro::Task<bool> deleteScene(QString sceneId);

 private:
  // A document that may be written over after the read: none when the read failed, null
  // when the controller has no such document. Only the rooms' code reads through it.
  QCoro::Task<std::optional<boost::json::value>> readJsonDocument(QString name);

 public:
  // ==== Command set: programs ===========================================================
  // Each family needs its feature word and the class "Admin"; a refusal gives an empty
  // map or false without sending.
  QCoro::Task<boost::json::object> getScheduleSettings();
  // As `getScheduleSettings`, but a failed read gives none; without the feature word or the
  // class "Admin" an empty map without sending.
  QCoro::Task<std::optional<boost::json::object>> readScheduleSettings();
  QCoro::Task<boost::json::object> addScheduleProgram(ScheduleProgram program);
  QCoro::Task<bool> modifyScheduleProgram(QString programId, bool exec, ScheduleProgram program);
  QCoro::Task<bool> deleteScheduleProgram(QString programId);
  QCoro::Task<bool> enableScheduleProgram(QString programId, bool enable);
  QCoro::Task<boost::json::object> addActions(SchedulePattern pattern);
  QCoro::Task<bool> modifyActions(QString patternId, SchedulePattern pattern);
  QCoro::Task<bool> deleteActions(QString patternId);
  QCoro::Task<boost::json::object> addCalendar(ScheduleCalendar calendar);
  QCoro::Task<bool> modifyCalendar(QString calendarId, ScheduleCalendar calendar);
  QCoro::Task<bool> deleteCalendar(QString calendarId);

  // Every program's "action" pairs come back as a map target -> entry.
  QCoro::Task<boost::json::object> getInterlockSettings();
  QCoro::Task<boost::json::object> addInterlockProgram(InterlockProgram program);
  QCoro::Task<bool> modifyInterlockProgram(QString programId, InterlockProgram program);
  QCoro::Task<bool> deleteInterlockProgram(QString programId);
  QCoro::Task<bool> enableInterlockProgram(QString programId, bool enable);

  QCoro::Task<boost::json::object> getEmergencyStopSettings();
  QCoro::Task<boost::json::object> addEmergencyStopProgram(EmergencyStopProgram program);
  QCoro::Task<bool> modifyEmergencyStopProgram(QString programId, bool exec, EmergencyStopProgram program);
  QCoro::Task<bool> deleteEmergencyStopProgram(QString programId);
  QCoro::Task<bool> enableEmergencyStopProgram(QString programId, bool enable);

  QCoro::Task<boost::json::object> getChangeOverSettings();
  QCoro::Task<boost::json::object> addChangeOverProgram(ChangeoverProgram program);
  QCoro::Task<bool> modifyChangeOverProgram(QString groupId, bool enable, ChangeoverProgram program);
  QCoro::Task<bool> deleteChangeOverProgram(QString groupId);
  QCoro::Task<bool> enableChangeOverProgram(QString groupId, bool enable);
  // ==== end of the command set of operation, accounts, groups, scenes and programs ======

  // ==== Site mode ========================================================================
  // The information of a site's controller, asked of the manager itself; {} on failure.
  QCoro::Task<boost::json::object> siteControllerInfo(QString siteId);
  // ==== end of site mode =================================================================
  // ==== Data model: points, groups, scenes, units, sites and real-time energy =========
  // The lists are built from the payloads the connection receives at login and from the
  // refreshes below; pushes keep them current. Each build replaces its list and its
  // notifiers; pages obtain state holders again by identifier.

  // Builds, each from the payload as it arrived.
  void createPointList(boost::json::value points);      // point id -> point entry
  void handleGroupData(boost::json::value reply);       // ["get_groups", group map]
  void handleSceneData(boost::json::value reply);       // ["get_scenes", scene map]
  void createSiteList(boost::json::value sites);        // site id -> site list entry
  // Pushes: "cos" (points, or units under "unit_manage"), "rt_en" cos, "site_stat".
  void cos(const boost::json::value& push);
  void rte_cos(const boost::json::value& push);
  void updateSiteState(const boost::json::value& push);

  // Readers; nothing is sent. An identifier not held gives an empty map.
  // The point's entry itself, which pushes keep current.
  std::shared_ptr<const boost::json::object> pointData(const QString& id) const;
  bool hasPoint(std::string_view id) const;
  bool hasPoint(std::string_view id, std::size_t& hint) const;
  QStringList pointIdList() const;
  boost::json::object groupData(const QString& id) const;
  QStringList groupIdList() const;
  boost::json::object sceneData(const QString& id) const;
  QStringList sceneIdList() const;
  // Set while the scenes held are not those of a read of this controller (or entered site):
  // the last read failed where nothing of an earlier read was kept.
  bool scenesUnread() const { return m_scenesUnread; }
  boost::json::object getSiteList() const;
  QStringList siteIdList() const;
  QStringList unitNameList() const;
  boost::json::object getUnitStatus(const QString& id) const;
  StateMap getRtEnergyData() const;

  // Refreshes. A failed read gives false and keeps the list it would have replaced; a read
  // that gets no answer throws `RequestUnanswered` and changes nothing. Entering a site is the
  // exception: lists of the manager or of another site are not kept for it either way.
  QCoro::Task<bool> updateGroup();
  QCoro::Task<bool> updateScene();
  QCoro::Task<bool> initSiteData();
  QCoro::Task<bool> initUnitStatus();
  QCoro::Task<bool> initRtData();
  // Queries, for "Admin" accounts only; an empty map otherwise or on failure.
  QCoro::Task<boost::json::object> getPointList();
  QCoro::Task<boost::json::object> getSite(QString site);
  QCoro::Task<boost::json::object> tempTargetList(QString site);
  QCoro::Task<boost::json::object> valueTargetList(QString site);

  // The registries and state-holder registries.
  StatusRegistry<PointStatus>& pointRegistry();
  StatusRegistry<GroupStatus>& groupRegistry();
  StatusRegistry<UnitStatus>& unitRegistry();
  StatusRegistry<SiteStatus>& siteRegistry();
  const StatusRegistry<SiteStatus>& siteRegistry() const;
  PointStatusProvider& pointStatusProvider();
  GroupStatusProvider& groupStatusProvider();
  UnitStatusProvider& unitStatusProvider();
  SiteStatusProvider& siteStatusProvider();
  RtEnergyStatusProvider& rtEnergyStatusProvider();

 private:
  struct Model;
  static std::shared_ptr<Model> makeModel();
  QCoro::Task<bool> reloadGroups(bool keepOnFailure);
  QCoro::Task<bool> reloadScenes(bool keepOnFailure);
  void buildGroups(boost::json::object groups);
  void buildScenes(boost::json::object scenes);
  void dropGroups();
  std::shared_ptr<Model> m_model = makeModel();
  // ==== end of data model ===============================================================

 private:
  ZelmoController& m_controller;

  QString m_accountClass;
  QString m_accountId;
  boost::json::object m_rights;
  boost::json::object m_functions;
  boost::json::object m_favorites;
  // Set while the last favourite read failed: the favourites held may not be the
  // controller's, so the favourite-group rule must not save them.
  bool m_favoritesUnread = false;
  // The favourite-group rule changed the favourites and their save is not sent yet.
  bool m_favoriteSavePending = false;
  bool m_scenesUnread = false;
};

}  // namespace zelmo
