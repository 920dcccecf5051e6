// The QOR analysis data side without a controller: point totals, the detail page's
// buckets, the billing months the page offers, and the CSV rows and names.
#include "support/test_main.h"
#include <QRegularExpression>
#include <QTest>

#include "ZelmoLib/json_util.h"
#include "ZelmoLib/qor/qor_analysis.h"

namespace tst_qor_analysis {

using namespace zelmo;
using namespace zelmo::qor;
namespace bj = boost::json;

namespace {

// The parse result is dereferenced straight away, so the text handed in must be a valid JSON
// object.
bj::object obj(const char* text) { return *json::parseObject(text); }

// Reads the labels from the first series, on the footing that the series of one chart share their
// axis. An empty list gives no labels, so a size check fails cleanly instead of reading past the
// end.
QStringList labelsOf(const SeriesList& list) {
  QStringList out;
  if (!list.empty())
    for (const auto& p : list.front().points) out << p.label;
  return out;
}

QString csvText(const CsvExport& e) {
  QString t = QString::fromUtf8(csvBytes(e.rows));
  return t.mid(1);  // without the byte-order mark
}

}  // namespace

// Qt Test calls the private slots in the order declared here. A slot ending in _data fills the
// table for the slot of the same name, which then runs once for each row, so the two names must
// stay paired.
class TstQorAnalysis : public QObject {
  Q_OBJECT
 private Q_SLOTS:
  void totals();
  void seriesOrderAndColours();
  void detailDay();
  void detailMonth_data();
  void detailMonth();
  void billingMonths_data();
  void billingMonths();
  void csvRowsAndNames_data();
  void csvRowsAndNames();
  void csvFixedDecimals();
  void totalsAddUpAsTheFile();
};

void TstQorAnalysis::totals() {
  // The keys stand as p2, p1, p3 on purpose: sorted output would fail the checks below. The input
  // also mixes in what is no number ("x"), an element that is no row, a row with a stamp but no
  // values, and a point whose value is no list.
  const bj::object result = obj(R"({"p2":[["202603150000",0.25,1,0,0,0],["202603150015",0.3337,1,0,0,0]],
    "p1":[["202603150000",1.23456,0,0,0,"x"],"garbage",["202603150015"]],"p3":"none"})");
  // For p2 the first state is 0.25 + 0.3337 = 0.5837, which gives 0.584, and the second is 1 + 1 =
  // 2.
  const auto t = pointTotals(result);
  QCOMPARE(t.size(), std::size_t(3));
  // In the result's order, each state rounded to three decimals.
  QCOMPARE(t[0], (PointTotal{"p2", {0.584, 2, 0, 0, 0}}));
  // 1.23456 becomes 1.235. The text in the last column counts as 0, and neither "garbage" nor the
  // row without values adds anything or stops the sum.
  QCOMPARE(t[1], (PointTotal{"p1", {1.235, 0, 0, 0, 0}}));
  // A point without a usable list keeps its place with zeros, so the totals have one entry for
  // each key of the result.
  QCOMPARE(t[2], (PointTotal{"p3", {0, 0, 0, 0, 0}}));
  // Of a period, its own days only: the first hour of the day after, which a controller adds
  // to a day's rows, is no part of the day (nor of its CSV).
  const bj::object day = obj(R"({"p1":[["202603142345",4,0,0,0,0],["202603150000",1,0,0,0,0],
    ["202603152345",0.5,0,0,0,0],["202603160000",2,0,0,0,0],["202603160045",3,0,0,0,0]]})");
  const AnalysisPeriod p = dayPeriod(QDate(2026, 3, 15));
  // With the period given, the rows of 15 March remain: 1 + 0.5 = 1.5. The row at 23:45 the
  // evening before is left out as well as the two of the day after.
  QCOMPARE(pointTotals(day, &p).at(0), (PointTotal{"p1", {1.5, 0, 0, 0, 0}}));
  // Without a period every row counts, whatever its day: 4 + 1 + 0.5 + 2 + 3 = 10.5.
  QCOMPARE(pointTotals(day).at(0), (PointTotal{"p1", {10.5, 0, 0, 0, 0}}));
}

