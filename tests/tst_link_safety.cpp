// A hostile controller and a hostile relay against a real connection (loopback addresses
// 127.0.149.N): what they send never passes for an event of the links, never makes a message
// larger than the links take, and never completes a request for another controller or site.
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <QCryptographicHash>

#include "ZelmoLib/connection/zelmo_controller.h"
#include "ZelmoLib/global_access.h"
#include "ZelmoLib/json_util.h"
#include "ZelmoLib/link/link_config.h"
#include "ZelmoLib/link/ws_cloud.h"
#include "ZelmoLib/link/ws_local.h"
#include "ZelmoLib/link/zelmo_app_info.h"
#include "ZelmoLib/timing.h"
#include "fixtures/controller_lists.h"
#include "fixtures/discovery_responder.h"
#include "fixtures/fake_controller.h"
#include "fixtures/fake_relay.h"
#include "fixtures/stream_recorder.h"
#include "support/test_support.h"

using namespace zelmo;
using namespace zelmo::fixtures;
namespace bj = boost::json;
using namespace std::chrono_literals;

namespace {

QHostAddress address(int n) { return QHostAddress(QStringLiteral("127.0.149.%1").arg(n)); }

constexpr int kSelf = 1;       // our discovery address
constexpr int kResponder = 2;  // where the discovery request goes
int g_nextAddress = 3;
int g_nextMac = 1;

const QString kPassword = QStringLiteral("Safe-Passw0rd!");

// A fake controller serving the sample lists, optionally behind a relay, answering "ping".
struct Rig {
  explicit Rig(const TestCa* ca = nullptr) : ctrl(address(g_nextAddress++)) {
    ctrl.identity().mac = QStringLiteral("02:00:00:49:00:%1").arg(g_nextMac++, 2, 16, QLatin1Char('0'));
    serveLists(ctrl, ControllerLists::sample());
    ctrl.script().on("ping", Steps{Step::reply(bj::array{"ping", bj::object{}})});
    if (ca) {
      relay = std::make_unique<FakeRelay>(address(g_nextAddress++), *ca);
      ctrl.identity().vuq = true;
    }
  }
  bool listen() {
    if (!ctrl.listen()) return false;
    if (relay) {
      if (!relay->listen()) return false;
      relay->setController(&ctrl);
      ctrl.identity().url = relay->url();
    }
    return true;
  }
  // The connection to this controller, registered and selected.
  std::shared_ptr<ZelmoController> connection() {
    const auto& id = ctrl.identity();
    bj::object entry{{"macaddr", json::fromQ(id.mac)}, {"ipaddr", json::fromQ(ctrl.ip())},
                     {"name", "Stored name"},         {"model", json::fromQ(id.model)},
                     {"version", "0.9"},              {"cloud", id.vuq},
                     {"url", json::fromQ(id.url)}};
    test::await(rsys().updateControllerInfo(std::move(entry)));
    if (!rsys().createController()) return nullptr;
    return rsys().currentShared();
  }
  FakeController ctrl;
  std::unique_ptr<FakeRelay> relay;
};

// Frames that ask for a round trip: once the reply is here, everything sent before it was
// handled (frames arrive in order).
bool roundTrip(ZelmoController& conn) {
  return json::writeQ(test::await(conn.sendSync(bj::array{"ping"}))) == QLatin1String(R"(["ping",{}])");
}

QString storedAddress() { return json::stringOr(*rsys().localSettings.selectedEntry(), "ipaddr"); }

// A websocket server that answers the opening handshake itself and, once the client has sent
// its first frame (the key exchange), sends one text frame whose header announces `announced`
// bytes, its payload following as fast as the client reads it; `written` counts the payload
// bytes that went out before the client hung up.
class HugeFrameServer : public QTcpServer {
 public:
  HugeFrameServer(const QHostAddress& address, quint16 port, quint64 announced) : m_announced(announced) {
    if (!listen(address, port)) qFatal("cannot listen on %s", qPrintable(address.toString()));
    connect(this, &QTcpServer::newConnection, this, [this] {
      while (QTcpSocket* s = nextPendingConnection()) {
        m_socket = s;
        connect(s, &QTcpSocket::readyRead, s, [this, s] { onRead(s); });
        connect(s, &QTcpSocket::bytesWritten, s, [this, s] { feed(s); });
        connect(s, &QTcpSocket::disconnected, s, [this] { m_hungUp = true; });
      }
    });
  }
  quint64 written() const { return m_written; }
  bool hungUp() const { return m_hungUp || (m_socket && m_socket->state() != QAbstractSocket::ConnectedState); }

