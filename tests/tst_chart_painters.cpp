// The line and bar painters on offscreen images, with series built here: slot placement,
// gaps and bridges, labels per span, grid and threshold lines, read-outs; bar margins,
// labels, negative stacks, highlight, tooltip and the analysis tap.
#include "support/test_main.h"
#include <QApplication>
#include <QFontMetricsF>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <cmath>
#include <ctime>

#include "ZelmoLib/api/data_grids.h"
#include "ZelmoPage/global_access.h"
#include "ZelmoWidget/charts/chart_bar_painter.h"
#include "ZelmoWidget/charts/chart_line_painter.h"
#include "ZelmoWidget/charts/chart_text.h"
#include "chart_support.h"

namespace tst_chart_painters {

using namespace zelmo;
using namespace zelmo::test;

namespace {

// Drives the two painters directly, without a widget: a test builds series, creates a painter,
// sets cursor, tap or highlight, and paints on an image through paintOn(). It then compares what
// the painter reports about its layout, such as placed points, stretches, bars and read-outs, and
// samples single pixels where the drawing itself matters. Layout is made while painting, or by
// ensureLayout() for bars, so geometry is read only after one of these. The expected positions
// follow from a canvas of 1000 by 400, where the line plot starts at x 40 and is 912 wide.
// Language, detail page factory and time zone are process-wide.
const QDateTime kStart(QDate(2026, 3, 15), QTime(14, 0), Qt::LocalTime);
constexpr QSize kSize(1000, 400);
// Marks an absent value in the lists of numbers below; fivePoints() turns it into a point without
// a value.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
const QColor kBlue(0x17, 0x9B, 0xE0);
const QColor kRed(0xFD, 0x4F, 0x4D);
const QColor kGreen(0x7A, 0xCD, 0x26);

// Five points on consecutive 5-minute slots with values a..e (NaN absent).
ChartProperty fivePoints(std::vector<double> v) {
  // The list must hold at least five values, as the index is not checked. An absent value keeps
  // its point and time stamp, which is different from a point erased from the list;
  // gapsAndBridges() relies on that difference.
  return timeSeries(
      kStart, 5, 5, [v](int i) { return std::isnan(v[size_t(i)]) ? std::nullopt : std::optional(v[size_t(i)]); },
      kBlue);
}

// Rounds to the nearest pixel, so it suits areas such as bars and boxes. Thin lines need the two
// helpers below, which search several rows.
QColor pixel(const QImage& img, QPointF p) { return img.pixelColor(p.toPoint()); }

// The openings a tap has delayed so far have run: a timer of the same delay started now runs
// after every one started before it (timers of one thread run in the order they expire).
bool delayedOpeningsRun() {
  bool marker = false;
  QTimer::singleShot(ChartBarPainter::kOpenDelayMs, Qt::PreciseTimer, [&marker] { marker = true; });
  // Gives false when the wait runs out, so callers wrap it in QVERIFY.
  return QTest::qWaitFor([&marker] { return marker; }, ZELMO_TEST_WAIT_MS);
}

// Whether a pixel within two rows of `p` shows `colour` over white, at any coverage above
// a half (an anti-aliased line straddles rows).
bool lineColourNear(const QImage& img, QPointF p, QColor colour) {
  const int want[3] = {colour.red(), colour.green(), colour.blue()};
  for (int dy = -2; dy <= 2; ++dy) {
    const QColor c = img.pixelColor(int(p.x()), int(std::floor(p.y())) + dy);
    const int got[3] = {c.red(), c.green(), c.blue()};
    double seen = 0, full = 0;
    for (int k = 0; k < 3; ++k) seen += 255 - got[k], full += 255 - want[k];
    // Coverage is the darkness seen divided by the darkness of the full colour, summed over the
    // channels. kBlue is 232 + 100 + 31 = 363 away from white; a half-covered pixel is about 181
    // away and gives 0.5. White as the wanted colour gives 0 and so never matches.
    const double a = full > 0 ? seen / full : 0;
    if (a < 0.5) continue;
    bool same = true;
    // The sum alone would accept another hue of equal darkness. Grey 134 is also 363 away from
    // white, but its red is 134 where full kBlue has 23, so it fails here.
    for (int k = 0; k < 3; ++k) same = same && std::abs(255 - a * (255 - want[k]) - got[k]) <= 10;
    if (same) return true;
  }
  return false;
}

// The lowest red level within two rows of `p`: how strong a line through `p` is drawn.
int minRedNear(const QImage& img, QPointF p) {
  int lowest = 255;
  for (int dy = -2; dy <= 2; ++dy)
    lowest = std::min(lowest, img.pixelColor(int(p.x()), int(std::floor(p.y())) + dy).red());
  return lowest;
}

}  // namespace

class TestChartPainters : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  // ---- line chart: slots and placement ----

  void slotWidths_data() {
    QTest::addColumn<int>("span");
    QTest::addColumn<bool>("iaq");
    QTest::addColumn<int>("minutes");
    QTest::addColumn<int>("count");
    // The count is the span in minutes divided by the slot width: 6 * 60 / 5 = 72. Trend charts
    // use wider slots at 24, 48 and 168 hours; 36 hours keeps five minutes and gets 432 slots.
    QTest::newRow("6 h") << 6 << false << 5 << 72;
    QTest::newRow("12 h") << 12 << false << 5 << 144;
    QTest::newRow("24 h") << 24 << false << 10 << 144;
    QTest::newRow("36 h") << 36 << false << 5 << 432;
    QTest::newRow("48 h") << 48 << false << 20 << 144;
    QTest::newRow("168 h") << 168 << false << 60 << 168;
    // An air-quality chart keeps five-minute slots even for a week: 168 * 12 = 2016.
    QTest::newRow("IAQ 168 h") << 168 << true << 5 << 2016;
    // No span means no slots, and painting must still get through without dividing by their
    // number.
    QTest::newRow("span 0") << 0 << false << 5 << 0;
  }
  void slotWidths() {
    QFETCH(int, span);
    QFETCH(bool, iaq);
    QFETCH(int, minutes);
    QFETCH(int, count);
    ChartLinePainter p({fivePoints({1, 2, 3, 4, 5})}, span, kStart, {.isIaq = iaq});
    paintOn(p, kSize);
    QCOMPARE(p.slotMinutes(), minutes);
    QCOMPARE(p.slotCount(), count);
  }

  void trendSeriesFillsEverySlot() {
    ChartLinePainter p({timeSeries(
                           kStart, 144, 10, [](int i) { return 20.0 + i % 7; }, kBlue)},
                       24, kStart);
    paintOn(p, kSize);
    QCOMPARE(p.paintedPoints().size(), size_t(144));
    QCOMPARE(p.paintedPoints().front().offset.x(), 40.0);
    // A slot is 912 / 144 = 6.33 pixels wide and a point stands on the left edge of its slot, so
    // the first one lies on the axis.
    QCOMPARE(p.paintedPoints()[1].offset.x(), 40.0 + 912.0 / 144);
    QCOMPARE(p.paintedPoints().front().label, std::optional<QString>(stamp(kStart)));
  }

