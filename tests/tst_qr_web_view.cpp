// The QR scanner view and its program against pages served on loopback by the test itself
// (127.B.10.N): the scanner page shows in the program's own window, so the test's window keeps
// its native window and the web engine never loads into the test; the camera is granted to a
// page under the scanner address, the microphone and the camera for a page elsewhere are
// denied; the page goes nowhere outside the scanner's origin; the program and its browser
// processes end with the view; a program that answers other than a scanner does is refused.
#include "support/test_main.h"
#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QLabel>
#include <QProcess>
#include <QSettings>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>
#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "ZelmoLib/settings/app_paths.h"
#include "ZelmoPage/global_access.h"
#include "ZelmoWidget/kit/qr_scanner_channel.h"
#include "ZelmoWidget/kit/qr_scanner_policy.h"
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
using qr_scanner::BrowserFeature;
using qr_scanner::Report;

namespace {

// A web engine starts its helper processes on the first page; on a loaded machine that alone
// may take a minute.
constexpr int kWebWaitMs = 120000;

// A page that asks for a device and goes to "granted.html" or "denied.html" with the answer.
QByteArray requestPage(const char* constraints) {
  return QByteArray("<!doctype html><html><body>scanner<script>navigator.mediaDevices.getUserMedia(") + constraints +
         ").then(function(){location.href='granted.html';},function(){location.href='denied.html';});"
         "</script></body></html>";
}

// The other origin's address, and how many requests reached it; the paths the scanner's origin
// was asked for.
QString g_elsewhere;
int g_elsewhereRequests = 0;
QList<QByteArray> g_scannerPaths;

QByteArray scannerPages(const QByteArray& path) {
  if (path.endsWith("granted.html") || path.endsWith("denied.html") || path.endsWith("qr_image.html"))
    return "<html><body>" + path + "</body></html>";
  if (path.endsWith("/go/"))
    return "<html><body>moving<script>location.href='" + g_elsewhere.toUtf8() + "';</script></body></html>";
  if (path.endsWith("/frame/")) return "<html><body><iframe src='" + g_elsewhere.toUtf8() + "'></iframe></body></html>";
  if (path.endsWith("/mic/")) return requestPage("{audio:true}");
  // "/QRscan/hop/" goes on, on the scanner's own origin, to a path that a server that decodes
  // escapes reads as "/admin/", and that page asks for the camera.
  if (path.endsWith("/hop/"))
    return "<html><body>moving<script>location.href='/QRscan%2F..%2Fadmin/';</script></body></html>";
  if (path.startsWith("/QRscan%2F")) return requestPage("{video:true}");
  // "/QRscan/save/<name>/": the page hands over a file of that name, as the scanner page does
  // with what it read.
  if (path.startsWith("/QRscan/save/")) {
    const QByteArray name = QByteArray::fromPercentEncoding(path.mid(13).chopped(1));
    return "<html><body>saving<script>var a=document.createElement('a');"
           "a.href=URL.createObjectURL(new Blob(['eyJtb2RlbCI6IngifQ==']));a.download='" +
           name + "';document.body.appendChild(a);a.click();</script></body></html>";
  }
  if (path.startsWith("/QRscan/")) return requestPage("{video:true}");
  return {};
}

#ifdef Q_OS_LINUX
QByteArray procStat(const QString& pid) {
  QFile f(QStringLiteral("/proc/%1/stat").arg(pid));
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Whether the process runs (a zombie does not).
bool runs(const QString& pid) {
  const QByteArray stat = procStat(pid);
  return !stat.isEmpty() && stat.mid(stat.lastIndexOf(')') + 2, 1) != "Z";
}

bool anyRuns(const QStringList& pids) { return std::any_of(pids.begin(), pids.end(), runs); }

// The running processes below `pid`: its children, theirs, and so on; with `grandchildrenOnly`,
// without its own children (the browser's helpers that its zygotes made, the page's process
// among them).
QStringList descendantsOf(qint64 pid, bool grandchildrenOnly = false) {
  QMultiHash<QString, QString> children;
  for (const QString& p : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
    if (p.toLongLong() == 0 || !runs(p)) continue;
    const QByteArray stat = procStat(p);
    children.insert(QString::fromLatin1(stat.mid(stat.lastIndexOf(')') + 4).split(' ').value(0)), p);
  }
  QStringList found, next = children.values(QString::number(pid));
  if (grandchildrenOnly) {
    QStringList below;
    for (const QString& c : next) below << children.values(c);
    next = below;
  }
  while (!next.isEmpty()) {
    const QString p = next.takeFirst();
    found << p;
    next << children.values(p);
  }
  return found;
}

// The scanner program of `view` and every process below it.
QStringList scannerProcesses(const QrWebView& view) {
  const qint64 pid = view.scannerProcessId();
  return pid > 0 ? descendantsOf(pid) << QString::number(pid) : QStringList();
}

// Whether a library whose file name starts with `name` is mapped into this process.
bool mapsLibrary(const QByteArray& name) {
  QFile maps(QStringLiteral("/proc/self/maps"));
  return maps.open(QIODevice::ReadOnly) && maps.readAll().contains("/" + name);
}
#endif

// A stand-in for the scanner program: it writes `says`, then waits for the end of its input
// unless `exits`, and ends normally.
QString standIn(const QTemporaryDir& dir, const QByteArray& says, bool exits) {
  QFile words(dir.filePath(QStringLiteral("says")));
  if (!words.open(QIODevice::WriteOnly) || words.write(says) != says.size()) qFatal("cannot write the stand-in");
  const QString path = dir.filePath(QStringLiteral("scanner"));
  QFile script(path);
  if (!script.open(QIODevice::WriteOnly)) qFatal("cannot write the stand-in");
  script.write("#!/bin/sh\ncat '" + words.fileName().toUtf8() + "'\n" + (exits ? "" : "cat >/dev/null\n") + "exit 0\n");
  script.close();
  script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  return path;
}

void setScanner(const QString& address) { qputenv("ZELMO_QR_SCANNER_URL", address.toUtf8()); }

}  // namespace

class TstQrWebView : public QObject {
  Q_OBJECT
 private Q_SLOTS:
  void initTestCase();
  void init();
  void permits_data();
  void permits();
  void scannerAddressSetting_data();
  void scannerAddressSetting();
  void reports_data();
  void reports();
  void windowStaysAndProcessesEnd();
  void cameraFromTheScannerPageIsGranted();
  void microphoneIsDenied();
  void navigationElsewhereIsRefused_data();
  void navigationElsewhereIsRefused();
  void escapedPathGetsNoCamera();
  void stderrOfTheProgram_data();
  void stderrOfTheProgram();
  void controllerFilesAreSaved_data();
  void controllerFilesAreSaved();
  void downloadNames_data();
  void downloadNames();
  void programRefusesAPageElsewhere();
  void galleryVariantAndClose();
  void programShowsThePageAndEndsWithItsInput();
  void unreachablePageShowsTheFailure();
  void endedPageProcessShowsTheFailure();
  void answersOfTheProgram_data();
  void answersOfTheProgram();
  void cancelAndClosedWindow_data();
  void cancelAndClosedWindow();
  void endOfTheApplicationEndsTheProgram();

