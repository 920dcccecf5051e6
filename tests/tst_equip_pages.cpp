// The equipment pages against a fake controller, driven as a user drives it: the device
// operation page and its debounce (also after the sheet closed), the device and scene lists,
// the group operation page and its failures.
#include "support/test_main.h"
#include <QAbstractButton>
#include <QApplication>
#include <QFileInfo>
#include <QScrollBar>
#include <QLabel>
#include <QScrollArea>
#include <QTest>

#include "support/test_key.h"
#include "ZelmoLib/commands/equipment_commands.h"
#include "ZelmoLib/api/model_reads.h"
#include "ZelmoLib/equipment/pending_sends.h"
#include "ZelmoLib/link/link_config.h"
#include "ZelmoLib/timing.h"
#include "ZelmoLib/status/point_status.h"
#include "ZelmoPage/equipment/device_operation_page.h"
#include "ZelmoPage/equipment/point_sheet.h"
#include "ZelmoPage/equipment/group_operation_page.h"
#include "ZelmoPage/equipment/group_pages.h"
#include "ZelmoWidget/equipment/device_screen.h"
#include "ZelmoWidget/equipment/group_screen.h"
#include "ZelmoWidget/equipment/op_controls.h"
#include "ZelmoWidget/equipment/scene_screen.h"
#include "ZelmoWidget/equipment/setpoint_panel.h"
#include "ZelmoWidget/equipment/value_slider.h"
#include "ZelmoWidget/kit/buttons.h"
#include "ZelmoWidget/kit/date_fields.h"
#include "ZelmoWidget/kit/panels.h"
#include "ZelmoWidget/kit/std_switch.h"
#include "ZelmoWidget/kit/tab_selection.h"
#include "ZelmoWidget/kit/zelmo_icons.h"
#include "equip_page_support.h"
#include "equip_rig.h"
#include "frame_support.h"
#include "support/timing_scope.h"

namespace tst_equip_pages {

using namespace zelmo;
using zelmo::test::clickWithoutSettling;
using zelmo::test::dialogsShowing;
using zelmo::test::dragThumb;
using zelmo::test::openOperationPage;
using zelmo::test::settle;
using zelmo::test::visibleChild;
namespace bj = boost::json;

namespace {
using namespace std::chrono_literals;

QString macOf(int n) { return QStringLiteral("02:00:00:34:00:%1").arg(n, 2, 16, QChar('0')); }

QString tableMac(int n) { return QStringLiteral("02:00:00:3e:00:%1").arg(n, 2, 16, QChar('0')); }

// Points of every kind the group page tells apart, and groups of them.
fixtures::ControllerLists groupKindLists() {
  fixtures::ControllerLists l;
  auto o = [](const char* text) { return json::parseObject(text).value(); };
  l.points = bj::object{
      {"a1", o(R"({"name":"Office","type":"Ac","stat":"off","mode":"C","csp":24.0,"hsp":20.0,"sp_cap":true,
                 "csp_range":[18,30],"hsp_range":[17,28],"fanstep_cap":{"S":3}})")},
      {"u1", o(R"({"name":"Air cleaner","type":"Apu","stat":"off","apu_mode":"MA","fanstep":"M"})")},
      {"d1", o(R"({"name":"Dehumidifier","type":"Dehumi","stat":"off","hum_sp":50})")},
      {"h1", o(R"({"name":"Ventilation","type":"Hrv","stat":"off","vmode":"A","vamount":"L"})")},
      {"c1", o(R"({"name":"Chiller","type":"Chiller","stat":"off","mode":"C","csp":7.0})")},
      {"r1", o(R"({"name":"Freezer","type":"Refrige","stat":"on","op_cap":true})")},
  };
  l.groups = bj::object{
      {"gmix", o(R"({"name":"Mixed","mp":["a1","u1","d1","h1","r1"]})")},
      {"gacapu", o(R"({"name":"Ac and Apu","mp":["a1","u1"]})")},
      {"gapu", o(R"({"name":"Apu","mp":["u1"]})")},
      {"gdehumi", o(R"({"name":"Dehumi","mp":["d1"]})")},
      {"gchiller", o(R"({"name":"Chiller","mp":["c1"]})")},
      {"gchilac", o(R"({"name":"Chiller and Ac","mp":["c1","a1"]})")},
      {"ghrv", o(R"({"name":"Hrv","mp":["h1"]})")},
  };
  return l;
}

// The object names of the widgets under `in` whose names start with `prefix`, top to
// bottom and left to right, without the prefix.
QString namesIn(QWidget* in, const QString& prefix) {
  QList<QWidget*> found;
  for (QWidget* w : in->findChildren<QWidget*>())
    if (w->objectName().startsWith(prefix) && w->isVisible()) found << w;
  std::sort(found.begin(), found.end(), [in](QWidget* a, QWidget* b) {
    const QPoint pa = a->mapTo(in, QPoint(0, 0)), pb = b->mapTo(in, QPoint(0, 0));
    return std::pair(pa.y(), pa.x()) < std::pair(pb.y(), pb.x());
  });
  QStringList out;
  for (QWidget* w : found) out << w->objectName().mid(prefix.size());
  return out.join(' ');
}
// The group operation page of `sections` (a group id and its sections' attributes, as JSON) on
// the root's screen.
GroupOperationPage* showGroupPage(RootView* root, bj::object sections) {
  auto* page = new GroupOperationPage(std::move(sections));
  root->setScreen(page);
  settle();
  return page;
}
GroupOperationPage* showGroupPage(RootView* root, const char* sections) {
  return showGroupPage(root, json::parseObject(sections).value());
}
}  // namespace

class TstEquipPages : public QObject {
  Q_OBJECT
 private Q_SLOTS:
  void initTestCase();
  void cleanup();

  void statSendsAtOnce();
  void optionTapsDebouncedPerAttribute();
  void pendingSendSurvivesClosedSheet();
  void apuModeShowsFanStep();
  void filterResetFollowsTheFilterSign();
  void userWithoutRightsSeesNoModeAndAReadOnlyGauge();
  void lockDefrostAndTimerForms();
  void favouriteOrderAndEmptyViews();
  void groupListAndOperation();
  void heldGroupsShowWhileReadAgain_data();
  void heldGroupsShowWhileReadAgain();
  void groupScreenOpenedAgain_data();
  void groupScreenOpenedAgain();
  void groupOperationLayoutSwitch();
  void scenesRunAndRefresh();
  void operationFailureShownAndReverted_data();
  void operationFailureShownAndReverted();
  void reconnectionShowsTheControllersValues();
  void groupOperationFailureShown();
  void groupSheetNamesTheMembers_data();
  void groupSheetNamesTheMembers();
  void groupFailurePutsTheMembersValueBack_data();
  void groupFailurePutsTheMembersValueBack();
  void groupOperationRowsWrap_data();
  void groupOperationRowsWrap();
  void groupOperationControlsByKinds_data();
  void groupOperationControlsByKinds();
  void groupOperationSends_data();
  void groupOperationSends();
  void groupOperationSheetFilled_data();
  void groupOperationSheetFilled();
  void groupSheetOpensAtTheMembersValues();
  void deviceSheetRowsInside_data();
  void deviceSheetRowsInside();

