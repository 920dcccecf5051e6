// A gallery of the charts, grabbed to PNG for a look by eye: the trend line chart at every
// span, the air-quality chart with both threshold styles, read-outs, the bar chart in its
// modes with tooltip and highlight, and the legend.
#include "support/test_main.h"
#include <QApplication>
#include <QDir>
#include <QTest>
#include <QVBoxLayout>
#include <cmath>
#include <functional>

#include "ZelmoPage/global_access.h"
#include "ZelmoWidget/charts/chart_bar.h"
#include "ZelmoWidget/charts/chart_legend.h"
#include "ZelmoWidget/charts/chart_line.h"
#include "chart_support.h"
#include "a11y_audit.h"
#include "support/test_paths.h"

namespace tst_chart_gallery {

using namespace zelmo;
using namespace zelmo::test;

namespace {

// Builds series from fixed formulas, so that two runs give the same pictures, puts them into real
// chart widgets and hands each widget to shoot(), which shows it, may click on it, saves the image
// and runs the accessibility check. No image is compared with a stored one: the checks cover the
// window, the saving and the accessibility, and the look is left to the eye. Highlight and cursor
// belong to rsys().chartState(), which the tests share, so init() has to clear them before a test
// and between two shots that click.
const QDateTime kStart(QDate(2026, 3, 15), QTime(14, 0), Qt::LocalTime);

// The widget on a white card, grabbed to `name`.png.
void shoot(QWidget* content, const QString& name, QSize size = {}, const std::function<void()>& act = {}) {
  QWidget card;
  card.setAutoFillBackground(true);
  QPalette pal = card.palette();
  pal.setColor(QPalette::Window, Qt::white);
  card.setPalette(pal);
  auto* l = new QVBoxLayout(&card);
  l->setContentsMargins(10, 10, 10, 10);
  // The layout gives the content to the card, and the card lives on the stack. The widget is
  // therefore deleted when shoot() returns, so callers must not use their pointer afterwards; an
  // action that captures it runs while it still exists.
  l->addWidget(content);
  if (size.isValid()) card.resize(size);
  card.show();
  // A failed QVERIFY returns from shoot() only. The calling test goes on and takes its next
  // picture.
  QVERIFY(QTest::qWaitForWindowExposed(&card));
  for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
  // The action waits until the card is exposed and laid out, because clicks are aimed at widget
  // coordinates. The event rounds after it let the repaint it causes reach the grab.
  if (act) {
    act();
    for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
  }
  QVERIFY(card.grab().save((zelmo::test::galleryDir() + QStringLiteral("/chart_%1.png")).arg(name)));
  // Comes after the save, so the picture exists even when this check fails.
  ZELMO_VERIFY_ACCESSIBLE(card);
}

// Adds a small sawtooth to the sine, repeating every seven points, and rounds to one decimal. With
// amp 2.5 the sawtooth climbs from 0 to 6 * 2.5 / 20 = 0.75, so the highest value can exceed base
// + amp.
std::optional<double> wave(int i, double base, double amp, double period) {
  return std::round((base + amp * std::sin(i / period) + (i % 7) * amp / 20) * 10) / 10;
}

ChartSeries trendSeries(int span, int minutes) {
  // One point every five minutes whatever the span: 72 points for 6 hours, 288 for 24. The periods
  // below grow with n, so a long span shows about as many waves as a short one.
  const int n = span * 60 / 5;
  Q_UNUSED(minutes);
  ChartSeries s;
  s.push_back(timeSeries(
      kStart, n, 5, [n](int i) { return wave(i, 23, 2.5, n / 12.0 + 1); }, ChartPalette::at(0),
      QStringLiteral("Office 3F")));
  s.push_back(timeSeries(
      kStart, n, 5,
      [n](int i) -> std::optional<double> {
        // For 6 hours n is 72, so points 25 and 26 have no value. They stay in the list with their
        // times, which makes the line break there.
        if (i > n / 3 && i < n / 3 + n / 20) return std::nullopt;  // a gap
        return wave(i, 19, 1.5, n / 9.0 + 1);
      },
      ChartPalette::at(1), QStringLiteral("Lobby")));
  s.push_back(timeSeries(
      kStart, n, 5, [n](int i) { return wave(i, 26, 1, n / 5.0 + 1); }, ChartPalette::at(2),
      QStringLiteral("Server room")));
  return s;
}

ChartSeries iaqSeries(int span, double base, double amp) {
  const int n = span * 12;
  return {timeSeries(
      kStart, n, 5, [=](int i) { return wave(i, base, amp, n / 8.0 + 1); }, QColor(0x17, 0x9B, 0xE0),
      QStringLiteral("Meeting room"))};
}

// Builds 24 hourly columns. The negative form has a series below zero from 07 to 17, lowest at 12
// with -25, and no total. The other form adds the running sum of the three bars on the right axis,
// starting at 40 + 30 + 10 = 80 for hour 00.
ChartSeries energySeries(bool negative) {
  QStringList hours;
  for (int h = 0; h < 24; ++h) hours << QStringLiteral("%1").arg(h, 2, 10, QLatin1Char('0'));
  std::vector<double> a, b, c, total;
  double sum = 0;
  for (int h = 0; h < 24; ++h) {
    a.push_back(std::round(40 + 30 * std::sin(h / 4.0)));
    b.push_back(std::round(20 + 10 * std::cos(h / 3.0)));
    c.push_back(negative ? (h > 6 && h < 18 ? -std::round(25 * std::sin((h - 6) / 12.0 * 3.14159)) : 0.0)
                         : std::round(10 + h % 5 * 3));
    sum += a.back() + b.back() + c.back();
    total.push_back(sum);
  }
  ChartSeries s{barSeries(hours, a, ChartPalette::at(0), QStringLiteral("Main")),
                barSeries(hours, b, ChartPalette::at(1), QStringLiteral("Lighting")),
                barSeries(hours, c, ChartPalette::at(2), negative ? QStringLiteral("Solar") : QStringLiteral("Other"))};
  if (!negative) s.push_back(barSeries(hours, total, ChartPalette::total, QStringLiteral("Total"), true));
  return s;
}

ChartSeries analysisSeries() {
  const QStringList ids{"AC 1F-01", "AC 1F-02", "AC 2F-01", "AC 2F-02", "AC 3F-01", "AC 3F-02", "AC 3F-03"};
  ChartSeries s;
  for (int state = 0; state < 5; ++state) {
    std::vector<double> v;
    // Keeps values between 5 and 15 and varies them by unit and state: unit 2 in state 1 gives 5 +
    // 17 % 11 = 11.
    for (int i = 0; i < ids.size(); ++i) v.push_back(5 + (i * 7 + state * 3) % 11);
    s.push_back(
        barSeries(ids, v, ChartPalette::at(state), QStringList{"cool", "heat", "standby", "fan", "heater"}[state]));
  }
  return s;
}

}  // namespace

class TestChartGallery : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  // Qt Test calls this before each test function and each data row; readouts() also calls it by
  // hand.
  void init() {
    rsys().chartState().clearHighlight();
    rsys().chartState().resetCursor();
    rsys().chartState().updateChartIdProvider.set(QString());
  }

