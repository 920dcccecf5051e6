// The energy management data side against a fake controller on loopback: meters or
// categories from the report settings, the stored meter choice, the request of each period
// and kind, the series of a reply, the newest load winning and the CSV of the chart on show.
#include "support/test_main.h"
#include <QFile>
#include <QTest>

#include "ZelmoLib/energy/bar_chart_model.h"
#include "ZelmoLib/reports/csv_file.h"
#include "ZelmoLib/words/string_table.h"
#include "ZelmoPage/global_access.h"
#include "ZelmoLib/json_util.h"
#include "fixtures/chart_rig.h"
#include "support/test_support.h"

namespace tst_energy_data {

using namespace zelmo;
using namespace std::chrono_literals;
namespace bj = boost::json;

namespace {

// The points are chosen for their edges. m1 and m2 share a name, so one of them must show as
// "Main-2". m2 and g1 carry no unit, and m3 differs with MWh. SMeter counts as a meter like Meter,
// while x1 (gmeter) and t1 (type Ac) must stay out of both the energy and the water list.
const char* kPoints = R"({
  "m1": {"name":"Main","type":"Meter","usage":"emeter","unit":"kWh"},
  "m2": {"name":"Main","type":"SMeter","usage":"emeter"},
  "m3": {"name":"Lab","type":"Meter","usage":"emeter","unit":"MWh"},
  "w1": {"name":"Water","type":"Meter","usage":"wmeter"},
  "g1": {"name":"Solar","type":"Meter","usage":"emeter"},
  "x1": {"name":"Gas","type":"Meter","usage":"gmeter"},
  "t1": {"name":"AC","type":"Ac","usage":"emeter"}})";

// Two enabled categories share the name "Lights", and the disabled 101 between them holds x1,
// which must therefore appear nowhere. w2 is not among kPoints, yet the water list is expected to
// hold it: category points come from these settings. start_month counts from zero, so 3 is April.
const char* kCategories = R"({"start_day":15,"start_month":3,"categories":{
  "is_show_energy_categories":true,"is_energy_generator_enabled":true,
  "is_water_consumption_enabled":true,"is_recycled_water_enabled":true,
  "energy":{"100":{"is_enabled":true,"name":"Lights","points":["m1","m2"]},
            "101":{"is_enabled":false,"name":"Off","points":["x1"]},
            "102":{"is_enabled":true,"name":"Lights","points":["m3"]}},
  "energy_generator":{"points":["g1"]},
  "water_consumption":{"points":["w1"]},
  "recycled_water":{"points":["w2"]}}})";

// Text that does not parse becomes an empty object, so a typo in a test's JSON shows up as missing
// settings or an empty reply, not as a parse error.
bj::object obj(const char* text) { return json::parseObject(text).value_or(bj::object{}); }

// Wraps the data as the controller's answer, ["data",[sub,{"result":"OK","data":{...}}]]. The name
// in sub has to be the one the script entry is registered for.
fixtures::Steps dataReply(const char* sub, const char* data) {
  return {fixtures::Step::reply(bj::array{"data", bj::array{sub, bj::object{{"result", "OK"}, {"data", obj(data)}}}})};
}

// Passed to the models as the present moment, so that expected dates do not move with the clock.
// The 10th lies before a start day of 15, which puts it in the billing month begun on 15 February.
const QDateTime kNow(QDate(2024, 3, 10), QTime(9, 40));

}  // namespace

// The tests share one rig with its fake controller, and each builds its own BarChartModel from the
// session, the local settings and the report settings. Holders set before start() shape the first
// request, and later changes to them load again by themselves. The scripted reply then becomes
// energyDataProvider's state, the series and, from those, the CSV.
class TstEnergyData : public QObject {
  Q_OBJECT
 private Q_SLOTS:
  void initTestCase();
  void init();
  void cleanupTestCase() { m_rig.stop(); }

  void metersAndStoredChoice();
  void periodsOnOpening();
  void requests_data();
  void requests();
  void daySeriesAndCsv();
  void categoryCsvReadBack();
  void failedDayReadFails();
  void newestLoadWins();

 private:
  // Starts a load with the given holders set and waits for its result.
  bool loaded(BarChartModel& model);
  fixtures::ChartRig m_rig;
};

// Runs once, before the first test. Qt Test runs none of the test functions when this fails, so
// they can use m_rig without checking it.
void TstEnergyData::initTestCase() {
  QVERIFY(m_rig.start(QStringLiteral("energy-data"), fixtures::chartDataLoopback(38), fixtures::chartDataLoopback(20),
                      kPoints, fixtures::chartDataFeatures()));
}

