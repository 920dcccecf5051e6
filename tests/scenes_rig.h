/*
 * Supplies the scene and automation tests with a fixed set of points, groups and scenes, and with
 * a connection logged in to a fake controller that serves them. The process is prepared once and
 * its folder kept; then each rig scripts the lists and the login reply before it logs in, because
 * the login needs both answers. A failed login shows only in loggedIn, which a test checks before
 * it uses the connection. Destroying the rig logs out and releases the current connection.
 */
#pragma once
// A logged-in connection to a fake controller holding one point of each kind the action
// editors offer, kept as the current connection; shared by the scene and automation tests.
// Loopback addresses 127.B.16.n (tst_scenes_editors 1-119, tst_scenes_pages 120-199,
// tst_scenes_gallery 200-219, tst_automation_pages 220-254); each executable's first two
// addresses are its discovery sockets.
#include <QHostAddress>
#include <QTemporaryDir>
#include <boost/json.hpp>
#include <memory>

#include "ZelmoLib/connection/zelmo_controller.h"
#include "ZelmoPage/global_access.h"
#include "ZelmoLib/json_util.h"
#include "ZelmoLib/link/link_config.h"
#include "ZelmoLib/timing.h"
#include "fixtures/controller_lists.h"
#include "fixtures/fake_controller.h"
#include "fixtures/scripted_rig.h"
#include "support/test_key.h"
#include "support/loopback.h"
#include "support/test_support.h"

namespace zelmo::test {

inline QHostAddress scenesLoopback(int n) { return zelmo::test::loopbackAddress(16, n); }

// The test process: a private environment, the application's key pair, discovery on the
// test's own addresses `discovery` and `discovery + 1`. The folder lives as long as the result.
inline std::unique_ptr<QTemporaryDir> prepareScenesProcess(const char* tag, int discovery) {
  // With discovery 120 the two sockets sit at 120 and 121, which leaves 122 and up for the rigs.
  return fixtures::prepareScriptedProcess(tag, scenesLoopback(discovery), scenesLoopback(discovery + 1));
}

using fixtures::jsonObject;

inline fixtures::ControllerLists scenesLists() {
  namespace bj = boost::json;
  fixtures::ControllerLists l;
  // The Ac points differ on purpose-relevant limits: ac1 cools from 18 to 32 and ac2 from 20 to
  // 30, so both accept only 20 to 30. Some capabilities are false and others missing, as F is
  // false in ac1 and absent in ac2, so both forms occur. A changed range, step or capability here
  // changes what each test using the default lists sees.
  l.points = jsonObject(R"({
    "ac1":{"name":"Meeting","type":"Ac","icon":"AC1.png","sp_cap":true,"csp_range":[18,32],"hsp_range":[10,30],
           "sp_step":1,"mode_cap":{"C":true,"H":true,"F":false,"D":true,"A":true},
           "fanstep_cap":{"S":3,"A":true,"Q":false},"rc_proh_cap":true},
    "ac2":{"name":"Hall","type":"Ac","sp_cap":true,"csp_range":[20,30],"hsp_range":[10,28],"sp_step":1,
           "mode_cap":{"C":true},"fanstep_cap":{"S":2,"A":false,"Q":false},"rc_proh_cap":true},
    "acs":{"name":"Single prohibition","type":"Ac","sp_cap":true,"csp_range":[18,32],"hsp_range":[16,30],
           "sp_step":0.5,"mode_cap":{"C":true},"fanstep_cap":{"S":2},"rc_proh_cap":true,"rc_sproh":true},
    "acir":{"name":"Remote","type":"Ac","ir":true,"sp_cap":true,"csp_range":[18,32],"hsp_range":[16,30],
            "sp_step":0.5,"mode_cap":{"C":true},"fanstep_cap":{"S":3,"A":true}},
    "hrv1":{"name":"Ventilation","type":"Hrv","vmode_cap":{"A":true,"HX":true,"S":false},
            "vamount_cap":{"L":true,"M":true,"H":false},"rc_proh_cap":true},
    "sw1":{"name":"Lights","type":"Switch","icon":"Light1.png"},
    "lv1":{"name":"Dimmer","type":"Level","unit":"%"},
    "ls1":{"name":"Dimmer switch","type":"LevelSw","unit":"%"},
    "rgb1":{"name":"Colour","type":"Rgbw"},
    "sh1":{"name":"Shutter","type":"Shutter"},
    "lk1":{"name":"Door","type":"Lock"},
    "dh1":{"name":"Dehumidifier","type":"Dehumi","hum_range":[30,70],"sp_step":5,"unit":"%",
           "fanstep_cap":{"S":2,"A":true}},
    "ch1":{"name":"Chiller","type":"Chiller","sp_cap":true,"csp_range":[5,15],"hsp_range":[30,55],"sp_step":1,
           "mode_cap":{"C":true,"H":true}},
    "apu1":{"name":"Purifier","type":"Apu","apu_mode_cap":{"MA":true,"AA":true},"fanstep_cap":{"S":3,"Q":true}},
    "t1":{"name":"Outdoor","type":"Value","unit":"DEG"}
  })");
  // The group joins the two units with unequal limits: heating overlaps from 10 to 28, and C is
  // the one mode both have.
  l.groups = jsonObject(R"({"g1":{"name":"Floor","mp":["ac1","ac2"]}})");
  // The owners cover three cases against the login id 7 set by ScenesRig: Admin, the account
  // itself and another account, 8. The action of scen1 also names "gone", an id that the points do
  // not hold.
  l.scenes = jsonObject(R"({"scen1":{"name":"Morning","icon":"Wakeup.png","owner":"Admin",
                               "action":{"sw1":{"stat":"on","notify":true},"gone":{"stat":"off"}}},
                      "scen2":{"name":"Mine","icon":"Nope.png","owner":"7","action":{"lk1":{"lock":"close"}}},
                      "scen3":{"name":"Theirs","icon":"Night.png","owner":"8","action":{"sh1":{"shutter":"open"}}}})");
  return l;
}

