// The QOR tariff model without widgets: time and price texts, reading the two maps, every
// write-back with the value and JSON type it stores, and the time bar's spans.
#include "support/test_main.h"
#include <QTest>

#include "ZelmoLib/json_util.h"
#include "ZelmoLib/qor/qor_tariff.h"
#include "ZelmoLib/words/screen_number.h"

namespace tst_qor_tariff {

using namespace zelmo;
using namespace zelmo::qor;
namespace bj = boost::json;

namespace {

// Parses a new object on every call, so a case can edit its map without touching another's. The
// pointer is shared with the model, which is how a test sees the model's writes. The text must
// hold a valid JSON object, because the result is dereferenced unchecked.
std::shared_ptr<bj::object> map(const char* text) { return std::make_shared<bj::object>(*json::parseObject(text)); }
// Comparing JSON text rather than numbers keeps the stored type visible: an integer prints as 12
// and a double as 12.0.
QString text(const bj::value& v) { return json::writeQ(v); }

// The zones differ on purpose: weekday zone1 has an integer price in a list of two, zone2 a double
// in a list of one, and zone3 a start of 5 that lies on no quarter hour. Several cases rely on
// these exact values, so a change here shifts their expected results.
const char* kTariff = R"({"currency":"EUR","weekday":{
  "zone1":{"name":"Peak","price":[12,0],"enable":true,"period":[830,1730]},
  "zone2":{"name":"Day","price":[12.0],"enable":false,"period":[0,2400]},
  "zone3":{"name":"Odd","price":[0.25],"enable":true,"period":[5,15]},
  "zone4":{"name":"","price":[0.0,0.0],"enable":false,"period":[0,2400]},
  "zone5":{"name":"","price":[0.0,0.0],"enable":false,"period":[0,2400]}},
 "holiday":{
  "zone1":{"name":"All","price":[1.5],"enable":true,"period":[0,2400]},
  "zone2":{"name":"","price":[0.0],"enable":false,"period":[0,2400]},
  "zone3":{"name":"","price":[0.0],"enable":false,"period":[0,2400]},
  "zone4":{"name":"","price":[0.0],"enable":false,"period":[0,2400]},
  "zone5":{"name":"","price":[0.0],"enable":false,"period":[0,2400]}}})";

}  // namespace

// Qt Test pairs a slot with the one of the same name plus "_data" and runs it once per row, so the
// two must be renamed together. Q_OBJECT in a .cpp file also needs the .moc include at the end of
// the file.
class TstQorTariff : public QObject {
  Q_OBJECT
 private Q_SLOTS:
  void timeConversions_data();
  void timeConversions();
  void priceTexts_data();
  void priceTexts();
  void readsStoredValues();
  void readsMissingAndMistypedAsFresh_data();
  void readsMissingAndMistypedAsFresh();
  void weekdayOrder_data();
  void weekdayOrder();
  void timeWriteBack_data();
  void timeWriteBack();
  void editsOnEmptyMap();
  void currencyOnEmptyMapAddsOnlyCurrency();
  void switchWriteBack();
  void barSpans_data();
  void barSpans();
  void uncoveredHours_data();
  void uncoveredHours();
};

void TstQorTariff::timeConversions_data() {
  QTest::addColumn<QString>("time");
  QTest::addColumn<int>("hhmm");
  QTest::addColumn<bool>("both");  // the time is written back as `hhmm` too
  // Every quarter of the day, one digit to four as stored ("0", "15", "830", "2400").
  for (int q = 0; q <= 96; ++q) {
    // The stored number is hours times 100 plus minutes, not a count of minutes. For q = 34, h is
    // 8 and m is 34 % 4 * 15 = 30, giving "08:30" and 830. The last step, q = 96, gives "24:00"
    // and 2400, the end of the day.
    const int h = q / 4, m = q % 4 * 15;
    const QString t = QStringLiteral("%1:%2").arg(h, 2, 10, QLatin1Char('0')).arg(m, 2, 10, QLatin1Char('0'));
    QTest::newRow(qPrintable(t)) << t << h * 100 + m << true;
  }
  // Read as the quarter it falls in.
  QTest::newRow("stored 5") << "00:00" << 5 << false;
}

