// What a hostile controller, or a sender on the path, can no longer do to a link: hold it
// with a message that never ends, pair a reply with the wrong request, replay a sealed clock
// frame, write log lines that read as the application's own, hide characters in names, send
// the next login's password to a relay the user never allowed; and what a log-out leaves of
// the password (loopback addresses 127.B.131.N).
#include "support/test_main.h"
#include <QElapsedTimer>
#include <QLabel>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <QTimer>

#include "support/outcome_text.h"
#include "ZelmoLib/connection/zelmo_controller.h"
#include "ZelmoLib/controller_text.h"
#include "ZelmoPage/global_access.h"
#include "ZelmoLib/json_util.h"
#include "ZelmoLib/link/link_config.h"
#include "ZelmoLib/timing.h"
#include "ZelmoPage/shell/login_page.h"
#include "ZelmoPage/shell/main_page.h"
#include "ZelmoPage/shell/system_menu_page.h"
#include "ZelmoWidget/equipment/device_tile.h"
#include "ZelmoWidget/kit/kit_accessible.h"
#include "ZelmoWidget/kit/live_values.h"
#include "ZelmoWidget/kit/navigator.h"
#include "ZelmoWidget/kit/text_input.h"
#include "ZelmoWidget/shell/navigation_bar.h"
#include "fixtures/controller_lists.h"
#include "fixtures/cut_proxy.h"
#include "fixtures/fake_controller.h"
#include "fixtures/link_rig.h"
#include "frame_support.h"
#include "support/test_support.h"
#include "support/timing_scope.h"
#include "tst_shell_rig.h"

namespace tst_link_guard {

using namespace zelmo;
using namespace zelmo::fixtures;
using namespace zelmo::test;
namespace bj = boost::json;
using namespace std::chrono_literals;

namespace {

LinkRig g_rig(131);

const QString kPassword = QStringLiteral("Guard-Passw0rd!");

std::unique_ptr<FakeController> makeController() {
  auto ctrl = g_rig.controller();
  serveLogin(*ctrl);
  return ctrl;
}

QCoro::Task<void> recordRequest(std::shared_ptr<ZelmoController> conn, bj::array message,
                                std::optional<QString>* reply) {
  const auto outcome = co_await conn->sendSync(std::move(message));
  *reply = outcome.isUnknown() ? QStringLiteral("unanswered") : test::replyText(outcome);
}

template <class W>
W* shownTab(MainPage* page) {
  return qobject_cast<W*>(page->tabPage());
}

void tapNav(MainPage* page, const QString& key) {
  ZelmoNavigationBar* bar = page->navigationBar();
  QVERIFY(bar);
  for (NavItemButton* b : bar->buttons())
    if (b->item().key == key) {
      QTest::mouseClick(b, Qt::LeftButton, {}, b->rect().center());
      return;
    }
  QFAIL(qPrintable(QStringLiteral("no bar item ") + key));
}

// Types the account and password, accepts the terms, sets "Remember password" and logs in.
void typeAndLogin(LoginPage* page, bool remember) {
  auto* u = field(page, "user");
  auto* p = field(page, "passwd");
  QVERIFY(u && p);
  u->selectAll();
  QTest::keyClicks(u, QStringLiteral("owner"));
  p->selectAll();
  QTest::keyClicks(p, kPassword);
  settle();
  if (!page->terms.value()) click(page->findChild<QAbstractButton*>("checkBox"));
  if (page->remember.value() != remember) click(page->findChild<QAbstractButton*>("rememberPassword"));
  settle();
  QCOMPARE(page->remember.value(), remember);
  click(page->findChild<QAbstractButton*>("login"));
}

}  // namespace

class TstLinkGuard : public QObject {
  Q_OBJECT
 private Q_SLOTS:
  void initTestCase();
  void init();
  void cleanup();
  // A message that begins and does not come on ends the link; the application logs in again.
  void stalledMessageEndsTheLink_data();
  void stalledMessageEndsTheLink();
  // A reply answers the request it belongs to.
  void overlappingRequestsOfOneKindGetTheirOwnReplies_data();
  void overlappingRequestsOfOneKindGetTheirOwnReplies();
  // Sealed frames sent again.
  void replayedSealedClockChangesNothing();
  void repeatedStatesStillApply();
  // Peer text in logs, and floods of dropped frames.
  void peerWordLogsAsOneQuotedLine();
  void droppedFloodLogsASummary();
  // Characters that hide or turn text.
  void hiddenFormatCharactersAreRemoved_data();
  void hiddenFormatCharactersAreRemoved();
  void everyDefaultIgnorableIsHidden();
  void namesFromTheControllerLoseHiddenCharacters();
  // A relay address from a key exchange, and the password after a log-out.
  void newRelayWaitsForTheUser();
  void enterOnTheRelayQuestionKeepsTheOldRoute();
  void newRelayLineIsAllowedOrDismissed_data();
  void newRelayLineIsAllowedOrDismissed();
  void logoutForgetsAnUnrememberedPassword_data();
  void logoutForgetsAnUnrememberedPassword();
  // The password changed elsewhere: the login made again after a lost link is refused.
  void refusedReloginLeadsToTheLoginPage();

