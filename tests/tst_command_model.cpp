// The commands that touch the status model, against the fake controller: the operation's
// optimistic write, the group operation and the favourite-group rule.
#include "support/test_main.h"
#include <QSignalSpy>
#include <QTest>

#include "ZelmoPage/global_access.h"
#include "ZelmoLib/json_util.h"
#include "ZelmoLib/status/point_status.h"
#include "ZelmoLib/commands/equipment_commands.h"
#include "ZelmoLib/commands/account_commands.h"
#include "ZelmoLib/commands/document_commands.h"
#include "ZelmoLib/api/api_impl.h"
#include "ZelmoLib/api/model_reads.h"
#include "ZelmoLib/api/account_info.h"
#include "ZelmoLib/connection/zelmo_controller.h"
#include "command_bench.h"
#include "support/test_support.h"

namespace tst_command_model {

using namespace zelmo;
using namespace zelmo::fixtures;
namespace bj = boost::json;

namespace {

// Loopback addresses 127.B.4.10 to 127.B.4.12.
constexpr int kFirstAddress = 10;

ControllerLists lists() {
  ControllerLists l;
  l.points = bj::object{
      {"p1", bj::object{{"name", "Office"}, {"type", "Ac"}, {"stat", "off"}, {"sp", 24.0}, {"off_timer", 0}}},
      {"p2", bj::object{{"name", "Cold room"}, {"type", "Refrige"}, {"stat", "on"}}},
      {"p3", bj::object{{"name", "Hall"}, {"type", "Ac"}, {"stat", "off"}}}};
  l.groups = bj::object{{"g1", bj::object{{"name", "Floor"}, {"mp", bj::array{"p1", "p2", "p3", "p9"}}}},
                        {"g2", bj::object{{"name", "Hall"}, {"mp", bj::array{"p3"}}}}};
  l.scenes = bj::object{{"s1", bj::object{{"name", "Morning"}, {"owner", "1"}, {"action", bj::object{}}}}};
  return l;
}

bj::object withFavorites(bj::array groups) {
  bj::object p = test::CommandBench::profile("admin");
  p["favorite"] = bj::object{{"device", bj::array{"p1"}}, {"group", std::move(groups)}, {"scene", bj::array{"s1"}}};
  return p;
}

QString stateOf(ZelmoController& c, const QString& point, const char* key) {
  const auto state = c.model().getPointStatusProvider(point)->state();
  const bj::value* v = json::member(*state, key);
  return v ? json::writeQ(*v) : QString();
}

}  // namespace

class TstCommandModel : public QObject {
  Q_OBJECT
 private Q_SLOTS:
  void initTestCase();
  void cleanupTestCase();
  void operateShowsAttributesAtOnceAndStateWithThePush();
  void groupOperateSkipsRefrigeAndReadsEveryReply();
  void groupOperateOfUnknownGroupSendsNothing();
  void outcomeOfAnotherTypeIsMadeOnPurpose();
  void favoriteGroupRule_data();
  void favoriteGroupRule();
  void favoriteGroupRuleIsSavedOnceReady();

