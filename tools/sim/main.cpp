// zelmo-sim: a simulated site controller on one address, for the demo run and for trying
// the application without a controller.
//
//   zelmo-sim [--address 127.0.100.1] [--site FILE | --points N | --manager] [--port 52001] [--no-discovery]
//             [--write-qrc DIR] [--scanner-port PORT]
//                         says "zelmo-sim: listening on ADDRESS" on its standard output once it
//                         serves; ends with exit code 1 when it cannot listen
//   zelmo-sim --probe     runs the application's own discovery search once (where
//                         ZELMO_DISCOVERY_ADDRESS points it) and prints what it found
#include <QCommandLineParser>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QDir>
#include <QHostAddress>
#include <QSaveFile>
#include <QTcpServer>
#include <QTcpSocket>
#include <cstdio>

#include "ZelmoLib/json_util.h"
#include "ZelmoLib/link/find_controller.h"
#include "ZelmoLib/link/link_config.h"
#include "sim/areas/msm.h"
#include "sim/areas/msmreport.h"
#include "sim/simulator.h"

namespace {

// The search the application makes before it connects, as the application makes it.
QCoro::Task<void> probe(int& exitCode) {
  using namespace std::chrono_literals;
  zelmo::FindController find;
  const auto found = co_await find.getList(1000ms);
  for (const auto& [mac, entry] : found)
    std::printf("zelmo-sim: discovery found %s\n", qPrintable(zelmo::json::writeQ(entry)));
  if (found.empty()) std::fprintf(stderr, "zelmo-sim: discovery found no controller\n");
  exitCode = found.empty() ? 1 : 0;
  QCoreApplication::quit();
}

// The demo's own QR scanner page, so that the demo never loads a page from the internet: a
// short page at "/" (the camera variant) and at "qr_image.html" (the image variant) that
// tells the user where the information file of the demo is. Plain HTTP on loopback only.
class ScannerPage : public QObject {
 public:
  bool listen(const QHostAddress& address, quint16 port) {
    QObject::connect(&m_server, &QTcpServer::newConnection, this, [this] {
      while (QTcpSocket* socket = m_server.nextPendingConnection()) {
        QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        QObject::connect(socket, &QTcpSocket::readyRead, socket, [socket] { answer(socket); });
      }
    });
    return m_server.listen(address, port);
  }

 private:
  static void answer(QTcpSocket* socket) {
    // Only the request line matters; the rest of the request is read and dropped.
    const QByteArray request = socket->readAll();
    if (socket->property("answered").toBool()) return;
    socket->setProperty("answered", true);
    const QList<QByteArray> line = request.left(request.indexOf('\r')).split(' ');
    const QByteArray path = line.size() >= 2 ? line[1] : QByteArray();
    const bool image = path.endsWith("qr_image.html");
    const bool known = path == "/" || image;
    const QByteArray body =
        known ? QByteArray(
                    "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>Demo QR scanner</title></head>"
                    "<body style=\"font-family:sans-serif;text-align:center;padding:24px\">"
                    "<h2>Demo QR scanner</h2><p>") +
                    (image ? QByteArray("No image is needed in the demo.") : QByteArray("The demo uses no camera.")) +
                    QByteArray(
                        " When you go back, the application reads the controller information "
                        "files that wait in its downloads folder.</p></body></html>")
              : QByteArray("Not found");
    QByteArray reply = QByteArray(known ? "HTTP/1.1 200 OK\r\n" : "HTTP/1.1 404 Not Found\r\n") +
                       (known ? "Content-Type: text/html; charset=utf-8\r\n" : "Content-Type: text/plain\r\n") +
                       "Content-Length: " + QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n" + body;
    socket->write(reply);
    socket->disconnectFromHost();
  }

  QTcpServer m_server;
};

}  // namespace

