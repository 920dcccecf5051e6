#pragma once
// Numbers as the screen (and the printed documents) write them: with the decimal separator of
// the user's language, and one rule for the space between a number and its unit. CSV files,
// wire messages and saved files keep the point of `number_text.h`; only what a person reads
// goes through here.
#include <QChar>
#include <QLocale>
#include <QString>
#include <optional>

#include "app_export.h"

namespace zelmo {

// The locale of a language code of the word table (EN, BR, ES, VN, THAI, BAH, CH, TW, HK, JP);
// English for any other code.
ZELMO_CORE_EXPORT QLocale languageLocale(const QString& code);
// The language that screen numbers follow: that of the display locale's word table.
ZELMO_CORE_EXPORT QString screenLanguage();
// The decimal separator of a language: ',' for BR, ES, VN and BAH, '.' otherwise.
ZELMO_CORE_EXPORT QChar decimalSeparator(const QString& code);

// A number written with a point ("24.5", "-0.25", "714") in the language's form ("24,5" in
// ES); any other text (a name, a version "1.2.3", an error code) unchanged.
ZELMO_CORE_EXPORT QString screenNumber(const QString& pointText, const QString& code);
inline QString screenNumber(const QString& pointText) { return screenNumber(pointText, screenLanguage()); }
// `fixedText(value, decimals)` in the screen's form.
ZELMO_CORE_EXPORT QString screenFixed(double value, int decimals);

// A value and its unit as every screen writes them: a unit of signs ("°C", "°F", "%") follows
// the number closely, a unit that starts with a letter or a digit ("kWh", "ppm", "m³",
// "kWh/m²") stands one space apart: "24.0°C", "48%", "714 ppm". The value is taken as it is
// (already in the screen's form); an empty value or unit gives the other alone.
ZELMO_CORE_EXPORT QString withUnit(const QString& value, const QString& unit);

// A number the user typed, in the language's form: in a language with a decimal comma both
// "24,5" and "24.5" read as 24.5 (a keypad gives the point), elsewhere only "24.5". Blanks
// around it are ignored; no grouping, no exponent. None for anything else.
ZELMO_CORE_EXPORT std::optional<double> readTypedNumber(const QString& text, const QString& code);
inline std::optional<double> readTypedNumber(const QString& text) { return readTypedNumber(text, screenLanguage()); }
// Typed text turned into the point form that `readTypedNumber` accepts in every language and
// that the number parsers of the wire and the preferences read ("24,5" -> "24.5" in ES); any
// text that is no typed number of the language unchanged.
ZELMO_CORE_EXPORT QString typedToPointText(const QString& text, const QString& code);
inline QString typedToPointText(const QString& text) { return typedToPointText(text, screenLanguage()); }

}  // namespace zelmo