void TstQorAnalysis::seriesOrderAndColours() {
  // The input is grouped by point and the output by state, so the table is turned round: two
  // points with five states become five series of two bars. Point "a" holds 1 to 5, so series s
  // must show s + 1 there, which catches a mix-up of states.
  const auto series =
      analysisSeries({{"a", {1, 2, 3, 4, 5}}, {"b", {0, 0, 0, 0, 6}}}, {"Cool", "Heat", "Standby", "Fan", "Heater"});
  QCOMPARE(series.size(), std::size_t(5));
  // Colours belong to the state's position, not to its name, so the order here must match the
  // order of the values in a row.
  const QList<QColor> colours{QColor("#179BE0"), QColor("#FD4F4D"), QColor("#7ACD26"), QColor("#8AB3F0"),
                              QColor("#FD951C")};
  for (int s = 0; s < 5; ++s) {
    QCOMPARE(series[s].color, colours[s]);
    QCOMPARE(series[s].points.size(), std::size_t(2));
    QCOMPARE(series[s].points[0].label, QStringLiteral("a"));
    QCOMPARE(*series[s].points[0].value, double(s + 1));
  }
  QCOMPARE(*series[4].name, QStringLiteral("Heater"));
  // The second point's only value other than 0 is in the last state, which shows that the points
  // keep their order inside a series too.
  QCOMPARE(*series[4].points[1].value, 6.0);
}

void TstQorAnalysis::detailDay() {
  bj::array rows;
  // One row for each quarter hour of the day. The first state gets 0.25 in each, the second
  // 1.23456 on the full hour alone, so an hour adds up to 1.0 and 1.23456.
  for (int q = 0; q < 96; ++q)
    rows.push_back(
        bj::array{json::fromQ(QDateTime(QDate(2026, 3, 15), QTime(0, 0)).addSecs(q * 900).toString("yyyyMMddHHmm")),
                  0.25, q % 4 == 0 ? 1.23456 : 0.0, 0, 0, 0});
  // The next day's first hour, as the controller sends it for the "to" day.
  for (int q = 0; q < 4; ++q)
    rows.push_back(
        bj::array{json::fromQ(QStringLiteral("2026031600%1").arg(q * 15, 2, 10, QLatin1Char('0'))), 5, 5, 5, 5, 5});
  // A number stamp off the grid counts in its hour.
  rows.push_back(bj::array{202603150107LL, 1, 0, 0, 0, 0});
  // The array is copied into the object here, so rows pushed later would not reach the data under
  // test.
  bj::object data{{"ac1", rows}};
  DetailInput in;
  // The input holds a pointer, so the object must outlive the detailSeries call.
  in.data = &data;
  // Kind 0 asks for a day, with one bucket an hour; it reads the day field, while kind 1 reads
  // first and to.
  in.kind = 0;
  in.day = QDate(2026, 3, 15);
  in.stateNames = {"c", "h", "s", "f", "x"};
  const SeriesList s = detailSeries(in);
  QCOMPARE(s.size(), std::size_t(5));
  QCOMPARE(labelsOf(s).size(), 24);
  QCOMPARE(labelsOf(s).first(), QStringLiteral("00"));
  QCOMPARE(labelsOf(s).last(), QStringLiteral("23"));
  QCOMPARE(*s[0].points[0].value, 1.0);  // four quarter hours of 0.25, not the next day's 5s
  // The four quarter hours give 1.0 and the row stamped 01:07 adds 1, so hour 01 holds 2.0. The
  // CSV leaves such a row out, as csvFixedDecimals shows.
  QCOMPARE(*s[0].points[1].value, 2.0);  // and the 01:07 row
  // Hour 05 holds a single 1.23456, shown with three decimals as 1.235.
  QCOMPARE(*s[1].points[5].value, 1.235);
  QCOMPARE(*s[2].points[0].value, 0.0);
  // An empty result still has 24 bars, all zero.
  bj::object none;
  in.data = &none;
  const SeriesList empty = detailSeries(in);
  QCOMPARE(labelsOf(empty).size(), 24);
  QCOMPARE(*empty[3].points[12].value, 0.0);
}

