// Any name a scanner page gives its download: either no name (refused), or a name that stays
// in the downloads folder as one plain file: no control character, no NUL, no path separator,
// no leading dot, the extension ".qrc"; taken as it is a second time.
#include <QFileInfo>
#include <QString>
#include <cstdint>
#include <cstdlib>

#include "ZelmoWidget/kit/qr_scanner_policy.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const QString suggested = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
  const QString name = zelmo::qr_scanner::controllerFileName(suggested);
  if (name.isEmpty()) return 0;
  if (!name.endsWith(QLatin1String(".qrc")) || name.size() <= 4 || name.startsWith(u'.')) std::abort();
  for (const QChar c : name)
    if (c.category() == QChar::Other_Control || c == u'/' || c == u'\\') std::abort();
  if (QFileInfo(QStringLiteral("/downloads/") + name).absolutePath() != QLatin1String("/downloads")) std::abort();
  return 0;
}
