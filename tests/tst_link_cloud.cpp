// The cloud link through the fake relay (TLS with a CA made for the test) to the fake
// controller, and its interplay with the local link (addresses 127.B.1.60 to 127.B.1.89).
#include "support/test_main.h"
#include <QLoggingCategory>
#include <QTest>

#include "ZelmoPage/global_access.h"
#include "ZelmoLib/json_util.h"
#include "ZelmoLib/link/link_config.h"
#include "ZelmoLib/timing.h"
#include "ZelmoLib/link/ws_cloud.h"
#include "ZelmoLib/link/ws_local.h"
#include "fixtures/fake_controller.h"
#include "fixtures/fake_relay.h"
#include "fixtures/stream_recorder.h"
#include "support/test_key.h"
#include "support/timing_scope.h"
#include "support/test_support.h"

namespace tst_link_cloud {

using namespace zelmo;
using namespace zelmo::fixtures;
namespace bj = boost::json;

namespace {

constexpr int kSelf = 60;  // our discovery address; nobody answers at kSelf + 1
int g_nextAddress = 62;

const QString kPassword = QStringLiteral("Cl0ud-Passw0rd");
const std::chrono::milliseconds kLoginTimer{400};

QHostAddress nextAddress() {
  if (g_nextAddress > 89) qFatal("tst_link_cloud: loopback addresses used up");
  return loopback(g_nextAddress++);
}

// A fake controller and a relay in front of it on a fresh address (the relay on a port of
// its own); an inbound stream; a local link to the controller and a cloud link through
// the relay.
struct Rig {
  explicit Rig(const TestCa& ca) : address(nextAddress()), ctrl(address), relay(address, ca) {
    ctrl.identity().vuq = true;
  }
  bool listen() {
    if (!ctrl.listen() || !relay.listen()) return false;
    relay.setController(&ctrl);
    ctrl.identity().url = relay.url();
    return true;
  }
  WsCloud& makeCloud(const QString& url = {}) {
    cloud = std::make_unique<WsCloud>(&stream, local.get(), url.isEmpty() ? relay.url() : url, "alder",
                                      WsCloud::relayKeyFor(ctrl.identity().mac));
    return *cloud;
  }
  WsLocal& makeLocal() {
    local =
        std::make_unique<WsLocal>(&stream, ctrl.identity().mac, ctrl.ip(), "alder", rsys().localSettings.privateKey);
    return *local;
  }
  QHostAddress address;
  FakeController ctrl;
  FakeRelay relay;
  InboundStream stream;
  StreamRecorder recorder{&stream};
  std::unique_ptr<WsLocal> local;
  std::unique_ptr<WsCloud> cloud;
};

}  // namespace

class TstLinkCloud : public QObject {
  Q_OBJECT
 private Q_SLOTS:
  void initTestCase();
  void init();
  void connectRequestAndLogin();
  void framesTravelInClear();
  void relayAcceptanceWithdrawsLocalPriority();
  void localKeyFirstBothLogIn();
  void loginReplyStopsTheTimer_data();
  void loginReplyStopsTheTimer();
  void noLoginReplyClosesTheCloudSocket();
  void refusedConnectIsNoController_data();
  void refusedConnectIsNoController();
  void relayCloseClosesTheSocket();
  void relayWordsCountOnlyUnderTheLinksKey();
  void plainRelayAddressIsRefused_data();
  void plainRelayAddressIsRefused();
  void untrustedRelayCannotBeOpened();
  void disposedCloudLinkWritesNothing();
  void secretsStayOutOfTheLog();

