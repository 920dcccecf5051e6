#include "ZelmoLib/number_text.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace zelmo {

std::string fixedText(double value, int decimals) {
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

std::string doubleText(double value) {
  if (!std::isfinite(value)) return "null";
  if (value == 0) return std::signbit(value) ? "-0.0" : "0.0";
  char buf[64];
  // Shortest round-trip digits in scientific form: d[.ddd]e[+-]XX
  auto res = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::scientific);
  std::string sci(buf, res.ptr);
  bool negative = sci[0] == '-';
  if (negative) sci.erase(0, 1);
  const size_t e = sci.find('e');
  std::string digits = sci.substr(0, e);
  const int exponent = std::atoi(sci.c_str() + e + 1);
  if (digits.size() > 1) digits.erase(1, 1);  // drop the point
  while (digits.size() > 1 && digits.back() == '0') digits.pop_back();
  const int n = static_cast<int>(digits.size());
  std::string out;
  if (exponent >= 21 || exponent < -6) {
    out = digits.substr(0, 1);
    if (n > 1) out += "." + digits.substr(1);
    out += "e";
    out += exponent >= 0 ? "+" : "-";
    out += std::to_string(std::abs(exponent));
  } else if (exponent >= n - 1) {
    out = digits + std::string(static_cast<size_t>(exponent - (n - 1)), '0') + ".0";
  } else if (exponent >= 0) {
    out = digits.substr(0, static_cast<size_t>(exponent + 1)) + "." +
          digits.substr(static_cast<size_t>(exponent + 1));
  } else {
    out = "0." + std::string(static_cast<size_t>(-exponent - 1), '0') + digits;
  }
  return negative ? "-" + out : out;
}

}  // namespace zelmo
