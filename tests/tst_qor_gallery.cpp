// Gallery of the QOR pages, wide and narrow: the analysis page with 7 and with 40 points,
// the detail page of a day and of a billing month, and the tariff sheet on both tabs (once
// in Thai and once in Japanese), grabbed to PNG under gallery/ for a look by eye.
#include "support/test_main.h"
#include <QScrollArea>
#include <QScrollBar>
#include <QDir>
#include <QTest>

#include "ZelmoPage/reports/report_page.h"
#include "ZelmoPage/qor/qor_data_analysis_details_page.h"
#include "ZelmoPage/qor/qor_data_analysis_page.h"
#include "ZelmoPage/qor/qor_unit_price_settings_page.h"
#include "ZelmoWidget/kit/tab_selection.h"
#include "ZelmoWidget/kit/zelmo_style.h"
#include "tst_qor_rig.h"
#include "a11y_audit.h"
#include "support/gallery.h"
#include "support/test_paths.h"

namespace tst_qor_gallery {

using namespace zelmo;
using namespace zelmo::test;
namespace bj = boost::json;

namespace {

// The same number goes to the process setup in initTestCase and to the rigs of the tests.
constexpr int kRange = 29;

QString dir() { return zelmo::test::galleryRoot(); }

// Rows of `points` points over one day and the next month, the states by time of day.
bj::object rows(int points) {
  bj::object data;
  for (int i = 1; i <= points; ++i) {
    bj::array list;
    const QDateTime day(QDate(2026, 3, 15), QTime(0, 0));
    // 96 * 31 quarter hours cover 31 days from 15 March. In steps of three that is a row each 45
    // minutes, 992 for a point, with stamps that still fall on the quarter-hour grid.
    for (int q = 0; q < 96 * 31; q += 3) {
      const QDateTime t = day.addSecs(q * 900);
      const int h = t.time().hour();
      // The factor runs from 0.01 to 0.07 and repeats after seven points: point 1 gets 0.02, point
      // 6 gets 0.07 and point 7 gets 0.01. Neighbouring bars therefore differ in length.
      const double s = (i % 7 + 1) * 0.01;
      list.push_back(bj::array{json::fromQ(t.toString("yyyyMMddHHmm")), h >= 9 && h < 18 ? 3 * s : 0.0,
                               h < 9 ? 2 * s : 0.0, h >= 20 ? s / 2 : 0.0, h >= 9 && h < 18 ? s : 0.0,
                               h < 8 ? s : 0.0});
    }
    data[json::toStd(QStringLiteral("ac%1").arg(i))] = std::move(list);
  }
  return data;
}

// The tariff in the form the pages hold, with the zone sets beside the currency. Zone4 runs from
// 1730 to 1845, across the 1800 where zone1 ends and zone2 begins, so the weekday sheet is drawn
// with overlapping zones. The disabled zones have empty names and span the full range.
const char* kTariff = R"({"currency":"EUR","weekday":{
  "zone1":{"name":"Peak","price":[0.32,0.0],"enable":true,"period":[800,1800]},
  "zone2":{"name":"Evening","price":[0.24,0.0],"enable":true,"period":[1800,2200]},
  "zone3":{"name":"Night","price":[0.15,0.0],"enable":true,"period":[0,800]},
  "zone4":{"name":"Shoulder","price":[0.2,0.0],"enable":true,"period":[1730,1845]},
  "zone5":{"name":"","price":[0.0,0.0],"enable":false,"period":[0,2400]}},
 "holiday":{
  "zone1":{"name":"All day","price":[0.18,0.0],"enable":true,"period":[0,2400]},
  "zone2":{"name":"","price":[0.0,0.0],"enable":false,"period":[0,2400]},
  "zone3":{"name":"","price":[0.0,0.0],"enable":false,"period":[0,2400]},
  "zone4":{"name":"","price":[0.0,0.0],"enable":false,"period":[0,2400]},
  "zone5":{"name":"","price":[0.0,0.0],"enable":false,"period":[0,2400]}}})";

}  // namespace

