// What a unit does, read from its point data, and what last set it, read from a day of event
// records whose runs say which units they set; unknown, with why, where the records do not say.
// The set point shown beside it is the one its sheet's gauge shows, in every mode and state
// (the scripted controller at 127.B.237.80 to 82).
#include "support/test_main.h"
#include <QTest>
#include <memory>
#include <vector>

#include "ZelmoLib/api/model_reads.h"
#include "ZelmoLib/connection/zelmo_controller.h"
#include "ZelmoLib/json_util.h"
#include "ZelmoLib/status/unit_activity.h"
#include "ZelmoPage/equipment/device_operation_page.h"
#include "ZelmoPage/equipment/point_sheet.h"
#include "ZelmoWidget/equipment/setpoint_panel.h"
#include "ZelmoWidget/kit/navigator.h"
#include "fixtures/scripted_rig.h"
#include "frame_support.h"
#include "root_view.h"
#include "unit_activity_rig.h"

namespace tst_unit_activity {

using namespace zelmo;
namespace bj = boost::json;
using Kind = RunCause::Kind;
using Why = RunCause::Why;

}  // namespace tst_unit_activity
// Qt requires this macro at global scope, so the test namespace is closed before these lines and
// opened again after them. The declarations let the enums and RunCause travel through QVariant,
// which addColumn and QFETCH need.
Q_DECLARE_METATYPE(zelmo::RunState)
Q_DECLARE_METATYPE(zelmo::RunCause::Kind)
Q_DECLARE_METATYPE(zelmo::RunCause::Why)
Q_DECLARE_METATYPE(zelmo::RunCause)
namespace tst_unit_activity {

namespace {

// Fixture texts must be JSON objects; value() is taken without a fallback, so a typo in a row ends
// in an error here and not in an empty point.
bj::object obj(const QString& text) { return json::parseObject(text.toStdString()).value(); }

// A unit of the set-point table: its point (id "u<n>") and the set point it shows, -1 for none.
struct SetPointCase {
  // Owned bytes, not a pointer to a literal, because the names are joined at run time from a mode
  // and a state.
  QByteArray name;
  QString point;
  // None is exactly -1, not any negative number: the refrigeration cases expect -20.0 as a real
  // set point.
  double shown;
};

// Each mode a unit may be set to, in each state: running, only moving air with its thermostat
// off, only moving air once its room is reached (it reports "F" as its running mode), and off.
// Every unit carries the three set points apart ("sp" as a group operation left it), so the
// table shows which one is taken.
const std::vector<SetPointCase>& setPointCases() {
  // Built once and kept for the process. A case's position is its identity: initTestCase serves it
  // under that number and the data rows look it up by the same number, so the order must not
  // change between calls.
  static const std::vector<SetPointCase> cases = [] {
    struct Mode {
      const char* name;
      const char* type;
      const char* mode;
      const char* actual;  // "": none reported
      // One value serves all four states of the mode, which is the point of the table: thermostat
      // off, room reached or unit off must not change the set point shown.
      double shown;
    };
    // Cooling expects csp and heating hsp; dry, fan and changeover expect none. Automatic follows
    // the reported mode: "C" gives 24.0, "H" and "F" give 21.0, and no report gives none.
    // Refrigeration takes csp, -20.0, although its mode is "H". No row expects an "sp" value
    // (23.0, 12.0 or -18.0), so code that reads "sp" fails.
    const Mode modes[] = {
        {"cooling", "Ac", "C", "C", 24.0},
        {"heating", "Ac", "H", "H", 21.0},
        {"dry", "Ac", "D", "C", -1},
        {"fan", "Ac", "F", "F", -1},
        {"auto, cooling", "Ac", "A", "C", 24.0},
        {"auto, heating", "Ac", "A", "H", 21.0},
        {"auto, between its set points", "Ac", "A", "F", 21.0},
        {"auto, not reported", "Ac", "A", "", -1},
        {"automatic changeover", "Ac", "T", "F", -1},
        {"chiller, chilled water", "Chiller", "C", "C", 7.0},
        {"chiller, hot water", "Chiller", "H", "H", 45.0},
        {"refrigeration", "Refrige", "H", "", -20.0},
    };
    struct State {
      const char* name;
      const char* attrs;
      // Tells "room reached" from "fan only", whose attributes are the same; when set, the
      // reported running mode is replaced by "F" for the modes that allow it.
      bool roomReached;
    };
    // The "off" state drops "thermo" but still reports the mode's running mode, so an automatic
    // unit that is off and reports "C" is expected to show 24.0.
    const State states[] = {{"running", R"("stat":"on","thermo":"on")", false},
                            {"fan only", R"("stat":"on","thermo":"off")", false},
                            {"room reached", R"("stat":"on","thermo":"off")", true},
                            {"off", R"("stat":"off")", false}};
    // Twelve modes in four states give u0 to u47, and the plain unit added last is u48. A unit's
    // number is four times its mode's index plus its state's: "heating, off" is 4 * 1 + 3, u7.
    std::vector<SetPointCase> out;
    for (const Mode& m : modes)
      for (const State& st : states) {
        const bool chiller = QByteArray(m.type) == "Chiller";
        // These keep the running mode of the table even when the room is reached. For the others
        // it turns to "F": "dry, room reached" reports "F" where "dry, running" reports "C".
        const bool fixedMode = QByteArray(m.mode) == "A" || QByteArray(m.type) == "Refrige";
        // In automatic mode the running mode is the unit's own; others report "F" once there.
        const QString actual = st.roomReached && !fixedMode ? QStringLiteral("F") : QString::fromLatin1(m.actual);
        // out.size() is read before the case is added, so "Unit 7" is the unit with id u7. The
        // first arg() fills %1, and the second call fills the two places left, %2 and %3.
        QString point = QStringLiteral(R"({"name":"Unit %1","type":"%2","icon":"AC1.png","comm_stat":true,%3,)")
                            .arg(out.size())
                            .arg(m.type, st.attrs);
        point += QStringLiteral(R"("mode":"%1",)").arg(m.mode);
        // With nothing reported the attribute is left out altogether instead of sent as empty
        // text.
        if (!actual.isEmpty()) point += QStringLiteral(R"("actual_mode":"%1",)").arg(actual);
        // Each branch ends in a comma because the object is closed further down. The values within
        // a branch all differ, so a set point taken from the wrong attribute shows up as a wrong
        // number. The chiller gives a water temperature in place of a room one, and the
        // refrigeration unit has no "hsp".
        point += chiller ? R"("sp":12.0,"csp":7.0,"hsp":45.0,"wtemp":11.1,"csp_range":[5,15],"hsp_range":[30,55],)"
                 : QByteArray(m.type) == "Refrige"
                     ? R"("sp":-18.0,"csp":-20.0,"csp_range":[-30,-10],"op_cap":true,"defrost":"off",)"
                     : R"("sp":23.0,"csp":24.0,"hsp":21.0,"temp":22.5,"csp_range":[16,32],"hsp_range":[16,30],)";
        // Every unit of the two loops has "sp_cap". The plain unit added after them has "csp" and
        // "hsp" but no "sp_cap", and is expected to show none: the values alone do not make a set
        // point.
        point += R"("sp_cap":true,"sp_step":0.5})";
        out.push_back({QByteArray(m.name) + ", " + st.name, point, m.shown});
      }
    // A unit without set points shows none in any mode.
    out.push_back({"cooling, no set points", R"({"name":"Plain","type":"Ac","icon":"AC1.png","comm_stat":true,
                   "stat":"on","mode":"C","actual_mode":"C","csp":24.0,"hsp":21.0,"temp":22.5})",
                   -1});
    return out;
  }();
  return cases;
}

