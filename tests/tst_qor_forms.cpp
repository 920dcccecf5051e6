// The QOR settings between their wire form and the form the pages hold, without a connection.
#include "support/test_main.h"
#include <QTest>

#include "ZelmoLib/json_util.h"
#include "ZelmoLib/api/qor_forms.h"

namespace tst_qor_forms {

using namespace zelmo;
namespace bj = boost::json;

namespace {

// Takes a QString so that test rows can be passed on directly. The text must parse as an object,
// as the result is dereferenced at once.
bj::object obj(const QString& text) { return *json::parseObject(json::toStd(text)); }
// The tests compare written JSON, so the order of the keys and the form of the numbers count as
// well as the values. A converter that adds its keys in another order fails here.
QString text(const bj::value& v) { return json::writeQ(v); }

}  // namespace

// Qt Test runs the slots in this order and feeds each one that has a _data partner from that
// table. Both directions are tested against fixed texts, so an error that cancels out on the way
// there and back still shows.
class TstQorForms : public QObject {
  Q_OBJECT
 private Q_SLOTS:
  void priceInfoFromWire_data();
  void priceInfoFromWire();
  void priceInfoToWire();
  void holidayCalendarFromWire_data();
  void holidayCalendarFromWire();
  void holidayCalendarToWire();
  void tenantsFromWire_data();
  void tenantsFromWire();
  void tenantsToWire_data();
  void tenantsToWire();
  void ownerFromWire_data();
  void ownerFromWire();
  void ownerToWire_data();
  void ownerToWire();
  void reportSettingsToWire();
  void billDataArgument_data();
  void billDataArgument();
};

void TstQorForms::priceInfoFromWire_data() {
  QTest::addColumn<QString>("wire");
  QTest::addColumn<QString>("memory");
  // One zone used under both day types. QString::arg replaces every %1 in the text, so a single
  // call fills both places, and the zone must come through unchanged.
  const QString zone = R"({"name":"peak","price":[0.3,0],"enable":true,"period":[830,1730]})";
  // The "zone" level falls away and its two sets move up beside the currency. The reply's "result"
  // is not carried over.
  QTest::newRow("full")
      << QString(R"({"result":"OK","currency":"EUR","zone":{"weekday":{"zone1":%1},"holiday":{"zone2":%1}}})").arg(zone)
      << QString(R"({"currency":"EUR","weekday":{"zone1":%1},"holiday":{"zone2":%1}})").arg(zone);
  // Both sets are present even when the reply has none, so readers of the memory form find an
  // object under each key.
  QTest::newRow("no zone") << R"({"currency":"JPY"})"
                           << R"({"currency":"JPY","weekday":{},"holiday":{}})";
  QTest::newRow("zone without holiday") << R"({"currency":"$","zone":{"weekday":{"zone1":{}}}})"
                                        << R"({"currency":"$","weekday":{"zone1":{}},"holiday":{}})";
  // A set that is an array or a text is replaced by an empty one rather than passed on.
  QTest::newRow("zone sets of the wrong kind") << R"({"currency":"$","zone":{"weekday":[1],"holiday":"x"}})"
                                               << R"({"currency":"$","weekday":{},"holiday":{}})";
  QTest::newRow("zone not a map") << R"({"currency":"$","zone":[]})"
                                  << R"({"currency":"$","weekday":{},"holiday":{}})";
}

void TstQorForms::priceInfoFromWire() {
  QFETCH(QString, wire);
  QFETCH(QString, memory);
  QCOMPARE(text(qor::priceInfoFromWire(obj(wire))), memory);
}

void TstQorForms::priceInfoToWire() {
  qor::ZoneSet weekday, holiday;
  // The sets are indexed from 0 and the wire keys count from 1, so index 0 becomes "zone1". The
  // names w1 to w5 would reveal a shift or a swap.
  for (int i = 0; i < 5; ++i) {
    weekday[static_cast<std::size_t>(i)] =
        bj::object{{"name", "w" + std::to_string(i + 1)}, {"price", bj::array{0.25}}};
    // True for the first zone alone, so the order of the holiday set can be checked too.
    holiday[static_cast<std::size_t>(i)] = bj::object{{"enable", i == 0}};
  }
  // Zones go out as they were given: the weekday ones have no "enable" and the holiday ones no
  // "price", and neither gets filled in.
  QCOMPARE(text(qor::priceInfoToWire("EUR", weekday, holiday)),
           QString(R"({"currency":"EUR","zone":{"weekday":{"zone1":{"name":"w1","price":[0.25]},)"
                   R"("zone2":{"name":"w2","price":[0.25]},"zone3":{"name":"w3","price":[0.25]},)"
                   R"("zone4":{"name":"w4","price":[0.25]},"zone5":{"name":"w5","price":[0.25]}},)"
                   R"("holiday":{"zone1":{"enable":true},"zone2":{"enable":false},"zone3":{"enable":false},)"
                   R"("zone4":{"enable":false},"zone5":{"enable":false}}}})"));
}

void TstQorForms::holidayCalendarFromWire_data() {
  QTest::addColumn<QString>("wire");
  QTest::addColumn<QString>("memory");
  // "dow" occurs twice on the wire. The one at the top keeps its name, while the one inside
  // "calendar" becomes "cdow" and "date" becomes "cdate", so the two cannot collide once they are
  // on one level.
  QTest::newRow("full") << R"({"dow":[0,6],"calendar":{"date":{"1":[1,2]},"dow":{"5":{"last":[1]}}}})"
                        << R"({"dow":[0,6],"cdate":{"1":[1,2]},"cdow":{"5":{"last":[1]}}})";
  QTest::newRow("no calendar") << R"({"dow":[0]})"
                               << R"({"dow":[0],"cdate":{},"cdow":{}})";
  QTest::newRow("calendar without dow") << R"({"dow":[],"calendar":{"date":{"12":[25]}}})"
                                        << R"({"dow":[],"cdate":{"12":[25]},"cdow":{}})";
  // The defaults differ: a missing top-level "dow" becomes null, while the two calendar maps
  // become empty objects.
  QTest::newRow("nothing") << R"({"result":"OK"})"
                           << R"({"dow":null,"cdate":{},"cdow":{}})";
}

void TstQorForms::holidayCalendarFromWire() {
  QFETCH(QString, wire);
  QFETCH(QString, memory);
  QCOMPARE(text(qor::holidayCalendarFromWire(obj(wire))), memory);
}

void TstQorForms::holidayCalendarToWire() {
  // The reverse step: the second argument goes under calendar.date and the third under
  // calendar.dow. They have the same type, so the compiler would not notice a swap; the different
  // contents do.
  QCOMPARE(text(qor::holidayCalendarToWire(bj::array{0, 6}, obj(R"({"1":[1]})"), obj(R"({"2":{"1":[3]}})"))),
           QString(R"({"dow":[0,6],"calendar":{"date":{"1":[1]},"dow":{"2":{"1":[3]}}}})"));
}

void TstQorForms::tenantsFromWire_data() {
  QTest::addColumn<QString>("wire");
  QTest::addColumn<QString>("memory");
  // The "points" level is removed and each tenant maps straight to its ids. Shop B stays ahead of
  // Shop A because the reply's order is kept, not sorted.
  QTest::newRow("in reply order") << R"({"Shop B":{"points":["p3"]},"Shop A":{"points":["p1","p2"]}})"
                                  << R"({"Shop B":["p3"],"Shop A":["p1","p2"]})";
  // A tenant with an empty list stays, unlike one without a list in the next row.
  QTest::newRow("empty points") << R"({"T":{"points":[]}})"
                                << R"({"T":[]})";
  // T has no "points", U is not an object and V has a text where the list belongs. They are
  // dropped whole, and W after them is still read.
  QTest::newRow("without points skipped") << R"({"T":{"ids":["p1"]},"U":"x","V":{"points":"p1"},"W":{"points":["p9"]}})"
                                          << R"({"W":["p9"]})";
  // The check is made for each id, so a number or null costs that entry and not the whole tenant.
  QTest::newRow("non-text ids left out") << R"({"T":{"points":["p1",2,null,"p4"]}})"
                                         << R"({"T":["p1","p4"]})";
  QTest::newRow("nothing") << "{}"
                           << "{}";
}

void TstQorForms::tenantsFromWire() {
  QFETCH(QString, wire);
  QFETCH(QString, memory);
  QCOMPARE(text(qor::tenantsFromWire(obj(wire))), memory);
}

void TstQorForms::tenantsToWire_data() {
  QTest::addColumn<QString>("memory");
  QTest::addColumn<QString>("wire");
  QTest::newRow("two") << R"({"Shop B":["p3"],"Shop A":["p1","p2"]})"
                       << R"({"Shop B":{"points":["p3"]},"Shop A":{"points":["p1","p2"]}})";
  QTest::newRow("empty") << "{}"
                         << "{}";
}

void TstQorForms::tenantsToWire() {
  QFETCH(QString, memory);
  QFETCH(QString, wire);
  // Puts the "points" level back around each list, in the order the memory form holds the tenants.
  QCOMPARE(text(qor::tenantsToWire(obj(memory))), wire);
}

void TstQorForms::ownerFromWire_data() {
  QTest::addColumn<QString>("wire");
  QTest::addColumn<QString>("memory");
  // Null becomes an empty text, so the form's fields can treat the value as text without a check
  // for null.
  QTest::newRow("texts and nulls")
      << R"({"name":"Owner Ltd","addr1":"1 Main St","addr2":null,"postalcode":"100-0001","contact":null,"tel":"03","email":""})"
      << R"({"name":"Owner Ltd","addr1":"1 Main St","addr2":"","postalcode":"100-0001","contact":"","tel":"03","email":""})";
  // Numbers are written out as text, 1000001 without an exponent. Keys that the reply lacks are
  // not added, so this result has three fields rather than seven.
  QTest::newRow("numbers become text") << R"({"name":"A","postalcode":1000001,"tel":3.5})"
                                       << R"({"name":"A","postalcode":"1000001","tel":"3.5"})";
}

void TstQorForms::ownerFromWire() {
  QFETCH(QString, wire);
  QFETCH(QString, memory);
  QCOMPARE(text(qor::ownerFromWire(obj(wire))), memory);
}

void TstQorForms::ownerToWire_data() {
  QTest::addColumn<QString>("name");
  QTest::addColumn<QString>("tel");
  // Separates a field that was not set from one set to an empty text, which the tel column alone
  // cannot express.
  QTest::addColumn<bool>("withTel");
  QTest::addColumn<QString>("wire");
  QTest::newRow("name only")
      << "Owner"
      << "" << false
      << R"({"name":"Owner","addr1":null,"addr2":null,"postalcode":null,"contact":null,"tel":null,"email":null})";
  QTest::newRow("name and tel")
      << "Owner"
      << "03-1234" << true
      << R"({"name":"Owner","addr1":null,"addr2":null,"postalcode":null,"contact":null,"tel":"03-1234","email":null})";
  // An empty text goes out as "" and not as null. The name has no unset state in this test, so an
  // empty name is sent as "" as well.
  QTest::newRow("empty texts stay texts")
      << ""
      << "" << true
      << R"({"name":"","addr1":null,"addr2":null,"postalcode":null,"contact":null,"tel":"","email":null})";
}

void TstQorForms::ownerToWire() {
  QFETCH(QString, name);
  QFETCH(QString, tel);
  QFETCH(bool, withTel);
  QFETCH(QString, wire);
  // The fields not named here keep their defaults, and those must come out as null. All seven keys
  // are sent, whether set or not.
  qor::OwnerInfo owner{.name = name};
  if (withTel) owner.tel = tel;
  QCOMPARE(text(qor::ownerToWire(owner)), wire);
}

void TstQorForms::reportSettingsToWire() {
  // Two of the four flags and three of the four category maps are left alone, so the expected text
  // also fixes their defaults: false and an empty object, with no key missing.
  qor::ReportSettings s;
  // The month goes out as the number held here, 3, with no shift between the two forms.
  s.startMonth = 3;
  s.startDay = 16;
  s.isShowEnergyCategories = true;
  s.isWaterConsumptionEnabled = true;
  s.energy = obj(R"({"100":{"is_enabled":true,"name":"Lights","points":["m1"]}})");
  QCOMPARE(
      text(qor::reportSettingsToWire(s)),
      QString(
          R"({"start_month":3,"start_day":16,"categories":{"is_show_energy_categories":true,)"
          R"("is_energy_generator_enabled":false,"is_water_consumption_enabled":true,)"
          R"("is_recycled_water_enabled":false,"energy":{"100":{"is_enabled":true,"name":"Lights","points":["m1"]}},)"
          R"("energy_generator":{},"water_consumption":{},"recycled_water":{}}})"));
}

void TstQorForms::billDataArgument_data() {
  QTest::addColumn<QList<int>>("from");
  QTest::addColumn<QList<int>>("to");
  QTest::addColumn<QString>("tenant");
  QTest::addColumn<QString>("argument");  // empty: refused
  // The lists are year, month and day, and the numbers are passed on as they are: the 1 in the
  // start list is "fm":1.
  QTest::newRow("three and three") << QList<int>{2024, 1, 16} << QList<int>{2024, 2, 15} << "Shop A"
                                   << R"({"fy":2024,"fm":1,"fd":16,"ty":2024,"tm":2,"td":15,"tenant":"Shop A"})";
  // An empty tenant is a valid argument and keeps its key; it is not a reason to refuse.
  QTest::newRow("empty tenant sent") << QList<int>{2024, 1, 1} << QList<int>{2024, 1, 31} << ""
                                     << R"({"fy":2024,"fm":1,"fd":1,"ty":2024,"tm":1,"td":31,"tenant":""})";
  // Two numbers are too few and four, in the next row, too many. One bad list is enough to refuse,
  // even though the other is complete.
  QTest::newRow("start of two") << QList<int>{2024, 1} << QList<int>{2024, 2, 15} << "T"
                                << "";
  QTest::newRow("end of four") << QList<int>{2024, 1, 1} << QList<int>{2024, 2, 15, 0} << "T"
                               << "";
}

void TstQorForms::billDataArgument() {
  QFETCH(QList<int>, from);
  QFETCH(QList<int>, to);
  QFETCH(QString, tenant);
  QFETCH(QString, argument);
  const auto a = qor::billDataArgument(from, to, tenant);
  // Checks both ways: a refusal where an argument was expected fails, and so does an argument
  // where a refusal was expected.
  QCOMPARE(a.has_value(), !argument.isEmpty());
  // A refused call has no value to read, so the text is compared only when there is one.
  if (a) QCOMPARE(text(*a), argument);
}

ZELMO_TEST_GUILESS_MAIN(TstQorForms)

}  // namespace tst_qor_forms

#include "tst_qor_forms.moc"
