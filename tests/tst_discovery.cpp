// Controller discovery against the UDP responder (addresses 127.B.1.10 to 127.B.1.29),
// controller-information files in a temporary downloads folder, the supported models and
// the account rules.
#include "support/test_main.h"
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QSignalSpy>
#include <QTest>
#include <QUdpSocket>

#ifdef Q_OS_UNIX
#include <sys/stat.h>
#endif

#include "ZelmoLib/link/find_controller.h"
#include "ZelmoLib/json_util.h"
#include "ZelmoLib/link/link_config.h"
#include "ZelmoLib/link/qrc_file_reader.h"
#include "ZelmoLib/settings/reg_exp_check.h"
#include "ZelmoLib/link/zelmo_app_info.h"
#include "fixtures/discovery_responder.h"
#include "fixtures/fake_controller.h"
#include "support/loopback.h"
#include "support/test_support.h"

namespace tst_discovery {

using namespace zelmo;
using namespace zelmo::fixtures;
namespace bj = boost::json;
using namespace std::chrono_literals;

namespace {

// Host numbers of the searching side and of the responder. The tests give 12 to 20 to the
// controllers that answer, so none of them shares an address with these two.
constexpr int kSelf = 10;
constexpr int kResponder = 11;

// Builds what a controller sends. It holds no address: the "ipaddr" of a found entry comes from
// the sender.
bj::object answer(const QString& model, const QString& mac, const QString& name = "ctrl") {
  return bj::object{
      {"model", json::fromQ(model)}, {"version", "1.2"}, {"macaddr", json::fromQ(mac)}, {"name", json::fromQ(name)}};
}

// The base64 text of a ".qrc" file for `info`.
QByteArray qrcText(const bj::object& info) { return QByteArray::fromStdString(json::write(info)).toBase64(); }

// A file names its members differently from a network answer. As qrcFilesReadByTheRules() shows,
// "mac_addr" turns into "macaddr", "ip_addr" into "ipaddr", "vuq_connect" into "cloud" and
// "vuq_url" into "url", while "appVer" does not appear in the entry.
bj::object qrcInfo(const QString& mac, const QString& model = "alder") {
  return bj::object{{"mac_addr", json::fromQ(mac)},
                    {"ip_addr", "192.168.1.20"},
                    {"name", "Hall"},
                    {"model", json::fromQ(model)},
                    {"appVer", "2.7.0"},
                    {"version", "3.1"},
                    {"vuq_connect", true},
                    {"vuq_url", "wss://relay.example/ws"}};
}

// Searches and gives what the search read once the responder has sent every answer: the wait
// ends on that event, not after a waiting time that a loaded machine may overrun.
bj::object searchAnswered(FindController& finder, DiscoveryResponder& responder) {
  // The spy must exist before the search starts, or a signal sent early would be lost. For the
  // same reason the next check looks for a recorded signal before it waits for a new one.
  QSignalSpy answered(&responder, &DiscoveryResponder::requestAnswered);
  finder.find();
  // A timeout only warns; the caller's comparison of the found entries then fails the test.
  if (answered.isEmpty() && !answered.wait(ZELMO_TEST_WAIT_MS)) qWarning("the responder never answered");
  return finder.list();
}

}  // namespace

// All tests share one responder and the process-wide LinkConfig, both set up once by
// initTestCase(). Before each test and each data row, init() drops the planned answers and empties
// the downloads folder. The discovery tests plan answers in the responder and run a search, while
// the tests of information files write into the folder and read it back.
class TstDiscovery : public QObject {
  Q_OBJECT
 private Q_SLOTS:
  void initTestCase();
  void init();
  void findsTheFakeController();
  void answersArrivedBeforeTheWindowEndedCount();
  void laterAnswerOfTheSameMacWins();
  void answersOutsideTheRulesAreDropped_data();
  void answersOutsideTheRulesAreDropped();
  void nothingFoundAfterTheWaitingTime();
  void searchObjectGoneMeanwhile();
  void broadcastTargetFromPlatformText_data();
  void broadcastTargetFromPlatformText();
  void qrcEmptyOrMissingFolder();
  void qrcFilesReadByTheRules();
  void qrcAddressesAreChecked_data();
  void qrcAddressesAreChecked();
  void qrcSameMacAndNewestFile();
  void qrcNewestFileIsNeverReplaced();
  void qrcOversizedFileSkipped();
  void supportedModelsAndRoles();
  void username_data();
  void username();
  void password_data();
  void password();

