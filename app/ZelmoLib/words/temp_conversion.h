#pragma once
// The six temperature conversions between degrees Celsius on the wire and the display unit.
#include <QHash>
#include <QString>

#include "app_export.h"

namespace zelmo {

class ZELMO_CORE_EXPORT TempConversion {
 public:
  // Setpoint tables: "toF" keyed by the °C value with one decimal, "toC" by the °F value.
  QHash<QString, double> toC;
  QHash<QString, double> toF;

  // Decodes the {"toC": {...}, "toF": {...}} asset; false (tables unchanged) on failure.
  bool loadFromText(const QByteArray& utf8);

  // Each takes whether the display unit is Fahrenheit; with Celsius they return x unchanged.
  static double tempConvert(double x, bool fahrenheit);
  static double tempRevConvert(double x, bool fahrenheit);
  static double tempDiffConvert(double x, bool fahrenheit);
  static double tempDiffRevConvert(double x, bool fahrenheit);
  double spConvert(double x, bool fahrenheit) const;
  double spRevConvert(double x, bool fahrenheit) const;
};

}  // namespace zelmo
