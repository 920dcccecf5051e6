#pragma once
// The application's RSA key pair.
#include <QByteArray>
#include <optional>

#include "app_export.h"

namespace zelmo::rsa {

// A new 2048-bit key pair with public exponent 4097, as the PKCS#1 PEM text of its
// private key. Slow (hundreds of milliseconds): run it off the UI thread.
ZELMO_EXPORT std::optional<QByteArray> generatePrivateKeyPem();

// The SubjectPublicKeyInfo PEM text of the public half of a PKCS#1 (or PKCS#8) private key.
ZELMO_EXPORT std::optional<QByteArray> publicKeyPem(const QByteArray& privateKeyPem);

}  // namespace zelmo::rsa
