// The schedule pages against the scripted controller: silence, refusals and garbage leave
// the page with the user's edits, no waiting screen behind, and the word of the failure
// (addresses 127.B.25.1-99; the first two are the discovery sockets).
#include "support/test_main.h"
#include <QTemporaryDir>

#include "ZelmoPage/schedules/modify_action_page.h"
#include "ZelmoPage/schedules/modify_schedule_action_page.h"
#include "ZelmoPage/schedules/modify_schedule_page.h"
#include "ZelmoPage/schedules/schedule_settings_page.h"
#include "ZelmoLib/link/link_config.h"
#include "ZelmoLib/link/rsa_key.h"
#include "ZelmoLib/timing.h"
#include "fixtures/controller_lists.h"
#include "fixtures/fake_controller.h"
#include "fixtures/scripted_rig.h"
#include "schedule_rig.h"
#include "support/loopback.h"
#include "support/timing_scope.h"

namespace tst_schedule_refusals {

using namespace zelmo;
using namespace zelmo::test;
using fixtures::Step;
using fixtures::Steps;
namespace bj = boost::json;
using namespace std::chrono_literals;

namespace {

QHostAddress address(int n) { return zelmo::test::loopbackAddress(25, n); }
// Grows by one with each Rig, so the tests and data rows that follow one another each listen on an
// address of their own. It starts at 3 because initTestCase hands 1 and 2 to the process setup.
int g_next = 3;

// The one program, s1, assigns weekday 1 to pattern p1. The tests lean on these values: the id
// "s9" is missing here on purpose, and the save expected in programSaveFails is this record with
// its edits applied.
const char* kDocument = R"({"program":{"s1":{"name":"Mornings","exec":true,"target":["g1"],
  "action":{"p1":{"exec_dow":[1],"exec_cal":[]}}}},"pattern":{"p1":{"name":"Early","action":{"06:00":{"stat":"on"}}}},
  "calendar":{}})";

using fixtures::jsonObject;

// The sub-command named here is the one the reply carries, which need not be the one it is
// scripted for. programSaveFails uses that to answer "modify_program" with a reply to "enable".
Steps reply(const char* sub, bj::value payload) { return fixtures::subReply("schedule", sub, std::move(payload)); }

struct Rig : fixtures::ScriptedRig {
  bool loggedIn = false;

  // The lists and the program document are in place before the login, so requests from then on
  // find an answer. A test that wants another answer scripts it after construction.
  Rig() : ScriptedRig(address(g_next++)) {
    fixtures::ControllerLists lists;
    lists.points = jsonObject(R"({"ac1":{"name":"Hall","type":"Ac","op_cap":true}})");
    lists.groups = jsonObject(R"({"g1":{"name":"Floor","mp":["ac1"]}})");
    serve(lists, bj::object{{"schedule", true}, {"scene", true}, {"setback", true}});
    ctrl.script().on("schedule", "get_program", reply("get_program", jsonObject(kDocument)));
    // A constructor cannot end a test with QVERIFY, so the outcome is kept for the test to check
    // first.
    loggedIn = logIn(QStringLiteral("Sched-Passw0rd!"));
  }
  // The requests come back as JSON texts and are compared whole, so key order and the number of
  // requests count as well.
  QStringList sent(const QString& sub) const { return sentSub(QStringLiteral("schedule"), sub); }
};

}  // namespace

class TstScheduleRefusals : public QObject {
  Q_OBJECT
 private Q_SLOTS:
  void initTestCase();
  // Runs after each data row too, when that row's Rig has already gone out of scope.
  void cleanup() { settle(); }

  void listReadSilentShowsTimeout();
  void listReadGarbageSaysUnread();
  void editorOfVanishedProgram();
  void programSaveFails_data();
  void programSaveFails();
  void programDeleteCovered();
  void patternAddReplyOfOtherName_data();
  void patternAddReplyOfOtherName();

 private:
  // Held as a member so that the directory lasts for all tests and is removed with the test
  // object.
  std::unique_ptr<QTemporaryDir> m_env;
};

void TstScheduleRefusals::initTestCase() {
  m_env = fixtures::prepareScriptedProcess("schedule-refusals", address(1), address(2));
}

void TstScheduleRefusals::listReadSilentShowsTimeout() {
  Rig rig;
  QVERIFY(rig.loggedIn);
  // Short only for the read that goes unanswered: what the login sent keeps its time.
  test::TimingScope shorter;
  shorter->replyTimeout = 3s;
  // No steps means that the request is taken and nothing is sent back, so the page has to run out
  // its reply time.
  rig.ctrl.script().on("schedule", "get_program", Steps{});
  auto* page = new ScheduleSettingsPage;
  rig.root->setScreen(page);
  QVERIFY(waitForChild(page, "loadFailed"));
  // A failed read must not take the rest of the page with it: the two controls that do not depend
  // on the list stay usable.
  QVERIFY(visibleChild<QWidget>(page, "act_set"));
  QVERIFY(visibleChild<QWidget>(page, "addProgram"));
}

