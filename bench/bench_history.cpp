// The event history with a day of 100 against 10,000 records: opening the day and
// refiltering it. The rows are one list view with a painting delegate, so the page makes the
// same widgets for either day and works out the texts only of the rows on screen. Prints the
// widget counts and the rows whose texts were made at the end of the run.
#include <QApplication>
#include <QEvent>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <map>
#include <memory>
#include <string>

#include "ZelmoPage/history/history_page.h"
#include "ZelmoWidget/history/history_record.h"
#include "ZelmoWidget/kit/navigator.h"
#include "ratio_reporter.h"
#include "root_view.h"

using namespace zelmo;
namespace bj = boost::json;

namespace {

void settle() {
  for (int i = 0; i < 4; ++i) {
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
}

bj::array day(int n) {
  static std::map<int, bj::array> cache;
  auto it = cache.find(n);
  if (it != cache.end()) return it->second;
  static const char* const types[] = {"system", "func", "error", "cos", "op", "alert"};
  bj::array records;
  records.reserve(std::size_t(n));
  for (int i = 0; i < n; ++i) {
    const int minute = i * 1440 / n;
    char stamp[32];
    std::snprintf(stamp, sizeof stamp, "20261214%02d%02d", minute / 60, minute % 60);
    const char* type = types[i % 6];
    bj::object detail;
    if (i % 6 == 3 || i % 6 == 4) detail = {{"stat", "on"}, {"sp", 24.5}, {"temp", 26.0}};
    if (i % 6 == 2) detail = {{"error", bj::object{{"error", true}, {"U4", false}}}};
    records.push_back(bj::array{stamp, type, "login", "ac" + std::to_string(i % 40), detail, i % 3 ? "Admin" : ""});
  }
  return cache.emplace(n, std::move(records)).first->second;
}

struct Counts {
  double widgets = 0;
  double madeRows = 0;
  double shownRows = 0;
};
std::map<std::string, Counts> g_counts;

struct Screen {
  std::unique_ptr<RootView> root = std::make_unique<RootView>();
  HistoryPage* page = new HistoryPage;
  Screen() {
    root->resize(1280, 720);
    root->show();
    root->navigator()->pushRoute(page);
    settle();
  }
};

void count(benchmark::State& state, const Screen& s, const std::string& name) {
  HistoryListView* list = s.page->listView();
  Counts c;
  c.widgets = double(s.page->findChildren<QWidget*>().size());
  c.madeRows = list ? double(list->historyModel()->madeRows()) : 0;
  c.shownRows = list ? double(list->viewport()->height() / (list->rowHeight() + 8) + 1) : 0;
  g_counts[name + "/" + std::to_string(state.range(0))] = c;
  state.counters["widgets"] = c.widgets;
  state.counters["rows_made"] = c.madeRows;
  if (c.madeRows > c.shownRows + 1) state.SkipWithError("texts were made for rows off screen");
}

void BM_HistoryOpen(benchmark::State& state) {
  const bj::array records = day(int(state.range(0)));
  std::unique_ptr<Screen> last;
  for (auto _ : state) {
    last = std::make_unique<Screen>();
    last->page->showDay(records);
    settle();
    benchmark::DoNotOptimize(last->root->grab());
  }
  count(state, *last, "BM_HistoryOpen");
}
BENCHMARK(BM_HistoryOpen)->Arg(100)->Arg(10000)->Unit(benchmark::kMillisecond);

void BM_HistoryRefilter(benchmark::State& state) {
  Screen s;
  s.page->showDay(day(int(state.range(0))));
  settle();
  bool on = false;
  for (auto _ : state) {
    on = !on;
    s.page->onTypeSelection(on ? SelectionMap{{"op", true}, {"cos", true}} : SelectionMap{});
    settle();
    benchmark::DoNotOptimize(s.root->grab());
  }
  count(state, s, "BM_HistoryRefilter");
}
BENCHMARK(BM_HistoryRefilter)->Arg(100)->Arg(10000)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  std::printf("\n");
  for (const char* name : {"BM_HistoryOpen", "BM_HistoryRefilter"}) {
    // A count is there only when the run that makes it ran.
    const auto counted = [](const std::string& run) -> std::optional<Counts> {
      const auto it = g_counts.find(run);
      return it == g_counts.end() ? std::nullopt : std::optional<Counts>(it->second);
    };
    const auto small = counted(std::string(name) + "/100");
    const auto large = counted(std::string(name) + "/10000");
    const std::string what = std::string(name + 3);
    RatioReporter::atMost(
        what + ", widgets for 10,000 records / for 100",
        small && large && small->widgets > 0 ? std::optional<double>(large->widgets / small->widgets) : std::nullopt,
        1.0);
    // The goal is the rows the screen shows; without the large run there is nothing to hold to.
    RatioReporter::atMost(what + ", rows whose texts were made of 10,000",
                          large ? std::optional<double>(large->madeRows) : std::nullopt, large ? large->shownRows : 0);
    const double a = reporter.time(std::string(name) + "/100"), b = reporter.time(std::string(name) + "/10000");
    if (a > 0 && b > 0) std::printf("%-60s %5.2f\n", (what + ", time for 10,000 records / for 100:").c_str(), b / a);
  }
  benchmark::Shutdown();
  return 0;
}
