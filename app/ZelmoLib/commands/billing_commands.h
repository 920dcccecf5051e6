#pragma once
// QOR data and settings, tariffs, tenants, owner, report settings and bills.
#include "ZelmoLib/connection/outcome.h"
#include "app_export.h"

namespace zelmo {

class ApiImpl;

class ZELMO_EXPORT BillingCommands {
 public:
  explicit BillingCommands(ApiImpl& api) : m_api(api) {}
  BillingCommands(const BillingCommands&) = delete;
  BillingCommands& operator=(const BillingCommands&) = delete;

 private:
  ApiImpl& m_api;
};

}  // namespace zelmo
