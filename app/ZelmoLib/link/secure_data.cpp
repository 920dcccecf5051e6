#include "ZelmoLib/link/secure_data.h"

#include <QByteArray>
#include <algorithm>
#include <array>
#include <climits>
#include <cstring>
#include <functional>

#include <openssl/bio.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rsa.h>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "ZelmoLib/json_util.h"
#include "ZelmoLib/link/openssl_ptr.h"

namespace zelmo {

namespace bj = boost::json;

namespace {

constexpr std::size_t kKeySize = 16;

using namespace openssl;

// Fetched once: the implicit fetch behind EVP_aes_128_cbc() costs more than a short payload.
const EVP_CIPHER* aes128Cbc() {
  static EVP_CIPHER* cipher = EVP_CIPHER_fetch(nullptr, "AES-128-CBC", nullptr);
  return cipher;
}

constexpr std::array<signed char, 256> makeHexTable() {
  std::array<signed char, 256> t{};
  for (auto& v : t) v = -1;
  for (int i = 0; i < 10; ++i) t['0' + i] = static_cast<signed char>(i);
  for (int i = 0; i < 6; ++i) {
    t['a' + i] = static_cast<signed char>(10 + i);
    t['A' + i] = static_cast<signed char>(10 + i);
  }
  return t;
}
constexpr auto kHexValue = makeHexTable();

// Lower-case hexadecimal of `n` bytes at `out` (2n characters).
void writeHex(char* out, const unsigned char* in, std::size_t n) {
#if defined(__SSE2__)
  // Sixteen bytes at a time: each nibble to '0' + nibble, plus the gap to 'a' above 9.
  const __m128i low4 = _mm_set1_epi8(0x0F);
  const __m128i nine = _mm_set1_epi8(9);
  const __m128i zero = _mm_set1_epi8('0');
  const __m128i gap = _mm_set1_epi8('a' - '0' - 10);
  const auto toDigits = [&](__m128i nibbles) {
    return _mm_add_epi8(_mm_add_epi8(nibbles, zero), _mm_and_si128(_mm_cmpgt_epi8(nibbles, nine), gap));
  };
  for (; n >= 16; n -= 16, in += 16, out += 32) {
    const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in));
    const __m128i hi = toDigits(_mm_and_si128(_mm_srli_epi16(x, 4), low4));
    const __m128i lo = toDigits(_mm_and_si128(x, low4));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm_unpacklo_epi8(hi, lo));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 16), _mm_unpackhi_epi8(hi, lo));
  }
#endif
  static constexpr char digits[] = "0123456789abcdef";
  for (; n > 0; --n, ++in) {
    *out++ = digits[*in >> 4];
    *out++ = digits[*in & 0xF];
  }
}

// Plain text goes through the cipher in pieces of this size, each piece's digits written
// out before the next: the cipher text and its digits stay in the first-level cache.
constexpr int kPiece = 4096;

// The message of a frame tagged "enc" that has a payload; null otherwise.
bj::array* encMessage(bj::array& frame) {
  if (frame.size() != 3) return nullptr;
  const auto tag = json::asStringView(frame[0]);
  if (!tag || *tag != "enc") return nullptr;
  auto* message = frame[2].if_array();
  if (!message || message->size() < 2) return nullptr;
  return message;
}

}  // namespace

