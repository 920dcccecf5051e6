// The equipment view end to end against the simulated site: operating an air conditioner
// from its page (one "op" per attribute, 500 ms after the last change, also when the page
// closed before), a group, a scene, the controls a restricted account sees, tiles greyed by
// lost communication, the chiller's water, and what "What runs and why" says each unit does
// and what set it after runs and edits.
#include "support/test_main.h"
#include <QAbstractButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <cmath>

#include "ZelmoPage/global_access.h"
#include "ZelmoLib/commands/account_commands.h"
#include "ZelmoLib/commands/equipment_commands.h"
#include "ZelmoLib/equipment/pending_sends.h"
#include "ZelmoLib/api/model_reads.h"
#include "ZelmoLib/json_util.h"
#include "ZelmoLib/status/point_status.h"
#include "ZelmoPage/equipment/device_operation_page.h"
#include "ZelmoPage/equipment/unit_activity_page.h"
#include "ZelmoLib/status/unit_activity.h"
#include "ZelmoWidget/kit/entry_list.h"
#include "ZelmoWidget/kit/lists.h"
#include "ZelmoPage/equipment/point_sheet.h"
#include "ZelmoPage/equipment/group_operation_page.h"
#include "ZelmoPage/equipment/group_pages.h"
#include "ZelmoWidget/equipment/device_screen.h"
#include "ZelmoWidget/kit/buttons.h"
#include "ZelmoWidget/equipment/scene_screen.h"
#include "ZelmoWidget/equipment/setpoint_panel.h"
#include "fixtures/clocked_site.h"
#include "fixtures/simulated_site.h"
#include "frame_support.h"
#include "fixtures/simulated_session.h"
#include "support/loopback.h"
#include "support/test_support.h"

namespace tst_equip_e2e {

using namespace zelmo;
using fixtures::SimulatedSite;
using zelmo::test::clickWithoutSettling;
using zelmo::test::settle;
using zelmo::test::visibleChild;
namespace bj = boost::json;

namespace {
// 127.B.14.n: tst_equip_e2e uses 40-59; its sites of "What runs and why" 127.B.237.150-179.
QHostAddress e2eAddress(int n) { return zelmo::test::loopbackAddress(14, n); }

// A simulated site of this test's own address, logged in through `logIn(name, password)`.
struct Site : fixtures::SimulatedSession {
  explicit Site(int n, std::optional<bj::object> content = std::nullopt)
      : SimulatedSession(e2eAddress(n), std::move(content)) {}
};

// Every operation the debounce held has gone out and the site has handled it: none is pending,
// and a request sent after them on the same link is answered (the site takes them in order).
bool opsDelivered(Site& s) {
  if (PendingSends::of(*s.conn).pendingCount() != 0) return false;
  return test::await(s.conn->accounts().getAccountList()).isAnswered();
}

}  // namespace

class TstEquipE2e : public QObject {
  Q_OBJECT
 private Q_SLOTS:
  void initTestCase();
  void operateAirConditioner_data();
  void operateAirConditioner();
  void setpointFromTheGauge();
  void operateGroup();
  void runScene();
  void restrictedAccountSeesNoControls_data();
  void restrictedAccountSeesNoControls();
  void lostCommunicationGreysTiles();
  void chillerTileAndSheetAgree();
  void whatRunsAndWhy_data();
  void whatRunsAndWhy();

