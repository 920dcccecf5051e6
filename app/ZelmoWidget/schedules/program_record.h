#pragma once
// The run rules of a schedule program ("action": pattern id -> {"exec_dow", "exec_cal"}):
// read into one pattern per weekday and per calendar, and written back from them.
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <boost/json.hpp>

#include "app_export.h"

namespace zelmo {

struct ZELMO_KIT_EXPORT RunRules {
  // Pattern id per weekday, Sunday (0) to Saturday (6); "" for none.
  QStringList weekdays = QStringList(7, QString());
  // Calendar id -> pattern id ("" for none), in the order the rules first name them.
  QList<QPair<QString, QString>> calendars;

  // A weekday or calendar named by several rules takes the last rule's pattern; items that
  // are not weekday numbers or calendar ids are skipped.
  static RunRules read(const boost::json::object& action);
  // The "action" map: the calendars first, each under its pattern ("" included), then the
  // weekdays Monday to Sunday; a rule made for a weekday carries both lists.
  boost::json::object build() const;
};

}  // namespace zelmo
