#pragma once
// Schedules with their patterns and calendars, interlocks, emergency stops and changeovers.
#include "ZelmoLib/connection/outcome.h"
#include "app_export.h"

namespace zelmo {

class ApiImpl;

class ZELMO_EXPORT ProgramCommands {
 public:
  explicit ProgramCommands(ApiImpl& api) : m_api(api) {}
  ProgramCommands(const ProgramCommands&) = delete;
  ProgramCommands& operator=(const ProgramCommands&) = delete;

 private:
  ApiImpl& m_api;
};

}  // namespace zelmo
