#pragma once
// The frame [tag, route, message] as it travels between the application and a controller:
// decoding a received text, and the form in which frames reach the debug console.
#include <QString>
#include <boost/json.hpp>
#include <optional>
#include <string>
#include <string_view>

#include "app_export.h"

namespace zelmo::frame {

// A received text as a frame: a JSON array of exactly three elements whose element 2 is an
// array beginning with a text (the command or event word). Empty for anything else.
ZELMO_LINK_EXPORT std::optional<boost::json::array> decode(std::string_view text);
ZELMO_LINK_EXPORT std::optional<boost::json::array> decode(const QString& text);

// The wire text of ["enc", null, [word, "<hex>", ...]] on either side of the payload's
// digits, appended to `out`: the head up to and with the opening quote of the payload text,
// the tail from its closing quote on. The frame is written by our JSON writer around where
// the digits go, which JSON takes as they are: a megabyte of cipher text is neither scanned
// for escapes nor copied more than once.
ZELMO_LINK_EXPORT void appendEncryptedHead(std::string& out, const boost::json::array& message);
ZELMO_LINK_EXPORT void appendEncryptedTail(std::string& out, const boost::json::array& message);

// The word of a frame's message, and its payload (element 1 of the message, or null).
ZELMO_LINK_EXPORT std::string_view word(const boost::json::array& frame);
ZELMO_LINK_EXPORT const boost::json::value* payload(const boost::json::array& frame);

// What a log line may show of a frame: the word, followed by the start of `text` unless
// the text carries a password or a key, in which case the word alone.
ZELMO_LINK_EXPORT QString logText(std::string_view word, std::string_view text);

}  // namespace zelmo::frame
