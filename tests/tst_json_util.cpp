/*
 * Checks the JSON layer: how values become text, how text is read back, and how the typed
 * accessors treat members of the wrong type. Numbers are the main concern: they must read back as
 * the same double, use the fewest digits, and keep a whole double apart from an integer.
 * Table-driven tests take their rows from the `_data` slot of the same name, which Qt Test runs
 * first. The other tests compare exact text, so a change in spacing, member order or number form
 * fails here. Nesting is tested on both sides of `json::kMaxDepth`, for writing and reading alike.
 */
#include "support/test_main.h"
#include <QTest>

#include <charconv>
#include <cmath>
#include <cstring>
#include <random>

#include "ZelmoLib/json_util.h"
#include "ZelmoLib/words/number_text.h"
#include "support/test_support.h"

namespace tst_json_util {

using namespace zelmo;
namespace bj = boost::json;

class TstJsonUtil : public QObject {
  Q_OBJECT
 private Q_SLOTS:
  void deepNestingReadsBackOrIsRefused_data();
  void deepNestingReadsBackOrIsRefused();
  void writeNumbers_data();
  void writeNumbers();
  void writeNumbersShortestAndExact();
  void writeKeepsOrderAndNesting();
  void writeEscapes_data();
  void writeEscapes();
  void writeEscapesAtEveryPosition();
  void parsedTextRoundTrips();
  void accessorsRejectWrongTypes();
  void asIntRejectsOutOfRange_data();
  void asIntRejectsOutOfRange();
};

// The rows fix the number format: a whole double keeps ".0", 1e-6 and values just below 1e21 are
// written out in full, and 1e-7 and 1e21 switch to an exponent. The exponent has a plus sign when
// positive and no padding zeros ("1e-7", not "1e-07").
void TstJsonUtil::writeNumbers_data() {
  QTest::addColumn<double>("value");
  QTest::addColumn<QString>("text");
  QTest::newRow("25.5") << 25.5 << "25.5";
  QTest::newRow("whole double") << 25.0 << "25.0";
  QTest::newRow("0.1") << 0.1 << "0.1";
  QTest::newRow("negative") << -3.75 << "-3.75";
  QTest::newRow("zero") << 0.0 << "0.0";
  QTest::newRow("sum artefact") << 0.1 + 0.2 << "0.30000000000000004";
  QTest::newRow("1e21 exponent") << 1e21 << "1e+21";
  QTest::newRow("1e21 after 3e-7") << 1e21 << "1e+21";  // runs after a longer exponent text
  QTest::newRow("-2.5e-300") << -2.5e-300 << "-2.5e-300";
  QTest::newRow("below 1e21 fixed") << 123456789012345680000.0 << "123456789012345680000.0";
  QTest::newRow("1e-6 fixed") << 0.000001 << "0.000001";
  QTest::newRow("1e-7 exponent") << 1e-7 << "1e-7";
  QTest::newRow("1.5e-7") << 1.5e-7 << "1.5e-7";
  QTest::newRow("255.5 not 2.555E2") << 255.5 << "255.5";
}

void TstJsonUtil::writeNumbers() {
  QFETCH(double, value);
  QFETCH(QString, text);
  QCOMPARE(QString::fromStdString(json::write(bj::value(value))), text);
  // The same number inside a list after one with a longer exponent.
  QCOMPARE(QString::fromStdString(json::write(bj::array{-3e-7, value})), "[-3e-7," + text + "]");
}

// The significant digits of a number text, without sign, point, exponent and the zeros
// before the first and after the last other digit.
static std::string significantDigits(std::string_view text) {
  std::string digits;
  for (char c : text) {
    if (c == 'e' || c == 'E') break;
    if (c >= '0' && c <= '9') digits += c;
  }
  // Leading zeros go so that fixed and scientific forms compare equal: "0.0015" gives "00015",
  // then "15", the same as "1.5e-03". A text of zeros alone has no other digit and is returned as
  // "0".
  const auto first = digits.find_first_not_of('0');
  if (first == std::string::npos) return "0";
  digits.erase(0, first);
  // Safe from npos, since a nonzero digit was found above. "25.0" becomes "250", then "25".
  digits.erase(digits.find_last_not_of('0') + 1);
  return digits;
}

// Every text reads back as its value and carries the digits of the shortest round-trip
// form, for values of few decimals (the common case) and for any double around them.
void TstJsonUtil::writeNumbersShortestAndExact() {
  // The fixed seed gives the same values on every run, so a failure can be repeated.
  std::mt19937_64 rng(41);
  std::vector<double> values;
  for (int i = 0; i < 50000; ++i) {
    // Whole numbers from -1e12 to 1e12 - 1, all exact in a double; the division below then gives
    // them up to five decimals.
    const long long whole = static_cast<long long>(rng() % 2000000000000ULL) - 1000000000000LL;
    const double scale[] = {1, 10, 100, 1000, 10000, 100000};
    const double v = double(whole) / scale[rng() % 6];
    values.push_back(v);
    // The doubles next to a short decimal usually need many more digits, so a writer that rounds
    // to a few decimals would fail on them.
    values.push_back(std::nextafter(v, 1e300));
    values.push_back(std::nextafter(v, -1e300));
    values.push_back(v / 3);
    double any;
    // Random bits reach the whole exponent range, subnormals included. Infinities and NaN are
    // dropped: JSON has no number for them, and NaN would fail the equality check.
    const std::uint64_t bits = rng();
    std::memcpy(&any, &bits, sizeof any);
    if (std::isfinite(any)) values.push_back(any);
  }
  for (double v : {0.1 + 0.2, 1e9 - 0.5, 999999999.9999, 0.0001, -0.0001, 0.00015, 1.0005, 2.675, 1e-5, 0.00005,
                   -0.00005, 0.99995, 1e9 - 0.00005, -999999999.9999})
    values.push_back(v);
  for (double v : values) {
    const std::string text = doubleText(v);
    char* end = nullptr;
    const double back = std::strtod(text.c_str(), &end);
    // The end pointer must reach the terminator, otherwise strtod could accept a good number
    // followed by stray characters.
    QVERIFY2(back == v && *end == 0, text.c_str());
    char shortest[40];
    // Without a precision argument, to_chars gives the shortest text that reads back exactly. It
    // writes no terminator, so the length comes from `r.ptr`.
    const auto r = std::to_chars(shortest, shortest + sizeof shortest, v, std::chars_format::scientific);
    QCOMPARE(significantDigits(text), significantDigits(std::string_view(shortest, std::size_t(r.ptr - shortest))));
    // No zero after the last other decimal but the one of a whole value ("25.0").
    if (text.find('e') == std::string::npos && text.back() == '0') QVERIFY2(text.ends_with(".0"), text.c_str());
  }
}

// Members come out in insertion order, not sorted: "zeta" stays before "alpha". In the list, the
// integer 1 and the double 2.0 stay distinguishable.
void TstJsonUtil::writeKeepsOrderAndNesting() {
  bj::object o;
  o["zeta"] = 25;
  o["alpha"] = bj::array{1, 2.0, "x", nullptr, true};
  o["mid"] = bj::object{{"b", false}, {"a", bj::object{}}};
  QCOMPARE(json::write(o), std::string(R"({"zeta":25,"alpha":[1,2.0,"x",null,true],"mid":{"b":false,"a":{}}})"));
  bj::value frame = bj::array{"op", bj::object{{"p1", bj::object{{"sp", 25.5}, {"stat", "on"}}}}};
  QCOMPARE(json::write(frame), std::string(R"(["op",{"p1":{"sp":25.5,"stat":"on"}}])"));
}

void TstJsonUtil::writeEscapes_data() {
  QTest::addColumn<QString>("input");
  QTest::addColumn<QString>("text");
  QTest::newRow("quote and backslash") << "a\"b\\c"
                                       << R"("a\"b\\c")";
  QTest::newRow("controls") << "\n\r\t\b\f"
                            << R"("\n\r\t\b\f")";
  QTest::newRow("other control") << QString(QChar(0x01)) << R"("\u0001")";
  QTest::newRow("unicode kept") << QString::fromUtf8("温度°") << QString::fromUtf8("\"温度°\"");
  QTest::newRow("slash kept") << "a/b"
                              << "\"a/b\"";
}

