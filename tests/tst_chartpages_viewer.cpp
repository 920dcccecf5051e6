// The live energy view against a fake controller: categories keyed by key, the generator as
// one more entry after the meters, the 24 hours ordered by the controller's clock, colour i
// modulo 10 in the list, pies and bars alike; pushes changing the values in place; the new
// status holder after a reconnection; the 800-pixel layout switch; refusals and silence.
#include "support/test_main.h"
#include <QApplication>
#include <QLabel>
#include <QTest>

#include "ZelmoLib/api/model_reads.h"
#include "ZelmoLib/connection/zelmo_controller.h"
#include "ZelmoPage/global_access.h"
#include "ZelmoLib/json_util.h"
#include "ZelmoLib/status/rt_energy_status.h"
#include "ZelmoPage/charts/realtime_energy_viewer_page.h"
#include "ZelmoWidget/charts/chart_bar.h"
#include "ZelmoWidget/charts/chart_state.h"
#include "ZelmoWidget/charts/pie_chart.h"
#include "chart_support.h"
#include "frame_support.h"
#include "support/timing_scope.h"
#include "fixtures/chart_rig.h"
#include "support/test_support.h"

namespace tst_chartpages_viewer {

using namespace zelmo;
using namespace std::chrono_literals;
namespace bj = boost::json;
using fixtures::jsonObject;
using test::rowTexts;
using test::settle;

namespace {

// m1 and m2 share the name "Main", so the second must show as "Main-2". The two types Meter and
// SMeter both count as meters. x1 has another usage and n1 has no name, so neither may become an
// entry, even when the reply carries a record for it.
const char* kPoints = R"({
  "m1": {"name":"Main","type":"Meter","usage":"emeter"},
  "m2": {"name":"Main","type":"SMeter","usage":"emeter"},
  "m3": {"name":"Hall","type":"Meter","usage":"emeter"},
  "x1": {"name":"AC","type":"Ac","usage":"ac"},
  "n1": {"type":"Meter","usage":"emeter"}})";

// A real-time record whose hour k of "hourly" holds base + k.
bj::object record(double hour, double day, double month, double base = 0) {
  // The index is the hour of the day, not the place in the chart: with base 100, the value for
  // 03:00 is 103 wherever its bar stands. This lets a case tell from a bar's value which hour it
  // shows.
  bj::array hourly;
  for (int k = 0; k < 24; ++k) hourly.emplace_back(base + k);
  return bj::object{{"month", month}, {"day", day}, {"hour", hour}, {"daily", bj::array{day}}, {"hourly", hourly}};
}

// The keys 100 to 102 match the record keys that entriesAndTotals() puts in the real-time reply.
// Two categories share the name "Floor" to call for a suffix, and 102 has no name, so its key must
// stand in for it.
const char* kCategorySettings = R"({"start_day":1,"start_month":0,"categories":{
  "is_show_energy_categories":true,
  "energy":{"100":{"is_enabled":true,"name":"Floor","points":["m1"]},
            "101":{"is_enabled":true,"name":"Floor","points":["m2"]},
            "102":{"is_enabled":true,"points":["m3"]}}}})";

}  // namespace

// The cases share one logged-in rig. Each one scripts the fake's answers first and then opens the
// page with show(), because opening the page sends the two loads. A request without a script stays
// unanswered, which failures() uses for its time-out rows.
class TstChartPagesViewer : public QObject {
  Q_OBJECT
 private Q_SLOTS:
  void initTestCase();
  void init();
  void cleanup();
  void cleanupTestCase() { m_rig.stop(); }

  void entriesAndTotals_data();
  void entriesAndTotals();
  void hoursFollowTheControllerClock();
  void coloursRepeatEveryTenEntries();
  void pushesChangeValuesInPlace();
  void reconnectionTakesTheNewHolder();
  void layoutByWindowWidth_data();
  void layoutByWindowWidth();
  void failures_data();
  void failures();

