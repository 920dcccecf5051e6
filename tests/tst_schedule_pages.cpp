// The schedule pages end to end against the simulated site, driven as a user drives them:
// programs created, edited, enabled and deleted from the list; day patterns with several
// timed entries; what the site stores compared as JSON text, member order included; the
// refusals of the site leaving the site and the user's edits as they were.
#include "support/test_main.h"
#include <QApplication>
#include <QLabel>
#include <QTemporaryDir>

#include "ZelmoLib/api/model_reads.h"
#include "ZelmoPage/schedules/modify_action_page.h"
#include "ZelmoPage/schedules/modify_schedule_action_page.h"
#include "ZelmoPage/schedules/modify_schedule_page.h"
#include "ZelmoPage/schedules/schedule_action_settings_page.h"
#include "ZelmoPage/schedules/schedule_settings_page.h"
#include "ZelmoPage/shell/page_table.h"
#include "ZelmoWidget/kit/buttons.h"
#include "ZelmoWidget/kit/expand_switch_tile.h"
#include "ZelmoWidget/kit/std_switch.h"
#include "ZelmoWidget/scenes/operation_panel.h"
#include "ZelmoWidget/schedules/schedule_action_tile.h"
#include "ZelmoWidget/schedules/schedule_rows.h"
#include "equip_page_support.h"
#include "schedule_rig.h"

namespace tst_schedule_pages {

using namespace zelmo;
using namespace zelmo::test;
using fixtures::SimulatedSite;
using Failure = sim::SiteModel::Failure;
namespace bj = boost::json;

namespace {

int nextAddress = 2;

ScheduleSettingsPage* openList(ScheduleRig& rig) {
  auto* page = new ScheduleSettingsPage;
  rig.root->setScreen(page);
  settle();
  waitUntil([page] { return page->load.value() == int(ScheduleSettingsPage::Load::Done); });
  settle();
  return page;
}

// The editor must open here, so each step waits as long as a loaded machine may need.
ModifySchedulePage* openEditor(ScheduleRig& rig, const QString& tile) {
  QWidget* root = rig.root.get();
  if (!QTest::qWaitFor([&] { return visibleChild<QWidget>(root, tile) != nullptr; }, kWaitMs)) return nullptr;
  clickWithoutSettling(visibleChild<QWidget>(root, tile));
  ModifySchedulePage* editor = nullptr;
  if (!QTest::qWaitFor([&] { return (editor = visibleChild<ModifySchedulePage>(root)) != nullptr; }, kWaitMs))
    return nullptr;
  // The callers check what the load left (edit mode, fields), so its end is not asserted here.
  (void)QTest::qWaitFor([&] { return editor->load.value() != int(ModifySchedulePage::Load::Running); }, kWaitMs);
  settle();
  return editor;
}

// Taps the save (or delete) button named `button` and accepts the question it asks.
bool saveConfirmed(ScheduleRig& rig, QWidget* page, const QString& button) {
  if (!clickNamed(page, button)) return false;
  settle();
  return answerDialog(rig.root.get());
}

// Opens the pattern list from the schedule list and, given an id, chooses that pattern;
// none when a step does not show.
ScheduleActionSettingsPage* openPatterns(ScheduleRig& rig, ScheduleSettingsPage* list, const QString& pattern = {}) {
  if (!clickNamed(list, "act_set")) return nullptr;
  auto* page = waitForPage<ScheduleActionSettingsPage>(rig.root.get());
  if (!page || !waitFor(page, "patternMenu")) return nullptr;
  if (pattern.isEmpty()) return page;
  if (!choose(page, "patternMenu", pattern)) return nullptr;
  waitUntil([page] { return page->patternEditor() && page->patternEditor()->isVisible(); });
  return page->patternEditor() ? page : nullptr;
}

QString labelOf(QWidget* in, const QString& rowName) {
  auto* row = visibleChild<NameRow>(in, rowName);
  return row ? row->label()->text() : QString();
}

// Switches a tile's include on and taps the two-state button inside it `taps` times.
void includeState(QWidget* in, const QString& row, int taps) {
  auto* tile = waitFor<ExpandSwitchTile>(in, row);
  QVERIFY(tile);
  auto* sw = tile->findChild<StdSwitch*>();
  QVERIFY(sw);
  if (!sw->value()) clickWithoutSettling(sw);
  tile->setExpanded(true);
  settle();
  auto* button = tile->findChild<OperationStateButton*>();
  QVERIFY(button);
  for (int i = 0; i < taps; ++i) clickWithoutSettling(button->button());
  settle();
}

}  // namespace

class TstSchedulePages : public QObject {
  Q_OBJECT
 private Q_SLOTS:
  void initTestCase();
  void cleanup() { settle(); }

  void programCreatedEnabledEditedDeleted();
  void programEditorChecks_data();
  void programEditorChecks();
  void namesShownAsTheyAre();
  void enableRefusedShowsStoredSwitch();
  void saveSendsExecStoredNow();
  void storedExecNotABoolean_data();
  void storedExecNotABoolean();
  void targetsNoLongerOfferedKept_data();
  void targetsNoLongerOfferedKept();
  void programSaveRefusedKeepsEdits_data();
  void programSaveRefusedKeepsEdits();
  void patternWithSeveralEntries();
  void patternEditKeepsUnknownKeys();
  void storedCoolingSetPointShownAndKept_data();
  void storedCoolingSetPointShownAndKept();
  void patternDeletedAndRefused();
  void programTimesFollowPatternSaves_data();
  void programTimesFollowPatternSaves();
  void patternAddRefusedKeepsEntries();
  void calendarEntryOpensCalendarPage();
  void programNameTaken_data();
  void programNameTaken();
  void newProgramTakesTheKeyboard();
  void waysOutOfAnEditedProgramAsk_data();
  void waysOutOfAnEditedProgramAsk();

