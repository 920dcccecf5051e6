/*
 * Checks number formatting, temperature conversion and the word table through data-driven cases
 * and broad sweeps of values. The formatting tests hold the quick text of a number against its
 * exact expansion, and the digit search behind short decimals against a plain search written out
 * in the test. The temperature tests share one conversion object, which must be loaded from the
 * application's resources before the set point cases run. The word tests build their own tables,
 * so the language or unit one of them sets does not reach another.
 */
#include "support/test_main.h"
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTest>
#include <cmath>
#include <limits>
#include <vector>

#include "ZelmoLib/words/number_text.h"
#include "ZelmoLib/words/string_table.h"
#include "ZelmoLib/words/temp_conversion.h"

namespace tst_units {

using namespace zelmo;

// Qt Test pairs each slot ending in _data with the slot of the same name and runs the latter once
// per row, so the column names and types must match the QFETCH calls.
class TstUnits : public QObject {
  Q_OBJECT
 private Q_SLOTS:
  void initTestCase();
  void rounding_data();
  void rounding();
  void shortDigitsGiveTheExactText();
  void shortDecimalDigitsOfAValue_data();
  void shortDecimalDigitsOfAValue();
  void shortDecimalDigitsAreTheFewestDecimals();
  void conversionsFahrenheit_data();
  void conversionsFahrenheit();
  void celsiusLeavesValuesUnchanged();
  void setpointTableBoundaries_data();
  void setpointTableBoundaries();
  void missingTableKeyFallsBackToFormula();
  void setLang_data();
  void setLang();
  void getWord();
  void missingWordShowsInEnglish_data();
  void missingWordShowsInEnglish();
  void volumeUnitInEveryLanguage_data();
  void volumeUnitInEveryLanguage();
  void datePattern();

