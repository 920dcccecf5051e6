#pragma once
// The application's RSA key pair.
#include <QByteArray>
#include <optional>

#include "app_export.h"

namespace zelmo::rsa {

// A new 2048-bit key pair with public exponent 4097, as the PKCS#1 PEM text of its
// private key. Slow (hundreds of milliseconds): run it off the UI thread.
ZELMO_LINK_EXPORT std::optional<QByteArray> generatePrivateKeyPem();

}  // namespace zelmo::rsa
