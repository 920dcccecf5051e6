#pragma once
// The one reading of an air-quality device, used by the room tiles, the room sheet, the
// device cards and the threshold editor alike: what the device measures, where its value
// is, how it is labelled and written, whether it is a temperature, which kind of
// thresholds it has, and the level of a value against them.
//
// A point of type "Ac" measures temperature ("temp") whatever its usage; a dehumidifier,
// and a value point whose usage is "dehumi", measures humidity ("humi").
#include <QDate>
#include <QDateTime>
#include <QString>
#include <boost/json.hpp>
#include <optional>

#include "app_export.h"

namespace zelmo::iaq {

// Lower and upper bound (temperature, humidity), or caution and warning level (the rest).
enum class ThresholdKind { Bounds, Levels };

struct Device {
  bool known = false;      // a point of the point list of a type that measures
  QString kind;            // the measured quantity: "temp", "humi", or the point's usage
  QString valueAttribute;  // "temp" (air conditioner), "av" (value points), "" (none)
  QString trendAttribute;  // "temp" for an air conditioner, else "non"
  QString label;           // word key of the quantity
  QString unit;            // word key of the unit ("DEG" for temperatures of "Ac")
  int tileDecimals = 1;
  int sheetDecimals = 1;
  bool temperature = false;  // a °C value on the wire, shown in the display unit
  ThresholdKind thresholds = ThresholdKind::Levels;
};

// `point`: the point's information map (empty for a point the list does not hold).
ZELMO_MODEL_EXPORT Device deviceOf(const boost::json::object& point);

// A value's level: 0 (green), 1 (yellow), 2 (orange). Comparisons are strict; the bounds
// kind never gives 2. `first` and `second` are the threshold pair, in the value's unit.
ZELMO_MODEL_EXPORT int levelOf(ThresholdKind kind, double value, double first, double second);

// One judged value: its level (none: cannot be judged, shown "NA") and its text.
struct Judged {
  std::optional<int> level;
  QString text;
};
// Judges a device's raw value (°C for temperatures) against its °C thresholds: converted
// to the display unit first when the device is a temperature (`fahrenheit`), then compared
// as rounded; written with `decimals`. No value, or no link, is "NA".
ZELMO_MODEL_EXPORT Judged judge(const Device& device, std::optional<double> value, bool linked, double first,
                                double second, int decimals, bool fahrenheit);

// A temperature in the display unit: °F = °C x 1.8 + 32 rounded to one decimal.
ZELMO_MODEL_EXPORT double displayTemperature(double celsius, bool fahrenheit);

// The day chart's window: from 00:00 of `now`'s day to `now` + 1 hour.
struct DayWindow {
  QDateTime from;
  QDateTime to;
};
ZELMO_MODEL_EXPORT DayWindow dayWindow(const QDateTime& now);

// A threshold as the cards and the editor write it, in the display unit for temperatures: with
// the decimals of the point's values (one at least), and more where the threshold was typed
// with more (0.245 ppm stays 0.245), up to six.
ZELMO_MODEL_EXPORT QString thresholdText(const Device& device, double stored, bool fahrenheit);

}  // namespace zelmo::iaq