 private:
  std::unique_ptr<QTemporaryDir> m_env;
};

void TstEquipPages::initTestCase() {
  m_env = test::isolateEnvironment("equip-pages");
  QVERIFY(test::await(rsys().load()));
  rsys().localSettings.privateKey = test::testPrivateKeyPem();
  auto& config = LinkConfig::current();
  config.discoveryAddress = test::equipLoopback(1);
  config.broadcastTarget = test::equipLoopback(2).toString();
  // Pacing only; the time-outs stay the product's.
  Timing::current().addressRefresh = 20ms;
}

void TstEquipPages::groupSheetOpensAtTheMembersValues() {
  fixtures::ControllerLists l;
  auto o = [](const char* text) { return json::parseObject(text).value(); };
  // Two units that agree on their setbacks, limit and off duration but not on the set point.
  l.points =
      bj::object{{"a1", o(R"({"name":"East","type":"Ac","stat":"on","mode":"C","actual_mode":"C","csp":25.0,"hsp":20.0,
                 "sp_cap":true,"sb_csp":27.0,"sb_hsp":"--","off_duration":90,"csp_limit":[20.0,30.0],
                 "csp_limit_valid":true})")},
                 {"a2", o(R"({"name":"West","type":"Ac","stat":"on","mode":"C","actual_mode":"C","csp":26.0,"hsp":20.0,
                 "sp_cap":true,"sb_csp":27.0,"sb_hsp":"--","off_duration":90,"csp_limit":[20.0,30.0],
                 "csp_limit_valid":true})")}};
  l.groups = bj::object{{"g2", o(R"({"name":"Both","mp":["a1","a2"]})")}};
  test::EquipRig rig(test::equipLoopback(17), QStringLiteral("02:00:00:0e:00:11"), "Admin", {}, l);
  QVERIFY(rig.loggedIn);
  QVERIFY(test::await(rig.conn->equipment().updateGroup()));
  auto root = test::shownRoot({1280, 720});
  auto* page = showGroupPage(root.get(), R"({"id":"g2","ac":["sp"],
      "advanced":["off_duration","sb_csp","sb_hsp","csp_limit"]})");
  QCOMPARE(page->setbackCool.value(), 27.0);
  QCOMPARE(page->duration.value(), QString("01:30"));
  QCOMPARE(page->coolLimit.value(), (GroupOperationPage::Pair{20.0, 30.0}));
  // No member holds a heating setback: the slider starts where it always does, unremarked.
  QCOMPARE(page->setbackHeat.value(), 18.0);
  // The set points differ: the row says so.
  QCOMPARE(page->mixedRows(), QStringList{"sp"});
  auto* mixed = page->findChild<FitLabel*>("mixed:sp");
  QVERIFY(mixed && mixed->isVisible());
  QVERIFY(mixed->text().contains(rsys().getWord("mixed_values")));
  // Nothing is sent by opening the sheet.
  QVERIFY(rig.opsDelivered());
  QVERIFY(rig.ops().isEmpty());
  // A value for all of them: sent, and no longer mixed.
  page->setpoint.set(23.0);
  QVERIFY(rig.ctrl.waitForReceived("op", 2));
  QVERIFY(page->mixedRows().isEmpty());
  QVERIFY(!mixed->text().contains(rsys().getWord("mixed_values")));
}

void TstEquipPages::cleanup() {
  test::await(rsys().setTempUnit("C"));
  settle();
}

void TstEquipPages::statSendsAtOnce() {
  test::EquipRig rig(3);
  QVERIFY(rig.loggedIn);
  auto root = test::shownRoot({1000, 700});
  auto* page = openOperationPage(root.get(), "a1");
  QVERIFY(page);
  auto* stat = visibleChild<IconStateButton>(page, "ctl:stat");
  QVERIFY(stat && !stat->holder().value());
  clickWithoutSettling(stat);
  QVERIFY(stat->holder().value());  // lit before any push arrives
  QVERIFY(rig.ctrl.waitForReceived("op"));
  QCOMPARE(rig.ops(), QStringList{R"({"a1":{"stat":"on"}})"});
}

void TstEquipPages::optionTapsDebouncedPerAttribute() {
  test::EquipRig rig(4);
  QVERIFY(rig.loggedIn);
  auto root = test::shownRoot({1000, 700});
  auto* page = openOperationPage(root.get(), "a1");
  auto* mode = visibleChild<IconSelectButton>(page, "ctl:mode");
  auto* fan = visibleChild<IconSelectButton>(page, "ctl:fanstep");
  auto* flap = visibleChild<IconSelectButton>(page, "ctl:flap");
  QVERIFY(mode && fan && flap);
  for (int i = 0; i < 3; ++i) clickWithoutSettling(mode);  // C -> H -> F -> D
  clickWithoutSettling(fan);                               // L -> M
  // Held by the debounce, one a control: nothing went out yet.
  QCOMPARE(PendingSends::of(*rig.conn).pendingCount(), 2);
  QVERIFY(rig.ops().isEmpty());
  QVERIFY(rig.ctrl.waitForReceived("op", 2));
  QVERIFY(rig.opsDelivered());
  QCOMPARE(rig.ops(), (QStringList{R"({"a1":{"mode":"D"}})", R"({"a1":{"fanstep":"M"}})"}));
  // Flap positions travel as integers, the other keys as texts: 2 -> 3 -> 4 -> S -> A.
  for (int i = 0; i < 4; ++i) clickWithoutSettling(flap);
  QVERIFY(rig.ctrl.waitForReceived("op", 3));
  QCOMPARE(rig.ops().last(), QString(R"({"a1":{"flap":"A"}})"));
  clickWithoutSettling(flap);
  clickWithoutSettling(flap);  // A -> 0 -> 1
  QVERIFY(rig.ctrl.waitForReceived("op", 4));
  QCOMPARE(rig.ops().last(), QString(R"({"a1":{"flap":1}})"));
}

void TstEquipPages::pendingSendSurvivesClosedSheet() {
  test::EquipRig rig(5);
  QVERIFY(rig.loggedIn);
  auto root = test::shownRoot({1000, 700});
  auto* page = openOperationPage(root.get(), "a1");
  QPointer<DeviceOperationPage> guard = page;
  clickWithoutSettling(visibleChild<IconSelectButton>(page, "ctl:mode"));
  QTest::qWait(100);
  Route::of(page)->close();
  settle();
  QVERIFY(!guard);
  QVERIFY(rig.ops().isEmpty());
  QVERIFY(rig.ctrl.waitForReceived("op"));
  QCOMPARE(rig.ops(), QStringList{R"({"a1":{"mode":"H"}})"});
}

void TstEquipPages::apuModeShowsFanStep() {
  test::EquipRig rig(6);
  QVERIFY(rig.loggedIn);
  auto root = test::shownRoot({1000, 700});
  auto* page = openOperationPage(root.get(), "u1");
  QVERIFY(visibleChild<IconSelectButton>(page, "ctl:fanstep"));
  clickWithoutSettling(visibleChild<IconSelectButton>(page, "ctl:apu_mode"));  // MA -> AA
  settle();
  QTRY_VERIFY(!visibleChild<IconSelectButton>(page, "ctl:fanstep"));
  clickWithoutSettling(visibleChild<IconSelectButton>(page, "ctl:apu_mode"));  // AA -> MA
  QTRY_VERIFY(visibleChild<IconSelectButton>(page, "ctl:fanstep"));
  // The air cleaner's fan steps have no automatic step: L, M, H.
  auto* fan = visibleChild<IconSelectButton>(page, "ctl:fanstep");
  clickWithoutSettling(fan);
  clickWithoutSettling(fan);
  QVERIFY(rig.ctrl.waitForReceived("op", 2));
  QVERIFY(rig.opsDelivered());
  QVERIFY(rig.ops().contains(R"({"u1":{"fanstep":"L"}})"));
  // The shared point information was not changed by the page's choice.
  QCOMPARE(json::stringOr(*rig.conn->model().pointData("u1"), "apu_mode"), QString("MA"));
}

// The sheet's controls follow the unit, not only a new window size: the filter reset goes
// once the unit's filter sign is out, and comes back with it; the other controls stay.
void TstEquipPages::filterResetFollowsTheFilterSign() {
  test::EquipRig rig(9);
  QVERIFY(rig.loggedIn);
  auto root = test::shownRoot({1000, 700});
  auto* page = openOperationPage(root.get(), "a1");
  QVERIFY(visibleChild<QWidget>(page, "ctl:cl_filter"));
  QPointer<IconStateButton> stat = visibleChild<IconStateButton>(page, "ctl:stat");
  QVERIFY(stat);
  rig.push(R"({"a1":{"filter":"off"}})");
  QTRY_VERIFY(!visibleChild<QWidget>(page, "ctl:cl_filter"));
  rig.push(R"({"a1":{"filter":"on"}})");
  QTRY_VERIFY(visibleChild<QWidget>(page, "ctl:cl_filter"));
  QCOMPARE(visibleChild<IconStateButton>(page, "ctl:stat"), stat.data());
}

void TstEquipPages::userWithoutRightsSeesNoModeAndAReadOnlyGauge() {
  test::EquipRig rig(7, "User", bj::object{{"mode_proh", true}, {"sp_proh", true}});
  QVERIFY(rig.loggedIn);
  auto root = test::shownRoot({1000, 700});
  auto* page = openOperationPage(root.get(), "a1");
  QVERIFY(page);
  QVERIFY(!visibleChild<IconSelectButton>(page, "ctl:mode"));
  QVERIFY(visibleChild<IconSelectButton>(page, "ctl:fanstep"));
  QVERIFY(visibleChild<IconSelectButton>(page, "ctl:flap"));
  // The room and the set point stay in sight, on a gauge that cannot be changed.
  auto* gauge = page->findChild<SetpointPanel*>();
  QVERIFY(gauge && gauge->isVisible());
  QVERIFY(!gauge->isEditable());
  for (QAbstractButton* b : gauge->findChildren<QAbstractButton*>()) QVERIFY(!b->isVisible());
  QVERIFY2(gauge->accessibleName().contains("24.0"), qPrintable(gauge->accessibleName()));
  QVERIFY2(gauge->accessibleDescription().contains("25.5"), qPrintable(gauge->accessibleDescription()));
  QVERIFY(!visibleChild<StdSwitch>(page, QString()));  // no off timer for a User account
  // A refrigeration point opens no sheet for a User account, even with "op_cap".
  QVERIFY(!equip::isOperable("Refrige", *rig.conn->model().pointData("r1"), false));
}

void TstEquipPages::lockDefrostAndTimerForms() {
  test::EquipRig rig(8);
  QVERIFY(rig.loggedIn);
  auto root = test::shownRoot({1000, 700});
  auto* lock = openOperationPage(root.get(), "l1");
  auto* button = visibleChild<IconStateButton>(lock, "ctl:lock");
  QVERIFY(button && button->holder().value());
  QCOMPARE(button->shownLabelKey(), QString("open"));
  clickWithoutSettling(button);
  QVERIFY(rig.ctrl.waitForReceived("op"));
  QCOMPARE(rig.ops().last(), QString(R"({"l1":{"lock":"close"}})"));
  Route::of(lock)->close();
  settle();

  auto* fridge = openOperationPage(root.get(), "r1");
  auto* defrost = visibleChild<IconStateButton>(fridge, "ctl:defrost");
  QVERIFY(defrost);
  clickWithoutSettling(defrost);
  clickWithoutSettling(defrost);
  QVERIFY(rig.ctrl.waitForReceived("op", 3));
  QVERIFY(defrost->holder().value());
  QCOMPARE(rig.ops().mid(1), (QStringList{R"({"r1":{"defrost":"on"}})", R"({"r1":{"defrost":"on"}})"}));
  Route::of(fridge)->close();
  settle();

  // "off_timer" held as a boolean is sent as a boolean; the Apu's text form as a text.
  auto* ac = openOperationPage(root.get(), "a1");
  auto* sw = visibleChild<StdSwitch>(ac, QString());
  QVERIFY(sw);
  clickWithoutSettling(sw);
  QVERIFY(rig.ctrl.waitForReceived("op", 4));
  QCOMPARE(rig.ops().last(), QString(R"({"a1":{"off_timer":true}})"));
  Route::of(ac)->close();
  settle();
  auto* apu = openOperationPage(root.get(), "u1");
  clickWithoutSettling(visibleChild<StdSwitch>(apu, QString()));
  QVERIFY(rig.ctrl.waitForReceived("op", 5));
  QCOMPARE(rig.ops().last(), QString(R"({"u1":{"off_timer":"on"}})"));
}

void TstEquipPages::favouriteOrderAndEmptyViews() {
  test::EquipRig rig(13);
  QVERIFY(rig.loggedIn);
  QCOMPARE(DeviceScreen::tilesFor(rig.conn.get(), rig.conn->model().pointIdList(), true), (QStringList{"u1", "a1"}));
  QCOMPARE(DeviceScreen::tilesFor(rig.conn.get(), {"a1", "zz"}, false), QStringList{"a1"});
  QVERIFY(DeviceScreen::tilesFor(rig.conn.get(), {"l1"}, true).isEmpty());
  auto root = test::shownRoot({1000, 700});
  auto* empty = new DeviceScreen(rsys().current(), {"l1"}, true);
  root->setScreen(empty);
  settle();
  QVERIFY(empty->findChild<EmptyScreen*>());
  RefreshHolder refresh;
  QCOMPARE(SceneScreen::tilesFor(rig.conn.get(), true), (QStringList{"s2", "s1"}));
  QCOMPARE(SceneScreen::tilesFor(rig.conn.get(), false), (QStringList{"s1", "s2"}));
}

void TstEquipPages::groupListAndOperation() {
  test::EquipRig rig(14);
  QVERIFY(rig.loggedIn);
  auto root = test::shownRoot({1000, 700});
  auto* screen = new GroupScreen(rsys().current(), rig.conn->model().groupIdList(), false);
  root->setScreen(screen);
  QTRY_COMPARE(screen->phase(), GroupScreen::Phase::Done);
  QCOMPARE(screen->tileIds(), QStringList{"g1"});  // g2 has no known member
  auto* source = static_cast<GroupTileSource*>(screen->list()->source());
  // The members' filter sign, then the temperature target's value.
  QCOMPARE(source->look(0).chips.size(), size_t(2));
  QCOMPARE(source->look(0).chips[0].icon, QString("assets/icons/clean_filter.svg"));
  QCOMPARE(source->look(0).chips[1].value, QString("12.5"));
  // A tap on the icon opens the operation sheet.
  const QRect face = screen->list()->faceRect(0);
  QTest::mouseClick(screen->list()->viewport(), Qt::LeftButton, {}, face.topLeft() + QPoint(35, face.height() / 2));
  settle();
  auto* page = root->findChild<GroupOperationPage*>();
  QVERIFY(page);
  QVERIFY(page->sectionList().contains("general"));
  QVERIFY(page->sectionList().contains("ac"));
  // The fan steps of Ac and Apu members.
  QCOMPARE(page->rowsOf("ac").contains("fanstep"), true);
  auto* on = visibleChild<QAbstractButton>(page, "on");
  QVERIFY(on);
  clickWithoutSettling(on);
  QVERIFY(rig.ctrl.waitForReceived("op", 2));  // a1 and u1; the refrigeration unit is left out
  QVERIFY(rig.opsDelivered());
  QCOMPARE(rig.ops(), (QStringList{R"({"a1":{"stat":"on"}})", R"({"u1":{"stat":"on"}})"}));
  // A slider change is sent 500 ms later, after the sheet closed.
  rig.ctrl.clearReceived();
  auto* sp = visibleChild<ValueSlider>(page, "slider:sp");
  if (!sp) {
    // Narrow layout: the set point is on the "ac" tab.
    page->tab.set(int(page->sectionList().indexOf("ac")));
    QTRY_VERIFY(visibleChild<ValueSlider>(page, "slider:sp"));
    sp = visibleChild<ValueSlider>(page, "slider:sp");
  }
  dragThumb(sp->control(), 0, sp->control()->xOf(26));
  Route::of(page)->close();
  settle();
  QVERIFY(rig.ctrl.waitForReceived("op", 2));
  QVERIFY(rig.opsDelivered());
  QCOMPARE(rig.ops(), (QStringList{R"({"a1":{"sp":26.0}})", R"({"u1":{"sp":26.0}})"}));
}

void TstEquipPages::heldGroupsShowWhileReadAgain_data() {
  QTest::addColumn<int>("n");
  QTest::addColumn<bool>("groupMore");
  QTest::newRow("the same groups") << 18 << false;
  QTest::newRow("a group more") << 19 << true;
}

// The groups held from the login show while the page reads them again, and the tiles on
// screen follow the groups that read brings: their data and their new state holders.
void TstEquipPages::heldGroupsShowWhileReadAgain() {
  QFETCH(int, n);
  QFETCH(bool, groupMore);
  test::EquipRig rig(n);
  QVERIFY(rig.loggedIn);
  // The controller keeps its answer back until the test sends it.
  rig.ctrl.script().once("group", "get_groups", fixtures::Steps{});
  auto root = test::shownRoot({1000, 700});
  auto* screen = new GroupScreen(rsys().current(), rig.conn->model().groupIdList(), false);
  root->setScreen(screen);
  QVERIFY(rig.ctrl.waitForReceived("group"));
  settle();
  QCOMPARE(screen->phase(), GroupScreen::Phase::Loading);
  TileListView* list = screen->list();
  QVERIFY(list && list->isVisible());
  QCOMPARE(screen->tileIds(), QStringList{"g1"});
  auto* source = static_cast<GroupTileSource*>(list->source());
  QCOMPARE(source->look(0).name, QString("Floor 1"));

  bj::object groups = test::equipLists().groups;
  groups["g1"].as_object()["name"] = "Floor One";
  if (groupMore) groups["g3"] = bj::object{{"name", "Lobby"}, {"mp", bj::array{"l1"}}};
  rig.ctrl.push(bj::array{"group", bj::array{"get_groups", groups}});
  QTRY_COMPARE(screen->phase(), GroupScreen::Phase::Done);
  QCOMPARE(screen->list(), list);  // followed in place, not made anew
  QCOMPARE(screen->tileIds(), groupMore ? (QStringList{"g1", "g3"}) : QStringList{"g1"});
  QCOMPARE(source->look(0).name, QString("Floor One"));
  if (groupMore) QCOMPARE(source->look(1).name, QString("Lobby"));
  // The filter sign of a member reaches the tile through the group's new holder.
  QCOMPARE(source->look(0).chips.size(), size_t(2));
  rig.push(R"({"a1":{"filter":"off"}})");
  QTRY_COMPARE(source->look(0).chips.size(), size_t(1));
  QCOMPARE(source->look(0).chips[0].value, QString("12.5"));
}

void TstEquipPages::groupScreenOpenedAgain_data() {
  QTest::addColumn<int>("n");
  QTest::addColumn<QString>("meanwhile");  // what changed while no group screen was open
  QTest::addColumn<QStringList>("tiles");
  QTest::newRow("a member's filter cleared") << 20 << "push" << QStringList{"g1"};
  QTest::newRow("a group added") << 21 << "group added" << QStringList{"g1", "g3"};
  QTest::newRow("the group's members gone") << 22 << "members gone" << QStringList{};
}

// A group screen opened again shows what changed while none was open: a member's pushed state
// on the tile (and later pushes too), and the groups the read brings.
void TstEquipPages::groupScreenOpenedAgain() {
  QFETCH(int, n);
  QFETCH(QString, meanwhile);
  QFETCH(QStringList, tiles);
  test::EquipRig rig(n);
  QVERIFY(rig.loggedIn);
  auto root = test::shownRoot({1000, 700});
  auto* first = new GroupScreen(rsys().current(), rig.conn->model().groupIdList(), false);
  root->setScreen(first);
  QTRY_COMPARE(first->phase(), GroupScreen::Phase::Done);
  QCOMPARE(first->tileIds(), QStringList{"g1"});
  QCOMPARE(static_cast<GroupTileSource*>(first->list()->source())->look(0).chips.size(), size_t(2));
  root->setScreen(nullptr);
  settle();

  auto lists = test::equipLists();
  if (meanwhile == "push") {
    rig.push(R"({"a1":{"filter":"off"}})");
    QTRY_COMPARE(json::stringOr(*rig.conn->model().getPointStatusProvider("a1")->state(), "filter"), QString("off"));
  } else if (meanwhile == "group added") {
    lists.groups["g3"] = bj::object{{"name", "Lobby"}, {"mp", bj::array{"l1"}}};
  } else {
    lists.groups["g1"].as_object()["mp"] = bj::array{"zz"};
  }
  fixtures::serveLists(rig.ctrl, lists);

  auto* again = new GroupScreen(rsys().current(), rig.conn->model().groupIdList(), false);
  root->setScreen(again);
  QTRY_COMPARE(again->phase(), GroupScreen::Phase::Done);
  QCOMPARE(again->tileIds(), tiles);
  if (tiles.isEmpty()) {
    QVERIFY(!again->list());
    QTRY_VERIFY(again->findChild<EmptyScreen*>());
    return;
  }
  auto* source = static_cast<GroupTileSource*>(again->list()->source());
  if (meanwhile == "group added") QCOMPARE(source->look(1).name, QString("Lobby"));
  const size_t chips = meanwhile == "push" ? 1 : 2;
  QCOMPARE(source->look(0).chips.size(), chips);
  // The tile follows its group's pushes from then on.
  rig.push(meanwhile == "push" ? R"({"a1":{"filter":"on"}})" : R"({"a1":{"filter":"off"}})");
  QTRY_COMPARE(source->look(0).chips.size(), meanwhile == "push" ? size_t(2) : size_t(1));
}

void TstEquipPages::groupOperationLayoutSwitch() {
  test::EquipRig rig(15);
  QVERIFY(rig.loggedIn);
  QVERIFY(test::await(rig.conn->equipment().updateGroup()));
  bj::object g = rig.conn->model().groupData("g1");
  bj::object sections{{"id", "g1"}};
  for (const char* s : {"general", "ac", "hrv", "advanced"}) sections[s] = *json::getArray(g, s);
  for (const int width : {1080, 1079}) {
    auto root = test::shownRoot({width, 700});
    auto* page = showGroupPage(root.get(), sections);
    QCOMPARE(visibleChild<TabSelection>(page, "tabs") == nullptr, width >= 1080);
  }
}

void TstEquipPages::scenesRunAndRefresh() {
  test::EquipRig rig(16);
  QVERIFY(rig.loggedIn);
  auto root = test::shownRoot({1000, 700});
  RefreshHolder refresh;
  auto* screen = new SceneScreen(rsys().currentShared(), refresh, true);
  root->setScreen(screen);
  settle();
  QCOMPARE(screen->tileIds(), (QStringList{"s2", "s1"}));
  TileListView* list = screen->list();
  const QRect face = list->faceRect(1);
  // A tap beside the execute button does nothing; on it, the scene runs.
  QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, face.topLeft() + QPoint(100, 50));
  settle();
  auto execs = [&] {
    int n = 0;
    for (const auto& r : rig.ctrl.received()) n += r.word() == "scene" && r.sub() == "exec";
    return n;
  };
  QCOMPARE(execs(), 0);
  const QRectF exec = SceneTilePainter::executeRect(QRectF(face));
  QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, exec.center().toPoint());
  QTRY_COMPARE(execs(), 1);
  QCOMPARE(rig.ctrl.lastReceived("scene")->payloadText, QString(R"(["exec","s1"])"));
  QTRY_COMPARE(refresh.value(), qint64(1));
  QTRY_VERIFY(root->navigator()->routes().size() > 1);  // the outcome dialog
}

