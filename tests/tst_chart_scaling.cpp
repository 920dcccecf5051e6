// The axis scaling of the charts: round steps, line ranges and bar ranges, one row per case,
// and the texts of values, days and times.
#include "support/test_main.h"
#include <QTest>
#include <cmath>
#include <limits>

#include "ZelmoWidget/charts/chart_series.h"
#include "ZelmoWidget/charts/chart_state.h"

namespace tst_chart_scaling {

using namespace zelmo;

}  // namespace tst_chart_scaling
// QFETCH and the table columns below store these types in a QVariant, which needs them known to
// the meta-type system. The macro specialises a Qt template and has to stand at global scope, so
// the test namespace is closed before it and opened again after it.
Q_DECLARE_METATYPE(zelmo::AxisRange)
Q_DECLARE_METATYPE(zelmo::ChartSeries)
namespace tst_chart_scaling {

namespace {

// Stands both for a bad input value and, in the lineRange table, for a limit that is not set. NaN
// never equals itself, so it has to be looked for with std::isnan and not with ==.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kAbsent = -12345.678;  // marks a point without a value in the tables

// Labels are the running index, "0", "1" and so on. The exact comparison with kAbsent holds
// because the tables pass that very constant, with no arithmetic on it. NaN and infinity are not
// turned into nullopt here but handed on to ChartPoint.
ChartProperty series(std::initializer_list<double> values, bool right = false) {
  ChartProperty s;
  int i = 0;
  for (double v : values)
    s.points.emplace_back(QString::number(i++), v == kAbsent ? std::nullopt : std::optional<double>(v));
  s.rightAxis = right;
  return s;
}

}  // namespace

// Each function ending in _data fills a table, and Qt Test then runs the function of the same name
// once per row. A new row needs no new code, but a new column needs a value in every row and a
// QFETCH of the same name and type.
class TestChartScaling : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  // Every axis steps by 1, 2, 2.5 or 5 times a power of ten, ends on multiples of its step,
  // covers its data and keeps within its most steps.
  void niceAxes_data() {
    QTest::addColumn<double>("low");
    QTest::addColumn<double>("high");
    QTest::addColumn<int>("most");
    QTest::addColumn<double>("minimum");
    QTest::addColumn<double>("maximum");
    QTest::addColumn<double>("step");
    QTest::addColumn<QString>("ticks");  // first, second and last tick text
    auto row = [](const char* name, double low, double high, int most, double mn, double mx, double step,
                  const char* ticks) {
      // The values must be streamed in the order in which the columns were added.
      QTest::newRow(name) << low << high << most << mn << mx << step << QString(ticks);
    };
    // A step of 2.5 would run from -2.5 to 27.5 and take 12 steps, more than the 9 allowed. A step
    // of 5 runs from -5 to 30 in 7.
    row("a day's generation under use", -1.7, 26, 9, -5, 30, 5, "-5 0 30");
    row("small energy", 0, 1.7, 9, 0, 1.8, 0.2, "0.0 0.2 1.8");
    row("running total to 52", 0, 52, 9, 0, 60, 10, "0 10 60");
    row("running total to 1708", 0, 1708, 9, 0, 1800, 200, "0 200 1800");
    // The low end falls to 0 because 320 lies below the first multiple of 500. A step of 250 would
    // take 6 steps, from 250 to 1750, where 4 are allowed.
    row("running total from 320", 320, 1708, 4, 0, 2000, 500, "0 500 2000");
    row("room temperatures", 21.3, 23.8, 10, 21, 24, 0.5, "21.0 21.5 24.0");
    // Steps of 2 would need 11 to reach 22, one too many, while 9 steps of 2.5 reach 22.5.
    row("steps of 2.5", 0, 21, 10, 0, 22.5, 2.5, "0.0 2.5 22.5");
    row("steps of 0.25", -3.5, -1.25, 10, -3.5, -1.25, 0.25, "-3.50 -3.25 -1.25");
    // Equal ends leave no width to divide, so the axis is expected to open up around the value: 18
    // to 22 in 8 steps of 0.5.
    row("one value", 20, 20, 10, 18, 22, 0.5, "18.0 18.5 22.0");
    row("nothing but zero", 0, 0, 10, 0, 1, 0.1, "0.0 0.1 1.0");
    // 0.3 / 0.1 is slightly less than 3 in doubles. Two steps fill the limit exactly, so a
    // rounding error that added one more would force a coarser step and fail this row.
    row("exact tenths", 0.1, 0.3, 2, 0.1, 0.3, 0.1, "0.1 0.2 0.3");
    row("millions", 0, 2.4e6, 8, 0, 2.5e6, 5e5, "0 500000 2500000");
    row("ten thousandths", 0, 0.0003, 5, 0, 0.0003, 0.0001, "0.0000 0.0001 0.0003");
    row("ends swapped", 7, 0, 10, 0, 7, 1, "0 1 7");
    row("not finite counts as 0", std::numeric_limits<double>::quiet_NaN(), 5, 10, 0, 5, 0.5, "0.0 0.5 5.0");
    // A step of 5 would need two steps to cover 7, so only 10 is left.
    row("one step at most", 0, 7, 1, 0, 10, 10, "0 10 10");
  }
  void niceAxes() {
    QFETCH(double, low);
    QFETCH(double, high);
    QFETCH(int, most);
    QFETCH(double, minimum);
    QFETCH(double, maximum);
    QFETCH(double, step);
    QFETCH(QString, ticks);
    const AxisScale s = niceAxis(low, high, most);
    // QCOMPARE lets doubles differ by a tiny relative amount. That allowance shrinks to nothing at
    // 0, so an expected 0 has to be met exactly.
    QCOMPARE(s.minimum, minimum);
    QCOMPARE(s.maximum, maximum);
    QCOMPARE(s.step, step);
    QVERIFY(s.steps >= 1 && s.steps <= most);
    QCOMPARE(s.tick(s.steps), s.maximum);
    // AxisRange takes the maximum first. Feeding the finished range back in must give the same
    // number of steps: 0 to 1800 with at most 9 gives 9 again.
    QCOMPARE(calculateYnum({s.maximum, s.minimum}, most), s.steps);
    QCOMPARE(QStringList({s.tickText(s.tick(0)), s.tickText(s.tick(1)), s.tickText(s.tick(s.steps))}).join(' '), ticks);
    // The step is 1, 2, 2.5 or 5 times a power of ten.
    const double mantissa = s.step / std::pow(10.0, std::floor(std::log10(s.step)));
    // For a step of 0.25 the logarithm is about -0.6, its floor -1, and 0.25 / 0.1 gives 2.5. The
    // tolerance is there because negative powers of ten are not exact in binary.
    QVERIFY2(std::fabs(mantissa - 1) < 1e-9 || std::fabs(mantissa - 2) < 1e-9 || std::fabs(mantissa - 2.5) < 1e-9 ||
                 std::fabs(mantissa - 5) < 1e-9,
             qPrintable(QString::number(s.step)));
  }

