// Gallery of the report settings page, grabbed to PNG for a look by eye (build/tests/gallery):
// wide (1280x720) and narrow (600x720) in English, Japanese, Thai and Spanish, with QOR billing, categories and meters,
// the categories and water lists expanded (addresses 127.B.38.200 and up).
#include "support/test_main.h"
#include <QDir>
#include <QTemporaryDir>

#include "ZelmoPage/report_settings/report_settings_page.h"
#include "ZelmoWidget/kit/expand_switch_tile.h"
#include "ZelmoWidget/kit/lists.h"
#include "ZelmoWidget/kit/zelmo_metrics.h"
#include "settings_support.h"
#include "a11y_audit.h"
#include "text_fit_audit.h"
#include "support/gallery.h"
#include "support/test_paths.h"

namespace tst_repset_gallery {

using namespace zelmo;
using namespace zelmo::test;
using fixtures::SimulatedSite;
namespace bj = boost::json;

namespace {

bj::object parse(const char* text) { return json::parseObject(text).value_or(bj::object{}); }

}  // namespace

class TstRepsetGallery : public QObject {
  Q_OBJECT
 private Q_SLOTS:
  void initTestCase() {
    settingsSubnet() = 38;
    SettingsRig::nextAddress = 200;
    m_env = SimulatedSite::prepareProcess("repset-gallery", settingsAddress(199));
    QVERIFY(test::await(rsys().load()));
  }
  void page_data() {
    QTest::addColumn<QSize>("size");
    QTest::addColumn<QString>("language");
    addWindowLanguageRows();
  }
  void page() {
    QFETCH(QSize, size);
    QFETCH(QString, language);
    const LanguageScope words(language);
    const QString tag = (ZelmoMetrics::isWide(size.width()) ? "wide" : "narrow") + languageSuffix(language);
    SettingsRig rig;
    auto& points = rig.section("points");
    points["em1"] = parse(R"({"name":"Main meter","type":"Meter","usage":"emeter","icon":"meter"})");
    points["em2"] = parse(R"({"name":"Solar","type":"SMeter","usage":"emeter","icon":"Meter.png"})");
    points["wm1"] = parse(R"({"name":"Tap water","type":"Meter","usage":"wmeter","icon":"meter"})");
    points["wm2"] = parse(R"({"name":"Rain water","type":"Meter","usage":"wmeter","icon":"meter"})");
    rig.model()["report_settings"] = parse(
        R"({"start_month":3,"start_day":25,"categories":{"is_show_energy_categories":true,)"
        R"("is_energy_generator_enabled":true,"is_water_consumption_enabled":true,"is_recycled_water_enabled":false,)"
        R"("energy":{"100":{"is_enabled":true,"name":"Lighting","points":["em1"]},"101":{"is_enabled":false,"name":"Pumps","points":[]}},)"
        R"("energy_generator":{"name":"Gen","points":["em2"]},"water_consumption":{"points":["wm1"]},"recycled_water":{}}})");
    rig.model()["tenants"] = parse(R"({"Bakery":{"points":["ac1","sw1"]},"Bookshop 2F":{"points":["ac2"]}})");
    QVERIFY(rig.start(SimulatedSite::kAdmin, SimulatedSite::kAdminPassword, size));
    auto* page = new ReportSettingsPage;
    rig.root->setScreen(page);
    waitUntil([&] { return !page->loadsRunning(); });
    shoot(rig.root.get(), "repset_" + tag, 0);
    ZELMO_VERIFY_TEXT_FITS(rig.root);
    for (auto* tile : page->findChildren<ExpandSwitchTile*>()) tile->setExpanded(true);
    shoot(rig.root.get(), "repset_expanded_" + tag, 50);
    ZELMO_VERIFY_TEXT_FITS(rig.root);
    // Meter choices in an expanded tile span the tile, as the categories above them do.
    int lists = 0;
    for (auto* tile : page->findChildren<ExpandSwitchTile*>())
      for (auto* choices : tile->findChildren<MultiSelection*>()) {
        if (!choices->isVisible()) continue;
        ++lists;
        QVERIFY2(choices->width() >= tile->width() - 60,
                 qPrintable(
                     QStringLiteral("%1: %2 in %3").arg(tile->objectName()).arg(choices->width()).arg(tile->width())));
      }
    QVERIFY(lists > 0);
    // The tenant editor with a point outside the QOR point list, marked as not billed.
    launch(page->editTenant(QStringLiteral("Bakery")));
    waitUntil([&] { return test::visibleChild<QWidget>(rig.root.get(), "unbilled:sw1") != nullptr; });
    shoot(rig.root.get(), "repset_tenant_editor_" + tag, 300);
    ZELMO_VERIFY_TEXT_FITS(rig.root);
  }

 private:
  std::unique_ptr<QTemporaryDir> m_env;
};

ZELMO_TEST_MAIN(TstRepsetGallery)

}  // namespace tst_repset_gallery

#include "tst_repset_gallery.moc"