// Makes the next operation fail as `how` says: "refused" (the controller answers NG),
// "silent" (no answer, and no state that shows it within a short settling time, which the
// caller restores), "unchanged" (an "OK", and the same short settling time) or "gone"
// (the connection dropped; with `stayAway` the controller takes no new one).
void failNextOperation(test::EquipRig& rig, const QString& how, bool stayAway) {
  if (how == "refused") rig.ctrl.script().on("op", fixtures::Steps{fixtures::Script::ng("op")});
  if (how == "silent") {
    rig.ctrl.script().on("op", fixtures::Steps{});
    Timing::current().memberSettle = 1500ms;
  }
  // "OK", and the unit stays as it was (an answer sent twice, a recorded one sent again).
  if (how == "unchanged") {
    rig.ctrl.script().on("op", fixtures::Steps{fixtures::Script::ok("op")});
    Timing::current().memberSettle = 1500ms;
  }
  if (how == "gone") {
    if (stayAway) rig.ctrl.setAccepting(false);
    rig.ctrl.closeAll();
    QTRY_VERIFY(rig.conn->loginStatus().value() != QLatin1String("login"));
  }
}

void TstEquipPages::operationFailureShownAndReverted_data() {
  QTest::addColumn<QString>("how");
  QTest::addColumn<int>("n");
  QTest::addColumn<QString>("told");
  QTest::newRow("refused") << "refused" << 2 << "set_fail";
  // The controller may have taken it: no refusal, and the controls show what the unit
  // reports.
  QTest::newRow("no answer") << "silent" << 3 << "save_unknown";
  // An "OK" came and the unit does not show it: its state decides, the switch shows it off.
  QTest::newRow("answered, unit unchanged") << "unchanged" << 23 << "save_unknown";
  // Nothing went out: said as such, never as a setting that could not be saved.
  QTest::newRow("no connection") << "gone" << 4 << "not_sent_offline";
}

