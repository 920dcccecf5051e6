// What the editors check before they send and before they close, against the scripted
// controller: names that clash (accounts without regard to case, scenes as the other
// editors compare names), text of blanks taken for no text, a limit taken away only when
// the user says so, the class a new account starts with, and the question when an editor
// with changes is left (addresses 127.B.167.N; the first two are the discovery sockets).
#include "support/test_main.h"
#include <QApplication>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QVBoxLayout>

#include "ZelmoLib/api/model_reads.h"
#include "ZelmoLib/connection/zelmo_controller.h"
#include "ZelmoLib/link/link_config.h"
#include "ZelmoLib/link/rsa_key.h"
#include "ZelmoLib/timing.h"
#include "ZelmoPage/scenes/modify_scene_settings.h"
#include "ZelmoPage/scenes/scene_settings_page.h"
#include "ZelmoPage/schedules/modify_calendar_pages.h"
#include "ZelmoPage/schedules/modify_schedule_action_page.h"
#include "ZelmoPage/schedules/schedule_action_settings_page.h"
#include "ZelmoPage/schedules/schedule_settings_page.h"
#include "ZelmoPage/settings/device_settings_page.h"
#include "ZelmoPage/settings/favourite_settings_page.h"
#include "ZelmoPage/settings/group_settings_page.h"
#include "ZelmoPage/settings/modify_device_settings_page.h"
#include "ZelmoPage/settings/modify_group_settings_page.h"
#include "ZelmoPage/settings/modify_user_page.h"
#include "ZelmoPage/settings/user_admin_page.h"
#include "ZelmoWidget/kit/entry_list.h"
#include "ZelmoWidget/kit/lists.h"
#include "ZelmoWidget/kit/text_input.h"
#include "ZelmoWidget/report_settings/energy_category_list.h"
#include "ZelmoWidget/shell/navigation_bar.h"
#include "fixtures/controller_lists.h"
#include "fixtures/fake_controller.h"
#include "schedule_rig.h"
#include "fixtures/op_answers.h"
#include "fixtures/scripted_rig.h"
#include "frame_support.h"
#include "root_view.h"
#include "settings_support.h"
#include "support/outcome_text.h"
#include "support/test_support.h"

namespace tst_edit_guards {

using namespace zelmo;
using namespace zelmo::test;
using fixtures::Received;
using fixtures::Step;
using fixtures::Steps;
namespace bj = boost::json;
using namespace std::chrono_literals;

namespace {

QHostAddress address(int n) { return zelmo::test::loopbackAddress(167, n); }
int g_next = 3;

using fixtures::jsonObject;

// A controller with a few points, a group, two scenes and three accounts, which answers
// every change with "OK" and records what it was sent.
struct Rig : fixtures::ScriptedRig {
  Rig() : ScriptedRig(address(g_next++)) {}
  std::unique_ptr<fixtures::OpAnswers> answers;