// Runs before each test and also before each data row of requests(), so no row sees the replies,
// messages or stored choice of the one before.
void TstEnergyData::init() {
  auto& script = m_rig->ctrl.script();
  // categoryCsvReadBack puts a daily reply of its own in place, so the standard replies are taken
  // out and set afresh.
  for (const char* sub : {"hourly_meter", "daily_meter", "monthly_meter"}) script.remove("data", sub);
  // The lengths differ on purpose: m1 has two hours, m2 and m3 have one, and g1 is left out.
  // daySeriesAndCsv relies on these gaps and on the negative value.
  script.on("data", "hourly_meter", dataReply("hourly_meter", R"({"m1":[1,2.5],"m2":[3],"m3":[-1]})"));
  script.on("data", "daily_meter", dataReply("daily_meter", R"({"m1":{"20240215":1}})"));
  script.on("data", "monthly_meter", dataReply("monthly_meter", R"({"m1":{"202304":5}})"));
  // The result is dropped: the call empties the record, because requests() compares the whole list
  // with a single frame.
  m_rig->takeMessages("data");
  // Forgets the choice stored by metersAndStoredChoice. With it, a later model would open on m3
  // and m1 and ask for those points alone.
  rsys().localSettings.controllerSettings = bj::object{};
}

// Waits for the state to leave Loading, which a failed load does as well. A test that needs a
// successful load has to check the state or the series itself.
bool TstEnergyData::loaded(BarChartModel& model) {
  model.start();
  return fixtures::waitSettled(model.energyDataProvider, EnergyLoad::State::Loading);
}

void TstEnergyData::metersAndStoredChoice() {
  BarChartModel open(rsys().currentShared(), rsys().localSettings, bj::object{}, kNow);
  QCOMPARE(open.energyMeterIds, (QStringList{"m1", "m2", "m3", "g1"}));
  QCOMPARE(open.waterMeterIds, QStringList{"w1"});
  QCOMPARE(open.chosenEnergyMetersProvider.value(), open.energyMeterIds);
  QCOMPARE(open.unitText(0), QString("kWh"));  // the last meter (g1) has none
  // Volume reads "m³", in the chart's axis and the CSV headings alike: the unit through its word.
  StringTable words;
  // The table has to be loaded before the model asks it for a word. The lambda below refers to
  // this local table and must not be called after the function ends.
  QVERIFY(test::await(words.loadStringTable()));
  open.word = [&words](const QString& key) { return words.get(key); };
  QCOMPARE(open.unitText(1), QString::fromUtf8("m\u00B3"));
  QCOMPARE(open.unitText(0), QString("kWh"));

  // The stored order, m3 before m1, has to come back unchanged, not sorted into the order of the
  // meter list. The choice is stored for "E" alone, so water still opens with all its meters.
  QVERIFY(test::await(rsys().setEnergyChartSettings("E", {"m3", "m1"})));
  BarChartModel stored(rsys().currentShared(), rsys().localSettings, bj::object{}, kNow);
  QCOMPARE(stored.chosenEnergyMetersProvider.value(), (QStringList{"m3", "m1"}));
  QCOMPARE(stored.chosenWaterMetersProvider.value(), QStringList{"w1"});

  // With categories shown, the list of single meters stays empty and the points come from the
  // groups instead, the generator's g1 ahead of those of the categories.
  BarChartModel categories(rsys().currentShared(), rsys().localSettings, obj(kCategories), kNow);
  QVERIFY(categories.showCategories);
  QVERIFY(categories.energyMeterIds.isEmpty());
  QCOMPARE(categories.energyCategoryPointIds, (QStringList{"g1", "m1", "m2", "m3"}));
  QCOMPARE(categories.waterCategoryPointIds, (QStringList{"w1", "w2"}));
  QCOMPARE(categories.groups.categories.size(), std::size_t(2));
  // The disabled 101 is dropped, not kept as an empty group, so 102 moves up to index 1.
  QCOMPARE(categories.groups.categories[1].key, QString("102"));
}

