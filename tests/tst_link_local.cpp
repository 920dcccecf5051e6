// The local link against the fake controller over real websockets on loopback
// (addresses 127.B.1.30 to 127.B.1.59).
#include "support/test_main.h"
#include <QDir>
#include <QFile>
#include <QLoggingCategory>
#include <QRegularExpression>
#include <QSemaphore>
#include <QTest>
#include <QThreadPool>

#ifdef Q_OS_LINUX
#include <sys/resource.h>
#include <unistd.h>
#endif

#include "ZelmoPage/global_access.h"
#include "ZelmoLib/json_util.h"
#include "ZelmoLib/link/link_config.h"
#include "ZelmoLib/timing.h"
#include "ZelmoLib/link/ws_local.h"
#include "fixtures/discovery_responder.h"
#include "fixtures/fake_controller.h"
#include "fixtures/stream_recorder.h"
#include "support/test_key.h"
#include "support/test_support.h"

namespace tst_link_local {

using namespace zelmo;
using namespace zelmo::fixtures;
namespace bj = boost::json;

namespace {

constexpr int kSelf = 30;       // our discovery address
constexpr int kResponder = 31;  // where the discovery request goes
// Counts up and is never reset, so the 25 addresses from 32 to 56 serve all tests and data rows of
// one run, one for each Rig. The tests name 57, 58 and 59 directly where they need an address that
// no Rig can take.
int g_nextAddress = 32;         // one fresh address per fake controller, up to 56

const QString kPassword = QStringLiteral("S3cret-Pa55word");

// A fake controller on a fresh address, an inbound stream with its recorder and a local
// link to the controller.
QHostAddress nextAddress() {
  if (g_nextAddress > 56) qFatal("tst_link_local: loopback addresses used up");
  return loopback(g_nextAddress++);
}

// A link needs its controller's address and MAC, so everything is built around ctrl. Members are
// destroyed in reverse order: the link goes first, then the recorder and the stream whose address
// both were given, and the controller last. Keep that order when adding members.
struct Rig {
  Rig() : ctrl(nextAddress()) {
    // nextAddress() has already moved the counter on when this runs, so the MAC is one ahead of
    // the address: the first Rig takes address 32 and gets the MAC ending in 33, written in hex as
    // 21. It is still unique for each Rig.
    ctrl.identity().mac = QStringLiteral("02:00:00:00:00:%1").arg(g_nextAddress, 2, 16, QChar('0'));
  }
  bool listen() { return ctrl.listen(); }
  // An empty ip means the controller's real address; tests of stale addresses pass another one.
  // The MAC is read at this call, so a test that changes identity().mac has to do it first. The
  // private key comes from rsys(), which initTestCase() fills.
  WsLocal& makeLink(const QString& ip = {}) {
    link = std::make_unique<WsLocal>(&stream, ctrl.identity().mac, ip.isEmpty() ? ctrl.ip() : ip, "alder",
                                     rsys().localSettings.privateKey);
    return *link;
  }
  FakeController ctrl;
  InboundStream stream;
  StreamRecorder recorder{&stream};
  std::unique_ptr<WsLocal> link;
};

}  // namespace

class TstLinkLocal : public QObject {
  Q_OBJECT
 private Q_SLOTS:
  void initTestCase();
  void init();
  void keyExchangeAndLogin_data();
  void keyExchangeAndLogin();
  void opGoesEncryptedAsExactJsonText();
  void messageWithoutPayloadGoesUnencrypted();
  void controllerFramesAreDecryptedOrDropped();
  void longFramesKeepTheirPlace();
  void longFramesLeaveTheSharedPoolAlone();
  void unsupportedModelLogsOut();
  void otherMacIsNotTarget();
  void unusableCommonKeyGivesUpTheLink();
  void loginWaitsForPriority();
  void addressRefresh_data();
  void addressRefresh();
  void openingTimesOut();
  void refusedOpeningFails();
  void disposedWhileDiscoveringWritesNothing();
  void disposedWhileOpeningLeavesNoSocket();
  void disposedOpenLinkClosesItsSocket();
  void quickCloseReportsAtOnceAndAgainAtTheEnd();
  void closeIsReportedOnce();
  void controllerEndsTheLink_data();
  void controllerEndsTheLink();
  void closedStreamTakesNothing();
  void secretsStayOutOfTheLog();

 private:
  // Connects and waits for the key exchange (and the login when `login`).
  bool open(Rig& rig, bool login = true);