namespace {
// One whole CBC operation under `key` (also the initialisation vector); a null `cipher` keeps
// the key schedule that `ctx` holds.
std::optional<std::string> cbc(EVP_CIPHER_CTX* ctx, const EVP_CIPHER* cipher, const unsigned char* key,
                               std::string_view in, bool encrypt) {
  if (!ctx || EVP_CipherInit_ex2(ctx, cipher, cipher ? key : nullptr, key, encrypt ? 1 : 0, nullptr) != 1)
    return std::nullopt;
  if (in.size() > static_cast<std::size_t>(INT_MAX) - 2 * kKeySize) return std::nullopt;
  std::string out(in.size() + kKeySize, '\0');
  int n1 = 0;
  int n2 = 0;
  auto* o = reinterpret_cast<unsigned char*>(out.data());
  if (EVP_CipherUpdate(ctx, o, &n1, reinterpret_cast<const unsigned char*>(in.data()), static_cast<int>(in.size())) !=
      1)
    return std::nullopt;
  if (EVP_CipherFinal_ex(ctx, o + n1, &n2) != 1) return std::nullopt;
  out.resize(static_cast<std::size_t>(n1) + static_cast<std::size_t>(n2));
  return out;
}

// The payload of a sealed frame replaced by the value its cipher text decrypts to.
bool openPayload(bj::array& frame, const std::function<std::optional<std::string>(std::string_view)>& decrypt) {
  auto* message = encMessage(frame);
  if (!message) return false;
  const auto hex = json::asStringView((*message)[1]);
  if (!hex) return false;
  auto plain = decrypt(*hex);
  if (!plain) return false;
  // The parser also refuses text that is not valid UTF-8.
  auto value = json::parse(*plain);
  if (!value) return false;
  (*message)[1] = std::move(*value);
  return true;
}
}  // namespace

struct SecureData::Impl {
  Pkey key;
  QString publicPem;
  std::array<unsigned char, kKeySize> common{};
  bool hasCommon = false;
  CipherCtx enc;
  CipherCtx dec;

  // Runs one whole CBC operation; the contexts keep the key schedule between calls.
  std::optional<std::string> crypt(EVP_CIPHER_CTX* ctx, std::string_view in, bool encrypt) const {
    return cbc(ctx, nullptr, common.data(), in, encrypt);
  }
};

SecureData::SecureData(const QString& privateKeyPem) : d(std::make_unique<Impl>()) {
  const QByteArray pem = privateKeyPem.toUtf8();
  Bio in(BIO_new_mem_buf(pem.constData(), static_cast<int>(pem.size())));
  if (!in) return;
  // A refusing passphrase callback: an encrypted key must never prompt on the terminal.
  auto noPassphrase = [](char*, int, int, void*) -> int { return 0; };
  Pkey key(PEM_read_bio_PrivateKey(in.get(), nullptr, noPassphrase, nullptr));
  if (!key || !EVP_PKEY_is_a(key.get(), "RSA")) return;
  Bio out(BIO_new(BIO_s_mem()));
  if (!out || !PEM_write_bio_PUBKEY(out.get(), key.get())) return;
  d->publicPem = QString::fromLatin1(bioBytes(out.get()));
  d->key = std::move(key);
}

SecureData::~SecureData() = default;

bool SecureData::hasPrivateKey() const { return d->key != nullptr; }

QString SecureData::publicKeyPEM() const { return d->publicPem; }

QString SecureData::privateKeyPEM() const {
  if (!d->key) return {};
  Bio out(BIO_new(BIO_s_mem()));
  if (!out || !PEM_write_bio_PrivateKey_traditional(out.get(), d->key.get(), nullptr, nullptr, 0, nullptr, nullptr))
    return {};
  return QString::fromLatin1(bioBytes(out.get()));
}