void TstQorTariff::timeConversions() {
  QFETCH(QString, time);
  QFETCH(int, hhmm);
  QFETCH(bool, both);
  // The row "stored 5" skips this direction: 5 reads as "00:00", which would be written back as 0,
  // not 5.
  if (both) QCOMPARE(convertTimeToPriceInfo(time), hhmm);
  // The number is passed without leading zeros, so "0" and "15" must be read as 00:00 and 00:15.
  QCOMPARE(convertPriceInfoToTime(QString::number(hhmm)), time);
}

using PriceEdit = TariffModel::PriceEdit;

void TstQorTariff::priceTexts_data() {
  QTest::addColumn<QString>("typed");
  QTest::addColumn<PriceEdit>("edit");
  QTest::addColumn<QString>("stored");  // JSON text of the first "price" item afterwards
  const auto W = PriceEdit::Written, P = PriceEdit::Pending, I = PriceEdit::Invalid;
  // Typed digits without a point are still stored as a double, hence "12.0".
  QTest::newRow("integer text") << "12" << W << "12.0";
  QTest::newRow("decimal text") << "12.0" << W << "12.0";
  // Clearing the field is a valid edit that stores an integer 0, unlike typed numbers, which
  // become doubles.
  QTest::newRow("empty") << "" << W << "0";
  QTest::newRow("blanks around") << " 7 " << W << "7.0";
  QTest::newRow("grouped thousands") << "1,500.25" << W << "1500.25";
  // The grouping is well formed here; it is the size of the number that gets it refused.
  QTest::newRow("out of range") << "1,000,000,000" << I << "0.5";
  QTest::newRow("400 digits") << QString(400, u'9') << I << "0.5";
  // 1e308 would fit in a double, so this row pins that exponent notation itself is refused.
  QTest::newRow("exponent") << "1e308" << I << "0.5";
  QTest::newRow("negative") << "-3" << W << "-3.0";
  QTest::newRow("negative decimal") << "-0.125" << W << "-0.125";
  QTest::newRow("leading point") << ".75" << W << "0.75";
  QTest::newRow("plus sign") << "+4" << W << "4.0";
  // The sign is dropped: the map gets 0.0, not -0.0.
  QTest::newRow("minus zero") << "-0" << W << "0.0";
  QTest::newRow("trailing point") << "3." << W << "3.0";
  QTest::newRow("letters") << "abc" << I << "0.5";
  // Starts of a number: nothing written, nothing refused.
  QTest::newRow("minus alone") << "-" << P << "0.5";
  QTest::newRow("plus alone") << "+" << P << "0.5";
  QTest::newRow("point alone") << "." << P << "0.5";
  QTest::newRow("minus point") << "-." << P << "0.5";
  QTest::newRow("blank then minus") << " -" << P << "0.5";
  // Texts no typing can finish.
  QTest::newRow("two points") << "1.2." << I << "0.5";
  // A comma groups thousands in English, so "1,5" must not be taken for one and a half.
  QTest::newRow("a group too short") << "1,5" << I << "0.5";
  QTest::newRow("a full group too long") << "1,5000" << I << "0.5";
  QTest::newRow("two minus signs") << "--" << I << "0.5";
  QTest::newRow("exponent first") << "e" << I << "0.5";
  QTest::newRow("point then exponent") << ".e" << I << "0.5";
  QTest::newRow("minus then letter") << "-x" << I << "0.5";
  QTest::newRow("blank inside") << "- 1" << I << "0.5";
}

