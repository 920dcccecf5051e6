// The equipment view against a fake controller, driven as a user drives it: the device
// operation page and its debounce (also after the sheet closed), the set-point gauge, the
// sliders, the tiles and lists under pushes, the group operation page and the scenes.
#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QScrollArea>
#include <QTest>

#include "ZelmoLib/equipment/pending_sends.h"
#include "ZelmoLib/link/link_config.h"
#include "ZelmoLib/link/rsa_key.h"
#include "ZelmoLib/timing.h"
#include "ZelmoLib/status/point_status.h"
#include "ZelmoPage/equipment/device_operation_page.h"
#include "ZelmoPage/equipment/group_operation_page.h"
#include "ZelmoPage/equipment/group_pages.h"
#include "ZelmoWidget/equipment/device_screen.h"
#include "ZelmoWidget/equipment/group_screen.h"
#include "ZelmoWidget/equipment/op_controls.h"
#include "ZelmoWidget/equipment/scene_screen.h"
#include "ZelmoWidget/equipment/setpoint_panel.h"
#include "ZelmoWidget/equipment/value_slider.h"
#include "ZelmoWidget/kit/buttons.h"
#include "ZelmoWidget/kit/panels.h"
#include "ZelmoWidget/kit/std_switch.h"
#include "ZelmoWidget/kit/tab_selection.h"
#include "ZelmoWidget/kit/zelmo_icons.h"
#include "equip_rig.h"
#include "frame_support.h"

using namespace zelmo;
using zelmo::test::settle;
namespace bj = boost::json;