  // Over many ranges: the scale covers the data, never takes more steps than asked, and is
  // no wider than it needs (a smaller round step would take too many).
  void niceAxesFitWhatTheyShow() {
    // Together with the four step limits these give 252 ranges, among them ranges below zero,
    // across it and far from it compared with their width.
    const double lows[] = {0, -0.37, -27.7, 3, 18.4, -1234, 0.001};
    const double widths[] = {0.004, 0.9, 1.7, 7, 26, 99, 101, 1708, 52000};
    for (double low : lows)
      for (double width : widths)
        for (int most : {4, 6, 9, 10}) {
          const double high = low + width;
          const AxisScale s = niceAxis(low, high, most);
          const QString where = QStringLiteral("[%1, %2] in %3").arg(low).arg(high).arg(most);
          QVERIFY2(s.minimum <= low + 1e-9 && s.maximum >= high - 1e-9, qPrintable(where));
          QVERIFY2(s.steps <= most, qPrintable(where));
          // Rounding outwards adds less than one step at each end, which the two extra steps allow
          // for. For 0 to 1.7 in 9 steps, the axis is 1.8 wide and the bound is 3.8.
          QVERIFY2(s.maximum - s.minimum < 2 * (high - low) + 2 * s.step, qPrintable(where));
        }
  }

