// Edits that are not on screen: an editor covered by a full-screen route, an editor below
// another page of the side-menu stack, a sheet's entries, and the ways out that end pages from
// outside them (the window, a navigation tab, log-in and log-out, leaving a site, a session
// the controller ended). Each asks "discard_changes", whose default keeps the edit, or says
// which edits went (addresses 127.B.143.N; the first two are the discovery sockets).
#include "support/test_main.h"
#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>

#include "ZelmoLib/api/model_reads.h"
#include "ZelmoLib/connection/zelmo_controller.h"
#include "ZelmoPage/guest/guest_room_location_pages.h"
#include "ZelmoPage/history/history_page.h"
#include "ZelmoPage/iaq/iaq_settings_pages.h"
#include "ZelmoPage/interlock/modify_interlock_action_page.h"
#include "ZelmoPage/interlock/modify_interlock_condition_page.h"
#include "ZelmoPage/scenes/modify_scene_settings.h"
#include "ZelmoPage/schedules/modify_action_page.h"
#include "ZelmoPage/report_settings/report_settings_page.h"
#include "ZelmoPage/shell/alert_sheet.h"
#include "ZelmoPage/shell/login_page.h"
#include "ZelmoPage/shell/main_page.h"
#include "ZelmoPage/shell/system_menu_page.h"
#include "ZelmoPage/settings/device_settings_page.h"
#include "ZelmoPage/settings/favourite_settings_page.h"
#include "ZelmoPage/settings/group_settings_page.h"
#include "ZelmoPage/settings/modify_device_settings_page.h"
#include "ZelmoPage/settings/modify_user_page.h"
#include "ZelmoPage/settings/user_admin_page.h"
#include "ZelmoWidget/kit/expand_switch_tile.h"
#include "ZelmoWidget/kit/text_input.h"
#include "ZelmoWidget/kit/zelmo_bottom_sheet.h"
#include "ZelmoWidget/report_settings/energy_category_list.h"
#include "ZelmoWidget/scenes/operation_screen.h"
#include "ZelmoWidget/scenes/operation_screen_2.h"
#include "ZelmoWidget/shell/navigation_bar.h"
#include "fixtures/controller_lists.h"
#include "fixtures/fake_controller.h"
#include "fixtures/scripted_rig.h"
#include "frame_support.h"
#include "root_view.h"
#include "settings_support.h"
#include "support/test_support.h"

namespace tst_leaving_edits {

using namespace zelmo;
using namespace zelmo::test;
using fixtures::Step;
using fixtures::Steps;
namespace bj = boost::json;

namespace {

// Host number n in this file's own loopback block, 143.
QHostAddress address(int n) { return zelmo::test::loopbackAddress(143, n); }
// Starts at 3 because initTestCase hands address(1) and address(2) to the process set-up. Each
// data row builds one Rig, so a full run takes 88 numbers (7 + 4 + 4 + 64 + 8 + 1), from 3 to 90.
// Count again when adding rows: the number still has to fit in one address byte.
int g_next = 3;

using fixtures::jsonObject;

// A controller with two points, a group and three accounts.
struct Rig : fixtures::ScriptedRig {
  // The post-increment gives each Rig a fresh address, so a row does not bind the one that the row
  // before it has just released.
  Rig() : ScriptedRig(address(g_next++)) {}

