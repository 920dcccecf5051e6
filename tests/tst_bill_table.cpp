// The bill table from controller replies and the tariff, and the bill CSV built from it: every
// kWh under its own tenant, zone and period, numbers in the form they came in.
#include "support/test_main.h"
#include <QScopeGuard>
#include <QTest>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

#include "ZelmoLib/billing/bill_csv.h"
#include "ZelmoLib/billing/bill_names.h"
#include "ZelmoLib/billing/bill_summary.h"
#include "ZelmoLib/billing/bill_table.h"
#include "ZelmoLib/json_util.h"
#include "support/test_json.h"
#include "support/test_support.h"

namespace tst_bill_table {

using namespace zelmo;
using namespace zelmo::billing;
namespace bj = boost::json;
using zelmo::test::jsonObject;

namespace {

// Tariff: weekday zones 1 to 3 and holiday zone 1 enabled, the rest disabled.
const char* kTariff = R"({"currency":"JPY",
  "weekday":{"zone1":{"name":"Peak","price":[30,0],"enable":true},
             "zone2":{"name":"Day","price":[20.5],"enable":true},
             "zone3":{"name":"Night","price":[10],"enable":true},
             "zone4":{"name":"Z4","price":[1],"enable":false},
             "zone5":{"name":"Z5","price":[1]}},
  "holiday":{"zone1":{"name":"All day","price":[15],"enable":true},
             "zone2":{"name":"H2","price":[1],"enable":false}}})";

// An empty optional is written as "-", so an expected string tells a figure that was not given
// from one that is 0.
QString text(const std::optional<BillNumber>& n) { return n ? n->text() : QStringLiteral("-"); }

// "tenant[currency] zone:kWh/price/amount ... | point:kWh,kWh ..." per tenant; failed tenants last.
QString dump(const BillTable& t) {
  // The text shows neither the period's dates nor the hours in no zone nor the zone names; table()
  // compares the dates on its own and incompleteBillSaysWhatItLeavesOut() the hours and a zone's
  // name.
  QStringList out;
  for (const TenantBill& b : t.tenants) {
    QStringList zones;
    // A zone reads kWh, unit price, amount: zone1 with 1 kWh at 30 and an amount of 10 becomes
    // "weekday/zone1=1/30/10".
    for (const ZoneRow& z : b.zones)
      zones << z.dayKind + u'/' + z.zoneKey + u'=' + text(z.powerConsumption) + u'/' + text(z.unitPrice) + u'/' +
                   text(z.totalPrice);
    QStringList points;
    // The kWh follow the order of the zone rows, so a value in the wrong column changes the text.
    // "(none)" marks a point flagged as having no readings, which is not the same as a point with
    // some empty cells.
    for (const PointRow& p : b.points) {
      QStringList v;
      for (const auto& k : p.kwh) v << text(k);
      points << p.id + (p.noReadings ? QStringLiteral("(none)") : QString()) + u':' + v.join(u',');
    }
    // The part about zones without figures is added only when there are some. The blanks and bars
    // around empty zone or point lists stay, hence the double blanks in some expected strings.
    QStringList missing;
    for (const MissingZone& z : b.missingZones) missing << z.dayKind + u'/' + z.zoneKey;
    out << b.tenant + u'[' + b.currency + QStringLiteral("] ") + zones.join(u' ') + QStringLiteral(" | ") +
               points.join(u' ') + (missing.isEmpty() ? QString() : QStringLiteral(" | missing ") + missing.join(u' '));
  }
  // Tenants that failed have no line of their own, so their names are collected here at the end.
  if (!t.failed.isEmpty()) out << QStringLiteral("failed: ") + t.failed.join(u',');
  return out.join(u'\n');
}

// Most words come back as their key in capitals, so an expected file shows which key was looked up
// for each cell. The two keys with placeholders need a real pattern, or the zone's label and hours
// would have nowhere to go.
QString word(const QString& key) {
  if (key == QLatin1String("bill_zone_missing")) return QStringLiteral("%1: NO FIGURES");
  if (key == QLatin1String("bill_hours_uncovered")) return QStringLiteral("%1 %2: IN NO ZONE");
  return key.toUpper();
}
// p3 begins like a formula and holds a comma and quotes, p4 has a letter beyond ASCII. Other ids
// are their own names, which is why p2 appears as "p2" in the files.
QString pointName(const QString& id) {
  if (id == QLatin1String("p1")) return QStringLiteral("Room 1");
  if (id == QLatin1String("p3")) return QStringLiteral(R"(=SUM(A1),"x")");
  if (id == QLatin1String("p4")) return QStringLiteral("Büro 2");
  return id;
}

// The demo site's tariff: weekdays Peak 08-18, Evening 18-22 and Night 00-08, holidays all
// day; nothing covers weekdays from 22:00.
const char* kDemoTariff = R"({"currency":"EUR",
  "weekday":{"zone1":{"name":"Peak","price":[0.32,0.0],"enable":true,"period":[800,1800]},
             "zone2":{"name":"Evening","price":[0.24,0.0],"enable":true,"period":[1800,2200]},
             "zone3":{"name":"Night","price":[0.15,0.0],"enable":true,"period":[0,800]},
             "zone4":{"name":"","price":[0.0,0.0],"enable":false,"period":[0,2400]}},
  "holiday":{"zone1":{"name":"All day","price":[0.18,0.0],"enable":true,"period":[0,2400]}}})";

// One export to its end, counted when it is over.
QCoro::Task<void> exportCounted(std::shared_ptr<const BillTable> table, BillExportResult* out, int* finished) {
  *out = co_await exportBillCsv(std::move(table), word, "dd/MM/yyyy", pointName);
  // Counted only after the result has been assigned through out, so a caller that sees the count
  // also sees the result. Both pointers must stay valid until then; the table is held by the
  // coroutine's own shared pointer.
  ++*finished;
}

}  // namespace

// Each slot ending in _data supplies the rows for the slot of the same name. Two ways of writing a
// tenant's CSV are held against each other here: billCsvRows() with csvBytes(), and billCsvBytes()
// with labels and names looked up beforehand. A change to the format has to be made in both, or
// the byte comparisons fail.
class TstBillTable : public QObject {
  Q_OBJECT
 private Q_SLOTS:
  void table_data();
  void table();
  void rebuildSame();
  void csvRows_data();
  void csvRows();
  void csvTotalsOfEveryForm_data();
  void csvTotalsOfEveryForm();
  void incompleteBillSaysWhatItLeavesOut();
  void completeBillSaysNothing();
  void amountWithCurrency_data();
  void amountWithCurrency();
  void sums_data();
  void sums();
  void fileNames_data();
  void fileNames();
  void exportWritesEveryTenant();
  void billFilesWriteOnePeriodAndCurrencyForm_data();
  void billFilesWriteOnePeriodAndCurrencyForm();
  void hostileNamesAreWrittenInTheFolder();
  void exportsFinishOnAOneThreadPool();
};

