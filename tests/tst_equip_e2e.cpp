// The equipment view end to end against the simulated site: operating an air conditioner
// from its page (one "op" per attribute, 500 ms after the last change, also when the page
// closed before), a group, a scene, the controls a restricted account sees, and tiles
// greyed by lost communication.
#include "support/test_main.h"
#include <QAbstractButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <cmath>

#include "ZelmoPage/global_access.h"
#include "ZelmoLib/commands/equipment_commands.h"
#include "ZelmoLib/api/model_reads.h"
#include "ZelmoLib/json_util.h"
#include "ZelmoLib/status/point_status.h"
#include "ZelmoPage/equipment/device_operation_page.h"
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
// 127.B.14.n: tst_equip_e2e uses 40-59.
QHostAddress e2eAddress(int n) { return zelmo::test::loopbackAddress(14, n); }

// A simulated site of this test's own address, logged in through `logIn(name, password)`.
struct Site : fixtures::SimulatedSession {
  explicit Site(int n, std::optional<bj::object> content = std::nullopt)
      : SimulatedSession(e2eAddress(n), std::move(content)) {}
};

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

 private:
  std::unique_ptr<QTemporaryDir> m_env;
};

void TstEquipE2e::initTestCase() { m_env = SimulatedSite::prepareProcess("equip-e2e", e2eAddress(40)); }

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
  QTest::qWait(250);
  QCOMPARE(s.count("op"), 0);  // nothing before 500 ms have passed
  QTRY_COMPARE_WITH_TIMEOUT(s.count("op"), 2, ZELMO_TEST_WAIT_MS);
  QTest::qWait(300);
  QCOMPARE(s.count("op"), 2);  // one per attribute, with the last value
  QCOMPARE(s.point("ac1", "mode"), QString(R"("F")"));
  QCOMPARE(s.point("ac1", "fanstep"), QString(R"("A")"));
  // The change comes back with the push.
  QTRY_COMPARE(json::stringOr(*s.conn->model().getPointStatusProvider("ac1")->state(), "mode"), QString("F"));
}

void TstEquipE2e::setpointFromTheGauge() {
  // The gauge edits the set point of the mode the unit runs in ("actual_mode"), which the
  // demo's units report as a controller does.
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
  QTest::qWait(300);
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
}

ZELMO_TEST_MAIN(TstEquipE2e)

}  // namespace tst_equip_e2e

#include "tst_equip_e2e.moc"
