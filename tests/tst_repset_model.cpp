// The report settings' rules without widgets: the settings as loaded, the billing start day,
// the keys of new categories, what the meter lists offer, the tenants and the holiday
// calendar as saved.
#include "support/test_main.h"
#include <QTest>

#include "ZelmoLib/json_util.h"
#include "ZelmoLib/report_settings/report_settings_model.h"

namespace tst_repset_model {

using namespace zelmo;
namespace bj = boost::json;
namespace rs = zelmo::report_settings;

}  // namespace tst_repset_model
// The macro specialises a Qt template and has to stand in the global namespace, so the test's
// namespace is closed before it and opened again after it.
Q_DECLARE_METATYPE(boost::json::object)
namespace tst_repset_model {

namespace {

// Text that is no JSON object gives an empty object, so a slip in a row's literal shows up as
// default settings and not as a parse error.
bj::object parse(const char* text) { return json::parseObject(text).value_or(bj::object{}); }

// The point lookup handed to metersOf() and offerFor(), decided by the id's first letters. The
// "ac" points carry the usage "emeter" without being meters, so a filter that looked at the usage
// alone would let them through; an id such as "x1" gets an empty object, as an unknown point.
bj::object meterInfo(const QString& id) {
  if (id.startsWith(QLatin1String("w"))) return bj::object{{"type", "Meter"}, {"usage", "wmeter"}, {"name", "W"}};
  if (id.startsWith(QLatin1String("e"))) return bj::object{{"type", "SMeter"}, {"usage", "emeter"}, {"name", "E"}};
  if (id.startsWith(QLatin1String("ac"))) return bj::object{{"type", "AC"}, {"usage", "emeter"}};
  return {};
}

}  // namespace

class TstRepsetModel : public QObject {
  Q_OBJECT
 private Q_SLOTS:
  void normalized_data();
  void normalized();
  void startDay_data();
  void startDay();
  void categoryKey_data();
  void categoryKey();
  void meters();
  void offer_data();
  void offer();
  void groupPointsKeepName();
  void tenants();
  void holidayCalendar_data();
  void holidayCalendar();
  void defaultTariffZonesApart();
};

// `loaded` is the JSON as it arrives; the other columns are what normalized() must make of it.
// Months count from 0, so "3" is April and "11" December.
void TstRepsetModel::normalized_data() {
  QTest::addColumn<QString>("loaded");
  QTest::addColumn<QString>("month");
  QTest::addColumn<QString>("day");
  QTest::addColumn<bool>("showCategories");
  QTest::addColumn<QString>("energy");
  QTest::newRow("empty: defaults") << "{}"
                                   << "0"
                                   << "1" << false << "{}";
  QTest::newRow("numbers become text")
      << R"({"start_month":3,"start_day":25,"categories":{"is_show_energy_categories":true,"energy":{"100":{"is_enabled":true,"name":"A","points":[]}}}})"
      << "3"
      << "25" << true << R"({"100":{"is_enabled":true,"name":"A","points":[]}})";
  // The highest month and the highest day, given as text: both ends of the ranges are still
  // accepted.
  QTest::newRow("texts kept") << R"({"start_month":"11","start_day":"31","categories":{}})"
                              << "11"
                              << "31" << false << "{}";
  // 12 is one past December in a count from 0 and falls back to "0", while the day 5 beside it
  // stays: each value falls back on its own.
  QTest::newRow("month out of range") << R"({"start_month":12,"start_day":5,"categories":{}})"
                                      << "0"
                                      << "5" << false << "{}";
  QTest::newRow("day out of range") << R"({"start_month":2,"start_day":0,"categories":{}})"
                                    << "2"
                                    << "1" << false << "{}";
  // Every value has the wrong kind here (a word, an array, a text for a switch, an array for an
  // object), and each one is replaced by its default instead of failing the whole load.
  QTest::newRow("other forms")
      << R"({"start_month":"x","start_day":[1],"categories":{"is_show_energy_categories":"yes","energy":[]}})"
      << "0"
      << "1" << false << "{}";
  QTest::newRow("no categories") << R"({"start_month":4,"start_day":2})"
                                 << "4"
                                 << "2" << false << "{}";
}

void TstRepsetModel::normalized() {
  QFETCH(QString, loaded);
  QFETCH(QString, month);
  QFETCH(QString, day);
  QFETCH(bool, showCategories);
  QFETCH(QString, energy);
  const bj::object out = rs::normalized(parse(loaded.toUtf8().constData()));
  QCOMPARE(json::stringOr(out, "start_month"), month);
  QCOMPARE(json::stringOr(out, "start_day"), day);
  const bj::object* cats = json::getObject(out, "categories");
  QVERIFY(cats);
  QCOMPARE(json::isTrue(*cats, "is_show_energy_categories"), showCategories);
  // Each switch must be there as a bool and each group as an object, even for "{}", so that code
  // working on normalized settings need not ask whether they exist.
  for (const char* k : rs::kSwitchKeys) QVERIFY(json::getBool(*cats, k).has_value());
  QCOMPARE(json::writeQ(cats->at("energy")), energy);
  for (const char* k : rs::kGroupKeys) QVERIFY(json::getObject(*cats, k));
}

// The month counts from 0: "31" with month 3 is cut to April's last day, 30. February has 28 days
// whatever the year, and a text that is no day becomes the last day of the month, 31 for January.
void TstRepsetModel::startDay_data() {
  QTest::addColumn<QString>("day");
  QTest::addColumn<int>("month");
  QTest::addColumn<QString>("expected");
  QTest::newRow("31 to April") << "31" << 3 << "30";
  QTest::newRow("31 to February") << "31" << 1 << "28";
  QTest::newRow("29 to February") << "29" << 1 << "28";
  QTest::newRow("15 kept") << "15" << 3 << "15";
  QTest::newRow("31 in December") << "31" << 11 << "31";
  QTest::newRow("not a day") << "" << 0 << "31";
}

void TstRepsetModel::startDay() {
  QFETCH(QString, day);
  QFETCH(int, month);
  QFETCH(QString, expected);
  QCOMPARE(rs::startDayFor(day, month), expected);
  // February never offers the 29th.
  QCOMPARE(int(rs::dayChoices(1).size()), 28);
}

// The next key is one above the highest numeric key, or "100" when there is none.
void TstRepsetModel::categoryKey_data() {
  QTest::addColumn<QString>("energy");
  QTest::addColumn<QString>("expected");
  QTest::newRow("empty") << "{}"
                         << "100";
  QTest::newRow("one") << R"({"100":{}})"
                       << "101";
  // Gaps are not filled: after 100, 101 and 105 comes 106, not 102.
  QTest::newRow("gap") << R"({"100":{},"101":{},"105":{}})"
                       << "106";
  // The highest key counts and not the last one in the object: with 101 before 100, taking the
  // last would give 101 again and overwrite that category.
  QTest::newRow("last is not highest") << R"({"101":{},"100":{}})"
                                       << "102";
  QTest::newRow("last not numeric") << R"({"100":{},"x":{}})"
                                    << "101";
  QTest::newRow("none numeric") << R"({"x":{}})"
                                << "100";
}

void TstRepsetModel::categoryKey() {
  QFETCH(QString, energy);
  QFETCH(QString, expected);
  QCOMPARE(rs::nextCategoryKey(parse(energy.toUtf8().constData())), expected);
}

void TstRepsetModel::meters() {
  const QStringList ids = {"e1", "w1", "ac1", "e2", "x1", "w2"};
  // ac1 has the right usage but the type AC, and x1 has no data at all; both drop out, and the ids
  // left keep their order.
  QCOMPARE(rs::metersOf(ids, meterInfo, "emeter"), QStringList({"e1", "e2"}));
  QCOMPARE(rs::metersOf(ids, meterInfo, "wmeter"), QStringList({"w1", "w2"}));
}

// `excluded` are the meters another group holds, `own` those saved for this group. `keys` is the
// list offered, and `chosen` the part of it that is ticked.
void TstRepsetModel::offer_data() {
  QTest::addColumn<QStringList>("excluded");
  QTest::addColumn<QStringList>("own");
  QTest::addColumn<QStringList>("keys");
  QTest::addColumn<QStringList>("chosen");
  QTest::newRow("nothing saved") << QStringList() << QStringList() << QStringList({"w1", "w2", "w3"}) << QStringList();
  QTest::newRow("other group's meter left out")
      << QStringList({"w2"}) << QStringList() << QStringList({"w1", "w3"}) << QStringList();
  // w2 is held by another group and by this one too. It stays on offer, so that the user can give
  // it up, but moves behind the free meters: w1, w3, w2.
  QTest::newRow("own meter shown chosen though excluded")
      << QStringList({"w2"}) << QStringList({"w2"}) << QStringList({"w1", "w3", "w2"}) << QStringList({"w2"});
  // "gone" is not among the three known meters, so it is neither offered nor counted as chosen,
  // while w1 stays ticked.
  QTest::newRow("saved meter unknown to the point list")
      << QStringList() << QStringList({"gone", "w1"}) << QStringList({"w1", "w2", "w3"}) << QStringList({"w1"});
}

void TstRepsetModel::offer() {
  QFETCH(QStringList, excluded);
  QFETCH(QStringList, own);
  QFETCH(QStringList, keys);
  QFETCH(QStringList, chosen);
  const rs::Offer offer = rs::offerFor({"w1", "w2", "w3"}, excluded, own, meterInfo);
  QCOMPARE(offer.keys, keys);
  QCOMPARE(rs::chosen(offer.keys, offer.selection), chosen);
}

void TstRepsetModel::groupPointsKeepName() {
  bj::object settings = parse(R"({"categories":{"water_consumption":{"name":"Main","points":["w1"]}}})");
  // Only the points are replaced, so "Main" stays. The second call meets a group that is not there
  // yet and creates it with a null name.
  rs::setGroupPoints(settings, "water_consumption", {"w2", "w3"});
  rs::setGroupPoints(settings, "recycled_water", {"w1"});
  QCOMPARE(
      json::writeQ(settings["categories"]),
      QStringLiteral(
          R"({"water_consumption":{"name":"Main","points":["w2","w3"]},"recycled_water":{"name":null,"points":["w1"]}})"));
}

void TstRepsetModel::tenants() {
  // The steps below work on this one object in turn, so each expected result rests on the changes
  // applied before it.
  bj::object t = parse(R"({"A":["p1"],"B":["p2"]})");
  QCOMPARE(rs::addTenant(t, "A", {}), rs::TenantChange::Duplicate);
  // A name reads the same whatever its case and blanks: no second tenant under it.
  QCOMPARE(rs::addTenant(t, " a ", {}), rs::TenantChange::Duplicate);
  // Renaming A to "b" collides with B, since names are compared without regard to case.
  QCOMPARE(rs::editTenant(t, "A", "b", {}), rs::TenantChange::Duplicate);
  // An empty name is dropped on adding, whatever points come with it; an edit further down may
  // leave one.
  QCOMPARE(rs::addTenant(t, "", {"p1"}), rs::TenantChange::Ignored);
  QCOMPARE(rs::addTenant(t, "C", {"p3"}), rs::TenantChange::Applied);
  QCOMPARE(rs::editTenant(t, "A", "B", {}), rs::TenantChange::Duplicate);
  QCOMPARE(rs::editTenant(t, "A", "A", {"p4"}), rs::TenantChange::Applied);
  // The renamed tenant keeps its place: Z stands second, where B was, and not behind C.
  QCOMPARE(rs::editTenant(t, "B", "Z", {"p2"}), rs::TenantChange::Applied);
  QCOMPARE(json::writeQ(t), QStringLiteral(R"({"A":["p4"],"Z":["p2"],"C":["p3"]})"));
  // A tenant may change the case of its own name.
  QCOMPARE(rs::editTenant(t, "Z", "z", {"p2"}), rs::TenantChange::Applied);
  QCOMPARE(json::writeQ(t), QStringLiteral(R"({"A":["p4"],"z":["p2"],"C":["p3"]})"));
  QVERIFY(!rs::hasEmptyTenantName(t));
  // Editing accepts an empty name; hasEmptyTenantName() is how a caller finds out before it saves.
  QCOMPARE(rs::editTenant(t, "C", "", {}), rs::TenantChange::Applied);
  QVERIFY(rs::hasEmptyTenantName(t));
}

void TstRepsetModel::holidayCalendar_data() {
  QTest::addColumn<QString>("map");
  QTest::addColumn<QString>("dow");
  QTest::addColumn<QString>("date");
  QTest::addColumn<QString>("week");
  QTest::newRow("empty") << "{}"
                         << "[]"
                         << "{}"
                         << "{}";
  // Numbers given as text are saved as numbers: "6" becomes 6 and "2" becomes 2, in the nested
  // lists too.
  QTest::newRow("all kinds") << R"({"dow":[0,"6"],"cdate":{"1":[1,"2"]},"cdow":{"12":{"last":[5],"1":["1"]}}})"
                             << "[0,6]"
                             << R"({"1":[1,2]})"
                             << R"({"12":{"last":[5],"1":[1]}})";
  // A wrong form is replaced at its own level: the text under "dow" gives an empty list, and the
  // array under month "1" of "cdow" gives an empty object while the month itself stays.
  QTest::newRow("other forms left out") << R"({"dow":"x","cdate":[],"cdow":{"1":[]}})"
                                        << "[]"
                                        << "{}"
                                        << R"({"1":{}})";
}

void TstRepsetModel::holidayCalendar() {
  QFETCH(QString, map);
  QFETCH(QString, dow);
  QFETCH(QString, date);
  QFETCH(QString, week);
  const rs::HolidayCalendarSave out = rs::holidayCalendarForSave(parse(map.toUtf8().constData()));
  QCOMPARE(json::writeQ(out.dow), dow);
  QCOMPARE(json::writeQ(out.date), date);
  QCOMPARE(json::writeQ(out.week), week);
}

void TstRepsetModel::defaultTariffZonesApart() {
  bj::object t = rs::defaultTariffMap();
  // Switching on one zone must not show in another zone or in another day's map; zones sharing one
  // object would fail the two checks below.
  t["weekday"].as_object()["zone1"].as_object()["enable"] = true;
  QCOMPARE(t["weekday"].as_object()["zone2"].as_object()["enable"], bj::value(false));
  QCOMPARE(t["holiday"].as_object()["zone1"].as_object()["enable"], bj::value(false));
  QCOMPARE(json::writeQ(t["holiday"].as_object()["zone5"]),
           QStringLiteral(R"({"name":"","period":[0,2400],"price":[0.0,0.0],"enable":false})"));
}

ZELMO_TEST_GUILESS_MAIN(TstRepsetModel)

}  // namespace tst_repset_model

#include "tst_repset_model.moc"
