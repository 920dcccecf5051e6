// The connection life cycle end to end: login with the list loading, refused and failed
// logins, the choice of the active link, reconnection after a loss, logout and the pending
// reconnection, and what a hostile controller or relay can do to it (addresses 127.B.2.1 to
// 127.B.2.63).
#include "support/test_main.h"
#include <QCryptographicHash>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>

#include "support/outcome_text.h"
#include "ZelmoPage/global_access.h"
#include "ZelmoLib/json_util.h"
#include "ZelmoLib/link/link_config.h"
#include "ZelmoLib/timing.h"
#include "ZelmoLib/link/ws_local.h"
#include "ZelmoLib/link/zelmo_app_info.h"
#include "ZelmoLib/api/model_reads.h"
#include "ZelmoLib/connection/zelmo_controller.h"
#include "fixtures/controller_lists.h"
#include "fixtures/discovery_responder.h"
#include "fixtures/fake_controller.h"
#include "fixtures/fake_relay.h"
#include "fixtures/link_rig.h"
#include "ZelmoLib/link/ws_cloud.h"
#include "fixtures/stream_recorder.h"
#include "protocol/controller_crypto.h"
#include "support/loopback.h"
#include "support/test_support.h"
#include "support/timing_scope.h"

namespace tst_connection {

using namespace zelmo;
using namespace zelmo::fixtures;
namespace bj = boost::json;
using namespace std::chrono_literals;

namespace {

// 127.B.2.1 to 127.B.2.63: the discovery sockets, then the controllers and relays.
LinkRig g_rig(2, 63);

const QString kPassword = QStringLiteral("Conn-Passw0rd!");

QHostAddress nextAddress() { return g_rig.nextAddress(); }

// A fake controller serving the sample lists, optionally behind a relay.
struct Rig {
  explicit Rig(bool withRelay = false) : owned(g_rig.controller()), ctrl(*owned) {
    serveLists(ctrl, ControllerLists::sample());
    if (withRelay) relay = g_rig.relayFor(ctrl);
    missingRelay = withRelay && !relay;
  }
  bool listen() { return !missingRelay && ctrl.listen(); }
  std::unique_ptr<FakeController> owned;
  FakeController& ctrl;
  std::unique_ptr<FakeRelay> relay;
  bool missingRelay = false;
};

// What a connection reports, in order: its login status and its hand-overs to the model.
struct Events {
  explicit Events(ZelmoController& conn) {
    QObject::connect(&conn.loginStatus(), &ObservableBase::changed, &conn,
                     [this, c = &conn] { list << "status:" + c->loginStatus().value(); });
    QObject::connect(&conn, &ZelmoController::handedToModel, &conn,
                     [this](const QString& call, const bj::value& payload) {
                       list << call;
                       payloads[call] = json::writeQ(payload);
                     });
  }
  QStringList list;
  QHash<QString, QString> payloads;
};

int g_connectionFailed = 0;
QtMessageHandler g_previousHandler = nullptr;
void countFailures(QtMsgType type, const QMessageLogContext& context, const QString& message) {
  if (message.startsWith(QLatin1String("CONNECTION FAILED"))) ++g_connectionFailed;
  if (g_previousHandler) g_previousHandler(type, context, message);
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
    s->write(
        "HTTP/1.1 101 Switching Protocols\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
        "Sec-WebSocket-Accept: " +
        accept + "\r\n\r\n");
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

class TstConnection : public QObject {
  Q_OBJECT
 private Q_SLOTS:
  void initTestCase();
  void init();
  void cleanup();
  void loginLoadsTheListsFirst();
  void multiSiteManagerLoadsTheSiteList();
  void secondPointListAsksForTheGroupsOnce();
  void failedLogins_data();
  void failedLogins();
  void firstOkLoginWins_data();
  void firstOkLoginWins();
  void loginReplyRouteDoesNotChooseTheLink();
  void loginWhileLoggingInJoinsTheAttempt();
  void ipUpdateStoresTheNewAddress();
  void dropWhileReadyReconnects();
  void lossWhileLoadingEndsAfterFiveFailures();
  void lossWhenReadyRetriesWithoutEnd();
  void logoutWhileReady_data();
  void logoutWhileReady();
  void logoutCancelsThePendingReconnection();
  void goneConnectionDoesNotReconnect_data();
  void goneConnectionDoesNotReconnect();
  // A hostile controller and relay: what they send never passes for an event of the links,
  // never makes a message larger than the links take, and never completes a request for
  // another controller or site.
  void forgedEventsChangeNothing_data();
  void forgedEventsChangeNothing();
  void addressIsBuiltFromIpv4Only_data();
  void addressIsBuiltFromIpv4Only();
  void oversizedMessageDropsTheLink_data();
  void oversizedMessageDropsTheLink();
  void hugeFrameIsRefusedAtItsHeader();
  void foreignRelayKeyIsDropped();
  void anotherSitesReplyIsDropped();
  // One key exchange per link: a later reply, with a key of its sender's choosing, is dropped.
  void laterKeyExchangeIsDropped_data();
  void laterKeyExchangeIsDropped();
  void keyExchangeBeyondItsBoundDropsTheLink();

 private:
  static std::shared_ptr<ZelmoController> connectionFor(FakeController& ctrl) {
    return g_rig.connectionFor(ctrl, ctrl.identity().vuq);
  }

  DiscoveryResponder* m_responder = nullptr;
};

void TstConnection::initTestCase() {
  QVERIFY(g_rig.start("connection", {30ms, 40ms, 60ms, 80ms}));
  QVERIFY(!rsys().localSettings.privateKey.isEmpty());
  m_responder = new DiscoveryResponder(g_rig.address(2), 52000, 52001, this);
  QVERIFY(m_responder->listen());
}

void TstConnection::init() { g_rig.reset(); }

void TstConnection::cleanup() {
  g_rig.finish();
  m_responder->clearAnswers();
}

void TstConnection::loginLoadsTheListsFirst() {
  Rig rig;
  rig.ctrl.script().on("login", Steps{Step::reply(bj::array{"login", loginReply(rig.ctrl, "Admin", "F")})});
  QVERIFY(rig.listen());
  auto conn = connectionFor(rig.ctrl);
  QVERIFY(conn);
  QCOMPARE(conn->loginStatus().value(), QString("logout"));
  Events events(*conn);

  QVERIFY(test::await(conn->login("user1", kPassword)));
  QCOMPARE(events.list,
           QStringList({"status:waiting", "createPointList", "handleGroupData", "handleSceneData", "status:login"}));
  // The account has no favourite group: all groups become favourites, saved once ready.
  QVERIFY(rig.ctrl.waitForReceived("set_favorite"));
  QCOMPARE(rig.ctrl.receivedWords(), QStringList({"sys_info", "login", "mplist", "group", "scene", "set_favorite"}));
  QCOMPARE(rig.ctrl.lastReceived("group")->sub(), QString("get_groups"));
  QCOMPARE(rig.ctrl.lastReceived("scene")->sub(), QString("get_scenes"));
  const auto lists = ControllerLists::sample();
  QCOMPARE(events.payloads["createPointList"], json::writeQ(lists.points));
  QCOMPARE(events.payloads["handleGroupData"], json::writeQ(bj::array{"get_groups", lists.groups}));
  QCOMPARE(events.payloads["handleSceneData"], json::writeQ(bj::array{"get_scenes", lists.scenes}));

  // The login reply's data is in place.
  QCOMPARE(conn->activeLinkKind(), QString("local"));
  QCOMPARE(conn->model().accountClass(), QString("Admin"));
  QVERIFY(conn->model().isAvailable("group"));
  QCOMPARE(rsys().tempUnit(), QString("F"));
  QCOMPARE(rsys().dateTimeInfo.value(), QDateTime(QDate(2026, 1, 2), QTime(3, 4, 5)));
  QCOMPARE(rsys().logoutReason.value(), QString());
  // The controller's own information replaced the stored one and is selected.
  QTRY_COMPARE(json::stringOr(*rsys().localSettings.selectedEntry(), "name"), QString("Fake controller"));
  QCOMPARE(json::stringOr(*rsys().localSettings.selectedEntry(), "version"), QString("1.0.0"));
  QCOMPARE(rsys().selectedController(), rig.ctrl.identity().mac);
  QVERIFY(!rsys().localSettings.selectedEntry()->contains("passwd") ||
          json::stringOr(*rsys().localSettings.selectedEntry(), "passwd") != kPassword);

  // Pushes reach the model while ready.
  rig.ctrl.push(bj::array{"cos", bj::object{{"p1", bj::object{{"stat", "on"}}}}});
  QTRY_VERIFY(events.list.contains("cos"));
  QCOMPARE(events.payloads["cos"], QString(R"({"p1":{"stat":"on"}})"));
  test::await(rsys().setTempUnit("C"));
}

// A point list that the controller sends twice, the second before the first is built (it
// waits behind the first, which is opened on a worker): the second takes the place of the
// first, and the groups and the scenes are asked for once.
void TstConnection::secondPointListAsksForTheGroupsOnce() {
  Rig rig;
  auto points = [](int n) {
    bj::object out;
    for (int i = 0; i < n; ++i)
      out[json::toStd(QStringLiteral("p%1").arg(i))] = bj::object{{"name", "Room"}, {"type", "Ac"}, {"stat", "off"}};
    return out;
  };
  rig.ctrl.script().on("mplist", Steps{Step::reply(bj::array{"mplist", points(40'000)}),
                                       Step::reply(bj::array{"mplist", points(1000)})});
  QVERIFY(rig.listen());
  auto conn = connectionFor(rig.ctrl);
  QVERIFY(conn);
  Events events(*conn);
  QVERIFY(test::await(conn->login("user1", kPassword)));
  QCOMPARE(events.list, QStringList({"status:waiting", "createPointList", "createPointList", "handleGroupData",
                                     "handleSceneData", "status:login"}));
  QCOMPARE(rig.ctrl.count("group"), 1);
  QCOMPARE(rig.ctrl.count("scene"), 1);
  QCOMPARE(conn->model().pointIdList().size(), 1000);
}

void TstConnection::multiSiteManagerLoadsTheSiteList() {
  Rig rig;
  rig.ctrl.identity().model = ZelmoAppInfo::multiSiteManagerModel();
  QVERIFY(rig.listen());
  auto conn = connectionFor(rig.ctrl);
  Events events(*conn);
  QVERIFY(test::await(conn->login("manager", kPassword)));
  QCOMPARE(events.list, QStringList({"status:waiting", "createSiteList", "status:login"}));
  QCOMPARE(events.payloads["createSiteList"], json::writeQ(ControllerLists::sample().sites));
  QCOMPARE(rig.ctrl.receivedWords(), QStringList({"sys_info", "login", "msm"}));
  QCOMPARE(json::writeQ(rig.ctrl.lastReceived("msm")->message), QString(R"(["msm",[null,["site_list"]]])"));
}

void TstConnection::failedLogins_data() {
  QTest::addColumn<QString>("setup");
  QTest::addColumn<QString>("reason");
  QTest::addColumn<int>("sessions");  // connections the controller saw; -1: not counted
  QTest::newRow("refused") << "ng"
                           << "NG" << 1;
  QTest::newRow("refused without a result word") << "no-result"
                                                 << "NG" << 1;
  QTest::newRow("refused with a result that is no text") << "number-result"
                                                         << "NG" << 1;
  QTest::newRow("unsupported model") << "model"
                                     << "not_target" << 1;
  QTest::newRow("nothing listens") << "silent"
                                   << "connection_timeout" << -1;
  // Links that only ever close count as failed attempts while a limit applies.
  QTest::newRow("another MAC address") << "mac"
                                       << "connection_timeout" << 3;
  QTest::newRow("relay refuses, local is another controller") << "cloud"
                                                              << "connection_timeout" << 3;
}

void TstConnection::failedLogins() {
  QFETCH(QString, setup);
  QFETCH(QString, reason);
  QFETCH(int, sessions);
  Rig rig(setup == "cloud");
  if (setup == "ng") rig.ctrl.script().on("login", Steps{Script::ng("login")});
  if (setup == "no-result") rig.ctrl.script().on("login", Steps{Step::reply(bj::array{"login", bj::object{}})});
  if (setup == "number-result")
    rig.ctrl.script().on("login", Steps{Step::reply(bj::array{"login", bj::object{{"result", 0}}})});
  if (setup == "model") rig.ctrl.setSysInfoEdit([](bj::object& info) { info["model"] = "spruce"; });
  if (setup == "mac" || setup == "cloud")
    rig.ctrl.setSysInfoEdit([](bj::object& info) { info["macaddr"] = "02:00:00:02:ff:ff"; });
  if (setup == "cloud") rig.relay->setConnectAnswer("NG");
  if (setup != "silent") QVERIFY(rig.listen());
  auto conn = connectionFor(rig.ctrl);
  Events events(*conn);
  rsys().logoutReason.set("earlier");

  QVERIFY(!test::await(conn->login("user1", kPassword)));
  QCOMPARE(events.list, QStringList({"status:waiting", "status:logout"}));
  QCOMPARE(rsys().logoutReason.value(), reason);
  QVERIFY(!conn->reconnectPending());
  QVERIFY(!conn->activeLink() && !conn->localLink() && !conn->cloudLink());
  if (sessions >= 0) QCOMPARE(rig.ctrl.totalSessions(), sessions);
  QVERIFY(rig.ctrl.waitForLiveSessions(0));
  if (rig.relay) QTRY_COMPARE(rig.relay->liveClients(), 0);
}

void TstConnection::firstOkLoginWins_data() {
  QTest::addColumn<QString>("winner");
  QTest::newRow("cloud") << "cloud";
  QTest::newRow("local") << "local";
}

void TstConnection::firstOkLoginWins() {
  QFETCH(QString, winner);
  Rig rig(true);
  // Holding back one link's handshake lets the other one log in first.
  if (winner == "cloud")
    rig.ctrl.setHoldKeyExchange(true);
  else
    rig.relay->setHoldConnect(true);
  QVERIFY(rig.listen());
  auto conn = connectionFor(rig.ctrl);
  auto login = conn->login("user1", kPassword);
  if (winner == "cloud") QTRY_VERIFY(conn->localLink() && conn->cloudLink());
  QVERIFY(test::await(std::move(login)));
  QCOMPARE(conn->activeLinkKind(), winner);
  // The other link is let go at once.
  if (winner == "cloud") {
    QVERIFY(!conn->localLink());
    QVERIFY(rig.ctrl.lastReceived("mplist")->viaRelay);
    QVERIFY(rig.ctrl.waitForLiveSessions(1));  // the relay's session only
  } else {
    QVERIFY(!conn->cloudLink());
    QVERIFY(!rig.ctrl.lastReceived("mplist")->viaRelay);
    QTRY_COMPARE(rig.relay->liveClients(), 0);
  }
  QCOMPARE(rig.ctrl.count("login"), 1);
}

void TstConnection::loginReplyRouteDoesNotChooseTheLink() {
  // The route element is the sender's to write: a login reply that arrives over the local
  // link with a route (sealed under the key, as the controller's own) still makes the local
  // link the active one.
  Rig rig;
  rig.ctrl.script().on(
      "login", Steps{Step::call([](FakeController& c, const Received& r) {
        const std::string plain = json::write(c.loginOk());
        const auto cipher = protocol::crypto::aesEncrypt(c.commonKey(r.session), QByteArray::fromStdString(plain));
        if (!cipher) return;
        c.server().sendText(
            r.session, json::writeQ(bj::array{"enc", "12345",
                                              bj::array{"login", json::fromQ(QString::fromLatin1(cipher->toHex()))}}));
      })});
  QVERIFY(rig.listen());
  auto conn = connectionFor(rig.ctrl);
  QVERIFY(test::await(conn->login("user1", kPassword)));
  QCOMPARE(conn->activeLinkKind(), QString("local"));
  QCOMPARE(rig.ctrl.count("scene"), 1);
}

void TstConnection::loginWhileLoggingInJoinsTheAttempt() {
  Rig rig;
  rig.ctrl.setHoldKeyExchange(true);
  QVERIFY(rig.listen());
  auto conn = connectionFor(rig.ctrl);
  auto first = conn->login("user1", kPassword);
  QVERIFY(rig.ctrl.waitForReceived("sys_info"));
  auto second = conn->login("user1", kPassword);
  // No link has won the login yet: nothing goes out.
  conn->send(bj::array{"ping"});
  rig.ctrl.releaseKeyExchange();
  QVERIFY(test::await(std::move(first)));
  QVERIFY(test::await(std::move(second)));
  QCOMPARE(rig.ctrl.totalSessions(), 1);
  QCOMPARE(rig.ctrl.count("login"), 1);
  conn->send(bj::array{"ping"});
  QVERIFY(rig.ctrl.waitForReceived("ping"));
  QCOMPARE(rig.ctrl.count("ping"), 1);
}

void TstConnection::ipUpdateStoresTheNewAddress() {
  Rig rig;
  QVERIFY(rig.listen());
  const QString stale = nextAddress().toString();  // nothing listens there
  bj::object entry{{"macaddr", json::fromQ(rig.ctrl.identity().mac)},
                   {"ipaddr", json::fromQ(stale)},
                   {"name", "Moved"},
                   {"model", "alder"},
                   {"version", "0.9"}};
  test::await(rsys().updateControllerInfo(entry));
  QVERIFY(rsys().createController());
  auto conn = rsys().currentShared();
  m_responder->addAnswer(rig.ctrl.address(), rig.ctrl.discoveryAnswer());

  QVERIFY(test::await(conn->login("user1", kPassword)));
  QCOMPARE(conn->identity().ipaddr, rig.ctrl.ip());
  QCOMPARE(json::stringOr(*rsys().localSettings.selectedEntry(), "ipaddr"), rig.ctrl.ip());
}

void TstConnection::dropWhileReadyReconnects() {
  Rig rig;
  QVERIFY(rig.listen());
  auto conn = connectionFor(rig.ctrl);
  QVERIFY(test::await(conn->login("user1", kPassword)));
  Events events(*conn);

  // "get_x" has no rule: the controller stays silent. The request went out: at the loss it
  // ends unanswered, not refused.
  std::optional<QString> result;
  auto request = [](std::shared_ptr<ZelmoController> c, bj::array message,
                    std::optional<QString>* out) -> QCoro::Task<void> {
    const auto reply = co_await c->sendSync(std::move(message));
    *out = reply.isUnknown() ? QStringLiteral("unanswered") : test::replyText(reply);
  };
  auto waiting = request(conn, bj::array{"get_x", bj::object{}}, &result);
  QVERIFY(rig.ctrl.waitForReceived("get_x"));
  rig.ctrl.abortAll();
  QTRY_VERIFY(result.has_value());
  QCOMPARE(*result, QString("unanswered"));

  QTRY_COMPARE(conn->loginStatus().value(), QString("login"));
  QCOMPARE(events.list,
           QStringList({"status:waiting", "createPointList", "handleGroupData", "handleSceneData", "status:login"}));
  QCOMPARE(rig.ctrl.count("mplist"), 2);
  QCOMPARE(rig.ctrl.totalSessions(), 2);

  // A late answer to the old request finds nobody; the new request gets its own reply.
  rig.ctrl.script().on("get_x", Steps{Step::reply(bj::array{"get_x", bj::object{{"n", 2}}})});
  rig.ctrl.script().on("ping", Steps{Step::reply(bj::array{"ping", bj::object{}})});
  rig.ctrl.push(bj::array{"get_x", bj::object{{"n", 1}}});
  // Frames arrive in order: once the ping's reply is here, the late answer was handled.
  QCOMPARE(test::replyText(test::await(conn->sendSync(bj::array{"ping"}))), QString(R"(["ping",{}])"));
  const auto reply = test::await(conn->sendSync(bj::array{"get_x", bj::object{}}));
  QCOMPARE(test::replyText(reply), QString(R"(["get_x",{"n":2}])"));
}

void TstConnection::lossWhileLoadingEndsAfterFiveFailures() {
  Rig rig;
  // The point list request is answered by cutting the link; then openings hang, each until
  // its time-out, short from then on.
  test::TimingScope shorter;
  rig.ctrl.script().on("mplist", Steps{Step::call([&shorter](FakeController& c, const Received&) {
                                         c.setAccepting(false);
                                         shorter->connectTimeout = 300ms;
                                       }),
                                       Step::abort()});
  QVERIFY(rig.listen());
  auto conn = connectionFor(rig.ctrl);
  Events events(*conn);
  g_connectionFailed = 0;
  g_previousHandler = qInstallMessageHandler(countFailures);
  const bool ok = test::await(conn->login("user1", kPassword));
  qInstallMessageHandler(g_previousHandler);
  QVERIFY(!ok);
  QCOMPARE(events.list, QStringList({"status:waiting", "status:logout"}));
  QCOMPARE(rsys().logoutReason.value(), QString("connection_timeout"));
  // The loss itself, then five failed openings.
  QCOMPARE(g_connectionFailed, 6);
}

void TstConnection::lossWhenReadyRetriesWithoutEnd() {
  Rig rig;
  QVERIFY(rig.listen());
  auto conn = connectionFor(rig.ctrl);
  QVERIFY(test::await(conn->login("user1", kPassword)));
  g_connectionFailed = 0;
  g_previousHandler = qInstallMessageHandler(countFailures);
  {
    // Short for the openings that hang.
    test::TimingScope shorter;
    shorter->connectTimeout = 300ms;
    rig.ctrl.setAccepting(false);
    rig.ctrl.abortAll();
    // More failed openings than any limit, and still logging in.
    QTRY_VERIFY_WITH_TIMEOUT(g_connectionFailed >= 6, ZELMO_TEST_WAIT_MS);
  }
  qInstallMessageHandler(g_previousHandler);
  QCOMPARE(conn->loginStatus().value(), QString("waiting"));
  QCOMPARE(rsys().logoutReason.value(), QString());
  rig.ctrl.setAccepting(true);
  QTRY_COMPARE_WITH_TIMEOUT(conn->loginStatus().value(), QString("login"), ZELMO_TEST_WAIT_MS);
}

void TstConnection::logoutWhileReady_data() {
  QTest::addColumn<bool>("cloud");
  QTest::newRow("local") << false;
  QTest::newRow("cloud") << true;
}

void TstConnection::logoutWhileReady() {
  QFETCH(bool, cloud);
  Rig rig(cloud);
  if (cloud) rig.ctrl.setHoldKeyExchange(true);
  QVERIFY(rig.listen());
  auto conn = connectionFor(rig.ctrl);
  QVERIFY(test::await(conn->login("user1", kPassword)));
  QCOMPARE(conn->activeLinkKind(), QString(cloud ? "cloud" : "local"));
  rsys().logoutReason.set("earlier");

  conn->logout();
  QCOMPARE(conn->loginStatus().value(), QString("logout"));
  QCOMPARE(rsys().logoutReason.value(), QString());
  QVERIFY(!conn->activeLink() && !conn->localLink() && !conn->cloudLink());
  QVERIFY(rig.ctrl.waitForReceived("logout"));
  QCOMPARE(rig.ctrl.lastReceived("logout")->viaRelay, cloud);
  QVERIFY(rig.ctrl.waitForLiveSessions(0));
  if (cloud) QTRY_COMPARE(rig.relay->liveClients(), 0);
  // Requests fail at once afterwards.
  QCOMPARE(test::replyText(test::await(conn->sendSync(bj::array{"op", bj::object{}}))), QString("not sent offline"));
}

void TstConnection::logoutCancelsThePendingReconnection() {
  Timing::current().reconnectMedium = 400ms;
  Rig rig;
  QVERIFY(rig.listen());
  auto conn = connectionFor(rig.ctrl);
  QVERIFY(test::await(conn->login("user1", kPassword)));
  rig.ctrl.abortAll();
  QTRY_COMPARE(conn->loginStatus().value(), QString("waiting"));
  QVERIFY(conn->reconnectPending());
  conn->logout();
  QVERIFY(!conn->reconnectPending());
  QCOMPARE(conn->loginStatus().value(), QString("logout"));
  QTest::qWait(800);
  QCOMPARE(rig.ctrl.totalSessions(), 1);
  QCOMPARE(conn->loginStatus().value(), QString("logout"));
}

void TstConnection::goneConnectionDoesNotReconnect_data() {
  QTest::addColumn<bool>("replaced");
  QTest::newRow("destroyed") << false;
  QTest::newRow("replaced") << true;
}

void TstConnection::goneConnectionDoesNotReconnect() {
  QFETCH(bool, replaced);
  Timing::current().reconnectMedium = 300ms;
  Rig rig;
  QVERIFY(rig.listen());
  auto conn = connectionFor(rig.ctrl);
  QVERIFY(test::await(conn->login("user1", kPassword)));
  rig.ctrl.abortAll();
  QTRY_VERIFY(conn->reconnectPending());

  QPointer<ZelmoController> old = conn.get();
  if (replaced) {
    QVERIFY(rsys().createController());
    QVERIFY(rsys().current() != conn.get());
  } else {
    rsys().setCurrent(nullptr);
    conn.reset();
    QVERIFY(!old);
  }
  QTest::qWait(700);
  QCOMPARE(rig.ctrl.totalSessions(), 1);
  if (replaced) {
    QCOMPARE(conn->loginStatus().value(), QString("logout"));
    QVERIFY(!conn->reconnectPending());
  }
}

void TstConnection::forgedEventsChangeNothing_data() {
  QTest::addColumn<bool>("cloud");
  QTest::newRow("from the controller") << false;
  QTest::newRow("from the relay") << true;
}

// The peer sends the words of the links' own events while the login runs and once it is
// done: the stored address, the login and its link stay as they were, and the next login
// goes to the same controller.
void TstConnection::forgedEventsChangeNothing() {
  QFETCH(bool, cloud);
  Rig rig(cloud);
  const QString kind = cloud ? QStringLiteral("cloud") : QStringLiteral("local");
  // Through the relay only: the local key exchange waits.
  if (cloud) rig.ctrl.setHoldKeyExchange(true);
  rig.ctrl.script().on(
      "login",
      Steps{Step::reply(bj::array{"ip_update", "127.0.9.50"}),
            Step::reply(bj::array{"connection_failed", json::fromQ(kind)}), Step::reply(bj::array{"not_target"}),
            Step::reply(bj::array{"connection_closed", json::fromQ(kind)}),
            Step::reply(bj::array{"logout", "not_target"}), Step::reply(bj::array{"login", rig.ctrl.loginOk()})});
  QVERIFY(rig.listen());
  auto conn = connectionFor(rig.ctrl);
  QVERIFY(conn);

  QVERIFY(test::await(conn->login("user1", kPassword)));
  QCOMPARE(conn->activeLinkKind(), kind);
  QCOMPARE(rsys().logoutReason.value(), QString());

  const int sessions = rig.ctrl.totalSessions();
  rig.ctrl.push(bj::array{"ip_update", "attacker.example.net:443/x?"});
  rig.ctrl.push(bj::array{"connection_closed", json::fromQ(kind)});
  rig.ctrl.push(bj::array{"logout", "connection_timeout"});
  rig.ctrl.push(bj::array{"connection_err", "forged"});
  QVERIFY(roundTrip(rig.ctrl, *conn));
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

void TstConnection::addressIsBuiltFromIpv4Only_data() {
  QTest::addColumn<QString>("ip");
  QTest::addColumn<QString>("url");
  QTest::newRow("IPv4") << "192.168.1.20"
                        << "ws://192.168.1.20:52001";
  QTest::newRow("host, port and path") << "attacker.example.net:443/x?"
                                       << "";
  QTest::newRow("with a port") << "127.0.149.9:80"
                               << "";
  QTest::newRow("short form") << "127.1"
                              << "";
  QTest::newRow("leading zero") << "010.0.0.1"
                                << "";
  QTest::newRow("number too large") << "256.0.0.1"
                                    << "";
  QTest::newRow("IPv6") << "::1"
                        << "";
  QTest::newRow("empty") << ""
                         << "";
}

void TstConnection::addressIsBuiltFromIpv4Only() {
  QFETCH(QString, ip);
  QFETCH(QString, url);
  QCOMPARE(WsLocal::urlFor(ip), url);
}

void TstConnection::oversizedMessageDropsTheLink_data() {
  QTest::addColumn<bool>("cloud");
  QTest::newRow("local") << false;
  QTest::newRow("cloud") << true;
}

// A message beyond the bound ends the link: the connection shows itself disconnected and
// logs in again; a large message within the bound is taken.
void TstConnection::oversizedMessageDropsTheLink() {
  QFETCH(bool, cloud);
  LinkConfig::current().maxIncomingMessage = 1 << 20;
  Rig rig(cloud);
  if (cloud) rig.ctrl.setHoldKeyExchange(true);
  QVERIFY(rig.listen());
  auto conn = connectionFor(rig.ctrl);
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
  QVERIFY(roundTrip(rig.ctrl, *conn));
  QCOMPARE(names, QStringList{QString::number(within.size())});

  const int sessions = rig.ctrl.totalSessions();
  const QString beyond(2 * 1024 * 1024, QLatin1Char('b'));
  rig.ctrl.push(bj::array{"cos", bj::object{{"p1", bj::object{{"name", json::fromQ(beyond)}}}}});
  QTRY_VERIFY_WITH_TIMEOUT(statuses.contains(QStringLiteral("waiting")), ZELMO_TEST_WAIT_MS);
  QTRY_COMPARE_WITH_TIMEOUT(conn->loginStatus().value(), QString("login"), ZELMO_TEST_WAIT_MS);
  QVERIFY(rig.ctrl.totalSessions() > sessions);
  QCOMPARE(names.size(), 1);
}

// A frame that announces 256 MiB is refused as its header arrives: the link ends while only
// a little of the payload has gone out, instead of holding it all.
void TstConnection::hugeFrameIsRefusedAtItsHeader() {
  const QHostAddress where = nextAddress();
  HugeFrameServer server(where, LinkConfig::current().controllerPort, quint64(256) << 20);
  InboundStream stream;
  StreamRecorder recorder(&stream);
  WsLocal link(&stream, QStringLiteral("02:00:00:49:ff:01"), where.toString(), QStringLiteral("alder"),
               rsys().localSettings.privateKey);
  link.connect("user1", kPassword, std::nullopt);
  QVERIFY(recorder.waitFor("connection_closed", 1, 15000));
  QTRY_VERIFY_WITH_TIMEOUT(server.hungUp(), ZELMO_TEST_WAIT_MS);
  QVERIFY2(server.written() < quint64(32) << 20, qPrintable(QString::number(server.written())));
  QVERIFY(!link.hasSocket());
}

// The relay delivers a frame routed under another controller's relay key: it answers no
// request and changes nothing; the frames of this controller's key go on.
void TstConnection::foreignRelayKeyIsDropped() {
  Rig rig(true);
  rig.ctrl.setHoldKeyExchange(true);
  const QString foreign = WsCloud::relayKeyFor(QStringLiteral("02:00:00:49:ee:01"));
  rig.ctrl.script().on(
      "get_x",
      Steps{Step::frame(bj::array{nullptr, json::fromQ(foreign), bj::array{"get_x", bj::object{{"from", "other"}}}}),
            Step::reply(bj::array{"get_x", bj::object{{"from", "own"}}})});
  QVERIFY(rig.listen());
  auto conn = connectionFor(rig.ctrl);
  QVERIFY(test::await(conn->login("user1", kPassword)));
  QCOMPARE(conn->activeLinkKind(), QString("cloud"));
  QStringList handed;
  connect(conn.get(), &ZelmoController::handedToModel, this,
          [&](const QString& call, const bj::value& payload) { handed << call + json::writeQ(payload); });

  const auto reply = test::await(conn->sendSync(bj::array{"get_x", bj::object{}}));
  QCOMPARE(test::replyText(reply), QString(R"(["get_x",{"from":"own"}])"));
  const int session = rig.ctrl.lastReceived("get_x")->session;
  rig.ctrl.server().sendText(session, json::writeQ(bj::array{nullptr, json::fromQ(foreign),
                                                             bj::array{"cos", bj::object{{"p1", bj::object{}}}}}));
  rig.ctrl.server().sendText(session, json::writeQ(bj::array{nullptr, nullptr, bj::array{"cos", bj::object{}}}));
  rig.ctrl.push(bj::array{"cos", bj::object{{"p2", bj::object{}}}});
  QVERIFY(roundTrip(rig.ctrl, *conn));
  QCOMPARE(handed, QStringList{R"(cos{"p2":{}})"});
}

// Inside a multi-site manager, a reply for site B comes while a request of site A waits:
// only A's reply completes it.
void TstConnection::anotherSitesReplyIsDropped() {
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
  auto conn = connectionFor(rig.ctrl);
  QVERIFY(test::await(conn->login("manager", kPassword)));
  test::await(conn->setSiteForCommand(QStringLiteral("A")));
  QCOMPARE(conn->siteId(), std::optional<QString>(QStringLiteral("A")));

  const auto reply = test::await(conn->sendSync(bj::array{"get_favorite"}));
  QCOMPARE(test::replyText(reply), QString(R"(["get_favorite",{"site":"A"}])"));
  QCOMPARE(json::writeQ(rig.ctrl.lastReceived("msm")->message), QString(R"(["msm",["A",["get_favorite"]]])"));
}

void TstConnection::laterKeyExchangeIsDropped_data() {
  QTest::addColumn<bool>("encrypted");
  QTest::newRow("clear") << false;
  QTest::newRow("encrypted") << true;
}

// Someone who sees the local link (public key and MAC address go in clear) sends a new key
// sealed for the application once it is logged in: the login is not sent again, nothing
// goes out under the new key, and the link and its login stay as they were.
void TstConnection::laterKeyExchangeIsDropped() {
  QFETCH(bool, encrypted);
  Rig rig;
  QVERIFY(rig.listen());
  auto conn = connectionFor(rig.ctrl);
  QVERIFY(test::await(conn->login("user1", kPassword)));
  QCOMPARE(conn->activeLinkKind(), QString("local"));
  const auto* exchange = rig.ctrl.lastReceived("sys_info");
  QVERIFY(exchange);
  const int session = exchange->session;
  const QByteArray key = rig.ctrl.commonKey(session);
  const auto sealed = protocol::crypto::oaepEncrypt(protocol::ControllerServer::publicKeyOf(*exchange),
                                                    protocol::crypto::randomBytes(16));
  QVERIFY(sealed && !key.isEmpty());
  const bj::object payload{{"macaddr", json::fromQ(rig.ctrl.identity().mac)},
                           {"model", json::fromQ(rig.ctrl.identity().model)},
                           {"common_key", json::fromQ(QString::fromLatin1(sealed->toBase64()))},
                           {"ver", "9.9"},
                           {"name", "Forged"},
                           {"vuq", true},
                           {"url", json::fromQ(QStringLiteral("wss://%1/").arg(zelmo::test::loopbackHost(2, 254)))}};
  bj::array frame{nullptr, nullptr, bj::array{"sys_info", payload}};
  if (encrypted) {
    const std::string plain = json::write(payload);
    const auto cipher = protocol::crypto::aesEncrypt(key, QByteArray::fromStdString(plain));
    QVERIFY(cipher);
    frame = bj::array{"enc", nullptr, bj::array{"sys_info", json::fromQ(QString::fromLatin1(cipher->toHex()))}};
  }
  rig.ctrl.server().sendText(session, json::writeQ(frame));

  // The next request still goes under the key of the application's own exchange.
  QVERIFY(roundTrip(rig.ctrl, *conn));
  rig.ctrl.script().on("probe", Steps{Step::reply(bj::array{"probe", bj::object{{"n", 1}}})});
  QCOMPARE(test::replyText(test::await(conn->sendSync(bj::array{"probe", bj::object{{"n", 0}}}))),
           QString(R"(["probe",{"n":1}])"));
  QVERIFY(rig.ctrl.lastReceived("probe")->decrypted);
  QCOMPARE(rig.ctrl.count("login"), 1);
  QCOMPARE(rig.ctrl.count("sys_info"), 1);
  QCOMPARE(conn->loginStatus().value(), QString("login"));
  QVERIFY(!conn->reconnectPending());
  QCOMPARE(rig.ctrl.totalSessions(), 1);
  QCOMPARE(conn->identity().url, QString());
  QVERIFY(!conn->identity().cloud);
}

// Before its key is set the local link takes no more than a key-exchange reply needs: a
// reply padded past that bound ends the link before any key is taken; once the key is set
// the full bound holds (a message larger than the early bound is taken).
void TstConnection::keyExchangeBeyondItsBoundDropsTheLink() {
  LinkConfig::current().maxKeyExchangeMessage = 16 * 1024;
  const QString padding(20 * 1024, QLatin1Char('n'));
  Rig rig;
  rig.ctrl.setSysInfoEdit([padding](bj::object& p) { p["name"] = json::fromQ(padding); });
  QVERIFY(rig.listen());
  InboundStream stream;
  StreamRecorder recorder(&stream);
  WsLocal link(&stream, rig.ctrl.identity().mac, rig.ctrl.ip(), rig.ctrl.identity().model,
               rsys().localSettings.privateKey);
  link.connect("user1", kPassword, std::nullopt);
  QVERIFY(recorder.waitFor("connection_closed", 1, 15000));
  QVERIFY(!recorder.words().contains("sys_info"));
  QVERIFY(!link.isKeyReady());
  QCOMPARE(rig.ctrl.count("login"), 0);

  // Within the bound: the key is set and a larger message is taken afterwards.
  rig.ctrl.setSysInfoEdit({});
  InboundStream next;
  StreamRecorder nextRecorder(&next);
  WsLocal second(&next, rig.ctrl.identity().mac, rig.ctrl.ip(), rig.ctrl.identity().model,
                 rsys().localSettings.privateKey);
  second.connect("user1", kPassword, std::nullopt);
  QVERIFY(nextRecorder.waitFor("login", 1, 15000));
  rig.ctrl.push(bj::array{"cos", bj::object{{"p1", bj::object{{"name", json::fromQ(padding.repeated(4))}}}}});
  QVERIFY(nextRecorder.waitFor("cos", 1, 15000));
  QVERIFY(second.hasSocket());
}

ZELMO_TEST_MAIN(TstConnection)

}  // namespace tst_connection

#include "tst_connection.moc"
