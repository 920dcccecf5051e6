#pragma once
// The rig of the event history tests: the simulated site on the test's own address
// 127.B.27.N, an administrator logged in and made current, and a shown root view.
#include <QTest>

#include "ZelmoLib/connection/zelmo_controller.h"
#include "ZelmoPage/global_access.h"
#include "ZelmoLib/json_util.h"
#include "ZelmoPage/history/history_page.h"
#include "ZelmoWidget/history/history_record.h"
#include "fixtures/simulated_session.h"
#include "frame_support.h"
#include "support/loopback.h"
#include "support/test_support.h"

namespace zelmo::test {

inline QHostAddress historyAddress(int n) { return zelmo::test::loopbackAddress(27, n); }

struct HistoryRig : fixtures::SimulatedSession {
  static inline int next = 2;

  // The day the tests read: the demo's day with malformed records among the good ones (a
  // detail that is no map, a list, a target the site lacks, a short time, a cut record, a
  // record that is no list).
  // The site's clock stands at the end of today, and the simulator started serving then, so
  // that the whole day has happened and is this day alone.
  HistoryRig() : SimulatedSession(historyAddress(next++)) {
    model()["history_day"] = robustnessDay();
    model().erase("history_day_own");
    model()["time"] =
        boost::json::object{{"date", json::fromQ(QDate::currentDate().toString(Qt::ISODate))}, {"time", "23:59:00"}};
    model()["sim_start"] = json::fromQ(QDate::currentDate().toString(QStringLiteral("yyyyMMdd")) + "235900");
  }

  static boost::json::array robustnessDay() {
    static const char* const text = R"day([
      ["0002", "system", "sys_start", "", {"model": "model", "ver": "3.1.0"}, ""],
      ["0015", "system", "not_registered", "m9", {"pro_name": "Energy meter", "manu_id": "0x1A", "pro_id": "0x0203", "pro_type": "meter"}, ""],
      ["0630", "func", "schedule", "sched1", {"exec": "Office hours"}, ""],
      ["0631", "cos", "", "ac1", {"stat": "on", "mode": "cool", "sp": 24.0, "temp": 26.5, "name": "Meeting room A"}, ""],
      ["0700", "func", "changeover", "grp1", {"exec": "cool"}, ""],
      ["0745", "system", "login_fail", "", {"result": "ng_passwd"}, "guest"],
      ["0746", "system", "login", "", {}, "Admin"],
      ["0802", "op", "", "ac1", {"stat": "on", "sp": 24.0}, "Admin"],
      ["0803", "op", "", "ac2", {"sb_csp": "--", "sb_hsp": 16.5, "fanstep": "M"}, "User"],
      ["0810", "system", "find", "ac8", {"dev": "dev", "key": "ac8"}, ""],
      ["0811", "system", "connect", "ac8", {"dev": "dev"}, ""],
      ["0900", "cos", "", "v1", {"av": 12.5}, ""],
      ["0901", "cos", "", "v2", {"av": 48}, ""],
      ["0915", "error", "", "ac3", {"error": {"error": true, "U4": true}}, ""],
      ["0916", "alert", "", "al1", {"alert": {"alert": true}}, ""],
      ["0930", "func", "scene", "scen1", {"exec": "Good morning"}, ""],
      ["1010", "func", "interlock", "intl1", {"exec": "Door and lights"}, ""],
      ["1030", "cos", "", "ac4", {"notify": true, "name": "Open office east"}, ""],
      ["1031", "op", "", "ac4", {"icon": "AC1.png"}, "Admin"],
      ["1100", "func", "em_stop", "em1", {"exec": "Fire alarm 1F"}, ""],
      ["1105", "func", "em_stop_rel", "em1", {"exec": "Fire alarm 1F"}, ""],
      ["1130", "error", "", "ac3", {"error": {"U4": false, "error": false}}, ""],
      ["1131", "alert", "", "al1", {"alert": {"hi_temp": true, "alert": false}}, ""],
      ["1200", "func", "qor_calc", "", {}, ""],
      ["1201", "func", "backup", "", "backup_done", ""],
      ["1300", "system", "disconnect", "ac8", {"dev": "dev"}, ""],
      ["1400", "system", "time_sync", "", "time_sync_done", ""],
      ["1500", "maint", "filter", "ac5", "filter_sign", ""],
      ["1600", "op", "", "gone9", {"stat": "off"}, "Admin"],
      ["1700", "system", "find", "ac1", "not a map", ""],
      ["1701", "error", "", "ac7", {"error": "E1"}, ""],
      ["1702", "cos", "", "ac6", [1, 2], ""],
      ["17", "op", "", "sw1", {"stat": "on"}, "Admin"],
      ["1800", "op"],
      ["1830", "system", "logout", "", {}, "Admin"],
      "garbage"
    ])day";
    auto day = json::parse(std::string_view(text));
    return day && day->is_array() ? day->get_array() : boost::json::array{};
  }

  boost::json::object& model() { return site.sim().model().site(); }

  // A test may change the site before (names of points, records of days).
  bool start(QSize size = {1280, 720}) {
    if (!logIn()) return false;
    // The tests read their own day: the record of this log-in is not part of it.
    model()["history"] = boost::json::array{};
    root = shownRoot(size);
    return true;
  }

  // Opens the history page as the system menu does, and waits for its first day.
  HistoryPage* open() {
    auto* page = new HistoryPage;
    root->navigator()->pushRoute(page);
    settle();
    waitUntil([&] { return page->load.value() != int(HistoryPage::Load::Running); });
    settle();
    return page;
  }
};

// The rows the list shows now: "HH:mm title", in list order.
inline QStringList shownRows(HistoryPage* page) {
  QStringList rows;
  HistoryListView* list = page->listView();
  if (!list || !list->isVisible()) return rows;
  for (int i = 0; i < list->historyModel()->rowCount(); ++i) {
    const HistoryRowText& t = list->historyModel()->rowText(i);
    rows << t.time + QLatin1Char(' ') + t.title;
  }
  return rows;
}

}  // namespace zelmo::test
