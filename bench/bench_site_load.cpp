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
//     scroll of the window paints it (goal: 50 ms), and the same scroll while the controller
//     sends a burst of pushes every 40 steps (goal: 50 ms of the UI thread's own time); and as
//     the operator scrolls it, the longest step of 150 mouse-wheel notches and the longest
//     pause while Page Down, and then the down arrow, is held two seconds (goals: 50 ms of the
//     UI thread's own time), beside the floor of the same work: the same tiles painted by the
//     same painter from looks worked out beforehand;
//   - the application as the operator runs it, logged in through the login page of a shown
//     window: the longest pause from the loaded lists to the home page drawn and settled at
//     100,000 points (goal: 100 ms); the whole log-in, from "Log in" to the home page settled,
//     as a probe that pings the window every 20 ms feels it (goal: 250 ms); the longest pause
//     while a burst of pushes (a step of the simulation) is taken in with the home page shown
//     (goal: 50 ms); and the resident memory a point costs the application with the home page
//     shown, 20,000 against 50 points, against the simulator program (`zelmo-sim --points N`, a
//     process of its own, stepping every three seconds) so that the process holds only what the
//     application keeps (goal: 1,536 bytes), and again once every page of the system menu was
//     opened, loaded and left (goal: within 10 % of the figure with the home page shown).
// Times are wall-clock times of the UI thread, measured while the simulator thread shares the
// one CPU: what the operator waits for, the controller's own share included; the Groups page's
// scrolls as the operator scrolls it are goals in the UI thread's own time. Each measurement
// runs three times (`bench::kRuns`) on one started site; each goal line gives the median of
// the three and the runs.
#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QKeyEvent>
#include <QLineEdit>
#include <QProcess>
#include <QTimer>
#include <QScrollBar>
#include <QThread>
#include <algorithm>
#include <malloc.h>
#include <optional>
#include <unistd.h>

#include "ZelmoLib/api/model_reads.h"
#include "ZelmoLib/status/group_status.h"
#include "ZelmoLib/timing.h"
#include "ZelmoPage/global_access.h"
#include "ZelmoPage/shell/home_page.h"
#include "ZelmoPage/shell/login_page.h"
#include "ZelmoPage/shell/main_page.h"
#include "ZelmoPage/shell/system_menu_page.h"
#include "ZelmoWidget/kit/navigator.h"
#include "ZelmoWidget/shell/navigation_bar.h"
#include "ZelmoWidget/equipment/group_screen.h"
#include "ZelmoWidget/kit/text_input.h"
#include "fixtures/simulated_site.h"
#include "frame_support.h"
#include "ratio_reporter.h"
#include "site_harness.h"
#include "support/loopback.h"
#include "support/page_driver.h"
#include "support/test_support.h"

using namespace zelmo;
namespace bj = boost::json;
using zelmo::bench::BenchProcess;
using zelmo::bench::heapInUse;
using zelmo::bench::Longest;
using zelmo::bench::PauseProbe;
using zelmo::bench::PushCounter;
using zelmo::bench::runFor;
using zelmo::bench::runUntil;
using zelmo::bench::ThreadedSite;