// The language decides the order in the day labels: day before month for EN, month before day for
// JP and HK. The period is the same in the three rows.
void TstQorAnalysis::detailMonth_data() {
  QTest::addColumn<QString>("language");
  QTest::addColumn<QString>("first");
  QTest::addColumn<QString>("last");
  QTest::newRow("EN") << "EN"
                      << "16/04"
                      << "15/05";
  QTest::newRow("JP") << "JP"
                      << "04/16"
                      << "05/15";
  QTest::newRow("HK") << "HK"
                      << "04/16"
                      << "05/15";
}

void TstQorAnalysis::detailMonth() {
  QFETCH(QString, language);
  QFETCH(QString, first);
  QFETCH(QString, last);
  // Two rows fall on the first day and one on the last. The other two are traps: 16 May is the day
  // after the period, and 16 April 2025 has the same day and month as the first bucket, so
  // matching without the year would count it.
  bj::object data = obj(R"({"ac1":[["202604160000",1,0,0,0,0],["202604162345",1,0,0,0,0],
    ["202605150100",0,2,0,0,0],["202605160000",9,9,9,9,9],["202504160000",4,4,4,4,4]]})");
  DetailInput in;
  in.data = &data;
  in.kind = 1;
  in.first = QDate(2026, 4, 16);
  // The end is exclusive: 16 April up to but not including 16 May is 15 days of April and 15 of
  // May, hence 30 bars with 15 May at index 29.
  in.to = QDate(2026, 5, 16);
  in.language = language;
  in.stateNames = {"c", "h", "s", "f", "x"};
  const SeriesList s = detailSeries(in);
  const QStringList labels = labelsOf(s);
  QCOMPARE(labels.size(), 30);
  QCOMPARE(labels.first(), first);
  QCOMPARE(labels.last(), last);
  QCOMPARE(*s[0].points[0].value, 2.0);
  QCOMPARE(*s[1].points[29].value, 2.0);
  // The "to" day and another year's rows count nowhere.
  double total = 0;
  for (const auto& series : s)
    for (const auto& p : series.points) total += *p.value;
  // 1 + 1 on the first day and 2 on the last. A leak of the "to" day would add 45 and one of the
  // other year 20, in whichever bucket they landed.
  QCOMPARE(total, 4.0);
}

void TstQorAnalysis::billingMonths_data() {
  // The key is the month's index as text, counted from 0, so "0" is the period that starts in
  // January. The "to" column is the first day after the period, while the label shows the last day
  // in it.
  QTest::addColumn<int>("startDay");
  QTest::addColumn<QString>("language");
  QTest::addColumn<int>("year");
  QTest::addColumn<QString>("key");
  QTest::addColumn<QString>("label");
  QTest::addColumn<QDate>("from");
  QTest::addColumn<QDate>("to");
  // February has no 30th, so the period runs through 29 February and the next one starts on 1
  // March. The two rows for 2028 fit together without a gap or an overlap.
  QTest::newRow("day 30, 2028, month 0") << 30 << "EN" << 2028 << "0"
                                         << "30/1 - 29/2" << QDate(2028, 1, 30) << QDate(2028, 3, 1);
  QTest::newRow("day 30, 2028, month 1") << 30 << "EN" << 2028 << "1"
                                         << "1/3 - 29/3" << QDate(2028, 3, 1) << QDate(2028, 3, 30);
  // The same start day in a year that is not a leap year: the period ends on 28 February, and "to"
  // is still 1 March.
  QTest::newRow("day 30, 2027, month 0") << 30 << "EN" << 2027 << "0"
                                         << "30/1 - 28/2" << QDate(2027, 1, 30) << QDate(2027, 3, 1);
  QTest::newRow("day 1, 2028, month 1, JP") << 1 << "JP" << 2028 << "1"
                                            << "2/1 - 2/29" << QDate(2028, 2, 1) << QDate(2028, 3, 1);
  QTest::newRow("day 1, 2026, month 2") << 1 << "EN" << 2026 << "2"
                                        << "1/3 - 31/3" << QDate(2026, 3, 1) << QDate(2026, 4, 1);
  // A period belongs to the year it starts in, so month 11 of 2025 ends in January 2026.
  QTest::newRow("day 25, 2025, month 11") << 25 << "EN" << 2025 << "11"
                                          << "25/12 - 24/1" << QDate(2025, 12, 25) << QDate(2026, 1, 25);
}

