// Site mode against a fake multi-site manager with two sites, A and B: entering a site,
// the wrapping of requests and replies, the pushes of the entered site, the site's
// answers to feature and account questions, commands for another site, reconnection.
#include "support/test_main.h"
#include <QSignalSpy>
#include <QTest>

#include "ZelmoPage/global_access.h"
#include "ZelmoLib/json_util.h"
#include "ZelmoLib/status/point_status.h"
#include "ZelmoLib/status/site_status.h"
#include "ZelmoLib/link/zelmo_app_info.h"
#include "ZelmoLib/commands/site_commands.h"
#include "ZelmoLib/commands/equipment_commands.h"
#include "ZelmoLib/commands/account_commands.h"
#include "ZelmoLib/commands/document_commands.h"
#include "ZelmoLib/api/model_reads.h"
#include "ZelmoLib/connection/zelmo_controller.h"
#include "command_bench.h"
#include "support/test_support.h"
#include "support/timing_scope.h"

namespace tst_site_mode {

using namespace zelmo;
using namespace zelmo::fixtures;
namespace bj = boost::json;

namespace {

// Loopback addresses 127.B.4.20 to 127.B.4.49: discovery on 20 and 21, one manager per
// test function from 22 on.
constexpr int kFirstAddress = 20;
int g_nextManager = 22;

bj::object parseObject(const char* text) { return json::parseObject(text).value_or(bj::object{}); }

// What the manager knows of one site and what the site's controller answers through it.
struct Site {
  bj::object record;          // "get_site"
  bj::object controllerInfo;  // "controller_info"
  bj::object points;
  bj::object groups;
  bj::object scenes;
  std::optional<bj::object> favorites;  // empty: "get_favorite" is refused
  bool recordRefused = false;           // "get_site" and "controller_info" answer "NG"
};

struct Manager {
  std::map<std::string, Site> sites;
  bj::object siteList;
};

Manager twoSites() {
  Manager m;
  m.siteList = parseObject(
      R"({"A":{"attr":{"name":"North","model":"alder","ver":"2.1"},"stat":{"err":0},"mac":"02:00:00:0a:00:01"},)"
      R"("B":{"attr":{"name":"South","model":"alder","ver":"2.2"},"stat":{"err":0},"mac":"02:00:00:0b:00:01"}})");
  Site a;
  a.record = parseObject(R"({"account":"acctA","name":"North"})");
  a.controllerInfo = parseObject(R"({"functions":{"schedule":true,"scene":true},"account_id":"a-A"})");
  a.points = parseObject(R"({"p1":{"name":"A1","type":"Ac","stat":"off","temp":20.0},"pA2":{"type":"Ac"}})");
  a.groups = parseObject(R"({"gA":{"name":"North floor","mp":["p1","pA2"]}})");
  a.scenes = parseObject(R"({"sA":{"name":"Open","owner":"a-A","action":{}}})");
  a.favorites = parseObject(R"({"device":["p1"],"group":[],"scene":[]})");
  Site b;
  b.record = parseObject(R"({"account":"acctB","name":"South"})");
  b.controllerInfo = parseObject(R"({"functions":{"interlock":true},"account_id":"a-B"})");
  b.points = parseObject(R"({"p1":{"name":"B1","type":"Ac","stat":"off","temp":18.0},"pB2":{"type":"Ac"}})");
  b.groups = parseObject(R"({"gB":{"name":"South floor","mp":["p1"]}})");
  b.scenes = parseObject(R"({})");
  b.favorites = std::nullopt;
  m.sites["A"] = std::move(a);
  m.sites["B"] = std::move(b);
  return m;
}

// The manager's answers: its site list and site commands, and each site's requests
// through the "msm" wrapper; anything else stays unanswered.
Steps answerMsm(const Manager& m, const Received& r) {
  const bj::array* payload = r.payload() ? r.payload()->if_array() : nullptr;
  if (!payload || payload->size() < 2 || !(*payload)[1].is_array()) return {};
  const bj::value& siteValue = (*payload)[0];
  const bj::array& inner = (*payload)[1].get_array();
  const std::string word(json::asStringView(inner.at(0)).value_or(""));
  const bj::value* argument = json::at(inner, 1);
  auto reply = [&](bj::array innerReply) {
    return Steps{Step::reply(bj::array{"msm", bj::array{siteValue, std::move(innerReply)}})};
  };
  if (siteValue.is_null()) {
    if (word == "site_list") return reply(bj::array{"site_list", m.siteList});
    const std::string site(argument ? json::asStringView(*argument).value_or("") : "");
    auto it = m.sites.find(site);
    if (it == m.sites.end()) return {};
    const bj::object refused{{"result", "NG"}};
    if (word == "get_site")
      return reply(bj::array{"get_site", it->second.recordRefused ? refused : bj::object{{site, it->second.record}}});
    if (word == "controller_info")
      return reply(bj::array{"controller_info", it->second.recordRefused ? refused : it->second.controllerInfo});
    return {};
  }
  auto it = m.sites.find(std::string(json::asStringView(siteValue).value_or("")));
  if (it == m.sites.end()) return {};
  const Site& s = it->second;
  const bj::array* sub = argument ? argument->if_array() : nullptr;
  const std::string subWord(sub && !sub->empty() ? json::asStringView((*sub)[0]).value_or("") : "");
  if (word == "mplist") return reply(bj::array{"mplist", s.points});
  if (word == "group" && subWord == "get_groups") return reply(bj::array{"group", bj::array{"get_groups", s.groups}});
  if (word == "scene" && subWord == "get_scenes") return reply(bj::array{"scene", bj::array{"get_scenes", s.scenes}});
  if (word == "scene" && subWord == "exec")
    return reply(bj::array{"scene", bj::array{"exec", bj::object{{"result", "OK"}}}});
  if (word == "get_favorite")
    return reply(bj::array{"get_favorite", s.favorites ? *s.favorites : bj::object{{"result", "NG"}}});
  if (word == "set_favorite") return reply(bj::array{"set_favorite", bj::object{{"result", "OK"}}});
  return {};
}

bj::object managerLogin() {
  return parseObject(R"({"class":"Admin","id":"m1","auth":{"user_reg":true},"functions":{"group":true},)"
                     R"("favorite":{"device":["x1"],"group":[],"scene":[]}})");
}

QString wrapped(const char* site, const QString& inner) {
  const QString siteText = site ? QStringLiteral("\"%1\"").arg(QLatin1String(site)) : QStringLiteral("null");
  return QStringLiteral(R"(["msm",[%1,%2]])").arg(siteText, inner);
}

const QString kSetFavoriteA =
    R"(["set_favorite",{"name":"acctA","favorite":{"device":["p1"],"group":["gA"],"scene":[]}}])";

}  // namespace

class TstSiteMode : public QObject {
  Q_OBJECT
 private Q_SLOTS:
  void initTestCase();
  void init();
  void cleanup();
  void enteringASiteWrapsRequestsAndAnswersForTheSite();
  void leavingTheSiteAnswersForTheManagerAgain();
  void onlyTheEnteredSitesPushesApply();
  void commandsForAnotherSiteAskTheManager();
  void reconnectionKeepsTheSite();
  void failedFavoriteReadInASiteSavesNothing();
  void siteControllerInfoAsksTheManager();
  void managerCommandsInASiteAskTheManager();
  void unreadableSiteGetsEmptyMaps();

