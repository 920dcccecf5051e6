// The settings lists of every point and every group of a large site, as the administrator
// meets them in the application, against the simulator's generated sites (one group per ten
// points) served from a thread of their own over real websockets on loopback:
//   - the device settings list at 20,000 points: the longest pause of the event loop from the
//     page's making to its first painted rows (goal: 100 ms), and the longest mouse-wheel
//     notch over the list, at ten places from its top to its end, each painted as the
//     window paints a scroll (goal: 16 ms); then the name of its last row but one typed into
//     the list, the longest pause of a key (goal: 50 ms);
//   - the group settings list at 10,000 groups (the 100,000-point site): the same, its
//     opening taking the reads of the groups and of the point list that the page makes;
//   - the group editor of a group of 500 members at 100,000 points, opened from that list,
//     and its "Select devices" sheet opened from the editor: the longest pause of each
//     opening to its painted rows (goal: 100 ms) and the heap each keeps (goal: 5 MB);
//   - the favourites at 100,000 points (every point, every group of 10,000, a heart each): the
//     longest pause from the page's making to its painted rows (goal: 100 ms), beside its floor,
//     a list of as many rows with the same look whose texts are made from the row's number
//     (nothing read); then a name 20,000 rows down typed into the device list from its top
//     (goal: 50 ms a key) and Page Down held (goal: 100 ms);
//   - the account editor's "Select devices" sheet at 100,000 points, opened from a new "User"
//     account: the longest pause of its opening (goal: 100 ms) beside the same floor, and of a
//     tick (goal: 100 ms), after which the editor shows every point with its tick;
//   - the schedule editor of a new program at 100,000 points (70,000 of them operated) and the
//     changeover editor of a new program (10,000 air-conditioning units): the longest pause of
//     the editor's opening, of its sheet's opening and of a tick in the sheet (goal: 100 ms each).
// The pauses are the UI thread's own time (CPU time) between two turns of its event loop, so
// that other programs on the shared machine do not count (as in bench_site_pickers); the
// wall-clock pauses of the same runs, the simulator thread sharing the one CPU, are figures
// beside them. Each list is opened and scrolled three times (`bench::kRuns`) on one loaded site;
// each goal line gives the median of the three and the runs.
#include <QApplication>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QWheelEvent>
#include <optional>
#include <string>
#include <tuple>

#include "ZelmoLib/api/model_reads.h"
#include "ZelmoPage/global_access.h"
#include "ZelmoPage/interlock/changeover_page.h"
#include "ZelmoPage/schedules/modify_schedule_page.h"
#include "ZelmoPage/settings/device_settings_page.h"
#include "ZelmoPage/settings/favourite_settings_page.h"
#include "ZelmoPage/settings/group_settings_page.h"
#include "ZelmoPage/settings/modify_group_settings_page.h"
#include "ZelmoPage/settings/modify_user_page.h"
#include "ZelmoPage/settings/user_admin_page.h"
#include "ZelmoWidget/kit/entry_list.h"
#include "ZelmoWidget/kit/lists.h"
#include "ZelmoWidget/kit/panels.h"
#include "ZelmoWidget/kit/zelmo_style.h"
#include "frame_support.h"
#include "ratio_reporter.h"
#include "site_harness.h"
#include "support/loopback.h"
#include "support/page_driver.h"
#include "support/test_support.h"

using namespace zelmo;
using zelmo::bench::BenchProcess;
using zelmo::bench::PauseProbe;
using zelmo::bench::ThreadedSite;

