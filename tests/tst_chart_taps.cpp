// Charts driven as a user drives them: clicks and drags on two air-quality charts and a
// trend chart (one read-out, on the chart tapped last), legend taps, bar-chart taps.
#include "support/test_main.h"
#include <QAccessible>
#include <QApplication>
#include <QMouseEvent>
#include <QTest>
#include <QVBoxLayout>
#include <memory>

#include "ZelmoPage/global_access.h"
#include "ZelmoWidget/charts/chart_bar.h"
#include "ZelmoWidget/charts/chart_legend.h"
#include "ZelmoWidget/charts/chart_line.h"
#include "chart_support.h"

namespace tst_chart_taps {

using namespace zelmo;
using namespace zelmo::test;

namespace {

// The series and the charts start at this same moment, so a point's index is also its slot on the
// chart.
const QDateTime kStart(QDate(2026, 3, 15), QTime(8, 0), Qt::LocalTime);
const QColor kBlue(0x17, 0x9B, 0xE0);
const QColor kRed(0xFD, 0x4F, 0x4D);
constexpr QSize kChart(600, 250);

void settle() {
  for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
}

// 72 points 5 minutes apart fill the 6 hours the charts are given. The values climb from base to
// base + 9 and start over.
ChartSeries roomSeries(double base) {
  return {timeSeries(
      kStart, 72, 5, [base](int i) { return base + (i % 10); }, kBlue, QStringLiteral("Room"))};
}

// The x of the middle of slot `slot` of a 6-hour chart of kChart's width.
double slotX(int slot) { return 40 + (kChart.width() - 88) / 72.0 * (slot + 0.5); }

// The read-out boxes a chart shows on screen: those it computes, when it is the cursor
// chart, and whose place is painted grey.
int shownReadouts(ChartLine* chart) {
  // Pending events run first, so that the chart has taken in the last click or state change before
  // it is looked at.
  settle();
  const auto& painter = chart->chartPainter();
  if (chart->chartId() != chart->cursorChartId()) return 0;
  // Grabbing renders the widget anew, so the boxes read below belong to the picture they are
  // checked against.
  const QImage img = chart->grab().toImage();
  int shown = 0;
  for (const auto& r : painter.readouts()) {
    const QColor c = img.pixelColor((r.box.topLeft() + QPointF(95, 3)).toPoint());
    // The open range from 210 to 245 takes in a light grey but leaves out white at 255 and both
    // line colours, whose red parts are 23 and 253.
    if (c.red() > 210 && c.red() < 245) ++shown;
  }
  return shown;
}

// A move names no button as changed but the left one as held, which is how a widget tells a drag
// from hovering. sendEvent returns only after the widget has handled it.
void drag(QWidget* w, QPoint to) {
  QMouseEvent move(QEvent::MouseMove, QPointF(to), w->mapToGlobal(QPointF(to)), Qt::NoButton, Qt::LeftButton,
                   Qt::NoModifier);
  QCoreApplication::sendEvent(w, &move);
}

}  // namespace

class TestChartTaps : public QObject {
  Q_OBJECT

  std::unique_ptr<QWidget> window;
  // The window owns these widgets through its layout. They are valid only between init and
  // cleanup, and each test gets new ones.
  ChartLine* iaq1 = nullptr;
  ChartLine* iaq2 = nullptr;
  ChartLine* trend = nullptr;
  ChartLegendList* legend = nullptr;

 private Q_SLOTS:
  // Runs before every test. The highlight and cursor live in the application-wide chart state and
  // outlast the window, so they are reset before new charts are built on them.
  void init() {
    ChartState& state = rsys().chartState();
    state.clearHighlight();
    state.resetCursor();
    state.updateChartIdProvider.set(QString());
    window = std::make_unique<QWidget>();
    auto* layout = new QVBoxLayout(window.get());
    iaq1 = new ChartLine(roomSeries(400), 6, kChart, kStart,
                         {.chartId = "p1", .isIaq = true, .upperLimit = 1000, .lowerLimit = 0});
    iaq2 = new ChartLine(roomSeries(500), 6, kChart, kStart, {.chartId = "p2", .isIaq = true});
    ChartSeries trendSeries = roomSeries(20);
    // This series gets no legend entry, which makes an entry's position differ from its series'
    // index: the second entry stands for series 2.
    trendSeries.push_back(timeSeries(
        kStart, 72, 5, [](int i) { return 25.0 + i % 3; }, kRed));  // no name
    trendSeries.push_back(timeSeries(
        kStart, 72, 5, [](int i) { return 30.0 + i % 4; }, kRed, QStringLiteral("Hall")));
    trend = new ChartLine(trendSeries, 6, kChart, kStart, {.leftLabel = "°C"});
    legend = new ChartLegendList(trendSeries);
    for (QWidget* w : {static_cast<QWidget*>(legend), static_cast<QWidget*>(iaq1), static_cast<QWidget*>(iaq2),
                       static_cast<QWidget*>(trend)})
      layout->addWidget(w);
    window->resize(700, 1000);
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    settle();
  }
  void cleanup() { window.reset(); }

