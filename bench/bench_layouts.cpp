// The layout viewer under a screen of 500 live items over a 1920 x 1080 background: a
// burst of 1,000 pushes to ten points repaints only those points' items (against repainting
// the whole screen), and zoom and pan repaint from the decoded background (against decoding
// the image again). Choosing a screen whose large background is not decoded yet leaves the
// event loop at once (against decoding it on the spot). Prints the counts and ratios at the
// end of the run.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QBuffer>
#include <QImage>
#include <QPainter>
#include <QScrollBar>
#include <QTemporaryDir>
#include <boost/json.hpp>
#include <cstdio>
#include <map>
#include <memory>
#include <string>

#include "ZelmoLib/api/api_impl.h"
#include "ZelmoLib/api/account_info.h"
#include "ZelmoLib/connection/zelmo_controller.h"
#include "ZelmoPage/global_access.h"
#include "ZelmoLib/json_util.h"
#include "ZelmoLib/layout_cache/layout_bg_cache.h"
#include "ZelmoPage/layout/layout_viewer_page.h"
#include "ZelmoWidget/kit/navigator.h"
#include "ZelmoWidget/layout/layout_items.h"
#include "ratio_reporter.h"
#include "root_view.h"

namespace bj = boost::json;
using namespace zelmo;

namespace {

constexpr int kPoints = 250;  // two items each: the icon and the set point
constexpr int kHot = 10;      // the points the burst pushes to
constexpr int kBurst = 1000;
// Pushes cycle through 67 set points: a burst of 1,000 ends each point on another value.
constexpr int kPushes = 67 * kHot;

std::string pid(int i) { return "p" + std::to_string(i); }

QByteArray backgroundPng(int w = 1920, int h = 1080) {
  QImage image(w, h, QImage::Format_RGB32);
  image.fill(QColor(0xF4, 0xF1, 0xEA));
  QPainter p(&image);
  p.setPen(QPen(QColor(0x55, 0x55, 0x55), 3));
  for (int x = 0; x < w; x += 120) p.drawLine(x, 0, x, h);
  for (int y = 0; y < h; y += 90) p.drawLine(0, y, w, y);
  p.end();
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG");
  return bytes;
}

struct Scene {
  QTemporaryDir dir;
  LogoutReason reason;
  DateTimeInfo clock;
  std::shared_ptr<ZelmoController> ctrl;
  std::unique_ptr<RootView> root;
  Observable<QString> screen{QStringLiteral("bench")};
  LayoutViewerPage* page = nullptr;
  QByteArray png;
  QByteArray largePng;  // the background of the second screen, 6000 x 4000
  QString largeKey;
  bj::value pushes[kPushes];