namespace {
using namespace std::chrono_literals;

template <class W>
W* named(QWidget* in, const QString& name) {
  for (W* w : in->findChildren<W*>(name))
    if (w->isVisible()) return w;
  return nullptr;
}

DeviceOperationPage* openPage(RootView* root, const QString& id) {
  openPointSheet(root, id);
  settle();
  return root->findChild<DeviceOperationPage*>();
}

void click(QWidget* w) { QTest::mouseClick(w, Qt::LeftButton, {}, w->rect().center()); }

// How many dialogs show the word of `key` now.
int dialogsShowing(QWidget* root, const char* key) {
  int n = 0;
  for (QLabel* l : root->findChildren<QLabel*>(QStringLiteral("dialogText")))
    n += l->isVisible() && l->text().contains(rsys().getWord(key));
  return n;
}

QString macOf(int n) { return QStringLiteral("02:00:00:34:00:%1").arg(n, 2, 16, QChar('0')); }

// Drags a slider's thumb to `x` and lets go.
void dragTo(RangeSlider* s, size_t thumb, double x, bool release = true) {
  const QPoint from = s->thumbCenter(thumb).toPoint();
  QTest::mousePress(s, Qt::LeftButton, {}, from);
  QMouseEvent move(QEvent::MouseMove, QPointF(x, from.y()), s->mapToGlobal(QPointF(x, from.y())), Qt::NoButton,
                   Qt::LeftButton, {});
  QApplication::sendEvent(s, &move);
  if (release) QTest::mouseRelease(s, Qt::LeftButton, {}, QPoint(int(x), from.y()));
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
  void userWithoutRightsSeesNoModeOrGauge();
  void lockDefrostAndTimerForms();
  void setpointGaugeStepsAndSends();
  void levelSliderSendsLastValueAfterRelease();
  void sliderUnits_data();
  void sliderUnits();
  void rangeSliderNeverWritesEqualEnds();
  void deviceListRepaintsOnlyPushedTiles();
  void lostCommunicationGreysTheTile();
  void favouriteOrderAndEmptyViews();
  void groupListAndOperation();
  void groupOperationLayoutSwitch();
  void scenesRunAndRefresh();
  void gaugeFollowsTheActualMode();
  void operationFailureShownAndReverted_data();
  void operationFailureShownAndReverted();
  void reconnectionShowsTheControllersValues();
  void groupOperationFailureShown();
  void groupOperationRowsWrap_data();
  void groupOperationRowsWrap();

 private:
  std::unique_ptr<QTemporaryDir> m_env;
};

void TstEquipPages::initTestCase() {
  m_env = test::isolateEnvironment("equip-pages");
  QVERIFY(test::await(rsys().load()));
  const auto pem = rsa::generatePrivateKeyPem();
  QVERIFY(pem);
  rsys().localSettings.privateKey = QString::fromLatin1(*pem);
  auto& config = LinkConfig::current();
  config.discoveryAddress = test::equipLoopback(1);
  config.broadcastTarget = test::equipLoopback(2).toString();
  auto& t = Timing::current();
  t.addressRefresh = 20ms;
  t.replyTimeout = 10s;
}

void TstEquipPages::cleanup() {
  test::await(rsys().setTempUnit("C"));
  settle();
}

void TstEquipPages::statSendsAtOnce() {
  test::EquipRig rig(3);
  QVERIFY(rig.loggedIn);
  auto root = test::shownRoot({1000, 700});
  auto* page = openPage(root.get(), "a1");
  QVERIFY(page);
  auto* stat = named<IconStateButton>(page, "ctl:stat");
  QVERIFY(stat && !stat->holder().value());
  click(stat);
  QVERIFY(stat->holder().value());  // lit before any push arrives
  QVERIFY(rig.ctrl.waitForReceived("op"));
  QCOMPARE(rig.ops(), QStringList{R"({"a1":{"stat":"on"}})"});
}

void TstEquipPages::optionTapsDebouncedPerAttribute() {
  test::EquipRig rig(4);
  QVERIFY(rig.loggedIn);
  auto root = test::shownRoot({1000, 700});
  auto* page = openPage(root.get(), "a1");
  auto* mode = named<IconSelectButton>(page, "ctl:mode");
  auto* fan = named<IconSelectButton>(page, "ctl:fanstep");
  auto* flap = named<IconSelectButton>(page, "ctl:flap");
  QVERIFY(mode && fan && flap);
  for (int i = 0; i < 3; ++i) click(mode);  // C -> H -> F -> D
  click(fan);                               // L -> M
  QTest::qWait(200);
  QVERIFY(rig.ops().isEmpty());
  QVERIFY(rig.ctrl.waitForReceived("op", 2));
  QTest::qWait(100);
  QCOMPARE(rig.ops(), (QStringList{R"({"a1":{"mode":"D"}})", R"({"a1":{"fanstep":"M"}})"}));
  // Flap positions travel as integers, the other keys as texts: 2 -> 3 -> 4 -> S -> A.
  for (int i = 0; i < 4; ++i) click(flap);
  QVERIFY(rig.ctrl.waitForReceived("op", 3));
  QCOMPARE(rig.ops().last(), QString(R"({"a1":{"flap":"A"}})"));
  click(flap);
  click(flap);  // A -> 0 -> 1
  QVERIFY(rig.ctrl.waitForReceived("op", 4));
  QCOMPARE(rig.ops().last(), QString(R"({"a1":{"flap":1}})"));
}

void TstEquipPages::pendingSendSurvivesClosedSheet() {
  test::EquipRig rig(5);
  QVERIFY(rig.loggedIn);
  auto root = test::shownRoot({1000, 700});
  auto* page = openPage(root.get(), "a1");
  QPointer<DeviceOperationPage> guard = page;
  click(named<IconSelectButton>(page, "ctl:mode"));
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
  auto* page = openPage(root.get(), "u1");
  QVERIFY(named<IconSelectButton>(page, "ctl:fanstep"));
  click(named<IconSelectButton>(page, "ctl:apu_mode"));  // MA -> AA
  settle();
  QTRY_VERIFY(!named<IconSelectButton>(page, "ctl:fanstep"));
  click(named<IconSelectButton>(page, "ctl:apu_mode"));  // AA -> MA
  QTRY_VERIFY(named<IconSelectButton>(page, "ctl:fanstep"));
  // The air cleaner's fan steps have no automatic step: L, M, H.
  auto* fan = named<IconSelectButton>(page, "ctl:fanstep");
  click(fan);
  click(fan);
  QVERIFY(rig.ctrl.waitForReceived("op", 2));
  QTest::qWait(50);
  QVERIFY(rig.ops().contains(R"({"u1":{"fanstep":"L"}})"));
  // The shared point information was not changed by the page's choice.
  QCOMPARE(json::stringOr(*rig.conn->pointData("u1"), "apu_mode"), QString("MA"));
}

void TstEquipPages::userWithoutRightsSeesNoModeOrGauge() {
  test::EquipRig rig(7, "User", bj::object{{"mode_proh", true}, {"sp_proh", true}});
  QVERIFY(rig.loggedIn);
  auto root = test::shownRoot({1000, 700});
  auto* page = openPage(root.get(), "a1");
  QVERIFY(page);
  QVERIFY(!named<IconSelectButton>(page, "ctl:mode"));
  QVERIFY(named<IconSelectButton>(page, "ctl:fanstep"));
  QVERIFY(named<IconSelectButton>(page, "ctl:flap"));
  QVERIFY(!page->findChild<SetpointPanel*>());  // the point icon instead of the gauge
  QVERIFY(named<PointIconView>(page, QString()));
  QVERIFY(!named<StdSwitch>(page, QString()));  // no off timer for a User account
  // A refrigeration point opens no sheet for a User account, even with "op_cap".
  QVERIFY(!equip::isOperable("Refrige", *rig.conn->pointData("r1"), false));
}

void TstEquipPages::lockDefrostAndTimerForms() {
  test::EquipRig rig(8);
  QVERIFY(rig.loggedIn);
  auto root = test::shownRoot({1000, 700});
  auto* lock = openPage(root.get(), "l1");
  auto* button = named<IconStateButton>(lock, "ctl:lock");
  QVERIFY(button && button->holder().value());
  QCOMPARE(button->shownLabelKey(), QString("open"));
  click(button);
  QVERIFY(rig.ctrl.waitForReceived("op"));
  QCOMPARE(rig.ops().last(), QString(R"({"l1":{"lock":"close"}})"));
  Route::of(lock)->close();
  settle();

  auto* fridge = openPage(root.get(), "r1");
  auto* defrost = named<IconStateButton>(fridge, "ctl:defrost");
  QVERIFY(defrost);
  click(defrost);
  click(defrost);
  QVERIFY(rig.ctrl.waitForReceived("op", 3));
  QVERIFY(defrost->holder().value());
  QCOMPARE(rig.ops().mid(1), (QStringList{R"({"r1":{"defrost":"on"}})", R"({"r1":{"defrost":"on"}})"}));
  Route::of(fridge)->close();
  settle();

  // "off_timer" held as a boolean is sent as a boolean; the Apu's text form as a text.
  auto* ac = openPage(root.get(), "a1");
  auto* sw = named<StdSwitch>(ac, QString());
  QVERIFY(sw);
  click(sw);
  QVERIFY(rig.ctrl.waitForReceived("op", 4));
  QCOMPARE(rig.ops().last(), QString(R"({"a1":{"off_timer":true}})"));
  Route::of(ac)->close();
  settle();
  auto* apu = openPage(root.get(), "u1");
  click(named<StdSwitch>(apu, QString()));
  QVERIFY(rig.ctrl.waitForReceived("op", 5));
  QCOMPARE(rig.ops().last(), QString(R"({"u1":{"off_timer":"on"}})"));
}

void TstEquipPages::setpointGaugeStepsAndSends() {
  test::EquipRig rig(9);
  QVERIFY(rig.loggedIn);
  auto root = test::shownRoot({1000, 700});
  auto* page = openPage(root.get(), "a1");
  auto* panel = page->findChild<SetpointPanel*>();
  QVERIFY(panel && panel->isVisible());
  QCOMPARE(panel->gauge().lower, 16.0);
  QCOMPARE(panel->gauge().upper, 32.0);
  click(panel->plusButton());
  click(panel->plusButton());
  click(panel->minusButton());
  QCOMPARE(panel->shownSetpoint(), 24.5);
  QVERIFY(rig.ctrl.waitForReceived("op"));
  QTest::qWait(100);
  QCOMPARE(rig.ops(), QStringList{R"({"a1":{"csp":24.5}})"});
  // Holding plus repeats until the bound, and one request follows the last step.
  rig.ctrl.clearReceived();
  QTest::mousePress(panel->plusButton(), Qt::LeftButton);
  QTRY_COMPARE_WITH_TIMEOUT(panel->shownSetpoint(), 32.0, 4000);
  QTest::mouseRelease(panel->plusButton(), Qt::LeftButton);
  QVERIFY(rig.ctrl.waitForReceived("op"));
  QTest::qWait(100);
  QCOMPARE(rig.ops(), QStringList{R"({"a1":{"csp":32.0}})"});
  // Dry mode: the point icon takes the gauge's place.
  rig.push(R"({"a1":{"mode":"D"}})");
  QTRY_VERIFY(!panel->isVisible());
}

void TstEquipPages::levelSliderSendsLastValueAfterRelease() {
  test::EquipRig rig(10);
  QVERIFY(rig.loggedIn);
  auto root = test::shownRoot({1000, 700});
  auto* page = openPage(root.get(), "v1");
  auto* slider = named<ValueSlider>(page, "slider:av");
  QVERIFY(slider);
  RangeSlider* control = slider->control();
  dragTo(control, 0, control->xOf(30), false);
  QMouseEvent move(QEvent::MouseMove, QPointF(control->xOf(60), control->thumbCenter(0).y()), QPointF(),
                   Qt::NoButton, Qt::LeftButton, {});
  QApplication::sendEvent(control, &move);
  QTest::qWait(600);
  QVERIFY(rig.ops().isEmpty());  // nothing while the thumb is held
  QTest::mouseRelease(control, Qt::LeftButton, {}, control->thumbCenter(0).toPoint());
  QVERIFY(rig.ctrl.waitForReceived("op"));
  QTest::qWait(100);
  QCOMPARE(rig.ops().size(), 1);
  const auto sent = json::parseObject(rig.ops().first().toStdString());
  const double av = json::getNumber(*json::getObject(*sent, "v1"), "av").value_or(-1);
  QVERIFY2(std::fabs(av - 60) < 1, qPrintable(rig.ops().first()));
}

void TstEquipPages::sliderUnits_data() {
  QTest::addColumn<QString>("unit");
  QTest::addColumn<QString>("usage");
  QTest::addColumn<double>("step");
  QTest::addColumn<double>("min");
  QTest::addColumn<double>("max");
  QTest::addColumn<QString>("lowText");
  QTest::addColumn<QString>("subtitle");
  QTest::newRow("sp °C") << "C" << "sp" << 0.5 << 16.0 << 32.0 << QString("16.0°C") << QString("24.0°C");
  QTest::newRow("sp °F") << "F" << "sp" << 0.5 << 16.0 << 32.0 << QString("61.0°F") << QString("75°F");
  QTest::newRow("sp °F formula") << "F" << "sp" << 0.5 << -10.0 << 65.0 << QString("14.0°F") << QString("75°F");
  QTest::newRow("percent step 1") << "C" << "" << 1.0 << 0.0 << 100.0 << QString("0.0%") << QString("24%");
  QTest::newRow("percent step 0.05") << "C" << "" << 0.05 << 0.0 << 100.0 << QString("0.0%") << QString("24.00%");
  QTest::newRow("percent step 0.001") << "C" << "" << 0.001 << 0.0 << 100.0 << QString("0.0%") << QString("24.0%");
}

void TstEquipPages::sliderUnits() {
  QFETCH(QString, unit);
  QFETCH(QString, usage);
  QFETCH(double, step);
  QFETCH(double, min);
  QFETCH(double, max);
  QFETCH(QString, lowText);
  QFETCH(QString, subtitle);
  test::await(rsys().setTempUnit(unit));
  Observable<double> value{24.0};
  const QString unitKey = usage == "sp" ? "DEG" : "%";
  ValueSlider slider(value, unitKey, min, max, {.stepSize = step, .usage = usage});
  slider.ensureBuilt();
  QCOMPARE(SliderUnits::boundText(slider.min(), unitKey), lowText);
  StateRef ref(&slider, [] {});
  QCOMPARE(slider.getSubtitleOutput(ref), subtitle);
  if (unit == "F") QCOMPARE(slider.stepSize(), 1.0);
}

void TstEquipPages::rangeSliderNeverWritesEqualEnds() {
  Observable<RangeValueSlider::Pair> range{{10.0, 40.0}};
  RangeValueSlider slider(range, 16, 32);
  slider.resize(400, 80);
  slider.show();
  slider.ensureBuilt();
  settle();
  RangeSlider* c = slider.control();
  QCOMPARE(c->values(), (std::vector<double>{16, 32}));  // shown within the bounds
  QCOMPARE(range.value(), (RangeValueSlider::Pair{10.0, 40.0}));
  dragTo(c, 0, c->xOf(32));  // onto the upper thumb: it stops one step before it
  QCOMPARE(c->values(), (std::vector<double>{31, 32}));
  QCOMPARE(range.value(), (RangeValueSlider::Pair{31.0, 32.0}));
  dragTo(c, 0, c->xOf(20));
  QCOMPARE(range.value(), (RangeValueSlider::Pair{20.0, 32.0}));
  range.set({18.0, 30.0});
  StateRef ref(&slider, [] {});
  QCOMPARE(slider.getSubtitleOutput(ref), QString("18°C - 30°C"));
  // A tooltip for "5" is 40 wide; pushed against the left bound its box starts there.
  const auto box = SliderTooltipShape::layout({8, 16}, 12, -10, 300);
  QCOMPARE(box.box.width(), 40.0);
  QCOMPARE(box.box.left(), -10.0);
}

void TstEquipPages::deviceListRepaintsOnlyPushedTiles() {
  test::EquipRig rig(11);
  QVERIFY(rig.loggedIn);
  auto root = test::shownRoot({1000, 700});
  auto* screen = new DeviceScreen(rig.conn->pointIdList());
  root->setScreen(screen);
  settle();
  QCOMPARE(screen->tileIds(), (QStringList{"a1", "u1", "l1", "v1", "r1", "t1"}));
  TileListModel* model = screen->list()->tileModel();
  const int before = model->repaintsSignalled();
  const int widgets = QApplication::allWidgets().size();
  for (int i = 0; i < 50; ++i) rig.push(i % 2 ? R"({"a1":{"temp":26.0}})" : R"({"a1":{"temp":25.0}})");
  QTRY_COMPARE(json::getNumber(*rig.conn->getPointStatusProvider("a1")->state(), "temp").value_or(0), 26.0);
  settle();
  QTest::qWait(40);
  const int repaints = model->repaintsSignalled() - before;
  QVERIFY2(repaints >= 1 && repaints < 50, qPrintable(QString::number(repaints)));  // coalesced per frame
  QCOMPARE(QApplication::allWidgets().size(), widgets);                                // no tile widgets made
  auto* source = static_cast<PointTileSource*>(screen->list()->source());
  QCOMPARE(source->look(0).monitoring.back().value, QString("26.0"));
}

void TstEquipPages::lostCommunicationGreysTheTile() {
  test::EquipRig rig(12);
  QVERIFY(rig.loggedIn);
  auto root = test::shownRoot({700, 700});
  auto* tile = new DeviceTile("a1");
  root->setScreen(tile);
  settle();
  QVERIFY(tile->look().tappable);
  QCOMPARE(tile->look().iconColor, ZelmoColors::fontBlack);
  rig.push(R"({"a1":{"comm_stat":false,"stat":"on"}})");
  QTRY_COMPARE(tile->look().iconColor, ZelmoColors::inactive);
  QCOMPARE(tile->look().nameColor, ZelmoColors::inactive);
  QVERIFY(tile->look().monitoring.empty());
  QVERIFY(!tile->look().tappable);
  click(tile);
  settle();
  QVERIFY(!root->findChild<DeviceOperationPage*>());  // a tap does nothing
}

void TstEquipPages::favouriteOrderAndEmptyViews() {
  test::EquipRig rig(13);
  QVERIFY(rig.loggedIn);
  QCOMPARE(DeviceScreen::tilesFor(rig.conn.get(), rig.conn->pointIdList(), true), (QStringList{"u1", "a1"}));
  QCOMPARE(DeviceScreen::tilesFor(rig.conn.get(), {"a1", "zz"}, false), QStringList{"a1"});
  QVERIFY(DeviceScreen::tilesFor(rig.conn.get(), {"l1"}, true).isEmpty());
  auto root = test::shownRoot({1000, 700});
  auto* empty = new DeviceScreen({"l1"}, true);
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
  auto* screen = new GroupScreen(rig.conn->groupIdList(), false);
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
  auto* on = named<QAbstractButton>(page, "on");
  QVERIFY(on);
  click(on);
  QVERIFY(rig.ctrl.waitForReceived("op", 2));  // a1 and u1; the refrigeration unit is left out
  QTest::qWait(100);
  QCOMPARE(rig.ops(), (QStringList{R"({"a1":{"stat":"on"}})", R"({"u1":{"stat":"on"}})"}));
  // A slider change is sent 500 ms later, after the sheet closed.
  rig.ctrl.clearReceived();
  auto* sp = named<ValueSlider>(page, "slider:sp");
  if (!sp) {
    // Narrow layout: the set point is on the "ac" tab.
    page->tab.set(int(page->sectionList().indexOf("ac")));
    QTRY_VERIFY(named<ValueSlider>(page, "slider:sp"));
    sp = named<ValueSlider>(page, "slider:sp");
  }
  dragTo(sp->control(), 0, sp->control()->xOf(26));
  Route::of(page)->close();
  settle();
  QVERIFY(rig.ctrl.waitForReceived("op", 2));
  QTest::qWait(100);
  QCOMPARE(rig.ops(), (QStringList{R"({"a1":{"sp":26.0}})", R"({"u1":{"sp":26.0}})"}));
}

void TstEquipPages::groupOperationLayoutSwitch() {
  test::EquipRig rig(15);
  QVERIFY(rig.loggedIn);
  QVERIFY(test::await(rig.conn->updateGroup()));
  bj::object g = rig.conn->groupData("g1");
  bj::object sections{{"id", "g1"}};
  for (const char* s : {"general", "ac", "hrv", "advanced"}) sections[s] = *json::getArray(g, s);
  for (const int width : {1080, 1079}) {
    auto root = test::shownRoot({width, 700});
    auto* page = new GroupOperationPage(sections);
    root->setScreen(page);
    settle();
    QCOMPARE(named<TabSelection>(page, "tabs") == nullptr, width >= 1080);
  }
}

void TstEquipPages::scenesRunAndRefresh() {
  test::EquipRig rig(16);
  QVERIFY(rig.loggedIn);
  auto root = test::shownRoot({1000, 700});
  RefreshHolder refresh;
  auto* screen = new SceneScreen(refresh, true);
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

void TstEquipPages::gaugeFollowsTheActualMode() {
  test::EquipRig rig(test::operationLoopback(1), macOf(1));
  QVERIFY(rig.loggedIn);
  auto root = test::shownRoot({1000, 700});
  // Opened in cooling, the unit then heats: the gauge shows and sends the heating set point.
  auto* page = openPage(root.get(), "a1");
  auto* panel = page->findChild<SetpointPanel*>();
  QVERIFY(panel);
  rig.push(R"({"a1":{"mode":"H","actual_mode":"H"}})");
  QTRY_VERIFY(panel->gauge().mode == equip::GaugeMode::Heat);
  QTRY_COMPARE(panel->shownSetpoint(), 20.0);
  click(panel->plusButton());
  QVERIFY(rig.ctrl.waitForReceived("op"));
  QTest::qWait(100);
  QCOMPARE(rig.ops(), QStringList{R"({"a1":{"hsp":20.5}})"});
  Route::of(page)->close();
  settle();
  // Opened in dry mode (no set point), the unit then cools: the gauge takes the cooling one.
  rig.ctrl.clearReceived();
  rig.push(R"({"a1":{"mode":"D","actual_mode":"D"}})");
  QTRY_COMPARE(json::stringOr(*rig.conn->pointData("a1"), "actual_mode"), QString("D"));
  page = openPage(root.get(), "a1");
  QVERIFY(!page->findChild<SetpointPanel*>() || !page->findChild<SetpointPanel*>()->isVisible());
  rig.push(R"({"a1":{"mode":"C","actual_mode":"C"}})");
  QTRY_VERIFY(page->findChild<SetpointPanel*>() && page->findChild<SetpointPanel*>()->isVisible());
  panel = page->findChild<SetpointPanel*>();
  QTRY_COMPARE(panel->shownSetpoint(), 24.0);
  QVERIFY(panel->plusButton()->isVisible());
  click(panel->plusButton());
  QVERIFY(rig.ctrl.waitForReceived("op"));
  QTest::qWait(100);
  QCOMPARE(rig.ops(), QStringList{R"({"a1":{"csp":24.5}})"});
}

void TstEquipPages::operationFailureShownAndReverted_data() {
  QTest::addColumn<QString>("how");
  QTest::addColumn<int>("n");
  QTest::newRow("refused") << "refused" << 2;
  QTest::newRow("no answer") << "silent" << 3;
  QTest::newRow("no connection") << "gone" << 4;
}

void TstEquipPages::operationFailureShownAndReverted() {
  QFETCH(QString, how);
  QFETCH(int, n);
  test::EquipRig rig(test::operationLoopback(n), macOf(n));
  QVERIFY(rig.loggedIn);
  auto root = test::shownRoot({1000, 700});
  auto* page = openPage(root.get(), "a1");
  auto* stat = named<IconStateButton>(page, "ctl:stat");
  auto* mode = named<IconSelectButton>(page, "ctl:mode");
  QVERIFY(stat && mode);
  const QString cooling = *ZelmoIcons::getIcon(QStringLiteral("mode"), QStringLiteral("C"));
  Timing& t = Timing::current();
  const auto replyTimeout = t.replyTimeout;
  if (how == "refused") rig.ctrl.script().on("op", fixtures::Steps{fixtures::Script::ng("op")});
  if (how == "silent") {
    rig.ctrl.script().on("op", fixtures::Steps{});
    t.replyTimeout = 400ms;
  }
  if (how == "gone") {
    rig.ctrl.closeAll();
    QTRY_VERIFY(rig.conn->loginStatus().value() != QLatin1String("login"));
  }
  click(stat);  // off -> on, sent at once
  click(mode);  // C -> H, sent 500 ms later
  if (how != "gone") QVERIFY(stat->holder().value());  // without a connection it fails at once
  QVERIFY(mode->shownAsset() != cooling);
  // Both controls go back to what the controller reported; "set_fail" shows once.
  QTRY_VERIFY_WITH_TIMEOUT(!stat->holder().value(), 5000);
  QTRY_COMPARE_WITH_TIMEOUT(mode->shownAsset(), cooling, 5000);
  t.replyTimeout = replyTimeout;
  QTRY_COMPARE(dialogsShowing(root.get(), "set_fail"), 1);
  settle();
  QCOMPARE(dialogsShowing(root.get(), "set_fail"), 1);
}

void TstEquipPages::reconnectionShowsTheControllersValues() {
  test::EquipRig rig(test::operationLoopback(5), macOf(5));
  QVERIFY(rig.loggedIn);
  Timing& t = Timing::current();
  const Timing saved = t;
  t.reconnectShort = t.reconnectMedium = t.reconnectLong = 300ms;
  auto root = test::shownRoot({1000, 700});
  auto* page = openPage(root.get(), "a1");
  auto* mode = named<IconSelectButton>(page, "ctl:mode");
  QVERIFY(mode);
  QCOMPARE(mode->shownAsset(), *ZelmoIcons::getIcon(QStringLiteral("mode"), QStringLiteral("C")));
  // The unit is switched to heating while the connection is away; the sheet stays open.
  auto lists = test::equipLists();
  lists.points["a1"].as_object()["mode"] = "H";
  fixtures::serveLists(rig.ctrl, lists);
  rig.ctrl.closeAll();
  QTRY_VERIFY(rig.conn->loginStatus().value() != QLatin1String("login"));
  QTRY_COMPARE_WITH_TIMEOUT(rig.conn->loginStatus().value(), QString("login"), 10000);
  QTRY_COMPARE(mode->shownAsset(), *ZelmoIcons::getIcon(QStringLiteral("mode"), QStringLiteral("H")));
  t = saved;
}

void TstEquipPages::groupOperationFailureShown() {
  test::EquipRig rig(test::operationLoopback(6), macOf(6));
  QVERIFY(rig.loggedIn);
  rig.ctrl.script().on("op", fixtures::Steps{fixtures::Script::ng("op")});
  auto root = test::shownRoot({1000, 700});
  auto* page = new GroupOperationPage(json::parseObject(R"({"id":"g1","general":["stat"]})").value());
  root->setScreen(page);
  settle();
  click(named<QAbstractButton>(page, "on"));
  QTRY_COMPARE(dialogsShowing(root.get(), "set_fail"), 1);
  QCOMPARE(rig.ops().size(), 2);  // every member was asked
}

void TstEquipPages::groupOperationRowsWrap_data() {
  QTest::addColumn<int>("width");
  QTest::addColumn<int>("n");
  QTest::newRow("1080 columns") << 1080 << 7;
  QTest::newRow("1300 columns") << 1300 << 8;
  QTest::newRow("700 tabs") << 700 << 9;
}

// Every button and slider of a section lies whole inside its column: rows of buttons wrap.
void TstEquipPages::groupOperationRowsWrap() {
  QFETCH(int, width);
  QFETCH(int, n);
  test::EquipRig rig(test::operationLoopback(n), macOf(n));
  QVERIFY(rig.loggedIn);
  auto root = test::shownRoot({width, 720});
  auto* page = new GroupOperationPage(json::parseObject(R"({"id":"g1","general":["stat","off_timer"],
      "ac":["sp","mode","apu_mode","fanstep"],"hrv":["vmode","vamount"],
      "advanced":["off_duration","sb_csp","csp_limit","rop_proh","rsp_proh"]})").value());
  root->setScreen(page);
  settle();
  for (const QString& section : page->sectionList()) {
    if (width < 1080) {
      page->tab.set(int(page->sectionList().indexOf(section)));
      settle();
    }
    auto* column = named<QScrollArea>(page, "section:" + section);
    QVERIFY2(column, qPrintable(section));
    QWidget* vp = column->viewport();
    QList<QWidget*> controls;
    for (QAbstractButton* b : column->findChildren<QAbstractButton*>()) controls << b;
    for (ValueSlider* s : column->findChildren<ValueSlider*>()) controls << s;
    for (QWidget* w : controls) {
      if (!w->isVisible()) continue;
      const QRect r(w->mapTo(vp, QPoint(0, 0)), w->size());
      QVERIFY2(r.left() >= 0 && r.right() < vp->width(),
               qPrintable(QStringLiteral("%1 %2 at %3..%4 of %5").arg(section, w->objectName()).arg(r.left()).arg(r.right()).arg(vp->width())));
    }
  }
  if (width >= 1080) {
    // Between 1080 and 1620 pixels the five air-cleaner modes stand three a row.
    auto y = [&](const char* name) { return named<QWidget>(page, name)->mapTo(page, QPoint(0, 0)).y(); };
    QCOMPARE(y("apu_mode:AA"), y("apu_mode:MA"));
    QCOMPARE(y("apu_mode:ECO"), y("apu_mode:MA"));
    QVERIFY(y("apu_mode:PET") > y("apu_mode:MA"));
  }
}

QTEST_MAIN(TstEquipPages)
#include "tst_equip_pages.moc"
