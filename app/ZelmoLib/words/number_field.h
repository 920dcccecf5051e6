#pragma once
// The value of a number field as a page reads it when the user saves: the held text of the
// field (`heldNumberText`) within the field's range. A text the language does not write and a
// value outside the range are refused with words that say what was read, and the range.
#include <QString>

#include "app_export.h"

namespace zelmo {

// The values a field takes, both ends included.
struct NumberRange {
  double low;
  double high;
};

// A value of a point (a limit, a level, an interlock or air-quality threshold), in the unit
// the screen shows.
inline constexpr NumberRange kPointValueRange{-999999999, 999999999};
// A temperature in the screen's unit (°C or °F): limits, thresholds, interlock values.
inline constexpr NumberRange kTemperatureRange{-100, 250};
// A unit price per kWh; below zero for a feed-in zone.
inline constexpr NumberRange kPriceRange{-999999999, 999999999};

struct FieldNumber {
  enum class Kind {
    Empty,    // nothing typed
    Number,   // `value` within the range
    Refused,  // `message` says why, in the screen's words
  };
  Kind kind = Kind::Empty;
  double value = 0;
  QString message;

  bool isNumber() const { return kind == Kind::Number; }
};

// The held text of a number field (or a point text put in by the page) read within `range`.
ZELMO_CORE_EXPORT FieldNumber readFieldNumber(const QString& held, NumberRange range);

}  // namespace zelmo