void TstEnergyData::periodsOnOpening() {
  BarChartModel model(rsys().currentShared(), rsys().localSettings, obj(R"({"start_day":15,"start_month":3})"), kNow);
  QCOMPARE(model.dayProvider.value(), QDate(2024, 3, 10));
  // Months are keyed from zero by the month they start in. With start day 15, 10 March still
  // belongs to the month begun on 15 February, hence "1" and not "2".
  QCOMPARE(model.billingMonthProvider.value(), QString("1"));
  QCOMPARE(model.monthYearProvider.value(), QDate(2024, 1, 1));
  QCOMPARE(model.fiscalYearProvider.value(), QString("1"));
  // The month that holds today (10 March) runs up to today, and says so.
  QCOMPARE(model.billingMonths()[1].label, "15/2 - 10/3 (" + rsys().getWord("to_date") + ")");
  QVERIFY(model.billingMonths()[1].selected);
  // The month list follows the year field: start day 1, February of a leap year.
  BarChartModel leap(rsys().currentShared(), rsys().localSettings, obj(R"({"start_day":1})"), kNow);
  leap.monthYearProvider.set(QDate(2023, 1, 1));
  QCOMPARE(leap.billingMonths().size(), std::size_t(12));
  QCOMPARE(leap.billingMonths()[1].label, QString("1/2 - 28/2"));
  leap.monthYearProvider.set(QDate(2020, 1, 1));
  QCOMPARE(leap.billingMonths()[1].label, QString("1/2 - 29/2"));
  // This year's list stops at the month that holds today (10 March).
  leap.monthYearProvider.set(QDate(2024, 1, 1));
  QCOMPARE(leap.billingMonths().size(), std::size_t(3));
}

// Kind 0 is energy and 1 is water; period 0 is a day, 1 a billing month and 2 a fiscal year.
// Frames are compared as text, so the order of members and points counts too.
void TstEnergyData::requests_data() {
  QTest::addColumn<QString>("settings");
  QTest::addColumn<QDateTime>("now");
  QTest::addColumn<int>("kind");
  QTest::addColumn<int>("period");
  QTest::addColumn<QString>("frame");
  QTest::newRow("day, energy meters")
      << "{}" << kNow << 0 << 0
      << R"(["data",["hourly_meter",{"year":2024,"month":3,"day":10,"points":["m1","m2","m3","g1"]}]])";
  QTest::newRow("day, water meters") << "{}" << kNow << 1 << 0
                                     << R"(["data",["hourly_meter",{"year":2024,"month":3,"day":10,"points":["w1"]}]])";
  // The end sent is the day after the last one. The month from 15 February therefore ends at 15
  // March, although its label in the month list stops at today.
  QTest::newRow("billing month, to the day after")
      << R"({"start_day":15})" << kNow << 0 << 1
      << R"(["data",["daily_meter",{"fy":2024,"fm":2,"fd":15,"ty":2024,"tm":3,"td":15,"points":["m1","m2","m3","g1"]}]])";
  // Start day 31 on 1 March: month "1" runs from 1 March, so its range holds today.
  QTest::newRow("start day 31, 1 March")
      << R"({"start_day":31})" << QDateTime(QDate(2027, 3, 1), QTime(8, 0)) << 1 << 1
      << R"(["data",["daily_meter",{"fy":2027,"fm":3,"fd":1,"ty":2027,"tm":3,"td":31,"points":["w1"]}]])";
  // 5 January comes before the 20th, so the month began on 20 December and the range crosses the
  // year: fy is 2024 and ty 2025.
  QTest::newRow("start day 20, 5 January: last year's December")
      << R"({"start_day":20})" << QDateTime(QDate(2025, 1, 5), QTime(8, 0)) << 1 << 1
      << R"(["data",["daily_meter",{"fy":2024,"fm":12,"fd":20,"ty":2025,"tm":1,"td":20,"points":["w1"]}]])";
  // start_month 3 is sent as fm 4. On 10 February 2025 the next start, 1 April 2025, is still
  // ahead, so the year runs from 1 April 2024.
  QTest::newRow("fiscal year, to the next start")
      << R"({"start_day":1,"start_month":3})" << QDateTime(QDate(2025, 2, 10), QTime(8, 0)) << 1 << 2
      << R"(["data",["monthly_meter",{"fy":2024,"fm":4,"fd":1,"ty":2025,"tm":4,"td":1,"points":["w1"]}]])";
  QTest::newRow("categories, energy: generator first")
      << kCategories << kNow << 0 << 0
      << R"(["data",["hourly_meter",{"year":2024,"month":3,"day":10,"points":["g1","m1","m2","m3"]}]])";
  QTest::newRow("categories, water: consumption then recycled")
      << kCategories << kNow << 1 << 0
      << R"(["data",["hourly_meter",{"year":2024,"month":3,"day":10,"points":["w1","w2"]}]])";
}

