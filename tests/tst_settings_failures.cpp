// The settings pages when the controller does not answer or refuses a re-read: saves and
// deletes of groups and accounts that time out close the waiting screen, say that the
// change may have been made, and leave the site and the editor as they were; a failed re-read of the groups keeps the
// lists held before (addresses 127.B.21.N).
#include "support/test_main.h"
#include <QLineEdit>
#include <QTemporaryDir>

#include "ZelmoLib/api/model_reads.h"
#include "ZelmoLib/timing.h"
#include "ZelmoPage/settings/group_settings_page.h"
#include "ZelmoPage/settings/modify_group_settings_page.h"
#include "ZelmoPage/settings/modify_user_page.h"
#include "ZelmoPage/settings/user_admin_page.h"
#include "ZelmoWidget/kit/entry_list.h"
#include "ZelmoWidget/kit/text_input.h"
#include "settings_support.h"
#include "support/timing_scope.h"

namespace tst_settings_failures {

using namespace zelmo;
using namespace std::chrono_literals;
using namespace zelmo::test;
using fixtures::SimulatedSite;
using Failure = sim::SiteModel::Failure;
namespace bj = boost::json;

namespace {

GroupSettingsPage* groupList(SettingsRig& rig) {
  auto* list = new GroupSettingsPage;
  rig.root->setScreen(list);
  const bool shown = waitUntil([list] {
    return list->pointListLoaded.value() && list->groupLoad.value() == settings::LoadState::Done &&
           entryRow(list, "groupRows", "grp1") >= 0;
  });
  return shown ? list : nullptr;
}

UserAdminPage* userList(SettingsRig& rig) {
  auto* list = new UserAdminPage;
  rig.root->setScreen(list);
  const bool shown = waitUntil([list] {
    return list->accountLoad.value() == settings::LoadState::Done && visibleChild<QWidget>(list, "account:User");
  });
  return shown ? list : nullptr;
}

QStringList shownGroups(QWidget* list) {
  auto* rows = visibleChild<EntryList>(list, "groupRows");
  QStringList out = rows ? rows->keys() : QStringList();
  out.sort();
  return out;
}

}  // namespace

class TstSettingsFailures : public QObject {
  Q_OBJECT
 private Q_SLOTS:
  void initTestCase();
  void cleanup() { settle(); }

  void groupChangeTimesOut_data();
  void groupChangeTimesOut();
  void accountChangeTimesOut_data();
  void accountChangeTimesOut();
  void failedGroupReReadKeepsLists_data();
  void failedGroupReReadKeepsLists();

