// The live energy view under bursts of real-time pushes: 100 pushes arriving in one
// event-loop turn, and 100 pushes each in a turn of its own, against the frames they span.
// The view repaints its chart at most once per frame (16 ms). Prints the repaints per burst
// and per frame at the end.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <cstdio>
#include <memory>
#include <vector>

#include "ZelmoLib/json_util.h"
#include "ZelmoLib/status/rt_energy_status.h"
#include "ZelmoPage/charts/chart_page_support.h"
#include "ZelmoPage/charts/realtime_energy_viewer_page.h"
#include "ZelmoWidget/charts/chart_bar.h"
#include "ratio_reporter.h"
#include "root_view.h"

using namespace zelmo;
namespace bj = boost::json;

namespace {

constexpr int kMeters = 8;
constexpr int kBurst = 100;

// Counts the chart's paints and when each came.
class PaintCounter : public QObject {
 public:
  PaintCounter() { clock.start(); }
  int paints = 0;
  std::vector<qint64> at;  // milliseconds
  QElapsedTimer clock;

 protected:
  bool eventFilter(QObject*, QEvent* e) override {
    if (e->type() == QEvent::Paint) {
      ++paints;
      at.push_back(clock.elapsed());
    }
    return false;
  }
};

void settle(int ms) {
  QElapsedTimer t;
  t.start();
  while (t.elapsed() < ms) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

// A shown viewer over a status holder of `kMeters` meters that the benchmark pushes into.
struct Viewer {
  Viewer() : status(std::make_shared<RtEnergyStatus>()) {
    bj::object rt;
    for (int i = 0; i < kMeters; ++i) {
      bj::array hourly;
      for (int k = 0; k < 24; ++k) hourly.emplace_back(1.0 + k + i);
      rt[std::string("m") + std::to_string(i)] =
          bj::object{{"month", 100}, {"day", 10}, {"hour", 1}, {"daily", bj::array{10}}, {"hourly", hourly}};
    }
    status->init(rt);
    RealtimeEnergyViewerPage::Source s;
    s.status = [st = status] { return st; };
    s.initRtData = []() -> QCoro::Task<Sent> { co_return Sent::answered({}); };
    s.loadReportSettings = []() -> QCoro::Task<Outcome<bj::object>> { co_return Outcome<bj::object>::answered({}); };
    s.currentHour = [] { return 12; };
    s.context.pointData = [](const QString& id) {
      return std::make_shared<const bj::object>(
          bj::object{{"name", json::toStd(QStringLiteral("Meter ") + id)}, {"usage", "emeter"}});
    };
    s.context.word = [](const QString& key) { return key; };
    root.resize(1280, 720);
    root.show();
    page = new RealtimeEnergyViewerPage(std::move(s));
    root.setScreen(page);
    settle(200);
    if (page->hourChart()) page->hourChart()->installEventFilter(&counter);
  }
  void push(int n) { status->cos(bj::object{{"m0", bj::object{{"hour", n}, {"hour_index", 12}, {"day", 10 + n}}}}); }
  std::shared_ptr<RtEnergyStatus> status;
  RootView root;
  RealtimeEnergyViewerPage* page = nullptr;
  PaintCounter counter;
};

// Empty until the run that measures them has run.
std::optional<double> g_burstPaints, g_paintsPerFrame, g_minGap;

// 100 pushes in one event-loop turn, then the frames they cause.
void BM_BurstInOneTurn(benchmark::State& state) {
  Viewer v;
  if (!v.page->hourChart()) {
    state.SkipWithError("the viewer shows no chart");
    return;
  }
  int n = 0;
  double paints = 0, bursts = 0;
  for (auto _ : state) {
    settle(40);
    const int before = v.counter.paints;
    for (int i = 0; i < kBurst; ++i) v.push(++n);
    settle(40);
    paints += v.counter.paints - before;
    ++bursts;
  }
  if (bursts > 0) g_burstPaints = paints / bursts;
  state.counters["repaints_per_burst"] = g_burstPaints.value_or(0);
}

// 100 pushes, each in an event-loop turn of its own, as a fast link hands them over. The
// frames a burst spans run from its first paint to its last.
void BM_BurstOverTurns(benchmark::State& state) {
  Viewer v;
  if (!v.page->hourChart()) {
    state.SkipWithError("the viewer shows no chart");
    return;
  }
  int n = 0;
  double paints = 0, frames = 0;
  qint64 minGap = -1;
  for (auto _ : state) {
    settle(40);
    v.counter.at.clear();
    for (int i = 0; i < kBurst; ++i) {
      v.push(++n);
      QCoreApplication::processEvents();
    }
    settle(40);
    const auto& at = v.counter.at;
    if (at.empty()) continue;
    paints += double(at.size());
    frames += double(at.back() - at.front()) / chartpages::FrameThrottle::kFrameMs + 1;
    for (std::size_t i = 1; i < at.size(); ++i)
      if (minGap < 0 || at[i] - at[i - 1] < minGap) minGap = at[i] - at[i - 1];
  }
  if (frames > 0) g_paintsPerFrame = paints / frames;
  if (minGap >= 0) g_minGap = double(minGap);
  state.counters["repaints_per_frame"] = frames > 0 ? paints / frames : 0;
  state.counters["shortest_gap_ms"] = double(minGap);
}

BENCHMARK(BM_BurstInOneTurn)->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(BM_BurstOverTurns)->Unit(benchmark::kMillisecond)->Iterations(20);

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  std::printf("\n");
  RatioReporter::atMost("energy chart repaints per burst of 100 pushes in one turn", g_burstPaints, 1);
  RatioReporter::atMost("energy chart repaints per frame, 100 pushes over many turns", g_paintsPerFrame, 1);
  RatioReporter::atLeast("energy chart, shortest time between two repaints, ms", g_minGap,
                         chartpages::FrameThrottle::kFrameMs - 1);
  return 0;
}
