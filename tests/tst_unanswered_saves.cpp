// Saves whose reply never comes, against the scripted controller: the page says that the
// change may have been applied, reads what the controller holds once the link answers again,
// and a second save neither makes the program twice nor sends over what it has not read.
// Also the emergency-stop program stored with its input signal among its targets
// (addresses 127.B.112.N; the first two are the discovery sockets).
#include "support/test_main.h"
#include <QLabel>
#include <QLineEdit>
#include <QTemporaryDir>

#include "ZelmoLib/api/model_reads.h"
#include "ZelmoLib/link/link_config.h"
#include "ZelmoLib/link/rsa_key.h"
#include "ZelmoLib/timing.h"
#include "ZelmoPage/interlock/emergency_stop_page.h"
#include "ZelmoPage/settings/device_settings_page.h"
#include "ZelmoPage/settings/modify_device_settings_page.h"
#include "ZelmoWidget/kit/buttons.h"
#include "ZelmoWidget/kit/popup_menu.h"
#include "ZelmoWidget/kit/text_input.h"
#include "fixtures/controller_lists.h"
#include "fixtures/fake_controller.h"
#include "fixtures/scripted_rig.h"
#include "frame_support.h"
#include "root_view.h"
#include "settings_support.h"
#include "support/loopback.h"
#include "support/test_support.h"
#include "support/timing_scope.h"

namespace tst_unanswered_saves {

using namespace zelmo;
using namespace zelmo::test;
using fixtures::Received;
using fixtures::Step;
using fixtures::Steps;
namespace bj = boost::json;
using namespace std::chrono_literals;

namespace {

QString word(const char* key) { return rsys().getWord(QString::fromLatin1(key)); }

QHostAddress address(int n) { return zelmo::test::loopbackAddress(112, n); }
int g_next = 3;

using fixtures::jsonObject;

// The request's argument: element 1 of ["em_stop", [sub, argument]].
const bj::value* argumentOf(const Received& r) {
  const bj::value* p = r.payload();
  const bj::array* a = p ? p->if_array() : nullptr;
  return a ? json::at(*a, 1) : nullptr;
}

// A controller that keeps emergency-stop programs and point settings. A request of `silent`
// (a sub-command of "em_stop", or "op") is carried out or dropped (`applySilent`), and
// left unanswered, once.
struct Rig : fixtures::ScriptedRig {
  bj::object points = jsonObject(R"({"ss1":{"name":"Fire alarm","type":"Status","icon":"Question.png"},
      "ss2":{"name":"Gas alarm","type":"Status"},
      "ac1":{"name":"Hall","type":"Ac","temp_limit_valid":true,"temp_limit":[18.0,30.0],"notify":true},
      "ac2":{"name":"Office","type":"Ac"},"ac3":{"name":"Store","type":"Ac"}})");
  bj::object programs;
  QString silent;
  bool applySilent = true;
  int made = 0;
  int refusedReads = 0;  // how many of the next "get_program" requests are refused

  Rig() : ScriptedRig(address(g_next++)) {}

  Steps maybeSilent(const QString& sub, const std::function<void()>& apply, Steps answer) {
    if (sub == silent) {
      silent.clear();
      if (applySilent) apply();
      return {};
    }
    apply();
    return answer;
  }

