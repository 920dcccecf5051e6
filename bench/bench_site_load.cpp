// A large site as the operator meets it, against the simulator's generated sites (one group
// per ten points) served from a thread of their own, over real websockets on loopback:
//   - the longest pause of the event loop while the point list of 20,000 and of 100,000
//     points is taken in, from the login to the loaded lists (goals: 100 ms and 250 ms);
//   - the heap a point keeps once loaded: what a site of 20,000 points holds beyond one of
//     50, a point (goal: 1,536 bytes), beside the point list's own wire text a point;
//   - the Groups page of 10,000 tiles (the 100,000-point site): from its making to its first
//     painted screen of tiles (goal: 500 ms); the longest pause of the event loop while the
//     groups it reads again as it opens come in and its tiles follow them; and the longest
//     pause while it scrolls from top to bottom half a screen a step, each step painted as a
//     scroll of the window paints it (goal: 50 ms).
// Times are wall-clock times of the UI thread, measured while the simulator thread shares the
// one CPU: what the operator waits for, the controller's own share included.
#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QScrollBar>
#include <QThread>
#include <QTimer>
#include <algorithm>
#include <malloc.h>
#include <optional>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include "ZelmoLib/api/model_reads.h"
#include "ZelmoPage/global_access.h"
#include "ZelmoWidget/equipment/group_screen.h"
#include "fixtures/simulated_site.h"
#include "frame_support.h"
#include "ratio_reporter.h"
#include "site_harness.h"
#include "support/loopback.h"
#include "support/page_driver.h"
#include "support/test_support.h"

using namespace zelmo;
using zelmo::bench::PauseProbe;
using zelmo::bench::ThreadedSite;
namespace bj = boost::json;

