#pragma once
// Pieces shared by the list pages of scenes and automation programs: the side menu's
// loading spinner and its time-out text.
#include "ZelmoWidget/kit/keyed_region.h"
#include "app_export.h"

namespace zelmo {

struct ZELMO_EXPORT ProgramList {
  // One spinner 16 pixels from the top while `running`, else the centred word
  // "connection_timeout" at size 24.
  static void loadStateChild(KeyedRegion& r, bool running);
};

}  // namespace zelmo
