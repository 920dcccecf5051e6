// Every log line of a login and of the commands that carry a password, with every debug
// category switched on: no password appears, the command words do.
#include "support/test_main.h"
#include <QLoggingCategory>
#include <QTest>

#include "ZelmoPage/global_access.h"
#include "ZelmoLib/commands/account_commands.h"
#include "ZelmoLib/commands/document_commands.h"
#include "ZelmoLib/connection/zelmo_controller.h"
#include "command_bench.h"
#include "support/test_support.h"

namespace tst_command_logs {

using namespace zelmo;
using namespace zelmo::fixtures;

namespace {

// Loopback addresses 127.B.4.50 to 127.B.4.52.
constexpr int kFirstAddress = 50;

}  // namespace

class TstCommandLogs : public QObject {
  Q_OBJECT
 private Q_SLOTS:
  void initTestCase();
  void passwordsNeverReachALogLine();

 private:
  std::unique_ptr<QTemporaryDir> m_env;
};

void TstCommandLogs::initTestCase() {
  m_env = test::isolateEnvironment("command-logs");
  QVERIFY(test::await(rsys().load()));
  test::CommandBench::configure(kFirstAddress);
}

void TstCommandLogs::passwordsNeverReachALogLine() {
  const QString added = QStringLiteral("Added-Secret-4711");
  const QString modified = QStringLiteral("Modified-Secret-0815");
  const QString changed = QStringLiteral("Changed-Secret-2342");

  auto log = std::make_unique<test::LogCapture>();

  test::CommandBench bench(kFirstAddress);
  QVERIFY(bench.login(ControllerLists::sample(), test::CommandBench::profile("admin")));
  ZelmoController& c = bench.conn();
  bench.replyNext(R"(["add_account",{"result":"OK"}])");
  QVERIFY(test::await(c.accounts().addAccount({.name = "bob", .passwd = added, .accountClass = "User", .mailAddr = {}}))
              .isAnswered());
  bench.replyNext(R"(["modify_account",{"result":"OK"}])");
  QVERIFY(test::await(c.accounts().modifyAccount("7", {.name = "bob", .passwd = modified})).isAnswered());
  bench.replyNext(R"(["change_passwd",{"result":"OK"}])");
  QVERIFY(test::await(c.accounts().changePassword({.name = test::CommandBench::kAccountName, .passwd = changed}))
              .isAnswered());

  const QStringList lines = log->lines();
  log.reset();
  // The requests did reach the controller with their passwords.
  QCOMPARE(bench.takeReceived().size(), 3);

  QVERIFY(!lines.isEmpty());
  for (const QString& secret : {test::CommandBench::kPassword, added, modified, changed})
    for (const QString& line : lines) QVERIFY2(!line.contains(secret), qPrintable(line));
  // What is logged of them is the command word.
  for (const char* word : {"login", "add_account", "modify_account", "change_passwd"}) {
    const bool named = std::any_of(lines.cbegin(), lines.cend(),
                                   [&](const QString& line) { return line.contains(QLatin1String(word)); });
    QVERIFY2(named, word);
  }
}

ZELMO_TEST_GUILESS_MAIN(TstCommandLogs)

}  // namespace tst_command_logs

#include "tst_command_logs.moc"
