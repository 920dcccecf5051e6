// Date, year and time fields and their pickers: shown texts by language, the picker's range
// and locale, picks across a month end and a daylight-saving change, cancel and dismissal.
#include "support/test_main.h"
#include <QAccessible>
#include <QAbstractItemView>
#include <QCalendarWidget>
#include <QTest>
#include <ctime>

#include "ZelmoPage/global_access.h"
#include "ZelmoWidget/kit/date_fields.h"
#include "ZelmoWidget/kit/date_pickers.h"
#include "ZelmoWidget/kit/zelmo_colors.h"
#include <QTextCharFormat>
#include "kit_support.h"
#include "support/test_support.h"

namespace tst_kit_dates {

using namespace zelmo;
using namespace zelmo::test;

namespace {

// Drives the date, year and time fields as a user would and reads back what they wrote. A typical
// interactive test makes an Observable holder and a field, sets the field as the root's screen,
// opens the picker by key or click, finds it with onTop, and compares the holder and the field's
// text after it closes. settle() runs between these steps, so that the opened or closed layer is
// in place before the next lookup. The tests share the words loaded in initTestCase and the
// display language, which cleanup resets so that one row's language cannot reach the next.
QAbstractItemView* dayGrid(DatePickerPanel* panel) { return panel->calendar()->findChild<QAbstractItemView*>(); }

}  // namespace

// Qt Test runs the private slots in the order declared here. A slot with a _data partner runs once
// per row of that partner's table, and cleanup follows every such run.
class TstKitDates : public QObject {
  Q_OBJECT
 private Q_SLOTS:
  void initTestCase();
  void cleanup();
  void shownDateByLanguage_data();
  void shownDateByLanguage();
  void pickerLocale_data();
  void pickerLocale();
  void pickerRangeIsCountedInCalendarDays();
  void greyedDaysAreDisabledForReaders();
  void pickAcross_data();
  void pickAcross();
  void cancelOrDismissWritesNothing_data();
  void cancelOrDismissWritesNothing();
  void followsThePagesHolderInPlace();
  void disabledDateFieldOpensNothing();
  void monthYearDrum_data();
  void monthYearDrum();
  void monthYearKeys();
  void timeSelector_data();
  void timeSelector();

