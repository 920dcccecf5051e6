#include "ZelmoLib/link/link_config.h"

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

LinkConfig& LinkConfig::current() {
  static LinkConfig config = fromEnvironment();
  return config;
}

}  // namespace zelmo
