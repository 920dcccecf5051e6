// The line chart under many points: 20 series of 2,016 points (a week of five-minute
// air-quality values) on 1,000 pixels against the same chart with one point per pixel
// column, and a cursor drag against a plain repaint. Prints the ratios at the end.
#include <benchmark/benchmark.h>

#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <cmath>
#include <cstdio>
#include <map>
#include <memory>
#include <string>

#include "ZelmoWidget/charts/chart_line_painter.h"
#include "ratio_reporter.h"

using namespace zelmo;

namespace {

constexpr QSize kSize(1000, 400);
constexpr int kSeries = 20;
const QDateTime kStart(QDate(2026, 3, 9), QTime(0, 0), Qt::LocalTime);

ChartSeries makeSeries(int points) {
  ChartSeries out;
  for (int s = 0; s < kSeries; ++s) {
    ChartProperty p;
    p.color = QColor::fromHsv((s * 37) % 360, 200, 200);
    p.points.reserve(static_cast<std::size_t>(points));
    for (int i = 0; i < points; ++i) {
      const double v = 600 + 40 * s + 200 * std::sin(i / 40.0 + s) + 30 * std::sin(i * 1.7 + s);
      p.points.emplace_back(kStart.addSecs(qint64(i) * 300).toString(QStringLiteral("yyyyMMddHHmm")), v);
    }
    out.push_back(std::move(p));
  }
  return out;
}

// A painter whose points are placed, and the image it paints into.
struct Fixture {
  Fixture(int hours, int points)
      : painter(makeSeries(points), hours, kStart, {.chartId = "iaq", .isIaq = true}),
        image(kSize, QImage::Format_ARGB32_Premultiplied) {
    painter.setCursorChartId(QStringLiteral("iaq"));
    paint();
  }
  void paint() {
    image.fill(Qt::white);
    QPainter p(&image);
    painter.paint(p, QSizeF(kSize));
  }
  ChartLinePainter painter;
  QImage image;
};

// 168 hours of five-minute slots: 2,016 slots on the plot's 912 pixels.
void BM_DenseSeries(benchmark::State& state) {
  Fixture f(168, 2016);
  for (auto _ : state) f.paint();
}

// 76 hours of five-minute slots: 912 slots, one per pixel column.
void BM_OnePointPerColumn(benchmark::State& state) {
  Fixture f(76, 912);
  for (auto _ : state) f.paint();
}

void BM_PlainRepaint(benchmark::State& state) {
  Fixture f(168, 2016);
  for (auto _ : state) f.paint();
}

// The cursor moves to another slot before every paint, as a drag does.
void BM_CursorDrag(benchmark::State& state) {
  Fixture f(168, 2016);
  const int placed = f.painter.placementCount();
  double x = 45;
  for (auto _ : state) {
    x = x > 900 ? 45 : x + 7;
    f.painter.setCursorPosition(QPointF(x, 200));
    f.paint();
  }
  if (f.painter.placementCount() != placed) state.SkipWithError("a cursor move placed the points again");
}

BENCHMARK(BM_DenseSeries)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OnePointPerColumn)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainRepaint)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CursorDrag)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  std::printf("\n");
  reporter.ratio("line chart, 20 x 2,016 points / one point per column", "BM_DenseSeries", "BM_OnePointPerColumn", 2.0);
  reporter.ratio("line chart, cursor drag / plain repaint", "BM_CursorDrag", "BM_PlainRepaint", 1.5);
  return 0;
}