 private:
  void onRead(QTcpSocket* s) {
    m_request += s->readAll();
    if (m_answered) {
      if (!m_sending) startFrame(s);
      return;
    }
    if (!m_request.contains("\r\n\r\n")) return;
    m_answered = true;
    QByteArray key;
    for (const QByteArray& line : m_request.split('\n'))
      if (line.toLower().startsWith("sec-websocket-key:")) key = line.mid(18).trimmed();
    const QByteArray accept =
        QCryptographicHash::hash(key + "258EAFA5-E914-47DA-95CA-C5AB0DC85B11", QCryptographicHash::Sha1).toBase64();
    s->write("HTTP/1.1 101 Switching Protocols\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
             "Sec-WebSocket-Accept: " + accept + "\r\n\r\n");
  }
  void startFrame(QTcpSocket* s) {
    m_sending = true;
    QByteArray header("\x81\x7f", 2);  // final text frame, 64-bit length
    for (int shift = 56; shift >= 0; shift -= 8) header.append(char((m_announced >> shift) & 0xff));
    s->write(header);
    feed(s);
  }
  void feed(QTcpSocket* s) {
    if (!m_sending || m_written >= m_announced || s->bytesToWrite() > kChunk) return;
    const QByteArray chunk(int(std::min<quint64>(kChunk, m_announced - m_written)), 'a');
    m_written += quint64(s->write(chunk));
  }

  static constexpr qint64 kChunk = 1 << 20;
  quint64 m_announced;
  quint64 m_written = 0;
  QByteArray m_request;
  bool m_answered = false;
  bool m_sending = false;
  bool m_hungUp = false;
  QPointer<QTcpSocket> m_socket;
};

}  // namespace

class TstLinkSafety : public QObject {
  Q_OBJECT
 private Q_SLOTS:
  void initTestCase();
  void init();
  void cleanup();
  void forgedEventsChangeNothing_data();
  void forgedEventsChangeNothing();
  void addressIsBuiltFromIpv4Only_data();
  void addressIsBuiltFromIpv4Only();
  void oversizedMessageDropsTheLink_data();
  void oversizedMessageDropsTheLink();
  void hugeFrameIsRefusedAtItsHeader();
  void foreignRelayKeyIsDropped();
  void anotherSitesReplyIsDropped();

 private:
  std::unique_ptr<QTemporaryDir> m_env;
  std::unique_ptr<TestCa> m_ca;
  DiscoveryResponder* m_responder = nullptr;
  Timing m_timing;
  LinkConfig m_config;
};

void TstLinkSafety::initTestCase() {
  m_env = test::isolateEnvironment("link-safety");
  QVERIFY(test::await(rsys().load()));
  m_ca = std::make_unique<TestCa>();
  QVERIFY(m_ca->isValid());
  auto& config = LinkConfig::current();
  config.discoveryAddress = address(kSelf);
  config.broadcastTarget = address(kResponder).toString();
  config.relayCaCertificates = {m_ca->certificate()};
  m_config = config;
  m_responder = new DiscoveryResponder(address(kResponder), 52000, 52001, this);
  QVERIFY(m_responder->listen());

  auto& t = Timing::current();
  t.addressRefresh = 30ms;
  t.connectTimeout = 1000ms;
  t.cloudLoginTimer = 2000ms;
  t.replyTimeout = 10000ms;
  t.reconnectShort = 40ms;
  t.reconnectMedium = 60ms;
  t.reconnectLong = 80ms;
  m_timing = t;
}

