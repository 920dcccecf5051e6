#pragma once
// Chart series as the data side builds them, member for member the chart kit's
// `ChartPoint` and `ChartProperty`, so that a page hands them over one to one.
#include <QColor>
#include <QString>
#include <optional>
#include <vector>

namespace zelmo {

struct SeriesPoint {
  // "yyyyMMddHHmm" in time charts, the column label in bar charts.
  QString label;
  // No value: a gap in a line, nothing in a bar stack.
  std::optional<double> value;
  bool operator==(const SeriesPoint&) const = default;
};

struct SeriesData {
  std::vector<SeriesPoint> points;
  QColor color;
  // No name: no legend entry.
  std::optional<QString> name;
  bool rightAxis = false;
  bool operator==(const SeriesData&) const = default;
};

using SeriesList = std::vector<SeriesData>;

}  // namespace zelmo
