// Gallery of the scene pages and action editors, grabbed to PNG for a look by eye
// (build/tests/gallery), wide and narrow (addresses 127.B.16.200 to 127.B.16.219).
#include "support/test_main.h"
#include <QDir>
#include <QTest>

#include "ZelmoPage/scenes/modify_scene_settings.h"
#include "ZelmoPage/scenes/scene_settings_page.h"
#include "ZelmoWidget/kit/buttons.h"
#include "ZelmoWidget/kit/expand_switch_tile.h"
#include "ZelmoWidget/kit/zelmo_metrics.h"
#include "ZelmoWidget/scenes/operation_screen.h"
#include "ZelmoWidget/scenes/operation_screen_2.h"
#include "frame_support.h"
#include "scenes_rig.h"
#include "a11y_audit.h"
#include "support/test_paths.h"

namespace tst_scenes_gallery {

using namespace zelmo;
using namespace zelmo::test;

// The shots follow the page stack: scene list, then an editor, then its action sheet, each saved
// before the accessibility audit runs on the same state. The editor widgets are also shot alone,
// outside the pages. m_env belongs to the class so that the temporary directory outlasts the test
// methods.
class TstScenesGallery : public QObject {
  Q_OBJECT
  std::unique_ptr<QTemporaryDir> m_env;
 private slots:
  void initTestCase() { m_env = prepareScenesProcess("scenes-gallery", 200); }
  void pages_data() {
    QTest::addColumn<int>("width");
    QTest::newRow("wide") << 1280;
    QTest::newRow("narrow") << 600;
  }
  void pages() {
    QFETCH(int, width);
    // Static, because the method runs once per data row: the wide row takes 202 and the narrow one
    // 203, clear of 200 in initTestCase and 210 in editors.
    static int n = 202;
    ScenesRig rig(n++);
    QVERIFY(rig.loggedIn);
    // Taken from the layout rule, not from the row's name. Both widths falling on one side of the
    // rule would make the second row overwrite the first one's pictures.
    const QString tag = ZelmoMetrics::isWide(width) ? "wide" : "narrow";
    auto root = shownRoot({width, 720});
    auto* list = new SceneSettingsPage;
    root->navigator()->pushRoute(list);
    settle();
    QTRY_COMPARE(list->load.value(), int(SceneSettingsPage::Load::Done));
    settle();
    QVERIFY(root->grab().toImage().save(zelmo::test::galleryDir() + "/scenes_list_" + tag + ".png"));
    ZELMO_VERIFY_ACCESSIBLE(root);
    list->openEditor("scen1");
    QTest::qWait(100);
    settle();
    QVERIFY(root->grab().toImage().save(zelmo::test::galleryDir() + "/scenes_editor_" + tag + ".png"));
    ZELMO_VERIFY_ACCESSIBLE(root);
    auto* editor = qobject_cast<ModifySceneSettingsPage*>(rsys().pageController.pages().back().data());
    QVERIFY(editor);
    // The icon panel carries the round 40-pixel pencil of the other editors; "Delete" is the
    // editors' 200-pixel button, centred.
    auto* pencil = editor->findChild<QWidget*>("editIcon");
    QVERIFY(pencil && pencil->isVisible());
    QCOMPARE(pencil->size(), QSize(40, 40));
    auto* del = editor->findChild<ZelmoButton*>("delete");
    QVERIFY(del && del->isVisible());
    QCOMPARE(del->width(), 220);  // a 200-pixel face in its margin
    // The tolerance absorbs integer rounding: the centre of a 220-pixel rectangle is x 109, not
    // 110.
    QVERIFY(qAbs(del->mapTo(editor, del->rect().center()).x() - editor->width() / 2) <= 2);
    editor->openEditSheet("sw1");
    QTest::qWait(100);
    settle();
    QVERIFY(root->grab().toImage().save(zelmo::test::galleryDir() + "/scenes_action_sheet_" + tag + ".png"));
    ZELMO_VERIFY_ACCESSIBLE(root);
    // "Done" spans three quarters of the window.
    auto* done = root->navigator()->top()->findChild<QWidget*>("done");
    QVERIFY(done && done->isVisible());
    // The 20 is the button's margin, as with "delete" above. At 1280 the face should be 960, so
    // widths 978 to 982 pass; at 600 it should be 450, so 468 to 472 pass.
    QVERIFY2(qAbs(done->width() - 20 - width * 3 / 4) <= 2, qPrintable(QString::number(done->width())));
    // The page controller is reached through rsys(), not held by this root, so its pages are
    // cleared while the root and the rig still exist.
    rsys().clearPages();
    settle();
  }
  void editors() {
    ScenesRig rig(210);
    QVERIFY(rig.loggedIn);
    // The layout gives the editor to the window on the stack, so the bare "new" in the calls below
    // is freed when the lambda ends.
    auto shoot = [](QWidget* editor, const QString& name) {
      QWidget window;
      auto* l = new QVBoxLayout(&window);
      l->addWidget(editor);
      window.resize(600, 900);
      window.show();
      settle();
      // Opened only after the window is shown and settled, so that the picture and the audit cover
      // the controls inside the tiles too.
      for (auto* t : editor->findChildren<ExpandSwitchTile*>()) t->setExpanded(true);
      QTest::qWait(50);
      settle();
      QVERIFY(window.grab().toImage().save(zelmo::test::galleryDir() + "/scenes_" + name + ".png"));
      ZELMO_VERIFY_ACCESSIBLE(window);
    };
    // The values mix a word, a number, the text "--" and a flag, so one shot covers several kinds
    // of stored value.
    shoot(new OperationScreen(rsys().current(), "ac1",
                              jsonObject(R"({"stat":"on","sp":26.5,"sb_csp":"--","rop_proh":true})")),
          "single_ac");
    shoot(new OperationScreen2(rsys().current(), {"hrv1", "ac1"}, 1, jsonObject(R"({"stat":"on","vmode":"HX"})")),
          "list_group");
    shoot(new OperationScreen2(rsys().current(), {"intl1"}, 4, {}), "list_interlock");
  }
};

ZELMO_TEST_MAIN(TstScenesGallery)

}  // namespace tst_scenes_gallery

#include "tst_scenes_gallery.moc"
