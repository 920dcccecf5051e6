// The equipment controls against a fake controller: the set-point gauge, the level and range
// sliders, and the device and group tiles under pushes.
#include "support/test_main.h"
#include <QAbstractButton>
#include <QApplication>
#include <QFileInfo>
#include <QScrollBar>
#include <QLabel>
#include <QScopeGuard>
#include <QScrollArea>
#include <QSignalSpy>
#include <QTest>

#include "support/test_key.h"
#include "ZelmoLib/commands/equipment_commands.h"
#include "ZelmoLib/api/model_reads.h"
#include "ZelmoLib/equipment/pending_sends.h"
#include "ZelmoLib/link/link_config.h"
#include "ZelmoLib/timing.h"
#include "ZelmoLib/status/point_status.h"
#include "ZelmoPage/equipment/device_operation_page.h"
#include "ZelmoPage/equipment/point_sheet.h"
#include "ZelmoPage/equipment/group_operation_page.h"
#include "ZelmoPage/equipment/group_pages.h"
#include "ZelmoWidget/equipment/device_screen.h"
#include "ZelmoWidget/equipment/group_screen.h"
#include "ZelmoWidget/equipment/op_controls.h"
#include "ZelmoWidget/equipment/scene_screen.h"
#include "ZelmoWidget/equipment/setpoint_panel.h"
#include "ZelmoWidget/equipment/value_slider.h"
#include "ZelmoWidget/kit/buttons.h"
#include "ZelmoWidget/kit/date_fields.h"
#include "ZelmoWidget/kit/panels.h"
#include "ZelmoWidget/kit/std_switch.h"
#include "ZelmoWidget/kit/tab_selection.h"
#include "ZelmoWidget/kit/zelmo_icons.h"
#include "equip_page_support.h"
#include "equip_rig.h"
#include "a11y_audit.h"
#include "frame_support.h"
#include "tst_status_fixture.h"