 private:
  void writeFile(const QString& name, const QByteArray& text);
  // Lies inside the isolated environment, so the tests never touch the user's own downloads.
  QString downloads() const { return m_env->filePath("downloads"); }

  std::unique_ptr<QTemporaryDir> m_env;
  std::unique_ptr<DiscoveryResponder> m_responder;
};

void TstDiscovery::initTestCase() {
  // Comes first, so that the settings changed below belong to the isolated process.
  m_env = test::isolateEnvironment("discovery");
  auto& config = LinkConfig::current();
  config.discoveryAddress = loopback(kSelf);
  // The request goes to the responder's one loopback address instead of a real broadcast, which
  // keeps the search off the network of the machine.
  config.broadcastTarget = loopback(kResponder).toString();
  m_responder = std::make_unique<DiscoveryResponder>(loopback(kResponder));
  QVERIFY(m_responder->listen());
}

void TstDiscovery::init() {
  m_responder->clearAnswers();
  // The folder is removed and made again, because some tests leave subfolders or a pipe in it and
  // others delete the folder itself.
  QDir(downloads()).removeRecursively();
  QDir().mkpath(downloads());
}

// The name may contain a subfolder, which must exist already. The file is closed when `f` goes out
// of scope, so its content is complete once this returns.
void TstDiscovery::writeFile(const QString& name, const QByteArray& text) {
  QFile f(QDir(downloads()).filePath(name));
  QVERIFY(f.open(QIODevice::WriteOnly));
  f.write(text);
}

void TstDiscovery::findsTheFakeController() {
  // The controller serves here as the source of an address, an identity and a discovery answer; it
  // is the responder that sends the answer.
  FakeController ctrl(loopback(12));
  m_responder->addAnswer(ctrl.address(), ctrl.discoveryAnswer());
  FindController finder;
  // The responder is shared with the other tests, so the check counts from here instead of
  // expecting exactly one request.
  const auto before = m_responder->requests().size();
  const bj::object found = searchAnswered(finder, *m_responder);
  // Reading the list has also ended the search.
  QVERIFY(!finder.isListening());
  // The request: exactly {"model":"all"} from our request port to the request port.
  QCOMPARE(m_responder->requests().size(), before + 1);
  QCOMPARE(m_responder->requests().back().payload, QByteArray(R"({"model":"all"})"));
  QCOMPARE(m_responder->requests().back().sender, loopback(kSelf));
  QCOMPARE(m_responder->requests().back().senderPort, quint16(52000));
  QCOMPARE(found.size(), std::size_t(1));
  // The comparison is of the written text, so the order of the members counts too. The mac stands
  // in it twice, as the key and as "macaddr"; `%1` fills both places.
  const QString expected = QString(R"({"%1":{"model":"alder","version":"1.0.0","macaddr":"%1",)"
                                   R"("name":"Fake controller","ipaddr":"%2"}})")
                               .arg(ctrl.identity().mac, loopback(12).toString());
  QCOMPARE(json::writeQ(found), expected);
}

// An answer that arrived within the waiting time counts although the event loop had not read
// it when the time ended (a busy loop may run the window's end first).
void TstDiscovery::answersArrivedBeforeTheWindowEndedCount() {
  FindController finder;
  // Opens the answer socket without sending a request, so the datagram written below is the only
  // answer this test produces.
  finder._listen();
  QVERIFY(finder.isListening());
  QUdpSocket controller;
  // Port 0 lets the system choose a free port, so an answer has to count whatever port it is sent
  // from.
  QVERIFY(controller.bind(loopback(20), 0));
  const auto& config = LinkConfig::current();
  const QByteArray payload = QByteArray::fromStdString(json::write(answer("alder", "02:00:00:00:00:14")));
  QCOMPARE(controller.writeDatagram(payload, config.discoveryAddress, config.discoveryAnswerPort),
           qint64(payload.size()));
  // No turn of the event loop in between: the answer waits in the socket, unread.
  const bj::object found = finder.list();
  QCOMPARE(found.size(), std::size_t(1));
  QVERIFY(found.contains("02:00:00:00:00:14"));
}

void TstDiscovery::laterAnswerOfTheSameMacWins() {
  // The last part of each mac is the host number in hexadecimal, 13 being 0d. The third answer
  // breaks that pattern on purpose: it comes from host 15 with the mac of host 13.
  m_responder->addAnswer(loopback(13), answer("alder", "02:00:00:00:00:0d", "first"));
  m_responder->addAnswer(loopback(14), answer("birch", "02:00:00:00:00:0e", "other"));
  m_responder->addAnswer(loopback(15), answer("alder", "02:00:00:00:00:0d", "second"));
  FindController finder;
  const bj::object found = searchAnswered(finder, *m_responder);
  // Three answers give two entries, because the mac is the key.
  QCOMPARE(found.size(), std::size_t(2));
  const auto* entry = json::getObject(found, "02:00:00:00:00:0d");
  QVERIFY(entry);
  QCOMPARE(json::stringOr(*entry, "name"), QString("second"));
  // The later answer replaces the whole entry and not just its name, so the address is now that of
  // host 15.
  QCOMPARE(json::stringOr(*entry, "ipaddr"), loopback(15).toString());
}

// Each row breaks one rule and keeps the rest as good as it can, so that a failing row points to
// the rule that is no longer kept.
void TstDiscovery::answersOutsideTheRulesAreDropped_data() {
  QTest::addColumn<QByteArray>("payload");
  QTest::newRow("unsupported model") << QByteArray(R"({"model":"spruce","macaddr":"m1"})");
  QTest::newRow("no model") << QByteArray(R"({"macaddr":"m1","name":"x"})");
  QTest::newRow("model not a text") << QByteArray(R"({"model":1,"macaddr":"m1"})");
  // Model words are compared with their case, so "Alder" is not "alder".
  QTest::newRow("model case") << QByteArray(R"({"model":"Alder","macaddr":"m1"})");
  QTest::newRow("no mac") << QByteArray(R"({"model":"alder"})");
  QTest::newRow("mac not a text") << QByteArray(R"({"model":"alder","macaddr":7})");
  QTest::newRow("array") << QByteArray(R"(["alder","m1"])");
  QTest::newRow("not json") << QByteArray("model=alder");
  // The byte 0xff cannot occur in UTF-8; apart from it this is a well-formed answer with a
  // supported model.
  QTest::newRow("not utf-8") << QByteArray("{\"model\":\"alder\",\"macaddr\":\"\xff\"}");
  // A datagram without content can arrive over UDP and must be dropped like other unreadable text.
  QTest::newRow("empty") << QByteArray();
}

void TstDiscovery::answersOutsideTheRulesAreDropped() {
  QFETCH(QByteArray, payload);
  m_responder->addAnswer(loopback(16), payload);
  // A good answer follows the bad one. Finding exactly this one shows that the bad answer is
  // dropped and does not end the search or spoil the others.
  m_responder->addAnswer(loopback(17), answer("hazel", "02:00:00:00:00:11"));
  FindController finder;
  const bj::object found = searchAnswered(finder, *m_responder);
  QCOMPARE(found.size(), std::size_t(1));
  QVERIFY(found.contains("02:00:00:00:00:11"));
  // Members an answer lacks are present with no value; others are ignored.
  const auto only = FindController::entryFromAnswer(R"({"model":"alder","macaddr":"m","extra":1})", loopback(18));
  // Checked before the value is read, as entryFromAnswer() gives nothing for an answer it refuses.
  QVERIFY(only);
  const std::string expected = R"({"model":"alder","version":null,"macaddr":"m","name":null,"ipaddr":")" +
                               loopback(18).toString().toStdString() + R"("})";
  QCOMPARE(json::write(*only), expected);
}

