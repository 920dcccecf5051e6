// Any text: the checked parse either fails or gives a value that our writer turns into
// text that parses back to the same value. Boost.JSON's parser may land one unit in the
// last place away on long numbers, so reals compare with a relative tolerance.
// Infinities are written as null.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "ZelmoLib/json_util.h"

namespace {

bool same(const boost::json::value& a, const boost::json::value& b) {
  // JSON has no infinities or NaN (the parser turns 1e999 into infinity): they are written as null.
  if (a.is_double() && !std::isfinite(a.get_double())) return b.is_null();
  if (a.is_number() && b.is_number()) {
    const double x = a.to_number<double>();
    const double y = b.to_number<double>();
    return x == y || std::fabs(x - y) <= 1e-14 * std::fmax(std::fabs(x), std::fabs(y));
  }
  if (a.kind() != b.kind()) return false;
  if (a.is_array()) {
    const auto& x = a.get_array();
    const auto& y = b.get_array();
    if (x.size() != y.size()) return false;
    for (std::size_t i = 0; i < x.size(); ++i)
      if (!same(x[i], y[i])) return false;
    return true;
  }
  if (a.is_object()) {
    const auto& x = a.get_object();
    const auto& y = b.get_object();
    if (x.size() != y.size()) return false;
    auto it = y.begin();
    for (const auto& kv : x) {
      if (kv.key() != it->key() || !same(kv.value(), it->value())) return false;
      ++it;
    }
    return true;
  }
  return a == b;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  auto v = zelmo::json::parse(text);
  if (!v) return 0;
  auto again = zelmo::json::parse(zelmo::json::write(*v));
  if (!again || !same(*v, *again)) std::abort();
  return 0;
}
