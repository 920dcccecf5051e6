// "What runs and why" on the simulator's generated site of 100,000 points (10,000 units),
// served from a thread of its own over a real websocket on loopback:
//   - the longest pause of the event loop from the page's making to its first screen of rows
//     painted, what set them read (goal: 100 ms);
//   - the longest pause while the filter goes to each state and back to every unit, each painted
//     (goal: 100 ms);
//   - the longest scroll step through the rows, one wheel notch a step, each painted (goal: 16 ms);
//   - the longest pause while a burst of pushes (a step of the simulation) is taken in with the
//     page shown (goal: 50 ms).
// The pauses are the UI thread's own time (CPU time) between two turns of its event loop
// (bench/GOALS.md); the wall-clock pauses are printed beside them as figures.
#include <QApplication>
#include <QElapsedTimer>
#include <algorithm>
#include <benchmark/benchmark.h>

#include "ZelmoLib/api/model_reads.h"
#include "ZelmoLib/json_util.h"
#include "ZelmoLib/status/unit_activity.h"
#include "ZelmoPage/equipment/unit_activity_page.h"
#include "ZelmoPage/global_access.h"
#include "ZelmoWidget/kit/lists.h"
#include "frame_support.h"
#include "ratio_reporter.h"
#include "root_view.h"
#include "site_harness.h"
#include "support/loopback.h"
#include "support/test_support.h"

using namespace zelmo;
namespace bj = boost::json;
using zelmo::bench::BenchProcess;
using zelmo::bench::Longest;
using zelmo::bench::PauseProbe;
using zelmo::bench::runFor;
using zelmo::bench::runUntil;
using zelmo::bench::ThreadedSite;

namespace {
// 127.B.237.n: this benchmark uses 100-109.
QHostAddress benchAddress(int n) { return zelmo::test::loopbackAddress(237, n); }

constexpr int kPoints = 100000;

std::unique_ptr<ThreadedSite> g_site;
std::shared_ptr<ZelmoController> g_conn;
double g_open = -1, g_filter = -1, g_scroll = -1, g_push = -1, g_mark = -1, g_reread = -1;
double g_openWall = -1, g_filterWall = -1, g_scrollWall = -1, g_pushWall = -1, g_markWall = -1, g_rereadWall = -1;

void turn() {
  for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
}

void BM_UnitActivity100000(benchmark::State& state) {
  double open = 0, filter = 0, scroll = 0, push = 0, mark = 0, reread = 0;
  double openWall = 0, filterWall = 0, scrollWall = 0, pushWall = 0, markWall = 0, rereadWall = 0;
  int run = 0;
  int units = 0;
  // The running application has its fonts and icons loaded: the view shown and scrolled once
  // in a window of another size.
  {
    auto root = test::shownRoot({1000, 640});
    auto* page = new UnitActivityPage;
    root->setScreen(page);
    runFor(500);
    if (page->list()) zelmo::bench::wheelSteps(page->list()->view(), turn);
  }
  test::settle();
  for (auto _ : state) {
    auto root = test::shownRoot({1280, 720});
    test::settle();
    PauseProbe probe;
    probe.start();
    auto* page = new UnitActivityPage;
    root->setScreen(page);
    // Its rows shown, and what set them read (or known to be none: a site without a history).
    const QString reading = rsys().getWord(QStringLiteral("run_history_reading"));
    if (!runUntil([&] { return page->list() && page->historyNote() != reading; }, 60000))
      return state.SkipWithError("the view did not settle");
    turn();
    openWall = std::max(openWall, probe.stop());
    open = std::max(open, probe.cpu());
    units = int(page->activity()->units().size());

    for (int tab = 1; tab <= 6; ++tab) {
      probe.start();
      page->filter.set(tab % 6);
      turn();
      filterWall = std::max(filterWall, probe.stop());
      filter = std::max(filter, probe.cpu());
    }

    const Longest steps = zelmo::bench::wheelSteps(page->list()->view(), turn);
    scrollWall = std::max(scrollWall, steps.wall);
    scroll = std::max(scroll, steps.cpu);

    const std::optional<Longest> bursts = zelmo::bench::pushBursts(*g_site, g_conn.get(), 3, 120000);
    if (!bursts) return state.SkipWithError("no push came");
    pushWall = std::max(pushWall, bursts->wall);
    push = std::max(push, bursts->cpu);

    // A schedule sets every unit: its run's record names them all, its push changes them all.
    const QStringList all = page->activity()->units();
    const double sp = 20.0 + (++run % 5);
    const QDateTime readBefore = page->activity()->causesReadAt();
    probe.start();
    g_site->run([all, sp](sim::SiteModel& m) {
      bj::object cos, set;
      const bj::object attrs{{"csp", sp}};
      for (const QString& id : all) {
        if (auto changes = m.applyToPoint(id, attrs); changes && !changes->empty()) cos[json::toStd(id)] = *changes;
        set[json::toStd(id)] = attrs;
      }
      m.record(QStringLiteral("func"), QStringLiteral("schedule"), QStringLiteral("bench"),
               bj::object{{"exec", "Bench hours"}, {"set", std::move(set)}}, QString());
      return std::vector<bj::array>{bj::array{"cos", std::move(cos)}};
    });
    const auto marked = [&] {
      return page->activity()->causes().causeOf(all.back()).why == RunCause::Why::ChangedSinceRead;
    };
    if (!runUntil(marked, 60000)) return state.SkipWithError("the units were not marked changed");
    turn();
    markWall = std::max(markWall, probe.stop());
    mark = std::max(mark, probe.cpu());
    probe.start();
    const auto readAgain = [&] {
      return page->activity()->causesReadAt() > readBefore &&
             page->activity()->causes().causeOf(all.back()).kind == RunCause::Kind::Schedule;
    };
    if (!runUntil(readAgain, 60000)) return state.SkipWithError("the history was not read again");
    turn();
    rereadWall = std::max(rereadWall, probe.stop());
    reread = std::max(reread, probe.cpu());
    root.reset();
    test::settle();
  }
  state.counters["units"] = units;
  state.counters["open_longest_pause_ms"] = open;
  state.counters["filter_longest_pause_ms"] = filter;
  state.counters["longest_scroll_step_ms"] = scroll;
  state.counters["push_longest_pause_ms"] = push;
  state.counters["mark_changed_longest_pause_ms"] = mark;
  state.counters["reread_longest_pause_ms"] = reread;
  g_open = open, g_filter = filter, g_scroll = scroll, g_push = push, g_mark = mark, g_reread = reread;
  g_openWall = openWall, g_filterWall = filterWall, g_scrollWall = scrollWall, g_pushWall = pushWall;
  g_markWall = markWall, g_rereadWall = rereadWall;
}

std::optional<double> measured(double v) { return v < 0 ? std::nullopt : std::optional<double>(v); }

}  // namespace

