// The interlock, emergency-stop and changeover pages end to end against the simulator,
// driven as a user does: the program the site keeps after each save, as exact JSON text;
// refusals and time-outs that leave the site unchanged and the editor open with its edits;
// the condition and action sheets' checks (addresses 127.B.22.N).
#include "support/test_main.h"
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QTemporaryDir>
#include <algorithm>
#include <functional>

#include "ZelmoLib/api/model_reads.h"
#include "ZelmoLib/timing.h"
#include "ZelmoPage/interlock/changeover_page.h"
#include "ZelmoPage/interlock/emergency_stop_page.h"
#include "ZelmoPage/interlock/interlock_page.h"
#include "ZelmoPage/interlock/modify_interlock_action_page.h"
#include "ZelmoPage/interlock/modify_interlock_condition_page.h"
#include "ZelmoWidget/interlock/interlock_text.h"
#include "ZelmoWidget/interlock/program_tile.h"
#include "ZelmoWidget/kit/buttons.h"
#include "ZelmoWidget/kit/lists.h"
#include "ZelmoWidget/kit/popup_menu.h"
#include "ZelmoWidget/kit/std_switch.h"
#include "ZelmoWidget/kit/switches.h"
#include "ZelmoWidget/kit/text_input.h"
#include "ZelmoWidget/scenes/action_state.h"
#include "a11y_audit.h"
#include "tst_interlock_rig.h"

namespace tst_interlock_pages {

using namespace zelmo;
using namespace zelmo::test;
using fixtures::SimulatedSite;
using Failure = sim::SiteModel::Failure;
namespace bj = boost::json;

namespace {

// Last part of the address the next rig takes. initTestCase has used 1, so rigs begin at 2, and
// the count runs on over tests and data rows, so no two rigs of one run share an address.
int g_next = 2;

// Types behind what the field already holds: end(false) puts the cursor at the end without
// selecting. "Fire stop" given " B" becomes "Fire stop B". A test that wants another name
// altogether has to clear the field first, as emergencyStopRefusals does.
void type(QWidget* in, const char* name, const QString& text) {
  auto* input = visibleChild<ZelmoTextInput>(in, name);
  // If the field is not there, the check fails and leaves this helper, not the test that called
  // it; the row counts as failed, but the caller's next lines still run.
  QVERIFY2(input, name);
  input->editor()->setFocus();
  input->editor()->end(false);
  QTest::keyClicks(input->editor(), text);
  settle();
}

// Waits for a visible page of type P under the root, since a sheet does not have to be there right
// after the click that opens it. The result is null when the wait runs out, so callers check it
// before use.
template <class P>
P* sheetPage(QWidget* root) {
  P* page = nullptr;
  waitUntil([&] { return (page = visibleChild<P>(root)) != nullptr; });
  return page;
}

// Position of `id` in the order in which the object holds its keys, which is the row order of the
// sheet that tapRow works on. -1 means the id is not among the choices.
int rowOf(const bj::object& choices, const char* id) {
  int i = 0;
  for (const auto& m : choices) {
    if (m.key() == id) return i;
    ++i;
  }
  return -1;
}

// Used after a page is shown and after a re-read that should succeed. It waits for Load::Done
// within the tests' general limit, then settles so that the tiles can be looked up. A first read
// that fails ends in Load::Failed and makes this time out.
template <class L>
void waitLoaded(L* list) {
  QTRY_COMPARE_WITH_TIMEOUT(list->load.value(), int(ProgramListPage::Load::Done), ZELMO_TEST_WAIT_MS);
  settle();
}

// Turns the enable switch of a listed program.
void flipSwitch(ProgramListPage* list, const QString& id) {
  // A real mouse click in the middle of the switch, so the change takes the same path as a user's,
  // request included. The site's answer is not awaited here: callers wait for the list's copy of
  // the program or for a dialog.
  auto* tile = visibleChild<ProgramTile>(list, "program_" + id);
  QVERIFY(tile);
  QTest::mouseClick(tile->enableSwitch(), Qt::LeftButton, {}, tile->enableSwitch()->rect().center());
  settle();
}

// The list page of a program kind: "interlock", "em_stop" or "changeover".
ProgramListPage* listPage(const QString& kind) {
  // A kind that is neither of the first two gives the changeover page, so a misspelt kind in a
  // data row shows up as the wrong list, not as null. The new page has no parent yet; callers pass
  // it straight to rig.show().
  if (kind == "interlock") return new InterlockPage;
  if (kind == "em_stop") return new EmergencyStopPage;
  return new AutomaticChangeoverPage;
}

// A new interlock's editor, opened by the add button of the interlock list, which stays below it.
ModifyInterlockPage* newInterlockEditor(InterlockRig& rig) {
  // Goes through the list and its add button instead of building the editor directly, so the
  // editor has a list beneath it to return to. The result may be null; callers check it.
  auto* list = rig.show(new InterlockPage);
  waitLoaded(list);
  click(namedButton(list, "addButton"));
  return rig.top<ModifyInterlockPage>();
}

// The rows of a request the site refuses or leaves unanswered.
void refusedOrUnansweredRows() {
  // One column shared by the tests that let a request fail: false arms Failure::Refuse, an answer
  // that says no, and true arms Failure::Silent, no answer at all, which ends in the reply
  // time-out.
  QTest::addColumn<bool>("silent");
  QTest::newRow("refused") << false;
  QTest::newRow("no answer") << true;
}

// Keeps the reply time-out short while it lives.
struct ShortTimeout {
  // The member initialiser runs before the constructor's body, so this holds the value from before
  // the change. The destructor puts it back even when a failed check leaves the test early, so
  // later rows do not inherit the short wait.
  std::chrono::milliseconds old = Timing::current().replyTimeout;
  // With two seconds an unanswered request ends well before the tests' own wait limits, so the
  // page's reaction to the time-out can be seen within one row.
  ShortTimeout() { Timing::current().replyTimeout = std::chrono::milliseconds(2000); }
  ~ShortTimeout() { Timing::current().replyTimeout = old; }
};

}  // namespace

// Tests that need a site build their own InterlockRig, so stored programs changed in one do not
// reach another. What they share is the prepared process, rsys() with its words and page
// controller, and the address counter. Qt Test runs initTestCase first and fetches the rows of a
// test from the slot of the same name with "_data".
class TstInterlockPages : public QObject {
  Q_OBJECT
 private Q_SLOTS:
  void initTestCase();
  // Runs after each data row, not just after each test function, so what a finished row left
  // pending is handled before the next rig starts.
  void cleanup() { settle(); }

  void newInterlockProgram();
  void conditionSheetKeepsTheKeyboard();
  void conditionSheetTabOrder();
  void editTakesTheListFlag_data();
  void editTakesTheListFlag();
  void unreadAndSingleProhibitionTargets();
  void unreadScheduleKeepsTheEditorClosed_data();
  void unreadScheduleKeepsTheEditorClosed();
  void refusedSaveKeepsTheEdits_data();
  void refusedSaveKeepsTheEdits();
  void refusedEnableGoesBack();
  void failedReadKeepsTheList_data();
  void failedReadKeepsTheList();
  void failedReReadIsMarked_data();
  void failedReReadIsMarked();
  void nFollowsTheConditions();
  void refusedDeleteKeepsTheEditor_data();
  void refusedDeleteKeepsTheEditor();
  void waysOutOfAnEditor_data();
  void waysOutOfAnEditor();
  void endOfASaveOrDelete_data();
  void endOfASaveOrDelete();

  void conditionChecks_data();
  void conditionChecks();
  void unchangedConditionIsNoDuplicate();
  void dropDownsSayWhatTheyChoose();
  void comparisonSwitchesSayWhatTheyCompare_data();
  void comparisonSwitchesSayWhatTheyCompare();
  void execChevronSaysWhatItOpens();
  void actionPageRefusals();
  void actionLines_data();
  void actionLines();
  void conditionSummaries_data();
  void conditionSummaries();

  void newEmergencyStop();
  void emergencyStopLimit();
  void emergencyStopListsEveryStoredTarget();
  void emergencyStopRefusals_data();
  void emergencyStopRefusals();

  void newChangeoverInVoteMode();
  void pickedChoiceKeepsItsSelector_data();
  void pickedChoiceKeepsItsSelector();