// The one place that turns a case's number into its point id; the served lists and the sheet test
// must agree on it.
QString caseId(std::size_t n) { return QStringLiteral("u%1").arg(n); }

// The set point the unit's sheet shows: the gauge's, while it is shown with a set point to
// edit; none while the sheet shows the unit's icon or an empty gauge.
std::optional<double> sheetSetPoint(DeviceOperationPage* page) {
  // findChild gives null when the sheet has no gauge, and a null page is treated the same way, so
  // both end as no set point.
  auto* gauge = page ? page->findChild<SetpointPanel*>() : nullptr;
  // A gauge may exist and still hold a number while hidden or not editable; that number is not
  // what the user sees as a set point, so it is not returned.
  if (!gauge || !gauge->isVisible() || !gauge->isEditable()) return std::nullopt;
  return gauge->shownSetpoint();
}

}  // namespace

// Only setPointAsTheSheet needs the scripted controller and the window. The other tests hand JSON
// straight to the functions under test, so they do not depend on the log-in.
class TstUnitActivity : public QObject {
  Q_OBJECT
 private Q_SLOTS:
  void runState_data();
  void runState();
  void initTestCase();
  void cleanupTestCase();
  void readings_data();
  void readings();
  void setPointAsTheSheet_data();
  void setPointAsTheSheet();
  void causes_data();
  void causes();
  void changesAfterRead_data();
  void changesAfterRead();

