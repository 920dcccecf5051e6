#include "ZelmoLib/number_text.h"

#include <algorithm>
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

void appendDoubleText(std::string& out, double value) {
  if (!std::isfinite(value)) {
    out.append("null", 4);
    return;
  }
  if (value == 0) {
    out.append(std::signbit(value) ? "-0.0" : "0.0");
    return;
  }
  char buf[40];
  if (value == std::trunc(value) && std::fabs(value) < 1e15) {
    // Whole values below 1e15 are exact integers: their digits plus ".0".
    const auto res = std::to_chars(buf, buf + sizeof buf, static_cast<long long>(value));
    out.append(buf, res.ptr);
    out.append(".0", 2);
    return;
  }
  // Shortest round-trip digits in scientific form: [-]d[.ddd]e[+-]XX
  const auto res = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::scientific);
  const char* p = buf;
  if (*p == '-') {
    out.push_back('-');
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
  if (exponent >= 21 || exponent < -6) {
    out.push_back(digits[0]);
    if (n > 1) {
      out.push_back('.');
      out.append(digits + 1, static_cast<size_t>(n - 1));
    }
    out.push_back('e');
    out.push_back(exponent >= 0 ? '+' : '-');
    const auto er = std::to_chars(buf, buf + sizeof buf, std::abs(exponent));
    out.append(buf, er.ptr);
  } else if (exponent >= n - 1) {
    out.append(digits, static_cast<size_t>(n));
    out.append(static_cast<size_t>(exponent - (n - 1)), '0');
    out.append(".0", 2);
  } else if (exponent >= 0) {
    out.append(digits, static_cast<size_t>(exponent + 1));
    out.push_back('.');
    out.append(digits + exponent + 1, static_cast<size_t>(n - exponent - 1));
  } else {
    out.append("0.", 2);
    out.append(static_cast<size_t>(-exponent - 1), '0');
    out.append(digits, static_cast<size_t>(n));
  }
}

std::string doubleText(double value) {
  std::string out;
  appendDoubleText(out, value);
  return out;
}

}  // namespace zelmo
