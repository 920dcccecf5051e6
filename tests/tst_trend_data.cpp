// The trend graph's data side against a fake controller on loopback: tabs and default
// choices, the requests of a load, every span, the stored series choice (four at most),
// the newest load winning and the CSV of the shown period.
#include "support/test_main.h"
#include <QSettings>
#include <QTest>
#include <QTemporaryDir>

#include "ZelmoLib/trend/time_axis_model.h"
#include "ZelmoPage/global_access.h"
#include "ZelmoLib/json_util.h"
#include "fixtures/chart_rig.h"
#include "support/test_support.h"

namespace tst_trend_data {

using namespace zelmo;
using namespace std::chrono_literals;
namespace bj = boost::json;

namespace {

// Runs TimeAxisModel through whole loads and checks both ends: the messages the controller
// received and the series, selection and settings the model is left with. A test builds its own
// model, sets its providers, calls start() and waits for the load state to settle before it reads
// anything. The controller, its connection and the stored settings are shared by the tests, so
// init() resets the reply rules, the message list and the stored choices. One-shot rules replace
// the normal reply where a test needs a late, refused or different one.
const char* kPoints = R"({
  "ac1": {"name":"AC 1","type":"Ac","usage":"ac","icon":"ac"},
  "ac2": {"name":"AC 2","type":"Ac","usage":"ac"},
  "t1":  {"name":"T 1","type":"Value","usage":"temp"},
  "t2":  {"name":"T 2","type":"Value","usage":"temp"},
  "t3":  {"name":"T 3","type":"Value","usage":"temp"},
  "h1":  {"name":"Humi 1","type":"Value","usage":"humi"},
  "co":  {"name":"CO","type":"Value","usage":"co"},
  "sw":  {"name":"Switch","type":"Switch","usage":"temp"}})";

// Pairs of a point and one of its values. ac1 stands here twice, so a choice of four points can
// give five series. Five points belong to the temp tab, one more than may be chosen. sw is listed
// although its type is Switch, and the tests expect it in neither the temp nor the others tab.
const char* kTrendList =
    R"([["ac1","temp"],["ac1","sp"],["ac2","temp"],["t1","temp"],["t2","temp"],["t3","temp"],["h1","non"],
        ["co","non"],["sw","non"]])";

// The text has to be a valid JSON array, as the result is used without a check. The array is
// returned by value because the parsed document ends with this line.
bj::array arr(const char* text) { return json::parse(std::string_view(text))->get_array(); }

// The value 20 at the first slot of the period asked for.
bj::array firstSlot(int, const QDateTime& start, const QDateTime&) {
  // For a period from 9 March 2024, 00:00, this is [["202403090000",20]]. The later slots get no
  // entry, which is how the tests see that a gap stays a gap.
  return bj::array{bj::value(bj::array{json::fromQ(start.toString("yyyyMMddHHmm")), 20})};
}

// A fixed time, since the expected requests and file names contain dates. The model starts its
// period on the day before, 9 March.
const QDateTime kNow(QDate(2024, 3, 10), QTime(12, 0));

}  // namespace

class TstTrendData : public QObject {
  Q_OBJECT
 private Q_SLOTS:
  void initTestCase();
  void init();
  void cleanupTestCase() { m_rig.stop(); }

  void tabsAndFirstLoad();
  void spans_data();
  void spans();
  void otherTabRequestsNon();
  void choiceStoredAndRestored();
  void fifthSeriesRefused();
  void emptyChoiceGivesDefaultsNextTime();
  void newestLoadWins();
  void failedAndEmptyLoads();
  void csvNamedByShownPeriod();
  void freshListNarrowsCandidates();

 private:
  // Started once for the whole class, so whatever a test leaves behind in it reaches the next one
  // unless init() clears it.
  fixtures::ChartRig m_rig;
};

void TstTrendData::initTestCase() {
  // If this fails, Qt Test runs none of the test functions, so they may rely on a connected
  // controller.
  QVERIFY(m_rig.start(QStringLiteral("energy-data"), fixtures::chartDataLoopback(18), fixtures::chartDataLoopback(1),
                      kPoints, fixtures::chartDataFeatures()));
}

void TstTrendData::init() {
  // Fresh rules: a one-shot rule a test left unused must not answer the next test.
  fixtures::serveTrend(*m_rig, kTrendList, firstSlot);
  // Drops requests left over from the test before, which would otherwise appear in the exact
  // message lists compared below.
  m_rig->takeMessages("data");
  // The stored trend choices go (the settings hand out copies, so the held object itself).
  if (auto& settings = rsys().localSettings.controllerSettings) settings->stable_erase("trend");
}