void TstDiscovery::nothingFoundAfterTheWaitingTime() {
  FindController finder;
  QElapsedTimer clock;
  clock.start();
  const bj::object found = test::await(finder.getList(200ms));
  // The search must use up its whole waiting time even if nothing answers, since a slow controller
  // may still come.
  QVERIFY(clock.elapsed() >= 200);
  QVERIFY(found.empty());
  // A broadcast address that does not parse: nothing is sent, the search still ends.
  LinkConfig::current().broadcastTarget = "not an address";
  const auto before = m_responder->requests().size();
  // The temporary finder lives until the end of the full expression, and so until the awaited
  // search is over.
  QVERIFY(test::await(FindController().getList(50ms)).empty());
  // An unchanged count of requests shows that nothing reached the responder.
  QCOMPARE(m_responder->requests().size(), before);
  // The target is shared by the whole process, and later searches need the responder's address
  // again.
  LinkConfig::current().broadcastTarget = loopback(kResponder).toString();
}

void TstDiscovery::searchObjectGoneMeanwhile() {
  m_responder->addAnswer(loopback(19), answer("alder", "02:00:00:00:00:13"));
  // Made with `new` so that the test can choose the moment of its end.
  auto* finder = new FindController;
  auto task = finder->getList(200ms);
  // Lets the search run for 20 of its 200 ms, so that the finder is deleted while the task is
  // still waiting.
  QTest::qWait(20);
  delete finder;
  // The task must finish without touching the deleted finder. Its result is empty although an
  // answer was planned.
  QVERIFY(test::await(std::move(task)).empty());
}

