#include "ZelmoLib/link/rsa_key.h"

#include <openssl/bio.h>
#include <openssl/bn.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rsa.h>

#include <memory>

#include "ZelmoLib/link/openssl_ptr.h"

namespace zelmo::rsa {

using namespace openssl;

std::optional<QByteArray> generatePrivateKeyPem() {
  PkeyCtx ctx(EVP_PKEY_CTX_new_id(EVP_PKEY_RSA, nullptr));
  Bn exponent(BN_new());
  if (!ctx || !exponent || !BN_set_word(exponent.get(), 4097)) return std::nullopt;
  if (EVP_PKEY_keygen_init(ctx.get()) <= 0) return std::nullopt;
  if (EVP_PKEY_CTX_set_rsa_keygen_bits(ctx.get(), 2048) <= 0) return std::nullopt;
  if (EVP_PKEY_CTX_set1_rsa_keygen_pubexp(ctx.get(), exponent.get()) <= 0) return std::nullopt;
  EVP_PKEY* raw = nullptr;
  if (EVP_PKEY_keygen(ctx.get(), &raw) <= 0) return std::nullopt;
  Pkey key(raw);
  Bio bio(BIO_new(BIO_s_mem()));
  // The "traditional" form of an RSA key is PKCS#1 ("BEGIN RSA PRIVATE KEY").
  if (!bio || !PEM_write_bio_PrivateKey_traditional(bio.get(), key.get(), nullptr, nullptr, 0, nullptr, nullptr))
    return std::nullopt;
  return bioBytes(bio.get());
}

}  // namespace zelmo::rsa
