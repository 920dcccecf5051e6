// The report menu and the two report pages end to end against the simulated site on
// 127.B.30.N: the menu for sets of feature words, each entry opening its page, the last tap
// winning, the wire form of every period, day steps across daylight-saving changes, the
// table's durations and stacked codes, the CSV files byte for byte, "nodata" while a request
// runs, and the print action's preview.
#include "support/test_main.h"
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPainter>
#include <QPdfDocument>
#include <QPrintDialog>
#include <QPrinter>
#include <QScopeGuard>
#include <QScrollArea>
#include <QTemporaryDir>
#include <QTimer>
#include <QTest>
#include <ctime>

#include "ZelmoLib/api/model_reads.h"
#include "ZelmoLib/connection/zelmo_controller.h"
#include "ZelmoPage/global_access.h"
#include "ZelmoLib/json_util.h"
#include "ZelmoPage/billing/pdf_preview_page.h"
#include "ZelmoPage/charts/energy_management_page.h"
#include "ZelmoPage/charts/trend_graph_page.h"
#include "ZelmoPage/reports/error_report_page.h"
#include "ZelmoPage/reports/op_report_page.h"
#include "ZelmoPage/reports/report_page.h"
#include "ZelmoPage/report_settings/report_settings_page.h"
#include "ZelmoPage/shell/page_table.h"
#include "ZelmoWidget/kit/buttons.h"
#include "ZelmoWidget/kit/date_fields.h"
#include "ZelmoWidget/kit/panels.h"
#include "ZelmoWidget/kit/popup_menu.h"
#include "ZelmoWidget/kit/zelmo_metrics.h"
#include "ZelmoWidget/kit/zelmo_page_with_side_menu.h"
#include "ZelmoWidget/reports/report_table.h"
#include "fixtures/simulated_session.h"
#include "frame_support.h"
#include "root_view.h"
#include "support/loopback.h"
#include "support/test_paths.h"
#include "support/test_support.h"

namespace tst_reports_pages {

using namespace zelmo;
using namespace zelmo::test;
using fixtures::SimulatedSite;
namespace bj = boost::json;

namespace {

QHostAddress address(int n) { return zelmo::test::loopbackAddress(30, n); }

QWidget* topPage() { return rsys().pageProvider().value().data(); }

// The box of everything not white on a page rendered at one pixel per point.
QRect inkBox(QPdfDocument& doc, int page) {
  // Rendered pages are transparent where nothing is drawn: they are laid on white paper.
  QImage image(doc.pagePointSize(page).toSize(), QImage::Format_RGB32);
  image.fill(Qt::white);
  {
    QPainter paper(&image);
    paper.drawImage(0, 0, doc.render(page, image.size()));
  }
  QRect box;
  for (int y = 0; y < image.height(); ++y) {
    const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
    for (int x = 0; x < image.width(); ++x)
      if (qRed(line[x]) < 200 || qGreen(line[x]) < 200 || qBlue(line[x]) < 200) box |= QRect(x, y, 1, 1);
  }
  return box;
}

}  // namespace

class TstReportsPages : public QObject {
  Q_OBJECT
 private Q_SLOTS:
  void initTestCase();
  void cleanup();

  void menu_data();
  void menu();
  void entriesOpenTheirPages_data();
  void entriesOpenTheirPages();
  void lastTapWins();
  void refusedListsAreSaid_data();
  void refusedListsAreSaid();
  void refusedSettingsStartedFromAReport();
  void refusedDataIsNotNoData();
  void wireForms_data();
  void wireForms();
  void daySteps_data();
  void daySteps();
  void dayStopsAtToday();
  void durationsAndUnknownPoints();
  void stackedCodes();
  void csvFiles_data();
  void csvFiles();
  void monthToDateInFiles_data();
  void monthToDateInFiles();
  void nodataWhileLoading();
  void printOpensPreview();
  void printedInkPosition_data();
  void printedInkPosition();
  void paperAtStart_data();
  void paperAtStart();
  void printDialogChoiceKept();

 private:
  // Opens the operation report from the menu and prints it as a user does: the preview, its
  // pages shown.
  PdfPreviewPage* openOpReportPreview();

 private:
  // Logs a new connection in with the site's functions set to `features` (none: as they are).
  bool login(const std::optional<QStringList>& features = std::nullopt);
  bj::array received();
  bj::object lastReceived(const char* sub);

