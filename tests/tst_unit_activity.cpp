// What a unit runs, read from its point data, and what last set it, read from a day of event
// records and the programs and scenes that name what a run acted on; unknown, with why, where
// the held data does not say.
#include "support/test_main.h"
#include <QTest>

#include "ZelmoLib/json_util.h"
#include "ZelmoLib/status/unit_activity.h"

namespace tst_unit_activity {

using namespace zelmo;
namespace bj = boost::json;
using Kind = RunCause::Kind;
using Why = RunCause::Why;

}  // namespace tst_unit_activity
Q_DECLARE_METATYPE(zelmo::RunState)
Q_DECLARE_METATYPE(zelmo::RunCause::Kind)
Q_DECLARE_METATYPE(zelmo::RunCause::Why)
namespace tst_unit_activity {

namespace {

bj::object obj(const QString& text) { return json::parseObject(text.toStdString()).value(); }

// The site's programs, as the reads give them: "Office hours" switches the group "Floor 1"
// (a1, a2) and a3; the interlock "Leak" switches a4 off and only turns a5's fan ("Pairs" the
// same, in pairs); the scene
// "Meeting" sets a2 and only a fan speed on a3; the emergency stop "Fire" stops a1 and a4.
HeldPrograms held(bool schedules = true, bool interlocks = true, bool scenes = true, bool emStops = true) {
  HeldPrograms h;
  if (schedules) h.schedules = obj(R"({"program":{"p1":{"name":"Office hours","target":["g1","a3"]}}})");
  if (interlocks)
    h.interlocks = obj(R"({"program":{"i1":{"name":"Leak","action":{"a4":{"stat":"off"},"a5":{"fanstep":"H"}}},
                                      "i2":{"name":"Pairs","action":[["a4",{"stat":"on"}],["a5",{"fanstep":"L"}]]}}})");
  if (emStops) h.emStops = obj(R"({"e1":{"name":"Fire","target":["a1","a4"]}})");
  if (scenes)
    h.scene = [](const QString& id) -> std::optional<bj::object> {
      if (id != QLatin1String("s1")) return std::nullopt;
      return obj(R"({"name":"Meeting","action":{"a2":{"stat":"on","mode":"C"},"a3":{"fanstep":"L"}}})");
    };
  else
    h.scene = [](const QString&) -> std::optional<bj::object> { return std::nullopt; };
  h.members = [](const QString& id) {
    if (id == QLatin1String("g1")) return QStringList{"a1", "a2"};
    if (id == QLatin1String("g2")) return QStringList{"a5"};
    return QStringList{};
  };
  return h;
}

}  // namespace

class TstUnitActivity : public QObject {
  Q_OBJECT
 private Q_SLOTS:
  void runState_data();
  void runState();
  void readings_data();
  void readings();
  void causes_data();
  void causes();
  void changesAfterRead();
};

void TstUnitActivity::runState_data() {
  QTest::addColumn<QString>("point");
  QTest::addColumn<RunState>("state");
  QTest::newRow("off") << R"({"type":"Ac","stat":"off","mode":"H","actual_mode":"H"})" << RunState::Idle;
  QTest::newRow("cooling") << R"({"type":"Ac","stat":"on","mode":"C"})" << RunState::Cooling;
  QTest::newRow("dry cools") << R"({"type":"Ac","stat":"on","mode":"D"})" << RunState::Cooling;
  QTest::newRow("heating") << R"({"type":"Ac","stat":"on","mode":"H","actual_mode":"H"})" << RunState::Heating;
  QTest::newRow("heating, room warm: only air")
      << R"({"type":"Ac","stat":"on","mode":"H","actual_mode":"F"})" << RunState::Fan;
  QTest::newRow("fan") << R"({"type":"Ac","stat":"on","mode":"F"})" << RunState::Fan;
  QTest::newRow("auto, heating") << R"({"type":"Ac","stat":"on","mode":"A","actual_mode":"H"})" << RunState::Heating;
  QTest::newRow("auto, cooling") << R"({"type":"Ac","stat":"on","mode":"A","actual_mode":"C"})" << RunState::Cooling;
  QTest::newRow("auto, not reported") << R"({"type":"Ac","stat":"on","mode":"A"})" << RunState::Unknown;
  QTest::newRow("auto, reported nonsense")
      << R"({"type":"Ac","stat":"on","mode":"A","actual_mode":7})" << RunState::Unknown;
  QTest::newRow("no mode") << R"({"type":"Ac","stat":"on"})" << RunState::Unknown;
  QTest::newRow("no on/off") << R"({"type":"Ac","mode":"C"})" << RunState::Unknown;
  QTest::newRow("on/off no text") << R"({"type":"Ac","stat":true,"mode":"C"})" << RunState::Unknown;
  QTest::newRow("not communicating") << R"({"type":"Ac","comm_stat":false,"stat":"on","mode":"C"})"
                                     << RunState::Unknown;
  QTest::newRow("communicating") << R"({"type":"Ac","comm_stat":true,"stat":"on","mode":"C"})" << RunState::Cooling;
  QTest::newRow("chiller heating") << R"({"type":"Chiller","stat":"on","mode":"H"})" << RunState::Heating;
  QTest::newRow("refrigeration") << R"({"type":"Refrige","stat":"on","mode":"H"})" << RunState::Cooling;
  QTest::newRow("ventilation") << R"({"type":"Hrv","stat":"on","vmode":"A"})" << RunState::Fan;
  QTest::newRow("air purifier") << R"({"type":"Apu","stat":"on"})" << RunState::Fan;
  QTest::newRow("dehumidifier") << R"({"type":"Dehumi","stat":"on"})" << RunState::Cooling;
  QTest::newRow("ventilation off") << R"({"type":"Hrv","stat":"off"})" << RunState::Idle;
}

