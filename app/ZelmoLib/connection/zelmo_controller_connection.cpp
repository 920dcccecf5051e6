// The connection life cycle of `ZelmoController`: login and logout, connection attempts
// with their links, the dispatcher of the inbound stream, and request and reply.
#include "ZelmoLib/connection/completion.h"
#include "ZelmoLib/connection/connection_state.h"
#include "ZelmoLib/connection/frame_parts.h"
#include "ZelmoLib/connection/op_tally.h"
#include "ZelmoLib/settings/local_settings.h"
#include "ZelmoLib/words/display_locale.h"
#include "ZelmoLib/link/drop_log.h"
#include "ZelmoLib/link/inbound_stream.h"
#include "ZelmoLib/link/link_config.h"
#include "ZelmoLib/json_util.h"
#include "ZelmoLib/heap_release.h"
#include "ZelmoLib/logging.h"
#include "ZelmoLib/timing.h"
#include "ZelmoLib/link/ws_cloud.h"
#include "ZelmoLib/link/ws_local.h"
#include "ZelmoLib/link/zelmo_app_info.h"
#include "ZelmoLib/api/account_info.h"
#include "ZelmoLib/api/api_impl.h"
#include "ZelmoLib/api/data_model.h"
#include "ZelmoLib/commands/account_commands.h"
#include "ZelmoLib/connection/zelmo_controller.h"
#include "ZelmoLib/status/point_status.h"