void TstScheduleRefusals::listReadGarbageSaysUnread() {
  Rig rig;
  QVERIFY(rig.loggedIn);
  // Two kinds of garbage in turn: a text that is no JSON, then a well-formed reply to this very
  // read whose payload is the array [1,2] where the document is an object. The first must not keep
  // the second from being judged.
  rig.ctrl.script().on("schedule", "get_program",
                       Steps{Step::raw("not json at all"),
                             Step::reply(bj::array{"schedule", bj::array{"get_program", bj::array{1, 2}}})});
  auto* page = new ScheduleSettingsPage;
  rig.root->setScreen(page);
  // A reply of another form is no list: the page says that it could not read the programs.
  QTRY_VERIFY(page->load.value() == int(ScheduleSettingsPage::Load::Failed));
  settle();
  // This is another message than the "loadFailed" of a silent controller: here something did
  // arrive.
  QVERIFY(visibleChild<QWidget>(page, "readFailed"));
  QVERIFY(!visibleChild<QWidget>(page, "program_s1"));
  QVERIFY(visibleChild<QWidget>(page, "addProgram"));
}

// The program was deleted elsewhere after the list was read: the editor has nothing to
// edit and nothing to save over.
void TstScheduleRefusals::editorOfVanishedProgram() {
  Rig rig;
  QVERIFY(rig.loggedIn);
  RefreshHolder refresh;
  auto* list = new ScheduleSettingsPage;
  rig.root->setScreen(list);
  // The read itself succeeds, since the Rig's document is served, but it holds no "s9". The editor
  // must therefore end in Missing, which is a different state from a failed load.
  auto* editor = new ModifySchedulePage(&refresh, "s9");
  rsys().pushPage(editor);
  QTRY_VERIFY(editor->load.value() == int(ModifySchedulePage::Load::Missing));
  settle();
  QVERIFY(!visibleChild<QWidget>(editor, "save"));
  QVERIFY(rig.sent("modify_program").isEmpty());
}

void TstScheduleRefusals::programSaveFails_data() {
  QTest::addColumn<QString>("how");
  QTest::newRow("NG") << "NG";
  QTest::newRow("silence") << "silence";
  QTest::newRow("reply of another sub-command") << "other";
}

void TstScheduleRefusals::programSaveFails() {
  QFETCH(QString, how);
  Rig rig;
  QVERIFY(rig.loggedIn);
  // "silence" falls through to the empty steps. "other" sends an OK under "enable", which must not
  // pass for the success of the save merely because its result is OK.
  rig.ctrl.script().on("schedule", "modify_program",
                       how == "NG"      ? reply("modify_program", bj::object{{"result", "NG"}})
                       : how == "other" ? reply("enable", bj::object{{"result", "OK"}})
                                        : Steps{});
  auto* list = new ScheduleSettingsPage;
  rig.root->setScreen(list);
  auto* tile = waitFor(list, "program_s1");
  QVERIFY(tile);
  QTest::mouseClick(tile, Qt::LeftButton, {}, tile->rect().center());
  auto* editor = waitForPage<ModifySchedulePage>(rig.root.get());
  // The edits wait for the load, because values arriving later could overwrite what is typed.
  QTRY_VERIFY(editor->load.value() == int(ModifySchedulePage::Load::Done));
  settle();
  // Two edits of different kinds, a text and a weekday, so that the checks at the end can tell
  // whether either was lost in the failure.
  typeInto(editor, "programName", "Evenings");
  QVERIFY(choose(editor, "day_2", "p1"));
  // Short only for the save, which is the request left unanswered.
  test::TimingScope shorter;
  // "NG" is answered, so it keeps the usual time. The other two rows both have to run into the
  // time-out.
  if (how != "NG") shorter->replyTimeout = 3s;
  QVERIFY(clickNamed(editor, "save"));
  settle();
  // This answers the question asked before saving; the second answerDialog below closes the
  // message about the failure.
  QVERIFY(answerDialog(rig.root.get()));
  // Silence (a reply to something else is none to the save) is no refusal: the change may
  // have been made, and the page says so.
  QTRY_VERIFY_WITH_TIMEOUT(dialogShows(rig.root.get(), how == "NG" ? "set_fail" : "save_unknown"), ZELMO_TEST_WAIT_MS);
  // Checked while the message is still open: the waiting screen has to be gone by the time the
  // user is told.
  QVERIFY(!editor->isWaiting);
  QVERIFY(answerDialog(rig.root.get()));
  // One request, with no repeat after the failure. It carries the whole record: "exec" and
  // "target" unchanged, the new name, and day 2 joined to p1's weekdays, so [1] became [1,2].
  QCOMPARE(rig.sent("modify_program"),
           QStringList{R"(["modify_program",{"s1":{"name":"Evenings","exec":true,"target":["g1"],)"
                       R"("action":{"p1":{"exec_dow":[1,2],"exec_cal":[]}}}}])"});
  QCOMPARE(editor->programName.value(), "Evenings");
  QCOMPARE(editor->weekdayPatterns[2].value(), "p1");
  // The last page of the stack is the open one, so the editor was not closed and the user can try
  // again.
  QCOMPARE(rsys().pageController.pages().back().data(), editor);
}