int main(int argc, char** argv) {
  // The site draws images (the bill header, floor plans) with text on them, which needs the
  // GUI side of Qt; it never opens a window, so it takes the platform that needs no display.
  qputenv("QT_QPA_PLATFORM", "offscreen");
  // With TZ unset, glibc looks at /etc/localtime again on every local-time conversion, and
  // the site makes tens of thousands of them as it starts.
  if (qEnvironmentVariableIsEmpty("TZ")) qputenv("TZ", ":/etc/localtime");
  QGuiApplication app(argc, argv);
  QCoreApplication::setApplicationName(QStringLiteral("zelmo-sim"));
  QCommandLineParser parser;
  parser.setApplicationDescription(
      QStringLiteral("A simulated site controller.\n\n"
                     "Accounts: the demo site, a generated site (--points) and the multi-site manager (--manager)\n"
                     "each have \"Admin\" (password \"Demo-Admin1\", class Admin) and \"User\" (password\n"
                     "\"Demo-User1\", class User). On the demo site \"User\" may use nine points of the second\n"
                     "floor, on a generated site the points of \"Zone 1\", in both without set-point changes.\n"
                     "A site file (--site) has the accounts it lists. The information file of --write-qrc names\n"
                     "a site controller whose account is \"msm\" (password \"Site-Link1\")."));
  parser.addHelpOption();
  QCommandLineOption addressOpt(QStringLiteral("address"), QStringLiteral("Address to serve on (a loopback address)."),
                                QStringLiteral("ip"), QStringLiteral("127.0.100.1"));
  QCommandLineOption portOpt(QStringLiteral("port"), QStringLiteral("Websocket port."), QStringLiteral("port"),
                             QStringLiteral("52001"));
  QCommandLineOption siteOpt(QStringLiteral("site"), QStringLiteral("Site file (JSON); the demo site by default."),
                             QStringLiteral("file"));
  QCommandLineOption pointsOpt(QStringLiteral("points"),
                               QStringLiteral("Serve a generated site of N points (one group per ten points)."),
                               QStringLiteral("N"));
  QCommandLineOption functionsOpt(
      QStringLiteral("functions"),
      QStringLiteral("With --points: functions the generated site offers besides its own, comma separated "
                     "(schedule,interlock,change_over,em_stop,iaq_mon)."),
      QStringLiteral("names"));
  QCommandLineOption managerOpt(QStringLiteral("manager"),
                                QStringLiteral("Serve the multi-site manager demo (three sites) instead of a site."));
  QCommandLineOption qrcOpt(QStringLiteral("write-qrc"),
                            QStringLiteral("Write an information file into DIR: with --manager that of a site "
                                           "controller the manager has no site for yet (for adding a site), "
                                           "otherwise that of the site served."),
                            QStringLiteral("DIR"));
  QCommandLineOption scannerOpt(QStringLiteral("scanner-port"),
                                QStringLiteral("Also serve the demo's QR scanner page on this port of the address "
                                               "(http://ADDRESS:PORT/)."),
                                QStringLiteral("port"));
  QCommandLineOption noDiscoveryOpt(QStringLiteral("no-discovery"),
                                    QStringLiteral("Do not answer discovery searches."));
  QCommandLineOption tickOpt(QStringLiteral("tick"), QStringLiteral("Simulation step in milliseconds (0: none)."),
                             QStringLiteral("ms"), QStringLiteral("3000"));
  QCommandLineOption probeOpt(QStringLiteral("probe"),
                              QStringLiteral("Search for controllers as the application does, print them and exit."));
  parser.addOptions({addressOpt, portOpt, siteOpt, pointsOpt, functionsOpt, managerOpt, qrcOpt, scannerOpt,
                     noDiscoveryOpt, tickOpt, probeOpt});
  parser.process(app);

  if (parser.isSet(probeOpt)) {
    // Only where the environment points the search, never a real broadcast.
    if (zelmo::LinkConfig::current().broadcastTarget.isEmpty()) {
      std::fprintf(stderr, "zelmo-sim: --probe needs ZELMO_DISCOVERY_ADDRESS\n");
      return 2;
    }
    int exitCode = 1;
    auto task = probe(exitCode);
    QCoreApplication::exec();
    return exitCode;
  }

  zelmo::sim::Options options;
  if (!options.address.setAddress(parser.value(addressOpt))) {
    std::fprintf(stderr, "zelmo-sim: not an address: %s\n", qPrintable(parser.value(addressOpt)));
    return 2;
  }
  // Discovery answers go to whoever asked; keep the simulator to this machine.
  if (!options.address.isLoopback()) {
    std::fprintf(stderr, "zelmo-sim: serves on loopback addresses only (127.x.x.x)\n");
    return 2;
  }
  bool ok = false;
  options.port = static_cast<quint16>(parser.value(portOpt).toUInt(&ok));
  if (!ok || options.port == 0) {
    std::fprintf(stderr, "zelmo-sim: bad port\n");
    return 2;
  }
  options.discovery = !parser.isSet(noDiscoveryOpt);
  options.tickMs = parser.value(tickOpt).toInt();

  std::optional<boost::json::object> site;
  if (parser.isSet(pointsOpt)) {
    const int n = parser.value(pointsOpt).toInt(&ok);
    if (!ok || n < 1 || n > 100000) {
      std::fprintf(stderr, "zelmo-sim: --points takes 1 to 100000\n");
      return 2;
    }
    site = zelmo::sim::SiteModel::generated(n);
    if (parser.isSet(functionsOpt)) {
      boost::json::object& functions = (*site)["functions"].as_object();
      for (const QString& name : parser.value(functionsOpt).split(QLatin1Char(','), Qt::SkipEmptyParts))
        functions[name.trimmed().toStdString()] = true;
    }
  } else if (parser.isSet(managerOpt)) {
    site = zelmo::sim::area_msm::managerSite();
    zelmo::sim::area_msmreport::addDemoReports(*site);
  } else if (parser.isSet(siteOpt)) {
    QString error;
    site = zelmo::sim::SiteModel::readSiteFile(parser.value(siteOpt), &error);
    if (!site) {
      std::fprintf(stderr, "zelmo-sim: cannot read %s: %s\n", qPrintable(parser.value(siteOpt)), qPrintable(error));
      return 2;
    }
    zelmo::sim::Simulator::addFloorPlans(*site);
  } else {
    site = zelmo::sim::Simulator::demoSite();
    if (!site) {
      std::fprintf(stderr, "zelmo-sim: the built-in demo site is unreadable\n");
      return 2;
    }
    // The demo starts as the made-up part of its day leaves it.
    (*site)["made_up_start"] = true;
  }

  if (parser.isSet(qrcOpt)) {
    // The manager demo offers its spare site controller; a site offers itself.
    const bool manager = parser.isSet(managerOpt);
    const auto* identity = zelmo::json::getObject(*site, "identity");
    const QDir dir(parser.value(qrcOpt));
    QSaveFile file(dir.filePath(manager ? QStringLiteral("new_annex.qrc") : QStringLiteral("demo_site.qrc")));
    const QByteArray info = manager ? zelmo::sim::area_msm::spareControllerQrc(*site)
                                    : zelmo::sim::area_msm::controllerQrc(identity ? *identity : boost::json::object{},
                                                                          options.address.toString());
    if (!QDir().mkpath(dir.path()) || !file.open(QIODevice::WriteOnly) || file.write(info) < 0 || !file.commit()) {
      std::fprintf(stderr, "zelmo-sim: cannot write the information file into %s\n", qPrintable(dir.path()));
      return 2;
    }
  }
  zelmo::sim::Simulator sim(zelmo::sim::SiteModel(std::move(*site)), options);
  QString error;
  if (!sim.start(&error)) {
    std::fprintf(stderr, "zelmo-sim: %s\n", qPrintable(error));
    return 1;
  }
  ScannerPage scanner;
  if (parser.isSet(scannerOpt)) {
    const uint scannerPort = parser.value(scannerOpt).toUInt(&ok);
    if (!ok || scannerPort == 0 || scannerPort > 65535 ||
        !scanner.listen(options.address, static_cast<quint16>(scannerPort))) {
      std::fprintf(stderr, "zelmo-sim: cannot serve the scanner page on port %s\n",
                   qPrintable(parser.value(scannerOpt)));
      return 1;
    }
  }
  // The demo launchers wait for this line: a simulator that could not listen has ended instead.
  std::printf("zelmo-sim: listening on %s\n", qPrintable(options.address.toString()));
  std::fflush(stdout);
  return QCoreApplication::exec();
}