void TstTrendData::tabsAndFirstLoad() {
  TimeAxisModel model(rsys().currentShared(), rsys().localSettings, arr(kTrendList), kNow);
  QCOMPARE(model.tabKeys, (QStringList{"temp", "humi", "others"}));
  QCOMPARE(model.candidates("temp").value(), (QStringList{"ac1", "ac2", "t1", "t2", "t3"}));
  // Without a stored choice the first four candidates are taken, so t3 is left out.
  QCOMPARE(model.selection("temp").value(), (QStringList{"ac1", "ac2", "t1", "t2"}));
  QCOMPARE(model.candidates("others").value(), QStringList{"co"});
  QCOMPARE(model.startDateProvider.value(), QDate(2024, 3, 9));
  // Gives an unwanted request time to arrive; checked at once, the list would be empty even with
  // one on its way.
  QTest::qWait(50);
  QVERIFY(m_rig->takeMessages("data").isEmpty());  // nothing before the first build

  model.start();
  QVERIFY(fixtures::waitSettled(model.trendDataProvider, TrendLoad::State::Loading));
  // The list of points is asked for first, then the values. The period is the default 48 hours,
  // from 9 March 00:00 to 11 March 00:00. The four chosen points give five pairs, because ac1
  // brings both temp and sp. The text is compared exactly, so the order of the keys counts too.
  QCOMPARE(m_rig->takeMessages("data"),
           (QStringList{R"(["data",["trend_point_list"]])",
                        R"(["data",["get_trend",{"fy":2024,"fm":3,"fd":9,"fh":0,"fmin":0,"ty":2024,"tm":3,"td":11,)"
                        R"("th":0,"tmin":0,"points":[["ac1","temp"],["ac1","sp"],["ac2","temp"],["t1","temp"],)"
                        R"(["t2","temp"]]}]])"}));
  QCOMPARE(model.trendDataProvider.value().state, TrendLoad::State::Done);
  QCOMPARE(model.currentTab, QString("temp"));
  QCOMPARE(model.series.size(), std::size_t(5));
  // A unit's series is named by the unit and the word of its value.
  QCOMPARE(model.series[0].name.value_or(""), "AC 1-" + rsys().getWord("temp"));
  QCOMPARE(model.series[1].name.value_or(""), "AC 1-" + rsys().getWord("sp"));
  QCOMPARE(model.series[2].name.value_or(""), "AC 2-" + rsys().getWord("temp"));
  // 48 hours in 144 slots make 20 minutes a slot.
  QCOMPARE(model.series[0].points.size(), std::size_t(144));
  // The fallback of -1 turns a missing value into a plain mismatch.
  QCOMPARE(model.series[0].points[0].value.value_or(-1), 20.0);
  QVERIFY(!model.series[0].points[1].value);
}

void TstTrendData::spans_data() {
  QTest::addColumn<QString>("range");
  QTest::addColumn<int>("points");
  QTest::addColumn<QString>("to");  // "td th" of the request
  // The slots grow with the span: 5 minutes for 6 and 12 hours (6 * 60 / 5 = 72), 10 for 24, 20
  // for 48 and 60 for 7 days. The period starts on 9 March at 00:00, so 6 hours end at hour 6 of
  // the same day and 7 days end on the 16th.
  QTest::newRow("6 hours") << "6" << 72 << "\"td\":9,\"th\":6";
  QTest::newRow("12 hours") << "12" << 144 << "\"td\":9,\"th\":12";
  QTest::newRow("24 hours") << "24" << 144 << "\"td\":10,\"th\":0";
  QTest::newRow("48 hours") << "48" << 144 << "\"td\":11,\"th\":0";
  QTest::newRow("7 days") << "168" << 168 << "\"td\":16,\"th\":0";
}

void TstTrendData::spans() {
  QFETCH(QString, range);
  QFETCH(int, points);
  QFETCH(QString, to);
  TimeAxisModel model(rsys().currentShared(), rsys().localSettings, arr(kTrendList), kNow);
  model.start();
  QVERIFY(fixtures::waitSettled(model.trendDataProvider, TrendLoad::State::Loading));
  // The first load is already Done, so the state alone can't tell when the second one has
  // finished. A higher generation shows that the result is the new one.
  const quint64 first = model.trendDataProvider.value().generation;
  m_rig->takeMessages("data");
  model.rangeKeyProvider.set(range);
  // 48 hours is the default, so setting it changes nothing either. The wait below therefore lets
  // this row through at once, and the check of the request is left out for it.
  if (range == "48") model.startHourProvider.set("00:00");  // no change: no load
  QVERIFY(QTest::qWaitFor([&] {
    return range == "48" || (model.trendDataProvider.value().generation > first &&
                             model.trendDataProvider.value().state == TrendLoad::State::Done);
  }));
  QCOMPARE(model.rangeHours, range.toInt());
  QCOMPARE(int(model.series[0].points.size()), points);
  if (range != "48") QVERIFY2(m_rig->takeMessages("data").join(' ').contains(to), qPrintable(to));
}

