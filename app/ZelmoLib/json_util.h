#pragma once
// Checked access to untyped controller JSON and the one JSON text writer.
//
// Controller data is never trusted: every accessor returns an empty optional or a null
// pointer for a missing member or a member of another type, and nothing here throws.
#include <QString>
#include <QStringList>
#include <boost/json.hpp>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "app_export.h"

namespace zelmo::json {

namespace bj = boost::json;

// The deepest nesting of arrays and objects that is read and written, the same both ways,
// so that whatever is written reads back. Deeper texts are refused (and logged) by `parse`;
// deeper values are not written (see `write`).
inline constexpr std::size_t kMaxDepth = 256;

// Parses JSON text; empty on any syntax error and for text nested deeper than kMaxDepth.
ZELMO_CORE_EXPORT std::optional<bj::value> parse(std::string_view text);
ZELMO_CORE_EXPORT std::optional<bj::value> parse(const QString& text);
// Parses text that must hold an object; empty otherwise.
ZELMO_CORE_EXPORT std::optional<bj::object> parseObject(std::string_view text);

// JSON text for the wire, documents and stored preferences: members in their order,
// numbers as JavaScript writes them ("25.0" for a whole double, "25" for an integer),
// strings escaped as standard JSON. Never use boost::json::serialize for these.
// A value nested deeper than kMaxDepth gives an empty text, which no reader takes for JSON.
ZELMO_CORE_EXPORT std::string write(const bj::value& v);
ZELMO_CORE_EXPORT QString writeQ(const bj::value& v);

// The same text, held in memory that the calling thread keeps for its next text: for a large
// text read once and dropped (a payload on its way to the cipher), which then neither
// allocates nor touches fresh pages on every call.
class ZELMO_CORE_EXPORT ScratchText {
 public:
  explicit ScratchText(const bj::value& v);
  ~ScratchText();
  ScratchText(const ScratchText&) = delete;
  ScratchText& operator=(const ScratchText&) = delete;
  std::string_view view() const { return {m_data, m_size}; }
  // False when the value was nested deeper than kMaxDepth: the text is then empty.
  bool ok() const { return m_ok; }

 private:
  char* m_data = nullptr;
  std::size_t m_size = 0;
  std::size_t m_capacity = 0;
  bool m_ok = true;
};

// Value views.
ZELMO_CORE_EXPORT const bj::object* asObject(const bj::value& v);
ZELMO_CORE_EXPORT const bj::array* asArray(const bj::value& v);
ZELMO_CORE_EXPORT std::optional<std::string_view> asStringView(const bj::value& v);
ZELMO_CORE_EXPORT std::optional<QString> asString(const bj::value& v);
// Any JSON number (integer or real) as a double.
ZELMO_CORE_EXPORT std::optional<double> asNumber(const bj::value& v);
// An integer, or a real number with no fraction that fits into 64 bits.
ZELMO_CORE_EXPORT std::optional<std::int64_t> asInt(const bj::value& v);
ZELMO_CORE_EXPORT std::optional<bool> asBool(const bj::value& v);

// Member access on an object; the pointer forms return null when missing or of another type.
ZELMO_CORE_EXPORT const bj::value* member(const bj::object& o, std::string_view key);
ZELMO_CORE_EXPORT const bj::value* member(const bj::value& v, std::string_view key);
// A copy of the member, or null when it is missing.
ZELMO_CORE_EXPORT bj::value memberOrNull(const bj::object& o, std::string_view key);
ZELMO_CORE_EXPORT const bj::object* getObject(const bj::object& o, std::string_view key);
ZELMO_CORE_EXPORT const bj::array* getArray(const bj::object& o, std::string_view key);
ZELMO_CORE_EXPORT std::optional<QString> getString(const bj::object& o, std::string_view key);
ZELMO_CORE_EXPORT std::optional<double> getNumber(const bj::object& o, std::string_view key);
ZELMO_CORE_EXPORT std::optional<std::int64_t> getInt(const bj::object& o, std::string_view key);
ZELMO_CORE_EXPORT std::optional<bool> getBool(const bj::object& o, std::string_view key);

// Mutable member access: null when missing or of another type.
ZELMO_CORE_EXPORT bj::object* getObjectMut(bj::object& o, std::string_view key);
ZELMO_CORE_EXPORT bj::array* getArrayMut(bj::object& o, std::string_view key);

// Text of a string member, or `fallback`.
ZELMO_CORE_EXPORT QString stringOr(const bj::object& o, std::string_view key, const QString& fallback = {});
// True only for a member holding the boolean true.
ZELMO_CORE_EXPORT bool isTrue(const bj::object& o, std::string_view key);

// Element i of an array, null when out of range.
ZELMO_CORE_EXPORT const bj::value* at(const bj::array& a, std::size_t i);

// Conversions between Qt text and JSON.
ZELMO_CORE_EXPORT bj::string_view sv(const std::string& s);
ZELMO_CORE_EXPORT bj::value fromQ(const QString& s);
ZELMO_CORE_EXPORT std::string toStd(const QString& s);
ZELMO_CORE_EXPORT QString toQ(bj::string_view s);
ZELMO_CORE_EXPORT bj::array fromStringList(const QStringList& list);
// The texts of an array; elements that are not strings are skipped.
ZELMO_CORE_EXPORT QStringList toStringList(const bj::array& a);

}  // namespace zelmo::json
