#pragma once
// The controller's command set and in-memory data behind `ZelmoController`. What pages read of
// it is `ModelReads` (model_reads.h); this header is for the commands and the connection.
//
// Every request gives its `Outcome` (connection/outcome.h): answered with what the controller
// gave, refused with its word, not sent and why, or unknown when it went out and no answer
// came.
#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <boost/json.hpp>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include <qcoro/qcorotask.h>

#include "ZelmoLib/api/model_reads.h"
#include "ZelmoLib/observable.h"
#include "ZelmoLib/connection/outcome.h"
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

class ZELMO_MODEL_EXPORT ApiImpl : public QObject, public ModelReads {
  Q_OBJECT
 public:
  explicit ApiImpl(ZelmoController& controller);
  ~ApiImpl() override;

  ZelmoController& controller() { return m_controller; }

  // ---- Account information of the current login -------------------------------------
  void setAccountInfo(const boost::json::object& loginReply);
  bool isAvailable(const QString& feature) const override;
  const QString& accountClass() const override { return m_accountClass; }
  const QString& accountId() const override { return m_accountId; }
  // Learns the own account id (from a scene's owner) while it is still unknown.
  void learnAccountId(const QString& id);
  bool allowSpOp() const override;
  bool allowModeOp() const override;
  const boost::json::object& rights() const override { return m_rights; }
  const boost::json::object& functions() const override { return m_functions; }
  const boost::json::object& favorites() const override { return m_favorites; }
  boost::json::object& favoritesMut() { return m_favorites; }
  // The favourites the controller gave or took; they count as read.
  void takeFavorites(boost::json::object favorites);
  // The last favourite read was not answered: the favourites held may not be the controller's.
  void markFavoritesUnread() { m_favoritesUnread = true; }
  QStringList favoriteDevice() const override;
  QStringList favoriteGroup() const override;
  QStringList favoriteScene() const override;

  // ==== Command set II: data queries, QOR settings and bills, multi-site manager, =======
  // ==== guest rooms and indoor air quality =============================================

  // Multi-site manager.
  boost::json::object getSiteInfo(const QString& siteId) const override;

 public:
  // ==== end of command set II ==========================================================

  // ---- Send routines --------------------------------------------------------------
  // Every request goes through one of these; each gives the request's one outcome (see
  // `Outcome`). A reply of another form than the request's is refused as "bad_reply".
  // Answered when the reply has the request's word, its payload is an object, its "result"
  // is not "NG" and its first key is not "error" (else refused with "NG" or "error").
  QCoro::Task<Sent> _sendCommand(boost::json::array message);
  // Answered when the reply body's word is the request's sub-command and its data is an
  // object whose "result" is not "NG". With `classCheck`, not sent ("no_right") unless the
  // account's class is "Admin".
  QCoro::Task<Sent> _sendFuncCommand(boost::json::array message, bool classCheck = false);
  // The reply payload: an object of the request's word without "NG".
  QCoro::Task<Outcome<boost::json::object>> _requestData(boost::json::array message);
  // The reply body's data: an object of the request's sub-command without "NG".
  QCoro::Task<Outcome<boost::json::object>> _requestFuncData(boost::json::array message, bool classCheck = false);
  // The reply body's data: a list of the request's sub-command (a refusal comes as an object).
  QCoro::Task<Outcome<boost::json::array>> _requestFuncDataList(boost::json::array message);
  // The reply body's data of a function command, whatever its form.
  QCoro::Task<Outcome<boost::json::value>> funcReply(boost::json::array message, bool classCheck);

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

  // Favourites of the logged-in account (read and saved by `AccountCommands`).
  // Run after each group build: an account without favourite groups gets every group as
  // a favourite, saved to the controller without waiting. Never after a failed read.
  void applyFavoriteGroupRule();
  // Sends the save the favourite-group rule left for the ready state, if any.
  void saveRuleFavorites();

  // ==== end of the command set of operation, accounts, groups, scenes and programs ======

  // ==== Data model: points, groups, scenes, units, sites and real-time energy =========
  // The lists are built from the payloads the connection receives at login and from the
  // refreshes below; pushes keep them current. Each build replaces its list and its
  // notifiers; pages obtain state holders again by identifier.