void TstTrendData::otherTabRequestsNon() {
  TimeAxisModel model(rsys().currentShared(), rsys().localSettings, arr(kTrendList), kNow);
  // Set before start(), so the first load already uses this tab and hour, and there is one request
  // to look for.
  model.tabIndexProvider.set(1);
  model.startHourProvider.set("07:00");
  model.start();
  QVERIFY(fixtures::waitSettled(model.trendDataProvider, TrendLoad::State::Loading));
  const QString sent = m_rig->takeMessages("data").join(' ');
  // With a start at 07:00 the end moves along to 07:00 two days later. The value name non is sent
  // as it is, but the series below is named by the point alone, without a word added.
  QVERIFY2(sent.contains(R"("fh":7,"fmin":0,"ty":2024,"tm":3,"td":11,"th":7,"tmin":0,"points":[["h1","non"]])"),
           qPrintable(sent));
  QCOMPARE(model.currentTab, QString("humi"));
  QCOMPARE(model.series.size(), std::size_t(1));
  QCOMPARE(model.series[0].name.value_or(""), QString("Humi 1"));
}

void TstTrendData::choiceStoredAndRestored() {
  {
    TimeAxisModel model(rsys().currentShared(), rsys().localSettings, arr(kTrendList), kNow);
    model.start();
    QVERIFY(fixtures::waitSettled(model.trendDataProvider, TrendLoad::State::Loading));
    // Opened but never committed. The stored text checked below has just the temp entry, so
    // opening a choice must not store it.
    const auto items = model.openChoice("others");
    QCOMPARE(items.size(), std::size_t(1));
    QCOMPARE(items[0].label, QString("CO"));
    QVERIFY(items[0].selected);
    const auto tempItems = model.openChoice("temp");
    QCOMPARE(tempItems.size(), std::size_t(5));
    QCOMPARE(tempItems[0].icon, QString("ac"));
    // Tick t3 and untick ac2: the choice keeps candidate order.
    model.selectionMapProvider.set({{"ac1", true}, {"ac2", false}, {"t1", false}, {"t2", false}, {"t3", true}});
    // Read before the commit, since the commit itself starts the load that is waited for.
    const quint64 before = model.trendDataProvider.value().generation;
    QVERIFY(test::await(model.commitChoice("temp")));
    QCOMPARE(model.selection("temp").value(), (QStringList{"ac1", "t3"}));
    QVERIFY(QTest::qWaitFor([&] {
      return model.trendDataProvider.value().generation > before &&
             model.trendDataProvider.value().state == TrendLoad::State::Done;
    }));
    // Two points but three series: temp and sp of ac1, and temp of t3.
    QCOMPARE(model.series.size(), std::size_t(3));
    // The same choice again still loads again.
    const quint64 again = model.trendDataProvider.value().generation;
    // Nothing is ticked or unticked this time, so the new generation can come from the commit
    // alone.
    model.openChoice("temp");
    QVERIFY(test::await(model.commitChoice("temp")));
    QVERIFY(QTest::qWaitFor([&] { return model.trendDataProvider.value().generation > again; }));
  }
  // Read from the file and not from the model, to show that the choice was written out. It stands
  // under the controller's MAC address, so each controller has its own choices.
  QSettings prefs(m_rig.env->filePath(QStringLiteral("settings.ini")), QSettings::IniFormat);
  QVERIFY(prefs.value(m_rig->ctrl.identity().mac).toString().contains(R"("trend":{"temp":["ac1","t3"]})"));
  // A second model has just the settings to go by: temp comes back as stored, and others, which
  // has no entry, gets its default.
  TimeAxisModel reopened(rsys().currentShared(), rsys().localSettings, arr(kTrendList), kNow);
  QCOMPARE(reopened.selection("temp").value(), (QStringList{"ac1", "t3"}));
  QCOMPARE(reopened.selection("others").value(), QStringList{"co"});
}