  void pointBetweenSlotsIsNotPlaced() {
    // 14:05 lies between the 10-minute slots 14:00 and 14:10.
    ChartProperty s = timeSeries(
        kStart, 3, 5, [](int) { return 21.0; }, kBlue);
    ChartLinePainter p({s}, 24, kStart);
    paintOn(p, kSize);
    QCOMPARE(p.paintedPoints().size(), size_t(2));
    for (const auto& pt : p.paintedPoints()) QVERIFY(pt.label != stamp(kStart.addSecs(300)));
    // Nor can the cursor pick it: the slot at 14:10 holds the 14:10 point only.
    p.setCursorPosition(QPointF(40 + 912.0 / 144 + 1, 100));
    // The cursor at 47.33 lies in the second slot, which runs from 46.33 to 52.67. The indexes in
    // a read-out refer to paintedPoints(), so the label of the picked point can be looked up
    // there.
    const auto r = p.readouts();
    QCOMPARE(r.size(), size_t(1));
    QCOMPARE(p.paintedPoints()[size_t(r[0].points[0])].label, std::optional<QString>(stamp(kStart.addSecs(600))));
  }

  void labelsThatAreNoTimesDrawNothing() {
    ChartProperty s;
    s.color = kBlue;
    // The first label is no number, the second stops after the hour and the third has month 13 and
    // day 99. Only the last one is a time and gets placed.
    s.points = {ChartPoint("garbage", 1.0), ChartPoint("2026031514", 2.0), ChartPoint("20261399140000", 3.0),
                ChartPoint(stamp(kStart), 4.0)};
    ChartLinePainter p({s}, 6, kStart);
    paintOn(p, kSize);
    QCOMPARE(p.paintedPoints().size(), size_t(1));
  }

  void gapsAndBridges_data() {
    QTest::addColumn<ChartProperty>("series");
    QTest::addColumn<QList<int>>("stretchSizes");
    QTest::newRow("absent third value breaks the line") << fivePoints({1, 2, kNaN, 4, 5}) << QList<int>{2, 2};
    // A stretch needs two neighbouring values. Here each value stands alone, so no stretch is
    // left, although the points have values.
    QTest::newRow("lone value between absent ones") << fivePoints({1, kNaN, 3, kNaN, 5}) << QList<int>{};
    ChartProperty missing = fivePoints({1, 2, 3, 4, 5});
    // Erases the point at 14:10 altogether. With no absent value to mark a gap, the line joins
    // 14:05 to 14:15 and the four remaining points form one stretch.
    missing.points.erase(missing.points.begin() + 2);
    QTest::newRow("point missing from the list is bridged") << missing << QList<int>{4};
    QTest::newRow("all present") << fivePoints({1, 2, 3, 4, 5}) << QList<int>{5};
  }
  void gapsAndBridges() {
    QFETCH(ChartProperty, series);
    QFETCH(QList<int>, stretchSizes);
    ChartLinePainter p({series}, 6, kStart);
    paintOn(p, kSize);
    QList<int> sizes;
    for (const auto& s : p.seriesStretches(0)) sizes << int(s.size());
    QCOMPARE(sizes, stretchSizes);
  }

  void placedOncePerChange() {
    ChartLinePainter p({fivePoints({1, 2, 3, 4, 5})}, 6, kStart);
    paintOn(p, kSize);
    paintOn(p, kSize);
    // Cursor and highlight change only how the placed points are drawn, so the next paint must
    // reuse the placement.
    p.setCursorPosition(QPointF(100, 100));
    p.setHighlightedSeries(0);
    paintOn(p, kSize);
    QCOMPARE(p.placementCount(), 1);
    // The positions depend on the canvas size, so a new size places the points again.
    paintOn(p, QSize(900, 400));
    QCOMPARE(p.placementCount(), 2);
    p.setSeries({fivePoints({5, 4, 3, 2, 1})});
    paintOn(p, QSize(900, 400));
    QCOMPARE(p.placementCount(), 3);
    // Two changes before one paint cost a single placement, because the setters only mark the
    // layout as outdated and the work is done at the next paint.
    p.setStartTime(kStart.addSecs(300));
    p.setSpanHours(12);
    paintOn(p, QSize(900, 400));
    QCOMPARE(p.placementCount(), 4);
  }

  void moreSlotsThanPixels() {
    // 2,016 five-minute slots on 912 pixels: at most two vertices per column, gaps kept,
    // every slot's point kept for the cursor.
    auto value = [](int i) -> std::optional<double> {
      // The only absent value. It leaves 2015 placed points and splits the line into two
      // stretches.
      if (i == 1000) return std::nullopt;
      return 400 + 300 * std::sin(i / 7.0);
    };
    ChartLinePainter p({timeSeries(kStart, 2016, 5, value, kBlue)}, 168, kStart, {.isIaq = true});
    paintOn(p, kSize);
    QCOMPARE(p.paintedPoints().size(), size_t(2015));
    const auto& stretches = p.seriesStretches(0);
    QCOMPARE(stretches.size(), size_t(2));
    qsizetype vertices = 0;
    for (const auto& s : stretches) {
      vertices += s.size();
      // Equal x values are allowed, since a pixel column may hold two vertices, but the line must
      // never run backwards.
      for (qsizetype i = 1; i < s.size(); ++i) QVERIFY(s[i].x() >= s[i - 1].x());
    }
    // Drawn without thinning, the line would have 2015 vertices, above this limit of 1828, so the
    // check notices when the thinning stops working.
    QVERIFY2(vertices <= 2 * 914, qPrintable(QString::number(vertices)));
    // The column strokes reach the series' extremes.
    double lo = 1e9, hi = -1e9;
    for (const auto& s : stretches)
      for (const auto& v : s) lo = std::min(lo, v.y()), hi = std::max(hi, v.y());
    double plo = 1e9, phi = -1e9;
    for (const auto& pt : p.paintedPoints()) plo = std::min(plo, pt.offset.y()), phi = std::max(phi, pt.offset.y());
    // Thinning has to keep the peaks. The highest and lowest vertex must match the highest and
    // lowest of all the placed points exactly, not just nearly.
    QCOMPARE(lo, plo);
    QCOMPARE(hi, phi);
  }

