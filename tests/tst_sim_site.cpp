// The simulator as a site controller for the application's own connection object: logins
// with both demo accounts, an operation coming back as a "cos" push to every client, scenes
// and documents kept and read back, a group operation reaching every member, the account
// restrictions and the slow simulation (addresses 127.0.8.1 to 127.0.8.254).
#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTest>
#include <QTemporaryDir>

#include "ZelmoLib/connection/zelmo_controller.h"
#include "ZelmoLib/global_access.h"
#include "ZelmoLib/json_util.h"
#include "ZelmoLib/link/link_config.h"
#include "ZelmoLib/status/point_status.h"
#include "ZelmoLib/status/rt_energy_status.h"
#include "fixtures/simulated_site.h"
#include "support/test_support.h"

using namespace zelmo;
using namespace zelmo::fixtures;
namespace bj = boost::json;

namespace {

// Our discovery sockets at 127.0.8.1; one simulator per test case from .2 on.
int g_nextAddress = 2;
QHostAddress simAddress(int n) { return QHostAddress(QStringLiteral("127.0.8.%1").arg(n)); }

bj::object jo(const char* text) {
  auto v = json::parseObject(text);
  if (!v) qFatal("bad JSON object in test: %s", text);
  return std::move(*v);
}

QString stateOf(const ZelmoController& c, const QString& point, std::string_view attr) {
  const auto status = c.getPointStatusProvider(point);
  const auto* v = status->state()->if_contains(attr);
  return v ? json::writeQ(*v) : QString();
}

// A simulator of its own and a connection to it.
struct Site {
  Site() : site(simAddress(g_nextAddress++)) {}
  bool login(const QString& name, const QString& password, ZelmoController* other = nullptr) {
    if (!started && !(started = site.start())) return false;
    ZelmoController* c = other ? other : (conn = site.connection()).get();
    return test::await(c->login(name, password));
  }
  SimulatedSite site;
  bool started = false;
  std::unique_ptr<ZelmoController> conn;
};

}  // namespace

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
  void recordsFillThePagesGrids();
  void discoveryAddressFromEnvironment_data();
  void discoveryAddressFromEnvironment();

 private:
  std::unique_ptr<QTemporaryDir> m_env;
};

void TstSimSite::initTestCase() { m_env = SimulatedSite::prepareProcess("sim-site", simAddress(1)); }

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
  QCOMPARE(s.conn->loginStatus().value(), ok ? QString("login") : QString("logout"));
  if (!ok) {
    QCOMPARE(rsys().logoutReason.value(), QString("NG"));
    return;
  }
  QCOMPARE(s.conn->accountClass(), accountClass);
  QVERIFY(!s.conn->pointIdList().isEmpty());
  QVERIFY(!s.conn->groupIdList().isEmpty());
}

void TstSimSite::operationComesBackAsPushToEveryClient() {
  Site s;
  QVERIFY(s.login(SimulatedSite::kAdmin, SimulatedSite::kAdminPassword));
  auto watcher = s.site.connection();
  QVERIFY(s.login(SimulatedSite::kAdmin, SimulatedSite::kAdminPassword, watcher.get()));
  QCOMPARE(stateOf(*s.conn, "sw3", "stat"), QString("\"off\""));

  QVERIFY(test::await(s.conn->operate("sw3", jo(R"({"stat":"on"})"))));
  QTRY_COMPARE(stateOf(*s.conn, "sw3", "stat"), QString("\"on\""));
  QTRY_COMPARE(stateOf(*watcher, "sw3", "stat"), QString("\"on\""));
  // The site keeps it: a new login reads the new state.
  auto later = s.site.connection();
  QVERIFY(s.login(SimulatedSite::kAdmin, SimulatedSite::kAdminPassword, later.get()));
  QCOMPARE(stateOf(*later, "sw3", "stat"), QString("\"on\""));
}

