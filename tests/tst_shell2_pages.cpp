// The main page, its navigation bar, the home page, the system menu, the password page and
// the version page, driven as a user drives them (clicks, typing) against a fake controller
// on loopback 127.B.13.N while status pushes arrive.
#include "support/test_main.h"
#include <QLabel>
#include <QLineEdit>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTest>

#include "ZelmoPage/equipment/device_operation_page.h"
#include "ZelmoPage/history/history_page.h"
#include "ZelmoPage/shell/home_page.h"
#include "ZelmoWidget/kit/buttons.h"
#include "ZelmoWidget/kit/read_failed_screen.h"
#include "ZelmoPage/shell/password_page.h"
#include "ZelmoPage/shell/system_menu_page.h"
#include "ZelmoPage/shell/version_page.h"
#include "ZelmoWidget/equipment/device_screen.h"
#include "ZelmoWidget/equipment/group_screen.h"
#include "ZelmoWidget/equipment/scene_screen.h"
#include "ZelmoWidget/kit/zelmo_colors.h"
#include "ZelmoWidget/kit/zelmo_page_with_side_menu.h"
#include "ZelmoWidget/shell/active_alerts_strip.h"
#include "ZelmoWidget/shell/shell_controls.h"
#include "ZelmoLib/api/model_reads.h"
#include "ZelmoLib/status/point_status.h"
#include "fixtures/controller_entry.h"
#include "fixtures/simulated_site.h"
#include "a11y_audit.h"
#include "tst_shell2_support.h"

namespace tst_shell2_pages {

using namespace zelmo;
using namespace zelmo::test;
namespace bj = boost::json;

namespace {

// Each test function takes the next loopback address from 10 on.
int g_next = 10;

// QString::split makes a list of one empty string from an empty text. Without the test a row with
// no functions would log in with a function named "", and would not equal an empty list.
QStringList split(const QString& text) { return text.isEmpty() ? QStringList{} : text.split(QLatin1Char(',')); }

// Keeps the page's own order, so a comparison with the expected keys also checks the order of the
// entries.
QStringList entryKeys(SystemPage* page) {
  QStringList keys;
  for (const auto& e : page->entries()) keys << e.key;
  return keys;
}

// Without pageNo the tests find the home tab open. A number picks the first tab by its place in
// the bar: 3 is the system menu when the bar is home, group, scene, sys. The tests never delete
// the returned page.
MainPage* showMain(RootView* root, int pageNo = -1) {
  auto* page = new MainPage(bj::object{}, pageNo);
  root->setScreen(page);
  settle();
  return page;
}

// Null while another kind of page, or none, is in the tab, so it serves both to fetch the page and
// as the condition of a wait after a tap.
template <class W>
W* shownTab(MainPage* page) {
  return qobject_cast<W*>(page->tabPage());
}

// The favourites list that the home page shows now: the ids that got a tile, in tile order,
// and the view that paints them.
struct ShownList {
  QStringList ids;
  // A plain pointer, valid only while the list lives. A test that must notice its deletion copies
  // it into a QPointer.
  TileListView* list = nullptr;
};

// Takes the first screen of this type that is visible and passes over hidden ones. When it finds
// none it leaves out as it was, so the caller can go on with the next type.
template <class Screen>
bool findShown(HomePage* home, ShownList& out) {
  for (auto* screen : home->findChildren<Screen*>()) {
    if (!screen->isVisible()) continue;
    out = {screen->tileIds(), screen->list()};
    return true;
  }
  return false;
}

// Tries devices, groups and scenes in turn and stops at the first that shows. With another tab
// open, or no list in sight as after a refused read, the ids are empty and the list is null.
ShownList shownList(MainPage* page) {
  ShownList out;
  if (auto* home = shownTab<HomePage>(page))
    findShown<DeviceScreen>(home, out) || findShown<GroupScreen>(home, out) || findShown<SceneScreen>(home, out);
  return out;
}

QStringList tileIds(MainPage* page) { return shownList(page).ids; }

// Null for no list and also for a list whose source is of another kind, so callers check the
// result before they read a tile.
PointTileSource* pointTiles(TileListView* list) {
  return list ? qobject_cast<PointTileSource*>(list->source()) : nullptr;
}

// Whether a device tile shows its point as running (its icon in the live colour).
bool lit(PointTileSource* tiles, int row) { return tiles->look(row).iconColor == ZelmoColors::active; }

// The rows whose tiles were asked to repaint, from a spy on the model's dataChanged.
QSet<int> repaintedRows(const QSignalSpy& spy) {
  QSet<int> rows;
  // Each signal carries its first and last changed index, and the whole range counts: a signal
  // from row 0 to row 2 adds 0, 1 and 2. Being a set, it holds a row repainted twice only once.
  for (const QList<QVariant>& args : spy)
    for (int r = args[0].toModelIndex().row(); r <= args[1].toModelIndex().row(); ++r) rows << r;
  return rows;
}

// A side-menu frame with one entry, and a page of its pane with a bar of its own.
class AlertHub : public ZelmoPageWithSideMenu {
 public:
  AlertHub() { title = QStringLiteral("history"); }

 protected:
  QList<QWidget*> contentPages() override { return {new QLabel(QStringLiteral("entry"))}; }
};

// Its bar comes from createAppBar, so it can carry an alert count of its own. That lets the test
// tell the pane's mark from the one in the menu's bar.
class AlertPane : public ZelmoPage {
 public:
  AlertPane() { title = QStringLiteral("history"); }

 protected:
  QWidget* build() override {
    ZelmoPage::build();
    QuickBuild([this] { appBar = createAppBar(titleLabel(), {.leading = leading}); }, {});
    return body;
  }
};

// Searches the whole tree below the widget and leaves out the hidden marks, since a frame may hold
// marks that are not on show. The tests count what a user sees.
QList<AlertCountMark*> shownMarks(QWidget* in) {
  QList<AlertCountMark*> out;
  for (AlertCountMark* m : in->findChildren<AlertCountMark*>())
    if (m->isVisible()) out << m;
  return out;
}

}  // namespace

// Drives the shell through its widgets and checks both what shows and what reaches the fake
// controller. A usual test logs in through the bench, shows a main page in its own window, taps or
// types, and then waits with QTRY macros, because replies and pushes come through the event loop.
// Many tests call clearReceived just before the step they examine, so that the messages of the
// login do not enter their counts.
class TstShell2Pages : public QObject {
  Q_OBJECT
 private Q_SLOTS:
  void initTestCase();
  void init();
  void cleanup();

  void tabsByRoleAndFeatures_data();
  void tabsByRoleAndFeatures();
  void menuEntriesByRoleAndFeatures_data();
  void menuEntriesByRoleAndFeatures();
  void homeShowsFavouritesAsLiveTiles();
  void homeTabReadsTheFavourites_data();
  void homeTabReadsTheFavourites();
  void tappingTheCurrentItem();
  void activeAlertsFromPushedFlags();
  void alertCountLeadsToTheAlerts();
  void activeSitesOnTheManager();
  void widthRules_data();
  void widthRules();
  void managerTopBarAndSearch_data();
  void managerTopBarAndSearch();
  void siteRoundsLeaveOneMainPage();
  void logoutRoundsLeaveOneMainPage();
  void pageTableSaysWhatIsNotReady();
  void endToEndAgainstTheSimulatedSite();

  void passwordLocalCheck_data();
  void passwordLocalCheck();
  void passwordOutcomes_data();
  void passwordOutcomes();
  void passwordChangeReachesTheNextLogin();

  void versionRows();
  void versionCheck_data();
  void versionCheck();

