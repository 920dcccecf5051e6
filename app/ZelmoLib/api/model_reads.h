#pragma once
// What pages, widgets and reports read of a connection's data model (`ZelmoController::model()`):
// account information, the point, group, scene, unit and site lists and their state holders.
// Nothing here sends: the refreshes are the command services' (`equipment()`, `sites()`,
// `data()`). `DataModel` implements it; its builds stay in "ZelmoLib/api/data_model.h", so that a
// change to them does not reach the readers.
#include <QString>
#include <QStringList>
#include <boost/json.hpp>
#include <cstddef>
#include <functional>
#include <memory>
#include <string_view>

#include <qcoro/qcorotask.h>

#include "ZelmoLib/observable.h"

class QObject;

namespace zelmo {

class PointStatus;
class PointRecord;
class GroupStatus;
class UnitStatus;
class SiteStatus;
class RtEnergyStatus;
template <class T>
class StatusRegistry;

class ModelReads {
 public:
  virtual ~ModelReads() = default;

  // ---- Account information of the current login -------------------------------------
  virtual bool isAvailable(const QString& feature) const = 0;
  virtual const QString& accountClass() const = 0;
  virtual const QString& accountId() const = 0;
  virtual bool allowSpOp() const = 0;
  virtual bool allowModeOp() const = 0;
  virtual const boost::json::object& rights() const = 0;
  virtual const boost::json::object& functions() const = 0;
  virtual const boost::json::object& favorites() const = 0;
  virtual QStringList favoriteDevice() const = 0;
  virtual QStringList favoriteGroup() const = 0;
  virtual QStringList favoriteScene() const = 0;

  // ---- Lists being built ------------------------------------------------------------
  // Whether a point or group list is being built.
  virtual bool isBuilding() const = 0;
  // Runs `then` once no list is being built (at once when none is), unless `context` is gone
  // by then. A list replaced while it is built counts as the one that replaced it.
  virtual void whenBuilt(QObject* context, std::function<void()> then) = 0;
  virtual QCoro::Task<void> built() = 0;

  // ---- Readers; nothing is sent. An identifier not held gives an empty map. -------------
  // The point's entry itself, which pushes keep current.
  virtual std::shared_ptr<const boost::json::object> pointData(const QString& id) const = 0;
  virtual bool hasPoint(std::string_view id) const = 0;
  // `hint` is the place of the last point found; a walk in list order finds the next at once.
  virtual bool hasPoint(std::string_view id, std::size_t& hint) const = 0;
  virtual QStringList pointIdList() const = 0;
  virtual boost::json::object groupData(const QString& id) const = 0;
  virtual QStringList groupIdList() const = 0;
  // Changes whenever the groups held are replaced, cleared or built whole, or the point list
  // their members refer to is: what was worked out of the groups under one generation holds
  // while it stays.
  virtual std::uint64_t groupsGeneration() const = 0;
  virtual boost::json::object sceneData(const QString& id) const = 0;
  virtual QStringList sceneIdList() const = 0;
  // Set while the scenes held are not those of a read of this controller (or entered site):
  // the last read failed where nothing of an earlier read was kept.
  virtual bool scenesUnread() const = 0;
  virtual boost::json::object getSiteList() const = 0;
  virtual QStringList siteIdList() const = 0;
  // The information record of a site of the site list, shaped like `controllerInfo`; {}
  // for a site the list does not hold.
  virtual boost::json::object getSiteInfo(const QString& siteId) const = 0;
  virtual QStringList unitNameList() const = 0;
  virtual boost::json::object getUnitStatus(const QString& id) const = 0;
  virtual StateMap getRtEnergyData() const = 0;

  // State holders: the notifier registered for the identifier, or the registry's default.
  virtual std::shared_ptr<PointStatus> getPointStatusProvider(const QString& id) const = 0;
  // The live status `getPointStatusProvider(id)->state()` gives, read without making the
  // point's notifier: for a reader that does not follow the point. It may be the point's own
  // map, which later pushes change: read it at once, do not keep it.
  virtual StateMap pointState(const QString& id) const = 0;
  virtual std::shared_ptr<GroupStatus> getGroupStatusProvider(const QString& id) const = 0;
  virtual std::shared_ptr<UnitStatus> getUnitStatusProvider(const QString& id) const = 0;
  virtual std::shared_ptr<SiteStatus> getSiteStatusProvider(const QString& id) const = 0;
  virtual std::shared_ptr<RtEnergyStatus> getRtEnergyStatusProvider() const = 0;
  // The points held and their records, in the order of the point list.
  virtual const StatusRegistry<PointRecord>& pointRegistry() const = 0;
};

}  // namespace zelmo
