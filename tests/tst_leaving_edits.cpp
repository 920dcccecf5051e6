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
#include "ZelmoPage/interlock/modify_interlock_action_page.h"
#include "ZelmoPage/interlock/modify_interlock_condition_page.h"
#include "ZelmoPage/scenes/modify_scene_settings.h"
#include "ZelmoPage/schedules/modify_action_page.h"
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
#include "ZelmoWidget/kit/text_input.h"
#include "ZelmoWidget/kit/zelmo_bottom_sheet.h"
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

QHostAddress address(int n) { return zelmo::test::loopbackAddress(143, n); }
int g_next = 3;

using fixtures::jsonObject;

// A controller with two points, a group and three accounts.
struct Rig : fixtures::ScriptedRig {
  Rig() : ScriptedRig(address(g_next++)) {}

  bool start() {
    fixtures::ControllerLists lists;
    lists.points = jsonObject(R"({"ac1":{"name":"Hall","type":"Ac","temp_limit_valid":true,"temp_limit":[18.0,30.0]},
        "sw1":{"name":"Lights","type":"Switch"}})");
    lists.groups = jsonObject(R"({"g1":{"name":"Floor","mp":["ac1"]}})");
    // (with the event history, which the alert sheet offers)
    serve(lists, bj::object{{"group", true}, {"scene", true}, {"history", true}});
    ctrl.script().on("get_account_list", Steps{Step::reply(bj::array{"get_account_list", jsonObject(R"({
        "Admin":{"id":"1","name":"Admin","class":"Admin"},
        "Night":{"id":"2","name":"Night","class":"User"}})")})});
    ctrl.script().on("get_point_list", Steps{Step::reply(bj::array{"get_point_list", lists.points})});
    ctrl.script().on(
        "get_favorite",
        Steps{Step::reply(bj::array{"get_favorite", jsonObject(R"({"device":[],"group":[],"scene":[]})")})});
    return logIn(QStringLiteral("Leave-Passw0rd!")) && !conn->model().pointIdList().isEmpty();
  }

  // `page` on a full-screen route above another screen, as the system menu opens it.
  template <class P>
  P* showAbove(P* page, QWidget* below = nullptr) {
    root->setScreen(below ? below : new QWidget);
    root->navigator()->pushRoute(page);
    settle();
    return page;
  }
};

// A full-screen page that covers what is below it (a point's history, a scanner).
class CoverPage : public ZelmoPage {
 public:
  CoverPage() { setObjectName(QStringLiteral("coverPage")); }
};

// The device settings editor of "ac1", opened from its list (a settings hub on a route), with
// a change.
QPointer<ModifyDeviceSettingsPage> openDeviceEditor(Rig& rig, QWidget* below = nullptr) {
  auto* list = rig.showAbove(new DeviceSettingsPage, below);
  list->openEditor(QStringLiteral("ac1"));
  QPointer<ModifyDeviceSettingsPage> editor =
      qobject_cast<ModifyDeviceSettingsPage*>(rsys().pageController.pages().back().data());
  if (!editor || !waitUntil([&] { return editor->isVisible(); })) return nullptr;
  settle();
  editor->tempUpper.set(QStringLiteral("29.0"));
  settle();
  return editor->hasUnsavedChanges() ? editor : nullptr;
}

// Answers the question with its default (Enter): the edit stays.
bool keepEdits(Rig& rig) {
  if (!waitUntil([&] { return dialogShows(rig.root.get(), QStringLiteral("discard_changes")); })) {
    qWarning() << "no question; shown:" << dialogText(rig.root.get());
    return false;
  }
  // Enter where the keyboard is: in the question (its default button).
  QWidget* at = QApplication::focusWidget();
  if (!at) at = rig.root->navigator()->top();
  QTest::keyClick(at, Qt::Key_Return);
  if (!waitUntil([&] { return dialogText(rig.root.get()).isEmpty(); })) return false;
  settle();
  return true;
}

}  // namespace

enum class Editor { Device, Favourites };
enum class Cover { Page, Hub, AlertHistory };
enum class Way { Window, ReplaceAll };
}  // namespace tst_leaving_edits
Q_DECLARE_METATYPE(tst_leaving_edits::Editor)
Q_DECLARE_METATYPE(tst_leaving_edits::Cover)
Q_DECLARE_METATYPE(tst_leaving_edits::Way)
namespace tst_leaving_edits {

class TstLeavingEdits : public QObject {
  Q_OBJECT
 private Q_SLOTS:
  void initTestCase();
  void cleanup() { settle(); }

