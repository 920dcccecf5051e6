#pragma once
// The records every chart draws (a series of labelled values, and one point as painted)
// and the value-axis scaling shared by the line and bar charts.
#include <QColor>
#include <QPointF>
#include <QRectF>
#include <QString>
#include <optional>
#include <vector>

#include "app_export.h"

namespace zelmo {

// One value of a series. Not-a-number and infinities enter as no value.
struct ZELMO_EXPORT ChartPoint {
  ChartPoint() = default;
  ChartPoint(QString label, std::optional<double> value);

  // The timestamp "yyyyMMddHHmm" in time charts, the column label in bar charts.
  QString label;
  // No value: a gap in a line, 0 in a bar stack.
  std::optional<double> value;

  // The value when it is present and finite.
  std::optional<double> finiteValue() const;
};

// One series.
struct ZELMO_EXPORT ChartProperty {
  std::vector<ChartPoint> points;
  QColor color;
  // No name: no legend entry.
  std::optional<QString> name;
  // Scaled against the second value axis at the right.
  bool rightAxis = false;
};

using ChartSeries = std::vector<ChartProperty>;

// One point as a painter drew it.
struct ChartPointProperty {
  QPointF offset;
  std::optional<double> value;
  QColor color;
  std::optional<QRectF> rect;
  std::optional<QString> label;
};

// The ends of a value axis.
struct AxisRange {
  double maximum = 0;
  double minimum = 0;
  bool operator==(const AxisRange&) const = default;
};

// The number of steps of a value axis over `range`, searched from `requested`.
ZELMO_EXPORT int calculateYnum(AxisRange range, int requested);

// The range of a line chart's left axis (`rightAxis` false) or right axis over the series of
// that side, widened to include the threshold limits and rounded outward.
ZELMO_EXPORT AxisRange calculateLineMaxMin(const ChartSeries& series, bool rightAxis,
                                           std::optional<double> upperLimit = std::nullopt,
                                           std::optional<double> lowerLimit = std::nullopt);

// The range of a stacked bar chart over its bar series (those without `rightAxis`): the
// highest positive stack rounded up and the lowest negative stack. Writes 0 into the values
// of those series that are absent.
ZELMO_EXPORT AxisRange calculateBarMaxMin(ChartSeries& series);

// The digits after the decimal point of the shortest round-trip text of `value` (a whole
// number counts 1); numbers written in exponent form count as many digits.
ZELMO_EXPORT int chartDigitCount(double value);

// Axis label text: no decimals for a whole value, one decimal otherwise.
ZELMO_EXPORT QString chartTickText(double value);

// Read-out text: the shortest round-trip text, with ".0" for a whole value.
ZELMO_EXPORT QString chartValueText(double value);

}  // namespace zelmo
