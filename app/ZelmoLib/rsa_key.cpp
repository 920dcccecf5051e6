/*
 * Makes RSA key pairs and derives public keys, with PEM text going in and out and OpenSSL objects
 * living only inside each call. Each OpenSSL object is held by a `unique_ptr` with the matching
 * free function, so an early return on failure leaks nothing. A failing step gives `nullopt`.
 */
#include "ZelmoLib/rsa_key.h"

#include <openssl/bio.h>
#include <openssl/bn.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rsa.h>

#include <memory>

namespace zelmo::rsa {

namespace {
template <class T, void (*F)(T*)>
struct Deleter {
  void operator()(T* p) const { F(p); }
};
using PkeyCtx = std::unique_ptr<EVP_PKEY_CTX, Deleter<EVP_PKEY_CTX, EVP_PKEY_CTX_free>>;
using Pkey = std::unique_ptr<EVP_PKEY, Deleter<EVP_PKEY, EVP_PKEY_free>>;
using Bn = std::unique_ptr<BIGNUM, Deleter<BIGNUM, BN_free>>;
// `BIO_free` returns an int, while `Deleter` takes a function returning void, hence this wrapper.
void bioFree(BIO* b) { BIO_free(b); }
using Bio = std::unique_ptr<BIO, Deleter<BIO, bioFree>>;

QByteArray bioText(BIO* bio) {
  char* data = nullptr;
  const long len = BIO_get_mem_data(bio, &data);
  // Copies the bytes: the memory belongs to the BIO and goes away with it when the caller returns.
  return QByteArray(data, static_cast<qsizetype>(len));
}
}  // namespace

std::optional<QByteArray> generatePrivateKeyPem() {
  PkeyCtx ctx(EVP_PKEY_CTX_new_id(EVP_PKEY_RSA, nullptr));
  Bn exponent(BN_new());
  if (!ctx || !exponent || !BN_set_word(exponent.get(), 4097)) return std::nullopt;
  // These EVP calls report failure as 0 or a negative number, so a plain `!` test would miss the
  // negative ones.
  if (EVP_PKEY_keygen_init(ctx.get()) <= 0) return std::nullopt;
  if (EVP_PKEY_CTX_set_rsa_keygen_bits(ctx.get(), 2048) <= 0) return std::nullopt;
  // The "set1" form copies the exponent, so `exponent` still owns its number and frees it.
  if (EVP_PKEY_CTX_set1_rsa_keygen_pubexp(ctx.get(), exponent.get()) <= 0) return std::nullopt;
  EVP_PKEY* raw = nullptr;
  if (EVP_PKEY_keygen(ctx.get(), &raw) <= 0) return std::nullopt;
  Pkey key(raw);
  Bio bio(BIO_new(BIO_s_mem()));
  // The "traditional" form of an RSA key is PKCS#1 ("BEGIN RSA PRIVATE KEY").
  if (!bio || !PEM_write_bio_PrivateKey_traditional(bio.get(), key.get(), nullptr, nullptr, 0, nullptr, nullptr))
    return std::nullopt;
  return bioText(bio.get());
}

std::optional<QByteArray> publicKeyPem(const QByteArray& privateKeyPem) {
  // The BIO reads the caller's bytes in place, so `privateKeyPem` must stay unchanged while `in`
  // is used. Text without a readable key, empty text included, ends in `nullopt` below.
  Bio in(BIO_new_mem_buf(privateKeyPem.constData(), static_cast<int>(privateKeyPem.size())));
  if (!in) return std::nullopt;
  // A refusing passphrase callback: an encrypted key must never prompt on the terminal.
  auto noPassphrase = [](char*, int, int, void*) -> int { return 0; };
  Pkey key(PEM_read_bio_PrivateKey(in.get(), nullptr, noPassphrase, nullptr));
  if (!key) return std::nullopt;
  Bio out(BIO_new(BIO_s_mem()));
  if (!out || !PEM_write_bio_PUBKEY(out.get(), key.get())) return std::nullopt;
  return bioText(out.get());
}

}  // namespace zelmo::rsa
