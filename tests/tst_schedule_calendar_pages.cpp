// The calendar list and the calendar editor against the simulator, driven as a user does:
// calendars made and changed by taps on the month calendar and stored exactly as expected,
// refusals and silence that keep the editor open with its edits, delete, and the rule list
// in words (addresses 127.B.26.N).
#include "support/test_main.h"
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>

#include "ZelmoLib/timing.h"
#include "support/timing_scope.h"
#include "tst_schedule_calendar_rig.h"

namespace tst_schedule_calendar_pages {

using namespace zelmo;
using namespace zelmo::test;
using fixtures::SimulatedSite;
namespace bj = boost::json;
using namespace std::chrono_literals;

// Drives the calendar list and editor pages against a simulated site and compares the records it
// ends up holding as JSON text. Each page test builds its own CalendarRig, opens a new or existing
// calendar, changes it by name or by taps in the sheet, and answers the dialogs in the order they
// appear: confirmation, result, then closing of the page. Failure tests arm the simulator for one
// command and check that the page, its edits and the stored data survive. Two table tests call the
// editor's record and text functions directly, without a site.
class TstScheduleCalendarPages : public QObject {
  Q_OBJECT
 private Q_SLOTS:
  void initTestCase();
  void cleanup() { settle(); }
  void calendarMadeByTaps();
  void weekdayOnlyCalendarKeepsItsRules();
  void lastWeekdayOfMonthRemoved();
  void namesShowAsTheyAre();
  void saveFailureKeepsEdits_data();
  void saveFailureKeepsEdits();
  void declinedSaveChangesNothing();
  void saveChecks_data();
  void saveChecks();
  void deleted();
  void deleteFailureKeepsPage_data();
  void deleteFailureKeepsPage();
  void loadFailureShowsTimeout();
  void sheetClose_data();
  void sheetClose();
  void ruleLines_data();
  void ruleLines();
  void monthTitleInSightOfTheGrid();

