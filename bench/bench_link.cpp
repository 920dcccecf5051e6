// The local link's payload codec against the bare work it is made of: encrypting and
// encoding a message, and decoding and decrypting a received frame, for a typical "cos"
// push and a 1 MB point list, against OpenSSL AES-128-CBC, Boost.JSON and a hexadecimal
// codec producing and reading the same wire text. Prints the ratio of our path to the bare
// path (goal: at most 1.2).
#include <benchmark/benchmark.h>

#include <QByteArray>
#include <array>
#include <cstring>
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
    bj::object p{{"name", "Indoor unit " + std::to_string(i)},
                 {"type", "AirCon"},
                 {"stat", "on"},
                 {"mode", "cool"},
                 {"sp", 25.5},
                 {"temp", 26.0},
                 {"fanstep", 3},
                 {"comm_stat", true},
                 {"error", false},
                 {"icon", "ac_ceiling"}};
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

// The bare work of the wire format, written as a careful caller would: the cipher fetched
// once and its contexts kept with their key schedules, Boost.JSON's serializer writing into a
// kept buffer, the cipher text in a kept buffer, and a table-driven hexadecimal codec. A
// frame is ["enc",null,[word,"<hex cipher text of the payload's JSON text>"]].
class BareCodec {
 public:
  BareCodec() {
    m_cipher = EVP_CIPHER_fetch(nullptr, "AES-128-CBC", nullptr);
    m_enc = EVP_CIPHER_CTX_new();
    m_dec = EVP_CIPHER_CTX_new();
    EVP_CipherInit_ex2(m_enc, m_cipher, g_key, g_key, 1, nullptr);
    EVP_CipherInit_ex2(m_dec, m_cipher, g_key, g_key, 0, nullptr);
    for (int i = 0; i < 256; ++i) {
      m_digits[2 * i] = "0123456789abcdef"[i >> 4];
      m_digits[2 * i + 1] = "0123456789abcdef"[i & 15];
    }
    m_value.fill(-1);
    for (int i = 0; i < 10; ++i) m_value['0' + i] = static_cast<signed char>(i);
    for (int i = 0; i < 6; ++i) m_value['a' + i] = m_value['A' + i] = static_cast<signed char>(10 + i);
  }
  ~BareCodec() {
    EVP_CIPHER_CTX_free(m_enc);
    EVP_CIPHER_CTX_free(m_dec);
    EVP_CIPHER_free(m_cipher);
  }
  BareCodec(const BareCodec&) = delete;
  BareCodec& operator=(const BareCodec&) = delete;

