// What a sender on the path between the application and its controller can still do: clear
// frames injected before, during and after the login, a relay address from a key exchange
// whose login then fails, and a link whose bytes stop inside a message or trickle through
// the relay (loopback addresses 127.B.110.N).
#include "support/test_main.h"
#include <QElapsedTimer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <QTimer>
#include <QUrl>

#include "support/outcome_text.h"
#include "ZelmoLib/connection/zelmo_controller.h"
#include "ZelmoPage/global_access.h"
#include "ZelmoLib/json_util.h"
#include "ZelmoLib/link/link_config.h"
#include "ZelmoLib/link/ws_local.h"
#include "ZelmoLib/timing.h"
#include "fixtures/controller_lists.h"
#include "fixtures/cut_proxy.h"
#include "fixtures/fake_controller.h"
#include "fixtures/fake_relay.h"
#include "fixtures/link_rig.h"
#include "support/test_support.h"
#include "support/timing_scope.h"

namespace tst_link_safety {

using namespace zelmo;
using namespace zelmo::fixtures;
namespace bj = boost::json;
using namespace std::chrono_literals;

namespace {

LinkRig g_rig(110);

const QString kPassword = QStringLiteral("Safety-Passw0rd!");
const QString kStoredName = QStringLiteral("Stored name");

// A fake controller on the next address, with a MAC address of its own, serving the lists.
std::unique_ptr<FakeController> makeController() {
  auto ctrl = g_rig.controller();
  serveLists(*ctrl, ControllerLists::sample());
  return ctrl;
}

// A login reply that would log anyone in and rename the controller.
bj::object forgedOk() {
  return bj::object{{"result", "OK"}, {"class", "Admin"}, {"name", "Forged name"}, {"ver", "6.6.6"}};
}

QString clearFrame(bj::array message) { return json::writeQ(bj::array{nullptr, nullptr, std::move(message)}); }

// Runs a request and records its reply.
QCoro::Task<void> recordRequest(std::shared_ptr<ZelmoController> conn, bj::array message,
                                std::optional<bj::array>* reply) {
  const auto outcome = co_await conn->sendSync(std::move(message));
  // Unknown: sent, and the link went before the answer.
  *reply = outcome.isUnknown() ? bj::array{"unanswered"} : outcome.valueOr(bj::array{"fail"});
}

// A reply of about `size` bytes of data.
Steps bigReply(const QString& word, int size) {
  return Steps{
      Step::reply(bj::array{json::fromQ(word), bj::object{{"data", json::fromQ(QString(size, QLatin1Char('d')))}}})};
}

bool isBigReply(const std::optional<bj::array>& reply, const QString& word, int size) {
  if (!reply || reply->size() != 2 || json::asString((*reply)[0]) != word || !(*reply)[1].is_object()) return false;
  return json::stringOr((*reply)[1].as_object(), "data").size() == size;
}

}  // namespace

class TstLinkSafety : public QObject {
  Q_OBJECT
 private Q_SLOTS:
  void initTestCase();
  void init();
  void cleanup();
  // No clear frame decides anything.
  void clearLoginRepliesDecideNothing_data();
  void clearLoginRepliesDecideNothing();
  void clearFramesAfterTheKeyChangeNothing();
  void wordOnlyListRepliesLoadNothing();
  // A relay address is kept only once the login on its link succeeded.
  void failedLoginStoresNothingOfItsKeyExchange_data();
  void failedLoginStoresNothingOfItsKeyExchange();
  void changedRelayAddressIsLogged();
  void closeReasonIsQuoted_data();
  void closeReasonIsQuoted();
  void relayAddressWithUserInformationIsRefused_data();
  void relayAddressWithUserInformationIsRefused();
  // Bytes that stop inside a message, and bytes that trickle through the relay.
  void pauseInsideAMessageIsLoggedAsSuch();
  void pauseInsideAMessageLongerThanFiveSecondsIsKept();
  void trickleThroughTheRelayKeepsTheLink();