// An empty target in a row stands for text that is refused. Empty input is a case of its own: it
// falls back to the general broadcast address.
void TstDiscovery::broadcastTargetFromPlatformText_data() {
  QTest::addColumn<QString>("text");
  QTest::addColumn<QString>("target");
  QTest::newRow("leading slash") << "/192.168.1.255"
                                 << "192.168.1.255";
  QTest::newRow("plain") << "10.0.0.255"
                         << "10.0.0.255";
  QTest::newRow("none") << ""
                        << "255.255.255.255";
  QTest::newRow("not an address") << "bcast"
                                  << "";
}

void TstDiscovery::broadcastTargetFromPlatformText() {
  QFETCH(QString, text);
  QFETCH(QString, target);
  const auto address = FindController::targetFromText(text);
  // A missing address is turned into an empty string to match the rows; QString compares null and
  // empty as equal.
  QCOMPARE(address ? address->toString() : QString(), target);
}

void TstDiscovery::qrcEmptyOrMissingFolder() {
  // The content is a valid information file, so it is the ending alone that keeps it out.
  writeFile("notes.txt", qrcText(qrcInfo("aa:00:00:00:00:01")));
  QVERIFY(test::await(QrcFileReader().getList()).empty());
  QVERIFY(test::await(QrcFileReader().getRecentlyScanned()).empty());
  // A folder that does not exist must give the same empty results as a folder without matching
  // files.
  QDir(downloads()).removeRecursively();
  QVERIFY(test::await(QrcFileReader().getList()).empty());
  QVERIFY(test::await(QrcFileReader().getRecentlyScanned()).empty());
}

// Each file has a mac of its own where it has one, so the list of macs found tells exactly which
// files were taken.
void TstDiscovery::qrcFilesReadByTheRules() {
  writeFile("good.qrc", qrcText(qrcInfo("aa:00:00:00:00:01")));
  // A line end after the base64 text, as many tools add one, does no harm.
  writeFile("newline.qrc", qrcText(qrcInfo("aa:00:00:00:00:02")) + "\n");
  // The mac and the model are all an entry needs; whatever else is missing becomes null.
  bj::object partial{{"mac_addr", "aa:00:00:00:00:03"}, {"model", "cedar"}};
  writeFile("partial.qrc", qrcText(partial));
  writeFile("not-base64.qrc", "this is not base64!");
  writeFile("no-model.qrc", qrcText(bj::object{{"mac_addr", "aa:00:00:00:00:04"}}));
  writeFile("unsupported.qrc", qrcText(qrcInfo("aa:00:00:00:00:05", "spruce")));
  writeFile("no-mac.qrc", qrcText(bj::object{{"model", "alder"}}));
  writeFile("not-json.qrc", QByteArray("{broken").toBase64());
  // The ending is matched with its case, and a file named by nothing but the ending is not taken
  // either.
  writeFile("upper.QRC", qrcText(qrcInfo("aa:00:00:00:00:06")));
  writeFile(".qrc", qrcText(qrcInfo("aa:00:00:00:00:07")));
  QDir(downloads()).mkpath("sub");
  // Subfolders are not searched, even for a valid file.
  writeFile("sub/inner.qrc", qrcText(qrcInfo("aa:00:00:00:00:08")));
  // A folder may carry the ending as well and must be passed over like the pipe below.
  QDir(downloads()).mkpath("folder.qrc");
#ifdef Q_OS_UNIX
  // A pipe named like an information file is no file to read (opening it would block).
  QVERIFY(::mkfifo(QDir(downloads()).filePath("pipe.qrc").toLocal8Bit().constData(), 0600) == 0);
#endif

  const bj::object found = test::await(QrcFileReader().getList());
  QStringList macs;
  for (const auto& kv : found) macs << json::toQ(kv.key());
  // Sorted so that the comparison does not depend on the order in which the folder is listed.
  macs.sort();
  // The first three files count. Missing are 04 (no model), 05 (unsupported model), 06 (upper-case
  // ending), 07 (no name before the ending) and 08 (in a subfolder).
  QCOMPARE(macs, QStringList({"aa:00:00:00:00:01", "aa:00:00:00:00:02", "aa:00:00:00:00:03"}));
  const std::string full = R"({"model":"alder","version":"3.1","macaddr":"aa:00:00:00:00:01","name":"Hall",)"
                           R"("ipaddr":"192.168.1.20","cloud":true,"url":"wss://relay.example/ws"})";
  QCOMPARE(json::write(found.at("aa:00:00:00:00:01")), full);
  // A missing connect flag gives null for "cloud" and not false, so unknown can be told from
  // switched off.
  const std::string partialEntry = R"({"model":"cedar","version":null,"macaddr":"aa:00:00:00:00:03","name":null,)"
                                   R"("ipaddr":null,"cloud":null,"url":null})";
  QCOMPARE(json::write(found.at("aa:00:00:00:00:03")), partialEntry);
}

