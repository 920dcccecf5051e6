// Billing months and fiscal years: ranges, labels and preselection, today injected, one row
// per case.
#include "support/test_main.h"
#include <QTest>
#include <ctime>

#include "ZelmoPage/global_access.h"
#include "ZelmoLib/json_util.h"
#include "ZelmoLib/reports/billing_periods.h"
#include "support/test_support.h"

namespace tst_billing_periods {

using namespace zelmo;
namespace bj = boost::json;

namespace {

// Both keys are written as JSON integers. start_month counts from zero, so 3 is April in the
// fiscal year rows; the default 0 means January and serves the month tests, which vary the start
// day alone.
bj::object settings(int startDay, int startMonth = 0) {
  return bj::object{{"start_day", startDay}, {"start_month", startMonth}};
}

// The result is in local time, hence in the zone that initTestCase sets before any data function
// runs. The hour defaults to noon; rows pass 0 or 23 to put today at the very edge of a day, where
// the date must still decide.
QDateTime at(int y, int m, int d, int h = 12) { return QDateTime(QDate(y, m, d), QTime(h, 0)); }

// Joining the labels into one text lets a single QCOMPARE check their number, order and wording,
// and a failure prints the whole list.
QString labels(const std::vector<PeriodEntry>& list) {
  QStringList out;
  for (const auto& e : list) out << e.label;
  return out.join(u'|');
}

// Writes the three dates of a range in ISO form: the first day, the last day that still belongs to
// it, and the day after, which is the exclusive end.
QString rangeText(const PeriodRange& r) {
  return r.first.toString(Qt::ISODate) + u' ' + r.last.toString(Qt::ISODate) + u' ' + r.dayAfter.toString(Qt::ISODate);
}

}  // namespace

// Qt Test calls each _data slot to fill a table and then runs the slot of the same name once per
// row. Today always enters through the BillingPeriods constructor, so no result hangs on the day
// the tests run. As the Q_OBJECT class sits in a .cpp file, its .moc must be included at the end.
class TstBillingPeriods : public QObject {
  Q_OBJECT
 private Q_SLOTS:
  // Summer time begins on 31 March 2024 here: a "minus 24 hours" would land on the 30th at
  // 23:00 and, read as a date, still be right, but a day stepped in hours from a midnight
  // would not; the ranges are calendar days throughout.
  void initTestCase() {
    // tzset makes the C library read TZ again. Without a fixed zone the local times would follow
    // the machine, and the rows around 31 March 2024 might never meet a clock change.
    qputenv("TZ", "Europe/Berlin");
    tzset();
    // The word table: a period that holds today says "to date".
    m_env = test::isolateEnvironment("billing-periods");
    // The load is awaited so that the words are there before the first label is built. If it
    // fails, Qt Test runs none of the test functions.
    QVERIFY(test::await(rsys().load()));
  }
  void monthStringFormat_data();
  void monthStringFormat();
  void monthRanges_data();
  void monthRanges();
  void preselection_data();
  void preselection();
  void monthLabels_data();
  void monthLabels();
  void monthsUpToToday_data();
  void monthsUpToToday();
  void monthHoldingTodaySaysToDate_data();
  void monthHoldingTodaySaysToDate();
  void fiscalYears_data();
  void fiscalYears();
  void settingsForms_data();
  void settingsForms();

