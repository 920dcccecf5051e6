// The trend graph page driven as a user does, against a fake controller: the day arrows
// move calendar days (also across the change to summer time), the span menu, the tabs and
// their axis labels, the series choice (a fifth series refused, the choice stored), the
// empty screen, and the CSV export written into the test's downloads folder.
#include "support/test_main.h"
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QTest>

#include "ZelmoLib/connection/zelmo_controller.h"
#include "ZelmoPage/global_access.h"
#include "ZelmoLib/json_util.h"
#include "ZelmoLib/settings/app_paths.h"
#include "ZelmoLib/reports/csv_file.h"
#include "ZelmoPage/charts/trend_graph_page.h"
#include "ZelmoWidget/charts/chart_legend.h"
#include "ZelmoWidget/charts/chart_line.h"
#include "ZelmoWidget/kit/buttons.h"
#include "ZelmoWidget/kit/lists.h"
#include "ZelmoWidget/kit/popup_selector.h"
#include "ZelmoWidget/kit/tab_selection.h"
#include "frame_support.h"
#include "fixtures/chart_rig.h"
#include "support/test_support.h"

namespace tst_chartpages_trend {

using namespace zelmo;
using namespace std::chrono_literals;
namespace bj = boost::json;
using test::click;
using test::settle;

namespace {

const char* kPoints = R"({
  "ac1": {"name":"AC 1","type":"Ac","usage":"ac","icon":"ac"},
  "t1":  {"name":"T 1","type":"Value","usage":"temp"},
  "h1":  {"name":"Humi 1","type":"Value","usage":"humi"},
  "h2":  {"name":"Humi 2","type":"Value","usage":"humi"},
  "h3":  {"name":"Humi 3","type":"Value","usage":"humi"},
  "h4":  {"name":"Humi 4","type":"Value","usage":"humi"},
  "h5":  {"name":"Humi 5","type":"Value","usage":"humi"},
  "co":  {"name":"CO","type":"Value","usage":"co","unit":"ppm"}})";

const char* kTrendList =
    R"([["ac1","temp"],["ac1","sp"],["t1","temp"],["h1","non"],["h2","non"],["h3","non"],["h4","non"],["h5","non"],
        ["co","non"]])";

bj::array arr(const char* text) { return json::parse(std::string_view(text))->get_array(); }

// Every five-minute slot of the period asked for, each with `value`.
fixtures::TrendSlots everySlot(bj::value value) {
  return [value](int, const QDateTime& start, const QDateTime& end) {
    bj::array list;
    for (QDateTime t = start; t < end; t = t.addSecs(300))
      list.push_back(bj::array{json::fromQ(t.toString("yyyyMMddHHmm")), value});
    return list;
  };
}

// The "fd" of a get_trend request text.
QString requestedDay(const QString& request) {
  const auto v = json::parse(request);
  const auto* args = v ? json::at(v->get_array(), 1) : nullptr;
  const auto* o = args ? json::at(args->get_array(), 1) : nullptr;
  if (!o || !o->is_object()) return {};
  return QString("%1-%2-%3 %4")
      .arg(*json::getInt(o->get_object(), "fy"))
      .arg(*json::getInt(o->get_object(), "fm"))
      .arg(*json::getInt(o->get_object(), "fd"))
      .arg(*json::getInt(o->get_object(), "fh"));
}

}  // namespace

class TstChartPagesTrend : public QObject {
  Q_OBJECT
 private Q_SLOTS:
  void initTestCase();
  void init();
  void cleanup();
  void cleanupTestCase() { m_rig.stop(); }

  void dayArrowsMoveCalendarDays();
  void spanMenu();
  void tabsChangeTheAxisLabel();
  void seriesChoiceOfFourAtMost();
  void csvExport();
  void noDataAndNoExport();
  void emptySeriesSaysSoAndIsNotExported();

 private:
  TimeAxis* show(const QDateTime& now = QDateTime::currentDateTime(), QSize size = {1000, 700});
  bool loaded(TimeAxis* page);
  QStringList trendRequests();
  fixtures::ChartRig m_rig;
};

void TstChartPagesTrend::initTestCase() {
  QVERIFY(m_rig.start(QStringLiteral("chart-pages"), fixtures::chartPagesLoopback(38), fixtures::chartPagesLoopback(20),
                      kPoints, fixtures::chartPageFeatures()));
}

void TstChartPagesTrend::init() {
  fixtures::serveTrend(*m_rig, kTrendList, everySlot(20));
  m_rig->ctrl.clearReceived();
  rsys().localSettings.trendChartSettings().clear();
}

void TstChartPagesTrend::cleanup() { m_rig.closePages(); }

TimeAxis* TstChartPagesTrend::show(const QDateTime& now, QSize size) {
  auto* page = new TimeAxis(arr(kTrendList), now);
  m_rig.show(page, size);
  return loaded(page) ? page : nullptr;
}

