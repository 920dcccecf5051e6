// Gallery of the report menu (in English, Japanese, Thai and Spanish) and both reports in every
// period, wide and narrow, against the simulated demo site on 127.B.31.N, grabbed to PNG
// under build/tests/gallery.
#include "support/test_main.h"
#include <QAbstractButton>
#include <QDir>
#include <QTest>

#include "ZelmoLib/connection/zelmo_controller.h"
#include "ZelmoPage/global_access.h"
#include "ZelmoPage/billing/pdf_preview_page.h"
#include "ZelmoPage/reports/error_report_page.h"
#include "ZelmoPage/reports/op_report_page.h"
#include "ZelmoPage/reports/report_page.h"
#include "ZelmoWidget/kit/buttons.h"
#include "ZelmoWidget/kit/tab_selection.h"
#include "ZelmoWidget/kit/zelmo_metrics.h"
#include "fixtures/simulated_session.h"
#include "frame_support.h"
#include "root_view.h"
#include "support/loopback.h"
#include "support/gallery.h"
#include "support/test_paths.h"
#include "support/test_support.h"
#include "a11y_audit.h"
#include "text_fit_audit.h"

namespace tst_reports_gallery {

using namespace zelmo;
using namespace zelmo::test;
using fixtures::SimulatedSite;

namespace {
QHostAddress address(int n) { return zelmo::test::loopbackAddress(31, n); }
}  // namespace

class TstReportsGallery : public QObject {
  Q_OBJECT
 private Q_SLOTS:
  void initTestCase();
  void pages_data();
  void pages();

 private:
  std::unique_ptr<QTemporaryDir> m_env;
  std::unique_ptr<fixtures::SimulatedSession> m_session;
};

void TstReportsGallery::initTestCase() {
  m_env = SimulatedSite::prepareProcess(QStringLiteral("reports-gallery"), address(1));
  QVERIFY(await(rsys().load()));
  // The report points and their figures are this test's own, added to the demo site.
  auto content = SimulatedSite::demoSiteWith(zelmo::test::reportsSiteFile());
  QVERIFY(content);
  m_session = std::make_unique<fixtures::SimulatedSession>(address(2), std::move(content));
  QVERIFY(m_session->logIn());
}

void TstReportsGallery::pages_data() {
  QTest::addColumn<QString>("page");  // "menu", "op", "err"
  QTest::addColumn<int>("period");
  QTest::addColumn<int>("width");
  QTest::addColumn<QString>("language");
  for (int width : {1280, 600}) {
    const QString w = ZelmoMetrics::isWide(width) ? QStringLiteral("wide") : QStringLiteral("narrow");
    // The menu in every language the galleries shoot.
    for (const QString& lang : galleryLanguages())
      QTest::newRow(qPrintable("menu_" + w + languageSuffix(lang))) << "menu" << 0 << width << lang;
    const QString en = QStringLiteral("EN");
    QTest::newRow(qPrintable("op_preview_" + w)) << "op_preview" << 1 << width << en;
    QTest::newRow(qPrintable("err_preview_" + w)) << "err_preview" << 1 << width << en;
    for (int p = 0; p < 4; ++p)
      QTest::newRow(qPrintable(QStringLiteral("op_%1_%2").arg(p).arg(w))) << "op" << p << width << en;
    for (int p = 0; p < 2; ++p)
      QTest::newRow(qPrintable(QStringLiteral("err_%1_%2").arg(p).arg(w))) << "err" << p << width << en;
  }
}

void TstReportsGallery::pages() {
  QFETCH(QString, page);
  QFETCH(int, period);
  QFETCH(int, width);
  QFETCH(QString, language);
  const LanguageScope words(language);
  auto root = shownRoot({width, 720});
  auto* menu = new ReportPage;
  root->setScreen(menu);
  settle();
  if (page != QLatin1String("menu")) {
    launch(
        menu->open(page.startsWith(QLatin1String("op")) ? QStringLiteral("op_report") : QStringLiteral("err_report")));
    QVERIFY(waitUntil([] { return qobject_cast<ReportPeriodPage*>(rsys().pageProvider().value().data()); }));
    auto* report = qobject_cast<ReportPeriodPage*>(rsys().pageProvider().value().data());
    // Chosen as a user does, on the tab, once the page shows it.
    auto* tabs = waitForChild<TabSelection>(report, QStringLiteral("periodTabs"));
    QVERIFY(tabs);
    QAbstractButton* tab = tabs->tabs().at(static_cast<std::size_t>(period));
    QTest::mouseClick(tab, Qt::LeftButton, {}, tab->rect().center());
    QCOMPARE(report->periodIndex.value(), period);
    QTest::qWait(50);
    QVERIFY(waitUntil([&] { return report->state.value() != ReportPeriodPage::State::Loading; }));
    QTest::qWait(100);
    if (page.endsWith(QLatin1String("_preview"))) {
      // Printed as a user does: the print button, then the preview's pages.
      auto* print = report->findChild<QAbstractButton*>(QStringLiteral("printReport"));
      QTest::mouseClick(print, Qt::LeftButton, {}, print->rect().center());
      QTRY_VERIFY(qobject_cast<PdfPreviewPage*>(rsys().pageProvider().value().data()));
      auto* preview = qobject_cast<PdfPreviewPage*>(rsys().pageProvider().value().data());
      QTRY_VERIFY_WITH_TIMEOUT(preview->shown.value() == PdfPreviewPage::Shown::Pages, 20000);
      QTest::qWait(300);
    }
  }
  shoot(root.get(), "reports_" + QString::fromLatin1(QTest::currentDataTag()), 0);
  if (page == QLatin1String("menu")) {
    ZELMO_VERIFY_TEXT_FITS(root);
    // Beside its pane the menu is as wide as its longest entry's word on one line.
    if (ZelmoMetrics::isWide(width))
      for (auto* entry : root->findChildren<ZelmoTextButton*>())
        if (entry->objectName().startsWith(QLatin1String("entry:")))
          QVERIFY2(entry->shownLines().size() == 1, qPrintable(entry->shownLines().join(QLatin1Char('|'))));
  }
  rsys().clearPages();
  root.reset();
  settle();
}

ZELMO_TEST_MAIN(TstReportsGallery)

}  // namespace tst_reports_gallery

#include "tst_reports_gallery.moc"
