// The demo site's physics, as an operator who watches it for days would check it: every past
// night cools as last night did, rooms move at a building's pace, a unit heats only a room
// below its set point, CO2 falls back to outdoor air in empty rooms, no water flows through a
// closed valve, and the history clears only what it raised and names who ran each scene
// (addresses 127.B.124.N).
#include "support/test_main.h"
#include <QDate>
#include <QDateTime>
#include <QTest>
#include <QTemporaryDir>
#include <cmath>
#include <map>

#include "ZelmoLib/commands/billing_commands.h"
#include "ZelmoLib/connection/zelmo_controller.h"
#include "ZelmoLib/json_util.h"
#include "fixtures/clocked_site.h"
#include "sim/areas/msm.h"
#include "support/loopback.h"
#include "support/test_json.h"
#include "support/test_support.h"

namespace tst_sim_physics {

using namespace zelmo;
using fixtures::SimulatedSite;
namespace bj = boost::json;

namespace {

QHostAddress address(int n) { return zelmo::test::loopbackAddress(124, n); }
int g_next = 2;

// The demo as `zelmo-sim` serves it (starting as its made-up days leave it), or as its file has it.
std::optional<bj::object> demo(bool madeUp = true) {
  auto site = sim::Simulator::demoSite();
  if (madeUp) (*site)["made_up_start"] = true;
  return site;
}

// A site served at `start` on its clock, with a connection logged in.
struct Site : fixtures::ClockedSite {
  explicit Site(const QDateTime& start, std::optional<bj::object> content = demo())
      : ClockedSite(address(g_next++), start, std::move(content)) {}
  bj::object& point(const char* id) { return model().at("points").at(id).as_object(); }
  // The trend of one point's attribute from `from` to `to`: slot start -> value (null slots left out).
  // `with` names another point asked in the same request, as the trend graph asks several.
  std::map<QDateTime, double> trend(const char* id, const char* attr, const QDateTime& from, const QDateTime& to,
                                    const char* with = nullptr) {
    bj::array points{bj::value(bj::array{id, attr})};
    if (with) points.push_back(bj::array{with, "non"});
    const bj::value reply = ask("data", "get_trend",
                                bj::object{{"fy", from.date().year()},
                                           {"fm", from.date().month()},
                                           {"fd", from.date().day()},
                                           {"fh", from.time().hour()},
                                           {"fmin", from.time().minute()},
                                           {"ty", to.date().year()},
                                           {"tm", to.date().month()},
                                           {"td", to.date().day()},
                                           {"th", to.time().hour()},
                                           {"tmin", to.time().minute()},
                                           {"points", std::move(points)}});
    std::map<QDateTime, double> out;
    const auto* data = reply.is_object() ? json::getObject(reply.get_object(), "data") : nullptr;
    const auto* byPoint = data ? json::getObject(*data, id) : nullptr;
    const auto* series = byPoint ? json::getArray(*byPoint, attr) : nullptr;
    if (series)
      for (const auto& s : *series)
        if (const auto* slot = s.if_array(); slot && slot->size() == 2)
          if (const auto v = json::asNumber((*slot)[1]))
            out[QDateTime::fromString(json::asString((*slot)[0]).value_or(QString()), QStringLiteral("yyyyMMddHHmm"))] =
                *v;
    return out;
  }
};

QString text(const bj::value& v) { return json::asString(v).value_or(json::writeQ(v)); }

// Whether a record's flags ({"alert": {...}} or {"error": {...}}) are all cleared.
std::optional<bool> raises(const bj::array& record) {
  const auto* detail = record.size() == 6 ? record[4].if_object() : nullptr;
  const auto* flags = detail ? json::getObject(*detail, text(record[1]) == "alert" ? "alert" : "error") : nullptr;
  if (!flags || flags->empty()) return std::nullopt;
  bool any = false;
  for (const auto& [k, f] : *flags) any = any || (f.is_bool() && f.get_bool());
  return any;
}

// The Ac units of the demo that follow the building (not the air-quality room's own course).
QStringList roomUnits(const bj::object& points) {
  QStringList out;
  for (const auto& [id, v] : points)
    if (const auto* p = v.if_object(); p && json::stringOr(*p, "type") == "Ac" && !p->contains("drift"))
      out << json::toQ(id);
  return out;
}

}  // namespace

class TstSimPhysics : public QObject {
  Q_OBJECT
 private Q_SLOTS:
  void initTestCase();
  void nightsCoolOnEveryPastDay_data();
  void nightsCoolOnEveryPastDay();
  void roomsMoveAtABuildingsPace();
  void aSecondSiteReadsTheMetersItWouldWorkOut();
  void heatingNeverWarmsARoomAboveItsSetPoint_data();
  void heatingNeverWarmsARoomAboveItsSetPoint();
  void co2FallsTowardsOutdoorAirInEmptyRooms_data();
  void co2FallsTowardsOutdoorAirInEmptyRooms();
  void oneSensorHasOneHistory();
  void idleRoomsGoWithTheOutdoors();
  void theChillerRestsOutsideOfficeHours();
  void theChillerFollowsTheUnitsItServes_data();
  void theChillerFollowsTheUnitsItServes();
  void managerSitesKeepOfficeHours();
  void aUnitInFanModeBooksFanEnergy_data();
  void aUnitInFanModeBooksFanEnergy();
  void noWaterFlowsThroughAClosedValve();
  void everyClearedAlertWasRaised_data();
  void everyClearedAlertWasRaised();
  void everySceneRunNamesItsOperator_data();
  void everySceneRunNamesItsOperator();

