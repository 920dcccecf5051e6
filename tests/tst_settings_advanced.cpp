// The advanced point settings end to end against the simulator: which rows a point gets,
// what each control sends, one request per limit drag, refusals and time-outs putting the
// control and the point information back with "set_fail", the point sheet's tabs, and a
// "User" account's request refused by the site (addresses 127.B.20.N).
#include "support/test_main.h"
#include <QTemporaryDir>

#include "ZelmoLib/api/model_reads.h"
#include "ZelmoLib/commands/equipment_commands.h"
#include "ZelmoLib/timing.h"
#include "ZelmoPage/equipment/device_operation_page.h"
#include "ZelmoPage/equipment/point_sheet.h"
#include "ZelmoPage/settings/device_advanced_settings_page.h"
#include "ZelmoWidget/equipment/value_slider.h"
#include "ZelmoWidget/kit/date_fields.h"
#include "ZelmoWidget/kit/drum_fields.h"
#include "ZelmoWidget/kit/drum_picker.h"
#include "ZelmoWidget/kit/expand_switch_tile.h"
#include "ZelmoWidget/kit/std_switch.h"
#include "ZelmoWidget/kit/tab_selection.h"
#include "fixtures/scripted_rig.h"
#include "settings_support.h"
#include "support/timing_scope.h"

namespace tst_settings_advanced {

using namespace zelmo;
using namespace zelmo::test;
using fixtures::jsonObject;
using fixtures::SimulatedSite;
using Failure = sim::SiteModel::Failure;
namespace bj = boost::json;

namespace {

// The "op" details the site recorded for a point, oldest first.
QStringList operations(SettingsRig& rig, const QString& point) {
  QStringList out;
  // A site without a history gives an empty list, which reads the same as a point that received
  // nothing.
  const bj::array* history = json::getArray(rig.model(), "history");
  if (!history) return out;
  for (const bj::value& e : *history) {
    const bj::array* rec = e.if_array();
    // The fields used are the kind at index 1, the point at 3 and the details at 4, hence the
    // minimum of five. Records of another kind, point or shape are skipped rather than failing the
    // test.
    if (!rec || rec->size() < 5 || json::asString((*rec)[1]) != QString("op") || json::asString((*rec)[3]) != point)
      continue;
    out << json::writeQ((*rec)[4]);
  }
  return out;
}

// Reads the site's side. The value comes back as JSON text, so a stored text keeps its quotes:
// "--" is compared as R"("--")". That also keeps a missing key, the bare word absent, apart from a
// stored text.
QString storedValue(SettingsRig& rig, const char* point, const char* key) {
  const bj::value* v = json::member(rig.section("points")[point].as_object(), key);
  return v ? json::writeQ(*v) : QStringLiteral("absent");
}

// The counterpart of storedValue on the client's side: what the connection's own model holds for
// the point. Checking both shows whether the client fell out of step with the site after a change
// or a refusal.
QString infoValue(SettingsRig& rig, const QString& point, const char* key) {
  // `v` points into this data, so `info` has to live until the value is written out.
  const auto info = rig.conn->model().pointData(point);
  const bj::value* v = json::member(*info, key);
  return v ? json::writeQ(*v) : QStringLiteral("absent");
}

// Puts a newly built page on the rig's screen and lets it settle before the test looks for rows. A
// second call in the same test shows what a page made at that moment starts from.
DeviceAdvancedSettingsPage* showPage(SettingsRig& rig, const QString& point) {
  auto* page = new DeviceAdvancedSettingsPage(point);
  rig.root->setScreen(page);
  settle();
  return page;
}

// Gives null when the point has no such row. It also finds a row that is hidden, so visibility has
// to be checked separately.
QWidget* row(QWidget* page, const QString& key) { return page->findChild<QWidget*>("adv:" + key); }

// The switch of an expandable tile row or of a prohibition row.
StdSwitch* switchOf(QWidget* page, const QString& key) {
  QWidget* r = row(page, key);
  if (!r) return nullptr;
  // The two kinds of row name their switch differently. The tile's name is tried first, and a row
  // with neither gives null.
  if (auto* s = r->findChild<StdSwitch*>("tileSwitch")) return s;
  return r->findChild<StdSwitch*>("prohibition");
}

// Drags the thumbs of a range slider to the shown values `lo` and `hi` in one movement
// each, without letting go in between.
void dragRange(RangeSlider* s, double lo, double hi) {
  for (size_t thumb : {size_t(0), size_t(1)}) {
    // Asked anew for each thumb, because the first drag has already changed the slider.
    const QPoint from = s->thumbCenter(thumb).toPoint();
    const double x = s->xOf(thumb == 0 ? lo : hi);
    QTest::mousePress(s, Qt::LeftButton, {}, from);
    for (int step = 1; step <= 4; ++step) {
      // Four equal steps that end on the target: from 100 to 140 the pointer passes 110, 120, 130
      // and 140.
      const double at = from.x() + (x - from.x()) * step / 4.0;
      // Built by hand so that the event states the left button as held while no button caused it,
      // which is what a move within a drag looks like.
      QMouseEvent move(QEvent::MouseMove, QPointF(at, from.y()), s->mapToGlobal(QPointF(at, from.y())), Qt::NoButton,
                       Qt::LeftButton, {});
      QApplication::sendEvent(s, &move);
    }
    QTest::mouseRelease(s, Qt::LeftButton, {}, QPoint(int(x), from.y()));
  }
}

}  // namespace

class TstSettingsAdvanced : public QObject {
  Q_OBJECT
 private Q_SLOTS:
  void initTestCase();
  void cleanup();

