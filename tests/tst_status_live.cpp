// The status model on the success paths, each case through a real login to a fake
// controller: the lists handed over at login, pushes reaching exactly the holders they
// concern, the rebuild after a reconnection, the refreshes and queries with the
// controller's replies, and a refresh that runs out of time (addresses 127.B.3.1 to
// 127.B.3.254).
#include "support/test_main.h"
#include <QSignalSpy>
#include <QTest>
#include <functional>
#include <map>
#include <set>

#include "support/test_json.h"
#include "support/test_key.h"
#include "support/outcome_text.h"
#include "ZelmoPage/global_access.h"
#include "ZelmoLib/json_util.h"
#include "ZelmoLib/link/link_config.h"
#include "ZelmoLib/status/group_status.h"
#include "ZelmoLib/status/point_status.h"
#include "ZelmoLib/status/rt_energy_status.h"
#include "ZelmoLib/status/site_status.h"
#include "ZelmoLib/status/unit_status.h"
#include "ZelmoLib/timing.h"
#include "ZelmoLib/link/zelmo_app_info.h"
#include "ZelmoLib/api/api_impl.h"
#include "ZelmoLib/api/model_reads.h"
#include "ZelmoLib/api/account_info.h"
#include "ZelmoLib/commands/site_commands.h"
#include "ZelmoLib/commands/data_commands.h"
#include "ZelmoLib/commands/equipment_commands.h"
#include "ZelmoLib/connection/zelmo_controller.h"
#include "fixtures/controller_lists.h"
#include "fixtures/fake_controller.h"
#include "fixtures/scripted_rig.h"
#include "support/loopback.h"
#include "support/test_support.h"

namespace tst_status_live {

using namespace zelmo;
using namespace zelmo::fixtures;
namespace bj = boost::json;
using namespace std::chrono_literals;

namespace {

// Our discovery socket at 127.B.3.1 (nobody answers at .2); one fake controller per test
// case from .3 on.
constexpr int kSelf = 1;
constexpr int kLastAddress = 254;
// Goes up by one with each Live, and each data row that builds a Live takes an address. From 3 to
// 254 there is room for 252 of them in one run.
int g_nextAddress = 3;

QHostAddress liveLoopback(int n) { return zelmo::test::loopbackAddress(3, n); }

const QString kPassword = QStringLiteral("Live-Passw0rd!");

// Parses a literal of the test that has to be a list. A mistake in it ends the run at once through
// qFatal, so that it cannot be taken for a fault of the model.
bj::array ja(const QString& text) {
  auto v = test::jsonValue(text);
  if (!v.is_array()) qFatal("not a JSON list in test: %s", qPrintable(text));
  return std::move(v.get_array());
}
QString text(const bj::value& v) { return json::writeQ(v); }
QString text(const StateMap& m) { return json::writeQ(*m); }

// ---- What the controllers hold --------------------------------------------------------------

// Two air conditioners, a temperature sensor, a chiller, a selection point and a marker
// point that no group holds (pushed to learn that the pushes before it were applied).
ControllerLists plantLists() {
  ControllerLists lists;
  // Other tests build on these values: a1 is off and a2 on, a1 leaves out "comm_stat" while a2
  // sends it, and s1 is sent as "Active" although the model is expected to show "Inactive".
  lists.points =
      test::jsonObject(R"({"a1":{"name":"Office 1","type":"Ac","stat":"off","mode":"cool","sp":24.0,"temp":23.5,)"
                       R"("filter":"off"},)"
                       R"("a2":{"name":"Office 2","type":"Ac","stat":"on","sp":22.5,"comm_stat":true,)"
                       R"("error":{"e1":false}},)"
                       R"("t1":{"name":"Hall sensor","type":"Value","usage":"temp","av":20.5},)"
                       R"("c1":{"name":"Chiller","type":"Chiller","stat":"off","wtemp":7.5},)"
                       R"("s1":{"name":"Mode","type":"Selection","mstat":"Active"},)"
                       R"("m0":{"name":"Marker","type":"Status"}})");
  // The overlaps are needed: a1 is in g1 and g2, so one push can concern two groups, and t1 is the
  // temperature target of g1 but a plain member of g3.
  lists.groups = test::jsonObject(R"({"g1":{"name":"Floor 1","mp":["a1","a2"],"temp_targ":"t1"},)"
                                  R"("g2":{"name":"Plant","mp":["c1","a1"]},)"
                                  R"("g3":{"name":"Hall","mp":["t1","s1"]}})");
  // The two owners differ so that a test can show that an admin account also sees the scene of
  // owner "7".
  lists.scenes = test::jsonObject(R"({"sc1":{"name":"Morning","owner":"Admin","action":{"a1":{"stat":"on"}}},)"
                                  R"("sc2":{"name":"Evening","owner":"7","action":{"a2":{"stat":"off"}}}})");
  return lists;
}

// One site of the manager: what the manager says of it and what its controller answers.
struct Site {
  bj::object record;
  bj::object controllerInfo;
  bj::object points;
  bj::object groups;
  bj::object scenes;
  std::set<std::string> refused;  // request words the site's controller answers with "NG"
  std::set<std::string> silent;   // request words it leaves unanswered
};

// The site list and the sites behind it are separate, so a test can change what the manager lists
// without touching what the sites answer.
struct Manager {
  bj::object siteList;
  std::map<std::string, Site> sites;
};

// Both sites hold a point p1, off in A and on in B, so its "stat" tells which site's list the
// model shows. pA and pB, the groups and the scenes exist in one site only and reveal leftovers of
// the other.
Manager twoSites() {
  Manager m;
  m.siteList =
      test::jsonObject(R"({"A":{"attr":{"name":"North","model":"alder","ver":"2.1","size":120,"location":"Left"},)"
                       R"("stat":{"err":0},"mac":"02:00:00:0a:00:01"},)"
                       R"("B":{"attr":{"name":"South","model":"alder","ver":"2.2"},"stat":{"err":1},)"
                       R"("mac":"02:00:00:0b:00:01"}})");
  Site a;
  a.record = test::jsonObject(R"({"account":"acctA","name":"North"})");
  a.controllerInfo = test::jsonObject(R"({"functions":{"group":true,"scene":true},"account_id":"a-A"})");
  a.points = test::jsonObject(R"({"p1":{"type":"Ac","stat":"off"},"pA":{"type":"Ac","stat":"on"}})");
  a.groups = test::jsonObject(R"({"gA":{"name":"North floor","mp":["p1","pA"]}})");
  a.scenes = test::jsonObject(R"({"sA":{"owner":"Admin","action":{"p1":{"stat":"on"}}}})");
  Site b;
  b.record = test::jsonObject(R"({"account":"acctB","name":"South"})");
  b.controllerInfo = test::jsonObject(R"({"functions":{"group":true},"account_id":"a-B"})");
  b.points = test::jsonObject(R"({"p1":{"type":"Ac","stat":"on"},"pB":{"type":"Chiller","stat":"off"}})");
  b.groups = test::jsonObject(R"({"gB":{"name":"South floor","mp":["p1","pB"]}})");
  b.scenes = test::jsonObject(R"({"sB":{"owner":"Admin","action":{"pB":{"stat":"on"}}}})");
  m.sites["A"] = std::move(a);
  m.sites["B"] = std::move(b);
  return m;
}

// The manager's answers: its site list and site records, and each site's own lists
// through the "msm" wrapper; anything else stays unanswered.
Steps answerManager(const Manager& m, const Received& r) {
  // A request has the form ["msm",[site,[word,argument]]]. The site is null when the manager
  // itself is asked, and each part is looked up so that a request lacking one leads to no reply.
  const bj::value* p = r.payload();
  const bj::array* payload = p ? p->if_array() : nullptr;
  const bj::value* siteValue = payload ? json::at(*payload, 0) : nullptr;
  const bj::value* innerValue = payload ? json::at(*payload, 1) : nullptr;
  const bj::array* inner = innerValue ? innerValue->if_array() : nullptr;
  if (!siteValue || !inner) return {};
  // A word that is missing or no text becomes an empty string, which matches none of the answers
  // below.
  const std::string word(json::at(*inner, 0) ? json::asStringView(*json::at(*inner, 0)).value_or("") : "");
  const bj::value* argument = json::at(*inner, 1);
  // The reply goes back in the same wrapper with the site value of the request, null included.
  auto reply = [&](bj::array innerReply) {
    return Steps{Step::reply(bj::array{"msm", bj::array{*siteValue, std::move(innerReply)}})};
  };
  // Questions to the manager itself. Apart from "site_list" they name the site in the argument, as
  // in ["get_site","A"], and an unknown site gets no reply.
  if (siteValue->is_null()) {
    if (word == "site_list") return reply(bj::array{"site_list", m.siteList});
    const std::string site(argument ? json::asStringView(*argument).value_or("") : "");
    auto it = m.sites.find(site);
    if (it == m.sites.end()) return {};
    if (word == "get_site") return reply(bj::array{"get_site", bj::object{{site, it->second.record}}});
    if (word == "controller_info") return reply(bj::array{"controller_info", it->second.controllerInfo});
    return {};
  }
  auto it = m.sites.find(std::string(json::asStringView(*siteValue).value_or("")));
  if (it == m.sites.end()) return {};
  const Site& s = it->second;
  // Silence is decided before refusal, so a word in both sets stays unanswered.
  if (s.silent.count(word)) return {};
  const bj::value ng = bj::object{{"result", "NG"}};
  // A refusal takes the place of the data and leaves the wrapping as it is: a refused "group"
  // comes back as ["group",["get_groups",{"result":"NG"}]].
  auto answer = [&](const bj::object& data) { return s.refused.count(word) ? ng : bj::value(data); };
  if (word == "mplist") return reply(bj::array{"mplist", answer(s.points)});
  if (word == "group") return reply(bj::array{"group", bj::array{"get_groups", answer(s.groups)}});
  if (word == "scene") return reply(bj::array{"scene", bj::array{"get_scenes", answer(s.scenes)}});
  // Given for whichever site asks, so site B also gets a favourite group, gA, that it does not
  // hold.
  if (word == "get_favorite") return reply(ja(R"(["get_favorite",{"device":[],"group":["gA"],"scene":[]}])"));
  if (word == "set_favorite") return reply(ja(R"(["set_favorite",{"result":"OK"}])"));
  return {};
}

// ---- A fake controller and a connection logged in to it --------------------------------------

struct Live {
  // The lists and sites are declared before the controller and so are filled when this body hands
  // them to it. The connection is declared last and therefore destroyed first, while its
  // controller still exists.
  explicit Live(bool manager = false) : ctrl(liveLoopback(g_nextAddress++)) {
    // The counter has already moved on here: the Live that uses address 254 leaves it at 255, the
    // highest value allowed.
    Q_ASSERT(g_nextAddress <= kLastAddress + 1);
    // The last two digits are the address in hexadecimal, so that controllers differ: address 3
    // gives 02:00:00:03:00:03 and address 254 ends in fe.
    ctrl.identity().mac = QStringLiteral("02:00:00:03:00:%1").arg(g_nextAddress - 1, 2, 16, QLatin1Char('0'));
    if (manager) {
      ctrl.identity().model = ZelmoAppInfo::multiSiteManagerModel();
      // Reads the sites when a request arrives, so a test may change them after construction. The
      // handler keeps a pointer to this object, which must stay where it is while the controller
      // can be asked.
      ctrl.script().on("msm", [this](const Received& r) { return answerManager(sites, r); });
    } else {
      serveLists(ctrl, lists);
    }
    // Scripted for both kinds of controller; the account that logs in is an Admin one.
    ctrl.script().on("login", Steps{Step::reply(bj::array{"login", loginReply(ctrl, QStringLiteral("Admin"))})});
  }

