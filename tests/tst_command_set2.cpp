// Command set II against a fake controller: per command family a table whose rows give the
// call, the exact messages the controller received, the controller's replies (one per
// request, in order) and the result the caller gets, all as JSON text. A second group of
// cases needs no controller: refusals made before sending and the answers read from the
// status model.
#include "support/test_main.h"
#include <QTest>
#include <functional>

#include "command_bench.h"
#include "ZelmoLib/commands/billing_commands.h"
#include "ZelmoLib/commands/data_commands.h"
#include "ZelmoPage/global_access.h"
#include "ZelmoLib/json_util.h"
#include "ZelmoLib/link/link_config.h"
#include "ZelmoLib/status/unit_status.h"
#include "ZelmoLib/timing.h"
#include "ZelmoLib/commands/site_commands.h"
#include "ZelmoLib/api/api_impl.h"
#include "ZelmoLib/api/model_reads.h"
#include "ZelmoLib/api/data_model.h"
#include "ZelmoLib/api/account_info.h"
#include "ZelmoLib/connection/zelmo_controller.h"
#include "ZelmoPage/legacy.h"
#include "fixtures/fake_controller.h"
#include "support/test_key.h"
#include "support/loopback.h"
#include "support/outcome_text.h"
#include "support/test_support.h"

namespace tst_command_set2 {

using namespace zelmo;
namespace bj = boost::json;

using namespace std::chrono_literals;

using Call = test::CommandCall;

namespace {

// ---- The fake controller -------------------------------------------------------------------

// Login replies of the account profiles the rows use; "offline" never logs in.
bj::object allFeatures() {
  // The map built here decides what the "admin", "user" and "offline" profiles may call. A command
  // tied to a feature word that is not in this list would answer "not sent no_feature" in the
  // admin rows too, so a new feature word has to be added here before its rows can reach the
  // controller.
  bj::object f;
  for (const char* w : {"group",       "scene",       "schedule",  "interlock",   "change_over",  "em_stop", "qor",
                        "qor_billing", "err_report",  "op_report", "trend_graph", "energy_graph", "history", "iaq_mon",
                        "layout",      "unit_manage", "rt_energy", "rc_proh",     "sp_range",     "setback"})
    f[w] = true;
  return f;
}

// Starts from an administrator's reply and changes one thing per profile. "user" differs in the
// class alone, so its rows test rights; "bare" keeps the Admin class but has an empty feature map,
// so its rows test features. A name not tested for here, "admin" included, gets class Admin with
// the full feature map.
bj::object loginReply(const QString& profile) {
  bj::object reply{{"result", "OK"}, {"class", "Admin"}, {"id", "acc1"}, {"auth", bj::object{}}, {"temp_unit", "C"}};
  if (profile == QLatin1String("user")) reply["class"] = "User";
  if (profile == QLatin1String("bare")) {
    reply["functions"] = bj::object{};
  } else if (profile == QLatin1String("billing")) {
    // "qor" is present but false, so a QOR command that goes out under this profile was let
    // through by "qor_billing" alone.
    reply["functions"] = bj::object{{"qor_billing", true}, {"qor", false}};
  } else {
    reply["functions"] = allFeatures();
  }
  return reply;
}

// Loopback addresses 127.B.5.N: our discovery socket at 10 (nobody answers at 11), one
// fake controller per account profile from 20 on, and 29 where no controller listens.
QHostAddress loopback(int n) { return zelmo::test::loopbackAddress(5, n); }

// The words of the commands these tables send; the fake answers them from the row's replies.
bool isRowWord(const QString& word) {
  // Login, point list, group and scene requests are deliberately not in this list. The fake
  // answers them from its fixed script, and takeReceived leaves them out, so they neither use up a
  // row's replies nor appear in its expected messages. A command family with a new first word must
  // be added here, or its requests go unanswered and unrecorded.
  static const QStringList words{"data", "bill", "msm", "unit_manage", "read_json", "save_json"};
  return words.contains(word);
}

// One fake controller and one connection logged in to it with a profile's login reply.
struct Rig {
  // The order of the two members matters: members are destroyed in reverse, so the connection goes
  // first and the controller it talks to is still there while it closes.
  std::unique_ptr<fixtures::FakeController> ctrl;
  std::unique_ptr<ZelmoController> conn;
};

// The fake controllers of the profiles. Each answers the requests of a row with the row's
// replies, one per request in order, and records what it receives.
class Bench {
 public:
  // Sets process-wide state (key, discovery addresses, intervals), so it runs from initTestCase
  // before the first connection is built. The result is true on every path; the caller's check
  // stays valid if a step that can fail is added.
  bool start() {
    rsys().localSettings.privateKey = test::testPrivateKeyPem();
    auto& config = LinkConfig::current();
    config.discoveryAddress = loopback(10);
    config.broadcastTarget = loopback(11).toString();
    auto& t = Timing::current();
    // The intervals are cut to tens of milliseconds so that the tests do not wait out periods
    // meant for real use.
    t.addressRefresh = 30ms;
    t.reconnectShort = 40ms;
    t.reconnectMedium = 60ms;
    t.reconnectLong = 80ms;
    return true;
  }

  // The connection of the profile, logged in on first use; null when the login failed.
  ZelmoController* controllerFor(const QString& profile) {
    // The index operator creates an empty rig for a profile seen for the first time. A std::map
    // keeps references valid when other profiles are added, so `rig` can be held through the login
    // below. When an earlier attempt failed, `conn` is null and the whole setup runs again with a
    // new fake on the next address.
    Rig& rig = m_rigs[profile];
    if (rig.conn) return rig.conn.get();
    const bool offline = profile == QLatin1String("offline");
    ZelmoController::Identity id;
    id.model = QStringLiteral("alder");
    // The offline profile gets a connection on which login is not called, and no fake controller.
    // Since `ctrl` stays null, takeReceived reports an empty list for it, which is what the "[]"
    // in the offline rows is compared with.
    if (offline) {
      id.macaddr = QStringLiteral("02:00:00:05:00:29");
      id.ipaddr = loopback(29).toString();
      rig.conn = std::make_unique<ZelmoController>(id, rsys().logoutReason, rsys().dateTimeInfo, rsys().localSettings);
      return rig.conn.get();
    }
    // The counter is raised here and read again for the MAC, so the first profile used listens on
    // host number 20 and has a MAC ending in 21. The four profiles that log in take 20 to 23,
    // which stays clear of 29, the number kept for the offline profile. Failed attempts use up
    // numbers as well.
    rig.ctrl = std::make_unique<fixtures::FakeController>(loopback(m_nextAddress++));
    auto& ctrl = *rig.ctrl;
    ctrl.identity().mac = QStringLiteral("02:00:00:05:00:%1").arg(m_nextAddress, 2, 10, QLatin1Char('0'));
    bj::object login = ctrl.loginOk();
    // The profile's fields are laid over the fake's standard login reply: a key found in both
    // takes the profile's value, and the standard reply's other fields stay as they are.
    for (const auto& [key, value] : loginReply(profile)) login[key] = value;
    // These scripted answers serve the requests that are not row words: the login itself, then the
    // point list, groups and scenes. The point list is the same text that runRow loads again
    // before each row, while groups and scenes come back empty.
    ctrl.script().on("login", fixtures::Steps{fixtures::Step::reply(bj::array{"login", login})});
    ctrl.script().on("mplist", fixtures::Steps{fixtures::Step::reply(bj::array{"mplist", pointList()})});
    ctrl.script().on("group", "get_groups",
                     fixtures::Steps{fixtures::Step::reply(bj::array{"group", bj::array{"get_groups", bj::object{}}})});
    ctrl.script().on("scene", "get_scenes",
                     fixtures::Steps{fixtures::Step::reply(bj::array{"scene", bj::array{"get_scenes", bj::object{}}})});
    // Takes the front reply for each request with a row word, so the order of the replies column
    // is the order of the requests. When the list has run out, or the word is not a row word, no
    // step is returned and the fake stays silent. The lambda holds `this`, so the Bench must stay
    // at one address while its controllers live; the test class keeps it behind a unique_ptr.
    ctrl.script().otherwise([this](const fixtures::Received& r) -> fixtures::Steps {
      if (!isRowWord(r.word()) || m_replies.empty()) return {};
      // The reply is copied before the erase, which destroys the element that front() refers to.
      bj::value next = m_replies.front();
      m_replies.erase(m_replies.begin());
      return {fixtures::Step::reply(next.is_array() ? next.get_array() : bj::array{})};
    });
    // The MAC and address handed to the connection are read back from the fake afterwards, so both
    // sides use the same values.
    if (!ctrl.listen()) return nullptr;
    id.macaddr = ctrl.identity().mac;
    id.ipaddr = ctrl.ip();
    rig.conn = std::make_unique<ZelmoController>(id, rsys().logoutReason, rsys().dateTimeInfo, rsys().localSettings);
    // Waits until the login has finished. On failure the connection is dropped, so a later row of
    // the same profile starts over instead of being given one that is not logged in, and the null
    // result makes runRow fail with its own message.
    if (!test::await(rig.conn->login(QStringLiteral("user1"), QStringLiteral("Bench-Passw0rd")))) {
      rig.conn.reset();
      return nullptr;
    }
    return rig.conn.get();
  }

  // Replaces the whole list, so replies that the previous row did not use cannot answer this row's
  // requests. There is one list for all profiles, which works because rows run one after another.
  void replyWith(const bj::array& replies) { m_replies = replies; }

  // The messages the profile's controller received since the last call, as a JSON list.
  QString takeReceived(const QString& profile) {
    // Filters by row word for the returned list but clears everything the fake recorded, so login
    // traffic is dropped too. Reading is therefore destructive: a second call right after the
    // first gives "[]".
    Rig& rig = m_rigs[profile];
    bj::array messages;
    if (rig.ctrl) {
      for (const auto& r : rig.ctrl->received())
        if (isRowWord(r.word())) messages.push_back(r.message);
      rig.ctrl->clearReceived();
    }
    return json::writeQ(messages);
  }

 private:
  // Only declared here, because its definition needs the kPoints text further down.
  static bj::object pointList();

