// A bill that cannot account for everything says so, against the simulated site's demo tariff
// (addresses 127.B.111.N): weekday hours from 22:00 in no zone, the enabled "Night" zone the
// controller gives no figures for, and "Pantry lights" without readings. The preview, the
// printed document and the CSV file say it in words, and both saves report an incomplete bill
// rather than plain success. The tariff sheet shows the uncovered hours before anything is saved.
#include "support/test_main.h"
#include <QBuffer>
#include <QDir>
#include <QLabel>
#include <QPdfDocument>
#include <QPdfSelection>
#include <QTest>

#include "ZelmoLib/commands/billing_commands.h"
#include "ZelmoLib/connection/zelmo_controller.h"
#include "ZelmoPage/global_access.h"
#include "ZelmoLib/json_util.h"
#include "ZelmoLib/timing.h"
#include "ZelmoPage/billing/bill_info_page.h"
#include "ZelmoPage/billing/issue_bill_page.h"
#include "ZelmoPage/billing/pdf_preview_page.h"
#include "ZelmoPage/qor/qor_unit_price_settings_page.h"
#include "ZelmoWidget/kit/navigator.h"
#include "fixtures/simulated_session.h"
#include "sim/areas/bills.h"
#include "frame_support.h"
#include "root_view.h"
#include "support/loopback.h"
#include "support/test_paths.h"
#include "support/test_support.h"

namespace tst_bill_incomplete {

using namespace zelmo;
using namespace std::chrono_literals;
using fixtures::SimulatedSite;
using zelmo::test::dialogText;
namespace bj = boost::json;

namespace {

QHostAddress address(int n) { return zelmo::test::loopbackAddress(111, n); }

const QString kLateHours = QStringLiteral("22:00\u201324:00");

QString word(const char* key) { return rsys().getWord(QString::fromLatin1(key)); }

}  // namespace

class TstBillIncomplete : public QObject {
  Q_OBJECT
 private Q_SLOTS:
  void initTestCase();
  void init();
  void cleanup();

  void billSaysWhatItLeavesOut();
  void tariffSheetShowsUncoveredHours();

