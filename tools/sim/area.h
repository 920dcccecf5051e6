#pragma once
// Areas of the simulated controller: each feature family (reports, guest rooms, the
// multi-site manager, ...) answers its own requests in a file of its own under areas/,
// listed once in areas.inc. The site model asks every area before its own answers, in the
// order of areas.inc; the first that takes a request answers it.
//
// An area file defines, in namespace zelmo::sim::area_<name>:
//   bool handle(SiteModel& site, const Request& request, Output& out);  // true: taken
//   void tick(SiteModel& site, std::vector<boost::json::array>& pushes); // slow simulation
//   QStringList families();  // its command words of the [sub-command, argument] form
#include <QString>
#include <QStringList>
#include <boost/json.hpp>
#include <vector>

#include "sim/site_model.h"

namespace zelmo::sim {

// One request of a logged-in session.
struct Request {
  QString word;                                  // the command word ("qor", "get_unit_stat")
  QString sub;                                   // the sub-command of a family command, else empty
  const boost::json::value* payload = nullptr;   // the request's second element
  const boost::json::value* arg = nullptr;       // a family command's argument
  const boost::json::object* account = nullptr;  // the logged-in account record
  QString accountId;
  bool admin = false;
  bool family = false;  // [word, [sub, arg]] form
};

struct Area {
  const char* name;
  bool (*handle)(SiteModel&, const Request&, Output&);
  void (*tick)(SiteModel&, std::vector<boost::json::array>&);
  QStringList (*families)();
};

const std::vector<Area>& areas();

}  // namespace zelmo::sim
