#pragma once
// Shared set-up of the shell tests: a private environment, discovery and controllers on
// the test's own loopback addresses (127.B.12.N), short pauses between connection attempts
// (a case that waits for a time-out shortens it itself), and controllers
// that answer everything a login loads.
#include <QAbstractButton>
#include <QLineEdit>
#include <QTest>
#include <boost/json.hpp>
#include <chrono>
#include <memory>

#include "ZelmoPage/global_access.h"
#include "ZelmoLib/json_util.h"
#include "ZelmoLib/link/link_config.h"
#include "ZelmoLib/timing.h"
#include "ZelmoWidget/kit/text_input.h"
#include "fixtures/controller_entry.h"
#include "fixtures/controller_lists.h"
#include "fixtures/fake_controller.h"
#include "frame_support.h"
#include "support/test_key.h"
#include "support/loopback.h"
#include "support/test_support.h"

namespace zelmo::test {

inline QHostAddress shellLoopback(int n) { return zelmo::test::loopbackAddress(12, n); }

// Discovery binds to 127.B.12.1; `discoveryTarget` is where requests go.
inline std::unique_ptr<QTemporaryDir> shellEnvironment(const QString& tag, int discoveryTarget = 2) {
  using namespace std::chrono_literals;
  auto env = isolateEnvironment(tag);
  // The QR scanner page loads nothing from outside: its address is a closed loopback port.
  qputenv("ZELMO_QR_SCANNER_URL",
          QStringLiteral("http://%1:9/QRscan/").arg(zelmo::test::loopbackHost(12, 99)).toUtf8());
  auto& config = LinkConfig::current();
  config.discoveryAddress = shellLoopback(1);
  config.broadcastTarget = shellLoopback(discoveryTarget).toString();
  auto& t = Timing::current();
  t.addressRefresh = 20ms;
  t.discoveryWindow = 2000ms;  // answers come through a busy event loop
  t.reconnectShort = 20ms;
  t.reconnectMedium = 20ms;
  t.reconnectLong = 20ms;
  return env;
}

inline void loadSettings() {
  if (!rsys().localSettings.initialized) QVERIFY(test::await(rsys().load()));
  if (rsys().localSettings.privateKey.isEmpty()) {
    rsys().localSettings.privateKey = test::testPrivateKeyPem();
  }
}

// A controller that serves the lists, the favourites, the air-quality rooms and a layout
// document.
inline void serveLogin(fixtures::FakeController& ctrl, boost::json::object layouts = {}) {
  namespace bj = boost::json;
  using fixtures::Step;
  fixtures::serveLists(ctrl, fixtures::ControllerLists::sample());
  ctrl.script().on(
      "get_favorite",
      fixtures::Steps{Step::reply(
          {"get_favorite", bj::object{{"device", bj::array{}}, {"group", bj::array{}}, {"scene", bj::array{}}}})});
  ctrl.script().on("read_json", [layouts](const fixtures::Received& r) {
    const auto* p = r.payload() ? r.payload()->if_object() : nullptr;
    const QString name = p ? json::stringOr(*p, "name") : QString();
    if (name == QLatin1String("layout_list.json"))
      return fixtures::Steps{Step::reply({"read_json", bj::object{{"result", "OK"}, {"data", layouts}}})};
    return fixtures::Steps{Step::reply({"read_json", bj::object{{"result", "NG"}}})};
  });
}

// The stored entry of a fake controller.
// Clears every stored controller and the selection.
inline void forgetControllers() {
  for (const auto& [mac, name] : rsys().controllerList()) test::await(rsys().deleteController(mac));
}

// The text field of the text input named `name` on `page`; none when it has none.
inline QLineEdit* field(QWidget* page, const char* name) {
  auto* input = page->findChild<ZelmoTextInput*>(name);
  return input ? input->editor() : nullptr;
}

// Waits until the top page is a `P`.
template <class P>
P* waitForPage(RootView* root, int timeoutMs = 8000) {
  P* page = nullptr;
  [&] { QTRY_VERIFY_WITH_TIMEOUT((page = topPage<P>(root)) != nullptr, timeoutMs); }();
  settle();
  return page;
}

}  // namespace zelmo::test