bool SecureData::setCommonKey(const QString& text) {
  if (!d->key) return false;
  QByteArray b64 = text.toLatin1();
  b64.replace('\n', QByteArray());
  auto decoded = QByteArray::fromBase64Encoding(b64, QByteArray::AbortOnBase64DecodingErrors);
  if (!decoded || decoded.decoded.isEmpty()) return false;
  PkeyCtx ctx(EVP_PKEY_CTX_new_from_pkey(nullptr, d->key.get(), nullptr));
  if (!ctx || EVP_PKEY_decrypt_init(ctx.get()) <= 0 ||
      EVP_PKEY_CTX_set_rsa_padding(ctx.get(), RSA_PKCS1_OAEP_PADDING) <= 0 ||
      EVP_PKEY_CTX_set_rsa_oaep_md(ctx.get(), EVP_sha1()) <= 0 ||
      EVP_PKEY_CTX_set_rsa_mgf1_md(ctx.get(), EVP_sha1()) <= 0)
    return false;
  const auto* in = reinterpret_cast<const unsigned char*>(decoded.decoded.constData());
  const auto inLen = static_cast<std::size_t>(decoded.decoded.size());
  std::size_t outLen = 0;
  if (EVP_PKEY_decrypt(ctx.get(), nullptr, &outLen, in, inLen) <= 0) return false;
  std::string plain(outLen, '\0');
  if (EVP_PKEY_decrypt(ctx.get(), reinterpret_cast<unsigned char*>(plain.data()), &outLen, in, inLen) <= 0)
    return false;
  // The key is also the CBC initialisation vector, so only an AES-128 key fits.
  if (outLen != kKeySize) return false;
  CipherCtx enc(EVP_CIPHER_CTX_new());
  CipherCtx dec(EVP_CIPHER_CTX_new());
  const auto* key = reinterpret_cast<const unsigned char*>(plain.data());
  if (!aes128Cbc() || !enc || !dec || EVP_CipherInit_ex2(enc.get(), aes128Cbc(), key, key, 1, nullptr) != 1 ||
      EVP_CipherInit_ex2(dec.get(), aes128Cbc(), key, key, 0, nullptr) != 1)
    return false;
  std::memcpy(d->common.data(), plain.data(), kKeySize);
  OPENSSL_cleanse(plain.data(), plain.size());
  d->enc = std::move(enc);
  d->dec = std::move(dec);
  d->hasCommon = true;
  return true;
}

bool SecureData::hasCommonKey() const { return d->hasCommon; }

std::optional<std::string> SecureData::encryptText(std::string_view plain) const {
  std::string out;
  if (!appendEncryptedHex(plain, out)) return std::nullopt;
  return out;
}

bool SecureData::appendEncryptedHex(std::string_view plain, std::string& out) const {
  EVP_CIPHER_CTX* ctx = d->enc.get();
  if (!d->hasCommon || !ctx || plain.size() > static_cast<std::size_t>(INT_MAX) - 2 * kKeySize) return false;
  // Restarts the chain at the initialisation vector; the key schedule is kept.
  if (EVP_CipherInit_ex2(ctx, nullptr, nullptr, d->common.data(), 1, nullptr) != 1) return false;
  const std::size_t start = out.size();
  out.reserve(start + hexCipherSize(plain.size()));
  unsigned char cipher[kPiece + kKeySize];
  char hex[2 * (kPiece + kKeySize)];
  const auto* in = reinterpret_cast<const unsigned char*>(plain.data());
  std::size_t left = plain.size();
  bool last = false;
  while (!last) {
    int n = 0;
    if (left > 0) {
      const int piece = static_cast<int>(std::min<std::size_t>(left, kPiece));
      if (EVP_CipherUpdate(ctx, cipher, &n, in, piece) != 1) break;
      in += piece;
      left -= static_cast<std::size_t>(piece);
    } else {
      if (EVP_CipherFinal_ex(ctx, cipher, &n) != 1) break;
      last = true;
    }
    writeHex(hex, cipher, static_cast<std::size_t>(n));
    out.append(hex, 2 * static_cast<std::size_t>(n));
  }
  if (!last || out.size() - start != hexCipherSize(plain.size())) {
    out.resize(start);
    return false;
  }
  return true;
}

std::optional<std::string> SecureData::decryptText(std::string_view hex) const {
  if (!d->hasCommon) return std::nullopt;
  auto cipher = fromHex(hex);
  if (!cipher || cipher->empty() || cipher->size() % kKeySize != 0) return std::nullopt;
  return d->crypt(d->dec.get(), *cipher, false);
}