// The delete is covered by the waiting screen while its reply is out: a second tap
// cannot send it again.
void TstScheduleRefusals::programDeleteCovered() {
  Rig rig;
  QVERIFY(rig.loggedIn);
  rig.ctrl.script().on("schedule", "delete_program", Steps{});
  auto* list = new ScheduleSettingsPage;
  rig.root->setScreen(list);
  auto* tile = waitFor(list, "program_s1");
  QVERIFY(tile);
  QTest::mouseClick(tile, Qt::LeftButton, {}, tile->rect().center());
  auto* editor = waitForPage<ModifySchedulePage>(rig.root.get());
  QTRY_VERIFY(editor->load.value() == int(ModifySchedulePage::Load::Done));
  settle();
  // Short only for the delete, which is left unanswered.
  test::TimingScope shorter;
  shorter->replyTimeout = 3s;
  QVERIFY(clickWhenShown(editor, "delete"));
  settle();
  QVERIFY(answerDialog(rig.root.get()));
  QTRY_VERIFY(editor->isWaiting);
  // Either the tap finds no button to hit, or it lands and still leaves a single request on
  // record.
  QVERIFY(!clickNamed(editor, "delete") || rig.sent("delete_program").size() == 1);
  settle();
  // A tap that got through might have opened the question again without sending yet, so that is
  // ruled out separately.
  QVERIFY(!deleteAsked(rig.root.get()));
  QTRY_VERIFY_WITH_TIMEOUT(dialogShows(rig.root.get(), "save_unknown"), ZELMO_TEST_WAIT_MS);
  QVERIFY(!editor->isWaiting);
  // Compared once more after the time-out, so a repeat sent while waiting would show as a second
  // entry.
  QCOMPARE(rig.sent("delete_program"), QStringList{R"(["delete_program","s1"])"});
  QVERIFY(answerDialog(rig.root.get()));
  QCOMPARE(rsys().pageController.pages().back().data(), editor);
}

void TstScheduleRefusals::patternAddReplyOfOtherName_data() {
  QTest::addColumn<QString>("payload");
  QTest::addColumn<bool>("ok");
  // The result is OK, but the record is called "Other" while "Weekend" was asked for, so it does
  // not confirm this pattern.
  QTest::newRow("record of another name") << R"({"p7":{"name":"Other","action":{}},"result":"OK"})" << false;
  // Member order matters here: the first value is the text "OK", not a record, although a matching
  // name follows.
  QTest::newRow("first value no record") << R"({"result":"OK","p7":{"name":"Weekend"}})" << false;
  QTest::newRow("empty") << "{}" << false;
  // Success rests on the record itself; this reply has no "result" at all.
  QTest::newRow("the new record") << R"({"p7":{"name":"Weekend","action":{}}})" << true;
}

void TstScheduleRefusals::patternAddReplyOfOtherName() {
  QFETCH(QString, payload);
  QFETCH(bool, ok);
  Rig rig;
  QVERIFY(rig.loggedIn);
  rig.ctrl.script().on("schedule", "add_pattern", reply("add_pattern", jsonObject(payload.toUtf8().constData())));
  auto* list = new ScheduleSettingsPage;
  rig.root->setScreen(list);
  // An empty object opens the page without a pattern, and saving it then goes out as
  // "add_pattern".
  auto* page = new ModifyScheduleActionPage(bj::object{});
  rsys().pushPage(page);
  QTRY_VERIFY(page->isVisible());
  typeInto(page, "patternName", "Weekend");
  QVERIFY(clickNamed(page, "addEntry"));
  auto* day = waitForPage<ModifyActionDayPage>(rig.root.get());
  QVERIFY(day);
  // The entry is accepted as the day page offers it, which gives the time "00:00" with an empty
  // action in the request below.
  QVERIFY(clickNamed(day, "done"));
  settle();
  QVERIFY(clickNamed(page, "savePattern"));
  settle();
  QVERIFY(answerDialog(rig.root.get()));
  QTRY_VERIFY(dialogShows(rig.root.get(), ok ? "succeed" : "set_fail"));
  // The same in all rows, since the rows differ in the reply alone.
  QCOMPARE(rig.sent("add_pattern"), QStringList{R"(["add_pattern",{"name":"Weekend","action":{"00:00":{}}}])"});
  QVERIFY(answerDialog(rig.root.get()));
  if (!ok) {
    // After a failure the page stays open with its entry, so nothing has to be entered again.
    QCOMPARE(rsys().pageController.pages().back().data(), page);
    QCOMPARE(json::writeQ(page->entries()), QString(R"({"00:00":{}})"));
  }
}

ZELMO_TEST_MAIN(TstScheduleRefusals)

}  // namespace tst_schedule_refusals

#include "tst_schedule_refusals.moc"
