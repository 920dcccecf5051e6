// Every delete question reached through its page, against the simulator: the delete control
// pressed by the keyboard opens the question with "cancel" focused, Enter keeps the item and
// sends nothing to the controller; the destructive button says "Delete" on every page, and
// clicked by the mouse it still deletes (addresses 127.B.71.N).
#include "support/test_main.h"
#include <QApplication>
#include <QTemporaryDir>
#include <QTest>
#include <functional>

#include "ZelmoLib/commands/site_commands.h"
#include "ZelmoLib/api/model_reads.h"
#include "ZelmoLib/connection/zelmo_controller.h"
#include "ZelmoPage/global_access.h"
#include "ZelmoLib/guest/guest_room_document.h"
#include "ZelmoLib/json_util.h"
#include "ZelmoPage/guest/guest_room_location_pages.h"
#include "ZelmoPage/guest/guest_room_settings_page.h"
#include "ZelmoPage/iaq/iaq_settings_pages.h"
#include "ZelmoPage/interlock/interlock_page.h"
#include "ZelmoPage/msm/msm_settings_page.h"
#include "ZelmoPage/report_settings/report_settings_page.h"
#include "ZelmoPage/schedules/modify_calendar_pages.h"
#include "ZelmoPage/schedules/modify_schedule_page.h"
#include "ZelmoPage/schedules/schedule_action_settings_page.h"
#include "ZelmoPage/schedules/schedule_settings_page.h"
#include "ZelmoPage/settings/modify_user_page.h"
#include "ZelmoPage/settings/user_admin_page.h"
#include "ZelmoWidget/kit/expand_switch_tile.h"
#include "ZelmoWidget/kit/lists.h"
#include "ZelmoWidget/kit/tab_selection.h"
#include "fixtures/simulated_site.h"
#include "frame_support.h"
#include "settings_support.h"
#include "support/loopback.h"
#include "support/test_support.h"
#include "schedule_rig.h"
#include "tst_guest_rig.h"
#include "tst_msm_rig.h"
#include "tst_schedule_calendar_rig.h"