std::optional<bj::array> SecureData::encryptMessage(const bj::array& message, std::string* plainText) const {
  if (!d->hasCommon || message.size() < 2) return std::nullopt;
  std::string plain = json::write(message[1]);
  auto hex = encryptText(plain);
  if (plainText) *plainText = std::move(plain);
  if (!hex) return std::nullopt;
  bj::array out;
  out.reserve(message.size());
  out.push_back(message[0]);
  out.emplace_back(bj::string(bj::string_view(hex->data(), hex->size())));
  for (std::size_t i = 2; i < message.size(); ++i) out.push_back(message[i]);
  return out;
}

bool SecureData::encryptInPlace(bj::array& frame) const {
  auto* message = encMessage(frame);
  if (!message) return false;
  auto encrypted = encryptMessage(*message);
  if (!encrypted) return false;
  *message = std::move(*encrypted);
  return true;
}

bool SecureData::decryptInPlace(bj::array& frame) const {
  if (!d->hasCommon) return false;
  return openPayload(frame, [this](std::string_view hex) { return decryptText(hex); });
}

SecureData::PayloadOpener::~PayloadOpener() { OPENSSL_cleanse(m_key.data(), m_key.size()); }

SecureData::PayloadOpener SecureData::payloadOpener() const {
  PayloadOpener out;
  out.m_valid = d->hasCommon;
  if (d->hasCommon) out.m_key = d->common;
  return out;
}

bool SecureData::PayloadOpener::decryptInPlace(bj::array& frame) const {
  if (!m_valid) return false;
  return openPayload(frame, [this](std::string_view hex) -> std::optional<std::string> {
    auto cipher = fromHex(hex);
    if (!cipher || cipher->empty() || cipher->size() % kKeySize != 0) return std::nullopt;
    CipherCtx ctx(EVP_CIPHER_CTX_new());
    if (!aes128Cbc()) return std::nullopt;
    return cbc(ctx.get(), aes128Cbc(), m_key.data(), *cipher, false);
  });
}

bj::array SecureData::encryptPacket(bj::array frame) const {
  encryptInPlace(frame);
  return frame;
}

bj::array SecureData::decryptPacket(bj::array frame) const {
  decryptInPlace(frame);
  return frame;
}

QString SecureData::encrypt(const QString& text) const {
  const QByteArray utf8 = text.toUtf8();
  auto hex = encryptText(std::string_view(utf8.constData(), static_cast<std::size_t>(utf8.size())));
  return hex ? QString::fromLatin1(hex->data(), static_cast<qsizetype>(hex->size())) : text;
}

QString SecureData::decrypt(const QString& text) const {
  const QByteArray latin = text.toLatin1();
  auto plain = decryptText(std::string_view(latin.constData(), static_cast<std::size_t>(latin.size())));
  if (!plain) return text;
  const QByteArray bytes(plain->data(), static_cast<qsizetype>(plain->size()));
  // Bytes that are not UTF-8 are a failed decryption, not text to mangle.
  QString out = QString::fromUtf8(bytes);
  if (out.toUtf8() != bytes) return text;
  return out;
}

std::string SecureData::toHex(std::string_view bytes) {
  std::string out(bytes.size() * 2, '\0');
  writeHex(out.data(), reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
  return out;
}

std::optional<std::string> SecureData::fromHex(std::string_view hex) {
  if (hex.size() % 2 != 0) return std::nullopt;
  std::string out(hex.size() / 2, '\0');
  const auto* in = reinterpret_cast<const unsigned char*>(hex.data());
  int bad = 0;  // collected instead of tested per byte, which keeps the loop tight
  for (std::size_t i = 0; i < out.size(); ++i) {
    const int hi = kHexValue[in[2 * i]];
    const int lo = kHexValue[in[2 * i + 1]];
    bad |= hi | lo;
    out[i] = static_cast<char>(((hi & 0xF) << 4) | (lo & 0xF));
  }
  if (bad < 0) return std::nullopt;
  return out;
}

}  // namespace zelmo