void TstEquipPages::operationFailureShownAndReverted() {
  QFETCH(QString, how);
  QFETCH(int, n);
  QFETCH(QString, told);
  test::EquipRig rig(test::operationLoopback(n), macOf(n));
  QVERIFY(rig.loggedIn);
  auto root = test::shownRoot({1000, 700});
  auto* page = openOperationPage(root.get(), "a1");
  auto* stat = visibleChild<IconStateButton>(page, "ctl:stat");
  auto* mode = visibleChild<IconSelectButton>(page, "ctl:mode");
  QVERIFY(stat && mode);
  const QString cooling = *ZelmoIcons::getIcon(QStringLiteral("mode"), QStringLiteral("C"));
  std::optional<test::TimingScope> shorter(std::in_place);
  failNextOperation(rig, how, false);
  clickWithoutSettling(stat);                          // off -> on, sent at once
  clickWithoutSettling(mode);                          // C -> H, sent 500 ms later
  if (how != "gone") QVERIFY(stat->holder().value());  // without a connection it fails at once
  QVERIFY(mode->shownAsset() != cooling);
  // Both controls go back to what the controller reported; the outcome shows once.
  QTRY_VERIFY_WITH_TIMEOUT(!stat->holder().value(), ZELMO_TEST_WAIT_MS);
  QTRY_COMPARE_WITH_TIMEOUT(mode->shownAsset(), cooling, ZELMO_TEST_WAIT_MS);
  shorter.reset();
  QTRY_COMPARE(dialogsShowing(root.get(), told.toLatin1().constData()), 1);
  settle();
  QCOMPARE(dialogsShowing(root.get(), told.toLatin1().constData()), 1);
  for (const char* other : {"set_fail", "save_unknown", "not_sent_offline"})
    if (told != QLatin1String(other)) QCOMPARE(dialogsShowing(root.get(), other), 0);
}