bool TstChartPagesTrend::loaded(TimeAxis* page) {
  const bool ok = fixtures::waitSettled(page->model().trendDataProvider, TrendLoad::State::Loading);
  settle();
  return ok;
}

QStringList TstChartPagesTrend::trendRequests() {
  QStringList out;
  for (const QString& m : m_rig->takeMessages("data"))
    if (m.contains("get_trend")) out << requestedDay(m);
  return out;
}

void TstChartPagesTrend::dayArrowsMoveCalendarDays() {
  // The day before the change to summer time in this process's zone (Europe/Berlin).
  TimeAxis* page = show(QDateTime(QDate(2024, 3, 31), QTime(12, 0)));
  QVERIFY(page);
  QCOMPARE(trendRequests(), QStringList({"2024-3-30 0"}));
  click(page->findChild<QWidget*>("nextDay"));
  QVERIFY(loaded(page));
  click(page->findChild<QWidget*>("nextDay"));
  QVERIFY(loaded(page));
  click(page->findChild<QWidget*>("previousDay"));
  QVERIFY(loaded(page));
  // Each click is one load of the calendar day next to the shown one, always from 00:00.
  QCOMPARE(trendRequests(), QStringList({"2024-3-31 0", "2024-4-1 0", "2024-3-31 0"}));
  QCOMPARE(page->model().startDateProvider.value(), QDate(2024, 3, 31));
  // The 48 hours across the change hold 47 real hours: the chart starts at midnight.
  QCOMPARE(page->chart()->chartPainter().startTime(), QDateTime(QDate(2024, 3, 31), QTime(0, 0)));
}

void TstChartPagesTrend::spanMenu() {
  TimeAxis* page = show();
  QVERIFY(page);
  auto* span = page->findChild<PopupSelector*>("spanMenu");
  QVERIFY(span);
  QCOMPARE(span->shownText(), QString("48 hours"));
  click(span);
  Route* menu = m_rig->root->navigator()->top();
  QVERIFY(menu && menu->isOpen());
  click(menu->findChild<QWidget*>("168"));
  QVERIFY(loaded(page));
  QCOMPARE(page->model().rangeKeyProvider.value(), QString("168"));
  QCOMPARE(span->shownText(), QString("7 days"));
  QTRY_COMPARE(page->chart()->chartPainter().spanHours(), 168);
  QCOMPARE(page->chart()->chartPainter().series().front().points.size(), std::size_t(168));
}

void TstChartPagesTrend::tabsChangeTheAxisLabel() {
  TimeAxis* page = show();
  QVERIFY(page);
  auto* tabs = page->findChild<TabSelection*>("trendTabs");
  QCOMPARE(tabs->tabs().size(), std::size_t(3));
  QCOMPARE(page->chart()->chartPainter().options().leftLabel.value_or(""), QString("Temperature[°C]"));
  // Two series per indoor unit on "temp", named with the words.
  QCOMPARE(page->legend()->entries().front()->name(), QString("AC 1-Temperature"));
  click(tabs->tabs()[1]);
  QVERIFY(loaded(page));
  QTRY_COMPARE(page->chart()->chartPainter().options().leftLabel.value_or(""), QString("Humidity[%]"));
  QCOMPARE(page->legend()->entries().size(), std::size_t(4));
  click(tabs->tabs()[2]);
  QVERIFY(loaded(page));
  QTRY_COMPARE(page->chart()->chartPainter().options().leftLabel.value_or(""), QString("co [ppm]"));
}

void TstChartPagesTrend::seriesChoiceOfFourAtMost() {
  TimeAxis* page = show();
  QVERIFY(page);
  click(page->findChild<TabSelection*>("trendTabs")->tabs()[1]);
  QVERIFY(loaded(page));
  m_rig->ctrl.clearReceived();

  // The sheet says the limit beside the list; with four ticked the fifth cannot be ticked,
  // and closing keeps the four without a word of refusal.
  auto choose = [&](int row, bool full) {
    click(page->findChild<QWidget*>("selectDevices"));
    auto* list = m_rig->root->findChild<MultiSelection*>("choiceList");
    QVERIFY(list && list->isVisible());
    auto* limit = m_rig->root->findChild<QLabel*>("choiceLimit");
    QVERIFY(limit && limit->isVisible());
    QVERIFY2(limit->text().contains("No more than 4 devices"), qPrintable(limit->text()));
    QAbstractItemModel* rows = list->view()->model();
    QCOMPARE(rows->rowCount(), 5);
    QCOMPARE(bool(rows->flags(rows->index(4, 0)) & Qt::ItemIsEnabled), !full);
    QTest::mouseClick(list->view()->viewport(), Qt::LeftButton, {}, list->view()->rowRect(row).center());
    settle();
    // Closing by a tap outside the sheet.
    QTest::mouseClick(m_rig->root->navigator()->top(), Qt::LeftButton, {}, QPoint(10, 10));
    settle();
  };
  choose(4, true);
  QTRY_COMPARE(m_rig->root->navigator()->top(), Route::of(page));
  QCOMPARE(page->model().selection("humi").value(), QStringList({"h1", "h2", "h3", "h4"}));

  // Unticking the first: stored, and loaded with three series.
  choose(0, true);
  QTRY_COMPARE(page->model().selection("humi").value(), QStringList({"h2", "h3", "h4"}));
  QVERIFY(loaded(page));
  QTRY_COMPARE(page->legend()->entries().size(), std::size_t(3));
  QCOMPARE(json::writeQ(rsys().trendChartSettings().at("humi")), QString(R"(["h2","h3","h4"])"));
}

