// The rules of the multi-site manager's pages, one table per rule: the search, the
// overview's sections, the settings page's lists, the renaming of a region, the floor-area
// check and the texts of a site tile (in °C and °F).
#include "support/test_main.h"
#include <QTest>

#include "ZelmoPage/global_access.h"
#include "ZelmoLib/json_util.h"
#include "ZelmoLib/msm/msm_model.h"
#include "support/test_support.h"

namespace tst_msm_rules {

using namespace zelmo;
namespace bj = boost::json;

namespace {

// Text that does not parse as an object becomes {}, so a mistyped JSON literal in a table runs as
// an empty document instead of stopping the test at the parse.
bj::object obj(const QString& text) { return json::parseObject(json::toStd(text)).value_or(bj::object{}); }

// A site list of sites "a".."e" named by their identifiers in upper case.
bj::object siteList(const QStringList& ids) {
  bj::object out;
  // Boost.JSON objects keep insertion order, so the site list has the order of `ids`; the rows
  // that speak of site-list order depend on this.
  for (const QString& id : ids)
    out[json::toStd(id)] =
        bj::object{{"attr", bj::object{{"name", json::fromQ(id.toUpper())}}}, {"stat", bj::object{}}};
  return out;
}

// Flattens the sections into one string, so that a table row can state region order, member order
// and missing sections at once. The section without a region is written as "*": R with b, followed
// by the rest a and c, gives "R:b | *:a,c", and no sections give an empty string.
QString describe(const std::vector<msm::Section>& sections) {
  QStringList out;
  for (const auto& s : sections) out << (s.region.isEmpty() ? QStringLiteral("*") : s.region) + ":" + s.ids.join(",");
  return out.join(" | ");
}

}  // namespace

// Checks the manager's rules by calling the msm functions directly on JSON written in the tables,
// with no session or window. Each rule is a pair of slots: Qt Test runs the _data slot first, then
// the test slot once per row, and QFETCH finds a column by its name and type, so both slots must
// agree on these. The class is declared in a source file, which is why the moc output is included
// at the end.
class TstMsmRules : public QObject {
  Q_OBJECT
 private Q_SLOTS:
  void initTestCase();
  void search_data();
  void search();
  void sections_data();
  void sections();
  void settingsLists_data();
  void settingsLists();
  void arrangedMembers_data();
  void arrangedMembers();
  void renameMapKey_data();
  void renameMapKey();
  void floorArea_data();
  void floorArea();
  void tileTexts_data();
  void tileTexts();
  void greyedTileSaysWhy_data();
  void greyedTileSaysWhy();

