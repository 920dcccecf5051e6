// The shell's pages grabbed to PNG for a look by eye (build/tests/gallery): the main page on
// its home tab in English, Japanese, Thai and Spanish, the system menu wide and narrow, the
// password page with a refusal, and the version page with an outcome; logged in to a fake
// controller on 127.B.13.240.
#include "support/test_main.h"
#include <QDir>
#include <QLineEdit>
#include <QTest>

#include "ZelmoPage/shell/password_page.h"
#include "ZelmoPage/shell/system_menu_page.h"
#include "ZelmoPage/shell/version_page.h"
#include "ZelmoWidget/shell/shell_controls.h"
#include "tst_shell2_support.h"
#include "a11y_audit.h"
#include "text_fit_audit.h"
#include "support/gallery.h"
#include "support/test_paths.h"

namespace tst_shell2_gallery {

using namespace zelmo;
using namespace zelmo::test;
namespace bj = boost::json;

// Logs in once to a fake controller and grabs the shell's pages from a shown window at fixed
// sizes, each under a fixed name. The bench filled in initTestCase holds the points, favourites
// and connection that both tests share. mainPage runs once per language and checks that the texts
// fit. grabPages takes one window through the tabs, the password page and the version page in
// turn, so each part starts from what the part before it left. cleanupTestCase logs out before it
// drops the bench.
class TstShell2Gallery : public QObject {
  Q_OBJECT
 private Q_SLOTS:
  void initTestCase();
  void cleanupTestCase();
  void mainPage_data();
  void mainPage();
  void grabPages();

