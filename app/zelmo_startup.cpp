#include "zelmo_startup.h"

#include <QPointer>
#include <QWidget>

#include "ZelmoPage/global_access.h"
#include "ZelmoLib/logging.h"
#include "ZelmoPage/shell/login_page.h"
#include "ZelmoPage/shell/register_controller_page.h"
#include "ZelmoPage/shell/select_language_page.h"
#include "ZelmoPage/shell/shell_controls.h"
#include "ZelmoLib/page_task.h"

namespace zelmo {

ZelmoStartup::FirstPage ZelmoStartup::firstPage(const std::optional<QString>& language,
                                                const std::optional<QString>& selected) {
  if (!language) return FirstPage::SelectLanguage;
  if (!selected || selected->isEmpty()) return FirstPage::RegisterController;
  return FirstPage::Login;
}

QWidget* ZelmoStartup::makeFirstPage(FirstPage which) {
  switch (which) {
    case FirstPage::SelectLanguage:
      return new SelectLanguagePage;
    case FirstPage::RegisterController:
      return new RegisterControllerPage(/*firsttime=*/true);
    case FirstPage::Login:
      break;
  }
  return new LoginPage;
}

QCoro::Task<void> ZelmoStartup::start(QWidget* context) {
  QPointer<QWidget> page = context;
  auto& sys = rsys();
  if (!co_await sys.load()) qCWarning(lcUi) << "start-up: the preference store could not be opened";
  // Date formats come from QLocale, which needs no loading.
  // The unit is Celsius from every start until a login reply names the controller's unit;
  // both stores run on their own.
  launch(sys.setTempUnit(QStringLiteral("C")));
  if (sys.localSettings.language) launch(sys.setLang(sys.localSettings.language));
  if (!page) co_return;
  const FirstPage which = firstPage(sys.localSettings.language, sys.selectedController());
  shell::replacePage(page, makeFirstPage(which));
}

}  // namespace zelmo