  void readoutFollowsTheChartTappedLast() {
    QCOMPARE(shownReadouts(iaq1) + shownReadouts(iaq2) + shownReadouts(trend), 0);
    // Slot 10 has its middle at 40 + 512 / 72 * 10.5, about 114.7, which is cut to pixel 114.
    QTest::mouseClick(iaq1, Qt::LeftButton, {}, QPoint(int(slotX(10)), 120));
    QCOMPARE(shownReadouts(iaq1), 1);
    QCOMPARE(shownReadouts(iaq2), 0);
    QCOMPARE(shownReadouts(trend), 0);
    // Both IAQ charts watch the same cursor position; only the tapped one shows it.
    QTest::mouseClick(iaq2, Qt::LeftButton, {}, QPoint(int(slotX(20)), 120));
    QCOMPARE(shownReadouts(iaq1), 0);
    QCOMPARE(shownReadouts(iaq2), 1);
    QTest::mouseClick(trend, Qt::LeftButton, {}, QPoint(int(slotX(30)), 120));
    QCOMPARE(shownReadouts(iaq2), 0);
    QCOMPARE(shownReadouts(trend), 1);
    // One box covers the whole slot and holds a point from each of the three series, the unnamed
    // one included.
    QCOMPARE(trend->chartPainter().readouts().front().points.size(), size_t(3));
  }

  // A second tap elsewhere on the same chart must not act as a toggle that hides the box.
  void sameChartTwiceKeepsItsReadout() {
    QTest::mouseClick(iaq1, Qt::LeftButton, {}, QPoint(int(slotX(10)), 120));
    QTest::mouseClick(iaq1, Qt::LeftButton, {}, QPoint(int(slotX(40)), 120));
    QCOMPARE(shownReadouts(iaq1), 1);
    QCOMPARE(iaq1->cursorChartId(), QStringLiteral("p1"));
  }

  void dragMovesTheReadoutWithoutPlacingAgain() {
    // The read-out is expected on the press already, before any release.
    QTest::mousePress(trend, Qt::LeftButton, {}, QPoint(int(slotX(5)), 120));
    QCOMPARE(shownReadouts(trend), 1);
    // Taken after the first painting. The same count at the end shows that moving the cursor did
    // not work out the point positions again.
    const int placed = trend->chartPainter().placementCount();
    const double leftBoxCentre = trend->chartPainter().readouts().front().box.center().x();
    // Ten moves, from slot 6 to slot 60, take the cursor from the left half into the right.
    for (int slot = 6; slot <= 60; slot += 6) drag(trend, QPoint(int(slotX(slot)), 120));
    QCOMPARE(shownReadouts(trend), 1);
    const auto r = trend->chartPainter().readouts().front();
    // Dragged into the right half: the box moved to the left quarter, on slot 60.
    QVERIFY(r.box.center().x() < leftBoxCentre);
    // A read-out holds indexes into the painted points, not the points themselves.
    const auto& point = trend->chartPainter().paintedPoints()[size_t(r.points.front())];
    // Slot 60 lies 60 * 300 seconds after the start, five hours on, at 13:00.
    QCOMPARE(point.label, std::optional<QString>(stamp(kStart.addSecs(60 * 300))));
    QTest::mouseRelease(trend, Qt::LeftButton, {}, QPoint(int(slotX(60)), 120));
    QCOMPARE(trend->chartPainter().placementCount(), placed);
  }

  void legendTapClearsTheReadoutAndToggles() {
    // Entries only for named series: "Room" (series 0) and "Hall" (series 2).
    QCOMPARE(legend->entries().size(), size_t(2));
    QCOMPARE(legend->seriesPosition(1), 2);
    QTest::mouseClick(iaq1, Qt::LeftButton, {}, QPoint(int(slotX(10)), 120));
    QCOMPARE(shownReadouts(iaq1), 1);
    // The legend was built from the trend's series, yet its tap also clears the read-out on the
    // first air-quality chart, because the cursor is shared state.
    QTest::mouseClick(legend->entries()[1], Qt::LeftButton);
    QCOMPARE(shownReadouts(iaq1), 0);
    QCOMPARE(rsys().chartState().timeChartLegendClickProvider.value(), std::optional<int>(2));
    QTest::mouseClick(legend->entries()[0], Qt::LeftButton);
    QCOMPARE(rsys().chartState().timeChartLegendClickProvider.value(), std::optional<int>(0));
    // Tapping the highlighted entry again clears the highlight, and the cursor once more.
    QTest::mouseClick(trend, Qt::LeftButton, {}, QPoint(int(slotX(10)), 120));
    QCOMPARE(shownReadouts(trend), 1);
    QTest::mouseClick(legend->entries()[0], Qt::LeftButton);
    QVERIFY(!rsys().chartState().timeChartLegendClickProvider.value());
    QCOMPARE(shownReadouts(trend), 0);
  }