// Each text typed into a zone's price: into a zone whose stored price is 0.5, and into one
// whose price the controller sent as an integer.
void TstQorTariff::priceTexts() {
  QFETCH(QString, typed);
  QFETCH(PriceEdit, edit);
  QFETCH(QString, stored);
  auto info = map(kTariff);
  (*info)["weekday"].as_object()["zone4"].as_object()["price"] = bj::array{0.5, 9};
  // The model is built after the price is planted, so it starts from 0.5. The 9 beside it is a
  // marker for the second list item.
  TariffModel m(info, nullptr);
  // As the price field holds what is typed (in English here).
  const QString held = heldNumberText(typed, QStringLiteral("EN"));
  // Tabs and zones count from zero: (0, 3) is "zone4" of "weekday".
  QCOMPARE(m.setPrice(0, 3, held), edit);
  // The free function must agree with the model: it is true for the texts setPrice calls Pending
  // and false for both written and refused ones.
  QCOMPARE(qor::pricePending(held), edit == PriceEdit::Pending);
  // The held text stays whatever happens to the map.
  QCOMPARE(m.zone(0, 3).price, held);
  const auto& price = (*info)["weekday"].as_object()["zone4"].as_object()["price"].as_array();
  // A write goes into item 0 of the list; the 9 in item 1 has to survive it.
  QCOMPARE(text(price[0]), stored);
  QCOMPARE(text(price[1]), QStringLiteral("9"));

  // The same text against an integer price read first.
  auto sent = map(kTariff);
  // A second map is used because the first one has been edited by now.
  TariffModel integer(sent, nullptr);
  // An integer price is shown without a decimal part, "12" and not "12.0".
  QCOMPARE(integer.zone(0, 0).price, QStringLiteral("12"));
  QCOMPARE(integer.setPrice(0, 0, heldNumberText(typed, QStringLiteral("EN"))), edit);
  const auto& first = (*sent)["weekday"].as_object()["zone1"].as_object()["price"].as_array();
  // A refused or unfinished text must not even change the type: the price stays the integer 12 and
  // does not turn into 12.0.
  QCOMPARE(text(first[0]), edit == PriceEdit::Written ? stored : QStringLiteral("12"));
  // The list keeps its length, so the write replaces an item instead of rebuilding the list.
  QCOMPARE(first.size(), std::size_t(2));
}

void TstQorTariff::readsStoredValues() {
  auto info = map(kTariff);
  auto cal = map(R"({"dow":[6,0],"cdate":{},"cdow":{}})");
  TariffModel m(info, cal);
  QCOMPARE(m.currency(), QStringLiteral("EUR"));
  // The price text follows the stored type: integer 12 gives "12" here, while the double in the
  // next zone gives "12.0".
  QCOMPARE(m.zone(0, 0), (ZoneState{"Peak", "12", true, "08:30", "17:30"}));
  QCOMPARE(m.zone(0, 1), (ZoneState{"Day", "12.0", false, "00:00", "24:00"}));
  // The stored start 5 falls in the quarter that begins at 00:00; the end 15 is itself a quarter.
  QCOMPARE(m.zone(0, 2), (ZoneState{"Odd", "0.25", true, "00:00", "00:15"}));
  QCOMPARE(m.zone(1, 0), (ZoneState{"All", "1.5", true, "00:00", "24:00"}));
  // Reading changes nothing in the maps.
  QCOMPARE(*info, *map(kTariff));
}

void TstQorTariff::readsMissingAndMistypedAsFresh_data() {
  QTest::addColumn<QString>("info");
  QTest::addColumn<QString>("zone1");  // name|price|enabled|start|end of weekday zone1
  QTest::newRow("empty map") << "{}"
                             << "||0|00:00|00:00";
  QTest::newRow("no zone sets") << R"({"currency":"$"})"
                                << "||0|00:00|00:00";
  QTest::newRow("zone set not a map") << R"({"weekday":[1]})"
                                      << "||0|00:00|00:00";
  QTest::newRow("zone not a map") << R"({"weekday":{"zone1":"x"}})"
                                  << "||0|00:00|00:00";
  // Keys are read independently: the name is kept although the other three are missing.
  QTest::newRow("keys missing") << R"({"weekday":{"zone1":{"name":"A"}}})"
                                << "A||0|00:00|00:00";
  QTest::newRow("wrong types") << R"({"weekday":{"zone1":{"name":3,"price":"5","enable":"yes","period":"x"}}})"
                               << "||0|00:00|00:00";
  // The two bounds are judged separately. 830.5 is no whole number and falls back to 00:00, while
  // 1730.0 is whole and reads as 17:30.
  QTest::newRow("real periods") << R"({"weekday":{"zone1":{"period":[830.5,1730.0]}}})"
                                << "||0|00:00|17:30";
  QTest::newRow("periods out of range") << R"({"weekday":{"zone1":{"period":[-15,2460]}}})"
                                        << "||0|00:00|00:00";
  // 870 and 1799 lie between 0 and 2400, but their last two digits, 70 and 99, are no minutes.
  QTest::newRow("minutes past 59") << R"({"weekday":{"zone1":{"period":[870,1799]}}})"
                                   << "||0|00:00|00:00";
  QTest::newRow("empty price list") << R"({"weekday":{"zone1":{"price":[]}}})"
                                    << "||0|00:00|00:00";
}

