#pragma once
// The controller's documents and images, its temperature unit and its software update.
#include "ZelmoLib/connection/outcome.h"
#include "app_export.h"

namespace zelmo {

class ApiImpl;

class ZELMO_EXPORT DocumentCommands {
 public:
  explicit DocumentCommands(ApiImpl& api) : m_api(api) {}
  DocumentCommands(const DocumentCommands&) = delete;
  DocumentCommands& operator=(const DocumentCommands&) = delete;

 private:
  ApiImpl& m_api;
};

}  // namespace zelmo