  void lineChartPerSpan_data() {
    QTest::addColumn<int>("span");
    // 36 is the span for which the line painter draws no time labels.
    for (int span : {6, 12, 24, 48, 168, 36}) QTest::newRow(qPrintable(QString::number(span))) << span;
  }
  void lineChartPerSpan() {
    QFETCH(int, span);
    shoot(new ChartLine(trendSeries(span, 5), span, QSize(1000, 350), kStart, {.leftLabel = "°C"}),
          QStringLiteral("line_%1h").arg(span));
  }

  void iaqThresholdStyles() {
    auto* column = new QWidget;
    auto* l = new QVBoxLayout(column);
    // The values swing about 1100 by 400, so the line crosses both limits, 1500 and 1000. The
    // second chart has its limits drawn as a band, and its line passes the upper one only, peaking
    // at 26.2.
    l->addWidget(new ChartLine(
        iaqSeries(13, 1100, 400), 13, QSize(800, 250), kStart,
        {.chartId = "co2", .isIaq = true, .upperLimit = 1500, .lowerLimit = 1000, .thresholdColor = true}));
    l->addWidget(new ChartLine(iaqSeries(2, 23, 2.5), 2, QSize(800, 250), kStart,
                               {.chartId = "temp", .isIaq = true, .upperLimit = 26, .lowerLimit = 20}));
    shoot(column, QStringLiteral("iaq_thresholds"));
  }