void TstBillTable::table_data() {
  QTest::addColumn<QString>("tariff");
  QTest::addColumn<QString>("tenantMap");
  QTest::addColumn<QStringList>("tenants");
  QTest::addColumn<QStringList>("replies");
  QTest::addColumn<QString>("expected");

  // The first entry of a zone is its kWh and the fourth its amount; the unit price comes from the
  // tariff. Each zone has figures of its own, so a mix-up of zones shows in the result.
  const QString all5 =
      R"({"zone1":[1,0,0,10],"zone2":[2.5,0,0,25.5],"zone3":[3,0,0,30],"zone4":[4,0,0,40],"zone5":[5,0,0,50]})";
  // arg() replaces both %1, so weekday and holiday are billed with the same five zones and only
  // the tariff decides which become rows.
  const QString billAll = QStringLiteral(R"("bill":{"A":{"weekday":%1,"holiday":%1}})").arg(all5);

  // Five zones are billed on each kind of day, but rows appear for weekday zones 1 to 3 and
  // holiday zone 1. Weekday zone4 is disabled and zone5 has no "enable" at all, which counts as
  // disabled. p1 therefore has four cells, 0.5, 1, 2 and 7, and its two 9s are dropped. p2 is in
  // the tenant's list without data, so it stays with four empty cells and the mark.
  QTest::newRow("enabled zones of a full reply, point without data")
      << kTariff << R"({"A":["p1","p2"]})" << QStringList{"A"}
      << QStringList{QStringLiteral(
                         R"({%1,"data":{"p1":{"weekday":{"zone1":[0.5],"zone2":[1],"zone3":[2],"zone4":[9],"zone5":[9]},"holiday":{"zone1":[7]}}}})")
                         .arg(billAll)}
      << "A[JPY] weekday/zone1=1/30/10 weekday/zone2=2.5/20.5/25.5 weekday/zone3=3/10/30 holiday/zone1=1/15/10 "
         "| p1:0.5,1,2,7 p2(none):-,-,-,-";

  // The two mismatches are treated differently: zone4 is billed but disabled and disappears
  // without a word, while the three enabled zones without figures are listed as missing. The
  // tenant has no points, so nothing stands between the two bars.
  QTest::newRow("zone billed but disabled, enabled zone not billed")
      << kTariff << R"({"A":[]})" << QStringList{"A"}
      << QStringList{R"({"bill":{"A":{"weekday":{"zone1":[1,0,0,10],"zone4":[4,0,0,40]},"holiday":{}}},"data":{}})"}
      << "A[JPY] weekday/zone1=1/30/10 |  | missing weekday/zone2 weekday/zone3 holiday/zone1";

  // The point data lacks zone1 and lists holiday before weekday: each value stays in its
  // own zone's column.
  QTest::newRow("point data missing a zone and in another order")
      << kTariff << R"({"A":["p1"]})" << QStringList{"A"}
      << QStringList{R"({"bill":{"A":{"weekday":{"zone1":[1,0,0,10],"zone2":[2,0,0,20]},"holiday":{"zone1":[3,0,0,30]}}},
          "data":{"p1":{"holiday":{"zone1":[33]},"weekday":{"zone2":[22]}}}})"}
      << "A[JPY] weekday/zone1=1/30/10 weekday/zone2=2/20.5/20 holiday/zone1=3/15/30 | p1:-,22,33 | missing "
         "weekday/zone3";

  // p2 keeps the place of its first mention, ahead of p1. The 99 kWh of p9 must not show up, since
  // the tenant's list decides which points belong to the bill and not the reply's data.
  QTest::newRow("ids twice count once, points outside the tenant ignored")
      << kTariff << R"({"A":["p2","p1","p2"]})" << QStringList{"A"}
      << QStringList{R"({"bill":{"A":{"weekday":{"zone3":[3,0,0,30]}}},
          "data":{"p1":{"weekday":{"zone3":[1.25]}},"p2":{"weekday":{"zone3":[2]}},"p9":{"weekday":{"zone3":[99]}}}})"}
      << "A[JPY] weekday/zone3=3/10/30 | p2:2 p1:1.25 | missing weekday/zone1 weekday/zone2 holiday/zone1";

  // An empty reply makes B a failed tenant and does not end the build: A and C keep their order.
  // p1 has one empty cell because A has one zone row.
  QTest::newRow("failed tenant named, others in order")
      << kTariff << R"({"A":["p1"],"B":["p2"],"C":["p3"]})" << QStringList{"A", "B", "C"}
      << QStringList{R"({"bill":{"A":{"weekday":{"zone1":[1,0,0,10]}}},"data":{}})", "{}",
                     R"({"bill":{"C":{"weekday":{"zone1":[2,0,0,20]}}},"data":{"p3":{"weekday":{"zone1":[2]}}}})"}
      << "A[JPY] weekday/zone1=1/30/10 | p1(none):- | missing weekday/zone2 weekday/zone3 holiday/zone1\n"
         "C[JPY] weekday/zone1=2/30/20 | p3:2 | missing weekday/zone2 weekday/zone3 holiday/zone1\nfailed: B";

  // When no tenant succeeds the table has no tenants, and the failed name is all that is left.
  QTest::newRow("all failed") << kTariff << R"({"A":["p1"]})" << QStringList{"A"} << QStringList{"{}"} << "failed: A";

  // Without a tariff no zone is enabled, so none becomes a row and none counts as missing, even
  // though zone1 was billed. The currency is empty, and p1 is listed with no cells and without the
  // mark for no readings.
  QTest::newRow("no tariff: no zones, empty point lists")
      << "{}"
      << R"({"A":["p1"]})" << QStringList{"A"}
      << QStringList{R"({"bill":{"A":{"weekday":{"zone1":[1,0,0,10]}}},"data":{"p1":{"weekday":{"zone1":[1]}}}})"}
      << "A[]  | p1:";

  // zone1 is an array, so it stays a row with the tariff's price of 30, but "x" is no number and
  // there is no fourth entry: kWh and amount are empty and the zone is also listed as missing.
  // zone2 is a bare number and gives no row. The id 5 is no string and is dropped; p1's data is an
  // array and counts as no readings.
  QTest::newRow("garbage values are empty cells")
      << kTariff << R"({"A":["p1",5]})" << QStringList{"A"}
      << QStringList{R"({"bill":{"A":{"weekday":{"zone1":["x",0,0],"zone2":7}}},"data":{"p1":[1,2]}})"}
      << "A[JPY] weekday/zone1=-/30/- | p1(none):- | missing weekday/zone1 weekday/zone2 weekday/zone3 holiday/zone1";

  // The reply decides whose bill it is: A was asked for, but the row is B's, with B's points from
  // the tenant map, and A is not reported as failed.
  QTest::newRow("reply names another tenant")
      << kTariff << R"({"A":["p1"],"B":["p2"]})" << QStringList{"A"}
      << QStringList{R"({"bill":{"B":{"weekday":{"zone1":[1,0,0,10]}}},"data":{"p2":{"weekday":{"zone1":[1]}}}})"}
      << "B[JPY] weekday/zone1=1/30/10 | p2:1 | missing weekday/zone2 weekday/zone3 holiday/zone1";
}