  bool start() {
    serve(fixtures::ControllerLists{}, bj::object{{"em_stop", true}});
    ctrl.script().on("mplist", [this](const Received&) { return Steps{Step::reply(bj::array{"mplist", points})}; });
    ctrl.script().on("get_point_list", [this](const Received&) {
      return Steps{Step::reply(bj::array{"get_point_list", points})};
    });
    ctrl.script().on("em_stop", [this](const Received& r) -> Steps {
      const bj::value* p = r.payload();
      const bj::array* a = p ? p->if_array() : nullptr;
      const QString sub = a && !a->empty() ? json::asString(a->at(0)).value_or(QString()) : QString();
      const bj::value* arg = argumentOf(r);
      const auto reply = [&sub](bj::value v) {
        return Steps{Step::reply(bj::array{"em_stop", bj::array{json::fromQ(sub), v}})};
      };
      if (sub == "get_program") {
        if (refusedReads > 0) {
          --refusedReads;
          return reply(bj::object{{"result", "NG"}});
        }
        return reply(programs);
      }
      if (sub == "add_program" && arg && arg->is_object()) {
        const std::string id = "es" + std::to_string(++made + 10);
        const bj::object record = arg->as_object();
        return maybeSilent(
            sub, [this, id, record] { programs[id] = record; }, reply(bj::object{{id, record}}));
      }
      if (sub == "modify_program" && arg && arg->is_object()) {
        const bj::object change = arg->as_object();
        return maybeSilent(
            sub,
            [this, change] {
              for (const auto& m : change) programs[m.key()] = m.value();
            },
            reply(bj::object{{"result", "OK"}}));
      }
      return reply(bj::object{{"result", "NG"}});
    });
    ctrl.script().on("op", [this](const Received& r) -> Steps {
      const bj::value* p = r.payload();
      const bj::object change = p && p->is_object() ? p->as_object() : bj::object{};
      return maybeSilent(
          "op",
          [this, change] {
            for (const auto& m : change)
              if (bj::object* point = points[m.key()].if_object(); point && m.value().is_object())
                for (const auto& a : m.value().as_object()) (*point)[a.key()] = a.value();
          },
          Steps{Step::reply(bj::array{"op", bj::object{{"result", "OK"}}})});
    });
    return logIn(QStringLiteral("Stop-Passw0rd!"));
  }

  QStringList sent(const QString& sub) const { return sentSub(QStringLiteral("em_stop"), sub); }

  template <class P>
  P* top() {
    P* page = nullptr;
    waitUntil([&] {
      if (rsys().pageController.pages().empty()) return false;
      page = qobject_cast<P*>(rsys().pageController.pages().back().data());
      return page && page->isVisible();
    });
    settle();
    return page;
  }
};

EmergencyStopPage* emergencyStopList(Rig& rig) {
  auto* list = new EmergencyStopPage;
  rig.root->navigator()->pushRoute(list);
  if (!waitUntil([&] { return list->load.value() == int(ProgramListPage::Load::Done) && !list->pointList.empty(); }))
    return nullptr;
  settle();
  return list;
}

QString tileTexts(QWidget* tile) {
  QStringList out;
  for (auto* b : tile->findChildren<ZelmoTextButton*>()) out << b->labelKey();
  for (auto* l : tile->findChildren<QLabel*>()) out << l->text();
  return out.join('|');
}

}  // namespace

class TstUnansweredSaves : public QObject {
  Q_OBJECT
 private Q_SLOTS:
  void initTestCase();
  void init();
  void cleanup();

  void newEmergencyStopUnanswered_data();
  void newEmergencyStopUnanswered();
  void emergencyStopEditUnanswered_data();
  void emergencyStopEditUnanswered();
  void saveWhileUnreadSendsNothing();
  void saveAfterRefusedReread();
  void secondSaveShowsWhatChanged();
  void deviceSettingsUnanswered_data();
  void deviceSettingsUnanswered();
  void inputSignalStoredAsTarget_data();
  void inputSignalStoredAsTarget();

 private:
  std::unique_ptr<QTemporaryDir> m_env;
  Timing m_timing;
};

void TstUnansweredSaves::initTestCase() {
  m_env = fixtures::prepareScriptedProcess("unanswered-saves", address(1), address(2));
  m_timing = Timing::current();
}

void TstUnansweredSaves::init() {
  auto& t = Timing::current();
  t.reconnectShort = 100ms;
  t.reconnectMedium = 100ms;
  t.reconnectLong = 100ms;
}

void TstUnansweredSaves::cleanup() {
  Timing::current() = m_timing;
  settle();
}

