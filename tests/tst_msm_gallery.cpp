// Gallery of the multi-site manager's pages, grabbed to PNG for a look by eye
// (build/tests/gallery): the overview in the manager's main page (°C and °F), both tabs of
// the settings page, the site editor (add before and after the scan, edit) and the region
// editor, each in a wide (1280x720) and a narrow (600x720) window (addresses 127.B.33.N).
#include "support/test_main.h"
#include <QDir>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>

#include "a11y_audit.h"
#include "ZelmoLib/link/qrc_file_reader.h"
#include "ZelmoLib/settings/app_paths.h"
#include "ZelmoPage/msm/modify_msm_region_settings_page.h"
#include "ZelmoPage/msm/modify_msm_site_settings_page.h"
#include "ZelmoPage/msm/msm_settings_page.h"
#include "ZelmoPage/shell/main_page.h"
#include "ZelmoWidget/kit/buttons.h"
#include "ZelmoWidget/kit/lists.h"
#include "ZelmoWidget/kit/tab_selection.h"
#include "ZelmoWidget/kit/zelmo_metrics.h"
#include "settings_support.h"
#include "tst_msm_rig.h"
#include "support/test_paths.h"
#include "support/gallery.h"

namespace tst_msm_gallery {

using namespace zelmo;
using namespace zelmo::test;
using fixtures::SimulatedSite;
using settings::LoadState;

namespace {

constexpr int kNet = 33;

// The fill of a command button, read beside its centred label.
QColor buttonFill(QWidget* button) {
  const QImage shot = button->grab().toImage();
  return shot.pixelColor(shot.width() / 6, shot.height() / 2);
}

}  // namespace

class TstMsmGallery : public QObject {
  Q_OBJECT
 private Q_SLOTS:
  void initTestCase() {
    m_env = SimulatedSite::prepareProcess("msm-gallery", MsmRig::address(kNet, 1));
    QVERIFY(test::await(rsys().load()));
  }
  void pages_data() { test::addWindowRows(); }
  void pages() {
    QFETCH(QSize, size);
    const QString tag = ZelmoMetrics::isWide(size.width()) ? "wide" : "narrow";
    MsmRig rig(kNet);
    QVERIFY(rig.start(SimulatedSite::kAdmin, SimulatedSite::kAdminPassword, size));

    for (const char* unit : {"C", "F"}) {
      test::await(rsys().setTempUnit(QString::fromLatin1(unit)));
      auto* main = new MainPage(boost::json::object{});
      rig.root->setScreen(main);
      settle();
      QTest::qWait(200);
      shoot(rig.root.get(), QStringLiteral("msm_overview_%1_").arg(QLatin1String(unit)).toLower() + tag);
      // The list opens at its top: the first region is shown whole.
      auto* scroll = main->findChild<QScrollArea*>("msmScroll");
      QVERIFY(scroll);
      QCOMPARE(scroll->verticalScrollBar()->value(), 0);
      // The site with an error and an alert, found by the search.
      main->appliedSearchText().set(QStringLiteral("riverside"));
      shoot(rig.root.get(), QStringLiteral("msm_overview_search_%1_").arg(QLatin1String(unit)).toLower() + tag);
    }
    test::await(rsys().setTempUnit(QStringLiteral("C")));

    auto* page = new MSMSettingsPage;
    rig.root->setScreen(page);
    loadEnded(page->loadState());
    shoot(rig.root.get(), "msm_settings_sites_" + tag);

    // The site editor: add before and after the scan.
    QDir().mkpath(paths::downloadsDir());
    QFile qrc(QDir(paths::downloadsDir()).filePath("annex.qrc"));
    QVERIFY(qrc.open(QIODevice::WriteOnly));
    qrc.write(sim::area_msm::spareControllerQrc(sim::area_msm::managerSite()));
    qrc.close();
    QVERIFY(clickNamed(page, "msmAdd"));
    auto* add = waitForChild<ModifyMSMSiteSettingsPage>(rig.root.get());
    QVERIFY(add);
    shoot(rig.root.get(), "msm_site_add_" + tag);
    QrcFileReader reader;
    add->scanResult.set(test::await(reader.getRecentlyScanned()));
    shoot(rig.root.get(), "msm_site_add_scanned_" + tag);
    Navigator::pop(add);
    settle();

    QVERIFY(clickWhenShown(page, "siteRow:s1"));
    auto* edit = waitForChild<ModifyMSMSiteSettingsPage>(rig.root.get());
    QVERIFY(edit);
    QTest::qWait(200);
    shoot(rig.root.get(), "msm_site_edit_" + tag);
    auto* siteSave = edit->findChild<ZelmoButton*>("save");
    QVERIFY(siteSave);
    QCOMPARE(buttonFill(siteSave), ZelmoColors::active);
    Navigator::pop(edit);
    settle();

    auto* tabs = page->findChild<TabSelection*>("msmTabs");
    QTest::mouseClick(tabs->tabs()[1], Qt::LeftButton);
    settle();
    loadEnded(page->loadState());
    shoot(rig.root.get(), "msm_settings_regions_" + tag);
    auto* regions = waitForChild<ArrangeableList2>(page, "msmRegionList");
    QVERIFY(regions);
    QTest::mouseClick(regions->view()->viewport(), Qt::LeftButton, {}, regions->view()->rowRect(0).center());
    auto* region = waitForChild<ModifyMSMRegionSettingsPage>(rig.root.get());
    QVERIFY(region);
    shoot(rig.root.get(), "msm_region_edit_" + tag);
    // The editors' "Save" has the look of every editor's confirming button.
    auto* regionSave = region->findChild<ZelmoButton*>("save");
    QVERIFY(regionSave);
    QCOMPARE(buttonFill(regionSave), ZelmoColors::active);
    QVERIFY(clickNamed(region, "chooseSites"));
    QVERIFY(waitForChild<MultiSelection>(rig.root.get(), "siteChoice"));
    shoot(rig.root.get(), "msm_region_choice_" + tag);
  }

 private:
  std::unique_ptr<QTemporaryDir> m_env;
};

ZELMO_TEST_MAIN(TstMsmGallery)

}  // namespace tst_msm_gallery

#include "tst_msm_gallery.moc"
