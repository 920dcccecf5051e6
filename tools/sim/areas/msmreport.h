#pragma once
// The multi-site manager's error report: its mailing settings ("get_rep_setting",
// "set_rep_setting"), the test mail ("error_report") and the error counts of its sites.
#include <boost/json.hpp>

namespace zelmo::sim::area_msmreport {

// Gives the manager of `area_msm::managerSite` error counts at its two reachable sites and a
// connected site "s5" without the error report; the mailing settings start with day 1 and
// no address.
void addReportSites(boost::json::object& manager);
// The manager demo's error report: its two reachable sites offer it (their units report a
// fault now and then), and the mailing settings start with day 1 and no address.
void addDemoReports(boost::json::object& manager);
// Two more connected sites: "s6" refuses the error requests, "s7" leaves them unanswered.
void addTroubledSites(boost::json::object& manager);

}  // namespace zelmo::sim::area_msmreport
