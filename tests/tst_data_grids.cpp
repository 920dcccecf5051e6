// The time grids of the data queries and the QOR batches, without a connection.
#include "support/test_main.h"
#include <QTest>
#include <ctime>

#include "ZelmoLib/words/calendar_date.h"
#include "ZelmoLib/api/data_grids.h"
#include "ZelmoLib/json_util.h"

namespace tst_data_grids {

using namespace zelmo;
namespace bj = boost::json;

namespace {

// The parse result is dereferenced unchecked, so the literal must be valid JSON. Callers use the
// value inside the same statement, while the temporary is still alive.
bj::value parsed(const char* text) { return *json::parse(std::string_view(text)); }

// boost::json keeps keys in insertion order, so comparing this list checks the order of the keys
// as well as their presence.
QStringList keysOf(const bj::object& o) {
  QStringList keys;
  for (const auto& kv : o) keys << json::toQ(kv.key());
  return keys;
}

// at() throws on a missing point or attribute, which fails the test. The reference points into the
// grid, so the grid has to outlive it.
const bj::array& series(const grids::TrendGrid& g, const char* point, const char* attribute) {
  return g.series.at(point).as_object().at(attribute).as_array();
}

// Expects a text stamp, as in a fresh grid; a filled slot can hold a numeric stamp, on which
// as_string() would throw.
QString stampAt(const bj::array& s, std::size_t i) { return json::toQ(s.at(i).as_array().at(0).as_string()); }

}  // namespace

class TstDataGrids : public QObject {
  Q_OBJECT
 private Q_SLOTS:
  void initTestCase();
  void rolledDate_data();
  void rolledDate();
  void trendSlots_data();
  void trendSlots();
  void trendSeriesPerPair();
  void trendFill();
  void trendAcrossClockChanges_data();
  void trendAcrossClockChanges();
  void hourlyGrid();
  void dailyGrid_data();
  void dailyGrid();
  void monthlyGrid_data();
  void monthlyGrid();
  void meterMerge();
  void qorBatches_data();
  void qorBatches();
};

void TstDataGrids::initTestCase() {
  // A zone with daylight saving, so that the clock-change rows mean something.
  qputenv("TZ", "Europe/Berlin");
  // Makes the C library take up the new TZ. It happens here because initTestCase runs before the
  // data functions, which build local QDateTime values.
  tzset();
}

void TstDataGrids::rolledDate_data() {
  QTest::addColumn<int>("year");
  QTest::addColumn<int>("month");
  QTest::addColumn<int>("day");
  QTest::addColumn<QDate>("expected");
  QTest::newRow("plain") << 2024 << 2 << 29 << QDate(2024, 2, 29);
  // Months and days out of range carry over instead of giving an invalid date: month 13 of 2024 is
  // January 2025, month 0 is the December before, day 0 is the last day of the month before, and
  // 31 April is 1 May.
  QTest::newRow("month 13") << 2024 << 13 << 16 << QDate(2025, 1, 16);
  QTest::newRow("month 0") << 2024 << 0 << 1 << QDate(2023, 12, 1);
  QTest::newRow("month -1") << 2024 << -1 << 1 << QDate(2023, 11, 1);
  QTest::newRow("day 0") << 2024 << 3 << 0 << QDate(2024, 2, 29);
  QTest::newRow("31 April") << 2023 << 4 << 31 << QDate(2023, 5, 1);
  QTest::newRow("day 32 of December") << 2023 << 12 << 32 << QDate(2024, 1, 1);
}

void TstDataGrids::rolledDate() {
  QFETCH(int, year);
  QFETCH(int, month);
  QFETCH(int, day);
  QFETCH(QDate, expected);
  QCOMPARE(zelmo::rolledDate(year, month, day), expected);
}

void TstDataGrids::trendSlots_data() {
  QTest::addColumn<QDateTime>("start");
  QTest::addColumn<QDateTime>("end");
  QTest::addColumn<int>("count");
  QTest::addColumn<QString>("first");
  QTest::addColumn<QString>("last");
  const QDate day(2024, 1, 15);
  // Slots are five minutes apart and the end is excluded: six hours times twelve gives 72, and the
  // last slot starts at 13:55.
  QTest::newRow("08:00 to 14:00") << QDateTime(day, QTime(8, 0)) << QDateTime(day, QTime(14, 0)) << 72 << "202401150800"
                                  << "202401151355";
  QTest::newRow("start equals end") << QDateTime(day, QTime(8, 0)) << QDateTime(day, QTime(8, 0)) << 0 << ""
                                    << "";
  QTest::newRow("end before start") << QDateTime(day, QTime(9, 0)) << QDateTime(day, QTime(8, 0)) << 0 << ""
                                    << "";
  // A slot counts once it has begun before the end: 08:00 and 08:05 do, 08:10 does not.
  QTest::newRow("end inside a slot") << QDateTime(day, QTime(8, 0)) << QDateTime(day, QTime(8, 7)) << 2
                                     << "202401150800"
                                     << "202401150805";
  QTest::newRow("over midnight and the year") << QDateTime(QDate(2023, 12, 31), QTime(23, 50))
                                              << QDateTime(QDate(2024, 1, 1), QTime(0, 10)) << 4 << "202312312350"
                                              << "202401010005";
  QTest::newRow("seven days") << QDateTime(day, QTime(0, 0)) << QDateTime(day.addDays(7), QTime(0, 0)) << 2016
                              << "202401150000"
                              << "202401212355";
  QTest::newRow("invalid start") << QDateTime() << QDateTime(day, QTime(8, 0)) << 0 << ""
                                 << "";
}

void TstDataGrids::trendSlots() {
  QFETCH(QDateTime, start);
  QFETCH(QDateTime, end);
  QFETCH(int, count);
  QFETCH(QString, first);
  QFETCH(QString, last);
  const auto grid = grids::makeTrendGrid(start, end, parsed(R"([["p1","temp"]])").as_array());
  // The series must exist even when the span is empty, since series() would throw without it.
  const auto& s = series(grid, "p1", "temp");
  QCOMPARE(static_cast<int>(s.size()), count);
  if (count == 0) return;
  QCOMPARE(stampAt(s, 0), first);
  QCOMPARE(stampAt(s, s.size() - 1), last);
  QVERIFY(s.at(0).as_array().at(1).is_null());
  // One entry per slot holds because none of these rows crosses a clock change, so no stamp
  // repeats.
  QCOMPARE(grid.slotOf.size(), s.size());
}

// The list holds a repeated pair and two malformed entries. Points and attributes keep the order
// of first mention, the repeat adds no second series, and the malformed entries are passed over;
// p1 takes hum although p2 came in between.
void TstDataGrids::trendSeriesPerPair() {
  const QDate day(2024, 1, 15);
  auto grid = grids::makeTrendGrid(
      QDateTime(day, QTime(8, 0)), QDateTime(day, QTime(8, 10)),
      parsed(R"([["p1","temp"],["p2","hum"],["p1","hum"],["p1","temp"],[3,"x"],"bad"])").as_array());
  QCOMPARE(keysOf(grid.series), (QStringList{"p1", "p2"}));
  QCOMPARE(keysOf(grid.series.at("p1").as_object()), (QStringList{"temp", "hum"}));
  QCOMPARE(json::write(grid.series), std::string(R"({"p1":{"temp":[["202401150800",null],["202401150805",null]],)"
                                                 R"("hum":[["202401150800",null],["202401150805",null]]},)"
                                                 R"("p2":{"hum":[["202401150800",null],["202401150805",null]]}})"));
}

void TstDataGrids::trendFill() {
  const QDate day(2024, 1, 15);
  // Three slots: 09:25, 09:30 and 09:35. The answer below matches a slot by its stamp, as text or
  // as number, so 202401150935 finds its slot, while 09:32 belongs to none and is dropped.
  auto grid = grids::makeTrendGrid(QDateTime(day, QTime(9, 25)), QDateTime(day, QTime(9, 40)),
                                   parsed(R"([["p1","temp"],["p2","av"]])").as_array());
  // A text stamp, a numeric stamp, one between slots, one of an attribute and a point
  // not asked for, and records that are not lists.
  grids::fillTrendGrid(grid, parsed(R"({
      "p1": {"temp": [["202401150925", 21.5], [202401150935, 22], ["202401150932", 99], "junk", [], [true, 1]],
             "hum": [["202401150925", 40]]},
      "p2": {"av": [[202401150930.0, null, "extra"]]},
      "p9": {"temp": [["202401150925", 1]]},
      "p3": "not a map"})")
                                 .as_object());
  // A matching record replaces the whole slot entry as it came, so the numeric stamps and the
  // extra third element stay. Series that were not asked for are not added, and null remains where
  // nothing arrived.
  QCOMPARE(json::write(grid.series),
           std::string(R"({"p1":{"temp":[["202401150925",21.5],["202401150930",null],[202401150935,22]]},)"
                       R"("p2":{"av":[["202401150925",null],[202401150930.0,null,"extra"],["202401150935",null]]}})"));
}

