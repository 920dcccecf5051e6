// The bill pages end to end against the simulated site (addresses 127.B.21.100 and up): the
// demo site's tenants billed one by one and all together, with a zone the tariff enables but
// the controller does not bill, one it bills but the tariff disables and a point without
// figures; the preview's pages; the CSV files; a tenant named "All"; a refused and a silent
// request; a saved owner in the printed bill; the header image missing, broken, oversized.
// The documents the pages make are read back with pdftotext and rendered with pdftoppm
// (skipped when poppler-utils is missing).
#include "support/test_main.h"
#include <QDir>
#include <QFileInfo>
#include <QPrinter>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include "ZelmoLib/commands/billing_commands.h"
#include "ZelmoLib/billing/bill_pdf.h"
#include "ZelmoLib/api/model_reads.h"
#include "ZelmoLib/connection/zelmo_controller.h"
#include "ZelmoPage/global_access.h"
#include "ZelmoLib/json_util.h"
#include "ZelmoLib/timing.h"
#include "ZelmoPage/billing/bill_info_page.h"
#include "ZelmoPage/billing/issue_bill_page.h"
#include "ZelmoPage/billing/pdf_preview_page.h"
#include "fixtures/simulated_session.h"
#include "sim/areas/bills.h"
#include "frame_support.h"
#include "root_view.h"
#include "support/loopback.h"
#include "support/test_paths.h"
#include "support/test_support.h"
#include "a11y_audit.h"

namespace tst_bill_sim {

using namespace zelmo;
using namespace std::chrono_literals;
using fixtures::SimulatedSite;
using Failure = sim::SiteModel::Failure;
namespace bj = boost::json;

namespace {

QHostAddress address(int n) { return zelmo::test::loopbackAddress(21, n); }

const QStringList kTenants = {"North Offices", "South Offices", QString::fromUtf8("Café Lumen"), "Plant Room"};

bool havePoppler() {
  return !QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty() &&
         !QStandardPaths::findExecutable(QStringLiteral("pdftoppm")).isEmpty();
}

}  // namespace

class TstBillSim : public QObject {
  Q_OBJECT
 private Q_SLOTS:
  void initTestCase();
  void init();
  void cleanup();

  void oneTenantThenAll();
  void savedFilesOnePerTenant();
  void tenantNamedAll();
  void refusedAndSilentTenants_data();
  void refusedAndSilentTenants();
  void printedBillReadsBack();
  void savedOwnerInTheBill();
  void headerImage_data();
  void headerImage();
  void manyTenantsListed();

 private:
  IssueBillPage* openPage();
  BillInfoPage* show(IssueBillPage* page, const QString& key);

