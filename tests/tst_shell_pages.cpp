// The pages before the main page, driven as a user drives them, against fake controllers
// and a discovery responder on 127.B.12.N: first start, login outcomes, switching and
// removing controllers, the QR pages and the route stack.
#include "support/test_main.h"
#include <QDateTime>
#include <QFileInfo>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QSettings>

#include "ZelmoLib/connection/zelmo_controller.h"
#include "ZelmoPage/shell/delete_controller_page.h"
#include "ZelmoPage/shell/login_page.h"
#include "ZelmoPage/shell/main_page.h"
#include "ZelmoPage/shell/qr_pages.h"
#include "ZelmoPage/shell/register_controller_page.h"
#include "ZelmoPage/shell/select_language_page.h"
#include "ZelmoPage/shell/terms_condition_page.h"
#include "ZelmoWidget/equipment/value_icon.h"
#include "ZelmoWidget/kit/app_bar.h"
#include "ZelmoWidget/kit/buttons.h"
#include "ZelmoWidget/kit/lists.h"
#include "ZelmoWidget/kit/popup_menu.h"
#include "ZelmoWidget/kit/qr_web_view.h"
#include "ZelmoWidget/kit/radio.h"
#include "ZelmoWidget/kit/text_input.h"
#include "fixtures/discovery_responder.h"
#include "a11y_audit.h"
#include "kit_support.h"
#include "start_page.h"
#include "support/loopback.h"
#include "support/timing_scope.h"
#include "tst_shell_rig.h"
#include "web_pages.h"
#include "zelmo_startup.h"

namespace tst_shell_pages {

using namespace zelmo;
using namespace zelmo::test;
namespace bj = boost::json;
using fixtures::FakeController;
using fixtures::Step;
using fixtures::Steps;

namespace {

// Addresses: discovery socket 1, responder 2, controllers from 10 on.
constexpr int kResponder = 2;

// A missing entry reads as an empty string, so it fails a comparison with a language code.
QString storedLanguage() {
  QSettings s(qEnvironmentVariable("ZELMO_SETTINGS_FILE"), QSettings::IniFormat);
  return s.value(QStringLiteral("LANG")).toString();
}

// Types over whatever the fields hold, ticks the terms and presses the login button. Typing an
// empty user name sends no key, so Backspace has to delete the selected text. The password has no
// such step: an empty one leaves the field as it was. The terms box is clicked only while
// unticked, because a second click would take the consent back.
void login(LoginPage* page, const QString& user, const QString& passwd) {
  auto* u = field(page, "user");
  auto* p = field(page, "passwd");
  u->selectAll();
  QTest::keyClicks(u, user.isEmpty() ? QString() : user);
  if (user.isEmpty()) QTest::keyClick(u, Qt::Key_Backspace);
  p->selectAll();
  QTest::keyClicks(p, passwd);
  settle();
  if (!page->terms.value()) click(page->findChild<QAbstractButton*>("checkBox"));
  settle();
  click(page->findChild<ZelmoButton*>("login"));
}

// The label exists while it is hidden too, so callers ask whether it is visible and not whether it
// was found.
QLabel* failureLine(LoginPage* page) { return page->findChild<QLabel*>("failureLine"); }

// True while something modal lies on the route stack, be it a sheet, a question or the waiting
// screen. The tests use it both to see that such a layer has opened and that it has gone again.
bool hasModal(RootView* root) {
  for (const auto& r : root->navigator()->routes())
    if (r && r->kind() == Route::Kind::Modal) return true;
  return false;
}

}  // namespace

// The cases share one process and its settings. Each builds its own root window and, where a login
// is needed, a fake controller on its own MAC. It then works the page through its widgets, found
// by object name, and checks what the user sees, what was stored and what the controller received.
class TstShellPages : public QObject {
  Q_OBJECT
 private Q_SLOTS:
  void initTestCase();
  void init();

  void firstPageChoice_data();
  void firstPageChoice();
  void firstStartReachesTheMainPage();
  void refusedLoginShowsTheReasonAndKeepsThePassword_data();
  void refusedLoginShowsTheReasonAndKeepsThePassword();
  void silentControllerEndsTheWait_data();
  void silentControllerEndsTheWait();
  void termsGateTheLogin();
  void switchingControllersSwapsNameAndPassword();
  void removalLeadsBackByWhatIsLeft_data();
  void removalLeadsBackByWhatIsLeft();
  void registrationOffersBackOnlyWithAController();
  void emptySearchSaysNothingFound();
  void registrationLayoutSwitchesAbove680();
  void registrationCardsAreControllerCards_data();
  void registrationCardsAreControllerCards();
  void registrationLongNameScrolls();
  void qrScanReadsTheDownloadsFolder_data();
  void qrScanReadsTheDownloadsFolder();
  void qrCodeCarriesTheControllerInformation();
  void pagesDoNotPileUp();
  void oldLayoutsReachTheMainPageConverted();
  void languageListAppliesAtOnce_data();
  void languageListAppliesAtOnce();
  void languagePageSpeaksTheNewLanguage();
  void legalTextsInEveryLanguage_data();
  void legalTextsInEveryLanguage();
  void termsScrollByDragging();

