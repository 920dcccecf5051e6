#pragma once
// Shared rig of the multi-site manager tests: the shared simulated session on the simulator's
// manager demo (the test's own loopback address, a logged-in connection made current, a shown
// root view), the controller selected in the preferences, and the manager's records.
#include <QAbstractButton>
#include <QTest>
#include <memory>

#include "ZelmoLib/connection/zelmo_controller.h"
#include "ZelmoPage/global_access.h"
#include "ZelmoLib/json_util.h"
#include "fixtures/simulated_session.h"
#include "frame_support.h"
#include "root_view.h"
#include "sim/areas/msm.h"
#include "support/loopback.h"
#include "support/test_support.h"

namespace zelmo::test {

struct MsmRig : fixtures::SimulatedSession {
  // `net`: 32 for the page tests, 33 for the gallery; discovery at .1, one manager per rig.
  static inline int nextAddress = 2;
  static QHostAddress address(int net, int n) { return zelmo::test::loopbackAddress(net, n); }

  explicit MsmRig(int net) : SimulatedSession(address(net, nextAddress++), clocked(sim::area_msm::managerSite())) {}
  // The manager demo at a set time, so that its sites' energy figures are known.
  static boost::json::object clocked(boost::json::object manager) {
    manager["time"] = boost::json::object{{"date", "2026-12-15"}, {"time", "10:30:00"}};
    return manager;
  }
  ~MsmRig() {
    if (conn) conn->endSiteCommandMode();
  }

  // Logs in, records the controller as the selected one with `name` as its user, and shows
  // the root view.
  bool start(const QString& name, const QString& password, QSize size = {1280, 720}) {
    if (!logIn(name, password)) return false;
    const QString mac = conn->identity().macaddr;
    rsys().localSettings.ctrl[json::toStd(mac)] = boost::json::object{{"user", json::fromQ(name)}};
    rsys().localSettings.selectedController = mac;
    root = shownRoot(size);
    return true;
  }

  boost::json::object& sites() { return sim::area_msm::siteRecords(model()); }
  boost::json::object& documents() { return model().section("documents"); }
  QString document(const char* name) {
    const auto* v = documents().if_contains(name);
    return v ? json::writeQ(*v) : QString();
  }
  QString sitesText() { return json::writeQ(sites()); }
};

}  // namespace zelmo::test