 private:
  std::unique_ptr<QTemporaryDir> m_env;
  std::unique_ptr<TestCa> m_ca;
};

void TstLinkCloud::initTestCase() {
  m_env = test::isolateEnvironment("link-cloud");
  rsys().localSettings.privateKey = test::testPrivateKeyPem();
  m_ca = std::make_unique<TestCa>();
  QVERIFY(m_ca->isValid());
  auto& config = LinkConfig::current();
  config.discoveryAddress = loopback(kSelf);
  config.broadcastTarget = loopback(kSelf + 1).toString();
  Timing::current().addressRefresh = std::chrono::milliseconds(30);
}

void TstLinkCloud::init() { LinkConfig::current().relayCaCertificates = {m_ca->certificate()}; }

void TstLinkCloud::connectRequestAndLogin() {
  Rig rig(*m_ca);
  rig.ctrl.identity().mac = "0a:0b:0c:0d:0e:0f";
  QVERIFY(rig.listen());
  auto& cloud = rig.makeCloud();
  QCOMPARE(cloud.kind(), QString("cloud"));
  QCOMPARE(cloud.relayKey(), QString("257130853599"));
  test::await(cloud.connect("user1", kPassword, QStringLiteral("uuid-1")));
  QVERIFY(rig.relay.waitForReceived("login"));
  QCOMPARE(rig.relay.received()[0].text,
           QString(R"(["client","257130853599",["connect",{"model":"alder","ver":"2.7.0"}]])"));
  QCOMPARE(rig.relay.received()[1].text,
           QString(R"([null,null,["login",{"name":"user1","passwd":"%1","uuid":"uuid-1"}]])").arg(kPassword));

  // "connect" is consumed; the login reply is handed on with the relay's route.
  QVERIFY(rig.recorder.waitFor("login"));
  QCOMPARE(rig.recorder.words(), QStringList({"login"}));
  const auto& frame = rig.recorder.entries()[0].frame;
  QCOMPARE(json::write(frame[1]), std::string(R"("257130853599")"));
  QCOMPARE(rig.recorder.entries()[0].from, &cloud);
  QVERIFY(!cloud.isLoginTimerRunning());
}

void TstLinkCloud::framesTravelInClear() {
  Rig rig(*m_ca);
  QVERIFY(rig.listen());
  auto& cloud = rig.makeCloud();
  test::await(cloud.connect("user1", kPassword, std::nullopt));
  QVERIFY(rig.recorder.waitFor("login"));
  QVERIFY(cloud.send(bj::array{"op", bj::object{{"p1", bj::object{{"stat", "on"}}}}}));
  QVERIFY(rig.ctrl.waitForReceived("op"));
  const auto* op = rig.ctrl.lastReceived("op");
  QVERIFY(op->viaRelay);
  QCOMPARE(op->rawText, QString(R"([null,null,["op",{"p1":{"stat":"on"}}]])"));
  rig.ctrl.push(bj::array{"cos", bj::object{{"p1", bj::object{{"stat", "on"}}}}});
  QVERIFY(rig.recorder.waitFor("cos"));
  const QString key = cloud.relayKey();
  QCOMPARE(QString::fromStdString(json::write(rig.recorder.last("cos")->frame)),
           QString(R"([null,"%1",["cos",{"p1":{"stat":"on"}}]])").arg(key));
  // Text that is no frame is dropped.
  rig.ctrl.script().on("mplist", {Step::raw("garbage"), Step::raw("[1]"), Script::ok("mplist")});
  QVERIFY(cloud.send(bj::array{"mplist"}));
  QVERIFY(rig.recorder.waitFor("mplist"));
  QCOMPARE(rig.recorder.words(), QStringList({"login", "cos", "mplist"}));
}

void TstLinkCloud::relayAcceptanceWithdrawsLocalPriority() {
  Rig rig(*m_ca);
  QVERIFY(rig.listen());
  rig.ctrl.setHoldKeyExchange(true);
  auto& local = rig.makeLocal();
  auto& cloud = rig.makeCloud();
  test::await(local.connect("user1", kPassword, std::nullopt));
  QVERIFY(rig.ctrl.waitForReceived("sys_info"));
  test::await(cloud.connect("user1", kPassword, std::nullopt));
  QVERIFY(rig.ctrl.waitForReceived("login"));
  QVERIFY(rig.ctrl.lastReceived("login")->viaRelay);
  QVERIFY(!local.hasPriority());

  // The local key exchange completes after the relay's "OK": no local login.
  rig.ctrl.releaseKeyExchange();
  QVERIFY(QTest::qWaitFor([&] { return local.isKeyReady(); }, 5000));
  QTest::qWait(100);
  QCOMPARE(rig.ctrl.count("login"), 1);
  QVERIFY(rig.recorder.waitFor("login"));
  QCOMPARE(rig.recorder.last("login")->from, &cloud);
}

void TstLinkCloud::localKeyFirstBothLogIn() {
  Rig rig(*m_ca);
  QVERIFY(rig.listen());
  rig.relay.setHoldConnect(true);
  auto& local = rig.makeLocal();
  auto& cloud = rig.makeCloud();
  test::await(local.connect("user1", kPassword, std::nullopt));
  test::await(cloud.connect("user1", kPassword, std::nullopt));
  QVERIFY(rig.ctrl.waitForReceived("login"));
  QVERIFY(!rig.ctrl.lastReceived("login")->viaRelay);
  QVERIFY(rig.relay.waitForReceived("connect"));
  rig.relay.releaseConnect();
  QVERIFY(rig.ctrl.waitForReceived("login", 2));
  QVERIFY(rig.ctrl.lastReceived("login")->viaRelay);
  QVERIFY(rig.recorder.waitFor("login", 2));
  QVERIFY(!local.hasPriority());
}

void TstLinkCloud::loginReplyStopsTheTimer_data() {
  QTest::addColumn<QString>("result");
  QTest::newRow("OK") << "OK";
  QTest::newRow("NG") << "NG";
}

void TstLinkCloud::loginReplyStopsTheTimer() {
  QFETCH(QString, result);
  // Short, so that the wait below outlasts it.
  test::TimingScope shorter;
  shorter->cloudLoginTimer = kLoginTimer;
  Rig rig(*m_ca);
  rig.ctrl.script().on("login", {Step::reply({"login", bj::object{{"result", json::fromQ(result)}}})});
  QVERIFY(rig.listen());
  auto& cloud = rig.makeCloud();
  test::await(cloud.connect("user1", kPassword, std::nullopt));
  QVERIFY(rig.recorder.waitFor("login"));
  QVERIFY(!cloud.isLoginTimerRunning());
  QTest::qWait(static_cast<int>(kLoginTimer.count()) + 200);
  QVERIFY(cloud.hasSocket());
  QCOMPARE(rig.recorder.count("connection_closed"), 0);
}

void TstLinkCloud::noLoginReplyClosesTheCloudSocket() {
  // Short for the login reply that never comes.
  test::TimingScope shorter;
  shorter->cloudLoginTimer = kLoginTimer;
  Rig rig(*m_ca);
  rig.ctrl.script().on("login", Steps{});
  QVERIFY(rig.listen());
  auto& cloud = rig.makeCloud();
  test::await(cloud.connect("user1", kPassword, std::nullopt));
  QVERIFY(rig.ctrl.waitForReceived("login"));
  QVERIFY(cloud.isLoginTimerRunning());
  QVERIFY(rig.recorder.waitFor("connection_closed"));
  QCOMPARE(rig.recorder.words(), QStringList({"connection_closed"}));
  QCOMPARE(rig.recorder.entries()[0].arg, QString("cloud"));
  QVERIFY(!cloud.hasSocket());
  QVERIFY(QTest::qWaitFor([&] { return rig.relay.liveClients() == 0; }, 5000));
}

void TstLinkCloud::refusedConnectIsNoController_data() {
  QTest::addColumn<QString>("answer");
  QTest::newRow("NG") << R"("NG")";
  QTest::newRow("not a text") << R"({"result":"OK"})";
}

void TstLinkCloud::refusedConnectIsNoController() {
  QFETCH(QString, answer);
  Rig rig(*m_ca);
  QVERIFY(rig.listen());
  rig.relay.setConnectAnswer(*json::parse(answer));
  auto& local = rig.makeLocal();
  auto& cloud = rig.makeCloud();
  test::await(cloud.connect("user1", kPassword, std::nullopt));
  QVERIFY(rig.recorder.waitFor("connection_closed"));
  QCOMPARE(rig.recorder.words(), QStringList({"no_controller", "connection_closed"}));
  QVERIFY(local.hasPriority());
  QCOMPARE(rig.ctrl.count("login"), 0);
}

void TstLinkCloud::relayCloseClosesTheSocket() {
  Rig rig(*m_ca);
  QVERIFY(rig.listen());
  auto& cloud = rig.makeCloud();
  test::await(cloud.connect("user1", kPassword, std::nullopt));
  QVERIFY(rig.recorder.waitFor("login"));
  rig.relay.sendClose();
  QVERIFY(rig.recorder.waitFor("connection_closed"));
  QCOMPARE(rig.recorder.words(), QStringList({"login", "connection_closed"}));
  QVERIFY(!cloud.hasSocket());
}

// "login", "connect" and "close" under another controller's relay key change nothing, and
// a connect answer that comes when none is awaited sends no second login; under the link's
// own key the login reply stops the timer and "close" ends the link.
void TstLinkCloud::relayWordsCountOnlyUnderTheLinksKey() {
  test::TimingScope longer;
  longer->cloudLoginTimer = std::chrono::milliseconds(20000);
  Rig rig(*m_ca);
  rig.ctrl.script().on("login", Steps{});  // the login waits for its reply
  QVERIFY(rig.listen());
  auto& cloud = rig.makeCloud();
  test::await(cloud.connect("user1", kPassword, std::nullopt));
  QVERIFY(rig.ctrl.waitForReceived("login"));
  QVERIFY(cloud.isLoginTimerRunning());
  const int session = rig.ctrl.lastReceived("login")->session;
  const bj::value own = json::fromQ(cloud.relayKey());
  const bj::value foreign = json::fromQ(WsCloud::relayKeyFor(QStringLiteral("02:00:00:54:ee:01")));
  const auto send = [&](const bj::value& route, bj::array message) {
    rig.ctrl.server().sendText(session, json::writeQ(bj::array{nullptr, route, std::move(message)}));
  };
  send(foreign, bj::array{"login", bj::object{{"result", "OK"}}});
  send(foreign, bj::array{"connect", "OK"});
  send(foreign, bj::array{"connect", "NG"});
  send(foreign, bj::array{"close"});
  send(own, bj::array{"connect", "OK"});
  send(own, bj::array{"connect", "NG"});
  send(own, bj::array{"probe"});
  QVERIFY(rig.recorder.waitFor("probe"));
  QCOMPARE(rig.recorder.words(), QStringList{"probe"});
  QVERIFY(cloud.isLoginTimerRunning());
  QVERIFY(cloud.hasSocket());
  QCOMPARE(rig.relay.receivedWords().count("login"), 1);
  QCOMPARE(rig.relay.receivedWords().count("connect"), 1);

  send(own, bj::array{"login", bj::object{{"result", "OK"}}});
  QVERIFY(rig.recorder.waitFor("login"));
  QVERIFY(!cloud.isLoginTimerRunning());
  send(own, bj::array{"close"});
  QVERIFY(rig.recorder.waitFor("connection_closed"));
  QVERIFY(!cloud.hasSocket());
}

void TstLinkCloud::plainRelayAddressIsRefused_data() {
  QTest::addColumn<QString>("url");
  QTest::newRow("ws") << "ws://%1/";
  QTest::newRow("upper-case WS") << "WS://%1/";
  QTest::newRow("http") << "http://%1/";
  QTest::newRow("no scheme") << "%1";
  QTest::newRow("empty") << "";
}

void TstLinkCloud::plainRelayAddressIsRefused() {
  QFETCH(QString, url);
  Rig rig(*m_ca);
  QVERIFY(rig.listen());
  const QString hostPort = rig.relay.url().mid(QString("wss://").size()).chopped(1);
  auto& cloud = rig.makeCloud(url.contains("%1") ? url.arg(hostPort) : QString(" "));
  test::await(cloud.connect("user1", kPassword, std::nullopt));
  QVERIFY(rig.recorder.waitFor("connection_failed"));
  QCOMPARE(rig.recorder.words(), QStringList({"connection_failed"}));
  QCOMPARE(rig.recorder.entries()[0].arg, QString("cloud"));
  QVERIFY(!cloud.hasSocket());
  QVERIFY(rig.relay.received().empty());
}

void TstLinkCloud::untrustedRelayCannotBeOpened() {
  LinkConfig::current().relayCaCertificates = {TestCa(QStringLiteral("Other CA")).certificate()};
  Rig rig(*m_ca);
  QVERIFY(rig.listen());
  auto& cloud = rig.makeCloud();
  test::await(cloud.connect("user1", kPassword, std::nullopt));
  QVERIFY(rig.recorder.waitFor("connection_failed"));
  QCOMPARE(rig.recorder.words(), QStringList({"connection_failed"}));
  QVERIFY(!cloud.hasSocket());
  QVERIFY(rig.relay.received().empty());
}

void TstLinkCloud::disposedCloudLinkWritesNothing() {
  // Short, so that the wait below outlasts it.
  test::TimingScope shorter;
  shorter->cloudLoginTimer = kLoginTimer;
  Rig rig(*m_ca);
  rig.ctrl.script().on("login", Steps{});
  QVERIFY(rig.listen());
  auto& cloud = rig.makeCloud();
  test::await(cloud.connect("user1", kPassword, std::nullopt));
  QVERIFY(rig.ctrl.waitForReceived("login"));
  cloud.dispose();
  QVERIFY(!cloud.isLoginTimerRunning());
  QVERIFY(!cloud.hasSocket());
  rig.ctrl.push(bj::array{"cos", bj::object{}});
  QVERIFY(QTest::qWaitFor([&] { return rig.relay.liveClients() == 0; }, 5000));
  QTest::qWait(static_cast<int>(kLoginTimer.count()) + 100);
  QVERIFY(rig.recorder.entries().empty());
}

void TstLinkCloud::secretsStayOutOfTheLog() {
  auto log = std::make_unique<test::LogCapture>(QStringLiteral("zelmo.*.debug=true"));
  {
    Rig rig(*m_ca);
    rig.ctrl.script().on(
        "get_account_list",
        {Step::reply(bj::array{"get_account_list", bj::object{{"u1", bj::object{{"passwd", "acc0unt-Pw"}}}}})});
    QVERIFY(rig.listen());
    auto& cloud = rig.makeCloud();
    test::await(cloud.connect("user1", kPassword, std::nullopt));
    QVERIFY(rig.recorder.waitFor("login"));
    QVERIFY(cloud.send(bj::array{"get_account_list"}));
    QVERIFY(rig.recorder.waitFor("get_account_list"));
  }
  const QString all = log->lines().join('\n');
  log.reset();
  QVERIFY(all.contains("SND cloud \"login\""));
  for (const QString& secret : {kPassword, QString("acc0unt-Pw"), QString("passwd")})
    QVERIFY2(!all.contains(secret), qPrintable(secret));
}

ZELMO_TEST_GUILESS_MAIN(TstLinkCloud)

}  // namespace tst_link_cloud

#include "tst_link_cloud.moc"
