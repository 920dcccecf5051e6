#pragma once
// The multi-site manager's sites and reports, the entered site's lists, guest rooms and
// air-quality rooms.
#include <QString>
#include <QStringList>
#include <boost/json.hpp>
#include <optional>

#include <qcoro/qcorotask.h>

#include "ZelmoLib/api/iaq_rooms.h"
#include "ZelmoLib/connection/outcome.h"
#include "app_export.h"

namespace zelmo {

class Requests;
class DataModel;
class ZelmoController;

class ZELMO_MODEL_EXPORT SiteCommands {
 public:
  SiteCommands(Requests& requests, DataModel& model, ZelmoController& controller)
      : m_requests(requests), m_model(model), m_controller(controller) {}
  SiteCommands(const SiteCommands&) = delete;
  SiteCommands& operator=(const SiteCommands&) = delete;

  // ---- Multi-site manager: its own commands, ["msm", [null, [command, argument]]] ----
  // Site changes need "Admin" (else not sent, "no_right"); after an answered change the
  // site list is read again. The new site gets no tile targets.
  QCoro::Task<Sent> addSite(QString mac, QString account, QString passwd, QString name, QString location,
                            std::optional<int> size = std::nullopt);
  QCoro::Task<Sent> modifySite(QString siteId, QString mac, QString account, QString passwd, QString name,
                               QString location, std::optional<int> size = std::nullopt,
                               std::optional<QString> tempTarg = std::nullopt,
                               std::optional<QString> valTarg = std::nullopt);
  QCoro::Task<Sent> deleteSite(QString siteId);
  // The report settings; refused unless their "result" is "OK".
  QCoro::Task<Outcome<boost::json::object>> loadMsmReportSettings();
  // "Admin" only. `lang` is the language code the reports are written in (null when none).
  QCoro::Task<Sent> saveMsmReportSettings(QStringList mailAddr, int reportDay, std::optional<QString> lang);
  QCoro::Task<Sent> sendTestReport();
  // The information of a site's controller, asked of the manager itself.
  QCoro::Task<Outcome<boost::json::object>> siteControllerInfo(QString siteId);
  // Queries of the manager for "Admin" accounts only (else not sent, "no_right"); the target
  // lists keep only text labels.
  QCoro::Task<Outcome<boost::json::object>> getSite(QString site);
  QCoro::Task<Outcome<boost::json::object>> tempTargetList(QString site);
  QCoro::Task<Outcome<boost::json::object>> valueTargetList(QString site);

  // ---- The entered site's lists ----
  // Reads the entered site's point list, groups and scenes into the model: answered with
  // the point list read; not sent ("invalid") outside a site. Lists of the manager or of
  // another site are not kept, whatever the outcome.
  QCoro::Task<Sent> initSiteData();

  // ---- Guest rooms ("unit_manage" family) ----
  // Reads the units into the model again; a read that is not answered keeps those held.
  QCoro::Task<Sent> initUnitStatus();
  // `operation` is "on" or "off"; anything else, or no unit, is not sent ("invalid").
  QCoro::Task<Sent> rentOperation(QString unitId, QString operation);
  // Only a held unit (else not sent, "invalid"); once deleted it leaves the unit registry.
  QCoro::Task<Sent> deleteUnit(QString unitId);
  QCoro::Task<Outcome<boost::json::object>> getMasterGuestRoomControlParam();
  QCoro::Task<Sent> setMasterGuestRoomControlParam(boost::json::object params);

  // ---- Indoor-air-quality rooms over the controller's document ----
  // A refused read leaves no rooms and every change not sent ("unreadable") until a read
  // is answered; a read without answer leaves the rooms as they were. Answered with the
  // room keys.
  QCoro::Task<Outcome<QStringList>> loadRoomIaqData();
  QStringList roomIaqList() const { return m_iaqRooms.keys(); }
  // The room entry {"name", "data"} itself, or null; valid until the rooms next change.
  const boost::json::object* roomIaqData(const QString& key) const { return m_iaqRooms.room(key); }
  // Answered with the new room's key. A name in use is not sent ("name_taken"). A change
  // the controller did not take is undone here too.
  QCoro::Task<Outcome<QString>> addRoomIaq(QString name, boost::json::object data);
  // A room not held is not sent ("invalid"); another room's name, "name_taken".
  QCoro::Task<Sent> modifyRoomIaq(QString key, QString name, boost::json::object data);
  QCoro::Task<Sent> deleteRoomIaq(QString key);
  // Writes the whole document.
  QCoro::Task<Sent> saveRoomIaqData();
  // Whether the room document was read (changes are not sent until it is).
  bool roomIaqReadable() const { return m_iaqRooms.writable(); }

 private:
  // Sends a site change and reads the site list again when it was answered.
  QCoro::Task<Sent> changeSite(boost::json::array message);
  // Writes the document after a change; when it is not taken, the change is undone.
  QCoro::Task<Sent> storeRoomChange(IaqRoomMap::Undo before);

  Requests& m_requests;
  DataModel& m_model;
  ZelmoController& m_controller;
  IaqRoomMap m_iaqRooms;
};

}  // namespace zelmo
