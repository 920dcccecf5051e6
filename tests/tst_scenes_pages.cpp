// The scene list and the scene editor against the fake controller, driven as a user does:
// the exact "modify_scene" and "add_scene" frames, actions the page could not show saved
// unchanged, refusals that keep the editor and its edits, and the name rules
// (addresses 127.B.16.120 to 127.B.16.199).
#include "support/test_main.h"
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QTest>

#include "ZelmoPage/scenes/modify_scene_settings.h"
#include "ZelmoPage/scenes/scene_settings_page.h"
#include "ZelmoWidget/kit/buttons.h"
#include "ZelmoWidget/kit/text_input.h"
#include "ZelmoWidget/scenes/operation_panel.h"
#include "ZelmoWidget/scenes/operation_screen.h"
#include "ZelmoWidget/equipment/scene_screen.h"
#include "ZelmoWidget/kit/expand_switch_tile.h"
#include "ZelmoWidget/kit/std_switch.h"
#include "a11y_audit.h"
#include "equip_page_support.h"
#include "frame_support.h"
#include "scenes_rig.h"
#include "support/timing_scope.h"

namespace tst_scenes_pages {

using namespace zelmo;
using namespace zelmo::test;
namespace bj = boost::json;
using fixtures::Step;
using fixtures::Steps;

namespace {

// Taken once per rig, so each data row gets its own number too. A full run makes 16 rigs and uses
// 122 to 137; running a single test starts at 122 again.
int g_next = 122;

// Scripts one answer: reply("modify_scene", "NG") sends
// ["scene",["modify_scene",{"result":"NG"}]].
Steps reply(const char* sub, const char* result) {
  return Steps{Step::reply(bj::array{"scene", bj::array{sub, bj::object{{"result", result}}}})};
}

// Matches the start of the raw text, closing quote included, so a longer command with the same
// beginning is not counted. The text is returned whole, which lets the tests compare key order and
// number format as well as values.
QStringList framesOf(const ScenesRig& rig, const QString& sub) {
  QStringList out;
  for (const QString& p : rig.payloads("scene"))
    if (p.startsWith("[\"" + sub + "\"")) out << p;
  return out;
}

// Holds the window and the scene list for one test. Declare it after the ScenesRig: locals are
// destroyed in reverse order, so the pages go while the rig they talk to still exists.
struct Screen {
  std::unique_ptr<RootView> root = shownRoot({1200, 700});
  SceneSettingsPage* list = new SceneSettingsPage;
  Screen() {
    root->navigator()->pushRoute(list);
    settle();
  }
  // Runs before the members are destroyed, so the pages are cleared while the root is still there.
  ~Screen() { rsys().clearPages(); }
  // An id opens that scene and std::nullopt starts a new one. The result is null when the last
  // page is not a scene editor, so callers check it before use.
  ModifySceneSettingsPage* open(std::optional<QString> id) {
    list->openEditor(std::move(id));
    settle();
    auto* editor = qobject_cast<ModifySceneSettingsPage*>(rsys().pageController.pages().back().data());
    // Builds the content now, so that the tests can look for rows and buttons straight after
    // open().
    if (editor) editor->ensureBuilt();
    settle();
    return editor;
  }
  // Clicks the real button, so the page's own checks run before anything is sent. The answer may
  // come after this returns, which is why callers wait for the dialog with QTRY macros.
  void save(ModifySceneSettingsPage* editor) {
    auto* b = editor->findChild<QAbstractButton*>("save");
    QTest::mouseClick(b, Qt::LeftButton, {}, b->rect().center());
    settle();
  }
};

}  // namespace

// Most saving tests take the same path: script the controller's answer, open an editor through
// Screen, change something, save, wait for the dialog, then compare the recorded frame. The script
// must be set before the click. Dialogs are matched by word key or translated word, never by
// literal text.
class TstScenesPages : public QObject {
  Q_OBJECT
  std::unique_ptr<QTemporaryDir> m_env;
 private slots:
  void initTestCase() { m_env = prepareScenesProcess("scenes-pages", 120); }
  void listShowsEditableScenes_data();
  void listShowsEditableScenes();
  void editSavesWhatItCouldNotShow();
  void refusedSaveKeepsTheEdits_data();
  void refusedSaveKeepsTheEdits();
  void userSaveKeepsHiddenActions();
  void newSceneRules();
  void addedActionIsSaved();
  void actionSheetNamesItsDevice();
  void storedCoolingSetPointShownAndKept_data();
  void storedCoolingSetPointShownAndKept();
  void nameLengthInCodePoints_data();
  void nameLengthInCodePoints();
  void retryWhileTheLinkIsDown();
};

void TstScenesPages::listShowsEditableScenes_data() {
  QTest::addColumn<QString>("cls");
  QTest::addColumn<QStringList>("ids");
  QTest::newRow("admin: Admin's and its own") << "Admin" << QStringList{"scen1", "scen2"};
  QTest::newRow("user: its own only") << "User" << QStringList{"scen2"};
}

void TstScenesPages::listShowsEditableScenes() {
  QFETCH(QString, cls);
  QFETCH(QStringList, ids);
  fixtures::ControllerLists lists = scenesLists();
  // A "User" account is shown the Admin scene only while one of its points is visible.
  ScenesRig rig(g_next++, cls, {}, lists);
  QVERIFY(rig.loggedIn);
  Screen s;
  QTRY_COMPARE(s.list->load.value(), int(SceneSettingsPage::Load::Done));
  QCOMPARE(s.list->listedIds(), ids);
  // listedIds() tells what the page lists; the buttons may be built later, so they are waited for.
  for (const QString& id : ids) QTRY_VERIFY(s.list->findChild<QAbstractButton*>("scene_" + id));
}

void TstScenesPages::editSavesWhatItCouldNotShow() {
  ScenesRig rig(g_next++);
  QVERIFY(rig.loggedIn);
  rig.ctrl.script().on("scene", "modify_scene", reply("modify_scene", "OK"));
  Screen s;
  auto* editor = s.open("scen1");
  QVERIFY(editor);
  // "gone" is no point of this site: no row, yet saved; "notify" has no row either.
  QVERIFY(editor->findChild<QWidget*>("action_sw1"));
  QVERIFY(!editor->findChild<QWidget*>("action_gone"));
  auto* name = editor->findChild<ZelmoTextInput*>("sceneName");
  name->editor()->setFocus();
  // Typed at the cursor rather than set, so the text box's own path into the page is tested:
  // "Morning" becomes "Morning 2".
  QTest::keyClicks(name->editor(), " 2");
  s.save(editor);
  QTRY_COMPARE(dialogText(s.root.get()), rsys().getWord("succeed"));
  // Only the name may differ from the stored scene. Icon, owner and both actions, with "notify"
  // inside sw1, must come back in their stored order.
  QCOMPARE(framesOf(rig, "modify_scene"),
           QStringList{R"(["modify_scene",{"scen1":{"name":"Morning 2","icon":"Wakeup.png","owner":"Admin",)"
                       R"("action":{"sw1":{"stat":"on","notify":true},"gone":{"stat":"off"}}}}])"});
  QVERIFY(answerDialog(s.root.get(), "ok"));
  // The list was pushed on the navigator and is not counted here, so an empty page controller
  // means that the editor has closed.
  QTRY_VERIFY(rsys().pageController.pages().empty());
}

void TstScenesPages::refusedSaveKeepsTheEdits_data() {
  QTest::addColumn<bool>("silent");
  QTest::newRow("NG") << false;
  QTest::newRow("time-out") << true;
}

void TstScenesPages::refusedSaveKeepsTheEdits() {
  QFETCH(bool, silent);
  using namespace std::chrono_literals;
  ScenesRig rig(g_next++);
  QVERIFY(rig.loggedIn);
  // Empty Steps leave the frame unanswered, so the save runs into its time-out instead of a
  // refusal.
  rig.ctrl.script().on("scene", "modify_scene", silent ? Steps{} : reply("modify_scene", "NG"));
  Screen s;
  auto* editor = s.open("scen2");
  QVERIFY(editor);
  // Turns null if the page is deleted, so it is checked below before the editor is read again.
  QPointer<ModifySceneSettingsPage> alive(editor);
  editor->name.set("Renamed");
  {
    // Short only for the save left unanswered.
    test::TimingScope shorter;
    if (silent) shorter->replyTimeout = 1500ms;
    s.save(editor);
  }
  // No answer is no refusal: the change may have been made, and the page says so.
  QTRY_VERIFY_WITH_TIMEOUT(dialogShows(s.root.get(), silent ? "save_unknown" : "set_fail"), ZELMO_TEST_WAIT_MS);
  // Exactly one frame: an unanswered save must not be repeated on its own, since the first may
  // have taken effect.
  QCOMPARE(framesOf(rig, "modify_scene").size(), 1);
  QVERIFY(answerDialog(s.root.get(), "ok"));
  QVERIFY(alive);
  QCOMPARE(editor->name.value(), QString("Renamed"));
  QCOMPARE(json::writeQ(*json::getObject(editor->record(), "action")), QString(R"({"lk1":{"lock":"close"}})"));
  QCOMPARE(rsys().pageController.pages().back().data(), editor);
}

void TstScenesPages::userSaveKeepsHiddenActions() {
  fixtures::ControllerLists lists = scenesLists();
  // The visible lk1 stands between two hidden actions, so a save that merely appended the hidden
  // ones would change the order and fail the comparison.
  lists.scenes["scen2"].as_object()["action"] =
      jsonObject(R"({"hidden1":{"stat":"on"},"lk1":{"lock":"close"},"hidden2":{"lock":"open"}})");
  ScenesRig rig(g_next++, "User", {}, lists);
  QVERIFY(rig.loggedIn);
  rig.ctrl.script().on("scene", "modify_scene", reply("modify_scene", "OK"));
  Screen s;
  auto* editor = s.open("scen2");
  QVERIFY(editor);
  // The account sees lk1 only; the re-read at save gives the others back in their places.
  QCOMPARE(json::writeQ(*json::getObject(editor->record(), "action")), QString(R"({"lk1":{"lock":"close"}})"));
  // Nothing was edited, yet the save still sends a frame, and it must hold three actions although
  // the editor's record holds one.
  s.save(editor);
  QTRY_COMPARE(dialogText(s.root.get()), rsys().getWord("succeed"));
  QCOMPARE(framesOf(rig, "modify_scene"),
           QStringList{R"(["modify_scene",{"scen2":{"name":"Mine","icon":"Nope.png","owner":"7","action":)"
                       R"({"hidden1":{"stat":"on"},"lk1":{"lock":"close"},"hidden2":{"lock":"open"}}}}])"});
  QVERIFY(answerDialog(s.root.get(), "ok"));
}

// The checks run in order, name before actions: the first save lacks both and reports only the
// name, the second has a name and reports the missing action. Neither may reach the controller, so
// no answer is scripted.
void TstScenesPages::newSceneRules() {
  ScenesRig rig(g_next++);
  QVERIFY(rig.loggedIn);
  Screen s;
  auto* editor = s.open(std::nullopt);
  QVERIFY(editor);
  QCOMPARE(editor->icon.value(), QString("DefaultScene.png"));
  s.save(editor);
  QTRY_VERIFY(dialogShows(s.root.get(), "no_name"));
  QVERIFY(answerDialog(s.root.get(), "ok"));
  editor->name.set("Evening");
  s.save(editor);
  QTRY_VERIFY(dialogShows(s.root.get(), "no_action"));
  QVERIFY(answerDialog(s.root.get(), "ok"));
  QVERIFY(framesOf(rig, "add_scene").isEmpty());
}

void TstScenesPages::addedActionIsSaved() {
  ScenesRig rig(g_next++);
  QVERIFY(rig.loggedIn);
  rig.ctrl.script().on(
      "scene", "add_scene",
      Steps{Step::reply(bj::array{"scene", bj::array{"add_scene", bj::object{{"result", "OK"}, {"id", "scen9"}}}})});
  Screen s;
  auto* editor = s.open(std::nullopt);
  QVERIFY(editor);
  editor->name.set("Evening");
  auto* sheet = qobject_cast<ModifySceneActionPage*>(editor->openAddSheet());
  settle();
  QVERIFY(sheet);
  // The first operable point is offered first; the scene's own points are not offered.
  QCOMPARE(sheet->selection.value(), QString("ac1"));
  sheet->selection.set("sw1");
  settle();
  QVERIFY(sheet->editor());
  QCOMPARE(sheet->editor()->targetId(), QString("sw1"));
  // A value is saved only when its row is included, so both calls are needed: this one puts "stat"
  // into the action, the next one gives it the value true, sent as "on".
  sheet->editor()->state().include("stat")->set(true);
  sheet->editor()->state().stat.set(true);
  auto* done = sheet->findChild<QAbstractButton*>("done");
  QTest::mouseClick(done, Qt::LeftButton, {}, done->rect().center());
  settle();
  // "Done" hands the action to the editor; its row is the sign that it arrived, so the save waits
  // for it.
  QTRY_VERIFY(editor->findChild<QWidget*>("action_sw1"));
  s.save(editor);
  QTRY_COMPARE(dialogText(s.root.get()), rsys().getWord("succeed"));
  // The frame of a new scene carries neither id nor owner; the id comes in the controller's
  // answer.
  QCOMPARE(framesOf(rig, "add_scene"),
           QStringList{R"(["add_scene",{"name":"Evening","icon":"DefaultScene.png","action":{"sw1":{"stat":"on"}}}])"});
  QVERIFY(answerDialog(s.root.get(), "ok"));
}

// The edit sheet of an action shows its device, not a choice: a reader hears the device's
// name inside a box named by what it holds.
void TstScenesPages::actionSheetNamesItsDevice() {
  ScenesRig rig(g_next++);
  QVERIFY(rig.loggedIn);
  Screen s;
  auto* editor = s.open("scen1");
  QVERIFY(editor);
  QWidget* sheet = editor->openEditSheet("sw1");
  settle();
  QVERIFY(sheet);
  QAccessibleInterface* box = findAccessible(sheet, QAccessible::Grouping, rsys().getWord("dev"));
  QVERIFY2(box, "no box named by the word of a device");
  // Climbs from the parent, so the box does not count as lying inside itself. Without this check
  // the name "Lights" elsewhere in the sheet would satisfy the test.
  const auto inBox = [&](QAccessibleInterface* i) {
    for (QAccessibleInterface* p = i->parent(); p; p = p->parent())
      if (p->object() == box->object()) return true;
    return false;
  };
  QVERIFY(!findAccessible(sheet, [&](QAccessibleInterface* i) {
             return i->text(QAccessible::Name) == QLatin1String("Lights") && inBox(i);
           }).isEmpty());
}

void TstScenesPages::storedCoolingSetPointShownAndKept_data() {
  QTest::addColumn<QString>("edit");
  QTest::addColumn<QString>("saved");  // the scene's action as the save sends it
  // The stored action is "on" with csp 24.0. This row flips only "stat", so 24.0 must survive
  // untouched; the next raises csp to 30.0; the last switches the row off, and the key must vanish
  // rather than be sent with some value.
  QTest::newRow("kept as it was") << "stat"
                                  << R"({"ac1":{"stat":"off","csp":24.0}})";
  QTest::newRow("changed") << "csp=max"
                           << R"({"ac1":{"stat":"on","csp":30.0}})";
  QTest::newRow("switched off") << "-csp"
                                << R"({"ac1":{"stat":"on"}})";
}

// A scene that stores a cooling set point shows it on its card and in its action sheet, and
// its save sends what the user set or kept, nothing more.
void TstScenesPages::storedCoolingSetPointShownAndKept() {
  QFETCH(QString, edit);
  QFETCH(QString, saved);
  fixtures::ControllerLists lists = scenesLists();
  lists.scenes["scen4"] = jsonObject(R"({"name":"Office time","icon":"Wakeup.png","owner":"Admin",
                                         "action":{"ac1":{"stat":"on","csp":24.0}}})");
  ScenesRig rig(g_next++, "Admin", {}, lists);
  QVERIFY(rig.loggedIn);
  rig.ctrl.script().on("scene", "modify_scene", reply("modify_scene", "OK"));
  Screen s;
  auto* editor = s.open("scen4");
  QVERIFY(editor);
  auto* card = editor->findChild<SceneAction*>();
  QVERIFY(card);
  // The label must match in full but the value only at its start, so a unit may follow the number.
  const auto shows = [card](const QString& label, const QString& value) {
    for (const SceneAction::Line& l : card->lines())
      if (l.label == label && l.value.startsWith(value)) return true;
    return false;
  };
  QVERIFY(shows(rsys().getWord("csp"), "24.0"));
  auto* sheet = qobject_cast<ModifySceneActionPage*>(editor->openEditSheet("ac1"));
  settle();
  QVERIFY(sheet && sheet->editor());
  QVERIFY(sheet->editor()->rowKeys().contains("csp"));
  auto* csp = sheet->findChild<ExpandSwitchTile*>("row_csp");
  QVERIFY(csp && csp->isVisible());
  QVERIFY(csp->include.value());
  // The sheet shows "24" where the card shows "24.0": same stored value, different format.
  QCOMPARE(csp->subtitle(), "24" + rsys().getWord("DEG"));  // the point's step is 1
  auto* sp = sheet->findChild<ExpandSwitchTile*>("row_sp");
  // The row is offered but not included, because the scene stores no "sp". Were it included, the
  // save would send a set point the user never chose.
  QVERIFY(sp && !sp->include.value());
  if (edit == "stat") {
    auto* stat = sheet->findChild<ExpandSwitchTile*>("row_stat");
    QVERIFY(stat && stat->include.value());
    // The state button is inside the tile, so the tile is opened before the click.
    stat->setExpanded(true);
    settle();
    auto* button = stat->findChild<OperationStateButton*>();
    QVERIFY(button);
    QTest::mouseClick(button->button(), Qt::LeftButton, {}, button->button()->rect().center());
  } else if (edit == "-csp") {
    auto* sw = csp->findChild<StdSwitch*>();
    QTest::mouseClick(sw, Qt::LeftButton, {}, sw->rect().center());
    settle();
    QVERIFY(!csp->include.value());
  } else {
    csp->setExpanded(true);
    settle();
    auto* slider = csp->findChild<ValueSlider*>();
    QVERIFY(slider && slider->control());
    // Past the upper end: the slider's highest set point (the point's ranges meet up to 30).
    dragThumb(slider->control(), 0, slider->control()->xOf(30) + 20);
    settle();
    QCOMPARE(sheet->editor()->state().csp.value(), 30.0);
  }
  settle();
  auto* done = sheet->findChild<QAbstractButton*>("done");
  QTest::mouseClick(done, Qt::LeftButton, {}, done->rect().center());
  settle();
  s.save(editor);
  QTRY_COMPARE(dialogText(s.root.get()), rsys().getWord("succeed"));
  // One comparison serves the three rows: only the action varies. As text it also requires 24.0
  // and 30.0 to keep their decimal.
  QCOMPARE(framesOf(rig, "modify_scene"),
           QStringList{QString(R"(["modify_scene",{"scen4":{"name":"Office time","icon":"Wakeup.png","owner":"Admin",)"
                               R"("action":%1}}])")
                           .arg(saved)});
  QVERIFY(answerDialog(s.root.get(), "ok"));
}