 private:
  std::unique_ptr<QTemporaryDir> m_env;
  std::unique_ptr<test::CommandBench> m_bench;
};

void TstCommandModel::initTestCase() {
  m_env = test::isolateEnvironment("command-model");
  QVERIFY(test::await(rsys().load()));
  m_bench = std::make_unique<test::CommandBench>(kFirstAddress);
  test::CommandBench::configure(kFirstAddress);
  QVERIFY(m_bench->login(lists(), withFavorites(bj::array{"g1"})));
}

void TstCommandModel::cleanupTestCase() { m_bench.reset(); }

void TstCommandModel::operateShowsAttributesAtOnceAndStateWithThePush() {
  ZelmoController& c = m_bench->controllerFor("admin");
  auto status = c.model().getPointStatusProvider("p1");
  QSignalSpy published(status.get(), &ObservableBase::changed);
  m_bench->takeReceived();
  // The unit takes it: "OK", then its push, and the point list holds the values.
  m_bench->fake().script().once(
      "op", Steps{Step::reply(json::parse(QStringLiteral(R"(["op",{"result":"OK"}])"))->get_array()),
                  Step::reply(json::parse(QStringLiteral(
                                              R"(["cos",{"p1":{"stat":"on","off_timer":30,"sp":26.0,"fanstep":2}}])"))
                                  ->get_array())});
  fixtures::ControllerLists taken = lists();
  const bj::object asked = json::parseObject(R"({"stat":"on","off_timer":30,"sp":26.0,"fanstep":2})").value();
  for (const auto& kv : asked) taken.points["p1"].as_object()[kv.key()] = kv.value();
  m_bench->fake().script().on("mplist", Steps{Step::reply(bj::array{"mplist", taken.points})});

  auto task =
      c.equipment().operate("p1", json::parseObject(R"({"stat":"on","off_timer":30,"sp":26.0,"fanstep":2})").value());
  // Before any reply: the timer is shown; live values and keys the point lacks are not.
  const auto info = c.model().pointData("p1");
  QCOMPARE(json::writeQ(*info), QString(R"({"name":"Office","type":"Ac","stat":"off","sp":24.0,"off_timer":30})"));
  QCOMPARE(stateOf(c, "p1", "stat"), QString(R"("off")"));
  QCOMPARE(published.count(), 0);
  // Taken once the unit shows it: the tile changed with the controller's push.
  QVERIFY(test::await(std::move(task)));
  QCOMPARE(m_bench->takeReceived().value(0),
           QString(R"(["op",{"p1":{"stat":"on","off_timer":30,"sp":26.0,"fanstep":2}}])"));
  QVERIFY(published.count() >= 1);
  QCOMPARE(stateOf(c, "p1", "stat"), QString(R"("on")"));
  fixtures::serveLists(m_bench->fake(), lists());
}

void TstCommandModel::groupOperateSkipsRefrigeAndReadsEveryReply() {
  ZelmoController& c = m_bench->controllerFor("admin");
  m_bench->takeReceived();
  // The members' replies are held back: every request still goes out at once.
  m_bench->fake().script().on("op", Steps{});

  auto task = c.equipment().groupOperate("g1", json::parseObject(R"({"stat":"on"})").value());
  // p2 is a refrigeration point; p9 has no information and is operated.
  QVERIFY(m_bench->fake().waitForReceived("op", 3));
  QCOMPARE(m_bench->takeReceived(), QStringList({R"(["op",{"p1":{"stat":"on"}}])", R"(["op",{"p3":{"stat":"on"}}])",
                                                 R"(["op",{"p9":{"stat":"on"}}])"}));
  QVERIFY(!task.isReady());  // the outcome waits for the members' replies

  // Every member answers "OK": they all took it, whichever reply answered which request.
  // (Which member a refusal belongs to is told by the members' state: tst_group_outcome.)
  m_bench->fake().script().remove("op");
  m_bench->fake().push(
      bj::array{"cos", bj::object{{"p1", bj::object{{"stat", "on"}}}, {"p3", bj::object{{"stat", "on"}}}}});
  for (int i = 0; i < 3; ++i) m_bench->fake().push(bj::array{"op", bj::object{{"result", "OK"}}});
  const Outcome<GroupOperation> outcome = test::await(std::move(task));
  QVERIFY(outcome.isAnswered());
  QVERIFY(outcome->allTook());
  m_bench->replyNext(R"(["get_temp_unit",{"temp_unit":"C"}])");
  QCOMPARE(test::await(c.documents().getTempUnit()).valueOr({}), QString("C"));
  QCOMPARE(m_bench->takeReceived(), QStringList{R"(["get_temp_unit"])"});
}

// An outcome becomes one of another value type only when written out, and then keeps its
// kind and word: an answer cannot lose its value by accident.
void TstCommandModel::outcomeOfAnotherTypeIsMadeOnPurpose() {
  static_assert(!std::is_convertible_v<Outcome<bj::object>, Sent>);
  static_assert(std::is_constructible_v<Sent, Outcome<bj::object>>);
  const Sent carried(Outcome<bj::object>::unknown(QStringLiteral("timeout")));
  QVERIFY(carried.isUnknown());
  QCOMPARE(carried.word(), QString("timeout"));
  const Sent refused(Outcome<bj::object>::refused(QStringLiteral("NG")));
  QVERIFY(refused.isRefused());
  QCOMPARE(refused.word(), QString("NG"));
}

void TstCommandModel::groupOperateOfUnknownGroupSendsNothing() {
  ZelmoController& c = m_bench->controllerFor("admin");
  m_bench->takeReceived();
  auto task = c.equipment().groupOperate("g404", json::parseObject(R"({"stat":"on"})").value());
  QVERIFY(task.isReady());
  const Outcome<GroupOperation> outcome = test::await(std::move(task));
  QVERIFY(outcome.isNotSent());
  QCOMPARE(outcome.word(), QString("invalid"));
  // A request after it is the first thing the controller sees.
  m_bench->replyNext(R"(["get_temp_unit",{"temp_unit":"C"}])");
  test::await(c.documents().getTempUnit());
  QCOMPARE(m_bench->takeReceived(), QStringList{R"(["get_temp_unit"])"});
}

void TstCommandModel::favoriteGroupRule_data() {
  QTest::addColumn<QString>("favorites");     // the favourite groups before
  QTest::addColumn<QString>("favoriteRead");  // the reply to a favourite read before, "" for none
  QTest::addColumn<QStringList>("frames");    // what the controller receives
  QTest::addColumn<QString>("after");         // the favourite groups after

  const QString groups = R"(["group",["get_groups"]])";
  const QString save = QString(R"(["set_favorite",{"name":"%1",)"
                               R"("favorite":{"device":["p1"],"group":["g1","g2"],"scene":["s1"]}}])")
                           .arg(test::CommandBench::kAccountName);
  const QString probe = R"(["get_temp_unit"])";
  QTest::newRow("no favourite group: all groups, saved") << "[]"
                                                         << "" << QStringList{groups, save, probe} << R"(["g1","g2"])";
  QTest::newRow("a favourite group: nothing changes") << R"(["g2"])"
                                                      << "" << QStringList{groups, probe} << R"(["g2"])";
  QTest::newRow("after a refused read: nothing saved")
      << "[]"
      << R"(["get_favorite",{"result":"NG"}])" << QStringList{R"(["get_favorite"])", groups, probe} << "[]";
  QTest::newRow("after an error read: nothing saved")
      << "[]"
      << R"(["get_favorite",{"error":"busy"}])" << QStringList{R"(["get_favorite"])", groups, probe} << "[]";
  QTest::newRow("after a good read: saved")
      << "[]"
      << R"(["get_favorite",{"device":["p1"],"group":[],"scene":["s1"]}])"
      << QStringList{R"(["get_favorite"])", groups, save, probe} << R"(["g1","g2"])";
}

void TstCommandModel::favoriteGroupRule() {
  QFETCH(QString, favorites);
  QFETCH(QString, favoriteRead);
  QFETCH(QStringList, frames);
  QFETCH(QString, after);

  ZelmoController& c = m_bench->controllerFor("admin");
  ApiImpl::of(c).account().setAccountInfo(withFavorites(json::parse(favorites)->get_array()));
  m_bench->takeReceived();
  if (!favoriteRead.isEmpty()) {
    m_bench->replyNext(favoriteRead);
    test::await(c.accounts().updateFavorite());
  }
  m_bench->replyNext(R"(["set_favorite",{"result":"OK"}])");
  QVERIFY(test::await(c.equipment().updateGroup()));
  QCOMPARE(json::writeQ(json::fromStringList(c.model().favoriteGroup())), after);
  // A request after the rebuild: anything the rule sent arrives before it.
  m_bench->replyNext(R"(["get_temp_unit",{"temp_unit":"C"}])");
  test::await(c.documents().getTempUnit());
  QCOMPARE(m_bench->takeReceived(), frames);
  m_bench->fake().script().remove("set_favorite");
}

void TstCommandModel::favoriteGroupRuleIsSavedOnceReady() {
  // The rule runs while the lists load, before anything can be sent; its save goes out
  // once the connection is ready, at the login and again at a reconnection.
  test::CommandBench bench(kFirstAddress, kFirstAddress + 3);
  bench.fake().script().on("set_favorite", fixtures::Steps{fixtures::Script::ok("set_favorite")});
  QVERIFY(bench.login(lists(), withFavorites(bj::array{})));
  const QString save = QString(R"(["set_favorite",{"name":"%1",)"
                               R"("favorite":{"device":["p1"],"group":["g1","g2"],"scene":["s1"]}}])")
                           .arg(test::CommandBench::kAccountName);
  QVERIFY(bench.fake().waitForReceived("set_favorite"));
  QCOMPARE(test::messageText(*bench.fake().lastReceived("set_favorite")), save);
  QCOMPARE(bench.conn().model().favoriteGroup(), QStringList({"g1", "g2"}));

  QStringList statuses;
  QObject::connect(&bench.conn().loginStatus(), &ObservableBase::changed, &bench.conn(),
                   [&statuses, &bench] { statuses << bench.conn().loginStatus().value(); });
  bench.fake().abortAll();
  QTRY_COMPARE(statuses, QStringList({"waiting", "login"}));
  QVERIFY(bench.fake().waitForReceived("set_favorite", 2));
  QCOMPARE(bench.fake().count("set_favorite"), 2);
}

ZELMO_TEST_GUILESS_MAIN(TstCommandModel)

}  // namespace tst_command_model

#include "tst_command_model.moc"
