// Energy chart series and the energy CSV rows: one row per case, replies as JSON text.
#include "support/test_main.h"
#include <QTest>

#include "ZelmoLib/energy/energy_csv.h"
#include "ZelmoLib/energy/energy_series.h"
#include "ZelmoLib/json_util.h"
#include "ZelmoLib/reports/csv_file.h"

namespace tst_energy_series {

using namespace zelmo;
using namespace zelmo::energy;
namespace bj = boost::json;

namespace {

// Meter names: m1 "A", m2 "B", m3 "A", m4 "A"; "gone" is not in the point list.
std::optional<QString> nameOf(const QString& id) {
  // The case "names A B A A get -2 -3" relies on three ids sharing the name "A"; changing a name
  // here changes the expected text of that row.
  static const QHash<QString, QString> names{{"m1", "A"},     {"m2", "B"},     {"m3", "A"},  {"m4", "A"},
                                             {"g1", "Gen 1"}, {"g2", "Gen 2"}, {"w1", "W1"}, {"r1", "R1"}};
  // An id without a name gets no series and adds nothing to the total: in the first row of
  // series_data "gone" brings 9, yet the expected total is 1+2+3+4=10.
  if (!names.contains(id)) return std::nullopt;
  return names.value(id);
}

// Stands in for the dictionary, so that the expected texts show which key was asked for and don't
// depend on a language.
QString wordOf(const QString& key) {
  // The month keys count from zero: "mon3" gives 3+1, so "M4", which is April.
  if (key.startsWith("mon")) return "M" + QString::number(key.mid(3).toInt() + 1);
  return "<" + key + ">";
}

// "name: label=value label=- ...; name2: ..." with values in shortest text.
QString describe(const SeriesList& list) {
  // Turns the whole result into one line, so a single comparison covers the order, names, axis,
  // labels and values, and a failure prints both sides in full.
  QStringList out;
  for (const auto& s : list) {
    QStringList pts;
    // A point without a value becomes "-", which keeps it apart from a real 0. Fifteen significant
    // digits hide binary noise: 0.1+0.2 prints as 0.3 and not as 0.30000000000000004.
    for (const auto& p : s.points) pts << p.label + "=" + (p.value ? QString::number(*p.value, 'g', 15) : "-");
    out << s.name.value_or("?") + (s.rightAxis ? "[R]" : "") + ": " + pts.join(' ');
  }
  return out.join("; ");
}

// Settings: categories "100" Lights (m1, m2), "101" Lights (m3), "102" Empty (no points),
// generator (g1, g2), water consumption (w1), recycled water (r1).
EnergyGroups groups() {
  EnergyGroups g;
  // "100" and "101" share a name on purpose, to show that sums go by key. The expected series come
  // out as Lights, Empty, Lights-2, so "101" is listed after "102".
  g.categories = {{"100", "Lights", {"m1", "m2"}}, {"101", "Lights", {"m3"}}, {"102", "Empty", {}}};
  g.generator = QStringList{"g1", "g2"};
  g.waterConsumption = QStringList{"w1"};
  g.recycledWater = QStringList{"r1"};
  return g;
}

// Builds the series of one reply. Without a day, a fiscal start or a clock the dates stay invalid,
// and the cases that pass no clock expect values for the whole period.
EnergySeries build(const QString& reply, int period, int kind, bool categories, QDate fiscalStart = {}, QDate day = {},
                   QDateTime now = {}) {
  // The input takes the groups and the reply by pointer, so both are static and outlive the call.
  // The reply is overwritten by the next call; the groups are made once and shared by all calls.
  static EnergyGroups g = groups();
  static bj::object data;
  // A reply that doesn't parse becomes an empty object, so a slip in a row's JSON shows up as a
  // failed comparison.
  data = json::parseObject(reply.toStdString()).value_or(bj::object{});
  EnergySeriesInput in;
  in.reply = &data;
  in.period = period;
  in.kind = kind;
  in.showCategories = categories;
  in.groups = &g;
  in.fiscalYearStart = fiscalStart;
  in.day = day;
  in.now = now;
  in.pointName = nameOf;
  in.word = wordOf;
  return buildEnergySeries(in);
}

// Writes a day's reply for one meter, one value per hour from 00. The hours not given are filled
// with 0 up to 24: hours({0.1, 0.2}) is 0.1, 0.2 and 22 zeros. More than 24 values would not be
// cut.
QString hours(std::initializer_list<double> first) {
  QStringList v;
  for (double d : first) v << QString::number(d, 'g', 15);
  while (v.size() < 24) v << "0";
  return "[" + v.join(',') + "]";
}

}  // namespace

// Qt Test calls each slot whose name ends in _data first and then runs the slot of the same name
// once per row, so the columns added there must match the QFETCH names and types.
class TstEnergySeries : public QObject {
  Q_OBJECT
 private Q_SLOTS:
  void series_data();
  void series();
  void nothingAfterNow_data();
  void nothingAfterNow();
  void colours();
  void sameReplyTwice();
  void cutHundredthsOnDecimals_data();
  void cutHundredthsOnDecimals();
  void csvRows_data();
  void csvRows();
  void csvUnitsPerColumn();
  void csvFileNames_data();
  void csvFileNames();
};

// Hours, days and months after the site's clock have no bars and no total: the total line
// ends where the bars end instead of running on flat to the end of the period.
void TstEnergySeries::nothingAfterNow_data() {
  QTest::addColumn<QString>("reply");
  QTest::addColumn<int>("period");
  QTest::addColumn<QDate>("day");
  QTest::addColumn<QDateTime>("now");
  QTest::addColumn<QString>("expected");
  const QString month =
      R"({"m1":{"20240301":1,"20240302":2,"20240303":0,"20240304":0},"m2":{"20240301":10,"20240302":20,"20240303":0,"20240304":0}})";
  // The day that is still running keeps its 0, and only the 4th loses its value. The total adds
  // both meters by day: 1+10=11, then 11+2+20=33, and 33 again on the 3rd.
  QTest::newRow("month, on its third day")
      << month << 1 << QDate() << QDateTime(QDate(2024, 3, 3), QTime(9, 30))
      << "A: 1=1 2=2 3=0 4=-; B: 1=10 2=20 3=0 4=-; <accumulated_total>[R]: 1=11 2=33 3=33 4=-";
  // The same reply seen from April: the zeros now count as real readings, so the total runs on at
  // 33 to the last day.
  QTest::newRow("month, wholly past")
      << month << 1 << QDate() << QDateTime(QDate(2024, 4, 1), QTime(0, 0))
      << "A: 1=1 2=2 3=0 4=0; B: 1=10 2=20 3=0 4=0; <accumulated_total>[R]: 1=11 2=33 3=33 4=33";
  // The points stay with their labels and only the values go, so the axis keeps its full length.
  QTest::newRow("month, still to come")
      << month << 1 << QDate() << QDateTime(QDate(2024, 2, 27), QTime(12, 0))
      << "A: 1=- 2=- 3=- 4=-; B: 1=- 2=- 3=- 4=-; <accumulated_total>[R]: 1=- 2=- 3=- 4=-";
  QStringList today;
  // Hours 00 to 02 carry 1.5 and the rest 0, as a reply would for hours that have not happened
  // yet.
  for (int h = 0; h < 24; ++h) today << (h <= 2 ? "1.5" : "0");
  const QString day = "{\"m1\":[" + today.join(',') + "]}";
  QString hoursToCome;
  // The expected tail for hours 03 to 23, each with a leading space and two digits, so it can be
  // appended to both the bars and the total line.
  for (int h = 3; h < 24; ++h) hoursToCome += QStringLiteral(" %1=-").arg(h, 2, 10, QChar(u'0'));
  // The hour in progress counts: at 02:40 hour 02 still has its bar, and the total climbs 1.5, 3,
  // 4.5 before it ends.
  QTest::newRow("today at 02:40") << day << 0 << QDate(2024, 3, 5) << QDateTime(QDate(2024, 3, 5), QTime(2, 40))
                                  << "A: 00=1.5 01=1.5 02=1.5" + hoursToCome +
                                         "; <accumulated_total>[R]: 00=1.5 01=3 02=4.5" + hoursToCome;
  // The clock is the same but the day asked for is one later, so even the hours that carry 1.5 are
  // shown without a value.
  QTest::newRow("tomorrow") << day << 0 << QDate(2024, 3, 6) << QDateTime(QDate(2024, 3, 5), QTime(2, 40))
                            << "A: 00=- 01=- 02=-" + hoursToCome + "; <accumulated_total>[R]: 00=- 01=- 02=-" +
                                   hoursToCome;
  // With 20 May as the clock, May is kept and June is not. The total line of a year has empty
  // labels, hence "=1 =3 =-".
  QTest::newRow("year, in its second month")
      << R"({"m2":{"202404":1,"202405":2,"202406":0}})" << 2 << QDate() << QDateTime(QDate(2024, 5, 20), QTime(8, 0))
      << "B: M4=1 M5=2 M6=-; <accumulated_total>[R]: =1 =3 =-";
}

void TstEnergySeries::nothingAfterNow() {
  QFETCH(QString, reply);
  QFETCH(int, period);
  QFETCH(QDate, day);
  QFETCH(QDateTime, now);
  QFETCH(QString, expected);
  // The rows carry no fiscal start; only the year needs one, and 1 April makes 202404 its first
  // month.
  const QDate fiscalStart = period == kYear ? QDate(2024, 4, 1) : QDate();
  QCOMPARE(describe(build(reply, period, kEnergy, false, fiscalStart, day, now).series), expected);
}

void TstEnergySeries::series_data() {
  QTest::addColumn<QString>("reply");
  QTest::addColumn<int>("period");
  QTest::addColumn<int>("kind");
  QTest::addColumn<bool>("categories");
  QTest::addColumn<QDate>("fiscalStart");
  QTest::addColumn<QString>("expected");

  // A repeated name gets a number in the order of the reply: m1 keeps "A", m3 becomes "A-2" and m4
  // "A-3", while "B" in between is left alone.
  QTest::newRow("names A B A A get -2 -3")
      << R"({"m1":{"20240301":1},"m2":{"20240301":2},"m3":{"20240301":3},"m4":{"20240301":4},"gone":{"20240301":9}})"
      << 1 << 0 << false << QDate() << "A: 1=1; B: 1=2; A-2: 1=3; A-3: 1=4; <accumulated_total>[R]: 1=10";
  // A day below zero stays as a point without a value: the total adds by day, not by position.
  QTest::newRow("month day below zero kept valueless")
      << R"({"m1":{"20240304":1,"20240305":-1,"20240306":2},"m2":{"20240304":10,"20240305":20,"20240306":30}})" << 1
      << 0 << false << QDate() << "A: 4=1 5=- 6=2; B: 4=10 5=20 6=30; <accumulated_total>[R]: 1=11 2=31 3=63";
  // A day's reply is an array by hour, labelled 00 to 23. The total goes from 0.1 to 0.3 and stays
  // there, since the remaining hours are zeros and no clock cuts them off.
  QTest::newRow("day running totals")
      << "{\"m1\":" + hours({0.1, 0.2}) + "}" << 0 << 0 << false << QDate()
      << "A: 00=0.1 01=0.2 02=0 03=0 04=0 05=0 06=0 07=0 08=0 09=0 10=0 11=0 12=0 13=0 14=0 15=0 16=0 17=0 18=0 "
         "19=0 20=0 21=0 22=0 23=0; <accumulated_total>[R]: 00=0.1 01=0.3 02=0.3 03=0.3 04=0.3 05=0.3 06=0.3 07=0.3 "
         "08=0.3 "
         "09=0.3 10=0.3 11=0.3 12=0.3 13=0.3 14=0.3 15=0.3 16=0.3 17=0.3 18=0.3 19=0.3 20=0.3 21=0.3 22=0.3 23=0.3";
  // The year runs from 202404 to 202503, so the 99 of 202504 reaches neither the bars nor the
  // total. 4.006 shows as 4.01 and the total, 6 before it, ends at 10.01.
  QTest::newRow("year from 1 April leaves out the 13th month")
      << R"({"m2":{"202404":1,"202405":2,"202406":3,"202407":0,"202408":0,"202409":0,"202410":0,"202411":0,
              "202412":0,"202501":0,"202502":0,"202503":4.006,"202504":99}})"
      << 2 << 0 << false << QDate(2024, 4, 1)
      << "B: M4=1 M5=2 M6=3 M7=0 M8=0 M9=0 M10=0 M11=0 M12=0 M1=0 M2=0 M3=4.01; "
         "<accumulated_total>[R]: =1 =3 =6 =6 =6 =6 =6 =6 =6 =6 =6 =10.01";
  // A fiscal year that doesn't start on the first of a month labels each key with the month
  // before: 202405 is M4, 202501 is M12 and 202504 is M3. The total steps 1, 6, 8.
  QTest::newRow("year from 20 April shows keys a month lower")
      << R"({"m2":{"202405":1,"202406":0,"202407":0,"202408":0,"202409":0,"202410":0,"202411":0,"202412":0,
              "202501":5,"202502":0,"202503":0,"202504":2}})"
      << 2 << 0 << false << QDate(2024, 4, 20)
      << "B: M4=1 M5=0 M6=0 M7=0 M8=0 M9=0 M10=0 M11=0 M12=5 M1=0 M2=0 M3=2; "
         "<accumulated_total>[R]: =1 =1 =1 =1 =1 =1 =1 =1 =6 =6 =6 =8";
  // Two categories share the name "Lights": each keeps its own points and sums.
  QTest::newRow("categories keyed by key, generator negated")
      << R"({"m1":{"20240301":1,"20240302":2},"m2":{"20240301":1,"20240302":-5},
            "g1":{"20240301":3.5,"20240302":1.25},"m3":{"20240301":7,"20240302":7}})"
      << 1 << 0 << true << QDate()
      << "Lights: 1=2 2=-; Empty: 1=0 2=0; Lights-2: 1=7 2=7; <energy_gen>: 1=-3.5 2=-1.25; "
         "<accumulated_total>[R]: 1=5.5 2=11.25";
  // Each reading is cut to hundredths before it is added: 0.128 and 0.255 give 0.12+0.25=0.37,
  // where cutting the sum 0.383 would give 0.38. 0.29 must stay 0.29 although 0.29*100 is just
  // below 29 in binary, so hour 01 is 0.29+0.28=0.57.
  QTest::newRow("day category sums cut decimal hundredths")
      << "{\"m1\":" + hours({0.128, 0.29}) + ",\"m2\":" + hours({0.255, 0.28}) + "}" << 0 << 0 << true << QDate()
      << "Lights: 00=0.37 01=0.57 02=0 03=0 04=0 05=0 06=0 07=0 08=0 09=0 10=0 11=0 12=0 13=0 14=0 15=0 16=0 "
         "17=0 18=0 19=0 20=0 21=0 22=0 23=0; "
         "Empty: 00=0 01=0 02=0 03=0 04=0 05=0 06=0 07=0 08=0 09=0 10=0 11=0 12=0 13=0 14=0 15=0 16=0 17=0 18=0 "
         "19=0 20=0 21=0 22=0 23=0; "
         "<accumulated_total>[R]: 00=0.37 01=0.94 02=0.94 03=0.94 04=0.94 05=0.94 06=0.94 07=0.94 08=0.94 09=0.94 "
         "10=0.94 "
         "11=0.94 12=0.94 13=0.94 14=0.94 15=0.94 16=0.94 17=0.94 18=0.94 19=0.94 20=0.94 21=0.94 22=0.94 23=0.94";
  // Consumption comes first although r1 leads the reply, and recycled water is turned round: 2
  // becomes -2 and -1 becomes 1. The total is 5-2=3, then 3-3+1=1. Unlike the energy rows, a value
  // below zero keeps its bar.
  QTest::newRow("water tab: consumption then recycled, negative days kept")
      << R"({"r1":{"20240301":2,"20240302":-1},"w1":{"20240301":5,"20240302":-3}})" << 1 << 1 << true << QDate()
      << "<water_consumption>: 1=5 2=-3; <water_recycle>: 1=-2 2=1; <accumulated_total>[R]: 1=3 2=1";
}

