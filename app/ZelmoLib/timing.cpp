/*
 * Holds the one shared value, built on first use.
 */
#include "ZelmoLib/timing.h"

namespace zelmo {

Timing& Timing::current() {
  static Timing timing;
  return timing;
}

}  // namespace zelmo
