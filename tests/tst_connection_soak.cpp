// A connection against a fake controller (and relay) that drops the link at random moments
// in every state, for a bounded number of rounds, while requests keep being made. Nothing
// may crash or wait for ever; once the controller behaves, the connection is logged in
// again. scripts/asan-soak.sh runs it under AddressSanitizer, which also reports leaked
// sockets, timers and requests (addresses 127.B.2.128 to 127.B.2.191).
#include "support/test_main.h"
#include <QElapsedTimer>
#include <functional>
#include <QRandomGenerator>
#include <QTest>
#include <QTimer>

#include "ZelmoLib/connection/connection_state.h"
#include "ZelmoPage/global_access.h"
#include "ZelmoLib/link/inbound_stream.h"
#include "ZelmoLib/json_util.h"
#include "ZelmoLib/link/link_config.h"
#include "ZelmoLib/link/ws_cloud.h"
#include "ZelmoLib/timing.h"
#include "ZelmoLib/connection/zelmo_controller.h"
#include "ZelmoLib/link/zelmo_ws.h"
#include "fixtures/controller_lists.h"
#include "fixtures/fake_controller.h"
#include "fixtures/fake_relay.h"
#include "support/test_key.h"
#include "support/test_support.h"

namespace tst_connection_soak {

using namespace zelmo;
using namespace zelmo::fixtures;
namespace bj = boost::json;
using namespace std::chrono_literals;

namespace {

constexpr int kSelf = 128;  // our discovery address; nobody answers at kSelf + 1
int g_nextAddress = 130;

const QString kPassword = QStringLiteral("Soak-Passw0rd!");

// Where a round drops the link.
enum class Trigger { KeyExchange, Login, PointList, Groups, Scenes, Ready, Silence, Refuse };
constexpr Trigger kTriggers[] = {Trigger::KeyExchange, Trigger::Login, Trigger::PointList, Trigger::Groups,
                                 Trigger::Scenes,      Trigger::Ready, Trigger::Silence,   Trigger::Refuse};

QString wordOf(Trigger t) {
  switch (t) {
    case Trigger::KeyExchange:
      return "sys_info";
    case Trigger::Login:
      return "login";
    case Trigger::PointList:
      return "mplist";
    case Trigger::Groups:
      return "group";
    case Trigger::Scenes:
      return "scene";
    default:
      return {};
  }
}

QString kindName(ConnectionState::Kind kind) {
  switch (kind) {
    case ConnectionState::Kind::Logout:
      return "logout";
    case ConnectionState::Kind::Loggingin:
      return "loggingin";
    case ConnectionState::Kind::Preparing:
      return "preparing";
    case ConnectionState::Kind::Ready:
      return "ready";
  }
  return {};
}

// How the requests ended; shared with the request coroutines, which may outlive a failed test.
struct Counters {
  int outstanding = 0;
  int answered = 0;
  int failed = 0;
  int timedOut = 0;
};

struct Soak {
  Soak(const TestCa* ca, quint32 seed) : ctrl(connLoopback(g_nextAddress++)), rng(seed) {
    serveLists(ctrl, ControllerLists::sample());
    if (ca) {
      relay = std::make_unique<FakeRelay>(connLoopback(g_nextAddress++), *ca);
      ctrl.identity().vuq = true;
    }
  }

  FakeController ctrl;
  std::unique_ptr<FakeRelay> relay;
  std::unique_ptr<ZelmoController> conn;
  QRandomGenerator rng;

  std::shared_ptr<Counters> requests = std::make_shared<Counters>();
  bool pumping = false;

  // The armed drop: the word whose arrival drops the link, whether at once (before the
  // controller answers) or a little later, and whether it fired.
  QString armedWord;
  bool armedAtOnce = false;
  bool fired = false;
  QSet<QString> droppedIn;
  int logins = 0;
};

QCoro::Task<void> request(std::shared_ptr<Counters> c, ZelmoController* conn, bj::array message) {
  ++c->outstanding;
  const auto reply = co_await conn->sendSync(std::move(message));
  if (reply.isAnswered())
    ++c->answered;
  else if (reply.isUnknown() && reply.word() == QLatin1String(unknown_why::kTimeout))
    ++c->timedOut;
  else
    ++c->failed;  // not sent, or sent and the link went before the answer
  --c->outstanding;
}

}  // namespace

class TstConnectionSoak : public QObject {
  Q_OBJECT
 private Q_SLOTS:
  void initTestCase();
  void soak_data();
  void soak();

