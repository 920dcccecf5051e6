// The guest-room overview of a large hotel, against the simulator's demo site with 500
// generated units (and ones of 100 and 20 for the baselines), over real websockets on loopback:
//   - opening the overview with 500 rooms against opening it with 100, both filling a
//     1280 x 720 window with tiles (goal: 2x at most): the page reads the document and the
//     units, lays the tiles out and paints what shows;
//   - the same with 500 rooms against 20 in a window of one tile per line, where 20 rooms
//     also fill the screen (goal: 2x at most);
//   - a unit's push: tiles repainted for it (goal: one, the unit's own).
// The simulators run on a thread of their own and the openings are timed in the main thread's
// CPU time, so the simulator's serving of 500 rooms or of 20 is on neither side; each
// measured opening must paint its screenful of tiles, or the run fails.
#include <QApplication>
#include <QElapsedTimer>
#include <QThread>
#include <QTimer>
#include <benchmark/benchmark.h>

#include "ZelmoLib/api/model_reads.h"
#include "ZelmoPage/global_access.h"
#include "ZelmoLib/json_util.h"
#include "ZelmoLib/status/unit_status.h"
#include "ZelmoPage/guest/guest_room_page.h"
#include "ZelmoWidget/guest/guest_room_tiles.h"
#include "fixtures/simulated_site.h"
#include "frame_support.h"
#include "ratio_reporter.h"
#include "support/loopback.h"
#include "support/test_support.h"

using namespace zelmo;
namespace bj = boost::json;

namespace {
// 127.B.35.n: this benchmark uses 1-9.
QHostAddress benchAddress(int n) { return zelmo::test::loopbackAddress(35, n); }

bj::object hotel(int units) {
  bj::object site = sim::Simulator::demoSite().value_or(bj::object{});
  site["unit_manage"] = bj::object{{"generated", units}};
  // No locations: every unit in one group, in the controller's order.
  site["documents"].as_object()["guest_room_settings.json"] = bj::object{{"locations", bj::array{}}};
  return site;
}

// The thread the simulators live on: they are made, driven and destroyed there.
class SimThread {
 public:
  SimThread() {
    m_thread.start();
    m_context.moveToThread(&m_thread);
  }
  ~SimThread() {
    m_thread.quit();
    m_thread.wait();
  }
  template <class F>
  void run(F f) {
    QMetaObject::invokeMethod(&m_context, std::move(f), Qt::BlockingQueuedConnection);
  }

