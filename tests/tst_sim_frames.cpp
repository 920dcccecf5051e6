// What a client may send the simulator that it cannot read: texts that are no frames,
// payloads that do not decrypt, unknown words and sub-commands, arguments of the wrong
// kind. Each gets a refusal and the simulator goes on serving (addresses 127.B.9.1 to
// 127.B.9.254). A randomised run feeds mutated requests straight into the site model.
#include "support/test_main.h"
#include <QRandomGenerator>
#include <QSignalSpy>
#include <QTest>
#include <QWebSocket>

#include "ZelmoLib/json_util.h"
#include "support/test_key.h"
#include "ZelmoLib/link/secure_data.h"
#include "sim/simulator.h"
#include "support/loopback.h"

namespace tst_sim_frames {

using namespace zelmo;
namespace bj = boost::json;

namespace {

// Goes up by one for each row of the data-driven test, so every simulator started there listens on
// a loopback address of its own. The 20 rows use n = 1 to 20 when the table runs once.
int g_nextAddress = 1;
QHostAddress simAddress(int n) { return zelmo::test::loopbackAddress(9, n); }

// A bare client: the key exchange and the login done by hand, then frames as the test writes them.
class Client {
 public:
  // Incoming texts are queued in order of arrival and read later by next(). The lambda captures
  // this, so the client has to stay where it was built for as long as the socket can deliver.
  explicit Client(const QString& privateKey) : m_secure(privateKey) {
    QObject::connect(&m_socket, &QWebSocket::textMessageReceived, [this](const QString& t) { m_texts << t; });
  }
  // The wait keeps the event loop running, which the socket needs to finish its handshake. False
  // means it was not connected within the suite's wait.
  bool open(const QHostAddress& address, quint16 port) {
    m_socket.open(QUrl(QStringLiteral("ws://%1:%2").arg(address.toString()).arg(port)));
    return QTest::qWaitFor([this] { return m_socket.state() == QAbstractSocket::ConnectedState; }, ZELMO_TEST_WAIT_MS);
  }
  // Has to come before login() and send(), which encrypt with the common key set here. The request
  // itself goes out plain: a three-element frame with null in the first two places and the message
  // third, carrying the public key as PEM text. A missing reply, a payload that is no map or a key
  // that setCommonKey rejects all give false.
  bool keyExchange() {
    sendText(json::writeQ(bj::array{nullptr, nullptr, bj::array{"sys_info", json::fromQ(m_secure.publicKeyPEM())}}));
    const auto reply = next();
    const auto* payload = reply ? json::at(*reply, 1) : nullptr;
    const auto* o = payload ? payload->if_object() : nullptr;
    return o && m_secure.setCommonKey(json::stringOr(*o, "common_key"));
  }
  // True only when the reply's payload is a map whose result is "OK"; a timeout and a refusal both
  // come back as false. The reply is taken from the queue, so nothing of the login is left over
  // for the next caller.
  bool login(const QString& name, const QString& password) {
    send(bj::array{"login",
                   bj::object{{"name", json::fromQ(name)}, {"passwd", json::fromQ(password)}, {"uuid", nullptr}}});
    const auto reply = next();
    const auto* payload = reply ? json::at(*reply, 1) : nullptr;
    const auto* o = payload ? payload->if_object() : nullptr;
    return o && json::stringOr(*o, "result") == QLatin1String("OK");
  }
  // Wraps the message as the third element of an "enc" frame and encrypts it. The word inside the
  // message is what the simulator answers under, not "enc".
  void send(const bj::array& message) {
    sendText(json::writeQ(m_secure.encryptPacket(bj::array{"enc", nullptr, message})));
  }
  // Sends the text untouched, which lets a test put something on the wire that is no frame at all.
  void sendText(const QString& text) { m_socket.sendTextMessage(text); }
  // The next message received, decrypted; none after the suite's wait.
  std::optional<bj::array> next() {
    // Takes the oldest text first, so each request needs its own call: a reply left unread would
    // be handed out as the answer to the following request.
    if (!QTest::qWaitFor([this] { return !m_texts.isEmpty(); }, ZELMO_TEST_WAIT_MS)) return std::nullopt;
    auto frame = json::parse(m_texts.takeFirst());
    // A text that is no list of three is used up and gives none, just like a timeout. The size
    // check also keeps the access to f[2] below within bounds.
    if (!frame || !frame->is_array() || frame->as_array().size() != 3) return std::nullopt;
    bj::array f = m_secure.decryptPacket(std::move(frame->as_array()));
    const auto* message = f[2].if_array();
    return message ? std::optional<bj::array>(*message) : std::nullopt;
  }