int main(int argc, char** argv) {
  BenchProcess process(argc, argv, "bench-unit-activity", benchAddress(100));
  if (!process.loaded()) return 1;
  zelmo::bench::patientLink();
  // With an event history, which the view reads and reads again once units are set.
  bj::object site = sim::SiteModel::generated(kPoints);
  site["functions"].as_object()["history"] = true;
  g_site = std::make_unique<ThreadedSite>(benchAddress(101), std::move(site));
  if (!g_site->started()) return 1;
  g_conn = g_site->connection();
  rsys().setCurrent(g_conn);
  if (!test::await(g_conn->login(fixtures::SimulatedSite::kAdmin, fixtures::SimulatedSite::kAdminPassword))) {
    fprintf(stderr, "could not log in to the simulated site\n");
    return 1;
  }
  test::settle();
  benchmark::RegisterBenchmark("UnitActivity/100000", BM_UnitActivity100000)
      ->Unit(benchmark::kMillisecond)
      ->Iterations(1);
  process.run(argc, argv);
  RatioReporter::atMost("what runs and why opened at 100,000 points, longest event-loop pause, ms", measured(g_open),
                        100);
  RatioReporter::atMost("what runs and why at 100,000 points, longest pause of a filter, ms", measured(g_filter), 100);
  RatioReporter::atMost("what runs and why at 100,000 points, longest scroll step, ms", measured(g_scroll), 16);
  RatioReporter::atMost("what runs and why at 100,000 points, longest pause of a push burst, ms", measured(g_push), 50);
  RatioReporter::atMost(
      "what runs and why at 100,000 points, 10,000 units marked changed and read again, longest pause, ms",
      measured(std::max(g_mark, g_reread)), 50);
  RatioReporter::figure("what runs and why, 10,000 units marked changed, longest pause, ms", measured(g_mark));
  RatioReporter::figure("what runs and why, history read again after it, longest pause, ms", measured(g_reread));
  RatioReporter::figure("what runs and why, marked changed and read again, longest wall-clock pause, ms",
                        measured(std::max(g_markWall, g_rereadWall)));
  RatioReporter::figure("what runs and why opened, longest wall-clock pause, ms", measured(g_openWall));
  RatioReporter::figure("what runs and why, longest wall-clock pause of a filter, ms", measured(g_filterWall));
  RatioReporter::figure("what runs and why, longest wall-clock scroll step, ms", measured(g_scrollWall));
  RatioReporter::figure("what runs and why, longest wall-clock pause of a push burst, ms", measured(g_pushWall));
  benchmark::Shutdown();
  rsys().setCurrent(nullptr);
  g_conn.reset();
  g_site.reset();
  return 0;
}