namespace tst_equip_controls {

using namespace zelmo;
using zelmo::test::clickWithoutSettling;
using zelmo::test::dragThumb;
using zelmo::test::openOperationPage;
using zelmo::test::settle;
using zelmo::test::visibleChild;
namespace bj = boost::json;

namespace {
using namespace std::chrono_literals;

// This program's own loopback addresses: 127.B.203.N.
QHostAddress controlsLoopback(int n) { return test::loopbackAddress(203, n); }

// The number is written as two hex digits: 9 ends in "09", 10 in "0a" and 21 in "15". A test uses
// the same number for its address and its MAC, so no two rigs share either.
QString macOf(int n) { return QStringLiteral("02:00:00:34:00:%1").arg(n, 2, 16, QChar('0')); }

// A chip as "icon/value/unit/background/foreground", "-" for what it has not; the icon by
// its file's base name.
QString chipText(const Chip& c) {
  // The underscore is needed because "or" is a reserved word in C++.
  auto or_ = [](const QString& s) { return s.isEmpty() ? QStringLiteral("-") : s; };
  auto colour = [](const QColor& q) { return q.isValid() ? q.name() : QStringLiteral("-"); };
  return QStringList{or_(QFileInfo(c.icon).completeBaseName()), or_(c.value), or_(c.unit), colour(c.background),
                     colour(c.foreground)}
      .join('/');
}

// No chips give an empty string, which is what "" means in the tables. Values may contain spaces
// themselves, as "Alert mail" does, so the text is fit for comparing but not for splitting again.
QString chipsText(const std::vector<Chip>& chips) {
  QStringList out;
  for (const Chip& c : chips) out << chipText(c);
  return out.join(' ');
}

// Gives the palette colours the short names used in the tables. Any other colour comes out as its
// hex code, like the "#ff5900" of the flood sensor row.
QString colourName(const QColor& c) {
  if (c == ZelmoColors::active) return "active";
  if (c == ZelmoColors::fontBlack) return "black";
  if (c == ZelmoColors::inactive) return "inactive";
  if (c == ZelmoColors::alert) return "alert";
  return c.name();
}

// Differs from macOf in the fourth byte, so the shared rig of the tile tables can't collide with
// the rig of a single test.
QString tableMac(int n) { return QStringLiteral("02:00:00:3e:00:%1").arg(n, 2, 16, QChar('0')); }

// One point of the tile table: how the controller lists it, a change pushed after the lists
// were read (or none), and what its tile shows.
struct TileCase {
  const char* name;
  // The point as JSON without a name; chipLists adds the row's own name to it.
  const char* entry;
  // Null for no push. Otherwise chipRig sends it after the login, so the tile has to combine the
  // listed entry with a later change.
  const char* push;
  // Switches the temperature unit before the tile is made; the entry itself stays in Celsius.
  bool fahrenheit;
  // The chips as chipsText writes them, in the order shown; empty means that none may appear.
  const char* monitoring;
  const char* warnings;
  const char* colours;  // icon colour, name colour
};

// The index of a row is its identity: chipLists lists it as point "p<row>", chipRig pushes to that
// id and deviceTileChips reads it back. Rows may be added or moved freely, since all three count
// through this one table.
const std::vector<TileCase>& tileCases() {
  // The Fahrenheit rows show two ways of writing a temperature. A measured 22 becomes
  // 22*1.8+32=71.6 and keeps its decimal, while a set point of 24 becomes 75.2 and is shown as the
  // whole degree 75.0. The rows for "auto" show that the actual mode picks the set point: cooling
  // takes csp 24.0, heating and fan take hsp 20.0, and without an actual mode there is no value.
  static const std::vector<TileCase> cases = {
      {"av of a temperature", R"({"type":"Value","usage":"temp","unit":"DEG","av":22})", nullptr, false,
       "-/22.0/DEG/#e0e4eb/-", "", "black,black"},
      {"av of a temperature in F", R"({"type":"Value","usage":"temp","unit":"DEG","av":22})", nullptr, true,
       "-/71.6/DEG/#e0e4eb/-", "", "black,black"},
      {"av whole real", R"({"type":"Value","unit":"kWh","av":18347.0})", nullptr, false, "-/18347.0/kWh/#e0e4eb/-", "",
       "black,black"},
      {"av integer", R"({"type":"Value","unit":"%","av":40})", nullptr, false, "-/40/%/#e0e4eb/-", "", "black,black"},
      // The point's own decimals, as the air-quality pages write the same value.
      {"av with no decimals", R"({"type":"Value","usage":"co2","unit":"ppm","ndp":0,"av":714.0})", nullptr, false,
       "-/714/ppm/#e0e4eb/-", "", "black,black"},
      {"av with one decimal", R"({"type":"Value","usage":"humi","unit":"%","ndp":1,"av":48})", nullptr, false,
       "-/48.0/%/#e0e4eb/-", "", "black,black"},
      {"meter then value", R"({"type":"SMeter","unit":"m3","sub_unit":"L","meter":420,"value":12.5})", nullptr, false,
       "-/420/m3/#e0e4eb/- -/12.5/L/#e0e4eb/-", "", "black,black"},
      {"selection", R"({"type":"Selection","selection":{"1":"Day","2":"Night"}})", R"({"mstat":"2"})", false,
       "-/Night/-/#e0e4eb/-", "", "black,black"},
      {"selection inactive", R"({"type":"Selection","selection":{"1":"Day","2":"Night"}})", nullptr, false, "", "",
       "black,black"},
      {"changeover master, filter", R"({"type":"Ac","stat":"off","ch_master":true,"filter":"on"})", nullptr, false,
       "ch_master/-/-/-/- clean_filter/-/-/-/-", "", "black,black"},
      {"cooling", R"({"type":"Ac","sp_cap":true,"csp":24.0,"hsp":20.0,"stat":"on","mode":"C"})", nullptr, false,
       "cooling/24.0/DEG/#0094ff/#ffffff", "", "active,black"},
      {"cooling, stopped", R"({"type":"Ac","sp_cap":true,"csp":24.0,"hsp":20.0,"stat":"off","mode":"C"})", nullptr,
       false, "cooling/24.0/DEG/#e0e4eb/-", "", "black,black"},
      {"cooling in F", R"({"type":"Ac","sp_cap":true,"csp":24.0,"hsp":20.0,"stat":"on","mode":"C"})", nullptr, true,
       "cooling/75.0/DEG/#0094ff/#ffffff", "", "active,black"},
      {"cooling in setback", R"({"type":"Ac","sp_cap":true,"csp":24.0,"stat":"on","sb_stat":"on","mode":"C"})", nullptr,
       false, "cooling/24.0/DEG/#0094ff/#131314", "", "active,black"},
      {"cooling without sp_cap", R"({"type":"Ac","sp_cap":false,"csp":24.0,"stat":"on","mode":"C"})", nullptr, false,
       "cooling/-/-/#0094ff/#ffffff", "", "active,black"},
      {"heating", R"({"type":"Ac","sp_cap":true,"csp":24.0,"hsp":20.0,"stat":"on","mode":"H"})", nullptr, false,
       "sun/20.0/DEG/#ff5977/#ffffff", "", "active,black"},
      {"dry", R"({"type":"Ac","sp_cap":true,"csp":24.0,"hsp":20.0,"stat":"on","mode":"D"})", nullptr, false,
       "dry/-/-/#0094ff/#ffffff", "", "active,black"},
      {"fan", R"({"type":"Ac","sp_cap":true,"csp":24.0,"hsp":20.0,"stat":"on","mode":"F"})", nullptr, false,
       "fan_1/-/-/#00d5a0/#ffffff", "", "active,black"},
      {"auto, cooling", R"({"type":"Ac","sp_cap":true,"csp":24.0,"hsp":20.0,"stat":"on","mode":"A","actual_mode":"C"})",
       nullptr, false, "auto_default/24.0/DEG/#0094ff/#ffffff", "", "active,black"},
      {"auto, heating", R"({"type":"Ac","sp_cap":true,"csp":24.0,"hsp":20.0,"stat":"on","mode":"A","actual_mode":"H"})",
       nullptr, false, "auto_default/20.0/DEG/#ff5977/#ffffff", "", "active,black"},
      {"auto, fan", R"({"type":"Ac","sp_cap":true,"csp":24.0,"hsp":20.0,"stat":"on","mode":"A","actual_mode":"F"})",
       nullptr, false, "auto_default/20.0/DEG/#71cd26/#ffffff", "", "active,black"},
      {"auto without actual mode", R"({"type":"Ac","sp_cap":true,"csp":24.0,"hsp":20.0,"stat":"on","mode":"A"})",
       nullptr, false, "auto_default/-/-/#e0e4eb/-", "", "active,black"},
      {"unknown mode", R"({"type":"Ac","sp_cap":true,"csp":24.0,"stat":"on","mode":"X"})", nullptr, false,
       "cooling/-/-/#e0e4eb/-", "", "active,black"},
      {"refrigeration without sp_cap", R"({"type":"Refrige","stat":"on","mode":"H","csp":-20.0,"op_cap":true})",
       nullptr, false, "", "", "active,black"},
      {"refrigeration with sp_cap",
       R"({"type":"Refrige","stat":"on","mode":"H","sp_cap":true,"csp":-20.0,"hsp":5.0,"op_cap":true})", nullptr, false,
       "cooling/-20.0/DEG/#0094ff/#ffffff", "", "active,black"},
      {"air cleaner auto", R"({"type":"Apu","stat":"on","apu_mode":"AA","fanstep":"M","fanstep_cap":{"S":3}})", nullptr,
       false, "auto/-/-/#e0e4eb/-", "", "active,black"},
      {"air cleaner manual", R"({"type":"Apu","stat":"on","apu_mode":"MA","fanstep":"M","fanstep_cap":{"S":3}})",
       nullptr, false, "fan_1/-/-/#e0e4eb/- fan3_2/-/-/#e0e4eb/-", "", "active,black"},
      {"air cleaner beside a mode", R"({"type":"Apu","stat":"on","mode":"C","apu_mode":"ECO"})", nullptr, false,
       "cooling/-/-/#0094ff/#ffffff econo_mode/-/-/#0094ff/-", "", "active,black"},
      {"five fan steps", R"({"type":"Ac","fanstep":"MH","fanstep_cap":{"S":5}})", nullptr, false,
       "fan5_4/-/-/#e0e4eb/-", "", "black,black"},
      {"fan step without a kind", R"({"type":"Ac","fanstep":"M"})", nullptr, false, "-/-/-/#e0e4eb/-", "",
       "black,black"},
      {"flaps", R"({"type":"Ac","flap":2,"flap2":"S"})", nullptr, false,
       "flap2_2/-/-/#e0e4eb/- horizontal_flap_S/-/-/#e0e4eb/-", "", "black,black"},
      {"temperatures", R"({"type":"Ac","temp":25.5,"wtemp":40})", nullptr, false,
       "thermometer/25.5/DEG/#e0e4eb/- thermometer/40.0/DEG/#e0e4eb/-", "", "black,black"},
      {"ventilation, fresh air", R"({"type":"Hrv","stat":"on","freshup":"on","vmode":"HX","vamount":"H"})", nullptr,
       false, "HRV_ex/-/-/#71cd26/- fan2_2/-/-/#e0e4eb/-", "", "active,black"},
      {"ventilation stopped", R"({"type":"Hrv","stat":"off","freshup":"on","vmode":"S","vamount":"L"})", nullptr, false,
       "HRV_bypass/-/-/#e0e4eb/- fan2_1/-/-/#e0e4eb/-", "", "black,black"},
      {"humidity", R"({"type":"Dehumi","hum_sp":55})", nullptr, false, "humid/55/%/#0094ff/#ffffff", "", "black,black"},
      {"refrigeration humidity without hum_cap", R"({"type":"Refrige","hum_sp":55})", nullptr, false, "", "",
       "black,black"},
      {"refrigeration humidity with hum_cap", R"({"type":"Refrige","hum_sp":55,"hum_cap":true})", nullptr, false,
       "humid/55/%/#0094ff/#ffffff", "", "black,black"},
      {"defrost", R"({"type":"Refrige","defrost":"on"})", nullptr, false, "defrost/-/-/#e0e0e0/-", "", "black,black"},
      {"no defrost", R"({"type":"Refrige","defrost":"off"})", nullptr, false, "", "", "black,black"},
      {"battery 91", R"({"type":"Status","bat":91})", nullptr, false, "battery_100/91/%/-/-", "", "black,black"},
      {"battery 90", R"({"type":"Status","bat":90})", nullptr, false, "battery_80/90/%/-/-", "", "black,black"},
      {"battery 71", R"({"type":"Status","bat":71})", nullptr, false, "battery_80/71/%/-/-", "", "black,black"},
      {"battery 70", R"({"type":"Status","bat":70})", nullptr, false, "battery_50/70/%/-/-", "", "black,black"},
      {"battery 41", R"({"type":"Status","bat":41})", nullptr, false, "battery_50/41/%/-/-", "", "black,black"},
      {"battery 40", R"({"type":"Status","bat":40})", nullptr, false, "battery_20/40/%/-/-", "", "black,black"},
      {"battery 21", R"({"type":"Status","bat":21})", nullptr, false, "battery_20/21/%/-/-", "", "black,black"},
      {"battery 20", R"({"type":"Status","bat":20})", nullptr, false, "battery_0/20/%/-/#f14444", "", "black,black"},
      {"battery 0", R"({"type":"Status","bat":0})", nullptr, false, "battery_0/0/%/-/#f14444", "", "black,black"},
      {"errors and alerts",
       R"({"type":"Switch","stat":"off","error":{"E1":true,"E2":false,"U4":true},"alert":{"mail_alert":true,"alert":false}})",
       nullptr, false, "",
       "warning/E1/-/#fcd0d0/#f14444 warning/U4/-/#fcd0d0/#f14444 warning/Alert mail/-/#ffebd1/#ff5900", "alert,black"},
      // A unit's code says its class, a flood sensor's bare code a leak; a key with a word of
      // its own says only that.
      {"unit error with its class", R"({"type":"Ac","stat":"off","error":{"E7":true,"ZZ":true}})", nullptr, false, "",
       "warning/E7 – outdoor unit fault/-/#fcd0d0/#f14444 warning/ZZ/-/#fcd0d0/#f14444", "alert,black"},
      {"flood sensor's code",
       R"({"type":"Alert","icon":"FloodSensor.png","stat":"on","alert":{"A01":true,"mail_alert":true}})", nullptr,
       false, "", "warning/A01 – leak detected/-/#ffebd1/#ff5900 warning/Alert mail/-/#ffebd1/#ff5900",
       "#ff5900,black"},
      {"lost communication",
       R"({"type":"Ac","stat":"on","foff":"on","mode":"C","temp":25,"comm_stat":false,"error":{"E1":true}})", nullptr,
       false, "", "", "inactive,inactive"},
      {"forced off", R"({"type":"Switch","stat":"on","foff":"on"})", nullptr, false, "", "", "active,alert"},
      {"level at 0", R"({"type":"Level","av":0,"unit":"%"})", nullptr, false, "-/0/%/#e0e4eb/-", "", "black,black"},
      {"level at 1", R"({"type":"Level","av":1,"unit":"%"})", nullptr, false, "-/1/%/#e0e4eb/-", "", "active,black"},
      {"lock open", R"({"type":"Lock","lock":"open"})", nullptr, false, "", "", "active,black"},
  };
  return cases;
}

// One group of the group tile table, with its own points.
struct GroupCase {
  const char* name;
  // The group as the controller sends it; "mp" names its members, while "temp_targ" and
  // "value_targ" may name points outside the group.
  const char* group;
  // All groups share one point list, so the ids must differ from row to row; a repeated id would
  // replace the earlier point.
  const char* points;
  // One sign per kind of trouble, however many members have it, and without a text: the order is
  // error, alert, lost link, filter.
  const char* chips;
  const char* look;  // the name shown, the icon colour
  bool operable;     // a tap on the icon opens the operation sheet
};

// The row number becomes the group id "gc<row>". The rows "member error", "one member lost" and
// "monitored points only" are also looked up by name in groupTileCountsMembersOn, so renaming them
// breaks that test.
const std::vector<GroupCase>& groupCases() {
  static const std::vector<GroupCase> cases = {
      {"member error", R"({"name":"Error","mp":["ge1","ge2"]})",
       R"({"ge1":{"type":"Switch","stat":"on","error":{"E1":true}},"ge2":{"type":"Switch","stat":"off"}})",
       "warning/-/-/#fcd0d0/#f14444", "Error,active", true},
      {"member alert", R"({"name":"Alert","mp":["ga1"]})",
       R"({"ga1":{"type":"Switch","stat":"off","alert":{"mail_alert":true}}})", "warning/-/-/#ffebd1/#ff5900",
       "Alert,black", true},
      {"one member lost", R"({"name":"Lost","mp":["gl1","gl2"]})",
       R"({"gl1":{"type":"Switch","stat":"off","comm_stat":false},"gl2":{"type":"Switch","stat":"off"}})",
       "warning/-/-/#b7d7fd/#0016d0", "Lost,black", true},
      {"every member lost", R"({"name":"All lost","mp":["gx1"]})",
       R"({"gx1":{"type":"Switch","stat":"off","comm_stat":false}})", "warning/-/-/#b7d7fd/#0016d0", "All lost,black",
       false},
      {"filter sign", R"({"name":"Filter","mp":["gf1"]})", R"({"gf1":{"type":"Ac","stat":"off","filter":"on"}})",
       "clean_filter/-/-/-/-", "Filter,black", true},
      {"every sign in order", R"({"name":"All","mp":["gs1","gs2","gs3","gs4"]})",
       R"({"gs1":{"type":"Switch","stat":"off","comm_stat":false},"gs2":{"type":"Ac","stat":"off","filter":"on"},
           "gs3":{"type":"Switch","stat":"off","alert":{"mail_alert":true}},
           "gs4":{"type":"Switch","stat":"off","error":{"E1":true}}})",
       "warning/-/-/#fcd0d0/#f14444 warning/-/-/#ffebd1/#ff5900 warning/-/-/#b7d7fd/#0016d0 clean_filter/-/-/-/-",
       "All,black", true},
      {"temperature of a sensor", R"({"name":"Sensor","mp":["gt1"],"temp_targ":"gt2"})",
       R"({"gt1":{"type":"Switch","stat":"off"},"gt2":{"type":"Value","usage":"temp","av":21.5,"temp":30}})",
       "-/21.5/DEG/#e0e4eb/#5f676c", "Sensor,black", true},
      {"temperature of a unit", R"({"name":"Unit","mp":["gu1"],"temp_targ":"gu1"})",
       R"({"gu1":{"type":"Ac","stat":"on","temp":26}})", "-/26.0/DEG/#e0e4eb/#5f676c", "Unit,active", true},
      {"temperature target lost", R"({"name":"Target lost","mp":["gd1"],"temp_targ":"gd2"})",
       R"({"gd1":{"type":"Switch","stat":"off"},"gd2":{"type":"Ac","temp":26,"comm_stat":false}})", "",
       "Target lost,black", true},
      {"value with unit", R"({"name":"Value","mp":["gv1"],"value_targ":"gv2"})",
       R"({"gv1":{"type":"Switch","stat":"off"},"gv2":{"type":"Value","av":230,"unit":"V"}})",
       "-/230/V/#e0e4eb/#5f676c", "Value,black", true},
      {"value without unit", R"({"name":"Bare value","mp":["gw1"],"value_targ":"gw2"})",
       R"({"gw1":{"type":"Switch","stat":"off"},"gw2":{"type":"Value","av":7.5}})", "-/7.5/-/#e0e4eb/#5f676c",
       "Bare value,black", true},
      {"name is a word key", R"({"name":"general","mp":["gn1"]})", R"({"gn1":{"type":"Switch","stat":"off"}})", "",
       "General,black", true},
      {"monitored points only", R"({"name":"Sensors","mp":["gm1"]})", R"({"gm1":{"type":"Value","av":1}})", "",
       "Sensors,black", false},
  };
  return cases;
}

