// The demo as a site would keep it, at an early and a late time of the site's clock: nothing
// the simulator serves lies after its clock, every energy figure of a meter is the same on
// every page (real-time energy, energy management by hour, day and month, QOR records), water
// use is an office's, and the manager demo serves the sites of its own records, each its own
// (addresses 127.B.94.N).
#include "support/test_main.h"
#include <QDate>
#include <algorithm>
#include <QDateTime>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>

#include "ZelmoLib/commands/billing_commands.h"
#include "ZelmoLib/api/model_reads.h"
#include "ZelmoLib/connection/zelmo_controller.h"
#include "ZelmoLib/equipment/point_types.h"
#include "ZelmoLib/json_util.h"
#include "ZelmoLib/msm/msm_model.h"
#include "fixtures/clocked_site.h"
#include "sim/areas/msm.h"
#include "sim/areas/msmreport.h"
#include "support/loopback.h"
#include "support/test_support.h"

namespace tst_demo_clock {

using namespace zelmo;
using fixtures::SimulatedSite;
namespace bj = boost::json;

namespace {

QHostAddress address(int n) { return zelmo::test::loopbackAddress(94, n); }
int g_next = 2;

const QStringList kMeters{"m1", "m2", "m3", "m4"};

bj::object day(QDate d) { return bj::object{{"year", d.year()}, {"month", d.month()}, {"day", d.day()}}; }
bj::object period(QDate from, QDate to) {
  return bj::object{{"fy", from.year()}, {"fm", from.month()}, {"fd", from.day()},
                    {"ty", to.year()},   {"tm", to.month()},   {"td", to.day()}};
}
bj::array ids(const QStringList& list) {
  bj::array out;
  for (const QString& id : list) out.push_back(json::fromQ(id));
  return out;
}
double num(const bj::value& v) { return json::asNumber(v).value_or(std::nan("")); }
QString stampOf(const QDateTime& t) { return t.toString(QStringLiteral("yyyyMMddHHmm")); }

// The demo site with its clock at `now`, and a connection logged in as the administrator.
struct ClockedSite : fixtures::ClockedSite {
  explicit ClockedSite(const QDateTime& now, std::optional<bj::object> content = sim::Simulator::demoSite())
      : fixtures::ClockedSite(address(g_next++), now, std::move(content)), clock(now) {}
  // Hourly readings of a day for meters.
  bj::object hours(QDate d, const QStringList& meters) {
    bj::object arg = day(d);
    arg["points"] = ids(meters);
    return data("hourly_meter", std::move(arg));
  }
  bj::object days(QDate from, QDate to, const QStringList& meters) {
    bj::object arg = period(from, to);
    arg["points"] = ids(meters);
    return data("daily_meter", std::move(arg));
  }

  QDateTime clock;
};

// The meters of each real-time key the report settings sum up, and each meter by itself.
QHash<QString, QStringList> meterSums(const bj::object& settings) {
  QHash<QString, QStringList> out;
  const bj::object& categories = settings.at("categories").as_object();
  QStringList all;
  for (const auto& [key, v] : categories.at("energy").as_object()) {
    const QStringList meters = json::toStringList(v.at("points").as_array());
    out.insert(json::toQ(key), meters);
    all << meters;
  }
  out.insert("total_energy", all);
  out.insert("energy_generator", json::toStringList(categories.at("energy_generator").at("points").as_array()));
  for (const QString& m : {"m1", "m2", "m4"}) out.insert(m, {m});
  return out;
}

void compareNear(double actual, double expected, double tolerance, const QString& what) {
  QVERIFY2(std::abs(actual - expected) <= tolerance,
           qPrintable(QStringLiteral("%1: %2, expected %3").arg(what).arg(actual).arg(expected)));
}

}  // namespace

class TstDemoClock : public QObject {
  Q_OBJECT
 private Q_SLOTS:
  void initTestCase();
  void clocks_data();
  void siteServesNothingAfterItsClock_data() { clocks_data(); }
  void siteServesNothingAfterItsClock();
  void everyPageHasTheSameMeters_data() { clocks_data(); }
  void everyPageHasTheSameMeters();
  void waterIsAnOfficesUse();
  void airQualityKindsHaveOneNumberForm();
  void managerServesItsOwnSites();
  void errorReportAndHistoryAgree_data() { clocks_data(); }
  void errorReportAndHistoryAgree();
  void managerSitesUseTheirOwnMetersAndArea_data();
  void managerSitesUseTheirOwnMetersAndArea();
  void unreachableSiteShowsNoUnitCount();
  void managerSitesMoveAtABuildingsPace_data();
  void managerSitesMoveAtABuildingsPace();

