// The QR web view against pages served on loopback by the test itself (127.B.10.N): the
// camera is granted to a page under the scanner address; the microphone, and the camera for
// a page elsewhere, are denied; the view goes nowhere outside the scanner's origin. The test
// links the module only, as the host does: the browser comes from its plug-in, and the test
// reaches it through its properties and that plug-in.
#include "support/test_main.h"
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QPluginLoader>
#include <QProcess>
#include <QSettings>
#include <QSignalSpy>
#include <QTest>

#include "ZelmoPage/global_access.h"
#include "ZelmoWidget/kit/qr_web_view.h"
#include "support/loopback.h"
#include "support/test_paths.h"
#include "support/test_support.h"
#include "web_pages.h"

#ifdef Q_OS_UNIX
#include <signal.h>
#include <unistd.h>
#endif

namespace tst_qr_web_view {

using namespace zelmo;

namespace {

// A web engine starts its helper processes on the first page; on a loaded machine that alone
// may take a minute.
constexpr int kWebWaitMs = 120000;

// A page that asks for a device and writes the answer into its title.
QByteArray requestPage(const char* constraints) {
  return QByteArray(
             "<!doctype html><html><head><title>asking</title></head><body>scanner<script>"
             "navigator.mediaDevices.getUserMedia(") +
         constraints +
         ").then(function(){document.title='granted';},function(e){document.title='denied:'+e.name;});"
         "</script></body></html>";
}

// The other origin's address, and how many requests reached it.
QString g_elsewhere;
int g_elsewhereRequests = 0;

QString titleOf(const QrWebView& view) { return view.webView()->property("title").toString(); }
QUrl urlOf(const QrWebView& view) { return view.webView()->property("url").toUrl(); }
// Loads as the view does: through the browser plug-in beside the module (writing the view's
// "url" would take the new address before the page refused to go there).
void load(QrWebView& view, const QUrl& url) {
  static QrBrowser* browser = qobject_cast<QrBrowser*>(
      QPluginLoader(QFileInfo(test::hostProgram()).dir().filePath("data/zelmo_qr_browser")).instance());
  QVERIFY(browser);
  browser->load(view.webView(), url);
}
qint64 renderProcessOf(const QrWebView& view) {
  for (QObject* child : view.webView()->children())
    if (child->inherits("QWebEnginePage")) return child->property("renderProcessPid").toLongLong();
  return 0;
}

// Whether a library whose file name starts with `name` is mapped into this process.
bool mapsLibrary(const QByteArray& name) {
  QFile maps(QStringLiteral("/proc/self/maps"));
  if (!maps.open(QIODevice::ReadOnly)) qFatal("cannot read /proc/self/maps");
  return maps.readAll().contains("/" + name);
}

QByteArray scannerPages(const QByteArray& path) {
  if (path.endsWith("go.html"))
    return "<html><body>moving<script>location.href='" + g_elsewhere.toUtf8() + "';</script></body></html>";
  if (path.endsWith("frame.html"))
    return "<html><body><iframe src='" + g_elsewhere.toUtf8() + "'></iframe></body></html>";
  if (path.endsWith("mic.html")) return requestPage("{audio:true}");
  if (path.endsWith("qr_image.html")) return "<html><body>upload</body></html>";
  if (path.startsWith("/QRscan/")) return requestPage("{video:true}");
  return {};
}

}  // namespace

class TstQrWebView : public QObject {
  Q_OBJECT
 private Q_SLOTS:
  void initTestCase();
  void webEngineComesWithTheFirstView();
  void permits_data();
  void permits();
  void scannerAddressSetting_data();
  void scannerAddressSetting();
  void cameraFromTheScannerPageIsGranted();
  void microphoneIsDenied();
  void navigationElsewhereIsRefused_data();
  void navigationElsewhereIsRefused();
  void galleryVariantAndClose();
  void startsWithoutSandboxFlagsAsRoot();
  void unreachablePageShowsTheFailure();
  void endedPageProcessShowsTheFailure();

