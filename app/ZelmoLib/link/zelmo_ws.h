#pragma once
// The base of the two controller links: one websocket, opened once, whose received frames
// and own events go into the connection attempt's inbound frame stream.
#include <QAbstractSocket>
#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <boost/json.hpp>
#include <chrono>
#include <optional>
#include <string>
#include <string_view>

#include <qcoro/qcorotask.h>

#include "ZelmoLib/link/drop_log.h"
#include "ZelmoLib/link/inbound_stream.h"
#include "app_export.h"

class QWebSocket;

namespace zelmo {

class ZELMO_LINK_EXPORT ZelmoWs : public QObject {
  Q_OBJECT
 public:
  ~ZelmoWs() override;

  // "local" or "cloud".
  QString kind() const { return m_kind; }
  const QString& model() const { return m_model; }
  const QString& url() const { return m_url; }
  const QStringList& supportedModels() const { return m_supportedModels; }
  // The stream this link writes into; null once detached.
  InboundStream* sink() const { return m_sink.data(); }

  // Opens the link and starts its handshake; every outcome is reported through the inbound
  // frame stream. Completes once the handshake is sent or the opening has failed. A link
  // opens once: later calls do nothing.
  QCoro::Task<void> connect(QString account, QString password, std::optional<QString> uuid);
  // Writes the message in the link's frame form; false when the link has no open socket
  // (or, on the local link, when a payload could not be encrypted).
  virtual bool send(const boost::json::array& message) = 0;
  // Closes the socket; its end is then reported as "connection_closed".
  void close();
  // Closes the socket and reports "connection_closed" at once; the socket's own end is
  // reported as well while the link is still attached.
  void quickClose();
  // Closes the socket and detaches from the stream; nothing more is reported.
  void dispose();
  bool isDisposed() const { return m_disposed; }
  // True from the start of the opening until the socket has ended or was given up.
  bool hasSocket() const { return m_socket != nullptr; }

  // One received text: decoded, handled and written into the stream.
  virtual void _packetHandler(const QString& text) = 0;

 protected:
  ZelmoWs(InboundStream* sink, QString model, QString url, QString kind, QObject* parent);

  // Runs before the socket is opened; false reports "connection_failed".
  virtual QCoro::Task<bool> beforeOpen();
  // Settings of a new socket before it opens.
  virtual void configureSocket(QWebSocket& socket);
  // The first send once the socket is open; false reports "connection_failed".
  virtual bool startHandshake() = 0;
  // Extra work of `dispose`.
  virtual void onDisposed() {}
  // The largest message the socket takes from its opening on; `liftMessageBound` raises it
  // to the link's full bound.
  virtual quint64 openingMessageBound() const;
  void liftMessageBound();

  // A step of the handshake that must be answered in time (the key exchange, the relay's
  // connect answer, the local login): when `timeout` passes before `stepAnswered`, the
  // link gives up as a failed opening ("connection_failed").
  void awaitStep(const char* step, std::chrono::milliseconds timeout);
  void stepAnswered();
  bool isAwaitingStep() const;

  // Writes into the stream while attached and the stream is open: a frame the peer sent,
  // or an event of this link.
  bool writeFrame(boost::json::array frame);
  bool writeEvent(std::string_view word);
  bool writeEvent(std::string_view word, boost::json::value arg);
  // Sends a text frame; false without an open socket.
  bool sendText(const std::string& text);
  bool isOpen() const;

  // A received frame the link does not take; `why` quotes the peer's text (`quotedPeerText`).
  void dropped(const QString& why) { m_drops.dropped(why); }

  void setUrl(QString url) { m_url = std::move(url); }
  const QString& accountName() const { return m_account; }
  const QString& password() const { return m_password; }
  const std::optional<QString>& uuid() const { return m_uuid; }
  // The login message ["login", {"name", "passwd", "uuid"}].
  boost::json::array loginMessage() const;

 private:
  void onText(const QString& text);
  void onSocketEnded();
  void onSocketError(QAbstractSocket::SocketError error);
  void startListening();
  void failOpen();
  // Lets go of the socket: a graceful close when it is open, else an abort; it deletes
  // itself once it has ended.
  void retireSocket(bool graceful);

  void onStepTimeout();
  bool sendEvent(boost::json::array event);
  // The keep-alive of an open link: anything heard restarts the quiet time; a quiet link is
  // pinged, and a ping left unanswered ends the link as a closed socket does.
  void startKeepAlive();
  void heardFromPeer();
  void onQuietTimer();
  // Lets the websocket's own wait inside a frame last as long as a reply may take (see the
  // definition); `isInsideFrame` is true while a frame has begun and its rest is awaited.
  void lengthenFrameWait(QWebSocket& socket);
  bool isInsideFrame() const;
  // A message that has begun must come on: from its first byte, each keep-alive window
  // brings a share of it, and it is whole within the reply time-out. Control frames in
  // between (the pong) keep the link answering but bring none of it.
  void watchMessage();
  void onMessageTimer();
  bool isInsideMessage() const;
  // The bytes of messages taken so far and of the frame still arriving.
  qint64 messageProgress() const;
  // The socket ended or was found lost: reported as "connection_closed" and let go.
  void endListening();
  // The close's code and reason as a log line shows them, the websocket's own when it gave up
  // on the peer (1001 "Timeout when reading data from socket." after a pause inside a frame);
  // empty for a plain close without a reason.
  QString closeNote() const;

  QPointer<InboundStream> m_sink;
  QTimer* m_stepTimer = nullptr;
  QTimer* m_quietTimer = nullptr;
  QPointer<QTimer> m_frameTimer;  // the websocket's wait inside a frame
  bool m_pinged = false;
  QTimer* m_messageTimer = nullptr;
  QPointer<QAbstractSocket> m_device;  // the websocket's own socket, which holds a frame's bytes
  QElapsedTimer m_messageClock;
  qint64 m_messageBase = 0;  // progress at the last look
  qint64 m_takenBytes = 0;   // data frames taken whole
  quint64 m_messagesTaken = 0;
  quint64 m_messagesAtLook = 0;
  bool m_fragmented = false;  // a message's first frames came, its last has not
  bool m_lookPosted = false;
  const char* m_step = "";
  QString m_model;
  QString m_url;
  QWebSocket* m_socket = nullptr;
  QStringList m_supportedModels;
  QString m_account;
  QString m_password;
  std::optional<QString> m_uuid;
  QString m_kind;
  bool m_disposed = false;
  bool m_started = false;
  bool m_listening = false;
  DropLog m_drops;
  QStringList m_early;  // texts that arrived between the opening and the start of listening
};

}  // namespace zelmo
