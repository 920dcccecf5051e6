#pragma once
// The connection to the selected controller: its links and life cycle (login, reconnection,
// logout), the request path (`sendSync`) and site mode. Pages reach the command services by
// family (`equipment()`, `programs()`, ...) and the data model (`model()`) through it.
#include <QDateTime>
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

#include "ZelmoLib/connection/outcome.h"
#include "ZelmoLib/link/zelmo_app_info.h"
#include "ZelmoLib/words/date_time_info.h"
#include "ZelmoLib/observable.h"
#include "app_export.h"

namespace zelmo {

class ApiImpl;
class ModelReads;
class PointStatus;
struct PushedPoint;
class LocalSettings;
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
class OpWindow;
template <class T>
class Completion;

// The meta-object of `pointsPushed` names the pushed points; only it needs their definition.
Q_MOC_INCLUDE("ZelmoLib/status/point_status.h")

using LogoutReason = Observable<QString>;
// The name of the connection state: "logout", "waiting" or "login".
using LoginStatus = Observable<QString>;

class ZELMO_MODEL_EXPORT ZelmoController : public QObject {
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

  // `preferences`: the device id, the key of the local link and the store of controller entries.
  ZelmoController(Identity identity, LogoutReason& logoutReason, DateTimeInfo& clock, LocalSettings& preferences,
                  QObject* parent = nullptr);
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
  // The data model of this connection as pages read it: account rights, favourites, the point,
  // group, scene, unit and site lists and their state holders; the refreshes that read them
  // again are the command services'. Declared only here, as this header reaches nearly every
  // source: a source that reads the model includes "ZelmoLib/api/model_reads.h" itself.
  ModelReads& model() { return *m_reads; }
  const ModelReads& model() const { return *m_reads; }
  LogoutReason& logoutReason() { return m_logoutReason; }
  // Whether this is the application's current connection; its owner says so. A connection
  // that was current at its login and no longer is has been replaced by a new login.
  bool isCurrent() const { return m_isCurrent; }
  void setCurrent(bool current) { m_isCurrent = current; }
  DateTimeInfo& clock() { return m_clock; }

  // The relay key of the controller's MAC address (see `WsCloud::relayKeyFor`).
  QString hwKey() const;

  // Controller information: "macaddr", "ipaddr", "name", "model", "appVer", "version",
  // "cloud", "url" (of the entered site while one is entered).
  boost::json::object controllerInfo() const;
  // The account id of the login, or of the entered site's account.
  QString accountId() const;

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
  // the reply by the send routines of `Requests` (ZelmoLib/api/requests.h). An "op" request
  // goes out by `sendOp`; here it waits for its window (op_tally.h) instead of a reply of its
  // own: answered with an "OK" reply once every request of the window was answered "OK",
  // unknown ("unsettled") when the window had refusals, replies beyond its requests, or still
  // owes replies after `Timing::memberSettle` (it is then written off), never closing the
  // link. Such an answer says what the replies say, not what the unit did: operations on
  // units go through `EquipmentCommands`, which read the units' state.
  QCoro::Task<Outcome<boost::json::array>> sendSync(boost::json::array message);
  // Sends an "op" request at once: answered with the window its reply is counted in (its reply
  // names no request and is never handed to it); not sent ("offline") when no ready link took
  // it. Nothing waits, so a group's requests all go out in one turn of the event loop.
  Outcome<std::shared_ptr<OpWindow>> sendOp(boost::json::array message);

  // The connection state's name, watched by pages for their disconnected mark.
  LoginStatus& loginStatus() { return m_loginStatus; }
  // True from the loss of a link that had logged in (while the lists loaded or once ready)
  // until the connection is ready again or logged out. The status alone cannot tell it while
  // the lists of a login load: it is "waiting" before and after such a loss.
  Observable<bool>& linkLost() { return m_linkLost; }

  // Credentials of the last login, kept for reconnections.
  const QString& accountName() const { return m_accountName; }
  // The password the next reconnection logs in with, after the account's password changed.
  void setPassword(const QString& password) {
    m_password = password;
    m_passwordBefore.reset();
    m_passwordLate.reset();
  }
  // After a password change without answer the controller may hold either password: the
  // next logins try `fresh` first and, when it is refused, the one used so far. The first
  // login that succeeds settles it (`passwordSettled`).
  void tryNewPassword(const QString& fresh);
  // Whether a changed password waits for a login to prove it.
  bool passwordUnsure() const { return m_passwordBefore.has_value(); }
  // The new password of a change without answer that a login found not taken: the controller
  // may still carry the change out later. A login it refuses then says so
  // ("pass_maybe_changed") and the login page offers this password.
  const std::optional<QString>& passwordMaybeChanged() const { return m_passwordLate; }

  // Site mode: the entered site of a multi-site manager (none when no site is entered).
  const std::optional<QString>& siteId() const { return m_siteId; }