 private:
  // The page shown in a window of `size`, once it has loaded.
  RealtimeEnergyViewerPage* show(QSize size = {1200, 720});
  void answerRt(const bj::object& rt);
  // Drops the link and waits until the connection has logged in again.
  bool reconnect();
  void answerSettings(const char* settings);
  // Logged in once by initTestCase(), so what a case changes here outlives it. init() clears the
  // scripts, the received messages and the clock; a changed point list is not reset there and must
  // be put back by the case itself.
  fixtures::ChartRig m_rig;
};

void TstChartPagesViewer::initTestCase() {
  QVERIFY(m_rig.start(QStringLiteral("chart-pages"), fixtures::chartPagesLoopback(1), fixtures::chartPagesLoopback(3),
                      kPoints, fixtures::chartPageFeatures()));
}

// The short wait comes first because the status may still read "login" from a link that is about
// to close; checked at once, the old value would pass and the case would lose its connection
// halfway.
void TstChartPagesViewer::init() {
  // A request left unanswered by the case before closes the link; wait for the new login.
  QTest::qWait(100);
  QTRY_COMPARE_WITH_TIMEOUT(m_rig->conn->loginStatus().value(), QString("login"), ZELMO_TEST_WAIT_MS);
  // Cleared after the login is confirmed, so the messages of a new login do not show up in the
  // exact message lists the cases compare.
  m_rig->ctrl.clearReceived();
  // Without a script the fake stays silent, so an answer left from the case before cannot stand in
  // for one the next case leaves out on purpose.
  m_rig->ctrl.script().remove("rt_en", "get_data");
  m_rig->ctrl.script().remove("data", "load_report_setting");
  // hoursFollowTheControllerClock() moves this clock by seven hours; the other cases start again
  // from the computer's time.
  rsys().dateTimeInfo.set(QDateTime::currentDateTime());
}

// Qt Test runs this after a failed case too. A page left open would load again at the next
// reconnection, and its requests would be counted in another case's messages.
void TstChartPagesViewer::cleanup() { m_rig.closePages(); }

void TstChartPagesViewer::answerRt(const bj::object& rt) { m_rig->answer("rt_en", "get_data", rt); }

bool TstChartPagesViewer::reconnect() {
  // Starts empty and collects changes from before the drop, so the "login" that holds right now
  // cannot end the wait. The wait succeeds when the newest recorded change is a login, that is,
  // one reached after the link was aborted.
  QStringList statuses;
  auto c = QObject::connect(&m_rig->conn->loginStatus(), &ObservableBase::changed, m_rig->conn.get(),
                            [&] { statuses << m_rig->conn->loginStatus().value(); });
  m_rig->ctrl.abortAll();
  const bool ok = QTest::qWaitFor([&] { return statuses.endsWith("login"); }, 5000);
  // The slot writes to a local list by reference, so it must be gone before this function returns;
  // the connection object lives on and would call it at its next status change.
  QObject::disconnect(c);
  settle();
  return ok;
}

// For settings the controller grants. A refusal has to be the whole reply, so failures() sends
// that one with the rig's answer() instead.
void TstChartPagesViewer::answerSettings(const char* settings) {
  fixtures::answerData(*m_rig, "load_report_setting", jsonObject(settings));
}

// Waits for either loading stage to end, whatever the outcome, so failures() can use it as well.
// Returns null when the page still loads after five seconds; callers must check that before using
// the page.
RealtimeEnergyViewerPage* TstChartPagesViewer::show(QSize size) {
  auto* page = new RealtimeEnergyViewerPage;
  m_rig.show(page, size);
  using Stage = RealtimeEnergyViewerPage::Stage;
  if (!QTest::qWaitFor([&] { return page->stage() != Stage::Loading && page->stage() != Stage::SettingsLoading; },
                       5000))
    return nullptr;
  settle();
  return page;
}

