/*
 * Holds the one shared application object and its start-up: load() brings up the string table, the
 * settings and the conversion tables, and createController() then builds the current controller
 * from the selected settings entry.
 */
#include "ZelmoLib/global_access.h"

#include <QFile>

#include "ZelmoLib/logging.h"
#include "ZelmoLib/connection/zelmo_controller.h"

namespace zelmo {

GlobalAccess::GlobalAccess() = default;
GlobalAccess::~GlobalAccess() = default;

GlobalAccess& rsys() {
  static GlobalAccess instance;
  return instance;
}

QCoro::Task<bool> GlobalAccess::load() {
  co_await stringTable.loadStringTable();
  if (!co_await localSettings.init()) co_return false;
  QFile file(QString::fromLatin1(kTempConversionPath));
  // A conversion file that cannot be opened or parsed is only logged; load() still reports
  // success, unlike when the settings fail.
  if (!file.open(QIODevice::ReadOnly) || !conversion.loadFromText(file.readAll()))
    qCWarning(lcWords) << "setpoint tables not loaded";
  co_return true;
}

bool GlobalAccess::createController() {
  const auto* entry = localSettings.selectedEntry();
  if (!entry) return false;
  m_current = std::make_shared<ZelmoController>(ZelmoController::identityFromEntry(*entry), logoutReason, dateTimeInfo);
  return true;
}

QCoro::Task<void> GlobalAccess::setLang(std::optional<QString> code) {
  // The value saved is the one the string table returns, not the argument.
  co_await localSettings.setLang(stringTable.setLang(code));
}

QCoro::Task<void> GlobalAccess::setTempUnit(QString unit) {
  co_await localSettings.setTempUnit(stringTable.setTempUnit(unit));
}

}  // namespace zelmo
