/*
 * Joins the controller's separate date and time strings into one QDateTime, and sets it only if
 * that parses.
 */
#include "ZelmoLib/words/date_time_info.h"

#include "ZelmoLib/json_util.h"
#include "ZelmoLib/logging.h"

namespace zelmo {

bool DateTimeInfo::setFrom(const boost::json::object& m) {
  const auto date = json::getString(m, "date");
  const auto time = json::getString(m, "time");
  if (!date || !time) return false;
  // With no offset in the joined text, Qt reads it as local time.
  const QDateTime dt = QDateTime::fromString(*date + QLatin1Char('T') + *time, Qt::ISODateWithMs);
  if (!dt.isValid()) {
    qCWarning(lcConn) << "controller time not readable:" << *date << *time;
    return false;
  }
  set(dt);
  return true;
}

}  // namespace zelmo
