// Deleting a scene from its editor against the simulator: the site loses the scene and the
// list no longer shows it; a refused delete keeps the scene and the editor and says so
// (addresses 127.B.23.100 to 199).
#include "support/test_main.h"
#include <QTemporaryDir>

#include "ZelmoLib/api/model_reads.h"
#include "ZelmoPage/scenes/modify_scene_settings.h"
#include "ZelmoPage/scenes/scene_settings_page.h"
#include "tst_interlock_rig.h"

namespace tst_scenes_delete {

using namespace zelmo;
using namespace zelmo::test;
using fixtures::SimulatedSite;
using Failure = sim::SiteModel::Failure;

// Deletes the scene "scen2" through its editor in two data rows, accepted and refused, and
// compares what the simulated site stores with what the pages show. initTestCase has to prepare
// the process and load rsys first, since each row's rig is built on them.
class TstScenesDelete : public QObject {
  Q_OBJECT
  std::unique_ptr<QTemporaryDir> m_env;
 private Q_SLOTS:
  void initTestCase() {
    m_env = SimulatedSite::prepareProcess("scenes-delete", interlockAddress(23, 100));
    QVERIFY(test::await(rsys().load()));
  }

  void deleteScene_data() {
    QTest::addColumn<bool>("refused");
    QTest::newRow("deleted") << false;
    QTest::newRow("refused") << true;
  }

  void deleteScene() {
    QFETCH(bool, refused);
    // Static, so the count goes on from row to row: the rigs get 102 and then 103.
    static int n = 102;
    InterlockRig rig(23, n++);
    QVERIFY(rig.start());
    auto* list = rig.show(new SceneSettingsPage);
    QTRY_COMPARE(list->load.value(), int(SceneSettingsPage::Load::Done));
    QVERIFY(list->listedIds().contains("scen2"));
    list->openEditor("scen2");
    auto* editor = rig.top<ModifySceneSettingsPage>();
    QVERIFY(editor);
    // Armed before the click, or the request would go through.
    if (refused) rig.site.sim().model().failOnce("delete_scene", Failure::Refuse);
    click(namedButton(editor, "delete"));
    QVERIFY(answerDialog(rig.root.get(), "delete"));
    if (refused) {
      QTRY_VERIFY(dialogShows(rig.root.get(), "set_fail"));
      QVERIFY(answerDialog(rig.root.get()));
      QVERIFY(!rig.stored("scenes", "scen2").isEmpty());
      // The same pointer shows that the refusal neither closed the editor nor opened a new one.
      QCOMPARE(rig.top<ModifySceneSettingsPage>(), editor);
      return;
    }
    QTRY_VERIFY(rig.stored("scenes", "scen2").isEmpty());
    QTRY_VERIFY(rsys().pageController.pages().empty());
    // Done may still stem from the first load, so the ids are polled too instead of being read
    // once.
    QTRY_COMPARE(list->load.value(), int(SceneSettingsPage::Load::Done));
    QTRY_VERIFY(!list->listedIds().contains("scen2"));
    QVERIFY(rig.conn->model().sceneData("scen2").empty());
  }
};

ZELMO_TEST_MAIN(TstScenesDelete)

}  // namespace tst_scenes_delete

#include "tst_scenes_delete.moc"
