#include "ZelmoLib/controller_text.h"

#include <boost/json.hpp>

namespace zelmo {

namespace bj = boost::json;

bool isHiddenFormat(char32_t c) {
  if (c < 0x20) return c != '\t' && c != '\n' && c != '\r';  // C0 controls but the white space of text
  if (c < 0x7F) return false;
  if (c <= 0x9F) return true;  // DEL and the C1 controls
  if (c > 0x10FFFF) return false;
  // Every default-ignorable code point (drawn as nothing where it is not understood), and the
  // format characters besides.
  return c == 0x034F                                    // combining grapheme joiner
         || c == 0x115F || c == 0x1160                  // Hangul choseong and jungseong fillers
         || c == 0x17B4 || c == 0x17B5                  // Khmer inherent vowels
         || (c >= 0x180B && c <= 0x180F)                // Mongolian variation selectors and vowel separator
         || c == 0x3164 || c == 0xFFA0                  // Hangul filler, halfwidth Hangul filler
         || (c >= 0x2060 && c <= 0x206F)                // word joiner, invisible operators, the unassigned among them
         || (c >= 0xFE00 && c <= 0xFE0F)                // variation selectors
         || (c >= 0xFFF0 && c <= 0xFFF8)                // unassigned, reserved as ignorable
         || (c >= 0xE0000 && c <= 0xE0FFF)              // tags, variation selectors supplement, reserved
         || QChar::category(c) == QChar::Other_Format;  // soft hyphen, marks, joiners, overrides, tags, ...
}

QString withoutHiddenFormat(const QString& text) {
  QString out;
  bool changed = false;
  for (qsizetype i = 0; i < text.size(); ++i) {
    char32_t c = text[i].unicode();
    qsizetype width = 1;
    if (text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
      c = QChar::surrogateToUcs4(text[i], text[i + 1]);
      width = 2;
    }
    if (isHiddenFormat(c)) {
      if (!changed) out = text.left(i);
      changed = true;
    } else if (changed) {
      out.append(text.mid(i, width));
    }
    i += width - 1;
  }
  return changed ? out : text;
}

namespace {

// The UTF-8 sequence at `s[i]` and its code point; width 1 for a stray byte.
char32_t decodeAt(std::string_view s, std::size_t i, std::size_t& width) {
  const auto b = static_cast<unsigned char>(s[i]);
  width = b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : b >= 0xC0 ? 2 : 1;
  if (i + width > s.size()) {
    width = 1;
    return b;
  }
  char32_t c = width == 1 ? b : width == 2 ? (b & 0x1F) : width == 3 ? (b & 0x0F) : (b & 0x07);
  for (std::size_t k = 1; k < width; ++k) c = (c << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3F);
  return c;
}

bool stripString(bj::string& text) {
  const std::string_view s(text.data(), text.size());
  // Plain printable ASCII, the bulk of every frame, is passed over without decoding.
  std::size_t first = 0;
  while (first < s.size()) {
    const auto b = static_cast<unsigned char>(s[first]);
    std::size_t w = 1;
    if ((b < 0x20 || b >= 0x7F) && isHiddenFormat(decodeAt(s, first, w))) break;
    first += w;
  }
  if (first == s.size()) return false;
  std::string out(s.substr(0, first));
  for (std::size_t i = first; i < s.size();) {
    std::size_t w = 1;
    const char32_t c = decodeAt(s, i, w);
    if (!isHiddenFormat(c)) out.append(s.substr(i, w));
    i += w;
  }
  text = out;
  return true;
}

}  // namespace

bool stripHiddenFormat(bj::value& value) {
  bool changed = false;
  if (auto* s = value.if_string()) {
    changed = stripString(*s);
  } else if (auto* a = value.if_array()) {
    for (auto& v : *a) changed = stripHiddenFormat(v) || changed;
  } else if (auto* o = value.if_object()) {
    for (auto& member : *o) changed = stripHiddenFormat(member.value()) || changed;
  }
  return changed;
}

QString oneLinePeerText(QStringView text, qsizetype max) {
  QString out;
  const qsizetype shown = std::min(text.size(), max);
  out.reserve(shown + 8);
  for (qsizetype i = 0; i < shown; ++i) {
    const QChar ch = text[i];
    char32_t c = ch.unicode();
    if (ch.isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
      c = QChar::surrogateToUcs4(ch, text[i + 1]);
      if (!isHiddenFormat(c)) {
        out.append(ch);
        out.append(text[i + 1]);
        ++i;
        continue;
      }
      ++i;
    }
    if (c == '\n') {
      out += QStringLiteral("\\n");
    } else if (c == '\r') {
      out += QStringLiteral("\\r");
    } else if (c == '\t') {
      out += QStringLiteral("\\t");
    } else if (c == '"' || c == '\\') {
      out += QLatin1Char('\\');
      out += QChar(static_cast<char16_t>(c));
    } else if (c < 0x20 || c == 0x7F || (c >= 0x80 && c < 0xA0) || c == 0x2028 || c == 0x2029 || isHiddenFormat(c) ||
               QChar::isSurrogate(c)) {
      out += QStringLiteral("\\u{%1}").arg(static_cast<uint>(c), 0, 16);
    } else {
      out += QChar(static_cast<char16_t>(c));
    }
  }
  if (shown < text.size()) out += QStringLiteral("...");
  return out;
}

QString quotedPeerText(QStringView text, qsizetype max) {
  return QLatin1Char('"') + oneLinePeerText(text, max) + QLatin1Char('"');
}

}  // namespace zelmo