 private:
  // Declared before m_rig, so it is destroyed after it: the temporary directory outlives the rig.
  std::unique_ptr<QTemporaryDir> m_env;
  std::unique_ptr<fixtures::ScriptedRig> m_rig;
  // Kept as a flag and checked by the sheet test. A QVERIFY failing in initTestCase would make Qt
  // Test skip every test, also those that need no log-in.
  bool m_loggedIn = false;
};

// Starts one rig for all sheet rows. All cases are served as points of the same controller before
// the log-in, so each row only opens its own unit's sheet and needs no session of its own.
void TstUnitActivity::initTestCase() {
  m_env = fixtures::prepareScriptedProcess("unit-activity-sp", test::unitActivityLoopback(81),
                                           test::unitActivityLoopback(82));
  fixtures::ControllerLists lists;
  const auto& cases = setPointCases();
  for (std::size_t n = 0; n < cases.size(); ++n) lists.points[json::toStd(caseId(n))] = obj(cases[n].point);
  m_rig = std::make_unique<fixtures::ScriptedRig>(test::unitActivityLoopback(80));
  m_rig->serve(lists);
  m_loggedIn = m_rig->logIn(QStringLiteral("Units-Passw0rd!"));
}

// Takes the rig down here, while m_env still exists, and does not leave it to the destruction of
// the test object.
void TstUnitActivity::cleanupTestCase() { m_rig.reset(); }

