// The module's one exported entry point: builds the root view with the start page.
#include <QApplication>
#include <QByteArrayView>
#include <QLoggingCategory>
#include <QWidget>

#include "ZelmoLib/billing/pdf_fonts.h"
#include "ZelmoWidget/kit/zelmo_style.h"
#include "app_export.h"
#include "root_view.h"
#include "start_page.h"

extern "C" ZELMO_EXPORT QWidget* zelmo_app_main(int argc, const char* const* argv) {
  // The arguments (UTF-8, without the program name): `--verbose` turns on the debug lines of
  // every category of ours (QT_LOGGING_RULES can name single ones).
  for (int i = 0; i < argc; ++i)
    if (QByteArrayView(argv[i]) == "--verbose") QLoggingCategory::setFilterRules(QStringLiteral("zelmo.*.debug=true"));
  // The fonts the documents are set in come with the module.
  zelmo::billing::registerDocumentFonts();
  // The body font in pixels: the system's text scale leaves the layouts alone.
  QApplication::setFont(zelmo::ZelmoStyle::bodyFont());
  auto* root = new zelmo::RootView;
  root->setScreen(new zelmo::StartPage);
  return root;
}
