// ZelmoOffice: creates the window, loads the application module from the data folder
// beside the executable and embeds the root widget that the module returns.
#include <QApplication>
#include <QDir>
#include <QLibrary>
#include <QTextStream>

#include <cstdio>
#include <vector>

#include "host_window.h"

namespace {
using EntryPoint = QWidget* (*)(int, const char* const*);
constexpr const char* kEntryName = "zelmo_app_main";
}  // namespace

int main(int argc, char* argv[]) {
  QApplication application(argc, argv);
  QApplication::setApplicationName(QStringLiteral("ZelmoOffice"));
  QApplication::setOrganizationName(QStringLiteral("ZelmoOffice"));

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
  const QStringList args = QApplication::arguments().mid(1);
  std::vector<QByteArray> utf8;
  utf8.reserve(static_cast<size_t>(args.size()));
  for (const QString& a : args) utf8.push_back(a.toUtf8());
  std::vector<const char*> ptrs;
  for (const auto& a : utf8) ptrs.push_back(a.constData());

  QWidget* root = entry(static_cast<int>(ptrs.size()), ptrs.data());
  if (!root) {
    std::fprintf(stderr, "ZelmoOffice: the application module returned no root view\n");
    return 1;
  }
  HostWindow window(root);
  window.showAfterFirstFrame();
  return QApplication::exec();
}
