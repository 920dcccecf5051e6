#include "ZelmoWidget/charts/chart_series.h"

#include <algorithm>
#include <cmath>

#include "ZelmoLib/words/number_text.h"

namespace zelmo {

namespace {

constexpr int kManyDigits = 99;

bool isWhole(double v) { return std::isfinite(v) && std::floor(v) == v; }

// Multiplies by 10 until whole. Doubles become whole by 10^340 at the latest, so the bound
// only guards against values that never do (not finite).
double scaledToWhole(double v) {
  if (!std::isfinite(v)) return 0;
  for (int i = 0; i < 400 && !isWhole(v); ++i) v *= 10;
  return isWhole(v) ? v : 0;
}

bool isOdd(double v) { return std::fabs(std::fmod(v, 2.0)) != 0; }

double ceilAt(double v, double factor) { return std::ceil(v * factor) / factor; }
double floorAt(double v, double factor) { return std::floor(v * factor) / factor; }

// Rounds a maximum below 1 up by its digit count, each step on the result of the one before;
// `steps` is 3 for the line chart and 2 for the bar chart.
double roundSmallMaximum(double v, int steps) {
  if (chartDigitCount(v) == 1) v = std::ceil(v);
  if (chartDigitCount(v) == 2) v = ceilAt(v, 10);
  if (steps >= 3 && chartDigitCount(v) == 3) v = ceilAt(v, 100);
  return v;
}

double roundMaximum(double v, int smallSteps) {
  if (v >= 100) return std::ceil(v / 10) * 10;
  if (v >= 1) return std::ceil(v);
  return roundSmallMaximum(v, smallSteps);
}

}  // namespace

ChartPoint::ChartPoint(QString label_, std::optional<double> value_) : label(std::move(label_)) {
  if (value_ && std::isfinite(*value_)) value = value_;
}

std::optional<double> ChartPoint::finiteValue() const {
  if (value && std::isfinite(*value)) return value;
  return std::nullopt;
}

int chartDigitCount(double value) {
  const std::string text = doubleText(value);
  if (text.find_first_of("eE") != std::string::npos) return kManyDigits;
  const auto dot = text.find('.');
  if (dot == std::string::npos) return kManyDigits;  // "null": not finite
  return static_cast<int>(text.size() - dot - 1);
}

QString chartTickText(double value) {
  if (value == 0) return QStringLiteral("0");
  return QString::fromStdString(fixedText(value, isWhole(value) ? 0 : 1));
}

QString chartValueText(double value) { return QString::fromStdString(doubleText(value)); }

int calculateYnum(AxisRange range, int requested) {
  const double sMax = scaledToWhole(range.maximum);
  const double sMin = scaledToWhole(range.minimum);
  const double d = sMax - sMin;
  int n = std::min(requested, 9);
  for (int trial = 0; trial < 10; ++trial) {
    if (n != 0 && std::fmod(d, static_cast<double>(n)) == 0) return n;
    if (trial == 9) return requested - 1;
    if (requested > 4)
      --n;
    else if (n < 10)
      ++n;
  }
  return n;
}

AxisRange calculateLineMaxMin(const ChartSeries& series, bool rightAxis, std::optional<double> upperLimit,
                              std::optional<double> lowerLimit) {
  if (series.empty()) return {0, 0};
  if (upperLimit && !std::isfinite(*upperLimit)) upperLimit.reset();
  if (lowerLimit && !std::isfinite(*lowerLimit)) lowerLimit.reset();
  // Each end starts at its limit, or at the first value when it has none.
  double mx = upperLimit.value_or(0);
  double mn = lowerLimit.value_or(0);
  bool hasMax = upperLimit.has_value();
  bool hasMin = lowerLimit.has_value();
  for (const auto& s : series) {
    if (s.rightAxis != rightAxis) continue;
    for (const auto& p : s.points) {
      const auto v = p.finiteValue();
      if (!v) continue;
      mx = hasMax ? std::max(mx, *v) : *v;
      mn = hasMin ? std::min(mn, *v) : *v;
      hasMax = hasMin = true;
    }
  }

  mx = roundMaximum(mx, 3);
  if (mn >= 1) {
    mn = mn >= 100 ? std::floor(mn / 10) * 10 : std::floor(mn);
    if (isOdd(mn)) mn -= 1;
    if (isOdd(mx)) mx += 1;
  } else {
    if (chartDigitCount(mn) == 1) mn = std::floor(mn);
    if (chartDigitCount(mn) == 2) mn = floorAt(mn, 10);
  }
  if (mx == 0) mx = 1;
  if (mx == mn) mn -= 1;
  return {mx, mn};
}

AxisRange calculateBarMaxMin(ChartSeries& series) {
  if (series.empty()) return {0, 0};
  std::size_t count = 0;
  for (const auto& s : series)
    if (!s.rightAxis) count = std::max(count, s.points.size());
  double maximum = 0;
  double minimum = 0;
  for (std::size_t j = 0; j < count; ++j) {
    double positive = 0;
    double negative = 0;
    for (auto& s : series) {
      if (s.rightAxis || j >= s.points.size()) continue;
      auto& p = s.points[j];
      const auto v = p.finiteValue();
      if (!v) {
        p.value = 0.0;
        continue;
      }
      if (*v >= 0)
        positive += *v;
      else
        negative += *v;
    }
    maximum = std::max(maximum, positive);
    minimum = std::min(minimum, negative);
  }
  maximum = roundMaximum(maximum, 2);
  if (maximum == 0) maximum = 1;
  return {maximum, minimum};
}

}  // namespace zelmo