void TstUnitActivity::runState() {
  QFETCH(QString, point);
  QFETCH(RunState, state);
  QCOMPARE(runStateOf(obj(point)), state);
}

void TstUnitActivity::readings_data() {
  QTest::addColumn<QString>("point");
  QTest::addColumn<double>("setPoint");  // -1: none
  QTest::addColumn<double>("room");      // -1: none
  const char* base = R"("csp":24.0,"hsp":20.0,"temp":22.5)";
  QTest::newRow("cooling: cooling set point")
      << QString(R"({"type":"Ac","stat":"on","mode":"C",%1})").arg(base) << 24.0 << 22.5;
  QTest::newRow("heating: heating set point")
      << QString(R"({"type":"Ac","stat":"on","mode":"H",%1})").arg(base) << 20.0 << 22.5;
  QTest::newRow("auto, only air: heating set point")
      << QString(R"({"type":"Ac","stat":"on","mode":"A","actual_mode":"F",%1})").arg(base) << 20.0 << 22.5;
  QTest::newRow("off, set to cool") << QString(R"({"type":"Ac","stat":"off","mode":"C",%1})").arg(base) << 24.0 << 22.5;
  QTest::newRow("off, automatic: none") << QString(R"({"type":"Ac","stat":"off","mode":"A",%1})").arg(base) << -1.0
                                        << 22.5;
  QTest::newRow("ventilation: none") << R"({"type":"Hrv","stat":"on","temp":21.0})" << -1.0 << 21.0;
  QTest::newRow("chiller: water") << R"({"type":"Chiller","stat":"on","mode":"C","csp":7.0,"temp":30,"wtemp":7.5})"
                                  << 7.0 << 7.5;
  QTest::newRow("set point no number") << R"({"type":"Ac","stat":"on","mode":"C","csp":"x"})" << -1.0 << -1.0;
}

void TstUnitActivity::readings() {
  QFETCH(QString, point);
  QFETCH(double, setPoint);
  QFETCH(double, room);
  const bj::object p = obj(point);
  const auto sp = setPointOf(p, runStateOf(p));
  QCOMPARE(sp.value_or(-1), setPoint);
  QCOMPARE(roomTempOf(p).value_or(-1), room);
}

