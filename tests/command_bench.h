#pragma once
// A logged-in connection to a fake controller for the command tests, with account
// profiles that a test switches between, the controller's next reply set per request and
// the messages the controller received as their exact JSON text.
//
// Each test executable gives the bench the first of its loopback addresses 127.B.4.N:
// N is our discovery address, N + 1 where the discovery request goes, and the fake
// controller listens on N + 2 unless another address of the executable's range is given.
#include <QString>
#include <QStringList>
#include <boost/json.hpp>
#include <functional>
#include <memory>

#include "ZelmoLib/connection/zelmo_controller.h"
#include "fixtures/controller_lists.h"
#include "fixtures/fake_controller.h"

namespace zelmo::test {

class CommandBench {
 public:
  static inline const QString kAccountName = QStringLiteral("owner");
  static inline const QString kPassword = QStringLiteral("Bench-Passw0rd!");

  explicit CommandBench(int firstAddress, int controllerAddress = 0);
  ~CommandBench();

  // The loopback address 127.B.4.n.
  static QHostAddress address(int n);

  // Points the process's discovery at 127.B.4.firstAddress and the next address, and
  // shortens the timing; once per test executable, after `rsys().load()`.
  static void configure(int firstAddress);

  // The fake controller, not yet listening: set its identity and script before `login`.
  fixtures::FakeController& fake() { return *m_fake; }
  // The logged-in connection (after `login`).
  ZelmoController& conn() { return *m_conn; }
  std::shared_ptr<ZelmoController> connShared() { return m_conn; }

  // Serves `lists` (unless the test's script does), answers the login with `loginPayload`
  // and logs in as kAccountName.
  bool login(const fixtures::ControllerLists& lists, boost::json::object loginPayload, bool serveLists = true);

  // The logged-in connection with the account information of `profile`, or, for
  // "offline", a connection that never logged in with the "admin" profile.
  ZelmoController& controllerFor(const QString& profile);

  // The controller answers the next request of the reply's word with this message.
  void replyNext(const QString& replyText);
  // The messages received since the last call, as the exact JSON text that was sent.
  QStringList takeReceived();

  // Login reply payloads: "admin", "admin-noreg", "admin-reg-absent", "user",
  // "no-features". Each holds the favourites device p1, group g1, scene s1.
  static boost::json::object profile(const QString& name);

 private:
  int m_first;
  std::unique_ptr<fixtures::FakeController> m_fake;
  std::shared_ptr<ZelmoController> m_conn;
  std::unique_ptr<ZelmoController> m_offline;
  std::size_t m_seen = 0;
};

// The exact text of a received message: the decrypted payload as it was written.
QString messageText(const fixtures::Received& received);

// A request of the command set as a row of a test's table gives it.
using CommandCall = std::function<QCoro::Task<boost::json::value>(ZelmoController&)>;

}  // namespace zelmo::test

Q_DECLARE_METATYPE(zelmo::test::CommandCall)
