// Gallery of "what runs and why", grabbed to PNG for a look by eye (build/tests/gallery): the
// units of every run state with what set them, in a wide (1280x720) and a narrow (600x720)
// window, in English, Japanese, Thai and Spanish; a filtered list; the view of a history read
// that was refused (addresses 127.B.237.60 and up).
#include "support/test_main.h"
#include <QTest>

#include "ZelmoLib/status/unit_activity.h"
#include "ZelmoPage/equipment/unit_activity_page.h"
#include "ZelmoPage/global_access.h"
#include "ZelmoWidget/kit/entry_list.h"
#include "ZelmoWidget/kit/tab_selection.h"
#include "ZelmoWidget/kit/zelmo_metrics.h"
#include "a11y_audit.h"
#include "frame_support.h"
#include "root_view.h"
#include "support/gallery.h"
#include "support/test_support.h"
#include "text_fit_audit.h"
#include "unit_activity_rig.h"

namespace tst_unit_activity_gallery {

using namespace zelmo;
namespace bj = boost::json;

namespace {
int g_next = 60;
}  // namespace

class TstUnitActivityGallery : public QObject {
  Q_OBJECT
 private Q_SLOTS:
  void initTestCase() {
    m_env = fixtures::prepareScriptedProcess("unit-activity-gallery", test::unitActivityLoopback(78),
                                             test::unitActivityLoopback(79));
  }
  void view_data() {
    QTest::addColumn<QSize>("size");
    QTest::addColumn<QString>("language");
    test::addWindowLanguageRows();
  }
  void view() {
    QFETCH(QSize, size);
    QFETCH(QString, language);
    const test::LanguageScope words(language);
    const QString tag = (ZelmoMetrics::isWide(size.width()) ? "wide" : "narrow") + test::languageSuffix(language);
    test::UnitActivityRig rig(test::unitActivityLoopback(g_next++), size);
    QVERIFY(rig.loggedIn);
    auto* page = new UnitActivityPage;
    rig.root->setScreen(page);
    QTRY_VERIFY(page->activity()->causesReadAt().isValid());
    test::shoot(rig.root.get(), "unit_activity_" + tag);
    ZELMO_VERIFY_TEXT_FITS(rig.root.get());
    if (language != QLatin1String("EN")) return;
    // The units that cool, the first of them current as the keyboard leaves it.
    QTest::mouseClick(page->findChild<TabSelection*>("runFilter")->tabs()[2], Qt::LeftButton);
    test::settle();
    page->list()->focusRow(0);
    test::shoot(rig.root.get(), "unit_activity_cooling_" + tag);
  }
  void readRefused_data() { test::addWindowRows(); }
  void readRefused() {
    QFETCH(QSize, size);
    const QString tag = ZelmoMetrics::isWide(size.width()) ? "wide" : "narrow";
    test::UnitActivityRig rig(test::unitActivityLoopback(g_next++), size);
    QVERIFY(rig.loggedIn);
    rig.answer("data", "get_history", bj::object{{"result", "NG"}});
    auto* page = new UnitActivityPage;
    rig.root->setScreen(page);
    QTRY_COMPARE(page->historyNote(), rsys().getWord("run_history_failed"));
    test::shoot(rig.root.get(), "unit_activity_read_failed_" + tag);
  }

 private:
  std::unique_ptr<QTemporaryDir> m_env;
};

ZELMO_TEST_MAIN(TstUnitActivityGallery)

}  // namespace tst_unit_activity_gallery

#include "tst_unit_activity_gallery.moc"