void TstBillTable::table() {
  QFETCH(QString, tariff);
  QFETCH(QString, tenantMap);
  QFETCH(QStringList, tenants);
  QFETCH(QStringList, replies);
  QFETCH(QString, expected);
  std::vector<BillReply> in;
  // tenants and replies run in parallel, so a data row needs one reply for each tenant, "{}"
  // included for one that failed.
  for (int i = 0; i < tenants.size(); ++i) in.push_back({tenants[i], jsonObject(replies[i].toUtf8().constData())});
  const BillTable t = buildBillTable(in, jsonObject(tenantMap.toUtf8().constData()),
                                     jsonObject(tariff.toUtf8().constData()), QDate(2026, 1, 1), QDate(2026, 1, 31));
  QCOMPARE(dump(t), expected);
  QCOMPARE(t.first, QDate(2026, 1, 1));
  QCOMPARE(t.last, QDate(2026, 1, 31));
}

// Both tables are built separately and share nothing, so they can only compare equal by their
// contents.
void TstBillTable::rebuildSame() {
  const std::vector<BillReply> in{{"A", jsonObject(R"({"bill":{"A":{"weekday":{"zone1":[1,0,0,10]}}},"data":{}})")}};
  const auto a = buildBillTable(in, jsonObject(R"({"A":["p1"]})"), jsonObject(kTariff), {}, {});
  const auto b = buildBillTable(in, jsonObject(R"({"A":["p1"]})"), jsonObject(kTariff), {}, {});
  QCOMPARE(a, b);
}

void TstBillTable::csvRows_data() {
  QTest::addColumn<QString>("reply");
  QTest::addColumn<QString>("tenantMap");
  QTest::addColumn<QString>("expected");

  // A column's decimals follow its total. The amounts 300 and 51.25 add up to 351.25, so 300 is
  // written 300.00; 10 and 2.5 kWh give 12.5, so 10 becomes 10.0. The point column Peak holds 4
  // and 6 and stays in integers, while Day writes 1 as 1.0 next to 1.5. Unit prices are not added
  // up, so their cell in the total row is empty.
  QTest::newRow("zones, points, integer and decimal columns")
      << R"({"bill":{"Shop 1/2":{"weekday":{"zone1":[10,0,0,300],"zone2":[2.5,0,0,51.25]}}},
            "data":{"p1":{"weekday":{"zone1":[4,1],"zone2":[1]}},"p2":{"weekday":{"zone1":[6],"zone2":[1.5]}}}})"
      << R"({"Shop 1/2":["p1","p2"]})"
      << "Shop 1/2\r\nPERIOD,01/03/2024,-,31/03/2024\r\nTOTAL,351.25,JPY\r\n"
         "BILL_INCOMPLETE\r\nWEEKDAY Night: NO FIGURES\r\nHOLIDAY All day: NO FIGURES\r\n\r\n"
         "TIMEZONE,POWER_CONSUMPTION[kWh],UNIT_PRICE[JPY],PRICE[JPY]\r\n"
         "WEEKDAY Peak,10.0,30.0,300.00\r\nWEEKDAY Day,2.5,20.5,51.25\r\nTOTAL,12.5,,351.25\r\n\r\n"
         "POWER_CONSUMPTION\r\n\r\nNAME,WEEKDAY Peak,WEEKDAY Day\r\nRoom 1,4,1.0\r\np2,6,1.5\r\nTOTAL,10,2.5";

  // An empty bill under the tenant's name is still a bill, unlike a reply of "{}", which makes the
  // tenant a failed one. All four enabled zones are then without figures, the totals are the
  // integer 0, and the point table shrinks to its first column.
  QTest::newRow("no zones and no points")
      << R"({"bill":{"Shop 1/2":{}}})"
      << R"({})"
      << "Shop 1/2\r\nPERIOD,01/03/2024,-,31/03/2024\r\nTOTAL,0,JPY\r\n"
         "BILL_INCOMPLETE\r\nWEEKDAY Peak: NO FIGURES\r\nWEEKDAY Day: NO FIGURES\r\nWEEKDAY Night: NO FIGURES\r\n"
         "HOLIDAY All day: NO FIGURES\r\n\r\n"
         "TIMEZONE,POWER_CONSUMPTION[kWh],UNIT_PRICE[JPY],PRICE[JPY]\r\nTOTAL,0,,0\r\n\r\n"
         "POWER_CONSUMPTION\r\n\r\nNAME\r\nTOTAL";

  // p1 has a reading for Day but none for Peak, so the note names the zone in brackets and the
  // cell says so in words. The column's total is 0 because the absent reading adds nothing, though
  // the zone itself was billed with 1 kWh.
  QTest::newRow("missing reading said and adding nothing")
      << R"({"bill":{"Shop 1/2":{"weekday":{"zone1":[1,0,0,3],"zone2":[2,0,0,4]}}},
            "data":{"p1":{"weekday":{"zone2":[2]}}}})"
      << R"({"Shop 1/2":["p1"]})"
      << "Shop 1/2\r\nPERIOD,01/03/2024,-,31/03/2024\r\nTOTAL,7,JPY\r\n"
         "BILL_INCOMPLETE\r\nWEEKDAY Night: NO FIGURES\r\nHOLIDAY All day: NO FIGURES\r\n"
         "Room 1: NO_READINGS (WEEKDAY Peak)\r\n\r\n"
         "TIMEZONE,POWER_CONSUMPTION[kWh],UNIT_PRICE[JPY],PRICE[JPY]\r\n"
         "WEEKDAY Peak,1,30.0,3\r\nWEEKDAY Day,2,20.5,4\r\nTOTAL,3,,7\r\n\r\n"
         "POWER_CONSUMPTION\r\n\r\nNAME,WEEKDAY Peak,WEEKDAY Day\r\nRoom 1,NO_READINGS,2\r\nTOTAL,0,2";

  // Decimal sums as decimals: 86.69 + 75.6 + 25.92 is 188.20999999999998 in double precision,
  // 1.1 + 2.2 + 3 is 6.300000000000001 and 0.1 + 0.2 is 0.30000000000000004. A column of
  // integers stays one; each figure of a column with decimals has as many as its total.
  QTest::newRow("decimal sums exact, integer column")
      << R"({"bill":{"Shop 1/2":{"weekday":{"zone1":[1.1,0,0,86.69],"zone2":[2.2,0,0,75.6],"zone3":[3,0,0,25.92]}}},
            "data":{"p1":{"weekday":{"zone1":[0.1],"zone2":[1],"zone3":[4]}},
                    "p2":{"weekday":{"zone1":[0.2],"zone2":[0.5],"zone3":[5]}}}})"
      << R"({"Shop 1/2":["p1","p2"]})"
      << "Shop 1/2\r\nPERIOD,01/03/2024,-,31/03/2024\r\nTOTAL,188.21,JPY\r\n"
         "BILL_INCOMPLETE\r\nHOLIDAY All day: NO FIGURES\r\n\r\n"
         "TIMEZONE,POWER_CONSUMPTION[kWh],UNIT_PRICE[JPY],PRICE[JPY]\r\n"
         "WEEKDAY Peak,1.1,30.0,86.69\r\nWEEKDAY Day,2.2,20.5,75.60\r\nWEEKDAY Night,3.0,10.0,25.92\r\n"
         "TOTAL,6.3,,188.21\r\n\r\n"
         "POWER_CONSUMPTION\r\n\r\nNAME,WEEKDAY Peak,WEEKDAY Day,WEEKDAY Night\r\n"
         "Room 1,0.1,1.0,4\r\np2,0.2,0.5,5\r\nTOTAL,0.3,1.5,9";

  // The name beginning with "=" gets an apostrophe in front, so that a spreadsheet takes it for
  // text. The comma then calls for quotes around the cell, and the quotes inside are doubled. The
  // readings 0.25 and 0.75 add up to 1.00, keeping their two decimals.
  QTest::newRow("names guarded, quoted and beyond ASCII")
      << R"({"bill":{"Shop 1/2":{"weekday":{"zone1":[1,0,0,30]}}},
            "data":{"p3":{"weekday":{"zone1":[0.25]}},"p4":{"weekday":{"zone1":[0.75]}}}})"
      << R"({"Shop 1/2":["p3","p4"]})"
      << QStringLiteral(
             "Shop 1/2\r\nPERIOD,01/03/2024,-,31/03/2024\r\nTOTAL,30,JPY\r\n"
             "BILL_INCOMPLETE\r\nWEEKDAY Day: NO FIGURES\r\nWEEKDAY Night: NO FIGURES\r\n"
             "HOLIDAY All day: NO FIGURES\r\n\r\n"
             "TIMEZONE,POWER_CONSUMPTION[kWh],UNIT_PRICE[JPY],PRICE[JPY]\r\n"
             "WEEKDAY Peak,1,30,30\r\nTOTAL,1,,30\r\n\r\n"
             "POWER_CONSUMPTION\r\n\r\nNAME,WEEKDAY Peak\r\n"
             "\"'=SUM(A1),\"\"x\"\"\",0.25\r\nBüro 2,0.75\r\nTOTAL,1.00");
}

