#include "ZelmoLib/json_util.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>
#include <utility>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "ZelmoLib/logging.h"
#include "ZelmoLib/words/number_text.h"

namespace zelmo::json {

std::optional<bj::value> parse(std::string_view text) {
  boost::system::error_code ec;
  bj::parse_options options;
  options.max_depth = kMaxDepth;
  bj::value v = bj::parse(bj::string_view(text.data(), text.size()), ec, {}, options);
  if (ec == bj::error::too_deep) {
    // Not an absent value: a text that could not be read.
    qCWarning(lcApi) << "JSON text not read: nested deeper than" << kMaxDepth << "levels";
    return std::nullopt;
  }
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

// Memory for the writer's text, from malloc so that it grows without being filled first.
struct Block {
  char* data = nullptr;
  std::size_t capacity = 0;
};

// The largest block a thread keeps for its next text: room for a megabyte payload.
constexpr std::size_t kKeptCapacity = std::size_t{4} << 20;

// The block each thread keeps between texts. A text holds it while it lives, so that a text
// written meanwhile on the same thread (the frame around a payload) gets a block of its own.
struct SpareBlock {
  Block block;
  ~SpareBlock();
};
thread_local SpareBlock t_spare;
// Trivially destructible, so it can be read until the thread ends: set once t_spare is gone.
thread_local bool t_spareGone = false;

SpareBlock::~SpareBlock() {
  std::free(block.data);
  block = {};
  t_spareGone = true;
}

Block takeSpare() {
  if (t_spareGone) return {};
  return std::exchange(t_spare.block, Block{});
}

void keepSpare(Block b) {
  if (!t_spareGone && !t_spare.block.data && b.capacity <= kKeptCapacity) {
    t_spare.block = b;
    return;
  }
  std::free(b.data);
}

// The characters a JSON text escapes: quote, backslash and the controls below 0x20.
constexpr std::array<bool, 256> makeEscapeTable() {
  std::array<bool, 256> t{};
  for (int c = 0; c < 0x20; ++c) t[static_cast<std::size_t>(c)] = true;
  t['"'] = true;
  t['\\'] = true;
  return t;
}
constexpr auto kEscape = makeEscapeTable();

// Whether any byte of a word is a quote, a backslash or below 0x20 (exact, not only likely).
template <class Word>
bool wordNeedsEscape(Word x) {
  constexpr Word ones = static_cast<Word>(0x0101010101010101u);
  constexpr Word highs = static_cast<Word>(0x8080808080808080u);
  const auto below = [](Word w, Word n) { return static_cast<Word>((w - ones * n) & ~w & highs); };
  return (below(x ^ (ones * '"'), 1) | below(x ^ (ones * '\\'), 1) | below(x, 0x20)) != 0;
}

template <class Word>
Word load(const char* s) {
  Word x;
  std::memcpy(&x, s, sizeof x);
  return x;
}

template <class Word>
void store(char* o, Word x) {
  std::memcpy(o, &x, sizeof x);
}

#if defined(__SSE2__)
bool blockNeedsEscape(const char* s) {
  const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s));
  const __m128i control = _mm_set1_epi8(0x1F);
  // Unsigned: min(x, 0x1F) == x exactly for the bytes up to 0x1F.
  const __m128i hits =
      _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(x, _mm_set1_epi8('"')), _mm_cmpeq_epi8(x, _mm_set1_epi8('\\'))),
                   _mm_cmpeq_epi8(_mm_min_epu8(x, control), x));
  return _mm_movemask_epi8(hits) != 0;
}
#endif

// Whether a long text holds any character to escape. Reads only within the text: the
// last block of the scan overlaps the one before it instead of reaching past the end.
bool needsEscape(const char* s, std::size_t n) {
  std::size_t i = 0;
#if defined(__SSE2__)
  for (; i + 16 <= n; i += 16)
    if (blockNeedsEscape(s + i)) return true;
  return i < n && blockNeedsEscape(s + n - 16);
#else
  for (; i + 8 <= n; i += 8)
    if (wordNeedsEscape(load<std::uint64_t>(s + i))) return true;
  return i < n && wordNeedsEscape(load<std::uint64_t>(s + n - 8));
#endif
}