 private:
  std::unique_ptr<QTemporaryDir> m_env;
  std::unique_ptr<test::LoopbackPages> m_scanner;
  std::unique_ptr<test::LoopbackPages> m_other;
};

void TstQrWebView::initTestCase() {
  m_env = test::isolateEnvironment("qr-web-view");
  QVERIFY(test::await(rsys().load()));
  m_scanner = std::make_unique<test::LoopbackPages>(test::loopbackHost(10, 1), [](const QByteArray& path) {
    g_scannerPaths << path;
    return scannerPages(path);
  });
  m_other = std::make_unique<test::LoopbackPages>(test::loopbackHost(10, 2), [](const QByteArray& path) {
    ++g_elsewhereRequests;
    return scannerPages(path);
  });
  g_elsewhere = m_other->base();
}

void TstQrWebView::init() {
  setScanner(m_scanner->base());
  QrWebView::setScannerProgram({});
  g_scannerPaths.clear();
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
  QTest::newRow("camera, escaped dot segments out") << "https://s.test/QRscan%2F..%2Fadmin/"
                                                    << "https://s.test/" << camera << false;
  QTest::newRow("camera, escaped dots out") << "https://s.test/QRscan/%2E%2E/admin/"
                                            << "https://s.test/" << camera << false;
  QTest::newRow("camera, escaped backslash out") << "https://s.test/QRscan/..%5Cadmin/"
                                                 << "https://s.test/" << camera << false;
  QTest::newRow("camera, doubly escaped") << "https://s.test/QRscan/%252E%252E/admin/"
                                          << "https://s.test/" << camera << false;
  QTest::newRow("camera, escaped letters of the scanner path") << "https://s.test/%51Rscan/a/"
                                                               << "https://s.test/" << camera << true;
  QTest::newRow("camera, dot segments that stay under it") << "https://s.test/QRscan/a/../b/"
                                                           << "https://s.test/" << camera << true;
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
  QCOMPARE(qr_scanner::permits(QUrl("https://s.test/QRscan/"), QUrl(page), QUrl(origin), feature), granted);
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
  setScanner(env);
  {
    QSettings s(qEnvironmentVariable("ZELMO_SETTINGS_FILE"), QSettings::IniFormat);
    s.setValue("qr_scanner_url", stored);
  }
  QCOMPARE(QrWebView::scannerAddress().toString(), expected);
  QSettings(qEnvironmentVariable("ZELMO_SETTINGS_FILE"), QSettings::IniFormat).remove("qr_scanner_url");
}

// The lines the view takes from the program, and those it refuses; what the program writes
// reads back as it was.
void TstQrWebView::reports_data() {
  QTest::addColumn<QByteArray>("line");
  QTest::addColumn<bool>("accepted");
  QTest::newRow("shown") << QByteArray("shown") << true;
  QTest::newRow("loaded") << QByteArray("loaded") << true;
  QTest::newRow("failed") << QByteArray("failed load of x failed: -105") << true;
  QTest::newRow("permission") << QByteArray("permission camera granted http://127.0.10.1:80") << true;
  QTest::newRow("refused") << QByteArray("refused http://elsewhere.test/a?b=c%20d") << true;
  QTest::newRow("not saved") << QByteArray("not-saved attr.sh%00.qrc") << true;
  QTest::newRow("not saved, a name of nothing") << QByteArray("not-saved ") << true;
  QTest::newRow("unknown word") << QByteArray("hello") << false;
  QTest::newRow("empty") << QByteArray() << false;
  QTest::newRow("shown with more") << QByteArray("shown now") << false;
  QTest::newRow("failed without a blank") << QByteArray("failed") << false;
  QTest::newRow("unknown feature") << QByteArray("permission geolocation granted http://s.test") << false;
  QTest::newRow("neither granted nor denied") << QByteArray("permission camera maybe http://s.test") << false;
  QTest::newRow("permission without origin") << QByteArray("permission camera granted") << false;
  QTest::newRow("relative address") << QByteArray("refused elsewhere") << false;
  QTest::newRow("two addresses") << QByteArray("refused http://a.test http://b.test") << false;
  QTest::newRow("not saved, a blank in the name") << QByteArray("not-saved a b.qrc") << false;
  QTest::newRow("too long") << QByteArray("failed " + QByteArray(qr_scanner::kMaxReportLine, 'x')) << false;
}

void TstQrWebView::reports() {
  QFETCH(QByteArray, line);
  QFETCH(bool, accepted);
  const auto report = qr_scanner::parseReport(line);
  QCOMPARE(report.has_value(), accepted);
  if (accepted) QCOMPARE(qr_scanner::reportLine(*report), line + '\n');
}

// The first scan leaves the window that holds the view as it was: the same native window, and
// no web engine in this process. Closing the view ends the program and its browser processes.
void TstQrWebView::windowStaysAndProcessesEnd() {
#ifdef Q_OS_LINUX
  QWidget window;
  auto* col = new QVBoxLayout(&window);
  col->addWidget(new QLabel("main"));
  window.resize(480, 640);
  window.show();
  QVERIFY(QTest::qWaitForWindowExposed(&window));
  const WId before = window.winId();
  auto* view = new QrWebView(false, "qr_scan_msg");
  col->addWidget(view);
  QVERIFY(view->isInitialised());
  QTRY_VERIFY_WITH_TIMEOUT(view->isShowingPage(), kWebWaitMs);
  QCOMPARE(window.winId(), before);
  QVERIFY(!mapsLibrary("libQt6WebEngineCore"));
  const QStringList processes = scannerProcesses(*view);
  QVERIFY(processes.size() > 1);  // the program and its browser's helpers
  view->close();
  QVERIFY(!view->isInitialised());
  QTRY_VERIFY_WITH_TIMEOUT(!anyRuns(processes), 10000);
  QCOMPARE(window.winId(), before);
#else
  QSKIP("reads the processes in /proc");
#endif
}

void TstQrWebView::cameraFromTheScannerPageIsGranted() {
  QrWebView view(false, "qr_scan_msg");
  QSignalSpy decided(&view, &QrWebView::permissionDecided);
  QSignalSpy shown(&view.urlNotifier(), &ObservableBase::changed);
  QCOMPARE(view.pageAddress().toString(), m_scanner->base());
  QVERIFY(decided.wait(kWebWaitMs));
  QCOMPARE(decided.first().at(1).value<BrowserFeature>(), BrowserFeature::Camera);
  QCOMPARE(decided.first().at(2).toBool(), true);
  // The page had the camera, and went on to its next page.
  QTRY_VERIFY_WITH_TIMEOUT(g_scannerPaths.contains("/QRscan/granted.html"), kWebWaitMs);
  QVERIFY(view.isShowingPage());
  // More navigations change nothing on the control: the notifier changed once.
  QCOMPARE(shown.count(), 1);
}

void TstQrWebView::microphoneIsDenied() {
  setScanner(m_scanner->base() + "mic/");
  QrWebView view(false, "qr_scan_msg");
  QSignalSpy decided(&view, &QrWebView::permissionDecided);
  QVERIFY(decided.wait(kWebWaitMs));
  QCOMPARE(decided.last().at(1).value<BrowserFeature>(), BrowserFeature::Microphone);
  QCOMPARE(decided.last().at(2).toBool(), false);
  QTRY_VERIFY_WITH_TIMEOUT(g_scannerPaths.contains("/QRscan/mic/denied.html"), kWebWaitMs);
  QVERIFY(!g_scannerPaths.contains("/QRscan/mic/granted.html"));
}

void TstQrWebView::navigationElsewhereIsRefused_data() {
  QTest::addColumn<QString>("page");
  QTest::newRow("the page moves itself") << "go/";
  QTest::newRow("a frame of the page") << "frame/";
}

// The scanner has no address bar: whatever the page asks, it goes nowhere but the scanner's
// origin, and the other origin hears nothing from it.
void TstQrWebView::navigationElsewhereIsRefused() {
  QFETCH(QString, page);
  setScanner(m_scanner->base() + page);
  g_elsewhereRequests = 0;
  QrWebView view(false, "qr_scan_msg");
  QSignalSpy refused(&view, &QrWebView::navigationRefused);
  QTRY_VERIFY_WITH_TIMEOUT(!refused.isEmpty() || g_elsewhereRequests > 0, kWebWaitMs);
  QCOMPARE(g_elsewhereRequests, 0);
  QCOMPARE(refused.last().at(0).toUrl().host(), test::loopbackHost(10, 2));
  QVERIFY(view.isShowingPage());
}

void TstQrWebView::controllerFilesAreSaved_data() {
  QTest::addColumn<QString>("name");      // the download's name, written into the page's script
  QTest::addColumn<QString>("existing");  // a file that lies in the downloads folder before
  QTest::addColumn<QString>("saved");     // what the download is saved as; empty: refused
  QTest::addColumn<QString>("shown");     // refused: what the view shows of the name
  QTest::newRow("controller file") << "site%20A.qrc" << QString() << "site A.qrc" << QString();
  QTest::newRow("another kind of file") << "run.sh" << QString() << QString() << "run.sh";
  QTest::newRow("only the extension") << ".qrc" << QString() << QString() << ".qrc";
  // A NUL cuts the name where the file is made: "attr.sh" would be written.
  QTest::newRow("NUL by the page's script") << "attr.sh%5Cu0000.qrc" << QString() << QString() << "attr.sh";
  QTest::newRow("NUL before a file of the user's") << "victim.pdf%5Cu0000.qrc"
                                                   << "victim.pdf" << QString() << "victim.pdf";
  QTest::newRow("control character") << "a%5Cu0007b.qrc" << QString() << QString() << "b.qrc";
  QTest::newRow("line break") << "a%5Cnb.qrc" << QString() << QString() << "b.qrc";
  QTest::newRow("escaped path") << "..%252Fevil.qrc" << QString() << QString() << "evil.qrc";
  QTest::newRow("escaped NUL") << "x.desktop%2500.qrc" << QString() << QString() << "x.desktop";
  // A file of that name is never replaced: the download takes a new name.
  QTest::newRow("controller file that exists") << "site.qrc"
                                               << "site.qrc"
                                               << "site (2).qrc" << QString();
}

// The scanner page's result reaches the downloads folder, where the application reads it when the
// scanner closes; nothing else does, no file there is replaced, and the view says what it did
// not save.
void TstQrWebView::controllerFilesAreSaved() {
  QFETCH(QString, name);
  QFETCH(QString, existing);
  QFETCH(QString, saved);
  QFETCH(QString, shown);
  QVERIFY(test::emptyDownloads());
  const QDir downloads(paths::downloadsDir());
  // A file's path (QDir::filePath would take ":name" for a resource).
  const auto at = [&downloads](const QString& file) { return downloads.path() + u'/' + file; };
  const QByteArray mine("the user's own file");
  if (!existing.isEmpty()) {
    QFile file(at(existing));
    QVERIFY(file.open(QIODevice::WriteOnly) && file.write(mine) == mine.size());
  }
  const auto others = [&] {
    QStringList files = downloads.entryList(QDir::Files | QDir::Hidden);
    files.removeAll(existing);
    return files;
  };
  setScanner(m_scanner->base() + "save/" + name + "/");
  QrWebView view(false, "qr_scan_msg");
  view.resize(400, 600);
  view.show();
  QSignalSpy refused(&view, &QrWebView::navigationRefused);
  auto* notSaved = view.findChild<QLabel*>("qrNotSaved");
  if (saved.isEmpty()) {
    // Said on the view; meanwhile nothing appeared in the folder.
    QTRY_VERIFY_WITH_TIMEOUT((notSaved && notSaved->isVisible()) || !refused.isEmpty() || !others().isEmpty(),
                             kWebWaitMs);
    QCOMPARE(others(), QStringList());
    QVERIFY(notSaved && notSaved->isVisible());
    QVERIFY2(notSaved->text().contains(shown), qPrintable(notSaved->text()));
    QVERIFY(notSaved->text().startsWith(rsys().getWord("qr_file_not_saved").section("%1", 0, 0)));
  } else {
    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(at(saved)).size() > 0, kWebWaitMs);
    QFile file(at(saved));
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), QByteArray("eyJtb2RlbCI6IngifQ=="));
    QVERIFY(refused.isEmpty());
    QVERIFY(notSaved && !notSaved->isVisible());
  }
  if (!existing.isEmpty()) {
    QFile file(at(existing));
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), mine);
  }
}