void TstEnergySeries::series() {
  QFETCH(QString, reply);
  QFETCH(int, period);
  QFETCH(int, kind);
  QFETCH(bool, categories);
  QFETCH(QDate, fiscalStart);
  QFETCH(QString, expected);
  QCOMPARE(describe(build(reply, period, kind, categories, fiscalStart).series), expected);
}

void TstEnergySeries::colours() {
  QString reply = "{";
  // Makes twelve ids, "m10" to "m111", more than the ten bar colours, so that the palette has to
  // start again.
  for (int i = 0; i < 12; ++i) reply += QStringLiteral("%1\"m1%2\":{\"20240301\":1}").arg(i ? "," : "").arg(i);
  reply += "}";
  // Unknown points make no series: use names through a wider lookup.
  static bj::object data = json::parseObject(reply.toStdString()).value_or(bj::object{});
  EnergySeriesInput in;
  in.reply = &data;
  in.period = kMonth;
  // Takes the id as the name; nameOf knows none of these ids and would leave no bars to colour.
  in.pointName = [](const QString& id) { return std::optional<QString>(id); };
  in.word = wordOf;
  const auto s = buildEnergySeries(in).series;
  // Twelve bars and the total line, which comes last at index 12.
  QCOMPARE(s.size(), std::size_t(13));
  QCOMPARE(s[0].color, QColor("#179BE0"));
  QCOMPARE(s[9].color, QColor("#F14444"));
  QCOMPARE(s[10].color, QColor("#179BE0"));  // bars take the first ten
  QCOMPARE(s[12].color, QColor("#CC0000"));
  QVERIFY(s[12].rightAxis);
}