  // Held for the whole run, because a QTemporaryDir removes its directory when it is destroyed.
  std::unique_ptr<QTemporaryDir> m_env;
  // Owned by this object through its QObject parent. It serves all tests, so its list of requests
  // grows over the run.
  DiscoveryResponder* m_responder = nullptr;
};

// Runs once, before the first test. The link reads its settings from process-wide objects (rsys(),
// LinkConfig, Timing), so the environment is isolated before they are filled, and what is set here
// holds for each later test.
void TstLinkLocal::initTestCase() {
  m_env = test::isolateEnvironment("link-local");
  rsys().localSettings.privateKey = test::testPrivateKeyPem();
  auto& config = LinkConfig::current();
  config.discoveryAddress = loopback(kSelf);
  config.broadcastTarget = loopback(kResponder).toString();
  m_responder = new DiscoveryResponder(loopback(kResponder), 52000, 52001, this);
  QVERIFY(m_responder->listen());
  // A link waits out this window before it opens its socket, so a short one keeps down the time of
  // each connect() in the tests that don't depend on a discovery answer.
  Timing::current().addressRefresh = std::chrono::milliseconds(50);
}

// Runs before each test and each data row. It undoes the answers a test added and the short
// timeout of openingTimesOut(). The addressRefresh time is not restored here, so a test that
// changes it must set it back itself.
void TstLinkLocal::init() {
  m_responder->clearAnswers();
  Timing::current().connectTimeout = std::chrono::milliseconds(2000);
}

// Makes a default link only if the test has not made one, so a test can prepare its own first. The
// key is checked without a further wait: it must be ready by the time the stream delivers the
// sys_info reply. With `login`, true means that the login reply has come back too, not just that
// the request was sent.
bool TstLinkLocal::open(Rig& rig, bool login) {
  if (!rig.link) rig.makeLink();
  test::await(rig.link->connect("user1", kPassword, QStringLiteral("uuid-1")));
  if (!rig.recorder.waitFor("sys_info") || !rig.link->isKeyReady()) return false;
  return !login || rig.recorder.waitFor("login");
}

void TstLinkLocal::keyExchangeAndLogin_data() {
  QTest::addColumn<std::optional<QString>>("uuid");
  QTest::addColumn<QString>("loginText");
  QTest::newRow("uuid") << std::optional<QString>("uuid-1")
                        << QString(R"({"name":"user1","passwd":"%1","uuid":"uuid-1"})").arg(kPassword);
  // A missing uuid must still appear as a key with the value null, not be left out of the login.
  QTest::newRow("no uuid") << std::optional<QString>()
                           << QString(R"({"name":"user1","passwd":"%1","uuid":null})").arg(kPassword);
}

void TstLinkLocal::keyExchangeAndLogin() {
  QFETCH(std::optional<QString>, uuid);
  QFETCH(QString, loginText);
  Rig rig;
  QVERIFY(rig.listen());
  auto& link = rig.makeLink();
  QCOMPARE(link.url(), QString("ws://%1:52001").arg(rig.ctrl.ip()));
  QCOMPARE(link.kind(), QString("local"));
  test::await(link.connect("user1", kPassword, uuid));
  QVERIFY(link.hasSocket());

  // The public key goes in clear.
  QVERIFY(rig.ctrl.waitForReceived("sys_info"));
  const auto* sysInfo = rig.ctrl.lastReceived("sys_info");
  // In the raw string \n is a backslash and an n, as JSON writes a line break inside a string, so
  // this compares the text on the wire and not the parsed key.
  QVERIFY(sysInfo->rawText.startsWith(R"([null,null,["sys_info","-----BEGIN PUBLIC KEY-----\n)"));
  QVERIFY(!sysInfo->decrypted);

  // The reply reaches the stream as received; the login then goes encrypted.
  QVERIFY(rig.recorder.waitFor("sys_info"));
  const auto* reply = rig.recorder.last("sys_info");
  // The stream can carry frames of more than one link, so each entry must name the link it came
  // from.
  QCOMPARE(reply->from, &link);
  QCOMPARE(json::write(reply->frame[0]), std::string("null"));
  QVERIFY(reply->arg.contains("\"model\":\"alder\""));
  QVERIFY(link.isKeyReady());
  QVERIFY(rig.ctrl.waitForReceived("login"));
  const auto* login = rig.ctrl.lastReceived("login");
  QVERIFY(login->decrypted);
  QCOMPARE(login->payloadText, loginText);
  // rawText is what crossed the wire and payloadText is what the controller decrypted from it, so
  // the password may appear in the second only.
  QVERIFY(!login->rawText.contains(kPassword));

  // The controller's encrypted login reply arrives decrypted.
  QVERIFY(rig.recorder.waitFor("login"));
  // A frame has three parts: the marker "enc" or null, a null, and the message as [word, payload].
  // The marker stays "enc" after decryption; only the payload is replaced.
  const auto& frame = rig.recorder.last("login")->frame;
  QCOMPARE(json::write(frame[0]), std::string("\"enc\""));
  QCOMPARE(json::write(frame[1]), std::string("null"));
  QCOMPARE(json::stringOr(frame[2].as_array()[1].as_object(), "result"), QString("OK"));
  // The full list also shows that no "ip_update" was written, as no discovery answer was set up.
  QCOMPARE(rig.recorder.words(), QStringList({"sys_info", "login"}));
}

void TstLinkLocal::opGoesEncryptedAsExactJsonText() {
  Rig rig;
  QVERIFY(rig.listen());
  QVERIFY(open(rig));
  // 24.0 is the telling value: as a number it equals 24 or 2.4E1, so only a comparison of the text
  // shows that it is written in exactly this form.
  QVERIFY(rig.link->send(bj::array{"op", bj::object{{"p12", bj::object{{"stat", "on"}, {"sp", 24.0}}}}}));
  QVERIFY(rig.ctrl.waitForReceived("op"));
  const auto* op = rig.ctrl.lastReceived("op");
  // The anchors make the pattern cover the whole frame: the word stays readable, and the payload
  // is one string of lower-case hex digits with nothing in clear beside it.
  QVERIFY(QRegularExpression(R"(^\["enc",null,\["op","[0-9a-f]+"\]\]$)").match(op->rawText).hasMatch());
  QVERIFY(op->decrypted);
  QCOMPARE(op->payloadText, QString(R"({"p12":{"stat":"on","sp":24.0}})"));
}

void TstLinkLocal::messageWithoutPayloadGoesUnencrypted() {
  Rig rig;
  QVERIFY(rig.listen());
  QVERIFY(open(rig));
  // With only a word there is nothing to encrypt, yet the frame still carries the "enc" marker
  // once the key is set.
  QVERIFY(rig.link->send(bj::array{"mplist"}));
  QVERIFY(rig.ctrl.waitForReceived("mplist"));
  QCOMPARE(rig.ctrl.lastReceived("mplist")->rawText, QString(R"(["enc",null,["mplist"]])"));
}

void TstLinkLocal::controllerFramesAreDecryptedOrDropped() {
  Rig rig;
  QVERIFY(rig.listen());
  QVERIFY(open(rig));
  rig.recorder.clear();
  // A good frame comes first, and the bad ones that follow must neither end the link nor disturb
  // the frames after them.
  rig.ctrl.push(bj::array{"cos", bj::object{{"p1", bj::object{{"stat", "off"}}}}});
  // Three ways to be malformed before decryption matters: not JSON, an array without the three
  // parts, and a message without a word.
  rig.ctrl.sendRaw("garbage");
  rig.ctrl.sendRaw(R"([1,2])");
  rig.ctrl.sendRaw(R"([null,null,[]])");
  // "enc" frames whose payload does not decrypt are dropped, not read as data.
  rig.ctrl.sendRaw(R"(["enc",null,["op","zz"]])");
  rig.ctrl.sendRaw(R"(["enc",null,["op",{"p1":{"stat":"on"}}]])");
  rig.ctrl.sendRaw(QString(R"(["enc",null,["op","%1"]])").arg(QString(32, QLatin1Char('a'))));
  rig.ctrl.sendRaw(R"(["enc",null,["logout"]])");  // nothing to decrypt: taken
  // Once the key is set, data comes sealed: data in clear is dropped, a word alone is not.
  rig.ctrl.sendRaw(R"([null,null,["time",{"date":"2026-01-01"}]])");
  // The marker does not matter here: data in clear is dropped under "x" just as under null.
  rig.ctrl.sendRaw(R"(["x",null,["cos",{"p1":{"stat":"on"}}]])");
  rig.ctrl.sendRaw(R"([null,null,["mplist"]])");
  // Frames are delivered in order, so once this one arrives the earlier ones have been dealt with
  // and the absence of the dropped ones is certain without a fixed wait. Its date differs from
  // that of the "time" frame in clear, so the two cannot be confused.
  rig.ctrl.push(bj::array{"time", bj::object{{"date", "2026-01-02"}}});
  QVERIFY(rig.recorder.waitFor("time"));
  QCOMPARE(rig.recorder.words(), QStringList({"cos", "logout", "mplist", "time"}));
  QCOMPARE(json::write(rig.recorder.entries()[0].frame), std::string(R"(["enc",null,["cos",{"p1":{"stat":"off"}}]])"));
  QCOMPARE(json::write(rig.recorder.entries()[3].frame), std::string(R"(["enc",null,["time",{"date":"2026-01-02"}]])"));
  // This logout is a frame from the controller, so it must not be marked as an event, unlike words
  // the link writes itself.
  QVERIFY(!rig.recorder.entries()[1].event);
  QVERIFY(rig.link->hasSocket());
}

// A long frame is opened away from the event loop; the frames behind it wait for it, and a
// long one that does not decrypt is dropped in its place.
void TstLinkLocal::longFramesKeepTheirPlace() {
  Rig rig;
  QVERIFY(rig.listen());
  QVERIFY(open(rig));
  rig.recorder.clear();
  // Each point takes about 49 characters of JSON, so 5000 of them make roughly 244,000 characters
  // before encryption, enough to count as a long frame.
  bj::object points;
  for (int i = 0; i < 5000; ++i)
    points[json::toStd(QStringLiteral("p%1").arg(i))] = bj::object{{"name", "Room"}, {"type", "Ac"}, {"stat", "off"}};
  rig.ctrl.push(bj::array{"mplist", points});
  rig.ctrl.push(bj::array{"cos", bj::object{{"p1", bj::object{{"stat", "on"}}}}});
  // This is 600,000 hex digits, or 300,000 bytes, that do not decrypt. If it were delivered, a
  // second "cos" would stand before "time" in the list below.
  rig.ctrl.sendRaw(QString(R"(["enc",null,["cos","%1"]])").arg(QString(600'000, QLatin1Char('a'))));
  rig.ctrl.push(bj::array{"time", bj::object{{"date", "2026-01-02"}}});
  QVERIFY(rig.recorder.waitFor("time"));
  QCOMPARE(rig.recorder.words(), QStringList({"mplist", "cos", "time"}));
  // Comparing the whole text shows that the large payload came through complete and with its keys
  // in the same order.
  QCOMPARE(json::write(rig.recorder.entries()[0].frame),
           json::write(bj::array{"enc", nullptr, bj::array{"mplist", points}}));
  QCOMPARE(json::write(rig.recorder.entries()[1].frame), std::string(R"(["enc",null,["cos",{"p1":{"stat":"on"}}]])"));
}

#ifdef Q_OS_LINUX
namespace {
// The niceness of each thread of this process named `name`.
QList<int> nicenessOfThreads(const QByteArray& name) {
  QList<int> out;
  // Linux lists each thread of the process as a directory named by its thread id.
  for (const QString& tid : QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
    QFile comm(QStringLiteral("/proc/self/task/%1/comm").arg(tid));
    // A thread may end between the listing and this open, so a failed open just skips it. The
    // kernel ends the name with a line break, which trimmed() removes before the comparison.
    if (!comm.open(QIODevice::ReadOnly) || comm.readAll().trimmed() != name) continue;
    // On Linux niceness belongs to the single thread, and PRIO_PROCESS accepts a thread id, so
    // this reads that thread's value and not that of the whole process.
    out << ::getpriority(PRIO_PROCESS, static_cast<id_t>(tid.toInt()));
  }
  return out;
}
}  // namespace
#endif

// A long frame is opened on threads of the link's own, which yield to the event loop: the
// process's shared pool, where bills and reports are made, neither holds it up while it is
// busy nor is left at the lower priority afterwards.
void TstLinkLocal::longFramesLeaveTheSharedPoolAlone() {
  Rig rig;
  QVERIFY(rig.listen());
  QVERIFY(open(rig));
  rig.recorder.clear();
  bj::object points;
  for (int i = 0; i < 5000; ++i)
    points[json::toStd(QStringLiteral("p%1").arg(i))] = bj::object{{"name", "Room"}, {"type", "Ac"}, {"stat", "off"}};
  QThreadPool& shared = *QThreadPool::globalInstance();
  const int threads = shared.maxThreadCount();
  // With one thread allowed and that thread blocked, anything the link queued on the shared pool
  // could not start, and the frame would not come.
  shared.setMaxThreadCount(1);
  // The shared pool's one thread is taken by work that waits for the frame.
  QSemaphore release;
  shared.start([&release] { release.acquire(); });
  rig.ctrl.push(bj::array{"mplist", points});
  // The result is kept and checked only after the cleanup. A failing QVERIFY here would return at
  // once, with the pool still limited to one thread and its job waiting on a semaphore that is
  // being destroyed.
  const bool came = rig.recorder.waitFor("mplist");
  release.release();
  shared.waitForDone();
  shared.setMaxThreadCount(threads);
  QVERIFY(came);
#ifdef Q_OS_LINUX
  const int own = ::getpriority(PRIO_PROCESS, 0);
  // Niceness runs from -20 to 19, so -100 can't be a real reading and shows up if the job never
  // ran.
  int sharedNiceness = -100;
  shared.start([&sharedNiceness] { sharedNiceness = ::getpriority(PRIO_PROCESS, static_cast<id_t>(::gettid())); });
  // Waiting here makes the job's write to the local variable complete before it is read.
  shared.waitForDone();
  QCOMPARE(sharedNiceness, own);
  const QList<int> openers = nicenessOfThreads("zelmo-opener");
  // Without this check the loop below would pass on an empty list, for example if the threads were
  // renamed.
  QVERIFY(!openers.isEmpty());
  for (int niceness : openers) QVERIFY(niceness >= 10);
#endif
}

void TstLinkLocal::unsupportedModelLogsOut() {
  Rig rig;
  // The link is made for "alder", so the model in the controller's reply does not match although
  // the MAC does.
  rig.ctrl.identity().model = "spruce";
  QVERIFY(rig.listen());
  rig.makeLink();
  test::await(rig.link->connect("user1", kPassword, std::nullopt));
  QVERIFY(rig.recorder.waitFor("connection_closed"));
  // The sys_info reply itself is held back: the stream sees only the logout with its reason, and
  // then the end of the connection.
  QCOMPARE(rig.recorder.words(), QStringList({"logout", "connection_closed"}));
  QCOMPARE(rig.recorder.entries()[0].arg, QString("not_target"));
  QCOMPARE(rig.ctrl.count("login"), 0);
  QVERIFY(!rig.link->isKeyReady());
  QVERIFY(!rig.link->hasSocket());
}

void TstLinkLocal::otherMacIsNotTarget() {
  Rig rig;
  // Only the reply is edited. The link is still made with the controller's own MAC, so it meets a
  // device that names itself differently. The word is "not_target" here, not the "logout" that a
  // wrong model gives.
  rig.ctrl.setSysInfoEdit([](bj::object& payload) { payload["macaddr"] = "02:ff:ff:ff:ff:ff"; });
  QVERIFY(rig.listen());
  rig.makeLink();
  test::await(rig.link->connect("user1", kPassword, std::nullopt));
  QVERIFY(rig.recorder.waitFor("connection_closed"));
  QCOMPARE(rig.recorder.words(), QStringList({"not_target", "connection_closed"}));
  QCOMPARE(rig.recorder.entries()[1].arg, QString("local"));
  QCOMPARE(rig.ctrl.count("login"), 0);
  // The refusal must also reach the other side: the controller sees its session end.
  QVERIFY(rig.ctrl.waitForLiveSessions(0));
}

void TstLinkLocal::unusableCommonKeyGivesUpTheLink() {
  Rig rig;
  // The model and the MAC are right, so sys_info is delivered as usual and the link fails only
  // when it takes up the key.
  rig.ctrl.setSysInfoEdit([](bj::object& payload) { payload["common_key"] = "AAAA"; });
  QVERIFY(rig.listen());
  rig.makeLink();
  test::await(rig.link->connect("user1", kPassword, std::nullopt));
  QVERIFY(rig.recorder.waitFor("connection_closed"));
  QCOMPARE(rig.recorder.words(), QStringList({"sys_info", "connection_closed"}));
  QVERIFY(!rig.link->isKeyReady());
  // The password never went out, in clear or otherwise.
  QCOMPARE(rig.ctrl.count("login"), 0);
  for (const auto& r : rig.ctrl.received()) QVERIFY(!r.rawText.contains(kPassword));
}

void TstLinkLocal::loginWaitsForPriority() {
  Rig rig;
  QVERIFY(rig.listen());
  auto& link = rig.makeLink();
  QVERIFY(link.hasPriority());
  // Withdrawn before connect(), so the key exchange runs without the priority and only the login
  // is held back. open() gets false because waiting for a login would fail.
  link.withdrawPriority();
  QVERIFY(open(rig, false));
  // Something that must not happen gives no signal to wait for, so this allows time for a wrong
  // login to arrive.
  QTest::qWait(100);
  QCOMPARE(rig.ctrl.count("login"), 0);
  // The priority with the key ready: the login goes at once.
  link.setPriority();
  QVERIFY(rig.ctrl.waitForReceived("login"));
  QCOMPARE(rig.ctrl.count("login"), 1);
}

void TstLinkLocal::addressRefresh_data() {
  QTest::addColumn<QString>("answer");  // "moved", "same" or "none"
  QTest::newRow("moved") << "moved";
  QTest::newRow("same address") << "same";
  QTest::newRow("not found") << "none";
}

void TstLinkLocal::addressRefresh() {
  QFETCH(QString, answer);
  Rig rig;
  QVERIFY(rig.listen());
  if (answer != "none") m_responder->addAnswer(rig.ctrl.address(), rig.ctrl.discoveryAnswer());
  // An answer for another controller changes nothing.
  m_responder->addAnswer(loopback(59), bj::object{{"model", "alder"}, {"macaddr", "02:00:00:00:99:99"}});
  const QString stale = loopback(58).toString();
  // In the "moved" row the link starts at an address where no controller listens, so it can only
  // get through by taking the address from the answer.
  auto& link = rig.makeLink(answer == "moved" ? stale : rig.ctrl.ip());
  // The responder lives through the whole run, so the test counts the increase and not the total.
  const auto requestsBefore = m_responder->requests().size();
  // The link listens for answers the whole window: long enough for a loaded machine's answer.
  Timing::current().addressRefresh = std::chrono::milliseconds(1500);
  test::await(link.connect("user1", kPassword, std::nullopt));
  // Set back before the first check that follows, since a failing check returns from the test and
  // init() does not restore this value.
  Timing::current().addressRefresh = std::chrono::milliseconds(50);
  QCOMPARE(m_responder->requests().size(), requestsBefore + 1);
  if (answer == "moved") {
    QVERIFY(rig.recorder.waitFor("ip_update"));
    // The address change must come before anything the controller sends, so that it is the first
    // entry, ahead of sys_info.
    QCOMPARE(rig.recorder.entries()[0].word, QString("ip_update"));
    QCOMPARE(rig.recorder.entries()[0].arg, rig.ctrl.ip());
    QCOMPARE(link.ipAddr(), rig.ctrl.ip());
    QCOMPARE(link.url(), QString("ws://%1:52001").arg(rig.ctrl.ip()));
  }
  // Either way the link reaches the controller and writes no (other) address change.
  QVERIFY(rig.recorder.waitFor("login"));
  QCOMPARE(rig.recorder.count("ip_update"), answer == "moved" ? 1 : 0);
}

void TstLinkLocal::openingTimesOut() {
  // Shorter than the 2000 ms that init() sets, so the test needn't sit through the normal timeout.
  Timing::current().connectTimeout = std::chrono::milliseconds(300);
  Rig rig;
  QVERIFY(rig.listen());
  rig.ctrl.setAccepting(false);  // the opening handshake is never answered
  rig.makeLink();
  test::await(rig.link->connect("user1", kPassword, std::nullopt));
  QVERIFY(rig.recorder.waitFor("connection_failed"));
  // An opening that never succeeded gives "connection_failed" alone, with no "connection_closed"
  // after it.
  QCOMPARE(rig.recorder.words(), QStringList({"connection_failed"}));
  QCOMPARE(rig.recorder.entries()[0].arg, QString("local"));
  QVERIFY(!rig.link->hasSocket());
  QVERIFY(!rig.link->sink());
  QVERIFY(!rig.link->send(bj::array{"mplist"}));
}

void TstLinkLocal::refusedOpeningFails() {
  // No Rig here, because no controller is wanted. The link is declared last so that it is
  // destroyed before the stream it was given.
  InboundStream stream;
  StreamRecorder recorder(&stream);
  WsLocal link(&stream, "02:00:00:00:00:99", loopback(57).toString(), "alder",
               rsys().localSettings.privateKey);  // nobody listens there
  test::await(link.connect("user1", kPassword, std::nullopt));
  QVERIFY(recorder.waitFor("connection_failed"));
  // Leaves time for a second report, which the exact comparison below would catch.
  QTest::qWait(50);
  QCOMPARE(recorder.words(), QStringList({"connection_failed"}));
  QVERIFY(!link.hasSocket());
}

void TstLinkLocal::disposedWhileDiscoveringWritesNothing() {
  Rig rig;
  QVERIFY(rig.listen());
  m_responder->addAnswer(rig.ctrl.address(), rig.ctrl.discoveryAnswer());
  rig.makeLink(loopback(58).toString());
  // dispose() follows before the event loop gets a turn through await(), so the link is still in
  // its discovery window. The answer set up above would otherwise give an "ip_update" and then a
  // session.
  auto task = rig.link->connect("user1", kPassword, std::nullopt);
  rig.link->dispose();
  // The task must still run to its end after the disposal; otherwise the wait would not finish
  // normally.
  test::await(std::move(task));
  QTest::qWait(100);
  QVERIFY(rig.recorder.entries().empty());  // not even the "ip_update"
  QVERIFY(!rig.link->hasSocket());
  QCOMPARE(rig.ctrl.totalSessions(), 0);
  QVERIFY(rig.link->isDisposed());
}

void TstLinkLocal::disposedWhileOpeningLeavesNoSocket() {
  Rig rig;
  QVERIFY(rig.listen());
  rig.ctrl.setAccepting(false);
  rig.makeLink();
  auto task = rig.link->connect("user1", kPassword, std::nullopt);
  // The controller leaves the handshake unanswered, which holds the link in the state between
  // having a socket and being open, so that dispose() hits exactly that moment.
  QVERIFY(QTest::qWaitFor([&] { return rig.link->hasSocket(); }, 2000));
  rig.link->dispose();
  QVERIFY(!rig.link->hasSocket());
  test::await(std::move(task));
  QTest::qWait(100);
  QVERIFY(rig.recorder.entries().empty());
  // Deleting a link in the middle of its opening is safe as well.
  Rig other;
  QVERIFY(other.listen());
  other.ctrl.setAccepting(false);
  other.makeLink();
  auto task2 = other.link->connect("user1", kPassword, std::nullopt);
  QVERIFY(QTest::qWaitFor([&] { return other.link->hasSocket(); }, 2000));
  // The task outlives its link here. It must still finish, and it must write nothing to the
  // stream.
  other.link.reset();
  test::await(std::move(task2));
  QVERIFY(other.recorder.entries().empty());
}

void TstLinkLocal::disposedOpenLinkClosesItsSocket() {
  Rig rig;
  QVERIFY(rig.listen());
  QVERIFY(open(rig));
  QCOMPARE(rig.ctrl.liveSessions(), 1);
  rig.recorder.clear();
  rig.link->dispose();
  QVERIFY(!rig.link->hasSocket());
  QVERIFY(!rig.link->send(bj::array{"mplist"}));
  // Pushed while the connection may still be closing, so a frame could yet arrive; the disposed
  // link must not pass it on.
  rig.ctrl.push(bj::array{"cos", bj::object{}});
  QVERIFY(rig.ctrl.waitForLiveSessions(0));
  QTest::qWait(50);
  QVERIFY(rig.recorder.entries().empty());
  // A disposed link never opens again.
  test::await(rig.link->connect("user1", kPassword, std::nullopt));
  // totalSessions() counts ended sessions too, so staying at 1 shows that the second connect()
  // made no new connection.
  QCOMPARE(rig.ctrl.totalSessions(), 1);
}

void TstLinkLocal::quickCloseReportsAtOnceAndAgainAtTheEnd() {
  Rig rig;
  QVERIFY(rig.listen());
  QVERIFY(open(rig));
  rig.recorder.clear();
  rig.link->quickClose();
  // Waits for the second report; waiting for the first alone would pass before the socket has
  // really ended.
  QVERIFY(rig.recorder.waitFor("connection_closed", 2));
  QCOMPARE(rig.recorder.words(), QStringList({"connection_closed", "connection_closed"}));
  QVERIFY(!rig.link->hasSocket());
}

void TstLinkLocal::closeIsReportedOnce() {
  Rig rig;
  QVERIFY(rig.listen());
  QVERIFY(open(rig));
  rig.recorder.clear();
  rig.link->close();
  QVERIFY(rig.recorder.waitFor("connection_closed"));
  // Unlike quickClose(), close() may report only once, so this gives a second report time to show
  // up.
  QTest::qWait(100);
  QCOMPARE(rig.recorder.words(), QStringList({"connection_closed"}));
  QVERIFY(!rig.link->hasSocket());
  QVERIFY(rig.ctrl.waitForLiveSessions(0));
}

void TstLinkLocal::controllerEndsTheLink_data() {
  QTest::addColumn<bool>("abort");
  QTest::addColumn<QStringList>("words");
  QTest::newRow("close") << false << QStringList({"connection_closed"});
  // A cut connection gives the error first and then the same closing word as an orderly end, so a
  // reader of the stream can rely on "connection_closed" in both cases.
  QTest::newRow("connection cut") << true << QStringList({"connection_err", "connection_closed"});
}

void TstLinkLocal::controllerEndsTheLink() {
  QFETCH(bool, abort);
  QFETCH(QStringList, words);
  Rig rig;
  // The controller acts on the "mplist" request, so the end comes at a known point after the
  // login, and the cleared recorder holds only what the ending writes.
  rig.ctrl.script().on("mplist", {abort ? Step::abort() : Step::close()});
  QVERIFY(rig.listen());
  QVERIFY(open(rig));
  rig.recorder.clear();
  QVERIFY(rig.link->send(bj::array{"mplist"}));
  QVERIFY(rig.recorder.waitFor("connection_closed"));
  QTest::qWait(100);
  QCOMPARE(rig.recorder.words(), words);
  QCOMPARE(rig.recorder.last("connection_closed")->arg, QString("local"));
  QVERIFY(!rig.link->hasSocket());
  QVERIFY(!rig.link->sink());
}

void TstLinkLocal::closedStreamTakesNothing() {
  {
    // Delivery comes on a later event-loop turn, in order; closing drops what is queued.
    InboundStream stream;
    StreamRecorder recorder(&stream);
    QVERIFY(stream.write(InboundStream::event("a"), nullptr));
    QVERIFY(stream.writeEvent(InboundStream::event("b", "x"), nullptr));
    // Nothing may be delivered inside write() itself, so a writer is not re-entered by its reader.
    QVERIFY(recorder.entries().empty());
    QVERIFY(recorder.waitFor("b"));
    QCOMPARE(recorder.words(), QStringList({"a", "b"}));
    // "c" is accepted because the stream is still open, but it is dropped as close() comes before
    // its delivery. "d" is refused at once.
    QVERIFY(stream.write(InboundStream::event("c"), nullptr));
    stream.close();
    QVERIFY(!stream.isOpen());
    QVERIFY(!stream.write(InboundStream::event("d"), nullptr));
    QTest::qWait(20);
    QCOMPARE(recorder.words(), QStringList({"a", "b"}));
  }
  Rig rig;
  QVERIFY(rig.listen());
  QVERIFY(open(rig));
  rig.recorder.clear();
  rig.stream.close();
  // With the stream closed first, neither this frame nor the end of the connection that follows
  // may leave an entry, not even "connection_closed".
  rig.ctrl.push(bj::array{"cos", bj::object{}});
  rig.ctrl.closeAll();
  QVERIFY(rig.ctrl.waitForLiveSessions(0));
  QTest::qWait(50);
  QVERIFY(rig.recorder.entries().empty());
}

void TstLinkLocal::secretsStayOutOfTheLog() {
  // Started before the Rig exists and with debug output on, so that the most detailed lines of the
  // whole link life are examined.
  auto log = std::make_unique<test::LogCapture>(QStringLiteral("zelmo.*.debug=true"));
  QString commonKey;
  {
    Rig rig;
    // The hook changes nothing; it only copies the key from the outgoing reply so that the log can
    // be searched for it.
    rig.ctrl.setSysInfoEdit([&commonKey](bj::object& payload) { commonKey = json::stringOr(payload, "common_key"); });
    // Covers a secret that arrives from the controller, while the "add_account" message below
    // covers one that the link sends.
    rig.ctrl.script().on(
        "get_account_list",
        {Step::reply(
            bj::array{"get_account_list", bj::object{{"u1", bj::object{{"name", "u1"}, {"passwd", "acc0unt-Pw"}}}}})});
    QVERIFY(rig.listen());
    QVERIFY(open(rig));
    QVERIFY(rig.link->send(bj::array{"add_account", bj::object{{"name", "u2"}, {"passwd", "n3w-Passw0rd"}}}));
    QVERIFY(rig.link->send(bj::array{"get_account_list"}));
    QVERIFY(rig.recorder.waitFor("get_account_list"));
    QVERIFY(rig.ctrl.waitForReceived("add_account"));
  }
  // Read after the inner block, so lines written while the Rig is torn down are included, and
  // before the capture ends.
  const QStringList lines = log->lines();
  log.reset();
  // Guards for the search below: it would prove nothing if the key had not been captured or if
  // hardly anything had been logged.
  QVERIFY(!commonKey.isEmpty());
  QVERIFY(lines.size() > 5);
  const QString all = lines.join('\n');
  QVERIFY(all.contains("login"));
  // The field name "passwd" is searched for as well, so a payload logged with only its values
  // masked would still fail.
  for (const QString& secret : {kPassword, QString("acc0unt-Pw"), QString("n3w-Passw0rd"), commonKey, QString("passwd"),
                                QString("PRIVATE KEY")})
    QVERIFY2(!all.contains(secret), qPrintable(secret));
}

ZELMO_TEST_GUILESS_MAIN(TstLinkLocal)

}  // namespace tst_link_local

#include "tst_link_local.moc"
