#pragma once
// The rig of the guest-room and air-quality page tests: the shared simulated session (a demo
// site on the test's own loopback address, an administrator logged in and made current, a
// shown root view) and the site's documents as text.
#include <QTest>
#include <memory>

#include "ZelmoLib/connection/zelmo_controller.h"
#include "ZelmoPage/global_access.h"
#include "ZelmoLib/json_util.h"
#include "fixtures/simulated_session.h"
#include "frame_support.h"
#include "root_view.h"
#include "support/test_support.h"

namespace zelmo::test {

struct SiteRig : fixtures::SimulatedSession {
  explicit SiteRig(QHostAddress address) : SimulatedSession(std::move(address)) {}
  // The site's document of that name as JSON text, "" when there is none.
  QString document(const char* name) {
    const auto* d = model().section("documents").if_contains(name);
    return d ? json::writeQ(*d) : QString();
  }
};

}  // namespace zelmo::test