 private:
  std::unique_ptr<QTemporaryDir> m_env;
  std::unique_ptr<test::LoopbackPages> m_scanner;
  std::unique_ptr<test::LoopbackPages> m_other;
};

void TstQrWebView::initTestCase() {
  m_env = test::isolateEnvironment("qr-web-view");
  QVERIFY(test::await(rsys().load()));
  m_scanner = std::make_unique<test::LoopbackPages>(test::loopbackHost(10, 1), scannerPages);
  m_other = std::make_unique<test::LoopbackPages>(test::loopbackHost(10, 2), [](const QByteArray& path) {
    ++g_elsewhereRequests;
    return scannerPages(path);
  });
  g_elsewhere = m_other->base();
  qputenv("ZELMO_QR_SCANNER_URL", m_scanner->base().toUtf8());
}

// The host and the module start without the web engine: the first scanner view loads it, with
// the browser plug-in from beside the module.
void TstQrWebView::webEngineComesWithTheFirstView() {
#ifdef Q_OS_LINUX
  QVERIFY(!mapsLibrary("libQt6WebEngineCore"));
  QVERIFY(!mapsLibrary("libzelmo_qr_browser"));
  QrWebView view(false, "qr_scan_msg");
  QVERIFY(view.isInitialised());
  QVERIFY(view.webView()->inherits("QWebEngineView"));
  QVERIFY(mapsLibrary("libQt6WebEngineCore"));
  QVERIFY(mapsLibrary("libzelmo_qr_browser"));
#else
  QSKIP("reads the process's mapped files");
#endif
}

void TstQrWebView::permits_data() {
  QTest::addColumn<QString>("page");
  QTest::addColumn<QString>("origin");
  QTest::addColumn<BrowserFeature>("feature");
  QTest::addColumn<bool>("granted");
  const BrowserFeature camera = BrowserFeature::Camera;
  QTest::newRow("camera, scanner page") << "https://s.test/QRscan/"
                                        << "https://s.test/" << camera << true;
  QTest::newRow("camera, page below it") << "https://s.test/QRscan/a/b.html?x=1"
                                         << "https://s.test" << camera << true;
  QTest::newRow("microphone") << "https://s.test/QRscan/"
                              << "https://s.test/" << BrowserFeature::Microphone << false;
  QTest::newRow("camera and microphone") << "https://s.test/QRscan/"
                                         << "https://s.test/" << BrowserFeature::CameraAndMicrophone << false;
  QTest::newRow("location") << "https://s.test/QRscan/"
                            << "https://s.test/" << BrowserFeature::Other << false;
  QTest::newRow("camera, other host") << "https://evil.test/QRscan/"
                                      << "https://evil.test/" << camera << false;
  QTest::newRow("camera, frame of other origin") << "https://s.test/QRscan/"
                                                 << "https://evil.test/" << camera << false;
  QTest::newRow("camera, sibling path") << "https://s.test/QRscanX/"
                                        << "https://s.test/" << camera << false;
  QTest::newRow("camera, dot segments out") << "https://s.test/QRscan/../admin/"
                                            << "https://s.test/" << camera << false;
  QTest::newRow("camera, plain http") << "http://s.test/QRscan/"
                                      << "http://s.test/" << camera << false;
  QTest::newRow("camera, other port") << "https://s.test:8443/QRscan/"
                                      << "https://s.test:8443/" << camera << false;
}

void TstQrWebView::permits() {
  QFETCH(QString, page);
  QFETCH(QString, origin);
  QFETCH(BrowserFeature, feature);
  QFETCH(bool, granted);
  QCOMPARE(QrWebView::permits(QUrl("https://s.test/QRscan/"), QUrl(page), QUrl(origin), feature), granted);
}

void TstQrWebView::scannerAddressSetting_data() {
  QTest::addColumn<QString>("env");
  QTest::addColumn<QString>("stored");
  QTest::addColumn<QString>("expected");
  QTest::newRow("environment, slash added") << "https://qr.test/QRscan"
                                            << ""
                                            << "https://qr.test/QRscan/";
  QTest::newRow("setting") << ""
                           << "https://stored.test/QRscan/"
                           << "https://stored.test/QRscan/";
  QTest::newRow("plain http elsewhere is refused") << "http://qr.test/QRscan/"
                                                   << "https://stored.test/QRscan/"
                                                   << "https://stored.test/QRscan/";
  QTest::newRow("loopback http is accepted") << "http://127.0.10.9:8080/QRscan/"
                                             << ""
                                             << "http://127.0.10.9:8080/QRscan/";
}

void TstQrWebView::scannerAddressSetting() {
  QFETCH(QString, env);
  QFETCH(QString, stored);
  QFETCH(QString, expected);
  const QByteArray saved = qgetenv("ZELMO_QR_SCANNER_URL");
  qputenv("ZELMO_QR_SCANNER_URL", env.toUtf8());
  {
    QSettings s(qEnvironmentVariable("ZELMO_SETTINGS_FILE"), QSettings::IniFormat);
    s.setValue("qr_scanner_url", stored);
  }
  QCOMPARE(QrWebView::scannerAddress().toString(), expected);
  qputenv("ZELMO_QR_SCANNER_URL", saved);
  QSettings(qEnvironmentVariable("ZELMO_SETTINGS_FILE"), QSettings::IniFormat).remove("qr_scanner_url");
}

void TstQrWebView::cameraFromTheScannerPageIsGranted() {
  QrWebView view(false, "qr_scan_msg");
  view.resize(400, 500);
  view.show();
  QSignalSpy decided(&view, &QrWebView::permissionDecided);
  QSignalSpy shown(&view.urlNotifier(), &ObservableBase::changed);
  QCOMPARE(view.pageAddress().toString(), m_scanner->base());
  QVERIFY(decided.wait(kWebWaitMs));
  QCOMPARE(decided.first().at(1).value<BrowserFeature>(), BrowserFeature::Camera);
  QCOMPARE(decided.first().at(2).toBool(), true);
  QTRY_COMPARE_WITH_TIMEOUT(titleOf(view), QString("granted"), kWebWaitMs);
  QVERIFY(view.isShowingPage());
  // More navigations change nothing on the control: the notifier changed once.
  load(view, QUrl(m_scanner->base() + "qr_image.html"));
  QTRY_COMPARE_WITH_TIMEOUT(titleOf(view).isEmpty() || urlOf(view).path().endsWith("qr_image.html"), true, kWebWaitMs);
  QCoreApplication::processEvents();
  QCOMPARE(shown.count(), 1);
}

void TstQrWebView::microphoneIsDenied() {
  QrWebView view(false, "qr_scan_msg");
  view.show();
  QSignalSpy decided(&view, &QrWebView::permissionDecided);
  load(view, QUrl(m_scanner->base() + "mic.html"));
  QVERIFY(decided.wait(kWebWaitMs));
  QCOMPARE(decided.last().at(1).value<BrowserFeature>(), BrowserFeature::Microphone);
  QCOMPARE(decided.last().at(2).toBool(), false);
  QTRY_VERIFY_WITH_TIMEOUT(titleOf(view).startsWith("denied"), kWebWaitMs);
}

void TstQrWebView::navigationElsewhereIsRefused_data() {
  QTest::addColumn<QString>("how");
  QTest::newRow("the page moves itself") << "go.html";
  QTest::newRow("a frame of the page") << "frame.html";
  QTest::newRow("the view is told to load") << "load";
}

// The view has no address bar: whatever asks, it goes nowhere but the scanner's origin, and
// the other origin hears nothing from it.
void TstQrWebView::navigationElsewhereIsRefused() {
  QFETCH(QString, how);
  QrWebView view(false, "qr_scan_msg");
  view.show();
  QSignalSpy refused(&view, &QrWebView::navigationRefused);
  QTRY_VERIFY_WITH_TIMEOUT(view.isShowingPage(), kWebWaitMs);
  g_elsewhereRequests = 0;
  if (how == QLatin1String("load"))
    load(view, QUrl(g_elsewhere));
  else
    load(view, QUrl(m_scanner->base() + how));
  QTRY_VERIFY_WITH_TIMEOUT(!refused.isEmpty() || g_elsewhereRequests > 0, kWebWaitMs);
  QCOMPARE(g_elsewhereRequests, 0);
  QCOMPARE(refused.last().at(0).toUrl().host(), test::loopbackHost(10, 2));
  QCOMPARE(urlOf(view).host(), test::loopbackHost(10, 1));
  // Within the scanner's origin the view goes on as before.
  load(view, QUrl(m_scanner->base() + "qr_image.html"));
  QTRY_VERIFY_WITH_TIMEOUT(urlOf(view).path().endsWith("qr_image.html"), kWebWaitMs);
}

void TstQrWebView::galleryVariantAndClose() {
  QrWebView view(true, "qr_image_msg");
  QCOMPARE(view.pageAddress().toString(), m_scanner->base() + "qr_image.html");
  QVERIFY(view.isInitialised());
  QTRY_VERIFY_WITH_TIMEOUT(view.isShowingPage(), kWebWaitMs);
  view.close();
  QVERIFY(!view.isInitialised());
  QVERIFY(!view.isShowingPage());
  view.close();  // a second close does nothing
}

// A process that runs as root and sets none of the web engine's sandbox switches itself, as
// the application does: the view starts, shows the scanner page and the process lives on.
void TstQrWebView::startsWithoutSandboxFlagsAsRoot() {
#ifdef Q_OS_UNIX
  if (::geteuid() != 0) QSKIP("only a process that runs as root shows it");
#endif
  QProcess child;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.remove("QTWEBENGINE_DISABLE_SANDBOX");
  env.remove("QTWEBENGINE_CHROMIUM_FLAGS");
  env.insert("ZELMO_QR_VIEW_CHILD", "1");
  env.insert("ZELMO_QR_SCANNER_URL", m_scanner->base());
  child.setProcessEnvironment(env);
  child.setProcessChannelMode(QProcess::ForwardedChannels);
  child.start(QCoreApplication::applicationFilePath(), {test::runningTest()});
  QVERIFY(child.waitForStarted());
  // The child serves nothing itself; this process serves its scanner page meanwhile.
  QTRY_VERIFY_WITH_TIMEOUT(child.state() == QProcess::NotRunning, kWebWaitMs);
  QCOMPARE(child.exitStatus(), QProcess::NormalExit);
  QCOMPARE(child.exitCode(), 0);
}

// A scanner address where nothing answers: the view shows the failure in words of the word
// table in place of the page and the spinner.
void TstQrWebView::unreachablePageShowsTheFailure() {
  const QByteArray saved = qgetenv("ZELMO_QR_SCANNER_URL");
  qputenv("ZELMO_QR_SCANNER_URL", QStringLiteral("http://%1:9/QRscan/").arg(test::loopbackHost(60, 1)).toUtf8());
  QrWebView view(false, "qr_scan_msg");
  qputenv("ZELMO_QR_SCANNER_URL", saved);
  view.resize(400, 500);
  view.show();
  QTRY_VERIFY_WITH_TIMEOUT(view.hasFailed(), kWebWaitMs);
  QVERIFY(!view.isShowingPage());
  auto* words = view.findChild<QLabel*>("qrPageFailure");
  QVERIFY(words && words->isVisible());
  QCOMPARE(words->text(), rsys().getWord("qr_page_fail"));
  QVERIFY(words->text() != QLatin1String("qr_page_fail"));
  // Whatever the browser does next, the failure stays on screen.
  QTest::qWait(300);
  QVERIFY(view.hasFailed());
  view.close();
}

// The page's browser process ends while the page shows: the view says so and the
// application goes on.
void TstQrWebView::endedPageProcessShowsTheFailure() {
#ifdef Q_OS_UNIX
  QrWebView view(false, "qr_scan_msg");
  view.resize(400, 500);
  view.show();
  QTRY_VERIFY_WITH_TIMEOUT(view.isShowingPage(), kWebWaitMs);
  QTRY_VERIFY_WITH_TIMEOUT(renderProcessOf(view) > 0, kWebWaitMs);
  QCOMPARE(::kill(pid_t(renderProcessOf(view)), SIGKILL), 0);
  QTRY_VERIFY_WITH_TIMEOUT(view.hasFailed(), kWebWaitMs);
  QVERIFY(!view.isShowingPage());
  QVERIFY(view.findChild<QLabel*>("qrPageFailure")->isVisible());
  view.close();
#else
  QSKIP("ends the page's process by its id");
#endif
}

// The child of `startsWithoutSandboxFlagsAsRoot`: exit code 0 once the page shows, 3 when it
// never does.
int viewChild(int argc, char** argv) {
  QApplication app(argc, argv);
  QrWebView view(false, "qr_scan_msg");
  view.show();
  for (int i = 0; i < 600 && !view.isShowingPage(); ++i) QTest::qWait(50);
  const bool shown = view.isShowingPage();
  view.close();
  return shown ? 0 : 3;
}

ZELMO_TEST_RUNNER(TstQrWebView) {
  if (qEnvironmentVariableIsSet("ZELMO_QR_VIEW_CHILD")) return viewChild(argc, argv);
  return zelmo::test::webEngineTestMain<TstQrWebView>(argc, argv);
}

}  // namespace tst_qr_web_view

#include "tst_qr_web_view.moc"
