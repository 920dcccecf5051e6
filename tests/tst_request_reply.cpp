// Requests and replies over a logged-in connection to the fake controller: the result
// rules of the send routines, reply order by key, requests while not logged in, and the
// reply time-out (addresses 127.B.2.64 to 127.B.2.127).
#include "support/test_main.h"
#include <QTest>

#include "support/test_key.h"
#include "support/outcome_text.h"
#include "ZelmoLib/api/api_impl.h"
#include "ZelmoLib/api/model_reads.h"
#include "ZelmoLib/api/requests.h"
#include "ZelmoLib/connection/connection_state.h"
#include "ZelmoPage/global_access.h"
#include "ZelmoLib/json_util.h"
#include "ZelmoLib/link/link_config.h"
#include "ZelmoLib/timing.h"
#include "ZelmoLib/connection/zelmo_controller.h"
#include "fixtures/controller_lists.h"
#include "fixtures/fake_controller.h"
#include "fixtures/scripted_rig.h"
#include "support/test_support.h"
#include "support/timing_scope.h"

namespace tst_request_reply {

using namespace zelmo;
using namespace zelmo::fixtures;
namespace bj = boost::json;
using namespace std::chrono_literals;

namespace {

constexpr int kSelf = 64;  // our discovery address; nobody answers at kSelf + 1
constexpr int kLastAddress = 127;
// Every Rig takes the next address, so a controller from an earlier row cannot be reached by a
// later one. Counting starts at 66 because 64 is our own discovery address and 65 the broadcast
// target. The 27 rows of sendRoutines, the 3 of wordAloneNeverAnswers and the 3 plain tests use 33
// addresses, 66 to 98; more rows must still fit below kLastAddress.
int g_nextAddress = 66;

// Text that does not parse, or whose top level is not a list, gives an empty array and no error
// here. A mistyped request row therefore shows up later, where at(0) on the empty array throws.
bj::array parseArray(const QString& text) {
  auto v = json::parse(text);
  return v && v->is_array() ? v->get_array() : bj::array{};
}

// One fake controller with the sample lists already scripted. It does not listen yet: a test first
// adds what must be in place before the login, then calls listen() itself. Tests declare the
// connection after the Rig, so the connection is destroyed first.
struct Rig {
  Rig() : ctrl(connLoopback(g_nextAddress++)) {
    // The counter has already moved on when this runs: taking the last address, 127, leaves it at
    // 128, hence the + 1.
    Q_ASSERT(g_nextAddress <= kLastAddress + 1);
    serveLists(ctrl, ControllerLists::sample());
  }
  // A connection object for the fake controller, not logged in.
  std::unique_ptr<ZelmoController> connection() { return connectionTo(ctrl); }
  FakeController ctrl;
};

// The outcome as one text: "answered" for a command, the value as JSON text for a read, else
// its kind and word ("refused NG", "not sent no_right").
template <class T>
QString resultText(const Outcome<T>& o) {
  // Failures leave first, because the value may be read only from an outcome that has one. The
  // branch below is chosen at compile time, so Done needs no JSON form.
  if (!o) return test::outcomeText(o);
  if constexpr (std::is_same_v<T, Done>)
    return QStringLiteral("answered");
  else
    return json::writeQ(*o);
}

// Runs one send routine and gives its result as text.
QCoro::Task<QString> runRoutine(Requests& api, QString routine, bj::array request) {
  // The routine name and the request are taken by value because this coroutine suspends and must
  // own them until it resumes. The Requests object is only referenced, so the connection behind it
  // has to outlive the task.
  if (routine == "sendCommand") co_return resultText(co_await api._sendCommand(std::move(request)));
  if (routine == "sendFuncCommand") co_return resultText(co_await api._sendFuncCommand(std::move(request)));
  // The "class check" names call the same routine with true as second argument, which makes the
  // account class count before anything is sent.
  if (routine == "sendFuncCommand, class check")
    co_return resultText(co_await api._sendFuncCommand(std::move(request), true));
  if (routine == "requestData") co_return resultText(co_await api._requestData(std::move(request)));
  if (routine == "requestFuncData") co_return resultText(co_await api._requestFuncData(std::move(request)));
  if (routine == "requestFuncData, class check")
    co_return resultText(co_await api._requestFuncData(std::move(request), true));
  if (routine == "requestFuncDataList") co_return resultText(co_await api._requestFuncDataList(std::move(request)));
  // This text equals no expected result in the table, so a misspelled routine name fails its row
  // instead of passing unnoticed.
  co_return QStringLiteral("unknown routine");
}

}  // namespace

// The test functions share only process-wide state: the address counter, the link configuration
// and the timing values. Each of them builds its own Rig and logs in over a new connection, so
// they do not depend on each other's order.
class TstRequestReply : public QObject {
  Q_OBJECT
 private Q_SLOTS:
  void initTestCase();
  // Qt Test calls this before every test function and again before every data row, while
  // initTestCase runs once.
  void init();
  void sendRoutines_data();
  void sendRoutines();
  void notLoggedInFailsAtOnce();
  void repliesOfOneKeyFollowRequestOrder();
  void wordAloneNeverAnswers_data();
  void wordAloneNeverAnswers();
  void timeOutFailsTheRequestAndClosesItsLink();

