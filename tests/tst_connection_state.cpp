// The connection states' tables without a network: push routing, reply keys and the reply
// queues of the ready state. The end-to-end paths are in tst_connection.
#include "support/test_main.h"
#include <QSignalSpy>
#include <QTest>

#include "support/outcome_text.h"
#include "ZelmoLib/connection/connection_state.h"
#include "ZelmoLib/json_util.h"
#include "ZelmoLib/api/model_reads.h"
#include "ZelmoLib/connection/zelmo_controller.h"
#include "ZelmoLib/settings/local_settings.h"
#include "support/loopback.h"
#include "support/test_support.h"

namespace tst_connection_state {

using namespace zelmo;
namespace bj = boost::json;

namespace {

// Falls back to an empty array when the text does not parse or when its top level is not an array,
// because get_array() may only be called on a value that is one. A mistyped row then reaches the
// tested code as a message without a word, just as the row that passes [] does.
bj::array parseArray(const QString& text) {
  auto v = json::parse(text);
  return v && v->is_array() ? v->get_array() : bj::array{};
}

// Puts the message in third place behind two nulls, the form in which dispatch and dispatchEvent
// take it here. For example, ["cos"] becomes [null,null,["cos"]].
bj::array frameOf(const QString& messageText) { return bj::array{nullptr, nullptr, parseArray(messageText)}; }

// One handedToModel signal. The payload is kept as JSON text so that a row can state it as a plain
// string; a missing payload reads "null".
struct Handed {
  QString call;
  QString payload;
};

}  // namespace

// Builds a state directly on a controller that was never asked to log in and feeds it hand-made
// frames. Each test then looks at what comes out: the state returned, the handedToModel signal,
// the model, the clock or the waiters queued in the state. Peer frames go in through dispatch,
// events of the link through dispatchEvent, and the difference matters because the same words mean
// a loss only in the second.
class TstConnectionState : public QObject {
  Q_OBJECT
 private Q_SLOTS:
  void init();
  void routingKey_data();
  void routingKey();
  void pushRouting_data();
  void pushRouting();
  void siteRequestsAreWrappedAndRepliesUnwrapped();
  void timePushSetsTheClock();
  void aPointListIsTakenOutOfItsFrame();
  void repliesGoToTheOldestWaiterOfTheirKey();
  void leavingTheStateFailsWaitersOnALaterTurn();

 private:
  std::unique_ptr<ZelmoController> makeController();

