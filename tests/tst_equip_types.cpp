// Point types, option lists, wire forms, the device page's controls, the set-point gauge's
// steps and bounds in both display units, the group page's tables and the connection-owned
// debounce of the operation controls.
#include "support/test_main.h"
#include <QCoreApplication>
#include <QSignalSpy>
#include <QTest>

#include "ZelmoLib/connection/zelmo_controller.h"
#include "ZelmoLib/equipment/pending_sends.h"
#include "ZelmoLib/equipment/point_types.h"
#include "ZelmoPage/global_access.h"
#include "ZelmoLib/json_util.h"
#include "ZelmoLib/status/point_status.h"
#include "ZelmoWidget/equipment/followed_rows.h"
#include "support/test_support.h"

namespace tst_equip_types {

using namespace zelmo;
using namespace zelmo::equip;
namespace bj = boost::json;

}  // namespace tst_equip_types
// This macro specialises a Qt template in the global namespace, so it cannot be expanded inside
// tst_equip_types. That is why the namespace is closed above it and opened again below.
Q_DECLARE_METATYPE(boost::json::object)
namespace tst_equip_types {

namespace {
// Unwraps the parse result without checking it, so the text has to be a valid JSON object, not a
// bare value or an array. Callers pass info.toUtf8() directly: the temporary byte array lives
// until the end of the full expression, and the returned object is a value of its own.
bj::object obj(const char* text) { return json::parseObject(text).value(); }

// Flattens a control list into one space-separated string, so a single QCOMPARE checks which
// controls are there and in what order. The switch has no default: an enumerator without a case
// adds no word, and a row using it would compare as if the control were absent.
QString controlNames(const std::vector<ControlSpec>& specs) {
  QStringList out;
  for (const ControlSpec& s : specs) {
    switch (s.control) {
      case Control::SetpointOrIcon:
        out << "gauge";
        break;
      case Control::Icon:
        out << "icon";
        break;
      case Control::Stat:
        out << "stat";
        break;
      case Control::Lock:
        out << "lock";
        break;
      case Control::Option:
        // An option row goes by its bare attribute, so "mode fanstep flap" tells three Option
        // controls apart. Sliders carry a prefix, which keeps "slider:av" distinct from an option
        // on the same attribute.
        out << s.attr;
        break;
      case Control::Slider:
        out << "slider:" + s.attr;
        break;
      case Control::OffTimer:
        out << "timer";
        break;
      case Control::FilterReset:
        out << "filter";
        break;
      case Control::Shutter:
        out << "shutter";
        break;
      case Control::Rgbw:
        out << "rgbw";
        break;
      case Control::Defrost:
        out << "defrost";
        break;
    }
  }
  // An empty list joins to an empty string, which is what the monitored and unknown type rows
  // expect.
  return out.join(' ');
}
}  // namespace

// Qt Test runs the private slots in declaration order and calls a slot once per row of the _data
// slot with the same name. The tests share the global rsys(), chiefly its temperature unit and
// current connection, so a test that changes either has to leave it as the next one expects.
// Because Q_OBJECT stands in a .cpp, the generated .moc has to be included at the end.
class TstEquipTypes : public QObject {
  Q_OBJECT
 private Q_SLOTS:
  void initTestCase();
  void cleanup();
  void operable_data();
  void operable();
  void options_data();
  void options();
  void wireForms();
  void valueAndKeyText_data();
  void valueAndKeyText();
  void deviceControls_data();
  void deviceControls();
  void refrigerationDrawnFromACopy();
  void setpointTarget_data();
  void setpointTarget();
  void panelOrIcon_data();
  void panelOrIcon();
  void gaugeBounds_data();
  void gaugeBounds();
  void steps_data();
  void steps();
  void fahrenheitSteps();
  void arc();
  void groupTables();
  void debounceKeepsLastValuePerKey();
  void debounceDroppedForReplacedConnection();
  void followedRowsLetGoOnlyOfTheirOwnConnections();