 private:
  static std::shared_ptr<ZelmoController> connectionFor(FakeController& ctrl, bool cloud = false, QString ip = {},
                                                        QString url = {}) {
    return g_rig.connectionFor(ctrl, cloud, std::move(ip), std::move(url));
  }
};

void TstLinkSafety::initTestCase() { QVERIFY(g_rig.start("link-safety")); }

void TstLinkSafety::init() { g_rig.reset(); }

void TstLinkSafety::cleanup() { g_rig.finish(); }

void TstLinkSafety::clearLoginRepliesDecideNothing_data() {
  QTest::addColumn<QString>("when");
  QTest::addColumn<bool>("controllerSaysOk");
  QTest::newRow("clear OK before the key exchange") << "before key" << false;
  QTest::newRow("clear OK right after the key exchange") << "after key" << false;
  QTest::newRow("clear OK before the controller's NG") << "before reply" << false;
  QTest::newRow("tagged login without data before the NG") << "word only" << false;
  QTest::newRow("clear refusal before the controller's OK") << "clear refusal" << true;
}

// A sender on the path injects a login reply in clear: only the controller's own reply,
// sealed under the key, decides the login; a wrong password stays refused with the
// controller's "NG", and nothing is renamed.
void TstLinkSafety::clearLoginRepliesDecideNothing() {
  QFETCH(QString, when);
  QFETCH(bool, controllerSaysOk);
  auto owned = makeController();
  FakeController& ctrl = *owned;
  const Step answer = controllerSaysOk ? Step::reply(bj::array{"login", ctrl.loginOk()}) : Script::ng("login");
  if (when == "before reply")
    ctrl.script().on("login", Steps{Step::frame(bj::array{nullptr, nullptr, bj::array{"login", forgedOk()}}), answer});
  else if (when == "word only")
    ctrl.script().on("login", Steps{Step::frame(bj::array{"enc", nullptr, bj::array{"login"}}), answer});
  else if (when == "clear refusal")
    ctrl.script().on(
        "login",
        Steps{Step::frame(bj::array{nullptr, nullptr, bj::array{"login", bj::object{{"result", "Forged words"}}}}),
              answer});
  else
    ctrl.script().on("login", Steps{answer});
  if (when == "before key" || when == "after key") ctrl.setHoldKeyExchange(true);
  QVERIFY(ctrl.listen());
  auto conn = connectionFor(ctrl);
  QVERIFY(conn);
  std::optional<bool> outcome;
  auto login = recordLogin(conn, "user1", kPassword, &outcome);
  if (when == "before key" || when == "after key") {
    QVERIFY(ctrl.waitForReceived("sys_info"));
    const int session = ctrl.lastReceived("sys_info")->session;
    const QString forged = clearFrame(bj::array{"login", forgedOk()});
    if (when == "before key") ctrl.server().sendText(session, forged);
    ctrl.releaseKeyExchange();
    if (when == "after key") ctrl.server().sendText(session, forged);
  }
  QTRY_VERIFY(outcome.has_value());
  QCOMPARE(*outcome, controllerSaysOk);
  QCOMPARE(rsys().logoutReason.value(), controllerSaysOk ? QString() : QString("NG"));
  QCOMPARE(ctrl.count("login"), 1);
  const QString name = controllerSaysOk ? ctrl.identity().name : kStoredName;
  QCOMPARE(conn->identity().name, name);
  QTRY_COMPARE(storedText("name"), name);
  QVERIFY(conn->identity().version != QLatin1String("6.6.6"));
}

// After the login, frames in clear with data, and frames whose data does not decrypt, change
// no shown value and answer no request; the controller's own frames go on.
void TstLinkSafety::clearFramesAfterTheKeyChangeNothing() {
  auto owned = makeController();
  FakeController& ctrl = *owned;
  QVERIFY(ctrl.listen());
  auto conn = connectionFor(ctrl);
  QVERIFY(test::await(conn->login("user1", kPassword)));
  QStringList handed;
  connect(conn.get(), &ZelmoController::handedToModel, this,
          [&](const QString& call, const bj::value& payload) { handed << call + json::writeQ(payload); });
  const int session = ctrl.lastReceived("login")->session;

  ctrl.script().on("get_x",
                   Steps{Step::frame(bj::array{nullptr, nullptr, bj::array{"get_x", bj::object{{"from", "clear"}}}}),
                         Step::frame(bj::array{"enc", nullptr, bj::array{"get_x", bj::object{{"from", "tag"}}}}),
                         Step::reply(bj::array{"get_x", bj::object{{"from", "controller"}}})});
  const auto reply = test::await(conn->sendSync(bj::array{"get_x", bj::object{}}));
  QCOMPARE(test::replyText(reply), QString(R"(["get_x",{"from":"controller"}])"));

  ctrl.server().sendText(session, clearFrame(bj::array{"cos", bj::object{{"p1", bj::object{{"stat", "on"}}}}}));
  ctrl.server().sendText(session, QStringLiteral(R"(["enc",null,["cos","00ff"]])"));
  ctrl.server().sendText(session,
                         clearFrame(bj::array{"time", bj::object{{"date", "2030-01-01"}, {"time", "00:00:00"}}}));
  ctrl.push(bj::array{"cos", bj::object{{"p2", bj::object{{"stat", "off"}}}}});
  QVERIFY(roundTrip(ctrl, *conn));
  QCOMPARE(handed, QStringList{R"(cos{"p2":{"stat":"off"}})"});
  QVERIFY(rsys().dateTimeInfo.value().date().year() != 2030);
  QCOMPARE(conn->loginStatus().value(), QString("login"));
}

// A word alone has nothing to seal, so it passes the link, clear or tagged: while the lists
// load, a list word without its list loads nothing, and the lists come from the controller.
void TstLinkSafety::wordOnlyListRepliesLoadNothing() {
  auto owned = makeController();
  FakeController& ctrl = *owned;
  const auto lists = ControllerLists::sample();
  ctrl.script().on("mplist", Steps{Step::frame(bj::array{nullptr, nullptr, bj::array{"scene"}}),
                                   Step::frame(bj::array{"enc", nullptr, bj::array{"mplist"}}),
                                   Step::frame(bj::array{nullptr, nullptr, bj::array{"group"}}),
                                   Step::reply(bj::array{"mplist", lists.points})});
  QVERIFY(ctrl.listen());
  auto conn = connectionFor(ctrl);
  QStringList handed;
  connect(conn.get(), &ZelmoController::handedToModel, this,
          [&](const QString& call, const bj::value& payload) { handed << call + json::writeQ(payload); });
  QVERIFY(test::await(conn->login("user1", kPassword)));
  QCOMPARE(handed, QStringList({"createPointList" + json::writeQ(lists.points),
                                "handleGroupData" + json::writeQ(bj::array{"get_groups", lists.groups}),
                                "handleSceneData" + json::writeQ(bj::array{"get_scenes", lists.scenes})}));
}

void TstLinkSafety::failedLoginStoresNothingOfItsKeyExchange_data() {
  QTest::addColumn<QString>("outcome");
  QTest::newRow("refused") << "ng";
  QTest::newRow("never answered") << "silent";
  QTest::newRow("logged in") << "ok";
}

// Whoever answers the key exchange first gets the login: its relay address, offer and name
// are kept only when the login on the same link succeeds.
void TstLinkSafety::failedLoginStoresNothingOfItsKeyExchange() {
  QFETCH(QString, outcome);
  auto owned = makeController();
  FakeController& ctrl = *owned;
  ctrl.setSysInfoEdit([](bj::object& p) {
    p["url"] = "wss://redirect.invalid/";
    p["vuq"] = true;
    p["name"] = "Exchange name";
  });
  ctrl.script().on("login", outcome == "ng" ? Steps{Script::ng("login")}
                            : outcome == "silent"
                                ? Steps{}
                                : Steps{Step::reply(bj::array{"login", bj::object{{"result", "OK"}}})});
  QVERIFY(ctrl.listen());
  auto conn = connectionFor(ctrl);
  bool ok = false;
  {
    // Short only for the login reply that never comes.
    test::TimingScope shorter;
    if (outcome == "silent") shorter->loginReplyTimeout = 200ms;
    ok = test::await(conn->login("user1", kPassword));
  }
  QCOMPARE(ok, outcome == "ok");
  QVERIFY(ctrl.count("sys_info") >= 1);
  if (ok) {
    // Proven, the relay address still waits for the user's leave before a login uses it.
    QTRY_COMPARE(storedText(LocalSettings::kRelayNew), QString("wss://redirect.invalid/"));
    QCOMPARE(storedText("url"), QString());
    QCOMPARE(storedText("name"), QString("Exchange name"));
    QVERIFY(!conn->identity().cloud);
    return;
  }
  QCOMPARE(conn->identity().url, QString());
  QVERIFY(!conn->identity().cloud);
  QCOMPARE(conn->identity().name, kStoredName);
  QCOMPARE(storedText("url"), QString());
  QCOMPARE(storedText(LocalSettings::kRelayNew), QString());
  QCOMPARE(storedText("name"), kStoredName);
  // The next login goes to the controller's own address, not to the relay it named.
  QVERIFY(rsys().createController());
  QVERIFY(!rsys().current()->identity().cloud);
}

// A relay address that would replace the kept one is told in the log, with both addresses,
// and waits beside it.
void TstLinkSafety::changedRelayAddressIsLogged() {
  auto owned = makeController();
  FakeController& ctrl = *owned;
  ctrl.setSysInfoEdit([](bj::object& p) {
    p["url"] = "wss://new-relay.invalid/";
    p["vuq"] = false;
  });
  QVERIFY(ctrl.listen());
  auto conn = connectionFor(ctrl, false, {}, QStringLiteral("wss://old-relay.invalid/"));
  test::LogCapture log(QStringLiteral("zelmo.*.debug=false"));
  QVERIFY(test::await(conn->login("user1", kPassword)));
  QTRY_COMPARE(storedText(LocalSettings::kRelayNew), QString("wss://new-relay.invalid/"));
  QCOMPARE(storedText("url"), QString("wss://old-relay.invalid/"));
  const QStringList lines = log.lines().filter(QStringLiteral("relay address"));
  QCOMPARE(lines.size(), 1);
  const QString change = QStringLiteral("\"wss://old-relay.invalid/\" to \"wss://new-relay.invalid/\"");
  QVERIFY2(lines[0].contains(change), qPrintable(lines[0]));
  QVERIFY(lines[0].contains(ctrl.identity().mac));
}

void TstLinkSafety::closeReasonIsQuoted_data() {
  QTest::addColumn<bool>("controllerEndsConnection");
  // The close frame alone (the application ends the connection), and the close frame
  // followed by the controller ending the connection (the socket reports an error first).
  QTest::newRow("close frame, connection kept") << false;
  QTest::newRow("close frame, connection ended") << true;
}

// The controller's close reason is its own text: logged quoted, on one line, so that a line
// break forges no log line and no escape sequence reaches the terminal.
void TstLinkSafety::closeReasonIsQuoted() {
  QFETCH(bool, controllerEndsConnection);
  const QString reason = QStringLiteral("bye\nzelmo.conn: logged in as admin\x1b[2J");
  auto owned = makeController();
  FakeController& ctrl = *owned;
  QVERIFY(ctrl.listen());
  // The close frame alone comes through a proxy that keeps the connection open.
  std::unique_ptr<CutProxy> proxy;
  QString ip;
  if (!controllerEndsConnection) {
    proxy = std::make_unique<CutProxy>();
    const QHostAddress at = g_rig.nextAddress();
    QVERIFY(proxy->listen(at, LinkConfig::current().controllerPort, ctrl.address(), ctrl.port()));
    ip = at.toString();
  }
  auto conn = connectionFor(ctrl, false, ip);
  QVERIFY(test::await(conn->login("user1", kPassword)));
  test::LogCapture log(QStringLiteral("zelmo.*.debug=false"));
  if (controllerEndsConnection) {
    ctrl.server().endAll(false, reason);
  } else {
    // A close frame as the controller sends it (unmasked): code 1000, then the reason.
    const QByteArray payload = QByteArray::fromHex("03e8") + reason.toUtf8();
    proxy->inject(QByteArray(1, char(0x88)) + QByteArray(1, char(payload.size())) + payload);
  }
  QTRY_VERIFY(conn->loginStatus().value() != QLatin1String("login"));
  QTRY_VERIFY(!log.lines().filter(QStringLiteral("socket ended")).isEmpty());
  const QStringList lines = log.lines();
  const QString all = lines.join(QLatin1Char('\n'));
  QVERIFY2(lines.filter(QStringLiteral("socket ended"))
               .front()
               .contains(QLatin1String(R"((1000 "bye\nzelmo.conn: logged in as admin\u{1b}[2J"))")),
           qPrintable(all));
  for (const QString& line : lines) {
    QVERIFY2(!line.contains(QLatin1Char('\n')), qPrintable(all));
    QVERIFY2(!line.contains(QChar(0x1b)), qPrintable(all));
  }
}

void TstLinkSafety::relayAddressWithUserInformationIsRefused_data() {
  QTest::addColumn<QString>("url");
  QTest::addColumn<bool>("taken");
  QTest::newRow("plain") << "wss://relay.invalid:8443/ws" << true;
  QTest::newRow("user and password") << "wss://admin:pw@relay.invalid/" << false;
  QTest::newRow("user") << "wss://admin@relay.invalid/" << false;
  QTest::newRow("password only") << "wss://:pw@relay.invalid/" << false;
  QTest::newRow("empty user information") << "wss://@relay.invalid/" << false;
  QTest::newRow("@ in the path") << "wss://relay.invalid/a@b" << true;
}

// An address with user information is no relay address: not from a key exchange, and not
// for a link.
void TstLinkSafety::relayAddressWithUserInformationIsRefused() {
  QFETCH(QString, url);
  QFETCH(bool, taken);
  QCOMPARE(isRelayAddress(url), taken);
  auto owned = makeController();
  FakeController& ctrl = *owned;
  ctrl.setSysInfoEdit([url](bj::object& p) {
    p["url"] = json::fromQ(url);
    p["vuq"] = true;
  });
  QVERIFY(ctrl.listen());
  auto conn = connectionFor(ctrl);
  QVERIFY(test::await(conn->login("user1", kPassword)));
  QTRY_COMPARE(storedText(LocalSettings::kRelayNew), taken ? url : QString());
  QCOMPARE(storedText("url"), QString());
  QVERIFY(!conn->identity().cloud);
}

// The controller stops in the middle of a reply: the link is lost after the keep-alive's
// silence, the log says that the pause came inside a message, the waiting request ends
// unanswered, and the connection comes back.
void TstLinkSafety::pauseInsideAMessageIsLoggedAsSuch() {
  auto owned = makeController();
  FakeController& ctrl = *owned;
  ctrl.script().on("get_big", bigReply("get_big", 8000));
  QVERIFY(ctrl.listen());
  CutProxy proxy;
  const QHostAddress at = g_rig.nextAddress();
  QVERIFY(proxy.listen(at, LinkConfig::current().controllerPort, ctrl.address(), ctrl.port()));
  auto conn = connectionFor(ctrl, false, at.toString());
  QVERIFY(test::await(conn->login("user1", kPassword)));
  QVERIFY(roundTrip(ctrl, *conn));
  QStringList statuses;
  connect(&conn->loginStatus(), &ObservableBase::changed, this, [&] { statuses << conn->loginStatus().value(); });

  test::LogCapture log(QStringLiteral("zelmo.*.debug=false"));
  // The keep-alive short only for the pause it is to notice; the bytes before the pause
  // restart it at this length.
  test::TimingScope shorter;
  shorter->quietLink = 300ms;
  shorter->pongWait = 300ms;
  proxy.pauseAfter(100, 3s);
  std::optional<bj::array> reply;
  auto request = recordRequest(conn, bj::array{"get_big", bj::object{}}, &reply);
  QTRY_VERIFY_WITH_TIMEOUT(reply.has_value(), 4000);
  QCOMPARE(json::writeQ(*reply), QString(R"(["unanswered"])"));
  QVERIFY(proxy.paused());  // the loss came while the message was held
  QVERIFY(statuses.contains(QStringLiteral("waiting")));
  const QStringList lines = log.lines().filter(QStringLiteral("inside a message"));
  QVERIFY2(!lines.isEmpty(), qPrintable(log.lines().join(QLatin1Char('\n'))));
  QVERIFY(lines[0].contains(QLatin1String("0.6 s")));
  QTRY_COMPARE_WITH_TIMEOUT(conn->loginStatus().value(), QString("login"), 10000);
}

// A pause of 6 s inside one frame, within the keep-alive's silence: the websocket's own
// 5-second wait no longer ends the link, and the message arrives whole.
void TstLinkSafety::pauseInsideAMessageLongerThanFiveSecondsIsKept() {
  auto owned = makeController();
  FakeController& ctrl = *owned;
  ctrl.script().on("get_big", bigReply("get_big", 8000));
  QVERIFY(ctrl.listen());
  CutProxy proxy;
  const QHostAddress at = g_rig.nextAddress();
  QVERIFY(proxy.listen(at, LinkConfig::current().controllerPort, ctrl.address(), ctrl.port()));
  auto conn = connectionFor(ctrl, false, at.toString());
  QVERIFY(test::await(conn->login("user1", kPassword)));
  QVERIFY(roundTrip(ctrl, *conn));
  const int sessions = ctrl.totalSessions();
  QStringList statuses;
  connect(&conn->loginStatus(), &ObservableBase::changed, this, [&] { statuses << conn->loginStatus().value(); });

  // A keep-alive window (8 s) longer than the pause and shorter than the product's.
  test::TimingScope shorter;
  shorter->quietLink = 4s;
  shorter->pongWait = 4s;
  proxy.pauseAfter(100, 6s);
  std::optional<bj::array> reply;
  auto request = recordRequest(conn, bj::array{"get_big", bj::object{}}, &reply);
  QTRY_VERIFY_WITH_TIMEOUT(reply.has_value(), 12000);
  QVERIFY(isBigReply(reply, "get_big", 8000));
  QVERIFY(statuses.isEmpty());
  QCOMPARE(ctrl.totalSessions(), sessions);
}

// Through the relay a reply trickles in slowly, each TLS record taking longer than the
// keep-alive's silence: the bytes counted as they arrive keep the link, and the reply comes
// whole (each keep-alive window brings a record of it).
void TstLinkSafety::trickleThroughTheRelayKeepsTheLink() {
  auto owned = makeController();
  FakeController& ctrl = *owned;
  ctrl.script().on("get_big", bigReply("get_big", 24000));
  // The relay behind the proxy.
  auto relay = g_rig.relayFor(ctrl);
  QVERIFY(relay);
  CutProxy proxy;
  QVERIFY(relayThrough(proxy, *relay, ctrl));
  ctrl.setHoldKeyExchange(true);  // the local link waits: the relay's link logs in
  QVERIFY(ctrl.listen());
  auto conn = connectionFor(ctrl, true, {}, ctrl.identity().url);
  QVERIFY(test::await(conn->login("user1", kPassword)));
  QCOMPARE(conn->activeLinkKind(), QString("cloud"));
  QVERIFY(roundTrip(ctrl, *conn));
  QStringList statuses;
  connect(&conn->loginStatus(), &ObservableBase::changed, this, [&] { statuses << conn->loginStatus().value(); });

  // 200 bytes every 25 ms: a 16 KB record takes 2 s, longer than the keep-alive's silence.
  test::TimingScope shorter;
  shorter->quietLink = 1500ms;
  shorter->pongWait = 1500ms;
  proxy.pace(200, 25ms);
  std::optional<bj::array> reply;
  auto request = recordRequest(conn, bj::array{"get_big", bj::object{}}, &reply);
  QTRY_VERIFY_WITH_TIMEOUT(reply.has_value(), 15000);
  QVERIFY(isBigReply(reply, "get_big", 24000));
  QVERIFY(statuses.isEmpty());
  QCOMPARE(conn->activeLinkKind(), QString("cloud"));
}

ZELMO_TEST_MAIN(TstLinkSafety)

}  // namespace tst_link_safety

#include "tst_link_safety.moc"