void TstQorTariff::readsMissingAndMistypedAsFresh() {
  QFETCH(QString, info);
  QFETCH(QString, zone1);
  TariffModel m(std::make_shared<bj::object>(*json::parseObject(json::toStd(info))), nullptr);
  const ZoneState& z = m.zone(0, 0);
  // A fresh zone reads as ending at 00:00 with an empty price. That differs from the record made
  // on the first edit, which has the period [0,2400] and the price 0.0.
  QCOMPARE(QStringList({z.name, z.price, z.enabled ? "1" : "0", z.start, z.end}).join(u'|'), zone1);
  for (int t = 0; t < kTabCount; ++t)
    for (int n = 1; n < kZoneCount; ++n) QCOMPARE(m.zone(t, n), ZoneState{});
}

void TstQorTariff::weekdayOrder_data() {
  QTest::addColumn<QString>("calendar");
  QTest::addColumn<QString>("summary");
  QTest::addColumn<QString>("change");  // the sheet's days, "0110000" = Monday and Tuesday
  QTest::addColumn<QString>("dow");
  QTest::addColumn<QString>("summaryAfter");
  // The summary follows the stored order until the days are set; then the list is rewritten in
  // ascending order, so [6,0] becomes [0,6].
  QTest::newRow("stored order, then ascending") << R"({"dow":[6,0]})"
                                                << "s_sat, s_sun"
                                                << "1000001"
                                                << "[0,6]"
                                                << "s_sun, s_sat";
  // Clearing the days leaves an empty list in the map rather than removing the key.
  QTest::newRow("all cleared") << R"({"dow":[6,0]})"
                               << "s_sat, s_sun"
                               << "0000000"
                               << "[]"
                               << "";
  QTest::newRow("no dow") << "{}"
                          << ""
                          << "0100000"
                          << "[1]"
                          << "s_mon";
  QTest::newRow("null dow") << R"({"dow":null})"
                            << ""
                            << "0000010"
                            << "[5]"
                            << "s_fri";
  // Of these items, 3 is kept, 9 and -1 are no weekdays, "2" is a string, the second 3 is a
  // repeat, and 1.0 counts as 1. That leaves Wednesday, then Monday.
  QTest::newRow("out of range and duplicates skipped") << R"({"dow":[3,9,-1,"2",3,1.0]})"
                                                       << "s_wed, s_mon"
                                                       << "0101000"
                                                       << "[1,3]"
                                                       << "s_mon, s_wed";
}

void TstQorTariff::weekdayOrder() {
  QFETCH(QString, calendar);
  QFETCH(QString, summary);
  QFETCH(QString, change);
  QFETCH(QString, dow);
  QFETCH(QString, summaryAfter);
  auto cal = std::make_shared<bj::object>(*json::parseObject(json::toStd(calendar)));
  (*cal)["cdate"] = bj::object{{"1", bj::array{1}}};
  // Either map may be null, as long as the case does not use that side of the model.
  TariffModel m(nullptr, cal);
  // The lookup returns the key itself, so the summary shows word keys such as "s_sat" and does not
  // depend on a language.
  const auto word = [](const QString& k) { return k; };
  QCOMPARE(m.weekdaySummary(word), summary);
  std::array<bool, 7> days{};
  // Position 0 is Sunday, matching the numbers stored in "dow".
  for (int i = 0; i < 7; ++i) days[i] = change[i] == u'1';
  m.setWeekdays(days);
  QCOMPARE(text(cal->at("dow")), dow);
  QCOMPARE(m.weekdaySummary(word), summaryAfter);
  QCOMPARE(m.weekdays(), days);
  // The calendar's own rules stay.
  QCOMPARE(text(cal->at("cdate")), QStringLiteral(R"({"1":[1]})"));
}

