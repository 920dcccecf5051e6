#pragma once
// Answers discovery requests like controllers on the network do: listens on its loopback
// address for requests and sends each configured answer, from its own sender address, to
// the answer port of the machine that asked.
#include <QByteArray>
#include <QHostAddress>
#include <QObject>
#include <QUdpSocket>
#include <boost/json.hpp>
#include <memory>
#include <vector>

namespace zelmo::protocol {

class DiscoveryResponder : public QObject {
  Q_OBJECT
 public:
  explicit DiscoveryResponder(QHostAddress address, quint16 requestPort = 52000, quint16 answerPort = 52001,
                              QObject* parent = nullptr);

  bool listen();
  // Every request is answered by these datagrams, in order; `from` is the sender address
  // the application sees as the controller's IP address.
  void addAnswer(const QHostAddress& from, const QByteArray& payload);
  void addAnswer(const QHostAddress& from, const boost::json::object& answer);
  void clearAnswers() { m_answers.clear(); }

  // The requests received: payload and sender.
  struct Request {
    QByteArray payload;
    QHostAddress sender;
    quint16 senderPort = 0;
  };
  const std::vector<Request>& requests() const { return m_requests; }

 Q_SIGNALS:
  // A request arrived and every answer was sent to its sender.
  void requestAnswered(const QHostAddress& sender, int answers);

 private:
  void onRequest();

  QHostAddress m_address;
  quint16 m_requestPort;
  quint16 m_answerPort;
  QUdpSocket m_socket;
  std::vector<std::pair<QHostAddress, QByteArray>> m_answers;
  std::vector<Request> m_requests;
};

}  // namespace zelmo::protocol
