#pragma once
// Pieces shared by the list pages of scenes and automation programs: the side menu's
// loading spinner and what stands in place of a list that could not be read.
#include <functional>

#include "ZelmoWidget/kit/keyed_region.h"
#include "app_export.h"

namespace zelmo {

struct ZELMO_KIT_EXPORT ProgramList {
  // One spinner 16 pixels from the top while `running`, else the read-failed screen whose
  // button runs `retry`.
  static void loadStateChild(KeyedRegion& r, bool running, std::function<void()> retry);
  // The spinner alone, above the tiles of a list that stay while it is read again. Like the
  // one above it takes no focus; screen readers know it as a progress bar named "loading".
  static void readingChild(KeyedRegion& r);
};

}  // namespace zelmo
