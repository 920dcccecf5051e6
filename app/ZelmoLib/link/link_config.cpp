#include "ZelmoLib/link/link_config.h"

namespace zelmo {

LinkConfig& LinkConfig::current() {
  static LinkConfig config;
  return config;
}

}  // namespace zelmo
