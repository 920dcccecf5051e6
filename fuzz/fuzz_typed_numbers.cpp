// Any text typed into a number field, in any of the ten languages (the first byte chooses):
// the reader either takes it as one number, whose point text reads back the same from the
// language's own form, or refuses it, and then the field holds it marked as unread and shows
// it as it was typed. A text that reads two ways names two numbers and takes neither.
#include <QString>
#include <cstdint>
#include <cstdlib>

#include "ZelmoLib/words/screen_number.h"

namespace {

const char* const kLanguages[] = {"EN", "BR", "ES", "VN", "THAI", "BAH", "CH", "TW", "HK", "JP"};

// An optional minus, digits, and optionally a point with digits after it.
bool isPointText(const QString& text) {
  qsizetype i = text.startsWith(u'-') ? 1 : 0;
  const qsizetype from = i;
  while (i < text.size() && text.at(i) >= u'0' && text.at(i) <= u'9') ++i;
  if (i == from) return false;
  if (i == text.size()) return true;
  if (text.at(i) != u'.') return false;
  const qsizetype fraction = ++i;
  while (i < text.size() && text.at(i) >= u'0' && text.at(i) <= u'9') ++i;
  return i == text.size() && i > fraction;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  using zelmo::TypedNumber;
  const QString code = QLatin1String(kLanguages[data[0] % 10]);
  const QString typed = QString::fromUtf8(reinterpret_cast<const char*>(data + 1), qsizetype(size - 1));
  const TypedNumber n = zelmo::readTyped(typed, code);
  const QString held = zelmo::heldNumberText(typed, code);
  switch (n.form) {
    case TypedNumber::Form::Number: {
      if (!isPointText(n.pointText) || held != n.pointText) std::abort();
      const TypedNumber again = zelmo::readTyped(zelmo::screenNumber(n.pointText, code), code);
      if (again.form != TypedNumber::Form::Number || again.pointText != n.pointText) std::abort();
      break;
    }
    case TypedNumber::Form::Empty:
      if (!held.isEmpty()) std::abort();
      break;
    case TypedNumber::Form::TwoReadings:
      if (!isPointText(n.pointText) || !isPointText(n.otherReading) || n.pointText == n.otherReading) std::abort();
      [[fallthrough]];
    default:
      if (!held.startsWith(QChar(zelmo::kUnreadMark)) || zelmo::shownNumberText(held, code) != typed) std::abort();
  }
  return 0;
}