 private:
  void drop(Soak& s);
  // Runs the event loop until `done` holds, logging in again whenever a login reached its
  // attempt limit, as a user would.
  bool waitUntil(Soak& s, const std::function<bool()>& done, int timeoutMs);
  bool waitUntilLoggedIn(Soak& s, int timeoutMs) {
    return waitUntil(
        s, [&s] { return s.conn->loginStatus().value() == QLatin1String("login"); }, timeoutMs);
  }

  std::unique_ptr<QTemporaryDir> m_env;
  std::unique_ptr<TestCa> m_ca;
};

void TstConnectionSoak::initTestCase() {
  m_env = test::isolateEnvironment("soak");
  rsys().localSettings.privateKey = test::testPrivateKeyPem();
  m_ca = std::make_unique<TestCa>();
  QVERIFY(m_ca->isValid());
  auto& config = LinkConfig::current();
  config.discoveryAddress = connLoopback(kSelf);
  config.broadcastTarget = connLoopback(kSelf + 1).toString();
  config.relayCaCertificates = {m_ca->certificate()};
  auto& t = Timing::current();
  t.addressRefresh = 10ms;
  t.connectTimeout = 200ms;
  t.cloudLoginTimer = 200ms;
  t.replyTimeout = 250ms;
  t.reconnectShort = 20ms;
  t.reconnectMedium = 30ms;
  t.reconnectLong = 40ms;
}

void TstConnectionSoak::soak_data() {
  QTest::addColumn<bool>("cloud");
  QTest::newRow("local") << false;
  QTest::newRow("cloud") << true;
}

void TstConnectionSoak::drop(Soak& s) {
  s.droppedIn.insert(kindName(s.conn->state().kind()));
  // The relay's own drops end only a link through the relay: over a local link they would
  // leave the link up and the drop would never happen.
  const bool overRelay = s.relay && s.conn->cloudLink() && s.conn->activeLink() == s.conn->cloudLink();
  const int how = static_cast<int>(s.rng.bounded(overRelay ? 4u : 2u));
  switch (how) {
    case 0:
      s.ctrl.abortAll();
      break;
    case 1:
      s.ctrl.closeAll();
      break;
    case 2:
      s.relay->closeAll();
      break;
    default:
      s.relay->sendClose();
      break;
  }
}

bool TstConnectionSoak::waitUntil(Soak& s, const std::function<bool()>& done, int timeoutMs) {
  QElapsedTimer timer;
  timer.start();
  while (timer.elapsed() < timeoutMs) {
    if (done()) return true;
    if (s.conn->loginStatus().value() == QLatin1String("logout")) {
      ++s.logins;
      s.conn->login("soak", kPassword);
    }
    QTest::qWait(5);
  }
  return done();
}

void TstConnectionSoak::soak() {
  QFETCH(bool, cloud);
  const quint32 seed = qEnvironmentVariableIsSet("ZELMO_SOAK_SEED")
                           ? static_cast<quint32>(qEnvironmentVariableIntValue("ZELMO_SOAK_SEED"))
                           : (cloud ? 0xC10Du : 0x10CAu);
  const int rounds =
      qEnvironmentVariableIsSet("ZELMO_SOAK_ROUNDS") ? qEnvironmentVariableIntValue("ZELMO_SOAK_ROUNDS") : 24;
  qInfo("seed %u, %d rounds", seed, rounds);

  Soak s(cloud ? m_ca.get() : nullptr, seed);
  // Replies come after a random short delay; "get_silent" is never answered.
  s.ctrl.script().on("op", [&s](const Received&) {
    return Steps{Step::reply(bj::array{"op", bj::object{{"result", "OK"}}})
                     .after(std::chrono::milliseconds(s.rng.bounded(20u)))};
  });
  QVERIFY(s.ctrl.listen());
  if (s.relay) {
    QVERIFY(s.relay->listen());
    s.relay->setController(&s.ctrl);
    s.ctrl.identity().url = s.relay->url();
  }
  ZelmoController::Identity id;
  id.macaddr = s.ctrl.identity().mac;
  id.ipaddr = s.ctrl.ip();
  id.model = s.ctrl.identity().model;
  id.cloud = cloud;
  id.url = s.ctrl.identity().url;
  s.conn = std::make_unique<ZelmoController>(id, rsys().logoutReason, rsys().dateTimeInfo, rsys().localSettings);

  // An armed word drops the link a random moment after the controller receives it.
  connect(&s.ctrl, &FakeController::frameReceived, this, [this, &s](const Received& r) {
    if (s.armedWord.isEmpty() || r.word() != s.armedWord) return;
    s.armedWord.clear();
    if (s.armedAtOnce) {
      drop(s);
      s.fired = true;
      return;
    }
    QTimer::singleShot(std::chrono::milliseconds(s.rng.bounded(15u)), &s.ctrl, [this, &s] {
      drop(s);
      s.fired = true;
    });
  });

  // A steady trickle of requests; about one in eight is never answered.
  QTimer pump;
  pump.setInterval(5ms);
  connect(&pump, &QTimer::timeout, this, [&s] {
    if (!s.pumping || s.requests->outstanding >= 4) return;
    // Mostly while logged in; now and then while not, where a request fails at once.
    if (s.conn->loginStatus().value() != QLatin1String("login") && s.rng.bounded(10u) != 0) return;
    if (s.rng.bounded(8u) == 0)
      request(s.requests, s.conn.get(), bj::array{"get_silent"});
    else
      request(s.requests, s.conn.get(), bj::array{"op", bj::object{{"p1", bj::object{{"stat", "on"}}}}});
  });
  pump.start();
  s.pumping = true;

  QVERIFY(waitUntilLoggedIn(s, 20000));
  for (int round = 0; round < rounds; ++round) {
    // Every trigger once, each dropping at once; then at random, at random moments.
    const auto count = static_cast<int>(std::size(kTriggers));
    const bool firstPass = round < count;
    const Trigger trigger = firstPass ? kTriggers[round] : kTriggers[s.rng.bounded(static_cast<quint32>(count))];
    s.fired = false;
    switch (trigger) {
      case Trigger::Ready:
        QTest::qWait(static_cast<int>(s.rng.bounded(40u)));
        drop(s);
        break;
      case Trigger::Silence:
        // The next request is never answered: its time-out closes the link.
        s.ctrl.script().once("op", Steps{});
        break;
      case Trigger::Refuse:
        s.ctrl.setAccepting(false);
        drop(s);
        QTest::qWait(100 + static_cast<int>(s.rng.bounded(300u)));
        s.ctrl.setAccepting(true);
        break;
      default:
        // Drops during logging in and loading: the arrival of the word after the next drop.
        s.armedWord = wordOf(trigger);
        s.armedAtOnce = firstPass || s.rng.bounded(2u) == 0;
        drop(s);
        QVERIFY2(waitUntil(
                     s, [&s] { return s.fired; }, 20000),
                 qPrintable(QStringLiteral("round %1").arg(round)));
        break;
    }
    QVERIFY2(waitUntilLoggedIn(s, 20000), qPrintable(QStringLiteral("round %1").arg(round)));
    // Requests come and go while ready for a while.
    QTest::qWait(static_cast<int>(s.rng.bounded(300u)));
  }

  // The controller behaves again: every request ends and the connection stays logged in.
  s.pumping = false;
  s.armedWord.clear();
  QTRY_COMPARE_WITH_TIMEOUT(s.requests->outstanding, 0, ZELMO_TEST_WAIT_MS);
  QVERIFY(waitUntilLoggedIn(s, 20000));
  // On reaching ready the connection itself may send what the list loading left to save (the
  // favourites): that request is in flight, not left behind, and ends with its reply. A waiter
  // left behind would never leave the queue.
  QTRY_COMPARE_WITH_TIMEOUT(s.conn->state().waitingCount(), size_t(0), ZELMO_TEST_WAIT_MS);
  QCOMPARE(s.conn->loginStatus().value(), QStringLiteral("login"));
  QVERIFY(!s.conn->reconnectPending());
  QVERIFY(s.conn->activeLink());
  qInfo() << "dropped in" << s.droppedIn.values();
  QVERIFY(s.droppedIn.contains("loggingin"));
  QVERIFY(s.droppedIn.contains("preparing"));
  QVERIFY(s.droppedIn.contains("ready"));
  // One open session; links and streams of earlier attempts are gone.
  QTRY_COMPARE(s.ctrl.liveSessions(), 1);
  QTRY_COMPARE(static_cast<int>(s.conn->findChildren<InboundStream*>().size()), 1);
  QTRY_VERIFY(s.conn->findChildren<ZelmoWs*>().size() <= 2);
  QCOMPARE(QString(s.conn->loginStatus().value()), QString("login"));
  qInfo("requests: %d answered, %d failed, %d timed out; %d logins again", s.requests->answered, s.requests->failed,
        s.requests->timedOut, s.logins);

  s.conn->logout();
  QVERIFY(s.ctrl.waitForLiveSessions(0));
  if (s.relay) QTRY_COMPARE(s.relay->liveClients(), 0);
  s.conn.reset();
  pump.stop();
  // Let the sockets let go of themselves before the next row.
  QTest::qWait(50);
}

ZELMO_TEST_MAIN(TstConnectionSoak)

}  // namespace tst_connection_soak

#include "tst_connection_soak.moc"