  void daylightSavingDays_data() {
    QTest::addColumn<QDateTime>("start");
    QTest::addColumn<int>("slotTotal");
    // Europe/Berlin: clocks go forward at 02:00 on 29 March and back at 03:00 on 25 October.
    QTest::newRow("spring forward") << QDateTime(QDate(2026, 3, 29), QTime(0, 0), Qt::LocalTime) << 288;
    // The window is 24 elapsed hours, not a calendar day, so the expected number stays 24 * 12 =
    // 288 although this day has 25 hours and the spring one 23.
    QTest::newRow("fall back") << QDateTime(QDate(2026, 10, 25), QTime(0, 0), Qt::LocalTime) << 288;
    QTest::newRow("plain day") << QDateTime(QDate(2026, 6, 1), QTime(0, 0), Qt::LocalTime) << 288;
  }
  void daylightSavingDays() {
    QFETCH(QDateTime, start);
    QFETCH(int, slotTotal);
    // The stamps exactly as the trend request lays them out for 24 hours from `start`.
    const auto grid = grids::makeTrendGrid(start, start.addSecs(24 * 3600),
                                           boost::json::array{boost::json::value(boost::json::array{"p1", "temp"})});
    // The grid is nested by point id and then by value name. Each slot is itself an array with the
    // time stamp first, and only that stamp is used here; the values are made up below.
    const auto& list = grid.series.at("p1").as_object().at("temp").as_array();
    QCOMPARE(int(list.size()), slotTotal);
    ChartProperty s;
    s.color = kBlue;
    int i = 0;
    for (const auto& slot : list)
      s.points.emplace_back(QString::fromStdString(std::string(slot.as_array()[0].as_string())), 20.0 + (i++ % 5));
    ChartLinePainter p({s}, 24, start, {.isIaq = true});
    paintOn(p, kSize);
    // Every stamp has to find its own slot. An hour that is skipped or repeated by the clock must
    // neither lose points nor put two of them on the same x.
    QCOMPARE(int(p.paintedPoints().size()), slotTotal);
    for (std::size_t k = 1; k < p.paintedPoints().size(); ++k)
      QVERIFY(p.paintedPoints()[k].offset.x() > p.paintedPoints()[k - 1].offset.x());
    // One stretch means that the clock change does not show as a break in the line.
    QCOMPARE(p.seriesStretches(0).size(), size_t(1));
  }

  // ---- line chart: ruler ----

  // Times read as times ("14:00") and the day under a label that starts a day or an end,
  // in the language's order of day and month.
  void timeLabels_data() {
    QTest::addColumn<int>("span");
    QTest::addColumn<bool>("iaq");
    QTest::addColumn<QString>("language");
    QTest::addColumn<QStringList>("texts");
    // These spans are cut into four equal parts, which gives five labels: 6 hours step by 1:30. In
    // these rows the date appears only under labels a whole number of days after the start, so
    // 20:00 has none.
    QTest::newRow("6 h") << 6 << false << "EN" << QStringList{"14:00\n15/3", "15:30", "17:00", "18:30", "20:00"};
    QTest::newRow("12 h") << 12 << false << "EN" << QStringList{"14:00\n15/3", "17:00", "20:00", "23:00", "02:00"};
    QTest::newRow("24 h") << 24 << false << "EN"
                          << QStringList{"14:00\n15/3", "20:00", "02:00", "08:00", "14:00\n16/3"};
    QTest::newRow("48 h") << 48 << false << "EN"
                          << QStringList{"14:00\n15/3", "02:00", "14:00\n16/3", "02:00", "14:00\n17/3"};
    QTest::newRow("48 h, month first") << 48 << false << "JP"
                                       << QStringList{"14:00\n3/15", "02:00", "14:00\n3/16", "02:00", "14:00\n3/17"};
    // A week is labelled once a day, eight labels with both ends, each with its date.
    QTest::newRow("168 h") << 168 << false << "EN"
                           << QStringList{"14:00\n15/3", "14:00\n16/3", "14:00\n17/3", "14:00\n18/3",
                                          "14:00\n19/3", "14:00\n20/3", "14:00\n21/3", "14:00\n22/3"};
    QTest::newRow("36 h: none") << 36 << false << "EN" << QStringList{};
    QTest::newRow("IAQ 2 h") << 2 << true << "EN" << QStringList{"14:00", "15:00", "16:00"};
    // Air-quality labels carry no date. Four parts of 13 hours are 3:15 each; the 2 hour chart
    // above is cut into two parts only.
    QTest::newRow("IAQ 13 h") << 13 << true << "EN" << QStringList{"14:00", "17:15", "20:30", "23:45", "03:00"};
  }
  void timeLabels() {
    QFETCH(int, span);
    QFETCH(bool, iaq);
    QFETCH(QString, language);
    QFETCH(QStringList, texts);
    // The language is held for the whole process, not by the painter, so it has to be set before
    // painting.
    displayLocale().language = language;
    ChartLinePainter p({fivePoints({1, 2, 3, 4, 5})}, span, kStart, {.isIaq = iaq});
    paintOn(p, kSize);
    QStringList got;
    for (const auto& l : p.timeLabels()) got << l.text;
    // Put back before the comparison, because a failing QCOMPARE returns at once and would leave
    // the language set for the tests that follow.
    displayLocale().language = std::nullopt;
    QCOMPARE(got, texts);
  }

  // A chart whose window reaches past its end time draws nothing after it: the line and
  // the points the cursor can pick stop at the last slot up to then.
  void nothingDrawnAfterUntil_data() {
    QTest::addColumn<int>("untilMinutes");  // from the start; -1: no end
    QTest::addColumn<int>("placed");
    QTest::newRow("no end") << -1 << 144;
    // The last slot not after 20:05 is the one at 20:00. That is slot 36, and counting slot 0
    // gives 37 points. The next row ends exactly at 20:00 and has the same number, so the end
    // itself is included.
    QTest::newRow("mid-window") << 6 * 60 + 5 << 37;
    QTest::newRow("on a slot") << 6 * 60 << 37;
    // An end before the start leaves nothing to place. The value is -10 because -1 stands for no
    // end at all.
    QTest::newRow("before the start") << -10 << 0;
    QTest::newRow("after the end") << 30 * 60 << 144;
  }
  void nothingDrawnAfterUntil() {
    QFETCH(int, untilMinutes);
    QFETCH(int, placed);
    // 24 h of 10-minute values, as a controller would send for a window that runs into the future.
    const ChartProperty s = timeSeries(
        kStart, 144, 10, [](int i) { return 20.0 + i % 5; }, kBlue);
    ChartLineOptions options;
    if (untilMinutes != -1) options.until = kStart.addSecs(qint64(untilMinutes) * 60);
    ChartLinePainter p({s}, 24, kStart, options);
    const QImage img = paintOn(p, kSize);
    QCOMPARE(int(p.paintedPoints().size()), placed);
    if (untilMinutes == -1) return;
    // With no point placed, the search for line colour starts at the left edge of the plot
    // instead.
    const double lastX = placed > 0 ? p.paintedPoints().back().offset.x() : p.startX();
    for (const auto& pt : p.paintedPoints()) QVERIFY(QDateTime::fromString(*pt.label, "yyyyMMddHHmm") <= options.until);
    // No line colour right of the last point.
    for (int x = int(lastX) + 3; x < int(p.endX()) - 2; x += 7)
      for (int y = int(p.endY()); y < int(p.startY()); ++y)
        QVERIFY2(img.pixelColor(x, y) != kBlue, qPrintable(QStringLiteral("%1,%2").arg(x).arg(y)));
    // The cursor finds nothing there.
    p.setCursorPosition(QPointF(std::min(lastX + 20, p.endX() - 1), 200));
    QVERIFY(p.readouts().empty());
  }