namespace {
// 127.B.41.n: this benchmark's block.
QHostAddress benchAddress(int n) { return zelmo::test::loopbackAddress(41, n); }

// The runs of each measure.
struct Runs {
  std::vector<double> longestPause, longestPauseWall, openTime, longestNotch, longestNotchWall, longestKey, longestHeld;
};
Runs g_devices, g_groups;
// The group editor and its device sheet: the longest pause of each opening (UI thread's time
// and wall clock) and the heap each added, MB.
struct EditorRuns {
  std::vector<double> editorPause, editorPauseWall, editorHeap, sheetPause, sheetPauseWall, sheetHeap;
};
EditorRuns g_editor;
// The favourites: the longest pause of each opening (UI thread's time and wall clock), its
// floor's, and the longest key of a name typed and of Page Down held.
struct FavouriteRuns {
  std::vector<double> pause, pauseWall, floorPause, floorPauseWall, longestKey, longestHeld;
};
FavouriteRuns g_favourites;
// The account editor's device sheet: the longest pause of each opening, its floor's, and of a
// tick.
struct AccountSheetRuns {
  std::vector<double> pause, floorPause, tick;
};
AccountSheetRuns g_accountSheet;
// An editor with a sheet of choices (the schedule editor's targets, the changeover's members):
// the longest pause of the editor's opening, of its sheet's and of a tick in the sheet.
struct ChoiceSheetRuns {
  std::vector<double> editorPause, sheetPause, tick;
};
ChoiceSheetRuns g_scheduleEditor, g_changeoverSheet;

struct Measured {
  double longestPause = 0;  // while the page opened, UI thread's time
  double longestPauseWall = 0;
  double openTime = 0;      // to its first painted rows
  double longestNotch = 0;  // of the wheel notches, UI thread's time
  double longestNotchWall = 0;
  double longestKey = 0;   // of the keys of a name typed, UI thread's time
  double longestHeld = 0;  // while Page Down is held, UI thread's time
};

// One notch of the mouse wheel down at `at` of `w`, taken by the first widget from `w` up that
// takes it, as the application passes on a wheel from the window system (a wheel sent by the
// program stays with its receiver).
void wheelNotch(QWidget* w, QPoint at) {
  const QPointF global = w->mapToGlobal(QPointF(at));
  for (; w; w = w->parentWidget()) {
    QWheelEvent wheel(w->mapFromGlobal(global), global, QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    const bool taken = QApplication::sendEvent(w, &wheel);
    if ((taken && wheel.isAccepted()) || w->isWindow()) return;
  }
}

// What a running application has done before the administrator opens a list: its fonts
// loaded and a page with text painted.
void warmUp(RootView& root) {
  root.setScreen(ZelmoStyle::text(QStringLiteral("dev_settings"), ZelmoStyle::title));
  test::settle();
  root.repaint();
  root.setScreen(nullptr);
  test::settle();
}

// Logs in to `site`; false when it fails.
bool logIn(ThreadedSite& site, std::shared_ptr<ZelmoController>& conn) {
  conn = site.connection();
  rsys().setCurrent(conn);
  const bool ok = test::await(conn->login(fixtures::SimulatedSite::kAdmin, fixtures::SimulatedSite::kAdminPassword));
  test::settle();
  return ok;
}

// Shows `page` as the system menu opens it and waits for its list of `rows` rows to be
// painted (`ready` says when the page has what it lists); then scrolls its side menu one
// wheel notch at ten places, and types `typed` into the list from its top, which must go to a
// row of that text. Empty when the list did not show or the name was not found.
template <class Ready>
std::optional<Measured> openAndScroll(RootView& root, ZelmoPage* page, const QString& listName, int rows, Ready ready,
                                      const QString& typed = {}) {
  Measured m;
  PauseProbe probe;
  QElapsedTimer clock;
  probe.start();
  clock.start();
  root.setScreen(page);
  EntryList* list = nullptr;
  QScrollArea* scroll = nullptr;
  // Shown: the rows in the side menu, laid out (the menu scrolls them).
  // (what the page has read first: looking for the list costs a walk of the page's children)
  while (!ready() || !(list = page->findChild<EntryList*>(listName)) || !list->isVisible() ||
         !(scroll = page->findChild<QScrollArea*>(QStringLiteral("sideMenuScroll"))) ||
         scroll->verticalScrollBar()->maximum() <= 0) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    if (clock.elapsed() > 600000) {
      qWarning() << "the list did not show";
      return std::nullopt;
    }
  }
  root.repaint();
  m.openTime = double(clock.elapsed());
  m.longestPauseWall = probe.stop();
  m.longestPause = probe.cpu();
  if (list->keys().size() != rows) {
    qWarning() << "rows listed:" << list->keys().size();
    return std::nullopt;
  }
  QScrollBar* bar = scroll->verticalScrollBar();
  QWidget* over = list->view()->viewport();
  for (int place = 0; place < 10; ++place) {
    bar->setValue(bar->minimum() + (bar->maximum() - bar->minimum()) * place / 10);
    QCoreApplication::processEvents();
    const int before = bar->value();
    // One notch down, over the list, as the mouse wheel sends it.
    const QPoint at = over->mapFromGlobal(scroll->viewport()->mapToGlobal(scroll->viewport()->rect().center()));
    probe.start();
    wheelNotch(over, at);
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    m.longestNotchWall = std::max(m.longestNotchWall, probe.stop());
    m.longestNotch = std::max(m.longestNotch, probe.cpu());
    if (bar->value() == before) {
      qWarning() << "the notch did not scroll at" << before << "of" << bar->maximum();
      return std::nullopt;
    }
  }
  if (typed.isEmpty()) return m;
  list->focusRow(0);
  QCoreApplication::processEvents();
  for (const QChar c : typed) {
    probe.start();
    QTest::keyClick(list->view(), c.toLatin1());
    QCoreApplication::processEvents();
    probe.stop();
    m.longestKey = std::max(m.longestKey, probe.cpu());
  }
  if (list->row(list->view()->currentIndex().row()).label != typed) {
    qWarning() << "typed" << typed << "found" << list->row(list->view()->currentIndex().row()).label;
    return std::nullopt;
  }
  // Page Down held for two seconds from the top: the window system queues a repeat every 33 ms
  // whether or not the window took the last one.
  list->focusRow(0);
  QCoreApplication::processEvents();
  QElapsedTimer held;
  held.start();
  probe.start();
  for (int posted = 0; held.elapsed() < 2000;) {
    for (const int owed = int(held.elapsed() / 33) + 1; posted < owed; ++posted)
      QCoreApplication::postEvent(
          list->view(), new QKeyEvent(QEvent::KeyPress, Qt::Key_PageDown, Qt::NoModifier, QString(), posted > 0));
    QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
  }
  bench::runFor(300);  // what the window still had queued
  probe.stop();
  m.longestHeld = probe.cpu();
  if (list->view()->currentIndex().row() <= 0) {
    qWarning() << "Page Down held did not move";
    return std::nullopt;
  }
  return m;
}

// Opens and scrolls a list with `open` (an openAndScroll) `state`'s iterations over, the page
// closed after each; sets the counters (the medians) and gives the runs of each measure. Empty,
// and `state` skipped with `failure`, when the list did not show or scroll.
template <class Open>
std::optional<Runs> runsOf(benchmark::State& state, RootView& root, const char* failure, Open open) {
  Runs runs;
  for (auto _ : state) {
    const auto m = open();
    if (!m) {
      state.SkipWithError(failure);
      return std::nullopt;
    }
    runs.longestPause.push_back(m->longestPause);
    runs.longestPauseWall.push_back(m->longestPauseWall);
    runs.longestNotchWall.push_back(m->longestNotchWall);
    runs.openTime.push_back(m->openTime);
    runs.longestNotch.push_back(m->longestNotch);
    runs.longestKey.push_back(m->longestKey);
    runs.longestHeld.push_back(m->longestHeld);
    root.setScreen(nullptr);
    test::settle();
  }
  state.counters["open_pause_ms"] = RatioReporter::median(runs.longestPause).value_or(0);
  state.counters["open_ms"] = RatioReporter::median(runs.openTime).value_or(0);
  state.counters["longest_notch_ms"] = RatioReporter::median(runs.longestNotch).value_or(0);
  return runs;
}

void BM_DeviceSettings20000(benchmark::State& state) {
  ThreadedSite site(benchAddress(2), 20000);
  std::shared_ptr<ZelmoController> conn;
  if (!site.started() || !logIn(site, conn)) return state.SkipWithError("the site did not load");
  auto root = test::shownRoot({1280, 720});
  warmUp(*root);
  const auto runs = runsOf(state, *root, "the device settings list did not show or scroll", [&] {
    return openAndScroll(
        *root, new DeviceSettingsPage, QStringLiteral("pointList"), 20000, [] { return true; },
        QStringLiteral("Rgbw 19999"));
  });
  if (!runs) return;
  g_devices = *runs;
  rsys().setCurrent(nullptr);
}

void BM_GroupSettings10000(benchmark::State& state) {
  ThreadedSite site(benchAddress(3), 100000);
  std::shared_ptr<ZelmoController> conn;
  if (!site.started() || !logIn(site, conn)) return state.SkipWithError("the site did not load");
  const int groups = int(conn->model().groupIdList().size());
  if (groups < 10000) return state.SkipWithError("fewer than 10,000 groups");
  auto root = test::shownRoot({1280, 720});
  warmUp(*root);
  const auto runs = runsOf(state, *root, "the group settings list did not show or scroll", [&] {
    auto* page = new GroupSettingsPage;
    return openAndScroll(*root, page, QStringLiteral("groupRows"), groups, [page] {
      return page->pointListLoaded.value() && page->groupLoad.value() == settings::LoadState::Done;
    });
  });
  if (!runs) return;
  g_groups = *runs;
  rsys().setCurrent(nullptr);
}
// The generated site of 100,000 points with one group more: 500 members spread over the whole
// point list, its temperature target one of them.
boost::json::object siteWithLargeGroup() {
  boost::json::object site = sim::SiteModel::generated(100000);
  boost::json::array members;
  for (int i = 0; i < 500; ++i)
    members.push_back(boost::json::string(QStringLiteral("p%1").arg(i * 200 + 1).toStdString()));
  site["groups"].as_object()["grpLarge"] = boost::json::object{
      {"name", "Whole site"}, {"icon", ""}, {"mp", std::move(members)}, {"temp_targ", "p1"}, {"value_targ", nullptr}};
  return site;
}

void BM_GroupEditor500(benchmark::State& state) {
  ThreadedSite site(benchAddress(4), siteWithLargeGroup());
  std::shared_ptr<ZelmoController> conn;
  if (!site.started() || !logIn(site, conn)) return state.SkipWithError("the site did not load");
  auto root = test::shownRoot({1280, 720});
  warmUp(*root);
  auto* list = new GroupSettingsPage;
  root->setScreen(list);
  if (!bench::runUntil([&] {
        return list->pointListLoaded.value() && list->groupLoad.value() == settings::LoadState::Done &&
               list->findChild<EntryList*>(QStringLiteral("groupRows"));
      }))
    return state.SkipWithError("the group list did not show");
  test::settle();
  EditorRuns runs;
  for (auto _ : state) {
    PauseProbe probe;
    double heap = bench::heapInUse();
    probe.start();
    list->openEditor(QStringLiteral("grpLarge"));
    EntryList* members = nullptr;
    if (!bench::runUntil([&] {
          auto* editor = list->findChild<ModifyGroupSettingsPage*>();
          return editor && (members = editor->findChild<EntryList*>(QStringLiteral("memberRows"))) &&
                 members->isVisible();
        }))
      return state.SkipWithError("the editor did not show its members");
    root->repaint();
    runs.editorPauseWall.push_back(probe.stop());
    runs.editorPause.push_back(probe.cpu());
    if (members->keys().size() != 500) return state.SkipWithError("the editor does not list 500 members");
    const double editorHeap = bench::heapInUse();
    runs.editorHeap.push_back((editorHeap - heap) / 1e6);
    auto* editor = list->findChild<ModifyGroupSettingsPage*>();
    probe.start();
    test::namedButton(editor, QStringLiteral("addMembers"))->click();
    MultiSelection* sheet = nullptr;
    if (!bench::runUntil([&] {
          return (sheet = root->findChild<MultiSelection*>(QStringLiteral("memberSheet"))) && sheet->isVisible() &&
                 sheet->view()->height() > 0;
        }))
      return state.SkipWithError("the device sheet did not show");
    root->repaint();
    runs.sheetPauseWall.push_back(probe.stop());
    runs.sheetPause.push_back(probe.cpu());
    runs.sheetHeap.push_back((bench::heapInUse() - editorHeap) / 1e6);
    if (sheet->view()->model()->rowCount() != 100000) return state.SkipWithError("the sheet does not list every point");
    test::clickNamed(root.get(), QStringLiteral("sheetClose"));
    test::settle();
    rsys().popPage();
    test::settle();
  }
  state.counters["editor_pause_ms"] = RatioReporter::median(runs.editorPause).value_or(0);
  state.counters["sheet_pause_ms"] = RatioReporter::median(runs.sheetPause).value_or(0);
  g_editor = runs;
  root->setScreen(nullptr);
  test::settle();
  rsys().setCurrent(nullptr);
}

// Runs `show` and the event loop until the list `shown()` gives stands painted; the longest
// pause from `show` on, UI thread's time and wall clock, and the list; none when it did not
// show.
template <class Show, class Shown>
std::optional<std::tuple<double, double, MultiSelection*>> openedPause(RootView& root, Show show, Shown shown) {
  PauseProbe probe;
  probe.start();
  show();
  MultiSelection* list = nullptr;
  if (!bench::runUntil([&] { return (list = shown()) && list->isVisible() && list->view()->height() > 0; }))
    return std::nullopt;
  root.repaint();
  const double wall = probe.stop();
  return std::tuple{probe.cpu(), wall, list};
}

// The favourites' floor: a list of as many rows with the same hearts and icon in the same
// sunken frame, each row's text made from its number.
QWidget* favouritesFloor(Observable<SelectionMap>& holder, int rows) {
  CheckRowSource source{.count = rows,
                        .key = [](int row) { return QStringLiteral("p%1").arg(row + 1); },
                        .read = [](int row) -> EntryRow {
                          return {QStringLiteral("Rgbw %1").arg(row + 1), QStringLiteral("assets/icons/question.svg")};
                        },
                        .rowOf =
                            [rows](const QString& key) {
                              const int n = key.mid(1).toInt();
                              return n >= 1 && n <= rows ? n - 1 : -1;
                            }};
  auto* list = new MultiSelection(holder, std::move(source), {.heart = true});
  list->setObjectName(QStringLiteral("floorList"));
  auto* frame = new Frame({list}, {.concave = true, .padding = {4, 4, 4, 4}});
  frame->setWidth(int(1280 * 0.9 / 3) - 16);
  frame->setMaximumHeight(720 - 200);
  return frame;
}

// The favourites' floor of 100,000 rows shown on `root`, then `next` in its place: its longest
// pause, UI thread's time and wall clock; none when it did not show.
std::optional<std::pair<double, double>> floorPause(RootView& root, QWidget* next) {
  Observable<SelectionMap> holder;
  QWidget* floor = nullptr;
  const auto opened = openedPause(
      root, [&] { root.setScreen(floor = favouritesFloor(holder, 100000)); },
      [&floor] { return floor->findChild<MultiSelection*>(QStringLiteral("floorList")); });
  root.setScreen(next);
  test::settle();
  if (!opened) return std::nullopt;
  return std::pair{std::get<0>(*opened), std::get<1>(*opened)};
}

void BM_Favourites100000(benchmark::State& state) {
  ThreadedSite site(benchAddress(5), 100000);
  std::shared_ptr<ZelmoController> conn;
  if (!site.started() || !logIn(site, conn)) return state.SkipWithError("the site did not load");
  auto root = test::shownRoot({1280, 720});
  warmUp(*root);
  const QString typed = QStringLiteral("Rgbw 19999");
  FavouriteRuns runs;
  for (auto _ : state) {
    FavouriteSettingsPage* page = nullptr;
    const auto opened = openedPause(
        *root, [&] { root->setScreen(page = new FavouriteSettingsPage); },
        [&page] { return page->findChild<MultiSelection*>(QStringLiteral("favList:dev")); });
    if (!opened) return state.SkipWithError("the favourites did not show");
    runs.pause.push_back(std::get<0>(*opened));
    runs.pauseWall.push_back(std::get<1>(*opened));
    MultiSelection* list = std::get<2>(*opened);
    if (list->view()->model()->rowCount() != 100000)
      return state.SkipWithError("the favourites do not list every point");
    // A name typed from the top, its last key walking 18,000 rows.
    KitListView* view = list->view();
    view->setFocus(Qt::OtherFocusReason);
    view->setCurrentIndex(view->model()->index(0, 0));
    QCoreApplication::processEvents();
    PauseProbe probe;
    double longestKey = 0;
    for (const QChar c : typed) {
      probe.start();
      QTest::keyClick(view, c.toLatin1());
      QCoreApplication::processEvents();
      probe.stop();
      longestKey = std::max(longestKey, probe.cpu());
    }
    if (view->currentIndex().data().toString() != typed) return state.SkipWithError("the name typed was not found");
    runs.longestKey.push_back(longestKey);
    // Page Down held for two seconds from the top, a repeat queued every 33 ms.
    view->setCurrentIndex(view->model()->index(0, 0));
    QCoreApplication::processEvents();
    QElapsedTimer held;
    held.start();
    probe.start();
    for (int posted = 0; held.elapsed() < 2000;) {
      for (const int owed = int(held.elapsed() / 33) + 1; posted < owed; ++posted)
        QCoreApplication::postEvent(
            view, new QKeyEvent(QEvent::KeyPress, Qt::Key_PageDown, Qt::NoModifier, QString(), posted > 0));
      QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    bench::runFor(300);
    probe.stop();
    runs.longestHeld.push_back(probe.cpu());
    if (view->currentIndex().row() <= 0) return state.SkipWithError("Page Down held did not move");
    root->setScreen(nullptr);
    test::settle();

    const auto floor = floorPause(*root, nullptr);
    if (!floor) return state.SkipWithError("the floor's list did not show");
    runs.floorPause.push_back(floor->first);
    runs.floorPauseWall.push_back(floor->second);
  }
  state.counters["open_pause_ms"] = RatioReporter::median(runs.pause).value_or(0);
  state.counters["floor_pause_ms"] = RatioReporter::median(runs.floorPause).value_or(0);
  g_favourites = runs;
  rsys().setCurrent(nullptr);
}
void BM_AccountSheet100000(benchmark::State& state) {
  ThreadedSite site(benchAddress(6), 100000);
  std::shared_ptr<ZelmoController> conn;
  if (!site.started() || !logIn(site, conn)) return state.SkipWithError("the site did not load");
  auto root = test::shownRoot({1280, 720});
  warmUp(*root);
  auto* users = new UserAdminPage;
  root->setScreen(users);
  if (!bench::runUntil([&] { return users->accountLoad.value() == settings::LoadState::Done; }))
    return state.SkipWithError("the accounts did not load");
  test::settle();
  AccountSheetRuns runs;
  for (auto _ : state) {
    users->openEditor(nullptr);
    ModifyUserPage* editor = nullptr;
    if (!bench::runUntil([&] { return (editor = users->findChild<ModifyUserPage*>()) != nullptr; }))
      return state.SkipWithError("the account editor did not open");
    editor->accountClass.set(QStringLiteral("user"));
    QAbstractButton* add = nullptr;
    if (!bench::runUntil([&] { return (add = test::namedButton(editor, QStringLiteral("addPermitted"))) != nullptr; }))
      return state.SkipWithError("the editor offers no device sheet");
    test::settle();
    const auto opened = openedPause(
        *root, [add] { add->click(); },
        [&root] { return root->findChild<MultiSelection*>(QStringLiteral("permittedSheet")); });
    if (!opened) return state.SkipWithError("the device sheet did not show");
    runs.pause.push_back(std::get<0>(*opened));
    MultiSelection* sheet = std::get<2>(*opened);
    if (sheet->view()->model()->rowCount() != 100000) return state.SkipWithError("the sheet does not list every point");
    PauseProbe probe;
    probe.start();
    sheet->toggle(1);
    QCoreApplication::processEvents();
    root->repaint();
    probe.stop();
    runs.tick.push_back(probe.cpu());
    if (editor->permittedShown.value().size() != 100000) return state.SkipWithError("the tick was not shown");
    test::clickNamed(root.get(), QStringLiteral("sheetClose"));
    test::settle();
    rsys().popPage();
    test::settle();

    const auto floor = floorPause(*root, users);
    if (!floor) return state.SkipWithError("the floor's list did not show");
    runs.floorPause.push_back(floor->first);
  }
  state.counters["open_pause_ms"] = RatioReporter::median(runs.pause).value_or(0);
  state.counters["tick_ms"] = RatioReporter::median(runs.tick).value_or(0);
  g_accountSheet = runs;
  root->setScreen(nullptr);
  test::settle();
  rsys().setCurrent(nullptr);
}

// Pushes the editor `make` gives, waits for `ready` (its sections shown), opens its sheet with
// the button `addName`, which must list `rows` rows, and ticks the sheet's second row; each
// step's longest pause (UI thread's time) goes to `runs`. An error, or empty when done.
template <class Make, class Ready, class Ticked>
std::optional<const char*> editorWithSheet(RootView& root, ChoiceSheetRuns& runs, Make make, Ready ready,
                                           const QString& addName, const QString& sheetName, int rows, Ticked ticked) {
  PauseProbe probe;
  probe.start();
  ZelmoPage* editor = make();
  root.setScreen(editor);
  QAbstractButton* add = nullptr;
  if (!bench::runUntil([&] { return ready(editor) && (add = test::namedButton(editor, addName)) && add->isVisible(); },
                       20000)) {
    return "the editor did not open";
  }
  root.repaint();
  probe.stop();
  runs.editorPause.push_back(probe.cpu());
  test::settle();
  const auto opened = openedPause(
      root, [add] { add->click(); }, [&] { return root.findChild<MultiSelection*>(sheetName); });
  if (!opened) return "the sheet did not show";
  runs.sheetPause.push_back(std::get<0>(*opened));
  MultiSelection* sheet = std::get<2>(*opened);
  if (sheet->view()->model()->rowCount() != rows) return "the sheet does not list every choice";
  test::settle();
  probe.start();
  sheet->toggle(1);
  QCoreApplication::processEvents();
  root.repaint();
  probe.stop();
  runs.tick.push_back(probe.cpu());
  if (!ticked(editor)) return "the tick was not shown";
  test::clickNamed(&root, QStringLiteral("sheetClose"));
  test::settle();
  root.setScreen(nullptr);
  test::settle();
  return std::nullopt;
}

// `editorWithSheet` once an iteration of `state`, each step's median a counter; the runs go to
// `out`. False after an error, which `state` then holds.
template <class Make, class Ready, class Ticked>
bool sheetIterations(benchmark::State& state, RootView& root, ChoiceSheetRuns& out, Make make, Ready ready,
                     const QString& addName, const QString& sheetName, int rows, Ticked ticked) {
  ChoiceSheetRuns runs;
  for (auto _ : state) {
    if (const auto failed = editorWithSheet(root, runs, make, ready, addName, sheetName, rows, ticked)) {
      state.SkipWithError(*failed);
      return false;
    }
  }
  state.counters["editor_pause_ms"] = RatioReporter::median(runs.editorPause).value_or(0);
  state.counters["sheet_pause_ms"] = RatioReporter::median(runs.sheetPause).value_or(0);
  state.counters["tick_ms"] = RatioReporter::median(runs.tick).value_or(0);
  out = runs;
  return true;
}

// The schedule editor of a new program at 100,000 points (the generated site with schedules,
// its points of the types that are operated marked so: 70,000): every operable point, group
// and scene is a target.
void BM_ScheduleEditor100000(benchmark::State& state) {
  boost::json::object withSchedules = sim::SiteModel::generated(100000);
  withSchedules["functions"].as_object()["schedule"] = true;
  for (auto& [id, p] : withSchedules["points"].as_object()) {
    boost::json::object& point = p.as_object();
    const QString type = json::stringOr(point, "type");
    point["op_cap"] =
        type != QLatin1String("Value") && type != QLatin1String("Meter") && type != QLatin1String("Status");
  }
  ThreadedSite site(benchAddress(7), std::move(withSchedules));
  std::shared_ptr<ZelmoController> conn;
  if (!site.started() || !logIn(site, conn)) return state.SkipWithError("the site did not load");
  auto root = test::shownRoot({1280, 720});
  warmUp(*root);
  int targets = 0;
  for (const QString& id : conn->model().pointIdList())
    if (const auto p = conn->model().pointData(id);
        p && json::isTrue(*p, "op_cap") && json::stringOr(*p, "type") != QLatin1String("Refrige"))
      ++targets;
  targets += int(conn->model().groupIdList().size() + conn->model().sceneIdList().size());
  if (!sheetIterations(
          state, *root, g_scheduleEditor, [] { return new ModifySchedulePage(nullptr); },
          [](ZelmoPage* e) {
            return static_cast<ModifySchedulePage*>(e)->load.value() == int(ModifySchedulePage::Load::Done);
          },
          QStringLiteral("addTarget"), QStringLiteral("targetChoices"), targets,
          [](ZelmoPage* e) { return static_cast<ModifySchedulePage*>(e)->targets().size() == 1; }))
    return;
  root->setScreen(nullptr);
  test::settle();
  rsys().setCurrent(nullptr);
}

// A new changeover program at 100,000 points: every air-conditioning unit is a member to be.
void BM_ChangeoverSheet100000(benchmark::State& state) {
  ThreadedSite site(benchAddress(8), 100000);
  std::shared_ptr<ZelmoController> conn;
  if (!site.started() || !logIn(site, conn)) return state.SkipWithError("the site did not load");
  auto root = test::shownRoot({1280, 720});
  warmUp(*root);
  int units = 0;
  for (const QString& id : conn->model().pointIdList())
    if (const auto p = conn->model().pointData(id); p && json::stringOr(*p, "type") == QLatin1String("Ac")) ++units;
  if (!sheetIterations(
          state, *root, g_changeoverSheet, [] { return new ModifyChangeoverPage(nullptr); },
          [](ZelmoPage*) { return true; }, QStringLiteral("addMember"), QStringLiteral("memberChoice"), units,
          [](ZelmoPage* e) { return static_cast<ModifyChangeoverPage*>(e)->members.size() == 1; }))
    return;
  root->setScreen(nullptr);
  test::settle();
  rsys().setCurrent(nullptr);
}
}  // namespace

int main(int argc, char** argv) {
  BenchProcess process(argc, argv, "bench-settings-lists", benchAddress(1));
  if (!process.loaded()) return 1;
  benchmark::RegisterBenchmark("DeviceSettings/20000", BM_DeviceSettings20000)
      ->Unit(benchmark::kMillisecond)
      ->Iterations(bench::kRuns);
  benchmark::RegisterBenchmark("GroupSettings/10000", BM_GroupSettings10000)
      ->Unit(benchmark::kMillisecond)
      ->Iterations(bench::kRuns);
  benchmark::RegisterBenchmark("GroupEditor/500of100000", BM_GroupEditor500)
      ->Unit(benchmark::kMillisecond)
      ->Iterations(bench::kRuns);
  benchmark::RegisterBenchmark("Favourites/100000", BM_Favourites100000)
      ->Unit(benchmark::kMillisecond)
      ->Iterations(bench::kRuns);
  benchmark::RegisterBenchmark("AccountSheet/100000", BM_AccountSheet100000)
      ->Unit(benchmark::kMillisecond)
      ->Iterations(bench::kRuns);
  benchmark::RegisterBenchmark("ScheduleEditor/100000", BM_ScheduleEditor100000)
      ->Unit(benchmark::kMillisecond)
      ->Iterations(bench::kRuns);
  benchmark::RegisterBenchmark("ChangeoverSheet/100000", BM_ChangeoverSheet100000)
      ->Unit(benchmark::kMillisecond)
      ->Iterations(bench::kRuns);
  process.run(argc, argv);
  // The goals and figures of one list, `list` at `size`.
  const auto report = [](const std::string& list, const std::string& size, const Runs& r) {
    const std::size_t runs = bench::kRuns;
    RatioReporter::atMost(list + " opened at " + size + ", longest event-loop pause, ms", r.longestPause, 100, runs);
    RatioReporter::atMost(list + " at " + size + ", one scroll step, ms", r.longestNotch, 16, runs);
    RatioReporter::figure(list + " opened at " + size + ", to its painted rows, ms", r.openTime);
    RatioReporter::figure(list + " opened, longest wall-clock pause, ms", r.longestPauseWall);
    RatioReporter::figure(list + ", longest wall-clock scroll step, ms", r.longestNotchWall);
  };
  report("device settings list", "20,000 points", g_devices);
  RatioReporter::atMost("device settings list at 20,000 points, a name typed, longest pause of a key, ms",
                        g_devices.longestKey, 50, bench::kRuns);
  RatioReporter::atMost("device settings list at 20,000 points, Page Down held 2 s, longest pause, ms",
                        g_devices.longestHeld, 100, bench::kRuns);
  report("group settings list", "10,000 groups", g_groups);
  const std::size_t runs = bench::kRuns;
  RatioReporter::atMost("group editor of 500 members opened at 100,000 points, longest event-loop pause, ms",
                        g_editor.editorPause, 100, bench::kRuns);
  RatioReporter::atMost("group editor of 500 members opened at 100,000 points, heap it added, MB", g_editor.editorHeap,
                        5, runs);
  RatioReporter::atMost("its device sheet opened at 100,000 points, longest event-loop pause, ms", g_editor.sheetPause,
                        100, runs);
  RatioReporter::atMost("its device sheet opened at 100,000 points, heap it added, MB", g_editor.sheetHeap, 5, runs);
  RatioReporter::figure("group editor opened, longest wall-clock pause, ms", g_editor.editorPauseWall);
  RatioReporter::figure("its device sheet opened, longest wall-clock pause, ms", g_editor.sheetPauseWall);
  RatioReporter::atMost("favourites opened at 100,000 points, longest event-loop pause, ms", g_favourites.pause, 100,
                        runs);
  RatioReporter::figure("floor: as many rows with the same look, texts made from the row's number, opened, ms",
                        g_favourites.floorPause);
  RatioReporter::atMost("favourites at 100,000 points, a name 20,000 rows down typed, longest pause of a key, ms",
                        g_favourites.longestKey, 50, runs);
  RatioReporter::atMost("favourites at 100,000 points, Page Down held 2 s, longest pause, ms", g_favourites.longestHeld,
                        100, runs);
  RatioReporter::figure("favourites opened, longest wall-clock pause, ms", g_favourites.pauseWall);
  RatioReporter::figure("floor opened, longest wall-clock pause, ms", g_favourites.floorPauseWall);
  RatioReporter::atMost("account editor's device sheet opened at 100,000 points, longest event-loop pause, ms",
                        g_accountSheet.pause, 100, runs);
  RatioReporter::figure("floor: the same list opened beside it, ms", g_accountSheet.floorPause);
  RatioReporter::atMost("account editor's device sheet at 100,000 points, a tick, longest pause, ms",
                        g_accountSheet.tick, 100, runs);
  const auto choiceSheet = [](const std::string& editor, const std::string& sheet, const ChoiceSheetRuns& r) {
    RatioReporter::atMost(editor + " opened at 100,000 points, longest event-loop pause, ms", r.editorPause, 100,
                          bench::kRuns);
    RatioReporter::atMost(sheet + " opened at 100,000 points, longest event-loop pause, ms", r.sheetPause, 100,
                          bench::kRuns);
    RatioReporter::atMost(sheet + " at 100,000 points, a tick, longest pause, ms", r.tick, 100, bench::kRuns);
  };
  choiceSheet("schedule editor of a new program", "its target sheet", g_scheduleEditor);
  choiceSheet("changeover editor of a new program", "its member sheet", g_changeoverSheet);
  benchmark::Shutdown();
  rsys().setCurrent(nullptr);
  return 0;
}