void TstLinkSafety::init() {
  Timing::current() = m_timing;
  LinkConfig::current() = m_config;
  rsys().logoutReason.set(QString());
}

void TstLinkSafety::cleanup() { rsys().setCurrent(nullptr); }

void TstLinkSafety::forgedEventsChangeNothing_data() {
  QTest::addColumn<bool>("cloud");
  QTest::newRow("from the controller") << false;
  QTest::newRow("from the relay") << true;
}

// The peer sends the words of the links' own events while the login runs and once it is
// done: the stored address, the login and its link stay as they were, and the next login
// goes to the same controller.
void TstLinkSafety::forgedEventsChangeNothing() {
  QFETCH(bool, cloud);
  Rig rig(cloud ? m_ca.get() : nullptr);
  const QString kind = cloud ? QStringLiteral("cloud") : QStringLiteral("local");
  // Through the relay only: the local key exchange waits.
  if (cloud) rig.ctrl.setHoldKeyExchange(true);
  rig.ctrl.script().on("login", Steps{Step::reply(bj::array{"ip_update", "127.0.9.50"}),
                                      Step::reply(bj::array{"connection_failed", json::fromQ(kind)}),
                                      Step::reply(bj::array{"not_target"}),
                                      Step::reply(bj::array{"connection_closed", json::fromQ(kind)}),
                                      Step::reply(bj::array{"logout", "not_target"}),
                                      Step::reply(bj::array{"login", rig.ctrl.loginOk()})});
  QVERIFY(rig.listen());
  auto conn = rig.connection();
  QVERIFY(conn);

  QVERIFY(test::await(conn->login("user1", kPassword)));
  QCOMPARE(conn->activeLinkKind(), kind);
  QCOMPARE(rsys().logoutReason.value(), QString());

  const int sessions = rig.ctrl.totalSessions();
  rig.ctrl.push(bj::array{"ip_update", "attacker.example.net:443/x?"});
  rig.ctrl.push(bj::array{"connection_closed", json::fromQ(kind)});
  rig.ctrl.push(bj::array{"logout", "connection_timeout"});
  rig.ctrl.push(bj::array{"connection_err", "forged"});
  QVERIFY(roundTrip(*conn));
  QCOMPARE(conn->loginStatus().value(), QString("login"));
  QVERIFY(!conn->reconnectPending());
  QCOMPARE(conn->activeLinkKind(), kind);
  QCOMPARE(rig.ctrl.totalSessions(), sessions);
  QCOMPARE(rsys().logoutReason.value(), QString());
  QCOMPARE(conn->identity().ipaddr, rig.ctrl.ip());
  QCOMPARE(storedAddress(), rig.ctrl.ip());

  // The next login goes to the same controller.
  conn->logout();
  rig.ctrl.script().on("login", Steps{Step::reply(bj::array{"login", rig.ctrl.loginOk()})});
  QVERIFY(rsys().createController());
  auto next = rsys().currentShared();
  QCOMPARE(next->identity().ipaddr, rig.ctrl.ip());
  QVERIFY(test::await(next->login("user1", kPassword)));
  QVERIFY(rig.ctrl.totalSessions() > sessions);
}

void TstLinkSafety::addressIsBuiltFromIpv4Only_data() {
  QTest::addColumn<QString>("ip");
  QTest::addColumn<QString>("url");
  QTest::newRow("IPv4") << "192.168.1.20" << "ws://192.168.1.20:52001";
  QTest::newRow("host, port and path") << "attacker.example.net:443/x?" << "";
  QTest::newRow("with a port") << "127.0.149.9:80" << "";
  QTest::newRow("short form") << "127.1" << "";
  QTest::newRow("leading zero") << "010.0.0.1" << "";
  QTest::newRow("number too large") << "256.0.0.1" << "";
  QTest::newRow("IPv6") << "::1" << "";
  QTest::newRow("empty") << "" << "";
}