void TstDataGrids::trendAcrossClockChanges_data() {
  QTest::addColumn<QDateTime>("start");
  QTest::addColumn<QDateTime>("end");
  QTest::addColumn<int>("count");
  QTest::addColumn<QString>("probe");
  // Slots follow elapsed time, not the clock face. In spring 01:00 to 01:55 fill slots 0 to 11, so
  // 03:00 is slot 12. In autumn 02:00 comes first at slot 12 and again at slot 24, and slotOf
  // keeps the later one.
  QTest::addColumn<int>("probeSlot");
  // Spring forward: 02:00 to 03:00 does not exist; 01:00 to 04:00 is two hours.
  QTest::newRow("clock forward") << QDateTime(QDate(2024, 3, 31), QTime(1, 0))
                                 << QDateTime(QDate(2024, 3, 31), QTime(4, 0)) << 24 << "202403310300" << 12;
  // Fall back: 02:00 to 03:00 happens twice; the stamp names the later slot.
  QTest::newRow("clock back") << QDateTime(QDate(2024, 10, 27), QTime(1, 0))
                              << QDateTime(QDate(2024, 10, 27), QTime(4, 0)) << 48 << "202410270200" << 24;
}

void TstDataGrids::trendAcrossClockChanges() {
  QFETCH(QDateTime, start);
  QFETCH(QDateTime, end);
  QFETCH(int, count);
  QFETCH(QString, probe);
  QFETCH(int, probeSlot);
  const auto grid = grids::makeTrendGrid(start, end, parsed(R"([["p","temp"]])").as_array());
  QCOMPARE(static_cast<int>(series(grid, "p", "temp").size()), count);
  QCOMPARE(static_cast<int>(grid.slotOf.at(json::toStd(probe))), probeSlot);
}

