#pragma once
// The event history's made-up day (see history.cpp).
#include <QDate>
#include <boost/json.hpp>

#include "sim/site_model.h"

namespace zelmo::sim::area_history {

// The made-up records of `day`, stamped "yyyyMMddHHmm", in time order: only for the day the
// site's clock shows, only those whose time has come and that lie before the simulator
// started serving the site (from then on the site records what happens). Empty for other
// days and for a site without a "history_day".
boost::json::array madeUpDay(const SiteModel& site, QDate day);

}  // namespace zelmo::sim::area_history
