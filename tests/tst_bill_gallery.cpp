// Gallery of the bill pages, wide and narrow: the issue bill page, the owner sheet and the
// preview of a bill, grabbed to PNG under gallery/ for a look by eye.
#include "support/test_main.h"
#include <QDir>
#include <QPdfDocument>
#include <QTest>

#include "ZelmoLib/billing/bill_pdf.h"
#include "ZelmoPage/global_access.h"
#include "ZelmoLib/json_util.h"
#include "ZelmoPage/billing/bill_owner_page.h"
#include "ZelmoPage/billing/issue_bill_page.h"
#include "ZelmoPage/billing/pdf_preview_page.h"
#include "ZelmoWidget/kit/zelmo_style.h"
#include "frame_support.h"
#include "support/gallery.h"
#include "support/test_paths.h"
#include "support/test_support.h"
#include "a11y_audit.h"

namespace tst_bill_gallery {

using namespace zelmo;
using namespace zelmo::billing;

namespace {

// Builds the bill from fixed figures and asks no controller for anything. It is a coroutine
// because the preview takes a loader that returns a task of bytes, and it needs the words that
// initTestCase loads.
QCoro::Task<QByteArray> sampleBill() {
  BillPdfInput in;
  auto t = std::make_shared<BillTable>();
  t->first = QDate(2027, 1, 1);
  t->last = QDate(2027, 1, 31);
  TenantBill b{"Shop 1", "EUR", {}, {}};
  b.zones.push_back(
      {"weekday", "zone1", "Peak", BillNumber::decimal(0.3), BillNumber::integer(120), BillNumber::decimal(36.0)});
  b.zones.push_back(
      {"holiday", "zone1", "All day", BillNumber::decimal(0.2), BillNumber::integer(40), BillNumber::decimal(8.0)});
  // Each point carries two values, one for each zone pushed above and in the same order: 10 for
  // the weekday zone, 3.5 for the holiday zone.
  for (int i = 0; i < 12; ++i)
    b.points.push_back({QStringLiteral("ac%1").arg(i), {BillNumber::integer(10), BillNumber::decimal(3.5)}});
  t->tenants.push_back(b);
  in.table = t;
  for (const QString& k : billWordKeys()) in.words.insert(k, rsys().getWord(k));
  in.owner = {"Owner Ltd", "1 Main Street", "", "100-0001", "", "03-0000", "owner@example.com"};
  in.fontFamilies = pdfFontFamilies("EN");
  co_return renderBillPdf(in);
}

}  // namespace

class TstBillGallery : public QObject {
  Q_OBJECT
 private Q_SLOTS:
  void initTestCase() {
    // Isolation comes before the first rsys() call, so the loading below runs in the test's own
    // environment. The member keeps the temporary directory alive for the whole run.
    m_env = test::isolateEnvironment(QStringLiteral("bill-gallery"));
    QVERIFY(test::await(rsys().load()));
    displayLocale().language = QStringLiteral("EN");
    QApplication::setFont(ZelmoStyle::bodyFont());
  }
  void pages_data() { test::addWindowRows(); }
  void pages() {
    QFETCH(QSize, size);
    const QString tag = QString::fromLatin1(QTest::currentDataTag());
    {
      // Each block has a root of its own that ends at the closing brace, so nothing left open on
      // one page shows in the next picture.
      auto root = test::shownRoot(size);
      auto* page = new IssueBillPage(*json::parseObject(R"({"Shop 1":["ac1"],"Shop 2":["ac2"]})"), QDate(2027, 2, 15));
      root->setScreen(page);
      test::shoot(root.get(), "bill_issue_" + tag, 0);
    }
    {
      auto root = test::shownRoot(size);
      auto* preview = new PdfPreviewPage([] { return sampleBill(); }, QString());
      root->setScreen(preview);
      // Rendering goes on after setScreen returns, and a picture taken too early would miss the
      // bill. The two pages expected next are the summary and the points of the single tenant.
      QVERIFY(QTest::qWaitFor([&] { return preview->shown.value() == PdfPreviewPage::Shown::Pages; }, 10000));
      QCOMPARE(preview->document()->pageCount(), 2);
      test::shoot(root.get(), "bill_preview_" + tag, 300);
    }
    {
      auto root = test::shownRoot(size);
      auto owner = std::make_shared<boost::json::object>(*json::parseObject(R"({"name":"Owner Ltd","tel":"03-0000"})"));
      launch(BillOwnerPage::open(root.get(), owner));
      test::shoot(root.get(), "bill_owner_" + tag, 200);
      // Each field fills the rest of its row: more than half of it, in a wide window too.
      for (const char* key : {"name", "email"}) {
        // The owner map above has no "email" key, yet its field must exist: the sheet's fields do
        // not depend on the keys present.
        auto* field = root->findChild<QWidget*>(key);
        QVERIFY(field);
        QVERIFY2(field->width() > field->parentWidget()->width() / 2, key);
      }
    }
  }

 private:
  std::unique_ptr<QTemporaryDir> m_env;
};

ZELMO_TEST_MAIN(TstBillGallery)

}  // namespace tst_bill_gallery

#include "tst_bill_gallery.moc"
