#pragma once
// The chart pages' tests: a fake controller logged in as the current connection of `rsys`
// with the real-time energy, trend and meter features, on 127.B.15.n (tst_chartpages_viewer
// 1-19, tst_chartpages_trend 20-39, tst_chartpages_energy 40-59, tst_chartpages_gallery
// 60-79); preferences and downloads in a temporary folder; the word table loaded.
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

inline QHostAddress chartPagesLoopback(int n) { return zelmo::test::loopbackAddress(15, n); }

inline bj::object jsonObject(const char* text) {
  auto o = json::parseObject(text);
  if (!o) qFatal("bad JSON object in test: %s", text);
  return std::move(*o);
}

class ChartPagesRig {
 public:
  // `discovery`: an address of the test's range nobody answers on.
  bool start(int address, int discovery, const char* pointList) {
    using namespace std::chrono_literals;
    m_env = isolateEnvironment(QStringLiteral("chart-pages"));
    qputenv("ZELMO_DOWNLOADS_DIR", m_env->filePath(QStringLiteral("downloads")).toUtf8());
    if (!await(rsys().load())) return false;
    auto& config = LinkConfig::current();
    config.discoveryAddress = chartPagesLoopback(discovery);
    config.broadcastTarget = chartPagesLoopback(discovery + 1).toString();
    // Pacing only: the discovery before a connection and the pauses between attempts. The
    // time-outs stay the product's; a test shortens one around the step that waits for it.
    auto& t = Timing::current();
    t.addressRefresh = 30ms;
    t.reconnectShort = 30ms;
    t.reconnectMedium = 30ms;
    t.reconnectLong = 30ms;

    ctrl = std::make_unique<fixtures::FakeController>(chartPagesLoopback(address));
    ctrl->identity().mac = QStringLiteral("02:00:00:0f:00:%1").arg(address, 2, 10, QLatin1Char('0'));
    bj::object login = ctrl->loginOk();
    login["result"] = "OK";
    login["class"] = "Admin";
    login["id"] = "acc1";
    login["auth"] = bj::object{};
    login["temp_unit"] = "C";
    login["functions"] = bj::object{{"trend_graph", true}, {"energy_graph", true}, {"rt_energy", true}};
    ctrl->script().on("login", fixtures::Steps{fixtures::Step::reply(bj::array{"login", login})});
    ctrl->script().on("mplist", fixtures::Steps{fixtures::Step::reply(bj::array{"mplist", jsonObject(pointList)})});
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

  // Answers ["data", [sub, ...]] with {"result": "OK", "data": data} from now on.
  void answerData(const char* sub, const bj::object& data) {
    ctrl->script().remove("data", sub);
    ctrl->script().on("data", sub,
                      fixtures::Steps{fixtures::Step::reply(bj::array{
                          "data", bj::array{sub, bj::object{{"result", "OK"}, {"data", data}}}})});
  }

  // The messages of `word` received since the last call, each as JSON text.
  QStringList take(const QString& word) {
    QStringList out;
    for (const auto& r : ctrl->received())
      if (r.word() == word) out << json::writeQ(r.message);
    return out;
  }

  QString downloads() const { return m_env->filePath(QStringLiteral("downloads")); }

  std::unique_ptr<fixtures::FakeController> ctrl;
  std::shared_ptr<ZelmoController> conn;

 private:
  std::unique_ptr<QTemporaryDir> m_env;
};

}  // namespace zelmo::test