void TstQorAnalysis::billingMonths() {
  QFETCH(int, startDay);
  QFETCH(QString, language);
  QFETCH(int, year);
  QFETCH(QString, key);
  QFETCH(QString, label);
  QFETCH(QDate, from);
  QFETCH(QDate, to);
  const BillingPeriods periods(bj::object{{"start_day", startDay}}, QDateTime(QDate(2028, 6, 1), QTime(12, 0)),
                               language);
  const auto list = periods.monthList(year, key);
  // The key doubles as the position in the list, so the list must hold the months in order from
  // index 0, with the entry for the key marked as selected.
  QCOMPARE(list.at(key.toInt()).label, label);
  QVERIFY(list.at(key.toInt()).selected);
  const AnalysisPeriod p = monthPeriod(periods, year, key);
  QCOMPARE(p.first, from);
  QCOMPARE(p.to, to);
  // Both ends are kept: "last" is the day shown to the user, "to" the exclusive bound used for
  // filtering, and they must stay one day apart.
  QCOMPARE(p.last, to.addDays(-1));
}

void TstQorAnalysis::csvRowsAndNames_data() {
  QTest::addColumn<QString>("language");
  QTest::addColumn<int>("kind");
  QTest::addColumn<int>("startDay");
  QTest::addColumn<int>("year");
  QTest::addColumn<QString>("key");
  QTest::addColumn<QDateTime>("now");
  QTest::addColumn<QString>("fileName");
  QTest::addColumn<QString>("period");  // the period rows, joined by "|"
  QTest::addColumn<int>("quarters");
  QTest::addColumn<QString>("lastRow");
  // A moment after the end of each period that uses it, the latest being 24 January 2027, so those
  // rows are not cut short by the clock.
  const QDateTime later(QDate(2027, 6, 1), QTime(9, 0));
  QTest::newRow("day, EN") << "EN" << 0 << 1 << 0 << "" << later << "qor_data_analysis 15032026.csv"
                           << "15/03/2026" << 96 << "15/03/2026 23:45";
  QTest::newRow("day, JP") << "JP" << 0 << 1 << 0 << "" << later << "qor_data_analysis 20260315.csv"
                           << "2026/03/15" << 96 << "2026/03/15 23:45";
  // Ten full hours give 40 quarter hours. The one that began at 10:00 is still running at 10:07,
  // so the last row is 09:45.
  QTest::newRow("day, today 10:07") << "EN" << 0 << 1 << 0 << "" << QDateTime(QDate(2026, 3, 15), QTime(10, 7))
                                    << "qor_data_analysis 15032026.csv"
                                    << "15/03/2026" << 40 << "15/03/2026 09:45";
  // 31 days of 96 quarter hours make 2976 rows. The month in the file name counts from 1 and has
  // no leading zero, so key "2" of 2026 gives 20263.
  QTest::newRow("March") << "EN" << 1 << 1 << 2026 << "2" << later << "qor_data_analysis 20263.csv"
                         << "From,01/03/2026|To,31/03/2026" << 2976 << "31/03/2026 23:45";
  QTest::newRow("December 2026") << "EN" << 1 << 1 << 2026 << "11" << later << "qor_data_analysis 202612.csv"
                                 << "From,01/12/2026|To,31/12/2026" << 2976 << "31/12/2026 23:45";
  QTest::newRow("day 25, month 11 of 2025")
      << "EN" << 1 << 25 << 2025 << "11" << later << "qor_data_analysis 202512.csv"
      << "From,25/12/2025|To,24/01/2026" << 31 * 96 << "24/01/2026 23:45";
  // On the month's last day the rows stop at now, as on a day.
  QTest::newRow("month, on its last day")
      << "EN" << 1 << 1 << 2026 << "2" << QDateTime(QDate(2026, 3, 31), QTime(0, 31)) << "qor_data_analysis 20263.csv"
      << "From,01/03/2026|To,31/03/2026 (to_date)" << 30 * 96 + 2 << "31/03/2026 00:15";
  // A month that holds today ends at today, and says so.
  QTest::newRow("month, to date") << "EN" << 1 << 1 << 2026 << "2" << QDateTime(QDate(2026, 3, 15), QTime(10, 7))
                                  << "qor_data_analysis 20263.csv"
                                  << "From,01/03/2026|To,15/03/2026 (to_date)" << 14 * 96 + 40 << "15/03/2026 09:45";
  // A period that has not begun has no quarter hours and no to-date mark, so its end stays the
  // planned one.
  QTest::newRow("month, ahead") << "EN" << 1 << 1 << 2026 << "2" << QDateTime(QDate(2026, 2, 20), QTime(8, 0))
                                << "qor_data_analysis 20263.csv"
                                << "From,01/03/2026|To,31/03/2026" << 0 << "";
}

