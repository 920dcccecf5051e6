// Gallery of the settings pages, grabbed to PNG for a look by eye (build/tests/gallery):
// each page in a wide (1280x720) and a narrow (600x720) window against the simulated site
// (addresses 127.B.17.200 and up); the account list and the favourites also in Japanese,
// Thai and Spanish.
#include "support/test_main.h"
#include <QDir>
#include <QTemporaryDir>

#include "ZelmoPage/equipment/device_operation_page.h"
#include "ZelmoPage/equipment/point_sheet.h"
#include "ZelmoPage/settings/device_advanced_settings_page.h"
#include "ZelmoPage/settings/device_settings_page.h"
#include "ZelmoPage/settings/favourite_settings_page.h"
#include "ZelmoPage/settings/group_settings_page.h"
#include "ZelmoPage/settings/modify_user_page.h"
#include "ZelmoPage/settings/user_admin_page.h"
#include "ZelmoWidget/kit/buttons.h"
#include "ZelmoWidget/kit/expand_switch_tile.h"
#include "ZelmoWidget/kit/tab_selection.h"
#include "ZelmoWidget/kit/zelmo_metrics.h"
#include "settings_support.h"
#include "a11y_audit.h"
#include "text_fit_audit.h"
#include "support/test_paths.h"
#include "support/gallery.h"

namespace tst_settings_gallery {

using namespace zelmo;
using namespace zelmo::test;
using fixtures::SimulatedSite;

namespace {}  // namespace

namespace {
// The app bar's "+" has one look on every page: drawn in the active colour.
void plusInActiveColour(QWidget* plus) {
  QVERIFY(plus && plus->isVisible());
  const QImage img = plus->grab().toImage();
  int accent = 0, black = 0;
  for (int y = 0; y < img.height(); ++y)
    for (int x = 0; x < img.width(); ++x) {
      const QColor c = img.pixelColor(x, y);
      if (qAbs(c.red() - ZelmoColors::active.red()) + qAbs(c.green() - ZelmoColors::active.green()) +
              qAbs(c.blue() - ZelmoColors::active.blue()) <
          40)
        ++accent;
      if (c.red() + c.green() + c.blue() < 120) ++black;
    }
  QVERIFY2(accent > 10 && black == 0, qPrintable(QString("%1 %2").arg(accent).arg(black)));
}
}  // namespace

class TstSettingsGallery : public QObject {
  Q_OBJECT
 private Q_SLOTS:
  void initTestCase() {
    SettingsRig::nextAddress = 200;
    m_env = SimulatedSite::prepareProcess("settings-gallery", settingsAddress(199));
    QVERIFY(test::await(rsys().load()));
  }
  void pages_data() { test::addWindowRows(); }
  void pages() {
    QFETCH(QSize, size);
    const QString tag = ZelmoMetrics::isWide(size.width()) ? "wide" : "narrow";
    SettingsRig rig;
    // A unit that keeps no limits, for the editor's read-only rows.
    rig.section("points")["ac2"].as_object().erase("temp_limit");
    rig.section("points")["ac2"].as_object().erase("temp_limit_valid");
    QVERIFY(rig.start(SimulatedSite::kAdmin, SimulatedSite::kAdminPassword, size));

    auto* favourites = new FavouriteSettingsPage;
    rig.root->setScreen(favourites);
    shoot(rig.root.get(), "settings_favourites_" + tag);
    {
      // The app bar's "Save" has as much room on its right as on its left.
      auto* save = favourites->findChild<QAbstractButton*>("saveAction");
      QVERIFY(save && save->isVisible());
      const int word = QFontMetrics(save->font()).horizontalAdvance(save->text());
      QVERIFY2(save->width() - word - 5 <= 8, qPrintable(QString::number(save->width() - word)));
      if (tag == "narrow") {
        // Narrow: a divider, then the footer link with its whole word, centred.
        auto* line = favourites->findChild<QWidget*>("footerDivider");
        QVERIFY(line && line->isVisible());
        auto* link = favourites->findChild<ZelmoButton*>("footerLink");
        QVERIFY(link && link->isVisible());
        QVERIFY(line->mapTo(favourites, QPoint()).y() < link->mapTo(favourites, QPoint()).y());
        const int label = link->width() - 20 - 16;  // margin and padding
        QCOMPARE(QFontMetrics(link->font()).elidedText(link->text(), Qt::ElideRight, label), link->text());
        QVERIFY(qAbs(link->mapTo(favourites, link->rect().center()).x() - favourites->width() / 2) <= 12);
      }
    }

    auto* devices = new DeviceSettingsPage;
    rig.root->setScreen(devices);
    settle();
    devices->openEditor(ZelmoMetrics::isWide(size.width()) ? "v1" : "ac1");
    shoot(rig.root.get(), "settings_device_editor_" + tag);
    // Its rows stand read-only with the word saying the unit does not take them.
    devices->openEditor("ac2");
    shoot(rig.root.get(), "settings_device_editor_no_limits_" + tag);

    // Each hub is opened as the system menu opens it: with the side-menu page stack cleared.
    rsys().clearPages();
    auto* groups = new GroupSettingsPage;
    rig.root->setScreen(groups);
    QTRY_VERIFY(groups->pointListLoaded.value() && groups->groupLoad.value() == settings::LoadState::Done);
    shoot(rig.root.get(), "settings_group_list_" + tag);
    plusInActiveColour(test::visibleChild<QWidget>(groups, "addGroup"));
    groups->openEditor("grp1");
    shoot(rig.root.get(), "settings_group_editor_" + tag);
    QVERIFY(clickWhenShown(rig.root.get(), "editIcon"));
    shoot(rig.root.get(), "settings_group_icon_sheet_" + tag);

    rsys().clearPages();
    auto* users = new UserAdminPage;
    rig.root->setScreen(users);
    QTRY_VERIFY(users->accountLoad.value() == settings::LoadState::Done);
    shoot(rig.root.get(), "settings_user_list_" + tag);
    plusInActiveColour(test::visibleChild<QWidget>(users, "addAccount"));
    users->openEditor(nullptr);
    // A new account starts as "user"; "admin" is chosen.
    if (auto* editor = visibleChild<ModifyUserPage>(rig.root.get())) {
      QCOMPARE(editor->accountClass.value(), QString("user"));
      editor->permittedShown.set(boost::json::object{{"ac1", true}, {"sw1", true}});
    }
    shoot(rig.root.get(), "settings_user_editor_user_" + tag);
    if (auto* editor = visibleChild<ModifyUserPage>(rig.root.get())) editor->accountClass.set("admin");
    shoot(rig.root.get(), "settings_user_editor_admin_" + tag);

    // The point sheet of an administrator: the advanced settings beside the operation page,
    // or under their tab.
    rsys().clearPages();
    rig.root->setScreen(new QWidget);
    QVERIFY(openPointSheet(rig.root.get(), "ac1"));
    settle();
    if (auto* tabs = visibleChild<TabSelection>(rig.root.get(), "sheetTabs")) {
      shoot(rig.root.get(), "settings_point_sheet_op_" + tag);
      QTest::mouseClick(tabs->tabs().at(1), Qt::LeftButton);
    }
    if (auto* cool = rig.root->findChild<ExpandSwitchTile*>("adv:csp_limit")) cool->setExpanded(true);
    if (auto* setback = rig.root->findChild<ExpandSwitchTile*>("adv:sb_csp")) setback->setExpanded(true);
    shoot(rig.root.get(), "settings_point_sheet_advanced_" + tag);
  }

