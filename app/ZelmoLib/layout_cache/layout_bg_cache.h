#pragma once
// The cached background images of the layout screens. The login (and the entry into a
// site) runs `getBgImage`, which fetches each screen's background from the controller and
// keeps its bytes under the key "app://images/<MAC>-<layout id>"; the layout viewer only
// reads them back with `background`.
//
// The persistent cache is one file per key in "<cache folder>/layout_images", named by the
// SHA-256 of the key, so no text from the controller ever becomes part of a path. Decoded
// images are kept in memory under the same key; storing new bytes evicts the decoded copy.
#include <QByteArray>
#include <QImage>
#include <QString>
#include <boost/json.hpp>
#include <optional>

#include <qcoro/qcorotask.h>

#include "app_export.h"

namespace zelmo {

class ZelmoController;

class ZELMO_MODEL_EXPORT LayoutBgCache {
 public:
  static constexpr const char* kVersionFile = "layout_bg_version.json";

  // "app://images/" + MAC address + "-" + layout identifier.
  static QString cacheKey(const QString& mac, const QString& layoutId);
  // The file that holds the bytes of `key`.
  static QString filePath(const QString& key);
  static QString versionFilePath();

  // Persistent cache.
  static std::optional<QByteArray> bytes(const QString& key);
  // Writes the bytes whole (a reader never sees half a file); false on a write error.
  static bool store(const QString& key, const QByteArray& bytes);
  static void remove(const QString& key);
  // The decoded image of `key`, from memory or from the persistent cache; a null image
  // when there is none or it does not decode.
  static QImage background(const QString& key);
  // The decoded copy of `key` when one is kept in memory, without reading the file.
  static std::optional<QImage> cached(const QString& key);
  // Reads and decodes the image file at `path` (no shared state: safe on a worker thread).
  static QImage decodeFile(const QString& path);
  // Keeps a copy decoded elsewhere, as `background` keeps its own.
  static void remember(const QString& key, const QImage& image);
  static void evict(const QString& key);
  // True once in a run, the first time it is asked after the cache folder could not be written
  // (a file where the folder should be, no rights): floor plans then show no backgrounds, which
  // the user is told once.
  static bool takeWriteFailure();
  // The cache folder, as that notice names it.
  static QString folder();

  // The background pass over a layout map (layout id -> layout document) for the
  // controller. Answers true in every case; a background that cannot be fetched or decoded
  // leaves the cached one as it was.
  static QCoro::Task<bool> getBgImage(ZelmoController* controller, boost::json::object layouts);

  // The image bytes of a fetched data-URL text: the PNG or JPEG prefix removed, strict
  // base64; none unless the bytes decode as an image.
  static std::optional<QByteArray> imageBytes(QString text);
};

}  // namespace zelmo