  std::map<QString, Rig> m_rigs;
  // Shared by the fakes of all profiles and consumed from the front while a call runs.
  bj::array m_replies;
  int m_nextAddress = 20;
};

// ---- Results as JSON values, so that every row compares one text -----------------------------

bj::value toValue(const bj::object& o) { return o; }
// The overloads below cover the result types of the commands in these tables. A command that
// returns another type needs its own overload, placed above the Outcome template.
bj::value toValue(const bj::array& a) { return a; }
bj::value toValue(const QStringList& l) { return json::fromStringList(l); }
bj::value toValue(const QString& s) { return json::fromQ(s); }
// A command that succeeds without a value shows as `true` in the result column, which keeps it
// apart from the quoted text of a refusal.
bj::value toValue(Done) { return true; }
// An outcome: its value when answered, else its kind and word ("refused NG").
template <class T>
bj::value toValue(const Outcome<T>& outcome) {
  // The overload for the contained value is looked up from here, so those overloads must stand
  // above this template: for a type such as QString, argument-dependent lookup would not search
  // this namespace. The second branch is wrapped in bj::value to give both branches one type. A
  // refusal becomes a JSON string, hence the quotes in expected texts such as "\"refused NG\"".
  return outcome ? toValue(*outcome) : bj::value(json::toStd(test::outcomeText(outcome)));
}

// Turns a command's task into one that yields JSON, so that commands with different result types
// fit the one Call column. The task is taken by value and so lives in this coroutine's frame until
// it has finished; a reference could dangle once the calling lambda has returned.
template <class T>
QCoro::Task<bj::value> asValue(QCoro::Task<T> task) {
  co_return toValue(co_await std::move(task));
}

// Text that does not parse becomes an empty object without any message, so a typing error in a
// literal shows up later as a comparison that fails, not as a parse error.
bj::object obj(const char* text) { return json::parseObject(text).value_or(bj::object{}); }
// Behaves like obj for lists: text that does not parse, or parses to something other than a list,
// gives an empty list. In a replies column this means that the fake has nothing to answer with.
bj::array arr(const char* text) {
  auto v = json::parse(std::string_view(text));
  return v && v->is_array() ? v->get_array() : bj::array{};
}

// The order and types of the columns must match the values that `row` streams in, and the names
// must match those that runRow fetches.
void addColumns() {
  QTest::addColumn<QString>("profile");
  QTest::addColumn<Call>("call");
  QTest::addColumn<QString>("frames");   // JSON array of the messages the controller must receive
  QTest::addColumn<QString>("replies");  // JSON array of its replies, one per request
  QTest::addColumn<QString>("result");
}

// The frames and result texts are compared character by character with serialized JSON, so key
// order, number form and the absence of spaces count. Write 22 where the value is 22, and keep the
// keys in the order in which the command builds them.
void row(const char* name, const char* profile, Call call, const QString& frames, const QString& replies,
         const QString& result) {
  QTest::newRow(name) << QString::fromLatin1(profile) << call << frames << replies << result;
}

// An outcome as one JSON value (see `toValue`).
template <class T>
QCoro::Task<bj::value> asOutcome(QCoro::Task<Outcome<T>> task) {
  co_return toValue(co_await std::move(task));
}

// QOR point ids q000, q001, ... as a JSON list.
QString qorIds(int from, int count) {
  // The number is padded to three digits: qorIds(64, 2) gives ["q064","q065"]. It must name points
  // exactly as qorPoints does, since one builds the expected message and the other the call's
  // argument.
  QStringList ids;
  for (int i = from; i < from + count; ++i) ids << QStringLiteral("\"q%1\"").arg(i, 3, 10, QLatin1Char('0'));
  return "[" + ids.join(',') + "]";
}

QStringList qorPoints(int count) {
  QStringList ids;
  for (int i = 0; i < count; ++i) ids << QStringLiteral("q%1").arg(i, 3, 10, QLatin1Char('0'));
  return ids;
}

// One request for points `from` to `from + count - 1`, so qorFrame(128, 22) covers q128 to q149.
// The dates are those that qorCall passes and have to be changed together with them. The outer
// list is left to the caller, which joins several frames with commas.
QString qorFrame(int from, int count) {
  return QStringLiteral(R"(["data",["get_qor",{"fy":2024,"fm":1,"fd":1,"ty":2024,"tm":2,"td":1,"points":%1}]])")
      .arg(qorIds(from, count));
}

// A good reply for a batch: one record for its first point.
QString qorReply(int first) {
  return QStringLiteral(R"(["data",["get_qor",{"result":"OK","data":{"q%1":[["202401010000",1,2,3,4,5]]}}]])")
      .arg(first, 3, 10, QLatin1Char('0'));
}

const QString kQorNg = R"(["data",["get_qor",{"result":"NG"}]])";

// The count is captured by value because the returned call runs long after this function has
// ended.
Call qorCall(int count) {
  return [count](ZelmoController& c) {
    return asOutcome(c.billing().getQorData(QDate(2024, 1, 1), QDate(2024, 2, 1), qorPoints(count)));
  };
}

// ---- The point list, groups and scenes the model-backed cases use -----------------------------

const char* kPoints = R"({
  "t1": {"name":"Temp 1","type":"Sensor","usage":"temp","icon":"thermo"},
  "c1": {"name":"CO2 1","type":"Sensor","usage":"co2"},
  "ac1": {"name":"AC 1","type":"Ac","icon":"ac"}})";

// This is the list sent at login and, through the same kPoints text, the one runRow restores.
// "ac1" has a name and an icon but no usage, and "c1" has a usage but no icon; later cases depend
// on both gaps.
bj::object Bench::pointList() { return obj(kPoints); }

// "t1" is in kPoints and "old9" is not, so the document holds one entry the model can describe and
// one it cannot. "Lobby" is an empty room. Rooms receive their keys in document order: Office is
// iaq1 and Lobby is iaq2.
const char* kIaqDocument = R"({"Office":[{"id":"t1","type":"temp","threshold_yellow":26,"threshold_red":28},
                                          {"id":"old9","type":"co2","threshold_yellow":1000,"threshold_red":1500}],
                               "Lobby":[]})";

}  // namespace

// Qt Test pairs each `x` with `x_data` by name, calls the data function first and then runs `x`
// once per row. The bodies just call runRow, so a new command family needs a table and a one-line
// slot. The slots in the second group build their own controller and do not use the Bench.
class TstCommandSet2 : public QObject {
  Q_OBJECT
 private Q_SLOTS:
  void initTestCase();
  void cleanupTestCase();

  void dataQueries_data();
  void dataQueries() { runRow(); }
  void qorBatches_data();
  void qorBatches() { runRow(); }
  void energyGrids_data();
  void energyGrids() { runRow(); }
  void qorSettings_data();
  void qorSettings() { runRow(); }
  void multiSite_data();
  void multiSite() { runRow(); }
  void guestRooms_data();
  void guestRooms() { runRow(); }
  void airQualityRooms_data();
  void airQualityRooms() { runRow(); }

  // Without a controller.
  void notLoggedInGivesFailureValues();
  void refusedBeforeSending();
  void siteInfoFromTheSiteList();
  void deleteUnitKnowsOnlyHeldUnits();
  void airQualityWritesNeedARead();
  void layoutConversionReadsTheCurrentConnection();

 private:
  // Declared outside the slots section because Qt Test runs private slots as test functions, and
  // this one has no table of its own.
  void runRow();

  // Declared before the bench so that it is destroyed after it: the temporary directory is removed
  // with this object, when the connections are already gone.
  std::unique_ptr<QTemporaryDir> m_env;
  std::unique_ptr<Bench> m_bench;
};

void TstCommandSet2::initTestCase() {
  // The isolation comes first, so that the settings touched by the next lines are already those of
  // the test environment. The returned directory object has to be kept, because destroying it
  // deletes the directory.
  m_env = test::isolateEnvironment("command-set-2");
  displayLocale().language = QStringLiteral("EN");
  m_bench = std::make_unique<Bench>();
  // When this check fails, Qt Test skips all the test functions, so no row runs against a
  // half-prepared bench.
  QVERIFY(m_bench->start());
}

void TstCommandSet2::cleanupTestCase() {
  m_bench.reset();
  // Also needed after a failure: QCOMPARE returns from the function at once, so
  // layoutConversionReadsTheCurrentConnection may stop before its own reset and leave its
  // connection set as the current one.
  rsys().setCurrent(nullptr);
}

// Runs one row in a fixed order: get the connection, reset the model, discard old messages, load
// the replies, run the call, then compare. The result is compared before the messages, so when
// both differ the report shows the result. Messages left behind by a row that failed there are
// discarded at the start of the next row of that profile.
void TstCommandSet2::runRow() {
  QFETCH(QString, profile);
  QFETCH(Call, call);
  QFETCH(QString, frames);
  QFETCH(QString, replies);
  QFETCH(QString, result);

  ZelmoController* c = m_bench->controllerFor(profile);
  QVERIFY2(c, "no login to the fake controller");
  // Every row starts from the same status model: the point list, no sites, no units.
  c->createPointList(obj(kPoints));
  c->createSiteList(bj::object{});
  // The connection is shared by all rows of a profile, so units pushed by one row would otherwise
  // appear in the next one's list. Air-quality rooms are not reset here; the rows of that table
  // load them as their first step.
  ApiImpl::of(*c).model().unitRegistry().clear();
  // The return value is ignored on purpose. This empties the record of login traffic and earlier
  // rows, so the comparison at the end sees what this call sent and nothing else.
  m_bench->takeReceived(profile);
  m_bench->replyWith(arr(qPrintable(replies)));
  // `call` is a local that lives until the wait is over. Calls that are capturing coroutines read
  // their captures from it while they run, so it must not be a temporary.
  const bj::value got = test::await(call(*c));
  QCOMPARE(json::writeQ(got), result);
  QCOMPARE(m_bench->takeReceived(profile), frames);
}

// ---- Data queries ---------------------------------------------------------------------------

