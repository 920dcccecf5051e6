// The axis scaling of the charts: step counts, line ranges and bar ranges, one row per case.
#include <QTest>
#include <cmath>
#include <limits>

#include "ZelmoWidget/charts/chart_series.h"
#include "ZelmoWidget/charts/chart_state.h"

using namespace zelmo;

Q_DECLARE_METATYPE(zelmo::AxisRange)
Q_DECLARE_METATYPE(zelmo::ChartSeries)

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kAbsent = -12345.678;  // marks a point without a value in the tables

ChartProperty series(std::initializer_list<double> values, bool right = false) {
  ChartProperty s;
  int i = 0;
  for (double v : values)
    s.points.emplace_back(QString::number(i++), v == kAbsent ? std::nullopt : std::optional<double>(v));
  s.rightAxis = right;
  return s;
}

}  // namespace

class TestChartScaling : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  void ynum_data() {
    QTest::addColumn<double>("maximum");
    QTest::addColumn<double>("minimum");
    QTest::addColumn<int>("requested");
    QTest::addColumn<int>("steps");
    QTest::newRow("30..0 by 10") << 30.0 << 0.0 << 10 << 6;
    QTest::newRow("25..10 by 10") << 25.0 << 10.0 << 10 << 5;
    QTest::newRow("1..0 by 10") << 1.0 << 0.0 << 10 << 1;
    QTest::newRow("20..16 by 4") << 20.0 << 16.0 << 4 << 4;
    QTest::newRow("11..0 by 4 falls back") << 11.0 << 0.0 << 4 << 3;
    QTest::newRow("ends scaled apart") << 1.5 << 1.0 << 10 << 7;
    QTest::newRow("bar start 9") << 7.0 << -2.0 << 9 << 9;
    QTest::newRow("negative bars [8, 0] by 6") << 8.0 << 0.0 << 6 << 4;
    QTest::newRow("empty range") << 0.0 << 0.0 << 10 << 9;
    QTest::newRow("NaN end") << kNaN << 0.0 << 10 << 9;
    QTest::newRow("infinite end") << kInf << -kInf << 4 << 4;
  }
  void ynum() {
    QFETCH(double, maximum);
    QFETCH(double, minimum);
    QFETCH(int, requested);
    QFETCH(int, steps);
    QCOMPARE(calculateYnum({maximum, minimum}, requested), steps);
  }

  void lineRange_data() {
    QTest::addColumn<ChartSeries>("input");
    QTest::addColumn<bool>("right");
    QTest::addColumn<double>("upper");  // NaN: no limit
    QTest::addColumn<double>("lower");
    QTest::addColumn<AxisRange>("expected");
    auto row = [](const char* name, ChartSeries s, AxisRange r, bool right = false, double up = kNaN,
                  double low = kNaN) { QTest::newRow(name) << s << right << up << low << r; };
    row("21 to 23, odd rule both ends", {series({21, 22, 23})}, {24, 20});
    row("single 20", {series({20})}, {20, 19});
    row("0.5 to 7, no odd rule below 1", {series({0.5, 7})}, {7, 0});
    row("105 to 151 to tens", {series({105, 151})}, {160, 100});
    row("max 0.25 one decimal", {series({0.1, 0.25})}, {0.3, 0});
    row("max 0.125 two decimals", {series({0.125})}, {0.13, 0.125});
    row("only absent values", {series({kAbsent, kAbsent})}, {1, 0});
    row("limits widen", {series({21, 25})}, {26, 20}, false, 26, 20);
    row("all zero", {series({0, 0, 0})}, {1, 0});
    row("upper limit below first value", {series({30, 25})}, {30, 20}, false, 28, 20);
    row("3 to 9", {series({3, 9})}, {10, 2});
    row("0.2 to 9", {series({0.2, 9})}, {9, 0});
    row("right axis without right series, limits", {series({5})}, {26, 20}, true, 26, 20);
    row("right axis without right series", {series({5})}, {1, 0}, true);
    row("right axis takes only right series", {series({100}), series({3, 4}, true)}, {4, 2}, true);
    row("left axis skips right series", {series({3, 4}), series({100}, true)}, {4, 2});
    row("negative values", {series({-3.5, -1.25})}, {-1.2, -4});
    row("NaN and infinity kept out", {series({kNaN, 21, kInf, 23, -kInf})}, {24, 20});
    row("empty list", {}, {0, 0});
  }
  void lineRange() {
    QFETCH(ChartSeries, input);
    QFETCH(bool, right);
    QFETCH(double, upper);
    QFETCH(double, lower);
    QFETCH(AxisRange, expected);
    const auto got = calculateLineMaxMin(input, right, std::isnan(upper) ? std::nullopt : std::optional(upper),
                                         std::isnan(lower) ? std::nullopt : std::optional(lower));
    QCOMPARE(got.maximum, expected.maximum);
    QCOMPARE(got.minimum, expected.minimum);
  }

  void barRange_data() {
    QTest::addColumn<ChartSeries>("input");
    QTest::addColumn<AxisRange>("expected");
    QTest::newRow("stacks with a negative") << ChartSeries{series({3, -2, kAbsent}), series({4, 1, 5})}
                                            << AxisRange{7, -2};
    QTest::newRow("no negatives: minimum exactly 0") << ChartSeries{series({1.5, 2})} << AxisRange{2, 0};
    QTest::newRow("all absent") << ChartSeries{series({kAbsent, kAbsent})} << AxisRange{1, 0};
    QTest::newRow("right axis ignored even when longest")
        << ChartSeries{series({2}), series({50, 60, 70}, true)} << AxisRange{2, 0};
    QTest::newRow("to tens") << ChartSeries{series({60, 70}), series({45})} << AxisRange{110, 0};
    QTest::newRow("small one decimal") << ChartSeries{series({0.25})} << AxisRange{0.3, 0};
    QTest::newRow("small three digits unchanged") << ChartSeries{series({0.125})} << AxisRange{0.125, 0};
    QTest::newRow("minimum unrounded") << ChartSeries{series({-2.75, 1})} << AxisRange{1, -2.75};
    QTest::newRow("NaN counts as absent") << ChartSeries{series({kNaN, 3})} << AxisRange{3, 0};
    QTest::newRow("empty") << ChartSeries{} << AxisRange{0, 0};
  }
  void barRange() {
    QFETCH(ChartSeries, input);
    QFETCH(AxisRange, expected);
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
    QTest::addColumn<QString>("tick");
    QTest::addColumn<QString>("readout");
    QTest::newRow("whole") << 3.0 << "3" << "3.0";
    QTest::newRow("half") << 2.5 << "2.5" << "2.5";
    QTest::newRow("two decimals") << 0.25 << "0.3" << "0.25";
    QTest::newRow("negative zero") << -0.0 << "0" << "-0.0";
    QTest::newRow("23") << 23.0 << "23" << "23.0";
  }
  void texts() {
    QFETCH(double, value);
    QFETCH(QString, tick);
    QFETCH(QString, readout);
    QCOMPARE(chartTickText(value), tick);
    if (value != 0 || !std::signbit(value)) QCOMPARE(chartValueText(value), readout);
  }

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

  void paletteCycles() {
    QCOMPARE(ChartPalette::at(0), QColor(0x17, 0x9B, 0xE0));
    QCOMPARE(ChartPalette::at(11), QColor(0xE8, 0x4B, 0x4B));
    QCOMPARE(ChartPalette::at(12), ChartPalette::at(0));
    QCOMPARE(ChartPalette::at(10, 10), ChartPalette::at(0));
  }
};

QTEST_GUILESS_MAIN(TestChartScaling)
#include "tst_chart_scaling.moc"
