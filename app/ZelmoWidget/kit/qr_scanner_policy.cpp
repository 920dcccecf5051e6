#include "ZelmoWidget/kit/qr_scanner_policy.h"

#include <QFileInfo>
#include <QHostAddress>
#include <optional>

namespace zelmo::qr_scanner {

namespace {

bool isLoopbackHost(const QString& host) {
  if (host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0) return true;
  const QHostAddress a(host);
  return !a.isNull() && a.isLoopback();
}

bool sameOrigin(const QUrl& a, const QUrl& b) {
  const int defA = a.scheme() == QLatin1String("https") ? 443 : 80;
  const int defB = b.scheme() == QLatin1String("https") ? 443 : 80;
  return a.scheme() == b.scheme() && a.host().compare(b.host(), Qt::CaseInsensitive) == 0 &&
         a.port(defA) == b.port(defB);
}

// The path of `url` as a server reads it: escapes decoded, "." and ".." resolved; none when
// it still holds an escape after decoding (an escaped escape), a backslash or a control
// character, which servers read in more than one way.
std::optional<QString> plainPath(const QUrl& url) {
  const QString decoded = url.path(QUrl::FullyDecoded);
  QStringList out;
  const QStringList parts = decoded.split(QLatin1Char('/'));
  for (qsizetype i = 0; i < parts.size(); ++i) {
    const QString& part = parts[i];
    for (const QChar c : part)
      if (c == u'%' || c == u'\\' || c.category() == QChar::Other_Control) return std::nullopt;
    const bool last = i + 1 == parts.size();
    if (part == QLatin1String(".")) {
      if (last) out << QString();
    } else if (part == QLatin1String("..")) {
      if (out.size() > 1) out.removeLast();
      if (last) out << QString();
    } else {
      out << part;
    }
  }
  return out.join(QLatin1Char('/'));
}

}  // namespace

QUrl normalisedScanner(const QString& text) {
  QUrl url(text.trimmed(), QUrl::StrictMode);
  if (!url.isValid() || url.host().isEmpty()) return {};
  const bool secure = url.scheme() == QLatin1String("https");
  const bool loopHttp = url.scheme() == QLatin1String("http") && isLoopbackHost(url.host());
  if (!secure && !loopHttp) return {};
  url = url.adjusted(QUrl::RemoveQuery | QUrl::RemoveFragment | QUrl::RemoveUserInfo);
  // The trailing "/" keeps "under it" from matching a longer sibling name.
  if (!url.path().endsWith(QLatin1Char('/'))) url.setPath(url.path() + QLatin1Char('/'));
  return url;
}

bool permits(const QUrl& scanner, const QUrl& pageUrl, const QUrl& origin, BrowserFeature feature) {
  if (feature != BrowserFeature::Camera || !scanner.isValid()) return false;
  if (!sameOrigin(origin, scanner) || !sameOrigin(pageUrl, scanner)) return false;
  const std::optional<QString> path = plainPath(pageUrl);
  return path && path->startsWith(scanner.path(QUrl::FullyDecoded));
}

bool mayNavigate(const QUrl& scanner, const QUrl& target, bool mainFrame) {
  if (!scanner.isValid()) return false;
  if (!mainFrame && target.scheme() == QLatin1String("about")) return true;
  // A blob's address carries the origin that made it.
  const QUrl where = target.scheme() == QLatin1String("blob") ? QUrl(target.path()) : target;
  return where.isValid() && !where.host().isEmpty() && sameOrigin(where, scanner);
}

QString controllerFileName(const QString& suggested) {
  // Decoded, a name says what the file system would make of it.
  const QString name = QUrl::fromPercentEncoding(suggested.toUtf8()).trimmed();
  static const QString kExtension = QStringLiteral(".qrc");
  if (name.size() <= kExtension.size() || !name.endsWith(kExtension) || name.startsWith(QLatin1Char('.'))) return {};
  if (name.toUtf8().size() > kMaxFileNameBytes) return {};
  // A NUL or another control character cuts or hides the name's end; a format character
  // (a direction override, an isolate, a zero-width space) or a line separator shows it as
  // another name; a separator leaves the folder.
  for (const QChar c : name) {
    const QChar::Category category = c.category();
    if (category == QChar::Other_Control || category == QChar::Other_Format || category == QChar::Separator_Line ||
        category == QChar::Separator_Paragraph || c == u'/' || c == u'\\' || c == QChar::ReplacementCharacter)
      return {};
  }
  return name;
}

QString freeFileName(const QDir& folder, const QString& name, const QStringList& taken) {
  // Joined by hand: QDir::filePath takes a name that starts with ':' for a resource path. Any
  // entry counts, a link that leads nowhere too: a download would follow it.
  const auto isFree = [&](const QString& candidate) {
    const QFileInfo entry(folder.path() + QLatin1Char('/') + candidate);
    return !taken.contains(candidate) && !entry.exists() && !entry.isSymLink();
  };
  if (isFree(name)) return name;
  const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
  const QString stem = name.left(dot);
  const QString extension = name.mid(dot);
  for (int n = 2; n <= kMaxFileNameTries; ++n) {
    const QString candidate = QStringLiteral("%1 (%2)%3").arg(stem).arg(n).arg(extension);
    if (isFree(candidate)) return candidate;
  }
  return {};
}

QString DownloadSession::accept(const QString& suggested) {
  if (m_saved >= kMaxSessionFiles) return {};
  const QString name = controllerFileName(suggested);
  const QString saved = name.isEmpty() ? QString() : freeFileName(m_folder, name, m_writing);
  if (saved.isEmpty()) return {};
  ++m_saved;
  m_writing << saved;
  return saved;
}

const char* featureName(BrowserFeature feature) {
  switch (feature) {
    case BrowserFeature::Camera:
      return "camera";
    case BrowserFeature::Microphone:
      return "microphone";
    case BrowserFeature::CameraAndMicrophone:
      return "camera-and-microphone";
    case BrowserFeature::Other:
      break;
  }
  return "other";
}

}  // namespace zelmo::qr_scanner