  void lineRange_data() {
    QTest::addColumn<ChartSeries>("input");
    QTest::addColumn<bool>("right");
    QTest::addColumn<double>("upper");  // NaN: no limit
    QTest::addColumn<double>("lower");
    QTest::addColumn<AxisRange>("expected");
    auto row = [](const char* name, ChartSeries s, AxisRange r, bool right = false, double up = kNaN,
                  double low = kNaN) { QTest::newRow(name) << s << right << up << low << r; };
    // Values that already lie on a round number still get room beyond them, here half a unit on
    // each side.
    row("21 to 23", {series({21, 22, 23})}, {23.5, 20.5});
    row("0.5 to 7: 0 stays the floor", {series({0.5, 7})}, {8, 0});
    row("105 to 151", {series({105, 151})}, {160, 100});
    // With nothing to show the range is 1 to 0 and not empty, so it keeps a height that can be
    // divided by.
    row("only absent values", {series({kAbsent, kAbsent})}, {1, 0});
    row("limits widen", {series({21, 25})}, {27, 19}, false, 26, 20);
    // The limits count like data: the range has to hold the values 3 and 4 as well as the band
    // from 20 to 26.
    row("band above the values", {series({3, 4})}, {30, 0}, false, 26, 20);
    row("right axis without right series", {series({5})}, {1, 0}, true);
    row("right axis takes only right series", {series({100}), series({3, 4}, true)}, {4.2, 2.8}, true);
    row("left axis skips right series", {series({3, 4}), series({100}, true)}, {4.2, 2.8});
    row("negative values", {series({-3.5, -1.25})}, {-1, -4});
    row("NaN and infinity kept out", {series({kNaN, 21, kInf, 23, -kInf})}, {23.5, 20.5});
    row("empty list", {}, {1, 0});
  }
  void lineRange() {
    QFETCH(ChartSeries, input);
    QFETCH(bool, right);
    QFETCH(double, upper);
    QFETCH(double, lower);
    QFETCH(AxisRange, expected);
    // The columns are plain doubles, so a NaN limit is turned back into nullopt here.
    const auto got = calculateLineMaxMin(input, right, std::isnan(upper) ? std::nullopt : std::optional(upper),
                                         std::isnan(lower) ? std::nullopt : std::optional(lower));
    QCOMPARE(got.maximum, expected.maximum);
    QCOMPARE(got.minimum, expected.minimum);
  }

  void barRange_data() {
    QTest::addColumn<ChartSeries>("input");
    QTest::addColumn<AxisRange>("expected");
    // Positive and negative values stack apart. The first slot gives 3 + 4 = 7, and the second
    // keeps -2 as its minimum although the other series has 1 there.
    QTest::newRow("stacks with a negative")
        << ChartSeries{series({3, -2, kAbsent}), series({4, 1, 5})} << AxisRange{7, -2};
    QTest::newRow("no negatives: minimum exactly 0") << ChartSeries{series({1.5, 2})} << AxisRange{2, 0};
    QTest::newRow("all absent") << ChartSeries{series({kAbsent, kAbsent})} << AxisRange{0, 0};
    QTest::newRow("right axis ignored even when longest")
        << ChartSeries{series({2}), series({50, 60, 70}, true)} << AxisRange{2, 0};
    // The series differ in length: the first slot sums to 60 + 45 = 105, while the second holds 70
    // alone.
    QTest::newRow("stacked") << ChartSeries{series({60, 70}), series({45})} << AxisRange{105, 0};
    QTest::newRow("only negative") << ChartSeries{series({-2.75, -1})} << AxisRange{0, -2.75};
    QTest::newRow("NaN counts as absent") << ChartSeries{series({kNaN, 3})} << AxisRange{3, 0};
    QTest::newRow("empty") << ChartSeries{} << AxisRange{0, 0};
  }
  void barRange() {
    QFETCH(ChartSeries, input);
    QFETCH(AxisRange, expected);
    // The call writes into its argument. QFETCH made a local copy, so the table row itself stays
    // as it was.
    const auto got = calculateBarMaxMin(input);
    QCOMPARE(got.maximum, expected.maximum);
    QCOMPARE(got.minimum, expected.minimum);
    // Every bar value is present afterwards; right-axis series are left alone.
    for (const auto& s : input)
      for (const auto& p : s.points)
        if (!s.rightAxis) QVERIFY(p.value.has_value());
  }

