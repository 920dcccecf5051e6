/*
 * Works out value axes and label texts for charts. For a line chart, the extremes of one axis side
 * are gathered, given a margin and rounded out by niceAxis, whose AxisScale then supplies tick
 * values and texts. A bar chart gets its plain stack extremes without rounding. Nothing is kept
 * between calls, but the bar calculation writes into the series it is given.
 */
#include "ZelmoWidget/charts/chart_series.h"

#include <algorithm>
#include <cmath>

#include "ZelmoLib/words/number_text.h"
#include "ZelmoLib/words/screen_number.h"

namespace zelmo {

namespace {

// Quotients this close to a whole number count as whole: steps of 0.1 do not divide 0.3
// exactly in binary.
constexpr double kSlack = 1e-9;
// Beyond this many digits a decimal rounding would change the value.
constexpr int kMaxPlaces = 15;

// Removes binary noise left by the multiplication: 3 * 0.1 comes out slightly above 0.3 and is
// rounded back to one place.
double cleaned(double v, int places) { return places <= kMaxPlaces ? roundTo(v, places) : v; }

}  // namespace

ChartPoint::ChartPoint(QString label_, std::optional<double> value_) : label(std::move(label_)) {
  if (value_ && std::isfinite(*value_)) value = value_;
}

// value is a public field and can be set after construction, so the check of the constructor is
// repeated here.
std::optional<double> ChartPoint::finiteValue() const {
  if (value && std::isfinite(*value)) return value;
  return std::nullopt;
}

// Multiplying from the minimum, instead of adding step by step, keeps rounding errors from piling
// up along the axis.
double AxisScale::tick(int i) const { return cleaned(minimum + step * i, places); }

QString AxisScale::tickText(double v) const {
  const int digits = std::min(places, kMaxPlaces);
  const std::string text = fixedText(v, digits);
  // No "-0" for a tick that lands on zero from below.
  if (std::fabs(v) < step * kSlack || text.find_first_not_of("-0.") == std::string::npos)
    return screenNumber(QString::fromStdString(fixedText(0, digits)));
  return screenNumber(QString::fromStdString(text));
}

// Tries round steps in rising order and takes the first that covers the range in few enough steps.
// For 0 to 87 in at most 8, a step of 10 would need 9, so 20 is taken, giving 5 steps from 0 to
// 100.
AxisScale niceAxis(double low, double high, int maxSteps) {
  if (!std::isfinite(low)) low = 0;
  if (!std::isfinite(high)) high = 0;
  if (low > high) std::swap(low, high);
  maxSteps = std::max(1, maxSteps);
  if (low == high) {
    if (low == 0) {
      high = 1;
    } else {
      // A tenth of the value on both sides: 50 alone becomes 45 to 55, which keeps the logarithm
      // below away from zero.
      const double pad = std::fabs(low) / 10;
      low -= pad;
      high += pad;
    }
  }
  // No step smaller than this can cover the range, so the search starts at its power of ten.
  const double raw = (high - low) / maxSteps;
  int exponent = static_cast<int>(std::floor(std::log10(raw)));
  static constexpr double kMultipliers[] = {1, 2, 2.5, 5};
  // Each power of ten offers 1, 2, 2.5 and 5 of it; ten of one is one of the next.
  for (int round = 0; round < 64; ++round, ++exponent) {
    const double magnitude = std::pow(10.0, exponent);
    for (double m : kMultipliers) {
      const double step = m * magnitude;
      // Without the slack, 0.3 / 0.1 gives just under 3 and would be floored to 2, adding an empty
      // step at the bottom.
      const double first = std::floor(low / step + kSlack);
      const double last = std::ceil(high / step - kSlack);
      const double count = last - first;
      if (count > maxSteps || count < 1) continue;
      AxisScale s;
      // A 2.5 step needs one digit more than its power of ten: 0.25 has exponent -1 and 2 places,
      // 2.5 has 1, and 25 has none.
      s.places = std::max(0, -exponent) + (m == 2.5 && exponent <= 0 ? 1 : 0);
      s.step = cleaned(step, s.places);
      s.steps = static_cast<int>(count);
      s.minimum = cleaned(first * step, s.places);
      s.maximum = cleaned(last * step, s.places);
      return s;
    }
  }
  // Reached when no step tried fits: one step spans the ends as they are.
  return AxisScale{low, high, high - low, 1, 0};
}

int calculateYnum(AxisRange range, int requested) { return niceAxis(range.minimum, range.maximum, requested).steps; }

// Values from 20 to 80 with an upper limit of 90 give 20 to 90, then 16.5 to 93.5 with the margin,
// and 0 to 100 after rounding to at most 8 steps.
AxisRange calculateLineMaxMin(const ChartSeries& series, bool rightAxis, std::optional<double> upperLimit,
                              std::optional<double> lowerLimit, int maxSteps) {
  if (upperLimit && !std::isfinite(*upperLimit)) upperLimit.reset();
  if (lowerLimit && !std::isfinite(*lowerLimit)) lowerLimit.reset();
  std::optional<double> mx = upperLimit;
  std::optional<double> mn = lowerLimit;
  // The limits take part in both ends: a band above every value still shows.
  for (const auto& limit : {upperLimit, lowerLimit}) {
    if (!limit) continue;
    mx = mx ? std::max(*mx, *limit) : *limit;
    mn = mn ? std::min(*mn, *limit) : *limit;
  }
  for (const auto& s : series) {
    if (s.rightAxis != rightAxis) continue;
    for (const auto& p : s.points) {
      const auto v = p.finiteValue();
      if (!v) continue;
      mx = mx ? std::max(*mx, *v) : *v;
      mn = mn ? std::min(*mn, *v) : *v;
    }
  }
  // A margin of a twentieth keeps lines off the frame; values from 0 up keep 0 as the floor.
  double low = mn.value_or(0), high = mx.value_or(0);
  const double margin = (high - low) / 20;
  high += margin;
  low = low >= 0 ? std::max(0.0, low - margin) : low - margin;
  return niceAxis(low, high, maxSteps).range();
}

AxisRange calculateBarMaxMin(ChartSeries& series) {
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
      // Positive and negative values stack apart from each other: 3, -2 and 4 in one column give 7
      // and -2.
      if (*v >= 0)
        positive += *v;
      else
        negative += *v;
    }
    maximum = std::max(maximum, positive);
    minimum = std::min(minimum, negative);
  }
  return {maximum, minimum};
}

QString chartValueText(double value) { return screenNumber(QString::fromStdString(doubleText(value))); }

QString chartDateText(const QDate& date, const std::optional<QString>& language) {
  static const QStringList monthFirst{QStringLiteral("JP"), QStringLiteral("CH"), QStringLiteral("TW"),
                                      QStringLiteral("HK")};
  // An invalid date gives an empty text, so callers need no check of their own.
  if (!date.isValid()) return {};
  // An unset language counts as "EN", which is not in the list, so the day comes first.
  const bool first = monthFirst.contains(language.value_or(QStringLiteral("EN")));
  return first ? QStringLiteral("%1/%2").arg(date.month()).arg(date.day())
               : QStringLiteral("%1/%2").arg(date.day()).arg(date.month());
}

QString chartTimeText(const QTime& time) { return time.toString(QStringLiteral("HH:mm")); }

}  // namespace zelmo
