// The editors' sheets that offer every point of a site, on sites of 20,000 and 100,000 points
// (the simulator's generated sites, served from a thread of their own over a real websocket on
// loopback): a scene's "Add action", an interlock's "Add condition" and "Add action", an
// air-quality room's "Add device". Each is opened as the user opens it, from its editor shown
// in the window, and measured:
//   - the sheet's opening: the longest pause of the event loop from the editor's button to the
//     sheet painted with its point menu (goal: 100 ms at 20,000 points, 250 ms at 100,000);
//   - the menu's opening: from a tap on the point menu to the menu painted (the same goals);
//   - the longest scroll step of the open menu, one wheel notch a step, each painted (goal:
//     16 ms at 20,000 points);
//   - a choice: from Enter on a point of the menu to the sheet painted with what follows the
//     choice (the same goals as the openings).
// Beside them, the floor of the same work: a sheet of one menu of as many rows with the same
// look, each row's text made from its number (nothing read), opened, its menu opened and a row
// chosen the same way.
// The pauses are the UI thread's own time (CPU time) between two turns of its event loop, so that
// other programs on the shared CPU do not count (bench/GOALS.md); the wall-clock pauses of the
// same runs are printed beside them as figures. Each sheet is measured three times
// (`bench::kRuns`); each goal line gives the median of the three and the runs.
#include <QAbstractButton>
#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <functional>
#include <map>
#include <optional>

#include "ZelmoLib/api/model_reads.h"
#include "ZelmoLib/page_task.h"
#include "ZelmoPage/global_access.h"
#include "ZelmoPage/iaq/iaq_settings_pages.h"
#include "ZelmoPage/interlock/interlock_page.h"
#include "ZelmoPage/scenes/modify_scene_settings.h"
#include "ZelmoWidget/kit/lists.h"
#include "ZelmoWidget/kit/navigator.h"
#include "ZelmoWidget/kit/popup_menu.h"
#include "ZelmoWidget/kit/zelmo_bottom_sheet.h"
#include "ZelmoWidget/kit/zelmo_metrics.h"
#include "ZelmoWidget/kit/zelmo_page.h"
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
using zelmo::bench::ThreadedSite;

namespace {
// 127.B.141.n: this benchmark uses 100-109.
QHostAddress benchAddress(int n) { return zelmo::test::loopbackAddress(141, n); }

void turn() {
  for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
}

// The floor's editor: a button that opens a sheet of one menu of `rows` rows whose texts are
// made from their numbers.
class FloorEditor : public ZelmoPage {
 public:
  explicit FloorEditor(int rows) : m_rows(rows) {}
  Observable<QString> chosen;

 protected:
  QWidget* build() override {
    ZelmoPage::build();
    auto* box = new QWidget;
    auto* col = new QVBoxLayout(box);
    auto* open = new QPushButton(QStringLiteral("+"));
    open->setObjectName(QStringLiteral("openFloor"));
    connect(open, &QPushButton::clicked, this, [this] { openSheet(); });
    col->addWidget(open);
    col->addStretch(1);
    return box;
  }