void TstScenesPages::nameLengthInCodePoints_data() {
  QTest::addColumn<QString>("name");
  QTest::addColumn<bool>("sent");
  // One code point but two UTF-16 units, so QString counts 50 of them as 100. A limit on QString's
  // length would refuse the first row; counting code points lets it pass and stops both rows of
  // 51.
  const QString smile = QString::fromUcs4(U"\U0001F600");
  QTest::newRow("50 code points, 100 units") << smile.repeated(50) << true;
  QTest::newRow("51 code points") << smile.repeated(51) << false;
  QTest::newRow("51 letters") << QString("a").repeated(51) << false;
}

void TstScenesPages::nameLengthInCodePoints() {
  QFETCH(QString, name);
  QFETCH(bool, sent);
  ScenesRig rig(g_next++);
  QVERIFY(rig.loggedIn);
  rig.ctrl.script().on("scene", "modify_scene", reply("modify_scene", "OK"));
  Screen s;
  auto* editor = s.open("scen2");
  QVERIFY(editor);
  editor->name.set(name);
  s.save(editor);
  // Waits for whichever dialog comes and checks it afterwards, so a wrong one fails at once with
  // its text in the message.
  QTRY_VERIFY(!dialogText(s.root.get()).isEmpty());
  // A name the controller would refuse is not sent, and said so.
  QVERIFY2(dialogShows(s.root.get(), sent ? "succeed" : "not_sent_invalid"), qPrintable(dialogText(s.root.get())));
  QCOMPARE(framesOf(rig, "modify_scene").size(), sent ? 1 : 0);
  QVERIFY(answerDialog(s.root.get(), "ok"));
}