void TstCommandSet2::dataQueries_data() {
  addColumns();

  // Fifteen minutes, from 08:00 to 08:15, for two points. The expected grid has five-minute steps
  // and excludes the end: 08:00, 08:05 and 08:10.
  const Call trend = [](ZelmoController& c) {
    return asValue(c.data().getTrendData(QDateTime(QDate(2024, 1, 15), QTime(8, 0)),
                                         QDateTime(QDate(2024, 1, 15), QTime(8, 15)),
                                         arr(R"([["t1","temp"],["ac1","sp"]])")));
  };
  const QString trendFrame =
      R"([["data",["get_trend",{"fy":2024,"fm":1,"fd":15,"fh":8,"fmin":0,"ty":2024,"tm":1,"td":15,"th":8,"tmin":15,)"
      R"("points":[["t1","temp"],["ac1","sp"]]}]]])";
  // Follows the reply onto the grid. The value at 08:05 takes its slot, the one at 08:07 lies
  // between slots and is dropped, and the 08:10 entry is accepted although its time is a number,
  // which is kept in that form. Slots without a value are null, as is the whole of ac1. "hum" and
  // "x9" were not asked for and do not appear in the result.
  row("trend on the grid", "admin", trend, trendFrame,
      R"([["data",["get_trend",{"result":"OK","data":{"t1":{"temp":[["202401150805",21.5],["202401150807",9],)"
      R"([202401150810,22]],"hum":[["202401150800",40]]},"x9":{"temp":[["202401150800",1]]}}}]]])",
      R"({"t1":{"temp":[["202401150800",null],["202401150805",21.5],[202401150810,22]]},)"
      R"("ac1":{"sp":[["202401150800",null],["202401150805",null],["202401150810",null]]}})");
  row("trend NG", "admin", trend, trendFrame, R"([["data",["get_trend",{"result":"NG"}]]])", "\"refused NG\"");
  // An OK without "data" is told apart from a refusal: the controller's own word NG is passed on,
  // while an answer of the wrong shape gets the word bad_reply.
  row("trend without data", "admin", trend, trendFrame, R"([["data",["get_trend",{"result":"OK"}]]])",
      "\"refused bad_reply\"");
  row("trend without the feature", "bare", trend, "[]", "[]", "\"not sent no_feature\"");
  // Without a login no feature is known: nothing is sent.
  row("trend not logged in", "offline", trend, "[]", "[]", "\"not sent no_feature\"");

  const Call trendList = [](ZelmoController& c) { return asValue(c.data().getPointListTrend()); };
  const QString trendListFrame = R"([["data",["trend_point_list"]]])";
  // A successful answer here is a plain list with no "result" around it. The controller sends a
  // map in its place to refuse, as the next row shows.
  row("trend points", "user", trendList, trendListFrame, R"([["data",["trend_point_list",[["t1","temp"]]]]])",
      R"([["t1","temp"]])");
  row("trend points refused", "admin", trendList, trendListFrame, R"([["data",["trend_point_list",{"result":"NG"}]]])",
      "\"refused NG\"");
  row("trend points without the feature", "bare", trendList, "[]", "[]", "\"not sent no_feature\"");

  const Call qorList = [](ZelmoController& c) { return asOutcome(c.billing().getPointListQor()); };
  const QString qorListFrame = R"([["data",["qor_point_list"]]])";
  // The 2 is not a string and is dropped, while the rest of the list is kept. One odd entry does
  // not spoil the answer.
  row("QOR points", "admin", qorList, qorListFrame, R"([["data",["qor_point_list",["q1",2,"q3"]]]])", R"(["q1","q3"])");
  row("QOR points with billing only", "billing", qorList, qorListFrame, R"([["data",["qor_point_list",["q1"]]]])",
      R"(["q1"])");
  row("QOR points refused", "admin", qorList, qorListFrame, R"([["data",["qor_point_list",{"result":"NG"}]]])",
      R"("refused NG")");
  // A map without "result" is neither a list nor a refusal with a word, so it counts as bad_reply
  // and not as NG.
  row("QOR points not a list", "admin", qorList, qorListFrame, R"([["data",["qor_point_list",{"q1":1}]]])",
      R"("refused bad_reply")");
  row("QOR points without the features", "bare", qorList, "[]", "[]", R"("not sent no_feature")");

  const Call daily = [](ZelmoController& c) {
    return asValue(c.data().getDailyOpReportData(QDate(2024, 3, 5), QStringList{"ac1"}));
  };
  // The command words name the step of the data, not the length of the report: a day's report asks
  // for hourly_op_time, a month's for daily_op_time and a year's for monthly_op_time. A single day
  // is sent as year, month and day, while a range is sent as fy, fm, fd and ty, tm, td.
  const QString dailyFrame = R"([["data",["hourly_op_time",{"year":2024,"month":3,"day":5,"points":["ac1"]}]]])";
  row("daily operation time", "user", daily, dailyFrame,
      R"([["data",["hourly_op_time",{"result":"OK","data":{"ac1":[0,3600]}}]]])", R"({"ac1":[0,3600]})");
  row("daily operation time NG", "admin", daily, dailyFrame, R"([["data",["hourly_op_time",{"result":"NG"}]]])",
      "\"refused NG\"");
  row("daily operation time without data", "admin", daily, dailyFrame,
      R"([["data",["hourly_op_time",{"result":"OK"}]]])", "\"refused bad_reply\"");
  row("daily operation time without the feature", "bare", daily, "[]", "[]", "\"not sent no_feature\"");

  const Call monthly = [](ZelmoController& c) {
    return asValue(c.data().getMonthlyOpReportData(QDate(2024, 1, 16), QDate(2024, 2, 16), QStringList{"ac1"}));
  };
  row("monthly operation time", "admin", monthly,
      R"([["data",["daily_op_time",{"fy":2024,"fm":1,"fd":16,"ty":2024,"tm":2,"td":16,"points":["ac1"]}]]])",
      R"([["data",["daily_op_time",{"result":"OK","data":{"ac1":{"20240116":60}}}]]])", R"({"ac1":{"20240116":60}})");
  const Call yearly = [](ZelmoController& c) {
    return asValue(c.data().getYearlyOpReportData(QDate(2023, 4, 1), QDate(2024, 3, 31), QStringList{"ac1"}));
  };
  row("yearly operation time", "admin", yearly,
      R"([["data",["monthly_op_time",{"fy":2023,"fm":4,"fd":1,"ty":2024,"tm":3,"td":31,"points":["ac1"]}]]])",
      R"([["data",["monthly_op_time",{"result":"OK","data":{"ac1":{"202304":7}}}]]])", R"({"ac1":{"202304":7}})");
  const Call total = [](ZelmoController& c) { return asValue(c.data().getTotalOpTime(QStringList{"ac1", "t1"})); };
  // The reply has no "result" and is still taken as an answer because "data" is there. No dates
  // are sent for the total.
  row("total operation time", "admin", total, R"([["data",["total_op_time",{"points":["ac1","t1"]}]]])",
      R"([["data",["total_op_time",{"data":{"ac1":99}}]]])", R"({"ac1":99})");

  const Call errDaily = [](ZelmoController& c) { return asValue(c.data().getErrReportDailyData(QDate(2024, 3, 5))); };
  row("daily errors", "admin", errDaily, R"([["data",["daily_error_info",{"year":2024,"month":3,"day":5}]]])",
      R"([["data",["daily_error_info",{"result":"OK","data":{"ac1":{"E01":2}}}]]])", R"({"ac1":{"E01":2}})");
  row("daily errors without the feature", "bare", errDaily, "[]", "[]", "\"not sent no_feature\"");
  const Call errMonthly = [](ZelmoController& c) {
    return asValue(c.data().getErrReportMonthlyData(QDate(2024, 12, 16), QDate(2025, 1, 16)));
  };
  // Each date is split by itself, so the first carries 2024 and the second 2025. An empty "data"
  // map is a valid answer with no errors in it and gives {}, not a refusal.
  row("monthly errors, across the year's end", "admin", errMonthly,
      R"([["data",["monthly_error_info",{"fy":2024,"fm":12,"fd":16,"ty":2025,"tm":1,"td":16}]]])",
      R"([["data",["monthly_error_info",{"result":"OK","data":{}}]]])", "{}");

  const Call history = [](ZelmoController& c) { return asValue(c.data().readHistory(QDate(2024, 3, 5))); };
  const QString historyFrame = R"([["data",["get_history",{"year":2024,"month":3,"day":5}]]])";
  // The entries are passed on as they came, including the mixed types within one entry. As with
  // the trend points, the list itself is the answer.
  row("history", "user", history, historyFrame,
      R"([["data",["get_history",[["202403050800","op","on","ac1",{},"admin"]]]]])",
      R"([["202403050800","op","on","ac1",{},"admin"]])");
  row("history refused", "admin", history, historyFrame, R"([["data",["get_history",{"result":"NG"}]]])",
      "\"refused NG\"");
  row("history without data", "admin", history, historyFrame, R"([["data",["get_history",null]]])",
      "\"refused bad_reply\"");
  row("history without the feature", "bare", history, "[]", "[]", "\"not sent no_feature\"");
  row("history not logged in", "offline", history, "[]", "[]", "\"not sent no_feature\"");
}

void TstCommandSet2::qorBatches_data() {
  addColumns();
  // 150 points make two full batches of 64 (q000 to q063, q064 to q127) and a rest of 22 (q128 to
  // q149), since 64 + 64 + 22 = 150.
  const QString three = "[" + qorFrame(0, 64) + "," + qorFrame(64, 64) + "," + qorFrame(128, 22) + "]";
  row("150 points in 64, 64 and 22", "admin", qorCall(150), three,
      "[" + qorReply(0) + "," + qorReply(64) + "," + qorReply(128) + "]",
      R"({"q000":[["202401010000",1,2,3,4,5]],"q064":[["202401010000",1,2,3,4,5]],"q128":[["202401010000",1,2,3,4,5]]})");
  // Any batch not answered with a map ends the call with its outcome, and the batches after
  // it are not sent.
  row("first batch fails", "admin", qorCall(150), "[" + qorFrame(0, 64) + "]", "[" + kQorNg + "]", R"("refused NG")");
  // The records of the first batch are discarded with the failure: the caller gets the refusal and
  // no partial map that could pass for complete data. The third frame is not in the expected list
  // because it must not go out.
  row("second batch fails", "admin", qorCall(150), "[" + qorFrame(0, 64) + "," + qorFrame(64, 64) + "]",
      "[" + qorReply(0) + "," + kQorNg + "]", R"("refused NG")");
  row("third batch without data", "admin", qorCall(150), three,
      "[" + qorReply(0) + "," + qorReply(64) + R"(,["data",["get_qor",{"result":"OK"}]]])", R"("refused bad_reply")");
  row("third batch not a map", "admin", qorCall(150), three,
      "[" + qorReply(0) + "," + qorReply(64) + R"(,["data",["get_qor",["q128"]]]])", R"("refused bad_reply")");
  // 65 points give one full batch and one with the single point q064. The second reply also
  // carries q000, whose list replaces the one from the first reply instead of being appended to
  // it. The empty list for q064 stays in the result.
  row("later batch wins on equal points", "admin", qorCall(65), "[" + qorFrame(0, 64) + "," + qorFrame(64, 1) + "]",
      "[" + qorReply(0) + R"(,["data",["get_qor",{"data":{"q000":[["x"]],"q064":[]}}]]])",
      R"({"q000":[["x"]],"q064":[]})");
  row("billing only", "billing", qorCall(1), "[" + qorFrame(0, 1) + "]", "[" + qorReply(0) + "]",
      R"({"q000":[["202401010000",1,2,3,4,5]]})");
  // With no points there is no batch to send, and the answer is an empty map that counts as a
  // success.
  row("no points, nothing sent", "admin", qorCall(0), "[]", "[]", "{}");
  row("without the features", "bare", qorCall(150), "[]", "[]", R"("not sent no_feature")");
  // Never logged in: no feature words yet.
  row("not logged in", "offline", qorCall(150), "[]", "[]", R"("not sent no_feature")");
}