void TstQorTariff::timeWriteBack_data() {
  QTest::addColumn<int>("bound");  // 0 start, 1 end
  QTest::addColumn<QString>("time");
  QTest::addColumn<bool>("accepted");
  QTest::addColumn<QString>("period");
  // Stored period [830, 1730].
  QTest::newRow("end equal to start") << 1 << "08:30" << true << "[830,830]";
  // 08:15 is 815, below the start 830, so it is refused. Equal bounds are accepted, as the row
  // above shows.
  QTest::newRow("end before start") << 1 << "08:15" << false << "[830,1730]";
  QTest::newRow("end later") << 1 << "24:00" << true << "[830,2400]";
  QTest::newRow("start equal to end") << 0 << "17:30" << true << "[1730,1730]";
  QTest::newRow("start after end") << 0 << "17:45" << false << "[830,1730]";
  QTest::newRow("start at midnight") << 0 << "00:00" << true << "[0,1730]";
  // 24:00 is a valid time, but 2400 lies after the stored end 1730.
  QTest::newRow("start 24:00 with an earlier end") << 0 << "24:00" << false << "[830,1730]";
}

void TstQorTariff::timeWriteBack() {
  QFETCH(int, bound);
  QFETCH(QString, time);
  QFETCH(bool, accepted);
  QFETCH(QString, period);
  auto info = map(kTariff);
  TariffModel m(info, nullptr);
  const auto b = bound == 0 ? TariffModel::Bound::Start : TariffModel::Bound::End;
  QCOMPARE(m.setTime(0, 0, b, time), accepted);
  const bj::object& zone = (*info)["weekday"].as_object()["zone1"].as_object();
  QCOMPARE(text(zone.at("period")), period);
  const ZoneState& z = m.zone(0, 0);
  // Packs both bounds into one number, 830 and 1730 giving 8301730, so one comparison checks them
  // together. It runs for refused edits too: the model's own times must then still match the map.
  QCOMPARE(convertTimeToPriceInfo(z.start) * 10000 + convertTimeToPriceInfo(z.end),
           int(zone.at("period").as_array()[0].as_int64() * 10000 + zone.at("period").as_array()[1].as_int64()));
}

void TstQorTariff::editsOnEmptyMap() {
  auto info = std::make_shared<bj::object>();
  TariffModel m(info, nullptr);
  // A start of 08:00 is after the fresh zone's end 00:00.
  QVERIFY(!m.setTime(1, 2, TariffModel::Bound::Start, QStringLiteral("08:00")));
  // A refused edit must not create the zone records as a side effect.
  QVERIFY(info->empty());
  // The first accepted zone edit fills in the whole tariff, not just the zone it names.
  m.setName(1, 2, QStringLiteral("Night"));
  // Both sets with all five zones, each its own default record; the edit on top.
  for (int t = 0; t < kTabCount; ++t)
    for (int z = 0; z < kZoneCount; ++z) {
      bj::object expected = defaultZone();
      if (t == 1 && z == 2) expected["name"] = "Night";
      // Compared as text, so the order of the keys counts as well as the values and their types.
      QCOMPARE(text(info->at(kTabKeys[t]).at(kZoneKeys[z])), text(expected));
      // The working values follow the records made.
      QCOMPARE(m.zone(t, z), (ZoneState{t == 1 && z == 2 ? "Night" : "", "0.0", false, "00:00", "24:00"}));
    }
  // The currency key is created along with the zones, as an empty string.
  QCOMPARE(text(info->at("currency")), QStringLiteral(R"("")"));
  // Enabling one zone enables that zone only.
  m.setEnabled(0, 0, true);
  QCOMPARE(text(info->at("weekday").at("zone1").at("enable")), QStringLiteral("true"));
  // Would turn true if the default records shared storage instead of being separate copies.
  QCOMPARE(text(info->at("weekday").at("zone2").at("enable")), QStringLiteral("false"));
  QCOMPARE(text(info->at("holiday").at("zone1").at("enable")), QStringLiteral("false"));
  // A zone the map lacks later on is made when it is edited.
  info->at("holiday").as_object().erase("zone5");
  QVERIFY(m.setTime(1, 4, TariffModel::Bound::End, QStringLiteral("12:00")));
  // The remade record starts from the default [0,2400], and the edit then replaces its end:
  // [0,1200].
  QCOMPARE(text(info->at("holiday").at("zone5").at("period")), QStringLiteral("[0,1200]"));
}

