/*
 * Derives the written forms from StringTable's date pattern: full dates use it directly, while
 * months and file names only test whether it starts with the year.
 */
#include "ZelmoLib/words/file_dates.h"

#include "ZelmoLib/words/string_table.h"

namespace zelmo::filedates {

namespace {

bool yearFirst(const std::optional<QString>& language) { return StringTable::datePattern(language).startsWith(u'y'); }

// Pads with zeros to width 2 in base 10, so 5 gives "05"; a longer number is not cut.
QString twoDigits(int n) { return QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0')); }

}  // namespace

QString dateText(const QDate& date, const std::optional<QString>& language) {
  return date.toString(StringTable::datePattern(language));
}

QString dateTimeText(const QDate& date, int hour, int minute, const std::optional<QString>& language) {
  // Hour and minute are plain numbers, not a QTime, so 24 and 0 come out as "24:00".
  return dateText(date, language) + u' ' + twoDigits(hour) + u':' + twoDigits(minute);
}

QString dateTimeText(const QDateTime& moment, const std::optional<QString>& language) {
  return dateTimeText(moment.date(), moment.time().hour(), moment.time().minute(), language);
}

QString monthText(int year, int month, const std::optional<QString>& language) {
  const QString y = QStringLiteral("%1").arg(year, 4, 10, QLatin1Char('0'));
  return yearFirst(language) ? y + u'/' + twoDigits(month) : twoDigits(month) + u'/' + y;
}

QString fileNamePattern(const std::optional<QString>& language) {
  return yearFirst(language) ? QStringLiteral("yyyyMMdd") : QStringLiteral("ddMMyyyy");
}

}  // namespace zelmo::filedates
