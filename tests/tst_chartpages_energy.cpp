// The energy management page driven as a user does, against a fake controller: the day
// arrows move calendar days, the period tabs pick the request, the meter choice of the kind
// on show is stored and loaded, category mode hides the meter button, and the CSV export
// writes the chart on show into the test's downloads folder.
#include "support/test_main.h"
#include <QScrollBar>
#include <QApplication>
#include <QDir>
#include <QScrollArea>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QTableWidget>
#include <QTest>

#include "ZelmoLib/connection/zelmo_controller.h"
#include "ZelmoPage/global_access.h"
#include "ZelmoLib/json_util.h"
#include "ZelmoLib/settings/app_paths.h"
#include "ZelmoPage/reports/report_page.h"
#include "ZelmoPage/charts/energy_management_page.h"
#include "ZelmoPage/charts/trend_graph_page.h"
#include "ZelmoWidget/charts/chart_bar.h"
#include "ZelmoWidget/charts/chart_legend.h"
#include "ZelmoWidget/kit/date_fields.h"
#include "ZelmoWidget/kit/lists.h"
#include "ZelmoWidget/kit/tab_selection.h"
#include "a11y_audit.h"
#include "frame_support.h"
#include "fixtures/chart_rig.h"
#include "support/page_driver.h"
#include "support/test_support.h"

namespace tst_chartpages_energy {

using namespace zelmo;
using namespace std::chrono_literals;
namespace bj = boost::json;
using fixtures::jsonObject;
using test::click;
using test::settle;

namespace {

const char* kPoints = R"({
  "m1": {"name":"Main","type":"Meter","usage":"emeter","unit":"kWh"},
  "m2": {"name":"Lab","type":"SMeter","usage":"emeter"},
  "w1": {"name":"Water 1","type":"Meter","usage":"wmeter"},
  "w2": {"name":"Water 2","type":"Meter","usage":"wmeter"}})";

const char* kCategories = R"({"start_day":1,"start_month":3,"categories":{
  "is_show_energy_categories":true,"is_energy_generator_enabled":true,
  "energy":{"100":{"is_enabled":true,"name":"Lights","points":["m1"]}},
  "energy_generator":{"points":["m2"]}}})";

// Hourly values k + 1 for every requested meter (24 each).
bj::array hourly(int) {
  bj::array hours;
  for (int k = 0; k < 24; ++k) hours.emplace_back(k + 1);
  return hours;
}

}  // namespace

class TstChartPagesEnergy : public QObject {
  Q_OBJECT
 private Q_SLOTS:
  void initTestCase();
  void init();
  void cleanup();
  void cleanupTestCase() { m_rig.stop(); }

  void dayArrowsMoveCalendarDays();
  void todayEndsNow();
  void figuresBesideTheChart();
  void figuresByKeys();
  void figuresHeadersStayInSight();
  void periodTabsPickTheRequest_data();
  void periodTabsPickTheRequest();
  void meterChoiceOfTheKindOnShow();
  void categoryModeHidesTheMeterButton();
  void csvExport();
  void reportMenuOpensBothPages();

 private:
  BarChart* show(const char* settings = "{}", QSize size = {1000, 700});
  bool loaded(BarChart* page);
  QStringList requests();
  fixtures::ChartRig m_rig;
};

void TstChartPagesEnergy::initTestCase() {
  QVERIFY(m_rig.start(QStringLiteral("chart-pages"), fixtures::chartPagesLoopback(58), fixtures::chartPagesLoopback(40),
                      kPoints, fixtures::chartPageFeatures()));
}

void TstChartPagesEnergy::init() {
  fixtures::serveHourly(*m_rig, hourly);
  fixtures::answerData(*m_rig, "daily_meter", jsonObject(R"({"m1":{"20240301":1.5}})"));
  fixtures::answerData(*m_rig, "monthly_meter", jsonObject(R"({"m1":{"202404":5}})"));
  m_rig->ctrl.clearReceived();
  rsys().localSettings.controllerSettings = bj::object{};
}

void TstChartPagesEnergy::cleanup() { m_rig.closePages(); }

BarChart* TstChartPagesEnergy::show(const char* settings, QSize size) {
  auto* page = new BarChart(jsonObject(settings));
  m_rig.show(page, size);
  return loaded(page) ? page : nullptr;
}

bool TstChartPagesEnergy::loaded(BarChart* page) {
  const bool ok = fixtures::waitSettled(page->model().energyDataProvider, EnergyLoad::State::Loading);
  settle();
  return ok;
}

