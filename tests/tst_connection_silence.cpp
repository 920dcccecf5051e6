// A controller that opens the socket and then says nothing: every step of the login has a
// time-out that counts as a failed attempt, for the user's login and for a reconnection;
// the cloud link whose login is never answered; which delay follows which event; and a
// network that falls silent under a logged-in link (loopback addresses 127.B.7.N).
#include "support/test_main.h"
#include <QElapsedTimer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <QUrl>

#include "support/outcome_text.h"
#include "ZelmoLib/api/model_reads.h"
#include "ZelmoLib/connection/zelmo_controller.h"
#include "ZelmoPage/global_access.h"
#include "ZelmoLib/json_util.h"
#include "ZelmoLib/link/link_config.h"
#include "ZelmoLib/timing.h"
#include "ZelmoWidget/kit/zelmo_page.h"
#include "fixtures/controller_lists.h"
#include "fixtures/cut_proxy.h"
#include "fixtures/fake_controller.h"
#include "fixtures/fake_relay.h"
#include "fixtures/link_rig.h"
#include "frame_support.h"
#include "support/test_support.h"
#include "support/timing_scope.h"

namespace tst_connection_silence {

using namespace zelmo;
using namespace zelmo::fixtures;
namespace bj = boost::json;
using namespace std::chrono_literals;

namespace {

LinkRig g_rig(7);

// A fake controller on the next address, with a MAC address of its own.
std::unique_ptr<FakeController> makeController() { return g_rig.controller(); }

QHostAddress nextAddress() { return g_rig.nextAddress(); }

const QString kPassword = QStringLiteral("Silence-Passw0rd!");

// The time-out that ends a login at `step`, shortened for a test that waits for it.
void shortenFor(test::TimingScope& scope, const QString& step) {
  if (step == "key exchange") scope->keyExchangeTimeout = 200ms;
  if (step == "login reply") scope->loginReplyTimeout = 200ms;
  if (step == "point list" || step == "groups" || step == "scenes") scope->replyTimeout = 300ms;
}

// The step at which the controller falls silent.
void silence(FakeController& ctrl, const QString& step) {
  if (step == "key exchange") ctrl.script().on("sys_info", Steps{});
  if (step == "login reply") ctrl.script().on("login", Steps{});
  if (step == "point list") ctrl.script().on("mplist", Steps{});
  if (step == "groups") ctrl.script().on("group", "get_groups", Steps{});
  if (step == "scenes") ctrl.script().on("scene", "get_scenes", Steps{});
}

// The controller answers every step again.
void speak(FakeController& ctrl) {
  ctrl.script().remove("sys_info");
  ctrl.script().on("login", Steps{Step::reply(bj::array{"login", ctrl.loginOk()})});
  serveLists(ctrl, ControllerLists::sample());
}

// Takes every connection and drops it before a websocket can open, noting when.
class Dropper : public QTcpServer {
 public:
  explicit Dropper(const QElapsedTimer& clock) {
    QObject::connect(this, &QTcpServer::newConnection, this, [this, &clock] {
      while (auto* s = nextPendingConnection()) {
        openings << clock.elapsed();
        s->abort();
        s->deleteLater();
      }
    });
  }
  QVector<qint64> openings;
};

// A page that shows the connection's state, as every page of the application does.
class WatchingPage : public ZelmoPage {
 protected:
  QWidget* build() override {
    ZelmoPage::build();
    watchConnectionStatus();
    return new QWidget;
  }
};

// Each gap between consecutive times is the delay `delay`: not much shorter (timers may fire a
// little early), and shorter than the next longer delay `longer` could have been. A busy machine
// may wake a timer late; only a gap that reaches another delay tells that it was taken.
void checkGaps(const QVector<qint64>& times, qint64 delay, qint64 longer) {
  for (qsizetype i = 1; i < times.size(); ++i) {
    const qint64 gap = times[i] - times[i - 1];
    QVERIFY2(gap >= delay * 95 / 100 && gap < longer * 95 / 100, qPrintable(QStringLiteral("%1 ms").arg(gap)));
  }
}

}  // namespace

class TstConnectionSilence : public QObject {
  Q_OBJECT
 private Q_SLOTS:
  void initTestCase();
  void init();
  void cleanup();
  void defaultTimingValues();
  void silentStepEndsTheLogin_data();
  void silentStepEndsTheLogin();
  void silentStepAfterALossIsRetriedWithoutEnd_data();
  void silentStepAfterALossIsRetriedWithoutEnd();
  void silentRelayAndKeyExchangeEndTheLogin();
  void unansweredCloudLoginLeavesItToTheLocalLink();
  void keyExchangeInformationIsStoredOnceLoggedIn_data();
  void keyExchangeInformationIsStoredOnceLoggedIn();
  void relayAddressComesFromTheLinkThatLoggedIn();
  void silentNetworkIsNoticed_data();
  void silentNetworkIsNoticed();
  void delaysFollowTheirEvents();