void TstCommandSet2::energyGrids_data() {
  addColumns();
  const Call hourly = [](ZelmoController& c) {
    return asValue(c.data().getDailyEnergyData(QDate(2024, 3, 5), QStringList{"m1", "m2"}));
  };
  const QString hourlyFrame = R"([["data",["hourly_meter",{"year":2024,"month":3,"day":5,"points":["m1","m2"]}]]])";
  // One zero per hour of the day, 24 in all: the starting value of a meter that was asked for.
  const QString zeros = "[0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0]";
  // The reply is laid over the zeros one meter at a time. m1 is not in it and keeps its 24 zeros,
  // m2 becomes exactly [1,2] without being filled up, and m9 is added although it was not asked
  // for.
  row("hours: reply replaces, meters not asked for too", "admin", hourly, hourlyFrame,
      R"([["data",["hourly_meter",{"result":"OK","data":{"m2":[1,2],"m9":[3]}}]]])",
      QStringLiteral(R"({"m1":%1,"m2":[1,2],"m9":[3]})").arg(zeros));
  // A failed read is no data, not zero consumption.
  row("hours: failed read", "admin", hourly, hourlyFrame, R"([["data",["hourly_meter",{"result":"NG"}]]])",
      "\"refused NG\"");
  row("hours: without data", "admin", hourly, hourlyFrame, R"([["data",["hourly_meter",{"result":"OK"}]]])",
      "\"refused bad_reply\"");
  row("hours: without the feature", "bare", hourly, "[]", "[]", "\"not sent no_feature\"");

  // The range crosses the end of February in a leap year. The end date is sent as it is but gets
  // no key, so the zero grid holds 28 February, 29 February and 1 March.
  const Call days = [](ZelmoController& c) {
    return asValue(c.data().getMonthlyEnergyData(QDate(2024, 2, 28), QDate(2024, 3, 2), QStringList{"m1", "m2"}));
  };
  const QString daysFrame =
      R"([["data",["daily_meter",{"fy":2024,"fm":2,"fd":28,"ty":2024,"tm":3,"td":2,"points":["m1","m2"]}]]])";
  // Unlike the hourly case, the merge works on single days and drops meters that were not asked
  // for. m1 gets 4.5 for 29 February, its 10 March is added although it lies outside the range,
  // and m9 does not appear. m2 is not in the reply and keeps its three zeros.
  row("days over the month end", "admin", days, daysFrame,
      R"([["data",["daily_meter",{"result":"OK","data":{"m1":{"20240229":4.5,"20240310":1},"m9":{"20240228":1}}}]]])",
      R"({"m1":{"20240228":0,"20240229":4.5,"20240301":0,"20240310":1},"m2":{"20240228":0,"20240229":0,"20240301":0}})");
  row("days: failed read", "admin", days, daysFrame, R"([["data",["daily_meter",{"result":"NG"}]]])", "\"refused NG\"");

  const Call billingMonth = [](ZelmoController& c) {
    return asValue(c.data().getMonthlyEnergyData(QDate(2024, 1, 16), QDate(2024, 2, 16), QStringList{"m1"}));
  };
  QStringList dayKeys;
  // Builds the expected keys for 31 days, 16 in January and 15 in February. The loop stops before
  // 16 February because the end date is excluded.
  for (QDate d(2024, 1, 16); d < QDate(2024, 2, 16); d = d.addDays(1))
    dayKeys << "\"" + d.toString("yyyyMMdd") + "\":0";
  row("days: 16 January to 15 February", "admin", billingMonth,
      R"([["data",["daily_meter",{"fy":2024,"fm":1,"fd":16,"ty":2024,"tm":2,"td":16,"points":["m1"]}]]])",
      R"([["data",["daily_meter",{"data":{}}]]])", "{\"m1\":{" + dayKeys.join(',') + "}}");

  const Call months = [](ZelmoController& c) {
    return asValue(c.data().getYearlyEnergyData(QDate(2023, 12, 20), QDate(2024, 3, 19), QStringList{"m1"}));
  };
  const QString monthsFrame =
      R"([["data",["monthly_meter",{"fy":2023,"fm":12,"fd":20,"ty":2024,"tm":3,"td":19,"points":["m1"]}]]])";
  // A start on day 20 counts from the following month, so 20 December 2023 begins at 202401. With
  // the end in March the grid is 202401, 202402 and 202403, and the reply fills in the 8 for
  // February.
  row("months: day 16 rule over the year", "admin", months, monthsFrame,
      R"([["data",["monthly_meter",{"result":"OK","data":{"m1":{"202402":8}}}]]])",
      R"({"m1":{"202401":0,"202402":8,"202403":0}})");
  row("months: failed read", "admin", months, monthsFrame, R"([["data",["monthly_meter",{"result":"NG"}]]])",
      "\"refused NG\"");
  const Call fiscal = [](ZelmoController& c) {
    return asValue(c.data().getYearlyEnergyData(QDate(2023, 4, 15), QDate(2024, 3, 31), QStringList{"m1"}));
  };
  // Day 15 still counts for its own month, so the grid starts at 202304 and runs to 202403, twelve
  // keys. Together with the previous range, which starts on day 20, this holds the rule from both
  // sides.
  row("months: day 15 keeps the start month", "admin", fiscal,
      R"([["data",["monthly_meter",{"fy":2023,"fm":4,"fd":15,"ty":2024,"tm":3,"td":31,"points":["m1"]}]]])",
      R"([["data",["monthly_meter",{"data":{}}]]])",
      R"({"m1":{"202304":0,"202305":0,"202306":0,"202307":0,"202308":0,"202309":0,"202310":0,"202311":0,)"
      R"("202312":0,"202401":0,"202402":0,"202403":0}})");
}

// ---- QOR settings and bills -----------------------------------------------------------------