 private:
  std::unique_ptr<QTemporaryDir> m_env;
};

void TstEquipE2e::initTestCase() {
  m_env = SimulatedSite::prepareProcess("equip-e2e", e2eAddress(40));
  QVERIFY(test::await(rsys().load()));
  displayLocale().language = QStringLiteral("EN");
}

void TstEquipE2e::operateAirConditioner_data() {
  QTest::addColumn<bool>("closeFirst");
  QTest::newRow("page open") << false;
  QTest::newRow("page closed before the timer") << true;
}

void TstEquipE2e::operateAirConditioner() {
  QFETCH(bool, closeFirst);
  Site s(closeFirst ? 42 : 41);
  QVERIFY(s.logIn(SimulatedSite::kAdmin, SimulatedSite::kAdminPassword));
  auto root = test::shownRoot({1000, 700});
  openPointSheet(root.get(), "ac1");
  settle();
  auto* page = root->findChild<DeviceOperationPage*>();
  QVERIFY(page);
  QCOMPARE(s.point("ac1", "mode"), QString(R"("C")"));
  auto* mode = visibleChild<IconSelectButton>(page, "ctl:mode");
  auto* fan = visibleChild<IconSelectButton>(page, "ctl:fanstep");
  QVERIFY(mode && fan);
  clickWithoutSettling(mode);  // C -> H
  clickWithoutSettling(mode);  // H -> F
  clickWithoutSettling(fan);   // M -> H
  clickWithoutSettling(fan);   // H -> A
  if (closeFirst) {
    Route::of(page)->close();
    settle();
  }
  // Held by the debounce, one an attribute: nothing went out yet.
  QCOMPARE(PendingSends::of(*s.conn).pendingCount(), 2);
  QCOMPARE(s.count("op"), 0);
  QTRY_COMPARE_WITH_TIMEOUT(s.count("op"), 2, ZELMO_TEST_WAIT_MS);
  QVERIFY(opsDelivered(s));
  QCOMPARE(s.count("op"), 2);  // one per attribute, with the last value
  QCOMPARE(s.point("ac1", "mode"), QString(R"("F")"));
  QCOMPARE(s.point("ac1", "fanstep"), QString(R"("A")"));
  // The change comes back with the push.
  QTRY_COMPARE(json::stringOr(*s.conn->model().getPointStatusProvider("ac1")->state(), "mode"), QString("F"));
}

void TstEquipE2e::setpointFromTheGauge() {
  // The gauge edits the set point of the mode the unit is set to (in automatic mode that of
  // what it runs in, "actual_mode", which the demo's units report as a controller does).
  Site s(43);
  QVERIFY(s.logIn(SimulatedSite::kAdmin, SimulatedSite::kAdminPassword));
  auto root = test::shownRoot({1000, 700});
  openPointSheet(root.get(), "ac1");
  settle();
  auto* panel = root->findChild<SetpointPanel*>();
  QVERIFY(panel && panel->isVisible());
  const double start = panel->shownSetpoint();
  for (int i = 0; i < 3; ++i) clickWithoutSettling(panel->plusButton());
  const double target = panel->shownSetpoint();
  QVERIFY(target > start);
  QTRY_COMPARE_WITH_TIMEOUT(s.count("op"), 1, ZELMO_TEST_WAIT_MS);
  QVERIFY(opsDelivered(s));
  QCOMPARE(s.count("op"), 1);
  QCOMPARE(s.point("ac1", "csp"), QString::fromStdString(json::write(bj::value(target))));
}

void TstEquipE2e::operateGroup() {
  Site s(44);
  QVERIFY(s.logIn(SimulatedSite::kAdmin, SimulatedSite::kAdminPassword));
  QVERIFY(test::await(s.conn->equipment().updateGroup()));
  auto root = test::shownRoot({1280, 720});
  root->setScreen(new QWidget);
  QVERIFY(openGroupOperationSheet(root.get(), "grp3"));
  settle();
  auto* page = root->findChild<GroupOperationPage*>();
  QVERIFY(page);
  auto* on = visibleChild<QAbstractButton>(page, "on");
  QVERIFY(on);
  clickWithoutSettling(on);
  // Every member of the lighting group is switched on.
  for (const char* id : {"sw1", "sw3", "ls1", "ls2", "rgb1"}) QTRY_COMPARE(s.point(id, "stat"), QString(R"("on")"));
  QCOMPARE(s.count("op"), 5);
}

void TstEquipE2e::runScene() {
  Site s(45);
  QVERIFY(s.logIn(SimulatedSite::kAdmin, SimulatedSite::kAdminPassword));
  auto root = test::shownRoot({1000, 700});
  RefreshHolder refresh;
  auto* screen = new SceneScreen(rsys().currentShared(), refresh);
  root->setScreen(screen);
  settle();
  QVERIFY(!screen->tileIds().isEmpty());
  const QRect face = screen->list()->faceRect(0);
  const QRectF exec = SceneTilePainter::executeRect(QRectF(face));
  QTest::mouseClick(screen->list()->viewport(), Qt::LeftButton, {}, exec.center().toPoint());
  QTRY_COMPARE(s.count("scene"), 2);  // the list at login, then the run
  QTRY_COMPARE(refresh.value(), qint64(1));
  QTRY_VERIFY(root->navigator()->routes().size() > 1);
  QVERIFY(root->navigator()->top()->findChild<QWidget*>());
}

void TstEquipE2e::restrictedAccountSeesNoControls_data() {
  QTest::addColumn<bool>("modeProh");
  QTest::addColumn<bool>("spProh");
  QTest::newRow("set-point prohibition") << false << true;
  QTest::newRow("mode prohibition") << true << false;
}

void TstEquipE2e::restrictedAccountSeesNoControls() {
  QFETCH(bool, modeProh);
  QFETCH(bool, spProh);
  auto content = sim::Simulator::demoSite();
  QVERIFY(content);
  bj::object& user = (*content)["accounts"].as_object()["2"].as_object();
  user["auth"].as_object()["mode_proh"] = modeProh;
  user["auth"].as_object()["sp_proh"] = spProh;
  Site s(modeProh ? 46 : 47, std::move(content));
  QVERIFY(s.logIn(SimulatedSite::kUser, SimulatedSite::kUserPassword));
  auto root = test::shownRoot({1000, 700});
  openPointSheet(root.get(), "ac2");
  settle();
  auto* page = root->findChild<DeviceOperationPage*>();
  QVERIFY(page);
  QCOMPARE(visibleChild<IconSelectButton>(page, "ctl:mode") != nullptr, !modeProh);
  QVERIFY(visibleChild<IconSelectButton>(page, "ctl:fanstep"));
  // The room and the set point stay in sight; only an account that may change set points
  // changes them.
  auto* panel = page->findChild<SetpointPanel*>();
  QVERIFY(panel && panel->isVisible());
  QCOMPARE(panel->isEditable(), !spProh);
}

void TstEquipE2e::lostCommunicationGreysTiles() {
  Site s(48);
  QVERIFY(s.logIn(SimulatedSite::kAdmin, SimulatedSite::kAdminPassword));
  auto root = test::shownRoot({1000, 700});
  auto* screen = new DeviceScreen(rsys().current(), s.conn->model().pointIdList());
  root->setScreen(screen);
  settle();
  auto* source = static_cast<PointTileSource*>(screen->list()->source());
  const int row = int(screen->tileIds().indexOf("ac1"));
  QVERIFY(row >= 0);
  QVERIFY(source->look(row).tappable);
  s.site.sim().push(bj::array{"cos", bj::object{{"ac1", bj::object{{"comm_stat", false}}}}});
  QTRY_COMPARE(source->look(row).iconColor, ZelmoColors::inactive);
  QVERIFY(!source->look(row).tappable);
  QVERIFY(source->look(row).monitoring.empty());
}

// The demo's chiller plant as the made-up December morning leaves it: its tile and its sheet
// show one water temperature, and the sheet's dial holds the set point that both show.
void TstEquipE2e::chillerTileAndSheetAgree() {
  auto content = sim::Simulator::demoSite();
  QVERIFY(content);
  (*content)["made_up_start"] = true;
  fixtures::ClockedSite::setClock(*content, QDateTime(QDate(2026, 12, 16), QTime(10, 0)));
  Site s(49, std::move(content));
  QVERIFY(s.logIn(SimulatedSite::kAdmin, SimulatedSite::kAdminPassword));
  auto root = test::shownRoot({1000, 700});
  auto* screen = new DeviceScreen(rsys().current(), s.conn->model().pointIdList());
  root->setScreen(screen);
  settle();
  auto* source = static_cast<PointTileSource*>(screen->list()->source());
  const int row = int(screen->tileIds().indexOf("ch1"));
  QVERIFY(row >= 0);
  QStringList temperatures, setPoints;
  for (const Chip& c : source->look(row).monitoring)
    if (c.icon == QLatin1String("assets/icons/thermometer.svg"))
      temperatures << c.value;
    else if (c.unit == QLatin1String("DEG"))
      setPoints << c.value;
  QCOMPARE(temperatures.size(), 1);
  QCOMPARE(setPoints.size(), 1);
  openPointSheet(root.get(), "ch1");
  settle();
  auto* panel = root->findChild<SetpointPanel*>();
  QVERIFY(panel && panel->isVisible());
  const equip::Gauge& dial = panel->gauge();
  QVERIFY(dial.room);
  QCOMPARE(temperatures.first().toDouble(), std::round(*dial.room * 10) / 10);
  QCOMPARE(setPoints.first().toDouble(), panel->shownSetpoint());
  const QString where =
      QStringLiteral("set point %1 on %2 to %3").arg(panel->shownSetpoint()).arg(dial.lower).arg(dial.upper);
  QVERIFY2(panel->shownSetpoint() >= dial.lower && panel->shownSetpoint() <= dial.upper, qPrintable(where));
  // The dial reads the chiller's water as water, not as a room.
  QVERIFY2(panel->accessibleDescription().startsWith(rsys().getWord("wt") + ": "),
           qPrintable(panel->accessibleDescription()));
}

void TstEquipE2e::whatRunsAndWhy_data() {
  QTest::addColumn<QString>("account");    // who looks
  QTest::addColumn<QStringList>("steps");  // what the administrator does first, in order
  QTest::addColumn<QString>("unit");
  QTest::addColumn<int>("state");     // RunState; -1: as its energy is booked, whatever the season
  QTest::addColumn<int>("kind");      // RunCause::Kind
  QTest::addColumn<int>("why");       // RunCause::Why
  QTest::addColumn<QString>("name");  // the run's or operator's name
  using K = RunCause::Kind;
  using W = RunCause::Why;
  const QString admin = SimulatedSite::kAdmin, user = SimulatedSite::kUser;
  const auto leakSetting = [](const char* unit) {
    return QStringLiteral(
               R"(send interlock modify_program {"il1":{"name":"Leak closes valves","exec":true,"exec_condition":"one",)"
               R"("duration":0,"condition":[{"mp":"al1","type":"alert","condition":"=","value":{"fix":true}}],)"
               R"("action":[["vl1",{"stat":"off"}],["vl2",{"stat":"off"}],["%1",{"stat":"on","mode":"C"}]]}})")
        .arg(QLatin1String(unit));
  };
  const int booked = -1;
  const auto row = [](const char* name) -> QTestData& { return QTest::newRow(name); };
  // Runs, and edits after them: a cause is what the run's record says it set.
  row("a scene's run") << admin << QStringList{"scene scen1"} << "ac1" << booked << int(K::Scene) << int(W::None)
                       << "Office time";
  row("a scene's run, then the unit's action removed from the scene")
      << admin
      << QStringList{"scene scen1", R"(send scene modify_scene {"scen1":{"name":"Office time","icon":"Officetime.png",)"
                                    R"("action":{"ac4":{"stat":"on"},"sw1":{"stat":"on"}}}})"}
      << "ac1" << booked << int(K::Scene) << int(W::None) << "Office time";
  row("an operation, the leak interlock's run, then the unit added to the interlock")
      << admin << QStringList{R"(op ac5 {"stat":"on"})", "leak", leakSetting("ac5")} << "ac5" << booked
      << int(K::Operator) << int(W::None) << admin;
  row("an interlock's run that set the unit") << admin << QStringList{leakSetting("ac5"), "leak"} << "ac5" << booked
                                              << int(K::Interlock) << int(W::None) << "Leak closes valves";
  // What a unit does, as its energy is booked, with the mode it is set to beside it.
  row("cooling mode") << admin << QStringList{R"(op ac1 {"stat":"on","mode":"C","csp":24.0})"} << "ac1" << booked
                      << int(K::Operator) << int(W::None) << admin;
  row("cooling mode with its set point above any room only moves air")
      << admin << QStringList{R"(op ac1 {"stat":"on","mode":"C","csp":32.0})"} << "ac1" << int(RunState::Fan)
      << int(K::Operator) << int(W::None) << admin;
  // Dry mode cools as cooling does: above any room, its set point leaves it moving air only.
  row("dry mode with its set point above any room only moves air")
      << admin << QStringList{R"(op ac4 {"stat":"on","mode":"D","csp":32.0})"} << "ac4" << int(RunState::Fan)
      << int(K::Operator) << int(W::None) << admin;
  row("heating mode") << admin << QStringList{R"(op ac8 {"stat":"on","mode":"H","hsp":22.5})"} << "ac8" << booked
                      << int(K::Operator) << int(W::None) << admin;
  row("automatic changeover") << admin << QStringList{R"(op ac5 {"stat":"on","mode":"A","csp":24.0,"hsp":21.5})"}
                              << "ac5" << booked << int(K::Operator) << int(W::None) << admin;
  row("switched off: idle") << admin << QStringList{R"(op ac2 {"stat":"off"})"} << "ac2" << int(RunState::Idle)
                            << int(K::Operator) << int(W::None) << admin;
  // An account that may not read programs: operations and scenes, and "not visible" for the rest.
  row("limited account: a leak interlock blames no other unit")
      << user << QStringList{R"(op ac7 {"stat":"on"})", "leak"} << "ac7" << booked << int(K::Operator) << int(W::None)
      << admin;
  row("limited account: the interlock that set the unit is not visible")
      << user << QStringList{leakSetting("ac7"), "leak"} << "ac7" << booked << int(K::Unknown) << int(W::NotVisible)
      << "";
  row("limited account: a scene is") << user << QStringList{"scene scen3"} << "ac7" << booked << int(K::Scene)
                                     << int(W::None) << "Lunch";
}

// "What runs and why" against the demo site after runs and edits: each unit's cause is the
// record of what set it, never what a program holds now; what it does is what it reports
// running, beside its mode; an account that may not read programs sees operations and scenes.
void TstEquipE2e::whatRunsAndWhy() {
  QFETCH(QString, account);
  QFETCH(QStringList, steps);
  QFETCH(QString, unit);
  QFETCH(int, state);
  QFETCH(int, kind);
  QFETCH(int, why);
  QFETCH(QString, name);
  static int next = 150;
  auto content = sim::Simulator::demoSite();
  QVERIFY(content);
  fixtures::SimulatedSession s(zelmo::test::loopbackAddress(237, next++), std::move(content));
  // What is done is done by the administrator; `account` then looks.
  QVERIFY(s.logIn(SimulatedSite::kAdmin, SimulatedSite::kAdminPassword));
  for (const QString& step : steps) {
    const QString verb = step.section(' ', 0, 0);
    if (verb == "op") {
      QVERIFY2(test::await(s.conn->equipment().operate(step.section(' ', 1, 1),
                                                       json::parseObject(step.section(' ', 2).toStdString()).value())),
               qPrintable(step));
    } else if (verb == "scene") {
      QVERIFY2(test::await(s.conn->equipment().executeScene(step.section(' ', 1, 1))), qPrintable(step));
    } else if (verb == "leak") {
      // The leak sensor raises its alert; the interlock runs at the simulation's next step.
      s.model().site()["points"].as_object()["al1"].as_object()["alert"] = bj::object{{"leak", true}};
      s.site.sim().tick();
    } else {
      // An edit, as its page sends it.
      const bj::array reply = test::await(s.conn->sendSync(bj::array{json::toStd(step.section(' ', 1, 1)),
                                                                     bj::array{json::toStd(step.section(' ', 2, 2)),
                                                                               *json::parse(step.section(' ', 3))}}))
                                  .valueOr({});
      QVERIFY2(json::writeQ(reply).contains(R"("result":"OK")"), qPrintable(step + " -> " + json::writeQ(reply)));
    }
  }
  s.site.sim().tick();
  if (account != SimulatedSite::kAdmin) QVERIFY(s.logIn(account, SimulatedSite::kUserPassword));
  auto root = test::shownRoot({1280, 720});
  auto* page = new UnitActivityPage;
  root->setScreen(page);
  QTRY_VERIFY(page->activity()->causes().wasRead());
  // What the unit does is what its energy is booked as from now on: the latest state of the
  // site's live run record.
  const auto bookedState = [&] {
    const bj::value* last = nullptr;
    if (const auto* rec = json::getObject(s.model().site(), "run_record"))
      if (const auto* live = json::getObject(*rec, "live"))
        if (const auto* entries = json::getArray(*live, json::toStd(unit)); entries && !entries->empty())
          last = json::at(entries->back().as_array(), 1);
    const QString duty = last ? json::asString(*last).value_or(QString()) : QString();
    return duty == "C"     ? RunState::Cooling
           : duty == "H"   ? RunState::Heating
           : duty == "F"   ? RunState::Fan
           : duty == "off" ? RunState::Idle
                           : RunState::Unknown;
  };
  QTRY_COMPARE(page->activity()->stateOf(unit), bookedState());
  if (state >= 0) QCOMPARE(int(page->activity()->stateOf(unit)), state);
  const RunCause cause = page->activity()->causes().causeOf(unit);
  QCOMPARE(int(cause.kind), kind);
  QCOMPARE(int(cause.why), why);
  QCOMPARE(cause.name, name);
  // The row says it.
  QTRY_VERIFY(page->list() && page->list()->rowOf(unit) >= 0);
  const EntryRow row = page->list()->row(page->list()->rowOf(unit));
  if (!name.isEmpty()) QVERIFY2(row.detail.contains(name), qPrintable(row.detail));
  // The mode it is set to, beside what it does.
  const QString mode = json::stringOr(s.model().site().at("points").at(json::toStd(unit)).as_object(), "mode");
  QVERIFY2(row.detail.startsWith(rsys().getWord("mode") + ": " + rsys().getWord(mode)), qPrintable(row.detail));
  if (why == int(RunCause::Why::NotVisible))
    QVERIFY2(row.detail.contains(rsys().getWord("run_unknown_not_visible")), qPrintable(row.detail));
}

ZELMO_TEST_MAIN(TstEquipE2e)

}  // namespace tst_equip_e2e

#include "tst_equip_e2e.moc"