 private:
  // Made once and kept for the whole run, while the bench below is made anew for each test.
  std::unique_ptr<QTemporaryDir> m_env;
  std::unique_ptr<ShellBench> m_bench;
};

// The environment is isolated first, so that the load reads the test's own settings.
void TstShell2Pages::initTestCase() {
  m_env = isolateEnvironment("shell2-pages");
  QVERIFY(await(rsys().load()));
  configureShell();
}

// Qt Test calls this before each data row too, not just once per function: the ten rows of
// passwordLocalCheck take ten addresses. The check leaves 10 to 249 for use, 240 in all, and a
// further row fails here.
void TstShell2Pages::init() {
  QVERIFY(g_next < 250);
  m_bench = std::make_unique<ShellBench>(g_next++);
}

// Runs after a failed test as well. The side-menu pages belong to the shared rsys() and would
// otherwise still be open in the next test; the logout comes while the bench still stands.
void TstShell2Pages::cleanup() {
  rsys().clearPages();
  if (ZelmoController* c = rsys().current()) c->logout();
  settle();
  m_bench.reset();
}

// ---- main page --------------------------------------------------------------------------

void TstShell2Pages::tabsByRoleAndFeatures_data() {
  // The functions and tabs are comma lists, where an empty text means none. The report page is the
  // name held by the report tab, and is empty where the bar has no such tab.
  QTest::addColumn<QString>("model");
  QTest::addColumn<QString>("accountClass");
  QTest::addColumn<QString>("functions");
  QTest::addColumn<QString>("tabs");
  QTest::addColumn<QString>("reportPage");
  QTest::newRow("user, no group or scene") << "alder"
                                           << "User"
                                           << ""
                                           << "home,sys"
                                           << "";
  QTest::newRow("admin with group and scene") << "alder"
                                              << "Admin"
                                              << "group,scene"
                                              << "home,group,scene,sys"
                                              << "";
  // With the next two rows this gives the rule for an admin: the three report words together bring
  // the tab, and so does qor alone, but err_report and op_report without trend_graph do not.
  QTest::newRow("admin, three report words") << "birch"
                                             << "Admin"
                                             << "err_report,op_report,trend_graph"
                                             << "home,report,sys"
                                             << "ReportPage";
  QTest::newRow("admin, qor alone") << "alder"
                                    << "Admin"
                                    << "qor"
                                    << "home,report,sys"
                                    << "ReportPage";
  QTest::newRow("admin, no trend graph") << "alder"
                                         << "Admin"
                                         << "err_report,op_report"
                                         << "home,sys"
                                         << "";
  // All four words that matter to an admin are there, and still no report tab: here the account's
  // class decides.
  QTest::newRow("user with every report word") << "alder"
                                               << "User"
                                               << "err_report,op_report,trend_graph,qor"
                                               << "home,sys"
                                               << "";
  // The same two words that gave no tab on alder give one on the manager, and it opens another
  // page.
  QTest::newRow("manager admin, no trend graph") << "cedar"
                                                 << "Admin"
                                                 << "err_report,op_report"
                                                 << "home,report,sys"
                                                 << "ErrorReportMsmPage";
  QTest::newRow("manager user with err_report") << "cedar"
                                                << "User"
                                                << "group,err_report"
                                                << "home,group,report,sys"
                                                << "ErrorReportMsmPage";
}

void TstShell2Pages::tabsByRoleAndFeatures() {
  QFETCH(QString, model);
  QFETCH(QString, accountClass);
  QFETCH(QString, functions);
  QFETCH(QString, tabs);
  QFETCH(QString, reportPage);
  // The manager's data must be served before the login that reads it. Other models need only the
  // bench's lists.
  if (ZelmoAppInfo::isMultiSiteManager(model)) m_bench->serveManager({});
  QVERIFY(m_bench->login({.model = model, .accountClass = accountClass, .functions = split(functions)}));
  auto root = shownRoot();
  MainPage* page = showMain(root.get());
  QCOMPARE(barKeys(page), split(tabs));
  // Stays empty when no tab has the key "report", which is what the rows without that tab expect.
  QString report;
  for (const auto& t : page->tabs())
    if (t.item.key == QLatin1String("report")) report = t.page;
  QCOMPARE(report, reportPage);
  // Every tab opens its page; each tap makes the tab's page anew.
  for (const QString& key : split(tabs)) {
    tapNav(page, key);
    // The expected index is the key's place in the row's own list: in "home,report,sys" the tap on
    // report must lead to 1.
    QTRY_COMPARE(page->tabIndex().value(), int(split(tabs).indexOf(key)));
    settle();
    QVERIFY(page->tabPage());
    QVERIFY(page->tabPage()->isVisible());
    // The tabs without a title bar show their title, a heading to a screen reader, and are
    // known by it.
    const QString title = key == QLatin1String("group")   ? rsys().getWord(QStringLiteral("group"))
                          : key == QLatin1String("scene") ? rsys().getWord(QStringLiteral("scene"))
                          : key == QLatin1String("home")  ? page->tabPage()->accessibleName()
                                                          : QString();
    // Report and sys leave the title empty and skip both checks. For home the title was taken from
    // the page itself, so there the heading is the real check: exactly one, with the same words as
    // the page's name.
    if (!title.isEmpty()) {
      QCOMPARE(page->tabPage()->accessibleName(), title);
      QCOMPARE(headingTexts(page->tabPage()), QStringList{title});
    }
  }
  // Going through all the tabs must change the page inside the main page and never put a second
  // main page on the navigator.
  QCOMPARE(mainPagesOn(root.get()), 1);
}

void TstShell2Pages::menuEntriesByRoleAndFeatures_data() {
  QTest::addColumn<QString>("model");
  QTest::addColumn<QString>("accountClass");
  QTest::addColumn<QString>("functions");
  QTest::addColumn<QString>("entries");
  // Shared by the rows that offer every function, so that between them only the model or the
  // account's class can make the menus differ.
  const QString all = "schedule,interlock,change_over,em_stop,scene,iaq_mon,unit_manage,history";
  QTest::newRow("user with scene") << "alder"
                                   << "User"
                                   << "scene"
                                   << "scene,fav_settings,passwd,lang,term_cond,ver_info,logout";
  // The same entries as with scene alone: the other words add nothing for a "User".
  QTest::newRow("user with every word") << "alder"
                                        << "User" << all << "scene,fav_settings,passwd,lang,term_cond,ver_info,logout";
  QTest::newRow("admin with every word")
      << "alder"
      << "Admin" << all
      << "schedule,interlock,change_over,em_stop,scene,fav_settings,grp_settings,dev_settings,iaq_room_set,"
         "hotel_gr_man,history,user_admin,passwd,lang,qr_code_gen,term_cond,ver_info,logout";
  // The manager has its own first entry and lacks those that act on the points of one site, such
  // as interlock, em_stop and the group and device settings, though the words are the same.
  QTest::newRow("manager admin") << "cedar"
                                 << "Admin" << all
                                 << "msm_settings,schedule,hotel_gr_man,history,user_admin,passwd,lang,qr_code_gen,"
                                    "term_cond,ver_info,logout";
  // Without automation the whole first block goes, scene included, although the login grants those
  // words. The row after this expects the same list from a second model.
  QTest::newRow("no automation (larch)")
      << "larch"
      << "Admin" << all
      << "fav_settings,grp_settings,dev_settings,iaq_room_set,history,user_admin,passwd,lang,qr_code_gen,term_cond,"
         "ver_info,logout";
  QTest::newRow("no automation (rowan)")
      << "rowan"
      << "Admin" << all
      << "fav_settings,grp_settings,dev_settings,iaq_room_set,history,user_admin,passwd,lang,qr_code_gen,term_cond,"
         "ver_info,logout";
  // Differs from the full admin list by em_stop alone, so the model must take away that entry and
  // no other.
  QTest::newRow("no emergency stop")
      << "hazel"
      << "Admin" << all
      << "schedule,interlock,change_over,scene,fav_settings,grp_settings,dev_settings,iaq_room_set,hotel_gr_man,"
         "history,user_admin,passwd,lang,qr_code_gen,term_cond,ver_info,logout";
}

void TstShell2Pages::menuEntriesByRoleAndFeatures() {
  QFETCH(QString, model);
  QFETCH(QString, accountClass);
  QFETCH(QString, functions);
  QFETCH(QString, entries);
  if (ZelmoAppInfo::isMultiSiteManager(model)) m_bench->serveManager({});
  QVERIFY(m_bench->login({.model = model, .accountClass = accountClass, .functions = split(functions)}));
  auto root = shownRoot();
  MainPage* page = showMain(root.get());
  tapNav(page, "sys");
  QTRY_VERIFY(shownTab<SystemPage>(page));
  auto* menu = shownTab<SystemPage>(page);
  // Compares the whole list, so an entry too many or out of order fails as much as one that is
  // lacking.
  QCOMPARE(entryKeys(menu), split(entries));
  // What shows is what the entries say: a row per entry, each panel only with rows in it.
  settle();
  for (const QString& key : split(entries)) {
    // A row's object name is its entry's key. The row must also be visible, since an entry could
    // be listed and yet have no row on show.
    auto* row = menu->findChild<QAbstractButton*>(key);
    QVERIFY2(row && row->isVisible(), qPrintable(key));
  }
  // The panel must not exist at all when it would be empty; being hidden is not enough. Three keys
  // suffice for this table, as no row has interlock, change_over or em_stop without schedule.
  QCOMPARE(menu->findChild<QWidget*>("automationPanel") != nullptr, split(entries).contains("scene") ||
                                                                        split(entries).contains("schedule") ||
                                                                        split(entries).contains("msm_settings"));
}

void TstShell2Pages::homeShowsFavouritesAsLiveTiles() {
  QVERIFY(m_bench->login({}));
  auto root = shownRoot();
  MainPage* page = showMain(root.get());
  auto* home = shownTab<HomePage>(page);
  QVERIFY(home);
  QCOMPARE(home->subTabs(), QStringList({"dev", "group", "scene"}));
  const ShownList shown = shownList(page);
  QCOMPARE(shown.ids, QStringList({"p1", "p2"}));
  // Becomes null when the list is deleted, which is how the test later knows that the list was
  // kept and not built again.
  QPointer<TileListView> list = shown.list;
  PointTileSource* tiles = pointTiles(list);
  QVERIFY(tiles);
  QCOMPARE(tiles->look(0).name, QString("Office 1"));
  QVERIFY(list->tileModel()->index(0).data(Qt::AccessibleTextRole).toString().startsWith("Office 1"));
  // The point must start dark, or the push of "on" below would change nothing.
  QVERIFY(!lit(tiles, 0));
  QPointer<HomePage> sameHome = home;
  // Gives repaints that are still due from the first showing time to pass before the spy starts,
  // so that it records only what the push causes.
  QTest::qWait(30);
  QSignalSpy repaints(list->tileModel(), &QAbstractItemModel::dataChanged);

  // A "cos" push for p1 changes its tile in place; nothing is made again, p2 is not repainted.
  const int widgets = QApplication::allWidgets().size();
  m_bench->fake().push(bj::array{"cos", bj::object{{"p1", bj::object{{"stat", "on"}}}}});
  QTRY_VERIFY(lit(tiles, 0));
  QTRY_VERIFY(repaintedRows(repaints).contains(0));
  settle();
  QTest::qWait(30);
  QVERIFY(list && sameHome);
  QCOMPARE(shownList(page).list, list.data());
  // Catches a rebuild that the two pointers would miss: widgets made or dropped elsewhere in the
  // application also change this number.
  QCOMPARE(QApplication::allWidgets().size(), widgets);
  // Exactly row 0. Row 1 is p2, so a repaint of the whole list would fail here.
  QCOMPARE(repaintedRows(repaints), QSet<int>{0});

  // A reconnection makes new status holders: the same tile follows the new one.
  m_bench->lists.points["p1"].as_object()["stat"] = "off";
  // The edited lists are served before the connection is cut, so that the reconnection reads p1 as
  // off. The tile must go dark first, or the next push of "on" would prove nothing about the new
  // status holder.
  fixtures::serveLists(m_bench->fake(), m_bench->lists);
  m_bench->fake().abortAll();
  QTRY_VERIFY(!lit(tiles, 0));
  settle();
  QTest::qWait(30);
  // Drops the repaints made by the reconnection itself, so that row 0 can only come from the push
  // that follows.
  repaints.clear();
  m_bench->fake().push(bj::array{"cos", bj::object{{"p1", bj::object{{"stat", "on"}}}}});
  QTRY_VERIFY(lit(tiles, 0));
  QTRY_VERIFY(repaintedRows(repaints).contains(0));
  QVERIFY(sameHome && list);
  QCOMPARE(shownList(page).list, list.data());

  // The group sub-tab shows the favourite group held and reads the groups again.
  m_bench->fake().clearReceived();
  QTest::mouseClick(home->findChild<QAbstractButton*>("group"), Qt::LeftButton);
  QTRY_COMPARE(tileIds(page), QStringList{"grp1"});
  QTRY_COMPARE(m_bench->fake().count("group"), 1);
  GroupScreen* groups = nullptr;
  // The tiles are compared once before and once after the read is done, so the answer must not
  // disturb the favourite group already on show.
  QTRY_VERIFY((groups = page->findChild<GroupScreen*>()) && groups->phase() == GroupScreen::Phase::Done);
  QCOMPARE(tileIds(page), QStringList{"grp1"});
  QTest::mouseClick(home->findChild<QAbstractButton*>("scene"), Qt::LeftButton);
  QTRY_COMPARE(tileIds(page), QStringList{"scen1"});
}

void TstShell2Pages::homeTabReadsTheFavourites_data() {
  QTest::addColumn<QString>("reply");  // how "get_favorite" is answered: at once, never, refused
  QTest::addColumn<QStringList>("tiles");
  // The favourites changed elsewhere meanwhile: the home page shows them once read.
  QTest::newRow("answered") << "changed" << QStringList{"p2"};
  // A slow controller: the tab switches at once, and the favourites held show under the
  // spinner until the answer comes.
  QTest::newRow("slow get_favorite") << "never" << QStringList{"p1", "p2"};
  // A refusal: no "No favourites", the read-failed screen, whose Retry reads again.
  QTest::newRow("refused") << "error" << QStringList{};
}

// The home tab switches at once: the home page reads the favourites itself.
void TstShell2Pages::homeTabReadsTheFavourites() {
  QFETCH(QString, reply);
  QFETCH(QStringList, tiles);
  QVERIFY(m_bench->login({}));
  auto root = shownRoot();
  // Starts on the system menu, the last of four tabs, so that the home page is first built by the
  // tap and its read falls after the script is set.
  MainPage* page = showMain(root.get(), 3);
  QCOMPARE(barKeys(page), QStringList({"home", "group", "scene", "sys"}));
  QVERIFY(shownTab<SystemPage>(page));
  // The login gave p1 and p2. With p2 alone the answer can be told from the favourites already
  // held.
  const bj::object changed{{"device", bj::array{"p2"}}, {"group", bj::array{}}, {"scene", bj::array{}}};
  if (reply == "changed")
    m_bench->fake().script().on("get_favorite",
                                fixtures::Steps{fixtures::Step::reply(bj::array{"get_favorite", changed})});
  // A script with no steps: the request arrives and is counted, but no answer follows.
  if (reply == "never") m_bench->fake().script().on("get_favorite", fixtures::Steps{});
  if (reply == "error")
    m_bench->fake().script().on(
        "get_favorite", fixtures::Steps{fixtures::Step::reply(bj::array{"get_favorite", bj::object{{"error", "NG"}}})});
  // The count of "get_favorite" starts after the login, so the one request expected below is the
  // home page's.
  m_bench->fake().clearReceived();
  tapNav(page, "home");
  // Switched whether or not an answer comes.
  HomePage* home = nullptr;
  // The assignment is inside the condition and runs at each try, so home holds the page that ended
  // the wait.
  QTRY_VERIFY((home = shownTab<HomePage>(page)));
  QCOMPARE(page->tabIndex().value(), 0);
  QTRY_COMPARE(m_bench->fake().count("get_favorite"), 1);
  // Nothing will end this read, so the state must still be Reading, with the spinner in sight
  // above the favourites held.
  if (reply == "never") {
    settle();
    QCOMPARE(home->favouritesRead(), HomePage::FavouritesRead::Reading);
    QVERIFY(home->findChild<QWidget*>("favoritesReading")->isVisible());
  } else {
    QTRY_VERIFY(home->favouritesRead() != HomePage::FavouritesRead::Reading);
    settle();
    // The spinner is gone from the tree once the read ends, whether it was answered or refused.
    QVERIFY(!home->findChild<QWidget*>("favoritesReading"));
  }
  QCOMPARE(tileIds(page), tiles);
  if (reply == "error") {
    auto* failed = home->findChild<ReadFailedScreen*>();
    QVERIFY(failed && failed->isVisible());
    // Retry must send a second request; the first was counted above, hence 2.
    QTest::mouseClick(failed->retryButton(), Qt::LeftButton);
    QTRY_COMPARE(m_bench->fake().count("get_favorite"), 2);
  }
}

void TstShell2Pages::tappingTheCurrentItem() {
  QVERIFY(m_bench->login({.functions = {"group", "scene", "iaq_mon"}}));
  auto root = shownRoot();
  MainPage* page = showMain(root.get());
  auto* home = shownTab<HomePage>(page);
  // Another view is chosen, a side-menu page is open.
  auto* iaqButton = home->findChild<QAbstractButton*>("view:iaq_monitoring");
  QVERIFY(iaqButton);
  QTest::mouseClick(iaqButton, Qt::LeftButton);
  // Read straight after the click, with no wait: the view changes within the click itself.
  QCOMPARE(page->homeView().value(), QString("iaq_monitoring"));
  settle();
  QVERIFY(home->findChild<QWidget*>("iaqPage"));
  // A bare widget is enough here, since only the shared page stack is looked at. The tap must
  // empty it.
  rsys().pushPage(new QWidget);
  m_bench->fake().clearReceived();
  tapNav(page, "home");
  settle();
  QCOMPARE(page->homeView().value(), QString("favorite"));
  QVERIFY(rsys().pageController.pages().empty());
  QCOMPARE(page->tabIndex().value(), 0);
  // The tap sets the view back without asking the controller: the page is the same one and keeps
  // what it had read.
  QCOMPARE(m_bench->fake().count("get_favorite"), 0);
  // The same home page shows the favourites again.
  QCOMPARE(shownTab<HomePage>(page), home);
}

void TstShell2Pages::activeAlertsFromPushedFlags() {
  // p2 is on no favourite: its alert shows on the home page all the same.
  QVERIFY(m_bench->login({.favorite = bj::object{{"device", bj::array{"p1"}}}}));
  auto root = shownRoot();
  MainPage* page = showMain(root.get());
  auto* home = shownTab<HomePage>(page);
  QVERIFY(home);
  auto* strip = home->findChild<ActiveAlertsStrip*>("activeAlerts");
  QVERIFY(strip);
  // The strip exists from the start and is merely hidden while there are no alerts, so the same
  // pointer serves to the end of the test.
  QVERIFY(!strip->isVisible());
  auto* homeItem = page->navigationBar()->findChild<NavItemButton*>("nav:home");
  QVERIFY(homeItem);
  QCOMPARE(homeItem->badge(), 0);
  QVERIFY(homeItem->accessibleDescription().isEmpty());

  // Taken before the push as the lower bound for the alert's time. The check below allows one
  // second less.
  const QDateTime before = QDateTime::currentDateTime();
  m_bench->fake().push(bj::array{"cos", bj::object{{"p2", bj::object{{"error", bj::object{{"E01", true}}}}}}});
  // The strip and the bar follow the flags through bindings, each on its own next turn.
  QTRY_VERIFY(strip->isVisible());
  QTRY_COMPARE(strip->rows().size(), 1);
  ActiveAlertRow* row = strip->rows().first();
  // Its name, the code as sent, and since when (the time the flag came).
  QVERIFY2(row->accessibleName().startsWith("Office 2: E01 ("), qPrintable(row->accessibleName()));
  // Taken when the flag came: between the push and now (a run may cross an hour).
  QVERIFY(row->alert().since >= before.addSecs(-1) && row->alert().since <= QDateTime::currentDateTime());
  // The flag came after the login, so it does not count as one that was already there at the
  // start, and its time is known.
  QVERIFY(!row->alert().seenAtStart);
  QTRY_COMPARE(homeItem->badge(), 1);
  QTRY_COMPARE(homeItem->accessibleDescription(), rsys().getWord("active_alerts_count").arg(1));

  // An alert word on the favourite point besides: two entries, in the point list's order.
  m_bench->fake().push(bj::array{"cos", bj::object{{"p1", bj::object{{"alert", bj::object{{"alert", true}}}}}}});
  QTRY_COMPARE(homeItem->badge(), 2);
  QTRY_COMPARE(strip->rows().size(), 2);
  // The flag of p2 came first, yet p1 stands first: the order is not that of arrival.
  QStringList names;
  for (ActiveAlertRow* r : strip->rows()) names << r->alert().id;
  QCOMPARE(names, QStringList({"p1", "p2"}));
  QVERIFY(strip->findChild<ActiveAlertRow*>("activeAlert:p1")
              ->accessibleName()
              .startsWith("Office 1: " + rsys().getWord("alert")));

  // A full-screen page above the main page keeps the count in sight on its bar.
  auto* history = new HistoryPage;
  root->navigator()->pushRoute(history);
  // The mark is looked for inside the history page, so the main page's own count cannot be taken
  // for it.
  settle();
  auto* mark = history->findChild<AlertCountMark*>("alertCountMark");
  QVERIFY(mark);
  QTRY_VERIFY(mark->isVisible());
  QCOMPARE(mark->count(), 2);
  QCOMPARE(mark->accessibleName(), rsys().getWord("active_alerts_count").arg(2));
  // Not inside the main page, whose bar shows it already.
  for (auto* inMain : page->findChildren<AlertCountMark*>()) QVERIFY(!inMain->isVisible());
  // Leaves the history page before the click on the strip, which lies on the main page below it.
  history->leave();
  settle();

  // A row opens the alert's sheet: what is flagged now, since when, and the point's own
  // operation below.
  QTest::mouseClick(strip->findChild<ActiveAlertRow*>("activeAlert:p2"), Qt::LeftButton);
  QTRY_VERIFY(root->findChild<QWidget*>("sheetName"));
  QCOMPARE(root->findChild<QLabel*>("sheetName")->text(), QString("Office 2"));
  auto* sheet = root->findChild<QWidget*>("alertSheetContent");
  QVERIFY(sheet);
  QCOMPARE(sheet->findChild<QLabel*>("alertState")->text(), QString("E01"));
  // The sheet must show the same time as the row, made by the same function from the same alert.
  QCOMPARE(sheet->findChild<QLabel*>("alertSince")->text(), ActiveAlertRow::sinceText(row->alert()));
  QVERIFY(sheet->findChild<DeviceOperationPage*>());

  // A point that stops communicating shows no flag, as its tile; a cleared flag leaves.
  m_bench->fake().push(bj::array{"cos", bj::object{{"p2", bj::object{{"comm_stat", false}}}}});
  // Down from 2 to 1 although E01 was never cleared: the lost communication alone takes p2 off the
  // count. Then p1's cleared flag brings it to 0.
  QTRY_COMPARE(homeItem->badge(), 1);
  m_bench->fake().push(bj::array{"cos", bj::object{{"p1", bj::object{{"alert", bj::object{{"alert", false}}}}}}});
  QTRY_COMPARE(homeItem->badge(), 0);
  QTRY_VERIFY(!strip->isVisible());
  QTRY_VERIFY(homeItem->accessibleDescription().isEmpty());
}

// The count on a full-screen page lists the active alerts, each of which opens its sheet; a
// side-menu frame shows one count, in its menu's bar, while its menu shows.
void TstShell2Pages::alertCountLeadsToTheAlerts() {
  QVERIFY(m_bench->login({.favorite = bj::object{{"device", bj::array{"p1"}}}}));
  auto root = shownRoot({1280, 720});
  MainPage* page = showMain(root.get());
  QVERIFY(shownTab<HomePage>(page));
  m_bench->fake().push(bj::array{"cos", bj::object{{"p2", bj::object{{"error", bj::object{{"E01", true}}}}}}});
  // The alert is known to the main page before another page opens, so the mark has something to
  // show from the start.
  QTRY_COMPARE(page->activeAlerts().count().value(), 1);

  auto* history = new HistoryPage;
  root->navigator()->pushRoute(history);
  settle();
  QTRY_COMPARE(shownMarks(history).size(), 1);
  AlertCountMark* mark = shownMarks(history).first();
  QTest::mouseClick(mark, Qt::LeftButton, {}, mark->rect().center());
  settle();
  ActiveAlertsStrip* list = nullptr;
  // The list comes in a window of its own some time after the click. The wait stores what it
  // found, and the check below reports a list that never came.
  waitUntil([&] { return (list = visibleChild<ActiveAlertsStrip>(root.get(), "alertList")) != nullptr; });
  QVERIFY(list);
  QTRY_COMPARE(list->rows().size(), 1);
  QTest::mouseClick(list->rows().first(), Qt::LeftButton);
  settle();
  // The list made way for the alert's sheet.
  QTRY_VERIFY(root->findChild<QLabel*>("sheetName"));
  QCOMPARE(root->findChild<QLabel*>("sheetName")->text(), QString("Office 2"));
  QVERIFY(visibleChild<QWidget>(root.get(), "alertSheetContent"));
  // Only one of the two may be in sight: a list still open would lie with the sheet over the page.
  QVERIFY(!visibleChild<ActiveAlertsStrip>(root.get(), "alertList"));
  // The alert's sheet is the top route and has to go before the history page below it can leave.
  root->navigator()->top()->close(true);
  settle();
  history->leave();
  settle();

  // A frame with a menu and a pane: one count, the menu's, while both show.
  auto* hub = new AlertHub;
  root->navigator()->pushRoute(hub);
  settle();
  auto* pane = new AlertPane;
  // The stack is reached through the class and not through this hub, so it is shared. It is
  // cleared before the hub leaves, and the next test then finds it empty.
  ZelmoPageWithSideMenu::pageStack().pushPage(pane);
  settle();
  QTRY_VERIFY(pane->isVisible());
  QTRY_COMPARE(shownMarks(hub).size(), 1);
  // One visible mark could also be the pane's, so its place is checked too: wide, it must lie
  // outside the pane.
  QVERIFY(!pane->isAncestorOf(shownMarks(hub).first()));
  // Narrow, the pane alone shows: its own count.
  root->resize(600, 720);
  settle();
  QTRY_COMPARE(shownMarks(hub).size(), 1);
  // At 600 wide there is still one mark, but now it must be the pane's own.
  QVERIFY(pane->isAncestorOf(shownMarks(hub).first()));
  ZelmoPageWithSideMenu::pageStack().clearPages();
  hub->leave();
  settle();
}

void TstShell2Pages::activeSitesOnTheManager() {
  // Served before the login, which reads the manager's sites.
  m_bench->serveManager({});
  QVERIFY(m_bench->login({.model = "cedar", .functions = {"group"}}));
  auto root = shownRoot({1000, 700});
  MainPage* page = showMain(root.get());
  auto* home = shownTab<HomePage>(page);
  // The home page must have taken the manager's form, or the pushes below would concern sites it
  // does not show.
  QVERIFY(home && home->isMultiSiteManager());
  auto* strip = home->findChild<ActiveAlertsStrip*>("activeAlerts");
  QVERIFY(strip);
  auto* homeItem = page->navigationBar()->findChild<NavItemButton*>("nav:home");
  QCOMPARE(homeItem->badge(), 0);
  m_bench->fake().push(bj::array{
      "msm",
      bj::array{nullptr, bj::array{"site_stat", bj::object{{"A", bj::object{{"error", true}, {"alert", true}}}}}}});
  // Site A has two flags set, error and alert, and counts once: the badge counts sites, not flags.
  // Its single row names both.
  QTRY_COMPARE(homeItem->badge(), 1);
  // The strip and the bar follow the flags through bindings, each on its own next turn.
  QTRY_VERIFY(strip->isVisible());
  QTRY_COMPARE(strip->rows().size(), 1);
  QCOMPARE(strip->rows().first()->alert().kind, ActiveAlert::Kind::Site);
  QVERIFY2(strip->rows().first()->accessibleName().startsWith("North: " + rsys().getWord("error") + ", " +
                                                              rsys().getWord("alert")),
           qPrintable(strip->rows().first()->accessibleName()));
  // New lists (a site entered and left) keep the time the flag was first seen.
  const QDateTime since = strip->rows().first()->alert().since;
  // Lets the clock move on, so that a time taken afresh after the reload would differ from the one
  // kept.
  QTest::qWait(20);
  // Sent by the test itself in place of a site being entered and left: what matters is what
  // follows the signal.
  Q_EMIT rsys().current()->listsReloaded();
  settle();
  QTRY_COMPARE(strip->rows().size(), 1);
  QCOMPARE(strip->rows().first()->alert().since, since);
  QVERIFY(!strip->rows().first()->alert().seenAtStart);
  // Both flags fall in one push; the site leaves the count when neither is set.
  m_bench->fake().push(bj::array{
      "msm",
      bj::array{nullptr, bj::array{"site_stat", bj::object{{"A", bj::object{{"error", false}, {"alert", false}}}}}}});
  QTRY_COMPARE(homeItem->badge(), 0);
  QTRY_VERIFY(!strip->isVisible());
}

void TstShell2Pages::widthRules_data() {
  QTest::addColumn<int>("width");
  QTest::addColumn<bool>("layoutOffered");
  QTest::addColumn<bool>("twoColumns");
  QTest::addColumn<bool>("wideTiles");
  // The two limits differ in kind. Two columns need more than 680, so 680 itself still has one;
  // the layout view and the wide tiles begin at 800 itself. Each limit is tried one below, on it
  // and one above.
  QTest::newRow("679") << 679 << false << false << false;
  QTest::newRow("680") << 680 << false << false << false;
  QTest::newRow("681") << 681 << false << true << false;
  QTest::newRow("799") << 799 << false << true << false;
  QTest::newRow("800") << 800 << true << true << true;
  QTest::newRow("801") << 801 << true << true << true;
}

void TstShell2Pages::widthRules() {
  QFETCH(int, width);
  QFETCH(bool, layoutOffered);
  QFETCH(bool, twoColumns);
  QFETCH(bool, wideTiles);
  QVERIFY(m_bench->login({.functions = {"group", "scene", "layout"}}));
  auto root = shownRoot({1000, 700});
  MainPage* page = showMain(root.get());
  auto* home = shownTab<HomePage>(page);
  // The window changes size under a shown page.
  root->resize(width, 700);
  settle();
  auto* layoutButton = home->findChild<QAbstractButton*>("view:layout_view");
  // A button that does not exist and one that is hidden both count as not offered.
  QCOMPARE(layoutButton != nullptr && layoutButton->isVisible(), layoutOffered);
  TileListView* list = shownList(page).list;
  QVERIFY(list);
  QCOMPARE(list->isWide(), wideTiles);
  // Looks at the width the tile is really given, besides the list's own flag, so the two cannot
  // drift apart.
  QCOMPARE(list->faceRect(0).width() == DeviceTilePainter::kWideWidth, wideTiles);
  // Reached only in the rows for 800 and 801, where the button exists and can be clicked.
  if (layoutOffered) {
    // The layout view shown, then the window narrows: the body empties, the bar stays.
    QTest::mouseClick(layoutButton, Qt::LeftButton);
    settle();
    QVERIFY(home->findChild<KeyedRegion*>("homeViews")->childFor("layout_view"));
    // One below the limit of 800, whichever of the two widths the row has.
    root->resize(799, 700);
    settle();
    // The region must hold no view at all, rather than fall back to the favourites or keep the
    // layout view hidden.
    QVERIFY(home->findChild<KeyedRegion*>("homeViews")->keys().isEmpty());
    QVERIFY(home->findChild<QAbstractButton*>("view:favorite"));
    // The menu part below expects the columns of the row's own width, not those of 799.
    root->resize(width, 700);
    settle();
  }
  tapNav(page, "sys");
  QTRY_VERIFY(shownTab<SystemPage>(page));
  settle();
  auto* menu = shownTab<SystemPage>(page);
  QCOMPARE(menu->isTwoColumns(), twoColumns);
  auto* settings = menu->findChild<QWidget*>("settingsPanel");
  auto* account = menu->findChild<QWidget*>("accountPanel");
  // In two columns the account panel stands to the right of the settings; in one it must not start
  // further right.
  QCOMPARE(account->x() > settings->x(), twoColumns);
  // Crossing the line moves the same panels.
  QPointer<QWidget> same = account;
  // Moves to the other side of 680: from 680 with one column to 900, from 681 with two columns to
  // 600.
  root->resize(twoColumns ? 600 : 900, 700);
  settle();
  QCOMPARE(menu->isTwoColumns(), !twoColumns);
  // The pointer would be null had the panel been deleted, and another had it been built again.
  QCOMPARE(menu->findChild<QWidget*>("accountPanel"), same.data());
}

void TstShell2Pages::managerTopBarAndSearch_data() {
  QTest::addColumn<int>("width");
  QTest::addColumn<int>("height");
  // The bar has three heights: 60 from 950 on, 90 from 480 to 949, and 120 below 480. Each row
  // sits right beside a limit.
  QTest::newRow("950: one row") << 950 << 60;
  QTest::newRow("949: two rows") << 949 << 90;
  QTest::newRow("480: two rows") << 480 << 90;
  QTest::newRow("479: three levels") << 479 << 120;
}

void TstShell2Pages::managerTopBarAndSearch() {
  QFETCH(int, width);
  QFETCH(int, height);
  m_bench->serveManager({});
  // A manager account with groups, so that the search bar of the sites is on the home page.
  QVERIFY(m_bench->login({.model = "cedar", .functions = {"group"}}));
  auto root = shownRoot({1000, 700});
  MainPage* page = showMain(root.get());
  auto* home = shownTab<HomePage>(page);
  QVERIFY(home->isMultiSiteManager());
  QCOMPARE(home->viewHolder().value(), QString("msm"));
  QVERIFY(!home->findChild<KeyedRegion*>("optionButtons"));
  auto* input = home->findChild<QWidget*>("searchControls");
  QLineEdit* editor = shell::editorOf(input->findChild<QWidget*>("shellTextField"));
  // Focus and text are set at 1000 wide, before the resize. At 949, 480 and 479 the bar is then
  // arranged anew around a half-typed search.
  editor->setFocus();
  QTest::keyClicks(editor, "nor");
  root->resize(width, 700);
  settle();
  QCOMPARE(home->findChild<QWidget*>("topMenu")->height(), height);
  // The same input, its text and focus kept across the arrangement.
  QCOMPARE(shell::editorOf(input->findChild<QWidget*>("shellTextField")), editor);
  // Checked after the resize, since an input built anew would come up empty.
  QCOMPARE(editor->text(), QString("nor"));
  // Typing applies nothing; Enter searches, and the focus stays in the input.
  QCOMPARE(page->appliedSearchText().value(), QString());
  QTest::keyClick(editor, Qt::Key_Return);
  settle();
  QCOMPARE(page->appliedSearchText().value(), QString("nor"));
  // Enter must not move the focus, so that the user can go on changing the search.
  QCOMPARE(QApplication::focusWidget(), editor);
  // A change of main tab forgets the search.
  tapNav(page, "sys");
  QTRY_VERIFY(shownTab<SystemPage>(page));
  tapNav(page, "home");
  QTRY_VERIFY(shownTab<HomePage>(page));
  settle();
  // Looked up afresh, because the tap on home made a new home page; the old input and editor must
  // not be used from here on.
  auto* again = shownTab<HomePage>(page)->findChild<QWidget*>("searchControls");
  QCOMPARE(shell::editorOf(again->findChild<QWidget*>("shellTextField"))->text(), QString());
  QCOMPARE(page->appliedSearchText().value(), QString());
}

void TstShell2Pages::siteRoundsLeaveOneMainPage() {
  // These words apply inside a site, while the login below sets those of the manager. So the
  // site's bar has group and scene, and the manager's only group.
  m_bench->serveManager({"group", "scene", "schedule", "interlock"});
  // A "User" of the manager: inside a site it keeps the user's entries.
  QVERIFY(m_bench->login({.model = "cedar", .accountClass = "User", .functions = {"group"}}));
  auto root = shownRoot();
  showMain(root.get());
  // Ten rounds, so that a page or route left behind in one of them shows in the counts of the
  // next.
  for (int round = 0; round < 10; ++round) {
    // The site's mode must be on before its page opens, since the page takes its tabs and name
    // from it.
    QVERIFY(await(m_bench->conn()->startSiteCommandMode("A")));
    MainPage::openForSite(topPage(root.get()), bj::object{});
    settle();
    auto* site = topPage<MainPage>(root.get());
    QVERIFY(site);
    // The manager's main page stays below the site's, which is why leaving brings the count back
    // to 1.
    QCOMPARE(mainPagesOn(root.get()), 2);
    // The last key is the way out and stands only inside a site: the manager's own bar, checked at
    // the end, lacks it.
    QCOMPARE(barKeys(site), QStringList({"home", "group", "scene", "sys", "site"}));
    QCOMPARE(site->navigationBar()->buttons().back()->text(), QString("North"));
    // The site's name is the way back to the manager: a button named by the site that says
    // it leaves it, a Tab stop, no check box.
    NavItemButton* siteItem = site->navigationBar()->buttons().back();
    // Shown to be reachable by the Tab key, which a label with the site's name would not be.
    QVERIFY(siteItem->focusPolicy() & Qt::TabFocus);
    QVERIFY(!siteItem->isCheckable());
    QAccessibleInterface* said = QAccessible::queryAccessibleInterface(siteItem);
    QCOMPARE(said->role(), QAccessible::Button);
    QCOMPARE(said->text(QAccessible::Name), QString("North"));
    QCOMPARE(said->text(QAccessible::Description), rsys().getWord("exit"));
    QVERIFY(said->state().focusable && !said->state().checkable);
    QVERIFY(actionsOf(said).contains(QAccessibleActionInterface::pressAction()));
    QVERIFY(!actionsOf(said).contains(QAccessibleActionInterface::toggleAction()));
    // The tabs stay what they were: page tabs.
    QCOMPARE(QAccessible::queryAccessibleInterface(site->navigationBar()->buttons().front())->role(),
             QAccessible::PageTab);
    // Even rounds leave by the name and odd ones by the menu, five of each, so each way also
    // follows the other.
    if (round % 2 == 0) {
      // Out by the site's name.
      tapNav(site, "site");
    } else {
      // Out by the system menu.
      tapNav(site, "sys");
      QTRY_VERIFY(shownTab<SystemPage>(site));
      auto* menu = shownTab<SystemPage>(site);
      QVERIFY(menu->isSiteMode());
      QCOMPARE(entryKeys(menu),
               QStringList({"scene", "fav_settings", "passwd", "lang", "term_cond", "ver_info", "exit"}));
      QTest::mouseClick(menu->findChild<QAbstractButton*>("exit"), Qt::LeftButton);
    }
    // The site's id is cleared only when the leaving has gone through, so this is the point to
    // wait for before the pages are counted.
    QTRY_VERIFY(!m_bench->conn()->siteId());
    settle();
    QTRY_COMPARE(mainPagesOn(root.get()), 1);
    // Counts the routes of every kind: a sheet or menu page left open would pass the count of main
    // pages but fail here.
    QCOMPARE(root->navigator()->routes().size(), size_t(1));
  }
  // Back on the manager: its home shows the sites.
  auto* manager = topPage<MainPage>(root.get());
  QCOMPARE(barKeys(manager), QStringList({"home", "group", "sys"}));
  // The manager must be in its own mode again and not show the last site's home.
  QVERIFY(shownTab<HomePage>(manager)->isMultiSiteManager());
}

void TstShell2Pages::logoutRoundsLeaveOneMainPage() {
  QVERIFY(m_bench->login({}));
  auto root = shownRoot();
  showMain(root.get());
  for (int round = 0; round < 10; ++round) {
    // Fetched anew in each round, as the main page of the round before was removed at the logout.
    auto* page = topPage<MainPage>(root.get());
    QVERIFY(page);
    tapNav(page, "sys");
    QTRY_VERIFY(shownTab<SystemPage>(page));
    // The count below is then this round's logout alone, not the sum of the rounds.
    m_bench->fake().clearReceived();
    QTest::mouseClick(shownTab<SystemPage>(page)->findChild<QAbstractButton*>("logout"), Qt::LeftButton);
    QTRY_COMPARE(m_bench->conn()->loginStatus().value(), QString("logout"));
    QTRY_COMPARE(m_bench->fake().count("logout"), 1);
    // After the logout no main page is left, and the one route that remains is the page that took
    // its place.
    QCOMPARE(mainPagesOn(root.get()), 0);
    QCOMPARE(root->navigator()->routes().size(), size_t(1));
    // The login page logs in again and replaces itself with a main page.
    QVERIFY(await(m_bench->conn()->login(ShellBench::kUser, ShellBench::kPassword)));
    // Hands the navigator a new main page in place of all its routes, so the page of the logout
    // must be gone: one route again.
    MainPage::replaceAllWith(topPage(root.get()), new MainPage(bj::object{}));
    settle();
    QCOMPARE(mainPagesOn(root.get()), 1);
    QCOMPARE(root->navigator()->routes().size(), size_t(1));
  }
}

void TstShell2Pages::pageTableSaysWhatIsNotReady() {
  // The history page stands aside while the menu shows an entry whose page has not come.
  PageTable::set("HistoryPage", {});
  // Runs when the test ends, even at a failed check that returns early. The table is shared by the
  // process, and later tests open the real history page from it.
  const auto restore =
      qScopeGuard([] { PageTable::set("HistoryPage", [](const PageArgs&) { return new HistoryPage; }); });
  QVERIFY(m_bench->login({.functions = {"group", "scene", "history"}}));
  auto root = shownRoot();
  MainPage* page = showMain(root.get());
  tapNav(page, "sys");
  QTRY_VERIFY(shownTab<SystemPage>(page));
  // Gives the side-menu stack a page, so that the check below can show that opening an entry
  // clears it.
  rsys().pushPage(new QWidget);
  QTest::mouseClick(shownTab<SystemPage>(page)->findChild<QAbstractButton*>("history"), Qt::LeftButton);
  settle();
  QVERIFY(rsys().pageController.pages().empty());
  auto* opened = topPage<NotReadyPage>(root.get());
  QVERIFY(opened);
  // The page says which name the table could not serve, while its title stays the entry's own
  // word.
  QCOMPARE(opened->pageName(), QString("HistoryPage"));
  QCOMPARE(opened->title, QString("history"));
  auto* words = opened->findChild<QLabel*>("emptyTitle");
  QCOMPARE(words->text(), rsys().getWord("page_not_ready"));
  // A word that is not in the table could come back as its key, and the comparison above would
  // then pass with no text for the user.
  QVERIFY(words->text() != QLatin1String("page_not_ready"));
  // Its back arrow returns to the menu.
  auto* back = opened->findChild<QAbstractButton*>("routeBackButton");
  QVERIFY(back);
  QTest::mouseClick(back, Qt::LeftButton);
  settle();
  // The very same main page, with its menu still open, and not a new one.
  QCOMPARE(topPage<MainPage>(root.get()), page);

  // An entry whose page has come opens it: one line in the table.
  PageTable::set("HistoryPage", [](const PageArgs& a) {
    // The factory gets the entry's title key as an argument. The object name set here is how the
    // test knows that its own page was opened.
    auto* p = new QLabel(a.titleKey);
    p->setObjectName("historyPage");
    return p;
  });
  QTest::mouseClick(shownTab<SystemPage>(page)->findChild<QAbstractButton*>("history"), Qt::LeftButton);
  settle();
  QCOMPARE(topPage(root.get())->objectName(), QString("historyPage"));
}

void TstShell2Pages::endToEndAgainstTheSimulatedSite() {
  // Address 9 lies below those that init() hands out from 10 on, so this site cannot meet a bench.
  fixtures::SimulatedSite site(shell2Loopback(9));
  QVERIFY(site.start());
  // The entry describes how to reach the site. The user is put in before the settings are updated
  // and the controller is created from them.
  bj::object entry = fixtures::controllerEntry(site);
  entry["user"] = json::fromQ(fixtures::SimulatedSite::kAdmin);
  await(rsys().updateControllerInfo(entry));
  // The old connection is ended before another controller becomes the current one.
  if (ZelmoController* old = rsys().current()) old->logout();
  QVERIFY(rsys().createController());
  ZelmoController* conn = rsys().current();
  QVERIFY(await(conn->login(fixtures::SimulatedSite::kAdmin, fixtures::SimulatedSite::kAdminPassword)));
  auto root = shownRoot();
  MainPage* page = showMain(root.get());
  // The account's favourites, as live tiles, in their stored order.
  QStringList expected;
  // Favourites may name points that the site does not list. They get no tile, so they are left out
  // here and the order of the rest is kept.
  for (const QString& id : conn->model().favoriteDevice())
    if (conn->model().pointIdList().contains(id)) expected << id;
  // With an empty list the comparison below would pass without a single tile.
  QVERIFY(!expected.isEmpty());
  const ShownList shown = shownList(page);
  QCOMPARE(shown.ids, expected);
  // A change pushed by the site repaints the tile in place.
  QPointer<TileListView> list = shown.list;
  PointTileSource* tiles = pointTiles(list);
  QVERIFY(tiles);
  QPointer<QWidget> home = page->tabPage();
  const QString id = shown.ids.first();
  // The simulated site decides how the point starts, so the test reads the state and pushes the
  // opposite. A fixed "on" would change nothing if the point were running already.
  const bool on = json::stringOr(*conn->model().getPointStatusProvider(id)->state(), "stat") == QLatin1String("on");
  QCOMPARE(lit(tiles, 0), on);
  // Set up before the push, so that its repaint cannot be missed.
  QSignalSpy repaints(list->tileModel(), &QAbstractItemModel::dataChanged);
  const QString next = on ? QStringLiteral("off") : QStringLiteral("on");
  site.sim().push(bj::array{"cos", bj::object{{json::toStd(id), bj::object{{"stat", json::fromQ(next)}}}}});
  QTRY_VERIFY(list && repaintedRows(repaints).contains(0));
  QCOMPARE(lit(tiles, 0), !on);
  // The push must leave the home page in place; only the tile changes.
  QCOMPARE(page->tabPage(), home.data());
  // Logs out while the site, a local object, still exists to answer.
  conn->logout();
  settle();
}

// ---- password page ------------------------------------------------------------------------

void TstShell2Pages::passwordLocalCheck_data() {
  QTest::addColumn<QString>("password");
  QTest::addColumn<QString>("confirmation");
  // The word of the error that validationError returns; an empty one means that the password is
  // accepted.
  QTest::addColumn<QString>("word");
  QTest::newRow("both empty") << ""
                              << ""
                              << "no_password";
  // One empty input is enough for this word. It comes ahead of the mismatch, though the two texts
  // differ as well.
  QTest::newRow("confirmation empty") << "Abcdefghij1"
                                      << ""
                                      << "no_password";
  QTest::newRow("ten lower-case letters") << "abcdefghij"
                                          << "abcdefghij"
                                          << "pass_err";
  // Its characters are mixed enough, so the length alone refuses it: nine, where ten are needed.
  QTest::newRow("nine characters, three classes") << "Abcdefg1!"
                                                  << "Abcdefg1!"
                                                  << "pass_err";
  // Five letters and five commas make ten characters of two kinds, which passes. So the comma,
  // like the double quote in the next row, counts as a symbol.
  QTest::newRow("letters and commas") << "abcde,,,,,"
                                      << "abcde,,,,,"
                                      << "";
  QTest::newRow("letters and double quotes") << "abcde\"\"\"\"\""
                                             << "abcde\"\"\"\"\""
                                             << "";
  // Ten characters, but the last belongs to no kind that counts. That leaves lower-case letters
  // alone, and the password is refused.
  QTest::newRow("symbol outside the set counts for length only") << "abcdefghi~"
                                                                 << "abcdefghi~"
                                                                 << "pass_err";
  QTest::newRow("letters outside a-z count for length only") << "abcdéfghij"
                                                             << "abcdéfghij"
                                                             << "pass_err";
  // Each text would pass by itself, so only the comparison of the two can refuse them, and it has
  // its own word.
  QTest::newRow("mismatch in one character") << "Abcdefghij1"
                                             << "Abcdefghij2"
                                             << "pass_err_mismatch";
  // Two kinds are enough: capitals and one digit pass without a lower-case letter or a symbol.
  QTest::newRow("upper and digits") << "ABCDEFGHI1"
                                    << "ABCDEFGHI1"
                                    << "";
}

void TstShell2Pages::passwordLocalCheck() {
  QFETCH(QString, password);
  QFETCH(QString, confirmation);
  QFETCH(QString, word);
  // A static function, so the rule is tried without a page or a login.
  QCOMPARE(PasswordPage::validationError(password, confirmation), word);
}

void TstShell2Pages::passwordOutcomes_data() {
  QTest::addColumn<QString>("typed");
  QTest::addColumn<bool>("confirm");
  QTest::addColumn<QString>("reply");  // the controller's "result"; "-" for silence
  QTest::addColumn<bool>("sent");
  QTest::addColumn<QString>("shown");  // the error line's word; "" when hidden
  QTest::addColumn<bool>("closed");
  // Seven characters stop at the page's own check: no question is asked and nothing is sent. The
  // reply in this row and the next is never used.
  QTest::newRow("local check fails") << "short1A" << true << "OK" << false << "pass_err" << false;
  QTest::newRow("cancel before sending") << "Abcdefghij1" << false << "OK" << false << "" << false;
  QTest::newRow("OK") << "Abcdefghij1" << true << "OK" << true << "" << true;
  QTest::newRow("no_auth") << "Abcdefghij1" << true << "no_auth" << true << "no_auth" << false;
  QTest::newRow("no_acname") << "Abcdefghij1" << true << "no_acname" << true << "no_acname" << false;
  // The controller's word is not the one shown: ng_passwd becomes wrong_passwd, while no_auth and
  // no_acname keep their names. NG and a word the page does not know both end as "failed".
  QTest::newRow("ng_passwd") << "Abcdefghij1" << true << "ng_passwd" << true << "wrong_passwd" << false;
  QTest::newRow("NG") << "Abcdefghij1" << true << "NG" << true << "failed" << false;
  QTest::newRow("unknown word") << "Abcdefghij1" << true << "maybe" << true << "failed" << false;
}

void TstShell2Pages::passwordOutcomes() {
  QFETCH(QString, typed);
  QFETCH(bool, confirm);
  QFETCH(QString, reply);
  QFETCH(bool, sent);
  QFETCH(QString, shown);
  QFETCH(bool, closed);
  QVERIFY(m_bench->login({}));
  // The answer is in place before the page opens, so it is ready whenever the request comes.
  m_bench->fake().script().on(
      "change_passwd",
      fixtures::Steps{fixtures::Step::reply(bj::array{"change_passwd", bj::object{{"result", json::fromQ(reply)}}})});
  auto root = shownRoot();
  MainPage* page = showMain(root.get());
  tapNav(page, "sys");
  QTRY_VERIFY(shownTab<SystemPage>(page));
  QTest::mouseClick(shownTab<SystemPage>(page)->findChild<QAbstractButton*>("passwd"), Qt::LeftButton);
  settle();
  // Turns null when the page is deleted, which is how the row "OK" sees that it closed.
  QPointer<PasswordPage> pwd = topPage<PasswordPage>(root.get());
  QVERIFY(pwd);
  QLineEdit* first = shell::editorOf(pwd->findChild<QWidget*>("newPassword"));
  QLineEdit* second = shell::editorOf(pwd->findChild<QWidget*>("confirmation"));
  QCOMPARE(first->echoMode(), QLineEdit::Password);
  QTest::keyClicks(first, typed);
  // The same text in both inputs, so a mismatch cannot be what stops a row.
  QTest::keyClicks(second, typed);
  // Pushes keep arriving while the user types and saves.
  m_bench->fake().push(bj::array{"cos", bj::object{{"p1", bj::object{{"stat", "on"}}}}});
  // Only what follows the click on save is counted.
  m_bench->fake().clearReceived();
  QTest::mouseClick(pwd->findChild<QAbstractButton*>("save"), Qt::LeftButton);
  settle();
  auto* errorLine = pwd->findChild<QLabel*>("errorLine");
  // In this table ten or more characters mean that the local check passed and the question is
  // open. With "short1A" there is no dialog to answer.
  if (typed.size() >= 10) {
    QAbstractButton* answer = dialogButton(root.get(), confirm ? "ok" : "cancel");
    QVERIFY(answer);
    QCOMPARE(m_bench->fake().count("change_passwd"), 0);  // nothing sent before the answer
    QTest::mouseClick(answer, Qt::LeftButton);
  }
  if (sent) QVERIFY(m_bench->fake().waitForReceived("change_passwd"));
  settle();
  // A request sent by mistake gets time to arrive, so that a count of 0 means something.
  QTest::qWait(50);
  settle();
  QCOMPARE(m_bench->fake().count("change_passwd"), sent ? 1 : 0);
  if (sent) {
    const auto* frame = m_bench->fake().lastReceived("change_passwd");
    // Compares the whole message as text, with its account name and the order of its keys, so a
    // field too many fails as well.
    QCOMPARE(json::writeQ(frame->message), QString(R"(["change_passwd",{"name":"owner","passwd":"%1"}])").arg(typed));
  }
  if (closed) {
    QTRY_VERIFY(!pwd);
    // The page is gone, and with it the error line and the inputs; the pointers to them must not
    // be used below.
    return;
  }
  QVERIFY(pwd);
  // After a refusal or a cancel the page must no longer be waiting, so that the user can try
  // again.
  QCOMPARE(pwd->isWaiting, false);
  QCOMPARE(errorLine->isVisible(), !shown.isEmpty());
  if (!shown.isEmpty()) QCOMPARE(errorLine->text(), rsys().getWord(shown));
  // The inputs keep their texts.
  QCOMPARE(first->text(), typed);
}

void TstShell2Pages::passwordChangeReachesTheNextLogin() {
  QVERIFY(m_bench->login({}));
  // The change has to be accepted, since the stored login takes the new password only with a
  // change that goes through.
  m_bench->fake().script().on("change_passwd", fixtures::Steps{fixtures::Script::ok("change_passwd")});
  auto root = shownRoot();
  showMain(root.get());
  auto* pwd = new PasswordPage;
  root->navigator()->pushRoute(pwd);
  settle();
  QTest::keyClicks(shell::editorOf(pwd->findChild<QWidget*>("newPassword")), "New-Passw0rd1");
  QTest::keyClicks(shell::editorOf(pwd->findChild<QWidget*>("confirmation")), "New-Passw0rd1");
  // Enter in the second input saves just as the button does; the test of the outcomes uses the
  // button.
  QTest::keyClick(shell::editorOf(pwd->findChild<QWidget*>("confirmation")), Qt::Key_Return);
  settle();
  QTest::mouseClick(dialogButton(root.get(), "ok"), Qt::LeftButton);
  QVERIFY(m_bench->fake().waitForReceived("change_passwd"));
  // The page closes when the answer has been dealt with, so the stored entry is read only after
  // this.
  QTRY_VERIFY(!topPage<PasswordPage>(root.get()));
  // The stored login holds the new password, and the next reconnection uses it.
  const bj::object* entry = rsys().localSettings.selectedEntry();
  QVERIFY(entry);
  QCOMPARE(json::stringOr(*entry, "passwd"), QString("New-Passw0rd1"));
  m_bench->fake().clearReceived();
  // Cutting the connection makes the client log in again by itself. The test types no password for
  // it, so what arrives comes from what the client kept.
  m_bench->fake().abortAll();
  QVERIFY(m_bench->fake().waitForReceived("login"));
  const auto* login = m_bench->fake().lastReceived("login");
  const bj::value* body = login->payload();
  // The pointer is checked before the type: a frame may have no payload.
  QVERIFY(body && body->is_object());
  QCOMPARE(json::stringOr(body->as_object(), "passwd"), QString("New-Passw0rd1"));
  // The controller must also have taken the login, so that the connection is up again at the end.
  QTRY_COMPARE(m_bench->conn()->loginStatus().value(), QString("login"));
}

// ---- version page -------------------------------------------------------------------------

void TstShell2Pages::versionRows() {
  QVERIFY(m_bench->login({.accountClass = "User"}));
  auto root = shownRoot();
  showMain(root.get());
  auto* page = new VersionInfoPage;
  root->navigator()->pushRoute(page);
  settle();
  // Finds the row by its name and then the label "value" inside it, because each row uses the same
  // name for that label.
  auto value = [page](const char* row) { return page->findChild<QWidget*>(row)->findChild<QLabel*>("value")->text(); };
  QCOMPARE(value("controller_name"), QString("Office tower"));
  QCOMPARE(value("model_number"), QString("ZC-alder"));
  QCOMPARE(value("app_version"), QString("2.7.0"));
  QCOMPARE(value("system_version"), QString("1.0.0"));
  // A "User" account sees no check.
  QVERIFY(!page->findChild<QAbstractButton*>("check_update"));
  // No check has been made, so the message line is there but hidden.
  QVERIFY(!page->findChild<QLabel*>("messageLine")->isVisible());
}

void TstShell2Pages::versionCheck_data() {
  QTest::addColumn<bool>("connected");
  QTest::addColumn<QString>("checkReply");   // "check_update" result
  QTest::addColumn<QString>("answer");       // "ok", "cancel" or "" when no question comes
  QTest::addColumn<QString>("updateReply");  // "update" result
  QTest::addColumn<QString>("shown");        // the message line's word; "" when hidden
  QTest::addColumn<QStringList>("sent");
  // The refusal of check_update means that nothing newer exists. The page says so and asks no
  // question.
  QTest::newRow("up to date") << true << "NG"
                              << ""
                              << ""
                              << "no_new_update" << QStringList{"check_update"};
  // Only an OK brings the question, and only its "ok" sends the second message. The two rows from
  // here on differ just in the answer to "update".
  QTest::newRow("update started") << true << "OK"
                                  << "ok"
                                  << "OK"
                                  << "update_comp" << QStringList({"check_update", "update"});
  QTest::newRow("update refused") << true << "OK"
                                  << "ok"
                                  << "NG"
                                  << "update_fail" << QStringList({"check_update", "update"});
  // Declining is no failure: the line stays hidden and check_update is the only message sent.
  QTest::newRow("update declined") << true << "OK"
                                   << "cancel"
                                   << ""
                                   << "" << QStringList{"check_update"};
  // Without a connection the page reports a failed update at once and sends nothing, so the reply
  // columns are unused.
  QTest::newRow("disconnected") << false << ""
                                << ""
                                << ""
                                << "update_fail" << QStringList{};
}

void TstShell2Pages::versionCheck() {
  QFETCH(bool, connected);
  QFETCH(QString, checkReply);
  QFETCH(QString, answer);
  QFETCH(QString, updateReply);
  QFETCH(QString, shown);
  QFETCH(QStringList, sent);
  QVERIFY(m_bench->login({}));
  auto& script = m_bench->fake().script();
  // Both replies are scripted in every row, also where "update" must not be sent; the list of
  // words received at the end shows whether it was.
  script.on("check_update", fixtures::Steps{fixtures::Step::reply(
                                bj::array{"check_update", bj::object{{"result", json::fromQ(checkReply)}}})});
  script.on(
      "update",
      fixtures::Steps{fixtures::Step::reply(bj::array{"update", bj::object{{"result", json::fromQ(updateReply)}}})});
  auto root = shownRoot();
  showMain(root.get());
  auto* page = new VersionInfoPage;
  root->navigator()->pushRoute(page);
  settle();
  auto* line = page->findChild<QLabel*>("messageLine");
  // A stale message from before is hidden by the next check.
  page->messageWord.set("update_comp");
  // The message is put in by hand, so that each row starts with an old text that the check has to
  // take away or replace.
  page->messageShown.set(true);
  // The page is already open when the connection ends, so it must cope with the loss while it is
  // on show.
  if (!connected) {
    m_bench->conn()->logout();
    settle();
  }
  // Comes after the logout above, whose own message would otherwise stand in the list compared at
  // the end.
  m_bench->fake().clearReceived();
  QTest::mouseClick(page->findChild<QAbstractButton*>("check_update"), Qt::LeftButton);
  settle();
  // The disconnected row sends nothing, so waiting for a message there would only run into the
  // time limit.
  if (!sent.isEmpty()) {
    QVERIFY(m_bench->fake().waitForReceived("check_update"));
    QTRY_VERIFY(!page->isWaiting);
  }
  settle();
  if (!answer.isEmpty()) {
    // While the question is open the old message must be gone already, before the user has
    // answered.
    QVERIFY(!line->isVisible());
    QTRY_VERIFY(dialogButton(root.get(), answer));
    QTest::mouseClick(dialogButton(root.get(), answer), Qt::LeftButton);
    if (sent.contains("update")) QVERIFY(m_bench->fake().waitForReceived("update"));
    settle();
    // The page waits again during the update, so the message line is read only once that has
    // ended; after a cancel this holds at once.
    QTRY_VERIFY(!page->isWaiting);
  }
  settle();
  // Every word received since the clearing, in order: it catches a message too many as well as
  // "update" sent ahead of "check_update".
  QCOMPARE(m_bench->fake().receivedWords(), sent);
  QCOMPARE(line->isVisible(), !shown.isEmpty());
  if (!shown.isEmpty()) QCOMPARE(line->text(), rsys().getWord(shown));
}

ZELMO_TEST_MAIN(TstShell2Pages)

}  // namespace tst_shell2_pages

#include "tst_shell2_pages.moc"
