#pragma once
// The records every chart draws (a series of labelled values, and one point as painted)
// and the value-axis scaling shared by the line and bar charts.
#include <QColor>
#include <QDate>
#include <QTime>
#include <QPointF>
#include <QRectF>
#include <QString>
#include <optional>
#include <vector>

#include "app_export.h"

namespace zelmo {

// One value of a series. Not-a-number and infinities enter as no value.
struct ZELMO_KIT_EXPORT ChartPoint {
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
struct ZELMO_KIT_EXPORT ChartProperty {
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

// A value axis divided into equal round steps: the step is 1, 2, 2.5 or 5 times a power of
// ten, and both ends are whole multiples of it, so every tick reads as a round number.
struct ZELMO_KIT_EXPORT AxisScale {
  double minimum = 0;
  double maximum = 1;
  double step = 1;
  int steps = 1;
  // The digits after the decimal point of the step.
  int places = 0;

  AxisRange range() const { return {maximum, minimum}; }
  // Tick i of 0..steps, from the bottom.
  double tick(int i) const;
  // The text of tick value `v` with the step's digits after the decimal point.
  QString tickText(double v) const;
  bool operator==(const AxisScale&) const = default;
};

// The smallest round step that covers [low, high] in at most `maxSteps` steps, with the ends
// moved out to its multiples. An empty range is widened around its value ([0, 1] for 0);
// values that are not finite count as 0.
ZELMO_KIT_EXPORT AxisScale niceAxis(double low, double high, int maxSteps);

// The number of steps of a value axis over `range` with at most `requested` steps.
ZELMO_KIT_EXPORT int calculateYnum(AxisRange range, int requested);

// The range of a line chart's left axis (`rightAxis` false) or right axis over the series of
// that side, widened to include the threshold limits and by a small margin, and moved out to
// round steps (at most `maxSteps` of them).
ZELMO_KIT_EXPORT AxisRange calculateLineMaxMin(const ChartSeries& series, bool rightAxis,
                                               std::optional<double> upperLimit = std::nullopt,
                                               std::optional<double> lowerLimit = std::nullopt, int maxSteps = 8);

// The data of a stacked bar chart over its bar series (those without `rightAxis`): the
// highest positive stack and the lowest negative stack, both taking in 0. Writes 0 into the
// values of those series that are absent.
ZELMO_KIT_EXPORT AxisRange calculateBarMaxMin(ChartSeries& series);

// Read-out text: the shortest round-trip text, with ".0" for a whole value.
ZELMO_KIT_EXPORT QString chartValueText(double value);

// A date on a time axis or in a read-out, without the year, in the order of the language's
// dates: "12/15" (month first) for "JP", "CH", "TW" and "HK", "15/12" for the others.
ZELMO_KIT_EXPORT QString chartDateText(const QDate& date, const std::optional<QString>& language);
// A time of day on a time axis: "14:05".
ZELMO_KIT_EXPORT QString chartTimeText(const QTime& time);

}  // namespace zelmo
