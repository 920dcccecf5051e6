// Unit, site and real-time energy status.
#include "support/test_main.h"
#include <QSignalSpy>
#include <QTest>

#include "support/test_json.h"
#include "tst_status_fixture.h"

namespace tst_status_unit_site {

using namespace zelmo;
using namespace zelmo::test;
namespace bj = boost::json;

// Each test builds its own state, mostly through a fresh Connection, feeds it JSON and checks two
// things: the state as JSON text, and how often the changed signal fired. Qt Test runs a slot once
// per row of the slot with the same name plus _data, so the columns there must match the QFETCH
// names and types. The text comparisons also pin key order: an updated key keeps its place and a
// new one goes to the end.
class TstStatusUnitSite : public QObject {
  Q_OBJECT
 private Q_SLOTS:
  void unitPushCreatesUnknownUnit();
  void unitPush_data();
  void unitPush();
  void unitAccessorDefaults_data();
  void unitAccessorDefaults();
  void unitRegistryKeepsFirstHolder();
  void malformedUnitPushes();
  void siteList();
  void sitePush_data();
  void sitePush();
  void siteAccessors();
  void malformedSitePushes();
  void energyPush_data();
  void energyPush();
  void energyPushThatIsNotAMap();
};

void TstStatusUnitSite::unitPushCreatesUnknownUnit() {
  Connection c;
  c.points(R"({"101":{"type":"Ac","stat":"off"}})");
  // The point has the same id as the unit pushed next, so a push routed to the wrong registry
  // would show up here.
  QSignalSpy pointSpy(c.ctrl.model().getPointStatusProvider("101").get(), &ObservableBase::changed);
  // A unit push looks at nothing but its units.
  c.push(R"({"unit_manage":{"101":{"connected":true,"rent_stat":"on"}},"101":{"stat":"on"}})");
  QCOMPARE(pointSpy.count(), 0);
  QCOMPARE(c.ctrl.model().unitNameList(), QStringList{"101"});
  auto unit = c.ctrl.model().getUnitStatusProvider("101");
  QCOMPARE(unit->id(), QString("101"));
  // Only two of the four values were pushed; getUnitStatus fills in the others with their
  // defaults.
  QCOMPARE(jtext(c.ctrl.model().getUnitStatus("101")),
           QString(R"({"connected":true,"rent_stat":"on","occ_stat":"off","rem_rent_op":false})"));
  QSignalSpy spy(unit.get(), &ObservableBase::changed);
  // A later push merges into the unit: only occ_stat is named, and the holder fetched earlier sees
  // the change.
  c.push(R"({"unit_manage":{"101":{"occ_stat":"on"}}})");
  QCOMPARE(spy.count(), 1);
  QCOMPARE(unit->occStat(), QString("on"));
  // An unknown id gives an empty map here, while the provider lookup returns a placeholder with
  // the id "non", so callers can dereference the result.
  QVERIFY(c.ctrl.model().getUnitStatus("102").empty());
  QCOMPARE(c.ctrl.model().getUnitStatusProvider("102")->id(), QString("non"));
}

void TstStatusUnitSite::unitPush_data() {
  QTest::addColumn<QString>("changes");
  QTest::addColumn<bool>("published");
  QTest::addColumn<QString>("state");

  const QString start = R"({"connected":true,"rent_stat":"off","occ_stat":"on","temp":21.0})";
  // Numbers compare by value: the pushed integer 21 equals the stored 21.0, so nothing is
  // published and the stored 21.0 stays.
  QTest::newRow("all equal") << R"({"connected":true,"rent_stat":"off","temp":21})" << false << start;
  // Null neither overwrites a held value nor adds a key, so "new" does not appear.
  QTest::newRow("null leaves the value") << R"({"rent_stat":null,"new":null})" << false << start;
  QTest::newRow("several changes, one publication")
      << R"({"rent_stat":"on","occ_stat":"off","rem_rent_op":true})" << true
      << R"({"connected":true,"rent_stat":"on","occ_stat":"off","temp":21.0,"rem_rent_op":true})";
  // The null is skipped on its own; the rest of the push still applies.
  QTest::newRow("null beside a change") << R"({"connected":null,"occ_stat":"off"})" << true
                                        << R"({"connected":true,"rent_stat":"off","occ_stat":"off","temp":21.0})";
}

void TstStatusUnitSite::unitPush() {
  QFETCH(QString, changes);
  QFETCH(bool, published);
  QFETCH(QString, state);
  Connection c;
  // This push creates the unit. The spy is attached afterwards, so it counts only what the row's
  // changes publish.
  c.push(R"({"unit_manage":{"u1":{"connected":true,"rent_stat":"off","occ_stat":"on","temp":21.0}}})");
  auto unit = c.ctrl.model().getUnitStatusProvider("u1");
  QSignalSpy spy(unit.get(), &ObservableBase::changed);
  c.push(QStringLiteral(R"({"unit_manage":{"u1":%1}})").arg(changes));
  QCOMPARE(spy.count(), published ? 1 : 0);
  QCOMPARE(jtext(unit->state()), state);
}

void TstStatusUnitSite::unitAccessorDefaults_data() {
  QTest::addColumn<QString>("status");
  QTest::addColumn<QString>("expected");
  QTest::newRow("empty") << "{}"
                         << R"({"connected":false,"rent_stat":"off","occ_stat":"off","rem_rent_op":false})";
  // A value of the wrong type reads as the default and is not converted: the string "true" gives
  // false, and the number 1 gives "off".
  QTest::newRow("wrong types") << R"({"connected":"yes","rent_stat":1,"occ_stat":null,"rem_rent_op":"true"})"
                               << R"({"connected":false,"rent_stat":"off","occ_stat":"off","rem_rent_op":false})";
  QTest::newRow("all present") << R"({"connected":true,"rent_stat":"on","occ_stat":"on","rem_rent_op":true})"
                               << R"({"connected":true,"rent_stat":"on","occ_stat":"on","rem_rent_op":true})";
}

void TstStatusUnitSite::unitAccessorDefaults() {
  QFETCH(QString, status);
  QFETCH(QString, expected);
  Connection c;
  // Even the empty status "{}" registers the unit. If it did not, getUnitStatus would return an
  // empty map instead of the four defaults.
  c.push(QStringLiteral(R"({"unit_manage":{"u1":%1}})").arg(status));
  QCOMPARE(jtext(c.ctrl.model().getUnitStatus("u1")), expected);
}

void TstStatusUnitSite::unitRegistryKeepsFirstHolder() {
  UnitStatusProvider provider;
  // Both holders have the same id and content, so only comparing the pointers tells which one the
  // registry kept.
  auto first = std::make_shared<UnitStatus>("u1", bj::object{});
  auto second = std::make_shared<UnitStatus>("u1", bj::object{});
  provider.add(first);
  provider.add(second);
  QCOMPARE(provider.get("u1"), first);
  // Discarding empties the registry and frees the id, so the holder refused before is accepted
  // now.
  provider.discard();
  QCOMPARE(provider.get("u1")->id(), QString("non"));
  provider.add(second);
  QCOMPARE(provider.get("u1"), second);
}

void TstStatusUnitSite::malformedUnitPushes() {
  Connection c;
  // A unit whose status is a string, null or list is not created, and neither is one from a unit
  // part that is itself a string.
  c.push(R"({"unit_manage":{"u1":"on","u2":null,"u3":[1]}})");
  c.push(R"({"unit_manage":"u1"})");
  QVERIFY(c.ctrl.model().unitNameList().isEmpty());
  // A null unit part makes it a point push.
  c.points(R"({"p1":{"type":"Ac","stat":"off"}})");
  c.push(R"({"unit_manage":null,"p1":{"stat":"on"}})");
  QVERIFY(c.ctrl.model().unitNameList().isEmpty());
  QCOMPARE(json::stringOr(*c.ctrl.model().getPointStatusProvider("p1")->state(), "stat"), QString("on"));
}

void TstStatusUnitSite::siteList() {
  Connection c;
  // The ids are out of alphabetical order to show that the list keeps the order it was given. The
  // entry "s3" is not a map and is left out.
  c.ctrl.createSiteList(test::jsonValue(R"({"s2":{"attr":{"name":"North","size":3},"stat":{"error":false},"mac":"aa"},)"
                                        R"("s1":{"attr":{"name":"South"}},"s3":"bad"})"));
  QCOMPARE(c.ctrl.model().siteIdList(), QStringList({"s2", "s1"}));
  // The list shows only attr and stat: "mac" is left out, and the missing stat of s1 appears as an
  // empty map.
  QCOMPARE(jtext(c.ctrl.model().getSiteList()),
           QString(R"({"s2":{"attr":{"name":"North","size":3},"stat":{"error":false}},)"
                   R"("s1":{"attr":{"name":"South"},"stat":{}}})"));
  auto s2 = c.ctrl.model().getSiteStatusProvider("s2");
  QCOMPARE(s2->name(), QString("North"));
  QCOMPARE(c.ctrl.model().getSiteStatusProvider("s9")->id(), QString("non"));

  // The re-read list after a change: new holders, a dropped site keeps its last one.
  c.ctrl.createSiteList(test::jsonValue(R"({"s1":{"attr":{"name":"South"}}})"));
  QCOMPARE(c.ctrl.model().siteIdList(), QStringList{"s1"});
  QCOMPARE(c.ctrl.model().getSiteStatusProvider("s2"), s2);
  // The dropped site can still be looked up but no longer takes updates, so its error value stays
  // false.
  c.ctrl.updateSiteState(test::jsonValue(R"({"s2":{"error":true}})"));
  QCOMPARE(json::isTrue(s2->stat(), "error"), false);
  c.ctrl.createSiteList(test::jsonValue("{}"));
  QVERIFY(c.ctrl.model().siteIdList().isEmpty());
  c.ctrl.createSiteList(test::jsonValue("[]"));
  QVERIFY(c.ctrl.model().getSiteList().empty());
}

void TstStatusUnitSite::sitePush_data() {
  QTest::addColumn<QString>("entry");
  QTest::addColumn<QString>("changes");
  QTest::addColumn<bool>("published");
  QTest::addColumn<QString>("state");

  const QString site =
      R"({"attr":{"name":"A","location":"L1","size":2},"stat":{"error":false,"alert":true},"mac":"m"})";
  // location and size go into attr and publish without being compared with the held value; other
  // keys go into stat and publish only on a difference.
  QTest::newRow("unchanged location still publishes") << site << R"({"location":"L1"})" << true << site;
  // Null overwrites an attribute, unlike a status value, where the row "null status value" shows
  // it is skipped.
  QTest::newRow("null size is taken")
      << site << R"({"size":null})" << true
      << R"({"attr":{"name":"A","location":"L1","size":null},"stat":{"error":false,"alert":true},"mac":"m"})";
  QTest::newRow("unchanged status") << site << R"({"error":false,"alert":true})" << false << site;
  QTest::newRow("null status value") << site << R"({"alert":null})" << false << site;
  QTest::newRow("changed and new status values")
      << site << R"({"error":true,"comm":"ok"})" << true
      << R"({"attr":{"name":"A","location":"L1","size":2},"stat":{"error":true,"alert":true,"comm":"ok"},"mac":"m"})";
  // A missing stat or attr map is not created by a push; the values meant for it are dropped and
  // nothing is published.
  QTest::newRow("no status map") << R"({"attr":{"name":"A"}})"
                                 << R"({"error":true})" << false << R"({"attr":{"name":"A"}})";
  QTest::newRow("no attribute map") << R"({"stat":{"error":false}})"
                                    << R"({"location":"L2","size":4})" << false << R"({"stat":{"error":false}})";
  // The location is dropped because attr is a string, but the error value still reaches stat, and
  // that alone causes the publication.
  QTest::newRow("attribute map of another type")
      << R"({"attr":"A","stat":{"error":false}})"
      << R"({"location":"L2","error":true})" << true << R"({"attr":"A","stat":{"error":true}})";
}

void TstStatusUnitSite::sitePush() {
  QFETCH(QString, entry);
  QFETCH(QString, changes);
  QFETCH(bool, published);
  QFETCH(QString, state);
  Connection c;
  c.ctrl.createSiteList(test::jsonValue(QStringLiteral(R"({"s1":%1})").arg(entry)));
  auto site = c.ctrl.model().getSiteStatusProvider("s1");
  // Taken before the push, to show that an update builds a new map and leaves the one already
  // handed out alone.
  const StateMap before = site->state();
  QSignalSpy spy(site.get(), &ObservableBase::changed);
  // Every row also pushes the unknown site s9, which must not disturb s1 or its signal count.
  c.ctrl.updateSiteState(test::jsonValue(QStringLiteral(R"({"s1":%1,"s9":{"error":true}})").arg(changes)));
  QCOMPARE(spy.count(), published ? 1 : 0);
  QCOMPARE(jtext(site->state()), state);
  QCOMPARE(jtext(before), entry);  // a published map never changes afterwards
}

void TstStatusUnitSite::siteAccessors() {
  SiteStatus full(
      "s1", test::jsonObject(R"({"attr":{"ver":"3.1","model":"M-100","name":"HQ","mac":"in-attr"},"mac":"00:11"})"));
  QCOMPARE(full.version(), QString("3.1"));
  QCOMPARE(full.model(), QString("M-100"));
  QCOMPARE(full.name(), QString("HQ"));
  // The address comes from the top level of the entry, not from the "mac" inside attr. The bare
  // site below has only the inner one and gives an empty string.
  QCOMPARE(full.macaddr(), QString("00:11"));
  QVERIFY(full.stat().empty());
  // The number in "ver" reads as an empty string and the list in "stat" as an empty map, while
  // attr() still returns the held values unconverted.
  SiteStatus bare("s2", test::jsonObject(R"({"attr":{"ver":3,"mac":"in-attr"},"stat":[1]})"));
  QCOMPARE(bare.version(), QString());
  QCOMPARE(bare.model(), QString());
  QCOMPARE(bare.macaddr(), QString());
  QVERIFY(bare.stat().empty());
  QCOMPARE(jtext(bare.attr()), QString(R"({"ver":3,"mac":"in-attr"})"));
}

void TstStatusUnitSite::malformedSitePushes() {
  Connection c;
  c.ctrl.createSiteList(test::jsonValue(R"({"s1":{"attr":{},"stat":{"error":false}}})"));
  auto site = c.ctrl.model().getSiteStatusProvider("s1");
  QSignalSpy spy(site.get(), &ObservableBase::changed);
  // None of these four pushes holds a map of changes for s1: its value is a string, then null,
  // then the whole push is a list, then null.
  c.ctrl.updateSiteState(test::jsonValue(R"({"s1":"error"})"));
  c.ctrl.updateSiteState(test::jsonValue(R"({"s1":null})"));
  c.ctrl.updateSiteState(test::jsonValue(R"(["s1"])"));
  c.ctrl.updateSiteState(bj::value());
  QCOMPARE(spy.count(), 0);
}

void TstStatusUnitSite::energyPush_data() {
  QTest::addColumn<QString>("push");
  QTest::addColumn<QString>("meter");

  const QString meter = R"({"month":100,"day":10,"hour":1,"daily":[1,2,3,4,5],"hourly":[0,1,2]})";
  QTest::newRow("meter not held") << R"({"m9":{"day":99,"day_index":0}})" << meter;
  // Positions count from zero: day_index 3 replaces the fourth entry of "daily", turning 4 into
  // 12, while "day" itself also becomes 12.
  QTest::newRow("day with its position") << R"({"m1":{"day":12,"day_index":3}})"
                                         << R"({"month":100,"day":12,"hour":1,"daily":[1,2,3,12,5],"hourly":[0,1,2]})";
  // The list entry is written only together with a value; a null day leaves both "day" and "daily"
  // as they were.
  QTest::newRow("position without a day") << R"({"m1":{"day_index":3,"day":null}})" << meter;
  QTest::newRow("month and hour") << R"({"m1":{"month":120,"hour":4,"hour_index":2}})"
                                  << R"({"month":120,"day":10,"hour":4,"daily":[1,2,3,4,5],"hourly":[0,1,4]})";
  // "daily" has five entries, so 4 is the last valid position. With 5 the day is still taken, but
  // the list is neither written nor extended.
  QTest::newRow("position past the end") << R"({"m1":{"day":12,"day_index":5,"hour":3,"hour_index":30}})"
                                         << R"({"month":100,"day":12,"hour":3,"daily":[1,2,3,4,5],"hourly":[0,1,2]})";
  QTest::newRow("negative position") << R"({"m1":{"day":12,"day_index":-1}})"
                                     << R"({"month":100,"day":12,"hour":1,"daily":[1,2,3,4,5],"hourly":[0,1,2]})";
  // A string or a fraction is no position, so only the plain values change. The next row shows
  // that 1.0 counts as the whole number 1.
  QTest::newRow("position that is no whole number")
      << R"({"m1":{"day":12,"day_index":"3","hour":3,"hour_index":1.5}})"
      << R"({"month":100,"day":12,"hour":3,"daily":[1,2,3,4,5],"hourly":[0,1,2]})";
  QTest::newRow("real number position") << R"({"m1":{"day":12,"day_index":1.0}})"
                                        << R"({"month":100,"day":12,"hour":1,"daily":[1,12,3,4,5],"hourly":[0,1,2]})";
  QTest::newRow("pushed record that is not a map") << R"({"m1":[1]})" << meter;
  QTest::newRow("pushed record null") << R"({"m1":null})" << meter;
}

void TstStatusUnitSite::energyPush() {
  QFETCH(QString, push);
  QFETCH(QString, meter);
  Connection c;
  auto energy = c.ctrl.model().getRtEnergyStatusProvider();
  // init runs before the spy is attached, so the count below covers the push alone.
  energy->init(test::jsonObject(
      R"({"m1":{"month":100,"day":10,"hour":1,"daily":[1,2,3,4,5],"hourly":[0,1,2]},"m2":{"day":1,"daily":7}})"));
  const StateMap before = c.ctrl.model().getRtEnergyData();
  QSignalSpy spy(energy.get(), &ObservableBase::changed);
  c.ctrl.rte_cos(test::jsonValue(push));
  // This holds even for rows that leave m1 unchanged, unlike units, where equal values publish
  // nothing.
  QCOMPARE(spy.count(), 1);  // every push publishes
  QCOMPARE(c.ctrl.model().getRtEnergyData(), energy->state());
  QCOMPARE(jtext(*json::getObject(*energy->state(), "m1")), meter);
  // The earlier map must keep its inner lists too, so writing a position may not touch a list
  // shared with it.
  QCOMPARE(jtext(*json::getObject(*before, "m1")),
           QString(R"({"month":100,"day":10,"hour":1,"daily":[1,2,3,4,5],"hourly":[0,1,2]})"));

  // A meter whose "daily" is not a list takes the day alone.
  c.ctrl.rte_cos(test::jsonValue(R"({"m2":{"day":2,"day_index":0}})"));
  QCOMPARE(jtext(*json::getObject(*energy->state(), "m2")), QString(R"({"day":2,"daily":7})"));
}

void TstStatusUnitSite::energyPushThatIsNotAMap() {
  Connection c;
  auto energy = c.ctrl.model().getRtEnergyStatusProvider();
  // The state is an empty map before any data arrives, so it can be dereferenced at once.
  QVERIFY(energy->state()->empty());
  QSignalSpy spy(energy.get(), &ObservableBase::changed);
  // Publishing on every push applies only to maps; a list or a null value is ignored without a
  // signal.
  c.ctrl.rte_cos(test::jsonValue(R"(["cos",{}])"));
  c.ctrl.rte_cos(bj::value());
  QCOMPARE(spy.count(), 0);
}

ZELMO_TEST_GUILESS_MAIN(TstStatusUnitSite)

}  // namespace tst_status_unit_site

#include "tst_status_unit_site.moc"