void TstSimSite::refusedOperationChangesNothing_data() {
  QTest::addColumn<QString>("point");
  QTest::addColumn<QString>("attrs");
  QTest::newRow("unknown point") << "nope" << R"({"stat":"on"})";
  QTest::newRow("stat not on/off") << "sw1" << R"({"stat":"maybe"})";
  QTest::newRow("set point not a number") << "ac1" << R"({"csp":"warm"})";
  QTest::newRow("lock word wrong") << "lk1" << R"({"lock":"on"})";
}

void TstSimSite::refusedOperationChangesNothing() {
  QFETCH(QString, point);
  QFETCH(QString, attrs);
  Site s;
  QVERIFY(s.login(SimulatedSite::kAdmin, SimulatedSite::kAdminPassword));
  const bj::object before = *json::getObject(s.site.sim().model().site(), "points");
  QVERIFY(!test::await(s.conn->operate(point, *json::parseObject(json::toStd(attrs)))));
  QCOMPARE(json::writeQ(*json::getObject(s.site.sim().model().site(), "points")), json::writeQ(before));
}

void TstSimSite::sceneAddedIsReadBackAndRuns() {
  Site s;
  QVERIFY(s.login(SimulatedSite::kAdmin, SimulatedSite::kAdminPassword));
  const int before = s.conn->sceneIdList().size();
  QVERIFY(test::await(s.conn->addScene({QStringLiteral("Evening"), QStringLiteral("Night.png"),
                                        jo(R"({"sw2":{"stat":"on"},"lk2":{"lock":"close"}})")})));
  QVERIFY(test::await(s.conn->updateScene()));
  const QStringList ids = s.conn->sceneIdList();
  QCOMPARE(ids.size(), before + 1);
  const bj::object scene = s.conn->sceneData(ids.last());
  QCOMPARE(json::stringOr(scene, "name"), QString("Evening"));
  QCOMPARE(json::writeQ(scene.at("action")), QString(R"({"sw2":{"stat":"on"},"lk2":{"lock":"close"}})"));

  QVERIFY(test::await(s.conn->executeScene(ids.last())));
  QTRY_COMPARE(stateOf(*s.conn, "sw2", "stat"), QString("\"on\""));
  QTRY_COMPARE(stateOf(*s.conn, "lk2", "lock"), QString("\"close\""));

  QVERIFY(test::await(s.conn->deleteScene(ids.last())));
  QVERIFY(test::await(s.conn->updateScene()));
  QCOMPARE(s.conn->sceneIdList().size(), before);
}

void TstSimSite::documentWrittenIsReadBack() {
  Site s;
  QVERIFY(s.login(SimulatedSite::kAdmin, SimulatedSite::kAdminPassword));
  QVERIFY(test::await(s.conn->readJsonFile("notes.json")).is_null());
  const bj::object doc = jo(R"({"rooms":["A","会議室"],"limit":25.5,"on":true})");
  QVERIFY(test::await(s.conn->saveJsonFile("notes.json", doc)));
  QCOMPARE(json::writeQ(test::await(s.conn->readJsonFile("notes.json"))), json::writeQ(doc));
  // The demo's own documents are there, and its floor plans are images.
  QVERIFY(test::await(s.conn->readJsonFile("layout_list.json")).is_object());
  const auto image = test::await(s.conn->loadImage("floor1.png"));
  QVERIFY(image);
  QVERIFY(image->startsWith("data:image/png;base64,"));
  QVERIFY(image->size() < 40000);
  // Kept for a look: the floor plan the layout pages will show.
  if (const QString dir = qEnvironmentVariable("ZELMO_TEST_TMP"); !dir.isEmpty() && QDir().mkpath(dir)) {
    QFile png(dir + QStringLiteral("/sim_floor1.png"));
    if (png.open(QIODevice::WriteOnly)) png.write(QByteArray::fromBase64(image->mid(22).toLatin1()));
  }
}

void TstSimSite::groupOperationChangesEveryMember() {
  Site s;
  QVERIFY(s.login(SimulatedSite::kAdmin, SimulatedSite::kAdminPassword));
  const auto members = json::toStringList(*json::getArray(s.conn->groupData("grp3"), "mp"));
  QVERIFY(members.size() >= 3);
  QVERIFY(test::await(s.conn->groupOperate("grp3", jo(R"({"stat":"off"})"))));
  for (const auto& m : members) QTRY_COMPARE(stateOf(*s.conn, m, "stat"), QString("\"off\""));
  QVERIFY(test::await(s.conn->groupOperate("grp3", jo(R"({"stat":"on"})"))));
  for (const auto& m : members) QTRY_COMPARE(stateOf(*s.conn, m, "stat"), QString("\"on\""));
}

