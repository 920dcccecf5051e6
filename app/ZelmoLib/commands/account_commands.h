#pragma once
// Accounts, the own password and the favourites of the logged-in account.
#include "ZelmoLib/connection/outcome.h"
#include "app_export.h"

namespace zelmo {

class ApiImpl;

class ZELMO_EXPORT AccountCommands {
 public:
  explicit AccountCommands(ApiImpl& api) : m_api(api) {}
  AccountCommands(const AccountCommands&) = delete;
  AccountCommands& operator=(const AccountCommands&) = delete;

 private:
  ApiImpl& m_api;
};

}  // namespace zelmo