QStringList TstChartPagesEnergy::requests() { return m_rig->takeMessages("data"); }

void TstChartPagesEnergy::dayArrowsMoveCalendarDays() {
  BarChart* page = show();
  QVERIFY(page);
  const QDate today = QDate::currentDate();
  page->model().dayProvider.set(today.addDays(-3));
  QVERIFY(loaded(page));
  requests();
  for (int i = 0; i < 3; ++i) {
    click(page->findChild<QWidget*>("nextDay"));
    QVERIFY(loaded(page));
  }
  QCOMPARE(page->model().dayProvider.value(), today);
  QStringList days;
  for (const QString& r : requests()) days << r.section("\"day\":", 1).section(',', 0, 0);
  QCOMPARE(days, QStringList({QString::number(today.addDays(-2).day()), QString::number(today.addDays(-1).day()),
                              QString::number(today.day())}));
  // Today is the last day: the arrow does nothing and shows so.
  auto* next = page->findChild<QWidget*>("nextDay");
  QTRY_VERIFY(!next->isEnabled());
  click(next);
  settle();
  QCOMPARE(page->model().dayProvider.value(), today);
  QVERIFY(requests().isEmpty());
  QCOMPARE(page->findChild<DateSelector*>("dayField")->lastDate(), today);
  click(page->findChild<QWidget*>("previousDay"));
  QVERIFY(loaded(page));
  QCOMPARE(page->model().dayProvider.value(), today.addDays(-1));
  QTRY_VERIFY(next->isEnabled());
  // Two meters of 24 hours, then the accumulated total.
  QCOMPARE(page->chart()->chartPainter().series().size(), std::size_t(3));
  QCOMPARE(page->legend()->entries().size(), std::size_t(3));
}

// Today's chart ends at the hour now running: the controller's later hours draw no bar, and
// the total's line stops there instead of running on flat to midnight.
void TstChartPagesEnergy::todayEndsNow() {
  const int before = QTime::currentTime().hour();
  BarChart* page = show();
  QVERIFY(page);
  const int after = QTime::currentTime().hour();
  ChartBarPainter& painter = page->chart()->chartPainter();
  painter.ensureLayout(QSizeF(page->chart()->size()));
  const int points = int(painter.rightPoints().size());
  QVERIFY2(points == before + 1 || points == after + 1, qPrintable(QString::number(points)));
  for (const auto& bar : painter.paintedBars()) {
    if (bar.column < points) continue;
    QVERIFY2(!bar.point.rect || bar.point.rect->height() == 0, qPrintable(*bar.point.label));
  }
}

// The chart's figures as a table under it, named for a screen reader: an hour a row, a
// column for each meter and the running total.
void TstChartPagesEnergy::figuresBesideTheChart() {
  BarChart* page = show();
  QVERIFY(page);
  page->model().dayProvider.set(QDate::currentDate().addDays(-1));
  QVERIFY(loaded(page));
  QTableWidget* table = page->figures();
  QVERIFY(table);
  QTRY_VERIFY(table->isVisible());
  QCOMPARE(table->accessibleName(), rsys().getWord("energy_figures"));
  QCOMPARE(table->rowCount(), 24);
  QCOMPARE(table->columnCount(), 4);
  const auto header = [&](int c) { return table->horizontalHeaderItem(c)->text(); };
  QCOMPARE(header(0), rsys().getWord("hour"));
  QVERIFY2(header(1).startsWith("Main [") && header(2).startsWith("Lab ["), qPrintable(header(1) + '|' + header(2)));
  // The running total under the name the CSV gives it.
  QCOMPARE(header(3), rsys().getWord("accumulated_total") + " [kWh]");
  // Hour 03: 4 on each meter, 2 + 4 + 6 + 8 so far.
  QCOMPARE(table->item(3, 0)->text(), QStringLiteral("03"));
  QCOMPARE(table->item(3, 1)->text(), QStringLiteral("4.00"));
  QCOMPARE(table->item(3, 2)->text(), QStringLiteral("4.00"));
  QCOMPARE(table->item(3, 3)->text(), QStringLiteral("20.00"));
  // A reader moving down the table hears the hour of each row, not its number.
  QCOMPARE(test::rowHeaderOf(table, 3), QStringLiteral("03"));
  QCOMPARE(test::rowHeaderOf(table, 23), QStringLiteral("23"));
  // Another day: the same table, its figures replaced.
  click(page->findChild<QWidget*>("previousDay"));
  QVERIFY(loaded(page));
  QCOMPARE(page->figures(), table);
  QCOMPARE(table->rowCount(), 24);
}

