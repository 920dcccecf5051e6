// The indoor-air-quality room map over its document, without a connection.
#include "support/test_main.h"
#include <QTest>

#include "ZelmoLib/api/iaq_rooms.h"
#include "ZelmoLib/json_util.h"

namespace tst_iaq_rooms {

using namespace zelmo;
namespace bj = boost::json;

namespace {

// The parse result is dereferenced without a check, so pass only well-formed JSON literals.
bj::value val(const char* text) { return *json::parse(std::string_view(text)); }

// "t1" and "t2" are temperature points, "c1" a CO2 point, "n1" a point without a usage.
bj::value usageOf(const QString& id) {
  // The first letter alone decides the usage, so a new test id must start with the letter of its
  // type. "gone" would get null here, yet the expected texts keep its "co2": kept entries are
  // written as they came and don't take their type from this function.
  if (id.startsWith('t')) return "temp";
  if (id.startsWith('c')) return "co2";
  return nullptr;
}

// Decides which entries of a loaded document show up in a room's data. "gone" is left out on
// purpose, to stand for a point that must survive a save without being shown.
const QSet<QString> kKnown{"t1", "t2", "c1", "n1"};

// Two rooms: the first with a known point, a point this application does not know and an
// entry without an id; the second without entries.
const char* kDocument = R"({
  "Room A": [{"id":"t1","type":"temp","threshold_yellow":26,"threshold_red":28.5},
             {"id":"gone","type":"co2","threshold_yellow":1000,"threshold_red":1500,"note":"x"},
             {"type":"temp"}],
  "Room B": []})";

// Compares as text, so member order and number form count too: 26 and 26.0 would differ.
QString doc(const IaqRoomMap& map) { return json::writeQ(map.document(usageOf)); }
// A key the map does not hold gives a null pointer, turned into "none" so that a comparison can
// name it.
QString room(const IaqRoomMap& map, const QString& key) {
  const auto* r = map.room(key);
  return r ? json::writeQ(*r) : QStringLiteral("none");
}

}  // namespace

// Each test builds its own map, so no state passes from one to the next. A slot with a _data
// partner runs once per row.
class TstIaqRooms : public QObject {
  Q_OBJECT
 private Q_SLOTS:
  void loadKeepsUnknownEntries();
  void unreadableDocuments_data();
  void unreadableDocuments();
  void absentDocumentIsWritable();
  void nothingWritableBeforeALoad();
  void addRoom();
  void modifyRoom_data();
  void modifyRoom();
  void deleteRoom();
  void writtenTypesAndThresholds();
};

void TstIaqRooms::loadKeepsUnknownEntries() {
  IaqRoomMap map;
  QVERIFY(map.load(val(kDocument), kKnown));
  QVERIFY(map.writable());
  QCOMPARE(map.keys(), (QStringList{"iaq1", "iaq2"}));
  // Each shown entry shrinks to its id with the pair [yellow, red]. The unknown point and the
  // entry without an id are absent here and appear again only in the written document.
  QCOMPARE(room(map, "iaq1"), QString(R"({"name":"Room A","data":{"t1":[26,28.5]}})"));
  QCOMPARE(room(map, "iaq2"), QString(R"({"name":"Room B","data":{}})"));
  QCOMPARE(room(map, "iaq3"), QString("none"));
  // Written back unchanged: the shown entry first, then the kept ones as they came.
  QCOMPARE(doc(map), QString(R"({"Room A":[{"id":"t1","type":"temp","threshold_yellow":26,"threshold_red":28.5},)"
                             R"({"id":"gone","type":"co2","threshold_yellow":1000,"threshold_red":1500,"note":"x"},)"
                             R"({"type":"temp"}],"Room B":[]})"));
  // A reload numbers the rooms from iaq1 again.
  QVERIFY(map.load(val(R"({"Only":[]})"), kKnown));
  QCOMPARE(map.keys(), (QStringList{"iaq1"}));
}

void TstIaqRooms::unreadableDocuments_data() {
  QTest::addColumn<QString>("document");
  QTest::newRow("list") << "[1,2]";
  QTest::newRow("text") << R"("rooms")";
  QTest::newRow("number") << "3";
  QTest::newRow("boolean") << "true";
}

