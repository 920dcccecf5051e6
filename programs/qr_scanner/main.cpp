// The QR scanner program: the scanner page in a window of its own, in a process of its own, so
// that the application never loads the web engine. The application starts it with the scanner
// address, the page to show, the window's title and the downloads folder, reads its reports
// (qr_scanner_channel.h) and ends it by closing its standard input; closing the window ends it too.
#include <QApplication>
#include <QCommandLineParser>
#include <QVBoxLayout>
#include <QWebEngineView>
#include <cstdio>
#include <memory>
#include <mutex>
#include <thread>

#include "ZelmoWidget/kit/qr_scanner_channel.h"
#include "scanner_browser.h"

#ifdef Q_OS_UNIX
#include <unistd.h>
#endif

namespace {

using namespace zelmo::qr_scanner;

void report(const Report& r) {
  const QByteArray line = reportLine(r);
  std::fwrite(line.constData(), 1, size_t(line.size()), stdout);
  std::fflush(stdout);
}

// The web engine refuses to start its sandbox for a process that runs as root and then ends the
// whole process; as root it runs without its sandbox instead.
void allowWebEngineForRoot() {
#ifdef Q_OS_UNIX
  if (::geteuid() != 0 || qEnvironmentVariableIsSet("QTWEBENGINE_DISABLE_SANDBOX")) return;
  qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
  std::fputs("zelmo-qr-scanner: running as root: the browser starts without its sandbox\n", stderr);
#endif
}

// The end of standard input (the application closed it, or ended) quits the program. The
// reading thread blocks until then and is never joined: the program may end first (its window
// closed). It reaches the application only through `StandardInputWatch`, which the program
// empties under its lock once the event loop is over, so the thread never touches an
// application object that is gone.
struct StandardInputWatch {
  std::mutex lock;
  QCoreApplication* app = nullptr;
};

std::shared_ptr<StandardInputWatch> quitWithStandardInput(QApplication& app) {
  auto watch = std::make_shared<StandardInputWatch>();
  watch->app = &app;
  std::thread([watch] {
    char buffer[256];
    while (std::fread(buffer, 1, sizeof buffer, stdin) > 0) {
    }
    const std::lock_guard<std::mutex> held(watch->lock);
    if (watch->app) QMetaObject::invokeMethod(watch->app, &QCoreApplication::quit, Qt::QueuedConnection);
  }).detach();
  return watch;
}

}  // namespace

int main(int argc, char** argv) {
  allowWebEngineForRoot();
  // The web engine renders through a graphics context that the whole program shares.
  QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
  QApplication app(argc, argv);
  QCoreApplication::setApplicationName(QStringLiteral("zelmo-qr-scanner"));
  QCommandLineParser parser;
  const QCommandLineOption scannerOpt(QStringLiteral("scanner"), QStringLiteral("The scanner page's address."),
                                      QStringLiteral("url"));
  const QCommandLineOption pageOpt(QStringLiteral("page"), QStringLiteral("The page to show, under the scanner."),
                                   QStringLiteral("url"));
  const QCommandLineOption titleOpt(QStringLiteral("window-title"), QStringLiteral("The window's title."),
                                    QStringLiteral("text"));
  const QCommandLineOption downloadsOpt(QStringLiteral("downloads"),
                                        QStringLiteral("The folder the page's controller files are saved in."),
                                        QStringLiteral("folder"));
  parser.addOptions({scannerOpt, pageOpt, titleOpt, downloadsOpt});
  parser.addHelpOption();
  parser.process(app);

  const QUrl scanner = normalisedScanner(parser.value(scannerOpt));
  const QUrl page(parser.value(pageOpt), QUrl::StrictMode);
  if (!scanner.isValid() || !page.isValid() || !mayNavigate(scanner, page, true)) {
    report({.kind = Report::Kind::Failed, .why = QStringLiteral("not a scanner page: %1").arg(page.toString())});
    return 2;
  }
  const std::shared_ptr<StandardInputWatch> input = quitWithStandardInput(app);
  // The view sits in a window of its own, whose title the page's title does not replace.
  QWidget window;
  window.setWindowTitle(parser.value(titleOpt));
  auto* layout = new QVBoxLayout(&window);
  layout->setContentsMargins(0, 0, 0, 0);
  QWebEngineView* view = createScannerView(scanner, parser.value(downloadsOpt), report);
  layout->addWidget(view);
  window.resize(480, 640);
  window.show();
  view->load(page);
  const int code = QApplication::exec();
  const std::lock_guard<std::mutex> held(input->lock);
  input->app = nullptr;
  return code;
}