// Scrolled down through the day's figures, the page keeps the table's column headers in
// sight at the top of its scrolling column, under the fixed bars (the date bar), never
// behind them; scrolled back, they head the table again.
void TstChartPagesEnergy::figuresHeadersStayInSight() {
  BarChart* page = show("{}", {1000, 500});
  QVERIFY(page);
  page->model().dayProvider.set(QDate::currentDate().addDays(-1));
  QVERIFY(loaded(page));
  QTableWidget* table = page->figures();
  QVERIFY(table);
  QTRY_VERIFY(table->isVisible());
  // The view that scrolls the page's column, once the table's rows are laid out in it.
  const auto scrolling = [table]() -> QScrollArea* {
    for (QWidget* w = table->parentWidget(); w; w = w->parentWidget())
      if (auto* a = qobject_cast<QScrollArea*>(w); a && a->verticalScrollBar()->maximum() > table->height() / 2)
        return a;
    return nullptr;
  };
  QScrollArea* area = nullptr;
  QTRY_VERIFY((area = scrolling()));
  QHeaderView* header = table->horizontalHeader();
  const auto headerInView = [&] { return QRect(header->mapTo(area->viewport(), QPoint()), header->size()); };
  // Halfway down the table.
  const int tableTop = table->mapTo(area->widget(), QPoint()).y();
  area->verticalScrollBar()->setValue(tableTop + table->height() / 2 - area->viewport()->height() / 2);
  QTRY_COMPARE(headerInView().top(), 0);
  QVERIFY(area->viewport()->rect().contains(headerInView()));
  // What shows in its place is the header itself, over the rows passing under it.
  QCOMPARE(area->viewport()->childAt(headerInView().center()), static_cast<QWidget*>(header->viewport()));
  area->verticalScrollBar()->setValue(0);
  QTRY_COMPARE(header->y(), table->frameWidth());
}

// The figures table is one stop of the Tab chain: Tab, Shift+Tab and Ctrl+Tab leave it as
// any control; the arrows move the current cell, which is ringed (3:1) and kept in sight of
// the page's column, and which a reader hears as the focused cell.
void TstChartPagesEnergy::figuresByKeys() {
  BarChart* page = show("{}", {1000, 500});
  QVERIFY(page);
  page->model().dayProvider.set(QDate::currentDate().addDays(-1));
  QVERIFY(loaded(page));
  QTableWidget* table = page->figures();
  QVERIFY(table);
  QTRY_VERIFY(table->isVisible());
  QWidget* root = m_rig->root.get();
  root->activateWindow();
  QVERIFY(test::tabTo(root, [table](QWidget* w) { return w == table; }));
  QCOMPARE(table->currentIndex(), table->model()->index(0, 0));
  // Tab leaves, Shift+Tab comes back; Ctrl+Tab leaves as well.
  test::press(root, Qt::Key_Tab);
  QVERIFY(QApplication::focusWidget() != table);
  QCOMPARE(table->currentIndex(), table->model()->index(0, 0));
  test::press(root, Qt::Key_Tab, Qt::ShiftModifier);
  QCOMPARE(QApplication::focusWidget(), table);
  test::press(root, Qt::Key_Tab, Qt::ControlModifier);
  QVERIFY(QApplication::focusWidget() != table);
  table->setFocus(Qt::TabFocusReason);
  settle();
  // The arrows move between cells.
  test::press(root, Qt::Key_Right);
  QCOMPARE(table->currentIndex(), table->model()->index(0, 1));
  // The current cell is drawn so that it can be seen: a ring of 3:1 around it.
  const QRect cell = table->visualRect(table->currentIndex());
  const QImage focused = test::a11y_detail::onWhite(table->viewport()->grab(cell));
  table->clearFocus();
  settle();
  const QImage plain = test::a11y_detail::onWhite(table->viewport()->grab(cell));
  QVERIFY(test::a11y_detail::focusChange(plain, focused).clear());
  // The ring lies outside the figure: every pixel of its digits shows as it did unfocused.
  QCOMPARE(focused.size(), plain.size());
  int ink = 0;
  for (int y = 0; y < plain.height(); ++y)
    for (int x = 0; x < plain.width(); ++x) {
      if (qGray(plain.pixel(x, y)) >= 128) continue;
      ++ink;
      QVERIFY2(focused.pixel(x, y) == plain.pixel(x, y),
               qPrintable(QStringLiteral("digit pixel %1,%2 of %3 x %4 covered by the ring")
                              .arg(x)
                              .arg(y)
                              .arg(plain.width())
                              .arg(plain.height())));
    }
  QVERIFY2(ink > 0, "the cell shows its figure");
  table->setFocus(Qt::TabFocusReason);
  settle();
  // Down to the last hour: the page's column scrolls the cell into sight.
  auto* column = [&]() -> QScrollArea* {
    for (QWidget* w = table->parentWidget(); w; w = w->parentWidget())
      if (auto* a = qobject_cast<QScrollArea*>(w)) return a;
    return nullptr;
  }();
  QVERIFY(column);
  for (int i = 0; i < 23; ++i) test::press(root, Qt::Key_Down);
  QCOMPARE(table->currentIndex(), table->model()->index(23, 1));
  const QRect last = table->visualRect(table->currentIndex());
  const QRect seen(table->viewport()->mapTo(column->viewport(), last.topLeft()), last.size());
  QVERIFY2(
      column->viewport()->rect().contains(seen),
      qPrintable(QStringLiteral("%1,%2 in %3").arg(seen.top()).arg(seen.bottom()).arg(column->viewport()->height())));
  // A reader hears the current cell as the focused one.
  QAccessibleInterface* a = QAccessible::queryAccessibleInterface(table);
  QVERIFY(a && a->tableInterface());
  QAccessibleInterface* current = a->tableInterface()->cellAt(23, 1);
  QVERIFY(current);
  QVERIFY(current->state().focused);
  QCOMPARE(current->text(QAccessible::Name), table->item(23, 1)->text());
}