 private:
  // Held as a member so that the temporary directory lasts for all rows; QTemporaryDir removes it
  // on destruction by default.
  std::unique_ptr<QTemporaryDir> m_env;
};

// TW and JP put the month first; EN, ES and no language put the day first. Day and month carry no
// leading zero, and the trailing blank is part of the expected text.
void TstBillingPeriods::monthStringFormat_data() {
  QTest::addColumn<QDate>("date");
  QTest::addColumn<QString>("lang");  // "" = none set
  QTest::addColumn<QString>("text");
  QTest::newRow("TW month first") << QDate(2024, 12, 9) << "TW"
                                  << "12/9 ";
  QTest::newRow("EN day first") << QDate(2024, 12, 9) << "EN"
                                << "9/12 ";
  QTest::newRow("JP 1 April") << QDate(2024, 4, 1) << "JP"
                              << "4/1 ";
  QTest::newRow("no language counts as EN") << QDate(2024, 4, 1) << ""
                                            << "1/4 ";
  QTest::newRow("ES day first") << QDate(2024, 11, 30) << "ES"
                                << "30/11 ";
}

void TstBillingPeriods::monthStringFormat() {
  QFETCH(QDate, date);
  QFETCH(QString, lang);
  QFETCH(QString, text);
  // The table's empty text becomes nullopt here, so the row tests a language that is absent, not
  // one that is empty. The explicit optional gives both branches of the conditional a common type.
  QCOMPARE(getMonthStringFormat(date, lang.isEmpty() ? std::nullopt : std::optional<QString>(lang)), text);
}

// The key is a month counted from zero, and a range ends the day before the next month's start.
// With start day 25, key 11 of 2025 begins on 25 December; the next start is 25 January 2026, so
// the last day is 24 January.
void TstBillingPeriods::monthRanges_data() {
  QTest::addColumn<int>("startDay");
  QTest::addColumn<int>("key");
  QTest::addColumn<int>("year");
  QTest::addColumn<QString>("range");  // first, last, day after
  QTest::newRow("d1 March") << 1 << 2 << 2026 << "2026-03-01 2026-03-31 2026-04-01";
  QTest::newRow("d25 December runs into January") << 25 << 11 << 2025 << "2025-12-25 2026-01-24 2026-01-25";
  // Month 1 would begin on 30 February, which does not exist, so it begins on 1 March and month 0
  // keeps everything up to 29 February. The next row is the other side of this: month 1 runs from
  // 1 March to the 29th, as month 2 starts on 30 March.
  QTest::newRow("d30 leap February end") << 30 << 0 << 2028 << "2028-01-30 2028-02-29 2028-03-01";
  QTest::newRow("d30 March from the first") << 30 << 1 << 2028 << "2028-03-01 2028-03-29 2028-03-30";
  QTest::newRow("d1 leap February") << 1 << 1 << 2028 << "2028-02-01 2028-02-29 2028-03-01";
  // With start day 31 month "1" begins on 1 March, not on 3 March as a rolled (Y, 2, 31) would.
  QTest::newRow("d31 month 1 non-leap") << 31 << 1 << 2027 << "2027-03-01 2027-03-30 2027-03-31";
  QTest::newRow("d31 month 0 non-leap") << 31 << 0 << 2027 << "2027-01-31 2027-02-28 2027-03-01";
  // 31 April does not exist, so the month begins on 1 May. May does have a 31st, which starts the
  // next month, so this one ends on 30 May.
  QTest::newRow("d31 April rolls") << 31 << 3 << 2027 << "2027-05-01 2027-05-30 2027-05-31";
  // With start day 29, month 1 is expected to begin on 1 March even in 2028, which has a 29
  // February; that day stays in month 0. The preselection row for 29 February 2028 rests on the
  // same rule, so the two must change together.
  QTest::newRow("d29 leap month 0") << 29 << 0 << 2028 << "2028-01-29 2028-02-29 2028-03-01";
  QTest::newRow("d20 month 11") << 20 << 11 << 2025 << "2025-12-20 2026-01-19 2026-01-20";
}

// The loop checks all joins inside the row's year, whatever key the row names. It stops at 10
// against 11 because the month after key 11 belongs to the next billing year.
void TstBillingPeriods::monthRanges() {
  QFETCH(int, startDay);
  QFETCH(int, key);
  QFETCH(int, year);
  QFETCH(QString, range);
  QCOMPARE(rangeText(BillingPeriods::monthRange(startDay, key, year)), range);
  // Months of a year follow one another without gap or overlap.
  for (int k = 0; k < 11; ++k)
    QCOMPARE(BillingPeriods::monthRange(startDay, k, year).dayAfter,
             BillingPeriods::monthRange(startDay, k + 1, year).first);
}

// Before the start day, today still belongs to the month that began earlier. With start day 25, 10
// January 2026 lies in the month begun on 25 December 2025, so the key is 11 and the billing year
// 2025, not the calendar year.
void TstBillingPeriods::preselection_data() {
  QTest::addColumn<int>("startDay");
  QTest::addColumn<QDateTime>("today");
  QTest::addColumn<QString>("key");
  QTest::addColumn<int>("billingYear");
  QTest::newRow("d1 15 March") << 1 << at(2026, 3, 15) << "2" << 2026;
  QTest::newRow("d25 10 January: December of last year") << 25 << at(2026, 1, 10) << "11" << 2025;
  QTest::newRow("d25 25 January") << 25 << at(2026, 1, 25) << "0" << 2026;
  QTest::newRow("d15 10 March") << 15 << at(2025, 3, 10) << "1" << 2025;
  QTest::newRow("d15 15 March") << 15 << at(2025, 3, 15) << "2" << 2025;
  QTest::newRow("d20 5 January") << 20 << at(2025, 1, 5) << "11" << 2024;
  QTest::newRow("d29 29 February") << 29 << at(2028, 2, 29) << "0" << 2028;
  // Month "1" with start day 31 begins on 1 March, so 1 March selects it and its range
  // holds today.
  QTest::newRow("d31 1 March") << 31 << at(2027, 3, 1) << "1" << 2027;
  QTest::newRow("d31 28 February") << 31 << at(2027, 2, 28) << "0" << 2027;
  QTest::newRow("d31 30 January") << 31 << at(2027, 1, 30) << "11" << 2026;
  QTest::newRow("d1 31 December") << 1 << at(2026, 12, 31) << "11" << 2026;
}

// Besides the expected key and year, the range computed from them must hold today, which ties the
// preselection to monthRange.
void TstBillingPeriods::preselection() {
  QFETCH(int, startDay);
  QFETCH(QDateTime, today);
  QFETCH(QString, key);
  QFETCH(int, billingYear);
  const BillingPeriods p(settings(startDay), today, QStringLiteral("EN"));
  QCOMPARE(p.preselectedMonth(), key);
  // The billing year is carried as a date, 1 January of that year.
  QCOMPARE(p.preselectedBillingYear(), QDate(billingYear, 1, 1));
  const PeriodRange r = p.monthRange(key, billingYear);
  QVERIFY(r.first <= today.date() && today.date() <= r.last);
  int selected = 0;
  // Exactly one entry may be selected. A count of 0 would mean that the preselected key is missing
  // from the list offered by default.
  for (const auto& e : p.monthList()) selected += e.selected ? 1 : 0;
  QCOMPARE(selected, 1);
}

void TstBillingPeriods::monthLabels_data() {
  QTest::addColumn<int>("startDay");
  QTest::addColumn<int>("year");
  QTest::addColumn<QString>("lang");
  QTest::addColumn<QString>("labels");
  // Months without a 31st begin on the first of the next one: key 3 reads 1/5 - 30/5 instead of
  // starting in April. The last label runs into January of the following year without naming a
  // year.
  QTest::newRow("d31 EN 2027") << 31 << 2027 << "EN"
                               << "31/1 - 28/2|1/3 - 30/3|31/3 - 30/4|1/5 - 30/5|31/5 - 30/6|1/7 - 30/7|31/7 - 30/8|"
                                  "31/8 - 30/9|1/10 - 30/10|31/10 - 30/11|1/12 - 30/12|31/12 - 30/1";
  QTest::newRow("d1 JP 2027") << 1 << 2027 << "JP"
                              << "1/1 - 1/31|2/1 - 2/28|3/1 - 3/31|4/1 - 4/30|5/1 - 5/31|6/1 - 6/30|7/1 - 7/31|"
                                 "8/1 - 8/31|9/1 - 9/30|10/1 - 10/31|11/1 - 11/30|12/1 - 12/31";
  // The labels name the billing year's own February.
  QTest::newRow("d1 JP leap 2028") << 1 << 2028 << "JP"
                                   << "1/1 - 1/31|2/1 - 2/29|3/1 - 3/31|4/1 - 4/30|5/1 - 5/31|6/1 - 6/30|7/1 - 7/31|"
                                      "8/1 - 8/31|9/1 - 9/30|10/1 - 10/31|11/1 - 11/30|12/1 - 12/31";
  QTest::newRow("d30 EN leap 2028")
      << 30 << 2028 << "EN"
      << "30/1 - 29/2|1/3 - 29/3|30/3 - 29/4|30/4 - 29/5|30/5 - 29/6|30/6 - 29/7|30/7 - 29/8|"
         "30/8 - 29/9|30/9 - 29/10|30/10 - 29/11|30/11 - 29/12|30/12 - 29/1";
}

// Today is set to 15 June 2029, past both years in the table, so no label is cut short at today or
// marked as running.
void TstBillingPeriods::monthLabels() {
  QFETCH(int, startDay);
  QFETCH(int, year);
  QFETCH(QString, lang);
  QFETCH(QString, labels);
  // Opened after those years: every month of them is offered.
  const BillingPeriods p(settings(startDay), at(2029, 6, 15), lang);
  // The namespace is spelled out because the fetched variable labels hides the helper function of
  // that name.
  QCOMPARE(tst_billing_periods::labels(p.monthList(year, QStringLiteral("3"))), labels);
  // The list follows the year: another year, other February labels, same selected key.
  const auto list = p.monthList(year, QStringLiteral("3"));
  // Index and key agree only because all twelve months are offered, starting with key 0.
  QVERIFY(list[3].selected);
  const bj::object map = BillingPeriods::choiceMap(list);
  QCOMPARE(map.size(), std::size_t(12));
  // The written text is compared, so the order of the members, label before selected, is part of
  // the expectation, as are the unescaped slashes in the label.
  QCOMPARE(json::writeQ(map.at("3")), QStringLiteral(R"({"label":"%1","selected":true})").arg(list[3].label));
}

// A chosen month that has not begun falls back to the last one offered: on 15 March 2026 with
// start day 1 the keys are 0 to 2, so 7 becomes 2. A month that has begun is kept.
void TstBillingPeriods::monthsUpToToday_data() {
  QTest::addColumn<int>("startDay");
  QTest::addColumn<QDateTime>("today");
  QTest::addColumn<int>("billingYear");
  QTest::addColumn<QString>("keys");    // the months offered
  QTest::addColumn<QString>("chosen");  // a month chosen before the year changed
  QTest::addColumn<QString>("kept");    // what the choice becomes
  QTest::newRow("d1 15 March: January to March") << 1 << at(2026, 3, 15) << 2026 << "0,1,2"
                                                 << "7"
                                                 << "2";
  QTest::newRow("d1 15 March, last year: all twelve") << 1 << at(2026, 3, 15) << 2025 << "0,1,2,3,4,5,6,7,8,9,10,11"
                                                      << "7"
                                                      << "7";
  // Midnight at the start of 1 March already counts as March, so a month is offered from its first
  // day on.
  QTest::newRow("d1 1 March: March has begun") << 1 << at(2026, 3, 1, 0) << 2026 << "0,1,2"
                                               << "2"
                                               << "2";
  // Month 2 begins on 15 March with this start day, one day after today. The list therefore ends
  // at key 1, and the choice of 2 moves back to it.
  QTest::newRow("d15 14 March: March's month not yet") << 15 << at(2026, 3, 14) << 2026 << "0,1"
                                                       << "2"
                                                       << "1";
  QTest::newRow("d1 31 December: all twelve") << 1 << at(2026, 12, 31) << 2026 << "0,1,2,3,4,5,6,7,8,9,10,11"
                                              << "11"
                                              << "11";
  // Nothing of the year has begun: its first month stays, so the list is never empty.
  QTest::newRow("d25 10 January: none of this year") << 25 << at(2026, 1, 10) << 2026 << "0"
                                                     << "5"
                                                     << "0";
  QTest::newRow("a later year") << 1 << at(2026, 6, 15) << 2027 << "0"
                                << "3"
                                << "0";
}

// The month lists stop at the month that holds today, as the day controls stop at today.
void TstBillingPeriods::monthsUpToToday() {
  QFETCH(int, startDay);
  QFETCH(QDateTime, today);
  QFETCH(int, billingYear);
  QFETCH(QString, keys);
  QFETCH(QString, chosen);
  QFETCH(QString, kept);
  const BillingPeriods p(settings(startDay), today, QStringLiteral("EN"));
  QStringList offered;
  for (const auto& e : p.monthList(billingYear, chosen)) offered << e.key;
  QCOMPARE(offered.join(u','), keys);
  QCOMPARE(p.offeredMonth(billingYear, chosen), kept);
  // A page's holders: a change of year moves a month that has not begun back to one offered.
  QObject owner;
  // The year starts one below the row's year so that the set below is a real change. In each row
  // the chosen month has already begun in that earlier year, so a different value afterwards comes
  // from the change of year.
  Observable<QDate> year(QDate(billingYear - 1, 1, 1));
  Observable<QString> month(chosen);
  p.keepMonthOffered(&owner, year, month);
  year.set(QDate(billingYear, 1, 1));
  // Read straight after the set with no event loop in between, so the month has to be corrected
  // synchronously.
  QCOMPARE(month.value(), kept);
}

// Each row gives the last three months of 2026. Only the one holding today ends at today; the two
// before it keep their full ranges.
void TstBillingPeriods::monthHoldingTodaySaysToDate_data() {
  QTest::addColumn<int>("startDay");
  QTest::addColumn<QDateTime>("today");
  QTest::addColumn<QString>("lang");
  QTest::addColumn<QString>("labels");
  QTest::newRow("d1 16 December") << 1 << at(2026, 12, 16) << "EN"
                                  << "1/10 - 31/10|1/11 - 30/11|1/12 - 16/12 (to date)";
  // On the last day the label's end equals the month's own end, yet the mark still appears because
  // the month holds today.
  QTest::newRow("d1 JP last day of the month") << 1 << at(2026, 12, 31, 23) << "JP"
                                               << "10/1 - 10/31|11/1 - 11/30|12/1 - 12/31 (to date)";
  // On the first day the label shrinks to a single day, 20/12 - 20/12.
  QTest::newRow("d20 first day of the month") << 20 << at(2026, 12, 20, 0) << "EN"
                                              << "20/10 - 19/11|20/11 - 19/12|20/12 - 20/12 (to date)";
}

// The month that holds today has records up to today: its label ends there and says so.
void TstBillingPeriods::monthHoldingTodaySaysToDate() {
  QFETCH(int, startDay);
  QFETCH(QDateTime, today);
  QFETCH(QString, lang);
  QFETCH(QString, labels);
  const BillingPeriods p(settings(startDay), today, lang);
  // The year is fixed at 2026, so a new row needs a today whose month belongs to that billing
  // year.
  const auto list = p.monthList(2026, p.preselectedMonth());
  // The braces build a vector from the last three entries. This needs at least three months
  // offered, which holds as the rows are set in late December or mid-December, with month 11
  // begun.
  QCOMPARE(tst_billing_periods::labels({list.end() - 3, list.end()}), labels);
}

// The list holds three years, newest first: key 0 begins in today's calendar year, keys 1 and 2
// one and two years earlier. On 10 February 2026 with an April start, key 0 has not begun, so key
// 1, from 1 April 2025, is selected. Its label stops at today, while range1 still gives the full
// year to 31 March 2026.
void TstBillingPeriods::fiscalYears_data() {
  QTest::addColumn<int>("startDay");
  QTest::addColumn<int>("startMonth");
  QTest::addColumn<QDateTime>("today");
  QTest::addColumn<QString>("lang");
  QTest::addColumn<QString>("labels");
  QTest::addColumn<QString>("selected");
  QTest::addColumn<QString>("range1");
  QTest::newRow("April, 10 Feb 2026 JP")
      << 1 << 3 << at(2026, 2, 10) << "JP"
      << "2026/04/01 - 2027/03/31|2025/04/01 - 2026/02/10 (to date)|2024/04/01 - 2025/03/31"
      << "1"
      << "2025-04-01 2026-03-31 2026-04-01";
  QTest::newRow("April, 31 Mar 2026")
      << 1 << 3 << at(2026, 3, 31, 23) << "JP"
      << "2026/04/01 - 2027/03/31|2025/04/01 - 2026/03/31 (to date)|2024/04/01 - 2025/03/31"
      << "1"
      << "2025-04-01 2026-03-31 2026-04-01";
  // On the start day itself key 0 takes over the selection, and its label covers one day. Key 1 is
  // now a finished year and loses its mark.
  QTest::newRow("April, 1 Apr 2026")
      << 1 << 3 << at(2026, 4, 1, 0) << "EN"
      << "01/04/2026 - 01/04/2026 (to date)|01/04/2025 - 31/03/2026|01/04/2024 - 31/03/2025"
      << "0"
      << "2025-04-01 2026-03-31 2026-04-01";
  QTest::newRow("January, 31 Dec 2026")
      << 1 << 0 << at(2026, 12, 31, 23) << "JP"
      << "2026/01/01 - 2026/12/31 (to date)|2025/01/01 - 2025/12/31|2024/01/01 - 2024/12/31"
      << "0"
      << "2025-01-01 2025-12-31 2026-01-01";
  // The last day is the calendar day before the next start, also where summer time begins
  // on that next start (31 March 2024 in Europe): never "next start minus 24 hours".
  QTest::newRow("31 March across summer time")
      << 31 << 2 << at(2024, 6, 1) << "EN"
      << "31/03/2024 - 01/06/2024 (to date)|31/03/2023 - 30/03/2024|31/03/2022 - 30/03/2023"
      << "0"
      << "2023-03-31 2024-03-30 2024-03-31";
  // 19 April is the last day before the next start, so the running year is still the one begun on
  // 20 April 2024.
  QTest::newRow("20 April") << 20 << 3 << at(2025, 4, 19) << "EN"
                            << "20/04/2025 - 19/04/2026|20/04/2024 - 19/04/2025 (to date)|20/04/2023 - 19/04/2024"
                            << "1"
                            << "2024-04-20 2025-04-19 2025-04-20";
}

void TstBillingPeriods::fiscalYears() {
  QFETCH(int, startDay);
  QFETCH(int, startMonth);
  QFETCH(QDateTime, today);
  QFETCH(QString, lang);
  QFETCH(QString, labels);
  QFETCH(QString, selected);
  QFETCH(QString, range1);
  const BillingPeriods p(settings(startDay, startMonth), today, lang);
  QCOMPARE(tst_billing_periods::labels(p.fiscalYearList()), labels);
  QCOMPARE(p.preselectedFiscalYear(), selected);
  // Checks every entry both ways: the selected key must be marked and the others must not.
  for (const auto& e : p.fiscalYearList()) QCOMPARE(e.selected, e.key == selected);
  // Key 1 is asked for in every row, whether it is the running year or a finished one.
  QCOMPARE(rangeText(p.fiscalYearRange(QStringLiteral("1"))), range1);
}

// Integers, decimal texts and whole reals are accepted; anything else gives start day 1 and start
// month 0.
void TstBillingPeriods::settingsForms_data() {
  QTest::addColumn<QString>("json");
  QTest::addColumn<int>("startDay");
  QTest::addColumn<int>("startMonth");
  QTest::newRow("empty document") << "{}" << 1 << 0;
  QTest::newRow("numbers") << R"({"start_day":15,"start_month":3})" << 15 << 3;
  QTest::newRow("decimal texts") << R"({"start_day":"20","start_month":"11"})" << 20 << 11;
  QTest::newRow("whole real") << R"({"start_day":10.0,"start_month":2})" << 10 << 2;
  QTest::newRow("other forms") << R"({"start_day":true,"start_month":[1]})" << 1 << 0;
  QTest::newRow("text not a number") << R"({"start_day":"x","start_month":"y"})" << 1 << 0;
  // 12 is out of range because months count from 0 to 11.
  QTest::newRow("out of range") << R"({"start_day":40,"start_month":12})" << 1 << 0;
  // Zero is no valid day, though it is a valid month, so the month is tried with -1 instead.
  QTest::newRow("zero and negative") << R"({"start_day":0,"start_month":-1})" << 1 << 0;
}

void TstBillingPeriods::settingsForms() {
  QFETCH(QString, json);
  QFETCH(int, startDay);
  QFETCH(int, startMonth);
  // A text that does not parse would count as an empty object. The local variable json does not
  // hide the namespace here, since a name before :: is looked up only among namespaces and types.
  const BillingPeriods p(json::parseObject(json.toStdString()).value_or(bj::object{}), at(2026, 5, 5),
                         QStringLiteral("EN"));
  QCOMPARE(p.startDay(), startDay);
  QCOMPARE(p.startMonth(), startMonth);
}

ZELMO_TEST_GUILESS_MAIN(TstBillingPeriods)

}  // namespace tst_billing_periods

#include "tst_billing_periods.moc"
