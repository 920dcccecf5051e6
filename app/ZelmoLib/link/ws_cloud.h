#pragma once
// The cloud link: the controller reached through the relay at the URL the controller gave,
// frames in clear inside the relay's TLS connection.
#include <QTimer>

#include "ZelmoLib/link/zelmo_ws.h"

namespace zelmo {

class WsLocal;

class ZELMO_LINK_EXPORT WsCloud : public ZelmoWs {
  Q_OBJECT
 public:
  WsCloud(InboundStream* sink, WsLocal* local, QString relayUrl, QString model, QString relayKey,
          QObject* parent = nullptr);
  ~WsCloud() override;

  // The key that names a controller to the relay: the MAC address's six bytes taken as
  // three 16-bit numbers (bytes 1-2, 3-4, 5-6), each written in decimal without leading
  // zeros, joined without separators (3 to 15 digits). Empty for a text that is not six
  // hexadecimal bytes with or without colons.
  static QString relayKeyFor(const QString& mac);

  const QString& relayKey() const { return m_relayKey; }
  bool isLoginTimerRunning() const { return m_loginTimer.isActive(); }

  // Writes [null, null, message].
  bool send(const boost::json::array& message) override;

  // Whether a received frame's route is this link's relay key: the relay delivers the
  // frames of every controller it serves, and only this controller's are handed on.
  bool isOwnRoute(const boost::json::array& frame) const;

  // Writes the connect request ["client", relay key, ["connect", {"model", "ver"}]].
  bool _connectionRequest();
  void _packetHandler(const QString& text) override;

 protected:
  QCoro::Task<bool> beforeOpen() override;
  void configureSocket(QWebSocket& socket) override;
  bool startHandshake() override;
  void onDisposed() override { m_loginTimer.stop(); }

 private:
  QString m_relayKey;
  QTimer m_loginTimer;
  // The connect request was sent and its answer has not come.
  bool m_connectAsked = false;
  // The login was sent and its reply has not come.
  bool m_loginAsked = false;
  QPointer<WsLocal> m_local;
};

}  // namespace zelmo