 private:
  // Logs in once so that the controller's key exchange names `relay` (offered with `vuq`),
  // and logs out: the address waits beside the kept one, and no connection is current.
  static void learnNewRelay(FakeController& ctrl, const QString& relay, bool vuq) {
    ctrl.setSysInfoEdit([relay, vuq](bj::object& p) {
      p["url"] = json::fromQ(relay);
      p["vuq"] = vuq;
    });
    QVERIFY(ctrl.listen());
    auto conn = connectionFor(ctrl);
    QVERIFY(test::await(conn->login("user1", kPassword)));
    QTRY_COMPARE(storedText(LocalSettings::kRelayNew), relay);
    conn->logout();
    rsys().setCurrent(nullptr);
  }
  static std::shared_ptr<ZelmoController> connectionFor(FakeController& ctrl, QString ip = {}) {
    bj::object entry = fixtures::controllerEntry(ctrl);
    if (!ip.isEmpty()) entry["ipaddr"] = json::fromQ(ip);
    return g_rig.connectionFor(std::move(entry));
  }
};

void TstLinkGuard::initTestCase() {
  QVERIFY(g_rig.start("link-guard"));
  loadSettings();
}

void TstLinkGuard::init() { g_rig.reset(); }

void TstLinkGuard::cleanup() { g_rig.finish(); }

void TstLinkGuard::stalledMessageEndsTheLink_data() {
  QTest::addColumn<QString>("how");
  QTest::newRow("a body that trickles") << "trickle";
  QTest::newRow("a header without its body, pings answered") << "header";
  QTest::newRow("a first fragment without the rest, pings answered") << "fragment";
}

// The controller begins a message and then sends a byte now and then, or nothing but the
// answers to the pings: the link ends within the keep-alive's window (0.6 s here) and the
// application logs in again.
void TstLinkGuard::stalledMessageEndsTheLink() {
  QFETCH(QString, how);
  auto owned = makeController();
  FakeController& ctrl = *owned;
  ctrl.script().on("get_big", Steps{Step::reply(bj::array{"get_big", bj::object{{"data", std::string(8000, 'd')}}})});
  QVERIFY(ctrl.listen());
  CutProxy proxy;
  const QHostAddress at = g_rig.nextAddress();
  QVERIFY(proxy.listen(at, LinkConfig::current().controllerPort, ctrl.address(), ctrl.port()));
  auto conn = connectionFor(ctrl, at.toString());
  QVERIFY(test::await(conn->login("user1", kPassword)));
  QVERIFY(roundTrip(ctrl, *conn));
  QStringList statuses;
  connect(&conn->loginStatus(), &ObservableBase::changed, &proxy, [&] {
    statuses << conn->loginStatus().value();
    proxy.pace(0, 0ms);  // the next connection goes through freely
  });

  test::LogCapture log(QStringLiteral("zelmo.*.debug=false"));
  // The keep-alive short only until the stall has ended the link.
  std::optional<test::TimingScope> shorter(std::in_place);
  (*shorter)->quietLink = 300ms;
  (*shorter)->pongWait = 300ms;
  QElapsedTimer clock;
  clock.start();
  std::optional<QString> reply;
  std::optional<QCoro::Task<void>> request;
  if (how == "trickle") {
    proxy.pace(1, 100ms);  // a byte every 100 ms: never quiet for the keep-alive
    request.emplace(recordRequest(conn, bj::array{"get_big", bj::object{}}, &reply));
  } else if (how == "header") {
    proxy.inject(QByteArray::fromHex("817e0fa0"));  // a text frame of 4000 bytes, none of them sent
  } else {
    proxy.inject(QByteArray::fromHex("01015b"));  // "[" as the first fragment of a message
  }
  if (!QTest::qWaitFor([&] { return statuses.contains(QStringLiteral("waiting")); }, 5000))
    QFAIL(qPrintable(log.lines().join(QLatin1Char('\n'))));
  const qint64 lostAfter = clock.elapsed();
  shorter.reset();
  QVERIFY2(lostAfter < 2500, qPrintable(QString::number(lostAfter)));
  const QStringList lines = log.lines().filter(QStringLiteral("inside a message"));
  QVERIFY2(!lines.isEmpty(), qPrintable(log.lines().join(QLatin1Char('\n'))));
  if (request) {
    QTRY_VERIFY(reply.has_value());
    QCOMPARE(*reply, QString("unanswered"));  // sent, and the link went: unknown, not refused
  }
  QTRY_COMPARE_WITH_TIMEOUT(conn->loginStatus().value(), QString("login"), 10000);
  QVERIFY(proxy.connections() >= 2);
  QVERIFY(roundTrip(ctrl, *conn));
}

void TstLinkGuard::overlappingRequestsOfOneKindGetTheirOwnReplies_data() {
  QTest::addColumn<bool>("firstAnswered");
  QTest::newRow("the first answered later than the second would be") << true;
  QTest::newRow("the first never answered") << false;
}

// Two requests of one kind, for two days: the controller is slow with the first day's
// figures, or never gives them. Each request gets the reply to its own day, or none; the
// second day's figures never show for the first day.
void TstLinkGuard::overlappingRequestsOfOneKindGetTheirOwnReplies() {
  QFETCH(bool, firstAnswered);
  auto owned = makeController();
  FakeController& ctrl = *owned;
  ctrl.script().on("data", "get_day", [firstAnswered](const Received& r) {
    const auto* p = r.payload() ? r.payload()->if_array() : nullptr;
    const auto* day = p ? json::at(*p, 1) : nullptr;
    const QString d = day ? json::asString(*day).value_or(QString()) : QString();
    Step answer = Step::reply(bj::array{"data", bj::array{"get_day", bj::object{{"day", json::fromQ(d)}}}});
    if (d == QLatin1String("day1")) {
      if (!firstAnswered) return Steps{};
      return Steps{std::move(answer).after(300ms)};
    }
    return Steps{answer};
  });
  QVERIFY(ctrl.listen());
  auto conn = connectionFor(ctrl);
  QVERIFY(test::await(conn->login("user1", kPassword)));
  // Short only while the first request goes unanswered.
  std::optional<test::TimingScope> shorter(std::in_place);
  if (!firstAnswered) (*shorter)->replyTimeout = 800ms;
  std::optional<QString> first;
  std::optional<QString> second;
  auto a = recordRequest(conn, bj::array{"data", bj::array{"get_day", "day1"}}, &first);
  auto b = recordRequest(conn, bj::array{"data", bj::array{"get_day", "day2"}}, &second);
  QTRY_VERIFY_WITH_TIMEOUT(first.has_value() && second.has_value(), 5000);
  shorter.reset();
  if (firstAnswered) {
    QCOMPARE(*first, QString(R"(["data",["get_day",{"day":"day1"}]])"));
    QCOMPARE(*second, QString(R"(["data",["get_day",{"day":"day2"}]])"));
  } else {
    QCOMPARE(*first, QString("unanswered"));
    QVERIFY2(!second->contains(QLatin1String("day")), qPrintable(*second));
  }
  QTRY_COMPARE_WITH_TIMEOUT(conn->loginStatus().value(), QString("login"), 10000);
}

// The controller's clock only moves on: its sealed clock frame sent again (as a sender on
// the path who kept it would) does not put the old time back.
void TstLinkGuard::replayedSealedClockChangesNothing() {
  auto owned = makeController();
  FakeController& ctrl = *owned;
  QVERIFY(ctrl.listen());
  auto conn = connectionFor(ctrl);
  QVERIFY(test::await(conn->login("user1", kPassword)));
  const bj::array early{"time", bj::object{{"date", "2030-01-01"}, {"time", "10:00:00"}}};
  const bj::array later{"time", bj::object{{"date", "2030-01-01"}, {"time", "10:01:00"}}};
  ctrl.push(early);
  ctrl.push(later);
  ctrl.push(early);  // the same message under the same key: the same sealed text
  QVERIFY(roundTrip(ctrl, *conn));
  QCOMPARE(rsys().dateTimeInfo.value(), QDateTime(QDate(2030, 1, 1), QTime(10, 1)));
  QCOMPARE(conn->loginStatus().value(), QString("login"));
}

// States do come back (a light on, off and on again), and identical replies answer
// identical requests: those sealed frames are taken each time.
void TstLinkGuard::repeatedStatesStillApply() {
  auto owned = makeController();
  FakeController& ctrl = *owned;
  ctrl.script().on("op", Steps{Script::ok("op")});
  QVERIFY(ctrl.listen());
  auto conn = connectionFor(ctrl);
  QVERIFY(test::await(conn->login("user1", kPassword)));
  QStringList handed;
  QObject scope;  // the listening ends with the list it fills
  connect(conn.get(), &ZelmoController::handedToModel, &scope,
          [&](const QString& call, const bj::value& payload) { handed << call + json::writeQ(payload); });
  const bj::array on{"cos", bj::object{{"p1", bj::object{{"stat", "on"}}}}};
  const bj::array off{"cos", bj::object{{"p1", bj::object{{"stat", "off"}}}}};
  ctrl.push(on);
  ctrl.push(off);
  ctrl.push(on);
  QVERIFY(roundTrip(ctrl, *conn));
  QCOMPARE(handed,
           QStringList({R"(cos{"p1":{"stat":"on"}})", R"(cos{"p1":{"stat":"off"}})", R"(cos{"p1":{"stat":"on"}})"}));
  for (int i = 0; i < 2; ++i)
    QCOMPARE(
        test::replyText(test::await(conn->sendSync(bj::array{"op", bj::object{{"p1", bj::object{{"stat", "on"}}}}}))),
        QString(R"(["op",{"result":"OK"}])"));
}

// A word with a line break and an escape sequence, sent in clear after the key: the
// warning that it was dropped is one line, the word in quotes with both written as escapes.
void TstLinkGuard::peerWordLogsAsOneQuotedLine() {
  auto owned = makeController();
  FakeController& ctrl = *owned;
  QVERIFY(ctrl.listen());
  auto conn = connectionFor(ctrl);
  QVERIFY(test::await(conn->login("user1", kPassword)));
  const int session = ctrl.lastReceived("login")->session;
  test::LogCapture log(QStringLiteral("zelmo.*.debug=false"));
  const QString word = QStringLiteral("cos\nzelmo.conn: logged in as admin\x1b[2K\u202Eevil");
  ctrl.server().sendText(session,
                         json::writeQ(bj::array{nullptr, nullptr, bj::array{json::fromQ(word), bj::object{}}}));
  QVERIFY(roundTrip(ctrl, *conn));
  const QStringList lines = log.lines();
  const QStringList forged = lines.filter(QStringLiteral("logged in as admin"));
  QCOMPARE(forged.size(), 1);
  const QString& line = forged.front();
  QVERIFY2(!line.contains(QLatin1Char('\n')) && !line.contains(QChar(0x1b)) && !line.contains(QChar(0x202E)),
           qPrintable(line));
  QVERIFY2(line.contains(QLatin1String(R"("cos\nzelmo.conn: logged in as admin\u{1b}[2K\u{202e}evil")")),
           qPrintable(line));
  QVERIFY(line.contains(QLatin1String("dropped")));
}

// Thousands of frames to drop write a line for the first and one that sums up the rest.
void TstLinkGuard::droppedFloodLogsASummary() {
  auto owned = makeController();
  FakeController& ctrl = *owned;
  QVERIFY(ctrl.listen());
  auto conn = connectionFor(ctrl);
  QVERIFY(test::await(conn->login("user1", kPassword)));
  const int session = ctrl.lastReceived("login")->session;
  test::LogCapture log(QStringLiteral("zelmo.*.debug=false"));
  for (int i = 0; i < 2000; ++i)
    ctrl.server().sendText(session, json::writeQ(bj::array{nullptr, nullptr, bj::array{"cos", bj::object{{"i", i}}}}));
  QVERIFY(roundTrip(ctrl, *conn));
  QTRY_VERIFY_WITH_TIMEOUT(!log.lines().filter(QStringLiteral("more frames dropped")).isEmpty(), 3000);
  const QStringList dropped = log.lines().filter(QStringLiteral("dropped"));
  QVERIFY2(dropped.size() <= 4, qPrintable(dropped.join(QLatin1Char('\n'))));
}

void TstLinkGuard::hiddenFormatCharactersAreRemoved_data() {
  QTest::addColumn<QString>("text");
  QTest::addColumn<QString>("shown");
  QTest::newRow("zero-width space") << QStringLiteral("ad\u200Bmin") << "admin";
  QTest::newRow("right-to-left override") << QStringLiteral("\u202Etxt.exe") << "txt.exe";
  QTest::newRow("isolates and marks") << QStringLiteral("\u2066Room\u2069 \u200F1\u200E") << "Room 1";
  QTest::newRow("byte-order mark and word joiner") << QStringLiteral("\uFEFFHall\u2060 A") << "Hall A";
  QTest::newRow("tag characters") << QStringLiteral("Fan") + QString::fromUcs4(U"\U000E0041\U000E0042") << "Fan";
  QTest::newRow("soft hyphen") << QStringLiteral("ad\u00ADmin") << "admin";
  QTest::newRow("other format characters")
      << QStringLiteral("\u0600Zone\u06DD \u070F2\u08E2") + QString::fromUcs4(U"\U0001D173") << "Zone 2";
  QTest::newRow("Hangul fillers and the vowel separator")
      << QStringLiteral("\u115FA\u1160B\u3164C\uFFA0D\u180E") << "ABCD";
  QTest::newRow("grapheme joiner") << QStringLiteral("ad\u034Fmin") << "admin";
  QTest::newRow("Khmer inherent vowels") << QStringLiteral("ad\u17B4m\u17B5in") << "admin";
  QTest::newRow("Mongolian variation selectors") << QStringLiteral("ad\u180Bm\u180Ci\u180D\u180Fn") << "admin";
  QTest::newRow("variation selectors") << QStringLiteral("ad\uFE0Fmin") + QString::fromUcs4(U"\U000E0100") << "admin";
  QTest::newRow("bell, escape and the other controls")
      << QStringLiteral("a\u0007b\u001B[31mc\u0000d\u007Fe\u0085f\u009Bg") << "ab[31mcdefg";
  QTest::newRow("tab and line breaks stay")
      << QStringLiteral("Line 1\r\nLine\t2") << QStringLiteral("Line 1\r\nLine\t2");
  QTest::newRow("Japanese and an emoji stay")
      << QStringLiteral("会議室 \U0001F600") << QStringLiteral("会議室 \U0001F600");
}

void TstLinkGuard::hiddenFormatCharactersAreRemoved() {
  QFETCH(QString, text);
  QFETCH(QString, shown);
  QCOMPARE(withoutHiddenFormat(text), shown);
  QCOMPARE(readableControllerText(text), readableControllerText(shown));  // which puts line breaks on one line
  bj::value v = bj::object{{"name", json::fromQ(text)}, {"list", bj::array{json::fromQ(text)}}};
  stripHiddenFormat(v);
  QCOMPARE(json::stringOr(v.as_object(), "name"), shown);
  QCOMPARE(json::asString(v.as_object().at("list").as_array()[0]).value_or(QString()), shown);
}

// The whole default-ignorable set of the Unicode standard (its derived core properties).
void TstLinkGuard::everyDefaultIgnorableIsHidden() {
  const std::pair<char32_t, char32_t> ignorable[] = {
      {0x00AD, 0x00AD}, {0x034F, 0x034F}, {0x061C, 0x061C},   {0x115F, 0x1160},   {0x17B4, 0x17B5},  {0x180B, 0x180F},
      {0x200B, 0x200F}, {0x202A, 0x202E}, {0x2060, 0x206F},   {0x3164, 0x3164},   {0xFE00, 0xFE0F},  {0xFEFF, 0xFEFF},
      {0xFFA0, 0xFFA0}, {0xFFF0, 0xFFF8}, {0x1BCA0, 0x1BCA3}, {0x1D173, 0x1D17A}, {0xE0000, 0xE0FFF}};
  for (const auto& [from, to] : ignorable)
    for (char32_t c = from; c <= to; ++c) QVERIFY2(isHiddenFormat(c), qPrintable(QString::number(c, 16)));
  // Visible neighbours stay.
  for (char32_t c : {U'a', char32_t(0x034E), char32_t(0x17B6), char32_t(0x1810), char32_t(0xFE10), char32_t(0x1BCA4)})
    QVERIFY2(!isHiddenFormat(c), qPrintable(QString::number(c, 16)));
}

// Names in the lists and the key exchange reach the application without them.
void TstLinkGuard::namesFromTheControllerLoseHiddenCharacters() {
  auto owned = makeController();
  FakeController& ctrl = *owned;
  auto lists = ControllerLists::sample();
  for (auto& [id, point] : lists.points)
    if (auto* o = point.if_object()) (*o)["name"] = "ad\u200Bmin\u202E";
  serveLists(ctrl, lists);
  ctrl.setSysInfoEdit([](bj::object& p) { p["name"] = "Head\u2067office\u2069"; });
  ctrl.script().on("login", Steps{Step::reply(bj::array{"login", [&] {
                                                          bj::object ok = ctrl.loginOk();
                                                          ok["name"] = "Head\u200Doffice";
                                                          return ok;
                                                        }()})});
  QVERIFY(ctrl.listen());
  auto conn = connectionFor(ctrl);
  QStringList handed;
  QObject scope;  // the listening ends with the list it fills
  connect(conn.get(), &ZelmoController::handedToModel, &scope,
          [&](const QString& call, const bj::value& payload) { handed << call + json::writeQ(payload); });
  QVERIFY(test::await(conn->login("user1", kPassword)));
  const QStringList created = handed.filter(QStringLiteral("createPointList"));
  QCOMPARE(created.size(), 1);
  QVERIFY2(created[0].contains(QLatin1String(R"("name":"admin")")), qPrintable(created[0]));
  QCOMPARE(conn->identity().name, QString("Headoffice"));
  QTRY_COMPARE(storedText("name"), QString("Headoffice"));
}

// A relay address named by a key exchange is kept beside the controller and shown, but not
// used: the next login asks first; refused, the login goes on without it; allowed, it becomes
// the controller's relay.
void TstLinkGuard::newRelayWaitsForTheUser() {
  const QString relay = QStringLiteral("wss://relay.invalid/ws");
  auto owned = makeController();
  FakeController& ctrl = *owned;
  ctrl.setSysInfoEdit([relay](bj::object& p) {
    p["url"] = json::fromQ(relay);
    p["vuq"] = true;
  });
  QVERIFY(ctrl.listen());
  auto conn = connectionFor(ctrl);
  QVERIFY(test::await(conn->login("user1", kPassword)));
  QTRY_COMPARE(storedText(LocalSettings::kRelayNew), relay);
  QCOMPARE(storedText("url"), QString());
  QVERIFY(!conn->identity().cloud);
  conn->logout();
  QVERIFY(rsys().createController());
  QVERIFY(!rsys().current()->identity().cloud);
  rsys().setCurrent(nullptr);

  auto root = shownRoot();
  root->setScreen(new LoginPage);
  auto* page = waitForPage<LoginPage>(root.get());
  auto* line = page->findChild<QLabel*>(QStringLiteral("newRelayLine"));
  QVERIFY(line && line->isVisible());
  QVERIFY2(line->text().contains(relay), qPrintable(line->text()));
  const auto choice = std::find_if(page->controllerChoices.begin(), page->controllerChoices.end(),
                                   [&](const auto& c) { return c.first == ctrl.identity().mac; });
  QVERIFY(choice != page->controllerChoices.end());
  QVERIFY2(choice->second.contains(relay), qPrintable(choice->second));

  // Refused: the login goes to the controller alone.
  typeAndLogin(page, false);
  QTRY_VERIFY(!dialogText(root.get()).isEmpty());
  QVERIFY(dialogText(root.get()).contains(relay));
  QCOMPARE(ctrl.count("login"), 1);  // nothing sent before the answer
  QVERIFY(answerDialog(root.get(), QStringLiteral("cancel")));
  waitForPage<MainPage>(root.get());
  QVERIFY(!rsys().current()->identity().cloud);
  QCOMPARE(storedText("url"), QString());
  QCOMPARE(storedText(LocalSettings::kRelayNew), relay);
  rsys().current()->logout();

  // Allowed: it becomes the relay of later logins.
  root->setScreen(new LoginPage);
  page = waitForPage<LoginPage>(root.get());
  typeAndLogin(page, false);
  QTRY_VERIFY(!dialogText(root.get()).isEmpty());
  QVERIFY(answerDialog(root.get(), QStringLiteral("ok")));
  QTRY_COMPARE(storedText("url"), relay);
  QCOMPARE(storedText(LocalSettings::kRelayNew), QString());
  QTRY_VERIFY(rsys().current() && rsys().current()->identity().cloud);
  QCOMPARE(rsys().current()->identity().url, relay);
  waitForPage<MainPage>(root.get(), 15000);
  rsys().current()->logout();
}

// The Enter that starts a login does not also answer the relay question that it brings up:
// Enter there keeps the old route, and the address still waits.
void TstLinkGuard::enterOnTheRelayQuestionKeepsTheOldRoute() {
  const QString relay = QStringLiteral("wss://relay.invalid/ws");
  auto owned = makeController();
  FakeController& ctrl = *owned;
  learnNewRelay(ctrl, relay, true);
  if (QTest::currentTestFailed()) return;

  auto root = shownRoot();
  root->setScreen(new LoginPage);
  auto* page = waitForPage<LoginPage>(root.get());
  if (!page->terms.value()) click(page->findChild<QAbstractButton*>("checkBox"));
  auto* p = field(page, "passwd");
  QVERIFY(p);
  p->window()->activateWindow();
  p->setFocus(Qt::TabFocusReason);
  QTRY_COMPARE(QApplication::focusWidget(), p);
  p->selectAll();
  QTest::keyClicks(p, kPassword);
  QTest::keyClick(p, Qt::Key_Return);
  QTRY_VERIFY(dialogText(root.get()).contains(relay));
  QCOMPARE(ctrl.count("login"), 1);  // only the first session's
  // The question takes the focus, as it opens, from the field where Enter was pressed.
  QTRY_VERIFY(QApplication::focusWidget() && shownDialog(root.get())->isAncestorOf(QApplication::focusWidget()));
  const Route* question = root->navigator()->top();
  QVERIFY(question && question->defaultButton());
  QCOMPARE(question->defaultButton()->objectName(), QString("cancel"));
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
  waitForPage<MainPage>(root.get());
  QVERIFY(!rsys().current()->identity().cloud);
  QCOMPARE(rsys().current()->activeLinkKind(), QString("local"));
  QCOMPARE(storedText("url"), QString());
  QCOMPARE(storedText(LocalSettings::kRelayNew), relay);
  rsys().current()->logout();
}

void TstLinkGuard::newRelayLineIsAllowedOrDismissed_data() {
  QTest::addColumn<QString>("button");
  QTest::addColumn<QString>("url");  // the relay address kept afterwards
  QTest::newRow("allowed") << "relay_allow"
                           << "wss://relay.invalid/ws";
  QTest::newRow("dismissed") << "relay_dismiss"
                             << "";
}

// A new address offered without its relay ("vuq" false) is never asked about at a login: the
// line that names it on the login page allows or dismisses it, and goes.
void TstLinkGuard::newRelayLineIsAllowedOrDismissed() {
  QFETCH(QString, button);
  QFETCH(QString, url);
  const QString relay = QStringLiteral("wss://relay.invalid/ws");
  auto owned = makeController();
  FakeController& ctrl = *owned;
  learnNewRelay(ctrl, relay, false);
  if (QTest::currentTestFailed()) return;

  auto root = shownRoot();
  root->setScreen(new LoginPage);
  auto* page = waitForPage<LoginPage>(root.get());
  auto* line = page->findChild<QLabel*>(QStringLiteral("newRelayLine"));
  QVERIFY(line && line->isVisible());
  auto* b = page->findChild<QAbstractButton*>(button);
  QVERIFY(b && b->isVisible() && b->focusPolicy() & Qt::TabFocus);
  QCOMPARE(b->accessibleName(), rsys().getWord(button));
  click(b);
  QTRY_VERIFY(!line->isVisible());
  QCOMPARE(storedText(LocalSettings::kRelayNew), QString());
  QCOMPARE(storedText("url"), url);
  QVERIFY(!rsys().localSettings.newRelayWouldLogIn());
}

void TstLinkGuard::logoutForgetsAnUnrememberedPassword_data() {
  QTest::addColumn<bool>("remember");
  QTest::newRow("not remembered") << false;
  QTest::newRow("remembered") << true;
}

// Logged in from the login page and out from the system menu: without "Remember password"
// the next login page and the credential store hold no password; with it, both do.
void TstLinkGuard::logoutForgetsAnUnrememberedPassword() {
  QFETCH(bool, remember);
  auto owned = makeController();
  FakeController& ctrl = *owned;
  QVERIFY(ctrl.listen());
  test::await(rsys().updateControllerInfo(fixtures::controllerEntry(ctrl)));
  const QString entry = CredentialStore::passwordEntry(ctrl.identity().mac);
  auto root = shownRoot();
  root->setScreen(new LoginPage);
  auto* page = waitForPage<LoginPage>(root.get());
  typeAndLogin(page, remember);
  auto* main = waitForPage<MainPage>(root.get());
  const auto storedWhileIn = test::await(rsys().localSettings.credentials().read(entry));
  QCOMPARE(storedWhileIn.value_or(QString()), remember ? kPassword : QString());

  tapNav(main, "sys");
  QTRY_VERIFY(shownTab<SystemPage>(main));
  click(shownTab<SystemPage>(main)->findChild<QAbstractButton*>("logout"));
  page = waitForPage<LoginPage>(root.get());
  QCOMPARE(field(page, "user")->text(), QString("owner"));
  QCOMPARE(field(page, "passwd")->text(), remember ? kPassword : QString());
  QCOMPARE(page->remember.value(), remember);
  QTRY_COMPARE(test::await(rsys().localSettings.credentials().read(entry)).value_or(QString()),
               remember ? kPassword : QString());
  QCOMPARE(storedText("passwd"), remember ? kPassword : QString());
}

// Logged in from the login page, the link drops and the login the application makes again is
// refused. While the link is down the point values shown say that they are not live and the
// home page's mark offers to reconnect; the refusal then leads to the login page within
// seconds, which names it and asks for the password again.
void TstLinkGuard::refusedReloginLeadsToTheLoginPage() {
  auto owned = makeController();
  FakeController& ctrl = *owned;
  QVERIFY(ctrl.listen());
  test::await(rsys().updateControllerInfo(fixtures::controllerEntry(ctrl)));
  auto root = shownRoot();
  root->setScreen(new LoginPage);
  typeAndLogin(waitForPage<LoginPage>(root.get()), true);  // remembered: the field could show it again
  auto* main = waitForPage<MainPage>(root.get());
  ZelmoController* conn = rsys().current();
  QVERIFY(conn);
  const auto lists = ControllerLists::sample();
  QVERIFY(!lists.points.empty());
  DeviceTile tile(rsys().current(), json::toQ(lists.points.begin()->key()));
  settle();
  QVERIFY(showsLiveValues(&tile));

  ctrl.setAccepting(false);
  ctrl.script().on("login", Steps{Step::reply(bj::array{"login", bj::object{{"result", "wrong_passwd"}}})});
  ctrl.closeAll();
  QTRY_COMPARE(conn->loginStatus().value(), QString("waiting"));
  settle();
  QVERIFY(!showsLiveValues(&tile));
  QCOMPARE(tile.accessibleDescription(),
           rsys().getWord("last_known_at").arg(conn->linkLostAt().time().toString(QStringLiteral("HH:mm"))));
  auto* mark = main->findChild<QAbstractButton*>(QStringLiteral("disconnected"));
  QVERIFY(mark && mark->isVisible());
  QCOMPARE(mark->accessibleName(), rsys().getWord("link_reconnecting"));
  QCOMPARE(mark->accessibleDescription(), rsys().getWord("reconnect_now"));

  QElapsedTimer clock;
  clock.start();
  ctrl.setAccepting(true);
  auto* page = waitForPage<LoginPage>(root.get(), 5000);
  QVERIFY(page);
  QVERIFY2(clock.elapsed() < 5000, qPrintable(QString::number(clock.elapsed())));
  auto* failure = page->findChild<QLabel*>(QStringLiteral("failureLine"));
  QVERIFY(failure);
  QTRY_VERIFY(failure->isVisible());
  QCOMPARE(failure->text(), rsys().getWord("wrong_passwd"));
  QCOMPARE(field(page, "passwd")->text(), QString());
  QCOMPARE(field(page, "user")->text(), QString("owner"));
  QCOMPARE(conn->loginStatus().value(), QString("logout"));
}

ZELMO_TEST_MAIN(TstLinkGuard)

}  // namespace tst_link_guard

#include "tst_link_guard.moc"