  void gridLines_data() {
    QTest::addColumn<double>("top");
    QTest::addColumn<int>("ticks");
    QTest::addColumn<QList<int>>("gridAt");
    QTest::newRow("7 ticks: odd ones") << 30.0 << 7 << QList<int>{1, 3, 5, 7};
    // With an odd tick count of 7 only every other line is drawn, including the top one; 5 ticks
    // get them all. The 0 in this list is never looked up, since the loop starts at tick 1.
    QTest::newRow("5 ticks: all") << 2.0 << 5 << QList<int>{0, 1, 2, 3, 4, 5};
  }
  void gridLines() {
    QFETCH(double, top);
    QFETCH(int, ticks);
    QFETCH(QList<int>, gridAt);
    // IAQ, so no vertical grid lines cross the sample column.
    ChartLinePainter p({fivePoints({0, top, 0, top, 0})}, 36, kStart, {.isIaq = true});
    // The five points end near x 48, as 36 hours have 432 slots of about 2 pixels. The sample
    // column at x 700 is therefore free of the series line.
    const QImage img = paintOn(p, kSize);
    QCOMPARE(p.tickCount(), ticks);
    for (int i = 1; i <= ticks; ++i) {  // tick 0 lies on the bottom axis
      const double y = p.startY() - p.fixedHeight() / ticks * i;
      const QColor c = pixel(img, QPointF(700, y));
      const bool grid = c.red() < 250;
      QVERIFY2(grid == gridAt.contains(i), qPrintable(QStringLiteral("tick %1: %2").arg(i).arg(c.name())));
    }
  }

  void thresholdColours_data() {
    QTest::addColumn<double>("upper");
    QTest::addColumn<double>("lower");
    QTest::addColumn<bool>("levels");
    QTest::addColumn<QColor>("upperColour");
    // With levels the upper limit is expected in red and the lower in yellow; as a band both are
    // yellow.
    QTest::newRow("caution and warning") << 1500.0 << 1000.0 << true << QColor(0xF4, 0x43, 0x36);
    QTest::newRow("band") << 25.5 << 20.5 << false << QColor(0xFF, 0xEB, 0x3B);
  }
  void thresholdColours() {
    QFETCH(double, upper);
    QFETCH(double, lower);
    QFETCH(bool, levels);
    QFETCH(QColor, upperColour);
    const double mid = (upper + lower) / 2;
    // The second value dips below the lower limit so that the axis range takes it in. For 1500 and
    // 1000 the values are 1250 with one dip to 800; for 25.5 and 20.5 they are 23 and 18.5.
    ChartLinePainter p({fivePoints({mid, lower - (upper - lower) * 0.4, mid, mid, mid})}, 2, kStart,
                       {.isIaq = true, .upperLimit = upper, .lowerLimit = lower, .thresholdColor = levels});
    const QImage img = paintOn(p, kSize);
    const auto range = p.leftRange();
    // Maps a value to a row by the range the painter chose: the minimum lies on startY, the bottom
    // of the plot, and rows count downwards, hence the subtraction.
    auto yOf = [&](double v) {
      return p.startY() - (v - range.minimum) / (range.maximum - range.minimum) * p.fixedHeight();
    };
    // At 2 hours a slot is 38 pixels wide, so the series ends at x 192 and cannot cover the limits
    // at x 600.
    QVERIFY(lineColourNear(img, QPointF(600, yOf(upper)), upperColour));
    QVERIFY(lineColourNear(img, QPointF(600, yOf(lower)), QColor(0xFF, 0xEB, 0x3B)));
  }

  void highlightDims_data() {
    QTest::addColumn<std::optional<int>>("highlight");
    QTest::addColumn<bool>("firstDim");
    QTest::addColumn<bool>("secondDim");
    QTest::newRow("series 1 highlighted") << std::optional<int>(1) << true << false;
    QTest::newRow("no highlight") << std::optional<int>() << false << false;
  }
  void highlightDims() {
    QFETCH(std::optional<int>, highlight);
    QFETCH(bool, firstDim);
    QFETCH(bool, secondDim);
    ChartLinePainter p({fivePoints({13.5, 13.5, 13.5, 13.5, 13.5}), fivePoints({14.5, 14.5, 14.5, 14.5, 14.5})}, 2,
                       kStart);
    ChartSeries s = p.series();
    // The second series gets a nearly black colour, so its red channel is as low as the blue's and
    // one limit of 200 serves for both.
    s[1].color = QColor(0x13, 0x13, 0x14);
    p.setSeries(s);
    p.setHighlightedSeries(highlight);
    const QImage img = paintOn(p, kSize);
    // Three pixels before the second point, on the line between two points rather than on a point.
    const double x = p.paintedPoints()[1].offset.x() - 3;
    // Full colour keeps the blue's red channel low; at 0.2 over white it stays above 200.
    QCOMPARE(minRedNear(img, QPointF(x, p.paintedPoints()[0].offset.y())) > 200, firstDim);
    // Points are listed series by series. With five each, index 5 is the first point of the second
    // series.
    QCOMPARE(minRedNear(img, QPointF(x, p.paintedPoints()[5].offset.y())) > 200, secondDim);
  }

  // ---- line chart: read-out ----

