#include "ZelmoLib/words/calendar_date.h"

#include <cstdint>

namespace zelmo {

namespace {

// Floor division, so that negative field values roll backwards.
std::int64_t floorDiv(std::int64_t a, std::int64_t b) {
  std::int64_t q = a / b;
  if ((a % b != 0) && ((a < 0) != (b < 0))) --q;
  return q;
}

}  // namespace

QDate rolledDate(int year, int month, int day) {
  const std::int64_t months = static_cast<std::int64_t>(year) * 12 + (static_cast<std::int64_t>(month) - 1);
  const std::int64_t y = floorDiv(months, 12);
  const int m = static_cast<int>(months - y * 12) + 1;
  // QDate's years fit easily into an int; anything wider cannot be a real period.
  if (y < -2000000 || y > 2000000) return {};
  const QDate first(static_cast<int>(y), m, 1);
  if (!first.isValid()) return {};
  return first.addDays(static_cast<qint64>(day) - 1);
}

}  // namespace zelmo
