#pragma once
// A logged-in connection to a fake controller holding one point of each operated type, a
// group and two scenes, kept as the current connection; shared by the equipment tests.
#include <QHostAddress>
#include <boost/json.hpp>
#include <memory>

#include "ZelmoLib/connection/zelmo_controller.h"
#include "ZelmoLib/equipment/pending_sends.h"
#include "ZelmoPage/global_access.h"
#include "ZelmoLib/json_util.h"
#include "fixtures/controller_lists.h"
#include "fixtures/fake_controller.h"
#include "fixtures/scripted_rig.h"
#include "support/loopback.h"
#include "support/test_support.h"

namespace zelmo::test {

// 127.B.14.n: the equipment tests (tst_equip_pages 1-29, tst_equip_gallery 30-39, tst_atspi_reading 60-62).
inline QHostAddress equipLoopback(int n) { return zelmo::test::loopbackAddress(14, n); }
// 127.B.52.n: the operation outcome and layout tests of tst_equip_pages.
inline QHostAddress operationLoopback(int n) { return zelmo::test::loopbackAddress(52, n); }
// 127.B.62.n: the group send tables of tst_equip_pages.
inline QHostAddress tableLoopback(int n) { return zelmo::test::loopbackAddress(62, n); }

inline fixtures::ControllerLists equipLists() {
  namespace bj = boost::json;
  fixtures::ControllerLists l;
  auto o = [](const char* text) { return json::parseObject(text).value(); };
  l.points = bj::object{
      {"a1", o(R"({"name":"Meeting room","type":"Ac","icon":"","stat":"off","mode":"C","actual_mode":"C",
                 "sp_cap":true,"csp":24.0,"hsp":20.0,"csp_range":[16,32],"hsp_range":[16,30],"sp_step":0.5,
                 "temp":25.5,"mode_cap":{"C":true,"H":true,"F":true,"D":true,"A":true},"fanstep":"L",
                 "fanstep_cap":{"S":3},"flap":2,"flap_cap":{"D":5,"S":true,"A":true},"off_timer":false,
                 "filter":"on"})")},
      {"u1", o(R"({"name":"Air cleaner","type":"Apu","stat":"on","apu_mode":"MA","fanstep":"M",
                 "apu_mode_cap":{"MA":true,"AA":true},"fanstep_cap":{"S":3},"off_timer":"off"})")},
      {"l1", o(R"({"name":"Door","type":"Lock","lock":"open"})")},
      {"v1", o(R"({"name":"Dimmer","type":"Level","av":0,"limit":[0,100],"unit":"%"})")},
      {"r1", o(R"({"name":"Freezer","type":"Refrige","stat":"on","mode":"H","sp_cap":true,"csp":-20.0,
                 "csp_range":[-30,-10],"op_cap":true,"defrost":"off"})")},
      {"t1", o(R"({"name":"Outdoor","type":"Value","av":12.5,"usage":"temp","unit":"DEG"})")},
  };
  l.groups = bj::object{{"g1", o(R"({"name":"Floor 1","mp":["a1","u1","r1"],"temp_targ":"t1"})")},
                        {"g2", o(R"({"name":"Ghost","mp":["zz"]})")}};
  l.scenes = bj::object{{"s1", o(R"({"name":"Morning","icon":"Wakeup.png","owner":"Admin","action":{}})")},
                        {"s2", o(R"({"name":"Night","icon":"Night.png","owner":"Admin","action":{}})")}};
  return l;
}

// The fake controller and the current connection, logged in.
struct EquipRig {
  fixtures::FakeController ctrl;
  std::shared_ptr<ZelmoController> conn;

  explicit EquipRig(int n, const QString& accountClass = QStringLiteral("Admin"), boost::json::object auth = {})
      : EquipRig(equipLoopback(n), QStringLiteral("02:00:00:0e:00:%1").arg(n, 2, 16, QChar('0')), accountClass,
                 std::move(auth)) {}
  EquipRig(const QHostAddress& address, const QString& mac, const QString& accountClass = QStringLiteral("Admin"),
           boost::json::object auth = {}, const fixtures::ControllerLists& lists = equipLists())
      : ctrl(address) {
    namespace bj = boost::json;
    ctrl.identity().mac = mac;
    fixtures::serveLists(ctrl, lists);
    bj::object reply = fixtures::loginReply(ctrl, accountClass);
    if (!auth.empty()) reply["auth"] = auth;
    reply["favorite"] =
        bj::object{{"device", bj::array{"u1", "a1"}}, {"group", bj::array{"g1"}}, {"scene", bj::array{"s2", "s1"}}};
    ctrl.script().on("login", fixtures::Steps{fixtures::Step::reply(bj::array{"login", reply})});
    ctrl.script().on("op", fixtures::Steps{fixtures::Script::ok("op")});
    ctrl.script().on(
        "scene", "exec",
        fixtures::Steps{fixtures::Step::reply(bj::array{"scene", bj::array{"exec", bj::object{{"result", "OK"}}}})});
    ctrl.script().on("set_favorite", fixtures::Steps{fixtures::Script::ok("set_favorite")});
    loggedIn = fixtures::logInCurrent(ctrl, conn, QStringLiteral("Equip-Passw0rd!"));
  }
  ~EquipRig() {
    if (conn) conn->logout();
    if (rsys().current() == conn.get()) rsys().setCurrent(nullptr);
  }
  // The "op" frames received, as payload texts.
  QStringList ops() const {
    QStringList out;
    for (const auto& r : ctrl.received())
      if (r.word() == QLatin1String("op")) out << r.payloadText;
    return out;
  }
  void push(const char* changes) { ctrl.push(boost::json::array{"cos", json::parseObject(changes).value()}); }
  // Every operation the debounce held has gone out and reached the controller: none is
  // pending, and a frame sent after them on the same link has arrived (frames arrive in order).
  // What `ops()` holds then is all there is.
  bool opsDelivered() {
    if (PendingSends::of(*conn).pendingCount() != 0) return false;
    const int before = ctrl.count(QStringLiteral("marker"));
    conn->send(boost::json::array{"marker"});
    return ctrl.waitForReceived(QStringLiteral("marker"), before + 1);
  }
  bool loggedIn = false;
};

}  // namespace zelmo::test
