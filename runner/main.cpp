// ZelmoOffice: creates the window, loads the application module from the data folder
// beside the executable and embeds the root widget that the module returns.
#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QIcon>
#include <QLibrary>
#include <QTextStream>

#include <cstdio>
#include <cstdlib>
#include <vector>

#include "host_helpers.h"
#include "host_window.h"

#ifdef Q_OS_WIN
#include "win32_host.h"
#endif

namespace {
using EntryPoint = QWidget* (*)(int, const char* const*);
constexpr const char* kEntryName = "zelmo_app_main";

void nameTheApplication() {
  QCoreApplication::setApplicationName(QStringLiteral("ZelmoOffice"));
  QCoreApplication::setOrganizationName(QStringLiteral("ZelmoOffice"));
  QCoreApplication::setApplicationVersion(QString::fromLatin1(host::kVersion));
}

// The menu entry, so that the desktop shows the window with the entry's name and icon.
void nameTheDesktopEntry() { QGuiApplication::setDesktopFileName(QStringLiteral(ZELMO_APP_ID)); }

// --help and --version are answered as Qt programs answer them and without a window, so that
// they work without a display too. Any other argument is left for the module's entry point;
// --help lists the one the module reads (--verbose) too.
void answerHelpOrVersion(int argc, char* argv[]) {
  QStringList arguments;
  for (int i = 0; i < argc; ++i) arguments << QString::fromLocal8Bit(argv[i]);
  QCommandLineParser parser;
  parser.setApplicationDescription(QStringLiteral("Operates the building equipment of a site controller."));
  const QCommandLineOption help = parser.addHelpOption();
  const QCommandLineOption version = parser.addVersionOption();
  parser.addOption(QCommandLineOption(QStringLiteral("verbose"),
                                      QStringLiteral("Logs the debug lines of the link and the requests too.")));
  parser.parse(arguments);  // the module's arguments are no error here
  const bool helpAll = parser.isSet(QStringLiteral("help-all"));
  if (!parser.isSet(help) && !parser.isSet(version) && !helpAll) return;
  QCoreApplication application(argc, argv);
  nameTheApplication();
  // Each of these prints and ends the program, in the order Qt's own process() takes them.
  if (parser.isSet(version)) parser.showVersion();
  if (helpAll) parser.process(QStringList{arguments.value(0), QStringLiteral("--help-all")});
  parser.showHelp(0);
}

// Qt ends a program whose platform plugin could not start (no display, or one that cannot be
// reached) with abort(), after its plugins' warnings: while the application object is made,
// that end says instead that the program needs a display, and the exit code is 1.
QtMessageHandler g_logged = nullptr;
void endWithoutADisplay(QtMsgType type, const QMessageLogContext& context, const QString& message) {
  if (type != QtFatalMsg) {
    g_logged(type, context, message);
    return;
  }
  const QByteArray display = qgetenv("DISPLAY");
  const QByteArray wayland = qgetenv("WAYLAND_DISPLAY");
  const auto shown = [](const QByteArray& value) {
    return value.isEmpty() ? QByteArray("not set") : '"' + value + '"';
  };
  std::fprintf(stderr,
               "ZelmoOffice: needs a display for its window and could open none (DISPLAY %s, WAYLAND_DISPLAY %s)\n",
               shown(display).constData(), shown(wayland).constData());
  std::_Exit(1);
}

}  // namespace

int main(int argc, char* argv[]) {
#ifdef Q_OS_WIN
  host::win32::attachConsole();
#endif
  answerHelpOrVersion(argc, argv);
#ifdef Q_OS_WIN
  const bool com = host::win32::enterComApartment();
#endif
  g_logged = qInstallMessageHandler(endWithoutADisplay);
  // No graphics context is shared with a web engine (Qt::AA_ShareOpenGLContexts): the QR scanner's
  // browser runs in a program of its own (see qr_web_view.cpp).
  QApplication application(argc, argv);
  qInstallMessageHandler(g_logged);
  nameTheApplication();
  nameTheDesktopEntry();
  QApplication::setWindowIcon(QIcon(QStringLiteral(":/runner/zelmo_office_256.png")));

  const QString modulePath = QDir(QApplication::applicationDirPath()).filePath(QStringLiteral("data/app"));
  QLibrary module(modulePath);
  if (!module.load()) {
    std::fprintf(stderr, "ZelmoOffice: cannot load the application module %s: %s\n", qPrintable(modulePath),
                 qPrintable(module.errorString()));
    return 1;
  }
  auto entry = reinterpret_cast<EntryPoint>(module.resolve(kEntryName));
  if (!entry) {
    std::fprintf(stderr, "ZelmoOffice: the application module has no entry point %s\n", kEntryName);
    return 1;
  }

  // The arguments without the program name, as UTF-8.
  const std::vector<std::string> utf8 = host::readCommandLineArguments();
  std::vector<const char*> ptrs;
  for (const auto& a : utf8) ptrs.push_back(a.c_str());

  QWidget* root = entry(static_cast<int>(ptrs.size()), ptrs.data());
  if (!root) {
    std::fprintf(stderr, "ZelmoOffice: the application module returned no root view\n");
    return 1;
  }
  int status = 0;
  {
    HostWindow window(root);
    window.showAfterFirstFrame();
    status = QApplication::exec();
  }
#ifdef Q_OS_WIN
  if (com) host::win32::leaveComApartment();
#endif
  return status;
}
