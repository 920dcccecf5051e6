// An operation's outcome, single or group, judged by what the units report: a scripted
// controller keeps one member silent, refuses one while answering out of order, answers late
// or twice, or in a way that nothing can pin on a member. The group sheet names the member
// that did not take it and no other, says it once (no dialog on top), and counts what it
// cannot name; no outcome rests on which "op" reply came first, and no silent unit costs the
// link.
#include "support/test_main.h"
#include <QAbstractButton>
#include <QLabel>
#include <QTemporaryDir>
#include <QTest>

#include "ZelmoLib/api/model_reads.h"
#include "ZelmoLib/commands/equipment_commands.h"
#include "ZelmoLib/link/link_config.h"
#include "ZelmoPage/equipment/group_operation_page.h"
#include "equip_page_support.h"
#include "equip_rig.h"
#include "fixtures/op_answers.h"
#include "frame_support.h"
#include "support/outcome_text.h"
#include "support/test_key.h"
#include "support/timing_scope.h"

namespace tst_group_outcome {

using namespace zelmo;
using zelmo::test::clickWithoutSettling;
using zelmo::test::settle;
using zelmo::test::visibleChild;
namespace bj = boost::json;
using namespace std::chrono_literals;

namespace {

// 127.B.213.n: this program's own block.
QHostAddress address(int n) { return zelmo::test::loopbackAddress(213, n); }
QString macOf(int n) { return QStringLiteral("02:00:00:d5:00:%1").arg(n, 2, 16, QChar('0')); }

// Office A: four members, all off; the third's filter sign is lit.
fixtures::ControllerLists officeLists() {
  fixtures::ControllerLists l;
  auto o = [](const char* text) { return json::parseObject(text).value(); };
  l.points = bj::object{
      {"ac1", o(R"({"name":"Office A AC 1","type":"Ac","stat":"off","mode":"C","csp":24.0})")},
      {"ac2", o(R"({"name":"Office A AC 2","type":"Ac","stat":"off","mode":"C","csp":24.0})")},
      {"ac3", o(R"({"name":"Office A AC 3","type":"Ac","stat":"off","mode":"C","csp":24.0,"filter":"on"})")},
      {"cl1", o(R"({"name":"Corridor lights","type":"Switch","stat":"off"})")},
  };
  l.groups = bj::object{{"ga", o(R"({"name":"Office A","mp":["ac1","ac2","ac3","cl1"]})")},
                        {"gb", o(R"({"name":"Office A without AC 1","mp":["ac2","ac3","cl1"]})")}};
  return l;
}

const QStringList kNames{"Office A AC 1", "Office A AC 2", "Office A AC 3", "Corridor lights"};

// An operation's outcome as one line: a single point's as its outcome, a group's as what it
// names ("all took", or "failed ...; silent ...; unproven n").
QString said(const Outcome<GroupOperation>& outcome) {
  if (!outcome) return test::outcomeText(outcome);
  if (outcome->allTook()) return QStringLiteral("all took");
  QStringList parts;
  if (!outcome->failed.isEmpty()) parts << "failed " + outcome->failed.join(',');
  if (!outcome->silent.isEmpty()) parts << "silent " + outcome->silent.join(',');
  if (outcome->unproven > 0) parts << QStringLiteral("unproven %1").arg(outcome->unproven);
  return parts.join(QStringLiteral("; "));
}

// Runs one operation, a group's ("g...") or a single point's, and keeps what it said. `set` is
// a value of "stat", or "attribute=value".
QCoro::Task<void> operation(ZelmoController* conn, QString target, QString set, std::shared_ptr<QString> out) {
  const bj::object attrs = set.contains('=')
                               ? bj::object{{json::toStd(set.section('=', 0, 0)), json::fromQ(set.section('=', 1))}}
                               : bj::object{{"stat", json::fromQ(set)}};
  if (target.startsWith('g'))
    *out = said(co_await conn->equipment().groupOperate(target, attrs));
  else
    *out = test::outcomeText(co_await conn->equipment().operate(target, attrs));
}

// "ac2=held,ac3=refuse+release": how each point answers, and after (or, "+early", before)
// which one's answer the held answers go out.
void script(fixtures::OpAnswers& answers, const QString& how) {
  for (const QString& item : how.split(',', Qt::SkipEmptyParts)) {
    const QString point = item.section('=', 0, 0);
    QString word = item.section('=', 1);
    if (word.endsWith(QLatin1String("+release"))) {
      word.chop(8);
      answers.releaseAfter(point);
    }
    if (word.endsWith(QLatin1String("+early"))) {
      word.chop(6);
      answers.releaseBefore(point);
    }
    answers.set(point, fixtures::OpAnswers::parse(word));
  }
}

QString memberOf(const fixtures::Received& r) {
  const auto body = json::parseObject(json::toStd(r.payloadText));
  return body && !body->empty() ? json::toQ(body->begin()->key()) : QString();
}

}  // namespace

class TstGroupOutcome : public QObject {
  Q_OBJECT
 private Q_SLOTS:
  void initTestCase() {
    m_env = test::isolateEnvironment("group-outcome");
    QVERIFY(test::await(rsys().load()));
    rsys().localSettings.privateKey = test::testPrivateKeyPem();
    auto& config = LinkConfig::current();
    config.discoveryAddress = address(200);
    config.broadcastTarget = address(201).toString();
    zelmo::test::shortenPauses(20ms);
  }
  void sheetNamesOnlyWhatIsProven_data();
  void sheetNamesOnlyWhatIsProven();
  void membersWithoutStateAreCounted();
  void outcomeRestsOnState_data();
  void outcomeRestsOnState();

