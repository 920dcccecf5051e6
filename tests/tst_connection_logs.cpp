// Every line the application logs during full logins, local and through the relay,
// refused and reconnected, is captured: none may carry the password, the private key or the
// common key (addresses 127.B.2.192 to 127.B.2.254).
#include "support/test_main.h"
#include <QLoggingCategory>
#include <QMutex>
#include <QTest>

#include "ZelmoPage/global_access.h"
#include "ZelmoLib/json_util.h"
#include "ZelmoLib/link/link_config.h"
#include "ZelmoLib/timing.h"
#include "ZelmoLib/connection/zelmo_controller.h"
#include "fixtures/controller_lists.h"
#include "fixtures/fake_controller.h"
#include "fixtures/fake_relay.h"
#include "support/test_support.h"

namespace tst_connection_logs {

using namespace zelmo;
using namespace zelmo::fixtures;
namespace bj = boost::json;
using namespace std::chrono_literals;

namespace {

constexpr int kSelf = 192;  // our discovery address; nobody answers at kSelf + 1
int g_nextAddress = 194;

const QString kPassword = QStringLiteral("Secr3t-Passw0rd-Logs");

}  // namespace

class TstConnectionLogs : public QObject {
  Q_OBJECT
 private Q_SLOTS:
  void initTestCase();
  void cleanupTestCase();
  void noSecretInAnyLogLine_data();
  void noSecretInAnyLogLine();

 private:
  std::unique_ptr<QTemporaryDir> m_env;
  std::unique_ptr<TestCa> m_ca;
  std::unique_ptr<test::LogCapture> m_log;
};

void TstConnectionLogs::initTestCase() {
  m_env = test::isolateEnvironment("connection-logs");
  // Every category, debug output included, goes through the capture.
  m_log = std::make_unique<test::LogCapture>();
  QVERIFY(test::await(rsys().load()));
  m_ca = std::make_unique<TestCa>();
  QVERIFY(m_ca->isValid());
  auto& config = LinkConfig::current();
  config.discoveryAddress = connLoopback(kSelf);
  config.broadcastTarget = connLoopback(kSelf + 1).toString();
  config.relayCaCertificates = {m_ca->certificate()};
  auto& t = Timing::current();
  t.addressRefresh = 30ms;
  t.reconnectShort = 40ms;
  t.reconnectMedium = 60ms;
  t.reconnectLong = 80ms;
}

void TstConnectionLogs::cleanupTestCase() { m_log.reset(); }

void TstConnectionLogs::noSecretInAnyLogLine_data() {
  QTest::addColumn<bool>("cloud");
  QTest::addColumn<QString>("course");
  QTest::newRow("local") << false << "ok";
  QTest::newRow("local, refused") << false << "refused";
  QTest::newRow("local, reconnected") << false << "drop";
  QTest::newRow("cloud") << true << "ok";
  QTest::newRow("cloud, reconnected") << true << "drop";
}

void TstConnectionLogs::noSecretInAnyLogLine() {
  QFETCH(bool, cloud);
  QFETCH(QString, course);
  m_log->clear();
  FakeController ctrl(connLoopback(g_nextAddress++));
  ctrl.identity().mac = QStringLiteral("02:00:00:02:c0:%1").arg(g_nextAddress, 2, 16, QLatin1Char('0'));
  serveLists(ctrl, ControllerLists::sample());
  if (course == "refused") ctrl.script().on("login", Steps{Script::ng("login")});
  std::unique_ptr<FakeRelay> relay;
  if (cloud) {
    relay = std::make_unique<FakeRelay>(connLoopback(g_nextAddress++), *m_ca);
    ctrl.identity().vuq = true;
    // The cloud link logs in; the local one stays in its key exchange.
    ctrl.setHoldKeyExchange(true);
  }
  QVERIFY(ctrl.listen());
  if (relay) {
    QVERIFY(relay->listen());
    relay->setController(&ctrl);
    ctrl.identity().url = relay->url();
  }

  // The login page's part: the entry with its credentials, then the connection object.
  bj::object entry{{"macaddr", json::fromQ(ctrl.identity().mac)},
                   {"ipaddr", json::fromQ(ctrl.ip())},
                   {"name", "Logged"},
                   {"model", json::fromQ(ctrl.identity().model)},
                   {"version", "0.9"},
                   {"cloud", cloud},
                   {"url", json::fromQ(ctrl.identity().url)}};
  QVERIFY(test::await(rsys().updateControllerInfo(entry)));
  QVERIFY(test::await(rsys().updateLoginInfo("operator", kPassword)));
  QVERIFY(rsys().createController());
  auto conn = rsys().currentShared();

  QCOMPARE(test::await(conn->login("operator", kPassword)), course != "refused");
  if (course == "drop") {
    ctrl.abortAll();
    QTRY_COMPARE(conn->loginStatus().value(), QString("waiting"));
    QTRY_COMPARE(conn->loginStatus().value(), QString("login"));
  }
  if (relay) QVERIFY(relay->waitForReceived("login"));
  conn->logout();
  QVERIFY(ctrl.waitForLiveSessions(0));
  rsys().setCurrent(nullptr);
  conn.reset();
  QTest::qWait(20);

  // The login message went out on every link that logged in, so there was something to leak.
  QVERIFY(ctrl.count("login") >= 1);
  QStringList secrets{kPassword};
  for (const QString& line : rsys().localSettings.privateKey.split('\n'))
    if (line.size() > 40 && !line.startsWith("-----")) secrets << line;
  for (int session = 1; session <= ctrl.totalSessions(); ++session) {
    const QByteArray key = ctrl.commonKey(session);
    if (key.isEmpty()) continue;
    secrets << QString::fromLatin1(key.toHex()) << QString::fromLatin1(key.toBase64());
  }
  const QStringList lines = m_log->lines();
  QVERIFY(!lines.isEmpty());
  for (const QString& line : lines)
    for (const QString& secret : secrets)
      QVERIFY2(!line.contains(secret), qPrintable("a secret in a line of " + line.section(':', 0, 0)));
}

ZELMO_TEST_MAIN(TstConnectionLogs)

}  // namespace tst_connection_logs

#include "tst_connection_logs.moc"