 private:
  // Owns the temporary directory of the process; QTemporaryDir removes its files when destroyed,
  // so it has to last as long as the tests.
  std::unique_ptr<QTemporaryDir> m_env;
};

void TstInterlockPages::initTestCase() {
  // The process is prepared first and rsys() is loaded in it afterwards; later tests take dialog
  // words and the stack of open pages from rsys().
  m_env = SimulatedSite::prepareProcess("interlock-pages", interlockAddress(22, 1));
  QVERIFY(test::await(rsys().load()));
}

// ---- interlock programs -----------------------------------------------------------------------

namespace {

// The name of the control with the keyboard ("" for none).
QString focusName() { return QApplication::focusWidget() ? QApplication::focusWidget()->objectName() : QString(); }

// Opens the popup menu `menuName` by keyboard and takes its entry `key`.
bool chooseByKeys(QWidget* in, const char* menuName, const char* key) {
  // False means the menu or its entry did not show. True says no more than that the entry was
  // pressed, so callers go on to check the value it should have set.
  auto* menu = visibleChild<ZelmoPopupMenu>(in, menuName);
  if (!menu) return false;
  menu->button()->setFocus(Qt::TabFocusReason);
  QTest::keyClick(menu->button(), Qt::Key_Space);
  settle();
  QAbstractButton* entry = nullptr;
  // The open menu is a route of its own on the navigator, not a child of the menu widget, so the
  // entry is looked for in the top route. Its object name is the key, for example "v1".
  waitUntil([&] {
    Route* route = Navigator::of(menu)->top();
    return route && (entry = route->findChild<QAbstractButton*>(key)) != nullptr && entry->isVisible();
  });
  if (!entry) return false;
  entry->setFocus(Qt::TabFocusReason);
  QTest::keyClick(entry, Qt::Key_Space);
  settle();
  return true;
}

}  // namespace

// The condition sheet driven by keyboard: picking a device, ticking "Fixed" (which changes
// the form) and Done leave the keyboard on the next sensible control, never on the sheet's
// close button or the list's back arrow.
void TstInterlockPages::conditionSheetKeepsTheKeyboard() {
  InterlockRig rig(22, g_next++);
  QVERIFY(rig.start({900, 720}));
  auto* editor = newInterlockEditor(rig);
  QVERIFY(editor);
  click(namedButton(editor, "addCondition"));
  auto* cond = sheetPage<ModifyInterlockConditionPage>(rig.root.get());
  QVERIFY(cond);
  QVERIFY(chooseByKeys(cond, "pointMenu", "v1"));
  QCOMPARE(cond->point.value(), QString("v1"));
  // Choosing an entry closes the popup, and the focus may come back a little later, hence the
  // repeated check. isAncestorOf(nullptr) is false, so a moment without focus counts as not there
  // yet.
  QTRY_VERIFY2(cond->isAncestorOf(QApplication::focusWidget()), qPrintable(focusName()));
  QVERIFY2(focusName() != "sheetClose", qPrintable(focusName()));
  QVERIFY(chooseByKeys(cond, "typeMenu", "value"));
  QCOMPARE(cond->condType.value(), QString("value"));
  auto* fix = visibleChild<QWidget>(cond, "fixBox");
  QVERIFY(fix);
  fix->setFocus(Qt::TabFocusReason);
  // Every control the keyboard passes through while the form changes: the check box built
  // again in its place takes it straight over.
  QStringList passed;
  // `cond` as context ends the connection if the sheet is destroyed. The lambda writes to the
  // local `passed`, so it is also disconnected below before that list goes out of scope. A moment
  // with no focus is noted as "(none)" and fails the check that follows.
  const auto followed = QObject::connect(qApp, &QApplication::focusChanged, cond, [&](QWidget*, QWidget* now) {
    passed << (now ? now->objectName() : QStringLiteral("(none)"));
  });
  QTest::keyClick(fix, Qt::Key_Space);
  settle();
  QVERIFY(cond->fixBox.value());
  QTRY_COMPARE(focusName(), QString("fixBox"));
  QObject::disconnect(followed);
  QVERIFY(cond->isAncestorOf(QApplication::focusWidget()));
  // Also true for an empty list: a check box that keeps the focus without a single change passes,
  // while one stop elsewhere, or a gap without focus, fails and is named in the message.
  QVERIFY2(std::all_of(passed.begin(), passed.end(), [](const QString& n) { return n == "fixBox"; }),
           qPrintable(passed.join(", ")));
  cond->fixText.set("25");
  settle();
  auto* done = visibleChild<QWidget>(cond, "done");
  QVERIFY(done);
  done->setFocus(Qt::TabFocusReason);
  QTest::keyClick(done, Qt::Key_Space);
  // The focus can be judged once the sheet is gone; until then it may still be on "done".
  QTRY_VERIFY(!visibleChild<ModifyInterlockConditionPage>(rig.root.get()));
  QCOMPARE(editor->conditions.size(), std::size_t(1));
  QTRY_VERIFY(visibleChild<QWidget>(editor, "condition_0"));
  // On the condition made, in the editor.
  const auto focusOn = [](QWidget* target) {
    // The focus is read at each call, so the helper can be repeated by QTRY_VERIFY2. It accepts
    // the row itself or a control inside it, and a missing row counts as no.
    QWidget* f = QApplication::focusWidget();
    return target && f && (f == target || target->isAncestorOf(f));
  };
  QTRY_VERIFY2(focusOn(visibleChild<QWidget>(editor, "condition_0")), qPrintable(focusName()));
  // Its row is read with what it shows under the device's name: the comparison and the value.
  auto* title = visibleChild<QWidget>(visibleChild<QWidget>(editor, "condition_0"), "tileTitle");
  QVERIFY(title);
  const QString read = QAccessible::queryAccessibleInterface(title)->text(QAccessible::Description);
  // Looks for the number and for either sign, so the test does not depend on which of the two an
  // untouched switch gives.
  QVERIFY2(read.contains("25") && read.contains(QRegularExpression("[<>]")), qPrintable(read));
  // The same after Done in "Add action".
  click(namedButton(editor, "addAction"));
  auto* action = sheetPage<ModifyInterlockActionPage>(rig.root.get());
  QVERIFY(action);
  action->selected.set("sw1");
  settle();
  QVERIFY(action->editor());
  // Two steps: include("stat") makes the action carry a state, and `stat` gives its value. With
  // the first alone the stored value would be "off", as the group action in actionPageRefusals
  // shows.
  action->editor()->state().include("stat")->set(true);
  action->editor()->state().stat.set(true);
  settle();
  auto* actionDone = visibleChild<QWidget>(action, "done");
  QVERIFY(actionDone);
  actionDone->setFocus(Qt::TabFocusReason);
  QTest::keyClick(actionDone, Qt::Key_Space);
  QTRY_VERIFY(!visibleChild<ModifyInterlockActionPage>(rig.root.get()));
  // An action's row is named after its target, a condition's row after its index, so the action
  // just made is looked up as "action_sw1".
  QTRY_VERIFY2(focusOn(visibleChild<QWidget>(editor, "action_sw1")), qPrintable(focusName()));
}

// Tab goes through the condition sheet as it shows, whatever was made when: the device box,
// the condition box (made once a device is chosen), the fixed value and the compared device
// rows (made once the condition is chosen), then Done; Shift+Tab goes back the same way.
void TstInterlockPages::conditionSheetTabOrder() {
  InterlockRig rig(22, g_next++);
  QVERIFY(rig.start({900, 720}));
  auto* editor = newInterlockEditor(rig);
  QVERIFY(editor);
  click(namedButton(editor, "addCondition"));
  auto* cond = sheetPage<ModifyInterlockConditionPage>(rig.root.get());
  QVERIFY(cond);
  QVERIFY(chooseByKeys(cond, "pointMenu", "v1"));
  QVERIFY(chooseByKeys(cond, "typeMenu", "value"));
  QVERIFY(visibleChild<QWidget>(cond, "fixBox"));
  // Gives a test for "is this widget the named control or inside it". The control is looked up
  // again at each call because the sheet builds parts of its form anew, and a pointer kept from
  // earlier could belong to a removed widget.
  const auto in = [cond](const char* name) {
    return [cond, name](QWidget* w) {
      QWidget* box = visibleChild<QWidget>(cond, name);
      return box && (w == box || box->isAncestorOf(w));
    };
  };
  // The expected order from top to bottom, eight stops. The index in this list is what the loop
  // below compares.
  const std::vector<std::pair<const char*, std::function<bool(QWidget*)>>> shown = {
      {"pointMenu", in("pointMenu")},     {"typeMenu", in("typeMenu")}, {"fixBox", in("fixBox")},
      {"fixInput", in("fixInput")},       {"cmpBox", in("cmpBox")},     {"cmpMenu", in("cmpMenu")},
      {"offsetInput", in("offsetInput")}, {"done", in("done")}};
  // Index of the listed control that holds the focus; -1 for no focus and for a control that is
  // not listed.
  const auto stopOf = [&](QWidget* w) {
    for (int i = 0; i < int(shown.size()); ++i)
      if (w && shown[std::size_t(i)].second(w)) return i;
    return -1;
  };
  visibleChild<ZelmoPopupMenu>(cond, "pointMenu")->button()->setFocus(Qt::TabFocusReason);
  settle();
  // The second pass starts where the first one ended, on "done", so the same eight stops are
  // walked back without setting the focus again.
  for (const bool back : {false, true}) {
    // The stops met, in order, until the other end is reached.
    QStringList met;
    int last = stopOf(QApplication::focusWidget());
    // Forward the walk ends at index 7, "done"; backward at index 0, "pointMenu".
    const int end = back ? 0 : int(shown.size()) - 1;
    // Forty key presses are far more than the form needs. The bound ends a walk that circles
    // without reaching the other end, and the comparison after the loop then fails instead of the
    // test hanging.
    for (int i = 0; i < 40 && last != end; ++i) {
      QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab, back ? Qt::ShiftModifier : Qt::NoModifier);
      settle();
      const int at = stopOf(QApplication::focusWidget());
      if (at < 0) continue;  // a control not listed (the operator switch)
      met << QString::fromLatin1(shown[std::size_t(at)].first);
      // Strictly larger, or smaller on the way back: a jump against the order fails, and so does a
      // listed control that takes two Tab stops in a row.
      QVERIFY2(back ? at < last : at > last, qPrintable(met.join(" > ")));
      last = at;
    }
    QCOMPARE(last, end);
    // The starting control is not noted, so eight listed controls give seven stops. As the index
    // moves one way only, seven stops also mean that none was skipped.
    QCOMPARE(met.size(), int(shown.size()) - 1);
  }
}

// Builds a program from nothing through the list, the editor and its two sheets, then compares
// what the site stores as text. The sheets write into the editor's own conditions and actions; the
// site hears of them when "save" is clicked.
void TstInterlockPages::newInterlockProgram() {
  InterlockRig rig(22, g_next++);
  QVERIFY(rig.start());
  auto* list = rig.show(new InterlockPage);
  waitLoaded(list);
  QVERIFY(visibleChild<ProgramTile>(list, "program_il1"));
  click(namedButton(list, "addButton"));
  auto* editor = rig.top<ModifyInterlockPage>();
  QVERIFY(editor);
  type(editor, "programName", "Night");
  // A condition: the fire door's state, untouched switches.
  click(namedButton(editor, "addCondition"));
  auto* cond = sheetPage<ModifyInterlockConditionPage>(rig.root.get());
  QVERIFY(cond);
  cond->point.set("st1");
  settle();
  // The entries of this menu depend on the chosen point, so the point is set and settled first;
  // st1 has three.
  QCOMPARE(cond->typeMenu().size(), std::size_t(3));
  cond->condType.set("stat");
  settle();
  click(namedButton(cond, "done"));
  // "done" has added the condition to the editor's array; the row for it appears after the page's
  // refresh, which the next line waits for.
  QCOMPARE(editor->conditions.size(), std::size_t(1));
  QTRY_VERIFY(visibleChild<QWidget>(editor, "condition_0"));
  // Two actions: lights on, and a scene.
  click(namedButton(editor, "addAction"));
  auto* action = sheetPage<ModifyInterlockActionPage>(rig.root.get());
  QVERIFY(action);
  action->selected.set("sw1");
  settle();
  QVERIFY(action->editor());
  action->editor()->state().include("stat")->set(true);
  action->editor()->state().stat.set(true);
  click(namedButton(action, "done"));
  QTRY_VERIFY(!visibleChild<ModifyInterlockActionPage>(rig.root.get()));
  click(namedButton(editor, "addAction"));
  action = sheetPage<ModifyInterlockActionPage>(rig.root.get());
  QVERIFY(action);
  // Tab 2 lists the scenes. A scene needs no settings of its own: choosing it and pressing "done"
  // is enough, and it is stored as {"exec":true}.
  action->tab.set(2);
  settle();
  QCOMPARE(action->targetsOf(2), QStringList({"scen1", "scen2", "scen3"}));
  action->selected.set("scen1");
  settle();
  click(namedButton(action, "done"));
  QTRY_VERIFY(visibleChild<QWidget>(editor, "action_scen1"));
  QVERIFY(visibleChild<QWidget>(editor, "action_sw1"));
  click(namedButton(editor, "save"));
  QTRY_VERIFY(dialogShows(rig.root.get(), "succeed"));
  // The site gives the new program the id "intl2". What was not touched shows the editor's
  // defaults: switched off, "all" as execution condition, duration 0. The untouched condition
  // switches give "!=" and "off", and the actions stand in the order in which they were added.
  QCOMPARE(rig.interlock("intl2"),
           QString(R"({"name":"Night","exec":false,"exec_condition":"all","duration":0,)"
                   R"("condition":[{"mp":"st1","type":"stat","condition":"!=","value":{"fix":"off"}}],)"
                   R"("action":[["sw1",{"stat":"on"}],["scen1",{"exec":true}]]})"));
  QVERIFY(answerDialog(rig.root.get()));
  // The editor leaves the page stack once the success dialog is answered, and the list then shows
  // the new program's tile.
  QTRY_VERIFY(rsys().pageController.pages().empty());
  QTRY_VERIFY(visibleChild<ProgramTile>(list, "program_intl2"));
  // The keyboard goes on from the program made, not from the first row of the list.
  const auto onMade = [&] {
    auto* made = visibleChild<ProgramTile>(list, "program_intl2");
    QWidget* f = QApplication::focusWidget();
    return made && f && (f == made || made->isAncestorOf(f));
  };
  QTRY_VERIFY2(onMade(), qPrintable(focusName()));
}

void TstInterlockPages::editTakesTheListFlag_data() {
  // il1 and es1 are both stored switched on, so the one flip made in the test has to appear as
  // "exec":false. The second change, duration 5 or the name's " B", shows that the edit itself was
  // saved along with the flag.
  QTest::addColumn<QString>("kind");
  QTest::addColumn<QString>("id");
  QTest::addColumn<QString>("saved");  // the program the site keeps
  // The interlock's actions on a point and a scene the site no longer has are dropped.
  QTest::newRow("interlock, gone targets dropped")
      << "interlock"
      << "il1"
      << R"({"name":"Leak closes valves","exec":false,"exec_condition":"one","duration":5,)"
         R"("condition":[{"mp":"al1","type":"alert","condition":"=","value":{"fix":true}}],)"
         R"("action":[["vl1",{"stat":"off"}],["vl2",{"stat":"off"}]]})";
  QTest::newRow("emergency stop")
      << "em_stop"
      << "es1"
      << R"({"name":"Fire stop B","exec":false,"trigger":"st1","target":["ac1","ac2","ac3","ac4"]})";
}

