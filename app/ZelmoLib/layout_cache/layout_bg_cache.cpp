/*
 * Keeps layout backgrounds in two layers: files in the cache folder and decoded images in a memory
 * cache, both looked up by the same key. `getBgImage` fills the files, passing fetched text
 * through `imageBytes` before it touches what is stored. `background` reads the other way, from
 * memory first, then from the file, and keeps what it decoded. File writes go through
 * `writeWhole`, whose failure sets a process-wide flag that `takeWriteFailure` reports. The two
 * layers are not tied together: whoever changes a file must also drop the decoded copy.
 */
#include "ZelmoLib/layout_cache/layout_bg_cache.h"

#include <QBuffer>
#include <QCache>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QImageReader>
#include <QPointer>
#include <QTemporaryFile>
#include <filesystem>

#include "ZelmoLib/commands/document_commands.h"
#include "ZelmoLib/connection/zelmo_controller.h"
#include "ZelmoLib/json_util.h"
#include "ZelmoLib/logging.h"
#include "ZelmoLib/settings/app_paths.h"

namespace zelmo {

namespace bj = boost::json;

namespace {

// Decoded backgrounds, at most this many bytes of pixels.
QCache<QString, QImage>& decoded() {
  // The cost of an entry is its size in bytes, so the limit is 67,108,864 bytes. An image of 4096
  // x 4096 pixels at 4 bytes each just fits; one of 5000 x 4000 (80,000,000 bytes) is over the
  // limit and QCache deletes it during the insert. There is no lock here, so the functions that
  // use this cache belong on one thread.
  static QCache<QString, QImage> cache(64 * 1024 * 1024);
  return cache;
}

QString imagesDir() { return QDir(paths::cacheDir()).filePath(QStringLiteral("layout_images")); }

// Set when a write into the cache folder failed; cleared once the user has been told.
bool& writeFailed() {
  static bool failed = false;
  return failed;
}
bool& told() {
  static bool once = false;
  return once;
}

// Writes a new file beside `path` and renames it over `path`. The rename replaces the folder
// entry itself: a link put in the cache folder is replaced, and what it points to is left
// alone (QSaveFile writes through a link to its target).
bool writeWhole(const QString& path, const QByteArray& data) {
  const QString dir = QFileInfo(path).absolutePath();
  // The temporary file is made in the target's own folder so that the rename stays within one file
  // system, where it can replace the target in one step.
  QTemporaryFile file(QDir(dir).filePath(QStringLiteral("XXXXXX.part")));
  // The order of the conditions matters: the folder must exist before the file can be opened in
  // it, and a short write or a failed flush must stop the rename.
  const bool written = QDir().mkpath(dir) && file.open() && file.write(data) == data.size() && file.flush();
  file.close();
  std::error_code error;
  // The names are passed as UTF-16, so characters outside ASCII do not depend on the narrow
  // encoding of the platform.
  if (written) std::filesystem::rename(file.fileName().toStdU16String(), path.toStdU16String(), error);
  if (!written || error) {
    writeFailed() = true;
    return false;
  }
  // Until here the destructor of `file` deletes the partial file, which cleans up after each
  // failure above. After the rename nothing of ours is left under the temporary name.
  file.setAutoRemove(false);
  return true;
}

// Creates the file with an empty object when it is missing, so a folder that cannot be written is
// noticed even if no background is stored later. An unreadable file or text that is not an object
// counts as no versions.
bj::object readVersions() {
  const QString path = LayoutBgCache::versionFilePath();
  if (!QFile::exists(path) && !writeWhole(path, "{}"))
    qCWarning(lcUi) << "layout backgrounds: the version file cannot be created";
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return {};
  const QByteArray text = file.readAll();
  auto parsed = json::parseObject(std::string_view(text.constData(), size_t(text.size())));
  return parsed ? std::move(*parsed) : bj::object{};
}

void writeVersions(const bj::object& versions) {
  const std::string text = json::write(versions);
  if (!writeWhole(LayoutBgCache::versionFilePath(), QByteArray(text.data(), qsizetype(text.size()))))
    qCWarning(lcUi) << "layout backgrounds: the version file cannot be written";
}

}  // namespace

QString LayoutBgCache::cacheKey(const QString& mac, const QString& layoutId) {
  return QStringLiteral("app://images/") + mac + QLatin1Char('-') + layoutId;
}

// The hash gives a name of 64 hexadecimal digits whatever the key's length or characters, and the
// same key leads to the same file in every run.
QString LayoutBgCache::filePath(const QString& key) {
  const QByteArray hash = QCryptographicHash::hash(key.toUtf8(), QCryptographicHash::Sha256).toHex();
  return QDir(imagesDir()).filePath(QString::fromLatin1(hash));
}

QString LayoutBgCache::versionFilePath() { return QDir(paths::cacheDir()).filePath(QString::fromLatin1(kVersionFile)); }

// Empty only when the file cannot be opened; a file of zero length gives an empty array, which
// `background` then fails to decode.
std::optional<QByteArray> LayoutBgCache::bytes(const QString& key) {
  QFile file(filePath(key));
  if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
  return file.readAll();
}

bool LayoutBgCache::store(const QString& key, const QByteArray& data) { return writeWhole(filePath(key), data); }

// Deletes the file only. A decoded copy would still be answered by `background`, so replacing a
// background also needs `evict`.
void LayoutBgCache::remove(const QString& key) { QFile::remove(filePath(key)); }

void LayoutBgCache::evict(const QString& key) { decoded().remove(key); }

// Asking before any write has failed does not use up the one notice: `told` is set only when a
// failure is really reported, and from then on the answer stays false.
bool LayoutBgCache::takeWriteFailure() {
  if (!writeFailed() || told()) return false;
  told() = true;
  return true;
}

QString LayoutBgCache::folder() { return paths::cacheDir(); }

QImage LayoutBgCache::background(const QString& key) {
  // Returns a copy that shares the pixels by reference count, so the caller's image stays valid
  // after the cache evicts its entry.
  if (QImage* hit = decoded().object(key)) return *hit;
  const auto data = bytes(key);
  if (!data) return {};
  QImage image;
  // Failures are not remembered: a missing or undecodable file is tried again on the next call.
  if (!image.loadFromData(*data)) return {};
  // The cache owns the new QImage and may delete it during the insert if it is too large, so the
  // local `image` is returned and not the cached pointer. The size is capped at INT_MAX before it
  // is narrowed to int, so that it cannot become negative.
  decoded().insert(key, new QImage(image), int(std::min<qsizetype>(image.sizeInBytes(), INT_MAX)));
  return image;
}

std::optional<QImage> LayoutBgCache::cached(const QString& key) {
  if (QImage* hit = decoded().object(key)) return *hit;
  return std::nullopt;
}

QImage LayoutBgCache::decodeFile(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return {};
  QImage image;
  if (!image.loadFromData(file.readAll())) return {};
  return image;
}

void LayoutBgCache::remember(const QString& key, const QImage& image) {
  // A null image is left out, since `cached` would otherwise report a hit that holds no picture.
  if (!image.isNull()) decoded().insert(key, new QImage(image), int(std::min<qsizetype>(image.sizeInBytes(), INT_MAX)));
}

// Text with neither prefix is taken as bare base64.
std::optional<QByteArray> LayoutBgCache::imageBytes(QString text) {
  static const QString png = QStringLiteral("data:image/png;base64,");
  static const QString jpeg = QStringLiteral("data:image/jpeg;base64,");
  if (text.contains(png))
    text.remove(png);
  else if (text.contains(jpeg))
    text.remove(jpeg);
  // Characters outside Latin-1 turn into '?', which is not in the base64 alphabet, so strict
  // decoding refuses them too.
  auto result = QByteArray::fromBase64Encoding(text.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
  if (!result || result.decoded.isEmpty()) return std::nullopt;
  // Only bytes that decode replace a background: a broken image must not lose a good one.
  QBuffer buffer(&result.decoded);
  buffer.open(QIODevice::ReadOnly);
  QImageReader reader(&buffer);
  if (reader.read().isNull()) return std::nullopt;
  return std::move(result.decoded);
}

// `layouts` is taken by value so that it lives in the coroutine: the loop's references into it
// must stay valid across the await.
QCoro::Task<bool> LayoutBgCache::getBgImage(ZelmoController* controller, bj::object layouts) {
  // The controller may be destroyed while a fetch is awaited. The QPointer then turns null, and
  // the check before each fetch skips the remaining layouts.
  QPointer<ZelmoController> ctrl = controller;
  if (!ctrl) co_return true;
  const QString mac = json::stringOr(ctrl->controllerInfo(), "macaddr");
  bj::object versions = readVersions();
  bool missing = false;
  bool sameVersion = false;
  for (const auto& [idView, doc] : layouts) {
    const QString id = json::toQ(idView);
    const QString key = cacheKey(mac, id);
    const std::string member = json::toStd(mac + QLatin1Char('-') + id);
    const bj::value* docVersion = json::member(doc, "version");
    // A layout without a version counts as version null, as does a stored entry without one, so
    // two absent versions compare equal.
    const bj::value version = docVersion ? *docVersion : bj::value(nullptr);
    if (const bj::value* entry = versions.if_contains(member)) {
      const bj::value* stored = json::member(*entry, "version");
      sameVersion = (stored ? *stored : bj::value(nullptr)) == version;
    } else {
      missing = true;
    }
    if (sameVersion && !missing) continue;

    const auto* docObject = doc.if_object();
    const QString name = docObject ? json::stringOr(*docObject, "bgImage") : QString();
    if (name.isEmpty() || !ctrl) continue;
    const Outcome<QString> text = co_await ctrl->documents().loadImage(name);
    if (!text) {
      qCWarning(lcUi) << "layout backgrounds: a background not read:" << text.word();
      continue;
    }
    const auto data = imageBytes(*text);
    if (!data) {
      qCWarning(lcUi) << "layout backgrounds: a background does not decode; the cached one stays";
      continue;
    }
    remove(key);
    // Without this, `background` would go on answering the old picture from memory.
    evict(key);
    if (!store(key, *data)) {
      qCWarning(lcUi) << "layout backgrounds: a background cannot be written";
      continue;
    }
    versions[member] = bj::object{{"version", version}};
    writeVersions(versions);
  }
  writeVersions(bj::object{});
  co_return true;
}

}  // namespace zelmo
