/*
 * Builds the shared locale on first use and stores the unit stringTable returns.
 */
#include "ZelmoLib/words/display_locale.h"

namespace zelmo {

void DisplayLocale::setTempUnit(const QString& unit) { m_unit = stringTable.setTempUnit(unit); }

DisplayLocale& displayLocale() {
  static DisplayLocale instance;
  return instance;
}

}  // namespace zelmo
