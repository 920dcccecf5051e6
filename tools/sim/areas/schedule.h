#pragma once
// Schedule programs as the simulated controller runs them.
#include <QDate>
#include <QString>
#include <QTime>
#include <boost/json.hpp>
#include <vector>

namespace zelmo::sim::area_schedule {

// One timed entry of a pattern that a program runs on a day.
struct Run {
  QString program;  // program id
  QString name;     // program name
  QTime time;
  boost::json::array targets;
  boost::json::object action;  // the pattern entry's attributes
};

// The entries that the site's enabled schedule programs run on `day`, in time order: a
// program runs the patterns of its rules whose calendars hold the day, or when none does,
// those whose weekdays hold it.
std::vector<Run> runsOn(const boost::json::object& site, QDate day);

// True when the calendar's day rules ("date" {month: [days]}, "dow" {month: {week: [weekday
// numbers]}}) hold `day`.
bool calendarHolds(const boost::json::object& calendar, QDate day);

}  // namespace zelmo::sim::area_schedule