// The camera is for the scanner's own path as a server reads it: a page of the scanner's origin
// at "/QRscan%2F..%2Fadmin/", which a server that decodes escapes serves as "/admin/", asks for
// the camera and is denied.
void TstQrWebView::escapedPathGetsNoCamera() {
  setScanner(m_scanner->base() + "hop/");
  QrWebView view(false, "qr_scan_msg");
  QSignalSpy decided(&view, &QrWebView::permissionDecided);
  QTRY_VERIFY_WITH_TIMEOUT(g_scannerPaths.contains("/QRscan%2F..%2Fadmin/denied.html") ||
                               g_scannerPaths.contains("/QRscan%2F..%2Fadmin/granted.html"),
                           kWebWaitMs);
  QVERIFY(!g_scannerPaths.contains("/QRscan%2F..%2Fadmin/granted.html"));
  QVERIFY(!decided.isEmpty());
  QCOMPARE(decided.last().at(1).value<BrowserFeature>(), BrowserFeature::Camera);
  QCOMPARE(decided.last().at(2).toBool(), false);
}

// The program takes no page outside the scanner's origin from its arguments either.
void TstQrWebView::downloadNames_data() {
  QTest::addColumn<QString>("suggested");
  QTest::addColumn<QString>("existing");  // "link": a link of the name to nowhere, outside the folder
  QTest::addColumn<QString>("saved");     // empty: refused
  QTest::newRow("plain") << "site A.qrc" << QString() << "site A.qrc";
  QTest::newRow("accented") << QString::fromUtf8("Caf\u00e9 B.qrc") << QString()
                            << QString::fromUtf8("Caf\u00e9 B.qrc");
  // Characters that show the name as another: "invoicecrq.pdf", or not at all.
  QTest::newRow("direction override") << QString::fromUtf8("invoice\u202efdp.qrc") << QString() << QString();
  QTest::newRow("isolates") << QString::fromUtf8("\u2066site\u2069.qrc") << QString() << QString();
  QTest::newRow("zero-width space") << QString::fromUtf8("si\u200bte.qrc") << QString() << QString();
  QTest::newRow("line separator") << QString::fromUtf8("site\u2028.qrc") << QString() << QString();
  // Longer than the folder takes with a number added.
  QTest::newRow("250 bytes") << QString(246, 'a') + ".qrc" << QString() << QString(246, 'a') + ".qrc";
  QTest::newRow("251 bytes") << QString(247, 'a') + ".qrc" << QString() << QString();
  QTest::newRow("251 bytes in two-byte letters") << QString(123, QChar(0xe9)) + "a.qrc" << QString() << QString();
  // A link that leads nowhere is taken: the download would create its target.
  QTest::newRow("dangling link") << "site.qrc"
                                 << "link"
                                 << "site (2).qrc";
  QTest::newRow("file") << "site.qrc"
                        << "file"
                        << "site (2).qrc";
}