namespace {
// 127.B.14.n: this benchmark uses 70-79.
QHostAddress benchAddress(int n) { return zelmo::test::loopbackAddress(14, n); }

// The resident memory, bytes.
double residentBytes() {
  QFile statm(QStringLiteral("/proc/self/statm"));
  if (!statm.open(QIODevice::ReadOnly)) return 0;
  const QList<QByteArray> fields = statm.readAll().split(' ');
  return fields.size() > 1 ? fields[1].toDouble() * double(sysconf(_SC_PAGESIZE)) : 0;
}

// A generated site served by the simulator program, `zelmo-sim --points N`, as a process of
// its own: the application's process then holds only what the application keeps. It runs on
// any CPU at a niceness of 10 (the controller is another machine and would not take the
// application's processor) and steps its simulation every three seconds, as it does when run
// by hand, so that the application takes a burst of pushes every three seconds.
class SimProgram {
 public:
  SimProgram(int n, int points) : m_address(benchAddress(n)) {
    m_process.setProcessChannelMode(QProcess::SeparateChannels);
    // On any CPU, as another machine: its steps of 100,000 points take seconds.
    m_process.start(
        QStringLiteral("taskset"),
        {QStringLiteral("-c"), QStringLiteral("0-%1").arg(QThread::idealThreadCount() - 1), QStringLiteral("nice"),
         QStringLiteral("-n"), QStringLiteral("10"), QStringLiteral(ZELMO_SIM_PROGRAM), QStringLiteral("--points"),
         QString::number(points), QStringLiteral("--address"), m_address.toString(), QStringLiteral("--no-discovery")});
    if (!m_process.waitForStarted()) return;
    // It names the site and its address once it serves.
    QByteArray said;
    while (!said.contains(" on ") && m_process.state() == QProcess::Running) {
      m_process.waitForReadyRead(1000);
      said += m_process.readAllStandardError();
    }
    m_started = said.contains(" on ");
    const boost::json::object site = sim::SiteModel::generated(points);
    const boost::json::object& id = site.at("identity").as_object();
    m_entry = {{"macaddr", id.at("mac")},
               {"ipaddr", json::fromQ(m_address.toString())},
               {"name", id.at("name")},
               {"model", id.at("model")},
               {"version", id.at("version")}};
  }
  ~SimProgram() {
    m_process.terminate();
    if (!m_process.waitForFinished(5000)) m_process.kill();
    m_process.waitForFinished(5000);
  }
  bool started() const { return m_started; }
  // The entry the preferences keep for this controller, as choosing it in the list records it.
  const boost::json::object& entry() const { return m_entry; }