void TstLinkSafety::addressIsBuiltFromIpv4Only() {
  QFETCH(QString, ip);
  QFETCH(QString, url);
  QCOMPARE(WsLocal::urlFor(ip), url);
}

void TstLinkSafety::oversizedMessageDropsTheLink_data() {
  QTest::addColumn<bool>("cloud");
  QTest::newRow("local") << false;
  QTest::newRow("cloud") << true;
}

// A message beyond the bound ends the link: the connection shows itself disconnected and
// logs in again; a large message within the bound is taken.
void TstLinkSafety::oversizedMessageDropsTheLink() {
  QFETCH(bool, cloud);
  LinkConfig::current().maxIncomingMessage = 1 << 20;
  Rig rig(cloud ? m_ca.get() : nullptr);
  if (cloud) rig.ctrl.setHoldKeyExchange(true);
  QVERIFY(rig.listen());
  auto conn = rig.connection();
  QVERIFY(test::await(conn->login("user1", kPassword)));
  QStringList statuses;
  QStringList names;
  connect(&conn->loginStatus(), &ObservableBase::changed, this, [&] { statuses << conn->loginStatus().value(); });
  connect(conn.get(), &ZelmoController::handedToModel, this, [&](const QString& call, const bj::value& payload) {
    if (call != QLatin1String("cos")) return;
    const auto* p = payload.if_object();
    const auto* point = p ? json::getObject(*p, "p1") : nullptr;
    names << QString::number(point ? json::stringOr(*point, "name").size() : -1);
  });

  // Within the bound (the local link sends it as cipher text of twice the size).
  const QString within(300 * 1024, QLatin1Char('w'));
  rig.ctrl.push(bj::array{"cos", bj::object{{"p1", bj::object{{"name", json::fromQ(within)}}}}});
  QVERIFY(roundTrip(*conn));
  QCOMPARE(names, QStringList{QString::number(within.size())});

  const int sessions = rig.ctrl.totalSessions();
  const QString beyond(2 * 1024 * 1024, QLatin1Char('b'));
  rig.ctrl.push(bj::array{"cos", bj::object{{"p1", bj::object{{"name", json::fromQ(beyond)}}}}});
  QTRY_VERIFY_WITH_TIMEOUT(statuses.contains(QStringLiteral("waiting")), 15000);
  QTRY_COMPARE_WITH_TIMEOUT(conn->loginStatus().value(), QString("login"), 15000);
  QVERIFY(rig.ctrl.totalSessions() > sessions);
  QCOMPARE(names.size(), 1);
}

// A frame that announces 256 MiB is refused as its header arrives: the link ends while only
// a little of the payload has gone out, instead of holding it all.
void TstLinkSafety::hugeFrameIsRefusedAtItsHeader() {
  const QHostAddress where = address(g_nextAddress++);
  HugeFrameServer server(where, LinkConfig::current().controllerPort, quint64(256) << 20);
  InboundStream stream;
  StreamRecorder recorder(&stream);
  WsLocal link(&stream, QStringLiteral("02:00:00:49:ff:01"), where.toString(), QStringLiteral("alder"));
  link.connect("user1", kPassword, std::nullopt);
  QVERIFY(recorder.waitFor("connection_closed", 1, 15000));
  QTRY_VERIFY_WITH_TIMEOUT(server.hungUp(), 15000);
  QVERIFY2(server.written() < quint64(32) << 20, qPrintable(QString::number(server.written())));
  QVERIFY(!link.hasSocket());
}

