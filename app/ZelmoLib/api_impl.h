#pragma once
// The controller's command set and in-memory data behind `ZelmoController`.
//
// Every operation returns a boolean, a map (empty on failure), a list (empty on failure) or
// a result word; a reply that does not come in time throws `RequestTimeout`.
#include <QObject>
#include <QString>
#include <QStringList>
#include <boost/json.hpp>
#include <memory>
#include <optional>

#include <qcoro/qcorotask.h>

#include "ZelmoLib/observable.h"
#include "ZelmoLib/request_timeout.h"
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
  QStringList favoriteDevice() const;
  QStringList favoriteGroup() const;
  QStringList favoriteScene() const;

  // ---- Send routines --------------------------------------------------------------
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
  // The reply body's data when it is a list of the request's sub-command; else [].
  QCoro::Task<boost::json::array> _requestFuncDataList(boost::json::array message);

  // Pieces of a message shared by the routines: element 0 as text, the sub-command of a
  // function or multi-site command, and the body [word, data] of a reply.
  static std::string wordOf(const boost::json::array& message);
  static std::string subCommandOf(const boost::json::array& request);
  static const boost::json::array* bodyOf(const boost::json::array& reply);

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
  QStringList pointIdList() const;
  boost::json::object groupData(const QString& id) const;
  QStringList groupIdList() const;
  boost::json::object sceneData(const QString& id) const;
  QStringList sceneIdList() const;
  boost::json::object getSiteList() const;
  QStringList siteIdList() const;
  QStringList unitNameList() const;
  boost::json::object getUnitStatus(const QString& id) const;
  StateMap getRtEnergyData() const;

  // Refreshes. A failed read gives false and keeps the list it would have replaced, except
  // when entering a site: lists of the manager or of another site are not kept for it.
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
  PointStatusProvider& pointStatusProvider();
  GroupStatusProvider& groupStatusProvider();
  UnitStatusProvider& unitStatusProvider();
  SiteStatusProvider& siteStatusProvider();
  RtEnergyStatusProvider& rtEnergyStatusProvider();

 private:
  struct Model;
  static std::shared_ptr<Model> makeModel();
  // Reads that tell a failed read (empty) from a successful one with an empty list.
  QCoro::Task<std::optional<boost::json::object>> readData(boost::json::array message);
  QCoro::Task<std::optional<boost::json::object>> readFuncData(boost::json::array message);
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
};

}  // namespace zelmo