// The running mode a unit reports decides over the mode it was set to. Missing or unreadable data
// must give Unknown, not a guess. Most rows leave out "comm_stat", and a unit without it counts as
// communicating.
void TstUnitActivity::runState_data() {
  QTest::addColumn<QString>("point");
  QTest::addColumn<RunState>("state");
  // Off wins over the reported running mode: this unit still reports "H" and is Idle all the same.
  QTest::newRow("off") << R"({"type":"Ac","stat":"off","mode":"H","actual_mode":"H"})" << RunState::Idle;
  QTest::newRow("cooling") << R"({"type":"Ac","stat":"on","mode":"C","actual_mode":"C"})" << RunState::Cooling;
  QTest::newRow("set to cool, room cool: only air")
      << R"({"type":"Ac","stat":"on","mode":"C","actual_mode":"F"})" << RunState::Fan;
  QTest::newRow("dry, room cool: only air")
      << R"({"type":"Ac","stat":"on","mode":"D","actual_mode":"F"})" << RunState::Fan;
  // Dry has no state of its own. The reported "C" makes it Cooling, while the row before reports
  // "F" and is Fan.
  QTest::newRow("dry cools") << R"({"type":"Ac","stat":"on","mode":"D","actual_mode":"C"})" << RunState::Cooling;
  // There is no falling back on the set mode, since a unit set to cool may be moving air only. The
  // "fan" row differs: it also reports nothing, but mode "F" is enough to give Fan.
  QTest::newRow("set to cool, not reported: the mode does not say")
      << R"({"type":"Ac","stat":"on","mode":"C"})" << RunState::Unknown;
  QTest::newRow("heating") << R"({"type":"Ac","stat":"on","mode":"H","actual_mode":"H"})" << RunState::Heating;
  QTest::newRow("heating, room warm: only air")
      << R"({"type":"Ac","stat":"on","mode":"H","actual_mode":"F"})" << RunState::Fan;
  QTest::newRow("fan") << R"({"type":"Ac","stat":"on","mode":"F"})" << RunState::Fan;
  QTest::newRow("auto, heating") << R"({"type":"Ac","stat":"on","mode":"A","actual_mode":"H"})" << RunState::Heating;
  QTest::newRow("auto, cooling") << R"({"type":"Ac","stat":"on","mode":"A","actual_mode":"C"})" << RunState::Cooling;
  QTest::newRow("automatic changeover, idle in its band")
      << R"({"type":"Ac","stat":"on","mode":"T","actual_mode":"F"})" << RunState::Fan;
  QTest::newRow("auto, not reported") << R"({"type":"Ac","stat":"on","mode":"A"})" << RunState::Unknown;
  // A running mode that is a number is treated like one that is not reported.
  QTest::newRow("auto, reported nonsense")
      << R"({"type":"Ac","stat":"on","mode":"A","actual_mode":7})" << RunState::Unknown;
  QTest::newRow("no mode") << R"({"type":"Ac","stat":"on"})" << RunState::Unknown;
  QTest::newRow("no on/off") << R"({"type":"Ac","mode":"C"})" << RunState::Unknown;
  // Only text counts for "stat"; a boolean true is not read as "on".
  QTest::newRow("on/off no text") << R"({"type":"Ac","stat":true,"mode":"C"})" << RunState::Unknown;
  // The remaining values may be old ones, so they are not used: the same point with "comm_stat"
  // true, in the next row, is Cooling.
  QTest::newRow("not communicating") << R"({"type":"Ac","comm_stat":false,"stat":"on","mode":"C","actual_mode":"C"})"
                                     << RunState::Unknown;
  QTest::newRow("communicating") << R"({"type":"Ac","comm_stat":true,"stat":"on","mode":"C","actual_mode":"C"})"
                                 << RunState::Cooling;
  QTest::newRow("chiller making chilled water")
      << R"({"type":"Chiller","stat":"on","mode":"C","actual_mode":"C"})" << RunState::Cooling;
  // The thermostat overrides the reported mode: with "C" reported in both, "off" gives Fan here
  // and "on" gives Cooling in the next row.
  QTest::newRow("set to cool, thermostat off: only air")
      << R"({"type":"Ac","stat":"on","mode":"C","actual_mode":"C","thermo":"off"})" << RunState::Fan;
  QTest::newRow("cooling, thermostat on")
      << R"({"type":"Ac","stat":"on","mode":"C","actual_mode":"C","thermo":"on"})" << RunState::Cooling;
  QTest::newRow("chiller, no unit asks, thermostat off")
      << R"({"type":"Chiller","stat":"on","mode":"C","actual_mode":"C","thermo":"off"})" << RunState::Fan;
  QTest::newRow("chiller, no unit asks: pumps only")
      << R"({"type":"Chiller","stat":"on","mode":"C","actual_mode":"F"})" << RunState::Fan;
  // Type decides before mode here: a refrigeration unit cools even with mode "H", and needs no
  // reported running mode.
  QTest::newRow("refrigeration") << R"({"type":"Refrige","stat":"on","mode":"H"})" << RunState::Cooling;
  // Ventilation, air purifier and dehumidifier rows carry no "mode". Their type and "stat" settle
  // the state, whereas an "Ac" without a mode is Unknown.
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
  // Set points and room temperature all differ, so a reading from the wrong attribute cannot pass.
  // The text goes in at %1 of the rows below.
  const char* base = R"("sp_cap":true,"csp":24.0,"hsp":20.0,"temp":22.5)";
  QTest::newRow("cooling: cooling set point")
      << QString(R"({"type":"Ac","stat":"on","mode":"C","actual_mode":"C",%1})").arg(base) << 24.0 << 22.5;
  QTest::newRow("heating: heating set point")
      << QString(R"({"type":"Ac","stat":"on","mode":"H","actual_mode":"H",%1})").arg(base) << 20.0 << 22.5;
  QTest::newRow("auto, only air: heating set point")
      << QString(R"({"type":"Ac","stat":"on","mode":"A","actual_mode":"F",%1})").arg(base) << 20.0 << 22.5;
  // The unit is idle, but its set mode still picks the set point it would work to.
  QTest::newRow("off, set to cool") << QString(R"({"type":"Ac","stat":"off","mode":"C",%1})").arg(base) << 24.0 << 22.5;
  // Automatic needs the reported running mode to choose between the two set points, and this unit
  // reports none.
  QTest::newRow("off, automatic: none") << QString(R"({"type":"Ac","stat":"off","mode":"A",%1})").arg(base) << -1.0
                                        << 22.5;
  QTest::newRow("ventilation: none") << R"({"type":"Hrv","stat":"on","temp":21.0})" << -1.0 << 21.0;
  // For a chiller the temperature is that of the water: 7.5 from "wtemp" is expected although
  // "temp" says 30.
  QTest::newRow("chiller: water")
      << R"({"type":"Chiller","stat":"on","mode":"C","sp_cap":true,"csp":7.0,"temp":30,"wtemp":7.5})" << 7.0 << 7.5;
  // Text in place of a number counts as no set point. The point has no "temp" either, hence the
  // second -1.
  QTest::newRow("set point no number") << R"({"type":"Ac","stat":"on","mode":"C","sp_cap":true,"csp":"x"})" << -1.0
                                       << -1.0;
}

void TstUnitActivity::readings() {
  QFETCH(QString, point);
  QFETCH(double, setPoint);
  QFETCH(double, room);
  const bj::object p = obj(point);
  QCOMPARE(setPointOf(p).value_or(-1), setPoint);
  QCOMPARE(roomTempOf(p).value_or(-1), room);
}