 private:
  // A member, because QTemporaryDir by default deletes its directory when destroyed; a local in
  // initTestCase would be gone before the first table runs.
  std::unique_ptr<QTemporaryDir> m_env;
};

void TstMsmRules::initTestCase() {
  // Must come before rsys() is loaded, so that the load already runs in the test's own
  // environment. If the load fails, QVERIFY fails initTestCase and Qt Test runs none of the
  // tables.
  m_env = test::isolateEnvironment("msm-rules");
  QVERIFY(test::await(rsys().load()));
}

void TstMsmRules::search_data() {
  QTest::addColumn<QString>("attr");
  QTest::addColumn<QString>("field");
  QTest::addColumn<QString>("text");
  // The raw result of isSearchedMsm: true means that the site is left out, not that it matches.
  QTest::addColumn<bool>("hidden");
  const QString site = R"({"name":"Harbour Tower","location":"Osaka, Kita"})";
  QTest::newRow("name, empty text") << site << "name"
                                    << "" << false;
  QTest::newRow("name, any case") << site << "name"
                                  << "hARBOUR" << false;
  QTest::newRow("name, not held") << site << "name"
                                  << "plaza" << true;
  // The text occurs in the attributes, but not in the field being searched, so the site is hidden.
  QTest::newRow("name searched, location holds it") << site << "name"
                                                    << "osaka" << true;
  QTest::newRow("location, empty text") << site << "location"
                                        << "" << false;
  QTest::newRow("location, any case") << site << "location"
                                      << "KITA" << false;
  QTest::newRow("location, not held") << site << "location"
                                      << "nagoya" << true;
  // A field other than name and location filters nothing, even with a text that the site does not
  // hold.
  QTest::newRow("other field") << site << "size"
                               << "zzz" << false;
  QTest::newRow("null name counts as empty") << R"({"name":null,"location":null})"
                                             << "name"
                                             << "a" << true;
  QTest::newRow("null location, empty text") << R"({"name":"X","location":null})"
                                             << "location"
                                             << "" << false;
  QTest::newRow("null location, a text") << R"({"name":"X","location":null})"
                                         << "location"
                                         << "a" << true;
  // A missing name behaves like an empty one, and an empty text matches it, so the site stays
  // visible.
  QTest::newRow("no attributes") << "{}"
                                 << "name"
                                 << "" << false;
}

void TstMsmRules::search() {
  QFETCH(QString, attr);
  QFETCH(QString, field);
  QFETCH(QString, text);
  QFETCH(bool, hidden);
  QCOMPARE(msm::isSearchedMsm(obj(attr), field, text), hidden);
}

void TstMsmRules::sections_data() {
  QTest::addColumn<QString>("regions");
  QTest::addColumn<QString>("order");
  QTest::addColumn<QStringList>("siteIds");
  QTest::addColumn<QStringList>("hidden");
  // Written in the notation of describe(): sections split by " | ", and "*" for the sites outside
  // every region.
  QTest::addColumn<QString>("expected");
  const QStringList all{"a", "b", "c", "d", "e"};
  QTest::newRow("no sites") << "{}"
                            << "{}" << QStringList{} << QStringList{} << "";
  QTest::newRow("no documents") << "{}"
                                << "{}" << all << QStringList{} << "*:a,b,c,d,e";
  // R2 comes before R1 because the document names it first; regions are not sorted by name.
  QTest::newRow("regions in document order, then the rest") << R"({"R2":["c"],"R1":["a","b"]})"
                                                            << "{}" << all << QStringList{} << "R2:c | R1:a,b | *:d,e";
  QTest::newRow("every site in a region: no sites section") << R"({"R":["a","b","c","d","e"]})"
                                                            << "{}" << all << QStringList{} << "R:a,b,c,d,e";
  // x is not in the site list, and 7 and null are not identifiers, so R keeps only b. Empty loses
  // its single member and gets no section at all.
  QTest::newRow("unknown identifiers are skipped") << R"({"R":["x","b",7,null],"Empty":["y"]})"
                                                   << "{}" << all << QStringList{} << "R:b | *:a,c,d,e";
  QTest::newRow("a site twice in one region shows once") << R"({"R":["b","b","a"]})"
                                                         << "{}" << all << QStringList{} << "R:b,a | *:c,d,e";
  // The order names a first, but R already holds it. The rest starts with e and d from the order,
  // then b and c follow from the site list.
  QTest::newRow("named in a region and in the order: region only")
      << R"({"R":["a"]})"
      << R"({"not_registered_sites":["a","e","d"]})" << all << QStringList{} << "R:a | *:e,d,b,c";
  QTest::newRow("sites the order does not name come last, in site-list order")
      << "{}"
      << R"({"not_registered_sites":["d","x","b"]})" << all << QStringList{} << "*:d,b,a,c,e";
  // With a and b both hidden, R disappears instead of staying as an empty heading, and its sites
  // do not move to the "*" section.
  QTest::newRow("search hides a whole region; its sites stay out of sites")
      << R"({"R":["a","b"]})"
      << "{}" << all << QStringList{"a", "b"} << "*:c,d,e";
  QTest::newRow("search hides in both kinds of section")
      << R"({"R":["a","b"]})"
      << R"({"not_registered_sites":["e"]})" << all << QStringList{"b", "e"} << "R:a | *:c,d";
  // A region or an order that is not an array counts as empty, so all sites fall to "*" in
  // site-list order.
  QTest::newRow("malformed documents") << R"({"R":"a","S":{"x":1}})"
                                       << R"({"not_registered_sites":"a"})" << all << QStringList{} << "*:a,b,c,d,e";
}

void TstMsmRules::sections() {
  QFETCH(QString, regions);
  QFETCH(QString, order);
  QFETCH(QStringList, siteIds);
  QFETCH(QStringList, hidden);
  QFETCH(QString, expected);
  const msm::Documents docs{obj(regions), obj(order), {}};
  // The same identifiers serve as the list of sites and as the keys of their records. The
  // predicate plays the part of the search and returns true for a site to leave out.
  const auto result =
      msm::sections(docs, siteIds, siteList(siteIds), [&](const QString& id) { return hidden.contains(id); });
  QCOMPARE(describe(result), expected);
}

void TstMsmRules::settingsLists_data() {
  QTest::addColumn<QString>("regions");
  QTest::addColumn<QString>("order");
  QTest::addColumn<QStringList>("current");
  QTest::addColumn<QString>("expectedRegions");
  QTest::addColumn<QStringList>("expectedOrder");
  const QStringList all{"a", "b", "c", "d"};
  QTest::newRow("no documents: site-list order") << "{}"
                                                 << "{}" << all << "{}" << all;
  // Unlike in the overview's sections, an empty region is kept here: the null S becomes an empty
  // list. Site b belongs to R and so leaves the order.
  QTest::newRow("regions leave the order") << R"({"R":["b"],"S":null})"
                                           << "{}" << all << R"({"R":["b"],"S":[]})" << QStringList{"a", "c", "d"};
  QTest::newRow("the stored order, new sites appended")
      << "{}"
      << R"({"not_registered_sites":["c","a"]})" << all << "{}" << QStringList{"c", "a", "b", "d"};
  // x is no longer a current site and a belongs to R, which leaves d from the stored order; b and
  // c are then appended as sites it does not name.
  QTest::newRow("deleted and region sites leave the stored order")
      << R"({"R":["a"]})"
      << R"({"not_registered_sites":["x","a","d"]})" << all << R"({"R":["a"]})" << QStringList{"d", "b", "c"};
  // The current sites are given as b, a to show that the fallback keeps their order and does not
  // sort them.
  QTest::newRow("an order document without the list")
      << "{}"
      << R"({"other":1})" << QStringList{"b", "a"} << "{}" << QStringList{"b", "a"};
  // T is a text and not a list, so it ends up empty and does not claim b, which stays in the
  // order.
  QTest::newRow("a region's malformed members are dropped")
      << R"({"R":["a",3,{"x":1}],"T":"b"})"
      << "{}" << all << R"({"R":["a"],"T":[]})" << QStringList{"b", "c", "d"};
}

void TstMsmRules::settingsLists() {
  QFETCH(QString, regions);
  QFETCH(QString, order);
  QFETCH(QStringList, current);
  QFETCH(QString, expectedRegions);
  QFETCH(QStringList, expectedOrder);
  const auto lists = msm::settingsLists({obj(regions), obj(order), {}}, current);
  // Compared as written text because equality of Boost.JSON objects ignores key order, and the
  // order of the regions matters here. The expected text is parsed and written the same way, so
  // its spacing cannot cause a difference.
  QCOMPARE(json::writeQ(lists.regions), json::writeQ(obj(expectedRegions)));
  QCOMPARE(lists.order, expectedOrder);
}

// `members` is a region's stored list and `shown` the new order of the sites visible on the page;
// the result merges the two without losing the sites that were not visible.
void TstMsmRules::arrangedMembers_data() {
  QTest::addColumn<QStringList>("members");
  QTest::addColumn<QStringList>("shown");
  QTest::addColumn<QStringList>("expected");
  QTest::newRow("all shown") << QStringList{"a", "b", "c"} << QStringList{"c", "a", "b"} << QStringList{"c", "a", "b"};
  // The shown sites held the first and third places, which now receive b and a in turn; x stays in
  // the second.
  QTest::newRow("one not shown keeps its place")
      << QStringList{"a", "x", "b"} << QStringList{"b", "a"} << QStringList{"b", "x", "a"};
  QTest::newRow("not shown first and last")
      << QStringList{"x", "a", "b", "y"} << QStringList{"b", "a"} << QStringList{"x", "b", "a", "y"};
  // Three places but only two shown sites: the repeated a is dropped and the result is as long as
  // `shown`.
  QTest::newRow("a site listed twice") << QStringList{"a", "b", "a"} << QStringList{"b", "a"} << QStringList{"b", "a"};
}

void TstMsmRules::arrangedMembers() {
  QFETCH(QStringList, members);
  QFETCH(QStringList, shown);
  QFETCH(QStringList, expected);
  QCOMPARE(msm::arrangedMembers(members, shown), expected);
}

void TstMsmRules::renameMapKey_data() {
  QTest::addColumn<QString>("map");
  QTest::addColumn<QString>("from");
  QTest::addColumn<QString>("to");
  QTest::addColumn<QString>("expected");
  QTest::newRow("keeps the place") << R"({"A":[1],"C":[2]})"
                                   << "A"
                                   << "B"
                                   << R"({"B":[1],"C":[2]})";
  // Guards against an insert followed by an erase of the old key, which would delete the entry
  // when both names are equal.
  QTest::newRow("same name") << R"({"A":[1],"C":[2]})"
                             << "A"
                             << "A"
                             << R"({"A":[1],"C":[2]})";
  QTest::newRow("no such key") << R"({"A":[1]})"
                               << "X"
                               << "Y"
                               << R"({"A":[1]})";
  // The editor stores the new list under the new name first (at the end), then renames:
  // the renamed entry keeps the old place and takes the later value.
  QTest::newRow("later value wins in the first place") << R"({"A":["old"],"C":[2],"B":["new"]})"
                                                       << "A"
                                                       << "B"
                                                       << R"({"B":["new"],"C":[2]})";
  QTest::newRow("empty map") << "{}"
                             << "A"
                             << "B"
                             << "{}";
}

void TstMsmRules::renameMapKey() {
  QFETCH(QString, map);
  QFETCH(QString, from);
  QFETCH(QString, to);
  QFETCH(QString, expected);
  // Here the expected text is not parsed first, so it must be spelled exactly as writeQ writes it,
  // without spaces, and the place of each key counts.
  QCOMPARE(json::writeQ(msm::renameMapKey(obj(map), from, to)), expected);
}

void TstMsmRules::floorArea_data() {
  QTest::addColumn<QString>("text");
  QTest::addColumn<bool>("valid");
  QTest::addColumn<int>("size");  // -1: sent as null
  // An empty field is valid input that carries no size, which differs from the invalid rows below.
  QTest::newRow("empty: null") << "" << true << -1;
  QTest::newRow("digits") << "120" << true << 120;
  QTest::newRow("zero") << "0" << true << 0;
  QTest::newRow("leading zeros") << "007" << true << 7;
  QTest::newRow("letters after digits") << "12a" << false << -1;
  QTest::newRow("decimal") << "12.5" << false << -1;
  QTest::newRow("negative") << "-5" << false << -1;
  QTest::newRow("blank") << " 12" << false << -1;
  // Beyond 2147483647, the largest 32-bit int; the text is refused, not wrapped or cut to the
  // limit.
  QTest::newRow("too large") << "99999999999" << false << -1;
  // The number twelve in Arabic-Indic digits, which Unicode counts as digits; only 0 to 9 are
  // accepted.
  QTest::newRow("other digits") << QString::fromUtf8("١٢") << false << -1;
}

void TstMsmRules::floorArea() {
  QFETCH(QString, text);
  QFETCH(bool, valid);
  QFETCH(int, size);
  const auto area = msm::parseFloorArea(text);
  QCOMPARE(area.valid, valid);
  // The size is compared only for valid texts, so the -1 in the invalid rows is a filler. In valid
  // rows -1 can only mean null, since a negative number is refused.
  if (valid) QCOMPARE(area.size.value_or(-1), size);
}

void TstMsmRules::tileTexts_data() {
  QTest::addColumn<QString>("unit");
  QTest::addColumn<QString>("attr");
  QTest::addColumn<QString>("record");
  QTest::addColumn<QStringList>("expected");  // name|location|size|ac|sp|value|temp|today|month|flags
  const QString attr = R"({"name":"North","location":"Kita","size":120})";
  // Builds a record from its status and, for the last rows, attributes that arrive with it. The
  // two-argument arg() replaces both markers in one pass, so a percent sign inside the JSON is not
  // taken for a marker.
  auto rec = [](const QString& stat, const QString& liveAttr = QStringLiteral("{}")) {
    return QStringLiteral(R"({"mac":"m","attr":%1,"stat":%2})").arg(liveAttr, stat);
  };
  // Energy is divided by the floor area of 120: 12.3 / 120 = 0.1025 shows as 0.10, and 30 / 120 as
  // 0.25.
  QTest::newRow("full status, °C")
      << "C" << attr
      << rec(R"({"ac":[2,3],"sp":[24,26.5],"error":true,"alert":false,"temp":25,"value":612,"val_unit":"ppm",)"
             R"("energy":[12.3,30],"connection":true})")
      << QStringList{"North",   "Kita",   "120",         "2/3",         "24.0-26.5°C",
                     "612 ppm", "25.0°C", "0.10 kWh/m²", "0.25 kWh/m²", "panel error connected"};
  // Set points and measured temperature convert differently. The formula would turn 24 and 28 °C
  // into 75.2 and 82.4, but the set points show 75.0 and 82.0; the temperature of 25 does follow
  // it, 25 × 1.8 + 32 = 77.0.
  QTest::newRow("°F: table set points and formula temperature")
      << "F" << attr << rec(R"({"ac":[0,1],"sp":[24,28],"temp":25,"connection":true})")
      << QStringList{"North", "Kita", "120", "0/1", "75.0-82.0°F", "", "77.0°F", "", "", "panel connected"};
  // Not connected, with neither error nor alert: no flag is set. Two null set points leave the
  // text empty, while the unit counts still show.
  QTest::newRow("no panel") << "C" << attr
                            << rec(R"({"ac":[1,2],"sp":[null,null],"error":false,"alert":false,"connection":false})")
                            << QStringList{"North", "Kita", "120", "1/2", "", "", "", "", "", ""};
  // A fractional size is displayed as it stands but is not used as a divisor, so both energy
  // figures become "--".
  QTest::newRow("size 12.5: shown, energy without a floor area")
      << "C"
      << R"({"name":"N","location":"L","size":12.5})" << rec(R"({"energy":[12.3,30]})")
      << QStringList{"N", "L", "12.5", "--/--", "", "", "", "--", "--", "panel"};
  QTest::newRow("size 100") << "C"
                            << R"({"name":"N","size":100})" << rec(R"({"energy":[12.3,30]})")
                            << QStringList{"N", "", "100", "--/--", "", "", "", "0.12 kWh/m²", "0.30 kWh/m²", "panel"};
  QTest::newRow("size null") << "C"
                             << R"({"name":"N","size":null})" << rec(R"({"energy":[12.3,30]})")
                             << QStringList{"N", "", "", "--/--", "", "", "", "--", "--", "panel"};
  // Zero is displayed but cannot divide, so the energies show "--" and not an infinite figure.
  QTest::newRow("size 0") << "C"
                          << R"({"name":"N","size":0})" << rec(R"({"energy":[12.3,30]})")
                          << QStringList{"N", "", "0", "--/--", "", "", "", "--", "--", "panel"};
  // Numeric text is accepted: 45.6 / 120 = 0.38. The two figures are judged separately, so the
  // unreadable one does not blank the other.
  QTest::newRow("energy as texts, one not a number")
      << "C" << attr << rec(R"({"energy":["45.6","n/a"]})")
      << QStringList{"North", "Kita", "120", "--/--", "", "", "", "0.38 kWh/m²", "--", "panel"};
  QTest::newRow("one set point for every unit: one figure")
      << "C" << attr << rec(R"({"sp":[21,21]})")
      << QStringList{"North", "Kita", "120", "--/--", "21.0°C", "", "", "", "", "panel"};
  // The three hyphens are the range's own hyphen followed by "--" for the missing high value.
  QTest::newRow("sp with a null high value")
      << "C" << attr << rec(R"({"sp":[22,null]})")
      << QStringList{"North", "Kita", "120", "--/--", "22.0---°C", "", "", "", "", "panel"};
  QTest::newRow("value forms: decimal, text")
      << "C" << attr << rec(R"({"value":21.25,"val_unit":"ppm","alert":true})")
      << QStringList{"North", "Kita", "120", "--/--", "", "21.25 ppm", "", "", "", "panel alert"};
  // An empty unit adds no trailing space after the value.
  QTest::newRow("value as text") << "C" << attr << rec(R"({"value":"HIGH","val_unit":""})")
                                 << QStringList{"North", "Kita", "120", "--/--", "", "HIGH", "", "", "", "panel"};
  QTest::newRow("null name and location count as empty")
      << "C"
      << R"({"name":null,"location":null,"size":120})" << rec(R"({})")
      << QStringList{"", "", "120", "--/--", "", "", "", "", "", ""};
  // Attributes in the record take precedence over the tile's own, one by one: the name is not
  // among them and stays North.
  QTest::newRow("a push's location and size replace the tile's")
      << "C" << attr << rec(R"({})", R"({"location":"Umeda","size":200})")
      << QStringList{"North", "Umeda", "200", "--/--", "", "", "", "", "", ""};
  QTest::newRow("a push's null location keeps the tile's")
      << "C" << attr << rec(R"({})", R"({"location":null,"size":null})")
      << QStringList{"North", "Kita", "120", "--/--", "", "", "", "", "", ""};
}

void TstMsmRules::tileTexts() {
  QFETCH(QString, unit);
  QFETCH(QString, attr);
  QFETCH(QString, record);
  QFETCH(QStringList, expected);
  // The unit is state shared through rsys() and outlasts the row, so each row sets its own and
  // waits for it before the texts are made.
  test::await(rsys().setTempUnit(unit));
  const msm::TileTexts t = msm::tileTexts(obj(attr), obj(record));
  // The flags are joined in this fixed order, which the last entry of each expected list must
  // follow.
  QStringList flags;
  if (t.panel) flags << "panel";
  if (t.error) flags << "error";
  if (t.alert) flags << "alert";
  if (t.connected) flags << "connected";
  const QStringList got{t.name, t.location, t.size, t.ac, t.sp, t.value, t.temp, t.today, t.month, flags.join(' ')};
  QCOMPARE(got, expected);
  QCOMPARE(t.spRow, !t.sp.isEmpty());
  // A figure of "--" counts as text, so the energy row stays visible when energy was sent but
  // cannot be computed; it goes only when there is no figure at all.
  QCOMPARE(t.energyRow, !t.today.isEmpty());
}

void TstMsmRules::greyedTileSaysWhy_data() {
  QTest::addColumn<QString>("attr");
  QTest::addColumn<QString>("record");
  QTest::addColumn<QString>("state");
  // The two sites differ in what tells the cases apart: one has a model and a version, the other
  // has both empty.
  const QString reached = R"({"name":"Plaza","model":"alder","ver":"3.1.0"})";
  const QString never = R"({"name":"Depot","model":"","ver":""})";
  QTest::newRow("connected") << reached << R"({"mac":"m","stat":{"connection":true}})"
                             << "";
  QTest::newRow("link dropped") << reached << R"({"mac":"m","stat":{"connection":false}})"
                                << "disconnected";
  QTest::newRow("never reached") << never << R"({"mac":"m","stat":{"connection":false}})"
                                 << "connection_timeout";
  // A record without any status is treated like one that is not connected.
  QTest::newRow("without a status") << never << R"({"mac":"m"})"
                                    << "connection_timeout";
  // The tile's own model is empty, but the one in the record is enough to count the site as
  // reached before.
  QTest::newRow("the list's model of a pushed record")
      << never << R"({"mac":"m","attr":{"model":"alder"},"stat":{"connection":false}})"
      << "disconnected";
}

// A greyed tile tells a site that cannot be reached from one whose link has dropped.
void TstMsmRules::greyedTileSaysWhy() {
  QFETCH(QString, attr);
  QFETCH(QString, record);
  QFETCH(QString, state);
  QCOMPARE(msm::tileTexts(obj(attr), obj(record)).state, state);
}

ZELMO_TEST_MAIN(TstMsmRules)

}  // namespace tst_msm_rules

#include "tst_msm_rules.moc"
