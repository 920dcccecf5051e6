// Lists and reports whose read fails: the page says that it could not read them and offers
// "Retry", never its "No ..." words, and "Retry" then shows the list (addresses 127.B.118.N;
// the multi-site manager at 127.B.119.N).
#include "support/test_main.h"
#include <QAccessible>
#include <QTemporaryDir>

#include "ZelmoLib/api/model_reads.h"
#include "ZelmoLib/commands/site_commands.h"
#include "ZelmoLib/timing.h"
#include "ZelmoPage/guest/guest_room_page.h"
#include "ZelmoPage/history/history_page.h"
#include "ZelmoPage/iaq/iaq_page.h"
#include "ZelmoPage/iaq/iaq_settings_pages.h"
#include "ZelmoPage/interlock/changeover_page.h"
#include "ZelmoPage/interlock/emergency_stop_page.h"
#include "ZelmoPage/interlock/interlock_page.h"
#include "ZelmoPage/schedules/modify_calendar_pages.h"
#include "ZelmoPage/schedules/schedule_settings_page.h"
#include "ZelmoPage/settings/group_settings_page.h"
#include "ZelmoPage/settings/user_admin_page.h"
#include "ZelmoWidget/equipment/group_screen.h"
#include "ZelmoWidget/equipment/scene_screen.h"
#include "ZelmoWidget/kit/panels.h"
#include "ZelmoWidget/kit/read_failed_screen.h"
#include "ZelmoLib/words/display_locale.h"
#include <QScopeGuard>
#include "settings_support.h"
#include "support/timing_scope.h"
#include "tst_msm_rig.h"

namespace tst_read_failures {

using namespace zelmo;
using namespace zelmo::test;
using fixtures::SimulatedSite;
using Failure = sim::SiteModel::Failure;
namespace bj = boost::json;

namespace {

// The frame the calendar list is pushed into, as the schedule menu does.
class CalendarFrame : public ZelmoPageWithSideMenu {
 public:
  CalendarFrame() { title = QStringLiteral("schedule"); }

 protected:
  QList<QWidget*> contentPages() override { return {}; }
};

// Opens the page under test; returns what holds its list.
QWidget* open(SettingsRig& rig, const QString& page) {
  RootView* root = rig.root.get();
  if (page == "groups") {
    auto* screen = new GroupScreen(rsys().current(), rig.conn->model().groupIdList(), false);
    root->setScreen(screen);
    return screen;
  }
  if (page == "guest rooms") {
    auto* p = new GuestRoomPage;
    root->setScreen(p);
    return p;
  }
  if (page == "air-quality rooms") {
    auto* p = new IaqPage;
    root->setScreen(p);
    return p;
  }
  if (page == "calendars") {
    root->navigator()->pushRoute(new CalendarFrame);
    settle();
    auto* p = new ModifyScheduleCalendarPage2;
    rsys().pushPage(p);
    return root;
  }
  QWidget* p = nullptr;
  if (page == "group settings") p = new GroupSettingsPage;
  if (page == "accounts") p = new UserAdminPage;
  if (page == "schedules") p = new ScheduleSettingsPage;
  if (page == "interlocks") p = new InterlockPage;
  if (page == "emergency stop") p = new EmergencyStopPage;
  if (page == "changeover") p = new AutomaticChangeoverPage;
  if (page == "history") p = new HistoryPage;
  if (page == "air-quality settings") p = new IaqMonitoringSettingsPage;
  if (!p) qFatal("no such page in the test: %s", qPrintable(page));
  root->navigator()->pushRoute(p);
  return root;
}

// Whether a visible widget in `in` is named `name`, or starts with it when it ends in "*".
bool shows(QWidget* in, const QString& name) {
  if (!name.endsWith('*')) return visibleChild<QWidget>(in, name) != nullptr;
  const QString prefix = name.chopped(1);
  for (QWidget* w : in->findChildren<QWidget*>())
    if (w->isVisible() && w->objectName().startsWith(prefix)) return true;
  return false;
}

// A visible "nothing here" screen: what a failed read must never show.
bool showsEmpty(QWidget* in) { return visibleChild<EmptyScreen>(in) != nullptr; }

}  // namespace

class TstReadFailures : public QObject {
  Q_OBJECT
 private Q_SLOTS:
  void initTestCase();
  void cleanup();

  void failedReadOffersRetry_data();
  void failedReadOffersRetry();
  void failedRetryFailsAgain();
  void noticeWordsBelowItsIcon_data();
  void noticeWordsBelowItsIcon();
  void siteListsUnreadWhileItsLinkIsDown();

