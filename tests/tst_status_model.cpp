// Scene build, the refreshes' failure paths and the rebuild of the lists at a new login.
#include "ZelmoLib/commands/site_commands.h"
#include "ZelmoLib/commands/data_commands.h"
#include "ZelmoLib/commands/equipment_commands.h"
#include "support/test_main.h"
#include <QSignalSpy>
#include <QTest>

#include "support/test_json.h"
#include "support/test_support.h"
#include "tst_status_fixture.h"

namespace tst_status_model {

using namespace zelmo;
using namespace zelmo::test;
namespace bj = boost::json;

namespace {

// Gathers the model's scenes into one object keyed by id, so a single text comparison catches a
// scene that is missing or left over as well as wrong contents.
QString sceneMap(ZelmoController& ctrl) {
  bj::object out;
  for (const auto& id : ctrl.model().sceneIdList()) out[json::toStd(id)] = ctrl.model().sceneData(id);
  return jtext(out);
}

}  // namespace

// Every test makes its own Connection, so no list or login carries over from one to the next and
// the slots can run in any order.
class TstStatusModel : public QObject {
  Q_OBJECT
 private Q_SLOTS:
  void sceneBuild_data();
  void sceneBuild();
  void malformedScenePayloads();
  void failedGroupRefreshKeepsGroupsAndHolders();
  void failedSceneRefreshKeepsScenes();
  void failedUnitReadKeepsUnits();
  void failedEnergyReadKeepsValues();
  void siteDataNeedsAnEnteredSite();
  void queriesRefusedOrFailed();
  void reconnectionRebuildsListsAndHolders();
};

// Each row gives a login, the scenes handed over after it, the scenes the model should hold and
// the account id it should end with.
void TstStatusModel::sceneBuild_data() {
  QTest::addColumn<QString>("login");
  QTest::addColumn<QString>("scenes");
  QTest::addColumn<QString>("expected");
  QTest::addColumn<QString>("accountId");

  // The test's point list has only p1 and p2, so p9 stands for a point this login lacks. For a
  // user, s1 loses its only action and goes, as its owner is Admin; s3 is emptied too but stays,
  // since u5 owns it.
  const QString scenes = R"({"s1":{"name":"Night","owner":"Admin","action":{"p9":{"stat":"off"}}},)"
                         R"("s2":{"owner":"Admin","action":{"p9":{"stat":"off"},"p2":{"stat":"on"},"p1":{"sp":24}}},)"
                         R"("s3":{"owner":"u5","action":{"p9":{"stat":"off"}}},)"
                         R"("s4":{"owner":"u6","action":{"p1":{"stat":"on"}}}})";
  // For an Admin login nothing is filtered: the actions on p9 stay although no such point is held.
  QTest::newRow("admin sees every scene unchanged") << R"({"class":"Admin","id":"a0"})" << scenes << scenes << "a0";
  // This login has no id. The account id comes out as u5, the first scene owner that is not Admin:
  // s1 and s2 are passed over, and u6 in s4 comes too late.
  QTest::newRow("user sees the actions on its points")
      << R"({"class":"User"})" << scenes
      << R"({"s2":{"owner":"Admin","action":{"p2":{"stat":"on"},"p1":{"sp":24}}},)"
         R"("s3":{"owner":"u5","action":{}},"s4":{"owner":"u6","action":{"p1":{"stat":"on"}}}})"
      << "u5";
  // The id given at login wins over the owners in the list. It does not filter by owner either: u1
  // owns none of these scenes, yet the result equals that of the row above.
  QTest::newRow("user id from the login stays")
      << R"({"class":"User","id":"u1"})" << scenes
      << R"({"s2":{"owner":"Admin","action":{"p2":{"stat":"on"},"p1":{"sp":24}}},)"
         R"("s3":{"owner":"u5","action":{}},"s4":{"owner":"u6","action":{"p1":{"stat":"on"}}}})"
      << "u1";
  // An action that is a list, a text or absent counts as no actions. The Admin scene s1 therefore
  // goes, while those of u1 stay with an empty map in its place.
  QTest::newRow("actions that are not a map")
      << R"({"class":"User","id":"u1"})"
      << R"({"s1":{"owner":"Admin","action":["p1"]},"s2":{"owner":"u1","action":"p1"},"s3":{"owner":"u1"}})"
      << R"({"s2":{"owner":"u1","action":{}},"s3":{"owner":"u1","action":{}}})"
      << "u1";
  // Only the text Admin makes a scene without actions go: s2 stays with the number 7 as owner.
  // Neither s1 nor s2 can give the account id, so it comes from s3.
  QTest::newRow("owner missing or not a text")
      << R"({"class":"User"})"
      << R"({"s1":{"action":{"p1":{}}},"s2":{"owner":7,"action":{}},"s3":{"owner":"u3"}})"
      << R"({"s1":{"action":{"p1":{}}},"s2":{"owner":7,"action":{}},"s3":{"owner":"u3","action":{}}})"
      << "u3";
  QTest::newRow("entries that are not maps") << R"({"class":"User","id":"u1"})"
                                             << R"({"s1":"x","s2":null,"s3":{"owner":"u1","action":{}}})"
                                             << R"({"s3":{"owner":"u1","action":{}}})"
                                             << "u1";
}

void TstStatusModel::sceneBuild() {
  QFETCH(QString, login);
  QFETCH(QString, scenes);
  QFETCH(QString, expected);
  QFETCH(QString, accountId);
  Connection c(login);
  // The points have to be in place before the scenes, because a user's scene actions are matched
  // against them.
  c.points(R"({"p1":{"type":"Ac"},"p2":{"type":"Ac"}})");
  c.scenes(scenes);
  QCOMPARE(sceneMap(c.ctrl), expected);
  QCOMPARE(c.ctrl.accountId(), accountId);
  // An id no scene has reads as an empty map.
  QVERIFY(c.ctrl.model().sceneData("s9").empty());
}

void TstStatusModel::malformedScenePayloads() {
  Connection c;
  c.scenes(R"({"s1":{"owner":"Admin"}})");
  // A body that is a list, the name of another command and a bare text in place of the pair: none
  // of them may touch the scenes held.
  c.ctrl.handleSceneData(test::jsonValue(R"(["get_scenes",[1]])"));
  c.ctrl.handleSceneData(test::jsonValue(R"(["get_groups",{}])"));
  c.ctrl.handleSceneData(test::jsonValue(R"("get_scenes")"));
  QCOMPARE(c.ctrl.model().sceneIdList(), QStringList{"s1"});
  // An empty map is a valid reply, unlike the payloads above, and means that there are no scenes
  // left.
  c.scenes("{}");
  QVERIFY(c.ctrl.model().sceneIdList().isEmpty());
}

// The refresh fails, so ids, data and the holder itself must be those from before it; a caller
// that kept g1 would otherwise listen to a holder no longer fed.
void TstStatusModel::failedGroupRefreshKeepsGroupsAndHolders() {
  Connection c;
  c.points(R"({"a1":{"type":"Ac","stat":"off"}})");
  c.groups(R"({"g1":{"name":"One","mp":["a1"]},"g2":{"mp":[]}})");
  auto g1 = c.ctrl.model().getGroupStatusProvider("g1");
  const QString data = jtext(c.ctrl.model().groupData("g1"));

  QVERIFY(!await(c.ctrl.equipment().updateGroup()));
  QCOMPARE(c.ctrl.model().groupIdList(), QStringList({"g1", "g2"}));
  QCOMPARE(c.ctrl.model().getGroupStatusProvider("g1"), g1);
  QCOMPARE(jtext(c.ctrl.model().groupData("g1")), data);
  // The kept group still follows its members.
  QSignalSpy spy(g1.get(), &ObservableBase::changed);
  // a1 is the only member of g1, so its change from off to on must reach the group as exactly one
  // signal.
  c.push(R"({"a1":{"stat":"on"}})");
  QCOMPARE(spy.count(), 1);
}

void TstStatusModel::failedSceneRefreshKeepsScenes() {
  Connection c;
  c.scenes(R"({"s1":{"owner":"Admin","name":"Morning"}})");
  QVERIFY(!await(c.ctrl.equipment().updateScene()));
  QCOMPARE(c.ctrl.model().sceneIdList(), QStringList{"s1"});
  QCOMPARE(jtext(c.ctrl.model().sceneData("s1")), QString(R"({"owner":"Admin","name":"Morning"})"));
}

void TstStatusModel::failedUnitReadKeepsUnits() {
  Connection c;
  // Units arrive in the same push as points, under the key unit_manage, and are created by it; no
  // unit list is loaded first.
  c.push(R"({"unit_manage":{"101":{"connected":true,"rent_stat":"on"}}})");
  auto unit = c.ctrl.model().getUnitStatusProvider("101");
  QCOMPARE(unit->id(), QString("101"));
  QVERIFY(!await(c.ctrl.sites().initUnitStatus()));
  QCOMPARE(c.ctrl.model().unitNameList(), QStringList{"101"});
  // Compares the holders themselves, not their contents: the failed read must not put a new one in
  // place.
  QCOMPARE(c.ctrl.model().getUnitStatusProvider("101"), unit);
  QCOMPARE(json::stringOr(c.ctrl.model().getUnitStatus("101"), "rent_stat"), QString("on"));
}

void TstStatusModel::failedEnergyReadKeepsValues() {
  Connection c;
  auto energy = c.ctrl.model().getRtEnergyStatusProvider();
  energy->init(test::jsonObject(R"({"m1":{"day":3}})"));
  const StateMap before = c.ctrl.model().getRtEnergyData();
  QSignalSpy spy(energy.get(), &ObservableBase::changed);
  QVERIFY(!await(c.ctrl.data().initRtData()));
  QCOMPARE(spy.count(), 0);
  // State maps compare by identity, so this passes only while the very same map is held; a new map
  // with equal values would fail.
  QCOMPARE(c.ctrl.model().getRtEnergyData(), before);
}

void TstStatusModel::siteDataNeedsAnEnteredSite() {
  Connection c;
  c.points(R"({"p1":{"type":"Ac"}})");
  c.groups(R"({"g1":{"mp":["p1"]}})");
  QVERIFY(!c.ctrl.siteId());
  // Without a site the call ends with the word invalid, and it must do so before it clears
  // anything: the point and group lists are checked afterwards.
  QCOMPARE(await(c.ctrl.sites().initSiteData()).word(), QString("invalid"));
  QCOMPARE(c.ctrl.model().pointIdList(), QStringList{"p1"});
  QCOMPARE(c.ctrl.model().groupIdList(), QStringList{"g1"});
}

// The word of the result tells a refusal from a failure: a User login gets no_right, while an
// Admin passes that check and fails later, with offline for the point list.
void TstStatusModel::queriesRefusedOrFailed() {
  Connection user(R"({"class":"User"})");
  QCOMPARE(await(user.ctrl.equipment().getPointList()).word(), QString("no_right"));
  QCOMPARE(await(user.ctrl.sites().getSite("s1")).word(), QString("no_right"));
  QCOMPARE(await(user.ctrl.sites().tempTargetList("s1")).word(), QString("no_right"));
  QCOMPARE(await(user.ctrl.sites().valueTargetList("s1")).word(), QString("no_right"));
  Connection admin;
  QCOMPARE(await(admin.ctrl.equipment().getPointList()).word(), QString("offline"));
  QVERIFY(!await(admin.ctrl.sites().getSite("s1")));
  QVERIFY(!await(admin.ctrl.sites().tempTargetList("s1")));
}

void TstStatusModel::reconnectionRebuildsListsAndHolders() {
  Connection c;
  c.points(R"({"a1":{"type":"Ac","stat":"off"},"a2":{"type":"Ac","stat":"off"}})");
  c.groups(R"({"g1":{"mp":["a1","a2"]}})");
  c.scenes(R"({"s1":{"owner":"Admin"}})");
  // Holding the old pointers keeps those objects alive, so a new holder cannot land on the same
  // address and the inequality checks below mean something.
  auto oldPoint = c.ctrl.model().getPointStatusProvider("a1");
  auto oldGroup = c.ctrl.model().getGroupStatusProvider("g1");

  // The lists of the next login, in the order the connection hands them over.
  c.points(R"({"a1":{"type":"Ac","stat":"on"},"a2":{"type":"Ac","stat":"off"}})");
  c.groups(R"({"g1":{"mp":["a1","a2"]}})");
  c.scenes(R"({"s2":{"owner":"Admin"}})");
  auto point = c.ctrl.model().getPointStatusProvider("a1");
  auto group = c.ctrl.model().getGroupStatusProvider("g1");
  QVERIFY(point != oldPoint);
  QVERIFY(group != oldGroup);
  QCOMPARE(c.ctrl.model().sceneIdList(), QStringList{"s2"});
  // One member that is on makes the group on: a1 is on and a2 off. The push below turns a1 off as
  // well, and the group follows to off.
  QCOMPARE(json::stringOr(*group->state(), "stat"), QString("on"));

  // The group id and its members are the same in both lists, so an old holder still connected to a
  // point would show up here as a signal.
  QSignalSpy oldPointSpy(oldPoint.get(), &ObservableBase::changed);
  QSignalSpy oldGroupSpy(oldGroup.get(), &ObservableBase::changed);
  QSignalSpy groupSpy(group.get(), &ObservableBase::changed);
  c.push(R"({"a1":{"stat":"off"}})");
  QCOMPARE(oldPointSpy.count(), 0);
  QCOMPARE(oldGroupSpy.count(), 0);
  QCOMPARE(groupSpy.count(), 1);
  QCOMPARE(json::stringOr(*group->state(), "stat"), QString("off"));
}

ZELMO_TEST_GUILESS_MAIN(TstStatusModel)

}  // namespace tst_status_model

#include "tst_status_model.moc"