void TstQorAnalysis::csvRowsAndNames() {
  QFETCH(QString, language);
  QFETCH(int, kind);
  QFETCH(int, startDay);
  QFETCH(int, year);
  QFETCH(QString, key);
  QFETCH(QDateTime, now);
  QFETCH(QString, fileName);
  QFETCH(QString, period);
  QFETCH(int, quarters);
  QFETCH(QString, lastRow);
  // The point has no rows at all: the number of lines must come from the period and the clock, not
  // from what the controller sent.
  const bj::object data = obj(R"({"p1":[]})");
  const BillingPeriods periods(bj::object{{"start_day", startDay}}, now, language);
  CsvInput in;
  in.data = &data;
  in.period = kind == 0 ? dayPeriod(QDate(2026, 3, 15)) : monthPeriod(periods, year, key);
  in.now = now;
  in.language = language;
  const CsvExport e = analysisCsv(in);
  QCOMPARE(e.fileName, fileName);
  const QStringList lines = csvText(e).split(QStringLiteral("\r\n"));
  // A day has one line for its period, a month has two, From and To. The lines after them shift by
  // one accordingly.
  const int head = kind == 0 ? 1 : 2;
  QCOMPARE(lines.mid(1, head).join(u'|'), period);
  // One line before the period, the period itself, four more before the data, then the quarter
  // hours. A full day gives 1 + 1 + 4 + 96 = 102. The exact count also shows that no line break
  // follows the last row.
  QCOMPARE(lines.size(), 1 + head + 4 + quarters);
  // With no quarter hours the last line is a heading, so there is no time stamp to compare.
  if (quarters > 0) QCOMPARE(lines.last().section(u',', 0, 0), lastRow);
}

void TstQorAnalysis::csvFixedDecimals() {
  // Every value column holds kWh with three decimals in every row, whatever form the
  // controller sent (integers, whole reals, one to four decimals, negatives); the first row of
  // a stamp counts, no row off the grid, what is no number and a point without rows stay empty.
  const bj::object data = obj(R"({"p1":[["202603150000",0.25,0.3337,0,1.0,2],["202603150000",9,9,9,9,9],
    ["202603150007",7,7,7,7,7],[202603150015,"x",null,true,0.1,-0.5],["202603150030",12.34565,0.0005,-0.0004,3e-7,1e4]],
    "p2":[],"p3":[["202603150000",1,1.5,0.125,0.0625,2.25]]})");
  CsvInput in;
  in.data = &data;
  in.period = dayPeriod(QDate(2026, 3, 15));
  in.now = QDateTime(QDate(2026, 3, 15), QTime(0, 46));
  in.word = [](const QString& k) { return k.toUpper(); };
  // A point without a name falls back to its id, as p2 and p3 do below. The name starts with "="
  // because a spreadsheet would read such a cell as a formula.
  in.pointName = [](const QString& id) -> std::optional<QString> {
    if (id == QLatin1String("p1")) return QStringLiteral("=Room");
    return std::nullopt;
  };
  const QStringList lines = csvText(analysisCsv(in)).split(QStringLiteral("\r\n"));
  // Each name stands over the first of its five state columns, and the name starting with "=" gets
  // an apostrophe in front so that it stays text.
  QCOMPARE(lines.at(4), QStringLiteral(",'=Room,,,,,p2,,,,,p3,,,,"));
  // The second row of 00:00 and the one of 00:07 leave no trace. 0.0625 is an exact tie and goes
  // up to 0.063, where rounding to even would give 0.062.
  QCOMPARE(lines.at(6),
           QStringLiteral("15/03/2026 00:00,0.250,0.334,0.000,1.000,2.000,,,,,,1.000,1.500,0.125,0.063,2.250"));
  // The stamp came as a number and still finds its row. Text, null and true give empty cells
  // rather than 0.000, so a missing reading can be told from a measured zero.
  QCOMPARE(lines.at(7), QStringLiteral("15/03/2026 00:15,,,,0.100,-0.500,,,,,,,,,,"));
  // -0.0004 rounds to zero and must lose its minus sign, and neither 3e-7 nor 1e4 may appear in
  // exponent form.
  QCOMPARE(lines.at(8), QStringLiteral("15/03/2026 00:30,12.346,0.001,0.000,0.000,10000.000,,,,,,,,,,"));
  QCOMPARE(lines.size(), 9);
  // Column by column: one number of decimals in every row.
  static const QRegularExpression threeDecimals(QStringLiteral("^-?[0-9]+\\.[0-9]{3}$"));
  for (qsizetype i = 6; i < lines.size(); ++i) {
    const QStringList cells = lines.at(i).split(u',');
    // One time column and three points of five states, also where a point has no row for the
    // quarter hour.
    QCOMPARE(cells.size(), 16);
    for (qsizetype c = 1; c < cells.size(); ++c)
      QVERIFY2(cells.at(c).isEmpty() || threeDecimals.match(cells.at(c)).hasMatch(),
               qPrintable(QStringLiteral("row %1 column %2: %3").arg(i).arg(c).arg(cells.at(c))));
  }
}