void TstIaqRooms::unreadableDocuments() {
  QFETCH(QString, document);
  IaqRoomMap map;
  // A good document is loaded first, so that the empty key list below proves the failed load
  // dropped the earlier rooms.
  QVERIFY(map.load(val(kDocument), kKnown));
  QVERIFY(!map.load(*json::parse(document), kKnown));
  QVERIFY(!map.writable());
  QVERIFY(map.keys().isEmpty());
  QVERIFY(!map.add("New", {}));
  QVERIFY(map.keys().isEmpty());
}

void TstIaqRooms::absentDocumentIsWritable() {
  IaqRoomMap map;
  // JSON null counts as a document with no rooms yet, unlike a list, text, number or boolean,
  // which make the load fail.
  QVERIFY(map.load(bj::value(nullptr), kKnown));
  QVERIFY(map.writable());
  QVERIFY(map.keys().isEmpty());
  QCOMPARE(map.add("First", bj::object{{"c1", bj::array{800, 1200}}}), std::optional<QString>("iaq1"));
  QCOMPARE(doc(map), QString(R"({"First":[{"id":"c1","type":"co2","threshold_yellow":800,"threshold_red":1200}]})"));
}

void TstIaqRooms::nothingWritableBeforeALoad() {
  IaqRoomMap map;
  QVERIFY(!map.writable());
  QVERIFY(!map.add("New", {}));
  // A failed read on a fresh map leaves it as unwritable as before.
  map.readFailed();
  QVERIFY(!map.add("New", {}));
  QVERIFY(map.keys().isEmpty());
  // After a failed read, a room held before is gone and cannot be changed.
  QVERIFY(map.load(val(kDocument), kKnown));
  map.readFailed();
  QVERIFY(!map.modify("iaq1", "Renamed", {}));
  QVERIFY(!map.remove("iaq2"));
  QVERIFY(map.keys().isEmpty());
}

void TstIaqRooms::addRoom() {
  IaqRoomMap map;
  QVERIFY(map.load(val(kDocument), kKnown));
  // A refused add returns an empty optional and uses up no key: the next room still gets iaq3.
  QCOMPARE(map.add("Room B", {}), std::optional<QString>());
  QCOMPARE(map.keys(), (QStringList{"iaq1", "iaq2"}));
  QCOMPARE(map.add("Room C", bj::object{{"t2", bj::array{25.0, 27.0}}}), std::optional<QString>("iaq3"));
  QCOMPARE(map.keys(), (QStringList{"iaq1", "iaq2", "iaq3"}));
  QCOMPARE(doc(map), QString(R"({"Room A":[{"id":"t1","type":"temp","threshold_yellow":26,"threshold_red":28.5},)"
                             R"({"id":"gone","type":"co2","threshold_yellow":1000,"threshold_red":1500,"note":"x"},)"
                             R"({"type":"temp"}],"Room B":[],)"
                             R"("Room C":[{"id":"t2","type":"temp","threshold_yellow":25.0,"threshold_red":27.0}]})"));
}

void TstIaqRooms::modifyRoom_data() {
  QTest::addColumn<QString>("key");
  QTest::addColumn<QString>("name");
  QTest::addColumn<bool>("result");
  QTest::addColumn<QString>("document");
  const QString unchanged = R"({"Room A":[{"id":"t1","type":"temp","threshold_yellow":26,"threshold_red":28.5},)"
                            R"({"id":"gone","type":"co2","threshold_yellow":1000,"threshold_red":1500,"note":"x"},)"
                            R"({"type":"temp"}],"Room B":[]})";
  // Every row sends the same new data, c1 with 900 and 1400. Where it is accepted, c1 replaces t1
  // while the two kept entries stay behind it.
  QTest::newRow("keeps its own name")
      << "iaq1"
      << "Room A" << true
      << R"({"Room A":[{"id":"c1","type":"co2","threshold_yellow":900,"threshold_red":1400},)"
         R"({"id":"gone","type":"co2","threshold_yellow":1000,"threshold_red":1500,"note":"x"},)"
         R"({"type":"temp"}],"Room B":[]})";
  // The new name takes the old one's place, so the room stays ahead of Room B.
  QTest::newRow("renamed in place")
      << "iaq1"
      << "Hall" << true
      << R"({"Hall":[{"id":"c1","type":"co2","threshold_yellow":900,"threshold_red":1400},)"
         R"({"id":"gone","type":"co2","threshold_yellow":1000,"threshold_red":1500,"note":"x"},)"
         R"({"type":"temp"}],"Room B":[]})";
  QTest::newRow("another room's name") << "iaq1"
                                       << "Room B" << false << unchanged;
  QTest::newRow("key not held") << "iaq7"
                                << "Hall" << false << unchanged;
}