void TstUnitActivity::setPointAsTheSheet_data() {
  QTest::addColumn<int>("n");
  QTest::addColumn<double>("shown");  // -1: none
  const auto& cases = setPointCases();
  // Rows carry the case's number and not its JSON, because the unit is read back from the
  // logged-in model by its id.
  for (std::size_t n = 0; n < cases.size(); ++n) QTest::newRow(cases[n].name.constData()) << int(n) << cases[n].shown;
}

// What runs and why shows the set point the unit's sheet shows, whatever the unit does.
void TstUnitActivity::setPointAsTheSheet() {
  QFETCH(int, n);
  QFETCH(double, shown);
  QVERIFY(m_loggedIn);
  const QString id = caseId(std::size_t(n));
  const auto entry = m_rig->conn->model().pointData(id);
  QVERIFY(entry);
  // The model's reading and the gauge are each compared with the same expected value, not with
  // each other, so both being wrong in the same way still fails.
  QCOMPARE(setPointOf(*entry).value_or(-1), shown);
  Route* sheet = openPointSheet(m_rig->root.get(), id);
  QVERIFY(sheet);
  test::settle();
  auto* page = m_rig->root->findChild<DeviceOperationPage*>();
  QVERIFY(page);
  QCOMPARE(sheetSetPoint(page).value_or(-1), shown);
  sheet->close();
  test::settle();
  // The sheet must be gone before the next row: findChild returns the first page it finds, and one
  // left open would be taken for the next unit's.
  QVERIFY(!m_rig->root->findChild<DeviceOperationPage*>());
}