// The program is switched off from the list while its editor is open: the save keeps it off.
void TstInterlockPages::editTakesTheListFlag() {
  QFETCH(QString, kind);
  QFETCH(QString, id);
  QFETCH(QString, saved);
  InterlockRig rig(22, g_next++);
  QVERIFY(rig.start());
  const bool interlock = kind == "interlock";
  const QByteArray key = id.toLatin1();
  if (interlock) {
    // Interlock programs lie one level deeper than the others, under "program". The two extra
    // actions are added before the page is shown, so they arrive with its first read.
    bj::array& stored = rig.section("interlock")["program"].as_object()["il1"].as_object()["action"].as_array();
    stored.push_back(bj::array{"gone9", bj::object{{"stat", "on"}}});
    stored.push_back(bj::array{"scen99", bj::object{{"exec", true}}});
  }
  auto* list = rig.show(listPage(kind));
  waitLoaded(list);
  // The emergency-stop editor takes its choices from the point list, which can arrive after the
  // programs; the other kind has no such list to wait for.
  if (auto* stops = qobject_cast<EmergencyStopPage*>(list)) QTRY_VERIFY(!stops->pointList.empty());
  list->openEditor(id);
  auto* editor = rig.top<ProgramEditor>();
  QVERIFY(editor);
  if (interlock) {
    QTRY_VERIFY(visibleChild<QWidget>(editor, "action_vl1"));
    // findChild without a test for visibility: the rows of dropped targets must not exist at all,
    // not even hidden.
    QVERIFY(!editor->findChild<QWidget*>("action_gone9"));
    QVERIFY(!editor->findChild<QWidget*>("action_scen99"));
  }
  flipSwitch(list, id);
  // Waits for the list's own copy to turn off before saving. The editor was opened with the flag
  // still on, so a save made from its own old copy would switch the program on again.
  QTRY_VERIFY(!json::isTrue(list->programs.at(key.constData()).as_object(), "exec"));
  // Both kinds get a real edit through their own field. The timer's text "5" is saved as the
  // number 5 in "duration".
  if (auto* program = qobject_cast<ModifyInterlockPage*>(editor))
    program->timer.set("5");
  else
    type(editor, "programName", " B");
  click(namedButton(editor, "save"));
  QTRY_VERIFY(dialogShows(rig.root.get(), "succeed"));
  QCOMPARE(interlock ? rig.interlock(key.constData()) : rig.stored("em_stop", key.constData()), saved);
  QVERIFY(answerDialog(rig.root.get()));
}

// A target whose list proves nothing (an empty scene list) is listed as unknown and can be
// deleted; a unit with a single prohibition switch keeps only that prohibition, in the program
// that is saved too.
void TstInterlockPages::unreadAndSingleProhibitionTargets() {
  InterlockRig rig(22, g_next++);
  // Marks ac3 as a unit with a single prohibition switch. This and the emptied scene list are set
  // before start(); the program's actions below are changed after it, before the list page reads
  // them.
  rig.section("points")["ac3"].as_object()["rc_sproh"] = true;
  rig.section("scenes") = bj::object{};
  QVERIFY(rig.start());
  bj::array& stored = rig.section("interlock")["program"].as_object()["il1"].as_object()["action"].as_array();
  stored.push_back(bj::array{"scen9", bj::object{{"exec", true}}});
  // Four prohibition keys with mixed values, of which "rop_proh" is the one to stay.
  stored.push_back(
      bj::array{"ac3", bj::object{{"rop_proh", true}, {"rsp_proh", true}, {"rmode_proh", false}, {"rfan_proh", true}}});
  stored.push_back(bj::array{"sw3", bj::object{{"stat", "on"}}});
  auto* list = rig.show(new InterlockPage);
  waitLoaded(list);
  list->openEditor("il1");
  auto* editor = rig.top<ModifyInterlockPage>();
  QVERIFY(editor);
  QWidget* unknown = nullptr;
  // In editTakesTheListFlag the site has scenes, so scen99 is known to be gone and is dropped.
  // Here the scene list is empty, which could just as well be a list not read, so scen9 stays and
  // its id is shown.
  QTRY_VERIFY((unknown = visibleChild<QWidget>(editor, "action_scen9")));
  QStringList texts;
  for (QLabel* l : unknown->findChildren<QLabel*>()) texts << l->text();
  QVERIFY2(texts.contains("scen9"), qPrintable(texts.join('|')));
  QVERIFY(visibleChild<QWidget>(editor, "action_ac3"));
  // The reduction is made when the editor takes the program over, before the user changes
  // anything; the save below then writes the same reduced entry.
  QCOMPARE(json::writeQ(editor->actions.at("ac3")), QString(R"({"rop_proh":true})"));
  // Deleting an action in the middle keeps the others in their order.
  click(namedButton(visibleChild<QWidget>(editor, "action_vl2"), "deleteItem"));
  QVERIFY(answerDialog(rig.root.get()));
  QTRY_VERIFY(!visibleChild<QWidget>(editor, "action_vl2"));
  click(namedButton(editor, "save"));
  QTRY_VERIFY(dialogShows(rig.root.get(), "succeed"));
  // vl2 was second of five. A plain erase from a boost::json object moves the last entry into the
  // gap and would give vl1, sw3, scen9, ac3; the stored text shows that the others kept their
  // places.
  QCOMPARE(rig.interlock("il1"),
           QString(R"({"name":"Leak closes valves","exec":true,"exec_condition":"one","duration":0,)"
                   R"("condition":[{"mp":"al1","type":"alert","condition":"=","value":{"fix":true}}],)"
                   R"("action":[["vl1",{"stat":"off"}],["scen9",{"exec":true}],["ac3",{"rop_proh":true}],)"
                   R"(["sw3",{"stat":"on"}]]})"));
  QVERIFY(answerDialog(rig.root.get()));
}

void TstInterlockPages::unreadScheduleKeepsTheEditorClosed_data() { refusedOrUnansweredRows(); }

// The schedule programs the actions may aim at cannot be read: no editor opens that would show
// them as unknown targets; the read is said, and a read that goes through opens it.
void TstInterlockPages::unreadScheduleKeepsTheEditorClosed() {
  QFETCH(bool, silent);
  InterlockRig rig(22, g_next++);
  QVERIFY(rig.start());
  auto* list = rig.show(new InterlockPage);
  waitLoaded(list);
  // Shortened after the list has loaded, so the first reads still have the usual time to answer.
  ShortTimeout shortTimeout;
  // Armed after the list's own read, so it meets the schedule read that openEditor makes.
  rig.site.sim().model().failOnce("schedule", silent ? Failure::Silent : Failure::Refuse);
  list->openEditor("il1");
  QTRY_VERIFY_WITH_TIMEOUT(dialogShows(rig.root.get(), "read_failed"), ZELMO_TEST_WAIT_MS);
  // The page stack holds the editors opened over the list; empty means that none was opened.
  QVERIFY(rsys().pageController.pages().empty());
  QVERIFY(answerDialog(rig.root.get()));
  settle();
  // Looked at again after the dialog is closed, in case answering it let an editor open late.
  QVERIFY(rsys().pageController.pages().empty());
  // After no answer the test's connection is closed; after a refusal the next try opens it.
  if (silent) return;
  list->openEditor("il1");
  auto* editor = rig.top<ModifyInterlockPage>();
  QVERIFY(editor);
  QVERIFY(visibleChild<QWidget>(editor, "action_vl1"));
}

void TstInterlockPages::refusedSaveKeepsTheEdits_data() { refusedOrUnansweredRows(); }

// The row runs up to the refused or unanswered save and then looks at both sides: the site's
// program must be what it was, and the editor must still hold the new name and the removed action.
void TstInterlockPages::refusedSaveKeepsTheEdits() {
  QFETCH(bool, silent);
  InterlockRig rig(22, g_next++);
  QVERIFY(rig.start());
  auto* list = rig.show(new InterlockPage);
  waitLoaded(list);
  // The program as text before the edit, so the later comparison covers its whole content and
  // order, not single fields.
  const QString before = rig.interlock("il1");
  list->openEditor("il1");
  auto* editor = rig.top<ModifyInterlockPage>();
  QVERIFY(editor);
  type(editor, "programName", " 2");
  editor->removeAction("vl2");
  ShortTimeout shortTimeout;
  // Armed just before the save, so no earlier request can use it up.
  rig.site.sim().model().failOnce("modify_program", silent ? Failure::Silent : Failure::Refuse);
  click(namedButton(editor, "save"));
  // No answer is no refusal: the change may have been made, and the page says so.
  QTRY_VERIFY_WITH_TIMEOUT(dialogShows(rig.root.get(), silent ? "save_unknown" : "set_fail"), ZELMO_TEST_WAIT_MS);
  QVERIFY(answerDialog(rig.root.get()));
  // Once the link answers again the programs are read: the site kept the program as it
  // was, so the editor stays with its edits.
  if (silent) QTRY_VERIFY_WITH_TIMEOUT(!editor->saveUnsure.value(), 15000);
  QCOMPARE(rig.interlock("il1"), before);
  // The same object, not merely an editor of the same kind: one opened again from the stored
  // program would have lost the edits.
  QCOMPARE(rig.top<ModifyInterlockPage>(), editor);
  QCOMPARE(editor->name.value(), QString("Leak closes valves 2"));
  QVERIFY(!editor->actions.contains("vl2"));
  // A flag left set here would mean that the page still takes the request as running.
  QVERIFY(!editor->isWaiting);
}

// The switch shows the new position as soon as it is clicked, so a refusal has to turn it back.
// Three places are compared with the old value, which is on: the switch, the list's copy of the
// program and the site.
void TstInterlockPages::refusedEnableGoesBack() {
  InterlockRig rig(22, g_next++);
  QVERIFY(rig.start());
  auto* list = rig.show(new InterlockPage);
  waitLoaded(list);
  rig.site.sim().model().failOnce("enable", Failure::Refuse);
  flipSwitch(list, "il1");
  QTRY_VERIFY(dialogShows(rig.root.get(), "set_fail"));
  QVERIFY(answerDialog(rig.root.get()));
  auto* tile = visibleChild<ProgramTile>(list, "program_il1");
  QVERIFY(tile->enableSwitch()->value());
  QVERIFY(json::isTrue(list->programs.at("il1").as_object(), "exec"));
  QCOMPARE(rig.section("interlock")["program"].as_object()["il1"].as_object()["exec"], bj::value(true));
}

void TstInterlockPages::failedReadKeepsTheList_data() {
  // `read` is the command that fails once. The interlock and emergency-stop lists are read with
  // "get_program", the changeover list with "get_groups"; a failure armed for the wrong one would
  // not be met.
  QTest::addColumn<QString>("kind");
  QTest::addColumn<QString>("read");
  QTest::addColumn<QString>("id");
  QTest::newRow("interlock") << "interlock"
                             << "get_program"
                             << "il1";
  QTest::newRow("emergency stop") << "em_stop"
                                  << "get_program"
                                  << "es1";
  QTest::newRow("changeover") << "changeover"
                              << "get_groups"
                              << "co1";
}

// The first read fails: the read-failed words stand in the side menu, and "+" opens no
// editor on the list that was not read (a new program's name is checked against it); read
// again, the list shows and "+" opens the editor.
void TstInterlockPages::failedReadKeepsTheList() {
  QFETCH(QString, kind);
  QFETCH(QString, read);
  QFETCH(QString, id);
  InterlockRig rig(22, g_next++);
  QVERIFY(rig.start());
  // Armed before the page is made, because the list reads by itself once it is shown.
  rig.site.sim().model().failOnce(read, Failure::Refuse);
  auto* list = rig.show(listPage(kind));
  // A first read that fails ends in Load::Failed, unlike a failed re-read, which ends in
  // Load::Done with a mark.
  QTRY_COMPARE(list->load.value(), int(ProgramListPage::Load::Failed));
  settle();
  QVERIFY(visibleChild<QWidget>(list, "loadFailed"));
  // (found whether it is offered or not: a press on it may open nothing)
  QAbstractButton* add = nullptr;
  for (auto* b : list->findChildren<QAbstractButton*>("addButton"))
    if (b->isVisible()) add = b;
  QVERIFY(add);
  // The click on the disabled button has to be without effect; that no page opened and that the
  // button is off are checked separately.
  click(add);
  settle();
  QVERIFY(rsys().pageController.pages().empty());
  QVERIFY(!add->isEnabled());
  // The failure is used up by the first read, so this one goes through and enables the button
  // already found above.
  list->listRefresh.bump();
  waitLoaded(list);
  QVERIFY(visibleChild<ProgramTile>(list, "program_" + id));
  QVERIFY(add->isEnabled());
  click(add);
  QVERIFY(rig.top<ProgramEditor>());
  // Not in edit mode means that the editor was opened for a new program and not on a listed one.
  QVERIFY(!rig.top<ProgramEditor>()->isEditMode());
}

