/*
 * Searches for controllers by one UDP broadcast and gathers the answers into an object keyed by
 * MAC address. `getList` runs the whole search: `find` opens the listening socket and sends the
 * request, answers are read as they arrive during the wait, and `list` reads the rest and closes
 * the socket. Socket failures are only logged, so a search that could not listen or send ends with
 * an empty result like one that nobody answered.
 */
#include "ZelmoLib/link/find_controller.h"

#include <QNetworkDatagram>
#include <QNetworkInterface>
#include <QPointer>
#include <QUdpSocket>

#include <QTimer>

#include <qcoro/qcorotimer.h>

#include "ZelmoLib/controller_text.h"
#include "ZelmoLib/json_util.h"
#include "ZelmoLib/link/link_config.h"
#include "ZelmoLib/logging.h"
#include "ZelmoLib/link/zelmo_app_info.h"

namespace zelmo {

namespace bj = boost::json;

namespace {

// Sharing lets other sockets bind the same ports, such as those of a second search on the same
// machine.
constexpr auto kBind = QAbstractSocket::ShareAddress | QAbstractSocket::ReuseAddressHint;

}  // namespace

FindController::FindController(QObject* parent) : QObject(parent) {}

// Defined here because destroying the unique_ptr needs the full QUdpSocket type, which the header
// only declares.
FindController::~FindController() = default;

QByteArray FindController::requestPayload() { return QByteArrayLiteral("{\"model\":\"all\"}"); }

QCoro::Task<bj::object> FindController::getList(std::chrono::milliseconds wait) {
  QPointer<FindController> self(this);
  // Precise: a coarse timer may end the window early.
  QTimer window;
  window.setTimerType(Qt::PreciseTimer);
  window.setSingleShot(true);
  // Started before `find`, so the time spent on sending is part of `wait`.
  window.start(wait);
  find();
  // QCoro's timer awaiter: awaiting the private `timeout` signal itself binds a reference to
  // a null argument, which the undefined-behaviour sanitizer stops on.
  co_await window;
  // The object may be destroyed during the wait; its members must not be touched then.
  if (!self) co_return bj::object{};
  co_return list();
}

// `m_socket` is set only after a successful bind, so after a failure `isListening` is false and
// `readAnswers` has nothing to read.
void FindController::_listen() {
  m_results.clear();
  m_socket.reset();
  auto socket = std::make_unique<QUdpSocket>();
  const auto& config = LinkConfig::current();
  if (!socket->bind(config.discoveryAddress, config.discoveryAnswerPort, kBind)) {
    qCWarning(lcFind) << "cannot listen for answers:" << socket->errorString();
    return;
  }
  QObject::connect(socket.get(), &QUdpSocket::readyRead, this, &FindController::readAnswers);
  m_socket = std::move(socket);
}

void FindController::find() {
  // Listening comes first, or an answer that arrives right after the request could be lost.
  _listen();
  const auto& config = LinkConfig::current();
  const QString text = config.broadcastTarget.isEmpty() ? platformBroadcastAddress() : config.broadcastTarget;
  const auto target = targetFromText(text);
  if (!target) {
    qCDebug(lcFind) << "no usable broadcast address:" << text;
    return;
  }
  QUdpSocket sender;
  // Binding gives the request a fixed source port, the same number as the port it is sent to.
  if (!sender.bind(config.discoveryAddress, config.discoveryRequestPort, kBind)) {
    qCDebug(lcFind) << "cannot send the request:" << sender.errorString();
    return;
  }
  if (sender.writeDatagram(requestPayload(), *target, config.discoveryRequestPort) < 0)
    qCDebug(lcFind) << "request not sent:" << sender.errorString();
  sender.close();
}

bj::object FindController::list() {
  // Answers that arrived within the waiting time count even when the event loop had not read
  // them yet when it ended (a busy loop may run the window's end first).
  readAnswers();
  m_socket.reset();
  return m_results;
}

std::optional<QHostAddress> FindController::targetFromText(QString text) {
  text.remove(QLatin1Char('/'));
  if (text.isEmpty()) text = QStringLiteral("255.255.255.255");
  QHostAddress address;
  if (!address.setAddress(text)) return std::nullopt;
  return address;
}

QString FindController::platformBroadcastAddress() {
  QString fallback;
  const auto interfaces = QNetworkInterface::allInterfaces();
  for (const auto& iface : interfaces) {
    const auto flags = iface.flags();
    if (!(flags & QNetworkInterface::IsUp) || !(flags & QNetworkInterface::IsRunning) ||
        !(flags & QNetworkInterface::CanBroadcast) || (flags & QNetworkInterface::IsLoopBack))
      continue;
    for (const auto& entry : iface.addressEntries()) {
      if (entry.ip().protocol() != QAbstractSocket::IPv4Protocol || entry.broadcast().isNull()) continue;
      const QString address = entry.broadcast().toString();
      if (iface.type() == QNetworkInterface::Wifi) return address;
      if (fallback.isEmpty()) fallback = address;
    }
  }
  return fallback;
}

// The model must be a string that `isTarget` accepts and the MAC address must be a string, as it
// becomes the key of the results. A missing version or name does not drop the answer; it is null
// in the entry.
std::optional<bj::object> FindController::entryFromAnswer(QByteArrayView payload, const QHostAddress& sender) {
  auto answer = json::parseObject(std::string_view(payload.data(), static_cast<std::size_t>(payload.size())));
  if (!answer) return std::nullopt;
  const auto model = json::getString(*answer, "model");
  const auto* mac = json::member(*answer, "macaddr");
  if (!model || !ZelmoAppInfo::isTarget(*model) || !mac || !mac->is_string()) return std::nullopt;
  bool isV4 = false;
  const quint32 v4 = sender.toIPv4Address(&isV4);
  bj::object entry;
  entry["model"] = json::memberOrNull(*answer, "model");
  entry["version"] = json::memberOrNull(*answer, "version");
  entry["macaddr"] = *mac;
  entry["name"] = json::memberOrNull(*answer, "name");
  stripHiddenFormat(entry["name"]);
  entry["ipaddr"] = isV4 ? json::fromQ(QHostAddress(v4).toString()) : bj::value(nullptr);
  return entry;
}

void FindController::readAnswers() {
  // Drains the socket, because QUdpSocket does not signal again while a datagram is left unread.
  // The null check covers a call from `list` when nothing is listening.
  while (m_socket && m_socket->hasPendingDatagrams()) {
    const QNetworkDatagram datagram = m_socket->receiveDatagram();
    const QByteArray data = datagram.data();
    auto entry = entryFromAnswer(data, datagram.senderAddress());
    if (!entry) {
      qCDebug(lcFind) << "answer dropped from" << datagram.senderAddress().toString();
      continue;
    }
    // A copy, not a view: the text lives in `entry`, which is moved into the results below while
    // its MAC address serves as the key.
    const std::string mac(json::asStringView((*entry)["macaddr"]).value_or(""));
    qCDebug(lcFind) << "found" << QString::fromStdString(mac) << "at" << datagram.senderAddress().toString();
    // A later answer from the same MAC address replaces the earlier one.
    m_results[json::sv(mac)] = std::move(*entry);
  }
}

}  // namespace zelmo
