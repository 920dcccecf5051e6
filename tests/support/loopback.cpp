/*
 * Joins a network number taken from the environment with a block and a host number into 127.x.x.x
 * addresses, as text first and as QHostAddress from that text.
 */
#include "support/loopback.h"

#include <QtGlobal>

namespace zelmo::test {

namespace {
int netFrom(const char* name) {
  bool ok = false;
  const int net = qEnvironmentVariableIntValue(name, &ok);
  // Unset, non-numeric and out-of-range values give -1, which sends the search to the next
  // variable; 0 ends it.
  return ok && net >= 0 && net <= 254 ? net : -1;
}
}  // namespace

int loopbackNet() {
  static const int net = [] {
    for (const char* name : {"ZELMO_TEST_NET", "ZELMO_TEST_NET_DEFAULT"})
      if (const int n = netFrom(name); n >= 0) return n;
    return 0;
  }();
  return net;
}

QString loopbackHost(int block, int n) {
  Q_ASSERT(block >= 0 && block <= 255 && n >= 0 && n <= 255);
  return QStringLiteral("127.%1.%2.%3").arg(loopbackNet()).arg(block).arg(n);
}

QHostAddress loopbackAddress(int block, int n) { return QHostAddress(loopbackHost(block, n)); }

}  // namespace zelmo::test