// The name a scanner download is saved under, and how many one session saves.
void TstQrWebView::downloadNames() {
  QFETCH(QString, suggested);
  QFETCH(QString, existing);
  QFETCH(QString, saved);
  QTemporaryDir folder;
  QTemporaryDir outside;
  QVERIFY(folder.isValid() && outside.isValid());
  const QString at = folder.path() + "/site.qrc";
  const QString target = outside.path() + "/made-by-the-download";
  if (existing == "link") QVERIFY(QFile::link(target, at));
  if (existing == "file") {
    QFile file(at);
    QVERIFY(file.open(QIODevice::WriteOnly));
  }
  qr_scanner::DownloadSession session{QDir(folder.path())};
  QCOMPARE(session.accept(suggested), saved);
  QVERIFY(!QFileInfo::exists(target));
  if (saved.isEmpty()) return;
  // Different names without end: one session keeps a bounded number of them.
  int kept = 1;
  for (int n = 0; n < 1000; ++n)
    if (!session.accept(QStringLiteral("other %1.qrc").arg(n)).isEmpty()) ++kept;
  QCOMPARE(kept, qr_scanner::kMaxSessionFiles);
}

void TstQrWebView::programRefusesAPageElsewhere() {
  g_elsewhereRequests = 0;
  QProcess program;
  program.start(QrWebView::scannerProgram(),
                {"--scanner", m_scanner->base(), "--page", g_elsewhere, "--window-title", "t"});
  QVERIFY(program.waitForFinished(kWebWaitMs));
  QCOMPARE(program.exitStatus(), QProcess::NormalExit);
  QCOMPARE(program.exitCode(), 2);
  const auto report = qr_scanner::parseReport(program.readAllStandardOutput().trimmed());
  QVERIFY(report && report->kind == Report::Kind::Failed);
  QCOMPARE(g_elsewhereRequests, 0);
}

