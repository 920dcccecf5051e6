#pragma once
// The controller's side of the key exchange and payload codec, written directly on
// OpenSSL so that the controller side checks the application's codec instead of reusing it.
#include <QByteArray>
#include <optional>

namespace zelmo::protocol::crypto {

QByteArray randomBytes(int count);
// RSAES-OAEP (SHA-1, MGF1-SHA-1, empty label) with a SubjectPublicKeyInfo PEM key.
std::optional<QByteArray> oaepEncrypt(const QByteArray& publicKeyPem, const QByteArray& data);
// AES-128-CBC with PKCS#7 padding, the key serving also as initialisation vector.
std::optional<QByteArray> aesEncrypt(const QByteArray& key, const QByteArray& plain);
std::optional<QByteArray> aesDecrypt(const QByteArray& key, const QByteArray& cipher);
// Strict hexadecimal: an even number of hexadecimal digits and nothing else.
std::optional<QByteArray> fromHexStrict(const QByteArray& hex);
// The same private key as PKCS#8 PEM ("BEGIN PRIVATE KEY").
QByteArray toPkcs8(const QByteArray& privateKeyPem);

}  // namespace zelmo::protocol::crypto
