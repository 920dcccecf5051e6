#pragma once
// Value comparison shared by the status notifiers.
#include <boost/json.hpp>

#include "app_export.h"

namespace zelmo::status {

// Whether two controller values are the same value: numbers compare by value whatever their
// JSON kind (25 and 25.0 are one temperature), maps and lists compare member by member.
ZELMO_MODEL_EXPORT bool sameValue(const boost::json::value& a, const boost::json::value& b);
// As above, where a missing member (null pointer) counts as null.
ZELMO_MODEL_EXPORT bool sameValue(const boost::json::value* a, const boost::json::value& b);

// Whether `v` is the text `word`.
inline bool isWord(const boost::json::value* v, std::string_view word) {
  if (!v) return false;
  const auto* s = v->if_string();
  return s && std::string_view(s->data(), s->size()) == word;
}

inline bool isBool(const boost::json::value* v, bool b) {
  if (!v) return false;
  const auto* x = v->if_bool();
  return x && *x == b;
}

}  // namespace zelmo::status
