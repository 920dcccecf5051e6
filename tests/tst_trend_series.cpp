// Trend graph rules without a controller: tabs, request pairs, series and the CSV rows.
#include "support/test_main.h"
#include <QTest>

#include "ZelmoLib/json_util.h"
#include "ZelmoLib/reports/csv_file.h"
#include "ZelmoLib/trend/trend_series.h"

namespace tst_trend_series {

using namespace zelmo;
using namespace zelmo::trend;
namespace bj = boost::json;

namespace {

// Odd entries are there for single rules: "=Room" begins with an equals sign for the CSV heading,
// "nn" has no name and shows no decimals, "x1" has no usage, and "pw" brings its own unit.
const char* kPoints = R"({
  "ac1": {"name":"AC 1","type":"Ac","usage":"ac","icon":"ac"},
  "t1":  {"name":"=Room","type":"Value","usage":"temp"},
  "h1":  {"name":"Humi 1","type":"Value","usage":"humi"},
  "d1":  {"name":"Dehumi","type":"Dehumi","usage":"dehumi"},
  "co":  {"name":"CO sensor","type":"Value","usage":"co"},
  "sw":  {"name":"Switch","type":"Switch","usage":"temp"},
  "nn":  {"type":"Value","usage":"co2","ndp":0},
  "x1":  {"name":"X","type":"Chiller"},
  "pw":  {"name":"Power","type":"Value","usage":"power","unit":"kW"}})";

TrendContext testContext(const QString& lang = "EN") {
  // Parsed once and kept for the whole run. Being static, it can be used by the lambda below
  // without a capture, even after this function has returned.
  static const bj::object points = json::parseObject(kPoints).value_or(bj::object{});
  TrendContext ctx;
  ctx.pointData = [](const QString& id) -> std::shared_ptr<const bj::object> {
    // An id that kPoints lacks gives a null pointer, which is how the tests present a point that
    // has gone.
    const auto* o = json::getObject(points, json::toStd(id));
    return o ? std::make_shared<const bj::object>(*o) : nullptr;
  };
  // The angle brackets mark text that went through the word lookup, so an expected "AC 1-<temp>"
  // also proves which part was translated.
  ctx.word = [](const QString& k) { return "<" + k + ">"; };
  ctx.tempConvert = [](double x) { return std::round((x * 1.8 + 32) * 10) / 10; };  // display unit F
  // Differs from tempConvert so that a value sent through the wrong conversion shows: 25 becomes
  // 125 here and 77 there.
  ctx.spConvert = [](double x) { return x + 100; };
  ctx.language = lang;
  return ctx;
}

// Text that does not parse becomes an empty object without any message, so a typing error in a
// row's data shows up only in the compared result.
bj::object obj(const QString& text) { return json::parseObject(text.toStdString()).value_or(bj::object{}); }

// Slots of one series from 2024-03-05 00:00, one per 5 minutes; `values` by slot ("null" for none).
QString slotsFrom(const QDateTime& start, const QStringList& values) {
  // Values are pasted in unquoted, so "null" becomes a JSON null and "25.5" a number. Times run
  // over midnight: from 23:50 on 31 December, slot 2 is labelled 202501010000.
  QStringList out;
  for (int i = 0; i < values.size(); ++i)
    out << QStringLiteral("[\"%1\",%2]").arg(start.addSecs(300 * i).toString("yyyyMMddHHmm"), values[i]);
  return "[" + out.join(',') + "]";
}

// Writes series as text for one comparison, such as "Humi 1(#179be0): 0000=25 0020=22". A missing
// name prints "?" and a point without a value "-", so a gap stays distinct from a point that was
// left out.
QString describe(const SeriesList& list) {
  QStringList out;
  for (const auto& s : list) {
    QStringList pts;
    for (const auto& p : s.points) pts << p.label.right(4) + "=" + (p.value ? QString::number(*p.value) : "-");
    out << s.name.value_or("?") + "(" + s.color.name() + "): " + pts.join(' ');
  }
  return out.join("; ");
}

}  // namespace