void TstEquipPages::reconnectionShowsTheControllersValues() {
  test::EquipRig rig(test::operationLoopback(5), macOf(5));
  QVERIFY(rig.loggedIn);
  test::TimingScope timing;
  timing->reconnectShort = timing->reconnectMedium = timing->reconnectLong = 300ms;
  auto root = test::shownRoot({1000, 700});
  auto* page = openOperationPage(root.get(), "a1");
  auto* mode = visibleChild<IconSelectButton>(page, "ctl:mode");
  QVERIFY(mode);
  QCOMPARE(mode->shownAsset(), *ZelmoIcons::getIcon(QStringLiteral("mode"), QStringLiteral("C")));
  // The unit is switched to heating while the connection is away; the sheet stays open.
  auto lists = test::equipLists();
  lists.points["a1"].as_object()["mode"] = "H";
  fixtures::serveLists(rig.ctrl, lists);
  rig.ctrl.closeAll();
  QTRY_VERIFY(rig.conn->loginStatus().value() != QLatin1String("login"));
  QTRY_COMPARE_WITH_TIMEOUT(rig.conn->loginStatus().value(), QString("login"), ZELMO_TEST_WAIT_MS);
  QTRY_COMPARE(mode->shownAsset(), *ZelmoIcons::getIcon(QStringLiteral("mode"), QStringLiteral("H")));
}

void TstEquipPages::groupOperationFailureShown() {
  test::EquipRig rig(test::operationLoopback(6), macOf(6));
  QVERIFY(rig.loggedIn);
  rig.ctrl.script().on("op", fixtures::Steps{fixtures::Script::ng("op")});
  auto root = test::shownRoot({1000, 700});
  auto* page = showGroupPage(root.get(), R"({"id":"g1","general":["stat"]})");
  clickWithoutSettling(visibleChild<QAbstractButton>(page, "on"));
  // Every member refused: the sheet names, once, the one whose state does not show it. The
  // air cleaner was on already: it holds what was asked, whatever the replies say.
  auto* status = page->findChild<QLabel*>("groupOpStatus");
  QVERIFY(status);
  QTRY_COMPARE(status->text(), rsys().getWord("group_op_failed").arg("Meeting room"));
  QCOMPARE(rig.ops().size(), 2);  // every member was asked
  settle();
  QCOMPARE(dialogsShowing(root.get(), "set_fail"), 0);
}

void TstEquipPages::groupSheetNamesTheMembers_data() {
  QTest::addColumn<QString>("cleaner");  // how the air cleaner answers; the other member takes it
  QTest::addColumn<QString>("line");     // the status line's word, naming the air cleaner when it has "%1"
  QTest::addColumn<int>("n");
  QTest::newRow("all took it") << "ok"
                               << "group_op_done" << 96;
  QTest::newRow("one refused") << "refused"
                               << "group_op_failed" << 97;
  QTest::newRow("one silent") << "silent"
                              << "group_op_silent" << 98;
}

