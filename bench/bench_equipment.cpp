// Equipment lists on a large site, against the simulator's generated site of 5,000 points
// and 500 groups (and one of 50 points for the baseline), over real websockets on loopback:
//   - opening the device list with 5,000 points against opening it with 50 (goal: 2x at most);
//   - a burst of 1,000 pushes to points on screen: repaints per tile and frame, and the
//     longest stall of the event loop meanwhile;
//   - scrolling the device list from top to bottom: tile widgets made (goal: none beyond
//     what the screen shows; the list paints its tiles and makes no widget per tile).
#include <QApplication>
#include <QElapsedTimer>
#include <QScrollBar>
#include <QTimer>
#include <benchmark/benchmark.h>

#include "ZelmoLib/api/model_reads.h"
#include "ZelmoPage/global_access.h"
#include "ZelmoLib/json_util.h"
#include "ZelmoLib/status/point_status.h"
#include "ZelmoWidget/equipment/device_screen.h"
#include "fixtures/simulated_site.h"
#include "frame_support.h"
#include "ratio_reporter.h"
#include "support/loopback.h"
#include "support/test_support.h"

using namespace zelmo;
namespace bj = boost::json;

namespace {
// 127.B.14.n: this benchmark uses 60-69.
QHostAddress benchAddress(int n) { return zelmo::test::loopbackAddress(14, n); }

struct Site {
  fixtures::SimulatedSite site;
  std::shared_ptr<ZelmoController> conn;
  Site(int n, int points) : site(benchAddress(n), sim::SiteModel::generated(points)) {
    if (!site.start()) return;
    conn = std::shared_ptr<ZelmoController>(site.connection().release());
  }
  bool login() {
    rsys().setCurrent(conn);
    return conn && test::await(conn->login(fixtures::SimulatedSite::kAdmin, fixtures::SimulatedSite::kAdminPassword));
  }
};

// The device list over every point of the large site, shown and laid out.
struct ShownList {
  std::unique_ptr<RootView> root;
  DeviceScreen* screen;
  explicit ShownList(Site& site) : root(test::shownRoot({1280, 720})) {
    rsys().setCurrent(site.conn);
    screen = new DeviceScreen(rsys().current(), site.conn->model().pointIdList());
    root->setScreen(screen);
    test::settle();
  }
};

std::unique_ptr<Site> g_small;
std::unique_ptr<Site> g_large;

// Makes the device list over every point of the site, shows it and lets it paint.
void openList(benchmark::State& state, Site& site) {
  rsys().setCurrent(site.conn);
  const QStringList ids = site.conn->model().pointIdList();
  auto root = test::shownRoot({1280, 720});
  for (auto _ : state) {
    auto* screen = new DeviceScreen(rsys().current(), ids);
    root->setScreen(screen);
    root->repaint();
    QCoreApplication::processEvents();
    benchmark::DoNotOptimize(screen->tileIds().size());
  }
  state.counters["points"] = double(ids.size());
}

void BM_OpenDeviceList50(benchmark::State& state) { openList(state, *g_small); }
void BM_OpenDeviceList5000(benchmark::State& state) { openList(state, *g_large); }

void BM_PushBurstOnScreen(benchmark::State& state) {
  Site& site = *g_large;
  ShownList shown(site);
  DeviceScreen* screen = shown.screen;
  TileListView* list = screen->list();
  // The rows on screen.
  QStringList onScreen;
  for (int row = 0; row < screen->tileIds().size(); ++row)
    if (list->viewport()->rect().intersects(list->faceRect(row))) onScreen << screen->tileIds()[row];
  double worstStall = 0, frames = 0, repaints = 0;
  for (auto _ : state) {
    state.PauseTiming();
    const int before = list->tileModel()->repaintsSignalled();
    QElapsedTimer clock;
    qint64 last = 0, stall = 0;
    QTimer probe;
    probe.setInterval(1);
    QObject::connect(&probe, &QTimer::timeout, [&] {
      const qint64 now = clock.elapsed();
      stall = std::max(stall, now - last);
      last = now;
    });
    state.ResumeTiming();
    clock.start();
    probe.start();
    for (int i = 0; i < 1000; ++i) {
      const QString id = onScreen[i % onScreen.size()];
      site.site.sim().push(
          bj::array{"cos", bj::object{{json::toStd(id), bj::object{{"temp", 20.0 + (i % 50) / 10.0}}}}});
    }
    // Until the last push has arrived and been painted.
    const QString lastId = onScreen[999 % onScreen.size()];
    const double lastTemp = 20.0 + (999 % 50) / 10.0;
    while (json::getNumber(*site.conn->model().getPointStatusProvider(lastId)->state(), "temp").value_or(0) !=
               lastTemp ||
           clock.elapsed() < 100)
      QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    const qint64 elapsed = clock.elapsed();
    probe.stop();
    worstStall = std::max(worstStall, double(stall));
    frames += double(elapsed) / 16.0;
    repaints += list->tileModel()->repaintsSignalled() - before;
  }
  state.counters["tiles_on_screen"] = double(onScreen.size());
  state.counters["longest_stall_ms"] = worstStall;
  // At most one repaint per tile and frame: this stays at or below 1.
  state.counters["repaints_per_tile_frame"] = repaints / std::max(1.0, frames * onScreen.size());
}

void BM_ScrollTopToBottom(benchmark::State& state) {
  ShownList shown(*g_large);
  DeviceScreen* screen = shown.screen;
  QScrollBar* bar = screen->list()->verticalScrollBar();
  int made = 0;
  for (auto _ : state) {
    const int widgets = QApplication::allWidgets().size();
    for (int v = bar->minimum(); v <= bar->maximum(); v += bar->pageStep()) {
      bar->setValue(v);
      screen->list()->viewport()->repaint();
    }
    made = std::max(made, int(QApplication::allWidgets().size()) - widgets);
    bar->setValue(0);
  }
  state.counters["tile_widgets_made"] = made;
  state.counters["pages"] = double(bar->maximum() / std::max(1, bar->pageStep()));
}
}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  if (qEnvironmentVariableIsEmpty("QT_LOGGING_RULES")) qputenv("QT_LOGGING_RULES", "*.debug=false");
  QApplication app(argc, argv);
  auto env = fixtures::SimulatedSite::prepareProcess("bench-equipment", benchAddress(60));
  if (!test::await(rsys().load())) return 1;
  g_small = std::make_unique<Site>(61, 50);
  g_large = std::make_unique<Site>(62, 5000);
  if (!g_small->login() || !g_large->login()) {
    fprintf(stderr, "could not log in to the simulated sites\n");
    return 1;
  }
  benchmark::RegisterBenchmark("OpenDeviceList/50", BM_OpenDeviceList50)
      ->Unit(benchmark::kMillisecond)
      ->MeasureProcessCPUTime();
  benchmark::RegisterBenchmark("OpenDeviceList/5000", BM_OpenDeviceList5000)
      ->Unit(benchmark::kMillisecond)
      ->MeasureProcessCPUTime();
  benchmark::RegisterBenchmark("PushBurst1000OnScreen", BM_PushBurstOnScreen)
      ->Unit(benchmark::kMillisecond)
      ->MeasureProcessCPUTime()
      ->Iterations(5);
  benchmark::RegisterBenchmark("ScrollTopToBottom", BM_ScrollTopToBottom)
      ->Unit(benchmark::kMillisecond)
      ->MeasureProcessCPUTime()
      ->Iterations(3);
  benchmark::Initialize(&argc, argv);
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  printf("\n");
  reporter.ratio("open device list, 5,000 / 50 points", "OpenDeviceList/5000", "OpenDeviceList/50", 2.0);
  benchmark::Shutdown();
  rsys().setCurrent(nullptr);
  g_small.reset();
  g_large.reset();
  return 0;
}