// The controller of the tile tables: one point per tile case ("p<row>") and the groups of
// the group cases with their points.
fixtures::ControllerLists chipLists() {
  fixtures::ControllerLists l;
  const auto& tiles = tileCases();
  for (size_t i = 0; i < tiles.size(); ++i) {
    // value() throws on JSON that doesn't parse, so a slip in the table stops the run here instead
    // of passing as an empty point.
    bj::object entry = json::parseObject(tiles[i].entry).value();
    entry["name"] = tiles[i].name;
    l.points[std::string("p") + std::to_string(i)] = std::move(entry);
  }
  const auto& groups = groupCases();
  for (size_t i = 0; i < groups.size(); ++i) {
    const bj::object points = json::parseObject(groups[i].points).value();
    // Kept in a local, because a loop directly over the temporary result would read an object that
    // is already destroyed.
    for (const auto& kv : points) {
      bj::object entry = kv.value().as_object();
      // The entry is copied, since the name has to be added and the parsed object is const.
      entry["name"] = kv.key();
      l.points[kv.key()] = std::move(entry);
    }
    l.groups[std::string("gc") + std::to_string(i)] = json::parseObject(groups[i].group).value();
  }
  return l;
}
}  // namespace

// Most tests build a rig of their own, with its own address, so what one pushes can't reach
// another. The tile tables share one rig, because a login for each of their many rows would be
// slow; tests on it must leave its points as they found them.
class TstEquipControls : public QObject {
  Q_OBJECT
 private Q_SLOTS:
  void initTestCase();
  void cleanup();

