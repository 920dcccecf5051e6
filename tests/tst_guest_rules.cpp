// The guest-room rules without a controller: the overview's layout rules and icons, the
// room list order, the document changes (which keep what they do not change) and the
// control-parameter texts, choices and record.
#include "support/test_main.h"
#include <QTest>

#include "ZelmoPage/global_access.h"
#include "ZelmoLib/guest/control_params.h"
#include "ZelmoLib/guest/guest_room_document.h"
#include "ZelmoLib/json_util.h"
#include "ZelmoLib/words/number_text.h"
#include "ZelmoWidget/guest/guest_room_tiles.h"
#include "ZelmoWidget/kit/zelmo_page.h"
#include "support/test_support.h"

namespace tst_guest_rules {

using namespace zelmo;
namespace bj = boost::json;

namespace {

// Text that does not parse to a JSON object becomes an empty object. A row whose literal is
// malformed therefore runs as the empty document and shows up only through its expected value.
bj::object doc(const char* text) { return json::parseObject(text).value_or(bj::object{}); }

// Flattens the sections to one comparable line: units joined by commas, sections by "|", and a
// heading followed by ":" only when it is set. That keeps a section without a heading ("B,A,C")
// apart from a location without rooms ("2F:").
QString layoutText(const std::vector<guest::OverviewSection>& sections) {
  QStringList parts;
  for (const auto& s : sections) parts << (s.heading ? *s.heading + QLatin1Char(':') : QString()) + s.units.join(',');
  return parts.join(QLatin1Char('|'));
}

// The two fallbacks are not interchangeable: the single bed stands for a room the document has no
// object for, the question mark for a room whose object holds no icon the rules know.
const QString kSingle = QStringLiteral("assets/icons/single_bed.svg");
const QString kQuestion = QStringLiteral("assets/icons/question.svg");

}  // namespace

// Each test is a pair of slots. The _data slot fills a table, and Qt Test calls the slot of the
// same name once per row, where QFETCH reads the columns by name and type. A column renamed or
// retyped in one of the two must change in the other as well. Documents travel as JSON text and
// are parsed afresh per row, so no row sees what another has changed.
class TstGuestRules : public QObject {
  Q_OBJECT
 private Q_SLOTS:
  // Runs once before the tests. choiceTables compares labels with rsys().getWord, so the resources
  // have to be loaded by then; if this check fails, Qt Test runs none of the tests.
  void initTestCase() { QVERIFY(test::await(rsys().load())); }
  void overviewLayout_data();
  void overviewLayout();
  void roomIcons_data();
  void roomIcons();
  void settingsOrder_data();
  void settingsOrder();
  void changesKeepOtherMembers_data();
  void changesKeepOtherMembers();
  void locationNames_data();
  void locationNames();
  void tileState_data();
  void tileState();
  void setPointForms_data();
  void setPointForms();
  void choiceTables();
  void recordKeepsUntouchedSetPoints_data();
  void recordKeepsUntouchedSetPoints();
  void incompleteRecords_data();
  void incompleteRecords();
  void crossedSetPoints_data();
  void crossedSetPoints();
};

// Two layouts are told apart. Without locations there is one section without a heading: the stored
// room order first, then the controller's remaining units in the controller's order. With
// locations, they alone decide what is shown.
void TstGuestRules::overviewLayout_data() {
  QTest::addColumn<QString>("document");
  QTest::addColumn<QString>("expected");
  // Units A, B, C; the controller reports A, B and C.
  QTest::newRow("empty document") << "{}"
                                  << "A,B,C";
  // X is unknown to the controller and drops out; C is missing from the stored order and is
  // appended, so B, X, A becomes B, A, C.
  QTest::newRow("room order, no locations") << R"({"locations": [], "roomOrder": ["B", "X", "A"]})"
                                            << "B,A,C";
  // A unit stored twice is shown twice; only the units not listed at all, A and B, are added
  // behind it.
  QTest::newRow("room order listing one twice") << R"({"locations": [], "roomOrder": ["C", "C"]})"
                                                << "C,C,A,B";
  QTest::newRow("no locations member") << R"({"rooms": {}, "roomOrder": ["C"]})"
                                       << "C,A,B";
  // Nothing is appended here: A and C stand in no location and are not shown, the unknown Z is
  // dropped, and 2F keeps its heading though it has no rooms.
  QTest::newRow("locations")
      << R"({"locations": [{"name": "1F", "room_order": ["B", "Z"]}, {"name": "2F", "room_order": []}]})"
      << "1F:B|2F:";
}

void TstGuestRules::overviewLayout() {
  QFETCH(QString, document);
  QFETCH(QString, expected);
  const QStringList units{"A", "B", "C"};
  QCOMPARE(layoutText(guest::overviewSections(doc(document.toUtf8().constData()), units)), expected);
}

// The rows separate "no object for this room" from "an object without a usable icon". A change
// that treats both as missing would turn the question marks into single beds.
void TstGuestRules::roomIcons_data() {
  QTest::addColumn<QString>("document");
  QTest::addColumn<QString>("asset");
  QTest::newRow("no rooms") << "{}" << kSingle;
  QTest::newRow("rooms null") << R"({"rooms": null})" << kSingle;
  // The icon asked for is always that of room A, so B's stored suite must not leak into the
  // answer.
  QTest::newRow("no room object") << R"({"rooms": {"B": {"icon": "Suite.png"}}})" << kSingle;
  // The document stores a PNG name, which is a key into the known icons and not a path:
  // "Suite.png" leads to suite_room.svg.
  QTest::newRow("stored icon") << R"({"rooms": {"A": {"icon": "Suite.png"}}})"
                               << "assets/icons/suite_room.svg";
  QTest::newRow("unknown name") << R"({"rooms": {"A": {"icon": "Bunk.png"}}})" << kQuestion;
  QTest::newRow("object without icon") << R"({"rooms": {"A": {}}})" << kQuestion;
  // An icon that is a number counts as an unknown name, not as a missing room, and must not throw.
  QTest::newRow("icon of another type") << R"({"rooms": {"A": {"icon": 3}}})" << kQuestion;
}

void TstGuestRules::roomIcons() {
  QFETCH(QString, document);
  QFETCH(QString, asset);
  QCOMPARE(guest::roomIconAsset(guest::storedIcon(doc(document.toUtf8().constData()), "A")), asset);
}

// The settings list starts with the stored order and ends with the units that order lacks, as the
// overview without locations does, but it also leaves out the rooms given as removed.
void TstGuestRules::settingsOrder_data() {
  QTest::addColumn<QString>("document");
  QTest::addColumn<QStringList>("removed");
  QTest::addColumn<QStringList>("expected");
  QTest::newRow("controller order") << "{}" << QStringList() << QStringList{"A", "B", "C"};
  QTest::newRow("room order") << R"({"roomOrder": ["C", "A"]})" << QStringList() << QStringList{"C", "A", "B"};
  // A is taken out of the stored order and must not come back with the controller's remaining
  // units: C, A with A removed gives C, then B.
  QTest::newRow("removed room") << R"({"roomOrder": ["C", "A"]})" << QStringList{"A"} << QStringList{"C", "B"};
  QTest::newRow("unknown entries") << R"({"roomOrder": ["Q", "B"]})" << QStringList() << QStringList{"B", "A", "C"};
}

void TstGuestRules::settingsOrder() {
  QFETCH(QString, document);
  QFETCH(QStringList, removed);
  QFETCH(QStringList, expected);
  QCOMPARE(guest::settingsOrder(doc(document.toUtf8().constData()), {"A", "B", "C"}, removed), expected);
}

// Each change is a small command of words parted by blanks: "icon room file", "forget room",
// "reorder places", "delete place" and "put place name rooms", where the place "-" means a new
// location. The expected text is compared as a whole, so the order of the members counts as well
// as their values.
void TstGuestRules::changesKeepOtherMembers_data() {
  QTest::addColumn<QString>("change");
  QTest::addColumn<QString>("before");
  QTest::addColumn<QString>("after");
  // The members "note", "tag" and "extra" mean nothing to the rules tested here. They show that a
  // change edits the document in place instead of rebuilding it from the members it knows.
  const char* base =
      R"({"locations": [{"name": "1F", "room_order": ["A", "B"], "note": 1}, {"name": "2F", "room_order": ["C"]}], "rooms": {"A": {"icon": "Twin.png", "tag": "x"}}, "roomOrder": ["B", "A"], "extra": true})";
  QTest::newRow("icon of a room with an object")
      << "icon A Suite.png" << base
      << R"({"locations":[{"name":"1F","room_order":["A","B"],"note":1},{"name":"2F","room_order":["C"]}],"rooms":{"A":{"icon":"Suite.png","tag":"x"}},"roomOrder":["B","A"],"extra":true})";
  // A "rooms" that is null is replaced by an object before the icon is stored in it.
  QTest::newRow("icon when rooms is null") << "icon C Double.png"
                                           << R"({"locations": [], "rooms": null})"
                                           << R"({"locations":[],"rooms":{"C":{"icon":"Double.png"}}})";
  // The room goes from three places: the room order of its location, "rooms" and "roomOrder". The
  // emptied "rooms" stays as {} and is not removed.
  QTest::newRow("forget a room")
      << "forget A" << base
      << R"({"locations":[{"name":"1F","room_order":["B"],"note":1},{"name":"2F","room_order":["C"]}],"rooms":{},"roomOrder":["B"],"extra":true})";
  // The numbers are the old places in their new sequence, so "1,0" puts 2F first. Each location
  // moves as a whole and takes its "note" along.
  QTest::newRow("reorder locations")
      << "reorder 1,0" << base
      << R"({"locations":[{"name":"2F","room_order":["C"]},{"name":"1F","room_order":["A","B"],"note":1}],"rooms":{"A":{"icon":"Twin.png","tag":"x"}},"roomOrder":["B","A"],"extra":true})";
  // Only the location goes. Its rooms A and B keep their icon entries and their places in
  // "roomOrder".
  QTest::newRow("delete a location")
      << "delete 0" << base
      << R"({"locations":[{"name":"2F","room_order":["C"]}],"rooms":{"A":{"icon":"Twin.png","tag":"x"}},"roomOrder":["B","A"],"extra":true})";
  // Name and rooms are both replaced at place 1. B now stands in 1F and in 3F, because putting a
  // location does not take its rooms out of the others.
  QTest::newRow("rename a location")
      << "put 1 3F B,C" << base
      << R"({"locations":[{"name":"1F","room_order":["A","B"],"note":1},{"name":"3F","room_order":["B","C"]}],"rooms":{"A":{"icon":"Twin.png","tag":"x"}},"roomOrder":["B","A"],"extra":true})";
  QTest::newRow("new location in an empty document") << "put - 1F A"
                                                     << "{}"
                                                     << R"({"locations":[{"name":"1F","room_order":["A"]}]})";
  // Locations are known by their place: two of one name, one without a name and entries
  // that are no location. Those stay where they are; the locations move around them.
  const char* odd =
      R"({"locations": [{"name": "1F", "room_order": ["A"]}, 7, {"room_order": ["B"]}, {"name": "1F", "room_order": ["C"]}, "x"]})";
  // The locations stand at places 0, 2 and 3; the 7 and the "x" hold places 1 and 4. The order
  // 3,0,2 fills 0, 2 and 3 in turn, so the location of room C comes to 0, that of A to 2 and that
  // of B to 3.
  QTest::newRow("reorder around other entries")
      << "reorder 3,0,2" << odd
      << R"({"locations":[{"name":"1F","room_order":["C"]},7,{"name":"1F","room_order":["A"]},{"room_order":["B"]},"x"]})";
  // Place 1 holds the 7. One entry that is no location refuses the whole order, and nothing is
  // moved.
  QTest::newRow("reorder naming an entry that is no location")
      << "reorder! 1,0,2" << odd
      << R"({"locations":[{"name":"1F","room_order":["A"]},7,{"room_order":["B"]},{"name":"1F","room_order":["C"]},"x"]})";
  // Place 2 is not named. An order has to name every location, as one left out would have no slot
  // of its own.
  QTest::newRow("reorder leaving a location out")
      << "reorder! 3,0" << odd
      << R"({"locations":[{"name":"1F","room_order":["A"]},7,{"room_order":["B"]},{"name":"1F","room_order":["C"]},"x"]})";
  QTest::newRow("delete the second of one name")
      << "delete 3" << odd << R"({"locations":[{"name":"1F","room_order":["A"]},7,{"room_order":["B"]},"x"]})";
  QTest::newRow("delete an entry that is no location")
      << "delete! 1" << odd
      << R"({"locations":[{"name":"1F","room_order":["A"]},7,{"room_order":["B"]},{"name":"1F","room_order":["C"]},"x"]})";
  // "name" is written behind "room_order" because the member is new to this object; an existing
  // name, as in the row below, keeps its position.
  QTest::newRow("name the nameless")
      << "put 2 2F B" << odd
      << R"({"locations":[{"name":"1F","room_order":["A"]},7,{"room_order":["B"],"name":"2F"},{"name":"1F","room_order":["C"]},"x"]})";
  QTest::newRow("edit the second of one name")
      << "put 3 1F C,D" << odd
      << R"({"locations":[{"name":"1F","room_order":["A"]},7,{"room_order":["B"]},{"name":"1F","room_order":["C","D"]},"x"]})";
}

// Carries out one command on a parsed copy and compares the whole document afterwards. For reorder
// and delete the returned bool is checked too, so a refusal has to be reported and must leave no
// half-made change behind.
void TstGuestRules::changesKeepOtherMembers() {
  QFETCH(QString, change);
  QFETCH(QString, before);
  QFETCH(QString, after);
  bj::object d = doc(before.toUtf8().constData());
  // The words are split at single blanks, so names and icon files in the table cannot contain any.
  const QStringList w = change.split(' ');
  if (w[0] == "icon") guest::setRoomIcon(d, w[1], w[2]);
  if (w[0] == "forget") guest::forgetRoom(d, w[1]);
  // A "!" marks a change that is refused and leaves the document as it was.
  const bool refused = w[0].endsWith('!');
  const QString what = refused ? w[0].chopped(1) : w[0];
  if (what == "reorder") {
    QList<int> order;
    for (const QString& n : w[1].split(',')) order << n.toInt();
    QCOMPARE(guest::reorderLocations(d, order), !refused);
  }
  if (what == "delete") QCOMPARE(guest::deleteLocation(d, w[1].toInt()), !refused);
  // A nullopt place appends a new location; a number edits the entry at that place. No row expects
  // a put to be refused, hence the plain QVERIFY.
  if (what == "put")
    QVERIFY(
        guest::putLocation(d, w[1] == "-" ? std::nullopt : std::optional<int>(w[1].toInt()), w[2], w[3].split(',')));
  QCOMPARE(json::writeQ(d), after);
}

void TstGuestRules::locationNames_data() {
  QTest::addColumn<QString>("name");
  QTest::addColumn<int>("editing");  // a place in "locations"; -1: a new location
  QTest::addColumn<bool>("taken");
  // 1F, 2F, 1F again, a location without a name, an entry that is no location.
  QTest::newRow("own name") << "2F" << 1 << false;
  // The location being edited is 1F at place 0, and 2F belongs to place 1.
  QTest::newRow("another location's name") << "2F" << 0 << true;
  QTest::newRow("new with a used name") << "1F" << -1 << true;
  // Names are told apart as the user reads them: not by case or blanks.
  QTest::newRow("letter case differs") << "1f" << -1 << true;
  QTest::newRow("blanks differ") << " 1F " << -1 << true;
  QTest::newRow("own name in other case") << "2f" << 1 << false;
  // The document does hold a location without a name, but having none does not count as a name in
  // use.
  QTest::newRow("empty, not used") << "" << -1 << false;
  // Places 0 and 2 are both called 1F. Saving place 2 unchanged must pass, or a document that
  // already holds the double name could not be edited there.
  QTest::newRow("own name that another has too") << "1F" << 2 << false;
  QTest::newRow("name of the second of one name") << "1F" << 1 << true;
  QTest::newRow("naming the nameless") << "3F" << 3 << false;
  QTest::newRow("the nameless keeps none") << "" << 3 << false;
}

// Puts three functions together as a caller does: the place gives the own name, the names of the
// other entries are collected without that place, and nameTaken weighs the new name against both.
void TstGuestRules::locationNames() {
  QFETCH(QString, name);
  QFETCH(int, editing);
  QFETCH(bool, taken);
  const bj::object d = doc(
      R"({"locations": [{"name": "1F", "room_order": []}, {"name": "2F", "room_order": []}, {"name": "1F"}, {"room_order": []}, null]})");
  // Being an object makes an entry a location: place 2 lacks its rooms and place 3 its name, yet
  // both count, and only the null at 4 is left out.
  QCOMPARE(guest::locationEntries(d), QList<int>({0, 1, 2, 3}));
  const std::optional<int> entry = editing < 0 ? std::nullopt : std::optional<int>(editing);
  const QString own = entry ? guest::locationNameAt(d, *entry) : QString();
  QCOMPARE(ZelmoPage::nameTaken(guest::otherLocationNames(d, entry), name, own), taken);
}

// Starts from a full status and takes away one condition at a time. The button needs a connection,
// a rent state and rem_rent_op; losing any one of them puts the last digit to 0.
void TstGuestRules::tileState_data() {
  QTest::addColumn<QString>("status");
  QTest::addColumn<QString>("expected");  // connected, rented, occupied, button
  QTest::newRow("rented, occupied")
      << R"({"connected": true, "rent_stat": "on", "occ_stat": "on", "rem_rent_op": true})"
      << "1111";
  // A missing rent state reads as not rented and also takes the button away, though rem_rent_op is
  // true.
  QTest::newRow("no rent state") << R"({"connected": true, "occ_stat": "on", "rem_rent_op": true})"
                                 << "1010";
  QTest::newRow("no remote operation") << R"({"connected": true, "rent_stat": "on", "occ_stat": "on"})"
                                       << "1110";
  // Rented and occupied keep their last known values without a connection; only the connection and
  // the button drop out.
  QTest::newRow("not connected") << R"({"connected": false, "rent_stat": "on", "occ_stat": "on", "rem_rent_op": true})"
                                 << "0110";
  QTest::newRow("connected not a boolean") << R"({"connected": "yes", "rent_stat": "off", "rem_rent_op": true})"
                                           << "0000";
}

void TstGuestRules::tileState() {
  QFETCH(QString, status);
  QFETCH(QString, expected);
  const guest::TileState s = guest::tileStateOf(doc(status.toUtf8().constData()));
  const QString got =
      QString("%1%2%3%4").arg(int(s.connected)).arg(int(s.rented)).arg(int(s.occupied)).arg(int(s.button));
  QCOMPARE(got, expected);
}

// "text" is the form shown for a stored value, "key" the entry of the choice table it belongs to.
// The two agree in °C and differ in °F, where the keys are whole degrees.
void TstGuestRules::setPointForms_data() {
  QTest::addColumn<bool>("fahrenheit");
  QTest::addColumn<QString>("stored");
  QTest::addColumn<QString>("text");
  QTest::addColumn<QString>("key");
  QTest::newRow("C choice") << false << "26.5"
                            << "26.5"
                            << "26.5";
  QTest::newRow("C whole") << false << "26"
                           << "26.0"
                           << "26.0";
  // A stored value that is no choice is shown as it is and not moved to the nearest half degree.
  QTest::newRow("C off the table") << false << "26.3"
                                   << "26.3"
                                   << "26.3";
  QTest::newRow("C above the table") << false << "33"
                                     << "33.0"
                                     << "33.0";
  QTest::newRow("none") << false << "null"
                        << "none"
                        << "none";
  // By the formula 26.0 °C is 78.8 °F; the conversion table gives 79.0 instead, and the key drops
  // the decimal.
  QTest::newRow("F from the table") << true << "26.0"
                                    << "79.0"
                                    << "79";
  QTest::newRow("F null") << true << "null"
                          << "none"
                          << "none";
}

void TstGuestRules::setPointForms() {
  QFETCH(bool, fahrenheit);
  QFETCH(QString, stored);
  QFETCH(QString, text);
  QFETCH(QString, key);
  const bj::value v = *json::parse(stored);
  QCOMPARE(guest::setPointText(v, fahrenheit), text);
  // The key is made from the text, not from the stored value, so the two functions have to agree
  // on the format.
  QCOMPARE(guest::setPointKey(text, fahrenheit), key);
}

// Keys and order matter as much as the labels: a boost::json::object keeps the order of insertion,
// so its first key is the first choice.
void TstGuestRules::choiceTables() {
  const bj::object c = guest::setPointChoices(false);
  QCOMPARE(int(c.size()), 34);
  QCOMPARE(json::toQ(c.begin()->key()), QString("none"));
  QCOMPARE(json::stringOr(*json::getObject(c, "16.5"), "label"), QString("16.5") + QChar(0x2103));
  const bj::object f = guest::setPointChoices(true);
  QCOMPARE(int(f.size()), 32);
  QCOMPARE(json::stringOr(*json::getObject(f, "77"), "label"), QString("77") + QChar(0x2109));
  const bj::object w = guest::windowDelayChoices();
  QCOMPARE(int(w.size()), 7);
  // The labels of -1 and 0 are word keys, while the minutes come already translated, with the
  // singular for 1 and the plural for 5.
  QCOMPARE(json::stringOr(*json::getObject(w, "-1"), "label"), QString("ignore"));
  QCOMPARE(json::stringOr(*json::getObject(w, "0"), "label"), QString("no_delay"));
  QCOMPARE(json::stringOr(*json::getObject(w, "1"), "label"), "1 " + rsys().getWord("minute"));
  QCOMPARE(json::stringOr(*json::getObject(w, "5"), "label"), "5 " + rsys().getWord("minutes"));
  const bj::object u = guest::unoccDelayChoices();
  QCOMPARE(int(u.size()), 11);
  QCOMPARE(json::toQ(u.begin()->key()), QString("0"));
}

void TstGuestRules::recordKeepsUntouchedSetPoints_data() {
  QTest::addColumn<bool>("fahrenheit");
  QTest::addColumn<QString>("coolText");  // "unrent" cooling set point chosen; empty: untouched
  QTest::addColumn<QString>("expected");
  // The record is written in its own order of members, whatever the stored one is. It leaves out
  // "other" and the rcp of "prep", and adds both delays.
  const char* tail =
      R"(,"fanstep":"L","rcp":true},"prep":{"stat":"on","sp":[25.0,21.0],"fanstep":"M"},"def_sp":[24.0,null],"unocc":{"stat":"setback","sp":[27.0,null],"fanstep":"L","rcp":false},"win_delay":-1,"unocc_delay":0,"rem_rent_op":true})";
  QTest::newRow("C untouched") << false << "" << QString(R"({"unrent":{"stat":"off","sp":[12.3,18.0])") + tail;
  // 12.3 °C reaches the edits as a converted °F text. The record must still hold 12.3 exactly, not
  // a value converted back from that text.
  QTest::newRow("F untouched") << true << "" << QString(R"({"unrent":{"stat":"off","sp":[12.3,18.0])") + tail;
  QTest::newRow("C chosen") << false << "26.5" << QString(R"({"unrent":{"stat":"off","sp":[26.5,18.0])") + tail;
  QTest::newRow("none chosen") << false << "none" << QString(R"({"unrent":{"stat":"off","sp":[null,18.0])") + tail;
  // The expected number comes from the same conversion the record uses, so this row checks that 77
  // °F is converted on the way in, not what the result is.
  QTest::newRow("F chosen") << true << "77"
                            << QString(R"({"unrent":{"stat":"off","sp":[)") +
                                   QString::fromStdString(
                                       doubleText(displayLocale().conversion.spRevConvert(77.0, true))) +
                                   ",18.0]" + tail;
}

void TstGuestRules::recordKeepsUntouchedSetPoints() {
  QFETCH(bool, fahrenheit);
  QFETCH(QString, coolText);
  QFETCH(QString, expected);
  // Stored without the delays: they are sent as -1 and 0.
  const bj::object stored = doc(
      R"({"rem_rent_op": true, "unrent": {"rcp": true, "stat": "off", "sp": [12.3, 18.0], "fanstep": "L"}, "prep": {"stat": "on", "sp": [25.0, 21.0], "fanstep": "M", "rcp": true}, "def_sp": [24.0, null], "unocc": {"stat": "setback", "sp": [27.0, null], "fanstep": "L", "rcp": false}, "other": 1})");
  // The stored record has no delays and still counts as complete.
  QVERIFY(guest::isCompleteRecord(stored));
  guest::ParamEdits edits;
  // Fills the edits as a form does, with every field and not just the changed ones; buildRecord
  // has to find out for itself which set points were touched.
  for (const auto& f : guest::paramFields()) {
    const bj::value v = guest::fieldValue(stored, f);
    switch (f.kind) {
      case guest::ParamKind::Rcp:
      case guest::ParamKind::RemRentOp:
        edits.flags.emplace_back(f.id, json::asBool(v).value_or(false));
        break;
      case guest::ParamKind::CoolSp:
      case guest::ParamKind::HeatSp:
        edits.texts.emplace_back(
            f.id, f.id == "unrent.sp.0" && !coolText.isEmpty() ? coolText : guest::setPointText(v, fahrenheit));
        break;
      case guest::ParamKind::WinDelay:
      case guest::ParamKind::UnoccDelay:
        edits.texts.emplace_back(f.id, QString::number(json::asInt(v).value_or(0)));
        break;
      default:
        edits.texts.emplace_back(f.id, json::asString(v).value_or(QString()));
    }
  }
  QCOMPARE(json::writeQ(guest::buildRecord(stored, edits, fahrenheit)), expected);
}

// Each row lacks one required part. In the last two rows "prep" has no rcp either, but that alone
// is no reason to refuse a record.
void TstGuestRules::incompleteRecords_data() {
  QTest::addColumn<QString>("record");
  QTest::newRow("empty") << "{}";
  QTest::newRow("no prep")
      << R"({"unrent": {"stat": "off", "sp": [1, 2], "fanstep": "L", "rcp": true}, "def_sp": [1, 2], "unocc": {"stat": "off", "sp": [1, 2], "fanstep": "L", "rcp": true}, "rem_rent_op": true})";
  QTest::newRow("unocc without rcp")
      << R"({"unrent": {"stat": "off", "sp": [1, 2], "fanstep": "L", "rcp": true}, "prep": {"stat": "off", "sp": [1, 2], "fanstep": "L"}, "def_sp": [1, 2], "unocc": {"stat": "off", "sp": [1, 2], "fanstep": "L"}, "rem_rent_op": true})";
  // "sp" must hold both the cooling and the heating set point; an unset one has to be stored as
  // null, not left out.
  QTest::newRow("one set point")
      << R"({"unrent": {"stat": "off", "sp": [1], "fanstep": "L", "rcp": true}, "prep": {"stat": "off", "sp": [1, 2], "fanstep": "L"}, "def_sp": [1, 2], "unocc": {"stat": "off", "sp": [1, 2], "fanstep": "L", "rcp": true}, "rem_rent_op": true})";
}

void TstGuestRules::incompleteRecords() {
  QFETCH(QString, record);
  QVERIFY(!guest::isCompleteRecord(doc(record.toUtf8().constData())));
}

// In each pair cooling comes first and heating second, and a pair is crossed when cooling is below
// heating. Equal values pass, and so does a pair with null on either side. The section names
// returned are not always the record's members: "prep" gives pre_cool_heat and "def_sp" gives
// first_occ.
void TstGuestRules::crossedSetPoints_data() {
  QTest::addColumn<QString>("record");
  QTest::addColumn<QString>("section");  // empty: none
  const QString sound =
      R"({"unrent":{"sp":[26.0,20.0]},"prep":{"sp":[25.0,25.0]},"def_sp":[24.0,null],"unocc":{"sp":[null,18.0]}})";
  QTest::newRow("in order, equal, or one unset") << sound << "";
  // QString::replace changes the string it is called on, so each row works on a copy. The replaced
  // text must match the literal above exactly, or the row would test the sound record.
  QTest::newRow("unrented crossed") << QString(sound).replace("[26.0,20.0]", "[16.0,18.0]") << "unrent";
  QTest::newRow("pre-cooling crossed") << QString(sound).replace("[25.0,25.0]", "[24.5,25.0]") << "pre_cool_heat";
  QTest::newRow("first occupancy crossed") << QString(sound).replace("[24.0,null]", "[20,21]") << "first_occ";
  QTest::newRow("unoccupied crossed") << QString(sound).replace("[null,18.0]", "[17.5,18.0]") << "unocc";
}

void TstGuestRules::crossedSetPoints() {
  QFETCH(QString, record);
  QFETCH(QString, section);
  QCOMPARE(guest::crossedSetPoints(doc(record.toUtf8().constData())).value_or(QString()), section);
}

ZELMO_TEST_MAIN(TstGuestRules)

}  // namespace tst_guest_rules

#include "tst_guest_rules.moc"
