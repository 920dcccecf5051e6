// Forwarders of command set II that add something of the application's own.
#include "ZelmoLib/global_access.h"
#include "ZelmoLib/connection/zelmo_controller.h"

namespace zelmo {

QCoro::Task<bool> ZelmoController::saveMsmReportSettings(QStringList mailAddr, int reportDay) {
  co_return co_await m_api->saveMsmReportSettings(std::move(mailAddr), reportDay, rsys().localSettings.language);
}

}  // namespace zelmo