  void readouts_data() {
    QTest::addColumn<bool>("iaq");
    QTest::addColumn<double>("x");
    QTest::addColumn<int>("boxes");
    QTest::addColumn<double>("boxHeight");
    QTest::addColumn<double>("boxCentre");  // as a share of the plot width
    const double s = 912.0 / 72;            // 6 h of 5-minute slots
    // Three rows take 85 in the air-quality box. The trend box is 16 higher and is the one with
    // timeLine set. The box is centred at three quarters of the plot while the cursor is in the
    // left half, and at one quarter otherwise.
    QTest::newRow("trend: left of the plot takes the first slot") << false << 5.0 << 1 << 101.0 << 0.75;
    QTest::newRow("trend: right of the plot hits nothing") << false << 995.0 << 0 << 0.0 << 0.0;
    QTest::newRow("trend: right half puts the box left") << false << 40 + s * 60 + 2 << 1 << 101.0 << 0.25;
    // Slot 10 exists but no series has a value there, so there is no box.
    QTest::newRow("trend: slot without points") << false << 40 + s * 10 + 2 << 0 << 0.0 << 0.0;
    QTest::newRow("IAQ: inside a slot") << true << 40 + s * 2 + 3 << 1 << 85.0 << 0.75;
    // The cursor lies exactly where slots 1 and 2 meet. An air-quality chart then reports both,
    // each with its own box.
    QTest::newRow("IAQ: border of two slots") << true << 40 + s * 2 << 2 << 85.0 << 0.75;
    // Only the trend chart moves a cursor left of the plot to the first slot; this one gives
    // nothing.
    QTest::newRow("IAQ: left of the plot") << true << 5.0 << 0 << 0.0 << 0.0;
  }
  void readouts() {
    QFETCH(bool, iaq);
    QFETCH(double, x);
    QFETCH(int, boxes);
    QFETCH(double, boxHeight);
    QFETCH(double, boxCentre);
    // Three series with values in slots 0 to 4 and 60 to 64.
    auto v = [](double base) {
      return [base](int i) -> std::optional<double> {
        if (i < 5 || (i >= 60 && i < 65)) return base + i;
        return std::nullopt;
      };
    };
    ChartLinePainter p({timeSeries(kStart, 72, 5, v(20), kBlue), timeSeries(kStart, 72, 5, v(30), kRed),
                        timeSeries(kStart, 72, 5, v(40), kGreen)},
                       6, kStart, {.isIaq = iaq});
    p.setCursorPosition(QPointF(x, 200));
    const QImage img = paintOn(p, kSize);
    const auto r = p.readouts();
    QCOMPARE(int(r.size()), boxes);
    for (const auto& box : r) {
      QCOMPARE(box.points.size(), size_t(3));
      QCOMPARE(box.box.height(), boxHeight);
      QCOMPARE(box.box.width(), 100.0);
      QCOMPARE(box.box.center().x(), p.startX() + boxCentre * p.fixedWidth());
      QCOMPARE(box.box.center().y(), p.endY() + p.fixedHeight() / 2);
      QCOMPARE(box.timeLine, !iaq);
      // The box is painted grey.
      const QColor c = pixel(img, box.box.topLeft() + QPointF(95, 3));
      QVERIFY2(c.red() < 245 && c.red() > 215, qPrintable(c.name()));
    }
  }

  void readoutOnlyOnCursorChart() {
    ChartLinePainter p({fivePoints({1, 2, 3, 4, 5})}, 6, kStart, {.chartId = "a"});
    p.setCursorPosition(QPointF(41, 200));
    p.setCursorChartId("b");
    // The cursor position is set but belongs to chart "b", so this chart must not draw a box.
    const QImage other = paintOn(p, kSize);
    p.setCursorChartId("a");
    const QImage own = paintOn(p, kSize);
    // The place of the box is asked for only once the cursor is on this chart again, and is then
    // used to probe both images.
    const QPointF probe = p.readouts().at(0).box.topLeft() + QPointF(95, 3);
    QCOMPARE(pixel(other, probe), QColor(Qt::white));
    QVERIFY(pixel(own, probe) != QColor(Qt::white));
    // The position (0, 0) stands for no cursor. Taken as a real position left of the plot, it
    // would pick the first slot, as x 5 does in readouts().
    p.setCursorPosition(QPointF(0, 0));
    QVERIFY(p.readouts().empty());
    p.setCursorPosition(std::nullopt);
    QVERIFY(p.readouts().empty());
  }

  void emptyAndZeroSpanDrawFrameOnly() {
    ChartLinePainter empty({}, 24, kStart, {.leftLabel = "kWh"});
    const QImage a = paintOn(empty, kSize);
    // An empty chart still has its axes; only labels and points are missing.
    QVERIFY(darkNear(a, 500, empty.startY()));  // the frame
    QVERIFY(empty.timeLabels().empty());
    ChartLinePainter zero({fivePoints({1, 2, 3, 4, 5})}, 0, kStart, {.isIaq = true});
    paintOn(zero, kSize);
    QVERIFY(zero.paintedPoints().empty());
    QVERIFY(zero.timeLabels().empty());
  }

  void rightAxis() {
    ChartProperty right = fivePoints({100, 200, 300, 400, 500});
    right.rightAxis = true;
    right.color = kRed;
    ChartLinePainter p({fivePoints({1, 2, 3, 4, 5}), right}, 6, kStart);
    const QImage img = paintOn(p, kSize);
    // The index counts in the list of all series, not among those on the right axis.
    QCOMPARE(p.rightSeriesIndex(), std::optional<int>(1));
    // Round steps from 0, with room above the highest value.
    QCOMPARE(p.rightRange(), (AxisRange{600, 0}));
    // The highest value, 500, is not a multiple of 200, so the axis goes on to the next step, 600.
    QCOMPARE(p.rightScale().step, 200.0);
    // Its points are placed against the right range.
    QCOMPARE(p.paintedPoints()[9].offset.y(), p.startY() - p.fixedHeight() * 500 / 600);
    // Index 9 is the fifth point of the second series, with value 500. It has to stand at 500 /
    // 600 of the plot height; measured against the left range it would lie far outside.
    QVERIFY(pixel(img, QPointF(p.endX() + 10, p.endY())).red() > 200);
  }

  // ---- bar chart ----

  void barEmptyDrawsNothing_data() {
    QTest::addColumn<ChartSeries>("series");
    QTest::newRow("no series") << ChartSeries{};
    // Empty labels make no column, so a series with values can still leave nothing to draw. Not
    // even a frame is expected: the image must stay white.
    QTest::newRow("only empty labels") << ChartSeries{barSeries({"", ""}, {3, 4}, kBlue)};
  }
  void barEmptyDrawsNothing() {
    QFETCH(ChartSeries, series);
    ChartBarPainter p(series, "kWh");
    p.setWindowWidth(1000);
    const QImage img = paintOn(p, kSize);
    QCOMPARE(img, whiteImage(kSize));
    p.tap(QPointF(100, 100), QSizeF(kSize));
    QVERIFY(p.tooltip().rows.empty());
  }

  void barMargins_data() {
    QTest::addColumn<double>("window");
    QTest::addColumn<double>("startX");
    QTest::addColumn<double>("endX");
    // The window width picks the margins, not the canvas width, which is 1000 in both rows. From
    // 800 on, 54 is kept free on the left and 72 on the right.
    QTest::newRow("799 narrow") << 799.0 << 36.0 << 1000.0 - 54;
    QTest::newRow("800 wide") << 800.0 << 54.0 << 1000.0 - 72;
  }
  void barMargins() {
    QFETCH(double, window);
    QFETCH(double, startX);
    QFETCH(double, endX);
    ChartBarPainter p({barSeries({"a", "b"}, {1, 2}, kBlue)}, "kWh");
    p.setWindowWidth(window);
    p.ensureLayout(QSizeF(kSize));
    QCOMPARE(p.startX(), startX);
    QCOMPARE(p.endX(), endX);
    QCOMPARE(p.startY(), 400.0 - 45);
    QCOMPARE(p.endY(), 54.0);
  }