  // Scripts the controller first and logs in last, because the log-in is what sets the client
  // asking. False when the log-in fails or when the model holds no points afterwards; callers
  // check it before opening a page.
  bool start() {
    fixtures::ControllerLists lists;
    // The rows lean on these values. The upper limit of "ac1" is 30.0, so setting 29.0 is a
    // change, and its lower limit of 18.0 is what endedSession looks for as an untouched field.
    // "co1" carries the ppm unit quoted in the threshold messages, and "lv1" takes the level
    // values of the action sheets.
    lists.points = jsonObject(R"({"ac1":{"name":"Hall","type":"Ac","temp_limit_valid":true,"temp_limit":[18.0,30.0]},
        "sw1":{"name":"Lights","type":"Switch"},"lv1":{"name":"Dimmer","type":"Level"},
        "co1":{"name":"Meeting CO2","type":"Value","usage":"co2","unit":"ppm"}})");
    lists.groups = jsonObject(R"({"g1":{"name":"Floor","mp":["ac1"]}})");
    // (with the event history, which the alert sheet offers)
    serve(lists, bj::object{{"group", true}, {"scene", true}, {"history", true}});
    // "Night" is the account that pagesReplaced opens from the list; its record has no mail
    // setting, so switching the mail alert on there counts as a change.
    ctrl.script().on("get_account_list", Steps{Step::reply(bj::array{"get_account_list", jsonObject(R"({
        "Admin":{"id":"1","name":"Admin","class":"Admin"},
        "Night":{"id":"2","name":"Night","class":"User"}})")})});
    // Answers with the same points as the served lists, so that the two sources agree on names and
    // limits.
    ctrl.script().on("get_point_list", Steps{Step::reply(bj::array{"get_point_list", lists.points})});
    // The favourites start empty, so ticking "sw1" in coveredEditor differs from what the
    // controller holds.
    ctrl.script().on(
        "get_favorite",
        Steps{Step::reply(bj::array{"get_favorite", jsonObject(R"({"device":[],"group":[],"scene":[]})")})});
    // An accepted log-in alone is not enough: the editors are opened by point id, so the point
    // list has to be in the model too.
    return logIn(QStringLiteral("Leave-Passw0rd!")) && !conn->model().pointIdList().isEmpty();
  }

  // `page` on a full-screen route above another screen, as the system menu opens it.
  template <class P>
  P* showAbove(P* page, QWidget* below = nullptr) {
    // The screen is set before the route is pushed, so that the page really has something beneath
    // it. Without a `below`, an empty widget serves.
    root->setScreen(below ? below : new QWidget);
    root->navigator()->pushRoute(page);
    settle();
    return page;
  }
};

// A full-screen page that covers what is below it (a point's history, a scanner).
class CoverPage : public ZelmoPage {
 public:
  // The object name tells this page from the real ones in a search or a dump; it has no content
  // and so no edits of its own.
  CoverPage() { setObjectName(QStringLiteral("coverPage")); }
};

// The device settings editor of "ac1", opened from its list (a settings hub on a route), with
// a change.
QPointer<ModifyDeviceSettingsPage> openDeviceEditor(Rig& rig, QWidget* below = nullptr) {
  // Returns null when a step fails instead of asserting, since QVERIFY is meant for functions that
  // return void. The caller has to check the result.
  auto* list = rig.showAbove(new DeviceSettingsPage, below);
  list->openEditor(QStringLiteral("ac1"));
  // The editor is taken as the last page of the shared page stack, so this must directly follow
  // openEditor(). If another kind of page is on top, the cast gives null and the function returns
  // null below.
  QPointer<ModifyDeviceSettingsPage> editor =
      qobject_cast<ModifyDeviceSettingsPage*>(rsys().pageController.pages().back().data());
  if (!editor || !waitUntil([&] { return editor->isVisible(); })) return nullptr;
  settle();
  // The served upper limit is 30.0, so 29.0 makes the page differ from what it loaded. It is set
  // after settle(), when the editor is already on screen.
  editor->tempUpper.set(QStringLiteral("29.0"));
  settle();
  // A change that the page does not count as unsaved is a failed set-up, so the caller gets null
  // and not a clean editor.
  return editor->hasUnsavedChanges() ? editor : nullptr;
}

// The page that the sheet on top holds (the editor of what it shows), none when it holds none.
ZelmoPage* sheetPage(Rig& rig) {
  // Looks at the top route alone, so call it once the sheet is up and before anything opens above
  // it. A full-screen route on top gives null even if a sheet lies beneath it.
  Route* top = rig.root->navigator()->top();
  return top && top->kind() == Route::Kind::Modal ? top->findChild<ZelmoPage*>() : nullptr;
}

// Answers the question with its default (Enter): the edit stays.
bool keepEdits(Rig& rig) {
  // The question is waited for, because the way out may return before the dialog is shown. On a
  // timeout the text on screen is logged and false is returned, so that the caller's QVERIFY fails
  // at its own line.
  if (!waitUntil([&] { return dialogShows(rig.root.get(), QStringLiteral("discard_changes")); })) {
    qWarning() << "no question; shown:" << dialogText(rig.root.get());
    return false;
  }
  // Enter where the keyboard is: in the question (its default button).
  QWidget* at = QApplication::focusWidget();
  if (!at) at = rig.root->navigator()->top();
  QTest::keyClick(at, Qt::Key_Return);
  // The question must be gone before the caller looks at routes and pages; otherwise the dialog
  // itself could still be counted among them.
  if (!waitUntil([&] { return dialogText(rig.root.get()).isEmpty(); })) return false;
  settle();
  return true;
}

}  // namespace

// The three enums are the axes of coveredEditor: which page holds the edit, what covers it, and
// what tries to end it.
enum class Editor { Device, Favourites };
enum class Cover { Page, Hub, AlertHistory };
enum class Way { Window, ReplaceAll };
}  // namespace tst_leaving_edits
// The macro specialises a Qt template and so has to stand at global scope, which is why the
// namespace is closed and opened again around each such group. The test data columns need these
// types to be known to Qt's meta-type system.
Q_DECLARE_METATYPE(tst_leaving_edits::Editor)
Q_DECLARE_METATYPE(tst_leaving_edits::Cover)
Q_DECLARE_METATYPE(tst_leaving_edits::Way)
namespace tst_leaving_edits {

// Qt Test runs a slot once for each row of its _data slot, and each run builds its own Rig, so no
// row depends on what another left behind in the controller script.
class TstLeavingEdits : public QObject {
  Q_OBJECT
 private Q_SLOTS:
  void initTestCase();
  // Runs after each row, when the Rig local to the test function has already been destroyed, and
  // so gives work left pending by its teardown a turn before the next row starts.
  void cleanup() { settle(); }

  void coveredEditor_data();
  void coveredEditor();
  void navigationTab_data();
  void navigationTab();
  void pagesReplaced_data();
  void pagesReplaced();
  void sheetEntries_data();
  void sheetEntries();
  void numberErrorFocus_data();
  void numberErrorFocus();
  void endedSession();