void TstQrWebView::galleryVariantAndClose() {
  QrWebView view(true, "qr_image_msg");
  QCOMPARE(view.pageAddress().toString(), m_scanner->base() + "qr_image.html");
  QVERIFY(view.isInitialised());
  QTRY_VERIFY_WITH_TIMEOUT(view.isShowingPage(), kWebWaitMs);
  QVERIFY(g_scannerPaths.contains("/QRscan/qr_image.html"));
  const QStringList processes = scannerProcesses(view);
  QVERIFY(!processes.isEmpty());
  view.close();
  QVERIFY(!view.isInitialised());
  QVERIFY(!view.isShowingPage());
  QCOMPARE(view.scannerProcessId(), 0);
  view.close();  // a second close does nothing
#ifdef Q_OS_LINUX
  QTRY_VERIFY_WITH_TIMEOUT(!anyRuns(processes), 10000);
#endif
}

// The program as the application starts it, with none of the web engine's sandbox switches set
// (as root it turns the sandbox off itself): it shows the page, and the end of its input ends
// it normally.
void TstQrWebView::programShowsThePageAndEndsWithItsInput() {
  QProcess program;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
#ifdef Q_OS_UNIX
  if (::geteuid() == 0) {
    env.remove("QTWEBENGINE_DISABLE_SANDBOX");
    env.remove("QTWEBENGINE_CHROMIUM_FLAGS");
  }
#endif
  program.setProcessEnvironment(env);
  program.setProcessChannelMode(QProcess::ForwardedErrorChannel);
  program.start(QrWebView::scannerProgram(),
                {"--scanner", m_scanner->base(), "--page", m_scanner->base(), "--window-title", "scanner"});
  QVERIFY(program.waitForStarted());
  QByteArray said;
  QTRY_VERIFY_WITH_TIMEOUT((said += program.readAllStandardOutput()).contains("shown\n"), kWebWaitMs);
  QCOMPARE(program.state(), QProcess::Running);
  program.closeWriteChannel();
  QVERIFY(program.waitForFinished(30000));
  QCOMPARE(program.exitStatus(), QProcess::NormalExit);
  QCOMPARE(program.exitCode(), 0);
}

