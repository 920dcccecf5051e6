#pragma once
// Data queries: trends, energy, operation times, error reports and the event history.
#include "ZelmoLib/connection/outcome.h"
#include "app_export.h"

namespace zelmo {

class ApiImpl;

class ZELMO_EXPORT DataCommands {
 public:
  explicit DataCommands(ApiImpl& api) : m_api(api) {}
  DataCommands(const DataCommands&) = delete;
  DataCommands& operator=(const DataCommands&) = delete;

 private:
  ApiImpl& m_api;
};

}  // namespace zelmo
