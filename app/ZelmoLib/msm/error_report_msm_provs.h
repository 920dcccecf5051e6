#pragma once
// The holders of the multi-site error report, kept by the main page for its whole life so that
// the navigation bar can end a walk through the sites that the report page started.
#include <QDate>
#include <QString>
#include <QStringList>
#include <boost/json.hpp>

#include "ZelmoLib/observable.h"
#include "app_export.h"

namespace zelmo {

// The loading flag is set while the report steps through the sites in site mode.
struct ZELMO_MODEL_EXPORT ErrorReportMsmPageProvs {
  Observable<bool> loading{false};
  // Site id -> error code -> count: the last result.
  Observable<boost::json::object> errorData;
  Observable<QStringList> periodKeys{{QStringLiteral("day"), QStringLiteral("month")}};
  Observable<int> periodIndex{0};
  Observable<QDate> day{QDate::currentDate()};
  Observable<QDate> year{QDate(QDate::currentDate().year(), 1, 1)};
  // "0" (January) to "11".
  Observable<QString> month{QString::number(QDate::currentDate().month() - 1)};
  Observable<int> reportDay{1};
  // The names of the sites the last load could not read (not connected, or no answer to the
  // report), and whether the load broke off.
  Observable<QStringList> unreadSites;
  Observable<bool> failed{false};
  // The shown result (or failure) belongs to the period now chosen; a reset clears it.
  bool loaded = false;
};

}  // namespace zelmo
