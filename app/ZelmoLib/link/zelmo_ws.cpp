#include "ZelmoLib/link/zelmo_ws.h"

#include <QTimer>
#include <QUrl>
#include <QWebSocket>
#include <algorithm>

#include <qcoro/qcorosignal.h>

#include "ZelmoLib/controller_text.h"
#include "ZelmoLib/json_util.h"
#include "ZelmoLib/link/link_config.h"
#include "ZelmoLib/link/link_frame.h"
#include "ZelmoLib/logging.h"
#include "ZelmoLib/timing.h"
#include "ZelmoLib/link/zelmo_app_info.h"

namespace zelmo {

namespace bj = boost::json;

namespace detail {

// Waits for a socket's opening: done when it connects, fails, ends, is deleted, or when
// the time-out passes (QWebSocket has no opening time-out of its own: the socket is
// aborted then). Lives in the opening coroutine's frame, so it always completes even when
// the link is deleted meanwhile.
class OpenWaiter : public QObject {
  Q_OBJECT
 public:
  OpenWaiter(QWebSocket* socket, std::chrono::milliseconds timeout) : m_socket(socket) {
    QObject::connect(socket, &QWebSocket::connected, this, [this] { finish(true); });
    QObject::connect(socket, &QWebSocket::disconnected, this, [this] { finish(false); });
    QObject::connect(socket, QOverload<QAbstractSocket::SocketError>::of(&QWebSocket::error), this,
                     [this] { finish(false); });
    QObject::connect(socket, &QObject::destroyed, this, [this] { finish(false); });
    m_timer.setSingleShot(true);
    QObject::connect(&m_timer, &QTimer::timeout, this, [this] {
      finish(false);
      if (m_socket) m_socket->abort();
    });
    m_timer.start(timeout);
  }

  QCoro::Task<bool> wait() {
    if (!m_done) co_await qCoro(this, &OpenWaiter::finished);
    co_return m_ok;
  }

 Q_SIGNALS:
  void finished();

 private:
  void finish(bool ok) {
    if (m_done) return;
    m_done = true;
    m_ok = ok;
    m_timer.stop();
    Q_EMIT finished();
  }