 private:
  QHostAddress m_address;
  QProcess m_process;
  boost::json::object m_entry;
  bool m_started = false;
};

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

// The application shown with its home page after a login through the login page.
struct Shown {
  std::unique_ptr<RootView> root;
  double loginPauseMs = 0;    // from "Log in" to the loaded lists
  double mainPauseMs = 0;     // from the loaded lists to the home page drawn and settled
  double mainPauseCpuMs = 0;  // the same in the UI thread's own time
  double homeDrawnMs = 0;     // from "Log in" to the home page drawn
  double windowStopMs = 0;    // from "Log in" to the home page settled, as a 20 ms ping feels it
  double heapHeld = 0;        // beyond the login page shown before
  double residentHeld = 0;
  double residentBefore = 0;  // with the login page shown
  double heapBefore = 0;
  int points = 0;
};

// The memory held back on the home page after the settings pages, beyond the login page shown
// before: the resident memory, and the heap in use (read without a trim, which frees no piece in
// use), which tells what a page kept from what it left as partly used pages.
struct Visited {
  double resident = 0, heap = 0;
};

// The heap in use, every arena, bytes, as the allocator has it.
double heapInUseUntrimmed() {
  const struct mallinfo2 m = mallinfo2();
  return double(m.uordblks + m.hblkhd);
}

// Closes what `shown` shows and logs its connection out.
void close(std::optional<Shown>& shown) {
  if (shown) shown->root.reset();
  shown.reset();
  rsys().clearPages();
  if (ZelmoController* c = rsys().current()) c->logout();
  rsys().setCurrent(nullptr);
  test::settle();
}

// Chooses `site` on the login page of a new window, logs in as the administrator and waits for
// the home page, as the operator does; empty when it does not show.
template <class Site>
std::optional<Shown> showHome(Site& site) {
  for (const auto& [mac, name] : rsys().controllerList()) test::await(rsys().deleteController(mac));
  if (!test::await(rsys().updateControllerInfo(site.entry()))) return std::nullopt;
  Shown out;
  out.root = test::shownRoot({1280, 720});
  out.root->setScreen(new LoginPage);
  LoginPage* login = nullptr;
  if (!runUntil([&] { return (login = test::topPage<LoginPage>(out.root.get())) != nullptr; }, 10000))
    return std::nullopt;
  test::settle();
  auto* user = login->findChild<ZelmoTextInput*>(QStringLiteral("user"));
  auto* passwd = login->findChild<ZelmoTextInput*>(QStringLiteral("passwd"));
  if (!user || !passwd) return std::nullopt;
  user->editor()->setText(fixtures::SimulatedSite::kAdmin);
  passwd->editor()->setText(fixtures::SimulatedSite::kAdminPassword);
  login->terms.set(true);
  test::settle();
  const double heapBefore = heapInUse();
  const double residentBefore = residentBytes();
  QElapsedTimer clock;
  PauseProbe probe;
  zelmo::bench::PingProbe window;
  clock.start();
  probe.start();
  window.start();
  QTest::keyClick(passwd->editor(), Qt::Key_Return);
  // The simulator of 100,000 points, stepping every three seconds at a lower priority on a busy
  // machine, may take minutes to send its lists.
  const bool loaded = runUntil(
      [] {
        ZelmoController* c = rsys().current();
        return c && c->loginStatus().value() == QLatin1String("login") && !c->model().isBuilding();
      },
      600000);
  out.loginPauseMs = probe.stop();
  if (!loaded) return std::nullopt;
  probe.start();
  HomePage* home = nullptr;
  const bool drawn = runUntil([&] {
    auto* main = test::topPage<MainPage>(out.root.get());
    home = main ? main->findChild<HomePage*>() : nullptr;
    return home && home->isVisible();
  });
  if (!drawn) return std::nullopt;
  out.root->repaint();
  out.homeDrawnMs = double(clock.elapsed());
  // What the pages start after their first drawing (reads, deferred builds) runs meanwhile.
  runFor(1500);
  out.mainPauseMs = probe.stop();
  out.windowStopMs = window.stop();
  out.mainPauseCpuMs = probe.cpu();
  out.heapHeld = heapInUse() - heapBefore;
  out.residentHeld = residentBytes() - residentBefore;
  out.residentBefore = residentBefore;
  out.heapBefore = heapBefore;
  out.points = int(rsys().current()->model().pointIdList().size());
  return out;
}

// Opens every entry of the system menu of `shown` in turn, as the operator taps it, lets the
// page load (its reads, its lists) and leaves it; back on the home page, the resident memory
// beyond the login page shown before. None when a page did not open.
std::optional<Visited> visitSettings(Shown& shown) {
  RootView* root = shown.root.get();
  auto* main = test::topPage<MainPage>(root);
  if (!main) return std::nullopt;
  auto tap = [main](const QString& key) {
    for (NavItemButton* b : main->navigationBar()->buttons())
      if (!b->item().site && b->item().key == key) {
        QTest::mouseClick(b, Qt::LeftButton, {}, b->rect().center());
        test::settle();
        return true;
      }
    return false;
  };
  if (!tap(QStringLiteral("sys"))) return std::nullopt;
  auto* menu = qobject_cast<SystemPage*>(main->tabPage());
  if (!menu) return std::nullopt;
  for (const SystemPage::Entry& e : menu->entries()) {
    if (e.panel == SystemPage::Panel::Logout) continue;
    auto* row = menu->findChild<QAbstractButton*>(e.key);
    if (!row) return std::nullopt;
    QTest::mouseClick(row, Qt::LeftButton, {}, row->rect().center());
    if (!runUntil([&] { return test::topPage<QWidget>(root) != main; }, 60000)) return std::nullopt;
    Route* route = root->navigator()->routes().back();
    // What the page reads and builds after it shows.
    runFor(1500);
    route->close();
    if (!runUntil([&] { return test::topPage<QWidget>(root) == main; }, 60000)) return std::nullopt;
  }
  if (!tap(QStringLiteral("home"))) return std::nullopt;
  // What the pages left free goes in the turns after.
  runFor(3000);
  const double resident = residentBytes();
  return Visited{resident - shown.residentBefore, heapInUseUntrimmed() - shown.heapBefore};
}

// The longest pauses of the Groups page's scrolls as the operator scrolls it: mouse-wheel
// notches, and an arrow or page key held down.
struct Scrolled {
  Longest wheel, pageDown, arrowDown;
};

// Scrolls `view` from its top with 150 wheel notches, each painted as the window paints it,
// then holds Page Down and then the down arrow two seconds each from its first tile: the window
// system posts a repeat every 33 ms whether or not the window took the one before. Empty when
// a scroll did not move the list.
std::optional<Scrolled> scrollAsOperator(TileListView* view) {
  Scrolled out;
  QScrollBar* bar = view->verticalScrollBar();
  bar->setValue(bar->minimum());
  QCoreApplication::processEvents();
  out.wheel = zelmo::bench::wheelSteps(
      view,
      [] {
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
      },
      150);
  if (bar->value() == bar->minimum()) return std::nullopt;
  view->setFocus(Qt::OtherFocusReason);
  for (const Qt::Key key : {Qt::Key_PageDown, Qt::Key_Down}) {
    view->setCurrentIndex(view->model()->index(0, 0));
    bar->setValue(bar->minimum());
    test::settle();
    PauseProbe probe;
    QElapsedTimer held;
    held.start();
    probe.start();
    for (int posted = 0; held.elapsed() < 2000;) {
      for (const int owed = int(held.elapsed() / 33) + 1; posted < owed; ++posted)
        QCoreApplication::postEvent(view, new QKeyEvent(QEvent::KeyPress, key, Qt::NoModifier, QString(), posted > 0));
      QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    runFor(300);  // what the window still had queued
    (key == Qt::Key_PageDown ? out.pageDown : out.arrowDown).take(probe);
    if (view->currentIndex().row() <= 0) return std::nullopt;
  }
  return out;
}

// The floor of the Groups page's scrolling: the same tiles painted by the same painter from
// looks worked out beforehand, which follow nothing.
class FixedGroupTiles : public TileSource {
 public:
  FixedGroupTiles(ZelmoController* c, const QStringList& ids) {
    m_looks.reserve(std::size_t(ids.size()));
    for (const QString& id : ids) {
      const StateMap s = c->model().getGroupStatusProvider(id)->state();
      m_looks.push_back(s ? GroupTileLooks::of(c, c->model().groupData(id), *s) : GroupTileLook{});
    }
  }
  int count() const override { return int(m_looks.size()); }
  QSize wideTileSize() const override { return {GroupTilePainter::kWideWidth, GroupTilePainter::kHeight}; }
  void paint(QPainter& p, const QRectF& face, int row, bool, bool pressed) override {
    GroupTilePainter::paint(p, face, m_looks[std::size_t(row)], pressed);
  }
  bool tappable(int) override { return false; }
  void tap(int, QPointF, QWidget*) override {}
  QString accessibleText(int row) override { return m_looks[std::size_t(row)].name; }

 private:
  std::vector<GroupTileLook> m_looks;
};

// The JSON text of the 20,000-point site's point list, as the controller sends it.
double g_wireText20k = 0;
// The runs of each measure.
// The Groups page scrolled as the operator scrolls it, and its floor: wall clock and UI thread.
std::vector<Scrolled> g_groupsScrolled, g_floorScrolled;
std::vector<double> g_groupsPushScrollCpu;
// One figure of one kind of scroll, a value each run.
std::vector<double> eachRun(const std::vector<Scrolled>& runs, Longest Scrolled::*scroll, double Longest::*figure) {
  std::vector<double> out;
  for (const Scrolled& s : runs) out.push_back(s.*scroll.*figure);
  return out;
}
std::vector<double> g_pause20k, g_pause100k, g_pointCost, g_wirePoint, g_groupsOpen, g_groupsReread, g_groupsScroll,
    g_residentPoint, g_groupsPushScroll, g_mainPause, g_homeDrawn, g_pushPause, g_appResident, g_appHeap,
    g_mainPauseCpu, g_pushPauseCpu, g_appResidentVisited, g_visitedShare, g_windowLogin, g_appHeapVisited;
// The median of `runs` for a counter.
double medianOf(const std::vector<double>& runs) { return RatioReporter::median(runs).value_or(0); }
std::unique_ptr<ThreadedSite> g_site100k;
std::optional<Loaded> g_loaded100k;
std::optional<Shown> g_shown;

void BM_LoadPause20000(benchmark::State& state) {
  std::vector<double> pauses, costs, wires, residents;
  for (auto _ : state) {
    state.PauseTiming();
    rsys().setCurrent(nullptr);
    // Sites of their own each run: the simulators, in this process, would otherwise let go of
    // the sessions of the run before while the next one is measured.
    ThreadedSite small(benchAddress(71), 50), large(benchAddress(72), 20000);
    if (!small.started() || !large.started()) return state.SkipWithError("the simulated sites did not start");
    test::settle();
    auto base = load(small);
    state.ResumeTiming();
    auto loaded = load(large);
    state.PauseTiming();
    if (!base || !loaded || loaded->points != 20000) return state.SkipWithError("the sites did not load");
    pauses.push_back(loaded->longestPauseMs);
    costs.push_back((loaded->heapHeld - base->heapHeld) / double(loaded->points - base->points));
    wires.push_back(g_wireText20k / loaded->points);
    residents.push_back((loaded->residentHeld - base->residentHeld) / double(loaded->points - base->points));
    rsys().setCurrent(nullptr);
    state.ResumeTiming();
  }
  state.counters["longest_pause_ms"] = medianOf(pauses);
  state.counters["bytes_a_point"] = medianOf(costs);
  state.counters["wire_bytes_a_point"] = medianOf(wires);
  state.counters["resident_bytes_a_point"] = medianOf(residents);
  g_pause20k = pauses;
  g_pointCost = costs;
  g_wirePoint = wires;
  g_residentPoint = residents;
}

void BM_LoadPause100000(benchmark::State& state) {
  g_site100k = std::make_unique<ThreadedSite>(benchAddress(73), 100000);
  if (!g_site100k->started()) return state.SkipWithError("the simulated site did not start");
  std::vector<double> pauses;
  for (auto _ : state) {
    rsys().setCurrent(nullptr);
    g_loaded100k.reset();
    g_loaded100k = load(*g_site100k);
    if (!g_loaded100k || g_loaded100k->points != 100000) return state.SkipWithError("the site did not load");
    pauses.push_back(g_loaded100k->longestPauseMs);
  }
  state.counters["longest_pause_ms"] = medianOf(pauses);
  g_pause100k = pauses;
}

void BM_GroupsPage10000(benchmark::State& state) {
  if (!g_loaded100k) return state.SkipWithError("the 100,000-point site is not loaded");
  auto root = test::shownRoot({1280, 720});
  std::vector<double> opens, rereads, scrolls, pushScrolls;
  int tiles = 0, pushesTaken = 0;
  for (auto _ : state) {
    double scroll = 0;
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
    opens.push_back(double(clock.elapsed()));
    // The read's reply is taken in and followed by the tiles on screen.
    PauseProbe probe;
    probe.start();
    while (screen->phase() == GroupScreen::Phase::Loading) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    rereads.push_back(probe.stop());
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
    // The same scroll while the controller pushes: a step of the simulation every 40 steps,
    // as a scroll through the page meets the bursts it sends every three seconds.
    bar->setValue(bar->minimum());
    QCoreApplication::processEvents();
    PushCounter pushes(g_loaded100k->conn.get());
    int steps = 0, ticks = 0;
    PauseProbe whole;
    whole.start();
    for (int v = bar->minimum(); v <= bar->maximum(); v += std::max(1, bar->pageStep() / 2), ++steps) {
      if (steps % 40 == 0) {
        g_site100k->tick();
        ++ticks;
      }
      bar->setValue(v);
      QCoreApplication::processEvents();
      QCoreApplication::processEvents();
    }
    // The last bursts are taken in and followed by the tiles in sight.
    runUntil([&] { return pushes.count() >= ticks; }, 60000);
    runFor(500);
    scrolls.push_back(scroll);
    const double pushScroll = whole.stop();
    pushesTaken = pushes.count();
    if (pushesTaken > 0) {
      pushScrolls.push_back(pushScroll);
      g_groupsPushScrollCpu.push_back(whole.cpu());
    }
    // As the operator scrolls it: the wheel and held keys, from the top.
    const auto scrolled = scrollAsOperator(screen->list());
    if (!scrolled) return state.SkipWithError("the Groups page did not scroll with the wheel or keys");
    g_groupsScrolled.push_back(*scrolled);
    // The floor: the same tiles, painted from looks worked out beforehand.
    auto* floor = new TileListView(new FixedGroupTiles(rsys().current(), screen->tileIds()));
    root->setScreen(floor);
    test::settle();
    floor->repaint();
    const auto floorScrolled = scrollAsOperator(floor);
    if (!floorScrolled) return state.SkipWithError("the floor's list did not scroll");
    g_floorScrolled.push_back(*floorScrolled);
    root->setScreen(nullptr);
    test::settle();
  }
  state.counters["tiles"] = tiles;
  state.counters["open_ms"] = medianOf(opens);
  state.counters["longest_reread_pause_ms"] = medianOf(rereads);
  state.counters["longest_scroll_step_ms"] = medianOf(scrolls);
  state.counters["longest_pause_scrolled_with_pushes_ms"] = medianOf(pushScrolls);
  state.counters["pushes"] = pushesTaken;
  if (tiles < 10000) return state.SkipWithError("fewer than 10,000 tiles");
  g_groupsOpen = opens;
  g_groupsReread = rereads;
  g_groupsScroll = scrolls;
  g_groupsPushScroll = pushScrolls;
}

// The home page shown at 20,000 and at 50 points: the memory a point costs in the running
// application, the pages and every holder they keep with the model.
void BM_AppMemory20000(benchmark::State& state) {
  SimProgram small(74, 50), large(75, 20000);
  if (!small.started() || !large.started()) return state.SkipWithError("the simulated sites did not start");
  std::vector<double> residents, heaps, visited, visitedHeaps, shares;
  for (auto _ : state) {
    state.PauseTiming();
    close(g_shown);
    // Once for what the first window of the process makes for good (fonts, icons, words), the
    // pages of the system menu included.
    auto warm = showHome(small);
    if (!warm || !visitSettings(*warm)) return state.SkipWithError("the settings pages did not open");
    close(warm);
    auto base = showHome(small);
    if (!base) return state.SkipWithError("the home page did not show");
    const double baseResident = base->residentHeld, baseHeap = base->heapHeld, basePoints = base->points;
    const auto baseVisited = visitSettings(*base);
    close(base);
    state.ResumeTiming();
    auto shown = showHome(large);
    state.PauseTiming();
    if (!shown || shown->points != 20000) return state.SkipWithError("the home page did not show");
    const double points = shown->points - basePoints;
    residents.push_back((shown->residentHeld - baseResident) / points);
    heaps.push_back((shown->heapHeld - baseHeap) / points);
    const auto shownVisited = visitSettings(*shown);
    if (!baseVisited || !shownVisited) return state.SkipWithError("the settings pages did not open");
    visited.push_back((shownVisited->resident - baseVisited->resident) / points);
    visitedHeaps.push_back((shownVisited->heap - baseVisited->heap) / points);
    shares.push_back(visited.back() / residents.back());
    close(shown);
    state.ResumeTiming();
  }
  state.counters["resident_bytes_a_point"] = medianOf(residents);
  state.counters["heap_bytes_a_point"] = medianOf(heaps);
  state.counters["resident_bytes_a_point_pages_visited"] = medianOf(visited);
  g_appResident = residents;
  g_appHeap = heaps;
  g_appResidentVisited = visited;
  g_appHeapVisited = visitedHeaps;
  g_visitedShare = shares;
}

// The login of the 100,000-point site through the login page, to the home page drawn and
// settled; the application stays shown for the pushes that follow. The site is the one of the
// runs before, served from this process (the simulator program, stepping every three seconds,
// takes minutes to send 100,000 points on a busy machine).
void BM_MainPage100000(benchmark::State& state) {
  if (!g_site100k) g_site100k = std::make_unique<ThreadedSite>(benchAddress(73), 100000);
  if (!g_site100k->started()) return state.SkipWithError("the 100,000-point site did not start");
  std::vector<double> pauses, drawns, logins;
  for (auto _ : state) {
    // One connection at a time: every logged-in session takes the site's pushes.
    rsys().setCurrent(nullptr);
    g_loaded100k.reset();
    close(g_shown);
    g_shown = showHome(*g_site100k);
    if (!g_shown || g_shown->points != 100000) return state.SkipWithError("the home page did not show");
    pauses.push_back(g_shown->mainPauseMs);
    g_mainPauseCpu.push_back(g_shown->mainPauseCpuMs);
    drawns.push_back(g_shown->homeDrawnMs);
    logins.push_back(g_shown->loginPauseMs);
    g_windowLogin.push_back(g_shown->windowStopMs);
  }
  state.counters["longest_pause_ms"] = medianOf(pauses);
  state.counters["home_drawn_ms"] = medianOf(drawns);
  state.counters["longest_login_pause_ms"] = medianOf(logins);
  state.counters["longest_window_stop_ms"] = medianOf(g_windowLogin);
  g_mainPause = pauses;
  g_homeDrawn = drawns;
}

// Five steps of the simulation at 100,000 points with the home page shown: the longest pause
// while each burst of pushes (some 20,000 changes) is taken in and applied.
void BM_PushBursts100000(benchmark::State& state) {
  if (!g_shown) return state.SkipWithError("the home page of the 100,000-point site is not shown");
  std::vector<double> pauses;
  int taken = 0;
  for (auto _ : state) {
    const auto bursts = zelmo::bench::pushBursts(*g_site100k, rsys().current(), 5, 300000, &taken);
    if (!bursts) return state.SkipWithError("no push came");
    pauses.push_back(bursts->wall);
    g_pushPauseCpu.push_back(bursts->cpu);
  }
  state.counters["longest_pause_ms"] = medianOf(pauses);
  state.counters["bursts"] = taken;
  g_pushPause = pauses;
}
}  // namespace

int main(int argc, char** argv) {
  BenchProcess process(argc, argv, "bench-site-load", benchAddress(70));
  if (!process.loaded()) return 1;
  zelmo::bench::patientLink();
  g_wireText20k = double(bj::serialize(sim::SiteModel::generated(20000).at("points")).size());
  benchmark::RegisterBenchmark("LoadPause/20000", BM_LoadPause20000)
      ->Unit(benchmark::kMillisecond)
      ->Iterations(bench::kRuns);
  benchmark::RegisterBenchmark("LoadPause/100000", BM_LoadPause100000)
      ->Unit(benchmark::kMillisecond)
      ->Iterations(bench::kRuns);
  benchmark::RegisterBenchmark("GroupsPage/10000", BM_GroupsPage10000)
      ->Unit(benchmark::kMillisecond)
      ->Iterations(bench::kRuns);
  benchmark::RegisterBenchmark("AppMemory/20000", BM_AppMemory20000)
      ->Unit(benchmark::kMillisecond)
      ->Iterations(bench::kRuns);
  benchmark::RegisterBenchmark("MainPage/100000", BM_MainPage100000)
      ->Unit(benchmark::kMillisecond)
      ->Iterations(bench::kRuns);
  benchmark::RegisterBenchmark("PushBursts/100000", BM_PushBursts100000)
      ->Unit(benchmark::kMillisecond)
      ->Iterations(bench::kRuns);
  process.run(argc, argv);
  const std::size_t runs = bench::kRuns;
  RatioReporter::atMost("longest event-loop pause while 20,000 points load, ms", g_pause20k, 100, runs);
  RatioReporter::atMost("longest event-loop pause while 100,000 points load, ms", g_pause100k, 250, runs);
  RatioReporter::atMost("memory a point costs, bytes", g_pointCost, 1536, runs);
  RatioReporter::figure("point list wire text a point, bytes", g_wirePoint);
  RatioReporter::figure("resident memory a point costs, bytes", g_residentPoint);
  RatioReporter::atMost("Groups page of 10,000 tiles, open, ms", g_groupsOpen, 500, runs);
  RatioReporter::atMost("Groups page of 10,000 tiles, longest scroll step, ms", g_groupsScroll, 50, runs);
  RatioReporter::figure("Groups page of 10,000 tiles, longest pause while read again, ms", g_groupsReread);
  RatioReporter::figure("Groups page of 10,000 tiles scrolled with pushes, longest pause, ms", g_groupsPushScroll);
  // The operator's scrolls in the UI thread's own time: the simulator's thread, which works out
  // its steps of 100,000 points on the same CPU, does not count.
  RatioReporter::atMost("Groups page of 10,000 tiles, 150 wheel notches, longest step, UI thread's time, ms",
                        eachRun(g_groupsScrolled, &Scrolled::wheel, &Longest::cpu), 50, runs);
  RatioReporter::atMost("Groups page of 10,000 tiles, Page Down held 2 s, longest pause, UI thread's time, ms",
                        eachRun(g_groupsScrolled, &Scrolled::pageDown, &Longest::cpu), 50, runs);
  RatioReporter::atMost("Groups page of 10,000 tiles, down arrow held 2 s, longest pause, UI thread's time, ms",
                        eachRun(g_groupsScrolled, &Scrolled::arrowDown, &Longest::cpu), 50, runs);
  RatioReporter::atMost(
      "Groups page of 10,000 tiles scrolled with a push burst every 40 steps, longest pause, UI thread's time, ms",
      g_groupsPushScrollCpu, 50, runs);
  RatioReporter::figure("Groups page wheel notches, longest step on the wall clock, ms",
                        eachRun(g_groupsScrolled, &Scrolled::wheel, &Longest::wall));
  RatioReporter::figure("Groups page Page Down held, longest pause on the wall clock, ms",
                        eachRun(g_groupsScrolled, &Scrolled::pageDown, &Longest::wall));
  RatioReporter::figure("Groups page down arrow held, longest pause on the wall clock, ms",
                        eachRun(g_groupsScrolled, &Scrolled::arrowDown, &Longest::wall));
  RatioReporter::figure("floor: the same tiles from looks worked out beforehand, wheel notches, UI thread's time, ms",
                        eachRun(g_floorScrolled, &Scrolled::wheel, &Longest::cpu));
  RatioReporter::figure("floor: the same tiles, Page Down held 2 s, UI thread's time, ms",
                        eachRun(g_floorScrolled, &Scrolled::pageDown, &Longest::cpu));
  RatioReporter::figure("floor: the same tiles, down arrow held 2 s, UI thread's time, ms",
                        eachRun(g_floorScrolled, &Scrolled::arrowDown, &Longest::cpu));
  RatioReporter::figure("floor: the same tiles, wheel notches, wall clock, ms",
                        eachRun(g_floorScrolled, &Scrolled::wheel, &Longest::wall));
  RatioReporter::atMost("main page after a log-in at 100,000 points, longest pause, ms", g_mainPause, 100, runs);
  RatioReporter::figure("main page after a log-in, the same in the UI thread's own time, ms", g_mainPauseCpu);
  RatioReporter::figure("home page drawn after Log in at 100,000 points, ms", g_homeDrawn);
  RatioReporter::atMost(
      "log-in at 100,000 points through the window, Log in to home page settled, longest stop a 20 ms "
      "ping feels, ms",
      g_windowLogin, 250, runs);
  RatioReporter::atMost("push bursts at 100,000 points, home page shown, longest pause, ms", g_pushPause, 50, runs);
  RatioReporter::figure("push bursts, the same in the UI thread's own time, ms", g_pushPauseCpu);
  RatioReporter::atMost("resident memory a point, home page shown, bytes", g_appResident, 1536, runs);
  RatioReporter::figure("heap a point, home page shown, bytes", g_appHeap);
  RatioReporter::figure("resident memory a point, every settings page visited and left, bytes", g_appResidentVisited);
  RatioReporter::figure("heap a point, every settings page visited and left, bytes", g_appHeapVisited);
  RatioReporter::atMost("resident memory a point, every settings page visited and left, against the home page shown",
                        g_visitedShare, 1.10, runs);
  benchmark::Shutdown();
  close(g_shown);
  rsys().setCurrent(nullptr);
  g_loaded100k.reset();
  g_site100k.reset();
  return 0;
}