  void coveredEditor_data();
  void coveredEditor();
  void navigationTab_data();
  void navigationTab();
  void pagesReplaced_data();
  void pagesReplaced();
  void sheetEntries_data();
  void sheetEntries();
  void endedSession();

 private:
  std::unique_ptr<QTemporaryDir> m_env;
};

void TstLeavingEdits::initTestCase() {
  m_env = fixtures::prepareScriptedProcess("leaving-edits", address(1), address(2));
  ZelmoPage::setLogInRoute([](QWidget* context) { LoginPage::showInPlaceOf(context, false); });
}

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
    page = openDeviceEditor(rig);
  } else {
    rsys().localSettings.selectedController = QStringLiteral("leaving-edits");
    rsys().localSettings.ctrl["leaving-edits"] = bj::object{{"user", json::fromQ(rig.conn->accountName())}};
    auto* fav = rig.showAbove(new FavouriteSettingsPage);
    QTRY_VERIFY(fav->isVisible());
    SelectionMap devices = fav->selectionHolders[FavouriteSettingsPage::Devices].value();
    devices.insert(QStringLiteral("sw1"), true);
    fav->selectionHolders[FavouriteSettingsPage::Devices].set(devices);
    settle();
    page = fav;
  }
  QVERIFY(page && page->hasUnsavedChanges());
  ZelmoPage* above = nullptr;
  if (cover == Cover::AlertHistory) {
    // The alert count's sheet, and its way to the point's history.
    ActiveAlert alert;
    alert.id = QStringLiteral("ac1");
    alert.name = QStringLiteral("Hall");
    alert.errors = QStringList{QStringLiteral("E1")};
    alert.since = QDateTime::currentDateTime();
    openAlertSheet(page, alert);
    auto* history = waitForChild<QWidget>(rig.root.get(), QStringLiteral("alertHistory"));
    QVERIFY(history);
    click(history);
    above = waitForChild<HistoryPage>(rig.root.get());
  } else {
    above = cover == Cover::Page ? static_cast<ZelmoPage*>(new CoverPage) : new GroupSettingsPage;
    rig.root->navigator()->pushRoute(above);
  }
  QVERIFY(above);
  QPointer<Route> covering = Route::of(above);
  QTRY_VERIFY(above->isVisible());
  settle();
  QVERIFY2(page, "the covered editor went");
  QVERIFY(!page->isVisible());
  const auto routes = rig.root->navigator()->routes().size();
  switch (way) {
    case Way::Window:
      QVERIFY(!rig.root->window()->close());
      break;
    case Way::ReplaceAll:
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
  QVERIFY(!covering || !covering->isOpen());
  QVERIFY(page->hasUnsavedChanges());
}