void TstDiscovery::qrcAddressesAreChecked_data() {
  // The columns hold JSON text instead of plain strings, so that rows can also supply a number, an
  // object or null.
  QTest::addColumn<QString>("ip");   // JSON text of "ip_addr"; "" leaves the member out
  QTest::addColumn<QString>("url");  // JSON text of "vuq_url"; "" leaves the member out
  QTest::addColumn<bool>("taken");
  QTest::newRow("IPv4 and a wss relay") << R"("10.1.2.3")"
                                        << R"("wss://relay.example:8443/ws")" << true;
  // Empty texts count as not given, and the file is still taken.
  QTest::newRow("a site's empty address, no relay") << R"("")"
                                                    << R"("")" << true;
  // Here the address is left out and the relay is null; both are allowed, since the file still has
  // its mac and model.
  QTest::newRow("neither") << ""
                           << "null" << true;
  QTest::newRow("host name") << R"("attacker.example.net")"
                             << R"("")" << false;
  QTest::newRow("host, port and path") << R"("attacker.example.net:443/x?")"
                                       << R"("")" << false;
  QTest::newRow("address with a port") << R"("10.1.2.3:52001")"
                                       << R"("")" << false;
  // A number is refused even though the member itself is optional: if it has a value, that must be
  // text.
  QTest::newRow("address that is no text") << "167838211"
                                           << R"("")" << false;
  QTest::newRow("relay in clear") << R"("10.1.2.3")"
                                  << R"("ws://relay.example/ws")" << false;
  QTest::newRow("relay over https") << R"("10.1.2.3")"
                                    << R"("https://relay.example/ws")" << false;
  QTest::newRow("relay without a host") << R"("10.1.2.3")"
                                        << R"("wss:///ws")" << false;
  QTest::newRow("relay that is no text") << R"("10.1.2.3")"
                                         << R"({"host":"x"})" << false;
  // A user name or password in the relay's address would go to the relay and be kept.
  QTest::newRow("relay with user and password") << R"("10.1.2.3")"
                                                << R"("wss://admin:pw@relay.example/ws")" << false;
  QTest::newRow("relay with a user") << R"("10.1.2.3")"
                                     << R"("wss://admin@relay.example/ws")" << false;
  // The "@" alone is enough for a refusal, even with no name in front of it.
  QTest::newRow("relay with empty user information") << R"("10.1.2.3")"
                                                     << R"("wss://@relay.example/ws")" << false;
  // This "@" comes after the first slash and so belongs to the path, not to user information. A
  // plain search for the character would wrongly refuse it.
  QTest::newRow("relay with an @ in its path") << R"("10.1.2.3")"
                                               << R"("wss://relay.example/ws@x")" << true;
}