void TstDataGrids::hourlyGrid() {
  auto grid = grids::hourlyMeterGrid({"m1", "m2"});
  QCOMPARE(keysOf(grid), (QStringList{"m1", "m2"}));
  QCOMPARE(json::write(grid.at("m1")), std::string("[0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0]"));
  // The merge swaps in the whole list, without padding it to 24, and adds a meter that the grid
  // did not have at the end.
  grids::mergeHourlyMeters(grid, parsed(R"({"m2": [1.5, 2], "m9": [3]})").as_object());
  QCOMPARE(keysOf(grid), (QStringList{"m1", "m2", "m9"}));
  QCOMPARE(json::write(grid.at("m2")), std::string("[1.5,2]"));
  QCOMPARE(json::write(grid.at("m9")), std::string("[3]"));
}

void TstDataGrids::dailyGrid_data() {
  QTest::addColumn<QDate>("start");
  QTest::addColumn<QDate>("end");
  QTest::addColumn<int>("count");
  QTest::addColumn<QString>("first");
  QTest::addColumn<QString>("last");
  // The end day is excluded: 16 days of January and 15 of February make 31.
  QTest::newRow("16 Jan to 16 Feb") << QDate(2024, 1, 16) << QDate(2024, 2, 16) << 31 << "20240116"
                                    << "20240215";
  QTest::newRow("over 29 Feb") << QDate(2024, 2, 28) << QDate(2024, 3, 2) << 3 << "20240228"
                               << "20240301";
  QTest::newRow("over the year") << QDate(2023, 12, 30) << QDate(2024, 1, 2) << 3 << "20231230"
                                 << "20240101";
  // Counting in dates keeps the day of 23 hours: 30 and 31 March.
  QTest::newRow("over the clock change") << QDate(2024, 3, 30) << QDate(2024, 4, 1) << 2 << "20240330"
                                         << "20240331";
  // Month 13 of 2023 becomes 16 January 2024 before the grid sees it. The name is qualified
  // because the test class has a slot called rolledDate too.
  QTest::newRow("rolled end month 13") << QDate(2023, 12, 16) << zelmo::rolledDate(2023, 13, 16) << 31 << "20231216"
                                       << "20240115";
  QTest::newRow("empty") << QDate(2024, 1, 16) << QDate(2024, 1, 16) << 0 << ""
                         << "";
}

void TstDataGrids::dailyGrid() {
  QFETCH(QDate, start);
  QFETCH(QDate, end);
  QFETCH(int, count);
  QFETCH(QString, first);
  QFETCH(QString, last);
  const auto grid = grids::dailyMeterGrid(start, end, {"m1", "m2"});
  // Meters are listed even when the span holds no day.
  QCOMPARE(keysOf(grid), (QStringList{"m1", "m2"}));
  const QStringList days = keysOf(grid.at("m2").as_object());
  QCOMPARE(days.size(), count);
  if (count == 0) return;
  QCOMPARE(days.first(), first);
  QCOMPARE(days.last(), last);
  for (const auto& kv : grid.at("m1").as_object()) QCOMPARE(json::write(kv.value()), std::string("0"));
}