 private:
  std::unique_ptr<QTemporaryDir> m_env;
};

void TstSchedulePages::initTestCase() {
  m_env = SimulatedSite::prepareProcess("schedule-pages", scheduleAddress(1));
  QVERIFY(test::await(rsys().load()));
}

// A weekday program for a group with a holiday calendar: made in the editor, listed off,
// switched on, edited, shown the same after a new login, and deleted.
void TstSchedulePages::programCreatedEnabledEditedDeleted() {
  ScheduleRig rig(scheduleAddress(nextAddress++));
  QVERIFY(rig.start());
  auto* list = openList(rig);
  QVERIFY(clickNamed(list, "addProgram"));
  auto* editor = waitForPage<ModifySchedulePage>(rig.root.get());
  QVERIFY(editor);
  QTRY_VERIFY(editor->load.value() == int(ModifySchedulePage::Load::Done));
  settle();
  typeInto(editor, "programName", "Weekdays");
  QVERIFY(clickWhenShown(editor, "addTarget"));
  QVERIFY(tickInSheet(rig.root.get(), "targetChoices", {"grp1"}));
  QCOMPARE(labelOf(editor, "target_grp1"), rig.conn->model().groupData("grp1").at("name").as_string().c_str());
  for (int day = 1; day <= 5; ++day) QVERIFY(choose(editor, QString("day_%1").arg(day), "pat1"));
  QVERIFY(clickNamed(editor, "addCalendar"));
  QVERIFY(tickInSheet(rig.root.get(), "calendarChoices", {"cal1"}));
  QVERIFY(choose(editor, "calendarPattern_cal1", "pat2"));
  QVERIFY(saveConfirmed(rig, editor, "save"));  // conf_save
  QTRY_VERIFY(dialogShows(rig.root.get(), "succeed"));
  const QString saved = R"({"name":"Weekdays","exec":false,"target":["grp1"],)"
                        R"("action":{"pat2":{"exec_cal":["cal1"]},"pat1":{"exec_dow":[1,2,3,4,5],"exec_cal":[]}}})";
  QCOMPARE(rig.stored("program", "prog2"), saved);
  QVERIFY(answerDialog(rig.root.get()));
  // Listed after the first program, switched off.
  QVERIFY(waitFor(list, "program_prog2"));
  auto* sw = waitFor<StdSwitch>(list, "enable_prog2");
  QVERIFY(sw && !sw->value());
  // The answer rereads the list; the new login below must not cut that read.
  QVERIFY(reloadsAfter(list, [&] { clickWithoutSettling(sw); }));
  QTRY_COMPARE(rig.stored("program", "prog2").contains(R"("exec":true)"), true);
  QTRY_VERIFY(visibleChild<StdSwitch>(list, "enable_prog2") && visibleChild<StdSwitch>(list, "enable_prog2")->value());
  QCOMPARE(dialogText(rig.root.get()), QString());

  // A new login shows the saved program as it was saved.
  QVERIFY(rig.logIn());
  editor = openEditor(rig, "program_prog2");
  QVERIFY(editor && editor->isEditMode());
  QCOMPARE(editor->programName.value(), "Weekdays");
  QCOMPARE(editor->targets(), QStringList({"grp1"}));
  QCOMPARE(json::writeQ(editor->runRules().build()),
           QString(R"({"pat2":{"exec_cal":["cal1"]},"pat1":{"exec_dow":[1,2,3,4,5],"exec_cal":[]}})"));
  QCOMPARE(labelOf(editor, "calendar_cal1"), "Public holidays");

  // Edited: Saturday joins, the calendar goes; the stored switch stays on.
  QVERIFY(choose(editor, "day_6", "pat2"));
  QVERIFY(clickNamed(editor, "addCalendar"));
  QVERIFY(tickInSheet(rig.root.get(), "calendarChoices", {"cal1"}));
  QVERIFY(!visibleChild<QWidget>(editor, "calendar_cal1"));
  QVERIFY(saveConfirmed(rig, editor, "save"));
  QTRY_VERIFY(dialogShows(rig.root.get(), "succeed"));
  QCOMPARE(
      rig.stored("program", "prog2"),
      QString(R"({"name":"Weekdays","exec":true,"target":["grp1"],)"
              R"("action":{"pat1":{"exec_dow":[1,2,3,4,5],"exec_cal":[]},"pat2":{"exec_dow":[6],"exec_cal":[]}}})"));
  QVERIFY(answerDialog(rig.root.get()));

  // Deleted.
  editor = openEditor(rig, "program_prog2");
  QVERIFY(editor);
  QVERIFY(saveConfirmed(rig, editor, "delete"));  // conf_del
  QTRY_VERIFY(dialogShows(rig.root.get(), "succeed"));
  QCOMPARE(rig.stored("program", "prog2"), QString());
  QVERIFY(answerDialog(rig.root.get()));
  // (the list shows the reading before until it has read the programs again)
  QTRY_VERIFY(!visibleChild<QWidget>(list, "program_prog2"));
  QVERIFY(visibleChild<QWidget>(list, "program_prog1"));
}

// What the editor refuses before it asks, and what a declined question leaves.
void TstSchedulePages::programEditorChecks_data() {
  QTest::addColumn<QString>("name");
  QTest::addColumn<bool>("target");
  QTest::addColumn<QString>("monday");
  QTest::addColumn<bool>("calendar");
  QTest::addColumn<QString>("word");  // the error shown, or "conf_save"

  QTest::newRow("no name") << "" << true << "pat1" << false << "no_name";
  QTest::newRow("no target") << "Night" << false << "pat1" << false << "no_target";
  QTest::newRow("no weekday, no calendar") << "Night" << true << "" << false << "no_action";
  QTest::newRow("calendar without pattern is an action") << "Night" << true << "" << true << "conf_save";
  QTest::newRow("blanks are no name") << "   " << true << "pat1" << false << "no_name";
}

void TstSchedulePages::programEditorChecks() {
  QFETCH(QString, name);
  QFETCH(bool, target);
  QFETCH(QString, monday);
  QFETCH(bool, calendar);
  QFETCH(QString, word);
  ScheduleRig rig(scheduleAddress(nextAddress++));
  QVERIFY(rig.start());
  auto* list = openList(rig);
  QVERIFY(clickNamed(list, "addProgram"));
  auto* editor = waitForPage<ModifySchedulePage>(rig.root.get());
  QTRY_VERIFY(editor->load.value() == int(ModifySchedulePage::Load::Done));
  settle();
  if (!name.isEmpty()) typeInto(editor, "programName", name);
  if (target) {
    QVERIFY(clickWhenShown(editor, "addTarget"));
    QVERIFY(tickInSheet(rig.root.get(), "targetChoices", {"ac1"}));
  }
  if (!monday.isEmpty()) QVERIFY(choose(editor, "day_1", monday));
  if (calendar) {
    QVERIFY(clickNamed(editor, "addCalendar"));
    QVERIFY(tickInSheet(rig.root.get(), "calendarChoices", {"cal1"}));
  }
  const QString before = json::writeQ(rig.schedule("program"));
  QVERIFY(clickNamed(editor, "save"));
  settle();
  QVERIFY(dialogShows(rig.root.get(), word));
  if (word == "conf_save") {
    QVERIFY(answerDialog(rig.root.get(), "cancel"));
    QCOMPARE(json::writeQ(rig.schedule("program")), before);
    // Declined: nothing sent, the page as it was; asked again and accepted, it saves.
    QVERIFY(clickNamed(editor, "save"));
    settle();
    QVERIFY(answerDialog(rig.root.get()));
    QTRY_VERIFY(dialogShows(rig.root.get(), "succeed"));
    const QString expected =
        calendar ? R"({"name":"Night","exec":false,"target":["ac1"],"action":{"":{"exec_cal":["cal1"]}}})"
                 : R"({"name":"   ","exec":false,"target":["ac1"],"action":{"pat1":{"exec_dow":[1],"exec_cal":[]}}})";
    QCOMPARE(rig.stored("program", "prog2"), QString(expected));
  } else {
    QVERIFY(answerDialog(rig.root.get()));
    QCOMPARE(json::writeQ(rig.schedule("program")), before);
    QCOMPARE(editor->programName.value(), name);
  }
}

// Names from the controller are shown as they are, also when they equal a word key.
void TstSchedulePages::namesShownAsTheyAre() {
  ScheduleRig rig(scheduleAddress(nextAddress++));
  rig.schedule("program")["prog1"].as_object()["name"] = "delete";
  rig.schedule("pattern")["pat1"].as_object()["name"] = "save";
  rig.schedule("calendar")["cal1"].as_object()["name"] = "name";
  QVERIFY(rig.start({1280, 720}));
  auto* list = openList(rig);
  QVERIFY(rsys().getWord("delete") != "delete");
  QCOMPARE(labelOf(list, "program_prog1"), "delete");
  // When the program runs shows on the list, each pattern's days and calendars and times.
  auto* times = visibleChild<QLabel>(list, "times_prog1");
  QVERIFY(times);
  const auto w = [](const char* key) { return rsys().getWord(QString::fromLatin1(key)); };
  QCOMPARE(times->text(), QStringList({w("s_mon"), w("s_tue"), w("s_wed"), w("s_thu"), w("s_fri")}).join(", ") +
                              ": 08:00, 18:30\nname: 00:00");
  auto* editor = openEditor(rig, "program_prog1");
  QVERIFY(editor);
  QCOMPARE(visibleChild<ZelmoPopupMenu>(editor, "day_1")->shownText(), "save");
  QCOMPARE(labelOf(editor, "calendar_cal1"), "name");
  // The demo's program names each of its targets by its name, the chiller plant too.
  QCOMPARE(labelOf(editor, "target_ch1"), "Chiller plant");
  QCOMPARE(visibleChild<ZelmoPopupMenu>(editor, "day_0")->shownText(), rsys().getWord("no_act"));
  QVERIFY(clickNamed(list, "act_set"));
  auto* patterns = waitForPage<ScheduleActionSettingsPage>(rig.root.get());
  QVERIFY(patterns);
  QVERIFY(choose(patterns, "patternMenu", "pat1"));
  QTRY_VERIFY(visibleChild<ZelmoPopupMenu>(patterns, "patternMenu"));
  QCOMPARE(visibleChild<ZelmoPopupMenu>(patterns, "patternMenu")->shownText(), "save");
}

void TstSchedulePages::enableRefusedShowsStoredSwitch() {
  ScheduleRig rig(scheduleAddress(nextAddress++));
  QVERIFY(rig.start());
  auto* list = openList(rig);
  const QString before = rig.stored("program", "prog1");
  rig.site.sim().model().failOnce("enable", Failure::Refuse);
  auto* sw = waitFor<StdSwitch>(list, "enable_prog1");
  QVERIFY(sw && sw->value());
  clickWithoutSettling(sw);
  QTRY_VERIFY(dialogShows(rig.root.get(), "set_fail"));
  QCOMPARE(rig.stored("program", "prog1"), before);
  QVERIFY(answerDialog(rig.root.get()));
  QTRY_VERIFY(visibleChild<StdSwitch>(list, "enable_prog1") && visibleChild<StdSwitch>(list, "enable_prog1")->value());
}

// The list's switch moved while the editor was open: the save keeps what the switch set.
void TstSchedulePages::saveSendsExecStoredNow() {
  ScheduleRig rig(scheduleAddress(nextAddress++));
  QVERIFY(rig.start());
  auto* list = openList(rig);
  auto* editor = openEditor(rig, "program_prog1");
  QVERIFY(editor);
  clickWithoutSettling(waitFor<StdSwitch>(list, "enable_prog1"));
  QTRY_VERIFY(rig.stored("program", "prog1").contains(R"("exec":false)"));
  QVERIFY(saveConfirmed(rig, editor, "save"));
  QTRY_VERIFY(dialogShows(rig.root.get(), "succeed"));
  QCOMPARE(rig.stored("program", "prog1"),
           QString(R"({"name":"Office hours","exec":false,"target":["ac2","ch1","sw1","grp1"],)"
                   R"("action":{"pat2":{"exec_cal":["cal1"]},"pat1":{"exec_dow":[1,2,3,4,5],"exec_cal":[]}}})"));
}

// A stored "exec" that is missing or not a boolean is off, as the list shows it: the save
// goes through with false.
void TstSchedulePages::storedExecNotABoolean_data() {
  QTest::addColumn<QString>("exec");  // JSON text; "" for none
  QTest::newRow("missing") << "";
  QTest::newRow("text") << R"("on")";
  QTest::newRow("number") << "1";
  QTest::newRow("null") << "null";
}

void TstSchedulePages::storedExecNotABoolean() {
  QFETCH(QString, exec);
  ScheduleRig rig(scheduleAddress(nextAddress++));
  bj::object& program = rig.schedule("program")["prog1"].as_object();
  if (exec.isEmpty())
    program.stable_erase("exec");
  else
    program["exec"] = bj::parse(json::toStd(exec));
  QVERIFY(rig.start({1280, 720}));
  openList(rig);
  auto* editor = openEditor(rig, "program_prog1");
  QVERIFY(editor);
  editor->programName.set("Office hours 2");
  QVERIFY(saveConfirmed(rig, editor, "save"));
  QTRY_VERIFY(dialogShows(rig.root.get(), "succeed"));
  QVERIFY2(rig.stored("program", "prog1").startsWith(R"({"name":"Office hours 2","exec":false,)"),
           qPrintable(rig.stored("program", "prog1")));
}

// Targets the program names that the editor does not offer (a refrigeration point, an id
// the site no longer has) are listed under their ids and saved unless unticked.
void TstSchedulePages::targetsNoLongerOfferedKept_data() {
  QTest::addColumn<bool>("untick");
  QTest::addColumn<QString>("stored");
  // The freezer may not be operated ("op_cap" false) and "gone7" is no longer listed.
  QTest::newRow("kept by a save that leaves them") << false << R"("target":["grp1","rf2","gone7"])";
  QTest::newRow("dropped once unticked") << true << R"("target":["grp1","gone7"])";
}

// Targets the program names that the editor does not offer show under their ids and stay
// through a save, unless the user unticks them.
void TstSchedulePages::targetsNoLongerOfferedKept() {
  QFETCH(bool, untick);
  QFETCH(QString, stored);
  ScheduleRig rig(scheduleAddress(nextAddress++));
  rig.schedule("program")["prog1"].as_object()["target"] = bj::array{"grp1", "rf2", "gone7"};
  QVERIFY(rig.start({1280, 720}));
  openList(rig);
  auto* editor = openEditor(rig, "program_prog1");
  QVERIFY(editor);
  QCOMPARE(labelOf(editor, "target_gone7"), "gone7");
  QCOMPARE(labelOf(editor, "target_rf2"), "rf2");
  if (untick) {
    QVERIFY(clickNamed(editor, "addTarget"));
    QVERIFY(tickInSheet(rig.root.get(), "targetChoices", {"rf2"}));
    QVERIFY(!visibleChild<QWidget>(editor, "target_rf2"));
  } else {
    typeInto(editor, "programName", "Renamed");
  }
  QVERIFY(saveConfirmed(rig, editor, "save"));
  QTRY_VERIFY(dialogShows(rig.root.get(), "succeed"));
  QVERIFY2(rig.stored("program", "prog1").contains(stored), qPrintable(rig.stored("program", "prog1")));
}

// A refused save, or one whose stored switch cannot be read first (said as nothing sent),
// sends nothing the site keeps and leaves the edits on the page for the next try.
void TstSchedulePages::programSaveRefusedKeepsEdits_data() {
  QTest::addColumn<QString>("failing");
  QTest::newRow("modify refused") << "modify_program";
  QTest::newRow("stored switch unreadable") << "get_program";
}

void TstSchedulePages::programSaveRefusedKeepsEdits() {
  QFETCH(QString, failing);
  ScheduleRig rig(scheduleAddress(nextAddress++));
  QVERIFY(rig.start());
  openList(rig);
  auto* editor = openEditor(rig, "program_prog1");
  QVERIFY(editor);
  typeInto(editor, "programName", "Renamed");
  QVERIFY(choose(editor, "day_0", "pat2"));
  const QString before = rig.stored("program", "prog1");
  rig.site.sim().model().failOnce(failing, Failure::Refuse);
  QVERIFY(saveConfirmed(rig, editor, "save"));
  QTRY_VERIFY(dialogShows(rig.root.get(), failing == "get_program" ? "not_sent_unreadable" : "set_fail"));
  QCOMPARE(rig.stored("program", "prog1"), before);
  QVERIFY(answerDialog(rig.root.get()));
  QCOMPARE(editor->programName.value(), "Renamed");
  QCOMPARE(editor->weekdayPatterns[0].value(), "pat2");
  QVERIFY(!editor->isWaiting);
  QCOMPARE(visibleChild<ModifySchedulePage>(rig.root.get()), editor);
  // The next try goes through.
  QVERIFY(saveConfirmed(rig, editor, "save"));
  QTRY_VERIFY(dialogShows(rig.root.get(), "succeed"));
  QCOMPARE(rig.stored("program", "prog1"),
           QString(R"({"name":"Renamed","exec":true,"target":["ac2","ch1","sw1","grp1"],"action":{"pat2":)"
                   R"({"exec_cal":["cal1"],"exec_dow":[0]},"pat1":{"exec_dow":[1,2,3,4,5],"exec_cal":[]}}})"));
}

// A new pattern with three timed entries, listed by time, stored as composed.
void TstSchedulePages::patternWithSeveralEntries() {
  ScheduleRig rig(scheduleAddress(nextAddress++));
  QVERIFY(rig.start());
  auto* list = openList(rig);
  QVERIFY(clickNamed(list, "act_set"));
  auto* page = waitForPage<ScheduleActionSettingsPage>(rig.root.get());
  QVERIFY(page);
  QVERIFY(waitFor(page, "addPattern"));
  // Named for what it adds, not as the editor's button that adds a timed action.
  QCOMPARE(page->findChild<QWidget*>("addPattern")->accessibleName(), rsys().getWord("add_act_set"));
  QVERIFY(clickNamed(page, "addPattern"));
  QTRY_VERIFY(page->patternEditor() && page->patternEditor()->isVisible());
  ModifyScheduleActionPage* editor = page->patternEditor();
  // Focus goes on to the new pattern's name, not back to the top of the page.
  QTRY_VERIFY(QApplication::focusWidget() &&
              (QApplication::focusWidget()->objectName() == "patternName" ||
               editor->findChild<QWidget*>("patternName")->isAncestorOf(QApplication::focusWidget())));
  QVERIFY(!visibleChild<QWidget>(page, "patternMenu"));
  QVERIFY(!visibleChild<QWidget>(page, "deletePattern"));
  typeInto(editor, "patternName", "Late shift");
  struct Step {
    QString time;
    QString row;
    int taps;
  };
  for (const Step& s :
       {Step{"12:00", "row_stat", 1}, Step{"07:30", "row_off_timer", 0}, Step{"00:05", "row_notify", 1}}) {
    QVERIFY(clickNamed(editor, "addEntry"));
    auto* day = waitForPage<ModifyActionDayPage>(rig.root.get());
    QVERIFY(day);
    day->time.set(s.time);
    includeState(day, s.row, s.taps);
    QVERIFY(clickNamed(day, "done"));
    settle();
    QTRY_VERIFY(!visibleChild<ModifyActionDayPage>(rig.root.get()));
  }
  QCOMPARE(editor->orderedTimes(), QStringList({"00:05", "07:30", "12:00"}));
  QTRY_VERIFY(visibleChild<ScheduleActionTile>(editor, "actionTile_00:05"));
  auto* first = visibleChild<ScheduleActionTile>(editor, "actionTile_00:05");
  auto* last = visibleChild<ScheduleActionTile>(editor, "actionTile_12:00");
  QVERIFY(first->mapTo(editor, QPoint()).y() < last->mapTo(editor, QPoint()).y());
  QVERIFY(saveConfirmed(rig, editor, "savePattern"));
  QTRY_VERIFY(dialogShows(rig.root.get(), "succeed"));
  QCOMPARE(rig.stored("pattern", "patt3"),
           QString(R"({"name":"Late shift","action":{"12:00":{"stat":"on"},"07:30":{"off_timer":"off"},)"
                   R"("00:05":{"notify":true}}})"));
  QVERIFY(answerDialog(rig.root.get()));
  QTRY_VERIFY(!visibleChild<ScheduleActionSettingsPage>(rig.root.get()));
}

// An entry loaded with a key the editor does not know keeps it when one value changes; a
// deleted entry goes at once; the last one deleted, the save refuses.
void TstSchedulePages::patternEditKeepsUnknownKeys() {
  ScheduleRig rig(scheduleAddress(nextAddress++));
  QVERIFY(rig.start());
  auto* list = openList(rig);
  auto* page = openPatterns(rig, list, "pat1");
  QVERIFY(page);
  auto* editor = page->patternEditor();
  QVERIFY(waitFor(page, "deletePattern"));
  auto* tile = waitFor<ScheduleActionTile>(editor, "actionTile_08:00");
  QVERIFY(tile);
  clickWithoutSettling(tile);
  auto* day = waitForPage<ModifyActionDayPage>(rig.root.get());
  QVERIFY(day);
  QCOMPARE(day->time.value(), "08:00");
  includeState(day, "row_stat", 1);  // on -> off
  QVERIFY(clickNamed(day, "done"));
  settle();
  QVERIFY(saveConfirmed(rig, editor, "savePattern"));
  QTRY_VERIFY(dialogShows(rig.root.get(), "succeed"));
  QCOMPARE(rig.stored("pattern", "pat1"),
           QString(R"({"name":"Weekday","action":{"08:00":{"stat":"off","csp":24.0},"18:30":{"stat":"off"}}})"));
  QVERIFY(answerDialog(rig.root.get()));

  // The other pattern: its one entry deleted, the save refuses and sends nothing.
  page = openPatterns(rig, list, "pat2");
  QVERIFY(page);
  editor = page->patternEditor();
  auto* only = waitFor<ScheduleActionTile>(editor, "actionTile_00:00");
  QVERIFY(only);
  QVERIFY(clickNamed(only, "deleteEntry"));
  settle();
  QVERIFY(editor->entries().empty());
  QVERIFY(!visibleChild<QWidget>(editor, "actionTile_00:00"));
  const QString before = rig.stored("pattern", "pat2");
  QVERIFY(saveConfirmed(rig, editor, "savePattern"));  // conf_save first
  QVERIFY(dialogShows(rig.root.get(), "no_action"));
  QVERIFY(answerDialog(rig.root.get()));
  QCOMPARE(rig.stored("pattern", "pat2"), before);
}

void TstSchedulePages::storedCoolingSetPointShownAndKept_data() {
  QTest::addColumn<QString>("edit");
  QTest::addColumn<QString>("stored");  // the 08:00 entry the site holds after the save
  QTest::newRow("kept as it was") << "stat"
                                  << R"({"stat":"off","csp":24.0})";
  // "%1": the value the slider was left at.
  QTest::newRow("changed") << "csp"
                           << R"({"stat":"on","csp":%1})";
  QTest::newRow("switched off") << "-csp"
                                << R"({"stat":"on"})";
}

// The demo's "Weekday" stores 08:00 as {"stat":"on","csp":24.0}: its tile and its sheet show
// the cooling set point, and the save sends what the user set or kept, nothing more.
void TstSchedulePages::storedCoolingSetPointShownAndKept() {
  QFETCH(QString, edit);
  QFETCH(QString, stored);
  ScheduleRig rig(scheduleAddress(nextAddress++));
  QVERIFY(rig.start());
  auto* list = openList(rig);
  auto* page = openPatterns(rig, list, "pat1");
  QVERIFY(page);
  auto* editor = page->patternEditor();
  auto* tile = waitFor<ScheduleActionTile>(editor, "actionTile_08:00");
  QVERIFY(tile);
  const QString shown = rsys().getWord("csp") + ": 24.0" + rsys().getWord("DEG");
  QVERIFY2(tile->items().texts.contains(shown), qPrintable(tile->items().texts.join(" | ")));
  clickWithoutSettling(tile);
  auto* day = waitForPage<ModifyActionDayPage>(rig.root.get());
  QVERIFY(day);
  auto* csp = waitFor<ExpandSwitchTile>(day, "row_csp");
  QVERIFY(csp);
  QVERIFY(csp->include.value());
  QCOMPARE(csp->subtitle(), "24.0" + rsys().getWord("DEG"));
  auto* sp = waitFor<ExpandSwitchTile>(day, "row_sp");
  QVERIFY(sp && !sp->include.value());
  if (edit == "stat") {
    includeState(day, "row_stat", 1);  // on -> off
  } else if (edit == "-csp") {
    clickWithoutSettling(csp->findChild<StdSwitch*>());
    settle();
    QVERIFY(!csp->include.value());
  } else {
    csp->setExpanded(true);
    settle();
    auto* slider = csp->findChild<ValueSlider*>();
    QVERIFY(slider && slider->control());
    dragThumb(slider->control(), 0, slider->control()->xOf(28));
    settle();
    QTRY_VERIFY(day->entry.values.csp.value() > 24.0);
    stored = stored.arg(json::writeQ(bj::value(day->entry.values.csp.value())));
  }
  QVERIFY(clickNamed(day, "done"));
  settle();
  QVERIFY(saveConfirmed(rig, editor, "savePattern"));
  QTRY_VERIFY(dialogShows(rig.root.get(), "succeed"));
  QCOMPARE(rig.stored("pattern", "pat1"),
           QString(R"({"name":"Weekday","action":{"08:00":%1,"18:30":{"stat":"off"}}})").arg(stored));
  QVERIFY(answerDialog(rig.root.get()));
}

void TstSchedulePages::programTimesFollowPatternSaves_data() {
  QTest::addColumn<QSize>("window");
  QTest::newRow("wide: the list beside the patterns") << QSize(1280, 720);
  QTest::newRow("narrow: the patterns over the list") << QSize(600, 720);
}

// The times and days under a program follow a pattern saved or deleted at once, not the next
// time the list is opened.
void TstSchedulePages::programTimesFollowPatternSaves() {
  QFETCH(QSize, window);
  ScheduleRig rig(scheduleAddress(nextAddress++));
  QVERIFY(rig.start(window));
  auto* list = openList(rig);
  const auto times = [&] {
    auto* label = visibleChild<QLabel>(list, "times_prog1");
    return label ? label->text() : QString();
  };
  const auto w = [](const char* key) { return rsys().getWord(QString::fromLatin1(key)); };
  const QString weekdays = QStringList({w("s_mon"), w("s_tue"), w("s_wed"), w("s_thu"), w("s_fri")}).join(", ");
  QCOMPARE(times(), weekdays + ": 08:00, 18:30\nPublic holidays: 00:00");

  auto* page = openPatterns(rig, list, "pat1");
  QVERIFY(page);
  auto* evening = waitFor<ScheduleActionTile>(page->patternEditor(), "actionTile_18:30");
  QVERIFY(evening);
  QVERIFY(clickNamed(evening, "deleteEntry"));
  settle();
  QVERIFY(saveConfirmed(rig, page->patternEditor(), "savePattern"));
  QTRY_VERIFY(dialogShows(rig.root.get(), "succeed"));
  QVERIFY(answerDialog(rig.root.get()));
  QTRY_COMPARE(times(), weekdays + ": 08:00\nPublic holidays: 00:00");

  page = openPatterns(rig, list, "pat2");
  QVERIFY(page);
  QVERIFY(waitFor(page, "deletePattern"));
  QVERIFY(saveConfirmed(rig, page, "deletePattern"));
  QTRY_VERIFY(dialogShows(rig.root.get(), "succeed"));
  QVERIFY(answerDialog(rig.root.get()));
  QTRY_COMPARE(times(), weekdays + ": 08:00");
}

void TstSchedulePages::patternDeletedAndRefused() {
  ScheduleRig rig(scheduleAddress(nextAddress++));
  QVERIFY(rig.start());
  auto* list = openList(rig);
  auto* page = openPatterns(rig, list, "pat2");
  QVERIFY(page);
  QVERIFY(waitFor(page, "deletePattern"));
  rig.site.sim().model().failOnce("delete_pattern", Failure::Refuse);
  QVERIFY(saveConfirmed(rig, page, "deletePattern"));
  QTRY_VERIFY(dialogShows(rig.root.get(), "set_fail"));
  QVERIFY(answerDialog(rig.root.get()));
  QVERIFY(!rig.stored("pattern", "pat2").isEmpty());
  QCOMPARE(page->selectedPattern.value(), "pat2");
  QVERIFY(!page->isWaiting);
  QVERIFY(saveConfirmed(rig, page, "deletePattern"));
  QTRY_VERIFY(dialogShows(rig.root.get(), "succeed"));
  QCOMPARE(rig.stored("pattern", "pat2"), QString());
  QVERIFY(answerDialog(rig.root.get()));
  QTRY_VERIFY(!visibleChild<ScheduleActionSettingsPage>(rig.root.get()));
}

void TstSchedulePages::patternAddRefusedKeepsEntries() {
  ScheduleRig rig(scheduleAddress(nextAddress++));
  QVERIFY(rig.start());
  auto* page = new ModifyScheduleActionPage(bj::object{});
  rig.root->setScreen(page);
  settle();
  typeInto(page, "patternName", "Weekend");
  QVERIFY(clickNamed(page, "addEntry"));
  auto* day = waitForPage<ModifyActionDayPage>(rig.root.get());
  QVERIFY(day);
  QVERIFY(clickNamed(day, "done"));
  settle();
  rig.site.sim().model().failOnce("add_pattern", Failure::Refuse);
  QVERIFY(saveConfirmed(rig, page, "savePattern"));
  QTRY_VERIFY(dialogShows(rig.root.get(), "set_fail"));
  QVERIFY(answerDialog(rig.root.get()));
  QCOMPARE(json::writeQ(page->entries()), QString(R"({"00:00":{}})"));
  QCOMPARE(page->name.value(), "Weekend");
  QCOMPARE(rig.schedule("pattern").size(), std::size_t(2));
}

void TstSchedulePages::calendarEntryOpensCalendarPage() {
  ScheduleRig rig(scheduleAddress(nextAddress++));
  QVERIFY(rig.start({600, 720}));
  auto* list = openList(rig);
  QVERIFY(clickNamed(list, "cal_set"));
  settle();
  // The calendar list comes through the page table under its name.
  QTRY_VERIFY(rsys().pageController.pages().size() == 1);
  QWidget* shown = rsys().pageController.pages().front();
  QVERIFY(shown);
  QVERIFY(PageTable::has("ModifyScheduleCalendarPage2")
              ? !shown->objectName().startsWith("notReady:")
              : shown->objectName() == "notReady:ModifyScheduleCalendarPage2");
}

// A new program whose name reads as a stored one's (blanks around, another case) is
// refused before anything goes out.
void TstSchedulePages::programNameTaken_data() {
  QTest::addColumn<QString>("name");
  QTest::addColumn<QString>("word");
  QTest::newRow("blanks and case") << " OFFICE hours "
                                   << "same_name";
  QTest::newRow("same text") << "Office hours"
                             << "same_name";
  QTest::newRow("a name of its own") << "Office hours 2"
                                     << "succeed";
}

void TstSchedulePages::programNameTaken() {
  QFETCH(QString, name);
  QFETCH(QString, word);
  ScheduleRig rig(scheduleAddress(nextAddress++));
  QVERIFY(rig.start());
  auto* list = openList(rig);
  QVERIFY(clickNamed(list, "addProgram"));
  auto* editor = waitForPage<ModifySchedulePage>(rig.root.get());
  QVERIFY(editor);
  QTRY_VERIFY(editor->load.value() == int(ModifySchedulePage::Load::Done));
  settle();
  typeInto(editor, "programName", name);
  QVERIFY(clickWhenShown(editor, "addTarget"));
  QVERIFY(tickInSheet(rig.root.get(), "targetChoices", {"ac1"}));
  QVERIFY(choose(editor, "day_1", "pat1"));
  const int before = int(rig.schedule("program").size());
  QVERIFY(saveConfirmed(rig, editor, "save"));  // conf_save
  QTRY_VERIFY2(dialogShows(rig.root.get(), word), qPrintable(dialogText(rig.root.get())));
  QVERIFY(answerDialog(rig.root.get()));
  QCOMPARE(int(rig.schedule("program").size()), before + (word == "succeed" ? 1 : 0));
  if (word != "succeed") QCOMPARE(editor->programName.value(), name);  // the entries stay
}

// A new program saved: the keyboard goes on to its row in the list read again, not to its
// on/off switch, where the next Space would switch the program off.
void TstSchedulePages::newProgramTakesTheKeyboard() {
  ScheduleRig rig(scheduleAddress(nextAddress++));
  QVERIFY(rig.start());
  auto* list = openList(rig);
  QVERIFY(clickNamed(list, "addProgram"));
  auto* editor = waitForPage<ModifySchedulePage>(rig.root.get());
  QVERIFY(editor);
  QTRY_VERIFY(editor->load.value() == int(ModifySchedulePage::Load::Done));
  settle();
  typeInto(editor, "programName", "Night");
  QVERIFY(clickWhenShown(editor, "addTarget"));
  QVERIFY(tickInSheet(rig.root.get(), "targetChoices", {"ac1"}));
  QVERIFY(choose(editor, "day_1", "pat1"));
  QVERIFY(saveConfirmed(rig, editor, "save"));
  QTRY_VERIFY(dialogShows(rig.root.get(), "succeed"));
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
  QTRY_VERIFY(dialogText(rig.root.get()).isEmpty());
  QTRY_VERIFY2(QApplication::focusWidget() && QApplication::focusWidget()->objectName() == "program_prog2",
               QApplication::focusWidget() ? qPrintable(QApplication::focusWidget()->objectName()) : "none");
}

void TstSchedulePages::waysOutOfAnEditedProgramAsk_data() {
  QTest::addColumn<QString>("way");  // the list's control
  QTest::addColumn<bool>("keyboard");
  for (bool keyboard : {false, true}) {
    const char* how = keyboard ? "keyboard" : "mouse";
    QTest::addRow("add schedule, %s", how) << "addProgram" << keyboard;
    QTest::addRow("patterns, %s", how) << "act_set" << keyboard;
    QTest::addRow("calendars, %s", how) << "cal_set" << keyboard;
    QTest::addRow("the list's back arrow, %s", how) << "backButton" << keyboard;
  }
  QTest::addRow("another program, mouse") << "program_prog1" << false;
}

// A program with a change in the editor beside the list: every control of the list that
// would replace or close it asks first, and Enter (the question's default) keeps the edit.
void TstSchedulePages::waysOutOfAnEditedProgramAsk() {
  QFETCH(QString, way);
  QFETCH(bool, keyboard);
  ScheduleRig rig(scheduleAddress(nextAddress++));
  QVERIFY(rig.start());
  auto* list = openList(rig);
  QVERIFY(clickNamed(list, "addProgram"));
  QPointer<ModifySchedulePage> editor = waitForPage<ModifySchedulePage>(rig.root.get());
  QVERIFY(editor);
  QTRY_VERIFY(editor->load.value() == int(ModifySchedulePage::Load::Done));
  settle();
  typeInto(editor, "programName", "Night");
  QVERIFY(editor->hasUnsavedChanges());
  QWidget* control = nullptr;
  for (QWidget* w : list->findChildren<QWidget*>(way))
    if (w->isVisible() && !editor->isAncestorOf(w)) control = w;
  if (way == "backButton") control = list->leading;
  QVERIFY(control);
  if (keyboard) {
    control->setFocus(Qt::TabFocusReason);
    QTRY_COMPARE(QApplication::focusWidget(), control);
    QTest::keyClick(control, Qt::Key_Space);
  } else {
    clickWithoutSettling(control);
  }
  QTRY_VERIFY2(dialogShows(rig.root.get(), "discard_changes"), qPrintable(dialogText(rig.root.get())));
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
  QTRY_VERIFY(dialogText(rig.root.get()).isEmpty());
  settle();
  QVERIFY(editor && editor->isVisible());
  QCOMPARE(editor->programName.value(), QString("Night"));
  QCOMPARE(rsys().pageController.pages().back().data(), editor.data());
  QVERIFY(list->isVisible());
}

// A name longer than its row keeps its whole text and is drawn cut with "…": at the
// label's right end only the low dots of the ellipsis are drawn, no letters.
ZELMO_TEST_MAIN(TstSchedulePages)

}  // namespace tst_schedule_pages

#include "tst_schedule_pages.moc"
