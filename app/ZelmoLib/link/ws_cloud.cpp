/*
 * Runs the client side of a relay session: the address is checked, the socket gets its TLS
 * settings, a connect request goes out, and an "OK" to it brings the login. Incoming text is
 * decoded and kept only when its route equals the relay key; connect and close are used up here,
 * and other accepted frames go on through `writeFrame`. `m_connectAsked` and `m_loginAsked` let
 * one answer through per request, while `m_loginTimer` bounds the wait for the login reply.
 */
#include "ZelmoLib/link/ws_cloud.h"

#include <QSslConfiguration>
#include <QWebSocket>

#include "ZelmoLib/json_util.h"
#include "ZelmoLib/link/link_config.h"
#include "ZelmoLib/link/link_frame.h"
#include "ZelmoLib/logging.h"
#include "ZelmoLib/timing.h"
#include "ZelmoLib/link/ws_local.h"
#include "ZelmoLib/link/zelmo_app_info.h"

namespace zelmo {

namespace bj = boost::json;

WsCloud::WsCloud(InboundStream* sink, WsLocal* local, QString relayUrl, QString model, QString relayKey,
                 QObject* parent)
    : ZelmoWs(sink, std::move(model), std::move(relayUrl), QStringLiteral("cloud"), parent),
      m_relayKey(std::move(relayKey)),
      m_local(local) {
  m_loginTimer.setSingleShot(true);
  QObject::connect(&m_loginTimer, &QTimer::timeout, this, [this] {
    qCDebug(lcLink) << "cloud: no login reply in time";
    close();
  });
}

WsCloud::~WsCloud() = default;

QString WsCloud::relayKeyFor(const QString& mac) {
  QString hex = mac;
  // Colons are dropped wherever they stand; only the twelve digits left are checked, not the
  // grouping.
  hex.remove(QLatin1Char(':'));
  if (hex.size() != 12) return {};
  quint64 value = 0;
  for (QChar c : hex) {
    const char16_t u = c.unicode();
    int digit = -1;
    if (u >= '0' && u <= '9')
      digit = u - '0';
    else if (u >= 'a' && u <= 'f')
      digit = u - 'a' + 10;
    else if (u >= 'A' && u <= 'F')
      digit = u - 'A' + 10;
    if (digit < 0) return {};
    value = (value << 4) | static_cast<quint64>(digit);
  }
  // The 48-bit value is cut from the top by shifts of 32, 16 and 0: 00:1A:2B:3C:4D:5E gives
  // 0x001A, 0x2B3C and 0x4D5E, so 26, 11068 and 19806, joined as "261106819806".
  const auto part = [value](int index) { return (value >> (32 - 16 * index)) & 0xFFFF; };
  return QString::number(part(0)) + QString::number(part(1)) + QString::number(part(2));
}

QCoro::Task<bool> WsCloud::beforeOpen() {
  if (!isRelayAddress(url())) {
    qCWarning(lcLink) << "cloud: refused relay address that is not wss:// with a host and without user information";
    co_return false;
  }
  co_return true;
}

void WsCloud::configureSocket(QWebSocket& socket) {
  QSslConfiguration conf = QSslConfiguration::defaultConfiguration();
  // Added to the default authorities in this socket's own copy, so the process-wide default stays
  // as it was.
  const auto& extra = LinkConfig::current().relayCaCertificates;
  if (!extra.isEmpty()) conf.addCaCertificates(extra);
  conf.setPeerVerifyMode(QSslSocket::VerifyPeer);
  socket.setSslConfiguration(conf);
}

bool WsCloud::isOwnRoute(const bj::array& frame) const {
  // The relay names the controller a frame comes from by its relay key.
  const auto route = json::asStringView(frame[1]);
  // A null or non-text route never matches, nor does any route while the relay key is empty.
  // `frame[1]` is read unchecked, so the frame needs at least two elements.
  return route && !m_relayKey.isEmpty() && *route == json::toStd(m_relayKey);
}

bool WsCloud::_connectionRequest() {
  bj::array request{
      "client", json::fromQ(m_relayKey),
      bj::array{"connect", bj::object{{"model", json::fromQ(model())}, {"ver", ZelmoAppInfo::kAppVersion}}}};
  const std::string text = json::write(request);
  qCDebug(lcLink).noquote() << "SND cloud" << frame::logText("connect", text);
  return sendText(text);
}

bool WsCloud::startHandshake() {
  if (!_connectionRequest()) return false;
  // Set only once the request is out; after a failed send, a connect answer still counts as
  // unasked.
  m_connectAsked = true;
  awaitStep("connect answer", Timing::current().keyExchangeTimeout);
  return true;
}

bool WsCloud::send(const bj::array& message) {
  if (!isOpen()) return false;
  const std::string text = json::write(bj::array{nullptr, nullptr, message});
  if (text.empty()) return false;  // nested too deep to be read back
  if (lcLink().isDebugEnabled()) {
    const std::string_view word = message.empty() ? std::string_view() : json::asStringView(message[0]).value_or("");
    qCDebug(lcLink).noquote() << "SND cloud" << frame::logText(word, text);
  }
  return sendText(text);
}

void WsCloud::_packetHandler(const QString& text) {
  if (!sink() || isDisposed()) return;
  const QByteArray utf8 = text.toUtf8();
  const std::string_view raw(utf8.constData(), static_cast<std::size_t>(utf8.size()));
  auto decoded = frame::decode(raw);
  if (!decoded) {
    dropped(QStringLiteral("not a frame"));
    return;
  }
  bj::array frame = std::move(*decoded);
  const std::string_view word = frame::word(frame);
  if (lcLink().isDebugEnabled()) qCDebug(lcLink).noquote() << "RCV cloud" << frame::logText(word, raw);
  // The relay serves many controllers: only what comes under this link's relay key is for
  // it, the relay's own words about this link included.
  if (!isOwnRoute(frame)) {
    dropped(QStringLiteral("a frame for another relay key"));
    return;
  }
  if (word == "connect") {
    // One answer to the one connect request; a repeated "OK" would send the login again.
    if (!std::exchange(m_connectAsked, false)) {
      dropped(QStringLiteral("a connect answer the link did not ask for"));
      return;
    }
    stepAnswered();
    const auto* payload = frame::payload(frame);
    const auto answer = payload ? json::asStringView(*payload) : std::nullopt;
    if (answer && *answer == "OK") {
      // Comes before the cloud login: a local key exchange that finishes from now on sends no
      // login of its own. One already sent is not recalled.
      if (m_local) m_local->withdrawPriority();
      if (send(loginMessage()))
        m_loginAsked = true;
      else
        qCDebug(lcLink) << "cloud login not sent";
      // Started even when the login was not sent: no reply is then accepted, so the timeout closes
      // the link instead of leaving it open without a login.
      m_loginTimer.start(Timing::current().cloudLoginTimer);
    } else {
      // Written first: a closing socket may report its end at once.
      writeEvent("no_controller");
      close();
    }
    return;
  }
  if (word == "close") {
    close();
    return;
  }
  if (word == "login") {
    // The login reply decides the login: taken once, to the login this link sent.
    if (!std::exchange(m_loginAsked, false)) {
      dropped(QStringLiteral("login: a reply the link did not wait for"));
      return;
    }
    // Any awaited reply ends the wait, whatever it says; its content is not judged here but passed
    // on below.
    m_loginTimer.stop();
  }
  if (!writeFrame(std::move(frame))) close();
}

}  // namespace zelmo