  void barRangeWritesZeroIntoSeries() {
    ChartSeries s{series({3, -2, kAbsent}), series({4, 1, 5}), series({kAbsent}, true)};
    // The returned range is not needed here; the call is made for what it writes into the points.
    calculateBarMaxMin(s);
    QCOMPARE(s[0].points[2].value, std::optional<double>(0.0));
    QVERIFY(!s[2].points[0].value.has_value());
  }

  void nonFiniteEntersAsAbsent() {
    QVERIFY(!ChartPoint("a", kNaN).value);
    QVERIFY(!ChartPoint("a", -kInf).value);
    QCOMPARE(ChartPoint("a", 2.5).value, std::optional<double>(2.5));
  }

  void texts_data() {
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("readout");
    QTest::newRow("whole") << 3.0 << "3.0";
    QTest::newRow("half") << 2.5 << "2.5";
    QTest::newRow("two decimals") << 0.25 << "0.25";
    QTest::newRow("23") << 23.0 << "23.0";
  }
  void texts() {
    QFETCH(double, value);
    QFETCH(QString, readout);
    QCOMPARE(chartValueText(value), readout);
  }

  void dates_data() {
    QTest::addColumn<QString>("language");
    QTest::addColumn<QString>("text");
    QTest::newRow("English") << "EN"
                             << "15/12";
    QTest::newRow("none") << ""
                          << "15/12";
    QTest::newRow("Japanese") << "JP"
                              << "12/15";
    QTest::newRow("Hong Kong") << "HK"
                               << "12/15";
  }
  void dates() {
    QFETCH(QString, language);
    QFETCH(QString, text);
    // The 15th cannot be taken for a month, so a swapped order shows in the text. An empty
    // language is passed as nullopt.
    QCOMPARE(chartDateText(QDate(2026, 12, 15), language.isEmpty() ? std::nullopt : std::optional(language)), text);
    QCOMPARE(chartTimeText(QTime(9, 5)), QString("09:05"));
  }

  // A tap on another entry moves the highlight straight there, and a tap on the highlighted one
  // removes it. The cursor is set again before the last tap to show that switching off clears it
  // as well.
  void legendTapTogglesAndClearsCursor() {
    ChartState state;
    state.lineTimeChartoffsetProvider.set(QPointF(10, 10));
    state.toggleHighlight(2);
    QCOMPARE(state.timeChartLegendClickProvider.value(), std::optional<int>(2));
    QVERIFY(!state.lineTimeChartoffsetProvider.value());
    state.toggleHighlight(1);
    QCOMPARE(state.timeChartLegendClickProvider.value(), std::optional<int>(1));
    state.lineTimeChartoffsetProvider.set(QPointF(5, 5));
    state.toggleHighlight(1);
    QVERIFY(!state.timeChartLegendClickProvider.value());
    QVERIFY(!state.lineTimeChartoffsetProvider.value());
  }

  // The index wraps at the length of the cycle, 12 by default, so 12 gives the first colour again.
  // A second argument shortens the cycle: with 10, index 10 is already back at the start.
  void paletteCycles() {
    QCOMPARE(ChartPalette::at(0), QColor(0x17, 0x9B, 0xE0));
    QCOMPARE(ChartPalette::at(11), QColor(0xE8, 0x4B, 0x4B));
    QCOMPARE(ChartPalette::at(12), ChartPalette::at(0));
    QCOMPARE(ChartPalette::at(10, 10), ChartPalette::at(0));
  }
};

ZELMO_TEST_GUILESS_MAIN(TestChartScaling)

}  // namespace tst_chart_scaling

#include "tst_chart_scaling.moc"