namespace tst_delete_questions {

using namespace zelmo;
using namespace zelmo::test;
using fixtures::SimulatedSite;

namespace {

constexpr int kNet = 71;
// Address 1 belongs to the process set-up in initTestCase, so the site rigs count up from 2. The
// settings and MSM rigs start at 100 and 200, which keeps the three series apart as long as none
// runs into the next.
int g_next = 2;
QHostAddress nextAddress() { return zelmo::test::loopbackAddress(kNet, g_next++); }

// A site rig on this test's own addresses.
struct DemoRig : SiteRig {
  DemoRig() : SiteRig(nextAddress()) {}
};

// One delete question as a page asks it.
struct Question {
  // Plain pointers into a rig: the rig has to outlive the question, which holds here because each
  // step keeps its rig as a local until check() returns.
  RootView* root = nullptr;
  fixtures::SimulatedSite* site = nullptr;
  ZelmoController* conn = nullptr;
  // Presses the page's delete control: by the keyboard (focus, then Enter) or by the mouse.
  std::function<bool(bool byKeys)> ask;
  // Whether the page and the site still hold the item.
  std::function<bool()> present;
  // The name by which the question names the item.
  QString item;
};

// Gives an empty name when the record is not there; check() refuses an empty item, so a wrong id
// fails the test instead of matching any text.
QString nameIn(const bj::object& records, const char* id) {
  const bj::object* record = json::getObject(records, id);
  return record ? json::stringOr(*record, "name") : QString();
}

// Presses the control by the keyboard alone, as a user who tabbed to it: Enter on it.
bool pressByKeys(QWidget* control) {
  // A control that Tab cannot reach is refused, so a delete button without keyboard access fails
  // the test.
  if (!control || !(control->focusPolicy() & Qt::TabFocus)) return false;
  // focusWidget() reports a widget just in the active window, so the window is activated before
  // the focus is set.
  control->window()->activateWindow();
  control->setFocus(Qt::TabFocusReason);
  // Without this test the key would go straight to the control even though the focus had gone
  // elsewhere, because keyClick sends to the widget it is given.
  if (QApplication::focusWidget() != control) return false;
  QTest::keyClick(control, Qt::Key_Return);
  return true;
}

// Presses the visible button `name` inside `in`, by keys or by the mouse.
bool pressNamed(QWidget* in, const QString& name, bool byKeys) {
  QAbstractButton* b = waitForChild<QAbstractButton>(in, name);
  if (!b) return false;
  if (byKeys) return pressByKeys(b);
  QTest::mouseClick(b, Qt::LeftButton, {}, b->rect().center());
  return true;
}

// A painted row's delete area: the mouse only (its keyboard way is the list's own).
bool clickDeleteArea(ArrangeableList2* list, int row) {
  if (!list || row < 0) return false;
  // The row has to be in view before its delete area is measured and clicked, and the events are
  // processed so that the scroll has taken effect by then.
  list->view()->scrollTo(list->view()->model()->index(row, 0));
  QCoreApplication::processEvents();
  QTest::mouseClick(list->view()->viewport(), Qt::LeftButton, {}, list->deleteRect(row).center());
  return true;
}

// The common steps: Enter answers the question with "cancel"; the destructive button says
// what it does, and the mouse's click on it deletes.
void check(const Question& q) {
  // The QVERIFY macros return from this function alone, so a step should have nothing left to do
  // after it calls check().
  QVERIFY(q.present());
  QStringList words;
  // Ties the connection to this call. guard is declared after words and so is destroyed first,
  // which cuts the connection before the list it writes to goes away, on an early return as well.
  QObject guard;
  QObject::connect(&q.site->sim(), &sim::Simulator::requestHandled, &guard,
                   [&words](int, const QString& word) { words << word; });

  // The list pages for regions, guest rooms and their locations ignore the flag and click their
  // painted delete area both times.
  QVERIFY(q.ask(true));
  QTRY_VERIFY(deleteAsked(q.root));
  settle();
  // The question names what it deletes.
  QVERIFY(!q.item.isEmpty());
  QVERIFY2(dialogText(q.root).contains(q.item), qPrintable(dialogText(q.root) + " / " + q.item));
  QVERIFY(dialogText(q.root) != rsys().getWord(QStringLiteral("conf_del")));
  // The question has to be the top route and modal, with the focus inside it; otherwise a user's
  // Enter could reach the page beneath.
  Route* question = q.root->navigator()->top();
  QVERIFY(question && question->kind() == Route::Kind::Modal);
  auto* focused = qobject_cast<QAbstractButton*>(QApplication::focusWidget());
  QVERIFY(focused && question->isAncestorOf(focused));
  QCOMPARE(focused->objectName(), QStringLiteral("cancel"));
  // The focused button and the route's default must be the same one, so that Enter means cancel by
  // either way.
  QCOMPARE(question->defaultButton(), focused);
  QStringList answers;
  for (QAbstractButton* b : question->findChildren<QAbstractButton*>())
    if (b->isVisible()) answers << b->text();
  QCOMPARE(answers, (QStringList{rsys().getWord(QStringLiteral("cancel")), rsys().getWord(QStringLiteral("delete"))}));
  QTest::keyClick(focused, Qt::Key_Return);
  QTRY_VERIFY(!deleteAsked(q.root));
  settle();
  // A request of our own after the answer: whatever the page sent before it is handled first.
  words.clear();
  (void)test::await(q.conn->sendSync(bj::array{"get_temp_unit"}));
  // One word, our own, means that no request from the page was handled in between.
  QCOMPARE(words, QStringList{QStringLiteral("get_temp_unit")});
  QVERIFY(q.present());
  QVERIFY2(!dialogShows(q.root, QStringLiteral("succeed")), qPrintable(dialogText(q.root)));

  // The mouse's "delete" still deletes.
  QVERIFY(q.ask(false));
  QTRY_VERIFY(deleteAsked(q.root));
  QVERIFY(answerDialog(q.root, QStringLiteral("delete")));
  // The removal may take a round trip to the simulator, so the check waits for present() to turn
  // false.
  QVERIFY(waitUntil([&] { return !q.present(); }));
}

// ---- the pages ---------------------------------------------------------------------------

void account() {
  SettingsRig rig;
  QVERIFY(rig.start(SimulatedSite::kAdmin, SimulatedSite::kAdminPassword));
  auto* list = new UserAdminPage;
  rig.root->setScreen(list);
  QVERIFY(waitForChild(list, "account:User"));
  settle();
  QVERIFY(clickNamed(list, "account:User"));
  auto* editor = shownPage<ModifyUserPage>(rig.root.get());
  QVERIFY(editor);
  // Searches the site's accounts by name, because the id of the account is not fixed here. It is
  // what the site holds that counts, not what the page shows.
  auto hasUser = [&rig] {
    for (const auto& [id, a] : rig.section("accounts"))
      if (a.is_object() && json::stringOr(a.as_object(), "name") == QLatin1String("User")) return true;
    return false;
  };
  check({rig.root.get(), &rig.site, rig.conn.get(),
         [editor](bool keys) { return pressNamed(editor, "deleteButton", keys); }, hasUser, QStringLiteral("User")});
}

// Opens the schedule list; `tile` (a program) opens its editor.
ScheduleSettingsPage* scheduleList(SettingsRig& rig) {
  auto* page = new ScheduleSettingsPage;
  rig.root->setScreen(page);
  // The outcome of the wait is not returned; the steps notice a failed load when the tile or
  // button they look for does not appear.
  waitUntil([&] { return page->load.value() == int(ScheduleSettingsPage::Load::Done); });
  settle();
  return page;
}

// Asks the site's data and not the page, so a delete counts once the site has dropped the entry.
bool scheduleHolds(SettingsRig& rig, const char* kind, const char* id) {
  return rig.section("schedule")[kind].as_object().contains(id);
}

void scheduleProgram() {
  SettingsRig rig;
  QVERIFY(rig.start(SimulatedSite::kAdmin, SimulatedSite::kAdminPassword));
  QVERIFY(scheduleList(rig));
  QWidget* tile = waitForChild(rig.root.get(), "program_prog1");
  QVERIFY(tile);
  QTest::mouseClick(tile, Qt::LeftButton, {}, tile->rect().center());
  auto* editor = shownPage<ModifySchedulePage>(rig.root.get());
  QVERIFY(editor);
  QVERIFY(waitUntil([&] { return editor->load.value() != int(ModifySchedulePage::Load::Running); }));
  settle();
  // The name is read before check() runs, since the delete removes the record.
  check({rig.root.get(), &rig.site, rig.conn.get(), [editor](bool keys) { return pressNamed(editor, "delete", keys); },
         [&rig] { return scheduleHolds(rig, "program", "prog1"); },
         nameIn(rig.section("schedule")["program"].as_object(), "prog1")});
}

void scheduleAction() {
  SettingsRig rig;
  QVERIFY(rig.start(SimulatedSite::kAdmin, SimulatedSite::kAdminPassword));
  auto* list = scheduleList(rig);
  QVERIFY(clickNamed(list, "act_set"));
  auto* page = shownPage<ScheduleActionSettingsPage>(rig.root.get());
  QVERIFY(page);
  QVERIFY(waitForChild(page, "patternMenu"));
  QVERIFY(choose(page, "patternMenu", "pat2"));
  QVERIFY(waitForChild(page, "deletePattern"));
  settle();
  check({rig.root.get(), &rig.site, rig.conn.get(),
         [page](bool keys) { return pressNamed(page, "deletePattern", keys); },
         [&rig] { return scheduleHolds(rig, "pattern", "pat2"); },
         nameIn(rig.section("schedule")["pattern"].as_object(), "pat2")});
}

void calendar() {
  SettingsRig rig;
  QVERIFY(rig.start(SimulatedSite::kAdmin, SimulatedSite::kAdminPassword));
  rig.root->navigator()->pushRoute(new CalendarHost);
  settle();
  auto* page = new ModifyScheduleCalendarPage2;
  rsys().pushPage(page);
  QVERIFY(waitUntil([&] { return page->load.value() == int(CalendarLoad::Done); }));
  settle();
  QVERIFY(choose(page, "calendarMenu", "cal1"));
  QVERIFY(waitForChild(page, "deleteCalendar"));
  settle();
  check({rig.root.get(), &rig.site, rig.conn.get(),
         [page](bool keys) { return pressNamed(page, "deleteCalendar", keys); },
         [&rig] { return scheduleHolds(rig, "calendar", "cal1"); },
         nameIn(rig.section("schedule")["calendar"].as_object(), "cal1")});
}

// The report settings page with a tenant and its energy categories shown.
ReportSettingsPage* reportSettings(SettingsRig& rig) {
  // The tenant goes into the model before the start, so that it is there when the page loads.
  rig.model()["tenants"] = bj::object{{"Shop", bj::object{{"points", bj::array{}}}}};
  if (!rig.start(SimulatedSite::kAdmin, SimulatedSite::kAdminPassword)) return nullptr;
  auto* page = new ReportSettingsPage;
  rig.root->setScreen(page);
  waitUntil([&] { return !page->loadsRunning(); });
  settle();
  auto* tile = visibleChild<ExpandSwitchTile>(page, "showCatTile");
  if (!tile) return nullptr;
  QWidget* row = tile->findChild<QWidget*>("tileTitleRow");
  // A folded tile is opened by a click near the left of its title row; an open one is left alone,
  // because the delete buttons count just while they are visible.
  if (!tile->isExpanded()) QTest::mouseClick(row, Qt::LeftButton, {}, QPoint(20, row->height() / 2));
  settle();
  return page;
}

void tenant() {
  SettingsRig rig;
  auto* page = reportSettings(rig);
  QVERIFY(page);
  // The presence test asks for both the page's data and the visible button, so it turns false as
  // soon as one of them has gone.
  check({rig.root.get(), &rig.site, rig.conn.get(),
         [page](bool keys) { return pressNamed(page, "deleteTenant:Shop", keys); },
         [page] { return page->tenants().contains("Shop") && visibleChild<QWidget>(page, "deleteTenant:Shop"); },
         QStringLiteral("Shop")});
}

void energyCategory() {
  SettingsRig rig;
  auto* page = reportSettings(rig);
  QVERIFY(page);
  const bj::object* categories = json::getObject(page->settings(), "categories");
  const bj::object* energies = categories ? json::getObject(*categories, "energy") : nullptr;
  QVERIFY(energies);
  // Copied out before check(), because the settings that energies points into may change when the
  // category is deleted.
  const QString name = nameIn(*energies, "100");
  check({rig.root.get(), &rig.site, rig.conn.get(),
         [page](bool keys) { return pressNamed(page, "deleteCategory:100", keys); },
         [page] {
           const bj::object* cats = json::getObject(page->settings(), "categories");
           const bj::object* energy = cats ? json::getObject(*cats, "energy") : nullptr;
           return energy && energy->contains("100") && visibleChild<QWidget>(page, "deleteCategory:100");
         },
         name});
}

MSMSettingsPage* managerSettings(MsmRig& rig) {
  if (!rig.start(SimulatedSite::kAdmin, SimulatedSite::kAdminPassword)) return nullptr;
  auto* page = new MSMSettingsPage;
  rig.root->setScreen(page);
  waitUntil([&] { return page->loadState().value() == settings::LoadState::Done; });
  settle();
  return page->loadState().value() == settings::LoadState::Done ? page : nullptr;
}

void region() {
  MsmRig rig(kNet);
  auto* page = managerSettings(rig);
  QVERIFY(page);
  auto* tabs = page->findChild<TabSelection*>("msmTabs");
  QVERIFY(tabs);
  QTest::mouseClick(tabs->tabs()[1], Qt::LeftButton);
  settle();
  auto* regions = waitForChild<ArrangeableList2>(page, "msmRegionList");
  QVERIFY(regions && !regions->keys().isEmpty());
  // The key of row 0 serves as the name to expect, and row 0 is the one clicked below.
  const QString name = regions->keys().first();
  check({rig.root.get(), &rig.site, rig.conn.get(),
         [page](bool) { return clickDeleteArea(visibleChild<ArrangeableList2>(page, "msmRegionList"), 0); },
         [&rig, page, name] {
           // The region must be in the page and in the saved document. The quotes around the name
           // keep a longer name that contains it from matching.
           return page->regions().contains(json::toStd(name)) &&
                  rig.document("msm_region_settings.json").contains(QStringLiteral("\"%1\"").arg(name));
         },
         name});
}

void site() {
  MsmRig rig(kNet);
  auto* page = managerSettings(rig);
  QVERIFY(page);
  QVERIFY(waitForChild(page, "deleteSite:s3"));
  // The site is followed by its id s3, but the question must show its name.
  check({rig.root.get(), &rig.site, rig.conn.get(),
         [page](bool keys) { return pressNamed(page, "deleteSite:s3", keys); },
         [&rig] { return rig.sites().contains("s3"); }, QStringLiteral("Old depot")});
}

ModifyInterlockPage* interlockEditor(DemoRig& rig) {
  if (!rig.start()) return nullptr;
  auto* list = new InterlockPage;
  rig.root->setScreen(list);
  waitUntil([&] { return list->load.value() == int(ProgramListPage::Load::Done); });
  settle();
  list->openEditor(QStringLiteral("il1"));
  auto* editor = shownPage<ModifyInterlockPage>(rig.root.get());
  // The editor's tiles may come after the page itself, so this waits for one of them. The result
  // is not checked here; the steps look for their own tile.
  if (editor) waitUntil([&] { return visibleChild<QWidget>(editor, "action_vl2") != nullptr; });
  settle();
  return editor;
}

void interlockCondition() {
  DemoRig rig;
  auto* editor = interlockEditor(rig);
  QVERIFY(editor);
  QVERIFY(waitForChild(editor, "condition_0"));
  const bj::object* condition = editor->conditions.empty() ? nullptr : editor->conditions.front().if_object();
  QVERIFY(condition);
  // The question does not name the condition itself but the point its mp entry leads to, so the
  // expected text is that point's name.
  const auto point = rig.conn->model().pointData(json::stringOr(*condition, "mp"));
  QVERIFY(point);
  check({rig.root.get(), &rig.site, rig.conn.get(),
         [editor](bool keys) {
           // The action tiles have a deleteItem as well, so the button is searched inside this
           // tile and not in the whole editor.
           QWidget* tile = visibleChild<QWidget>(editor, "condition_0");
           return tile && pressNamed(tile, "deleteItem", keys);
         },
         [editor] { return visibleChild<QWidget>(editor, "condition_0") != nullptr; }, json::stringOr(*point, "name")});
}

void interlockAction() {
  DemoRig rig;
  auto* editor = interlockEditor(rig);
  QVERIFY(editor);
  // Both interlock steps ask the editor alone whether the item is there, not the site.
  check({rig.root.get(), &rig.site, rig.conn.get(),
         [editor](bool keys) {
           QWidget* tile = visibleChild<QWidget>(editor, "action_vl2");
           return tile && pressNamed(tile, "deleteItem", keys);
         },
         [editor] { return visibleChild<QWidget>(editor, "action_vl2") != nullptr && editor->actions.contains("vl2"); },
         json::stringOr(*rig.conn->model().pointData(QStringLiteral("vl2")), "name")});
}

void airQualityRoom() {
  DemoRig rig;
  QVERIFY(rig.start());
  QVERIFY(!test::await(rig.conn->sites().loadRoomIaqData()).valueOr({}).isEmpty());
  // The id is found by the room's name; it stays empty when there is no 3F, and the next check
  // stops the step.
  QString id;
  for (const QString& room : rig.conn->sites().roomIaqList())
    if (json::stringOr(*rig.conn->sites().roomIaqData(room), "name") == QLatin1String("3F")) id = room;
  QVERIFY(!id.isEmpty());
  auto* list = new IaqMonitoringSettingsPage;
  rig.root->setScreen(list);
  settle();
  list->openEditor(id);
  auto* editor = shownPage<ModifyIaqMonitoringSettingsPage>(rig.root.get());
  QVERIFY(editor && waitForChild(editor, "deleteRoom"));
  settle();
  check({rig.root.get(), &rig.site, rig.conn.get(),
         [editor](bool keys) { return pressNamed(editor, "deleteRoom", keys); },
         [&rig] { return rig.document("iaq_monitoring_settings.json").contains(QStringLiteral("\"3F\"")); },
         QStringLiteral("3F")});
}

template <class P>
P* guestPage(DemoRig& rig) {
  // Works for a page type that has a load state in load and a list(). The wait covers both, since
  // the load may end before the list is built, and a load that ended otherwise than Done gives
  // null.
  if (!rig.start()) return nullptr;
  auto* page = new P;
  rig.root->setScreen(page);
  waitUntil([&] { return page->load.value() != settings::LoadState::Loading && page->list(); });
  settle();
  return page->load.value() == settings::LoadState::Done ? page : nullptr;
}

void guestRoom() {
  DemoRig rig;
  auto* page = guestPage<GuestRoomSettingsPage>(rig);
  QVERIFY(page);
  check(
      {rig.root.get(), &rig.site, rig.conn.get(),
       [page](bool) { return page->list() && clickDeleteArea(page->list(), int(page->list()->keys().indexOf("304"))); },
       [&rig, page] {
         // The room must be in the list and among the site's units; the delete is seen as soon as
         // one of them lacks it.
         const auto& units = rig.model().section("unit_manage")["units"].as_object();
         return page->list() && page->list()->keys().contains("304") && units.contains("304");
       },
       QStringLiteral("304")});
}

void guestRoomLocation() {
  DemoRig rig;
  auto* page = guestPage<GuestRoomLocationSettingsPage>(rig);
  QVERIFY(page);
  // Row 0 is expected to be 1F; another first row would fail on the name in the question. The
  // document is searched as compact text, with no space after the colon.
  check({rig.root.get(), &rig.site, rig.conn.get(),
         [page](bool) { return page->list() && clickDeleteArea(page->list(), 0); },
         [&rig] { return rig.document(guest::kDocumentName).contains(QStringLiteral("\"name\":\"1F\"")); },
         QStringLiteral("1F")});
}

}  // namespace

class TstDeleteQuestions : public QObject {
  Q_OBJECT
 private Q_SLOTS:
  void initTestCase();
  void cleanup() { settle(); }
  void enterKeepsMouseDeletes_data();
  void enterKeepsMouseDeletes();