void TstCommandSet2::qorSettings_data() {
  addColumns();
  const Call loadPrice = [](ZelmoController& c) { return asOutcome(c.billing().loadPriceInfo()); };
  const QString loadPriceFrame = R"([["bill",["load_price_info"]]])";
  // The reply nests "weekday" and "holiday" under "zone"; the result lifts them to the top level
  // and drops "result".
  row("tariffs", "user", loadPrice, loadPriceFrame,
      R"([["bill",["load_price_info",{"result":"OK","currency":"EUR","zone":{"weekday":{"zone1":{"name":"Peak",)"
      R"("price":[0.3],"enable":true,"period":[800,2000]}},"holiday":{}}}]]])",
      R"({"currency":"EUR","weekday":{"zone1":{"name":"Peak","price":[0.3],"enable":true,"period":[800,2000]}},)"
      R"("holiday":{}})");
  // When "zone" is absent, both maps are filled in as empty, so callers can rely on them. The
  // wholly empty answer in the next row is passed on as {} without this filling.
  row("tariffs without zone", "admin", loadPrice, loadPriceFrame,
      R"([["bill",["load_price_info",{"currency":"JPY"}]]])", R"({"currency":"JPY","weekday":{},"holiday":{}})");
  row("tariffs, empty answer", "admin", loadPrice, loadPriceFrame, R"([["bill",["load_price_info",{}]]])", "{}");
  row("tariffs NG", "admin", loadPrice, loadPriceFrame, R"([["bill",["load_price_info",{"result":"NG"}]]])",
      R"("refused NG")");
  row("tariffs not a map", "admin", loadPrice, loadPriceFrame, R"([["bill",["load_price_info",[]]]])",
      R"("refused bad_reply")");
  row("tariffs with billing only", "billing", loadPrice, loadPriceFrame,
      R"([["bill",["load_price_info",{"currency":"JPY"}]]])", R"({"currency":"JPY","weekday":{},"holiday":{}})");
  row("tariffs without the features", "bare", loadPrice, "[]", "[]", R"("not sent no_feature")");

  // Five zones for weekdays and five for holidays, given by position. The message turns the
  // position into the key, zone1 to zone5, and a disabled zone is still sent so that the positions
  // do not shift.
  const Call savePrice = [](ZelmoController& c) {
    const bj::object z = obj(R"({"name":"Z","price":[0.25],"enable":true,"period":[0,2400]})");
    const bj::object off = obj(R"({"enable":false})");
    return asOutcome(c.billing().savePriceInfo({"EUR", {z, off, off, off, off}, {z, off, off, off, off}}));
  };
  const QString zoneSet = R"({"zone1":{"name":"Z","price":[0.25],"enable":true,"period":[0,2400]},)"
                          R"("zone2":{"enable":false},"zone3":{"enable":false},"zone4":{"enable":false},)"
                          R"("zone5":{"enable":false}})";
  // QString::arg replaces every %1, so the same zone text serves for both weekday and holiday.
  const QString savePriceFrame =
      QStringLiteral(R"([["bill",["save_price_info",{"currency":"EUR","zone":{"weekday":%1,"holiday":%1}}]]])")
          .arg(zoneSet);
  row("save tariffs", "admin", savePrice, savePriceFrame, R"([["bill",["save_price_info",{"result":"OK"}]]])",
      R"(true)");
  row("save tariffs NG", "admin", savePrice, savePriceFrame, R"([["bill",["save_price_info",{"result":"NG"}]]])",
      R"("refused NG")");

  const Call loadCalendar = [](ZelmoController& c) { return asOutcome(c.billing().loadHolidayCalendar()); };
  const QString loadCalendarFrame = R"([["bill",["load_holiday_calendar"]]])";
  // The reply uses "dow" twice: the outer list of weekdays keeps its name, while the two maps
  // inside "calendar" become "cdate" and "cdow" in the result. The missing "result" is accepted
  // here.
  row("holiday calendar", "admin", loadCalendar, loadCalendarFrame,
      R"([["bill",["load_holiday_calendar",{"dow":[0,6],"calendar":{"date":{"1":[1]},"dow":{"5":{"last":[1]}}}}]]])",
      R"({"dow":[0,6],"cdate":{"1":[1]},"cdow":{"5":{"last":[1]}}})");
  row("holiday calendar without calendar", "admin", loadCalendar, loadCalendarFrame,
      R"([["bill",["load_holiday_calendar",{"dow":[0]}]]])", R"({"dow":[0],"cdate":{},"cdow":{}})");
  row("holiday calendar NG", "admin", loadCalendar, loadCalendarFrame,
      R"([["bill",["load_holiday_calendar",{"result":"NG"}]]])", R"("refused NG")");
  row("holiday calendar without the features", "bare", loadCalendar, "[]", "[]", R"("not sent no_feature")");
  // The three arguments are the weekday list, the map by date and the map by weekday. Saving does
  // the reverse of loading and nests the two maps under "calendar" again.
  const Call saveCalendar = [](ZelmoController& c) {
    return asOutcome(c.billing().saveHolidayCalendar(arr("[0,6]"), obj(R"({"12":[25]})"), obj(R"({"1":{"2":[1]}})")));
  };
  row("save holiday calendar", "admin", saveCalendar,
      R"([["bill",["save_holiday_calendar",{"dow":[0,6],"calendar":{"date":{"12":[25]},"dow":{"1":{"2":[1]}}}}]]])",
      R"([["bill",["save_holiday_calendar",{"result":"OK"}]]])", R"(true)");

  const Call loadTenants = [](ZelmoController& c) { return asOutcome(c.billing().loadTenantInfo()); };
  const QString loadTenantsFrame = R"([["bill",["load_tenant"]]])";
  // Each tenant's {"points": [...]} is flattened to its list, and the order of the reply is kept,
  // so Shop B stays in front. The 5 is not a point id and is dropped; "Bad" has no "points" and is
  // left out altogether.
  row("tenants", "admin", loadTenants, loadTenantsFrame,
      R"([["bill",["load_tenant",{"Shop B":{"points":["ac1"]},"Shop A":{"points":["t1",5,"c1"]},"Bad":{}}]]])",
      R"({"Shop B":["ac1"],"Shop A":["t1","c1"]})");
  // The tenant map sits directly in the reply, next to no wrapper, so the key "result" is what
  // marks a refusal here.
  row("tenants NG", "admin", loadTenants, loadTenantsFrame, R"([["bill",["load_tenant",{"result":"NG"}]]])",
      R"("refused NG")");
  row("tenants without the features", "bare", loadTenants, "[]", "[]", R"("not sent no_feature")");
  const Call saveTenants = [](ZelmoController& c) {
    return asOutcome(c.billing().saveTenantInfo(obj(R"({"Shop A":["t1","c1"],"Shop B":[]})")));
  };
  row("save tenants", "admin", saveTenants,
      R"([["bill",["save_tenant",{"Shop A":{"points":["t1","c1"]},"Shop B":{"points":[]}}]]])",
      R"([["bill",["save_tenant",{"result":"OK"}]]])", R"(true)");
  const Call saveNoTenants = [](ZelmoController& c) { return asOutcome(c.billing().saveTenantInfo(bj::object{})); };
  // An empty map is a valid save and goes out as {}; it is not refused as missing input.
  row("save no tenants", "admin", saveNoTenants, R"([["bill",["save_tenant",{}]]])",
      R"([["bill",["save_tenant",{"result":"OK"}]]])", R"(true)");

  const Call loadOwner = [](ZelmoController& c) { return asOutcome(c.billing().loadOwnerInfo()); };
  // A null field is read as an empty text. Fields that the reply does not contain, such as
  // "email", are not added to the result.
  row("owner", "admin", loadOwner, R"([["bill",["load_owner_info"]]])",
      R"([["bill",["load_owner_info",{"name":"Owner","addr1":null,"tel":"03-1"}]]])",
      R"({"name":"Owner","addr1":"","tel":"03-1"})");
  row("owner NG", "admin", loadOwner, R"([["bill",["load_owner_info"]]])",
      R"([["bill",["load_owner_info",{"result":"NG"}]]])", R"("refused NG")");
  const Call saveOwner = [](ZelmoController& c) {
    return asOutcome(c.billing().saveOwnerInfo({.name = QStringLiteral("Owner")}));
  };
  // The opposite direction of loading: fields left empty in the structure are written as null, and
  // all seven keys are sent even when just the name is set.
  row("save owner, name only", "admin", saveOwner,
      R"([["bill",["save_owner_info",{"name":"Owner","addr1":null,"addr2":null,"postalcode":null,"contact":null,)"
      R"("tel":null,"email":null}]]])",
      R"([["bill",["save_owner_info",{"result":"OK"}]]])", R"(true)");

  const Call loadReport = [](ZelmoController& c) { return asOutcome(c.billing().loadReportSettings()); };
  const QString loadReportFrame = R"([["data",["load_report_setting"]]])";
  // The content of "data" is returned unchanged, so "start_month" stays the text "3" as sent by
  // the controller, although saving writes a number.
  row("report settings", "user", loadReport, loadReportFrame,
      R"([["data",["load_report_setting",{"result":"OK","data":{"start_month":"3","start_day":16,"categories":{}}}]]])",
      R"({"start_month":"3","start_day":16,"categories":{}})");
  row("report settings NG", "admin", loadReport, loadReportFrame,
      R"([["data",["load_report_setting",{"result":"NG"}]]])", R"("refused NG")");
  // This command insists on "result", unlike the tariffs, whose rows are accepted without it.
  row("report settings without result", "admin", loadReport, loadReportFrame,
      R"([["data",["load_report_setting",{"data":{"start_day":1}}]]])", R"("refused bad_reply")");
  row("report settings without data", "admin", loadReport, loadReportFrame,
      R"([["data",["load_report_setting",{"result":"OK"}]]])", R"("refused bad_reply")");
  // The report settings are not tied to the QOR features: under "bare" the request still goes out,
  // where the tariffs would answer no_feature.
  row("report settings without the QOR features", "bare", loadReport, loadReportFrame,
      R"([["data",["load_report_setting",{"result":"OK","data":{}}]]])", "{}");
  // The designated initializers must follow the declaration order of the structure's members. The
  // four maps hold the categories; the three left as {} are sent as empty maps, not left out.
  const Call saveReport = [](ZelmoController& c) {
    return asOutcome(
        c.billing().saveReportSettings({.startMonth = 3,
                                        .startDay = 16,
                                        .isShowEnergyCategories = true,
                                        .isEnergyGeneratorEnabled = false,
                                        .isWaterConsumptionEnabled = true,
                                        .isRecycledWaterEnabled = false,
                                        .energy = obj(R"({"100":{"is_enabled":true,"name":"Light","points":["m1"]}})"),
                                        .energyGenerator = {},
                                        .waterConsumption = {},
                                        .recycledWater = {}}));
  };
  row("save report settings", "admin", saveReport,
      R"([["data",["save_report_setting",{"start_month":3,"start_day":16,"categories":{"is_show_energy_categories":true,)"
      R"("is_energy_generator_enabled":false,"is_water_consumption_enabled":true,"is_recycled_water_enabled":false,)"
      R"("energy":{"100":{"is_enabled":true,"name":"Light","points":["m1"]}},"energy_generator":{},)"
      R"("water_consumption":{},"recycled_water":{}}}]]])",
      R"([["data",["save_report_setting",{"result":"OK"}]]])", R"(true)");

  const Call bill = [](ZelmoController& c) {
    return asOutcome(c.billing().getBillData({2024, 1, 16}, {2024, 2, 15}, "Shop A"));
  };
  const QString billFrame =
      R"([["bill",["get_bill_data",{"fy":2024,"fm":1,"fd":16,"ty":2024,"tm":2,"td":15,"tenant":"Shop A"}]]])";
  // The whole reply is the result, "result" included, whereas the tariffs drop that key.
  row("bill figures", "user", bill, billFrame,
      R"([["bill",["get_bill_data",{"result":"OK","bill":{"Shop A":{"weekday":{"zone1":[10,0,0,3.5]},"holiday":{}}},"data":{}}]]])",
      R"({"result":"OK","bill":{"Shop A":{"weekday":{"zone1":[10,0,0,3.5]},"holiday":{}}},"data":{}})");
  row("bill figures NG", "admin", bill, billFrame, R"([["bill",["get_bill_data",{"result":"NG"}]]])",
      R"("refused NG")");
  // The from-date has two numbers, where year, month and day are needed. The call ends as invalid
  // before anything is sent.
  const Call shortBill = [](ZelmoController& c) {
    return asOutcome(c.billing().getBillData({2024, 1}, {2024, 2, 15}, "Shop A"));
  };
  row("bill with a short date", "admin", shortBill, "[]", "[]", R"("not sent invalid")");
}

// ---- Multi-site manager ---------------------------------------------------------------------

