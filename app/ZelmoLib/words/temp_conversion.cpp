/*
 * Converts temperatures, differences and setpoints between Celsius and the display unit. The four
 * static conversions are plain rounded formulas, while the two setpoint ones look first in the
 * tables that `loadFromText` fills. Without a loaded table or a matching key they still answer, by
 * formula.
 */
#include "ZelmoLib/words/temp_conversion.h"

#include <QSet>

#include "ZelmoLib/json_util.h"
#include "ZelmoLib/logging.h"
#include "ZelmoLib/words/number_text.h"

namespace zelmo {

namespace {

QHash<QString, double> readTable(const boost::json::object& root, std::string_view name) {
  QHash<QString, double> out;
  if (const auto* t = json::getObject(root, name))
    for (const auto& kv : *t)
      if (auto n = json::asNumber(kv.value())) out.insert(json::toQ(kv.key()), *n);
  return out;
}

// A missing table key falls back to the formula; say so once per key, not at every redraw.
void logMissingOnce(const char* table, const QString& key) {
  // Shared by all instances and both tables, so the tag carries the table's name: "toF21.5".
  static QSet<QString> seen;
  const QString tag = QString::fromLatin1(table) + key;
  if (seen.contains(tag)) return;
  seen.insert(tag);
  qCWarning(lcWords) << "setpoint table" << table << "lacks" << key << "- using the formula";
}

}  // namespace

bool TempConversion::loadFromText(const QByteArray& utf8) {
  auto root = json::parseObject(std::string_view(utf8.constData(), static_cast<size_t>(utf8.size())));
  if (!root) return false;
  toC = readTable(*root, "toC");
  toF = readTable(*root, "toF");
  return true;
}

double TempConversion::tempConvert(double x, bool f) { return f ? roundTo(x * 1.8 + 32, 1) : x; }
double TempConversion::tempRevConvert(double x, bool f) { return f ? roundTo((x - 32) / 1.8, 2) : x; }
// A difference takes no offset of 32: 0.5 °C apart is 0.9 °F apart.
double TempConversion::tempDiffConvert(double x, bool f) { return f ? roundTo(x * 1.8, 1) : x; }
double TempConversion::tempDiffRevConvert(double x, bool f) { return f ? roundTo(x / 1.8, 2) : x; }

double TempConversion::spConvert(double x, bool f) const {
  if (!f) return x;
  const double formula = roundTo(x * 1.8 + 32, 0);
  // The table serves 15 to 35 °C, ends included, which is the 59 to 95 °F of `spRevConvert`;
  // outside it the formula answers without a warning.
  if (x < 15 || x > 35) return formula;
  // One decimal is needed to match the keys: 24 looks up "24.0", and so does 24.04.
  const QString key = QString::fromStdString(fixedText(x, 1));
  const auto it = toF.constFind(key);
  if (it != toF.constEnd()) return *it;
  logMissingOnce("toF", key);
  return formula;
}

double TempConversion::spRevConvert(double x, bool f) const {
  if (!f) return x;
  const double formula = roundTo((x - 32) / 1.8, 2);
  if (x < 59 || x > 95) return formula;
  const QString key = QString::fromStdString(fixedText(x, 1));
  const auto it = toC.constFind(key);
  if (it != toC.constEnd()) return *it;
  logMissingOnce("toC", key);
  return formula;
}

}  // namespace zelmo
