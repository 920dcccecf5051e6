#include "ZelmoLib/connection/connection_state.h"

#include <algorithm>

#include "ZelmoLib/connection/frame_parts.h"
#include "ZelmoLib/controller_text.h"
#include "ZelmoLib/json_util.h"
#include "ZelmoLib/link/drop_log.h"
#include "ZelmoLib/link/link_config.h"
#include "ZelmoLib/logging.h"
#include "ZelmoLib/timing.h"
#include "ZelmoLib/connection/zelmo_controller.h"
#include "ZelmoLib/link/ws_local.h"

namespace zelmo {

namespace bj = boost::json;

namespace {

using frame::messageOf;
using frame::wordOf;

const bj::value& payloadOf(const bj::array& message) {
  static const bj::value null;
  const auto* p = json::at(message, 1);
  return p ? *p : null;
}

QString textOf(const bj::value& v) { return json::asString(v).value_or(QString()); }

// The data of a message [word, data], moved out of it.
bj::value takePayload(bj::array& message) { return message.size() > 1 ? std::move(message[1]) : bj::value(); }

// Every reply of the controller brings data: [word, data], [family, [sub-command, data]], and
// for an entered site ["msm", [site, reply]]. A word alone (which nothing seals on the local
// link, so anyone on the network can send one) is no answer and never settles a request.
bool carriesData(const bj::array& message) {
  const auto* payload = json::at(message, 1);
  if (!payload) return false;
  const std::string word = wordOf(message);
  if (word == "msm") {
    const auto* p = payload->if_array();
    const auto* inner = p ? json::at(*p, 1) : nullptr;
    // The manager's own replies ([null, reply]) and a site's are read alike.
    return inner && inner->is_array() && carriesData(inner->get_array());
  }
  if (ZelmoController::isFunctionFamily(word)) {
    const auto* body = payload->if_array();
    return body && json::at(*body, 1) != nullptr;
  }
  return true;
}

// Frames of internal events and of failures carry no secret; the text is for diagnosis.
QString frameText(const bj::array& frame) { return json::writeQ(frame); }

}  // namespace

// ---- ConnectionState ----------------------------------------------------------------

ConnectionState::ConnectionState(ZelmoController& connection, Kind kind) : m_connection(connection), m_kind(kind) {}

ConnectionState::~ConnectionState() { failWaiters(); }

QString ConnectionState::name() const {
  switch (m_kind) {
    case Kind::Logout:
      return QStringLiteral("logout");
    case Kind::Ready:
      return QStringLiteral("login");
    case Kind::Loggingin:
    case Kind::Preparing:
      break;
  }
  return QStringLiteral("waiting");
}

std::unique_ptr<ConnectionState> ConnectionState::dispatch(bj::array&, ZelmoWs*) { return nullptr; }

std::unique_ptr<ConnectionState> ConnectionState::dispatchEvent(const bj::array&, ZelmoWs*) { return nullptr; }

bool ConnectionState::isCountedKey(const std::string& key) {
  return key == "op" || (key.size() > 2 && key.ends_with("]op") && key.starts_with("msm["));
}

bool ConnectionState::opReplied(const std::string& key, const bj::array& message) {
  const auto tally = m_opTallies.find(key);
  return tally != m_opTallies.end() && tally->second.replied(message);
}

void ConnectionState::setReturnStream(const std::string& key, std::shared_ptr<ReplyWaiter> waiter) {
  auto& queue = m_waiters[key];
  queue.push_back(std::move(waiter));
  if (queue.size() == 1) queue.back()->giveTurn(true);
}

std::shared_ptr<ReplyWaiter> ConnectionState::removeReturnStream(const std::string& key) {
  auto it = m_waiters.find(key);
  if (it == m_waiters.end()) return nullptr;
  auto& queue = it->second;
  // Only the request on the link takes a reply: one still waiting for its turn was not
  // sent, and a reply now is no answer to it.
  if (queue.empty() || !queue.front()->isSent() || queue.front()->isDone()) return nullptr;
  auto waiter = std::move(queue.front());
  queue.pop_front();
  nextInLine(it);
  return waiter;
}

void ConnectionState::withdrawReturnStream(const std::string& key, const ReplyWaiter* waiter) {
  auto it = m_waiters.find(key);
  if (it == m_waiters.end()) return;
  auto& queue = it->second;
  const bool wasFirst = !queue.empty() && queue.front().get() == waiter;
  std::erase_if(queue, [waiter](const auto& w) { return w.get() == waiter; });
  if (wasFirst)
    nextInLine(it);
  else if (queue.empty())
    m_waiters.erase(it);
}

void ConnectionState::nextInLine(std::map<std::string, std::deque<std::shared_ptr<ReplyWaiter>>>::iterator it) {
  auto& queue = it->second;
  while (!queue.empty() && queue.front()->isDone()) queue.pop_front();
  if (queue.empty()) {
    m_waiters.erase(it);
    return;
  }
  queue.front()->giveTurn(true);
}

void ConnectionState::failWaiters() {
  for (auto& [key, tally] : m_opTallies) tally.lost();
  auto waiters = std::exchange(m_waiters, {});
  for (auto& [key, queue] : waiters)
    for (auto& waiter : queue) waiter->fail();
}

std::size_t ConnectionState::waitingCount() const {
  std::size_t n = 0;
  for (const auto& [key, queue] : m_waiters) n += queue.size();
  return n;
}

std::unique_ptr<ConnectionState> ConnectionState::logout() {
  m_connection.closeConnection();
  return std::make_unique<StateLogout>(m_connection);
}

std::string ConnectionState::routingKey(const bj::array& message) {
  if (wordOf(message) != "msm") return ZelmoController::replyKey(message);
  const auto* payload = payloadOf(message).if_array();
  if (!payload) return {};
  const auto* site = json::at(*payload, 0);
  if (!site || site->is_null()) return "msm";
  const auto siteText = json::asString(*site);
  const auto* inner = json::at(*payload, 1);
  const auto* innerMessage = inner ? inner->if_array() : nullptr;
  if (!siteText || !innerMessage) return {};
  const std::string key = ZelmoController::replyKey(*innerMessage);
  return key.empty() ? key : ZelmoController::siteReplyKey(*siteText, key);
}

// ---- StateLoggingin -------------------------------------------------------------------

StateLoggingin::StateLoggingin(ZelmoController& connection, int attemptLimit, int attemptCount)
    : ConnectionState(connection, Kind::Loggingin), m_attemptCount(attemptCount), m_attemptLimit(attemptLimit) {}

void StateLoggingin::delayLogin(std::chrono::milliseconds delay) { connection().delayLogin(delay); }

void StateLoggingin::openingFailed() {
  const auto& timing = Timing::current();
  if (m_attemptLimit == 0)
    delayLogin(timing.reconnectLong);
  else
    attemptFailed(timing.reconnectShort);
}

void StateLoggingin::attemptFailed(std::chrono::milliseconds delay) {
  ++m_attemptCount;
  if (m_attemptCount >= m_attemptLimit)
    connection()._logout(QStringLiteral("connection_timeout"));
  else
    delayLogin(delay);
}

std::unique_ptr<ConnectionState> StateLoggingin::dispatchEvent(const bj::array& event, ZelmoWs*) {
  const auto* message = messageOf(event);
  if (!message) return nullptr;
  const std::string word = wordOf(*message);
  const bj::value& payload = payloadOf(*message);
  auto& conn = connection();
  const auto& timing = Timing::current();

  if (word == "connection_err") {
    qCWarning(lcConn).noquote() << "CONNECTION ERROR" << frameText(event);
  } else if (word == "connection_closed") {
    // A closed attempt is retried; while a limit applies it also counts, so that links
    // that only ever close end the login instead of retrying for ever.
    if (conn.connectionFailed(textOf(payload))) {
      if (m_attemptLimit == 0)
        delayLogin(timing.reconnectMedium);
      else
        attemptFailed(timing.reconnectMedium);
    }
  } else if (word == "connection_failed") {
    qCWarning(lcConn).noquote() << "CONNECTION FAILED" << frameText(event);
    if (conn.connectionFailed(textOf(payload))) openingFailed();
  } else if (word == "logout") {
    conn._logout(textOf(payload));
  } else if (word == "no_controller") {
    qCWarning(lcConn).noquote() << "CONTROLLER IS NOT ONLINE" << frameText(event);
  }
  return nullptr;
}

std::unique_ptr<ConnectionState> StateLoggingin::dispatch(bj::array& frame, ZelmoWs* from) {
  const auto* message = messageOf(frame);
  if (!message) return nullptr;
  const std::string word = wordOf(*message);
  const bj::value& payload = payloadOf(*message);
  auto& conn = connection();

  if (word == "sys_info") {
    // Only the local link's key exchange names the controller; the relay hands on whatever
    // it is sent.
    if (from != conn.localLink()) {
      qCWarning(lcConn) << "key-exchange reply from another link than the local one dropped";
      return nullptr;
    }
    // The reply proves nothing yet (whoever answers the exchange first gets the login): its
    // values wait for the login on the same link, and are stored only once it succeeded.
    // Its relay address, where later logins go, is taken only as an information file's
    // would be (wss:// with a host and no user information, or none).
    m_exchange = {};
    m_exchangeLink = from;
    if (const auto* info = payload.if_object()) {
      m_exchange.model = json::getString(*info, "model");
      m_exchange.version = json::getString(*info, "ver");
      m_exchange.name = json::getString(*info, "name");
      const auto url = json::getString(*info, "url");
      if (url && !url->isEmpty() && !isRelayAddress(*url)) {
        qCWarning(lcConn) << "key-exchange reply with a relay address that is not wss:// with a host and without"
                             " user information; not stored";
      } else {
        m_exchange.cloud = json::getBool(*info, "vuq");
        m_exchange.url = url;
      }
    }
  } else if (word == "login") {
    const auto* reply = payload.if_object();
    const auto result = reply ? json::getString(*reply, "result") : std::nullopt;
    if (result == QLatin1String("OK")) {
      // What the key exchange of this same link said is proven by its login.
      auto proven =
          from && from == m_exchangeLink.data() ? std::exchange(m_exchange, {}) : ZelmoController::InfoUpdate{};
      if (!conn.loggedin(frame, from, std::move(proven))) {
        qCWarning(lcConn) << "login reply from a link that is no longer in use";
        return nullptr;
      }
      qCDebug(lcConn).noquote() << "logged in over the" << conn.activeLinkKind() << "link";
      conn.send(conn.isMultiSiteManager() ? bj::array{"msm", bj::array{nullptr, bj::array{"site_list"}}}
                                          : bj::array{"mplist"});
      return std::make_unique<StatePreparing>(conn, m_attemptLimit, m_attemptCount);
    }
    // A refusal without a word of its own still replaces the reason of an earlier logout.
    const QString reason = result && !result->isEmpty() ? *result : QStringLiteral("NG");
    qCWarning(lcConn) << "login refused:" << reason;
    if (conn.fallBackPassword()) {
      // The new password of a change without answer was not taken: the one before it is.
      qCWarning(lcConn) << "logging in again with the password before the unanswered change";
      conn.closeConnection();
      auto next = std::make_unique<StateLoggingin>(conn, m_attemptLimit, m_attemptCount);
      next->delayLogin(Timing::current().reconnectShort);
      return next;
    }
    // The controller may have carried out a change without answer after the login that
    // found it not taken: the login page says so and offers the new password.
    const QString said = conn.passwordMaybeChanged() ? QStringLiteral("pass_maybe_changed") : reason;
    conn.closeConnection(said);
    auto next = std::make_unique<StateLogout>(conn);
    conn.refusedLogin(said);
    return next;
  }
  return nullptr;
}

// ---- StatePreparing -------------------------------------------------------------------

std::unique_ptr<ConnectionState> StatePreparing::dispatchEvent(const bj::array& event, ZelmoWs*) {
  const auto* message = messageOf(event);
  if (!message) return nullptr;
  const std::string word = wordOf(*message);
  if (word == "connection_closed") {
    qCWarning(lcConn).noquote() << "CONNECTION FAILED in pp" << frameText(event);
    auto next = std::make_unique<StateLoggingin>(connection(), 5);
    next->delayLogin(Timing::current().reconnectMedium);
    return next;
  }
  if (word == "connection_err") qCWarning(lcConn).noquote() << "CONNECTION ERROR" << frameText(event);
  return nullptr;
}

std::unique_ptr<ConnectionState> StatePreparing::dispatch(bj::array& frame, ZelmoWs*) {
  auto* message = messageOf(frame);
  if (!message) return nullptr;
  const std::string word = wordOf(*message);
  const bj::value& payload = payloadOf(*message);
  auto& conn = connection();
  // A list reply carries its list: a word alone, which nothing seals on the local link, is
  // not the controller's answer and loads nothing (the list's time-out still runs).
  if (!json::at(*message, 1) && (word == "mplist" || word == "group" || word == "scene" || word == "msm")) {
    conn.replyDrops().dropped(QStringLiteral("list reply without its list: ") +
                              quotedPeerText(QString::fromStdString(word)));
    return nullptr;
  }

  if (word == "mplist") {
    qCDebug(lcConn) << "RCV: Point List";
    // The model takes the list out of the frame: a copy of a site's list, and the frame freed
    // with it, would stop the event loop for longer than the list's whole build.
    conn.createPointList(takePayload(*message));
    // A long list is built over several turns: the groups, which refer to its points, are
    // asked for once it is built.
    conn.afterModelBuilt([&conn] {
      conn.send(bj::array{"group", bj::array{"get_groups"}});
      conn.listRequested();
    });
  } else if (word == "group") {
    qCDebug(lcConn) << "RCV: Group List";
    conn.handleGroupData(takePayload(*message));
    // The lists are loaded once the groups are built as well.
    conn.afterModelBuilt([&conn] {
      conn.send(bj::array{"scene", bj::array{"get_scenes"}});
      conn.listRequested();
    });
  } else if (word == "scene") {
    qCDebug(lcConn) << "RCV: Scene List";
    conn.handleSceneData(takePayload(*message));
    return std::make_unique<StateReady>(conn);
  } else if (word == "msm") {
    // Site pushes are not applied while the lists load; only the site list counts.
    const auto* p = payload.if_array();
    const auto* inner = p ? json::at(*p, 1) : nullptr;
    const auto* innerMessage = inner ? inner->if_array() : nullptr;
    if (innerMessage && wordOf(*innerMessage) == "site_list") {
      qCDebug(lcConn) << "RCV: Site List";
      conn.createSiteList(payloadOf(*innerMessage));
      return std::make_unique<StateReady>(conn);
    }
  } else if (word == "cos") {
    conn.cos(takePayload(*message));
  }
  return nullptr;
}

// ---- StateReady -----------------------------------------------------------------------

std::unique_ptr<ConnectionState> StateReady::dispatchEvent(const bj::array& event, ZelmoWs*) {
  const auto* message = messageOf(event);
  if (!message || wordOf(*message) != "connection_closed") return nullptr;
  qCWarning(lcConn).noquote() << "CONNECTION CLOSED" << frameText(event);
  auto next = std::make_unique<StateLoggingin>(connection(), 0);
  next->delayLogin(Timing::current().reconnectMedium);
  return next;
}

std::unique_ptr<ConnectionState> StateReady::dispatch(bj::array& frame, ZelmoWs*) {
  auto* message = messageOf(frame);
  if (!message) return nullptr;
  const std::string word = wordOf(*message);
  const bj::value& payload = payloadOf(*message);
  auto& conn = connection();

  if (word == "cos") {
    // Taken out of the frame: a push of thousands of points is neither copied nor freed here.
    conn.cos(takePayload(*message));
    return nullptr;
  }
  if (word == "rt_en") {
    if (const auto* p = payload.if_array(); p && json::at(*p, 0) && json::asStringView(*json::at(*p, 0)) == "cos") {
      const auto* changes = json::at(*p, 1);
      conn.rte_cos(changes ? *changes : bj::value());
      return nullptr;
    }
  } else if (word == "msm") {
    const auto* p = payload.if_array();
    const auto* inner = p ? json::at(*p, 1) : nullptr;
    const auto* innerMessage = inner ? inner->if_array() : nullptr;
    const std::string innerWord = innerMessage ? wordOf(*innerMessage) : std::string();
    if (innerWord == "cos") {
      // Only the entered site's changes belong to the points on show.
      const auto* siteValue = json::at(*p, 0);
      const auto site = siteValue ? json::asString(*siteValue) : std::nullopt;
      if (conn.siteId() && site == *conn.siteId()) conn.cos(payloadOf(*innerMessage));
      return nullptr;
    }
    if (innerWord == "site_stat") {
      conn.updateSiteState(payloadOf(*innerMessage));
      return nullptr;
    }
  } else if (word == "time") {
    if (const auto* t = payload.if_object()) conn.clock().setFrom(*t);
    return nullptr;
  }

  if (!carriesData(*message)) {
    conn.replyDrops().dropped(QStringLiteral("a word without data in place of a reply: ") +
                              quotedPeerText(QString::fromStdString(routingKey(*message))));
    return nullptr;
  }
  const std::string key = routingKey(*message);
  if (isCountedKey(key)) {
    if (!opReplied(key, *message))
      conn.replyDrops().dropped(QStringLiteral("an \"op\" reply that no request owes: ") +
                                quotedPeerText(QString::fromStdString(key)));
    return nullptr;
  }
  if (auto waiter = removeReturnStream(key)) {
    // The reply goes to its request whole, out of the frame.
    waiter->deliver(std::move(*message));
  } else {
    qCDebug(lcApi).noquote() << "reply without a waiting request dropped:"
                             << quotedPeerText(QString::fromStdString(key));
  }
  return nullptr;
}

}  // namespace zelmo