class TstQorGallery : public QObject {
  Q_OBJECT
 private Q_SLOTS:
  // Qt Test runs this once before the other slots. The returned directory is kept in a member
  // because a QTemporaryDir removes its folder when it is destroyed, and the later tests still
  // need it.
  void initTestCase() {
    m_env = prepareQorProcess(QStringLiteral("qor-gallery"), kRange);
    QApplication::setFont(ZelmoStyle::bodyFont());
    QDir().mkpath(dir());
    // A fixed clock late on the day that rows() starts with, so the pictures do not change from
    // one run to the next.
    qor::setClock([] { return QDateTime(QDate(2026, 3, 15), QTime(23, 0)); });
  }
  void analysis_data() {
    // The row names become part of the file names, so renaming a row also renames its picture.
    QTest::addColumn<int>("points");
    QTest::addColumn<QSize>("size");
    QTest::newRow("7_wide") << 7 << QSize(1280, 720);
    QTest::newRow("7_narrow") << 7 << QSize(600, 720);
    QTest::newRow("40_wide") << 40 << QSize(1280, 720);
    QTest::newRow("40_narrow") << 40 << QSize(600, 720);
  }
  void analysis() {
    QFETCH(int, points);
    QFETCH(QSize, size);
    // The counter gives this rig a number that no earlier one in the run has used.
    QorFakeRig rig(kRange, m_next++);
    QVERIFY(rig.start(acPoints(points)));
    bj::array ids;
    for (int i = 1; i <= points; ++i) ids.push_back(json::fromQ(QStringLiteral("ac%1").arg(i)));
    // The answers are set before the page is pushed, so its first load already finds them.
    rig.answer("qor_point_list", ids);
    rig.answerRows(rows(points));
    rig.root = shownRoot(size);
    rig.root->setScreen(new ReportPage);
    settle();
    auto* page = new QorDataAnalysisPage(bj::object{});
    rsys().pushPage(page);
    // The page loads in the background, so the test waits for the Done state; a picture taken
    // sooner could show an unfinished page. The wait ends early once the state is reached.
    QTRY_VERIFY_WITH_TIMEOUT(page->model().resultProvider.value().state == qor::AnalysisLoad::State::Done, 30000);
    shoot(rig.root.get(), "qor_analysis_" + QString::fromLatin1(QTest::currentDataTag()), 100);
  }
  void detail_data() {
    QTest::addColumn<int>("kind");
    QTest::addColumn<QSize>("size");
    QTest::newRow("day_wide") << 0 << QSize(1280, 720);
    QTest::newRow("day_narrow") << 0 << QSize(600, 720);
    QTest::newRow("month_wide") << 1 << QSize(1280, 720);
    QTest::newRow("month_narrow") << 1 << QSize(600, 720);
  }
  void detail() {
    QFETCH(int, kind);
    QFETCH(QSize, size);
    QorFakeRig rig(kRange, m_next++);
    QVERIFY(rig.start(acPoints(3)));
    // Data for ac1 alone, the point the page is opened for, although the rig starts with three.
    rig.answerRows(rows(1));
    rig.root = shownRoot(size);
    rig.root->setScreen(new ReportPage);
    settle();
    // The value's type depends on the key: kind 0 carries a single date, kind 1 a map with start
    // and end. Both begin on 15 March, where the rows begin.
    const ChartDateData dates =
        kind == 0 ? ChartDateData{{0, QDate(2026, 3, 15)}}
                  : ChartDateData{{1, QVariantMap{{"start", QDate(2026, 3, 15)}, {"end", QDate(2026, 4, 15)}}}};
    auto* page = new QorDataAnalysisDetailsPage(QStringLiteral("ac1"), dates, QPointF(0, 0));
    rsys().pushPage(page);
    QTRY_COMPARE(page->resultProvider().value(), QorDataAnalysisDetailsPage::State::Done);
    shoot(rig.root.get(), "qor_detail_" + QString::fromLatin1(QTest::currentDataTag()), 100);
  }

