#pragma once
// Text from a controller, as the application shows, names, prints and logs it. Characters
// that change the order of the text around them or that are not seen at all (direction
// overrides and isolates, zero-width characters, soft hyphens, byte-order marks, tag
// characters, variation selectors, every other default-ignorable or format character, the
// Hangul fillers, control characters) could make "ad<zero width space>min" read as "admin"
// or turn a name around: they are removed
// from everything a controller sends before anything else reads it. Tab, line feed and
// carriage return stay: they are the white space of a multi-line text.
#include <QString>
#include <QStringView>
#include <boost/json/fwd.hpp>

#include "app_export.h"

namespace zelmo {

// Whether the code point is one of the invisible, order-changing or control characters above.
ZELMO_CORE_EXPORT bool isHiddenFormat(char32_t c);
// The text without them.
ZELMO_CORE_EXPORT QString withoutHiddenFormat(const QString& text);
// Every text value inside `value` (object keys, which are identifiers, stay as they are),
// without them; false when nothing had to change.
ZELMO_CORE_EXPORT bool stripHiddenFormat(boost::json::value& value);

// A peer's text as a log line shows it: in double quotes, on one line (line breaks, other
// control characters, the characters above, quotes and backslashes as escapes), at most
// `max` characters of it followed by "..." when cut.
ZELMO_CORE_EXPORT QString quotedPeerText(QStringView text, qsizetype max = 64);
// The same without the quotes, for a longer piece (a frame's start in a debug line).
ZELMO_CORE_EXPORT QString oneLinePeerText(QStringView text, qsizetype max);

}  // namespace zelmo