void TstSimSite::groupsAndProgramsChangeTheSite() {
  Site s;
  QVERIFY(s.login(SimulatedSite::kAdmin, SimulatedSite::kAdminPassword));
  const int groups = s.conn->groupIdList().size();
  QVERIFY(test::await(s.conn->addGroup({QStringLiteral("Doors"), QStringLiteral("Building.png"),
                                        QStringList{"lk1", "lk2"}, std::nullopt, std::nullopt})));
  QVERIFY(test::await(s.conn->updateGroup()));
  QCOMPARE(s.conn->groupIdList().size(), groups + 1);
  const QString added = s.conn->groupIdList().last();
  QCOMPARE(json::stringOr(s.conn->groupData(added), "name"), QString("Doors"));
  QVERIFY(test::await(s.conn->deleteGroup(added)));
  QVERIFY(test::await(s.conn->updateGroup()));
  QCOMPARE(s.conn->groupIdList().size(), groups);

  // A schedule program switched off is read back off.
  const bj::object before = test::await(s.conn->getScheduleSettings());
  const auto* programs = json::getObject(before, "program");
  QVERIFY(programs && programs->contains("prog1"));
  QVERIFY(test::await(s.conn->enableScheduleProgram("prog1", false)));
  const bj::object after = test::await(s.conn->getScheduleSettings());
  QCOMPARE(json::writeQ(after.at("program").at("prog1").at("exec")), QString("false"));
  // Interlock actions come back as a map.
  const bj::object interlock = test::await(s.conn->getInterlockSettings());
  QCOMPARE(json::writeQ(interlock.at("program").at("il1").at("action")),
           QString(R"({"sw2":{"stat":"off"},"lk2":{"lock":"close"}})"));
}

void TstSimSite::userSeesOnlyItsPoints() {
  Site s;
  QVERIFY(s.login(SimulatedSite::kUser, SimulatedSite::kUserPassword));
  const QStringList points = s.conn->pointIdList();
  QVERIFY(points.contains("ac7"));
  QVERIFY(!points.contains("ac1"));
  // Its rights forbid set points, not switching.
  QVERIFY(!s.conn->allowSpOp());
  QVERIFY(!test::await(s.conn->operate("ac7", jo(R"({"csp":22.0})"))));
  QVERIFY(test::await(s.conn->operate("ac7", jo(R"({"stat":"on"})"))));
  QVERIFY(!test::await(s.conn->operate("ac1", jo(R"({"stat":"on"})"))));
  // Groups are the administrator's.
  QVERIFY(test::await(s.conn->getAccountList()).empty());
  // The administrator's scenes that name none of its points are not listed; its own is.
  QVERIFY(s.conn->sceneIdList().contains("scen3"));
  QVERIFY(!s.conn->sceneIdList().contains("scen1"));
}

void TstSimSite::slowSimulationPushes() {
  Site s;
  QVERIFY(s.login(SimulatedSite::kAdmin, SimulatedSite::kAdminPassword));
  QVERIFY(test::await(s.conn->initRtData()));
  const auto energy = s.conn->getRtEnergyStatusProvider();
  const QString hourBefore = json::writeQ(energy->state()->at("m1").at("hour"));
  // ac1 cools towards 24.0 from 26.5; the meters count.
  const double tempBefore = *json::asNumber(s.conn->getPointStatusProvider("ac1")->state()->at("temp"));
  const double meterBefore = *json::asNumber(s.conn->getPointStatusProvider("m1")->state()->at("meter"));
  s.site.sim().tick();
  QTRY_VERIFY(*json::asNumber(s.conn->getPointStatusProvider("ac1")->state()->at("temp")) < tempBefore);
  QTRY_VERIFY(*json::asNumber(s.conn->getPointStatusProvider("m1")->state()->at("meter")) > meterBefore);
  QTRY_VERIFY(json::writeQ(energy->state()->at("m1").at("hour")) != hourBefore);
  // The leak alert comes at the twelfth step and clears four steps later.
  for (int i = 0; i < 11; ++i) s.site.sim().tick();
  QTRY_COMPARE(stateOf(*s.conn, "al1", "alert"), QString(R"({"A01":true})"));
  for (int i = 0; i < 4; ++i) s.site.sim().tick();
  QTRY_COMPARE(stateOf(*s.conn, "al1", "alert"), QString(R"({"A01":false})"));
}