void TstUnitActivity::causes_data() {
  QTest::addColumn<QString>("records");
  QTest::addColumn<QString>("unread");  // program lists not read: "schedule", "interlock", "scene", "em_stop"
  QTest::addColumn<QString>("point");
  QTest::addColumn<Kind>("kind");
  QTest::addColumn<Why>("why");
  QTest::addColumn<QString>("name");
  QTest::addColumn<QString>("time");
  const QString opA1 = R"(["202612170742","op","","a1",{"stat":"on"},"Admin"])";
  const QString sched = R"(["202612170800","func","schedule","p1",{"exec":"Office hours"},""])";
  QTest::newRow("operator") << "[" + opA1 + "]"
                            << ""
                            << "a1" << Kind::Operator << Why::None << "Admin"
                            << "07:42";
  QTest::newRow("operator without a name") << R"([["202612170742","op","","a1",{"mode":"H"}]])"
                                           << ""
                                           << "a1" << Kind::Operator << Why::None << ""
                                           << "07:42";
  QTest::newRow("schedule through its group") << "[" + opA1 + "," + sched + "]"
                                              << ""
                                              << "a1" << Kind::Schedule << Why::None << "Office hours"
                                              << "08:00";
  QTest::newRow("schedule, point target") << "[" + sched + "]"
                                          << ""
                                          << "a3" << Kind::Schedule << Why::None << "Office hours"
                                          << "08:00";
  QTest::newRow("records out of order: the later counts")
      << "[" + sched + "," + R"(["202612170905","op","","a1",{"csp":23.0},"Admin"])" + "," + opA1 + "]"
      << ""
      << "a1" << Kind::Operator << Why::None << "Admin"
      << "09:05";
  QTest::newRow("operation of no setting keeps the cause")
      << "[" + sched + "," + R"(["202612170905","op","","a1",{"fanstep":"H"},"Admin"])" + "]"
      << ""
      << "a1" << Kind::Schedule << Why::None << "Office hours"
      << "08:00";
  QTest::newRow("scene") << "[" + sched + "," + R"(["202612170930","func","scene","s1",{"exec":"Meeting"},"Admin"])" +
                                "]"
                         << ""
                         << "a2" << Kind::Scene << Why::None << "Meeting"
                         << "09:30";
  QTest::newRow("scene setting only a fan speed")
      << "[" + sched + "," + R"(["202612170930","func","scene","s1",{"exec":"Meeting"},"Admin"])" + "]"
      << ""
      << "a3" << Kind::Schedule << Why::None << "Office hours"
      << "08:00";
  QTest::newRow("interlock") << R"([["202612171012","func","interlock","i1",{"exec":"Leak"}]])"
                             << ""
                             << "a4" << Kind::Interlock << Why::None << "Leak"
                             << "10:12";
  QTest::newRow("interlock as pairs") << R"([["202612171012","func","interlock","i2",{}]])"
                                      << ""
                                      << "a4" << Kind::Interlock << Why::None << "Pairs"
                                      << "10:12";
  QTest::newRow("interlock pair setting only a fan speed") << R"([["202612171012","func","interlock","i2",{}]])"
                                                           << ""
                                                           << "a5" << Kind::Unknown << Why::NothingToday << ""
                                                           << "";
  QTest::newRow("interlock the list no longer holds") << R"([["202612171012","func","interlock","i9",{}]])"
                                                      << ""
                                                      << "a4" << Kind::Unknown << Why::NothingToday << ""
                                                      << "";
  QTest::newRow("emergency stop") << "[" + sched + "," + R"(["202612171100","func","em_stop","e1",{"exec":"Fire"}])" +
                                         "]"
                                  << ""
                                  << "a1" << Kind::EmergencyStop << Why::None << "Fire"
                                  << "11:00";
  QTest::newRow("emergency stop released")
      << "[" + sched + "," + R"(["202612171100","func","em_stop","e1",{"exec":"Fire"}],)" +
             R"(["202612171105","func","em_stop_rel","e1",{"exec":"Fire"}])" + "]"
      << ""
      << "a4" << Kind::EmergencyStopReleased << Why::None << "Fire"
      << "11:05";
  QTest::newRow("emergency stops unread")
      << "[" + opA1 + "," + R"(["202612171100","func","em_stop","e1",{"exec":"Fire"}])" + "]"
      << "em_stop"
      << "a1" << Kind::Unknown << Why::TargetsUnread << "Fire"
      << "11:00";
  QTest::newRow("changeover of a group") << R"([["202612170700","func","changeover","g2",{"exec":"cool"}]])"
                                         << ""
                                         << "a5" << Kind::Changeover << Why::None << "g2"
                                         << "07:00";
  QTest::newRow("nothing today") << "[" + opA1 + "]"
                                 << ""
                                 << "a2" << Kind::Unknown << Why::NothingToday << ""
                                 << "";
  QTest::newRow("no records") << "[]"
                              << ""
                              << "a1" << Kind::Unknown << Why::NothingToday << ""
                              << "";
  QTest::newRow("schedules unread: a later run may have set it")
      << "[" + opA1 + "," + sched + "]"
      << "schedule"
      << "a1" << Kind::Unknown << Why::TargetsUnread << "Office hours"
      << "08:00";
  QTest::newRow("schedules unread: nor is a unit without record known")
      << "[" + sched + "]"
      << "schedule"
      << "a2" << Kind::Unknown << Why::TargetsUnread << "Office hours"
      << "08:00";
  QTest::newRow("schedules unread: an operation after the run stands")
      << "[" + sched + "," + R"(["202612170905","op","","a1",{"stat":"off"},"Admin"])" + "]"
      << "schedule"
      << "a1" << Kind::Operator << Why::None << "Admin"
      << "09:05";
  QTest::newRow("scenes not held") << "[" + opA1 + "," + R"(["202612170930","func","scene","s1",{}])" + "]"
                                   << "scene"
                                   << "a1" << Kind::Unknown << Why::TargetsUnread << "s1"
                                   << "09:30";
  QTest::newRow("a deleted scene is not known") << "[" + opA1 + "," + R"(["202612170930","func","scene","s9",{}])" + "]"
                                                << ""
                                                << "a1" << Kind::Unknown << Why::TargetsUnread << "s9"
                                                << "09:30";
  QTest::newRow("interlocks unread") << "[" + opA1 + "," + R"(["202612171012","func","interlock","i1",{}])" + "]"
                                     << "interlock"
                                     << "a1" << Kind::Unknown << Why::TargetsUnread << "i1"
                                     << "10:12";
  QTest::newRow("changed later without a record")
      << "[" + opA1 + "," + R"(["202612171420","cos","","a1",{"stat":"off"}])" + "]"
      << ""
      << "a1" << Kind::Unknown << Why::ChangedUnrecorded << ""
      << "14:20";
  QTest::newRow("change in the minute of the operation is its own")
      << "[" + opA1 + "," + R"(["202612170742","cos","","a1",{"stat":"on"}])" + "]"
      << ""
      << "a1" << Kind::Operator << Why::None << "Admin"
      << "07:42";
  QTest::newRow("a room temperature change sets nothing")
      << "[" + opA1 + "," + R"(["202612171420","cos","","a1",{"temp":23.5}])" + "]"
      << ""
      << "a1" << Kind::Operator << Why::None << "Admin"
      << "07:42";
  QTest::newRow("runs that set nothing: log-ins, alerts, check-ins")
      << "[" + opA1 + "," +
             R"(["202612170900","system","login","",{},"Admin"],["202612170901","alert","","a1",{"alert":{"leak":true}}],)"
             R"(["202612170902","func","do_check_in","r1",{}]])"
      << ""
      << "a1" << Kind::Operator << Why::None << "Admin"
      << "07:42";
  QTest::newRow("entries of other forms are skipped")
      << "[" + opA1 +
             R"(,17,"text",null,[],["2026"],["202612170800","op"],["202612170800","op","",5,{"stat":"off"}],)"
             R"(["202612170801","func","schedule",{"x":1},{}],["202612170802","op","","a1","not a map","X"]])"
      << ""
      << "a1" << Kind::Operator << Why::None << "X"
      << "08:02";
}

