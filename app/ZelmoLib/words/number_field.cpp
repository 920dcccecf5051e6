#include "ZelmoLib/words/number_field.h"

#include <charconv>
#include <cmath>

#include "ZelmoLib/words/display_locale.h"
#include "ZelmoLib/words/number_text.h"
#include "ZelmoLib/words/screen_number.h"

namespace zelmo {

namespace {

// The word of `key` with its "%1", "%2", ... filled in; a word without them as it is.
QString word(const char* key, const QStringList& args) {
  QString text = displayLocale().getWord(QLatin1String(key));
  for (qsizetype i = args.size(); i >= 1; --i) text.replace(QStringLiteral("%") + QString::number(i), args[i - 1]);
  return text;
}

// A number as the language writes it, as an example of its form: "1,234.5" or "1.234,5".
QString example(const QString& code) {
  return QStringLiteral("1") + groupSeparator(code) + QStringLiteral("234") + decimalSeparator(code) + u'5';
}

// An end of a range in the screen's form, without decimals when it is whole.
QString endText(double v) {
  const std::string text = v == std::trunc(v) ? fixedText(v, 0) : doubleText(v);
  return screenNumber(QString::fromStdString(text));
}

// What the user typed, in quotes; a long text cut.
QString quoted(const QString& typed) {
  const QString t = typed.trimmed();
  return t.size() > 24 ? t.left(23) + QChar(0x2026) : t;
}

// Whether `text` is a point text as a field holds it: an optional minus, digits, and
// optionally a point with digits after it.
bool isHeldPointText(const QByteArray& text) {
  qsizetype i = text.startsWith('-') ? 1 : 0;
  const auto digits = [&] {
    const qsizetype from = i;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9') ++i;
    return i > from;
  };
  if (!digits()) return false;
  if (i < text.size() && text[i] == '.' && (++i, !digits())) return false;
  return i == text.size();
}

FieldNumber refused(QString message) { return {FieldNumber::Kind::Refused, 0, std::move(message)}; }

FieldNumber outOfRange(const QString& typed, NumberRange range) {
  return refused(word("number_out_of_range", {quoted(typed), endText(range.low), endText(range.high)}));
}

}  // namespace

FieldNumber readFieldNumber(const QString& held, NumberRange range) {
  const QString code = screenLanguage();
  QString point = held.trimmed();
  if (point.isEmpty()) return {};
  if (point.startsWith(QChar(kUnreadMark))) {
    // Typed in a form the language does not write: say what was read.
    const QString typed = point.mid(1);
    const TypedNumber n = readTyped(typed, code);
    switch (n.form) {
      case TypedNumber::Form::Number:
        point = n.pointText;  // the language changed since it was typed
        break;
      case TypedNumber::Form::Empty:
        return {};
      case TypedNumber::Form::TwoDecimalMarks:
        return refused(word("number_two_marks", {quoted(typed), decimalSeparator(code), example(code)}));
      case TypedNumber::Form::MisplacedGroup:
        return refused(word("number_misplaced_group", {quoted(typed), groupSeparator(code), example(code)}));
      case TypedNumber::Form::NotANumber:
        return refused(word("number_not_number", {quoted(typed), example(code)}));
      case TypedNumber::Form::TwoReadings:
        return refused(word("number_two_readings", {quoted(typed), screenNumber(n.pointText, code),
                                                    screenNumber(n.otherReading, code), example(code)}));
      case TypedNumber::Form::ZeroGroup:
        return refused(word("number_zero_group", {quoted(typed), groupSeparator(code), example(code)}));
    }
  }
  // A point text: the field's own, or one the page put in from the controller's value.
  const QByteArray bytes = point.toLatin1();
  if (!isHeldPointText(bytes)) return refused(word("number_not_number", {quoted(point), example(code)}));
  const char* end = bytes.constData() + bytes.size();
  double value = 0;
  const auto [ptr, ec] = std::from_chars(bytes.constData(), end, value);
  if (ec != std::errc() || !std::isfinite(value)) return outOfRange(shownNumberText(point), range);
  if (value < range.low || value > range.high) return outOfRange(shownNumberText(point), range);
  return {FieldNumber::Kind::Number, value, {}};
}

}  // namespace zelmo
