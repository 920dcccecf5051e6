#pragma once
// A simulated site controller: serves one site (`SiteModel`) over the controller side of
// the protocol on one address, answers the discovery search there, and runs the slow
// simulation that pushes changes to every logged-in client. Used by `zelmo-sim` and,
// in-process, by the end-to-end tests.
//
//   sim::Simulator sim(sim::SiteModel(*sim::Simulator::demoSite()), {.address = QHostAddress("127.0.8.1")});
//   QVERIFY(sim.start());
#include <QHostAddress>
#include <QObject>
#include <QTimer>
#include <map>
#include <memory>

#include "protocol/controller_server.h"
#include "protocol/discovery_responder.h"
#include "sim/site_model.h"

namespace zelmo::sim {

struct Options {
  QHostAddress address{QHostAddress::LocalHost};
  quint16 port = 52001;
  // Discovery: requests arrive on the request port of `address`; answers go to the answer
  // port of whoever asked.
  bool discovery = true;
  quint16 discoveryRequestPort = 52000;
  quint16 discoveryAnswerPort = 52001;
  // The slow simulation's step and the clock push; zero stops them.
  int tickMs = 3000;
  int clockMs = 60000;
};

class Simulator : public QObject {
  Q_OBJECT
 public:
  Simulator(SiteModel model, Options options, QObject* parent = nullptr);
  ~Simulator() override;

  // The demo site (built into the simulator), with its floor-plan images generated.
  static std::optional<boost::json::object> demoSite();
  // Adds a generated floor-plan image for every layout background the site names but does
  // not hold.
  static void addFloorPlans(boost::json::object& site);
  // Adds a part of a site to a site: objects merge member by member, arrays are appended to,
  // anything else is replaced.
  static void mergeSite(boost::json::object& into, const boost::json::object& part);

  bool start(QString* error = nullptr);
  SiteModel& model() { return m_model; }
  protocol::ControllerServer& server() { return m_server; }
  // Sessions logged in now.
  int loggedIn() const;
  // Sends a message to every logged-in session.
  void push(const boost::json::array& message);
  // Runs one step of the slow simulation now.
  void tick();

 Q_SIGNALS:
  void discoveryAnswered(const QHostAddress& from);
  void requestHandled(int session, const QString& word);

 private:
  void onFrame(protocol::Incoming incoming);

  SiteModel m_model;
  Options m_options;
  protocol::ControllerServer m_server;
  std::unique_ptr<protocol::DiscoveryResponder> m_discovery;
  std::map<int, QString> m_logins;
  QTimer m_tick;
  QTimer m_clock;
};

}  // namespace zelmo::sim