// The group sheet's line over its controls: pending while the members are asked (a silent
// member does not leave the sheet saying nothing until the time-out), then done, or the
// members that did not take it or did not answer, by name. "Off": the meeting room is off
// already, the air cleaner stays on unless it takes it.
void TstEquipPages::groupSheetNamesTheMembers() {
  QFETCH(QString, cleaner);
  QFETCH(QString, line);
  QFETCH(int, n);
  test::EquipRig rig(test::operationLoopback(n), macOf(n));
  QVERIFY(rig.loggedIn);
  test::TimingScope timing;
  timing->replyTimeout = 5s;
  timing->memberSettle = 1s;
  rig.ctrl.script().on("op", [cleaner](const fixtures::Received& r) {
    if (!r.payloadText.contains(QLatin1String("\"u1\""))) return fixtures::Steps{fixtures::Script::ok("op")};
    // Taken: the air cleaner reports it off.
    if (cleaner == "ok")
      return fixtures::Steps{fixtures::Script::ok("op"),
                             fixtures::Step::reply(bj::array{"cos", bj::object{{"u1", bj::object{{"stat", "off"}}}}})};
    if (cleaner == "refused") return fixtures::Steps{fixtures::Script::ng("op")};
    return fixtures::Steps{};
  });
  auto root = test::shownRoot({1000, 700});
  auto* page = showGroupPage(root.get(), R"({"id":"g1","general":["stat"]})");
  auto* status = page->findChild<QLabel*>("groupOpStatus");
  QVERIFY(status && !status->isVisible());
  clickWithoutSettling(visibleChild<QAbstractButton>(page, "off"));
  if (cleaner == "silent") {
    QTRY_VERIFY(status->isVisible());
    QCOMPARE(status->text(), rsys().getWord("group_op_sending"));
  }
  const QString said = rsys().getWord(line).arg(QStringLiteral("Air cleaner"));
  QTRY_COMPARE_WITH_TIMEOUT(status->text(), said, ZELMO_TEST_WAIT_MS);
  QVERIFY(status->isVisible());
  QVERIFY(!status->text().contains(QLatin1String("Meeting room")));
  QCOMPARE(status->accessibleName(), said);
  QCOMPARE(rig.ops().size(), 2);  // every member was asked
}

void TstEquipPages::groupFailurePutsTheMembersValueBack_data() {
  QTest::addColumn<QString>("how");
  QTest::addColumn<QString>("control");
  QTest::addColumn<int>("n");
  QTest::newRow("set point refused") << "refused"
                                     << "sp" << 11;
  QTest::newRow("set point not answered") << "silent"
                                          << "sp" << 12;
  QTest::newRow("set point without connection") << "gone"
                                                << "sp" << 13;
  QTest::newRow("duration refused") << "refused"
                                    << "off_duration" << 14;
  QTest::newRow("duration without connection") << "gone"
                                               << "off_duration" << 15;
}

// The group sheet shows no live state: a control whose send fails goes back to the value
// the members took last (the opening value until one is taken), the sheet's line says why
// (no dialog on top), and the control shows that value again after the reconnection. A send
// without answer is told as such, and the control shows what the members report once the
// link is back.
void TstEquipPages::groupFailurePutsTheMembersValueBack() {
  QFETCH(QString, how);
  QFETCH(QString, control);
  QFETCH(int, n);
  test::EquipRig rig(test::operationLoopback(n), macOf(n));
  QVERIFY(rig.loggedIn);
  test::TimingScope timing;
  timing->reconnectShort = timing->reconnectMedium = timing->reconnectLong = 300ms;
  auto root = test::shownRoot({1280, 720});
  auto* page = showGroupPage(root.get(), R"({"id":"g1","ac":["sp"],"advanced":["off_duration"]})");
  auto* slider = visibleChild<ValueSlider>(page, "slider:sp");
  auto* duration = visibleChild<TimeSelector>(page, "duration");
  QVERIFY(slider && duration);
  RangeSlider* thumb = slider->control();
  const bool sp = control == "sp";
  auto shown = [&] { return sp ? QString::number(thumb->values().front()) : duration->text(); };
  auto held = [&] { return sp ? QString::number(page->setpoint.value()) : page->duration.value(); };
  // The set point by dragging its thumb; the duration as its confirmed drum writes it.
  auto choose = [&](double degrees, const char* hm) {
    if (sp)
      dragThumb(thumb, 0, thumb->xOf(degrees));
    else
      page->duration.set(QString::fromLatin1(hm));
  };
  QCOMPARE(shown(), QString(sp ? "24" : "00:05"));
  // Both members take a first value.
  choose(26, "01:30");
  const QString taken = held();
  QVERIFY(taken != QString(sp ? "24" : "00:05"));
  QTRY_COMPARE_WITH_TIMEOUT(rig.ops().size(), 2, ZELMO_TEST_WAIT_MS);
  // (Their answers in: the value is the members' before the link goes.)
  QTRY_COMPARE_WITH_TIMEOUT(page->status.value(), rsys().getWord("group_op_done"), ZELMO_TEST_WAIT_MS);
  QCOMPARE(shown(), taken);
  rig.ctrl.clearReceived();
  const auto replyTimeout = timing->replyTimeout;
  // Away until the failure has shown.
  failNextOperation(rig, how, true);
  choose(29, "02:00");
  // (Without a connection the duration fails, and goes back, at once.)
  if (how != "gone") QVERIFY(held() != taken);
  if (how == "silent") {
    // No answer: the members may have taken it. No refusal is told; the control shows what
    // the members report (the served lists, which this controller does not change), not the
    // choice, and the link stays.
    QTRY_COMPARE_WITH_TIMEOUT(page->status.value(), rsys().getWord("save_unknown"), ZELMO_TEST_WAIT_MS);
    QTRY_COMPARE(shown(), QString("24"));
    QCOMPARE(rig.conn->loginStatus().value(), QString("login"));
    QCOMPARE(dialogsShowing(root.get(), "save_unknown"), 0);
    return;
  }
  // The control goes back to the members' value; the sheet's line says why: both members
  // refused, or nothing went out.
  const QString why = how == "refused" ? rsys().getWord("group_op_failed").arg("Meeting room, Air cleaner")
                                       : rsys().getWord("not_sent_offline");
  QTRY_COMPARE_WITH_TIMEOUT(page->status.value(), why, ZELMO_TEST_WAIT_MS);
  QTRY_COMPARE(held(), taken);
  QTRY_COMPARE(shown(), taken);
  timing->replyTimeout = replyTimeout;
  if (how != "refused") {
    // Back online with the sheet still open: still the members' value.
    rig.ctrl.setAccepting(true);
    QTRY_COMPARE_WITH_TIMEOUT(rig.conn->loginStatus().value(), QString("login"), ZELMO_TEST_WAIT_MS);
    settle();
    QCOMPARE(shown(), taken);
  }
  QCOMPARE(dialogsShowing(root.get(), "set_fail"), 0);
}

void TstEquipPages::groupOperationRowsWrap_data() {
  QTest::addColumn<int>("width");
  QTest::addColumn<int>("n");
  QTest::newRow("1080 columns") << 1080 << 7;
  QTest::newRow("1300 columns") << 1300 << 8;
  QTest::newRow("700 tabs") << 700 << 9;
  QTest::newRow("400 tabs") << 400 << 10;
}