// Kind and period are set before the load starts, so one request is expected. The comparison takes
// in the whole list, and a second frame would fail the row as much as a wrong one.
void TstEnergyData::requests() {
  QFETCH(QString, settings);
  QFETCH(QDateTime, now);
  QFETCH(int, kind);
  QFETCH(int, period);
  QFETCH(QString, frame);
  BarChartModel model(rsys().currentShared(), rsys().localSettings, obj(settings.toUtf8().constData()), now);
  model.kindProvider.set(kind);
  model.periodProvider.set(period);
  QVERIFY(loaded(model));
  QCOMPARE(m_rig->takeMessages("data"), QStringList{frame});
}

void TstEnergyData::daySeriesAndCsv() {
  BarChartModel model(rsys().currentShared(), rsys().localSettings, bj::object{}, kNow);
  model.language = QStringLiteral("EN");
  QVERIFY(loaded(model));
  QCOMPARE(model.energyDataProvider.value().state, EnergyLoad::State::Done);
  // Names with "-2"; g1 had no reply entry but the grid gives it 24 zeros.
  QStringList names;
  for (const auto& s : model.series) names << s.name.value_or("?");
  QCOMPARE(names, (QStringList{"Main", "Main-2", "Lab", "Solar", rsys().getWord("accumulated_total")}));
  QVERIFY(model.series.back().rightAxis);
  QCOMPARE(model.series.back().points[1].value.value_or(0), 5.5);  // 1 + 3 - 1, then + 2.5

  // The export is dated 01:05, and the file expected below ends with the 01:00 row although Solar
  // has 24 points.
  const auto csv = model.csvExport(QDateTime(QDate(2024, 3, 10), QTime(1, 5)));
  QVERIFY(csv);
  QCOMPARE(csv->fileName, QString("Energy_Management_Report_E_20240310.csv"));
  // mid(3) skips the three bytes of the UTF-8 byte order mark. An hour missing from a meter's
  // reply gives an empty cell, while Solar, absent from the reply altogether, gives 0.00.
  QCOMPARE(QString::fromUtf8(csvBytes(csv->rows).mid(3)),
           QString(",Main [kWh],Main-2 [kWh],Lab [MWh],Solar [kWh],Accumulated total\r\n"
                   "10/03/2024 00:00,1.00,3.00,-1.00,0.00,3.00\r\n"
                   "10/03/2024 01:00,2.50,,,0.00,5.50"));  // m2 and m3 sent one hour only
}

// Follows a category chart through to the bytes on disk. Generation counts against consumption: on
// 15 February Lights is 1 + 0.25 = 1.25, Lights-2 is 4 and Generation is -2, which makes 3.25. The
// next day adds 1 + 4 - 1.5 = 3.5, for 6.75.
void TstEnergyData::categoryCsvReadBack() {
  m_rig->ctrl.script().remove("data", "daily_meter");
  m_rig->ctrl.script().on(
      "data", "daily_meter",
      dataReply("daily_meter", R"({"g1":{"20240215":2,"20240216":1.5},"m1":{"20240215":1,"20240216":2},
                                   "m2":{"20240215":0.25,"20240216":-1},"m3":{"20240215":4,"20240216":4}})"));
  // The billing month starts on the 15th, so on 16 February it has just two days, one for each row
  // of the file.
  const QDateTime now(QDate(2024, 2, 16), QTime(9, 0));
  BarChartModel model(rsys().currentShared(), rsys().localSettings, obj(kCategories), now);
  model.language = QStringLiteral("EN");
  // Other keys come back as they are, so the chart's last series is named "accumulated_total". The
  // CSV heading still reads "Accumulated total", so it does not come from this function.
  model.word = [](const QString& k) { return k == "energy_gen" ? QString("Generation") : k; };
  model.periodProvider.set(1);
  QVERIFY(loaded(model));
  QStringList names;
  for (const auto& s : model.series) names << s.name.value_or("?");
  // The categories come first and the generator after them, the reverse of the order in which
  // their points are requested.
  QCOMPARE(names, (QStringList{"Lights", "Lights-2", "Generation", "accumulated_total"}));

  const auto csv = model.csvExport(now);
  QVERIFY(csv);
  QCOMPARE(csv->fileName, QString("Energy_Management_Report_E_202402.csv"));
  const auto saved = test::await(saveCsvToDownloads(csv->rows, csv->fileName));
  QVERIFY(saved.ok);
  QFile file(saved.path);
  QVERIFY(file.open(QIODevice::ReadOnly));
  const QByteArray bytes = file.readAll();
  // Category columns carry the unit that the chart's axis names (here the last category
  // point's, m3's "MWh").
  QCOMPARE(bytes, QByteArray("\xEF\xBB\xBF,Lights [MWh],Lights-2 [MWh],Generation [MWh],Accumulated total [MWh]\r\n"
                             "15/02/2024,1.25,4.00,-2.00,3.25\r\n16/02/2024,1.00,4.00,-1.50,6.75"));
  // The file's totals are the chart's accumulated totals of those days.
  QCOMPARE(model.series.back().points[0].value.value_or(0), 3.25);
  QCOMPARE(model.series.back().points[1].value.value_or(0), 6.75);
  // A second export of the same chart never replaces the first.
  const auto again = test::await(saveCsvToDownloads(csv->rows, csv->fileName));
  // The number 2 holds only if the folder had no file of this name before the first save.
  QVERIFY(again.path.endsWith("Energy_Management_Report_E_202402 (2).csv"));
}