  void rowsByPoint_data();
  void rowsByPoint();
  void durationText_data();
  void durationText();

  void offDurationSent();
  void limitDragSendsOneRequest();
  void limitSwitchSendsValidOnly();
  void setbackOnAndOff();
  void prohibitionsInTheirStoredForm();
  void refusedChangeGoesBack_data();
  void refusedChangeGoesBack();
  void refusedLimitRangeGoesBack();
  void pointSheetTabs_data();
  void pointSheetTabs();
  void siteRefusesWhatTheUnitCannotTake_data();
  void siteRefusesWhatTheUnitCannotTake();
  void userAccountIsRefused();

 private:
  // Keeps the prepared process directory until the test object goes, since every test's rig runs
  // within that setup.
  std::unique_ptr<QTemporaryDir> m_env;
};

void TstSettingsAdvanced::initTestCase() {
  // Set before settingsAddress is first called, so that the addresses of this program fall into
  // its own subnet.
  settingsSubnet() = 20;
  m_env = SimulatedSite::prepareProcess("settings-advanced", settingsAddress(1));
  // Finished before a test builds a page or compares a label with getWord.
  QVERIFY(test::await(rsys().load()));
}

void TstSettingsAdvanced::cleanup() { settle(); }

// ---- rows --------------------------------------------------------------------------------

void TstSettingsAdvanced::rowsByPoint_data() {
  QTest::addColumn<QString>("info");
  QTest::addColumn<bool>("setback");
  QTest::addColumn<bool>("rcProh");
  QTest::addColumn<QStringList>("rows");
  // The full set in the order of the page. The lists are compared in order, so a row in the wrong
  // place fails just like a missing one.
  const QStringList all = {"off_duration", "csp_limit", "hsp_limit",  "sb_csp",   "sb_hsp",
                           "rop_proh",     "rsp_proh",  "rmode_proh", "rfan_proh"};
  QTest::newRow("Ac, everything") << R"({"type":"Ac","sp_cap":true,"rc_proh_cap":true})" << true << true << all;
  // An infrared unit loses the off duration and both setback rows, even with every capability and
  // feature set, and keeps the limits and prohibitions.
  QTest::newRow("Ac infrared") << R"({"type":"Ac","ir":true,"sp_cap":true,"rc_proh_cap":true})" << true << true
                               << QStringList{"csp_limit", "hsp_limit",  "rop_proh",
                                              "rsp_proh",  "rmode_proh", "rfan_proh"};
  // Without set points the limits go, and the setback rows go with them although the site has the
  // setback feature.
  QTest::newRow("Ac without set points") << R"({"type":"Ac","sp_cap":false,"rc_proh_cap":true})" << true << true
                                         << QStringList{"off_duration", "rop_proh", "rsp_proh", "rmode_proh",
                                                        "rfan_proh"};
  // "rc_sproh" folds the four prohibitions into the one row "rop_proh". "sp_cap" is absent here
  // and counts as false, so there are no limit rows either.
  QTest::newRow("Ac single prohibition") << R"({"type":"Ac","rc_proh_cap":true,"rc_sproh":true})" << true << true
                                         << QStringList{"off_duration", "rop_proh"};
  // Here the unit can do everything and the site's two features are off: the setback and
  // prohibition rows need both the unit and the site.
  QTest::newRow("Ac without features") << R"({"type":"Ac","sp_cap":true,"rc_proh_cap":true})" << false << false
                                       << QStringList{"off_duration", "csp_limit", "hsp_limit"};
  QTest::newRow("Ac without prohibition capability")
      << R"({"type":"Ac"})" << true << true << QStringList{"off_duration"};
  // The type outweighs the flags: a chiller gets limits, but neither setback nor prohibition rows,
  // whatever its capabilities say.
  QTest::newRow("Chiller") << R"({"type":"Chiller","sp_cap":true,"rc_proh_cap":true})" << true << true
                           << QStringList{"off_duration", "csp_limit", "hsp_limit"};
  // The set point capability is set and still brings no limit rows for this type.
  QTest::newRow("Hrv") << R"({"type":"Hrv","sp_cap":true,"rc_proh_cap":true,"rc_sproh":true})" << true << true
                       << QStringList{"off_duration", "rop_proh"};
  // These types keep the off duration alone, and those of the next loop get no rows at all, with
  // the same flags set in both loops.
  for (const char* t : {"Switch", "LevelSw", "Rgbw", "Dehumi", "Apu"})
    QTest::newRow(t) << QString(R"({"type":"%1","sp_cap":true,"rc_proh_cap":true})").arg(t) << true << true
                     << QStringList{"off_duration"};
  for (const char* t : {"Value", "Level", "Lock", "Refrige"})
    QTest::newRow(t) << QString(R"({"type":"%1","sp_cap":true,"rc_proh_cap":true})").arg(t) << true << true
                     << QStringList{};
}

void TstSettingsAdvanced::rowsByPoint() {
  QFETCH(QString, info);
  QFETCH(bool, setback);
  QFETCH(bool, rcProh);
  QFETCH(QStringList, rows);
  // assembleLayout works from the point's information and the two feature flags alone, so this
  // test needs no site, login or page.
  QCOMPARE(DeviceAdvancedSettingsPage::assembleLayout(jsonObject(info.toUtf8().constData()), setback, rcProh), rows);
}

void TstSettingsAdvanced::durationText_data() {
  QTest::addColumn<int>("minutes");
  QTest::addColumn<QString>("text");
  QTest::newRow("90") << 90 << "01:30";
  QTest::newRow("5") << 5 << "00:05";
  QTest::newRow("0") << 0 << "00:00";
  // Hours do not wrap at a day: 1505 is 25 times 60 plus 5, so the text is 25:05 and not 01:05.
  QTest::newRow("over a day") << 1505 << "25:05";
}

void TstSettingsAdvanced::durationText() {
  QFETCH(int, minutes);
  QFETCH(QString, text);
  QCOMPARE(DeviceAdvancedSettingsPage::durationText(minutes), text);
}

// ---- what each control sends -------------------------------------------------------------

void TstSettingsAdvanced::offDurationSent() {
  SettingsRig rig;
  QVERIFY(rig.start(SimulatedSite::kAdmin, SimulatedSite::kAdminPassword));
  auto* page = showPage(rig, "ac1");
  auto* field = page->findChild<TimeSelector*>("offDuration");
  QVERIFY(field && field->isVisible());
  // The site starts this point at 90 minutes, the value both visits to the wheels set out from.
  QCOMPARE(field->text(), QString("01:30"));
  // Twelve entries of five minutes make up the hour, so one step of the right wheel is worth five
  // minutes.
  QCOMPARE(field->minuteData().size(), std::size_t(12));
  // Wheels turned, then a tap outside their sheet: Escape, which takes nothing and sends
  // nothing to the unit (what goes out below is the one operation).
  clickWithoutSettling(field);
  settle();
  TwinDrumSelector* turned = nullptr;
  // The sheet may take a moment to open, so the search is repeated and its result assigned inside
  // the retried condition.
  QTRY_VERIFY((turned = rig.root->navigator()->top()->findChild<TwinDrumSelector*>()) != nullptr);
  turned->leftWheel()->turnBy(3, false);
  // Taken while the sheet is open. The pointer clears itself when the sheet is destroyed, which is
  // how the test sees that it closed.
  QPointer<Route> sheet = Route::of(turned);
  // Close to the top edge, outside the sheet.
  tapAt(rig.root.get(), QPoint(rig.root->width() / 2, 5));
  QTRY_VERIFY(!sheet);
  QCOMPARE(field->text(), QString("01:30"));
  // 01:30 -> 02:05: one hour down the left wheel, seven steps of five minutes back.
  clickWithoutSettling(field);
  settle();
  TwinDrumSelector* twin = nullptr;
  QTRY_VERIFY((twin = rig.root->navigator()->top()->findChild<TwinDrumSelector*>()) != nullptr);
  twin->leftWheel()->turnBy(1, false);
  // The minutes stand at entry 6 (30), and five entries back is entry 1 (05). With the hour wheel
  // moved from 1 to 2 this gives 02:05.
  twin->rightWheel()->turnBy(-5, false);
  // Return confirms both wheels together, so the hour and the minutes go out as one value.
  QTest::keyClick(twin->rightWheel(), Qt::Key_Return);
  // 2 times 60 plus 5 is 125: the site keeps the duration in minutes, while the field shows hours
  // and minutes.
  QTRY_COMPARE(storedValue(rig, "ac1", "off_duration"), QString("125"));
  // The list has a single entry, which also proves that the dismissed sheet sent nothing.
  QCOMPARE(operations(rig, "ac1"), QStringList{R"({"off_duration":125})"});
  QCOMPARE(field->text(), QString("02:05"));
  QCOMPARE(infoValue(rig, "ac1", "off_duration"), QString("125"));
}

void TstSettingsAdvanced::limitDragSendsOneRequest() {
  SettingsRig rig;
  QVERIFY(rig.start(SimulatedSite::kAdmin, SimulatedSite::kAdminPassword));
  // Written straight into the site's model, so it leaves no operation in the history that the
  // counts below would pick up.
  rig.section("points")["ac1"].as_object()["csp_limit"] = bj::array{18.0, 30.0};
  auto* page = showPage(rig, "ac1");
  // Cooling from [18, 30] to [20, 28] in one movement, then the heating limit at once.
  auto* cool = qobject_cast<ExpandSwitchTile*>(row(page, "csp_limit"));
  auto* heat = qobject_cast<ExpandSwitchTile*>(row(page, "hsp_limit"));
  QVERIFY(cool && heat);
  // Both tiles are opened and laid out first, because dragRange works with the positions of the
  // thumbs on screen.
  cool->setExpanded(true);
  heat->setExpanded(true);
  settle();
  RangeSlider* coolSlider = cool->findChild<RangeValueSlider*>()->control();
  RangeSlider* heatSlider = heat->findChild<RangeValueSlider*>()->control();
  dragRange(coolSlider, 22, 26);  // a first movement, replaced by the second within 500 ms
  dragRange(coolSlider, 20, 28);
  // Started while the cooling limit is still waiting to be sent. Each limit has to keep its own
  // delay: if they shared one, this drag would swallow the cooling request.
  dragRange(heatSlider, 17, 27);
  // Nothing may have gone out yet, as the delay runs from the last movement. The check stands
  // directly after the drags, before any waiting.
  QCOMPARE(operations(rig, "ac1"), QStringList{});
  QTRY_COMPARE(operations(rig, "ac1").size(), 2);
  // Longer than the 500 ms delay, so a request for the replaced range [22, 26] or a repeat would
  // have arrived before the second count.
  QTest::qWait(700);
  const QStringList ops = operations(rig, "ac1");
  QCOMPARE(ops.size(), 2);
  // Looked up with contains, because the order in which the two requests reach the site is not
  // part of the rule.
  QVERIFY(ops.contains(R"({"csp_limit":[20.0,28.0]})"));
  QVERIFY(ops.contains(R"({"hsp_limit":[17.0,27.0]})"));
  QCOMPARE(storedValue(rig, "ac1", "csp_limit"), json::writeQ(bj::array{20.0, 28.0}));
  QCOMPARE(storedValue(rig, "ac1", "hsp_limit"), json::writeQ(bj::array{17.0, 27.0}));
  // Neither request carries the "_valid" key.
  for (const QString& op : ops) QVERIFY(!op.contains("_valid"));
}

void TstSettingsAdvanced::limitSwitchSendsValidOnly() {
  SettingsRig rig;
  QVERIFY(rig.start(SimulatedSite::kAdmin, SimulatedSite::kAdminPassword));
  auto* page = showPage(rig, "ac1");
  StdSwitch* sw = switchOf(page, "csp_limit");
  // The limit starts switched on, so the click below turns it off.
  QVERIFY(sw && sw->value());
  clickWithoutSettling(sw);
  QTRY_COMPARE(storedValue(rig, "ac1", "csp_limit_valid"), QString("false"));
  // Switching sends the validity alone and leaves the range out, the mirror of the drag, which
  // sends the range alone.
  QCOMPARE(operations(rig, "ac1"), QStringList{R"({"csp_limit_valid":false})"});
  // Waits past the 500 ms delay of the slider, in case the switch had also set off a delayed
  // request for the range.
  QTest::qWait(600);
  QCOMPARE(operations(rig, "ac1").size(), 1);
}

void TstSettingsAdvanced::setbackOnAndOff() {
  SettingsRig rig;
  QVERIFY(rig.start(SimulatedSite::kAdmin, SimulatedSite::kAdminPassword));
  auto* page = showPage(rig, "ac2");
  // "sb_csp" is stored as "--": the tile starts off, on sends the default 28.
  StdSwitch* sw = switchOf(page, "sb_csp");
  QVERIFY(sw && !sw->value());
  auto* tile = qobject_cast<ExpandSwitchTile*>(row(page, "sb_csp"));
  // A tile that is off shows no value, not even the default it would send.
  QCOMPARE(tile->subtitle(), QString());
  clickWithoutSettling(sw);
  QTRY_COMPARE(storedValue(rig, "ac2", "sb_csp"), json::writeQ(bj::value(28.0)));
  // The start is enough to prove that the value is shown; what follows the number does not matter
  // here.
  QTRY_VERIFY(tile->subtitle().startsWith("28"));
  clickWithoutSettling(sw);
  // A setback has no validity key of its own as the limits have: switching it off overwrites the
  // value with the text "--".
  QTRY_COMPARE(storedValue(rig, "ac2", "sb_csp"), QString(R"("--")"));
  // Exactly one request per click, in the order of the clicks.
  QCOMPARE(operations(rig, "ac2"), QStringList({json::writeQ(bj::object{{"sb_csp", 28.0}}), R"({"sb_csp":"--"})"}));
}

void TstSettingsAdvanced::prohibitionsInTheirStoredForm() {
  SettingsRig rig;
  QVERIFY(rig.start(SimulatedSite::kAdmin, SimulatedSite::kAdminPassword));
  // ac2 knows one combined prohibition, kept as a text; ac1 four, kept as booleans.
  auto* single = showPage(rig, "ac2");
  QCOMPARE(single->rows().filter("proh"), QStringList{"rop_proh"});
  StdSwitch* rop = switchOf(single, "rop_proh");
  // The combined row keeps the key "rop_proh" but carries the label "rc_proh", since it stands for
  // all the prohibitions. On ac1 the same key has its own label.
  QCOMPARE(rop->accessibleName(), rsys().getWord("rc_proh"));
  clickWithoutSettling(rop);
  // The quotes are part of the expectation: this point takes the text "on", and a boolean would be
  // stored as true.
  QTRY_COMPARE(storedValue(rig, "ac2", "rop_proh"), QString(R"("on")"));
  auto* four = showPage(rig, "ac1");
  QCOMPARE(four->rows().filter("proh"), QStringList({"rop_proh", "rsp_proh", "rmode_proh", "rfan_proh"}));
  // A stored boolean true has to show as on when the page is built, before anything is clicked.
  QVERIFY(switchOf(four, "rmode_proh")->value());
  QCOMPARE(switchOf(four, "rop_proh")->accessibleName(), rsys().getWord("rop_proh"));
  clickWithoutSettling(switchOf(four, "rop_proh"));
  QTRY_COMPARE(storedValue(rig, "ac1", "rop_proh"), QString("true"));
  // One entry, so showing the page sent nothing for the three rows that were not touched.
  QCOMPARE(operations(rig, "ac1"), QStringList{R"({"rop_proh":true})"});
}

// ---- refusals ----------------------------------------------------------------------------

void TstSettingsAdvanced::refusedChangeGoesBack_data() {
  QTest::addColumn<QString>("how");
  QTest::addColumn<QString>("told");
  QTest::newRow("NG") << "refused"
                      << "set_fail";
  // No answer and the unit does not show it: it may yet be taken, said so after the settling
  // time; the switch shows what the unit holds.
  QTest::newRow("no answer") << "silent"
                             << "save_unknown";
  // Nothing went out: said as such, never as a setting the controller refused.
  QTest::newRow("no link") << "gone"
                           << "not_sent_offline";
}

void TstSettingsAdvanced::refusedChangeGoesBack() {
  QFETCH(QString, how);
  QFETCH(QString, told);
  using namespace std::chrono_literals;
  const bool silent = how == "silent";
  SettingsRig rig;
  QVERIFY(rig.start(SimulatedSite::kAdmin, SimulatedSite::kAdminPassword));
  auto* page = showPage(rig, "ac1");
  // Kept as text before the fault is set up, to compare with what the site holds after the failed
  // change.
  const QString stored = storedValue(rig, "ac1", "rfan_proh");
  if (how == "gone") {
    // New connections are barred before the present ones are ended. The other way round, the
    // client could log in again in between and the change would go through.
    rig.site.sim().server().setAccepting(false);
    rig.site.sim().server().endAll(true);
    // The client has to have noticed the loss before the click, or the row would test a link that
    // breaks during a request instead of one that is gone.
    QTRY_VERIFY_WITH_TIMEOUT(rig.conn->loginStatus().value() != QLatin1String("login"), ZELMO_TEST_WAIT_MS);
  } else {
    // Meant for one operation, so the last change of this test is answered normally without
    // resetting anything.
    rig.site.sim().model().failOnce("op", silent ? Failure::Silent : Failure::Refuse);
  }
  StdSwitch* sw = switchOf(page, "rfan_proh");
  QVERIFY(!sw->value());
  {
    // Short only for the change left unanswered; shorter still the reply time, which an
    // unanswered change no longer waits out.
    test::TimingScope shorter;
    shorter->memberSettle = 1500ms;
    shorter->replyTimeout = 500ms;
    // The short times cover the click alone. They are back to normal before the dialog is awaited
    // and before any new login.
    clickWithoutSettling(sw);
  }
  if (how != "gone") QVERIFY(sw->value());  // the switch moves at once ...
  QTRY_VERIFY_WITH_TIMEOUT(dialogShows(rig.root.get(), told), ZELMO_TEST_WAIT_MS);
  // Each failure has its own word, so the other two must not be showing alongside the expected
  // one.
  for (const char* other : {"set_fail", "save_unknown", "not_sent_offline"})
    if (told != QLatin1String(other)) QVERIFY(!dialogShows(rig.root.get(), other));
  // ... and shows what the unit holds once the controller refused it or the unit did not show it
  QVERIFY(!sw->value());
  QCOMPARE(storedValue(rig, "ac1", "rfan_proh"), stored);
  QVERIFY(answerDialog(rig.root.get()));
  if (how == "gone") {
    // The link has to be back before the client's copy is compared and the next change is sent.
    rig.site.sim().server().setAccepting(true);
    // It logs in again and reloads what the site holds.
    QTRY_COMPARE_WITH_TIMEOUT(rig.conn->loginStatus().value(), QString("login"), ZELMO_TEST_WAIT_MS);
  } else {
    // A silent unit costs no link.
    QCOMPARE(rig.conn->loginStatus().value(), QString("login"));
  }
  // The client's copy must have gone back as well; a switch put right over a wrong copy would turn
  // wrong again on the next page.
  QCOMPARE(infoValue(rig, "ac1", "rfan_proh"), QString("false"));
  // A page made now starts from what the controller holds.
  auto* again = showPage(rig, "ac1");
  QVERIFY(!switchOf(again, "rfan_proh")->value());
  // The next change goes through.
  clickWithoutSettling(switchOf(again, "rfan_proh"));
  QTRY_COMPARE(storedValue(rig, "ac1", "rfan_proh"), QString("true"));
}

void TstSettingsAdvanced::refusedLimitRangeGoesBack() {
  SettingsRig rig;
  QVERIFY(rig.start(SimulatedSite::kAdmin, SimulatedSite::kAdminPassword));
  auto* page = showPage(rig, "ac1");
  auto* cool = qobject_cast<ExpandSwitchTile*>(row(page, "csp_limit"));
  cool->setExpanded(true);
  settle();
  // Taken before the drag: the range the site holds, which the slider shows as 20 and 30.
  const QString before = storedValue(rig, "ac1", "csp_limit");
  // The refusal meets the request that the drag sends after its delay, so it must be set up before
  // the drag.
  rig.site.sim().model().failOnce("op", Failure::Refuse);
  RangeValueSlider* slider = cool->findChild<RangeValueSlider*>();
  dragRange(slider->control(), 22, 26);
  QTRY_VERIFY(dialogShows(rig.root.get(), "set_fail"));
  QCOMPARE(storedValue(rig, "ac1", "csp_limit"), before);
  // The slider has to leave the dragged 22 and 26 by itself. This is retried, as it need not
  // happen at the same moment as the message.
  QTRY_COMPARE(slider->control()->values(), (std::vector<double>{20, 30}));
  QCOMPARE(infoValue(rig, "ac1", "csp_limit"), before);
  QVERIFY(answerDialog(rig.root.get()));
}

// ---- the point sheet ---------------------------------------------------------------------

void TstSettingsAdvanced::pointSheetTabs_data() {
  QTest::addColumn<QString>("account");
  QTest::addColumn<int>("width");
  QTest::addColumn<QString>("point");
  QTest::addColumn<QString>("shows");  // "tabs", "side", "op"
  // 1079 and 1080 lie on either side of the width from which the two pages stand next to each
  // other instead of behind tabs.
  QTest::newRow("Admin 1079") << "Admin" << 1079 << "ac2"
                              << "tabs";
  QTest::newRow("Admin 1080") << "Admin" << 1080 << "ac2"
                              << "side";
  // Wide enough for two pages, but a lock has no advanced rows, so the operation page stands
  // alone.
  QTest::newRow("Admin, no off timer") << "Admin" << 1280 << "lk1"
                                       << "op";
  // The same point and a greater width than in the "side" row: here it is the account that
  // withholds the settings.
  QTest::newRow("User") << "User" << 1280 << "ac2"
                        << "op";
}

void TstSettingsAdvanced::pointSheetTabs() {
  QFETCH(QString, account);
  QFETCH(int, width);
  QFETCH(QString, point);
  QFETCH(QString, shows);
  SettingsRig rig;
  QVERIFY(rig.start(account, account == "Admin" ? SimulatedSite::kAdminPassword : SimulatedSite::kUserPassword,
                    {width, 720}));
  QVERIFY(openPointSheet(rig.root.get(), point));
  settle();
  auto* op = visibleChild<DeviceOperationPage>(rig.root.get());
  QVERIFY(op);
  // Searched among hidden widgets too, unlike the other two. A null result means that the page was
  // not made at all, and in the tabs case the page is found although it is not showing.
  auto* adv = rig.root->findChild<DeviceAdvancedSettingsPage*>();
  auto* tabs = visibleChild<TabSelection>(rig.root.get(), "sheetTabs");
  if (shows == "op") {
    QCOMPARE(adv, nullptr);
    QCOMPARE(tabs, nullptr);
    return;
  }
  QVERIFY(adv);
  if (shows == "side") {
    QCOMPARE(tabs, nullptr);
    QVERIFY(adv->isVisible());
    // The two halves may differ by up to 2 pixels, which leaves room for rounding and a line
    // between them.
    QVERIFY(qAbs(adv->width() - op->width()) <= 2);
    return;
  }
  // The sheet opens on the operation page, with the advanced page waiting behind the second tab.
  QVERIFY(tabs && !adv->isVisible());
  clickWithoutSettling(tabs->tabs().at(1));
  settle();
  QVERIFY(adv->isVisible() && !op->isVisible());
  // The tab has to bring up a page with its rows in place, not an empty one.
  QVERIFY(visibleChild<QWidget>(adv, "adv:off_duration"));
}

// ---- the site ----------------------------------------------------------------------------

void TstSettingsAdvanced::siteRefusesWhatTheUnitCannotTake_data() {
  QTest::addColumn<QString>("point");
  QTest::addColumn<QString>("attrs");
  QTest::addColumn<bool>("taken");
  QTest::newRow("limit inside the range") << "ac1"
                                          << R"({"csp_limit":[19.0,31.0]})" << true;
  QTest::newRow("limit outside the range") << "ac1"
                                           << R"({"csp_limit":[10.0,31.0]})" << false;
  // Each end could be taken alone; the pair is refused because the lower end, 25, lies above the
  // upper one, 20.
  QTest::newRow("limit ends crossed") << "ac1"
                                      << R"({"hsp_limit":[25.0,20.0]})" << false;
  QTest::newRow("setback in range") << "ac1"
                                    << R"({"sb_hsp":20.0})" << true;
  QTest::newRow("setback out of range") << "ac1"
                                        << R"({"sb_csp":40.0})" << false;
  // "--" is taken although it is no number, since it is how a setback is switched off.
  QTest::newRow("setback off") << "ac1"
                               << R"({"sb_csp":"--"})" << true;
  // A number written as a text is not converted: "15" is refused where 15 is accepted in the next
  // row.
  QTest::newRow("duration not whole") << "sw1"
                                      << R"({"off_duration":"15"})" << false;
  QTest::newRow("duration") << "sw1"
                            << R"({"off_duration":15})" << true;
  // ac2 keeps its prohibition as a text, so a boolean is refused here even though ac1 stores that
  // form.
  QTest::newRow("prohibition in the other form") << "ac2"
                                                 << R"({"rop_proh":true})" << false;
  // The form is right this time, but ac2 has the combined prohibition alone and no "rsp_proh" of
  // its own.
  QTest::newRow("prohibition the unit lacks") << "ac2"
                                              << R"({"rsp_proh":"on"})" << false;
  QTest::newRow("no setting on a lock") << "lk1"
                                        << R"({"off_duration":15})" << false;
}

void TstSettingsAdvanced::siteRefusesWhatTheUnitCannotTake() {
  QFETCH(QString, point);
  QFETCH(QString, attrs);
  QFETCH(bool, taken);
  SettingsRig rig;
  QVERIFY(rig.start(SimulatedSite::kAdmin, SimulatedSite::kAdminPassword));
  // A copy, not a reference: it has to keep the state from before the request while the site's
  // record may change.
  const bj::object before = rig.section("points")[json::toStd(point)].as_object();
  const bj::object request = jsonObject(attrs.toUtf8().constData());
  // The request goes straight to the equipment commands, past the page, whose controls would not
  // offer most of these values.
  QCOMPARE(test::await(rig.conn->equipment().operate(point, request)).isAnswered(), taken);
  const bj::object& after = rig.section("points")[json::toStd(point)].as_object();
  if (!taken) {
    // The whole record is compared, so a refused request must not leave a part of itself behind.
    QCOMPARE(after, before);
    return;
  }
  // An accepted request is checked by its own keys, as text, which also catches a number stored in
  // another form.
  for (const auto& [k, v] : request) QCOMPARE(json::writeQ(after.at(k)), json::writeQ(v));
}

void TstSettingsAdvanced::userAccountIsRefused() {
  SettingsRig rig;
  QVERIFY(rig.start(SimulatedSite::kUser, SimulatedSite::kUserPassword));
  // The sheet offers a "User" account no advanced settings ...
  QVERIFY(openPointSheet(rig.root.get(), "ac2"));
  settle();
  // Hidden widgets are searched as well, so the page was not made, rather than merely kept out of
  // sight.
  QCOMPARE(rig.root->findChild<DeviceAdvancedSettingsPage*>(), nullptr);
  // ... and a request made anyway, on a point the account may operate, is refused.
  const bj::object before = rig.section("points")["ac2"].as_object();
  // Both values have forms that the site takes from an administrator, 15 as a duration and "on" as
  // ac2's prohibition, so it is the account that brings the refusal and not the value.
  QVERIFY(!test::await(rig.conn->equipment().operate("ac2", bj::object{{"off_duration", 15}})));
  QVERIFY(!test::await(rig.conn->equipment().operate("ac2", bj::object{{"rop_proh", "on"}})));
  // Compared after both attempts and before the ordinary operation, which may change the record.
  QCOMPARE(rig.section("points")["ac2"].as_object(), before);
  // Its ordinary operation still goes through.
  QVERIFY(test::await(rig.conn->equipment().operate("ac2", bj::object{{"stat", "off"}})));
}

ZELMO_TEST_MAIN(TstSettingsAdvanced)

}  // namespace tst_settings_advanced

#include "tst_settings_advanced.moc"
