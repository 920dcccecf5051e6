#pragma once
// Dates given as loose year, month, day (and hour, minute) numbers, as pages build them for
// periods ("the month after December", "day 0 of March"): out-of-range fields roll over into
// the neighbouring month, year, day or hour instead of making an invalid date.
#include <QDate>
#include <QDateTime>

#include "app_export.h"

namespace zelmo {

// Month 13 is January of the next year, month 0 December of the previous one; day 0 is the
// last day of the previous month, day 32 of January is 1 February. Calendar arithmetic only.
ZELMO_CORE_EXPORT QDate rolledDate(int year, int month, int day);

}  // namespace zelmo