enum class Under { Nothing, StackPage };
}  // namespace tst_leaving_edits
Q_DECLARE_METATYPE(tst_leaving_edits::Under)
namespace tst_leaving_edits {

void TstLeavingEdits::navigationTab_data() {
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
  rig.ctrl.script().remove("get_favorite");
  rig.ctrl.script().on(
      "get_favorite",
      Steps{Step::call([&](fixtures::FakeController&, const fixtures::Received&) { ++favouritesAsked; })});
  // A tab page that is a settings hub, above the bar.
  Observable<int> tabIndex(from);
  Observable<QString> homeView(QStringLiteral("favorite"));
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
  settle();
  QVERIFY(editor->hasUnsavedChanges());
  const auto pages = rsys().pageController.pages().size();
  click(bar->buttons()[std::size_t(tab)]);
  QVERIFY(keepEdits(rig));
  QVERIFY(editor && editor->hasUnsavedChanges());
  QCOMPARE(rsys().pageController.pages().size(), pages);
  QCOMPARE(tabIndex.value(), from);
  QCOMPARE(favouritesAsked, 0);
}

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
  QPointer<SystemPage> system;
  if (way == Replace::LogInFromMark) {
    auto* list = rig.showAbove(new UserAdminPage);
    QTRY_COMPARE(list->accountLoad.value(), settings::LoadState::Done);
    QVERIFY(clickWhenShown(list, "account:Night"));
    settle();
    auto* p = qobject_cast<ModifyUserPage*>(rsys().pageController.pages().back().data());
    QVERIFY(p);
    QTRY_VERIFY(p->isVisible());
    p->mailAlert.set(true);
    settle();
    editor = p;
  } else {
    // The system menu beside a settings hub that holds an editor.
    auto* screen = new QWidget;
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
      rig.conn->logout();
      auto* mark = editor->disconnectedMark();
      QTRY_VERIFY(mark && mark->isVisible());
      auto* action = mark->findChild<QPushButton*>(QStringLiteral("linkAction"));
      QVERIFY(action);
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
      MainPage::leaveSite(editor);
      break;
  }
  QVERIFY(keepEdits(rig));
  QVERIFY(editor && editor->isVisible() && editor->hasUnsavedChanges());
  QCOMPARE(rsys().pageController.pages().back().data(), editor.data());
  QCOMPARE(rig.root->navigator()->routes().size(), routes);
  QVERIFY(!waitForChild<LoginPage>(rig.root.get(), {}, 200));
  if (way == Replace::LogOut) QCOMPARE(rig.conn->loginStatus().value(), QStringLiteral("login"));
}