  void pagesInLanguages_data() {
    QTest::addColumn<QSize>("size");
    QTest::addColumn<QString>("language");
    addWindowLanguageRows();
  }
  // The account list and the favourites with their app-bar words, in languages with
  // longer words and other scripts: every label fits its control, every title keeps its size.
  void pagesInLanguages() {
    QFETCH(QSize, size);
    QFETCH(QString, language);
    const LanguageScope words(language);
    const QString tag = (ZelmoMetrics::isWide(size.width()) ? "wide" : "narrow") + languageSuffix(language);
    SettingsRig rig;
    QVERIFY(rig.start(SimulatedSite::kAdmin, SimulatedSite::kAdminPassword, size));
    auto* users = new UserAdminPage;
    rig.root->setScreen(users);
    QTRY_VERIFY(users->accountLoad.value() == settings::LoadState::Done);
    shoot(rig.root.get(), "settings_user_list_" + tag);
    ZELMO_VERIFY_TEXT_FITS(rig.root);
    auto* favourites = new FavouriteSettingsPage;
    rig.root->setScreen(favourites);
    shoot(rig.root.get(), "settings_favourites_" + tag);
    ZELMO_VERIFY_TEXT_FITS(rig.root);
  }

 private:
  std::unique_ptr<QTemporaryDir> m_env;
};

ZELMO_TEST_MAIN(TstSettingsGallery)

}  // namespace tst_settings_gallery

#include "tst_settings_gallery.moc"