void TstInterlockPages::failedReReadIsMarked_data() {
  // The rows mix refusal and silence over the three kinds. Columns `kind`, `read` and `id` have
  // the same meaning as in failedReadKeepsTheList_data.
  QTest::addColumn<QString>("kind");
  QTest::addColumn<QString>("read");
  QTest::addColumn<QString>("id");
  QTest::addColumn<bool>("silent");
  QTest::newRow("interlock refused") << "interlock"
                                     << "get_program"
                                     << "il1" << false;
  QTest::newRow("interlock unanswered") << "interlock"
                                        << "get_program"
                                        << "il1" << true;
  QTest::newRow("emergency stop refused") << "em_stop"
                                          << "get_program"
                                          << "es1" << false;
  QTest::newRow("changeover unanswered") << "changeover"
                                         << "get_groups"
                                         << "co1" << true;
}

// The program is deleted on the site behind the page's back and the next read fails. The old tile
// must still be there under a notice, because the list cannot know better, and the next good read
// must remove both.
void TstInterlockPages::failedReReadIsMarked() {
  QFETCH(QString, kind);
  QFETCH(QString, read);
  QFETCH(QString, id);
  QFETCH(bool, silent);
  InterlockRig rig(22, g_next++);
  QVERIFY(rig.start());
  auto* list = rig.show(listPage(kind));
  waitLoaded(list);
  QVERIFY(!visibleChild<QWidget>(list, "reReadFailed"));
  // Deleted on the site meanwhile; the re-read is not answered: the old list stays, marked.
  const QByteArray section = kind.toLatin1();
  // A reference into the simulated site, so the erase below changes the site itself. Interlock
  // programs are found under "program", the other kinds directly in their section.
  bj::object& stored =
      kind == "interlock" ? rig.section("interlock")["program"].as_object() : rig.section(section.constData());
  // erase returns how many entries it removed; 1 proves that the program was there, so a tile seen
  // later really is an outdated one.
  QVERIFY(stored.erase(json::toStd(id)) == 1);
  ShortTimeout shortTimeout;
  rig.site.sim().model().failOnce(read, silent ? Failure::Silent : Failure::Refuse);
  list->listRefresh.bump();
  // Load::Done is reached although the read failed: the programs read before still count as
  // loaded, and `reReadFailed` carries the failure.
  QTRY_COMPARE_WITH_TIMEOUT(list->load.value(), int(ProgramListPage::Load::Done), ZELMO_TEST_WAIT_MS);
  settle();
  QVERIFY(list->reReadFailed.value());
  auto* notice = visibleChild<QLabel>(list, "reReadFailed");
  QVERIFY(notice);
  QCOMPARE(notice->text(), rsys().getWord("reread_failed"));
  auto* tile = visibleChild<ProgramTile>(list, "program_" + id);
  QVERIFY(tile);
  // Both corners are mapped into the list's coordinates, as the two widgets may have different
  // parents; the notice has to begin above the tile.
  QVERIFY(notice->mapTo(list, QPoint()).y() < tile->mapTo(list, QPoint()).y());
  // A read that goes through clears the mark and the deleted program (after a refusal: an
  // unanswered request has closed the test's connection).
  if (silent) return;
  list->listRefresh.bump();
  waitLoaded(list);
  QVERIFY(!list->reReadFailed.value());
  QVERIFY(!visibleChild<QWidget>(list, "reReadFailed"));
  QVERIFY(!visibleChild<ProgramTile>(list, "program_" + id));
}

// "n" says how many conditions must hold, so it cannot exceed their number. With three conditions
// and n = 3, removing one gives 2; removing another leaves one condition, where n is emptied
// instead of becoming 1.
void TstInterlockPages::nFollowsTheConditions() {
  InterlockRig rig(22, g_next++);
  QVERIFY(rig.start());
  auto& il1 = rig.section("interlock")["program"].as_object()["il1"].as_object();
  // A digit as text stands for the choice "n_valid" with that n, in contrast to words such as
  // "all" and "one" that other programs store.
  il1["exec_condition"] = "3";
  il1["condition"] = json::parse(std::string_view(R"([{"mp":"al1","type":"stat","condition":"=","value":{"fix":"on"}},
      {"mp":"st1","type":"stat","condition":"=","value":{"fix":"on"}},
      {"mp":"st2","type":"stat","condition":"=","value":{"fix":"on"}}])"))
                         .value();
  auto* list = rig.show(new InterlockPage);
  waitLoaded(list);
  list->openEditor("il1");
  auto* editor = rig.top<ModifyInterlockPage>();
  QVERIFY(editor);
  QCOMPARE(editor->choice.value(), QString("n_valid"));
  QCOMPARE(editor->n.value(), QString("3"));
  editor->removeCondition(2);
  QCOMPARE(editor->n.value(), QString("2"));
  editor->removeCondition(1);
  QCOMPARE(editor->n.value(), QString());
  // "n_valid" is still chosen but n is empty, so the save stops with "n_cond" before a program is
  // stored.
  click(namedButton(editor, "save"));
  QTRY_VERIFY(dialogShows(rig.root.get(), "n_cond"));
  QVERIFY(answerDialog(rig.root.get()));
  // Choosing "n_valid" with two conditions sets n to "2" at once.
  editor->choice.set("all_valid");
  // Written straight into the editor's array, past the condition sheet, so the page has to be told
  // by the bump below.
  editor->conditions.push_back(
      json::parse(std::string_view(R"({"mp":"st2","type":"stat","condition":"=","value":{"fix":"on"}})")).value());
  editor->pageRefresh.bump();
  // The choice was moved to "all_valid" before, so that this is a change the editor reacts to;
  // with two conditions it fills in "2".
  editor->choice.set("n_valid");
  QCOMPARE(editor->n.value(), QString("2"));
}

void TstInterlockPages::refusedDeleteKeepsTheEditor_data() {
  // The two kinds differ in the command that deletes and in how success is told: the interlock
  // editor shows "succeed", the changeover editor closes without a word.
  QTest::addColumn<QString>("kind");
  QTest::addColumn<QString>("id");
  QTest::addColumn<QString>("command");  // the delete the site refuses once
  QTest::addColumn<QString>("done");     // the word said after the delete, "" for none
  QTest::newRow("interlock") << "interlock"
                             << "il1"
                             << "delete_program"
                             << "succeed";
  QTest::newRow("changeover") << "changeover"
                              << "co1"
                              << "delete"
                              << "";
}

// A refused delete is said and leaves the program and its editor; the next one deletes it,
// closes the editor and drops it from the list read again.
void TstInterlockPages::refusedDeleteKeepsTheEditor() {
  QFETCH(QString, kind);
  QFETCH(QString, id);
  QFETCH(QString, command);
  QFETCH(QString, done);
  InterlockRig rig(22, g_next++);
  QVERIFY(rig.start());
  const QByteArray key = id.toLatin1();
  // Reads the site anew at each call and gives the program as text, or an empty text once it is
  // gone, so it can be used in repeated checks.
  const auto stored = [&] {
    return kind == "interlock" ? rig.interlock(key.constData()) : rig.stored("changeover", key.constData());
  };
  auto* list = rig.show(listPage(kind));
  waitLoaded(list);
  list->openEditor(id);
  auto* editor = rig.top<ProgramEditor>();
  QVERIFY(editor);
  rig.site.sim().model().failOnce(command, Failure::Refuse);
  click(namedButton(editor, "delete"));
  // The first dialog is the editor's own question, answered with its "delete" entry; after that
  // the request goes out and meets the refusal.
  QVERIFY(answerDialog(rig.root.get(), "delete"));
  QTRY_VERIFY(dialogShows(rig.root.get(), "set_fail"));
  QVERIFY(answerDialog(rig.root.get()));
  QVERIFY(!stored().isEmpty());
  // The editor must be the same object, open for a second try.
  QCOMPARE(rig.top<ProgramEditor>(), editor);
  click(namedButton(editor, "delete"));
  QVERIFY(answerDialog(rig.root.get(), "delete"));
  // Where success is told, the program has to be gone from the site by the time the dialog shows,
  // so it is checked at once. Without a dialog there is no such moment, and the repeated check
  // after this block waits for it.
  if (!done.isEmpty()) {
    QTRY_VERIFY(dialogShows(rig.root.get(), done));
    QVERIFY(answerDialog(rig.root.get()));
    QVERIFY(stored().isEmpty());
  }
  QTRY_VERIFY(stored().isEmpty());
  QTRY_VERIFY(rsys().pageController.pages().empty());
  waitLoaded(list);
  QVERIFY(!visibleChild<ProgramTile>(list, "program_" + id));
}

// The ways out of a program editor beside its list.
enum class WayOut { OwnBack, ListBack, OtherRow, Add, Escape };

void TstInterlockPages::waysOutOfAnEditor_data() {
  // The way travels as an int and is turned back with WayOut(way). Five ways for two kinds make
  // ten rows, named like "em_stop, escape".
  QTest::addColumn<QString>("kind");  // "interlock" or "em_stop"
  QTest::addColumn<int>("way");
  const std::pair<WayOut, const char*> ways[] = {{WayOut::OwnBack, "own back arrow"},
                                                 {WayOut::ListBack, "list's back arrow"},
                                                 {WayOut::OtherRow, "another row"},
                                                 {WayOut::Add, "add button"},
                                                 {WayOut::Escape, "escape"}};
  for (const char* kind : {"interlock", "em_stop"})
    for (const auto& [way, tag] : ways) QTest::addRow("%s, %s", kind, tag) << QString(kind) << int(way);
}