 private:
  std::unique_ptr<QTemporaryDir> m_env;
};

void TstScheduleCalendarPages::initTestCase() {
  m_env = SimulatedSite::prepareProcess("schedule-calendar-pages", calendarAddress(1));
  QVERIFY(test::await(rsys().load()));
}

void TstScheduleCalendarPages::calendarMadeByTaps() {
  CalendarRig rig;
  QVERIFY(rig.start());
  ModifyCalendarPage* editor = rig.add();
  QVERIFY(editor);
  QVERIFY(!rig.menu());  // the menu hides while a new calendar is edited
  QVERIFY(!visibleChild<QWidget>(rig.page, "deleteCalendar"));
  rig.typeName(editor, "Factory holidays");
  Calendar* calendar = rig.openSheet(editor);
  QVERIFY(calendar);
  // The year comes from the clock, so the weekday of 20 March varies from run to run and the
  // expected values below are computed from it.
  const int year = QDate::currentDate().year();
  // 10 March by date, 20 March (twice) by weekday, 3 August tapped three times: nothing.
  rig.tap(calendar, QDate(year, 3, 10));
  rig.tap(calendar, QDate(year, 3, 20));
  rig.tap(calendar, QDate(year, 3, 20));
  // Three taps bring the day back to no mark but leave an empty August among the weekday rules,
  // which must show up neither in the rule lines nor in the stored record.
  for (int i = 0; i < 3; ++i) rig.tap(calendar, QDate(year, 8, 3));
  QCOMPARE(calendar->rules().markOf(QDate(year, 3, 10)), CalendarRules::Mark::ByDate);
  QCOMPARE(calendar->rules().markOf(QDate(year, 3, 20)), CalendarRules::Mark::ByWeekday);
  rig.closeSheet();
  // Qt counts Monday 1 to Sunday 7; the remainder turns Sunday into 0, as the stored rules and the
  // word list below have it. In 2026, for example, 20 March is a Friday and gives 5. The week is 3
  // in any year, as (20 - 1) / 7 + 1 = 3.
  const int weekday = QDate(year, 3, 20).dayOfWeek() % 7;
  static const char* const days[] = {"sunday", "monday", "tuesday", "wednesday", "thursday", "friday", "saturday"};
  QTRY_COMPARE(
      rig.shownRuleLines(editor),
      QStringList({rsys().getWord("specified_by_date"), "     - 10/3", rsys().getWord("specified_by_day_of_week"),
                   "     - " + rsys().getWord("month3") + " " + rsys().getWord("week3") + " " +
                       rsys().getWord(days[weekday])}));
  QVERIFY(clickNamed(editor, "saveCalendar"));
  QTRY_VERIFY(dialogShows(rig.root.get(), "conf_save"));
  QVERIFY(answerDialog(rig.root.get(), "ok"));
  QTRY_VERIFY(dialogShows(rig.root.get(), "succeed"));
  // A boost::json object appends new keys at its end, so the last entry is the calendar just
  // added, whose id the test does not know beforehand.
  const auto& stored = rig.calendars();
  // A month whose weekdays were all taken away again is not sent.
  QCOMPARE(json::writeQ((stored.end() - 1)->value()),
           QString(R"({"name":"Factory holidays","date":{"3":[10]},"dow":{"3":{"3":[%1]}}})").arg(weekday));
  QVERIFY(answerDialog(rig.root.get(), "ok"));
  // The page closes after the success message has been answered, not when the save is accepted.
  QTRY_VERIFY(rsys().pageController.pages().empty());
}

void TstScheduleCalendarPages::weekdayOnlyCalendarKeepsItsRules() {
  CalendarRig rig;
  QVERIFY(rig.start());
  ModifyCalendarPage* editor = rig.choose("calw");
  QVERIFY(editor);
  QCOMPARE(rig.menu()->shownText(), QString("Shift days"));
  QVERIFY(visibleChild<QWidget>(rig.page, "deleteCalendar"));
  // The sheet opened and closed without a tap leaves the weekday rules in place.
  QVERIFY(rig.openSheet(editor));
  rig.closeSheet();
  // Two lines are one heading and one rule: the weekday rules came through the sheet and no
  // by-date heading appeared.
  QCOMPARE(rig.shownRuleLines(editor).size(), 2);
  rig.typeName(editor, "Shift days 2");
  QVERIFY(clickNamed(editor, "saveCalendar"));
  QVERIFY(answerDialog(rig.root.get(), "ok"));
  QTRY_VERIFY(dialogShows(rig.root.get(), "succeed"));
  // The record had no by-date rules, and closing the sheet adds an empty date map beside the kept
  // dow. The new name is stored under the same id.
  QCOMPARE(json::writeQ(rig.calendars()["calw"]),
           QString(R"({"name":"Shift days 2","date":{},"dow":{"6":{"1":[1]}}})"));
  QVERIFY(answerDialog(rig.root.get(), "ok"));
}

void TstScheduleCalendarPages::lastWeekdayOfMonthRemoved() {
  CalendarRig rig;
  QVERIFY(rig.start());
  // The demo's "Plant maintenance": 14 and 15 August, the first Monday of June and the last
  // Friday of November.
  ModifyCalendarPage* editor = rig.choose("cal2");
  QVERIFY(editor);
  Calendar* calendar = rig.openSheet(editor);
  QVERIFY(calendar);
  const int year = QDate::currentDate().year();
  // Searches forward from 1 June for at most six days, so the test finds the rule's day in
  // whatever year it runs.
  QDate firstMonday(year, 6, 1);
  while (firstMonday.dayOfWeek() != 1) firstMonday = firstMonday.addDays(1);
  QCOMPARE(calendar->rules().markOf(firstMonday), CalendarRules::Mark::ByWeekday);
  rig.tap(calendar, firstMonday);
  // By weekday is the last step before none, so one tap is enough to remove the rule.
  QCOMPARE(calendar->rules().markOf(firstMonday), CalendarRules::Mark::None);
  rig.closeSheet();
  QVERIFY(clickNamed(editor, "saveCalendar"));
  QVERIFY(answerDialog(rig.root.get(), "ok"));
  QTRY_VERIFY(dialogShows(rig.root.get(), "succeed"));
  // June had this one weekday rule and must vanish as a whole, not stay as an empty month;
  // August's dates and November's rule are unchanged.
  QCOMPARE(json::writeQ(rig.calendars()["cal2"]),
           QString(R"({"name":"Plant maintenance","date":{"8":[14,15]},"dow":{"11":{"last":[5]}}})"));
  QVERIFY(answerDialog(rig.root.get(), "ok"));
}

void TstScheduleCalendarPages::namesShowAsTheyAre() {
  CalendarRig rig;
  QVERIFY(rig.start());
  QVERIFY(rig.menu()->showsHint());
  QCOMPARE(rig.menu()->shownText(), rsys().getWord("sel_calendar"));
  QVERIFY(!visibleChild<QWidget>(rig.page, "deleteCalendar"));
  QVERIFY(rig.choose("cald"));
  // A calendar named "delete" is not the word "delete".
  QCOMPARE(rig.menu()->shownText(), QString("delete"));
  // Keeps the check above meaningful: if the displayed word were spelled like its key, a name
  // wrongly put through the word table would look the same.
  QVERIFY(rsys().getWord("delete") != QString("delete"));
  QCOMPARE(rig.page->editor()->nameHolder.value(), QString("delete"));
}

// An empty id stands for a new calendar; any other id is chosen from the list. Each way is tried
// with a refusal and with no answer at all.
void TstScheduleCalendarPages::saveFailureKeepsEdits_data() {
  QTest::addColumn<QString>("id");
  QTest::addColumn<bool>("silent");
  QTest::newRow("modify refused") << "cal2" << false;
  QTest::newRow("modify silent") << "cal2" << true;
  QTest::newRow("add refused") << "" << false;
  QTest::newRow("add silent") << "" << true;
}

void TstScheduleCalendarPages::saveFailureKeepsEdits() {
  QFETCH(QString, id);
  QFETCH(bool, silent);
  CalendarRig rig;
  QVERIFY(rig.start());
  ModifyCalendarPage* editor = id.isEmpty() ? rig.add() : rig.choose(id);
  QVERIFY(editor);
  // QPointer turns null when the editor is destroyed, so the later check fails cleanly if the page
  // was closed or rebuilt; comparing the raw pointer alone could be fooled by a reused address.
  QPointer<ModifyCalendarPage> kept(editor);
  const QString before = json::writeQ(rig.calendars());
  rig.typeName(editor, "Edited");
  Calendar* calendar = rig.openSheet(editor);
  QVERIFY(calendar);
  const QDate day(QDate::currentDate().year(), 2, 3);
  rig.tap(calendar, day);
  rig.closeSheet();
  // Taken after the sheet is closed, since closing it puts the taps into the editor's record. This
  // is the state the failed save must leave behind.
  const QString record = json::writeQ(editor->calendarHolder.value());
  // The failure is armed once and for the command this save sends, add or modify, so the second
  // save further down is answered normally.
  rig.site.sim().model().failOnce(id.isEmpty() ? "add_calendar" : "modify_calendar",
                                  silent ? sim::SiteModel::Failure::Silent : sim::SiteModel::Failure::Refuse);
  // Short only for the save left unanswered.
  test::TimingScope shorter;
  if (silent) shorter->replyTimeout = 1500ms;
  QVERIFY(clickNamed(editor, "saveCalendar"));
  QVERIFY(answerDialog(rig.root.get(), "ok"));
  // Silence is no refusal: the change may have been made, and the page says so.
  QTRY_VERIFY_WITH_TIMEOUT(dialogShows(rig.root.get(), silent ? "save_unknown" : "set_fail"), ZELMO_TEST_WAIT_MS);
  QVERIFY(answerDialog(rig.root.get(), "ok"));
  QVERIFY(!rig.modalOnTop());  // no waiting screen left behind
  QVERIFY(kept);
  QCOMPARE(rig.page->editor(), editor);
  QCOMPARE(editor->nameHolder.value(), QString("Edited"));
  QCOMPARE(json::writeQ(editor->calendarHolder.value()), record);
  // The simulator stores nothing in either case; with silence the page cannot know that, which is
  // why it shows a different message.
  QCOMPARE(json::writeQ(rig.calendars()), before);
  QCOMPARE(rsys().pageController.pages().size(), std::size_t(1));
  // The next try goes through (after a silence, once the connection is back).
  QTRY_COMPARE_WITH_TIMEOUT(rig.conn->loginStatus().value(), QString("login"), ZELMO_TEST_WAIT_MS);
  // Waits until the editor no longer holds the first save in doubt, so that the second one is
  // judged by its own answer.
  QTRY_VERIFY(!editor->saveUnsure.value());
  QVERIFY(clickNamed(editor, "saveCalendar"));
  QVERIFY(answerDialog(rig.root.get(), "ok"));
  QTRY_VERIFY_WITH_TIMEOUT(dialogShows(rig.root.get(), "succeed"), ZELMO_TEST_WAIT_MS);
  // A plain difference is enough here: the data was unchanged after the failure, so the second
  // save must have made the change.
  QVERIFY(json::writeQ(rig.calendars()) != before);
}

void TstScheduleCalendarPages::declinedSaveChangesNothing() {
  CalendarRig rig;
  QVERIFY(rig.start());
  ModifyCalendarPage* editor = rig.choose("cal2");
  QVERIFY(editor);
  rig.typeName(editor, "Not saved");
  const QString before = json::writeQ(rig.calendars());
  QVERIFY(clickNamed(editor, "saveCalendar"));
  QVERIFY(answerDialog(rig.root.get(), "cancel"));
  // Cancelling the confirmation ends the save on the spot: no waiting screen, no change at the
  // site, and the typed name still in the editor.
  QVERIFY(!rig.modalOnTop());
  QCOMPARE(json::writeQ(rig.calendars()), before);
  QCOMPARE(rig.page->editor(), editor);
  QCOMPARE(editor->nameHolder.value(), QString("Not saved"));
  QCOMPARE(rsys().pageController.pages().size(), std::size_t(1));
}

void TstScheduleCalendarPages::saveChecks_data() {
  QTest::addColumn<QString>("name");
  QTest::addColumn<bool>("tap");
  QTest::addColumn<QString>("word");
  // Both the name and the rules are missing, and the message must be about the name; this fixes
  // the order of the two checks.
  QTest::newRow("empty name and no rules: the name first") << "" << false << "no_name";
  QTest::newRow("empty name") << "" << true << "no_name";
  QTest::newRow("no rules") << "Named" << false << "no_date";
}

void TstScheduleCalendarPages::saveChecks() {
  QFETCH(QString, name);
  QFETCH(bool, tap);
  QFETCH(QString, word);
  CalendarRig rig;
  QVERIFY(rig.start());
  ModifyCalendarPage* editor = rig.add();
  QVERIFY(editor);
  // The field is left untouched for an empty name, so the rows without a name test a new calendar
  // as it opens.
  if (!name.isEmpty()) rig.typeName(editor, name);
  Calendar* calendar = rig.openSheet(editor);
  QVERIFY(calendar);
  // 4 April becomes a by-date rule, which leaves the missing name as the one thing wrong in that
  // row.
  if (tap) rig.tap(calendar, QDate(QDate::currentDate().year(), 4, 4));
  rig.closeSheet();
  const QString before = json::writeQ(rig.calendars());
  QVERIFY(clickNamed(editor, "saveCalendar"));
  // The confirmation is asked before the contents are checked, so it has to be answered first; the
  // complaint is the dialog that follows it.
  QVERIFY(answerDialog(rig.root.get(), "ok"));
  QTRY_VERIFY(dialogShows(rig.root.get(), word));
  QVERIFY(answerDialog(rig.root.get(), "ok"));
  QCOMPARE(json::writeQ(rig.calendars()), before);
  QCOMPARE(rig.page->editor(), editor);
}

void TstScheduleCalendarPages::deleted() {
  CalendarRig rig;
  QVERIFY(rig.start());
  QVERIFY(rig.choose("cal2"));
  QVERIFY(clickNamed(rig.page, "deleteCalendar"));
  QTRY_VERIFY(deleteAsked(rig.root.get()));
  QVERIFY(answerDialog(rig.root.get(), "delete"));
  QTRY_VERIFY(dialogShows(rig.root.get(), "succeed"));
  // The simulator's own data is checked while the success message is still open, so the calendar
  // is gone before the user is told so.
  QVERIFY(!rig.calendars().contains("cal2"));
  QVERIFY(answerDialog(rig.root.get(), "ok"));
  QTRY_VERIFY(rsys().pageController.pages().empty());
}

void TstScheduleCalendarPages::deleteFailureKeepsPage_data() {
  QTest::addColumn<bool>("silent");
  QTest::newRow("refused") << false;
  QTest::newRow("silent") << true;
}

void TstScheduleCalendarPages::deleteFailureKeepsPage() {
  QFETCH(bool, silent);
  CalendarRig rig;
  QVERIFY(rig.start());
  QVERIFY(rig.choose("cal2"));
  // Short only for the delete left unanswered.
  test::TimingScope shorter;
  // A refusal is answered at once and keeps the normal limit; the shorter one spares the silent
  // row a long wait for a reply that does not come.
  if (silent) shorter->replyTimeout = 1500ms;
  rig.site.sim().model().failOnce("delete_calendar",
                                  silent ? sim::SiteModel::Failure::Silent : sim::SiteModel::Failure::Refuse);
  QVERIFY(clickNamed(rig.page, "deleteCalendar"));
  QVERIFY(answerDialog(rig.root.get(), "delete"));
  QTRY_VERIFY_WITH_TIMEOUT(dialogShows(rig.root.get(), silent ? "save_unknown" : "del_fail"), ZELMO_TEST_WAIT_MS);
  QVERIFY(answerDialog(rig.root.get(), "ok"));
  QVERIFY(!rig.modalOnTop());
  QVERIFY(rig.calendars().contains("cal2"));
  // The calendar stays selected as well as stored, so the user can try the delete again without
  // choosing it a second time.
  QCOMPARE(rig.page->selectedCalendarId.value(), QString("cal2"));
  QCOMPARE(rsys().pageController.pages().size(), std::size_t(1));
}

void TstScheduleCalendarPages::loadFailureShowsTimeout() {
  CalendarRig rig;
  // Shows the window without the calendar page, so that the failure can be armed before the page
  // is pushed and sends its read. With the page already loaded, the armed failure would miss that
  // read.
  QVERIFY(rig.showHost());
  rig.site.sim().model().failOnce("get_program", sim::SiteModel::Failure::Silent);
  // Short only for the read left unanswered.
  test::TimingScope shorter;
  shorter->replyTimeout = 3000ms;
  rig.page = new ModifyScheduleCalendarPage2;
  rsys().pushPage(rig.page.data());
  settle();
  // The load state is held as an int, hence the cast of the enumerator.
  QTRY_COMPARE_WITH_TIMEOUT(rig.page->load.value(), int(CalendarLoad::Failed), ZELMO_TEST_WAIT_MS);
  settle();
  auto* label = visibleChild<QLabel>(rig.page, "loadFailed");
  QVERIFY(label);
  QCOMPARE(label->text(), rsys().getWord("read_failed"));
  // Without loaded calendars there is nothing to choose from, so the menu must be absent and not
  // merely empty.
  QVERIFY(!rig.menu());
}

// (record, what the sheet's calendar wrote) -> the record after the sheet.
void TstScheduleCalendarPages::sheetClose_data() {
  QTest::addColumn<QString>("record");
  QTest::addColumn<QString>("source");
  QTest::addColumn<QString>("after");
  QTest::newRow("new calendar, no tap") << "{}"
                                        << "{}"
                                        << "{}";
  // The name comes from the argument "N" and not from the record's "A", and an empty date map is
  // added although the source has none.
  QTest::newRow("weekday rules only, no tap: kept") << R"({"name":"A","dow":{"6":{"1":[1]}}})"
                                                    << R"({"dow":{"6":{"1":[1]}}})"
                                                    << R"({"name":"N","date":{},"dow":{"6":{"1":[1]}}})";
  // cdate and cdow replace date and dow. June is empty in cdow and is dropped; its older rule in
  // dow must not come back in its place.
  QTest::newRow("empty months dropped")
      << R"({"name":"A","date":{"1":[1]},"dow":{"6":{"1":[1]}}})"
      << R"({"date":{"1":[1]},"dow":{"6":{"1":[1]}},"cdate":{"1":[1]},"cdow":{"6":{},"7":{"2":[3]}}})"
      << R"({"name":"N","date":{"1":[1]},"dow":{"7":{"2":[3]}}})";
  // With no rule left, the result is an empty record without even the name, which is how an editor
  // with no dates can be told from one with some.
  QTest::newRow("every rule taken away") << R"({"name":"A","date":{"1":[1]}})"
                                         << R"({"cdate":{},"cdow":{"1":{}}})"
                                         << "{}";
  QTest::newRow("taps win over the record") << R"({"name":"A","date":{"1":[1]},"dow":{}})"
                                            << R"({"cdate":{"2":[5]},"cdow":{}})"
                                            << R"({"name":"N","date":{"2":[5]},"dow":{}})";
  // Arrays in place of maps are treated as no rules, so this record ends empty like one whose
  // rules were all taken away.
  QTest::newRow("record rules of another kind read as none") << R"({"name":"A","date":[[2026,1,1]],"dow":[]})"
                                                             << "{}"
                                                             << "{}";
}

void TstScheduleCalendarPages::sheetClose() {
  QFETCH(QString, record);
  QFETCH(QString, source);
  QFETCH(QString, after);
  const auto r = json::parseObject(json::toStd(record));
  const auto s = json::parseObject(json::toStd(source));
  // Both texts must parse before they are dereferenced below; a typing slip in a row fails here.
  QVERIFY(r && s);
  QCOMPARE(json::writeQ(ModifyCalendarPage::recordAfterSheet(*r, *s, "N")), after);
}

void TstScheduleCalendarPages::ruleLines_data() {
  QTest::addColumn<QString>("lang");
  QTest::addColumn<QString>("rules");
  QTest::addColumn<QStringList>("lines");
  const QString line = QStringLiteral("     - ");
  QTest::newRow("EN: day first") << "EN"
                                 << R"({"date":{"3":[10]}})" << QStringList{"[specified_by_date]", line + "10/3"};
  QTest::newRow("JP: month first") << "JP"
                                   << R"({"date":{"3":[10]}})" << QStringList{"[specified_by_date]", line + "3/10"};
  // Lines follow the order in the map, without sorting: "last" is listed before week 1, and the
  // weekdays 0 and 1 give Sunday and then Monday.
  QTest::newRow("last is week6, in map and list order")
      << "EN"
      << R"({"dow":{"11":{"last":[5],"1":[0,1]}}})"
      << QStringList{"[specified_by_day_of_week]", line + "November Last week Friday",
                     line + "November 1st week Sunday", line + "November 1st week Monday"};
  // Month 13, day 40, week 5 and weekday 9 have no words. They are printed as they are, so a
  // strange rule stays visible to the user and is not dropped.
  QTest::newRow("keys without words show as themselves")
      << "EN"
      << R"({"date":{"13":[40]},"dow":{"13":{"5":[9]}}})"
      << QStringList{"[specified_by_date]", line + "40/13", "[specified_by_day_of_week]", line + "13 5 9"};
  // June-style empty months count as nothing here too: a dow map holding just an empty month gives
  // no line and no heading.
  QTest::newRow("nothing") << "EN"
                           << R"({"date":{},"dow":{"2":{}}})" << QStringList();
}

void TstScheduleCalendarPages::ruleLines() {
  QFETCH(QString, lang);
  QFETCH(QString, rules);
  QFETCH(QStringList, lines);
  // Set before the editor is built, because the language decides the order in a date line: day 10
  // of month 3 reads 10/3 in English and 3/10 in Japanese.
  displayLocale().language = lang;
  ModifyCalendarPage editor(nullptr);
  const auto r = json::parseObject(json::toStd(rules));
  QVERIFY(r);
  QCOMPARE(editor.ruleLines(*r), lines);
  displayLocale().language.reset();
}

// At the window's first size the sheet shows part of the month: the grid, reached by Tab,
// scrolls into sight with the month title above it, never under the sheet's title row.
void TstScheduleCalendarPages::monthTitleInSightOfTheGrid() {
  CalendarRig rig;
  QVERIFY(rig.start());
  ModifyCalendarPage* editor = rig.choose("calg");
  QVERIFY(editor);
  Calendar* calendar = rig.openSheet(editor);
  QVERIFY(calendar);
  auto* scroll = calendar->findChild<QScrollArea*>();
  QVERIFY(scroll);
  // The sheet is too low for the whole month and its legend.
  QVERIFY(scroll->verticalScrollBar()->maximum() > 0);
  // Keyboard focus needs an active window in Qt, so the window is activated before Tab is sent.
  rig.root->activateWindow();
  QVERIFY(tabTo(rig.root.get(), [&](QWidget* w) { return w == calendar->grid(); }));
  settle();
  // Maps a rectangle from the widget's own coordinates into the visible part of the scroll area.
  // It must lie there completely; a title cut off by one row of pixels fails.
  const auto inSight = [&](QWidget* w, const QRect& r) {
    const QRect seen(w->mapTo(scroll->viewport(), r.topLeft()), r.size());
    return scroll->viewport()->rect().contains(seen);
  };
  auto* title = calendar->findChild<QLabel*>("monthTitle");
  QVERIFY(title);
  // Scrolling just far enough for the focused day could leave the title above the edge, so the
  // title is checked separately. The message gives the scroll position for a failing run.
  QVERIFY2(inSight(title, title->rect()), qPrintable(QStringLiteral("scrolled to %1 of %2")
                                                         .arg(scroll->verticalScrollBar()->value())
                                                         .arg(scroll->verticalScrollBar()->maximum())));
  QVERIFY(inSight(calendar->grid(), calendar->cellRect(calendar->grid()->keyDay())));
  // Down the month by the arrows: the day stays in sight.
  for (int i = 0; i < 4; ++i) press(rig.root.get(), Qt::Key_Down);
  settle();
  // Four presses of Down move 28 days, which usually leads into the next month. The keyboard's day
  // and its cell are therefore asked for again instead of reusing the earlier ones.
  QVERIFY(inSight(calendar->grid(), calendar->cellRect(calendar->grid()->keyDay())));
}

ZELMO_TEST_MAIN(TstScheduleCalendarPages)

}  // namespace tst_schedule_calendar_pages

#include "tst_schedule_calendar_pages.moc"
