// Saves on a controller that freezes: it receives the request and carries it out, then says
// nothing more (no reply, no pong), as a stopped process does. The keep-alive gives the link
// up, the request's outcome is unknown ("save_unknown", never "set_fail"), the page reads
// what the controller holds once the link is back, and a second save makes nothing twice.
// The simulated site stands behind a proxy that the test cuts right after the site handled
// the request. Also the request whose reply is a word alone on the local link, against the
// scripted controller: unknown, never a refusal. And a controller that freezes right after a
// log-in through the login page, at each step of it: the link is given up within the
// keep-alive's time, and the login page's waiting screen or the home page marks the loss.
// Loopback addresses 127.B.163.N: 1 for discovery, then two per rig (the site, the proxy).
#include "support/test_main.h"
#include <QAbstractButton>
#include <QLabel>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>

#include "ZelmoLib/commands/account_commands.h"
#include "ZelmoLib/commands/billing_commands.h"
#include "ZelmoLib/commands/data_commands.h"
#include "ZelmoLib/commands/document_commands.h"
#include "ZelmoLib/commands/equipment_commands.h"
#include "ZelmoLib/commands/program_commands.h"
#include "ZelmoLib/commands/site_commands.h"
#include "ZelmoLib/guest/guest_room_document.h"
#include "ZelmoLib/link/link_config.h"
#include "ZelmoLib/link/rsa_key.h"
#include "ZelmoLib/link/zelmo_ws.h"
#include "ZelmoLib/timing.h"
#include "ZelmoPage/guest/guest_room_location_pages.h"
#include "ZelmoPage/guest/guest_room_settings_page.h"
#include "ZelmoPage/report_settings/report_settings_page.h"
#include "ZelmoPage/scenes/modify_scene_settings.h"
#include "ZelmoPage/scenes/scene_settings_page.h"
#include "ZelmoPage/settings/modify_user_page.h"
#include "ZelmoPage/settings/user_admin_page.h"
#include "ZelmoPage/shell/home_page.h"
#include "ZelmoPage/shell/login_page.h"
#include "ZelmoPage/shell/main_page.h"
#include "ZelmoPage/shell/password_page.h"
#include "ZelmoPage/shell/version_page.h"
#include "ZelmoWidget/kit/text_input.h"
#include "ZelmoWidget/settings/settings_parts.h"
#include "ZelmoWidget/scenes/operation_screen.h"
#include "fixtures/controller_entry.h"
#include "fixtures/controller_lists.h"
#include "fixtures/cut_proxy.h"
#include "fixtures/fake_controller.h"
#include "fixtures/scripted_rig.h"
#include "fixtures/simulated_site.h"
#include "frame_support.h"
#include "frozen_rig.h"
#include "root_view.h"
#include "settings_support.h"
#include "support/test_support.h"

namespace tst_frozen_saves {

using namespace zelmo;
using namespace zelmo::test;
using fixtures::Step;
using fixtures::Steps;
namespace bj = boost::json;
using namespace std::chrono_literals;

namespace {

QHostAddress address(int n) { return zelmo::test::loopbackAddress(163, n); }
int g_next = 2;

// The demo site behind a proxy that freezes mid-save, on this program's addresses.
struct FrozenRig : FreezingSite {
  FrozenRig() : FreezingSite(address(g_next), address(g_next + 1), QStringLiteral("02:00:00:5a:00:01")) { g_next += 2; }
};

// The scripted controller, for replies the site never gives.
struct ScriptRig : fixtures::ScriptedRig {
  ScriptRig() : ScriptedRig(address(g_next)) { g_next += 2; }
  bool start() {
    serve(fixtures::ControllerLists::sample());
    if (!logIn(QStringLiteral("Owner-Passw0rd!"), {1000, 700})) return false;
    const QString mac = QStringLiteral("02:00:00:5a:00:02");
    rsys().localSettings.ctrl[json::toStd(mac)] = bj::object{{"user", "owner"}};
    rsys().localSettings.selectedController = mac;
    return true;
  }
  // A word alone (in clear, or tagged as sealed without any sealed data) and then, a little
  // later, the controller's own answer.
  static Steps bareThen(const char* word, bool tagged, Step answer) {
    Step alone = tagged ? Step::raw(QStringLiteral(R"(["enc",null,["%1"]])").arg(QLatin1String(word)))
                        : Step::frame(bj::array{nullptr, nullptr, bj::array{word}});
    return Steps{std::move(alone), std::move(answer).after(std::chrono::milliseconds(300))};
  }
};

}  // namespace

}  // namespace tst_frozen_saves
Q_DECLARE_METATYPE(zelmo::OutcomeKind)
namespace tst_frozen_saves {

class TstFrozenSaves : public QObject {
  Q_OBJECT
 private Q_SLOTS:
  void initTestCase();
  void cleanup() { settle(); }