// Every way out of an editor that holds changes asks "discard_changes": its default (Enter)
// keeps the edit and the editor; "discard" takes that way.
void TstInterlockPages::waysOutOfAnEditor() {
  QFETCH(QString, kind);
  QFETCH(int, way);
  InterlockRig rig(22, g_next++);
  QVERIFY(rig.start());
  const bool interlock = kind == "interlock";
  if (interlock) {
    // A copy, not a reference: il1 stays as it is, and the copy gets its own name and becomes il2,
    // the other row needed by WayOut::OtherRow.
    bj::object other = rig.section("interlock")["program"].as_object()["il1"].as_object();
    other["name"] = "Other";
    rig.section("interlock")["program"].as_object()["il2"] = other;
  } else {
    rig.section("em_stop")["es2"] =
        bj::object{{"name", "Other"}, {"exec", false}, {"trigger", "sw3"}, {"target", bj::array{}}};
  }
  ProgramListPage* list = rig.show(listPage(kind));
  // The list's own back arrow may delete the list, so the later checks ask this guarded pointer
  // before they touch `list`.
  QPointer<ProgramListPage> listAlive(list);
  waitLoaded(list);
  list->openEditor(interlock ? "il1" : "es1");
  // Becomes null when the editor is deleted, which the last checks accept as a way of being
  // closed.
  QPointer<ZelmoPage> editor = rig.top<ZelmoPage>();
  QVERIFY(editor);
  type(editor, "programName", " B");
  // Read back from the field after typing, so it holds the stored name with " B" behind it,
  // whichever kind the row uses.
  const QString edited = visibleChild<ZelmoTextInput>(editor, "programName")->editor()->text();
  QVERIFY(editor->hasUnsavedChanges());
  // Performed twice: once to be answered with the default and once with "discard". The widgets are
  // looked up inside, since they may have been built again in between. A failed check in here
  // leaves the lambda, not the test.
  const auto takeWay = [&] {
    switch (WayOut(way)) {
      case WayOut::OwnBack:
        click(namedButton(editor, "backButton"));
        break;
      case WayOut::ListBack: {
        // Taken from the list's own `leading`, because the editor beside it has a back arrow too
        // and the two must not be mixed up.
        auto* back = qobject_cast<QAbstractButton*>(list->leading.data());
        QVERIFY(back);
        QTest::mouseClick(back, Qt::LeftButton, {}, back->rect().center());
        break;
      }
      case WayOut::OtherRow: {
        auto* tile = visibleChild<ProgramTile>(list, interlock ? "program_il2" : "program_es2");
        QVERIFY(tile);
        // The tile also carries the enable switch, so the click goes to the middle of the name
        // button, which opens the program.
        auto* name = tile->findChild<ZelmoTextButton*>();
        QVERIFY(name);
        QTest::mouseClick(name, Qt::LeftButton, {}, name->rect().center());
        break;
      }
      case WayOut::Add: {
        // value(0) gives an empty entry when there are no actions, so a missing button ends in the
        // check below and not in an access past the end.
        auto* add = qobject_cast<QAbstractButton*>(list->actions.value(0).data());
        QVERIFY(add);
        QTest::mouseClick(add, Qt::LeftButton, {}, add->rect().center());
        break;
      }
      case WayOut::Escape:
        // Sent to the name field, where typing left the keyboard, so the key has to pass through
        // the text field to reach the page.
        QTest::keyClick(visibleChild<ZelmoTextInput>(editor, "programName")->editor(), Qt::Key_Escape);
        break;
    }
    settle();
  };
  takeWay();
  QTRY_VERIFY2(dialogShows(rig.root.get(), "discard_changes"), qPrintable(dialogText(rig.root.get())));
  // The keyboard is on the question's default, which keeps the edit.
  QVERIFY(QApplication::focusWidget());
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
  settle();
  // An empty text means that no dialog is open any more.
  QCOMPARE(dialogText(rig.root.get()), QString());
  QCOMPARE(rig.top<ZelmoPage>(), editor.data());
  // The text in the field is compared as well as the editor object, as both the page and its
  // entries have to survive the answer.
  QCOMPARE(visibleChild<ZelmoTextInput>(editor, "programName")->editor()->text(), edited);
  QVERIFY(listAlive && list->isVisible());
  takeWay();
  QTRY_VERIFY(dialogShows(rig.root.get(), "discard_changes"));
  QVERIFY(answerDialog(rig.root.get(), "discard"));
  // Where the user ends up depends on the way: back on the list alone, away from the list, or in
  // another editor.
  switch (WayOut(way)) {
    case WayOut::OwnBack:
    case WayOut::Escape:
      QTRY_VERIFY(rsys().pageController.pages().empty());
      QVERIFY(listAlive && list->isVisible());
      break;
    case WayOut::ListBack:
      // Leaving by the list's arrow closes the list too; whether it is deleted at once or first
      // hidden does not matter here.
      QTRY_VERIFY(!listAlive || !list->isVisible());
      break;
    case WayOut::OtherRow:
    case WayOut::Add:
      // These two ways replace the editor: the old one is deleted or at least no longer on top,
      // and the new one starts without unsaved changes, so nothing of the dropped edit was carried
      // over.
      QTRY_VERIFY(!editor || rig.top<ZelmoPage>() != editor.data());
      QVERIFY(rig.top<ZelmoPage>());
      QVERIFY(!rig.top<ZelmoPage>()->hasUnsavedChanges());
      break;
  }
}

void TstInterlockPages::endOfASaveOrDelete_data() {
  QTest::addColumn<bool>("remove");  // else a save of a changed name
  QTest::addColumn<bool>("silent");  // the site does not answer it
  QTest::newRow("save answered") << false << false;
  QTest::newRow("delete answered") << true << false;
  QTest::newRow("save unanswered") << false << true;
  QTest::newRow("delete unanswered") << true << true;
}

// A save or delete shows the waiting screen while it is out; answered, the editor closes,
// the list is read once and the keyboard goes to the program's row or the list; unanswered,
// "save_unknown" is said and the editor stays with its entries.
void TstInterlockPages::endOfASaveOrDelete() {
  QFETCH(bool, remove);
  QFETCH(bool, silent);
  // Declared before the rig and so destroyed after it: the usual time-out returns when the rig
  // with its connection is gone.
  ShortTimeout shortTimeout;
  InterlockRig rig(22, g_next++);
  QVERIFY(rig.start());
  auto* list = rig.show(new InterlockPage);
  waitLoaded(list);
  list->openEditor("il1");
  // A guarded pointer, because the answered rows close the editor while the test is still looking
  // at it.
  QPointer<ModifyInterlockPage> editor = rig.top<ModifyInterlockPage>();
  QVERIFY(editor);
  if (!remove) type(editor, "programName", " B");
  // Shared with the lambda by value: the connection lasts as long as the list, which may be longer
  // than this function's locals. It is made after the list and the editor have loaded, so it
  // counts the requests from here on.
  auto words = std::make_shared<QStringList>();
  connect(&rig.site.sim(), &sim::Simulator::requestHandled, list,
          [words](int, const QString& word) { *words << word; });
  const char* word = remove ? "delete_program" : "modify_program";
  if (silent) rig.site.sim().model().failOnce(word, Failure::Silent);
  click(namedButton(editor, remove ? "delete" : "save"));
  if (remove) QVERIFY(answerDialog(rig.root.get(), "delete"));
  // The waiting state is short when the site answers, so it is polled for right after the click.
  // `editor` is tested first because the answer may already have closed the page.
  QVERIFY(waitUntil([&] { return editor && editor->isWaiting; }));
  const QString said = silent ? "save_unknown" : "succeed";
  QTRY_VERIFY_WITH_TIMEOUT(dialogShows(rig.root.get(), said), ZELMO_TEST_WAIT_MS);
  QVERIFY(answerDialog(rig.root.get()));
  settle();
  if (silent) {
    QCOMPARE(rig.top<ModifyInterlockPage>(), editor.data());
    QVERIFY(!editor->isWaiting);
    // A delete was tried without an edit, so there are no changes to look for in that row.
    if (!remove) QVERIFY(editor->hasUnsavedChanges());
    return;
  }
  QTRY_VERIFY(rsys().pageController.pages().empty());
  waitLoaded(list);
  settle();
  // The change and one reading of the programs.
  QCOMPARE(words->size(), 2);
  // The keyboard is on the list (the program's row when it is still listed).
  auto* programs = visibleChild<QWidget>(list, "programList");
  QVERIFY(programs);
  // Either the list itself has the keyboard or something inside it. After a delete the program's
  // row no longer exists, so the test does not ask for a particular row.
  QTRY_VERIFY(QApplication::focusWidget() &&
              (QApplication::focusWidget() == programs || programs->isAncestorOf(QApplication::focusWidget())));
}

// ---- condition and action sheets --------------------------------------------------------------

void TstInterlockPages::conditionChecks_data() {
  // A row fills either `refusal` or `record`. `value` is typed as the fixed value when `box` is 1
  // and as the offset when it is 2; `compared` matters for box 2 alone.
  QTest::addColumn<QString>("point");
  QTest::addColumn<QString>("condType");
  QTest::addColumn<int>("box");  // 0 none, 1 fixed value, 2 compared point
  QTest::addColumn<QString>("value");
  QTest::addColumn<QString>("compared");
  QTest::addColumn<QString>("refusal");
  QTest::addColumn<QString>("record");
  QTest::newRow("no point") << ""
                            << "" << 0 << ""
                            << ""
                            << "no_device"
                            << "";
  QTest::newRow("no type") << "st1"
                           << "" << 0 << ""
                           << ""
                           << "no_condition"
                           << "";
  // The type is chosen but neither box is ticked, so there is nothing to compare with; the sheet
  // answers with the same word as for a missing type.
  QTest::newRow("value without a box") << "v3"
                                       << "value" << 0 << ""
                                       << ""
                                       << "no_condition"
                                       << "";
  QTest::newRow("empty fixed value") << "v3"
                                     << "value" << 1 << ""
                                     << ""
                                     << "invalid_input"
                                     << "";
  QTest::newRow("letters") << "v3"
                           << "value" << 1 << "abc"
                           << ""
                           << "“abc” is not a number. Write numbers as in 1,234.5."
                           << "";
  // The limits in the message belong to the field for v1: 1000 is a proper number but lies above
  // 250.
  QTest::newRow("temperature out of range") << "v1"
                                            << "value" << 1 << "1000"
                                            << ""
                                            << "“1000” is outside the range of this field, -100 to 250."
                                            << "";
  // 1e308 still fits a double, yet it is turned down with the same words as the letters "abc", not
  // with a range.
  QTest::newRow("offset above any value") << "ac1"
                                          << "rt" << 2 << "1e308"
                                          << "ac2"
                                          << "“1e308” is not a number. Write numbers as in 1,234.5."
                                          << "";
  QTest::newRow("no compared point") << "v3"
                                     << "value" << 2 << ""
                                     << ""
                                     << "compared_dev"
                                     << "";
  // Nothing but the point and the type is set, so the record shows what the sheet's switches stand
  // on at first: "!=" and "off".
  QTest::newRow("stat untouched") << "st1"
                                  << "stat" << 0 << ""
                                  << ""
                                  << ""
                                  << R"({"mp":"st1","type":"stat","condition":"!=","value":{"fix":"off"}})";
  QTest::newRow("mode untouched") << "ac1"
                                  << "mode" << 0 << ""
                                  << ""
                                  << ""
                                  << R"({"mp":"ac1","type":"mode","condition":"!=","value":{"fix":"C"}})";
  // A "status" condition has nothing to compare: its sign is the empty text and its value an empty
  // object, and it is accepted as such.
  QTest::newRow("selection status") << "sel1"
                                    << "status" << 0 << ""
                                    << ""
                                    << ""
                                    << R"({"mp":"sel1","type":"status","condition":"","value":{}})";
  // Blanks around the number are ignored, and 25 is stored as 25.0, a floating-point number. The
  // untouched sign switch gives "<".
  QTest::newRow("fixed temperature") << "v1"
                                     << "value" << 1 << " 25 "
                                     << ""
                                     << ""
                                     << R"({"mp":"v1","type":"value","condition":"<","value":{"fix":25.0}})";
  // The offset is stored under the key "ofset", spelled that way in the site's records, beside the
  // compared point in "mp".
  QTest::newRow("compared room temperature")
      << "ac1"
      << "rt" << 2 << "1.5"
      << "ac2"
      << ""
      << R"({"mp":"ac1","type":"rt","condition":"<","value":{"mp":"ac2","ofset":1.5}})";
}

void TstInterlockPages::conditionChecks() {
  QFETCH(QString, point);
  QFETCH(QString, condType);
  QFETCH(int, box);
  QFETCH(QString, value);
  QFETCH(QString, compared);
  QFETCH(QString, refusal);
  QFETCH(QString, record);
  InterlockRig rig(22, g_next++);
  QVERIFY(rig.start({900, 720}));
  // The sheet bumps this holder when it has changed the conditions, so its value counts the
  // accepted closings.
  RefreshHolder refresh;
  bj::array conditions;
  // The sheet works here without an editor behind it, straight on the local array, so the array's
  // content is the whole result of the test.
  auto* page = new ModifyInterlockConditionPage(&refresh, conditions);
  rig.root->navigator()->pushRoute(page);
  settle();
  // QApplication::focusWidget() names a widget of the active window, so the window has to be
  // active for the focus check after a refusal.
  rig.root->activateWindow();
  // The point menu leaves out shutters, meters and refrigerators.
  QVERIFY(!page->pointIds().contains("sh1") && !page->pointIds().contains("m3") && !page->pointIds().contains("rf1"));
  page->point.set(point);
  settle();
  // The chosen point is left out of the points to compare with, so a condition cannot compare a
  // point with itself.
  QVERIFY(!page->comparedIds().contains(point));
  page->condType.set(condType);
  settle();
  // The box is ticked before its field is filled, as a user would do it; with 0 both boxes stay
  // empty.
  if (box == 1) {
    page->fixBox.set(true);
    page->fixText.set(value);
  } else if (box == 2) {
    page->cmpBox.set(true);
    page->cmpPoint.set(compared);
    page->offsetText.set(value);
  }
  settle();
  click(namedButton(page, "done"));
  if (!refusal.isEmpty()) {
    // A word key, or (in quotes) the text the dialog holds.
    if (refusal.startsWith(u'“'))
      QTRY_VERIFY2(dialogText(rig.root.get()).contains(refusal), qPrintable(dialogText(rig.root.get())));
    else
      QTRY_VERIFY(dialogShows(rig.root.get(), refusal));
    // A refused sheet has written nothing, and the point chosen in it is still there after the
    // dialog.
    QVERIFY(conditions.empty());
    QVERIFY(answerDialog(rig.root.get()));
    QCOMPARE(page->point.value(), point);
    // After a number that is none, the keyboard is back on the field that holds it.
    if (refusal == "invalid_input" || refusal.startsWith(u'“')) {
      auto* input = visibleChild<ZelmoTextInput>(page, box == 1 ? "fixInput" : "offsetInput");
      QVERIFY(input);
      // The cast gives both sides the type QWidget*, which the comparison macro needs. The focus
      // returns after the dialog has closed, hence the repeated check.
      QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(input->editor()));
    }
    return;
  }
  QCOMPARE(conditions.size(), std::size_t(1));
  QCOMPARE(json::writeQ(conditions[0]), record);
  // Exactly one bump: the condition was added once and the page behind would refresh once.
  QCOMPARE(refresh.value(), qint64(1));
}

