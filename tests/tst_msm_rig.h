#pragma once
// Shared rig of the multi-site manager tests: the simulator's manager demo on the test's own
// loopback address, a logged-in connection made current, and a shown root view.
#include <QAbstractButton>
#include <QTest>
#include <memory>

#include "ZelmoLib/connection/zelmo_controller.h"
#include "ZelmoLib/global_access.h"
#include "ZelmoLib/json_util.h"
#include "fixtures/simulated_site.h"
#include "frame_support.h"
#include "root_view.h"
#include "sim/areas/msm.h"
#include "support/loopback.h"
#include "support/test_support.h"

namespace zelmo::test {

struct MsmRig {
  // `net`: 32 for the page tests, 33 for the gallery; discovery at .1, one manager per rig.
  static inline int nextAddress = 2;
  static QHostAddress address(int net, int n) { return zelmo::test::loopbackAddress(net, n); }

  explicit MsmRig(int net) : site(address(net, nextAddress++), clocked(sim::area_msm::managerSite())) {}
  // The manager demo at a set time, so that its sites' energy figures are known.
  static boost::json::object clocked(boost::json::object manager) {
    manager["time"] = boost::json::object{{"date", "2026-12-15"}, {"time", "10:30:00"}};
    return manager;
  }
  ~MsmRig() {
    rsys().clearPages();
    root.reset();
    settle();
    if (conn) conn->endSiteCommandMode();
    rsys().setCurrent(nullptr);
  }

  bool start(const QString& name, const QString& password, QSize size = {1280, 720}) {
    if (!site.start()) return false;
    conn = std::shared_ptr<ZelmoController>(site.connection().release());
    if (!test::await(conn->login(name, password))) return false;
    rsys().setCurrent(conn);
    const QString mac = conn->identity().macaddr;
    rsys().localSettings.ctrl[json::toStd(mac)] = boost::json::object{{"user", json::fromQ(name)}};
    rsys().localSettings.selectedController = mac;
    root = shownRoot(size);
    return true;
  }

  sim::SiteModel& model() { return site.sim().model(); }
  boost::json::object& sites() { return sim::area_msm::siteRecords(model()); }
  boost::json::object& documents() { return model().section("documents"); }
  QString document(const char* name) {
    const auto* v = documents().if_contains(name);
    return v ? json::writeQ(*v) : QString();
  }
  QString sitesText() { return json::writeQ(sites()); }

  fixtures::SimulatedSite site;
  std::shared_ptr<ZelmoController> conn;
  std::unique_ptr<RootView> root;
};

}  // namespace zelmo::test