  void requestOutcomes_data();
  void requestOutcomes();
  void unknownInEveryFamily_data();
  void unknownInEveryFamily();
  void sceneAddedWhileFrozen();
  void accountAddedWhileFrozen();
  void guestLocationAddedWhileFrozen();
  void guestRoomsKeepTheStepsNotSent();
  void reportSettingsNameTheStepsSent();
  void bareCheckUpdateIsNoAnswer_data();
  void bareCheckUpdateIsNoAnswer();
  void barePasswordChangeIsRefused();
  void frozenRightAfterLogInIsNoticed_data();
  void frozenRightAfterLogInIsNoticed();

 private:
  std::unique_ptr<QTemporaryDir> m_env;
};

void TstFrozenSaves::initTestCase() {
  m_env = fixtures::SimulatedSite::prepareProcess("frozen-saves", address(1));
  QVERIFY(test::await(rsys().load()));
}

void TstFrozenSaves::requestOutcomes_data() {
  QTest::addColumn<QString>("outcome");
  QTest::addColumn<OutcomeKind>("kind");
  QTest::addColumn<QString>("word");
  QTest::newRow("answered") << "answered" << OutcomeKind::Answered << "";
  QTest::newRow("refused") << "refused" << OutcomeKind::Refused << "NG";
  QTest::newRow("word alone in clear") << "bare" << OutcomeKind::Refused << "NG";
  QTest::newRow("word alone tagged") << "bare tagged" << OutcomeKind::Refused << "NG";
  QTest::newRow("link closed while waiting") << "closed" << OutcomeKind::Unknown << "link_lost";
  QTest::newRow("not sent") << "not sent" << OutcomeKind::NotSent << "offline";
}

// The outcomes of a request, decided where the reply is awaited: the controller's answer, its
// refusal, no answer (the link goes while the request waits) or not sent at all. A word alone
// is no answer: the request takes the refusal that follows it.
void TstFrozenSaves::requestOutcomes() {
  QFETCH(QString, outcome);
  QFETCH(OutcomeKind, kind);
  QFETCH(QString, word);
  ScriptRig rig;
  QVERIFY(rig.start());
  Steps steps;
  // Taken: "OK", and the unit shows it.
  if (outcome == "answered")
    steps = Steps{Step::reply(bj::array{"op", bj::object{{"result", "OK"}}}),
                  Step::reply(bj::array{"cos", bj::object{{"p1", bj::object{{"stat", "on"}}}}})};
  if (outcome == "refused") steps = Steps{fixtures::Script::ng("op")};
  if (outcome.startsWith("bare"))
    steps = ScriptRig::bareThen("op", outcome.endsWith("tagged"), fixtures::Script::ng("op"));
  if (outcome == "closed") steps = Steps{Step::close()};
  rig.ctrl.script().on("op", steps);
  // Not sent at all is no unknown outcome: it failed before going out.
  if (outcome == "not sent") rig.conn->logout();
  const Sent sent = test::await(rig.conn->equipment().operate(QStringLiteral("p1"), bj::object{{"stat", "on"}}));
  QCOMPARE(sent.kind(), kind);
  QCOMPARE(sent.word(), word);
  QCOMPARE(rig.ctrl.count("op"), outcome == "not sent" ? 0 : 1);
}

using FamilyCall = std::function<QCoro::Task<OutcomeKind>(ZelmoController&)>;
}  // namespace tst_frozen_saves
Q_DECLARE_METATYPE(tst_frozen_saves::FamilyCall)
namespace tst_frozen_saves {

namespace {
template <class T>
QCoro::Task<OutcomeKind> kindOf(QCoro::Task<Outcome<T>> task) {
  co_return (co_await std::move(task)).kind();
}
}  // namespace

void TstFrozenSaves::unknownInEveryFamily_data() {
  QTest::addColumn<QString>("word");
  QTest::addColumn<FamilyCall>("call");
  QTest::newRow("equipment") << "op" << FamilyCall([](ZelmoController& c) {
    return kindOf(c.equipment().operate(QStringLiteral("p1"), bj::object{{"stat", "on"}}));
  });
  QTest::newRow("accounts") << "get_account_list"
                            << FamilyCall([](ZelmoController& c) { return kindOf(c.accounts().getAccountList()); });
  QTest::newRow("documents") << "read_json" << FamilyCall([](ZelmoController& c) {
    return kindOf(c.documents().readJsonFile(QStringLiteral("layout_list.json")));
  });
  QTest::newRow("programs") << "schedule" << FamilyCall([](ZelmoController& c) {
    return kindOf(c.programs().getScheduleSettings());
  });
  QTest::newRow("data") << "data" << FamilyCall([](ZelmoController& c) {
    return kindOf(c.data().readHistory(QDate(2026, 12, 15)));
  });
  QTest::newRow("billing") << "bill"
                           << FamilyCall([](ZelmoController& c) { return kindOf(c.billing().loadPriceInfo()); });
  QTest::newRow("sites") << "msm" << FamilyCall([](ZelmoController& c) {
    return kindOf(c.sites().deleteSite(QStringLiteral("s1")));
  });
}

// A request of any family that goes out and gets no answer reaches its caller as unknown,
// never as refused or as an empty answer.
void TstFrozenSaves::unknownInEveryFamily() {
  QFETCH(QString, word);
  QFETCH(FamilyCall, call);
  ScriptRig rig;
  rig.serve(fixtures::ControllerLists::sample(),
            bj::object{{"schedule", true}, {"history", true}, {"qor", true}, {"msm", true}});
  QVERIFY(rig.logIn(QStringLiteral("Owner-Passw0rd!"), {}));
  rig.ctrl.script().on(word, Steps{Step::close()});
  QCOMPARE(test::await(call(*rig.conn)), OutcomeKind::Unknown);
  QVERIFY(rig.ctrl.count(word) >= 1);
}

// A scene made while the controller froze: the editor finds it once the link is back and the
// second save changes it.
void TstFrozenSaves::sceneAddedWhileFrozen() {
  FrozenRig rig;
  QVERIFY(rig.start());
  ModifySceneSettingsPage* editor = rig.newSceneWithOneAction("Frozen evening");
  QVERIFY(editor);
  rig.freezeOn("scene");
  QVERIFY(clickNamed(editor, "save"));
  QVERIFY(rig.unknownThenReread(editor));
  QCOMPARE(rig.named("scenes", "Frozen evening"), 1);
  QVERIFY(!editor->isAddMode());
  QVERIFY(clickNamed(editor, "save"));
  QTRY_VERIFY(dialogShows(rig.root.get(), "succeed"));
  QVERIFY(answerDialog(rig.root.get()));
  QCOMPARE(rig.named("scenes", "Frozen evening"), 1);
}

// An account made while the controller froze: found by its name, and the second save
// changes it (a second "add_account" would be refused for the name).
void TstFrozenSaves::accountAddedWhileFrozen() {
  FrozenRig rig;
  QVERIFY(rig.start({600, 720}));
  auto* list = new UserAdminPage;
  rig.root->setScreen(list);
  QTRY_VERIFY(list->accountLoad.value() == settings::LoadState::Done);
  QVERIFY(clickWhenShown(list, "addAccount"));
  auto* editor = shownPage<ModifyUserPage>(rig.root.get());
  QVERIFY(editor && !editor->isEdit());
  QTest::keyClicks(editor->findChild<ZelmoTextInput*>("userNameInput")->editor(), "night_shift");
  QTest::keyClicks(editor->findChild<ZelmoTextInput*>("passwordInput")->editor(), "nightshift42");
  settle();
  QPointer<ModifyUserPage> first(editor);
  rig.freezeOn("add_account");
  QVERIFY(clickNamed(editor, "saveAction"));
  QVERIFY(rig.unknownThenReread(editor));
  QCOMPARE(rig.named("accounts", "night_shift"), 1);
  QVERIFY(first && first->isEdit());
  QVERIFY(clickNamed(editor, "saveAction"));
  QTRY_VERIFY(dialogShows(rig.root.get(), "succeed"));
  QVERIFY(answerDialog(rig.root.get()));
  QCOMPARE(rig.named("accounts", "night_shift"), 1);
}

// A guest-room location stored while the controller froze: the editor takes the document
// as stored and edits that location; the second save writes one location, not two.
void TstFrozenSaves::guestLocationAddedWhileFrozen() {
  FrozenRig rig;
  QVERIFY(rig.start());
  auto* page = new GuestRoomLocationSettingsPage;
  rig.root->setScreen(page);
  QTRY_VERIFY(page->load.value() == settings::LoadState::Done);
  QVERIFY(clickWhenShown(page, "addLocation"));
  settle();
  auto* editor = shownPage<ModifyGuestRoomLocationPage>(rig.root.get());
  QVERIFY(editor);
  QVERIFY(!editor->candidates.isEmpty());
  const QString room = editor->candidates.first();
  editor->name.set("Annex");
  editor->selection.set(SelectionMap{{room, true}});
  settle();
  rig.freezeOn("save_json");
  QVERIFY(clickNamed(editor, "saveLocation"));
  QVERIFY(rig.unknownThenReread(editor));
  const auto stored = [&rig] {
    const bj::value* doc = rig.section("documents").if_contains("guest_room_settings.json");
    return doc && doc->is_object() ? guest::locationNames(doc->as_object()) : QStringList();
  };
  QCOMPARE(stored().count("Annex"), 1);
  QCOMPARE(guest::locationNames(page->document).count("Annex"), 1);
  QVERIFY(clickNamed(editor, "saveLocation"));
  QTRY_VERIFY(dialogShows(rig.root.get(), "succeed"));
  QVERIFY(answerDialog(rig.root.get()));
  QCOMPARE(stored().count("Annex"), 1);
}

// The guest rooms go out as one deletion per removed room and then the document; the
// controller froze on the first deletion. The page says the change may have been applied and
// names the deletion that went out; once the link is back it reads what the controller holds
// but keeps what never went out (the second removal and the icon chosen), and the next save
// sends it.
void TstFrozenSaves::guestRoomsKeepTheStepsNotSent() {
  FrozenRig rig;
  QVERIFY(rig.start());
  const auto units = [&rig] { return rig.section("unit_manage")["units"].as_object(); };
  const auto stored = [&rig] {
    const bj::value* doc = rig.section("documents").if_contains("guest_room_settings.json");
    return doc && doc->is_object() ? doc->as_object() : bj::object{};
  };
  auto* page = new GuestRoomSettingsPage;
  rig.root->setScreen(page);
  QTRY_VERIFY(page->load.value() == settings::LoadState::Done);
  QTRY_VERIFY(page->list());
  const QStringList rooms = page->rooms();
  QVERIFY(rooms.size() >= 3);
  const QString first = rooms.at(rooms.size() - 2);
  const QString second = rooms.last();
  const QString iconed = rooms.first();
  const QString icon = guest::storedIcon(stored(), iconed) == "Suite.png" ? "Twin.png" : "Suite.png";
  page->chooseIcon(iconed);
  settle();
  auto* chooser = visibleChild<settings::IconChooser>(rig.root.get());
  QVERIFY(chooser);
  page->iconChoice.set(icon);
  settle();
  Navigator::of(page)->pop(chooser);
  settle();
  for (const QString& unit : {first, second}) {
    launch(page->removeRoom(unit));
    QTRY_VERIFY(deleteAsked(rig.root.get()));
    QVERIFY(answerDialog(rig.root.get()));
  }
  QCOMPARE(page->removed, QStringList({first, second}));
  rig.freezeOn("unit_manage");
  launch(page->save());
  QTRY_VERIFY(dialogShows(rig.root.get(), "conf_save"));
  QVERIFY(answerDialog(rig.root.get()));
  QVERIFY(waitUntil([&] { return dialogShows(rig.root.get(), "save_unknown"); }));
  const QString text = dialogText(rig.root.get());
  const QString deleteWord = rsys().getWord("delete");
  QVERIFY2(text.contains(deleteWord + " " + first), qPrintable(text));
  QVERIFY2(!text.contains(deleteWord + " " + second), qPrintable(text));
  QVERIFY2(!text.contains(rsys().getWord("guest_rooms")), qPrintable(text));
  QVERIFY(!dialogShows(rig.root.get(), "set_fail"));
  QVERIFY(answerDialog(rig.root.get()));
  QVERIFY(rig.loggedInAgain());
  QVERIFY(waitUntil([&] { return !page->saveUnsure.value(); }));
  settle();
  // The first deletion was carried out; nothing after it was sent.
  QVERIFY(!units().contains(json::toStd(first)));
  QVERIFY(units().contains(json::toStd(second)));
  QVERIFY(guest::storedIcon(stored(), iconed) != icon);
  // What never went out is still entered.
  QCOMPARE(page->removed, QStringList{second});
  QCOMPARE(guest::storedIcon(page->document, iconed), icon);
  QVERIFY(!page->rooms().contains(first));
  QVERIFY(page->hasUnsavedChanges());
  launch(page->save());
  QTRY_VERIFY(dialogShows(rig.root.get(), "conf_save"));
  QVERIFY(answerDialog(rig.root.get()));
  QTRY_VERIFY(dialogShows(rig.root.get(), "succeed"));
  QVERIFY(!units().contains(json::toStd(second)));
  QCOMPARE(guest::storedIcon(stored(), iconed), icon);
  for (const QString& unit : {first, second})
    QVERIFY(!json::writeQ(stored()).contains(QStringLiteral("\"%1\"").arg(unit)));
}

// The report settings go out in five saves; the controller froze on the second. The page
// names the two that went out, reads everything again but keeps the entries of the parts
// that never went out, and the next save goes out whole.
void TstFrozenSaves::reportSettingsNameTheStepsSent() {
  FrozenRig rig;
  QVERIFY(rig.start());
  auto* page = new ReportSettingsPage;
  rig.root->setScreen(page);
  QVERIFY(waitUntil([&] { return !page->loadsRunning(); }));
  settle();
  QVERIFY(page->offers("qor") || page->offers("qor_billing"));
  // A change of a part that never goes out: the reread keeps it as the user left it.
  const bool recycled = !page->recycledWater.value();
  page->recycledWater.set(recycled);
  settle();
  rig.freezeOn("bill", 1);
  launch(page->save());
  QVERIFY(waitUntil([&] { return dialogShows(rig.root.get(), "save_unknown"); }));
  const QString text = dialogText(rig.root.get());
  QVERIFY2(text.contains(rsys().getWord("tenant_settings")) && text.contains(rsys().getWord("owner_settings")),
           qPrintable(text));
  QVERIFY2(!text.contains(rsys().getWord("unit_price_settings")), qPrintable(text));
  QVERIFY(answerDialog(rig.root.get()));
  QVERIFY(waitUntil([&] { return rig.conn->loginStatus().value() == QLatin1String("login"); }));
  QVERIFY(waitUntil([&] { return !page->saveUnsure.value(); }));
  QVERIFY(!page->loadsRunning());
  settle();
  QCOMPARE(page->recycledWater.value(), recycled);
  QVERIFY(json::isTrue(*json::getObject(page->settings(), "categories"), "is_recycled_water_enabled") == recycled);
  QVERIFY(page->hasUnsavedChanges());
  // The parts that went out were sent as the controller holds them: none is named replaced.
  QVERIFY2(!dialogShows(rig.root.get(), "reread_replaced"), qPrintable(dialogText(rig.root.get())));
  launch(page->save());
  QTRY_VERIFY(dialogShows(rig.root.get(), "succeed"));
}

void TstFrozenSaves::bareCheckUpdateIsNoAnswer_data() {
  QTest::addColumn<bool>("tagged");
  QTest::newRow("in clear") << false;
  QTest::newRow("tagged as sealed") << true;
}

// A word alone in place of the answer to "check_update" is no answer: the controller's sealed
// refusal that follows it decides, and means the software is up to date.
void TstFrozenSaves::bareCheckUpdateIsNoAnswer() {
  QFETCH(bool, tagged);
  ScriptRig rig;
  QVERIFY(rig.start());
  rig.ctrl.script().on("check_update",
                       ScriptRig::bareThen("check_update", tagged, fixtures::Script::ng("check_update")));
  auto* page = new VersionInfoPage;
  rig.root->navigator()->pushRoute(page);
  settle();
  launch(page->_checkIsLatest());
  QTRY_VERIFY(page->messageShown.value());
  QCOMPARE(page->messageWord.value(), QString("no_new_update"));
}

// A word alone in place of the answer to "change_passwd" is no answer: the refusal that
// follows it is the change's outcome, said as the refusal, never as done.
void TstFrozenSaves::barePasswordChangeIsRefused() {
  ScriptRig rig;
  QVERIFY(rig.start());
  rig.ctrl.script().on(
      "change_passwd",
      ScriptRig::bareThen("change_passwd", true,
                          Step::reply(bj::array{"change_passwd", bj::object{{"result", "ng_passwd"}}})));
  auto* page = new PasswordPage;
  rig.root->navigator()->pushRoute(page);
  settle();
  page->newPassword.set("Night-Shift42");
  page->confirmation.set("Night-Shift42");
  launch(page->save());
  QTRY_VERIFY(dialogShows(rig.root.get(), "conf_save"));
  QVERIFY(answerDialog(rig.root.get()));
  QTRY_COMPARE(page->errorWord.value(), QString("wrong_passwd"));
  QVERIFY(!dialogShows(rig.root.get(), "save_unknown"));
  QVERIFY(!dialogShows(rig.root.get(), "succeed"));
  QCOMPARE(rig.ctrl.count("change_passwd"), 1);
}

void TstFrozenSaves::frozenRightAfterLogInIsNoticed_data() {
  QTest::addColumn<QString>("word");
  QTest::addColumn<int>("skip");
  // The controller freezes once it has handled the (skip + 1)-th request of `word`: while the
  // lists load, while the login page reads what the main page needs, and (no word) once the
  // home page shows.
  QTest::newRow("point list") << "mplist" << 0;
  QTest::newRow("groups") << "group" << 0;
  QTest::newRow("scenes") << "scene" << 0;
  QTest::newRow("air-quality rooms") << "read_json" << 0;
  QTest::newRow("favourites") << "get_favorite" << 0;
  QTest::newRow("layout list") << "read_json" << 1;
  QTest::newRow("layout background") << "load_image" << 0;
  QTest::newRow("home page shown") << "" << 0;
}

// A controller that freezes right after the log-in through the login page: the link it held is
// given up within the keep-alive's time whatever the application was waiting for, and a home
// page that shows then or later marks the link as lost, never its values as live.
void TstFrozenSaves::frozenRightAfterLogInIsNoticed() {
  QFETCH(QString, word);
  QFETCH(int, skip);
  FrozenRig rig;
  QVERIFY(rig.serve());
  for (const auto& [mac, name] : rsys().controllerList()) await(rsys().deleteController(mac));
  QVERIFY(await(rsys().updateControllerInfo(
      fixtures::controllerEntry(rig.site.sim().server().identity(), rig.proxyAt.toString()))));
  rig.root = shownRoot({1280, 720});
  rig.root->setScreen(new LoginPage);
  LoginPage* login = nullptr;
  QVERIFY(waitUntil([&] { return (login = topPage<LoginPage>(rig.root.get())) != nullptr; }));
  auto* user = login->findChild<ZelmoTextInput*>(QStringLiteral("user"));
  auto* passwd = login->findChild<ZelmoTextInput*>(QStringLiteral("passwd"));
  QVERIFY(user && passwd);
  user->editor()->setText(fixtures::SimulatedSite::kAdmin);
  passwd->editor()->setText(fixtures::SimulatedSite::kAdminPassword);
  login->terms.set(true);
  settle();
  if (!word.isEmpty()) rig.freezeOn(word, skip);
  // The time the proxy is cut, and the link that was active then.
  QElapsedTimer sinceCut;
  QPointer<ZelmoWs> frozenLink;
  auto home = [&]() -> HomePage* {
    auto* main = topPage<MainPage>(rig.root.get());
    return main ? main->findChild<HomePage*>() : nullptr;
  };
  // The disconnected mark on the login page's waiting screen, while it shows.
  auto waitingMark = [&]() -> QWidget* {
    for (auto* mark : rig.root->findChildren<QWidget*>(QStringLiteral("disconnectedMark"))) {
      const Route* route = Route::of(mark);
      if (mark->isVisible() && route && route->kind() == Route::Kind::Modal) return mark;
    }
    return nullptr;
  };
  QTest::keyClick(passwd->editor(), Qt::Key_Return);
  if (word.isEmpty()) {
    QVERIFY(waitUntil([&] { return home() && home()->isVisible(); }));
    settle();
    QVERIFY(!home()->isDisconnected);
    rig.freezeOn(QString());
  } else {
    QVERIFY(waitUntil([&] { return rig.proxy.isCut(); }));
    // The link is not lost yet: the waiting screen shows the log-in under way, unmarked.
    QVERIFY(!waitingMark());
  }
  sinceCut.start();
  rig.conn = rsys().currentShared();
  ZelmoController* conn = rig.conn.get();
  QVERIFY(conn);
  frozenLink = conn->activeLink();
  QVERIFY(frozenLink);
  const bool listsLoaded = conn->loginStatus().value() == QLatin1String("login");
  // Given up: the connection records the loss of the link it counted on as it leaves the lists'
  // loading or the logged-in state for a new attempt (a record that a later logout clears, so
  // the change is kept as it comes). Within the wait only the keep-alive can end the frozen
  // link: the reply and list time-outs are far longer.
  QVERIFY(Timing::current().replyTimeout > std::chrono::milliseconds(2 * kWaitMs));
  bool givenUp = conn->linkLost().value();
  QObject watch;
  QObject::connect(&conn->linkLost(), &ObservableBase::changed, &watch,
                   [&] { givenUp = givenUp || conn->linkLost().value(); });
  QVERIFY2(waitUntil([&] { return givenUp; }), qPrintable(QStringLiteral("%1 ms").arg(sinceCut.elapsed())));
  QVERIFY(!frozenLink || conn->activeLink() != frozenLink.data());
  QVERIFY(conn->loginStatus().value() != QLatin1String("login"));
  if (listsLoaded) {
    // The reads the login page waited for end with the link: the home page shows, marked.
    QVERIFY(waitUntil([&] { return home() && home()->isVisible(); }));
    settle();
    QVERIFY(home()->isDisconnected);
    auto* mark = home()->findChild<QWidget*>(QStringLiteral("disconnected"));
    QVERIFY(mark && mark->isVisible());
  } else {
    // The lists never came: the login page goes on waiting for them on new links, and its
    // waiting screen marks the loss as soon as it is noticed, not once the attempts are spent.
    QVERIFY(topPage<LoginPage>(rig.root.get()));
    QVERIFY(!home());
    // The connection's state when the mark first shows: still trying.
    QString stateAtMark;
    QVERIFY2(waitUntil([&] {
               if (!waitingMark()) return false;
               stateAtMark = conn->loginStatus().value();
               return true;
             }),
             qPrintable(QStringLiteral("%1 ms: the waiting screen shows no mark").arg(sinceCut.elapsed())));
    QCOMPARE(stateAtMark, QStringLiteral("waiting"));
    auto* said = waitingMark()->findChild<QLabel*>(QStringLiteral("linkStatus"));
    QVERIFY(said);
    QCOMPARE(said->text(), rsys().getWord(QStringLiteral("link_reconnecting")));
    // The mark stands clear of the login form under the screen: it hides none of its texts,
    // fields or buttons.
    settle();
    const QRect markAt(waitingMark()->mapTo(rig.root.get(), QPoint()), waitingMark()->size());
    for (auto* w : login->findChildren<QWidget*>()) {
      if (!w->isVisible() ||
          (!qobject_cast<QLabel*>(w) && !qobject_cast<QLineEdit*>(w) && !qobject_cast<QAbstractButton*>(w)))
        continue;
      const QRect at(w->mapTo(rig.root.get(), QPoint()), w->size());
      QVERIFY2(!markAt.intersects(at),
               qPrintable(QStringLiteral("the mark covers %1 \"%2\"")
                              .arg(QString::fromLatin1(w->metaObject()->className()), w->objectName())));
    }
    // The controller answers again: a later attempt loads the lists, the home page shows them
    // live and the mark is gone with the waiting screen.
    rig.proxy.restore();
    rig.shortKeepAlive.reset();
    QVERIFY(waitUntil([&] { return home() && home()->isVisible(); }));
    settle();
    QVERIFY(!home()->isDisconnected);
    QVERIFY(!waitingMark());
  }
}

ZELMO_TEST_MAIN(TstFrozenSaves)

}  // namespace tst_frozen_saves

#include "tst_frozen_saves.moc"