 private:
  void openSheet() {
    auto* content = new QWidget;
    auto* col = new QVBoxLayout(content);
    const int rows = m_rows;
    MenuRowSource source{.count = rows,
                         .key = [](int row) { return QStringLiteral("p%1").arg(row + 1); },
                         .read = [](int row) -> MenuRow {
                           return {.text = QStringLiteral("Rgbw %1").arg(row + 1),
                                   .icon = QStringLiteral("assets/icons/question.svg")};
                         },
                         .rowOf =
                             [rows](const QString& key) {
                               const int n = key.mid(1).toInt();
                               return n >= 1 && n <= rows ? n - 1 : -1;
                             }};
    auto* menu = new ZelmoPopupMenu(chosen, chosen.value(), std::move(source), {.isKeyword = false});
    menu->setObjectName(QStringLiteral("floorMenu"));
    col->addWidget(menu);
    // What follows a choice: a label of the row chosen.
    auto* shown = new QLabel;
    connect(&chosen, &ObservableBase::changed, shown, [this, shown] { shown->setText(chosen.value()); });
    col->addWidget(shown);
    col->addStretch(1);
    launch([](QPointer<FloorEditor> self, QWidget* content) -> QCoro::Task<void> {
      if (self) co_await ZelmoBottomSheet::show(self, {.content = content, .heightFactor = ZelmoMetrics::sheetTall});
    }(this, content));
  }
  int m_rows;
};

struct Sheet {
  const char* name;
  const char* menu;  // the object name of its point menu
  std::function<ZelmoPage*(int points)> editor;
  // Opens the sheet from the editor shown, as its button does.
  std::function<void(ZelmoPage*)> open;
};

// The runs of each measure.
struct Measured {
  std::vector<double> sheet, menu, scroll, choose, sheetWall, menuWall, chooseWall;
};

std::map<std::string, Measured> g_measured;
RefreshHolder g_refresh;

// Clicks the button named `name` under `in`, once it shows.
void clickNamed(QWidget* in, const char* name) {
  QAbstractButton* b = nullptr;
  bench::runUntil([&] { return (b = in->findChild<QAbstractButton*>(QLatin1String(name))) && b->isVisible(); }, 60000);
  if (b) b->click();
}

const std::vector<Sheet>& sheets() {
  static const std::vector<Sheet> all{
      {"scene action", "pointMenu", [](int) { return new ModifySceneSettingsPage(&g_refresh); },
       [](ZelmoPage* e) { clickNamed(e, "addAction"); }},
      {"interlock condition", "pointMenu", [](int) { return new ModifyInterlockPage(nullptr, {}); },
       [](ZelmoPage* e) { clickNamed(e, "addCondition"); }},
      {"interlock action", "targetMenu", [](int) { return new ModifyInterlockPage(nullptr, {}); },
       [](ZelmoPage* e) { clickNamed(e, "addAction"); }},
      {"air-quality device", "deviceChoice", [](int) { return new ModifyIaqMonitoringSettingsPage(g_refresh); },
       [](ZelmoPage* e) { static_cast<ModifyIaqMonitoringSettingsPage*>(e)->openThresholds(std::nullopt); }},
      {"floor", "floorMenu", [](int points) { return new FloorEditor(points); },
       [](ZelmoPage* e) { clickNamed(e, "openFloor"); }},
  };
  return all;
}

// The sheet's point menu once it shows in the top route of `root`.
ZelmoPopupMenu* shownMenu(RootView& root, const char* name) {
  Route* top = root.navigator()->top();
  auto* menu = top ? top->findChild<ZelmoPopupMenu*>(QLatin1String(name)) : nullptr;
  return menu && menu->isVisible() ? menu : nullptr;
}

// Opens the sheet from its editor, its menu, scrolls the menu and chooses a point in it,
// `state`'s iterations over, on a site of `points` points.
void measure(benchmark::State& state, const Sheet& sheet, int points) {
  Measured m;
  int rows = 0;
  // The running application has its fonts and icons loaded: the sheet and its menu shown once
  // in a window of another size.
  {
    auto root = test::shownRoot({1000, 640});
    ZelmoPage* editor = sheet.editor(points);
    root->navigator()->pushRoute(editor);
    test::settle();
    sheet.open(editor);
    ZelmoPopupMenu* menu = nullptr;
    bench::runUntil([&] { return (menu = shownMenu(*root, sheet.menu)) != nullptr; }, 60000);
    if (menu) {
      menu->button()->click();
      test::settle();
    }
  }
  test::settle();
  for (auto _ : state) {
    auto root = test::shownRoot({1280, 720});
    ZelmoPage* editor = sheet.editor(points);
    root->navigator()->pushRoute(editor);
    test::settle();
    PauseProbe probe;
    probe.start();
    sheet.open(editor);
    ZelmoPopupMenu* menu = nullptr;
    if (!bench::runUntil([&] { return (menu = shownMenu(*root, sheet.menu)) != nullptr; }, 60000))
      return state.SkipWithError("the sheet did not show");
    root->repaint();
    m.sheetWall.push_back(probe.stop());
    m.sheet.push_back(probe.cpu());
    Route* sheetRoute = root->navigator()->top();
    test::settle();

    probe.start();
    menu->button()->click();
    turn();
    root->repaint();
    m.menuWall.push_back(probe.stop());
    m.menu.push_back(probe.cpu());
    Route* top = root->navigator()->top();
    auto* list = top && top != sheetRoute ? top->findChild<QAbstractItemView*>() : nullptr;
    rows = list && list->model() ? list->model()->rowCount() : 0;
    if (!list) return state.SkipWithError("the menu is no painted list");
    const zelmo::bench::Longest steps = zelmo::bench::wheelSteps(list, turn);
    m.scroll.push_back(steps.cpu);

    // A point further down chosen with Enter, and the sheet painted with what follows.
    QTest::keyClick(list, Qt::Key_Down);
    turn();
    probe.start();
    QTest::keyClick(list, Qt::Key_Return);
    if (!bench::runUntil([&] { return root->navigator()->top() == sheetRoute; }, 60000))
      return state.SkipWithError("the choice did not close the menu");
    turn();
    root->repaint();
    m.chooseWall.push_back(probe.stop());
    m.choose.push_back(probe.cpu());
    test::settle();
  }
  state.counters["rows"] = rows;
  state.counters["sheet_longest_pause_ms"] = RatioReporter::median(m.sheet).value_or(0);
  state.counters["menu_longest_pause_ms"] = RatioReporter::median(m.menu).value_or(0);
  state.counters["longest_scroll_step_ms"] = RatioReporter::median(m.scroll).value_or(0);
  state.counters["choose_longest_pause_ms"] = RatioReporter::median(m.choose).value_or(0);
  g_measured[std::string(sheet.name) + "@" + std::to_string(points)] = m;
}

// The sites measured, each made and logged in to when its first sheet is measured.
struct Site {
  int points;
  int address;
};
constexpr Site kSites[] = {{20000, 101}, {100000, 102}};

std::unique_ptr<ThreadedSite> g_site;
std::shared_ptr<ZelmoController> g_conn;
int g_sitePoints = 0;

bool useSite(const Site& s) {
  if (g_sitePoints == s.points) return true;
  rsys().setCurrent(nullptr);
  g_conn.reset();
  g_site.reset();
  test::settle();
  g_site = std::make_unique<ThreadedSite>(benchAddress(s.address), s.points);
  if (!g_site->started()) return false;
  g_conn = g_site->connection();
  rsys().setCurrent(g_conn);
  const bool ok = test::await(g_conn->login(fixtures::SimulatedSite::kAdmin, fixtures::SimulatedSite::kAdminPassword));
  test::settle();
  g_sitePoints = ok ? s.points : 0;
  return ok;
}

std::string thousands(int n) { return n >= 1000 ? std::to_string(n / 1000) + ",000" : std::to_string(n); }

}  // namespace