// Every button and slider of a section lies whole inside its column: rows of buttons wrap.
void TstEquipPages::groupOperationRowsWrap() {
  QFETCH(int, width);
  QFETCH(int, n);
  test::EquipRig rig(test::operationLoopback(n), macOf(n));
  QVERIFY(rig.loggedIn);
  auto root = test::shownRoot({width, 720});
  auto* page = showGroupPage(root.get(), R"({"id":"g1","general":["stat","off_timer"],
      "ac":["sp","mode","apu_mode","fanstep"],"hrv":["vmode","vamount"],
      "advanced":["off_duration","sb_csp","csp_limit","rop_proh","rsp_proh"]})");
  for (const QString& section : page->sectionList()) {
    if (width < 1080) {
      page->tab.set(int(page->sectionList().indexOf(section)));
      settle();
    }
    auto* column = visibleChild<QScrollArea>(page, "section:" + section);
    QVERIFY2(column, qPrintable(section));
    QWidget* vp = column->viewport();
    QList<QWidget*> controls;
    for (QAbstractButton* b : column->findChildren<QAbstractButton*>()) controls << b;
    for (ValueSlider* s : column->findChildren<ValueSlider*>()) controls << s;
    for (QWidget* w : controls) {
      if (!w->isVisible()) continue;
      const QRect r(w->mapTo(vp, QPoint(0, 0)), w->size());
      QVERIFY2(r.left() >= 0 && r.right() < vp->width(), qPrintable(QStringLiteral("%1 %2 at %3..%4 of %5")
                                                                        .arg(section, w->objectName())
                                                                        .arg(r.left())
                                                                        .arg(r.right())
                                                                        .arg(vp->width())));
    }
  }
  if (width >= 1080) {
    // Between 1080 and 1620 pixels the five air-cleaner modes stand three a row.
    auto y = [&](const char* name) { return visibleChild<QWidget>(page, name)->mapTo(page, QPoint(0, 0)).y(); };
    QCOMPARE(y("apu_mode:AA"), y("apu_mode:MA"));
    QCOMPARE(y("apu_mode:ECO"), y("apu_mode:MA"));
    QVERIFY(y("apu_mode:PET") > y("apu_mode:MA"));
  }
}

void TstEquipPages::groupOperationControlsByKinds_data() {
  QTest::addColumn<int>("n");
  QTest::addColumn<QString>("group");
  QTest::addColumn<QString>("rights");  // what the account may not do
  QTest::addColumn<QString>("acRows");
  QTest::addColumn<QString>("fanSteps");
  QTest::addColumn<QString>("spBounds");
  QTest::addColumn<QString>("hrvRows");
  QTest::newRow("Ac and Apu") << 2 << "gacapu"
                              << ""
                              << "sp mode apu_mode fanstep"
                              << "L M H A Q"
                              << "18-28"
                              << "";
  QTest::newRow("Apu only") << 3 << "gapu"
                            << ""
                            << "apu_mode fanstep"
                            << "L M H Q"
                            << ""
                            << "";
  QTest::newRow("dehumidifiers only") << 4 << "gdehumi"
                                      << ""
                                      << "hum_sp fanstep"
                                      << "L M H A"
                                      << ""
                                      << "";
  QTest::newRow("dehumidifiers, no set-point right") << 5 << "gdehumi"
                                                     << "sp_proh"
                                                     << "fanstep"
                                                     << "L M H A"
                                                     << ""
                                                     << "";
  QTest::newRow("Chiller only") << 6 << "gchiller"
                                << ""
                                << "sp mode"
                                << ""
                                << "-10-65"
                                << "";
  QTest::newRow("Chiller and Ac") << 7 << "gchilac"
                                  << ""
                                  << "sp mode fanstep"
                                  << "L M H A"
                                  << "18-28"
                                  << "";
  QTest::newRow("Ac and Apu, no mode right") << 8 << "gacapu"
                                             << "mode_proh"
                                             << "sp fanstep"
                                             << "L M H A Q"
                                             << "18-28"
                                             << "";
  QTest::newRow("ventilation") << 9 << "ghrv"
                               << ""
                               << ""
                               << ""
                               << ""
                               << "vmode vamount";
  QTest::newRow("ventilation, no mode right") << 10 << "ghrv"
                                              << "mode_proh"
                                              << ""
                                              << ""
                                              << ""
                                              << "vamount";
}

// The group sheet offers what the members' kinds and the account's rights allow.
void TstEquipPages::groupOperationControlsByKinds() {
  QFETCH(int, n);
  QFETCH(QString, group);
  QFETCH(QString, rights);
  QFETCH(QString, acRows);
  QFETCH(QString, fanSteps);
  QFETCH(QString, spBounds);
  QFETCH(QString, hrvRows);
  bj::object auth;
  if (!rights.isEmpty()) auth[json::toStd(rights)] = true;
  test::EquipRig rig(test::tableLoopback(n), tableMac(n), rights.isEmpty() ? "Admin" : "User", auth, groupKindLists());
  QVERIFY(rig.loggedIn);
  QVERIFY(test::await(rig.conn->equipment().updateGroup()));
  auto root = test::shownRoot({1280, 720});
  QVERIFY(openGroupOperationSheet(root.get(), group));
  settle();
  auto* page = root->findChild<GroupOperationPage*>();
  QVERIFY(page);
  auto rowsIn = [&](const char* section) {
    auto* column = visibleChild<QScrollArea>(page, QStringLiteral("section:") + section);
    return column ? namesIn(column, "row:") : QString();
  };
  QCOMPARE(rowsIn("ac"), acRows);
  QCOMPARE(rowsIn("hrv"), hrvRows);
  auto* fan = visibleChild<QWidget>(page, "row:fanstep");
  QCOMPARE(fan ? namesIn(fan, "fanstep:") : QString(), fanSteps);
  auto* sp = visibleChild<ValueSlider>(page, "slider:sp");
  QCOMPARE(sp ? QStringLiteral("%1-%2").arg(sp->min()).arg(sp->max()) : QString(), spBounds);
}

void TstEquipPages::groupOperationSends_data() {
  QTest::addColumn<QString>("action");
  QTest::addColumn<QStringList>("sent");
  auto row = [](const char* name, const char* action, QStringList sent) {
    QTest::newRow(name) << QString(action) << sent;
  };
  row("on", "row:stat/on", {R"({"stat":"on"})"});
  row("off", "row:stat/off", {R"({"stat":"off"})"});
  row("off timer on", "row:off_timer/on", {R"({"off_timer":"on"})"});
  row("off timer off", "row:off_timer/off", {R"({"off_timer":"off"})"});
  row("mode heating", "row:mode/mode:H", {R"({"mode":"H"})"});
  row("mode auto", "row:mode/mode:A", {R"({"mode":"A"})"});
  row("air cleaner CRC", "row:apu_mode/apu_mode:CRC", {R"({"apu_mode":"CRC"})"});
  row("fan quiet", "row:fanstep/fanstep:Q", {R"({"fanstep":"Q"})"});
  row("fan auto", "row:fanstep/fanstep:A", {R"({"fanstep":"A"})"});
  row("ventilation bypass", "row:vmode/vmode:S", {R"({"vmode":"S"})"});
  row("ventilation amount auto", "row:vamount/vamount:A", {R"({"vamount":"A"})"});
  row("setback cooling off", "row:sb_csp/disable", {R"({"sb_csp":"--"})"});
  row("setback heating off", "row:sb_hsp/disable", {R"({"sb_hsp":"--"})"});
  row("cooling limit off", "row:csp_limit/disable", {R"({"csp_limit_valid":false})"});
  row("heating limit off", "row:hsp_limit/disable", {R"({"hsp_limit_valid":false})"});
  row("single prohibition on", "row:rc_off/enable", {R"({"rop_proh":true})"});
  row("single prohibition off", "row:rc_off/disable", {R"({"rop_proh":false})"});
  row("remote prohibition on", "row:rop_proh/enable", {R"({"rop_proh":true})"});
  row("set-point prohibition off", "row:rsp_proh/disable", {R"({"rsp_proh":false})"});
  row("mode prohibition on", "row:rmode_proh/enable", {R"({"rmode_proh":true})"});
  row("fan prohibition off", "row:rfan_proh/disable", {R"({"rfan_proh":false})"});
  row("duration 1:30", "duration=01:30", {R"({"off_duration":90})"});
  row("duration 0", "duration=00:00", {R"({"off_duration":0})"});
  row("set point", "setpoint=26.5", {R"({"sp":26.5})"});
  row("set point, three quick changes", "setpoint=25;setpoint=25.5;setpoint=26", {R"({"sp":26.0})"});
  row("humidity", "humidity=60", {R"({"hum_sp":60.0})"});
  row("setback cooling", "setbackCool=30", {R"({"sb_csp":30.0})"});
  row("setback heating", "setbackHeat=15", {R"({"sb_hsp":15.0})"});
  row("cooling limit", "coolLimit=18,30", {R"({"csp_limit_valid":true,"csp_limit":[18.0,30.0]})"});
  row("heating limit", "heatLimit=17,25", {R"({"hsp_limit_valid":true,"hsp_limit":[17.0,25.0]})"});
  row("setback off, then a value", "row:sb_csp/disable;setbackCool=29", {R"({"sb_csp":"--"})", R"({"sb_csp":29.0})"});
}

