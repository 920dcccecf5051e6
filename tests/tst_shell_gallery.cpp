// Every page before the main page, grabbed to PNG in a wide and a narrow window for a look
// by eye (build/tests/gallery/shell_*.png).
#include "support/test_main.h"
#include <QDir>
#include <QLabel>

#include "ZelmoPage/shell/delete_controller_page.h"
#include "ZelmoPage/shell/login_page.h"
#include "ZelmoPage/shell/qr_pages.h"
#include "ZelmoPage/shell/register_controller_page.h"
#include "ZelmoPage/shell/select_language_page.h"
#include "ZelmoPage/shell/terms_condition_page.h"
#include "ZelmoWidget/kit/zelmo_colors.h"
#include "start_page.h"
#include "tst_shell_rig.h"
#include "web_pages.h"
#include "a11y_audit.h"
#include "support/test_paths.h"
#include "support/gallery.h"

namespace tst_shell_gallery {

using namespace zelmo;
using namespace zelmo::test;
namespace bj = boost::json;

namespace {

// The order counts: pages() takes entry 0 for a row whose tag ends in "wide" and entry 1
// otherwise.
const QList<QPair<QString, QSize>> kWindows = {{"wide", {1280, 720}}, {"narrow", {420, 820}}};

// A controller entry in the form the settings and the search results share, so the same helper
// serves to register a controller and to fill the registration page.
bj::object found(const QString& mac, const QString& name, const QString& ip) {
  return bj::object{{"macaddr", json::fromQ(mac)},
                    {"name", json::fromQ(name)},
                    {"model", "alder"},
                    {"version", "3.1.0"},
                    {"ipaddr", json::fromQ(ip)}};
}

}  // namespace

// The rows share the controllers registered once at the start. Each row builds a fresh root
// window, brings one page into the wanted state by setting its values directly, with no controller
// answering, and then takes the picture.
class TstShellGallery : public QObject {
  Q_OBJECT
 private Q_SLOTS:
  void initTestCase();
  void pages_data();
  void pages();

