/*
 * Compares JSON values recursively, so that the same value written differently does not count as a
 * change: numbers first, whatever their kind, then containers by their members, then the rest by
 * Boost's own comparison.
 */
#include "ZelmoLib/status/status_values.h"

#include "ZelmoLib/json_util.h"

namespace zelmo::status {

namespace bj = boost::json;

namespace {

bool isNumber(const bj::value& v) { return v.is_int64() || v.is_uint64() || v.is_double(); }

}  // namespace

bool sameValue(const bj::value& a, const bj::value& b) {
  if (isNumber(a) && isNumber(b)) {
    if (a.kind() == b.kind()) return a == b;
    // Boost treats a double and an integer as different, so both are converted: 25 and 25.0 come
    // out equal.
    if (a.is_double() || b.is_double()) return *json::asNumber(a) == *json::asNumber(b);
    return a == b;  // int64 against uint64: boost compares those by value
  }
  if (a.kind() != b.kind()) return false;
  switch (a.kind()) {
    case bj::kind::object: {
      const auto& x = a.get_object();
      const auto& y = b.get_object();
      if (x.size() != y.size()) return false;
      // Keys are unique, so with equal sizes it is enough to find each key of `x` in `y`, in
      // whatever order they stand.
      for (const auto& kv : x) {
        const auto* other = y.if_contains(kv.key());
        if (!other || !sameValue(kv.value(), *other)) return false;
      }
      return true;
    }
    case bj::kind::array: {
      const auto& x = a.get_array();
      const auto& y = b.get_array();
      if (x.size() != y.size()) return false;
      for (std::size_t i = 0; i < x.size(); ++i)
        if (!sameValue(x[i], y[i])) return false;
      return true;
    }
    default:
      return a == b;
  }
}

bool sameValue(const bj::value* a, const bj::value& b) { return a ? sameValue(*a, b) : b.is_null(); }

}  // namespace zelmo::status