 private:
  std::unique_ptr<QTemporaryDir> m_env;
};

void TstReadFailures::initTestCase() {
  settingsSubnet() = 118;
  m_env = SimulatedSite::prepareProcess("read-failures", settingsAddress(1));
  QVERIFY(test::await(rsys().load()));
}

void TstReadFailures::cleanup() { settle(); }

void TstReadFailures::noticeWordsBelowItsIcon_data() {
  QTest::addColumn<QString>("language");
  QTest::addColumn<int>("width");
  for (const char* language : {"EN", "BR", "THAI", "JP"})
    for (int width : {320, 600, 1280}) QTest::addRow("%s %d", language, width) << QString(language) << width;
}

// The notice's words stand under its icon, whole, at every width and in every language;
// screen readers know it as an alert named by its words.
void TstReadFailures::noticeWordsBelowItsIcon() {
  QFETCH(QString, language);
  QFETCH(int, width);
  displayLocale().language = language;
  displayLocale().stringTable.setLang(language);
  const auto english = qScopeGuard([] {
    displayLocale().language = QStringLiteral("EN");
    displayLocale().stringTable.setLang(QStringLiteral("EN"));
  });
  auto root = test::shownRoot({width, 400});
  QWidget* notice = ReadFailedScreen::placed([] {}, 16);
  root->setScreen(notice);
  settle();
  auto* words = visibleChild<QLabel>(notice, "loadFailed");
  QVERIFY(words);
  QWidget* icon = nullptr;
  for (QWidget* w : words->parentWidget()->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
    if (w != words && w->isVisible() && w->geometry().bottom() <= words->geometry().top()) icon = w;
  QVERIFY2(icon, "no icon above the words");
  QVERIFY(words->height() >= words->heightForWidth(words->width()));
  QVERIFY(words->geometry().right() <= words->parentWidget()->width());
  QAccessibleInterface* a = QAccessible::queryAccessibleInterface(words->parentWidget());
  QCOMPARE(a->role(), QAccessible::AlertMessage);
  QCOMPARE(a->text(QAccessible::Name), rsys().getWord("read_failed"));
}

void TstReadFailures::failedReadOffersRetry_data() {
  QTest::addColumn<QString>("page");
  QTest::addColumn<QString>("word");    // the request that fails
  QTest::addColumn<QString>("how");     // "refused", "unanswered", "link dropped"
  QTest::addColumn<QString>("listed");  // what shows once the list is read ("*": a name's start)
  struct Row {
    const char* page;
    const char* word;
    const char* listed;
  };
  const Row rows[] = {
      {"groups", "get_groups", "groupList"},
      {"group settings", "get_groups", "groupRows"},
      {"accounts", "get_account_list", "account:User"},
      {"schedules", "get_program", "program_prog1"},
      {"calendars", "get_program", "calendarMenu"},
      {"interlocks", "get_program", "program_il1"},
      {"emergency stop", "em_stop", "program_es1"},
      {"changeover", "get_groups", "program_co1"},
      {"history", "get_history", "historyList"},
      {"guest rooms", "get_unit_stat", "guestRoomTiles"},
  };
  for (const Row& r : rows)
    QTest::newRow(qPrintable(QStringLiteral("%1, refused").arg(r.page))) << r.page << r.word << "refused" << r.listed;
  // Without an answer: the pages that read when they open (the guest rooms read again,
  // after the reconnection, by themselves). The link lost under a read ends it the same way.
  for (const Row& r : rows)
    if (QString(r.page) != "guest rooms")
      QTest::newRow(qPrintable(QStringLiteral("%1, unanswered").arg(r.page)))
          << r.page << r.word << "unanswered" << r.listed;
  for (const Row& r : rows)
    if (QStringList{"groups", "group settings", "history"}.contains(r.page))
      QTest::newRow(qPrintable(QStringLiteral("%1, link dropped").arg(r.page)))
          << r.page << r.word << "link dropped" << r.listed;
  // The air-quality rooms are read before their pages open.
  QTest::newRow("air-quality rooms, refused") << "air-quality rooms"
                                              << "read_json"
                                              << "refused"
                                              << "iaqTiles";
  QTest::newRow("air-quality settings, refused") << "air-quality settings"
                                                 << "read_json"
                                                 << "refused"
                                                 << "room:*";
}

void TstReadFailures::failedReadOffersRetry() {
  using namespace std::chrono_literals;
  QFETCH(QString, page);
  QFETCH(QString, word);
  QFETCH(QString, how);
  QFETCH(QString, listed);
  SettingsRig rig;
  QVERIFY(rig.start(SimulatedSite::kAdmin, SimulatedSite::kAdminPassword));
  sim::SiteModel& model = rig.site.sim().model();
  const bool answered = how == "refused";
  model.failOnce(word, answered ? Failure::Refuse : Failure::Silent);
  // Only the read that goes unanswered waits for the shortened time-out.
  std::optional<test::TimingScope> shorter(std::in_place);
  if (!answered) (*shorter)->replyTimeout = 1500ms;
  if (page.startsWith("air-quality")) test::await(rig.conn->sites().loadRoomIaqData());
  QWidget* in = open(rig, page);
  QTRY_VERIFY(!model.failurePending(word));
  if (how == "link dropped") rig.site.sim().server().endAll(true);

  // The page says that the list could not be read, with a button that reads it again ...
  QTRY_VERIFY(shows(in, "readFailed"));
  shorter.reset();
  auto* words = visibleChild<QLabel>(in, "loadFailed");
  QVERIFY(words);
  QCOMPARE(words->text(), rsys().getWord("read_failed"));
  QVERIFY(shows(in, "retryRead"));
  // ... and never that there is nothing.
  QVERIFY(!showsEmpty(in));
  QVERIFY(!shows(in, listed));

  // Once the link answers again, "Retry" shows the list. (A read without an answer ends
  // the link: the connection logs in anew first.)
  if (!answered) QTRY_VERIFY(rig.site.sim().server().totalSessions() >= 2);
  QTRY_COMPARE(rig.conn->loginStatus().value(), QString("login"));
  QVERIFY(clickNamed(in, "retryRead"));
  QTRY_VERIFY(shows(in, listed));
  QVERIFY(!shows(in, "readFailed"));
  QVERIFY(!showsEmpty(in));
}

// A retry whose read fails again says so again, and the next one shows the list.
void TstReadFailures::failedRetryFailsAgain() {
  SettingsRig rig;
  QVERIFY(rig.start(SimulatedSite::kAdmin, SimulatedSite::kAdminPassword));
  sim::SiteModel& model = rig.site.sim().model();
  model.failOnce("get_groups", Failure::Refuse);
  QWidget* in = open(rig, "groups");
  QTRY_VERIFY(shows(in, "readFailed"));
  model.failOnce("get_groups", Failure::Refuse);
  QVERIFY(clickNamed(in, "retryRead"));
  QTRY_VERIFY(!model.failurePending("get_groups"));
  QTRY_VERIFY(shows(in, "readFailed"));
  QVERIFY(!showsEmpty(in));
  QVERIFY(clickNamed(in, "retryRead"));
  QTRY_VERIFY(shows(in, "groupList"));
  QVERIFY(!shows(in, "readFailed"));
}

// Inside a manager's site whose link the manager has lost, the groups and scenes that could
// not be read are no empty lists; once the link is back, "Retry" shows them.
void TstReadFailures::siteListsUnreadWhileItsLinkIsDown() {
  MsmRig rig(119);
  QVERIFY(rig.start(SimulatedSite::kAdmin, SimulatedSite::kAdminPassword));
  QVERIFY(test::await(rig.conn->startSiteCommandMode("s1")));
  const QStringList scenes = rig.conn->model().sceneIdList();
  QVERIFY(!scenes.isEmpty());
  QVERIFY(!rig.conn->model().groupIdList().isEmpty());
  QVERIFY(!rig.conn->model().scenesUnread());
  bj::value& connected = rig.sites()["s1"].as_object()["stat"].as_object()["connection"];

  // The groups page reads the groups as it opens: the manager cannot reach the site.
  connected = false;
  auto* groupScreen = new GroupScreen(rsys().current(), rig.conn->model().groupIdList(), false);
  rig.root->setScreen(groupScreen);
  QTRY_COMPARE(groupScreen->phase(), GroupScreen::Phase::Failed);
  QVERIFY(shows(groupScreen, "readFailed"));
  QVERIFY(!showsEmpty(groupScreen));
  connected = true;
  QVERIFY(clickNamed(groupScreen, "retryRead"));
  QTRY_COMPARE(groupScreen->phase(), GroupScreen::Phase::Done);
  QVERIFY(shows(groupScreen, "groupList"));
  QVERIFY(!groupScreen->tileIds().isEmpty());

  // The site's lists are read again while the manager cannot reach it: the scenes go.
  connected = false;
  test::await(rig.conn->sites().initSiteData());
  QVERIFY(rig.conn->model().sceneIdList().isEmpty());
  QVERIFY(rig.conn->model().scenesUnread());
  RefreshHolder refresh;
  auto* sceneScreen = new SceneScreen(rsys().currentShared(), refresh, false);
  rig.root->setScreen(sceneScreen);
  QTRY_VERIFY(shows(sceneScreen, "readFailed"));
  QVERIFY(!showsEmpty(sceneScreen));
  // A retry while the link is still down fails again, and says so again.
  QPointer<ReadFailedScreen> first = visibleChild<ReadFailedScreen>(sceneScreen);
  QVERIFY(clickNamed(sceneScreen, "retryRead"));
  QTRY_VERIFY(!first);
  QTRY_VERIFY(shows(sceneScreen, "readFailed"));
  QVERIFY(!showsEmpty(sceneScreen));
  connected = true;
  QVERIFY(clickNamed(sceneScreen, "retryRead"));
  QTRY_VERIFY(shows(sceneScreen, "sceneList"));
  QCOMPARE(sceneScreen->tileIds(), scenes);
  QVERIFY(!rig.conn->model().scenesUnread());
}

ZELMO_TEST_MAIN(TstReadFailures)

}  // namespace tst_read_failures

#include "tst_read_failures.moc"