  // The controllers work on these three objects themselves, not on copies: timePushSetsTheClock
  // reads the pushed time from m_clock. They must outlive each controller, which holds because the
  // tests keep theirs in local variables.
  LogoutReason m_reason;
  DateTimeInfo m_clock;
  LocalSettings m_preferences;
};

// Qt Test runs this before each test function and each data row. The fixture object lives through
// the whole run, so a logout reason set by one row would otherwise be seen by the next.
void TstConnectionState::init() { m_reason.set(QString()); }

// Makes a controller with just enough identity to carry a state. No login is called, so the state
// under test is the one the test makes itself.
std::unique_ptr<ZelmoController> TstConnectionState::makeController() {
  ZelmoController::Identity id;
  id.macaddr = "00:11:22:33:44:55";
  id.ipaddr = zelmo::test::loopbackHost(2, 1);
  id.model = "none";
  return std::make_unique<ZelmoController>(id, m_reason, m_clock, m_preferences);
}

// A key is the word followed by the sub-command, without a separator: "group" and "get_groups"
// give "groupget_groups". A site's message puts the site in brackets in front of the inner key. An
// empty key means that the message can answer no request.
void TstConnectionState::routingKey_data() {
  QTest::addColumn<QString>("message");
  QTest::addColumn<QString>("key");
  QTest::newRow("single command") << R"(["op", {"p1": {"stat": "on"}}])"
                                  << "op";
  QTest::newRow("family") << R"(["group", ["get_groups", {}]])"
                          << "groupget_groups";
  // The message has the same shape as the family above, yet its sub-command is left out of the
  // key. Requests and replies of this word share one queue whatever the sub-command.
  QTest::newRow("em_stop waits under its word") << R"(["em_stop", ["get_program", {}]])"
                                                << "em_stop";
  QTest::newRow("rt_en reply") << R"(["rt_en", ["get_data", {}]])"
                               << "rt_enget_data";
  // A site's reply waits under a key of that site: another site's reply never takes it.
  QTest::newRow("site reply") << R"(["msm", ["s1", ["schedule", ["get_program", {}]]]])"
                              << "msm[s1]scheduleget_program";
  // Within a site the inner message follows its own rule: a command whose payload is an object
  // adds only its word, so the key ends after "get_favorite".
  QTest::newRow("site single command") << R"(["msm", ["s1", ["get_favorite", {}]]])"
                                       << "msm[s1]get_favorite";
  // A number as site gives no key at all, while the null in the next row stands for the manager
  // itself and gives "msm". The two must not be treated alike.
  QTest::newRow("site that is no text") << R"(["msm", [7, ["get_favorite", {}]]])"
                                        << "";
  QTest::newRow("manager's own") << R"(["msm", [null, ["controller_info", {}]]])"
                                 << "msm";
  QTest::newRow("family without payload") << R"(["scene"])"
                                          << "scene";
  // A sub-command that cannot be read as text is left out, and the key falls back to the word
  // alone, as it does without a payload.
  QTest::newRow("family, sub-command not text") << R"(["scene", [5]])"
                                                << "scene";
  // Unlike a bare "scene", a bare "msm" has no key: without the inner part nobody can tell whether
  // a site or the manager sent it.
  QTest::newRow("msm without payload") << R"(["msm"])"
                                       << "";
  QTest::newRow("msm, site without message") << R"(["msm", ["s1"]])"
                                             << "";
  QTest::newRow("word not text") << R"([7, {}])"
                                 << "";
}

void TstConnectionState::routingKey() {
  QFETCH(QString, message);
  QFETCH(QString, key);
  QCOMPARE(QString::fromStdString(ConnectionState::routingKey(parseArray(message))), key);
}

// The first two columns choose the state and the way in. Each row then fixes both effects, the
// handover and the change of state, so a row with three empty texts states that the message is
// ignored.
void TstConnectionState::pushRouting_data() {
  QTest::addColumn<bool>("ready");
  QTest::addColumn<bool>("event");  // an event of the link itself; otherwise a peer's frame
  QTest::addColumn<QString>("message");
  QTest::addColumn<QString>("call");     // "" when nothing goes to the model
  QTest::addColumn<QString>("payload");  // the JSON text handed over
  QTest::addColumn<QString>("next");     // the next state's name, "" to stay

  QTest::newRow("ready: cos") << true << false << R"(["cos", {"p1": {"stat": "on"}}])"
                              << "cos"
                              << R"({"p1":{"stat":"on"}})"
                              << "";
  // A push without a payload is still handed over, with null in its place, so whatever takes "cos"
  // must cope with null.
  QTest::newRow("ready: cos without payload") << true << false << R"(["cos"])"
                                              << "cos"
                                              << "null"
                                              << "";
  // Only the inner word "cos" makes an rt_en message a push. It goes over under a call name of its
  // own, "rte_cos", and without the outer wrapping, which keeps it apart from the plain "cos"
  // above.
  QTest::newRow("ready: energy push") << true << false << R"(["rt_en", ["cos", {"m1": {"kwh": 2}}]])"
                                      << "rte_cos"
                                      << R"({"m1":{"kwh":2}})"
                                      << "";
  QTest::newRow("ready: other rt_en is a reply") << true << false << R"(["rt_en", ["get_data", {}]])"
                                                 << ""
                                                 << ""
                                                 << "";
  // Point values of a site are dropped while no site is entered. The site_stat of the next row is
  // taken all the same, even from a site that was never entered.
  QTest::newRow("ready: site cos without an entered site") << true << false << R"(["msm", ["s1", ["cos", {"p1": {}}]]])"
                                                           << ""
                                                           << ""
                                                           << "";
  QTest::newRow("ready: site state of any site")
      << true << false << R"(["msm", ["s9", ["site_stat", {"s9": {"err": 1}}]]])"
      << "updateSiteState"
      << R"({"s9":{"err":1}})"
      << "";
  QTest::newRow("ready: site frame with a number as site") << true << false << R"(["msm", [3, ["cos", {}]]])"
                                                           << ""
                                                           << ""
                                                           << "";
  QTest::newRow("ready: loss") << true << true << R"(["connection_closed", "local"])"
                               << ""
                               << ""
                               << "waiting";
  // The same words from the peer are frames: nothing the peer sends drops the login.
  QTest::newRow("ready: a peer's connection_closed") << true << false << R"(["connection_closed", "local"])"
                                                     << ""
                                                     << ""
                                                     << "";
  QTest::newRow("preparing: a peer's connection_closed") << false << false << R"(["connection_closed", "local"])"
                                                         << ""
                                                         << ""
                                                         << "";
  // An error event alone does not end the state. Only connection_closed leads to "waiting", so an
  // error followed by a close counts as one loss.
  QTest::newRow("ready: link error") << true << true << R"(["connection_err", "boom"])"
                                     << ""
                                     << ""
                                     << "";
  QTest::newRow("preparing: point list") << false << false << R"(["mplist", {"p1": {}}])"
                                         << "createPointList"
                                         << R"({"p1":{}})"
                                         << "";
  QTest::newRow("preparing: groups") << false << false << R"(["group", ["get_groups", {"g1": {}}]])"
                                     << "handleGroupData"
                                     << R"(["get_groups",{"g1":{}}])"
                                     << "";
  // The scenes are the last part of the loading: this row hands its data over and changes the
  // state in one step. The group row before it hands over data too but stays, so the order of the
  // replies decides when loading is done.
  QTest::newRow("preparing: scenes end it") << false << false << R"(["scene", ["get_scenes", {}]])"
                                            << "handleSceneData"
                                            << R"(["get_scenes",{}])"
                                            << "login";
  // With a manager the site list ends the loading instead of the scenes. The null site marks the
  // manager's own message, and the list is handed over without the two layers around it.
  QTest::newRow("preparing: site list ends it") << false << false << R"(["msm", [null, ["site_list", {"s1": {}}]]])"
                                                << "createSiteList"
                                                << R"({"s1":{}})"
                                                << "login";
  // The same kind of push is applied in the ready state; while preparing it is dropped.
  QTest::newRow("preparing: site push not applied") << false << false << R"(["msm", ["s1", ["site_stat", {}]]])"
                                                    << ""
                                                    << ""
                                                    << "";
  QTest::newRow("preparing: cos applied") << false << false << R"(["cos", {"p2": {"sp": 25.5}}])"
                                          << "cos"
                                          << R"({"p2":{"sp":25.5}})"
                                          << "";
  QTest::newRow("preparing: second login reply ignored") << false << false << R"(["login", {"result": "OK"}])"
                                                         << ""
                                                         << ""
                                                         << "";
  QTest::newRow("preparing: loss") << false << true << R"(["connection_closed", "cloud"])"
                                   << ""
                                   << ""
                                   << "waiting";
  // The third place of the frame holds an empty array here, so the state must check for a word
  // before it reads one.
  QTest::newRow("preparing: frame without message") << false << false << R"([])"
                                                    << ""
                                                    << ""
                                                    << "";
}

// Runs one message through a fresh state. The signal is delivered directly within the same thread,
// so the handovers are already collected when the dispatch call returns.
void TstConnectionState::pushRouting() {
  QFETCH(bool, ready);
  QFETCH(bool, event);
  QFETCH(QString, message);
  QFETCH(QString, call);
  QFETCH(QString, payload);
  QFETCH(QString, next);

  auto conn = makeController();
  std::vector<Handed> handed;
  connect(conn.get(), &ZelmoController::handedToModel, this, [&](const QString& c, const bj::value& p) {
    handed.push_back({c, json::writeQ(p)});
  });
  // The state works on *conn and is declared after it, so it is destroyed first.
  std::unique_ptr<ConnectionState> state;
  if (ready)
    state = std::make_unique<StateReady>(*conn);
  else
    state = std::make_unique<StatePreparing>(*conn);

  // A named variable, since dispatch may take the payload out of the frame it is given.
  bj::array frame = frameOf(message);
  auto result = event ? state->dispatchEvent(frame, nullptr) : state->dispatch(frame, nullptr);
  if (call.isEmpty()) {
    QVERIFY(handed.empty());
  } else {
    // Exactly one handover is allowed; a message applied twice would fail here before its content
    // is compared.
    QCOMPARE(handed.size(), size_t(1));
    QCOMPARE(handed[0].call, call);
    QCOMPARE(handed[0].payload, payload);
  }
  // No returned state means that the current one stays, which is compared as an empty text.
  QCOMPARE(result ? result->name() : QString(), next);
  // A loss schedules the next attempt instead of reconnecting at once.
  QCOMPARE(conn->reconnectPending(), next == QLatin1String("waiting"));
}

// Checks that wrapping a request, computing its key and routing the reply agree with each other.
// If one of them changed alone, a site's reply would no longer find its request.
void TstConnectionState::siteRequestsAreWrappedAndRepliesUnwrapped() {
  const bj::array request = parseArray(R"(["get_favorite"])");
  QCOMPARE(json::writeQ(ZelmoController::wrapForSite(request, "S")), QString(R"(["msm",["S",["get_favorite"]]])"));
  // The request waits under its own key, and the site's reply is routed under the same one.
  const bj::array reply = parseArray(R"(["msm",["S",["get_favorite",{"device":[]}]]])");
  // Both sides give "msm[S]get_favorite": one is built from the site and the request's own key,
  // the other is read from the reply.
  QCOMPARE(ZelmoController::siteReplyKey("S", ZelmoController::replyKey(request)), ConnectionState::routingKey(reply));
  QVERIFY(ConnectionState::routingKey(reply) !=
          ConnectionState::routingKey(parseArray(R"(["msm",["T",["get_favorite",{"device":[]}]]])")));
  const auto inner = ZelmoController::unwrapSiteReply(reply);
  QVERIFY(inner);
  QCOMPARE(json::writeQ(*inner), QString(R"(["get_favorite",{"device":[]}])"));
  // Three messages that cannot be unwrapped: one without the msm word, one with a site but no
  // inner message, and one whose inner message is text instead of an array.
  QVERIFY(!ZelmoController::unwrapSiteReply(parseArray(R"(["get_favorite",{}])")));
  QVERIFY(!ZelmoController::unwrapSiteReply(parseArray(R"(["msm",["S"]])")));
  QVERIFY(!ZelmoController::unwrapSiteReply(parseArray(R"(["msm",["S","text"]])")));
}

void TstConnectionState::timePushSetsTheClock() {
  auto conn = makeController();
  StateReady ready(*conn);
  auto take = [&ready](const QString& message) {
    bj::array frame = frameOf(message);
    ready.dispatch(frame, nullptr);
  };
  take(R"(["time", {"date": "2024-03-05", "time": "07:08:09"}])");
  // The clock is set from two texts, "2024-03-05" and "07:08:09", joined into one value.
  QCOMPARE(m_clock.value(), QDateTime(QDate(2024, 3, 5), QTime(7, 8, 9)));
  // A malformed clock leaves the value as it was.
  take(R"(["time", {"date": 20240306}])");
  take(R"(["time", "now"])");
  // The first bad push has a number as date and no time, the second is no object at all. Neither
  // may clear the clock or change part of it.
  QCOMPARE(m_clock.value(), QDateTime(QDate(2024, 3, 5), QTime(7, 8, 9)));
}

void TstConnectionState::aPointListIsTakenOutOfItsFrame() {
  auto conn = makeController();
  QString handedList;
  connect(conn.get(), &ZelmoController::handedToModel, this, [&](const QString& c, const bj::value& p) {
    if (c == QLatin1String("createPointList")) handedList = json::writeQ(p);
  });
  StatePreparing preparing(*conn);
  // The stream drops the frame after its listeners: the model takes the list out of it whole,
  // no copy, and the frame is left with the word alone.
  bj::array frame = frameOf(R"(["mplist", {"p1": {"name": "Hall"}}])");
  // The handover happens during this call, so the list must be read in the signal handler;
  // afterwards the frame no longer has it.
  preparing.dispatch(frame, nullptr);
  QCOMPARE(handedList, QString(R"({"p1":{"name":"Hall"}})"));
  // A Boost.JSON value that was moved from is null, which is why the list's place holds null and
  // not a copy of the list.
  QCOMPARE(json::writeQ(frame), QString(R"([null,null,["mplist",null]])"));
  QCOMPARE(conn->model().pointIdList(), QStringList{"p1"});
}

// Replies of a key go to its requests in order; "op" replies are counted.
void TstConnectionState::repliesGoToTheOldestWaiterOfTheirKey() {
  auto conn = makeController();
  StateReady ready(*conn);
  auto first = std::make_shared<ReplyWaiter>();
  auto timedOut = std::make_shared<ReplyWaiter>();
  auto third = std::make_shared<ReplyWaiter>();
  auto other = std::make_shared<ReplyWaiter>();
  // Three waiters queue under one key in this order, and a fourth waits under another key to show
  // that the queues do not hold each other up.
  ready.setReturnStream("groupget_groups", first);
  ready.setReturnStream("groupget_groups", timedOut);
  ready.setReturnStream("groupget_groups", third);
  ready.setReturnStream("get_favorite", other);
  // It ends while it is second in line, so the queue must pass over it when the first waiter is
  // done.
  timedOut->complete(Outcome<bj::array>::unknown(unknown_why::kTimeout));

  auto take = [](std::shared_ptr<ReplyWaiter> w) -> QString {
    // The waiter is a parameter and not a capture: a coroutine keeps its parameters in its own
    // frame, while captures go with the temporary lambda and would be gone when it resumes.
    auto reply = test::await(
        [](std::shared_ptr<ReplyWaiter> w) -> QCoro::Task<Outcome<bj::array>> { co_return co_await *w; }(std::move(w)));
    return reply ? json::writeQ(*reply) : QStringLiteral("timed out");
  };

  auto reply = [&ready](const QString& message) {
    bj::array frame = frameOf(message);
    ready.dispatch(frame, nullptr);
  };

  // Only the first of a key is on the link; a reply before its request went finds nobody.
  QVERIFY(test::await(first->turn()));
  // This waiter has its turn at the same time as the first one, because turns are given per key.
  QVERIFY(test::await(other->turn()));
  reply(R"(["group", ["get_groups", {"n": 0}]])");
  // Having the turn is not enough. Reply 0 came before setSent(), so it cannot belong to this
  // request and is dropped, and the waiter goes on waiting for reply 1.
  QVERIFY(!first->isDone());
  first->setSent();
  other->setSent();
  reply(R"(["group", ["get_groups", {"n": 1}]])");
  QCOMPARE(take(first), QString(R"(["group",["get_groups",{"n":1}]])"));
  // The waiter that timed out takes no reply; the next one in order gets its turn, is sent
  // and takes the next reply.
  QVERIFY(test::await(third->turn()));
  third->setSent();
  reply(R"(["group", ["get_groups", {"n": 2}]])");
  QCOMPARE(take(third), QString(R"(["group",["get_groups",{"n":2}]])"));
  QVERIFY(!other->isDone());
  // A third reply of the key finds nobody and is dropped.
  reply(R"(["group", ["get_groups", {"n": 3}]])");
  // Only the get_favorite waiter is left; the timed-out one no longer counts either.
  QCOMPARE(ready.waitingCount(), size_t(1));
  reply(R"(["get_favorite", {}])");
  QCOMPARE(take(other), QString(R"(["get_favorite",{}])"));
  QCOMPARE(ready.waitingCount(), size_t(0));

  // "op" replies name no request: they are counted in the newest window, one beyond its
  // requests too (it says that its counts are not all its own).
  const auto window = ready.opSent("op");
  // The second request joins the window that is still open, so the window now expects two replies.
  QCOMPARE(ready.opSent("op"), window);
  reply(R"(["op", {"result": "NG"}])");
  reply(R"(["op", {"result": "OK"}])");
  QVERIFY(!window->surplus());
  reply(R"(["op", {"result": "OK"}])");
  // Three replies came for two requests. One NG and one OK fill the window, giving taken 2 and
  // refused 1; the third only sets the surplus mark and leaves the counts alone.
  QCOMPARE(window->requests(), 2);
  QCOMPARE(window->refused(), 1);
  QCOMPARE(window->taken(), 2);
  QVERIFY(window->complete());
  QVERIFY(window->surplus());
  const auto next = ready.opSent("op");
  // A complete window takes no further request, so the next one opens a new window with counts of
  // its own.
  QVERIFY(next != window);
  // A window written off takes no later request.
  next->giveUp();
  QVERIFY(ready.opSent("op") != next);
}

// A waiter must not resume while its state is being left: its continuation could use the
// connection halfway through the change. The test holds the state itself so that it can destroy it
// and look at the waiter in between.
void TstConnectionState::leavingTheStateFailsWaitersOnALaterTurn() {
  auto conn = makeController();
  auto ready = std::make_unique<StateReady>(*conn);
  auto waiter = std::make_shared<ReplyWaiter>();
  ready->setReturnStream("op", waiter);
  bool resumed = false;
  std::optional<Outcome<bj::array>> got;
  // A QCoro task starts at once and runs up to the co_await, so the waiter is already being
  // awaited when the loss arrives. The two results are references to the test's locals.
  auto task = [](std::shared_ptr<ReplyWaiter> w, bool& resumed,
                 std::optional<Outcome<bj::array>>& got) -> QCoro::Task<void> {
    got = co_await *w;
    resumed = true;
  }(waiter, resumed, got);
  auto next = ready->dispatchEvent(frameOf(R"(["connection_closed", "local"])"), nullptr);
  QVERIFY(next);
  // Destroys the old state after the new one was returned. Neither step may run the coroutine;
  // that is left to the event loop, which the QTRY_VERIFY below keeps running.
  ready.reset();
  // The request's continuation does not run inside the state change.
  QVERIFY(!resumed);
  QTRY_VERIFY(resumed);
  QVERIFY(got);
  // The outcome is "unknown" with the reason link_lost, not a refusal: the loss tells nothing
  // about what the peer did with the request.
  QCOMPARE(test::outcomeText(*got), QString("unknown link_lost"));
}

ZELMO_TEST_MAIN(TstConnectionState)

}  // namespace tst_connection_state

#include "tst_connection_state.moc"