  std::unique_ptr<QTemporaryDir> m_env;
  std::unique_ptr<fixtures::SimulatedSession> m_session;
  std::unique_ptr<RootView> m_root;
};

void TstReportsPages::initTestCase() {
  // A zone with daylight saving: the day steps must stay calendar days.
  qputenv("TZ", "Europe/Berlin");
  tzset();
  m_env = SimulatedSite::prepareProcess(QStringLiteral("reports-pages"), address(1));
  QVERIFY(await(rsys().load()));
  // The report points and their figures are this test's own, added to the demo site.
  auto content = SimulatedSite::demoSiteWith(zelmo::test::reportsSiteFile());
  QVERIFY(content);
  m_session = std::make_unique<fixtures::SimulatedSession>(address(2), std::move(content));
  QVERIFY(login());
}

void TstReportsPages::cleanup() {
  rsys().clearPages();
  m_root.reset();
  displayLocale().language = QStringLiteral("EN");
  displayLocale().stringTable.setLang(displayLocale().language);
  settle();
}

bool TstReportsPages::login(const std::optional<QStringList>& features) {
  if (features) {
    bj::object functions;
    for (const char* f : {"trend_graph", "energy_graph", "op_report", "err_report", "qor", "qor_billing"})
      functions[f] = features->contains(QString::fromLatin1(f));
    functions["group"] = true;
    m_session->model().site()["functions"] = functions;
  }
  return m_session->logIn();
}

bj::array TstReportsPages::received() {
  const auto* log = json::getArray(m_session->model().site(), "reports_received");
  return log ? *log : bj::array{};
}

bj::object TstReportsPages::lastReceived(const char* sub) {
  const bj::array log = received();
  for (auto it = log.rbegin(); it != log.rend(); ++it) {
    const auto* r = it->if_array();
    if (r && r->size() == 2 && json::asString((*r)[0]) == QString::fromLatin1(sub))
      return (*r)[1].is_object() ? (*r)[1].as_object() : bj::object{};
  }
  return {};
}

// ---- menu ------------------------------------------------------------------------------

void TstReportsPages::menu_data() {
  QTest::addColumn<QStringList>("features");
  QTest::addColumn<QStringList>("groups");  // entries of each group joined by "+"
  QTest::newRow("everything") << QStringList{"trend_graph", "energy_graph", "op_report",
                                             "err_report",  "qor",          "qor_billing"}
                              << QStringList{"trend_graph+energy_man", "op_report+err_report",
                                             "issue_bill+qor_data_analysis", "report_settings"};
  QTest::newRow("energy without trend") << QStringList{"energy_graph"} << QStringList{"report_settings"};
  QTest::newRow("trend alone") << QStringList{"trend_graph"} << QStringList{"trend_graph", "report_settings"};
  QTest::newRow("op report without err report") << QStringList{"op_report"} << QStringList{"report_settings"};
  QTest::newRow("err report without op report") << QStringList{"err_report"} << QStringList{"report_settings"};
  QTest::newRow("qor alone") << QStringList{"qor"} << QStringList{"qor_data_analysis"};
  QTest::newRow("qor billing alone") << QStringList{"qor_billing"}
                                     << QStringList{"issue_bill+qor_data_analysis", "report_settings"};
  QTest::newRow("nothing") << QStringList{} << QStringList{};
}

void TstReportsPages::menu() {
  QFETCH(QStringList, features);
  QFETCH(QStringList, groups);
  QVERIFY(login(features));
  m_root = shownRoot({1280, 720});
  auto* page = new ReportPage;
  m_root->setScreen(page);
  settle();
  QStringList shown;
  for (const QStringList& g : page->shownComposition()) shown << g.join(u'+');
  QCOMPARE(shown, groups);
  // The panels and their entries as drawn: one panel per group, each followed by a spacer.
  QStringList drawn;
  for (QWidget* panel : page->findChildren<QWidget*>(QStringLiteral("menuGroup"))) {
    QStringList keys;
    for (auto* b : panel->findChildren<ZelmoTextButton*>()) keys << b->labelKey();
    drawn << keys.join(u'+');
  }
  QCOMPARE(drawn, groups);
  QCOMPARE(page->findChildren<QWidget*>(QStringLiteral("menuSpacer")).size(), std::max<qsizetype>(1, groups.size()));
  // The first panel's shade is not cut by the top edge of the scrolling menu.
  if (!groups.isEmpty()) {
    auto* scroll = page->findChild<QScrollArea*>(QStringLiteral("sideMenuScroll"));
    auto* first = qobject_cast<Frame*>(page->findChildren<QWidget*>(QStringLiteral("menuGroup")).value(0));
    QVERIFY(scroll && first);
    const QRect shade = first->shadeRect().translated(first->parentWidget()->mapTo(scroll->viewport(), QPoint()));
    QVERIFY2(shade.top() >= 0, qPrintable(QString::number(shade.top())));
  }
  // A change of the features (a site entered or left) composes the menu anew when it shows.
  QVERIFY(login(QStringList{"trend_graph"}));
  page->hide();
  page->show();
  settle();
  QCOMPARE(page->shownComposition(), (QList<QStringList>{{"trend_graph"}, {"report_settings"}}));
  QVERIFY(page->findChild<QWidget*>(QStringLiteral("entry:trend_graph")));
  QVERIFY(login());
}

void TstReportsPages::entriesOpenTheirPages_data() {
  QTest::addColumn<QString>("entry");
  QTest::addColumn<QString>("page");
  QTest::addColumn<int>("width");
  for (int width : {1280, 600}) {
    const QString w = QString::number(width);
    QTest::newRow(qPrintable("trend " + w)) << "trend_graph"
                                            << "TimeAxis" << width;
    QTest::newRow(qPrintable("energy " + w)) << "energy_man"
                                             << "BarChart" << width;
    QTest::newRow(qPrintable("op " + w)) << "op_report"
                                         << "OperationReportPage" << width;
    QTest::newRow(qPrintable("err " + w)) << "err_report"
                                          << "ErrorReportPage" << width;
    QTest::newRow(qPrintable("settings " + w)) << "report_settings"
                                               << "ReportSettingsPage" << width;
    QTest::newRow(qPrintable("qor " + w)) << "qor_data_analysis"
                                          << "QorDataAnalysisPage" << width;
  }
}

void TstReportsPages::entriesOpenTheirPages() {
  QFETCH(QString, entry);
  QFETCH(QString, page);
  QFETCH(int, width);
  QVERIFY(login(QStringList{"trend_graph", "energy_graph", "op_report", "err_report", "qor"}));
  m_session->model().section("report_settings") = bj::object{{"start_day", 1}, {"start_month", 3}};
  m_root = shownRoot({width, 720});
  auto* menu = new ReportPage;
  m_root->setScreen(menu);
  settle();
  QVERIFY(clickNamed(m_root.get(), "entry:" + entry));
  QTRY_VERIFY_WITH_TIMEOUT(topPage() != nullptr, ZELMO_TEST_WAIT_MS);
  QWidget* top = topPage();
  const QString cls = QString::fromLatin1(top->metaObject()->className()).section(QStringLiteral("::"), -1);
  // Pages of other parts open through the page table; one not registered yet is the table's
  // not-ready page.
  const bool throughTable = entry == QLatin1String("report_settings") || entry == QLatin1String("qor_data_analysis");
  if (throughTable && !PageTable::has(page))
    QCOMPARE(top->objectName(), "notReady:" + page);
  else
    QCOMPARE(cls, page);
  QCOMPARE(rsys().pageController.pages().size(), std::size_t(1));
  // The page fills the right pane beside the menu (wide) or the whole page (narrow).
  QTRY_VERIFY(top->isVisible());
  auto* side = menu->findChild<ZelmoSideMenu*>();
  QCOMPARE(side->isVisible(), ZelmoMetrics::isWide(width));
  if (entry == QLatin1String("op_report")) {
    // The settings of the site count the billing periods (fiscal year from April).
    QCOMPARE(qobject_cast<OperationReportPage*>(top)->billingPeriods().startMonth(), 3);
  }
  m_session->model().section("report_settings") = bj::object{};
  QVERIFY(login());
}

void TstReportsPages::lastTapWins() {
  QVERIFY(login());
  m_root = shownRoot({1280, 720});
  auto* menu = new ReportPage;
  m_root->setScreen(menu);
  settle();
  // The trend graph has no waiting screen; a report tapped meanwhile is what stays.
  QVERIFY(clickNamed(m_root.get(), "entry:trend_graph"));
  launch(menu->open(QStringLiteral("err_report")));
  QTRY_VERIFY_WITH_TIMEOUT(qobject_cast<ErrorReportPage*>(topPage()), ZELMO_TEST_WAIT_MS);
  QTest::qWait(200);
  QCOMPARE(rsys().pageController.pages().size(), std::size_t(1));
  QVERIFY(qobject_cast<ErrorReportPage*>(topPage()));
  // "report_settings" replaces a report at once.
  QVERIFY(clickNamed(m_root.get(), "entry:report_settings"));
  QCOMPARE(rsys().pageController.pages().size(), std::size_t(1));
  QVERIFY(!qobject_cast<ErrorReportPage*>(topPage()));
}

void TstReportsPages::refusedListsAreSaid_data() {
  QTest::addColumn<QString>("entry");
  QTest::addColumn<QString>("word");
  QTest::addColumn<QString>("page");
  QTest::addColumn<QString>("said");  // the dialog's word; a question is answered "cancel"
  // Refused report settings may be settings the controller does not hold yet: asked whether
  // to start them.
  QTest::newRow("op report, settings") << "op_report"
                                       << "load_report_setting"
                                       << "OperationReportPage"
                                       << "report_settings_new";
  QTest::newRow("error report, settings") << "err_report"
                                          << "load_report_setting"
                                          << "ErrorReportPage"
                                          << "report_settings_new";
  QTest::newRow("energy, settings") << "energy_man"
                                    << "load_report_setting"
                                    << "BarChart"
                                    << "report_settings_new";
  QTest::newRow("bill, tenants") << "issue_bill"
                                 << "load_tenant"
                                 << "IssueBillPage"
                                 << "read_failed";
  QTest::newRow("trend, points") << "trend_graph"
                                 << "trend_point_list"
                                 << "TimeAxis"
                                 << "read_failed";
}

// A report does not open on a list it could not read (a default start day would count other
// periods, no tenant or point would offer nothing without saying why): the failure is said
// and no page opens; the entry pressed again reads again and opens.
void TstReportsPages::refusedListsAreSaid() {
  QFETCH(QString, entry);
  QFETCH(QString, word);
  QFETCH(QString, page);
  QFETCH(QString, said);
  // Every report offered (bills too); the next test logs in to the site as it was.
  const bj::value functions = m_session->model().site()["functions"];
  const auto restore = qScopeGuard([&] { m_session->model().site()["functions"] = functions; });
  QVERIFY(login(QStringList{"trend_graph", "energy_graph", "op_report", "err_report", "qor", "qor_billing"}));
  m_root = shownRoot({1280, 720});
  m_root->setScreen(new ReportPage);
  settle();
  auto opened = [&] {
    QWidget* top = topPage();
    return top && page == QLatin1String(top->metaObject()->className()).mid(int(qstrlen("zelmo::")));
  };
  m_session->model().failOnce(word, sim::SiteModel::Failure::Refuse);
  QVERIFY(clickNamed(m_root.get(), "entry:" + entry));
  QTRY_VERIFY_WITH_TIMEOUT(dialogText(m_root.get()).contains(rsys().getWord(said)), ZELMO_TEST_WAIT_MS);
  QVERIFY(!opened());
  answerDialog(m_root.get(), said == QLatin1String("read_failed") ? QStringLiteral("ok") : QStringLiteral("cancel"));
  QVERIFY(rsys().pageController.pages().empty());
  QVERIFY(clickNamed(m_root.get(), "entry:" + entry));
  QTRY_VERIFY_WITH_TIMEOUT(opened(), ZELMO_TEST_WAIT_MS);
}

// Report settings that the controller refuses, as it does while it holds none, no longer
// keep every report that needs them closed: the report offers to start them; the settings
// page, refused again, starts them without asking a second time; saved, the report opens.
void TstReportsPages::refusedSettingsStartedFromAReport() {
  const bj::value functions = m_session->model().site()["functions"];
  const bj::value settings = m_session->model().site()["report_settings"];
  const auto restore = qScopeGuard([&] {
    m_session->model().site()["functions"] = functions;
    m_session->model().site()["report_settings"] = settings;
  });
  QVERIFY(login(QStringList{"trend_graph", "energy_graph", "op_report", "err_report"}));
  m_root = shownRoot({1280, 720});
  m_root->setScreen(new ReportPage);
  settle();
  m_session->model().failOnce(QStringLiteral("load_report_setting"), sim::SiteModel::Failure::Refuse);
  QVERIFY(clickNamed(m_root.get(), "entry:op_report"));
  QTRY_VERIFY_WITH_TIMEOUT(dialogShows(m_root.get(), "report_settings_new"), ZELMO_TEST_WAIT_MS);
  m_session->model().failOnce(QStringLiteral("load_report_setting"), sim::SiteModel::Failure::Refuse);
  QVERIFY(answerDialog(m_root.get()));
  ReportSettingsPage* page = nullptr;
  QTRY_VERIFY_WITH_TIMEOUT((page = qobject_cast<ReportSettingsPage*>(topPage())) && !page->loadsRunning(),
                           ZELMO_TEST_WAIT_MS);
  QVERIFY(!m_session->model().failurePending(QStringLiteral("load_report_setting")));
  QVERIFY(!dialogShows(m_root.get(), "doc_start_new"));
  QCOMPARE(page->loadState(ReportSettingsPage::Settings), ReportSettingsPage::Load::Done);
  QCOMPARE(page->startMonth.value(), QStringLiteral("0"));
  page->startDay.set(QStringLiteral("15"));
  settle();
  QVERIFY(clickNamed(m_root.get(), "saveAction"));
  QTRY_VERIFY_WITH_TIMEOUT(dialogShows(m_root.get(), "succeed"), ZELMO_TEST_WAIT_MS);
  QVERIFY(answerDialog(m_root.get()));
  QCOMPARE(json::getInt(m_session->model().site()["report_settings"].as_object(), "start_day").value_or(-1), 15);
  QVERIFY(clickNamed(m_root.get(), "entry:op_report"));
  QTRY_VERIFY_WITH_TIMEOUT(qobject_cast<OperationReportPage*>(topPage()), ZELMO_TEST_WAIT_MS);
}

// A refused report request: the report could not be read (never "no data"), and nothing to
// export; "Retry" reads the same day again.
void TstReportsPages::refusedDataIsNotNoData() {
  QVERIFY(login());
  m_root = shownRoot({1280, 720});
  m_root->setScreen(new ReportPage);
  settle();
  m_session->model().failOnce(QStringLiteral("hourly_op_time"), sim::SiteModel::Failure::Refuse);
  QVERIFY(clickNamed(m_root.get(), "entry:op_report"));
  QTRY_VERIFY_WITH_TIMEOUT(qobject_cast<OperationReportPage*>(topPage()), ZELMO_TEST_WAIT_MS);
  auto* page = qobject_cast<OperationReportPage*>(topPage());
  QTRY_COMPARE(page->state.value(), ReportPeriodPage::State::Failed);
  QTRY_VERIFY(page->findChild<QWidget*>("readFailed")->isVisible());
  QVERIFY(!page->findChild<QWidget*>("noData")->isVisible());
  QVERIFY(!page->reportTable()->isVisible());
  QVERIFY(clickNamed(page, "saveReport"));
  QTRY_VERIFY(dialogText(m_root.get()).contains(rsys().getWord("nodata")));
  answerDialog(m_root.get(), QStringLiteral("ok"));
  QVERIFY(clickNamed(page, "retryRead"));
  QTRY_COMPARE(page->state.value(), ReportPeriodPage::State::Data);
  // The page shows its state at the binding's turn, after the state holder changed.
  QTRY_VERIFY(page->reportTable()->isVisible());
  QTRY_VERIFY(!page->findChild<QWidget*>("readFailed")->isVisible());
  // The day before answers too (today is the last day there is).
  QVERIFY(clickNamed(page, "previousDay"));
  QTRY_COMPARE(page->state.value(), ReportPeriodPage::State::Data);
}

// ---- requests ---------------------------------------------------------------------------

void TstReportsPages::wireForms_data() {
  QTest::addColumn<bool>("error");
  QTest::addColumn<int>("period");
  QTest::addColumn<QString>("sub");
  QTest::addColumn<QString>("argument");  // without "points"
  // Start day 25, fiscal year from April, opened on 10 January 2026: billing month "11" of 2025.
  QTest::newRow("op day") << false << 0 << "hourly_op_time"
                          << R"({"year":2026,"month":1,"day":10})";
  QTest::newRow("op month") << false << 1 << "daily_op_time"
                            << R"({"fy":2025,"fm":12,"fd":25,"ty":2026,"tm":1,"td":25})";
  QTest::newRow("op year") << false << 2 << "monthly_op_time"
                           << R"({"fy":2025,"fm":4,"fd":25,"ty":2026,"tm":4,"td":24})";
  QTest::newRow("op lifetime") << false << 3 << "total_op_time"
                               << "{}";
  QTest::newRow("err day") << true << 0 << "daily_error_info"
                           << R"({"year":2026,"month":1,"day":10})";
  QTest::newRow("err month") << true << 1 << "monthly_error_info"
                             << R"({"fy":2025,"fm":12,"fd":25,"ty":2026,"tm":1,"td":25})";
}

void TstReportsPages::wireForms() {
  QFETCH(bool, error);
  QFETCH(int, period);
  QFETCH(QString, sub);
  QFETCH(QString, argument);
  const bj::object settings{{"start_day", 25}, {"start_month", "3"}};
  const QDateTime today(QDate(2026, 1, 10), QTime(9, 0));
  const auto asked = [&] {
    int n = 0;
    for (const bj::value& r : received())
      if (const auto* a = r.if_array(); a && !a->empty() && json::asString((*a)[0]) == sub) ++n;
    return n;
  };
  const int askedBefore = asked();
  ReportPeriodPage* page = error ? static_cast<ReportPeriodPage*>(new ErrorReportPage(settings, today))
                                 : new OperationReportPage(settings, m_session->conn->model().pointIdList(), today);
  QCOMPARE(page->monthKey.value(), QStringLiteral("11"));
  QCOMPARE(page->billingYear.value(), QDate(2025, 1, 1));
  m_root = shownRoot({1280, 720});
  m_root->setScreen(page);
  QTRY_VERIFY(page->state.value() != ReportPeriodPage::State::Loading);
  page->periodIndex.set(period);
  // The period's load starts after the change: wait for its request, then for its end.
  QVERIFY2(waitUntil([&] { return asked() > askedBefore; }), qPrintable(sub));
  QVERIFY(waitUntil([&] { return page->state.value() != ReportPeriodPage::State::Loading; }));
  bj::object got = lastReceived(sub.toLatin1().constData());
  QVERIFY2(!got.empty(), qPrintable(sub));
  if (!error) {
    QCOMPARE(json::toStringList(*json::getArray(got, "points")), m_session->conn->model().pointIdList());
    got.erase("points");
  }
  QCOMPARE(json::writeQ(got), argument);
  // The page shows and exports the last day it holds: the period's records stop at today
  // (10/01), not at its end (24/01, 24/04) nor at the "to" day.
  if (period == 1 || period == 2) QCOMPARE(page->lastDay(), QDate(2026, 1, 10));
}

void TstReportsPages::daySteps_data() {
  QTest::addColumn<QDate>("opened");
  QTest::addColumn<int>("steps");  // negative: back
  QTest::addColumn<QDate>("shown");
  // Europe/Berlin: clocks go forward on 29 March 2026 and back on 25 October 2026.
  QTest::newRow("back from the day after spring change") << QDate(2026, 3, 30) << -1 << QDate(2026, 3, 29);
  QTest::newRow("back across spring change") << QDate(2026, 3, 30) << -2 << QDate(2026, 3, 28);
  QTest::newRow("forward across spring change") << QDate(2026, 3, 28) << 2 << QDate(2026, 3, 30);
  QTest::newRow("back from the day after autumn change") << QDate(2026, 10, 26) << -1 << QDate(2026, 10, 25);
  QTest::newRow("forward across autumn change") << QDate(2026, 10, 24) << 2 << QDate(2026, 10, 26);
}

void TstReportsPages::daySteps() {
  QFETCH(QDate, opened);
  QFETCH(int, steps);
  QFETCH(QDate, shown);
  for (bool error : {false, true}) {
    // Opened just after midnight, where a 24-hour step would land on the wrong day.
    const QDateTime today(opened, QTime(0, 30));
    ReportPeriodPage* page = error ? static_cast<ReportPeriodPage*>(new ErrorReportPage({}, today))
                                   : new OperationReportPage({}, {"ac1"}, today);
    m_root = shownRoot({1280, 720});
    m_root->setScreen(page);
    settle();
    for (int i = 0; i < std::abs(steps); ++i) {
      QVERIFY(clickNamed(page, steps < 0 ? "previousDay" : "nextDay"));
      settle();
    }
    QCOMPARE(page->day.value(), shown);
    // The shown day's request follows the steps; an earlier day's may be the last one yet.
    const char* sub = error ? "daily_error_info" : "hourly_op_time";
    QVERIFY(waitUntil([&] {
      const bj::object got = lastReceived(sub);
      return json::getInt(got, "day").value_or(0) == shown.day() &&
             json::getInt(got, "month").value_or(0) == shown.month();
    }));
    QVERIFY(waitUntil([&] { return page->state.value() != ReportPeriodPage::State::Loading; }));
    m_root.reset();
  }
}

void TstReportsPages::dayStopsAtToday() {
  // The days of both reports end today: the next-day button and the picker stop there.
  const QDate today = QDate::currentDate();
  for (bool error : {false, true}) {
    ReportPeriodPage* page =
        error ? static_cast<ReportPeriodPage*>(new ErrorReportPage({})) : new OperationReportPage({}, {"ac1"});
    m_root = shownRoot({1280, 720});
    m_root->setScreen(page);
    settle();
    QCOMPARE(page->day.value(), today);
    auto* next = page->findChild<QAbstractButton*>("nextDay");
    QVERIFY(next && !next->isEnabled());
    QCOMPARE(page->findChild<DateSelector*>("dayField")->lastDate(), today);
    QTest::mouseClick(next, Qt::LeftButton);
    settle();
    QCOMPARE(page->day.value(), today);
    // A day back, and forward again to today, but no further.
    QVERIFY(clickNamed(page, "previousDay"));
    settle();
    QCOMPARE(page->day.value(), today.addDays(-1));
    QVERIFY(next->isEnabled());
    QVERIFY(clickNamed(page, "nextDay"));
    settle();
    QCOMPARE(page->day.value(), today);
    QVERIFY(!next->isEnabled());
    m_root.reset();
  }
}

void TstReportsPages::durationsAndUnknownPoints() {
  auto* page = new OperationReportPage({}, {"rp1", "m1", "rp2", "m3", "rp3", "v1", "ss1", "rp4", "ghost1"});
  m_root = shownRoot({1280, 720});
  m_root->setScreen(page);
  QTRY_VERIFY_WITH_TIMEOUT(page->state.value() == ReportPeriodPage::State::Data, ZELMO_TEST_WAIT_MS);
  // 59 s, 60 s, an empty hourly list, an hour; the point the list lacks is left out, and so are
  // the meters and sensors, which have no operation time.
  QCOMPARE(page->reportTable()->rowCount(), 4);
  QCOMPARE(page->reportTable()->row(0), (QStringList{"Floor 2, east", "00:00"}));
  QCOMPARE(page->reportTable()->row(1), (QStringList{"Lobby", "00:01"}));
  QCOMPARE(page->reportTable()->row(2), (QStringList{"Store room", "00:00"}));
  QCOMPARE(page->reportTable()->row(3), (QStringList{QString::fromUtf8("会議室 B"), "01:00"}));
  QCOMPARE(page->reportTable()->rowRect(0).height(), 25);
  // The lifetime hides the period panel and shows the totals: 360,000 s are 100:00.
  // (The load starts after the change, at the binding's turn: the state is still that of the
  // period before until then.)
  page->periodIndex.set(3);
  QTRY_COMPARE(page->reportTable()->row(2), (QStringList{"Store room", "100:00"}));
  QCOMPARE(page->state.value(), ReportPeriodPage::State::Data);
  QTRY_VERIFY(!page->findChild<QWidget*>("periodPanel")->isVisible());
  // A narrow window: rows 40 pixels high.
  m_root->resize(700, 720);
  settle();
  QTRY_COMPARE(page->reportTable()->rowRect(0).height(), 40);
}

void TstReportsPages::stackedCodes() {
  auto* page = new ErrorReportPage({});
  m_root = shownRoot({1280, 720});
  m_root->setScreen(page);
  QTRY_VERIFY_WITH_TIMEOUT(page->state.value() == ReportPeriodPage::State::Data, ZELMO_TEST_WAIT_MS);
  // ac3 with two codes stacked in one row, each with its meaning, ac7 and rp1 with one, rp5
  // with forty; ghost1 left out.
  ReportTable* table = page->reportTable();
  QCOMPARE(table->rowCount(), 4);
  QCOMPARE(table->row(0), (QStringList{json::stringOr(*m_session->conn->model().pointData("ac3"), "name"),
                                       "U4 – communication fault\nA6 – indoor unit fault", "2\n1"}));
  QCOMPARE(table->row(2), (QStringList{"Floor 2, east", "P1", "1"}));
  QCOMPARE(table->row(3)[1].count(u'\n'), 39);
  QVERIFY(table->rowRect(0).height() > table->rowRect(1).height());
}

void TstReportsPages::csvFiles_data() {
  QTest::addColumn<bool>("error");
  QTest::addColumn<QString>("language");
  QTest::addColumn<QString>("file");
  QTest::addColumn<QByteArray>("bytes");
  const QByteArray jp = QString::fromUtf8("会議室 B").toUtf8();
  // In the words of the page, in the page's language.
  QTest::newRow("op EN") << false << "EN"
                         << "op_report 15032026.csv"
                         << QByteArray(
                                "\xEF\xBB\xBF"
                                "Operation time report\r\nPeriod,15/03/2026\r\n\r\n"
                                "Device name,Operation time (HH:mm)\r\n"
                                "\"Floor 2, east\",00:00\r\nLobby,00:01\r\nStore room,00:00\r\n") +
                                jp + ",01:00";
  QTest::newRow("op JP") << false << "JP"
                         << "op_report 20260315.csv"
                         << QByteArray("\xEF\xBB\xBF") +
                                QString::fromUtf8("%1\r\n%2,2026/03/15\r\n\r\n%3,%4 (HH:mm)\r\n")
                                    .arg(QString::fromUtf8("運転時間レポート"), QString::fromUtf8("期間"),
                                         QString::fromUtf8("機器名"), QString::fromUtf8("運転時間"))
                                    .toUtf8() +
                                "\"Floor 2, east\",00:00\r\nLobby,00:01\r\nStore room,00:00\r\n" + jp + ",01:00";
  // March on 15 March: the report holds the days up to today, and says so.
  QByteArray err(
      "\xEF\xBB\xBF"
      "Error report\r\nPeriod,01/03/2026,-,15/03/2026 (to date)\r\n\r\n"
      "Device name,Error code,Occurrences\r\n");
  QTest::newRow("err month EN") << true << "EN"
                                << "err_report 01032026-15032026.csv" << err;
}

void TstReportsPages::csvFiles() {
  QFETCH(bool, error);
  QFETCH(QString, language);
  QFETCH(QString, file);
  QFETCH(QByteArray, bytes);
  displayLocale().language = language;
  displayLocale().stringTable.setLang(language);
  const QDateTime today(QDate(2026, 3, 15), QTime(10, 0));
  ReportPeriodPage* page =
      error ? static_cast<ReportPeriodPage*>(new ErrorReportPage({}, today))
            // A meter, a water meter and sensors have no operation time: not in the file.
            : new OperationReportPage({}, {"rp1", "m1", "rp2", "m3", "rp3", "v1", "ss1", "rp4", "ghost1"}, today);
  m_root = shownRoot({1280, 720});
  m_root->setScreen(page);
  if (error) page->periodIndex.set(1);
  QTRY_VERIFY_WITH_TIMEOUT(page->state.value() == ReportPeriodPage::State::Data, ZELMO_TEST_WAIT_MS);
  if (error) {
    // Every code of every listed device, counted three times in a billing month.
    auto* ep = static_cast<ErrorReportPage*>(page);
    for (const auto& r : ep->rows())
      for (const auto& [code, count] : r.errors) {
        QString name = r.name;
        if (name.contains(u',')) name = u'"' + name + u'"';
        bytes += (name + u',' + code + u',' + count + QStringLiteral("\r\n")).toUtf8();
      }
    bytes.chop(2);
    QVERIFY(bytes.contains("\"Floor 2, east\",P1,3\r\n"));
  }
  QVERIFY(clickNamed(page, "saveReport"));
  // The notice names the file and its folder.
  QTRY_VERIFY_WITH_TIMEOUT(dialogText(m_root.get()).contains(file), ZELMO_TEST_WAIT_MS);
  QVERIFY(dialogText(m_root.get()).contains(QDir::toNativeSeparators(qEnvironmentVariable("ZELMO_DOWNLOADS_DIR"))));
  answerDialog(m_root.get(), QStringLiteral("ok"));
  QFile f(QDir(qEnvironmentVariable("ZELMO_DOWNLOADS_DIR")).filePath(file));
  QVERIFY2(f.open(QIODevice::ReadOnly), qPrintable(f.fileName()));
  QCOMPARE(f.readAll(), bytes);
  f.close();
  f.remove();
}

void TstReportsPages::monthToDateInFiles_data() {
  QTest::addColumn<QString>("month");  // the billing month's key
  QTest::addColumn<QString>("period");
  QTest::addColumn<bool>("toDate");
  // On 15 March the screen lists March as "(to date)"; February has ended.
  QTest::newRow("this month") << "2"
                              << "01/03/2026,-,15/03/2026" << true;
  QTest::newRow("last month") << "1"
                              << "01/02/2026,-,28/02/2026" << false;
}

// The operation report's month as the CSV and the printed document say it: a month that has
// not ended says "(to date)" after its last day, as the month list on screen does.
void TstReportsPages::monthToDateInFiles() {
  QFETCH(QString, month);
  QFETCH(QString, period);
  QFETCH(bool, toDate);
  const QDateTime today(QDate(2026, 3, 15), QTime(10, 0));
  auto* page = new OperationReportPage({}, {"rp1", "rp2"}, today);
  m_root = shownRoot({1280, 720});
  m_root->setScreen(page);
  QTRY_VERIFY_WITH_TIMEOUT(page->state.value() == ReportPeriodPage::State::Data, ZELMO_TEST_WAIT_MS);
  page->periodIndex.set(1);
  page->monthKey.set(month);
  QTRY_VERIFY_WITH_TIMEOUT(page->state.value() == ReportPeriodPage::State::Data && !page->rows().empty(),
                           ZELMO_TEST_WAIT_MS);
  QCOMPARE(page->toDate(), toDate);
  const QString mark = QStringLiteral(" (") + rsys().getWord("to_date") + u')';
  QVERIFY(clickNamed(page, "saveReport"));
  QTRY_VERIFY_WITH_TIMEOUT(dialogText(m_root.get()).contains(QStringLiteral("op_report")), ZELMO_TEST_WAIT_MS);
  answerDialog(m_root.get(), QStringLiteral("ok"));
  const QString file = QStringLiteral("op_report %1.csv")
                           .arg(QString(period).remove(u'/').replace(QStringLiteral(",-,"), QStringLiteral("-")));
  QFile f(QDir(qEnvironmentVariable("ZELMO_DOWNLOADS_DIR")).filePath(file));
  QVERIFY2(f.open(QIODevice::ReadOnly), qPrintable(f.fileName()));
  const QString csv = QString::fromUtf8(f.readAll());
  f.close();
  f.remove();
  QVERIFY2(csv.contains(QStringLiteral("\r\nPeriod,") + period + (toDate ? mark : QString()) + QStringLiteral("\r\n")),
           qPrintable(csv));
  // The printed document: its title and its period line.
  QVERIFY(clickNamed(page, "printReport"));
  QTRY_VERIFY(qobject_cast<PdfPreviewPage*>(topPage()));
  auto* preview = qobject_cast<PdfPreviewPage*>(topPage());
  QTRY_VERIFY_WITH_TIMEOUT(preview->shown.value() == PdfPreviewPage::Shown::Pages, 20000);
  const QString last = period.section(u',', 2);
  const QString title = preview->document()->metaData(QPdfDocument::MetaDataField::Title).toString();
  QVERIFY2(title.contains(last), qPrintable(title));
  QCOMPARE(title.endsWith(mark), toDate);
  const QString text = preview->document()->getAllText(0).text();
  QVERIFY2(text.contains(last), qPrintable(text));
  QCOMPARE(text.contains(last + mark), toDate);
}

void TstReportsPages::nodataWhileLoading() {
  auto* page = new OperationReportPage({}, {"rp1"});
  m_root = shownRoot({1280, 720});
  m_root->setScreen(page);
  QTRY_VERIFY_WITH_TIMEOUT(page->state.value() == ReportPeriodPage::State::Data, ZELMO_TEST_WAIT_MS);
  page->periodIndex.set(1);
  // The report is empty from the moment the period changed until the new reply is shown.
  QVERIFY(page->rows().empty());
  QVERIFY(clickNamed(page, "saveReport"));
  QTRY_VERIFY(dialogText(m_root.get()).contains(rsys().getWord("nodata")));
  answerDialog(m_root.get(), QStringLiteral("ok"));
  QVERIFY(clickNamed(page, "printReport"));
  QTRY_VERIFY(dialogText(m_root.get()).contains(rsys().getWord("nodata")));
  answerDialog(m_root.get(), QStringLiteral("ok"));
  QVERIFY(rsys().pageController.pages().empty());
}

void TstReportsPages::printOpensPreview() {
  for (bool error : {false, true}) {
    m_root = shownRoot({1280, 720});
    auto* menu = new ReportPage;
    m_root->setScreen(menu);
    settle();
    QVERIFY(clickNamed(m_root.get(), error ? "entry:err_report" : "entry:op_report"));
    QTRY_VERIFY_WITH_TIMEOUT(qobject_cast<ReportPeriodPage*>(topPage()), ZELMO_TEST_WAIT_MS);
    auto* page = qobject_cast<ReportPeriodPage*>(topPage());
    QTRY_VERIFY_WITH_TIMEOUT(page->state.value() == ReportPeriodPage::State::Data, ZELMO_TEST_WAIT_MS);
    QVERIFY(clickNamed(page, "printReport"));
    QTRY_VERIFY(qobject_cast<PdfPreviewPage*>(topPage()));
    auto* preview = qobject_cast<PdfPreviewPage*>(topPage());
    QCOMPARE(preview->typeWord(), error ? QStringLiteral("err") : QStringLiteral("op"));
    QTRY_VERIFY_WITH_TIMEOUT(preview->shown.value() == PdfPreviewPage::Shown::Pages, 20000);
    QVERIFY(preview->bytes().startsWith("%PDF"));
    rsys().clearPages();
    m_root.reset();
    settle();
  }
}

void TstReportsPages::printedInkPosition_data() {
  QTest::addColumn<QPageSize::PageSizeId>("paper");
  QTest::addColumn<QPageLayout::Orientation>("orientation");
  QTest::newRow("A4") << QPageSize::A4 << QPageLayout::Portrait;
  QTest::newRow("Letter") << QPageSize::Letter << QPageLayout::Portrait;
  QTest::newRow("A4 landscape") << QPageSize::A4 << QPageLayout::Landscape;
}

PdfPreviewPage* TstReportsPages::openOpReportPreview() {
  m_root = shownRoot({1280, 720});
  m_root->setScreen(new ReportPage);
  settle();
  if (!clickNamed(m_root.get(), "entry:op_report")) return nullptr;
  if (!QTest::qWaitFor([] { return qobject_cast<ReportPeriodPage*>(topPage()); }, 5000)) return nullptr;
  auto* page = qobject_cast<ReportPeriodPage*>(topPage());
  if (!QTest::qWaitFor([page] { return page->state.value() == ReportPeriodPage::State::Data; }, 5000)) return nullptr;
  if (!clickNamed(page, "printReport")) return nullptr;
  if (!QTest::qWaitFor([] { return qobject_cast<PdfPreviewPage*>(topPage()); }, 5000)) return nullptr;
  auto* preview = qobject_cast<PdfPreviewPage*>(topPage());
  const bool shown =
      QTest::qWaitFor([preview] { return preview->shown.value() == PdfPreviewPage::Shown::Pages; }, 20000);
  return shown ? preview : nullptr;
}

void TstReportsPages::printedInkPosition() {
  QFETCH(QPageSize::PageSizeId, paper);
  QFETCH(QPageLayout::Orientation, orientation);
  PdfPreviewPage* preview = openOpReportPreview();
  QVERIFY(preview);
  // The page's paper menu names the other paper: the print dialog's choice, which the
  // printer holds, is what prints.
  preview->paper.set(paper == QPageSize::A4 ? QStringLiteral("Letter") : QStringLiteral("A4"));
  QTRY_VERIFY_WITH_TIMEOUT(preview->shown.value() == PdfPreviewPage::Shown::Pages, 20000);

  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("printed.pdf"));
  QPrinter printer(QPrinter::HighResolution);
  printer.setOutputFormat(QPrinter::PdfFormat);
  printer.setOutputFileName(path);
  printer.setPageLayout(QPageLayout(QPageSize(paper), orientation, QMarginsF(10, 10, 10, 10), QPageLayout::Millimeter));
  QVERIFY(preview->printTo(printer));

