#pragma once
// The rooms of a simulated site: how warm each room is, minute by minute, and what the site
// records of it for its trend charts.
//
// A room is the "temp" of an air conditioner: while its unit cools or heats it moves towards
// the unit's set point (each unit holds its room a little off the set point, as real ones
// do), otherwise towards where the building settles by itself (it goes with the
// outdoor temperature, a few degrees warmer in working hours); at a building's pace, a few tenths of a degree a minute
// at most, with a little noise. A chiller's "wtemp" (its water) follows its set point the same
// way while a unit of the site asks for its water (a unit that cools its room for chilled water,
// one that heats it for hot water), and otherwise drifts towards the plant room's own. A temperature sensor that is a
// group's room sensor ("temp_targ") and no unit reads the mean of the group's units; the site's outdoor sensor
// ("climate" {"outdoor": point id}) reads the outdoor temperature. CO2 and humidity sensors ("usage" "co2", "humi")
// rise with people at work and settle after hours (CO2 towards outdoor air). Devices with a course of their own
// ("drift", or "air": the air-quality rooms) are left alone.
//
// The site keeps
//   "climate_state"  {"clock": the site clock of the last step, "rooms": {point id: exact temp}}
//   "trend_log"      {point id: {attribute: {five-minute slot: value}}}: the value of every
//                    trend attribute at the end of each five-minute slot the simulator ran
#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <boost/json.hpp>
#include <functional>
#include <map>
#include <string>
#include <optional>
#include <string_view>

namespace zelmo::sim::rooms {

// The outdoor temperature at `t`: the season's mean and a daily wave.
double outdoor(const QDateTime& t);
// The same at `hour` (0 to 24) of `day`.
double outdoor(QDate day, double hour);

// Moves the rooms on from the last step to `now` and writes the reported values into the
// points; the changes made, by point ({point id: {attribute: value}}).
boost::json::object step(boost::json::object& site, const QDateTime& now);

// What a unit with a mode does with its room (or water) at `temp`, as its thermostat decides:
// the mode it runs in ("actual_mode") and whether it works in it (cools or heats) or only
// moves air ("thermo" "off"). `unit` holds its "mode", its set points ("csp", "hsp", or one
// "sp") and, from the moment before, its "actual_mode" and "thermo". Set to cool (or dry) it
// cools while its room is above the cooling set point, set to heat it heats while the room is
// below the heating one (each starting half a degree beyond it); in automatic mode ("A", and
// "T", automatic changeover) it cools or heats by the same rule and otherwise only moves air.
// Without a room temperature it works in its mode. What a unit reports, what its room does
// and what its energy is booked as, live and in the days made up before the simulator began,
// all come from here.
struct Work {
  QString mode;        // "C", "H", "F"; empty for a mode the simulator does not know
  bool works = false;  // cools or heats
  // What the unit does: "C" or "H" while it works, else "F" (only air).
  QString doing() const { return works ? mode : QStringLiteral("F"); }
};
Work work(const boost::json::object& unit, std::optional<double> temp);

// The state of a unit at a time: "off" or what it did ("C", "H", ...); "A" for an air
// conditioner in automatic mode, whose room decides what it does (`work`).
using StateAt = std::function<QString(const std::string&, const QDateTime&)>;

// What air conditioner `id` (`unitPoint`: its type and set points) did in each five minutes
// (`kCourseMinutes`) of `day`, running as `stateAt` says ("C", "H", "A" on, or "off") and
// working as its room asks (`work`), with the room moving by the same physics as `step`: one
// character a step, "C", "H", "F" (only air) or "o" (off).
inline constexpr int kCourseMinutes = 5;
QByteArray dayCourse(const boost::json::object& unitPoint, const std::string& id, QDate day, const StateAt& stateAt);

// The rooms of units over the two days before `start`, as the units ran by `stateAt`, by the
// same physics as `step`: the trend keeps those days (and the groups' room sensors and the
// outdoor sensor with them), and each room starts where they left it.
void madeUpPast(boost::json::object& site, const QDateTime& start, const StateAt& stateAt);

// The trend values of a point's attribute over [from, to) by five-minute slot, by the same
// physics as `step` with the units running as `stateAt` says: a unit's room ("temp"), a
// group's room sensor (the mean of its units) and the outdoor sensor ("av"). Empty for
// other points.
std::map<qint64, double> pastCourse(const boost::json::object& site, std::string_view id, std::string_view attr,
                                    const QDateTime& from, const QDateTime& to, const StateAt& stateAt);

// The first five-minute slot the site kept of a point's attribute; none when it kept none.
std::optional<qint64> firstKept(const boost::json::object& site, std::string_view id, std::string_view attr);

// Keeps the trend attributes of every point ("temp", "av", "wtemp", "hum") for the
// five-minute slot that `now` is in.
void logTrend(boost::json::object& site, const QDateTime& now);

// The trend value of a point's attribute in the five-minute slot that starts at `slotStart`:
// what the site kept for it; the live value for the slot the clock is in; before the first
// kept slot, the slot's value in `past` (see pastCourse) or else a day's usual course that
// joins the first kept value. None when the point has no such number.
std::optional<double> trendAt(const boost::json::object& site, std::string_view id, std::string_view attr,
                              const QDateTime& slotStart, const QDateTime& now,
                              const std::map<qint64, double>* past = nullptr);

}  // namespace zelmo::sim::rooms