 private:
  void shoot(RootView* root, QSize size, const QString& name);
  std::unique_ptr<QTemporaryDir> m_env;
  std::unique_ptr<ShellBench> m_bench;
};

void TstShell2Gallery::initTestCase() {
  m_env = isolateEnvironment("shell2-gallery");
  QVERIFY(await(rsys().load()));
  configureShell();
  m_bench = std::make_unique<ShellBench>(240);
  bj::object& points = m_bench->lists.points;
  // The inner as_object() throws unless the value is already an object, so p1 and p2 must stand in
  // the bench's own lists. Only their temperature changes here.
  points["p1"].as_object()["temp"] = 23.5;
  points["p2"].as_object()["temp"] = 21.0;
  // Assigned whole, unlike p1 and p2: a point that does not communicate, then one that runs with
  // an error, so that the grabs hold more than plain on and off tiles.
  points["p3"] =
      bj::object{{"name", "Meeting room"}, {"type", "AC"}, {"stat", "off"}, {"temp", 25.0}, {"comm_stat", false}};
  points["p4"] = bj::object{{"name", "Server room cooling"},
                            {"type", "AC"},
                            {"stat", "on"},
                            {"temp", 19.5},
                            {"error", bj::object{{"E01", true}}}};
  // Comes after p3 and p4 are assigned: operator[] makes a null value for a key it does not find,
  // and as_object() on null throws.
  for (const char* id : {"p1", "p2", "p3", "p4"}) points[id].as_object()["icon"] = "AC1.png";
  QVERIFY(m_bench->login({.functions = {"group", "scene", "iaq_mon", "layout", "rt_energy", "schedule", "interlock",
                                        "history", "err_report", "op_report", "trend_graph"},
                          .favorite = {{"device", bj::array{"p1", "p2", "p3", "p4"}},
                                       {"group", bj::array{"grp1"}},
                                       {"scene", bj::array{"scen1"}}}}));
}

void TstShell2Gallery::cleanupTestCase() {
  // There may be no controller when initTestCase failed early, and reset() on an empty bench does
  // nothing.
  if (ZelmoController* c = rsys().current()) c->logout();
  settle();
  m_bench.reset();
}

void TstShell2Gallery::shoot(RootView* root, QSize size, const QString& name) {
  root->resize(size);
  // The test:: prefix is needed: inside the class the member of the same name hides the helper.
  test::shoot(root, name, 30);
}

void TstShell2Gallery::mainPage_data() {
  QTest::addColumn<QString>("language");
  for (const QString& lang : galleryLanguages()) QTest::newRow(qPrintable(lang)) << lang;
}

// The main page on its home tab, its navigation bar with the chosen item, in each language.
void TstShell2Gallery::mainPage() {
  QFETCH(QString, language);
  // A named object, declared before the window, so the language holds for both grabs and until the
  // window is gone.
  const LanguageScope words(language);
  auto root = shownRoot({1000, 700});
  auto* main = new MainPage(bj::object{});
  root->setScreen(main);
  settle();
  shoot(root.get(), {1000, 700}, "shell_main_home" + languageSuffix(language));
  ZELMO_VERIFY_TEXT_FITS(root);
  // The same page is resized, not built again, so this also tries the change from wide to narrow.
  shoot(root.get(), {420, 760}, "shell_main_home_narrow" + languageSuffix(language));
  ZELMO_VERIFY_TEXT_FITS(root);
}

void TstShell2Gallery::grabPages() {
  auto root = shownRoot({1000, 700});
  auto* main = new MainPage(bj::object{});
  root->setScreen(main);
  settle();

  // The groups and scenes tabs, headed by their titles.
  for (const char* tab : {"group", "scene"}) {
    tapNav(main, tab);
    // Waiting for any tab page would pass at once on the old one, so the wait is for the page that
    // bears this tab's word.
    QTRY_VERIFY(main->tabPage() && main->tabPage()->accessibleName() == rsys().getWord(QLatin1String(tab)));
    settle();
    shoot(root.get(), {1000, 700}, QStringLiteral("shell_main_%1_wide").arg(QLatin1String(tab)));
    ZELMO_VERIFY_TEXT_FITS(root);
    shoot(root.get(), {420, 760}, QStringLiteral("shell_main_%1_narrow").arg(QLatin1String(tab)));
    ZELMO_VERIFY_TEXT_FITS(root);
    // Back to the wide size, so that the next tap finds the bar as the first one did.
    root->resize(1000, 700);
  }

  tapNav(main, "sys");
  QTRY_VERIFY(qobject_cast<SystemPage*>(main->tabPage()));
  shoot(root.get(), {1000, 700}, "shell_system_menu_wide");
  shoot(root.get(), {600, 900}, "shell_system_menu_narrow");

  root->resize(1000, 700);
  auto* pwd = new PasswordPage;
  root->navigator()->pushRoute(pwd);
  settle();
  // Ten lower-case letters are long enough but of one kind only, so the page's own check refuses
  // them and the error shows without an answer from the controller.
  QTest::keyClicks(shell::editorOf(pwd->findChild<QWidget*>("newPassword")), "abcdefghij");
  QTest::keyClicks(shell::editorOf(pwd->findChild<QWidget*>("confirmation")), "abcdefghij");
  QTest::mouseClick(pwd->findChild<QAbstractButton*>("save"), Qt::LeftButton);
  shoot(root.get(), {1000, 700}, "shell_password");
  // The password page leaves before the version page comes, which then stands directly above the
  // main page.
  Route::of(pwd)->close();
  settle();

  auto* version = new VersionInfoPage;
  root->navigator()->pushRoute(version);
  settle();
  // Scripted before the click that asks for it. A refusal here means that there is no newer
  // version, which gives the page a message to show.
  m_bench->fake().script().on("check_update", fixtures::Steps{fixtures::Script::ng("check_update")});
  QTest::mouseClick(version->findChild<QAbstractButton*>("check_update"), Qt::LeftButton);
  QTRY_VERIFY(version->messageShown.value());
  shoot(root.get(), {1000, 700}, "shell_version");
}

ZELMO_TEST_MAIN(TstShell2Gallery)

}  // namespace tst_shell2_gallery

#include "tst_shell2_gallery.moc"