// Qt Test runs a slot once for each row of its "_data" partner, and the slots without a partner
// once.
class TstTrendSeries : public QObject {
  Q_OBJECT
 private Q_SLOTS:
  void tabs_data();
  void tabs();
  void pairs_data();
  void pairs();
  void series_data();
  void series();
  void coloursWrapAfterTwelve();
  void timeText_data();
  void timeText();
  void csvRows_data();
  void csvRows();
  void fileName();
};

void TstTrendSeries::tabs_data() {
  QTest::addColumn<QString>("id");
  QTest::addColumn<QString>("tab");
  QTest::newRow("ac on temp") << "ac1"
                              << "temp";
  QTest::newRow("value temp") << "t1"
                              << "temp";
  QTest::newRow("humi") << "h1"
                        << "humi";
  QTest::newRow("dehumi") << "d1"
                          << "humi";
  QTest::newRow("co on others") << "co"
                                << "others";
  // The usage is "temp", as for "t1", yet no tab is expected: the type counts as well as the
  // usage.
  QTest::newRow("switch on no tab") << "sw"
                                    << "";
  // A missing usage still leads to "others", unlike the switch above, which gets an empty tab.
  QTest::newRow("no usage on others") << "x1"
                                      << "others";
  QTest::newRow("co2") << "nn"
                       << "co2";
}

void TstTrendSeries::tabs() {
  QFETCH(QString, id);
  QFETCH(QString, tab);
  // The result of pointData is dereferenced unchecked, so a row's id must be a key of kPoints.
  QCOMPARE(tabOf(*testContext().pointData(id)), tab);
}

void TstTrendSeries::pairs_data() {
  QTest::addColumn<QString>("tab");
  QTest::addColumn<QStringList>("selection");
  QTest::addColumn<QString>("pairs");
  QTest::newRow("temp takes every attribute")
      << "temp" << QStringList{"ac1", "t1"} << R"([["ac1","temp"],["ac1","sp"],["t1","temp"]])";
  QTest::newRow("others take non") << "humi" << QStringList{"h1", "d1"} << R"([["h1","non"],["d1","non"]])";
  // Only the first four selected ids count, and "gone" uses up one of those places. "late" is
  // fifth and is dropped although the controller's list has it.
  QTest::newRow("gone id skipped but counts")
      << "humi" << QStringList{"gone", "h1", "d1", "x", "late"} << R"([["h1","non"],["d1","non"],["x","non"]])";
  QTest::newRow("no tab") << "" << QStringList{"h1"} << "[]";
}

void TstTrendSeries::pairs() {
  QFETCH(QString, tab);
  QFETCH(QStringList, selection);
  QFETCH(QString, pairs);
  // "ac1" with "temp" stands here twice but is expected once in the pairs. "x" is not in kPoints,
  // so a pair depends on this list and not on the point data.
  const auto list = json::parse(std::string_view(R"([["ac1","temp"],["ac1","sp"],["t1","temp"],["h1","non"],
      ["d1","non"],["ac1","temp"],["x","non"],["late","non"]])"));
  QCOMPARE(json::writeQ(requestPairs(tab, selection, attributesById(list->get_array()))), pairs);
}

void TstTrendSeries::series_data() {
  QTest::addColumn<QString>("data");
  QTest::addColumn<int>("hours");
  QTest::addColumn<QString>("tab");
  QTest::addColumn<QString>("expected");
  const QDateTime start(QDate(2024, 3, 5), QTime(0, 0));
  // The null in slot 1 must stay as a point without a value when no slots are skipped; the 24 and
  // 48 hour rows step over it.
  QStringList eight{"25", "null", "20", "21", "22", "23", "24", "26"};
  QTest::newRow("temp tab converts temp and sp, names with words")
      << QString(R"({"ac1":{"temp":%1,"sp":%1}})").arg(slotsFrom(start, eight)) << 6 << "temp"
      << "AC 1-<temp>(#179be0): 0000=77 0005=- 0010=68 0015=69.8 0020=71.6 0025=73.4 0030=75.2 0035=78.8; "
         "AC 1-<sp>(#fd4f4d): 0000=125 0005=- 0010=120 0015=121 0020=122 0025=123 0030=124 0035=126";
  // Slots 0 and 4 remain of the eight, which are 25 at 00:00 and 22 at 00:20.
  QTest::newRow("48 hours takes every fourth slot, humi unconverted")
      << QString(R"({"h1":{"non":%1}})").arg(slotsFrom(start, eight)) << 48 << "humi"
      << "Humi 1(#179be0): 0000=25 0020=22";
  QTest::newRow("24 hours every second") << QString(R"({"h1":{"non":%1}})").arg(slotsFrom(start, eight)) << 24 << "humi"
                                         << "Humi 1(#179be0): 0000=25 0010=20 0020=22 0030=24";
  // The series has no name at all here, while the CSV heading for the same point falls back to its
  // id, "nn".
  QTest::newRow("no name no series name")
      << QString(R"({"nn":{"non":%1}})").arg(slotsFrom(start, {"400"})) << 6 << "co2"
      << "?(#179be0): 0000=400";
}

