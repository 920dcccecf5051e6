#pragma once
// Shared rig of the automation program tests: the simulated demo site on the test's own
// loopback address, the Admin account logged in and current, a shown root view with one
// list page on it; and the helpers that read the editor on the side-menu page stack and the
// programs the site keeps, as exact JSON text. Addresses 127.B.22.N (tst_interlock_pages)
// and 127.B.23.N (tst_interlock_gallery 1-99, tst_scenes_delete 100-199); discovery at N = 1.
#include <QTest>
#include <memory>

#include "ZelmoLib/connection/zelmo_controller.h"
#include "ZelmoPage/global_access.h"
#include "ZelmoLib/json_util.h"
#include "fixtures/simulated_session.h"
#include "frame_support.h"
#include "root_view.h"
#include "settings_support.h"
#include "support/loopback.h"
#include "support/test_support.h"

namespace zelmo::test {

inline QHostAddress interlockAddress(int block, int n) { return zelmo::test::loopbackAddress(block, n); }

// The shared simulated session (`start` logs in and shows the root view) and the steps below.
struct InterlockRig : fixtures::SimulatedSession {
  InterlockRig(int block, int n) : SimulatedSession(interlockAddress(block, n)) {}

  // Pushes `page` (a list page) as the root's route.
  template <class P>
  P* show(P* page) {
    root->navigator()->pushRoute(page);
    settle();
    return page;
  }
  // The page on top of the side-menu page stack, once it shows.
  template <class P>
  P* top() {
    P* page = nullptr;
    waitUntil([&] {
      page = rsys().pageController.pages().empty() ? nullptr
                                                   : qobject_cast<P*>(rsys().pageController.pages().back().data());
      return page && page->isVisible();
    });
    settle();
    return page && page->isVisible() ? page : nullptr;
  }

  boost::json::object& section(const char* name) { return site.sim().model().site()[name].as_object(); }
  // A member of a section as JSON text ("" when absent).
  QString stored(const char* sectionName, const char* id) {
    const boost::json::value* v = section(sectionName).if_contains(id);
    return v ? json::writeQ(*v) : QString();
  }
  QString interlock(const char* id) {
    const boost::json::value* v = section("interlock")["program"].as_object().if_contains(id);
    return v ? json::writeQ(*v) : QString();
  }
};

}  // namespace zelmo::test
