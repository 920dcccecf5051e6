#pragma once
// Operation of points, groups and scenes, and the group and scene lists' changes.
#include "ZelmoLib/connection/outcome.h"
#include "app_export.h"

namespace zelmo {

class ApiImpl;

class ZELMO_EXPORT EquipmentCommands {
 public:
  explicit EquipmentCommands(ApiImpl& api) : m_api(api) {}
  EquipmentCommands(const EquipmentCommands&) = delete;
  EquipmentCommands& operator=(const EquipmentCommands&) = delete;

 private:
  ApiImpl& m_api;
};

}  // namespace zelmo