void TstTrendSeries::series() {
  QFETCH(QString, data);
  QFETCH(int, hours);
  QFETCH(QString, tab);
  QFETCH(QString, expected);
  QCOMPARE(describe(buildTrendSeries(obj(data), hours, tab, testContext())), expected);
}

void TstTrendSeries::coloursWrapAfterTwelve() {
  // Four points with four attributes each on "temp": sixteen series, colours k mod 12.
  bj::object data;
  for (int p = 0; p < 4; ++p) {
    bj::object attrs;
    // The arrays are empty and the ids p0 to p3 are not in kPoints, yet each attribute must still
    // give a series with its colour.
    for (const char* a : {"temp", "sp", "a", "b"}) attrs[a] = bj::array{};
    data[json::toStd(QStringLiteral("p%1").arg(p))] = attrs;
  }
  const auto s = buildTrendSeries(data, 48, "temp", testContext());
  QCOMPARE(s.size(), std::size_t(16));
  // Index 11 is the last of the twelve colours, 12 is the first again, and 15 gives 15 mod 12 = 3.
  QCOMPARE(s[11].color, QColor("#E84B4B"));
  QCOMPARE(s[12].color, QColor("#179BE0"));
  QCOMPARE(s[15].color, colorsList()[3]);
}

void TstTrendSeries::timeText_data() {
  QTest::addColumn<QString>("lang");
  QTest::addColumn<QString>("text");
  // The one date form of each language's files, with the time behind it.
  QTest::newRow("JP") << "JP"
                      << "2024/03/05 09:15";
  QTest::newRow("HK") << "HK"
                      << "2024/03/05 09:15";
  QTest::newRow("EN") << "EN"
                      << "05/03/2024 09:15";
  QTest::newRow("none") << ""
                        << "05/03/2024 09:15";
}

void TstTrendSeries::timeText() {
  QFETCH(QString, lang);
  QFETCH(QString, text);
  // An empty language in the row stands for no language set, which gives the same day-first form
  // as "EN".
  QCOMPARE(getTimeStringFormat("202403050915", lang.isEmpty() ? std::nullopt : std::optional<QString>(lang)), text);
}

