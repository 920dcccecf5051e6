#include "ZelmoLib/words/number_text.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <vector>

namespace zelmo {

bool shortDecimalDigits(double value, long long& digits, int& scale) {
  const double magnitude = std::fabs(value);
  if (!(magnitude < 8589934592.0)) return false;
  // The magnitude times 10^4 stays below 2^47: adding and taking away 2^52 rounds it to the
  // nearest whole number, as nearbyint does in the default rounding mode, without a call.
  const double d = (magnitude * 10000.0 + 0x1p52) - 0x1p52;
  if (d / 10000.0 != magnitude) return false;
  // A value that fewer decimals give lies within 2^-20 of them, so its four-decimal digits
  // are those digits followed by zeros, and divided back they give the value too: the fewest
  // decimals are the four without the zeros at their end. And a value that four decimals do
  // not give, fewer do not give either.
  auto n = static_cast<long long>(d);
  int s = 4;
  while (s > 0 && n % 10 == 0) {
    n /= 10;
    --s;
  }
  digits = std::signbit(value) ? -n : n;
  scale = s;
  return true;
}

namespace {

constexpr char kPairs[] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";

// `fixedText` from the value's short digits, where they give the same text: the double lies
// within 2^-21 of the number its short digits write, so rounding that number to at most five
// decimals rounds the exact value alike, except on a tie of the written number (1.005 to two
// decimals), where the double's side of the tie decides. Written at `out`; null there and where
// the value has no short digits.
char* writeShortFixed(char* out, double value, int decimals) {
  long long digits = 0;
  int scale = 0;
  if (decimals > 5 || !shortDecimalDigits(value, digits, scale)) return nullptr;
  return writeDigitsFixedText(out, digits, scale, decimals);
}

}  // namespace

char* writeDigitsFixedText(char* out, long long digits, int scale, int decimals) {
  decimals = std::max(decimals, 0);
  if (decimals > 5 || scale < 0 || scale > 4) return nullptr;
  unsigned long long m = static_cast<unsigned long long>(digits < 0 ? -digits : digits);
  if (decimals >= scale) {
    m *= kPowersOfTen[decimals - scale];
  } else {
    const unsigned long long unit = kPowersOfTen[scale - decimals];
    const unsigned long long rest = m % unit;
    if (2 * rest == unit) return nullptr;
    m = m / unit + (2 * rest > unit ? 1 : 0);
  }
  // The text's length first, then its digits written backwards from its end, two at a time.
  int shown = 1;  // the digits of m, and at least one before the point
  while (shown < int(std::size(kPowersOfTen)) && m >= kPowersOfTen[shown]) ++shown;
  shown = std::max(shown, decimals + 1);
  const bool negative = digits < 0 && m != 0;
  char* const end = out + (negative ? 1 : 0) + shown + (decimals > 0 ? 1 : 0);
  char* p = end;
  int left = decimals;  // fraction digits still to write before the point
  while (m >= 100 || left > 0) {
    if (left == 1) {
      *--p = char('0' + m % 10);
      m /= 10;
      *--p = '.';
      left = 0;
      continue;
    }
    const unsigned pair = unsigned(m % 100);
    m /= 100;
    p -= 2;
    std::memcpy(p, kPairs + 2 * pair, 2);
    left -= 2;
    if (left == 0 && decimals > 0) *--p = '.';
  }
  if (m >= 10) {
    p -= 2;
    std::memcpy(p, kPairs + 2 * m, 2);
  } else {
    *--p = char('0' + m);
  }
  if (negative) *--p = '-';
  return end;
}

namespace {

// `fixedText` from `std::to_chars`, which rounds the exact value to the nearest: the same text
// except on an exact tie, which it breaks to even where this text rounds away from zero. A
// value lies on a tie at `decimals` exactly when value * 2^(decimals + 1) is an odd integer
// (then value * 10^decimals ends in .5). Written at `out`; null there.
char* writeNearestFixed(char* out, double value, int decimals) {
  const double magnitude = std::fabs(value);
  if (decimals > 60) return nullptr;
  const double twice = std::ldexp(magnitude, decimals + 1);
  if (twice == std::floor(twice) && std::fmod(twice, 2.0) == 1.0) return nullptr;
  char* begin = out + 1;
  const auto [end, ec] = std::to_chars(begin, out + kFixedTextRoom, magnitude, std::chars_format::fixed, decimals);
  if (ec != std::errc()) return nullptr;
  const bool zero = std::all_of(begin, end, [](char c) { return c == '0' || c == '.'; });
  if (std::signbit(value) && !zero) {
    *out = '-';
    return end;
  }
  std::memmove(out, begin, std::size_t(end - begin));
  return end - 1;
}

}  // namespace

std::string fixedText(double value, int decimals) {
  if (!std::isfinite(value)) return std::isnan(value) ? "nan" : (value > 0 ? "inf" : "-inf");
  char buf[kFixedTextRoom];
  if (const char* end = writeFixedText(buf, value, decimals)) return std::string(static_cast<const char*>(buf), end);
  return exactFixedText(value, decimals);
}

char* writeFixedText(char* out, double value, int decimals) {
  if (!std::isfinite(value)) return nullptr;
  decimals = std::max(decimals, 0);
  if (char* end = writeShortFixed(out, value, decimals)) return end;
  return writeNearestFixed(out, value, decimals);
}

std::string exactFixedText(double value, int decimals) {
  if (!std::isfinite(value)) return std::isnan(value) ? "nan" : (value > 0 ? "inf" : "-inf");
  if (decimals < 0) decimals = 0;
  // glibc prints the exact decimal expansion when asked for enough digits (a double has
  // at most 1074 fractional digits), so rounding on that text is rounding on the exact value.
  std::vector<char> buf(1500);
  int len = std::snprintf(buf.data(), buf.size(), "%.1100f", std::fabs(value));
  std::string exact(buf.data(), static_cast<size_t>(len));
  const size_t point = exact.find('.');
  std::string intPart = exact.substr(0, point);
  std::string frac = exact.substr(point + 1);
  std::string kept = intPart + frac.substr(0, static_cast<size_t>(decimals));
  const char next = frac[static_cast<size_t>(decimals)];
  // A tie (exactly 5 followed by zeros) also rounds up in magnitude: away from zero.
  if (next >= '5') {
    int i = static_cast<int>(kept.size()) - 1;
    for (; i >= 0; --i) {
      if (kept[static_cast<size_t>(i)] == '9') {
        kept[static_cast<size_t>(i)] = '0';
      } else {
        ++kept[static_cast<size_t>(i)];
        break;
      }
    }
    if (i < 0) kept.insert(kept.begin(), '1');
  }
  const size_t intLen = kept.size() - static_cast<size_t>(decimals);
  std::string out = kept.substr(0, intLen);
  if (decimals > 0) out += "." + kept.substr(intLen);
  bool allZero = true;
  for (char c : kept) allZero = allZero && c == '0';
  if (std::signbit(value) && !allZero) out.insert(out.begin(), '-');
  return out;
}

double roundTo(double value, int decimals) {
  if (!std::isfinite(value)) return value;
  return std::strtod(fixedText(value, decimals).c_str(), nullptr);
}

namespace {

char* put(char* out, const char* text, std::size_t n) {
  std::memcpy(out, text, n);
  return out + n;
}

}  // namespace

char* writeDoubleText(char* out, double value) {
  if (!std::isfinite(value)) return put(out, "null", 4);
  if (value == 0) return std::signbit(value) ? put(out, "-0.0", 4) : put(out, "0.0", 3);
  // Values of at most four decimals below 1e9, as measured values and prices mostly are:
  // m = value * 10^4 rounded to a whole number gives the digits when m / 10^4 reads back
  // as the value. That quotient of two exact numbers is correctly rounded, so the text
  // reads back as the value; with the zeros at the end of its decimals dropped it has the
  // fewest digits, and the nearest whole number gives the digits nearest the value, as the
  // general path below chooses them. Whole values come out as their digits plus ".0".
  const double magnitude = std::fabs(value);
  if (magnitude < 1e9) {
    // Below 2^52, adding and taking away 2^52 rounds to the nearest whole number, ties to
    // even, as nearbyint does in the default rounding mode, without a call.
    const double scaled = magnitude * 1e4;
    const double m = (scaled + 0x1p52) - 0x1p52;
    if (m / 1e4 == magnitude) {
      if (value < 0) *out++ = '-';
      static constexpr char kPairs[] =
          "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
          "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
          "8081828384858687888990919293949596979899";
      const auto digits = static_cast<std::uint64_t>(m);
      const auto whole = static_cast<std::uint32_t>(digits / 10000);
      // Whole parts below 10^4, the usual case, straight from the pairs.
      if (whole < 10) {
        *out++ = char('0' + whole);
      } else if (whole < 100) {
        out = put(out, kPairs + 2 * whole, 2);
      } else if (whole < 1000) {
        *out++ = char('0' + whole / 100);
        out = put(out, kPairs + 2 * (whole % 100), 2);
      } else if (whole < 10000) {
        out = put(out, kPairs + 2 * (whole / 100), 2);
        out = put(out, kPairs + 2 * (whole % 100), 2);
      } else {
        out = std::to_chars(out, out + 24, whole).ptr;
      }
      *out++ = '.';
      // The four decimals two by two, then the zeros at their end dropped (one stays).
      const auto fraction = static_cast<unsigned>(digits % 10000);
      std::memcpy(out, kPairs + 2 * (fraction / 100), 2);
      std::memcpy(out + 2, kPairs + 2 * (fraction % 100), 2);
      int d = 4;
      while (d > 1 && out[d - 1] == '0') --d;
      return out + d;
    }
  }
  if (magnitude < 1e15) {
    // Whole values below 1e15 are exact integers: their digits plus ".0".
    const auto whole = static_cast<long long>(value);
    if (static_cast<double>(whole) == value) {
      out = std::to_chars(out, out + 24, whole).ptr;
      return put(out, ".0", 2);
    }
  }
  // Shortest round-trip digits in scientific form: [-]d[.ddd]e[+-]XX
  char buf[40];
  const auto res = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::scientific);
  const char* p = buf;
  if (*p == '-') {
    *out++ = '-';
    ++p;
  }
  const char* e = std::find(p, static_cast<const char*>(res.ptr), 'e');
  // to_chars writes no terminating zero: read the exponent within the written range.
  const char* expBegin = e + 1;
  if (expBegin != res.ptr && *expBegin == '+') ++expBegin;
  int exponent = 0;
  std::from_chars(expBegin, res.ptr, exponent);
  char digits[24];
  int n = 0;
  for (const char* q = p; q != e; ++q)
    if (*q != '.') digits[n++] = *q;
  while (n > 1 && digits[n - 1] == '0') --n;
  const auto count = [](int k) { return static_cast<std::size_t>(k); };
  if (exponent >= 21 || exponent < -6) {
    *out++ = digits[0];
    if (n > 1) {
      *out++ = '.';
      out = put(out, digits + 1, count(n - 1));
    }
    *out++ = 'e';
    *out++ = exponent >= 0 ? '+' : '-';
    return std::to_chars(out, out + 4, std::abs(exponent)).ptr;
  }
  if (exponent >= n - 1) {
    out = put(out, digits, count(n));
    std::memset(out, '0', count(exponent - (n - 1)));
    out += exponent - (n - 1);
    return put(out, ".0", 2);
  }
  if (exponent >= 0) {
    out = put(out, digits, count(exponent + 1));
    *out++ = '.';
    return put(out, digits + exponent + 1, count(n - exponent - 1));
  }
  out = put(out, "0.", 2);
  std::memset(out, '0', count(-exponent - 1));
  out += -exponent - 1;
  return put(out, digits, count(n));
}

void appendDoubleText(std::string& out, double value) {
  char buf[kDoubleTextRoom];
  out.append(buf, writeDoubleText(buf, value));
}

std::string doubleText(double value) {
  std::string out;
  appendDoubleText(out, value);
  return out;
}

}  // namespace zelmo