// A second build with the same static groups must not see anything left by the first, such as
// changed groups or sums carried on.
void TstEnergySeries::sameReplyTwice() {
  const QString reply = R"({"g1":{"20240301":3.5},"m1":{"20240301":1},"m3":{"20240301":7}})";
  const auto a = build(reply, 1, 0, true);
  const auto b = build(reply, 1, 0, true);
  QCOMPARE(describe(a.series), describe(b.series));
  QCOMPARE(a.totals, b.totals);
  // One entry for each of the three categories, the empty one included, and one for the generator;
  // the accumulated total is not among them.
  QCOMPARE(a.totals.size(), std::size_t(4));
  QCOMPARE(a.totals[3].key, QString(kGeneratorKey));
  // Generated energy is held negated, so 3.5 in the reply is -3.5 here. A missing value would read
  // as 0 and fail.
  QCOMPARE(a.totals[3].values[0].value.value_or(0), -3.5);
}

void TstEnergySeries::cutHundredthsOnDecimals_data() {
  QTest::addColumn<double>("value");
  QTest::addColumn<double>("cut");
  // 0.57*100 is slightly below 57 in binary, so plain truncation would give 0.56.
  QTest::newRow("0.57 stays") << 0.57 << 0.57;
  QTest::newRow("0.128") << 0.128 << 0.12;
  // Rounding down would give -1.24; the cut drops digits and so moves toward zero.
  QTest::newRow("negative toward zero") << -1.239 << -1.23;
  QTest::newRow("whole") << 5.0 << 5.0;
  QTest::newRow("tiny") << 1e-9 << 0.0;
  QTest::newRow("1.005") << 1.005 << 1.0;
}