void TstCommandSet2::multiSite_data() {
  addColumns();
  // [result, the site ids after the call]
  const Call add = [](ZelmoController& c) -> QCoro::Task<bj::value> {
    const Sent sent = co_await c.sites().addSite("00:11:22:33:44:55", "admin", "secret", "Tower", "Tokyo", 1200);
    co_return bj::array{toValue(sent), json::fromStringList(c.model().siteIdList())};
  };
  // The manager's commands are wrapped in a further list whose first element is null. The two
  // optional targets that the call leaves out are sent as null, not omitted.
  const QString addFrame =
      R"(["msm",[null,["add_site",{"mac":"00:11:22:33:44:55","account":"admin","passwd":"secret","name":"Tower",)"
      R"("location":"Tokyo","size":1200,"temp_targ":null,"val_targ":null}]]])";
  const QString siteListFrame = R"(["msm",[null,["site_list"]]])";
  // Two requests, two replies: the add is confirmed first, then the list is read. The ids in the
  // result come from the second reply, since the confirmation names no site.
  row("add site, list read again", "admin", add, "[" + addFrame + "," + siteListFrame + "]",
      R"([["msm",[null,["add_site",{"result":"OK"}]]],)"
      R"(["msm",[null,["site_list",{"s1":{"mac":"m1","attr":{"name":"A"},"stat":{}},"s2":{"mac":"m2","attr":{},"stat":{}}}]]]])",
      R"([true,["s1","s2"]])");
  // After a refusal the list is not read again, so there is just one expected message.
  row("add site refused", "admin", add, "[" + addFrame + "]", R"([["msm",[null,["add_site",{"result":"NG"}]]]])",
      R"(["refused NG",[]])");
  // The result stays true because the site was added; the failure of the re-read shows in the
  // empty id list and not in the outcome.
  row("add site, failed re-read leaves no sites", "admin", add, "[" + addFrame + "," + siteListFrame + "]",
      R"([["msm",[null,["add_site",{"result":"OK"}]]],["msm",[null,["site_list",{"result":"NG"}]]]])", R"([true,[]])");
  row("add site by User", "user", add, "[]", "[]", R"(["not sent no_right",[]])");

  const Call addNoSize = [](ZelmoController& c) { return asValue(c.sites().addSite("m", "a", "p", "n", "l")); };
  // An empty map as the reply to add_site counts as success, and the re-read follows. The size
  // that was left out goes out as null.
  row("add site without size", "admin", addNoSize,
      R"([["msm",[null,["add_site",{"mac":"m","account":"a","passwd":"p","name":"n","location":"l","size":null,)"
      R"("temp_targ":null,"val_targ":null}]]],["msm",[null,["site_list"]]]])",
      R"([["msm",[null,["add_site",{}]]],["msm",[null,["site_list",{}]]]])", "true");

  const Call modify = [](ZelmoController& c) {
    return asValue(c.sites().modifySite("s1", "m", "a", "p", "n", "l", 80, QStringLiteral("t1"), std::nullopt));
  };
  // The message carries a pair: the site id first, then the same attribute map as for adding. "t1"
  // and std::nullopt show a target that is set next to one sent as null.
  row("modify site", "admin", modify,
      R"([["msm",[null,["modify_site",["s1",{"mac":"m","account":"a","passwd":"p","name":"n","location":"l",)"
      R"("size":80,"temp_targ":"t1","val_targ":null}]]]],["msm",[null,["site_list"]]]])",
      R"([["msm",[null,["modify_site",{"result":"OK"}]]],["msm",[null,["site_list",{}]]]])", "true");
  const Call del = [](ZelmoController& c) { return asValue(c.sites().deleteSite("s1")); };
  row("delete site", "admin", del, R"([["msm",[null,["del_site","s1"]]],["msm",[null,["site_list"]]]])",
      R"([["msm",[null,["del_site",{"result":"OK"}]]],["msm",[null,["site_list",{}]]]])", "true");
  row("delete site by User", "user", del, "[]", "[]", R"("not sent no_right")");

  const Call loadReport = [](ZelmoController& c) { return asValue(c.sites().loadMsmReportSettings()); };
  const QString loadReportFrame = R"([["msm",[null,["get_rep_setting"]]]])";
  row("mail report settings", "user", loadReport, loadReportFrame,
      R"([["msm",[null,["get_rep_setting",{"result":"OK","report_day":5,"mail_addr":["a@b.c"]}]]]])",
      R"({"result":"OK","report_day":5,"mail_addr":["a@b.c"]})");
  // Loading the settings needs an explicit OK, although add_site is accepted without one. The
  // values are present in the reply but are not used.
  row("mail report settings without OK", "admin", loadReport, loadReportFrame,
      R"([["msm",[null,["get_rep_setting",{"report_day":5,"mail_addr":[]}]]]])", R"("refused bad_reply")");
  // The manager's own commands all wait under "msm", so a reply of another command reaches them.
  row("mail report settings, reply of another command", "admin", loadReport, loadReportFrame,
      R"([["msm",[null,["set_rep_setting",{"result":"OK","report_day":5}]]]])", R"("refused bad_reply")");
  // The argument order (addresses, day, language) differs from the key order in the message (lang,
  // report_day, mail_addr), and the text comparison is sensitive to the latter.
  const Call saveReport = [](ZelmoController& c) {
    return asValue(c.sites().saveMsmReportSettings(QStringList{"a@b.c", "d@e.f"}, 5, QStringLiteral("EN")));
  };
  const QString saveReportFrame =
      R"([["msm",[null,["set_rep_setting",{"lang":"EN","report_day":5,"mail_addr":["a@b.c","d@e.f"]}]]]])";
  row("save mail report settings", "admin", saveReport, saveReportFrame,
      R"([["msm",[null,["set_rep_setting",{"result":"OK"}]]]])", "true");
  // The mailing is the administrator's: a user's save and test never leave the application.
  row("save mail report settings user", "user", saveReport, "[]", "[]", R"("not sent no_right")");
  row("save mail report settings NG", "admin", saveReport, saveReportFrame,
      R"([["msm",[null,["set_rep_setting",{"result":"NG"}]]]])", R"("refused NG")");
  const Call saveNoLanguage = [](ZelmoController& c) {
    return asValue(c.sites().saveMsmReportSettings(QStringList{}, 28, std::nullopt));
  };
  row("save mail report settings without a language", "admin", saveNoLanguage,
      R"([["msm",[null,["set_rep_setting",{"lang":null,"report_day":28,"mail_addr":[]}]]]])",
      R"([["msm",[null,["set_rep_setting",{"result":"OK"}]]]])", "true");
  const Call test = [](ZelmoController& c) { return asValue(c.sites().sendTestReport()); };
  row("test report", "admin", test, R"([["msm",[null,["error_report"]]]])",
      R"([["msm",[null,["error_report",{"result":"OK"}]]]])", "true");
  // Without a login the class of the account is unknown, and the right is checked before the link,
  // so the word is no_right and not offline.
  row("test report not logged in", "offline", test, "[]", "[]", R"("not sent no_right")");
  row("test report user", "user", test, "[]", "[]", R"("not sent no_right")");
}

// ---- Guest rooms ----------------------------------------------------------------------------

void TstCommandSet2::guestRooms_data() {
  addColumns();
  const Call rent = [](ZelmoController& c) { return asValue(c.sites().rentOperation("u1", "on")); };
  row("check in", "user", rent, R"([["unit_manage",["rent_op",{"u1":"on"}]]])",
      R"([["unit_manage",["rent_op",{"result":"OK"}]]])", "true");
  row("check in NG", "admin", rent, R"([["unit_manage",["rent_op",{"u1":"on"}]]])",
      R"([["unit_manage",["rent_op",{"result":"NG"}]]])", R"("refused NG")");
  const Call badRent = [](ZelmoController& c) { return asValue(c.sites().rentOperation("u1", "maybe")); };
  // An operation other than "on" or "off" is refused before sending, and so is an empty unit id in
  // the next case, which would otherwise become an empty key in the message.
  row("rent operation not on or off", "admin", badRent, "[]", "[]", R"("not sent invalid")");
  const Call noUnit = [](ZelmoController& c) { return asValue(c.sites().rentOperation("", "on")); };
  row("rent operation without a unit id", "admin", noUnit, "[]", "[]", R"("not sent invalid")");

  // [result, the units after the call]; the units come from a push first.
  const Call del = [](ZelmoController& c) -> QCoro::Task<bj::value> {
    c.cos(obj(R"({"unit_manage":{"u1":{"rent_stat":"on"},"u2":{}}})"));
    const Sent sent = co_await c.sites().deleteUnit("u1");
    co_return bj::array{toValue(sent), json::fromStringList(c.model().unitNameList())};
  };
  row("delete unit", "admin", del, R"([["unit_manage",["delete_unit","u1"]]])",
      R"([["unit_manage",["delete_unit",{"result":"OK"}]]])", R"([true,["u2"]])");
  // The unit leaves the model after the controller has confirmed, not when the request is sent, so
  // a refusal keeps both units.
  row("delete unit NG", "admin", del, R"([["unit_manage",["delete_unit","u1"]]])",
      R"([["unit_manage",["delete_unit",{"result":"NG"}]]])", R"(["refused NG",["u1","u2"]])");
  const Call delNotHeld = [](ZelmoController& c) -> QCoro::Task<bj::value> {
    c.cos(obj(R"({"unit_manage":{"u2":{}}})"));
    const Sent sent = co_await c.sites().deleteUnit("u9");
    co_return bj::array{toValue(sent), json::fromStringList(c.model().unitNameList())};
  };
  row("delete a unit not held", "admin", delNotHeld, "[]", "[]", R"(["not sent invalid",["u2"]])");

  const Call getParam = [](ZelmoController& c) { return asValue(c.sites().getMasterGuestRoomControlParam()); };
  // The parameters are the reply itself, with no "result" or "data" around them. A "result" of NG
  // is still recognised as a refusal.
  row("control parameters", "user", getParam, R"([["unit_manage",["get_control_param"]]])",
      R"([["unit_manage",["get_control_param",{"unrent":{"stat":"off"},"def_sp":[26,22]}]]])",
      R"({"unrent":{"stat":"off"},"def_sp":[26,22]})");
  row("control parameters NG", "admin", getParam, R"([["unit_manage",["get_control_param"]]])",
      R"([["unit_manage",["get_control_param",{"result":"NG"}]]])", R"("refused NG")");
  const Call setParam = [](ZelmoController& c) {
    return asValue(c.sites().setMasterGuestRoomControlParam(obj(R"({"win_delay":5})")));
  };
  row("set control parameters", "admin", setParam, R"([["unit_manage",["set_control_param",{"win_delay":5}]]])",
      R"([["unit_manage",["set_control_param",{"result":"OK"}]]])", "true");
  row("set control parameters by User", "user", setParam, "[]", "[]", R"("not sent no_right")");
}

// ---- Indoor-air-quality rooms ----------------------------------------------------------------