  bool start() {
    fixtures::ControllerLists lists;
    lists.points = jsonObject(R"({"ac1":{"name":"Hall","type":"Ac","temp_limit_valid":true,"temp_limit":[18.0,30.0]},
        "sw1":{"name":"Lights","type":"Switch"}})");
    lists.groups = jsonObject(R"({"g1":{"name":"Floor","mp":["ac1"]},"g2":{"name":"Roof","mp":["sw1"]}})");
    lists.scenes = jsonObject(R"({"sc1":{"name":"Office time","icon":"DefaultScene.png","owner":"Admin",
        "action":{"sw1":{"stat":"on"}}},
        "sc2":{"name":"Lunch","icon":"DefaultScene.png","owner":"Admin","action":{"sw1":{"stat":"off"}}}})");
    serve(lists, bj::object{{"group", true}, {"scene", true}, {"schedule", true}});
    ctrl.script().on("schedule", "get_program", fixtures::subReply("schedule", "get_program", jsonObject(R"({
        "program":{},
        "pattern":{"pat1":{"name":"Day","action":{"08:00":{"sw1":{"stat":"on"}}}},
                   "pat2":{"name":"Night","action":{"20:00":{"sw1":{"stat":"off"}}}}},
        "calendar":{"cal1":{"name":"Holidays","date":{"1":[1]},"dow":{}},
                    "cal2":{"name":"Plant maintenance","date":{"8":[14,15]},"dow":{}}}})")));
    ctrl.script().on("get_account_list", Steps{Step::reply(bj::array{"get_account_list", jsonObject(R"({
        "Admin":{"id":"1","name":"Admin","class":"Admin"},
        "Night":{"id":"2","name":"Night","class":"User"},
        "svc":{"id":"3","name":"svc","class":"Service"}})")})});
    ctrl.script().on("add_account", Steps{Step::reply(bj::array{"add_account", bj::object{{"result", "OK"}}})});
    // Every operation taken: "OK", the unit's push, and its entry in the point list.
    answers = std::make_unique<fixtures::OpAnswers>(ctrl, lists.points);
    ctrl.script().on("ping", Steps{Step::reply(bj::array{"ping", bj::object{}})});
    ctrl.script().on("get_point_list", Steps{Step::reply(bj::array{"get_point_list", lists.points})});
    for (const char* word : {"modify_account", "delete_account"})
      ctrl.script().on(word, Steps{fixtures::Script::ok(word)});
    ctrl.script().on(
        "get_favorite",
        Steps{Step::reply(bj::array{"get_favorite", jsonObject(R"({"device":[],"group":[],"scene":[]})")})});
    for (const char* sub : {"add", "modify", "delete"})
      ctrl.script().on("group", sub, fixtures::subReply("group", sub, bj::object{{"result", "OK"}}));
    ctrl.script().on("scene", "delete_scene",
                     fixtures::subReply("scene", "delete_scene", bj::object{{"result", "OK"}}));
    ctrl.script().on("scene", "add_scene",
                     fixtures::subReply("scene", "add_scene", jsonObject(R"({"sc9":{"owner":"Admin"}})")));
    ctrl.script().on("scene", "modify_scene",
                     fixtures::subReply("scene", "modify_scene", bj::object{{"result", "OK"}}));
    return logIn(QStringLiteral("Guard-Passw0rd!")) && !conn->model().pointIdList().isEmpty();
  }

  // Shows `page` alone, or on a route above another page (which gives a list its back arrow).
  // With `barTab` and `barHome` (which outlive the rig) set, a page shown alone has the main
  // page's navigation bar under it, on the first of two tabs.
  template <class P>
  P* show(P* page, bool above = false) {
    if (above) {
      root->setScreen(new QWidget);
      root->navigator()->pushRoute(page);
    } else if (barTab && barHome) {
      auto* screen = new QWidget;
      auto* col = new QVBoxLayout(screen);
      col->setContentsMargins(0, 0, 0, 0);
      col->addWidget(page, 1);
      barTab->set(0);
      bar = new ZelmoNavigationBar(conn, *barTab,
                                   {{QStringLiteral("sys"), QStringLiteral("System"), {}, {}, false},
                                    {QStringLiteral("home"), QStringLiteral("Home"), {}, {}, false}},
                                   *barHome, nullptr);
      col->addWidget(bar);
      root->setScreen(screen);
    } else {
      root->setScreen(page);
    }
    settle();
    return page;
  }
  Observable<int>* barTab = nullptr;
  Observable<QString>* barHome = nullptr;
  ZelmoNavigationBar* bar = nullptr;
};

void type(QWidget* in, const char* name, const QString& text) {
  QLineEdit* editor = nullptr;
  if (auto* t = visibleChild<ZelmoTextInput>(in, name))
    editor = t->editor();
  else if (auto* v = visibleChild<ValueInput>(in, name))
    editor = v->editor();
  QVERIFY2(editor, name);
  editor->setFocus();
  editor->selectAll();
  QTest::keyClick(editor, Qt::Key_Backspace);
  QTest::keyClicks(editor, text);
  settle();
}

}  // namespace

class TstEditGuards : public QObject {
  Q_OBJECT
 private Q_SLOTS:
  void initTestCase();
  void cleanup() { settle(); }

  void accountNames_data();
  void accountNames();
  void newAccountStartsLimited();
  void sceneNames_data();
  void sceneNames();
  void groupNames_data();
  void groupNames();
  void limitFields_data();
  void limitFields();
  void categoryNames_data();
  void categoryNames();
  void leavingAnEditor_data();
  void leavingAnEditor();
  void everyWayOutAsks_data();
  void everyWayOutAsks();
  void editorFlows_data();
  void editorFlows();

 private:
  std::unique_ptr<QTemporaryDir> m_env;
};

void TstEditGuards::initTestCase() { m_env = fixtures::prepareScriptedProcess("edit-guards", address(1), address(2)); }

void TstEditGuards::accountNames_data() {
  QTest::addColumn<QString>("name");
  QTest::addColumn<bool>("refused");
  QTest::newRow("lower case of an administrator") << "admin" << true;
  QTest::newRow("upper case of an administrator") << "ADMIN" << true;
  QTest::newRow("another case of a user") << "night" << true;
  QTest::newRow("a hidden service account") << "SVC" << true;
  QTest::newRow("a name of its own") << "admin2" << false;
}

// A new account whose name differs from a held one only in case is refused, with the word
// that says so, and "add_account" is never sent.
void TstEditGuards::accountNames() {
  QFETCH(QString, name);
  QFETCH(bool, refused);
  Rig rig;
  QVERIFY(rig.start());
  RefreshHolder listRefresh;
  auto* editor = rig.show(new ModifyUserPage(listRefresh));
  type(editor, "userNameInput", name);
  type(editor, "passwordInput", "Guard-Passw0rd!");
  QVERIFY(clickNamed(editor, "saveAction"));
  const QString word = refused ? "same_account_name" : "succeed";
  QTRY_VERIFY2(dialogShows(rig.root.get(), word), qPrintable(dialogText(rig.root.get())));
  QVERIFY(answerDialog(rig.root.get()));
  QCOMPARE(rig.sent("get_account_list").size(), 1);
  QCOMPARE(rig.sent("add_account").size(), refused ? 0 : 1);
  if (refused) QCOMPARE(editor->userName.value(), name);  // the entries stay
}

// A new account is a "User" until the administrator class is chosen.
void TstEditGuards::newAccountStartsLimited() {
  Rig rig;
  QVERIFY(rig.start());
  RefreshHolder listRefresh;
  auto* editor = rig.show(new ModifyUserPage(listRefresh));
  QCOMPARE(editor->accountClass.value(), QString("user"));
  QVERIFY(visibleChild<QWidget>(editor, "sp_change_forbidden"));
  QVERIFY(!visibleChild<QWidget>(editor, "push_notification"));
  QVERIFY(!editor->hasUnsavedChanges());
  type(editor, "userNameInput", "guest");
  type(editor, "passwordInput", "Guard-Passw0rd!");
  QVERIFY(clickNamed(editor, "saveAction"));
  QTRY_VERIFY(dialogShows(rig.root.get(), "succeed"));
  QVERIFY(answerDialog(rig.root.get()));
  const QStringList added = rig.sent("add_account");
  QCOMPARE(added.size(), 1);
  QVERIFY2(added.front().contains(R"("class":"User")"), qPrintable(added.front()));
}

void TstEditGuards::sceneNames_data() {
  QTest::addColumn<QString>("scene");  // "" for a new scene
  QTest::addColumn<QString>("name");
  QTest::addColumn<QString>("word");
  QTest::newRow("new scene named as another") << ""
                                              << "Office time"
                                              << "same_name";
  QTest::newRow("scene renamed as another") << "sc2"
                                            << "Office time"
                                            << "same_name";
  QTest::newRow("new scene of blanks") << ""
                                       << "   "
                                       << "no_name";
  QTest::newRow("scene renamed to blanks") << "sc2"
                                           << " "
                                           << "no_name";
  // Scene names compare as the user reads them: trimmed, without regard to case.
  QTest::newRow("new scene in other case") << ""
                                           << "office time"
                                           << "same_name";
  QTest::newRow("scene renamed with blanks around another") << "sc2"
                                                            << " Office time "
                                                            << "same_name";
  QTest::newRow("new scene of a name of its own") << ""
                                                  << "Evening"
                                                  << "succeed";
  QTest::newRow("scene keeps its name") << "sc2"
                                        << "Lunch"
                                        << "succeed";
}

void TstEditGuards::sceneNames() {
  QFETCH(QString, scene);
  QFETCH(QString, name);
  QFETCH(QString, word);
  Rig rig;
  QVERIFY(rig.start());
  RefreshHolder listRefresh;
  auto* host = rig.show(new UserAdminPage);
  QVERIFY(host);
  auto* editor = new ModifySceneSettingsPage(&listRefresh, scene.isEmpty() ? std::nullopt : std::optional(scene));
  rsys().pushPage(editor);
  QTRY_VERIFY(editor->isVisible());
  if (scene.isEmpty()) {
    // One action, for the first point the sheet offers.
    auto* sheet = qobject_cast<ModifySceneActionPage*>(editor->openAddSheet());
    QVERIFY(sheet);
    QTRY_VERIFY(sheet->isVisible() && sheet->editor());
    sheet->done();
    settle();
    QVERIFY(json::getObject(editor->record(), "action"));
  }
  type(editor, "sceneName", name);
  QVERIFY(clickNamed(editor, "save"));
  QTRY_VERIFY2(dialogShows(rig.root.get(), word), qPrintable(dialogText(rig.root.get())));
  QVERIFY(answerDialog(rig.root.get()));
  const int sent = rig.sent("scene", scene.isEmpty() ? R"(["add_scene")" : R"(["modify_scene")").size();
  QCOMPARE(sent, word == "succeed" ? 1 : 0);
}

void TstEditGuards::groupNames_data() {
  QTest::addColumn<QString>("group");
  QTest::addColumn<QString>("name");
  QTest::addColumn<QString>("word");
  // Group names compare as scene and program names do: trimmed, without regard to case.
  QTest::newRow("renamed with blanks and case of another") << "g2"
                                                           << " FLOOR "
                                                           << "same_grpname_exist";
  QTest::newRow("renamed as another in other case") << "g2"
                                                    << "floor"
                                                    << "same_grpname_exist";
  QTest::newRow("keeps its name") << "g1"
                                  << "Floor"
                                  << "succeed";
  QTest::newRow("a name of its own") << "g2"
                                     << "Attic"
                                     << "succeed";
}

void TstEditGuards::groupNames() {
  QFETCH(QString, group);
  QFETCH(QString, name);
  QFETCH(QString, word);
  Rig rig;
  QVERIFY(rig.start());
  auto* list = rig.show(new GroupSettingsPage);
  QTRY_VERIFY(list->pointListLoaded.value() && list->groupLoad.value() == settings::LoadState::Done);
  list->openEditor(group);
  auto* editor = qobject_cast<ModifyGroupSettingsPage*>(rsys().pageController.pages().back().data());
  QVERIFY(editor);
  QTRY_VERIFY(editor->isVisible());
  settle();
  type(editor, "nameInput", name);
  QVERIFY(clickNamed(editor, "saveAction"));
  QTRY_VERIFY2(dialogShows(rig.root.get(), word), qPrintable(dialogText(rig.root.get())));
  QVERIFY(answerDialog(rig.root.get()));
  QCOMPARE(rig.sentSub("group", "modify").size(), word == "succeed" ? 1 : 0);
}

void TstEditGuards::limitFields_data() {
  QTest::addColumn<QString>("field");
  QTest::addColumn<QString>("text");
  QTest::addColumn<QString>("answer");  // to the question that the limit goes; "" when none is asked
  QTest::addColumn<QString>("sent");    // the temperature limits sent, "" when nothing is
  QTest::newRow("upper of a blank, kept") << "rt_ulim"
                                          << " "
                                          << "cancel"
                                          << "";
  QTest::newRow("upper of a blank, removed") << "rt_ulim"
                                             << " "
                                             << "delete"
                                             << "[1.8E1,null]";
  QTest::newRow("lower emptied, kept") << "rt_llim"
                                       << ""
                                       << "cancel"
                                       << "";
  QTest::newRow("lower emptied, removed") << "rt_llim"
                                          << ""
                                          << "delete"
                                          << "[null,3E1]";
  QTest::newRow("upper changed") << "rt_ulim"
                                 << "28"
                                 << ""
                                 << "[1.8E1,2.8E1]";
  QTest::newRow("name of blanks") << "nameInput"
                                  << "  "
                                  << ""
                                  << "";
  // The switch taps ("off"): switched off, both limits the point holds go.
  QTest::newRow("limits switched off, kept") << "temp_limit"
                                             << "off"
                                             << "cancel"
                                             << "";
  QTest::newRow("limits switched off, removed") << "temp_limit"
                                                << "off"
                                                << "delete"
                                                << "[1.8E1,3E1]";
}

// A limit field of blanks is an empty one; emptying a held limit, or switching the limits
// off, takes them away only once the user has said so; a name of blanks is no name.
void TstEditGuards::limitFields() {
  QFETCH(QString, field);
  QFETCH(QString, text);
  QFETCH(QString, answer);
  QFETCH(QString, sent);
  Rig rig;
  QVERIFY(rig.start());
  RefreshHolder listRefresh;
  auto* editor = rig.show(new ModifyDeviceSettingsPage(listRefresh, "ac1"));
  if (text == "off")
    click(visibleChild<QWidget>(editor, field));
  else
    type(editor, qPrintable(field), text);
  QVERIFY(editor->hasUnsavedChanges() || text.trimmed().isEmpty());
  QVERIFY(clickNamed(editor, "saveAction"));
  if (!answer.isEmpty()) {
    QTRY_VERIFY2(dialogShows(rig.root.get(), "conf_remove_limit"), qPrintable(dialogText(rig.root.get())));
    QVERIFY(answerDialog(rig.root.get(), answer));
  }
  const QString word = field == "nameInput" ? "no_name" : sent.isEmpty() ? QString() : "succeed";
  if (!word.isEmpty()) {
    QTRY_VERIFY2(dialogShows(rig.root.get(), word), qPrintable(dialogText(rig.root.get())));
    QVERIFY(answerDialog(rig.root.get()));
  }
  settle();
  const QStringList ops = rig.sent("op");
  if (sent.isEmpty()) {
    QVERIFY2(ops.isEmpty(), qPrintable(ops.join('\n')));
    QVERIFY(dialogText(rig.root.get()).isEmpty());
    return;
  }
  QCOMPARE(ops.size(), 1);
  const auto payload = json::parseObject(ops.front().toStdString());
  QVERIFY(payload);
  const bj::object* point = json::getObject(*payload, "ac1");
  QVERIFY(point);
  QCOMPARE(QString::fromStdString(bj::serialize(point->at("temp_limit"))).toUpper(), sent.toUpper());
  if (text == "off") QVERIFY(point->at("temp_limit_valid") == bj::value(false));
  // Saved: leaving asks nothing.
  QVERIFY(!editor->hasUnsavedChanges());
}

void TstEditGuards::categoryNames_data() {
  QTest::addColumn<bool>("edit");  // category "100" ("Office"), else a new one
  QTest::addColumn<QString>("name");
  QTest::addColumn<QString>("refusal");  // said over the sheet, which stays
  QTest::addColumn<QString>("kept");     // the name of "100" afterwards
  QTest::addColumn<int>("count");
  QTest::newRow("edited to blanks") << true << "   "
                                    << "no_name"
                                    << "Office" << 1;
  QTest::newRow("edited to nothing") << true << ""
                                     << "no_name"
                                     << "Office" << 1;
  QTest::newRow("edited to a name") << true << "Shop"
                                    << ""
                                    << "Shop" << 1;
  QTest::newRow("new of blanks") << false << "  "
                                 << "no_name"
                                 << "Office" << 1;
  QTest::newRow("new with a name") << false << "Shop"
                                   << ""
                                   << "Office" << 2;
}

// The category sheet's "add" or "done": a name of blanks is refused and never kept.
void TstEditGuards::categoryNames() {
  QFETCH(bool, edit);
  QFETCH(QString, name);
  QFETCH(QString, refusal);
  QFETCH(QString, kept);
  QFETCH(int, count);
  Rig rig;
  QVERIFY(rig.start());
  bj::object settings =
      jsonObject(R"({"categories":{"energy":{"100":{"is_enabled":true,"name":"Office","points":[]}}}})");
  RefreshHolder pageRefresh;
  auto* list = rig.show(new CreateEnergyCategoryList(rig.conn, settings, {}, pageRefresh));
  launch(edit ? list->editCategory(QStringLiteral("100")) : list->addCategory());
  QTRY_VERIFY(visibleChild<ZelmoTextInput>(rig.root.get(), "categoryName"));
  type(rig.root.get(), "categoryName", name);
  QVERIFY(clickNamed(rig.root.get(), "sheetAccept"));
  if (!refusal.isEmpty()) {
    QTRY_VERIFY(dialogShows(rig.root.get(), refusal));
    QVERIFY(answerDialog(rig.root.get()));
    QVERIFY(visibleChild<ZelmoTextInput>(rig.root.get(), "categoryName"));
    QTest::keyClick(visibleChild<ZelmoTextInput>(rig.root.get(), "categoryName")->editor(), Qt::Key_Escape);
    // What was typed is asked about before it goes.
    QTRY_VERIFY(dialogShows(rig.root.get(), "discard_changes"));
    QVERIFY(answerDialog(rig.root.get()));
  }
  QTRY_VERIFY(!visibleChild<ZelmoTextInput>(rig.root.get(), "categoryName"));
  settle();
  const bj::object& energy = CreateEnergyCategoryList::energyOf(settings);
  QCOMPARE(int(energy.size()), count);
  QCOMPARE(json::stringOr(energy.at("100").as_object(), "name"), kept);
  if (count == 2) QCOMPARE(json::stringOr(energy.at("101").as_object(), "name"), name);
  QCOMPARE(dialogText(rig.root.get()), QString());
}

enum class Editor { Account, Scene, Device, Group, Favourites, Calendar, Pattern };
}  // namespace tst_edit_guards
Q_DECLARE_METATYPE(tst_edit_guards::Editor)
namespace tst_edit_guards {

namespace {

// An editor opened from its list, as the user opens it, with one change it can hold.
struct Opened {
  ZelmoPage* list = nullptr;  // the list beside the editor; none for a page that is its own
  QPointer<ZelmoPage> editor;
  std::function<void()> change;
  QString otherRow;   // another row of the list beside it: its name, "<list>/<key>" in an entry list,
                      // or "menu:<menu>/<key>" in a popup menu
  QString addButton;  // the list's "+"
  // A list that shows its editor in place (it is the page on the stack), and what it shows as
  // chosen (the same once the edit was kept).
  bool inPlace = false;
  std::function<QString()> chosen = {};
};

// The schedule hub shown, its entry `entry` opened, and the list it pushed once read.
template <class List>
List* openFromScheduleHub(Rig& rig, const char* entry, bool above, int done) {
  auto* hub = rig.show(new ScheduleSettingsPage, above);
  if (!waitUntil([&] { return clickNamed(hub, entry); })) return nullptr;
  List* list = nullptr;
  waitUntil([&] {
    const auto& pages = rsys().pageController.pages();
    list = pages.empty() ? nullptr : qobject_cast<List*>(pages.back().data());
    return list && list->load.value() == done;
  });
  return list;
}

void openEditor(Rig& rig, Editor which, Opened& o, bool above = false) {
  switch (which) {
    case Editor::Scene: {
      auto* list = rig.show(new SceneSettingsPage, above);
      QTRY_COMPARE(list->load.value(), int(SceneSettingsPage::Load::Done));
      list->openEditor(QStringLiteral("sc2"));
      auto* p = qobject_cast<ModifySceneSettingsPage*>(rsys().pageController.pages().back().data());
      o = {list, p, [p] { p->icon.set(QStringLiteral("Night.png")); }, "scene_sc1", "addButton"};
      break;
    }
    case Editor::Group: {
      auto* list = rig.show(new GroupSettingsPage, above);
      QTRY_VERIFY(list->pointListLoaded.value() && list->groupLoad.value() == settings::LoadState::Done);
      list->openEditor(QStringLiteral("g1"));
      auto* p = qobject_cast<ModifyGroupSettingsPage*>(rsys().pageController.pages().back().data());
      o = {list, p, [p] { p->name.set(QStringLiteral("Floor 2")); }, "groupRows/g2", "addGroup"};
      break;
    }
    case Editor::Device: {
      auto* list = rig.show(new DeviceSettingsPage, above);
      list->openEditor(QStringLiteral("ac1"));
      auto* p = qobject_cast<ModifyDeviceSettingsPage*>(rsys().pageController.pages().back().data());
      o = {list, p, [p] { p->tempUpper.set(QStringLiteral("29.0")); }, "pointList/sw1", {}};
      break;
    }
    case Editor::Account: {
      auto* list = rig.show(new UserAdminPage, above);
      QTRY_COMPARE(list->accountLoad.value(), settings::LoadState::Done);
      QVERIFY(clickWhenShown(list, "account:Night"));
      settle();
      auto* p = qobject_cast<ModifyUserPage*>(rsys().pageController.pages().back().data());
      o = {list, p, [p] { p->mailAlert.set(true); }, "account:Admin", "addAccount"};
      break;
    }
    case Editor::Calendar: {
      auto* list = openFromScheduleHub<ModifyScheduleCalendarPage2>(rig, "cal_set", above, int(CalendarLoad::Done));
      QVERIFY(list);
      QVERIFY(choose(list, "calendarMenu", "cal2"));
      QTRY_VERIFY(list->editor() && list->editor()->load.value() == int(CalendarLoad::Done));
      ModifyCalendarPage* p = list->editor();
      o = {list,
           p,
           [p] { p->nameHolder.set(QStringLiteral("Plant maintenance EDITED")); },
           "menu:calendarMenu/cal1",
           "addCalendar",
           true,
           [list] { return list->selectedCalendarId.value(); }};
      break;
    }
    case Editor::Pattern: {
      auto* list = openFromScheduleHub<ScheduleActionSettingsPage>(rig, "act_set", above,
                                                                   int(ScheduleActionSettingsPage::Load::Done));
      QVERIFY(list);
      QVERIFY(choose(list, "patternMenu", "pat2"));
      QTRY_VERIFY(list->patternEditor());
      ModifyScheduleActionPage* p = list->patternEditor();
      o = {list,         p,    [p] { p->name.set(QStringLiteral("Late night")); }, "menu:patternMenu/pat1",
           "addPattern", true, [list] { return list->selectedPattern.value(); }};
      break;
    }
    case Editor::Favourites: {
      // The favourites are the logged-in account's, the one the selected controller names.
      rsys().localSettings.selectedController = QStringLiteral("edit-guards");
      rsys().localSettings.ctrl["edit-guards"] = bj::object{{"user", json::fromQ(rig.conn->accountName())}};
      auto* p = rig.show(new FavouriteSettingsPage, above);
      o = {nullptr,
           p,
           [p] {
             SelectionMap devices = p->selectionHolders[FavouriteSettingsPage::Devices].value();
             devices.insert(QStringLiteral("sw1"), true);
             p->selectionHolders[FavouriteSettingsPage::Devices].set(devices);
           },
           {},
           {}};
      break;
    }
  }
  QVERIFY(o.editor);
  QTRY_VERIFY(o.editor->isVisible());
  settle();
}

// Whether the keyboard is at `target` or inside it.
bool focusIn(QWidget* target) {
  QWidget* f = QApplication::focusWidget();
  return target && f && (f == target || target->isAncestorOf(f));
}

}  // namespace

void TstEditGuards::leavingAnEditor_data() {
  QTest::addColumn<Editor>("editor");
  QTest::addColumn<bool>("changed");
  for (bool changed : {false, true}) {
    const char* tag = changed ? "changed" : "untouched";
    QTest::addRow("account editor, %s", tag) << Editor::Account << changed;
    QTest::addRow("scene editor, %s", tag) << Editor::Scene << changed;
    QTest::addRow("device settings, %s", tag) << Editor::Device << changed;
    QTest::addRow("group editor, %s", tag) << Editor::Group << changed;
  }
}

// The back arrow of an editor with changes asks "discard_changes": "cancel" (the default)
// stays with the edits, "discard" leaves. Without changes it leaves at once.
void TstEditGuards::leavingAnEditor() {
  QFETCH(Editor, editor);
  QFETCH(bool, changed);
  Rig rig;
  QVERIFY(rig.start());
  RefreshHolder listRefresh;
  rig.show(new UserAdminPage);
  ZelmoPage* page = nullptr;
  std::function<void()> change;
  switch (editor) {
    case Editor::Account: {
      auto* p = new ModifyUserPage(listRefresh);
      change = [p] { p->mailAlert.set(true); };
      page = p;
      break;
    }
    case Editor::Scene: {
      auto* p = new ModifySceneSettingsPage(&listRefresh, QStringLiteral("sc2"));
      change = [p] { p->icon.set(QStringLiteral("Night.png")); };
      page = p;
      break;
    }
    case Editor::Device: {
      auto* p = new ModifyDeviceSettingsPage(listRefresh, QStringLiteral("ac1"));
      change = [p] { p->tempUpper.set(QStringLiteral("29.0")); };
      page = p;
      break;
    }
    case Editor::Group: {
      auto* p = new ModifyGroupSettingsPage(
          std::make_shared<const bj::object>(jsonObject(R"({"ac1":{"name":"Hall"},"sw1":{"name":"Lights"}})")), true,
          jsonObject(R"({"g1":{"name":"Floor","mp":["ac1"]}})"), listRefresh, QStringLiteral("g1"));
      change = [p] { p->name.set(QStringLiteral("Floor 2")); };
      page = p;
      break;
    }
    case Editor::Favourites:
    case Editor::Calendar:
    case Editor::Pattern:
      QFAIL("not an editor beside a list");
  }
  QPointer<ZelmoPage> shown(page);
  rsys().pushPage(page);
  QTRY_VERIFY(page->isVisible());
  settle();
  QVERIFY(!page->hasUnsavedChanges());
  if (changed) {
    change();
    settle();
    QVERIFY(page->hasUnsavedChanges());
    QVERIFY(clickNamed(page, "backButton"));
    QTRY_VERIFY(dialogShows(rig.root.get(), "discard_changes"));
    QVERIFY(answerDialog(rig.root.get(), "cancel"));
    QVERIFY(shown && !rsys().pageController.pages().empty());
    QCOMPARE(rsys().pageController.pages().back().data(), page);
    QVERIFY(clickNamed(page, "backButton"));
    QTRY_VERIFY(dialogShows(rig.root.get(), "discard_changes"));
    QVERIFY(answerDialog(rig.root.get(), "discard"));
  } else {
    QVERIFY(clickNamed(page, "backButton"));
    settle();
    QCOMPARE(dialogText(rig.root.get()), QString());
  }
  QTRY_VERIFY(rsys().pageController.pages().empty());
}

enum class WayOut { OwnBack, ListBack, OtherRow, AddButton, Tab, Escape, Window };
}  // namespace tst_edit_guards
Q_DECLARE_METATYPE(tst_edit_guards::WayOut)
namespace tst_edit_guards {

void TstEditGuards::everyWayOutAsks_data() {
  QTest::addColumn<Editor>("editor");
  QTest::addColumn<WayOut>("way");
  const std::pair<Editor, const char*> editors[] = {
      {Editor::Scene, "scene editor"},     {Editor::Group, "group editor"},    {Editor::Device, "device settings"},
      {Editor::Account, "account editor"}, {Editor::Favourites, "favourites"}, {Editor::Calendar, "calendar list"},
      {Editor::Pattern, "pattern list"}};
  for (const auto& [editor, name] : editors) {
    const bool ownPage = editor == Editor::Favourites;
    // An editor shown in place in its list has no back arrow of its own.
    const bool inPlace = editor == Editor::Calendar || editor == Editor::Pattern;
    if (!ownPage && !inPlace) QTest::addRow("%s, its back arrow", name) << editor << WayOut::OwnBack;
    if (!ownPage) QTest::addRow("%s, Escape", name) << editor << WayOut::Escape;
    if (!ownPage) QTest::addRow("%s, another row of the list", name) << editor << WayOut::OtherRow;
    if (editor != Editor::Device && !ownPage) QTest::addRow("%s, the list's add", name) << editor << WayOut::AddButton;
    if (!ownPage) QTest::addRow("%s, the list's back arrow", name) << editor << WayOut::ListBack;
    QTest::addRow("%s, a navigation tab", name) << editor << WayOut::Tab;
    QTest::addRow("%s, the window closed", name) << editor << WayOut::Window;
  }
}

// An editor that holds a change asks "discard_changes" on every way out; the question's
// default (Enter) keeps the editor with its change, and nothing was left.
void TstEditGuards::everyWayOutAsks() {
  QFETCH(Editor, editor);
  QFETCH(WayOut, way);
  // The tab shown by the navigation bar, for the way out through it.
  Observable<int> tab(0);
  Observable<QString> homeView(QStringLiteral("favorite"));
  Rig rig;
  QVERIFY(rig.start());
  if (way == WayOut::Tab) {
    rig.barTab = &tab;
    rig.barHome = &homeView;
  }
  Opened o;
  openEditor(rig, editor, o, way == WayOut::ListBack);
  QVERIFY(o.editor);
  QVERIFY(!o.editor->hasUnsavedChanges());
  const QString chosen = o.chosen ? o.chosen() : QString();
  o.change();
  settle();
  QVERIFY(o.editor->hasUnsavedChanges());
  switch (way) {
    case WayOut::OwnBack:
      QVERIFY(clickNamed(o.editor, "backButton"));
      break;
    case WayOut::ListBack: {
      // By mouse on the arrow the list has (its own, or the one its route gives it).
      QWidget* back = o.list->leading;
      if (!back) back = o.list->findChild<QWidget*>(QStringLiteral("routeBackButton"));
      QVERIFY(back && back->isVisible());
      click(back);
      break;
    }
    case WayOut::Window:
      QVERIFY(!rig.root->window()->close());
      break;
    case WayOut::OtherRow: {
      const qsizetype slash = o.otherRow.indexOf('/');
      if (o.otherRow.startsWith(QLatin1String("menu:")))
        QVERIFY(choose(o.list, o.otherRow.mid(5, slash - 5), o.otherRow.mid(slash + 1)));
      else if (slash > 0)
        QVERIFY(tapWhenListed(o.list, o.otherRow.left(slash), o.otherRow.mid(slash + 1)));
      else
        QTRY_VERIFY(o.list->findChild<QWidget*>(o.otherRow) && o.list->findChild<QWidget*>(o.otherRow)->isVisible());
      if (!o.otherRow.startsWith(QLatin1String("menu:")) && slash < 0) click(o.list->findChild<QWidget*>(o.otherRow));
      break;
    }
    case WayOut::AddButton:
      QVERIFY(clickWhenShown(o.list, o.addButton));
      break;
    // The other tab of the navigation bar, tapped.
    case WayOut::Tab:
      QVERIFY(rig.bar && rig.bar->isVisible());
      click(rig.bar->buttons()[1]);
      break;
    case WayOut::Escape:
      o.editor->setFocus();
      QTest::keyClick(o.editor, Qt::Key_Escape);
      break;
  }
  QTRY_VERIFY2(dialogShows(rig.root.get(), "discard_changes"), qPrintable(dialogText(rig.root.get())));
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
  QTRY_VERIFY(dialogText(rig.root.get()).isEmpty());
  settle();
  QVERIFY(o.editor && o.editor->isVisible());
  QVERIFY(rig.root->window()->isVisible());
  QVERIFY(o.editor->hasUnsavedChanges());
  QCOMPARE(tab.value(), 0);
  if (o.list) QCOMPARE(rsys().pageController.pages().back().data(), o.inPlace ? o.list : o.editor.data());
  if (o.chosen) QCOMPARE(o.chosen(), chosen);
}

enum class Flow { Save, Delete };
}  // namespace tst_edit_guards
Q_DECLARE_METATYPE(tst_edit_guards::Flow)
namespace tst_edit_guards {

void TstEditGuards::editorFlows_data() {
  QTest::addColumn<Editor>("editor");
  QTest::addColumn<Flow>("flow");
  QTest::addColumn<QString>("button");  // what starts it
  QTest::addColumn<QString>("word");    // the request, and its sub-command when it has one
  QTest::addColumn<QString>("sub");
  QTest::addColumn<QString>("reread");  // the read that follows it, and its sub-command
  QTest::addColumn<QString>("rereadSub");
  QTest::addColumn<QString>("focus");  // where the keyboard goes on
  QTest::newRow("scene saved") << Editor::Scene << Flow::Save << "save"
                               << "scene"
                               << "modify_scene"
                               << "scene"
                               << "get_scenes"
                               << "scene_sc2";
  QTest::newRow("scene deleted") << Editor::Scene << Flow::Delete << "delete"
                                 << "scene"
                                 << "delete_scene"
                                 << "scene"
                                 << "get_scenes"
                                 << "sceneList";
  QTest::newRow("group saved") << Editor::Group << Flow::Save << "saveAction"
                               << "group"
                               << "modify"
                               << "group"
                               << "get_groups"
                               << "groupRows/g1";
  QTest::newRow("group deleted") << Editor::Group << Flow::Delete << "deleteButton"
                                 << "group"
                                 << "delete"
                                 << "group"
                                 << "get_groups"
                                 << "groupEntries";
  // The point's settings are written into its information as they go out: the list shows
  // them again without a read.
  QTest::newRow("device saved") << Editor::Device << Flow::Save << "saveAction"
                                << "op"
                                << ""
                                << ""
                                << ""
                                << "nameInput";
  QTest::newRow("account saved") << Editor::Account << Flow::Save << "saveAction"
                                 << "modify_account"
                                 << ""
                                 << "get_account_list"
                                 << ""
                                 << "accountList";
  QTest::newRow("account deleted") << Editor::Account << Flow::Delete << "deleteButton"
                                   << "delete_account"
                                   << ""
                                   << "get_account_list"
                                   << ""
                                   << "accountList";
  QTest::newRow("favourites saved") << Editor::Favourites << Flow::Save << "saveAction"
                                    << "set_favorite"
                                    << ""
                                    << "get_favorite"
                                    << ""
                                    << "favList:";
}

// Every save and delete: the waiting screen while it is out, its outcome said once, the list
// read once, and the keyboard where the user goes on, never on the list's "Back".
void TstEditGuards::editorFlows() {
  QFETCH(Editor, editor);
  QFETCH(Flow, flow);
  QFETCH(QString, button);
  QFETCH(QString, word);
  QFETCH(QString, sub);
  QFETCH(QString, reread);
  QFETCH(QString, rereadSub);
  QFETCH(QString, focus);
  Rig rig;
  QVERIFY(rig.start());
  Opened o;
  openEditor(rig, editor, o);
  QVERIFY(o.editor);
  if (flow == Flow::Save) o.change();
  settle();
  const auto count = [&](const QString& w, const QString& s) {
    return s.isEmpty() ? rig.sent(w).size() : rig.sentSub(w, s).size();
  };
  const qsizetype readsBefore = reread.isEmpty() ? 0 : count(reread, rereadSub);
  QList<bool> waitingAtSend;
  QPointer<ZelmoPage> page = o.editor;
  QObject::connect(&rig.ctrl, &fixtures::FakeController::frameReceived, o.editor,
                   [&, page](const fixtures::Received& r) {
                     if (r.word() == word && (sub.isEmpty() || r.payloadText.startsWith("[\"" + sub + "\"")))
                       waitingAtSend << (page && page->isWaiting);
                   });
  QVERIFY(clickNamed(o.editor, button));
  if (flow == Flow::Delete) {
    QTRY_VERIFY(shownDialog(rig.root.get()));
    QVERIFY(answerDialog(rig.root.get(), "delete"));
  }
  QTRY_VERIFY2(dialogShows(rig.root.get(), "succeed"), qPrintable(dialogText(rig.root.get())));
  QCOMPARE(waitingAtSend, QList<bool>{true});
  QCOMPARE(dialogsShowing(rig.root.get(), "succeed"), 1);
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
  QTRY_VERIFY(dialogText(rig.root.get()).isEmpty());
  const bool stays = editor == Editor::Device || editor == Editor::Favourites;
  if (!stays)
    QTRY_VERIFY(!o.editor || !o.editor->isVisible());
  else
    QVERIFY(!o.editor->hasUnsavedChanges());
  QWidget* where = o.list ? o.list : o.editor.data();
  QWidget* target = nullptr;
  // A row of an entry list: the list has the keyboard at that row.
  if (const qsizetype slash = focus.indexOf('/'); slash > 0) {
    const QString key = focus.mid(slash + 1);
    QTRY_VERIFY(([&] {
      auto* rows = where->findChild<EntryList*>(focus.left(slash));
      return rows && rows->isVisible() && rows->view()->hasFocus() &&
             rows->view()->currentIndex().row() == rows->rowOf(key);
    }()));
    focus = focus.left(slash);
  }
  QTRY_VERIFY(([&] {
    for (QWidget* w : where->findChildren<QWidget*>())
      if (w->isVisible() && (w->objectName() == focus || (focus.endsWith(':') && w->objectName().startsWith(focus)))) {
        target = w;
        break;
      }
    return focusIn(target);
  }()));
  QVERIFY(QApplication::focusWidget()->objectName() != QLatin1String("backButton"));
  // One read of what changed, and no second one later: frames reach the controller in the order
  // they were sent, so once a request sent after the read has its reply, the read's reply has
  // been handled too, and a read that handling sent has reached the controller before a second
  // request's reply.
  if (!reread.isEmpty()) QTRY_COMPARE(count(reread, rereadSub), readsBefore + 1);
  for (int i = 0; i < 2; ++i) {
    QCOMPARE(test::replyText(test::await(rig.conn->sendSync(bj::array{"ping"}))), QString(R"(["ping",{}])"));
    settle();
  }
  if (!reread.isEmpty()) QCOMPARE(count(reread, rereadSub), readsBefore + 1);
}

ZELMO_TEST_MAIN(TstEditGuards)

}  // namespace tst_edit_guards

#include "tst_edit_guards.moc"
