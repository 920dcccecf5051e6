/*
 * Reads the font files from the program's resources and hands their bytes to Qt's font database,
 * in one pass per process whose outcome later callers get back.
 */
#include "ZelmoLib/billing/pdf_fonts.h"

#include <QFile>
#include <QFontDatabase>
#include <QResource>
#include <mutex>

#include "ZelmoLib/logging.h"

namespace zelmo::billing {

QStringList documentFontFiles() {
  return {QStringLiteral(":/assets/fonts/ZelmoSans-Regular.ttf"),
          QStringLiteral(":/assets/fonts/ZelmoSans-Bold.ttf"),
          QStringLiteral(":/assets/fonts/ZelmoSansThai-Regular.ttf"),
          QStringLiteral(":/assets/fonts/ZelmoSansThai-Bold.ttf"),
          QStringLiteral(":/assets/fonts/ZelmoSansCJK-Regular.ttc"),
          QStringLiteral(":/assets/fonts/ZelmoSansCJK-Bold.ttc")};
}

namespace {

// The font's bytes: the mapped resource itself when it is stored uncompressed (the CJK
// collection is large), else a copy.
QByteArray fontBytes(const QString& path) {
  const QResource resource(path);
  // `fromRawData` copies nothing: the array points into the resource's own memory. Compressed data
  // must be unpacked first, which `QFile` does below.
  if (resource.isValid() && resource.compressionAlgorithm() == QResource::NoCompression && resource.data())
    return QByteArray::fromRawData(reinterpret_cast<const char*>(resource.data()), qsizetype(resource.size()));
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

}  // namespace

bool registerDocumentFonts() {
  static std::once_flag once;
  static bool all = true;
  // Concurrent callers wait here until the pass ends, so `all` is final when returned; a failed
  // font is not retried.
  std::call_once(once, [] {
    for (const QString& path : documentFontFiles()) {
      const QByteArray bytes = fontBytes(path);
      // A negative id means Qt rejected the data; the loop still registers the remaining fonts.
      if (bytes.isEmpty() || QFontDatabase::addApplicationFontFromData(bytes) < 0) {
        qCWarning(lcUi) << "document font not registered:" << path;
        all = false;
      }
    }
  });
  return all;
}

}  // namespace zelmo::billing