void TstCommandSet2::airQualityRooms_data() {
  addColumns();
  const QString readFrame = R"(["read_json",{"name":"iaq_monitoring_settings.json"}])";
  // The document is inserted as text and parsed together with the reply, so its line breaks and
  // spaces do not matter here, unlike in the expected frames.
  const QString docReply = QStringLiteral(R"(["read_json",{"result":"OK","data":%1}])").arg(kIaqDocument);
  const QString saved = R"(["save_json",{"result":"OK"}])";
  const QString saveNg = R"(["save_json",{"result":"NG"}])";
  // Builds the expected save message. Its `document` text must be in the exact serialized form,
  // because the frames are compared as text.
  auto saveFrame = [](const QString& document) {
    return QStringLiteral(R"(["save_json",{"name":"iaq_monitoring_settings.json","data":%1}])").arg(document);
  };
  // The entry of "old9", a point this application does not know, is written back as it came.
  const QString office = R"("Office":[{"id":"t1","type":"temp","threshold_yellow":26,"threshold_red":28},)"
                         R"({"id":"old9","type":"co2","threshold_yellow":1000,"threshold_red":1500}])";

  // [rooms after loading, the call's result, rooms after it]
  auto withRooms = [](std::function<QCoro::Task<bj::value>(ZelmoController&)> edit) -> Call {
    // The lambda is a coroutine, so `edit` lives in the closure and not in the coroutine frame.
    // The Call must outlive the task, and runRow keeps it in a local until the wait is over.
    return [edit](ZelmoController& c) -> QCoro::Task<bj::value> {
      const bj::value loaded = toValue(co_await c.sites().loadRoomIaqData());
      bj::value result = co_await edit(c);
      co_return bj::array{loaded, result, json::fromStringList(c.sites().roomIaqList())};
    };
  };
  const Call load = withRooms([](ZelmoController& c) -> QCoro::Task<bj::value> {
    // The pointer is null for a key that is not held; the result then shows null. For Office the
    // data holds t1 with its pair of yellow and red thresholds, 26 and 28. "old9" is not shown,
    // although it is kept for writing.
    const auto* office = c.sites().roomIaqData("iaq1");
    co_return office ? bj::value(*office) : bj::value(nullptr);
  });
  row("load", "user", load, "[" + readFrame + "]", "[" + docReply + "]",
      R"([["iaq1","iaq2"],{"name":"Office","data":{"t1":[26,28]}},["iaq1","iaq2"]])");

  const Call add = withRooms([](ZelmoController& c) {
    return asValue(c.sites().addRoomIaq("Hall", obj(R"({"c1":[800,1200],"ac1":[27,29]})")));
  });
  // A save sends the whole document and not just the new room, with Hall at the end. "type" comes
  // from the point's usage in the model: co2 for c1, and null for ac1, which has none. The pair
  // [800,1200] becomes threshold_yellow 800 and threshold_red 1200.
  const QString addedDocument =
      "{" + office +
      R"(,"Lobby":[],"Hall":[{"id":"c1","type":"co2","threshold_yellow":800,"threshold_red":1200},)"
      R"({"id":"ac1","type":null,"threshold_yellow":27,"threshold_red":29}]})";
  row("add writes the whole document", "admin", add, "[" + readFrame + "," + saveFrame(addedDocument) + "]",
      "[" + docReply + "," + saved + "]", R"([["iaq1","iaq2"],"iaq3",["iaq1","iaq2","iaq3"]])");
  // A write the controller refuses leaves the rooms as they were, so the same name can be
  // tried again (under a new key).
  row("add, write refused", "admin", add, "[" + readFrame + "," + saveFrame(addedDocument) + "]",
      "[" + docReply + "," + saveNg + "]", R"([["iaq1","iaq2"],"refused NG",["iaq1","iaq2"]])");
  const Call addTwice = withRooms([](ZelmoController& c) -> QCoro::Task<bj::value> {
    auto first = toValue(co_await c.sites().addRoomIaq("Hall", obj(R"({"c1":[800,1200],"ac1":[27,29]})")));
    auto second = toValue(co_await c.sites().addRoomIaq("Hall", obj(R"({"c1":[800,1200],"ac1":[27,29]})")));
    co_return bj::array{first, second};
  });
  // Traces the keys: the document gives iaq1 and iaq2, the refused attempt uses up iaq3, and the
  // second attempt gets iaq4. Both attempts send the same document, so nothing of the refused room
  // is left in it.
  row("add, write refused, added again", "admin", addTwice,
      "[" + readFrame + "," + saveFrame(addedDocument) + "," + saveFrame(addedDocument) + "]",
      "[" + docReply + "," + saveNg + "," + saved + "]",
      R"([["iaq1","iaq2"],["refused NG","iaq4"],["iaq1","iaq2","iaq4"]])");
  const Call addTaken =
      withRooms([](ZelmoController& c) { return asValue(c.sites().addRoomIaq("Lobby", bj::object{})); });
  // The name is checked before sending, because rooms are stored by name in the document and a
  // second Lobby would replace the first.
  row("add with a name in use", "admin", addTaken, "[" + readFrame + "]", "[" + docReply + "]",
      R"([["iaq1","iaq2"],"not sent name_taken",["iaq1","iaq2"]])");

  const Call modify = withRooms([](ZelmoController& c) {
    return asValue(c.sites().modifyRoomIaq("iaq1", "Office", obj(R"({"t1":[25.5,27.5]})")));
  });
  // The edit names t1 alone. Its thresholds change to 25.5 and 27.5, while old9 stays in the
  // entry, because the caller cannot see that point and so cannot have meant to remove it.
  const QString modifiedDocument =
      R"({"Office":[{"id":"t1","type":"temp","threshold_yellow":25.5,"threshold_red":27.5},)"
      R"({"id":"old9","type":"co2","threshold_yellow":1000,"threshold_red":1500}],"Lobby":[]})";
  row("modify keeping the name", "admin", modify, "[" + readFrame + "," + saveFrame(modifiedDocument) + "]",
      "[" + docReply + "," + saved + "]", R"([["iaq1","iaq2"],true,["iaq1","iaq2"]])");
  // Reads the room back after the refused write. The thresholds must still be 26 and 28, which
  // shows that the new values are not left in the model when the controller did not store them.
  const Call modifyShown = withRooms([](ZelmoController& c) -> QCoro::Task<bj::value> {
    const bj::value ok = toValue(co_await c.sites().modifyRoomIaq("iaq1", "Office", obj(R"({"t1":[25.5,27.5]})")));
    const auto* office = c.sites().roomIaqData("iaq1");
    co_return bj::array{ok, office ? bj::value(*office) : bj::value(nullptr)};
  });
  row("modify, write refused", "admin", modifyShown, "[" + readFrame + "," + saveFrame(modifiedDocument) + "]",
      "[" + docReply + "," + saveNg + "]",
      R"([["iaq1","iaq2"],["refused NG",{"name":"Office","data":{"t1":[26,28]}}],["iaq1","iaq2"]])");
  const Call rename =
      withRooms([](ZelmoController& c) { return asValue(c.sites().modifyRoomIaq("iaq1", "Lobby", bj::object{})); });
  // Lobby belongs to iaq2, so the rename is refused. Keeping a room's own name, as the modify row
  // does with Office, is allowed.
  row("rename to another room's name", "admin", rename, "[" + readFrame + "]", "[" + docReply + "]",
      R"([["iaq1","iaq2"],"not sent name_taken",["iaq1","iaq2"]])");

  const Call remove = withRooms([](ZelmoController& c) { return asValue(c.sites().deleteRoomIaq("iaq1")); });
  // Deleting Office removes its whole entry, including the unknown point old9, and the rest of the
  // document is written back. Lobby keeps the key iaq2; the keys are not renumbered.
  row("delete", "admin", remove, "[" + readFrame + "," + saveFrame(R"({"Lobby":[]})") + "]",
      "[" + docReply + "," + saved + "]", R"([["iaq1","iaq2"],true,["iaq2"]])");
  row("delete, write refused", "admin", remove, "[" + readFrame + "," + saveFrame(R"({"Lobby":[]})") + "]",
      "[" + docReply + "," + saveNg + "]", R"([["iaq1","iaq2"],"refused NG",["iaq1","iaq2"]])");
  const Call removeUnknown = withRooms([](ZelmoController& c) { return asValue(c.sites().deleteRoomIaq("iaq9")); });
  row("delete a key not held", "admin", removeUnknown, "[" + readFrame + "]", "[" + docReply + "]",
      R"([["iaq1","iaq2"],"not sent invalid",["iaq1","iaq2"]])");

  // A failed read is not an absent document: nothing may be written over it.
  row("failed read blocks writing", "admin", add, "[" + readFrame + "]", R"([["read_json",{"result":"NG"}]])",
      R"(["refused NG","not sent unreadable",[]])");
  // The read succeeds but the data is a list where a map of rooms is needed. Writing stays blocked
  // as after a failed read, so content that was not understood is not replaced.
  row("unreadable document blocks writing", "admin", add, "[" + readFrame + "]",
      R"([["read_json",{"result":"OK","data":["not","rooms"]}]])", R"(["refused bad_reply","not sent unreadable",[]])");
  // An OK without "data" means that there is no document yet. The load then gives an empty list
  // and not a refusal, writing is allowed, and the first room gets iaq1.
  row("no document: the first room starts it", "admin", add,
      "[" + readFrame + "," +
          saveFrame(R"({"Hall":[{"id":"c1","type":"co2","threshold_yellow":800,"threshold_red":1200},)"
                    R"({"id":"ac1","type":null,"threshold_yellow":27,"threshold_red":29}]})") +
          "]",
      R"([["read_json",{"result":"OK"}],)" + saved + "]", R"([[],"iaq1",["iaq1"]])");
  row("not logged in", "offline", add, "[]", "[]", R"(["not sent offline","not sent unreadable",[]])");
}

// ---- Without a controller -------------------------------------------------------------------

void TstCommandSet2::notLoggedInGivesFailureValues() {
  // Declared before the controller that is built from them, so they are destroyed after it.
  LogoutReason reason;
  DateTimeInfo clock;
  ZelmoController c(ZelmoController::Identity{}, reason, clock, rsys().localSettings);
  // The account data is set directly, without a login. Rights and features are therefore present,
  // and the answer checked below is the one for the absent link. The offline rows of the tables
  // have no account data and stop earlier, at no_feature or no_right.
  ApiImpl::of(c).account().setAccountInfo(loginReply("admin"));
  DataCommands& data = c.data();
  const QString offline = QStringLiteral("not sent offline");
  QCOMPARE(test::outcomeText(
               test::await(data.getTrendData(QDateTime(QDate(2024, 1, 1), QTime(0, 0)),
                                             QDateTime(QDate(2024, 1, 1), QTime(1, 0)), arr(R"([["p","temp"]])")))),
           offline);
  // The energy calls could build their zero grid without a controller. The refusal shows that they
  // do not pass it off as a reading.
  QCOMPARE(test::outcomeText(test::await(data.getDailyEnergyData(QDate(2024, 1, 1), {"m1"}))), offline);
  QCOMPARE(test::outcomeText(test::await(data.getMonthlyEnergyData(QDate(2024, 1, 1), QDate(2024, 2, 1), {"m1"}))),
           offline);
  QCOMPARE(test::outcomeText(test::await(data.getYearlyEnergyData(QDate(2024, 1, 1), QDate(2024, 12, 31), {"m1"}))),
           offline);
  QCOMPARE(test::outcomeText(test::await(data.readHistory(QDate(2024, 1, 1)))), offline);
  // QOR and bills: nothing goes out without a link, and the reason is said.
  const auto isOffline = [](const auto& o) { return o.isNotSent() && o.word() == QLatin1String(not_sent::kOffline); };
  QVERIFY(isOffline(test::await(c.billing().getQorData(QDate(2024, 1, 1), QDate(2024, 2, 1), qorPoints(150)))));
  QVERIFY(isOffline(test::await(c.billing().loadPriceInfo())));
  QVERIFY(isOffline(test::await(c.billing().loadTenantInfo())));
  QVERIFY(isOffline(test::await(c.billing().loadOwnerInfo())));
  QVERIFY(isOffline(test::await(c.billing().saveOwnerInfo({.name = QStringLiteral("x")}))));
  QCOMPARE(test::await(c.sites().addSite("m", "a", "p", "n", "l")).word(), QString("offline"));
  QCOMPARE(test::await(c.sites().sendTestReport()).word(), QString("offline"));
  QCOMPARE(test::await(c.sites().rentOperation("u1", "off")).word(), QString("offline"));
  QCOMPARE(test::await(c.sites().getMasterGuestRoomControlParam()).word(), QString("offline"));
}