// The totals are hour, day and month. They come from the "total_energy" record, not from adding up
// the rows: the three meters' hours sum to 1.5 + 2.5 + 0 = 4, yet 5.00 is expected. With the
// generator its own figures are taken off: 5 − 1.25 = 3.75, 50 − 5 = 45 and 120.5 − 20.25 =
// 100.25.
void TstChartPagesViewer::entriesAndTotals_data() {
  QTest::addColumn<QString>("settings");
  QTest::addColumn<bool>("categories");
  QTest::addColumn<bool>("generator");
  QTest::addColumn<QStringList>("names");
  QTest::addColumn<QStringList>("totals");

  const QString gen = QStringLiteral("Energy generation");
  QTest::newRow("meters; two named alike; no usage or no name left out")
      << "{}" << false << false << QStringList{"Main", "Main-2", "Hall"} << QStringList{"5.00", "50.00", "120.50"};
  QTest::newRow("meters, then the generator; net total")
      << "{}" << false << true << QStringList{"Main", "Main-2", "Hall", gen} << QStringList{"3.75", "45.00", "100.25"};
  QTest::newRow("categories by key: two of one name, one without a name")
      << kCategorySettings << true << false << QStringList{"Floor", "Floor-2", "102"}
      << QStringList{"5.00", "50.00", "120.50"};
  QTest::newRow("categories, then the generator")
      << kCategorySettings << true << true << QStringList{"Floor", "Floor-2", "102", gen}
      << QStringList{"3.75", "45.00", "100.25"};
  // The flag alone is not enough: with no "energy" table there is no category to show, and the
  // page falls back to the meters.
  QTest::newRow("settings without categories: meters")
      << R"({"start_day":1,"categories":{"is_show_energy_categories":true}})" << false << false
      << QStringList{"Main", "Main-2", "Hall"} << QStringList{"5.00", "50.00", "120.50"};
}

void TstChartPagesViewer::entriesAndTotals() {
  QFETCH(QString, settings);
  QFETCH(bool, categories);
  QFETCH(bool, generator);
  QFETCH(QStringList, names);
  QFETCH(QStringList, totals);

  bj::object rt;
  // The meters' records are sent in either case. With categories configured the page must pick
  // these three and leave m1, m2 and m3 out of the list.
  if (categories) {
    rt["100"] = record(1, 10, 20);
    rt["101"] = record(2, 11, 21);
    rt["102"] = record(0.5, 12, 22);
  }
  rt["m1"] = record(1.5, 13, 23);
  // x1, n1 and the total stand between the meters, so a page that took each record as an entry
  // would show wrong names and a wrong order.
  rt["x1"] = record(9, 9, 9);
  rt["m2"] = record(2.5, 14, 24);
  rt["n1"] = record(9, 9, 9);
  rt["total_energy"] = record(5, 50, 120.5);
  // A meter with 0 for the hour is still an entry; a value of zero must not drop it from the list.
  rt["m3"] = record(0, 15, 25);
  // Base 1 makes the hours run from 1 to 24. With base 0 the bar for 00:00 would be zero, and the
  // check below that the generator's bars lie under zero would fail.
  if (generator) rt["energy_generator"] = record(1.25, 5, 20.25, 1);
  answerRt(rt);
  answerSettings(settings.toUtf8().constData());

  RealtimeEnergyViewerPage* page = show();
  QVERIFY(page);
  QCOMPARE(page->stage(), RealtimeEnergyViewerPage::Stage::Ready);

  // The list, keyed by category key or point id, the generator last.
  auto* list = qobject_cast<KeyedRegion*>(page->entryList());
  QVERIFY(list);
  QStringList shown;
  // The first cell of a row is its name; the three after it are the hour, day and month figures.
  for (const QString& key : list->keys()) shown << rowTexts(list->childFor(key)).at(0);
  QCOMPARE(shown, names);
  QCOMPARE(list->keys().size(), names.size());
  if (generator) QCOMPARE(list->keys().last(), QString("energy_generator"));

  auto* totalRow = page->findChild<QWidget*>("totalRow");
  QVERIFY(totalRow && totalRow->isVisible());
  // The total says what it is: consumption less generation.
  QCOMPARE(rowTexts(totalRow), QStringList({"Total (consumption − generation)"}) + totals);
  // The rows take the decimals of the total below them.
  QCOMPARE(rowTexts(list->childFor(categories ? "100" : "m1")).mid(1),
           categories ? QStringList({"1.00", "10.00", "20.00"}) : QStringList({"1.50", "13.00", "23.00"}));

  // Bars: one series per entry; the generator's below zero.
  ChartBar* chart = page->hourChart();
  QVERIFY(chart && chart->isVisible());
  const ChartSeries& series = chart->chartPainter().series();
  QCOMPARE(int(series.size()), names.size());
  QCOMPARE(*series.back().name, names.back());
  // Without a generator the last series is an ordinary entry, whose bars must not be turned
  // negative.
  for (const ChartPoint& p : series.back().points) QVERIFY(generator ? p.value < 0.0 : p.value >= 0.0);

  // Pies: every entry but the generator, then a generator slice of 0.
  const auto pies = page->pies();
  QCOMPARE(pies.size(), std::size_t(3));
  const auto& slices = pies[2]->slices();
  QCOMPARE(int(slices.size()), names.size());
  for (int i = 0; i < names.size(); ++i) QCOMPARE(slices[std::size_t(i)].name, names[i]);
  // The generator keeps its place with a value of 0, so slice i, series i and name i still belong
  // to the same entry.
  if (generator) QCOMPARE(slices.back().value, 0.0);

  // Only the two loads were sent.
  QCOMPARE(m_rig->messages("rt_en"), QStringList({R"(["rt_en",["get_data"]])"}));
  QCOMPARE(m_rig->messages("data"), QStringList({R"(["data",["load_report_setting"]])"}));
}

