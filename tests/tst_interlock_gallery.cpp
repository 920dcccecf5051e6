// Gallery of the interlock, emergency-stop and changeover pages and sheets, grabbed to PNG
// for a look by eye (build/tests/gallery), wide and narrow (addresses 127.B.23.1 to 99).
#include "support/test_main.h"
#include <QDir>
#include <QTemporaryDir>

#include "ZelmoPage/interlock/changeover_page.h"
#include "ZelmoWidget/kit/buttons.h"
#include "ZelmoWidget/kit/zelmo_metrics.h"
#include "ZelmoPage/interlock/emergency_stop_page.h"
#include "ZelmoPage/interlock/interlock_page.h"
#include "ZelmoPage/interlock/modify_interlock_action_page.h"
#include "ZelmoPage/interlock/modify_interlock_condition_page.h"
#include "tst_interlock_rig.h"
#include "a11y_audit.h"
#include "support/test_paths.h"
#include "support/gallery.h"

namespace tst_interlock_gallery {

using namespace zelmo;
using namespace zelmo::test;
using fixtures::SimulatedSite;
namespace bj = boost::json;

namespace {

// Last part of the address for the next rig. It starts at 2 because initTestCase takes 1, and
// pages() uses five per row: 2 to 6 for the first row, 7 to 11 for the second.
int g_next = 2;

}  // namespace

// "Delete" of a program editor: the editors' 200-pixel button, centred under the page.
void deleteLikeTheOtherEditors(QWidget* editor) {
  // Shared by the interlock and emergency-stop editors. A failed check returns from this helper,
  // not from its caller, so the caller's later lines still run.
  auto* del = editor->findChild<ZelmoButton*>("delete");
  QVERIFY(del && del->isVisible());
  QCOMPARE(del->width(), 220);  // a 200-pixel face in its margin
  // The button's middle is mapped into the editor's coordinates and held against half the editor's
  // width; the 2 pixels leave room for integer rounding.
  QVERIFY(qAbs(del->mapTo(editor, del->rect().center()).x() - editor->width() / 2) <= 2);
}

class TstInterlockGallery : public QObject {
  Q_OBJECT
  std::unique_ptr<QTemporaryDir> m_env;
 private Q_SLOTS:
  void initTestCase() {
    // The directory object is kept in the member, so the files of the process stay until the test
    // object goes.
    m_env = SimulatedSite::prepareProcess("interlock-gallery", interlockAddress(23, 1));
    QVERIFY(test::await(rsys().load()));
  }
  void pages_data() {
    QTest::addColumn<int>("width");
    QTest::newRow("wide") << 1280;
    QTest::newRow("narrow") << 600;
  }

