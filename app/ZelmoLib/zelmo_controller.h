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

#include "ZelmoLib/api_impl.h"
#include "ZelmoLib/date_time_info.h"
#include "ZelmoLib/observable.h"
#include "app_export.h"

namespace zelmo {

class ConnectionState;
class InboundStream;
class ZelmoWs;
class WsLocal;
class WsCloud;
template <class T>
class Completion;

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

  // ==== Connection life cycle ==========================================================
  // Keeps the credentials and, when logged out, starts logging in; completes with true
  // once the controller's lists are loaded ("login"), false once logged out.
  QCoro::Task<bool> login(QString accountName, QString password);
  // Logs out; `message` becomes the logout reason ("" for a logout by the user).
  void logout(const QString& message = {});
  // A new connection attempt: a new inbound stream and new links.
  void connectController();
  // Takes the data of the first "OK" login reply and makes `from`, the link that delivered
  // it, the active link. False (nothing changed) when `from` is no link of this attempt.
  bool loggedin(const boost::json::array& frame, ZelmoWs* from);
  // One link of the attempt ended; true when no link of the attempt is left.
  bool connectionFailed(const QString& kind);
  // Disposes both links and closes the stream; a non-empty `message` becomes the reason.
  void closeConnection(const QString& message = {});
  // Writes a message on the active link without waiting for a reply; nothing without one.
  void send(const boost::json::array& message);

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
  QCoro::Task<bool> updateControllerInfo(InfoUpdate update);

  // Whether this controller is the multi-site manager model (it loads a site list).
  bool isMultiSiteManager() const;

  // Site wrapping of requests: ["msm", [site, message]], and the inner reply back.
  static boost::json::array wrapForSite(boost::json::array message, const QString& site);
  static std::optional<boost::json::array> unwrapSiteReply(const boost::json::array& reply);

  // Used by the connection states.
  ConnectionState& state() const { return *m_state; }
  void _logout(const QString& reason);
  // Runs `connectController` after `delay`; one reconnection is pending at most.
  void delayLogin(std::chrono::milliseconds delay);
  bool reconnectPending() const { return m_reconnectTimer->isActive(); }
  ZelmoWs* activeLink() const;
  QString activeLinkKind() const;
  WsLocal* localLink() const;
  WsCloud* cloudLink() const;

  // ==== Hand-over to the data model ====================================================
  // The connection states give the lists loaded at login and the pushes to these.
  void createPointList(const boost::json::value& payload);
  void handleGroupData(const boost::json::value& payload);
  void handleSceneData(const boost::json::value& payload);
  void createSiteList(const boost::json::value& payload);
  void cos(const boost::json::value& payload);
  void rte_cos(const boost::json::value& payload);
  void updateSiteState(const boost::json::value& payload);

 Q_SIGNALS:
  // Emitted by each hand-over above with its own name and the payload.
  void handedToModel(const QString& call, const boost::json::value& payload);

 private:
  void initConnection();
  void teardownConnection();
  void _dispatch(const boost::json::array& frame, zelmo::ZelmoWs* from);
  void setState(std::shared_ptr<ConnectionState> next);
  void onReconnectTimer();
  bool isReplaced() const;
  void disposeLinks();
  void retireLink(ZelmoWs* link);

  std::shared_ptr<ConnectionState> m_state;
  QPointer<InboundStream> m_stream;
  QPointer<WsLocal> m_localLink;
  QPointer<WsCloud> m_cloudLink;
  QPointer<ZelmoWs> m_activeLink;
  std::vector<QPointer<ZelmoWs>> m_retiredLinks;
  QTimer* m_reconnectTimer = nullptr;
  std::vector<std::shared_ptr<Completion<bool>>> m_loginWaiters;
  bool m_wasCurrent = false;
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
  std::optional<QString> m_uuid;
  LoginStatus m_loginStatus{QStringLiteral("logout")};
  std::unique_ptr<ApiImpl> m_api;
};

}  // namespace zelmo