void TstQorTariff::currencyOnEmptyMapAddsOnlyCurrency() {
  auto info = std::make_shared<bj::object>();
  TariffModel m(info, nullptr);
  m.setCurrency(QStringLiteral("JPY"));
  // Unlike a zone edit, a currency edit does not bring the zone sets into being.
  QCOMPARE(text(*info), QStringLiteral(R"({"currency":"JPY"})"));
  // An invalid price writes nothing, so it makes no zones either.
  QCOMPARE(m.setPrice(0, 0, QStringLiteral("x")), TariffModel::PriceEdit::Invalid);
  QCOMPARE(text(*info), QStringLiteral(R"({"currency":"JPY"})"));
}

void TstQorTariff::switchWriteBack() {
  auto info = map(kTariff);
  TariffModel m(info, nullptr);
  m.setEnabled(1, 1, true);
  QVERIFY(m.zone(1, 1).enabled);
  QCOMPARE(text(info->at("holiday").at("zone2").at("enable")), QStringLiteral("true"));
  // A null QString must be stored as an empty JSON string, not as a JSON null.
  m.setName(0, 0, QString());
  QCOMPARE(text(info->at("weekday").at("zone1").at("name")), QStringLiteral(R"("")"));
}

void TstQorTariff::barSpans_data() {
  QTest::addColumn<QString>("zones");
  QTest::addColumn<QString>("spans");  // zone:start-end in minutes
  QTest::newRow("08:30 to 17:30") << R"({"zone1":{"enable":true,"period":[830,1730]}})"
                                  << "zone1:510-1050";
  // 845 means 8 * 60 + 45 = 525 minutes, and 900 means 540; treating the stored numbers as plain
  // quantities would misplace the span.
  QTest::newRow("quarter past") << R"({"zone1":{"enable":true,"period":[845,900]}})"
                                << "zone1:525-540";
  QTest::newRow("whole day") << R"({"zone2":{"enable":true,"period":[0,2400]}})"
                             << "zone2:0-1440";
  QTest::newRow("zero length") << R"({"zone1":{"enable":true,"period":[1200,1200]}})"
                               << "";
  // Such a period is dropped, not wrapped past midnight.
  QTest::newRow("end before start") << R"({"zone1":{"enable":true,"period":[1700,900]}})"
                                    << "";
  QTest::newRow("disabled") << R"({"zone1":{"enable":false,"period":[0,2400]}})"
                            << "";
  QTest::newRow("unknown key") << R"({"zone9":{"enable":true,"period":[0,2400]}})"
                               << "";
  QTest::newRow("not a time") << R"({"zone1":{"enable":true,"period":[0,2470]}})"
                              << "";
  // Spans come in the order of the keys in the map, not by zone number or start time, and
  // overlapping ones are neither merged nor cut.
  QTest::newRow("set order, first on top")
      << R"({"zone2":{"enable":true,"period":[900,1200]},"zone1":{"enable":true,"period":[1000,1300]}})"
      << "zone2:540-720 zone1:600-780";
}

