// Point list build, point pushes, updateAttr and the point state holders.
#include "ZelmoLib/api/api_impl.h"
#include "ZelmoLib/api/model_reads.h"
#include "ZelmoLib/api/data_model.h"
#include "ZelmoLib/status/point_storage.h"
#include "support/test_main.h"
#include <QSignalSpy>
#include <QTest>
#include <cstdint>
#include <cstring>
#include <set>
#include <tuple>

#include "support/test_json.h"
#include "tst_status_fixture.h"

namespace tst_status_point {

using namespace zelmo;
using namespace zelmo::test;
namespace bj = boost::json;

// Tests of work spread over turns use 50'000 points, too many for one slice. The short lists
// elsewhere are complete as soon as they are handed over, so those tests can read the model at
// once.
class TstStatusPoint : public QObject {
  Q_OBJECT
 private Q_SLOTS:
  void buildSplitsStatusFromInformation_data();
  void buildSplitsStatusFromInformation();
  void buildKeepsReplyOrderAndSkipsBadEntries();
  void longListIsBuiltOverTurnsAndKeepsItsPushes();
  void aReplacedBuildStopsItsSlices();
  void longPushIsAppliedOverTurnsInOrder();
  void push_data();
  void push();
  void holderAskedForAfterPushes_data();
  void holderAskedForAfterPushes();
  void eachPublicationIsANewImmutableMap();
  void watcherHearsOnlyItsPoint();
  void pushesForUnknownOrMalformedTargetsChangeNothing_data();
  void pushesForUnknownOrMalformedTargetsChangeNothing();
  void updateAttr_data();
  void updateAttr();
  void holdersAfterRebuild();
  void holdersOfAListReplacedWhileBuilt();
  void defaultHolder();
  void registryFindsEveryEntry();
  void storagePiecesKeepTheirAlignment_data();
  void storagePiecesKeepTheirAlignment();
  void storageHoldsWholeEntries();
};

// Each row gives one point entry and the two maps built from it: the state, with the status keys
// and the defaults, and the information, with the entry as it came.
void TstStatusPoint::buildSplitsStatusFromInformation_data() {
  QTest::addColumn<QString>("entry");
  QTest::addColumn<QString>("state");
  QTest::addColumn<QString>("info");

  // The keys stat, sp and temp go to both maps; name, type and icon stay in the information only.
  // The defaults for comm_stat, error and alert come after the reported keys and are not written
  // to the information.
  QTest::newRow("status keys only, defaults added")
      << R"({"name":"Room 1","type":"Ac","stat":"on","sp":25.0,"temp":24,"icon":"ac"})"
      << R"({"stat":"on","sp":25.0,"temp":24,"comm_stat":true,"error":{},"alert":{}})"
      << R"({"name":"Room 1","type":"Ac","stat":"on","sp":25.0,"temp":24,"icon":"ac"})";
  // A null counts as not reported: the state takes the default, while the information keeps the
  // null.
  QTest::newRow("null comm_stat, error and alert") << R"({"type":"Ac","comm_stat":null,"error":null,"alert":null})"
                                                   << R"({"comm_stat":true,"error":{},"alert":{}})"
                                                   << R"({"type":"Ac","comm_stat":null,"error":null,"alert":null})";
  QTest::newRow("reported comm_stat and flags kept")
      << R"({"type":"Ac","comm_stat":false,"error":{"E1":true},"alert":{"A1":false}})"
      << R"({"comm_stat":false,"error":{"E1":true},"alert":{"A1":false}})"
      << R"({"type":"Ac","comm_stat":false,"error":{"E1":true},"alert":{"A1":false}})";
  // Whatever mstat the reply has, a Selection starts as Inactive. This is the one case here where
  // the information differs from the entry, since both maps have to agree on it.
  QTest::newRow("selection is inactive in both maps")
      << R"({"type":"Selection","mstat":"Active","name":"Sel"})"
      << R"({"mstat":"Inactive","comm_stat":true,"error":{},"alert":{}})"
      << R"({"type":"Selection","mstat":"Inactive","name":"Sel"})";
  QTest::newRow("selection without mstat gains it") << R"({"type":"Selection"})"
                                                    << R"({"mstat":"Inactive","comm_stat":true,"error":{},"alert":{}})"
                                                    << R"({"type":"Selection","mstat":"Inactive"})";
  // Keys are matched whole: wtemp is status, while wtemp_limit, which begins the same way, is
  // information only.
  QTest::newRow("chiller water temperature is status")
      << R"({"type":"Chiller","stat":"off","wtemp":7.5,"wtemp_limit":[5,10]})"
      << R"({"stat":"off","wtemp":7.5,"comm_stat":true,"error":{},"alert":{}})"
      << R"({"type":"Chiller","stat":"off","wtemp":7.5,"wtemp_limit":[5,10]})";
}

void TstStatusPoint::buildSplitsStatusFromInformation() {
  QFETCH(QString, entry);
  QFETCH(QString, state);
  QFETCH(QString, info);
  Connection c;
  // The entry text is put in as the value of p1, so a row needs to write only the point's own map.
  c.points(QStringLiteral(R"({"p1":%1})").arg(entry));
  QCOMPARE(c.state("p1"), state);
  QCOMPARE(c.info("p1"), info);
  QCOMPARE(c.ctrl.model().getPointStatusProvider("p1")->id(), QString("p1"));
}

void TstStatusPoint::buildKeepsReplyOrderAndSkipsBadEntries() {
  Connection c;
  c.points(R"({"z":{"type":"Ac"},"bad":"text","a":{"type":"Ac"},"n":null,"m":{"type":"Value"}})");
  // The order is that of the reply, not sorted: z comes before a. The text and the null are left
  // out without ending the build, so m behind them is still there.
  QCOMPARE(c.ctrl.model().pointIdList(), QStringList({"z", "a", "m"}));
  // A skipped id gives an empty map rather than a null pointer, so callers can read it without a
  // check.
  QVERIFY(c.ctrl.model().pointData("bad")->empty());

  // A payload that is not a map is not a point list: the one held stays.
  c.ctrl.createPointList(bj::value("garbage"));
  QCOMPARE(c.ctrl.model().pointIdList(), QStringList({"z", "a", "m"}));
  // An empty map empties it.
  c.points("{}");
  QVERIFY(c.ctrl.model().pointIdList().isEmpty());
}

// A long list is built a slice per event-loop turn: what waits for it runs once it is built,
// and pushes that come meanwhile are applied then, in their order, to points built early or
// late alike. A new list replaces one still being built, with the pushes held for it.
void TstStatusPoint::longListIsBuiltOverTurnsAndKeepsItsPushes() {
  // Makes n points p0, p1 and so on in order, so p0 falls into the first slice and the highest
  // number into the last.
  auto list = [](int n, const char* stat) {
    bj::object points;
    for (int i = 0; i < n; ++i)
      points[json::toStd(QStringLiteral("p%1").arg(i))] = bj::object{{"type", "Ac"}, {"stat", stat}, {"temp", 20}};
    return points;
  };
  Connection c;
  c.ctrl.createPointList(list(50'000, "off"));
  // No event loop has run since the call, so only the first slice can be there.
  QVERIFY(c.ctrl.model().isBuilding());
  QVERIFY(c.ctrl.model().pointIdList().size() < 50'000);
  int ran = 0;
  // Registered during the build, the callback must wait for its end and then run exactly once.
  c.ctrl.model().whenBuilt(&c.ctrl, [&] { ++ran; });
  // One point from the first slice and one from the last. Both changes are held until the build
  // ends, though p0 could already take its own.
  c.push(R"({"p0":{"stat":"on"},"p49999":{"stat":"on"}})");
  // A second push for the same point: the final state needs stat from the first and temp from this
  // one, so neither may replace the other while held.
  c.push(R"({"p49999":{"temp":21}})");
  // The wait runs the event loop, which is what lets the remaining slices be built.
  QTRY_VERIFY(!c.ctrl.model().isBuilding());
  QCOMPARE(ran, 1);
  const QStringList ids = c.ctrl.model().pointIdList();
  QCOMPARE(ids.size(), 50'000);
  QCOMPARE(ids.first(), QString("p0"));
  QCOMPARE(ids.last(), QString("p49999"));
  QCOMPARE(c.state("p0"), QString(R"({"stat":"on","temp":20,"comm_stat":true,"error":{},"alert":{}})"));
  QCOMPARE(c.state("p49999"), QString(R"({"stat":"on","temp":21,"comm_stat":true,"error":{},"alert":{}})"));

  // Replaced while it is built: the held push belonged to the list that went.
  c.ctrl.createPointList(list(50'000, "off"));
  // A callback waiting for the build survives the replacement and runs when the new list is
  // complete, which takes the count from 1 to 2. Only the held pushes go with the old list.
  c.ctrl.model().whenBuilt(&c.ctrl, [&] { ++ran; });
  c.push(R"({"p1":{"stat":"on"}})");
  c.points(R"({"p1":{"type":"Ac","stat":"off"}})");
  QVERIFY(!c.ctrl.model().isBuilding());
  QCOMPARE(ran, 2);
  QCOMPARE(c.ctrl.model().pointIdList(), QStringList({"p1"}));
  // p1 is in both lists, so the push held for the old one would show here as on if it were carried
  // over.
  QCOMPARE(c.state("p1"), QString(R"({"stat":"off","comm_stat":true,"error":{},"alert":{}})"));
}

// A list that replaces one still being built is built a slice per turn as well: the slice
// the replaced build had asked for does not go on with the new one (whose memory may be the
// old one's), which would build two slices a turn.
void TstStatusPoint::aReplacedBuildStopsItsSlices() {
  auto list = [] {
    bj::object points;
    for (int i = 0; i < 50'000; ++i)
      points[json::toStd(QStringLiteral("p%1").arg(i))] = bj::object{{"type", "Ac"}, {"stat", "off"}};
    return points;
  };
  // A queued call reaches its object as a MetaCall event, so counting these at the model counts
  // slices asked for. Returning false lets each event through to do its work.
  struct SliceCounter : QObject {
    int calls = 0;
    bool eventFilter(QObject*, QEvent* e) override {
      calls += e->type() == QEvent::MetaCall;
      return false;
    }
  } counter;
  Connection c;
  // The filter has to sit on the model object that receives the queued calls, so the test goes
  // past the controller's public side to reach it.
  DataModel& model = ApiImpl::of(c.ctrl).model();
  // Delivers the calls already queued before the counter is installed, so that it starts from
  // zero.
  QCoreApplication::sendPostedEvents(&model, QEvent::MetaCall);
  model.installEventFilter(&counter);
  c.ctrl.createPointList(list());
  QVERIFY(c.ctrl.model().isBuilding());
  // The second list comes before the loop has run, so the slice queued by the first build is still
  // waiting when its list goes.
  c.ctrl.createPointList(list());
  QVERIFY(c.ctrl.model().isBuilding());
  // The two slices asked for so far: the replaced build's and the new one's.
  QCoreApplication::sendPostedEvents(&model, QEvent::MetaCall);
  // Events posted while this delivery runs wait for the next one, so one call to sendPostedEvents
  // stands for one turn. Both queued slices arrive here, but only the new build's may queue
  // another.
  QCOMPARE(counter.calls, 2);
  QVERIFY(c.ctrl.model().isBuilding());
  // One build goes on, one slice a turn.
  QCoreApplication::sendPostedEvents(&model, QEvent::MetaCall);
  // If the replaced build had gone on, two slices would be queued for this turn and the count
  // would be 4.
  QCOMPARE(counter.calls, 3);
  QTRY_VERIFY(!c.ctrl.model().isBuilding());
  QCOMPARE(c.ctrl.model().pointIdList().size(), 50'000);
}

// A long push is applied a slice per event-loop turn; a push behind it waits its turn, so
// the later value of a point stays, and every point ends with what was pushed last. Each slice
// names the points it changed. A new list drops the pushes not applied yet.
void TstStatusPoint::longPushIsAppliedOverTurnsInOrder() {
  constexpr int kPoints = 50'000;
  // The three maps have the same ids in the same order: the list itself at 20, a push of 21 for
  // every point and another of 30.
  bj::object points, warmer, hotter;
  for (int i = 0; i < kPoints; ++i) {
    const std::string id = json::toStd(QStringLiteral("p%1").arg(i));
    points[id] = bj::object{{"type", "Ac"}, {"stat", "off"}, {"temp", 20}};
    warmer[id] = bj::object{{"temp", 21}};
    hotter[id] = bj::object{{"temp", 30}};
  }
  Connection c;
  c.ctrl.createPointList(points);
  // The build has to end first. A push sent during it would be held, and the checks on the first
  // slice of the push would fail.
  QTRY_VERIFY(!c.ctrl.model().isBuilding());
  int slices = 0;
  std::set<PointRecord*> named;
  // Counts the signals and gathers the points they name. The set holds a point once however often
  // it is named, so its size says how many different points were reported.
  connect(&c.ctrl, &ZelmoController::pointsPushed, &c.ctrl, [&](const std::vector<PushedPoint>& changed) {
    ++slices;
    for (const auto& pushed : changed) named.insert(pushed.point);
  });

  c.ctrl.cos(warmer);
  // The first slice is applied within the call itself: p0 is already at 21, while p49999 is still
  // at 20 with the rest waiting.
  QVERIFY(ApiImpl::of(c.ctrl).model().pushesPending());
  QCOMPARE(c.state("p0"), QString(R"({"stat":"off","temp":21,"comm_stat":true,"error":{},"alert":{}})"));
  QCOMPARE(c.state("p49999"), QString(R"({"stat":"off","temp":20,"comm_stat":true,"error":{},"alert":{}})"));
  // This push is short enough for one slice, yet it must queue. Applied at once, its 22 for p49999
  // would later be overwritten by the 21 of the long push.
  c.push(R"({"p49999":{"temp":22},"p0":{"temp":23}})");
  QCOMPARE(c.state("p49999"), QString(R"({"stat":"off","temp":20,"comm_stat":true,"error":{},"alert":{}})"));
  QTRY_VERIFY(!ApiImpl::of(c.ctrl).model().pushesPending());
  QVERIFY(slices >= 2);
  // p0 and p49999 are changed by both pushes but count once here, so reaching kPoints means that
  // no point was left unnamed.
  QCOMPARE(int(named.size()), kPoints);
  QCOMPARE(c.state("p0"), QString(R"({"stat":"off","temp":23,"comm_stat":true,"error":{},"alert":{}})"));
  QCOMPARE(c.state("p1"), QString(R"({"stat":"off","temp":21,"comm_stat":true,"error":{},"alert":{}})"));
  QCOMPARE(c.state("p49999"), QString(R"({"stat":"off","temp":22,"comm_stat":true,"error":{},"alert":{}})"));

  // The list that comes while a push is applied holds the points as they are now.
  c.ctrl.cos(hotter);
  QVERIFY(ApiImpl::of(c.ctrl).model().pushesPending());
  c.points(R"({"p1":{"type":"Ac","stat":"off","temp":25}})");
  // Replacing the list drops the waiting slices at once, not when their turn comes.
  QVERIFY(!ApiImpl::of(c.ctrl).model().pushesPending());
  // The turn the dropped push had asked for changes nothing.
  QCoreApplication::processEvents();
  QCOMPARE(c.state("p1"), QString(R"({"stat":"off","temp":25,"comm_stat":true,"error":{},"alert":{}})"));
}

// Each row gives an entry, one change map, whether the holder signals, and both maps afterwards.
// State and information follow separate rules, so a row can change one without the other.
void TstStatusPoint::push_data() {
  QTest::addColumn<QString>("entry");
  QTest::addColumn<QString>("changes");
  QTest::addColumn<bool>("published");
  QTest::addColumn<QString>("state");
  QTest::addColumn<QString>("info");

  // The error map is reported and the other two defaults are not, which is why error stands before
  // comm_stat and alert in the expected states.
  const QString ac = R"({"type":"Ac","stat":"on","sp":25.0,"error":{"E1":false}})";
  QTest::newRow("values equal to the state")
      << ac << R"({"stat":"on","sp":25.0})" << false
      << R"({"stat":"on","sp":25.0,"error":{"E1":false},"comm_stat":true,"alert":{}})" << ac;
  // The default comm_stat is in the state but not in the information. The pushed true equals the
  // state, so nothing is signalled, yet the information gains the key.
  QTest::newRow("equal state, changed information")
      << ac << R"({"comm_stat":true,"stat":"on"})" << false
      << R"({"stat":"on","sp":25.0,"error":{"E1":false},"comm_stat":true,"alert":{}})"
      << R"({"type":"Ac","stat":"on","sp":25.0,"error":{"E1":false},"comm_stat":true})";
  // Numbers compare by value, so 25 equals 25.0. The held real stays as it is, in both maps.
  QTest::newRow("integer equal to the held real")
      << ac << R"({"sp":25})" << false << R"({"stat":"on","sp":25.0,"error":{"E1":false},"comm_stat":true,"alert":{}})"
      << ac;
  // Maps compare by content: a new error map with the same flags is no change.
  QTest::newRow("equal flag map") << ac << R"({"error":{"E1":false}})" << false
                                  << R"({"stat":"on","sp":25.0,"error":{"E1":false},"comm_stat":true,"alert":{}})"
                                  << ac;
  // Two keys differ, but the holder signals once for the whole map. The new key mode goes to the
  // end of both maps, and sp is left alone.
  QTest::newRow("one change of several keys")
      << ac << R"({"stat":"off","sp":25.0,"mode":"cool"})" << true
      << R"({"stat":"off","sp":25.0,"error":{"E1":false},"comm_stat":true,"alert":{},"mode":"cool"})"
      << R"({"type":"Ac","stat":"off","sp":25.0,"error":{"E1":false},"mode":"cool"})";
  // The build keeps name out of the state, but a push puts it there too, so a watcher hears of the
  // new name.
  QTest::newRow("key outside the status attributes")
      << ac << R"({"name":"Hall"})" << true
      << R"({"stat":"on","sp":25.0,"error":{"E1":false},"comm_stat":true,"alert":{},"name":"Hall"})"
      << R"({"type":"Ac","stat":"on","sp":25.0,"error":{"E1":false},"name":"Hall"})";
  // For an Ac point a null does not wipe the last known value: the state keeps on and nothing is
  // signalled, while the information takes the null.
  QTest::newRow("null for an Ac point reaches only the information")
      << ac << R"({"stat":null})" << false
      << R"({"stat":"on","sp":25.0,"error":{"E1":false},"comm_stat":true,"alert":{}})"
      << R"({"type":"Ac","stat":null,"sp":25.0,"error":{"E1":false}})";
  // For a Value point a null is a reading of its own: it replaces 12.5 in both maps and is
  // signalled.
  QTest::newRow("null for a Value point clears the state")
      << R"({"type":"Value","av":12.5})"
      << R"({"av":null})" << true << R"({"av":null,"comm_stat":true,"error":{},"alert":{}})"
      << R"({"type":"Value","av":null})";
  // The state gains av as null and signals it, but the information does not, because a null never
  // adds a key there.
  QTest::newRow("null for a Value point whose state lacks the key")
      << R"({"type":"Value"})"
      << R"({"av":null})" << true << R"({"comm_stat":true,"error":{},"alert":{},"av":null})"
      << R"({"type":"Value"})";
  // For an Ac point a null neither enters the state nor adds a key to the information, so both
  // maps stay as they were.
  QTest::newRow("null for a key held nowhere")
      << ac << R"({"hum":null})" << false
      << R"({"stat":"on","sp":25.0,"error":{"E1":false},"comm_stat":true,"alert":{}})" << ac;
  QTest::newRow("empty change map") << ac << "{}" << false
                                    << R"({"stat":"on","sp":25.0,"error":{"E1":false},"comm_stat":true,"alert":{}})"
                                    << ac;
}

void TstStatusPoint::push() {
  QFETCH(QString, entry);
  QFETCH(QString, changes);
  QFETCH(bool, published);
  QFETCH(QString, state);
  QFETCH(QString, info);
  Connection c;
  c.points(QStringLiteral(R"({"p1":%1})").arg(entry));
  // The holder is taken before the push, so that the spy is listening when the change is applied.
  auto holder = c.ctrl.model().getPointStatusProvider("p1");
  QSignalSpy spy(holder.get(), &ObservableBase::changed);
  c.push(QStringLiteral(R"({"p1":%1})").arg(changes));
  QCOMPARE(spy.count(), published ? 1 : 0);
  QCOMPARE(c.state("p1"), state);
  QCOMPARE(c.info("p1"), info);
}

// A point's holder is made when first asked for: it starts from what the pushes before made
// of the point, and hears the pushes after.
void TstStatusPoint::holderAskedForAfterPushes_data() {
  QTest::addColumn<QStringList>("pushes");
  QTest::addColumn<QString>("state");
  QTest::addColumn<QString>("info");
  const QString entry = R"({"type":"Ac","name":"Room","stat":"off","temp":20})";
  QTest::newRow("no push") << QStringList{} << R"({"stat":"off","temp":20,"comm_stat":true,"error":{},"alert":{}})"
                           << entry;
  QTest::newRow("one push") << QStringList{R"({"p1":{"stat":"on"}})"}
                            << R"({"stat":"on","temp":20,"comm_stat":true,"error":{},"alert":{}})"
                            << R"({"type":"Ac","name":"Room","stat":"on","temp":20})";
  // temp goes from 20 over 21 to 22, and stat stays on from the first push as the second does not
  // name it. The change for p2 in the same push must not leak into p1.
  QTest::newRow("pushes over each other and another point")
      << QStringList{R"({"p1":{"stat":"on","temp":21},"p2":{"stat":"on"}})",
                     R"({"p1":{"temp":22,"error":{"E1":true}}})"}
      << R"({"stat":"on","temp":22,"comm_stat":true,"error":{"E1":true},"alert":{}})"
      << R"({"type":"Ac","name":"Room","stat":"on","temp":22,"error":{"E1":true}})";
  // In the state the new name goes to the end, as it was not there before; in the information it
  // replaces Room at its old position.
  QTest::newRow("a push of a descriptive key")
      << QStringList{R"({"p1":{"name":"Hall"}})"}
      << R"({"stat":"off","temp":20,"comm_stat":true,"error":{},"alert":{},"name":"Hall"})"
      << R"({"type":"Ac","name":"Hall","stat":"off","temp":20})";
}

void TstStatusPoint::holderAskedForAfterPushes() {
  QFETCH(QStringList, pushes);
  QFETCH(QString, state);
  QFETCH(QString, info);
  Connection c;
  c.points(R"({"p1":{"type":"Ac","name":"Room","stat":"off","temp":20},"p2":{"type":"Ac","stat":"off"}})");
  for (const QString& push : pushes) c.push(push);
  // Read before any holder is asked for, to show that the state does not depend on one.
  QCOMPARE(jtext(c.ctrl.model().pointState("p1")), state);
  auto holder = c.ctrl.model().getPointStatusProvider("p1");
  QCOMPARE(holder->id(), QString("p1"));
  QCOMPARE(jtext(holder->state()), state);
  QCOMPARE(jtext(holder->info()), info);
  // Asking again gives the same holder, so everyone who watches the point shares it.
  QCOMPARE(c.ctrl.model().getPointStatusProvider("p1"), holder);
  QSignalSpy spy(holder.get(), &ObservableBase::changed);
  c.push(R"({"p1":{"temp":30}})");
  QCOMPARE(spy.count(), 1);
  QCOMPARE(json::getNumber(*holder->state(), "temp"), 30.0);
  // The model and the holder hand out the very same map, not two equal ones, so they cannot drift
  // apart after a push.
  QCOMPARE(c.ctrl.model().pointState("p1"), holder->state());
}

void TstStatusPoint::eachPublicationIsANewImmutableMap() {
  Connection c;
  c.points(R"({"p1":{"type":"Ac","stat":"off"}})");
  auto holder = c.ctrl.model().getPointStatusProvider("p1");
  // Keeping this pointer keeps the first map alive. Its address cannot be used again, so the
  // identity checks below hold for certain.
  const StateMap before = holder->state();
  c.push(R"({"p1":{"stat":"on"}})");
  const StateMap on = holder->state();
  QVERIFY(on != before);
  // A reader that took the map before the push must not see it change: the first map still says
  // off.
  QCOMPARE(jtext(before), QString(R"({"stat":"off","comm_stat":true,"error":{},"alert":{}})"));
  c.push(R"({"p1":{"stat":"off"}})");
  // Equal contents to the first map, yet a map of its own.
  QVERIFY(holder->state() != before && holder->state() != on);
  QCOMPARE(jtext(holder->state()), jtext(before));
  QCOMPARE(jtext(on), QString(R"({"stat":"on","comm_stat":true,"error":{},"alert":{}})"));
}

void TstStatusPoint::watcherHearsOnlyItsPoint() {
  Connection c;
  c.points(R"({"p1":{"type":"Ac","stat":"off"},"p2":{"type":"Ac","stat":"off"}})");
  // The temporary pointer ends with this line. The spy keeps working because the model goes on
  // holding the holder it made.
  QSignalSpy spy1(c.ctrl.model().getPointStatusProvider("p1").get(), &ObservableBase::changed);
  QSignalSpy spy2(c.ctrl.model().getPointStatusProvider("p2").get(), &ObservableBase::changed);
  c.push(R"({"p1":{"stat":"on"}})");
  QCOMPARE(spy1.count(), 1);
  QCOMPARE(spy2.count(), 0);
  c.push(R"({"p1":{"stat":"on"},"p2":{"stat":"off"}})");  // nothing new for either
  QCOMPARE(spy1.count(), 1);
  QCOMPARE(spy2.count(), 0);
  // Both points now change in one push, so each holder signals once: the first count goes from 1
  // to 2, the second from 0 to 1.
  c.push(R"({"p1":{"stat":"off"},"p2":{"stat":"on"}})");
  QCOMPARE(spy1.count(), 2);
  QCOMPARE(spy2.count(), 1);
}

// Each payload is wrong in one place: the whole push, the id, the change map or the unit part.
void TstStatusPoint::pushesForUnknownOrMalformedTargetsChangeNothing_data() {
  QTest::addColumn<QString>("payload");
  QTest::newRow("null payload") << "null";
  QTest::newRow("list payload") << R"(["p1",{"stat":"on"}])";
  QTest::newRow("unknown point") << R"({"p9":{"stat":"on"}})";
  QTest::newRow("change map is text") << R"({"p1":"on"})";
  QTest::newRow("change map is a list") << R"({"p1":[1,2]})";
  QTest::newRow("change map is null") << R"({"p1":null})";
  // The change for p1 is well formed and differs from its state, but the bad unit part makes the
  // whole push go, so p1 must stay silent as well.
  QTest::newRow("unit push that is not a map") << R"({"unit_manage":[1],"p1":{"stat":"on"}})";
}

void TstStatusPoint::pushesForUnknownOrMalformedTargetsChangeNothing() {
  QFETCH(QString, payload);
  Connection c;
  c.points(R"({"p1":{"type":"Ac","stat":"off"}})");
  auto holder = c.ctrl.model().getPointStatusProvider("p1");
  QSignalSpy spy(holder.get(), &ObservableBase::changed);
  c.push(payload);
  QCOMPARE(spy.count(), 0);
  QCOMPARE(c.ctrl.model().pointIdList(), QStringList{"p1"});
  // The push must not create p9 either: asking for it gives the shared default holder, whose id is
  // non.
  QCOMPARE(c.ctrl.model().getPointStatusProvider("p9")->id(), QString("non"));
  QVERIFY(c.ctrl.model().pointData("p9")->empty());
  QVERIFY(c.ctrl.model().unitNameList().isEmpty());
}

// Only keys that the information already has and that are not status are written; the state stays
// the same in each row.
void TstStatusPoint::updateAttr_data() {
  QTest::addColumn<QString>("attributes");
  QTest::addColumn<QString>("info");

  const QString entry = R"({"type":"Ac","name":"Room","stat":"off","sp":24,"off_timer":30})";
  // stat and sp are held, but as status they change only when a push reports them, so both maps
  // keep the old values.
  QTest::newRow("status values wait for the push") << R"({"stat":"on","sp":26})" << entry;
  QTest::newRow("held information is written") << R"({"name":"Hall","off_timer":60})"
                                               << R"({"type":"Ac","name":"Hall","stat":"off","sp":24,"off_timer":60})";
  // The entry has no fanstep, and updateAttr writes over held keys without adding new ones.
  QTest::newRow("unknown attribute is not added") << R"({"fanstep":"auto"})" << entry;
  // All three rules in one call: stat is left to the push, off_timer goes from 30 to 90 and
  // fanstep is dropped. One refused key does not stop the others.
  QTest::newRow("mixed") << R"({"stat":"on","off_timer":90,"fanstep":"auto"})"
                         << R"({"type":"Ac","name":"Room","stat":"off","sp":24,"off_timer":90})";
}

void TstStatusPoint::updateAttr() {
  QFETCH(QString, attributes);
  QFETCH(QString, info);
  Connection c;
  c.points(R"({"p1":{"type":"Ac","name":"Room","stat":"off","sp":24,"off_timer":30}})");
  auto holder = c.ctrl.model().getPointStatusProvider("p1");
  // Taken before the call, so the last check compares with the actual state rather than a text
  // written out here.
  const QString state = c.state("p1");
  QSignalSpy spy(holder.get(), &ObservableBase::changed);
  holder->updateAttr(test::jsonObject(attributes));
  QCOMPARE(spy.count(), 0);
  QCOMPARE(c.info("p1"), info);
  QCOMPARE(c.state("p1"), state);
}

void TstStatusPoint::holdersAfterRebuild() {
  Connection c;
  c.points(R"({"p1":{"type":"Ac","stat":"off"},"p2":{"type":"Ac","stat":"off"}})");
  // Both holders are asked for before the rebuild; p1 will be in the next list and p2 will not,
  // which are the two cases checked below.
  auto oldP1 = c.ctrl.model().getPointStatusProvider("p1");
  auto oldP2 = c.ctrl.model().getPointStatusProvider("p2");
  auto oldInfo = c.ctrl.model().pointData("p1");

  // The reconnection's point list no longer has p2.
  c.points(R"({"p1":{"type":"Ac","stat":"on"}})");
  auto newP1 = c.ctrl.model().getPointStatusProvider("p1");
  QVERIFY(newP1 != oldP1);
  QCOMPARE(c.state("p1"), QString(R"({"stat":"on","comm_stat":true,"error":{},"alert":{}})"));

  // The replaced notifier keeps its last state and no longer changes.
  QSignalSpy oldSpy(oldP1.get(), &ObservableBase::changed);
  // The push reaches only the new list: p1 goes from on to off there, and p2 is unknown to it.
  c.push(R"({"p1":{"stat":"off"},"p2":{"stat":"on"}})");
  QCOMPARE(oldSpy.count(), 0);
  QCOMPARE(jtext(oldP1->state()), QString(R"({"stat":"off","comm_stat":true,"error":{},"alert":{}})"));
  QCOMPARE(jtext(*oldInfo), QString(R"({"type":"Ac","stat":"off"})"));
  QCOMPARE(jtext(oldP1->info()), QString(R"({"type":"Ac","stat":"off"})"));
  // The new holder's point did take the push that left the old holder silent.
  QCOMPARE(c.state("p1"), QString(R"({"stat":"off","comm_stat":true,"error":{},"alert":{}})"));

  // A dropped identifier keeps its last holder, while its data is gone.
  QCOMPARE(c.ctrl.model().getPointStatusProvider("p2"), oldP2);
  QVERIFY(c.ctrl.model().pointData("p2")->empty());
}

// The holders are read from the point list being built, then from the list before it, then
// from those kept of identifiers a list no longer has.
void TstStatusPoint::holdersOfAListReplacedWhileBuilt() {
  Connection c;
  c.points(R"({"a":{"type":"Ac"},"b":{"type":"Ac"}})");
  // Holders exist only once asked for, so a and b must be fetched here for the later lists to have
  // something to keep.
  auto a = c.ctrl.model().getPointStatusProvider("a");
  auto b = c.ctrl.model().getPointStatusProvider("b");
  bj::object big;
  for (int i = 0; i < 50'000; ++i) big[json::toStd(QStringLiteral("p%1").arg(i))] = bj::object{{"type", "Ac"}};
  // Added last, so a is in the part not built when the checks below run. b is not in the big list
  // at all.
  big["a"] = bj::object{{"type", "Ac"}};
  c.ctrl.createPointList(std::move(big));
  QVERIFY(c.ctrl.model().isBuilding());
  // Not built yet: the holders of the list before.
  QCOMPARE(c.ctrl.model().getPointStatusProvider("a"), a);
  QCOMPARE(c.ctrl.model().getPointStatusProvider("b"), b);
  // p0 is in the first slice, so it already has a point and gets a holder of its own while the
  // rest is being built.
  auto p0 = c.ctrl.model().getPointStatusProvider("p0");
  QCOMPARE(p0->id(), QString("p0"));

  // Replaced before it is built: every identifier keeps the last holder it had.
  c.points(R"({"p1":{"type":"Ac"}})");
  QVERIFY(!c.ctrl.model().isBuilding());
  // These three come from different lists: a and b from the first one, p0 from the big one that
  // was never finished.
  QCOMPARE(c.ctrl.model().getPointStatusProvider("a"), a);
  QCOMPARE(c.ctrl.model().getPointStatusProvider("b"), b);
  QCOMPARE(c.ctrl.model().getPointStatusProvider("p0"), p0);
  QCOMPARE(c.ctrl.model().getPointStatusProvider("p1")->id(), QString("p1"));
  // Only the holder of p0 is kept; its data went with the list.
  QVERIFY(c.ctrl.model().pointData("p0")->empty());

  // A later list that has them again gives them new holders.
  c.points(R"({"a":{"type":"Ac"},"p0":{"type":"Ac"}})");
  // A kept holder serves only while its id is in no list. With a and p0 back, new holders take
  // over, while b, still absent, keeps its old one.
  QVERIFY(c.ctrl.model().getPointStatusProvider("a") != a);
  QVERIFY(c.ctrl.model().getPointStatusProvider("p0") != p0);
  QCOMPARE(c.ctrl.model().getPointStatusProvider("b"), b);
  QCOMPARE(c.ctrl.model().getPointStatusProvider("q1")->id(), QString("non"));
}

// The registry's index over its entries: growth, a repeated identifier, erasure, taking.
void TstStatusPoint::registryFindsEveryEntry() {
  StatusRegistry<int> r;
  const int n = 5000;
  // Inserting 5000 entries one by one makes the index grow repeatedly; the loop below then checks
  // that no entry was lost on the way.
  for (int i = 0; i < n; ++i) r.insert("id" + std::to_string(i), std::make_shared<int>(i));
  // Inserting an id again replaces its value at the old place: id7 stays at place 7 with the value
  // -7, and the size stays at 5000.
  r.insert("id7", std::make_shared<int>(-7));
  QCOMPARE(r.size(), std::size_t(n));
  for (int i = 0; i < n; ++i) {
    const std::string id = "id" + std::to_string(i);
    QVERIFY(r.contains(id));
    QCOMPARE(r.placeOf(id), std::optional<std::size_t>(i));
    QCOMPARE(*r.find(id), i == 7 ? -7 : i);
  }
  QVERIFY(!r.contains("id5000"));
  QVERIFY(!r.contains(""));

  // Erased entries go; the others keep their order and are found at their new places.
  for (int i = 0; i < n; i += 3) QVERIFY(r.erase("id" + std::to_string(i)));
  QVERIFY(!r.erase("id0"));
  // Counts the entries that are left, in order, which gives the place each should have now: id1 at
  // 0, id2 at 1, id4 at 2.
  std::size_t place = 0;
  for (int i = 0; i < n; ++i) {
    const std::string id = "id" + std::to_string(i);
    QCOMPARE(r.contains(id), i % 3 != 0);
    if (i % 3 != 0) QCOMPARE(r.placeOf(id), std::optional<std::size_t>(place++));
  }
  QCOMPARE(r.size(), place);
  // The hint is where the search starts, and it comes back as the place after the entry found. id1
  // is at 0, so it returns 1, ready for a reader that goes through the entries in order.
  std::size_t hint = 0;
  QCOMPARE(*r.find("id1", hint), 1);
  QCOMPARE(hint, std::size_t(1));

  // A taken entry leaves its place empty.
  QCOMPARE(*r.take("id2"), 2);
  // Unlike erase, take removes only the value. The id stays known and the places behind it do not
  // shift, so contains is true while find gives null.
  QVERIFY(r.contains("id2"));
  QCOMPARE(r.find("id2"), nullptr);
  // id3 was erased above, so it gives null too; take alone does not tell an unknown id from an
  // emptied one.
  QCOMPARE(r.take("id3"), nullptr);

  StatusRegistry<int> other;
  other.insert("x", std::make_shared<int>(1));
  // The index must move together with the entries: x has to be found in r and id1 in the other
  // registry.
  r.swap(other);
  QCOMPARE(r.size(), std::size_t(1));
  QCOMPARE(*r.find("x"), 1);
  QCOMPARE(*other.find("id1"), 1);
  other.clear();
  QVERIFY(!other.contains("id1"));
  // A cleared registry must still be usable, with an index that starts again from nothing.
  other.insert("y", std::make_shared<int>(2));
  QCOMPARE(*other.find("y"), 2);
}

void TstStatusPoint::defaultHolder() {
  Connection c;
  auto d = c.ctrl.model().getPointStatusProvider("never");
  QCOMPARE(d->id(), QString("non"));
  QVERIFY(d->state()->empty());
  QVERIFY(d->info().empty());
  // Unknown ids share one holder. Its id is non whichever id was asked for, so a caller can
  // recognise it by that.
  QCOMPARE(c.ctrl.model().getPointStatusProvider("other"), d);
  c.points(R"({"p1":{"type":"Ac"}})");
  // Building a list does not replace the default holder, so a caller may keep it across logins.
  QCOMPARE(c.ctrl.model().getPointStatusProvider("never"), d);
}

// The point list's pool: pieces aligned as asked (the tables of objects and arrays ask for
// sixteen), none overlapping, a freed piece handed out again for the same request.
void TstStatusPoint::storagePiecesKeepTheirAlignment_data() {
  // The two lists go together by position: the first size is asked for with the first alignment,
  // and so on.
  QTest::addColumn<QList<int>>("sizes");
  QTest::addColumn<QList<int>>("aligns");
  QTest::newRow("texts") << QList<int>{1, 7, 8, 9, 31} << QList<int>{1, 1, 8, 1, 8};
  QTest::newRow("tables") << QList<int>{16, 48, 120, 512} << QList<int>{16, 16, 16, 16};
  // An 8-byte piece can leave the next free byte off a 16-byte boundary, so the 40-byte table
  // after it checks that the gap is skipped.
  QTest::newRow("tables after odd texts") << QList<int>{8, 40, 8, 24, 8, 500} << QList<int>{8, 16, 1, 16, 8, 16};
  // Either limit takes a request out of the pool: 513 and 4096 are over 512 bytes, and the last
  // asks for only 16 bytes but with an alignment of 32.
  QTest::newRow("beyond the pool") << QList<int>{513, 8, 4096, 16} << QList<int>{16, 8, 16, 32};
}

void TstStatusPoint::storagePiecesKeepTheirAlignment() {
  QFETCH(QList<int>, sizes);
  QFETCH(QList<int>, aligns);
  bj::storage_ptr storage = PointStorage::make();
  // Enough rounds that the pieces cross from one page of the pool to the next.
  std::vector<std::tuple<std::byte*, std::size_t, std::size_t>> pieces;
  for (int round = 0; round < 2000; ++round)
    for (qsizetype i = 0; i < sizes.size(); ++i) {
      const auto n = std::size_t(sizes[i]), align = std::size_t(aligns[i]);
      auto* p = static_cast<std::byte*>(storage->allocate(n, align));
      QCOMPARE(reinterpret_cast<std::uintptr_t>(p) % align, std::uintptr_t(0));
      // Fills the whole piece with the low byte of its number, so piece 257 is full of ones.
      // Neighbours get different bytes, and a piece that reaches into the next one spoils its
      // pattern.
      std::memset(p, int(pieces.size() & 0xff), n);
      pieces.emplace_back(p, n, align);
    }
  for (std::size_t i = 0; i < pieces.size(); ++i) {
    const auto [p, n, align] = pieces[i];
    // Checked only after all pieces are handed out and filled, so an overwrite by a later piece is
    // found as well.
    for (std::size_t b = 0; b < n; ++b)
      if (p[b] != std::byte(i & 0xff)) QFAIL(qPrintable(QStringLiteral("piece %1 was overwritten").arg(i)));
  }
  // The last piece of each request the pool keeps (up to 512 bytes), freed, comes back for
  // the same request.
  for (auto it = pieces.rbegin(); it != pieces.rbegin() + sizes.size(); ++it) {
    const auto [p, n, align] = *it;
    // Pieces beyond the pool's limits are passed over, as nothing is promised about getting the
    // same address back for them.
    if (n > 512 || align > 16) continue;
    storage->deallocate(p, n, align);
    // The piece is handed out again right away, so it is in use once more and the final loop
    // returns each piece exactly once.
    QCOMPARE(storage->allocate(n, align), static_cast<void*>(p));
  }
  // Size and alignment must be those of the request, which is why they were stored beside each
  // pointer.
  for (const auto& [p, n, align] : pieces) storage->deallocate(p, n, align);
}

void TstStatusPoint::storageHoldsWholeEntries() {
  // Mixes short and long texts, numbers, flags, a list and nested maps, so that one entry asks the
  // pool for pieces of many sizes.
  const bj::value entry = bj::parse(
      R"({"name":"A rather long room name here","type":"Ac","sp":25.5,"error":{"E1":true,"E2":false},)"
      R"("modes":["cool","heat","fan","dry","auto"],"nested":{"a":{"b":[1,2,{"c":"text beyond the short form"}]}}})");
  bj::storage_ptr storage = PointStorage::make();
  std::vector<bj::object> kept;
  for (int i = 0; i < 3000; ++i) kept.emplace_back(entry.as_object(), storage);
  // Empties every second object, which returns its pieces to the pool while those of its
  // neighbours stay in use.
  for (int i = 0; i < 3000; i += 2) kept[std::size_t(i)] = bj::object(storage);
  // Fills the 1500 gaps again from the returned pieces. Had the pool given out a piece still in
  // use, an object between them would no longer equal the entry.
  for (int i = 0; i < 3000; i += 2) kept[std::size_t(i)] = bj::object(entry.as_object(), storage);
  for (const bj::object& o : kept) QCOMPARE(bj::value(o), entry);
}

ZELMO_TEST_GUILESS_MAIN(TstStatusPoint)

}  // namespace tst_status_point

#include "tst_status_point.moc"