void TstChartPagesViewer::hoursFollowTheControllerClock() {
  // m3 is the second entry and its hours start at 100, so its bars cannot be mistaken for those of
  // m1.
  answerRt(bj::object{{"m1", record(1, 2, 3)}, {"m3", record(1, 2, 3, 100)}});
  answerSettings("{}");
  // The controller's hour lies seven hours from this computer's.
  const QDateTime local = QDateTime::currentDateTime();
  // Far enough apart that the computer's clock would give other labels. At 20:00 here the
  // controller has 03:00 of the next day, and the labels must run from "04" to "03".
  const QDateTime controller = local.addSecs(7 * 3600);
  m_rig->ctrl.push(bj::array{"time", bj::object{{"date", json::toStd(controller.toString("yyyy-MM-dd"))},
                                                {"time", json::toStd(controller.toString("HH:mm:ss"))}}});
  // The push must have arrived before the page opens, or the chart could be built from the old
  // time.
  QTRY_COMPARE(rsys().dateTimeInfo.value().time().hour(), controller.time().hour());

  RealtimeEnergyViewerPage* page = show();
  QVERIFY(page);
  const int h = controller.time().hour();
  const QStringList labels = page->hourChart()->chartPainter().xLabels();
  QCOMPARE(labels.size(), 24);
  // The oldest of the 24 hours is the one after the current hour. The remainder covers the last
  // hour of the day: at 23 the labels start with "00".
  QCOMPARE(labels.first(), QString("%1").arg((h + 1) % 24, 2, 10, QChar('0')));
  QCOMPARE(labels.last(), QString("%1").arg(h, 2, 10, QChar('0')));
  // The current hour's value on the right.
  const ChartSeries& series = page->hourChart()->chartPainter().series();
  // The record's "hour" is 1 while its hourly value for hour h is 100 + h, so at 03:00 the last
  // bar must read 103. That shows the bar comes from the hourly list at the controller's hour.
  QCOMPARE(series[1].points.back().value, std::optional<double>(100 + h));
}