 private:
  static std::shared_ptr<ZelmoController> connectionFor(FakeController& ctrl, bool cloud = false, QString ip = {}) {
    return g_rig.connectionFor(ctrl, cloud, std::move(ip));
  }
};

void TstConnectionSilence::initTestCase() { QVERIFY(g_rig.start("connection-silence")); }

void TstConnectionSilence::init() { g_rig.reset(); }

void TstConnectionSilence::cleanup() { g_rig.finish(); }

void TstConnectionSilence::defaultTimingValues() {
  const Timing t;
  QCOMPARE(t.addressRefresh, 300ms);
  QCOMPARE(t.connectTimeout, 2000ms);
  QCOMPARE(t.cloudLoginTimer, 5000ms);
  QCOMPARE(t.keyExchangeTimeout, 5000ms);
  QCOMPARE(t.loginReplyTimeout, 5000ms);
  QCOMPARE(t.replyTimeout, 180000ms);
  QCOMPARE(t.reconnectShort, 2000ms);   // after a failed opening
  QCOMPARE(t.reconnectMedium, 5000ms);  // after a closed link
  QCOMPARE(t.reconnectLong, 10000ms);   // retrying without end
  QCOMPARE(t.quietLink, 10000ms);       // a quiet link is pinged
  QCOMPARE(t.pongWait, 10000ms);        // and lost without an answer
}

void TstConnectionSilence::silentStepEndsTheLogin_data() {
  QTest::addColumn<QString>("step");
  QTest::newRow("key exchange") << "key exchange";
  QTest::newRow("login reply") << "login reply";
  QTest::newRow("point list") << "point list";
  QTest::newRow("groups") << "groups";
  QTest::newRow("scenes") << "scenes";
}

void TstConnectionSilence::silentStepEndsTheLogin() {
  QFETCH(QString, step);
  auto owned = makeController();
  FakeController& ctrl = *owned;
  speak(ctrl);
  silence(ctrl, step);
  QVERIFY(ctrl.listen());
  auto conn = connectionFor(ctrl);
  QVERIFY(conn);
  rsys().logoutReason.set("earlier");

  std::optional<bool> outcome;
  {
    test::TimingScope shorter;
    shortenFor(shorter, step);
    auto login = recordLogin(conn, "user1", kPassword, &outcome);
    QTRY_VERIFY_WITH_TIMEOUT(outcome.has_value(), ZELMO_TEST_WAIT_MS);
  }
  QVERIFY(!*outcome);
  QCOMPARE(conn->loginStatus().value(), QString("logout"));
  QCOMPARE(rsys().logoutReason.value(), QString("connection_timeout"));
  QVERIFY(!conn->reconnectPending());
  QVERIFY(!conn->activeLink() && !conn->localLink() && !conn->cloudLink());
  // Three attempts, each given up at the silent step.
  QCOMPARE(ctrl.totalSessions(), 3);
  QVERIFY(ctrl.waitForLiveSessions(0));
}

void TstConnectionSilence::silentStepAfterALossIsRetriedWithoutEnd_data() { silentStepEndsTheLogin_data(); }

void TstConnectionSilence::silentStepAfterALossIsRetriedWithoutEnd() {
  QFETCH(QString, step);
  auto owned = makeController();
  FakeController& ctrl = *owned;
  speak(ctrl);
  QVERIFY(ctrl.listen());
  auto conn = connectionFor(ctrl);
  QVERIFY(test::await(conn->login("user1", kPassword)));

  {
    test::TimingScope shorter;
    shortenFor(shorter, step);
    silence(ctrl, step);
    ctrl.abortAll();
    // More attempts than any limit, and still logging in.
    QTRY_VERIFY_WITH_TIMEOUT(ctrl.totalSessions() >= 7, ZELMO_TEST_WAIT_MS);
    QCOMPARE(conn->loginStatus().value(), QString("waiting"));
    QCOMPARE(rsys().logoutReason.value(), QString());
  }

  speak(ctrl);
  QTRY_COMPARE_WITH_TIMEOUT(conn->loginStatus().value(), QString("login"), ZELMO_TEST_WAIT_MS);
  QCOMPARE(conn->model().pointIdList(), QStringList({"p1", "p2"}));
}

void TstConnectionSilence::silentRelayAndKeyExchangeEndTheLogin() {
  // Neither the relay's connect answer nor the local key exchange ever comes. The links
  // themselves open, however slowly a loaded machine does it: every attempt ends by silence.
  auto owned = makeController();
  FakeController& ctrl = *owned;
  speak(ctrl);
  silence(ctrl, "key exchange");
  QVERIFY(ctrl.listen());
  auto relay = g_rig.relayFor(ctrl);
  QVERIFY(relay);
  relay->setHoldConnect(true);
  auto conn = connectionFor(ctrl, true);
  std::optional<bool> outcome;
  {
    test::TimingScope shorter;
    shorter->keyExchangeTimeout = 200ms;
    auto login = recordLogin(conn, "user1", kPassword, &outcome);
    QTRY_VERIFY_WITH_TIMEOUT(outcome.has_value(), ZELMO_TEST_WAIT_MS);
  }
  QVERIFY(!*outcome);
  QCOMPARE(rsys().logoutReason.value(), QString("connection_timeout"));
  QCOMPARE(ctrl.totalSessions(), 3);
  QTRY_COMPARE(relay->liveClients(), 0);
}

void TstConnectionSilence::unansweredCloudLoginLeavesItToTheLocalLink() {
  auto owned = makeController();
  FakeController& ctrl = *owned;
  speak(ctrl);
  // Only the login that comes through the relay goes unanswered.
  ctrl.script().on("login", [&ctrl](const Received& r) {
    if (r.viaRelay) return Steps{};
    return Steps{Step::reply(bj::array{"login", ctrl.loginOk()})};
  });
  QVERIFY(ctrl.listen());
  auto relay = g_rig.relayFor(ctrl);
  QVERIFY(relay);
  // The local key exchange completes only after the relay accepted the cloud link, which
  // takes the local link's login priority away.
  ctrl.setHoldKeyExchange(true);
  auto conn = connectionFor(ctrl, true);
  QVERIFY(conn);

  // Short only for the cloud link's login reply, which never comes.
  test::TimingScope shorter;
  shorter->cloudLoginTimer = 300ms;
  std::optional<bool> outcome;
  auto login = recordLogin(conn, "user1", kPassword, &outcome);
  QVERIFY(relay->waitForReceived("login"));
  QElapsedTimer clock;
  clock.start();
  ctrl.releaseKeyExchange();
  QTRY_VERIFY_WITH_TIMEOUT(outcome.has_value(), ZELMO_TEST_WAIT_MS);
  QVERIFY(*outcome);
  // The local link logged in only once the cloud link's login timer had given up.
  QVERIFY2(clock.elapsed() >= shorter->cloudLoginTimer.count() * 9 / 10, qPrintable(QString::number(clock.elapsed())));
  QCOMPARE(conn->activeLinkKind(), QString("local"));
  QVERIFY(!conn->cloudLink());
  QCOMPARE(ctrl.count("login"), 2);
  int relayed = 0;
  for (const auto& r : ctrl.received())
    if (r.word() == "login" && r.viaRelay) ++relayed;
  QCOMPARE(relayed, 1);
  QTRY_COMPARE(relay->liveClients(), 0);
}

void TstConnectionSilence::keyExchangeInformationIsStoredOnceLoggedIn_data() {
  QTest::addColumn<QString>("url");
  QTest::addColumn<bool>("taken");
  QTest::newRow("wss with a host") << "wss://relay.invalid/x" << true;
  QTest::newRow("ws") << "ws://relay.invalid/x" << false;
  QTest::newRow("https") << "https://relay.invalid/x" << false;
  QTest::newRow("no host") << "wss:///x" << false;
  QTest::newRow("not an address") << "wss://relay invalid/x" << false;
}

// Once the login on the same link succeeded, the key-exchange reply's version and name are
// stored; its relay address and offer only when the address is wss:// with a host, as an
// information file's must be, and then as an address that waits for the user's leave.
void TstConnectionSilence::keyExchangeInformationIsStoredOnceLoggedIn() {
  QFETCH(QString, url);
  QFETCH(bool, taken);
  auto owned = makeController();
  FakeController& ctrl = *owned;
  speak(ctrl);
  // The login reply names neither version nor name: they come from the key exchange.
  ctrl.script().on("login", Steps{Step::reply(bj::array{"login", bj::object{{"result", "OK"}}})});
  QVERIFY(ctrl.listen());
  auto conn = connectionFor(ctrl);
  // The key exchange reply differs from the stored entry in every value it carries.
  ctrl.identity().version = "3.1.4";
  ctrl.identity().name = "Exchange name";
  ctrl.identity().vuq = true;
  ctrl.identity().url = url;
  QCOMPARE(json::stringOr(*rsys().localSettings.selectedEntry(), "url"), QString());
  QVERIFY(test::await(conn->login("user1", kPassword)));
  QTRY_COMPARE(json::stringOr(*rsys().localSettings.selectedEntry(), "version"), QString("3.1.4"));
  const auto* entry = rsys().localSettings.selectedEntry();
  QCOMPARE(json::stringOr(*entry, "name"), QString("Exchange name"));
  QCOMPARE(json::stringOr(*entry, LocalSettings::kRelayNew), taken ? url : QString());
  QCOMPARE(json::isTrue(*entry, LocalSettings::kRelayNewCloud), taken);
  QCOMPARE(json::stringOr(*entry, "url"), QString());
  QVERIFY(!json::isTrue(*entry, "cloud"));
  QCOMPARE(conn->identity().url, QString());
  QVERIFY(!conn->identity().cloud);
}

// The first attempt's link is cut at its login and the second attempt's key exchange names
// another relay: the relay of the exchange whose link logged in is the one that waits for the
// user's leave.
void TstConnectionSilence::relayAddressComesFromTheLinkThatLoggedIn() {
  auto owned = makeController();
  FakeController& ctrl = *owned;
  speak(ctrl);
  int exchanges = 0;
  ctrl.setSysInfoEdit([&exchanges](bj::object& payload) {
    ++exchanges;
    payload["url"] = exchanges == 1 ? "wss://first.invalid/" : "wss://second.invalid/";
    payload["vuq"] = exchanges != 1;
  });
  ctrl.script().once("login", Steps{Step::abort()});
  QVERIFY(ctrl.listen());
  auto conn = connectionFor(ctrl);
  QVERIFY(test::await(conn->login("user1", kPassword)));
  QCOMPARE(exchanges, 2);
  QCOMPARE(conn->identity().url, QString());
  QVERIFY(!conn->identity().cloud);
  QTRY_COMPARE(json::stringOr(*rsys().localSettings.selectedEntry(), LocalSettings::kRelayNew),
               QString("wss://second.invalid/"));
  QVERIFY(json::isTrue(*rsys().localSettings.selectedEntry(), LocalSettings::kRelayNewCloud));
  QCOMPARE(json::stringOr(*rsys().localSettings.selectedEntry(), "url"), QString());
}

void TstConnectionSilence::silentNetworkIsNoticed_data() {
  QTest::addColumn<bool>("cloud");
  QTest::newRow("local") << false;
  QTest::newRow("through the relay") << true;
}

// The controller's (or the relay's) network is cut, not the peer stopped: nothing is closed
// and no request waits. The quiet link's ping goes unanswered, the page shows the loss
// within the keep-alive's bound, and once traffic flows again the link comes back by itself.
void TstConnectionSilence::silentNetworkIsNoticed() {
  QFETCH(bool, cloud);
  auto owned = makeController();
  FakeController& ctrl = *owned;
  speak(ctrl);
  QVERIFY(ctrl.listen());
  CutProxy proxy;
  std::unique_ptr<FakeRelay> relay;
  std::shared_ptr<ZelmoController> conn;
  if (cloud) {
    // The relay behind the proxy, on the relay's own address (its certificate names it).
    relay = std::make_unique<FakeRelay>(nextAddress(), g_rig.ca());
    QVERIFY(relay->listen());
    relay->setController(&ctrl);
    QVERIFY(relayThrough(proxy, *relay, ctrl));
    ctrl.setHoldKeyExchange(true);  // the local link waits: the relay's link logs in
    conn = connectionFor(ctrl, true);
  } else {
    const QHostAddress at = nextAddress();
    QVERIFY(proxy.listen(at, LinkConfig::current().controllerPort, ctrl.address(), ctrl.port()));
    conn = connectionFor(ctrl, false, at.toString());
  }
  QVERIFY(test::await(conn->login("user1", kPassword)));
  QCOMPARE(conn->activeLinkKind(), QString(cloud ? "cloud" : "local"));
  auto root = test::shownRoot();
  auto* page = new WatchingPage;
  root->setScreen(page);
  test::settle();
  QVERIFY(!page->isDisconnected);

  // The keep-alive short for the pings and the loss it is to notice; it takes its new length
  // from the next thing heard.
  std::optional<test::TimingScope> shorter(std::in_place);
  (*shorter)->quietLink = 300ms;
  (*shorter)->pongWait = 1000ms;
  ctrl.push(bj::array{"cos", bj::object{}});

  // A quiet link whose pings are answered stays as it is while three pings go out.
  const int sessions = ctrl.totalSessions();
  const int sent = proxy.readsFromClients();
  QVERIFY(test::waitUntil([&] { return proxy.readsFromClients() >= sent + 3; }));
  QCOMPARE(conn->activeLinkKind(), QString(cloud ? "cloud" : "local"));
  QCOMPARE(conn->loginStatus().value(), QString("login"));
  QCOMPARE(ctrl.totalSessions(), sessions);

  QElapsedTimer clock;
  clock.start();
  proxy.cut();
  QVERIFY(test::waitUntil([&] { return page->isDisconnected; }));
  const qint64 noticed = clock.elapsed();
  // The bound is the quiet time and the pong's wait; the rest is room for a loaded machine.
  QVERIFY2(noticed < ((*shorter)->quietLink + (*shorter)->pongWait).count() + 2000,
           qPrintable(QStringLiteral("%1 ms").arg(noticed)));
  shorter.reset();
  test::settle();
  QVERIFY(page->disconnectedMark() && page->disconnectedMark()->isVisible());
  QCOMPARE(conn->loginStatus().value(), QString("waiting"));

  // Attempts while the network is cut get nowhere; after it, the connection is back.
  const int before = proxy.connections();
  QVERIFY(test::waitUntil([&] { return proxy.connections() >= before + 2; }));
  QCOMPARE(conn->loginStatus().value(), QString("waiting"));
  proxy.restore();
  QVERIFY(test::waitUntil([&] { return conn->loginStatus().value() == QLatin1String("login"); }));
  test::settle();
  QVERIFY(!page->isDisconnected);
  QVERIFY(!page->disconnectedMark()->isVisible());
  QVERIFY(ctrl.totalSessions() > sessions);
  ctrl.script().on("probe", Steps{Step::reply(bj::array{"probe", bj::object{}})});
  QCOMPARE(test::replyText(test::await(conn->sendSync(bj::array{"probe"}))), QString(R"(["probe",{}])"));
}

void TstConnectionSilence::delaysFollowTheirEvents() {
  // Distinct delays, so that each gap tells which one followed.
  auto& t = Timing::current();
  t.reconnectShort = 200ms;
  t.reconnectMedium = 1000ms;
  t.reconnectLong = 2500ms;
  QElapsedTimer clock;
  clock.start();

  // Openings that fail are retried after the short delay.
  {
    const QHostAddress at = nextAddress();
    Dropper dropper(clock);
    QVERIFY(dropper.listen(at, LinkConfig::current().controllerPort));
    FakeController named(at, 1);  // only its identity is used
    named.identity().mac = QStringLiteral("02:00:00:07:01:00");
    auto conn = connectionFor(named);
    std::optional<bool> outcome;
    auto login = recordLogin(conn, "user1", kPassword, &outcome);
    QTRY_VERIFY_WITH_TIMEOUT(outcome.has_value(), ZELMO_TEST_WAIT_MS);
    QVERIFY(!*outcome);
    QCOMPARE(dropper.openings.size(), 3);
    checkGaps(dropper.openings, 200, 1000);
  }

  // A link that closes is retried after the medium delay.
  {
    auto closer = makeController();
    closer->script().on("sys_info", Steps{Step::close()});
    QVector<qint64> sessions;
    QObject::connect(closer.get(), &FakeController::sessionOpened, closer.get(), [&] { sessions << clock.elapsed(); });
    QVERIFY(closer->listen());
    auto conn = connectionFor(*closer);
    std::optional<bool> outcome;
    auto login = recordLogin(conn, "user1", kPassword, &outcome);
    QTRY_VERIFY_WITH_TIMEOUT(outcome.has_value(), ZELMO_TEST_WAIT_MS);
    QCOMPARE(sessions.size(), 3);
    checkGaps(sessions, 1000, 2500);
  }

  // After a loss when ready: the first attempt after the medium delay, then failed
  // openings retried after the long delay without end.
  auto ready = makeController();
  speak(*ready);
  QVERIFY(ready->listen());
  auto conn = connectionFor(*ready);
  QVERIFY(test::await(conn->login("user1", kPassword)));
  const QHostAddress at = ready->address();
  Dropper dropper(clock);
  const qint64 lost = clock.elapsed();
  ready.reset();  // the link ends; nothing answers there as a controller any more
  QVERIFY(dropper.listen(at, LinkConfig::current().controllerPort));
  QTRY_VERIFY_WITH_TIMEOUT(dropper.openings.size() >= 3, ZELMO_TEST_WAIT_MS);
  checkGaps(QVector<qint64>{lost, dropper.openings[0]}, 1000, 2500);
  // The longest delay: twice it would be none of the delays.
  checkGaps(dropper.openings.mid(0, 3), 2500, 5000);
  QCOMPARE(conn->loginStatus().value(), QString("waiting"));
  conn->logout();
}

ZELMO_TEST_MAIN(TstConnectionSilence)

}  // namespace tst_connection_silence

#include "tst_connection_silence.moc"
