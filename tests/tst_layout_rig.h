#pragma once
// The simulated demo site, logged in as the current connection, with its layout documents
// read and their backgrounds cached as the login does; shared by the layout tests.
#include <QHostAddress>
#include <boost/json.hpp>
#include <memory>

#include "ZelmoLib/commands/account_commands.h"
#include "ZelmoLib/commands/document_commands.h"
#include "ZelmoLib/connection/zelmo_controller.h"
#include "ZelmoPage/global_access.h"
#include "ZelmoLib/json_util.h"
#include "ZelmoLib/layout_cache/layout_bg_cache.h"
#include "fixtures/simulated_session.h"
#include "support/loopback.h"
#include "support/test_support.h"

namespace zelmo::test {

// 127.B.19.n: the layout tests (tst_layout_viewer 1-29, tst_layout_gallery 30-39).
inline QHostAddress layoutLoopback(int n) { return zelmo::test::loopbackAddress(19, n); }

struct LayoutRig : fixtures::SimulatedSession {
  boost::json::object layouts;
  bool ready = false;

  explicit LayoutRig(int n, const QString& user = fixtures::SimulatedSite::kAdmin,
                     const QString& password = fixtures::SimulatedSite::kAdminPassword)
      : LayoutRig(layoutLoopback(n), user, password) {}
  explicit LayoutRig(const QHostAddress& address, const QString& user = fixtures::SimulatedSite::kAdmin,
                     const QString& password = fixtures::SimulatedSite::kAdminPassword)
      : SimulatedSession(address) {
    if (!logIn(user, password)) return;
    const boost::json::value doc =
        test::await(conn->documents().readJsonFile(QStringLiteral("layout_list.json"))).valueOr(nullptr);
    if (const auto* o = json::asObject(doc)) layouts = *o;
    test::await(LayoutBgCache::getBgImage(conn.get(), layouts));
    ready = !layouts.empty();
  }
  QString mac() const { return json::stringOr(conn->controllerInfo(), "macaddr"); }
  void push(const char* changes) { site.sim().push(boost::json::array{"cos", json::parseObject(changes).value()}); }
};

}  // namespace zelmo::test
