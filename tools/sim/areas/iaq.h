#pragma once
// The air-quality devices of a simulated site that follow a course of their own ("drift", or
// "air": a room's fine dust or carbon dioxide): their reading at any time, which the live value,
// the air-quality day charts and the trend graph all read, so that one sensor has one history.
#include <QDateTime>
#include <boost/json.hpp>
#include <optional>
#include <string_view>

#include "sim/runs.h"

namespace zelmo::sim::area_iaq {

// Whether the point follows a course of its own, and the attribute it reports it in.
bool hasCourse(const boost::json::object& point);
const char* attributeOf(const boost::json::object& point);

// The reading of device `id` at `t`, by the site's run record (its cleaners and vents); none
// for a point without a course.
std::optional<double> courseAt(const boost::json::object& points, std::string_view id, runs::Record& record,
                               const QDateTime& t);

}  // namespace zelmo::sim::area_iaq
