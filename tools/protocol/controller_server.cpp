/*
 * Keeps a map of numbered sessions, backed by a websocket or by a relay's callbacks, and turns
 * their traffic into decoded messages and back. A text from a socket is parsed, its payload
 * decrypted if the session has a key, and handed to the frame handler; relayed frames join at that
 * last step. Outgoing messages are encrypted, wrapped or passed on according to the session's
 * entry in the map. The session gets its key when the owner answers its key exchange, usually from
 * within the handler.
 */
#include "protocol/controller_server.h"

#include <QWebSocket>
#include <QWebSocketServer>

#include "ZelmoLib/json_util.h"
#include "protocol/controller_crypto.h"

namespace zelmo::protocol {

namespace bj = boost::json;

// ---- Incoming ---------------------------------------------------------------------

QString Incoming::word() const {
  const auto* w = json::at(message, 0);
  return w ? json::asString(*w).value_or(QString()) : QString();
}

// For ["bill", ["get_bill_data", {...}]] this gives "get_bill_data". A payload still in hex is a
// text and no array, so it gives an empty string.
QString Incoming::sub() const {
  const auto* p = payload();
  const auto* inner = p ? p->if_array() : nullptr;
  const auto* s = inner ? json::at(*inner, 0) : nullptr;
  return s ? json::asString(*s).value_or(QString()) : QString();
}

// Points into `message`, so it holds only while this Incoming lives and its message is unchanged;
// null when there is no second element.
const bj::value* Incoming::payload() const { return json::at(message, 1); }

bj::object discoveryAnswer(const Identity& identity) {
  return bj::object{{"model", json::fromQ(identity.model)},
                    {"version", json::fromQ(identity.version)},
                    {"macaddr", json::fromQ(identity.mac)},
                    {"name", json::fromQ(identity.name)}};
}

// ---- ControllerServer -------------------------------------------------------------

ControllerServer::ControllerServer(QHostAddress address, quint16 port, QObject* parent)
    : QObject(parent), m_address(std::move(address)), m_port(port) {}

ControllerServer::~ControllerServer() {
  // Aborting reports the end synchronously; nobody is to hear it any more.
  for (auto& [id, s] : m_sessions) {
    if (!s.socket) continue;
    // The disconnected handler erases from m_sessions, which would invalidate this loop's iterator
    // if abort() reached it.
    QObject::disconnect(s.socket, nullptr, this, nullptr);
    s.socket->abort();
  }
}

bool ControllerServer::listen() {
  m_server = std::make_unique<QWebSocketServer>(QStringLiteral("controller"), QWebSocketServer::NonSecureMode);
  if (!m_server->listen(m_address, m_port)) return false;
  // With port 0 the system picks a free port; port() has to report that one.
  m_port = m_server->serverPort();
  QObject::connect(m_server.get(), &QWebSocketServer::newConnection, this, &ControllerServer::onNewConnection);
  return true;
}

void ControllerServer::setAccepting(bool accepting) {
  if (!m_server) return;
  if (accepting)
    m_server->resumeAccepting();
  else
    m_server->pauseAccepting();
}

void ControllerServer::onNewConnection() {
  while (QWebSocket* socket = m_server->nextPendingConnection()) {
    // A client that gave up during the handshake may be gone already: its end was reported
    // before anyone listened, so it is no session.
    if (!socket->isValid()) {
      socket->deleteLater();
      continue;
    }
    const int id = m_nextSession++;
    // The socket arrives as a child of the websocket server; as a child of this object it no
    // longer depends on the server's lifetime.
    socket->setParent(this);
    m_sessions[id].socket = socket;
    QObject::connect(socket, &QWebSocket::textMessageReceived, this,
                     [this, id](const QString& text) { onText(id, text); });
    QObject::connect(socket, &QWebSocket::disconnected, this, [this, id, socket] {
      // Erased before the signal, so that a slot already finds the session gone. The socket is
      // still emitting here and can only be deleted later.
      m_sessions.erase(id);
      socket->deleteLater();
      Q_EMIT sessionClosed(id);
    });
    Q_EMIT sessionOpened(id);
  }
}

// Expects a frame of three elements with the message last, as in ["enc", null, ["word", "hex"]].
// Text of another shape is still delivered, with an empty message; a payload that fails to decrypt
// or parse stays as hex, with `decrypted` false.
void ControllerServer::onText(int session, const QString& text) {
  auto it = m_sessions.find(session);
  if (it == m_sessions.end()) return;
  Incoming r;
  r.session = session;
  r.rawText = text;
  auto value = json::parse(text);
  const auto* frame = value ? value->if_array() : nullptr;
  const auto* message = frame && frame->size() == 3 ? (*frame)[2].if_array() : nullptr;
  if (message) {
    r.message = *message;
    const auto tag = json::asStringView((*frame)[0]);
    const auto* payload = json::at(r.message, 1);
    const auto hex = payload ? json::asStringView(*payload) : std::nullopt;
    if (tag && *tag == "enc" && hex && !it->second.key.isEmpty()) {
      auto cipher = crypto::fromHexStrict(QByteArray(hex->data(), static_cast<qsizetype>(hex->size())));
      auto plain = cipher ? crypto::aesDecrypt(it->second.key, *cipher) : std::nullopt;
      auto decoded =
          plain ? json::parse(std::string_view(plain->constData(), static_cast<size_t>(plain->size()))) : std::nullopt;
      if (decoded) {
        r.decrypted = true;
        r.payloadText = QString::fromUtf8(*plain);
        // From here payload() and sub() see the decoded JSON. `hex` views the text replaced here
        // and must not be used afterwards.
        r.message[1] = std::move(*decoded);
      }
    }
  }
  deliver(std::move(r));
}

// The relay passes the message already in clear, so `decrypted` stays false and `payloadText`
// empty.
void ControllerServer::relayReceived(int session, const QString& rawText, const bj::array& message) {
  if (!m_sessions.count(session)) return;
  Incoming r;
  r.session = session;
  r.viaRelay = true;
  r.rawText = rawText;
  r.message = message;
  deliver(std::move(r));
}

void ControllerServer::deliver(Incoming incoming) {
  if (m_handler) m_handler(std::move(incoming));
}

QByteArray ControllerServer::publicKeyOf(const Incoming& request) {
  const auto* pem = request.payload();
  return pem && pem->is_string() ? json::toQ(pem->get_string()).toLatin1() : QByteArray();
}

// A repeated exchange replaces the session's key. If the public key cannot be used, the answer
// still goes out with an empty "common_key" and the session keeps the key state it had.
void ControllerServer::answerKeyExchange(int session, const QByteArray& publicKeyPem) {
  auto it = m_sessions.find(session);
  if (it == m_sessions.end() || it->second.relay) return;
  const QByteArray key = crypto::randomBytes(16);
  auto sealed = crypto::oaepEncrypt(publicKeyPem, key);
  bj::object payload{{"macaddr", json::fromQ(m_identity.mac)},
                     {"model", json::fromQ(m_identity.model)},
                     {"common_key", sealed ? json::fromQ(QString::fromLatin1(sealed->toBase64())) : bj::value("")},
                     {"ver", json::fromQ(m_identity.version)},
                     {"name", json::fromQ(m_identity.name)},
                     {"vuq", m_identity.vuq},
                     {"url", json::fromQ(m_identity.url)}};
  if (m_sysInfoEdit) m_sysInfoEdit(payload);
  sendText(session, json::writeQ(bj::array{nullptr, nullptr, bj::array{"sys_info", std::move(payload)}}));
  // The key holds from here on, whether or not the application could read it.
  if (sealed) it->second.key = key;
}

void ControllerServer::sendMessage(int session, const bj::array& message) {
  auto it = m_sessions.find(session);
  if (it == m_sessions.end()) return;
  Session& s = it->second;
  if (s.relay) {
    if (s.relay->message) s.relay->message(message);
    return;
  }
  if (s.key.isEmpty()) {
    sendText(session, json::writeQ(bj::array{nullptr, nullptr, message}));
    return;
  }
  // Only the second element is encrypted; the word stays readable. A payload text of 7 bytes is
  // padded to 16 and travels as 32 hex digits. A message without a payload keeps the "enc" tag,
  // and nothing is sent if encryption fails.
  bj::array encrypted = message;
  if (encrypted.size() >= 2) {
    const std::string plain = json::write(encrypted[1]);
    auto cipher = crypto::aesEncrypt(s.key, QByteArray(plain.data(), static_cast<qsizetype>(plain.size())));
    if (!cipher) return;
    encrypted[1] = json::fromQ(QString::fromLatin1(cipher->toHex()));
  }
  sendText(session, json::writeQ(bj::array{"enc", nullptr, std::move(encrypted)}));
}

// Sends the text untouched: framing and encryption are the caller's business.
void ControllerServer::sendText(int session, const QString& text) {
  auto it = m_sessions.find(session);
  if (it == m_sessions.end()) return;
  Session& s = it->second;
  if (s.relay) {
    if (s.relay->raw) s.relay->raw(text);
  } else if (s.socket) {
    s.socket->sendTextMessage(text);
  }
}

void ControllerServer::endSession(int session, bool abort, const QString& reason) {
  auto it = m_sessions.find(session);
  if (it == m_sessions.end()) return;
  if (it->second.relay) {
    // The callback is copied out and the entry erased first, so that a close that calls
    // detachRelaySession finds nothing and sessionClosed is not emitted twice.
    auto close = it->second.relay->close;
    m_sessions.erase(it);
    if (close) close(abort);
    Q_EMIT sessionClosed(session);
    return;
  }
  // The entry is left to the disconnected handler, so after a normal close the session can remain
  // in the map until the connection has really ended.
  if (QWebSocket* socket = it->second.socket) {
    if (abort)
      socket->abort();
    else
      socket->close(QWebSocketProtocol::CloseCodeNormal, reason);
  }
}

void ControllerServer::endAll(bool abort, const QString& reason) {
  // Ending a session can erase its entry, so the ids are collected before the first one ends.
  std::vector<int> ids;
  for (const auto& [id, s] : m_sessions) ids.push_back(id);
  for (int id : ids) endSession(id, abort, reason);
}

void ControllerServer::push(const bj::array& message) {
  // Sending runs relay callbacks that may end sessions; sendMessage looks each id up again and
  // skips those gone.
  std::vector<int> ids;
  for (const auto& [id, s] : m_sessions)
    if (s.relay || !s.key.isEmpty()) ids.push_back(id);
  for (int id : ids) sendMessage(id, message);
}

void ControllerServer::sendRaw(const QString& text) {
  std::vector<int> ids;
  for (const auto& [id, s] : m_sessions)
    if (!s.relay) ids.push_back(id);
  for (int id : ids) sendText(id, text);
}

// Relay sessions share the id counter with websockets, so an id is not reused. Slots of
// sessionOpened hear the id before the caller receives it.
int ControllerServer::attachRelaySession(RelayPort port) {
  const int id = m_nextSession++;
  m_sessions[id].relay = std::move(port);
  Q_EMIT sessionOpened(id);
  return id;
}

// Does not call the port's close callback; a second call for the same id emits nothing.
void ControllerServer::detachRelaySession(int session) {
  if (m_sessions.erase(session)) Q_EMIT sessionClosed(session);
}

QByteArray ControllerServer::commonKey(int session) const {
  auto it = m_sessions.find(session);
  return it == m_sessions.end() ? QByteArray() : it->second.key;
}

}  // namespace zelmo::protocol