void TstInterlockPages::unchangedConditionIsNoDuplicate() {
  InterlockRig rig(22, g_next++);
  QVERIFY(rig.start({900, 720}));
  RefreshHolder refresh;
  bj::array conditions = json::parse(std::string_view(R"([{"mp":"v1","type":"value","condition":">","value":{"fix":25}},
      {"mp":"v1","type":"value","condition":">","value":{"fix":30}}])"))
                             ->as_array();
  // Opened on the first condition and closed with "done" unchanged: accepted.
  auto* page = new ModifyInterlockConditionPage(&refresh, conditions, "v1", 0);
  rig.root->navigator()->pushRoute(page);
  settle();
  // The stored integer 25 is shown with one decimal, the way this point's values are written.
  QCOMPARE(page->fixText.value(), QString("25.0"));
  click(namedButton(page, "done"));
  // The condition being edited must not be compared with itself, or closing it unchanged would be
  // refused as a duplicate.
  QTRY_COMPARE(refresh.value(), qint64(1));
  // The value comes back from the field's text, so the stored 25 has become 25.0, although the
  // user changed nothing.
  QCOMPARE(json::writeQ(conditions[0]), QString(R"({"mp":"v1","type":"value","condition":">","value":{"fix":25.0}})"));
  // The second one changed into the first: a duplicate (25 equals 25.0).
  page = new ModifyInterlockConditionPage(&refresh, conditions, "v1", 1);
  rig.root->navigator()->pushRoute(page);
  settle();
  page->fixText.set("25");
  click(namedButton(page, "done"));
  QTRY_VERIFY(dialogShows(rig.root.get(), "same_cond"));
  QVERIFY(answerDialog(rig.root.get()));
  // Still the integer 30 and not 30.0: the refused sheet did not write to its entry at all.
  QCOMPARE(json::writeQ(conditions[1]), QString(R"({"mp":"v1","type":"value","condition":">","value":{"fix":30}})"));
}

// The condition and action editors' drop-downs are read as their label and the choice they
// show ("Device: Fire door"), never by the choice alone; the offset field by the word it shows.
void TstInterlockPages::dropDownsSayWhatTheyChoose() {
  InterlockRig rig(22, g_next++);
  QVERIFY(rig.start({900, 720}));
  RefreshHolder refresh;
  bj::array conditions;
  auto* page = new ModifyInterlockConditionPage(&refresh, conditions);
  rig.root->navigator()->pushRoute(page);
  settle();
  page->point.set("v1");
  settle();
  page->condType.set("value");
  page->cmpBox.set(true);
  settle();
  // Collects the accessible names of the combo boxes under the whole root, in the order in which
  // they are found.
  const auto comboNames = [&] {
    QStringList names;
    for (QAccessibleInterface* i :
         findAccessible(rig.root.get(), [](QAccessibleInterface* i) { return i->role() == QAccessible::ComboBox; }))
      names << i->text(QAccessible::Name);
    return names;
  };
  const QStringList names = comboNames();
  QStringList labels;
  // Cuts each name before its first ": ", so "Device: Fire door" gives "Device". The labels are
  // compared alone, since the second part depends on the choice.
  for (const QString& n : names) labels << n.section(QStringLiteral(": "), 0, 0);
  QCOMPARE(labels, (QStringList{rsys().getWord("dev"), rsys().getWord("condition"), rsys().getWord("compared_dev")}));
  // The offset after "+" is named by the word its empty field shows.
  auto* offset = visibleChild<ZelmoTextInput>(page, "offsetInput");
  // The field has to be empty, because its placeholder is the word that names it here.
  QVERIFY(offset && offset->editor()->text().isEmpty());
  QCOMPARE(offset->editor()->placeholderText(), rsys().getWord("offset"));
  QCOMPARE(QAccessible::queryAccessibleInterface(offset->editor())->text(QAccessible::Name), rsys().getWord("offset"));
  // Keeps the audit's findings about drop-downs; other findings of the audit are not the matter of
  // this test.
  const QStringList faults = accessibilityFaults(rig.root.get()).filter(QStringLiteral("drop-down"));
  QVERIFY2(faults.isEmpty(), qPrintable(faults.join('\n')));
  // The action editor's target.
  bj::object actions;
  // The empty id makes it a page for a new action, which is what gives it a target menu; opened on
  // a stored action it has none.
  auto* action = new ModifyInterlockActionPage(&refresh, "", bj::object(), bj::object(), bj::object(), actions);
  rig.root->navigator()->pushRoute(action);
  settle();
  action->selected.set("sw1");
  settle();
  const QStringList after = comboNames();
  // Asks for one name among those found, not for the full list, because the search covers the root
  // and not just this page.
  QVERIFY2(after.contains(rsys().getWord("dev") + ": " + json::stringOr(*rig.conn->model().pointData("sw1"), "name")),
           qPrintable(after.join('|')));
}

void TstInterlockPages::comparisonSwitchesSayWhatTheyCompare_data() {
  QTest::addColumn<QString>("point");
  QTest::addColumn<QString>("type");
  QTest::addColumn<QString>("switchName");
  QTest::addColumn<QString>("left");  // the word keys of what the halves' signs mean
  QTest::addColumn<QString>("right");
  QTest::addColumn<QString>("row");  // the word the switch's row shows, which names it
  QTest::newRow("above or below the fixed value") << "v1"
                                                  << "value"
                                                  << "operatorSwitch"
                                                  << "cond_above"
                                                  << "cond_below"
                                                  << "fix";
  // The same point and type as the row before, but the second switch, which stands in the row of
  // the compared device. Its name begins with "dev" in place of "fix", which keeps the two apart.
  QTest::newRow("above or below the compared point") << "v1"
                                                     << "value"
                                                     << "cmpSwitch"
                                                     << "cond_above"
                                                     << "cond_below"
                                                     << "dev";
  QTest::newRow("state equal or not") << "st1"
                                      << "stat"
                                      << "operatorSwitch"
                                      << "cond_equal"
                                      << "cond_not_equal"
                                      << "cond_comparison";
}

// A switch of comparison signs ("> / <", "= / !=") is read by the word its row shows (no two
// switches of one sheet alike) and what it compares, and its chosen half by its word, which
// follows the switch.
void TstInterlockPages::comparisonSwitchesSayWhatTheyCompare() {
  QFETCH(QString, point);
  QFETCH(QString, type);
  QFETCH(QString, switchName);
  QFETCH(QString, left);
  QFETCH(QString, right);
  QFETCH(QString, row);
  InterlockRig rig(22, g_next++);
  QVERIFY(rig.start({900, 720}));
  RefreshHolder refresh;
  bj::array conditions;
  auto* page = new ModifyInterlockConditionPage(&refresh, conditions);
  rig.root->navigator()->pushRoute(page);
  settle();
  page->point.set(point);
  settle();
  page->condType.set(type);
  page->cmpBox.set(true);
  settle();
  auto* sw = visibleChild<ZelmoSwitch>(page, switchName);
  QVERIFY(sw);
  QAccessibleInterface* a = QAccessible::queryAccessibleInterface(sw);
  QCOMPARE(a->role(), QAccessible::CheckBox);
  const QString leftWord = rsys().getWord(left);
  const QString rightWord = rsys().getWord(right);
  // For the first row this is the word for "fix", then ": ", then the words for "cond_above" and
  // "cond_below" with " / " between them: the row first, then both halves from left to right.
  QCOMPARE(a->text(QAccessible::Name), rsys().getWord(row) + ": " + leftWord + " / " + rightWord);
  // Checked stands for the left half. Read anew at each call, so the same helper gives the
  // expected word before and after the key press.
  const auto chosen = [&] { return a->state().checked ? leftWord : rightWord; };
  QCOMPARE(a->text(QAccessible::Description), chosen());
  const bool before = sw->value();
  sw->setFocus(Qt::TabFocusReason);
  QTest::keyClick(sw, Qt::Key_Space);
  // Space turns the switch over, and the description has to name the other half right away,
  // without waiting.
  QCOMPARE(sw->value(), !before);
  QCOMPARE(a->text(QAccessible::Description), chosen());
  const QStringList faults = accessibilityFaults(page).filter(switchName);
  QVERIFY2(faults.isEmpty(), qPrintable(faults.join('\n')));
}

// The arrow beside the execution condition is named by the choice it opens.
void TstInterlockPages::execChevronSaysWhatItOpens() {
  InterlockRig rig(22, g_next++);
  QVERIFY(rig.start());
  auto* list = rig.show(new InterlockPage);
  waitLoaded(list);
  click(namedButton(list, "addButton"));
  auto* editor = rig.top<ModifyInterlockPage>();
  QVERIFY(editor);
  auto* chevron = visibleChild<QWidget>(editor, "execChevron");
  QVERIFY(chevron);
  QCOMPARE(QAccessible::queryAccessibleInterface(chevron)->text(QAccessible::Name),
           rsys().getWord("choose_exec_condition"));
}

// One page refuses twice and then accepts, another edits a stored action. The `refresh` count
// shows that the refusals did not report a change, and the final text that they left the actions
// alone.
void TstInterlockPages::actionPageRefusals() {
  InterlockRig rig(22, g_next++);
  QVERIFY(rig.start({900, 720}));
  RefreshHolder refresh;
  // Two actions exist from the start: sw1 serves for the duplicate and for the later edit, lk1
  // shows that a neighbour stays untouched.
  bj::object actions{{"sw1", bj::object{{"stat", "on"}}}, {"lk1", bj::object{{"lock", "open"}}}};
  const bj::object programs{{"intl5", bj::object{{"name", "Other"}}}};
  auto* page = new ModifyInterlockActionPage(&refresh, "", bj::object(), programs, bj::object(), actions);
  rig.root->navigator()->pushRoute(page);
  settle();
  // Tab 4 offers the interlock programs handed to the page, here the single "intl5".
  QCOMPARE(page->targetsOf(4), QStringList{"intl5"});
  QVERIFY(page->targetsOf(3).isEmpty());
  click(namedButton(page, "done"));
  QTRY_VERIFY(dialogShows(rig.root.get(), "no_action"));
  QVERIFY(answerDialog(rig.root.get()));
  // sw1 can be chosen in the menu, but the page was opened for a new action, and a target may have
  // one action; "done" refuses it.
  page->selected.set("sw1");
  settle();
  click(namedButton(page, "done"));
  QTRY_VERIFY(dialogShows(rig.root.get(), "target_alrdy_selected"));
  QVERIFY(answerDialog(rig.root.get()));
  // A group target edits its member points.
  page->tab.set(1);
  settle();
  // Changing the tab drops the selected target, so sw1 cannot be taken over into the group tab.
  QVERIFY(page->selected.value().isEmpty());
  page->selected.set("grp1");
  settle();
  QVERIFY(page->editor());
  // The state is included but its value is not set, so the group is stored with "stat":"off", and
  // it is put behind the two actions already there.
  page->editor()->state().include("stat")->set(true);
  click(namedButton(page, "done"));
  QTRY_COMPARE(refresh.value(), qint64(1));
  QCOMPARE(json::writeQ(actions), QString(R"({"sw1":{"stat":"on"},"lk1":{"lock":"open"},"grp1":{"stat":"off"}})"));
  // Editing a stored action keeps its place.
  page = new ModifyInterlockActionPage(&refresh, "sw1", bj::object(), programs, bj::object(), actions);
  rig.root->navigator()->pushRoute(page);
  settle();
  // The id was given, so the page edits that action: its target is fixed and there is no menu to
  // change it.
  QVERIFY(!visibleChild<QWidget>(page, "targetMenu"));
  page->editor()->state().stat.set(false);
  click(namedButton(page, "done"));
  QTRY_COMPARE(refresh.value(), qint64(2));
  // sw1 is still first, although it was changed last; the entry is changed in place and not
  // removed and added again.
  QCOMPARE(json::writeQ(actions), QString(R"({"sw1":{"stat":"off"},"lk1":{"lock":"open"},"grp1":{"stat":"off"}})"));
}