void TstChartPagesEnergy::periodTabsPickTheRequest_data() {
  QTest::addColumn<int>("tab");
  QTest::addColumn<QString>("command");
  QTest::addColumn<QStringList>("visible");
  QTest::addColumn<QStringList>("hidden");
  QTest::newRow("day") << 0 << "hourly_meter" << QStringList{"previousDay", "dayField", "nextDay"}
                       << QStringList{"billingYear", "billingMonth", "fiscalYear"};
  QTest::newRow("month") << 1 << "daily_meter" << QStringList{"billingYear", "billingMonth"}
                         << QStringList{"previousDay", "dayField", "fiscalYear"};
  QTest::newRow("year") << 2 << "monthly_meter" << QStringList{"fiscalYear"}
                        << QStringList{"previousDay", "billingYear", "billingMonth"};
}

void TstChartPagesEnergy::periodTabsPickTheRequest() {
  QFETCH(int, tab);
  QFETCH(QString, command);
  QFETCH(QStringList, visible);
  QFETCH(QStringList, hidden);
  BarChart* page = show();
  QVERIFY(page);
  requests();
  if (tab != 0) {
    click(page->findChild<TabSelection*>("periodTabs")->tabs()[std::size_t(tab)]);
    QVERIFY(loaded(page));
    const QStringList sent = requests();
    QCOMPARE(sent.size(), 1);
    QVERIFY2(sent[0].contains("[\"data\",[\"" + command + "\""), qPrintable(sent[0]));
  }
  for (const QString& name : visible) QVERIFY2(page->findChild<QWidget*>(name)->isVisible(), qPrintable(name));
  for (const QString& name : hidden) {
    auto* w = page->findChild<QWidget*>(name);
    QVERIFY2(!w || !w->isVisible(), qPrintable(name));
  }
  QTRY_VERIFY(page->chart() && page->chart()->isVisible());
}

void TstChartPagesEnergy::meterChoiceOfTheKindOnShow() {
  BarChart* page = show();
  QVERIFY(page);
  click(page->findChild<TabSelection*>("kindTabs")->tabs()[1]);
  QVERIFY(loaded(page));
  requests();
  click(page->findChild<QWidget*>("selectMeters"));
  auto* list = m_rig->root->findChild<MultiSelection*>("choiceList");
  QVERIFY(list && list->isVisible());
  // Only the water meters, both chosen at first.
  QCOMPARE(list->view()->model()->rowCount(), 2);
  QCOMPARE(list->view()->model()->index(0, 0).data().toString(), QString("Water 1"));
  QTest::mouseClick(list->view()->viewport(), Qt::LeftButton, {}, list->view()->rowRect(0).center());
  settle();
  QTest::mouseClick(m_rig->root->navigator()->top(), Qt::LeftButton, {}, QPoint(10, 10));
  QTRY_COMPARE(page->model().chosenWaterMetersProvider.value(), QStringList({"w2"}));
  QVERIFY(loaded(page));
  QCOMPARE(rsys().energyChartSettings("W"), QStringList({"w2"}));
  QCOMPARE(rsys().energyChartSettings("E"), QStringList());
  const QStringList sent = requests();
  QCOMPARE(sent.size(), 1);
  QVERIFY2(sent[0].contains(R"("points":["w2"])"), qPrintable(sent[0]));
}