// What each control of the group page sends: the same map to every member but the
// refrigeration unit, buttons at once, sliders once after their last change.
void TstEquipPages::groupOperationSends() {
  QFETCH(QString, action);
  QFETCH(QStringList, sent);
  static int next = 20;  // 127.B.62.20 and on, one address a row
  const int n = next++;
  test::EquipRig rig(test::tableLoopback(n), tableMac(n), "Admin", {}, groupKindLists());
  QVERIFY(rig.loggedIn);
  QVERIFY(test::await(rig.conn->equipment().updateGroup()));
  auto root = test::shownRoot({1280, 720});
  auto* page = showGroupPage(root.get(), R"({"id":"gmix","general":["stat","off_timer"],
      "ac":["sp","mode","apu_mode","fanstep"],"hrv":["vmode","vamount"],
      "advanced":["off_duration","sb_csp","sb_hsp","csp_limit","hsp_limit","rc_off","rop_proh","rsp_proh",
                  "rmode_proh","rfan_proh"]})");
  for (const QString& step : action.split(';')) {
    if (step.startsWith("row:")) {
      auto* row = visibleChild<QWidget>(page, step.section('/', 0, 0));
      QVERIFY2(row, qPrintable(step));
      auto* button = visibleChild<QAbstractButton>(row, step.section('/', 1));
      QVERIFY2(button, qPrintable(step));
      clickWithoutSettling(button);
    } else {
      const QString holder = step.section('=', 0, 0);
      const QStringList v = step.section('=', 1).split(',');
      if (holder == "duration") page->duration.set(v[0]);
      if (holder == "setpoint") page->setpoint.set(v[0].toDouble());
      if (holder == "humidity") page->humidity.set(v[0].toDouble());
      if (holder == "setbackCool") page->setbackCool.set(v[0].toDouble());
      if (holder == "setbackHeat") page->setbackHeat.set(v[0].toDouble());
      if (holder == "coolLimit") page->coolLimit.set({v[0].toDouble(), v[1].toDouble()});
      if (holder == "heatLimit") page->heatLimit.set({v[0].toDouble(), v[1].toDouble()});
    }
    QTest::qWait(100);
  }
  QStringList expected;
  for (const QString& payload : sent)
    for (const char* member : {"a1", "u1", "d1", "h1"}) expected << QStringLiteral(R"({"%1":%2})").arg(member, payload);
  QVERIFY(rig.ctrl.waitForReceived("op", int(expected.size())));
  QVERIFY(rig.opsDelivered());  // nothing more follows
  QStringList ops = rig.ops();
  // Members are asked together; within one send their order is free.
  for (qsizetype i = 0; i + 4 <= ops.size(); i += 4) std::sort(ops.begin() + i, ops.begin() + i + 4);
  for (qsizetype i = 0; i + 4 <= expected.size(); i += 4) std::sort(expected.begin() + i, expected.begin() + i + 4);
  QCOMPARE(ops, expected);
}

void TstEquipPages::groupOperationSheetFilled_data() {
  QTest::addColumn<QSize>("window");
  QTest::addColumn<int>("n");
  QTest::newRow("columns") << QSize(1280, 720) << 90;
  QTest::newRow("tabs") << QSize(900, 720) << 91;
  QTest::newRow("narrow tabs") << QSize(420, 720) << 92;
}

// The group page takes the whole sheet under its title; a section whose rows fit shows no
// scroll bar.
void TstEquipPages::groupOperationSheetFilled() {
  QFETCH(QSize, window);
  QFETCH(int, n);
  test::EquipRig rig(test::tableLoopback(n), tableMac(n));
  QVERIFY(rig.loggedIn);
  QVERIFY(test::await(rig.conn->equipment().updateGroup()));
  auto root = test::shownRoot(window);
  QVERIFY(openGroupOperationSheet(root.get(), "g1"));
  settle();
  auto* page = root->findChild<GroupOperationPage*>();
  QVERIFY(page && page->isVisible());
  QWidget* sheet = page->parentWidget();
  const QRect onSheet(page->mapTo(sheet, QPoint(0, 0)), page->size());
  QVERIFY2(sheet->height() - onSheet.bottom() <= 24,
           qPrintable(QStringLiteral("page ends at %1 of %2").arg(onSheet.bottom()).arg(sheet->height())));
  for (const QString& section : page->sectionList()) {
    if (window.width() < GroupOperationPage::kColumnsWidth) {
      page->tab.set(int(page->sectionList().indexOf(section)));
      settle();
    }
    auto* column = visibleChild<QScrollArea>(page, "section:" + section);
    QVERIFY2(column, qPrintable(section));
    QVERIFY2(!column->verticalScrollBar()->isVisible(), qPrintable(section));
  }
}

void TstEquipPages::deviceSheetRowsInside_data() {
  QTest::addColumn<QSize>("window");
  QTest::addColumn<int>("n");
  QTest::newRow("side by side") << QSize(1280, 720) << 93;
  QTest::newRow("tabs") << QSize(1000, 720) << 94;
  QTest::newRow("narrow tabs") << QSize(600, 720) << 95;
}

// Every control of the point operation page lies whole inside the page's width.
void TstEquipPages::deviceSheetRowsInside() {
  QFETCH(QSize, window);
  QFETCH(int, n);
  test::EquipRig rig(test::tableLoopback(n), tableMac(n));
  QVERIFY(rig.loggedIn);
  auto root = test::shownRoot(window);
  auto* page = openOperationPage(root.get(), "a1");
  QVERIFY(page);
  auto* scroll = page->findChild<QScrollArea*>();
  QVERIFY(scroll);
  QWidget* vp = scroll->viewport();
  int checked = 0;
  for (QWidget* w : page->findChildren<QWidget*>()) {
    if (!w->objectName().startsWith("ctl:") || !w->isVisible()) continue;
    const QRect r(w->mapTo(vp, QPoint(0, 0)), w->size());
    QVERIFY2(
        r.left() >= 0 && r.right() < vp->width(),
        qPrintable(
            QStringLiteral("%1 at %2..%3 of %4").arg(w->objectName()).arg(r.left()).arg(r.right()).arg(vp->width())));
    ++checked;
  }
  QVERIFY(checked > 0);
}

ZELMO_TEST_MAIN(TstEquipPages)

}  // namespace tst_equip_pages

#include "tst_equip_pages.moc"