// The reply is filed under "Shop 1/2", so each data row has to use that name in its bill; the
// tenant map may leave it out.
void TstBillTable::csvRows() {
  QFETCH(QString, reply);
  QFETCH(QString, tenantMap);
  QFETCH(QString, expected);
  const BillTable t =
      buildBillTable({{"Shop 1/2", jsonObject(reply.toUtf8().constData())}}, jsonObject(tenantMap.toUtf8().constData()),
                     jsonObject(kTariff), QDate(2024, 3, 1), QDate(2024, 3, 31));
  // Checked before tenants[0] is used: a row whose bill names no tenant would otherwise read past
  // the end.
  QCOMPARE(t.tenants.size(), std::size_t(1));
  const QByteArray bytes = csvBytes(billCsvRows(t.tenants[0], t.first, t.last, word, "dd/MM/yyyy", pointName));
  // The comparison starts after the first three bytes, the length of a UTF-8 byte order mark. The
  // hours in no zone are not passed to billCsvRows(), so the notes here concern zones and points
  // alone.
  QCOMPARE(QString::fromUtf8(bytes.mid(3)), expected);
  // The export writes the same bytes cell by cell, with the labels and names looked up
  // beforehand.
  QStringList labels, names;
  // Labels and names are matched to zones and points by position, so both lists must be filled in
  // the table's order.
  for (const ZoneRow& z : t.tenants[0].zones) labels << zoneLabel(z, word);
  for (const PointRow& p : t.tenants[0].points) names << pointName(p.id);
  // This writer takes the dates already formatted, and its bytes are compared from the very first
  // one, without skipping any.
  QCOMPARE(billCsvBytes(t.tenants[0], "01/03/2024", "31/03/2024", word, labels, names), bytes);
}

void TstBillTable::csvTotalsOfEveryForm_data() {
  QTest::addColumn<QList<double>>("prices");  // each zone's total price and its kWh
  QTest::addColumn<QString>("total");         // the file's total as it stands there; "?": any
  QTest::newRow("decimals") << QList<double>{12.5, 3.25} << "15.75";
  // 3.25 - 12.5 is -9.25: a credit larger than the charge leaves a negative total, which keeps its
  // minus sign as a plain number.
  QTest::newRow("negative, a credit") << QList<double>{-12.5, 3.25} << "-9.25";
  QTest::newRow("negative, small") << QList<double>{-0.004, 0.001} << "-0.003";
  // These products have no short decimal form in double precision. The data row gives no total and
  // only asks that both writers agree.
  QTest::newRow("long expansions") << QList<double>{1003.5 * 0.19, 1004.5 * 0.2} << "?";
  // 2e308 is beyond the largest double, about 1.8e308, so the sum is infinite and the total's cell
  // is left empty, with the currency still after it.
  QTest::newRow("beyond any number") << QList<double>{1e308, 1e308} << "";
}

// Whatever form a total takes (decimals, a sign, nothing at all when the sum is no number),
// the export's bytes are those of the rows.
void TstBillTable::csvTotalsOfEveryForm() {
  QFETCH(QList<double>, prices);
  QFETCH(QString, total);
  TenantBill bill;
  bill.tenant = QStringLiteral("Shop");
  bill.currency = QStringLiteral("EUR");
  PointRow point;
  point.id = QStringLiteral("p1");
  for (qsizetype i = 0; i < prices.size(); ++i) {
    ZoneRow z;
    z.dayKind = QStringLiteral("weekday");
    z.zoneKey = QStringLiteral("zone%1").arg(i + 1);
    z.zoneName = QStringLiteral("Zone %1").arg(i + 1);
    // The same number serves as the zone's kWh, its amount and the point's reading, so each total
    // in the file takes the form under test. The unit price stays empty.
    z.powerConsumption = BillNumber::decimal(prices[i]);
    z.totalPrice = BillNumber::decimal(prices[i]);
    bill.zones.push_back(z);
    point.kwh.push_back(BillNumber::decimal(prices[i]));
  }
  // The point has one kWh entry for each zone, in the same order, as the columns require.
  bill.points.push_back(point);
  const QByteArray bytes =
      csvBytes(billCsvRows(bill, QDate(2024, 3, 1), QDate(2024, 3, 31), word, "dd/MM/yyyy", pointName));
  // Only the total at the top of the file has the currency right after it; the total rows of the
  // two tables do not, so the pattern cannot match one of them by mistake.
  if (total != QLatin1String("?"))
    QVERIFY2(QString::fromUtf8(bytes).contains(QStringLiteral("\r\nTOTAL,%1,EUR\r\n").arg(total)), bytes.constData());
  QStringList labels;
  for (const ZoneRow& z : bill.zones) labels << zoneLabel(z, word);
  QCOMPARE(billCsvBytes(bill, "01/03/2024", "31/03/2024", word, labels, {pointName("p1")}), bytes);
}

