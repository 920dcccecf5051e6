// A gallery of the chart pages, grabbed to PNG for a look by eye: the live energy view wide
// and narrow (categories with a generator), the trend graph and the energy management page
// wide and narrow, each against a fake controller.
#include "support/test_main.h"
#include <QDir>
#include <QTest>

#include "ZelmoLib/connection/zelmo_controller.h"
#include "ZelmoPage/global_access.h"
#include "ZelmoLib/json_util.h"
#include "ZelmoLib/status/rt_energy_status.h"
#include "ZelmoPage/charts/energy_management_page.h"
#include "ZelmoPage/charts/realtime_energy_viewer_page.h"
#include "ZelmoPage/charts/trend_graph_page.h"
#include "ZelmoWidget/charts/chart_bar.h"
#include "ZelmoWidget/kit/zelmo_metrics.h"
#include "frame_support.h"
#include "fixtures/chart_rig.h"
#include "support/test_support.h"
#include "a11y_audit.h"
#include "text_fit_audit.h"
#include "support/test_paths.h"
#include "support/gallery.h"

namespace tst_chartpages_gallery {

using namespace zelmo;
namespace bj = boost::json;
using fixtures::jsonObject;
using test::settle;

namespace {

const char* kSettings = R"({"start_day":1,"start_month":3,"categories":{"is_show_energy_categories":true,
  "energy":{"100":{"is_enabled":true,"name":"Lighting","points":["m1"]},
            "101":{"is_enabled":true,"name":"Air conditioning","points":["m2"]},
            "102":{"is_enabled":true,"name":"Lighting","points":["m3"]}}}})";

const char* kPoints = R"({
  "m1": {"name":"Main","type":"Meter","usage":"emeter","unit":"kWh"},
  "m2": {"name":"Main","type":"SMeter","usage":"emeter"},
  "m3": {"name":"Lab","type":"Meter","usage":"emeter"},
  "ac1": {"name":"Office 1","type":"Ac","usage":"ac","icon":"ac"},
  "t1": {"name":"Hall","type":"Value","usage":"temp"},
  "h1": {"name":"Hall humidity","type":"Value","usage":"humi"}})";

bj::object record(double scale, int phase) {
  bj::array hourly;
  double day = 0;
  for (int k = 0; k < 24; ++k) {
    const double v = std::round(scale * (2 + std::sin((k + phase) / 3.0)) * 100) / 100;
    hourly.emplace_back(v);
    day += v;
  }
  return bj::object{{"month", std::round(day * 17 * 100) / 100},
                    {"day", std::round(day * 100) / 100},
                    {"hour", hourly[12]},
                    {"daily", bj::array{day}},
                    {"hourly", hourly}};
}

// A day and more of five-minute slots from the start asked for, a wave of its own for each
// pair, with gaps.
bj::array waveSlots(int n, const QDateTime& start, const QDateTime&) {
  bj::array list;
  for (int i = 0; i < 576; ++i) {
    const double v = std::round((22 + n + 2 * std::sin(i / 40.0 + n)) * 10) / 10;
    list.push_back(bj::array{json::fromQ(start.addSecs(i * 300).toString("yyyyMMddHHmm")),
                             i % 200 > 185 ? bj::value(nullptr) : bj::value(v)});
  }
  return list;
}

// The hours of the n-th requested meter: a wave of its own.
bj::array hourly(int n) { return record(1 + n, n * 5)["hourly"].as_array(); }

}  // namespace

class TstChartPagesGallery : public QObject {
  Q_OBJECT
 private Q_SLOTS:
  void initTestCase();
  void cleanupTestCase() { m_rig.stop(); }
  void viewer_data();
  void viewer();
  void viewerSettingsRefused_data();
  void viewerSettingsRefused();
  void trend_data();
  void trend();
  void energy_data();
  void energy();

 private:
  fixtures::ChartRig m_rig;
};