void TstJsonUtil::writeEscapes() {
  QFETCH(QString, input);
  QFETCH(QString, text);
  QCOMPARE(json::writeQ(json::fromQ(input)), text);
}

void TstJsonUtil::writeEscapesAtEveryPosition() {
  // Texts are scanned many characters at a time: one character to escape, or one just
  // outside the escaped range, at every place of texts around those widths.
  const auto escaped = [](char c) -> std::string {
    switch (c) {
      case '"':
        return "\\\"";
      case '\\':
        return "\\\\";
      case '\n':
        return "\\n";
      case '\x01':
        return "\\u0001";
      case '\x1f':
        return "\\u001f";
      default:
        return std::string(1, c);
    }
  };
  // Space is the first character above the control range. The bytes from 0x80 up are negative
  // where char is signed, so a plain "less than 0x20" test would wrongly escape them.
  for (const char c : {'"', '\\', '\n', '\x01', '\x1f', ' ', '\x7f', '\x80', '\xff'}) {
    for (std::size_t size = 1; size <= 40; ++size) {
      for (std::size_t at = 0; at < size; ++at) {
        std::string input(size, 'x');
        input[at] = c;
        // For size 3, place 1 and a newline, the expected text is a quote, x, backslash, n, x,
        // quote.
        const std::string text = "\"" + input.substr(0, at) + escaped(c) + input.substr(at + 1) + "\"";
        QCOMPARE(json::write(bj::string(input)), text);
      }
    }
  }
}