// A good load comes first, so that the empty series at the end shows the old chart was cleared and
// not merely never filled.
void TstEnergyData::failedDayReadFails() {
  BarChartModel model(rsys().currentShared(), rsys().localSettings, bj::object{}, kNow);
  QVERIFY(loaded(model));
  QVERIFY(!model.series.empty());
  // Scripted for one request, and before the day changes, because that change sends the request.
  m_rig->ctrl.script().once("data", "hourly_meter",
                            fixtures::Steps{fixtures::Step::reply(
                                bj::array{"data", bj::array{"hourly_meter", bj::object{{"result", "NG"}}}})});
  // The generation tells the new load from the finished one, so the wait below cannot end on a
  // state left by the first.
  const quint64 before = model.energyDataProvider.value().generation;
  model.dayProvider.set(QDate(2024, 3, 9));
  // A refused read is a failed load, never a day without consumption.
  QVERIFY(QTest::qWaitFor([&] {
    return model.energyDataProvider.value().generation > before &&
           model.energyDataProvider.value().state == EnergyLoad::State::Failed;
  }));
  // Nothing of the earlier day may remain, neither data nor series, and without them there is no
  // CSV to export.
  QVERIFY(!model.energyDataProvider.value().data);
  QVERIFY(model.series.empty());
  QVERIFY(!model.csvExport(kNow));
}

// A slow day reply is overtaken by a water month load. When it arrives at last, it must change
// neither the generation nor the period on show.
void TstEnergyData::newestLoadWins() {
  BarChartModel model(rsys().currentShared(), rsys().localSettings, bj::object{}, kNow);
  m_rig->ctrl.script().once(
      "data", "hourly_meter",
      fixtures::Steps{fixtures::Step::reply(
                          bj::array{"data", bj::array{"hourly_meter",
                                                      bj::object{{"result", "OK"}, {"data", obj(R"({"m1":[99]})")}}}})
                          .after(400ms)});
  model.start();
  // The day request has to reach the controller before the holders change. Otherwise the changes
  // could merge with the first load and no late reply would be left to ignore.
  QVERIFY(m_rig->ctrl.waitForReceived("data", 1));
  model.periodProvider.set(1);
  model.kindProvider.set(1);  // two changes in one turn: one load
  QVERIFY(QTest::qWaitFor([&] { return model.energyDataProvider.value().state == EnergyLoad::State::Done; }));
  // shownPeriod belongs to the chart on show, so it must name the second load, not the one started
  // first.
  QCOMPARE(model.shownPeriod.period, 1);
  QCOMPARE(model.shownPeriod.kind, 1);
  const quint64 shown = model.energyDataProvider.value().generation;
  // 600 ms outlasts the 400 ms delay, so the late reply has had time to come in before the checks
  // are repeated.
  QTest::qWait(600);
  QCOMPARE(model.energyDataProvider.value().generation, shown);
  QCOMPARE(model.shownPeriod.period, 1);
  // One request for the day and one for both changes together. A load for each change would make
  // three.
  QCOMPARE(m_rig->ctrl.count("data"), 2);
}

ZELMO_TEST_MAIN(TstEnergyData)

}  // namespace tst_energy_data

#include "tst_energy_data.moc"