void TstCommandSet2::refusedBeforeSending() {
  LogoutReason reason;
  DateTimeInfo clock;
  ZelmoController c(ZelmoController::Identity{}, reason, clock, rsys().localSettings);
  // A user's account without a link: the checks below must give their own word instead of
  // "offline", which shows that arguments and rights are looked at before the connection.
  ApiImpl::of(c).account().setAccountInfo(loginReply("user"));
  QCOMPARE(test::await(c.sites().rentOperation("", "on")).word(), QString("invalid"));
  // The comparison is case-sensitive: "ON" is not accepted for "on".
  QCOMPARE(test::await(c.sites().rentOperation("u1", "ON")).word(), QString("invalid"));
  // The first pair has a from-date with two numbers, the second a to-date with four. This shows
  // that both dates are checked, and that too many numbers are refused as well as too few.
  for (const auto& [from, to] :
       {std::pair<QList<int>, QList<int>>{{2024, 1}, {2024, 2, 1}}, {{2024, 1, 1}, {2024, 2, 1, 0}}}) {
    const auto bill = test::await(c.billing().getBillData(from, to, "T"));
    QVERIFY(bill.isNotSent() && bill.word() == QLatin1String(not_sent::kInvalid));
  }
  QCOMPARE(test::await(c.sites().setMasterGuestRoomControlParam(bj::object{})).word(), QString("no_right"));
  QCOMPARE(test::await(c.sites().deleteSite("s1")).word(), QString("no_right"));
}

void TstCommandSet2::siteInfoFromTheSiteList() {
  LogoutReason reason;
  DateTimeInfo clock;
  ZelmoController::Identity id;
  id.macaddr = "AA:AA:AA:AA:AA:AA";
  id.ipaddr = zelmo::test::loopbackHost(5, 30);
  id.cloud = true;
  id.url = "wss://relay.invalid/x";
  ZelmoController c(id, reason, clock, rsys().localSettings);
  // Where each field comes from: the MAC is taken from the site entry itself, and name, model and
  // version from "attr". The "mac" inside "attr" is ignored, also for s2, which has no other and
  // so ends up with an empty one.
  c.createSiteList(obj(R"({"s1":{"mac":"00:11:22:33:44:55","attr":{"name":"Tower","model":"M-1","ver":"3.2",
                                                                    "mac":"ignored"},"stat":{}},
                            "s2":{"attr":{"mac":"only-in-attr"}}})"));
  // (Expected texts outside the macros: moc reads "//" in a macro argument as a comment.)
  const QString tower = R"({"macaddr":"00:11:22:33:44:55","ipaddr":"","name":"Tower","model":"M-1","appVer":"2.7.0",)"
                        R"("version":"3.2","cloud":true,"url":"wss://relay.invalid/x"})";
  // Missing fields are empty texts and not left out. "cloud" and "url" come from the connection's
  // own identity and are the same for both sites, but its address is not copied: "ipaddr" stays
  // empty.
  const QString blank = R"({"macaddr":"","ipaddr":"","name":"","model":"","appVer":"2.7.0","version":"","cloud":true,)"
                        R"("url":"wss://relay.invalid/x"})";
  QCOMPARE(json::writeQ(c.model().getSiteInfo("s1")), tower);
  QCOMPARE(json::writeQ(c.model().getSiteInfo("s2")), blank);
  // An id that is not in the list gives an empty object, which callers can tell from a listed site
  // with blank fields.
  QCOMPARE(json::writeQ(c.model().getSiteInfo("s9")), QString("{}"));
  // A site that left the list is not described any more, although its holder stays.
  c.createSiteList(obj(R"({"s2":{}})"));
  QCOMPARE(json::writeQ(c.model().getSiteInfo("s1")), QString("{}"));
}

void TstCommandSet2::deleteUnitKnowsOnlyHeldUnits() {
  LogoutReason reason;
  DateTimeInfo clock;
  ZelmoController c(ZelmoController::Identity{}, reason, clock, rsys().localSettings);
  ApiImpl::of(c).account().setAccountInfo(loginReply("admin"));
  // The push works without a login, which gives the model one known unit to compare the two
  // refusals with.
  c.cos(obj(R"({"unit_manage":{"u1":{"rent_stat":"on"}}})"));
  // There is no link either, yet the word is invalid: the unit is looked up before the connection
  // is checked.
  QCOMPARE(test::await(c.sites().deleteUnit("u9")).word(), QString("invalid"));
  // Not logged in: the request is not sent and the unit stays.
  QCOMPARE(test::await(c.sites().deleteUnit("u1")).word(), QString("offline"));
  QCOMPARE(c.model().unitNameList(), QStringList{"u1"});
}

void TstCommandSet2::airQualityWritesNeedARead() {
  LogoutReason reason;
  DateTimeInfo clock;
  ZelmoController c(ZelmoController::Identity{}, reason, clock, rsys().localSettings);
  ApiImpl::of(c).account().setAccountInfo(loginReply("admin"));
  c.createPointList(obj(kPoints));
  const QString unreadable = QString::fromLatin1(not_sent::kUnreadable);
  // Nothing read yet.
  QCOMPARE(test::await(c.sites().addRoomIaq("Hall", bj::object{})).word(), unreadable);
  // A read that is not sent (not logged in) leaves no rooms and changes still unsent.
  QCOMPARE(test::await(c.sites().loadRoomIaqData()).word(), QString("offline"));
  // The word is unreadable and not offline, because the state of the document is checked before
  // the link. The same holds for changing, deleting and saving below.
  QCOMPARE(test::await(c.sites().addRoomIaq("Hall", bj::object{})).word(), unreadable);
  QCOMPARE(test::await(c.sites().modifyRoomIaq("iaq1", "Hall", bj::object{})).word(), unreadable);
  QCOMPARE(test::await(c.sites().deleteRoomIaq("iaq1")).word(), unreadable);
  QCOMPARE(test::await(c.sites().saveRoomIaqData()).word(), unreadable);
  QVERIFY(c.sites().roomIaqList().isEmpty());
  // With no rooms held, the lookup gives a null pointer, which callers have to test before use.
  QVERIFY(!c.sites().roomIaqData("iaq1"));
}

void TstCommandSet2::layoutConversionReadsTheCurrentConnection() {
  auto c = std::make_shared<ZelmoController>(ZelmoController::Identity{}, rsys().logoutReason, rsys().dateTimeInfo,
                                             rsys().localSettings);
  ApiImpl::of(*c).account().setAccountInfo(loginReply("admin"));
  c->createPointList(obj(kPoints));
  c->handleSceneData(arr(R"(["get_scenes",{"s1":{"name":"Morning","icon":"sun","owner":"Admin","action":{}}}])"));
  // The conversion takes no connection as an argument and reads names and icons from the current
  // one, so it has to be set after the points and scenes are loaded and before the call.
  rsys().setCurrent(c);
  // The old format is a flat list with one entry per visible item; the new one groups by id under
  // points, groups, scenes and layouts. The x and y of an entry become "pos", so 10 and 20 turn
  // into [10,20], and the type name selects both the group and the part, such as the temperature
  // of point ac1.
  const bj::object converted = Legacy::legacyToNewFormat(obj(R"({"L1":{"name":"Lobby","target":[
      {"x":10,"y":20,"type":"mpointsTemp","id":"ac1","size":2},
      {"x":1,"y":2,"type":"sceneLabel","id":"s1","size":1},
      {"x":3,"y":4,"type":"mpointsLabel","id":"zz","size":1}]}})"));
  // The part a known object gets when the old layout had no entry for it: position [0,0], size 3,
  // not visible. It is inserted twice below, for "mode" and "sp" of ac1.
  const QString hidden = R"({"pos":[0,0],"size":3,"visible":false})";
  // ac1 gets its complete set of parts, of which just the temperature is visible; the texts under
  // "additional" are the name and icon from the model. "zz" had a label entry in the old layout
  // but is unknown to the model, so it keeps its key with nothing in it.
  QCOMPARE(json::writeQ(converted.at("L1").as_object().at("target")),
           QString(R"({"points":{"ac1":{"label":{"pos":[0,0],"size":3,"visible":false,"additional":"AC 1"},)"
                   R"("icon":{"pos":[0,0],"size":3,"visible":false,"additional":"ac"},"mode":%1,"sp":%1,)"
                   R"("temp":{"pos":[10,20],"size":2,"visible":true}},"zz":{}},"groups":{},)"
                   R"("scenes":{"s1":{"label":{"pos":[1,2],"size":1,"visible":true,"additional":"Morning"},)"
                   R"("icon":{"pos":[0,0],"size":3,"visible":false,"additional":"sun"}}},"layouts":{}})")
               .arg(hidden));
  // The local pointer still holds the connection, so this removes it from global use without
  // ending it.
  rsys().setCurrent(nullptr);
  // Without a connection nothing is known.
  const bj::object bare =
      Legacy::legacyToNewFormat(obj(R"({"L1":{"target":[{"x":1,"y":1,"type":"mpointsLabel","id":"ac1"}]}})"));
  // The same id ac1 that was filled in above is now empty, because its parts depend on the point's
  // type in the model and there is no model to ask.
  QCOMPARE(json::writeQ(bare.at("L1").as_object().at("target").as_object().at("points")), QString(R"({"ac1":{}})"));
}

ZELMO_TEST_GUILESS_MAIN(TstCommandSet2)

}  // namespace tst_command_set2

#include "tst_command_set2.moc"
