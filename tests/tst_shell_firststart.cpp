// A newcomer's first start against the simulated site: language, registration by network
// search, login, and the main page with the site's layout backgrounds cached.
#include "support/test_main.h"
#include <QSettings>

#include "ZelmoLib/layout_cache/layout_bg_cache.h"
#include "ZelmoPage/shell/login_page.h"
#include "ZelmoPage/shell/main_page.h"
#include "ZelmoPage/shell/register_controller_page.h"
#include "ZelmoPage/shell/select_language_page.h"
#include "ZelmoWidget/kit/buttons.h"
#include "ZelmoWidget/kit/popup_menu.h"
#include "ZelmoWidget/kit/radio.h"
#include "ZelmoWidget/kit/text_input.h"
#include "fixtures/simulated_site.h"
#include "sim/simulator.h"
#include "start_page.h"
#include "tst_shell_rig.h"

namespace tst_shell_firststart {

using namespace zelmo;
using namespace zelmo::test;
using fixtures::SimulatedSite;

// The one case walks through the pages in the order a newcomer meets them, and each step needs the
// one before it: the language leads to the registration, the chosen controller to the login, and
// the login to the main page. The simulator answers both the search and the login.
class TstShellFirstStart : public QObject {
  Q_OBJECT
 private Q_SLOTS:
  void initTestCase();
  void newcomerReachesTheMainPage();

 private:
  std::unique_ptr<QTemporaryDir> m_env;
};

// Discovery sockets on 127.B.12.70, the simulated site on 127.B.12.71.
void TstShellFirstStart::initTestCase() {
  m_env = SimulatedSite::prepareProcess(QStringLiteral("shell-firststart"), shellLoopback(70));
  // The search is sent to the simulator's own address, so it is the one that answers. Set after
  // prepareProcess, which prepares the process these values belong to.
  LinkConfig::current().broadcastTarget = shellLoopback(71).toString();
  Timing::current().discoveryWindow = std::chrono::milliseconds(2000);
}

void TstShellFirstStart::newcomerReachesTheMainPage() {
  auto site = sim::Simulator::demoSite();
  QVERIFY(site);
  // The site is moved out of its holder, so the holder may not be used after this line.
  sim::Simulator simulator(sim::SiteModel(std::move(*site)),
                           {.address = shellLoopback(71), .discovery = true, .tickMs = 0, .clockMs = 0});
  QString error;
  QVERIFY2(simulator.start(&error), qPrintable(error));

  auto root = shownRoot({1280, 720});
  root->setScreen(new StartPage);
  auto* lang = waitForPage<SelectLanguagePage>(root.get());
  // Closing the menu's route with a value stands for picking that entry.
  lang->selector()->openMenu()->close(QVariant(QStringLiteral("ES")));
  settle();
  click(lang->nextButton());

  auto* reg = waitForPage<RegisterControllerPage>(root.get());
  click(reg->findChild<QAbstractButton*>("ctrl_search"));
  QTRY_COMPARE(reg->found.value().size(), size_t(1));
  settle();
  auto* tile = reg->findChildren<RadioTile*>().value(0);
  // A raised tile is one that can still be picked; a controller registered already would be shown
  // disabled.
  QVERIFY(tile && tile->look() == RadioTile::Look::Raised);
  click(tile);
  settle();
  click(reg->findChild<ZelmoButton*>("select"));

  auto* login = waitForPage<LoginPage>(root.get());
  QLineEdit* user = login->findChild<ZelmoTextInput*>("user")->editor();
  QLineEdit* passwd = login->findChild<ZelmoTextInput*>("passwd")->editor();
  QTest::keyClicks(user, SimulatedSite::kAdmin);
  QTest::keyClicks(passwd, SimulatedSite::kAdminPassword);
  // The terms have to be accepted before Return in the password field can log in.
  click(login->findChild<QAbstractButton*>("checkBox"));
  settle();
  QTest::keyClick(passwd, Qt::Key_Return);

  auto* main = waitForPage<MainPage>(root.get(), 15000);
  // Each page has taken the place of the one before, so a single route is left.
  QCOMPARE(root->navigator()->routes().size(), size_t(1));
  QVERIFY(main->layouts().contains("lay1"));
  QVERIFY(simulator.loggedIn() >= 1);
  // The site offers layouts: their backgrounds are cached and the version file is reset.
  const QString mac = rsys().selectedController().value_or(QString());
  // Checked without waiting: the backgrounds have to be in the cache by the time the main page is
  // there.
  QVERIFY(!LayoutBgCache::background(LayoutBgCache::cacheKey(mac, "lay1")).isNull());
  QFile versions(LayoutBgCache::versionFilePath());
  QVERIFY(versions.open(QIODevice::ReadOnly));
  QCOMPARE(versions.readAll(), QByteArray("{}"));
  QSettings s(qEnvironmentVariable("ZELMO_SETTINGS_FILE"), QSettings::IniFormat);
  QCOMPARE(s.value("LANG").toString(), QString("ES"));
  // Logs out while the simulator is still running; it is destroyed at the end of this function.
  rsys().current()->logout();
}

ZELMO_TEST_MAIN(TstShellFirstStart)

}  // namespace tst_shell_firststart

#include "tst_shell_firststart.moc"