void TstChartPagesViewer::coloursRepeatEveryTenEntries() {
  // Twelve meters of one name: Meter, Meter-2, ..., Meter-12.
  QString points = "{";
  bj::object rt;
  for (int i = 0; i < 12; ++i) {
    points += QString(R"(%1"e%2":{"name":"Meter","type":"Meter","usage":"emeter"})").arg(i ? "," : "").arg(i);
    // Values from 1 to 12, none of them zero, so each entry has a share in the pies and the drawn
    // slices can be compared one by one.
    rt[json::toStd(QString("e%1").arg(i))] = record(i + 1, i + 1, i + 1);
  }
  points += "}";
  // The fake serves these meters after a reconnection.
  m_rig->ctrl.script().remove("mplist");
  m_rig->ctrl.script().on(
      "mplist", fixtures::Steps{fixtures::Step::reply(bj::array{"mplist", jsonObject(points.toUtf8().constData())})});
  // The point list is read at login, so the new script has no effect until the connection has
  // logged in again.
  QVERIFY(reconnect());
  QVERIFY(m_rig->conn->model().pointData("e11")->contains("name"));
  answerRt(rt);
  answerSettings("{}");

  RealtimeEnergyViewerPage* page = show();
  QVERIFY(page);
  QCOMPARE(page->stage(), RealtimeEnergyViewerPage::Stage::Ready);
  QCOMPARE(page->view().entries.size(), std::size_t(12));
  QVERIFY(page->hourChart());
  auto* list = qobject_cast<KeyedRegion*>(page->entryList());
  const ChartSeries& series = page->hourChart()->chartPainter().series();
  const auto& slices = page->pies()[0]->slices();
  const auto drawn = page->pies()[0]->drawn();
  QCOMPARE(list->keys().size(), 12);
  for (int i = 0; i < 12; ++i) {
    // Entries 10 and 11 take colours 0 and 1 again. The list, the bars and the pie must agree,
    // since colour is what links an entry across them.
    const QColor expected = ChartPalette::colors[std::size_t(i % 10)];
    QCOMPARE(page->view().entries[std::size_t(i)].color, expected);
    QCOMPARE(series[std::size_t(i)].color, expected);
    QCOMPARE(slices[std::size_t(i)].color, expected);
    QCOMPARE(drawn[std::size_t(i)].color, expected);
  }
  // The first of a name gets no number, so the twelfth meter, e11, ends in 12 and not in 11.
  QCOMPARE(rowTexts(list->childFor("e11")).at(0), QString("Meter-12"));

  // The connection is shared, and the cases after this one expect m1 and m3. The old list is
  // scripted and then fetched by one more login.
  m_rig->ctrl.script().remove("mplist");
  m_rig->ctrl.script().on("mplist", fixtures::Steps{fixtures::Step::reply(bj::array{"mplist", jsonObject(kPoints)})});
  QVERIFY(reconnect());
}

void TstChartPagesViewer::pushesChangeValuesInPlace() {
  answerRt(bj::object{{"m1", record(1, 2, 3)}, {"m3", record(1, 2, 3)}, {"total_energy", record(2, 4, 6)}});
  answerSettings("{}");
  RealtimeEnergyViewerPage* page = show();
  QVERIFY(page);
  auto* list = qobject_cast<KeyedRegion*>(page->entryList());
  // These pointers turn null if the widgets are deleted. Comparing them later with what the page
  // holds shows that the push changed the same widgets and did not replace them.
  const QPointer<QWidget> row = list->childFor("m1");
  const QPointer<ChartBar> chart = page->hourChart();
  const QPointer<PieChart> pie = page->pies()[0];
  // The push names the hour its value belongs to. It has to be the hour on the page's clock for
  // the value to land in the last bar.
  const int hour = rsys().dateTimeInfo.now().time().hour();

  m_rig->ctrl.push(bj::array{
      "rt_en",
      bj::array{"cos", bj::object{{"m1", bj::object{{"hour", 3}, {"hour_index", hour}, {"day", 4}, {"month", 5}}},
                                  {"total_energy", bj::object{{"hour", 4}}}}}});
  // A push carries just the fields that changed. Waiting for the row here means the push has been
  // handled before the checks below, which do not wait.
  QTRY_COMPARE(rowTexts(row).mid(1), QStringList({"3.00", "4.00", "5.00"}));
  QCOMPARE(list->childFor("m1"), row.data());
  QCOMPARE(page->hourChart(), chart.data());
  QCOMPARE(page->pies()[0], pie.data());
  QCOMPARE(rowTexts(page->findChild<QWidget*>("totalRow")).at(1), QString("4.00"));
  QCOMPARE(chart->chartPainter().series()[0].points.back().value, std::optional<double>(3));
  // m1 now has 3 for the hour and m3 still has 1, so the shares are 3/4 and 1/4. The day values, 4
  // and 2, would give other figures, so this pie is the one for the hour.
  QCOMPARE(pie->drawn()[0].label, QString("75.0%"));
  QCOMPARE(pie->drawn()[1].label, QString("25.0%"));
  // A key the first load did not return is ignored.
  m_rig->ctrl.push(bj::array{"rt_en", bj::array{"cos", bj::object{{"m2", bj::object{{"hour", 7}}}}}});
  // An ignored push leaves no change to wait for, so the case allows a fixed time in which a wrong
  // extra row could appear.
  settle();
  QTest::qWait(50);
  QCOMPARE(list->keys(), QStringList({"m1", "m3"}));
}