enum class Sheet { Location, ActionOfTheDay, InterlockCondition, InterlockAction, SceneAction };
enum class Dismiss { Escape, CloseButton };
}  // namespace tst_leaving_edits
Q_DECLARE_METATYPE(tst_leaving_edits::Sheet)
Q_DECLARE_METATYPE(tst_leaving_edits::Dismiss)
namespace tst_leaving_edits {

void TstLeavingEdits::sheetEntries_data() {
  QTest::addColumn<Sheet>("sheet");
  QTest::addColumn<Dismiss>("dismiss");
  const std::pair<Sheet, const char*> sheets[] = {{Sheet::Location, "guest-room location"},
                                                  {Sheet::ActionOfTheDay, "schedule action of the day"},
                                                  {Sheet::InterlockCondition, "interlock condition"},
                                                  {Sheet::InterlockAction, "interlock action"},
                                                  {Sheet::SceneAction, "scene action"}};
  for (const auto& [sheet, name] : sheets) {
    QTest::addRow("%s, Escape", name) << sheet << Dismiss::Escape;
    QTest::addRow("%s, its close button", name) << sheet << Dismiss::CloseButton;
  }
}

// A sheet whose editor holds entries that its own button ("save", "done") would take asks
// before it closes; Enter keeps the sheet open with them.
void TstLeavingEdits::sheetEntries() {
  QFETCH(Sheet, sheet);
  QFETCH(Dismiss, dismiss);
  Rig rig;
  QVERIFY(rig.start());
  RefreshHolder refresh;
  bj::array conditions;
  bj::object actions;
  QPointer<ZelmoPage> editor;
  std::function<bool()> kept;
  const auto inSheet = [&](ZelmoPage* page) {
    auto* below = rig.showAbove(new CoverPage);
    launch([](QWidget* context, QWidget* content) -> QCoro::Task<void> {
      co_await ZelmoBottomSheet::show(context, {.content = content, .heightFactor = 0.8});
    }(below, page));
    QTRY_VERIFY(page->isVisible());
    settle();
  };
  switch (sheet) {
    case Sheet::Location: {
      auto* list = rig.showAbove(new GuestRoomLocationSettingsPage);
      list->openEditor(std::nullopt);
      auto* input = waitForChild<ZelmoTextInput>(rig.root.get(), QStringLiteral("locationName"));
      QVERIFY(input);
      settle();
      input->editor()->setFocus();
      QTest::keyClicks(input->editor(), QStringLiteral("North wing"));
      settle();
      editor = rig.root->findChild<ModifyGuestRoomLocationPage*>();
      kept = [&rig] {
        auto* shown = visibleChild<ZelmoTextInput>(rig.root.get(), QStringLiteral("locationName"));
        return shown && shown->editor()->text() == QStringLiteral("North wing");
      };
      break;
    }
    case Sheet::ActionOfTheDay: {
      auto* page = new ModifyActionDayPage(refresh, std::make_shared<bj::object>());
      editor = page;
      inSheet(page);
      page->time.set(QStringLiteral("07:30"));
      kept = [page = QPointer<ModifyActionDayPage>(page)] {
        return page && page->isVisible() && page->time.value() == QStringLiteral("07:30");
      };
      break;
    }
    case Sheet::InterlockCondition: {
      auto* page = new ModifyInterlockConditionPage(&refresh, conditions);
      editor = page;
      inSheet(page);
      page->fixText.set(QStringLiteral("21"));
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
      page->selected.set(QStringLiteral("sw1"));
      kept = [page = QPointer<ModifyInterlockActionPage>(page)] {
        return page && page->isVisible() && page->selected.value() == QStringLiteral("sw1");
      };
      break;
    }
    case Sheet::SceneAction: {
      auto* page = new ModifySceneActionPage([](const bj::object&) {});
      editor = page;
      inSheet(page);
      QVERIFY(page->selection.value() != QStringLiteral("sw1"));
      page->selection.set(QStringLiteral("sw1"));
      kept = [page = QPointer<ModifySceneActionPage>(page)] {
        return page && page->isVisible() && page->selection.value() == QStringLiteral("sw1");
      };
      break;
    }
  }
  settle();
  QVERIFY(editor);
  if (dismiss == Dismiss::Escape) {
    QWidget* focus = QApplication::focusWidget();
    if (!focus || !editor->isAncestorOf(focus)) focus = editor;
    QTest::keyClick(focus, Qt::Key_Escape);
  } else {
    auto* close = visibleChild<QAbstractButton>(rig.root.get(), QStringLiteral("sheetClose"));
    QVERIFY(close);
    click(close);
  }
  QVERIFY(keepEdits(rig));
  QVERIFY(kept());
  QVERIFY(editor->hasUnsavedChanges());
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
  upper->editor()->setFocus(Qt::OtherFocusReason);
  upper->editor()->selectAll();
  QTest::keyClicks(upper->editor(), QStringLiteral("29.5"));
  QCOMPARE(editor->tempUpper.value(), QStringLiteral("29.5"));
  const QString name = editor->accessibleName().simplified();
  QVERIFY(!name.isEmpty());
  LoginPage::showInPlaceOf(editor, true);
  QVERIFY(waitForChild<LoginPage>(rig.root.get()));
  QTRY_VERIFY(!editor);
  QTRY_VERIFY(!dialogText(rig.root.get()).isEmpty());
  const QString said = dialogText(rig.root.get());
  const QString why = rsys().getWord(QStringLiteral("session_ended_edits"));
  QVERIFY2(said.contains(why.left(why.indexOf(QStringLiteral("%1")))), qPrintable(said));
  QVERIFY2(said.contains(name), qPrintable(said));
  // Which device, and what was typed into its editor.
  QVERIFY2(said.contains(QStringLiteral("\u201CHall\u201D")), qPrintable(said));
  QVERIFY2(said.contains(rsys().getWord(QStringLiteral("rt_ulim")) + QStringLiteral(": \u201C29.5\u201D")),
           qPrintable(said));
  QVERIFY2(!said.contains(rsys().getWord(QStringLiteral("rt_llim"))) && !said.contains(QStringLiteral("18")),
           qPrintable(said));
  QVERIFY(answerDialog(rig.root.get()));
}

ZELMO_TEST_MAIN(TstLeavingEdits)

}  // namespace tst_leaving_edits

#include "tst_leaving_edits.moc"
