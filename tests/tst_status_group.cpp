// Group flags and capability sets, the group state derived from members and targets, and
// the group state holders.
#include "support/test_main.h"
#include <QRandomGenerator>
#include <algorithm>
#include <QSignalSpy>
#include <QTest>

#include "support/test_json.h"
#include "ZelmoLib/api/model_reads.h"
#include "ZelmoLib/status/status_values.h"
#include "tst_status_fixture.h"

namespace tst_status_group {

using namespace zelmo;
using namespace zelmo::test;
namespace bj = boost::json;

namespace {

// The order matters: capabilities() copies the keys in this order and caps() writes its text in
// the same one, and the two results are compared as strings.
const char* const kCapabilityKeys[] = {"ctrl", "mon", "temp_mon", "value_mon", "general", "ac", "hrv", "advanced"};

// Cuts an entry down to the capability keys, so that names, members and state values do not
// disturb the comparison. A key the entry lacks is left out, not filled in, so a missing set shows
// up as a difference.
QString capabilities(const bj::object& attr) {
  bj::object out;
  for (const char* k : kCapabilityKeys)
    if (const auto* v = attr.if_contains(k)) out[k] = *v;
  return jtext(out);
}

// Builds the expected text for capabilities(). The four list arguments are JSON text such as
// ["stat"], while the booleans become true or false. The two target flags come last in the
// parameters because few rows need them, although they stand third and fourth in the text.
QString caps(bool ctrl, bool mon, const char* general, const char* ac, const char* hrv, const char* advanced,
             bool tempMon = false, bool valueMon = false) {
  return QStringLiteral(
             R"({"ctrl":%1,"mon":%2,"temp_mon":%3,"value_mon":%4,"general":%5,"ac":%6,"hrv":%7,"advanced":%8})")
      .arg(ctrl ? "true" : "false", mon ? "true" : "false", tempMon ? "true" : "false", valueMon ? "true" : "false",
           general, ac, hrv, advanced);
}

}  // namespace

// Each test builds its own Connection, so no model state passes from one test or data row to the
// next. Qt Test pairs a slot with the slot of the same name ending in _data and runs it once for
// each row.
class TstStatusGroup : public QObject {
  Q_OBJECT
 private Q_SLOTS:
  void capabilitySets_data();
  void capabilitySets();
  void initialState_data();
  void initialState();
  void statFollowsMembers();
  void filterFollowsMembers();
  void informationChangedWithoutPublicationCountsAtNextPublication();
  void pushThatLeavesTheGroupStateAloneTellsOnlyThePoint();
  void temperatureTargetKeepsLastValue();
  void valueTarget();
  void incrementalStateMatchesFullRecomputation();
  void groupDataPutsStateOverEntry();
  void defaultHolder();
  void rebuildReplacesHoldersAndStopsOldGroups();
  void replacedGroupsGoOverTurns();
  void malformedGroupPayloads();
};

void TstStatusGroup::capabilitySets_data() {
  QTest::addColumn<QString>("login");
  QTest::addColumn<QString>("points");
  QTest::addColumn<QString>("group");
  QTest::addColumn<QString>("expected");

  const QString user = R"({"class":"User"})";
  const QString admin = R"({"class":"Admin"})";
  const QString adminAll = R"({"class":"Admin","functions":{"rc_proh":true,"sp_range":true,"setback":true}})";

  // These three types give mon without ctrl, although each member has a "stat", and they add
  // nothing to the four lists.
  QTest::newRow("monitored-only members")
      << admin
      << R"({"s1":{"type":"Status","stat":"on"},"s2":{"type":"SensorStat","stat":"off"},"s3":{"type":"Refrige","stat":"on"}})"
      << R"({"mp":["s1","s2","s3"]})" << caps(false, true, "[]", "[]", "[]", "[]");
  // Compare with the admin rows below: a User account gets "stat" but neither "off_timer" nor an
  // entry in "advanced".
  QTest::newRow("user Ac") << user << R"({"a1":{"type":"Ac","stat":"on","ir":false}})"
                           << R"({"mp":["a1"]})"
                           << caps(true, true, R"(["stat"])", R"(["sp","mode","fanstep"])", "[]", "[]");
  // The two prohibitions take "sp" and "mode" out of what both members offer. "fanstep" is left
  // and comes from a1, since a Chiller offers only "sp" and "mode".
  QTest::newRow("user without setpoint and mode rights")
      << R"({"class":"User","auth":{"sp_proh":true,"mode_proh":true}})"
      << R"({"a1":{"type":"Ac","stat":"on"},"c1":{"type":"Chiller","stat":"on"}})"
      << R"({"mp":["a1","c1"]})" << caps(true, true, R"(["stat"])", R"(["fanstep"])", "[]", "[]");
  // The same two prohibitions change nothing for an Admin account: "sp" and "mode" stay in the
  // list.
  QTest::newRow("admin rights are not limited")
      << R"({"class":"Admin","auth":{"sp_proh":true,"mode_proh":true}})"
      << R"({"a1":{"type":"Ac","stat":"on"}})"
      << R"({"mp":["a1"]})"
      << caps(true, true, R"(["stat","off_timer"])", R"(["sp","mode","fanstep"])", "[]", R"(["off_duration"])");
  // With "ir" true the member loses "off_timer" and "off_duration". The account offers "setback"
  // as well, yet only the two setpoint limits of "sp_range" appear in "advanced".
  QTest::newRow("admin Ac with ir") << adminAll << R"({"a1":{"type":"Ac","stat":"on","ir":true}})"
                                    << R"({"mp":["a1"]})"
                                    << caps(true, true, R"(["stat"])", R"(["sp","mode","fanstep"])", "[]",
                                            R"(["csp_limit","hsp_limit"])");
  // Here all three account functions meet a member that has "rc_proh_cap" and no "ir". In
  // "advanced", "rc_proh" brings the four names from "rop_proh" to "rfan_proh", "sp_range" the two
  // limits and "setback" the last two.
  QTest::newRow("admin Ac, every feature")
      << adminAll << R"({"a1":{"type":"Ac","stat":"on","rc_proh_cap":true}})"
      << R"({"mp":["a1"]})"
      << caps(
             true, true, R"(["stat","off_timer"])", R"(["sp","mode","fanstep"])", "[]",
             R"(["off_duration","rop_proh","rmode_proh","rsp_proh","rfan_proh","csp_limit","hsp_limit","sb_csp","sb_hsp"])");
  // A function counts only when it is the boolean true: false and the text "yes" both add nothing,
  // so "off_duration" stands alone.
  QTest::newRow("admin Ac, features not offered")
      << R"({"class":"Admin","functions":{"rc_proh":false,"sp_range":"yes"}})"
      << R"({"a1":{"type":"Ac","stat":"on","rc_proh_cap":true}})"
      << R"({"mp":["a1"]})"
      << caps(true, true, R"(["stat","off_timer"])", R"(["sp","mode","fanstep"])", "[]", R"(["off_duration"])");
  // The functions and the member are able to offer everything, but "advanced" stays empty for a
  // User account.
  QTest::newRow("user Ac, every feature")
      << R"({"class":"User","functions":{"rc_proh":true,"sp_range":true,"setback":true}})"
      << R"({"a1":{"type":"Ac","stat":"on","rc_proh_cap":true}})"
      << R"({"mp":["a1"]})" << caps(true, true, R"(["stat"])", R"(["sp","mode","fanstep"])", "[]", "[]");
  // Alone, a1 would give "rc_off" because of its "rc_sproh", as the next row shows. a2 gives the
  // four detailed prohibitions, and once these are in the set "rc_off" is dropped from it.
  QTest::newRow("single prohibition dropped beside the detailed ones")
      << R"({"class":"Admin","functions":{"rc_proh":true}})"
      << R"({"a1":{"type":"Ac","stat":"on","rc_proh_cap":true,"rc_sproh":true},"a2":{"type":"Ac","stat":"on","rc_proh_cap":true}})"
      << R"({"mp":["a1","a2"]})"
      << caps(true, true, R"(["stat","off_timer"])", R"(["sp","mode","fanstep"])", "[]",
              R"(["off_duration","rop_proh","rmode_proh","rsp_proh","rfan_proh"])");
  QTest::newRow("single prohibition alone") << R"({"class":"Admin","functions":{"rc_proh":true}})"
                                            << R"({"a1":{"type":"Ac","stat":"on","rc_proh_cap":true,"rc_sproh":true}})"
                                            << R"({"mp":["a1"]})"
                                            << caps(true, true, R"(["stat","off_timer"])", R"(["sp","mode","fanstep"])",
                                                    "[]", R"(["off_duration","rc_off"])");
  // An Hrv fills "hrv" and leaves "ac" empty. Of the detailed prohibitions it offers just
  // "rop_proh", where an Ac offers four.
  QTest::newRow("admin Hrv") << R"({"class":"Admin","functions":{"rc_proh":true}})"
                             << R"({"h1":{"type":"Hrv","stat":"on","rc_proh_cap":true}})"
                             << R"({"mp":["h1"]})"
                             << caps(true, true, R"(["stat","off_timer"])", "[]", R"(["vmode","vamount"])",
                                     R"(["off_duration","rop_proh"])");
  QTest::newRow("user Hrv") << R"({"class":"User","functions":{"rc_proh":true}})"
                            << R"({"h1":{"type":"Hrv","stat":"on","rc_proh_cap":true}})"
                            << R"({"mp":["h1"]})"
                            << caps(true, true, R"(["stat"])", "[]", R"(["vmode","vamount"])", "[]");
  // An Apu puts its own mode name, "apu_mode", into the "ac" list and offers no "sp".
  QTest::newRow("Apu") << user << R"({"u1":{"type":"Apu","stat":"on"}})"
                       << R"({"mp":["u1"]})"
                       << caps(true, true, R"(["stat"])", R"(["apu_mode","fanstep"])", "[]", "[]");
  // As for the Ac with "ir", an admin gets neither "off_timer" nor "off_duration" here.
  QTest::newRow("admin Chiller with ir") << admin << R"({"c1":{"type":"Chiller","stat":"on","ir":true}})"
                                         << R"({"mp":["c1"]})"
                                         << caps(true, true, R"(["stat"])", R"(["sp","mode"])", "[]", "[]");
  // A "stat" that is missing or null leaves ctrl and mon false and "general" empty. The "ac" list
  // is filled all the same, because it follows from the member's type.
  QTest::newRow("members without a state")
      << user << R"({"a1":{"type":"Ac"},"a2":{"type":"Ac","stat":null}})"
      << R"({"mp":["a1","a2"]})" << caps(false, false, "[]", R"(["sp","mode","fanstep"])", "[]", "[]");
  // A target flag is true when the named point is held: t1 is, t9 is not. The empty member list
  // has no influence on it.
  QTest::newRow("targets held and not held")
      << user << R"({"t1":{"type":"Value","usage":"temp","av":21}})"
      << R"({"mp":[],"temp_targ":"t1","value_targ":"t9"})" << caps(false, false, "[]", "[]", "[]", "[]", true, false);
  // Both flags work without an "mp" key. An Ac serves as temperature target and a Value point as
  // value target.
  QTest::newRow("no member list") << admin << R"({"a1":{"type":"Ac","stat":"on"},"v1":{"type":"Value"}})"
                                  << R"({"temp_targ":"a1","value_targ":"v1"})"
                                  << caps(false, false, "[]", "[]", "[]", "[]", true, true);
  // The text "a1" names a point that is held, but a bare text in place of a list counts as no
  // members at all.
  QTest::newRow("member list that is not a list") << admin << R"({"a1":{"type":"Ac","stat":"on"}})"
                                                  << R"({"mp":"a1"})" << caps(false, false, "[]", "[]", "[]", "[]");
  // Only the text "a1" counts as a member; the unknown identifier, the number, the null and the
  // object are passed over without spoiling the rest. The target 7 is no text, so temp_mon stays
  // false.
  QTest::newRow("unknown and non-text members skipped")
      << user << R"({"a1":{"type":"Ac","stat":"on"}})"
      << R"({"mp":["a9",5,null,{"id":"a1"},"a1"],"temp_targ":7})"
      << caps(true, true, R"(["stat"])", R"(["sp","mode","fanstep"])", "[]", "[]");
  // Naming a1 twice gives the same sets as naming it once; no capability is listed double.
  QTest::newRow("repeated member") << user << R"({"a1":{"type":"Ac","stat":"on"}})"
                                   << R"({"mp":["a1","a1"]})"
                                   << caps(true, true, R"(["stat"])", R"(["sp","mode","fanstep"])", "[]", "[]");
}

// The login is set before the lists and the points go in before the group, since the sets are
// computed from the account and from the members' entries when the group is built.
void TstStatusGroup::capabilitySets() {
  QFETCH(QString, login);
  QFETCH(QString, points);
  QFETCH(QString, group);
  QFETCH(QString, expected);
  Connection c(login);
  c.points(points);
  c.groups(QStringLiteral(R"({"g1":%1})").arg(group));
  QCOMPARE(capabilities(c.ctrl.model().groupData("g1")), expected);
}

void TstStatusGroup::initialState_data() {
  QTest::addColumn<QString>("points");
  QTest::addColumn<QString>("group");
  QTest::addColumn<QString>("state");

  // a1 does not communicate, so its "on" and its error E1 are ignored and only comm_stat shows it.
  // The "off" of the group comes from a2.
  QTest::newRow("silent member hides its error")
      << R"({"a1":{"type":"Ac","comm_stat":false,"stat":"on","error":{"E1":true}},"a2":{"type":"Ac","stat":"off"}})"
      << R"({"mp":["a1","a2"]})"
      << R"({"comm_stat":false,"error":false,"alert":false,"stat":"off","filter":"off"})";
  // One member is enough for each flag: a1 brings the error through E2, although E1 is false, and
  // a2 brings the alert, the "on" and the filter.
  QTest::newRow("any member's flags")
      << R"({"a1":{"type":"Ac","stat":"off","error":{"E1":false,"E2":true}},"a2":{"type":"Ac","stat":"on","alert":{"A":true},"filter":"on"}})"
      << R"({"mp":["a1","a2"]})"
      << R"({"comm_stat":true,"error":true,"alert":true,"stat":"on","filter":"on"})";
  // An error counts only as a map with a boolean true in it. The bare true is no map and "true" is
  // a text, so both flags stay false.
  QTest::newRow("flags that are not maps or not booleans")
      << R"({"a1":{"type":"Ac","stat":"off","error":true,"alert":{"A":"true"}}})"
      << R"({"mp":["a1"]})"
      << R"({"comm_stat":true,"error":false,"alert":false,"stat":"off","filter":"off"})";
  // The point has no "stat", so the group gets no "stat" key at all, rather than "off". The
  // "filter" key is still written.
  QTest::newRow("no monitored member: no stat") << R"({"v1":{"type":"Value","av":3}})"
                                                << R"({"mp":["v1"]})"
                                                << R"({"comm_stat":true,"error":false,"alert":false,"filter":"off"})";
  // This row and the next differ in one key: a member list that is present, even empty, brings
  // "filter":"off", and a group without "mp" has no "filter".
  QTest::newRow("empty member list") << "{}"
                                     << R"({"mp":[]})"
                                     << R"({"comm_stat":true,"error":false,"alert":false,"filter":"off"})";
  QTest::newRow("no member list") << "{}"
                                  << R"({"name":"G"})"
                                  << R"({"comm_stat":true,"error":false,"alert":false})";
  // The key that is read depends on the target. An Ac gives its "temp", here 22.5, and its "av" of
  // 99 is ignored; for the sensor in the next row it is the other way round, with "av" 19 taken
  // and "temp" 5 ignored.
  QTest::newRow("room temperature of an Ac target")
      << R"({"a1":{"type":"Ac","temp":22.5,"av":99}})"
      << R"({"mp":[],"temp_targ":"a1"})"
      << R"({"comm_stat":true,"error":false,"alert":false,"filter":"off","temp":22.5})";
  QTest::newRow("temperature sensor target") << R"({"t1":{"type":"Value","usage":"temp","av":19,"temp":5}})"
                                             << R"({"temp_targ":"t1"})"
                                             << R"({"comm_stat":true,"error":false,"alert":false,"temp":19})";
  // A target with comm_stat false gives no temperature. The group's own comm_stat stays true,
  // because a target is not a member.
  QTest::newRow("silent temperature target") << R"({"a1":{"type":"Ac","comm_stat":false,"temp":22}})"
                                             << R"({"temp_targ":"a1"})"
                                             << R"({"comm_stat":true,"error":false,"alert":false})";
  // A text in place of the number gives no "temp" key; it is neither shown nor turned into zero.
  QTest::newRow("temperature that is not a number") << R"({"a1":{"type":"Ac","temp":"--"}})"
                                                    << R"({"temp_targ":"a1"})"
                                                    << R"({"comm_stat":true,"error":false,"alert":false})";
  QTest::newRow("value target") << R"({"m1":{"type":"Value","usage":"power","comm_stat":true,"av":1200}})"
                                << R"({"value_targ":"m1"})"
                                << R"({"comm_stat":true,"error":false,"alert":false,"value":1200})";
  // Unlike a temperature target, which may lack "comm_stat" as t1 does above, a value target has
  // to carry it as true. Without it the 1200 is not taken over.
  QTest::newRow("value target must report communication") << R"({"m1":{"type":"Value","usage":"power","av":1200}})"
                                                          << R"({"value_targ":"m1"})"
                                                          << R"({"comm_stat":true,"error":false,"alert":false})";
  // A Value point with usage "temp" is refused as value target, although it communicates and has a
  // number in "av".
  QTest::newRow("temperature sensor is no value target")
      << R"({"t1":{"type":"Value","usage":"temp","comm_stat":true,"av":20}})"
      << R"({"value_targ":"t1"})"
      << R"({"comm_stat":true,"error":false,"alert":false})";
}

// Compares the whole state as text, so a key that should be absent makes the test fail just as a
// wrong value does.
void TstStatusGroup::initialState() {
  QFETCH(QString, points);
  QFETCH(QString, group);
  QFETCH(QString, state);
  Connection c;
  c.points(points);
  c.groups(QStringLiteral(R"({"g1":%1})").arg(group));
  QCOMPARE(c.groupState("g1"), state);
}

// The group starts at "on" through a2 alone. The pushes pass the "on" from a2 to a1 and then end
// it, so the group publishes once for three member changes.
void TstStatusGroup::statFollowsMembers() {
  Connection c;
  c.points(R"({"a1":{"type":"Ac","stat":"off"},"a2":{"type":"Ac","stat":"on"}})");
  c.groups(R"({"g1":{"mp":["a1","a2"]}})");
  auto group = c.ctrl.model().getGroupStatusProvider("g1");
  QCOMPARE(json::stringOr(*group->state(), "stat"), QString("on"));
  QSignalSpy spy(group.get(), &ObservableBase::changed);
  c.push(R"({"a1":{"stat":"on"}})");
  QCOMPARE(spy.count(), 0);  // still "on"
  c.push(R"({"a2":{"stat":"off"}})");
  QCOMPARE(spy.count(), 0);  // a1 is on
  // a2 went off in the push before, so a1 is the last member that is on, and only now does the
  // group's value change.
  c.push(R"({"a1":{"stat":"off"}})");
  QCOMPARE(spy.count(), 1);
  QCOMPARE(c.groupState("g1"),
           QString(R"({"comm_stat":true,"error":false,"alert":false,"stat":"off","filter":"off"})"));
}

// The filter flag has to go back as well: with a2 "on" the group shows "on", and after a2's "off"
// no member is left that would hold it.
void TstStatusGroup::filterFollowsMembers() {
  Connection c;
  c.points(R"({"a1":{"type":"Ac","filter":"off"},"a2":{"type":"Ac","filter":"off"}})");
  c.groups(R"({"g1":{"mp":["a1","a2"]}})");
  c.push(R"({"a2":{"filter":"on"}})");
  QCOMPARE(json::stringOr(*c.ctrl.model().getGroupStatusProvider("g1")->state(), "filter"), QString("on"));
  c.push(R"({"a2":{"filter":"off"}})");
  QCOMPARE(json::stringOr(*c.ctrl.model().getGroupStatusProvider("g1")->state(), "filter"), QString("off"));
}

// The group reads its members' information, which a push may change without publishing; a
// group that counts instead of re-reading must still see that at the next publication.
void TstStatusGroup::informationChangedWithoutPublicationCountsAtNextPublication() {
  Connection c;
  c.points(R"({"a1":{"type":"Ac","stat":"on"},"a2":{"type":"Ac","stat":"off","temp":20}})");
  c.groups(R"({"g1":{"mp":["a1","a2"]}})");
  auto group = c.ctrl.model().getGroupStatusProvider("g1");
  QSignalSpy spy(group.get(), &ObservableBase::changed);
  c.push(R"({"a1":{"stat":null}})");  // the information loses "on", the live status keeps it
  QCOMPARE(spy.count(), 0);
  QCOMPARE(json::stringOr(*group->state(), "stat"), QString("on"));
  c.push(R"({"a2":{"temp":21}})");  // any member's publication recomputes
  QCOMPARE(spy.count(), 1);
  // At this recomputation a1's information holds null and a2's "off". No member counts as on any
  // more, so the group drops the "on" it kept through the first push.
  QCOMPARE(json::stringOr(*group->state(), "stat"), QString("off"));
}

// a1 belongs to g1 only, and a2 to both groups, so g2 must stay silent through both pushes.
void TstStatusGroup::pushThatLeavesTheGroupStateAloneTellsOnlyThePoint() {
  Connection c;
  c.points(R"({"a1":{"type":"Ac","stat":"on","temp":20},"a2":{"type":"Ac","stat":"off"}})");
  c.groups(R"({"g1":{"mp":["a1","a2"]},"g2":{"mp":["a2"]}})");
  QSignalSpy g1(c.ctrl.model().getGroupStatusProvider("g1").get(), &ObservableBase::changed);
  QSignalSpy g2(c.ctrl.model().getGroupStatusProvider("g2").get(), &ObservableBase::changed);
  QSignalSpy point(c.ctrl.model().getPointStatusProvider("a1").get(), &ObservableBase::changed);
  // No group has a1 as its temperature target, so the new temperature concerns the point's own
  // holder alone.
  c.push(R"({"a1":{"temp":21}})");
  QCOMPARE(point.count(), 1);
  QCOMPARE(g1.count(), 0);
  QCOMPARE(g2.count(), 0);
  // The error map now holds a true, which turns the error flag of g1 from false to true and makes
  // it publish.
  c.push(R"({"a1":{"error":{"E3":true}}})");
  QCOMPARE(g1.count(), 1);
  QCOMPARE(g2.count(), 0);
}

// The group shows the last temperature it got from a communicating target: 20, then 21.5, and 30
// only after the target is back.
void TstStatusGroup::temperatureTargetKeepsLastValue() {
  Connection c;
  c.points(R"({"t1":{"type":"Value","usage":"temp","comm_stat":true,"av":20},"a1":{"type":"Ac","stat":"on"}})");
  c.groups(R"({"g1":{"mp":["a1"],"temp_targ":"t1"}})");
  auto group = c.ctrl.model().getGroupStatusProvider("g1");
  QSignalSpy spy(group.get(), &ObservableBase::changed);
  c.push(R"({"t1":{"av":21.5}})");
  QCOMPARE(spy.count(), 1);
  QCOMPARE(json::getNumber(*group->state(), "temp"), 21.5);
  // The target falls silent and then sends 30. The group publishes neither push and stays at 21.5,
  // but the 30 is kept in the point's information.
  c.push(R"({"t1":{"comm_stat":false}})");
  c.push(R"({"t1":{"av":30}})");
  QCOMPARE(spy.count(), 1);
  QCOMPARE(json::getNumber(*group->state(), "temp"), 21.5);
  // This push carries no temperature. That the group now shows 30 means it reads the target's
  // whole information and not just the pushed keys.
  c.push(R"({"t1":{"comm_stat":true}})");
  QCOMPARE(spy.count(), 2);
  QCOMPARE(json::getNumber(*group->state(), "temp"), 30.0);
}

// The last push brings comm_stat false and a new value together. The flag decides, so the 1 is not
// taken over and the group keeps 150.
void TstStatusGroup::valueTarget() {
  Connection c;
  c.points(R"({"m1":{"type":"Value","usage":"power","comm_stat":true,"av":100}})");
  c.groups(R"({"g1":{"value_targ":"m1"}})");
  auto group = c.ctrl.model().getGroupStatusProvider("g1");
  c.push(R"({"m1":{"av":150}})");
  QCOMPARE(json::getNumber(*group->state(), "value"), 150.0);
  c.push(R"({"m1":{"comm_stat":false,"av":1}})");
  QCOMPARE(json::getNumber(*group->state(), "value"), 150.0);
}

// Random pushes over a group's members and targets, checked after each one against the
// group state recomputed from all members' information as each publication demands.
void TstStatusGroup::incrementalStateMatchesFullRecomputation() {
  Connection c;
  QString points = "{";
  // p0 to p6 are Ac points and p7 is a Value point. p6 carries usage "temp" but is named nowhere
  // in the group, so its pushes must leave the group alone. Each piece ends in a comma, which the
  // entry for "t" after the loop closes off.
  for (int i = 0; i < 8; ++i)
    points += QStringLiteral(R"("p%1":{"type":"%2","usage":"%3","stat":"off","comm_stat":true},)")
                  .arg(i)
                  .arg(i == 7 ? "Value" : "Ac")
                  .arg(i == 6 ? "temp" : "power");
  points += R"("t":{"type":"Value","usage":"temp","av":20}})";
  c.points(points);
  // The list holds the awkward cases on purpose: p3 stands in it twice and px is not held. p0 is
  // member and temperature target at once, while p7 is value target only.
  c.groups(R"({"g":{"mp":["p0","p1","p2","p3","p4","p5","p3","px"],"temp_targ":"p0","value_targ":"p7"}})");
  auto group = c.ctrl.model().getGroupStatusProvider("g");
  QSignalSpy groupSpy(group.get(), &ObservableBase::changed);

  const QStringList members = {"p0", "p1", "p2", "p3", "p4", "p5", "p3", "px"};
  // The expected state starts as a copy of the group's own, so this test checks how the state
  // develops from push to push; the initial values have their own table above.
  bj::object expected = *group->state();
  int expectedPublications = 0;
  // Writes a value only if it differs from the one expected so far, and notes that a publication
  // is due. A key that is new, such as "temp", goes to the end of the object, which matters
  // because the states are compared as text.
  auto write = [&](bool& changed, const char* key, bj::value v) {
    if (status::sameValue(expected.if_contains(key), v)) return;
    expected[key] = std::move(v);
    changed = true;
  };
  auto recomputeMembers = [&] {
    bool comm = true, error = false, alert = false, statOn = false, filterOn = false, changed = false;
    for (const auto& id : members) {
      auto info = c.ctrl.model().pointData(id);
      // px gives empty information and is skipped. Without this it would pass for a communicating
      // member, though here with no effect on the flags.
      if (info->empty()) continue;
      // Only an explicit false makes a member silent; a null or missing "comm_stat" counts as
      // communicating. A silent member clears the group's flag and its other values are not looked
      // at.
      if (status::isBool(info->if_contains("comm_stat"), false)) {
        comm = false;
        continue;
      }
      // Pushes also set "error" to null or to a text. Anything but a map counts as no error, and
      // inside a map one true is enough.
      auto anyTrue = [&](const char* k) {
        const auto* m = json::getObject(*info, k);
        if (!m) return false;
        for (const auto& kv : *m)
          if (status::isBool(&kv.value(), true)) return true;
        return false;
      };
      error = error || anyTrue("error");
      alert = alert || anyTrue("alert");
      statOn = statOn || status::isWord(info->if_contains("stat"), "on");
      filterOn = filterOn || status::isWord(info->if_contains("filter"), "on");
    }
    write(changed, "comm_stat", comm);
    write(changed, "error", error);
    write(changed, "alert", alert);
    // "stat" can be written without a condition because the members were built with one; a group
    // without a monitored member would have no such key.
    write(changed, "stat", statOn ? "on" : "off");
    write(changed, "filter", filterOn ? "on" : "off");
    return changed;
  };
  // Random pushes change the type and usage of p0, so the key to read is chosen anew each time:
  // "av" while p0 is a Value point with usage "temp", otherwise "temp". The early returns leave
  // the expected temperature as it was, which is the rule that the last value is kept.
  auto recomputeTemp = [&] {
    auto info = c.ctrl.model().pointData("p0");
    bool changed = false;
    if (status::isBool(info->if_contains("comm_stat"), false)) return false;
    const bool sensor =
        status::isWord(info->if_contains("type"), "Value") && status::isWord(info->if_contains("usage"), "temp");
    const auto* t = info->if_contains(sensor ? "av" : "temp");
    if (!t || !json::asNumber(*t)) return false;
    write(changed, "temp", *t);
    return changed;
  };
  // Stricter than the temperature: comm_stat has to be true, and a null is not enough. p7 also
  // stops being a value target while pushes make it an Ac or give it usage "temp".
  auto recomputeValue = [&] {
    auto info = c.ctrl.model().pointData("p7");
    bool changed = false;
    if (!status::isBool(info->if_contains("comm_stat"), true) || !status::isWord(info->if_contains("type"), "Value") ||
        status::isWord(info->if_contains("usage"), "temp"))
      return false;
    const auto* v = info->if_contains("av");
    if (!v || !json::asNumber(*v)) return false;
    write(changed, "value", *v);
    return changed;
  };

  // p6 and "t" are pushed although the group names neither, which checks that foreign points do
  // not move it.
  const QStringList pushed = {"p0", "p1", "p2", "p3", "p4", "p5", "p6", "p7", "t"};
  // Each entry is a key with its value and no braces, so that two of them can be joined with a
  // comma into one push.
  const QStringList values = {
      R"("comm_stat":true)",    R"("comm_stat":false)", R"("comm_stat":null)", R"("error":{"E":true})",
      R"("error":{"E":false})", R"("error":null)",      R"("error":"E")",      R"("alert":{"A":true,"B":false})",
      R"("alert":{})",          R"("stat":"on")",       R"("stat":"off")",     R"("stat":null)",
      R"("filter":"on")",       R"("filter":"off")",    R"("filter":null)",    R"("temp":21)",
      R"("temp":22.5)",         R"("temp":null)",       R"("av":7)",           R"("av":8.5)",
      R"("type":"Value")",      R"("type":"Ac")",       R"("usage":"temp")",   R"("usage":"power")"};
  // The fixed seed gives the same sequence in each run, so a step that fails can be reached again.
  QRandomGenerator rng(20240611);
  for (int step = 0; step < 3000; ++step) {
    const QString id = pushed[rng.bounded(pushed.size())];
    QString change = values[rng.bounded(values.size())];
    if (rng.bounded(2)) change += "," + values[rng.bounded(values.size())];
    // A fresh spy for each step tells whether this one push made the point publish. It has to
    // exist before the push is applied.
    QSignalSpy pointSpy(c.ctrl.model().getPointStatusProvider(id).get(), &ObservableBase::changed);
    c.push(QStringLiteral(R"({"%1":{%2}})").arg(id, change));
    // Expectations move only when the point has published. A push that changes just the
    // information, such as a null "stat", has no effect until that point or another member
    // publishes.
    if (pointSpy.count() > 0) {
      // The target and the members are counted apart: a push to p0 that changes both the
      // temperature and a member flag makes the group publish twice.
      if (id == "p0" && recomputeTemp()) ++expectedPublications;
      if (id == "p7" && recomputeValue()) ++expectedPublications;
      if (members.contains(id) && recomputeMembers()) ++expectedPublications;
    }
    // Checked also when the point did not publish, since the group must then have kept its state
    // and stayed silent.
    QCOMPARE(jtext(group->state()), jtext(expected));
    QCOMPARE(groupSpy.count(), expectedPublications);
  }
  // Guards against a run that proves nothing: if hardly any push changed the group, the
  // comparisons above would hold trivially.
  QVERIFY(expectedPublications > 100);
}

// The entry's own "comm_stat" of "stale" is overwritten by the state's true and keeps its place
// before "icon". Capability keys and the remaining state values follow after the entry's keys.
void TstStatusGroup::groupDataPutsStateOverEntry() {
  Connection c(R"({"class":"User"})");
  c.points(R"({"a1":{"type":"Ac","stat":"on","temp":23}})");
  c.groups(R"({"g1":{"name":"Floor","mp":["a1"],"temp_targ":"a1","comm_stat":"stale","icon":"x"}})");
  QCOMPARE(jtext(c.ctrl.model().groupData("g1")),
           QString(R"({"name":"Floor","mp":["a1"],"temp_targ":"a1","comm_stat":true,"icon":"x","ctrl":true,)"
                   R"("mon":true,"temp_mon":true,"value_mon":false,"general":["stat"],"ac":["sp","mode","fanstep"],)"
                   R"("hrv":[],"advanced":[],"error":false,"alert":false,"stat":"on","filter":"off","temp":23})"));
  QVERIFY(c.ctrl.model().groupData("g9").empty());
}

// Unknown identifiers share one holder with the identifier "non". It has an empty group's state,
// all flags false and no subscription, so callers get a usable object and no null pointer.
void TstStatusGroup::defaultHolder() {
  Connection c;
  auto d = c.ctrl.model().getGroupStatusProvider("none");
  QCOMPARE(d->id(), QString("non"));
  QCOMPARE(jtext(d->state()), QString(R"({"comm_stat":true,"error":false,"alert":false})"));
  QCOMPARE(jtext(d->entry()), QString(R"({"ctrl":false,"mon":false,"temp_mon":false,"value_mon":false,)"
                                      R"("general":[],"ac":[],"hrv":[],"advanced":[]})"));
  QCOMPARE(d->subscriptionCount(), size_t(0));
  QCOMPARE(c.ctrl.model().getGroupStatusProvider("other"), d);
}

void TstStatusGroup::rebuildReplacesHoldersAndStopsOldGroups() {
  Connection c;
  c.points(R"({"a1":{"type":"Ac","stat":"off"}})");
  c.groups(R"({"g1":{"mp":["a1"]},"g2":{"mp":["a1"]}})");
  auto oldG1 = c.ctrl.model().getGroupStatusProvider("g1");
  auto oldG2 = c.ctrl.model().getGroupStatusProvider("g2");
  // One subscription for the one member; the count falls to zero below when the group is replaced.
  QCOMPARE(oldG1->subscriptionCount(), size_t(1));

  // The entry of g1 is the same as before and still gets a new holder. g2 is left out to show what
  // becomes of an identifier that drops from the list.
  c.groups(R"({"g1":{"mp":["a1"]}})");
  auto newG1 = c.ctrl.model().getGroupStatusProvider("g1");
  QVERIFY(newG1 != oldG1);
  QCOMPARE(c.ctrl.model().groupIdList(), QStringList{"g1"});
  // Both old groups have let go of their points as soon as the call returns. Otherwise a holder
  // still in somebody's hands would go on following a1.
  QCOMPARE(oldG1->subscriptionCount(), size_t(0));
  QCOMPARE(oldG2->subscriptionCount(), size_t(0));

  QSignalSpy oldSpy(oldG1.get(), &ObservableBase::changed);
  QSignalSpy newSpy(newG1.get(), &ObservableBase::changed);
  // With a1 on, only the new g1 publishes; the old one is left at the "off" it had when it was
  // replaced.
  c.push(R"({"a1":{"stat":"on"}})");
  QCOMPARE(oldSpy.count(), 0);
  QCOMPARE(newSpy.count(), 1);
  QCOMPARE(json::stringOr(*oldG1->state(), "stat"), QString("off"));
  // An identifier the new list lacks keeps its last holder until the groups are re-read.
  QCOMPARE(c.ctrl.model().getGroupStatusProvider("g2"), oldG2);
  QVERIFY(c.ctrl.model().groupData("g2").empty());
}

// The notifiers of a long replaced list go a slice per turn; one a page holds stays.
void TstStatusGroup::replacedGroupsGoOverTurns() {
  Connection c;
  c.points(R"({"a1":{"type":"Ac","stat":"off"}})");
  bj::object groups;
  // Enough groups that building them takes more than one turn of the event loop, which is why the
  // test waits for isBuilding() to end before it asks for holders.
  for (int i = 0; i < 20'000; ++i)
    groups[json::toStd(QStringLiteral("g%1").arg(i))] = bj::object{{"mp", bj::array{"a1"}}};
  c.ctrl.handleGroupData(bj::array{"get_groups", groups});
  QTRY_VERIFY(!c.ctrl.model().isBuilding());
  auto held = c.ctrl.model().getGroupStatusProvider("g0");
  // Weak pointers, so that the test itself does not keep these holders alive. The three lie at the
  // start, in the middle and at the end of the list.
  std::vector<std::weak_ptr<GroupStatus>> gone;
  for (const char* id : {"g1", "g10000", "g19999"}) gone.push_back(c.ctrl.model().getGroupStatusProvider(id));

  c.ctrl.handleGroupData(bj::array{"get_groups", groups});
  // Checked before the event loop runs again: the old groups stop following their points at once,
  // and only their release is spread over later turns.
  QCOMPARE(held->subscriptionCount(), size_t(0));
  QTRY_VERIFY(!c.ctrl.model().isBuilding());
  QTRY_VERIFY(std::all_of(gone.begin(), gone.end(), [](const auto& g) { return g.expired(); }));
  // The held g0 still exists but no longer follows a1, so it stays "off" while the new g0 turns
  // "on".
  c.push(R"({"a1":{"stat":"on"}})");
  QCOMPARE(json::stringOr(*held->state(), "stat"), QString("off"));
  QCOMPARE(json::stringOr(*c.ctrl.model().getGroupStatusProvider("g0")->state(), "stat"), QString("on"));
}

void TstStatusGroup::malformedGroupPayloads() {
  Connection c;
  c.points(R"({"a1":{"type":"Ac","stat":"on"}})");
  c.groups(R"({"g1":{"mp":["a1"]}})");
  // Five payloads of the wrong shape: a text in place of the map, no map, another word, an object
  // in place of the list, and null. Each is dropped as a whole and g1 stays held.
  c.ctrl.handleGroupData(test::jsonValue(R"(["get_groups","text"])"));
  c.ctrl.handleGroupData(test::jsonValue(R"(["get_groups"])"));
  c.ctrl.handleGroupData(test::jsonValue(R"(["get_scenes",{}])"));
  c.ctrl.handleGroupData(test::jsonValue(R"({"get_groups":{}})"));
  c.ctrl.handleGroupData(bj::value());
  QCOMPARE(c.ctrl.model().groupIdList(), QStringList{"g1"});
  // Here the payload is well formed and only some entries are not. g0 and g3 are no maps and are
  // skipped, g2 is taken, and g1 goes because the list is replaced.
  c.groups(R"({"g0":[1],"g2":{"mp":["a1"]},"g3":null})");
  QCOMPARE(c.ctrl.model().groupIdList(), QStringList{"g2"});
  // An empty map is a valid list, so it clears the groups, unlike the malformed payloads above.
  c.groups("{}");
  QVERIFY(c.ctrl.model().groupIdList().isEmpty());
}

ZELMO_TEST_GUILESS_MAIN(TstStatusGroup)

}  // namespace tst_status_group

#include "tst_status_group.moc"