// The controller leaves the enabled Night zone out and holds no readings of p2: the table
// keeps both, the hours in no zone, and the file says all three under its total, with no 0
// for the point it knows nothing of.
void TstBillTable::incompleteBillSaysWhatItLeavesOut() {
  const BillTable t = buildBillTable(
      {{"Shop", jsonObject(R"({"bill":{"Shop":{"weekday":{"zone1":[400.5,0,0,128.16],"zone2":[799.5,0,0,191.88]},
                                         "holiday":{"zone1":[250.0,0,0,45.0]}}},
                       "data":{"p1":{"weekday":{"zone1":[400.5],"zone2":[799.5]},"holiday":{"zone1":[250.0]}}}})")}},
      jsonObject(R"({"Shop":["p1","p2"]})"), jsonObject(kDemoTariff), QDate(2026, 11, 1), QDate(2026, 11, 30));
  // Coverage goes by the tariff's enabled zones and not by what was billed: Night counts although
  // the bill leaves it out, and the disabled zone4 does not, although its period is the whole day.
  // That leaves 22:00 to 24:00, in minutes 1320 to 1440. Holidays are covered all day and have no
  // entry.
  QCOMPARE(t.uncovered.size(), std::size_t(1));
  QCOMPARE(t.uncovered[0].dayKind, QStringLiteral("weekday"));
  QCOMPARE(t.uncovered[0].spans, (std::vector<std::pair<int, int>>{{22 * 60, 24 * 60}}));
  const TenantBill& b = t.tenants.at(0);
  // A missing zone carries its hours as text next to its name, so that a note can tell which part
  // of the day has no figures.
  QCOMPARE(b.missingZones,
           (std::vector<MissingZone>{{"weekday", "zone3", "Night", QStringLiteral("00:00\u201308:00")}}));
  // Points follow the tenant map, so index 1 is p2, which the reply has no data for.
  QVERIFY(b.points.at(1).noReadings);
  QVERIFY(b.incomplete() && t.incomplete());
  // billNotes() asks for a point's name by its index in the bill, not by its id.
  const auto name = [&](std::size_t i) { return pointName(b.points[i].id); };
  // The order is part of the format: hours in no zone, then zones without figures, then points. p2
  // has no reading at all, so its note names no zones.
  QCOMPARE(billNotes(t.uncovered, b, word, name),
           (QStringList{QStringLiteral("WEEKDAY 22:00\u201324:00: IN NO ZONE"),
                        QStringLiteral("WEEKDAY Night (00:00\u201308:00): NO FIGURES"), "p2: NO_READINGS"}));

  // The total is 128.16 + 191.88 + 45 = 365.04, with nothing estimated for Night. The kWh add up
  // to 1450.0 and keep one decimal because the figures have one. p2's cells say there are no
  // readings, and the column totals are those of Room 1.
  const QByteArray bytes = csvBytes(billCsvRows(b, t.first, t.last, word, "dd/MM/yyyy", pointName, t.uncovered));
  QCOMPARE(QString::fromUtf8(bytes.mid(3)),
           QStringLiteral("Shop\r\nPERIOD,01/11/2026,-,30/11/2026\r\nTOTAL,365.04,EUR\r\nBILL_INCOMPLETE\r\n"
                          "WEEKDAY 22:00\u201324:00: IN NO ZONE\r\nWEEKDAY Night (00:00\u201308:00): NO FIGURES\r\n"
                          "p2: NO_READINGS\r\n\r\n"
                          "TIMEZONE,POWER_CONSUMPTION[kWh],UNIT_PRICE[EUR],PRICE[EUR]\r\n"
                          "WEEKDAY Peak,400.5,0.32,128.16\r\nWEEKDAY Evening,799.5,0.24,191.88\r\n"
                          "HOLIDAY All day,250.0,0.18,45.00\r\nTOTAL,1450.0,,365.04\r\n\r\n"
                          "POWER_CONSUMPTION\r\n\r\nNAME,WEEKDAY Peak,WEEKDAY Evening,HOLIDAY All day\r\n"
                          "Room 1,400.5,799.5,250.0\r\np2,NO_READINGS,NO_READINGS,NO_READINGS\r\n"
                          "TOTAL,400.5,799.5,250.0"));
  QStringList labels, names;
  for (const ZoneRow& z : b.zones) labels << zoneLabel(z, word);
  for (const PointRow& p : b.points) names << pointName(p.id);
  // The hours in no zone go to this writer too; without them its notes would lack the first line.
  QCOMPARE(billCsvBytes(b, "01/11/2026", "30/11/2026", word, labels, names, t.uncovered), bytes);

  // The export reports the files written as incomplete.
  auto env = test::isolateEnvironment(QStringLiteral("bill-incomplete"));
  const BillExportResult r =
      test::await(exportBillCsv(std::make_shared<const BillTable>(t), word, "dd/MM/yyyy", pointName));
  // Exactly one file is expected, which also makes the use of written[0] below valid.
  QCOMPARE(r.written.size(), 1);
  QVERIFY(r.incomplete);
  QFile f(r.written[0]);
  QVERIFY(f.open(QIODevice::ReadOnly));
  // The file on disk must match the rows built above byte for byte, notes included.
  QCOMPARE(f.readAll(), bytes);
}

