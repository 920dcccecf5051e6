// The multi-site manager's pages end to end against the simulator's manager demo: the
// overview with its regions, search and live tiles, entering a site and leaving it, the
// sites and regions of the settings page with their editors. After each save the manager's
// site records and documents are compared with the expected JSON, member order included;
// refusals leave them as they were (addresses 127.B.32.N).
#include "support/test_main.h"
#include <QAbstractButton>
#include <QAccessible>
#include <QApplication>
#include <QBuffer>
#include <QLineEdit>
#include <QTemporaryDir>

#include "ZelmoLib/api/model_reads.h"
#include "ZelmoLib/commands/site_commands.h"
#include "ZelmoLib/layout_cache/layout_bg_cache.h"
#include "ZelmoLib/link/qrc_file_reader.h"
#include "ZelmoLib/settings/app_paths.h"
#include "ZelmoLib/timing.h"
#include "ZelmoPage/msm/modify_msm_region_settings_page.h"
#include "ZelmoPage/msm/modify_msm_site_settings_page.h"
#include "ZelmoPage/msm/msm_page.h"
#include "ZelmoPage/msm/msm_settings_page.h"
#include "ZelmoPage/shell/main_page.h"
#include "ZelmoPage/shell/page_table.h"
#include "ZelmoPage/shell/system_menu_page.h"
#include "ZelmoWidget/kit/lists.h"
#include "ZelmoWidget/shell/active_alerts_strip.h"
#include "ZelmoWidget/kit/tab_selection.h"
#include "ZelmoWidget/kit/text_input.h"
#include "ZelmoWidget/msm/msm_tile.h"
#include "settings_support.h"
#include "sim/meters.h"
#include "support/timing_scope.h"
#include "tst_msm_rig.h"

namespace tst_msm_pages {

using namespace zelmo;
using namespace zelmo::test;
using fixtures::SimulatedSite;
using settings::LoadState;
namespace bj = boost::json;

namespace {

using namespace std::chrono_literals;

constexpr int kNet = 32;
const char* kMac1 = "02:00:00:5a:20:01";

// The manager's reply to a status push for one site.
bj::array siteStat(const char* site, bj::object changes) {
  return bj::array{"msm", bj::array{nullptr, bj::array{"site_stat", bj::object{{site, std::move(changes)}}}}};
}

struct Overview {
  Observable<QString> field{QStringLiteral("name")};
  Observable<QString> text;
  MSMPage* page = nullptr;
  MSMScreen* screen() const { return page->screen(); }
  MSMTile* tile(const QString& region, const QString& id) const {
    MSMSection* s = screen()->section(region);
    return s ? s->tile(id) : nullptr;
  }
};

bool showOverview(MsmRig& rig, Overview& o) {
  o.page = new MSMPage(&o.field, &o.text);
  rig.root->setScreen(o.page);
  settle();
  waitUntil([&] { return o.screen() && o.screen()->loadState().value() == LoadState::Done; });
  settle();
  return o.screen() && o.screen()->loadState().value() == LoadState::Done;
}

MSMSettingsPage* showSettings(MsmRig& rig) {
  auto* page = new MSMSettingsPage;
  rig.root->setScreen(page);
  settle();
  waitUntil([&] { return page->loadState().value() == LoadState::Done; });
  settle();
  return page->loadState().value() == LoadState::Done ? page : nullptr;
}

// The manager as the login page keeps it: its model with its entry.
void keepManagerModel(MsmRig& rig) {
  rsys().localSettings.ctrl[json::toStd(rig.conn->identity().macaddr)].as_object()["model"] =
      json::fromQ(json::stringOr(rig.conn->controllerInfo(), "model"));
}

// The manager's main page, shown.
MainPage* showManager(MsmRig& rig) {
  keepManagerModel(rig);
  auto* manager = new MainPage(bj::object{});
  rig.root->setScreen(manager);
  settle();
  return manager;
}

// The main page shown other than `other` (a site's over the manager's, or the manager's
// again); none when none shows.
MainPage* shownMainPage(MsmRig& rig, MainPage* other) {
  MainPage* shown = nullptr;
  waitUntil([&] {
    for (MainPage* m : rig.root->findChildren<MainPage*>())
      if (m->isVisible() && m != other) shown = m;
    return shown != nullptr;
  });
  return shown;
}

void chooseTab(MSMSettingsPage* page, int index) {
  auto* tabs = page->findChild<TabSelection*>("msmTabs");
  QVERIFY(tabs);
  QTest::mouseClick(tabs->tabs()[size_t(index)], Qt::LeftButton);
  settle();
  waitUntil([&] { return page->loadState().value() == LoadState::Done; });
  settle();
}

}  // namespace

class TstMsmPages : public QObject {
  Q_OBJECT
 private Q_SLOTS:
  void initTestCase();
  void cleanup() { settle(); }
  // overview
  void regionsAndSearch();
  void pushRepaintsItsTileAndDisconnectionStopsTaps();
  void returnToLoginReadsDocumentsAgain();
  void enterSiteAndExit_data();
  void enterSiteAndExit();
  void siteNameLeadsBackToTheManager();
  void failedEntryLeavesSiteModeAndSaysSo();
  void siteFaultsStayOnTheSiteRow();
  void alertListOnAFullScreenPageEntersTheSite();
  void unreadableDocumentsShowTheFailure_data();
  void unreadableDocumentsShowTheFailure();
  void firstSetupStartsNewDocuments();
  // sites
  void addSiteFromInformationFile();
  void addSiteRefusedUnsent_data();
  void addSiteRefusedUnsent();
  void editSiteTargetsAndFloorArea();
  void deleteSite();
  void sitesChangedByAdministratorsOnly_data();
  void sitesChangedByAdministratorsOnly();
  void refusedDeletionChangesNothing_data();
  void refusedDeletionChangesNothing();
  void refusedSiteOrderShowsStoredOrder();
  // regions
  void addRenameReorderDeleteRegions();
  void refusedRegionSaveKeepsEditorAndMap();
  void unreadableRegionsAreNotEdited();
  void regionDragKeepsUnreportedMembers();