namespace {
// 127.B.14.n: this benchmark uses 70-79.
QHostAddress benchAddress(int n) { return zelmo::test::loopbackAddress(14, n); }

// The heap in use, every arena.
double heapInUse() {
  malloc_trim(0);
  const struct mallinfo2 m = mallinfo2();
  return double(m.uordblks + m.hblkhd);
}

// The resident memory, bytes.
double residentBytes() {
  QFile statm(QStringLiteral("/proc/self/statm"));
  if (!statm.open(QIODevice::ReadOnly)) return 0;
  const QList<QByteArray> fields = statm.readAll().split(' ');
  return fields.size() > 1 ? fields[1].toDouble() * double(sysconf(_SC_PAGESIZE)) : 0;
}

struct Loaded {
  std::shared_ptr<ZelmoController> conn;
  double longestPauseMs = 0;
  double heapHeld = 0;      // the heap the logged-in connection holds beyond the heap before it
  double residentHeld = 0;  // the same of the resident memory
  int points = 0;
};

// Logs in to `site` and loads its lists; empty when the login fails.
std::optional<Loaded> load(ThreadedSite& site) {
  Loaded out;
  const double before = heapInUse();
  const double residentBefore = residentBytes();
  out.conn = site.connection();
  rsys().setCurrent(out.conn);
  PauseProbe probe;
  probe.start();
  const bool ok =
      test::await(out.conn->login(fixtures::SimulatedSite::kAdmin, fixtures::SimulatedSite::kAdminPassword));
  out.longestPauseMs = probe.stop();
  if (!ok) return std::nullopt;
  test::settle();
  out.heapHeld = heapInUse() - before;
  out.residentHeld = residentBytes() - residentBefore;
  out.points = int(out.conn->model().pointIdList().size());
  return out;
}

// The JSON text of the 20,000-point site's point list, as the controller sends it.
double g_wireText20k = 0;
std::optional<double> g_pause20k, g_pause100k, g_pointCost, g_wirePoint, g_groupsOpen, g_groupsReread, g_groupsScroll,
    g_residentPoint;
std::unique_ptr<ThreadedSite> g_site100k;
std::optional<Loaded> g_loaded100k;

void BM_LoadPause20000(benchmark::State& state) {
  ThreadedSite small(benchAddress(71), 50), large(benchAddress(72), 20000);
  if (!small.started() || !large.started()) return state.SkipWithError("the simulated sites did not start");
  double worst = 0, cost = 0, wire = 0, resident = 0;
  for (auto _ : state) {
    state.PauseTiming();
    rsys().setCurrent(nullptr);
    auto base = load(small);
    state.ResumeTiming();
    auto loaded = load(large);
    state.PauseTiming();
    if (!base || !loaded || loaded->points != 20000) return state.SkipWithError("the sites did not load");
    worst = std::max(worst, loaded->longestPauseMs);
    cost = (loaded->heapHeld - base->heapHeld) / double(loaded->points - base->points);
    wire = g_wireText20k / loaded->points;
    resident = (loaded->residentHeld - base->residentHeld) / double(loaded->points - base->points);
    rsys().setCurrent(nullptr);
    state.ResumeTiming();
  }
  state.counters["longest_pause_ms"] = worst;
  state.counters["bytes_a_point"] = cost;
  state.counters["wire_bytes_a_point"] = wire;
  state.counters["resident_bytes_a_point"] = resident;
  g_pause20k = worst;
  g_pointCost = cost;
  g_wirePoint = wire;
  g_residentPoint = resident;
}

void BM_LoadPause100000(benchmark::State& state) {
  g_site100k = std::make_unique<ThreadedSite>(benchAddress(73), 100000);
  if (!g_site100k->started()) return state.SkipWithError("the simulated site did not start");
  double worst = 0;
  for (auto _ : state) {
    rsys().setCurrent(nullptr);
    g_loaded100k.reset();
    g_loaded100k = load(*g_site100k);
    if (!g_loaded100k || g_loaded100k->points != 100000) return state.SkipWithError("the site did not load");
    worst = std::max(worst, g_loaded100k->longestPauseMs);
  }
  state.counters["longest_pause_ms"] = worst;
  g_pause100k = worst;
}

void BM_GroupsPage10000(benchmark::State& state) {
  if (!g_loaded100k) return state.SkipWithError("the 100,000-point site is not loaded");
  auto root = test::shownRoot({1280, 720});
  double open = 0, reread = 0, scroll = 0;
  int tiles = 0;
  for (auto _ : state) {
    QElapsedTimer clock;
    clock.start();
    auto* screen = new GroupScreen(rsys().current(), g_loaded100k->conn->model().groupIdList());
    root->setScreen(screen);
    // The groups held from the login show while the page reads them again.
    while (!screen->list() && screen->phase() == GroupScreen::Phase::Loading)
      QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    if (!screen->list()) return state.SkipWithError("the groups did not show");
    root->repaint();
    screen->list()->viewport()->repaint();
    open = std::max(open, double(clock.elapsed()));
    // The read's reply is taken in and followed by the tiles on screen.
    PauseProbe probe;
    probe.start();
    while (screen->phase() == GroupScreen::Phase::Loading) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    reread = std::max(reread, probe.stop());
    if (!screen->list()) return state.SkipWithError("the groups were not read again");
    tiles = int(screen->tileIds().size());
    QScrollBar* bar = screen->list()->verticalScrollBar();
    // Half a screen a step, painted as the window paints a scroll: what came into view.
    for (int v = bar->minimum(); v <= bar->maximum(); v += std::max(1, bar->pageStep() / 2)) {
      probe.start();
      bar->setValue(v);
      QCoreApplication::processEvents();
      QCoreApplication::processEvents();
      scroll = std::max(scroll, probe.stop());
    }
    root->setScreen(nullptr);
    test::settle();
  }
  state.counters["tiles"] = tiles;
  state.counters["open_ms"] = open;
  state.counters["longest_reread_pause_ms"] = reread;
  state.counters["longest_scroll_step_ms"] = scroll;
  if (tiles < 10000) return state.SkipWithError("fewer than 10,000 tiles");
  g_groupsOpen = open;
  g_groupsReread = reread;
  g_groupsScroll = scroll;
}
}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  if (qEnvironmentVariableIsEmpty("QT_LOGGING_RULES")) qputenv("QT_LOGGING_RULES", "*.debug=false");
  QApplication app(argc, argv);
  auto env = fixtures::SimulatedSite::prepareProcess("bench-site-load", benchAddress(70));
  if (!test::await(rsys().load())) return 1;
  g_wireText20k = double(bj::serialize(sim::SiteModel::generated(20000).at("points")).size());
  benchmark::RegisterBenchmark("LoadPause/20000", BM_LoadPause20000)->Unit(benchmark::kMillisecond)->Iterations(1);
  benchmark::RegisterBenchmark("LoadPause/100000", BM_LoadPause100000)->Unit(benchmark::kMillisecond)->Iterations(1);
  benchmark::RegisterBenchmark("GroupsPage/10000", BM_GroupsPage10000)->Unit(benchmark::kMillisecond)->Iterations(1);
  benchmark::Initialize(&argc, argv);
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  std::printf("\n");
  RatioReporter::atMost("longest event-loop pause while 20,000 points load, ms", g_pause20k, 100);
  RatioReporter::atMost("longest event-loop pause while 100,000 points load, ms", g_pause100k, 250);
  RatioReporter::atMost("memory a point costs, bytes", g_pointCost, 1536);
  RatioReporter::figure("point list wire text a point, bytes", g_wirePoint);
  RatioReporter::figure("resident memory a point costs, bytes", g_residentPoint);
  RatioReporter::atMost("Groups page of 10,000 tiles, open, ms", g_groupsOpen, 500);
  RatioReporter::atMost("Groups page of 10,000 tiles, longest scroll step, ms", g_groupsScroll, 50);
  RatioReporter::figure("Groups page of 10,000 tiles, longest pause while read again, ms", g_groupsReread);
  benchmark::Shutdown();
  rsys().setCurrent(nullptr);
  g_loaded100k.reset();
  g_site100k.reset();
  return 0;
}
