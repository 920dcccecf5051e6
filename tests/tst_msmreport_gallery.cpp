// Gallery of the multi-site error report and its mailing settings, grabbed to PNG for a look
// by eye (build/tests/gallery): the report before a load, with its tables and the unread
// sites, after a load that stopped, and the mailing settings, each wide (1280x720) and
// narrow (600x720) (addresses 127.B.40.N).
#include "support/test_main.h"
#include <QDir>
#include <QTemporaryDir>

#include "ZelmoLib/timing.h"
#include "ZelmoPage/msm_report/msm_report_settings_page.h"
#include "ZelmoWidget/kit/tab_selection.h"
#include "ZelmoWidget/kit/zelmo_metrics.h"
#include "settings_support.h"
#include "support/test_paths.h"
#include "support/timing_scope.h"
#include "support/gallery.h"
#include "tst_msmreport_support.h"
#include "a11y_audit.h"

namespace tst_msmreport_gallery {

using namespace zelmo;
using namespace zelmo::test;
using fixtures::SimulatedSite;
using settings::LoadState;

namespace {

constexpr int kNet = 40;

}  // namespace

class TstMsmReportGallery : public QObject {
  Q_OBJECT
 private Q_SLOTS:
  void initTestCase() {
    m_env = SimulatedSite::prepareProcess("msmreport-gallery", MsmRig::address(kNet, 1));
    QVERIFY(test::await(rsys().load()));
    displayLocale().language = QStringLiteral("EN");
  }
  void pages_data() { test::addWindowRows(); }
  void pages() {
    QFETCH(QSize, size);
    const QString tag = ZelmoMetrics::isWide(size.width()) ? "wide" : "narrow";
    ReportRig rig(kNet, true);
    rig.controller("02:00:00:5a:20:07")["err_mode"] = "";
    rig.manager()["rep_setting"] = boost::json::object{
        {"report_day", 10}, {"mail_addr", boost::json::array{"facilities@site.test", "night-desk@site.test"}}};
    QVERIFY(rig.open(SimulatedSite::kAdmin, SimulatedSite::kAdminPassword, size));
    shoot(rig.root.get(), "msmreport_empty_" + tag);
    rig.refresh();
    shoot(rig.root.get(), "msmreport_day_" + tag);
    auto* tabs = rig.page()->findChild<TabSelection*>("msmReportTabs");
    QTest::mouseClick(tabs->tabs()[1], Qt::LeftButton);
    settle();
    rig.refresh();
    shoot(rig.root.get(), "msmreport_month_" + tag);

    QVERIFY(clickNamed(rig.page(), "msmReportEdit"));
    MsmReportSettingsPage* page = nullptr;
    waitUntil([&] { return (page = visibleChild<MsmReportSettingsPage>(rig.root.get())) != nullptr; });
    QVERIFY(page);
    waitUntil([&] { return page->loadState().value() != LoadState::Loading; });
    shoot(rig.root.get(), "msmreport_settings_" + tag);
    QVERIFY(clickNamed(page, "backButton"));
    settle();

    // A site that never answers stops the load.
    rig.controller("02:00:00:5a:20:07")["err_mode"] = "silent";
    {
      // Short only for the load that waits on the silent site.
      test::TimingScope shorter;
      shorter->replyTimeout = std::chrono::seconds(1);
      rig.refresh();
    }
    shoot(rig.root.get(), "msmreport_stopped_" + tag);
  }

 private:
  std::unique_ptr<QTemporaryDir> m_env;
};

ZELMO_TEST_MAIN(TstMsmReportGallery)

}  // namespace tst_msmreport_gallery

#include "tst_msmreport_gallery.moc"