// Copies a text to `o` when it holds nothing to escape; false otherwise, with `o` partly
// written. Texts of 4 to 16 characters, nearly all keys and values, go through two
// overlapping words read within the text.
bool copyPlain(char* o, const char* s, std::size_t n) {
  if (n >= 8 && n <= 16) {
    const auto head = load<std::uint64_t>(s);
    const auto tail = load<std::uint64_t>(s + n - 8);
    if (wordNeedsEscape(head) || wordNeedsEscape(tail)) return false;
    store(o, head);
    store(o + n - 8, tail);
    return true;
  }
  if (n >= 4 && n < 8) {
    const auto head = load<std::uint32_t>(s);
    const auto tail = load<std::uint32_t>(s + n - 4);
    if (wordNeedsEscape(head) || wordNeedsEscape(tail)) return false;
    store(o, head);
    store(o + n - 4, tail);
    return true;
  }
  if (n < 4) {
    bool any = false;
    for (std::size_t i = 0; i < n; ++i) {
      any |= kEscape[static_cast<unsigned char>(s[i])];
      o[i] = s[i];
    }
    return !any;
  }
  if (needsEscape(s, n)) return false;
  std::memcpy(o, s, n);
  return true;
}

// Writes into a block with plain stores, making room before each piece.
class Writer {
 public:
  explicit Writer(Block b) : m_begin(b.data), m_p(b.data), m_end(b.data + b.capacity) {}
  ~Writer() { std::free(m_begin); }
  Writer(const Writer&) = delete;
  Writer& operator=(const Writer&) = delete;

  void value(const bj::value& v);
  std::size_t size() const { return static_cast<std::size_t>(m_p - m_begin); }
  bool tooDeep() const { return m_tooDeep; }
  // The block with the text; the writer gives it up.
  Block release() {
    const Block b{m_begin, static_cast<std::size_t>(m_end - m_begin)};
    m_begin = m_p = m_end = nullptr;
    return b;
  }

 private:
  char* room(std::size_t n) {
    if (static_cast<std::size_t>(m_end - m_p) < n) grow(n);
    return m_p;
  }
  void grow(std::size_t n);
  void put(char c) {
    *room(1) = c;
    ++m_p;
  }
  void put(const char* s, std::size_t n) {
    std::memcpy(room(n), s, n);
    m_p += n;
  }
  template <class Int>
  void integer(Int v) {
    char* o = room(24);
    m_p = std::to_chars(o, o + 24, v).ptr;
  }
  void text(bj::string_view s);
  void escapedText(const char* s, std::size_t n);

  char* m_begin;
  char* m_p;
  char* m_end;
  std::size_t m_depth = 0;
  bool m_tooDeep = false;
};

void Writer::grow(std::size_t n) {
  const std::size_t used = size();
  const std::size_t capacity = std::max({2 * static_cast<std::size_t>(m_end - m_begin), used + n, std::size_t{1024}});
  auto* data = static_cast<char*>(std::realloc(m_begin, capacity));
  if (!data) throw std::bad_alloc();
  m_begin = data;
  m_p = data + used;
  m_end = data + capacity;
}

// A text in quotes; runs without anything to escape, which are nearly all, are copied whole.
void Writer::text(bj::string_view s) {
  const std::size_t n = s.size();
  char* o = room(n + 2);
  *o++ = '"';
  if (!copyPlain(o, s.data(), n)) {
    m_p = o;
    escapedText(s.data(), n);
    return;
  }
  o[n] = '"';
  m_p = o + n + 1;
}

// Only quotes, backslashes and control characters are escaped; ends with the closing quote.
void Writer::escapedText(const char* s, std::size_t n) {
  static constexpr char hex[] = "0123456789abcdef";
  char* o = room(6 * n + 1);
  for (const char* const end = s + n; s != end; ++s) {
    const auto c = static_cast<unsigned char>(*s);
    if (!kEscape[c]) {
      *o++ = *s;
      continue;
    }
    *o++ = '\\';
    switch (c) {
      case '"':
        *o++ = '"';
        break;
      case '\\':
        *o++ = '\\';
        break;
      case '\b':
        *o++ = 'b';
        break;
      case '\f':
        *o++ = 'f';
        break;
      case '\n':
        *o++ = 'n';
        break;
      case '\r':
        *o++ = 'r';
        break;
      case '\t':
        *o++ = 't';
        break;
      default: {
        const char esc[5] = {'u', '0', '0', hex[c >> 4], hex[c & 0xF]};
        std::memcpy(o, esc, 5);
        o += 5;
      }
    }
  }
  *o++ = '"';
  m_p = o;
}