// Each total is the sum of its column of the file to the last digit: the figures as the file
// writes them (three decimals each), its rows only (the first of a quarter hour, none off the
// grid).
void TstQorAnalysis::totalsAddUpAsTheFile() {
  bj::array rows;
  // Rounding each row and rounding the sum give different results here: 96 times 0.0006 is 0.096
  // when each row becomes 0.001, but 0.058 when summed first. Likewise 0.0004 gives 0 instead of
  // 0.038.
  for (int q = 0; q < 96; ++q)
    rows.push_back(bj::array{QString("20260315%1%2")
                                 .arg(q / 4, 2, 10, QLatin1Char('0'))
                                 .arg(q % 4 * 15, 2, 10, QLatin1Char('0'))
                                 .toStdString(),
                             0.0006, 0.0004, 1.0, 0, 0});
  // A second row for 00:00 and one off the grid. Both must be missing from the totals just as they
  // are from the file.
  rows.push_back(bj::array{"202603150000", 9, 9, 9, 9, 9});
  rows.push_back(bj::array{"202603150007", 7, 7, 7, 7, 7});
  const bj::object data{{"p1", rows}};
  CsvInput in;
  in.data = &data;
  in.period = dayPeriod(QDate(2026, 3, 15));
  // The clock is past the end of the day, so the file holds the full 96 rows to compare with.
  in.now = QDateTime(QDate(2026, 3, 16), QTime(1, 0));
  const QStringList lines = csvText(analysisCsv(in)).split(QStringLiteral("\r\n"));
  QCOMPARE(lines.size(), 6 + 96);
  std::array<long long, kStateCount> columns{};
  for (qsizetype i = 6; i < lines.size(); ++i) {
    const QStringList cells = lines.at(i).split(u',');
    // Sums whole thousandths, since adding the decimals as doubles would gather small errors. Cell
    // 0 is the time stamp, hence s + 1.
    for (int s = 0; s < kStateCount; ++s) columns[s] += std::llround(cells.value(s + 1).toDouble() * 1000);
  }
  const std::vector<PointTotal> totals = pointTotals(data);
  QCOMPARE(totals.size(), std::size_t(1));
  for (int s = 0; s < kStateCount; ++s) QCOMPARE(std::llround(totals[0].values[s] * 1000), columns[s]);
  QCOMPARE(totals[0].values, (StateValues{0.096, 0, 96, 0, 0}));
}

ZELMO_TEST_GUILESS_MAIN(TstQorAnalysis)

}  // namespace tst_qor_analysis

#include "tst_qor_analysis.moc"