void TstEnergySeries::cutHundredthsOnDecimals() {
  QFETCH(double, value);
  QFETCH(double, cut);
  QCOMPARE(cutHundredths(value), cut);
}

void TstEnergySeries::csvRows_data() {
  QTest::addColumn<int>("period");
  QTest::addColumn<QString>("columns");  // {"header": reply values}
  QTest::addColumn<QDate>("day");
  QTest::addColumn<QDate>("fiscalStart");
  QTest::addColumn<QDateTime>("now");
  QTest::addColumn<QString>("lang");
  QTest::addColumn<QString>("unit");
  QTest::addColumn<QString>("csv");  // rows joined by "|"

  // Headings carry the unit; times, days and months are written in the language's date form.
  const QDateTime now(QDate(2024, 3, 20), QTime(9, 40));
  // Rows end with hour 09, so the 0.5 and 9 of hours 10 and 11 are neither written nor summed. The
  // total is 1+2=3, then 3+3+4=10.
  QTest::newRow("day today to the current hour, running total")
      << 0 << "{\"A\":" + hours({1, 3, 0, 0, 0, 0, 0, 0, 0, 0, 0.5, 9}) + ",\"B\":" + hours({2, 4}) + "}"
      << QDate(2024, 3, 20) << QDate() << now << "EN"
      << "kWh"
      << ",A [kWh],B [kWh],Accumulated total [kWh]|20/03/2024 00:00,1.00,2.00,3.00|20/03/2024 01:00,3.00,4.00,10.00|"
         "20/03/2024 02:00,0.00,0.00,10.00|20/03/2024 03:00,0.00,0.00,10.00|20/03/2024 04:00,0.00,0.00,10.00|"
         "20/03/2024 05:00,0.00,0.00,10.00|20/03/2024 06:00,0.00,0.00,10.00|20/03/2024 07:00,0.00,0.00,10.00|"
         "20/03/2024 08:00,0.00,0.00,10.00|20/03/2024 09:00,0.00,0.00,10.00";
  // The longest column sets the number of rows. A has no second value, so its cell is empty and
  // adds nothing: 5+1=6, then 6+2=8.
  QTest::newRow("a short first column does not cut the rows")
      << 0 << R"({"A":[5],"B":[1,2]})" << QDate(2024, 3, 19) << QDate() << now << "JP"
      << "kWh"
      << ",A [kWh],B [kWh],Accumulated total [kWh]|2024/03/19 00:00,5.00,1.00,6.00|2024/03/19 01:00,,2.00,8.00";
  QTest::newRow("day in the future: header only")
      << 0 << "{\"A\":" + hours({1}) + "}" << QDate(2024, 3, 21) << QDate() << now << "EN"
      << "m3"
      << ",A [m3],Accumulated total [m3]";
  QTest::newRow("no unit known: none written")
      << 0 << "{\"A\":" + hours({1}) + "}" << QDate(2024, 3, 21) << QDate() << now << "EN"
      << ""
      << ",A,Accumulated total";
  // A heading that starts with "=" gets an apostrophe so a spreadsheet won't take it for a
  // formula, while negative numbers are left as they are. The null gives an empty cell and the
  // total goes on from -0.75 to 0.25.
  QTest::newRow("month up to today, JP labels, decimals and negatives")
      << 1
      << R"({"=Lights":{"20240318":1.5,"20240319":-3.25,"20240320":null,"20240321":4},"G":{"20240318":-2,"20240319":3.0,"20240320":1,"20240321":1}})"
      << QDate() << QDate() << now << "JP"
      << "kWh"
      << ",'=Lights [kWh],G [kWh],Accumulated total [kWh]|2024/03/18,1.50,-2.00,-0.50|2024/03/19,-3.25,3.00,-0.75|"
         "2024/03/20,,1.00,0.25";
  // 202404 is already past by the clock, yet it belongs to the next fiscal year and is left out.
  // Months missing from the reply get no row, so 03/2024 follows 05/2023.
  QTest::newRow("fiscal year from 1 April: months up to now, no 13th")
      << 2 << R"({"A":{"202304":1,"202305":2,"202403":3,"202404":4}})" << QDate() << QDate(2023, 4, 1)
      << QDateTime(QDate(2024, 6, 1), QTime(0, 0)) << "EN"
      << "kWh"
      << ",A [kWh],Accumulated total [kWh]|04/2023,1.00,1.00|05/2023,2.00,3.00|03/2024,3.00,6.00";
  QTest::newRow("fiscal year current: months after now left out")
      << 2 << R"({"A":{"202404":1,"202405":2,"202406":3}})" << QDate() << QDate(2024, 4, 1)
      << QDateTime(QDate(2024, 5, 10), QTime(0, 0)) << "TW"
      << "m3"
      << ",A [m3],Accumulated total [m3]|2024/04,1.00,1.00|2024/05,2.00,3.00";
}

