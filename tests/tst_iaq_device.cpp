// The one reading of an air-quality device, without a controller: what each kind of point
// measures and how it is written, the level of a value against its thresholds, °F
// rounding, "NA", the day chart's window and the threshold texts.
#include "support/test_main.h"
#include <QTest>

#include "ZelmoLib/iaq/iaq_device.h"
#include "ZelmoLib/json_util.h"

namespace tst_iaq_device {

using namespace zelmo;
namespace bj = boost::json;

class TstIaqDevice : public QObject {
  Q_OBJECT
 private Q_SLOTS:
  void device_data();
  void device();
  void levels_data();
  void levels();
  void judged_data();
  void judged();
  void dayWindow_data();
  void dayWindow();
  void thresholdTexts_data();
  void thresholdTexts();
};

// Each row holds a point as the site's JSON and the fields that device() joins with bars, in the
// order given below.
void TstIaqDevice::device_data() {
  QTest::addColumn<QString>("point");
  // kind, value attribute, trend attribute, label, unit, tile decimals, sheet decimals, temperature, bounds
  QTest::addColumn<QString>("expected");
  // The type decides before usage and unit: an Ac is read as a temperature in DEG although its
  // record says co2 and x.
  QTest::newRow("air conditioner") << R"({"type": "Ac", "usage": "co2", "unit": "x"})"
                                   << "temp|temp|temp|temp|DEG|1|1|1|1";
  QTest::newRow("co2 sensor") << R"({"type": "Value", "usage": "co2", "unit": "ppm", "ndp": 0})"
                              << "co2|av|non|co2|ppm|0|0|0|0";
  QTest::newRow("temperature sensor") << R"({"type": "Value", "usage": "temp", "unit": "DEG", "ndp": 1})"
                                      << "temp|av|non|temp|DEG|1|1|1|1";
  // For a Value the usage selects the kind, and the usages ac and dehumi stand for temperature and
  // humidity. The value is still read from av, not from temp as with an Ac.
  QTest::newRow("value of usage ac") << R"({"type": "Value", "usage": "ac", "unit": "DEG", "ndp": 1})"
                                     << "temp|av|non|temp|DEG|1|1|1|1";
  QTest::newRow("value of usage dehumi") << R"({"type": "Value", "usage": "dehumi", "unit": "%", "ndp": 2})"
                                         << "humi|av|non|humi|%|2|2|0|1";
  // The ndp of 3 has no effect here: a Dehumi shows 0 decimals on the tile and 1 on the sheet,
  // while a Value takes its ndp for both.
  QTest::newRow("dehumidifier") << R"({"type": "Dehumi", "unit": "%", "ndp": 3})"
                                << "humi|av|non|humi|%|0|1|0|1";
  // An unknown device gives five empty texts, three empty figures and the final 0, which makes
  // nine fields and eight bars.
  QTest::newRow("switch") << R"({"type": "Switch"})"
                          << "||||||||0";
  QTest::newRow("missing point") << "{}"
                                 << "||||||||0";
}

void TstIaqDevice::device() {
  QFETCH(QString, point);
  QFETCH(QString, expected);
  // Text that does not parse becomes an empty object, so a typing error in a row shows up as an
  // unknown device and not as a parse error.
  const iaq::Device d = iaq::deviceOf(json::parseObject(point.toStdString()).value_or(bj::object{}));
  QStringList got{d.kind, d.valueAttribute, d.trendAttribute, d.label, d.unit};
  // The figures are read just for a known device. The other branch adds three empty fields to keep
  // the number of fields the same.
  if (d.known)
    got << QString::number(d.tileDecimals) << QString::number(d.sheetDecimals) << QString::number(int(d.temperature));
  else
    got << ""
        << ""
        << "";
  got << QString::number(int(d.known && d.thresholds == iaq::ThresholdKind::Bounds));
  QCOMPARE(got.join('|'), expected);
}

// The meaning of first and second depends on the kind: lower and upper bound for bounds, caution
// and warning level otherwise.
void TstIaqDevice::levels_data() {
  QTest::addColumn<bool>("bounds");
  QTest::addColumn<double>("value");
  QTest::addColumn<double>("first");
  QTest::addColumn<double>("second");
  QTest::addColumn<int>("level");
  QTest::newRow("below lower bound") << true << 18.0 << 20.0 << 26.0 << 1;
  QTest::newRow("above upper bound") << true << 27.0 << 20.0 << 26.0 << 1;
  QTest::newRow("inside bounds") << true << 23.0 << 20.0 << 26.0 << 0;
  // The comparison is strict: 26 against an upper bound of 26 is still inside, and 26 is not above
  // it.
  QTest::newRow("on a bound") << true << 26.0 << 20.0 << 26.0 << 0;
  // Bounds know one step of alarm, so even 90 against 26 stays at 1; level 2 needs the other kind.
  QTest::newRow("far above, bounds never orange") << true << 90.0 << 20.0 << 26.0 << 1;
  QTest::newRow("caution") << false << 1200.0 << 1000.0 << 1500.0 << 1;
  QTest::newRow("warning") << false << 1600.0 << 1000.0 << 1500.0 << 2;
  QTest::newRow("on the caution level") << false << 1000.0 << 1000.0 << 1500.0 << 0;
  // 1500 is not above the warning level of 1500 but is above the caution level of 1000, hence 1.
  QTest::newRow("on the warning level") << false << 1500.0 << 1000.0 << 1500.0 << 1;
  // The warning level counts by itself: 1200 is above 1000 and gives 2, although the caution level
  // of 1500 has not been reached.
  QTest::newRow("warning below caution") << false << 1200.0 << 1500.0 << 1000.0 << 2;
  QTest::newRow("below caution") << false << 10.0 << 1000.0 << 1500.0 << 0;
}

void TstIaqDevice::levels() {
  QFETCH(bool, bounds);
  QFETCH(double, value);
  QFETCH(double, first);
  QFETCH(double, second);
  QFETCH(int, level);
  QCOMPARE(iaq::levelOf(bounds ? iaq::ThresholdKind::Bounds : iaq::ThresholdKind::Levels, value, first, second), level);
}

void TstIaqDevice::judged_data() {
  QTest::addColumn<QString>("point");
  // Kept as text so that an empty cell can stand for a missing value, which no number could do.
  QTest::addColumn<QString>("value");  // "" for none
  QTest::addColumn<bool>("linked");
  QTest::addColumn<bool>("fahrenheit");
  QTest::addColumn<int>("decimals");
  QTest::addColumn<QString>("expected");  // level:text, or NA
  const QString ac = R"({"type": "Ac"})";
  // 25.02 °C is 77.036 °F and is written 77.0. The upper bound of 25 °C is 77.0 °F as well, so the
  // value as shown does not exceed it and the level is 0.
  QTest::newRow("F rounding hides a small excess") << ac << "25.02" << true << true << 1 << "0:77.0";
  QTest::newRow("F above") << ac << "26.2" << true << true << 1 << "1:79.2";
  // The same value in °C is over the bound of 25, so the level is 1 even though the text is
  // rounded to 25.0.
  QTest::newRow("C above") << ac << "25.02" << true << false << 1 << "1:25.0";
  QTest::newRow("no value") << ac << "" << true << false << 1 << "NA";
  // A value is present, but without a link it is not judged: the text is NA and there is no level.
  QTest::newRow("no link") << ac << "22" << false << false << 1 << "NA";
  QTest::newRow("unknown point") << "{}"
                                 << "22" << true << false << 1 << "NA";
  // With 0 decimals 55.46 is written 55, which lies within the humidity bounds of 45 and 60.
  QTest::newRow("dehumidifier on the tile") << R"({"type": "Dehumi"})"
                                            << "55.46" << true << false << 0 << "0:55";
}

void TstIaqDevice::judged() {
  QFETCH(QString, point);
  QFETCH(QString, value);
  QFETCH(bool, linked);
  QFETCH(bool, fahrenheit);
  QFETCH(int, decimals);
  QFETCH(QString, expected);
  const iaq::Device d = iaq::deviceOf(json::parseObject(point.toStdString()).value_or(bj::object{}));
  // Bounds [20, 25] for temperatures, [45, 60] for humidity.
  const double first = d.kind == "humi" ? 45 : 20, second = d.kind == "humi" ? 60 : 25;
  // An empty cell has to become nullopt: passed on as 0 it would lie below the lower bound and be
  // judged as a real reading.
  const iaq::Judged j = iaq::judge(d, value.isEmpty() ? std::nullopt : std::optional<double>(value.toDouble()), linked,
                                   first, second, decimals, fahrenheit);
  // The level is put in front whenever there is one, so an NA that carried a level would read
  // "0:NA" and fail.
  QCOMPARE(j.level ? QString("%1:%2").arg(*j.level).arg(j.text) : j.text, expected);
}

void TstIaqDevice::dayWindow_data() {
  QTest::addColumn<QDateTime>("now");
  QTest::addColumn<QDateTime>("from");
  QTest::addColumn<QDateTime>("to");
  // A fixed day, handed in as now, keeps the rows independent of the clock of the machine.
  const QDate day(2026, 12, 14);
  // The window starts at midnight and ends one hour after now, so 00:10 gives 01:10.
  QTest::newRow("00:10") << QDateTime(day, QTime(0, 10)) << QDateTime(day, QTime(0, 0)) << QDateTime(day, QTime(1, 10));
  QTest::newRow("12:00") << QDateTime(day, QTime(12, 0)) << QDateTime(day, QTime(0, 0)) << QDateTime(day, QTime(13, 0));
  // The day is still today's: from 00:00 today, to 00:30 tomorrow.
  QTest::newRow("23:30") << QDateTime(day, QTime(23, 30)) << QDateTime(day, QTime(0, 0))
                         << QDateTime(day.addDays(1), QTime(0, 30));
}

void TstIaqDevice::dayWindow() {
  QFETCH(QDateTime, now);
  QFETCH(QDateTime, from);
  QFETCH(QDateTime, to);
  const iaq::DayWindow w = iaq::dayWindow(now);
  QCOMPARE(w.from, from);
  QCOMPARE(w.to, to);
}

// Stored thresholds are in °C, and the flag asks for the text in °F.
void TstIaqDevice::thresholdTexts_data() {
  QTest::addColumn<QString>("point");
  QTest::addColumn<double>("stored");
  QTest::addColumn<bool>("fahrenheit");
  QTest::addColumn<QString>("text");
  QTest::newRow("temperature in C keeps its decimal") << R"({"type": "Ac"})" << 20.6 << false << "20.6";
  // 20.6 * 9 / 5 + 32 is 69.08, written with one decimal as 69.1.
  QTest::newRow("temperature in F") << R"({"type": "Ac"})" << 20.6 << true << "69.1";
  // Without an ndp the text has at least one decimal, even for a whole number.
  QTest::newRow("co2") << R"({"type": "Value", "usage": "co2"})" << 1000.0 << false << "1000.0";
  // The flag affects temperatures; a concentration reads the same with it.
  QTest::newRow("co2 not converted in F") << R"({"type": "Value", "usage": "co2"})" << 1000.0 << true << "1000.0";
  // As typed: more decimals than the point's values have are kept, up to six.
  QTest::newRow("ppm typed with three decimals")
      << R"({"type": "Value", "usage": "nh3", "unit": "ppm"})" << 0.245 << false << "0.245";
  // The ndp sets the least number of decimals, so 1000 is filled up to 1000.00. In the next row
  // 0.0125 needs four and keeps them.
  QTest::newRow("the point's decimals") << R"({"type": "Value", "usage": "co2", "ndp": 2})" << 1000.0 << false
                                        << "1000.00";
  QTest::newRow("the point's decimals and more")
      << R"({"type": "Value", "usage": "co2", "ndp": 2})" << 0.0125 << false << "0.0125";
  // A third has no end in decimals, which shows the limit of six at work.
  QTest::newRow("no more than six") << R"({"type": "Value", "usage": "co2"})" << 1.0 / 3 << false << "0.333333";
  // One decimal is the least for a temperature in °C, not the most: 21.25 keeps both of its own.
  QTest::newRow("temperature in C as typed") << R"({"type": "Ac"})" << 21.25 << false << "21.25";
}

void TstIaqDevice::thresholdTexts() {
  QFETCH(QString, point);
  QFETCH(double, stored);
  QFETCH(bool, fahrenheit);
  QFETCH(QString, text);
  const iaq::Device d = iaq::deviceOf(json::parseObject(point.toStdString()).value_or(bj::object{}));
  QCOMPARE(iaq::thresholdText(d, stored, fahrenheit), text);
}

ZELMO_TEST_MAIN(TstIaqDevice)

}  // namespace tst_iaq_device

#include "tst_iaq_device.moc"