  void barLabels_data() {
    QTest::addColumn<int>("width");
    QTest::addColumn<bool>("analysis");
    QTest::addColumn<bool>("oddShown");
    // The wide margins take 54 + 72 = 126, so a canvas of 675 leaves a plot of 549, just under the
    // limit, and 676 leaves 550. Below the limit every second label is dropped, beginning with
    // index 1.
    QTest::newRow("plot 549: odd labels left out") << 675 << false << false;
    QTest::newRow("plot 550: all") << 676 << false << true;
    QTest::newRow("analysis: always all") << 675 << true << true;
  }
  void barLabels() {
    QFETCH(int, width);
    QFETCH(bool, analysis);
    QFETCH(bool, oddShown);
    QStringList labels;
    for (int i = 0; i < 10; ++i) labels << QString::number(i);
    ChartBarPainter p({barSeries(labels, std::vector<double>(10, 1.0), kBlue)}, "kWh", {.isDataAnalysis = analysis});
    p.setWindowWidth(1000);
    p.ensureLayout(QSizeF(width, 400));
    QCOMPARE(p.plotWidth(), width - 126.0);
    for (int i = 0; i < 10; ++i) QCOMPARE(p.labelShown(i), i % 2 == 0 || oddShown);
  }

  // Turned names under an analysis chart stay inside the chart: one longer than the room
  // under the plot is cut and ends in "…"; a short one is drawn whole.
  void analysisLabelsFitTheChart_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("cut");
    QTest::newRow("short") << QStringLiteral("Unit 1") << false;
    QTest::newRow("long") << QStringLiteral("Ventilation of the north wing meeting rooms on the second floor") << true;
  }
  void analysisLabelsFitTheChart() {
    QFETCH(QString, name);
    QFETCH(bool, cut);
    ChartBarPainter p({barSeries({name, "b"}, {1, 2}, kBlue)}, "kWh", {.isDataAnalysis = true});
    p.setWindowWidth(1280);
    const QSizeF canvas(960, 400);
    const QImage img = paintOn(p, canvas.toSize());
    Q_UNUSED(img);
    const QString shown = p.shownLabel(0);
    // The character is the ellipsis that marks a shortened name.
    QCOMPARE(shown.endsWith(QChar(0x2026)), cut);
    if (!cut) QCOMPARE(shown, name);
    // The text, turned about its anchor under the axis, ends above the canvas bottom.
    const double length = QFontMetricsF(charts::chartFont(12)).horizontalAdvance(shown);
    // An analysis chart ends its plot at 0.75 * 400 - 54 = 246, so the text is anchored at 255 and
    // has 145 pixels down to the canvas edge.
    const double anchorY = p.startY() + 9;
    // The sine is taken of radians and comes to about 0.9998, so nearly the whole text length
    // counts as depth.
    QVERIFY2(anchorY + length * std::fabs(std::sin(-55.0)) <= canvas.height(),
             qPrintable(QStringLiteral("ends at %1 of %2").arg(anchorY + length).arg(canvas.height())));
    // A shortened name should still use the room it has and end within the last 40 pixels, or too
    // much was cut away.
    if (cut) QVERIFY(anchorY + length > canvas.height() - 40);
  }

  void barWidths_data() {
    QTest::addColumn<bool>("analysis");
    QTest::addColumn<bool>("detail");
    QTest::addColumn<double>("divisor");
    QTest::newRow("normal") << false << false << 10.0;
    // The ten columns are as wide as if there were 25: (874 - 80) / 25 = 31.76 instead of 79.4.
    QTest::newRow("analysis sizes for 25") << true << false << 25.0;
    QTest::newRow("analysis detail") << false << true << 10.0;
  }
  void barWidths() {
    QFETCH(bool, analysis);
    QFETCH(bool, detail);
    QFETCH(double, divisor);
    QStringList labels;
    for (int i = 0; i < 10; ++i) labels << QString::number(i);
    ChartBarPainter p({barSeries(labels, std::vector<double>(10, 1.0), kBlue)}, "kWh",
                      {.isDataAnalysis = analysis, .isDataAnalysisDetail = detail});
    p.setWindowWidth(1000);
    p.ensureLayout(QSizeF(kSize));
    QCOMPARE(p.rectWidth(), (p.plotWidth() - 80) / divisor);
    // Both analysis kinds raise the axis to 246, although only the first one changes the bar
    // width.
    QCOMPARE(p.startY(), analysis || detail ? 0.75 * 400 - 54 : 400.0 - 45);
  }

  void barNegativeColumn() {
    ChartBarPainter p({barSeries({"a"}, {5}, kBlue), barSeries({"a"}, {-3}, kRed)}, "kWh");
    p.setWindowWidth(1000);
    const QImage img = paintOn(p, kSize);
    // AxisRange lists the maximum first and the minimum second.
    QCOMPARE(p.barRange(), (AxisRange{5, -3}));
    QVERIFY(p.hasNegativeBars());
    // From -3 to 5 in steps of 1 there are 8 intervals, and so 9 tick values.
    QCOMPARE(p.tickCount(), 8);
    QCOMPARE(p.tickValues(), (std::vector<double>{-3, -2, -1, 0, 1, 2, 3, 4, 5}));
    const double spacing = p.plotHeight() / 8;
    // Zero lies three steps above the bottom of the plot. Positive bars grow upwards from this
    // line and negative ones downwards, so the red bar does not shorten the blue one.
    const double y0 = p.startY() - 3 * spacing;
    QCOMPARE(p.valueY(0), y0);
    const auto& bars = p.paintedBars();
    QCOMPARE(bars.size(), size_t(2));
    QCOMPARE(bars[0].point.rect->bottom(), y0);
    QCOMPARE(bars[0].point.rect->height(), 5 * spacing);
    QCOMPARE(bars[1].point.rect->top(), y0);
    QCOMPARE(bars[1].point.rect->height(), 3 * spacing);
    QCOMPARE(pixel(img, bars[0].point.rect->center()), kBlue);
    QCOMPARE(pixel(img, bars[1].point.rect->center()), kRed);
  }

  // A little generation under a day of use takes the share of the height it is worth: the
  // axis runs from the round step below it, not from a mirror of the use above.
  void barSmallNegativeTakesItsShare() {
    QStringList hours;
    std::vector<double> use, generation;
    for (int h = 0; h < 24; ++h) {
      hours << QStringLiteral("%1").arg(h, 2, 10, QChar(u'0'));
      use.push_back(h == 12 ? 26.0 : 8.0);
      generation.push_back(h >= 8 && h <= 16 ? -1.7 : 0.0);
    }
    ChartBarPainter p({barSeries(hours, use, kBlue), barSeries(hours, generation, kGreen)}, "kWh");
    p.setWindowWidth(1000);
    paintOn(p, kSize);
    QCOMPARE(p.scale().minimum, -5.0);
    QCOMPARE(p.scale().maximum, 30.0);
    QCOMPARE(p.scale().step, 5.0);
    const double below = p.startY() - p.valueY(0);
    // The axis has seven steps of 5 and one of them is below zero, so the negative part takes 1/7
    // of the height. A mirrored axis would take half.
    QVERIFY2(below <= p.plotHeight() / 6, qPrintable(QString::number(below / p.plotHeight())));
  }

  // The right axis of a running total counts from 0 in round steps and its line ends with
  // its values.
  void barRightAxisRoundSteps_data() {
    QTest::addColumn<std::vector<double>>("totals");
    QTest::addColumn<double>("maximum");
    QTest::addColumn<double>("step");
    // The maximum is the first multiple of the step above the highest total: 52 gives 60 by tens,
    // and 1708 gives 1800 by two hundreds.
    QTest::newRow("to 52") << std::vector<double>{4, 16, 28, 40, 52} << 60.0 << 10.0;
    QTest::newRow("to 1708") << std::vector<double>{320, 1014, 1708} << 1800.0 << 200.0;
    QTest::newRow("to 2.6") << std::vector<double>{0.4, 1.1, 2.6} << 3.0 << 0.5;
  }
  void barRightAxisRoundSteps() {
    QFETCH(std::vector<double>, totals);
    QFETCH(double, maximum);
    QFETCH(double, step);
    QStringList labels;
    for (std::size_t i = 0; i < 6; ++i) labels << QString::number(i + 1);
    // The totals take the first labels and the last label is kept for the point without a value,
    // so a row may have at most five totals.
    ChartProperty total = barSeries(labels.mid(0, qsizetype(totals.size())), totals, kRed);
    total.rightAxis = true;
    total.points.emplace_back(labels.last(), std::nullopt);  // a day still to come
    ChartBarPainter p({barSeries(labels, std::vector<double>(6, 1.0), kBlue), total}, "kWh");
    p.setWindowWidth(1000);
    paintOn(p, kSize);
    QCOMPARE(p.rightScale().minimum, 0.0);
    QCOMPARE(p.rightScale().maximum, maximum);
    QCOMPARE(p.rightScale().step, step);
    // The point without a value is not part of the line, so the line ends at the last real total.
    QCOMPARE(p.rightPoints().size(), totals.size());
    QCOMPARE(p.rightPoints().back().value, std::optional<double>(totals.back()));
  }

  void barColumnsByLabel() {
    // Labels "" make no column; a label seen before adds none.
    ChartBarPainter p({barSeries({"x", "", "y"}, {1, 9, 2}, kBlue), barSeries({"y", "z"}, {3, 4}, kRed)}, "kWh");
    p.setWindowWidth(1000);
    paintOn(p, kSize);
    QCOMPARE(p.xLabels(), (QStringList{"x", "y", "z"}));
    // Four bars: one in "x", two in "y" and one in "z". The value 9 has an empty label and is
    // dropped.
    QCOMPARE(p.paintedBars().size(), size_t(4));
    // Column by column, series order within a column; stacked from the axis.
    QCOMPARE(p.paintedBars()[1].column, 1);
    QCOMPARE(p.paintedBars()[2].column, 1);
    QCOMPARE(p.paintedBars()[2].point.rect->bottom(), p.paintedBars()[1].point.rect->top());
    QCOMPARE(p.paintedBars()[1].point.rect->bottom(), p.startY());
  }

  void barHighlightBySeries_data() {
    QTest::addColumn<ChartSeries>("series");
    QTest::addColumn<int>("highlight");
    // The highlight is an index into the whole series list. Counting bars within a column, or
    // leaving out the right-axis series, would colour the wrong bars in the first two rows.
    const QStringList ab{"a", "b"};
    // Series 1 lacks column "a": the third series' bar there is second in its column.
    QTest::newRow("series missing a column")
        << ChartSeries{barSeries(ab, {1, 2}, kBlue), barSeries({"b"}, {3}, kRed), barSeries(ab, {4, 5}, kGreen)} << 2;
    QTest::newRow("right-axis series first") << ChartSeries{barSeries(ab, {10, 20}, kRed, "Total", true),
                                                            barSeries(ab, {1, 2}, kBlue), barSeries(ab, {3, 4}, kGreen)}
                                             << 1;
    QTest::newRow("three bars, index 1") << ChartSeries{barSeries(ab, {1, 2}, kBlue), barSeries(ab, {3, 4}, kRed),
                                                        barSeries(ab, {5, 6}, kGreen)}
                                         << 1;
  }
  void barHighlightBySeries() {
    QFETCH(ChartSeries, series);
    QFETCH(int, highlight);
    ChartBarPainter p(series, "kWh");
    p.setWindowWidth(1000);
    p.setHighlightedSeries(highlight);
    paintOn(p, kSize);
    for (const auto& bar : p.paintedBars()) {
      const QColor full = series[size_t(bar.series)].color;
      // rgb() leaves out the alpha, so this checks that dimming keeps the hue; the next line
      // checks that only the highlighted series is fully opaque.
      QCOMPARE(bar.point.color.rgb(), full.rgb());
      QCOMPARE(bar.point.color.alpha() == 255, bar.series == highlight);
    }
  }

  void barRightAxisOnColumnCentres() {
    const QStringList six{"1", "2", "3", "4", "5", "6"};
    ChartBarPainter p({barSeries(six, {1, 2, 3, 4, 5, 6}, kBlue),
                       barSeries({"1", "2", "3", "4"}, {5, 6, kNaN, 8}, kRed, "Total", true)},
                      "kWh", {.rightLabel = "total[kWh]"});
    p.setWindowWidth(1000);
    paintOn(p, kSize);
    // The point without a value is left out of the line; the others stand on their columns.
    QCOMPARE(p.rightPoints().size(), size_t(3));
    QCOMPARE(p.rightPoints()[0].offset.x(), p.columnLeft(0) + p.rectWidth() / 2);
    QCOMPARE(p.rightPoints()[1].offset.x(), p.columnLeft(1) + p.rectWidth() / 2);
    // The third point of the line belongs to label "4" and so stands on column 3. Its column is
    // found by label, not by its place in the line.
    QCOMPARE(p.rightPoints()[2].offset.x(), p.columnLeft(3) + p.rectWidth() / 2);
  }

  // ---- bar chart: tooltip and tap ----

  void tooltip_data() {
    QTest::addColumn<QPointF>("tap");
    QTest::addColumn<int>("rows");
    QTest::addColumn<int>("dimmed");
    QTest::addColumn<double>("centreShare");  // of the plot width
    // The position (0, 0) means that nothing was tapped: no rows, and nothing dimmed either.
    QTest::newRow("(0, 0) shows nothing") << QPointF(0, 0) << 0 << 0 << 0.0;
    QTest::newRow("left of the plot: first column") << QPointF(2, 200) << 3 << 6 << 0.75;
    // A tap to the right hits no column. All nine bars are listed as dimmed, yet no box is shown.
    QTest::newRow("right of the plot: nothing") << QPointF(995, 200) << 0 << 9 << 0.0;
    QTest::newRow("above the plot within a column") << QPointF(60, 5) << 3 << 6 << 0.75;
    // Column "c" has values 3, 0 and 8, so two rows. The dimmed bars are the six of the other two
    // columns; the zero bar is in neither group.
    QTest::newRow("right half: box left") << QPointF(700, 200) << 2 << 6 << 0.25;
  }
  void tooltip() {
    QFETCH(QPointF, tap);
    QFETCH(int, rows);
    QFETCH(int, dimmed);
    QFETCH(double, centreShare);
    const QStringList abc{"a", "b", "c"};
    // Column "c" holds a zero bar, which is neither a row nor dimmed when hit.
    ChartBarPainter p(
        {barSeries(abc, {1, 2, 3}, kBlue), barSeries(abc, {4, 5, 0}, kRed), barSeries(abc, {6, 7, 8}, kGreen)}, "kWh");
    p.setWindowWidth(1000);
    p.tap(tap, QSizeF(kSize));
    const QImage img = paintOn(p, kSize);
    const auto t = p.tooltip();
    QCOMPARE(int(t.rows.size()), rows);
    QCOMPARE(int(t.dimmed.size()), dimmed);
    if (rows == 0) {
      // Dimmed and drawn again: the chart looks as it did.
      QCOMPARE(pixel(img, p.paintedBars()[0].point.rect->center()), kBlue);
      return;
    }
    // 25 for each row and 10 around them: 85 for three rows and 60 for two.
    QCOMPARE(t.box.height(), 25.0 * rows + 10);
    QCOMPARE(t.box.center().x(), p.startX() + centreShare * p.plotWidth());
    QCOMPARE(t.box.center().y(), p.endY() + p.plotHeight() / 2);
    // A dimmed bar is washed out with white.
    const auto& dim = p.paintedBars()[t.dimmed.front()];
    // The entries of dimmed are indexes into paintedBars().
    QVERIFY(pixel(img, dim.point.rect->center()) != dim.point.color);
  }

  void tooltipRightPoint() {
    const QStringList ab{"a", "b"};
    ChartBarPainter p({barSeries(ab, {1, 2}, kBlue), barSeries(ab, {0, 7}, kRed, "Total", true)}, "kWh");
    p.setWindowWidth(1000);
    // columnLeft() needs a layout, and no paint or tap has made one yet.
    p.ensureLayout(QSizeF(kSize));
    p.tap(QPointF(p.columnLeft(0) + 2, 200), QSizeF(kSize));
    QCOMPARE(p.tooltip().rows.size(), size_t(1));  // the right point of value 0 is no row
    QVERIFY(p.tooltip().marked.empty());
    p.tap(QPointF(p.columnLeft(1) + 2, 200), QSizeF(kSize));
    QCOMPARE(p.tooltip().rows.size(), size_t(2));
    // Column "b" has the bar 2 and the total 7, so two rows, and the point of the total is marked
    // on its line.
    QCOMPARE(p.tooltip().marked.size(), size_t(1));
  }

  void analysisTapOpensDetailOnce_data() {
    QTest::addColumn<bool>("analysis");
    QTest::addColumn<bool>("detail");
    QTest::addColumn<int>("opened");
    QTest::newRow("analysis") << true << false << 1;
    QTest::newRow("analysis detail") << false << true << 0;
    QTest::newRow("normal") << false << false << 0;
  }
  void analysisTapOpensDetailOnce() {
    QFETCH(bool, analysis);
    QFETCH(bool, detail);
    QFETCH(int, opened);
    QStringList ids{"p1", "p2", "p3", "p4"};
    // Five series per analysed point, as the analysis page builds them; one lacks "p1".
    ChartSeries series;
    for (int s = 0; s < 5; ++s) series.push_back(barSeries(ids, {1.0 + s, 2, 3, 4}, kBlue));
    // From here the points of this series no longer line up with the columns. Taking the id by
    // position from it would give "p4" for the third column instead of "p3".
    series[2].points.erase(series[2].points.begin());
    QStringList seen;
    ChartDateData dates{{0, QDate(2026, 3, 15)}};
    // The factory is static and so shared by all bar painters. This one opens no page; it records
    // the id, and an extra entry for wrong arguments makes the count below fail.
    ChartBarPainter::setDetailPageFactory(
        [&seen, dates](const QString& id, const ChartDateData& d, std::optional<QPointF> sc) -> PageHandle {
          seen << id;
          if (d != dates || sc != QPointF(0, 120)) seen << "wrong arguments";
          return nullptr;
        });
    ChartBarPainter p(
        series, "kWh",
        {.dateData = dates, .isDataAnalysis = analysis, .isDataAnalysisDetail = detail, .scOffset = QPointF(0, 120)});
    p.setWindowWidth(1000);
    p.ensureLayout(QSizeF(kSize));
    // A tap under the axis, at the name of the third column rather than on its bar.
    const QPointF below(p.columnLeft(2) + 3, p.startY() + 20);
    p.tap(below, QSizeF(kSize));
    for (int i = 0; i < 5; ++i) paintOn(p, kSize);
    // Asks for the same page a second time while the first opening is still waiting, after several
    // repaints. Neither may lead to a second opening.
    p.handleTap(opened ? "p3" : "");
    QVERIFY(seen.isEmpty());  // not at the tap: after the delay
    QVERIFY(delayedOpeningsRun());
    QCOMPARE(seen.size(), opened);
    if (opened) QCOMPARE(seen.front(), QStringLiteral("p3"));
    // A new tap opens again.
    p.tap(below, QSizeF(kSize));
    QVERIFY(delayedOpeningsRun());
    // The guard against double opening ends once the page has been opened, so the same spot works
    // again and the total doubles.
    QCOMPARE(seen.size(), 2 * opened);
    // The factory holds a reference to seen, which ends with this function, so it must not stay
    // installed.
    ChartBarPainter::setDetailPageFactory({});
  }

  void newSeriesClearTheTap() {
    ChartBarPainter p({barSeries({"a"}, {1}, kBlue)}, "kWh");
    p.setWindowWidth(1000);
    p.tap(QPointF(60, 200), QSizeF(kSize));
    QCOMPARE(p.tooltip().rows.size(), size_t(1));
    p.setSeries({barSeries({"a"}, {2}, kBlue)});
    p.ensureLayout(QSizeF(kSize));
    QVERIFY(p.tooltip().rows.empty());
    // The tap position is cleared as well as the tooltip. Otherwise the old tap would be applied
    // to the new columns at the next layout.
    QVERIFY(!isChartTap(p.tapPosition()));
  }
};

ZELMO_TEST_RUNNER(TestChartPainters) {
  // The daylight-saving cases need a zone that has clock changes.
  qputenv("TZ", "Europe/Berlin");
  // Setting the variable changes only the environment; tzset() makes the C library read the zone
  // from it, before the application and the tests start.
  tzset();
  QApplication app(argc, argv);
  TestChartPainters t;
  // qExec() returns the number of failed tests, so the process ends with 0 only when all have
  // passed.
  return QTest::qExec(&t, argc, argv);
}

}  // namespace tst_chart_painters

#include "tst_chart_painters.moc"