void TstEnergySeries::csvRows() {
  QFETCH(int, period);
  QFETCH(QString, columns);
  QFETCH(QDate, day);
  QFETCH(QDate, fiscalStart);
  QFETCH(QDateTime, now);
  QFETCH(QString, lang);
  QFETCH(QString, unit);
  QFETCH(QString, csv);
  EnergyCsvInput in;
  in.period = period;
  in.day = day;
  in.fiscalYearStart = fiscalStart;
  in.now = now;
  in.language = lang;
  in.unit = unit;
  const bj::object cols = json::parseObject(columns.toStdString()).value_or(bj::object{});
  // A boost::json object keeps the order in which its keys were written, so the columns come out
  // as the row lists them.
  for (const auto& [header, values] : cols) in.columns.push_back(CsvColumn{json::toQ(header), slotValues(values)});
  QByteArray bytes = csvBytes(energyCsvRows(in));
  // The file opens with the UTF-8 byte order mark, by which spreadsheet programs recognise the
  // encoding. Its three bytes are skipped below.
  QVERIFY(bytes.startsWith("\xEF\xBB\xBF"));
  // The expected texts have no "|" at the end, so this also checks that no line break follows the
  // last row.
  QCOMPARE(QString::fromUtf8(bytes.mid(3)).replace("\r\n", "|"), csv);
}