  void setpointGaugeStepsAndSends();
  void levelSliderSendsLastValueAfterRelease();
  void sliderUnits_data();
  void sliderUnits();
  void rangeSliderNeverWritesEqualEnds();
  void deviceListRepaintsOnlyPushedTiles();
  void deviceListFollowsTheTilesInSight();
  void lostCommunicationGreysTheTile();
  void gaugeFollowsTheActualMode();
  void fanModeShowsTheRoomTemperature();
  void deviceTileChips_data();
  void deviceTileChips();
  void groupTileChips_data();
  void groupTileChips();
  void groupTileCountsMembersOn();
  void cleanupTestCase();

 private:
  // The controller of the tile tables, kept across their rows.
  test::EquipRig& chipRig();

  std::unique_ptr<QTemporaryDir> m_env;
  // Made by chipRig at the first row that needs it, so a run of other tests alone never starts it.
  std::unique_ptr<test::EquipRig> m_chipRig;
};

void TstEquipControls::initTestCase() {
  // The returned folder is kept in a member because it is deleted with its QTemporaryDir; the
  // settings must outlast all the tests.
  m_env = test::isolateEnvironment("equip-controls");
  QVERIFY(test::await(rsys().load()));
  // Set after load() has finished, so nothing read there can replace the test key.
  rsys().localSettings.privateKey = test::testPrivateKeyPem();
  auto& config = LinkConfig::current();
  // Numbers 1 and 2 are used by no rig here, which take 9 to 12 and 20 to 22, so a search for
  // controllers gets no answer from them.
  config.discoveryAddress = controlsLoopback(1);
  config.broadcastTarget = controlsLoopback(2).toString();
  // Pacing only; the time-outs stay the product's.
  Timing::current().addressRefresh = 20ms;
}

// Ends the shared rig within the test run and not in the destructor of the test object. If no tile
// test ran there is nothing to end and the call does nothing.
void TstEquipControls::cleanupTestCase() { m_chipRig.reset(); }

