#pragma once
// The key material of the local link: the application's RSA key pair and the common key
// that the controller hands over in the key exchange, with the payload codec built on it.
//
// Payloads are encrypted with AES-128-CBC and PKCS#7 padding, the common key serving also
// as initialisation vector, and travel as lower-case hexadecimal text. Nothing here throws.
#include <QString>
#include <array>
#include <boost/json.hpp>
#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "app_export.h"

namespace zelmo {

class ZELMO_LINK_EXPORT SecureData {
 public:
  // `privateKeyPem`: PEM text of a PKCS#1 or PKCS#8 RSA private key.
  explicit SecureData(const QString& privateKeyPem);
  ~SecureData();
  SecureData(const SecureData&) = delete;
  SecureData& operator=(const SecureData&) = delete;

  // False when the private key text did not hold a usable RSA key.
  bool hasPrivateKey() const;
  // The public half as SubjectPublicKeyInfo PEM; empty without a private key.
  QString publicKeyPEM() const;
  // The private key as PKCS#1 PEM; empty without a private key.
  QString privateKeyPEM() const;

  // Takes the controller's "common_key": line feeds removed, base64, RSA-OAEP (SHA-1,
  // MGF1-SHA-1, empty label). False, and the previous key kept, unless it gives 16 bytes.
  bool setCommonKey(const QString& text);
  bool hasCommonKey() const;

  // ["enc", route, [word, payload, ...]] with the payload replaced by its cipher text, or
  // by the value its cipher text decrypts to. Any failure, a frame not tagged "enc" and a
  // missing common key leave the frame as it was.
  boost::json::array encryptPacket(boost::json::array frame) const;
  boost::json::array decryptPacket(boost::json::array frame) const;
  // The message [word, payload, ...] with its payload replaced by the cipher text; the
  // payload is read, not copied. Empty without a common key, a payload or on failure.
  // `plainText`, when given, receives the payload's JSON text.
  std::optional<boost::json::array> encryptMessage(const boost::json::array& message,
                                                   std::string* plainText = nullptr) const;
  // The same in place; true when the payload was replaced.
  bool encryptInPlace(boost::json::array& frame) const;
  bool decryptInPlace(boost::json::array& frame) const;

  // Opens sealed payloads as `decryptInPlace` does, with a copy of the common key and a cipher
  // of its own: a worker thread decrypts a long payload with it while the link goes on.
  class ZELMO_LINK_EXPORT PayloadOpener {
   public:
    PayloadOpener() = default;
    PayloadOpener(const PayloadOpener&) = default;
    PayloadOpener& operator=(const PayloadOpener&) = default;
    ~PayloadOpener();
    bool hasKey() const { return m_valid; }
    bool decryptInPlace(boost::json::array& frame) const;

   private:
    friend class SecureData;
    std::array<unsigned char, 16> m_key{};
    bool m_valid = false;
  };
  // An opener for the common key held now (one that opens nothing without a key).
  PayloadOpener payloadOpener() const;

  // Text to hexadecimal cipher text and back; the input unchanged without a common key
  // or on failure.
  QString encrypt(const QString& text) const;
  QString decrypt(const QString& text) const;

  // The byte-level steps: UTF-8 text to hexadecimal cipher text, and back.
  std::optional<std::string> encryptText(std::string_view plain) const;
  std::optional<std::string> decryptText(std::string_view hex) const;
  // encryptText's hexadecimal cipher text appended to `out`, without a whole cipher text
  // or hexadecimal text held anywhere else. False, and `out` as it was, without a common
  // key or on failure.
  bool appendEncryptedHex(std::string_view plain, std::string& out) const;
  // The length of the hexadecimal cipher text of `plainSize` bytes: PKCS#7 always adds
  // padding, so a whole block more than the whole blocks of the plain text, two digits a byte.
  static constexpr std::size_t hexCipherSize(std::size_t plainSize) { return 2 * (plainSize / 16 + 1) * 16; }

  // Lower-case hexadecimal, two digits per byte; decoding accepts either case.
  static std::string toHex(std::string_view bytes);
  static std::optional<std::string> fromHex(std::string_view hex);

 private:
  struct Impl;
  std::unique_ptr<Impl> d;
};

}  // namespace zelmo