 private:
  std::unique_ptr<QTemporaryDir> m_env;
};

void TstDeleteQuestions::initTestCase() {
  // Set before the first rig is made, since the rigs take their addresses from these counters.
  settingsSubnet() = kNet;
  SettingsRig::nextAddress = 100;
  MsmRig::nextAddress = 200;
  m_env = SimulatedSite::prepareProcess("delete-questions", zelmo::test::loopbackAddress(71, 1));
  QVERIFY(m_env && m_env->isValid());
  // The questions in their words, so that the item they name shows in them.
  QVERIFY(test::await(displayLocale().stringTable.loadStringTable()));
}

void TstDeleteQuestions::enterKeepsMouseDeletes_data() {
  // The steps travel as void* because that is a type QVariant knows; the test casts the pointer
  // back to the same function type before it calls it.
  QTest::addColumn<void*>("steps");
  const auto row = [](const char* name, void (*steps)()) { QTest::newRow(name) << reinterpret_cast<void*>(steps); };
  row("account", account);
  row("schedule program", scheduleProgram);
  row("schedule action", scheduleAction);
  row("calendar", calendar);
  row("tenant", tenant);
  row("energy category", energyCategory);
  row("region", region);
  row("site", site);
  row("interlock condition", interlockCondition);
  row("interlock action", interlockAction);
  row("air-quality room", airQualityRoom);
  row("guest room", guestRoom);
  row("guest-room location", guestRoomLocation);
}

// The page's delete control opens its question, naming the item, with "cancel" focused and answering Enter:
// Enter keeps the item and sends nothing; "delete" by the mouse deletes it.
void TstDeleteQuestions::enterKeepsMouseDeletes() {
  QFETCH(void*, steps);
  // A failed check inside the step returns from the step and is still counted against this row.
  reinterpret_cast<void (*)()>(steps)();
}

ZELMO_TEST_MAIN(TstDeleteQuestions)

}  // namespace tst_delete_questions

#include "tst_delete_questions.moc"