  // Builds, each from the payload as it arrived. A long point list is built over several
  // event-loop turns (`isBuilding`); the pushes that come meanwhile are applied once it
  // is built, in the order they came, and a group or scene list finishes it first.
  void createPointList(boost::json::value points);  // point id -> point entry
  bool isBuilding() const override;
  void whenBuilt(QObject* context, std::function<void()> then) override;
  QCoro::Task<void> built() override;
  void handleGroupData(boost::json::value reply);  // ["get_groups", group map]
  void handleSceneData(boost::json::value reply);  // ["get_scenes", scene map]
  void createSiteList(boost::json::value sites);   // site id -> site list entry
  // Pushes: "cos" (points, or units under "unit_manage"), "rt_en" cos, "site_stat". A point
  // push is applied a slice per event-loop turn where it is long, behind the pushes that came
  // before it; a new point list drops those not applied yet (they are older than the list).
  void cos(const boost::json::value& push);
  // Whether point pushes wait to be applied.
  bool pushesPending() const;
  void rte_cos(const boost::json::value& push);
  void updateSiteState(const boost::json::value& push);

  // Readers and refreshes (see `ModelReads`).
  std::shared_ptr<const boost::json::object> pointData(const QString& id) const override;
  bool hasPoint(std::string_view id) const override;
  bool hasPoint(std::string_view id, std::size_t& hint) const override;
  QStringList pointIdList() const override;
  boost::json::object groupData(const QString& id) const override;
  QStringList groupIdList() const override;
  boost::json::object sceneData(const QString& id) const override;
  QStringList sceneIdList() const override;
  bool scenesUnread() const override { return m_scenesUnread; }
  boost::json::object getSiteList() const override;
  QStringList siteIdList() const override;
  QStringList unitNameList() const override;
  boost::json::object getUnitStatus(const QString& id) const override;
  StateMap getRtEnergyData() const override;

  QCoro::Task<Sent> updateGroup() override;
  QCoro::Task<Sent> updateScene() override;
  QCoro::Task<Sent> initSiteData() override;
  QCoro::Task<Sent> initUnitStatus() override;
  QCoro::Task<Sent> initRtData() override;
  QCoro::Task<Outcome<boost::json::object>> getPointList() override;
  QCoro::Task<Outcome<boost::json::object>> getSite(QString site) override;
  QCoro::Task<Outcome<boost::json::object>> tempTargetList(QString site) override;
  QCoro::Task<Outcome<boost::json::object>> valueTargetList(QString site) override;

  // The registries and state-holder registries.
  StatusRegistry<PointStatus>& pointRegistry();
  StatusRegistry<GroupStatus>& groupRegistry();
  StatusRegistry<UnitStatus>& unitRegistry();
  StatusRegistry<SiteStatus>& siteRegistry();
  const StatusRegistry<SiteStatus>& siteRegistry() const;
  std::shared_ptr<PointStatus> getPointStatusProvider(const QString& id) const override;
  std::shared_ptr<GroupStatus> getGroupStatusProvider(const QString& id) const override;
  std::shared_ptr<UnitStatus> getUnitStatusProvider(const QString& id) const override;
  std::shared_ptr<SiteStatus> getSiteStatusProvider(const QString& id) const override;
  std::shared_ptr<RtEnergyStatus> getRtEnergyStatusProvider() const override;

 private:
  struct Model;
  static std::shared_ptr<Model> makeModel();
  QCoro::Task<Sent> reloadGroups(bool keepOnFailure);
  QCoro::Task<Sent> reloadScenes(bool keepOnFailure);
  struct PointBuild;
  struct GroupBuild;
  // Build points (groups) of the list being built until the turn's share of time is used up
  // (or, `wholeList`, to its end); true when the list is complete.
  bool buildPoints(PointBuild& build, bool wholeList);
  bool buildGroupSlice(GroupBuild& build, bool wholeList);
  void continuePointBuild();
  void continueGroupBuild();
  void runWhenBuilt();
  // Applies the pending pushes until the turn's share of time is used up; the rest on the
  // next turn.
  void applyPushes();
  void askPushTurn();
  // Applies the changes of `push` from its entry `from` on, until the turn's share of time
  // measured by `clock` is used up; gives where it stopped (the push's size when done).
  std::size_t applyPointChanges(const boost::json::object& push, std::size_t from, const QElapsedTimer& clock,
                                std::vector<PointStatus*>& changed);
  // Builds the rest of a list being built now, for what needs every point.
  void finishPointBuild();
  void buildGroups(boost::json::object groups);
  void buildScenes(boost::json::object scenes);
  void dropGroups();
  // Lets the notifiers of replaced groups go a slice per turn: ten thousand at once were a
  // long pause of the window.
  void releaseRetiredGroups();
  std::shared_ptr<Model> m_model = makeModel();
  std::unique_ptr<PointBuild> m_pointBuild;
  std::unique_ptr<GroupBuild> m_groupBuild;
  std::vector<std::shared_ptr<GroupStatus>> m_retiredGroups;
  std::uint64_t m_buildGeneration = 0;  // the last build's
  struct PendingPushes;
  std::unique_ptr<PendingPushes> m_pushes;
  std::vector<std::pair<QPointer<QObject>, std::function<void()>>> m_whenBuilt;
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