// Records of a day: a run's record names in "set" the units it set and to what; the view takes
// nothing from what a program holds now, so a program edited after its run changes nothing.
void TstUnitActivity::causes_data() {
  QTest::addColumn<QString>("records");
  QTest::addColumn<bool>("programsVisible");
  QTest::addColumn<QString>("point");
  QTest::addColumn<RunCause>("cause");
  // The last four digits of a record's time become the cause's clock time: "202612170742" gives
  // "07:42". An "op" record names its unit in the fourth item; a "func" record has its program
  // there and its units in "set".
  const QString opA1 = R"(["202612170742","op","","a1",{"stat":"on"},"Admin"])";
  // "Office hours" switched a1, a2 and a3 on at 08:00.
  const QString sched = R"(["202612170800","func","schedule","p1",{"exec":"Office hours","set":)"
                        R"({"a1":{"stat":"on"},"a2":{"stat":"on"},"a3":{"stat":"on","csp":24.0}}},""])";
  // Sets a running mode on a2 but just a fan speed on a3, so the same record is a new cause for
  // one unit and none for the other.
  const QString scene = R"(["202612170930","func","scene","s1",{"exec":"Meeting","set":)"
                        R"({"a2":{"stat":"on","mode":"C"},"a3":{"fanstep":"L"}}},"Admin"])";
  const QString leak = R"(["202612171012","func","interlock","i1",{"exec":"Leak","set":{"a4":{"stat":"off"}}},""])";
  const bool all = true;
  const auto row = [](const char* name) -> QTestData& { return QTest::newRow(name); };
  row("operator") << "[" + opA1 + "]" << all << "a1" << RunCause{Kind::Operator, Why::None, "Admin", {}, "07:42"};
  row("operator without a name") << R"([["202612170742","op","","a1",{"mode":"H"}]])" << all << "a1"
                                 << RunCause{Kind::Operator, Why::None, "", {}, "07:42"};
  row("schedule after the operation") << "[" + opA1 + "," + sched + "]" << all << "a1"
                                      << RunCause{Kind::Schedule, Why::None, "Office hours", "p1", "08:00"};
  // Order is by time, not by place in the list: the 07:42 operation stands last, yet the one of
  // 09:05 is the cause.
  row("records out of order: the later counts")
      << "[" + sched + "," + R"(["202612170905","op","","a1",{"csp":23.0},"Admin"])" + "," + opA1 + "]" << all << "a1"
      << RunCause{Kind::Operator, Why::None, "Admin", {}, "09:05"};
  // A fan speed is not among the settings that count as setting the unit; rows here show "stat",
  // "mode" and "csp" do.
  row("operation of no setting keeps the cause")
      << "[" + sched + "," + R"(["202612170905","op","","a1",{"fanstep":"H"},"Admin"])" + "]" << all << "a1"
      << RunCause{Kind::Schedule, Why::None, "Office hours", "p1", "08:00"};
  row("scene") << "[" + sched + "," + scene + "]" << all << "a2"
               << RunCause{Kind::Scene, Why::None, "Meeting", "s1", "09:30"};
  row("scene that set only a fan speed keeps the cause")
      << "[" + sched + "," + scene + "]" << all << "a3"
      << RunCause{Kind::Schedule, Why::None, "Office hours", "p1", "08:00"};
  row("a unit the run did not set keeps its cause")
      << "[" + opA1 + "," + scene + "]" << all << "a1" << RunCause{Kind::Operator, Why::None, "Admin", {}, "07:42"};
  row("interlock") << "[" + leak + "]" << all << "a4" << RunCause{Kind::Interlock, Why::None, "Leak", "i1", "10:12"};
  row("interlock that set other units: not this one")
      << "[" + leak + "]" << all << "a5" << RunCause{Kind::Unknown, Why::NothingToday, {}, {}, {}};
  // An empty "set" is a record that nothing was set, so the run is passed over. A run with no
  // "set" at all is another matter and hides earlier causes, as the rows further down show.
  row("a run that set nothing") << R"([["202612171012","func","interlock","i1",{"exec":"Leak","set":{}}]])" << all
                                << "a4" << RunCause{Kind::Unknown, Why::NothingToday, {}, {}, {}};
  row("emergency stop") << "[" + sched + "," +
                               R"(["202612171100","func","em_stop","e1",{"exec":"Fire","set":{"a1":{"stat":"off"}}}])" +
                               "]"
                        << all << "a1" << RunCause{Kind::EmergencyStop, Why::None, "Fire", "e1", "11:00"};
  row("emergency stop released")
      << "[" + sched + "," + R"(["202612171100","func","em_stop","e1",{"exec":"Fire","set":{"a1":{"stat":"off"}}}],)" +
             R"(["202612171105","func","em_stop_rel","e1",{"exec":"Fire","set":{"a1":{"stat":"on"}}}])" + "]"
      << all << "a1" << RunCause{Kind::EmergencyStopReleased, Why::None, "Fire", "e1", "11:05"};
  // "exec" holds the mode "cool" here and not a program name, so the name stays empty and the id
  // is what identifies the program.
  row("changeover: named by its program, not its mode")
      << R"([["202612170700","func","changeover","co1",{"exec":"cool","set":{"a5":{"mode":"C"}}}]])" << all << "a5"
      << RunCause{Kind::Changeover, Why::None, "", "co1", "07:00"};
  row("a run without a name") << R"([["202612170800","func","schedule","p1",{"set":{"a1":{"stat":"on"}}}]])" << all
                              << "a1" << RunCause{Kind::Schedule, Why::None, "", "p1", "08:00"};
  row("nothing today") << "[" + opA1 + "]" << all << "a2" << RunCause{Kind::Unknown, Why::NothingToday, {}, {}, {}};
  row("no records") << "[]" << all << "a1" << RunCause{Kind::Unknown, Why::NothingToday, {}, {}, {}};
  // A run whose record does not say what it set may have set any unit: no cause before it is
  // named, and none is made up from what its program holds.
  row("run without a record of what it set: a cause before it is not named")
      << "[" + opA1 + "," + R"(["202612170800","func","schedule","p1",{"exec":"Office hours"},""])" + "]" << all << "a1"
      << RunCause{Kind::Unknown, Why::Unrecorded, "Office hours", "p1", "08:00", Kind::Schedule};
  // The unit has no record, but the answer is not NothingToday: the 08:00 run may have set it. The
  // last field keeps the kind of that run while the cause's own kind stays Unknown.
  row("run without a record of what it set: nor is a unit without record known")
      << R"([["202612170800","func","schedule","p1",{"exec":"Office hours"},""]])" << all << "a2"
      << RunCause{Kind::Unknown, Why::Unrecorded, "Office hours", "p1", "08:00", Kind::Schedule};
  // Such a run hides only what came before it; the operation of 09:05 is later and is named as
  // usual.
  row("run without a record of what it set: an operation after it stands")
      << R"([["202612170800","func","schedule","p1",{"exec":"Office hours"},""],)" +
             QString(R"(["202612170905","op","","a1",{"stat":"off"},"Admin"]])")
      << all << "a1" << RunCause{Kind::Operator, Why::None, "Admin", {}, "09:05"};
  row("changeover without a record of what it set")
      << "[" + opA1 + "," + R"(["202612170900","func","changeover","co1",{"exec":"cool"}]])" << all << "a1"
      << RunCause{Kind::Unknown, Why::Unrecorded, "", "co1", "09:00", Kind::Changeover};
  // A "cos" record reports a change without saying who made it. It is later than the 07:42
  // operation, so that operation no longer explains the unit, and only the time of the change is
  // given.
  row("changed later without a record") << "[" + opA1 + "," + R"(["202612171420","cos","","a1",{"stat":"off"}])" + "]"
                                        << all << "a1"
                                        << RunCause{Kind::Unknown, Why::ChangedUnrecorded, {}, {}, "14:20"};
  // Times are whole minutes, so a change stamped 08:00 is taken as the effect of the 08:00 run and
  // not as a later, unexplained one.
  row("change in the minute of the run is its own")
      << "[" + sched + "," + R"(["202612170800","cos","","a1",{"stat":"on"}])" + "]" << all << "a1"
      << RunCause{Kind::Schedule, Why::None, "Office hours", "p1", "08:00"};
  row("a room temperature change sets nothing")
      << "[" + opA1 + "," + R"(["202612171420","cos","","a1",{"temp":23.5}])" + "]" << all << "a1"
      << RunCause{Kind::Operator, Why::None, "Admin", {}, "07:42"};
  // The check-in is a "func" record without "set", yet it must not be taken for a run that failed
  // to say what it set; that would hide the operator.
  row("runs that set nothing: log-ins, alerts, check-ins")
      << "[" + opA1 + "," +
             R"(["202612170900","system","login","",{},"Admin"],["202612170901","alert","","a1",{"alert":{"leak":true}}],)"
             R"(["202612170902","func","do_check_in","r1",{}]])"
      << all << "a1" << RunCause{Kind::Operator, Why::None, "Admin", {}, "07:42"};
  // The last entry counts although its fifth item is text: it is an operation that names a1, so
  // the cause is X at 08:02 and not Admin at 07:42. Operations whose map holds no setting, such as
  // a fan speed alone, do not count.
  row("entries of other forms are skipped")
      << "[" + opA1 +
             R"(,17,"text",null,[],["2026"],["202612170800","op"],["202612170800","op","",5,{"stat":"off"}],)"
             R"(["202612170801","func","schedule","p1",{"exec":"X","set":[1]}],)"
             R"(["202612170801","func","scene","s1",{"exec":"Y","set":{"a1":"on"}}],)"
             R"(["202612170802","op","","a1","not a map","X"]])"
      << all << "a1" << RunCause{Kind::Operator, Why::None, "X", {}, "08:02"};
  // An account that may not read programs: operations and scenes only.
  row("limited account: a schedule is not visible")
      << "[" + opA1 + "," + sched + "]" << false << "a1" << RunCause{Kind::Unknown, Why::NotVisible, {}, {}, {}};
  // The run's "set" names a4 only, so it cannot have touched a1, and the operator stands even for
  // an account that may not read programs.
  row("limited account: a leak interlock blames no other unit")
      << "[" + opA1 + "," + leak + "]" << false << "a1" << RunCause{Kind::Operator, Why::None, "Admin", {}, "07:42"};
  row("limited account: a scene is") << "[" + sched + "," + scene + "]" << false << "a2"
                                     << RunCause{Kind::Scene, Why::None, "Meeting", "s1", "09:30"};
  // Without "set" the run may have set a1. The answer is NotVisible and not Unrecorded, and it
  // gives away neither the name, the id nor the time of the run.
  row("limited account: a run without a record of what it set")
      << "[" + opA1 + "," + R"(["202612171012","func","interlock","i1",{"exec":"Leak"}]])" << false << "a1"
      << RunCause{Kind::Unknown, Why::NotVisible, {}, {}, {}};
}