 private:
  std::unique_ptr<QTemporaryDir> m_env;
  std::unique_ptr<test::CommandBench> m_bench;
  Manager m_manager;
};

void TstSiteMode::initTestCase() {
  m_env = test::isolateEnvironment("site-mode");
  QVERIFY(test::await(rsys().load()));
  test::CommandBench::configure(kFirstAddress);
}

void TstSiteMode::init() {
  QVERIFY(g_nextManager <= 49);
  m_manager = twoSites();
  m_bench = std::make_unique<test::CommandBench>(kFirstAddress, g_nextManager++);
  m_bench->fake().identity().model = ZelmoAppInfo::multiSiteManagerModel();
  m_bench->fake().script().on("msm", [this](const Received& r) { return answerMsm(m_manager, r); });
  QVERIFY(m_bench->login({}, managerLogin(), false));
  QCOMPARE(m_bench->conn().model().siteIdList(), QStringList({"A", "B"}));
  m_bench->takeReceived();
}

void TstSiteMode::cleanup() { m_bench.reset(); }

void TstSiteMode::enteringASiteWrapsRequestsAndAnswersForTheSite() {
  ZelmoController& c = m_bench->conn();
  QVERIFY(c.model().isAvailable("group"));
  QVERIFY(test::await(c.startSiteCommandMode("A")));
  QCOMPARE(c.siteId(), std::optional<QString>("A"));
  // The record and the controller information come from the manager itself, the lists
  // from the site; the site account had no favourite group, so it gets all of them.
  QCOMPARE(m_bench->takeReceived(),
           QStringList({wrapped(nullptr, R"(["get_site","A"])"), wrapped(nullptr, R"(["controller_info","A"])"),
                        wrapped("A", R"(["mplist"])"), wrapped("A", R"(["group",["get_groups"]])"),
                        wrapped("A", R"(["get_favorite"])"), wrapped("A", kSetFavoriteA),
                        wrapped("A", R"(["scene",["get_scenes"]])")}));
  QCOMPARE(c.model().pointIdList(), QStringList({"p1", "pA2"}));
  QCOMPARE(c.model().groupIdList(), QStringList{"gA"});
  QCOMPARE(c.model().sceneIdList(), QStringList{"sA"});
  QCOMPARE(c.model().favoriteGroup(), QStringList{"gA"});

  // Feature, account and controller questions answer for the site.
  QVERIFY(c.model().isAvailable("schedule"));
  QVERIFY(!c.model().isAvailable("group"));
  QCOMPARE(c.accountId(), QString("a-A"));
  QCOMPARE(c.model().accountClass(), QString("Admin"));
  QCOMPARE(json::writeQ(c.controllerInfo()),
           QString(R"({"macaddr":"02:00:00:0a:00:01","ipaddr":"","name":"North","model":"alder","appVer":"2.7.0",)"
                   R"("version":"2.1","cloud":false,"url":""})"));

  // A command goes to the site and its reply comes back unwrapped.
  QVERIFY(test::await(c.equipment().executeScene("sA")));
  QCOMPARE(m_bench->takeReceived(), QStringList{wrapped("A", R"(["scene",["exec","sA"]])")});
  // Favourites are saved under the site's account.
  QVERIFY(test::await(c.accounts().setFavorite(test::CommandBench::kAccountName, {.device = {"p1"}, .group = {"gA"}}))
              .isAnswered());
  QCOMPARE(m_bench->takeReceived(), QStringList{wrapped("A", kSetFavoriteA)});
}

void TstSiteMode::leavingTheSiteAnswersForTheManagerAgain() {
  ZelmoController& c = m_bench->conn();
  QVERIFY(test::await(c.startSiteCommandMode("A")));
  c.endSiteCommandMode();
  QVERIFY(!c.siteId());
  QVERIFY(c.model().isAvailable("group"));
  QVERIFY(!c.model().isAvailable("schedule"));
  QCOMPARE(c.accountId(), QString("m1"));
  QCOMPARE(json::stringOr(c.controllerInfo(), "macaddr"), m_bench->fake().identity().mac);
  QCOMPARE(json::stringOr(c.controllerInfo(), "ipaddr"), m_bench->fake().ip());
  m_bench->takeReceived();
  m_bench->replyNext(R"(["get_temp_unit",{"temp_unit":"F"}])");
  QCOMPARE(test::await(c.documents().getTempUnit()).valueOr({}), QString("F"));
  QCOMPARE(m_bench->takeReceived(), QStringList{R"(["get_temp_unit"])"});
}

void TstSiteMode::onlyTheEnteredSitesPushesApply() {
  ZelmoController& c = m_bench->conn();
  QVERIFY(test::await(c.startSiteCommandMode("A")));
  auto point = c.model().getPointStatusProvider("p1");
  auto siteB = c.model().getSiteStatusProvider("B");
  // Both sites have a point "p1": B's push must not reach A's point.
  m_bench->fake().push(bj::array{"msm", bj::array{"B", bj::array{"cos", parseObject(R"({"p1":{"stat":"on"}})")}}});
  m_bench->fake().push(bj::array{"msm", bj::array{"A", bj::array{"cos", parseObject(R"({"p1":{"temp":21.5}})")}}});
  m_bench->fake().push(bj::array{"msm", bj::array{"B", bj::array{"site_stat", parseObject(R"({"B":{"err":3}})")}}});
  QTRY_COMPARE(json::writeQ(*json::member(*siteB->state(), "stat")), QString(R"({"err":3})"));
  QCOMPARE(json::writeQ(*json::member(*point->state(), "temp")), QString("21.5"));
  QCOMPARE(json::writeQ(*json::member(*point->state(), "stat")), QString(R"("off")"));
}

void TstSiteMode::commandsForAnotherSiteAskTheManager() {
  ZelmoController& c = m_bench->conn();
  QVERIFY(test::await(c.startSiteCommandMode("A")));
  m_bench->takeReceived();
  test::await(c.setSiteForCommand("B"));
  QCOMPARE(c.siteId(), std::optional<QString>("B"));
  // B's information is read from the manager, not through site A; nothing is loaded.
  QCOMPARE(m_bench->takeReceived(), QStringList{wrapped(nullptr, R"(["controller_info","B"])")});
  QCOMPARE(json::stringOr(c.siteRecord(), "account"), QString("acctA"));
  QCOMPARE(c.model().pointIdList(), QStringList({"p1", "pA2"}));
  QVERIFY(c.model().isAvailable("interlock"));
  QVERIFY(!c.model().isAvailable("schedule"));
  QCOMPARE(c.accountId(), QString("a-B"));
  QVERIFY(test::await(c.equipment().executeScene("sB")));
  QCOMPARE(m_bench->takeReceived(), QStringList{wrapped("B", R"(["scene",["exec","sB"]])")});
}

void TstSiteMode::reconnectionKeepsTheSite() {
  ZelmoController& c = m_bench->conn();
  QVERIFY(test::await(c.startSiteCommandMode("A")));
  QStringList statuses;
  QObject::connect(&c.loginStatus(), &ObservableBase::changed, &c,
                   [&statuses, &c] { statuses << c.loginStatus().value(); });
  m_bench->takeReceived();
  // Mark the stored entry, so that the reconnection's saving of the information shows.
  const QString managerMac = m_bench->fake().identity().mac;
  rsys().localSettings.ctrl[json::toStd(managerMac)].as_object()["name"] = "stale";
  m_bench->fake().abortAll();
  QTRY_COMPARE(statuses, QStringList({"waiting", "login"}));
  // The saved and selected entry is the manager's own, not the entered site's.
  QTRY_COMPARE(json::stringOr(*rsys().localSettings.selectedEntry(), "name"), m_bench->fake().identity().name);
  QCOMPARE(rsys().selectedController(), std::optional<QString>(managerMac));
  QCOMPARE(json::stringOr(*rsys().localSettings.selectedEntry(), "model"), ZelmoAppInfo::multiSiteManagerModel());
  QVERIFY(!rsys().localSettings.ctrl.contains("02:00:00:0a:00:01"));
  // The reconnection loads the manager's own site list; the site stays entered.
  QVERIFY(m_bench->takeReceived().contains(wrapped(nullptr, R"(["site_list"])")));
  QCOMPARE(c.siteId(), std::optional<QString>("A"));
  QCOMPARE(c.accountId(), QString("a-A"));
  QCOMPARE(json::stringOr(c.siteRecord(), "account"), QString("acctA"));
  QVERIFY(test::await(c.equipment().executeScene("sA")));
  QCOMPARE(m_bench->takeReceived(), QStringList{wrapped("A", R"(["scene",["exec","sA"]])")});
}

void TstSiteMode::failedFavoriteReadInASiteSavesNothing() {
  ZelmoController& c = m_bench->conn();
  // B refuses the favourite read: the favourites held stay, and the favourite-group rule
  // must not save them under B's account.
  QVERIFY(test::await(c.startSiteCommandMode("B")));
  QCOMPARE(m_bench->takeReceived(),
           QStringList({wrapped(nullptr, R"(["get_site","B"])"), wrapped(nullptr, R"(["controller_info","B"])"),
                        wrapped("B", R"(["mplist"])"), wrapped("B", R"(["group",["get_groups"]])"),
                        wrapped("B", R"(["get_favorite"])"), wrapped("B", R"(["scene",["get_scenes"]])")}));
  QCOMPARE(c.model().favoriteDevice(), QStringList{"x1"});
  QCOMPARE(c.model().favoriteGroup(), QStringList{});
  QCOMPARE(c.model().groupIdList(), QStringList{"gB"});
}

void TstSiteMode::siteControllerInfoAsksTheManager() {
  ZelmoController& c = m_bench->conn();
  QVERIFY(test::await(c.startSiteCommandMode("A")));
  m_bench->takeReceived();
  c.endSiteCommandMode();
  QCOMPARE(json::writeQ(test::await(c.sites().siteControllerInfo("B")).valueOr({})),
           QString(R"({"functions":{"interlock":true},"account_id":"a-B"})"));
  QCOMPARE(m_bench->takeReceived(), QStringList{wrapped(nullptr, R"(["controller_info","B"])")});
  m_manager.sites["B"].recordRefused = true;
  QCOMPARE(test::await(c.sites().siteControllerInfo("B")).word(), QString("NG"));
}

// With a site entered, the manager's own commands still go to the manager, not wrapped again
// for the site (which would never answer them).
void TstSiteMode::managerCommandsInASiteAskTheManager() {
  ZelmoController& c = m_bench->conn();
  QVERIFY(test::await(c.startSiteCommandMode("A")));
  m_bench->takeReceived();
  test::TimingScope shorter;
  shorter->replyTimeout = std::chrono::seconds(2);
  QCOMPARE(json::writeQ(test::await(c.sites().siteControllerInfo("B")).valueOr({})),
           QString(R"({"functions":{"interlock":true},"account_id":"a-B"})"));
  QCOMPARE(m_bench->takeReceived(), QStringList{wrapped(nullptr, R"(["controller_info","B"])")});
  QCOMPARE(c.siteId(), std::optional<QString>("A"));
  // The site's own requests stay the site's.
  QVERIFY(test::await(c.equipment().executeScene("sA")));
  QCOMPARE(m_bench->takeReceived(), QStringList{wrapped("A", R"(["scene",["exec","sA"]])")});
}

void TstSiteMode::unreadableSiteGetsEmptyMaps() {
  ZelmoController& c = m_bench->conn();
  // A first, so that maps kept from the site before would show.
  QVERIFY(test::await(c.startSiteCommandMode("A")));
  QVERIFY(c.model().isAvailable("schedule"));
  c.endSiteCommandMode();
  m_manager.sites["B"].recordRefused = true;
  test::await(c.startSiteCommandMode("B"));
  QCOMPARE(c.siteId(), std::optional<QString>("B"));
  QCOMPARE(json::writeQ(c.siteRecord()), QString("{}"));
  QCOMPARE(json::writeQ(c.siteControllerData()), QString("{}"));
  QVERIFY(!c.model().isAvailable("schedule"));
  QVERIFY(!c.model().isAvailable("interlock"));
  QCOMPARE(c.accountId(), QString());
  // The class and rights still answer from the manager's login.
  QCOMPARE(c.model().accountClass(), QString("Admin"));
  // No record names the site's account: favourites are saved under none, not the manager's.
  m_bench->takeReceived();
  const Sent saved = test::await(c.accounts().setFavorite(c.accountName(), FavoriteLists{{"p1"}, {}, {}}));
  QVERIFY(saved.isNotSent());
  QCOMPARE(saved.word(), QString(not_sent::kUnreadable));
  QCOMPARE(m_bench->takeReceived(), QStringList{});
}

ZELMO_TEST_GUILESS_MAIN(TstSiteMode)

}  // namespace tst_site_mode

#include "tst_site_mode.moc"
