#pragma once
// The rig of the guest-room and air-quality page tests: a simulated demo site on the test's
// own loopback address, an administrator logged in and made current, and a shown root view.
#include <QTest>
#include <memory>

#include "ZelmoLib/connection/zelmo_controller.h"
#include "ZelmoLib/global_access.h"
#include "ZelmoLib/json_util.h"
#include "fixtures/simulated_site.h"
#include "frame_support.h"
#include "support/test_support.h"

namespace zelmo::test {

struct SiteRig {
  explicit SiteRig(QHostAddress address) : site(std::move(address)) {}
  ~SiteRig() {
    rsys().clearPages();
    root.reset();
    settle();
    rsys().setCurrent(nullptr);
  }
  bool start(QSize size = {1280, 720}) {
    if (!site.start()) return false;
    conn = std::shared_ptr<ZelmoController>(site.connection().release());
    if (!fixtures::SimulatedSite::logIn(*conn))
      return false;
    rsys().setCurrent(conn);
    root = shownRoot(size);
    return true;
  }
  sim::SiteModel& model() { return site.sim().model(); }
  // The site's document of that name as JSON text, "" when there is none.
  QString document(const char* name) {
    const auto* d = model().section("documents").if_contains(name);
    return d ? json::writeQ(*d) : QString();
  }
  fixtures::SimulatedSite site;
  std::shared_ptr<ZelmoController> conn;
  std::unique_ptr<RootView> root;
};

}  // namespace zelmo::test
