// Arbitrary text as it could come from a controller or the relay: through the frame
// decoder, the payload decryption (of the text itself and of the text as a decrypted
// payload) and the receive handlers of both links; and as it could come from a client to
// the simulator: as a request to its site model, before and after a login. Nothing may
// crash, throw or hang.
#include <QCoreApplication>
#include <QLoggingCategory>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rsa.h>

#include "ZelmoLib/link/inbound_stream.h"
#include "ZelmoLib/json_util.h"
#include "ZelmoLib/link/link_frame.h"
#include "ZelmoLib/link/rsa_key.h"
#include "ZelmoLib/link/secure_data.h"
#include "ZelmoLib/link/ws_cloud.h"
#include "ZelmoLib/link/ws_local.h"
#include "sim/simulator.h"

namespace {

namespace bj = boost::json;
using zelmo::SecureData;

constexpr unsigned char kKey[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
const char* const kMac = "02:00:00:00:00:01";

// The controller's side of the key exchange: OAEP with the application's public key.
std::string sealKey(const QString& publicPem) {
  const QByteArray pem = publicPem.toLatin1();
  BIO* bio = BIO_new_mem_buf(pem.constData(), static_cast<int>(pem.size()));
  EVP_PKEY* key = PEM_read_bio_PUBKEY(bio, nullptr, nullptr, nullptr);
  BIO_free(bio);
  if (!key) std::abort();
  EVP_PKEY_CTX* ctx = EVP_PKEY_CTX_new_from_pkey(nullptr, key, nullptr);
  std::size_t len = 0;
  if (EVP_PKEY_encrypt_init(ctx) <= 0 || EVP_PKEY_CTX_set_rsa_padding(ctx, RSA_PKCS1_OAEP_PADDING) <= 0 ||
      EVP_PKEY_CTX_set_rsa_oaep_md(ctx, EVP_sha1()) <= 0 || EVP_PKEY_CTX_set_rsa_mgf1_md(ctx, EVP_sha1()) <= 0 ||
      EVP_PKEY_encrypt(ctx, nullptr, &len, kKey, sizeof kKey) <= 0)
    std::abort();
  std::string out(len, '\0');
  if (EVP_PKEY_encrypt(ctx, reinterpret_cast<unsigned char*>(out.data()), &len, kKey, sizeof kKey) <= 0) std::abort();
  out.resize(len);
  EVP_PKEY_CTX_free(ctx);
  EVP_PKEY_free(key);
  return QByteArray::fromStdString(out).toBase64().toStdString();
}

// AES-128-CBC with the fixed key, as the controller encrypts a payload.
std::string encryptAsController(std::string_view plain) {
  EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
  std::string out(plain.size() + 16, '\0');
  int n1 = 0, n2 = 0;
  auto* o = reinterpret_cast<unsigned char*>(out.data());
  if (EVP_EncryptInit_ex(ctx, EVP_aes_128_cbc(), nullptr, kKey, kKey) != 1 ||
      EVP_EncryptUpdate(ctx, o, &n1, reinterpret_cast<const unsigned char*>(plain.data()),
                        static_cast<int>(plain.size())) != 1 ||
      EVP_EncryptFinal_ex(ctx, o + n1, &n2) != 1)
    std::abort();
  EVP_CIPHER_CTX_free(ctx);
  out.resize(static_cast<std::size_t>(n1 + n2));
  return SecureData::toHex(out);
}

// The local link as it stands once its own key exchange went out (the harness has no socket
// to send it on).
class AskingLocal : public zelmo::WsLocal {
 public:
  using WsLocal::WsLocal;
  void askForKey() { keyExchangeSent(); }
};

struct Harness {
  Harness() {
    auto pem = zelmo::rsa::generatePrivateKeyPem();
    if (!pem) std::abort();
    const QString key = QString::fromLatin1(*pem);
    secure = std::make_unique<SecureData>(key);
    const std::string sealed = sealKey(secure->publicKeyPEM());
    if (!secure->setCommonKey(QString::fromStdString(sealed))) std::abort();
    local = std::make_unique<AskingLocal>(&stream, kMac, "127.0.0.1", "alder", key);
    cloud = std::make_unique<zelmo::WsCloud>(&stream, local.get(), "wss://127.0.0.1/", "alder", "51201");
    // The local link takes its key through its own handler, as from a controller.
    const bj::array reply{nullptr, nullptr,
                          bj::array{"sys_info", bj::object{{"macaddr", kMac},
                                                           {"model", "alder"},
                                                           {"common_key", bj::string(sealed)},
                                                           {"ver", "1"},
                                                           {"name", "n"},
                                                           {"vuq", false},
                                                           {"url", ""}}}};
    local->askForKey();
    local->_packetHandler(zelmo::json::writeQ(reply));
    if (!local->isKeyReady()) std::abort();
    site.handle(bj::array{"login", bj::object{{"name", "Admin"}, {"passwd", "Demo-Admin1"}}}, admin);
    if (admin.isEmpty()) std::abort();
  }
  zelmo::InboundStream stream;
  zelmo::sim::SiteModel site{zelmo::sim::Simulator::demoSite().value_or(bj::object{})};
  QString admin;
  std::unique_ptr<SecureData> secure;
  std::unique_ptr<AskingLocal> local;
  std::unique_ptr<zelmo::WsCloud> cloud;
};

Harness* g_harness = nullptr;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  static QCoreApplication app(*argc, *argv);
  // The handlers log every frame; the log text itself is fuzzed directly below.
  QLoggingCategory::setFilterRules(QStringLiteral("zelmo.*=false"));
  g_harness = new Harness;  // lives for the whole run
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Harness& h = *g_harness;
  const std::string_view text(reinterpret_cast<const char*>(data), size);

  // The decoder and the decryption of a decoded frame.
  if (auto frame = zelmo::frame::decode(text)) {
    const bj::array copy = *frame;
    bj::array decrypted = h.secure->decryptPacket(*frame);
    if (decrypted.size() != 3) std::abort();
    (void)zelmo::frame::logText(zelmo::frame::word(copy), text);
  }
  // The text as hexadecimal cipher text, and as the plain text of an encrypted payload.
  (void)h.secure->decryptText(text);
  (void)h.secure->decrypt(QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())));
  const bj::array sealed{"enc", nullptr, bj::array{"x", bj::string(encryptAsController(text))}};
  const bj::array opened = h.secure->decryptPacket(sealed);
  // A payload that is valid JSON must come back as exactly that value.
  if (auto value = zelmo::json::parse(text)) {
    if (opened[2].as_array()[1] != *value) std::abort();
  } else if (opened != sealed) {
    std::abort();
  }

  // Both links' handlers, then the deliveries they queued.
  const QString qtext = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
  h.local->_packetHandler(qtext);
  h.cloud->_packetHandler(qtext);
  QCoreApplication::processEvents();

  // The simulator's site model: one answer to every request, logged in or not.
  if (auto value = zelmo::json::parse(text); value && value->is_array()) {
    QString anonymous;
    if (h.site.handle(value->as_array(), anonymous).replies.size() != 1) std::abort();
    QString account = h.admin;
    if (h.site.handle(value->as_array(), account).replies.size() != 1) std::abort();
    (void)h.site.tick();
  }
  return 0;
}