void TstChartPagesTrend::csvExport() {
  const QDateTime now = QDateTime::currentDateTime();
  TimeAxis* page = show(now);
  QVERIFY(page);
  click(page->findChild<QWidget*>("csvButton"));
  QTRY_VERIFY(m_rig->root->navigator()->top() != Route::of(page));
  QDir dir(paths::downloadsDir());
  const QString name = "Trend_Data_" + now.date().addDays(-1).toString("yyyyMMdd") + ".csv";
  QTRY_VERIFY(dir.exists(name));
  QFile f(dir.filePath(name));
  QVERIFY(f.open(QIODevice::ReadOnly));
  const QByteArray bytes = f.readAll();
  // Every heading with its unit, the time column's too.
  QVERIFY2(bytes.startsWith("\xEF\xBB\xBFTime,AC 1-Temperature [\xC2\xB0"
                            "C],AC 1-Set point [\xC2\xB0"
                            "C],T 1-Temperature [\xC2\xB0"
                            "C]"),
           bytes.left(120).constData());
  // Yesterday from 00:00: every 5-minute slot up to now has a row.
  QVERIFY(bytes.split('\n').size() > 288);
  m_rig->root->navigator()->top()->close(true);
  settle();
  // A second export never replaces the first.
  click(page->findChild<QWidget*>("csvButton"));
  QTRY_VERIFY(dir.exists(name.chopped(4) + " (2).csv"));
}

void TstChartPagesTrend::noDataAndNoExport() {
  m_rig->answer("data", "get_trend", bj::object{{"result", "NG"}});
  TimeAxis* page = show();
  QVERIFY(page);
  auto* empty = page->findChild<QWidget*>("noData");
  QVERIFY(empty && empty->isVisible());
  QVERIFY(!page->chart() || !page->chart()->isVisible());
  const int before = QDir(paths::downloadsDir()).entryList(QDir::Files).size();
  click(page->findChild<QWidget*>("csvButton"));
  QTRY_VERIFY(m_rig->root->navigator()->top() != Route::of(page));
  QStringList texts;
  for (QLabel* l : m_rig->root->navigator()->top()->findChildren<QLabel*>()) texts << l->text();
  QVERIFY2(texts.join(' ').contains("No data"), qPrintable(texts.join('|')));
  QCOMPARE(QDir(paths::downloadsDir()).entryList(QDir::Files).size(), before);
}

void TstChartPagesTrend::emptySeriesSaysSoAndIsNotExported() {
  // The controller answers with every slot of every series empty.
  fixtures::serveTrend(*m_rig, kTrendList, everySlot(nullptr));
  TimeAxis* page = show();
  QVERIFY(page);
  auto* said = page->findChild<QWidget*>("noDataPeriod");
  QTRY_VERIFY(said && said->isVisible());
  QStringList shown;
  for (QLabel* l : said->findChildren<QLabel*>()) shown << l->text();
  QVERIFY2(shown.contains(rsys().getWord("no_data_period")), qPrintable(shown.join('|')));
  QVERIFY(!page->chart() || !page->chart()->isVisible());
  // Nothing is exported, and the dialog says why.
  const int before = QDir(paths::downloadsDir()).entryList(QDir::Files).size();
  click(page->findChild<QWidget*>("csvButton"));
  QTRY_VERIFY(m_rig->root->navigator()->top() != Route::of(page));
  QStringList texts;
  for (QLabel* l : m_rig->root->navigator()->top()->findChildren<QLabel*>()) texts << l->text();
  QVERIFY2(texts.join(' ').contains(rsys().getWord("no_data_period")), qPrintable(texts.join('|')));
  QCOMPARE(QDir(paths::downloadsDir()).entryList(QDir::Files).size(), before);
}

ZELMO_TEST_RUNNER(TstChartPagesTrend) {
  // A zone with summer time, for the day arrows across its start.
  qputenv("TZ", "Europe/Berlin");
  QApplication app(argc, argv);
  TstChartPagesTrend t;
  return QTest::qExec(&t, argc, argv);
}

}  // namespace tst_chartpages_trend

#include "tst_chartpages_trend.moc"
