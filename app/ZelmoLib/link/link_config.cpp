#include "ZelmoLib/link/link_config.h"

#include <QUrl>

#include "ZelmoLib/logging.h"

namespace zelmo {

LinkConfig LinkConfig::fromEnvironment() {
  LinkConfig config;
  const QString target = qEnvironmentVariable("ZELMO_DISCOVERY_ADDRESS").trimmed();
  if (target.isEmpty()) return config;
  QHostAddress address;
  if (!address.setAddress(target) || address.protocol() != QAbstractSocket::IPv4Protocol) {
    qCWarning(lcFind) << "ZELMO_DISCOVERY_ADDRESS is not an IPv4 address, ignored:" << target;
    return config;
  }
  config.broadcastTarget = address.toString();
  if (address.isLoopback()) config.discoveryAddress = QHostAddress::LocalHost;
  return config;
}

bool isIpv4Address(const QString& text) {
  const auto parts = QStringView(text).split(u'.');
  if (parts.size() != 4) return false;
  for (const auto part : parts) {
    if (part.isEmpty() || part.size() > 3 || (part.size() > 1 && part.front() == u'0')) return false;
    int value = 0;
    for (const QChar c : part) {
      if (c < u'0' || c > u'9') return false;
      value = value * 10 + (c.unicode() - u'0');
    }
    if (value > 255) return false;
  }
  return true;
}

bool isRelayAddress(const QString& text) {
  const QUrl url(text, QUrl::StrictMode);
  // A user name or password in the address ("wss://name:secret@host/", even an empty
  // "wss://@host/") is refused: it would travel to the relay, and be kept and shown with it.
  return url.isValid() && url.scheme() == QLatin1String("wss") && !url.host().isEmpty() &&
         !url.authority(QUrl::FullyEncoded).contains(QLatin1Char('@'));
}

LinkConfig& LinkConfig::current() {
  static LinkConfig config = fromEnvironment();
  return config;
}

}  // namespace zelmo