 private:
  // Loaded once in initTestCase and shared by the set point tests. A test that needs altered
  // tables changes a copy, since a changed entry here would reach the tests that run later.
  TempConversion m_conv;
};

// Qt Test calls this before the other slots, and a failure here keeps them from running, so a
// missing or unreadable table shows up as one failure at its source.
void TstUnits::initTestCase() {
  QFile f(":/assets/tempConversion.json");
  QVERIFY(f.open(QIODevice::ReadOnly));
  QVERIFY(m_conv.loadFromText(f.readAll()));
  // The sizes follow from steps of 0.1 with both ends included: 15.0 to 35.0 °C gives 20 * 10 + 1
  // = 201 keys, and 59.0 to 95.0 °F gives 36 * 10 + 1 = 361.
  QCOMPARE(m_conv.toF.size(), 201);
  QCOMPARE(m_conv.toC.size(), 361);
}

// Halves go away from zero, but only where the stored double really is a half. 79.25 and 0.125 are
// exact in binary and give 79.3 and 0.13, while 2.675 is stored as 2.67499999999999982... and
// gives 2.67.
void TstUnits::rounding_data() {
  QTest::addColumn<double>("value");
  QTest::addColumn<int>("decimals");
  QTest::addColumn<QString>("text");
  QTest::newRow("exact tie up") << 79.25 << 1 << "79.3";
  QTest::newRow("exact tie negative") << -79.25 << 1 << "-79.3";
  // With the next row this rules out rounding halves to even, which would give 0 and 2 in place of
  // 1 and 3.
  QTest::newRow("0.5 to whole") << 0.5 << 0 << "1";
  QTest::newRow("2.5 to whole") << 2.5 << 0 << "3";
  // 1.005 is stored slightly below 1.005: the exact value decides, not the written one.
  QTest::newRow("below-tie double") << 1.005 << 2 << "1.00";
  QTest::newRow("0.555... diff") << 1.0 / 1.8 << 2 << "0.56";
  // 9.995 is stored just below the half, so it stays at 9.99 and no carry to 10.00 takes place.
  // The next row does carry, and gains a digit in front.
  QTest::newRow("carry") << 9.995 << 2 << "9.99";
  QTest::newRow("carry over") << 99.96 << 1 << "100.0";
  // A negative value that rounds to zero loses its minus sign: -0.04 to one decimal is "0.0", not
  // "-0.0".
  QTest::newRow("negative to zero") << -0.04 << 1 << "0.0";
  // The one-decimal text also serves as the key of the set point tables, so 22.25 has to give
  // "22.3" here for the lookup in setpointTableBoundaries to find its entry.
  QTest::newRow("key 22.3") << 22.25 << 1 << "22.3";
  QTest::newRow("key 20.0") << 20.0 << 1 << "20.0";
  // Totals as the bills write them: padded to their decimals, rounded where they have more.
  QTest::newRow("total padded") << 86.69 << 4 << "86.6900";
  QTest::newRow("total whole") << 1200.0 << 2 << "1200.00";
  QTest::newRow("total rounded down") << 12.3449 << 2 << "12.34";
  QTest::newRow("total rounded up") << 12.3451 << 2 << "12.35";
  QTest::newRow("half, exact") << 0.125 << 2 << "0.13";
  QTest::newRow("half, negative exact") << -0.125 << 2 << "-0.13";
  QTest::newRow("half, stored below") << 2.675 << 2 << "2.67";
  QTest::newRow("half, stored above") << 1.135 << 2 << "1.14";
  QTest::newRow("half, negative stored below") << -2.675 << 2 << "-2.67";
  QTest::newRow("half of a four-decimal value") << 0.00005 << 4 << "0.0001";
  QTest::newRow("negative total") << -1234.5678 << 2 << "-1234.57";
  QTest::newRow("negative rounds to zero") << -0.004 << 2 << "0.00";
  QTest::newRow("negative zero") << -0.0 << 2 << "0.00";
  QTest::newRow("large, below 2^33") << 8589934591.9999 << 4 << "8589934591.9999";
  // This value is above 2^33, where shortDecimalDigits finds no digits, and the carry runs through
  // every nine to make the whole part one digit longer.
  QTest::newRow("large, carry to a new digit") << 9999999999.9996 << 3 << "10000000000.000";
  QTest::newRow("large, beyond short digits") << 12345678901.25 << 1 << "12345678901.3";
  QTest::newRow("five decimals padded") << 3.5 << 5 << "3.50000";
  // At 20 decimals the digits of the stored double appear, 0.1 being slightly more than a tenth,
  // so padding "0.1" with zeros would be wrong.
  QTest::newRow("six decimals: the exact expansion") << 0.1 << 20 << "0.10000000000000000555";
  QTest::newRow("more than four decimals") << 0.123456 << 4 << "0.1235";
}

void TstUnits::rounding() {
  QFETCH(double, value);
  QFETCH(int, decimals);
  QFETCH(QString, text);
  QCOMPARE(QString::fromStdString(fixedText(value, decimals)), text);
  // QCOMPARE takes doubles as equal when they are nearly so and does not tell -0.0 from 0.0. The
  // text comparisons around it are the ones that pin down each digit and the sign.
  QCOMPARE(roundTo(value, decimals), text.toDouble());
  QCOMPARE(QString::fromStdString(exactFixedText(value, decimals)), text);
}

// The short way takes the value's few digits instead of its exact expansion: every value of
// up to four decimals, positive and negative, small and near 2^33, at up to six decimals
// gives the text of the exact expansion.
void TstUnits::shortDigitsGiveTheExactText() {
  constexpr double kPowers[] = {1, 10, 100, 1000, 10000};
  std::vector<double> values;
  for (int scale = 0; scale <= 4; ++scale)
    for (long long k = -400; k <= 400; ++k) {
      // Both operands are whole numbers a double holds exactly, so the division gives the double
      // nearest to the decimal: 8669 / 100 is the same double as 86.69. Multiplying by 0.01 could
      // miss it by a bit.
      values.push_back(double(k) / kPowers[scale]);
      values.push_back(double(k + 123456789) / kPowers[scale]);
      // 85899345920000 is 2^33 * 10000, so at scale 4 the values run across the limit in steps of
      // 0.0001: k = 1 gives 8589934591.9999 and k = -1 gives 8589934592.0001. At smaller scales
      // they lie far above it.
      values.push_back(double(85899345920000LL - k) / kPowers[scale]);
    }
  // Values of long expansions (products and sums of prices), binary ties (k / 2^n) and the
  // full significand near the limits.
  for (int t = 0; t < 200; ++t)
    for (int z = 0; z < 4; ++z) values.push_back((1000.5 + t + z) * (0.18 + z * 0.01));
  // A fraction over a power of two ends in 5 and is stored exactly, so it is a true half at one
  // decimal fewer: 1/8 is 0.125, a half at two decimals, and 1/16 is 0.0625, a half at three.
  for (long long k = -2000; k <= 2000; ++k)
    for (const double d : {8.0, 16.0, 64.0, 1024.0}) values.push_back(double(k) / d + 1e6);
  // Doubles just below 2^33 are 2^-20 apart, about 0.00000095, so the first value becomes the
  // largest double under the limit.
  for (const double v : {8589934591.9999995, 8589934591.5, 0.1 + 0.2, 2.675, 1.0 / 3.0, 123456.78999999999})
    values.push_back(v);
  // Going up to 17 decimals covers rounding, padding and the digits in which a stored double
  // differs from its short decimal. QFAIL returns at the first mismatch, so the message names that
  // value and both texts.
  for (const double v : values)
    for (int decimals = 0; decimals <= 17; ++decimals) {
      const std::string quick = fixedText(v, decimals);
      const std::string exact = exactFixedText(v, decimals);
      if (quick != exact)
        QFAIL(qPrintable(QStringLiteral("%1 to %2 decimals: %3, exactly %4")
                             .arg(QString::fromStdString(doubleText(v)))
                             .arg(decimals)
                             .arg(QString::fromStdString(quick), QString::fromStdString(exact))));
    }
}

// A found value equals digits / 10^scale, with the sign carried by the digits: -86.69 is -8669 at
// scale 2. In rows where nothing is found the last two columns are placeholders that the test does
// not read.
void TstUnits::shortDecimalDigitsOfAValue_data() {
  QTest::addColumn<double>("value");
  QTest::addColumn<bool>("found");
  QTest::addColumn<qlonglong>("digits");
  QTest::addColumn<int>("scale");
  QTest::newRow("whole") << 42.0 << true << 42LL << 0;
  QTest::newRow("two decimals") << 86.69 << true << 8669LL << 2;
  QTest::newRow("negative") << -86.69 << true << -8669LL << 2;
  // Rounded to even, 0.5 becomes 0, and 0 / 1 is not 0.5, so the search must go on to one decimal,
  // where 5 / 10 gives the value back.
  QTest::newRow("a half: the nearest whole number is no answer") << 0.5 << true << 5LL << 1;
  QTest::newRow("a half rounding to the even side") << 2.5 << true << 25LL << 1;
  QTest::newRow("negative half") << -1.5 << true << -15LL << 1;
  QTest::newRow("binary, three decimals") << 0.125 << true << 125LL << 3;
  QTest::newRow("binary, four decimals, negative") << -0.0625 << true << -625LL << 4;
  QTest::newRow("zero") << 0.0 << true << 0LL << 0;
  // Whole-number digits cannot hold the sign of a negative zero, so it comes out as plain 0.
  QTest::newRow("negative zero") << -0.0 << true << 0LL << 0;
  QTest::newRow("four decimals below 2^33") << 8589934591.9999 << true << 85899345919999LL << 4;
  QTest::newRow("negative, four decimals below 2^33") << -8589934591.9999 << true << -85899345919999LL << 4;
  QTest::newRow("five decimals") << 0.00001 << false << 0LL << 0;
  // The sum is 0.30000000000000004. Scaled by 10000 it rounds to 3000, but 3000 / 10000 is 0.3, a
  // different double, so no short form may be reported.
  QTest::newRow("a long expansion") << 0.1 + 0.2 << false << 0LL << 0;
  QTest::newRow("a third") << 1.0 / 3.0 << false << 0LL << 0;
  // The limit itself is excluded: 2^33 is refused although it is a whole number, while
  // 8589934591.9999 is still found.
  QTest::newRow("2^33") << 8589934592.0 << false << 0LL << 0;
  QTest::newRow("not a number") << std::nan("") << false << 0LL << 0;
  QTest::newRow("infinity") << -std::numeric_limits<double>::infinity() << false << 0LL << 0;
}

// The fewest decimals whose digits, divided back, give the value: found with the nearest
// rounding of the scaled value, ties to even, on either side of zero.
void TstUnits::shortDecimalDigitsOfAValue() {
  QFETCH(double, value);
  QFETCH(bool, found);
  QFETCH(qlonglong, digits);
  QFETCH(int, scale);
  // No row expects -7, so finding it afterwards shows that a refused value did not write to the
  // output.
  long long gotDigits = -7;
  int gotScale = -7;
  QCOMPARE(shortDecimalDigits(value, gotDigits, gotScale), found);
  if (!found) {
    QCOMPARE(gotDigits, -7LL);  // left as they were
    return;
  }
  QCOMPARE(gotDigits, digits);
  QCOMPARE(gotScale, scale);
}

// Against the plain search (each number of decimals in turn, the scaled value rounded to the
// nearest whole number): the same digits and decimals, or none, for values of up to four
// decimals, halves and other binary fractions, long expansions and values near the limit.
void TstUnits::shortDecimalDigitsAreTheFewestDecimals() {
  // The reference answer: the first scale from 0 to 4 whose rounded digits divide back to exactly
  // the same double. Starting at the smallest scale is what makes the result the fewest decimals.
  const auto plain = [](double value, long long& digits, int& scale) {
    constexpr double kPowers[] = {1, 10, 100, 1000, 10000};
    // Written as a negated "less than" so that NaN, for which every such comparison is false, is
    // refused together with infinity and values at or beyond 2^33 on either side.
    if (!(std::fabs(value) < 8589934592.0)) return false;
    for (int s = 0; s < 5; ++s) {
      // In the default rounding mode nearbyint takes halves to even, so 2.5 becomes 2 at scale 0.
      // That fails the check below, and scale 1 then gives 25 / 10 = 2.5.
      const double d = std::nearbyint(value * kPowers[s]);
      if (d / kPowers[s] == value) {
        digits = static_cast<long long>(d);
        scale = s;
        return true;
      }
    }
    return false;
  };
  // One power more than the search tries, to produce values it must refuse: 1 / 100000 has no form
  // in four decimals, while 10 / 100000 is 0.0001 and is found at scale 4.
  constexpr double kPowers[] = {1, 10, 100, 1000, 10000, 100000};
  std::vector<double> values;
  for (int scale = 0; scale <= 5; ++scale)
    for (long long k = -3000; k <= 3000; ++k) {
      values.push_back(double(k) / kPowers[scale]);
      values.push_back(double(k + 987654321) / kPowers[scale]);
      // At scale 4, k from 1 to 3000 lies just under 2^33 and has a short form, while k of zero or
      // less reaches the limit and has none.
      values.push_back(double(85899345920000LL - k) / kPowers[scale]);
    }
  // The larger divisors mix both outcomes: 1/8 is 0.125 and is found with three decimals, while
  // 1/32 is 0.03125, needs five, and is not.
  for (long long k = -4000; k <= 4000; ++k)
    for (const double d : {2.0, 8.0, 32.0, 1024.0, 65536.0}) values.push_back(double(k) / d);
  for (int t = 0; t < 300; ++t)
    for (int z = 0; z < 5; ++z) values.push_back((1000.5 + t + z) * (0.18 + z * 0.01));
  for (const double v : {8589934591.9999, 8589934591.99995, 8589934592.0, 0.1 + 0.2, 1e-5, 5e-5, 1.5e-4})
    values.push_back(v);
  for (const double v : values) {
    long long digits = 0, expectedDigits = 0;
    int scale = 0, expectedScale = 0;
    const bool found = shortDecimalDigits(v, digits, scale);
    const bool expected = plain(v, expectedDigits, expectedScale);
    // Digits and scale are compared only when both searches found something, as they carry no
    // answer otherwise.
    if (found != expected || (found && (digits != expectedDigits || scale != expectedScale)))
      QFAIL(qPrintable(QStringLiteral("%1: %2 %3e-%4, plainly %5 %6e-%7")
                           .arg(QString::fromStdString(doubleText(v)))
                           .arg(found)
                           .arg(digits)
                           .arg(scale)
                           .arg(expected)
                           .arg(expectedDigits)
                           .arg(expectedScale)));
  }
}

// The sp and spRev rows lie outside 15 to 35 °C and 59 to 95 °F, so they exercise the formula and
// not the table: 35.5 * 1.8 + 32 = 95.9 gives 96, and (96 - 32) / 1.8 = 35.555... gives 35.56.
void TstUnits::conversionsFahrenheit_data() {
  QTest::addColumn<QString>("op");
  QTest::addColumn<double>("in");
  QTest::addColumn<double>("out");
  QTest::newRow("temp 26.25") << "temp" << 26.25 << 79.3;
  QTest::newRow("rev 71.6") << "rev" << 71.6 << 22.0;
  QTest::newRow("diffRev 1.0") << "diffRev" << 1.0 << 0.56;
  // A difference is scaled without the offset of 32: 0.75 * 1.8 = 1.35, shown as 1.4. Put through
  // the temperature conversion it would come out above 33.
  QTest::newRow("diff 0.75") << "diff" << 0.75 << 1.4;
  QTest::newRow("sp 35.5 outside") << "sp" << 35.5 << 96.0;
  QTest::newRow("sp 14.5 outside") << "sp" << 14.5 << 58.0;
  QTest::newRow("sp 40 outside") << "sp" << 40.0 << 104.0;
  QTest::newRow("spRev 96 outside") << "spRev" << 96.0 << 35.56;
  QTest::newRow("spRev 58 outside") << "spRev" << 58.0 << 14.44;
}

void TstUnits::conversionsFahrenheit() {
  QFETCH(QString, op);
  QFETCH(double, in);
  QFETCH(double, out);
  // No row expects 0, so a misspelt op, which matches none of the lines below, fails the
  // comparison.
  double got = 0;
  if (op == "temp") got = TempConversion::tempConvert(in, true);
  if (op == "rev") got = TempConversion::tempRevConvert(in, true);
  if (op == "diff") got = TempConversion::tempDiffConvert(in, true);
  if (op == "diffRev") got = TempConversion::tempDiffRevConvert(in, true);
  if (op == "sp") got = m_conv.spConvert(in, true);
  if (op == "spRev") got = m_conv.spRevConvert(in, true);
  QCOMPARE(got, out);
}

void TstUnits::celsiusLeavesValuesUnchanged() {
  for (double x : {-10.0, 14.99, 22.25, 40.0, 100.3}) {
    QCOMPARE(TempConversion::tempConvert(x, false), x);
    QCOMPARE(TempConversion::tempRevConvert(x, false), x);
    QCOMPARE(TempConversion::tempDiffConvert(x, false), x);
    QCOMPARE(TempConversion::tempDiffRevConvert(x, false), x);
    QCOMPARE(m_conv.spConvert(x, false), x);
    QCOMPARE(m_conv.spRevConvert(x, false), x);
  }
}

void TstUnits::setpointTableBoundaries_data() {
  QTest::addColumn<bool>("toF");
  QTest::addColumn<double>("in");
  QTest::addColumn<QString>("key");  // empty: outside the table
  QTest::newRow("15.0 in") << true << 15.0 << "15.0";
  QTest::newRow("35.0 in") << true << 35.0 << "35.0";
  QTest::newRow("14.9 out") << true << 14.9 << "";
  QTest::newRow("35.1 out") << true << 35.1 << "";
  QTest::newRow("22.25 key 22.3") << true << 22.25 << "22.3";
  QTest::newRow("59 in") << false << 59.0 << "59.0";
  QTest::newRow("95 in") << false << 95.0 << "95.0";
  QTest::newRow("58.9 out") << false << 58.9 << "";
  QTest::newRow("95.1 out") << false << 95.1 << "";
}

void TstUnits::setpointTableBoundaries() {
  QFETCH(bool, toF);
  QFETCH(double, in);
  QFETCH(QString, key);
  // A marker value in the table shows whether the lookup used it.
  TempConversion conv = m_conv;
  // No formula result in these rows comes near -999, so getting it back proves the entry under
  // exactly this key was read. For 22.25 the marker sits at "22.3", so the lookup has to round
  // before it searches.
  if (!key.isEmpty()) (toF ? conv.toF : conv.toC)[key] = -999.0;
  const double got = toF ? conv.spConvert(in, true) : conv.spRevConvert(in, true);
  if (key.isEmpty()) {
    // Outside the table the two directions round differently, to whole degrees Fahrenheit and to
    // hundredths of a degree Celsius: 14.9 gives 58.82 and so 59, while 58.9 gives 14.944... and
    // so 14.94.
    QCOMPARE(got, toF ? roundTo(in * 1.8 + 32, 0) : roundTo((in - 32) / 1.8, 2));
  } else {
    QCOMPARE(got, -999.0);
  }
}

// 22 °C and 72 °F are within the table's ranges, so here it is the absent entry that leads to the
// formula: 71.6 rounds to 72, and 40 / 1.8 to 22.22. A failed load must leave the tables empty.
void TstUnits::missingTableKeyFallsBackToFormula() {
  TempConversion empty;
  QCOMPARE(empty.spConvert(22.0, true), 72.0);
  QCOMPARE(empty.spRevConvert(72.0, true), 22.22);
  QVERIFY(!empty.loadFromText("not json"));
  QVERIFY(empty.toC.isEmpty());
}

// The table's own codes pass through unchanged, and certain lower-case language codes are mapped
// to them, such as "zh" to "CH". Matching is on the whole code and its case, so "ZH" and "zh_TW"
// both end at "EN". The none column passes std::nullopt in place of the code.
void TstUnits::setLang_data() {
  QTest::addColumn<QString>("code");
  QTest::addColumn<bool>("none");
  QTest::addColumn<QString>("result");
  QTest::newRow("JP") << "JP" << false << "JP";
  QTest::newRow("THAI") << "THAI" << false << "THAI";
  QTest::newRow("ja") << "ja" << false << "JP";
  QTest::newRow("zh") << "zh" << false << "CH";
  QTest::newRow("pt") << "pt" << false << "BR";
  QTest::newRow("es") << "es" << false << "ES";
  QTest::newRow("th") << "th" << false << "THAI";
  QTest::newRow("vi") << "vi" << false << "VN";
  QTest::newRow("id") << "id" << false << "BAH";
  QTest::newRow("en") << "en" << false << "EN";
  QTest::newRow("fr") << "fr" << false << "EN";
  QTest::newRow("empty") << "" << false << "EN";
  QTest::newRow("none") << "" << true << "EN";
  QTest::newRow("ZH case") << "ZH" << false << "EN";
  QTest::newRow("zh_TW whole") << "zh_TW" << false << "EN";
}

void TstUnits::setLang() {
  QFETCH(QString, code);
  QFETCH(bool, none);
  QFETCH(QString, result);
  StringTable t;
  // The returned code and the stored one must agree, since an unknown code is replaced by "EN" and
  // a caller learns of that from the return value.
  QCOMPARE(t.setLang(none ? std::nullopt : std::optional<QString>(code)), result);
  QCOMPARE(t.language(), result);
}

void TstUnits::volumeUnitInEveryLanguage_data() {
  QTest::addColumn<QString>("language");
  // The rows come from the program's own list of languages, so one added there is checked without
  // a change here.
  for (const auto& [code, name] : StringTable::languages()) QTest::newRow(qPrintable(code)) << code;
}

// A volume's unit key reads "m³", and no word writes a volume as "m3".
void TstUnits::volumeUnitInEveryLanguage() {
  QFETCH(QString, language);
  // The asset is read directly and not through StringTable::get, whose fall back to English would
  // hide a word that is missing from this language.
  QFile f(QString::fromLatin1(StringTable::kAssetPath));
  QVERIFY(f.open(QIODevice::ReadOnly));
  const QJsonObject words = QJsonDocument::fromJson(f.readAll()).object().value(language).toObject();
  QVERIFY(!words.isEmpty());
  QCOMPARE(words.value("m3").toString(), QString::fromUtf8("m\u00B3"));
  // The lookahead lets through an "m3" followed by a letter or digit, as in "m32", but catches it
  // at the end of a word or before a sign, as in "m3/h". It is applied to the words only, since
  // "m3" is itself a key.
  static const QRegularExpression plainThree(QStringLiteral("m3(?![0-9A-Za-z])"));
  for (auto it = words.begin(); it != words.end(); ++it)
    QVERIFY2(!it.value().toString().contains(plainThree), qPrintable(it.key()));
}

// The steps build on each other: the first two lines need a table that is not loaded yet, and the
// later ones rely on the language and unit set before them. "DEG" follows the temperature unit and
// is answered even without a loaded table.
void TstUnits::getWord() {
  StringTable t;
  QCOMPARE(t.get("ok"), QString("ok"));  // before loading: the key itself
  QCOMPARE(t.get("DEG"), QString::fromUtf8("°C"));
  QVERIFY(QCoro::waitFor(t.loadStringTable()));
  QCOMPARE(t.get("ok"), QString("OK"));
  QCOMPARE(t.get("no_such_word"), QString("no_such_word"));
  t.setLang(QString("JP"));
  QCOMPARE(t.get("cancel"), QString::fromUtf8("キャンセル"));
  QCOMPARE(t.setTempUnit("F"), QString("F"));
  QCOMPARE(t.get("DEG"), QString::fromUtf8("°F"));
  // An unknown unit does not keep the previous one: after "F", asking for "K" goes back to "C",
  // and the degree sign follows.
  QCOMPARE(t.setTempUnit("K"), QString("C"));
  QCOMPARE(t.get("DEG"), QString::fromUtf8("°C"));
  StringTable bad;
  QVERIFY(!QCoro::waitFor(bad.loadStringTable("/nonexistent/StringTable.json")));
  // "[]" is valid JSON but not an object of languages, so it must be refused like a missing file,
  // with the table still reporting that it is not loaded.
  QVERIFY(!bad.loadFromText("[]"));
  QVERIFY(!bad.loaded());
}

// The rows walk the order of lookup: the chosen language, then English, then the key itself. A
// language missing from the table altogether takes the same path, so "VN" shows "Both".
void TstUnits::missingWordShowsInEnglish_data() {
  QTest::addColumn<QString>("language");
  QTest::addColumn<QString>("key");
  QTest::addColumn<QString>("shown");
  QTest::newRow("the language has it") << "JP"
                                       << "both" << QString::fromUtf8("両方");
  QTest::newRow("only English has it") << "JP"
                                       << "english_only"
                                       << "In English";
  QTest::newRow("English itself") << "EN"
                                  << "english_only"
                                  << "In English";
  QTest::newRow("nobody has it") << "JP"
                                 << "nowhere"
                                 << "nowhere";
  QTest::newRow("a language the table lacks") << "VN"
                                              << "both"
                                              << "Both";
}

void TstUnits::missingWordShowsInEnglish() {
  QFETCH(QString, language);
  QFETCH(QString, key);
  QFETCH(QString, shown);
  StringTable t;
  // A small table of its own keeps the result independent of the shipped words, where a gap used
  // as a test case could be filled at any time.
  QVERIFY(t.loadFromText(QString::fromUtf8(R"({"EN": {"both": "Both", "english_only": "In English"},
                                               "JP": {"both": "両方"}})")
                             .toUtf8()));
  t.setLang(language);
  QCOMPARE(t.get(key), shown);
}

// Year first for "HK" and "JP", day first for "EN" and also when no language is given.
void TstUnits::datePattern() {
  QCOMPARE(StringTable::datePattern(QString("HK")), QString("yyyy/MM/dd"));
  QCOMPARE(StringTable::datePattern(QString("JP")), QString("yyyy/MM/dd"));
  QCOMPARE(StringTable::datePattern(QString("EN")), QString("dd/MM/yyyy"));
  QCOMPARE(StringTable::datePattern(std::nullopt), QString("dd/MM/yyyy"));
}

ZELMO_TEST_GUILESS_MAIN(TstUnits)

}  // namespace tst_units

#include "tst_units.moc"
