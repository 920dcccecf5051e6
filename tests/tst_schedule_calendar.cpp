// The month calendar of calendar day rules: which days the rules mark from 16 October 2010
// to 28 years after today, how a tapped day moves along none -> by date -> by weekday -> none, and the
// control as a user drives it (taps, neighbouring months' cells, header arrows, swipes).
#include "support/test_main.h"
#include <QAccessible>
#include <QApplication>
#include <QLabel>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include "ZelmoPage/global_access.h"
#include "ZelmoLib/json_util.h"
#include "ZelmoWidget/kit/buttons.h"
#include "ZelmoLib/words/display_locale.h"
#include "ZelmoWidget/schedules/calendar.h"
#include "a11y_audit.h"
#include "frame_support.h"
#include "support/page_driver.h"
#include "support/test_support.h"

namespace tst_schedule_calendar {

using namespace zelmo;
using namespace zelmo::test;
namespace bj = boost::json;

namespace {

// Checks calendar day rules first without a window, through table rows, and then through the
// Calendar widget with mouse, keys and accessibility calls. Rule maps are written as JSON text,
// parsed here (text that does not parse gives an empty map), changed by taps and compared as text
// again, so the order of keys counts too. The widget tests keep the caller's map as a local that
// the Calendar writes into, and ask the widget for cell positions instead of computing them. Words
// must be loaded before the tests run, since expected names are looked up with getWord.
bj::object mapOf(const QString& text) {
  auto o = json::parseObject(json::toStd(text));
  return o ? *o : bj::object{};
}

// Turns a mark into the letter used by the table rows. None leaves the switch and reaches the
// dash; with no default case, a compiler that checks switches can report a newly added mark.
QString markText(CalendarRules::Mark m) {
  switch (m) {
    case CalendarRules::Mark::ByDate:
      return QStringLiteral("D");
    case CalendarRules::Mark::ByWeekday:
      return QStringLiteral("W");
    case CalendarRules::Mark::None:
      break;
  }
  return QStringLiteral("-");
}

void press(QWidget* w, QPoint at) { QTest::mouseClick(w, Qt::LeftButton, {}, at); }

// The whole distance is covered by a single move event between press and release, all in the
// coordinates of w, so the widget must recognise a swipe without intermediate moves.
void swipe(QWidget* w, QPoint from, QPoint to) {
  QTest::mousePress(w, Qt::LeftButton, {}, from);
  QTest::mouseMove(w, to);
  QTest::mouseRelease(w, Qt::LeftButton, {}, to);
}

}  // namespace

// QtTest runs initTestCase first, then the other slots in the order declared; a slot ending in
// _data supplies the rows for the test of the same name and is not run as a test.
class TstScheduleCalendar : public QObject {
  Q_OBJECT
 private Q_SLOTS:
  void initTestCase();
  void rules_data();
  void rules();
  void focusAfterTap_data();
  void focusAfterTap();
  void controlTaps();
  void neighbouringCellsAndRange();
  void monthChangesByArrowAndSwipe();
  void daysByKeys();
  void daysAsReadersHearThem();
  void headingsInTheUsersLanguage();