  // Starts the login; the task completes with its outcome.
  QCoro::Task<bool> startLogin() {
    // If the controller cannot listen, there is no connection object and the task ends in false. A
    // test that starts the login itself therefore checks conn before using it.
    if (!ctrl.listen()) return failed();
    conn = connectionTo(ctrl);
    return conn->login(QStringLiteral("owner"), kPassword);
  }
  // Logs in; an account without favourite groups also saves all groups as its favourites,
  // which is waited for, so that a test sees only its own requests afterwards.
  bool login() {
    if (!test::await(startLogin())) return false;
    // A manager has no groups at this point, so nothing is waited for there.
    return conn->model().groupIdList().isEmpty() || ctrl.waitForReceived("set_favorite");
  }

  // Pushes a "cos" payload and returns once the connection applied it: frames are handled
  // in order, so a push to the marker point sent after it tells when (controllers only).
  bool push(const bj::object& payload) {
    // The spy has to exist before the frames are sent. A test that serves another point list must
    // keep m0 in it, or the marker never arrives and this ends in false.
    auto marker = conn->model().getPointStatusProvider(QStringLiteral("m0"));
    QSignalSpy spy(marker.get(), &ObservableBase::changed);
    ctrl.push(bj::array{"cos", payload});
    // The number grows with each push because a value equal to the held one would not be
    // published, and the wait would run out.
    ctrl.push(bj::array{"cos", bj::object{{"m0", bj::object{{"seq", ++m_marker}}}}});
    return QTest::qWaitFor([&] { return spy.count() == 1; });
  }

  ControllerLists lists = plantLists();
  Manager sites = twoSites();
  FakeController ctrl;
  std::unique_ptr<ZelmoController> conn;

 private:
  // startLogin() is an ordinary function that passes on the task of login(). For the failure it
  // needs a task that is already decided, and this small coroutine gives one.
  static QCoro::Task<bool> failed() { co_return false; }
  int m_marker = 0;
};

// Which lists the connection holds anything in.
QStringList heldLists(ZelmoController& c) {
  // The order of the names is fixed and tests compare with it: points, groups, scenes, sites.
  QStringList out;
  if (!c.model().pointIdList().isEmpty()) out << "points";
  if (!c.model().groupIdList().isEmpty()) out << "groups";
  if (!c.model().sceneIdList().isEmpty()) out << "scenes";
  if (!c.model().siteIdList().isEmpty()) out << "sites";
  return out;
}

// The reply that carries one of the lists loaded at login.
bj::array listReply(const QString& word, const Live& live) {
  if (word == QLatin1String("mplist")) return bj::array{"mplist", live.lists.points};
  if (word == QLatin1String("group")) return bj::array{"group", bj::array{"get_groups", live.lists.groups}};
  if (word == QLatin1String("scene")) return bj::array{"scene", bj::array{"get_scenes", live.lists.scenes}};
  // The one manager word used here is "msm", for which the site list is sent with null as the
  // site.
  return bj::array{"msm", bj::array{nullptr, bj::array{"site_list", live.sites.siteList}}};
}

// Everything the lists hold, as one text, and every notifier behind them.
struct ModelView {
  QString text;
  std::vector<std::shared_ptr<StatusNotifier>> holders;
};

// Taken before and after an operation to show that nothing changed. The text covers the values;
// the pointers show that the holders themselves are the same, which equal values would not prove.
// Being shared pointers, they keep the earlier holders alive, so a new one cannot turn up at an
// old address.
ModelView viewOf(ZelmoController& c) {
  ModelView v;
  bj::object points, groups, scenes, units;
  for (const auto& id : c.model().pointIdList()) {
    auto holder = c.model().getPointStatusProvider(id);
    // Information and state are both recorded because they can differ: a pushed null may change
    // the one and not the other.
    points[json::toStd(id)] = bj::object{{"info", *c.model().pointData(id)}, {"state", *holder->state()}};
    v.holders.push_back(holder);
  }
  for (const auto& id : c.model().groupIdList()) {
    groups[json::toStd(id)] = c.model().groupData(id);
    v.holders.push_back(c.model().getGroupStatusProvider(id));
  }
  for (const auto& id : c.model().sceneIdList()) scenes[json::toStd(id)] = c.model().sceneData(id);
  for (const auto& id : c.model().unitNameList()) {
    units[json::toStd(id)] = c.model().getUnitStatus(id);
    v.holders.push_back(c.model().getUnitStatusProvider(id));
  }
  v.holders.push_back(c.model().getRtEnergyStatusProvider());
  v.text = text(bj::object{{"points", points},
                           {"groups", groups},
                           {"scenes", scenes},
                           {"units", units},
                           {"energy", *c.model().getRtEnergyData()}});
  return v;
}

}  // namespace

// Qt Test calls initTestCase() once before all tests and init() before each test and each of its
// data rows.
class TstStatusLive : public QObject {
  Q_OBJECT
 private Q_SLOTS:
  void initTestCase();
  void init();

  void loginWaitsForEveryList_data();
  void loginWaitsForEveryList();
  void loginShowsTheLoadedStates_data();
  void loginShowsTheLoadedStates();
  void pushesTellOnlyWhomTheyChange_data();
  void pushesTellOnlyWhomTheyChange();
  void reconnectionRebuildsListsAndHolders();
  void managerReconnectionRebuildsSites();
  void refreshesReplaceTheirList_data();
  void refreshesReplaceTheirList();
  void groupReadOfTheHeldListKeepsItsHolders_data();
  void groupReadOfTheHeldListKeepsItsHolders();
  void siteDataOfTheEnteredSite_data();
  void siteDataOfTheEnteredSite();
  void unitsReplacedByTheirRead_data();
  void unitsReplacedByTheirRead();
  void energyValuesRead_data();
  void energyValuesRead();
  void queriesAnswerWithTheReply_data();
  void queriesAnswerWithTheReply();
  void queriesOfAUserAccountSendNothing();
  void timeoutDuringARefreshKeepsEveryList_data();
  void timeoutDuringARefreshKeepsEveryList();
  void timeoutWhileLoadingASiteKeepsNoOtherSite_data();
  void timeoutWhileLoadingASiteKeepsNoOtherSite();