  // The demo site, as a new user tries it: yesterday, then the billing month before.
  void demoSite() {
    // Takes off the fixed clock for this test. It is put back at the end, since the tariff slots
    // run after this one.
    qor::setClock({});
    QorSimRig rig(qorAddress(kRange, m_next++));
    QVERIFY(rig.start({1280, 720}));
    rig.root->setScreen(new ReportPage);
    settle();
    auto* page = new QorDataAnalysisPage(bj::object{});
    rsys().pushPage(page);
    QTRY_VERIFY_WITH_TIMEOUT(page->model().resultProvider.value().state == qor::AnalysisLoad::State::Done, 30000);
    click(named(page, "previousDay"));
    click(named(page, "showButton"));
    QTRY_VERIFY_WITH_TIMEOUT(page->model().resultProvider.value().state == qor::AnalysisLoad::State::Done, 30000);
    shoot(rig.root.get(), "qor_demo_yesterday", 0);
    // Scrolled down: the names under the bars.
    if (auto* column = page->findChild<QScrollArea*>("resultScroll")) {
      // The maximum is the lowest scroll position, where the names are. The picture is taken
      // directly from the root and needs its own file name so that it does not replace the one
      // before.
      column->verticalScrollBar()->setValue(column->verticalScrollBar()->maximum());
      settle();
      QVERIFY(rig.root->grab().toImage().save(dir() + "/qor_demo_yesterday_names.png"));
      // Back to the top, so that the month's picture does not start from a scrolled position.
      column->verticalScrollBar()->setValue(0);
    }
    click(page->findChild<TabSelection*>("periodTabs")->tabs()[1]);
    // The provider holds the month's index as text, counted from 0. At index 0 there is no earlier
    // month in the list, so the selection stays as it is; index 5 would become "4".
    const int month = page->model().billingMonthProvider.value().toInt();
    if (month > 0) page->model().billingMonthProvider.set(QString::number(month - 1));
    click(named(page, "showButton"));
    QTRY_VERIFY_WITH_TIMEOUT(page->model().resultProvider.value().state == qor::AnalysisLoad::State::Done, 30000);
    shoot(rig.root.get(), "qor_demo_month", 0);
    qor::setClock([] { return QDateTime(QDate(2026, 3, 15), QTime(23, 0)); });
  }
  void tariff_data() {
    QTest::addColumn<QSize>("size");
    QTest::addColumn<int>("tab");
    QTest::addColumn<QString>("lang");
    QTest::newRow("weekday_wide") << QSize(1280, 720) << 0 << "EN";
    QTest::newRow("holiday_wide") << QSize(1280, 720) << 1 << "EN";
    QTest::newRow("weekday_narrow") << QSize(600, 720) << 0 << "EN";
    QTest::newRow("holiday_narrow") << QSize(600, 720) << 1 << "EN";
    QTest::newRow("weekday_wide_THAI") << QSize(1280, 720) << 0 << "THAI";
    QTest::newRow("weekday_narrow_JP") << QSize(600, 720) << 0 << "JP";
    QTest::newRow("weekday_wide_ES") << QSize(1280, 720) << 0 << "ES";
  }
  void tariff() {
    QFETCH(QSize, size);
    QFETCH(int, tab);
    QFETCH(QString, lang);
    // The language is set, and waited for, before the page is built, so its texts are in that
    // language from the start.
    test::await(rsys().setLang(lang));
    auto root = shownRoot(size);
    auto info = std::make_shared<bj::object>(jsonObject(kTariff));
    auto calendar = std::make_shared<bj::object>(jsonObject(R"({"dow":[0,6],"cdate":{},"cdow":{}})"));
    // The opening is launched and not awaited, unlike the language change, so the page is looked
    // up among the root's children after settling.
    launch(QorUnitPriceSettingsPage::open(root.get(), info, calendar));
    settle();
    auto* page = root->findChild<QorUnitPriceSettingsPage*>();
    // findChild gives null when the page did not open, and the next line would then read through
    // it.
    QVERIFY(page);
    page->tabIndex.set(tab);
    shoot(root.get(), "qor_tariff_" + QString::fromLatin1(QTest::currentDataTag()), 200);
    // The root and the page in it go before the language is switched back, so that change does not
    // have to redraw them. Restoring EN matters because the following rows would otherwise start
    // in this row's language.
    root.reset();
    settle();
    test::await(rsys().setLang(QStringLiteral("EN")));
  }

 private:
  std::unique_ptr<QTemporaryDir> m_env;
  // Counts on across the slots and is never reset, so the rows of different tests do not share a
  // number either.
  int m_next = 2;
};

ZELMO_TEST_MAIN(TstQorGallery)

}  // namespace tst_qor_gallery

#include "tst_qor_gallery.moc"