  std::unique_ptr<QTemporaryDir> m_env;
  std::unique_ptr<fixtures::SimulatedSession> m_session;
  int m_next = 100;
};

void TstBillSim::initTestCase() {
  m_env = SimulatedSite::prepareProcess("bill-sim", address(99));
  QVERIFY(test::await(rsys().load()));
  displayLocale().language = QStringLiteral("EN");
}

void TstBillSim::init() {
  // The demo's bills with every way a controller's bill can be incomplete.
  auto site = sim::Simulator::demoSite();
  sim::area_bills::addIncompleteCases(*site);
  m_session = std::make_unique<fixtures::SimulatedSession>(address(m_next++), std::move(site));
  QVERIFY(m_session->start());
  QVERIFY(test::emptyDownloads());
}

void TstBillSim::cleanup() { m_session.reset(); }

IssueBillPage* TstBillSim::openPage() {
  const bj::object tenants = test::await(m_session->conn->billing().loadTenantInfo()).valueOr({});
  auto* page = new IssueBillPage(tenants, QDate(2027, 2, 15));
  m_session->root->setScreen(page);
  test::settle();
  return page;
}

BillInfoPage* TstBillSim::show(IssueBillPage* page, const QString& key) {
  page->selectedKey.set(key);
  test::settle();
  auto* button = page->findChild<QWidget*>(QStringLiteral("showButton"));
  if (!button) return nullptr;
  QTest::mouseClick(button, Qt::LeftButton, {}, button->rect().center());
  if (!QTest::qWaitFor([&] { return !page->busy(); }, test::kWaitMs)) return nullptr;
  BillInfoPage* bill = page->content();
  if (!bill || !QTest::qWaitFor([&] { return bill->state.value() != BillInfoPage::State::Loading; }, test::kWaitMs))
    return nullptr;
  return bill;
}

void TstBillSim::oneTenantThenAll() {
  auto* page = openPage();
  QCOMPARE(int(page->menu().size()), kTenants.size() + 1);
  BillInfoPage* bill = show(page, IssueBillPage::tenantKey("North Offices"));
  QVERIFY(bill && bill->state.value() == BillInfoPage::State::Loaded);
  auto table = page->table();
  QCOMPARE(table->tenants.size(), std::size_t(1));
  const billing::TenantBill& north = table->tenants[0];
  // Weekday zone 3 is enabled but not billed, zone 4 billed but disabled: neither is a row.
  QStringList rows;
  for (const auto& z : north.zones) rows << z.dayKind + "/" + z.zoneKey;
  QCOMPARE(rows, (QStringList{"weekday/zone1", "weekday/zone2", "holiday/zone1"}));
  QCOMPARE(north.points.size(), std::size_t(5));
  // Each zone row's kWh is its points' kWh: every value sits in its own zone's column.
  for (std::size_t k = 0; k < north.zones.size(); ++k) {
    double sum = 0;
    for (const auto& p : north.points) sum += p.kwh[k] ? p.kwh[k]->value() : 0;
    QVERIFY2(qAbs(sum - north.zones[k].powerConsumption->value()) < 0.05, qPrintable(rows[int(k)]));
  }
  // January 2027: 21 weekdays, 10 days of weekend.
  QVERIFY(
      QTest::qWaitFor([&] { return bill->preview() && bill->preview()->shown.value() == PdfPreviewPage::Shown::Pages; },
                      test::kWaitMs));
  QCOMPARE(bill->preview()->document()->pageCount(), 2);

  bill = show(page, IssueBillPage::kAllKey);
  QVERIFY(bill && bill->state.value() == BillInfoPage::State::Loaded);
  table = page->table();
  QStringList billed;
  for (const auto& t : table->tenants) billed << t.tenant;
  QCOMPARE(billed, kTenants);
  QVERIFY(table->failed.isEmpty());
  // The point the controller has no figures for: no readings, and no zero in their place.
  const billing::TenantBill& south = table->tenants[1];
  const auto sw3 = std::find_if(south.points.begin(), south.points.end(), [](const auto& p) { return p.id == "sw3"; });
  QVERIFY(sw3 != south.points.end());
  QVERIFY(sw3->noReadings);
  for (const auto& v : sw3->kwh) QVERIFY(!v);
  QVERIFY(
      QTest::qWaitFor([&] { return bill->preview() && bill->preview()->shown.value() == PdfPreviewPage::Shown::Pages; },
                      test::kWaitMs));
  QVERIFY(bill->preview()->document()->pageCount() >= 8);
  // The page as the user sees it with the bill of every tenant.
  test::settle();
  QTest::qWait(300);
  QVERIFY(m_session->root->grab().toImage().save(zelmo::test::galleryDir(QStringLiteral("bills")) +
                                                 "/sim_issue_all_wide.png"));
  ZELMO_VERIFY_ACCESSIBLE(m_session->root);
}

void TstBillSim::savedFilesOnePerTenant() {
  auto* page = openPage();
  QVERIFY(show(page, IssueBillPage::kAllKey));
  // The dates changed after "show" do not rename what was shown.
  page->startDate.set(QDate(2026, 12, 5));
  test::settle();
  auto* save = page->findChild<QWidget*>(QStringLiteral("saveCsv"));
  QVERIFY(save);
  QTest::mouseClick(save, Qt::LeftButton, {}, save->rect().center());
  // One file a tenant, and the summary of all of them.
  QVERIFY(QTest::qWaitFor([&] { return test::downloadedFiles().size() == 5; }, test::kWaitMs));
  QStringList expected;
  for (const QString& t : kTenants) expected << t + " 20270101-20270131.csv";
  expected << rsys().getWord("bill_summary") + " 20270101-20270131.csv";
  expected.sort();
  QCOMPARE(test::downloadedFiles(), expected);
  QFile f(qEnvironmentVariable("ZELMO_DOWNLOADS_DIR") + "/North Offices 20270101-20270131.csv");
  QVERIFY(f.open(QIODevice::ReadOnly));
  const QString text = QString::fromUtf8(f.readAll());
  QVERIFY(text.contains("Peak") && text.contains("Evening") && text.contains("All day"));
  // The Night zone the controller does not bill has no row; the file names it in its notes.
  QVERIFY(!text.contains("\r\nWeekday Night,"));
  QVERIFY(text.contains("Weekday Night (00:00"));
  QVERIFY(text.contains(m_session->conn->model().pointData("ac1")->at("name").as_string().c_str()));
}

void TstBillSim::tenantNamedAll() {
  (void)test::await(m_session->conn->billing().loadTenantInfo())
      .valueOr({});  // the site's tenants, as the demo site has them
  auto& tenants = m_session->model().section("tenants");
  tenants["All"] = bj::object{{"points", bj::array{"m1"}}};
  auto* page = openPage();
  QCOMPARE(int(page->menu().size()), kTenants.size() + 2);
  BillInfoPage* bill = show(page, IssueBillPage::tenantKey("All"));
  QVERIFY(bill && bill->state.value() == BillInfoPage::State::Loaded);
  QCOMPARE(page->table()->tenants.size(), std::size_t(1));
  QCOMPARE(page->table()->tenants[0].tenant, QString("All"));
  QCOMPARE(page->table()->tenants[0].points.size(), std::size_t(1));
}

void TstBillSim::refusedAndSilentTenants_data() {
  QTest::addColumn<bool>("silent");
  QTest::newRow("NG") << false;
  QTest::newRow("time-out") << true;
}

void TstBillSim::refusedAndSilentTenants() {
  QFETCH(bool, silent);
  // Only the unanswered request is to time out: the reads before it keep the usual bound.
  const auto saved = Timing::current().replyTimeout;
  const auto restore = qScopeGuard([saved] { Timing::current().replyTimeout = saved; });
  auto* page = openPage();
  Timing::current().replyTimeout = 3000ms;
  m_session->model().failOnce("get_bill_data", silent ? Failure::Silent : Failure::Refuse);
  BillInfoPage* bill = show(page, IssueBillPage::kAllKey);
  QVERIFY(bill);
  if (silent) {
    // No answer: the page says so and the table shown before stays.
    QCOMPARE(bill->state.value(), BillInfoPage::State::Failed);
    QVERIFY(page->table()->empty());
    QTRY_VERIFY(test::visibleChild<QWidget>(bill, "billLoadFailed"));
    return;
  }
  QCOMPARE(bill->state.value(), BillInfoPage::State::Loaded);
  QCOMPARE(page->table()->failed, QStringList{kTenants[0]});
  QCOMPARE(page->table()->tenants.size(), std::size_t(3));
  // The tenant left out is named above the preview.
  QTRY_VERIFY(test::visibleChild<QWidget>(bill, "billFailedTenants"));
}

void TstBillSim::printedBillReadsBack() {
  if (!havePoppler()) QSKIP("poppler-utils (pdftotext, pdftoppm) are not installed");
  auto* page = openPage();
  BillInfoPage* bill = show(page, IssueBillPage::kAllKey);
  QVERIFY(bill);
  QVERIFY(
      QTest::qWaitFor([&] { return bill->preview() && bill->preview()->shown.value() == PdfPreviewPage::Shown::Pages; },
                      test::kWaitMs));
  // Printed to a PDF file, as a user would print it.
  QTemporaryDir dir;
  const QString path = dir.filePath("printed.pdf");
  QPrinter printer(QPrinter::HighResolution);
  printer.setOutputFormat(QPrinter::PdfFormat);
  printer.setOutputFileName(path);
  QVERIFY(bill->preview()->printTo(printer));
  // The shared copy, as the preview writes it, named by what it holds: the bills of all
  // tenants for the period shown.
  const std::optional<QString> sharedPath = test::await(bill->preview()->share());
  QVERIFY(sharedPath);
  const QString shared = *sharedPath;
  const QString stem = rsys().getWord("bill_info") + " " + rsys().getWord("all_tenant") + " " +
                       page->startDate.value().toString("yyyyMMdd") + "-" + page->endDate.value().toString("yyyyMMdd");
  QCOMPARE(QFileInfo(shared).fileName(), stem + ".pdf");
  QVERIFY(test::downloadedFiles().contains(stem + ".pdf"));

  // The printed file holds the pages as images: one page each.
  const auto printed = test::runTool("pdftotext", {path, "-"});
  QVERIFY(printed);
  QCOMPARE(int(printed->count('\f')), bill->preview()->document()->pageCount());
  {
    const auto text = test::runTool("pdftotext", {"-layout", shared, "-"});
    QVERIFY(text);
    // Compatibility forms: the ligatures the fonts draw ("ffi") read back as letters.
    const QString all = QString::fromUtf8(*text).normalized(QString::NormalizationForm_KC);
    // Every tenant in order, every point of each once, after its tenant.
    qsizetype at = 0;
    for (const auto& t : page->table()->tenants) {
      at = all.indexOf(t.tenant, at);
      QVERIFY2(at >= 0, qPrintable(t.tenant));
      for (const auto& p : t.points) {
        const QString name = json::stringOr(*m_session->conn->model().pointData(p.id), "name", p.id);
        QVERIFY2(all.indexOf(name, at) > at, qPrintable(name));
      }
    }
    QVERIFY(all.contains("Riverside Office Park"));
  }
  // Every page of the shared copy as an image for the gallery.
  const QString gallery = zelmo::test::galleryDir(QStringLiteral("bills"));
  QVERIFY(test::runTool("pdftoppm", {"-png", "-r", "50", shared, gallery + "/sim_all"}));
  const QStringList pngs = QDir(gallery).entryList({"sim_all*.png"}, QDir::Files);
  QCOMPARE(pngs.size(), bill->preview()->document()->pageCount());
}

void TstBillSim::savedOwnerInTheBill() {
  if (!havePoppler()) QSKIP("poppler-utils (pdftotext, pdftoppm) are not installed");
  QVERIFY(test::await(m_session->conn->billing().saveOwnerInfo({.name = "Harbour Estates", .tel = "+1 555 0199"}))
              .isAnswered());
  QCOMPARE(json::stringOr(m_session->model().section("owner"), "name"), QString("Harbour Estates"));
  auto* page = openPage();
  BillInfoPage* bill = show(page, IssueBillPage::tenantKey("Plant Room"));
  QVERIFY(bill);
  const QByteArray pdf = test::await(billing::makeBillInfoPdf(rsys().currentShared(), page->table()));
  QTemporaryDir dir;
  QFile f(dir.filePath("owner.pdf"));
  QVERIFY(f.open(QIODevice::WriteOnly));
  f.write(pdf);
  f.close();
  const auto text = test::runTool("pdftotext", {f.fileName(), "-"});
  QVERIFY(text);
  const QString all = QString::fromUtf8(*text).normalized(QString::NormalizationForm_KC);
  QVERIFY(all.contains("Harbour Estates"));
  QVERIFY(all.contains("+1 555 0199"));
  QVERIFY(!all.contains("Riverside Office Park"));
}

void TstBillSim::headerImage_data() {
  QTest::addColumn<QString>("header");
  QTest::addColumn<bool>("usable");
  QTest::newRow("banner") << "" << true;
  QTest::newRow("missing") << "missing" << false;
  QTest::newRow("broken") << "broken" << false;
  QTest::newRow("oversized") << "oversized" << false;
}

void TstBillSim::headerImage() {
  QFETCH(QString, header);
  QFETCH(bool, usable);
  m_session->model().section("bill")["header"] = json::fromQ(header);
  const auto image = test::await(billing::loadPdfHeaderImage(rsys().currentShared()));
  QCOMPARE(image.has_value(), usable);
  if (usable) QCOMPARE(image->size(), QSize(1000, 200));
}

void TstBillSim::manyTenantsListed() {
  m_session->model().section("bill")["generated_tenants"] = 500;
  const bj::object tenants = test::await(m_session->conn->billing().loadTenantInfo()).valueOr({});
  QCOMPARE(int(tenants.size()), kTenants.size() + 500);
  const bj::array* last = json::getArray(tenants, "Tenant 0500");
  QVERIFY(last && last->size() == 20);
}

ZELMO_TEST_MAIN(TstBillSim)

}  // namespace tst_bill_sim

#include "tst_bill_sim.moc"