void TstInterlockPages::actionLines_data() {
  // `lines` are written as "label=value" with word keys on both sides, and the test translates
  // them. Values that start with "0x" and "--" stand for themselves.
  QTest::addColumn<QString>("entry");
  QTest::addColumn<QString>("target");  // a point record, or "group" / "group rc_off"
  QTest::addColumn<QStringList>("lines");
  const QString light = R"({"name":"Lights","type":"Rgbw"})";
  // 8453888 is 0x0080FF00. The line shows its upper 24 bits, 0x0080FF, and leaves out the lowest
  // byte.
  QTest::newRow("colour") << R"({"rgbw":8453888})" << light << QStringList{"rgbw=0x0080FF"};
  QTest::newRow("setback off, point") << R"({"sb_csp":"--"})"
                                      << R"({"name":"AC","type":"Ac"})" << QStringList{"sb_csp=--"};
  QTest::newRow("setback off, group") << R"({"sb_csp":"--"})"
                                      << "group" << QStringList{"sb_csp=--"};
  // "rop_proh" alone decides: it is true, so the one line says "enable". The other three
  // prohibitions are dropped, and "notify" gives no line.
  QTest::newRow("single prohibition switch")
      << R"({"rop_proh":true,"rsp_proh":true,"rmode_proh":false,"rfan_proh":true,"notify":true})"
      << R"({"name":"AC","type":"Ac","rc_sproh":true})" << QStringList{"rc_proh=enable"};
  // "rop_proh" is false, so the line says "disable" although "rsp_proh" is true.
  QTest::newRow("group without remote controllers") << R"({"rop_proh":false,"rsp_proh":true})"
                                                    << "group rc_off" << QStringList{"rc_proh=disable"};
}

void TstInterlockPages::actionLines() {
  QFETCH(QString, entry);
  QFETCH(QString, target);
  QFETCH(QStringList, lines);
  const bj::object e = *json::parseObject(json::toStd(entry));
  // Filled by groupLines or pointLines, which take plain JSON and words, so this test needs
  // neither a rig nor a page.
  std::vector<InterlockText::Line> made;
  if (target.startsWith("group")) {
    const bool rcOff = target.endsWith("rc_off");
    bj::object shown = e;
    // The reduction comes first, on a copy, because the line functions are handed an entry that
    // holds no more than the single prohibition.
    if (rcOff) ActionState::dropSingleProhibitions(shown);
    made = InterlockText::groupLines(shown, rcOff);
  } else {
    const bj::object p = *json::parseObject(json::toStd(target));
    const bool single = json::isTrue(p, "rc_sproh");
    bj::object shown = e;
    if (single) ActionState::dropSingleProhibitions(shown);
    made = InterlockText::pointLines(shown, p);
  }
  QStringList shown;
  // A code's value keeps its x a letter on screen with a mark that is not part of the text.
  for (const auto& l : made)
    shown << l.label + "=" + (l.icon.isEmpty() ? QString(l.value).remove(QChar(0x200C)) : l.icon);
  QStringList expected;
  for (const QString& l : lines) {
    // "rc_proh=enable" gives the label "rc_proh" and the value "enable", each replaced by its
    // word. section('=', 1) takes the whole rest, so a value could contain "=" itself.
    const QString label = l.section('=', 0, 0);
    const QString value = l.section('=', 1);
    expected << rsys().getWord(label) + "=" + (value.startsWith("0x") || value == "--" ? value : rsys().getWord(value));
  }
  QCOMPARE(shown, expected);
}

void TstInterlockPages::conditionSummaries_data() {
  QTest::addColumn<QString>("condition");
  QTest::addColumn<QString>("summary");  // "-" for none
  // The fixed number gets one decimal and the point's unit: 22 becomes "22.0°C".
  QTest::newRow("fixed temperature") << R"({"mp":"v1","type":"value","condition":">","value":{"fix":22}})"
                                     << "Value > 22.0°C";
  // A compared point is shown by its name, and the offset follows with "+" and a unit, here "5
  // ppm" without a decimal.
  QTest::newRow("compared percent") << R"({"mp":"v2","type":"value","condition":"<","value":{"mp":"v3","ofset":5}})"
                                    << "Value < CO2 meeting A + 5 ppm";
  QTest::newRow("chiller water") << R"({"mp":"ch1","type":"rt","condition":"<","value":{"fix":7.5}})"
                                 << "Water temperature < 7.5°C";
  // No label before the sign for this state, and the value "on" is written with the word that fits
  // the point, "Occupied".
  QTest::newRow("occupied") << R"({"mp":"oc1","type":"stat","condition":"=","value":{"fix":"on"}})"
                            << "= Occupied";
  QTest::newRow("alert cleared") << R"({"mp":"al1","type":"alert","condition":"!=","value":{"fix":false}})"
                                 << "Alert != Clear";
  // The empty summary is a result of its own: the condition is complete but has nothing to say
  // after its type. It differs from "-", where there is no summary at all.
  QTest::newRow("status alone") << R"({"mp":"sel1","type":"status","condition":"","value":{}})"
                                << "";
  // Without a value there is nothing to write behind the sign, so the result is none and not half
  // a line.
  QTest::newRow("value missing") << R"({"mp":"v1","type":"value","condition":">"})"
                                 << "-";
  QTest::newRow("fix not a number") << R"({"mp":"v1","type":"value","condition":">","value":{"fix":"hot"}})"
                                    << "-";
  QTest::newRow("unknown point") << R"({"mp":"nope","type":"stat","condition":"=","value":{"fix":"on"}})"
                                 << "-";
}

void TstInterlockPages::conditionSummaries() {
  QFETCH(QString, condition);
  QFETCH(QString, summary);
  InterlockRig rig(22, g_next++);
  QVERIFY(rig.start({900, 720}));
  ZelmoController* c = rig.conn.get();
  // The second argument looks up a point's record by id, which is how names and units get into the
  // text; for an unknown id the summary is none.
  const auto made = InterlockText::conditionSummary(*json::parseObject(json::toStd(condition)),
                                                    [c](const QString& id) { return c->model().pointData(id); });
  if (summary == "-") {
    QVERIFY(!made);
    return;
  }
  QVERIFY(made);
  // Compared after the check above, so an empty summary is told apart from none.
  QCOMPARE(*made, summary);
}

// ---- emergency stop ---------------------------------------------------------------------------

void TstInterlockPages::newEmergencyStop() {
  // A point can be the input signal or a target, not both, and the two lists of choices follow
  // each other while the user chooses. The test moves the signal from ac7 to st2 to see ac7 come
  // back.
  InterlockRig rig(22, g_next++);
  QVERIFY(rig.start());
  auto* list = rig.show(new EmergencyStopPage);
  waitLoaded(list);
  QTRY_VERIFY(!list->pointList.empty());
  click(namedButton(list, "addButton"));
  auto* editor = rig.top<ModifyEmergencyStopPage>();
  QVERIFY(editor);
  // Points of the stored program are offered neither as input signal nor as target.
  QVERIFY(!editor->triggerChoices().contains("st1") && !editor->targetChoices().contains("ac1"));
  type(editor, "programName", "Gas stop");
  // A first choice that is given up later; while it stands, ac7 is missing from the targets.
  editor->trigger.set("ac7");
  settle();
  QVERIFY(!editor->targetChoices().contains("ac7"));
  click(namedButton(editor, "addTarget"));
  auto* sheet = sheetPage<MultiSelection>(rig.root.get());
  QVERIFY(sheet);
  // The row is worked out from the current choices just before each tap, so it does not depend on
  // a fixed position. ac6 is tapped before ac5 on purpose: the stored order below is ac5, ac6,
  // that of the list and not of the taps.
  tapRow(sheet, rowOf(editor->targetChoices(), "ac6"));
  tapRow(sheet, rowOf(editor->targetChoices(), "ac5"));
  // A target leaves the input-signal choices.
  QVERIFY(!editor->triggerChoices().contains("ac5"));
  // Changed while the target sheet is still open; the choices have to follow all the same.
  editor->trigger.set("st2");
  settle();
  QVERIFY(editor->targetChoices().contains("ac7"));
  Navigator::pop(sheet);
  settle();
  click(namedButton(editor, "save"));
  QTRY_VERIFY(dialogShows(rig.root.get(), "succeed"));
  // The id "em_2" comes from the site, and a new program starts switched off.
  QCOMPARE(rig.stored("em_stop", "em_2"),
           QString(R"({"name":"Gas stop","exec":false,"trigger":"st2","target":["ac5","ac6"]})"));
  QVERIFY(answerDialog(rig.root.get()));
  QTRY_VERIFY(visibleChild<ProgramTile>(list, "program_em_2"));
}

void TstInterlockPages::emergencyStopLimit() {
  InterlockRig rig(22, g_next++);
  QVERIFY(rig.start());
  // Together with es1 these make four programs, at which point the list refuses a further one; the
  // add button then leads to a dialog and no editor opens.
  for (const char* id : {"es2", "es3", "es4"})
    rig.section("em_stop")[id] = bj::object{{"name", id}, {"exec", false}, {"trigger", "sw3"}, {"target", bj::array{}}};
  auto* list = rig.show(new EmergencyStopPage);
  waitLoaded(list);
  click(namedButton(list, "addButton"));
  QTRY_VERIFY(dialogShows(rig.root.get(), "em_stop_max_limit"));
  QVERIFY(answerDialog(rig.root.get()));
  QVERIFY(rsys().pageController.pages().empty());
}

// A stored target the editor cannot offer (a ventilation unit, a point the site no longer
// lists) is listed with the others, kept by a save, and gone once the user removes it.
void TstInterlockPages::emergencyStopListsEveryStoredTarget() {
  InterlockRig rig(22, g_next++);
  QVERIFY(rig.start());
  // One target the editor offers, one of a kind it does not offer, and one the site does not list.
  rig.section("em_stop")["es1"].as_object()["target"] = bj::array{"ac1", "hrv1", "gone9"};
  auto* list = rig.show(new EmergencyStopPage);
  waitLoaded(list);
  QTRY_VERIFY(!list->pointList.empty());
  list->openEditor("es1");
  auto* editor = rig.top<ModifyEmergencyStopPage>();
  QVERIFY(editor);
  QCOMPARE(editor->hiddenTargets(), QStringList({"hrv1", "gone9"}));
  QVERIFY(visibleChild<QWidget>(editor, "target_ac1"));
  QWidget* hrv = visibleChild<QWidget>(editor, "hiddenTarget_hrv1");
  QWidget* gone = visibleChild<QWidget>(editor, "hiddenTarget_gone9");
  QVERIFY(hrv && gone);
  // Gathers what a tile shows from its text buttons and its labels, joined with "|", so a check
  // does not depend on which widget carries a word.
  const auto texts = [](QWidget* tile) {
    QStringList out;
    for (auto* b : tile->findChildren<ZelmoTextButton*>()) out << b->labelKey();
    for (auto* l : tile->findChildren<QLabel*>()) out << l->text();
    return out.join('|');
  };
  QVERIFY2(texts(hrv).contains("Ventilation 1F") && texts(hrv).contains(rsys().getWord("target_not_offered")),
           qPrintable(texts(hrv)));
  QVERIFY2(texts(gone).contains(rsys().getWord("unknown_target")) && texts(gone).contains("gone9"),
           qPrintable(texts(gone)));
  // A save keeps them.
  click(namedButton(editor, "save"));
  QTRY_VERIFY(dialogShows(rig.root.get(), "succeed"));
  QCOMPARE(rig.stored("em_stop", "es1"),
           QString(R"({"name":"Fire stop","exec":true,"trigger":"st1","target":["ac1","hrv1","gone9"]})"));
  QVERIFY(answerDialog(rig.root.get()));
  // The save makes the list read again; the editor is opened once that has ended and es1 is back,
  // so that it starts from the saved program.
  QTRY_VERIFY(list->load.value() == int(ProgramListPage::Load::Done) && list->programs.contains("es1"));
  list->openEditor("es1");
  editor = rig.top<ModifyEmergencyStopPage>();
  QVERIFY(editor);
  // Removing asks first; "cancel" keeps the target.
  click(namedButton(visibleChild<QWidget>(editor, "hiddenTarget_hrv1"), "deleteItem"));
  QTRY_VERIFY(deleteAsked(rig.root.get()));
  QVERIFY(answerDialog(rig.root.get(), "cancel"));
  QCOMPARE(editor->hiddenTargets(), QStringList({"hrv1", "gone9"}));
  // The button is looked up again, since the tile may have been built anew after the first
  // question.
  click(namedButton(visibleChild<QWidget>(editor, "hiddenTarget_hrv1"), "deleteItem"));
  QTRY_VERIFY(deleteAsked(rig.root.get()));
  QVERIFY(answerDialog(rig.root.get()));
  QTRY_VERIFY(!visibleChild<QWidget>(editor, "hiddenTarget_hrv1"));
  QCOMPARE(editor->hiddenTargets(), QStringList({"gone9"}));
  click(namedButton(editor, "save"));
  QTRY_VERIFY(dialogShows(rig.root.get(), "succeed"));
  // The order of the remaining targets is unchanged, and hrv1 alone is missing.
  QCOMPARE(rig.stored("em_stop", "es1"),
           QString(R"({"name":"Fire stop","exec":true,"trigger":"st1","target":["ac1","gone9"]})"));
  QVERIFY(answerDialog(rig.root.get()));
}

