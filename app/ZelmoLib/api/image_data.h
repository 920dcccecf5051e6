#pragma once
// Images come from the controller as base64 text, with or without a data-URL prefix
// ("data:image/png;base64,"). Text that is not clean base64 is not an image.
#include <QByteArray>
#include <boost/json.hpp>
#include <optional>

#include "app_export.h"

namespace zelmo {

// The image bytes of a "load_image" reply's data; none when it is not a text, carries no
// bytes or is not base64.
ZELMO_MODEL_EXPORT std::optional<QByteArray> decodeImageData(const boost::json::value& data);

}  // namespace zelmo