 private:
  std::unique_ptr<QTemporaryDir> m_env;
};

// The order decides what the login page shows: the login data goes to the controller updated last,
// so "facility" belongs to the warehouse. createController() then makes the connection object for
// it, without a login.
void TstShellGallery::initTestCase() {
  m_env = shellEnvironment(QStringLiteral("shell-gallery"));
  loadSettings();
  QVERIFY(test::await(rsys().updateControllerInfo(found("02:00:00:12:00:01", "Head office", "192.168.1.20"))));
  QVERIFY(test::await(rsys().updateControllerInfo(found("02:00:00:12:00:02", "Warehouse", "192.168.1.21"))));
  QVERIFY(test::await(rsys().updateLoginInfo("facility", "secret")));
  QVERIFY(rsys().createController());
}

// 14 pages in 2 windows make 28 rows. The tag, for example "terms_jp_narrow", carries the window
// and becomes part of the picture's file name, while the page column holds just "terms_jp".
void TstShellGallery::pages_data() {
  QTest::addColumn<QString>("page");
  for (const QString page :
       {"start", "language", "language_list", "login", "login_failed", "login_sheet", "register", "register_found",
        "register_qr_sheet", "delete", "qr_scan", "qr_code", "terms", "terms_jp"})
    for (const auto& [name, size] : kWindows) QTest::newRow(qPrintable(page + "_" + name)) << page;
}

void TstShellGallery::pages() {
  QFETCH(QString, page);
  const QString tag = QString::fromLatin1(QTest::currentDataTag());
  const QSize size = tag.endsWith("wide") ? kWindows[0].second : kWindows[1].second;
  // Set before the page is built, and for each row, so that the row after a Japanese one is back
  // in English.
  test::await(rsys().setLang(page.endsWith("_jp") ? QStringLiteral("JP") : QStringLiteral("EN")));
  // Clears the reason that the "login_failed" row leaves behind in the shared state.
  rsys().logoutReason.set(QString());
  auto root = shownRoot(size);
  if (page == "start") {
    auto* start = new QWidget;  // the start page's look, without its routine
    auto* l = new QVBoxLayout(start);
    l->setContentsMargins(0, 0, 0, 0);
    auto* backdrop = new shell::GradientBackdrop({ZelmoColors::active, ZelmoColors::active, ZelmoColors::background});
    auto* col = new QVBoxLayout(backdrop);
    col->addStretch(1);
    col->addWidget(new shell::Logo(0, 0.5), 0, Qt::AlignCenter);
    col->addStretch(1);
    l->addWidget(backdrop);
    root->setScreen(start);
  } else if (page == "language") {
    root->setScreen(new SelectLanguagePage);
  } else if (page == "language_list") {
    root->setScreen(new LanguageSelectionPage);
  } else if (page.startsWith("login")) {
    auto* login = new LoginPage;
    root->setScreen(login);
    settle();
    if (page == "login_failed") {
      // The failure line takes its words from this reason, so the reason is in place before the
      // page is told that the login failed.
      rsys().logoutReason.set(QStringLiteral("ng_passwd"));
      login->failed.set(true);
    }
    // Started and not awaited: the sheet has to be open while the picture is taken.
    if (page == "login_sheet") launch(login->ctrlSelection());
  } else if (page.startsWith("register")) {
    auto* reg = new RegisterControllerPage(false);
    root->setScreen(reg);
    settle();
    if (page == "register_found") {
      // The last one as an information file gives it: no IP address, reached through a relay.
      bj::object fromFile = found("02:00:00:12:00:0a", "Laboratory", "");
      fromFile["cloud"] = true;
      fromFile["url"] = "wss://relay.example.net:8443/ws";
      // Three kinds of card in one picture: a controller registered in initTestCase, one with a
      // name too long for its line, and one reached through a relay without an IP address.
      reg->found.set(bj::object{
          {"02:00:00:12:00:01", found("02:00:00:12:00:01", "Head office", "192.168.1.20")},
          {"02:00:00:12:00:09",
           found("02:00:00:12:00:09", "Branch office north wing plant room controller, second floor", "192.168.1.29")},
          {"02:00:00:12:00:0a", std::move(fromFile)}});
      reg->selectedMac.set(QStringLiteral("02:00:00:12:00:09"));
    }
    if (page == "register_qr_sheet") launch(reg->scanQr());
  } else if (page == "delete") {
    root->setScreen(new DeleteControllerPage2);
  } else if (page == "qr_scan") {
    // Static, because the scan page writes its results into it and must not outlive it.
    static Observable<bj::object> sink;
    auto* reg = new RegisterControllerPage(false);
    root->setScreen(reg);
    settle();
    // The page is handed over as a parameter and not captured. A coroutine keeps its parameters in
    // its own frame, whereas captures live in the lambda object, which is gone once this statement
    // ends.
    launch([](RegisterControllerPage* r) -> QCoro::Task<void> {
      co_await r->navigatorPush(new QrScanPage(sink, false, false));
    }(reg));
  } else if (page == "qr_code") {
    root->setScreen(new QrCodePage);
  } else if (page.startsWith("terms")) {
    root->setScreen(new TermsConditionPage);
  }
  shoot(root.get(), "shell_" + tag, 50);
  // The language and login pages are headed by their titles for a screen reader.
  if (page.startsWith("language"))
    QCOMPARE(headingTexts(root.get()), QStringList{rsys().getWord(QStringLiteral("sel_lang"))});
  // Asks just that the title is among the headings, while the language pages above must have
  // exactly the one.
  if (page.startsWith("login")) QVERIFY(headingTexts(root.get()).contains(rsys().getWord(QStringLiteral("login"))));
  // Takes the page and any open sheet off the navigator while the root window still exists, and
  // lets the events this causes run before the window goes.
  root->navigator()->replaceAll(new QWidget);
  settle();
}

ZELMO_TEST_RUNNER(TstShellGallery) { return zelmo::test::webEngineTestMain<TstShellGallery>(argc, argv); }

}  // namespace tst_shell_gallery

#include "tst_shell_gallery.moc"
