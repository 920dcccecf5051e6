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

// Whether any point of any series holds a value: series of gaps only show nothing.
inline bool hasAnyValue(const SeriesList& list) {
  for (const SeriesData& s : list)
    for (const SeriesPoint& p : s.points)
      if (p.value) return true;
  return false;
}

// The twelve opaque series colours of the time and bar charts, in order.
inline const std::vector<QColor>& seriesPalette() {
  static const std::vector<QColor> list = {
      QColor(0x17, 0x9B, 0xE0), QColor(0xFD, 0x4F, 0x4D), QColor(0x7A, 0xCD, 0x26), QColor(0x8A, 0xB3, 0xF0),
      QColor(0xFD, 0x95, 0x1C), QColor(0x00, 0xD4, 0xA0), QColor(0xE8, 0xC6, 0x18), QColor(0x74, 0x4C, 0xCB),
      QColor(0xAD, 0xB2, 0x68), QColor(0xF1, 0x44, 0x44), QColor(0x13, 0x13, 0x14), QColor(0xE8, 0x4B, 0x4B)};
  return list;
}

}  // namespace zelmo