void TstUnitActivity::causes() {
  QFETCH(QString, records);
  QFETCH(bool, programsVisible);
  QFETCH(QString, point);
  QFETCH(RunCause, cause);
  const auto day = json::parse(records);
  // Checked first because get_array() does not itself check that the value is an array.
  QVERIFY(day && day->is_array());
  const RunCause got = CauseTable::fromHistory(day->get_array(), programsVisible).causeOf(point);
  // Compared field by field so that a failing row tells which part of the cause is wrong.
  QCOMPARE(got.kind, cause.kind);
  QCOMPARE(got.why, cause.why);
  QCOMPARE(got.name, cause.name);
  QCOMPARE(got.id, cause.id);
  QCOMPARE(got.time, cause.time);
  QCOMPARE(got.ran, cause.ran);
}

void TstUnitActivity::changesAfterRead_data() {
  QTest::addColumn<QString>("first");    // the day as read first
  QTest::addColumn<QString>("changed");  // the unit changed after it
  QTest::addColumn<QString>("second");   // the day read again
  QTest::addColumn<RunCause>("cause");   // the unit's cause after the second read
  const QString a1 = R"(["202612170742","op","","a1",{"stat":"on"},"Admin"])";
  const QString a2 = R"(["202612170743","op","","a2",{"stat":"on"},"Admin"])";
  const QString later = R"(["202612171502","op","","a1",{"stat":"off"},"User"])";
  const RunCause unknown{Kind::Unknown, Why::ChangedSinceRead, {}, {}, {}};
  const RunCause byUser{Kind::Operator, Why::None, "User", {}, "15:02"};
  // a1 changed after the first read, and the second read holds a record of it, at 15:02, that the
  // first did not.
  QTest::newRow("a newer record explains the change") << "[" + a1 + "," + a2 + "]"
                                                      << "a1"
                                                      << "[" + a1 + "," + a2 + "," + later + "]" << byUser;
  // The second read does hold a new record, but of a1. For a2 it has just the 07:43 operation
  // already known, which cannot explain a later change.
  QTest::newRow("a change made at the unit leaves no record") << "[" + a1 + "," + a2 + "]"
                                                              << "a2"
                                                              << "[" + a1 + "," + a2 + "," + later + "]" << unknown;
  // The inserted 07:00 run sets a3 and pushes a2's old record one place down. New records
  // therefore cannot be told by their position in the list.
  QTest::newRow("a record written into the day's past explains nothing of the unit's old one")
      << "[" + a1 + "," + a2 + "]"
      << "a2"
      << "[" + a1 + R"(,["202612170700","func","changeover","co1",{"exec":"cool","set":{"a3":{"mode":"C"}}}],)" + a2 +
             "]"
      << unknown;
  // Both reads hold three records, as the 06:00 one drops out when the 15:02 one comes in.
  // Comparing the lengths of the lists would miss the new record.
  QTest::newRow("the day's oldest records dropped: the newer record still counts")
      << "[" + QString(R"(["202612170600","op","","a3",{"stat":"on"},"Admin"])") + "," + a1 + "," + a2 + "]"
      << "a1"
      << "[" + a1 + "," + a2 + "," + later + "]" << byUser;
  // The two records are equal in every item, so how often a record occurs matters: once in the
  // first read and twice in the second means one is new.
  QTest::newRow("the same operation again in the same minute")
      << "[" + a1 + "]"
      << "a1"
      << "[" + a1 + "," + a1 + "]" << RunCause{Kind::Operator, Why::None, "Admin", {}, "07:42"};
  // The unit is named only inside the run's "set", so looking for new records by the fourth item
  // alone would not find this one.
  QTest::newRow("a scene's run that set the unit")
      << "[" + a1 + "]"
      << "a1"
      << "[" + a1 + R"(,["202612170950","func","scene","s1",{"exec":"Meeting","set":{"a1":{"stat":"off"}}},"Admin"]])"
      << RunCause{Kind::Scene, Why::None, "Meeting", "s1", "09:50"};
}