 private:
  std::unique_ptr<QTemporaryDir> m_env;
  std::unique_ptr<fixtures::SimulatedSession> m_session;
  int m_next = 10;
};

void TstBillIncomplete::initTestCase() {
  m_env = SimulatedSite::prepareProcess("bill-incomplete", address(1));
  QVERIFY(test::await(rsys().load()));
  displayLocale().language = QStringLiteral("EN");
}

void TstBillIncomplete::init() {
  // The demo's bills with every way a controller's bill can be incomplete.
  auto site = sim::Simulator::demoSite();
  sim::area_bills::addIncompleteCases(*site);
  m_session = std::make_unique<fixtures::SimulatedSession>(address(m_next++), std::move(site));
  QVERIFY(m_session->start({1280, 800}));
  QVERIFY(test::emptyDownloads());
}

void TstBillIncomplete::cleanup() { m_session.reset(); }

void TstBillIncomplete::billSaysWhatItLeavesOut() {
  const bj::object tenants = test::await(m_session->conn->billing().loadTenantInfo()).valueOr({});
  auto* page = new IssueBillPage(tenants, QDate(2027, 2, 15));
  m_session->root->setScreen(page);
  test::settle();
  page->selectedKey.set(IssueBillPage::tenantKey(QStringLiteral("South Offices")));
  test::settle();
  auto* show = page->findChild<QWidget*>(QStringLiteral("showButton"));
  QVERIFY(show);
  QTest::mouseClick(show, Qt::LeftButton, {}, show->rect().center());
  QVERIFY(test::waitUntil(
      [&] { return page->content() && page->content()->state.value() == BillInfoPage::State::Loaded; }));
  BillInfoPage* bill = page->content();

  // The table keeps what the bill cannot account for.
  const auto table = page->table();
  QCOMPARE(table->tenants.size(), std::size_t(1));
  QCOMPARE(table->uncovered.size(), std::size_t(1));
  QCOMPARE(table->uncovered[0].dayKind, QStringLiteral("weekday"));
  const billing::TenantBill& south = table->tenants[0];
  QCOMPARE(south.missingZones.size(), std::size_t(1));
  QCOMPARE(south.missingZones[0].zoneName, QStringLiteral("Night"));
  const auto sw3 = std::find_if(south.points.begin(), south.points.end(), [](const auto& p) { return p.id == "sw3"; });
  QVERIFY(sw3 != south.points.end() && sw3->noReadings);
  QVERIFY(table->incomplete());

  // The preview says it above the document, in words.
  auto* incomplete = test::waitForChild<QLabel>(bill, QStringLiteral("billIncomplete"));
  QVERIFY(incomplete);
  const QString shown = incomplete->text();
  QVERIFY2(shown.startsWith(word("bill_incomplete")), qPrintable(shown));
  QVERIFY2(shown.contains(kLateHours), qPrintable(shown));
  QVERIFY2(shown.contains(QStringLiteral("Weekday Night (00:00\u201308:00)")), qPrintable(shown));
  QVERIFY2(shown.contains(QStringLiteral("Pantry lights: ") + word("no_readings")), qPrintable(shown));

  // So does the document: under the total, and in the point's row in place of 0.
  QVERIFY(test::waitUntil(
      [&] { return bill->preview() && bill->preview()->shown.value() == PdfPreviewPage::Shown::Pages; }));
  QPdfDocument* doc = bill->preview()->document();
  QString text;
  for (int i = 0; i < doc->pageCount(); ++i) text += doc->getAllText(i).text() + u'\n';
  text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  const QString flat = QString(text).replace(u'\n', u' ');
  QVERIFY2(flat.contains(word("bill_incomplete")), qPrintable(text));
  QVERIFY2(text.contains(kLateHours), qPrintable(text));
  QVERIFY2(text.contains(QStringLiteral("Night")), qPrintable(text));
  QVERIFY2(text.contains(word("no_readings")), qPrintable(text));
  QVERIFY2(!text.contains(QStringLiteral(".000")), qPrintable(text));
  const QString gallery = zelmo::test::galleryDir(QStringLiteral("bills"));
  {
    QFile pdf(gallery + QStringLiteral("/incomplete_bill.pdf"));
    QVERIFY(pdf.open(QIODevice::WriteOnly));
    pdf.write(bill->preview()->bytes());
  }

  // The shared document's save says the bill is incomplete.
  auto* share = bill->preview()->findChild<QWidget*>(QStringLiteral("shareButton"));
  QVERIFY(share);
  QTest::mouseClick(share, Qt::LeftButton, {}, share->rect().center());
  QVERIFY(test::waitUntil([&] { return !dialogText(m_session->root.get()).isEmpty(); }));
  QVERIFY(dialogText(m_session->root.get()).contains(QStringLiteral("South Offices 20270101-20270131.pdf")));
  QVERIFY(dialogText(m_session->root.get()).endsWith(word("bill_saved_incomplete")));
  m_session->root->navigator()->top()->close();
  test::settle();

  // The CSV save says so too, and so does the file.
  auto* save = page->findChild<QWidget*>(QStringLiteral("saveCsv"));
  QVERIFY(save);
  QTest::mouseClick(save, Qt::LeftButton, {}, save->rect().center());
  QVERIFY(test::waitUntil([&] { return !dialogText(m_session->root.get()).isEmpty(); }));
  QVERIFY(dialogText(m_session->root.get()).contains(QStringLiteral("South Offices 20270101-20270131.csv")));
  QVERIFY(dialogText(m_session->root.get()).endsWith(word("bill_saved_incomplete")));
  QFile f(qEnvironmentVariable("ZELMO_DOWNLOADS_DIR") + QStringLiteral("/South Offices 20270101-20270131.csv"));
  QVERIFY(f.open(QIODevice::ReadOnly));
  const QString csv = QString::fromUtf8(f.readAll());
  QVERIFY2(csv.contains(QStringLiteral("\r\n") + word("bill_incomplete") + QStringLiteral("\r\n")), qPrintable(csv));
  QVERIFY2(csv.contains(word("weekday") + u' ' + kLateHours), qPrintable(csv));
  QVERIFY2(csv.contains(QStringLiteral("Night (00:00\u201308:00)")), qPrintable(csv));
  QVERIFY2(csv.contains(QStringLiteral("Pantry lights,") + word("no_readings") + u','), qPrintable(csv));
  // The point table heads its names as names.
  QVERIFY2(csv.contains(QStringLiteral("\r\n") + word("name") + u',' + word("weekday") + QStringLiteral(" Peak")),
           qPrintable(csv));
  m_session->root->navigator()->top()->close();
  test::settle();
  QVERIFY(m_session->root->grab().toImage().save(gallery + QStringLiteral("/incomplete_bill.png")));
}

void TstBillIncomplete::tariffSheetShowsUncoveredHours() {
  auto info = std::make_shared<bj::object>(test::await(m_session->conn->billing().loadPriceInfo()).valueOr({}));
  QVERIFY(!info->empty());
  auto calendar = std::make_shared<bj::object>();
  auto* sheet = new QorUnitPriceSettingsPage(info, calendar);
  m_session->root->setScreen(sheet);
  test::settle();
  const auto note = [&]() -> QString {
    auto* label = test::visibleChild<QLabel>(sheet, QStringLiteral("uncoveredHours"));
    return label ? label->text() : QString();
  };
  QTRY_COMPARE_WITH_TIMEOUT(note(), word("tariff_hours_uncovered").arg(kLateHours), test::kWaitMs);

  // Holidays are covered all day.
  sheet->tabIndex.set(1);
  QTRY_COMPARE_WITH_TIMEOUT(note(), QString(), test::kWaitMs);

  // The evening zone stretched to midnight covers the weekday; the night zone switched off
  // leaves its hours out.
  sheet->tabIndex.set(0);
  QTRY_COMPARE_WITH_TIMEOUT(note(), word("tariff_hours_uncovered").arg(kLateHours), test::kWaitMs);
  sheet->zone(0, 1).end.set(QStringLiteral("24:00"));
  QTRY_COMPARE_WITH_TIMEOUT(note(), QString(), test::kWaitMs);
  sheet->zone(0, 2).enabled.set(false);
  QTRY_COMPARE_WITH_TIMEOUT(note(), word("tariff_hours_uncovered").arg(QStringLiteral("00:00\u201308:00")),
                            test::kWaitMs);
  // The map the report settings page saves is the one shown.
  QCOMPARE(qor::hoursText(qor::uncoveredHours(*info, 0).value()), QStringLiteral("00:00\u201308:00"));
  const QString gallery = zelmo::test::galleryDir(QStringLiteral("bills"));
  QVERIFY(m_session->root->grab().toImage().save(gallery + QStringLiteral("/tariff_uncovered_hours.png")));
}

ZELMO_TEST_MAIN(TstBillIncomplete)

}  // namespace tst_bill_incomplete

#include "tst_bill_incomplete.moc"
