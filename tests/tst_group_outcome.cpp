// A group operation's outcome per member, judged by what the members report: a scripted
// controller keeps one member silent, refuses one while answering out of order, or answers
// in a way that nothing can pin on a member. The group sheet names the member that did not
// take it and no other, says it once (no dialog on top), and counts what it cannot name.
#include "support/test_main.h"
#include <QAbstractButton>
#include <QLabel>
#include <QTemporaryDir>
#include <QTest>

#include "ZelmoLib/commands/equipment_commands.h"
#include "ZelmoLib/link/link_config.h"
#include "ZelmoPage/equipment/group_operation_page.h"
#include "equip_page_support.h"
#include "equip_rig.h"
#include "frame_support.h"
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

// Office A: four members, all off.
fixtures::ControllerLists officeLists() {
  fixtures::ControllerLists l;
  auto o = [](const char* text) { return json::parseObject(text).value(); };
  l.points = bj::object{
      {"ac1", o(R"({"name":"Office A AC 1","type":"Ac","stat":"off","mode":"C","csp":24.0})")},
      {"ac2", o(R"({"name":"Office A AC 2","type":"Ac","stat":"off","mode":"C","csp":24.0})")},
      {"ac3", o(R"({"name":"Office A AC 3","type":"Ac","stat":"off","mode":"C","csp":24.0})")},
      {"cl1", o(R"({"name":"Corridor lights","type":"Switch","stat":"off"})")},
  };
  l.groups = bj::object{{"ga", o(R"({"name":"Office A","mp":["ac1","ac2","ac3","cl1"]})")}};
  return l;
}

const QStringList kNames{"Office A AC 1", "Office A AC 2", "Office A AC 3", "Corridor lights"};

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

ZELMO_TEST_MAIN(TstGroupOutcome)

}  // namespace tst_group_outcome

#include "tst_group_outcome.moc"
