// A newcomer's walk through the demo as shipped (the demo site and the multi-site manager
// demo, on 127.B.60.N): log in through the login page, open every main tab, every home view,
// every report entry and every system-menu entry, and check that each page shows the site's
// data, not its no-data or failure view. Each page is written to the gallery.
#include "support/test_main.h"
#include <QAbstractButton>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QTest>

#include "ZelmoLib/connection/zelmo_controller.h"
#include "ZelmoPage/global_access.h"
#include "ZelmoLib/json_util.h"
#include "ZelmoPage/reports/report_page.h"
#include "ZelmoPage/shell/home_page.h"
#include "ZelmoPage/shell/login_page.h"
#include "ZelmoPage/shell/main_page.h"
#include "ZelmoPage/shell/page_table.h"
#include "ZelmoPage/shell/system_menu_page.h"
#include "ZelmoWidget/kit/panels.h"
#include "ZelmoWidget/kit/text_input.h"
#include "ZelmoWidget/shell/navigation_bar.h"
#include "fixtures/controller_entry.h"
#include "fixtures/simulated_site.h"
#include "sim/areas/msm.h"
#include "sim/areas/msmreport.h"
#include "support/loopback.h"
#include "support/test_paths.h"
#include "tst_shell_rig.h"

namespace tst_demo_walk {

using namespace zelmo;
using namespace zelmo::test;
using fixtures::SimulatedSite;
namespace bj = boost::json;

namespace {

// Every host of this walk lies in block 60, so a data row differs from the others by `n` alone:
// the rows use 10 to 15, and 1 goes to the process set-up.
QHostAddress walkAddress(int n) { return zelmo::test::loopbackAddress(60, n); }

// What is open on top of the pages: a waiting screen, a dialog or a sheet.
Route* openModal(RootView* root) {
  // An ordinary page on top gives null here, as does a navigator without routes, so a pushed page
  // is not mistaken for a dialog.
  Route* top = root->navigator()->top();
  return top && top->kind() == Route::Kind::Modal ? top : nullptr;
}

// The words of the no-data, no-item or failure views that show inside `page`.
QStringList emptyViews(QWidget* page) {
  // An empty result means that the page shows data. A null page answers with a word of its own, so
  // that a page that never came counts as a failure and not as data.
  QStringList out;
  if (!page) return {QStringLiteral("(no page)")};
  if (auto* notReady = qobject_cast<NotReadyPage*>(page)) return {QStringLiteral("not ready: ") + notReady->pageName()};
  for (EmptyScreen* e : page->findChildren<EmptyScreen*>()) {
    // Screens that exist but are hidden, for instance behind loaded data, do not count.
    if (!e->isVisible()) continue;
    QStringList words;
    for (QLabel* l : e->findChildren<QLabel*>()) words << l->text();
    // A screen without labels still adds an entry, an empty string, so the list stays non-empty
    // and the screen is noticed.
    out << words.join(QLatin1Char('/'));
  }
  return out;
}

}  // namespace

// Each row of walk_data() is one run of walk(): it starts a site, logs in and goes through the
// tabs that the main page offers. The walk helpers open the pages and hand each one to
// expectData(), which adds its key to `m_walked` once it has passed. At the end walk() compares
// that list with the pages the row demands.
class TstDemoWalk : public QObject {
  Q_OBJECT
 private Q_SLOTS:
  void initTestCase();
  void cleanup();
  void walk_data();
  void walk();

 private:
  // Logs in through the login page and answers the main page.
  MainPage* login(RootView* root, const QString& account, const QString& password);
  // Waits until `page()` shows data with nothing open above it, then writes the shot.
  void expectData(RootView* root, const std::function<QWidget*()>& page, const QString& shot);
  void walkHome(RootView* root, MainPage* main);
  void walkReports(RootView* root, MainPage* main);
  void walkSystemMenu(RootView* root, MainPage* main);
  void tapTab(MainPage* main, const QString& key);

