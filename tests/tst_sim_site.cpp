// The simulator as a site controller for the application's own connection object: logins
// with both demo accounts, an operation coming back as a "cos" push to every client, scenes
// and documents kept and read back, a group operation reaching every member, the account
// restrictions and the slow simulation (addresses 127.B.8.1 to 127.B.8.254).
#include "support/test_main.h"
#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QSignalSpy>
#include <QTcpSocket>
#include <QTest>
#include <QTemporaryDir>
#include <QScopeGuard>

#include "support/test_json.h"
#include "support/outcome_text.h"
#include "ZelmoLib/commands/billing_commands.h"
#include "ZelmoLib/commands/site_commands.h"
#include "ZelmoLib/commands/data_commands.h"
#include "ZelmoLib/commands/program_commands.h"
#include "ZelmoLib/commands/equipment_commands.h"
#include "ZelmoLib/commands/account_commands.h"
#include "ZelmoLib/commands/document_commands.h"
#include "ZelmoLib/api/model_reads.h"
#include "ZelmoLib/connection/zelmo_controller.h"
#include "ZelmoPage/global_access.h"
#include "ZelmoLib/json_util.h"
#include "ZelmoLib/link/link_config.h"
#include "ZelmoLib/status/point_status.h"
#include "ZelmoLib/status/rt_energy_status.h"
#include "fixtures/clocked_site.h"
#include "fixtures/simulated_site.h"
#include "support/loopback.h"
#include "support/test_paths.h"
#include "support/test_support.h"

namespace tst_sim_site {

using namespace zelmo;
using namespace zelmo::fixtures;
namespace bj = boost::json;

namespace {

// Our discovery sockets at 127.B.8.1; one simulator per test case from .2 on.
int g_nextAddress = 2;
QHostAddress simAddress(int n) { return zelmo::test::loopbackAddress(8, n); }

// Gives the attribute as JSON text, so a string keeps its quotes: a switch that is off reads
// "\"off\"", and an alert reads {"A01":true}. An attribute the point does not have gives a null
// string, which fails a comparison with expected text instead of throwing.
QString stateOf(const ZelmoController& c, const QString& point, std::string_view attr) {
  const auto status = c.model().getPointStatusProvider(point);
  const auto* v = status->state()->if_contains(attr);
  return v ? json::writeQ(*v) : QString();
}

// The cases added for the demo's vocabulary and the simulator program: 127.B.56.N.
QHostAddress ownAddress(int n) { return zelmo::test::loopbackAddress(56, n); }

// Starts the built `zelmo-sim` with `arguments` and waits for the line it prints once it listens
// (it builds the made-up history first, which takes long on a loaded machine); false when it
// ended before it said so.
bool startSimulatorProgram(QProcess& sim, const QStringList& arguments) {
  // The program's error output goes straight to the test's own, so what is read below is its
  // standard output alone and a failed start still shows its messages.
  sim.setProcessChannelMode(QProcess::ForwardedErrorChannel);
  sim.start(zelmo::test::simulatorProgram(), arguments);
  if (!sim.waitForStarted()) return false;
  // Collects everything read so far: the line may arrive split over two reads, and looking at one
  // chunk alone could miss it.
  QByteArray out;
  while (!out.contains("zelmo-sim: listening on ")) {
    // The process's end is what counts as failure here. The one-second wait below is a polling
    // step whose result is ignored, so a slow start just goes round the loop again while the
    // process runs.
    if (sim.state() != QProcess::Running) return false;
    sim.waitForReadyRead(1000);
    out += sim.readAllStandardOutput();
  }
  return true;
}

// Sets the site's clock to `t`: the meters count up to it.
void setClock(SimulatedSite& site, const QDateTime& t) {
  // Works on the site object of the simulator in this process, so it needs no request or login.
  // Tests that wait for a push call tick() after it.
  fixtures::ClockedSite::setClock(site.sim().model().site(), t);
}

// A simulator of its own and a connection to it.
struct Site {
  // Each Site built this way takes the next number, so two data rows or two cases do not meet on
  // one address: the first gets .2, the second .3.
  Site() : site(simAddress(g_nextAddress++)) {}
  explicit Site(const QHostAddress& address, std::optional<bj::object> content = std::nullopt)
      : site(address, std::move(content)) {}
  // Starts the simulator at the first login and not in the constructor, so a test can still set
  // the clock or look at the content before anything is served. Without `other` it makes a new
  // connection and replaces `conn`, which ends the previous one; with `other` it logs that one in
  // and leaves `conn` alone. False means either that the simulator did not start or that the login
  // was refused.
  bool login(const QString& name, const QString& password, ZelmoController* other = nullptr) {
    // A start that failed leaves `started` false, so a later login tries it again; one that worked
    // is not repeated.
    if (!started && !(started = site.start())) return false;
    ZelmoController* c = other ? other : (conn = site.connection()).get();
    return test::await(c->login(name, password));
  }
  // Declared before `conn`: members are destroyed in reverse order, so the connection goes before
  // the simulator it talks to.
  SimulatedSite site;
  bool started = false;
  std::unique_ptr<ZelmoController> conn;
};

}  // namespace

// Qt Test runs the private slots as cases in the order they are declared, initTestCase() first and
// once. A slot ending in `_data` supplies the rows of the slot with the same name before the
// ending, and that slot then runs once per row, so the two must be renamed together. The cases
// share the process, and with it the address counter and rsys(), but each builds its own
// simulator.
class TstSimSite : public QObject {
  Q_OBJECT
 private slots:
  void initTestCase();
  void login_data();
  void login();
  void operationComesBackAsPushToEveryClient();
  void refusedOperationChangesNothing_data();
  void refusedOperationChangesNothing();
  void sceneAddedIsReadBackAndRuns();
  void documentWrittenIsReadBack();
  void groupOperationChangesEveryMember();
  void groupsAndProgramsChangeTheSite();
  void userSeesOnlyItsPoints();
  void slowSimulationPushes();
  void realTimeTotalsAreTheSumsOfTheirMeters_data();
  void realTimeTotalsAreTheSumsOfTheirMeters();
  void recordsFillThePagesGrids();
  void discoveryAddressFromEnvironment_data();
  void discoveryAddressFromEnvironment();
  void demoSpeaksTheControllersWords();
  void runningModeFollowsTheMode_data();
  void runningModeFollowsTheMode();
  void trendEndsAtTheSiteClock();
  void accountListNamesTheAccounts();
  void generatedSiteHasTheDemoAccounts_data();
  void generatedSiteHasTheDemoAccounts();
  void programAnswersEveryCommand();
  void programServesTheScannerPage();