void TstJsonUtil::parsedTextRoundTrips() {
  // 22.0 must not come back as 22, nor 3 as 3.0: the parsed value keeps the number's kind.
  const std::string text = R"(["cos",{"p2":{"stat":"off","sp":22.0,"temp":24.5,"n":3}}])";
  auto v = json::parse(text);
  QVERIFY(v);
  QCOMPARE(json::write(*v), text);
  // A text cut short yields no value, and `parseObject` also refuses valid JSON whose top level is
  // not an object.
  QVERIFY(!json::parse(std::string_view("[1,")));
  QVERIFY(!json::parseObject("[1]"));
}

void TstJsonUtil::accessorsRejectWrongTypes() {
  auto o = *json::parseObject(R"({"s":"x","n":1.5,"i":7,"b":true,"a":[1,"t"],"o":{}})");
  QCOMPARE(json::getString(o, "s").value(), QString("x"));
  QVERIFY(!json::getString(o, "n"));
  QVERIFY(!json::getString(o, "missing"));
  // An integer is accepted as a number, but 1.5 is not accepted as an integer below.
  QCOMPARE(json::getNumber(o, "i").value(), 7.0);
  QVERIFY(!json::getNumber(o, "s"));
  QVERIFY(!json::getInt(o, "n"));
  QCOMPARE(json::getInt(o, "i").value(), 7);
  QVERIFY(json::isTrue(o, "b"));
  QVERIFY(!json::isTrue(o, "s"));
  QVERIFY(json::getArray(o, "a"));
  QVERIFY(!json::getArray(o, "o"));
  QVERIFY(json::getObject(o, "o"));
  // The number in [1,"t"] is skipped, not converted and not a reason to refuse the list.
  QCOMPARE(json::toStringList(*json::getArray(o, "a")), QStringList{"t"});
  QVERIFY(!json::at(*json::getArray(o, "a"), 2));
  // The fallback also covers a member that is present but not a string.
  QCOMPARE(json::stringOr(o, "n", "fallback"), QString("fallback"));
}

// What counts is the value, not the notation: 12.0 is an integer, 12.5 is not.
// 18446744073709551615 is 2^64 - 1, which parses as unsigned but exceeds int64. A string of digits
// is not converted.
void TstJsonUtil::asIntRejectsOutOfRange_data() {
  QTest::addColumn<QString>("text");
  QTest::addColumn<bool>("valid");
  QTest::newRow("whole real") << "12.0" << true;
  QTest::newRow("fraction") << "12.5" << false;
  QTest::newRow("huge") << "1e300" << false;
  QTest::newRow("uint beyond int64") << "18446744073709551615" << false;
  QTest::newRow("string") << "\"12\"" << false;
}

void TstJsonUtil::asIntRejectsOutOfRange() {
  QFETCH(QString, text);
  QFETCH(bool, valid);
  auto v = json::parse(text);
  // The text itself must parse, so that a missing integer can only come from `asInt`.
  QVERIFY(v);
  QCOMPARE(json::asInt(*v).has_value(), valid);
}

namespace {

// `depth` arrays, one inside the other, around a number.
bj::value nested(std::size_t depth) {
  bj::value v = 1;
  // Each pass wraps the value so far in a one-element array: depth 2 gives [[1]], depth 0 the bare
  // number.
  for (std::size_t i = 0; i < depth; ++i) v = bj::array{std::move(v)};
  return v;
}

std::string nestedText(std::size_t depth) { return std::string(depth, '[') + "1" + std::string(depth, ']'); }

}  // namespace

// 40 lies beyond Boost.JSON's default parse depth of 32, so it fails if the reader falls back to
// that default. The other two rows sit on either side of the limit.
void TstJsonUtil::deepNestingReadsBackOrIsRefused_data() {
  QTest::addColumn<int>("depth");
  QTest::newRow("beyond the reader's old depth of 32") << 40;
  QTest::newRow("the deepest that is read and written") << int(json::kMaxDepth);
  QTest::newRow("one level deeper") << int(json::kMaxDepth) + 1;
}

void TstJsonUtil::deepNestingReadsBackOrIsRefused() {
  QFETCH(int, depth);
  const auto d = static_cast<std::size_t>(depth);
  const bool fits = d <= json::kMaxDepth;
  // Must exist before the write and the parse, whose log lines are counted below.
  test::LogCapture log;
  const std::string written = json::write(nested(d));
  const auto read = json::parse(nestedText(d));
  if (fits) {
    // Whatever is written reads back.
    QCOMPARE(written, nestedText(d));
    QVERIFY(read.has_value());
    QVERIFY(*read == nested(d));
    QVERIFY(log.lines().filter("deeper").isEmpty());
  } else {
    // Neither way: nothing is written, and a text that deep is a failed read, logged as one.
    QCOMPARE(written, std::string());
    QVERIFY(!read.has_value());
    QCOMPARE(log.lines().filter("not read: nested deeper").size(), 1);
    QCOMPARE(log.lines().filter("not written: nested deeper").size(), 1);
  }
}

ZELMO_TEST_GUILESS_MAIN(TstJsonUtil)

}  // namespace tst_json_util

#include "tst_json_util.moc"