void TstBillTable::completeBillSaysNothing() {
  QByteArray tariff = kDemoTariff;
  // Evening now runs from 18:00 to 24:00 and closes the gap, with Night from 0 to 8 and Peak from
  // 8 to 18. The replacement works on the text of kDemoTariff: if the period is written
  // differently there, nothing is replaced and the check for uncovered hours fails.
  tariff.replace("[1800,2200]", "[1800,2400]");
  const BillTable t = buildBillTable(
      {{"Shop", jsonObject(R"({"bill":{"Shop":{"weekday":{"zone1":[1,0,0,1],"zone2":[2,0,0,2],"zone3":[3,0,0,3]},
                                         "holiday":{"zone1":[4,0,0,4]}}},
                       "data":{"p1":{"weekday":{"zone1":[1],"zone2":[2],"zone3":[3]},"holiday":{"zone1":[4]}}}})")}},
      jsonObject(R"({"Shop":["p1"]})"), jsonObject(tariff.constData()), QDate(2026, 11, 1), QDate(2026, 11, 30));
  QVERIFY(t.uncovered.empty());
  QVERIFY(!t.incomplete());
  // There is nothing to note, so the empty names returned by the callback cannot show up anywhere.
  QVERIFY(billNotes(t.uncovered, t.tenants.at(0), word, [](std::size_t) { return QString(); }).isEmpty());
  const QString csv = QString::fromUtf8(
      csvBytes(billCsvRows(t.tenants[0], t.first, t.last, word, "dd/MM/yyyy", pointName, t.uncovered)));
  QVERIFY(!csv.contains("BILL_INCOMPLETE") && !csv.contains("NO_READINGS"));
  // 1 + 2 + 3 + 4 is 10. The blank line directly after the total shows that no notes block was
  // written in between.
  QVERIFY(csv.contains("\r\nTOTAL,10,EUR\r\n\r\n"));
}

void TstBillTable::amountWithCurrency_data() {
  QTest::addColumn<QString>("currency");
  QTest::addColumn<QString>("text");
  // A code of letters is set apart from the amount by a blank.
  QTest::newRow("code") << "EUR"
                        << "EUR 349.97";
  // A currency symbol is joined to the amount without a blank.
  QTest::newRow("sign") << QStringLiteral("\u20AC") << QStringLiteral("\u20AC349.97");
  QTest::newRow("yen sign") << QStringLiteral("\u00A5") << QStringLiteral("\u00A5349.97");
  // This character is a letter and not a currency symbol, so it gets the blank that a code gets.
  QTest::newRow("word") << QStringLiteral("\u5186") << QStringLiteral("\u5186 349.97");
  // Blanks around the currency are removed before the single one is put in.
  QTest::newRow("blanks around") << " USD "
                                 << "USD 349.97";
  // Without a currency the amount stands alone, with no blank left in front of it.
  QTest::newRow("none") << ""
                        << "349.97";
}

void TstBillTable::amountWithCurrency() {
  QFETCH(QString, currency);
  QFETCH(QString, text);
  QCOMPARE(amountText(currency, QStringLiteral("349.97")), text);
}

void TstBillTable::sums_data() {
  // The values are kept as JSON text because the form matters: 3.0 and 3 are different kinds of
  // number there, and a list of doubles would lose that.
  QTest::addColumn<QString>("values");  // JSON array
  QTest::addColumn<QString>("expected");
  QTest::addColumn<bool>("integer");
  QTest::addColumn<QString>("shown");  // in the form of the values: as many decimals as the most shown
  QTest::newRow("integers") << "[40, 2, -5]"
                            << "37" << true << "37";
  // One decimal value is enough to make the whole sum a decimal one.
  QTest::newRow("integer then decimal") << "[40, 2.5]"
                                        << "42.5" << false << "42.5";
  // In double precision 0.1 - 0.3 + 0.2 leaves a remainder of about 2.8e-17. The sum has to be
  // exactly zero, and it stays a decimal number, "0.0", although its value is whole.
  QTest::newRow("decimals cancel") << "[0.1, -0.3, 0.2]"
                                   << "0.0" << false << "0.0";
  QTest::newRow("most decimals win") << "[0.001, 1.5, 2]"
                                     << "3.501" << false << "3.501";
  QTest::newRow("large and small") << "[123456789.12, 0.07]"
                                   << "123456789.19" << false << "123456789.19";
  // Values of up to four decimals below 2^33 are read without their text; the others from it.
  QTest::newRow("negative decimals") << "[-86.69, -75.6, -25.92]"
                                     << "-188.21" << false << "-188.21";
  QTest::newRow("four decimals") << "[0.0001, 0.0002, 1.2345]"
                                 << "1.2348" << false << "1.2348";
  // Five decimals are past the limit for the quick way, so these values go through their text.
  QTest::newRow("five decimals") << "[0.00001, 1.23456]"
                                 << "1.23457" << false << "1.23457";
  // 3.0 is a decimal by its form and makes no difference to the number of decimals shown, which
  // 0.25 sets at two.
  QTest::newRow("whole decimal") << "[3.0, 0.25]"
                                 << "3.25" << false << "3.25";
  QTest::newRow("one decimal a total of whole kWh") << "[400.5, 799.5]"
                                                    << "1200.0" << false << "1200.0";
  // Here the two results differ: result() gives the plain number 1.0, while text() keeps the two
  // decimals of the values and writes 1.00.
  QTest::newRow("two decimals kept") << "[0.25, 0.75]"
                                     << "1.0" << false << "1.00";
  // 2^33 is 8589934592, so the first value lies just beyond the quick way and the other two within
  // it. Both ways must add into one exact sum, .5 + .25 + .0001 = .7501.
  QTest::newRow("beyond 2^33") << "[8589934592.5, 0.25, 0.0001]"
                               << "8589934592.7501" << false << "8589934592.7501";
  // Beyond 64-bit digits or 18 decimals: the double-precision sum.
  QTest::newRow("integer overflow") << "[9000000000000000000, 9000000000000000000]"
                                    << "18000000000000000000.0" << false << "18000000000000000000.0";
  // 1e-20 would need 20 decimals, so the sum falls back to double precision, where adding it to 1
  // changes nothing.
  QTest::newRow("too many decimals") << "[1e-20, 1]"
                                     << "1.0" << false << "1.0000";
}

void TstBillTable::sums() {
  QFETCH(QString, values);
  QFETCH(QString, expected);
  QFETCH(bool, integer);
  const auto parsed = json::parse(values.toStdString());
  QVERIFY(parsed && parsed->is_array());
  BillSum sum;
  // from() gives an optional that is read without a check, so the data rows may hold numbers only.
  for (const bj::value& v : parsed->as_array()) sum.add(*BillNumber::from(v));
  // The kind is compared apart from the text, because it decides whether a total is written as an
  // integer.
  QCOMPARE(sum.result().isInteger(), integer);
  QCOMPARE(sum.result().text(), expected);
  QFETCH(QString, shown);
  QCOMPARE(sum.text(), shown);
}