// Builds the shared rig once, with the points and groups of both tables, sends the pushes of all
// tile rows, and hands the same rig out on later calls.
test::EquipRig& TstEquipControls::chipRig() {
  if (!m_chipRig) {
    m_chipRig = std::make_unique<test::EquipRig>(controlsLoopback(20), tableMac(1), QStringLiteral("Admin"),
                                                 bj::object{}, chipLists());
    const auto& tiles = tileCases();
    for (size_t i = 0; i < tiles.size(); ++i)
      if (tiles[i].push) {
        // The key is built the same way as in chipLists, "p" and the row, so the change lands on
        // the row's own point.
        bj::object changes;
        changes[std::string("p") + std::to_string(i)] = json::parseObject(tiles[i].push).value();
        // The push is not waited for here; deviceTileChips waits for the values of its own row.
        m_chipRig->ctrl.push(bj::array{"cos", changes});
      }
    (void)test::await(m_chipRig->conn->equipment().updateGroup());
  }
  // Done on each call and not just on the first: tests in between work with other rigs, and
  // DeviceTile is given whatever connection is current.
  rsys().setCurrent(m_chipRig->conn);
  return *m_chipRig;
}

// Runs after each test and each table row. Rows in Fahrenheit leave the unit switched, and without
// this the next row would show 75.0 where it expects 24.0.
void TstEquipControls::cleanup() {
  test::await(rsys().setTempUnit("C"));
  settle();
}

void TstEquipControls::setpointGaugeStepsAndSends() {
  test::EquipRig rig(controlsLoopback(9), macOf(9));
  QVERIFY(rig.loggedIn);
  auto root = test::shownRoot({1000, 700});
  auto* page = openOperationPage(root.get(), "a1");
  auto* panel = page->findChild<SetpointPanel*>();
  QVERIFY(panel && panel->isVisible());
  // These bounds matter below: holding plus has to stop at 32.0.
  QCOMPARE(panel->gauge().lower, 16.0);
  QCOMPARE(panel->gauge().upper, 32.0);
  // The three clicks follow each other without a pause, so they fall into one pending send. From
  // 24.0 in steps of 0.5 the gauge goes to 24.5, 25.0 and back to 24.5.
  clickWithoutSettling(panel->plusButton());
  clickWithoutSettling(panel->plusButton());
  clickWithoutSettling(panel->minusButton());
  QCOMPARE(panel->shownSetpoint(), 24.5);
  QVERIFY(rig.ctrl.waitForReceived("op"));
  QVERIFY(rig.opsDelivered());
  // ops() must hold exactly one request with the last value; a request per click would make the
  // list three long.
  QCOMPARE(rig.ops(), QStringList{R"({"a1":{"csp":24.5}})"});
  // Holding plus repeats until the bound, and one request follows the last step.
  rig.ctrl.clearReceived();
  // Only the press is sent, so the button counts as held and its own repeat does the stepping:
  // from 24.5 to 32.0 that is 15 steps.
  QTest::mousePress(panel->plusButton(), Qt::LeftButton);
  QTRY_COMPARE_WITH_TIMEOUT(panel->shownSetpoint(), 32.0, ZELMO_TEST_WAIT_MS);
  QTest::mouseRelease(panel->plusButton(), Qt::LeftButton);
  QVERIFY(rig.ctrl.waitForReceived("op"));
  QVERIFY(rig.opsDelivered());
  // The list was cleared before the press, so this shows a single request for the whole hold.
  QCOMPARE(rig.ops(), QStringList{R"({"a1":{"csp":32.0}})"});
  // Dry mode: the point icon takes the gauge's place.
  rig.push(R"({"a1":{"mode":"D"}})");
  // The push arrives over the connection and is handled later, so the check is retried until the
  // gauge has gone.
  QTRY_VERIFY(!panel->isVisible());
}

// A level is sent only when the thumb is let go, and then just once, however far it was dragged on
// the way.
void TstEquipControls::levelSliderSendsLastValueAfterRelease() {
  test::EquipRig rig(controlsLoopback(10), macOf(10));
  QVERIFY(rig.loggedIn);
  auto root = test::shownRoot({1000, 700});
  auto* page = openOperationPage(root.get(), "v1");
  auto* slider = visibleChild<ValueSlider>(page, "slider:av");
  QVERIFY(slider);
  RangeSlider* control = slider->control();
  // With false the helper leaves the button down, so the drag stays open until the release below.
  dragThumb(control, 0, control->xOf(30), false);
  // Built by hand to look like a move in the middle of a drag: no button changes with this event,
  // but the left one is among those held.
  QMouseEvent move(QEvent::MouseMove, QPointF(control->xOf(60), control->thumbCenter(0).y()), QPointF(), Qt::NoButton,
                   Qt::LeftButton, {});
  QApplication::sendEvent(control, &move);
  // Long enough for a send that works by time to go out, so the empty list below means that
  // holding the thumb keeps it back.
  QTest::qWait(600);
  QVERIFY(rig.ops().isEmpty());  // nothing while the thumb is held
  QTest::mouseRelease(control, Qt::LeftButton, {}, control->thumbCenter(0).toPoint());
  QVERIFY(rig.ctrl.waitForReceived("op"));
  QVERIFY(rig.opsDelivered());
  QCOMPARE(rig.ops().size(), 1);
  const auto sent = json::parseObject(rig.ops().first().toStdString());
  // A request without "av" reads as -1, far from 60, and fails the check below.
  const double av = json::getNumber(*json::getObject(*sent, "v1"), "av").value_or(-1);
  // The thumb stands on a pixel position, so the level may miss 60 by a fraction; anything nearer
  // than 1 is accepted.
  QVERIFY2(std::fabs(av - 60) < 1, qPrintable(rig.ops().first()));
}

// The value is 24.0 in all rows, and lowText is the text of the lower bound. Bounds are written
// with one decimal, while the decimals of the value depend on the unit and the step.
void TstEquipControls::sliderUnits_data() {
  QTest::addColumn<QString>("unit");
  QTest::addColumn<QString>("usage");
  QTest::addColumn<double>("step");
  QTest::addColumn<double>("min");
  QTest::addColumn<double>("max");
  QTest::addColumn<QString>("lowText");
  QTest::addColumn<QString>("subtitle");
  QTest::newRow("sp °C") << "C"
                         << "sp" << 0.5 << 16.0 << 32.0 << QString("16.0°C") << QString("24.0°C");
  // 16 °C is 60.8 °F and shows as 61.0, and 24 °C is 75.2 °F and shows as 75: both are rounded to
  // whole degrees.
  QTest::newRow("sp °F") << "F"
                         << "sp" << 0.5 << 16.0 << 32.0 << QString("61.0°F") << QString("75°F");
  // A lower bound below zero: -10*1.8+32 is exactly 14.0.
  QTest::newRow("sp °F formula") << "F"
                                 << "sp" << 0.5 << -10.0 << 65.0 << QString("14.0°F") << QString("75°F");
  QTest::newRow("percent step 1") << "C"
                                  << "" << 1.0 << 0.0 << 100.0 << QString("0.0%") << QString("24%");
  // A step of 0.05 gives two decimals, so 24 reads "24.00%".
  QTest::newRow("percent step 0.05") << "C"
                                     << "" << 0.05 << 0.0 << 100.0 << QString("0.0%") << QString("24.00%");
  // A finer step doesn't mean more decimals: with 0.001 the value has one, "24.0%".
  QTest::newRow("percent step 0.001") << "C"
                                      << "" << 0.001 << 0.0 << 100.0 << QString("0.0%") << QString("24.0%");
}

