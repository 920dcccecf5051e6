#pragma once
// Pages for the embedded browser in tests: a small HTTP/1.0 server on one loopback address
// of the test's own, and the start-up the browser needs without a display.
#include <QApplication>
#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <functional>

namespace zelmo::test {

class LoopbackPages : public QTcpServer {
 public:
  // `page` answers a request path with a body, or an empty body for "404 Not Found".
  LoopbackPages(const QString& address, std::function<QByteArray(const QByteArray& path)> page)
      : m_page(std::move(page)) {
    if (!listen(QHostAddress(address), 0)) qFatal("cannot listen on %s", qPrintable(address));
    connect(this, &QTcpServer::newConnection, this, [this] {
      while (QTcpSocket* s = nextPendingConnection()) {
        connect(s, &QTcpSocket::readyRead, s, [this, s] {
          const QByteArray body = m_page(s->readAll().split(' ').value(1));
          const QByteArray status = body.isEmpty() ? "404 Not Found" : "200 OK";
          s->write("HTTP/1.0 " + status + "\r\nContent-Type: text/html\r\nContent-Length: " +
                   QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n" + body);
          s->disconnectFromHost();
        });
        connect(s, &QTcpSocket::disconnected, s, &QObject::deleteLater);
      }
    });
  }
  QString base() const {
    return QStringLiteral("http://%1:%2/QRscan/").arg(serverAddress().toString()).arg(serverPort());
  }

 private:
  std::function<QByteArray(const QByteArray&)> m_page;
};

// Runs the test object `T` with the embedded browser able to start offscreen and, as root
// in CI, without its sandbox; a fake camera stands in for a real one. As in the host, nothing
// is shared with the browser's graphics: it comes from a plug-in once a scanner view opens.
template <class T>
int webEngineTestMain(int argc, char** argv) {
  qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
  qputenv("QTWEBENGINE_CHROMIUM_FLAGS", "--no-sandbox --disable-gpu --use-fake-device-for-media-stream");
  QApplication app(argc, argv);
  T t;
  return QTest::qExec(&t, argc, argv);
}

}  // namespace zelmo::test