void TstChartPagesEnergy::categoryModeHidesTheMeterButton() {
  BarChart* page = show(kCategories);
  QVERIFY(page);
  QVERIFY(!page->findChild<QWidget*>("selectMeters")->isVisible());
  // The generator's points first, then the categories'; the generator below zero.
  QVERIFY2(requests().join(' ').contains(R"("points":["m2","m1"])"), "category points requested");
  const ChartSeries& series = page->chart()->chartPainter().series();
  QCOMPARE(series.size(), std::size_t(3));
  QCOMPARE(series[0].name.value_or(""), QString("Lights"));
  QCOMPARE(series[1].name.value_or(""), QString("Energy generation"));
  QVERIFY(series[1].points[0].value.value_or(0) < 0);
  click(page->findChild<TabSelection*>("kindTabs")->tabs()[1]);
  QVERIFY(loaded(page));
  QVERIFY(!page->findChild<QWidget*>("selectMeters")->isVisible());
}

void TstChartPagesEnergy::csvExport() {
  BarChart* page = show();
  QVERIFY(page);
  click(page->findChild<QWidget*>("previousDay"));
  QVERIFY(loaded(page));
  click(page->findChild<QWidget*>("csvButton"));
  // The note of where the file went shows once the file is whole; the file itself is there,
  // still empty, from the moment its name is taken.
  QTRY_VERIFY(m_rig->root->navigator()->top() != Route::of(page));
  const QDate day = QDate::currentDate().addDays(-1);
  const QString name = "Energy_Management_Report_E_" + day.toString("yyyyMMdd") + ".csv";
  QDir dir(paths::downloadsDir());
  QVERIFY(dir.exists(name));
  QFile f(dir.filePath(name));
  QVERIFY(f.open(QIODevice::ReadOnly));
  const QList<QByteArray> rows = f.readAll().split('\n');
  // Header, then the 24 hours of a past day; the last total is the sum of every value.
  QCOMPARE(rows.size(), 25);
  // Every heading with its unit; the hours in the language's date form.
  QCOMPARE(rows[0], QByteArray("\xEF\xBB\xBF,Main [kWh],Lab [kWh],Accumulated total [kWh]\r"));
  QCOMPARE(rows[1].left(17), (day.toString("dd/MM/yyyy") + " 00:00,").toUtf8());
  QCOMPARE(QString::fromUtf8(rows[24]).section(QLatin1Char(','), -1), QString("600.00"));
  m_rig->root->navigator()->top()->close(true);
  settle();
}

void TstChartPagesEnergy::reportMenuOpensBothPages() {
  fixtures::answerData(*m_rig, "load_report_setting", jsonObject(R"({"start_day":1,"start_month":3})"));
  m_rig->answer("data", "trend_point_list", bj::array{bj::value(bj::array{"m1", "non"})});
  m_rig.show(new ReportPage, {1000, 700});
  settle();
  click(m_rig->root->findChild<QWidget*>("entry:energy_man"));
  QTRY_VERIFY(qobject_cast<BarChart*>(rsys().pageProvider().value().data()));
  QCOMPARE(rsys().pageController.pages().size(), std::size_t(1));
  auto* energy = qobject_cast<BarChart*>(rsys().pageProvider().value().data());
  QCOMPARE(energy->model().startMonth(), 3);
  click(m_rig->root->findChild<QWidget*>("entry:trend_graph"));
  QTRY_VERIFY(qobject_cast<TimeAxis*>(rsys().pageProvider().value().data()));
  // The stack holds the one page opened last.
  QCOMPARE(rsys().pageController.pages().size(), std::size_t(1));
  auto* trend = qobject_cast<TimeAxis*>(rsys().pageProvider().value().data());
  QCOMPARE(trend->model().trendPointIds, QStringList({"m1"}));
}

ZELMO_TEST_MAIN(TstChartPagesEnergy)

}  // namespace tst_chartpages_energy

#include "tst_chartpages_energy.moc"