void TstChartPagesViewer::reconnectionTakesTheNewHolder() {
  answerRt(bj::object{{"m1", record(1, 2, 3)}});
  answerSettings("{}");
  RealtimeEnergyViewerPage* page = show();
  QVERIFY(page);
  // Scripted before the link drops, so the page's next load finds it. The added m3 shows that the
  // page read again and did not keep its first values.
  answerRt(bj::object{{"m1", record(1, 2, 3)}, {"m3", record(7, 8, 9)}});
  // From here on just one real-time load may be counted: the one the page sends for the new
  // connection.
  m_rig->ctrl.clearReceived();
  QVERIFY(reconnect());
  QTRY_COMPARE(page->view().entries.size(), std::size_t(2));
  QCOMPARE(m_rig->messages("rt_en"), QStringList({R"(["rt_en",["get_data"]])"}));
  // The page rebuilds its content on reconnection: the entry list is looked up at every try.
  const auto row = [page](const char* key) -> QWidget* {
    auto* list = qobject_cast<KeyedRegion*>(page->entryList());
    return list ? list->childFor(key) : nullptr;
  };
  QTRY_VERIFY_WITH_TIMEOUT(row("m3"), test::kWaitMs);
  // Pushes reach the page through the new holder.
  m_rig->ctrl.push(bj::array{"rt_en", bj::array{"cos", bj::object{{"m3", bj::object{{"month", 99}}}}}});
  // Cell 3 is the month. value() gives an empty text for a missing cell where at() would stop the
  // program, so a row that is not complete yet simply means another try.
  QTRY_VERIFY_WITH_TIMEOUT(row("m3") && rowTexts(row("m3")).value(3) == QLatin1String("99.00"), test::kWaitMs);
}

void TstChartPagesViewer::layoutByWindowWidth_data() {
  QTest::addColumn<int>("width");
  QTest::addColumn<bool>("pies");
  // The two widths on either side of the limit, so a limit off by one pixel fails in one of the
  // rows.
  QTest::newRow("799: narrow, no pies") << 799 << false;
  QTest::newRow("800: wide, with pies") << 800 << true;
}

// Each row also crosses the limit the other way: 800 shrinks to 700 and loses the pies, 799 grows
// to 1000 and gains the wide layout.
void TstChartPagesViewer::layoutByWindowWidth() {
  QFETCH(int, width);
  QFETCH(bool, pies);
  answerRt(bj::object{{"m1", record(1, 2, 3)}});
  answerSettings("{}");
  RealtimeEnergyViewerPage* page = show({width, 700});
  QVERIFY(page);
  QCOMPARE(page->isWideLayout(), pies);
  QCOMPARE(page->pies().size(), pies ? std::size_t(3) : std::size_t(0));
  // Crossing the line switches the layout; the values stay.
  m_rig->root->resize(pies ? 700 : 1000, 700);
  QTRY_COMPARE(page->isWideLayout(), !pies);
  QTRY_VERIFY(page->hourChart() && page->hourChart()->isVisible());
  QCOMPARE(page->hourChart()->chartPainter().series().size(), std::size_t(1));
}

