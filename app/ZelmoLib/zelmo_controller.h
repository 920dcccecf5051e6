#pragma once
// The connection to the selected controller and the facade of every controller operation:
// pages call these methods, which hand the call to `ApiImpl` unchanged.
#include <QObject>
#include <QString>
#include <boost/json.hpp>
#include <memory>
#include <optional>

#include <qcoro/qcorotask.h>

#include "ZelmoLib/api_impl.h"
#include "ZelmoLib/date_time_info.h"
#include "ZelmoLib/observable.h"
#include "app_export.h"

namespace zelmo {

using LogoutReason = Observable<QString>;
// The name of the connection state: "logout", "waiting" or "login".
using LoginStatus = Observable<QString>;

class ZELMO_EXPORT ZelmoController : public QObject {
  Q_OBJECT
 public:
  static constexpr const char* kAppVersion = "2.7.0";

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

  // Whether `word` is one of the function-command families, whose replies wait under
  // word + sub-command.
  static bool isFunctionFamily(std::string_view word);
  // The key a request waits under: the command word, followed by the sub-command for
  // the function-command families.
  static std::string replyKey(const boost::json::array& message);

  // Sends a request and waits for its reply; ["fail"] when it was not sent. Throws
  // `RequestTimeout` when no reply comes in time.
  QCoro::Task<boost::json::array> sendSync(boost::json::array message);

  // The connection state's name, watched by pages for their disconnected mark.
  LoginStatus& loginStatus() { return m_loginStatus; }

  // Credentials of the last login, kept for reconnections.
  const QString& accountName() const { return m_accountName; }

  // Site mode: the entered site of a multi-site manager (none when no site is entered).
  const std::optional<QString>& siteId() const { return m_siteId; }

  // ==== Data model (forwarded to ApiImpl unchanged) ======================================
  void createPointList(boost::json::value points);
  void handleGroupData(boost::json::value reply);
  void handleSceneData(boost::json::value reply);
  void createSiteList(boost::json::value sites);
  void cos(const boost::json::value& push);
  void rte_cos(const boost::json::value& push);
  void updateSiteState(const boost::json::value& push);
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

 private:
  Identity m_identity;
  LogoutReason& m_logoutReason;
  DateTimeInfo& m_clock;
  std::optional<QString> m_siteId;
  boost::json::object m_siteControllerInfo;
  boost::json::object m_siteRecord;
  QString m_accountName;
  QString m_password;
  std::optional<QString> m_uuid;
  LoginStatus m_loginStatus{QStringLiteral("logout")};
  std::unique_ptr<ApiImpl> m_api;
};

}  // namespace zelmo