  // Five blocks, each with a rig of its own, so what one block writes into its simulated site does
  // not show in the next one's pictures.
  void pages() {
    QFETCH(int, width);
    // The file names take their tag from the metrics, not from the row's name, so a picture is
    // labelled by the layout the widgets go by.
    const QString tag = ZelmoMetrics::isWide(width) ? "wide" : "narrow";
    {
      InterlockRig rig(23, g_next++);
      QVERIFY(rig.start({width, 720}));
      // A program with conditions of several kinds and actions on each kind of target.
      auto& il1 = rig.section("interlock")["program"].as_object()["il1"].as_object();
      // A number held as text: two of the four conditions set below have to hold. The program is
      // changed before the page is shown, so the page's first read already brings it.
      il1["exec_condition"] = "2";
      il1["duration"] = 10;
      il1["condition"] = json::parse(std::string_view(R"([
        {"mp":"al1","type":"alert","condition":"=","value":{"fix":true}},
        {"mp":"v1","type":"value","condition":">","value":{"fix":30}},
        {"mp":"ac1","type":"rt","condition":"<","value":{"mp":"ac2","ofset":1.5}},
        {"mp":"ac3","type":"mode","condition":"!=","value":{"fix":"H"}}])"))
                             .value();
      il1["action"] = json::parse(std::string_view(R"([["ac1",{"stat":"on","sp":22.5,"mode":"C","fanstep":"H"}],
        ["rgb1",{"rgbw":33023}],["sched9",{"enable":true}],["grp1",{"stat":"off","sb_csp":"--"}],["scen1",{"exec":true}],
        ["il1",{"enable":false}],["lk2",{"lock":"close"}]])"))
                          .value();
      auto* list = rig.show(new InterlockPage);
      QTRY_COMPARE(list->load.value(), int(ProgramListPage::Load::Done));
      shoot(rig.root.get(), "interlock_list_" + tag, 400);
      // A re-read refused: the programs read before, marked.
      rig.site.sim().model().failOnce("get_program", sim::SiteModel::Failure::Refuse);
      list->listRefresh.bump();
      QTRY_VERIFY(list->reReadFailed.value());
      shoot(rig.root.get(), "interlock_list_reread_failed_" + tag, 400);
      list->listRefresh.bump();
      QTRY_VERIFY(!list->reReadFailed.value());
      QTRY_COMPARE(list->load.value(), int(ProgramListPage::Load::Done));
      list->openEditor("il1");
      auto* editor = rig.top<ModifyInterlockPage>();
      QVERIFY(editor);
      shoot(rig.root.get(), "interlock_editor_" + tag, 400);
      deleteLikeTheOtherEditors(editor);
      // The narrow layout keeps the actions on tab 1, so they need a picture of their own there.
      if (!ZelmoMetrics::isWide(width)) {
        editor->tab.set(1);
        shoot(rig.root.get(), "interlock_editor_actions_" + tag, 400);
      }
      // Index 2, counted from 0, is the "rt" condition of ac1, which is compared with ac2 plus
      // 1.5.
      editor->openConditionSheet(2);
      shoot(rig.root.get(), "interlock_condition_sheet_" + tag, 400);
      rsys().popPage();
      settle();
    }
    {
      InterlockRig rig(23, g_next++);
      QVERIFY(rig.start({width, 720}));
      auto* list = rig.show(new InterlockPage);
      QTRY_COMPARE(list->load.value(), int(ProgramListPage::Load::Done));
      list->openEditor("il1");
      auto* editor = rig.top<ModifyInterlockPage>();
      QVERIFY(editor);
      // An empty id opens the sheet for a new action, so its target still has to be picked, which
      // the line setting `selected` does.
      editor->openActionSheet(QString());
      auto* action = qobject_cast<ModifyInterlockActionPage*>(rig.root->findChild<ModifyInterlockActionPage*>());
      QVERIFY(action);
      action->selected.set("ac1");
      shoot(rig.root.get(), "interlock_action_sheet_" + tag, 400);
    }
    {
      InterlockRig rig(23, g_next++);
      QVERIFY(rig.start({width, 720}));
      auto* list = rig.show(new EmergencyStopPage);
      QTRY_COMPARE(list->load.value(), int(ProgramListPage::Load::Done));
      // Load::Done speaks for the programs; the point list is waited for by itself because the
      // editor draws its choices from it.
      QTRY_VERIFY(!list->pointList.empty());
      shoot(rig.root.get(), "interlock_em_stop_list_" + tag, 400);
      list->openEditor("es1");
      QVERIFY(rig.top<ModifyEmergencyStopPage>());
      shoot(rig.root.get(), "interlock_em_stop_editor_" + tag, 400);
      deleteLikeTheOtherEditors(rig.top<ModifyEmergencyStopPage>());
    }
    {
      // Stored targets the editor does not offer, listed to be kept or removed.
      InterlockRig rig(23, g_next++);
      QVERIFY(rig.start({width, 720}));
      // ac1 and ac2 are ordinary targets; hrv1 and gone9 are the two the editor lists apart.
      rig.section("em_stop")["es1"].as_object()["target"] = bj::array{"ac1", "ac2", "hrv1", "gone9"};
      auto* list = rig.show(new EmergencyStopPage);
      QTRY_COMPARE(list->load.value(), int(ProgramListPage::Load::Done));
      QTRY_VERIFY(!list->pointList.empty());
      list->openEditor("es1");
      QVERIFY(rig.top<ModifyEmergencyStopPage>());
      shoot(rig.root.get(), "interlock_em_stop_hidden_targets_" + tag, 400);
    }
    {
      InterlockRig rig(23, g_next++);
      // Point data is set before start(), while the program's mode below is changed after it and
      // reaches the page with its own read.
      rig.section("points")["ac3"].as_object()["ch_master"] = true;
      QVERIFY(rig.start({width, 720}));
      rig.section("changeover")["co1"].as_object()["mode"] = "vote";
      auto* list = rig.show(new AutomaticChangeoverPage);
      QTRY_COMPARE(list->load.value(), int(ProgramListPage::Load::Done));
      list->openEditor("co1");
      auto* editor = rig.top<ModifyChangeoverPage>();
      QVERIFY(editor);
      shoot(rig.root.get(), "interlock_changeover_vote_" + tag, 400);
      // Set on the open editor and not saved, so both mode pictures come from the same program.
      editor->mode.set("fix");
      shoot(rig.root.get(), "interlock_changeover_fix_" + tag, 400);
      editor->openMemberSheet();
      shoot(rig.root.get(), "interlock_changeover_members_" + tag, 400);
    }
  }
};

ZELMO_TEST_MAIN(TstInterlockGallery)

}  // namespace tst_interlock_gallery

#include "tst_interlock_gallery.moc"