  void readouts() {
    auto* column = new QWidget;
    auto* l = new QVBoxLayout(column);
    auto* trend = new ChartLine(trendSeries(6, 5), 6, QSize(1000, 350), kStart, {.leftLabel = "°C"});
    auto* iaq = new ChartLine(iaqSeries(6, 23, 2.5), 6, QSize(1000, 250), kStart,
                              {.chartId = "temp", .isIaq = true, .upperLimit = 26, .lowerLimit = 20});
    l->addWidget(trend);
    l->addWidget(iaq);
    // Only the upper chart is clicked, so the picture also shows how the lower one looks beside
    // it. The click at x 300 is in the left half; the one at 800 below is in the right half.
    shoot(column, QStringLiteral("readout_trend"), {},
          [trend] { QTest::mouseClick(trend, Qt::LeftButton, {}, QPoint(300, 150)); });
    // The second picture must start without the cursor left by the first click.
    init();
    auto* column2 = new QWidget;
    auto* l2 = new QVBoxLayout(column2);
    auto* iaq2 = new ChartLine(iaqSeries(6, 23, 2.5), 6, QSize(1000, 250), kStart,
                               {.chartId = "temp", .isIaq = true, .upperLimit = 26, .lowerLimit = 20});
    l2->addWidget(iaq2);
    shoot(column2, QStringLiteral("readout_iaq"), {},
          [iaq2] { QTest::mouseClick(iaq2, Qt::LeftButton, {}, QPoint(800, 120)); });
  }

  void barCharts() {
    // The card is 20 wider and higher than the chart, which is the layout margin of 10 on both
    // sides.
    shoot(new ChartBar(energySeries(false), "kWh", QSize(1000, 400), {.rightLabel = "Total[kWh]"}),
          QStringLiteral("bar_normal"), QSize(1020, 420));
    shoot(new ChartBar(energySeries(true), "kWh", QSize(1000, 400)), QStringLiteral("bar_negative"), QSize(1020, 420));
    shoot(new ChartBar(energySeries(false), "kWh", QSize(700, 400), {.rightLabel = "Total[kWh]"}),
          QStringLiteral("bar_narrow"), QSize(720, 420));
    shoot(new ChartBar(analysisSeries(), "kWh", QSize(1000, 500), {.isDataAnalysis = true}),
          QStringLiteral("bar_analysis"), QSize(1020, 520));
  }

  void barTooltipAndHighlight() {
    auto* tip = new ChartBar(energySeries(false), "kWh", QSize(1000, 400), {.rightLabel = "Total[kWh]"});
    shoot(tip, QStringLiteral("bar_tooltip"), QSize(1020, 420), [tip] {
      // columnLeft() is read from the layout, so the layout is brought up to the widget's real
      // size first. The click then lands 5 pixels inside the ninth column.
      tip->chartPainter().ensureLayout(QSizeF(tip->size()));
      QTest::mouseClick(tip, Qt::LeftButton, {}, QPoint(int(tip->chartPainter().columnLeft(8) + 5), 200));
    });

    // Highlights the series with index 1 through the shared state. It stays set for both pictures
    // below, the bars and the lines, and the next init() clears it.
    rsys().chartState().toggleHighlight(1);
    ChartSeries series = energySeries(false);
    auto* column = new QWidget;
    auto* l = new QVBoxLayout(column);
    l->addWidget(new ChartLegendList(series));
    l->addWidget(new ChartBar(series, "kWh", QSize(1000, 400), {.rightLabel = "Total[kWh]"}));
    shoot(column, QStringLiteral("bar_highlight"), QSize(1020, 560));
    auto* lines = new QWidget;
    auto* l2 = new QVBoxLayout(lines);
    l2->addWidget(new ChartLegendList(trendSeries(24, 10)));
    l2->addWidget(new ChartLine(trendSeries(24, 10), 24, QSize(1000, 350), kStart, {.leftLabel = "°C"}));
    shoot(lines, QStringLiteral("line_highlight"), QSize(1020, 520));
  }

  void legend() {
    ChartSeries s = trendSeries(6, 5);
    s.push_back(ChartProperty{
        {}, ChartPalette::at(3), QStringLiteral("A rather long series name that scrolls sideways"), false});
    // A series without a name, to show what the legend makes of it between two named ones.
    s.push_back(ChartProperty{{}, ChartPalette::at(4), std::nullopt, false});
    s.push_back(ChartProperty{{}, ChartPalette::at(5), QStringLiteral("Warehouse"), false});
    shoot(new ChartLegendList(s), QStringLiteral("legend"), QSize(940, 200));
  }
};

ZELMO_TEST_MAIN(TestChartGallery)

}  // namespace tst_chart_gallery

#include "tst_chart_gallery.moc"
