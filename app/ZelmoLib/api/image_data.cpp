/*
 * Turns a JSON text into image bytes, first cutting off a data-URL prefix if there is one.
 */
#include "ZelmoLib/api/image_data.h"

namespace zelmo {

std::optional<QByteArray> decodeImageData(const boost::json::value& data) {
  const auto* s = data.if_string();
  if (!s) return std::nullopt;
  QByteArray text(s->data(), static_cast<qsizetype>(s->size()));
  if (text.startsWith("data:")) {
    const qsizetype comma = text.indexOf(',');
    // The prefix must end in ";base64" right before the first comma; other data URLs carry their
    // content in another encoding.
    if (comma < 0 || !text.left(comma).endsWith(";base64")) return std::nullopt;
    text = text.mid(comma + 1);
  }
  auto decoded = QByteArray::fromBase64Encoding(text, QByteArray::AbortOnBase64DecodingErrors);
  if (!decoded || decoded.decoded.isEmpty()) return std::nullopt;
  return std::move(decoded.decoded);
}

}  // namespace zelmo
