#pragma once
// A site of units in every run state, with today's event records that set them in every way,
// served by the scripted controller; shared by the "what runs and why" page and its gallery.
#include <QDate>
#include <QHostAddress>
#include <boost/json.hpp>

#include "ZelmoLib/json_util.h"
#include "fixtures/scripted_rig.h"
#include "support/loopback.h"

namespace zelmo::test {

// 127.B.237.n: tst_unit_activity_page 1-59, tst_unit_activity_gallery 60-79, tst_unit_activity 80-82.
inline QHostAddress unitActivityLoopback(int n) { return loopbackAddress(237, n); }

inline fixtures::ControllerLists unitActivityLists() {
  namespace bj = boost::json;
  auto o = [](const char* text) { return json::parseObject(text).value(); };
  fixtures::ControllerLists l;
  l.points = bj::object{
      {"ac1", o(R"({"name":"Meeting room A","type":"Ac","icon":"AC1.png","stat":"on","mode":"H","actual_mode":"H",
                  "sp_cap":true,"csp":25.0,"hsp":21.0,"temp":19.5,"comm_stat":true})")},
      {"ac2", o(R"({"name":"Meeting room B","type":"Ac","icon":"AC2.png","stat":"on","mode":"C","actual_mode":"C",
                  "sp_cap":true,"csp":24.0,"hsp":20.0,"temp":25.5,"comm_stat":true})")},
      {"ac3", o(R"({"name":"Reception","type":"Ac","icon":"AC3.png","stat":"on","mode":"A","actual_mode":"F",
                  "sp_cap":true,"csp":25.0,"hsp":21.0,"temp":22.0,"comm_stat":true})")},
      {"ac4", o(R"({"name":"Office north","type":"Ac","icon":"AC4.png","stat":"off","mode":"H","actual_mode":"H",
                  "sp_cap":true,"csp":25.0,"hsp":21.0,"temp":17.0,"comm_stat":true})")},
      {"ac5", o(R"({"name":"Server room","type":"Ac","icon":"AC5.png","stat":"on","mode":"C","sp_cap":true,"csp":22.0,
                  "temp":23.0,"comm_stat":false})")},
      {"hrv1", o(R"({"name":"Fresh air, floor 1","type":"Hrv","icon":"Hrv.png","stat":"on","vmode":"A",
                   "comm_stat":true})")},
      {"ch1", o(R"({"name":"Chiller plant","type":"Chiller","icon":"AC8.png","stat":"on","mode":"C",
                  "actual_mode":"C","sp_cap":true,"csp":7.0,"hsp":40.0,"wtemp":7.5,"comm_stat":true})")},
      {"ac6",
       o(R"({"name":"Lobby","type":"Ac","icon":"AC6.png","stat":"on","mode":"A","sp_cap":true,"csp":26.0,"hsp":20.0,
                  "temp":21.5,"comm_stat":true})")},
      {"t1", o(R"({"name":"Outdoor","type":"Value","av":4.5,"usage":"temp","unit":"DEG","comm_stat":true})")},
  };
  l.groups = bj::object{{"g1", o(R"({"name":"Floor 1","mp":["ac1","hrv1"]})")}};
  l.scenes = bj::object{
      {"s1", o(R"({"name":"Welcome","icon":"Wakeup.png","owner":"Admin","action":{"ac3":{"stat":"on","mode":"A"}}})")}};
  return l;
}

// Today's records, each run's with the units it set: the changeover "1F changeover" set the
// server room to cool at 07:00, the schedule of floor 1 at 08:00, a scene at 08:30, an
// operation at 09:12, an interlock at 10:05, the chiller changed at 11:40 with no record of
// who, the lobby switched on at 07:55 by the account "User".
inline boost::json::array unitActivityDay(QDate day = QDate::currentDate()) {
  const QString d = day.toString(QStringLiteral("yyyyMMdd"));
  const QString text =
      QStringLiteral(
          R"([["DAY0700","func","changeover","co1",{"exec":"cool","set":{"ac5":{"mode":"C"}}},""],)"
          R"(["DAY0755","op","","ac6",{"stat":"on"},"User"],)"
          R"(["DAY0800","func","schedule","p1",{"exec":"Office hours","set":{"ac1":{"stat":"on"},"hrv1":{"stat":"on"}}},""],)"
          R"(["DAY0830","func","scene","s1",{"exec":"Welcome","set":{"ac3":{"stat":"on","mode":"A"}}},"Admin"],)"
          R"(["DAY0912","op","","ac2",{"stat":"on","mode":"C"},"Admin"],)"
          R"(["DAY1005","func","interlock","i1",{"exec":"Window open","set":{"ac4":{"stat":"off"}}},""],)"
          R"(["DAY1140","cos","","ch1",{"stat":"on"}],)"
          R"(["DAY1200","cos","","t1",{"av":4.5}]])")
          .replace(QStringLiteral("DAY"), d);
  return json::parse(text)->get_array();
}

// A scripted controller with the site, the history and the programs, logged in as an
// administrator.
struct UnitActivityRig : fixtures::ScriptedRig {
  explicit UnitActivityRig(const QHostAddress& at, QSize size = {1280, 720}) : ScriptedRig(at) {
    namespace bj = boost::json;
    serve(unitActivityLists(), bj::object{{"group", true},
                                          {"scene", true},
                                          {"history", true},
                                          {"schedule", true},
                                          {"interlock", true},
                                          {"change_over", true}});
    answer("data", "get_history", unitActivityDay());
    answer("changeover", "get_groups",
           json::parseObject(R"({"co1":{"name":"1F changeover","enable":true,"points":["ac5"]}})").value());
    loggedIn = logIn(QStringLiteral("Units-Passw0rd!"), size);
  }
  bool loggedIn = false;
};

}  // namespace zelmo::test