void TstTrendSeries::csvRows_data() {
  QTest::addColumn<QString>("data");
  QTest::addColumn<QDateTime>("now");
  QTest::addColumn<QString>("lang");
  QTest::addColumn<QString>("csv");  // rows joined by "|", "" for no rows
  const QDateTime start(QDate(2024, 12, 31), QTime(23, 50));
  // The slots fall at 23:50, 23:55, 00:00 and 00:05. Where "now" comes before 00:05, the -3.25 is
  // not written and does not count for the decimals either: "h1" then shows 25.0, but 25.00 once
  // the whole period is past.
  const QString four = slotsFrom(start, {"25", "null", "25.5", "-3.25"});
  // The period crosses the year's end; "now" is 00:01 on 1 January: rows stop at 00:00. Each
  // heading carries its unit: temperatures the unit they are written in, the others their tab's
  // or their point's; none where nothing says. Each column keeps one number of decimals in
  // every row: temperatures one, a point with its own decimals ("ndp") those, any other the
  // most that its values show.
  QTest::newRow("up to now across the year's end, conversions by attribute and usage")
      << QString(R"({"ac1":{"temp":%1,"sp":%1,"fan":%1},"t1":{"non":%1},"h1":{"non":%1},"nn":{"non":%1}})").arg(four)
      << QDateTime(QDate(2025, 1, 1), QTime(0, 1)) << "EN"
      << "<time>,AC 1-<temp> [<DEG>],AC 1-<sp> [<DEG>],AC 1,'=Room [<DEG>],Humi 1 [%],nn [ppm]|"
         "31/12/2024 23:50,77.0,125.0,25.0,77.0,25.0,25|"
         "31/12/2024 23:55,,,,,,|"
         "01/01/2025 00:00,77.9,125.5,25.5,77.9,25.5,26";
  // The minus sign gets no apostrophe in front, unlike the heading "=Room" in the row above.
  QTest::newRow("JP, past period: every slot, negative numbers bare")
      << QString(R"({"h1":{"non":%1}})").arg(four) << QDateTime(QDate(2025, 2, 1), QTime(0, 0)) << "JP"
      << "<time>,Humi 1 [%]|2024/12/31 23:50,25.00|2024/12/31 23:55,|2025/01/01 00:00,25.50|2025/01/01 00:05,-3.25";
  // "d1" has only nulls but keeps its heading, and each row ends in an empty cell, so the columns
  // stay aligned.
  QTest::newRow("series the controller sent nothing for: empty column")
      << QString(R"({"h1":{"non":%1},"d1":{"non":%2}})").arg(four, slotsFrom(start, {"null", "null", "null", "null"}))
      << QDateTime(QDate(2025, 2, 1), QTime(0, 0)) << "EN"
      << "<time>,Humi 1 [%],Dehumi [%]|31/12/2024 23:50,25.00,|31/12/2024 23:55,,|01/01/2025 00:00,25.50,|01/01/2025 "
         "00:05,-3.25,";
  // "now" is exactly the time of the third slot, and that slot is still written: the limit is
  // inclusive. The point's own unit goes through the word lookup, hence "<kW>".
  QTest::newRow("a point's own unit")
      << QString(R"({"pw":{"non":%1}})").arg(four) << QDateTime(QDate(2025, 1, 1), QTime(0, 0)) << "TW"
      << "<time>,Power [<kW>]|2024/12/31 23:50,25.0|2024/12/31 23:55,|2025/01/01 00:00,25.5";
  // "now" is one minute before the first slot. The result is then no value at all, not a heading
  // without rows.
  QTest::newRow("whole period in the future: nodata")
      << QString(R"({"h1":{"non":%1}})").arg(four) << QDateTime(QDate(2024, 12, 31), QTime(23, 49)) << "EN"
      << "";
}

void TstTrendSeries::csvRows() {
  QFETCH(QString, data);
  QFETCH(QDateTime, now);
  QFETCH(QString, lang);
  QFETCH(QString, csv);
  const auto rows = trendCsvRows(obj(data), now, testContext(lang));
  if (csv.isEmpty()) {
    QVERIFY(!rows);
    return;
  }
  // A failed QVERIFY returns from the slot, so the dereference below is not reached without rows.
  QVERIFY(rows);
  // Cuts the three bytes in front of the text and turns the line ends into "|". The expected text
  // has no "|" at its end, so the last row must come without a line end.
  QCOMPARE(QString::fromUtf8(csvBytes(*rows).mid(3)).replace("\r\n", "|"), csv);
}

void TstTrendSeries::fileName() {
  // Without zero padding both dates would give 2024111, so the pair checks the padding of month
  // and day.
  QCOMPARE(trendCsvFileName(QDate(2024, 1, 11)), QString("Trend_Data_20240111.csv"));
  QCOMPARE(trendCsvFileName(QDate(2024, 11, 1)), QString("Trend_Data_20241101.csv"));
}

ZELMO_TEST_GUILESS_MAIN(TstTrendSeries)

}  // namespace tst_trend_series

#include "tst_trend_series.moc"