void TstEquipControls::sliderUnits() {
  QFETCH(QString, unit);
  QFETCH(QString, usage);
  QFETCH(double, step);
  QFETCH(double, min);
  QFETCH(double, max);
  QFETCH(QString, lowText);
  QFETCH(QString, subtitle);
  // Switched and waited for before the slider is made, so that it is built in the right unit;
  // cleanup switches it back.
  test::await(rsys().setTempUnit(unit));
  Observable<double> value{24.0};
  const QString unitKey = usage == "sp" ? "DEG" : "%";
  ValueSlider slider(value, unitKey, min, max, {.stepSize = step, .usage = usage});
  // The slider isn't shown in this test, so its contents have to be built by an explicit call.
  slider.ensureBuilt();
  QCOMPARE(SliderUnits::boundText(slider.min(), unitKey), lowText);
  // The subtitle function needs a reference that can be told about changes. The text is read just
  // once here, so the callback does nothing.
  StateRef ref(&slider, [] {});
  QCOMPARE(slider.getSubtitleOutput(ref), subtitle);
  // In Fahrenheit the 0.5 given above is replaced by a whole degree.
  if (unit == "F") QCOMPARE(slider.stepSize(), 1.0);
}

void TstEquipControls::rangeSliderNeverWritesEqualEnds() {
  // The range starts outside the bounds of 16 and 32 at both ends, to show what the slider makes
  // of such a value.
  Observable<RangeValueSlider::Pair> range{{10.0, 40.0}};
  RangeValueSlider slider(range, 16, 32);
  slider.resize(400, 80);
  slider.show();
  slider.ensureBuilt();
  settle();
  RangeSlider* c = slider.control();
  QCOMPARE(c->values(), (std::vector<double>{16, 32}));  // shown within the bounds
  // Fitting the thumbs into the bounds is for display only; the stored range stays 10 to 40 until
  // somebody drags.
  QCOMPARE(range.value(), (RangeValueSlider::Pair{10.0, 40.0}));
  dragThumb(c, 0, c->xOf(32));  // onto the upper thumb: it stops one step before it
  QCOMPARE(c->values(), (std::vector<double>{31, 32}));
  // The first drag writes both ends as shown, so the upper one changes from 40 to 32 although only
  // the lower thumb was moved.
  QCOMPARE(range.value(), (RangeValueSlider::Pair{31.0, 32.0}));
  dragThumb(c, 0, c->xOf(20));
  QCOMPARE(range.value(), (RangeValueSlider::Pair{20.0, 32.0}));
  // Set from outside and not by a drag: the subtitle has to follow the stored range as well.
  range.set({18.0, 30.0});
  StateRef ref(&slider, [] {});
  QCOMPARE(slider.getSubtitleOutput(ref), QString("18°C - 30°C"));
  // A tooltip for "5" is 40 wide; pushed against the left bound its box starts there.
  const auto box = SliderTooltipShape::layout({8, 16}, 12, -10, 300);
  QCOMPARE(box.box.width(), 40.0);
  QCOMPARE(box.box.left(), -10.0);
}

// Two things are checked under a burst of pushes: repaints are gathered so that there are fewer of
// them than pushes, and the tiles are painted by the list and are not widgets of their own.
void TstEquipControls::deviceListRepaintsOnlyPushedTiles() {
  test::EquipRig rig(controlsLoopback(11), macOf(11));
  QVERIFY(rig.loggedIn);
  auto root = test::shownRoot({1000, 700});
  auto* screen = new DeviceScreen(rsys().current(), rig.conn->model().pointIdList());
  root->setScreen(screen);
  settle();
  QCOMPARE(screen->tileIds(), (QStringList{"a1", "u1", "l1", "v1", "r1", "t1"}));
  TileListModel* model = screen->list()->tileModel();
  // Showing the list has already signalled repaints, so the test counts from here.
  const int before = model->repaintsSignalled();
  const int widgets = QApplication::allWidgets().size();
  // The temperature alternates so that each push is a real change. The last index, 49, is odd, so
  // the point ends at 26.0.
  for (int i = 0; i < 50; ++i) rig.push(i % 2 ? R"({"a1":{"temp":26.0}})" : R"({"a1":{"temp":25.0}})");
  QTRY_COMPARE(json::getNumber(*rig.conn->model().getPointStatusProvider("a1")->state(), "temp").value_or(0), 26.0);
  // The repaint is signalled at the next frame, however late a loaded machine makes it.
  QTRY_VERIFY(model->repaintsSignalled() > before);
  const int repaints = model->repaintsSignalled() - before;
  QVERIFY2(repaints < 50, qPrintable(QString::number(repaints)));  // coalesced per frame
  QCOMPARE(QApplication::allWidgets().size(), widgets);            // no tile widgets made
  auto* source = static_cast<PointTileSource*>(screen->list()->source());
  // Row 0 is "a1", the first of the ids above, and its last chip is the room temperature.
  QCOMPARE(source->look(0).monitoring.back().value, QString("26.0"));
}