 private:
  // A QTemporaryDir removes its directory when destroyed, by default, so holding it here keeps the
  // directory for as long as the tests run.
  std::unique_ptr<QTemporaryDir> m_env;
};

void TstScheduleCalendar::initTestCase() {
  // The environment is set apart before the words are loaded; keep this order so that the load
  // already runs inside it.
  m_env = isolateEnvironment(QStringLiteral("schedule-calendar"));
  QVERIFY(test::await(rsys().load()));
}

// (rules, today, tapped days) -> (the caller's map after the taps, marks of chosen days).
void TstScheduleCalendar::rules_data() {
  QTest::addColumn<QString>("map");
  QTest::addColumn<QDate>("today");
  QTest::addColumn<QStringList>("taps");
  QTest::addColumn<QString>("after");      // the caller's map after the taps; "" when untouched
  QTest::addColumn<QStringList>("marks");  // "yyyy-MM-dd D|W|-"
  // The last marked year is today's year + 28, here 2054. That is why rows expect a mark on
  // 2054-03-10 and none on 2055-03-10.
  const QDate today(2026, 12, 14);

  QTest::newRow("empty map marks nothing")
      << "{}" << today << QStringList() << "" << QStringList{"2026-03-10 -", "2026-12-14 -"};
  // One tap writes both cdate and cdow, although cdow is still empty. 10 March 2010 stays unmarked
  // because it lies before 16 October 2010, while the same day in 2011 is marked.
  QTest::newRow("first tap writes both keys")
      << "{}" << today << QStringList{"2026-03-10"} << R"({"cdate":{"3":[10]},"cdow":{}})"
      << QStringList{"2026-03-10 D", "2011-03-10 D", "2054-03-10 D", "2010-03-10 -", "2055-03-10 -"};
  // Week number is (day - 1) / 7 + 1: day 10 gives 2, and 10 March 2026 is a Tuesday, hence month
  // 3, week 2, weekday 2. In 2027 the second Tuesday is 9 March, so the mark moves there.
  QTest::newRow("second tap: by weekday")
      << "{}" << today << QStringList{"2026-03-10", "2026-03-10"} << R"({"cdate":{},"cdow":{"3":{"2":[2]}}})"
      << QStringList{"2026-03-10 W", "2026-03-03 -", "2026-03-17 -", "2027-03-09 W"};
  // Removing the last weekday takes away the week key but leaves the month with an empty object.
  // Callers that store the map have to drop such months themselves.
  QTest::newRow("third tap: none, month entry kept")
      << "{}" << today << QStringList{"2026-03-10", "2026-03-10", "2026-03-10"} << R"({"cdate":{},"cdow":{"3":{}}})"
      << QStringList{"2026-03-10 -"};
  // Results go into cdate and cdow, while the original date and dow stay as they were. Day 10 is
  // already marked by date, so a single tap takes it on to by weekday and leaves 24 behind.
  QTest::newRow("other days of the month stay")
      << R"({"date":{"3":[10,24]},"dow":{}})" << today << QStringList{"2026-03-10"}
      << R"({"date":{"3":[10,24]},"dow":{},"cdate":{"3":[24]},"cdow":{"3":{"2":[2]}}})"
      << QStringList{"2026-03-24 D", "2026-03-10 W"};
  // Day 30 would be week 5 by the count of sevens; such days are written under "last". 30 March
  // 2026 is a Monday, weekday 1.
  QTest::newRow("day 30 is week last") << "{}" << today << QStringList{"2026-03-30", "2026-03-30"}
                                       << R"({"cdate":{},"cdow":{"3":{"last":[1]}}})"
                                       << QStringList{"2026-03-30 W", "2026-03-02 -"};
  // 28 March 2026 is also the last Saturday of its month, yet (28 - 1) / 7 + 1 = 4, so the tap
  // writes week 4 and not "last".
  QTest::newRow("day 28 is week 4") << "{}" << today << QStringList{"2026-03-28", "2026-03-28"}
                                    << R"({"cdate":{},"cdow":{"3":{"4":[6]}}})"
                                    << QStringList{"2026-03-28 W", "2026-03-07 -"};
  // April 2026 has Thursdays on 2, 9, 16, 23 and 30, and "last" marks the 30th, not the first or
  // the fourth. In 2027 the fifth Thursday is the 29th; in 2024 the 29th and 30th are a Monday and
  // a Tuesday.
  QTest::newRow("last in a 30-day month")
      << R"({"dow":{"4":{"last":[4]}}})" << today << QStringList() << ""
      << QStringList{"2026-04-30 W", "2027-04-29 W", "2024-04-29 -", "2024-04-30 -", "2026-04-02 -", "2026-04-23 -"};
  // 29 February 2028 is a Tuesday, the fifth of that month. Where February has 28 days the rule
  // must not run over into 1 March.
  QTest::newRow("last in February of a leap year only")
      << R"({"dow":{"2":{"last":[2]}}})" << QDate(2027, 6, 1) << QStringList() << ""
      << QStringList{"2028-02-29 W", "2027-03-01 -", "2030-02-28 -"};
  // A date missing from a year is skipped there; it must not roll over to 1 March, as adding days
  // to the start of the month would do.
  QTest::newRow("29 February in leap years only")
      << R"({"date":{"2":[29]}})" << today << QStringList() << ""
      << QStringList{"2024-02-29 D", "2028-02-29 D", "2025-03-01 -", "2027-03-01 -"};
  QTest::newRow("31 April marks nothing, not 1 May")
      << R"({"date":{"4":[31]}})" << today << QStringList() << "" << QStringList{"2026-05-01 -", "2026-04-30 -"};
  // 10 March 2026 is both the 10th and the second Tuesday, and shows by date. In 2025 the second
  // Tuesday is the 11th, where the weekday rule is seen alone.
  QTest::newRow("date rule wins over weekday rule")
      << R"({"date":{"3":[10]},"dow":{"3":{"2":[2]}}})" << today << QStringList() << ""
      << QStringList{"2026-03-10 D", "2025-03-11 W"};
  // A cdate or cdow key replaces its older counterpart as a whole, even when empty: 5 January 2026
  // is the first Monday, but the empty cdow hides the dow rule for it.
  QTest::newRow("cdate and cdow before date and dow")
      << R"({"date":{"3":[10]},"cdate":{"5":[1]},"dow":{"1":{"1":[1]}},"cdow":{}})" << today << QStringList() << ""
      << QStringList{"2026-03-10 -", "2026-05-01 D", "2026-01-05 -"};
  // Here dow is an array, not a map of months, so it gives no weekday rules: Sunday 4 January 2026
  // has no mark although 0 is listed. The tap must still leave the array in the caller's map.
  QTest::newRow("holiday weekday list is no rules and stays")
      << R"({"dow":[0,6],"cdate":{"1":[1]}})" << today << QStringList{"2026-01-02"}
      << R"({"dow":[0,6],"cdate":{"1":[1,2]},"cdow":{}})" << QStringList{"2026-01-01 D", "2026-01-04 -"};
  // Covers month 13, days 0 and 32, a day given as the string "5", week "5", weekdays 7 and -1 and
  // a month named "x". 5 January stays unmarked, so the string is not read as a number.
  QTest::newRow("entries outside the known keys mark nothing and are kept")
      << R"({"date":{"13":[1],"1":[0,32,"5"]},"dow":{"1":{"5":[1],"1":[7,-1]},"x":{"1":[1]}}})" << today
      << QStringList() << "" << QStringList{"2026-01-05 -", "2026-01-01 -", "2026-01-31 -"};
  // 10 and 10.0 are the same day. The tap has to remove both from the date list, or the day would
  // still be marked by date and hide its new weekday rule.
  QTest::newRow("a day number twice leaves by date")
      << R"({"date":{"3":[10,10.0]}})" << today << QStringList{"2026-03-10"}
      << R"({"date":{"3":[10,10.0]},"cdate":{},"cdow":{"3":{"2":[2]}}})" << QStringList{"2026-03-10 W"};
  // With today in 2071 the upper end moves to 2071 + 28 = 2099, while the lower end stays fixed in
  // 2010. The map holds no year, so a tap in 2078 marks 2 June 2011 as well.
  QTest::newRow("a day years ahead, whatever the year")
      << "{}" << QDate(2071, 1, 1) << QStringList{"2078-06-02"} << R"({"cdate":{"6":[2]},"cdow":{}})"
      << QStringList{"2078-06-02 D", "2011-06-02 D", "2099-06-02 D", "2010-06-02 -", "2100-06-02 -"};
  // 15 October has a rule but lies one day before the range in 2010, so it is unmarked there and
  // marked in 2011.
  QTest::newRow("16 October 2010 is the first day") << R"({"date":{"10":[15]}})" << today << QStringList{"2010-10-16"}
                                                    << R"({"date":{"10":[15]},"cdate":{"10":[15,16]},"cdow":{}})"
                                                    << QStringList{"2010-10-16 D", "2010-10-15 -", "2011-10-15 D"};
  // Both taps are refused, one past the end of 2054 and one before 16 October 2010, so the map is
  // unchanged and the 2 June rule still marks days inside the range.
  QTest::newRow("days outside the range cannot be tapped")
      << R"({"date":{"6":[2]}})" << today << QStringList{"2055-06-02", "2010-10-15"} << ""
      << QStringList{"2055-06-02 -", "2054-06-02 D", "2011-06-02 D"};
  // Friday 29 February comes in 2036 and next in 2064.
  QTest::newRow("a rule on a Friday 29 February can be made")
      << "{}" << today << QStringList{"2036-02-29", "2036-02-29"} << R"({"cdate":{},"cdow":{"2":{"last":[5]}}})"
      << QStringList{"2036-02-29 W", "2032-02-29 -"};
  QTest::newRow("today looks like any other day")
      << R"({"date":{"12":[15]}})" << today << QStringList() << "" << QStringList{"2026-12-14 -", "2026-12-15 D"};
  // The tapped day stands for the second Tuesday of March, so removing its rule clears 9 March
  // 2027 too. The old dow entry stays in the map but is hidden by the new cdow.
  QTest::newRow("marks follow a tap in every year")
      << R"({"dow":{"3":{"2":[2]}}})" << today << QStringList{"2026-03-10"}
      << R"({"dow":{"3":{"2":[2]}},"cdate":{},"cdow":{"3":{}}})" << QStringList{"2027-03-09 -", "2026-03-10 -"};
}

void TstScheduleCalendar::rules() {
  QFETCH(QString, map);
  QFETCH(QDate, today);
  QFETCH(QStringList, taps);
  QFETCH(QString, after);
  QFETCH(QStringList, marks);
  bj::object caller = mapOf(map);
  // A copy, not a reference: it has to keep the state before the taps for rows that expect no
  // change.
  const bj::object before = caller;
  CalendarRules rules(caller, today);
  for (const QString& t : taps) {
    rules.tap(QDate::fromString(t, Qt::ISODate));
    // The map is written back only after a tap on a day that can be tapped, so a refused tap must
    // leave the caller's text exactly as it was, without new cdate or cdow keys.
    if (rules.isTappable(QDate::fromString(t, Qt::ISODate))) rules.writeTo(caller);
  }
  // An empty "after" means untouched. Both sides then go through the same writer, so the spacing
  // of the row's text cannot make them differ.
  if (after.isEmpty())
    QCOMPARE(json::writeQ(caller), json::writeQ(before));
  else
    QCOMPARE(json::writeQ(caller), after);
  for (const QString& m : marks) {
    const QStringList parts = m.split(' ');
    const QDate d = QDate::fromString(parts[0], Qt::ISODate);
    // Stops on a mistyped date in the table, which would otherwise be compared as an unmarked day.
    QVERIFY2(d.isValid(), qPrintable(m));
    // The date is added to both sides so that a failing comparison names the day, for example "D
    // 2026-03-10" against "- 2026-03-10".
    QCOMPARE(markText(rules.markOf(d)) + " " + parts[0], parts[1] + " " + parts[0]);
  }
}

// The rows hold both ends of the month and the turning point: up to day 14 the focus goes to the
// following day, from day 15 to the day before. Neither day 1 nor day 31 therefore sends it out of
// the month.
void TstScheduleCalendar::focusAfterTap_data() {
  QTest::addColumn<QDate>("tapped");
  QTest::addColumn<QDate>("focus");
  QTest::newRow("day 1") << QDate(2026, 3, 1) << QDate(2026, 3, 2);
  QTest::newRow("day 14") << QDate(2026, 3, 14) << QDate(2026, 3, 15);
  QTest::newRow("day 15") << QDate(2026, 3, 15) << QDate(2026, 3, 14);
  QTest::newRow("day 31") << QDate(2026, 3, 31) << QDate(2026, 3, 30);
}

void TstScheduleCalendar::focusAfterTap() {
  QFETCH(QDate, tapped);
  QFETCH(QDate, focus);
  bj::object caller;
  CalendarRules rules(caller, QDate(2026, 12, 14));
  QCOMPARE(rules.tap(tapped), focus);
}

void TstScheduleCalendar::controlTaps() {
  // Declared before root so that it is destroyed after it: the calendar writes its rules into this
  // map and is a child of root.
  bj::object caller;
  auto root = shownRoot({600, 720});
  auto* calendar = new Calendar(caller, nullptr, QDate(2026, 3, 5));
  calendar->setParent(root.get());
  calendar->setGeometry(0, 0, 600, 500);
  // QWidget::setParent hides the widget, so show must come after it.
  calendar->show();
  settle();
  QSignalSpy changed(calendar, &Calendar::rulesChanged);
  QCOMPARE(calendar->shownMonth(), QDate(2026, 3, 1));
  CalendarMonthGrid* grid = calendar->grid();
  // The same day three times: red, amber, plain; the view stays on March.
  for (const char* expected : {"D", "W", "-"}) {
    press(grid, calendar->cellRect(QDate(2026, 3, 10)).center());
    settle();
    QCOMPARE(markText(calendar->rules().markOf(QDate(2026, 3, 10))), QString(expected));
    QCOMPARE(calendar->shownMonth(), QDate(2026, 3, 1));
  }
  QCOMPARE(changed.count(), 3);
  QCOMPARE(json::writeQ(caller), QString(R"({"cdate":{},"cdow":{"3":{}}})"));
  // The painted day carries the mark's colour.
  press(grid, calendar->cellRect(QDate(2026, 3, 20)).center());
  settle();
  const QImage shot = grid->grab().toImage();
  // cellRect is in logical pixels and QImage::pixel in device pixels, hence the factor below. Red
  // above 200 with green under 100 tells the red of a by-date mark from amber, which has more
  // green.
  const QPoint edge = calendar->cellRect(QDate(2026, 3, 20)).center() + QPoint(0, 15);
  QCOMPARE(QColor(shot.pixel(edge * shot.devicePixelRatio())).red() > 200, true);
  QCOMPARE(QColor(shot.pixel(edge * shot.devicePixelRatio())).green() < 100, true);
}

void TstScheduleCalendar::neighbouringCellsAndRange() {
  bj::object caller;
  auto root = shownRoot({600, 720});
  auto* calendar = new Calendar(caller, root.get(), QDate(2026, 3, 5));
  calendar->setGeometry(0, 0, 600, 500);
  calendar->show();
  settle();
  CalendarMonthGrid* grid = calendar->grid();
  // 1 March 2026 is a Sunday, so the first row has no cell of February; 31 March is a
  // Tuesday: the cell after it belongs to April and is inert.
  const QRect last = calendar->cellRect(QDate(2026, 3, 31));
  // One cell width to the right of Tuesday 31 March is the place of Wednesday 1 April in the same
  // row. dayAt answers with an invalid date there, and a press must leave the map empty.
  QVERIFY(!grid->dayAt(last.center() + QPoint(last.width(), 0)).isValid());
  press(grid, last.center() + QPoint(last.width(), 0));
  settle();
  QVERIFY(caller.empty());
  QVERIFY(calendar->cellRect(QDate(2026, 4, 1)).isEmpty());
  // The view reaches October 2010, whose first fifteen days cannot be tapped, and December
  // of today's year + 28, no further.
  for (int i = 0; i < 250; ++i) calendar->showPreviousMonth();
  settle();
  // October 2010 is 185 months before March 2026, so the 250 steps run past the limit and the
  // surplus ones must do nothing.
  QCOMPARE(calendar->shownMonth(), QDate(2010, 10, 1));
  QVERIFY(!grid->parentWidget()->findChild<StdIconButton*>("previousMonth")->isEnabled());
  press(grid, calendar->cellRect(QDate(2010, 10, 15)).center());
  settle();
  QVERIFY(caller.empty());
  press(grid, calendar->cellRect(QDate(2010, 10, 16)).center());
  settle();
  QCOMPARE(json::writeQ(caller), QString(R"({"cdate":{"10":[16]},"cdow":{}})"));
  for (int i = 0; i < 600; ++i) calendar->showNextMonth();
  settle();
  // From October 2010 to December 2054 is 530 months; the 600 steps again go beyond the end.
  QCOMPARE(calendar->shownMonth(), QDate(2054, 12, 1));
  QVERIFY(!calendar->findChild<StdIconButton*>("nextMonth")->isEnabled());
}

void TstScheduleCalendar::monthChangesByArrowAndSwipe() {
  bj::object caller;
  auto root = shownRoot({600, 720});
  auto* calendar = new Calendar(caller, root.get(), QDate(2026, 3, 5));
  calendar->setGeometry(0, 0, 600, 500);
  calendar->show();
  settle();
  auto* next = calendar->findChild<StdIconButton*>("nextMonth");
  // The arrows say what they do.
  QCOMPARE(QAccessible::queryAccessibleInterface(next)->text(QAccessible::Name), rsys().getWord("next_month"));
  QCOMPARE(QAccessible::queryAccessibleInterface(calendar->findChild<StdIconButton*>("previousMonth"))
               ->text(QAccessible::Name),
           rsys().getWord("previous_month"));
  press(next, next->rect().center());
  settle();
  QCOMPARE(calendar->shownMonth(), QDate(2026, 4, 1));
  QCOMPARE(calendar->findChild<QLabel*>("monthTitle")->text(), QString("April 2026"));
  // A tap after moving redraws on the shown month.
  press(calendar->grid(), calendar->cellRect(QDate(2026, 4, 20)).center());
  settle();
  QCOMPARE(calendar->shownMonth(), QDate(2026, 4, 1));
  QCOMPARE(json::writeQ(caller), QString(R"({"cdate":{"4":[20]},"cdow":{}})"));
  CalendarMonthGrid* grid = calendar->grid();
  const QPoint mid = grid->rect().center();
  // Moving 200 pixels to the left shows the next month; the opposite direction shows the previous
  // one.
  swipe(grid, mid + QPoint(100, 0), mid - QPoint(100, 0));
  settle();
  QCOMPARE(calendar->shownMonth(), QDate(2026, 5, 1));
  swipe(grid, mid - QPoint(100, 0), mid + QPoint(100, 0));
  // The second swipe follows without settling in between, so a month change in progress must not
  // swallow it: May goes to April and then to March.
  swipe(grid, mid - QPoint(100, 0), mid + QPoint(100, 0));
  settle();
  QCOMPARE(calendar->shownMonth(), QDate(2026, 3, 1));
  // A swipe that starts on a day changes no rule.
  QCOMPARE(json::writeQ(caller), QString(R"({"cdate":{"4":[20]},"cdow":{}})"));
}

namespace {

// The day cell a reader finds under the month grid, by its date's day number.
QAccessibleInterface* dayCell(CalendarMonthGrid* grid, int day) {
  // The grid's children are the days of the shown month counted from the 1st, so day 20 is child
  // 19. The result depends on the month shown at the time of the call.
  QAccessibleInterface* table = QAccessible::queryAccessibleInterface(grid);
  return table ? table->child(day - 1) : nullptr;
}

// Changes the locale's language code and its word table together. Both belong to the shared
// displayLocale, so the caller has to switch back before other tests run.
void useLanguage(const QString& code) {
  displayLocale().language = code;
  displayLocale().stringTable.setLang(code);
}

}  // namespace

// The month grid is a stop of the Tab chain; the arrows move the keyboard's day by a day or a
// week and on into the next month; Space and Enter mark it as a tap does.
void TstScheduleCalendar::daysByKeys() {
  bj::object caller;
  auto root = shownRoot({600, 720});
  auto* calendar = new Calendar(caller, root.get(), QDate(2026, 3, 5));
  calendar->setGeometry(0, 0, 600, 500);
  calendar->show();
  settle();
  root->activateWindow();
  CalendarMonthGrid* grid = calendar->grid();
  QVERIFY(tabTo(root.get(), [grid](QWidget* w) { return w == grid; }));
  // It starts on the day the view opened on.
  QCOMPARE(grid->keyDay(), QDate(2026, 3, 5));
  // The qualifier is needed: the mouse helper press(QWidget*, QPoint) in this file hides the key
  // helper of the same name.
  test::press(root.get(), Qt::Key_Right);
  test::press(root.get(), Qt::Key_Down);
  // Right adds one day and Down a week: 5 + 1 + 7 = 13.
  QCOMPARE(grid->keyDay(), QDate(2026, 3, 13));
  test::press(root.get(), Qt::Key_Space);
  QCOMPARE(markText(calendar->rules().markOf(QDate(2026, 3, 13))), QString("D"));
  test::press(root.get(), Qt::Key_Return);
  QCOMPARE(markText(calendar->rules().markOf(QDate(2026, 3, 13))), QString("W"));
  // CalendarRules::tap returns a neighbouring day as the focus, but marking by key must leave the
  // keyboard's day in place, so that Space and Enter can be pressed again on the same day.
  QCOMPARE(grid->keyDay(), QDate(2026, 3, 13));
  QCOMPARE(json::writeQ(caller), QString(R"({"cdate":{},"cdow":{"3":{"2":[5]}}})"));
  // The ring shows where the keyboard is.
  const QRect cell = calendar->cellRect(QDate(2026, 3, 13));
  const QImage focused = a11y_detail::onWhite(grid->grab(cell));
  // The first picture was taken with focus, this one without; the rules do not change in between,
  // so the difference is the ring.
  grid->clearFocus();
  settle();
  const QImage plain = a11y_detail::onWhite(grid->grab(cell));
  QVERIFY(a11y_detail::focusChange(plain, focused).clear());
  grid->setFocus(Qt::TabFocusReason);
  settle();
  // Three weeks on leaves March: April shows, on 3 April.
  for (int i = 0; i < 3; ++i) test::press(root.get(), Qt::Key_Down);
  // 13 March plus 21 days is day 34, and 34 - 31 = 3 April; the shown month has to follow the
  // keyboard's day.
  QCOMPARE(grid->keyDay(), QDate(2026, 4, 3));
  QCOMPARE(calendar->shownMonth(), QDate(2026, 4, 1));
  test::press(root.get(), Qt::Key_PageUp);
  QCOMPARE(calendar->shownMonth(), QDate(2026, 3, 1));
  // Tab leaves the grid.
  test::press(root.get(), Qt::Key_Tab);
  QVERIFY(QApplication::focusWidget() != grid);
  QCOMPARE(json::writeQ(caller), QString(R"({"cdate":{},"cdow":{"3":{"2":[5]}}})"));
}

// A reader finds every day of the shown month as a cell named by its date and its mark, the
// keyboard's day focused, the days before 16 October 2010 greyed and disabled; pressing a
// day's action marks it.
void TstScheduleCalendar::daysAsReadersHearThem() {
  // In October 2010 the Mondays are 4, 11, 18 and 25, so the week 4 rule marks the 25th, next to
  // the 20th by date.
  bj::object caller = mapOf(R"({"cdate":{"10":[20]},"cdow":{"10":{"4":[1]}}})");
  auto root = shownRoot({600, 720});
  auto* calendar = new Calendar(caller, root.get(), QDate(2026, 3, 5));
  calendar->setGeometry(0, 0, 600, 500);
  calendar->show();
  for (int i = 0; i < 250; ++i) calendar->showPreviousMonth();
  settle();
  QCOMPARE(calendar->shownMonth(), QDate(2010, 10, 1));
  CalendarMonthGrid* grid = calendar->grid();
  QAccessibleInterface* table = QAccessible::queryAccessibleInterface(grid);
  QCOMPARE(table->role(), QAccessible::Table);
  QCOMPARE(table->text(QAccessible::Name), QStringLiteral("October 2010"));
  // All 31 days are children, the fifteen greyed ones included, which keeps the index in dayCell
  // equal to the day number minus one.
  QCOMPARE(table->childCount(), 31);
  const QLocale english(QLocale::English);
  const auto name = [&](int day, const char* mark) {
    return english.toString(QDate(2010, 10, day), QLocale::LongFormat) + ", " + rsys().getWord(mark);
  };
  QCOMPARE(dayCell(grid, 20)->text(QAccessible::Name), name(20, "specified_by_date"));
  QCOMPARE(dayCell(grid, 25)->text(QAccessible::Name), name(25, "specified_by_day_of_week"));
  QCOMPARE(dayCell(grid, 21)->text(QAccessible::Name), name(21, "not_specified"));
  QCOMPARE(dayCell(grid, 20)->role(), QAccessible::Cell);
  QVERIFY(dayCell(grid, 20)->state().checked);
  QVERIFY(!dayCell(grid, 21)->state().checked);
  // Greyed days are disabled and offer no press.
  QVERIFY(dayCell(grid, 15)->state().disabled);
  QVERIFY(!dayCell(grid, 16)->state().disabled);
  QVERIFY(!dayCell(grid, 15)->actionInterface()->actionNames().contains(QAccessibleActionInterface::pressAction()));
  // The cell lies on its day.
  QCOMPARE(dayCell(grid, 21)->rect(), QRect(grid->mapToGlobal(calendar->cellRect(QDate(2010, 10, 21)).topLeft()),
                                            calendar->cellRect(QDate(2010, 10, 21)).size()));
  // The keyboard's day is the focused child.
  root->activateWindow();
  // A cell reports itself focused when the grid has the keyboard focus and the day is the
  // keyboard's day, so both are set up before the check.
  grid->setFocus(Qt::TabFocusReason);
  grid->moveKeyDay(QDate(2010, 10, 21));
  settle();
  QCOMPARE(table->focusChild(), dayCell(grid, 21));
  QVERIFY(dayCell(grid, 21)->state().focused);
  // Pressed by a reader as by a tap.
  dayCell(grid, 21)->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
  settle();
  QCOMPARE(dayCell(grid, 21)->text(QAccessible::Name), name(21, "specified_by_date"));
  QVERIFY(accessibilityFaults(root.get()).isEmpty());
}

// The month's title, the weekday headings and the days' names follow the user's language.
void TstScheduleCalendar::headingsInTheUsersLanguage() {
  bj::object caller;
  auto root = shownRoot({600, 720});
  const auto headings = [&]() {
    // Each call builds a new calendar under the current language and deletes it before returning,
    // so the second does not share root with the first. The strip is the top 24 pixels of the
    // grid, where the weekday headings are painted.
    auto* calendar = new Calendar(caller, root.get(), QDate(2026, 3, 5));
    calendar->setGeometry(0, 0, 600, 500);
    calendar->show();
    settle();
    const QImage strip = calendar->grid()->grab(QRect(0, 0, calendar->grid()->width(), 24)).toImage();
    const QString title = calendar->findChild<QLabel*>("monthTitle")->text();
    const QString day = dayCell(calendar->grid(), 10)->text(QAccessible::Name);
    delete calendar;
    return std::tuple{strip, title, day};
  };
  const auto [english, englishTitle, englishDay] = headings();
  useLanguage(QStringLiteral("JP"));
  const auto [japanese, japaneseTitle, japaneseDay] = headings();
  // English is restored before the comparisons, because a failing QCOMPARE returns from the
  // function at once and would leave the shared locale in Japanese.
  useLanguage(QStringLiteral("EN"));
  QCOMPARE(englishTitle, QStringLiteral("March 2026"));
  QCOMPARE(japaneseTitle, QStringLiteral("2026\u5E743\u6708"));
  QVERIFY2(japaneseDay.startsWith(QStringLiteral("2026\u5E743\u670810\u65E5")), qPrintable(japaneseDay));
  QVERIFY(japaneseDay.endsWith(QStringLiteral("\u6307\u5B9A\u306A\u3057")));
  // The headings are painted, not labels, so the test can only see that the two pictures differ.
  QVERIFY(english != japanese);
}

ZELMO_TEST_MAIN(TstScheduleCalendar)

}  // namespace tst_schedule_calendar

#include "tst_schedule_calendar.moc"
