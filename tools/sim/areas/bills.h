#pragma once
// Tenant bills of the simulated controller (see bills.cpp).
#include <boost/json.hpp>

namespace zelmo::sim::area_bills {

// Makes the site's bills incomplete in every way a controller's can be, for tests: the
// weekday tariff leaves 22:00 to 24:00 in no zone, the controller leaves the enabled weekday
// "Night" zone (zone3) out of its figures and bills the disabled zone4, and it has no figures
// for "sw3". The demo site's own bills are complete.
void addIncompleteCases(boost::json::object& site);

}  // namespace zelmo::sim::area_bills