  // Held as a member so that the temporary folder lasts for all rows; QTemporaryDir removes it on
  // destruction.
  std::unique_ptr<QTemporaryDir> m_env;
  QString m_dir;
  // Part of each picture's file name that tells the rows apart, set by walk().
  QString m_prefix;
  // Keys of the pages that passed in the current row, in the order of the walk, such as
  // "home:favorite:dev" or "sys:schedule".
  QStringList m_walked;
  // Keys of the pages that must end on an empty view in the current row; expectData() turns its
  // check round for them.
  QStringList m_quiet;
};

void TstDemoWalk::initTestCase() {
  m_env = SimulatedSite::prepareProcess(QStringLiteral("demo-walk"), walkAddress(1));
  // The scanner page is the demo's own; nothing answers at this address here.
  qputenv("ZELMO_QR_SCANNER_URL", QStringLiteral("http://%1:9/").arg(zelmo::test::loopbackHost(60, 1)).toUtf8());
  loadSettings();
  m_dir = zelmo::test::galleryDir();
  // Checked once here, since otherwise every single page would fail on saving its picture.
  QVERIFY(QDir(m_dir).exists());
}

// Qt runs this after each row, including one that stopped early with pages still open, so the next
// row does not start on top of them. There may be no current controller if the row failed before
// the login.
void TstDemoWalk::cleanup() {
  rsys().clearPages();
  if (ZelmoController* c = rsys().current()) c->logout();
  settle();
}

void TstDemoWalk::walk_data() {
  QTest::addColumn<bool>("manager");
  QTest::addColumn<QString>("account");
  QTest::addColumn<QString>("password");
  // The `n` for walkAddress(). Each row has its own, so no two simulated sites of this test share
  // an address.
  QTest::addColumn<int>("address");
  QTest::addColumn<QStringList>("pages");
  QTest::addColumn<QString>("clock");  // the site's time of day today; empty: the machine's
  // Pages that have nothing to show yet at that time and must say so.
  QTest::addColumn<QStringList>("quiet");
  // What each walk must reach at least: the offers of the account class and the site.
  QTest::newRow("site, Admin") << false << SimulatedSite::kAdmin << SimulatedSite::kAdminPassword << 10
                               << QStringList{"home:favorite:dev",
                                              "home:favorite:group",
                                              "home:favorite:scene",
                                              "home:iaq_monitoring",
                                              "home:layout_view",
                                              "home:hotel_gr_man",
                                              "home:real_time_energy_view",
                                              "home:unit_activity",
                                              "group",
                                              "scene",
                                              "report:trend_graph",
                                              "report:energy_man",
                                              "report:op_report",
                                              "report:err_report",
                                              "report:issue_bill",
                                              "report:qor_data_analysis",
                                              "report:report_settings",
                                              "sys:schedule",
                                              "sys:interlock",
                                              "sys:change_over",
                                              "sys:em_stop",
                                              "sys:scene",
                                              "sys:fav_settings",
                                              "sys:grp_settings",
                                              "sys:dev_settings",
                                              "sys:iaq_room_set",
                                              "sys:hotel_gr_man",
                                              "sys:history",
                                              "sys:user_admin"}
                               << "14:00:00" << QStringList();
  // This row demands far less than the Admin row, and no report at all. Pages beyond the list are
  // still walked and checked, because the list is a minimum.
  QTest::newRow("site, User")
      << false << SimulatedSite::kUser << SimulatedSite::kUserPassword << 11
      << QStringList{"home:favorite:dev", "home:iaq_monitoring", "home:layout_view", "home:unit_activity", "group",
                     "sys:scene",         "sys:fav_settings"}
      << "14:00:00" << QStringList();
  QTest::newRow("manager, Admin") << true << SimulatedSite::kAdmin << SimulatedSite::kAdminPassword << 12
                                  << QStringList{"home:msm", "report", "sys:msm_settings", "sys:user_admin"}
                                  << QString() << QStringList();
  QTest::newRow("manager, User") << true << SimulatedSite::kUser << SimulatedSite::kUserPassword << 13
                                 << QStringList{"home:msm"} << QString() << QStringList();
  // Early in the morning every page still has the day's first records to show, but for the
  // error report: the day's first fault comes at 09:15, and the report says there is none yet.
  QTest::newRow("site, Admin, early") << false << SimulatedSite::kAdmin << SimulatedSite::kAdminPassword << 14
                                      << QStringList{"report:energy_man", "report:op_report", "report:err_report",
                                                     "report:trend_graph", "sys:history"}
                                      << "05:40:00" << QStringList{"report:err_report"};
  // No page is listed as quiet here, so the manager's error report has to show data even at this
  // hour.
  QTest::newRow("manager, Admin, early") << true << SimulatedSite::kAdmin << SimulatedSite::kAdminPassword << 15
                                         << QStringList{"home:msm", "report"} << "05:40:00" << QStringList();
}

MainPage* TstDemoWalk::login(RootView* root, const QString& account, const QString& password) {
  root->setScreen(new LoginPage);
  auto* page = waitForPage<LoginPage>(root);
  if (!page) return nullptr;
  QLineEdit* user = page->findChild<ZelmoTextInput*>("user")->editor();
  QLineEdit* passwd = page->findChild<ZelmoTextInput*>("passwd")->editor();
  // With the old text selected, the typed keys replace whatever the field was filled with instead
  // of adding to it.
  user->selectAll();
  QTest::keyClicks(user, account);
  passwd->selectAll();
  QTest::keyClicks(passwd, password);
  // Clicked only while the terms are not accepted yet, so an acceptance that is already there
  // stays as it is.
  if (!page->terms.value()) click(page->findChild<QAbstractButton*>("checkBox"));
  settle();
  QTest::keyClick(passwd, Qt::Key_Return);
  // Gives null when the main page has not come up within 20 seconds; walk() checks for that.
  return waitForPage<MainPage>(root, 20000);
}

// `page` is a function and not a pointer because loading may replace the widget; it is asked anew
// on every turn and again for the final check.
void TstDemoWalk::expectData(RootView* root, const std::function<QWidget*()>& page, const QString& shot) {
  // Loading ends with nothing open on top (a failure would leave its dialog) and the data
  // in place of the empty views; a quiet page ends on its empty view.
  const bool quiet = m_quiet.contains(shot);
  // Waits at most 200 times 100 ms, about 20 seconds. For a normal page the last condition holds
  // while an empty view shows; for a quiet page it holds while none shows. Running out of time is
  // no failure by itself: the checks below then report what is on the screen.
  for (int i = 0; i < 200 && (openModal(root) || !page() || emptyViews(page()).isEmpty() != !quiet); ++i)
    QTest::qWait(100);
  // Gives the page a little longer, so that a dialog or an empty view that comes up just after the
  // data is still caught below.
  QTest::qWait(200);
  settle();
  // Colons become underscores to keep the file name portable: "home:favorite:dev" ends up as
  // "home_favorite_dev.png" behind the prefix.
  const QString file = m_dir + QStringLiteral("/demo_walk_") + m_prefix + QLatin1Char('_') +
                       QString(shot).replace(QLatin1Char(':'), QLatin1Char('_')) + QStringLiteral(".png");
  // Saved before the checks, so that a page that fails them is in the gallery as well.
  QVERIFY(root->grab().toImage().save(file));
  const QStringList empty = emptyViews(page());
  if (quiet)
    QVERIFY2(!empty.isEmpty(), qPrintable(shot + ": shows data where it has none yet"));
  else
    QVERIFY2(empty.isEmpty(), qPrintable(shot + ": " + empty.join(", ")));
  // Reached also when the wait ran out with a dialog open; its label texts go into the failure
  // message.
  if (Route* modal = openModal(root)) {
    QStringList words;
    for (QLabel* l : modal->findChildren<QLabel*>()) words << l->text();
    QFAIL(qPrintable(shot + ": open on top: " + words.join(QLatin1Char('/'))));
  }
  // The macros above return on failure, so a key gets here only after its page has passed.
  m_walked << shot;
}

void TstDemoWalk::tapTab(MainPage* main, const QString& key) {
  // Buttons whose item is marked `site` are passed over even if the key matches, just as walk()
  // skips such tabs.
  for (NavItemButton* b : main->navigationBar()->buttons())
    if (!b->item().site && b->item().key == key) {
      QTest::mouseClick(b, Qt::LeftButton, {}, b->rect().center());
      settle();
      return;
    }
  QFAIL(qPrintable(QStringLiteral("no tab ") + key));
}

void TstDemoWalk::walkHome(RootView* root, MainPage* main) {
  tapTab(main, QStringLiteral("home"));
  auto* home = qobject_cast<HomePage*>(main->tabPage());
  QVERIFY(home);
  // The multi-site manager's home is its site list.
  QList<HomePage::View> views = home->offeredViews();
  // The offered views are replaced by a single one, which gives the manager the one key
  // "home:msm".
  if (home->isMultiSiteManager()) views = {{QStringLiteral("msm"), QString()}};
  for (const HomePage::View& view : views) {
    // The view is switched through its holder and not by a tap, so this walk does not cover the
    // control that a user would use.
    home->viewHolder().set(view.key);
    settle();
    if (view.key == QLatin1String("favorite")) {
      // The favorites are checked once per sub tab, each under a key of its own such as
      // "home:favorite:group".
      for (int i = 0; i < home->subTabs().size(); ++i) {
        home->subTabIndex().set(i);
        settle();
        expectData(
            root, [main] { return main->tabPage(); }, QStringLiteral("home:favorite:") + home->subTabs()[i]);
        // The test macros return only from the function they stand in. Without this check the walk
        // would go on after a failure inside expectData().
        if (QTest::currentTestFailed()) return;
      }
      home->subTabIndex().set(0);
    } else {
      expectData(
          root, [main] { return main->tabPage(); }, QStringLiteral("home:") + view.key);
      if (QTest::currentTestFailed()) return;
    }
  }
  if (!home->isMultiSiteManager()) home->viewHolder().set(QStringLiteral("favorite"));
  settle();
}

void TstDemoWalk::walkReports(RootView* root, MainPage* main) {
  tapTab(main, QStringLiteral("report"));
  auto* reports = qobject_cast<ReportPage*>(main->tabPage());
  // The tab holding something other than a ReportPage is taken as the sign of the manager.
  if (!reports) {
    // The multi-site manager's error report is the whole tab; it collects the counts of the
    // sites when asked.
    click(main->tabPage()->findChild<QAbstractButton*>("msmReportRefresh"));
    expectData(
        root, [main] { return main->tabPage(); }, QStringLiteral("report"));
    return;
  }
  for (const QStringList& group : reports->shownComposition())
    for (const QString& key : group) {
      auto* entry = reports->findChild<QAbstractButton*>(QStringLiteral("entry:") + key);
      QVERIFY2(entry, qPrintable(key));
      // The old page may be deleted when the next one opens; the QPointer then turns null instead
      // of dangling.
      const QPointer<QWidget> before = reports->shownPage();
      click(entry);
      // Waits for a page other than the previous one. Otherwise expectData() could look at the old
      // report, which already shows data, and pass it under the new key.
      QTRY_VERIFY_WITH_TIMEOUT(reports->shownPage() && reports->shownPage() != before.data(), 20000);
      expectData(
          root, [reports] { return reports->shownPage(); }, QStringLiteral("report:") + key);
      if (QTest::currentTestFailed()) return;
    }
  rsys().clearPages();
  settle();
}

void TstDemoWalk::walkSystemMenu(RootView* root, MainPage* main) {
  tapTab(main, QStringLiteral("sys"));
  auto* menu = qobject_cast<SystemPage*>(main->tabPage());
  QVERIFY(menu);
  for (const SystemPage::Entry& e : menu->entries()) {
    // Opening this entry would end the session in the middle of the walk.
    if (e.panel == SystemPage::Panel::Logout) continue;
    auto* row = menu->findChild<QAbstractButton*>(e.key);
    QVERIFY2(row, qPrintable(e.key));
    click(row);
    QTRY_VERIFY_WITH_TIMEOUT(topPage<QWidget>(root) != main, 20000);
    Route* route = root->navigator()->routes().back();
    expectData(
        root, [root] { return topPage<QWidget>(root); }, QStringLiteral("sys:") + e.key);
    if (QTest::currentTestFailed()) return;
    route->close();
    // The next entry's wait compares the top page with `main`, so the main page must be back
    // first; otherwise a page still closing would be taken for the new one.
    QTRY_VERIFY(topPage<QWidget>(root) == main);
    settle();
  }
}

void TstDemoWalk::walk() {
  QFETCH(bool, manager);
  QFETCH(QString, account);
  QFETCH(QString, password);
  QFETCH(int, address);
  QFETCH(QStringList, pages);
  QFETCH(QString, clock);
  QFETCH(QStringList, quiet);
  std::optional<bj::object> content;
  if (manager) {
    // The content is chosen before the site starts, because the site takes it over on
    // construction.
    content = sim::area_msm::managerSite();
    sim::area_msmreport::addDemoReports(*content);
  }
  // A fixed time makes the records of the day predictable. The date stays the machine's own, so
  // "05:40:00" means 05:40 today. Manager content chosen above is kept, and only its time is set.
  if (!clock.isEmpty()) {
    if (!content) content = sim::Simulator::demoSite();
    (*content)["time"] =
        bj::object{{"date", json::fromQ(QDate::currentDate().toString(Qt::ISODate))}, {"time", json::fromQ(clock)}};
  }
  // Declared before `root`, so the window is destroyed first at the end of a row and the site goes
  // after it.
  SimulatedSite site(walkAddress(address), std::move(content));
  QVERIFY(site.start());
  // Entries left from an earlier row are dropped before this row's site is registered.
  forgetControllers();
  QVERIFY(await(rsys().updateControllerInfo(fixtures::controllerEntry(site))));
  // Decided by the row's name: a row ending in "early" gets its own file names. Without that, its
  // pictures would overwrite those of the daytime row with the same account.
  const bool early = QByteArray(QTest::currentDataTag()).endsWith("early");
  m_prefix = QString(manager ? "manager_" : "site_") + account.toLower() + (early ? "_early" : "");
  // Keys left from an earlier row would otherwise satisfy the check of the demanded pages below.
  m_walked.clear();
  m_quiet = quiet;

  auto root = shownRoot({1280, 720});
  MainPage* main = login(root.get(), account, password);
  QVERIFY(main);
  // The tabs come from the page itself, so a tab that is not offered fails here only if the row
  // demands one of its pages. Tabs other than the three with a walk of their own are a single page
  // with the tab's key, such as "group".
  for (const MainPage::Tab& tab : main->tabs()) {
    const QString key = tab.item.key;
    if (tab.item.site) continue;
    if (key == QLatin1String("home"))
      walkHome(root.get(), main);
    else if (key == QLatin1String("report"))
      walkReports(root.get(), main);
    else if (key == QLatin1String("sys"))
      walkSystemMenu(root.get(), main);
    else {
      tapTab(main, key);
      expectData(
          root.get(), [main] { return main->tabPage(); }, key);
    }
    if (QTest::currentTestFailed()) return;
  }
  // The comparison is by exact text, so the rows must spell the keys just as the walk helpers
  // build them, prefix included.
  for (const QString& p : pages) QVERIFY2(m_walked.contains(p), qPrintable(p + " was not offered"));
  qInfo().noquote() << "walked:" << m_walked.join(QStringLiteral(", "));
}

ZELMO_TEST_MAIN(TstDemoWalk)

}  // namespace tst_demo_walk

#include "tst_demo_walk.moc"
