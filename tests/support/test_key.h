#pragma once
// Fixed RSA key pairs for the tests. Making a 2048-bit key takes a good part of a second; every
// test program used to make one at start, so the tests share these instead. They are test keys
// only, made for this suite (openssl genpkey, public exponent 4097, PKCS#1 form, as the
// application writes its own) and guard nothing.
#include <QString>

namespace zelmo::test {

// The key the tests give the application as its own (`localSettings.privateKey`).
QString testPrivateKeyPem();

// A second key, different from the first, for tests that need a stranger's key.
QString otherTestPrivateKeyPem();

}  // namespace zelmo::test