 private:
  QThread m_thread;
  QObject m_context;
};

SimThread* g_simThread = nullptr;

struct Site {
  std::unique_ptr<fixtures::SimulatedSite> site;
  std::shared_ptr<ZelmoController> conn;
  Site(int n, int units) {
    bool started = false;
    g_simThread->run([&] {
      site = std::make_unique<fixtures::SimulatedSite>(benchAddress(n), hotel(units));
      started = site->start();
    });
    if (started) conn = std::shared_ptr<ZelmoController>(site->connection().release());
  }
  ~Site() {
    conn.reset();
    g_simThread->run([this] { site.reset(); });
  }
  bool login() {
    rsys().setCurrent(conn);
    return conn && test::await(conn->login(fixtures::SimulatedSite::kAdmin, fixtures::SimulatedSite::kAdminPassword));
  }
};

std::unique_ptr<Site> g_small;
std::unique_ptr<Site> g_medium;
std::unique_ptr<Site> g_large;

// Opens the overview and runs the event loop until the page has loaded and painted at least
// `screenful` tiles (or 10 s have passed).
GuestRoomPage* open(RootView& root, int screenful) {
  auto* page = new GuestRoomPage;
  root.setScreen(page);
  // The loop sleeps while nothing is due: waiting for the simulator's reply is not the page's
  // work, and a polling loop would count it on the 500-room side (its reply takes longer to
  // make). The ticks wake the loop to look at the bound.
  QTimer tick;
  tick.start(5);
  QElapsedTimer bound;
  bound.start();
  while (page->load.value() == settings::LoadState::Loading && bound.elapsed() < 10000)
    QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
  root.repaint();
  QCoreApplication::processEvents();
  while (page->tiles()->paintedTiles() < screenful && bound.elapsed() < 10000) {
    root.repaint();
    QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
  }
  return page;
}

// The tiles a window of the page's size shows, counted on an opening outside the timing.
int screenfulOf(RootView& root) {
  GuestRoomPage* page = open(root, 1);
  auto* view = page->tiles();
  const QRect shown = view->viewport()->rect();
  int n = 0;
  for (int row = 0; row < view->tileModel()->rowCount(); ++row)
    if (view->visualRect(view->tileModel()->index(row, 0)).intersects(shown)) ++n;
  return n;
}

void openOverview(benchmark::State& state, Site& site, QSize window = {1280, 720}) {
  rsys().setCurrent(site.conn);
  auto root = test::shownRoot(window);
  const int screenful = screenfulOf(*root);
  if (screenful == 0) {
    state.SkipWithError("the overview shows no tile");
    return;
  }
  int tiles = 0, fewest = screenful;
  for (auto _ : state) {
    GuestRoomPage* page = open(*root, screenful);
    tiles = page->tiles()->tileModel()->rowCount();
    fewest = std::min(fewest, page->tiles()->paintedTiles());
  }
  // Every measured opening painted the whole screenful: the same work in both cases of a pair.
  if (fewest < screenful) state.SkipWithError("an opening did not paint its screenful of tiles");
  state.counters["tiles"] = tiles;
  state.counters["screenful"] = screenful;
  state.counters["fewest_tiles_painted"] = fewest;
}

// 100 rooms fill the wide window as 500 do.
void BM_Open100(benchmark::State& state) { openOverview(state, *g_medium); }
void BM_Open500(benchmark::State& state) { openOverview(state, *g_large); }
// One tile per line: both windows show as many tiles, so painting costs the same.
void BM_Open20Narrow(benchmark::State& state) { openOverview(state, *g_small, {600, 720}); }
void BM_Open500Narrow(benchmark::State& state) { openOverview(state, *g_large, {600, 720}); }

std::optional<double> g_paintedPerPush;  // empty until measured

void BM_PushRepaintsOneTile(benchmark::State& state) {
  Site& site = *g_large;
  rsys().setCurrent(site.conn);
  auto root = test::shownRoot({1280, 720});
  GuestRoomPage* page = open(*root, 1);
  auto* view = page->tiles();
  test::settle();
  double painted = 0, pushes = 0;
  bool on = false;
  for (auto _ : state) {
    const int before = view->paintedTiles();
    on = !on;
    g_simThread->run([&] {
      site.site->sim().push(bj::array{
          "cos", bj::object{{"unit_manage", bj::object{{"R0002", bj::object{{"occ_stat", on ? "on" : "off"}}}}}}});
    });
    const char* want = on ? "on" : "off";
    while (json::stringOr(*site.conn->model().getUnitStatusProvider("R0002")->state(), "occ_stat") !=
           QLatin1String(want))
      QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    // The queued repaint of what changed, and nothing else.
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    painted += view->paintedTiles() - before;
    ++pushes;
  }
  state.counters["tiles_painted_per_push"] = painted / std::max(1.0, pushes);
  if (pushes > 0) g_paintedPerPush = painted / pushes;
}
}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  if (qEnvironmentVariableIsEmpty("QT_LOGGING_RULES")) qputenv("QT_LOGGING_RULES", "*.debug=false");
  QApplication app(argc, argv);
  auto env = fixtures::SimulatedSite::prepareProcess("bench-guest", benchAddress(1));
  if (!test::await(rsys().load())) return 1;
  SimThread simThread;
  g_simThread = &simThread;
  g_small = std::make_unique<Site>(2, 20);
  g_large = std::make_unique<Site>(3, 500);
  g_medium = std::make_unique<Site>(4, 100);
  if (!g_small->login() || !g_medium->login() || !g_large->login()) {
    fprintf(stderr, "could not log in to the simulated sites\n");
    return 1;
  }
  benchmark::RegisterBenchmark("OpenGuestOverview/100", BM_Open100)->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("OpenGuestOverview/500", BM_Open500)->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("OpenGuestOverviewNarrow/20", BM_Open20Narrow)->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("OpenGuestOverviewNarrow/500", BM_Open500Narrow)->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("UnitPushRepaint", BM_PushRepaintsOneTile)
      ->Unit(benchmark::kMillisecond)
      ->MeasureProcessCPUTime()
      ->Iterations(20);
  benchmark::Initialize(&argc, argv);
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  printf("\n");
  reporter.ratio("open guest overview, 1280 x 720, 500 / 100 rooms", "OpenGuestOverview/500", "OpenGuestOverview/100",
                 2.0);
  reporter.ratio("open guest overview, 600 x 720, 500 / 20 rooms", "OpenGuestOverviewNarrow/500",
                 "OpenGuestOverviewNarrow/20", 2.0);
  RatioReporter::atMost("guest overview, tiles repainted per unit push", g_paintedPerPush, 1);
  benchmark::Shutdown();
  rsys().setCurrent(nullptr);
  g_small.reset();
  g_medium.reset();
  g_large.reset();
  return 0;
}