// An information file names the addresses the login goes to: only an IPv4 address and a
// wss:// relay with a host and no user information are taken, and the registration card
// shows both.
void TstDiscovery::qrcAddressesAreChecked() {
  QFETCH(QString, ip);
  QFETCH(QString, url);
  QFETCH(bool, taken);
  bj::object info = qrcInfo("aa:00:00:00:00:30");
  // qrcInfo() fills in both members, so they are removed first; an empty column then really means
  // that the member is missing.
  info.erase("ip_addr");
  info.erase("vuq_url");
  if (!ip.isEmpty()) info["ip_addr"] = *json::parse(ip.toStdString());
  if (!url.isEmpty()) info["vuq_url"] = *json::parse(url.toStdString());
  writeFile("scan.qrc", qrcText(info));
  const bj::object found = test::await(QrcFileReader().getList());
  QCOMPARE(found.contains("aa:00:00:00:00:30"), taken);
  // Both ways of reading must apply the same rules, or a refused file could still come in as the
  // latest scan.
  QCOMPARE(test::await(QrcFileReader().getRecentlyScanned()).contains("aa:00:00:00:00:30"), taken);
}

// Two files for one mac are resolved differently by the two readers: the full list keeps the file
// that is listed last, the recent scan takes the one written last. The names are chosen so that
// these are not the same file.
void TstDiscovery::qrcSameMacAndNewestFile() {
  const QString mac = "aa:00:00:00:00:10";
  bj::object older = qrcInfo(mac);
  older["name"] = "b-file";
  bj::object newer = qrcInfo(mac);
  newer["name"] = "a-file";
  // "b.qrc" is listed later; "a.qrc" is written later and so is the newest.
  writeFile("b.qrc", qrcText(older));
  // Keeps the modification times apart, so that "newest" is clear.
  QTest::qWait(30);
  writeFile("a.qrc", qrcText(newer));
  const bj::object all = test::await(QrcFileReader().getList());
  QCOMPARE(all.size(), std::size_t(1));
  QCOMPARE(json::stringOr(all.at(json::toStd(mac)).as_object(), "name"), QString("b-file"));
  const bj::object recent = test::await(QrcFileReader().getRecentlyScanned());
  QCOMPARE(recent.size(), std::size_t(1));
  QCOMPARE(json::stringOr(recent.at(json::toStd(mac)).as_object(), "name"), QString("a-file"));
}

void TstDiscovery::qrcNewestFileIsNeverReplaced() {
  writeFile("old.qrc", qrcText(qrcInfo("aa:00:00:00:00:20")));
  QTest::qWait(30);
  writeFile("new.qrc", "not an information file at all");
  // The newest file decides alone. If it is unusable the result is empty, and the older valid file
  // is not offered as the scan just made.
  QVERIFY(test::await(QrcFileReader().getRecentlyScanned()).empty());
  // The full list skips the bad file and still gives the old one.
  QCOMPARE(test::await(QrcFileReader().getList()).size(), std::size_t(1));
}

void TstDiscovery::qrcOversizedFileSkipped() {
  bj::object big = qrcInfo("aa:00:00:00:00:30");
  big["name"] = std::string(60 * 1024, 'n');  // base64 makes it larger than 64 KiB
  writeFile("big.qrc", qrcText(big));
  bj::object fits = qrcInfo("aa:00:00:00:00:31");
  // 40 KiB of name grow by a third in base64, to about 55,000 bytes, which stays below 64 KiB. A
  // long file is therefore taken as long as it keeps within the limit.
  fits["name"] = std::string(40 * 1024, 'n');
  writeFile("fits.qrc", qrcText(fits));
  // Makes sure that the file really exceeds the reader's limit; if the limit were raised, the test
  // would otherwise no longer check what it is meant to.
  QVERIFY(QFileInfo(QDir(downloads()).filePath("big.qrc")).size() > QrcFileReader::kMaxFileSize);
  const bj::object found = test::await(QrcFileReader().getList());
  QCOMPARE(found.size(), std::size_t(1));
  QVERIFY(found.contains("aa:00:00:00:00:31"));
}

