/*
 * Keeps the one session object through which pages reach the current connection, the local
 * settings and the display locale. Start-up runs through load(), which fills the locale from the
 * stored settings, and createController(), which makes the selected entry's controller current.
 * Language and unit changes reach the shared locale first and are stored afterwards.
 */
#include "ZelmoPage/global_access.h"

#include <QApplication>
#include <QFile>

#include "ZelmoLib/logging.h"
#include "ZelmoLib/connection/zelmo_controller.h"
#include "ZelmoWidget/charts/chart_state.h"
#include "ZelmoWidget/kit/zelmo_page_with_side_menu.h"

namespace zelmo {

// The kit reaches the current connection through its session: this object is it.
GlobalAccess::GlobalAccess() : pageController(ZelmoPageWithSideMenu::pageStack()) { Session::install(this); }
GlobalAccess::~GlobalAccess() { Session::uninstall(this); }

ChartState& GlobalAccess::chartState() { return zelmo::chartState(); }

// Built on the first call, which also installs the session.
GlobalAccess& rsys() {
  static GlobalAccess instance;
  return instance;
}

QCoro::Task<bool> GlobalAccess::load() {
  DisplayLocale& locale = displayLocale();
  co_await locale.stringTable.loadStringTable();
  // Only failing settings end the load with false; missing setpoint tables are logged and the
  // result stays true.
  if (!co_await localSettings.init()) co_return false;
  locale.language = localSettings.language;
  locale.setTempUnit(localSettings.tempUnit());
  QFile file(QString::fromLatin1(kTempConversionPath));
  if (!file.open(QIODevice::ReadOnly) || !locale.conversion.loadFromText(file.readAll()))
    qCWarning(lcWords) << "setpoint tables not loaded";
  co_return true;
}

bool GlobalAccess::createController() {
  const auto* entry = localSettings.selectedEntry();
  if (!entry) return false;
  setCurrent(std::make_shared<ZelmoController>(ZelmoController::identityFromEntry(*entry), logoutReason, dateTimeInfo,
                                               localSettings));
  return true;
}

void GlobalAccess::setCurrent(std::shared_ptr<ZelmoController> controller) {
  // Setting the same controller again must not switch it off and on.
  if (m_current == controller) return;
  // Told before the pointer is replaced, as that may release the last reference.
  if (m_current) m_current->setCurrent(false);
  m_current = std::move(controller);
  if (m_current) m_current->setCurrent(true);
}

// Stores the code the string table returned, not the argument, which may be empty. Each window
// needs its own event because postEvent takes ownership.
QCoro::Task<void> GlobalAccess::setLang(std::optional<QString> code) {
  DisplayLocale& locale = displayLocale();
  locale.language = locale.stringTable.setLang(code);
  // Widgets that keep words of their own (the skip links) read them again.
  if (qobject_cast<QApplication*>(QCoreApplication::instance()))
    for (QWidget* w : QApplication::topLevelWidgets())
      QCoreApplication::postEvent(w, new QEvent(QEvent::LanguageChange));
  co_await localSettings.setLang(*locale.language);
}

QCoro::Task<void> GlobalAccess::setTempUnit(QString unit) {
  DisplayLocale& locale = displayLocale();
  locale.setTempUnit(unit);
  // Reads the unit back, so the stored value matches the locale's.
  co_await localSettings.setTempUnit(locale.tempUnit());
}

}  // namespace zelmo
