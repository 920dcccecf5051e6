#pragma once
// The local link: the controller's websocket on the local network, with the RSA key
// exchange and AES-encrypted payloads.
#include <QFutureWatcher>
#include <deque>
#include <memory>
#include <unordered_set>

#include "ZelmoLib/link/secure_data.h"
#include "ZelmoLib/link/zelmo_ws.h"

namespace zelmo {

class ZELMO_LINK_EXPORT WsLocal : public ZelmoWs {
  Q_OBJECT
 public:
  // `privateKeyPem`: the application's RSA private key (PEM); url "ws://" + ip + controller port.
  WsLocal(InboundStream* sink, QString mac, QString ip, QString model, const QString& privateKeyPem,
          QObject* parent = nullptr);
  ~WsLocal() override;

  // Gives the link login priority; logs in at once when the key is ready.
  void setPriority();
  // Takes the priority away (the relay has accepted the cloud link).
  void withdrawPriority() { m_priority = false; }
  bool hasPriority() const { return m_priority; }
  bool isKeyReady() const { return m_keyReady; }
  const QString& ipAddr() const { return m_ip; }
  const QString& macAddr() const { return m_mac; }
  const SecureData& secureData() const { return *m_secure; }

  // ["sys_info", ...] goes in clear, everything else as ["enc", null, [word, cipher, ...]];
  // a message whose payload cannot be encrypted is not sent.
  bool send(const boost::json::array& message) override;

  // Refreshes the address by a short discovery; reports "ip_update" when it moved.
  QCoro::Task<void> _updateIpAddr();
  // One received text. Before the key is set only the key-exchange reply to this link's own
  // exchange is taken. Once it is set, a frame with data is taken only tagged "enc" with
  // data that decrypts (a word alone passes as it came), and a login reply only while this
  // link's own login waits for it.
  void _packetHandler(const QString& text) override;

  // "ws://" + ip + ":" + the controller port; empty when `ip` is no IPv4 address.
  static QString urlFor(const QString& ip);
  // The wire text of a message other than "sys_info": ["enc", null, [word, cipher, ...]],
  // or ["enc", null, [word]] without a payload. Empty when the payload cannot be
  // encrypted. `plain`, when given, receives the payload's JSON text.
  static std::optional<std::string> encodeFrame(const SecureData& secure, const boost::json::array& message,
                                                std::string* plain = nullptr);
  // A received text as a frame, its payload decrypted; empty when the text is no frame, or
  // is a frame tagged "enc" whose payload does not decrypt. (The link itself takes fewer:
  // see `_packetHandler`.)
  static std::optional<boost::json::array> decodeFrame(const SecureData& secure, std::string_view text);

 protected:
  QCoro::Task<bool> beforeOpen() override;
  bool startHandshake() override;
  // Until the key is set the controller sends only its key-exchange reply.
  quint64 openingMessageBound() const override;
  // The link has sent its public key: the next key-exchange reply, and only that one, is taken.
  void keyExchangeSent() { m_keyAsked = true; }

 private:
  // A received text taken apart: its frame and, for a sealed frame with data, whether its
  // payload was opened already (only a worker opens it ahead).
  struct Opened {
    enum class Payload { Unopened, Opened, Sealed };
    std::optional<boost::json::array> frame;
    Payload payload = Payload::Unopened;
  };
  // Texts in the order they came while a long one is being opened.
  struct Incoming {
    QString text;
    std::shared_ptr<QFutureWatcher<Opened>> work;  // the worker opening a long text
  };
  // Decodes `text` and, with a usable opener, opens a sealed payload. Pure: runs on a worker.
  static Opened openText(const QString& text, const SecureData::PayloadOpener& opener);
  // Takes the texts whose turn has come: every one up to the first still being opened.
  void takeOpened();
  // The checks and hand-over of one received frame, in the order the texts came.
  void take(Opened opened);
  void handleKeyExchange(boost::json::array frame);
  void sendLogin();
  // False when this sealed clock frame was taken on the link before.
  bool firstSealedClock(const boost::json::value& cipher);

  QString m_ip;
  QString m_mac;
  std::unique_ptr<SecureData> m_secure;
  bool m_keyReady = false;
  // The key exchange was sent and its reply has not come: the one time a reply is taken.
  bool m_keyAsked = false;
  // The login was sent and its reply has not come: the one time a login reply is taken.
  bool m_loginAsked = false;
  bool m_priority = true;
  // Hashes of the sealed clock frames taken on this link, oldest first (see `_packetHandler`).
  std::deque<std::size_t> m_clockOrder;
  std::deque<Incoming> m_opening;
  std::unordered_set<std::size_t> m_clockSeen;
};

}  // namespace zelmo