 private:
  std::unique_ptr<QTemporaryDir> m_env;
};

void TstMsmPages::initTestCase() {
  m_env = SimulatedSite::prepareProcess("msm-pages", MsmRig::address(kNet, 1));
  QVERIFY(test::await(rsys().load()));
}

// ---- overview -----------------------------------------------------------------------------

void TstMsmPages::regionsAndSearch() {
  MsmRig rig(kNet);
  QVERIFY(rig.start(SimulatedSite::kAdmin, SimulatedSite::kAdminPassword));
  Overview o;
  QVERIFY(showOverview(rig, o));
  QCOMPARE(o.screen()->sectionOrder(), QStringList({"Kansai", ""}));
  QCOMPARE(o.screen()->section("Kansai")->shownIds(), QStringList({"s1", "s3"}));
  QCOMPARE(o.screen()->section("")->shownIds(), QStringList{"s2"});
  MSMTile* harbour = o.tile("Kansai", "s1");
  MSMTile* depot = o.tile("Kansai", "s3");
  QVERIFY(harbour && harbour->isVisible() && depot && depot->isVisible());

  // By name, in any case: the other tile of the region is hidden in place.
  o.text.set("HARBOUR");
  settle();
  QCOMPARE(o.screen()->sectionOrder(), QStringList{"Kansai"});
  QCOMPARE(o.tile("Kansai", "s1"), harbour);
  QVERIFY(harbour->isVisible());
  QVERIFY(!depot->isVisible());
  // By location.
  o.field.set("location");
  o.text.set("nagoya");
  settle();
  QCOMPARE(o.screen()->sectionOrder(), QStringList{""});
  QCOMPARE(o.screen()->section("")->shownIds(), QStringList{"s2"});
  o.text.set("");
  settle();
  QCOMPARE(o.screen()->sectionOrder(), QStringList({"Kansai", ""}));
}

void TstMsmPages::pushRepaintsItsTileAndDisconnectionStopsTaps() {
  MsmRig rig(kNet);
  QVERIFY(rig.start(SimulatedSite::kAdmin, SimulatedSite::kAdminPassword));
  Overview o;
  QVERIFY(showOverview(rig, o));
  MSMTile* harbour = o.tile("Kansai", "s1");
  MSMTile* depot = o.tile("Kansai", "s3");
  MSMTile* plaza = o.tile("", "s2");
  const auto roomOf = [&rig](const char* mac, const char* point, const char* attr) {
    const bj::object& controllers = rig.site.sim().model().site().at("msm").at("controllers").as_object();
    return json::asNumber(controllers.at(mac).at("points").at(point).at(attr)).value_or(-99);
  };
  const auto shown = [](double v) { return QString::number(v, 'f', 1) + QStringLiteral("°C"); };
  // From the first list on, each card shows its own site's room as the site's own unit or room
  // sensor reads it.
  const double harbourRoom = roomOf("02:00:00:5a:20:01", "ac1", "temp");
  QCOMPARE(harbour->texts().temp, shown(harbourRoom));
  QCOMPARE(plaza->texts().temp, shown(roomOf("02:00:00:5a:20:02", "v1", "av")));
  QCOMPARE(plaza->texts().today, QString("0.20 kWh/m²"));
  // The card says what the site's points carry: a unit's fault, and no alert.
  QVERIFY(plaza->texts().error && !plaza->texts().alert);
  QVERIFY(!depot->texts().connected && !depot->texts().panel);
  // A screen reader hears each label apart from its value, and the error and the alert that
  // the chips show by colour alone.
  const auto word = [](const char* key) { return rsys().getWord(QString::fromLatin1(key)); };
  const QStringList plazaSays = plaza->accessibleDescription().split(QLatin1Char('\n'));
  QVERIFY2(plazaSays.contains(word("today") + QStringLiteral(": 0.20 kWh/m²")), qPrintable(plazaSays.join('|')));
  QVERIFY(plazaSays.contains(word("month") + QStringLiteral(": ") + plaza->texts().month));
  QVERIFY(plazaSays.contains(word("temp") + QStringLiteral(": ") + plaza->texts().temp));
  QVERIFY(plazaSays.contains(word("floor_area") + QStringLiteral(": ") + plaza->texts().size));
  QVERIFY(plazaSays.contains(word("operational_ac") + QStringLiteral(": ") + plaza->texts().ac));
  QVERIFY(plazaSays.contains(word("error")));
  QVERIFY(!plazaSays.contains(word("alert")));
  const QStringList harbourSays = harbour->accessibleDescription().split(QLatin1Char('\n'));
  QCOMPARE(harbourSays.contains(word("error")), harbour->texts().error);
  QCOMPARE(harbourSays.contains(word("alert")), harbour->texts().alert);
  QVERIFY(harbourSays.contains(word("temp") + QStringLiteral(": ") + shown(harbourRoom)));
  // A site never reached says so and shows no values.
  QVERIFY(!depot->texts().state.isEmpty());
  QVERIFY(depot->accessibleDescription().split(QLatin1Char('\n')).contains(rsys().getWord(depot->texts().state)));
  QVERIFY(!depot->accessibleDescription().contains(word("today")));
  const QString depotBefore = depot->accessibleDescription();

  // Ten minutes on, one step of the manager: the cards follow their rooms, at a building's pace.
  rig.site.sim().model().site()["time"] = bj::object{{"date", "2026-12-15"}, {"time", "10:40:00"}};
  rig.site.sim().tick();
  QTRY_COMPARE(harbour->texts().temp, shown(roomOf("02:00:00:5a:20:01", "ac1", "temp")));
  QTRY_COMPARE(plaza->texts().temp, shown(roomOf("02:00:00:5a:20:02", "v1", "av")));
  QVERIFY2(std::abs(roomOf("02:00:00:5a:20:01", "ac1", "temp") - harbourRoom) < 1.0, qPrintable(harbour->texts().temp));
  QCOMPARE(depot->accessibleDescription(), depotBefore);

  // A push of one site's location changes that tile's location only.
  rig.site.sim().push(siteStat("s1", bj::object{{"location", "Umeda"}}));
  QTRY_COMPARE(harbour->texts().location, QString("Umeda"));
  QCOMPARE(plaza->texts().location, QString("Nagoya, Naka"));

  // The connection drops: the tile greys out and a tap no longer enters the site, at once;
  // it says why.
  rig.site.sim().push(siteStat("s1", bj::object{{"connection", false}}));
  QTRY_VERIFY(!harbour->enterable());
  QTRY_VERIFY(!harbour->texts().connected);
  QTest::mouseClick(harbour, Qt::LeftButton, {}, harbour->rect().center());
  QTRY_VERIFY(dialogShows(rig.root.get(), harbour->texts().state));
  // Since when the site is out of reach, and what to check.
  QVERIFY(dialogText(rig.root.get()).contains(rsys().getWord("site_last_reached").section("%1", 0, 0)));
  QVERIFY(dialogShows(rig.root.get(), "site_check_link"));
  QVERIFY(!o.screen()->isWaiting);
  QVERIFY(!rig.conn->siteId());
  QVERIFY(answerDialog(rig.root.get()));
  // A tap on a site that was never connected does not enter it either, and says so.
  QTest::mouseClick(depot, Qt::LeftButton, {}, depot->rect().center());
  QTRY_VERIFY(dialogShows(rig.root.get(), "connection_timeout"));
  QVERIFY(dialogShows(rig.root.get(), "site_never_reached"));
  QVERIFY(dialogShows(rig.root.get(), "site_check_link"));
  QVERIFY(!rig.conn->siteId());
  QVERIFY(answerDialog(rig.root.get()));
}

void TstMsmPages::returnToLoginReadsDocumentsAgain() {
  MsmRig rig(kNet);
  QVERIFY(rig.start(SimulatedSite::kAdmin, SimulatedSite::kAdminPassword));
  Overview o;
  QVERIFY(showOverview(rig, o));
  MSMTile* harbour = o.tile("Kansai", "s1");
  // Another window of the manager groups the third site; then the link drops and returns.
  rig.documents()["msm_region_settings.json"] =
      bj::object{{"Kansai", bj::array{"s1", "s3"}}, {"Chubu", bj::array{"s2"}}};
  rig.site.sim().server().endAll(false);
  QTRY_COMPARE(o.screen()->sectionOrder(), QStringList({"Kansai", "Chubu"}));
  QCOMPARE(rig.conn->loginStatus().value(), QString("login"));
  QCOMPARE(o.tile("Kansai", "s1"), harbour);
  QTRY_VERIFY(harbour->texts().connected);

  // Back from a page over the overview (the settings page): read again as well.
  Route* over = Navigator::of(o.page)->pushRoute(new QWidget);
  settle();
  rig.documents()["msm_region_settings.json"] = bj::object{{"Chubu", bj::array{"s2", "s3"}}};
  over->close();
  QTRY_COMPARE(o.screen()->sectionOrder(), QStringList({"Chubu", ""}));
  QCOMPARE(o.screen()->section("")->shownIds(), QStringList{"s1"});
}

void TstMsmPages::enterSiteAndExit_data() {
  QTest::addColumn<QString>("account");
  QTest::addColumn<QString>("password");
  QTest::newRow("Admin") << SimulatedSite::kAdmin << SimulatedSite::kAdminPassword;
  // The site record is the administrator's: a user enters without it.
  QTest::newRow("User") << SimulatedSite::kUser << SimulatedSite::kUserPassword;
}

void TstMsmPages::enterSiteAndExit() {
  QFETCH(QString, account);
  QFETCH(QString, password);
  MsmRig rig(kNet);
  QVERIFY(rig.start(account, password));
  // The second floor plan's new image does not decode: the cached one must stay.
  const QString plan2 = LayoutBgCache::cacheKey(kMac1, "lay2");
  QImage cachedImage(8, 8, QImage::Format_RGB32);
  cachedImage.fill(Qt::green);
  QByteArray cached;
  QBuffer buffer(&cached);
  QVERIFY(buffer.open(QIODevice::WriteOnly) && cachedImage.save(&buffer, "PNG"));
  QVERIFY(LayoutBgCache::store(plan2, cached));
  auto& controllers = rig.model().section("msm")["controllers"].as_object();
  controllers[kMac1].as_object()["images"].as_object()["s1_floor2.png"] = "data:image/png;base64,bm90IGFuIGltYWdl";
  // An unreadable version file counts as one without entries.
  QDir().mkpath(QFileInfo(LayoutBgCache::versionFilePath()).absolutePath());
  QFile broken(LayoutBgCache::versionFilePath());
  QVERIFY(broken.open(QIODevice::WriteOnly));
  broken.write("{not json");
  broken.close();
  // The local favourite-group list is empty before the first entry.
  Overview o;
  QVERIFY(showOverview(rig, o));
  MSMTile* harbour = o.tile("Kansai", "s1");
  QTest::mouseClick(harbour, Qt::LeftButton, {}, harbour->rect().center());
  MainPage* site = nullptr;
  waitUntil([&] {
    for (MainPage* m : rig.root->findChildren<MainPage*>())
      if (m->isVisible()) site = m;
    return site != nullptr;
  });
  QVERIFY(site);
  QCOMPARE(rig.conn->siteId(), std::optional<QString>("s1"));
  QCOMPARE(rig.conn->model().pointIdList(), QStringList({"ac1", "ac2", "ac3", "v1", "co2", "sw1"}));
  QCOMPARE(rig.conn->sites().roomIaqList().size(), 1);
  // Both floor plans, converted, with their backgrounds in hashed cache files.
  QCOMPARE(json::toStringList([&] {
             bj::array keys;
             for (const auto& [k, v] : site->layouts()) keys.push_back(bj::string(k));
             return keys;
           }()),
           QStringList({"lay1", "lay2"}));
  for (const auto& [k, v] : site->layouts()) QVERIFY(!json::getArray(v.as_object(), "target"));
  for (const char* lay : {"lay1", "lay2"}) {
    const QString key = LayoutBgCache::cacheKey(kMac1, lay);
    QVERIFY(LayoutBgCache::bytes(key).has_value());
    QVERIFY(!LayoutBgCache::background(key).isNull());
    QVERIFY(!LayoutBgCache::filePath(key).contains(kMac1));
  }
  QCOMPARE(*LayoutBgCache::bytes(plan2), cached);
  QFile versions(LayoutBgCache::versionFilePath());
  QVERIFY(versions.open(QIODevice::ReadOnly));
  QCOMPARE(versions.readAll(), QByteArray("{}"));
  // The site's groups joined the empty local favourite-group list.
  QTRY_COMPARE(json::toStringList(*json::getArray(rsys().favoriteList(), "group")), QStringList({"grp1", "grp2"}));
  // The site's main page offers "exit" in its system menu.
  int sys = -1;
  for (int i = 0; i < site->tabs().size(); ++i)
    if (site->tabs()[i].page == QLatin1String("SystemPage")) sys = i;
  QVERIFY(sys >= 0);
  site->tabIndex().set(sys);
  settle();
  auto* menu = waitForChild<SystemPage>(site);
  QVERIFY(menu && menu->isSiteMode());
  QWidget* exitPanel = menu->findChild<QWidget*>("logoutPanel");
  QVERIFY(exitPanel);
  auto buttons = exitPanel->findChildren<QAbstractButton*>();
  QVERIFY(!buttons.isEmpty());
  QTest::mouseClick(buttons.first(), Qt::LeftButton);
  QTRY_VERIFY(!rig.conn->siteId());
}

// Inside a site, the site's name in the navigation bar is the way back to the manager's
// overview, by a click or by the keyboard.
void TstMsmPages::siteNameLeadsBackToTheManager() {
  MsmRig rig(kNet);
  QVERIFY(rig.start(SimulatedSite::kAdmin, SimulatedSite::kAdminPassword));
  keepManagerModel(rig);
  for (const bool byKey : {false, true}) {
    Overview o;
    QVERIFY(showOverview(rig, o));
    MSMTile* harbour = o.tile("Kansai", "s1");
    QTest::mouseClick(harbour, Qt::LeftButton, {}, harbour->rect().center());
    QTRY_COMPARE(rig.conn->siteId(), std::optional<QString>("s1"));
    QAbstractButton* site = nullptr;
    waitUntil([&] {
      for (auto* b : rig.root->findChildren<QAbstractButton*>("nav:site"))
        if (b->isVisible()) site = b;
      return site != nullptr;
    });
    QVERIFY(site);
    QCOMPARE(site->text(), QString("Harbour tower"));
    QAccessibleInterface* a = QAccessible::queryAccessibleInterface(site);
    QCOMPARE(a->role(), QAccessible::Button);
    QCOMPARE(a->text(QAccessible::Description), rsys().getWord("exit"));
    QVERIFY(site->focusPolicy() & Qt::TabFocus);
    if (byKey) {
      site->setFocus();
      QTest::keyClick(site, Qt::Key_Return);
    } else {
      QTest::mouseClick(site, Qt::LeftButton);
    }
    QTRY_VERIFY(!rig.conn->siteId());
    // The manager's overview again, its sites to enter.
    QTRY_VERIFY(visibleChild<MSMScreen>(rig.root.get()));
  }
}

// A site's unit fault is the site's row on the overview, seen since the overview first saw
// it, however often the site is entered and left; inside, the unit's own row says what its
// code means, and its sheet says that the site keeps no history instead of failing.
void TstMsmPages::siteFaultsStayOnTheSiteRow() {
  MsmRig rig(kNet);
  QVERIFY(rig.start(SimulatedSite::kAdmin, SimulatedSite::kAdminPassword));
  MainPage* manager = showManager(rig);
  const auto siteRows = [&]() -> QList<ActiveAlertRow*> {
    ActiveAlertsStrip* strip = nullptr;
    for (auto* s : rig.root->findChildren<ActiveAlertsStrip*>("activeAlerts"))
      if (s->window() == rig.root->window() && s->isVisible()) strip = s;
    return strip ? strip->rows() : QList<ActiveAlertRow*>{};
  };
  QTRY_COMPARE(siteRows().size(), 1);
  const ActiveAlert first = siteRows().first()->alert();
  QCOMPARE(first.kind, ActiveAlert::Kind::Site);
  QCOMPARE(first.id, QString("s2"));
  QCOMPARE(ActiveAlertRow::flagsText(first), rsys().getWord("error"));
  // A later first sighting would show a later time.
  QTRY_VERIFY(QDateTime::currentDateTime() > first.since);

  for (int round = 0; round < 2; ++round) {
    MSMScreen* screen = waitForChild<MSMScreen>(rig.root.get());
    QVERIFY(screen);
    waitUntil([&] {
      return screen->loadState().value() == LoadState::Done && screen->section("") && screen->section("")->tile("s2");
    });
    MSMTile* plaza = screen->section("")->tile("s2");
    QVERIFY(plaza);
    QTest::mouseClick(plaza, Qt::LeftButton, {}, plaza->rect().center());
    QTRY_COMPARE(rig.conn->siteId(), std::optional<QString>("s2"));
    MainPage* site = shownMainPage(rig, manager);
    QVERIFY(site);
    // The unit's row: its code with its meaning.
    QTRY_COMPARE(site->activeAlerts().list().size(), 1);
    ActiveAlertRow* unit = nullptr;
    waitUntil([&] { return (unit = visibleChild<ActiveAlertRow>(site, "activeAlert:ac3")) != nullptr; });
    QVERIFY(unit);
    QVERIFY2(unit->text().startsWith("Office west: E7 – " + rsys().getWord("fault_odu") + " ("),
             qPrintable(unit->text()));
    // The fault the site's row carried keeps that row's age inside the site.
    QCOMPARE(unit->alert().since, first.since);
    QCOMPARE(unit->alert().seenAtStart, first.seenAtStart);
    QCOMPARE(ActiveAlertRow::sinceText(unit->alert()), ActiveAlertRow::sinceText(first));
    if (round == 0) {
      QTest::mouseClick(unit, Qt::LeftButton);
      settle();
      QWidget* sheet = nullptr;
      waitUntil([&] { return (sheet = visibleChild<QWidget>(rig.root.get(), "alertSheetContent")) != nullptr; });
      QVERIFY(sheet);
      QCOMPARE(sheet->findChild<QLabel*>("alertActedNote")->text(), rsys().getWord("no_history_kept"));
      QVERIFY(!sheet->findChild<QWidget*>("alertHistory"));
      rig.root->navigator()->top()->close(true);
      settle();
    }
    MainPage::leaveSite(site);
    QTRY_VERIFY(!rig.conn->siteId());
    manager = shownMainPage(rig, site);
    QVERIFY(manager);
    settle();
    // One row, the site's, with the time first seen.
    QTRY_VERIFY(!siteRows().isEmpty());
    settle();
    QCOMPARE(siteRows().size(), 1);
    QCOMPARE(siteRows().first()->alert().id, QString("s2"));
    QCOMPARE(siteRows().first()->alert().since, first.since);
    QCOMPARE(manager->activeAlerts().count().value(), 1);
  }
}

// The count on a page of the system menu lists the sites' alerts; a row enters its site as
// the overview's row does, though the home page is not built.
void TstMsmPages::alertListOnAFullScreenPageEntersTheSite() {
  MsmRig rig(kNet);
  QVERIFY(rig.start(SimulatedSite::kAdmin, SimulatedSite::kAdminPassword));
  MainPage* manager = showManager(rig);
  QTRY_COMPARE(manager->activeAlerts().count().value(), 1);
  int sys = -1;
  for (int i = 0; i < manager->tabs().size(); ++i)
    if (manager->tabs()[i].page == QLatin1String("SystemPage")) sys = i;
  QVERIFY(sys >= 0);
  manager->tabIndex().set(sys);
  settle();
  QVERIFY(!manager->findChild<ActiveAlertsStrip*>("activeAlerts"));
  auto* settingsPage = new MSMSettingsPage;
  rig.root->navigator()->pushRoute(settingsPage);
  settle();
  AlertCountMark* mark = waitForChild<AlertCountMark>(settingsPage, "alertCountMark");
  QVERIFY(mark);
  QTest::mouseClick(mark, Qt::LeftButton, {}, mark->rect().center());
  ActiveAlertsStrip* list = waitForChild<ActiveAlertsStrip>(rig.root.get(), "alertList");
  QVERIFY(list);
  QTRY_COMPARE(list->rows().size(), 1);
  QCOMPARE(list->rows().first()->alert().id, QString("s2"));
  QTest::mouseClick(list->rows().first(), Qt::LeftButton);
  QTRY_COMPARE(rig.conn->siteId(), std::optional<QString>("s2"));
  MainPage* site = shownMainPage(rig, manager);
  QVERIFY(site);
  QVERIFY(!visibleChild<ActiveAlertsStrip>(rig.root.get(), "alertList"));
  MainPage::leaveSite(site);
  QTRY_VERIFY(!rig.conn->siteId());
}

void TstMsmPages::sitesChangedByAdministratorsOnly_data() {
  QTest::addColumn<QString>("account");
  QTest::addColumn<QString>("password");
  QTest::addColumn<bool>("admin");
  QTest::newRow("Admin") << SimulatedSite::kAdmin << SimulatedSite::kAdminPassword << true;
  QTest::newRow("User") << SimulatedSite::kUser << SimulatedSite::kUserPassword << false;
}

// The manager takes site additions and deletions from administrators only: a user is not
// offered them, and keeps the regions, which are documents every account may save.
void TstMsmPages::sitesChangedByAdministratorsOnly() {
  QFETCH(QString, account);
  QFETCH(QString, password);
  QFETCH(bool, admin);
  MsmRig rig(kNet);
  QVERIFY(rig.start(account, password));
  MSMSettingsPage* page = showSettings(rig);
  QVERIFY(page);
  auto* add = page->findChild<QWidget*>("msmAdd");
  QVERIFY(add);
  QCOMPARE(add->isVisible(), admin);
  QCOMPARE(!page->findChildren<QWidget*>(QRegularExpression("^deleteSite:")).isEmpty(), admin);
  auto* order = page->findChild<ArrangeableList2*>("msmSiteOrder");
  QVERIFY(order);
  QCOMPARE(order->deletable(), admin);
  if (!admin) {
    // The manager refuses a site's record to the user: that is said for what it is.
    tapRow(order->view(), 0);
    QTRY_VERIFY(dialogShows(rig.root.get(), "no_auth"));
    QVERIFY(answerDialog(rig.root.get()));
  }
  chooseTab(page, 1);
  QVERIFY(add->isVisible());
}

void TstMsmPages::failedEntryLeavesSiteModeAndSaysSo() {
  MsmRig rig(kNet);
  QVERIFY(rig.start(SimulatedSite::kAdmin, SimulatedSite::kAdminPassword));
  Overview o;
  QVERIFY(showOverview(rig, o));
  // The manager loses the site while its tile still shows it connected.
  rig.sites()["s1"].as_object()["stat"].as_object()["connection"] = false;
  MSMTile* harbour = o.tile("Kansai", "s1");
  {
    // Short only for the entry that gets no answer.
    test::TimingScope shorter;
    shorter->replyTimeout = std::chrono::seconds(2);
    QTest::mouseClick(harbour, Qt::LeftButton, {}, harbour->rect().center());
    QTRY_VERIFY(dialogShows(rig.root.get(), "connection_timeout"));
  }
  QVERIFY(!o.screen()->isWaiting);
  QVERIFY(!rig.conn->siteId());
  QVERIFY(answerDialog(rig.root.get()));
  // The manager's overview still talks to the manager.
  QCOMPARE(rig.conn->model().siteIdList(), QStringList({"s1", "s2", "s3"}));
}

void TstMsmPages::unreadableDocumentsShowTheFailure_data() {
  QTest::addColumn<bool>("refused");
  QTest::newRow("no answer") << false;
  QTest::newRow("refused, no new one") << true;
}

// A document that could not be read is never edited, so never saved over: a read without
// answer shows the failure at once; a refused one (the manager may hold none yet) offers to
// start a new one, and the failure shows when the user does not.
void TstMsmPages::unreadableDocumentsShowTheFailure() {
  QFETCH(bool, refused);
  MsmRig rig(kNet);
  QVERIFY(rig.start(SimulatedSite::kAdmin, SimulatedSite::kAdminPassword));
  const auto how = refused ? sim::SiteModel::Failure::Refuse : sim::SiteModel::Failure::Silent;
  const QString before = rig.document("msm_region_settings.json");
  std::optional<test::TimingScope> shorter;
  if (!refused) {
    shorter.emplace();
    (*shorter)->replyTimeout = 1500ms;
    rig.model().failOnce("read_json", how);
    Overview o;
    o.page = new MSMPage(&o.field, &o.text);
    rig.root->setScreen(o.page);
    QTRY_COMPARE_WITH_TIMEOUT(o.screen()->loadState().value(), LoadState::Failed, ZELMO_TEST_WAIT_MS);
    settle();
    QVERIFY(visibleChild<QLabel>(o.page, "loadFailed"));
    QVERIFY(rig.conn->loginStatus().value() == QLatin1String("login") ||
            waitUntil([&] { return rig.conn->loginStatus().value() == QLatin1String("login"); }));
  }
  rig.model().failOnce("read_json", how);
  auto* page = new MSMSettingsPage;
  rig.root->setScreen(page);
  if (refused) {
    QTRY_VERIFY(dialogShows(rig.root.get(), "doc_start_new"));
    QVERIFY(answerDialog(rig.root.get(), "cancel"));
  }
  QTRY_COMPARE_WITH_TIMEOUT(page->loadState().value(), LoadState::Failed, ZELMO_TEST_WAIT_MS);
  settle();
  QVERIFY(!dialogShows(rig.root.get(), "doc_start_new"));
  QVERIFY(visibleChild<QLabel>(page, "loadFailed"));
  QCOMPARE(rig.document("msm_region_settings.json"), before);
}

// A manager set up for the first time holds neither document and refuses their reads: the
// settings page offers to start them, and the first region is saved.
void TstMsmPages::firstSetupStartsNewDocuments() {
  MsmRig rig(kNet);
  rig.documents().erase("msm_region_settings.json");
  rig.documents().erase("msm_site_settings.json");
  QVERIFY(rig.start(SimulatedSite::kAdmin, SimulatedSite::kAdminPassword));
  // The overview saves nothing: the sites show, outside any region.
  Overview o;
  QVERIFY(showOverview(rig, o));
  QVERIFY(o.tile(QString(), "s1"));
  auto* page = new MSMSettingsPage;
  rig.root->setScreen(page);
  QTRY_VERIFY(dialogShows(rig.root.get(), "doc_start_new"));
  QVERIFY(answerDialog(rig.root.get()));
  QTRY_COMPARE(page->loadState().value(), LoadState::Done);
  settle();
  chooseTab(page, 1);
  QVERIFY(clickWhenShown(page, "msmAdd"));
  auto* editor = waitForChild<ModifyMSMRegionSettingsPage>(rig.root.get());
  QVERIFY(editor);
  QCOMPARE(editor->candidates(), QStringList({"s1", "s2", "s3"}));
  typeInto(editor, "regionName", "Kanto");
  QVERIFY(clickNamed(editor, "chooseSites"));
  auto* choice = waitForChild<MultiSelection>(rig.root.get(), "siteChoice");
  QVERIFY(choice);
  tapRow(choice->view(), 0);
  Navigator::pop(choice);
  settle();
  QVERIFY(clickNamed(editor, "save"));
  QTRY_VERIFY(dialogShows(rig.root.get(), "succeed"));
  QVERIFY(answerDialog(rig.root.get()));
  QCOMPARE(rig.document("msm_region_settings.json"), QString(R"({"Kanto":["s1"]})"));
}

// ---- sites --------------------------------------------------------------------------------

namespace {

// Opens the add sheet and reads the spare controller's information file, as the scanner does
// when the user leaves it.
ModifyMSMSiteSettingsPage* addSheetScanned(MsmRig& rig, MSMSettingsPage* page) {
  QFile qrc(QDir(paths::downloadsDir()).filePath("annex.qrc"));
  QDir().mkpath(paths::downloadsDir());
  if (!qrc.open(QIODevice::WriteOnly)) return nullptr;
  qrc.write(sim::area_msm::spareControllerQrc(sim::area_msm::managerSite()));
  qrc.close();
  // A user is not offered the add button: the sheet is opened as the button would.
  auto* add = page->findChild<QWidget*>("msmAdd");
  if (add && add->isVisible()) {
    if (!clickNamed(page, "msmAdd")) return nullptr;
  } else {
    launch(page->_add());
  }
  auto* editor = waitForChild<ModifyMSMSiteSettingsPage>(rig.root.get());
  if (!editor) return nullptr;
  // Before a scan: the scan row alone.
  if (visibleChild<ZelmoTextInput>(editor, "input:site_name") || visibleChild<QAbstractButton>(editor, "save"))
    return nullptr;
  QrcFileReader reader;
  editor->scanResult.set(test::await(reader.getRecentlyScanned()));
  settle();
  return editor;
}

}  // namespace

void TstMsmPages::addSiteFromInformationFile() {
  MsmRig rig(kNet);
  QVERIFY(rig.start(SimulatedSite::kAdmin, SimulatedSite::kAdminPassword));
  auto* page = showSettings(rig);
  QVERIFY(page);
  QCOMPARE(page->findChild<ArrangeableList2*>("msmSiteOrder")->keys(), QStringList{"s2"});
  auto* editor = addSheetScanned(rig, page);
  QVERIFY(editor);
  QCOMPARE(editor->findChild<ZelmoTextInput*>("input:site_name")->editor()->text(), QString("New annex"));
  typeInto(editor, "input:usrname", "msm");
  typeInto(editor, "input:passwd", "Site-Link1");
  typeInto(editor, "input:site_location", "Kobe");
  typeInto(editor, "input:floor_area", "150");
  QVERIFY(clickNamed(editor, "save"));
  QTRY_VERIFY(dialogShows(rig.root.get(), "succeed"));
  QVERIFY(answerDialog(rig.root.get()));
  QCOMPARE(json::writeQ(rig.sites()["s4"]),
           QString(R"({"mac":"02:00:00:5a:20:04","account":"msm","passwd":"Site-Link1","name":"New annex",)"
                   R"("location":"Kobe","size":150,"temp_targ":null,"val_targ":null,)"
                   R"("stat":{"ac":[0,3],"sp":[21.0,21.0],"error":false,"alert":false,"connection":true}})"));
  // The new site outside regions joins the order after the sites it names.
  QTRY_COMPARE(page->findChild<ArrangeableList2*>("msmSiteOrder")->keys(), QStringList({"s2", "s4"}));
}

void TstMsmPages::addSiteRefusedUnsent_data() {
  QTest::addColumn<bool>("admin");
  QTest::addColumn<QString>("account");
  QTest::addColumn<QString>("floorArea");
  QTest::addColumn<QString>("name");  // none: the name the information file gave
  QTest::addColumn<QString>("word");
  QTest::newRow("floor area not all digits") << true << "msm"
                                             << "12a" << QString() << "invalid_input";
  QTest::newRow("no account, before the floor area") << true << ""
                                                     << "12a" << QString() << "fields_empty";
  QTest::newRow("a user's command is not sent") << false << "msm"
                                                << "" << QString() << "no_auth";
  // Another site's name, its blanks and case aside.
  QTest::newRow("name of another site") << true << "msm"
                                        << ""
                                        << " riverside PLAZA "
                                        << "same_name";
}

void TstMsmPages::addSiteRefusedUnsent() {
  QFETCH(bool, admin);
  QFETCH(QString, account);
  QFETCH(QString, floorArea);
  QFETCH(QString, name);
  QFETCH(QString, word);
  MsmRig rig(kNet);
  QVERIFY(admin ? rig.start(SimulatedSite::kAdmin, SimulatedSite::kAdminPassword)
                : rig.start(SimulatedSite::kUser, SimulatedSite::kUserPassword));
  auto* page = showSettings(rig);
  QVERIFY(page);
  auto* editor = addSheetScanned(rig, page);
  QVERIFY(editor);
  const QString before = rig.sitesText();
  typeInto(editor, "input:usrname", account);
  typeInto(editor, "input:floor_area", floorArea);
  if (!name.isNull()) typeInto(editor, "input:site_name", name);
  QVERIFY(clickNamed(editor, "save"));
  QTRY_VERIFY(dialogShows(rig.root.get(), word));
  QVERIFY(answerDialog(rig.root.get()));
  // The entries stay for another try; the manager holds what it held.
  QVERIFY(editor->isVisible());
  QCOMPARE(rig.sitesText(), before);
  // A number that does not read: the keyboard is back on its field.
  if (word == QLatin1String("invalid_input"))
    QTRY_COMPARE(QApplication::focusWidget(),
                 static_cast<QWidget*>(visibleChild<ZelmoTextInput>(editor, "input:floor_area")->editor()));
}

void TstMsmPages::editSiteTargetsAndFloorArea() {
  MsmRig rig(kNet);
  QVERIFY(rig.start(SimulatedSite::kAdmin, SimulatedSite::kAdminPassword));
  auto* page = showSettings(rig);
  QVERIFY(page);
  QVERIFY(clickWhenShown(page, "siteRow:s1"));
  auto* editor = waitForChild<ModifyMSMSiteSettingsPage>(rig.root.get());
  QVERIFY(editor && editor->isEditMode());
  QTRY_VERIFY(visibleChild<ZelmoTextInput>(editor, "input:floor_area"));
  QCOMPARE(editor->findChild<ZelmoTextInput*>("input:floor_area")->editor()->text(), QString("120"));
  // The stored password stays dots and is sent as it is.
  auto* passwd = editor->findChild<ZelmoTextInput*>("input:passwd");
  QVERIFY(!passwd->eyeOffered());
  QCOMPARE(passwd->editor()->echoMode(), QLineEdit::Password);
  QCOMPARE(editor->tempTarget.value(), QString("ac1"));
  QVERIFY(clickNamed(editor, "clear:value"));
  settle();
  QCOMPARE(editor->valueTarget.value(), QString());
  typeInto(editor, "input:floor_area", "200");
  QVERIFY(clickNamed(editor, "save"));
  QTRY_VERIFY(dialogShows(rig.root.get(), "succeed"));
  QVERIFY(answerDialog(rig.root.get()));
  // The energy figures are those of the site's own meter at the manager's clock.
  const auto& manager = rig.site.sim().model();
  // The room and the set points are those of its units: heating ones, on a December morning.
  const bj::object& harbour = manager.site().at("msm").at("controllers").at("02:00:00:5a:20:01").as_object();
  const auto [today, month] = sim::meters::todayAndMonth(harbour, manager.now());
  QCOMPARE(json::writeQ(rig.sites()["s1"]),
           QString(R"({"mac":"02:00:00:5a:20:01","account":"msm","passwd":"Site-Link1","name":"Harbour tower",)"
                   R"("location":"Osaka, Kita","size":200,"temp_targ":"ac1","val_targ":"",)"
                   R"("stat":{"ac":[2,3],"sp":[21.5,22.5],"error":false,"alert":false,)"
                   R"("energy":[%1,%2],"connection":true,"temp":%3}})")
               .arg(json::writeQ(today), json::writeQ(month), json::writeQ(harbour.at("points").at("ac1").at("temp"))));
}

void TstMsmPages::deleteSite() {
  MsmRig rig(kNet);
  QVERIFY(rig.start(SimulatedSite::kAdmin, SimulatedSite::kAdminPassword));
  auto* page = showSettings(rig);
  QVERIFY(page);
  // "cancel" changes nothing.
  QVERIFY(clickWhenShown(page, "deleteSite:s3"));
  QTRY_VERIFY(deleteAsked(rig.root.get()));
  QVERIFY(answerDialog(rig.root.get(), "cancel"));
  QVERIFY(rig.sites().contains("s3"));
  QVERIFY(clickWhenShown(page, "deleteSite:s3"));
  QTRY_VERIFY(deleteAsked(rig.root.get()));
  QVERIFY(answerDialog(rig.root.get()));
  QTRY_VERIFY(dialogShows(rig.root.get(), "succeed"));
  QVERIFY(answerDialog(rig.root.get()));
  QVERIFY(!rig.sites().contains("s3"));
  QCOMPARE(rig.document("msm_region_settings.json"), QString(R"({"Kansai":["s1"]})"));
  QCOMPARE(rig.document("msm_site_settings.json"), QString(R"({"not_registered_sites":["s2"]})"));
  QCOMPARE(page->regions().at("Kansai").as_array().size(), 1u);
}

void TstMsmPages::refusedDeletionChangesNothing_data() {
  QTest::addColumn<bool>("silent");
  QTest::newRow("refused") << false;
  QTest::newRow("no answer") << true;
}

void TstMsmPages::refusedDeletionChangesNothing() {
  QFETCH(bool, silent);
  MsmRig rig(kNet);
  QVERIFY(rig.start(SimulatedSite::kAdmin, SimulatedSite::kAdminPassword));
  auto* page = showSettings(rig);
  QVERIFY(page);
  const QString sites = rig.sitesText();
  const QString regions = rig.document("msm_region_settings.json");
  sim::area_msm::failOnce(rig.model(), "del_site",
                          silent ? sim::SiteModel::Failure::Silent : sim::SiteModel::Failure::Refuse);
  QVERIFY(clickWhenShown(page, "deleteSite:s1"));
  QTRY_VERIFY(deleteAsked(rig.root.get()));
  {
    // Short only for the deletion left unanswered.
    test::TimingScope shorter;
    if (silent) shorter->replyTimeout = std::chrono::seconds(2);
    QVERIFY(answerDialog(rig.root.get()));
    // Without an answer the deletion may have been made: said so, never "set_fail".
    QTRY_VERIFY_WITH_TIMEOUT(dialogShows(rig.root.get(), silent ? "save_unknown" : "set_fail"), ZELMO_TEST_WAIT_MS);
  }
  QVERIFY(answerDialog(rig.root.get()));
  // The deletion stopped there: the site stays in its region.
  QCOMPARE(rig.sitesText(), sites);
  QCOMPARE(rig.document("msm_region_settings.json"), regions);
  QCOMPARE(json::writeQ(page->regions()), regions);
}

void TstMsmPages::refusedSiteOrderShowsStoredOrder() {
  MsmRig rig(kNet);
  QVERIFY(rig.start(SimulatedSite::kAdmin, SimulatedSite::kAdminPassword));
  // Two sites outside regions.
  rig.documents()["msm_region_settings.json"] = bj::object{{"Kansai", bj::array{"s1"}}};
  auto* page = showSettings(rig);
  QVERIFY(page);
  auto* list = page->findChild<ArrangeableList2*>("msmSiteOrder");
  QCOMPARE(list->keys(), QStringList({"s2", "s3"}));
  rig.model().failOnce("save_json", sim::SiteModel::Failure::Refuse);
  list->move(1, 0);
  QTRY_VERIFY(dialogShows(rig.root.get(), "set_fail"));
  QVERIFY(answerDialog(rig.root.get()));
  QCOMPARE(page->order(), QStringList({"s2", "s3"}));
  QCOMPARE(page->findChild<ArrangeableList2*>("msmSiteOrder")->keys(), QStringList({"s2", "s3"}));
  QCOMPARE(rig.document("msm_site_settings.json"), QString(R"({"not_registered_sites":["s2"]})"));
  // Stored when the manager takes it.
  page->findChild<ArrangeableList2*>("msmSiteOrder")->move(1, 0);
  QTRY_COMPARE(rig.document("msm_site_settings.json"), QString(R"({"not_registered_sites":["s3","s2"]})"));
  QTRY_COMPARE(page->order(), QStringList({"s3", "s2"}));
}

// ---- regions ------------------------------------------------------------------------------

void TstMsmPages::addRenameReorderDeleteRegions() {
  MsmRig rig(kNet);
  QVERIFY(rig.start(SimulatedSite::kAdmin, SimulatedSite::kAdminPassword));
  auto* page = showSettings(rig);
  QVERIFY(page);
  chooseTab(page, 1);
  // Add "Chubu" with the one free site.
  QVERIFY(clickNamed(page, "msmAdd"));
  auto* editor = waitForChild<ModifyMSMRegionSettingsPage>(rig.root.get());
  QVERIFY(editor);
  QCOMPARE(editor->candidates(), QStringList{"s2"});
  typeInto(editor, "regionName", "Chubu");
  QVERIFY(clickNamed(editor, "chooseSites"));
  auto* choice = waitForChild<MultiSelection>(rig.root.get(), "siteChoice");
  QVERIFY(choice);
  tapRow(choice->view(), 0);
  QCOMPARE(editor->members(), QStringList{"s2"});
  Navigator::pop(choice);
  settle();
  QVERIFY(clickNamed(editor, "save"));
  QTRY_VERIFY(dialogShows(rig.root.get(), "succeed"));
  QVERIFY(answerDialog(rig.root.get()));
  QCOMPARE(rig.document("msm_region_settings.json"), QString(R"({"Kansai":["s1","s3"],"Chubu":["s2"]})"));
  QCOMPARE(json::writeQ(page->regions()), rig.document("msm_region_settings.json"));

  // Rename "Kansai" to "West", dropping "s3": it keeps its place.
  auto* regions = waitForChild<ArrangeableList2>(page, "msmRegionList");
  QVERIFY(regions);
  QCOMPARE(regions->keys(), QStringList({"Kansai", "Chubu"}));
  tapRow(regions->view(), 0);
  editor = waitForChild<ModifyMSMRegionSettingsPage>(rig.root.get());
  QVERIFY(editor && editor->isEditMode());
  QCOMPARE(editor->candidates(), QStringList({"s1", "s3"}));
  // A name another region has is refused, as the user reads names: not told apart by case or
  // blanks.
  for (const char* taken : {"Chubu", " chubu"}) {
    typeInto(editor, "regionName", taken);
    QVERIFY(clickNamed(editor, "save"));
    QTRY_VERIFY(dialogShows(rig.root.get(), "same_name"));
    QVERIFY(answerDialog(rig.root.get()));
  }
  QCOMPARE(rig.document("msm_region_settings.json"), QString(R"({"Kansai":["s1","s3"],"Chubu":["s2"]})"));
  typeInto(editor, "regionName", "West");
  QVERIFY(clickNamed(editor, "chooseSites"));
  choice = waitForChild<MultiSelection>(rig.root.get(), "siteChoice");
  QVERIFY(choice);
  tapRow(choice->view(), 1);
  Navigator::pop(choice);
  settle();
  QCOMPARE(editor->members(), QStringList{"s1"});
  QVERIFY(clickNamed(editor, "save"));
  QTRY_VERIFY(dialogShows(rig.root.get(), "succeed"));
  QVERIFY(answerDialog(rig.root.get()));
  QCOMPARE(rig.document("msm_region_settings.json"), QString(R"({"West":["s1"],"Chubu":["s2"]})"));

  // Reorder: stored at once.
  regions = waitForChild<ArrangeableList2>(page, "msmRegionList");
  QTRY_COMPARE(regions->keys(), QStringList({"West", "Chubu"}));
  regions->move(1, 0);
  QTRY_COMPARE(rig.document("msm_region_settings.json"), QString(R"({"Chubu":["s2"],"West":["s1"]})"));
  QTRY_COMPARE(json::writeQ(page->regions()), rig.document("msm_region_settings.json"));

  // Delete "Chubu".
  regions = waitForChild<ArrangeableList2>(page, "msmRegionList");
  QTRY_COMPARE(regions->keys(), QStringList({"Chubu", "West"}));
  QTest::mouseClick(regions->view()->viewport(), Qt::LeftButton, {}, regions->deleteRect(0).center());
  QTRY_VERIFY(deleteAsked(rig.root.get()));
  QVERIFY(answerDialog(rig.root.get()));
  QTRY_VERIFY(dialogShows(rig.root.get(), "succeed"));
  QVERIFY(answerDialog(rig.root.get()));
  QCOMPARE(rig.document("msm_region_settings.json"), QString(R"({"West":["s1"]})"));
}

void TstMsmPages::refusedRegionSaveKeepsEditorAndMap() {
  MsmRig rig(kNet);
  QVERIFY(rig.start(SimulatedSite::kAdmin, SimulatedSite::kAdminPassword));
  auto* page = showSettings(rig);
  QVERIFY(page);
  chooseTab(page, 1);
  const QString before = rig.document("msm_region_settings.json");
  QVERIFY(clickNamed(page, "msmAdd"));
  auto* editor = waitForChild<ModifyMSMRegionSettingsPage>(rig.root.get());
  QVERIFY(editor);
  typeInto(editor, "regionName", "Chubu");
  rig.model().failOnce("save_json", sim::SiteModel::Failure::Refuse);
  QVERIFY(clickNamed(editor, "save"));
  QTRY_VERIFY(dialogShows(rig.root.get(), "set_fail"));
  QVERIFY(answerDialog(rig.root.get()));
  QVERIFY(editor->isVisible());
  QCOMPARE(editor->regionName.value(), QString("Chubu"));
  QCOMPARE(rig.document("msm_region_settings.json"), before);
  QCOMPARE(json::writeQ(page->regions()), before);

  // A refused region deletion keeps the region.
  Navigator::pop(editor);
  settle();
  auto* regions = waitForChild<ArrangeableList2>(page, "msmRegionList");
  QVERIFY(regions);
  rig.model().failOnce("save_json", sim::SiteModel::Failure::Refuse);
  QTest::mouseClick(regions->view()->viewport(), Qt::LeftButton, {}, regions->deleteRect(0).center());
  QTRY_VERIFY(deleteAsked(rig.root.get()));
  QVERIFY(answerDialog(rig.root.get()));
  QTRY_VERIFY(dialogShows(rig.root.get(), "set_fail"));
  QVERIFY(answerDialog(rig.root.get()));
  QCOMPARE(json::writeQ(page->regions()), before);
  QCOMPARE(rig.document("msm_region_settings.json"), before);
}

void TstMsmPages::unreadableRegionsAreNotEdited() {
  MsmRig rig(kNet);
  QVERIFY(rig.start(SimulatedSite::kAdmin, SimulatedSite::kAdminPassword));
  auto* page = showSettings(rig);
  QVERIFY(page);
  chooseTab(page, 1);
  auto* regions = waitForChild<ArrangeableList2>(page, "msmRegionList");
  QVERIFY(regions);
  rig.model().failOnce("read_json", sim::SiteModel::Failure::Refuse);
  tapRow(regions->view(), 0);
  QTRY_VERIFY(dialogShows(rig.root.get(), "read_failed"));
  QVERIFY(answerDialog(rig.root.get()));
  QVERIFY(!visibleChild<ModifyMSMRegionSettingsPage>(rig.root.get()));
}

// A region member the manager does not report is not shown; a drag of the members shown
// keeps it where it was, and the save writes it back.
void TstMsmPages::regionDragKeepsUnreportedMembers() {
  MsmRig rig(kNet);
  rig.documents()["msm_region_settings.json"] = bj::object{{"Kansai", bj::array{"s1", "gone", "s3"}}};
  QVERIFY(rig.start(SimulatedSite::kAdmin, SimulatedSite::kAdminPassword));
  auto* page = showSettings(rig);
  QVERIFY(page);
  chooseTab(page, 1);
  auto* regions = waitForChild<ArrangeableList2>(page, "msmRegionList");
  QVERIFY(regions);
  tapRow(regions->view(), 0);
  auto* editor = waitForChild<ModifyMSMRegionSettingsPage>(rig.root.get());
  QVERIFY(editor && editor->isEditMode());
  auto* members = waitForChild<ArrangeableList2>(editor, "regionMembers");
  QVERIFY(members);
  QCOMPARE(members->keys(), QStringList({"s1", "s3"}));
  members->move(1, 0);
  QCOMPARE(editor->members(), QStringList({"s3", "gone", "s1"}));
  QVERIFY(clickNamed(editor, "save"));
  QTRY_VERIFY(dialogShows(rig.root.get(), "succeed"));
  QVERIFY(answerDialog(rig.root.get()));
  QCOMPARE(rig.document("msm_region_settings.json"), QString(R"({"Kansai":["s3","gone","s1"]})"));
}

ZELMO_TEST_MAIN(TstMsmPages)

}  // namespace tst_msm_pages

#include "tst_msm_pages.moc"