void TstUnansweredSaves::newEmergencyStopUnanswered_data() {
  QTest::addColumn<bool>("applied");
  QTest::newRow("made without answer") << true;
  QTest::newRow("dropped without answer") << false;
}

// Pressing "save" again on a new program whose add got no answer: when the controller made
// it, the editor becomes that program's and the second save changes it; when it did not,
// the entries stay and the second save makes it, once.
void TstUnansweredSaves::newEmergencyStopUnanswered() {
  QFETCH(bool, applied);
  Rig rig;
  QVERIFY(rig.start());
  rig.silent = "add_program";
  rig.applySilent = applied;
  EmergencyStopPage* list = emergencyStopList(rig);
  QVERIFY(list);
  QVERIFY(clickNamed(list, "addButton"));
  auto* editor = rig.top<ModifyEmergencyStopPage>();
  QVERIFY(editor && !editor->isEditMode());
  typeInto(editor, "programName", "Fire stop");
  editor->trigger.set("ss1");
  settle();
  SelectionMap selection = editor->targetSelection.value();
  selection["ac2"] = true;
  editor->targetSelection.set(selection);
  settle();
  QPointer<ModifyEmergencyStopPage> first(editor);
  {
    // Short only for the save left unanswered.
    test::TimingScope shorter;
    shorter->replyTimeout = 800ms;
    QVERIFY(clickNamed(editor, "save"));
    QTRY_VERIFY_WITH_TIMEOUT(dialogShows(rig.root.get(), "save_unknown"), 5000);
  }
  QVERIFY(!dialogShows(rig.root.get(), "set_fail"));
  QVERIFY(first && !first->isWaiting);
  QVERIFY(answerDialog(rig.root.get()));
  // The link answers again and the programs are read.
  QTRY_VERIFY_WITH_TIMEOUT(rig.conn->loginStatus().value() == "login", 5000);
  const QString expected = R"({"name":"Fire stop","exec":false,"trigger":"ss1","target":["ac2"]})";
  if (applied) {
    QTRY_VERIFY_WITH_TIMEOUT(!first || rsys().pageController.pages().back().data() != first.data(), 5000);
    editor = rig.top<ModifyEmergencyStopPage>();
    QVERIFY(editor && editor->isEditMode());
    QCOMPARE(editor->name.value(), QString("Fire stop"));
    QCOMPARE(editor->trigger.value(), QString("ss1"));
    QVERIFY(editor->targetSelection.value().value("ac2"));
    QVERIFY(visibleChild<QWidget>(editor, "target_ac2"));
    QVERIFY(visibleChild<QWidget>(editor, "delete"));
  } else {
    QTRY_VERIFY_WITH_TIMEOUT(!first->saveUnsure.value(), 5000);
    QCOMPARE(rig.top<ModifyEmergencyStopPage>(), first.data());
    QCOMPARE(first->name.value(), QString("Fire stop"));
    QVERIFY(!first->isEditMode());
  }
  QVERIFY(!visibleChild<QWidget>(list, "reReadFailed"));
  if (applied) QTRY_VERIFY(visibleChild<QWidget>(list, "program_es11"));
  // The second save: one program of that name, whatever happened to the first.
  QVERIFY(clickNamed(editor, "save"));
  QTRY_VERIFY_WITH_TIMEOUT(dialogShows(rig.root.get(), "succeed"), 5000);
  QVERIFY(answerDialog(rig.root.get()));
  QCOMPARE(rig.sent("add_program").size(), applied ? 1 : 2);
  QCOMPARE(rig.programs.size(), std::size_t(1));
  QCOMPARE(json::writeQ(rig.programs.begin()->value()), expected);
}

void TstUnansweredSaves::emergencyStopEditUnanswered_data() {
  QTest::addColumn<bool>("applied");
  QTest::newRow("changed without answer") << true;
  QTest::newRow("dropped without answer") << false;
}