void TstIaqRooms::modifyRoom() {
  QFETCH(QString, key);
  QFETCH(QString, name);
  QFETCH(bool, result);
  QFETCH(QString, document);
  IaqRoomMap map;
  QVERIFY(map.load(val(kDocument), kKnown));
  QCOMPARE(map.modify(key, name, bj::object{{"c1", bj::array{900, 1400}}}), result);
  QCOMPARE(doc(map), document);
  // Neither a rename nor a refusal changes the keys, so a caller may go on using the one it holds.
  QCOMPARE(map.keys(), (QStringList{"iaq1", "iaq2"}));
}

void TstIaqRooms::deleteRoom() {
  IaqRoomMap map;
  QVERIFY(map.load(val(R"({"A":[],"B":[],"C":[]})"), kKnown));
  QVERIFY(!map.remove("iaq9"));
  QVERIFY(map.remove("iaq2"));
  QVERIFY(!map.remove("iaq2"));
  QCOMPARE(map.keys(), (QStringList{"iaq1", "iaq3"}));
  QCOMPARE(doc(map), QString(R"({"A":[],"C":[]})"));
  // A key is never given twice between two loads.
  QCOMPARE(map.add("B", {}), std::optional<QString>("iaq4"));
  // iaq2 is free again but the new room gets iaq4, and it is written last, not in the place of the
  // deleted B.
  QCOMPARE(doc(map), QString(R"({"A":[],"C":[],"B":[]})"));
}

void TstIaqRooms::writtenTypesAndThresholds() {
  IaqRoomMap map;
  // Thresholds are taken as they come, missing ones as null; a known point listed twice
  // keeps its first place with the later thresholds.
  QVERIFY(map.load(val(R"({"R":[{"id":"n1","threshold_red":5},{"id":"t1","threshold_yellow":1,"threshold_red":2},
                                 {"id":"n1","threshold_yellow":3,"threshold_red":4},"junk",7]})"),
                   kKnown));
  // The first n1 has only a red threshold, 5; the later entry replaces the whole pair, giving
  // [3,4], still ahead of t1.
  QCOMPARE(room(map, "iaq1"), QString(R"({"name":"R","data":{"n1":[3,4],"t1":[1,2]}})"));
  // Entries that are not objects, "junk" and 7, are kept as well. Types come from usageOf: t1 had
  // none in the source and is written with "temp".
  QCOMPARE(doc(map), QString(R"({"R":[{"id":"n1","type":null,"threshold_yellow":3,"threshold_red":4},)"
                             R"({"id":"t1","type":"temp","threshold_yellow":1,"threshold_red":2},"junk",7]})"));
  // A pair that is not a list of two writes nulls.
  QVERIFY(map.modify("iaq1", "R", bj::object{{"t2", bj::array{20}}, {"c1", "bad"}}));
  // The short list [20] fills yellow and leaves red null; the text "bad" leaves both null. The
  // known points n1 and t1 are gone because the new data replaces all shown entries.
  QCOMPARE(doc(map), QString(R"({"R":[{"id":"t2","type":"temp","threshold_yellow":20,"threshold_red":null},)"
                             R"({"id":"c1","type":"co2","threshold_yellow":null,"threshold_red":null},"junk",7]})"));
}

ZELMO_TEST_GUILESS_MAIN(TstIaqRooms)

}  // namespace tst_iaq_rooms

#include "tst_iaq_rooms.moc"