void TstTrendData::fifthSeriesRefused() {
  TimeAxisModel model(rsys().currentShared(), rsys().localSettings, arr(kTrendList), kNow);
  model.openChoice("temp");
  model.selectionMapProvider.set({{"ac1", true}, {"ac2", true}, {"t1", true}, {"t2", true}, {"t3", true}});
  // The limit counts points and not series: the default four points already give five series and
  // are allowed. A refused commit returns false and leaves both the selection and the settings as
  // they were.
  QVERIFY(!test::await(model.commitChoice("temp")));
  QCOMPARE(model.selection("temp").value(), (QStringList{"ac1", "ac2", "t1", "t2"}));
  QVERIFY(!rsys().trendChartSettings().contains("temp"));
}

void TstTrendData::emptyChoiceGivesDefaultsNextTime() {
  TimeAxisModel model(rsys().currentShared(), rsys().localSettings, arr(kTrendList), kNow);
  model.openChoice("temp");
  model.selectionMapProvider.set({{"ac1", false}, {"ac2", false}, {"t1", false}, {"t2", false}, {"t3", false}});
  QVERIFY(test::await(model.commitChoice("temp")));
  QCOMPARE(model.selection("temp").value(), QStringList{});
  // The empty choice is stored as an empty list and not removed. The model that made it shows no
  // points, but the next model treats an empty list like no choice and takes the first four again.
  QCOMPARE(json::writeQ(rsys().trendChartSettings()), QString(R"({"temp":[]})"));
  TimeAxisModel reopened(rsys().currentShared(), rsys().localSettings, arr(kTrendList), kNow);
  QCOMPARE(reopened.selection("temp").value(), (QStringList{"ac1", "ac2", "t1", "t2"}));
}

void TstTrendData::newestLoadWins() {
  TimeAxisModel model(rsys().currentShared(), rsys().localSettings, arr(kTrendList), kNow);
  // The first load's reply comes late; the second load's comes at once.
  m_rig->ctrl.script().once(
      "data", "get_trend",
      fixtures::Steps{
          fixtures::Step::reply(
              bj::array{
                  "data",
                  bj::array{"get_trend", bj::object{{"result", "OK"},
                                                    {"data", bj::object{{"ac1", bj::object{{"temp", bj::array{}}}}}}}}})
              .after(400ms)});
  model.start();
  // Both requests of the first load have to be in before anything changes, so that this load and
  // not the second one uses up the slow reply.
  QVERIFY(m_rig->ctrl.waitForReceived("data", 2));
  model.rangeKeyProvider.set("6");
  model.tabIndexProvider.set(1);  // two changes in one turn: one load
  QVERIFY(QTest::qWaitFor([&] { return model.trendDataProvider.value().state == TrendLoad::State::Done; }));
  QCOMPARE(model.currentTab, QString("humi"));
  QCOMPARE(model.series.size(), std::size_t(1));
  // 72 slots belong to the 6 hour span, so both changes reached the load that won.
  QCOMPARE(model.series[0].points.size(), std::size_t(72));
  const quint64 shown = model.trendDataProvider.value().generation;
  // Longer than the 400 ms of the late reply, so it has arrived by the time the result is compared
  // again.
  QTest::qWait(600);  // the late reply arrives and is dropped
  QCOMPARE(model.trendDataProvider.value().generation, shown);
  QCOMPARE(model.series[0].name.value_or(""), QString("Humi 1"));
  // Two loads with two requests each, the point list and the values. A load for each of the two
  // changes would have made six.
  QCOMPARE(m_rig->ctrl.count("data"), 4);
}

void TstTrendData::failedAndEmptyLoads() {
  TimeAxisModel model(rsys().currentShared(), rsys().localSettings, arr(kTrendList), kNow);
  model.start();
  QVERIFY(fixtures::waitSettled(model.trendDataProvider, TrendLoad::State::Loading));
  QVERIFY(!model.series.empty());
  // Kept to show below that a failed load clears the series but leaves the last good reply in
  // place.
  const bj::object shownData = model.lastTrendData;
  m_rig->ctrl.script().once(
      "data", "get_trend",
      fixtures::Steps{fixtures::Step::reply(bj::array{"data", bj::array{"get_trend", bj::object{{"result", "NG"}}}})});
  const quint64 before = model.trendDataProvider.value().generation;
  // Index 2 is the others tab. The change starts a load, and that load meets the refusal.
  model.tabIndexProvider.set(2);
  // A refused read is a failed load, never a period without values.
  QVERIFY(QTest::qWaitFor([&] {
    return model.trendDataProvider.value().generation > before &&
           model.trendDataProvider.value().state == TrendLoad::State::Failed;
  }));
  QVERIFY(!model.trendDataProvider.value().data);
  QVERIFY(model.series.empty());
  QCOMPARE(model.lastTrendData, shownData);
  QVERIFY(!model.csvExport(kNow));  // "nodata"

  // No connection: the load fails.
  rsys().setCurrent(nullptr);
  model.tabIndexProvider.set(0);
  QVERIFY(QTest::qWaitFor([&] { return model.trendDataProvider.value().state == TrendLoad::State::Failed; }));
  // The tests that follow build their models from the current connection, and the rig is not
  // started again for them.
  rsys().setCurrent(m_rig->conn);
}

