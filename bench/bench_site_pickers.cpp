// The editors' point pickers on a site of 20,000 points (the simulator's generated site, over
// a real websocket on loopback): a scene's action, an interlock's condition and action, an
// air-quality room's device. For each, opened as the user opens it (the editor made and shown,
// its picker opened and painted):
//   - the longest pause of the event loop (goal: 100 ms);
//   - the longest scroll step of the open picker, one wheel notch a step, each painted
//     (goal: 16 ms);
//   - the longest pause while a point is chosen in it with Enter and the editor shows it
//     (a figure).
// The pauses are the UI thread's own time (CPU time) between two turns of its event loop, so that
// other programs on the shared CPU do not count (bench/GOALS.md); the wall-clock pauses of the
// same runs are printed beside them as figures. Each picker is measured three times
// (`bench::kRuns`); each goal line gives the median of the three and the runs.
#include <QApplication>
#include <QElapsedTimer>
#include <QScrollBar>
#include <QTest>
#include <QWheelEvent>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <functional>
#include <map>
#include <optional>

#include "ZelmoLib/api/model_reads.h"
#include "ZelmoPage/global_access.h"
#include "ZelmoPage/iaq/iaq_settings_pages.h"
#include "ZelmoPage/interlock/modify_interlock_action_page.h"
#include "ZelmoPage/interlock/modify_interlock_condition_page.h"
#include "ZelmoPage/scenes/modify_scene_settings.h"
#include "ZelmoWidget/kit/lists.h"
#include "ZelmoWidget/kit/navigator.h"
#include "ZelmoWidget/kit/popup_menu.h"
#include "fixtures/simulated_site.h"
#include "frame_support.h"
#include "ratio_reporter.h"
#include "root_view.h"
#include "site_harness.h"
#include "support/loopback.h"
#include "support/test_support.h"

using namespace zelmo;
namespace bj = boost::json;
using zelmo::bench::BenchProcess;
using zelmo::bench::PauseProbe;