// Expected names are listed in the order of the tenants. For device names the underscore goes
// before the first dot, so "COM1.txt" becomes "COM1_.txt". A bare "CON" needs none: the period
// follows it, and the part before the first dot is then "CON 20240301-20240331".
void TstBillTable::fileNames_data() {
  QTest::addColumn<QStringList>("tenants");
  QTest::addColumn<QDate>("first");
  QTest::addColumn<QDate>("last");
  QTest::addColumn<QStringList>("names");
  // Without the zeros 11 January would be written 2024111, the same as 1 November, and 21 January
  // 2024121, the same as 1 December. This period and the one in the next row would then share a
  // file name.
  QTest::newRow("leading zeros keep periods apart")
      << QStringList{"A"} << QDate(2024, 1, 11) << QDate(2024, 1, 21) << QStringList{"A 20240111-20240121.csv"};
  QTest::newRow("november") << QStringList{"A"} << QDate(2024, 11, 1) << QDate(2024, 12, 1)
                            << QStringList{"A 20241101-20241201.csv"};
  // "A/B" becomes "A_B", so the tenant really called "A_B" gets a (2). "a:b" becomes "a_b", which
  // differs only in case; it counts as the same name, as it would on a file system that ignores
  // case, and gets a (3).
  QTest::newRow("characters replaced, names kept apart")
      << QStringList{"A/B", "A_B", "AB", "a:b"} << QDate(2024, 3, 1) << QDate(2024, 3, 31)
      << QStringList{"A_B 20240301-20240331.csv", "A_B 20240301-20240331 (2).csv", "AB 20240301-20240331.csv",
                     "a_b 20240301-20240331 (3).csv"};
  const QDate first(2024, 3, 1), last(2024, 3, 31);
  // Period and extension together are 22 bytes, the part that must survive however long the
  // tenant's name is.
  const QString period = QStringLiteral(" 20240301-20240331.csv");
  QTest::newRow("control and bidirectional characters left out")
      << QStringList{QStringLiteral("Shop\u202Etxt.exe"), QStringLiteral("\u2066A\u2069\u200F"), "A\nB\tC\x7f"} << first
      << last << QStringList{"Shoptxt.exe" + period, "A" + period, "ABC" + period};
  // Windows takes the part before the first dot for a device name, in any case.
  QTest::newRow("device names") << QStringList{"CON.",     "nul .x", "COM1.txt",  QStringLiteral("LPT\u00B9.a"),
                                               "CONIN$.x", "CON",    "CONSOLE.x", "com10.x"}
                                << first << last
                                << QStringList{"CON_." + period,     "nul _.x" + period,
                                               "COM1_.txt" + period, QStringLiteral("LPT\u00B9_.a") + period,
                                               "CONIN$_.x" + period, "CON" + period,
                                               "CONSOLE.x" + period, "com10.x" + period};
  // A name beginning with a dot would be a hidden file; the rest of the name stays.
  QTest::newRow("hidden names made visible")
      << QStringList{".hidden", "..", QStringLiteral("\u202E.x"), "_hidden", " .x"} << first << last
      << QStringList{"_hidden" + period, "_." + period, "_x" + period, "_hidden 20240301-20240331 (2).csv",
                     " .x" + period};
  // Cut to 209 bytes of UTF-8 in whole characters, so that the name with the period, the
  // extension and a " (n)" stays within 255 bytes.
  const QString coder = QStringLiteral("\U0001F469\u200D\U0001F4BB");  // one character of 11 bytes
  // 209 bytes hold 209 letters x, 104 two-byte characters (208 bytes), 69 three-byte ones (207)
  // and 19 of the eleven-byte one (209). A cut never falls inside a character, so some names end
  // up a byte or two short. With the 22 bytes of period and extension that makes 231 at most,
  // which leaves 24 for a " (n)".
  QTest::newRow("long names keep the period and the extension")
      << QStringList{QString(300, u'x'), QString(300, QChar(0xE9)), QString(300, QChar(0x65E5)), coder.repeated(300)}
      << first << last
      << QStringList{QString(209, u'x') + period, QString(104, QChar(0xE9)) + period,
                     QString(69, QChar(0x65E5)) + period, coder.repeated(19) + period};
}

void TstBillTable::fileNames() {
  QFETCH(QStringList, tenants);
  QFETCH(QDate, first);
  QFETCH(QDate, last);
  QFETCH(QStringList, names);
  BillTable t;
  t.first = first;
  t.last = last;
  // File names depend on the tenants' names and the period alone, so the bills are left empty.
  for (const QString& n : tenants) t.tenants.push_back({n, {}, {}, {}, {}});
  QCOMPARE(billCsvFileNames(t), names);
}

void TstBillTable::exportWritesEveryTenant() {
  auto env = test::isolateEnvironment(QStringLiteral("bill-table"));
  BillTable t;
  t.first = QDate(2024, 3, 1);
  t.last = QDate(2024, 3, 31);
  // "A/B" and "A_B" both lead to the file name "A_B", so a writer that did not keep them apart
  // would lose one of the two bills.
  for (const char* n : {"A/B", "AB", "A_B"}) t.tenants.push_back({n, "JPY", {}, {}, {}});
  const BillExportResult r =
      test::await(exportBillCsv(std::make_shared<const BillTable>(t), word, "dd/MM/yyyy", pointName));
  QCOMPARE(r.failed, QStringList{});
  QCOMPARE(r.written.size(), 3);
  for (int i = 0; i < 3; ++i) {
    QFile f(r.written[i]);
    QVERIFY(f.open(QIODevice::ReadOnly));
    // The paths come back in the order of the tenants, and each file begins with the tenant's name
    // as it is, not as changed for the file name. That shows which bill a file really holds, so a
    // file overwritten by another tenant's would be noticed.
    QVERIFY(f.readAll().mid(3).startsWith(t.tenants[static_cast<std::size_t>(i)].tenant.toUtf8() + "\r\n"));
  }
}

void TstBillTable::billFilesWriteOnePeriodAndCurrencyForm_data() {
  QTest::addColumn<bool>("toDate");
  QTest::addColumn<QString>("periodRow");
  QTest::newRow("ended") << false << "PERIOD,01/03/2024,-,31/03/2024\r\n";
  QTest::newRow("not ended") << true << "PERIOD,01/03/2024,-,31/03/2024 (TO_DATE)\r\n";
}

