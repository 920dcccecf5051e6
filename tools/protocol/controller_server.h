#pragma once
// The controller's side of the local link: a websocket server on one address that does the
// key exchange, decodes every frame it receives (decrypting "enc" payloads with the
// session's common key) and sends messages in the form each session takes. What to answer
// is left to its owner, which gets every decoded frame through the frame handler.
//
// Sessions. Each websocket connection is a session with its own common key. A relay adds
// sessions of its own through `attachRelaySession`; their frames travel in clear. Pushes go
// to every session that can take them (keyed local sessions and relay sessions).
//
// Key exchange. `answerKeyExchange` answers a received ["sys_info", PEM] with ["sys_info",
// {"macaddr", "model", "common_key", "ver", "name", "vuq", "url"}] from `identity()`, where
// "common_key" is base64 of the OAEP encryption of a fresh 16-byte key with the received
// public key; `setSysInfoEdit` changes that payload before it goes out.
//
// Message forms: ["enc", null, [word, hex]] on a keyed local session, [null, null, message]
// before the key exists, and through the relay in clear.
#include <QHostAddress>
#include <QObject>
#include <QPointer>
#include <QString>
#include <boost/json.hpp>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

class QWebSocket;
class QWebSocketServer;

namespace zelmo::protocol {

// One frame the controller received.
struct Incoming {
  int session = 0;
  bool viaRelay = false;
  // The text as it arrived (for relayed frames: the application's text at the relay).
  QString rawText;
  // True for an "enc" frame whose payload decrypted with the session's key.
  bool decrypted = false;
  // For decrypted frames: the exact JSON text the payload decrypted to.
  QString payloadText;
  // The frame's message with its payload decrypted; empty when the text was no frame.
  boost::json::array message;

  QString word() const;
  // Element 0 of an array payload, when it is a text.
  QString sub() const;
  const boost::json::value* payload() const;
};

// Who the controller says it is, in the key exchange, the login and the discovery answer.
struct Identity {
  QString mac = QStringLiteral("02:00:00:00:00:01");
  QString model = QStringLiteral("alder");
  QString version = QStringLiteral("1.0.0");
  QString name = QStringLiteral("Fake controller");
  bool vuq = false;
  QString url;
};

// This identity's discovery answer {"model", "version", "macaddr", "name"}.
boost::json::object discoveryAnswer(const Identity& identity);

// How a relay hands a session's outgoing traffic back to the application.
struct RelayPort {
  std::function<void(const boost::json::array& message)> message;
  std::function<void(const QString& text)> raw;
  std::function<void(bool abort)> close;
};

class ControllerServer : public QObject {
  Q_OBJECT
 public:
  using FrameHandler = std::function<void(Incoming)>;

  explicit ControllerServer(QHostAddress address, quint16 port = 52001, QObject* parent = nullptr);
  ~ControllerServer() override;

  bool listen();
  QHostAddress address() const { return m_address; }
  quint16 port() const { return m_port; }
  Identity& identity() { return m_identity; }
  const Identity& identity() const { return m_identity; }
  // Every received frame, in order, decoded.
  void setFrameHandler(FrameHandler handler) { m_handler = std::move(handler); }
  void setSysInfoEdit(std::function<void(boost::json::object&)> edit) { m_sysInfoEdit = std::move(edit); }
  // Paused: new connections wait in the listen queue, so an opening never completes.
  void setAccepting(bool accepting);

  // Answers a key-exchange request of a local session with a fresh common key.
  void answerKeyExchange(int session, const QByteArray& publicKeyPem);
  // The public key PEM text of a ["sys_info", PEM] request; empty when it carries none.
  static QByteArray publicKeyOf(const Incoming& request);

  // Sends one message in the session's form, or a whole text as given.
  void sendMessage(int session, const boost::json::array& message);
  void sendText(int session, const QString& text);
  // Sends to every session that can take it (keyed local sessions and relay sessions).
  void push(const boost::json::array& message);
  // Sends a text to every local session.
  void sendRaw(const QString& text);
  // Ends one session with a close frame (carrying `reason`) or by cutting its connection, or
  // every session.
  void endSession(int session, bool abort, const QString& reason = {});
  void endAll(bool abort, const QString& reason = {});

  // Relay sessions.
  int attachRelaySession(RelayPort port);
  void relayReceived(int session, const QString& rawText, const boost::json::array& message);
  void detachRelaySession(int session);

  int liveSessions() const { return static_cast<int>(m_sessions.size()); }
  int totalSessions() const { return m_nextSession - 1; }
  bool hasSession(int session) const { return m_sessions.count(session) > 0; }
  // The common key of a local session (empty before the key exchange).
  QByteArray commonKey(int session) const;

 Q_SIGNALS:
  void sessionOpened(int session);
  void sessionClosed(int session);

 private:
  struct Session {
    QPointer<QWebSocket> socket;
    std::optional<RelayPort> relay;
    QByteArray key;
  };

  void onNewConnection();
  void onText(int session, const QString& text);
  void deliver(Incoming incoming);

  QHostAddress m_address;
  quint16 m_port;
  std::unique_ptr<QWebSocketServer> m_server;
  Identity m_identity;
  FrameHandler m_handler;
  std::function<void(boost::json::object&)> m_sysInfoEdit;
  std::map<int, Session> m_sessions;
  int m_nextSession = 1;
};

}  // namespace zelmo::protocol
