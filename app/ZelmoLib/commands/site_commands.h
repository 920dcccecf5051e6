#pragma once
// The multi-site manager's sites and reports, guest rooms and air-quality rooms.
#include "ZelmoLib/connection/outcome.h"
#include "app_export.h"

namespace zelmo {

class ApiImpl;

class ZELMO_EXPORT SiteCommands {
 public:
  explicit SiteCommands(ApiImpl& api) : m_api(api) {}
  SiteCommands(const SiteCommands&) = delete;
  SiteCommands& operator=(const SiteCommands&) = delete;

 private:
  ApiImpl& m_api;
};

}  // namespace zelmo
