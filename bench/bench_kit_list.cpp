// Building and showing a list control: 5,000 rows against 50. The lists are model/view with
// a painting delegate, so only the rows on screen are painted and nothing is made per row
// beyond its entry in the model. Prints the ratios at the end of the run (goal: at most 2x).
#include <QApplication>
#include <QWidget>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <map>
#include <string>

#include "ZelmoLib/observable.h"
#include "ZelmoWidget/kit/lists.h"
#include "ratio_reporter.h"

using namespace zelmo;

namespace {

ChoiceData entries(int n) {
  ChoiceData d;
  for (int i = 0; i < n; ++i)
    d[std::to_string(100000 + i)] =
        boost::json::object{{"label", "Meeting room " + std::to_string(i)}, {"selected", i % 3 == 0}};
  return d;
}

const ChoiceData& data(int n) {
  static std::map<int, ChoiceData> cache;
  auto it = cache.find(n);
  if (it == cache.end()) it = cache.emplace(n, entries(n)).first;
  return it->second;
}

// Builds the list in a window, shows it and paints one frame of it.
template <class Make>
void buildAndShow(benchmark::State& state, Make make) {
  const ChoiceData& d = data(int(state.range(0)));
  for (auto _ : state) {
    QWidget window;
    window.resize(480, 640);
    QWidget* list = make(d);
    list->setParent(&window);
    list->setGeometry(window.rect());
    window.show();
    benchmark::DoNotOptimize(window.grab());
  }
}

void BM_MultiSelection(benchmark::State& state) {
  Observable<SelectionMap> holder;
  buildAndShow(state, [&](const ChoiceData& d) { return new MultiSelection(holder, d); });
}
BENCHMARK(BM_MultiSelection)->Arg(50)->Arg(5000)->Unit(benchmark::kMillisecond);

void BM_SelectableList(benchmark::State& state) {
  Observable<QString> holder;
  buildAndShow(state, [&](const ChoiceData& d) { return new SelectableList(holder, QString("100002"), d); });
}
BENCHMARK(BM_SelectableList)->Arg(50)->Arg(5000)->Unit(benchmark::kMillisecond);

void BM_ArrangeableList(benchmark::State& state) {
  buildAndShow(state, [](const ChoiceData& d) { return new ArrangeableList2(d, {}); });
}
BENCHMARK(BM_ArrangeableList)->Arg(50)->Arg(5000)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  std::printf("\n");
  for (const char* name : {"BM_MultiSelection", "BM_SelectableList", "BM_ArrangeableList"}) {
    const std::string large = std::string(name) + "/5000", small = std::string(name) + "/50";
    reporter.ratio(std::string(name + 3) + ", 5,000 / 50 rows", large, small, 2.0);
    // What each row adds beyond the fixed cost of a list on screen, so that a ratio met on
    // fixed cost alone shows.
    const double a = reporter.time(large), b = reporter.time(small);
    RatioReporter::figure(std::string(name + 3) + ", time per row beyond 50, microseconds",
                          a > 0 && b > 0 ? std::optional<double>((a - b) / 4950 / 1000) : std::nullopt);
  }
  benchmark::Shutdown();
  return 0;
}