void TstQorTariff::barSpans() {
  QFETCH(QString, zones);
  QFETCH(QString, spans);
  bj::object info{{"weekday", *json::parseObject(json::toStd(zones))}, {"holiday", bj::object{}}};
  QStringList got;
  // Bounds are fractions of a day, so multiplying by 1440 gives minutes. Rounding is needed
  // because a fraction such as 510/1440 has no exact binary form.
  for (const BarSpan& s : timeBarSpans(info, 0))
    got << QStringLiteral("%1:%2-%3").arg(s.zone).arg(qRound(s.start * 1440)).arg(qRound(s.end * 1440));
  QCOMPARE(got.join(u' '), spans);
  QVERIFY(timeBarSpans(info, 1).empty());
  // A tariff without zone sets gives an empty result instead of an error.
  QVERIFY(timeBarSpans(bj::object{}, 0).empty());
}

// The hours of a day kind no enabled zone covers, as "HH:MM–HH:MM" spans; "unknown" when an
// enabled zone's period says nothing sure.
void TstQorTariff::uncoveredHours_data() {
  QTest::addColumn<QString>("zones");
  QTest::addColumn<QString>("hours");
  // The zones are listed out of time order and have to be joined: 0-8, 8-18 and 18-22 leave 22:00
  // to 24:00. The disabled zone4 spans the whole day but covers nothing.
  QTest::newRow("evening to midnight left out")
      << R"({"zone1":{"enable":true,"period":[800,1800]},"zone2":{"enable":true,"period":[1800,2200]},
            "zone3":{"enable":true,"period":[0,800]},"zone4":{"enable":false,"period":[0,2400]}})"
      << QStringLiteral("22:00\u201324:00");
  QTest::newRow("whole day") << R"({"zone1":{"enable":true,"period":[0,2400]}})"
                             << "";
  // The first two zones overlap and merge into 08:30 to 18:00; with 19:00 to 19:15 covered as
  // well, three gaps remain.
  QTest::newRow("overlaps and gaps")
      << R"({"zone1":{"enable":true,"period":[830,1730]},"zone2":{"enable":true,"period":[1200,1800]},
            "zone3":{"enable":true,"period":[1900,1915]}})"
      << QStringLiteral("00:00\u201308:30, 18:00\u201319:00, 19:15\u201324:00");
  QTest::newRow("none enabled") << R"({"zone1":{"enable":false,"period":[0,2400]}})"
                                << QStringLiteral("00:00\u201324:00");
  QTest::newRow("no zones") << "{}" << QStringLiteral("00:00\u201324:00");
  // An empty period is still a definite one, so the answer is the whole day and not "unknown".
  QTest::newRow("zero length covers nothing")
      << R"({"zone1":{"enable":true,"period":[1200,1200]}})" << QStringLiteral("00:00\u201324:00");
  QTest::newRow("no period") << R"({"zone1":{"enable":true}})"
                             << "unknown";
  // The time bar just leaves such a zone out, but here one doubtful enabled zone makes the whole
  // answer unknown.
  QTest::newRow("end before start") << R"({"zone1":{"enable":true,"period":[2200,600]}})"
                                    << "unknown";
  QTest::newRow("not a time") << R"({"zone1":{"enable":true,"period":[0,2470]}})"
                              << "unknown";
}

void TstQorTariff::uncoveredHours() {
  QFETCH(QString, zones);
  QFETCH(QString, hours);
  const bj::object info{{"weekday", *json::parseObject(json::toStd(zones))}};
  const auto spans = qor::uncoveredHours(info, 0);
  // No value means unknown, whereas an empty list means that the whole day is covered; the two
  // must stay distinct.
  QCOMPARE(spans ? hoursText(*spans) : QStringLiteral("unknown"), hours);
  // The other day kind has no zones: all of it.
  QCOMPARE(hoursText(qor::uncoveredHours(info, 1).value()), QStringLiteral("00:00\u201324:00"));
}

ZELMO_TEST_GUILESS_MAIN(TstQorTariff)

}  // namespace tst_qor_tariff

#include "tst_qor_tariff.moc"
