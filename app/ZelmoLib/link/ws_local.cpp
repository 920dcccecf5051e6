#include "ZelmoLib/link/ws_local.h"

#include <QPromise>
#include <QThreadPool>
#include <algorithm>

#ifdef Q_OS_LINUX
#include <cerrno>
#include <pthread.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>
#endif

#include "ZelmoLib/controller_text.h"
#include "ZelmoLib/link/find_controller.h"
#include "ZelmoLib/json_util.h"
#include "ZelmoLib/link/link_config.h"
#include "ZelmoLib/link/link_frame.h"
#include "ZelmoLib/logging.h"
#include "ZelmoLib/timing.h"

namespace zelmo {

namespace bj = boost::json;

WsLocal::WsLocal(InboundStream* sink, QString mac, QString ip, QString model, const QString& privateKeyPem,
                 QObject* parent)
    : ZelmoWs(sink, std::move(model), urlFor(ip), QStringLiteral("local"), parent),
      m_ip(std::move(ip)),
      m_mac(std::move(mac)),
      m_secure(std::make_unique<SecureData>(privateKeyPem)) {}

WsLocal::~WsLocal() = default;

QString WsLocal::urlFor(const QString& ip) {
  // Anything but an IPv4 address would put its own host, port or path into the address.
  if (!isIpv4Address(ip)) return {};
  return QStringLiteral("ws://%1:%2").arg(ip).arg(LinkConfig::current().controllerPort);
}

QCoro::Task<bool> WsLocal::beforeOpen() {
  co_await _updateIpAddr();
  if (url().isEmpty()) qCWarning(lcLink) << "the stored controller address is no IPv4 address";
  co_return !url().isEmpty();
}

QCoro::Task<void> WsLocal::_updateIpAddr() {
  QPointer<WsLocal> self(this);
  // The search belongs to this coroutine, so it ends even when the link goes away meanwhile.
  FindController finder;
  const bj::object found = co_await finder.getList(Timing::current().addressRefresh);
  if (!self || isDisposed()) co_return;
  const auto* entry = json::getObject(found, json::toStd(m_mac));
  if (!entry) co_return;
  const QString ip = json::stringOr(*entry, "ipaddr");
  if (ip.isEmpty() || ip == m_ip || !isIpv4Address(ip)) co_return;
  qCDebug(lcLink) << "controller moved to" << ip;
  m_ip = ip;
  setUrl(urlFor(ip));
  writeEvent("ip_update", json::fromQ(ip));
}

bool WsLocal::startHandshake() {
  if (!m_secure->hasPrivateKey()) {
    qCWarning(lcLink) << "no usable private key for the key exchange";
    return false;
  }
  if (!send(bj::array{"sys_info", json::fromQ(m_secure->publicKeyPEM())})) return false;
  keyExchangeSent();
  awaitStep("key exchange", Timing::current().keyExchangeTimeout);
  return true;
}

quint64 WsLocal::openingMessageBound() const { return LinkConfig::current().maxKeyExchangeMessage; }

bool WsLocal::send(const bj::array& message) {
  if (!isOpen()) return false;
  const std::string_view word = message.empty() ? std::string_view() : json::asStringView(message[0]).value_or("");
  if (word == "sys_info") {
    const std::string text = json::write(bj::array{nullptr, nullptr, message});
    qCDebug(lcLink).noquote() << "SND local" << frame::logText(word, {});
    return sendText(text);
  }
  // The payload's text is kept only for the debug line that shows it.
  std::string plain;
  auto text = encodeFrame(*m_secure, message, lcLink().isDebugEnabled() ? &plain : nullptr);
  if (!text) {
    // Never let a payload go out in clear under the "enc" tag: it may carry a password.
    qCWarning(lcLink).noquote() << "not sent, payload not encrypted:" << frame::logText(word, {});
    return false;
  }
  qCDebug(lcLink).noquote() << "SND local" << frame::logText(word, plain);
  return sendText(*text);
}

std::optional<std::string> WsLocal::encodeFrame(const SecureData& secure, const bj::array& message,
                                                std::string* plain) {
  if (message.size() < 2) return json::write(bj::array{"enc", nullptr, message});
  // The payload's text goes to the cipher from memory the thread reuses, and its digits
  // straight into the frame text, which is sized once (the head and tail are short).
  const json::ScratchText payload(message[1]);
  if (!payload.ok()) return std::nullopt;  // nested too deep to be read back
  std::string out;
  out.reserve(64 + SecureData::hexCipherSize(payload.view().size()));
  frame::appendEncryptedHead(out, message);
  if (!secure.appendEncryptedHex(payload.view(), out)) return std::nullopt;
  frame::appendEncryptedTail(out, message);
  if (plain) plain->assign(payload.view());
  return out;
}

std::optional<bj::array> WsLocal::decodeFrame(const SecureData& secure, std::string_view text) {
  auto decoded = frame::decode(text);
  if (!decoded || frame::word(*decoded) == "sys_info") return decoded;
  // A frame tagged "enc" with a payload is taken only as its payload decrypts: cipher text
  // passed on as it came would be read as the controller's data. Untagged frames are clear.
  const bool sealed = json::asStringView((*decoded)[0]) == std::string_view("enc") && frame::payload(*decoded);
  if (!secure.decryptInPlace(*decoded) && sealed) return std::nullopt;
  return decoded;
}

void WsLocal::setPriority() {
  m_priority = true;
  if (m_keyReady) sendLogin();
}

void WsLocal::sendLogin() {
  if (!send(loginMessage())) {
    qCDebug(lcLink) << "local login not sent";
    return;
  }
  m_loginAsked = true;
  awaitStep("login reply", Timing::current().loginReplyTimeout);
}

namespace {

// The threads that open long texts, apart from the process's shared pool: each yields to the
// event loop's thread when both want the processor (a niceness of 10 gives it a tenth of the
// time), so that opening a long text does not take the window's turns on a busy machine. The
// niceness is set once a thread and never given back (a process without the privilege cannot
// lower it again), so it must stay with threads that do nothing else: a bill or report made
// on the shared pool later runs at the priority it asked for.
QThreadPool& openingPool() {
  static QThreadPool pool;
  return pool;
}

void yieldToEventLoop() {
#ifdef Q_OS_LINUX
  thread_local bool lowered = false;
  if (lowered) return;
  lowered = true;
  // Named, so that a thread list shows what it does.
  ::pthread_setname_np(::pthread_self(), "zelmo-opener");
  const auto tid = static_cast<id_t>(::syscall(SYS_gettid));
  errno = 0;
  const int now = ::getpriority(PRIO_PROCESS, tid);
  if (errno == 0 && now < 10) ::setpriority(PRIO_PROCESS, tid, 10);
#endif
}

// Texts at least this long (a point list of some hundred points and more) are taken apart on
// a worker thread: decoding, decrypting and parsing megabytes would stop the event loop.
constexpr qsizetype kWorkerText = 256 * 1024;

}  // namespace

WsLocal::Opened WsLocal::openText(const QString& text, const SecureData::PayloadOpener& opener) {
  Opened out;
  {
    const QByteArray utf8 = text.toUtf8();
    out.frame = frame::decode(std::string_view(utf8.constData(), static_cast<std::size_t>(utf8.size())));
  }
  if (!out.frame) return out;
  // The key exchange, the clock and the login are short and checked before they are opened.
  const std::string_view word = frame::word(*out.frame);
  if (word == "sys_info" || word == "time" || word == "login") return out;
  if (opener.hasKey() && frame::payload(*out.frame) && json::asStringView((*out.frame)[0]) == std::string_view("enc"))
    out.payload = opener.decryptInPlace(*out.frame) ? Opened::Payload::Opened : Opened::Payload::Sealed;
  return out;
}

void WsLocal::_packetHandler(const QString& text) {
  if (!sink() || isDisposed()) return;
  // A long text is opened on a worker; the texts behind it wait for it, and all are taken in
  // the order they came.
  if (m_keyReady && (text.size() >= kWorkerText || !m_opening.empty())) {
    Incoming next;
    if (text.size() >= kWorkerText) {
      auto promise = std::make_shared<QPromise<Opened>>();
      // Deleted later: the last watcher goes while its own signal is delivered.
      next.work = std::shared_ptr<QFutureWatcher<Opened>>(new QFutureWatcher<Opened>,
                                                          [](QObject* watcher) { watcher->deleteLater(); });
      QObject::connect(next.work.get(), &QFutureWatcherBase::finished, this, &WsLocal::takeOpened);
      next.work->setFuture(promise->future());
      openingPool().start([promise, text, opener = m_secure->payloadOpener()] {
        yieldToEventLoop();
        promise->start();
        promise->addResult(openText(text, opener));
        promise->finish();
      });
    } else {
      next.text = text;
    }
    m_opening.push_back(std::move(next));
    return;
  }
  take(openText(text, {}));
}

void WsLocal::takeOpened() {
  while (!m_opening.empty()) {
    if (m_opening.front().work && !m_opening.front().work->isFinished()) return;
    Incoming item = std::move(m_opening.front());
    m_opening.pop_front();
    if (!sink() || isDisposed()) {
      m_opening.clear();
      return;
    }
    take(item.work ? item.work->future().takeResult() : openText(item.text, {}));
  }
}

void WsLocal::take(Opened opened) {
  if (!opened.frame) {
    dropped(QStringLiteral("not a frame"));
    return;
  }
  bj::array frame = std::move(*opened.frame);
  const std::string word(frame::word(frame));
  if (word == "sys_info") {
    handleKeyExchange(std::move(frame));
    return;
  }
  const QString shownWord = quotedPeerText(QString::fromStdString(word));
  // Until the key is set the controller sends its key-exchange reply and nothing else.
  if (!m_keyReady) {
    dropped(shownWord + QStringLiteral(" before the key exchange"));
    return;
  }
  // Once the key is set every message with data comes sealed under it: a frame whose data
  // came in clear, or does not decrypt, is not the controller's. A word alone carries
  // nothing to seal and passes, tagged or not.
  if (frame::payload(frame)) {
    if (json::asStringView(frame[0]) != std::string_view("enc")) {
      dropped(shownWord + QStringLiteral(" with data in clear"));
      return;
    }
    // The key is also the IV and frames carry no counter, so a sealed frame sent again later
    // decrypts as well as the first time. The controller's clock only moves on: the same
    // sealed clock frame a second time is a replay (the same time again would change
    // nothing). Other frames do recur rightly (a light on, off and on again; "OK" to every
    // operation), and are taken.
    if (word == "time" && !firstSealedClock(*frame::payload(frame))) {
      dropped(shownWord + QStringLiteral(" sealed as one taken before"));
      return;
    }
    const bool decrypted = opened.payload == Opened::Payload::Unopened ? m_secure->decryptInPlace(frame)
                                                                       : opened.payload == Opened::Payload::Opened;
    if (!decrypted) {
      dropped(shownWord + QStringLiteral(" whose data does not decrypt"));
      return;
    }
  }
  if (word == "login") {
    // The login reply decides the login: taken once, to the login this link sent, and only
    // with the controller's answer sealed under the key.
    if (!m_loginAsked || !frame::payload(frame)) {
      dropped(QStringLiteral("login: a reply the link did not wait for, or without data"));
      return;
    }
    m_loginAsked = false;
    stepAnswered();
  }
  qCDebug(lcLink).noquote() << "RCV local" << shownWord;
  writeFrame(std::move(frame));
}

bool WsLocal::firstSealedClock(const bj::value& cipher) {
  constexpr std::size_t kKept = 1024;
  const auto text = json::asStringView(cipher);
  if (!text) return true;  // no cipher text: it does not decrypt and is dropped as such
  const std::size_t hash = std::hash<std::string_view>{}(*text);
  if (!m_clockSeen.insert(hash).second) return false;
  m_clockOrder.push_back(hash);
  if (m_clockOrder.size() > kKept) {
    m_clockSeen.erase(m_clockOrder.front());
    m_clockOrder.pop_front();
  }
  return true;
}

void WsLocal::handleKeyExchange(bj::array frame) {
  // One reply per link, to the exchange this link sent: a later one would put the login,
  // password included, under a key that its sender chose.
  if (!std::exchange(m_keyAsked, false)) {
    dropped(QStringLiteral("sys_info: a key-exchange reply the link did not ask for"));
    return;
  }
  stepAnswered();
  const auto* payloadValue = frame::payload(frame);
  const bj::object empty;
  const bj::object& payload = payloadValue && payloadValue->is_object() ? payloadValue->get_object() : empty;
  const auto mac = json::getString(payload, "macaddr");
  if (!mac || *mac != m_mac) {
    qCDebug(lcLink) << "RCV local sys_info: another controller" << mac.value_or(QString());
    // Written first: a closing socket may report its end at once.
    writeEvent("not_target");
    close();
    return;
  }
  const auto model = json::getString(payload, "model");
  if (!model || !supportedModels().contains(*model)) {
    qCDebug(lcLink) << "RCV local sys_info: model not supported" << model.value_or(QString());
    writeEvent("logout", "not_target");
    close();
    return;
  }
  qCDebug(lcLink) << "RCV local sys_info" << *model;
  const auto commonKey = json::getString(payload, "common_key");
  writeFrame(std::move(frame));
  if (!commonKey || !m_secure->setCommonKey(*commonKey)) {
    // Without the key every payload, the password among them, would go out unreadable or
    // in clear: give the link up.
    qCWarning(lcLink) << "key exchange failed: the common key cannot be used";
    close();
    return;
  }
  m_keyReady = true;
  liftMessageBound();
  if (m_priority) sendLogin();
}

}  // namespace zelmo