 private:
  // Kept as a member because a QTemporaryDir by default removes its directory when destroyed; as a
  // local of initTestCase it would be gone before the first test.
  std::unique_ptr<QTemporaryDir> m_env;
};

void TstLeavingEdits::initTestCase() {
  m_env = fixtures::prepareScriptedProcess("leaving-edits", address(1), address(2));
  // The route is static and so is set once for the whole process. It passes false, the log-in a
  // user chooses; endedSession calls the same function with true, for a session that is already
  // over.
  ZelmoPage::setLogInRoute([](QWidget* context) { LoginPage::showInPlaceOf(context, false); });
}

// Seven chosen combinations and not the full product of twelve: the favourites page and the
// alert's history are tried with the closing window alone.
void TstLeavingEdits::coveredEditor_data() {
  QTest::addColumn<Editor>("editor");
  QTest::addColumn<Cover>("cover");
  QTest::addColumn<Way>("way");
  QTest::newRow("device settings under a full-screen page, the window closed")
      << Editor::Device << Cover::Page << Way::Window;
  QTest::newRow("device settings under another settings hub, the window closed")
      << Editor::Device << Cover::Hub << Way::Window;
  QTest::newRow("favourites under a full-screen page, the window closed")
      << Editor::Favourites << Cover::Page << Way::Window;
  QTest::newRow("favourites under the settings hub it links to, the window closed")
      << Editor::Favourites << Cover::Hub << Way::Window;
  QTest::newRow("device settings under a point's history from its alert, the window closed")
      << Editor::Device << Cover::AlertHistory << Way::Window;
  QTest::newRow("device settings under a full-screen page, every page replaced")
      << Editor::Device << Cover::Page << Way::ReplaceAll;
  QTest::newRow("device settings under another settings hub, every page replaced")
      << Editor::Device << Cover::Hub << Way::ReplaceAll;
}

// An editor that a full-screen route covers keeps its edit: the window closing and a
// replacement of every page ask for it, and it shows again, with its change, once the route
// above it closes.
void TstLeavingEdits::coveredEditor() {
  QFETCH(Editor, editor);
  QFETCH(Cover, cover);
  QFETCH(Way, way);
  Rig rig;
  QVERIFY(rig.start());
  QPointer<ZelmoPage> page;
  if (editor == Editor::Device) {
    // May be null when the editor did not open or did not take the change; the check after this
    // branch catches both.
    page = openDeviceEditor(rig);
  } else {
    // The selected controller and the entry under its name must use the same key, and the entry
    // must name the logged-in account. Both are in place before the page is built, so it finds
    // them from its first read.
    rsys().localSettings.selectedController = QStringLiteral("leaving-edits");
    rsys().localSettings.ctrl["leaving-edits"] = bj::object{{"user", json::fromQ(rig.conn->accountName())}};
    auto* fav = rig.showAbove(new FavouriteSettingsPage);
    QTRY_VERIFY(fav->isVisible());
    // The holder is an observable of the whole map, so the map is copied, changed and set back.
    // Changing the local copy alone would not reach the page.
    SelectionMap devices = fav->selectionHolders[FavouriteSettingsPage::Devices].value();
    devices.insert(QStringLiteral("sw1"), true);
    fav->selectionHolders[FavouriteSettingsPage::Devices].set(devices);
    settle();
    page = fav;
  }
  // Proves the starting point: without an unsaved change no question would be due, and the later
  // failure would point at the wrong step.
  QVERIFY(page && page->hasUnsavedChanges());
  ZelmoPage* above = nullptr;
  if (cover == Cover::AlertHistory) {
    // The alert count's sheet, and its way to the point's history.
    ActiveAlert alert;
    // The id is that of a point the Rig serves, so the history page opened from the alert has a
    // real point to show.
    alert.id = QStringLiteral("ac1");
    alert.name = QStringLiteral("Hall");
    alert.errors = QStringList{QStringLiteral("E1")};
    alert.since = QDateTime::currentDateTime();
    openAlertSheet(page, alert);
    // This entry depends on the history flag given to serve() in start(); without it the wait
    // would end with null.
    auto* history = waitForChild<QWidget>(rig.root.get(), QStringLiteral("alertHistory"));
    QVERIFY(history);
    click(history);
    above = waitForChild<HistoryPage>(rig.root.get());
  } else {
    // The cast gives the conditional one type: CoverPage and GroupSettingsPage share a base, but
    // neither pointer converts to the other.
    above = cover == Cover::Page ? static_cast<ZelmoPage*>(new CoverPage) : new GroupSettingsPage;
    rig.root->navigator()->pushRoute(above);
  }
  QVERIFY(above);
  // Held weakly, because closing the page above may delete its route before the last checks look
  // at it.
  QPointer<Route> covering = Route::of(above);
  QTRY_VERIFY(above->isVisible());
  settle();
  // Two different failures are kept apart here: the editor being destroyed by the push, and the
  // editor still being on screen although it is covered.
  QVERIFY2(page, "the covered editor went");
  QVERIFY(!page->isVisible());
  // Counted after the cover is pushed and before the way out is tried, so an equal count later
  // means that no route was closed or added.
  const auto routes = rig.root->navigator()->routes().size();
  switch (way) {
    case Way::Window:
      // close() returns false when the window refuses the close event. The refusal has to come at
      // once, while the question is answered later, in keepEdits().
      QVERIFY(!rig.root->window()->close());
      break;
    case Way::ReplaceAll:
      // The new widget must not become the screen, because the edit is kept; the unchanged route
      // count and the editor coming back below show that.
      rig.root->navigator()->replaceAll(new QWidget);
      break;
  }
  QVERIFY(keepEdits(rig));
  QVERIFY(rig.root->window()->isVisible());
  QCOMPARE(rig.root->navigator()->routes().size(), routes);
  QVERIFY(page && page->hasUnsavedChanges());
  // The route above closes: the editor shows again with its change.
  Navigator::pop(above);
  QTRY_VERIFY(page && page->isVisible());
  // Either outcome is fine: the route has been deleted already, or it still exists but is no
  // longer open.
  QVERIFY(!covering || !covering->isOpen());
  // The change must survive being hidden and shown again, so it is checked once more after the
  // page has returned.
  QVERIFY(page->hasUnsavedChanges());
}

// StackPage puts a page over the editor on the side-menu stack itself, unlike coveredEditor, where
// the cover is a route of its own.
enum class Under { Nothing, StackPage };
}  // namespace tst_leaving_edits
Q_DECLARE_METATYPE(tst_leaving_edits::Under)
namespace tst_leaving_edits {

void TstLeavingEdits::navigationTab_data() {
  // "from" is the tab index at the start and "tab" is the position of the button that is tapped.
  // The row with 0 and 0 taps the tab that is already chosen, where the editor is at risk although
  // the index would not change.
  QTest::addColumn<Under>("under");
  QTest::addColumn<int>("from");
  QTest::addColumn<int>("tab");
  QTest::newRow("the editor shown, another tab") << Under::Nothing << 0 << 1;
  QTest::newRow("the editor under another page of the stack, another tab") << Under::StackPage << 0 << 1;
  QTest::newRow("the editor under another page of the stack, its own tab") << Under::StackPage << 0 << 0;
  // The home tab reads nothing before it asks: its page reads the favourites itself.
  QTest::newRow("the editor shown, the home tab") << Under::Nothing << 1 << 0;
}

// A tap on the navigation bar itself: the tab's side-menu pages go, shown or not, so an
// editor among them with a change asks, and Enter keeps it.
void TstLeavingEdits::navigationTab() {
  QFETCH(Under, under);
  QFETCH(int, from);
  QFETCH(int, tab);
  Rig rig;
  QVERIFY(rig.start());
  // A read of the favourites is never answered: nothing between the pages may wait on it.
  int favouritesAsked = 0;
  // start() scripted an answer for this command, so it is removed before the counting step is
  // added. The new step counts and sends no reply, so a read that the bar waited for would hold up
  // the question and make keepEdits() fail.
  rig.ctrl.script().remove("get_favorite");
  rig.ctrl.script().on(
      "get_favorite",
      Steps{Step::call([&](fixtures::FakeController&, const fixtures::Received&) { ++favouritesAsked; })});
  // A tab page that is a settings hub, above the bar.
  Observable<int> tabIndex(from);
  Observable<QString> homeView(QStringLiteral("favorite"));
  // Hub and bar share one screen, as two rows of a column, so the bar can be tapped while the
  // hub's editor is open; on a covering route it would be out of reach.
  auto* screen = new QWidget;
  auto* col = new QVBoxLayout(screen);
  auto* hub = new DeviceSettingsPage;
  col->addWidget(hub, 1);
  auto* bar = new ZelmoNavigationBar(rig.conn, tabIndex,
                                     {{QStringLiteral("sys"), QStringLiteral("System"), {}, {}, false},
                                      {QStringLiteral("home"), QStringLiteral("Home"), {}, {}, false}},
                                     homeView, nullptr);
  col->addWidget(bar);
  rig.root->setScreen(screen);
  QTRY_VERIFY(hub->isVisible());
  settle();
  // The hub must be visible and settled first: the editor goes onto the shared page stack, and the
  // next statement reads it from the end of that stack.
  hub->openEditor(QStringLiteral("ac1"));
  QPointer<ModifyDeviceSettingsPage> editor =
      qobject_cast<ModifyDeviceSettingsPage*>(rsys().pageController.pages().back().data());
  QVERIFY(editor);
  QTRY_VERIFY(editor->isVisible());
  settle();
  if (under == Under::StackPage) {
    // A page pushed above it (as a list pushes the next level): the editor is off the screen.
    rsys().pushPage(new CoverPage);
    QTRY_VERIFY(!editor->isVisible());
  }
  // (changed where it is, shown or covered)
  editor->tempUpper.set(QStringLiteral("29.0"));
  // Lets the change reach the page before it is asked about. The setting was made through the
  // observable, so it works for a covered editor too, which could not be typed into.
  settle();
  QVERIFY(editor->hasUnsavedChanges());
  // With a covering page the count includes that page as well, so an equal count later shows that
  // neither it nor the editor was taken off.
  const auto pages = rsys().pageController.pages().size();
  click(bar->buttons()[std::size_t(tab)]);
  QVERIFY(keepEdits(rig));
  QVERIFY(editor && editor->hasUnsavedChanges());
  // For the row that taps its own tab this is the telling check: the tab index is 0 before and
  // after in either case, but the stack would have shrunk.
  QCOMPARE(rsys().pageController.pages().size(), pages);
  QCOMPARE(tabIndex.value(), from);
  // The question must come before any read of the favourites, so the count is still 0 here even
  // when the tapped tab would start one.
  QCOMPARE(favouritesAsked, 0);
}

// The first way needs the account editor on a route with the connection lost; the other three
// share a screen with the system menu beside a settings hub.
enum class Replace { LogInFromMark, LogOut, SystemEntry, LeaveSite };
}  // namespace tst_leaving_edits
Q_DECLARE_METATYPE(tst_leaving_edits::Replace)
namespace tst_leaving_edits {

void TstLeavingEdits::pagesReplaced_data() {
  QTest::addColumn<Replace>("way");
  QTest::newRow("log in, from the disconnected mark of the account editor") << Replace::LogInFromMark;
  QTest::newRow("log out, from the system menu beside the editor") << Replace::LogOut;
  QTest::newRow("an entry of the system menu beside the editor") << Replace::SystemEntry;
  QTest::newRow("back from the site") << Replace::LeaveSite;
}

// The ways out that clear the side-menu stack and replace every page ask first; Enter keeps
// the editor, on the stack, with its change, and nothing logged out.
void TstLeavingEdits::pagesReplaced() {
  QFETCH(Replace, way);
  Rig rig;
  QVERIFY(rig.start());
  QPointer<ZelmoPage> editor;
  Observable<int> tabIndex(0);
  Observable<QString> language(QStringLiteral("EN"));
  // Stays null for LogInFromMark. The two cases that use it, LogOut and SystemEntry, take the
  // branch that creates it.
  QPointer<SystemPage> system;
  if (way == Replace::LogInFromMark) {
    auto* list = rig.showAbove(new UserAdminPage);
    // The rows exist only once the account reply has arrived, so the load state is awaited before
    // "Night" is clicked.
    QTRY_COMPARE(list->accountLoad.value(), settings::LoadState::Done);
    QVERIFY(clickWhenShown(list, "account:Night"));
    settle();
    auto* p = qobject_cast<ModifyUserPage*>(rsys().pageController.pages().back().data());
    QVERIFY(p);
    QTRY_VERIFY(p->isVisible());
    // The served record of "Night" has no mail setting, so true is the change that the question is
    // about.
    p->mailAlert.set(true);
    settle();
    editor = p;
  } else {
    // The system menu beside a settings hub that holds an editor.
    auto* screen = new QWidget;
    // The menu and the hub stand side by side with widths of one to two, so the menu's buttons can
    // be clicked while the editor is on screen.
    auto* row = new QHBoxLayout(screen);
    system = new SystemPage(tabIndex, language);
    auto* hub = new DeviceSettingsPage;
    row->addWidget(system, 1);
    row->addWidget(hub, 2);
    rig.root->setScreen(screen);
    QTRY_VERIFY(hub->isVisible() && system->isVisible());
    settle();
    hub->openEditor(QStringLiteral("ac1"));
    auto* p = qobject_cast<ModifyDeviceSettingsPage*>(rsys().pageController.pages().back().data());
    QVERIFY(p);
    QTRY_VERIFY(p->isVisible());
    settle();
    p->tempUpper.set(QStringLiteral("29.0"));
    settle();
    editor = p;
  }
  QVERIFY(editor && editor->hasUnsavedChanges());
  const auto routes = rig.root->navigator()->routes().size();
  switch (way) {
    case Replace::LogInFromMark: {
      // Logs out on the connection itself, past the pages, so no question is due yet. It makes the
      // disconnected mark appear on the editor, and the question belongs to the mark's log-in
      // action.
      rig.conn->logout();
      auto* mark = editor->disconnectedMark();
      QTRY_VERIFY(mark && mark->isVisible());
      auto* action = mark->findChild<QPushButton*>(QStringLiteral("linkAction"));
      QVERIFY(action);
      // The text is compared because the mark's one action button is found by a general name; this
      // makes sure that it offers the log-in.
      QCOMPARE(action->text(), rsys().getWord(QStringLiteral("login")));
      click(action);
      break;
    }
    case Replace::LogOut: {
      auto* panel = system->findChild<QWidget*>(QStringLiteral("logoutPanel"));
      QVERIFY(panel);
      auto* exit = visibleChild<QAbstractButton>(panel);
      QVERIFY(exit);
      click(exit);
      break;
    }
    case Replace::SystemEntry: {
      auto* panel = system->findChild<QWidget*>(QStringLiteral("settingsPanel"));
      QVERIFY(panel);
      auto* entry = visibleChild<QAbstractButton>(panel);
      QVERIFY(entry);
      click(entry);
      break;
    }
    case Replace::LeaveSite:
      // Called directly with the editor as context; no button stands between the test and this way
      // out.
      MainPage::leaveSite(editor);
      break;
  }
  QVERIFY(keepEdits(rig));
  QVERIFY(editor && editor->isVisible() && editor->hasUnsavedChanges());
  // The editor must be the last page of the stack, not merely alive, so a new page pushed above it
  // would fail here.
  QCOMPARE(rsys().pageController.pages().back().data(), editor.data());
  QCOMPARE(rig.root->navigator()->routes().size(), routes);
  // Waits a short while for something that must not come: a log-in page opened a moment after the
  // answer would be missed by a check made at once. The limit of 200 is spent in full whenever the
  // row passes.
  QVERIFY(!waitForChild<LoginPage>(rig.root.get(), {}, 200));
  // Asked for the log-out row alone; in the row that starts from the mark the test itself has
  // logged out before.
  if (way == Replace::LogOut) QCOMPARE(rig.conn->loginStatus().value(), QStringLiteral("login"));
}

enum class Sheet {
  Thresholds,
  Tenant,
  EnergyCategory,
  Location,
  ActionOfTheDay,
  InterlockCondition,
  InterlockAction,
  SceneAction
};
// The ways out that a sheet has besides its own "done" or "add" button; each is tried on each kind
// of sheet, with and without entries.
enum class Dismiss { Escape, CloseButton, TapOutside, Drag };
}  // namespace tst_leaving_edits
Q_DECLARE_METATYPE(tst_leaving_edits::Sheet)
Q_DECLARE_METATYPE(tst_leaving_edits::Dismiss)
namespace tst_leaving_edits {

void TstLeavingEdits::sheetEntries_data() {
  QTest::addColumn<Sheet>("sheet");
  QTest::addColumn<Dismiss>("dismiss");
  QTest::addColumn<bool>("edited");
  const std::pair<Sheet, const char*> sheets[] = {{Sheet::Thresholds, "air-quality thresholds"},
                                                  {Sheet::Tenant, "tenant"},
                                                  {Sheet::EnergyCategory, "energy category"},
                                                  {Sheet::Location, "guest-room location"},
                                                  {Sheet::ActionOfTheDay, "schedule action of the day"},
                                                  {Sheet::InterlockCondition, "interlock condition"},
                                                  {Sheet::InterlockAction, "interlock action"},
                                                  {Sheet::SceneAction, "scene action"}};
  const std::pair<Dismiss, const char*> ways[] = {{Dismiss::Escape, "Escape"},
                                                  {Dismiss::CloseButton, "its close button"},
                                                  {Dismiss::TapOutside, "a tap outside"},
                                                  {Dismiss::Drag, "a drag down"}};
  // Eight sheets, four ways and two states give 64 rows. addRow() formats its name like printf, so
  // the names are plain char pointers, and each row gets a name of its own that can be picked on
  // the command line.
  for (const auto& [sheet, name] : sheets)
    for (const auto& [way, wayName] : ways) {
      QTest::addRow("%s, edited, %s", name, wayName) << sheet << way << true;
      QTest::addRow("%s, untouched, %s", name, wayName) << sheet << way << false;
    }
}

// Every sheet that holds what was typed or ticked until its own button ("done", "add") takes
// it is an editor the kit knows: each other way out asks when it holds entries, and Enter on
// the question keeps the sheet open with them; untouched, the sheet closes unasked.
void TstLeavingEdits::sheetEntries() {
  QFETCH(Sheet, sheet);
  QFETCH(Dismiss, dismiss);
  QFETCH(bool, edited);
  Rig rig;
  QVERIFY(rig.start());
  RefreshHolder refresh;
  bj::array conditions;
  bj::object actions;
  // An empty set of energy categories, so the category typed into the sheet is a new one.
  bj::object settings = jsonObject(R"({"categories":{"energy":{}}})");
  QPointer<ZelmoPage> editor;
  // Each case below fills in these two; the common part runs `edit` before the sheet is dismissed
  // and `kept` after the question is answered. `kept` therefore has to cope with a page that has
  // gone.
  std::function<void()> edit;
  std::function<bool()> kept;
  QWidget* root = rig.root.get();
  // For the pages that do not open a sheet themselves. A check that fails in here returns from the
  // lambda alone, not from the test, so the checks after the switch still have to hold.
  const auto inSheet = [&](ZelmoPage* page) {
    auto* below = rig.showAbove(new CoverPage);
    // The widgets are passed as arguments and not captured: a coroutine copies its parameters into
    // its frame, while the captures would die with this temporary lambda as soon as launch()
    // returns, with the sheet still open.
    launch([](QWidget* context, QWidget* content) -> QCoro::Task<void> {
      co_await ZelmoBottomSheet::show(context, {.content = content, .heightFactor = 0.8});
    }(below, page));
    QTRY_VERIFY(page->isVisible());
    settle();
  };
  // What was typed into the field `name` shows there still.
  const auto typed = [root](const char* name, const QString& text) -> std::function<bool()> {
    // Captures by value, because the returned function outlives the call of typed(). `name` is
    // kept as a pointer, so it must be a string literal, as in the calls below.
    return [root, name, text] {
      auto* shown = visibleChild<ZelmoTextInput>(root, name);
      return shown && shown->editor()->text() == text;
    };
  };
  switch (sheet) {
    case Sheet::Thresholds: {
      auto* room = rig.showAbove(new ModifyIaqMonitoringSettingsPage(refresh));
      room->openThresholds(std::nullopt);
      QVERIFY(waitForChild<ZelmoTextInput>(root, QStringLiteral("secondThreshold")));
      // Looked up after the field has appeared, since openThresholds() creates the editor itself
      // and hands nothing back.
      editor = root->findChild<ModifyIaqMonitoringRoomSettings*>();
      edit = [root] { typeInto(root, QStringLiteral("secondThreshold"), QStringLiteral("1600")); };
      kept = typed("secondThreshold", QStringLiteral("1600"));
      break;
    }
    case Sheet::Tenant: {
      auto* page = rig.showAbove(new ReportSettingsPage);
      page->startNewWhenRefused();
      // Launched and not awaited: the task belongs to the open sheet, and the test has to go on to
      // fill in that sheet while it runs.
      launch(page->addTenant());
      QVERIFY(waitForChild<ZelmoTextInput>(root, QStringLiteral("tenantName")));
      // Relies on the sheet being the top route, which the wait for its field has just
      // established.
      editor = sheetPage(rig);
      edit = [root] { typeInto(root, QStringLiteral("tenantName"), QStringLiteral("Shop")); };
      kept = typed("tenantName", QStringLiteral("Shop"));
      break;
    }
    case Sheet::EnergyCategory: {
      auto* list = rig.showAbove(new CreateEnergyCategoryList(rig.conn, settings, {}, refresh));
      launch(list->addCategory());
      QVERIFY(waitForChild<ZelmoTextInput>(root, QStringLiteral("categoryName")));
      editor = sheetPage(rig);
      edit = [root] { typeInto(root, QStringLiteral("categoryName"), QStringLiteral("Office")); };
      kept = typed("categoryName", QStringLiteral("Office"));
      break;
    }
    case Sheet::Location: {
      auto* list = rig.showAbove(new GuestRoomLocationSettingsPage);
      list->openEditor(std::nullopt);
      auto* input = waitForChild<ZelmoTextInput>(root, QStringLiteral("locationName"));
      QVERIFY(input);
      settle();
      editor = root->findChild<ModifyGuestRoomLocationPage*>();
      // Holds the field weakly, as `edit` runs later, after the switch. The keys go to the inner
      // line edit, which needs the focus first.
      edit = [input = QPointer<ZelmoTextInput>(input)] {
        input->editor()->setFocus();
        QTest::keyClicks(input->editor(), QStringLiteral("North wing"));
      };
      kept = typed("locationName", QStringLiteral("North wing"));
      break;
    }
    case Sheet::ActionOfTheDay: {
      auto* page = new ModifyActionDayPage(refresh, std::make_shared<bj::object>());
      editor = page;
      inSheet(page);
      edit = [page] { page->time.set(QStringLiteral("07:30")); };
      // A weak pointer here, although `edit` takes the raw one: `edit` runs while the sheet is
      // surely open, but `kept` runs after the attempt to dismiss it, which would delete the page
      // if it went wrong.
      kept = [page = QPointer<ModifyActionDayPage>(page)] {
        return page && page->isVisible() && page->time.value() == QStringLiteral("07:30");
      };
      break;
    }
    case Sheet::InterlockCondition: {
      auto* page = new ModifyInterlockConditionPage(&refresh, conditions);
      editor = page;
      inSheet(page);
      edit = [page] { page->fixText.set(QStringLiteral("21")); };
      kept = [page = QPointer<ModifyInterlockConditionPage>(page)] {
        return page && page->isVisible() && page->fixText.value() == QStringLiteral("21");
      };
      break;
    }
    case Sheet::InterlockAction: {
      auto* page =
          new ModifyInterlockActionPage(&refresh, QString(), bj::object{}, bj::object{}, bj::object{}, actions);
      editor = page;
      inSheet(page);
      edit = [page] { page->selected.set(QStringLiteral("sw1")); };
      kept = [page = QPointer<ModifyInterlockActionPage>(page)] {
        return page && page->isVisible() && page->selected.value() == QStringLiteral("sw1");
      };
      break;
    }
    case Sheet::SceneAction: {
      auto* page = new ModifySceneActionPage([](const bj::object&) {});
      editor = page;
      inSheet(page);
      // If "sw1" were the choice from the start, setting it would be no change and the edited rows
      // would test nothing.
      QVERIFY(page->selection.value() != QStringLiteral("sw1"));
      edit = [page] { page->selection.set(QStringLiteral("sw1")); };
      kept = [page = QPointer<ModifySceneActionPage>(page)] {
        return page && page->isVisible() && page->selection.value() == QStringLiteral("sw1");
      };
      break;
    }
  }
  settle();
  QVERIFY(editor);
  // A sheet just opened must count as untouched, filled-in defaults included; otherwise the
  // untouched rows would meet a question.
  QVERIFY(!editor->hasUnsavedChanges());
  if (edited) {
    edit();
    settle();
    QVERIFY(editor->hasUnsavedChanges());
  }
  Route* route = Route::of(editor);
  QVERIFY(route && route->kind() == Route::Kind::Modal);
  // Weak, so that it turns null when the sheet is deleted: the untouched rows wait for just that,
  // and the edited ones require the route to be alive and open.
  QPointer<Route> open = route;
  QWidget* panel = route->content();
  switch (dismiss) {
    case Dismiss::Escape: {
      QWidget* focus = QApplication::focusWidget();
      // Escape goes to the field with the keyboard when that is inside the sheet, as a user would
      // press it. If the focus is elsewhere, the editor gets the key, so that it still starts from
      // within the sheet.
      if (!focus || !editor->isAncestorOf(focus)) focus = editor;
      QTest::keyClick(focus, Qt::Key_Escape);
      break;
    }
    case Dismiss::CloseButton: {
      auto* close = visibleChild<QAbstractButton>(root, QStringLiteral("sheetClose"));
      QVERIFY(close);
      click(close);
      break;
    }
    case Dismiss::TapOutside:
      // The tap lands 5 pixels below the top of the root, so the panel has to begin lower than
      // that; the margin of 10 makes a sheet that grew to full height fail here and not as a
      // missing question.
      QVERIFY(panel->geometry().top() > 10);
      tapAt(root, QPoint(root->width() / 2, 5));
      break;
    case Dismiss::Drag: {
      // Starts near the panel's top edge and moves down by half its height. For a panel at (0,
      // 160) that is 400 wide and 640 high, the drag runs from (200, 180) to (200, 500).
      const QPoint start = panel->geometry().topLeft() + QPoint(panel->width() / 2, 20);
      const QPoint end = start + QPoint(0, panel->height() / 2);
      QTest::mousePress(route, Qt::LeftButton, {}, start);
      // Built by hand because QTest::mouseMove() takes no buttons: a drag needs the left button in
      // the set of held buttons, while the button that caused a move event is none. sendEvent()
      // delivers it before the release follows.
      QMouseEvent move(QEvent::MouseMove, end, route->mapToGlobal(end), Qt::NoButton, Qt::LeftButton, {});
      QApplication::sendEvent(route, &move);
      QTest::mouseRelease(route, Qt::LeftButton, {}, end);
      break;
    }
  }
  if (!edited) {
    // Nothing to lose: the sheet goes at once, unasked.
    QTRY_VERIFY(!open);
    // The sheet must also have gone without a question left on screen.
    QCOMPARE(dialogText(root), QString());
    return;
  }
  QVERIFY(keepEdits(rig));
  QVERIFY(open && open->isOpen());
  // Asks the sheet itself for the entry; the unsaved flag after it could still be set although the
  // fields had been emptied or rebuilt.
  QVERIFY(kept());
  QVERIFY(editor->hasUnsavedChanges());
}

// The sheets that take a number. InterlockAction and SceneAction have their value in a row that
// can be folded, which is why the field column may name a row.
enum class NumberSheet { Thresholds, ActionOfTheDay, SceneAction, InterlockAction };
}  // namespace tst_leaving_edits
Q_DECLARE_METATYPE(tst_leaving_edits::NumberSheet)
namespace tst_leaving_edits {

void TstLeavingEdits::numberErrorFocus_data() {
  QTest::addColumn<NumberSheet>("sheet");
  QTest::addColumn<QString>("device");
  QTest::addColumn<QString>("upper");    // the warning or upper threshold; the value of the others
  QTest::addColumn<QString>("lower");    // the caution or lower threshold
  QTest::addColumn<QString>("refusal");  // the word key said, or (in quotes) a part of the text said
  QTest::addColumn<QString>("field");    // the field (or the row of it) that takes the keyboard
  QTest::newRow("thresholds, a warning that is no number") << NumberSheet::Thresholds << "co1"
                                                           << "abc"
                                                           << "1000"
                                                           << "“abc” is not a number"
                                                           << "secondThreshold";
  QTest::newRow("thresholds, no caution") << NumberSheet::Thresholds << "co1"
                                          << "1500"
                                          << ""
                                          << "invalid_input"
                                          << "firstThreshold";
  // 900 against 1000 is refused with both numbers and the unit in the text, and the warning field,
  // the second one, takes the keyboard.
  QTest::newRow("thresholds, a warning below the caution") << NumberSheet::Thresholds << "co1"
                                                           << "900"
                                                           << "1000"
                                                           << "“Warning (900 ppm) must be above Caution (1000 ppm).”"
                                                           << "secondThreshold";
  // Equal values are refused too: the warning must be strictly above the caution, so 1000 against
  // 1000 is an error.
  QTest::newRow("thresholds, a warning at the caution") << NumberSheet::Thresholds << "co1"
                                                        << "1000"
                                                        << "1000"
                                                        << "“Warning (1000 ppm) must be above Caution (1000 ppm).”"
                                                        << "secondThreshold";
  // "ac1" has a lower and an upper limit in place of caution and warning, so 18 over 26 is refused
  // with another message than the one for "co1".
  QTest::newRow("thresholds, an upper limit below the lower one") << NumberSheet::Thresholds << "ac1"
                                                                  << "18"
                                                                  << "26"
                                                                  << "lower_upper_error"
                                                                  << "secondThreshold";
  // 1.5 is a number but not a whole one, which a level has to be. The device stays empty because
  // this sheet is not given one.
  QTest::newRow("timed action, a level that is no whole number") << NumberSheet::ActionOfTheDay << ""
                                                                 << "1.5"
                                                                 << ""
                                                                 << "invalid_input"
                                                                 << "level";
  QTest::newRow("scene action, a value that is no number") << NumberSheet::SceneAction << "lv1"
                                                           << "x"
                                                           << ""
                                                           << "“x” is not a number"
                                                           << "row_av";
  QTest::newRow("interlock action, a value that is no number") << NumberSheet::InterlockAction << "lv1"
                                                               << "x"
                                                               << ""
                                                               << "“x” is not a number"
                                                               << "row_av";
}

// A number a sheet's "done" refuses is said over the sheet, which stays with what was typed,
// and once the error is read the keyboard is on the field in error, in every sheet alike.
void TstLeavingEdits::numberErrorFocus() {
  QFETCH(NumberSheet, sheet);
  QFETCH(QString, device);
  QFETCH(QString, upper);
  QFETCH(QString, lower);
  QFETCH(QString, refusal);
  QFETCH(QString, field);
  Rig rig;
  QVERIFY(rig.start());
  QWidget* root = rig.root.get();
  RefreshHolder refresh;
  bj::object actions;
  QPointer<ZelmoPage> editor;
  const auto inSheet = [&](ZelmoPage* page) {
    auto* below = rig.showAbove(new CoverPage);
    launch([](QWidget* context, QWidget* content) -> QCoro::Task<void> {
      co_await ZelmoBottomSheet::show(context, {.content = content, .heightFactor = 0.8});
    }(below, page));
    QTRY_VERIFY(page->isVisible());
    settle();
  };
  // The name of the button that takes the entries; the thresholds sheet replaces it with its own.
  QString done = QStringLiteral("done");
  switch (sheet) {
    case NumberSheet::Thresholds: {
      auto* room = rig.showAbove(new ModifyIaqMonitoringSettingsPage(refresh));
      room->openThresholds(std::nullopt);
      QVERIFY(waitForChild<ZelmoTextInput>(root, QStringLiteral("secondThreshold")));
      auto* page = root->findChild<ModifyIaqMonitoringRoomSettings*>();
      editor = page;
      // The point is chosen before the numbers are typed, because it decides what they mean:
      // warning and caution in ppm for "co1", upper and lower limit for "ac1".
      page->chosen.set(device);
      settle();
      typeInto(root, QStringLiteral("secondThreshold"), upper);
      typeInto(root, QStringLiteral("firstThreshold"), lower);
      done = QStringLiteral("doneThresholds");
      break;
    }
    case NumberSheet::ActionOfTheDay: {
      auto* page = new ModifyActionDayPage(refresh, std::make_shared<bj::object>());
      editor = page;
      inSheet(page);
      // The value has to be included as well as set; "done" is expected to judge the values that
      // the action includes.
      page->entry.include(QStringLiteral("av")).set(true);
      page->entry.values.av.set(upper);
      break;
    }
    case NumberSheet::SceneAction: {
      auto* page = new ModifySceneActionPage([](const bj::object&) {});
      editor = page;
      inSheet(page);
      page->selection.set(device);
      // The editor follows the selection with a delay, so its target is compared too; without
      // that, the state set below could belong to an editor that is about to be replaced.
      QTRY_VERIFY(page->editor() && page->editor()->targetId() == device);
      page->editor()->state().include(QStringLiteral("av"))->set(true);
      page->editor()->state().av.set(upper);
      break;
    }
    case NumberSheet::InterlockAction: {
      auto* page =
          new ModifyInterlockActionPage(&refresh, QString(), bj::object{}, bj::object{}, bj::object{}, actions);
      editor = page;
      inSheet(page);
      page->selected.set(device);
      // The editor for the chosen point appears after the selection is set, so it is awaited
      // before its state is touched.
      QTRY_VERIFY(page->editor());
      page->editor()->state().include(QStringLiteral("av"))->set(true);
      page->editor()->state().av.set(upper);
      break;
    }
  }
  settle();
  QVERIFY(editor);
  // The field in error, as the keyboard finds it: a text field's box, or the box in a row.
  QWidget* shown = nullptr;
  // More than one child can carry the name, and hidden ones are no use to the keyboard; the last
  // visible match is taken.
  for (QWidget* w : editor->findChildren<QWidget*>(field))
    if (w->isVisible()) shown = w;
  QVERIFY(shown);
  // A row of an included value shows its field.
  if (auto* tile = qobject_cast<ExpandSwitchTile*>(shown)) {
    // A folded row hides its box, and the search below accepts visible boxes only, so the row is
    // opened and settled first.
    tile->setExpanded(true);
    settle();
  }
  QWidget* expected = nullptr;
  // Focus is held by the line edit inside the input and not by the input itself, so that inner
  // widget is what the final comparison needs.
  if (auto* input = qobject_cast<ZelmoTextInput*>(shown))
    expected = input->editor();
  else
    for (auto* box : shown->findChildren<QLineEdit*>())
      if (box->isVisible()) expected = box;
  QVERIFY(expected);
  auto* button = namedButton(editor, done);
  QVERIFY(button);
  // Moves the keyboard away from the field that was typed into last. Without this the final check
  // could pass merely because the focus had never left the field.
  button->setFocus(Qt::TabFocusReason);
  click(button);
  // An opening quote marks a piece of text, and anything else is a word key. The first and last
  // characters are cut off before the search: "“Warning (900 ppm) … (1000 ppm).”" loses its two
  // quotes, while "“x” is not a number" becomes "x” is not a numbe", which is still part of the
  // message.
  if (refusal.startsWith(u'“'))
    QTRY_VERIFY2(dialogText(root).contains(refusal.mid(1).chopped(1)), qPrintable(dialogText(root)));
  else
    QTRY_VERIFY2(dialogShows(root, refusal), qPrintable(dialogText(root)));
  // The error has to be read and closed first; while it is open the keyboard belongs to the
  // dialog.
  QVERIFY(answerDialog(root));
  QVERIFY(editor && editor->isVisible());
  // Retried, because the focus may arrive a little after the dialog has closed.
  QTRY_COMPARE(QApplication::focusWidget(), expected);
}

// A session the controller ended (its automatic log-in refused) cannot keep the edits: the
// login page takes every page's place, and says which edits went (the item, and what was
// typed into it, each field by its name beside its value; the fields left as they were
// are not named), and why.
void TstLeavingEdits::endedSession() {
  Rig rig;
  QVERIFY(rig.start());
  QPointer<ModifyDeviceSettingsPage> editor = openDeviceEditor(rig);
  QVERIFY(editor);
  auto* upper = editor->findChild<ValueInput*>(QStringLiteral("rt_ulim"));
  QVERIFY(upper);
  // The editor already holds 29.0 from openDeviceEditor(). Selecting the text makes the typed 29.5
  // replace it; otherwise the keys would be added to what is there.
  upper->editor()->setFocus(Qt::OtherFocusReason);
  upper->editor()->selectAll();
  QTest::keyClicks(upper->editor(), QStringLiteral("29.5"));
  QCOMPARE(editor->tempUpper.value(), QStringLiteral("29.5"));
  // Read now, because the editor is destroyed before the message can be compared with its name.
  const QString name = editor->accessibleName().simplified();
  QVERIFY(!name.isEmpty());
  // True stands for a session that has ended: there is no question here, and the editor is
  // expected to go.
  LoginPage::showInPlaceOf(editor, true);
  QVERIFY(waitForChild<LoginPage>(rig.root.get()));
  // The reverse of the other tests: here the page must really be deleted, and the message alone
  // preserves the edit.
  QTRY_VERIFY(!editor);
  QTRY_VERIFY(!dialogText(rig.root.get()).isEmpty());
  const QString said = dialogText(rig.root.get());
  const QString why = rsys().getWord(QStringLiteral("session_ended_edits"));
  // The word has a place, %1, where the list of edits goes, so just the text in front of it can be
  // compared with what is shown.
  QVERIFY2(said.contains(why.left(why.indexOf(QStringLiteral("%1")))), qPrintable(said));
  QVERIFY2(said.contains(name), qPrintable(said));
  // Which device, and what was typed into its editor.
  QVERIFY2(said.contains(QStringLiteral("\u201CHall\u201D")), qPrintable(said));
  // The expected form is the field's label, a colon and the value in curly quotes, so a value
  // without its field would not pass.
  QVERIFY2(said.contains(rsys().getWord(QStringLiteral("rt_ulim")) + QStringLiteral(": \u201C29.5\u201D")),
           qPrintable(said));
  // The lower limit was left at the served 18.0, so neither its label nor its number may appear in
  // the list.
  QVERIFY2(!said.contains(rsys().getWord(QStringLiteral("rt_llim"))) && !said.contains(QStringLiteral("18")),
           qPrintable(said));
  // Closes the message, so that the row does not end with a dialog still open.
  QVERIFY(answerDialog(rig.root.get()));
}

// Stands inside the namespace because it names the class without qualification.
ZELMO_TEST_MAIN(TstLeavingEdits)

}  // namespace tst_leaving_edits

#include "tst_leaving_edits.moc"