// A change of a stored program without answer: the editor stays with the edits, quietly,
// whether the controller made the change (it holds the entries) or not (it holds the program
// as it was), and the next save goes out as an ordinary one.
void TstUnansweredSaves::emergencyStopEditUnanswered() {
  QFETCH(bool, applied);
  Rig rig;
  rig.programs = jsonObject(R"({"es1":{"name":"Fire stop","exec":true,"trigger":"ss1","target":["ac1"]}})");
  QVERIFY(rig.start());
  rig.silent = "modify_program";
  rig.applySilent = applied;
  EmergencyStopPage* list = emergencyStopList(rig);
  QVERIFY(list);
  list->openEditor("es1");
  auto* editor = rig.top<ModifyEmergencyStopPage>();
  QVERIFY(editor);
  QPointer<ModifyEmergencyStopPage> first(editor);
  typeInto(editor, "programName", "Fire stop B");
  {
    // Short only for the save left unanswered.
    test::TimingScope shorter;
    shorter->replyTimeout = 800ms;
    QVERIFY(clickNamed(editor, "save"));
    QTRY_VERIFY_WITH_TIMEOUT(dialogShows(rig.root.get(), "save_unknown"), 5000);
  }
  QVERIFY(answerDialog(rig.root.get()));
  QTRY_VERIFY_WITH_TIMEOUT(first && !first->saveUnsure.value(), 5000);
  QCOMPARE(rig.top<ModifyEmergencyStopPage>(), first.data());
  QCOMPARE(visibleChild<ZelmoTextInput>(editor, "programName")->editor()->text(), QString("Fire stop B"));
  QVERIFY(!dialogShows(rig.root.get(), "reread_differs"));
  QTRY_VERIFY(visibleChild<QWidget>(list, "program_es1"));
  QVERIFY(clickNamed(editor, "save"));
  QTRY_VERIFY_WITH_TIMEOUT(dialogShows(rig.root.get(), "succeed"), 5000);
  QVERIFY(answerDialog(rig.root.get()));
  QCOMPARE(rig.sent("modify_program").size(), 2);
  QCOMPARE(json::writeQ(rig.programs),
           QString(R"({"es1":{"name":"Fire stop B","exec":true,"trigger":"ss1","target":["ac1"]}})"));
}

// "save" pressed while the link is still down sends nothing and says that the outcome is
// still unknown.
void TstUnansweredSaves::saveWhileUnreadSendsNothing() {
  Rig rig;
  QVERIFY(rig.start());
  rig.silent = "add_program";
  EmergencyStopPage* list = emergencyStopList(rig);
  QVERIFY(list);
  QVERIFY(clickNamed(list, "addButton"));
  auto* editor = rig.top<ModifyEmergencyStopPage>();
  QVERIFY(editor);
  typeInto(editor, "programName", "Fire stop");
  editor->trigger.set("ss1");
  SelectionMap selection = editor->targetSelection.value();
  selection["ac2"] = true;
  editor->targetSelection.set(selection);
  settle();
  // The controller takes no new connection: the link stays down after the time-out.
  QObject::connect(&rig.ctrl, &fixtures::FakeController::frameReceived, &rig.ctrl, [&rig](const Received& r) {
    if (r.word() == "em_stop" && r.payloadText.startsWith("[\"add_program\"")) rig.ctrl.setAccepting(false);
  });
  {
    // Short only for the save left unanswered.
    test::TimingScope shorter;
    shorter->replyTimeout = 800ms;
    QVERIFY(clickNamed(editor, "save"));
    QTRY_VERIFY_WITH_TIMEOUT(dialogShows(rig.root.get(), "save_unknown"), 5000);
  }
  QVERIFY(answerDialog(rig.root.get()));
  QTRY_VERIFY(rig.conn->loginStatus().value() != "login");
  QVERIFY(editor->saveUnsure.value());
  QVERIFY(clickNamed(editor, "save"));
  QTRY_VERIFY_WITH_TIMEOUT(dialogShows(rig.root.get(), "save_unknown"), 5000);
  QVERIFY(answerDialog(rig.root.get()));
  QCOMPARE(rig.sent("add_program").size(), 1);
  QVERIFY(!editor->isWaiting);
}