// The relay delivers a frame routed under another controller's relay key: it answers no
// request and changes nothing; the frames of this controller's key go on.
void TstLinkSafety::foreignRelayKeyIsDropped() {
  Rig rig(m_ca.get());
  rig.ctrl.setHoldKeyExchange(true);
  const QString foreign = WsCloud::relayKeyFor(QStringLiteral("02:00:00:49:ee:01"));
  rig.ctrl.script().on("get_x", Steps{Step::frame(bj::array{nullptr, json::fromQ(foreign),
                                                            bj::array{"get_x", bj::object{{"from", "other"}}}}),
                                      Step::reply(bj::array{"get_x", bj::object{{"from", "own"}}})});
  QVERIFY(rig.listen());
  auto conn = rig.connection();
  QVERIFY(test::await(conn->login("user1", kPassword)));
  QCOMPARE(conn->activeLinkKind(), QString("cloud"));
  QStringList handed;
  connect(conn.get(), &ZelmoController::handedToModel, this,
          [&](const QString& call, const bj::value& payload) { handed << call + json::writeQ(payload); });

  const auto reply = test::await(conn->sendSync(bj::array{"get_x", bj::object{}}));
  QCOMPARE(json::writeQ(reply), QString(R"(["get_x",{"from":"own"}])"));
  const int session = rig.ctrl.lastReceived("get_x")->session;
  rig.ctrl.server().sendText(session, json::writeQ(bj::array{nullptr, json::fromQ(foreign),
                                                             bj::array{"cos", bj::object{{"p1", bj::object{}}}}}));
  rig.ctrl.server().sendText(session, json::writeQ(bj::array{nullptr, nullptr, bj::array{"cos", bj::object{}}}));
  rig.ctrl.push(bj::array{"cos", bj::object{{"p2", bj::object{}}}});
  QVERIFY(roundTrip(*conn));
  QCOMPARE(handed, QStringList{R"(cos{"p2":{}})"});
}

// Inside a multi-site manager, a reply for site B comes while a request of site A waits:
// only A's reply completes it.
void TstLinkSafety::anotherSitesReplyIsDropped() {
  Rig rig;
  rig.ctrl.identity().model = ZelmoAppInfo::multiSiteManagerModel();
  const auto lists = ControllerLists::sample();
  rig.ctrl.script().on("msm", [lists](const Received& r) -> Steps {
    const auto* payload = r.payload() ? r.payload()->if_array() : nullptr;
    const auto* inner = payload && payload->size() == 2 ? (*payload)[1].if_array() : nullptr;
    if (!inner || inner->empty()) return {};
    const auto word = json::asStringView((*inner)[0]).value_or("");
    auto msm = [](bj::value site, bj::array message) {
      return Step::reply(bj::array{"msm", bj::array{std::move(site), std::move(message)}});
    };
    if (word == "site_list") return {msm(nullptr, bj::array{"site_list", lists.sites})};
    if (word == "controller_info") return {msm(nullptr, bj::array{"controller_info", bj::object{}})};
    if (word == "get_favorite")
      return {msm("B", bj::array{"get_favorite", bj::object{{"site", "B"}}}),
              msm("A", bj::array{"get_favorite", bj::object{{"site", "A"}}})};
    return {};
  });
  QVERIFY(rig.listen());
  auto conn = rig.connection();
  QVERIFY(test::await(conn->login("manager", kPassword)));
  test::await(conn->setSiteForCommand(QStringLiteral("A")));
  QCOMPARE(conn->siteId(), std::optional<QString>(QStringLiteral("A")));

  const auto reply = test::await(conn->sendSync(bj::array{"get_favorite"}));
  QCOMPARE(json::writeQ(reply), QString(R"(["get_favorite",{"site":"A"}])"));
  QCOMPARE(json::writeQ(rig.ctrl.lastReceived("msm")->message), QString(R"(["msm",["A",["get_favorite"]]])"));
}

QTEST_MAIN(TstLinkSafety)
#include "tst_link_safety.moc"
