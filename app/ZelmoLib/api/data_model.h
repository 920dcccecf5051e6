#pragma once
// The data model of a connection: the point, group, scene, unit, site and energy lists, their
// notifiers and state-holder registries, the builds that make them and the pushes that keep
// them current. What pages read of it is `ModelReads` (model_reads.h); this header is for the
// connection, which hands it the lists and pushes, and the command services, whose refreshes
// replace its lists.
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
#include "ZelmoLib/status/group_status.h"
#include "app_export.h"

namespace zelmo {

// The meta-object of `pointsPushed` names the pushed points; only it needs their definition.
Q_MOC_INCLUDE("ZelmoLib/status/point_status.h")

class ZelmoController;
class AccountInfo;
class PointStatus;
class PointRecord;
struct PushedPoint;
class GroupStatus;
class UnitStatus;
class SiteStatus;
class RtEnergyStatus;
template <class T>
class StatusRegistry;

class ZELMO_MODEL_EXPORT DataModel : public QObject, public ModelReads {
  Q_OBJECT
 public:
  // `account` decides what a group offers the account and which scenes it sees.
  DataModel(const ZelmoController& controller, AccountInfo& account);
  ~DataModel() override;

  // ---- Account information of the current login (`AccountInfo`), as pages read it ----
  bool isAvailable(const QString& feature) const override;
  const QString& accountClass() const override;
  const QString& accountId() const override;
  bool allowSpOp() const override;
  bool allowModeOp() const override;
  const boost::json::object& rights() const override;
  const boost::json::object& functions() const override;
  const boost::json::object& favorites() const override;
  QStringList favoriteDevice() const override;
  QStringList favoriteGroup() const override;
  QStringList favoriteScene() const override;

  // ---- Builds ---------------------------------------------------------------------
  // The lists are built from the payloads the connection receives at login and from the
  // refreshes of the command services; pushes keep them current. Each build replaces its list
  // and its notifiers; pages obtain state holders again by identifier.
  //
  // Each from the payload as it arrived. A long point list is built over several event-loop
  // turns (`isBuilding`); the pushes that come meanwhile are applied once it is built, in the
  // order they came, and a group or scene list finishes it first.
  void createPointList(boost::json::value points);  // point id -> point entry
  bool isBuilding() const override;
  void whenBuilt(QObject* context, std::function<void()> then) override;
  QCoro::Task<void> built() override;
  void handleGroupData(boost::json::value reply);  // ["get_groups", group map]
  void handleSceneData(boost::json::value reply);  // ["get_scenes", scene map]
  void createSiteList(boost::json::value sites);   // site id -> site list entry

  // The refreshes' changes. A group list replaces the groups held (a list still being built
  // goes with them), then runs the favourite-group rule once it is built.
  void buildGroups(boost::json::object groups);  // group id -> group entry
  // No groups, and no state holders of groups: pages asking for one get the default.
  void clearGroups();
  // Keeps the groups held when `groups` is the list they were built from, for the same
  // account's rights and point list: their notifiers already follow the points as a new build
  // would. Then takes `groups` to free it, runs the favourite-group rule and gives true; false
  // (`groups` untouched) where a build is needed.
  bool keepGroups(boost::json::object& groups);
  void buildScenes(boost::json::object scenes);  // scene id -> scene entry
  // No scenes, and the scenes count as unread (`scenesUnread`).
  void clearScenes();
  // The units and their state holders, anew.
  void replaceUnits(boost::json::object units);  // unit id -> unit status
  void initRtEnergy(boost::json::object values);

  // ---- Pushes: "cos" (points, or units under "unit_manage"), "rt_en" cos, "site_stat" ----
  // A point push is applied a slice per event-loop turn where it is long, behind the pushes
  // that came before it; a new point list drops those not applied yet (they are older than
  // the list). The push is kept where it is while it waits, never copied, and a long one is
  // freed on a worker once applied.
  void cos(boost::json::value push);
  // Whether point pushes wait to be applied.
  bool pushesPending() const;
  void rte_cos(const boost::json::value& push);
  void updateSiteState(const boost::json::value& push);

