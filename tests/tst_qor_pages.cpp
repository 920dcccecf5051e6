// The QOR pages end to end, driven with QTest input: the analysis page against a scripted
// controller (its CSV files byte for byte, the requests of each period, refusals and
// silence) and against the simulated site (64-point runs, the detail page and back, the
// "to" day's rows).
#include "support/test_main.h"
#include <QAbstractButton>
#include <QLabel>
#include <QLineEdit>
#include <QScopeGuard>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

#include "ZelmoLib/api/model_reads.h"
#include "ZelmoLib/commands/billing_commands.h"
#include "ZelmoLib/qor/qor_analysis.h"
#include "ZelmoLib/words/number_text.h"
#include "ZelmoPage/reports/report_page.h"
#include "ZelmoPage/qor/qor_data_analysis_details_page.h"
#include "ZelmoPage/qor/qor_data_analysis_page.h"
#include "ZelmoPage/shell/page_table.h"
#include "ZelmoWidget/charts/chart_bar.h"
#include "ZelmoWidget/charts/chart_legend.h"
#include "ZelmoWidget/kit/drum_fields.h"
#include "ZelmoWidget/kit/lists.h"
#include "ZelmoWidget/kit/popup_selector.h"
#include "ZelmoWidget/kit/tab_selection.h"
#include "ZelmoWidget/kit/text_input.h"
#include "a11y_audit.h"
#include "kit_support.h"
#include "tst_qor_rig.h"
#include "support/test_paths.h"

namespace tst_qor_pages {

using namespace zelmo;
using namespace zelmo::test;
namespace bj = boost::json;

namespace {

constexpr int kRange = 28;

QByteArray readFile(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

bj::object expectedRows() {
  return jsonObject(QString::fromUtf8(readFile(zelmo::test::qorExpectedDir() + QStringLiteral("/rows.json"))));
}

// The bar labels as the chart lays them out.
QStringList barLabels(ChartBar* chart) {
  chart->chartPainter().ensureLayout(QSizeF(chart->size()));
  return chart->chartPainter().xLabels();
}

bool loaded(QorDataAnalysisPage* page) {
  return page->model().resultProvider.value().state != qor::AnalysisLoad::State::Loading;
}

QString downloads() { return qEnvironmentVariable("ZELMO_DOWNLOADS_DIR"); }

}  // namespace

class TstQorPages : public QObject {
  Q_OBJECT
 private Q_SLOTS:
  void initTestCase();
  void cleanup();
  void csvFiles_data();
  void csvFiles();
  void billingMonthRequests();
  void pickedAndShownPeriods_data();
  void pickedAndShownPeriods();
  void figuresTable();
  void nothingToAnalyse_data();
  void nothingToAnalyse();
  void silentControllerShowsNoData();
  void onlyTheNewestLoadShows();
  void seventyPointsInRunsOf64();
  void tapOpensDetailAndBackRestoresScroll();
  void detailPageCountsTheChosenDayOnly();
  void registeredInPageTable();