// A tile follows its point while it is in sight or near it: a list scrolled through keeps
// no connection to the tiles it left far behind, and a tile that comes back into sight
// shows what its point holds then.
void TstEquipControls::deviceListFollowsTheTilesInSight() {
  test::Connection c;
  bj::object points;
  // With 3000 points the list is far longer than the window, so the two ends can't be in sight
  // together.
  for (int i = 0; i < 3000; ++i)
    points[json::toStd(QStringLiteral("p%1").arg(i))] =
        bj::object{{"name", "Room"}, {"type", "Ac"}, {"stat", "off"}, {"temp", 20.0}};
  c.ctrl.createPointList(points);
  // The model is built in the background, and the list of ids below must be taken only when it is
  // complete.
  QTRY_VERIFY(!c.ctrl.model().isBuilding());
  auto root = test::shownRoot({1000, 700});
  auto* screen = new DeviceScreen(&c.ctrl, c.ctrl.model().pointIdList());
  root->setScreen(screen);
  settle();
  TileListView* list = screen->list();
  QVERIFY(list);
  QSignalSpy changed(list->source(), &TileSource::rowChanged);
  c.push(R"({"p0":{"temp":21.0}})");
  // Checked without retrying, since this connection has no network and takes a push in at once.
  QCOMPARE(changed.count(), 1);

  QScrollBar* bar = list->verticalScrollBar();
  bar->setValue(bar->maximum());
  // repaint() paints immediately where update() would wait for the event loop, so the list is
  // drawn at its new place before the next push.
  list->viewport()->repaint();
  changed.clear();
  c.push(R"({"p0":{"temp":22.0}})");
  // "p0" is now thousands of rows away, and its change must not be signalled.
  QCOMPARE(changed.count(), 0);
  c.push(R"({"p2999":{"temp":22.0}})");
  QCOMPARE(changed.count(), 1);

  bar->setValue(bar->minimum());
  list->viewport()->repaint();
  auto* source = static_cast<PointTileSource*>(list->source());
  // 22.0 was pushed while the tile was out of sight, so the look must have been read afresh from
  // the point on the way back.
  QCOMPARE(source->look(0).monitoring.back().value, QString("22.0"));
  c.push(R"({"p0":{"temp":23.0}})");
  // The spy was last cleared before "p2999" changed: that is one signal and "p0" is the second.
  // Scrolling back added none.
  QCOMPARE(changed.count(), 2);
}

void TstEquipControls::lostCommunicationGreysTheTile() {
  test::EquipRig rig(controlsLoopback(12), macOf(12));
  QVERIFY(rig.loggedIn);
  auto root = test::shownRoot({700, 700});
  auto* tile = new DeviceTile(rsys().current(), "a1");
  root->setScreen(tile);
  settle();
  QVERIFY(tile->look().tappable);
  // The unit starts out stopped, so its icon is black, and the grey below can only come from the
  // push.
  QCOMPARE(tile->look().iconColor, ZelmoColors::fontBlack);
  // The same push switches the unit on, to show that a lost link wins over the active colour.
  rig.push(R"({"a1":{"comm_stat":false,"stat":"on"}})");
  QTRY_COMPARE(tile->look().iconColor, ZelmoColors::inactive);
  QCOMPARE(tile->look().nameColor, ZelmoColors::inactive);
  // Values from before the link was lost are not shown any more, as they may no longer be true.
  QVERIFY(tile->look().monitoring.empty());
  QVERIFY(!tile->look().tappable);
  clickWithoutSettling(tile);
  settle();
  QVERIFY(!root->findChild<DeviceOperationPage*>());  // a tap does nothing
}

void TstEquipControls::gaugeFollowsTheActualMode() {
  test::EquipRig rig(controlsLoopback(21), macOf(21));
  QVERIFY(rig.loggedIn);
  auto root = test::shownRoot({1000, 700});
  // Opened in cooling, the unit then heats: the gauge shows and sends the heating set point.
  auto* page = openOperationPage(root.get(), "a1");
  auto* panel = page->findChild<SetpointPanel*>();
  QVERIFY(panel);
  // Both the mode set and the one in effect change, as they do when a real change of mode is
  // complete.
  rig.push(R"({"a1":{"mode":"H","actual_mode":"H"}})");
  // Retried, since the open page has to take the push in; the same panel is kept and changes over.
  QTRY_VERIFY(panel->gauge().mode == equip::GaugeMode::Heat);
  QTRY_COMPARE(panel->shownSetpoint(), 20.0);
  clickWithoutSettling(panel->plusButton());
  QVERIFY(rig.ctrl.waitForReceived("op"));
  QVERIFY(rig.opsDelivered());
  // From 20.0 one step up gives 20.5, and it has to go out as "hsp"; sending "csp" would change
  // the cooling set point of a heating unit.
  QCOMPARE(rig.ops(), QStringList{R"({"a1":{"hsp":20.5}})"});
  // The first page is closed so that the second one is opened afresh in dry mode and finds no set
  // point.
  Route::of(page)->close();
  settle();
  // Opened in dry mode (no set point), the unit then cools: the gauge takes the cooling one.
  rig.ctrl.clearReceived();
  rig.push(R"({"a1":{"mode":"D","actual_mode":"D"}})");
  // The page must be opened when the model already holds dry mode; otherwise it would open in
  // heating with a gauge.
  QTRY_COMPARE(json::stringOr(*rig.conn->model().pointData("a1"), "actual_mode"), QString("D"));
  page = openOperationPage(root.get(), "a1");
  // It doesn't matter whether the panel was left out or only hidden, so both are accepted.
  QVERIFY(!page->findChild<SetpointPanel*>() || !page->findChild<SetpointPanel*>()->isVisible());
  rig.push(R"({"a1":{"mode":"C","actual_mode":"C"}})");
  QTRY_VERIFY(page->findChild<SetpointPanel*>() && page->findChild<SetpointPanel*>()->isVisible());
  // Looked up again, because the earlier pointer belongs to the page that was closed.
  panel = page->findChild<SetpointPanel*>();
  QTRY_COMPARE(panel->shownSetpoint(), 24.0);
  QVERIFY(panel->plusButton()->isVisible());
  clickWithoutSettling(panel->plusButton());
  QVERIFY(rig.ctrl.waitForReceived("op"));
  QVERIFY(rig.opsDelivered());
  // The list was cleared before the second part, so the heating request from above doesn't appear
  // in it.
  QCOMPARE(rig.ops(), QStringList{R"({"a1":{"csp":24.5}})"});
}

// In fan mode the gauge goes, the room temperature stays: under the icon, read as a label,
// following the room; back in cooling the gauge shows it again.
void TstEquipControls::fanModeShowsTheRoomTemperature() {
  test::EquipRig rig(controlsLoopback(22), macOf(22));
  QVERIFY(rig.loggedIn);
  auto root = test::shownRoot({1000, 700});
  rig.push(R"({"a1":{"mode":"F","actual_mode":"F","temp":23.5}})");
  // Waits for fan mode in the model, so that the page opens without a gauge and doesn't pass
  // through another mode first.
  QTRY_COMPARE(json::stringOr(*rig.conn->model().pointData("a1"), "actual_mode"), QString("F"));
  auto* page = openOperationPage(root.get(), "a1");
  QVERIFY(!page->findChild<SetpointPanel*>() || !page->findChild<SetpointPanel*>()->isVisible());
  const QString rt = rsys().getWord("rt") + ": ";
  // Returns the name of the one label that begins with the room temperature word. With none or
  // several it returns their number instead, so a failure shows how many there were.
  const auto said = [&]() -> QString {
    const QList<QAccessibleInterface*> found = test::findAccessible(root.get(), [&](QAccessibleInterface* i) {
      return i->role() == QAccessible::StaticText && i->text(QAccessible::Name).startsWith(rt);
    });
    return found.size() == 1 ? found.first()->text(QAccessible::Name) : QString::number(found.size());
  };
  QTRY_COMPARE(said(), rt + "23.5" + rsys().getWord("DEG"));
  rig.push(R"({"a1":{"temp":24}})");
  // The controller sends 24 as a whole number, and the label still shows one decimal.
  QTRY_COMPARE(said(), rt + "24.0" + rsys().getWord("DEG"));
  rig.push(R"({"a1":{"mode":"C","actual_mode":"C"}})");
  QTRY_VERIFY(page->findChild<SetpointPanel*>() && page->findChild<SetpointPanel*>()->isVisible());
  // "0" is the count of matching labels: the one under the icon is gone once the gauge shows the
  // temperature, so it isn't read out twice.
  QTRY_COMPARE(said(), QStringLiteral("0"));
}

