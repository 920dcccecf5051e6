#include "ZelmoLib/status/alert_codes.h"

#include <QRegularExpression>

#include "ZelmoLib/json_util.h"
#include "ZelmoLib/words/display_locale.h"

namespace zelmo {

QString errorClass(const QString& code) {
  static const QRegularExpression odu(QStringLiteral("^(?:[EFHJLP][0-9ACEFHJ]|U[0-2])"));
  static const QRegularExpression idu(QStringLiteral("^[AC][0-9ACEFHJ]"));
  static const QRegularExpression comm(QStringLiteral("^(?:U[3-9]|UE|UJ|M8|MC)"));
  if (odu.match(code).hasMatch()) return QStringLiteral("odu");
  if (idu.match(code).hasMatch()) return QStringLiteral("idu");
  if (comm.match(code).hasMatch()) return QStringLiteral("communication");
  return QStringLiteral("others");
}

namespace {
QString withMeaning(const QString& shown, const QString& meaning) {
  if (meaning.isEmpty()) return shown;
  return displayLocale().getWord(QStringLiteral("code_meaning")).arg(shown, displayLocale().getWord(meaning));
}

QString classMeaning(const QString& code) {
  const QString cls = errorClass(code);
  return cls == QLatin1String("others") ? QString() : QStringLiteral("fault_") + cls;
}
}  // namespace

QString errorCodeText(const QString& code) { return withMeaning(code, classMeaning(code)); }

QString flagMeaning(const QString& kind, const QString& code, const boost::json::object& info) {
  // The general flags "error" and "alert" are words of their own.
  if (code == kind) return {};
  const QString type = json::stringOr(info, "type");
  if (kind == QLatin1String("error")) {
    // The classes are those of the air conditioners' error codes.
    if (type != QLatin1String("Ac") && type != QLatin1String("Chiller")) return {};
    return classMeaning(code);
  }
  // A key with a word of its own says what it is; a bare code on a flood sensor is a leak.
  if (kind == QLatin1String("alert") && type == QLatin1String("Alert") &&
      json::stringOr(info, "icon") == QLatin1String("FloodSensor.png") && displayLocale().getWord(code) == code)
    return QStringLiteral("leak_detected");
  return {};
}

QString flagText(const QString& kind, const QString& code, const boost::json::object& info) {
  const QString shown = kind == QLatin1String("error") && code != kind ? code : displayLocale().getWord(code);
  return withMeaning(shown, flagMeaning(kind, code, info));
}

}  // namespace zelmo