  // ==== Site mode ========================================================================
  // Enters a site with its record, its controller's information and its point list,
  // groups and scenes; the outcome is that of loading its data. The site counts as entered
  // either way, unless the record or the information got no answer (then unknown, and the
  // site is not entered).
  QCoro::Task<Sent> startSiteCommandMode(QString siteId);
  // Enters a site for commands only: nothing is loaded and the site record stays.
  QCoro::Task<void> setSiteForCommand(QString siteId);
  // Leaves the site; its maps are kept but no longer consulted.
  void endSiteCommandMode() { m_siteId.reset(); }
  // The manager's record of the entered site ("account" is read) and the information of
  // the site's controller ("functions", "account_id" are read).
  const boost::json::object& siteRecord() const { return m_siteRecord; }
  const boost::json::object& siteControllerData() const { return m_siteControllerInfo; }
  // ==== end of site mode =================================================================
  // ==== Hand-over to the data model ======================================================
  // The lists loaded at login and the pushes, handed by the connection states to `model()`;
  // each announces itself with `handedToModel`.
  void createPointList(boost::json::value points);
  void handleGroupData(boost::json::value reply);
  void handleSceneData(boost::json::value reply);
  void createSiteList(boost::json::value sites);
  void cos(boost::json::value push);
  void rte_cos(const boost::json::value& push);
  void updateSiteState(const boost::json::value& push);
  // ==== Connection life cycle ==========================================================
  // Keeps the credentials and, when logged out, starts logging in; completes with true
  // once the controller's lists are loaded ("login"), false once logged out.
  QCoro::Task<bool> login(QString accountName, QString password);
  // Logs out; `message` becomes the logout reason ("" for a logout by the user).
  void logout(const QString& message = {});
  // While a lost link waits for its next attempt: makes that attempt now. False when no
  // attempt waits (logged in, logged out, or an attempt under way).
  bool reconnectNow();
  // When the connection last left the logged-in state (a lost link, a logout); invalid
  // while it never has. Values shown since are those it had then.
  QDateTime linkLostAt() const { return m_linkLostAt; }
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
  // The controller refused a login with `word` and nothing more is tried: says so
  // (`loginRefused`).
  void refusedLogin(const QString& word);
  void _logout(const QString& reason);
  // Runs `connectController` after `delay`; one reconnection is pending at most.
  void delayLogin(std::chrono::milliseconds delay);
  bool reconnectPending() const { return m_reconnectTimer->isActive(); }
  // While the lists load: the next list was requested and gets the reply time-out.
  void listRequested();
  // While the lists load: runs `next` once the model has built the lists it took, unless the
  // connection has left the state it is in now by then, or a later call has taken its place
  // (a second point list before the first was built asks for the groups once). A list's
  // build is no reply the time-out waits for.
  void afterModelBuilt(std::function<void()> next);
  ZelmoWs* activeLink() const;
  QString activeLinkKind() const;
  WsLocal* localLink() const;
  WsCloud* cloudLink() const;

 Q_SIGNALS:
  // Emitted by each hand-over above with its own name and the payload.
  void handedToModel(const QString& call, const boost::json::value& payload);
  // The lists of a login are loaded and the status holders made anew; whoever follows a
  // status holder asks for it again.
  void listsReloaded();
  // The points whose live status the pushes just applied changed (one may be named more than
  // once): a signal a slice of pushes, for whoever follows every point without a connection
  // to each point's holder.
  void pointsPushed(const std::vector<zelmo::PushedPoint>& points);
  // A login proved the password of an unanswered change (`tryNewPassword`): `password` is
  // the one that worked, `changed` whether that is the new one.
  void passwordSettled(const QString& password, bool changed);
  // The controller refused a login, its own or one made again after a lost link, with
  // `word` (its result word, "NG" without one): the connection is logged out.
  void loginRefused(const QString& word);

 private:
  void initConnection();
  void teardownConnection();
  // The listeners of the inbound stream: frames the peers sent, and the links' own events.
  void _dispatch(boost::json::array& frame, zelmo::ZelmoWs* from);
  void _dispatchEvent(const boost::json::array& event, zelmo::ZelmoWs* from);
  bool fromCurrentLink(ZelmoWs* from) const;
  // Hands a frame (or an event) to the current state and goes on to the state it names.
  void handOn(const std::function<std::unique_ptr<ConnectionState>(ConnectionState&)>& step);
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
  // Counts `afterModelBuilt` calls: only the last one waiting runs.
  quint64 m_afterBuiltCalls = 0;
  bool m_wasCurrent = false;
  bool m_isCurrent = false;
  // Frames that are no answer (a word without its data) are dropped with one line a second.
  std::unique_ptr<DropLog> m_replyDrops;
  // ==== end of the connection life cycle ===============================================

 private:
  Identity m_identity;
  LogoutReason& m_logoutReason;
  DateTimeInfo& m_clock;
  LocalSettings& m_preferences;
  std::optional<QString> m_siteId;
  boost::json::object m_siteControllerInfo;
  boost::json::object m_siteRecord;
  QString m_accountName;
  QString m_password;
  // The password used before an unanswered change, until a login settles which one holds.
  std::optional<QString> m_passwordBefore;
  QString m_passwordTried;
  std::optional<QString> m_passwordLate;
  std::optional<QString> m_uuid;
  LoginStatus m_loginStatus{QStringLiteral("logout")};
  Observable<bool> m_linkLost{false};
  QDateTime m_linkLostAt;
  // The account, the data model and the request side behind the services and `model()`
  // ("ZelmoLib/api/api_impl.h", which reaches them as `ApiImpl::of`).
  friend class ApiImpl;
  std::unique_ptr<ApiImpl> m_api;
  // The data model as its read surface, set with it.
  ModelReads* m_reads;
  std::unique_ptr<EquipmentCommands> m_equipment;
  std::unique_ptr<AccountCommands> m_accounts;
  std::unique_ptr<DocumentCommands> m_documents;
  std::unique_ptr<ProgramCommands> m_programs;
  std::unique_ptr<DataCommands> m_data;
  std::unique_ptr<BillingCommands> m_billing;
  std::unique_ptr<SiteCommands> m_sites;
};

}  // namespace zelmo