 private:
  std::unique_ptr<QTemporaryDir> m_env;
};

void TstSettingsFailures::initTestCase() {
  settingsSubnet() = 21;
  m_env = SimulatedSite::prepareProcess("settings-failures", settingsAddress(1));
  QVERIFY(test::await(rsys().load()));
}

void TstSettingsFailures::groupChangeTimesOut_data() {
  QTest::addColumn<QString>("change");
  QTest::newRow("save") << "modify";
  QTest::newRow("delete") << "delete";
}

void TstSettingsFailures::groupChangeTimesOut() {
  QFETCH(QString, change);
  SettingsRig rig;
  QVERIFY(rig.start(SimulatedSite::kAdmin, SimulatedSite::kAdminPassword));
  GroupSettingsPage* list = groupList(rig);
  QVERIFY(list);
  const bj::object groups = rig.section("groups");
  QVERIFY(tapWhenListed(list, "groupRows", "grp2"));
  auto* editor = waitForChild<ModifyGroupSettingsPage>(rig.root.get());
  QVERIFY(editor && editor->isEdit());
  QPointer<ModifyGroupSettingsPage> alive(editor);
  rig.site.sim().model().failOnce(change, Failure::Silent);
  {
    // Short only for the change left unanswered.
    test::TimingScope shorter;
    shorter->replyTimeout = 3000ms;
    if (change == "modify") {
      QLineEdit* name = editor->findChild<ZelmoTextInput*>("nameInput")->editor();
      name->selectAll();
      QTest::keyClicks(name, "Second floor");
      QVERIFY(clickNamed(editor, "saveAction"));
    } else {
      QVERIFY(clickNamed(editor, "deleteButton"));
      QTRY_VERIFY(deleteAsked(rig.root.get()));
      QVERIFY(answerDialog(rig.root.get(), "delete"));
    }
    QTRY_VERIFY(editor->isWaiting);
  }
  // No answer is no refusal: the change may have been made, and the page says so.
  QTRY_VERIFY_WITH_TIMEOUT(dialogShows(rig.root.get(), "save_unknown"), ZELMO_TEST_WAIT_MS);
  QVERIFY(alive && !editor->isWaiting);
  QVERIFY(answerDialog(rig.root.get()));
  // The groups are read again once the link answers: nothing changed on the site, and the
  // editor stays with its edit.
  QTRY_VERIFY_WITH_TIMEOUT(!editor->saveUnsure.value(), 8000);
  QCOMPARE(rig.section("groups"), groups);
  QCOMPARE(rsys().pageController.pages().back().data(), editor);
  if (change == "modify") QCOMPARE(editor->name.value(), QString("Second floor"));
}

void TstSettingsFailures::accountChangeTimesOut_data() {
  QTest::addColumn<QString>("change");
  QTest::newRow("save") << "modify_account";
  QTest::newRow("delete") << "delete_account";
}

void TstSettingsFailures::accountChangeTimesOut() {
  QFETCH(QString, change);
  SettingsRig rig;
  QVERIFY(rig.start(SimulatedSite::kAdmin, SimulatedSite::kAdminPassword));
  UserAdminPage* list = userList(rig);
  QVERIFY(list);
  const bj::object accounts = rig.section("accounts");
  QVERIFY(clickWhenShown(list, "account:User"));
  auto* editor = waitForChild<ModifyUserPage>(rig.root.get());
  QVERIFY(editor && editor->isEdit());
  QPointer<ModifyUserPage> alive(editor);
  rig.site.sim().model().failOnce(change, Failure::Silent);
  {
    // Short only for the change left unanswered.
    test::TimingScope shorter;
    shorter->replyTimeout = 3000ms;
    if (change == "modify_account") {
      QVERIFY(clickNamed(editor, "saveAction"));
    } else {
      QVERIFY(clickNamed(editor, "deleteButton"));
      QTRY_VERIFY(deleteAsked(rig.root.get()));
      QVERIFY(answerDialog(rig.root.get(), "delete"));
    }
    QTRY_VERIFY(editor->isWaiting);
  }
  QTRY_VERIFY_WITH_TIMEOUT(dialogShows(rig.root.get(), "save_unknown"), ZELMO_TEST_WAIT_MS);
  QVERIFY(alive && !editor->isWaiting);
  QVERIFY(answerDialog(rig.root.get()));
  QTRY_VERIFY_WITH_TIMEOUT(!editor->saveUnsure.value(), 8000);
  QCOMPARE(rig.section("accounts"), accounts);
  QCOMPARE(rsys().pageController.pages().back().data(), editor);
}

void TstSettingsFailures::failedGroupReReadKeepsLists_data() {
  QTest::addColumn<bool>("afterSave");
  QTest::addColumn<bool>("silent");
  QTest::newRow("list read again") << false << false;
  QTest::newRow("list read again, unanswered") << false << true;
  QTest::newRow("after a save") << true << false;
}

void TstSettingsFailures::failedGroupReReadKeepsLists() {
  QFETCH(bool, afterSave);
  QFETCH(bool, silent);
  SettingsRig rig;
  QVERIFY(rig.start(SimulatedSite::kAdmin, SimulatedSite::kAdminPassword));
  GroupSettingsPage* list = groupList(rig);
  QVERIFY(list);
  const QStringList ids = rig.conn->model().groupIdList();
  QCOMPARE(ids.size(), 6);
  QTRY_COMPARE(shownGroups(list), QStringList({"grp1", "grp2", "grp3", "grp4", "grp5", "grp6"}));
  QVERIFY(!visibleChild<QWidget>(list, "reReadFailed"));
  rig.site.sim().model().failOnce("get_groups", silent ? Failure::Silent : Failure::Refuse);
  // Short only for the read left unanswered, and what follows it in this case.
  test::TimingScope shorter;
  if (silent) shorter->replyTimeout = 3000ms;
  if (afterSave) {
    QVERIFY(tapWhenListed(list, "groupRows", "grp3"));
    auto* editor = waitForChild<ModifyGroupSettingsPage>(rig.root.get());
    QVERIFY(editor);
    QVERIFY(clickNamed(editor, "saveAction"));
    QTRY_VERIFY(dialogShows(rig.root.get(), "succeed"));
    QVERIFY(answerDialog(rig.root.get()));
  } else {
    list->listRefresh.set(settings::nowMs());
  }
  // The failed read was sent and has ended ...
  QTRY_VERIFY(!rig.site.sim().model().failurePending("get_groups"));
  QTRY_VERIFY(list->groupLoad.value() == settings::LoadState::Done);
  // ... the list says that it could not read the groups again (the editor's own re-read
  // after a save is the one that fails there) ...
  if (!afterSave) {
    QLabel* notice = nullptr;
    QTRY_VERIFY((notice = visibleChild<QLabel>(list, "reReadFailed")) != nullptr);
    QCOMPARE(notice->text(), rsys().getWord("reread_failed"));
    QVERIFY(notice->mapTo(list, QPoint()).y() < visibleChild<QWidget>(list, "groupRows")->mapTo(list, QPoint()).y());
  }
  // ... and neither the connection's groups nor the page's list went empty.
  QCOMPARE(rig.conn->model().groupIdList(), ids);
  QCOMPARE(list->groupIds, ids);
  QCOMPARE(shownGroups(list), QStringList({"grp1", "grp2", "grp3", "grp4", "grp5", "grp6"}));
  QVERIFY(!rig.conn->model().groupData("grp1").empty());
  // The next read goes through, unmarked (a silent failure's time-out closed the link: the
  // read is made once the connection is back).
  QTRY_COMPARE(rig.conn->loginStatus().value(), QString("login"));
  list->listRefresh.set(settings::nowMs() + 1);
  QTRY_VERIFY(!visibleChild<QWidget>(list, "reReadFailed"));
  QTRY_VERIFY(list->groupLoad.value() == settings::LoadState::Done);
  QTRY_COMPARE(rig.conn->model().groupIdList(), ids);
  QTRY_COMPARE(shownGroups(list), QStringList({"grp1", "grp2", "grp3", "grp4", "grp5", "grp6"}));
}

ZELMO_TEST_MAIN(TstSettingsFailures)

}  // namespace tst_settings_failures

#include "tst_settings_failures.moc"