// The stage and the text are checked together because two rows show the same words at different
// stages: an empty reply ends in NoData, while a reply without any usable meter ends in Ready with
// no entries.
void TstChartPagesViewer::failures_data() {
  QTest::addColumn<QString>("rt");        // "" : no answer
  QTest::addColumn<QString>("settings");  // "" : no answer
  QTest::addColumn<int>("stage");
  QTest::addColumn<QString>("shown");
  using Stage = RealtimeEnergyViewerPage::Stage;
  // Refused values could not be read: no claim that the controller has none.
  QTest::newRow("real-time data refused")
      << R"({"result":"NG"})"
      << "{}" << int(Stage::ReadFailed) << "This could not be read from the controller.";
  // A reply without a meter: the controller has nothing to show.
  QTest::newRow("no meters") << "{}"
                             << "{}" << int(Stage::NoData) << "No data found.";
  // Unanswered is not a controller without values.
  QTest::newRow("no real-time answer") << ""
                                       << "{}" << int(Stage::Timeout) << "Connection timed out";
  QTest::newRow("report settings unanswered") << R"({"m1":{"hour":1}})"
                                              << "" << int(Stage::Timeout) << "Connection timed out";
  // Refused settings say so: charted without them, categories would show as meters.
  QTest::newRow("report settings refused")
      << R"({"m1":{"hour":1}})"
      << R"({"result":"NG"})" << int(Stage::ReadFailed) << "This could not be read from the controller.";
  // x1 is no energy meter and the total is not an entry of its own, so the load succeeds but
  // leaves an empty list.
  QTest::newRow("nothing to show") << R"({"x1":{"hour":1},"total_energy":{"hour":1}})"
                                   << "{}" << int(Stage::Ready) << "No data found.";
}

void TstChartPagesViewer::failures() {
  QFETCH(QString, rt);
  QFETCH(QString, settings);
  QFETCH(int, stage);
  QFETCH(QString, shown);
  using Stage = RealtimeEnergyViewerPage::Stage;
  // The page waits for the unanswered request to run out of time.
  test::TimingScope shorter;
  // Shortened just for the rows that wait for it, and kept below the five seconds show() allows; a
  // longer time-out would make show() return null before the page reports it.
  if (rt.isEmpty() || settings.isEmpty()) shorter->replyTimeout = 3s;
  // Left unscripted when empty; init() has removed earlier answers, so the request then really
  // goes without a reply.
  if (!rt.isEmpty()) answerRt(jsonObject(rt.toUtf8().constData()));
  if (settings.startsWith(R"({"result")"))
    m_rig->answer("data", "load_report_setting", jsonObject(settings.toUtf8().constData()));
  else if (!settings.isEmpty())
    answerSettings(settings.toUtf8().constData());
  RealtimeEnergyViewerPage* page = show();
  QVERIFY(page);
  QCOMPARE(int(page->stage()), stage);
  QTRY_VERIFY(test::visibleChild<QLabel>(page) != nullptr);
  QStringList texts;
  // Hidden labels are passed over, so a text that exists on the page but is not shown does not
  // count.
  for (QLabel* l : page->findChildren<QLabel*>())
    if (l->isVisible()) texts << l->text();
  QVERIFY2(texts.contains(shown), qPrintable(texts.join('|')));
  QVERIFY(!page->hourChart());
  // The time-out, no-data and empty rows end here; the retry steps below are for the two refused
  // rows.
  if (page->stage() != Stage::ReadFailed) return;
  // Retry reads again; refused once more, the keyboard is on the new Retry.
  QPointer<QWidget> retry = page->findChild<QWidget*>("retryRead");
  QVERIFY(retry && retry->isVisible());
  QTest::mouseClick(retry, Qt::LeftButton);
  // The old button is compared too, because focus on a button of the same name could still be the
  // one just clicked. A different one shows that the second refusal has been handled.
  QTRY_VERIFY(QApplication::focusWidget() && QApplication::focusWidget()->objectName() == "retryRead" &&
              QApplication::focusWidget() != retry.data());
  QCOMPARE(page->stage(), Stage::ReadFailed);
  // Answered, it charts what it gets.
  answerRt(bj::object{{"m1", record(1, 2, 3)}});
  answerSettings(kCategorySettings);
  // Taken again from the focus, since the first button has been replaced and its pointer can no
  // longer be relied on.
  retry = QApplication::focusWidget();
  QTest::mouseClick(retry, Qt::LeftButton);
  QTRY_COMPARE(page->stage(), Stage::Ready);
  QTRY_VERIFY(page->hourChart() && page->hourChart()->isVisible());
}

ZELMO_TEST_MAIN(TstChartPagesViewer)

}  // namespace tst_chartpages_viewer

#include "tst_chartpages_viewer.moc"
