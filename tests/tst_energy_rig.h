#pragma once
// A fake controller logged in as the current connection of `rsys`, with a point list and
// the data features, for the trend and energy loaders; the preferences live in a temporary
// folder with the fake's controller selected.
#include <QTest>
#include <memory>

#include "ZelmoLib/connection/zelmo_controller.h"
#include "ZelmoLib/global_access.h"
#include "ZelmoLib/json_util.h"
#include "ZelmoLib/link/link_config.h"
#include "ZelmoLib/timing.h"
#include "fixtures/fake_controller.h"
#include "support/loopback.h"
#include "support/test_support.h"

namespace zelmo::test {

namespace bj = boost::json;

// 127.B.11.n: tst_trend_data uses 1-19, tst_energy_data 20-39.
inline QHostAddress energyLoopback(int n) { return zelmo::test::loopbackAddress(11, n); }

// Every "data" request recorded, as JSON text of its message.
class DataRig {
 public:
  // `discovery`: an address of the test's range nobody answers on.
  bool start(int address, int discovery, const char* pointList, bool features = true) {
    using namespace std::chrono_literals;
    m_env = isolateEnvironment(QStringLiteral("energy-data"));
    if (!await(rsys().localSettings.init())) return false;
    auto& config = LinkConfig::current();
    config.discoveryAddress = energyLoopback(discovery);
    config.broadcastTarget = energyLoopback(discovery + 1).toString();
    // Pacing only; the time-outs stay the product's.
    Timing::current().addressRefresh = 30ms;

    ctrl = std::make_unique<fixtures::FakeController>(energyLoopback(address));
    ctrl->identity().mac = QStringLiteral("02:00:00:0b:00:%1").arg(address, 2, 10, QLatin1Char('0'));
    bj::object login = ctrl->loginOk();
    login["result"] = "OK";
    login["class"] = "Admin";
    login["id"] = "acc1";
    login["auth"] = bj::object{};
    login["temp_unit"] = "C";
    login["functions"] =
        features ? bj::object{{"trend_graph", true}, {"energy_graph", true}} : bj::object{};
    ctrl->script().on("login", fixtures::Steps{fixtures::Step::reply(bj::array{"login", login})});
    const bj::object points = json::parseObject(pointList).value_or(bj::object{});
    ctrl->script().on("mplist", fixtures::Steps{fixtures::Step::reply(bj::array{"mplist", points})});
    ctrl->script().on("group", "get_groups",
                      fixtures::Steps{fixtures::Step::reply(bj::array{"group", bj::array{"get_groups", bj::object{}}})});
    ctrl->script().on("scene", "get_scenes",
                      fixtures::Steps{fixtures::Step::reply(bj::array{"scene", bj::array{"get_scenes", bj::object{}}})});
    if (!ctrl->listen()) return false;

    await(rsys().localSettings.updateControllerInfo(
        bj::object{{"macaddr", json::fromQ(ctrl->identity().mac)}, {"name", "fake"}}));
    if (!await(rsys().localSettings.loadControllerSettings())) return false;

    ZelmoController::Identity id;
    id.model = QStringLiteral("alder");
    id.macaddr = ctrl->identity().mac;
    id.ipaddr = ctrl->ip();
    conn = std::make_shared<ZelmoController>(id, rsys().logoutReason, rsys().dateTimeInfo);
    if (!await(conn->login(QStringLiteral("user1"), QStringLiteral("Rig-Passw0rd")))) return false;
    rsys().setCurrent(conn);
    return true;
  }

  void stop() {
    rsys().setCurrent(nullptr);
    if (conn) conn->logout();
    conn.reset();
    ctrl.reset();
  }

  // The "data" messages received since the last call, each as JSON text.
  QStringList takeData() {
    QStringList out;
    for (const auto& r : ctrl->received())
      if (r.word() == QLatin1String("data")) out << json::writeQ(r.message);
    ctrl->clearReceived();
    return out;
  }

  QString settingsFile() const { return m_env->filePath(QStringLiteral("settings.ini")); }

  std::unique_ptr<fixtures::FakeController> ctrl;
  std::shared_ptr<ZelmoController> conn;

 private:
  std::unique_ptr<QTemporaryDir> m_env;
};

// Waits until `holder`'s load is no longer loading (or the time is up).
template <class Holder, class State>
bool waitSettled(const Holder& holder, State loading, int timeoutMs = 5000) {
  return QTest::qWaitFor([&] { return holder.value().state != loading && holder.value().generation > 0; }, timeoutMs);
}

}  // namespace zelmo::test