// The fake controller and the current connection, logged in.
struct ScenesRig {
  // Declared before conn, so the rig's reference to the connection is released before the
  // controller is destroyed.
  fixtures::FakeController ctrl;
  std::shared_ptr<ZelmoController> conn;

  // The lists default to scenesLists, and a test may pass its own; they are served before the
  // login. The constructor returns normally even when the login fails.
  explicit ScenesRig(int n, const QString& accountClass = QStringLiteral("Admin"), boost::json::object auth = {},
                     fixtures::ControllerLists lists = scenesLists())
      : ctrl(scenesLoopback(n)) {
    namespace bj = boost::json;
    // The address number is also the last MAC byte, so rigs at different addresses have different
    // MACs: 122 gives 7a.
    ctrl.identity().mac = QStringLiteral("02:00:00:10:00:%1").arg(n, 2, 16, QChar('0'));
    fixtures::serveLists(ctrl, lists);
    bj::object reply = fixtures::loginReply(ctrl, accountClass);
    // Matches the owner of scen2, which makes that scene the account's own; a change here must be
    // made there too.
    reply["id"] = "7";
    // Replaces the whole functions object of the standard reply, so a feature not named here is
    // missing, not false.
    reply["functions"] = bj::object{{"group", true},     {"scene", true},   {"setback", true},    {"rc_proh", true},
                                    {"interlock", true}, {"em_stop", true}, {"change_over", true}};
    // An empty auth keeps what loginReply supplied, so a test cannot use an empty object to take
    // the permissions away.
    if (!auth.empty()) reply["auth"] = auth;
    ctrl.script().on("login", fixtures::Steps{fixtures::Step::reply(bj::array{"login", reply})});
    loggedIn = fixtures::logInCurrent(ctrl, conn, QStringLiteral("Scenes-Passw0rd!"));
  }
  ~ScenesRig() {
    // conn can still be null here when the login did not get far enough to fill it.
    if (conn) conn->logout();
    if (rsys().current() == conn.get()) rsys().setCurrent(nullptr);
  }
  // The payload texts of the frames received under `word` (and `sub`).
  QStringList payloads(const QString& word) const {
    // Matches the word alone and goes through all frames since the rig was built, so a later call
    // repeats the earlier ones; a test that wants only new frames compares with the previous
    // count.
    QStringList out;
    for (const auto& r : ctrl.received())
      if (r.word() == word) out << r.payloadText;
    return out;
  }
  // This initial value is set before the constructor's body runs, so the login result assigned
  // there is kept.
  bool loggedIn = false;
};

}  // namespace zelmo::test