  QPdfDocument printed;
  QCOMPARE(printed.load(path), QPdfDocument::Error::None);
  QCOMPARE(printed.pageCount(), preview->document()->pageCount());
  // The sheet is the one chosen.
  const QSizeF sheet = QPageSize(paper).size(QPageSize::Point);
  const QSizeF expected = orientation == QPageLayout::Landscape ? sheet.transposed() : sheet;
  QVERIFY2(qAbs(printed.pagePointSize(0).width() - expected.width()) < 1 &&
               qAbs(printed.pagePointSize(0).height() - expected.height()) < 1,
           qPrintable(
               QStringLiteral("%1 x %2").arg(printed.pagePointSize(0).width()).arg(printed.pagePointSize(0).height())));
  // The ink lands where the document puts it: 1:1 on A4, otherwise fitted and centred.
  const QSizeF doc = preview->document()->pagePointSize(0);
  const double fit = paper == QPageSize::A4 && orientation == QPageLayout::Portrait
                         ? 1.0
                         : std::min(expected.width() / doc.width(), expected.height() / doc.height());
  const QPointF offset((expected.width() - doc.width() * fit) / 2, (expected.height() - doc.height() * fit) / 2);
  const QRect source = inkBox(*preview->document(), 0);
  const QRect ink = inkBox(printed, 0);
  QVERIFY(!source.isEmpty());
  const QRectF want(offset + source.topLeft() * fit, source.size() * fit);
  const auto near = [](double a, double b) { return qAbs(a - b) <= 3; };
  QVERIFY2(near(ink.left(), want.left()) && near(ink.top(), want.top()) && near(ink.right(), want.right()) &&
               near(ink.bottom(), want.bottom()),
           qPrintable(QStringLiteral("ink %1,%2 %3x%4; expected %5,%6 %7x%8")
                          .arg(ink.x())
                          .arg(ink.y())
                          .arg(ink.width())
                          .arg(ink.height())
                          .arg(want.x())
                          .arg(want.y())
                          .arg(want.width())
                          .arg(want.height())));
}

