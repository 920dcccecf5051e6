// The action editors against a logged-in connection to the fake controller: the rows each
// point type, account and feature gets, the entry written back from the holders (members no
// row stands for carried through), and the row controls driven by clicks and typing
// (addresses 127.B.16.1 to 127.B.16.119).
#include "support/test_main.h"
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QTest>

#include "ZelmoLib/words/screen_number.h"
#include "ZelmoWidget/equipment/scene_screen.h"
#include "ZelmoWidget/equipment/value_slider.h"
#include "ZelmoWidget/kit/buttons.h"
#include "ZelmoWidget/kit/expand_switch_tile.h"
#include "ZelmoWidget/kit/selection_buttons.h"
#include "ZelmoWidget/kit/std_switch.h"
#include "ZelmoWidget/kit/switches.h"
#include "ZelmoWidget/kit/text_input.h"
#include "ZelmoWidget/kit/zelmo_icons.h"
#include "ZelmoWidget/scenes/operation_panel.h"
#include "ZelmoWidget/scenes/operation_screen.h"
#include "ZelmoWidget/scenes/operation_screen_2.h"
#include "kit_support.h"
#include "scenes_rig.h"

namespace tst_scenes_editors {

using namespace zelmo;
using namespace zelmo::test;
namespace bj = boost::json;

namespace {

// The number for the next ScenesRig. Each test or data row that needs a rig takes one with
// g_next++, so no two rigs of a run share a number. It starts above the 1 given to
// prepareScenesProcess, and the address range in the header limits how far new rows may push it.
int g_next = 3;

// Editor 1: the single-point editor; 2: the target-list editor (kind 0), 3: the same in group mode.
QWidget* makeEditor(int editor, const QString& targets, const char* entry) {
  const bj::object e = jsonObject(entry);
  if (editor == 1) return new OperationScreen(rsys().current(), targets, e);
  // Splitting "hrv1,ac1" gives two targets, while splitting "" gives a list with one empty string
  // rather than an empty list. The "empty targets" and "list: nothing" rows therefore test a blank
  // target.
  return new OperationScreen2(rsys().current(), targets.split(','), editor == 3 ? 1 : 0, e);
}

// Reads the entry back as JSON text, so comparisons also cover the order of members and the
// difference between 26 and 26.0. A widget that is not an OperationScreen is cast to
// OperationScreen2 unchecked, so pass it nothing but what makeEditor returned.
QString actionsOf(QWidget* w) {
  if (auto* s = qobject_cast<OperationScreen*>(w)) return json::writeQ(s->getActions());
  return json::writeQ(static_cast<OperationScreen2*>(w)->getActions());
}

// The keys come in the order of the rows, and the two editors spell some of them differently:
// "stat" and "off_timer" in the single editor are "onoff" and "offtimer" in the list editor. The
// unchecked cast of actionsOf applies here too.
QStringList rowsOf(QWidget* w) {
  if (auto* s = qobject_cast<OperationScreen*>(w)) return s->rowKeys();
  return static_cast<OperationScreen2*>(w)->rowKeys();
}

// Finds the tile by its object name, "row_" plus the key, and gives null when the editor has no
// such row. Callers that use the result unchecked rely on the row being offered for their target.
ExpandSwitchTile* row(QWidget* editor, const QString& attribute) {
  return editor->findChild<ExpandSwitchTile*>(QStringLiteral("row_") + attribute);
}

// Clicks the row's switch, so it toggles: a row that is already on is switched off, which
// storedModeSetPoints and includingWritesTheHeldValue make use of. A failed QVERIFY in here leaves
// this helper alone; the calling test runs on with the failure recorded.
void includeRow(QWidget* editor, const QString& attribute) {
  ExpandSwitchTile* t = row(editor, attribute);
  QVERIFY(t);
  auto* sw = t->findChild<StdSwitch*>();
  QVERIFY(sw);
  click(sw);
}

}  // namespace

// The editor tests share one course: log a rig in, build an editor from a JSON entry, show it,
// work its rows by click or key, and read getActions back as text. The rig comes first because the
// editors take their connection from rsys().current(). Being declared first, it is also destroyed
// last, after the Shown object.
class TstScenesEditors : public QObject {
  Q_OBJECT
  std::unique_ptr<QTemporaryDir> m_env;
 private slots:
  void initTestCase() { m_env = prepareScenesProcess("scenes-editors", 1); }
  void entryRoundTrip_data();
  void entryRoundTrip();
  void rowsByTypeAndAccount_data();
  void rowsByTypeAndAccount();
  void storedModeSetPoints_data();
  void storedModeSetPoints();
  void executeButtonFlips_data();
  void executeButtonFlips();
  void includingWritesTheHeldValue();
  void levelTextReadAsNumber_data();
  void levelTextReadAsNumber();
  void prohibitionBoxes();
  void prohibitionSummaries_data();
  void prohibitionSummaries();
  void setbackBox();
  void colourDefaultIsWhiteLevel();
  void setPointBounds_data();
  void setPointBounds();
  void fanSteps_data();
  void fanSteps();
  void selectionWithForeignValue();
  void sceneActionRows_data();
  void sceneActionRows();
};

// Each row gives an entry to load and the exact text expected back with nothing clicked. Where the
// two differ, the editor itself has added or normalised something.
void TstScenesEditors::entryRoundTrip_data() {
  QTest::addColumn<int>("editor");
  QTest::addColumn<QString>("cls");
  QTest::addColumn<QString>("targets");
  QTest::addColumn<QString>("entry");
  QTest::addColumn<QString>("expected");
  const QString A = "Admin", U = "User";
  // A scene has a value to write from the start: without "exec" in the entry it becomes true,
  // while a stored false in the next row is kept.
  QTest::newRow("scene, empty") << 1 << A << "scen1"
                                << "{}"
                                << R"({"exec":true})";
  QTest::newRow("scene, off") << 1 << A << "scen1"
                              << R"({"exec":false})"
                              << R"({"exec":false})";
  QTest::newRow("ac stat and sp") << 1 << A << "ac1"
                                  << R"({"stat":"on","sp":26.5})"
                                  << R"({"stat":"on","sp":26.5})";
  // The set point is held as a real number, so the whole number 26 comes back as 26.0.
  QTest::newRow("whole sp number") << 1 << A << "ac1"
                                   << R"({"sp":26})"
                                   << R"({"sp":26.0})";
  QTest::newRow("setback off") << 1 << A << "ac1"
                               << R"({"sb_csp":"--"})"
                               << R"({"sb_csp":"--"})";
  // Unlike a scene, a unit starts with its rows switched off when the entry is empty, so nothing
  // is written.
  QTest::newRow("empty entry") << 1 << A << "ac1"
                               << "{}"
                               << "{}";
  QTest::newRow("unknown point") << 1 << A << "nope"
                                 << "{}"
                                 << "{}";
  // A User is offered no off timer row, yet the stored "off_timer" has to survive, or saving from
  // such an account would strip it from the scene.
  QTest::newRow("user keeps off timer") << 1 << U << "sw1"
                                        << R"({"stat":"on","off_timer":"on"})"
                                        << R"({"stat":"on","off_timer":"on"})";
  QTest::newRow("notify carried, single") << 1 << A << "sw1"
                                          << R"({"stat":"on","notify":true})"
                                          << R"({"stat":"on","notify":true})";
  // "notify" stands first here and must stay first; the rewrite may not move carried members to
  // the end.
  QTest::newRow("notify carried, list") << 2 << A << "sw1"
                                        << R"({"notify":true,"stat":"on"})"
                                        << R"({"notify":true,"stat":"on"})";
  QTest::newRow("unknown members keep places") << 1 << A << "ac1"
                                               << R"({"stat":"on","csp":24.0,"mode":"C"})"
                                               << R"({"stat":"on","csp":24.0,"mode":"C"})";
  // hrv1 has a single prohibition, so one member goes in and one comes out, with none of the other
  // three added.
  QTest::newRow("hrv one prohibition") << 1 << A << "hrv1"
                                       << R"({"rop_proh":true})"
                                       << R"({"rop_proh":true})";
  // The entry names one prohibition, but all four come back: those that were missing are written
  // as false. Compare "hrv one prohibition", where the same entry stays as it is.
  QTest::newRow("single prohibition writes four")
      << 1 << A << "acs"
      << R"({"rop_proh":true})"
      << R"({"rop_proh":true,"rsp_proh":false,"rmode_proh":false,"rfan_proh":false})";
  QTest::newRow("av as stored") << 1 << A << "lv1"
                                << R"({"av":50.0})"
                                << R"({"av":50.0})";
  QTest::newRow("rgbw as stored") << 1 << A << "rgb1"
                                  << R"({"rgbw":4278190335})"
                                  << R"({"rgbw":4278190335})";
  // As with a scene's "exec", an interlock's "enable" starts as true when the entry lacks it; the
  // schedule row below shows a stored false being kept.
  QTest::newRow("interlock target") << 2 << A << "intl1"
                                    << "{}"
                                    << R"({"enable":true})";
  QTest::newRow("schedule keeps enable") << 2 << A << "sched1"
                                         << R"({"enable":false})"
                                         << R"({"enable":false})";
  QTest::newRow("scene target, list") << 2 << A << "scen1"
                                      << "{}"
                                      << R"({"exec":true})";
  // With an air conditioner in the group all four prohibitions are written, although the first
  // target, hrv1, has just one.
  QTest::newRow("group hrv then ac") << 3 << A << "hrv1,ac1"
                                     << R"({"rop_proh":true})"
                                     << R"({"rop_proh":true,"rsp_proh":false,"rmode_proh":false,"rfan_proh":false})";
  // The editor has no box for "rsp_proh" on hrv1, so that member is carried through untouched
  // instead of being dropped or reset to false.
  QTest::newRow("hrv alone keeps others") << 2 << A << "hrv1"
                                          << R"({"rop_proh":true,"rsp_proh":true})"
                                          << R"({"rop_proh":true,"rsp_proh":true})";
  QTest::newRow("empty targets") << 2 << A << ""
                                 << "{}"
                                 << "{}";
}

void TstScenesEditors::entryRoundTrip() {
  QFETCH(int, editor);
  QFETCH(QString, cls);
  QFETCH(QString, targets);
  QFETCH(QString, entry);
  QFETCH(QString, expected);
  ScenesRig rig(g_next++, cls);
  QVERIFY(rig.loggedIn);
  // The temporary byte array lives until the end of this full expression, so the character pointer
  // stays valid for the whole makeEditor call.
  QWidget* e = makeEditor(editor, targets, entry.toUtf8().constData());
  Shown s(e);
  QCOMPARE(actionsOf(e), expected);
  QCOMPARE(actionsOf(e), expected);  // reading changes nothing
}

// The expected lists are exact: a row too many, one missing or two swapped fails the test. "auth"
// is the JSON of account restrictions handed to the rig.
void TstScenesEditors::rowsByTypeAndAccount_data() {
  QTest::addColumn<int>("editor");
  QTest::addColumn<QString>("cls");
  QTest::addColumn<QString>("auth");
  QTest::addColumn<QString>("targets");
  QTest::addColumn<QStringList>("rows");
  const QString A = "Admin", U = "User";
  const QString free = "{}";
  // Both texts name both flags and set just one to true, so a vanished row can be traced to its
  // own flag.
  const QString noSp = R"({"sp_proh":true,"mode_proh":false})";
  const QString noMode = R"({"sp_proh":false,"mode_proh":true})";
  QTest::newRow("scene") << 1 << A << free << "scen1" << QStringList{"exec"};
  QTest::newRow("ac admin") << 1 << A << free << "ac1"
                            << QStringList{"stat", "off_timer", "sp", "mode", "fanstep", "sb_csp", "sb_hsp", "rc_proh"};
  // Compared with the Admin row above, a User loses "off_timer", both setback rows and the
  // prohibitions.
  QTest::newRow("ac user") << 1 << U << free << "ac1" << QStringList{"stat", "sp", "mode", "fanstep"};
  QTest::newRow("ac user no sp") << 1 << U << noSp << "ac1" << QStringList{"stat", "mode", "fanstep"};
  QTest::newRow("apu user no mode") << 1 << U << noMode << "apu1" << QStringList{"stat", "fanstep"};
  // The single editor offers the fan row for acir; the list editor, in "list: ac ir" below, leaves
  // it out.
  QTest::newRow("ac ir keeps fan") << 1 << A << free << "acir" << QStringList{"stat", "sp", "mode", "fanstep"};
  QTest::newRow("hrv") << 1 << A << free << "hrv1"
                       << QStringList{"stat", "off_timer", "vmode", "vamount", "rc_proh_hrv"};
  QTest::newRow("dehumi") << 1 << A << free << "dh1" << QStringList{"stat", "off_timer", "hum_sp", "fanstep"};
  QTest::newRow("level") << 1 << A << free << "lv1" << QStringList{"av"};
  QTest::newRow("sensor") << 1 << A << free << "t1" << QStringList{};
  QTest::newRow("list: ac ir") << 2 << A << free << "acir" << QStringList{"onoff", "sp", "mode"};
  // The rows of both types are joined: the ventilation rows of hrv1 stand before the set point
  // rows that ac1 brings, and rows both could have, such as "onoff", appear once.
  QTest::newRow("list: hrv then ac") << 3 << A << free << "hrv1,ac1"
                                     << QStringList{"onoff", "offtimer", "vmode", "vamount", "sp",
                                                    "mode",  "fanstep",  "sbCsp", "sbHsp",   "rcProh"};
  // A unit with the single prohibition switch gets "rcOff" in place of "rcProh". The two rows are
  // alternatives, so a change to one needs a look at the other.
  QTest::newRow("list: single prohibition")
      << 2 << A << free << "acs"
      << QStringList{"onoff", "offtimer", "sp", "mode", "fanstep", "sbCsp", "sbHsp", "rcOff"};
  // In group mode the dehumidifier has no fan row, though the single editor offers "fanstep" for
  // the same point.
  QTest::newRow("list: dehumi group") << 3 << A << free << "dh1" << QStringList{"onoff", "offtimer", "humSp"};
  QTest::newRow("list: user switch") << 2 << U << free << "sw1" << QStringList{"onoff"};
  QTest::newRow("list: interlock") << 2 << A << free << "intl2" << QStringList{"intl"};
  QTest::newRow("list: schedule") << 2 << A << free << "sched3" << QStringList{"sched"};
  QTest::newRow("list: nothing") << 2 << A << free << "" << QStringList{};
}

void TstScenesEditors::rowsByTypeAndAccount() {
  QFETCH(int, editor);
  QFETCH(QString, cls);
  QFETCH(QString, auth);
  QFETCH(QString, targets);
  QFETCH(QStringList, rows);
  ScenesRig rig(g_next++, cls, jsonObject(auth.toUtf8().constData()));
  QVERIFY(rig.loggedIn);
  QWidget* e = makeEditor(editor, targets, "{}");
  Shown s(e);
  QCOMPARE(rowsOf(e), rows);
}

// The stored text has no "sp" on purpose: an editor that wrote its own set point beside "csp" and
// "hsp" would show up in the "after" comparison.
void TstScenesEditors::storedModeSetPoints_data() {
  QTest::addColumn<int>("editor");
  QTest::addColumn<QString>("targets");
  QTest::addColumn<QString>("entry");
  QTest::addColumn<QStringList>("rows");  // the rows from "sp" on, as far as the stored ones go
  QTest::addColumn<QString>("excluded");  // the row switched off ("" none)
  QTest::addColumn<QString>("after");
  const QString stored = R"({"stat":"on","csp":24.0,"hsp":20.0})";
  QTest::newRow("single: shown, kept") << 1 << "ac1" << stored << QStringList{"sp", "csp", "hsp"} << "" << stored;
  QTest::newRow("single: cooling one switched off") << 1 << "ac1" << stored << QStringList{"sp", "csp", "hsp"} << "csp"
                                                    << R"({"stat":"on","hsp":20.0})";
  // Just "csp" is stored, so just that row is expected; no heating row may appear for the missing
  // "hsp".
  QTest::newRow("single: chiller") << 1 << "ch1"
                                   << R"({"csp":7.0})" << QStringList{"sp", "csp"} << ""
                                   << R"({"csp":7.0})";
  // "x" cannot be put on a slider, so "mode" follows "sp" directly with no "csp" row between them.
  // The text is still written back as it was.
  QTest::newRow("single: no number, no row, kept") << 1 << "ac1"
                                                   << R"({"csp":"x"})" << QStringList{"sp", "mode"} << ""
                                                   << R"({"csp":"x"})";
  QTest::newRow("list: shown, kept") << 2 << "ac1,ac2" << stored << QStringList{"sp", "csp", "hsp"} << "" << stored;
  QTest::newRow("list: heating one switched off") << 2 << "ac1" << stored << QStringList{"sp", "csp", "hsp"} << "hsp"
                                                  << R"({"stat":"on","csp":24.0})";
  QTest::newRow("group: shown, kept") << 3 << "hrv1,ac1"
                                      << R"({"csp":24.0})" << QStringList{"sp", "csp"} << ""
                                      << R"({"csp":24.0})";
}

// A cooling or heating set point the entry stores has a row of its own beside the set point,
// switched on and holding the stored value; the entry keeps it as stored, or without it once
// its row is switched off; "sp" is not added.
void TstScenesEditors::storedModeSetPoints() {
  QFETCH(int, editor);
  QFETCH(QString, targets);
  QFETCH(QString, entry);
  QFETCH(QStringList, rows);
  QFETCH(QString, excluded);
  QFETCH(QString, after);
  ScenesRig rig(g_next++);
  QVERIFY(rig.loggedIn);
  QWidget* e = makeEditor(editor, targets, entry.toUtf8().constData());
  Shown s(e);
  const QStringList keys = rowsOf(e);
  // Compares a window that starts at "sp" and is as long as the expected list. Rows before it,
  // such as "stat", and rows after it do not matter here.
  QCOMPARE(keys.mid(keys.indexOf("sp"), rows.size()), rows);
  const bj::object loaded = jsonObject(entry.toUtf8().constData());
  for (const QString& key : {QStringLiteral("csp"), QStringLiteral("hsp")}) {
    if (!rows.contains(key)) continue;
    ExpandSwitchTile* t = row(e, key);
    QVERIFY(t && t->include.value());
    auto* slider = t->findChild<ValueSlider*>();
    QVERIFY(slider);
    const double value = json::asNumber(loaded.at(json::toStd(key))).value();
    // The expected text uses the slider's own number of decimals, so the check is that row and
    // slider agree, not that a certain precision is used.
    QCOMPARE(t->subtitle(), QString::number(value, 'f', slider->decimals()) + rsys().getWord("DEG"));
  }
  QVERIFY(!row(e, "sp")->include.value());
  // The stored row starts switched on, so this click switches it off and its member has to leave
  // the entry.
  if (!excluded.isEmpty()) includeRow(e, excluded);
  QCOMPARE(actionsOf(e), after);
}

// The targets start from "{}", which entryRoundTrip shows to mean true for both "exec" and
// "enable"; the first click must therefore give false.
void TstScenesEditors::executeButtonFlips_data() {
  QTest::addColumn<int>("editor");
  QTest::addColumn<QString>("target");
  QTest::addColumn<QString>("after");
  QTest::newRow("scene, single") << 1 << "scen1"
                                 << R"({"exec":false})";
  QTest::newRow("scene, list") << 2 << "scen1"
                               << R"({"exec":false})";
  QTest::newRow("interlock") << 2 << "intl1"
                             << R"({"enable":false})";
}

void TstScenesEditors::executeButtonFlips() {
  QFETCH(int, editor);
  QFETCH(QString, target);
  QFETCH(QString, after);
  ScenesRig rig(g_next++);
  QVERIFY(rig.loggedIn);
  QWidget* e = makeEditor(editor, target, "{}");
  Shown s(e);
  auto* b = e->findChild<IconStateButton*>("operationStateButton");
  QVERIFY(b);
  click(b);
  QCOMPARE(actionsOf(e), after);
  click(b);
  // Looks for "true" alone because the member's name differs by target: "exec" for a scene,
  // "enable" for an interlock.
  QVERIFY(actionsOf(e).contains("true"));
}

// A row's value exists before the row is switched on: the "stat" holder starts as false, so
// switching the row on writes "off" without any further choice. The test then adds a mode and
// takes "stat" away again to show that the two rows do not disturb each other.
void TstScenesEditors::includingWritesTheHeldValue() {
  ScenesRig rig(g_next++);
  QVERIFY(rig.loggedIn);
  auto* e = new OperationScreen(rsys().current(), "ac1", {});
  Shown s(e);
  includeRow(e, "stat");
  QCOMPARE(json::writeQ(e->getActions()), QString(R"({"stat":"off"})"));
  auto* tile = row(e, "stat");
  QCOMPARE(tile->subtitle(), rsys().getWord("off"));
  // The mode row: choosing a button writes its key.
  includeRow(e, "mode");
  auto* modes = row(e, "mode")->findChild<SelectionButtons*>();
  QVERIFY(modes);
  // The row is opened and given time to settle before the click, so that its buttons are on show
  // when the mouse event is sent.
  row(e, "mode")->setExpanded(true);
  settle();
  QCOMPARE(modes->buttons().size(), size_t(4));  // C, H, D, A
  // The buttons stand in the order C, H, D, A, so index 1 is H.
  click(modes->buttons()[1]);
  QCOMPARE(json::writeQ(e->getActions()), QString(R"({"stat":"off","mode":"H"})"));
  // Switching a row off drops its attribute but keeps its value.
  includeRow(e, "stat");
  QCOMPARE(json::writeQ(e->getActions()), QString(R"({"mode":"H"})"));
  QCOMPARE(e->state().stat.value(), false);
}

// The text is read by English number rules, where a comma groups thousands. Where the expected
// entry is "{}", the text could not be taken as a level and "av" stays out even though its row is
// on.
void TstScenesEditors::levelTextReadAsNumber_data() {
  QTest::addColumn<QString>("typed");
  QTest::addColumn<QString>("expected");
  QTest::newRow("whole") << "12"
                         << R"({"av":12.0})";
  QTest::newRow("decimal") << "12.5"
                           << R"({"av":12.5})";
  QTest::newRow("not a number") << "abc"
                                << "{}";
  // The comma has three digits after it and counts as grouping, so "1,500" is 1500.0. In "12,5"
  // below it does not fit a group, and the text is refused rather than read as 12.5 or 125.
  QTest::newRow("grouped thousands") << "1,500"
                                     << R"({"av":1500.0})";
  QTest::newRow("decimal comma in English") << "12,5"
                                            << "{}";
  // At 13 characters this is within the limit of 20, so it is the size of the number that keeps it
  // out of the entry.
  QTest::newRow("out of range") << "1,000,000,000"
                                << "{}";
  QTest::newRow("21 characters cut") << "123456789012345678901"
                                     << R"({"av":12345678901234567890.0})";
}

void TstScenesEditors::levelTextReadAsNumber() {
  QFETCH(QString, typed);
  QFETCH(QString, expected);
  ScenesRig rig(g_next++);
  QVERIFY(rig.loggedIn);
  auto* e = new OperationScreen(rsys().current(), "lv1", {});
  Shown s(e);
  includeRow(e, "av");
  row(e, "av")->setExpanded(true);
  settle();
  auto* input = row(e, "av")->findChild<QLineEdit*>("valueInputEditor");
  QVERIFY(input);
  input->setFocus();
  // Sends single key presses, so the text passes the field's own limits as it would for a user;
  // setting it directly could bypass them.
  QTest::keyClicks(input, typed);
  settle();
  QVERIFY(e->state().av.value().size() <= 20);
  const QString written = json::writeQ(e->getActions());
  // Text over the limit is judged by what the holder keeps: of the 21 digits typed, the first 20
  // remain, "12345678901234567890".
  if (typed.size() > 20)
    QCOMPARE(e->state().av.value(), typed.left(20));
  else
    QCOMPARE(written, expected);
  // A level that cannot be written is said when the action is taken, never dropped unsaid.
  QCOMPARE(e->valueProblem().isEmpty(), written != "{}");
  // The summary follows the held text even when no level can be written from it, so the user still
  // sees what was typed.
  QCOMPARE(row(e, "av")->subtitle(), shownNumberText(e->state().av.value()) + "%");
}

// The boxes, the held flags and the written members share one order: rop, rsp, rmode, rfan.
// Clicking index 2 sets the third flag, which is written as "rmode_proh" and summed up by the word
// for "mode". The other three are written as false, since switching the row on writes the whole
// set.
void TstScenesEditors::prohibitionBoxes() {
  ScenesRig rig(g_next++);
  QVERIFY(rig.loggedIn);
  auto* e = new OperationScreen(rsys().current(), "ac1", {});
  Shown s(e);
  includeRow(e, "rc_proh");
  row(e, "rc_proh")->setExpanded(true);
  settle();
  auto* prohibitions = row(e, "rc_proh")->findChild<RcProh*>();
  QVERIFY(prohibitions);
  QCOMPARE(prohibitions->boxes().size(), 4);
  click(prohibitions->boxes()[2]);
  QCOMPARE(e->state().rcProh.value(), (QList<bool>{false, false, true, false}));
  QCOMPARE(json::writeQ(e->getActions()),
           QString(R"({"rop_proh":false,"rsp_proh":false,"rmode_proh":true,"rfan_proh":false})"));
  QCOMPARE(row(e, "rc_proh")->subtitle(), rsys().getWord("mode"));
}

// The flags are counted from 0, so "Ac 1 and 3" sets the second and the fourth and gives the words
// for "sp" and "fanstep". The first flag reads "enable" for the kind "ACs" but "stat" for "Hrv",
// so the kind picks the word as well as the number of boxes.
void TstScenesEditors::prohibitionSummaries_data() {
  QTest::addColumn<QString>("kind");
  QTest::addColumn<QList<bool>>("items");
  QTest::addColumn<QStringList>("words");
  QTest::newRow("Ac 1 and 3") << "Ac" << QList<bool>{false, true, false, true} << QStringList{"sp", "fanstep"};
  QTest::newRow("ACs") << "ACs" << QList<bool>{true, false, false, false} << QStringList{"enable"};
  QTest::newRow("Hrv") << "Hrv" << QList<bool>{true} << QStringList{"stat"};
  QTest::newRow("none") << "Ac" << QList<bool>{false, false, false, false} << QStringList{};
}

// Needs no rig, because the tile works on two local observables. They are declared before the
// Shown object and so outlive it. With no flag set, the joined text is empty and the summary must
// be empty too.
void TstScenesEditors::prohibitionSummaries() {
  QFETCH(QString, kind);
  QFETCH(QList<bool>, items);
  QFETCH(QStringList, words);
  Observable<QList<bool>> list(items);
  Observable<bool> include(true);
  auto* tile = new ExpandSwitchTile("rc_proh", new RcProh(list, kind), include);
  Shown s(tile);
  QStringList expected;
  for (const QString& w : words) expected << rsys().getWord(w);
  QCOMPARE(tile->subtitle(), expected.join(QStringLiteral(" \u2022 ")));
}

// "--" stands for a setback that is off. Clicking the box turns it on, and as the entry held no
// number, the 28.0 written is the editor's own starting value for ac1.
void TstScenesEditors::setbackBox() {
  ScenesRig rig(g_next++);
  QVERIFY(rig.loggedIn);
  auto* e = new OperationScreen(rsys().current(), "ac1", jsonObject(R"({"sb_csp":"--"})"));
  Shown s(e);
  QCOMPARE(row(e, "sb_csp")->subtitle(), QString("--"));
  row(e, "sb_csp")->setExpanded(true);
  settle();
  // The setback box in front of the slider.
  QAbstractButton* box = row(e, "sb_csp")->findChild<QCheckBox*>();
  // The box may be Qt's own or the one from the kit; both are buttons, so one pointer serves for
  // either.
  if (!box) box = row(e, "sb_csp")->findChild<CheckBox*>();
  QVERIFY(box);
  click(box);
  QCOMPARE(json::writeQ(e->getActions()), QString(R"({"sb_csp":28.0})"));
}

// With no stored colour the holder starts at 255, which is 0x000000FF: red, green and blue are 0
// and the lowest byte, the white level, is full. Switching the row on writes that number as it is.
void TstScenesEditors::colourDefaultIsWhiteLevel() {
  ScenesRig rig(g_next++);
  QVERIFY(rig.loggedIn);
  auto* e = new OperationScreen(rsys().current(), "rgb1", {});
  Shown s(e);
  includeRow(e, "rgbw");
  QCOMPARE(json::writeQ(e->getActions()), QString(R"({"rgbw":255})"));
}

// The slider's limits and step depend on the targets and on the editor, so each row checks the
// three values together.
void TstScenesEditors::setPointBounds_data() {
  QTest::addColumn<int>("editor");
  QTest::addColumn<QString>("targets");
  QTest::addColumn<double>("min");
  QTest::addColumn<double>("max");
  QTest::addColumn<double>("step");
  QTest::newRow("single ac") << 1 << "ac1" << 18.0 << 30.0 << 1.0;
  QTest::newRow("single chiller") << 1 << "ch1" << 5.0 << 55.0 << 1.0;
  // Two units in one group share one slider, here from 20 to 28, which is narrower than the 18 to
  // 30 of ac1 alone.
  QTest::newRow("two ac merged") << 3 << "acs,ac2" << 20.0 << 28.0 << 1.0;
  // For the same chiller the list editor steps by 0.5 where the single editor steps by 1.0; the
  // limits are equal.
  QTest::newRow("list chiller step stays") << 2 << "ch1" << 5.0 << 55.0 << 0.5;
}

void TstScenesEditors::setPointBounds() {
  QFETCH(int, editor);
  QFETCH(QString, targets);
  QFETCH(double, min);
  QFETCH(double, max);
  QFETCH(double, step);
  ScenesRig rig(g_next++);
  QVERIFY(rig.loggedIn);
  QWidget* e = makeEditor(editor, targets, "{}");
  Shown s(e);
  auto* slider = row(e, "sp")->findChild<ValueSlider*>();
  QVERIFY(slider);
  QCOMPARE(slider->min(), min);
  QCOMPARE(slider->max(), max);
  QCOMPARE(slider->stepSize(), step);
}

// The keys are listed in button order. "kind" names the icon table, which follows the number of
// speeds: ac2 with L and H draws from "fanstep2", units with L, M and H from "fanstep3". "A" and
// "Q" do not count as speeds.
void TstScenesEditors::fanSteps_data() {
  QTest::addColumn<int>("editor");
  QTest::addColumn<QString>("targets");
  QTest::addColumn<QStringList>("keys");
  QTest::addColumn<QString>("kind");  // the icon kind that draws the buttons
  QTest::newRow("ac, no quiet") << 1 << "ac1" << QStringList{"L", "M", "H", "A"} << "fanstep3";
  QTest::newRow("apu with quiet") << 1 << "apu1" << QStringList{"L", "M", "H", "Q"} << "fanstep3";
  QTest::newRow("list: ac without auto") << 2 << "ac2" << QStringList{"L", "H"} << "fanstep2";
  // The buttons are the union of both units: ac1 has L, M, H, A and apu1 has L, M, H, Q. Shared
  // keys appear once, and Q comes after A.
  QTest::newRow("group: ac and apu") << 3 << "ac1,apu1" << QStringList{"L", "M", "H", "A", "Q"} << "fanstep3";
}

void TstScenesEditors::fanSteps() {
  QFETCH(int, editor);
  QFETCH(QString, targets);
  QFETCH(QStringList, keys);
  QFETCH(QString, kind);
  ScenesRig rig(g_next++);
  QVERIFY(rig.loggedIn);
  QWidget* e = makeEditor(editor, targets, "{}");
  Shown s(e);
  auto* buttons = row(e, "fanstep")->findChild<SelectionButtons*>();
  QVERIFY(buttons);
  QStringList shown;
  QStringList icons, expectedIcons;
  for (IconStateButton* b : buttons->buttons()) {
    shown << b->objectName();
    icons << b->asset();
    // The object name of a button is its key, so the icon expected for it can be looked up in the
    // table of the given kind. A key without an icon counts as an empty string.
    expectedIcons << ZelmoIcons::getIconMap(kind)->value(b->objectName()).value_or(QString());
  }
  QCOMPARE(shown, keys);
  QCOMPARE(icons, expectedIcons);
  row(e, "fanstep")->setExpanded(true);
  includeRow(e, "fanstep");
  // Clicking the last button picks the key that varies most between the targets: A, Q or H. The
  // summary must then show the word fanWord gives for it, not the bare key.
  click(buttons->buttons().back());
  QCOMPARE(row(e, "fanstep")->subtitle(), rsys().getWord(OperationPanel::fanWord(keys.last())));
}

void TstScenesEditors::selectionWithForeignValue() {
  ScenesRig rig(g_next++);
  QVERIFY(rig.loggedIn);
  // "F" is not offered by ac1: no button starts chosen, the summary shows the held word.
  auto* e = new OperationScreen(rsys().current(), "ac1", jsonObject(R"({"mode":"F"})"));
  Shown s(e);
  auto* modes = row(e, "mode")->findChild<SelectionButtons*>();
  QVERIFY(modes);
  QCOMPARE(modes->selectedKey(), QString());
  QCOMPARE(row(e, "mode")->subtitle(), rsys().getWord("F"));
  row(e, "mode")->setExpanded(true);
  settle();
  // The first click replaces the foreign value: "F" leaves the entry and "C" takes its place.
  click(modes->buttons()[0]);
  QCOMPARE(json::writeQ(e->getActions()), QString(R"({"mode":"C"})"));
}

// The rows of a scene's action list: a line per entry key in the display words and unit, an
// icon where the key's table has one; a unit with the single prohibition switch loses the
// other three prohibitions from the entry itself.
void TstScenesEditors::sceneActionRows_data() {
  QTest::addColumn<QString>("point");
  QTest::addColumn<QString>("entry");
  QTest::addColumn<QString>("unit");       // display unit
  QTest::addColumn<QStringList>("lines");  // "label=value" (words), or "label=icon:kind/key"
  QTest::addColumn<QString>("after");      // the entry afterwards; "" when unchanged
  QTest::newRow("setback off") << "ac1"
                               << R"({"sb_csp":"--"})"
                               << "C" << QStringList{"sb_csp=--"} << "";
  QTest::newRow("whole set point") << "ac1"
                                   << R"({"sp":24})"
                                   << "C" << QStringList{"sp=24.0°C"} << "";
  // 24 degrees Celsius is 24 x 1.8 + 32 = 75.2 Fahrenheit, yet the line shows 75.0, so a set point
  // is rounded after conversion. The entry itself stays in Celsius, as the empty last column says.
  QTest::newRow("set point in fahrenheit") << "ac1"
                                           << R"({"sp":24})"
                                           << "F" << QStringList{"sp=75.0°F"} << "";
  // This level is converted like a temperature, 20 x 1.8 + 32 = 68.0, whereas lv1 below shows its
  // level in percent.
  QTest::newRow("temperature level converted") << "lvt"
                                               << R"({"av":20})"
                                               << "F" << QStringList{"av=68.0°F"} << "";
  QTest::newRow("real level keeps its fraction") << "lv1"
                                                 << R"({"av":24.0})"
                                                 << "C" << QStringList{"av=24.0%"} << "";
  QTest::newRow("humidity") << "dh1"
                            << R"({"hum_sp":50})"
                            << "C" << QStringList{"hum_sp=50%"} << "";
  // Three prohibitions go in and one line comes out, labelled "rc_proh" after the value of
  // "rop_proh". The entry loses "rsp_proh" and "rfan_proh", although the latter was true, and
  // keeps "stat".
  QTest::newRow("single prohibition") << "acs"
                                      << R"({"rop_proh":true,"rsp_proh":false,"stat":"on","rfan_proh":true})"
                                      << "C" << QStringList{"rc_proh=enable", "stat=on"}
                                      << R"({"rop_proh":true,"stat":"on"})";
  QTest::newRow("four prohibitions") << "ac1"
                                     << R"({"rop_proh":false,"rsp_proh":true})"
                                     << "C" << QStringList{"rop_proh=disable", "rsp_proh=enable"} << "";
  QTest::newRow("switches and timer") << "ac1"
                                      << R"({"eco":true,"off_timer":"on"})"
                                      << "C" << QStringList{"eco=son", "off_timer=enable"} << "";
  QTest::newRow("fan step of a three-step unit") << "ac1"
                                                 << R"({"fanstep":"M"})"
                                                 << "C" << QStringList{"fanstep=icon:fanstep3/M"} << "";
  QTest::newRow("mode icon") << "ac1"
                             << R"({"mode":"H"})"
                             << "C" << QStringList{"mode=icon:mode/H"} << "";
  // The icon table has nothing for this value, so the line falls back to the text.
  QTest::newRow("value without icon is text") << "hrv1"
                                              << R"({"vamount":"A"})"
                                              << "C" << QStringList{"vamount=A"} << "";
  // 4278190335 is 0xFF0000FF. The line shows the upper three bytes, 0xFF0000, and leaves out the
  // white level in the lowest byte.
  QTest::newRow("colour") << "rgb1"
                          << R"({"rgbw":4278190335})"
                          << "C" << QStringList{"rgbw=0xFF0000"} << "";
  QTest::newRow("empty entry") << "ac1"
                               << "{}"
                               << "C" << QStringList{} << "";
}

void TstScenesEditors::sceneActionRows() {
  QFETCH(QString, point);
  QFETCH(QString, entry);
  QFETCH(QString, unit);
  QFETCH(QStringList, lines);
  QFETCH(QString, after);
  fixtures::ControllerLists lists = scenesLists();
  // Added before the rig is built, so the point is already in the lists when the connection logs
  // in.
  lists.points["lvt"] = jsonObject(R"({"name":"Water","type":"Level","usage":"temp","unit":"DEG"})");
  ScenesRig rig(g_next++, QStringLiteral("Admin"), {}, lists);
  QVERIFY(rig.loggedIn);
  // Set before the SceneAction is built, so its lines are made in the unit under test.
  test::await(rsys().setTempUnit(unit));
  // A named object rather than a temporary, because SceneAction changes it in place and the
  // comparison with "after" reads it again.
  bj::object e = jsonObject(json::toStd(entry).c_str());
  SceneAction row(
      rsys().current(), point, e, [] {}, [] {});
  QStringList shown, expected;
  // A code's value keeps its x a letter on screen with a mark that is not part of the text.
  for (const SceneAction::Line& l : row.lines())
    shown << l.label + "=" + (l.icon.isEmpty() ? QString(l.value).remove(QChar(0x200C)) : l.icon);
  // Takes an expected line apart: "fanstep=icon:fanstep3/M" gives the label "fanstep", the kind
  // "fanstep3" and the key "M". Values without "icon:" go through getWord, so "enable" is
  // translated while "24.0°C" has to come back unchanged.
  for (const QString& l : lines) {
    const QString value = l.section('=', 1);
    const QString kind = value.section(':', 1).section('/', 0, 0);
    const QString key = value.section('/', 1);
    expected << rsys().getWord(l.section('=', 0, 0)) + "=" +
                    (value.startsWith("icon:") ? ZelmoIcons::getIcon(kind, key).value_or("?") : rsys().getWord(value));
  }
  // The unit belongs to rsys, which later rows share. It is put back before the comparisons
  // because a failing QCOMPARE returns at once and would leave Fahrenheit set.
  test::await(rsys().setTempUnit("C"));
  QCOMPARE(shown, expected);
  QCOMPARE(json::writeQ(e), after.isEmpty() ? entry : after);
  // The colour row also checks the swatch: the red byte 0xFF becomes 255, green and blue are 0,
  // and the colour is fully opaque.
  if (QTest::currentDataTag() == QByteArray("colour")) QCOMPARE(row.lines().first().color, QColor(255, 0, 0, 255));
}

ZELMO_TEST_MAIN(TstScenesEditors)

}  // namespace tst_scenes_editors

#include "tst_scenes_editors.moc"
