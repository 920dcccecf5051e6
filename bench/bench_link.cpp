// The local link's payload codec against the bare work it is made of: encrypting and
// encoding a message, and decoding and decrypting a received frame, for a typical "cos"
// push and a 1 MB point list, against OpenSSL AES-128-CBC plus Boost.JSON on the same
// bytes. Prints the ratio of our path to the bare path (goal: at most 1.5).
#include <benchmark/benchmark.h>

#include <QByteArray>
#include <cstdio>
#include <map>
#include <memory>
#include <string>

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rand.h>
#include <openssl/rsa.h>

#include "ZelmoLib/json_util.h"
#include "ZelmoLib/link/rsa_key.h"
#include "ZelmoLib/link/secure_data.h"
#include "ZelmoLib/link/ws_local.h"
#include "ratio_reporter.h"

namespace {

namespace bj = boost::json;
using zelmo::SecureData;

unsigned char g_key[16];

bj::array cosPush() {
  return bj::array{"cos", bj::object{{"p1204", bj::object{{"stat", "on"},
                                                          {"mode", "cool"},
                                                          {"sp", 25.5},
                                                          {"temp", 26.0},
                                                          {"fanstep", 3},
                                                          {"comm_stat", true},
                                                          {"error", false}}}}};
}

// A point list whose JSON text is about 1 MB.
bj::array pointList() {
  bj::object points;
  std::size_t size = 0;
  for (int i = 0; size < 1024 * 1024; ++i) {
    bj::object p{{"name", "Indoor unit " + std::to_string(i)}, {"type", "AirCon"},  {"stat", "on"},
                 {"mode", "cool"},  {"sp", 25.5},  {"temp", 26.0},  {"fanstep", 3},
                 {"comm_stat", true}, {"error", false}, {"icon", "ac_ceiling"}};
    size += zelmo::json::write(p).size() + 12;
    points["p" + std::to_string(i)] = std::move(p);
  }
  return bj::array{"mplist", std::move(points)};
}

SecureData& secure() {
  static std::unique_ptr<SecureData> sd = [] {
    auto pem = zelmo::rsa::generatePrivateKeyPem();
    auto data = std::make_unique<SecureData>(QString::fromLatin1(pem.value_or(QByteArray())));
    RAND_bytes(g_key, sizeof g_key);
    // The controller's side of the exchange: OAEP with the public key.
    const QByteArray pub = data->publicKeyPEM().toLatin1();
    BIO* bio = BIO_new_mem_buf(pub.constData(), static_cast<int>(pub.size()));
    EVP_PKEY* key = PEM_read_bio_PUBKEY(bio, nullptr, nullptr, nullptr);
    EVP_PKEY_CTX* ctx = EVP_PKEY_CTX_new_from_pkey(nullptr, key, nullptr);
    std::size_t len = 512;
    std::string sealed(len, '\0');
    EVP_PKEY_encrypt_init(ctx);
    EVP_PKEY_CTX_set_rsa_padding(ctx, RSA_PKCS1_OAEP_PADDING);
    EVP_PKEY_CTX_set_rsa_oaep_md(ctx, EVP_sha1());
    EVP_PKEY_CTX_set_rsa_mgf1_md(ctx, EVP_sha1());
    EVP_PKEY_encrypt(ctx, reinterpret_cast<unsigned char*>(sealed.data()), &len, g_key, sizeof g_key);
    sealed.resize(len);
    EVP_PKEY_CTX_free(ctx);
    EVP_PKEY_free(key);
    BIO_free(bio);
    if (!data->setCommonKey(QString::fromLatin1(QByteArray::fromStdString(sealed).toBase64()))) std::abort();
    return data;
  }();
  return *sd;
}

// Bare AES-128-CBC as a caller would write it: one context per message.
std::string bareAes(std::string_view in, bool encrypt) {
  EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
  std::string out(in.size() + 16, '\0');
  int n1 = 0, n2 = 0;
  auto* o = reinterpret_cast<unsigned char*>(out.data());
  EVP_CipherInit_ex(ctx, EVP_aes_128_cbc(), nullptr, g_key, g_key, encrypt ? 1 : 0);
  EVP_CipherUpdate(ctx, o, &n1, reinterpret_cast<const unsigned char*>(in.data()), static_cast<int>(in.size()));
  EVP_CipherFinal_ex(ctx, o + n1, &n2);
  EVP_CIPHER_CTX_free(ctx);
  out.resize(static_cast<std::size_t>(n1 + n2));
  return out;
}

const bj::array& message(int which) {
  static const bj::array cos = cosPush();
  static const bj::array list = pointList();
  return which == 0 ? cos : list;
}

// Our path out: the message to the wire text of its encrypted frame.
void BM_OursEncode(benchmark::State& state) {
  const bj::array& m = message(static_cast<int>(state.range(0)));
  SecureData& sd = secure();
  for (auto _ : state) benchmark::DoNotOptimize(zelmo::WsLocal::encodeFrame(sd, m));
}

// Bare path out: Boost.JSON text of the payload, encrypted.
void BM_BareEncode(benchmark::State& state) {
  const bj::array& m = message(static_cast<int>(state.range(0)));
  secure();
  for (auto _ : state) benchmark::DoNotOptimize(bareAes(bj::serialize(m[1]), true));
}

// Our path in: the wire text to the frame with its payload decrypted.
void BM_OursDecode(benchmark::State& state) {
  const bj::array& m = message(static_cast<int>(state.range(0)));
  SecureData& sd = secure();
  const std::string wire = *zelmo::WsLocal::encodeFrame(sd, m);
  for (auto _ : state) benchmark::DoNotOptimize(zelmo::WsLocal::decodeFrame(sd, wire));
}

// Bare path in: the cipher bytes decrypted and the text parsed.
void BM_BareDecode(benchmark::State& state) {
  const bj::array& m = message(static_cast<int>(state.range(0)));
  secure();
  const std::string cipher = bareAes(zelmo::json::write(m[1]), true);
  for (auto _ : state) benchmark::DoNotOptimize(bj::parse(bareAes(cipher, false)));
}

BENCHMARK(BM_OursEncode)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BareEncode)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_OursDecode)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BareDecode)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  std::printf("\nour path / bare path (goal: at most 1.5)\n");
  for (const char* size : {"0", "1"}) {
    for (const char* dir : {"Encode", "Decode"}) {
      const auto ours = reporter.times.find(std::string("BM_Ours") + dir + "/" + size);
      const auto bare = reporter.times.find(std::string("BM_Bare") + dir + "/" + size);
      if (ours == reporter.times.end() || bare == reporter.times.end() || bare->second <= 0) continue;
      std::printf("  %-6s %-16s %5.2f\n", dir, size[0] == '0' ? "cos push" : "1 MB point list",
                  ours->second / bare->second);
    }
  }
  return 0;
}
