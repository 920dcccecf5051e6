/*
 * Reads a point's information map into a description of what it measures, then uses that
 * description to grade values and write them as text. deviceOf comes first; judge and
 * thresholdText take its Device, whose temperature flag decides whether numbers pass through
 * displayTemperature. No state is kept between calls.
 */
#include "ZelmoLib/iaq/iaq_device.h"

#include <algorithm>
#include <cmath>

#include "ZelmoLib/json_util.h"
#include "ZelmoLib/words/number_text.h"

namespace zelmo::iaq {

namespace bj = boost::json;

Device deviceOf(const bj::object& point) {
  Device d;
  const QString type = json::stringOr(point, "type");
  const QString usage = json::stringOr(point, "usage");
  // A missing or non-integer count of decimals reads as 1; 9 becomes 6 and -2 becomes 0. The clamp
  // works on 64 bits before the cast, so a huge number cannot wrap into the range.
  const int ndp = static_cast<int>(std::clamp<std::int64_t>(json::getInt(point, "ndp").value_or(1), 0, 6));
  if (type == QLatin1String("Ac")) {
    d.known = true;
    d.kind = QStringLiteral("temp");
    d.valueAttribute = QStringLiteral("temp");
    d.trendAttribute = QStringLiteral("temp");
    d.label = QStringLiteral("temp");
    d.unit = QStringLiteral("DEG");
    d.tileDecimals = d.sheetDecimals = 1;
  } else if (type == QLatin1String("Value") || type == QLatin1String("Dehumi")) {
    const bool dehumi = type == QLatin1String("Dehumi");
    d.known = true;
    // The usage "ac" becomes "temp", and a "Dehumi" point without usage becomes "humi". Other
    // usages pass through unchanged, even for a "Dehumi" point.
    d.kind = usage == QLatin1String("ac")                                      ? QStringLiteral("temp")
             : usage == QLatin1String("dehumi") || (dehumi && usage.isEmpty()) ? QStringLiteral("humi")
                                                                               : usage;
    d.valueAttribute = QStringLiteral("av");
    d.trendAttribute = QStringLiteral("non");
    d.label = d.kind;
    d.unit = json::stringOr(point, "unit");
    d.tileDecimals = dehumi ? 0 : ndp;
    d.sheetDecimals = dehumi ? 1 : ndp;
  } else {
    // known stays false here, which makes judge answer "NA" whatever value comes with it.
    return d;
  }
  d.temperature = d.kind == QLatin1String("temp");
  d.thresholds = d.kind == QLatin1String("temp") || d.kind == QLatin1String("humi") ? ThresholdKind::Bounds
                                                                                    : ThresholdKind::Levels;
  return d;
}

int levelOf(ThresholdKind kind, double value, double first, double second) {
  if (kind == ThresholdKind::Bounds) return value > second || value < first ? 1 : 0;
  // The second level is tested first, since a value above it is normally above the first as well:
  // with 1000 and 2000, 2500 gives 2, 1500 gives 1 and 1000 itself gives 0.
  if (value > second) return 2;
  if (value > first) return 1;
  return 0;
}

double displayTemperature(double celsius, bool fahrenheit) {
  return fahrenheit ? roundTo(celsius * 1.8 + 32.0, 1) : celsius;
}

Judged judge(const Device& device, std::optional<double> value, bool linked, double first, double second, int decimals,
             bool fahrenheit) {
  if (!device.known || !value || !linked) return {std::nullopt, QStringLiteral("NA")};
  double v = *value;
  if (device.temperature) {
    v = displayTemperature(v, fahrenheit);
    // The thresholds take the same rounding as the value, so the level agrees with what is shown:
    // 25.3 °C against an upper bound of 25.27 °C is 77.5 on both sides in °F, and not above it.
    first = displayTemperature(first, fahrenheit);
    second = displayTemperature(second, fahrenheit);
  }
  return {levelOf(device.thresholds, v, first, second), QString::fromStdString(fixedText(v, decimals))};
}

DayWindow dayWindow(const QDateTime& now) {
  // The day of now, not of now + 1 hour: between 23:00 and midnight the chart still shows today.
  return {QDateTime(now.date(), QTime(0, 0)), now.addSecs(3600)};
}

QString thresholdText(const Device& device, double stored, bool fahrenheit) {
  const double shown = device.temperature ? displayTemperature(stored, fahrenheit) : stored;
  // The decimals of the point's values at least (one for a temperature), and as many more as
  // the threshold was typed with, up to six.
  int decimals = device.temperature ? 1 : std::max(1, device.sheetDecimals);
  while (decimals < 6 && std::isfinite(shown) && roundTo(shown, decimals) != shown) ++decimals;
  return QString::fromStdString(fixedText(shown, decimals));
}

}  // namespace zelmo::iaq