// The read after the link answers again is refused: the page stays unsure, and "save" reads
// first, says that the page now shows what the controller holds, and sends nothing; the
// next "save" sends.
void TstUnansweredSaves::saveAfterRefusedReread() {
  Rig rig;
  QVERIFY(rig.start());
  rig.silent = "add_program";
  rig.applySilent = false;
  EmergencyStopPage* list = emergencyStopList(rig);
  QVERIFY(list);
  QVERIFY(clickNamed(list, "addButton"));
  auto* editor = rig.top<ModifyEmergencyStopPage>();
  QVERIFY(editor);
  typeInto(editor, "programName", "Fire stop");
  editor->trigger.set("ss1");
  SelectionMap selection = editor->targetSelection.value();
  selection["ac2"] = true;
  editor->targetSelection.set(selection);
  settle();
  rig.refusedReads = 1;
  const int reads = rig.sent("get_program").size();
  {
    // Short only for the save left unanswered.
    test::TimingScope shorter;
    shorter->replyTimeout = 800ms;
    QVERIFY(clickNamed(editor, "save"));
    QTRY_VERIFY_WITH_TIMEOUT(dialogShows(rig.root.get(), "save_unknown"), 5000);
  }
  QVERIFY(answerDialog(rig.root.get()));
  QTRY_VERIFY_WITH_TIMEOUT(rig.sent("get_program").size() == reads + 1, 5000);
  settle();
  QVERIFY(editor->saveUnsure.value());
  QVERIFY(clickNamed(editor, "save"));
  QTRY_VERIFY_WITH_TIMEOUT(dialogShows(rig.root.get(), "reread_done"), 5000);
  QVERIFY(answerDialog(rig.root.get()));
  QVERIFY(!editor->saveUnsure.value());
  QCOMPARE(rig.sent("add_program").size(), 1);
  QVERIFY(clickNamed(editor, "save"));
  QTRY_VERIFY_WITH_TIMEOUT(dialogShows(rig.root.get(), "succeed"), 5000);
  QVERIFY(answerDialog(rig.root.get()));
  QCOMPARE(rig.sent("add_program").size(), 2);
  QCOMPARE(rig.programs.size(), std::size_t(1));
}

