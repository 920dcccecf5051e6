#pragma once
// The written form of dates in what a user takes away: the CSV files and the PDF documents.
// One form per language, the word table's date pattern ("dd/MM/yyyy", or "yyyy/MM/dd" for
// the year-first languages); a time follows the date as "HH:mm", and a month is the date
// without its day ("MM/yyyy", "yyyy/MM"). Dates in file names, which cannot hold "/", are
// the digits alone ("ddMMyyyy", "yyyyMMdd").
#include <QDate>
#include <QDateTime>
#include <QString>
#include <optional>

#include "app_export.h"

namespace zelmo::filedates {

// "15/12/2026" or "2026/12/15".
ZELMO_CORE_EXPORT QString dateText(const QDate& date, const std::optional<QString>& language);
// "15/12/2026 09:05" or "2026/12/15 09:05".
ZELMO_CORE_EXPORT QString dateTimeText(const QDateTime& moment, const std::optional<QString>& language);
ZELMO_CORE_EXPORT QString dateTimeText(const QDate& date, int hour, int minute, const std::optional<QString>& language);
// "12/2026" or "2026/12".
ZELMO_CORE_EXPORT QString monthText(int year, int month, const std::optional<QString>& language);
// The pattern of a date in a file name: "ddMMyyyy" or "yyyyMMdd".
ZELMO_CORE_EXPORT QString fileNamePattern(const std::optional<QString>& language);

}  // namespace zelmo::filedates
