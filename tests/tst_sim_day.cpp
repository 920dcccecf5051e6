// A day of the demo as a facilities manager would watch it: the rooms of the demo site and
// the cards of the manager demo stay believable over a day of steps, the trend ends on the
// live value, the event history records what is done with who did it and makes up the early
// day from the site's own things, the operation times follow each point's state and program,
// the QOR figures follow what each unit does, the meters hold what their units used and the
// PM2.5 sensor follows the building, and the manager's sites have an office's faults and
// energy (addresses 127.B.114.N).
#include "support/test_main.h"
#include <QDate>
#include <QDateTime>
#include <QMap>
#include <QSet>
#include <QTest>
#include <QTemporaryDir>
#include <array>
#include <cmath>
#include <map>

#include "ZelmoLib/commands/billing_commands.h"
#include "ZelmoLib/commands/site_commands.h"
#include "ZelmoLib/commands/data_commands.h"
#include "ZelmoLib/commands/equipment_commands.h"
#include "ZelmoLib/commands/account_commands.h"
#include "ZelmoLib/commands/document_commands.h"
#include "ZelmoLib/api/model_reads.h"
#include "ZelmoLib/connection/zelmo_controller.h"
#include "ZelmoLib/json_util.h"
#include "ZelmoLib/qor/qor_analysis.h"
#include "ZelmoLib/status/point_status.h"
#include "fixtures/clocked_site.h"
#include "sim/areas/msm.h"
#include "sim/areas/msmreport.h"
#include "support/loopback.h"
#include "support/test_support.h"

namespace tst_sim_day {

using namespace zelmo;
using fixtures::SimulatedSite;
namespace bj = boost::json;

namespace {

QHostAddress address(int n) { return zelmo::test::loopbackAddress(114, n); }
int g_next = 2;

double num(const bj::value* v) { return v ? json::asNumber(*v).value_or(std::nan("")) : std::nan(""); }

// A site served at `start` on its clock, with a connection logged in as the administrator.
struct Site : fixtures::ClockedSite {
  explicit Site(const QDateTime& start, std::optional<bj::object> content = sim::Simulator::demoSite())
      : ClockedSite(address(g_next++), start, std::move(content)) {}
};

bj::object dayArg(QDate d) { return bj::object{{"year", d.year()}, {"month", d.month()}, {"day", d.day()}}; }

// The records of a history list with this type and action.
std::vector<bj::array> recordsOf(const bj::array& history, const QString& type, const QString& action) {
  std::vector<bj::array> out;
  for (const auto& r : history)
    if (const auto* rec = r.if_array();
        rec && rec->size() == 6 && json::asString((*rec)[1]) == type && json::asString((*rec)[2]) == action)
      out.push_back(*rec);
  return out;
}

QString text(const bj::value& v) { return json::asString(v).value_or(json::writeQ(v)); }

bool runsAsEquipment(const bj::object& point) {
  static const QStringList kinds = {"Ac",      "Chiller", "Hrv",    "Apu",     "Dehumi",
                                    "Refrige", "Cu",      "Switch", "LevelSw", "Rgbw"};
  return kinds.contains(json::stringOr(point, "type"));
}

// The demo site as `zelmo-sim` serves it: starting as its made-up day leaves it; with a
// cooling set point of its own for the meeting room's unit when `ac1Csp` is given.
std::optional<bj::object> madeUpDemo(std::optional<double> ac1Csp = std::nullopt) {
  auto site = sim::Simulator::demoSite();
  (*site)["made_up_start"] = true;
  if (ac1Csp) (*site)["points"].as_object()["ac1"].as_object()["csp"] = *ac1Csp;
  return site;
}

bj::object periodArg(QDate from, QDate to, const bj::array& points) {
  return bj::object{{"fy", from.year()}, {"fm", from.month()}, {"fd", from.day()}, {"ty", to.year()},
                    {"tm", to.month()},  {"td", to.day()},     {"points", points}};
}

// Everything a period's reports say of the past: the QOR rows, the meters and the operation
// times of `day` and its month and year, each cut to what lay before `before`.
struct PastFigures {
  QMap<QString, QString> figures;
  bool operator==(const PastFigures&) const = default;
};

PastFigures pastFigures(Site& s, QDate day, const QDateTime& before) {
  PastFigures out;
  bj::array units;
  for (const char* id : {"ac1", "ac2", "ac3", "ac4", "ac5", "ac6", "ac7", "ac8", "hrv1", "hrv2", "ch1"})
    units.push_back(id);
  bj::array all;
  for (const auto& [id, v] : s.model().at("points").as_object()) all.push_back(bj::string(id));
  const bj::object qor =
      test::await(s.conn->billing().getQorData(day, day.addDays(1), json::toStringList(units))).valueOr({});
  for (const auto& [id, rows] : qor)
    for (const auto& r : rows.as_array())
      if (const QString stamp = text(r.as_array().at(0));
          QDateTime::fromString(stamp, "yyyyMMddHHmm").addSecs(15 * 60) <= before)
        out.figures[QStringLiteral("qor %1 %2").arg(json::toQ(id), stamp)] = json::writeQ(r);
  bj::object oneDay = dayArg(day);
  oneDay["points"] = all;
  for (const auto& [id, hours] : s.data("hourly_op_time", oneDay))
    for (std::size_t h = 0; h < hours.as_array().size() && int(h) < before.time().hour(); ++h)
      out.figures[QStringLiteral("op %1 %2h").arg(json::toQ(id)).arg(h)] = json::writeQ(hours.as_array()[h]);
  const QDate first(day.year(), day.month(), 1);
  for (const auto& [id, days] : s.data("daily_op_time", periodArg(first, first.addMonths(1), all)))
    for (const auto& [d, v] : days.as_object())
      if (json::toQ(d) < day.toString("yyyyMMdd"))
        out.figures[QStringLiteral("op %1 %2").arg(json::toQ(id), json::toQ(d))] = json::writeQ(v);
  for (const auto& [id, months] :
       s.data("monthly_op_time", periodArg(QDate(day.year(), 1, 1), QDate(day.year(), 12, 31), all)))
    for (const auto& [m, v] : months.as_object())
      if (json::toQ(m) < day.toString("yyyyMM"))
        out.figures[QStringLiteral("op %1 %2").arg(json::toQ(id), json::toQ(m))] = json::writeQ(v);
  // The bills of the day and its month up to it, for every tenant, when the day has passed.
  if (day < before.date())
    for (const char* tenant : {"North Offices", "South Offices", "Plant Room"})
      for (const QDate from : {day, first}) {
        const bj::object bill = test::await(s.conn->billing().getBillData({from.year(), from.month(), from.day()},
                                                                          {day.year(), day.month(), day.day()}, tenant))
                                    .valueOr({});
        out.figures[QStringLiteral("bill %1 %2").arg(tenant, from.toString("yyyyMMdd"))] = json::writeQ(bill);
      }
  const bj::array meters{"m1", "m2", "m3", "m4"};
  for (const auto& [id, hours] : s.data("hourly_meter", [&] {
         bj::object a = dayArg(day);
         a["points"] = meters;
         return a;
       }()))
    for (std::size_t h = 0; h < hours.as_array().size() && int(h) < before.time().hour(); ++h)
      out.figures[QStringLiteral("meter %1 %2h").arg(json::toQ(id)).arg(h)] = json::writeQ(hours.as_array()[h]);
  for (const auto& [id, days] : s.data("daily_meter", periodArg(first, day, meters)))
    for (const auto& [d, v] : days.as_object())
      out.figures[QStringLiteral("meter %1 %2").arg(json::toQ(id), json::toQ(d))] = json::writeQ(v);
  return out;
}

// The units of the air-conditioning meter; the QOR lists each of them.
const QStringList kHvacUnits = {"ac1", "ac2", "ac3", "ac4", "ac5", "ac6", "ac7", "ac8", "hrv1", "hrv2", "ch1"};
const bj::array kMeters{"m1", "m2", "m3", "m4"};

// QOR rows by unit and quarter stamp ("yyyyMMddHHmm"): cool, heat, standby, fan, heater.
using Rows = QMap<QString, QMap<QString, std::array<double, 5>>>;

Rows qorRows(Site& s, QDate from, QDate to, const QStringList& units = kHvacUnits) {
  Rows out;
  const bj::object qor = test::await(s.conn->billing().getQorData(from, to, units)).valueOr({});
  for (const auto& [id, rows] : qor)
    for (const auto& r : rows.as_array()) {
      std::array<double, 5> v{};
      for (std::size_t i = 0; i < 5; ++i) v[i] = num(json::at(r.as_array(), i + 1));
      out[json::toQ(id)][text(r.as_array().at(0))] = v;
    }
  return out;
}

double sumOf(const std::array<double, 5>& v) { return v[0] + v[1] + v[2] + v[3] + v[4]; }

// The energy of a unit in hour `h` of `day` by its QOR rows.
double unitHour(const Rows& rows, const QString& unit, QDate day, int h) {
  double sum = 0;
  for (int q = 0; q < 4; ++q)
    sum += sumOf(rows.value(unit).value(QDateTime(day, QTime(h, q * 15)).toString("yyyyMMddHHmm")));
  return sum;
}

bj::object meterArg(QDate day) {
  bj::object a = dayArg(day);
  a["points"] = kMeters;
  return a;
}

// Everything the energy screens read of the time before `cut`: the meters by hour, day and
// month, the QOR quarters and the live energy records' hours and days.
QMap<QString, QString> pastEnergy(Site& s, const QDateTime& cut) {
  QMap<QString, QString> out;
  const QDate today = cut.date(), yesterday = today.addDays(-1);
  for (const QDate day : {yesterday, today})
    for (const auto& [id, hours] : s.data("hourly_meter", meterArg(day)))
      for (std::size_t h = 0; h < hours.as_array().size(); ++h)
        if (QDateTime(day, QTime(int(h), 0)).addSecs(3600) <= cut)
          out[QStringLiteral("meter %1 %2 %3h").arg(json::toQ(id), day.toString("yyyyMMdd")).arg(h)] =
              json::writeQ(hours.as_array()[h]);
  const QDate lastMonth = QDate(today.year(), today.month(), 1).addMonths(-1);
  for (const auto& [id, days] : s.data("daily_meter", periodArg(lastMonth, today.addDays(1), kMeters)))
    for (const auto& [d, v] : days.as_object())
      if (json::toQ(d) < today.toString("yyyyMMdd"))
        out[QStringLiteral("meter %1 %2").arg(json::toQ(id), json::toQ(d))] = json::writeQ(v);
  for (const auto& [id, months] : s.data("monthly_meter", periodArg(QDate(today.year() - 1, 1, 1), today, kMeters)))
    for (const auto& [m, v] : months.as_object())
      if (json::toQ(m) < today.toString("yyyyMM"))
        out[QStringLiteral("meter %1 %2").arg(json::toQ(id), json::toQ(m))] = json::writeQ(v);
  const Rows rows = qorRows(s, yesterday, today.addDays(1));
  for (auto unit = rows.begin(); unit != rows.end(); ++unit)
    for (auto row = unit->begin(); row != unit->end(); ++row)
      if (QDateTime::fromString(row.key(), "yyyyMMddHHmm").addSecs(900) <= cut)
        out[QStringLiteral("qor %1 %2").arg(unit.key(), row.key())] = QStringLiteral("%1 %2 %3 %4 %5")
                                                                          .arg(row.value()[0])
                                                                          .arg(row.value()[1])
                                                                          .arg(row.value()[2])
                                                                          .arg(row.value()[3])
                                                                          .arg(row.value()[4]);
  // The live records: "hourly" holds today's hours up to the clock's, yesterday's after it.
  const QDateTime now = s.site->sim().model().now();
  const bj::value rt = s.ask("rt_en", "get_data", bj::object{});
  for (const auto& [key, v] : rt.as_object()) {
    const bj::array* hourly = json::getArray(v.as_object(), "hourly");
    const bj::array* daily = json::getArray(v.as_object(), "daily");
    if (!hourly || !daily) continue;
    for (std::size_t k = 0; k < hourly->size(); ++k) {
      const QDateTime hour(int(k) <= now.time().hour() ? today : yesterday, QTime(int(k), 0));
      if (hour.addSecs(3600) <= cut)
        out[QStringLiteral("live %1 %2").arg(json::toQ(key), hour.toString("yyyyMMddHH"))] = json::writeQ((*hourly)[k]);
    }
    for (std::size_t k = 0; k + 1 < std::size_t(today.day()) && k < daily->size(); ++k)
      out[QStringLiteral("live %1 day %2").arg(json::toQ(key)).arg(k + 1)] = json::writeQ((*daily)[k]);
  }
  return out;
}

// A live energy record of the site.
bj::object liveRecord(Site& s, const char* key) {
  const bj::value rt = s.ask("rt_en", "get_data", bj::object{});
  const bj::object* rec = rt.is_object() ? json::getObject(rt.get_object(), key) : nullptr;
  return rec ? *rec : bj::object{};
}

// The PM2.5 sensor's day chart from `from` to `to`, as the air-quality page asks for it.
std::vector<std::pair<QString, double>> dust(Site& s, const QDateTime& from, const QDateTime& to) {
  const bj::object trend =
      test::await(s.conn->data().getTrendData(from, to, bj::array{bj::value(bj::array{"iaq_pm25_1", "av"})}))
          .valueOr({});
  std::vector<std::pair<QString, double>> out;
  const bj::object* byPoint = json::getObject(trend, "iaq_pm25_1");
  if (const bj::array* series = byPoint ? json::getArray(*byPoint, "av") : nullptr)
    for (const auto& slot : *series)
      if (!slot.as_array()[1].is_null()) out.emplace_back(text(slot.as_array()[0]), num(&slot.as_array()[1]));
  return out;
}

}  // namespace

class TstSimDay : public QObject {
  Q_OBJECT
 private Q_SLOTS:
  void initTestCase();
  void roomsStayBelievableOverADay();
  void managerCardsFollowTheirSitesOverADay();
  void whatIsDoneReachesTheHistoryWithItsOperator();
  void madeUpDayIsTheSitesOwn_data();
  void madeUpDayIsTheSitesOwn();
  void operationTimesFollowStateAndProgram();
  void qorFiguresFollowWhatEachUnitDoes();
  void unitsAreBookedAsTheyReport_data();
  void unitsAreBookedAsTheyReport();
  void billAndAnalysisAgree_data();
  void billAndAnalysisAgree();
  void demoEquipmentMayBeOperated_data();
  void demoEquipmentMayBeOperated();
  void managerSitesHaveAnOfficesFaultsAndEnergy();
  void thePastStaysPastAcrossOperations();
  void thePastStaysPastAcrossEdits_data();
  void thePastStaysPastAcrossEdits();
  void startStateFollowsTheMadeUpDay_data();
  void startStateFollowsTheMadeUpDay();
  void countersCountWhatRuns();
  void everyUserActionNamesItsOperator();
  void everyReportedDayHasItsHistory();
  void airQualityTrendsEndOnTheLiveValues();
  void leakIsWhereAnOperatorLooks();
  void energyOfThePastStaysPast_data();
  void energyOfThePastStaysPast();
  void unitsUseEnergyOnlyWhileTheyRun_data();
  void unitsUseEnergyOnlyWhileTheyRun();
  void energyGrowsWhileAUnitRuns_data();
  void energyGrowsWhileAUnitRuns();
  void metersHoldTheirParts_data();
  void metersHoldTheirParts();
  void lifetimeHoldsYearMonthDay_data();
  void lifetimeHoldsYearMonthDay();
  void dustEndsOnTheLiveValue();
  void dustIsNoWave_data();
  void dustIsNoWave();
  void dustFallsWhileTheAirIsCleaned();