// A rename without answer, then another client renames the program: the next "save" reads
// first and says the other client's name beside the one entered, which stays; nothing goes
// out, so the other client's change is not overwritten unseen. The save after it sends the
// entered name.
void TstUnansweredSaves::secondSaveShowsWhatChanged() {
  Rig rig;
  rig.programs = jsonObject(R"({"es1":{"name":"Fire stop","exec":true,"trigger":"ss1","target":["ac1"]}})");
  QVERIFY(rig.start());
  rig.silent = "modify_program";
  rig.applySilent = false;
  EmergencyStopPage* list = emergencyStopList(rig);
  QVERIFY(list);
  list->openEditor("es1");
  auto* editor = rig.top<ModifyEmergencyStopPage>();
  QVERIFY(editor);
  typeInto(editor, "programName", "Fire stop B");
  // The read once the link is back is refused: the page stays unsure until the next save.
  rig.refusedReads = 1;
  const int reads = rig.sent("get_program").size();
  {
    test::TimingScope shorter;
    shorter->replyTimeout = 800ms;
    QVERIFY(clickNamed(editor, "save"));
    QTRY_VERIFY_WITH_TIMEOUT(dialogShows(rig.root.get(), "save_unknown"), 5000);
  }
  QVERIFY(answerDialog(rig.root.get()));
  QTRY_VERIFY_WITH_TIMEOUT(rig.sent("get_program").size() == reads + 1, 5000);
  settle();
  QVERIFY(editor->saveUnsure.value());
  // Meanwhile another client renames the program.
  rig.programs["es1"].as_object()["name"] = "Fire exit";
  QVERIFY(clickNamed(editor, "save"));
  QTRY_VERIFY_WITH_TIMEOUT(dialogText(rig.root.get()).contains("Fire exit"), 5000);
  const QString said = dialogText(rig.root.get());
  QVERIFY2(said.startsWith(word("reread_differs").section('\n', 0, 0)), qPrintable(said));
  QVERIFY2(said.contains("Fire stop B"), qPrintable(said));
  QVERIFY(answerDialog(rig.root.get()));
  QCOMPARE(rig.top<ModifyEmergencyStopPage>(), editor);
  QVERIFY(!editor->saveUnsure.value());
  QCOMPARE(visibleChild<ZelmoTextInput>(editor, "programName")->editor()->text(), QString("Fire stop B"));
  QCOMPARE(rig.sent("modify_program").size(), 1);
  QCOMPARE(json::stringOr(rig.programs["es1"].as_object(), "name"), QString("Fire exit"));
  // Seen: the next save sends the name entered.
  QVERIFY(clickNamed(editor, "save"));
  QTRY_VERIFY_WITH_TIMEOUT(dialogShows(rig.root.get(), "succeed"), 5000);
  QVERIFY(answerDialog(rig.root.get()));
  QCOMPARE(rig.sent("modify_program").size(), 2);
  QCOMPARE(json::stringOr(rig.programs["es1"].as_object(), "name"), QString("Fire stop B"));
}

void TstUnansweredSaves::deviceSettingsUnanswered_data() {
  QTest::addColumn<bool>("applied");
  QTest::newRow("changed without answer") << true;
  QTest::newRow("dropped without answer") << false;
}

// The settings of a point without answer: once read after the settling time, saved when the
// point holds them, else "save_unknown" (not "set_fail", not silence) and the point shows
// what the controller holds; the editor stays, quietly, with what was entered.
void TstUnansweredSaves::deviceSettingsUnanswered() {
  QFETCH(bool, applied);
  Rig rig;
  QVERIFY(rig.start());
  rig.silent = "op";
  rig.applySilent = applied;
  auto* list = new DeviceSettingsPage;
  rig.root->setScreen(list);
  QTRY_VERIFY(list->isVisible());
  list->openEditor("ac1");
  auto* editor = rig.top<ModifyDeviceSettingsPage>();
  QVERIFY(editor);
  QPointer<ModifyDeviceSettingsPage> first(editor);
  typeInto(editor, "nameInput", "Lobby");
  {
    // Short only for the save left unanswered.
    test::TimingScope shorter;
    shorter->memberSettle = 800ms;
    QVERIFY(clickNamed(editor, "saveAction"));
    // Read after the settling time, the point holds it (saved) or does not (may yet be).
    QTRY_VERIFY_WITH_TIMEOUT(dialogShows(rig.root.get(), applied ? "succeed" : "save_unknown"), 5000);
  }
  QVERIFY(answerDialog(rig.root.get()));
  // The link stays, and so does the editor.
  QCOMPARE(rig.conn->loginStatus().value(), QString("login"));
  QCOMPARE(rig.top<ModifyDeviceSettingsPage>(), first.data());
  QVERIFY(!dialogShows(rig.root.get(), "reread_differs"));
  if (applied) {
    QTRY_COMPARE(entryLabel(list, "pointList", "ac1"), QString("Lobby"));
  }
  QCOMPARE(visibleChild<ZelmoTextInput>(editor, "nameInput")->editor()->text(), QString("Lobby"));
  QCOMPARE(json::stringOr(*rig.conn->model().pointData("ac1"), "name"), applied ? QString("Lobby") : QString("Hall"));
  if (!applied) {
    // The next save settles the unknown one first: what the point holds is what the editor
    // sends against, and nothing another client changed is found.
    QVERIFY(clickNamed(editor, "saveAction"));
    QTRY_VERIFY_WITH_TIMEOUT(dialogShows(rig.root.get(), "reread_done"), 5000);
    QVERIFY(answerDialog(rig.root.get()));
    QVERIFY(!first->saveUnsure.value());
  }
  // The save after it goes out as an ordinary one.
  QVERIFY(clickNamed(editor, "saveAction"));
  QTRY_VERIFY_WITH_TIMEOUT(dialogShows(rig.root.get(), "succeed"), 5000);
  QVERIFY(answerDialog(rig.root.get()));
  QCOMPARE(rig.ctrl.count("op"), 2);
  QCOMPARE(json::writeQ(rig.points["ac1"]),
           QString(R"({"name":"Lobby","type":"Ac","temp_limit_valid":true,"temp_limit":[18.0,30.0],"notify":true,)"
                   R"("icon":""})"));
}