void TstSimSite::recordsFillThePagesGrids() {
  Site s;
  QVERIFY(s.login(SimulatedSite::kAdmin, SimulatedSite::kAdminPassword));
  // Every 5-minute slot of the trend has a reading, 08:00 to 14:00: 72 slots.
  const bj::object trend = test::await(s.conn->getTrendData(2026, 3, 2, 8, 0, 2026, 3, 2, 14, 0,
                                                            bj::array{bj::value(bj::array{"ac1", "temp"})}));
  const auto* series = trend.at("ac1").at("temp").if_array();
  QVERIFY(series);
  QCOMPARE(series->size(), std::size_t(72));
  for (const auto& slot : *series) QVERIFY(slot.as_array()[1].is_number());
  // Meters by hour, day and month; the same query gives the same figures.
  const bj::object hours = test::await(s.conn->getDailyEnergyData(2026, 3, 2, {"m1", "m2"}));
  QCOMPARE(hours.at("m1").as_array().size(), std::size_t(24));
  QVERIFY(*json::asNumber(hours.at("m1").as_array()[10]) > 0);
  QCOMPARE(json::writeQ(test::await(s.conn->getDailyEnergyData(2026, 3, 2, {"m1", "m2"}))), json::writeQ(hours));
  const bj::object days = test::await(s.conn->getMonthlyEnergyData(2026, 1, 16, 2026, 2, 16, {"m1"}));
  QCOMPARE(days.at("m1").as_object().size(), std::size_t(31));
  const bj::object months = test::await(s.conn->getYearlyEnergyData(2025, 4, 1, 2026, 3, 31, {"m1"}));
  QCOMPARE(months.at("m1").as_object().size(), std::size_t(12));
  // An operation is in the day's history.
  QVERIFY(test::await(s.conn->operate("sw2", jo(R"({"stat":"on"})"))));
  const QDate today = QDate::currentDate();
  const bj::array history = test::await(s.conn->readHistory(today.year(), today.month(), today.day()));
  QVERIFY(!history.empty());
  QCOMPARE(json::writeQ(history.back().as_array()[3]), QString("\"sw2\""));
}

void TstSimSite::discoveryAddressFromEnvironment_data() {
  QTest::addColumn<QString>("value");
  QTest::addColumn<QString>("target");
  QTest::addColumn<QString>("bind");
  QTest::newRow("unset") << "" << "" << QHostAddress(QHostAddress::AnyIPv4).toString();
  QTest::newRow("loopback") << "127.0.100.1" << "127.0.100.1" << "127.0.0.1";
  QTest::newRow("lan address") << "192.168.1.20" << "192.168.1.20" << QHostAddress(QHostAddress::AnyIPv4).toString();
  QTest::newRow("not an address") << "controller" << "" << QHostAddress(QHostAddress::AnyIPv4).toString();
}

void TstSimSite::discoveryAddressFromEnvironment() {
  QFETCH(QString, value);
  QFETCH(QString, target);
  QFETCH(QString, bind);
  qputenv("ZELMO_DISCOVERY_ADDRESS", value.toUtf8());
  const LinkConfig config = LinkConfig::fromEnvironment();
  qunsetenv("ZELMO_DISCOVERY_ADDRESS");
  QCOMPARE(config.broadcastTarget, target);
  QCOMPARE(config.discoveryAddress.toString(), bind);
}

QTEST_GUILESS_MAIN(TstSimSite)
#include "tst_sim_site.moc"