  // ---- Readers (see `ModelReads`) ---------------------------------------------------
  std::shared_ptr<const boost::json::object> pointData(const QString& id) const override;
  bool hasPoint(std::string_view id) const override;
  bool hasPoint(std::string_view id, std::size_t& hint) const override;
  QStringList pointIdList() const override;
  boost::json::object groupData(const QString& id) const override;
  QStringList groupIdList() const override;
  std::uint64_t groupsGeneration() const override { return m_groupsGeneration; }
  boost::json::object sceneData(const QString& id) const override;
  QStringList sceneIdList() const override;
  bool scenesUnread() const override { return m_scenesUnread; }
  boost::json::object getSiteList() const override;
  QStringList siteIdList() const override;
  boost::json::object getSiteInfo(const QString& siteId) const override;
  QStringList unitNameList() const override;
  boost::json::object getUnitStatus(const QString& id) const override;
  StateMap getRtEnergyData() const override;

  // ---- The registries and state-holder registries -------------------------------------
  const StatusRegistry<PointRecord>& pointRegistry() const override;
  StatusRegistry<PointRecord>& pointRegistry();
  StatusRegistry<GroupStatus>& groupRegistry();
  StatusRegistry<UnitStatus>& unitRegistry();
  StatusRegistry<SiteStatus>& siteRegistry();
  const StatusRegistry<SiteStatus>& siteRegistry() const;
  std::shared_ptr<PointStatus> getPointStatusProvider(const QString& id) const override;
  StateMap pointState(const QString& id) const override;
  std::shared_ptr<GroupStatus> getGroupStatusProvider(const QString& id) const override;
  std::shared_ptr<UnitStatus> getUnitStatusProvider(const QString& id) const override;
  std::shared_ptr<SiteStatus> getSiteStatusProvider(const QString& id) const override;
  std::shared_ptr<RtEnergyStatus> getRtEnergyStatusProvider() const override;

 Q_SIGNALS:
  // The points whose live status the pushes just applied changed (one may be named more than
  // once): a signal a slice of pushes. The connection hands it on as its own.
  void pointsPushed(const std::vector<zelmo::PushedPoint>& points);
  // The favourite-group rule changed the favourites after a group build: they are to be saved.
  void ruleFavoritesChanged();

 private:
  struct Model;
  static std::shared_ptr<Model> makeModel();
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
                                std::vector<PushedPoint>& changed);
  // Builds the rest of a list being built now, for what needs every point.
  void finishPointBuild();
  void dropGroups();
  // What the account's rights give the groups built now.
  GroupAccess groupAccess() const;
  // A group list is built whole.
  void groupsBuilt(const GroupBuild& build);
  // Lets the notifiers of replaced groups go a slice per turn: ten thousand at once were a
  // long pause of the window.
  void releaseRetiredGroups();

  const ZelmoController& m_controller;  // read for the site information only
  AccountInfo& m_account;
  std::shared_ptr<Model> m_model = makeModel();
  std::unique_ptr<PointBuild> m_pointBuild;
  std::unique_ptr<GroupBuild> m_groupBuild;
  std::vector<std::shared_ptr<GroupStatus>> m_retiredGroups;
  std::uint64_t m_buildGeneration = 0;  // the last build's
  std::uint64_t m_groupsGeneration = 0;
  // The digest of the group list the held groups were built from, and the rights they were
  // built for; none while no whole list is held.
  std::optional<std::size_t> m_groupsDigest;
  GroupAccess m_groupsAccess;
  struct PendingPushes;
  std::unique_ptr<PendingPushes> m_pushes;
  std::vector<std::pair<QPointer<QObject>, std::function<void()>>> m_whenBuilt;
  bool m_scenesUnread = false;
};

}  // namespace zelmo