 private:
  std::unique_ptr<QTemporaryDir> m_env;
};

void TstGroupOutcome::sheetNamesOnlyWhatIsProven_data() {
  QTest::addColumn<QString>("how");        // what the controller does with the members' "op"
  QTest::addColumn<QString>("said");       // the status line
  QTest::addColumn<QStringList>("named");  // the members it names
  QTest::addColumn<int>("n");
  const auto word = [](const char* key) { return rsys().getWord(QString::fromLatin1(key)); };
  // The second member never gets an answer and stays off; the others answer and switch on.
  // Its missing reply leaves the others' replies on the wrong requests: the state tells.
  QTest::newRow("second silent") << "silent" << word("group_op_silent").arg("Office A AC 2")
                                 << QStringList{"Office A AC 2"} << 1;
  // The third member is refused, and its refusal comes first, so it reaches the first
  // member's request; the others switch on.
  QTest::newRow("refusal out of order") << "reordered" << word("group_op_failed").arg("Office A AC 3")
                                        << QStringList{"Office A AC 3"} << 2;
  // Every member switches on, one reply comes late and another early: all took it.
  QTest::newRow("replies out of order") << "late" << word("group_op_done") << QStringList{} << 3;
  // The second member is silent and the third refuses: both stay off, and the replies say
  // one refusal and one missing answer, which the line says apart from each other (which
  // member gave which, the shifted replies do not tell).
  QTest::newRow("one refused, one silent")
      << "refused and silent"
      << word("group_op_failed").arg("Office A AC 2, Office A AC 3") + '\n' + word("group_op_mixed").arg(1).arg(1)
      << QStringList{"Office A AC 2", "Office A AC 3"} << 4;
  // The second member answers and switches on only after the members' settling time, when
  // the read of their state still shows it off: the outcome is given then, with it named as
  // not having answered.
  QTest::newRow("second answers after the settling time")
      << "slow" << word("group_op_silent").arg("Office A AC 2") << QStringList{"Office A AC 2"} << 5;
}

void TstGroupOutcome::sheetNamesOnlyWhatIsProven() {
  QFETCH(QString, how);
  QFETCH(QString, said);
  QFETCH(QStringList, named);
  QFETCH(int, n);
  test::EquipRig rig(address(n), macOf(n), QStringLiteral("Admin"), {}, officeLists());
  QVERIFY(rig.loggedIn);
  test::TimingScope shorter;
  shorter->memberSettle = 1500ms;
  rig.ctrl.script().on("op", [how](const fixtures::Received& r) {
    const QString id = memberOf(r);
    const auto switched =
        fixtures::Step::reply(bj::array{"cos", bj::object{{json::toStd(id), bj::object{{"stat", "on"}}}}});
    if (how == "silent") return id == "ac2" ? fixtures::Steps{} : fixtures::Steps{fixtures::Script::ok("op"), switched};
    if (how == "slow" && id == "ac2") return fixtures::Steps{fixtures::Script::ok("op").after(2500ms), switched};
    if (how == "refused and silent") {
      if (id == "ac2") return fixtures::Steps{};
      if (id == "ac3") return fixtures::Steps{fixtures::Script::ng("op")};
      return fixtures::Steps{fixtures::Script::ok("op"), switched};
    }
    if (how == "reordered") {
      if (id == "ac3") return fixtures::Steps{fixtures::Script::ng("op")};
      if (id == "ac1") return fixtures::Steps{fixtures::Script::ok("op").after(300ms), switched};
      return fixtures::Steps{fixtures::Script::ok("op"), switched};
    }
    // "late": the first member's answer comes after the others'.
    if (id == "ac1") return fixtures::Steps{switched, fixtures::Script::ok("op").after(300ms)};
    return fixtures::Steps{fixtures::Script::ok("op"), switched};
  });
  auto root = test::shownRoot({1000, 700});
  auto* page = new GroupOperationPage(json::parseObject(R"({"id":"ga","general":["stat"]})").value());
  root->setScreen(page);
  settle();
  auto* status = page->findChild<QLabel*>("groupOpStatus");
  QVERIFY(status);
  clickWithoutSettling(visibleChild<QAbstractButton>(page, "on"));
  QTRY_COMPARE_WITH_TIMEOUT(status->text(), said, ZELMO_TEST_WAIT_MS);
  QCOMPARE(rig.ops().size(), 4);  // every member was asked
  // No other member is named, and the outcome is said once: no dialog over the sheet.
  for (const QString& name : kNames)
    if (!named.contains(name)) QVERIFY2(!status->text().contains(name), qPrintable(status->text()));
  settle();
  QCOMPARE(test::dialogsShowing(root.get(), "save_unknown"), 0);
  QCOMPARE(test::dialogsShowing(root.get(), "set_fail"), 0);
  QCOMPARE(status->text(), said);
}

// An operation that no live state shows (an off timer): one member silent, and nothing
// tells which. No member is named; one is counted.
void TstGroupOutcome::membersWithoutStateAreCounted() {
  test::EquipRig rig(address(10), macOf(10), QStringLiteral("Admin"), {}, officeLists());
  QVERIFY(rig.loggedIn);
  test::TimingScope shorter;
  shorter->memberSettle = 1s;
  shorter->replyTimeout = 2s;
  rig.ctrl.script().on("op", [](const fixtures::Received& r) {
    return memberOf(r) == "ac2" ? fixtures::Steps{} : fixtures::Steps{fixtures::Script::ok("op")};
  });
  const Outcome<GroupOperation> outcome =
      test::await(rig.conn->equipment().groupOperate("ga", json::parseObject(R"({"off_timer":"on"})").value()));
  QVERIFY(outcome.isAnswered());
  QCOMPARE(outcome->failed, QStringList{});
  QCOMPARE(outcome->silent, QStringList{});
  QCOMPARE(outcome->unproven, 1);
  QVERIFY(!outcome->allTook());
  // Nobody's state was asked for: there is none to read.
  QCOMPARE(rig.ctrl.count("mplist"), 1);  // the one of the log-in
}

void TstGroupOutcome::outcomeRestsOnState_data() {
  QTest::addColumn<QString>("first");       // a point or a group ("g..."), switched on
  QTest::addColumn<QString>("firstHow");    // how the controller answers its points
  QTest::addColumn<QString>("second");      // none, or a point or group sent after it
  QTest::addColumn<QString>("secondStat");  // what the second sets
  QTest::addColumn<QString>("secondHow");
  QTest::addColumn<bool>("afterFirst");  // the second goes out once the first's outcome is said
  // The second, and the one after it, are said before their settling time (then an hour).
  QTest::addColumn<bool>("quick");
  QTest::addColumn<QString>("firstSaid");
  QTest::addColumn<QString>("secondSaid");
  // Its unit stays off and no answer comes: it may yet be carried out. The next unit's answer
  // is its own and comes at once.
  QTest::newRow("single then single") << "ac1"
                                      << "ac1=never"
                                      << "ac2"
                                      << "on"
                                      << "" << false << false << "unknown unsettled"
                                      << "answered";
  QTest::newRow("single then group") << "ac1"
                                     << "ac1=never"
                                     << "gb"
                                     << "on"
                                     << "" << false << false << "unknown unsettled"
                                     << "all took";
  // A member answers after the group's settling time: named as not having answered, and its
  // request written off. A single operation goes out before that late answer comes and is
  // refused: the late "OK" stands for nothing, and its unit's state shows the refusal, said
  // at once as on a fresh link.
  QTest::newRow("late group member then single refused") << "ga"
                                                         << "ac2=held"
                                                         << "ac3"
                                                         << "off"
                                                         << "ac3=refuse+release" << true << true << "silent ac2"
                                                         << "refused NG";
  // The late member refuses, the single operation is taken: its unit shows it.
  QTest::newRow("late group member then single taken") << "ga"
                                                       << "ac2=held refusal"
                                                       << "ac3"
                                                       << "off"
                                                       << "ac3=take+release" << true << true << "silent ac2"
                                                       << "answered";
  // The first is answered twice; the second "OK" comes after the next operation's refusal
  // and is counted for nothing.
  QTest::newRow("duplicate reply") << "ac1"
                                   << "ac1=twice"
                                   << "ac2"
                                   << "on"
                                   << "ac2=refuse+release" << true << true << "answered"
                                   << "refused NG";
  // An extra "OK" of the first comes before the next operation's own answer: it is counted
  // as the next one's, and the unit's state decides. The refusal that follows is said; a
  // member that never answers is named, not taken for having taken it.
  QTest::newRow("extra reply before a single's own") << "ac1"
                                                     << "ac1=twice"
                                                     << "ac2"
                                                     << "on"
                                                     << "ac2=refuse+early" << true << true << "answered"
                                                     << "refused NG";
  QTest::newRow("extra reply before a group's own") << "ac1"
                                                    << "ac1=twice"
                                                    << "gb"
                                                    << "on"
                                                    << "ac2=never+early" << true << false << "answered"
                                                    << "failed ac2";
  // A filter reset is proven by the filter sign: an extra "OK" makes no reset of a unit that
  // never answered and whose sign stays lit.
  QTest::newRow("extra reply before a filter reset's own") << "ac1"
                                                           << "ac1=twice"
                                                           << "ac3"
                                                           << "cl_filter=on"
                                                           << "ac3=never+early" << true << false << "answered"
                                                           << "unknown unsettled";
  // A silent unit costs its own outcome: once its state was read after the settling time its
  // request is written off, and each operation after it is said as on a fresh link, at once:
  // a refusal, one taken, one that no state shows (an off timer) and a filter reset.
  QTest::newRow("silent unit then refused") << "ga"
                                            << "ac2=never"
                                            << "ac3"
                                            << "off"
                                            << "ac3=refuse" << true << true << "silent ac2"
                                            << "refused NG";
  QTest::newRow("silent unit then taken") << "ga"
                                          << "ac2=never"
                                          << "ac3"
                                          << "off"
                                          << "" << true << true << "silent ac2"
                                          << "answered";
  QTest::newRow("silent unit then off timer") << "cl1"
                                              << "cl1=never"
                                              << "ac3"
                                              << "off_timer=on"
                                              << "" << true << true << "unknown unsettled"
                                              << "answered";
  QTest::newRow("silent unit then filter reset") << "cl1"
                                                 << "cl1=never"
                                                 << "ac3"
                                                 << "cl_filter=on"
                                                 << "" << true << true << "unknown unsettled"
                                                 << "answered";
  // A unit never answers while 1,000 copies of an "OK" come: its state says it was not
  // switched, and the next operation's refusal is its own.
  QTest::newRow("1000 duplicates while a silent unit is owed") << "ac1"
                                                               << "ac1=flood"
                                                               << "ac2"
                                                               << "on"
                                                               << "ac2=refuse" << true << true << "unknown unsettled"
                                                               << "refused NG";
  // Nothing else is sent: the group names its silent member once its state was read after the
  // settling time, not after the reply time.
  QTest::newRow("silent member alone") << "ga"
                                       << "ac2=never"
                                       << ""
                                       << ""
                                       << "" << false << false << "silent ac2"
                                       << "";
  QTest::newRow("silent single alone") << "cl1"
                                       << "cl1=never"
                                       << ""
                                       << ""
                                       << "" << false << false << "unknown unsettled"
                                       << "";
}

// The "op" replies name no request: each operation is judged by its units' state and the
// replies are only counted, so a silent, late or repeated answer never settles another
// operation, and the link stays up however long a unit is silent.
void TstGroupOutcome::outcomeRestsOnState() {
  QFETCH(QString, first);
  QFETCH(QString, firstHow);
  QFETCH(QString, second);
  QFETCH(QString, secondStat);
  QFETCH(QString, secondHow);
  QFETCH(bool, afterFirst);
  QFETCH(bool, quick);
  QFETCH(QString, firstSaid);
  QFETCH(QString, secondSaid);
  static int n = 20;
  ++n;
  test::EquipRig rig(address(n), macOf(n), QStringLiteral("Admin"), {}, officeLists());
  QVERIFY(rig.loggedIn);
  test::TimingScope shorter;
  shorter->memberSettle = 1s;
  // Shorter than the settling time: a request that waited for its own reply would end the link.
  shorter->replyTimeout = 400ms;
  fixtures::OpAnswers answers(rig.ctrl, officeLists().points);
  script(answers, firstHow);
  auto firstOut = std::make_shared<QString>();
  auto secondOut = std::make_shared<QString>();
  auto running = operation(rig.conn.get(), first, QStringLiteral("on"), firstOut);
  QTRY_VERIFY_WITH_TIMEOUT(!rig.ops().isEmpty(), ZELMO_TEST_WAIT_MS);
  if (afterFirst) QTRY_VERIFY_WITH_TIMEOUT(!firstOut->isEmpty(), ZELMO_TEST_WAIT_MS);
  // What is said from here on is said before the settling time: none comes while the test
  // waits.
  if (quick) shorter->memberSettle = 1h;
  std::optional<QCoro::Task<void>> next;
  if (!second.isEmpty()) {
    script(answers, secondHow);
    next.emplace(operation(rig.conn.get(), second, secondStat, secondOut));
    QTRY_COMPARE_WITH_TIMEOUT(*secondOut, secondSaid, ZELMO_TEST_WAIT_MS);
  }
  QTRY_COMPARE_WITH_TIMEOUT(*firstOut, firstSaid, ZELMO_TEST_WAIT_MS);
  // Past the reply time, the same link is up and logged in once.
  QCOMPARE(rig.conn->loginStatus().value(), QString("login"));
  QCOMPARE(rig.ctrl.count("login"), 1);
  QCOMPARE(rig.ctrl.liveSessions(), 1);
  // An operation after them has its own answer at once.
  answers.set(QStringLiteral("cl1"), fixtures::OpAnswers::How::Take);
  const bool on = json::stringOr(*rig.conn->model().pointData("cl1"), "stat") == "on";
  const Sent after = test::await(rig.conn->equipment().operate("cl1", bj::object{{"stat", on ? "off" : "on"}}));
  QCOMPARE(test::outcomeText(after), QString("answered"));
}

ZELMO_TEST_MAIN(TstGroupOutcome)

}  // namespace tst_group_outcome

#include "tst_group_outcome.moc"