void TstDataGrids::monthlyGrid_data() {
  QTest::addColumn<QList<int>>("period");  // fy, fm, fd, ty, tm
  QTest::addColumn<QStringList>("months");
  // A start day of 16 or later moves the start to the next month, and the end month is included:
  // from 16 April that is May to March, eleven months.
  QTest::newRow("16 Apr 2023 to Mar 2024")
      << QList<int>{2023, 4, 16, 2024, 3} << QStringList{"202305", "202306", "202307", "202308", "202309", "202310",
                                                         "202311", "202312", "202401", "202402", "202403"};
  QTest::newRow("1 Apr 2023 to Mar 2024")
      << QList<int>{2023, 4, 1, 2024, 3} << QStringList{"202304", "202305", "202306", "202307", "202308", "202309",
                                                        "202310", "202311", "202312", "202401", "202402", "202403"};
  QTest::newRow("day 15 keeps the month")
      << QList<int>{2024, 1, 15, 2024, 3} << QStringList{"202401", "202402", "202403"};
  QTest::newRow("day 16 moves on") << QList<int>{2024, 1, 16, 2024, 3} << QStringList{"202402", "202403"};
  QTest::newRow("20 Dec starts in January") << QList<int>{2023, 12, 20, 2024, 2} << QStringList{"202401", "202402"};
  QTest::newRow("end month always in") << QList<int>{2024, 3, 1, 2024, 3} << QStringList{"202403"};
  // The start moves on to April, past the end month, which leaves no month at all.
  QTest::newRow("day 16 of the end month") << QList<int>{2024, 3, 16, 2024, 3} << QStringList{};
  QTest::newRow("rolled end month 13") << QList<int>{2023, 11, 1, 2023, 13}
                                       << QStringList{"202311", "202312", "202401"};
}

void TstDataGrids::monthlyGrid() {
  QFETCH(QList<int>, period);
  QFETCH(QStringList, months);
  // period is read by position, so each row has to give five numbers.
  const auto grid = grids::monthlyMeterGrid(period[0], period[1], period[2], period[3], period[4], {"m1"});
  QCOMPARE(keysOf(grid.at("m1").as_object()), months);
}

void TstDataGrids::meterMerge() {
  // The days are 30 and 31 January and 1 February; 2 February is excluded.
  auto grid = grids::dailyMeterGrid(QDate(2024, 1, 30), QDate(2024, 2, 2), {"m1", "m2"});
  // This merge works day by day and so keeps the zeros that the answer does not mention. 5
  // February is added though it lies outside the span, the list given for m2 is ignored, and the
  // unknown m9 is not added, unlike in the hourly merge.
  grids::mergeMeterGrid(grid, parsed(R"({"m1": {"20240131": 12.5, "20240205": 3},
                                          "m2": [1, 2], "m9": {"20240130": 7}})")
                                  .as_object());
  QCOMPARE(json::write(grid), std::string(R"({"m1":{"20240130":0,"20240131":12.5,"20240201":0,"20240205":3},)"
                                          R"("m2":{"20240130":0,"20240131":0,"20240201":0}})"));
}

void TstDataGrids::qorBatches_data() {
  QTest::addColumn<int>("points");
  QTest::addColumn<QList<int>>("sizes");
  // No points give no batch, not one empty batch.
  QTest::newRow("none") << 0 << QList<int>{};
  QTest::newRow("one") << 1 << QList<int>{1};
  QTest::newRow("64") << 64 << QList<int>{64};
  QTest::newRow("65") << 65 << QList<int>{64, 1};
  QTest::newRow("150") << 150 << QList<int>{64, 64, 22};
}

void TstDataGrids::qorBatches() {
  QFETCH(int, points);
  QFETCH(QList<int>, sizes);
  QStringList ids;
  for (int i = 0; i < points; ++i) ids << QStringLiteral("p%1").arg(i);
  const auto batches = grids::qorBatches(ids);
  QList<int> got;
  QStringList joined;
  for (const auto& b : batches) {
    got << static_cast<int>(b.size());
    joined << b;
  }
  QCOMPARE(got, sizes);
  QCOMPARE(joined, ids);  // in list order, each point once
}

ZELMO_TEST_GUILESS_MAIN(TstDataGrids)

}  // namespace tst_data_grids

#include "tst_data_grids.moc"