void TstEquipControls::deviceTileChips_data() {
  // Only the index travels through the row; the case itself is read from the table again in the
  // test.
  QTest::addColumn<int>("row");
  const auto& cases = tileCases();
  for (size_t i = 0; i < cases.size(); ++i) QTest::newRow(cases[i].name) << int(i);
}

// What a point's tile shows for its information and status as the controller sends them.
void TstEquipControls::deviceTileChips() {
  QFETCH(int, row);
  const TileCase& c = tileCases()[size_t(row)];
  test::EquipRig& rig = chipRig();
  QVERIFY(rig.loggedIn);
  const QString id = QStringLiteral("p%1").arg(row);
  if (c.push) {
    const auto pushed = json::parseObject(c.push).value();
    // Retries until the point holds each pushed key with the pushed value. A key such as "mstat"
    // may be absent before the push arrives, so a missing member counts as not there yet.
    QTRY_VERIFY(std::all_of(pushed.begin(), pushed.end(), [&](const auto& kv) {
      const bj::value* held = json::member(*rig.conn->model().getPointStatusProvider(id)->state(), kv.key());
      return held && *held == kv.value();
    }));
  }
  if (c.fahrenheit) test::await(rsys().setTempUnit("F"));
  // The tile is neither shown nor given a parent; its look is ready once it is constructed.
  DeviceTile tile(rsys().current(), id);
  // Needed because several rows expect no chips at all, which a tile that found no point might
  // also give.
  QVERIFY(!tile.look().empty);
  // The battery rows pin the limits from both sides: 91 has the icon for 100 but 90 the one for
  // 80, and the next changes lie between 71 and 70, 41 and 40, and 21 and 20. From 20 down the
  // figure is red.
  QCOMPARE(chipsText(tile.look().monitoring), QString(c.monitoring));
  // Only the entries that are true give a warning: of E1, E2 and U4 the false E2 is left out, and
  // errors come before alerts.
  QCOMPARE(chipsText(tile.look().warnings), QString(c.warnings));
  QCOMPARE(colourName(tile.look().iconColor) + "," + colourName(tile.look().nameColor), QString(c.colours));
}

void TstEquipControls::groupTileChips_data() {
  QTest::addColumn<int>("row");
  const auto& cases = groupCases();
  for (size_t i = 0; i < cases.size(); ++i) QTest::newRow(cases[i].name) << int(i);
}

// A group's tile sums up its members and shows its temperature and value targets.
void TstEquipControls::groupTileChips() {
  QFETCH(int, row);
  const GroupCase& c = groupCases()[size_t(row)];
  test::EquipRig& rig = chipRig();
  QVERIFY(rig.loggedIn);
  const QString id = QStringLiteral("gc%1").arg(row);
  // The source holds this one group, so its tile is row 0.
  GroupTileSource source(rig.conn.get(), {id});
  const GroupTileLook& look = source.look(0);
  QVERIFY(!look.empty);
  QCOMPARE(chipsText(look.chips), QString(c.chips));
  // The name is checked as shown, which differs from the one sent when it is a word key: "general"
  // becomes "General".
  QCOMPARE(look.name + "," + colourName(look.iconColor), QString(c.look));
  // Two rows expect false: the group whose members have all lost their link, and the one that only
  // holds a measured value. One member that can be reached and switched is enough for true.
  QCOMPARE(GroupTileLooks::operable(rig.conn.get(), rig.conn->model().groupData(id)), c.operable);
}

// A group tile says how many of its members that switch are on, and follows their pushes; a
// member whose link is down counts for neither side.
void TstEquipControls::groupTileCountsMembersOn() {
  test::EquipRig& rig = chipRig();
  QVERIFY(rig.loggedIn);
  // Finds the group id by the name of its case, so the tests below keep working when rows are
  // added or moved. An unknown name gives an empty id.
  const auto row = [](const char* name) {
    const auto& cases = groupCases();
    for (size_t i = 0; i < cases.size(); ++i)
      if (QLatin1String(cases[i].name) == QLatin1String(name)) return QStringLiteral("gc%1").arg(i);
    return QString();
  };
  const QString w = rsys().getWord("group_members_on");
  GroupTileSource error(rig.conn.get(), {row("member error")});
  // "ge1" is on and "ge2" is off, so the text says 1 of 2; the error of "ge1" doesn't take it out
  // of the count.
  QCOMPARE(error.look(0).running, w.arg(1).arg(2));
  QVERIFY(error.accessibleText(0).contains(w.arg(1).arg(2)));
  GroupTileSource lost(rig.conn.get(), {row("one member lost")});
  // "gl1" has lost its link and "gl2" is off, which leaves 0 of 1 and not 0 of 2.
  QCOMPARE(lost.look(0).running, w.arg(0).arg(1));
  // Points that do not switch: nothing to count.
  GroupTileSource sensors(rig.conn.get(), {row("monitored points only")});
  QCOMPARE(sensors.look(0).running, QString());
  // A member switched on: the tile counts it, though the group as a whole was on already.
  QSignalSpy changed(&error, &TileSource::rowChanged);
  rig.push(R"({"ge2":{"stat":"on"}})");
  QTRY_VERIFY(!changed.isEmpty());
  QCOMPARE(error.look(0).running, w.arg(2).arg(2));
  // The rig is shared with the tile tables, so the member is switched off again, and the line
  // below waits until that has arrived.
  rig.push(R"({"ge2":{"stat":"off"}})");
  QTRY_COMPARE(error.look(0).running, w.arg(1).arg(2));
}

ZELMO_TEST_MAIN(TstEquipControls)

}  // namespace tst_equip_controls

#include "tst_equip_controls.moc"
