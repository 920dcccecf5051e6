#include "ZelmoWidget/kit/qr_scanner_policy.h"

#include <QHostAddress>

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
  // Dot segments are resolved so that "/QRscan/../admin/" does not pass as under "/QRscan/".
  const QString path = QUrl(pageUrl).adjusted(QUrl::NormalizePathSegments).path();
  return path.startsWith(scanner.path());
}

bool mayNavigate(const QUrl& scanner, const QUrl& target, bool mainFrame) {
  if (!scanner.isValid()) return false;
  if (!mainFrame && target.scheme() == QLatin1String("about")) return true;
  // A blob's address carries the origin that made it.
  const QUrl where = target.scheme() == QLatin1String("blob") ? QUrl(target.path()) : target;
  return where.isValid() && !where.host().isEmpty() && sameOrigin(where, scanner);
}

QString controllerFileName(const QString& suggested) {
  // Only the last part of a path counts: a download never leaves the folder.
  QString name = suggested;
  name.replace(QLatin1Char('\\'), QLatin1Char('/'));
  name = name.mid(name.lastIndexOf(QLatin1Char('/')) + 1).trimmed();
  static const QString kExtension = QStringLiteral(".qrc");
  if (name.size() <= kExtension.size() || !name.endsWith(kExtension) || name.startsWith(QLatin1Char('.'))) return {};
  return name;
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