 private:
  std::unique_ptr<QTemporaryDir> m_env;
};

void TstSimDay::initTestCase() { m_env = SimulatedSite::prepareProcess(QStringLiteral("sim-day"), address(1)); }

// A Tuesday in December, minute by minute: rooms move at a building's pace, stay in a band
// an office would have, units that cool or heat hold their rooms near (not at) their set
// points, and the trend ends on the value the tiles show.
void TstSimDay::roomsStayBelievableOverADay() {
  const QDateTime start(QDate(2026, 12, 15), QTime(0, 0));
  Site s(start);
  QVERIFY(s.login());
  const bj::object& points = s.model().at("points").as_object();
  std::map<std::string, double> last;
  for (const auto& [id, v] : points)
    for (const char* key : {"temp", "wtemp"})
      if (const auto t = json::getNumber(v.as_object(), key)) last[std::string(id)] = *t;
  int cooledAtSetPoint = 0, cooledNear = 0, heatedNear = 0;
  for (int minute = 1; minute <= 24 * 60; ++minute) {
    const QDateTime now = start.addSecs(60 * minute);
    s.to(now);
    for (const auto& [id, v] : points) {
      const bj::object& p = v.as_object();
      const QString type = json::stringOr(p, "type");
      // A chiller keeps its water ("wtemp").
      const auto temp = json::getNumber(p, type == "Chiller" ? "wtemp" : "temp");
      if (!temp || (type != "Ac" && type != "Chiller")) continue;
      const QString where = QStringLiteral("%1 at %2: %3").arg(json::toQ(id), now.toString("HH:mm")).arg(*temp);
      // A building's pace: less than half a degree a minute (the air-quality room's unit
      // takes its course at the first step).
      QVERIFY2(minute == 1 || std::abs(*temp - last[std::string(id)]) < 0.45, qPrintable(where));
      last[std::string(id)] = *temp;
      if (type == "Chiller") {
        QVERIFY2(*temp > 3.0 && *temp < 20.0, qPrintable(where));
        continue;
      }
      QVERIFY2(*temp > 14.0 && *temp < 30.0, qPrintable(where));
      // The air-quality room's unit follows its own course across its room's thresholds.
      if (p.contains("drift")) continue;
      // A unit that has cooled since the morning's program holds its room within a degree and
      // a half of its set point.
      if (now.time() >= QTime(9, 30) && now.time() < QTime(18, 30) && json::stringOr(p, "stat") == "on" &&
          json::stringOr(p, "actual_mode") == "C") {
        const double csp = json::getNumber(p, "csp").value_or(0);
        QVERIFY2(*temp < csp + 1.5, qPrintable(where));
        ++cooledNear;
        if (*temp == csp) ++cooledAtSetPoint;
      }
      if (now.time() >= QTime(9, 30) && json::stringOr(p, "stat") == "on" && json::stringOr(p, "actual_mode") == "H") {
        const double hsp = json::getNumber(p, "hsp").value_or(0);
        QVERIFY2(*temp > hsp - 1.5 && *temp < hsp + 4.0, qPrintable(where));
        ++heatedNear;
      }
    }
    if (now.time() == QTime(12, 0)) {
      // The members of "1F Offices" run (the program switched them on) and do not all read
      // their set points.
      int atSetPoint = 0, members = 0;
      for (const auto& m : s.model().at("groups").at("grp1").at("mp").as_array()) {
        const bj::object& p = points.at(json::asStringView(m).value_or("")).as_object();
        QCOMPARE(json::stringOr(p, "stat"), QString("on"));
        ++members;
        const QString mode = json::stringOr(p, "actual_mode");
        if (num(p.if_contains("temp")) == num(p.if_contains(mode == "H" ? "hsp" : "csp"))) ++atSetPoint;
      }
      QVERIFY2(atSetPoint < members, qPrintable(QString::number(atSetPoint)));
    }
  }
  // In December a unit set to cool mostly only moves air, and says so: the units that work
  // are seen, those that cool not at their set points.
  QVERIFY(cooledNear + heatedNear > 0);
  QVERIFY2(cooledNear == 0 || cooledAtSetPoint < cooledNear / 2,
           qPrintable(QStringLiteral("%1 of %2").arg(cooledAtSetPoint).arg(cooledNear)));
  // After the evening's program the first floor is off.
  QCOMPARE(json::stringOr(points.at("ac1").as_object(), "stat"), QString("off"));
  // The trend's last sample is what the tile shows; the day's samples hold no jumps.
  for (const auto& [point, attr] : {std::pair{"ac1", "temp"}, {"ac8", "temp"}, {"v1", "av"}}) {
    const bj::object trend = test::await(s.conn->data().getTrendData(QDateTime(QDate(2026, 12, 15), QTime(0, 0)),
                                                                     QDateTime(QDate(2026, 12, 16), QTime(0, 5)),
                                                                     bj::array{bj::value(bj::array{point, attr})}))
                                 .valueOr({});
    const bj::array* series = json::getArray(*json::getObject(trend, point), attr);
    // Every five minutes of the day, and the slot the clock is in.
    QVERIFY(series && series->size() == 289);
    double before = num(json::at(series->at(0).as_array(), 1));
    for (const auto& slot : *series) {
      const double v = num(json::at(slot.as_array(), 1));
      QVERIFY2(std::abs(v - before) < 2.0, qPrintable(json::writeQ(slot)));
      before = v;
    }
    const auto live = s.conn->model().getPointStatusProvider(point)->state();
    QTRY_COMPARE(json::writeQ(series->back().as_array()[1]), json::writeQ(live->at(attr)));
  }
}

// The manager demo over a day: each connected card's temperature is that of its site's own
// room sensor or unit, and stays in a room's band; its CO2 value is a whole number.
void TstSimDay::managerCardsFollowTheirSitesOverADay() {
  const QDateTime start(QDate(2026, 12, 15), QTime(6, 0));
  bj::object manager = sim::area_msm::managerSite();
  Site s(start, std::move(manager));
  QVERIFY(s.login());
  const auto cardAndRoom = [&s](const char* id) {
    const bj::object& m = s.model().at("msm").as_object();
    const bj::object& rec = m.at("sites").at(id).as_object();
    const bj::object& ctrl = m.at("controllers").at(json::toStd(json::stringOr(rec, "mac"))).as_object();
    const bj::object& target = ctrl.at("points").at(json::toStd(json::stringOr(rec, "temp_targ"))).as_object();
    const double room = num(target.contains("temp") ? target.if_contains("temp") : target.if_contains("av"));
    return std::pair{num(rec.at("stat").as_object().if_contains("temp")), room};
  };
  for (int minute = 1; minute <= 24 * 60; ++minute) {
    s.to(start.addSecs(60 * minute));
    for (const char* id : {"s1", "s2"}) {
      const bj::object& stat = s.model().at("msm").at("sites").at(id).at("stat").as_object();
      if (!json::isTrue(stat, "connection")) continue;
      const auto [card, room] = cardAndRoom(id);
      const QString where = QStringLiteral("%1 at minute %2: card %3, room %4").arg(id).arg(minute).arg(card).arg(room);
      QVERIFY2(card == room, qPrintable(where));
      // An office's band: its units keep office hours, and in a December night the rooms cool
      // towards the outdoor air.
      QVERIFY2(card > 12.0 && card < 29.0, qPrintable(where));
      // A card's CO2 sensor gives whole numbers, and the card shows them as it gives them.
      if (const bj::value* value = stat.if_contains("value"))
        QVERIFY2(value->is_int64(), qPrintable(where + ": value " + json::writeQ(*value)));
    }
  }
  // The client sees the cards as the manager has them.
  QTRY_COMPARE(json::writeQ(s.conn->model().getSiteList().at("s1").at("stat").at("temp")),
               json::writeQ(s.model().at("msm").at("sites").at("s1").at("stat").at("temp")));
}

// A log-in, a scene run, a check-in, an account added, a failed log-in and a log-out reach
// the day's history with the account that did them; the leak alert and the interlock it
// sets off, and the schedule's run, are there too.
void TstSimDay::whatIsDoneReachesTheHistoryWithItsOperator() {
  const QDateTime start(QDate(2026, 12, 15), QTime(7, 55));
  Site s(start);
  QVERIFY(s.login());
  QVERIFY(test::await(s.conn->equipment().executeScene("scen1")));
  QVERIFY(test::await(s.conn->sites().rentOperation("103", "on")));
  AccountFields account;
  account.name = QStringLiteral("Night guard");
  account.passwd = QStringLiteral("Guard-Pass1");
  account.accountClass = QStringLiteral("User");
  QVERIFY(test::await(s.conn->accounts().addAccount(account)).isAnswered());
  {
    auto other = s.site->connection();
    QVERIFY(!test::await(other->login(SimulatedSite::kUser, QStringLiteral("wrong"))));
    QVERIFY(SimulatedSite::logIn(*other, SimulatedSite::kUser, SimulatedSite::kUserPassword));
  }
  // The schedule's 08:00 run and the leak alert with its interlock.
  for (unsigned i = 1; i <= sim::SiteModel::kAlertEvery; ++i) s.to(start.addSecs(3 * i));
  const QDate today = start.date();
  bj::array all;
  QTRY_VERIFY(!recordsOf(all = s.history(today), "system", "logout").empty());
  // What happened since the simulator started (the made-up day lies before).
  bj::array history;
  for (const auto& r : all)
    if (text(r.as_array().at(0)) >= start.toString("yyyyMMddHHmm")) history.push_back(r);
  const auto one = [&history](const char* type, const char* action) {
    const auto found = recordsOf(history, type, action);
    return found.empty() ? bj::array{} : found.back();
  };
  QCOMPARE(text(one("system", "login").at(5)), QString("User"));
  QCOMPARE(text(one("system", "logout").at(5)), QString("User"));
  QCOMPARE(text(one("system", "login_fail").at(5)), QString("User"));
  QCOMPARE(recordsOf(history, "system", "login").size(), std::size_t(2));
  QCOMPARE(text(recordsOf(history, "system", "login").front().at(5)), QString("Admin"));
  const bj::array scene = one("func", "scene");
  QCOMPARE(text(scene.at(3)), QString("scen1"));
  // Its record says which units it set and to what.
  QVERIFY2(scene.at(4) == *json::parse(std::string_view(
                              R"({"exec":"Office time","set":{"ac1":{"stat":"on","mode":"C","csp":24.0},)"
                              R"("ac4":{"stat":"on"},"sw1":{"stat":"on"},"ls1":{"stat":"on","av":80.0},)"
                              R"("lk1":{"lock":"open"}}})")),
           qPrintable(json::writeQ(scene.at(4))));
  QCOMPARE(text(scene.at(5)), QString("Admin"));
  const bj::array checkIn = one("func", "do_check_in");
  QCOMPARE(text(checkIn.at(3)), QString("103"));
  QCOMPARE(text(checkIn.at(5)), QString("Admin"));
  QCOMPARE(text(one("system", "add_account").at(4)), QString("Night guard"));
  QCOMPARE(text(one("system", "add_account").at(5)), QString("Admin"));
  const bj::array schedule = one("func", "schedule");
  QCOMPARE(json::stringOr(schedule.at(4).as_object(), "exec"), QString("Office hours"));
  QVERIFY2(schedule.at(4).at("set").at("ac1") == *json::parse(std::string_view(R"({"stat":"on","csp":24.0})")),
           qPrintable(json::writeQ(schedule.at(4))));
  // The chiller takes the program's "on", not its set point (no water's).
  QVERIFY2(schedule.at(4).at("set").at("ch1") == *json::parse(std::string_view(R"({"stat":"on"})")),
           qPrintable(json::writeQ(schedule.at(4))));
  QCOMPARE(text(schedule.at(0)), QString("202612150800"));
  QCOMPARE(text(one("alert", "").at(3)), QString("al1"));
  QVERIFY2(one("func", "interlock").at(4) ==
               *json::parse(std::string_view(
                   R"({"exec":"Leak closes valves","set":{"vl1":{"stat":"off"},"vl2":{"stat":"off"}}})")),
           qPrintable(json::writeQ(one("func", "interlock").at(4))));
  // Every record lies in time order and not after the clock.
  QString before;
  for (const auto& r : all) {
    const QString stamp = text(r.as_array().at(0));
    QVERIFY2(before <= stamp && stamp <= s.site->sim().model().now().toString("yyyyMMddHHmm"), qPrintable(stamp));
    before = stamp;
  }
}

void TstSimDay::madeUpDayIsTheSitesOwn_data() {
  QTest::addColumn<QDateTime>("now");
  QTest::addColumn<bool>("weekday");
  QTest::newRow("a Tuesday evening") << QDateTime(QDate(2026, 12, 15), QTime(23, 0)) << true;
  QTest::newRow("a Sunday evening") << QDateTime(QDate(2026, 12, 20), QTime(23, 0)) << false;
}

// The part of the day before the simulator started names the site's own controller, programs,
// scenes, interlocks and stops, at their own times.
void TstSimDay::madeUpDayIsTheSitesOwn() {
  QFETCH(QDateTime, now);
  QFETCH(bool, weekday);
  Site s(now);
  QVERIFY(s.login());
  const bj::array history = s.history(now.date());
  const auto names = [&](const char* section, const char* inner = nullptr) {
    QStringList out;
    const bj::object* o = json::getObject(s.model(), section);
    if (o && inner) o = json::getObject(*o, inner);
    if (o)
      for (const auto& [id, v] : *o) out << json::stringOr(v.as_object(), "name");
    return out;
  };
  const QStringList scenes = names("scenes"), interlocks = names("interlock", "program"), stops = names("em_stop"),
                    programs = names("schedule", "program");
  for (const auto& r : history) {
    const bj::array& rec = r.as_array();
    if (text(rec.at(1)) != "func") continue;
    const QString action = text(rec.at(2));
    const bj::object* detail = rec.at(4).if_object();
    const QString run = detail ? json::stringOr(*detail, "exec") : QString();
    const QStringList& own = action == "scene"              ? scenes
                             : action == "interlock"        ? interlocks
                             : action.startsWith("em_stop") ? stops
                             : action == "schedule"         ? programs
                                                            : QStringList{run};
    QVERIFY2(own.contains(run), qPrintable(json::writeQ(r)));
  }
  const auto start = recordsOf(history, "system", "sys_start");
  QCOMPARE(start.size(), std::size_t(1));
  QCOMPARE(json::writeQ(start.front().at(4)), QString(R"({"model":"alder","ver":"3.1.0"})"));
  // "Office hours" runs at its pattern's times on weekdays only.
  QStringList times;
  for (const auto& r : recordsOf(history, "func", "schedule")) times << text(r.at(0)).mid(8);
  QCOMPARE(times, weekday ? QStringList({"0800", "1830"}) : QStringList());
  QVERIFY(!recordsOf(history, "func", "scene").empty());
  QVERIFY(!recordsOf(history, "func", "interlock").empty());
}

// The operation-time report: only equipment runs, a program's points from its runs, the others
// all day while they are on and not at all while they are off; meters, sensors and status
// inputs never.
void TstSimDay::operationTimesFollowStateAndProgram() {
  Site s(QDateTime(QDate(2026, 12, 15), QTime(12, 30)));
  QVERIFY(s.login());
  bj::array all;
  for (const auto& [id, v] : s.model().at("points").as_object()) all.push_back(bj::string(id));
  bj::object arg = dayArg(QDate(2026, 12, 15));
  arg["points"] = all;
  const bj::object hours = s.data("hourly_op_time", arg);
  const auto hoursOf = [&hours](const char* id) {
    QList<qint64> out;
    for (const auto& h : hours.at(id).as_array()) out << json::asInt(h).value_or(-1);
    return out;
  };
  const QList<qint64> program = hoursOf("ac1");  // "Office hours": on from 08:00
  QCOMPARE(program.size(), 13);
  // The fire-stop drill of the made-up morning stops it from 11:00 to 11:05.
  for (int h = 0; h < 13; ++h) QCOMPARE(program[h], h < 8 ? 0 : h == 11 ? 3300 : h < 12 ? 3600 : 1800);
  QCOMPARE(hoursOf("rf1").first(), qint64(3600));  // the cold room is on and no program switches it
  for (const char* id : {"ac3", "m1", "m3", "v1", "st1", "lk1", "al1", "sh1"}) {
    qint64 sum = 0;
    for (qint64 h : hoursOf(id)) sum += h;
    QVERIFY2(sum == 0, id);
  }
  // Not every point runs the same hours.
  QSet<QString> forms;
  for (const auto& [id, list] : hours) forms << json::writeQ(list);
  QVERIFY(forms.size() >= 3);
  bj::object total = bj::object{{"points", bj::array{"m1", "st1", "ac1"}}};
  const bj::object totals = s.data("total_op_time", total);
  QCOMPARE(json::asInt(totals.at("m1")).value_or(-1), 0);
  QCOMPARE(json::asInt(totals.at("st1")).value_or(-1), 0);
  QVERIFY(json::asInt(totals.at("ac1")).value_or(0) > 0);
}

// In December a unit that heats shows heating energy; one set to cool shows cooling energy
// only where its room needs cooling (a set point below where the room settles), and only
// moves air where the room stays below its set point, as the rooms show. The chiller plant
// makes chilled water (books cooling) only while such a unit cools, else it runs its pumps.
void TstSimDay::qorFiguresFollowWhatEachUnitDoes() {
  for (const double csp : {24.0, 16.0}) {
    Site s(QDateTime(QDate(2026, 12, 16), QTime(1, 0)), madeUpDemo(csp));
    QVERIFY(s.login());
    const bj::object rows =
        test::await(s.conn->billing().getQorData(QDate(2026, 12, 15), QDate(2026, 12, 16), {"ac1", "ch1"})).valueOr({});
    const auto sums = [&rows](const char* id) {
      std::array<double, 5> sum{};
      for (const auto& r : rows.at(id).as_array())
        for (std::size_t i = 0; i < 5; ++i) sum[i] += num(json::at(r.as_array(), i + 1));
      return sum;
    };
    const auto sum = sums("ac1");
    const auto chiller = sums("ch1");
    const QString where = QStringLiteral("set point %1: cool %2, heat %3, fan %4; chiller cool %5, pumps %6")
                              .arg(csp)
                              .arg(sum[0])
                              .arg(sum[1])
                              .arg(sum[3])
                              .arg(chiller[0])
                              .arg(chiller[3]);
    QVERIFY2(sum[1] == 0 && sum[3] > 0, qPrintable(where));
    QVERIFY2(csp < 20 ? sum[0] > sum[3] : sum[0] == 0, qPrintable(where));
    QVERIFY2(csp < 20 ? chiller[0] > 0 : chiller[0] == 0, qPrintable(where));
    QVERIFY2(chiller[1] == 0 && chiller[3] > 0, qPrintable(where));
  }
  Site s(QDateTime(QDate(2026, 12, 16), QTime(1, 0)));
  QVERIFY(s.login());
  const bj::object rows =
      test::await(s.conn->billing().getQorData(QDate(2026, 12, 15), QDate(2026, 12, 16), {"ac2", "hrv1"})).valueOr({});
  const auto sums = [&rows](const char* id) {
    std::array<double, 5> out{};
    for (const auto& r : rows.at(id).as_array())
      for (std::size_t i = 0; i < 5; ++i) out[i] += num(json::at(r.as_array(), i + 1));
    return out;
  };
  const auto heating = sums("ac2");
  QVERIFY2(heating[1] > 0 && heating[0] == 0, qPrintable(QString::number(heating[0])));
  const auto ventilation = sums("hrv1");
  QVERIFY(ventilation[3] > 0 && ventilation[0] == 0 && ventilation[1] == 0);
}

void TstSimDay::unitsAreBookedAsTheyReport_data() {
  QTest::addColumn<QString>("unit");
  QTest::addColumn<bool>("madeUp");  // the demo as its made-up day leaves it, else as its file has it
  QTest::addColumn<QString>("actual");
  QTest::addColumn<int>("column");  // where the QOR books it
  // "Open office west" is in automatic mode (cooling at 24, heating at 21.5 degrees).
  QTest::newRow("an automatic unit heating a December office") << "ac5" << true << "H" << 1;
  // "Meeting room A" is set to cool at 24 degrees, its room at 26.5.
  QTest::newRow("a cooling unit whose room is above its set point") << "ac1" << false << "C" << 0;
}

// What a unit reports doing ("actual_mode" and "thermo": what "What runs and why" says) is
// what its energy is booked as, live and in the days made up before: an automatic unit that
// heats its room is booked as heating, one set to cool whose room is above its set point as
// cooling.
void TstSimDay::unitsAreBookedAsTheyReport() {
  QFETCH(QString, unit);
  QFETCH(bool, madeUp);
  QFETCH(QString, actual);
  QFETCH(int, column);
  const QDateTime start(QDate(2026, 12, 15), QTime(9, 0));
  Site s(start, madeUp ? madeUpDemo() : sim::Simulator::demoSite());
  QVERIFY(s.login());
  for (int minute = 1; minute <= 45; ++minute) s.to(start.addSecs(60 * minute));
  const bj::object& point = s.model().at("points").at(json::toStd(unit)).as_object();
  QCOMPARE(json::stringOr(point, "actual_mode"), actual);
  QCOMPARE(json::stringOr(point, "thermo"), QString("on"));
  const Rows today = qorRows(s, start.date(), start.date().addDays(1), {unit});
  // The office hours began at 08:00 (made up), the simulator at 09:00.
  for (const QTime quarter : {QTime(8, 15), QTime(8, 30), QTime(8, 45), QTime(9, 0), QTime(9, 15), QTime(9, 30)}) {
    if (!madeUp && quarter < start.time()) continue;
    const auto row = today.value(unit).value(QDateTime(start.date(), quarter).toString("yyyyMMddHHmm"));
    QVERIFY2(row[std::size_t(column)] > 0.5 * sumOf(row),
             qPrintable(
                 QStringLiteral("%1: %2 of %3").arg(quarter.toString()).arg(row[std::size_t(column)]).arg(sumOf(row))));
  }
  if (!madeUp) return;
  // The whole of November, made up: heating, never cooling.
  std::array<double, 5> month{};
  for (const auto& row : qorRows(s, QDate(2026, 11, 1), QDate(2026, 11, 30), {unit}).value(unit))
    for (std::size_t i = 0; i < 5; ++i) month[i] += row[i];
  QVERIFY2(month[1] > month[3] && month[0] == 0,
           qPrintable(QStringLiteral("cool %1, heat %2, fan %3").arg(month[0]).arg(month[1]).arg(month[3])));
}

// Half a month of the manager's sites: a unit's fault now and then, not every day; energy per
// square metre like an ordinary office (some 150 to 300 kWh a year).
void TstSimDay::billAndAnalysisAgree_data() {
  QTest::addColumn<QDateTime>("clock");
  QTest::addColumn<QString>("tenant");
  QTest::addColumn<QString>("unit");
  QTest::addColumn<QDate>("from");
  QTest::addColumn<QDate>("to");
  QTest::addColumn<QTime>("offAt");  // the unit switched off then, on the clock's day
  const QDateTime evening(QDate(2026, 12, 15), QTime(20, 40));
  QTest::newRow("a meeting room's unit, yesterday") << evening << "North Offices"
                                                    << "ac1" << QDate(2026, 12, 14) << QDate(2026, 12, 14) << QTime();
  QTest::newRow("a meeting room's unit, November") << QDateTime(QDate(2026, 12, 17), QTime(9, 0)) << "North Offices"
                                                   << "ac1" << QDate(2026, 11, 1) << QDate(2026, 11, 30) << QTime();
  QTest::newRow("the chiller, a week with its weekend")
      << evening << "Plant Room"
      << "ch1" << QDate(2026, 12, 7) << QDate(2026, 12, 13) << QTime();
  QTest::newRow("an office unit, this month up to the clock")
      << evening << "South Offices"
      << "ac2" << QDate(2026, 12, 1) << QDate(2026, 12, 15) << QTime();
  QTest::newRow("a ventilator, today with the clock inside a quarter")
      << QDateTime(QDate(2026, 12, 16), QTime(14, 52)) << "Plant Room"
      << "hrv1" << QDate(2026, 12, 16) << QDate(2026, 12, 16) << QTime();
  QTest::newRow("a unit switched off inside a quarter, that day")
      << QDateTime(QDate(2026, 12, 17), QTime(16, 40)) << "North Offices"
      << "ac1" << QDate(2026, 12, 17) << QDate(2026, 12, 17) << QTime(16, 50);
}

// The energy of one unit over one period is one figure on its tenant's bill and in the QOR
// analysis as the analysis page adds it up: the bill's zones of the unit add up to the
// quarter hours of the period, to the watt-hour, also when the unit was switched inside one.
void TstSimDay::billAndAnalysisAgree() {
  QFETCH(QDateTime, clock);
  QFETCH(QString, tenant);
  QFETCH(QString, unit);
  QFETCH(QDate, from);
  QFETCH(QDate, to);
  QFETCH(QTime, offAt);
  Site s(clock, madeUpDemo());
  QVERIFY(s.login());
  if (offAt.isValid()) {
    // On when the clock starts, off at `offAt`; read half an hour later.
    QVERIFY(test::await(s.conn->equipment().operate(unit, bj::object{{"stat", "on"}})));
    for (QDateTime t = clock.addSecs(60); t <= QDateTime(clock.date(), offAt); t = t.addSecs(60)) s.to(t);
    QVERIFY(test::await(s.conn->equipment().operate(unit, bj::object{{"stat", "off"}})));
    for (QDateTime t = QDateTime(clock.date(), offAt).addSecs(60); t <= QDateTime(clock.date(), offAt).addSecs(1800);
         t = t.addSecs(60))
      s.to(t);
  }
  const auto wattHours = [](double kwh) { return std::llround(kwh * 1000.0); };
  const bj::object bill = test::await(s.conn->billing().getBillData({from.year(), from.month(), from.day()},
                                                                    {to.year(), to.month(), to.day()}, tenant))
                              .valueOr({});
  const bj::object* data = json::getObject(bill, "data");
  const bj::object* zones = data ? json::getObject(*data, json::toStd(unit)) : nullptr;
  QVERIFY2(zones, qPrintable(json::writeQ(bill)));
  qint64 billed = 0;
  for (const auto& [kind, byZone] : *zones)
    for (const auto& [zone, figures] : byZone.as_object()) billed += wattHours(num(json::at(figures.as_array(), 0)));
  // As the page asks (up to the day after the last) and adds up the period's quarter hours.
  qor::AnalysisPeriod period = qor::dayPeriod(from);
  period.kind = 1;
  period.last = to;
  period.to = to.addDays(1);
  const bj::object rows = test::await(s.conn->billing().getQorData(from, period.to, {unit})).valueOr({});
  const std::vector<qor::PointTotal> totals = qor::pointTotals(rows, &period);
  QCOMPARE(totals.size(), std::size_t(1));
  qint64 analysed = 0;
  for (double v : totals[0].values) analysed += wattHours(v);
  QVERIFY2(analysed > 0, qPrintable(QString::number(billed)));
  QCOMPARE(billed, analysed);
  if (offAt.isValid()) {
    // The quarter the unit was switched off in is in both, with what the unit used in it.
    const QString quarter =
        QDateTime(clock.date(), QTime(offAt.hour(), offAt.minute() / 15 * 15)).toString("yyyyMMddHHmm");
    const auto row = qorRows(s, from, period.to, {unit}).value(unit).value(quarter);
    QVERIFY2(sumOf(row) > 0, qPrintable(quarter));
  }
}

void TstSimDay::demoEquipmentMayBeOperated_data() {
  QTest::addColumn<QString>("site");
  QTest::newRow("the demo site") << "demo";
  QTest::newRow("the manager demo's site controllers") << "manager";
  QTest::newRow("a generated site") << "generated";
}

// Each point of the demos says whether it may be operated, as a site controller does: the
// equipment yes ("op_cap" true: the schedule editor offers it, a program's targets show by
// name), sensors, meters and inputs no; the demo's freezer is kept out as its site keeps it.
void TstSimDay::demoEquipmentMayBeOperated() {
  QFETCH(QString, site);
  static const QStringList kOperable = {"Ac",    "Hrv",     "Apu",  "Dehumi",  "Chiller", "Switch",
                                        "Level", "LevelSw", "Rgbw", "Shutter", "Lock"};
  std::vector<bj::object> pointLists;
  if (site == "demo") {
    // As the connection reads them.
    Site s(QDateTime(QDate(2026, 12, 15), QTime(10, 0)));
    QVERIFY(s.login());
    bj::object points;
    for (const QString& id : s.conn->model().pointIdList())
      if (const auto info = s.conn->model().pointData(id)) points[json::toStd(id)] = *info;
    QVERIFY(points.size() > 40);
    // The "Office hours" program's targets are all offered.
    for (const char* id : {"ac2", "sw1", "ch1", "ac1", "ac4", "ac5", "ac8"})
      QVERIFY2(json::isTrue(points.at(id).as_object(), "op_cap"), id);
    pointLists.push_back(std::move(points));
  } else if (site == "manager") {
    const bj::object manager = sim::area_msm::managerSite();
    for (const auto& [mac, controller] : manager.at("msm").at("controllers").as_object())
      pointLists.push_back(controller.at("points").as_object());
    QVERIFY(pointLists.size() >= 3);
  } else {
    pointLists.push_back(sim::SiteModel::generated(40).at("points").as_object());
  }
  for (const bj::object& points : pointLists)
    for (const auto& [id, p] : points) {
      const bj::object& point = p.as_object();
      const QString type = json::stringOr(point, "type");
      const QString where = json::toQ(id) + " " + type;
      QVERIFY2(json::getBool(point, "op_cap").has_value(), qPrintable(where));
      if (type == "Refrige") continue;
      QVERIFY2(*json::getBool(point, "op_cap") == kOperable.contains(type), qPrintable(where));
    }
}

void TstSimDay::managerSitesHaveAnOfficesFaultsAndEnergy() {
  bj::object manager = sim::area_msm::managerSite();
  sim::area_msmreport::addDemoReports(manager);
  Site s(QDateTime(QDate(2026, 12, 15), QTime(23, 50)), std::move(manager));
  QVERIFY(s.login());
  // The error counts of Harbour tower's first half of December, as the manager's report asks.
  QVERIFY(test::await(s.conn->startSiteCommandMode("s1")));
  const bj::object month{{"fy", 2026}, {"fm", 12}, {"fd", 1}, {"ty", 2026}, {"tm", 12}, {"td", 16}};
  const bj::value reply = s.ask("data", "monthly_error_info", month);
  s.conn->endSiteCommandMode();
  const bj::value* counts = json::member(reply, "data");
  QVERIFY2(counts && counts->is_object(), qPrintable(json::writeQ(reply)));
  qint64 faults = 0;
  for (const auto& [unit, codes] : counts->as_object())
    for (const auto& [code, n] : codes.as_object()) faults += json::asInt(n).value_or(0);
  QVERIFY2(faults <= 5, qPrintable(QString::number(faults)));
  int sites = 0;
  for (const auto& [id, v] : s.conn->model().getSiteList()) {
    const bj::object& stat = v.at("stat").as_object();
    const auto size = json::asInt(v.at("attr").at("size"));
    const bj::array* energy = json::getArray(stat, "energy");
    if (!size || !energy || energy->size() != 2) continue;
    ++sites;
    // Fifteen days of a year's 150 to 300 kWh per square metre.
    const bj::value& m = (*energy)[1];
    const double used = m.is_string() ? json::toQ(m.get_string()).toDouble() : num(&m);
    const double perArea = used / double(*size);
    QVERIFY2(perArea > 150.0 * 15 / 365 && perArea < 300.0 * 15 / 365,
             qPrintable(json::toQ(id) + ": " + QString::number(perArea)));
  }
  QCOMPARE(sites, 2);
}

// An evening of the demo: what the reports say of the hours before an operation is the
// same after it (the QOR rows, the meters, the operation times of the day, month and year),
// and the counters go on counting what runs from then on.
void TstSimDay::thePastStaysPastAcrossOperations() {
  const QDateTime start(QDate(2026, 12, 15), QTime(20, 40));
  Site s(start, madeUpDemo());
  QVERIFY(s.login());
  s.to(start.addSecs(60));
  const PastFigures before = pastFigures(s, start.date(), start);
  QVERIFY(before.figures.size() > 1000);
  // "Office time" switches the meeting room's unit on; "Leave office" the first floor off.
  s.to(start.addSecs(120));
  QVERIFY(test::await(s.conn->equipment().executeScene("scen1")));
  QVERIFY(test::await(s.conn->equipment().executeScene("scen2")));
  QVERIFY(test::await(s.conn->equipment().executeScene("scen1")));
  for (int minute = 3; minute <= 29; ++minute) s.to(start.addSecs(60 * minute));
  const PastFigures after = pastFigures(s, start.date(), start);
  for (auto it = before.figures.begin(); it != before.figures.end(); ++it)
    QVERIFY2(after.figures.value(it.key()) == it.value(),
             qPrintable(it.key() + ": " + it.value() + " then " + after.figures.value(it.key())));
  // The meeting room's unit has run since 20:42, and the QOR shows it at work from then (on a
  // December evening its room needs no cooling: it moves air).
  bj::object arg = dayArg(start.date());
  arg["points"] = bj::array{"ac1"};
  const bj::array hours = s.data("hourly_op_time", arg).at("ac1").as_array();
  QCOMPARE(hours.size(), std::size_t(22));
  QCOMPARE(json::asInt(hours[20]).value_or(-1), 18 * 60);
  QCOMPARE(json::asInt(hours[21]).value_or(-1), 9 * 60);
  const bj::object qor =
      test::await(s.conn->billing().getQorData(QDate(2026, 12, 15), QDate(2026, 12, 16), {"ac1"})).valueOr({});
  QString working;
  for (const auto& r : qor.at("ac1").as_array())
    if (working.isEmpty() && text(r.as_array().at(0)).mid(8) >= "2000" && num(json::at(r.as_array(), 4)) > 0)
      working = text(r.as_array().at(0)).mid(8);
  QCOMPARE(working, QString("2045"));
}

void TstSimDay::startStateFollowsTheMadeUpDay_data() {
  QTest::addColumn<QDateTime>("start");
  QTest::addColumn<QString>("office");  // the state of the "Office hours" program's points
  QTest::newRow("a Tuesday evening") << QDateTime(QDate(2026, 12, 15), QTime(20, 34)) << "off";
  QTest::newRow("a Tuesday noon") << QDateTime(QDate(2026, 12, 15), QTime(12, 0)) << "on";
  QTest::newRow("a Tuesday at dawn") << QDateTime(QDate(2026, 12, 15), QTime(6, 0)) << "off";
}

// The demo starts as the made-up part of its day leaves it: the program's points as its last
// run set them, the reception unit connected again after its disconnection; the operation
// times of the day agree with the state at the start.
void TstSimDay::startStateFollowsTheMadeUpDay() {
  QFETCH(QDateTime, start);
  QFETCH(QString, office);
  Site s(start, madeUpDemo());
  QVERIFY(s.login());
  const bj::object& points = s.model().at("points").as_object();
  for (const char* id : {"ac1", "ac4", "ac5", "ac8", "ac2", "sw1"})
    QVERIFY2(json::stringOr(points.at(id).as_object(), "stat") == office, id);
  const bj::array history = s.history(start.date());
  QString lastLink;
  for (const auto& r : history)
    if (text(r.as_array().at(3)) == "ac8" && text(r.as_array().at(1)) == "system") lastLink = text(r.as_array().at(2));
  QVERIFY(lastLink.isEmpty() || lastLink == "connect");
  // A point running at the start ran in the hour before it, one that is off was off in it.
  bj::array all;
  for (const auto& [id, v] : points) all.push_back(bj::string(id));
  bj::object arg = dayArg(start.date());
  arg["points"] = all;
  s.to(start.addSecs(60));
  for (const auto& [id, hours] : s.data("hourly_op_time", arg)) {
    const bj::array& h = hours.as_array();
    if (start.time().hour() == 0 || h.size() < std::size_t(start.time().hour())) continue;
    const qint64 lastHour = json::asInt(h[std::size_t(start.time().hour()) - 1]).value_or(-1);
    const bool on = json::stringOr(points.at(id).as_object(), "stat") == "on";
    const bool counted = runsAsEquipment(points.at(id).as_object());
    QVERIFY2(!counted || (on ? lastHour > 0 : lastHour < 3600),
             qPrintable(json::toQ(id) + ": " + QString::number(lastHour)));
  }
}

// Operation times count what runs: a unit switched on in the evening counts its minutes, an
// emergency stop's minutes are not counted, the program's points do not all run the same
// minutes, and for every point the lifetime holds the last year and this one, the year the
// month, the month the day; a point that ran in neither year has no lifetime either.
void TstSimDay::countersCountWhatRuns() {
  const QDateTime start(QDate(2026, 12, 15), QTime(20, 0));
  Site s(start, madeUpDemo());
  QVERIFY(s.login());
  QVERIFY(test::await(s.conn->equipment().operate("ac1", bj::object{{"stat", "on"}})));
  for (int minute = 1; minute <= 40; ++minute) s.to(start.addSecs(60 * minute));
  bj::array all;
  for (const auto& [id, v] : s.model().at("points").as_object()) all.push_back(bj::string(id));
  bj::object arg = dayArg(start.date());
  arg["points"] = all;
  const bj::object hours = s.data("hourly_op_time", arg);
  QCOMPARE(json::asInt(hours.at("ac1").as_array().at(20)).value_or(-1), 40 * 60);
  // 08:00 to 18:30, less the five minutes of the fire-stop drill at 11:00.
  qint64 ac3 = 0, ac1 = 0;
  for (const auto& h : hours.at("ac3").as_array()) ac3 += json::asInt(h).value_or(0);
  for (const auto& h : hours.at("ac1").as_array()) ac1 += json::asInt(h).value_or(0);
  QCOMPARE(ac3, qint64(0));
  QCOMPARE(ac1, qint64(10 * 60 + 30 - 5 + 40) * 60);
  QCOMPARE(json::asInt(hours.at("ac1").as_array().at(11)).value_or(-1), 55 * 60);
  const bj::object month = s.data("daily_op_time", periodArg(QDate(2026, 12, 1), QDate(2027, 1, 1), all));
  const bj::object year = s.data("monthly_op_time", periodArg(QDate(2026, 1, 1), QDate(2026, 12, 31), all));
  const bj::object lastYear = s.data("monthly_op_time", periodArg(QDate(2025, 1, 1), QDate(2025, 12, 31), all));
  const bj::object total = s.data("total_op_time", bj::object{{"points", all}});
  QSet<QString> programMonths;
  for (const char* id : {"ac1", "ac4", "ac5", "ac8", "ac2", "sw1"}) programMonths << json::writeQ(month.at(id));
  QVERIFY2(programMonths.size() >= 4, qPrintable(QString::number(programMonths.size())));
  for (const auto& [id, v] : total) {
    qint64 day = 0, monthSum = 0, yearSum = 0, lastSum = 0;
    for (const auto& h : hours.at(id).as_array()) day += json::asInt(h).value_or(0);
    for (const auto& [d, x] : month.at(id).as_object()) monthSum += json::asInt(x).value_or(0);
    for (const auto& [m, x] : year.at(id).as_object()) yearSum += json::asInt(x).value_or(0);
    for (const auto& [m, x] : lastYear.at(id).as_object()) lastSum += json::asInt(x).value_or(0);
    const qint64 life = json::asInt(v).value_or(-1);
    const QString where = QStringLiteral("%1: %2 >= %3 + %4, %4 >= %5 >= %6")
                              .arg(json::toQ(id))
                              .arg(life)
                              .arg(lastSum)
                              .arg(yearSum)
                              .arg(monthSum)
                              .arg(day);
    QVERIFY2(life >= lastSum + yearSum && yearSum >= monthSum && monthSum >= day, qPrintable(where));
    QVERIFY2((life > 0) == (lastSum + yearSum > 0), qPrintable(where));
    QVERIFY2(json::asInt(month.at(id).at("20261215")).value_or(-1) == day, qPrintable(where));
  }
}

// Every user action in the history names who did it: the made-up day's operations and scene,
// and a log-in, operation, scene run, check-in, account addition, change and removal.
void TstSimDay::everyUserActionNamesItsOperator() {
  const QDateTime start(QDate(2026, 12, 15), QTime(10, 0));
  Site s(start, madeUpDemo());
  QVERIFY(s.login());
  QVERIFY(test::await(s.conn->equipment().operate("ac1", bj::object{{"csp", 23.5}})));
  QVERIFY(test::await(s.conn->equipment().executeScene("scen2")));
  QVERIFY(test::await(s.conn->sites().rentOperation("103", "on")));
  AccountFields account;
  account.name = QStringLiteral("Night guard");
  account.passwd = QStringLiteral("Guard-Pass1");
  account.accountClass = QStringLiteral("User");
  QVERIFY(test::await(s.conn->accounts().addAccount(account)).isAnswered());
  QVERIFY(test::await(s.conn->accounts().deleteAccount(QStringLiteral("Night guard"))).isAnswered());
  s.to(start.addSecs(60));
  bj::array all = s.history(start.date());
  for (const auto& r : s.history(start.date().addDays(-1))) all.push_back(r);
  static const QSet<QString> userActions = {
      "op/",          "op/operate",    "func/scene",         "func/do_check_in",    "func/do_check_out",
      "system/login", "system/logout", "system/add_account", "system/edit_account", "system/delete_account"};
  QSet<QString> seen;
  for (const auto& r : all) {
    const bj::array& rec = r.as_array();
    const QString kind = text(rec.at(1)) + "/" + text(rec.at(2));
    if (!userActions.contains(kind)) continue;
    seen << kind;
    QVERIFY2(!text(rec.at(5)).isEmpty(), qPrintable(json::writeQ(r)));
  }
  for (const char* kind : {"op/", "op/operate", "func/scene", "func/do_check_in", "system/login", "system/add_account",
                           "system/delete_account"})
    QVERIFY2(seen.contains(kind), kind);
  // The account that may not change set points changed none in the made-up day.
  for (const auto& r : all) {
    const bj::array& rec = r.as_array();
    if (text(rec.at(1)) != "op" || text(rec.at(5)) != "User") continue;
    for (const auto& [attr, v] : rec.at(4).as_object())
      QVERIFY2(!QString::fromUtf8(attr.data(), qsizetype(attr.size())).contains("sp"), qPrintable(json::writeQ(r)));
  }
}

// Yesterday has its history, and every earlier day of the month on which the error report
// lists a fault has the fault in its history.
void TstSimDay::everyReportedDayHasItsHistory() {
  const QDateTime start(QDate(2026, 12, 15), QTime(9, 0));
  Site s(start, madeUpDemo());
  QVERIFY(s.login());
  const bj::array yesterday = s.history(start.date().addDays(-1));
  QVERIFY(!recordsOf(yesterday, "func", "schedule").empty());
  int faults = 0;
  for (QDate d(2026, 12, 1); d < start.date(); d = d.addDays(1)) {
    const bj::value reply = s.ask("data", "daily_error_info", dayArg(d));
    const bj::value* counts = json::member(reply, "data");
    QVERIFY(counts && counts->is_object());
    const bj::array history = s.history(d);
    for (const auto& [unit, codes] : counts->as_object())
      for (const auto& [code, n] : codes.as_object()) {
        ++faults;
        bool found = false;
        for (const auto& r : recordsOf(history, "error", ""))
          found = found || (text(r.at(3)) == json::toQ(unit) &&
                            json::isTrue(*json::getObject(r.at(4).as_object(), "error"), code));
        QVERIFY2(found, qPrintable(d.toString() + " " + json::toQ(unit) + " " + json::toQ(code)));
      }
  }
  QVERIFY(faults > 0);
}

// The trend's air-quality series exist and end on what the tiles show: a CO2 and a humidity
// sensor of the site, and the air-quality room's sensors.
void TstSimDay::airQualityTrendsEndOnTheLiveValues() {
  const QDateTime start(QDate(2026, 12, 15), QTime(10, 0));
  Site s(start);
  QVERIFY(s.login());
  for (int minute = 1; minute <= 90; ++minute) s.to(start.addSecs(60 * minute));
  const double co2 = num(s.model().at("points").at("v3").as_object().if_contains("av"));
  QVERIFY2(co2 != 0, "the CO2 sensor reads");
  for (const bj::array& pairs : {bj::array{bj::array{"v3", "non"}, bj::array{"v2", "non"}},
                                 bj::array{bj::array{"iaq_co2_1", "non"}, bj::array{"iaq_humi_1", "non"}}}) {
    const bj::object trend =
        test::await(s.conn->data().getTrendData(QDateTime(QDate(2026, 12, 15), QTime(0, 0)),
                                                QDateTime(QDate(2026, 12, 16), QTime(0, 0)), pairs))
            .valueOr({});
    for (const auto& p : pairs) {
      const std::string id(json::asStringView(p.as_array()[0]).value_or(""));
      const bj::array* series = json::getArray(*json::getObject(trend, id), "non");
      QVERIFY2(series, id.c_str());
      const bj::value* last = nullptr;
      int values = 0;
      for (const auto& slot : *series)
        if (!slot.as_array()[1].is_null()) {
          last = &slot.as_array()[1];
          ++values;
        }
      QVERIFY2(values > 100 && last, id.c_str());
      QCOMPARE(num(last), num(s.model().at("points").at(id).as_object().if_contains("av")));
    }
  }
  // The CO2 sensor moves over the morning.
  const bj::object trend = test::await(s.conn->data().getTrendData(QDateTime(QDate(2026, 12, 15), QTime(10, 0)),
                                                                   QDateTime(QDate(2026, 12, 15), QTime(11, 30)),
                                                                   bj::array{bj::value(bj::array{"v3", "av"})}))
                               .valueOr({});
  QSet<QString> values;
  for (const auto& slot : trend.at("v3").at("av").as_array()) values << json::writeQ(slot.as_array()[1]);
  QVERIFY2(values.size() > 3, qPrintable(QString::number(values.size())));
}

// The water-leak sensor and its valves are where an operator looks: the home favourites, a
// group of their own and the ground-floor plan.
void TstSimDay::leakIsWhereAnOperatorLooks() {
  Site s(QDateTime(QDate(2026, 12, 15), QTime(10, 0)));
  QVERIFY(s.login());
  QVERIFY(s.conn->model().favoriteDevice().contains("al1"));
  bool grouped = false;
  for (const auto& [id, g] : s.model().at("groups").as_object()) {
    const QStringList members = json::toStringList(g.at("mp").as_array());
    if (members.contains("al1") && members.contains("vl1") && members.contains("vl2"))
      grouped = s.conn->model().favoriteGroup().contains(json::toQ(id));
  }
  QVERIFY(grouped);
  const bj::object& plan =
      s.model().at("documents").at("layout_list.json").at("lay1").at("target").at("points").as_object();
  for (const char* id : {"al1", "vl1", "vl2"}) QVERIFY2(plan.contains(id), id);
}

void TstSimDay::thePastStaysPastAcrossEdits_data() {
  QTest::addColumn<QString>("family");
  QTest::addColumn<QString>("sub");
  QTest::addColumn<QString>("arg");
  QTest::newRow("an \"On\" action added to the weekday pattern")
      << "schedule"
      << "modify_pattern"
      << R"({"pat1":{"name":"Weekday","action":{"08:00":{"stat":"on","csp":24.0},"18:30":{"stat":"off"},)"
         R"("21:52":{"stat":"on"}}}})";
  QTest::newRow("the weekday pattern's \"Off\" removed")
      << "schedule"
      << "modify_pattern"
      << R"({"pat1":{"name":"Weekday","action":{"08:00":{"stat":"on","csp":24.0}}}})";
  QTest::newRow("the schedule program deleted") << "schedule"
                                                << "delete_program"
                                                << R"("prog1")";
  QTest::newRow("a scene's unit removed")
      << "scene"
      << "modify_scene"
      << R"({"scen1":{"name":"Office time","icon":"Officetime.png","action":{"ac4":{"stat":"on"},"sw1":{"stat":"on"}}}})";
  QTest::newRow("a unit added to the leak interlock")
      << "interlock"
      << "modify_program"
      << R"({"il1":{"name":"Leak closes valves","exec":true,"exec_condition":"one","duration":0,)"
         R"("condition":[{"mp":"al1","type":"alert","condition":"=","value":{"fix":true}}],)"
         R"("action":[["vl1",{"stat":"off"}],["vl2",{"stat":"off"}],["ac5",{"stat":"on"}]]}})";
  QTest::newRow("the changeover enabled") << "changeover"
                                          << "enable"
                                          << R"({"co1":{"enable":true}})";
  QTest::newRow("a group's member removed") << "group"
                                            << "modify"
                                            << R"(["grp1",{"name":"1F Offices","mp":["ac4","ac5"]}])";
  QTest::newRow("the emergency stop's units changed")
      << "em_stop"
      << "modify_program"
      << R"({"es1":{"name":"Fire stop","exec":true,"trigger":"st1","target":["ac5","ac6"]}})";
  QTest::newRow("a schedule program added for every unit")
      << "schedule"
      << "add_program"
      << R"({"name":"Night watch","exec":true,"target":["ac1","ac2","ac3","ac4","ac5","ac6","ac7","ac8","ch1"],)"
         R"("action":{"pat1":{"exec_dow":[0,1,2,3,4,5,6],"exec_cal":[]}}})";
  QTest::newRow("the schedule program stopped") << "schedule"
                                                << "enable"
                                                << R"({"prog1":{"enable":false}})";
  QTest::newRow("the scene deleted") << "scene"
                                     << "delete_scene"
                                     << R"("scen1")";
  QTest::newRow("the leak interlock deleted") << "interlock"
                                              << "delete_program"
                                              << R"("il1")";
  QTest::newRow("a group deleted") << "group"
                                   << "delete"
                                   << R"("grp1")";
}

// What was recorded never changes when a program, scene, interlock, changeover or group is
// edited, added, stopped or deleted later: the event history of yesterday and of today so far,
// the meters, the QOR rows, the operation times and the bills of the hours before the edit.
void TstSimDay::thePastStaysPastAcrossEdits() {
  QFETCH(QString, family);
  QFETCH(QString, sub);
  QFETCH(QString, arg);
  const QDateTime start(QDate(2026, 12, 15), QTime(20, 40));
  Site s(start, madeUpDemo());
  QVERIFY(s.login());
  s.to(start.addSecs(60));
  // A run while the simulator serves the site, with what it set recorded.
  QVERIFY(test::await(s.conn->equipment().executeScene("scen1")));
  s.to(start.addSecs(120));
  const QDate yesterday = start.date().addDays(-1);
  const auto figures = [&] {
    PastFigures f = pastFigures(s, start.date(), start);
    const PastFigures before = pastFigures(s, yesterday, QDateTime(start.date(), QTime(0, 0)));
    for (auto it = before.figures.begin(); it != before.figures.end(); ++it)
      f.figures.insert("yesterday " + it.key(), it.value());
    for (QDate d : {yesterday, start.date()}) {
      int n = 0;
      for (const auto& r : s.history(d))
        f.figures.insert(QStringLiteral("history %1 %2").arg(d.day()).arg(n++), text(r));
    }
    return f;
  };
  const PastFigures before = figures();
  QVERIFY(before.figures.size() > 1000);
  const bj::value reply = s.ask(qPrintable(family), qPrintable(sub), *json::parse(arg.toStdString()));
  QVERIFY2(reply.is_object() && json::stringOr(reply.get_object(), "result") == "OK", qPrintable(json::writeQ(reply)));
  s.to(start.addSecs(180));
  const PastFigures after = figures();
  for (auto it = before.figures.begin(); it != before.figures.end(); ++it)
    QVERIFY2(after.figures.value(it.key()) == it.value(),
             qPrintable(it.key() + ": " + it.value() + " then " + after.figures.value(it.key())));
}

void TstSimDay::energyOfThePastStaysPast_data() {
  QTest::addColumn<QDateTime>("start");
  QTest::addColumn<QString>("scene");  // a scene run, or
  QTest::addColumn<QString>("point");  // a point operated
  QTest::addColumn<QString>("attrs");
  QTest::newRow("a unit switched on in the evening") << QDateTime(QDate(2026, 12, 15), QTime(20, 34)) << ""
                                                     << "ac1"
                                                     << R"({"stat":"on"})";
  QTest::newRow("the offices sent home at noon") << QDateTime(QDate(2026, 12, 15), QTime(12, 10)) << "scen2"
                                                 << ""
                                                 << "";
  QTest::newRow("the chiller stopped on a Sunday") << QDateTime(QDate(2026, 12, 20), QTime(9, 20)) << ""
                                                   << "ch1"
                                                   << R"({"stat":"off"})";
  QTest::newRow("a unit switched to heating after midnight") << QDateTime(QDate(2026, 12, 16), QTime(0, 20)) << ""
                                                             << "ch1"
                                                             << R"({"mode":"H"})";
}

// What the energy screens read of the time before an operation (the meters by hour, day and
// month, the QOR quarters, the live records' hours and days) is the same half an hour after it.
void TstSimDay::energyOfThePastStaysPast() {
  QFETCH(QDateTime, start);
  QFETCH(QString, scene);
  QFETCH(QString, point);
  QFETCH(QString, attrs);
  Site s(start, madeUpDemo());
  QVERIFY(s.login());
  s.to(start.addSecs(60));
  const QMap<QString, QString> before = pastEnergy(s, start);
  QVERIFY(before.size() > 1000);
  const double reading = num(s.model().at("points").at("m2").as_object().if_contains("meter"));
  if (!scene.isEmpty())
    QVERIFY(test::await(s.conn->equipment().executeScene(scene)));
  else
    QVERIFY(test::await(s.conn->equipment().operate(point, json::parse(attrs.toStdString())->as_object())));
  for (int minute = 2; minute <= 30; ++minute) s.to(start.addSecs(60 * minute));
  const QMap<QString, QString> after = pastEnergy(s, start);
  for (auto it = before.begin(); it != before.end(); ++it) {
    // The live records' hours after the clock's were yesterday's and are today's now.
    if (it.key().startsWith("live") && !after.contains(it.key())) continue;
    QVERIFY2(after.value(it.key()) == it.value(),
             qPrintable(it.key() + ": " + it.value() + " then " + after.value(it.key())));
  }
  // The meter counts on.
  QVERIFY(num(s.model().at("points").at("m2").as_object().if_contains("meter")) > reading);
}

void TstSimDay::unitsUseEnergyOnlyWhileTheyRun_data() {
  QTest::addColumn<QDate>("day");
  QTest::newRow("a weekday") << QDate(2026, 12, 15);
  QTest::newRow("a Sunday") << QDate(2026, 12, 20);
  QTest::newRow("a summer Saturday") << QDate(2026, 7, 11);
}

// Over a whole day each unit's QOR energy follows its operation times: nothing in an hour it
// was off, more than its standby in an hour it ran through; on a holiday the units of the
// weekday program use nothing.
void TstSimDay::unitsUseEnergyOnlyWhileTheyRun() {
  QFETCH(QDate, day);
  Site s(QDateTime(day.addDays(1), QTime(1, 0)));
  QVERIFY(s.login());
  const Rows rows = qorRows(s, day, day.addDays(1));
  bj::array units;
  for (const QString& u : kHvacUnits) units.push_back(json::fromQ(u));
  bj::object arg = dayArg(day);
  arg["points"] = units;
  const bj::object hours = s.data("hourly_op_time", arg);
  int ran = 0, idle = 0;
  for (const QString& unit : kHvacUnits) {
    const bj::array& seconds = hours.at(json::toStd(unit)).as_array();
    QCOMPARE(seconds.size(), std::size_t(24));
    double dayUse = 0;
    for (int h = 0; h < 24; ++h) {
      const qint64 on = json::asInt(seconds[std::size_t(h)]).value_or(-1);
      double standby = 0;
      for (int q = 0; q < 4; ++q)
        standby += rows.value(unit).value(QDateTime(day, QTime(h, q * 15)).toString("yyyyMMddHHmm"))[2];
      const double use = unitHour(rows, unit, day, h);
      dayUse += use;
      const QString where =
          QStringLiteral("%1 %2h: %3 s on, %4 kWh, standby %5").arg(unit).arg(h).arg(on).arg(use).arg(standby);
      if (on == 0) {
        QVERIFY2(use == 0, qPrintable(where));
        ++idle;
      } else if (on == 3600) {
        QVERIFY2(use > standby && standby > 0, qPrintable(where));
        ++ran;
      }
    }
    if (day.dayOfWeek() >= 6 && (unit == "ac1" || unit == "ac4" || unit == "ac5"))
      QVERIFY2(dayUse == 0, qPrintable(unit + ": " + QString::number(dayUse)));
  }
  QVERIFY(ran > 0 && idle > 0);
}

void TstSimDay::energyGrowsWhileAUnitRuns_data() {
  QTest::addColumn<QString>("unit");
  QTest::addColumn<QString>("attrs");
  QTest::addColumn<int>("column");     // where the QOR puts what it does
  QTest::addColumn<double>("ac1Csp");  // the meeting room unit's own cooling set point
  QTest::newRow("cooling") << "ac1"
                           << R"({"stat":"on","mode":"C","csp":14.0})" << 0 << 14.0;
  // On a December evening the room settles below 24 degrees: the unit only moves air.
  QTest::newRow("set to cool, room cool enough") << "ac1"
                                                 << R"({"stat":"on","mode":"C"})" << 3 << 24.0;
  QTest::newRow("heating") << "ac2"
                           << R"({"stat":"on","mode":"H","hsp":26.0})" << 1 << 24.0;
  QTest::newRow("ventilation") << "hrv2"
                               << R"({"stat":"on"})" << 3 << 24.0;
}

// A unit switched on after the program's evening run uses energy every hour of the evening,
// and the air-conditioning meter carries it: its hours are what they are without the unit
// plus what the unit used.
void TstSimDay::energyGrowsWhileAUnitRuns() {
  QFETCH(QString, unit);
  QFETCH(QString, attrs);
  QFETCH(int, column);
  QFETCH(double, ac1Csp);
  const QDateTime start(QDate(2026, 12, 15), QTime(18, 40));
  Site on(start, madeUpDemo(ac1Csp)), off(start, madeUpDemo(ac1Csp));
  QVERIFY(on.login());
  QVERIFY(off.login());
  QVERIFY(test::await(on.conn->equipment().operate(unit, json::parse(attrs.toStdString())->as_object())));
  double liveBefore = 0;
  for (int minute = 1; minute <= 200; ++minute) {
    on.to(start.addSecs(60 * minute));
    off.to(start.addSecs(60 * minute));
    if (minute == 30) liveBefore = num(liveRecord(on, "100").if_contains("day"));
  }
  const QDate day = start.date();
  const Rows rows = qorRows(on, day, day.addDays(1), {unit});
  const bj::array withUnit = on.data("hourly_meter", meterArg(day)).at("m2").as_array();
  const bj::array without = off.data("hourly_meter", meterArg(day)).at("m2").as_array();
  QCOMPARE(withUnit.size(), std::size_t(22));
  double before = 0, total = 0;
  for (int h = 19; h <= 21; ++h) {
    const double use = unitHour(rows, unit, day, h);
    double doing = 0;
    for (int q = 0; q < 4; ++q)
      doing += rows.value(unit).value(QDateTime(day, QTime(h, q * 15)).toString("yyyyMMddHHmm"))[std::size_t(column)];
    const QString where = QStringLiteral("%1h: %2 kWh, %3 in its column").arg(h).arg(use).arg(doing);
    QVERIFY2(use > 0.05 && doing > 0.5 * use, qPrintable(where));
    total += use;
    QVERIFY2(total > before, qPrintable(where));
    before = total;
    // The meter with the unit is the meter without it and the unit's use (rounded to tenths).
    const double meter = num(&withUnit[std::size_t(h)]), idle = num(&without[std::size_t(h)]);
    QVERIFY2(std::abs(meter - idle - use) < 0.11,
             qPrintable(where + QStringLiteral(": meter %1, without %2").arg(meter).arg(idle)));
  }
  // The live air-conditioning figure of the day counts on.
  QVERIFY(num(liveRecord(on, "100").if_contains("day")) > liveBefore);
}

void TstSimDay::metersHoldTheirParts_data() {
  QTest::addColumn<QDateTime>("now");
  QTest::newRow("a Tuesday evening, all units on") << QDateTime(QDate(2026, 12, 15), QTime(20, 34));
  QTest::newRow("a Sunday noon") << QDateTime(QDate(2026, 12, 20), QTime(12, 0));
  QTest::newRow("a summer afternoon") << QDateTime(QDate(2026, 7, 14), QTime(15, 30));
}

// The air-conditioning meter holds its units and a small base load, hour by hour and day by
// day; the live records of a category are their meters', and the building's total is the sum
// of the categories.
void TstSimDay::metersHoldTheirParts() {
  QFETCH(QDateTime, now);
  Site s(now, madeUpDemo());
  QVERIFY(s.login());
  // Every unit on.
  for (const QString& unit : kHvacUnits)
    QVERIFY(test::await(s.conn->equipment().operate(unit, bj::object{{"stat", "on"}})));
  s.to(now.addSecs(60 * 20));
  const QDate day = now.date();
  const Rows rows = qorRows(s, day.addDays(-1), day.addDays(1));
  for (const QDate d : {day.addDays(-1), day}) {
    const bj::array hours = s.data("hourly_meter", meterArg(d)).at("m2").as_array();
    double units = 0, meter = 0;
    for (int h = 0; h < int(hours.size()); ++h) {
      double parts = 0;
      for (const QString& unit : kHvacUnits) parts += unitHour(rows, unit, d, h);
      const double m = num(&hours[std::size_t(h)]);
      // The quarter the clock is in has no QOR row yet: the hour's meter holds more.
      const QString where = QStringLiteral("%1 %2h: meter %3, units %4").arg(d.toString()).arg(h).arg(m).arg(parts);
      QVERIFY2(m >= parts - 0.05, qPrintable(where));
      if (QDateTime(d, QTime(h, 0)).addSecs(3600) <= now) QVERIFY2(m - parts < 1.0, qPrintable(where));
      units += parts;
      meter += m;
    }
    const bj::object days = s.data("daily_meter", periodArg(d, d.addDays(1), kMeters)).at("m2").as_object();
    QVERIFY2(num(days.if_contains(json::toStd(d.toString("yyyyMMdd")))) >= units - 0.5,
             qPrintable(QStringLiteral("%1: %2 for units of %3").arg(d.toString()).arg(json::writeQ(days)).arg(units)));
    QVERIFY(std::abs(num(days.if_contains(json::toStd(d.toString("yyyyMMdd")))) - meter) < 0.2);
  }
  // With every unit on the meter's hour is far above its idle base.
  const bj::object ac = liveRecord(s, "100");
  QVERIFY2(num(ac.if_contains("hour")) > 1.0, qPrintable(json::writeQ(ac)));
  const bj::object m2 = liveRecord(s, "m2"), lighting = liveRecord(s, "101"), total = liveRecord(s, "total_energy");
  for (const char* k : {"hour", "day", "month"}) {
    QCOMPARE(num(ac.if_contains(k)), num(m2.if_contains(k)));
    const double sum = num(ac.if_contains(k)) + num(lighting.if_contains(k));
    QVERIFY2(std::abs(num(total.if_contains(k)) - sum) < 0.15, k);
  }
}

void TstSimDay::lifetimeHoldsYearMonthDay_data() {
  QTest::addColumn<QString>("meter");
  QTest::addColumn<QDateTime>("now");
  for (const char* m : {"m1", "m2", "m3", "m4"}) {
    QTest::addRow("%s in December", m) << QString(m) << QDateTime(QDate(2026, 12, 15), QTime(20, 34));
    QTest::addRow("%s on New Year's morning", m) << QString(m) << QDateTime(QDate(2027, 1, 1), QTime(0, 40));
  }
}

// A meter's reading holds its year, the year its month, the month its day; a month is the sum
// of its days, and the live record's month is the meter's.
void TstSimDay::lifetimeHoldsYearMonthDay() {
  QFETCH(QString, meter);
  QFETCH(QDateTime, now);
  Site s(now);
  QVERIFY(s.login());
  s.to(now.addSecs(60));
  const std::string id = json::toStd(meter);
  const QDate today = now.date(), first(today.year(), today.month(), 1);
  const bj::array one{json::fromQ(meter)};
  const bj::object months =
      s.data("monthly_meter", periodArg(QDate(today.year(), 1, 1), QDate(today.year(), 12, 31), one))
          .at(id)
          .as_object();
  const bj::object days = s.data("daily_meter", periodArg(first, first.addMonths(1), one)).at(id).as_object();
  const bj::array hours = s.data("hourly_meter",
                                 [&] {
                                   bj::object a = dayArg(today);
                                   a["points"] = one;
                                   return a;
                                 }())
                              .at(id)
                              .as_array();
  double year = 0, monthDays = 0, day = 0;
  for (const auto& [m, v] : months) year += num(&v);
  for (const auto& [d, v] : days) monthDays += num(&v);
  for (const auto& h : hours) day += num(&h);
  const double month = num(months.if_contains(json::toStd(today.toString("yyyyMM"))));
  const double todays = num(days.if_contains(json::toStd(today.toString("yyyyMMdd"))));
  const double life = num(s.model().at("points").at(id).as_object().if_contains("meter"));
  const QString where = QStringLiteral("%1 >= %2 >= %3 >= %4").arg(life).arg(year).arg(month).arg(todays);
  QVERIFY2(life > 0 && life >= year && year >= month && month >= todays && todays >= 0, qPrintable(where));
  QVERIFY2(std::abs(month - monthDays) < 0.05 * double(days.size()), qPrintable(where));
  QVERIFY2(std::abs(todays - day) < 0.05 * double(hours.size()), qPrintable(where));
  if (meter != "m3") {
    const bj::object live = liveRecord(s, meter.toLatin1().constData());
    QCOMPARE(num(live.if_contains("month")), month);
    QCOMPARE(num(live.if_contains("day")), todays);
  }
  // The reading counts on, never back.
  for (int minute = 2; minute <= 20; ++minute) {
    s.to(now.addSecs(60 * minute));
    const double next = num(s.model().at("points").at(id).as_object().if_contains("meter"));
    QVERIFY2(next >= life, qPrintable(QStringLiteral("%1 then %2").arg(life).arg(next)));
  }
}

// The PM2.5 sensor's chart ends on the value its tile shows, and its past keeps its values.
void TstSimDay::dustEndsOnTheLiveValue() {
  const QDateTime start(QDate(2026, 12, 15), QTime(10, 0));
  Site s(start);
  QVERIFY(s.login());
  for (int minute = 1; minute <= 90; ++minute) s.to(start.addSecs(60 * minute));
  const QDateTime midnight(start.date(), QTime(0, 0));
  const auto first = dust(s, midnight, midnight.addDays(1));
  QVERIFY2(first.size() > 100, qPrintable(QString::number(first.size())));
  const double live = num(s.model().at("points").at("iaq_pm25_1").as_object().if_contains("av"));
  QCOMPARE(first.back().second, live);
  for (int minute = 91; minute <= 150; ++minute) s.to(start.addSecs(60 * minute));
  const auto later = dust(s, midnight, midnight.addDays(1));
  QVERIFY(later.size() > first.size());
  for (std::size_t k = 0; k + 1 < first.size(); ++k) QCOMPARE(later[k], first[k]);
  QCOMPARE(later.back().second, num(s.model().at("points").at("iaq_pm25_1").as_object().if_contains("av")));
}

void TstSimDay::dustIsNoWave_data() {
  QTest::addColumn<int>("hours");
  QTest::newRow("sixteen hours") << 16;
  QTest::newRow("fifteen hours") << 15;
  QTest::newRow("a day") << 24;
}

// Two days of the PM2.5 chart do not repeat themselves after a fixed number of hours, and
// keep to a building's values.
void TstSimDay::dustIsNoWave() {
  QFETCH(int, hours);
  const QDateTime now(QDate(2026, 12, 17), QTime(0, 0));
  Site s(now);
  QVERIFY(s.login());
  const auto series = dust(s, now.addDays(-2), now);
  QVERIFY2(series.size() >= 2 * 288, qPrintable(QString::number(series.size())));
  const std::size_t lag = std::size_t(hours) * 12;
  int differ = 0, pairs = 0;
  for (std::size_t k = 0; k + lag < series.size(); ++k, ++pairs) {
    if (std::abs(series[k].second - series[k + lag].second) > 2.0) ++differ;
    QVERIFY2(series[k].second > 0.0 && series[k].second < 80.0, qPrintable(series[k].first));
  }
  QVERIFY2(differ > pairs / 3, qPrintable(QStringLiteral("%1 of %2").arg(differ).arg(pairs)));
}

// Switching the lobby's air purifier and ventilation off lets the dust rise over the lunch
// hours; what the chart held before stays.
void TstSimDay::dustFallsWhileTheAirIsCleaned() {
  const QDateTime start(QDate(2026, 12, 15), QTime(10, 30));
  Site cleaned(start), stale(start);
  QVERIFY(cleaned.login());
  QVERIFY(stale.login());
  const QDateTime midnight(start.date(), QTime(0, 0));
  cleaned.to(start.addSecs(60));
  stale.to(start.addSecs(60));
  const auto before = dust(stale, midnight, start);
  QCOMPARE(before.size(), std::size_t(10 * 12 + 6));
  QCOMPARE(dust(cleaned, midnight, start), before);
  for (const char* id : {"apu1", "hrv1"})
    QVERIFY(test::await(stale.conn->equipment().operate(id, bj::object{{"stat", "off"}})));
  for (int minute = 2; minute <= 120; ++minute) {
    cleaned.to(start.addSecs(60 * minute));
    stale.to(start.addSecs(60 * minute));
  }
  const auto pm = [](Site& s) { return num(s.model().at("points").at("iaq_pm25_1").as_object().if_contains("av")); };
  QVERIFY2(pm(stale) > pm(cleaned) + 3.0,
           qPrintable(QStringLiteral("%1 without, %2 with").arg(pm(stale)).arg(pm(cleaned))));
  QCOMPARE(dust(stale, midnight, start), before);
}

ZELMO_TEST_MAIN(TstSimDay)

}  // namespace tst_sim_day

#include "tst_sim_day.moc"