// The tenants' files and the summary file, as an export writes them: the period in one form,
// "(to date)" after a period that has not ended, and the currency after each amount; the bill
// document's title says "(to date)" too.
void TstBillTable::billFilesWriteOnePeriodAndCurrencyForm() {
  QFETCH(bool, toDate);
  QFETCH(QString, periodRow);
  auto env = test::isolateEnvironment(QStringLiteral("bill-forms"));
  BillTable t;
  t.first = QDate(2024, 3, 1);
  t.last = QDate(2024, 3, 31);
  // The flag is set by hand here, so the outcome does not depend on the day the test runs.
  t.toDate = toDate;
  for (const char* n : {"Shop A", "Shop B"}) {
    TenantBill b{n, "JPY", {}, {}, {}};
    // 4 kWh at 2.5 make 10, an integer amount, which is why the files are searched for ",10,JPY"
    // further down.
    b.zones.push_back(
        ZoneRow{"weekday", "zone1", "Peak", BillNumber::integer(4), BillNumber::decimal(2.5), BillNumber::integer(10)});
    t.tenants.push_back(std::move(b));
  }
  // Both exports read the same table, so a difference between the files can only come from the way
  // they are written.
  const auto shared = std::make_shared<const BillTable>(t);
  const BillExportResult r = test::await(exportBillCsv(shared, word, "dd/MM/yyyy", pointName));
  QCOMPARE(r.written.size(), 2);
  const QString summary = test::await(exportBillSummaryCsv(shared, word, "dd/MM/yyyy"));
  QVERIFY(!summary.isEmpty());
  // The summary goes through the same checks as the tenants' files, which is what holds the forms
  // together.
  for (const QString& path : r.written + QStringList{summary}) {
    QFile f(path);
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(f.readAll());
    // The line break in front makes sure that the period begins its row. For a period that has
    // ended, the line end in periodRow also rules out a "(TO_DATE)" after the date.
    QVERIFY2(text.contains(u'\n' + periodRow), qPrintable(path + u'\n' + text));
    // An amount with its currency: the amount first, in every file.
    QVERIFY2(!text.contains(QStringLiteral(",JPY,1")), qPrintable(text));
    QVERIFY2(text.contains(QStringLiteral(",10,JPY")), qPrintable(text));
  }
  const QString title = billDocumentNames(t, "BILL", "ALL", std::nullopt, "TO_DATE").title;
  // Compared with the flag itself, so the title must have the ending when the period is not over
  // and must not have it otherwise.
  QCOMPARE(title.endsWith(QStringLiteral(" (TO_DATE)")), toDate);
}

// Names that a controller could send, one of them taken by a link that leads nowhere: every
// file is written, inside the downloads folder, under a name the file system takes.
void TstBillTable::hostileNamesAreWrittenInTheFolder() {
  auto env = test::isolateEnvironment(QStringLiteral("bill-hostile-names"));
  const QDir downloads(qEnvironmentVariable("ZELMO_DOWNLOADS_DIR"));
  BillTable t;
  t.first = QDate(2024, 3, 1);
  t.last = QDate(2024, 3, 31);
  // "taken" has to stay last: the check at the end of the test takes the last file written to be
  // its file.
  for (const QString& n :
       {QString(300, u'x'), QStringLiteral("evil\u202Etxt.exe"), QStringLiteral("CON."), QStringLiteral("../../escape"),
        QStringLiteral(".."), QStringLiteral(".hidden"), QStringLiteral("a\nb"), QStringLiteral("taken")})
    t.tenants.push_back({n, "JPY", {}, {}, {}});
  // The link sits under the very name that "taken" would get. QFile::exists() is false for a link
  // whose target does not exist, so a check by that alone would take the name for free and write
  // through the link to somewhere else.
  QVERIFY(QFile::link(downloads.filePath("nowhere/at/all"), downloads.filePath("taken 20240301-20240331.csv")));

  const BillExportResult r =
      test::await(exportBillCsv(std::make_shared<const BillTable>(t), word, "dd/MM/yyyy", pointName));
  QCOMPARE(r.failed, QStringList{});
  // Checked before the loop, which uses the index of a file for its tenant as well.
  QCOMPARE(r.written.size(), int(t.tenants.size()));
  for (int i = 0; i < r.written.size(); ++i) {
    const QFileInfo file(r.written[i]);
    // Canonical paths have links and ".." resolved, so a file that "../../escape" had led out of
    // the folder could not pass by the spelling of its path.
    QCOMPARE(file.dir().canonicalPath(), downloads.canonicalPath());
    QVERIFY(file.isFile() && !file.isSymLink());
    // Counted in bytes of UTF-8, the measure of the usual limit for a file name, and not in
    // characters.
    QVERIFY(file.fileName().toUtf8().size() <= 255);
    QVERIFY(!file.fileName().contains(QChar(0x202E)));
    QVERIFY(!file.isHidden() && !file.fileName().startsWith(u'.'));
    QFile f(file.filePath());
    QVERIFY(f.open(QIODevice::ReadOnly));
    // The tenant with a line break in its name is exempt, since its first cell need not begin with
    // the bare name followed by the line end.
    QVERIFY(f.readAll().mid(3).startsWith(t.tenants[std::size_t(i)].tenant.toUtf8() + "\r\n") ||
            t.tenants[std::size_t(i)].tenant.contains(u'\n'));
  }
  // The link keeps its name and the bill moves on to the next free one.
  QCOMPARE(QFileInfo(r.written.last()).fileName(), QStringLiteral("taken 20240301-20240331 (2).csv"));
}

// With one pool thread (a one-CPU machine), two exports started together both finish and
// the pool is free again for the next job.
void TstBillTable::exportsFinishOnAOneThreadPool() {
  auto env = test::isolateEnvironment(QStringLiteral("bill-one-thread"));
  QThreadPool* pool = QThreadPool::globalInstance();
  // The global pool is shared by the whole process, so its size is put back by the guard, also
  // when a failed check leaves the function early.
  const int threads = pool->maxThreadCount();
  pool->setMaxThreadCount(1);
  const auto restore = qScopeGuard([pool, threads] { pool->setMaxThreadCount(threads); });
  BillTable t;
  t.first = QDate(2024, 3, 1);
  t.last = QDate(2024, 3, 31);
  // Twelve tenants give each export far more files than the pool has threads. An export that held
  // the one thread while waiting for another job in the same pool would never finish.
  for (int i = 0; i < 12; ++i) t.tenants.push_back({QStringLiteral("Tenant %1").arg(i), "JPY", {}, {}, {}});
  const auto table = std::make_shared<const BillTable>(t);
  BillExportResult first, second;
  int finished = 0;
  // A QCoro task starts running when it is called, so both exports are under way before the wait
  // below lets the event loop deliver their results.
  auto a = exportCounted(table, &first, &finished);
  auto b = exportCounted(table, &second, &finished);
  // The wait keeps the event loop running, which the coroutines need in order to go on. A deadlock
  // shows as a failure after 30 seconds and not as a test that hangs.
  QTRY_COMPARE_WITH_TIMEOUT(finished, 2, 30000);
  QCOMPARE(first.written.size(), 12);
  QCOMPARE(second.written.size(), 12);
  // Both lists are joined so that a failure in either export shows the names concerned.
  QCOMPARE(first.failed + second.failed, QStringList{});
  // A thread still occupied by an export would keep this job from starting. Its state is polled,
  // because asking for the result would block the test for good in that case.
  QFuture<int> later = QtConcurrent::run([] { return 7; });
  QTRY_VERIFY_WITH_TIMEOUT(later.isFinished(), 30000);
}

ZELMO_TEST_GUILESS_MAIN(TstBillTable)

}  // namespace tst_bill_table

#include "tst_bill_table.moc"