namespace {
// 127.B.141.n: this benchmark uses 100-109.
QHostAddress benchAddress(int n) { return zelmo::test::loopbackAddress(141, n); }

constexpr int kPoints = 20000;

void turn() {
  for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
}

struct Picker {
  const char* name;
  const char* menu;  // the object name of its popup menu
  std::function<ZelmoPage*()> make;
};

// The runs of each measure.
struct Measured {
  std::vector<double> open, scroll, choose, openWall, scrollWall;
};

std::unique_ptr<fixtures::SimulatedSite> g_site;
std::shared_ptr<ZelmoController> g_conn;
std::map<std::string, Measured> g_measured;

// Makes the editor, shows it, opens its picker and scrolls it one notch a step.
void measure(benchmark::State& state, const Picker& picker) {
  Measured m;
  int rows = 0;
  // The running application has its fonts and icons loaded: the editor and its picker shown
  // once in a window of another size (whose menu shade is not the one measured).
  {
    auto root = test::shownRoot({1000, 640});
    ZelmoPage* page = picker.make();
    root->navigator()->pushRoute(page);
    test::settle();
    if (auto* menu = test::visibleChild<ZelmoPopupMenu>(page, picker.menu)) {
      menu->button()->click();
      test::settle();
    }
  }
  test::settle();
  for (auto _ : state) {
    auto root = test::shownRoot({1280, 720});
    test::settle();
    PauseProbe probe;
    probe.start();
    ZelmoPage* page = picker.make();
    root->navigator()->pushRoute(page);
    ZelmoPopupMenu* menu = nullptr;
    QElapsedTimer waited;
    waited.start();
    while (!(menu = test::visibleChild<ZelmoPopupMenu>(page, picker.menu)) && waited.elapsed() < 10000)
      QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    if (!menu) return state.SkipWithError("the picker did not show");
    menu->button()->click();
    turn();
    m.openWall.push_back(probe.stop());
    m.open.push_back(probe.cpu());
    Route* top = root->navigator()->top();
    // A painted list, or (as menus were) a scroll view of a button a row.
    auto* list = top ? top->findChild<QAbstractItemView*>() : nullptr;
    auto* view = list ? list : (top ? top->findChild<QAbstractScrollArea*>() : nullptr);
    rows = list && list->model() ? list->model()->rowCount() : 0;
    if (!view) return state.SkipWithError("the picker does not scroll");
    const zelmo::bench::Longest steps = zelmo::bench::wheelSteps(view, turn);
    m.scroll.push_back(steps.cpu);
    m.scrollWall.push_back(steps.wall);
    probe.start();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    turn();
    probe.stop();
    m.choose.push_back(probe.cpu());
    if (root->navigator()->top() == top) top->close();  // Enter did not close it
    test::settle();
  }
  state.counters["rows"] = rows;
  state.counters["open_longest_pause_ms"] = RatioReporter::median(m.open).value_or(0);
  state.counters["longest_scroll_step_ms"] = RatioReporter::median(m.scroll).value_or(0);
  state.counters["choose_longest_pause_ms"] = RatioReporter::median(m.choose).value_or(0);
  g_measured[picker.name] = m;
}

// Kept alive for the air-quality device picker, which edits a room.
RefreshHolder g_refresh;
bj::array g_conditions;
bj::object g_actions;

const std::vector<Picker>& pickers() {
  static const std::vector<Picker> all{
      {"scene action", "pointMenu", [] { return new ModifySceneActionPage([](bj::object) {}); }},
      {"interlock condition", "pointMenu", [] { return new ModifyInterlockConditionPage(nullptr, g_conditions); }},
      {"interlock action", "targetMenu",
       [] { return new ModifyInterlockActionPage(nullptr, {}, {}, {}, {}, g_actions); }},
      {"air-quality device", "deviceChoice",
       [] {
         static ModifyIaqMonitoringSettingsPage* room = new ModifyIaqMonitoringSettingsPage(g_refresh);
         return new ModifyIaqMonitoringRoomSettings(*room, std::nullopt);
       }},
  };
  return all;
}

}  // namespace

int main(int argc, char** argv) {
  BenchProcess process(argc, argv, "bench-site-pickers", benchAddress(100));
  if (!process.loaded()) return 1;
  g_site = std::make_unique<fixtures::SimulatedSite>(benchAddress(101), sim::SiteModel::generated(kPoints));
  if (!g_site->start()) return 1;
  g_conn = std::shared_ptr<ZelmoController>(g_site->connection().release());
  rsys().setCurrent(g_conn);
  if (!fixtures::SimulatedSite::logIn(*g_conn)) {
    fprintf(stderr, "could not log in to the simulated site\n");
    return 1;
  }
  test::settle();
  for (const Picker& p : pickers())
    benchmark::RegisterBenchmark((std::string("OpenPicker/") + p.name).c_str(),
                                 [&p](benchmark::State& s) { measure(s, p); })
        ->Unit(benchmark::kMillisecond)
        ->Iterations(bench::kRuns);
  process.run(argc, argv);
  const std::size_t runs = bench::kRuns;
  for (const Picker& p : pickers()) {
    const Measured m = g_measured[p.name];
    RatioReporter::atMost(std::string(p.name) + " picker opened at 20,000 points, longest event-loop pause, ms", m.open,
                          100, runs);
    RatioReporter::atMost(std::string(p.name) + " picker at 20,000 points, longest scroll step, ms", m.scroll, 16,
                          runs);
    RatioReporter::figure(std::string(p.name) + " picker at 20,000 points, longest pause of a choice, ms", m.choose);
    RatioReporter::figure(std::string(p.name) + " picker opened, longest wall-clock pause, ms", m.openWall);
    RatioReporter::figure(std::string(p.name) + " picker, longest wall-clock scroll step, ms", m.scrollWall);
  }
  benchmark::Shutdown();
  rsys().setCurrent(nullptr);
  g_conn.reset();
  g_site.reset();
  return 0;
}