// A program stored with its input signal among its targets: the menu shows the input
// signal, the target list shows it with what the save does, and the save leaves it out.
void TstUnansweredSaves::inputSignalStoredAsTarget_data() {
  QTest::addColumn<QString>("trigger");  // the input signal chosen before the save; "" keeps it
  QTest::addColumn<QString>("sent");
  QTest::newRow("kept") << ""
                        << R"({"name":"Fire stop","exec":false,"trigger":"ac1","target":["ac2"]})";
  // Another input signal: the stored target is one to choose again, and stays chosen.
  QTest::newRow("another input signal")
      << "ss1"
      << R"({"name":"Fire stop","exec":false,"trigger":"ss1","target":["ac1","ac2"]})";
}

void TstUnansweredSaves::inputSignalStoredAsTarget() {
  QFETCH(QString, trigger);
  QFETCH(QString, sent);
  Rig rig;
  rig.points["ac1"].as_object()["type"] = "Ac";
  rig.programs = jsonObject(R"({"es1":{"name":"Fire stop","exec":false,"trigger":"ac1","target":["ac1","ac2"]}})");
  QVERIFY(rig.start());
  EmergencyStopPage* list = emergencyStopList(rig);
  QVERIFY(list);
  list->openEditor("es1");
  auto* editor = rig.top<ModifyEmergencyStopPage>();
  QVERIFY(editor);
  auto* menu = visibleChild<ZelmoPopupMenu>(editor, "triggerMenu");
  QVERIFY(menu);
  QVERIFY(!menu->showsHint());
  QCOMPARE(menu->shownText(), QString("Hall"));
  QVERIFY(visibleChild<QWidget>(editor, "target_ac2"));
  QWidget* tile = visibleChild<QWidget>(editor, "hiddenTarget_ac1");
  QVERIFY(tile);
  QVERIFY2(tileTexts(tile).contains("Hall") && tileTexts(tile).contains(rsys().getWord("trigger_is_target")),
           qPrintable(tileTexts(tile)));
  if (!trigger.isEmpty()) {
    editor->trigger.set(trigger);
    settle();
    QTRY_VERIFY(!visibleChild<QWidget>(editor, "hiddenTarget_ac1"));
    QVERIFY(visibleChild<QWidget>(editor, "target_ac1"));
    QVERIFY(editor->targetSelection.value().value("ac1"));
  }
  QVERIFY(clickNamed(editor, "save"));
  QTRY_VERIFY_WITH_TIMEOUT(dialogShows(rig.root.get(), "succeed"), 5000);
  QVERIFY(answerDialog(rig.root.get()));
  QCOMPARE(rig.sent("modify_program"), QStringList{R"(["modify_program",{"es1":)" + sent + "}]"});
}

ZELMO_TEST_MAIN(TstUnansweredSaves)

}  // namespace tst_unanswered_saves

#include "tst_unanswered_saves.moc"