 private:
  QorDataAnalysisPage* openAnalysis(RootView* root, bj::object settings = {});
  std::unique_ptr<QTemporaryDir> m_env;
  int m_next = 2;
};

void TstQorPages::initTestCase() { m_env = prepareQorProcess(QStringLiteral("qor-pages"), kRange); }

void TstQorPages::cleanup() {
  qor::setClock({});
  qor::savedChartOffset().reset();
  displayLocale().language = QStringLiteral("EN");
}

QorDataAnalysisPage* TstQorPages::openAnalysis(RootView* root, bj::object settings) {
  root->setScreen(new ReportPage);
  settle();
  auto* page = new QorDataAnalysisPage(std::move(settings));
  rsys().pushPage(page);
  settle();
  return page;
}

// ---- the analysis page against the scripted controller --------------------------------------

void TstQorPages::csvFiles_data() {
  QTest::addColumn<QDateTime>("now");
  QTest::addColumn<int>("daysBack");     // taps on the previous-day arrow
  QTest::addColumn<int>("monthRow");     // -1: stay on the day tab
  QTest::addColumn<bool>("switchBack");  // to the day tab after the load, before saving
  QTest::addColumn<QString>("request");
  QTest::addColumn<QString>("expected");
  QTest::addColumn<QString>("fileName");
  const QString points = QStringLiteral(R"("points":["ac1","zz9"])");
  QTest::newRow("a past day") << QDateTime(QDate(2026, 3, 20), QTime(12, 0)) << 5 << -1 << false
                              << QStringLiteral(R"({"fy":2026,"fm":3,"fd":15,"ty":2026,"tm":3,"td":16,%1})").arg(points)
                              << "day_15032026.csv"
                              << "qor_data_analysis 15032026.csv";
  QTest::newRow("today at 10:07")
      << QDateTime(QDate(2026, 3, 15), QTime(10, 7)) << 0 << -1 << false
      << QStringLiteral(R"({"fy":2026,"fm":3,"fd":15,"ty":2026,"tm":3,"td":16,%1})").arg(points) << "today_1007.csv"
      << "qor_data_analysis 15032026.csv";
  QTest::newRow("March") << QDateTime(QDate(2026, 5, 10), QTime(9, 0)) << 0 << 2 << false
                         << QStringLiteral(R"({"fy":2026,"fm":3,"fd":1,"ty":2026,"tm":4,"td":1,%1})").arg(points)
                         << "march_2026.csv"
                         << "qor_data_analysis 20263.csv";
  // Back on the day tab the day is loaded again, and its rows are the ones saved, not the
  // month's that no longer show (no file of that day to compare with: "").
  QTest::newRow("March, then the day tab")
      << QDateTime(QDate(2026, 5, 10), QTime(9, 0)) << 0 << 2 << true
      << QStringLiteral(R"({"fy":2026,"fm":3,"fd":1,"ty":2026,"tm":4,"td":1,%1})").arg(points) << ""
      << "qor_data_analysis 10052026.csv";
}

void TstQorPages::csvFiles() {
  QFETCH(QDateTime, now);
  QFETCH(int, daysBack);
  QFETCH(int, monthRow);
  QFETCH(bool, switchBack);
  QFETCH(QString, request);
  QFETCH(QString, expected);
  QFETCH(QString, fileName);
  qor::setClock([now] { return now; });
  QVERIFY(emptyDownloads());
  QorFakeRig rig(kRange, m_next++);
  QVERIFY(rig.start(jsonObject(R"({"ac1":{"type":"Ac","name":"Room 1, east"}})")));
  rig.answer("qor_point_list", bj::array{"ac1", "zz9"});
  rig.answerRows(expectedRows());
  rig.root = shownRoot({1280, 720});
  auto* page = openAnalysis(rig.root.get(), jsonObject(R"({"start_day":1,"start_month":0})"));
  QTRY_VERIFY(loaded(page));
  QString asked = rig.takeQorRequests().value(0);
  for (int i = 0; i < daysBack; ++i) click(named(page, "previousDay"));
  if (monthRow >= 0) {
    click(page->findChild<TabSelection*>("periodTabs")->tabs()[1]);
    QTRY_VERIFY(loaded(page));
    rig.takeQorRequests();
    chooseOnDrum<DrumSelector>(rig.root.get(), named(page, "billingMonth"), monthRow);
  }
  if (daysBack > 0 || monthRow >= 0) {
    click(named(page, "showButton"));
    QTRY_VERIFY(loaded(page));
    asked = rig.takeQorRequests().value(0);
  }
  QCOMPARE(asked, request);
  if (switchBack) {
    click(page->findChild<TabSelection*>("periodTabs")->tabs()[0]);
    QTRY_VERIFY(loaded(page));
    QCOMPARE(rig.takeQorRequests().value(0),
             QStringLiteral(R"({"fy":2026,"fm":5,"fd":10,"ty":2026,"tm":5,"td":11,"points":["ac1","zz9"]})"));
  }
  click(named(rig.root.get(), "csvButton"));
  QTRY_VERIFY(dialogText(rig.root.get()).contains(fileName));
  QVERIFY(answerDialog(rig.root.get()));
  QCOMPARE(QDir(downloads()).entryList(QDir::Files), QStringList{fileName});
  if (expected.isEmpty()) return;
  const QByteArray got = readFile(downloads() + u'/' + fileName);
  const QByteArray want = readFile(zelmo::test::qorExpectedDir() + QStringLiteral("/") + expected);
  QVERIFY(!want.isEmpty());
  QCOMPARE(got, want);
}

void TstQorPages::billingMonthRequests() {
  QorFakeRig rig(kRange, m_next++);
  QVERIFY(rig.start(acPoints(2)));
  rig.answer("qor_point_list", bj::array{"ac1"});
  rig.answerRows(jsonObject(R"({"ac1":[["202601010000",1,0,0,0,0]]})"));
  // 10 January 2026 with start day 25: billing month "11" of 2025.
  qor::setClock([] { return QDateTime(QDate(2026, 1, 10), QTime(8, 0)); });
  rig.root = shownRoot({1280, 720});
  auto* page = openAnalysis(rig.root.get(), jsonObject(R"({"start_day":25,"start_month":0})"));
  QTRY_VERIFY(loaded(page));
  QCOMPARE(page->model().yearProvider.value(), QDate(2025, 1, 1));
  QCOMPARE(page->model().billingMonthProvider.value(), QStringLiteral("11"));
  rig.takeQorRequests();
  // The month tab loads its month without "show": the day's chart never stands under it.
  click(page->findChild<TabSelection*>("periodTabs")->tabs()[1]);
  QVERIFY(named(page, "billingYear") && !named(page, "dayField"));
  // The month runs up to today, and says so.
  QCOMPARE(named<PopupSelector>(page, "billingMonth")->shownText(),
           QStringLiteral("25/12 - 10/1 (") + rsys().getWord("to_date") + QStringLiteral(")"));
  QTRY_VERIFY(loaded(page));
  QCOMPARE(rig.takeQorRequests(),
           QStringList{R"({"fy":2025,"fm":12,"fd":25,"ty":2026,"tm":1,"td":25,"points":["ac1"]})"});
  QCOMPARE(page->model().exportPeriod->kind, 1);
  // Back on the day tab: the day again.
  click(page->findChild<TabSelection*>("periodTabs")->tabs()[0]);
  QTRY_VERIFY(loaded(page));
  QCOMPARE(rig.takeQorRequests(),
           QStringList{R"({"fy":2026,"fm":1,"fd":10,"ty":2026,"tm":1,"td":11,"points":["ac1"]})"});
  QCOMPARE(page->model().exportPeriod->kind, 0);

  // Start day 30: 2028 is a leap year, 2027 not; the labels follow the year of the load.
  rig.root.reset();
  rsys().clearPages();
  qor::setClock([] { return QDateTime(QDate(2028, 6, 1), QTime(8, 0)); });
  rig.root = shownRoot({1280, 720});
  page = openAnalysis(rig.root.get(), jsonObject(R"({"start_day":30})"));
  QTRY_VERIFY(loaded(page));
  click(page->findChild<TabSelection*>("periodTabs")->tabs()[1]);
  QTRY_VERIFY(loaded(page));
  rig.takeQorRequests();
  page->model().billingMonthProvider.set(QStringLiteral("0"));
  click(named(page, "showButton"));
  QTRY_VERIFY(loaded(page));
  QCOMPARE(named<PopupSelector>(page, "billingMonth")->shownText(), QStringLiteral("30/1 - 29/2"));
  QCOMPARE(rig.takeQorRequests(),
           QStringList{R"({"fy":2028,"fm":1,"fd":30,"ty":2028,"tm":3,"td":1,"points":["ac1"]})"});
  page->model().billingMonthProvider.set(QStringLiteral("1"));
  click(named(page, "showButton"));
  QTRY_VERIFY(loaded(page));
  QCOMPARE(rig.takeQorRequests(),
           QStringList{R"({"fy":2028,"fm":3,"fd":1,"ty":2028,"tm":3,"td":30,"points":["ac1"]})"});
  QCOMPARE(page->model().monthStart, QDateTime(QDate(2028, 3, 1), QTime(0, 0)));
  QCOMPARE(page->model().monthEnd, QDateTime(QDate(2028, 3, 30), QTime(0, 0)));
  // The year selector's drum offers this year and the two before it; 2027 is set as it writes.
  page->model().yearProvider.set(QDate(2027, 1, 1));
  page->model().billingMonthProvider.set(QStringLiteral("0"));
  click(named(page, "showButton"));
  QTRY_VERIFY(loaded(page));
  QTRY_COMPARE(named<PopupSelector>(page, "billingMonth")->shownText(), QStringLiteral("30/1 - 28/2"));
  QCOMPARE(rig.takeQorRequests(),
           QStringList{R"({"fy":2027,"fm":1,"fd":30,"ty":2027,"tm":3,"td":1,"points":["ac1"]})"});
}

void TstQorPages::pickedAndShownPeriods_data() {
  QTest::addColumn<QDateTime>("now");
  QTest::addColumn<bool>("month");
  QTest::addColumn<QString>("shown");  // the period's text
  QTest::addColumn<QString>("loadedFile");
  QTest::addColumn<QString>("loadedLine");  // the CSV's first period line
  QTest::addColumn<QString>("picked");
  QTest::addColumn<QString>("pickedFile");
  QTest::addColumn<QString>("pickedLine");
  QTest::newRow("the previous day") << QDateTime(QDate(2026, 3, 20), QTime(12, 0)) << false << "20/03/2026"
                                    << "qor_data_analysis 20032026.csv"
                                    << "20/03/2026"
                                    << "19/03/2026"
                                    << "qor_data_analysis 19032026.csv"
                                    << "19/03/2026";
  QTest::newRow("another month") << QDateTime(QDate(2026, 5, 10), QTime(9, 0)) << true
                                 << "01/05/2026 - 10/05/2026 (to date)"
                                 << "qor_data_analysis 20265.csv"
                                 << "From,01/05/2026"
                                 << "01/03/2026 - 31/03/2026"
                                 << "qor_data_analysis 20263.csv"
                                 << "From,01/03/2026";
}

// A period picked but not shown yet says so; the chart, the table and the CSV keep the
// period that was loaded, under its own heading and file name, until "show" loads the pick.
void TstQorPages::pickedAndShownPeriods() {
  QFETCH(QDateTime, now);
  QFETCH(bool, month);
  QFETCH(QString, shown);
  QFETCH(QString, loadedFile);
  QFETCH(QString, loadedLine);
  QFETCH(QString, picked);
  QFETCH(QString, pickedFile);
  QFETCH(QString, pickedLine);
  qor::setClock([now] { return now; });
  QorFakeRig rig(kRange, m_next++);
  QVERIFY(rig.start(jsonObject(R"({"ac1":{"type":"Ac","name":"Room 1, east"}})")));
  rig.answer("qor_point_list", bj::array{"ac1", "zz9"});
  rig.answerRows(expectedRows());
  rig.root = shownRoot({1280, 720});
  auto* page = openAnalysis(rig.root.get(), jsonObject(R"({"start_day":1,"start_month":0})"));
  QTRY_VERIFY(loaded(page));
  if (month) {
    click(page->findChild<TabSelection*>("periodTabs")->tabs()[1]);
    QTRY_VERIFY(loaded(page));
  }
  const QString heading = rsys().getWord("period") + QStringLiteral(": ");
  QTRY_COMPARE(page->shownPeriodLabel()->text(), heading + shown);
  QVERIFY(page->shownPeriodLabel()->isVisible());
  QVERIFY(!page->pickedPeriodLabel()->isVisible());
  const auto figures = [&] {
    QStringList out;
    for (int c = 0; c < page->figures()->columnCount(); ++c) out << page->figures()->item(0, c)->text();
    return out;
  };
  const QStringList shownFigures = figures();
  // Saves and checks the file's name and its first period line.
  const auto save = [&](const QString& file, const QString& line) {
    if (!emptyDownloads()) return false;
    click(named(rig.root.get(), "csvButton"));
    if (!QTest::qWaitFor([&] { return dialogText(rig.root.get()).contains(file); })) return false;
    if (!answerDialog(rig.root.get())) return false;
    const QStringList lines =
        QString::fromUtf8(readFile(downloads() + u'/' + file)).remove(QChar(0xfeff)).split(QStringLiteral("\r\n"));
    return lines.value(0) == QStringLiteral("Period") && lines.value(1) == line;
  };

  if (month)
    chooseOnDrum<DrumSelector>(rig.root.get(), named(page, "billingMonth"), 2);
  else
    click(named(page, "previousDay"));
  settle();
  QTRY_VERIFY(page->pickedPeriodLabel()->isVisible());
  QCOMPARE(page->pickedPeriodLabel()->text(), rsys().getWord("qor_not_shown").arg(picked));
  // The figures stay those of the period loaded, and say so; so does the file.
  QCOMPARE(page->shownPeriodLabel()->text(), heading + shown);
  QCOMPARE(figures(), shownFigures);
  QVERIFY(save(loadedFile, loadedLine));
  QCOMPARE(rig.takeQorRequests().size(), month ? 2 : 1);

  click(named(page, "showButton"));
  QTRY_VERIFY(loaded(page));
  QTRY_COMPARE(page->shownPeriodLabel()->text(), heading + picked);
  QVERIFY(!page->pickedPeriodLabel()->isVisible());
  QVERIFY(save(pickedFile, pickedLine));
  // Picking the period on show again waits for nothing.
  if (!month) {
    click(named(page, "nextDay"));
    settle();
    QTRY_VERIFY(page->pickedPeriodLabel()->isVisible());
    click(named(page, "previousDay"));
    settle();
    QTRY_VERIFY(!page->pickedPeriodLabel()->isVisible());
  }
}

void TstQorPages::figuresTable() {
  // The chart's figures as a table a screen reader reads cell by cell: a row per point, its
  // five states and their total, as the bars add them.
  QorFakeRig rig(kRange, m_next++);
  QVERIFY(rig.start(acPoints(2)));
  rig.answer("qor_point_list", bj::array{"ac1", "ac2"});
  rig.answerRows(jsonObject(R"({"ac1":[["202601100000",1.5,0,0.25,0,0],["202601100015",1,0,0,0,0]],
                               "ac2":[["202601100000",0,2,0,0.5,0.125]]})"));
  qor::setClock([] { return QDateTime(QDate(2026, 1, 10), QTime(8, 0)); });
  rig.root = shownRoot({1280, 720});
  auto* page = openAnalysis(rig.root.get());
  QTRY_VERIFY(loaded(page));
  settle();
  QTableWidget* table = page->figures();
  QVERIFY(table && table->isVisible());
  QCOMPARE(table->accessibleName(), rsys().getWord("qor_figures"));
  QCOMPARE(table->columnCount(), 7);
  QCOMPARE(table->horizontalHeaderItem(1)->text(), rsys().getWord("cool") + " [kWh]");
  QCOMPARE(table->horizontalHeaderItem(6)->text(), rsys().getWord("total") + " [kWh]");
  QCOMPARE(table->rowCount(), 2);
  auto row = [&](int r) {
    QStringList out;
    for (int c = 0; c < table->columnCount(); ++c) out << table->item(r, c)->text();
    return out;
  };
  QCOMPARE(row(0), (QStringList{"Unit 1", "2.500", "0.000", "0.250", "0.000", "0.000", "2.750"}));
  QCOMPARE(row(1), (QStringList{"Unit 2", "0.000", "2.000", "0.000", "0.500", "0.125", "2.625"}));
  // A reader hears each row headed by its point, not by its number.
  QCOMPARE(test::rowHeaderOf(table, 0), QStringLiteral("Unit 1"));
  QCOMPARE(test::rowHeaderOf(table, 1), QStringLiteral("Unit 2"));
  // Read only, and every row in sight without a scroll of its own.
  QCOMPARE(table->editTriggers(), QAbstractItemView::NoEditTriggers);
  QVERIFY(table->height() >= table->rowHeight(0) * 2);
}

void TstQorPages::nothingToAnalyse_data() {
  QTest::addColumn<QString>("functions");
  QTest::addColumn<QString>("pointList");
  QTest::addColumn<bool>("askedForPoints");
  QTest::newRow("no QOR feature") << R"({"qor":false})"
                                  << R"(["ac1"])" << false;
  QTest::newRow("empty point list") << R"({"qor_billing":true})"
                                    << "[]" << true;
  QTest::newRow("point list refused") << R"({"qor":true})"
                                      << R"({"result":"NG"})" << true;
}

void TstQorPages::nothingToAnalyse() {
  QFETCH(QString, functions);
  QFETCH(QString, pointList);
  QFETCH(bool, askedForPoints);
  QVERIFY(emptyDownloads());
  QorFakeRig rig(kRange, m_next++);
  QVERIFY(rig.start(acPoints(1), jsonObject(functions)));
  rig.answer("qor_point_list", *json::parse(pointList));
  rig.answerRows(jsonObject(R"({"ac1":[["202601010000",1,0,0,0,0]]})"));
  rig.root = shownRoot({1280, 720});
  auto* page = openAnalysis(rig.root.get());
  QTRY_VERIFY(loaded(page));
  settle();
  QCOMPARE(rig.ctrl.count(QStringLiteral("data")) > 0, askedForPoints);
  QVERIFY(rig.takeQorRequests().isEmpty());
  QVERIFY(named(page, "noData"));
  QVERIFY(!page->chart()->isVisible());
  // Nothing to export: "nodata", no file, no waiting screen left.
  click(named(rig.root.get(), "csvButton"));
  QTRY_VERIFY(dialogText(rig.root.get()).contains(rsys().getWord("nodata")));
  QVERIFY(answerDialog(rig.root.get()));
  QVERIFY(!page->isWaiting);
  QVERIFY(QDir(downloads()).entryList(QDir::Files).isEmpty());
}

void TstQorPages::silentControllerShowsNoData() {
  QorFakeRig rig(kRange, m_next++);
  QVERIFY(rig.start(acPoints(2)));
  rig.answer("qor_point_list", bj::array{"ac1"});
  rig.answerRows(jsonObject(R"({"ac1":[["202601010000",1,2,3,4,5]]})"));
  rig.root = shownRoot({1280, 720});
  auto* page = openAnalysis(rig.root.get());
  QTRY_VERIFY(loaded(page));
  // The page shows a load on the turn after it ends.
  settle();
  QVERIFY(page->chart()->isVisible());
  QTRY_COMPARE(barLabels(page->chart()), QStringList{"ac1"});
  // The next "get_qor" gets no answer: the reply time-out fails the load.
  rig.ctrl.script().remove("data", "get_qor");
  rig.ctrl.script().on("data", "get_qor", fixtures::Steps{});
  const auto saved = Timing::current().replyTimeout;
  const auto restore = qScopeGuard([saved] { Timing::current().replyTimeout = saved; });
  Timing::current().replyTimeout = std::chrono::milliseconds(1500);
  click(named(page, "showButton"));
  QTRY_VERIFY(page->model().resultProvider.value().state == qor::AnalysisLoad::State::Failed);
  settle();
  QVERIFY(named(page, "noData"));
  // The rows of the last good load stay for the export.
  QVERIFY(page->model().csvExport().has_value());
}

void TstQorPages::onlyTheNewestLoadShows() {
  QorFakeRig rig(kRange, m_next++);
  QVERIFY(rig.start(acPoints(3)));
  rig.answer("qor_point_list", bj::array{"ac1", "ac2"});
  rig.answerRows(jsonObject(R"({"ac1":[["202601010000",1,0,0,0,0]]})"));
  // The rows are of the day shown.
  qor::setClock([] { return QDateTime(QDate(2026, 1, 1), QTime(12, 0)); });
  rig.root = shownRoot({1280, 720});
  auto* page = openAnalysis(rig.root.get());
  QTRY_VERIFY(loaded(page));
  // Two loads; the controller answers in order, the first after 0.6 s, the second after 0.9 s.
  rig.ctrl.script().remove("data", "get_qor");
  rig.ctrl.script().once(
      "data", "get_qor",
      fixtures::Steps{
          fixtures::Step::reply(
              bj::array{"data", bj::array{"get_qor",
                                          bj::object{{"result", "OK"},
                                                     {"data", jsonObject(R"({"ac1":[["202601010000",9,0,0,0,0]]})")}}}})
              .after(std::chrono::milliseconds(600))});
  rig.ctrl.script().once(
      "data", "get_qor",
      fixtures::Steps{
          fixtures::Step::reply(
              bj::array{"data", bj::array{"get_qor",
                                          bj::object{{"result", "OK"},
                                                     {"data", jsonObject(R"({"ac2":[["202601010000",0,3,0,0,0]]})")}}}})
              .after(std::chrono::milliseconds(900))});
  rig.takeQorRequests();
  click(named(page, "showButton"));
  QTRY_COMPARE(rig.qorRequests().size(), 1);
  click(named(page, "showButton"));
  // The first load's answer comes while the second runs: the spinner stays.
  QTest::qWait(750);
  QVERIFY(!loaded(page));
  QTRY_VERIFY(loaded(page));
  QTRY_COMPARE(barLabels(page->chart()), QStringList{"ac2"});
  QCOMPARE(*page->model().series[1].points[0].value, 3.0);
}

// ---- the analysis and detail pages against the simulated site ----------------------------

void TstQorPages::seventyPointsInRunsOf64() {
  QorSimRig rig(qorAddress(kRange, m_next++));
  bj::array ids;
  for (int i = 1; i <= 70; ++i) ids.push_back(json::fromQ(QStringLiteral("q%1").arg(i)));
  rig.qor()["points"] = ids;
  QVERIFY(rig.start({1280, 720}));
  auto* page = openAnalysis(rig.root.get());
  QTRY_VERIFY(loaded(page));
  const bj::array& log = rig.qor()["log"].as_array();
  QCOMPARE(json::writeQ(log.at(0).at("points")) + u' ' + json::writeQ(log.at(1).at("points")), QStringLiteral("64 6"));
  QCOMPARE(log.size(), std::size_t(2));
  QTRY_COMPARE(barLabels(page->chart()).size(), 70);
  QCOMPARE(page->chart()->width(), QorDataAnalysisPage::chartSize({1280, 720}, 70).width());
  QCOMPARE(page->chart()->width(), int(1280 * 0.75 * 70 / 30.0));
  QCOMPARE(page->legend()->entries().size(), std::size_t(5));
  // The names turned under the bars end in sight, without scrolling the page: the chart is
  // no taller than the room under the legend.
  auto* column = page->findChild<QScrollArea*>("resultScroll");
  QVERIFY(column);
  QTRY_VERIFY(page->chart()->mapTo(column->viewport(), QPoint(0, page->chart()->height())).y() <=
              column->viewport()->height());
  QCOMPARE(column->verticalScrollBar()->value(), 0);
  QVERIFY(page->chart()->height() <= int(720 / 4.0 * 2.8));
  QVERIFY(page->chart()->height() >= QorDataAnalysisPage::kMinChartHeight);
}

void TstQorPages::tapOpensDetailAndBackRestoresScroll() {
  QorSimRig rig(qorAddress(kRange, m_next++));
  QVERIFY(rig.start({600, 720}));
  auto* page = openAnalysis(rig.root.get());
  QTRY_VERIFY(loaded(page));
  // The new chart puts its strip back at the start on the next turn: let it, before scrolling.
  settle();
  ChartBar* chart = page->chart();
  QScrollBar* bar = page->chartStrip()->horizontalScrollBar();
  QVERIFY(bar->maximum() > 200);
  bar->setValue(200);
  settle();
  QCOMPARE(page->model().scrollOffsetProvider.value(), QPointF(200, 0));
  // A tap in the label band under the fourth bar.
  ChartBarPainter& painter = chart->chartPainter();
  const QString id = painter.xLabels().at(3);
  const QPoint at(int(painter.columnLeft(3) + painter.rectWidth() / 2), int(painter.startY() + 12));
  QTest::mouseClick(chart, Qt::LeftButton, {}, at);
  QTRY_VERIFY(qobject_cast<QorDataAnalysisDetailsPage*>(rsys().pageProvider().value().data()));
  auto* detail = qobject_cast<QorDataAnalysisDetailsPage*>(rsys().pageProvider().value().data());
  QCOMPARE(detail->pointId(), id);
  QCOMPARE(detail->periodKind(), 0);
  QTRY_COMPARE(detail->resultProvider().value(), QorDataAnalysisDetailsPage::State::Done);
  QTRY_COMPARE(barLabels(detail->chart()).size(), 24);
  QVERIFY(detail->findChild<QLabel*>("pointName")->text() == json::stringOr(*rig.conn->model().pointData(id), "name"));
  // Back: the analysis page again, where it was, without a new load.
  const int requests = int(rig.qor()["log"].as_array().size());
  click(named(detail, "backButton"));
  QTRY_COMPARE(rsys().pageProvider().value().data(), static_cast<QWidget*>(page));
  QCOMPARE(qor::savedChartOffset(), std::optional<QPointF>(QPointF(200, 0)));
  QTRY_VERIFY(page->chartStrip()->isVisible());
  QCOMPARE(page->chartStrip()->horizontalScrollBar()->value(), 200);
  QCOMPARE(int(rig.qor()["log"].as_array().size()), requests);
  // "show" loads anew and starts the chart at 0.
  click(named(page, "showButton"));
  QTRY_VERIFY(loaded(page));
  settle();
  QVERIFY(!qor::savedChartOffset());
  QCOMPARE(page->chartStrip()->horizontalScrollBar()->value(), 0);
}

void TstQorPages::detailPageCountsTheChosenDayOnly() {
  QorSimRig rig(qorAddress(kRange, m_next++));
  QVERIFY(rig.start({1280, 720}));
  rig.root->setScreen(new ReportPage);
  settle();
  const QDate day(2026, 1, 12);
  // What the site sends for that day: its own rows and the first hour of the next day, of
  // the first floor's ventilation, which runs through the night (a unit that is off uses nothing).
  const bj::object reply =
      await(rig.conn->billing().getQorData(QDate(2026, 1, 12), QDate(2026, 1, 13), {"hrv1"})).valueOr({});
  double own = 0, next = 0;
  for (const auto& r : reply.at("hrv1").as_array()) {
    const QString stamp = *json::asString(r.as_array()[0]);
    const double standby = *json::asNumber(r.as_array()[3]);
    if (stamp.startsWith(QStringLiteral("2026011200"))) own += standby;
    if (stamp.startsWith(QStringLiteral("2026011300"))) next += standby;
  }
  QVERIFY(next > 0);
  auto* detail = new QorDataAnalysisDetailsPage(QStringLiteral("hrv1"), ChartDateData{{0, day}}, QPointF(0, 0));
  rsys().pushPage(detail);
  QTRY_COMPARE(detail->resultProvider().value(), QorDataAnalysisDetailsPage::State::Done);
  QCOMPARE(*detail->series().at(2).points.at(0).value, roundTo(own, 3));
  QCOMPARE(detail->series().at(2).points.at(0).label, QStringLiteral("00"));

  // A billing month: one bar per day, "dd/MM".
  auto* month = new QorDataAnalysisDetailsPage(
      QStringLiteral("ac1"),
      ChartDateData{{1, QVariantMap{{"start", QDate(2026, 4, 16)}, {"end", QDate(2026, 5, 16)}}}}, QPointF(0, 0));
  rsys().pushPage(month);
  QTRY_COMPARE(month->resultProvider().value(), QorDataAnalysisDetailsPage::State::Done);
  QTRY_COMPARE(barLabels(month->chart()).size(), 30);
  QTRY_COMPARE(barLabels(month->chart()).first(), QStringLiteral("16/04"));
  const bj::array& log = rig.qor()["log"].as_array();
  QCOMPARE(json::writeQ(log.back()), QStringLiteral(R"({"from":"20260416","to":"20260516","points":1})"));
  // Back from a detail page reached without a tap leaves its (zero) offset.
  click(named(month, "backButton"));
  QCOMPARE(qor::savedChartOffset(), std::optional<QPointF>(QPointF(0, 0)));
}

void TstQorPages::registeredInPageTable() {
  const bj::object settings{{"start_day", 25}};
  PageArgs args;
  args.reportSettings = &settings;
  qor::setClock([] { return QDateTime(QDate(2026, 1, 10), QTime(8, 0)); });
  std::unique_ptr<QWidget> w(PageTable::make(QStringLiteral("QorDataAnalysisPage"), args));
  auto* page = qobject_cast<QorDataAnalysisPage*>(w.get());
  QVERIFY(page);
  QCOMPARE(page->model().periods.startDay(), 25);
  QCOMPARE(page->model().billingMonthProvider.value(), QStringLiteral("11"));
}

ZELMO_TEST_MAIN(TstQorPages)

}  // namespace tst_qor_pages

#include "tst_qor_pages.moc"