  std::string encode(const bj::array& message) {
    // The payload's text.
    m_serializer.reset(&message[1]);
    m_text.clear();
    char chunk[16384];
    while (!m_serializer.done()) {
      const auto part = m_serializer.read(chunk, sizeof chunk);
      m_text.append(part.data(), part.size());
    }
    // Its cipher text.
    m_bytes.resize(m_text.size() + 16);
    int n1 = 0, n2 = 0;
    auto* o = reinterpret_cast<unsigned char*>(m_bytes.data());
    EVP_CipherInit_ex2(m_enc, nullptr, nullptr, g_key, 1, nullptr);
    EVP_CipherUpdate(m_enc, o, &n1, reinterpret_cast<const unsigned char*>(m_text.data()),
                     static_cast<int>(m_text.size()));
    EVP_CipherFinal_ex(m_enc, o + n1, &n2);
    const std::size_t n = static_cast<std::size_t>(n1 + n2);
    // The frame around its digits.
    const bj::string_view word = message[0].get_string();
    std::string out;
    out.reserve(20 + word.size() + 2 * n);
    out += R"(["enc",null,[")";
    out.append(word.data(), word.size());
    out += R"(",")";
    const std::size_t at = out.size();
    out.resize(at + 2 * n);
    char* d = out.data() + at;
    for (std::size_t i = 0; i < n; ++i, d += 2) std::memcpy(d, m_digits + 2 * o[i], 2);
    out += R"("]])";
    return out;
  }

  bj::array decode(std::string_view wire) {
    bj::array frame = std::move(bj::parse(bj::string_view(wire.data(), wire.size())).as_array());
    bj::array& message = frame[2].as_array();
    const bj::string& hex = message[1].as_string();
    // The digits to cipher bytes.
    const std::size_t n = hex.size() / 2;
    m_bytes.resize(n);
    auto* c = reinterpret_cast<unsigned char*>(m_bytes.data());
    for (std::size_t i = 0; i < n; ++i) {
      const int hi = m_value[static_cast<unsigned char>(hex[2 * i])];
      const int lo = m_value[static_cast<unsigned char>(hex[2 * i + 1])];
      if ((hi | lo) < 0) return frame;
      c[i] = static_cast<unsigned char>(hi << 4 | lo);
    }
    // The cipher bytes to the payload's text.
    m_text.resize(n + 16);
    int n1 = 0, n2 = 0;
    auto* o = reinterpret_cast<unsigned char*>(m_text.data());
    EVP_CipherInit_ex2(m_dec, nullptr, nullptr, g_key, 0, nullptr);
    EVP_CipherUpdate(m_dec, o, &n1, c, static_cast<int>(n));
    if (EVP_CipherFinal_ex(m_dec, o + n1, &n2) != 1) return frame;
    // The text to the payload.
    message[1] = bj::parse(bj::string_view(m_text.data(), static_cast<std::size_t>(n1 + n2)));
    return frame;
  }

 private:
  EVP_CIPHER* m_cipher = nullptr;
  EVP_CIPHER_CTX* m_enc = nullptr;
  EVP_CIPHER_CTX* m_dec = nullptr;
  bj::serializer m_serializer;
  std::string m_text;
  std::string m_bytes;
  char m_digits[512];
  std::array<signed char, 256> m_value;
};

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

// Bare path out: the same wire text.
void BM_BareEncode(benchmark::State& state) {
  const bj::array& m = message(static_cast<int>(state.range(0)));
  secure();
  BareCodec bare;
  // Boost.JSON writes numbers in another form (2.55E1 for 25.5); the frame must read back
  // as the same message.
  const auto back = zelmo::WsLocal::decodeFrame(secure(), bare.encode(m));
  if (!back || (*back)[2] != m) state.SkipWithError("not the same wire text");
  for (auto _ : state) benchmark::DoNotOptimize(bare.encode(m));
}

// Our path in: the wire text to the frame with its payload decrypted.
void BM_OursDecode(benchmark::State& state) {
  const bj::array& m = message(static_cast<int>(state.range(0)));
  SecureData& sd = secure();
  const std::string wire = *zelmo::WsLocal::encodeFrame(sd, m);
  for (auto _ : state) benchmark::DoNotOptimize(zelmo::WsLocal::decodeFrame(sd, wire));
}

// Bare path in: the same wire text to the same frame.
void BM_BareDecode(benchmark::State& state) {
  const bj::array& m = message(static_cast<int>(state.range(0)));
  SecureData& sd = secure();
  const std::string wire = *zelmo::WsLocal::encodeFrame(sd, m);
  BareCodec bare;
  if (bare.decode(wire) != *zelmo::WsLocal::decodeFrame(sd, wire)) state.SkipWithError("not the same frame");
  for (auto _ : state) benchmark::DoNotOptimize(bare.decode(wire));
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
  std::printf("\n");
  for (const char* size : {"0", "1"})
    for (const char* dir : {"Encode", "Decode"})
      reporter.ratio(std::string(dir) + (size[0] == '0' ? ", cos push" : ", 1 MB point list") + ": ours / bare",
                     std::string("BM_Ours") + dir + "/" + size, std::string("BM_Bare") + dir + "/" + size, 1.2);
  return 0;
}