// Checks the table of models as a whole: each word is a target in its exact case, and the special
// roles occur in fixed numbers and combinations. A new model with one of these roles changes the
// counts below.
void TstDiscovery::supportedModelsAndRoles() {
  const QStringList models = ZelmoAppInfo::getTargetModels();
  QVERIFY(!models.isEmpty());
  QCOMPARE(models.size(), qsizetype(ZelmoAppInfo::models().size()));
  int multiSite = 0, withoutSchedules = 0, withoutChangeover = 0, withoutEmStop = 0;
  for (const auto& m : ZelmoAppInfo::models()) {
    QVERIFY(ZelmoAppInfo::isTarget(m.word));
    QVERIFY(!ZelmoAppInfo::isTarget(QString(m.word).toUpper()));
    // A bool adds 0 or 1, so these sums count the models that have the role.
    multiSite += m.multiSiteManager;
    withoutSchedules += m.withoutSchedules;
    if (m.withoutChangeover) {
      ++withoutChangeover;
      QVERIFY(m.withoutSchedules);  // one of the two models without schedules
    }
    if (m.withoutEmStop) {
      ++withoutEmStop;
      QVERIFY(!m.withoutSchedules && !m.multiSiteManager);  // a further model
    }
  }
  QCOMPARE(multiSite, 1);
  QCOMPARE(withoutSchedules, 2);
  QCOMPARE(withoutChangeover, 1);
  QCOMPARE(withoutEmStop, 1);
  QVERIFY(ZelmoAppInfo::isMultiSiteManager(ZelmoAppInfo::multiSiteManagerModel()));
  QVERIFY(!ZelmoAppInfo::isTarget(""));
  // An unknown word has no role entry at all, instead of one with every role switched off.
  QVERIFY(!ZelmoAppInfo::role("spruce"));
}

// Together the rows describe a name of one or more ASCII letters, digits and underscores.
void TstDiscovery::username_data() {
  QTest::addColumn<QString>("name");
  QTest::addColumn<bool>("ok");
  QTest::newRow("letters digits underscores") << "Admin_01" << true;
  QTest::newRow("underscore only") << "_" << true;
  QTest::newRow("digits") << "123" << true;
  QTest::newRow("empty") << "" << false;
  QTest::newRow("hyphen") << "user-1" << false;
  QTest::newRow("blank") << "user 1" << false;
  // This row and the next guard against a check that goes by Unicode classes, where an accented
  // letter is a letter and a full-width digit a digit.
  QTest::newRow("non-ASCII letter") << QString::fromUtf8("usér") << false;
  QTest::newRow("full-width digit") << QString::fromUtf8("user１") << false;
}

void TstDiscovery::username() {
  QFETCH(QString, name);
  QFETCH(bool, ok);
  QCOMPARE(RegExpCheck::username(name), ok);
}

// The rows fix two rules: at least ten characters, and at least two of the classes lower case,
// upper case, digit and symbol. "aB3!aB3!a" has all four classes but nine characters and fails;
// "abcdefghi1" has ten characters and two classes and passes.
void TstDiscovery::password_data() {
  QTest::addColumn<QString>("password");
  QTest::addColumn<bool>("ok");
  QTest::newRow("nine chars, all classes") << "aB3!aB3!a" << false;
  QTest::newRow("ten: lower and one digit") << "abcdefghi1" << true;
  QTest::newRow("ten lower") << "abcdefghij" << false;
  QTest::newRow("ten upper") << "ABCDEFGHIJ" << false;
  // Blanks add to the length but form no class, so nine of them and one symbol make ten characters
  // with a single class.
  QTest::newRow("blanks and one symbol") << "         !" << false;
  QTest::newRow("upper and symbol") << "ABCDEFGHI?" << true;
  QTest::newRow("digits and symbol") << "123456789<" << true;
  // The eight umlauts count towards the ten characters; the two classes come from the "a" and the
  // "1" at the end.
  QTest::newRow("other characters count for length") << QString::fromUtf8("äöüäöüäöa1") << true;
  // The hyphen is not among the symbols that count, which leaves lower case as the single class.
  QTest::newRow("other symbol is no class") << "abcdefghi-" << false;
}

void TstDiscovery::password() {
  QFETCH(QString, password);
  QFETCH(bool, ok);
  QCOMPARE(RegExpCheck::password(password), ok);
}

ZELMO_TEST_GUILESS_MAIN(TstDiscovery)

}  // namespace tst_discovery

#include "tst_discovery.moc"
