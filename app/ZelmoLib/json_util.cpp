#include "ZelmoLib/json_util.h"

#include <charconv>
#include <cmath>

#include "ZelmoLib/number_text.h"

namespace zelmo::json {

std::optional<bj::value> parse(std::string_view text) {
  boost::system::error_code ec;
  bj::value v = bj::parse(bj::string_view(text.data(), text.size()), ec);
  if (ec) return std::nullopt;
  return v;
}

std::optional<bj::value> parse(const QString& text) {
  const QByteArray utf8 = text.toUtf8();
  return parse(std::string_view(utf8.constData(), static_cast<size_t>(utf8.size())));
}

std::optional<bj::object> parseObject(std::string_view text) {
  auto v = parse(text);
  if (!v || !v->is_object()) return std::nullopt;
  return std::move(v->as_object());
}

namespace {

// Appends runs of plain characters at once; only quotes, backslashes and control
// characters are escaped.
void writeString(std::string& out, bj::string_view s) {
  static constexpr char hex[] = "0123456789abcdef";
  out.push_back('"');
  const char* p = s.data();
  const char* const end = p + s.size();
  const char* run = p;
  for (; p != end; ++p) {
    const auto c = static_cast<unsigned char>(*p);
    if (c >= 0x20 && c != '"' && c != '\\') continue;
    out.append(run, static_cast<size_t>(p - run));
    run = p + 1;
    switch (c) {
      case '"': out.append("\\\"", 2); break;
      case '\\': out.append("\\\\", 2); break;
      case '\b': out.append("\\b", 2); break;
      case '\f': out.append("\\f", 2); break;
      case '\n': out.append("\\n", 2); break;
      case '\r': out.append("\\r", 2); break;
      case '\t': out.append("\\t", 2); break;
      default: {
        const char esc[6] = {'\\', 'u', '0', '0', hex[c >> 4], hex[c & 0xF]};
        out.append(esc, 6);
      }
    }
  }
  out.append(run, static_cast<size_t>(end - run));
  out.push_back('"');
}

template <class Int>
void writeInteger(std::string& out, Int v) {
  char buf[24];
  const auto res = std::to_chars(buf, buf + sizeof buf, v);
  out.append(buf, res.ptr);
}

void writeValue(std::string& out, const bj::value& v) {
  switch (v.kind()) {
    case bj::kind::null: out.append("null", 4); break;
    case bj::kind::bool_: v.get_bool() ? out.append("true", 4) : out.append("false", 5); break;
    case bj::kind::int64: writeInteger(out, v.get_int64()); break;
    case bj::kind::uint64: writeInteger(out, v.get_uint64()); break;
    case bj::kind::double_: appendDoubleText(out, v.get_double()); break;
    case bj::kind::string: writeString(out, v.get_string()); break;
    case bj::kind::array: {
      out.push_back('[');
      bool first = true;
      for (const auto& e : v.get_array()) {
        if (!first) out.push_back(',');
        first = false;
        writeValue(out, e);
      }
      out.push_back(']');
      break;
    }
    case bj::kind::object: {
      out.push_back('{');
      bool first = true;
      for (const auto& kv : v.get_object()) {
        if (!first) out.push_back(',');
        first = false;
        writeString(out, kv.key());
        out.push_back(':');
        writeValue(out, kv.value());
      }
      out.push_back('}');
      break;
    }
  }
}

}  // namespace

std::string write(const bj::value& v) {
  std::string out;
  out.reserve(256);
  writeValue(out, v);
  return out;
}

QString writeQ(const bj::value& v) { return QString::fromStdString(write(v)); }

const bj::object* asObject(const bj::value& v) { return v.if_object(); }
const bj::array* asArray(const bj::value& v) { return v.if_array(); }

std::optional<std::string_view> asStringView(const bj::value& v) {
  if (const auto* s = v.if_string()) return std::string_view(s->data(), s->size());
  return std::nullopt;
}

std::optional<QString> asString(const bj::value& v) {
  if (const auto* s = v.if_string()) return toQ(*s);
  return std::nullopt;
}

std::optional<double> asNumber(const bj::value& v) {
  switch (v.kind()) {
    case bj::kind::int64: return static_cast<double>(v.get_int64());
    case bj::kind::uint64: return static_cast<double>(v.get_uint64());
    case bj::kind::double_: return v.get_double();
    default: return std::nullopt;
  }
}

std::optional<std::int64_t> asInt(const bj::value& v) {
  switch (v.kind()) {
    case bj::kind::int64: return v.get_int64();
    case bj::kind::uint64:
      if (v.get_uint64() > static_cast<std::uint64_t>(INT64_MAX)) return std::nullopt;
      return static_cast<std::int64_t>(v.get_uint64());
    case bj::kind::double_: {
      const double d = v.get_double();
      // Range check before the cast: converting an out-of-range double is undefined.
      if (!std::isfinite(d) || d != std::trunc(d) || d < -9.2e18 || d > 9.2e18) return std::nullopt;
      return static_cast<std::int64_t>(d);
    }
    default: return std::nullopt;
  }
}

std::optional<bool> asBool(const bj::value& v) {
  if (const auto* b = v.if_bool()) return *b;
  return std::nullopt;
}

const bj::value* member(const bj::object& o, std::string_view key) {
  return o.if_contains(bj::string_view(key.data(), key.size()));
}

const bj::value* member(const bj::value& v, std::string_view key) {
  const auto* o = v.if_object();
  return o ? member(*o, key) : nullptr;
}

const bj::object* getObject(const bj::object& o, std::string_view key) {
  const auto* v = member(o, key);
  return v ? v->if_object() : nullptr;
}

const bj::array* getArray(const bj::object& o, std::string_view key) {
  const auto* v = member(o, key);
  return v ? v->if_array() : nullptr;
}

std::optional<QString> getString(const bj::object& o, std::string_view key) {
  const auto* v = member(o, key);
  return v ? asString(*v) : std::nullopt;
}

std::optional<double> getNumber(const bj::object& o, std::string_view key) {
  const auto* v = member(o, key);
  return v ? asNumber(*v) : std::nullopt;
}

std::optional<std::int64_t> getInt(const bj::object& o, std::string_view key) {
  const auto* v = member(o, key);
  return v ? asInt(*v) : std::nullopt;
}

std::optional<bool> getBool(const bj::object& o, std::string_view key) {
  const auto* v = member(o, key);
  return v ? asBool(*v) : std::nullopt;
}

bj::object* getObjectMut(bj::object& o, std::string_view key) {
  auto* v = o.if_contains(bj::string_view(key.data(), key.size()));
  return v ? v->if_object() : nullptr;
}

bj::array* getArrayMut(bj::object& o, std::string_view key) {
  auto* v = o.if_contains(bj::string_view(key.data(), key.size()));
  return v ? v->if_array() : nullptr;
}

QString stringOr(const bj::object& o, std::string_view key, const QString& fallback) {
  return getString(o, key).value_or(fallback);
}

bool isTrue(const bj::object& o, std::string_view key) { return getBool(o, key).value_or(false); }

const bj::value* at(const bj::array& a, std::size_t i) { return i < a.size() ? &a[i] : nullptr; }

bj::string_view sv(const std::string& s) { return bj::string_view(s.data(), s.size()); }

bj::value fromQ(const QString& s) {
  const QByteArray utf8 = s.toUtf8();
  return bj::string(bj::string_view(utf8.constData(), static_cast<size_t>(utf8.size())));
}

std::string toStd(const QString& s) { return s.toStdString(); }

QString toQ(bj::string_view s) { return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())); }

bj::array fromStringList(const QStringList& list) {
  bj::array a;
  a.reserve(static_cast<size_t>(list.size()));
  for (const auto& s : list) a.push_back(fromQ(s));
  return a;
}

QStringList toStringList(const bj::array& a) {
  QStringList out;
  for (const auto& e : a)
    if (const auto* s = e.if_string()) out << toQ(*s);
  return out;
}

}  // namespace zelmo::json