// A list whose re-read got no answer says it could not be read; a Retry while the link is
// still down says so again, never the old list as if it had been read, and the keyboard
// goes back to Retry, not to the list's back arrow.
void TstScenesPages::retryWhileTheLinkIsDown() {
  using namespace std::chrono_literals;
  ScenesRig rig(g_next++);
  QVERIFY(rig.loggedIn);
  Screen s;
  QTRY_COMPARE(s.list->load.value(), int(SceneSettingsPage::Load::Done));
  {
    test::TimingScope shorter;
    shorter->replyTimeout = 1000ms;
    // Set only after the first load is done, so that load gets its normal answer and just the
    // re-read goes unanswered.
    rig.ctrl.script().on("scene", "get_scenes", Steps{});
    s.list->listRefresh.bump();
    QTRY_COMPARE_WITH_TIMEOUT(s.list->load.value(), int(SceneSettingsPage::Load::Failed), ZELMO_TEST_WAIT_MS);
  }
  // New connections are refused before the open ones are closed; the other way round, the client
  // could reconnect in between.
  rig.ctrl.setAccepting(false);
  rig.ctrl.closeAll();
  // The Retry must meet a link known to be down, so the test waits until the client has noticed
  // the loss.
  QTRY_VERIFY(rig.conn->loginStatus().value() != QLatin1String("login"));
  QAbstractButton* retry = nullptr;
  // The search is repeated inside the wait, so a button built late is still found.
  QTRY_VERIFY((retry = s.list->findChild<QAbstractButton*>("retryRead")) && retry->isVisible());
  retry->setFocus();
  QTest::mouseClick(retry, Qt::LeftButton, {}, retry->rect().center());
  settle();
  // Failed may still be left from the first attempt, so this can pass at once. The second look
  // after settle() catches a page that then falls back to the old list.
  QTRY_COMPARE(s.list->load.value(), int(SceneSettingsPage::Load::Failed));
  settle();
  QCOMPARE(s.list->load.value(), int(SceneSettingsPage::Load::Failed));
  QVERIFY(!s.list->findChild<QAbstractButton*>("scene_scen1"));
  // Compared by object name, not by pointer, so a Retry button rebuilt by the failed attempt
  // counts as well.
  QTRY_VERIFY(QApplication::focusWidget() && QApplication::focusWidget()->objectName() == QLatin1String("retryRead"));
}

ZELMO_TEST_MAIN(TstScenesPages)

}  // namespace tst_scenes_pages

#include "tst_scenes_pages.moc"