void TstInterlockPages::emergencyStopRefusals_data() {
  QTest::addColumn<QString>("program");  // "" for a new program
  QTest::addColumn<QString>("name");
  QTest::addColumn<QString>("trigger");  // "-" keeps the stored one
  QTest::addColumn<bool>("target");      // "ac5" chosen as a target
  QTest::addColumn<QString>("failing");  // the command the site refuses once
  QTest::addColumn<QString>("word");
  QTest::newRow("no name") << ""
                           << ""
                           << "st2" << true << ""
                           << "no_name";
  QTest::newRow("no input signal") << ""
                                   << "Gas"
                                   << "" << true << ""
                                   << "no_input_signal";
  QTest::newRow("no target") << ""
                             << "Gas"
                             << "st2" << false << ""
                             << "no_target";
  QTest::newRow("name of a program") << ""
                                     << "Fire stop"
                                     << "st2" << true << ""
                                     << "same_name";
  // Names are compared without regard to capitals.
  QTest::newRow("name of a program in capitals") << ""
                                                 << "FIRE STOP"
                                                 << "st2" << true << ""
                                                 << "same_name";
  // Blanks at the ends are ignored and two inside count as one, so " Fire  stop " is the same name
  // as "Fire stop".
  QTest::newRow("name of a program with blanks") << ""
                                                 << " Fire  stop "
                                                 << "st2" << true << ""
                                                 << "same_name";
  // es1 would be renamed to "other ", which matches "Other" of es2 once case and the blank are set
  // aside.
  QTest::newRow("another's name in other case") << "es1"
                                                << "other "
                                                << "-" << false << ""
                                                << "same_name";
  // The entries are in order here, so the request goes out and it is the site that says no.
  QTest::newRow("add refused") << ""
                               << "Gas"
                               << "st2" << true << "add_program"
                               << "set_fail";
  // The stored signal is changed to "gone9" in the test. A signal the site does not list counts as
  // none, although the program carries an id.
  QTest::newRow("input signal gone") << "es1"
                                     << "Fire stop B"
                                     << "-" << false << ""
                                     << "no_input_signal";
  QTest::newRow("name of another program") << "es1"
                                           << "Other"
                                           << "-" << false << ""
                                           << "same_name";
  QTest::newRow("modify refused") << "es1"
                                  << "Fire stop B"
                                  << "-" << false << "modify_program"
                                  << "set_fail";
}

// A refused save shows its word, sends nothing the site keeps, and leaves the editor open with its edits.
void TstInterlockPages::emergencyStopRefusals() {
  QFETCH(QString, program);
  QFETCH(QString, name);
  QFETCH(QString, trigger);
  QFETCH(bool, target);
  QFETCH(QString, failing);
  QFETCH(QString, word);
  InterlockRig rig(22, g_next++);
  QVERIFY(rig.start());
  // A second program, needed by the rows in which es1 takes another program's name.
  rig.section("em_stop")["es2"] =
      bj::object{{"name", "Other"}, {"exec", false}, {"trigger", "sw3"}, {"target", bj::array{}}};
  if (QTest::currentDataTag() == QByteArray("input signal gone"))
    rig.section("em_stop")["es1"].as_object()["trigger"] = "gone9";
  // Taken after the site has been prepared and before the page opens, so the comparison at the end
  // shows what the save did and nothing else.
  const QString before = json::writeQ(rig.section("em_stop"));
  auto* list = rig.show(new EmergencyStopPage);
  waitLoaded(list);
  QTRY_VERIFY(!list->pointList.empty());
  if (program.isEmpty())
    click(namedButton(list, "addButton"));
  else
    list->openEditor(program);
  auto* editor = rig.top<ModifyEmergencyStopPage>();
  QVERIFY(editor);
  // Emptied first because type() adds to what is there; es1 would otherwise end up with "Fire
  // stopFire stop B".
  visibleChild<ZelmoTextInput>(editor, "programName")->editor()->clear();
  type(editor, "programName", name);
  if (trigger != "-") editor->trigger.set(trigger);
  if (target) {
    // Changed on a copy and set as a whole, so the holder notices the change.
    SelectionMap selection = editor->targetSelection.value();
    selection["ac5"] = true;
    editor->targetSelection.set(selection);
  }
  settle();
  if (!failing.isEmpty()) rig.site.sim().model().failOnce(failing, Failure::Refuse);
  click(namedButton(editor, "save"));
  QTRY_VERIFY(dialogShows(rig.root.get(), word));
  QVERIFY(answerDialog(rig.root.get()));
  // The whole section is compared, so an added program would be found as well as a changed one.
  QCOMPARE(json::writeQ(rig.section("em_stop")), before);
  QCOMPARE(rig.top<ModifyEmergencyStopPage>(), editor);
  // The name stays as it was typed, blanks and capitals included; the comparison with other names
  // does not rewrite it.
  QCOMPARE(editor->name.value(), name);
  QVERIFY(!editor->isWaiting);
}

// ---- changeover -------------------------------------------------------------------------------

void TstInterlockPages::newChangeoverInVoteMode() {
  InterlockRig rig(22, g_next++);
  // ac3 is marked as leading the changeover and ac2 as not leading. ac3 is then the second of the
  // candidates, which is the row whose icon is expected in the active colour.
  rig.section("points")["ac3"].as_object()["ch_master"] = true;
  rig.section("points")["ac2"].as_object()["ch_master"] = false;
  QVERIFY(rig.start());
  auto* list = rig.show(new AutomaticChangeoverPage);
  waitLoaded(list);
  click(namedButton(list, "addButton"));
  auto* editor = rig.top<ModifyChangeoverPage>();
  QVERIFY(editor);
  // "Ac" points of no other program, in point-list order.
  QCOMPARE(editor->candidates(), QStringList({"ac2", "ac3", "ac6", "ac7", "ac8", "iaq_ac1"}));
  type(editor, "programName", "2F");
  // Saved with a name but without a member first, to see the refusal; the same editor then goes on
  // to the full program.
  click(namedButton(editor, "save"));
  QTRY_VERIFY(dialogShows(rig.root.get(), "no_device"));
  QVERIFY(answerDialog(rig.root.get()));
  editor->mode.set("vote");
  settle();
  click(namedButton(editor, "addMember"));
  auto* sheet = sheetPage<MultiSelection>(rig.root.get());
  QVERIFY(sheet);
  // The unit that leads the changeover has its icon in the active colour.
  QList<QColor> iconColors;
  // Rows 0 to 2 are ac2, ac3 and ac6, the first three candidates, so the middle colour belongs to
  // ac3.
  for (int row = 0; row < 3; ++row)
    iconColors << sheet->view()->model()->index(row, 0).data(MultiSelection::IconColorRole).value<QColor>();
  QCOMPARE(iconColors, QList<QColor>({ZelmoColors::fontBlack, ZelmoColors::active, ZelmoColors::fontBlack}));
  // Tapped in reverse, ac3 and then ac2; the members still stand in the order of the candidates.
  tapRow(sheet, 1);
  tapRow(sheet, 0);
  Navigator::pop(sheet);
  settle();
  QCOMPARE(editor->members, QStringList({"ac2", "ac3"}));
  // ac3 gets weight 3, while ac2 is left alone and is stored with 1.
  editor->setWeight("ac3", 3);
  settle();
  QVERIFY(visibleChild<QWidget>(editor, "member_ac3"));
  click(namedButton(editor, "save"));
  QTRY_VERIFY(dialogShows(rig.root.get(), "succeed"));
  // The site names the program "cha2". Apart from name, members, mode and weight the record shows
  // the editor's defaults: switched off, a guard timer of 15, no target, "diff" 0.75 and "hodiff"
  // 2.
  QCOMPARE(rig.stored("changeover", "cha2"),
           QString(R"({"enable":false,"name":"2F","guard_timer":15,"points":["ac2","ac3"],"mode":"vote",)"
                   R"("target":"","heat_override":false,"diff":0.75,"hodiff":2,"weight":{"ac2":1,"ac3":3}})"));
  QVERIFY(answerDialog(rig.root.get()));
  QTRY_VERIFY(rsys().pageController.pages().empty());
}

void TstInterlockPages::pickedChoiceKeepsItsSelector_data() {
  QTest::addColumn<QString>("editor");
  QTest::newRow("emergency-stop input signal") << "em_stop";
  QTest::newRow("changeover weight") << "changeover";
}

// Choosing a value must not rebuild the selector it was chosen in. The test notes the widget,
// changes the value and asks for the widget of that name again: it has to be the same object.
void TstInterlockPages::pickedChoiceKeepsItsSelector() {
  QFETCH(QString, editor);
  InterlockRig rig(22, g_next++);
  QVERIFY(rig.start());
  if (editor == "em_stop") {
    auto* list = rig.show(new EmergencyStopPage);
    waitLoaded(list);
    QTRY_VERIFY(!list->pointList.empty());
    list->openEditor("es1");
    auto* page = rig.top<ModifyEmergencyStopPage>();
    QVERIFY(page);
    // A guarded pointer turns null if the menu is deleted, so a new menu that happens to get the
    // old address is not mistaken for it.
    QPointer<QWidget> menu = visibleChild<QWidget>(page, "triggerMenu");
    QVERIFY(menu);
    page->trigger.set("st2");
    settle();
    QCOMPARE(visibleChild<QWidget>(page, "triggerMenu"), menu.data());
  } else {
    auto* list = rig.show(new AutomaticChangeoverPage);
    waitLoaded(list);
    list->openEditor("co1");
    auto* page = rig.top<ModifyChangeoverPage>();
    QVERIFY(page);
    // Changing the mode may rebuild the form, so it comes first and the two selectors are noted
    // after it; it is the weight alone that must leave them in place.
    page->mode.set("vote");
    settle();
    QPointer<QWidget> weight = visibleChild<QWidget>(page, "weight_ac4");
    QPointer<QWidget> mode = visibleChild<QWidget>(page, "modeSelector");
    QVERIFY(weight && mode);
    page->setWeight("ac4", 3);
    settle();
    QCOMPARE(visibleChild<QWidget>(page, "weight_ac4"), weight.data());
    QCOMPARE(visibleChild<QWidget>(page, "modeSelector"), mode.data());
    // The new weight has reached the page and is held as a number, so the selectors were not kept
    // merely because nothing had changed.
    QCOMPARE(page->weights.at("ac4"), bj::value(3));
  }
}

ZELMO_TEST_MAIN(TstInterlockPages)

}  // namespace tst_interlock_pages

#include "tst_interlock_pages.moc"
