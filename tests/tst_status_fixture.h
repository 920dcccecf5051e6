/*
 * Drives a controller object from JSON text with no login over a link: the account is set on
 * construction, then points, groups, scenes and pushes go straight to its handlers. States come
 * back as JSON text, so one string comparison covers values, missing keys and key order. Hand over
 * the points before the groups, because a group's state is worked out from the points held.
 */
#pragma once
// A connection object with a given login, and JSON helpers for the status model tests.
#include <QString>
#include <QTest>
#include <boost/json.hpp>
#include <memory>

#include "ZelmoLib/json_util.h"
#include "ZelmoLib/status/group_status.h"
#include "ZelmoLib/status/point_status.h"
#include "ZelmoLib/status/rt_energy_status.h"
#include "ZelmoLib/status/site_status.h"
#include "ZelmoLib/status/unit_status.h"
#include "ZelmoLib/api/api_impl.h"
#include "ZelmoLib/api/model_reads.h"
#include "ZelmoLib/api/account_info.h"
#include "ZelmoLib/connection/zelmo_controller.h"
#include "ZelmoLib/settings/local_settings.h"
#include "support/test_json.h"

namespace zelmo::test {

inline QString jtext(const boost::json::value& v) { return QString::fromStdString(json::write(v)); }
inline QString jtext(const boost::json::object& o) { return jtext(boost::json::value(o)); }
inline QString jtext(const StateMap& m) { return jtext(*m); }

// A logged-in connection; sendSync fails every request until the connection states exist.
struct Connection {
  LogoutReason reason;
  DateTimeInfo clock;
  LocalSettings preferences;
  // Stays after the three objects its constructor is given, because members are initialised in the
  // order of their declaration.
  ZelmoController ctrl{ZelmoController::Identity{}, reason, clock, preferences};

  // The account is in place before a list arrives, as a group's capability sets depend on the
  // account's class.
  explicit Connection(const QString& loginReply = QStringLiteral(R"({"class":"Admin","id":"admin"})")) {
    ApiImpl::of(ctrl).account().setAccountInfo(test::jsonObject(loginReply));
  }
  void points(const QString& map) { ctrl.createPointList(test::jsonValue(map)); }
  void groups(const QString& map) { ctrl.handleGroupData(boost::json::array{"get_groups", test::jsonValue(map)}); }
  void scenes(const QString& map) { ctrl.handleSceneData(boost::json::array{"get_scenes", test::jsonValue(map)}); }
  void push(const QString& payload) { ctrl.cos(test::jsonValue(payload)); }
  QString state(const QString& point) { return jtext(ctrl.model().getPointStatusProvider(point)->state()); }
  QString info(const QString& point) { return jtext(*ctrl.model().pointData(point)); }
  QString groupState(const QString& group) { return jtext(ctrl.model().getGroupStatusProvider(group)->state()); }
};

}  // namespace zelmo::test