 private:
  std::unique_ptr<QTemporaryDir> m_env;
};

void TstDemoClock::initTestCase() { m_env = SimulatedSite::prepareProcess(QStringLiteral("demo-clock"), address(1)); }

void TstDemoClock::clocks_data() {
  QTest::addColumn<QDateTime>("now");
  QTest::newRow("early on a Tuesday") << QDateTime(QDate(2026, 12, 15), QTime(5, 40));
  QTest::newRow("late on a Friday") << QDateTime(QDate(2026, 12, 18), QTime(21, 50));
  QTest::newRow("just after midnight on the first") << QDateTime(QDate(2027, 3, 1), QTime(0, 20));
  QTest::newRow("midday on a Sunday in summer") << QDateTime(QDate(2027, 7, 11), QTime(12, 5));
}

void TstDemoClock::siteServesNothingAfterItsClock() {
  QFETCH(QDateTime, now);
  ClockedSite s(now);
  QVERIFY(s.login());
  const QDate today = now.date();
  const QDate tomorrow = today.addDays(1);
  const QDate monthStart(today.year(), today.month(), 1);
  const QString nowStamp = stampOf(now);
  const int hour = now.time().hour();

  // Energy management: a day holds the hours that have begun, a month the days, a year the months.
  const bj::object todayHours = s.hours(today, kMeters);
  for (const QString& m : kMeters) QCOMPARE(todayHours.at(json::toStd(m)).as_array().size(), std::size_t(hour + 1));
  for (const auto& [m, v] : s.hours(tomorrow, kMeters)) QVERIFY2(v.as_array().empty(), m.data());
  for (const auto& [m, v] : s.days(monthStart, monthStart.addMonths(1), kMeters)) {
    QCOMPARE(v.as_object().size(), std::size_t(today.day()));
    for (const auto& [key, reading] : v.as_object()) QVERIFY2(json::toQ(key) <= nowStamp.left(8), key.data());
  }
  bj::object year = period(QDate(today.year(), 1, 1), QDate(today.year() + 1, 1, 1));
  year["points"] = ids(kMeters);
  for (const auto& [m, v] : s.data("monthly_meter", year)) QCOMPARE(v.as_object().size(), std::size_t(today.month()));

  // Trend, event history, operation times, QOR records: nothing stamped after the clock.
  bj::object trend = period(today, tomorrow);
  trend["fh"] = 0;
  trend["fmin"] = 0;
  trend["th"] = 0;
  trend["tmin"] = 0;
  trend["points"] = bj::array{bj::array{"ac1", "temp"}, bj::array{"v1", "av"}};
  for (const auto& [point, attrs] : s.data("get_trend", trend))
    for (const auto& [attr, series] : attrs.as_object())
      for (const auto& slot : series.as_array()) QVERIFY(json::writeQ(slot.as_array()[0]).mid(1, 12) <= nowStamp);
  const bj::value history = s.ask("data", "get_history", day(today));
  QVERIFY(history.is_array());
  for (const auto& record : history.as_array())
    QVERIFY2(json::asString(record.as_array()[0]).value_or("x") <= nowStamp, qPrintable(json::writeQ(record)));
  bj::object opDay = day(today);
  opDay["points"] = bj::array{"ac1", "ac4", "hrv1"};
  for (const auto& [point, hours] : s.data("hourly_op_time", opDay)) {
    const bj::array& list = hours.as_array();
    QCOMPARE(list.size(), std::size_t(hour + 1));
    QVERIFY(num(list.back()) <= now.time().minute() * 60);
  }
  bj::object opMonth = period(monthStart, monthStart.addMonths(1));
  opMonth["points"] = bj::array{"ac1"};
  QCOMPARE(s.data("daily_op_time", opMonth).at("ac1").as_object().size(), std::size_t(today.day()));
  QVERIFY(s.data("daily_error_info", day(tomorrow)).empty());
  bj::object qor = period(today, tomorrow);
  qor["points"] = bj::array{"ac1", "ch1"};
  const bj::object rows = s.data("get_qor", qor);
  for (const auto& [point, list] : rows)
    for (const auto& row : list.as_array()) {
      // A quarter hour is recorded once it has passed; a record off the grid once its time has come.
      const QDateTime start = QDateTime::fromString(json::asString(row.as_array()[0]).value_or(""), "yyyyMMddHHmm");
      const bool onGrid = start.time().minute() % 15 == 0;
      QVERIFY2(start.isValid() && start.addSecs(onGrid ? 15 * 60 : 0) <= now, qPrintable(json::writeQ(row)));
    }

  // Bills count the days that have begun.
  bj::object bill = period(monthStart, monthStart.addMonths(1).addDays(-1));
  bill["tenant"] = "North Offices";
  const bj::value billed = s.ask("bill", "get_bill_data", bill);
  const bj::object& kinds = billed.at("bill").at("North Offices").as_object();
  int billedDays = 0;
  for (const char* kind : {"weekday", "holiday"})
    if (const auto* zones = json::getObject(kinds, kind); zones && !zones->empty())
      billedDays += int(json::asInt(zones->begin()->value().as_array()[1]).value_or(0));
  QCOMPARE(billedDays, today.day());

  // Live energy: this month's days so far.
  const bj::value rt = s.ask("rt_en", "get_data");
  for (const auto& [key, record] : rt.as_object()) {
    QCOMPARE(record.at("daily").as_array().size(), std::size_t(today.day()));
    QCOMPARE(record.at("hourly").as_array().size(), std::size_t(24));
  }
}

void TstDemoClock::everyPageHasTheSameMeters() {
  QFETCH(QDateTime, now);
  ClockedSite s(now);
  QVERIFY(s.login());
  const QDate today = now.date();
  const QDate monthStart(today.year(), today.month(), 1);
  const int hour = now.time().hour();
  const QHash<QString, QStringList> sums = meterSums(test::await(s.conn->billing().loadReportSettings()).valueOr({}));
  const bj::object todayHours = s.hours(today, kMeters);
  const bj::object yesterdayHours = s.hours(today.addDays(-1), kMeters);
  const bj::object monthDays = s.days(monthStart, today.addDays(1), kMeters);
  bj::object year = period(monthStart, monthStart);
  year["points"] = ids(kMeters);
  const bj::object months = s.data("monthly_meter", year);
  const QString monthKey = monthStart.toString("yyyyMM");
  const bj::value rt = s.ask("rt_en", "get_data");

  for (const auto& [key, meters] : sums.asKeyValueRange()) {
    const bj::object& record = rt.at(json::toStd(key)).as_object();
    double thisHour = 0, thisDay = 0, thisMonth = 0, fromMonths = 0;
    std::vector<double> past24(24, 0.0);
    for (const QString& m : meters) {
      const std::string id = json::toStd(m);
      const bj::array& h = todayHours.at(id).as_array();
      thisHour += num(h.back());
      for (const auto& v : h) thisDay += num(v);
      for (int k = 0; k < 24; ++k)
        past24[std::size_t(k)] +=
            k <= hour ? num(h[std::size_t(k)]) : num(yesterdayHours.at(id).as_array()[std::size_t(k)]);
      for (const auto& [d, v] : monthDays.at(id).as_object()) thisMonth += num(v);
      fromMonths += num(months.at(id).at(json::toStd(monthKey)));
    }
    compareNear(num(record.at("hour")), thisHour, 0.051, key + " this hour");
    compareNear(num(record.at("day")), thisDay, 0.051, key + " today");
    compareNear(num(record.at("month")), thisMonth, 0.051, key + " this month by day");
    compareNear(num(record.at("month")), fromMonths, 0.051, key + " this month by month");
    for (int k = 0; k < 24; ++k)
      compareNear(num(record.at("hourly").as_array()[std::size_t(k)]), past24[std::size_t(k)], 0.051,
                  key + QStringLiteral(" hour %1 of the past 24").arg(k));
    compareNear(num(record.at("daily").as_array().back()), thisDay, 0.051, key + " today in the month's days");
  }

  // The QOR units are what the air-conditioning meter measures: their quarters of today's
  // finished hours are its hours less its own base load (pumps and controls, at most its
  // model's peak an hour).
  const QStringList units = json::toStringList(s.ask("data", "qor_point_list").as_array());
  bj::object qor = period(today, today.addDays(1));
  qor["points"] = ids(units);
  double unitsUse = 0;
  for (const auto& [point, list] : s.data("get_qor", qor))
    for (const auto& row : list.as_array()) {
      const QDateTime start = QDateTime::fromString(json::asString(row.as_array()[0]).value_or(""), "yyyyMMddHHmm");
      if (start.time().hour() >= hour) continue;
      for (std::size_t i = 1; i < row.as_array().size(); ++i) unitsUse += num(row.as_array()[i]);
    }
  double meterUse = 0;
  for (int k = 0; k < hour; ++k) meterUse += num(todayHours.at("m2").as_array()[std::size_t(k)]);
  const double base = num(s.site->sim().model().site().at("meter_model").at("m2").at("peak")) * 1.1;
  QVERIFY2(unitsUse <= meterUse + 0.05 * hour + 0.01 && meterUse - unitsUse <= (base + 0.05) * hour + 0.01,
           qPrintable(QStringLiteral("QOR units %1 of the air-conditioning meter's %2").arg(unitsUse).arg(meterUse)));
}

// A working week of an office: a few cubic metres a day, not a town's.
void TstDemoClock::waterIsAnOfficesUse() {
  ClockedSite s(QDateTime(QDate(2026, 12, 19), QTime(0, 10)));
  QVERIFY(s.login());
  const bj::object days = s.days(QDate(2026, 12, 14), QDate(2026, 12, 19), {"m3"});
  QCOMPARE(days.at("m3").as_object().size(), std::size_t(5));
  for (const auto& [d, v] : days.at("m3").as_object()) QVERIFY2(num(v) > 1.0 && num(v) < 20.0, d.data());
}

// The air-quality rooms of the demo site and of the manager's sites show each kind of value
// (CO2, humidity, ...) with one number of decimals.
void TstDemoClock::airQualityKindsHaveOneNumberForm() {
  std::vector<bj::object> sites{*sim::Simulator::demoSite()};
  const bj::object manager = sim::area_msm::managerSite();
  for (const auto& [mac, controller] : manager.at("msm").at("controllers").as_object())
    sites.push_back(controller.as_object());
  QHash<QString, QSet<std::int64_t>> decimals;
  for (const bj::object& site : sites) {
    const bj::object& points = site.at("points").as_object();
    for (const auto& [room, devices] : site.at("documents").at("iaq_monitoring_settings.json").as_object())
      for (const auto& device : devices.as_array()) {
        const bj::object* point = json::getObject(points, json::asStringView(device.at("id")).value_or(""));
        QVERIFY2(point, room.data());
        if (json::stringOr(*point, "type") != QLatin1String("Value")) continue;
        decimals[json::stringOr(device.as_object(), "type")] << json::getInt(*point, "ndp").value_or(1);
      }
  }
  QVERIFY(decimals.contains("co2"));
  for (const auto& [kind, forms] : decimals.asKeyValueRange()) QVERIFY2(forms.size() == 1, qPrintable(kind));
}

// The manager demo as the simulator program serves it: every site of its own records, each a
// site of its own, every reachable one with figures of its own.
void TstDemoClock::managerServesItsOwnSites() {
  bj::object manager = sim::area_msm::managerSite();
  sim::area_msmreport::addDemoReports(manager);
  QSet<QString> recorded;
  for (const auto& [id, rec] : manager.at("msm").at("sites").as_object())
    recorded << json::stringOr(rec.as_object(), "name");
  ClockedSite s(QDateTime(QDate(2026, 12, 15), QTime(10, 30)), std::move(manager));
  QVERIFY(s.login());
  const bj::object sites = s.conn->model().getSiteList();
  QSet<QString> names, locations, figures;
  for (const auto& [id, v] : sites) {
    const bj::object& attr = v.at("attr").as_object();
    const bj::object& stat = v.at("stat").as_object();
    const QString name = json::stringOr(attr, "name");
    QVERIFY2(recorded.contains(name), qPrintable(name + " is not a site of the simulator's"));
    names << name;
    locations << json::stringOr(attr, "location");
    if (json::isTrue(stat, "connection")) {
      QVERIFY2(stat.contains("energy"), qPrintable(name));
      figures << json::writeQ(stat.at("energy")) + json::writeQ(stat.at("temp")) + json::writeQ(stat.at("ac"));
    }
  }
  QCOMPARE(names, recorded);
  QCOMPARE(names.size(), int(sites.size()));
  QCOMPARE(locations.size(), int(sites.size()));
  QCOMPARE(figures.size(), 2);
}

// Today's error report counts the faults that today's event history raises: the same units
// with the same codes, and none that the history does not name.
void TstDemoClock::errorReportAndHistoryAgree() {
  QFETCH(QDateTime, now);
  ClockedSite s(now);
  QVERIFY(s.login());
  QMap<QString, QMap<QString, qint64>> raised;
  const bj::value history = s.ask("data", "get_history", day(now.date()));
  QVERIFY(history.is_array());
  for (const auto& r : history.as_array()) {
    const bj::array& record = r.as_array();
    if (json::asString(record.at(1)) != QStringLiteral("error")) continue;
    const bj::object* flags = json::getObject(record.at(4).as_object(), "error");
    QVERIFY(flags);
    for (const auto& [code, flag] : *flags)
      if (json::isTrue(*flags, code) && code != "error")
        ++raised[json::asString(record.at(3)).value_or("")][json::toQ(code)];
  }
  QMap<QString, QMap<QString, qint64>> counted;
  for (const auto& [unit, codes] : s.data("daily_error_info", day(now.date())))
    for (const auto& [code, n] : codes.as_object())
      counted[json::toQ(unit)][json::toQ(code)] = json::asInt(n).value_or(-1);
  QCOMPARE(counted, raised);
  // The made-up day raises its fault at 09:15 (on "Büro Nord"): a clock after it shows one.
  QCOMPARE(raised.isEmpty(), now.time() < QTime(9, 15));
}

void TstDemoClock::managerSitesUseTheirOwnMetersAndArea_data() {
  QTest::addColumn<QDateTime>("now");
  QTest::newRow("mid-morning on a Tuesday") << QDateTime(QDate(2026, 12, 15), QTime(10, 30));
  QTest::newRow("late on a Friday") << QDateTime(QDate(2026, 12, 18), QTime(21, 50));
  QTest::newRow("midday on a Sunday in summer") << QDateTime(QDate(2027, 7, 11), QTime(12, 5));
}

// Two sites of different size and use: their energy per square metre, as their tiles show it,
// differs today and this month.
void TstDemoClock::managerSitesUseTheirOwnMetersAndArea() {
  QFETCH(QDateTime, now);
  ClockedSite s(now, sim::area_msm::managerSite());
  QVERIFY(s.login());
  QHash<QString, msm::TileTexts> tiles;
  for (const auto& [id, v] : s.conn->model().getSiteList()) {
    bj::object record = v.as_object();
    const msm::TileTexts t = msm::tileTexts(record.at("attr").as_object(), record);
    tiles.insert(t.name, t);
  }
  const msm::TileTexts harbour = tiles.value("Harbour tower");
  const msm::TileTexts riverside = tiles.value("Riverside plaza");
  QVERIFY(harbour.energyRow && riverside.energyRow);
  QCOMPARE(harbour.size, QStringLiteral("120"));
  QCOMPARE(riverside.size, QStringLiteral("850"));
  QVERIFY2(harbour.today != riverside.today, qPrintable(harbour.today));
  QVERIFY2(harbour.month != riverside.month, qPrintable(harbour.month));
}

// The manager has never reached "Old depot": its tile shows no count of units as if known,
// while the reachable sites count their own controllers' running air conditioners.
void TstDemoClock::unreachableSiteShowsNoUnitCount() {
  ClockedSite s(QDateTime(QDate(2026, 12, 15), QTime(10, 30)), sim::area_msm::managerSite());
  QVERIFY(s.login());
  QHash<QString, msm::TileTexts> tiles;
  for (const auto& [id, v] : s.conn->model().getSiteList()) {
    bj::object record = v.as_object();
    const msm::TileTexts t = msm::tileTexts(record.at("attr").as_object(), record);
    tiles.insert(t.name, t);
  }
  QVERIFY(!tiles.value("Old depot").connected);
  QCOMPARE(tiles.value("Old depot").ac, QStringLiteral("--/--"));
  QCOMPARE(tiles.value("Harbour tower").ac, QStringLiteral("2/3"));
  QCOMPARE(tiles.value("Riverside plaza").ac, QStringLiteral("1/3"));
}

void TstDemoClock::managerSitesMoveAtABuildingsPace_data() {
  QTest::addColumn<QDateTime>("start");
  QTest::newRow("a December evening") << QDateTime(QDate(2026, 12, 17), QTime(18, 40));
  QTest::newRow("a December morning as the program starts") << QDateTime(QDate(2026, 12, 16), QTime(7, 58));
  QTest::newRow("a summer afternoon") << QDateTime(QDate(2027, 7, 14), QTime(15, 0));
}

// The manager demo followed for four minutes in its three-second steps: the site list of the
// login, the pushes after it and a site list read again tell one story (the same figures), no
// site's temperature ranges over two degrees, and each card's set-point range is that of the
// set points its site's units show.
void TstDemoClock::managerSitesMoveAtABuildingsPace() {
  QFETCH(QDateTime, start);
  ClockedSite s(start, sim::area_msm::managerSite());
  QVERIFY(s.login());
  QHash<QString, QList<double>> temps;
  const auto watch = [&] {
    for (const auto& [id, v] : s.conn->model().getSiteList())
      if (const auto t = json::getNumber(v.at("stat").as_object(), "temp")) temps[json::toQ(id)] << *t;
  };
  const auto figures = [](const bj::object& stat) {
    bj::object out;
    for (const char* k : {"temp", "value", "ac", "sp", "energy", "error", "alert", "connection"})
      if (const auto* v = stat.if_contains(k)) out[k] = *v;
    return json::writeQ(out);
  };
  watch();
  for (int step = 1; step <= 80; ++step) {
    s.to(start.addSecs(3 * step));
    const bj::array reply = s.send(bj::array{"msm", bj::array{nullptr, bj::array{"site_list"}}});
    const bj::value* inner = reply.size() == 2 ? json::at(reply[1].as_array(), 1) : nullptr;
    const bj::value* list = inner && inner->is_array() ? json::at(inner->get_array(), 1) : nullptr;
    QVERIFY(list && list->is_object());
    for (const auto& [id, v] : list->get_object()) {
      QTRY_COMPARE(figures(s.conn->model().getSiteList().at(id).at("stat").as_object()),
                   figures(v.at("stat").as_object()));
    }
    watch();
  }
  QCOMPARE(temps.size(), 2);
  for (const auto& [site, seen] : temps.asKeyValueRange()) {
    const auto [low, high] = std::minmax_element(seen.begin(), seen.end());
    QVERIFY2(*high - *low <= 2.0, qPrintable(QStringLiteral("%1: %2 to %3").arg(site).arg(*low).arg(*high)));
  }
  // The set points the units of each reachable site show on their tiles, low and high.
  const bj::object& records = s.model().at("msm").at("sites").as_object();
  for (const auto& [id, v] : s.conn->model().getSiteList()) {
    const bj::object& stat = v.at("stat").as_object();
    if (!json::isTrue(stat, "connection")) continue;
    const QString mac = json::stringOr(records.at(id).as_object(), "mac");
    const bj::object& units = s.model().at("msm").at("controllers").at(json::toStd(mac)).at("points").as_object();
    std::optional<double> low, high;
    for (const auto& [uid, u] : units) {
      const bj::object& unit = u.as_object();
      if (json::stringOr(unit, "type") != "Ac") continue;
      if (const equip::SetpointTarget t = equip::setpointTarget("Ac", unit); t.key) {
        low = std::min(low.value_or(t.value), t.value);
        high = std::max(high.value_or(t.value), t.value);
      }
    }
    QVERIFY(low);
    QCOMPARE(json::writeQ(stat.at("sp")), json::writeQ(bj::array{*low, *high}));
  }
}

ZELMO_TEST_MAIN(TstDemoClock)

}  // namespace tst_demo_clock

#include "tst_demo_clock.moc"