 private:
  // Held as a member so the temporary directory lasts for the whole run; QTemporaryDir by default
  // deletes its directory when destroyed.
  std::unique_ptr<QTemporaryDir> m_env;
};

// Runs once before the tests. The environment is isolated first so that the load already takes
// place inside it; with the two swapped, the load would run against the environment of whoever
// starts the test.
void TstEquipTypes::initTestCase() {
  m_env = test::isolateEnvironment("equip-types");
  QVERIFY(test::await(rsys().load()));
}

// Runs after each test function and each data row, also when a failed check returned early.
// fahrenheitSteps relies on it: without this reset, its "F" would carry over into later tests that
// expect half-degree steps.
void TstEquipTypes::cleanup() { test::await(rsys().setTempUnit("C")); }

// The admin right changes the outcome only for Refrige, which needs both admin and a true op_cap.
// Ac and Chiller are operable without admin, while monitored and unknown types stay inoperable
// even with it.
void TstEquipTypes::operable_data() {
  QTest::addColumn<QString>("type");
  QTest::addColumn<QString>("info");
  QTest::addColumn<bool>("admin");
  QTest::addColumn<bool>("operable");
  QTest::newRow("Ac") << "Ac"
                      << "{}" << false << true;
  QTest::newRow("Chiller") << "Chiller"
                           << "{}" << false << true;
  QTest::newRow("Refrige admin op_cap") << "Refrige"
                                        << R"({"op_cap":true})" << true << true;
  QTest::newRow("Refrige user op_cap") << "Refrige"
                                       << R"({"op_cap":true})" << false << false;
  QTest::newRow("Refrige admin no op_cap") << "Refrige"
                                           << R"({"op_cap":false})" << true << false;
  QTest::newRow("Value monitored") << "Value"
                                   << "{}" << true << false;
  QTest::newRow("Status monitored") << "Status"
                                    << "{}" << true << false;
  QTest::newRow("unknown type") << "Toaster"
                                << "{}" << true << false;
}

void TstEquipTypes::operable() {
  QFETCH(QString, type);
  QFETCH(QString, info);
  QFETCH(bool, admin);
  QFETCH(bool, operable);
  QCOMPARE(isOperable(type, obj(info.toUtf8()), admin), operable);
}

void TstEquipTypes::options_data() {
  QTest::addColumn<QString>("attr");
  QTest::addColumn<QString>("type");
  QTest::addColumn<QString>("info");
  QTest::addColumn<bool>("modeOp");
  QTest::addColumn<QStringList>("options");
  // With "S":3 the list is L, M, H, and Ac and Dehumi get A after it while Apu does not. A true
  // "Q" adds Q at the end, "S":2 leaves out M, and an unlisted count such as 4 gives an empty list
  // rather than a guess.
  QTest::newRow("fan 3 Ac") << "fanstep"
                            << "Ac"
                            << R"({"fanstep_cap":{"S":3}})" << true << QStringList{"L", "M", "H", "A"};
  QTest::newRow("fan 3 Dehumi") << "fanstep"
                                << "Dehumi"
                                << R"({"fanstep_cap":{"S":3}})" << true << QStringList{"L", "M", "H", "A"};
  QTest::newRow("fan 3 Apu") << "fanstep"
                             << "Apu"
                             << R"({"fanstep_cap":{"S":3}})" << true << QStringList{"L", "M", "H"};
  QTest::newRow("fan 3 quiet") << "fanstep"
                               << "Ac"
                               << R"({"fanstep_cap":{"S":3,"Q":true}})" << true << QStringList{"L", "M", "H", "A", "Q"};
  QTest::newRow("fan 2") << "fanstep"
                         << "Ac"
                         << R"({"fanstep_cap":{"S":2}})" << true << QStringList{"L", "H", "A"};
  QTest::newRow("fan 4: no kind") << "fanstep"
                                  << "Ac"
                                  << R"({"fanstep_cap":{"S":4}})" << true << QStringList{};
  QTest::newRow("fan without cap") << "fanstep"
                                   << "Ac"
                                   << "{}" << true << QStringList{};
  // "D" counts the positions: 5 gives "0" to "4", with S and A appended when their flags are true.
  // A count of 1 gives the single entry N instead of "0", and 0 gives no list.
  QTest::newRow("flap D5 S") << "flap"
                             << "Ac"
                             << R"({"flap_cap":{"D":5,"S":true}})" << true << QStringList{"0", "1", "2", "3", "4", "S"};
  QTest::newRow("flap D1 S A") << "flap"
                               << "Ac"
                               << R"({"flap_cap":{"D":1,"S":true,"A":true}})" << true << QStringList{"N", "S", "A"};
  QTest::newRow("flap D0") << "flap"
                           << "Ac"
                           << R"({"flap_cap":{"D":0}})" << true << QStringList{};
  // Both caps are present so that a mix-up shows: reading flap_cap here would give "0" to "4"
  // instead of N and A.
  QTest::newRow("flap2 own cap") << "flap2"
                                 << "Ac"
                                 << R"({"flap_cap":{"D":5},"flap2_cap":{"D":1,"A":true}})" << true
                                 << QStringList{"N", "A"};
  // The options follow the key order of the JSON object, so H comes before C. A key set to false
  // is left out.
  QTest::newRow("mode in cap order") << "mode"
                                     << "Ac"
                                     << R"({"mode_cap":{"H":true,"C":true,"D":false}})" << true
                                     << QStringList{"H", "C"};
  QTest::newRow("mode key without icon") << "mode"
                                         << "Ac"
                                         << R"({"mode_cap":{"X":true,"C":true}})" << true << QStringList{"C"};
  // Only a JSON true enables an option. The number 1 does not count, so C is dropped and H stays.
  QTest::newRow("mode not a boolean") << "mode"
                                      << "Ac"
                                      << R"({"mode_cap":{"C":1,"H":true}})" << true << QStringList{"H"};
  // Without the mode right, mode and vmode give an empty list although the cap offers options. The
  // vamount and freshup rows below keep their lists without that right.
  QTest::newRow("mode forbidden") << "mode"
                                  << "Ac"
                                  << R"({"mode_cap":{"C":true}})" << false << QStringList{};
  QTest::newRow("vmode forbidden") << "vmode"
                                   << "Hrv"
                                   << R"({"vmode_cap":{"A":true}})" << false << QStringList{};
  QTest::newRow("apu_mode") << "apu_mode"
                            << "Apu"
                            << R"({"apu_mode_cap":{"MA":true,"AA":true,"ECO":false}})" << true
                            << QStringList{"MA", "AA"};
  QTest::newRow("vamount without right") << "vamount"
                                         << "Hrv"
                                         << R"({"vamount_cap":{"L":true,"H":true}})" << false << QStringList{"L", "H"};
  // This list is fixed and needs no cap, so an empty info object is enough.
  QTest::newRow("freshup fixed") << "freshup"
                                 << "Hrv"
                                 << "{}" << false << QStringList{"off", "on"};
  // An array where an object is expected is treated like a cap with no options; it must not throw.
  QTest::newRow("cap not a map") << "mode"
                                 << "Ac"
                                 << R"({"mode_cap":[1,2]})" << true << QStringList{};
  QTest::newRow("no list for stat") << "stat"
                                    << "Ac"
                                    << "{}" << true << QStringList{};
}

void TstEquipTypes::options() {
  QFETCH(QString, attr);
  QFETCH(QString, type);
  QFETCH(QString, info);
  QFETCH(bool, modeOp);
  QFETCH(QStringList, options);
  // Comparing string lists checks the order as well as the members, and the order is part of what
  // the rows fix.
  QCOMPARE(optionList(attr, obj(info.toUtf8()), type, modeOp), options);
}

// Checks the JSON text that would be sent, so the type of a value shows: a number is written as 3,
// a string as "3" in quotes. A flap position made of digits goes out as a number and a letter as a
// string, while for mode even "3" stays a string.
void TstEquipTypes::wireForms() {
  QCOMPARE(json::write(optionWireValue("flap", "3")), std::string("3"));
  QCOMPARE(json::write(optionWireValue("flap2", "0")), std::string("0"));
  QCOMPARE(json::write(optionWireValue("flap", "A")), std::string(R"("A")"));
  QCOMPARE(json::write(optionWireValue("mode", "3")), std::string(R"("3")"));
  // The off timer is answered in the form the point itself reports: a boolean false gets true, the
  // string "off" gets "on". The result is optional, and dereferencing it is valid here because
  // both forms are known.
  QCOMPARE(json::write(*offTimerWire(obj(R"({"off_timer":false})"), true)), std::string("true"));
  QCOMPARE(json::write(*offTimerWire(obj(R"({"off_timer":"off"})"), true)), std::string(R"("on")"));
  // A number or a missing off_timer gives no form to copy, so there is no value to send.
  QVERIFY(!offTimerWire(obj(R"({"off_timer":3})"), true));
  QVERIFY(!offTimerWire(obj("{}"), true));
  // As a string, anything but "off" counts as started, even an unknown word. As another type, only
  // a boolean true does; the number 1 does not.
  QVERIFY(offTimerStart(obj(R"({"off_timer":"on"})")));
  QVERIFY(offTimerStart(obj(R"({"off_timer":"whatever"})")));
  QVERIFY(!offTimerStart(obj(R"({"off_timer":"off"})")));
  QVERIFY(offTimerStart(obj(R"({"off_timer":true})")));
  QVERIFY(!offTimerStart(obj(R"({"off_timer":1})")));
  QCOMPARE(optionIcon("freshup", "on", {}), std::optional<QString>("assets/icons/freshup_selected.svg"));
  // The icon for a fan step depends on the capability as well as the option: M has one with "S":3
  // and none when fanstep_cap is missing. The freshup icon above is found without any info.
  QVERIFY(optionIcon("fanstep", "M", obj(R"({"fanstep_cap":{"S":3}})")));
  QVERIFY(!optionIcon("fanstep", "M", obj("{}")));
}

// A real is shown with its fraction; as an option or table key a whole real is bare.
void TstEquipTypes::valueAndKeyText_data() {
  QTest::addColumn<QString>("json");
  QTest::addColumn<QString>("shown");
  QTest::addColumn<QString>("key");
  QTest::newRow("integer") << "2"
                           << "2"
                           << "2";
  QTest::newRow("whole real") << "2.0"
                              << "2.0"
                              << "2";
  // A large reading has to come out in plain digits, with no exponent and no digit grouping.
  QTest::newRow("meter reading") << "18347.0"
                                 << "18347.0"
                                 << "18347";
  QTest::newRow("fraction") << "2.5"
                            << "2.5"
                            << "2.5";
  QTest::newRow("negative whole real") << "-20.0"
                                       << "-20.0"
                                       << "-20";
  QTest::newRow("text") << R"("C")"
                        << "C"
                        << "C";
  QTest::newRow("boolean") << "true"
                           << "true"
                           << "true";
  // JSON null gives empty text both ways, not the word "null".
  QTest::newRow("null") << "null"
                        << ""
                        << "";
}

void TstEquipTypes::valueAndKeyText() {
  QFETCH(QString, json);
  QFETCH(QString, shown);
  QFETCH(QString, key);
  // The bare value is wrapped as member "v" because obj() only takes an object. For the text row
  // this builds {"v":"C"}.
  const bj::object info = obj(("{\"v\":" + json + "}").toStdString().c_str());
  QCOMPARE(valueText(json::member(info, "v")), shown);
  QCOMPARE(keyText(json::member(info, "v")), key);
  // A null pointer is accepted and shown as empty text, so a lookup result needs no check before
  // it is passed in.
  QCOMPARE(valueText(nullptr), QString());
}

void TstEquipTypes::deviceControls_data() {
  QTest::addColumn<QString>("type");
  QTest::addColumn<QString>("info");
  QTest::addColumn<bool>("admin");
  QTest::addColumn<bool>("modeOp");
  QTest::addColumn<bool>("spOp");
  QTest::addColumn<QString>("controls");
  // Shared by the next two rows so that only the rights differ. Dropping modeOp removes mode, and
  // dropping admin removes the timer, while fanstep and flap stay.
  const char* ac = R"({"mode_cap":{"C":true,"H":true},"fanstep_cap":{"S":3},"flap_cap":{"D":5},"off_timer":"off"})";
  QTest::newRow("Ac admin") << "Ac" << ac << true << true << true << "gauge stat mode fanstep flap timer";
  QTest::newRow("Ac user no mode right") << "Ac" << ac << false << false << true << "gauge stat fanstep flap";
  // With "ir" true the timer is missing even for an admin. The filter reset appears because filter
  // is "on", and no option rows appear because the info has no caps.
  QTest::newRow("Ac ir: no timer for admin")
      << "Ac"
      << R"({"ir":true,"filter":"on"})" << true << true << true << "gauge stat filter";
  // A Chiller offers the timer without the admin right, unlike the Ac row for a plain user above.
  QTest::newRow("Chiller user has timer") << "Chiller"
                                          << "{}" << false << true << true << "gauge stat timer";
  QTest::newRow("Refrige") << "Refrige"
                           << "{}" << true << true << true << "gauge stat defrost";
  QTest::newRow("Switch user") << "Switch"
                               << "{}" << false << true << true << "icon stat";
  QTest::newRow("Level") << "Level"
                         << "{}" << true << true << true << "icon slider:av";
  QTest::newRow("LevelSw admin") << "LevelSw"
                                 << "{}" << true << true << true << "icon stat slider:av timer";
  QTest::newRow("Rgbw") << "Rgbw"
                        << "{}" << true << true << true << "icon stat rgbw timer";
  QTest::newRow("Shutter") << "Shutter"
                           << "{}" << false << true << true << "icon shutter";
  QTest::newRow("Lock") << "Lock"
                        << "{}" << false << true << true << "icon lock";
  // The humidity slider depends on the set-point right: it is missing here with spOp false and
  // present in the next row with spOp true. The timer goes the other way, following admin.
  QTest::newRow("Dehumi without sp right")
      << "Dehumi"
      << R"({"fanstep_cap":{"S":2}})" << true << true << false << "icon stat fanstep timer";
  QTest::newRow("Dehumi") << "Dehumi"
                          << "{}" << false << true << true << "icon stat slider:hum_sp";
  QTest::newRow("Hrv") << "Hrv"
                       << R"({"vmode_cap":{"A":true},"vamount_cap":{"L":true}})" << false << true << true
                       << "icon stat vmode vamount freshup";
  QTest::newRow("Apu manual") << "Apu"
                              << R"({"apu_mode":"MA","apu_mode_cap":{"MA":true},"fanstep_cap":{"S":3}})" << true << true
                              << true << "icon stat apu_mode fanstep timer";
  // fanstep_cap is the same as in the manual row, yet the fan steps are gone because apu_mode is
  // "AA". A missing admin right would not explain it, since a plain Ac user keeps fanstep.
  QTest::newRow("Apu automatic") << "Apu"
                                 << R"({"apu_mode":"AA","apu_mode_cap":{"MA":true},"fanstep_cap":{"S":3}})" << false
                                 << true << true << "icon stat apu_mode";
  QTest::newRow("monitored") << "Value"
                             << "{}" << true << true << true << "";
  QTest::newRow("unknown") << "Toaster"
                           << "{}" << true << true << true << "";
}

void TstEquipTypes::deviceControls() {
  QFETCH(QString, type);
  QFETCH(QString, info);
  QFETCH(bool, admin);
  QFETCH(bool, modeOp);
  QFETCH(bool, spOp);
  QFETCH(QString, controls);
  // The equip:: prefix is needed because this member function has the same name and would hide the
  // free one. The braces take three booleans in the order admin, mode right, set-point right;
  // swapping two would still compile.
  QCOMPARE(controlNames(equip::deviceControls(type, obj(info.toUtf8()), {admin, modeOp, spOp})), controls);
}

// A status map is shared by several readers through a pointer to const, so a change made for
// drawing has to happen in a copy. Refrigeration is drawn as cooling: the copy says "C" while the
// shared map keeps "H".
void TstEquipTypes::refrigerationDrawnFromACopy() {
  const StateMap shared = std::make_shared<const bj::object>(obj(R"({"stat":"on","mode":"H"})"));
  const StateMap drawn = drawnStatus("Refrige", shared);
  QCOMPARE(json::stringOr(*drawn, "mode"), QString("C"));
  QCOMPARE(json::stringOr(*shared, "mode"), QString("H"));  // every other reader still sees "H"
  // Compares the pointers, not the contents: for another type the same shared map comes back and
  // no copy is made.
  QCOMPARE(drawnStatus("Ac", shared), shared);
}

// An empty key in a row stands for "no set point to edit", and its value is then 0. The mode picks
// the key; actual_mode matters only in auto, where C leads to csp and F to hsp.
void TstEquipTypes::setpointTarget_data() {
  QTest::addColumn<QString>("type");
  QTest::addColumn<QString>("info");
  QTest::addColumn<QString>("key");
  QTest::addColumn<double>("value");
  QTest::newRow("cooling") << "Ac"
                           << R"({"sp_cap":true,"mode":"C","actual_mode":"C","csp":24.5,"hsp":20})"
                           << "csp" << 24.5;
  QTest::newRow("heating") << "Ac"
                           << R"({"sp_cap":true,"mode":"H","actual_mode":"H","csp":24.5,"hsp":20})"
                           << "hsp" << 20.0;
  QTest::newRow("auto, cooling") << "Ac"
                                 << R"({"sp_cap":true,"mode":"A","actual_mode":"C","csp":24.5,"hsp":20})"
                                 << "csp" << 24.5;
  QTest::newRow("auto, fan edits hsp") << "Ac"
                                       << R"({"sp_cap":true,"mode":"A","actual_mode":"F","hsp":21})"
                                       << "hsp" << 21.0;
  // The set point of the mode, whatever the unit does in it.
  QTest::newRow("cooling mode, only air: csp") << "Ac"
                                               << R"({"sp_cap":true,"mode":"C","actual_mode":"F","csp":24,"hsp":21})"
                                               << "csp" << 24.0;
  QTest::newRow("heating mode, only air: hsp") << "Ac"
                                               << R"({"sp_cap":true,"mode":"H","actual_mode":"F","csp":24,"hsp":21})"
                                               << "hsp" << 21.0;
  QTest::newRow("chiller in cooling, thermostat off: csp")
      << "Chiller"
      << R"({"sp_cap":true,"mode":"C","actual_mode":"C","thermo":"off","csp":7,"hsp":45})"
      << "csp" << 7.0;
  // No mode is given here: refrigeration uses csp regardless, and a negative value passes through
  // unchanged.
  QTest::newRow("refrigeration") << "Refrige"
                                 << R"({"sp_cap":true,"csp":-20})"
                                 << "csp" << -20.0;
  // The key is still chosen when the value is missing, and the value then reads as 0. A caller
  // cannot take 0 as a sign that there is no key.
  QTest::newRow("missing csp") << "Ac"
                               << R"({"sp_cap":true,"mode":"C","actual_mode":"C"})"
                               << "csp" << 0.0;
  // Mode D has no set point, even though actual_mode is C and a csp is present.
  QTest::newRow("dry: no key") << "Ac"
                               << R"({"sp_cap":true,"mode":"D","actual_mode":"C","csp":24})"
                               << "" << 0.0;
  // In auto the key comes from actual_mode, so without it neither csp nor hsp can be picked
  // although both are there.
  QTest::newRow("auto, not reported: no key") << "Ac"
                                              << R"({"sp_cap":true,"mode":"A","csp":24,"hsp":21})"
                                              << "" << 0.0;
  QTest::newRow("no sp_cap: no key") << "Ac"
                                     << R"({"mode":"C","actual_mode":"C","csp":24})"
                                     << "" << 0.0;
}

void TstEquipTypes::setpointTarget() {
  QFETCH(QString, type);
  QFETCH(QString, info);
  QFETCH(QString, key);
  QFETCH(double, value);
  const SetpointTarget t = equip::setpointTarget(type, obj(info.toUtf8()));
  // A missing key is turned into an empty string to match the rows, so this check cannot tell a
  // missing key from an empty one.
  QCOMPARE(t.key.value_or(QString()), key);
  QCOMPARE(t.value, value);
}

// The capability comes from info and the mode from the live status, as two separate objects. The
// panel needs sp_cap, the set-point right and a mode with a set point; if one is missing, the icon
// is shown. Refrigeration passes with an empty live status because it counts as cooling.
void TstEquipTypes::panelOrIcon_data() {
  QTest::addColumn<QString>("type");
  QTest::addColumn<QString>("info");
  QTest::addColumn<QString>("live");
  QTest::addColumn<bool>("spOp");
  QTest::addColumn<bool>("panel");
  QTest::newRow("cooling") << "Ac"
                           << R"({"sp_cap":true})"
                           << R"({"mode":"C"})" << true << true;
  QTest::newRow("auto") << "Ac"
                        << R"({"sp_cap":true})"
                        << R"({"mode":"A"})" << true << true;
  QTest::newRow("dry") << "Ac"
                       << R"({"sp_cap":true})"
                       << R"({"mode":"D"})" << true << false;
  QTest::newRow("no sp right") << "Ac"
                               << R"({"sp_cap":true})"
                               << R"({"mode":"C"})" << false << false;
  QTest::newRow("no sp_cap") << "Ac"
                             << "{}"
                             << R"({"mode":"C"})" << true << false;
  QTest::newRow("refrigeration counts as cooling") << "Refrige"
                                                   << R"({"sp_cap":true})"
                                                   << "{}" << true << true;
}

void TstEquipTypes::panelOrIcon() {
  QFETCH(QString, type);
  QFETCH(QString, info);
  QFETCH(QString, live);
  QFETCH(bool, spOp);
  QFETCH(bool, panel);
  QCOMPARE(showsSetpointPanel(type, obj(info.toUtf8()), obj(live.toUtf8()), spOp), panel);
}

void TstEquipTypes::gaugeBounds_data() {
  QTest::addColumn<QString>("type");
  QTest::addColumn<QString>("info");
  QTest::addColumn<int>("mode");
  QTest::addColumn<double>("lower");
  QTest::addColumn<double>("upper");
  QTest::addColumn<double>("step");
  // The modes are carried as plain ints, so the column needs no metatype for GaugeMode and a
  // failure prints both numbers.
  const auto C = int(GaugeMode::Cool), H = int(GaugeMode::Heat), F = int(GaugeMode::Fan), N = int(GaugeMode::None);
  // A valid limit wins over the range: 20 to 28, not 16 to 32. In the next row the validity flag
  // is false and the range applies, with a missing sp_step read as 0.5.
  QTest::newRow("cool limit valid")
      << "Ac"
      << R"({"actual_mode":"C","csp_limit_valid":true,"csp_limit":[20,28],"csp_range":[16,32],"sp_step":0.5})" << C
      << 20.0 << 28.0 << 0.5;
  QTest::newRow("cool limit off")
      << "Ac"
      << R"({"actual_mode":"C","csp_limit_valid":false,"csp_limit":[20,28],"csp_range":[16,32]})" << C << 16.0 << 32.0
      << 0.5;
  // Heating uses hsp_range only when hsp_limit_valid is explicitly false; with the flag missing,
  // the defaults 18 and 30 stay. Cooling differs: the rows below read csp_range without any flag.
  QTest::newRow("heat validity missing: defaults")
      << "Ac"
      << R"({"actual_mode":"H","hsp_range":[14,26]})" << H << 18.0 << 30.0 << 0.5;
  QTest::newRow("heat range") << "Ac"
                              << R"({"actual_mode":"H","hsp_limit_valid":false,"hsp_range":[14,26]})" << H << 14.0
                              << 26.0 << 0.5;
  // The fan bounds fit both ranges at once: the higher lower end, 17 of 17 and 14, and the lower
  // upper end, 27 of 32 and 27.
  QTest::newRow("fan") << "Ac"
                       << R"({"actual_mode":"F","csp_range":[17,32],"hsp_range":[14,27]})" << F << 17.0 << 27.0 << 0.5;
  QTest::newRow("upper unreadable keeps default")
      << "Ac"
      << R"({"actual_mode":"C","csp_range":[17,"x"]})" << C << 17.0 << 30.0 << 0.5;
  // Reading goes from lower to upper and stops at the first bad entry, so the valid 25 is not used
  // either. In the row above, the lower bound had already been taken when the upper one failed.
  QTest::newRow("lower unreadable stops there")
      << "Ac"
      << R"({"actual_mode":"C","csp_range":[null,25]})" << C << 18.0 << 30.0 << 0.5;
  // 0.5 is the smallest step; larger ones such as 2 are kept.
  QTest::newRow("step 0.1 floors to 0.5") << "Ac"
                                          << R"({"actual_mode":"C","sp_step":0.1})" << C << 18.0 << 30.0 << 0.5;
  QTest::newRow("step 2 stays") << "Ac"
                                << R"({"actual_mode":"C","sp_step":2})" << C << 18.0 << 30.0 << 2.0;
  // Mode D gives GaugeMode::None, and the bounds and step remain at their defaults.
  QTest::newRow("dry hides") << "Ac"
                             << R"({"actual_mode":"D"})" << N << 18.0 << 30.0 << 0.5;
  QTest::newRow("refrigeration cools") << "Refrige"
                                       << R"({"csp_range":[-30,-10]})" << C << -30.0 << -10.0 << 0.5;
}

void TstEquipTypes::gaugeBounds() {
  QFETCH(QString, type);
  QFETCH(QString, info);
  QFETCH(int, mode);
  QFETCH(double, lower);
  QFETCH(double, upper);
  QFETCH(double, step);
  const Gauge g = readGauge(type, obj(info.toUtf8()));
  QCOMPARE(int(g.mode), mode);
  QCOMPARE(g.lower, lower);
  QCOMPARE(g.upper, upper);
  QCOMPARE(g.step, step);
  // Holds only while the display unit is °C, which cleanup() restores between tests.
  QVERIFY(g.decimals);
}

void TstEquipTypes::steps_data() {
  QTest::addColumn<double>("from");
  QTest::addColumn<bool>("plus");
  QTest::addColumn<double>("lower");
  QTest::addColumn<double>("upper");
  QTest::addColumn<double>("to");
  QTest::newRow("24 plus") << 24.0 << true << 16.0 << 32.0 << 24.5;
  QTest::newRow("24 minus") << 24.0 << false << 16.0 << 32.0 << 23.5;
  QTest::newRow("24.3 plus snaps") << 24.3 << true << 16.0 << 32.0 << 24.5;
  QTest::newRow("24.3 minus snaps") << 24.3 << false << 16.0 << 32.0 << 23.5;
  QTest::newRow("29.9 plus reaches the bound") << 29.9 << true << 16.0 << 30.0 << 30.0;
  QTest::newRow("29.8 plus clamps") << 29.8 << true << 16.0 << 30.0 << 30.0;
  // 16.05 - 0.5 = 15.55 falls below the range, so the clamp brings it back to 16.0.
  QTest::newRow("16.05 minus reaches the bound") << 16.05 << false << 16.0 << 32.0 << 16.0;
  QTest::newRow("32 plus stays") << 32.0 << true << 16.0 << 32.0 << 32.0;
  // Snapping after the clamp would leave the range: 29.7 + 0.5 = 30.2 -> 30.5.
  QTest::newRow("snap then clamp, upper") << 29.7 << true << 16.0 << 30.2 << 30.2;
  // 16.4 - 0.5 = 15.9 snaps to 15.5 and is then clamped to 16.2. Clamping first would give 16.2
  // and the snap would move it on to 16.5, so the bound could never be reached.
  QTest::newRow("snap then clamp, lower") << 16.4 << false << 16.2 << 32.0 << 16.2;
}

void TstEquipTypes::steps() {
  QFETCH(double, from);
  QFETCH(bool, plus);
  QFETCH(double, lower);
  QFETCH(double, upper);
  QFETCH(double, to);
  // Only the bounds and the step are set; the other fields, decimals among them, keep the defaults
  // of Gauge.
  Gauge g;
  g.lower = lower;
  g.upper = upper;
  g.step = 0.5;
  const double r = plus ? tapPlus(from, g) : tapMinus(from, g);
  QCOMPARE(r, to);
  // QCOMPARE on doubles allows a tiny relative difference. This check is exact, so a result just
  // outside a bound still fails.
  QVERIFY(r >= lower && r <= upper);
}

void TstEquipTypes::fahrenheitSteps() {
  // The unit has to be set before readGauge, which builds the gauge for the current display unit:
  // bounds converted, step 1 although sp_step says 0.5, and no decimals.
  test::await(rsys().setTempUnit("F"));
  const Gauge g = readGauge("Ac", obj(R"({"actual_mode":"C","csp_range":[16,32],"sp_step":0.5})"));
  QVERIFY(!g.decimals);
  QCOMPARE(g.step, 1.0);
  QCOMPARE(g.lower, rsys().spConvert(16));
  QCOMPARE(g.upper, rsys().spConvert(32));
  const double shown = rsys().spConvert(24);
  const double up = tapPlus(shown, g);
  QCOMPARE(up, shown + 1);  // no half-degree snapping in °F
  // What the page stores is the table's Celsius value of the °F value.
  QCOMPARE(rsys().spRevConvert(up), displayLocale().conversion.spRevConvert(up, true));
  // One step in °F is less than one degree Celsius, so a single tap up from 24 must land strictly
  // between 24 and 25.
  QVERIFY(rsys().spRevConvert(up) > 24 && rsys().spRevConvert(up) < 25);
}

void TstEquipTypes::arc() {
  // Scaling by a million and rounding compares the fractions as integers, exact to six decimals.
  // The ends are not 0 and 1 but 0.079125 and 0.923125, and the middle of the range falls halfway:
  // (0.079125 + 0.923125) / 2 = 0.501125.
  QCOMPARE(qRound(arcFraction(16, 16, 32) * 1e6), 79125);
  QCOMPARE(qRound(arcFraction(32, 16, 32) * 1e6), 923125);
  QCOMPARE(qRound(arcFraction(24, 16, 32) * 1e6), 501125);
  // With equal bounds the range is zero wide and a plain ratio would divide by zero, so a fixed
  // middle value is expected.
  QCOMPARE(arcFraction(20, 20, 20), 0.5);  // equal bounds
}

void TstEquipTypes::groupTables() {
  // A step is offered when one kind in the group has it: Apu alone has no A, but together with Ac
  // the A appears. Dehumi alone has no Q.
  QCOMPARE(groupFanSteps({.ac = true, .apu = true}), (QStringList{"L", "M", "H", "A", "Q"}));
  QCOMPARE(groupFanSteps({.apu = true}), (QStringList{"L", "M", "H", "Q"}));
  QCOMPARE(groupFanSteps({.dehumi = true}), (QStringList{"L", "M", "H", "A"}));
  const std::vector<bj::object> members = {
      obj(R"({"type":"Ac","csp_range":[18,30],"hsp_range":[16,28]})"),
      obj(R"({"type":"Ac","csp_range":[17,31],"hsp_range":[15,26]})"),
      obj(R"({"type":"Chiller","csp_range":[0,50]})"),
  };
  // The bounds are the part all ranges have in common: the highest lower end is 18, from the first
  // csp_range, and the lowest upper end is 26, from the second hsp_range. The Chiller's 0 to 50
  // narrows nothing.
  const Bounds sp = groupSpBounds(members, true);
  QCOMPARE(sp.low, 18.0);
  QCOMPARE(sp.high, 26.0);
  // A group of chillers without a reported range falls back to its own wide defaults, not to the
  // 18 to 30 of the gauge.
  const Bounds chillerOnly = groupSpBounds({obj(R"({"type":"Chiller"})")}, true);
  QCOMPARE(chillerOnly.low, -10.0);
  QCOMPARE(chillerOnly.high, 65.0);
  // For "C" only the csp ranges count: 18 is the higher of 18 and 17, 30 the lower of 30 and 31.
  // For "H" the hsp ranges give 16 and 26 in the same way, and the Chiller, which has none, does
  // not affect them.
  const Bounds c = groupLimitBounds(members, "C");
  QCOMPARE(c.low, 18.0);
  QCOMPARE(c.high, 30.0);
  const Bounds h = groupLimitBounds(members, "H");
  QCOMPARE(h.low, 16.0);
  QCOMPARE(h.high, 26.0);
}

void TstEquipTypes::debounceKeepsLastValuePerKey() {
  auto conn = std::make_shared<ZelmoController>(ZelmoController::Identity{}, rsys().logoutReason, rsys().dateTimeInfo,
                                                rsys().localSettings);
  // The connection has to be current when the timer fires, or the send is dropped, as the next
  // test shows.
  rsys().setCurrent(conn);
  PendingSends& pending = PendingSends::of(*conn);
  // Asking twice for the same connection has to give the same object; otherwise each call would
  // start with an empty queue and nothing could be replaced.
  QCOMPARE(&PendingSends::of(*conn), &pending);
  QStringList sent;
  for (int i = 1; i <= 3; ++i) {
    // i is captured by value because the send runs after the loop has ended, while sent is
    // captured by reference and outlives the timers. Each call under "mode" replaces the one
    // before it, so only "mode3" survives.
    pending.delaySend("mode", [&sent, i](ZelmoController&) { sent << QString("mode%1").arg(i); });
    // Lets the event loop run between calls, so a send with no real delay would go out here and be
    // caught by the isEmpty() check below.
    QCoreApplication::processEvents();
  }
  pending.delaySend("fanstep", [&sent](ZelmoController&) { sent << "fan"; });
  // Two keys are pending after four calls: the count is per key, not per call.
  QCOMPARE(pending.pendingCount(), 2);
  QVERIFY(sent.isEmpty());
  // The extra parentheses keep the comma inside the braces from splitting the macro's arguments.
  // Both the values and their order are compared.
  QTRY_COMPARE_WITH_TIMEOUT(sent, (QStringList{"mode3", "fan"}), 2000);
  QCOMPARE(pending.pendingCount(), 0);
  rsys().setCurrent(nullptr);
}

void TstEquipTypes::debounceDroppedForReplacedConnection() {
  auto conn = std::make_shared<ZelmoController>(ZelmoController::Identity{}, rsys().logoutReason, rsys().dateTimeInfo,
                                                rsys().localSettings);
  rsys().setCurrent(conn);
  bool sent = false;
  // The send is queued while conn is still current; the switch to the other connection comes
  // before the delay is over.
  PendingSends::of(*conn).delaySend("sp", [&sent](ZelmoController&) { sent = true; });
  auto other = std::make_shared<ZelmoController>(ZelmoController::Identity{}, rsys().logoutReason, rsys().dateTimeInfo,
                                                 rsys().localSettings);
  rsys().setCurrent(other);  // a new login made another connection current
  // The timer ran (nothing pending any more) and dropped the send.
  QTRY_COMPARE(PendingSends::of(*conn).pendingCount(), 0);
  QVERIFY(!sent);
  rsys().setCurrent(nullptr);
}

// A tile source follows holders for its rows and may follow the same holders for more of its
// own: letting go of the rows keeps the rest. A holder of another kind is no point's.
void TstEquipTypes::followedRowsLetGoOnlyOfTheirOwnConnections() {
  // Fills in the pure virtual functions with the least that compiles. A local class cannot have
  // Q_OBJECT, so the rowChanged signal comes from TileSource itself.
  struct Source : TileSource {
    int count() const override { return 1; }
    QSize wideTileSize() const override { return {}; }
    void paint(QPainter&, const QRectF&, int, bool, bool) override {}
    bool tappable(int) override { return false; }
    void tap(int, QPointF, QWidget*) override {}
    QString accessibleText(int) override { return {}; }
  } source;
  auto holder = std::make_shared<Observable<int>>(0);
  int ownCalls = 0;
  // The source's own connection runs between the same holder and the same receiver as the one the
  // rows make. Cutting all connections between the two objects would remove this one as well.
  QObject::connect(holder.get(), &ObservableBase::changed, &source, [&] { ++ownCalls; });
  FollowedRows<int> rows(&source);
  // The rows are sized first; follow(0, ...) then refers to an existing row.
  rows.reset(1);
  // The spy starts before follow(), so the count of 1 further down also shows that following a
  // holder does not itself report a change.
  QSignalSpy changedRows(&source, &TileSource::rowChanged);
  rows.follow(0, {holder});
  // The holder is an Observable<int>, so a search for a PointStatus in the row finds nothing
  // instead of casting wrongly.
  QVERIFY(!rows.first<PointStatus>(0));
  QCOMPARE(rows.look(0, [] { return 7; }), 7);
  holder->set(1);
  QCOMPARE(changedRows.count(), 1);
  QCOMPARE(ownCalls, 1);
  // After the holder changed, the look is built again: the result is 8 from the new function, not
  // the 7 from before.
  QCOMPARE(rows.look(0, [] { return 8; }), 8);

  // forget() returns the indexes of the rows it let go of.
  QCOMPARE(rows.forget(), std::vector<int>{0});
  // The second change tells the two kinds of connection apart: the row count stays at 1 because
  // the row no longer listens, while the source's own counter goes on to 2.
  holder->set(2);
  QCOMPARE(changedRows.count(), 1);
  QCOMPARE(ownCalls, 2);
}

ZELMO_TEST_MAIN(TstEquipTypes)

}  // namespace tst_equip_types

#include "tst_equip_types.moc"