// A scanner address where nothing answers: the view shows the failure in words of the word
// table in place of the waiting state.
void TstQrWebView::unreachablePageShowsTheFailure() {
  setScanner(QStringLiteral("http://%1:9/QRscan/").arg(test::loopbackHost(60, 1)));
  QrWebView view(false, "qr_scan_msg");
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

// The page's browser process ends while the page shows: the view says so and the application
// goes on.
void TstQrWebView::endedPageProcessShowsTheFailure() {
#ifdef Q_OS_LINUX
  QrWebView view(false, "qr_scan_msg");
  view.resize(400, 500);
  view.show();
  QTRY_VERIFY_WITH_TIMEOUT(view.isShowingPage(), kWebWaitMs);
  QStringList helpers;
  QTRY_VERIFY_WITH_TIMEOUT(!(helpers = descendantsOf(view.scannerProcessId(), true)).isEmpty(), kWebWaitMs);
  for (const QString& pid : helpers) ::kill(pid_t(pid.toInt()), SIGKILL);
  QTRY_VERIFY_WITH_TIMEOUT(view.hasFailed(), kWebWaitMs);
  QVERIFY(!view.isShowingPage());
  QVERIFY(view.findChild<QLabel*>("qrPageFailure")->isVisible());
  view.close();
#else
  QSKIP("ends the page's process by its id");
#endif
}

// What a program in place of the scanner answers: a scanner's report is taken; anything else,
// or a line too long, shows the failure and ends the program.
void TstQrWebView::answersOfTheProgram_data() {
  QTest::addColumn<QByteArray>("says");
  QTest::addColumn<bool>("taken");
  QTest::newRow("the page shows") << QByteArray("shown\nloaded\n") << true;
  QTest::newRow("unknown line") << QByteArray("hello\n") << false;
  QTest::newRow("junk after the page") << QByteArray("shown\nshown twice\n") << false;
  QTest::newRow("oversized line") << QByteArray(QByteArray(3 * qr_scanner::kMaxReportLine, 'x') + "\n") << false;
  QTest::newRow("endless line") << QByteArray(1 << 20, 'x') << false;
  QTest::newRow("binary") << QByteArray("shown\n\x01\x02\xff\n", 10) << false;
}

void TstQrWebView::answersOfTheProgram() {
#ifdef Q_OS_LINUX
  QFETCH(QByteArray, says);
  QFETCH(bool, taken);
  QTemporaryDir dir;
  QrWebView::setScannerProgram(standIn(dir, says, false));
  QrWebView view(false, "qr_scan_msg");
  const QString pid = QString::number(view.scannerProcessId());
  QTRY_VERIFY_WITH_TIMEOUT(taken ? view.isShowingPage() : view.hasFailed(), 10000);
  QCOMPARE(view.isShowingPage(), taken);
  QCOMPARE(view.hasFailed(), !taken);
  QCOMPARE(view.isInitialised(), taken);
  if (!taken) QTRY_VERIFY_WITH_TIMEOUT(!runs(pid), 10000);
  view.close();
  QTRY_VERIFY_WITH_TIMEOUT(!runs(pid), 10000);
#else
  QSKIP("the stand-in is a shell script");
#endif
}

// The user ends the scanner: by the view's cancel button while it starts, or by closing the
// scanner's own window. Either way the program ends and the view says so once.
void TstQrWebView::cancelAndClosedWindow_data() {
  QTest::addColumn<bool>("windowClosed");
  QTest::newRow("cancel while waiting") << false;
  QTest::newRow("the scanner's window closed") << true;
}

void TstQrWebView::cancelAndClosedWindow() {
#ifdef Q_OS_LINUX
  QFETCH(bool, windowClosed);
  QTemporaryDir dir;
  QrWebView::setScannerProgram(standIn(dir, windowClosed ? "shown\n" : "", windowClosed));
  QrWebView view(false, "qr_scan_msg");
  view.resize(400, 500);
  view.show();
  QSignalSpy closed(&view, &QrWebView::closedByUser);
  const QString pid = QString::number(view.scannerProcessId());
  if (!windowClosed) {
    auto* cancel = view.findChild<QAbstractButton*>("qrCancel");
    QVERIFY(cancel && cancel->isVisible());
    QVERIFY(runs(pid));
    cancel->click();
  }
  QTRY_COMPARE(closed.count(), 1);
  QVERIFY(!view.hasFailed());
  QVERIFY(!view.isInitialised());
  QTRY_VERIFY_WITH_TIMEOUT(!runs(pid), 10000);
  QCoreApplication::processEvents();
  QCOMPARE(closed.count(), 1);
#else
  QSKIP("the stand-in is a shell script");
#endif
}

// What the scanner program writes on its standard error (the browser engine's diagnostics, some
// twenty lines a start) stays out of the application's, unless ZELMO_QR_SCANNER_LOG asks for it.
void TstQrWebView::stderrOfTheProgram_data() {
  QTest::addColumn<bool>("asked");
  QTest::newRow("not asked for") << false;
  QTest::newRow("asked for") << true;
}

void TstQrWebView::stderrOfTheProgram() {
#ifdef Q_OS_LINUX
  QFETCH(bool, asked);
  QProcess app;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("ZELMO_QR_STDERR_CHILD", "1");
  if (asked)
    env.insert("ZELMO_QR_SCANNER_LOG", "1");
  else
    env.remove("ZELMO_QR_SCANNER_LOG");
  app.setProcessEnvironment(env);
  app.start(QCoreApplication::applicationFilePath(), {test::runningTest()});
  QVERIFY(app.waitForFinished(60000));
  const QByteArray said = app.readAllStandardError();
  QCOMPARE(app.exitCode(), 0);
  QCOMPARE(said.contains("engine diagnostics"), asked);
#else
  QSKIP("the stand-in is a shell script");
#endif
}

// An application that ends without closing its scanner view, even at once and without a
// word: the scanner program and its browser processes end with it.
void TstQrWebView::endOfTheApplicationEndsTheProgram() {
#ifdef Q_OS_LINUX
  QProcess app;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("ZELMO_QR_VIEW_CHILD", "1");
  app.setProcessEnvironment(env);
  app.setProcessChannelMode(QProcess::ForwardedErrorChannel);
  app.start(QCoreApplication::applicationFilePath(), {test::runningTest()});
  // This process serves the scanner page meanwhile.
  QTRY_VERIFY_WITH_TIMEOUT(app.state() == QProcess::NotRunning, kWebWaitMs);
  QCOMPARE(app.exitCode(), 0);
  const QStringList processes = QString::fromLatin1(app.readAllStandardOutput()).split(' ', Qt::SkipEmptyParts);
  QVERIFY(processes.size() > 1);
  QTRY_VERIFY_WITH_TIMEOUT(!anyRuns(processes), 10000);
#else
  QSKIP("reads the processes in /proc");
#endif
}

#ifdef Q_OS_LINUX
// The application of `endOfTheApplicationEndsTheProgram`: once the scanner page shows, it
// writes the scanner's processes and ends on the spot, exit code 0; 3 when the page never shows.
int viewChild(int argc, char** argv) {
  QApplication app(argc, argv);
  auto* view = new QrWebView(false, "qr_scan_msg");
  for (int i = 0; i < 2400 && !view->isShowingPage(); ++i) QTest::qWait(50);
  if (!view->isShowingPage()) return 3;
  QStringList processes;
  for (int i = 0; i < 2400 && (processes = scannerProcesses(*view)).size() < 2; ++i) QTest::qWait(50);
  std::fputs(qPrintable(processes.join(' ')), stdout);
  std::fflush(stdout);
  std::_Exit(0);
}
#endif

#ifdef Q_OS_LINUX
// The application of `stderrOfTheProgram`: a stand-in scanner that shows its page and writes
// diagnostics on its standard error; the view is closed once the program has ended. Exit code
// 0, or 3 when the page never shows.
int stderrChild(int argc, char** argv) {
  QApplication app(argc, argv);
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("scanner"));
  QFile script(path);
  if (!script.open(QIODevice::WriteOnly)) return 4;
  script.write("#!/bin/sh\necho 'engine diagnostics: a line of them' >&2\necho shown\nexit 0\n");
  script.close();
  script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  QrWebView::setScannerProgram(path);
  QrWebView view(false, "qr_scan_msg");
  QSignalSpy closed(&view, &QrWebView::closedByUser);
  for (int i = 0; i < 600 && closed.isEmpty(); ++i) QTest::qWait(50);
  return closed.isEmpty() ? 3 : 0;
}
#endif

ZELMO_TEST_RUNNER(TstQrWebView) {
#ifdef Q_OS_LINUX
  if (qEnvironmentVariableIsSet("ZELMO_QR_VIEW_CHILD")) return viewChild(argc, argv);
  if (qEnvironmentVariableIsSet("ZELMO_QR_STDERR_CHILD")) return stderrChild(argc, argv);
#endif
  return zelmo::test::webEngineTestMain<TstQrWebView>(argc, argv);
}

}  // namespace tst_qr_web_view

#include "tst_qr_web_view.moc"