void TstTrendData::csvNamedByShownPeriod() {
  TimeAxisModel model(rsys().currentShared(), rsys().localSettings, arr(kTrendList), kNow);
  model.tabIndexProvider.set(1);
  model.rangeKeyProvider.set("6");
  model.start();
  QVERIFY(fixtures::waitSettled(model.trendDataProvider, TrendLoad::State::Loading));
  // The day moves on and its load has not come back yet: the file still holds, and is named
  // by, the shown period.
  const bj::object late{{"result", "OK"},
                        {"data", bj::object{{"h1", bj::object{{"non", arr(R"([["202403100000",20]])")}}}}}};
  // Late by 300 ms, so that the export below falls between the request and its reply.
  m_rig->ctrl.script().once(
      "data", "get_trend",
      fixtures::Steps{fixtures::Step::reply(bj::array{"data", bj::array{"get_trend", late}}).after(300ms)});
  model.startDateProvider.set(QDate(2024, 3, 10));
  // Long enough for the new load to begin, far too short for its reply.
  QTest::qWait(20);
  // The time passed in ends the file: with slots of 5 minutes, 00:10 gives the rows 00:00, 00:05
  // and 00:10 and not all 72.
  const auto csv = model.csvExport(QDateTime(QDate(2024, 3, 9), QTime(0, 10)));
  QVERIFY(csv);
  QCOMPARE(csv->fileName, QString("Trend_Data_20240309.csv"));
  // Skips the three bytes in front of the heading, which are not part of the compared text.
  const QString text = QString::fromUtf8(csvBytes(csv->rows).mid(3));
  // The heading carries the unit of the point. A slot without a value keeps its row and its comma,
  // and no line break follows the last row.
  QCOMPARE(text, rsys().getWord("time") +
                     QString(",Humi 1 [%]\r\n09/03/2024 00:00,20\r\n09/03/2024 00:05,\r\n09/03/2024 00:10,"));
  // Replies carry no request number: let this one come back before the next test asks.
  QVERIFY(QTest::qWaitFor([&] { return model.trendDataProvider.value().state == TrendLoad::State::Done; }));
  // Once the new load is shown, the name follows it: the 10th, the start of the period, and not
  // the 11th, the day of the export.
  QCOMPARE(model.csvExport(QDateTime(QDate(2024, 3, 11), QTime(0, 0)))->fileName, QString("Trend_Data_20240310.csv"));
}

void TstTrendData::freshListNarrowsCandidates() {
  TimeAxisModel model(rsys().currentShared(), rsys().localSettings, arr(kTrendList), kNow);
  // The model is built with the full list, and its first request for the list gets this shorter
  // one, in another order and without the sp pair of ac1.
  m_rig->ctrl.script().once(
      "data", "trend_point_list",
      fixtures::Steps{fixtures::Step::reply(bj::array{
          "data",
          bj::array{"trend_point_list", arr(R"([["t2","temp"],["ac1","temp"],["t3","temp"],["h1","non"]])")}})});
  model.start();
  QVERIFY(fixtures::waitSettled(model.trendDataProvider, TrendLoad::State::Loading));
  // The candidates follow the order of the new list, while the request keeps the order of the
  // selection, ac1 before t2.
  QCOMPARE(model.candidates("temp").value(), (QStringList{"t2", "ac1", "t3"}));
  // ac2 and t1 are gone: the first four of the selection give two pairs.
  QVERIFY(m_rig->takeMessages("data").join(' ').contains(R"("points":[["ac1","temp"],["t2","temp"]])"));
  // t3 is still a candidate, but it does not move up into a free place: it was not among the four
  // selected at the start.
  QCOMPARE(model.series.size(), std::size_t(2));
}

ZELMO_TEST_MAIN(TstTrendData)

}  // namespace tst_trend_data

#include "tst_trend_data.moc"