 private:
  // Held for the life of the test object, because a QTemporaryDir removes its directory when it is
  // destroyed.
  std::unique_ptr<QTemporaryDir> m_env;
};

// The environment is isolated first, so that the load which follows already runs inside it. The
// words must be loaded before a test compares a label with rsys().getWord.
void TstKitDates::initTestCase() {
  m_env = isolateEnvironment("kit-dates");
  QVERIFY(await(rsys().load()));
}

// With the language reset, a field shows its date day first, like the "no stored language" row.
// The tests that compare with "EN" texts without setting a language depend on this.
void TstKitDates::cleanup() { displayLocale().language.reset(); }

void TstKitDates::shownDateByLanguage_data() {
  QTest::addColumn<QString>("lang");
  QTest::addColumn<QDate>("date");
  QTest::addColumn<QString>("shown");
  QTest::newRow("JP") << "JP" << QDate(2026, 1, 5) << "2026/01/05";
  QTest::newRow("HK") << "HK" << QDate(2026, 3, 7) << "2026/03/07";
  // 5 January and 1 November are chosen because day and month differ and both can be read as
  // either: 05/01 against 01/05 shows a swapped order, and the zeros show the padding.
  QTest::newRow("EN") << "EN" << QDate(2026, 1, 5) << "05/01/2026";
  QTest::newRow("EN, day and month below ten") << "EN" << QDate(2026, 11, 1) << "01/11/2026";
  QTest::newRow("THAI") << "THAI" << QDate(2026, 12, 31) << "31/12/2026";
  QTest::newRow("no stored language") << "" << QDate(2026, 1, 5) << "05/01/2026";
}

void TstKitDates::shownDateByLanguage() {
  QFETCH(QString, lang);
  QFETCH(QDate, date);
  QFETCH(QString, shown);
  // An empty lang leaves the language unset instead of storing an empty one, so that row tests the
  // fallback.
  if (!lang.isEmpty()) displayLocale().language = lang;
  Observable<QDate> holder;
  // The holder has no valid date here, so the text can only come from the date given to the field.
  DateSelector field(holder, date);
  QCOMPARE(field.text(), shown);
}

void TstKitDates::pickerLocale_data() {
  QTest::addColumn<QString>("code");
  QTest::addColumn<QString>("name");
  QTest::addColumn<int>("script");
  QTest::newRow("EN") << "EN"
                      << "en_US" << int(QLocale::LatinScript);
  QTest::newRow("JP") << "JP"
                      << "ja_JP" << int(QLocale::JapaneseScript);
  QTest::newRow("CH") << "CH"
                      << "zh_CN" << int(QLocale::SimplifiedHanScript);
  QTest::newRow("TW") << "TW"
                      << "zh_TW" << int(QLocale::TraditionalHanScript);
  QTest::newRow("HK") << "HK"
                      << "zh_HK" << int(QLocale::TraditionalHanScript);
  QTest::newRow("BR") << "BR"
                      << "pt_BR" << int(QLocale::LatinScript);
  QTest::newRow("BAH is Malay, not Indonesian") << "BAH"
                                                << "ms_MY" << int(QLocale::LatinScript);
  QTest::newRow("THAI") << "THAI"
                        << "th_TH" << int(QLocale::ThaiScript);
  // A code outside the table gives the same locale as EN.
  QTest::newRow("unknown") << "XX"
                           << "en_US" << int(QLocale::LatinScript);
}

void TstKitDates::pickerLocale() {
  QFETCH(QString, code);
  QFETCH(QString, name);
  QFETCH(int, script);
  const QLocale l = DateSelector::selectLocale(code);
  QCOMPARE(l.name(), name);
  // QLocale::name() holds only language and territory, as in zh_TW, so the script needs its own
  // check to tell Simplified from Traditional Han.
  QCOMPARE(int(l.script()), script);
}

void TstKitDates::pickerRangeIsCountedInCalendarDays() {
  Observable<QDate> holder;
  const QDate today = QDate::currentDate();
  DateSelector plain(holder, today);
  // The default range is counted in days, not years. On 5 January 2026, 730 days back is 6 January
  // 2024, because 29 February 2024 lies in between.
  QCOMPARE(plain.firstDate(), today.addDays(-730));
  // No later day than today: the kit's days are days whose records can exist.
  QCOMPARE(plain.lastDate(), today);
  // A holder already past today (a controller clock ahead) keeps its day.
  DateSelector ahead(holder, today.addDays(1));
  QCOMPARE(ahead.lastDate(), today.addDays(1));
  DateSelector bounded(holder, today, QDate(2025, 6, 1));
  // A first date passed as third argument replaces the 730-day default.
  QCOMPARE(bounded.firstDate(), QDate(2025, 6, 1));
  // Built on 1 March 2026 it would offer 1 March 2024 to 1 March 2027.
  QCOMPARE(QDate(2026, 3, 1).addDays(-730), QDate(2024, 3, 1));
  // The calendar draws the days it cannot pick greyed.
  DatePickerPanel panel({.initial = today, .first = today.addDays(-30), .last = today});
  QCOMPARE(panel.calendar()->maximumDate(), today);
  // The grey is a text format set on single dates, so it is read on the first day past the range;
  // the next check reads today, the last day that can be picked, to show that the grey stops
  // exactly at the limit.
  QCOMPARE(panel.calendar()->dateTextFormat(today.addDays(1)).foreground().color(), ZelmoColors::inactive);
  QVERIFY(panel.calendar()->dateTextFormat(today).foreground().color() != ZelmoColors::inactive);
}

// A reader finds the picker's days as cells named by their dates; the greyed days outside
// the range are disabled and cannot be pressed, the chosen day is selected.
void TstKitDates::greyedDaysAreDisabledForReaders() {
  auto root = shownRoot();
  auto* panel =
      new DatePickerPanel({.initial = QDate(2026, 3, 10), .first = QDate(2026, 3, 5), .last = QDate(2026, 3, 20)});
  // The panel is placed straight on the root, without a field or route, and the root then owns it.
  // show() has to come after setParent, which hides a widget.
  panel->setParent(root.get());
  panel->show();
  settle();
  QAccessibleInterface* grid = QAccessible::queryAccessibleInterface(dayGrid(panel));
  QVERIFY(grid);
  QCOMPARE(grid->role(), QAccessible::Table);
  const QLocale english(QLocale::English);
  // Finds a day's cell by its accessible name, the English long date such as "Tuesday, March 10,
  // 2026". The month in the name keeps 28 February apart from 28 March on the same page. Returns
  // null when no cell has the name, so callers check the result first.
  const auto cellOf = [&](QDate d) -> QAccessibleInterface* {
    for (int i = 0; i < grid->childCount(); ++i)
      if (grid->child(i)->text(QAccessible::Name) == english.toString(d, QLocale::LongFormat)) return grid->child(i);
    return nullptr;
  };
  // The days just outside both ends of the range, 4 and 21 March, and two days of the neighbouring
  // months that the March page also shows.
  for (const QDate d : {QDate(2026, 3, 4), QDate(2026, 3, 21), QDate(2026, 2, 28), QDate(2026, 4, 1)}) {
    QAccessibleInterface* cell = cellOf(d);
    QVERIFY2(cell, qPrintable(d.toString()));
    QVERIFY2(cell->state().disabled, qPrintable(d.toString()));
    // A disabled cell must also offer no action, or a reader could still announce it as pressable.
    QVERIFY(cell->actionInterface()->actionNames().isEmpty());
  }
  QAccessibleInterface* chosen = cellOf(QDate(2026, 3, 10));
  QVERIFY(chosen && !chosen->state().disabled && chosen->state().selected);
  QAccessibleInterface* other = cellOf(QDate(2026, 3, 12));
  QVERIFY(other && !other->state().disabled && !other->state().selected);
  // The cell lies on its day, and pressing it picks the day.
  QVERIFY(
      dayGrid(panel)->viewport()->rect().contains(dayGrid(panel)->viewport()->mapFromGlobal(other->rect().center())));
  // The press goes through the accessibility interface, with no mouse event, so it shows that a
  // reader's user can pick a day too.
  other->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
  QCOMPARE(panel->calendar()->selectedDate(), QDate(2026, 3, 12));
  // The month arrows say what they do.
  for (const auto& [arrow, word] :
       {std::pair{"qt_calendar_prevmonth", "previous_month"}, std::pair{"qt_calendar_nextmonth", "next_month"}}) {
    // These are the object names QCalendarWidget gives its own arrow buttons; the lookup finds
    // nothing if the calendar is built from other widgets.
    auto* button = panel->calendar()->findChild<QWidget*>(QLatin1String(arrow));
    QVERIFY(button);
    QCOMPARE(QAccessible::queryAccessibleInterface(button)->text(QAccessible::Name), rsys().getWord(word));
  }
}

void TstKitDates::pickAcross_data() {
  QTest::addColumn<QDate>("shown");
  QTest::addColumn<int>("rightPresses");
  QTest::addColumn<QDate>("picked");
  QTest::addColumn<QString>("text");
  const QDate today = QDate::currentDate();
  // Dates of the last year, which lie inside the picker's range (it ends today).
  const QDate monthEnd = QDate(today.year(), today.month(), 1).addDays(-1);
  // The last day of the previous month, so one step right lands on the first of the current month.
  // That day is today at the latest and therefore still in range.
  QTest::newRow("month end") << monthEnd << 1 << monthEnd.addDays(1)
                             << DateSelector::dateText(monthEnd.addDays(1), "EN");
  const QDate yearEnd(today.year() - 1, 12, 31);
  QTest::newRow("year end") << yearEnd << 1 << QDate(today.year(), 1, 1)
                            << DateSelector::dateText(QDate(today.year(), 1, 1), "EN");
  // Central Europe springs forward on the last Sunday of March: that day has 23 hours.
  QDate spring(today.year() - 1, 3, 31);
  while (spring.dayOfWeek() != Qt::Sunday) spring = spring.addDays(-1);
  // In 2025 the loop stops at Sunday 30 March. The row opens on the 29th and two presses must
  // reach the 31st, so the selection passes over the 23-hour day without skipping or repeating a
  // date.
  QTest::newRow("spring forward") << spring.addDays(-1) << 2 << spring.addDays(1)
                                  << DateSelector::dateText(spring.addDays(1), "EN");
  QDate autumn(today.year() - 1, 10, 31);
  while (autumn.dayOfWeek() != Qt::Sunday) autumn = autumn.addDays(-1);
  // Starts on the 25-hour Sunday itself, 26 October in 2025. Adding 24 hours to its midnight would
  // stay on the same date, so the single step shows that days are counted by the calendar.
  QTest::newRow("fall back") << autumn << 1 << autumn.addDays(1) << DateSelector::dateText(autumn.addDays(1), "EN");
}

void TstKitDates::pickAcross() {
  QFETCH(QDate, shown);
  QFETCH(int, rightPresses);
  QFETCH(QDate, picked);
  QFETCH(QString, text);
  auto root = shownRoot();
  Observable<QDate> holder;
  // The first date is set 400 days before the shown one, so the lower limit cannot get in the way
  // of these rows.
  auto* field = new DateSelector(holder, shown, shown.addDays(-400));
  root->setScreen(field);
  settle();
  QTest::keyClick(field, Qt::Key_Space);
  settle();
  auto* panel = onTop<DatePickerPanel>(root.get());
  QVERIFY(panel);
  QCOMPARE(panel->calendar()->selectedDate(), shown);
  // The arrows go to the day grid inside the calendar, not to the panel, and move only the
  // selection; Return below confirms it.
  for (int i = 0; i < rightPresses; ++i) QTest::keyClick(dayGrid(panel), Qt::Key_Right);
  QCOMPARE(panel->calendar()->selectedDate(), picked);
  QVERIFY(!holder.value().isValid());  // nothing before the pick
  QTest::keyClick(dayGrid(panel), Qt::Key_Return);
  settle();
  QVERIFY(!onTop<DatePickerPanel>(root.get()));
  QCOMPARE(holder.value(), picked);
  QCOMPARE(field->shownDate(), picked);
  QCOMPARE(field->text(), text);
}

void TstKitDates::cancelOrDismissWritesNothing_data() {
  QTest::addColumn<QString>("how");
  QTest::newRow("cancel button") << "cancel";
  QTest::newRow("escape") << "escape";
  QTest::newRow("tap outside") << "outside";
}

void TstKitDates::cancelOrDismissWritesNothing() {
  QFETCH(QString, how);
  auto root = shownRoot();
  const QDate today = QDate::currentDate();
  // The holder starts with a valid date, so an unwanted write of the moved selection would show as
  // yesterday.
  Observable<QDate> holder(today);
  auto* field = new DateSelector(holder, today);
  root->setScreen(field);
  settle();
  QTest::mouseClick(field, Qt::LeftButton, {}, field->rect().center());
  settle();
  auto* panel = onTop<DatePickerPanel>(root.get());
  QVERIFY(panel);
  // Moves the selection off today first. Without this step, a cancel that wrote the selection
  // would go unnoticed.
  QTest::keyClick(dayGrid(panel), Qt::Key_Left);
  if (how == "cancel") {
    auto* cancel = panel->findChild<QWidget*>("datePickerCancel");
    QTest::mouseClick(cancel, Qt::LeftButton, {}, cancel->rect().center());
  } else if (how == "escape") {
    // Escape is sent to the top route, which has to close the panel it carries.
    QTest::keyClick(root->navigator()->top(), Qt::Key_Escape);
  } else {
    tapAt(root.get(), QPoint(5, 5));
  }
  settle();
  QVERIFY(!onTop<DatePickerPanel>(root.get()));
  QCOMPARE(holder.value(), today);
  QCOMPARE(field->shownDate(), today);
}

void TstKitDates::followsThePagesHolderInPlace() {
  auto root = shownRoot();
  Observable<QDate> holder(QDate(2026, 2, 1));
  // The given date and the holder's date differ on purpose, so the text shows which of the two the
  // field uses.
  auto* field = new DateSelector(holder, QDate(2026, 1, 9));
  root->setScreen(field);
  settle();
  // The given date shows until the holder changes.
  QCOMPARE(field->text(), QString("09/01/2026"));
  // A QPointer turns null when its widget is deleted, so the check below proves that the field was
  // updated and not replaced by a new one.
  QPointer<DateSelector> same(field);
  holder.set(QDate(2026, 2, 2));  // the page's "next day" button
  settle();
  QVERIFY(same);
  QCOMPARE(field->text(), QString("02/02/2026"));
}

void TstKitDates::disabledDateFieldOpensNothing() {
  auto root = shownRoot();
  Observable<QDate> holder;
  auto* field = new DateSelector(holder, QDate::currentDate());
  root->setScreen(field);
  settle();
  field->setEnabled(false);
  QTest::mouseClick(field, Qt::LeftButton, {}, field->rect().center());
  // Gives a picker that was wrongly opened time to appear, so the check below cannot pass merely
  // by being early.
  settle();
  QVERIFY(!onTop<DatePickerPanel>(root.get()));
}

void TstKitDates::monthYearDrum_data() {
  const int y = QDate::currentDate().year();
  QTest::addColumn<QDate>("given");
  QTest::addColumn<int>("openingRow");
  QTest::addColumn<int>("turn");
  QTest::addColumn<int>("writtenYear");  // 0: nothing written
  // Rows 0, 1 and 2 stand for the years y - 2, y - 1 and y. Last year opens at row 1, one row back
  // is row 0, and the tap writes y - 2.
  QTest::newRow("last year, confirmed oldest") << QDate(y - 1, 10, 15) << 1 << -1 << y - 2;
  // The tapped row is the year already given, so the holder keeps its old value.
  QTest::newRow("last year, tap without turning") << QDate(y - 1, 10, 15) << 1 << 0 << 0;
  // The given year is on no row, so the drum rests on row 0. A tap there is a real change even
  // without turning.
  QTest::newRow("year outside the range opens at the oldest row, a tap writes it")
      << QDate(y - 9, 5, 1) << 0 << 0 << y - 2;
  QTest::newRow("year outside the range, turned") << QDate(y - 9, 5, 1) << 0 << 1 << y - 1;
  QTest::newRow("this year, turned to last year") << QDate(y, 1, 1) << 2 << -1 << y - 1;
}

void TstKitDates::monthYearDrum() {
  QFETCH(QDate, given);
  QFETCH(int, openingRow);
  QFETCH(int, turn);
  QFETCH(int, writtenYear);
  auto root = shownRoot();
  // A date that no row can write, so an untouched holder is easy to tell from a written one.
  const QDate before(2000, 6, 6);
  Observable<QDate> holder(before);
  auto* field = new MonthYearSelector(holder, given);
  root->setScreen(field);
  settle();
  QCOMPARE(field->text(), QString::number(given.year()));
  QTest::mouseClick(field, Qt::LeftButton, {}, field->rect().center());
  settle();
  auto* drum = onTop<DrumSelector>(root.get());
  QVERIFY(drum);
  QCOMPARE(drum->openingIndex(), openingRow);
  if (turn) drum->wheel()->turnBy(turn, false);
  QTest::mouseClick(drum->wheel(), Qt::LeftButton, {}, drum->wheel()->rect().center());
  settle();
  // A written value is 1 January of the year; the month and day of the given date, such as 15
  // October, are not carried over.
  QCOMPARE(holder.value(), writtenYear ? QDate(writtenYear, 1, 1) : before);
  QCOMPARE(field->text(), QString::number(writtenYear ? writtenYear : given.year()));
}

void TstKitDates::monthYearKeys() {
  // The key is the year followed by a two-digit month, so month 1 becomes 01 and all keys have six
  // digits.
  QCOMPARE(MonthYearSelector::createKey(2026, 1), QString("202601"));
  QCOMPARE(MonthYearSelector::createKey(2026, 11), QString("202611"));
  // The rows run from two years before the given year up to that year, oldest first, each keyed to
  // January and labelled with the year alone.
  const ChoiceData data = MonthYearSelector::createMonthYearData(2026);
  QStringList keys, labels;
  for (const auto& [k, v] : data) {
    keys << json::toQ(k);
    labels << json::stringOr(v.as_object(), "label");
  }
  QCOMPARE(keys, QStringList({"202401", "202501", "202601"}));
  QCOMPARE(labels, QStringList({"2024", "2025", "2026"}));
}

void TstKitDates::timeSelector_data() {
  QTest::addColumn<QString>("initial");  // "-" for none
  QTest::addColumn<int>("interval");
  QTest::addColumn<int>("minuteRows");
  QTest::addColumn<QString>("shown");
  QTest::addColumn<int>("turnRight");
  QTest::addColumn<QString>("written");
  QTest::newRow("no initial text") << "-" << 1 << 60 << "00:00" << 0 << "00:00";
  // With a step of 5 the wheel has the rows 00 to 55, and 07 is none of them. The minute is kept
  // as given while that wheel is not turned.
  QTest::newRow("step 5 keeps 07 until turned") << "10:07" << 5 << 12 << "10:07" << 0 << "10:07";
  // Turning counts from row 0, where an unmatched minute opens, and not from 07: two rows on is
  // 10.
  QTest::newRow("step 5 turned") << "10:07" << 5 << 12 << "10:07" << 2 << "10:10";
  // The minute wheel wraps from 59 to 00 without carrying into the hour, so the result is 23:00
  // and not 00:00.
  QTest::newRow("step 0 counts as 1") << "23:59" << 0 << 60 << "23:59" << 1 << "23:00";
}

void TstKitDates::timeSelector() {
  QFETCH(QString, initial);
  QFETCH(int, interval);
  QFETCH(int, minuteRows);
  QFETCH(QString, shown);
  QFETCH(int, turnRight);
  QFETCH(QString, written);
  auto root = shownRoot();
  // "x" is no time, so it shows both that the field's text comes from the initial value and that
  // the confirming key really writes.
  Observable<QString> holder("x");
  auto* field = new TimeSelector(holder, initial == "-" ? std::nullopt : std::optional<QString>(initial), interval);
  root->setScreen(field);
  settle();
  QCOMPARE(field->text(), shown);
  QCOMPARE(int(field->minuteData().size()), minuteRows);
  QCOMPARE(int(field->hourData().size()), 24);
  QTest::keyClick(field, Qt::Key_Return);
  settle();
  auto* twin = onTop<TwinDrumSelector>(root.get());
  QVERIFY(twin);
  if (turnRight) twin->rightWheel()->turnBy(turnRight, false);
  // Return on one wheel confirms the hour and the minute together.
  QTest::keyClick(twin->rightWheel(), Qt::Key_Return);
  settle();
  QCOMPARE(holder.value(), written);
  QCOMPARE(field->text(), written);
}

ZELMO_TEST_RUNNER(TstKitDates) {
  // The daylight-saving rows pick across Central European clock changes.
  qputenv("TZ", "Europe/Berlin");
  // tzset makes the C library read the changed TZ. Both calls come before the application and the
  // test object exist, so no local time is worked out in the machine's own zone.
  tzset();
  QApplication app(argc, argv);
  TstKitDates t;
  return QTest::qExec(&t, argc, argv);
}

}  // namespace tst_kit_dates

#include "tst_kit_dates.moc"