void TstEnergySeries::csvUnitsPerColumn() {
  // Meters name their own units; a column without one takes the export's. The total of values
  // in different units names none.
  EnergyCsvInput in;
  in.period = 0;
  in.day = QDate(2024, 3, 19);
  in.now = QDateTime(QDate(2024, 3, 20), QTime(9, 40));
  in.language = QStringLiteral("EN");
  in.unit = QStringLiteral("kWh");
  const bj::value one = json::parseObject(R"({"v":[1]})")->at("v");
  // "Solar" has no unit of its own and takes the export's kWh; "Lab" in MWh is what makes the
  // units differ.
  in.columns = {CsvColumn{"Main", slotValues(one), "kWh"}, CsvColumn{"Lab", slotValues(one), "MWh"},
                CsvColumn{"Solar", slotValues(one)}};
  QCOMPARE(csvBytes(energyCsvRows(in)).mid(3).split('\r').front(),
           QByteArray(",Main [kWh],Lab [MWh],Solar [kWh],Accumulated total"));
  // With its own unit gone "Lab" falls back to kWh too, all columns agree, and the total is given
  // the unit again.
  in.columns[1].unit = QString();
  QCOMPARE(csvBytes(energyCsvRows(in)).mid(3).split('\r').front(),
           QByteArray(",Main [kWh],Lab [kWh],Solar [kWh],Accumulated total [kWh]"));
}

