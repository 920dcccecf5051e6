// ZelmoOffice: creates the window, loads the application module from the data folder
// beside the executable and embeds the root widget that the module returns.
#include <QApplication>
#include <QDir>
#include <QIcon>
#include <QLibrary>
#include <QTextStream>

#include <cstdio>
#include <vector>

#include "host_helpers.h"
#include "host_window.h"

#ifdef Q_OS_WIN
#include <fcntl.h>
#include <io.h>
#include <objbase.h>
#include <windows.h>

#include <iostream>
#endif

namespace {
using EntryPoint = QWidget* (*)(int, const char* const*);
constexpr const char* kEntryName = "zelmo_app_main";

#ifdef Q_OS_WIN
// A console of its own for diagnostic output, for a program started under a debugger.
void openDebugConsole() {
  if (!::AllocConsole()) return;
  FILE* unused = nullptr;
  if (freopen_s(&unused, "CONOUT$", "w", stdout)) _dup2(_fileno(stdout), 1);
  if (freopen_s(&unused, "CONOUT$", "w", stderr)) _dup2(_fileno(stdout), 2);
  std::ios::sync_with_stdio();
}

// Diagnostic output goes to the console the program was started from, else to a new one
// when a debugger is attached, else nowhere.
void attachConsole() {
  if (!::AttachConsole(ATTACH_PARENT_PROCESS) && ::IsDebuggerPresent()) openDebugConsole();
}
#endif
}  // namespace

int main(int argc, char* argv[]) {
#ifdef Q_OS_WIN
  attachConsole();
  // The UI thread is a single-threaded apartment, as the file dialogs and web view expect.
  const HRESULT com = ::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
#endif
  // The QR scanner page's embedded browser shares the window's graphics context.
  QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
  QApplication application(argc, argv);
  QApplication::setApplicationName(QStringLiteral("ZelmoOffice"));
  QApplication::setOrganizationName(QStringLiteral("ZelmoOffice"));
  QApplication::setApplicationVersion(QString::fromLatin1(host::kVersion));
  QApplication::setWindowIcon(QIcon(QStringLiteral(":/runner/zelmo_office_256.png")));

  const QString modulePath = QDir(QApplication::applicationDirPath()).filePath(QStringLiteral("data/app"));
  QLibrary module(modulePath);
  if (!module.load()) {
    std::fprintf(stderr, "ZelmoOffice: cannot load the application module %s: %s\n",
                 qPrintable(modulePath), qPrintable(module.errorString()));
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
  if (SUCCEEDED(com)) ::CoUninitialize();
#endif
  return status;
}