namespace zelmo {

namespace bj = boost::json;

namespace {

using frame::messageOf;
using frame::wordOf;

// Lets a link go: it reports nothing more and is deleted once the event loop is back.
void letGo(ZelmoWs* link) {
  if (!link) return;
  link->dispose();
  link->deleteLater();
}

}  // namespace

void ZelmoController::initConnection() {
  m_replyDrops = std::make_unique<DropLog>(QStringLiteral("controller"));
  m_state = std::make_shared<StateLogout>(*this);
  m_reconnectTimer = new QTimer(this);
  m_reconnectTimer->setSingleShot(true);
  QObject::connect(m_reconnectTimer, &QTimer::timeout, this, &ZelmoController::onReconnectTimer);
  m_listTimer = new QTimer(this);
  m_listTimer->setSingleShot(true);
  QObject::connect(m_listTimer, &QTimer::timeout, this, &ZelmoController::onListTimeout);
  QObject::connect(&m_api->model(), &DataModel::pointsPushed, this, &ZelmoController::pointsPushed);
  // At a login the groups are built before the connection is ready, when nothing can be sent
  // yet: the rule's save then waits for the ready state (`setState`).
  QObject::connect(&m_api->model(), &DataModel::ruleFavoritesChanged, this, [this] {
    if (m_loginStatus.value() == QLatin1String("login")) m_accounts->saveRuleFavorites();
  });
  QObject::connect(&m_loginStatus, &ObservableBase::changed, this, [this] {
    const QString& status = m_loginStatus.value();
    if (status != QLatin1String("login") && status != QLatin1String("logout")) return;
    for (auto& waiter : std::exchange(m_loginWaiters, {})) waiter->complete(status == QLatin1String("login"));
  });
}

void ZelmoController::teardownConnection() {
  m_reconnectTimer->stop();
  m_listTimer->stop();
  disposeLinks();
  m_state->failWaiters();
  for (auto& waiter : std::exchange(m_loginWaiters, {})) waiter->complete(false);
}

// ---- Login and logout -----------------------------------------------------------------

QCoro::Task<bool> ZelmoController::login(QString accountName, QString password) {
  m_accountName = std::move(accountName);
  m_password = std::move(password);
  m_passwordBefore.reset();
  m_uuid = m_preferences.uuid;
  m_wasCurrent = m_isCurrent;
  auto outcome = std::make_shared<Completion<bool>>();
  m_loginWaiters.push_back(outcome);
  if (m_state->kind() == ConnectionState::Kind::Logout) {
    connectController();
    setState(std::make_shared<StateLoggingin>(*this, 3));
  }
  co_return co_await *outcome;
}

void ZelmoController::logout(const QString& message) { _logout(message); }

bool ZelmoController::reconnectNow() {
  if (m_state->kind() != ConnectionState::Kind::Loggingin || !m_reconnectTimer->isActive()) return false;
  m_reconnectTimer->start(0);
  return true;
}

void ZelmoController::refusedLogin(const QString& word) { Q_EMIT loginRefused(word); }

void ZelmoController::tryNewPassword(const QString& fresh) {
  // After two unanswered changes the one before the first is still a candidate.
  if (!m_passwordBefore) m_passwordBefore = m_password;
  m_password = fresh;
  m_passwordTried = fresh;
}

bool ZelmoController::fallBackPassword() {
  if (!m_passwordBefore || m_password == *m_passwordBefore) {
    m_passwordBefore.reset();
    return false;
  }
  m_password = *m_passwordBefore;
  return true;
}

void ZelmoController::_logout(const QString& reason) {
  m_logoutReason.set(reason);
  switch (m_state->kind()) {
    case ConnectionState::Kind::Ready:
    case ConnectionState::Kind::Preparing:
      send(bj::array{"logout"});
      setState(m_state->logout());
      break;
    case ConnectionState::Kind::Loggingin:
      closeConnection();
      setState(std::make_shared<StateLogout>(*this));
      break;
    case ConnectionState::Kind::Logout:
      m_reconnectTimer->stop();
      break;
  }
  m_loginStatus.set(QStringLiteral("logout"));
}

// ---- Connection attempts --------------------------------------------------------------

void ZelmoController::connectController() {
  disposeLinks();
  auto* stream = new InboundStream(this);
  m_stream = stream;
  QObject::connect(stream, &InboundStream::frameArrived, this, &ZelmoController::_dispatch);
  QObject::connect(stream, &InboundStream::eventArrived, this, &ZelmoController::_dispatchEvent);

  auto* local =
      new WsLocal(stream, m_identity.macaddr, m_identity.ipaddr, m_identity.model, m_preferences.privateKey, this);
  m_localLink = local;
  if (!m_identity.cloud) local->setPriority();
  local->connect(m_accountName, m_password, m_uuid);
  if (m_identity.cloud) {
    auto* cloud = new WsCloud(stream, local, m_identity.url, m_identity.model, hwKey(), this);
    m_cloudLink = cloud;
    cloud->connect(m_accountName, m_password, m_uuid);
  }
}

void ZelmoController::disposeLinks() {
  if (m_stream) {
    m_stream->close();
    QObject::disconnect(m_stream, nullptr, this, nullptr);
    m_stream->deleteLater();
  }
  m_stream = nullptr;
  letGo(m_localLink);
  letGo(m_cloudLink);
  for (auto& link : std::exchange(m_retiredLinks, {})) letGo(link);
  m_localLink = nullptr;
  m_cloudLink = nullptr;
  m_activeLink = nullptr;
}

void ZelmoController::retireLink(ZelmoWs* link) {
  if (!link) return;
  // Disposed at once; deleted with the attempt, since the other link may still refer to it.
  link->dispose();
  m_retiredLinks.emplace_back(link);
}

bool ZelmoController::loggedin(const bj::array& frame, ZelmoWs* from, InfoUpdate proven) {
  if (m_activeLink || !from) return false;
  WsLocal* local = m_localLink;
  WsCloud* cloud = m_cloudLink;
  if (from == local) {
    m_activeLink = local;
    retireLink(cloud);
    m_cloudLink = nullptr;
  } else if (from == cloud) {
    m_activeLink = cloud;
    retireLink(local);
    m_localLink = nullptr;
  } else {
    return false;
  }
  m_reconnectTimer->stop();
  if (m_passwordBefore) {
    m_passwordBefore.reset();
    const bool changed = m_password == m_passwordTried;
    if (changed)
      m_passwordLate.reset();
    else
      m_passwordLate = m_passwordTried;
    Q_EMIT passwordSettled(m_password, changed);
  }

  const auto* message = messageOf(frame);
  const auto* payload = message ? json::at(*message, 1) : nullptr;
  const auto* reply = payload ? payload->if_object() : nullptr;
  InfoUpdate update = std::move(proven);
  if (!reply) {
    updateControllerInfo(std::move(update));
    return true;
  }
  if (auto model = json::getString(*reply, "model")) update.model = std::move(model);
  if (auto version = json::getString(*reply, "ver")) update.version = std::move(version);
  if (auto name = json::getString(*reply, "name")) update.name = std::move(name);
  updateControllerInfo(std::move(update));
  m_api->account().setAccountInfo(*reply);
  if (const auto* time = json::getObject(*reply, "time")) m_clock.setFrom(*time);
  if (auto unit = json::getString(*reply, "temp_unit")) {
    displayLocale().setTempUnit(*unit);
    m_preferences.setTempUnit(displayLocale().tempUnit());
  }
  return true;
}

bool ZelmoController::connectionFailed(const QString& kind) {
  if (kind == QLatin1String("local")) {
    if (!m_cloudLink) return true;
    retireLink(m_localLink);
    m_localLink = nullptr;
    return false;
  }
  if (kind == QLatin1String("cloud")) {
    if (!m_localLink) return true;
    retireLink(m_cloudLink);
    m_cloudLink = nullptr;
    m_localLink->setPriority();
    return false;
  }
  return !m_localLink && !m_cloudLink;
}

void ZelmoController::closeConnection(const QString& message) {
  if (!message.isEmpty()) m_logoutReason.set(message);
  m_reconnectTimer->stop();
  disposeLinks();
}

void ZelmoController::delayLogin(std::chrono::milliseconds delay) {
  // One pending reconnection at most: a later decision replaces an earlier one.
  m_reconnectTimer->start(delay);
}

void ZelmoController::onReconnectTimer() {
  if (isReplaced()) {
    qCDebug(lcConn) << "connection replaced; no reconnection";
    closeConnection();
    setState(std::make_shared<StateLogout>(*this));
    return;
  }
  if (m_state->kind() == ConnectionState::Kind::Loggingin) connectController();
}

void ZelmoController::listRequested() { m_listTimer->start(Timing::current().replyTimeout); }

void ZelmoController::afterModelBuilt(std::function<void()> next) {
  const quint64 call = ++m_afterBuiltCalls;
  if (!m_api->model().isBuilding()) {
    next();
    return;
  }
  m_listTimer->stop();
  const std::weak_ptr<ConnectionState> state = m_state;
  m_api->model().whenBuilt(this, [this, state, call, next = std::move(next)] {
    if (state.lock() == m_state && call == m_afterBuiltCalls) next();
  });
}

void ZelmoController::onListTimeout() {
  if (m_state->kind() != ConnectionState::Kind::Preparing) return;
  const auto& preparing = static_cast<const StatePreparing&>(*m_state);
  qCWarning(lcConn) << "no list reply in time: the attempt failed";
  // The link stays open but says nothing: give it up and count the attempt as a failed one
  // of the logging in that led here.
  auto next = std::make_shared<StateLoggingin>(*this, preparing.attemptLimit(), preparing.attemptCount());
  closeConnection();
  setState(next);
  next->openingFailed();
}

bool ZelmoController::isReplaced() const { return m_wasCurrent && !m_isCurrent; }

// ---- Inbound frames -------------------------------------------------------------------

bool ZelmoController::fromCurrentLink(ZelmoWs* from) const {
  if (sender() != m_stream.data()) return false;
  // A link that was let go reports nothing more, even frames it queued before.
  return !from || from == m_localLink.data() || from == m_cloudLink.data();
}

void ZelmoController::_dispatch(bj::array& frame, ZelmoWs* from) {
  if (fromCurrentLink(from)) handOn([&](ConnectionState& state) { return state.dispatch(frame, from); });
}

void ZelmoController::_dispatchEvent(const bj::array& event, ZelmoWs* from) {
  if (!fromCurrentLink(from)) return;
  const auto* message = messageOf(event);
  if (message && wordOf(*message) == "ip_update") {
    // The local link's own discovery found the controller elsewhere. Only an IPv4 address
    // goes into the stored entry, from which the next link's address is built.
    const auto* ip = json::at(*message, 1);
    const auto text = ip ? json::asString(*ip) : std::nullopt;
    if (text && isIpv4Address(*text)) {
      InfoUpdate update;
      update.ipaddr = *text;
      updateControllerInfo(std::move(update));
    } else {
      qCWarning(lcConn) << "new controller address that is no IPv4 address ignored";
    }
    return;
  }
  handOn([&](ConnectionState& state) { return state.dispatchEvent(event, from); });
}

void ZelmoController::handOn(const std::function<std::unique_ptr<ConnectionState>(ConnectionState&)>& step) {
  // The state may be replaced while it handles the frame; keep it alive until it returns.
  auto current = m_state;
  try {
    auto next = step(*current);
    if (next) setState(std::shared_ptr<ConnectionState>(std::move(next)));
  } catch (const std::exception& e) {
    qCWarning(lcConn) << "frame not handled:" << e.what();
  }
}

void ZelmoController::setState(std::shared_ptr<ConnectionState> next) {
  auto previous = std::exchange(m_state, std::move(next));
  // Requests still waiting when the ready state is left fail at once.
  if (previous && previous != m_state) previous->failWaiters();
  if (m_state->kind() != ConnectionState::Kind::Loggingin) m_reconnectTimer->stop();
  if (m_state->kind() == ConnectionState::Kind::Loggingin) m_activeLink = nullptr;
  if (m_state->kind() == ConnectionState::Kind::Preparing)
    listRequested();  // the first list went out with the login reply
  else
    m_listTimer->stop();
  // What the lists' loading left to send goes out first, before anyone hears of the login.
  if (m_state->kind() == ConnectionState::Kind::Ready) m_accounts->saveRuleFavorites();
  if (m_state->kind() == ConnectionState::Kind::Ready &&
      (!previous || previous->kind() != ConnectionState::Kind::Ready)) {
    // The texts of the lists and their parsed pieces are freed by now.
    heap::releaseSoon();
    Q_EMIT listsReloaded();
  }
  if (previous && previous->kind() == ConnectionState::Kind::Ready && m_state->kind() != ConnectionState::Kind::Ready)
    m_linkLostAt = QDateTime::currentDateTime();
  const bool hadLink = previous && (previous->kind() == ConnectionState::Kind::Preparing ||
                                    previous->kind() == ConnectionState::Kind::Ready);
  if (hadLink && m_state->kind() == ConnectionState::Kind::Loggingin)
    m_linkLost.set(true);
  else if (m_state->kind() == ConnectionState::Kind::Ready || m_state->kind() == ConnectionState::Kind::Logout)
    m_linkLost.set(false);
  m_loginStatus.set(m_state->name());
}

// ---- Sending --------------------------------------------------------------------------

ZelmoWs* ZelmoController::activeLink() const { return m_activeLink.data(); }

QString ZelmoController::activeLinkKind() const { return m_activeLink ? m_activeLink->kind() : QString(); }

WsLocal* ZelmoController::localLink() const { return m_localLink.data(); }

WsCloud* ZelmoController::cloudLink() const { return m_cloudLink.data(); }

void ZelmoController::send(const bj::array& message) {
  if (!m_activeLink) return;
  if (!m_activeLink->send(message)) qCDebug(lcConn) << "not sent, the link has no socket:" << wordOf(message).c_str();
}

bj::array ZelmoController::wrapForSite(bj::array message, const QString& site) {
  return bj::array{"msm", bj::array{json::fromQ(site), std::move(message)}};
}

std::optional<bj::array> ZelmoController::unwrapSiteReply(const bj::array& reply) {
  if (wordOf(reply) != "msm") return std::nullopt;
  const auto* payload = json::at(reply, 1);
  const auto* p = payload ? payload->if_array() : nullptr;
  const auto* inner = p ? json::at(*p, 1) : nullptr;
  if (!inner || !inner->is_array()) return std::nullopt;
  return inner->get_array();
}

Outcome<std::shared_ptr<OpWindow>> ZelmoController::sendOp(bj::array message) {
  using R = Outcome<std::shared_ptr<OpWindow>>;
  if (m_state->kind() != ConnectionState::Kind::Ready || !m_activeLink) return R::notSent(not_sent::kOffline);
  const bool wrapped = m_siteId.has_value();
  const std::string key = wrapped ? siteReplyKey(*m_siteId, replyKey(message)) : replyKey(message);
  if (!ConnectionState::isCountedKey(key)) return R::notSent(not_sent::kInvalid);
  if (wrapped) message = wrapForSite(std::move(message), *m_siteId);
  if (!m_activeLink->send(message)) return R::notSent(not_sent::kOffline);
  qCDebug(lcApi) << "request op";
  return R::answered(m_state->opSent(key));
}

namespace {

// Until the window owes no reply, its link ended, or `limit` passed.
QCoro::Task<void> windowSettled(std::shared_ptr<OpWindow> window, std::chrono::milliseconds limit) {
  if (window->complete() || window->lost()) co_return;
  auto done = std::make_shared<Completion<bool>>();
  QObject watching;
  QObject::connect(window.get(), &ObservableBase::changed, &watching, [window, done] {
    if (window->complete() || window->lost()) done->complete(true);
  });
  QTimer::singleShot(limit, &watching, [done] { done->complete(false); });
  co_await *done;
}

}  // namespace

QCoro::Task<Outcome<bj::array>> ZelmoController::sendSync(bj::array message) {
  using Reply = Outcome<bj::array>;
  if (m_state->kind() != ConnectionState::Kind::Ready || !m_activeLink) co_return Reply::notSent(not_sent::kOffline);
  const std::string word = wordOf(message);
  // With a site entered, requests go to that site, but the manager's own commands ("msm", with
  // their own wrapper) still go to the manager. A site's request waits for that site's reply only.
  const bool wrapped = m_siteId.has_value() && word != "msm";
  const std::string key = wrapped ? siteReplyKey(*m_siteId, replyKey(message)) : replyKey(message);
  if (ConnectionState::isCountedKey(key)) {
    auto sent = sendOp(std::move(message));
    if (!sent) co_return Reply(sent);
    const std::shared_ptr<OpWindow> window = *sent;
    co_await windowSettled(window, Timing::current().memberSettle);
    if (window->lost()) co_return Reply::unknown(unknown_why::kLinkLost);
    // Not answered by the settling time: written off, so that the next request is counted
    // apart from it.
    if (!window->complete()) window->giveUp();
    // Only a complete window without replies of other requests says anything: its one reply
    // when it held this request alone, else that every request of it was answered "OK". No
    // state is read here: what the request changed, the caller has to find out.
    if (window->surplus()) co_return Reply::unknown(unknown_why::kUnsettled);
    if (window->complete() && window->requests() == 1) {
      bj::array reply = window->lastReply();
      if (wrapped)
        if (auto inner = unwrapSiteReply(reply)) co_return Reply::answered(std::move(*inner));
      co_return Reply::answered(std::move(reply));
    }
    if (window->complete() && window->refused() == 0)
      co_return Reply::answered(bj::array{"op", bj::object{{"result", "OK"}}});
    co_return Reply::unknown(unknown_why::kUnsettled);
  }
  auto waiter = std::make_shared<ReplyWaiter>();
  std::weak_ptr<ConnectionState> state = m_state;
  m_state->setReturnStream(key, waiter);
  // Behind an earlier request of its kind, the request waits until that one has its answer.
  if (!co_await waiter->turn() || state.expired() || !m_activeLink) {
    if (auto s = state.lock()) s->withdrawReturnStream(key, waiter.get());
    waiter->fail();
    co_return Reply::notSent(not_sent::kOffline);
  }

  if (wrapped) message = wrapForSite(std::move(message), *m_siteId);
  // The link that carries the request; only this one is closed when no reply comes.
  QPointer<ZelmoWs> carrier = m_activeLink;
  if (!carrier->send(message)) {
    m_state->withdrawReturnStream(key, waiter.get());
    waiter->fail();
    co_return Reply::notSent(not_sent::kOffline);
  }
  waiter->setSent();
  qCDebug(lcApi) << "request" << word.c_str();
  waiter->startTimeout(Timing::current().replyTimeout);

  // The key stays taken until this request's own reply comes or the link ends: a reply that
  // came late can never answer the next request of the key. A time-out therefore ends the
  // link that carried the request.
  auto reply = co_await *waiter;
  if (reply.isUnknown()) {
    if (auto s = state.lock()) s->withdrawReturnStream(key, waiter.get());
    if (reply.word() == QLatin1String(unknown_why::kTimeout)) {
      qCWarning(lcApi) << "no reply in time:" << word.c_str();
      if (carrier && !carrier->isDisposed()) carrier->quickClose();
    } else {
      qCWarning(lcApi) << "no reply before the link was lost:" << word.c_str();
    }
    co_return reply;
  }
  if (wrapped) {
    if (auto inner = unwrapSiteReply(*reply)) co_return Reply::answered(std::move(*inner));
  }
  co_return reply;
}

// ---- Controller information -----------------------------------------------------------

bool ZelmoController::isMultiSiteManager() const { return ZelmoAppInfo::isMultiSiteManager(m_identity.model); }

QCoro::Task<bool> ZelmoController::updateControllerInfo(InfoUpdate update) {
  if (update.ipaddr) m_identity.ipaddr = *update.ipaddr;
  if (update.model) m_identity.model = *update.model;
  if (update.version) m_identity.version = *update.version;
  if (update.name) m_identity.name = *update.name;
  // A relay address the controller names for the first time, or in place of the kept one,
  // would take later logins, password included: it waits, beside the kept one, until the
  // user allows it. Until then the relay is used (or not) as before.
  std::optional<bool> relayNewCloud;
  const bool newRelay = update.url && !update.url->isEmpty() && *update.url != m_identity.url;
  if (newRelay) {
    qCWarning(lcConn).noquote() << QStringLiteral(
                                       "the relay address of controller %1 changed from \"%2\" to \"%3\"; it waits "
                                       "for the user's leave")
                                       .arg(m_identity.macaddr, m_identity.url, *update.url);
    relayNewCloud = update.cloud.value_or(false);
  } else if (update.cloud) {
    m_identity.cloud = *update.cloud;
  }
  // Always the connection's own controller, also while a site is entered.
  bj::object info{{"macaddr", json::fromQ(m_identity.macaddr)},
                  {"ipaddr", json::fromQ(m_identity.ipaddr)},
                  {"name", json::fromQ(m_identity.name)},
                  {"model", json::fromQ(m_identity.model)},
                  {"appVer", kAppVersion},
                  {"version", json::fromQ(m_identity.version)},
                  {"cloud", m_identity.cloud},
                  {"url", json::fromQ(m_identity.url)}};
  if (newRelay) {
    info[LocalSettings::kRelayNew] = json::fromQ(*update.url);
    info[LocalSettings::kRelayNewCloud] = *relayNewCloud;
  } else if (update.url) {
    // The controller names the kept address again: nothing waits any more.
    info[LocalSettings::kRelayNew] = "";
  }
  co_return co_await m_preferences.updateControllerInfo(std::move(info));
}

}  // namespace zelmo