void TstChartPagesGallery::initTestCase() {
  QVERIFY(m_rig.start(QStringLiteral("chart-pages"), fixtures::chartPagesLoopback(78), fixtures::chartPagesLoopback(60),
                      kPoints, fixtures::chartPageFeatures()));
  zelmo::test::galleryDir();
  auto& script = m_rig->ctrl.script();
  script.on("rt_en", "get_data",
            fixtures::Steps{fixtures::Step::reply(
                bj::array{"rt_en", bj::array{"get_data", bj::object{{"100", record(3, 0)},
                                                                    {"101", record(2, 4)},
                                                                    {"102", record(1.2, 8)},
                                                                    {"total_energy", record(7.5, 2)},
                                                                    {"energy_generator", record(1.5, 10)}}}})});
  fixtures::answerData(*m_rig, "load_report_setting", jsonObject(kSettings));
  fixtures::serveTrend(*m_rig, R"([["ac1","temp"],["ac1","sp"],["t1","temp"],["h1","non"]])", waveSlots);
  fixtures::serveHourly(*m_rig, hourly);
}

void TstChartPagesGallery::viewer_data() {
  QTest::addColumn<QSize>("size");
  QTest::addColumn<QString>("language");
  QTest::newRow("wide") << QSize(1280, 720) << "EN";
  QTest::newRow("narrow") << QSize(700, 900) << "EN";
  // The pies' titles and labels whole in the scripts that need more room, and in the
  // narrowest window that still shows the pies.
  for (const QString& lang : test::galleryLanguages())
    QTest::newRow(qPrintable("narrowest wide" + test::languageSuffix(lang)))
        << QSize(ZelmoMetrics::wideFrom, 560) << lang;
  QTest::newRow("wide_thai") << QSize(1280, 720) << "THAI";
}

void TstChartPagesGallery::viewer() {
  QFETCH(QSize, size);
  QFETCH(QString, language);
  test::LanguageScope words(language);
  auto root = test::shownRoot(size);
  auto* page = new RealtimeEnergyViewerPage;
  root->setScreen(page);
  QTRY_COMPARE(page->stage(), RealtimeEnergyViewerPage::Stage::Ready);
  QTRY_VERIFY(page->hourChart());
  test::shoot(
      root.get(),
      QStringLiteral("chartpages_viewer_%1").arg(QString::fromLatin1(QTest::currentDataTag()).replace(u' ', u'_')),
      100);
  // The pies and the table of the wide view (the narrow one has no pies).
  if (ZelmoMetrics::isWide(size.width())) ZELMO_VERIFY_TEXT_FITS(root.get());
}

void TstChartPagesGallery::viewerSettingsRefused_data() { test::addWindowRows(QSize(700, 900)); }

void TstChartPagesGallery::viewerSettingsRefused() {
  QFETCH(QSize, size);
  m_rig->answer("data", "load_report_setting", jsonObject(R"({"result":"NG"})"));
  auto root = test::shownRoot(size);
  auto* page = new RealtimeEnergyViewerPage;
  root->setScreen(page);
  QTRY_COMPARE(page->stage(), RealtimeEnergyViewerPage::Stage::ReadFailed);
  test::shoot(root.get(), QStringLiteral("chartpages_viewer_settings_refused_%1").arg(QTest::currentDataTag()), 100);
  fixtures::answerData(*m_rig, "load_report_setting", jsonObject(kSettings));
}

void TstChartPagesGallery::trend_data() { test::addWindowRows(QSize(700, 900)); }

void TstChartPagesGallery::trend() {
  QFETCH(QSize, size);
  auto root = test::shownRoot(size);
  auto* page = new TimeAxis(
      *json::parse(std::string_view(R"([["ac1","temp"],["ac1","sp"],["t1","temp"],["h1","non"]])")).value().if_array());
  root->setScreen(page);
  QTRY_COMPARE(page->model().trendDataProvider.value().state, TrendLoad::State::Done);
  test::shoot(root.get(), QStringLiteral("chartpages_trend_%1").arg(QTest::currentDataTag()), 100);
}

void TstChartPagesGallery::energy_data() { test::addWindowRows(QSize(700, 900)); }

void TstChartPagesGallery::energy() {
  QFETCH(QSize, size);
  auto root = test::shownRoot(size);
  auto* page = new BarChart(bj::object{});
  root->setScreen(page);
  QTRY_COMPARE(page->model().energyDataProvider.value().state, EnergyLoad::State::Done);
  QTRY_VERIFY(page->chart());
  test::shoot(root.get(), QStringLiteral("chartpages_energy_%1").arg(QTest::currentDataTag()), 100);
}

ZELMO_TEST_MAIN(TstChartPagesGallery)

}  // namespace tst_chartpages_gallery

#include "tst_chartpages_gallery.moc"
