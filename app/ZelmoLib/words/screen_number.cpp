#include "ZelmoLib/words/screen_number.h"

#include <QHash>
#include <charconv>

#include "ZelmoLib/words/display_locale.h"
#include "ZelmoLib/words/number_text.h"

namespace zelmo {

namespace {

bool isDigit(QChar c) { return c >= u'0' && c <= u'9'; }

// Whether `text` is an optional minus, digits, and optionally one `point` with digits after it.
bool isPointNumber(const QString& text, QChar point) {
  qsizetype i = text.startsWith(u'-') ? 1 : 0;
  const qsizetype digitsFrom = i;
  while (i < text.size() && isDigit(text.at(i))) ++i;
  if (i == digitsFrom) return false;
  if (i == text.size()) return true;
  if (text.at(i) != point) return false;
  const qsizetype fractionFrom = ++i;
  while (i < text.size() && isDigit(text.at(i))) ++i;
  return i == text.size() && i > fractionFrom;
}

// The typed number in point form: an optional sign, digits, and one decimal separator that the
// language accepts, with at least one digit; empty when it is not one.
QString typedPointForm(const QString& text, const QString& code) {
  const QString t = text.trimmed();
  const QChar separator = decimalSeparator(code);
  QString out;
  out.reserve(t.size());
  qsizetype i = 0;
  if (i < t.size() && (t.at(i) == u'-' || t.at(i) == u'+')) out += t.at(i++);
  bool digits = false;
  bool point = false;
  for (; i < t.size(); ++i) {
    const QChar c = t.at(i);
    if (isDigit(c)) {
      digits = true;
      out += c;
    } else if (!point && (c == u'.' || c == separator)) {
      point = true;
      out += u'.';
    } else {
      return {};
    }
  }
  return digits ? out : QString();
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
      out.insert(QLatin1String(c), decimal.size() == 1 ? decimal.front() : QChar(u'.'));
    }
    return out;
  }();
  return separators.value(code, QChar(u'.'));
}

QString screenNumber(const QString& pointText, const QString& code) {
  const QChar separator = decimalSeparator(code);
  if (separator == u'.' || !isPointNumber(pointText, u'.')) return pointText;
  QString out = pointText;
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

std::optional<double> readTypedNumber(const QString& text, const QString& code) {
  const QByteArray form = typedPointForm(text, code).toLatin1();
  if (form.isEmpty()) return std::nullopt;
  const char* begin = form.constData() + (form.startsWith('+') ? 1 : 0);
  const char* end = form.constData() + form.size();
  double value = 0;
  const auto [ptr, ec] = std::from_chars(begin, end, value);
  if (ec != std::errc() || ptr != end) return std::nullopt;
  return value;
}

QString typedToPointText(const QString& text, const QString& code) {
  if (decimalSeparator(code) == u'.' || !text.contains(decimalSeparator(code))) return text;
  const QString form = typedPointForm(text, code);
  return form.isEmpty() ? text : form;
}

}  // namespace zelmo