// Asks for the memory of the next member while this one is written: keys, texts and
// nested objects each live in an allocation of their own.
void prefetch(const bj::key_value_pair& kv) {
  __builtin_prefetch(kv.key().data());
  const bj::value& v = kv.value();
  if (const auto* s = v.if_string())
    __builtin_prefetch(s->data());
  else if (const auto* o = v.if_object())
    __builtin_prefetch(o->begin());
  else if (const auto* a = v.if_array())
    __builtin_prefetch(a->data());
}

void Writer::value(const bj::value& v) {
  switch (v.kind()) {
    case bj::kind::null:
      put("null", 4);
      break;
    case bj::kind::bool_:
      v.get_bool() ? put("true", 4) : put("false", 5);
      break;
    case bj::kind::int64:
      integer(v.get_int64());
      break;
    case bj::kind::uint64:
      integer(v.get_uint64());
      break;
    case bj::kind::double_: {
      char* o = room(kDoubleTextRoom);
      m_p = writeDoubleText(o, v.get_double());
      break;
    }
    case bj::kind::string:
      text(v.get_string());
      break;
    default:
      break;
  }
  if (!v.is_array() && !v.is_object()) return;
  // Nested no deeper than a reader takes; beyond that nothing more is written.
  if (m_tooDeep || m_depth >= kMaxDepth) {
    m_tooDeep = true;
    return;
  }
  ++m_depth;
  switch (v.kind()) {
    case bj::kind::array: {
      const auto& a = v.get_array();
      put('[');
      for (std::size_t i = 0; i < a.size(); ++i) {
        if (i != 0) put(',');
        value(a[i]);
      }
      put(']');
      break;
    }
    case bj::kind::object: {
      const auto& o = v.get_object();
      put('{');
      const auto* const begin = o.begin();
      const auto* const end = o.end();
      for (const auto* kv = begin; kv != end; ++kv) {
        if (kv + 1 != end) prefetch(kv[1]);
        if (kv != begin) put(',');
        text(kv->key());
        put(':');
        value(kv->value());
      }
      put('}');
      break;
    }
    default:
      break;
  }
  --m_depth;
}

}  // namespace

ScratchText::ScratchText(const bj::value& v) {
  Writer w(takeSpare());
  w.value(v);
  m_ok = !w.tooDeep();
  m_size = m_ok ? w.size() : 0;
  if (!m_ok) qCWarning(lcApi) << "JSON value not written: nested deeper than" << kMaxDepth << "levels";
  const Block b = w.release();
  m_data = b.data;
  m_capacity = b.capacity;
}

ScratchText::~ScratchText() { keepSpare(Block{m_data, m_capacity}); }

std::string write(const bj::value& v) {
  const ScratchText text(v);
  return std::string(text.view());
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
    case bj::kind::int64:
      return static_cast<double>(v.get_int64());
    case bj::kind::uint64:
      return static_cast<double>(v.get_uint64());
    case bj::kind::double_:
      return v.get_double();
    default:
      return std::nullopt;
  }
}

std::optional<std::int64_t> asInt(const bj::value& v) {
  switch (v.kind()) {
    case bj::kind::int64:
      return v.get_int64();
    case bj::kind::uint64:
      if (v.get_uint64() > static_cast<std::uint64_t>(INT64_MAX)) return std::nullopt;
      return static_cast<std::int64_t>(v.get_uint64());
    case bj::kind::double_: {
      const double d = v.get_double();
      // Range check before the cast: converting an out-of-range double is undefined.
      if (!std::isfinite(d) || d != std::trunc(d) || d < -9.2e18 || d > 9.2e18) return std::nullopt;
      return static_cast<std::int64_t>(d);
    }
    default:
      return std::nullopt;
  }
}

std::optional<bool> asBool(const bj::value& v) {
  if (const auto* b = v.if_bool()) return *b;
  return std::nullopt;
}

const bj::value* member(const bj::object& o, std::string_view key) {
  return o.if_contains(bj::string_view(key.data(), key.size()));
}

bj::value memberOrNull(const bj::object& o, std::string_view key) {
  const auto* v = member(o, key);
  return v ? *v : bj::value(nullptr);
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
