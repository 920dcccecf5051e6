#pragma once
// The meters of a simulated site: one model per meter, from which every figure about
// energy and water comes (the meter readings, real-time energy, the meter queries by hour,
// day and month, the QOR records, the bills and a manager's site figures), so that the same
// meter over the same hours gives the same amount everywhere.
//
// A site describes its meters in "meter_model":
//   {meter id: {"profile": "office" | "hvac" | "solar" | "water",
//               "peak": use in a full working hour, "base": use in an hour out of hours,
//               "decimals": decimals of the figures (1 by default),
//               "reading": the meter's reading at the model's start (1 January 2024),
//               "loads": {point id: kW at full load}}}   the points the meter measures
// The functions here give what the profile alone makes of a meter; a meter with "loads" adds
// what its points used as they ran (energy.h), and its profile is its base load.
// Use is counted up to the site's clock: the hour the clock is in counts as far as it has
// passed, and nothing after the clock has any use.
#include <QDate>
#include <QDateTime>
#include <boost/json.hpp>
#include <optional>
#include <string_view>
#include <vector>

namespace zelmo::sim::meters {

// The modelled meter `id` of the site, or none.
const boost::json::object* model(const boost::json::object& site, std::string_view id);
// The model of meter point `id`: its own, else one for its kind of meter (water meters by
// "usage" "wmeter", energy meters otherwise); none for a point that is no meter.
std::optional<boost::json::object> modelOrDefault(const boost::json::object& site, std::string_view id);
int decimals(const boost::json::object& meter);
// Where the readings start counting: the day of a model's "reading".
QDate modelStart();
double roundTo(double v, int decimals);

// Use of the meter in hour `hour` (0-23) of `day`, counted up to `now`: none when the hour
// has not begun at `now`, a part of the hour's use for the hour `now` is in.
std::optional<double> hourUse(const boost::json::object& meter, std::string_view id, QDate day, int hour,
                              const QDateTime& now);
// Use of the meter in the whole hour `hour` of `day`.
double fullHourUse(const boost::json::object& meter, std::string_view id, QDate day, int hour);
// The hours of `day` that have begun at `now`, each with its use.
std::vector<double> dayHours(const boost::json::object& meter, std::string_view id, QDate day, const QDateTime& now);
// Use over a day and over the month of `day`; none when the day or month has not begun.
std::optional<double> dayUse(const boost::json::object& meter, std::string_view id, QDate day, const QDateTime& now);
std::optional<double> monthUse(const boost::json::object& meter, std::string_view id, QDate month,
                               const QDateTime& now);
// The meter's reading at `now`.
double reading(const boost::json::object& meter, std::string_view id, const QDateTime& now);

// A site's electric use today and this month: the sum of its modelled meters of use (not
// water, not generation).
std::pair<double, double> todayAndMonth(const boost::json::object& site, const QDateTime& now);

}  // namespace zelmo::sim::meters