void TstEnergySeries::csvFileNames_data() {
  QTest::addColumn<QString>("kind");
  QTest::addColumn<int>("period");
  QTest::addColumn<QDate>("day");
  QTest::addColumn<int>("billingYear");
  QTest::addColumn<int>("monthKey");
  QTest::addColumn<int>("fiscalYear");
  QTest::addColumn<QString>("name");
  QTest::newRow("day 1 January") << "E" << 0 << QDate(2024, 1, 1) << 0 << 0 << 0
                                 << "Energy_Management_Report_E_20240101.csv";
  QTest::newRow("day 5 March") << "E" << 0 << QDate(2024, 3, 5) << 0 << 0 << 0
                               << "Energy_Management_Report_E_20240305.csv";
  // The month key counts from zero, so 10 is November and the name ends in 202411; key 3 in the
  // next row gives 04, padded to two digits.
  QTest::newRow("month key 10") << "E" << 1 << QDate() << 2024 << 10 << 0 << "Energy_Management_Report_E_202411.csv";
  QTest::newRow("month key 3") << "W" << 1 << QDate() << 2024 << 3 << 0 << "Energy_Management_Report_W_202404.csv";
  // A year's name uses the fiscal year alone; the billing year and month key are passed as 0 and
  // don't appear.
  QTest::newRow("fiscal year") << "E" << 2 << QDate() << 0 << 0 << 2024 << "Energy_Management_Report_E_2024.csv";
}

void TstEnergySeries::csvFileNames() {
  QFETCH(QString, kind);
  QFETCH(int, period);
  QFETCH(QDate, day);
  QFETCH(int, billingYear);
  QFETCH(int, monthKey);
  QFETCH(int, fiscalYear);
  QFETCH(QString, name);
  QCOMPARE(energyCsvFileName(kind, period, day, billingYear, monthKey, fiscalYear), name);
}

ZELMO_TEST_GUILESS_MAIN(TstEnergySeries)

}  // namespace tst_energy_series

#include "tst_energy_series.moc"
