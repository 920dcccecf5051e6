#pragma once
// The process's display locale, as QLocale::setDefault is for Qt: the word table, the language
// the user chose, the temperature unit and the conversions to it. The layers below the pages
// read it here; the application sets it when the language or the unit changes.
#include <QString>
#include <optional>

#include "ZelmoLib/words/string_table.h"
#include "ZelmoLib/words/temp_conversion.h"
#include "app_export.h"

namespace zelmo {

class ZELMO_CORE_EXPORT DisplayLocale {
 public:
  StringTable stringTable;
  TempConversion conversion;
  // The language as chosen and stored; none until the user chose one (dates then follow the
  // patterns of no language).
  std::optional<QString> language;

  QString getWord(const QString& key) const { return stringTable.get(key); }
  QString dateFormat() const { return StringTable::datePattern(language); }

  // "F" or "C"; "F" for "F", "C" for anything else, the word table's "DEG" following it.
  QString tempUnit() const { return m_unit; }
  void setTempUnit(const QString& unit);
  double tempConvert(double x) const { return TempConversion::tempConvert(x, fahrenheit()); }
  double tempRevConvert(double x) const { return TempConversion::tempRevConvert(x, fahrenheit()); }
  double tempDiffConvert(double x) const { return TempConversion::tempDiffConvert(x, fahrenheit()); }
  double tempDiffRevConvert(double x) const { return TempConversion::tempDiffRevConvert(x, fahrenheit()); }
  double spConvert(double x) const { return conversion.spConvert(x, fahrenheit()); }
  double spRevConvert(double x) const { return conversion.spRevConvert(x, fahrenheit()); }

 private:
  bool fahrenheit() const { return m_unit == QLatin1String("F"); }

  QString m_unit = QStringLiteral("C");
};

// The one display locale of the process.
ZELMO_CORE_EXPORT DisplayLocale& displayLocale();

}  // namespace zelmo