 private:
  // Held as long as the test object, since the directory is removed together with the
  // QTemporaryDir.
  std::unique_ptr<QTemporaryDir> m_env;
  Timing m_timing;
};

// Settings made here hold for the whole run. The reconnect waits are cut to 20 ms so that the
// tests that drop the link see the new login within the usual waiting time, and the adjusted
// timing is then saved for init().
void TstStatusLive::initTestCase() {
  m_env = test::isolateEnvironment("status-live");
  rsys().localSettings.privateKey = test::testPrivateKeyPem();
  auto& config = LinkConfig::current();
  config.discoveryAddress = liveLoopback(kSelf);
  config.broadcastTarget = liveLoopback(kSelf + 1).toString();
  auto& t = Timing::current();
  t.addressRefresh = 20ms;
  t.reconnectShort = 20ms;
  t.reconnectMedium = 20ms;
  t.reconnectLong = 20ms;
  m_timing = t;
}

// The time-out tests set a reply limit of one second and a reconnect wait of a minute in the
// shared timing. Restoring it here keeps those values out of the next test or row.
void TstStatusLive::init() { Timing::current() = m_timing; }

// ---- At login ---------------------------------------------------------------------------------

void TstStatusLive::loginWaitsForEveryList_data() {
  QTest::addColumn<bool>("manager");
  QTest::addColumn<QString>("word");
  QTest::addColumn<QString>("sub");
  QTest::addColumn<QStringList>("heldBefore");  // the lists in place while it is held back
  // A push meanwhile reaches what is built: a1's "stat" and its group's, once loaded.
  QTest::addColumn<QString>("pushed");
  // The push comes before the point list, when there is no a1 to take it. The list arrives
  // afterwards with a1 "off", and that is what remains.
  QTest::newRow("point list held back") << false << "mplist"
                                        << "" << QStringList{} << "off";
  // The points are in place, so a1 takes the "on". The groups are built later, over the changed
  // point, and g2 shows "on" as well.
  QTest::newRow("groups held back") << false << "group"
                                    << "get_groups" << QStringList{"points"} << "on";
  // Points and groups both exist when the push arrives, so it passes through a1 into the finished
  // g2.
  QTest::newRow("scenes held back") << false << "scene"
                                    << "get_scenes" << QStringList{"points", "groups"} << "on";
  // A manager loads only its site list at login, so no other list is held and the push column is
  // not used.
  QTest::newRow("site list held back") << true << "msm"
                                       << "" << QStringList{} << "";
}

void TstStatusLive::loginWaitsForEveryList() {
  QFETCH(bool, manager);
  QFETCH(QString, word);
  QFETCH(QString, sub);
  QFETCH(QStringList, heldBefore);
  QFETCH(QString, pushed);
  Live live(manager);
  // An empty list of steps means that this one request gets no reply, which holds the login at the
  // chosen list.
  live.ctrl.script().once(word, sub, Steps{});
  // The task is kept and not awaited yet, because the test has to act while the login hangs.
  auto login = live.startLogin();
  QVERIFY(live.conn);
  QStringList statuses;
  QStringList heldAtLogin;
  QObject::connect(&live.conn->loginStatus(), &ObservableBase::changed, live.conn.get(), [&] {
    statuses << live.conn->loginStatus().value();
    // Looked up inside the signal handler, so it shows what the model held at the moment "login"
    // was announced. A check after the await could not tell whether a list came in late.
    if (live.conn->loginStatus().value() == QLatin1String("login")) heldAtLogin = heldLists(*live.conn);
  });

  QVERIFY(live.ctrl.waitForReceived(word));
  QCOMPARE(live.conn->loginStatus().value(), QString("waiting"));
  QCOMPARE(heldLists(*live.conn), heldBefore);
  // The list comes after all: the loading goes on and ends in "login" with every list.
  if (!manager) live.ctrl.push(ja(R"(["cos",{"a1":{"stat":"on"}}])"));
  live.ctrl.push(listReply(word, live));
  QVERIFY(test::await(std::move(login)));
  // One change in all: the status was "waiting" before and goes to "login" once, with no step in
  // between.
  QCOMPARE(statuses, QStringList{"login"});
  QCOMPARE(heldAtLogin, manager ? QStringList{"sites"} : QStringList({"points", "groups", "scenes"}));
  if (manager) return;
  QCOMPARE(json::stringOr(*live.conn->model().getPointStatusProvider("a1")->state(), "stat"), pushed);
  // g2 is asked and not g1, because a2 is on and would keep g1 at "on" whatever a1 does. In g2 the
  // chiller is off, so the group follows a1.
  QCOMPARE(json::stringOr(*live.conn->model().getGroupStatusProvider("g2")->state(), "stat"), pushed);
}

void TstStatusLive::loginShowsTheLoadedStates_data() {
  QTest::addColumn<bool>("manager");
  QTest::addColumn<QString>("kind");  // the reader or state holder asked
  QTest::addColumn<QString>("id");
  QTest::addColumn<QString>("holder");  // the identifier of the holder's notifier
  QTest::addColumn<QString>("expected");

  // Name and type stay out of the state. The list gives no comm_stat, error or alert for a1, so
  // these are added at the end as true and two empty maps.
  QTest::newRow("air conditioner")
      << false << "point"
      << "a1"
      << "a1"
      << R"({"stat":"off","mode":"cool","sp":24.0,"temp":23.5,"filter":"off","comm_stat":true,"error":{},"alert":{}})";
  // What the list does give keeps its place and value: comm_stat comes before the added alert, and
  // the error map keeps e1 although it is false.
  QTest::newRow("flags kept as sent") << false << "point"
                                      << "a2"
                                      << "a2"
                                      << R"({"stat":"on","sp":22.5,"comm_stat":true,"error":{"e1":false},"alert":{}})";
  QTest::newRow("chiller water temperature") << false << "point"
                                             << "c1"
                                             << "c1"
                                             << R"({"stat":"off","wtemp":7.5,"comm_stat":true,"error":{},"alert":{}})";
  // The list says "Active", but after login the state reads "Inactive". The next row shows the
  // same for the point's information, to which no flags are added.
  QTest::newRow("selection inactive") << false << "point"
                                      << "s1"
                                      << "s1"
                                      << R"({"mstat":"Inactive","comm_stat":true,"error":{},"alert":{}})";
  QTest::newRow("selection entry inactive") << false << "pointData"
                                            << "s1"
                                            << ""
                                            << R"({"name":"Mode","type":"Selection","mstat":"Inactive"})";
  QTest::newRow("sensor") << false << "point"
                          << "t1"
                          << "t1"
                          << R"({"av":20.5,"comm_stat":true,"error":{},"alert":{}})";
  // An identifier that is not held gives the shared holder "non" with an empty state.
  QTest::newRow("point not held") << false << "point"
                                  << "zz"
                                  << "non"
                                  << "{}";
  // a2 is on, so the group is on although a1 is off. The 20.5 is the "av" of its target t1.
  QTest::newRow("group over two members with a temperature target")
      << false << "group"
      << "g1"
      << "g1"
      << R"({"comm_stat":true,"error":false,"alert":false,"stat":"on","filter":"off","temp":20.5})";
  // Both members are off, and the entry names no target, so there is no "temp" key.
  QTest::newRow("group of a chiller and an air conditioner")
      << false << "group"
      << "g2"
      << "g2"
      << R"({"comm_stat":true,"error":false,"alert":false,"stat":"off","filter":"off"})";
  // Neither t1 nor s1 has a "stat", so the group has none either, while "filter" is present
  // because there is a member list.
  QTest::newRow("group of monitored points only") << false << "group"
                                                  << "g3"
                                                  << "g3"
                                                  << R"({"comm_stat":true,"error":false,"alert":false,"filter":"off"})";
  // The entry's own keys come first, then the capability sets and then the state. "fanstep" is
  // there through a1, since a chiller brings only "sp" and "mode".
  QTest::newRow("group data with flags, capabilities and state")
      << false << "groupData"
      << "g2"
      << ""
      << R"({"name":"Plant","mp":["c1","a1"],"ctrl":true,"mon":true,"temp_mon":false,"value_mon":false,)"
         R"("general":["stat","off_timer"],"ac":["sp","mode","fanstep"],"hrv":[],"advanced":["off_duration"],)"
         R"("comm_stat":true,"error":false,"alert":false,"stat":"off","filter":"off"})";
  // The shared holder for groups is not empty like the one for points: it shows the state of a
  // group without a member list.
  QTest::newRow("group not held") << false << "group"
                                  << "g9"
                                  << "non"
                                  << R"({"comm_stat":true,"error":false,"alert":false})";
  QTest::newRow("scene of another owner, admin account")
      << false << "sceneData"
      << "sc2"
      << ""
      << R"({"name":"Evening","owner":"7","action":{"a2":{"stat":"off"}}})";
  // The site's own state keeps the "mac" the manager sent, whereas the site list in the next row
  // leaves it out and keeps only "attr" and "stat".
  QTest::newRow("site")
      << true << "site"
      << "A"
      << "A"
      << R"({"attr":{"name":"North","model":"alder","ver":"2.1","size":120,"location":"Left"},"stat":{"err":0},)"
         R"("mac":"02:00:00:0a:00:01"})";
  QTest::newRow("site list")
      << true << "siteList"
      << ""
      << ""
      << R"({"A":{"attr":{"name":"North","model":"alder","ver":"2.1","size":120,"location":"Left"},)"
         R"("stat":{"err":0}},"B":{"attr":{"name":"South","model":"alder","ver":"2.2"},"stat":{"err":1}}})";
  QTest::newRow("site not held") << true << "site"
                                 << "C"
                                 << "non"
                                 << "{}";
}

void TstStatusLive::loginShowsTheLoadedStates() {
  QFETCH(bool, manager);
  QFETCH(QString, kind);
  QFETCH(QString, id);
  QFETCH(QString, holder);
  QFETCH(QString, expected);
  Live live(manager);
  QVERIFY(live.login());
  ZelmoController& c = *live.conn;
  // Stays null for the kinds that are read as plain data; the branches below take this as the sign
  // to ask the matching reader.
  std::shared_ptr<StatusNotifier> notifier;
  if (kind == "point") notifier = c.model().getPointStatusProvider(id);
  if (kind == "group") notifier = c.model().getGroupStatusProvider(id);
  if (kind == "site") notifier = c.model().getSiteStatusProvider(id);
  if (notifier) {
    QCOMPARE(notifier->id(), holder);
    QCOMPARE(text(notifier->state()), expected);
  } else if (kind == "pointData") {
    QCOMPARE(text(*c.model().pointData(id)), expected);
  } else if (kind == "groupData") {
    QCOMPARE(text(c.model().groupData(id)), expected);
  } else if (kind == "sceneData") {
    QCOMPARE(text(c.model().sceneData(id)), expected);
  } else {
    // A kind that is misspelt in the table ends here and fails, instead of being compared as a
    // site list.
    QCOMPARE(kind, QString("siteList"));
    QCOMPARE(text(c.model().getSiteList()), expected);
  }
}

// ---- Pushes -----------------------------------------------------------------------------------

void TstStatusLive::pushesTellOnlyWhomTheyChange_data() {
  QTest::addColumn<QString>("push");
  QTest::addColumn<QStringList>("told");  // the points and groups told, each exactly once
  QTest::addColumn<QString>("states");    // holder id -> what its state then holds

  // a1 is in both groups, but g1 was already "on" through a2, so its state does not change and it
  // is not told. g2 goes from "off" to "on".
  QTest::newRow("member switched on") << R"({"a1":{"stat":"on"}})" << QStringList{"a1", "g2"}
                                      << R"({"a1":{"stat":"on"},"g1":{"stat":"on"},"g2":{"stat":"on"}})";
  // a2 belongs to g1 only. The error in g2 stays false and g2 is not told.
  QTest::newRow("member reports an error")
      << R"({"a2":{"error":{"e1":true}}})" << QStringList{"a2", "g1"}
      << R"({"a2":{"error":{"e1":true}},"g1":{"error":true},"g2":{"error":false}})";
  // One silent member is enough to clear comm_stat, so both groups of a1 change, each with a
  // single publication.
  QTest::newRow("member of two groups stops communicating")
      << R"({"a1":{"comm_stat":false}})" << QStringList{"a1", "g1", "g2"}
      << R"({"a1":{"comm_stat":false},"g1":{"comm_stat":false},"g2":{"comm_stat":false}})";
  // g1 reads t1 as its target and goes from 20.5 to 19.0. g3 has t1 as a member, where the
  // temperature does not count, so it stays silent.
  QTest::newRow("temperature target") << R"({"t1":{"av":19.0}})" << QStringList{"t1", "g1"}
                                      << R"({"t1":{"av":19.0},"g1":{"temp":19.0},"g3":{"filter":"off"}})";
  QTest::newRow("a value no group reads")
      << R"({"a1":{"sp":25.0}})" << QStringList{"a1"} << R"({"a1":{"sp":25.0},"g1":{"stat":"on"}})";
  // The filter of a1 reaches both groups. g2 holds c1 too, but the water temperature is no group
  // value, so g2 is still told just once.
  QTest::newRow("two points in one push")
      << R"({"a1":{"filter":"on"},"c1":{"wtemp":8.0}})" << QStringList{"a1", "c1", "g1", "g2"}
      << R"({"c1":{"wtemp":8.0},"g1":{"filter":"on"},"g2":{"filter":"on"}})";
  // Values equal to the held ones tell nobody, neither the points nor their groups.
  QTest::newRow("values as they are") << R"({"a1":{"stat":"off","sp":24.0},"c1":{"wtemp":7.5}})" << QStringList{}
                                      << R"({"a1":{"stat":"off"}})";
  // 24 and 24.0 count as the same number, so nothing is published and the state keeps the 24.0 it
  // had.
  QTest::newRow("same number written as an integer")
      << R"({"a1":{"sp":24}})" << QStringList{} << R"({"a1":{"sp":24.0}})";
  // A null does not enter the state of such a point: a2 is still shown as "on", and g1 with it.
  QTest::newRow("null for a point that is no value point")
      << R"({"a2":{"stat":null}})" << QStringList{} << R"({"a2":{"stat":"on"},"g1":{"stat":"on"}})";
  // Since the login already turned the "Active" of the list into "Inactive", this push brings
  // nothing new.
  QTest::newRow("selection pushed as inactive")
      << R"({"s1":{"mstat":"Inactive"}})" << QStringList{} << R"({"s1":{"mstat":"Inactive"}})";
  // The push creates no point. The identifier still gives the shared empty holder, so there is no
  // key to compare.
  QTest::newRow("point not held") << R"({"zz":{"stat":"on"}})" << QStringList{} << R"({"zz":{}})";
}

void TstStatusLive::pushesTellOnlyWhomTheyChange() {
  QFETCH(QString, push);
  QFETCH(QStringList, told);
  QFETCH(QString, states);
  Live live;
  QVERIFY(live.login());
  ZelmoController& c = *live.conn;

  std::map<QString, std::shared_ptr<StatusNotifier>> holders;
  // The marker point is left out because push() changes it each time, and it would appear among
  // those told.
  for (const auto& id : c.model().pointIdList())
    if (id != "m0") holders[id] = c.model().getPointStatusProvider(id);
  for (const auto& id : c.model().groupIdList()) holders[id] = c.model().getGroupStatusProvider(id);
  std::map<QString, std::unique_ptr<QSignalSpy>> spies;
  for (const auto& [id, holder] : holders)
    spies[id] = std::make_unique<QSignalSpy>(holder.get(), &ObservableBase::changed);

  QVERIFY(live.push(test::jsonObject(push)));
  for (const auto& [id, spy] : spies) {
    // Holders that are not named in the row are checked as well and must not have been told at
    // all.
    const int expected = told.contains(id) ? 1 : 0;
    // The comparison below reports two numbers but not whose they are, so the holder is named here
    // first.
    if (spy->count() != expected) qWarning("%s told %d times", qPrintable(id), static_cast<int>(spy->count()));
    QCOMPARE(spy->count(), expected);
  }
  for (const auto& [id, values] : test::jsonObject(states)) {
    const QString holderId = json::toQ(id);
    // An identifier outside the map is one that is not held, and it is asked for as a point, which
    // gives the shared empty holder.
    const StateMap state =
        holders.count(holderId) ? holders[holderId]->state() : c.model().getPointStatusProvider(holderId)->state();
    const bj::object* expected = json::asObject(values);
    QVERIFY(expected);
    // Only the keys named in the row are compared. A key that the state lacks is read as null, so
    // it fails against any other expected value.
    for (const auto& [key, value] : *expected)
      QCOMPARE(text(json::member(*state, key) ? *json::member(*state, key) : bj::value()), text(value));
  }
}

// ---- Reconnection -----------------------------------------------------------------------------

void TstStatusLive::reconnectionRebuildsListsAndHolders() {
  Live live;
  QVERIFY(live.login());
  ZelmoController& c = *live.conn;
  // Keeping the old holders alive is needed for the comparisons below: a freed one could leave its
  // address to a new holder, and the two would seem equal.
  auto oldA1 = c.model().getPointStatusProvider("a1");
  auto oldA2 = c.model().getPointStatusProvider("a2");
  auto oldG1 = c.model().getGroupStatusProvider("g1");
  const QString oldA1State = text(oldA1->state());

  // The controller's lists change while the link is down.
  ControllerLists next = live.lists;
  // a1 is now on, a2 is gone and a3 is new. m0 stays in the list because push() waits for it
  // later.
  next.points = test::jsonObject(R"({"a1":{"type":"Ac","stat":"on"},"a3":{"type":"Ac","stat":"off","filter":"on"},)"
                                 R"("m0":{"type":"Status"}})");
  next.groups = test::jsonObject(R"({"g1":{"mp":["a1","a3"]}})");
  next.scenes = test::jsonObject(R"({"sc3":{"owner":"Admin","action":{}}})");
  serveLists(live.ctrl, next);
  QStringList statuses;
  bool rebuiltAtLogin = false;
  QObject::connect(&c.loginStatus(), &ObservableBase::changed, &c, [&] {
    statuses << c.loginStatus().value();
    if (c.loginStatus().value() == QLatin1String("login"))
      rebuiltAtLogin = c.model().getPointStatusProvider("a1") != oldA1 &&
                       c.model().getGroupStatusProvider("g1") != oldG1 && c.model().sceneIdList() == QStringList{"sc3"};
  });
  // Cuts the link from the controller's side. The test does nothing to come back; the connection
  // logs in again by itself.
  live.ctrl.abortAll();
  QTRY_COMPARE(statuses, QStringList({"waiting", "login"}));
  QVERIFY(rebuiltAtLogin);

  QCOMPARE(c.model().pointIdList(), QStringList({"a1", "a3", "m0"}));
  QCOMPARE(c.model().groupIdList(), QStringList{"g1"});
  QCOMPARE(c.model().sceneIdList(), QStringList{"sc3"});
  auto a1 = c.model().getPointStatusProvider("a1");
  auto g1 = c.model().getGroupStatusProvider("g1");
  QVERIFY(a1 != oldA1);
  QVERIFY(g1 != oldG1);
  // Only what the new list says: the mode, setpoint, temperature and filter of the earlier a1 are
  // not carried over.
  QCOMPARE(text(a1->state()), QString(R"({"stat":"on","comm_stat":true,"error":{},"alert":{}})"));
  QCOMPARE(text(g1->state()), QString(R"({"comm_stat":true,"error":false,"alert":false,"stat":"on","filter":"on"})"));
  // The replaced holder keeps the state it had, for whoever still has it in hand.
  QCOMPARE(text(oldA1->state()), oldA1State);
  // A point that left the list keeps its last holder, while its entry is gone.
  QCOMPARE(c.model().getPointStatusProvider("a2"), oldA2);
  QVERIFY(c.model().pointData("a2")->empty());

  // Pushes reach the new holders only.
  QSignalSpy oldA1Spy(oldA1.get(), &ObservableBase::changed);
  QSignalSpy oldG1Spy(oldG1.get(), &ObservableBase::changed);
  QSignalSpy a1Spy(a1.get(), &ObservableBase::changed);
  QSignalSpy g1Spy(g1.get(), &ObservableBase::changed);
  // Both members are now off, so g1 goes to "off". Its filter stays "on" because of a3, as the
  // last comparison shows.
  QVERIFY(live.push(test::jsonObject(R"({"a1":{"stat":"off"}})")));
  QCOMPARE(oldA1Spy.count(), 0);
  QCOMPARE(oldG1Spy.count(), 0);
  QCOMPARE(a1Spy.count(), 1);
  QCOMPARE(g1Spy.count(), 1);
  QCOMPARE(text(g1->state()), QString(R"({"comm_stat":true,"error":false,"alert":false,"stat":"off","filter":"on"})"));
}

void TstStatusLive::managerReconnectionRebuildsSites() {
  Live live(true);
  QVERIFY(live.login());
  ZelmoController& c = *live.conn;
  auto oldA = c.model().getSiteStatusProvider("A");
  // Assigning the list is enough, since the manager's handler reads it at the next request. Site B
  // leaves the list, C joins it and A has another error number.
  live.sites.siteList =
      test::jsonObject(R"({"A":{"attr":{"name":"North"},"stat":{"err":2}},"C":{"attr":{"name":"East"},"stat":{}}})");
  QStringList statuses;
  QObject::connect(&c.loginStatus(), &ObservableBase::changed, &c, [&] { statuses << c.loginStatus().value(); });
  live.ctrl.abortAll();
  QTRY_COMPARE(statuses, QStringList({"waiting", "login"}));

  QCOMPARE(c.model().siteIdList(), QStringList({"A", "C"}));
  auto a = c.model().getSiteStatusProvider("A");
  QVERIFY(a != oldA);
  QCOMPARE(text(a->state()), QString(R"({"attr":{"name":"North"},"stat":{"err":2}})"));
  QCOMPARE(c.model().getSiteStatusProvider("C")->id(), QString("C"));
  // Site status pushes reach the new holder.
  QSignalSpy oldSpy(oldA.get(), &ObservableBase::changed);
  QSignalSpy spy(a.get(), &ObservableBase::changed);
  // A site's status push comes in the "msm" wrapper and replaces the "stat" part of the site. The
  // test waits for the signal itself, because a manager holds no marker point.
  live.ctrl.push(ja(R"(["msm",["A",["site_stat",{"A":{"err":3}}]]])"));
  QTRY_COMPARE(spy.count(), 1);
  QCOMPARE(oldSpy.count(), 0);
  QCOMPARE(text(*json::member(*a->state(), "stat")), QString(R"({"err":3})"));
}

// ---- Refreshes --------------------------------------------------------------------------------

void TstStatusLive::refreshesReplaceTheirList_data() {
  QTest::addColumn<QString>("list");
  QTest::addColumn<QString>("reply");
  QTest::addColumn<QStringList>("ids");
  QTest::addColumn<QString>("dropped");  // held before the refresh, not after it

  // g1 stays in the list with another member, g4 is new, and g2 and g3 are gone.
  QTest::newRow("groups replaced") << "group"
                                   << R"({"g1":{"name":"One","mp":["a2"]},"g4":{"mp":["c1"]}})"
                                   << QStringList({"g1", "g4"}) << "g2";
  // An empty map is an answer, not a failure: the refresh succeeds and leaves no group.
  QTest::newRow("no groups any more") << "group"
                                      << "{}" << QStringList{} << "g1";
  QTest::newRow("scenes replaced") << "scene"
                                   << R"({"sc2":{"owner":"Admin","name":"Late"},"sc9":{"owner":"Admin"}})"
                                   << QStringList({"sc2", "sc9"}) << "sc1";
  QTest::newRow("no scenes any more") << "scene"
                                      << "{}" << QStringList{} << "sc2";
}

void TstStatusLive::refreshesReplaceTheirList() {
  QFETCH(QString, list);
  QFETCH(QString, reply);
  QFETCH(QStringList, ids);
  QFETCH(QString, dropped);
  Live live;
  QVERIFY(live.login());
  ZelmoController& c = *live.conn;
  const bool groups = list == "group";
  const QString sub = groups ? "get_groups" : "get_scenes";
  std::map<QString, std::shared_ptr<GroupStatus>> before;
  for (const auto& id : c.model().groupIdList()) before[id] = c.model().getGroupStatusProvider(id);

  const bj::array message{json::fromQ(list), bj::array{json::fromQ(sub), test::jsonObject(reply)}};
  // Answers this one refresh with the new list; the controller's ordinary script would send the
  // list from the login again.
  live.ctrl.script().once(list, sub, Steps{Step::reply(message)});
  QVERIFY(test::await(groups ? c.equipment().updateGroup() : c.equipment().updateScene()));
  // The request carries the word and the sub-word, as in ["group",["get_groups"]], and nothing
  // else.
  QCOMPARE(json::writeQ(live.ctrl.lastReceived(list)->message), QStringLiteral(R"(["%1",["%2"]])").arg(list, sub));

  // Scenes are read as plain data and have no holders, so the comparisons of identifiers and
  // contents are all there is for them.
  if (!groups) {
    QCOMPARE(c.model().sceneIdList(), ids);
    for (const auto& id : ids)
      QCOMPARE(text(c.model().sceneData(id)), text(*json::member(test::jsonObject(reply), json::toStd(id))));
    QVERIFY(c.model().sceneData(dropped).empty());
    return;
  }
  QCOMPARE(c.model().groupIdList(), ids);
  for (const auto& id : ids)
    QCOMPARE(json::stringOr(c.model().groupData(id), "name"),
             json::stringOr(*json::asObject(*json::member(test::jsonObject(reply), json::toStd(id))), "name"));
  // Every listed group has a new holder, built over the points as they are.
  for (const auto& id : ids) {
    auto holder = c.model().getGroupStatusProvider(id);
    QCOMPARE(holder->id(), id);
    // Holds for g1, the identifier present before and after. The test still owns its old holder,
    // so the two addresses are comparable.
    if (before.count(id)) QVERIFY(holder != before[id]);
  }
  // After this read a dropped identifier gives the shared holder, whereas after a reconnection a
  // point that left the list still gives its last one.
  QCOMPARE(c.model().getGroupStatusProvider(dropped)->id(), QString("non"));
  QVERIFY(c.model().groupData(dropped).empty());
  if (ids.contains("g1")) {
    auto g1 = c.model().getGroupStatusProvider("g1");
    // The new g1 contains only a2, which is on. The reply names no target, so the "temp" from
    // before the refresh is gone.
    QCOMPARE(text(g1->state()),
             QString(R"({"comm_stat":true,"error":false,"alert":false,"stat":"on","filter":"off"})"));
    QSignalSpy oldSpy(before["g1"].get(), &ObservableBase::changed);
    QSignalSpy spy(g1.get(), &ObservableBase::changed);
    // a2 is the sole member now, so its "off" changes the new g1. The old holder also had a2 as a
    // member but no longer follows it.
    QVERIFY(live.push(test::jsonObject(R"({"a2":{"stat":"off"}})")));
    QCOMPARE(spy.count(), 1);
    QCOMPARE(oldSpy.count(), 0);
  }
}

void TstStatusLive::groupReadOfTheHeldListKeepsItsHolders_data() {
  QTest::addColumn<QString>("reply");  // the groups the read brings
  QTest::addColumn<bool>("kept");
  // Has to match the groups of plantLists() key for key, since the first row expects it to be
  // taken for the same list.
  const QString held = R"({"g1":{"name":"Floor 1","mp":["a1","a2"],"temp_targ":"t1"},)"
                       R"("g2":{"name":"Plant","mp":["c1","a1"]},)"
                       R"("g3":{"name":"Hall","mp":["t1","s1"]}})";
  QTest::newRow("the same list") << held << true;
  // The variants are made by replacing a piece of the text. A piece that was not found would leave
  // the same list, the groups would be kept, and the row would fail, so a slip cannot pass
  // unnoticed.
  QTest::newRow("a member less") << QString(held).replace(R"(["a1","a2"])", R"(["a2"])") << false;
  QTest::newRow("a name changed") << QString(held).replace("Plant", "Plant room") << false;
  QTest::newRow("another target") << QString(held).replace(R"("temp_targ":"t1")", R"("temp_targ":"a1")") << false;
  // The two closing braces occur together only at the end of the text, so the fourth group is
  // added there and nowhere else.
  QTest::newRow("a group more") << QString(held).replace(R"(}})", R"(},"g4":{"mp":["c1"]}})") << false;
  // The order counts as part of the list: with g1 and g2 exchanged and all entries unchanged, the
  // groups are built anew.
  QTest::newRow("the same groups in another order")
      << R"({"g2":{"name":"Plant","mp":["c1","a1"]},"g1":{"name":"Floor 1","mp":["a1","a2"],"temp_targ":"t1"},)"
         R"("g3":{"name":"Hall","mp":["t1","s1"]}})"
      << false;
}

// A read of the groups that brings the list the held groups were built from keeps them: their
// holders follow the points already, and what pages worked out of them (their generation)
// holds. Any other list is built anew.
void TstStatusLive::groupReadOfTheHeldListKeepsItsHolders() {
  QFETCH(QString, reply);
  QFETCH(bool, kept);
  Live live;
  QVERIFY(live.login());
  ZelmoController& c = *live.conn;
  // Read before the refresh; it must be the same afterwards exactly when the holders are kept.
  const std::uint64_t generation = c.model().groupsGeneration();
  std::map<QString, std::shared_ptr<GroupStatus>> before;
  for (const auto& id : c.model().groupIdList()) before[id] = c.model().getGroupStatusProvider(id);

  const bj::object groups = test::jsonObject(reply);
  live.ctrl.script().once("group", "get_groups",
                          Steps{Step::reply(bj::array{"group", bj::array{"get_groups", groups}})});
  QVERIFY(test::await(c.equipment().updateGroup()));
  QCOMPARE(c.model().groupsGeneration() == generation, kept);
  QStringList ids;
  for (const auto& kv : groups) ids << QString::fromUtf8(kv.key().data(), qsizetype(kv.key().size()));
  QCOMPARE(c.model().groupIdList(), ids);
  for (const auto& id : ids) {
    QCOMPARE(json::stringOr(c.model().groupData(id), "name"),
             json::stringOr(*json::asObject(*json::member(groups, json::toStd(id))), "name"));
    // For a changed list this also covers groups whose own entry did not change: if only g2 has
    // another name, g1 and g3 still get new holders.
    if (before.count(id)) QCOMPARE(c.model().getGroupStatusProvider(id) == before[id], kept);
  }
  // A push reaches the holder the model gives now, kept or new.
  auto g1 = c.model().getGroupStatusProvider("g1");
  QSignalSpy spy(g1.get(), &ObservableBase::changed);
  // Chosen to work in each row. a1 is off already, and a2 is the member that keeps g1 on in all
  // the variants, so g1 publishes once and shows "off".
  QVERIFY(live.push(test::jsonObject(R"({"a2":{"stat":"off"},"a1":{"stat":"off"}})")));
  QCOMPARE(spy.count(), 1);
  QCOMPARE(json::stringOr(*g1->state(), "stat"), QString("off"));
}

void TstStatusLive::siteDataOfTheEnteredSite_data() {
  QTest::addColumn<QStringList>("refused");  // the entered site's reads answered with "NG"
  QTest::addColumn<bool>("result");
  QTest::addColumn<QStringList>("points");
  QTest::addColumn<QStringList>("groups");
  QTest::addColumn<QStringList>("scenes");

  QTest::newRow("every list read") << QStringList{} << true << QStringList({"p1", "pB"}) << QStringList{"gB"}
                                   << QStringList{"sB"};
  // The result follows the point list alone. With it refused the read counts as failed, yet groups
  // and scenes are still read and gB is there without any points.
  QTest::newRow("point list refused") << QStringList{"mplist"} << false << QStringList{} << QStringList{"gB"}
                                      << QStringList{"sB"};
  // Refused groups leave an empty group list but do not spoil the result, and the scenes are read
  // after them all the same. The same holds for refused scenes in the next row.
  QTest::newRow("groups refused") << QStringList{"group"} << true << QStringList({"p1", "pB"}) << QStringList{}
                                  << QStringList{"sB"};
  QTest::newRow("scenes refused") << QStringList{"scene"} << true << QStringList({"p1", "pB"}) << QStringList{"gB"}
                                  << QStringList{};
  QTest::newRow("every read refused") << QStringList({"mplist", "group", "scene"}) << false << QStringList{}
                                      << QStringList{} << QStringList{};
}

void TstStatusLive::siteDataOfTheEnteredSite() {
  QFETCH(QStringList, refused);
  QFETCH(bool, result);
  QFETCH(QStringList, points);
  QFETCH(QStringList, groups);
  QFETCH(QStringList, scenes);
  Live live(true);
  // Only site B refuses, so that entering A first fills the model as usual.
  for (const auto& word : refused) live.sites.sites["B"].refused.insert(json::toStd(word));
  QVERIFY(live.login());
  ZelmoController& c = *live.conn;
  // Site A's lists are held when B is entered.
  QVERIFY(test::await(c.startSiteCommandMode("A")));
  QCOMPARE(heldLists(c), QStringList({"points", "groups", "scenes", "sites"}));
  auto gA = c.model().getGroupStatusProvider("gA");
  QCOMPARE(gA->id(), QString("gA"));

  // Only chooses the site; its lists are read by the call in the next line, whose outcome is the
  // one checked.
  test::await(c.setSiteForCommand("B"));
  QCOMPARE(test::await(c.sites().initSiteData()).isAnswered(), result);
  QCOMPARE(c.model().pointIdList(), points);
  QCOMPARE(c.model().groupIdList(), groups);
  QCOMPARE(c.model().sceneIdList(), scenes);
  // Nothing of site A is left to show.
  QCOMPARE(c.model().getGroupStatusProvider("gA")->id(), QString("non"));
  QVERIFY(c.model().groupData("gA").empty());
  QVERIFY(c.model().sceneData("sA").empty());
  QVERIFY(c.model().pointData("pA")->empty());
  // p1 exists in both sites. It is off in A and on in B, so "on" means the entry was replaced and
  // not merely kept.
  if (!points.isEmpty()) QCOMPARE(json::stringOr(*c.model().pointData("p1"), "stat"), QString("on"));
  // The entered site's controller as the site list describes it.
  QCOMPARE(json::writeQ(c.controllerInfo()),
           QString(R"({"macaddr":"02:00:00:0b:00:01","ipaddr":"","name":"South","model":"alder","appVer":"2.7.0",)"
                   R"("version":"2.2","cloud":false,"url":""})"));
}

void TstStatusLive::unitsReplacedByTheirRead_data() {
  QTest::addColumn<QString>("reply");
  QTest::addColumn<QStringList>("units");
  QTest::addColumn<QString>("status101");  // getUnitStatus("101") afterwards

  // The reply gives 101 no "occ_stat" and no "rem_rent_op". getUnitStatus() fills these in as
  // "off" and false after the keys that were sent.
  QTest::newRow("units read") << R"({"101":{"connected":true,"rent_stat":"on"},"102":{"occ_stat":"on"}})"
                              << QStringList({"101", "102"})
                              << R"({"connected":true,"rent_stat":"on","occ_stat":"off","rem_rent_op":false})";
  // An empty reply is a successful read that leaves no unit.
  QTest::newRow("no units") << "{}" << QStringList{} << "{}";
}

void TstStatusLive::unitsReplacedByTheirRead() {
  QFETCH(QString, reply);
  QFETCH(QStringList, units);
  QFETCH(QString, status101);
  Live live;
  QVERIFY(live.login());
  ZelmoController& c = *live.conn;
  // Units the controller reported by pushes before the guest-room pages read them.
  QVERIFY(live.push(test::jsonObject(R"({"unit_manage":{"101":{"connected":false},"u0":{"connected":true}}})")));
  QCOMPARE(c.model().unitNameList(), QStringList({"101", "u0"}));
  auto old101 = c.model().getUnitStatusProvider("101");

  live.ctrl.script().once(
      "unit_manage", "get_unit_stat",
      Steps{Step::reply(bj::array{"unit_manage", bj::array{"get_unit_stat", test::jsonObject(reply)}})});
  QVERIFY(test::await(c.sites().initUnitStatus()));
  QCOMPARE(json::writeQ(live.ctrl.lastReceived("unit_manage")->message),
           QString(R"(["unit_manage",["get_unit_stat"]])"));
  QCOMPARE(c.model().unitNameList(), units);
  QCOMPARE(text(c.model().getUnitStatus("101")), status101);
  // u0 was known only from a push. The read replaces the whole list, so it is gone.
  QCOMPARE(c.model().getUnitStatusProvider("u0")->id(), QString("non"));
  auto unit101 = c.model().getUnitStatusProvider("101");
  if (!units.contains("101")) {
    QCOMPARE(unit101->id(), QString("non"));
    return;
  }
  QVERIFY(unit101 != old101);
  // The holder shows the unit exactly as the reply gave it; the added defaults appear only in what
  // getUnitStatus() returns.
  QCOMPARE(text(unit101->state()), text(*json::member(test::jsonObject(reply), "101")));
  // Later unit pushes reach the new holder.
  QSignalSpy oldSpy(old101.get(), &ObservableBase::changed);
  QSignalSpy spy(unit101.get(), &ObservableBase::changed);
  // A pushed unit that is already listed changes its holder in place, so the new holder is told
  // once and the one from before the read is not.
  QVERIFY(live.push(test::jsonObject(R"({"unit_manage":{"101":{"occ_stat":"on"}}})")));
  QCOMPARE(spy.count(), 1);
  QCOMPARE(oldSpy.count(), 0);
}

void TstStatusLive::energyValuesRead_data() {
  QTest::addColumn<QString>("reply");
  QTest::addColumn<QString>("outcome");
  QTest::addColumn<QString>("state");  // "" for the state held before

  QTest::newRow("values read") << R"(["rt_en",["get_data",{"m1":{"month":310,"day":12,"hour":1,"daily":[5,7],)"
                                  R"("hourly":[1]}}]])"
                               << "answered"
                               << R"({"m1":{"month":310,"day":12,"hour":1,"daily":[5,7],"hourly":[1]}})";
  // A refusal, here and in the two rows below, leaves the energy values held before untouched.
  QTest::newRow("refused") << R"(["rt_en",["get_data",{"result":"NG"}]])"
                           << "refused NG"
                           << "";
  // An empty map is refused with a word of its own, unlike an empty unit or group list, which is
  // accepted and clears what was held.
  QTest::newRow("no meters") << R"(["rt_en",["get_data",{}]])"
                             << "refused no_meters"
                             << "";
  // The meters have to come as a map. The same map inside a list is not unpacked but refused.
  QTest::newRow("data that is no map") << R"(["rt_en",["get_data",[{"m1":{}}]]])"
                                       << "refused bad_reply"
                                       << "";
}

void TstStatusLive::energyValuesRead() {
  QFETCH(QString, reply);
  QFETCH(QString, outcome);
  QFETCH(QString, state);
  Live live;
  QVERIFY(live.login());
  ZelmoController& c = *live.conn;
  auto energy = c.model().getRtEnergyStatusProvider();
  const StateMap before = energy->state();
  QSignalSpy spy(energy.get(), &ObservableBase::changed);
  live.ctrl.script().once("rt_en", "get_data", Steps{Step::reply(ja(reply))});
  QCOMPARE(test::outcomeText(test::await(c.data().initRtData())), outcome);
  QCOMPARE(json::writeQ(live.ctrl.lastReceived("rt_en")->message), QString(R"(["rt_en",["get_data"]])"));
  // One publication for a successful read, however many values it brings, and none for a refusal.
  QCOMPARE(spy.count(), outcome == "answered" ? 1 : 0);
  if (state.isEmpty()) {
    QCOMPARE(c.model().getRtEnergyData(), before);
  } else {
    QCOMPARE(text(c.model().getRtEnergyData()), state);
  }
  // The energy holder outlives the read and gets the new values in place, so a page that holds it
  // need not ask again. Units and changed group lists get new holders.
  QCOMPARE(c.model().getRtEnergyStatusProvider(), energy);
}

// ---- Queries ----------------------------------------------------------------------------------

void TstStatusLive::queriesAnswerWithTheReply_data() {
  QTest::addColumn<QString>("query");
  QTest::addColumn<QString>("reply");
  QTest::addColumn<QString>("sent");
  QTest::addColumn<QString>("result");

  // x7 is not among the points of the model and still appears in the result, which is the
  // controller's answer and not a view of the held list.
  QTest::newRow("point list for an admin account")
      << "getPointList"
      << R"(["get_point_list",{"a1":{"name":"Office 1"},"x7":{"name":"Hidden"}}])"
      << R"(["get_point_list"])"
      << R"({"a1":{"name":"Office 1"},"x7":{"name":"Hidden"}})";
  QTest::newRow("site record") << "getSite"
                               << R"(["msm",[null,["get_site",{"A":{"account":"acctA"}}]]])"
                               << R"(["msm",[null,["get_site","A"]]])"
                               << R"({"A":{"account":"acctA"}})";
  QTest::newRow("temperature targets") << "tempTargetList"
                                       << R"(["msm",[null,["temp_targ_list",{"t1":"Hall","a1":"Office 1"}]]])"
                                       << R"(["msm",[null,["temp_targ_list","A"]]])"
                                       << R"({"t1":"Hall","a1":"Office 1"})";
  // Labels that are a number or null are dropped one by one, and the rest of the list is still
  // returned.
  QTest::newRow("target labels that are no texts")
      << "tempTargetList"
      << R"(["msm",[null,["temp_targ_list",{"t1":"Hall","x1":5,"x2":null}]]])"
      << R"(["msm",[null,["temp_targ_list","A"]]])"
      << R"({"t1":"Hall"})";
  // A refusal comes back as its word, so the caller sees "NG" and not a list with an entry named
  // "result".
  QTest::newRow("temperature targets refused") << "tempTargetList"
                                               << R"(["msm",[null,["temp_targ_list",{"result":"NG"}]]])"
                                               << R"(["msm",[null,["temp_targ_list","A"]]])"
                                               << "NG";
  QTest::newRow("value targets") << "valueTargetList"
                                 << R"(["msm",[null,["val_targ_list",{"v1":"Meter"}]]])"
                                 << R"(["msm",[null,["val_targ_list","A"]]])"
                                 << R"({"v1":"Meter"})";
  QTest::newRow("value targets refused") << "valueTargetList"
                                         << R"(["msm",[null,["val_targ_list",{"result":"NG"}]]])"
                                         << R"(["msm",[null,["val_targ_list","A"]]])"
                                         << "NG";
}

void TstStatusLive::queriesAnswerWithTheReply() {
  QFETCH(QString, query);
  QFETCH(QString, reply);
  QFETCH(QString, sent);
  QFETCH(QString, result);
  // The point list is asked of a plain controller; the three site queries go through a manager.
  Live live(query != "getPointList");
  QVERIFY(live.login());
  ZelmoController& c = *live.conn;
  const bj::array message = ja(reply);
  // The outer word of the reply is also the word of the request, so the same text tells which
  // request to answer. For the next "msm" this takes the place of the manager's general handler.
  live.ctrl.script().once(json::toQ(json::asStringView(message.at(0)).value_or("")), Steps{Step::reply(message)});
  // Drops the requests of the login, so that the count below covers the query alone.
  live.ctrl.clearReceived();
  const QStringList held = heldLists(c);
  // The answer's text, or the word of a refusal.
  const auto shown = [](const Outcome<bj::object>& o) { return o ? text(*o) : o.word(); };
  QString answer;
  if (query == "getPointList") answer = shown(test::await(c.equipment().getPointList()));
  if (query == "getSite") answer = shown(test::await(c.sites().getSite("A")));
  if (query == "tempTargetList") answer = shown(test::await(c.sites().tempTargetList("A")));
  if (query == "valueTargetList") answer = shown(test::await(c.sites().valueTargetList("A")));
  QCOMPARE(answer, result);
  // One query sends one request; nothing is read again around it.
  QCOMPARE(live.ctrl.received().size(), std::size_t(1));
  QCOMPARE(json::writeQ(live.ctrl.received().front().message), sent);
  // Queries change nothing in the model.
  QCOMPARE(heldLists(c), held);
}

void TstStatusLive::queriesOfAUserAccountSendNothing() {
  // Logged in, so that only the class check can stop the requests.
  Live live;
  QVERIFY(live.login());
  ZelmoController& c = *live.conn;
  // Changes the class in the connection alone, after an Admin login. The link stays up, so a
  // request that got past the check would really arrive at the controller.
  ApiImpl::of(c).account().setAccountInfo(loginReply(live.ctrl, QStringLiteral("User")));
  live.ctrl.clearReceived();
  QCOMPARE(test::await(c.equipment().getPointList()).word(), QString("no_right"));
  QCOMPARE(test::await(c.sites().getSite("A")).word(), QString("no_right"));
  QCOMPARE(test::await(c.sites().tempTargetList("A")).word(), QString("no_right"));
  QCOMPARE(test::await(c.sites().valueTargetList("A")).word(), QString("no_right"));
  // A request after them is the first thing the controller sees.
  live.ctrl.script().once("ping", Steps{Step::reply(bj::array{"ping", bj::object{}})});
  QCOMPARE(test::replyText(test::await(c.sendSync(bj::array{"ping"}))), QString(R"(["ping",{}])"));
  // Requests arrive in the order they are sent, so one of the four queries would stand before
  // "ping" in this list.
  QCOMPARE(live.ctrl.receivedWords(), QStringList{"ping"});
}

// ---- Time-out ---------------------------------------------------------------------------------

void TstStatusLive::timeoutDuringARefreshKeepsEveryList_data() {
  QTest::addColumn<QString>("refresh");
  QTest::addColumn<QString>("word");
  QTest::addColumn<QString>("sub");
  QTest::newRow("groups") << "updateGroup"
                          << "group"
                          << "get_groups";
  QTest::newRow("scenes") << "updateScene"
                          << "scene"
                          << "get_scenes";
  QTest::newRow("units") << "initUnitStatus"
                         << "unit_manage"
                         << "get_unit_stat";
  QTest::newRow("energy values") << "initRtData"
                                 << "rt_en"
                                 << "get_data";
}

void TstStatusLive::timeoutDuringARefreshKeepsEveryList() {
  QFETCH(QString, refresh);
  QFETCH(QString, word);
  QFETCH(QString, sub);
  Live live;
  QVERIFY(live.login());
  ZelmoController& c = *live.conn;
  // Every list holds something: units from a push, energy values from a read.
  QVERIFY(live.push(test::jsonObject(R"({"unit_manage":{"101":{"connected":true}}})")));
  live.ctrl.script().once("rt_en", "get_data", Steps{Step::reply(ja(R"(["rt_en",["get_data",{"m1":{"day":4}}]])"))});
  QVERIFY(test::await(c.data().initRtData()));
  // Taken only after all lists are filled, and before the silence begins. It also keeps the
  // holders alive for the comparison at the end.
  const ModelView before = viewOf(c);

  // The controller stays silent; the link it fails to answer on is closed, and the
  // reconnection is left for later.
  live.ctrl.script().once(word, sub, Steps{});
  const int sent = live.ctrl.count(word);
  // Set after the login and the preparation, which thus run with the ordinary limit. init() undoes
  // both values for the next row.
  Timing::current().replyTimeout = 1s;
  // A reconnection would load the lists again and replace the holders. With a wait of a minute it
  // cannot start before the second view is taken.
  Timing::current().reconnectMedium = 60s;
  // This read returns another type of outcome than the other three, so it cannot share their
  // conditional expression.
  if (refresh == "initUnitStatus") {
    QCOMPARE(test::await(c.sites().initUnitStatus()).word(), QString("timeout"));
  } else {
    const Sent read = test::await(refresh == "updateGroup"   ? c.equipment().updateGroup()
                                  : refresh == "updateScene" ? c.equipment().updateScene()
                                                             : c.data().initRtData());
    // No reply leaves open whether the controller carried out the request, so the outcome is
    // unknown and not refused.
    QCOMPARE(read.kind(), OutcomeKind::Unknown);
    QCOMPARE(read.word(), QString("timeout"));
  }
  // Sent once: the request is not repeated after its time has run out.
  QCOMPARE(live.ctrl.count(word), sent + 1);
  const ModelView after = viewOf(c);
  QCOMPARE(after.text, before.text);
  // Compares the pointers in order, so a holder that was rebuilt with the same values would fail
  // here even though the text is equal.
  QVERIFY(after.holders == before.holders);
}

void TstStatusLive::timeoutWhileLoadingASiteKeepsNoOtherSite_data() {
  QTest::addColumn<QString>("silent");  // the entered site's read that gets no reply
  QTest::addColumn<QStringList>("points");
  QTest::addColumn<QStringList>("groups");
  // The silence ends the loading at its first list, so neither points nor groups of B are there,
  // and none of A either.
  QTest::newRow("point list") << "mplist" << QStringList{} << QStringList{};
  QTest::newRow("groups") << "group" << QStringList({"p1", "pB"}) << QStringList{};
  // The groups of B have arrived by then, but they are built only after the favourites are known.
  // Without that reply the group list stays empty.
  QTest::newRow("favourites before the group build") << "get_favorite" << QStringList({"p1", "pB"}) << QStringList{};
  // Points and groups of B are complete and stay; only the scenes are missing.
  QTest::newRow("scenes") << "scene" << QStringList({"p1", "pB"}) << QStringList{"gB"};
}

void TstStatusLive::timeoutWhileLoadingASiteKeepsNoOtherSite() {
  QFETCH(QString, silent);
  QFETCH(QStringList, points);
  QFETCH(QStringList, groups);
  Live live(true);
  // Only B falls silent, so that A can be entered and loaded first.
  live.sites.sites["B"].silent.insert(json::toStd(silent));
  QVERIFY(live.login());
  ZelmoController& c = *live.conn;
  QVERIFY(test::await(c.startSiteCommandMode("A")));
  QCOMPARE(heldLists(c), QStringList({"points", "groups", "scenes", "sites"}));
  // Kept to tell A's holder from B's later. The test owns it, so a new holder cannot take over its
  // address.
  auto p1OfA = c.model().getPointStatusProvider("p1");

  test::await(c.setSiteForCommand("B"));
  // Set after A has loaded, so the short limit applies to the reads of B. The long reconnect wait
  // keeps a new login from refilling the lists before they are checked.
  Timing::current().replyTimeout = 1s;
  Timing::current().reconnectMedium = 60s;
  // The site's own reads end unknown.
  const Sent outcome = test::await(c.sites().initSiteData());
  QVERIFY(outcome.isUnknown());
  QCOMPARE(outcome.word(), QString("timeout"));
  // Site A's lists are not shown for B: an operation on one of them would reach B's
  // point of the same identifier.
  QCOMPARE(c.model().pointIdList(), points);
  QCOMPARE(c.model().groupIdList(), groups);
  // Empty in each row: the scenes are the last list to be read, and in no row does the loading get
  // past them.
  QCOMPARE(c.model().sceneIdList(), QStringList{});
  QCOMPARE(c.model().getGroupStatusProvider("gA")->id(), QString("non"));
  QVERIFY(c.model().groupData("gA").empty());
  QVERIFY(c.model().pointData("pA")->empty());
  // When the point list itself is missing, p1 must be gone altogether, and A's entry for it must
  // not remain.
  if (points.isEmpty()) {
    QVERIFY(c.model().pointData("p1")->empty());
  } else {
    // p1 is held in both sites, so the identifier alone proves nothing. The new holder and the
    // "on" of B show that it was replaced.
    QVERIFY(c.model().getPointStatusProvider("p1") != p1OfA);
    QCOMPARE(json::stringOr(*c.model().pointData("p1"), "stat"), QString("on"));
  }
  // The site list belongs to the manager and not to a site, so the time-out while loading B leaves
  // it as it was.
  QCOMPARE(c.model().siteIdList(), QStringList({"A", "B"}));
}

ZELMO_TEST_GUILESS_MAIN(TstStatusLive)

}  // namespace tst_status_live

#include "tst_status_live.moc"