 private:
  std::unique_ptr<QTemporaryDir> m_env;
};

void TstShellPages::initTestCase() {
  // Takes the responder's number, so a search started from a page reaches the DiscoveryResponder
  // that a case sets up at that address.
  m_env = shellEnvironment(QStringLiteral("shell-pages"), kResponder);
  loadSettings();
}

// The controllers, the consent and the logout reason live in the shared state and outlast a case.
// The language is not reset here, so a case that changes it has to set English again at its end.
void TstShellPages::init() {
  forgetControllers();
  rsys().setTermsAndConditions(false);
  rsys().logoutReason.set(QString());
  settle();
}

// A null string stands for "not stored" and an empty one for "stored but empty". The language is
// looked at first: without one, even a known controller leads to the language page. A cleared
// selection counts like none.
void TstShellPages::firstPageChoice_data() {
  QTest::addColumn<QString>("language");
  QTest::addColumn<QString>("selected");
  QTest::addColumn<int>("page");
  using F = ZelmoStartup::FirstPage;
  QTest::newRow("first start") << QString() << QString() << int(F::SelectLanguage);
  QTest::newRow("no language, a controller") << QString() << "02:00" << int(F::SelectLanguage);
  QTest::newRow("language, none selected") << "EN" << QString() << int(F::RegisterController);
  QTest::newRow("language, selection cleared") << "EN"
                                               << "" << int(F::RegisterController);
  QTest::newRow("language and controller") << "JP"
                                           << "02:00" << int(F::Login);
}

void TstShellPages::firstPageChoice() {
  QFETCH(QString, language);
  QFETCH(QString, selected);
  QFETCH(int, page);
  // Tests for null and not for empty, so that the "selection cleared" row really passes an empty
  // string instead of no value.
  const std::optional<QString> lang = language.isNull() ? std::nullopt : std::optional(language);
  const std::optional<QString> sel = selected.isNull() ? std::nullopt : std::optional(selected);
  QCOMPARE(int(ZelmoStartup::firstPage(lang, sel)), page);
}

// Walks the whole way in one case, since each page is opened by the one before it: language,
// search, registration, login, main page. On the way it checks what each step leaves behind, such
// as the stored language, the selected controller and the consent.
void TstShellPages::firstStartReachesTheMainPage() {
  FakeController ctrl(shellLoopback(10));
  ctrl.identity().mac = QStringLiteral("02:00:00:12:00:0a");
  serveLogin(ctrl);
  QVERIFY(ctrl.listen());
  fixtures::DiscoveryResponder responder(shellLoopback(kResponder));
  QVERIFY(responder.listen());
  // The responder hands out this answer to a search; the login later goes to the fake controller
  // itself.
  responder.addAnswer(ctrl.address(), ctrl.discoveryAnswer());

  // Both holders of the language have to be emptied, or the start page would find one and skip the
  // language page.
  rsys().localSettings.language.reset();
  displayLocale().language.reset();
  auto root = shownRoot({1000, 700});
  root->setScreen(new StartPage);
  auto* langPage = waitForPage<SelectLanguagePage>(root.get());
  QVERIFY(langPage);
  QCOMPARE(storedLanguage(), QString("EN"));  // the preselected language is stored at once
  Route* menu = langPage->selector()->openMenu();
  QVERIFY(menu);
  menu->close(QVariant(QStringLiteral("JP")));  // the entry the user picks
  settle();
  QCOMPARE(langPage->selector()->shownText(), QString::fromUtf8("日本語"));
  QCOMPARE(storedLanguage(), QString("JP"));
  // Compared with the word table after the switch, so the button has to have changed to the new
  // language by itself.
  QCOMPARE(langPage->nextButton()->text(), rsys().getWord("next"));
  click(langPage->nextButton());

  auto* reg = waitForPage<RegisterControllerPage>(root.get());
  // With no controller registered there is no login page to go back to.
  QVERIFY(!reg->findChild<QAbstractButton*>("backButton"));
  click(reg->findChild<QAbstractButton*>("ctrl_search"));
  QTRY_VERIFY(!reg->found.value().empty());
  settle();
  QVERIFY(!hasModal(root.get()));  // the waiting screen has gone
  // The tile carries the controller's MAC as its object name.
  auto* tile = reg->findChild<RadioTile*>(ctrl.identity().mac);
  QVERIFY(tile && tile->look() == RadioTile::Look::Raised);
  click(tile);
  settle();
  QCOMPARE(tile->look(), RadioTile::Look::Selected);
  click(reg->findChild<ZelmoButton*>("select"));

  auto* loginPage = waitForPage<LoginPage>(root.get());
  QCOMPARE(rsys().selectedController().value_or(QString()), ctrl.identity().mac);
  login(loginPage, QStringLiteral("owner"), QStringLiteral("Shell-Passw0rd!"));
  auto* main = waitForPage<MainPage>(root.get());
  QVERIFY(main);
  // The pages replaced each other, so nothing is left under the main page to go back to.
  QCOMPARE(root->navigator()->routes().size(), size_t(1));
  QVERIFY(ctrl.count("login") >= 1);
  QVERIFY(ctrl.count("get_favorite") >= 1);
  QVERIFY(rsys().getTermsAndConditions());
  // init() leaves the language alone, so the Japanese picked above is undone here for the cases
  // that follow.
  rsys().setLang(QStringLiteral("EN"));
  rsys().current()->logout();
}

// The controller's result word is also the key of the text shown. The last row uses a word the
// table does not know, and the line then has to show whatever getWord() makes of it.
void TstShellPages::refusedLoginShowsTheReasonAndKeepsThePassword_data() {
  QTest::addColumn<QString>("result");
  QTest::newRow("wrong password") << "ng_passwd";
  QTest::newRow("unknown account") << "no_acname";
  QTest::newRow("word the table lacks") << "locked_out";
}

void TstShellPages::refusedLoginShowsTheReasonAndKeepsThePassword() {
  QFETCH(QString, result);
  FakeController ctrl(shellLoopback(16));
  ctrl.identity().mac = QStringLiteral("02:00:00:12:00:10");
  serveLogin(ctrl);
  // Set after serveLogin, so this answer takes the place of the successful one.
  ctrl.script().on("login", Steps{Step::reply({"login", bj::object{{"result", json::fromQ(result)}}})});
  QVERIFY(ctrl.listen());
  QVERIFY(test::await(rsys().updateControllerInfo(fixtures::controllerEntry(ctrl))));

  auto root = shownRoot();
  root->setScreen(new LoginPage);
  auto* page = waitForPage<LoginPage>(root.get());
  // Kept only when asked for.
  click(page->findChild<QAbstractButton*>("rememberPassword"));
  // Two attempts show that the page can be used again after a refusal. They use the passwords
  // "wrong-0" and "wrong-1", so the value read back below also proves that the later one has
  // replaced the earlier.
  for (int attempt = 0; attempt < 2; ++attempt) {
    login(page, QStringLiteral("owner"), QStringLiteral("wrong-") + QString::number(attempt));
    QTRY_VERIFY(failureLine(page)->isVisible());
    QCOMPARE(failureLine(page)->text(), rsys().getWord(result));
    // The waiting screen has to be gone, or it would cover the reason.
    QVERIFY(!hasModal(root.get()));
  }
  // The password of the failed attempt is stored with the controller and comes back.
  const bj::object* entry = rsys().localSettings.selectedEntry();
  QCOMPARE(json::stringOr(*entry, "passwd"), QString("wrong-1"));
  // The password is looked up a second time in the credential store, under the entry belonging to
  // the controller's MAC, because the settings entry alone would not show that it was kept there.
  const auto stored =
      test::await(rsys().localSettings.credentials().read(CredentialStore::passwordEntry(ctrl.identity().mac)));
  QCOMPARE(stored.value_or(QString()), QString("wrong-1"));
  root->setScreen(new LoginPage);
  page = waitForPage<LoginPage>(root.get());
  QCOMPARE(field(page, "passwd")->text(), QString("wrong-1"));
  QCOMPARE(field(page, "passwd")->echoMode(), QLineEdit::Password);
  QVERIFY(!page->findChild<ZelmoTextInput*>("passwd")->eyeOffered());  // a stored password stays hidden
  // A failure belongs to the page it happened on; the new page starts without it.
  QVERIFY(!failureLine(page)->isVisible());
}

void TstShellPages::silentControllerEndsTheWait_data() {
  QTest::addColumn<QString>("silentOn");
  QTest::newRow("no connection accepted") << "connect";
  QTest::newRow("layouts never answered") << "read_json";
}

// The two rows stall at different depths. Without a connection the login fails and the user stays
// on the login page with a reason. With a login that succeeds and a document that does not come,
// the user still gets to the main page. In both, the waiting screen must not stay.
void TstShellPages::silentControllerEndsTheWait() {
  using namespace std::chrono_literals;
  QFETCH(QString, silentOn);
  FakeController ctrl(shellLoopback(12));
  ctrl.identity().mac = QStringLiteral("02:00:00:12:00:0c");
  serveLogin(ctrl);
  QVERIFY(ctrl.listen());
  // Listening goes on in both rows. In the second, the empty list of steps means that read_json is
  // received and gets no reply.
  if (silentOn == "connect")
    ctrl.setAccepting(false);
  else
    ctrl.script().on("read_json", Steps{});
  QVERIFY(test::await(rsys().updateControllerInfo(fixtures::controllerEntry(ctrl))));
  // Short only for what goes unanswered: the openings, or the layouts' read.
  test::TimingScope shorter;
  if (silentOn == "connect")
    shorter->connectTimeout = 500ms;
  else
    shorter->replyTimeout = 2000ms;

  auto root = shownRoot();
  root->setScreen(new LoginPage);
  auto* page = waitForPage<LoginPage>(root.get());
  login(page, QStringLiteral("owner"), QStringLiteral("pw"));
  // The waiting screen has to be seen first; otherwise the later check that it is gone could pass
  // before the login had even begun.
  QTRY_VERIFY(hasModal(root.get()));
  if (silentOn == "connect") {
    QTRY_VERIFY_WITH_TIMEOUT(failureLine(page)->isVisible(), ZELMO_TEST_WAIT_MS);
    QCOMPARE(failureLine(page)->text(), rsys().getWord("connection_timeout"));
    QTRY_VERIFY(!hasModal(root.get()));
    // The same page object as before, so what the user typed is still there.
    QCOMPARE(topPage<LoginPage>(root.get()), page);
  } else {
    // The documents are not essential: the main page opens without them.
    QVERIFY(waitForPage<MainPage>(root.get(), 15000));
    QVERIFY(!hasModal(root.get()));
    rsys().current()->logout();
  }
}

// Without consent neither way of logging in may work, be it Return in the password field or the
// button. After the box is ticked, Return alone is enough.
void TstShellPages::termsGateTheLogin() {
  FakeController ctrl(shellLoopback(13));
  ctrl.identity().mac = QStringLiteral("02:00:00:12:00:0d");
  serveLogin(ctrl);
  QVERIFY(ctrl.listen());
  QVERIFY(test::await(rsys().updateControllerInfo(fixtures::controllerEntry(ctrl))));
  auto root = shownRoot();
  root->setScreen(new LoginPage);
  auto* page = waitForPage<LoginPage>(root.get());
  auto* button = page->findChild<ZelmoButton*>("login");
  QVERIFY(button->isInert());
  auto* pw = field(page, "passwd");
  QTest::keyClicks(pw, "pw");
  QTest::keyClick(pw, Qt::Key_Return);
  click(button);
  settle();
  // Asked of the controller and not of the page: no connection was opened at all.
  QCOMPARE(ctrl.totalSessions(), 0);
  // An earlier case may have left its connection as the current one, so the check is that it does
  // not belong to this controller.
  QVERIFY(!rsys().current() || rsys().current()->identity().macaddr != ctrl.identity().mac);

  click(page->findChild<QAbstractButton*>("checkBox"));
  settle();
  QVERIFY(rsys().getTermsAndConditions());
  QVERIFY(!page->findChild<ZelmoButton*>("login")->isInert());
  QSettings s(qEnvironmentVariable("ZELMO_SETTINGS_FILE"), QSettings::IniFormat);
  QVERIFY(s.value("TERMANDCOND").toBool());

  // The terms page opens over the login page and leaves the box as it was.
  click(page->findChild<QAbstractButton*>("termsLink"));
  auto* terms = waitForPage<TermsConditionPage>(root.get());
  // The terms page lies on top of the login page, unlike the pages that replace each other, so
  // there are two routes.
  QCOMPARE(root->navigator()->routes().size(), size_t(2));
  click(terms->findChild<QAbstractButton*>("routeBackButton"));
  // The very same login page comes back, with its consent and its password untouched.
  QCOMPARE(waitForPage<LoginPage>(root.get()), page);
  QVERIFY(page->terms.value());

  // The clicks on the link and the back button may have moved the focus, so the field gets it back
  // before the key.
  field(page, "passwd")->setFocus();
  QTest::keyClick(field(page, "passwd"), Qt::Key_Return);
  QVERIFY(waitForPage<MainPage>(root.get()));
  rsys().current()->logout();
}

// The order of the calls matters. Login data goes to the controller updated last, so "bob" belongs
// to B and "alice" to A, and A ends up selected. Nothing listens at the two addresses; the case
// stays on the login page and does not log in.
void TstShellPages::switchingControllersSwapsNameAndPassword() {
  bj::object a{{"macaddr", "02:00:00:12:00:a1"},
               {"ipaddr", json::fromQ(loopbackHost(12, 90))},
               {"name", "A"},
               {"model", "alder"}};
  bj::object b{{"macaddr", "02:00:00:12:00:b2"},
               {"ipaddr", json::fromQ(loopbackHost(12, 91))},
               {"name", "B"},
               {"model", "alder"}};
  QVERIFY(test::await(rsys().updateControllerInfo(b)));
  QVERIFY(test::await(rsys().updateLoginInfo("bob", "pw-b")));
  QVERIFY(test::await(rsys().updateControllerInfo(a)));
  QVERIFY(test::await(rsys().updateLoginInfo("alice", "pw-a")));

  auto root = shownRoot();
  root->setScreen(new LoginPage);
  auto* page = waitForPage<LoginPage>(root.get());
  QCOMPARE(field(page, "user")->text(), QString("alice"));
  QCOMPARE(field(page, "passwd")->text(), QString("pw-a"));
  QTest::keyClicks(field(page, "user"), "2");  // typed for A, stored when leaving it
  settle();

  click(page->findChild<QAbstractButton*>("controllerChooser"));
  settle();
  auto* list = root->findChild<SelectableList*>("controllerList");
  QVERIFY(list);
  QCOMPARE(list->markedRow(), 1);  // B was registered first
  // The list keeps the order of registration, so row 0 is B and row 1 is A.
  tapRow(list, 0);
  QTRY_COMPARE(field(page, "user")->text(), QString("bob"));
  QCOMPARE(field(page, "passwd")->text(), QString("pw-b"));
  QVERIFY(hasModal(root.get()));  // picking does not close the sheet
  QCOMPARE(rsys().selectedController().value_or(QString()), QString("02:00:00:12:00:b2"));
  // "alice" with the typed "2" was saved to A when the user moved to B, although no login took
  // place.
  QCOMPARE(json::stringOr(rsys().localSettings.ctrl.at("02:00:00:12:00:a1").as_object(), "user"), QString("alice2"));

  tapRow(list, 1);
  // Coming back fills in the saved name, which shows that the fields are read from the settings
  // again on each switch.
  QTRY_COMPARE(field(page, "user")->text(), QString("alice2"));
  QCOMPARE(field(page, "passwd")->text(), QString("pw-a"));
}

void TstShellPages::removalLeadsBackByWhatIsLeft_data() {
  QTest::addColumn<bool>("removeAll");
  QTest::newRow("one of two removed") << false;
  QTest::newRow("all removed") << true;
}

// Goes from the login page's sheet to the delete page, refuses one removal, confirms the next and
// leaves by the back arrow. Where the arrow leads depends on what is left: with "first" still
// registered it is the login page, with nothing left the registration page as on a first start.
void TstShellPages::removalLeadsBackByWhatIsLeft() {
  QFETCH(bool, removeAll);
  QVERIFY(test::await(rsys().updateControllerInfo({{"macaddr", "02:00:00:12:00:c1"}, {"name", "first"}})));
  QVERIFY(test::await(rsys().updateControllerInfo({{"macaddr", "02:00:00:12:00:c2"}, {"name", "second"}})));
  auto root = shownRoot();
  root->setScreen(new LoginPage);
  auto* login = waitForPage<LoginPage>(root.get());
  click(login->findChild<QAbstractButton*>("controllerChooser"));
  settle();
  click(root->findChild<ZelmoButton*>("del_ctrl"));
  auto* page = waitForPage<DeleteControllerPage2>(root.get());
  // The delete page has replaced both the login page and its sheet.
  QCOMPARE(root->navigator()->routes().size(), size_t(1));

  // Opens the question through the row's own delete button and answers it. The row is found by the
  // MAC as its object name, and the answer by the button's label key, so this works in any display
  // language.
  auto removeRow = [&](const QString& mac, bool confirm) {
    auto* row = page->findChild<QWidget*>(mac);
    QVERIFY(row);
    click(row->findChild<QAbstractButton*>("delete"));
    settle();
    QVERIFY(hasModal(root.get()));
    // The delete question: "delete" confirms, "cancel" keeps the row.
    for (auto* b : root->findChildren<ZelmoButton*>())
      if (b->isVisible() && b->labelKey() == (confirm ? "delete" : "cancel")) {
        click(b);
        // Stops after the click, since closing the question may destroy the other buttons in the
        // list being walked.
        break;
      }
    settle();
  };
  removeRow("02:00:00:12:00:c2", false);
  QVERIFY(page->findChild<QWidget*>("02:00:00:12:00:c2"));
  removeRow("02:00:00:12:00:c2", true);
  QTRY_VERIFY(!page->findChild<QWidget*>("02:00:00:12:00:c2"));
  // The controller updated last, "second", was the selected one. Its removal moves the selection
  // on to the one that is left.
  QCOMPARE(rsys().selectedController().value_or(QString()), QString("02:00:00:12:00:c1"));
  if (removeAll) {
    removeRow("02:00:00:12:00:c1", true);
    QTRY_VERIFY(page->controllers.value().empty());
  }
  click(page->findChild<QAbstractButton*>("backButton"));
  if (removeAll) {
    auto* reg = waitForPage<RegisterControllerPage>(root.get());
    QVERIFY(reg->firsttime);
    QVERIFY(!reg->findChild<QAbstractButton*>("backButton"));  // nothing to log in to
  } else {
    auto* next = waitForPage<LoginPage>(root.get());
    QCOMPARE(next->findChild<QAbstractButton*>("controllerChooser")->text(), QString("first"));
  }
  QCOMPARE(root->navigator()->routes().size(), size_t(1));
}

// The arrow is missing while no controller is known and the page is opened as a first start. With
// a controller registered, and the page opened without that flag, it is there.
void TstShellPages::registrationOffersBackOnlyWithAController() {
  auto root = shownRoot();
  root->setScreen(new RegisterControllerPage(true));
  auto* reg = waitForPage<RegisterControllerPage>(root.get());
  QVERIFY(!reg->findChild<QAbstractButton*>("backButton"));
  QVERIFY(test::await(rsys().updateControllerInfo({{"macaddr", "02:00:00:12:00:d1"}, {"name", "known"}})));
  // Opened from the login page's sheet too: the arrow leads back to the login page.
  root->setScreen(new RegisterControllerPage(false));
  reg = waitForPage<RegisterControllerPage>(root.get());
  click(reg->findChild<QAbstractButton*>("backButton"));
  QVERIFY(waitForPage<LoginPage>(root.get()));
}

// A search that no controller answers says so and what to check; a later search that finds one
// shows it in place of the notice.
void TstShellPages::emptySearchSaysNothingFound() {
  // The responder listens but has no answer to give yet, so the first search runs to its end
  // without a result.
  fixtures::DiscoveryResponder responder(shellLoopback(kResponder));
  QVERIFY(responder.listen());
  test::TimingScope shorter;
  // An empty search lasts for the whole window, so a short one keeps the case quick.
  shorter->discoveryWindow = std::chrono::milliseconds(300);
  auto root = shownRoot();
  root->setScreen(new RegisterControllerPage(true));
  auto* reg = waitForPage<RegisterControllerPage>(root.get());
  // A page that has not searched yet must not claim that nothing was found.
  QVERIFY(!reg->findChild<QWidget*>("noControllerFound"));
  click(reg->findChild<QAbstractButton*>("ctrl_search"));
  QTRY_VERIFY(reg->searched.value());
  settle();
  auto* none = reg->findChild<QWidget*>("noControllerFound");
  QVERIFY(none && none->isVisible());
  // Collected so that a failed check can print the texts that were really shown.
  QStringList shown;
  for (QLabel* l : none->findChildren<QLabel*>()) shown << l->text();
  QVERIFY2(shown.contains(rsys().getWord("no_controller_found")), qPrintable(shown.join('|')));
  QVERIFY2(shown.contains(rsys().getWord("no_controller_found_hint")), qPrintable(shown.join('|')));
  FakeController ctrl(shellLoopback(16));
  ctrl.identity().mac = QStringLiteral("02:00:00:12:00:10");
  QVERIFY(ctrl.listen());
  // Given to the same responder, so the next search differs from the first in this answer alone.
  responder.addAnswer(ctrl.address(), ctrl.discoveryAnswer());
  click(reg->findChild<QAbstractButton*>("ctrl_search"));
  QTRY_VERIFY(!reg->found.value().empty());
  settle();
  QTRY_VERIFY(!reg->findChild<QWidget*>("noControllerFound"));
  QVERIFY(reg->findChild<RadioTile*>(ctrl.identity().mac));
}

// Pins the limit to the pixel: a width of 680 still gives the narrow layout and 681 the wide one.
void TstShellPages::registrationLayoutSwitchesAbove680() {
  auto root = shownRoot({680, 700});
  root->setScreen(new RegisterControllerPage(true));
  auto* reg = waitForPage<RegisterControllerPage>(root.get());
  auto* layouts = reg->findChild<KeyedRegion*>("layouts");
  QCOMPARE(layouts->keys(), QStringList{"narrow"});
  root->resize(681, 700);
  settle();
  QTRY_COMPARE(layouts->keys(), QStringList{"wide"});
}

// A null version leaves the member out of the entry, and the card then shows the bare "Ver." in
// its place.
void TstShellPages::registrationCardsAreControllerCards_data() {
  QTest::addColumn<QString>("version");
  QTest::addColumn<bool>("registered");
  QTest::addColumn<QString>("versionLine");
  QTest::newRow("found") << "2.1" << false << "Ver.2.1";
  QTest::newRow("found without a version") << QString() << false << "Ver.";
  QTest::newRow("registered already") << "2.1" << true << "Ver.2.1";
}

void TstShellPages::registrationCardsAreControllerCards() {
  QFETCH(QString, version);
  QFETCH(bool, registered);
  QFETCH(QString, versionLine);
  const QString mac = QStringLiteral("02:00:00:12:00:c1");
  bj::object entry{{"macaddr", json::fromQ(mac)},
                   {"name", "Annex"},
                   {"model", "alder"},
                   {"ipaddr", json::fromQ(loopbackHost(12, 90))}};
  if (!version.isNull()) entry["version"] = json::fromQ(version);
  if (registered) QVERIFY(test::await(rsys().updateControllerInfo(entry)));
  auto root = shownRoot({1000, 700});
  root->setScreen(new RegisterControllerPage(!registered));
  auto* reg = waitForPage<RegisterControllerPage>(root.get());
  // Put in directly, as a search would deliver it, so no responder is needed.
  reg->found.set(bj::object{{json::toStd(mac), entry}});
  settle();
  auto* tile = reg->findChild<RadioTile*>(mac);
  QVERIFY(tile);
  // A controller registered already is shown but cannot be picked a second time.
  QCOMPARE(tile->look(), registered ? RadioTile::Look::Disabled : RadioTile::Look::Raised);
  auto* card = qobject_cast<ControllerInfo*>(tile->content());
  QVERIFY(card);
  QCOMPARE(card->findChild<QLabel*>("name")->text(), QString("Annex"));
  // The same model number as the version page shows.
  QCOMPARE(card->findChild<QLabel*>("model")->text(), QString("ZC-alder"));
  QCOMPARE(card->findChild<QLabel*>("version")->text(), versionLine);
  QStringList texts;
  for (QLabel* l : card->findChildren<QLabel*>()) {
    texts << l->text();
    // Compares two truths and so checks both ways: each label is in the inactive colour on a
    // registered card, and none is on a new one.
    QCOMPARE(l->palette().color(QPalette::WindowText) == ZelmoColors::inactive, registered);
  }
  QVERIFY(texts.contains(loopbackHost(12, 90)));
  QVERIFY(texts.contains(mac));
  // The addresses stand on their own, without page-made captions.
  for (const QString& t : texts) QVERIFY2(!t.startsWith("IP") && !t.startsWith("MAC"), qPrintable(t));
  // The tile must leave the card the height it asks for, or its lines would be cut.
  QVERIFY(tile->height() >= card->sizeHint().height());
}

// A name longer than its line ends in "…" at the line's end, keeps the model on the card,
// and scrolls sideways under a drag; a tap on it still picks the controller.
void TstShellPages::registrationLongNameScrolls() {
  const QString mac = QStringLiteral("02:00:00:12:00:c2");
  const QString name = QStringLiteral("North wing plant room controller of the second floor annex building");
  const bj::object entry{{"macaddr", json::fromQ(mac)},
                         {"name", json::fromQ(name)},
                         {"model", "alder"},
                         {"version", "2.1"},
                         {"ipaddr", json::fromQ(loopbackHost(12, 91))}};
  // 420 pixels are too narrow for the name, which is what makes the strip scroll.
  auto root = shownRoot({420, 800});
  root->setScreen(new RegisterControllerPage(true));
  auto* reg = waitForPage<RegisterControllerPage>(root.get());
  reg->found.set(bj::object{{json::toStd(mac), entry}});
  RadioTile* tile = nullptr;
  // Looks the tile up anew on each try, because the page builds it some time after the results are
  // set.
  QTRY_VERIFY_WITH_TIMEOUT((tile = reg->findChild<RadioTile*>(mac)) && tile->isVisible(), ZELMO_TEST_WAIT_MS);
  auto* card = qobject_cast<ControllerInfo*>(tile->content());
  QVERIFY(card);
  auto* strip = card->findChild<QScrollArea*>("nameScroll");
  auto* label = card->findChild<QLabel*>("name");
  auto* model = card->findChild<QLabel*>("model");
  QVERIFY(strip && label && model);
  // A range above zero means that the label is wider than its strip; the checks on the cut end
  // make no sense before that.
  QTRY_VERIFY_WITH_TIMEOUT(strip->horizontalScrollBar()->maximum() > 0, ZELMO_TEST_WAIT_MS);
  QCOMPARE(label->text(), name);
  // The model keeps its place inside the card.
  QVERIFY(model->isVisible());
  QVERIFY(model->mapTo(card, model->rect().topRight()).x() <= card->width());
  // The cut end reads "…": the ink at the end of the visible line is dots on the baseline,
  // not letters cut in half.
  const QImage shot = strip->grab().toImage();
  const QFontMetrics fm = label->fontMetrics();
  const int dotsWidth = fm.horizontalAdvance(QChar(0x2026));
  // The label's text is centred vertically, so the baseline lies half the spare height plus the
  // ascent below the top of its contents. With a top of 0, a contents height of 24, a font height
  // of 18 and an ascent of 14 it is row (24 - 18) / 2 + 14 = 17.
  const int baseline = label->mapTo(strip, label->contentsRect().topLeft()).y() +
                       (label->contentsRect().height() - fm.height()) / 2 + fm.ascent();
  int inkRows = 0, highestInk = shot.height();
  for (int y = 0; y < shot.height(); ++y) {
    bool ink = false;
    // Looks at the last columns alone, as wide as the "…" sign. A pixel counts as ink when it is
    // mostly opaque and dark.
    for (int x = shot.width() - dotsWidth; x < shot.width(); ++x) {
      const QRgb px = shot.pixel(x, y);
      ink = ink || (qAlpha(px) > 128 && qGray(px) < 128);
    }
    if (ink) {
      ++inkRows;
      highestInk = qMin(highestInk, y);
    }
  }
  // Some ink has to be there, or an empty line end would pass for dots.
  QVERIFY(inkRows > 0);
  // Dots sit low, letters reach higher. With the baseline at row 17 and an x-height of 8, ink may
  // start at row 13 or below; a small letter would begin near row 9 and fail.
  QVERIFY2(highestInk >= baseline - fm.xHeight() / 2,
           qPrintable(QString("ink from row %1, baseline %2").arg(highestInk).arg(baseline)));
  // A sideways drag on the name scrolls it and picks nothing.
  QWidget* vp = strip->viewport();
  // Starts 20 pixels inside the right edge and moves 150 to the left. The check asks for more than
  // 100, which leaves room for the distance a drag needs before it counts as one.
  const QPoint from(vp->width() - 20, vp->height() / 2);
  drag(vp, from, from - QPoint(150, 0));
  settle();
  QVERIFY(strip->horizontalScrollBar()->value() > 100);
  // The press began on a tile, so the drag has to be kept from ending as a click on it.
  QCOMPARE(reg->selectedMac.value(), QString());
  QVERIFY(!tile->isDown());
  // A tap on the name picks the controller.
  QTest::mouseClick(label, Qt::LeftButton, {}, label->mapFrom(vp, QPoint(20, vp->height() / 2)));
  QTRY_COMPARE_WITH_TIMEOUT(reg->selectedMac.value(), mac, ZELMO_TEST_WAIT_MS);
}

void TstShellPages::qrScanReadsTheDownloadsFolder_data() {
  QTest::addColumn<bool>("recentOnly");
  // Ending the scanner from the page leaves the page as the back arrow does.
  QTest::addColumn<QString>("leaveBy");
  QTest::newRow("every file") << false << "backButton";
  QTest::newRow("the newest file") << true << "backButton";
  QTest::newRow("every file, the scanner cancelled") << false << "qrCancel";
  // Escape is the back arrow too: the page's own way out, not the frame's.
  QTest::newRow("every file, Escape") << false << "Escape";
}

// Puts three files into the downloads folder, opens the scan page over the registration page and
// leaves it in the way the row names. By the time the registration page is back, the controllers
// read from the files have to be in the results the scan page was given.
void TstShellPages::qrScanReadsTheDownloadsFolder() {
  QFETCH(bool, recentOnly);
  QFETCH(QString, leaveBy);
  QDir downloads(qEnvironmentVariable("ZELMO_DOWNLOADS_DIR"));
  QVERIFY(downloads.removeRecursively() || !downloads.exists());
  QVERIFY(QDir().mkpath(downloads.path()));
  // Writes a file as the reader expects it: a JSON object, encoded as base64. The member names
  // differ from those of a controller entry, "mac_addr" for "macaddr" for example. Giving a URL
  // also switches vuq_connect on.
  auto writeQrc = [&](const QString& file, const QString& mac, const QString& model, const QString& ip = {},
                      const QString& url = {}) {
    const std::string text = json::write(bj::object{{"mac_addr", json::fromQ(mac)},
                                                    {"ip_addr", json::fromQ(ip)},
                                                    {"name", "from file"},
                                                    {"model", json::fromQ(model)},
                                                    {"appVer", "2.7.0"},
                                                    {"version", "1.2"},
                                                    {"vuq_connect", !url.isEmpty()},
                                                    {"vuq_url", json::fromQ(url)}});
    QFile f(downloads.filePath(file));
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(QByteArray::fromStdString(text).toBase64());
  };
  writeQrc("a.qrc", "02:00:00:12:00:e1", "alder", "10.1.2.3", "wss://relay.example:8443/ws");
  // The model is unknown, so this controller must not turn up in either kind of reading.
  writeQrc("b.qrc", "02:00:00:12:00:e2", "unknown-model");
  // c.qrc changed last (the reader orders by the time of the files' last change, which no call
  // sets): written until the file system's clock has moved past that of b.qrc.
  const QDateTime before = QFileInfo(downloads.filePath("b.qrc")).metadataChangeTime();
  QTRY_VERIFY([&] {
    writeQrc("c.qrc", "02:00:00:12:00:e3", "alder");
    return QFileInfo(downloads.filePath("c.qrc")).metadataChangeTime() > before;
  }());

  auto root = shownRoot();
  root->setScreen(new RegisterControllerPage(true));
  auto* reg = waitForPage<RegisterControllerPage>(root.get());
  Observable<bj::object> provider;
  // The stale entry has to be gone afterwards: a reading replaces the earlier results and does not
  // add to them.
  provider.set(bj::object{{"stale", bj::object{}}});
  // The newest-file rows write to a holder of their own, the others straight into the page's
  // results, where the tiles can be checked.
  auto* scan = new QrScanPage(recentOnly ? provider : reg->found, recentOnly, true);
  // The push ends when the scan page is left, so it is started and not awaited. Both pages are
  // parameters and not captures, because the lambda object is gone before the coroutine ends.
  launch(
      [](RegisterControllerPage* r, QrScanPage* s) -> QCoro::Task<void> { co_await r->navigatorPush(s); }(reg, scan));
  waitForPage<QrScanPage>(root.get());
  auto* view = scan->findChild<QrWebView*>();
  QVERIFY(view && view->isGallery());
  // The scanner program takes its time to start: the view waits, with its cancel button.
  if (leaveBy == QLatin1String("Escape")) {
    scan->setFocus();
    QTest::keyClick(scan, Qt::Key_Escape);
  } else {
    auto* leave = scan->findChild<QAbstractButton*>(leaveBy);
    QVERIFY(leave && leave->isVisible());
    click(leave);
  }
  QCOMPARE(waitForPage<RegisterControllerPage>(root.get()), reg);
  const bj::object& found = recentOnly ? provider.value() : reg->found.value();
  QStringList macs;
  for (const auto& [k, v] : found) macs << json::toQ(k);
  // With the newest file alone it is c.qrc; with every file it is a.qrc and c.qrc, and b.qrc drops
  // out for its model.
  QCOMPARE(macs,
           recentOnly ? QStringList{"02:00:00:12:00:e3"} : QStringList({"02:00:00:12:00:e1", "02:00:00:12:00:e3"}));
  if (!recentOnly) {
    settle();
    QVERIFY(reg->findChild<RadioTile*>("02:00:00:12:00:e1"));
    QVERIFY(reg->findChild<RadioTile*>("02:00:00:12:00:e3"));
    // The card shows where the login would go, the relay included, before registering.
    auto* card = reg->findChild<RadioTile*>("02:00:00:12:00:e1");
    auto* ip = card->findChild<QLabel*>("ipaddr");
    auto* relay = card->findChild<QLabel*>("url");
    QVERIFY(ip && relay);
    QCOMPARE(ip->text(), QString("10.1.2.3"));
    QCOMPARE(relay->text(), QString("wss://relay.example:8443/ws"));
    // The file c.qrc has no URL, so its card has no relay line at all rather than an empty one.
    QVERIFY(!reg->findChild<RadioTile*>("02:00:00:12:00:e3")->findChild<QLabel*>("url"));
  }
}

// Compares the payload as text, so the order of the members counts as well as their values. The
// umlauts in the name show that the JSON goes through UTF-8 before it is encoded.
void TstShellPages::qrCodeCarriesTheControllerInformation() {
  FakeController ctrl(shellLoopback(14));
  ctrl.identity().mac = QStringLiteral("02:00:00:12:00:0e");
  ctrl.identity().name = QStringLiteral("Büro Süd");
  serveLogin(ctrl);
  QVERIFY(ctrl.listen());
  QVERIFY(test::await(rsys().updateControllerInfo(fixtures::controllerEntry(ctrl))));
  QVERIFY(rsys().createController());
  // Logged in first, because the payload is made from what the connection knows about its
  // controller.
  QVERIFY(test::await(rsys().current()->login("owner", "pw")));

  auto root = shownRoot();
  root->setScreen(new QrCodePage(QStringLiteral("qr_code_gen")));
  auto* page = waitForPage<QrCodePage>(root.get());
  const QString expectedJson =
      QStringLiteral(R"({"mac_addr":"02:00:00:12:00:0e","ip_addr":"%1","name":"Büro Süd","model":"alder",)"
                     R"("appVer":"2.7.0","version":"1.0.0","vuq_connect":false,"vuq_url":""})")
          .arg(loopbackHost(12, 14));
  const QByteArray text = QrCodePage::payload(rsys().current()->controllerInfo());
  QCOMPARE(QString::fromUtf8(QByteArray::fromBase64(text)), expectedJson);
  // The symbol on the page is the one of that text at level L.
  QCOMPARE(page->codeView()->modules(), QrCodeView::encode(expectedJson.toUtf8().toBase64()));
  // 21 modules is the side of the smallest QR symbol, so a smaller result would be no symbol.
  QVERIFY(page->codeView()->modules().size() >= 21);
  // Members whose source is null are left out.
  const QByteArray partial = QrCodePage::payload({{"macaddr", "m"}, {"name", nullptr}, {"cloud", true}});
  // The null name and the members that are absent from the source are both missing, while "cloud"
  // comes out as vuq_connect.
  QCOMPARE(QByteArray::fromBase64(partial), QByteArray(R"({"mac_addr":"m","vuq_connect":true})"));
  rsys().current()->logout();
}

// Goes back and forth 20 times, to the registration page in even rounds and to the delete page in
// odd ones. A page that was pushed instead of replaced, or replaced but not destroyed, would add
// up over the rounds.
void TstShellPages::pagesDoNotPileUp() {
  QVERIFY(test::await(rsys().updateControllerInfo({{"macaddr", "02:00:00:12:00:f1"}, {"name", "only"}})));
  auto root = shownRoot();
  root->setScreen(new LoginPage);
  for (int i = 0; i < 20; ++i) {
    auto* login = waitForPage<LoginPage>(root.get());
    click(login->findChild<QAbstractButton*>("controllerChooser"));
    settle();
    click(root->findChild<ZelmoButton*>(i % 2 ? "del_ctrl" : "register_controller"));
    settle();
    QWidget* next = i % 2 ? static_cast<QWidget*>(waitForPage<DeleteControllerPage2>(root.get()))
                          : waitForPage<RegisterControllerPage>(root.get());
    click(next->findChild<QAbstractButton*>("backButton"));
    settle();
  }
  waitForPage<LoginPage>(root.get());
  settle();
  QCOMPARE(root->navigator()->routes().size(), size_t(1));
  // Counts widgets and not routes, so a login page that has left the stack but still hangs in the
  // window is noticed too.
  QCOMPARE(root->findChildren<LoginPage*>().size(), 1);
}

// The two layouts differ in their target: an array is the old form, an object the new one. The old
// one has to arrive as an object, and the new one has to come through unchanged.
void TstShellPages::oldLayoutsReachTheMainPageConverted() {
  bj::object oldForm{{"name", "old"}, {"bgImage", ""}, {"target", bj::array{}}};
  bj::object newForm{{"name", "new"}, {"bgImage", ""}, {"target", bj::object{{"points", bj::object{}}}}};
  FakeController ctrl(shellLoopback(15));
  ctrl.identity().mac = QStringLiteral("02:00:00:12:00:0f");
  serveLogin(ctrl, bj::object{{"L1", oldForm}, {"L2", newForm}});
  QVERIFY(ctrl.listen());
  QVERIFY(test::await(rsys().updateControllerInfo(fixtures::controllerEntry(ctrl))));
  // Consent given beforehand, so login() finds the box ticked and does not click it.
  rsys().setTermsAndConditions(true);
  auto root = shownRoot();
  root->setScreen(new LoginPage);
  login(waitForPage<LoginPage>(root.get()), "owner", "pw");
  auto* main = waitForPage<MainPage>(root.get());
  const bj::object& layouts = main->layouts();
  QCOMPARE(layouts.size(), size_t(2));
  QVERIFY(layouts.at("L1").as_object().at("target").is_object());
  QCOMPARE(layouts.at("L2"), bj::value(newForm));
  QCOMPARE(ctrl.count("load_image"), 0);  // no "layout" feature: no background requests
  rsys().current()->logout();
}

void TstShellPages::languageListAppliesAtOnce_data() {
  QTest::addColumn<bool>("shared");
  QTest::newRow("own holder") << false;
  QTest::newRow("the main page's holder") << true;
}

// The page may be given the main page's language holder or none. The language is applied and
// stored in both cases; the holder from outside changes only when it was handed over.
void TstShellPages::languageListAppliesAtOnce() {
  QFETCH(bool, shared);
  test::await(rsys().setLang(QStringLiteral("EN")));
  Observable<QString> mainLanguage{QStringLiteral("EN")};
  int mainChanges = 0;
  // Counts the changes, so a second notice for the same language would be seen even though the
  // value stays equal.
  QObject::connect(&mainLanguage, &ObservableBase::changed, [&] { ++mainChanges; });
  auto root = shownRoot();
  root->setScreen(new LanguageSelectionPage(shared ? &mainLanguage : nullptr));
  auto* page = waitForPage<LanguageSelectionPage>(root.get());
  auto* list = page->findChild<SelectableList*>();
  QVERIFY(list);
  QCOMPARE(list->markedRow(), 0);
  tapRow(list, 9);  // 日本語
  settle();
  QCOMPARE(displayLocale().stringTable.language(), QString("JP"));
  QCOMPARE(storedLanguage(), QString("JP"));
  // The title is looked up on each try, so it does not matter whether the page changes the label
  // or builds a new one.
  QTRY_VERIFY(page->findChild<FittedLabel*>() && page->findChild<FittedLabel*>()->text() == rsys().getWord("sel_lang"));
  QCOMPARE(mainChanges, shared ? 1 : 0);
  tapRow(list, 9);  // the language already chosen changes nothing
  settle();
  // Still the number from the first tap: 1 with the shared holder, 0 without.
  QCOMPARE(mainChanges, shared ? 1 : 0);
  test::await(rsys().setLang(QStringLiteral("EN")));
}

// After a switch every name on the language page, on screen and for a screen reader, is in
// the new language: none of the old language's names stays but the languages' own names.
void TstShellPages::languagePageSpeaksTheNewLanguage() {
  test::await(rsys().setLang(QStringLiteral("JP")));
  auto root = shownRoot();
  root->setScreen(new LanguageSelectionPage);
  auto* page = waitForPage<LanguageSelectionPage>(root.get());
  QVERIFY(page);
  settle();
  // Gathers what is seen and what a screen reader is told: names and descriptions from the
  // accessibility tree, and the tool tips of the visible widgets. Empty texts are dropped, since
  // they would appear in both languages and count as left over.
  const auto shownTexts = [page] {
    QStringList out;
    for (QAccessibleInterface* i : test::findAccessible(page, [](QAccessibleInterface*) { return true; }))
      out << i->text(QAccessible::Name) << i->text(QAccessible::Description);
    for (QWidget* w : page->findChildren<QWidget*>())
      if (w->isVisible()) out << w->toolTip();
    out.removeAll(QString());
    return out;
  };
  const QStringList before = shownTexts();
  // Shows that the first collection did find the page's words; with an empty list the comparison
  // below would prove nothing.
  QVERIFY(before.contains(rsys().getWord(QStringLiteral("back"))));
  // The languages' own names, such as "Español", read the same in any display language and are
  // exempt from the comparison.
  QStringList ownNames;
  for (const auto& [code, name] : languageChoices()) ownNames << name;
  auto* list = page->findChild<SelectableList*>();
  QVERIFY(list);
  tapRow(list, 2);  // Español
  QTRY_COMPARE(displayLocale().stringTable.language(), QString("ES"));
  // Waits until the title has changed, or the second collection could still read the old texts.
  QTRY_VERIFY(page->findChild<FittedLabel*>() && page->findChild<FittedLabel*>()->text() == rsys().getWord("sel_lang"));
  settle();
  const QStringList after = shownTexts();
  QVERIFY(after.contains(rsys().getWord(QStringLiteral("back"))));
  QVERIFY(after.contains(rsys().getWord(QStringLiteral("sel_lang"))));
  for (const QString& text : after)
    QVERIFY2(!before.contains(text) || ownNames.contains(text),
             qPrintable(QStringLiteral("still in Japanese: ") + text));
  test::await(rsys().setLang(QStringLiteral("EN")));
}

void TstShellPages::legalTextsInEveryLanguage_data() {
  QTest::addColumn<QString>("language");
  for (const auto& [code, name] : GlobalAccess::supportedLanguages()) QTest::newRow(qPrintable(code)) << code;
}

// English serves as the pattern: another language needs titles of its own, but the same number of
// blocks with the same kinds in the same order. A block lost in a translation is found this way
// without reading the text.
void TstShellPages::legalTextsInEveryLanguage() {
  QFETCH(QString, language);
  const auto docs = TermsConditionPage::documents(language);
  const auto english = TermsConditionPage::documents(QStringLiteral("EN"));
  // Checked first, because the code below indexes both documents.
  QCOMPARE(docs.size(), size_t(2));
  for (size_t d = 0; d < docs.size(); ++d) {
    QVERIFY(!docs[d].title.isEmpty());
    if (language != "EN") QVERIFY2(docs[d].title != english[d].title, "a text of its own");
    // The counts have to agree before the loop, which reads the English block at the same index.
    QCOMPARE(docs[d].blocks.size(), english[d].blocks.size());
    for (size_t b = 0; b < docs[d].blocks.size(); ++b) {
      const LegalBlock& block = docs[d].blocks[b];
      QCOMPARE(int(block.kind), int(english[d].blocks[b].kind));
      // A group carries its content in items and may have no text of its own; the other kinds need
      // a text.
      QVERIFY(block.kind == LegalBlock::Kind::Group ? !block.items.empty() : !block.text.isEmpty());
      if (block.kind == LegalBlock::Kind::Definition) QVERIFY(!block.term.isEmpty());
    }
  }
  // The privacy policy ends with the contact address as an indented group.
  QCOMPARE(int(docs[1].blocks.back().kind), int(LegalBlock::Kind::Group));
}

// The terms scroll under a mouse drag on their text, as a finger would move them.
void TstShellPages::termsScrollByDragging() {
  auto root = shownRoot({420, 600});
  root->setScreen(new TermsConditionPage);
  auto* page = waitForPage<TermsConditionPage>(root.get());
  auto* scroll = page->findChild<QScrollArea*>("pageScroll");
  QVERIFY(scroll);
  // More than 300 pixels of range, so the 200-pixel drag cannot be stopped short by the end of the
  // text.
  QTRY_VERIFY_WITH_TIMEOUT(scroll->verticalScrollBar()->maximum() > 300, ZELMO_TEST_WAIT_MS);
  QWidget* vp = scroll->viewport();
  // Picks the widget that really lies under the pointer, 60 pixels above the lower edge, because
  // the drag has to work when it starts on the text and not just on the bare viewport.
  QWidget* under = vp->childAt(vp->width() / 2, vp->height() - 60);
  QVERIFY(under);
  const QPoint from = under->mapFrom(vp, QPoint(vp->width() / 2, vp->height() - 60));
  drag(under, from, from - QPoint(0, 200));
  // 150 of the 200 pixels are enough, as a part of the way goes into recognising the drag.
  QTRY_VERIFY_WITH_TIMEOUT(scroll->verticalScrollBar()->value() >= 150, ZELMO_TEST_WAIT_MS);
}

ZELMO_TEST_RUNNER(TstShellPages) { return zelmo::test::webEngineTestMain<TstShellPages>(argc, argv); }

}  // namespace tst_shell_pages

#include "tst_shell_pages.moc"
