#pragma once
// Where the links and the discovery talk to: the controller port, the discovery ports and
// addresses, and the certificates trusted for the relay. One process-wide value that tests
// point at their own loopback addresses before they build links or searches, and that the
// demo run points at the simulator through the environment.
#include <QHostAddress>
#include <QList>
#include <QSslCertificate>
#include <QString>

#include "app_export.h"

namespace zelmo {

struct ZELMO_LINK_EXPORT LinkConfig {
  // The controller's websocket port.
  quint16 controllerPort = 52001;
  // Discovery requests leave from and go to this port.
  quint16 discoveryRequestPort = 52000;
  // Discovery answers arrive on this port.
  quint16 discoveryAnswerPort = 52001;
  // Where the discovery request goes; empty: the broadcast address of the active interface.
  QString broadcastTarget;
  // The local address both discovery sockets bind to.
  QHostAddress discoveryAddress{QHostAddress::AnyIPv4};
  // Certificate authorities trusted for the relay in addition to the system's own.
  QList<QSslCertificate> relayCaCertificates;
  // The largest message (and frame) a link takes from its peer; a larger one closes the
  // link. The largest reply a site sends is a layout background in base64, which the local
  // link doubles again as hexadecimal cipher text. The demo site's largest reply is 12 KB
  // (24 KB on the local link); a background of 2000 by 2000 pixels that does not compress
  // (12 MB of PNG) comes to 16 MB of base64 and 32 MiB on the local link: twice that is
  // taken.
  quint64 maxIncomingMessage = 64ull * 1024 * 1024;
  // The largest message (and frame) the local link takes before its key is set. Until then
  // the controller sends only its key-exchange reply: a MAC address, model, version, name,
  // relay address and a common key sealed for an RSA key of up to 4096 bits (684 characters
  // of base64), well under 2 KB. A peer that sends more before the key is set is not a
  // controller answering the exchange, and is not given 64 MiB of memory to fill.
  quint64 maxKeyExchangeMessage = 64ull * 1024;

  // The process-wide value. It starts from the defaults above and the environment:
  // ZELMO_DISCOVERY_ADDRESS sends the discovery search to that address instead of the
  // broadcast address; for a loopback address the discovery sockets bind to loopback too,
  // so that the search never leaves the machine.
  static LinkConfig& current();
  // The defaults with the environment applied (what `current` starts from).
  static LinkConfig fromEnvironment();
};

// A controller's address as the links use it: IPv4 in dotted decimal form, four numbers of
// 0 to 255 without leading zeros ("192.168.1.20"). Host names, ports, paths and the short
// and octal forms that some parsers take are refused.
ZELMO_LINK_EXPORT bool isIpv4Address(const QString& text);

// A relay address as the links use it: wss:// with a host and no user information. The
// login travels in clear inside the relay's connection, so nothing but TLS will do.
ZELMO_LINK_EXPORT bool isRelayAddress(const QString& text);

}  // namespace zelmo