int main(int argc, char** argv) {
  BenchProcess process(argc, argv, "bench-site-pickers", benchAddress(100));
  if (!process.loaded()) return 1;
  bench::patientLink();
  for (const Site& site : kSites)
    for (const Sheet& s : sheets())
      benchmark::RegisterBenchmark((std::string("OpenSheet/") + s.name + "/" + std::to_string(site.points)).c_str(),
                                   [&s, &site](benchmark::State& state) {
                                     if (!useSite(site)) return state.SkipWithError("the site did not load");
                                     measure(state, s, site.points);
                                   })
          ->Unit(benchmark::kMillisecond)
          ->Iterations(bench::kRuns);
  process.run(argc, argv);
  const std::size_t runs = bench::kRuns;
  for (const Site& site : kSites) {
    const std::string at = " at " + thousands(site.points) + " points";
    const double goal = site.points <= 20000 ? 100 : 250;
    for (const Sheet& s : sheets()) {
      const Measured m = g_measured[std::string(s.name) + "@" + std::to_string(site.points)];
      const std::string name(s.name);
      if (name == "floor") {
        RatioReporter::figure("floor sheet (as many rows, texts from their numbers) opened" + at + ", ms", m.sheet);
        RatioReporter::figure("floor menu opened" + at + ", ms", m.menu);
        RatioReporter::figure("floor row chosen" + at + ", ms", m.choose);
        continue;
      }
      RatioReporter::atMost(name + " sheet opened" + at + ", longest event-loop pause, ms", m.sheet, goal, runs);
      RatioReporter::atMost(name + " menu opened" + at + ", longest event-loop pause, ms", m.menu, goal, runs);
      RatioReporter::atMost(name + " point chosen" + at + ", longest event-loop pause, ms", m.choose, goal, runs);
      if (site.points <= 20000)
        RatioReporter::atMost(name + " menu" + at + ", longest scroll step, ms", m.scroll, 16, runs);
      RatioReporter::figure(name + " sheet opened" + at + ", longest wall-clock pause, ms", m.sheetWall);
      RatioReporter::figure(name + " point chosen" + at + ", longest wall-clock pause, ms", m.chooseWall);
    }
  }
  benchmark::Shutdown();
  rsys().setCurrent(nullptr);
  g_conn.reset();
  g_site.reset();
  return 0;
}