 private:
  SecureData m_secure;
  QWebSocket m_socket;
  QStringList m_texts;
};

}  // namespace

class TstSimFrames : public QObject {
  Q_OBJECT
 private slots:
  void initTestCase();
  void unreadableFramesAreRefused_data();
  void unreadableFramesAreRefused();
  void randomRequestsNeverBreakTheSite();

 private:
  // Filled once by initTestCase() before the tests run; each row's Client builds its own
  // SecureData from it.
  QString m_privateKey;
};

void TstSimFrames::initTestCase() { m_privateKey = test::testPrivateKeyPem(); }

// The loggedIn column decides whether the login comes before or after the bad text. Replies are
// compared as serialised text, so the order of keys and the spacing in the last column matter.
void TstSimFrames::unreadableFramesAreRefused_data() {
  QTest::addColumn<bool>("loggedIn");
  QTest::addColumn<QString>("text");   // sent as is; "@" + JSON: sent encrypted as a message
  QTest::addColumn<QString>("reply");  // the refusal expected
  QTest::newRow("no JSON") << false << "not json {"
                           << R"(["error",{"result":"NG"}])";
  QTest::newRow("empty list") << false << "[]"
                              << R"(["error",{"result":"NG"}])";
  QTest::newRow("two elements") << false << "[null,null]"
                                << R"(["error",{"result":"NG"}])";
  // This row and the next two are proper lists of three whose message holds no usable word, so the
  // refusal comes back under "error".
  QTest::newRow("message not a list") << true << R"([null,null,"op"])"
                                      << R"(["error",{"result":"NG"}])";
  QTest::newRow("empty message") << true << "[null,null,[]]"
                                 << R"(["error",{"result":"NG"}])";
  QTest::newRow("word not a text") << true << "[null,null,[42,{}]]"
                                   << R"(["error",{"result":"NG"}])";
  // Here the word stays readable beside the broken payload, so the refusal names "op" instead of
  // "error". "zz" are no hex digits; the next row has valid hex for four bytes that do not
  // decrypt.
  QTest::newRow("bad hex") << true << R"(["enc",null,["op","zz"]])"
                           << R"(["op",{"result":"NG"}])";
  QTest::newRow("hex of no cipher") << true << R"(["enc",null,["op","00112233"]])"
                                    << R"(["op",{"result":"NG"}])";
  // The test has already exchanged keys when this second sys_info goes out, with a number where
  // the PEM text belongs. The login that follows is still encrypted with the first common key, so
  // a refused exchange must leave that key in place.
  QTest::newRow("key exchange without key") << false << R"([null,null,["sys_info",7]])"
                                            << R"(["sys_info",{"result":"NG"}])";
  QTest::newRow("request before login") << false << R"(@["mplist"])"
                                        << R"(["mplist",{"result":"NG"}])";
  QTest::newRow("login not a map") << false << R"(@["login","Admin"])"
                                   << R"(["login",{"result":"NG"}])";
  QTest::newRow("unknown word") << true << R"(@["make_coffee",{}])"
                                << R"(["make_coffee",{"result":"NG"}])";
  // In a family such as "group" the refusal sits one level deeper, under the sub-command. The next
  // row sends a text where the list belongs, so there is no sub-command to name and the reply
  // carries an empty one.
  QTest::newRow("unknown sub-command") << true << R"(@["group",["paint",{}]])"
                                       << R"(["group",["paint",{"result":"NG"}]])";
  QTest::newRow("family without list") << true << R"(@["scene","get_scenes"])"
                                       << R"(["scene",["",{"result":"NG"}]])";
  QTest::newRow("op not a map") << true << R"(@["op",[1,2]])"
                                << R"(["op",{"result":"NG"}])";
  QTest::newRow("op attrs not a map") << true << R"(@["op",{"sw1":"on"}])"
                                      << R"(["op",{"result":"NG"}])";
  // The shape is right and only the id is unknown: this is refused for what the site holds, not
  // for the kind of its arguments.
  QTest::newRow("modify missing group") << true << R"(@["group",["modify",["grp99",{"name":"x","mp":[]}]]])"
                                        << R"(["group",["modify",{"result":"NG"}]])";
  QTest::newRow("scene of no name") << true << R"(@["scene",["add_scene",{"action":{}}]])"
                                    << R"(["scene",["add_scene",{"result":"NG"}]])";
  QTest::newRow("read_json of a number") << true << R"(@["read_json",{"name":5}])"
                                         << R"(["read_json",{"result":"NG"}])";
  QTest::newRow("enable without flag") << true << R"(@["schedule",["enable",{"prog1":{}}]])"
                                       << R"(["schedule",["enable",{"result":"NG"}]])";
}

// Each row starts a fresh simulator and client, so nothing one row does can reach the next. The
// bad text has to draw exactly the expected refusal as the next message, and an ordinary request
// must then succeed on the same connection.
void TstSimFrames::unreadableFramesAreRefused() {
  QFETCH(bool, loggedIn);
  QFETCH(QString, text);
  QFETCH(QString, reply);
  auto site = sim::Simulator::demoSite();
  QVERIFY(site);
  sim::Options options;
  options.address = simAddress(g_nextAddress++);
  options.discovery = false;
  options.tickMs = 0;
  options.clockMs = 0;
  sim::Simulator simulator(sim::SiteModel(std::move(*site)), options);
  QVERIFY(simulator.start());

  Client client(m_privateKey);
  QVERIFY(client.open(options.address, simulator.server().port()));
  QVERIFY(client.keyExchange());
  if (loggedIn) QVERIFY(client.login("Admin", "Demo-Admin1"));
  // Drops the "@" and encrypts the rest, so @["mplist"] travels as ["enc",null,["mplist"]] with
  // its message encrypted. The parse result is used unchecked: the text after "@" must be a valid
  // JSON list.
  if (text.startsWith('@'))
    client.send(json::parse(text.mid(1))->as_array());
  else
    client.sendText(text);
  const auto answer = client.next();
  QVERIFY(answer);
  QCOMPARE(json::writeQ(*answer), reply);

  // Still serving, on the same session.
  if (!loggedIn) QVERIFY(client.login("Admin", "Demo-Admin1"));
  // A correct answer here shows that the connection, the common key and the login all outlived the
  // refusal.
  client.send(bj::array{"get_temp_unit"});
  const auto unit = client.next();
  QVERIFY(unit);
  QCOMPARE(json::writeQ(*unit), QString(R"(["get_temp_unit",{"temp_unit":"C"}])"));
}

void TstSimFrames::randomRequestsNeverBreakTheSite() {
  // Requests of every word the site knows, with their parts swapped for values of other
  // kinds; each gets exactly one answer under its own word, and the site stays a site.
  auto demo = sim::Simulator::demoSite();
  QVERIFY(demo);
  // One model serves all rounds, so additions, deletions and changes pile up and later requests
  // meet a site altered by earlier ones.
  sim::SiteModel model(std::move(*demo));
  // Each seed must be a JSON list that starts with a text, as the loop relies on both without
  // checking. The account changes name User, N or id 2, never Admin: a seed that altered Admin
  // would put the closing login at risk.
  const QStringList seeds = {
      R"(["mplist"])",
      R"(["op",{"ac1":{"stat":"on","csp":23.0}}])",
      R"(["group",["get_groups"]])",
      R"(["group",["add",{"name":"G","icon":"","mp":["ac1"],"temp_targ":null,"value_targ":null}]])",
      R"(["group",["modify",["grp1",{"name":"G","mp":["ac1"]}]]])",
      R"(["group",["delete","grp2"]])",
      R"(["scene",["add_scene",{"name":"S","icon":"","action":{"sw1":{"stat":"on"}}}]])",
      R"(["scene",["modify_scene",{"scen1":{"name":"S","action":{}}}]])",
      R"(["scene",["exec","scen2"]])",
      R"(["scene",["delete_scene","scen3"]])",
      R"(["get_favorite"])",
      R"(["set_favorite",{"name":"Admin","favorite":{"device":[],"group":[],"scene":[]}}])",
      R"(["read_json",{"name":"layout_list.json"}])",
      R"(["save_json",{"name":"a.json","data":{"x":1}}])",
      R"(["load_image",{"name":"floor1.png"}])",
      R"(["get_account_list"])",
      R"(["add_account",{"name":"N","passwd":"p","class":"User","auth":{}}])",
      R"(["modify_account",{"id":"2","name":"User","class":null,"mail_addr":[]}])",
      R"(["delete_account",{"name":"N"}])",
      R"(["change_passwd",{"name":"User","passwd":"Demo-User1"}])",
      R"(["schedule",["get_program"]])",
      R"(["schedule",["add_program",{"name":"P","exec":false,"target":[],"action":{}}]])",
      R"(["schedule",["modify_pattern",{"pat1":{"name":"W","action":{}}}]])",
      R"(["schedule",["delete_calendar","cal1"]])",
      R"(["interlock",["enable",{"il1":{"enable":false}}]])",
      R"(["em_stop",["add_program",{"name":"E","trigger":"st1"}]])",
      R"(["changeover",["enable",{"co1":{"enable":true}}]])",
      R"(["rt_en",["get_data"]])",
      R"(["data",["trend_point_list"]])",
      R"(["check_update"])",
      R"(["data",["get_trend",{"fy":2026,"fm":3,"fd":2,"fh":8,"fmin":0,"ty":2026,"tm":3,"td":2,"th":9,"tmin":0,"points":[["ac1","temp"]]}]])",
      R"(["data",["hourly_meter",{"year":2026,"month":3,"day":2,"points":["m1"]}]])",
      R"(["data",["daily_meter",{"fy":2026,"fm":1,"fd":1,"ty":2026,"tm":2,"td":1,"points":["m1","m2"]}]])",
      R"(["data",["monthly_op_time",{"fy":2025,"fm":1,"fd":1,"ty":2026,"tm":1,"td":1,"points":["ac1"]}]])",
      R"(["data",["get_history",{"year":2026,"month":3,"day":2}]])"};
  // One or more values of every JSON kind. 1e308 is a finite number far beyond any integer type,
  // and "grp1" is an id that turns up where none belongs.
  const std::vector<bj::value> oddValues = {nullptr,
                                            true,
                                            0,
                                            -1,
                                            1e308,
                                            "",
                                            "grp1",
                                            bj::array{},
                                            bj::object{},
                                            bj::array{nullptr},
                                            bj::object{{"", nullptr}}};
  // The fixed seed gives the same sequence on every run, so a failing round can be repeated.
  QRandomGenerator random(1234);
  // Replaces one value somewhere in the tree.
  std::function<void(bj::value&, int)> mutate = [&](bj::value& v, int depth) {
    // At depth 0 this is skipped and the walk goes into the list instead, so the request itself
    // remains a list for as_array(). Deeper down, each level has a one in three chance of being
    // replaced whole.
    if (depth > 0 && random.bounded(3) == 0) {
      v = oddValues[random.bounded(static_cast<int>(oddValues.size()))];
      return;
    }
    if (auto* a = v.if_array(); a && !a->empty()) {
      mutate((*a)[random.bounded(static_cast<int>(a->size()))], depth + 1);
    } else if (auto* o = v.if_object(); o && !o->empty()) {
      // Only values are swapped; the keys of a map stay as they are.
      auto it = o->begin() + random.bounded(static_cast<int>(o->size()));
      mutate(it->value(), depth + 1);
    } else {
      // Scalars and empty lists or maps end here, so each walk makes one replacement. For
      // ["mplist"] that is always the word itself, as it is the only element.
      v = oddValues[random.bounded(static_cast<int>(oddValues.size()))];
    }
  };
  QString admin;
  // handle() writes the id of the account into its second argument on a successful login; for
  // Admin that is "1".
  QVERIFY(!model.handle(json::parse(QString(R"(["login",{"name":"Admin","passwd":"Demo-Admin1"}])"))->as_array(), admin)
               .replies.empty());
  QCOMPARE(admin, QString("1"));
  for (int round = 0; round < 4000; ++round) {
    bj::value request = *json::parse(seeds[random.bounded(static_cast<int>(seeds.size()))]);
    const std::string word(request.as_array()[0].as_string());
    mutate(request, 0);
    // Rounds 0, 5, 10 and so on, 800 of the 4000, run without a login. The id is copied anew each
    // round because handle() can change it.
    QString login = round % 5 == 0 ? QString() : admin;
    const auto out = model.handle(request.as_array(), login);
    QCOMPARE(out.replies.size(), std::size_t(1));
    const auto& reply = out.replies.front();
    QVERIFY(!reply.empty() && reply[0].is_string());
    // The word is read after the mutation, so a request turned into ["grp1",...] must be answered
    // under "grp1". Where the word has become empty or no text, only a reply that starts with some
    // text is required.
    if (const auto* w = json::at(request.as_array(), 0); w && w->is_string() && !w->as_string().empty())
      QCOMPARE(std::string(reply[0].as_string()), std::string(w->as_string()));
    // Moves the model on after every request, so that state left behind by an accepted mutation is
    // put to use as well.
    model.tick();
  }
  // Still the site it was: its lists are maps and a login still works.
  for (const char* section : {"points", "groups", "scenes", "accounts", "documents"})
    QVERIFY2(json::getObject(model.site(), section), section);
  // Starts out empty, so the "1" checked below can only come from this last login.
  QString again;
  model.handle(json::parse(QString(R"(["login",{"name":"Admin","passwd":"Demo-Admin1"}])"))->as_array(), again);
  QCOMPARE(again, QString("1"));
}

ZELMO_TEST_GUILESS_MAIN(TstSimFrames)

}  // namespace tst_sim_frames

#include "tst_sim_frames.moc"