 private:
  // Held by the test object because a QTemporaryDir removes its directory when it is destroyed; as
  // a local of initTestCase() it would be gone before the first case.
  std::unique_ptr<QTemporaryDir> m_env;
};

void TstSimSite::initTestCase() { m_env = SimulatedSite::prepareProcess("sim-site", simAddress(1)); }

// The "wrong password" row pairs the administrator's name with the other account's password, so a
// site that accepted any password it knows would fail it. The refused rows leave the class empty,
// since login() returns before it looks at it.
void TstSimSite::login_data() {
  QTest::addColumn<QString>("name");
  QTest::addColumn<QString>("password");
  QTest::addColumn<bool>("ok");
  QTest::addColumn<QString>("accountClass");
  QTest::newRow("admin") << SimulatedSite::kAdmin << SimulatedSite::kAdminPassword << true << "Admin";
  QTest::newRow("user") << SimulatedSite::kUser << SimulatedSite::kUserPassword << true << "User";
  QTest::newRow("wrong password") << SimulatedSite::kAdmin << SimulatedSite::kUserPassword << false << "";
  QTest::newRow("unknown account") << "Nobody" << SimulatedSite::kAdminPassword << false << "";
}

void TstSimSite::login() {
  QFETCH(QString, name);
  QFETCH(QString, password);
  QFETCH(bool, ok);
  QFETCH(QString, accountClass);
  Site s;
  QCOMPARE(s.login(name, password), ok);
  // The status is checked in both outcomes: a refused login must leave the connection logged out,
  // not merely return false.
  QCOMPARE(s.conn->loginStatus().value(), ok ? QString("login") : QString("logout"));
  if (!ok) {
    // The reason is kept in rsys(), one for the process and not one per connection, so it is read
    // right after the refused login, before another connection can change it.
    QCOMPARE(rsys().logoutReason.value(), QString("NG"));
    return;
  }
  QCOMPARE(s.conn->model().accountClass(), accountClass);
  // No list was asked for here, so points and groups in the model show that the login itself
  // loaded them.
  QVERIFY(!s.conn->model().pointIdList().isEmpty());
  QVERIFY(!s.conn->model().groupIdList().isEmpty());
}

// Two connections are logged in before the operation and one of them operates. The other asks for
// nothing, so the change can reach it only as a push.
void TstSimSite::operationComesBackAsPushToEveryClient() {
  Site s;
  QVERIFY(s.login(SimulatedSite::kAdmin, SimulatedSite::kAdminPassword));
  auto watcher = s.site.connection();
  // Passed as `other`, so `s.conn` stays the first connection and both are open at once.
  QVERIFY(s.login(SimulatedSite::kAdmin, SimulatedSite::kAdminPassword, watcher.get()));
  // The state before is checked as well; without it the later "on" would also pass if the switch
  // had been on from the start.
  QCOMPARE(stateOf(*s.conn, "sw3", "stat"), QString("\"off\""));

  QVERIFY(test::await(s.conn->equipment().operate("sw3", test::jsonObject(R"({"stat":"on"})"))));
  // The answer to the operation and the push are separate messages, and the push may come later,
  // so the state is polled and not compared once.
  QTRY_COMPARE(stateOf(*s.conn, "sw3", "stat"), QString("\"on\""));
  QTRY_COMPARE(stateOf(*watcher, "sw3", "stat"), QString("\"on\""));
  // The site keeps it: a new login reads the new state.
  auto later = s.site.connection();
  QVERIFY(s.login(SimulatedSite::kAdmin, SimulatedSite::kAdminPassword, later.get()));
  // A plain comparison is enough here: the state is part of what a login reads, so it is in the
  // model when login() returns.
  QCOMPARE(stateOf(*later, "sw3", "stat"), QString("\"on\""));
}

// One row per way to be wrong: a point the site lacks, a word outside the attribute's own, a value
// of the wrong type, and a word that belongs to another attribute. "on" is good for "stat" but not
// for "lock", so words must be checked by attribute.
void TstSimSite::refusedOperationChangesNothing_data() {
  QTest::addColumn<QString>("point");
  QTest::addColumn<QString>("attrs");
  QTest::newRow("unknown point") << "nope"
                                 << R"({"stat":"on"})";
  QTest::newRow("stat not on/off") << "sw1"
                                   << R"({"stat":"maybe"})";
  QTest::newRow("set point not a number") << "ac1"
                                          << R"({"csp":"warm"})";
  QTest::newRow("lock word wrong") << "lk1"
                                   << R"({"lock":"on"})";
}

void TstSimSite::refusedOperationChangesNothing() {
  QFETCH(QString, point);
  QFETCH(QString, attrs);
  Site s;
  QVERIFY(s.login(SimulatedSite::kAdmin, SimulatedSite::kAdminPassword));
  // A copy, not a reference: a reference would follow the site's changes, and the comparison at
  // the end would compare the site with itself.
  const bj::object before = *json::getObject(s.site.sim().model().site(), "points");
  QVERIFY(!test::await(s.conn->equipment().operate(point, *json::parseObject(json::toStd(attrs)))));
  // Compares the whole map of points, so a refused operation that touched some other point fails
  // too.
  QCOMPARE(json::writeQ(*json::getObject(s.site.sim().model().site(), "points")), json::writeQ(before));
}

void TstSimSite::sceneAddedIsReadBackAndRuns() {
  Site s;
  QVERIFY(s.login(SimulatedSite::kAdmin, SimulatedSite::kAdminPassword));
  // The number of scenes is taken from the site and not written down, so scenes added to the demo
  // do not break this case.
  const int before = s.conn->model().sceneIdList().size();
  QVERIFY(
      test::await(s.conn->equipment().addScene({QStringLiteral("Evening"), QStringLiteral("Night.png"),
                                                test::jsonObject(R"({"sw2":{"stat":"on"},"lk2":{"lock":"close"}})")})));
  // Reads the scene list again before it is counted. The new scene is then taken to be the last in
  // the list, and its id is used to run it and to delete it.
  QVERIFY(test::await(s.conn->equipment().updateScene()));
  const QStringList ids = s.conn->model().sceneIdList();
  QCOMPARE(ids.size(), before + 1);
  const bj::object scene = s.conn->model().sceneData(ids.last());
  QCOMPARE(json::stringOr(scene, "name"), QString("Evening"));
  // Compared as text, which works because a Boost.JSON object keeps its keys in the order they
  // were inserted: "sw2" was sent first and must come back first.
  QCOMPARE(json::writeQ(scene.at("action")), QString(R"({"sw2":{"stat":"on"},"lk2":{"lock":"close"}})"));

  QVERIFY(test::await(s.conn->equipment().executeScene(ids.last())));
  // Running the scene is answered first and its effects arrive as pushes, one attribute of each
  // named point, so each is waited for.
  QTRY_COMPARE(stateOf(*s.conn, "sw2", "stat"), QString("\"on\""));
  QTRY_COMPARE(stateOf(*s.conn, "lk2", "lock"), QString("\"close\""));

  // Deleting by the same id and reading the list again must bring the count back to where it
  // started.
  QVERIFY(test::await(s.conn->equipment().deleteScene(ids.last())));
  QVERIFY(test::await(s.conn->equipment().updateScene()));
  QCOMPARE(s.conn->model().sceneIdList().size(), before);
}

void TstSimSite::documentWrittenIsReadBack() {
  Site s;
  QVERIFY(s.login(SimulatedSite::kAdmin, SimulatedSite::kAdminPassword));
  // The simulator refuses a document it does not hold.
  QVERIFY(test::await(s.conn->documents().readJsonFile("notes.json")).isRefused());
  // Mixes an array, text outside ASCII, a fraction and a boolean, so a loss in encoding or number
  // format on the way there or back would show in the comparison.
  const bj::object doc = test::jsonObject(R"({"rooms":["A","会議室"],"limit":25.5,"on":true})");
  QVERIFY(test::await(s.conn->documents().saveJsonFile("notes.json", doc)).isAnswered());
  // A read that fails becomes null here, whose text differs from the document's, so the comparison
  // fails instead of the program.
  QCOMPARE(json::writeQ(test::await(s.conn->documents().readJsonFile("notes.json")).valueOr(nullptr)),
           json::writeQ(doc));
  // The demo's own documents are there, and its floor plans are images.
  QVERIFY(test::await(s.conn->documents().readJsonFile("layout_list.json")).valueOr(nullptr).is_object());
  const auto image = test::await(s.conn->documents().loadImage("floor1.png"));
  QVERIFY(image);
  QVERIFY(image->startsWith("data:image/png;base64,"));
  // Counts characters of the data URL, not bytes of the image. Base64 spends 4 characters on 3
  // bytes, so 40000 characters allow a picture of just under 30000 bytes.
  QVERIFY(image->size() < 40000);
  // Kept for a look: the floor plan the layout pages will show.
  if (const QString dir = qEnvironmentVariable("ZELMO_TEST_TMP"); !dir.isEmpty() && QDir().mkpath(dir)) {
    QFile png(dir + QStringLiteral("/sim_floor1.png"));
    // 22 is the length of "data:image/png;base64,", the prefix checked above; what follows it is
    // the Base64 text. A file that cannot be opened is passed over and does not fail the case.
    if (png.open(QIODevice::WriteOnly)) png.write(QByteArray::fromBase64(image->mid(22).toLatin1()));
  }
}

void TstSimSite::groupOperationChangesEveryMember() {
  Site s;
  QVERIFY(s.login(SimulatedSite::kAdmin, SimulatedSite::kAdminPassword));
  const auto members = json::toStringList(*json::getArray(s.conn->model().groupData("grp3"), "mp"));
  // With a single member, an operation that reached just the first one would pass; three or more
  // make the check mean what it says.
  QVERIFY(members.size() >= 3);
  const Outcome<GroupOperation> turnedOff =
      test::await(s.conn->equipment().groupOperate("grp3", test::jsonObject(R"({"stat":"off"})")));
  // The outcome is tested before it is opened: first that there was an answer, then that the
  // operation took on the members.
  QVERIFY(turnedOff && turnedOff->allTook());
  for (const auto& m : members) QTRY_COMPARE(stateOf(*s.conn, m, "stat"), QString("\"off\""));
  const Outcome<GroupOperation> turnedOn =
      test::await(s.conn->equipment().groupOperate("grp3", test::jsonObject(R"({"stat":"on"})")));
  // Switching off and then on covers every starting state: a member that was already off proves
  // nothing in the first half but must change in the second.
  QVERIFY(turnedOn && turnedOn->allTook());
  for (const auto& m : members) QTRY_COMPARE(stateOf(*s.conn, m, "stat"), QString("\"on\""));
}

void TstSimSite::groupsAndProgramsChangeTheSite() {
  Site s;
  QVERIFY(s.login(SimulatedSite::kAdmin, SimulatedSite::kAdminPassword));
  const int groups = s.conn->model().groupIdList().size();
  QVERIFY(test::await(s.conn->equipment().addGroup({QStringLiteral("Doors"), QStringLiteral("Building.png"),
                                                    QStringList{"lk1", "lk2"}, std::nullopt, std::nullopt})));
  QVERIFY(test::await(s.conn->equipment().updateGroup()));
  QCOMPARE(s.conn->model().groupIdList().size(), groups + 1);
  // As with scenes, a new group is taken to be the last in the list once the list has been read
  // again.
  const QString added = s.conn->model().groupIdList().last();
  QCOMPARE(json::stringOr(s.conn->model().groupData(added), "name"), QString("Doors"));
  QVERIFY(test::await(s.conn->equipment().deleteGroup(added)));
  QVERIFY(test::await(s.conn->equipment().updateGroup()));
  QCOMPARE(s.conn->model().groupIdList().size(), groups);

  // A schedule program switched off is read back off.
  const bj::object before = test::await(s.conn->programs().getScheduleSettings()).valueOr({});
  const auto* programs = json::getObject(before, "program");
  // A failed read gave an empty object above, and then `programs` is null. Checking it here stops
  // the case before the lookups further down.
  QVERIFY(programs && programs->contains("prog1"));
  // The outcome is compared as text, so a failure prints what the outcome was and not just that it
  // was false.
  QCOMPARE(test::outcomeText(test::await(s.conn->programs().enableScheduleProgram("prog1", false))),
           QString("answered"));
  // Asks the site again; `before` is a copy taken earlier and would still show the old value.
  const bj::object after = test::await(s.conn->programs().getScheduleSettings()).valueOr({});
  QCOMPARE(json::writeQ(after.at("program").at("prog1").at("exec")), QString("false"));
  // Interlock actions come back as a map.
  const bj::object interlock = test::await(s.conn->programs().getInterlockSettings()).valueOr({});
  // These are the two valves that slowSimulationPushes() sees closing when the leak alert comes,
  // so a change of this program in the demo affects both cases.
  QCOMPARE(json::writeQ(interlock.at("program").at("il1").at("action")),
           QString(R"({"vl1":{"stat":"off"},"vl2":{"stat":"off"}})"));
}

void TstSimSite::userSeesOnlyItsPoints() {
  Site s;
  QVERIFY(s.login(SimulatedSite::kUser, SimulatedSite::kUserPassword));
  const QStringList points = s.conn->model().pointIdList();
  // One point inside the account's share and one outside it; the operations below use the same
  // two.
  QVERIFY(points.contains("ac7"));
  QVERIFY(!points.contains("ac1"));
  // Its rights forbid set points, not switching.
  QVERIFY(!s.conn->model().allowSpOp());
  // Three operations tell two rules apart. "ac7" refuses a set point but accepts "stat", so the
  // attribute was the reason; "ac1" refuses the very "stat" that "ac7" accepted, so there the
  // point was the reason.
  QVERIFY(!test::await(s.conn->equipment().operate("ac7", test::jsonObject(R"({"csp":22.0})"))));
  QVERIFY(test::await(s.conn->equipment().operate("ac7", test::jsonObject(R"({"stat":"on"})"))));
  QVERIFY(!test::await(s.conn->equipment().operate("ac1", test::jsonObject(R"({"stat":"on"})"))));
  // Groups are the administrator's.
  QCOMPARE(test::await(s.conn->accounts().getAccountList()).word(), QString("no_right"));
  // The administrator's scenes that name none of its points are not listed; its own is.
  QVERIFY(s.conn->model().sceneIdList().contains("scen3"));
  // "scen1" exists on the same demo site, where the administrator can run it, so its absence here
  // comes from the account and not from the content.
  QVERIFY(!s.conn->model().sceneIdList().contains("scen1"));
}

void TstSimSite::slowSimulationPushes() {
  Site s;
  QVERIFY(s.login(SimulatedSite::kAdmin, SimulatedSite::kAdminPassword));
  // Must come before the energy state is read: the "m1" entry looked up below is expected to be
  // there once this has answered.
  QVERIFY(test::await(s.conn->data().initRtData()));
  const auto energy = s.conn->model().getRtEnergyStatusProvider();
  const QString hourBefore = json::writeQ(energy->state()->at("m1").at("hour"));
  // ac1 cools towards 24.0 from 26.5; the meters count.
  const double tempBefore = *json::asNumber(s.conn->model().getPointStatusProvider("ac1")->state()->at("temp"));
  // Like the temperature, copied out as a number before the clock moves, because the same provider
  // is asked again afterwards and will then hold the new reading.
  const double meterBefore = *json::asNumber(s.conn->model().getPointStatusProvider("m1")->state()->at("meter"));
  // Ten minutes of site time in one go: enough for the room and the meters to move visibly,
  // without the test waiting for it.
  setClock(s.site, s.site.sim().model().now().addSecs(600));
  // This is step 1 of the count that leads to the alert, which is why the loop below starts at 1:
  // with kAlertEvery at 200 it adds 199 steps, and 1 + 199 = 200. Another tick in this case would
  // shift the alert.
  s.site.sim().tick();
  QTRY_VERIFY(*json::asNumber(s.conn->model().getPointStatusProvider("ac1")->state()->at("temp")) < tempBefore);
  QTRY_VERIFY(*json::asNumber(s.conn->model().getPointStatusProvider("m1")->state()->at("meter")) > meterBefore);
  QTRY_VERIFY(json::writeQ(energy->state()->at("m1").at("hour")) != hourBefore);
  // The leak alert comes at the 200th step and clears 20 steps later; the interlock closes
  // the water valves when it comes.
  for (unsigned i = 1; i < sim::SiteModel::kAlertEvery; ++i) s.site.sim().tick();
  // The loop ends exactly on the step that raises the alert, so the flag is still up when it is
  // looked for; it clears only after further steps.
  QTRY_COMPARE(stateOf(*s.conn, "al1", "alert"), QString(R"({"A01":true})"));
  // The valves close as a consequence of the alert and are reported as changes of their own, so
  // they are waited for separately.
  QTRY_COMPARE(stateOf(*s.conn, "vl1", "stat"), QString("\"off\""));
  QTRY_COMPARE(stateOf(*s.conn, "vl2", "stat"), QString("\"off\""));
  // kAlertFor further steps bring the count to 220 and clear the leak.
  for (unsigned i = 0; i < sim::SiteModel::kAlertFor; ++i) s.site.sim().tick();
  // A cleared alert keeps its key with the value false; it does not vanish from the attribute.
  QTRY_COMPARE(stateOf(*s.conn, "al1", "alert"), QString(R"({"A01":false})"));
}

// Zero steps checks the figures as the client first receives them; one and five check that pushes
// keep the totals and their meters in agreement.
void TstSimSite::realTimeTotalsAreTheSumsOfTheirMeters_data() {
  QTest::addColumn<int>("steps");
  QTest::newRow("as shipped") << 0;
  QTest::newRow("after a step") << 1;
  QTest::newRow("after five steps") << 5;
}

// The demo's total is the sum of the meters of its energy categories, each category the sum
// of its meters and the generator its own meter, as shipped and while the clock runs on.
void TstSimSite::realTimeTotalsAreTheSumsOfTheirMeters() {
  QFETCH(int, steps);
  Site s;
  // A fixed time inside an hour: five steps of 600 seconds end at 10:50, so the hour, day and
  // month being counted stay the same in every row.
  const QDateTime start(QDate(2026, 3, 2), QTime(10, 0));
  // Set before the login, which is what starts the simulator, so the first figures the client
  // reads already belong to this time.
  setClock(s.site, start);
  QVERIFY(s.login(SimulatedSite::kAdmin, SimulatedSite::kAdminPassword));
  QVERIFY(test::await(s.conn->data().initRtData()));
  const auto energy = s.conn->model().getRtEnergyStatusProvider();
  for (int i = 0; i < steps; ++i) {
    // Taken as text before the step, so the wait below ends at the first change of any figure.
    const QString before = json::writeQ(*energy->state());
    setClock(s.site, start.addSecs(600 * (i + 1)));
    s.site.sim().tick();
    QTRY_VERIFY(json::writeQ(*energy->state()) != before);
  }
  // The pushes may come as more than one frame: the last one settles them.
  QTest::qWait(50);
  const bj::object& rt = *energy->state();
  // The lists of meters come from the site's own report settings, so the expected sums follow the
  // demo when a meter moves to another category.
  const bj::object settings = test::await(s.conn->billing().loadReportSettings()).valueOr({});
  const bj::object& categories = settings.at("categories").as_object();
  // Adds one field over the named meters. A meter without the field counts as 0, but an id without
  // a real-time entry makes at() throw.
  const auto sum = [&](const QStringList& ids, const char* field) {
    double total = 0.0;
    for (const QString& id : ids) total += json::getNumber(rt.at(json::toStd(id)).as_object(), field).value_or(0.0);
    return total;
  };
  // Gathers the meters of all energy categories for the grand total. Nothing is filtered out, so a
  // meter listed in two categories would count twice.
  QStringList all;
  for (const auto& [key, v] : categories.at("energy").as_object()) {
    const QStringList ids = json::toStringList(v.at("points").as_array());
    all << ids;
    // QCOMPARE on doubles allows for tiny rounding differences, so the order in which the
    // simulator adds does not matter. The -1 marks a missing field, which would otherwise pass as
    // 0 beside a sum of 0.
    for (const char* f : {"hour", "day", "month"})
      QCOMPARE(json::getNumber(rt.at(key).as_object(), f).value_or(-1), sum(ids, f));
  }
  // Without this an empty settings answer would skip the loop above and compare nothing.
  QVERIFY(!all.isEmpty());
  const QStringList generator = json::toStringList(categories.at("energy_generator").at("points").as_array());
  for (const char* f : {"hour", "day", "month"}) {
    QCOMPARE(json::getNumber(rt.at("total_energy").as_object(), f).value_or(-1), sum(all, f));
    QCOMPARE(json::getNumber(rt.at("energy_generator").as_object(), f).value_or(-1), sum(generator, f));
  }
}

void TstSimSite::recordsFillThePagesGrids() {
  Site s;
  QVERIFY(s.login(SimulatedSite::kAdmin, SimulatedSite::kAdminPassword));
  // Every 5-minute slot of the trend has a reading, 08:00 to 14:00: 72 slots.
  const bj::object trend = test::await(s.conn->data().getTrendData(QDateTime(QDate(2026, 3, 2), QTime(8, 0)),
                                                                   QDateTime(QDate(2026, 3, 2), QTime(14, 0)),
                                                                   bj::array{bj::value(bj::array{"ac1", "temp"})}))
                               .valueOr({});
  const auto* series = trend.at("ac1").at("temp").if_array();
  QVERIFY(series);
  // The end of the period is not a slot of its own: six hours of twelve slots make 72, and with
  // 14:00 included there would be 73.
  QCOMPARE(series->size(), std::size_t(72));
  // A slot can also hold null, which stands for no reading and would still count towards the 72.
  for (const auto& slot : *series) QVERIFY(slot.as_array()[1].is_number());
  // Meters by hour, day and month; the same query gives the same figures.
  DataCommands& data = s.conn->data();
  const bj::object hours = test::await(data.getDailyEnergyData(QDate(2026, 3, 2), {"m1", "m2"})).valueOr({});
  // One entry per hour, indexed by the hour, so entry 10 covers 10:00 to 11:00.
  QCOMPARE(hours.at("m1").as_array().size(), std::size_t(24));
  QVERIFY(*json::asNumber(hours.at("m1").as_array()[10]) > 0);
  // The figures are made up, so asking twice checks that they depend on the question and not on
  // when or how often it is asked.
  QCOMPARE(json::writeQ(test::await(data.getDailyEnergyData(QDate(2026, 3, 2), {"m1", "m2"})).valueOr({})),
           json::writeQ(hours));
  const bj::object days =
      test::await(data.getMonthlyEnergyData(QDate(2026, 1, 16), QDate(2026, 2, 16), {"m1"})).valueOr({});
  // The last day is not included: 16 to 31 January are 16 days and 1 to 15 February are 15,
  // together 31. Counting 16 February as well would give 32.
  QCOMPARE(days.at("m1").as_object().size(), std::size_t(31));
  const bj::object months =
      test::await(data.getYearlyEnergyData(QDate(2025, 4, 1), QDate(2026, 3, 31), {"m1"})).valueOr({});
  // Counted by month, April to December 2025 and January to March 2026: 9 + 3 = 12.
  QCOMPARE(months.at("m1").as_object().size(), std::size_t(12));
  // An operation is in the day's history.
  QVERIFY(test::await(s.conn->equipment().operate("sw2", test::jsonObject(R"({"stat":"on"})"))));
  // The clock is not set in this case, so the operation is looked for under the machine's current
  // date.
  const QDate today = QDate::currentDate();
  const bj::array history = test::await(data.readHistory(today)).valueOr({});
  QVERIFY(!history.empty());
  // The newest record is the last one, and its fourth field names the point. This holds as long as
  // nothing else is recorded between the operation and the reading.
  QCOMPARE(json::writeQ(history.back().as_array()[3]), QString("\"sw2\""));
}

// `value` is put in the environment; `target` and `bind` are what the configuration should make of
// it. A loopback target also binds the discovery socket to loopback, while a LAN address leaves it
// on any IPv4 address. Text that is no address gives the same result as no value.
void TstSimSite::discoveryAddressFromEnvironment_data() {
  QTest::addColumn<QString>("value");
  QTest::addColumn<QString>("target");
  QTest::addColumn<QString>("bind");
  QTest::newRow("unset") << ""
                         << "" << QHostAddress(QHostAddress::AnyIPv4).toString();
  QTest::newRow("loopback") << "127.0.100.1"
                            << "127.0.100.1"
                            << "127.0.0.1";
  QTest::newRow("lan address") << "192.168.1.20"
                               << "192.168.1.20" << QHostAddress(QHostAddress::AnyIPv4).toString();
  QTest::newRow("not an address") << "controller"
                                  << "" << QHostAddress(QHostAddress::AnyIPv4).toString();
}

void TstSimSite::discoveryAddressFromEnvironment() {
  QFETCH(QString, value);
  QFETCH(QString, target);
  QFETCH(QString, bind);
  qputenv("ZELMO_DISCOVERY_ADDRESS", value.toUtf8());
  // The variable is in place just for this call. It is removed before the comparisons because a
  // failing QCOMPARE returns from the function at once and would leave it set for the cases that
  // follow.
  const LinkConfig config = LinkConfig::fromEnvironment();
  qunsetenv("ZELMO_DISCOVERY_ADDRESS");
  QCOMPARE(config.broadcastTarget, target);
  QCOMPARE(config.discoveryAddress.toString(), bind);
}

// The shipped demo site: every point carries what a controller gives it, and everything that
// names a point, mode or usage names one the site has.
void TstSimSite::demoSpeaksTheControllersWords() {
  // Reads the content directly, without a server or a connection, so a failure here points to the
  // demo's data. `points` and the other references below look into this object, which must stay
  // alive for the whole case.
  const auto site = sim::Simulator::demoSite();
  QVERIFY(site);
  const bj::object& points = *json::getObject(*site, "points");
  const QStringList valueUsages{"temp", "humi", "co2", "pm25", "tvoc", "co", "other"};
  for (const auto& [id, v] : points) {
    const bj::object& p = v.as_object();
    const QString type = json::stringOr(p, "type");
    const QString usage = json::stringOr(p, "usage");
    // The point's id and whole content, printed when a check fails: the loop covers many points
    // and the failing line alone would not tell which one it was.
    const QString where = json::toQ(id) + ": " + json::writeQ(p);
    if (type == "Ac" || type == "Chiller") {
      QVERIFY2(usage == (type == "Ac" ? "ac" : "chiller"), qPrintable(where));
      // "D" and "A" can be asked for but are not running modes, so a unit set to them must still
      // report cooling, heating or fan. Units with a mode outside this list are passed over.
      if (QStringList({"C", "H", "F", "D", "A"}).contains(json::stringOr(p, "mode")))
        QVERIFY2(QStringList({"C", "H", "F"}).contains(json::stringOr(p, "actual_mode")), qPrintable(where));
    }
    if (type == "Dehumi") QVERIFY2(usage == "dehumi", qPrintable(where));
    if (type == "Refrige") QVERIFY2(usage == "refrige", qPrintable(where));
    if (type == "Meter") QVERIFY2(usage == "emeter", qPrintable(where));
    if (type == "SMeter") QVERIFY2(usage == "wmeter", qPrintable(where));
    if (type == "Value") QVERIFY2(valueUsages.contains(usage), qPrintable(where));
  }
  // Group targets are members; the changeover program has a mode of its own kind.
  for (const auto& [id, v] : *json::getObject(*site, "groups")) {
    const bj::object& g = v.as_object();
    const auto* members = json::getArray(g, "mp");
    for (const char* target : {"temp_targ", "value_targ"}) {
      const auto t = json::getString(g, target);
      // Both targets are optional: a group without one has nothing to check.
      if (!t) continue;
      bool member = false;
      for (const auto& m : *members) member = member || json::asString(m) == *t;
      QVERIFY2(member, qPrintable(json::toQ(id) + " " + target));
    }
  }
  // Units keep the limits their editor offers, on the demo site and on a generated one;
  // emergency-stop programs stop air conditioners on a status, switch or air-conditioner signal.
  const bj::object generated = sim::SiteModel::generated(20);
  // A copy, because the later checks look points up in `points` and must see the demo's alone. The
  // prefix keeps ids that both sites use apart: without it a generated "ac1" would replace the
  // demo's and one of the two would go unchecked.
  bj::object unitsOfBoth = points;
  for (const auto& [id, v] : *json::getObject(generated, "points")) unitsOfBoth["generated:" + std::string(id)] = v;
  for (const auto& [id, v] : unitsOfBoth) {
    const bj::object& p = v.as_object();
    const QString type = json::stringOr(p, "type");
    // Picks the key by type: air conditioners and refrigerators limit "temp", chillers "wtemp",
    // values just "limit". Other types give null and are skipped.
    const char* limit = type == "Ac" || type == "Refrige" ? "temp_limit"
                        : type == "Chiller"               ? "wtemp_limit"
                        : type == "Value"                 ? "limit"
                                                          : nullptr;
    if (!limit) continue;
    const QString where = json::toQ(id) + ": " + json::writeQ(p);
    const bj::array* pair = json::getArray(p, limit);
    QVERIFY2(pair && pair->size() == 2, qPrintable(where));
    // A bound is either open (null) or a double. Boost.JSON reads 30 as an integer and 30.0 as a
    // double, so a limit written without the decimal part fails here.
    for (const bj::value& bound : *pair) QVERIFY2(bound.is_null() || bound.is_double(), qPrintable(where));
    // The flag's name is the limit's with "_valid" added, such as "temp_limit_valid". It must be
    // there as a boolean; either value will do.
    QVERIFY2(json::getBool(p, std::string(limit) + "_valid").has_value(), qPrintable(where));
  }
  for (const auto& [id, v] : *json::getObject(*site, "em_stop")) {
    const bj::object& program = v.as_object();
    // A point the site does not have gives an empty type, so a program that names a missing point
    // fails the same checks as one that names the wrong kind.
    const auto typeOf = [&](const QString& point) {
      const auto* p = json::getObject(points, json::toStd(point));
      return p ? json::stringOr(*p, "type") : QString();
    };
    QVERIFY2(QStringList({"Status", "Switch", "Ac"}).contains(typeOf(json::stringOr(program, "trigger"))),
             qPrintable(json::toQ(id)));
    const bj::array* targets = json::getArray(program, "target");
    // The targets are checked for presence first, because the loop below would accept an empty
    // list without a word.
    QVERIFY2(targets && !targets->empty(), qPrintable(json::toQ(id)));
    for (const bj::value& t : *targets)
      QVERIFY2(typeOf(json::asString(t).value_or(QString())) == "Ac", qPrintable(json::writeQ(t)));
  }
  for (const auto& [id, v] : *json::getObject(*site, "changeover"))
    QVERIFY2(QStringList({"fix", "vote"}).contains(json::stringOr(v.as_object(), "mode")), qPrintable(json::toQ(id)));
  // Air-quality rooms name their points' usage; the event history holds well-formed records.
  const auto* docs = json::getObject(*site, "documents");
  for (const auto& [room, entries] : *json::getObject(*docs, "iaq_monitoring_settings.json"))
    for (const auto& e : entries.as_array()) {
      const bj::object& entry = e.as_object();
      // The entry names its point by id; its "type" must then equal that point's "usage", so the
      // two descriptions of one sensor cannot drift apart.
      const auto* point = json::getObject(points, json::toStd(json::stringOr(entry, "id")));
      QVERIFY2(point, qPrintable(json::toQ(room)));
      QCOMPARE(json::stringOr(entry, "type"), json::stringOr(*point, "usage"));
    }
  for (const auto& r : *json::getArray(*site, "history_day")) {
    const auto* rec = r.if_array();
    // A record has six fields. In the site's content the first is four characters long, unlike the
    // stamp of a record read back from the history, which begins with the full date.
    QVERIFY2(rec && rec->size() == 6 && json::asString((*rec)[0]).value_or(QString()).size() == 4,
             qPrintable(json::writeQ(r)));
    QVERIFY2((*rec)[4].is_object() || (*rec)[4].is_string(), qPrintable(json::writeQ(r)));
    const QString target = json::asString((*rec)[3]).value_or(QString());
    const QString type = json::asString((*rec)[1]).value_or(QString());
    // Operations and changes of state are about points, so their target must exist and their
    // detail must hold attributes. Other kinds may name something else, such as a scene, and are
    // not held to this.
    if (type == "op" || type == "cos") {
      QVERIFY2(points.contains(json::toStd(target)), qPrintable(json::writeQ(r)));
      QVERIFY2((*rec)[4].is_object(), qPrintable(json::writeQ(r)));
    }
  }
  // The energy categories and meter groups of the report settings name energy and water meters.
  const auto* categories = json::getObject(*json::getObject(*site, "report_settings"), "categories");
  QVERIFY(categories);
  QVERIFY(!json::getObject(*categories, "energy")->empty());
  // Gives the usage of the point an id names, or an empty text when the id is no string or
  // unknown; either way the comparison with a meter's usage fails.
  const auto meterOf = [&](const bj::value& id) {
    const auto* p = json::getObject(points, json::asStringView(id).value_or(""));
    return p ? json::stringOr(*p, "usage") : QString();
  };
  for (const auto& [key, c] : *json::getObject(*categories, "energy"))
    for (const auto& id : *json::getArray(c.as_object(), "points")) QCOMPARE(meterOf(id), QString("emeter"));
  for (const auto& id : *json::getArray(*json::getObject(*categories, "energy_generator"), "points"))
    QCOMPARE(meterOf(id), QString("emeter"));
  for (const auto& id : *json::getArray(*json::getObject(*categories, "water_consumption"), "points"))
    QCOMPARE(meterOf(id), QString("wmeter"));
}

// A unit reports the mode it runs in, and a change of mode changes it in the same push.
void TstSimSite::runningModeFollowsTheMode_data() {
  // An empty `attrs` means that no operation is sent and the mode is checked as the demo has it.
  QTest::addColumn<QString>("point");
  QTest::addColumn<QString>("attrs");
  QTest::addColumn<QString>("running");
  QTest::newRow("cooling as shipped") << "ac1"
                                      << ""
                                      << "C";
  QTest::newRow("heating as shipped") << "ac2"
                                      << ""
                                      << "H";
  QTest::newRow("auto in a warm room as shipped") << "ac5"
                                                  << ""
                                                  << "C";
  // The room of "ac1" starts at 26.5, so a heating set point of 28.0 gives the unit something to
  // do; with the mode alone, as in the row on moving air, it runs as a fan.
  QTest::newRow("cooling to heating") << "ac1"
                                      << R"({"mode":"H","hsp":28.0})"
                                      << "H";
  QTest::newRow("heating in a room above its set point only moves air") << "ac1"
                                                                        << R"({"mode":"H"})"
                                                                        << "F";
  QTest::newRow("to fan") << "ac1"
                          << R"({"mode":"F"})"
                          << "F";
  QTest::newRow("dry runs cooling") << "ac2"
                                    << R"({"mode":"D"})"
                                    << "C";
  // 26.5 lies below both 28.0 and 30.0, so automatic mode must choose heating although the unit
  // was cooling before.
  QTest::newRow("auto in a room under both set points") << "ac1"
                                                        << R"({"mode":"A","csp":30.0,"hsp":28.0})"
                                                        << "H";
  QTest::newRow("chiller to heating") << "ch1"
                                      << R"({"mode":"H"})"
                                      << "H";
}

void TstSimSite::runningModeFollowsTheMode() {
  QFETCH(QString, point);
  QFETCH(QString, attrs);
  QFETCH(QString, running);
  // Static, because the function is called anew for each row: the nine rows take .10 to .18. Each
  // has a fresh simulator, so a mode set in one row is not the starting point of the next.
  static int next = 10;
  Site s(ownAddress(next++));
  QVERIFY(s.login(SimulatedSite::kAdmin, SimulatedSite::kAdminPassword));
  if (!attrs.isEmpty()) QVERIFY(test::await(s.conn->equipment().operate(point, test::jsonObject(qPrintable(attrs)))));
  QTRY_COMPARE(stateOf(*s.conn, point, "actual_mode"), "\"" + running + "\"");
}

// A 48-hour trend asked at 00:30 ends at 00:30, not at the next midnight.
void TstSimSite::trendEndsAtTheSiteClock() {
  auto content = sim::Simulator::demoSite();
  QVERIFY(content);
  (*content)["time"] = bj::object{{"date", "2026-03-02"}, {"time", "00:30:00"}};
  // Hands the changed content over; `content` is not used after this.
  Site s(ownAddress(2), std::move(content));
  QVERIFY(s.login(SimulatedSite::kAdmin, SimulatedSite::kAdminPassword));
  // The period asked for runs on to midnight of 3 March, 23 and a half hours past the site's
  // clock, so a series that ignored the clock would end much later than the slot expected below.
  const bj::object trend = test::await(s.conn->data().getTrendData(QDateTime(QDate(2026, 2, 28), QTime(0, 0)),
                                                                   QDateTime(QDate(2026, 3, 3), QTime(0, 0)),
                                                                   bj::array{bj::value(bj::array{"ac1", "temp"})}))
                               .valueOr({});
  const auto* series = trend.at("ac1").at("temp").if_array();
  QVERIFY(series && !series->empty());
  // Keeps the stamp of the last slot that has a reading. The check therefore holds whether the
  // slots after the clock are left out or sent as null.
  QString last;
  for (const auto& slot : *series)
    if (slot.as_array()[1].is_number()) last = json::writeQ(slot.as_array()[0]);
  QCOMPARE(last, QString("\"202603020030\""));
}

// The account list names each account by its user name and carries the id that
// "modify_account" takes.
void TstSimSite::accountListNamesTheAccounts() {
  Site s(ownAddress(3));
  QVERIFY(s.login(SimulatedSite::kAdmin, SimulatedSite::kAdminPassword));
  const bj::object list = test::await(s.conn->accounts().getAccountList()).valueOr({});
  QCOMPARE(list.size(), std::size_t(2));
  // The list is keyed by user name and the id is a field inside, given as text and not as a
  // number.
  QCOMPARE(json::stringOr(list.at("Admin").as_object(), "id"), QString("1"));
  const bj::object& user = list.at("User").as_object();
  QCOMPARE(json::stringOr(user, "id"), QString("2"));
  // The list is sent to clients, so an account's password must not be among its fields.
  QVERIFY(!user.contains("passwd"));
  // Sent as a raw command so that the site's exact answer can be compared. Its id "2" is the one
  // the list gave for this account.
  const bj::array reply =
      test::await(
          s.conn->sendSync(bj::array{"modify_account", bj::object{{"id", "2"}, {"name", "User"}, {"notify", true}}}))
          .valueOr({});
  QCOMPARE(json::writeQ(reply), QString(R"(["modify_account",{"result":"OK"}])"));
}

// The accounts the README and `zelmo-sim --help` name work on a generated site.
void TstSimSite::generatedSiteHasTheDemoAccounts_data() {
  QTest::addColumn<QString>("name");
  QTest::addColumn<QString>("password");
  QTest::addColumn<bool>("ok");
  QTest::addColumn<int>("points");
  // The administrator sees all 25 points that generated(25) makes, the user a share of 10. The
  // refused row's 0 is not compared.
  QTest::newRow("admin") << SimulatedSite::kAdmin << SimulatedSite::kAdminPassword << true << 25;
  QTest::newRow("user") << SimulatedSite::kUser << SimulatedSite::kUserPassword << true << 10;
  QTest::newRow("wrong password") << SimulatedSite::kUser << SimulatedSite::kAdminPassword << false << 0;
}

void TstSimSite::generatedSiteHasTheDemoAccounts() {
  QFETCH(QString, name);
  QFETCH(QString, password);
  QFETCH(bool, ok);
  QFETCH(int, points);
  // Rows take .60 to .62, clear of the numbers that runningModeFollowsTheMode() counts up from
  // .10.
  static int next = 60;
  Site s(ownAddress(next++), sim::SiteModel::generated(25));
  QCOMPARE(s.login(name, password), ok);
  if (ok) QCOMPARE(s.conn->model().pointIdList().size(), points);
}

// The built `zelmo-sim` program, asked every command family the application sends, answers
// each (the bill header image and every report's data included) and still serves afterwards.
void TstSimSite::programAnswersEveryCommand() {
  const QHostAddress address = ownAddress(5);
  QProcess sim;
  // Set up before the start, since a failing QVERIFY returns from the function: the guard then
  // still ends the program. It asks first and kills only after five seconds without an end.
  const auto stop = qScopeGuard([&sim] {
    sim.terminate();
    if (!sim.waitForFinished(5000)) sim.kill();
  });
  QVERIFY2(startSimulatorProgram(sim, {"--address", address.toString(), "--no-discovery", "--tick", "0"}),
           qPrintable(sim.errorString()));
  // Filled in by hand because the program runs with discovery switched off. It carries no port, so
  // the program has to listen on the one the connection uses by default.
  ZelmoController::Identity id;
  id.macaddr = QStringLiteral("02:00:00:5a:00:01");
  id.ipaddr = address.toString();
  id.name = QStringLiteral("Demo office");
  // Makes and logs in a new connection, or gives null when the program has ended or the login
  // fails. The process is looked at first, so a program that has stopped is not waited for.
  const auto connect = [&] {
    auto conn = std::make_unique<ZelmoController>(id, rsys().logoutReason, rsys().dateTimeInfo, rsys().localSettings);
    if (sim.state() == QProcess::Running && SimulatedSite::logIn(*conn)) return conn;
    return std::unique_ptr<ZelmoController>();
  };
  auto conn = connect();
  QVERIFY(conn);
  ZelmoController& c = *conn;
  const QDate today = QDate::currentDate();
  const int y = today.year(), m = today.month(), d = today.day();
  // addMonths() keeps the date valid: 31 March goes back to the last day of February, and January
  // goes back to December of the year before, so year, month and day must be taken from the result
  // together.
  const QDate monthAgo = today.addMonths(-1);
  const int py = monthAgo.year(), pm = monthAgo.month(), pd = monthAgo.day();
  const QStringList meters{"m1", "m2"};
  const QStringList units{"ac1", "ac2"};
  // A refused or failed request becomes an empty object through valueOr, so this rejects both
  // failure and an answer without data. Where an answer may rightly be empty, as for the fault
  // reports, isAnswered() is used instead.
  const auto nonEmpty = [](const bj::object& o) { return !o.empty(); };

  // Lists, documents, images.
  QVERIFY(test::await(c.equipment().updateGroup()));
  QVERIFY(test::await(c.equipment().updateScene()));
  QVERIFY(nonEmpty(test::await(c.equipment().getPointList()).valueOr(bj::object{})));
  QVERIFY(nonEmpty(test::await(c.accounts().getAccountList()).valueOr({})));
  QCOMPARE(test::await(c.documents().getTempUnit()).valueOr({}), QString("C"));
  QVERIFY(test::await(c.documents().readJsonFile("layout_list.json")).isAnswered());
  QVERIFY(test::await(c.documents().readJsonFile("iaq_monitoring_settings.json")).isAnswered());
  QVERIFY(test::await(c.documents().loadImage("floor1.png")).isAnswered());
  const auto header = test::await(c.documents().loadImage("BillHeader.png"));
  QVERIFY(header && header->startsWith("data:image/png;base64,"));
  // Decodes the picture, because a correct prefix says nothing about the bytes behind it: QImage
  // is null when they are not an image it can read.
  QVERIFY(!QImage::fromData(QByteArray::fromBase64(header->mid(header->indexOf(',') + 1).toLatin1())).isNull());
  // Programs.
  QVERIFY(nonEmpty(test::await(c.programs().getScheduleSettings()).valueOr({})));
  QVERIFY(nonEmpty(test::await(c.programs().getInterlockSettings()).valueOr({})));
  QVERIFY(nonEmpty(test::await(c.programs().getEmergencyStopSettings()).valueOr({})));
  QVERIFY(nonEmpty(test::await(c.programs().getChangeOverSettings()).valueOr({})));
  // Charts and reports.
  DataCommands& data = c.data();
  QVERIFY(!test::await(data.getPointListTrend()).valueOr({}).empty());
  QVERIFY(nonEmpty(
      test::await(data.getTrendData(QDateTime(QDate(py, pm, pd), QTime(0, 0)), QDateTime(QDate(y, m, d), QTime(0, 0)),
                                    bj::array{bj::value(bj::array{"ac1", "temp"})}))
          .valueOr({})));
  QVERIFY(nonEmpty(test::await(data.getDailyEnergyData(QDate(y, m, d), meters)).valueOr({})));
  QVERIFY(nonEmpty(test::await(data.getMonthlyEnergyData(QDate(py, pm, pd), QDate(y, m, d), meters)).valueOr({})));
  QVERIFY(nonEmpty(test::await(data.getYearlyEnergyData(QDate(y - 1, m, 1), QDate(y, m, 1), meters)).valueOr({})));
  QVERIFY(nonEmpty(test::await(data.getDailyOpReportData(QDate(y, m, d), units)).valueOr({})));
  QVERIFY(nonEmpty(test::await(data.getMonthlyOpReportData(QDate(py, pm, pd), QDate(y, m, d), units)).valueOr({})));
  QVERIFY(nonEmpty(test::await(data.getYearlyOpReportData(QDate(y - 1, m, 1), QDate(y, m, 1), units)).valueOr({})));
  QVERIFY(nonEmpty(test::await(data.getTotalOpTime(units)).valueOr({})));
  QVERIFY(test::await(data.getErrReportDailyData(QDate(y, m, d))).isAnswered());
  QVERIFY(test::await(data.getErrReportMonthlyData(QDate(py, pm, pd), QDate(y, m, d))).isAnswered());
  QVERIFY(!test::await(data.readHistory(QDate(y, m, d))).valueOr({}).empty());
  QVERIFY(nonEmpty(test::await(c.billing().loadReportSettings()).valueOr({})));
  // Has to come before getRtEnergyData(), which reads from the model and does not ask the site.
  QVERIFY(test::await(c.data().initRtData()));
  QVERIFY(!c.model().getRtEnergyData()->empty());
  // QOR and bills.
  QVERIFY(!test::await(c.billing().getPointListQor()).valueOr({}).isEmpty());
  QVERIFY(nonEmpty(test::await(c.billing().getQorData(QDate(py, pm, pd), QDate(y, m, d), units)).valueOr({})));
  QVERIFY(nonEmpty(test::await(c.billing().loadPriceInfo()).valueOr({})));
  QVERIFY(test::await(c.billing().loadHolidayCalendar()).isAnswered());
  const bj::object tenants = test::await(c.billing().loadTenantInfo()).valueOr({});
  // Also protects the next step: the first key of an empty object must not be read.
  QVERIFY(nonEmpty(tenants));
  QVERIFY(nonEmpty(test::await(c.billing().loadOwnerInfo()).valueOr({})));
  const QString tenant = json::toQ(tenants.begin()->key());
  // From the first of last month to the first of this one, so the bill covers a month that is
  // over.
  QVERIFY(nonEmpty(test::await(c.billing().getBillData({py, pm, 1}, {y, m, 1}, tenant)).valueOr({})));
  // Guest rooms and air quality.
  QVERIFY(nonEmpty(test::await(c.sites().getMasterGuestRoomControlParam()).valueOr({})));
  QVERIFY(!test::await(c.sites().loadRoomIaqData()).valueOr({}).isEmpty());
  // An operation.
  QVERIFY(test::await(c.equipment().operate("sw2", test::jsonObject(R"({"stat":"on"})"))));

  // Still serving: the process runs and a new login works.
  QCOMPARE(sim.state(), QProcess::Running);
  // Opened while the first connection is still there. It reads "sw2" as on, so the program not
  // only survived the requests but also kept the operation.
  auto again = connect();
  QVERIFY(again);
  QCOMPARE(stateOf(*again, "sw2", "stat"), QString("\"on\""));
}

// The demo's own QR scanner page: `--scanner-port` serves "/" and "qr_image.html" under it
// on the simulator's loopback address, and nothing else.
void TstSimSite::programServesTheScannerPage() {
  const QHostAddress address = ownAddress(6);
  const quint16 port = 52080;
  QProcess sim;
  const auto stop = qScopeGuard([&sim] {
    sim.terminate();
    if (!sim.waitForFinished(5000)) sim.kill();
  });
  // The site and the page get separate ports on the same address: 52001 for the controller and
  // 52080 for the page.
  QVERIFY2(startSimulatorProgram(sim, {"--address", address.toString(), "--port", "52001", "--no-discovery", "--tick",
                                       "0", "--scanner-port", QString::number(port)}),
           qPrintable(sim.errorString()));
  // Listening before it printed its line: each answer ends with the connection's close.
  const auto get = [&](const QByteArray& path) {
    QTcpSocket socket;
    socket.connectToHost(address, port);
    // No connection gives an empty reply, which then fails the check of the status line.
    if (!socket.waitForConnected(ZELMO_TEST_WAIT_MS)) return QByteArray();
    // The empty line ends the request; without it the server would go on waiting for more headers.
    socket.write("GET " + path + " HTTP/1.1\r\nHost: " + address.toString().toLatin1() + "\r\n\r\n");
    QByteArray reply;
    while (socket.state() == QAbstractSocket::ConnectedState && socket.waitForReadyRead(ZELMO_TEST_WAIT_MS))
      reply += socket.readAll();
    // Bytes that arrive together with the close are still in the buffer when the loop sees the
    // socket disconnected, so they are fetched here; otherwise the end of a page could be missing.
    reply += socket.readAll();
    return reply;
  };
  for (const QByteArray& path : {QByteArray("/"), QByteArray("/qr_image.html")}) {
    const QByteArray reply = get(path);
    QVERIFY2(reply.startsWith("HTTP/1.1 200 "), reply.constData());
    QVERIFY(reply.contains("Content-Type: text/html"));
    QVERIFY(reply.contains("<html"));
  }
  // Another path must be answered with 404, not left open or served with the same page, and the
  // program must outlast the request.
  QVERIFY(get("/elsewhere.html").startsWith("HTTP/1.1 404 "));
  QCOMPARE(sim.state(), QProcess::Running);
}

ZELMO_TEST_GUILESS_MAIN(TstSimSite)

}  // namespace tst_sim_site

#include "tst_sim_site.moc"
