#pragma once
// The broadcast search for controllers on the local network: one {"model":"all"} request
// to port 52000, answers collected on port 52001 for a waiting time. One object per search.
#include <QHostAddress>
#include <QObject>
#include <boost/json.hpp>
#include <chrono>
#include <memory>
#include <optional>

#include <qcoro/qcorotask.h>

#include "app_export.h"

class QUdpSocket;

namespace zelmo {

class ZELMO_LINK_EXPORT FindController : public QObject {
  Q_OBJECT
 public:
  explicit FindController(QObject* parent = nullptr);
  ~FindController() override;

  // Listens, broadcasts, waits `wait`, then gives the answers: MAC -> found-controller
  // entry {"model", "version", "macaddr", "name", "ipaddr"}. Never fails.
  QCoro::Task<boost::json::object> getList(std::chrono::milliseconds wait);
  // Starts listening, then broadcasts the request; a failure to send ends it quietly.
  void find();
  // Empties the results and opens the listening socket.
  void _listen();
  // Reads the answers that arrived, closes the listening socket and gives the results.
  boost::json::object list();
  bool isListening() const { return m_socket != nullptr; }

  // The request's payload, exactly these 15 bytes.
  static QByteArray requestPayload();
  // The request's target from the platform's text of a broadcast address ("/" removed;
  // "255.255.255.255" for an empty text); empty when it does not parse.
  static std::optional<QHostAddress> targetFromText(QString text);
  // The broadcast address of the active interface as the platform gives it (a Wi-Fi
  // interface first, else the first other running one); empty when there is none.
  static QString platformBroadcastAddress();
  // The entry of one answer; empty when it is to be dropped.
  static std::optional<boost::json::object> entryFromAnswer(QByteArrayView payload, const QHostAddress& sender);

 private:
  void readAnswers();

  std::unique_ptr<QUdpSocket> m_socket;
  boost::json::object m_results;
};

}  // namespace zelmo
