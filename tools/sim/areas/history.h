#pragma once
// The event history's made-up day (see history.cpp).
#include <QDate>
#include <boost/json.hpp>
#include <string>
#include <utility>
#include <vector>

#include "sim/site_model.h"

namespace zelmo::sim::area_history {

// The made-up records of `day`, stamped "yyyyMMddHHmm", in time order: only for the day the
// simulator started serving the site, only those whose time has come and that lie before it
// started (from then on the site records what happens). Empty for other days and for a site
// without a "history_day".
boost::json::array madeUpDay(const SiteModel& site, QDate day);

// The made-up records of a day before the simulator started (and of the day it started, up
// to then, for a site without a "history_day"), in time order, on a site with
// "history_day_own": the runs of the site's schedule programs, the administrator's operations
// around them and the faults of its units. Empty for later days and other sites.
boost::json::array pastDay(const SiteModel& site, QDate day);

// The faults the units of a site have on a day before the simulator started, as (unit, code):
// each unit on about one day in forty, with a code of that day.
std::vector<std::pair<std::string, std::string>> faultsOn(const SiteModel& site, QDate day);

}  // namespace zelmo::sim::area_history
