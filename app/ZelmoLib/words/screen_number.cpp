/*
 * Converts between numbers written with a decimal point and the form a language shows them in.
 * `decimalSeparator` is the one source of both marks: the grouping mark follows from it, so
 * showing a number and reading a typed one agree on them. Outward, `screenNumber` only swaps the
 * point and leaves alone a text that is no plain number. Inward, `readTyped` sorts a text into a
 * form, and `heldNumberText` keeps either its point text or the typed text behind `kUnreadMark`,
 * which `shownNumberText` turns back into what the field displays.
 */
#include "ZelmoLib/words/screen_number.h"

#include <QHash>

#include "ZelmoLib/words/display_locale.h"
#include "ZelmoLib/words/number_text.h"

namespace zelmo {

namespace {

// ASCII digits only: `QChar::isDigit` also accepts those of other scripts, such as Thai, which
// would then pass into the point texts.
bool isDigit(QChar c) { return c >= u'0' && c <= u'9'; }

// Whether `text` is an optional minus, digits, and optionally one `point` with digits after it.
bool isPointNumber(const QString& text, QChar point) {
  qsizetype i = text.startsWith(u'-') ? 1 : 0;
  const qsizetype digitsFrom = i;
  while (i < text.size() && isDigit(text.at(i))) ++i;
  // A lone "-" and ".5" end here, since a digit must come before the point.
  if (i == digitsFrom) return false;
  if (i == text.size()) return true;
  if (text.at(i) != point) return false;
  const qsizetype fractionFrom = ++i;
  while (i < text.size() && isDigit(text.at(i))) ++i;
  // Fails for "5." (no digit after the point) and for "1.2.3" (stopped at the second point).
  return i == text.size() && i > fractionFrom;
}

}  // namespace

QLocale languageLocale(const QString& code) {
  if (code == QLatin1String("BR")) return QLocale(QLocale::Portuguese, QLocale::Brazil);
  if (code == QLatin1String("ES")) return QLocale(QLocale::Spanish, QLocale::Spain);
  if (code == QLatin1String("VN")) return QLocale(QLocale::Vietnamese, QLocale::Vietnam);
  if (code == QLatin1String("THAI")) return QLocale(QLocale::Thai, QLocale::Thailand);
  if (code == QLatin1String("BAH")) return QLocale(QLocale::Indonesian, QLocale::Indonesia);
  if (code == QLatin1String("CH")) return QLocale(QLocale::Chinese, QLocale::SimplifiedHanScript, QLocale::China);
  if (code == QLatin1String("TW")) return QLocale(QLocale::Chinese, QLocale::TraditionalHanScript, QLocale::Taiwan);
  if (code == QLatin1String("HK")) return QLocale(QLocale::Chinese, QLocale::TraditionalHanScript, QLocale::HongKong);
  if (code == QLatin1String("JP")) return QLocale(QLocale::Japanese, QLocale::Japan);
  return QLocale(QLocale::English, QLocale::UnitedStates);
}

QString screenLanguage() { return displayLocale().stringTable.language(); }

QChar decimalSeparator(const QString& code) {
  // The locale's own separator, read once per language.
  static const QHash<QString, QChar> separators = [] {
    QHash<QString, QChar> out;
    for (const char* c : {"EN", "BR", "ES", "VN", "THAI", "BAH", "CH", "TW", "HK", "JP"}) {
      const QString decimal = languageLocale(QLatin1String(c)).decimalPoint();
      // The separator has to fit one QChar, so a locale with a longer decimal text falls back to
      // the point.
      out.insert(QLatin1String(c), decimal.size() == 1 ? decimal.front() : QChar(u'.'));
    }
    return out;
  }();
  // An unlisted code gets the point, in line with the English locale that `languageLocale` gives
  // it.
  return separators.value(code, QChar(u'.'));
}

QString screenNumber(const QString& pointText, const QString& code) {
  const QChar separator = decimalSeparator(code);
  if (separator == u'.' || !isPointNumber(pointText, u'.')) return pointText;
  QString out = pointText;
  // The check above admits at most one point, so replacing them all changes just the decimal mark.
  out.replace(u'.', separator);
  return out;
}

QString screenFixed(double value, int decimals) {
  return screenNumber(QString::fromStdString(fixedText(value, decimals)));
}

QString withUnit(const QString& value, const QString& unit) {
  if (value.isEmpty() || unit.isEmpty()) return value + unit;
  const bool apart = unit.front().isLetterOrNumber();
  return apart ? value + u' ' + unit : value + unit;
}

QChar groupSeparator(const QString& code) { return decimalSeparator(code) == u'.' ? u',' : u'.'; }

TypedNumber readTyped(const QString& text, const QString& code) {
  using Form = TypedNumber::Form;
  const QString t = text.trimmed();
  if (t.isEmpty()) return {Form::Empty, {}, {}};
  const QChar decimal = decimalSeparator(code);
  const QChar group = groupSeparator(code);
  qsizetype i = 0;
  const bool minus = t.front() == u'-';
  if (minus || t.front() == u'+') ++i;
  // Anything but digits and the two marks is no number, whatever its marks look like.
  for (qsizetype k = i; k < t.size(); ++k)
    if (!isDigit(t.at(k)) && t.at(k) != decimal && t.at(k) != group) return {Form::NotANumber, {}, {}};
  QString whole;
  qsizetype run = 0;  // digits since the start or the last grouping mark
  int groups = 0;     // grouping marks
  qsizetype firstGroup = 0;
  // Stops at the first decimal mark. For "1.234,5" in BAH, `whole` becomes "1234", `firstGroup` 1
  // and `run` 3.
  for (; i < t.size() && t.at(i) != decimal; ++i) {
    if (isDigit(t.at(i))) {
      whole += t.at(i);
      ++run;
      continue;
    }
    // A grouping mark closes a group of three, or a first group of one to three digits.
    if (run == 0 || (groups > 0 ? run != 3 : run > 3)) return {Form::MisplacedGroup, {}, {}};
    if (groups++ == 0) firstGroup = run;
    run = 0;
  }
  // The loop checks a group only when a mark closes it, so the last one is checked here: "1.5" in
  // BAH leaves `run` at 1.
  if (groups > 0 && run != 3) return {Form::MisplacedGroup, {}, {}};
  QString fraction;
  const bool decimalMark = i < t.size();
  if (decimalMark) {
    for (++i; i < t.size(); ++i) {
      if (t.at(i) == decimal) return {Form::TwoDecimalMarks, {}, {}};
      if (t.at(i) == group) return {Form::MisplacedGroup, {}, {}};
      fraction += t.at(i);
    }
  }
  // Reached by a lone sign or a lone decimal mark.
  if (whole.isEmpty() && fraction.isEmpty()) return {Form::NotANumber, {}, {}};
  const QString sign = minus ? QStringLiteral("-") : QString();
  // Leading zeros of a whole part say nothing ("007" is 7), but a group of thousands never
  // starts with one: "0.245" in BAH is the keypad's decimal point, not 245.
  const auto withoutLeadingZeros = [](const QString& digits) {
    qsizetype k = 0;
    while (k + 1 < digits.size() && digits.at(k) == u'0') ++k;
    return digits.mid(k);
  };
  // With a group counted, `whole` has at least one digit, so `front` is valid. All zeros go on as
  // a number, because "0.000" in BAH is zero in both readings.
  if (groups > 0 && whole.front() == u'0' && whole.count(u'0') != whole.size()) {
    if (groups > 1 || decimalMark) return {Form::ZeroGroup, {}, {}};
    // "00.245" in BAH has `whole` "00245" and `firstGroup` 2, giving "0.245" and "245".
    return {Form::TwoReadings, sign + withoutLeadingZeros(whole.left(firstGroup)) + u'.' + whole.mid(firstGroup),
            sign + withoutLeadingZeros(whole)};
  }
  // "24," while the typing goes on is 24; ",5" is 0.5.
  QString out = sign;
  out += whole.isEmpty() ? QStringLiteral("0") : whole;
  if (!fraction.isEmpty()) out += u'.' + fraction;
  return {Form::Number, out, {}};
}

QString heldNumberText(const QString& typed, const QString& code) {
  const TypedNumber n = readTyped(typed, code);
  if (n.form == TypedNumber::Form::Number) return n.pointText;
  if (n.form == TypedNumber::Form::Empty) return {};
  // The typed text is kept untrimmed, so the field shows again just what was entered.
  return QChar(kUnreadMark) + typed;
}

QString shownNumberText(const QString& held, const QString& code) {
  if (held.startsWith(QChar(kUnreadMark))) return held.mid(1);
  return screenNumber(held, code);
}

}  // namespace zelmo
