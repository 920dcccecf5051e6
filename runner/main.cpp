// ZelmoOffice: creates the window, loads the application module from the data folder
// beside the executable and embeds the root widget that the module returns.
#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QIcon>
#include <QLibrary>
#include <QTextStream>

#include <cstdio>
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

// --help and --version, the program's only options of its own, are answered as Qt programs
// answer them and without a window, so that they work without a display too. Any other
// argument is left for the module's entry point.
void answerHelpOrVersion(int argc, char* argv[]) {
  QStringList arguments;
  for (int i = 0; i < argc; ++i) arguments << QString::fromLocal8Bit(argv[i]);
  QCommandLineParser parser;
  parser.setApplicationDescription(QStringLiteral("Operates the building equipment of a site controller."));
  const QCommandLineOption help = parser.addHelpOption();
  const QCommandLineOption version = parser.addVersionOption();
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

}  // namespace

int main(int argc, char* argv[]) {
#ifdef Q_OS_WIN
  host::win32::attachConsole();
#endif
  answerHelpOrVersion(argc, argv);
#ifdef Q_OS_WIN
  const bool com = host::win32::enterComApartment();
#endif
  // No graphics context is shared with a web engine (Qt::AA_ShareOpenGLContexts): the QR scanner's
  // browser runs in a program of its own (see qr_web_view.cpp).
  QApplication application(argc, argv);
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