  QPointer<QWebSocket> m_socket;
  QTimer m_timer;
  bool m_done = false;
  bool m_ok = false;
};

}  // namespace detail

ZelmoWs::ZelmoWs(InboundStream* sink, QString model, QString url, QString kind, QObject* parent)
    : QObject(parent),
      m_sink(sink),
      m_model(std::move(model)),
      m_url(std::move(url)),
      m_supportedModels(ZelmoAppInfo::getTargetModels()),
      m_kind(std::move(kind)),
      m_drops(m_kind) {
  m_stepTimer = new QTimer(this);
  m_stepTimer->setSingleShot(true);
  QObject::connect(m_stepTimer, &QTimer::timeout, this, &ZelmoWs::onStepTimeout);
  m_quietTimer = new QTimer(this);
  m_quietTimer->setSingleShot(true);
  QObject::connect(m_quietTimer, &QTimer::timeout, this, &ZelmoWs::onQuietTimer);
  m_messageTimer = new QTimer(this);
  m_messageTimer->setSingleShot(true);
  QObject::connect(m_messageTimer, &QTimer::timeout, this, &ZelmoWs::onMessageTimer);
}

quint64 ZelmoWs::openingMessageBound() const { return LinkConfig::current().maxIncomingMessage; }

void ZelmoWs::liftMessageBound() {
  if (!m_socket) return;
  const quint64 bound = LinkConfig::current().maxIncomingMessage;
  m_socket->setMaxAllowedIncomingMessageSize(bound);
  m_socket->setMaxAllowedIncomingFrameSize(bound);
}

void ZelmoWs::startKeepAlive() {
  if (!m_socket) return;
  QObject::connect(m_socket, &QWebSocket::pong, this, &ZelmoWs::heardFromPeer);
  // Every byte counts as heard, not only whole messages: a long message that is still
  // arriving keeps the link alive, while its pong would only follow it. The websocket's
  // own socket is its child once it is open; under TLS that socket hands on whole records
  // only, and the TCP socket it reads from, its own child, tells of each byte as it comes.
  const auto transports = m_socket->findChildren<QAbstractSocket*>();
  for (QAbstractSocket* transport : transports)
    QObject::connect(transport, &QIODevice::readyRead, this, &ZelmoWs::heardFromPeer);
  if (transports.isEmpty()) qCDebug(lcLink).noquote() << m_kind << "keep-alive counts whole messages only";
  m_device = m_socket->findChild<QAbstractSocket*>(QString(), Qt::FindDirectChildrenOnly);
  QObject::connect(m_socket, &QWebSocket::textFrameReceived, this, [this](const QString& frame, bool last) {
    m_takenBytes += frame.size();
    m_fragmented = !last;
  });
  QObject::connect(m_socket, &QWebSocket::binaryFrameReceived, this, [this](const QByteArray& frame, bool last) {
    m_takenBytes += frame.size();
    m_fragmented = !last;
  });
  QObject::connect(m_socket, &QWebSocket::textMessageReceived, this, [this] { ++m_messagesTaken; });
  QObject::connect(m_socket, &QWebSocket::binaryMessageReceived, this, [this] { ++m_messagesTaken; });
  heardFromPeer();
}

namespace {
// The slowest a message may come, in bytes a second, measured over each keep-alive window:
// a peer that sends less holds the link without saying anything.
constexpr qint64 kMinMessageRate = 512;

std::chrono::milliseconds keepAliveWindow() { return Timing::current().quietLink + Timing::current().pongWait; }

QString seconds(std::chrono::milliseconds ms) { return QString::number(double(ms.count()) / 1000.0); }
}  // namespace

bool ZelmoWs::isInsideMessage() const {
  // A frame's bytes stay with the socket until the frame is whole; the websocket's own wait
  // runs only while it looks for more.
  return m_fragmented || isInsideFrame() || (m_device && m_device->bytesAvailable() > 0);
}

qint64 ZelmoWs::messageProgress() const { return m_takenBytes + (m_device ? m_device->bytesAvailable() : 0); }

void ZelmoWs::watchMessage() {
  // Bytes came: once the websocket has read them (its reading is queued), look whether a
  // message has begun.
  if (m_lookPosted || m_messageTimer->isActive()) return;
  m_lookPosted = true;
  QMetaObject::invokeMethod(
      this,
      [this] {
        m_lookPosted = false;
        if (!m_socket || !m_listening || m_messageTimer->isActive() || !isInsideMessage()) return;
        m_messageClock.start();
        m_messageBase = messageProgress();
        m_messagesAtLook = m_messagesTaken;
        m_messageTimer->start(keepAliveWindow());
        qCDebug(lcLink).noquote() << m_kind << "a message has begun";
      },
      Qt::QueuedConnection);
}

void ZelmoWs::onMessageTimer() {
  if (!m_socket || !m_listening || m_disposed) return;
  if (!isInsideMessage()) {
    qCDebug(lcLink).noquote() << m_kind << "no message arriving";
    return;
  }
  const auto window = keepAliveWindow();
  if (m_messagesTaken != m_messagesAtLook) {
    // Messages were taken whole meanwhile: the one arriving now began after them.
    m_messageClock.start();
    m_messagesAtLook = m_messagesTaken;
  }
  const qint64 progress = messageProgress();
  const qint64 gained = progress - m_messageBase;
  const qint64 needed = std::max<qint64>(1, kMinMessageRate * window.count() / 1000);
  const auto limit = std::max(Timing::current().replyTimeout, window);
  QString what;
  if (gained < needed)
    what = QStringLiteral("the peer sent %1 bytes in %2 s inside a message").arg(gained).arg(seconds(window));
  else if (m_messageClock.elapsed() >= limit.count())
    what = QStringLiteral("a message took more than %1 s").arg(seconds(limit));
  if (what.isEmpty()) {
    m_messageBase = progress;
    m_messageTimer->start(window);
    return;
  }
  qCWarning(lcLink).noquote() << m_kind << what + QStringLiteral(": the link is lost");
  writeEvent("connection_err", json::fromQ(what));
  endListening();
}

void ZelmoWs::lengthenFrameWait(QWebSocket& socket) {
  // The websocket gives up on a frame whose bytes pause for 5 s (closing with 1001, "Timeout
  // when reading data from socket."), and Qt 6.4 offers no setting for it, while the
  // keep-alive takes a silence of 10 to 20 s. The wait is the single-shot timer of the
  // socket's frame reader: found, it waits as long as a reply may take, and the keep-alive,
  // which counts every byte (also under TLS, where the reader sees whole records only),
  // alone decides that a peer went silent, inside a message or between messages.
  for (QTimer* timer : socket.findChildren<QTimer*>()) {
    if (timer->isSingleShot() && timer->parent() && timer->parent()->inherits("QWebSocketDataProcessor")) {
      m_frameTimer = timer;
      break;
    }
  }
  if (!m_frameTimer) {
    qCDebug(lcLink).noquote() << m_kind << "a pause inside a frame ends the link after the websocket's own wait";
    return;
  }
  m_frameTimer->setInterval(
      std::max(Timing::current().replyTimeout, Timing::current().quietLink + Timing::current().pongWait));
}

bool ZelmoWs::isInsideFrame() const { return m_frameTimer && m_frameTimer->isActive(); }

void ZelmoWs::heardFromPeer() {
  if (!m_socket || !m_listening) return;
  m_pinged = false;
  m_quietTimer->start(Timing::current().quietLink);
  watchMessage();
}

void ZelmoWs::onQuietTimer() {
  if (!m_socket || !m_listening || m_disposed) return;
  if (!m_pinged) {
    m_pinged = true;
    m_socket->ping();
    m_quietTimer->start(Timing::current().pongWait);
    return;
  }
  if (isInsideFrame()) {
    // The peer stopped in the middle of a message: the pong cannot pass the rest of it.
    const QString what =
        QStringLiteral("the peer paused for more than %1 s inside a message").arg(seconds(keepAliveWindow()));
    qCWarning(lcLink).noquote() << m_kind << what + QStringLiteral(": the link is lost");
    writeEvent("connection_err", json::fromQ(what));
  } else {
    qCWarning(lcLink).noquote() << m_kind << "no answer to a ping: the link is lost";
  }
  endListening();
}

void ZelmoWs::awaitStep(const char* step, std::chrono::milliseconds timeout) {
  if (!m_socket || m_disposed) return;
  m_step = step;
  m_stepTimer->start(timeout);
}

void ZelmoWs::stepAnswered() { m_stepTimer->stop(); }

bool ZelmoWs::isAwaitingStep() const { return m_stepTimer->isActive(); }

void ZelmoWs::onStepTimeout() {
  if (!m_socket || m_disposed) return;
  qCWarning(lcLink).noquote() << m_kind << "no answer in time:" << m_step;
  failOpen();
}

ZelmoWs::~ZelmoWs() {
  m_drops.flush();
  m_disposed = true;
  retireSocket(true);
}

QCoro::Task<bool> ZelmoWs::beforeOpen() { co_return true; }

void ZelmoWs::configureSocket(QWebSocket&) {}

QCoro::Task<void> ZelmoWs::connect(QString account, QString password, std::optional<QString> uuid) {
  m_account = std::move(account);
  m_password = std::move(password);
  m_uuid = std::move(uuid);
  if (m_disposed || m_started) co_return;
  m_started = true;
  QPointer<ZelmoWs> self(this);

  const bool ready = co_await beforeOpen();
  if (!self || m_disposed) co_return;
  if (!ready) {
    failOpen();
    co_return;
  }

  auto* socket = new QWebSocket(QString(), QWebSocketProtocol::VersionLatest, this);
  lengthenFrameWait(*socket);
  // A peer's message is held whole before it is handed on: bound it, and each frame of it.
  const quint64 bound = openingMessageBound();
  socket->setMaxAllowedIncomingMessageSize(bound);
  socket->setMaxAllowedIncomingFrameSize(bound);
  configureSocket(*socket);
  QObject::connect(socket, &QWebSocket::textMessageReceived, this, &ZelmoWs::onText);
  QObject::connect(socket, &QWebSocket::disconnected, this, &ZelmoWs::onSocketEnded);
  QObject::connect(socket, QOverload<QAbstractSocket::SocketError>::of(&QWebSocket::error), this,
                   &ZelmoWs::onSocketError);
  m_socket = socket;
  const QPointer<QWebSocket> opening(socket);
  detail::OpenWaiter waiter(socket, Timing::current().connectTimeout);
  qCDebug(lcLink).noquote() << m_kind << "opening" << m_url;
  socket->open(QUrl(m_url));
  const bool opened = co_await waiter.wait();
  if (!self || m_disposed) co_return;
  if (!opened || !opening || m_socket != socket || socket->state() != QAbstractSocket::ConnectedState) {
    if (opening) qCDebug(lcLink).noquote() << m_kind << "opening failed:" << opening->errorString();
    failOpen();
    co_return;
  }
  startListening();
  if (!m_socket) co_return;  // an early text ended it
  if (!startHandshake()) failOpen();
}

void ZelmoWs::startListening() {
  m_listening = true;
  startKeepAlive();
  const QStringList early = std::exchange(m_early, {});
  for (const auto& text : early) {
    if (!m_listening) break;
    _packetHandler(text);
  }
}

void ZelmoWs::onText(const QString& text) {
  if (!m_listening) {
    if (m_socket) m_early << text;
    return;
  }
  heardFromPeer();
  _packetHandler(text);
}

QString ZelmoWs::closeNote() const {
  if (!m_socket) return {};
  const auto code = m_socket->closeCode();
  const QString reason = m_socket->closeReason();
  if (code == QWebSocketProtocol::CloseCodeNormal && reason.isEmpty()) return {};
  // The reason is mostly the peer's text: quoted, so that a line break or an escape sequence
  // in it neither forges a log line nor reaches the terminal.
  return QStringLiteral("socket ended (%1 %2)").arg(int(code)).arg(quotedPeerText(reason, 200));
}

void ZelmoWs::onSocketEnded() {
  if (!m_listening) return;
  const QString note = closeNote();
  if (note.isEmpty())
    qCDebug(lcLink).noquote() << m_kind << "socket ended";
  else
    qCWarning(lcLink).noquote() << m_kind << note;
  endListening();
}

void ZelmoWs::endListening() {
  writeEvent("connection_closed", json::fromQ(m_kind));
  retireSocket(false);
  m_sink = nullptr;
}

void ZelmoWs::onSocketError(QAbstractSocket::SocketError) {
  if (!m_listening || !m_socket) return;
  const QString error = m_socket->errorString();
  // A peer that sends a close frame and then ends the connection ends it here, before the
  // socket reports its end: its code and reason are logged all the same.
  if (const QString note = closeNote(); !note.isEmpty()) qCWarning(lcLink).noquote() << m_kind << note;
  qCDebug(lcLink).noquote() << m_kind << "socket error:" << error;
  // Listening ends with the first error; the link is then reported closed as well, so the
  // connection does not wait on a dead link.
  writeEvent("connection_err", json::fromQ(error));
  writeEvent("connection_closed", json::fromQ(m_kind));
  retireSocket(false);
  m_sink = nullptr;
}

void ZelmoWs::failOpen() {
  writeEvent("connection_failed", json::fromQ(m_kind));
  retireSocket(false);
  m_sink = nullptr;
}

void ZelmoWs::retireSocket(bool graceful) {
  if (m_stepTimer) m_stepTimer->stop();
  if (m_quietTimer) m_quietTimer->stop();
  if (m_messageTimer) m_messageTimer->stop();
  m_fragmented = false;
  m_pinged = false;
  m_frameTimer = nullptr;
  QWebSocket* s = std::exchange(m_socket, nullptr);
  m_listening = false;
  m_early.clear();
  if (!s) return;
  QObject::disconnect(s, nullptr, this, nullptr);
  for (QAbstractSocket* transport : s->findChildren<QAbstractSocket*>())
    QObject::disconnect(transport, nullptr, this, nullptr);
  s->setParent(nullptr);
  if (graceful && s->state() == QAbstractSocket::ConnectedState) {
    QObject::connect(s, &QWebSocket::disconnected, s, &QObject::deleteLater);
    // A peer that never answers the close is cut off.
    QTimer::singleShot(Timing::current().connectTimeout, s, [s] {
      s->abort();
      s->deleteLater();
    });
    s->close();
  } else {
    s->abort();
    s->deleteLater();
  }
}

void ZelmoWs::close() {
  if (!m_socket) return;
  if (!m_listening) {
    // Still opening: the opening fails and reports itself.
    m_socket->abort();
    return;
  }
  QWebSocket* s = m_socket;
  QTimer::singleShot(Timing::current().connectTimeout, s, [s] {
    if (s->state() != QAbstractSocket::UnconnectedState) s->abort();
  });
  s->close();
}

void ZelmoWs::quickClose() {
  // Written before closing: the socket may report its own end during `close`.
  writeEvent("connection_closed", json::fromQ(m_kind));
  close();
}

void ZelmoWs::dispose() {
  if (m_disposed) return;
  m_disposed = true;
  onDisposed();
  m_sink = nullptr;
  retireSocket(true);
}

bool ZelmoWs::writeFrame(bj::array frame) {
  if (m_disposed || !m_sink || !m_sink->isOpen()) return false;
  if (frame.size() == 3) stripHiddenFormat(frame[2]);
  return m_sink->write(std::move(frame), this);
}

bool ZelmoWs::sendEvent(bj::array event) {
  if (m_disposed || !m_sink || !m_sink->isOpen()) return false;
  return m_sink->writeEvent(std::move(event), this);
}

bool ZelmoWs::writeEvent(std::string_view word) {
  qCDebug(lcLink).noquote() << m_kind << "event" << QString::fromUtf8(word.data(), static_cast<qsizetype>(word.size()));
  return sendEvent(InboundStream::event(word));
}

bool ZelmoWs::writeEvent(std::string_view word, bj::value arg) {
  qCDebug(lcLink).noquote() << m_kind << "event" << QString::fromUtf8(word.data(), static_cast<qsizetype>(word.size()))
                            << QString::fromStdString(json::write(arg));
  return sendEvent(InboundStream::event(word, std::move(arg)));
}

bool ZelmoWs::isOpen() const { return m_socket && m_listening && m_socket->state() == QAbstractSocket::ConnectedState; }

bool ZelmoWs::sendText(const std::string& text) {
  if (!isOpen()) return false;
  m_socket->sendTextMessage(QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())));
  return true;
}

bj::array ZelmoWs::loginMessage() const {
  bj::object body;
  body["name"] = json::fromQ(m_account);
  body["passwd"] = json::fromQ(m_password);
  body["uuid"] = m_uuid ? json::fromQ(*m_uuid) : bj::value(nullptr);
  return bj::array{"login", std::move(body)};
}

}  // namespace zelmo

#include "zelmo_ws.moc"
