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

// The grouping separator of a language: '.' where the decimal separator is ',', ',' otherwise.
ZELMO_CORE_EXPORT QChar groupSeparator(const QString& code);

// A number the user typed, read as the language writes it: an optional sign, digits that may
// be grouped by threes with the grouping separator ("1.500" is fifteen hundred in BAH, "1,500"
// in EN), and at most one decimal separator with the digits after it ("24,5" in BAH, "24.5"
// in EN). Blanks around it are ignored; no exponent. A text the language does not write is
// not read as some other number: "1.5" in BAH is a grouping mark in the wrong place, not 1.5,
// and "0.245" in BAH reads two ways, so it is neither 0.245 nor 245.
struct TypedNumber {
  enum class Form {
    Number,           // `pointText` holds it with a point and without grouping ("1500", "-24.5")
    Empty,            // nothing but blanks
    TwoDecimalMarks,  // "1,5,0" in BAH, "1.2.3" in EN
    MisplacedGroup,   // a grouping mark not followed by three digits, or after the decimal mark
    NotANumber,       // letters, an exponent, a lone sign
    // A group of thousands never starts with a zero: "0.245" in BAH (and "00.245", "0,245" in
    // EN) reads two ways, as the decimal that the other languages' mark makes (`pointText`,
    // "0.245") or as thousands (`otherReading`, "245"); neither is taken.
    TwoReadings,
    ZeroGroup,  // the same with more than one reading or none: "0.000.001", "0.245,5" in BAH
  };
  Form form = Form::NotANumber;
  QString pointText;
  QString otherReading;  // TwoReadings: the whole number, with a point's form
};
ZELMO_CORE_EXPORT TypedNumber readTyped(const QString& text, const QString& code);

// What a number field holds for a typed text: the point text of a number (what the wire, the
// files and the pages read), "" for an empty field, and for a text that the language does not
// read as a number that text behind `kUnreadMark`, so that no reader takes it for the number
// its characters would make in another language ("1.5" typed in BAH is never held as 1.5).
inline constexpr char16_t kUnreadMark = u'\uFFFF';  // a noncharacter: never typed, never sent
ZELMO_CORE_EXPORT QString heldNumberText(const QString& typed, const QString& code);
inline QString heldNumberText(const QString& typed) { return heldNumberText(typed, screenLanguage()); }
// What a number field shows for a held text: a point number in the language's form, an
// unread text as it was typed.
ZELMO_CORE_EXPORT QString shownNumberText(const QString& held, const QString& code);
inline QString shownNumberText(const QString& held) { return shownNumberText(held, screenLanguage()); }

}  // namespace zelmo