 private:
  std::unique_ptr<QTemporaryDir> m_env;
};

void TstSimPhysics::initTestCase() { m_env = SimulatedSite::prepareProcess(QStringLiteral("sim-physics"), address(1)); }

// A site of a definition that a site of this program was made of before takes the made-up
// meter figures from it: they are the ones it would have worked out itself, as a site of another
// definition (one key apart, which no figure reads) shows.
void TstSimPhysics::aSecondSiteReadsTheMetersItWouldWorkOut() {
  const QDateTime start(QDate(2026, 12, 17), QTime(10, 30));
  Site first(start);
  Site again(start);
  auto other = demo();
  (*other)["unread"] = true;
  Site apart(start, other);
  int meters = 0;
  for (const auto& [id, v] : again.model().at("points").as_object()) {
    const auto* p = v.if_object();
    if (!p || !p->contains("meter")) continue;
    ++meters;
    const auto& fresh = apart.model().at("points").at(id).as_object();
    QCOMPARE(json::writeQ(p->at("meter")), json::writeQ(fresh.at("meter")));
    QCOMPARE(json::writeQ(p->at("meter")), json::writeQ(first.model().at("points").at(id).at("meter")));
  }
  QVERIFY(meters >= 4);
}

void TstSimPhysics::nightsCoolOnEveryPastDay_data() {
  QTest::addColumn<QDateTime>("start");
  // Thursday 17 December 2026: the nights of Tuesday, Wednesday and Thursday follow working
  // days on which the program cooled the first floor.
  QTest::newRow("Thursday evening") << QDateTime(QDate(2026, 12, 17), QTime(17, 0));
  QTest::newRow("Thursday morning") << QDateTime(QDate(2026, 12, 17), QTime(7, 0));
}

// The program's unit cools its room in working hours and leaves it at night: every past
// weekday's 06:00 is well below the evening before, and the mornings agree with each other,
// the ones the simulator made up before it started, the ones before those, and today's;
// a day asked on its own reads as it does inside a longer period.
void TstSimPhysics::nightsCoolOnEveryPastDay() {
  QFETCH(QDateTime, start);
  Site s(start);
  QVERIFY(s.login());
  const QDateTime from(QDate(2026, 12, 14), QTime(0, 0));
  for (const char* unit : {"ac1", "ac2"}) {
    const auto all = s.trend(unit, "temp", from, start);
    QVERIFY(!all.empty());
    double lowest = 100, highest = -100;
    for (QDate d(2026, 12, 15); d <= start.date(); d = d.addDays(1)) {
      const QDateTime morning(d, QTime(6, 0)), evening(d.addDays(-1), QTime(18, 30));
      QVERIFY2(all.count(morning) && all.count(evening), qPrintable(d.toString()));
      const QString where = QStringLiteral("%1 %2: %3 at 18:30, %4 at 06:00")
                                .arg(unit, d.toString(Qt::ISODate))
                                .arg(all.at(evening))
                                .arg(all.at(morning));
      QVERIFY2(all.at(morning) < all.at(evening) - 1.5, qPrintable(where));
      lowest = std::min(lowest, all.at(morning));
      highest = std::max(highest, all.at(morning));
      // The same day asked alone.
      const auto day = s.trend(unit, "temp", QDateTime(d, QTime(0, 0)), std::min(start, QDateTime(d, QTime(23, 55))));
      for (const auto& [t, v] : day) QVERIFY2(std::abs(all.at(t) - v) < 0.15, qPrintable(where + t.toString(" HH:mm")));
    }
    QVERIFY2(highest - lowest < 1.0,
             qPrintable(QStringLiteral("%1: mornings %2 to %3").arg(unit).arg(lowest).arg(highest)));
  }
}

// Between two five-minute samples a room moves a few tenths of a degree at most: over the
// made-up days, the days before them, and live minute by minute while the program switches
// the units on.
void TstSimPhysics::roomsMoveAtABuildingsPace() {
  const QDateTime start(QDate(2026, 12, 16), QTime(7, 0));
  Site s(start);
  QVERIFY(s.login());
  const QDateTime end = start.addSecs(3 * 3600);
  for (QDateTime t = start.addSecs(60); t <= end; t = t.addSecs(60)) s.to(t);
  for (const QString& unit : roomUnits(s.model().at("points").as_object())) {
    const auto series = s.trend(qPrintable(unit), "temp", QDateTime(QDate(2026, 12, 13), QTime(0, 0)), end);
    QVERIFY(series.size() > 3 * 288);
    auto before = series.begin();
    for (auto it = std::next(series.begin()); it != series.end(); before = it++) {
      if (before->first.secsTo(it->first) != 300) continue;
      QVERIFY2(std::abs(it->second - before->second) <= 0.4, qPrintable(QStringLiteral("%1 %2: %3 -> %4")
                                                                            .arg(unit, it->first.toString(Qt::ISODate))
                                                                            .arg(before->second)
                                                                            .arg(it->second)));
    }
  }
}

void TstSimPhysics::heatingNeverWarmsARoomAboveItsSetPoint_data() {
  QTest::addColumn<QString>("unit");
  QTest::addColumn<QString>("mode");
  QTest::newRow("heating") << "ac2"
                           << "H";
  QTest::newRow("automatic") << "ac5"
                             << "A";
}

// Over a spring weekday, minute by minute: a unit reports heating only while its room is below its
// heating set point, and in automatic mode cooling only while the room is above its cooling
// set point; a room that the building warms above the set point finds its unit not heating.
void TstSimPhysics::heatingNeverWarmsARoomAboveItsSetPoint() {
  QFETCH(QString, unit);
  QFETCH(QString, mode);
  // A warm day of May, on which the building warms its rooms above a heating set point.
  const QDateTime start(QDate(2026, 5, 20), QTime(6, 0));
  Site s(start);
  QVERIFY(s.login());
  const std::string id = unit.toStdString();
  s.send(bj::array{
      "op", bj::object{{id, bj::object{{"stat", "on"}, {"mode", json::fromQ(mode)}, {"hsp", 21.0}, {"csp", 25.0}}}}});
  const bj::object& p = s.point(id.c_str());
  QCOMPARE(json::stringOr(p, "mode"), mode);
  int warmNotHeating = 0;
  for (int minute = 1; minute <= 14 * 60; ++minute) {
    const QDateTime now = start.addSecs(60 * minute);
    s.to(now);
    // Keep it on against the evening program.
    if (json::stringOr(p, "stat") != "on") s.send(bj::array{"op", bj::object{{id, bj::object{{"stat", "on"}}}}});
    const double temp = json::getNumber(p, "temp").value_or(0);
    const double hsp = json::getNumber(p, "hsp").value_or(0), csp = json::getNumber(p, "csp").value_or(0);
    const QString actual = json::stringOr(p, "actual_mode");
    const QString where = QStringLiteral("%1 at %2: %3 in %4 (%5 to %6)")
                              .arg(unit, now.toString("HH:mm"))
                              .arg(temp)
                              .arg(actual)
                              .arg(hsp)
                              .arg(csp);
    if (actual == "H") QVERIFY2(temp < hsp, qPrintable(where));
    if (mode == "A" && actual == "C") QVERIFY2(temp > csp, qPrintable(where));
    if (temp > hsp + 1.0 && actual != "H") ++warmNotHeating;
  }
  QVERIFY(warmNotHeating > 0);
}

void TstSimPhysics::co2FallsTowardsOutdoorAirInEmptyRooms_data() {
  QTest::addColumn<QString>("sensor");
  QTest::newRow("lobby") << "iaq_co2_1";
  QTest::newRow("meeting room") << "v3";
}

// A weekday and the night after it, hour by hour: CO2 rises with people in office hours and
// falls back towards outdoor air (about 420 ppm) once the room is empty.
void TstSimPhysics::co2FallsTowardsOutdoorAirInEmptyRooms() {
  QFETCH(QString, sensor);
  const QDateTime start(QDate(2026, 12, 16), QTime(3, 0));
  Site s(start);
  QVERIFY(s.login());
  const bj::object& p = s.point(qPrintable(sensor));
  std::map<int, double> byHour;
  s.to(start);
  for (int h = 0; h <= 24; ++h) {
    const QDateTime now = start.addSecs(3600 * h);
    // Steps a few minutes apart, as the simulator runs.
    for (int m = 10; m <= 60 && h > 0; m += 10) s.to(now.addSecs(60 * (m - 60)));
    byHour[h] = json::getNumber(p, "av").value_or(0);
  }
  const auto where = [&] {
    QString out;
    for (const auto& [h, v] : byHour) out += QStringLiteral(" %1:%2").arg((h + 3) % 24).arg(v);
    return out;
  };
  // 03:00 before the day, and 03:00 after it: near outdoor air.
  QVERIFY2(byHour[0] < 480 && byHour[24] < 480 && byHour[0] > 380, qPrintable(where()));
  // Office hours (11:00 and 16:00) well above it.
  QVERIFY2(byHour[8] > 650 && byHour[13] > 650, qPrintable(where()));
  // Falling through the evening and the night.
  QVERIFY2(byHour[17] < byHour[16] && byHour[19] < byHour[17] && byHour[22] < byHour[19], qPrintable(where()));
}

// The main valve closed: the water meter stands still and shows no flow, its hours count
// nothing; opened again, water flows. The made-up morning's leak closed the valves until an
// administrator opened them again, and its hours in between count nothing either.
void TstSimPhysics::noWaterFlowsThroughAClosedValve() {
  const QDateTime start(QDate(2026, 12, 16), QTime(13, 0));
  Site s(start);
  QVERIFY(s.login());
  const auto hours = [&](QDate d) {
    const bj::value reply =
        s.ask("data", "hourly_meter",
              bj::object{{"year", d.year()}, {"month", d.month()}, {"day", d.day()}, {"points", bj::array{"m3"}}});
    const auto* data = reply.is_object() ? json::getObject(reply.get_object(), "data") : nullptr;
    const auto* list = data ? json::getArray(*data, "m3") : nullptr;
    return list ? *list : bj::array{};
  };
  // 10:00 to 11:00 of the made-up morning lay between the leak and the valves' opening.
  const bj::array morning = hours(start.date());
  QVERIFY(morning.size() >= 13);
  QCOMPARE(json::asNumber(morning[10]).value_or(-1), 0.0);
  QVERIFY(json::asNumber(morning[12]).value_or(0) > 0);

  const bj::object& meter = s.point("m3");
  s.send(bj::array{"op", bj::object{{"vl1", bj::object{{"stat", "off"}}}}});
  QCOMPARE(json::stringOr(s.point("vl1"), "stat"), QString("off"));
  s.to(start.addSecs(60));
  const double closed = json::getNumber(meter, "meter").value_or(-1);
  for (int m = 2; m <= 150; ++m) s.to(start.addSecs(60 * m));
  QCOMPARE(json::getNumber(meter, "meter").value_or(-1), closed);
  QCOMPARE(json::getNumber(meter, "value").value_or(-1), 0.0);
  QCOMPARE(json::asNumber(hours(start.date())[14]).value_or(-1), 0.0);
  s.send(bj::array{"op", bj::object{{"vl1", bj::object{{"stat", "on"}}}}});
  // Opened again, before the simulator's leak comes back.
  for (int m = 151; m < int(sim::SiteModel::kAlertEvery) - 5; ++m) s.to(start.addSecs(60 * m));
  QVERIFY(json::getNumber(meter, "meter").value_or(-1) > closed);
  QVERIFY(json::getNumber(meter, "value").value_or(0) > 0);
}

void TstSimPhysics::everyClearedAlertWasRaised_data() {
  QTest::addColumn<QTime>("start");
  QTest::newRow("before the morning's leak") << QTime(8, 0);
  QTest::newRow("during it") << QTime(10, 0);
  QTest::newRow("afternoon") << QTime(15, 0);
}

// Today's and yesterday's history, made up and live over a leak that comes and goes: every
// alert or fault that clears was raised before on the same point.
void TstSimPhysics::everyClearedAlertWasRaised() {
  QFETCH(QTime, start);
  const QDateTime begin(QDate(2026, 12, 16), start);
  Site s(begin);
  QVERIFY(s.login());
  const unsigned steps = sim::SiteModel::kAlertEvery + 2 * sim::SiteModel::kAlertFor;
  for (unsigned i = 1; i <= steps; ++i) s.to(begin.addSecs(3 * i));
  bj::array all = s.history(begin.date().addDays(-1));
  for (const auto& r : s.history(begin.date())) all.push_back(r);
  QSet<QString> raised;
  int cleared = 0;
  for (const auto& r : all) {
    const auto* rec = r.if_array();
    if (!rec || rec->size() != 6 || (text((*rec)[1]) != "alert" && text((*rec)[1]) != "error")) continue;
    const auto up = raises(*rec);
    if (!up) continue;
    const QString point = text((*rec)[1]) + "/" + text((*rec)[3]);
    if (*up) {
      raised << point;
    } else {
      QVERIFY2(raised.contains(point), qPrintable(json::writeQ(r)));
      raised.remove(point);
      ++cleared;
    }
  }
  QVERIFY(cleared > 0);
}

void TstSimPhysics::everySceneRunNamesItsOperator_data() {
  QTest::addColumn<QString>("account");
  QTest::addColumn<QString>("password");
  QTest::addColumn<QString>("scene");
  QTest::addColumn<bool>("madeUp");
  QTest::newRow("administrator, made-up start")
      << SimulatedSite::kAdmin << SimulatedSite::kAdminPassword << "scen2" << true;
  QTest::newRow("user, made-up start") << SimulatedSite::kUser << SimulatedSite::kUserPassword << "scen3" << true;
  QTest::newRow("administrator, site as filed")
      << SimulatedSite::kAdmin << SimulatedSite::kAdminPassword << "scen1" << false;
}

// Every scene run in the history, made up or run now, names the account that ran it.
void TstSimPhysics::everySceneRunNamesItsOperator() {
  QFETCH(QString, account);
  QFETCH(QString, password);
  QFETCH(QString, scene);
  QFETCH(bool, madeUp);
  const QDateTime start(QDate(2026, 12, 16), QTime(16, 0));
  Site s(start, demo(madeUp));
  QVERIFY(s.login(account, password));
  const bj::array reply = s.send(bj::array{"scene", bj::array{"exec", json::fromQ(scene)}});
  QVERIFY2(json::writeQ(reply).contains("OK"), qPrintable(json::writeQ(reply)));
  s.to(start.addSecs(60));
  bool ranNow = false;
  for (int back = 0; back <= 2; ++back)
    for (const auto& r : s.history(start.date().addDays(-back))) {
      const auto* rec = r.if_array();
      if (!rec || rec->size() != 6 || text((*rec)[1]) != "func" || text((*rec)[2]) != "scene") continue;
      QVERIFY2(!text((*rec)[5]).isEmpty(), qPrintable(json::writeQ(r)));
      if (text((*rec)[3]) == scene && text((*rec)[0]).startsWith(start.toString("yyyyMMddHHmm"))) {
        QCOMPARE(text((*rec)[5]), account);
        ranNow = true;
      }
    }
  QVERIFY(ranNow);
}

// The lobby's CO2 sensor over the last three days and today's morning: the trend graph (asked
// with another point) reads what the air-quality screen's day chart reads (asked alone), and
// every night is near outdoor air.
void TstSimPhysics::oneSensorHasOneHistory() {
  const QDateTime start(QDate(2026, 12, 17), QTime(10, 30));
  Site s(start);
  QVERIFY(s.login());
  for (QDate d(2026, 12, 14); d <= start.date(); d = d.addDays(1)) {
    const QDateTime from(d, QTime(0, 0));
    const QDateTime to = std::min(start, from.addDays(1));
    const auto alone = s.trend("iaq_co2_1", "av", from, to);
    const auto graph = s.trend("iaq_co2_1", "av", from, to, "v1");
    QVERIFY(alone.size() > 100);
    QCOMPARE(graph.size(), alone.size());
    for (const auto& [t, v] : alone) {
      const QString where = QStringLiteral("%1: %2 on the chart, %3 on the graph")
                                .arg(t.toString(Qt::ISODate))
                                .arg(v)
                                .arg(graph.count(t) ? graph.at(t) : -1);
      QVERIFY2(graph.count(t) && graph.at(t) == v, qPrintable(where));
      if (t.time().hour() >= 1 && t.time().hour() < 6) QVERIFY2(v < 480, qPrintable(where));
    }
  }
}

// Büro Nord's unit stays off: its room goes with the outdoor temperature, a few degrees warmer
// while people work, and on a December day stays at an unheated office's temperature; at
// night it settles a few degrees above the outdoor air.
void TstSimPhysics::idleRoomsGoWithTheOutdoors() {
  const QDateTime start(QDate(2026, 12, 17), QTime(19, 0));
  Site s(start);
  QVERIFY(s.login());
  QCOMPARE(json::stringOr(s.point("ac3"), "stat"), QString("off"));
  const QDateTime from(QDate(2026, 12, 15), QTime(0, 0));
  const auto idle = s.trend("ac3", "temp", from, start);
  const auto outside = s.trend("v1", "av", from, start);
  QVERIFY(idle.size() > 2 * 288);
  for (const auto& [t, v] : idle) {
    QVERIFY(outside.count(t));
    const QString where =
        QStringLiteral("%1: room %2, outdoors %3").arg(t.toString(Qt::ISODate)).arg(v).arg(outside.at(t));
    QVERIFY2(v < 21.0 && v > outside.at(t) + 2.0 && v < outside.at(t) + 14.0, qPrintable(where));
    if (t.time() == QTime(5, 0)) QVERIFY2(v < 16.0, qPrintable(where));
  }
}

// The chiller plant runs with the office program: off in the night, on from 08:00 with its own
// water set point (the program's 24 degrees are no chiller's), and its energy and QOR rows
// count nothing in the night.
void TstSimPhysics::theChillerRestsOutsideOfficeHours() {
  const QDateTime start(QDate(2026, 12, 16), QTime(3, 0));
  Site s(start);
  QVERIFY(s.login());
  QCOMPARE(json::stringOr(s.point("ch1"), "stat"), QString("off"));
  s.to(QDateTime(start.date(), QTime(8, 1)));
  QCOMPARE(json::stringOr(s.point("ch1"), "stat"), QString("on"));
  QCOMPARE(json::getNumber(s.point("ch1"), "csp").value_or(0), 7.0);
  const bj::object qor =
      test::await(s.conn->billing().getQorData(QDate(2026, 12, 15), QDate(2026, 12, 16), {"ch1"})).valueOr({});
  const bj::array* rows = json::getArray(qor, "ch1");
  QVERIFY(rows && rows->size() > 90);
  double night = 0, day = 0;
  for (const auto& r : *rows) {
    const QString stamp = text(r.as_array()[0]);
    double sum = 0;
    for (std::size_t k = 1; k < r.as_array().size(); ++k) sum += json::asNumber(r.as_array()[k]).value_or(0);
    const int hour = stamp.mid(8, 2).toInt();
    if (stamp.startsWith("20261215") && (hour < 7 || hour >= 20)) night += sum;
    if (stamp.startsWith("20261215") && hour >= 9 && hour < 18) day += sum;
  }
  QCOMPARE(night, 0.0);
  QVERIFY(day > 0);
}

void TstSimPhysics::theChillerFollowsTheUnitsItServes_data() {
  QTest::addColumn<double>("ac1Csp");  // 0: as the program leaves it
  QTest::addColumn<bool>("load");
  QTest::newRow("no unit cools") << 0.0 << false;
  QTest::newRow("a meeting room set to cool") << 16.0 << true;
}

// The chiller plant as the made-up December morning leaves it: its own water set point (the
// office program's 24 degrees are no chiller's), and its water, which it reports as water
// ("wtemp") alone, held at that set point only while a unit cools a room; otherwise the water
// drifts towards the plant room's own.
void TstSimPhysics::theChillerFollowsTheUnitsItServes() {
  QFETCH(double, ac1Csp);
  QFETCH(bool, load);
  const QDateTime start(QDate(2026, 12, 16), QTime(10, 0));
  Site s(start);
  QVERIFY(s.login());
  QCOMPARE(json::getNumber(s.point("ch1"), "csp").value_or(0), 7.0);
  if (ac1Csp > 0) s.send(bj::array{"op", bj::object{{"ac1", bj::object{{"csp", ac1Csp}}}}});
  for (QDateTime t = start.addSecs(300); t <= start.addSecs(2 * 3600); t = t.addSecs(300)) s.to(t);
  const bj::object& chiller = s.point("ch1");
  const QString where = json::writeQ(chiller);
  QCOMPARE(json::stringOr(chiller, "stat"), QString("on"));
  QCOMPARE(json::getNumber(chiller, "csp").value_or(0), 7.0);
  QVERIFY2(!chiller.contains("temp"), qPrintable(where));
  const double water = json::getNumber(chiller, "wtemp").value_or(-99);
  QVERIFY2(load ? std::abs(water - 7.0) < 1.0 : water > 9.0, qPrintable(where));
  // Each reports the mode it runs in, and whether it works in it, as its energy is booked.
  QCOMPARE(json::stringOr(s.point("ac1"), "actual_mode"), QString("C"));
  QCOMPARE(json::stringOr(s.point("ac1"), "thermo"), QString(load ? "on" : "off"));
  QCOMPARE(json::stringOr(chiller, "thermo"), QString(load ? "on" : "off"));
}

// The manager's sites keep office hours: at 03:00 on a December weekday no unit runs, and in
// the morning the units that work are on and heat (automatic mode), none cools.
void TstSimPhysics::managerSitesKeepOfficeHours() {
  const QDateTime start(QDate(2026, 12, 16), QTime(3, 0));
  Site s(start, sim::area_msm::managerSite());
  QVERIFY(s.login());
  const auto units = [&s](bool wantOn) {
    QStringList out;
    const bj::object& controllers = s.model().at("msm").at("controllers").as_object();
    for (const auto& [mac, c] : controllers)
      for (const auto& [id, p] : c.at("points").as_object())
        if (json::stringOr(p.as_object(), "type") == "Ac" && (json::stringOr(p.as_object(), "stat") == "on") == wantOn)
          out << json::toQ(mac) + "/" + json::toQ(id) + ":" + json::stringOr(p.as_object(), "actual_mode");
    return out;
  };
  s.to(start.addSecs(60));
  QVERIFY2(units(true).isEmpty(), qPrintable(units(true).join(' ')));
  for (QDateTime t = start.addSecs(600); t <= QDateTime(start.date(), QTime(10, 0)); t = t.addSecs(600)) s.to(t);
  const QStringList on = units(true);
  QVERIFY(on.size() >= 3);
  for (const QString& u : on) QVERIFY2(!u.endsWith(":C"), qPrintable(on.join(' ')));
}

void TstSimPhysics::aUnitInFanModeBooksFanEnergy_data() {
  QTest::addColumn<QDateTime>("start");
  QTest::addColumn<QString>("unit");
  QTest::addColumn<QString>("attrs");
  QTest::newRow("fan mode") << QDateTime(QDate(2026, 12, 16), QTime(10, 0)) << "ac3"
                            << R"({"stat":"on","mode":"F"})";
  // In the afternoon its room lies between its set points: it neither heats nor cools.
  QTest::newRow("automatic changeover between its set points") << QDateTime(QDate(2026, 12, 16), QTime(15, 0)) << "ac6"
                                                               << R"({"stat":"on","mode":"T","hsp":16.0,"csp":28.0})";
}

// A unit switched on that only moves air: its QOR rows book its use as fan and a small
// standby, its meter counts it, and its room goes on being reported.
void TstSimPhysics::aUnitInFanModeBooksFanEnergy() {
  QFETCH(QDateTime, start);
  QFETCH(QString, unit);
  QFETCH(QString, attrs);
  const std::string id = unit.toStdString();
  Site s(start);
  QVERIFY(s.login());
  s.send(bj::array{"op", bj::object{{id, test::jsonObject(qPrintable(attrs))}}});
  QCOMPARE(json::stringOr(s.point(id.c_str()), "actual_mode"), QString("F"));
  for (QDateTime t = start.addSecs(300); t <= start.addSecs(3600); t = t.addSecs(300)) s.to(t);
  QVERIFY(json::getNumber(s.point(id.c_str()), "temp").has_value());
  const bj::object qor =
      test::await(s.conn->billing().getQorData(start.date(), start.date().addDays(1), {unit})).valueOr({});
  const bj::array* rows = json::getArray(qor, id);
  QVERIFY(rows);
  double fan = 0, standby = 0, other = 0;
  for (const auto& r : *rows) {
    const bj::array& row = r.as_array();
    if (!text(row[0]).startsWith(start.toString("yyyyMMddHH"))) continue;
    fan += json::asNumber(row[4]).value_or(0);
    standby += json::asNumber(row[3]).value_or(0);
    other +=
        json::asNumber(row[1]).value_or(0) + json::asNumber(row[2]).value_or(0) + json::asNumber(row[5]).value_or(0);
  }
  QVERIFY2(fan > 0 && standby < fan, qPrintable(json::writeQ(*rows)));
  QCOMPARE(other, 0.0);
}

ZELMO_TEST_MAIN(TstSimPhysics)

}  // namespace tst_sim_physics

#include "tst_sim_physics.moc"