  void legendFollowsNewSeriesInPlace() {
    ChartLegend* first = legend->entries()[0];
    ChartSeries next = roomSeries(1);
    next[0].name = QStringLiteral("Lobby");
    legend->setSeries(next);
    QCOMPARE(legend->entries().size(), size_t(1));
    // Comparing pointers shows that the entry's widget is kept and given the new name, not
    // replaced by another.
    QCOMPARE(legend->entries()[0], first);
    QCOMPARE(first->name(), QStringLiteral("Lobby"));
    legend->setSeries({});
    QVERIFY(legend->entries().empty());
  }

  void chartsAreNamedChartsForScreenReaders() {
    // The cast gives both list elements the same type, which the braced list needs.
    for (QWidget* w : {static_cast<QWidget*>(iaq1), static_cast<QWidget*>(trend)}) {
      QAccessibleInterface* a = QAccessible::queryAccessibleInterface(w);
      QVERIFY(a);
      QCOMPARE(a->role(), QAccessible::Chart);
      QVERIFY(a->text(QAccessible::Name).contains(QStringLiteral("Room")));
    }
    QCOMPARE(QAccessible::queryAccessibleInterface(legend->entries()[1])->text(QAccessible::Name),
             QStringLiteral("Hall"));
  }

  void barTapShowsTooltipUntilNewSeries() {
    const QStringList labels{"00", "01", "02"};
    auto* bar = new ChartBar({barSeries(labels, {1, 2, 3}, kBlue, "A"), barSeries(labels, {3, 2, 1}, kRed, "B")}, "kWh",
                             QSize(600, 300));
    // Adding the chart to the layout makes it a child of the window, so cleanup deletes it too.
    window->layout()->addWidget(bar);
    settle();
    auto& p = bar->chartPainter();
    // Column positions come from the layout, so it has to be worked out for the present size
    // before columnLeft is asked where to click.
    p.ensureLayout(QSizeF(bar->size()));
    QTest::mouseClick(bar, Qt::LeftButton, {}, QPoint(int(p.columnLeft(1) + 3), 150));
    // One row for each of the two series in the tapped column.
    QCOMPARE(p.tooltip().rows.size(), size_t(2));
    bar->setSeries({barSeries(labels, {1, 1, 1}, kBlue, "A")});
    QVERIFY(p.tooltip().rows.empty());
  }

  void analysisTapPushesTheDetailPageOnce() {
    const QStringList ids{"p1", "p2", "p3"};
    ChartSeries series;
    for (int s = 0; s < 5; ++s) series.push_back(barSeries(ids, {1.0 + s, 2, 3}, kBlue));
    QStringList opened;
    // The factory is static and outlives this test, while it refers to the local list of opened
    // ids. That is why the last line takes it out again.
    ChartBarPainter::setDetailPageFactory([&opened](const QString& id, const ChartDateData&, std::optional<QPointF>) {
      opened << id;
      return QPointer<QWidget>(new QWidget);
    });
    auto* bar = new ChartBar(series, "kWh", QSize(600, 400),
                             {.dateData = ChartDateData{{0, QDate(2026, 3, 1)}}, .isDataAnalysis = true});
    window->layout()->addWidget(bar);
    settle();
    // The page controller is shared by the application, so the test compares with the count before
    // the tap and not with a fixed number.
    const auto before = rsys().pageController.pages().size();
    auto& p = bar->chartPainter();
    p.ensureLayout(QSizeF(bar->size()));
    QTest::mouseClick(bar, Qt::LeftButton, {}, QPoint(int(p.columnLeft(2) + 3), int(p.startY() + 30)));
    // Repainting after the tap must not open the page again.
    for (int i = 0; i < 3; ++i) bar->repaint();
    QTRY_COMPARE(opened.size(), 1);
    // The first check passes as soon as one page has opened. The extra wait leaves time for a
    // second one to show up before the list is compared.
    QTest::qWait(250);
    QCOMPARE(opened, QStringList{"p3"});
    QCOMPARE(rsys().pageController.pages().size(), before + 1);
    // Takes the detail page off the shared controller, so that the next test does not start with
    // it.
    rsys().popPage();
    ChartBarPainter::setDetailPageFactory({});
  }
};

ZELMO_TEST_MAIN(TestChartTaps)

}  // namespace tst_chart_taps

#include "tst_chart_taps.moc"