void TstReportsPages::paperAtStart_data() {
  QTest::addColumn<QString>("locale");
  QTest::addColumn<QString>("paper");
  // A locale without a country says nothing about paper: the documents' own A4.
  QTest::newRow("C") << "C"
                     << "A4";
  QTest::newRow("ja_JP") << "ja_JP"
                         << "A4";
  QTest::newRow("th_TH") << "th_TH"
                         << "A4";
  QTest::newRow("es_ES") << "es_ES"
                         << "A4";
  QTest::newRow("en_GB") << "en_GB"
                         << "A4";
  QTest::newRow("en_US") << "en_US"
                         << "Letter";
  QTest::newRow("fr_CA") << "fr_CA"
                         << "Letter";
  QTest::newRow("es_MX") << "es_MX"
                         << "Letter";
  QTest::newRow("es_CO") << "es_CO"
                         << "Letter";
  QTest::newRow("en_PH") << "en_PH"
                         << "Letter";
}

void TstReportsPages::paperAtStart() {
  QFETCH(QString, locale);
  QFETCH(QString, paper);
  QCOMPARE(PdfPreviewPage::initialPaper(QLocale(locale)), paper);
}

// What the print dialog was left at is where the page's menus and the next dialog start.
void TstReportsPages::printDialogChoiceKept() {
  PdfPreviewPage* preview = openOpReportPreview();
  QVERIFY(preview);
  preview->paper.set(QStringLiteral("A4"));
  QTRY_VERIFY_WITH_TIMEOUT(preview->shown.value() == PdfPreviewPage::Shown::Pages, 20000);
  auto* print = preview->findChild<QWidget*>(QStringLiteral("printButton"));
  QVERIFY(print);
  QTemporaryDir out;
  QPageLayout seen;
  const auto printVia = [&](std::optional<QPageLayout> choose) {
    bool dialogSeen = false;
    QTimer::singleShot(0, [&] {
      auto* dialog = qobject_cast<QPrintDialog*>(QApplication::activeModalWidget());
      if (!dialog) return;
      dialogSeen = true;
      seen = dialog->printer()->pageLayout();
      dialog->printer()->setOutputFileName(out.filePath(QStringLiteral("printed.pdf")));
      if (choose) dialog->printer()->setPageLayout(*choose);
      dialog->accept();
    });
    QTest::mouseClick(print, Qt::LeftButton);
    return dialogSeen;
  };
  QVERIFY(printVia(QPageLayout(QPageSize(QPageSize::Letter), QPageLayout::Landscape, QMarginsF(10, 10, 10, 10),
                               QPageLayout::Millimeter)));
  QCOMPARE(seen.pageSize().id(), QPageSize::A4);
  QCOMPARE(preview->paper.value(), QStringLiteral("Letter"));
  QCOMPARE(preview->orientation.value(), QStringLiteral("landscape"));
  auto* paperMenu = preview->findChild<ZelmoPopupMenu*>(QStringLiteral("paperMenu"));
  QVERIFY(paperMenu);
  QCOMPARE(paperMenu->shownText(), QStringLiteral("Letter"));
  QCOMPARE(preview->findChild<ZelmoPopupMenu*>(QStringLiteral("orientationMenu"))->chosenKey(),
           QStringLiteral("landscape"));
  QTRY_VERIFY_WITH_TIMEOUT(preview->shown.value() == PdfPreviewPage::Shown::Pages, 20000);
  QVERIFY(printVia(std::nullopt));
  QCOMPARE(seen.pageSize().id(), QPageSize::Letter);
  QCOMPARE(seen.orientation(), QPageLayout::Landscape);
  rsys().clearPages();
  m_root.reset();
  settle();
}

ZELMO_TEST_MAIN(TstReportsPages)

}  // namespace tst_reports_pages

#include "tst_reports_pages.moc"