void TstUnitActivity::causes() {
  QFETCH(QString, records);
  QFETCH(QString, unread);
  QFETCH(QString, point);
  QFETCH(Kind, kind);
  QFETCH(Why, why);
  QFETCH(QString, name);
  QFETCH(QString, time);
  const auto day = json::parse(records);
  QVERIFY(day && day->is_array());
  const HeldPrograms h = held(unread != "schedule", unread != "interlock", unread != "scene", unread != "em_stop");
  const RunCause cause = CauseTable::fromHistory(day->get_array(), h).causeOf(point);
  QCOMPARE(cause.kind, kind);
  QCOMPARE(cause.why, why);
  QCOMPARE(cause.name, name);
  QCOMPARE(cause.time, time);
}

// A unit set after the read has no known cause until a read of the day holds a newer record
// of it: a change made at the unit itself leaves none, so a read again alone does not bring
// the old cause back.
void TstUnitActivity::changesAfterRead() {
  const auto first = json::parse(std::string_view(R"([["202612170742","op","","a1",{"stat":"on"},"Admin"],
                                     ["202612170743","op","","a2",{"stat":"on"},"Admin"]])"));
  QVERIFY(first);
  CauseTable before = CauseTable::fromHistory(first->get_array(), held());
  QCOMPARE(CauseTable().causeOf("a1").why, Why::NotRead);
  before.markChanged("a1");
  before.markChanged("a2");
  QCOMPARE(before.causeOf("a1").why, Why::ChangedSinceRead);
  QCOMPARE(before.causeOf("a2").why, Why::ChangedSinceRead);

  // Read again: a1's change has a record of its own, a2's none.
  const auto second = json::parse(std::string_view(R"([["202612170742","op","","a1",{"stat":"on"},"Admin"],
                                      ["202612170743","op","","a2",{"stat":"on"},"Admin"],
                                      ["202612171502","op","","a1",{"stat":"off"},"User"]])"));
  QVERIFY(second);
  CauseTable after = CauseTable::fromHistory(second->get_array(), held());
  after.carryChanges(before);
  QCOMPARE(after.causeOf("a1"), (RunCause{Kind::Operator, Why::None, "User", "15:02"}));
  QCOMPARE(after.causeOf("a2").why, Why::ChangedSinceRead);
  // And on the next read as well, until a record comes.
  CauseTable third = CauseTable::fromHistory(second->get_array(), held());
  third.carryChanges(after);
  QCOMPARE(third.causeOf("a2").why, Why::ChangedSinceRead);
  QCOMPARE(third.causeOf("a1").kind, Kind::Operator);
}

ZELMO_TEST_MAIN(TstUnitActivity)

}  // namespace tst_unit_activity

#include "tst_unit_activity.moc"