 private:
  // Held as a member so that the temporary directory lives as long as the test object;
  // QTemporaryDir removes its directory when it is destroyed.
  std::unique_ptr<QTemporaryDir> m_env;
  // The shortened timing as initTestCase left it, which init() puts back.
  Timing m_timing;
};

void TstRequestReply::initTestCase() {
  m_env = test::isolateEnvironment("request-reply");
  rsys().localSettings.privateKey = test::testPrivateKeyPem();
  auto& config = LinkConfig::current();
  config.discoveryAddress = connLoopback(kSelf);
  // Address 65 is outside the range the rigs draw from, so no fake controller of this program sits
  // at the broadcast target.
  config.broadcastTarget = connLoopback(kSelf + 1).toString();
  auto& t = Timing::current();
  // Short delays keep the run quick. The time-out test relies on them as well: it waits for a
  // second login after its link was closed, and QTRY_COMPARE gives up after five seconds by
  // default.
  t.addressRefresh = 30ms;
  t.reconnectShort = 40ms;
  t.reconnectMedium = 60ms;
  t.reconnectLong = 80ms;
  // Copied after the changes above, so init() returns to the short delays and not to the program's
  // defaults.
  m_timing = t;
}

// Undoes a timing change that a failed test left behind, since a failing QVERIFY or QCOMPARE
// returns from the middle of the function.
void TstRequestReply::init() { Timing::current() = m_timing; }

// Each row names a routine, the account class to log in with, the request, the controller's
// scripted reply and the expected text. "sent" tells whether the request may reach the controller
// at all; where it is false the scripted reply stays unused.
void TstRequestReply::sendRoutines_data() {
  QTest::addColumn<QString>("routine");
  QTest::addColumn<QString>("accountClass");
  QTest::addColumn<QString>("request");
  QTest::addColumn<QString>("reply");
  QTest::addColumn<QString>("result");
  QTest::addColumn<bool>("sent");

  const QString op = R"(["op",{"p1":{"stat":"on"}}])";
  // A command counts as carried out when the reply object holds no refusal; it need not say "OK".
  QTest::newRow("command: empty object") << "sendCommand"
                                         << "Admin" << op << R"(["op",{}])"
                                         << "answered" << true;
  QTest::newRow("command: OK") << "sendCommand"
                               << "Admin" << op << R"(["op",{"result":"OK"}])"
                               << "answered" << true;
  QTest::newRow("command: NG") << "sendCommand"
                               << "Admin" << op << R"(["op",{"result":"NG"}])"
                               << "refused NG" << true;
  // This row and the next carry the same two members in opposite order, and boost::json keeps that
  // order. With "error" in front the reply is a refusal, with "result":"OK" in front it is an
  // answer, so code that looks members up by name alone would break one of the two.
  QTest::newRow("command: error first") << "sendCommand"
                                        << "Admin" << op << R"(["op",{"error":"busy","result":"OK"}])"
                                        << "refused error" << true;
  QTest::newRow("command: error later") << "sendCommand"
                                        << "Admin" << op << R"(["op",{"result":"OK","error":"busy"}])"
                                        << "answered" << true;
  // The payload contains "OK" but is a list. Only an object can answer a command, so this is a bad
  // reply and neither a success nor a refusal.
  QTest::newRow("command: list payload") << "sendCommand"
                                         << "Admin" << op << R"(["op",["OK"]])"
                                         << "refused bad_reply" << true;

  const QString exec = R"(["scene",["exec","scen1"]])";
  QTest::newRow("func command: OK") << "sendFuncCommand"
                                    << "User" << exec << R"(["scene",["exec",{"result":"OK"}]])"
                                    << "answered" << true;
  QTest::newRow("func command: NG") << "sendFuncCommand"
                                    << "User" << exec << R"(["scene",["exec",{"result":"NG"}]])"
                                    << "refused NG" << true;
  // Replies are routed by sub-command, so another sub-command can reach a request only where
  // the key is the word alone: "em_stop" and the manager's own commands.
  QTest::newRow("func command: other sub-command") << "sendFuncCommand"
                                                   << "Admin"
                                                   << R"(["em_stop",["enable",{"e1":{"enable":true}}]])"
                                                   << R"(["em_stop",["delete_program",{"result":"OK"}]])"
                                                   << "refused bad_reply" << true;
  QTest::newRow("func command: data not an object") << "sendFuncCommand"
                                                    << "User" << exec << R"(["scene",["exec","OK"]])"
                                                    << "refused bad_reply" << true;
  QTest::newRow("func command: em_stop") << "sendFuncCommand"
                                         << "Admin"
                                         << R"(["em_stop",["enable",{"e1":{"enable":true}}]])"
                                         << R"(["em_stop",["enable",{"result":"OK"}]])"
                                         << "answered" << true;
  // Manager messages put null first and nest the sub-command one level deeper:
  // ["msm",[null,["del_site",...]]] instead of ["scene",["exec",...]]. The routine has to find the
  // sub-command and its data in both shapes.
  QTest::newRow("func command: manager command") << "sendFuncCommand"
                                                 << "Admin"
                                                 << R"(["msm",[null,["del_site","s1"]]])"
                                                 << R"(["msm",[null,["del_site",{"result":"OK"}]]])"
                                                 << "answered" << true;
  QTest::newRow("func command, class check: Admin") << "sendFuncCommand, class check"
                                                    << "Admin"
                                                    << R"(["group",["delete","grp1"]])"
                                                    << R"(["group",["delete",{"result":"OK"}]])"
                                                    << "answered" << true;
  // Same request and scripted reply as the row above; only the account class differs. The refusal
  // is made on our side, so the controller's count for "group" must not rise.
  QTest::newRow("func command, class check: User") << "sendFuncCommand, class check"
                                                   << "User"
                                                   << R"(["group",["delete","grp1"]])"
                                                   << R"(["group",["delete",{"result":"OK"}]])"
                                                   << "not sent no_right" << false;

  const QString fav = R"(["get_favorite"])";
  QTest::newRow("data: object") << "requestData"
                                << "User" << fav << R"(["get_favorite",{"device":["p1"]}])"
                                << R"({"device":["p1"]})" << true;
  // An object is normally the data itself, but one that says "NG" must come back as a refusal and
  // not be handed on as a value.
  QTest::newRow("data: NG") << "requestData"
                            << "User" << fav << R"(["get_favorite",{"result":"NG"}])"
                            << "refused NG" << true;
  QTest::newRow("data: list") << "requestData"
                              << "User" << fav << R"(["get_favorite",["p1"]])"
                              << "refused bad_reply" << true;

  const QString history = R"(["data",["get_history",{"from":"2024/01/01"}]])";
  QTest::newRow("func data: object") << "requestFuncData"
                                     << "User" << history << R"(["data",["get_history",{"rows":[1,2]}]])"
                                     << R"({"rows":[1,2]})" << true;
  QTest::newRow("func data: NG") << "requestFuncData"
                                 << "User" << history << R"(["data",["get_history",{"result":"NG"}]])"
                                 << "refused NG" << true;
  // Both sub-commands share the key "msm", so the site_info reply does reach the waiting
  // controller_info request. It is a well-formed object, and only the comparison of sub-commands
  // keeps it from being returned as the wrong data.
  QTest::newRow("func data: other sub-command") << "requestFuncData"
                                                << "Admin"
                                                << R"(["msm",[null,["controller_info","s1"]]])"
                                                << R"(["msm",[null,["site_info",{"account_id":"7"}]]])"
                                                << "refused bad_reply" << true;
  QTest::newRow("func data: manager command") << "requestFuncData"
                                              << "Admin"
                                              << R"(["msm",[null,["controller_info","s1"]]])"
                                              << R"(["msm",[null,["controller_info",{"account_id":"7"}]]])"
                                              << R"({"account_id":"7"})" << true;
  QTest::newRow("func data, class check: User") << "requestFuncData, class check"
                                                << "User" << history << R"(["data",["get_history",{}]])"
                                                << "not sent no_right" << false;

  const QString calendars = R"(["schedule",["get_calendar_list"]])";
  QTest::newRow("func list: list") << "requestFuncDataList"
                                   << "Admin" << calendars << R"(["schedule",["get_calendar_list",[{"id":"c1"}]]])"
                                   << R"([{"id":"c1"}])" << true;
  // A null is not read as an empty list; a caller can tell "no entries" from a reply that held
  // none.
  QTest::newRow("func list: null") << "requestFuncDataList"
                                   << "Admin" << calendars << R"(["schedule",["get_calendar_list",null]])"
                                   << "refused bad_reply" << true;
  // An object in place of the list is looked at for a refusal first, so the caller sees "refused
  // NG" and not "bad_reply".
  QTest::newRow("func list: refusal") << "requestFuncDataList"
                                      << "Admin" << calendars << R"(["schedule",["get_calendar_list",{"result":"NG"}]])"
                                      << "refused NG" << true;
  // The empty list would be a valid value, so this row fails only through the sub-command that
  // does not match.
  QTest::newRow("func list: other sub-command") << "requestFuncDataList"
                                                << "Admin"
                                                << R"(["msm",[null,["get_region_list"]]])"
                                                << R"(["msm",[null,["get_site_list",[]]]])"
                                                << "refused bad_reply" << true;
  QTest::newRow("func list: manager command") << "requestFuncDataList"
                                              << "Admin"
                                              << R"(["msm",[null,["get_region_list"]]])"
                                              << R"(["msm",[null,["get_region_list",["r1"]]]])"
                                              << R"(["r1"])" << true;
}

void TstRequestReply::sendRoutines() {
  QFETCH(QString, routine);
  QFETCH(QString, accountClass);
  QFETCH(QString, request);
  QFETCH(QString, reply);
  QFETCH(QString, result);
  QFETCH(bool, sent);

  Rig rig;
  // Scripted before listen(), because the login reply is where the connection gets its account
  // class from.
  rig.ctrl.script().on("login", Steps{Step::reply(bj::array{"login", loginReply(rig.ctrl, accountClass)})});
  QVERIFY(rig.ctrl.listen());
  auto conn = rig.connection();
  QVERIFY(test::await(conn->login("user1", "Routine-Passw0rd")));
  // A precondition of the class check rows: without the row's class in the model, "not sent
  // no_right" could appear or be missing for the wrong reason.
  QCOMPARE(conn->model().accountClass(), accountClass);

  const bj::array message = parseArray(request);
  const QString word = json::asString(message.at(0)).value_or(QString());
  // The script is changed only after the login, which thus ran against the sample lists. The old
  // entry for the word goes first, so that the row's reply is the one given.
  rig.ctrl.script().remove(word);
  rig.ctrl.script().on(word, Steps{Step::reply(parseArray(reply))});
  // The login may already have asked for the same word, so the check below compares the difference
  // and not the total.
  const int before = rig.ctrl.count(word);
  QCOMPARE(test::await(runRoutine(ApiImpl::of(*conn).requests(), routine, message)), result);
  QCOMPARE(rig.ctrl.count(word) - before, sent ? 1 : 0);
}

void TstRequestReply::notLoggedInFailsAtOnce() {
  Rig rig;
  // Holding the key exchange stops the login halfway, which gives the test a steady "waiting"
  // state to send requests in.
  rig.ctrl.setHoldKeyExchange(true);
  QVERIFY(rig.ctrl.listen());
  auto conn = rig.connection();
  const bj::array op = parseArray(R"(["op",{"p1":{"stat":"on"}}])");
  // Logged out.
  QCOMPARE(test::replyText(test::await(conn->sendSync(op))), QString("not sent offline"));
  QCOMPARE(test::outcomeText(test::await(ApiImpl::of(*conn).requests()._sendCommand(op))), QString("not sent offline"));
  // Logging in.
  auto login = conn->login("user1", "Routine-Passw0rd");
  // Once the controller has received this message the login is under way, so the requests below
  // meet a connection that is neither logged out nor logged in.
  QVERIFY(rig.ctrl.waitForReceived("sys_info"));
  QCOMPARE(conn->loginStatus().value(), QString("waiting"));
  QCOMPARE(
      test::outcomeText(test::await(ApiImpl::of(*conn).requests()._requestData(parseArray(R"(["get_favorite"])")))),
      QString("not sent offline"));
  QCOMPARE(test::outcomeText(test::await(ApiImpl::of(*conn).requests()._requestFuncDataList(
               parseArray(R"(["schedule",["get_calendar_list"]])")))),
           QString("not sent offline"));
  // The login has to be let through to its end, because the count below means something only after
  // it.
  rig.ctrl.releaseKeyExchange();
  QVERIFY(test::await(std::move(login)));
  // Counted after the login succeeded: a request refused earlier must not have been kept and sent
  // once the connection was ready.
  QCOMPARE(rig.ctrl.count("op") + rig.ctrl.count("get_favorite") + rig.ctrl.count("schedule"), 0);
}

void TstRequestReply::repliesOfOneKeyFollowRequestOrder() {
  Rig rig;
  QVERIFY(rig.ctrl.listen());
  auto conn = rig.connection();
  QVERIFY(test::await(conn->login("user1", "Routine-Passw0rd")));
  // Numbers the "get_groups" requests in the order they reach the controller, so each reply shows
  // which request it was made for.
  int n = 0;
  rig.ctrl.script().on("group", "get_groups", [&n](const Received&) {
    return Steps{Step::reply(bj::array{"group", bj::array{"get_groups", bj::object{{"n", ++n}}}})};
  });
  rig.ctrl.script().on("op", Steps{Step::reply(bj::array{"op", bj::object{{"result", "OK"}}})});
  rig.ctrl.script().on("ping", Steps{Step::reply(bj::array{"ping", bj::object{}})});

  auto& api = ApiImpl::of(*conn).requests();
  // QCoro tasks start running when called, so all three requests are begun before the first result
  // is awaited. The "op" between the two equal requests has another key and must not disturb their
  // order. Swapped replies would give 2 for the first and 1 for the second.
  auto first = api._requestFuncData(parseArray(R"(["group",["get_groups"]])"));
  auto other = api._sendCommand(parseArray(R"(["op",{"p1":{"stat":"off"}}])"));
  auto second = api._requestFuncData(parseArray(R"(["group",["get_groups"]])"));
  QCOMPARE(resultText(test::await(std::move(first))), QString(R"({"n":1})"));
  QCOMPARE(resultText(test::await(std::move(second))), QString(R"({"n":2})"));
  QVERIFY(test::await(std::move(other)).isAnswered());

  // A reply nobody waits for is dropped; it does not answer the next request of its key.
  rig.ctrl.push(bj::array{"group", bj::array{"get_groups", bj::object{{"n", 99}}}});
  // The ping is a barrier: its reply is sent after the pushed one on the same link, so once it is
  // here the unasked reply has been dealt with.
  QCOMPARE(test::replyText(test::await(conn->sendSync(bj::array{"ping"}))), QString(R"(["ping",{}])"));
  // The controller's third count, 3, is expected. A 99 here would mean that the pushed reply had
  // been stored for the next request.
  QCOMPARE(resultText(test::await(api._requestFuncData(parseArray(R"(["group",["get_groups"]])")))),
           QString(R"({"n":3})"));
}

void TstRequestReply::wordAloneNeverAnswers_data() {
  QTest::addColumn<QString>("alone");
  QTest::addColumn<QString>("request");
  QTest::addColumn<QString>("first");
  QTest::addColumn<QString>("second");  // a refusal
  // Sealed by nothing on the local link, a word alone can come from anyone on the network.
  QTest::newRow("tagged as sealed") << R"(["enc",null,["read_json"]])"
                                    << R"(["read_json",{"name":"a.json"}])"
                                    << R"(["read_json",{"result":"OK","data":"first"}])"
                                    << R"(["read_json",{"result":"NG"}])";
  QTest::newRow("in clear") << R"([null,null,["read_json"]])"
                            << R"(["read_json",{"name":"a.json"}])"
                            << R"(["read_json",{"result":"OK","data":"first"}])"
                            << R"(["read_json",{"result":"NG"}])";
  // Here the sub-command is present and only its data is missing, so the message has the right key
  // for the waiting "scene" request and still must not answer it.
  QTest::newRow("function family without data") << R"(["enc",null,["scene",["exec"]]])"
                                                << R"(["scene",["exec","scen1"]])"
                                                << R"(["scene",["exec",{"result":"OK"}]])"
                                                << R"(["scene",["exec",{"result":"NG"}]])";
}

// A word alone in place of a reply is dropped: the request waits on, takes its own reply when
// that comes late, and the next request of the key goes out only then and takes its own.
void TstRequestReply::wordAloneNeverAnswers() {
  QFETCH(QString, alone);
  QFETCH(QString, request);
  QFETCH(QString, first);
  QFETCH(QString, second);
  Rig rig;
  QVERIFY(rig.ctrl.listen());
  auto conn = rig.connection();
  QVERIFY(test::await(conn->login("user1", "Routine-Passw0rd")));
  const bj::array message = parseArray(request);
  const QString word = json::asString(message.at(0)).value_or(QString());
  rig.ctrl.script().remove(word);
  // The first request gets the bare word at once and its real reply 300 ms later; every later
  // request of the word gets the refusal scripted below. The delay leaves time for a wrong early
  // answer to show.
  rig.ctrl.script().once(word, Steps{Step::raw(alone), Step::reply(parseArray(first)).after(300ms)});
  rig.ctrl.script().on(word, Steps{Step::reply(parseArray(second))});
  // Created before the requests, so that the line about the dropped message is caught.
  auto logs = std::make_unique<test::LogCapture>();
  const int before = rig.ctrl.count(word);

  auto firstTask = conn->sendSync(message);
  // The second is refused, and reads as the controller's refusal.
  auto secondTask = word == "scene" ? ApiImpl::of(*conn).requests()._sendFuncCommand(message)
                                    : ApiImpl::of(*conn).requests()._sendCommand(message);
  QCOMPARE(test::replyText(test::await(std::move(firstTask))), first);
  QCOMPARE(test::outcomeText(test::await(std::move(secondTask))), QString("refused NG"));
  // Two requests and no more: the dropped word did not make the first one go out again.
  QCOMPARE(rig.ctrl.count(word) - before, 2);
  QVERIFY(logs->lines().join(QLatin1Char(10)).contains("dropped"));
}

void TstRequestReply::timeOutFailsTheRequestAndClosesItsLink() {
  Rig rig;
  QVERIFY(rig.ctrl.listen());
  auto conn = rig.connection();
  QVERIFY(test::await(conn->login("user1", "Routine-Passw0rd")));

  // The controller never answers "get_x" or "get_y": short for those two requests only.
  std::optional<test::TimingScope> shorter(std::in_place);
  (*shorter)->replyTimeout = 400ms;
  // Worked times: "get_x" runs out 400 ms after it is sent. "get_y" follows about 150 ms later, so
  // its own limit would fall near 550 ms. When the link closes at 400 ms it still has some 150 ms
  // left, and can end then only as "link_lost", not as "timeout".
  auto timedOut = ApiImpl::of(*conn).requests()._requestData(parseArray(R"(["get_x"])"));
  QVERIFY(rig.ctrl.waitForReceived("get_x"));
  QTest::qWait(150);
  auto failed = conn->sendSync(parseArray(R"(["get_y"])"));
  QCOMPARE(test::outcomeText(test::await(std::move(timedOut))), QString("unknown timeout"));
  // The time-out closed the request's link, so the other request ended with it at once,
  // unanswered (it went out: the controller may have carried it out).
  QCOMPARE(test::outcomeText(test::await(std::move(failed))), QString("unknown link_lost"));
  // Ends the short reply time-out before the test waits for the connection to log in again.
  shorter.reset();
  // No login is called here; the connection comes back by itself, so its status is polled.
  QTRY_COMPARE(conn->loginStatus().value(), QString("login"));
  // One session for the first login and one for the new link.
  QCOMPARE(rig.ctrl.totalSessions(), 2);

  // Nothing waits any more: the newer link stays open past the old requests' time-outs.
  QTest::qWait(800);
  QCOMPARE(conn->loginStatus().value(), QString("login"));
  QCOMPARE(rig.ctrl.liveSessions(), 1);
  QCOMPARE(rig.ctrl.totalSessions(), 2);
  // Both failed requests must also have left the waiting list; an entry left there could take a
  // later reply of its key or run into its time-out on the new link.
  QCOMPARE(conn->state().waitingCount(), size_t(0));
}

ZELMO_TEST_MAIN(TstRequestReply)

}  // namespace tst_request_reply

#include "tst_request_reply.moc"
