#include "zelmo_startup.h"

#include "ZelmoLib/global_access.h"

namespace zelmo {

QCoro::Task<bool> startup() {
  auto& sys = rsys();
  if (!co_await sys.load()) co_return false;
  // The unit is Celsius from every start until a login reply names the controller's unit.
  co_await sys.setTempUnit(QStringLiteral("C"));
  if (sys.localSettings.language) co_await sys.setLang(sys.localSettings.language);
  co_return true;
}

}  // namespace zelmo