// A unit set after the read has no known cause until a read of the day holds a record of it
// that the earlier read did not: a change made at the unit itself leaves none, so a read
// again alone does not bring the old cause back, on that read nor on the next.
void TstUnitActivity::changesAfterRead() {
  QFETCH(QString, first);
  QFETCH(QString, changed);
  QFETCH(QString, second);
  QFETCH(RunCause, cause);
  const auto day1 = json::parse(first);
  const auto day2 = json::parse(second);
  QVERIFY(day1 && day2);
  // A table that was never filled answers NotRead, which keeps "not read yet" apart from "nothing
  // today".
  QCOMPARE(CauseTable().causeOf(changed).why, Why::NotRead);
  CauseTable before = CauseTable::fromHistory(day1->get_array());
  // The mark takes effect at once, ahead of the cause the records would give.
  before.markChanged(changed);
  QCOMPARE(before.causeOf(changed).why, Why::ChangedSinceRead);
  CauseTable after = CauseTable::fromHistory(day2->get_array());
  // Called on the new table with the older one as argument. It compares the two reads to decide
  // whether each marked unit now has a new record or keeps its mark.
  after.carryChanges(before);
  QCOMPARE(after.causeOf(changed), cause);
  // Reads the same day once more. Nothing is new against the second read, so an unexplained change
  // must keep its mark, and a cause already found must not be lost again.
  CauseTable third = CauseTable::fromHistory(day2->get_array());
  third.carryChanges(after);
  QCOMPARE(third.causeOf(changed), cause);
}

ZELMO_TEST_MAIN(TstUnitActivity)

}  // namespace tst_unit_activity

#include "tst_unit_activity.moc"