  Scene() {
    qputenv("ZELMO_CACHE_DIR", dir.path().toUtf8());
    ctrl = std::make_shared<ZelmoController>(ZelmoController::Identity{}, reason, clock, rsys().localSettings);
    ApiImpl::of(*ctrl).account().setAccountInfo(bj::object{{"class", "Admin"}});
    bj::object points, elements;
    for (int i = 0; i < kPoints; ++i) {
      points[pid(i)] = bj::object{{"name", "Unit " + std::to_string(i)},
                                  {"type", "Ac"},
                                  {"icon", "AC1.png"},
                                  {"comm_stat", true},
                                  {"stat", "on"},
                                  {"mode", "C"},
                                  {"csp", 24.0},
                                  {"hsp", 21.0},
                                  {"sp_cap", true}};
      const double x = 20 + (i % 25) * 75, y = 20 + (i / 25) * 100;
      elements[pid(i)] = bj::object{{"icon", bj::object{{"pos", bj::array{x, y}}, {"size", 2}, {"visible", true}}},
                                    {"sp", bj::object{{"pos", bj::array{x, y + 60}}, {"size", 1}, {"visible", true}}}};
    }
    ctrl->createPointList(std::move(points));
    rsys().setCurrent(ctrl);
    for (int i = 0; i < kPushes; ++i)
      pushes[i] =
          bj::object{{pid((i % kHot) * 7), bj::object{{"stat", i % 3 ? "on" : "off"}, {"csp", 16.0 + i * 0.25}}}};
    png = backgroundPng();
    const QString key = LayoutBgCache::cacheKey(json::stringOr(ctrl->controllerInfo(), "macaddr"), screen.value());
    LayoutBgCache::store(key, png);
    largePng = backgroundPng(6000, 4000);
    largeKey = LayoutBgCache::cacheKey(json::stringOr(ctrl->controllerInfo(), "macaddr"), QStringLiteral("large"));
    LayoutBgCache::store(largeKey, largePng);
    bj::object layouts{{"bench", bj::object{{"name", "Bench"},
                                            {"bgImage", "bench.png"},
                                            {"sres", bj::array{"1920", "1080"}},
                                            {"ires", bj::array{"1920", "1080"}},
                                            {"target", bj::object{{"points", std::move(elements)}}}}},
                       {"large", bj::object{{"name", "Large"}, {"bgImage", "large.png"}}}};
    root = std::make_unique<RootView>();
    root->resize(1920, 1300);
    root->show();
    page = new LayoutViewerPage(screen, std::move(layouts));
    root->navigator()->replaceAll(page);
    settle();
    waitForBackground();
  }
  void waitForBackground() {
    while (page->isDecoding()) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    settle();
  }
  ~Scene() {
    root.reset();
    rsys().setCurrent(nullptr);
  }
  static void settle() {
    for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
  }
  int looks() const {
    int n = 0;
    for (NewLayoutItems* i : page->canvas()->items()) n += i->lookChanges();
    return n;
  }
  int paints() const {
    int n = 0;
    for (NewLayoutItems* i : page->canvas()->items()) n += i->paintCount();
    return n;
  }
};

std::unique_ptr<Scene> g_scene;
Scene& scene() {
  if (!g_scene) g_scene = std::make_unique<Scene>();
  return *g_scene;
}

std::map<std::string, double> g_counts;

void BM_BurstOfPushes(benchmark::State& state) {
  Scene& s = scene();
  long repainted = 0, bursts = 0, looks = 0;
  for (auto _ : state) {
    const int before = s.paints();
    const int looksBefore = s.looks();
    // Each burst leaves the ten points with set points they did not have before it.
    for (int i = 0; i < kBurst; ++i) s.ctrl->cos(s.pushes[(bursts * kBurst + i) % kPushes]);
    Scene::settle();
    repainted += s.paints() - before;
    looks += s.looks() - looksBefore;
    ++bursts;
  }
  g_counts["items repainted per burst"] = double(repainted) / double(bursts);
  g_counts["item looks changed per burst"] = double(looks) / double(bursts);
  g_counts["items on the screen"] = double(s.page->canvas()->items().size());
  state.counters["repainted"] = double(repainted) / double(bursts);
}
BENCHMARK(BM_BurstOfPushes)->Unit(benchmark::kMillisecond);

// The baseline: the whole screen painted once per burst, as if every item had changed.
void BM_RepaintWholeScreen(benchmark::State& state) {
  Scene& s = scene();
  for (auto _ : state) {
    s.page->canvas()->update();
    for (NewLayoutItems* i : s.page->canvas()->items()) i->update();
    Scene::settle();
  }
}
BENCHMARK(BM_RepaintWholeScreen)->Unit(benchmark::kMillisecond);

void BM_ZoomStep(benchmark::State& state) {
  Scene& s = scene();
  const int loads = s.page->backgroundLoads();
  int i = 0;
  for (auto _ : state) {
    s.page->zoomHolder.set(i++ % 2 ? 1.0 : 1.1);
    Scene::settle();
  }
  g_counts["background loads during zoom"] = s.page->backgroundLoads() - loads;
}
BENCHMARK(BM_ZoomStep)->Unit(benchmark::kMillisecond);

void BM_Pan(benchmark::State& state) {
  Scene& s = scene();
  s.page->zoomHolder.set(1.5);
  Scene::settle();
  const int loads = s.page->backgroundLoads();
  const int scalings = s.page->canvas()->scalings();
  QScrollBar* bar = s.page->scrollArea()->horizontalScrollBar();
  int i = 0;
  for (auto _ : state) {
    bar->setValue(i++ % 2 ? 0 : 120);
    Scene::settle();
  }
  g_counts["background loads during pan"] = s.page->backgroundLoads() - loads;
  g_counts["background scalings during pan"] = s.page->canvas()->scalings() - scalings;
}
BENCHMARK(BM_Pan)->Unit(benchmark::kMillisecond);

// What each zoom or pan step would cost if it decoded the background again.
void BM_DecodeBackground(benchmark::State& state) {
  Scene& s = scene();
  for (auto _ : state) benchmark::DoNotOptimize(QImage::fromData(s.png));
}
BENCHMARK(BM_DecodeBackground)->Unit(benchmark::kMillisecond);

// Choosing a screen whose 6000 x 4000 background is not decoded yet: the time the choice
// keeps the event loop busy (the decoding runs on a worker meanwhile).
// Each step also waits, untimed, about a second for two background decodes: a fixed count
// of steps keeps the run short, where the library's minimum time would repeat it for minutes.
void BM_SelectScreenWithLargeBackground(benchmark::State& state) {
  Scene& s = scene();
  for (auto _ : state) {
    LayoutBgCache::evict(s.largeKey);
    s.screen.set(QStringLiteral("large"));
    Scene::settle();
    state.PauseTiming();
    s.waitForBackground();
    s.screen.set(QStringLiteral("bench"));
    s.waitForBackground();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_SelectScreenWithLargeBackground)->Unit(benchmark::kMillisecond)->Iterations(10);

// The floor it is compared with: decoding that background, which used to happen on the spot.
void BM_DecodeLargeBackground(benchmark::State& state) {
  Scene& s = scene();
  for (auto _ : state) benchmark::DoNotOptimize(QImage::fromData(s.largePng));
}
BENCHMARK(BM_DecodeLargeBackground)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  // Paint at the next turn of the event loop instead of after the platform's 5 ms frame
  // timer, so that each step's repaint is inside its measurement.
  qputenv("QT_QPA_UPDATE_IDLE_TIME", "0");
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  std::printf("\n");
  for (const auto& [name, value] : g_counts) std::printf("%-60s %5.1f\n", (name + ":").c_str(), value);
  // A count is there only when the run that makes it ran.
  const auto counted = [](const char* name) -> std::optional<double> {
    const auto it = g_counts.find(name);
    return it == g_counts.end() ? std::nullopt : std::optional<double>(it->second);
  };
  // Only the items of the ten pushed points repaint: an icon and a set point each.
  RatioReporter::atMost("layout, items repainted per burst of 1,000 pushes to 10 points",
                        counted("items repainted per burst"), 2 * kHot);
  const auto zoomLoads = counted("background loads during zoom"), panLoads = counted("background loads during pan");
  RatioReporter::atMost("layout, background loads during zoom and pan",
                        zoomLoads && panLoads ? std::optional<double>(*zoomLoads + *panLoads) : std::nullopt, 0);
  g_scene.reset();
  benchmark::Shutdown();
  return 0;
}
