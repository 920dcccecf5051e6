// The records of the schedule editors, as tables: a timed entry loaded into the editor's
// holders and put back into a pattern's "action" map; the run rules of a program read and
// built; the items an entry shows on its tile in either temperature unit. No controller.
#include "support/test_main.h"
#include <QLabel>
#include <QVBoxLayout>
#include <QTemporaryDir>
#include <QTest>

#include "ZelmoPage/global_access.h"
#include "ZelmoLib/json_util.h"
#include "ZelmoPage/schedules/modify_action_page.h"
#include "ZelmoWidget/equipment/value_slider.h"
#include "ZelmoWidget/kit/expand_switch_tile.h"
#include "ZelmoWidget/kit/kit_accessible.h"
#include "ZelmoWidget/kit/range_slider.h"
#include "ZelmoWidget/kit/zelmo_icons.h"
#include "ZelmoWidget/schedules/program_record.h"
#include "ZelmoWidget/schedules/schedule_action_tile.h"
#include "ZelmoWidget/schedules/schedule_rows.h"
#include "ZelmoWidget/schedules/timed_entry.h"
#include "frame_support.h"
#include "support/test_json.h"
#include "support/test_support.h"
#include "text_fit_audit.h"

namespace tst_schedule_entries {

using namespace zelmo;
using namespace zelmo::test;
namespace bj = boost::json;
using zelmo::test::jsonObject;

namespace {

// Edits as a user makes them, written "key=value" and separated by ";": "+key" and "-key"
// switch a key's include on and off; "key=value" sets its value (booleans "1"/"0", a
// setback key "off" for setback off).
void edit(TimedEntry& e, const QString& ops) {
  // Operations apply from left to right, and empty ones are skipped, so an edit text of "" leaves
  // the entry as it was loaded. An unknown key stops the whole run through qFatal, so a mistyped
  // row cannot pass as an edit without effect.
  for (const QString& op : ops.split(';', Qt::SkipEmptyParts)) {
    // Only the first character of an operation makes it a switch. In "av=-12" the minus stands in
    // the value, so the text goes on to the key and value branch. Setting a value does not include
    // its key: a new entry needs both "+sp" and "sp=25.5".
    if (op.startsWith('+') || op.startsWith('-')) {
      e.include(op.mid(1)).set(op.startsWith('+'));
      continue;
    }
    const QString key = op.section('=', 0, 0);
    const QString value = op.section('=', 1);
    // Keys with an on/off holder are settled here; flag() gives null for the rest, which fall
    // through to the holders named below. "exec" needs no "+exec", because its own value decides
    // whether it is written.
    if (Observable<bool>* flag = e.flag(key))
      flag->set(value == "1");
    else if (key == "exec")
      e.exec.set(value == "1");
    else if (key == "sp")
      e.values.sp.set(value.toDouble());
    else if (key == "csp")
      e.values.csp.set(value.toDouble());
    else if (key == "hsp")
      e.values.hsp.set(value.toDouble());
    else if (key == "hum_sp")
      e.values.humSp.set(value.toDouble());
    else if (key == "sb_csp" && value == "off")
      e.values.sbCspOn.set(false);
    else if (key == "sb_csp")
      e.values.sbCsp.set(value.toDouble());
    else if (key == "sb_hsp" && value == "off")
      e.values.sbHspOn.set(false);
    else if (key == "sb_hsp")
      e.values.sbHsp.set(value.toDouble());
    else if (key == "fanstep")
      e.values.fanstep.set(value);
    else if (key == "mode")
      e.values.mode.set(value);
    else if (key == "apu_mode")
      e.values.apuMode.set(value);
    else if (key == "vmode")
      e.values.vmode.set(value);
    else if (key == "vamount")
      e.values.vamount.set(value);
    else if (key == "av")
      e.values.av.set(value);
    else
      qFatal("unknown edit %s", qPrintable(op));
  }
}

// Drags the first thumb to x, given in the slider's own coordinates, with y staying at the thumb's
// height. The press must come first, on the thumb itself, so that the move is taken as a drag.
void dragTo(RangeSlider* s, double x) {
  const QPoint from = s->thumbCenter(0).toPoint();
  QTest::mousePress(s, Qt::LeftButton, {}, from);
  // Built by hand so that the event carries the left button as held down while naming no button as
  // its cause, which is how Qt reports a real drag. It also keeps the fraction of x, which the
  // release cuts to a whole pixel.
  QMouseEvent move(QEvent::MouseMove, QPointF(x, from.y()), s->mapToGlobal(QPointF(x, from.y())), Qt::NoButton,
                   Qt::LeftButton, {});
  QApplication::sendEvent(s, &move);
  QTest::mouseRelease(s, Qt::LeftButton, {}, QPoint(int(x), from.y()));
}

}  // namespace

// Most tests are a table of rows from a "_data" slot fed to the slot of the same name, with
// records given and compared as JSON text. They share the settings behind rsys(), loaded once in
// initTestCase(); the temperature unit is the part of them that tests change, and cleanup() puts
// it back.
class TstScheduleEntries : public QObject {
  Q_OBJECT
 private Q_SLOTS:
  void initTestCase();
  // Qt Test runs this after every test function and every data row, failed ones too, so a row that
  // chose °F does not change what the next one reads.
  void cleanup() { test::await(rsys().setTempUnit("C")); }

  void putEntry_data();
  void putEntry();
  void loadEntry_data();
  void loadEntry();
  void setPointRange();
  void fahrenheitSliderStoresCelsius();
  void editorKeepsValueOutsideRange();
  void levelNotWholeLeavesPattern();
  void tileItems_data();
  void tileItems();
  void controllerTextIsReadApart_data();
  void controllerTextIsReadApart();
  void nameLongerThanItsRowWraps_data();
  void nameLongerThanItsRowWraps();
  void buildRunRules_data();
  void buildRunRules();
  void readRunRules_data();
  void readRunRules();

 private:
  // Held for the whole run: a QTemporaryDir removes its directory when destroyed, by default, so a
  // local variable in initTestCase() would take the directory away before the first test.
  std::unique_ptr<QTemporaryDir> m_env;
};

void TstScheduleEntries::initTestCase() {
  // The environment is set apart before rsys() loads, so that the load already runs in it.
  m_env = test::isolateEnvironment("schedule-entries");
  QVERIFY(test::await(rsys().load()));
}

// ---- putting a timed entry ----------------------------------------------------------------

void TstScheduleEntries::putEntry_data() {
  QTest::addColumn<QString>("actions");  // the pattern's map before
  QTest::addColumn<QString>("opened");   // the time the editor opened ("" new)
  QTest::addColumn<QString>("edits");
  QTest::addColumn<QString>("time");      // the time chosen
  QTest::addColumn<QString>("expected");  // the map after, as JSON text

  // An entry with no key is still a record: it is put as an empty object under its time, not left
  // out.
  QTest::newRow("new entry, nothing included") << "{}"
                                               << ""
                                               << ""
                                               << "00:00"
                                               << R"({"00:00":{}})";
  // The edits name the keys in the reverse of the expected order, so the order written can only
  // come from the key table. The row also fixes the written forms: stat and off_timer as
  // "on"/"off", the other switches as booleans, set points as decimals, av as a whole number, and
  // a setback that is off as "--".
  QTest::newRow("every key, table order")
      << "{}"
      << ""
      << "+av;av=-12;+vamount;vamount=H;+vmode;vmode=HX;+enable;enable=1;exec=1;+rsp_proh;+rfan_proh;rfan_proh=1;"
         "+rmode_proh;+rop_proh;rop_proh=1;+sb_hsp;sb_hsp=off;+sb_csp;sb_csp=27;+hum_sp;hum_sp=55;+apu_mode;"
         "apu_mode=ECO;+mode;mode=H;+fanstep;fanstep=Q;+sp;sp=25.5;+notify;notify=1;+off_timer;+stat;stat=1"
      << "06:30"
      << R"({"06:30":{"stat":"on","off_timer":"off","notify":true,"sp":25.5,"fanstep":"Q","mode":"H","apu_mode":"ECO",)"
         R"("hum_sp":55.0,"sb_csp":27.0,"sb_hsp":"--","rop_proh":true,"rmode_proh":false,"rfan_proh":true,)"
         R"("rsp_proh":false,"exec":true,"enable":true,"vmode":"HX","vamount":"H","av":-12}})";
  // No value is set here, so what is written is what the holders start with. Again stat is
  // included late and written first.
  QTest::newRow("defaults of included keys")
      << "{}"
      << ""
      << "+sp;+hum_sp;+sb_csp;+sb_hsp;+fanstep;+mode;+apu_mode;+vmode;+vamount;+av;+stat;+enable"
      << "01:00"
      << R"({"01:00":{"stat":"off","sp":24.0,"fanstep":"L","mode":"C","apu_mode":"MA","hum_sp":50.0,"sb_csp":28.0,)"
         R"("sb_hsp":18.0,"enable":false,"vmode":"A","vamount":"L","av":0}})";
  // Switching exec off removes the key and does not store false, unlike notify or enable, which
  // keep an explicit false.
  QTest::newRow("scene switch off leaves exec out") << R"({"07:00":{"exec":true,"stat":"on"}})"
                                                    << "07:00"
                                                    << "exec=0"
                                                    << "07:00"
                                                    << R"({"07:00":{"stat":"on"}})";
  QTest::newRow("excluded key goes") << R"({"07:00":{"stat":"on","mode":"H"}})"
                                     << "07:00"
                                     << "-stat"
                                     << "07:00"
                                     << R"({"07:00":{"mode":"H"}})";
  // "--" loads as an included key whose setback is switched off. It must come back as "--" and not
  // as the 28.0 the holder has by default.
  QTest::newRow("setback off stays off") << R"({"07:00":{"sb_csp":"--","sb_hsp":19.0}})"
                                         << "07:00"
                                         << ""
                                         << "07:00"
                                         << R"({"07:00":{"sb_csp":"--","sb_hsp":19.0}})";
  // The moved entry takes the place of the one already at 08:00, whose "off" is lost, and 07:00
  // disappears. 09:00 must stay last, so the removal has to keep the order; the plain erase of a
  // boost::json object may move the last member into the gap.
  QTest::newRow("07:00 moved onto 08:00") << R"({"07:00":{"stat":"on"},"08:00":{"stat":"off"},"09:00":{}})"
                                          << "07:00"
                                          << ""
                                          << "08:00"
                                          << R"({"08:00":{"stat":"on"},"09:00":{}})";
  // A time not yet in the map is added at the end: 07:15 follows 09:00. The map keeps the order of
  // insertion and is not sorted by time.
  QTest::newRow("07:00 moved to 07:15") << R"({"07:00":{"stat":"on"},"09:00":{}})"
                                        << "07:00"
                                        << ""
                                        << "07:15"
                                        << R"({"09:00":{},"07:15":{"stat":"on"}})";
  QTest::newRow("same time keeps its place") << R"({"07:00":{"stat":"on"},"09:00":{}})"
                                             << "07:00"
                                             << "stat=0"
                                             << "07:00"
                                             << R"({"07:00":{"stat":"off"},"09:00":{}})";
  // With no opened time the editor starts from an empty entry, even if the chosen time is taken.
  // The stored entry is replaced as a whole, not merged: stat and mode are gone.
  QTest::newRow("new entry replaces one at its time") << R"({"07:00":{"stat":"on","mode":"C"}})"
                                                      << ""
                                                      << "+fanstep"
                                                      << "07:00"
                                                      << R"({"07:00":{"fanstep":"L"}})";
  // Known keys come first in table order (stat, csp), then the unknown ones in their stored order
  // (rgbw, future) with their values untouched, so data the editor has no holder for survives an
  // edit.
  QTest::newRow("unknown keys kept after known ones")
      << R"({"07:00":{"rgbw":4278190335,"csp":24.0,"stat":"on","future":{"a":[1,2]}}})"
      << "07:00"
      << "stat=0"
      << "07:00"
      << R"({"07:00":{"stat":"off","csp":24.0,"rgbw":4278190335,"future":{"a":[1,2]}}})";
  QTest::newRow("stored cooling set point kept, nothing added") << R"({"08:00":{"stat":"on","csp":24.0}})"
                                                                << "08:00"
                                                                << "stat=0"
                                                                << "08:00"
                                                                << R"({"08:00":{"stat":"off","csp":24.0}})";
  // "csp=26" needs no "+csp", because loading an entry includes the keys it stores. Only csp is
  // written, so changing it must not bring in the general set point sp.
  QTest::newRow("stored cooling set point changed, no sp added") << R"({"08:00":{"stat":"on","csp":24.0,"hsp":20.5}})"
                                                                 << "08:00"
                                                                 << "csp=26;-hsp"
                                                                 << "08:00"
                                                                 << R"({"08:00":{"stat":"on","csp":26.0}})";
  // A csp that cannot be read as a number goes back as the stored text while nobody changes it; a
  // default must not replace it. The last row shows the other case: sp "23.5" can be read and
  // comes back as the number 23.5.
  QTest::newRow("stored set point no number kept as stored") << R"({"08:00":{"csp":"x","stat":"on"}})"
                                                             << "08:00"
                                                             << "stat=0"
                                                             << "08:00"
                                                             << R"({"08:00":{"stat":"off","csp":"x"}})";
  // The level is held as text and turned into a whole number on writing, so "-007" becomes -7. The
  // next row goes the other way: the number 42 is loaded as text and written as a number again.
  QTest::newRow("av text with sign and zeros") << "{}"
                                               << ""
                                               << "+av;av=-007"
                                               << "02:00"
                                               << R"({"02:00":{"av":-7}})";
  QTest::newRow("stored av number loads as text") << R"({"03:00":{"av":42}})"
                                                  << "03:00"
                                                  << ""
                                                  << "03:00"
                                                  << R"({"03:00":{"av":42}})";
  QTest::newRow("sp given as text is read as a number") << R"({"03:00":{"sp":"23.5"}})"
                                                        << "03:00"
                                                        << ""
                                                        << "03:00"
                                                        << R"({"03:00":{"sp":23.5}})";
}

void TstScheduleEntries::putEntry() {
  QFETCH(QString, actions);
  QFETCH(QString, opened);
  QFETCH(QString, edits);
  QFETCH(QString, time);
  QFETCH(QString, expected);
  bj::object map = jsonObject(actions);
  // The pointer leads into the map itself, so the entry is built from it before put() changes the
  // map. An empty opened time gives null and so an empty entry.
  const bj::object* stored = opened.isEmpty() ? nullptr : json::getObject(map, opened.toStdString());
  TimedEntry e(stored ? *stored : bj::object{});
  edit(e, edits);
  const auto entry = e.entry();
  // entry() can come back without a record, so this check has to stand before the dereference
  // below.
  QVERIFY(entry);
  TimedEntry::put(map, opened, time, *entry);
  // Compared as text and not as objects, so the order of the keys and the form of the numbers
  // (55.0 against -12) count too.
  QCOMPARE(json::writeQ(map), expected);
}

// ---- loading ----------------------------------------------------------------------------

void TstScheduleEntries::loadEntry_data() {
  QTest::addColumn<QString>("stored");
  QTest::addColumn<QStringList>("included");
  QTest::addColumn<QString>("values");  // "sp sb_csp on? sb_hsp on? av exec stat"

  // With nothing stored no key is included, yet the holders are filled: sp 24, setbacks 28 and 18
  // both on, av "0", exec and stat off.
  QTest::newRow("absent keys keep defaults") << "{}" << QStringList() << "24 28 1 18 1 0 0 0";
  // The stored notify false still counts as included. "--" clears the switch of sb_hsp and leaves
  // its number at the default 18, ready for when the setback is switched on again. The included
  // keys come in table order, so exec stands before av.
  QTest::newRow("values taken")
      << R"({"sp":21.5,"sb_csp":30,"sb_hsp":"--","av":-3,"exec":true,"stat":"on","notify":false})"
      << QStringList({"stat", "notify", "sp", "sb_csp", "sb_hsp", "exec", "av"}) << "21.5 30 1 18 0 -3 1 1";
  // For exec a stored false means the same as no key, so it is not among the included ones. This
  // matches putEntry(), where exec off is left out.
  QTest::newRow("exec stored false is off")
      << R"({"exec":false,"stat":"off"})" << QStringList({"stat"}) << "24 28 1 18 1 0 0 0";
}

void TstScheduleEntries::loadEntry() {
  QFETCH(QString, stored);
  QFETCH(QStringList, included);
  QFETCH(QString, values);
  TimedEntry e(jsonObject(stored));
  QStringList on;
  for (const TimedKey& k : TimedKey::all())
    if (e.include(k.key).value()) on << k.key;
  QCOMPARE(on, included);
  // QString::number() drops trailing zeros, hence "24" for 24.0 in the table. av needs no
  // conversion, as its holder is text.
  const QString shown = QStringList{QString::number(e.values.sp.value()), QString::number(e.values.sbCsp.value()),
                                    e.values.sbCspOn.value() ? "1" : "0", QString::number(e.values.sbHsp.value()),
                                    e.values.sbHspOn.value() ? "1" : "0", e.values.av.value(),
                                    e.exec.value() ? "1" : "0",           e.values.stat.value() ? "1" : "0"}
                            .join(' ');
  QCOMPARE(shown, values);
}

void TstScheduleEntries::setPointRange() {
  // The parentheses around the pair are needed: the preprocessor does not treat braces as grouping
  // and would split the macro's arguments at the comma inside them.
  QCOMPARE(TimedKey::spRange(false), (std::pair{16.0, 32.0}));
  QCOMPARE(TimedKey::spRange(true), (std::pair{-10.0, 65.0}));
  QCOMPARE(TimedKey::find("sp")->step, 0.5);
  QCOMPARE(TimedKey::find("hum_sp")->min, 30.0);
  QCOMPARE(TimedKey::find("sb_hsp")->max, 20.0);
  // An unknown key gives null, so a caller has to check the result before reading step, min or
  // max.
  QCOMPARE(TimedKey::find("nothing"), nullptr);
}

// In °F the set-point slider moves in whole degrees and the entry keeps Celsius.
void TstScheduleEntries::fahrenheitSliderStoresCelsius() {
  // Set before the page is built, so that its slider is made for °F; cleanup() goes back to °C.
  test::await(rsys().setTempUnit("F"));
  RefreshHolder refresh;
  // The page and the test share this map: save() writes into it and the test reads the result from
  // here.
  auto actions = std::make_shared<bj::object>();
  auto root = shownRoot({1000, 700});
  auto* page = new ModifyActionDayPage(refresh, actions);
  root->setScreen(page);
  settle();
  auto* tile = page->findChild<ExpandSwitchTile*>("row_sp");
  QVERIFY(tile);
  // The row is switched on so that sp will be written, and unfolded so that its slider is there to
  // be found and dragged.
  tile->include.set(true);
  tile->setExpanded(true);
  settle();
  auto* slider = tile->findChild<ValueSlider*>();
  QVERIFY(slider && slider->control());
  // One whole degree in °F, against the key's own step of 0.5 that setPointRange() checks.
  QCOMPARE(slider->stepSize(), 1.0);
  dragTo(slider->control(), slider->control()->xOf(75));
  // The slider's scale is in °F, so it is dragged to 75, while the holder must have the Celsius
  // value. The expected number comes from the same conversion, here and in the JSON below, so the
  // test does not fix how that conversion rounds.
  QCOMPARE(page->entry.values.sp.value(), rsys().spRevConvert(75));
  page->time.set("06:00");
  QVERIFY(page->save());
  QCOMPARE(json::writeQ(*actions),
           QString(R"({"06:00":{"sp":%1}})").arg(json::writeQ(bj::value(rsys().spRevConvert(75)))));
}

// A loaded value outside the slider's range goes back unchanged while the slider is not moved.
void TstScheduleEntries::editorKeepsValueOutsideRange() {
  RefreshHolder refresh;
  auto actions = std::make_shared<bj::object>(jsonObject(R"({"05:00":{"sp":40.0,"hum_sp":90.0}})"));
  auto root = shownRoot({1000, 700});
  auto* page = new ModifyActionDayPage(refresh, actions, "05:00");
  root->setScreen(page);
  settle();
  // Unfolding shows the sliders. One that cut the value to its own range and wrote it back on
  // being shown would turn the stored 40.0 into its upper end, and the save below would reveal it.
  for (const char* name : {"row_sp", "row_hum_sp"}) {
    auto* tile = page->findChild<ExpandSwitchTile*>(name);
    QVERIFY(tile);
    tile->setExpanded(true);
  }
  settle();
  QVERIFY(page->save());
  QCOMPARE(json::writeQ(*actions), QString(R"({"05:00":{"sp":40.0,"hum_sp":90.0}})"));
}

// While av is included, a text that is not a whole number in range must make save() fail and leave
// the map exactly as it was.
void TstScheduleEntries::levelNotWholeLeavesPattern() {
  RefreshHolder refresh;
  auto actions = std::make_shared<bj::object>(jsonObject(R"({"05:00":{"stat":"on"}})"));
  auto root = shownRoot({1000, 700});
  auto* page = new ModifyActionDayPage(refresh, actions, "05:00");
  root->setScreen(page);
  settle();
  // A fraction, no text, letters, an exponent form, and twenty digits, which is more than 64 bits
  // can hold (about 1.8e19).
  for (const QString text : {"1.5", "", "abc", "1e3", "99999999999999999999"}) {
    page->entry.include("av").set(true);
    page->entry.values.av.set(text);
    QVERIFY2(!page->levelValid(), qPrintable(text));
    QVERIFY(!page->save());
    QCOMPARE(json::writeQ(*actions), QString(R"({"05:00":{"stat":"on"}})"));
  }
  // Switched off, the level does not count.
  page->entry.include("av").set(false);
  // The holder still has the twenty digits from the last round. Saving works all the same, because
  // an excluded key is not checked.
  QVERIFY(page->save());
}

// ---- tiles -------------------------------------------------------------------------------

void TstScheduleEntries::tileItems_data() {
  QTest::addColumn<QString>("unit");
  QTest::addColumn<QString>("entry");
  QTest::addColumn<QStringList>("icons");  // asset file names, chips with their value
  QTest::addColumn<QStringList>("texts");

  // Holds rgbw as well, which appears in neither expected list: the tile passes over a key it has
  // no item for. rgbw must not disturb the others.
  const QString all =
      R"({"stat":"on","off_timer":"off","notify":true,"sp":24.0,"fanstep":"H","mode":"Z","apu_mode":"ECO",)"
      R"("hum_sp":55.0,"sb_csp":28.0,"sb_hsp":"--","rop_proh":true,"rmode_proh":false,"rfan_proh":true,)"
      R"("rsp_proh":false,"exec":true,"enable":false,"vmode":"HX","vamount":"L","av":7,"rgbw":255})";
  // "@kind:value" stands for the icon-table icon of the value.
  const QStringList icons = {"power.svg",      "timer.svg", "thermometer_cool.svg=%1",
                             "@fanstep3:H",    "@mode:Z",   "@apu_mode:ECO",
                             "humid.svg=55.0", "@vmode:HX", "@vamount:L"};
  // The expected words are looked up as the tile's are, so the rows do not depend on the language
  // in use.
  auto w = [](const char* key) { return rsys().getWord(key); };
  // Only the cooling setback's line takes the unit, so it is the one part passed in. rmode_proh
  // false still gives a line, reading "disable".
  auto texts = [w](const QString& cool) {
    return QStringList{w("notify") + ": " + w("enable"),
                       cool,
                       w("sb_hsp") + ": --",
                       w("rop_proh") + ": " + w("enable"),
                       w("rmode_proh") + ": " + w("disable"),
                       w("rfan_proh") + ": " + w("enable"),
                       w("rsp_proh") + ": " + w("disable"),
                       w("execute") + " " + w("scene"),
                       w("program") + ": " + w("disable"),
                       w("av") + ": 7"};
  };
  // The list is copied first, because replaceInStrings() changes the list it is called on and
  // icons is const.
  QTest::newRow("every key, °C") << "C" << all << QStringList(icons).replaceInStrings("%1", "24.0")
                                 << texts(w("sb_csp") + ": 28.0°C");
  // The tile shows whole degrees in °F: 24.0 °C is 75.2 and appears as 75.0, 28.0 °C is 82.4 and
  // appears as 82.0. The humidity 55.0 has no unit to convert and stays.
  QTest::newRow("every key, °F") << "F" << all << QStringList(icons).replaceInStrings("%1", "75.0")
                                 << texts(w("sb_csp") + ": 82.0°F");
  QTest::newRow("empty entry") << "C"
                               << "{}" << QStringList() << QStringList();
  // In °C the half degree is kept. A setback that is off shows "--" without a unit.
  QTest::newRow("setback off and half degree")
      << "C"
      << R"({"sp":24.5,"sb_csp":"--"})" << QStringList({"thermometer_cool.svg=24.5"})
      << QStringList({w("sb_csp") + ": --"});
  // A cooling or heating set point an entry stores is shown as stored.
  QTest::newRow("stored cooling and heating set points, °C")
      << "C"
      << R"({"stat":"on","csp":24.0,"hsp":20.5})" << QStringList({"power.svg"})
      << QStringList({w("csp") + ": 24.0°C", w("hsp") + ": 20.5°C"});
  QTest::newRow("stored cooling set point, °F")
      << "F"
      << R"({"stat":"on","csp":24.0})" << QStringList({"power.svg"}) << QStringList({w("csp") + ": 75.0°F"});
}

void TstScheduleEntries::tileItems() {
  QFETCH(QString, unit);
  QFETCH(QString, entry);
  QFETCH(QStringList, icons);
  QFETCH(QStringList, texts);
  // The unit has to be set before itemsOf(), which puts the converted values into its texts.
  test::await(rsys().setTempUnit(unit));
  const auto items = ScheduleActionTile::itemsOf(jsonObject(entry));
  QStringList shown;
  // Only the file name of an asset is compared, followed by "=value" for an icon that carries one,
  // as in "humid.svg=55.0".
  for (const auto& i : items.icons) shown << i.asset.section('/', -1) + (i.value.isEmpty() ? "" : "=" + i.value);
  // "@mode:Z" asks the icon table for kind "mode" and value "Z". If the table has no such icon,
  // question.svg is expected, so the tile must fall back to the same picture.
  for (QString& e : icons)
    if (e.startsWith('@'))
      e = ZelmoIcons::getIcon(e.mid(1).section(':', 0, 0), e.section(':', 1))
              .value_or("assets/icons/question.svg")
              .section('/', -1);
  QCOMPARE(shown, icons);
  QCOMPARE(items.texts, texts);
}

void TstScheduleEntries::controllerTextIsReadApart_data() {
  QTest::addColumn<QString>("text");  // a name or value the controller keeps
  QTest::addColumn<QString>("read");  // as a screen reader gets it
  QTest::newRow("plain") << "AC 1"
                         << "AC 1";
  QTest::newRow("a state word after a comma") << "AC 1, off"
                                              << "AC 1, off";
  // A run of break characters becomes one space: the three in "\r\n\t" leave a single gap.
  QTest::newRow("line breaks and tabs") << "Lobby\nAdmin\r\n\tnext"
                                        << "Lobby Admin next";
  QTest::newRow("line separator") << QStringLiteral("Lobby\u2028Admin") << "Lobby Admin";
  // 63 characters and the ellipsis make 64 in all; the ellipsis counts towards the bound.
  QTest::newRow("too long") << QString(100, QLatin1Char('n')) << QString(63, QLatin1Char('n')) + QChar(0x2026);
  // Each emoji takes two UTF-16 units, so the text has 66. A cut after 63 would leave half of the
  // first pair, so the cut moves back to 62 and the result is one unit shorter than the bound.
  QTest::newRow("cut before a surrogate pair") << QString(62, QLatin1Char('n')) + QStringLiteral("\U0001F600\U0001F600")
                                               << QString(62, QLatin1Char('n')) + QChar(0x2026);
  QTest::newRow("empty") << ""
                         << "";
}

// A name or value from the controller goes to a screen reader on one line and bounded, and
// never in one text with the application's words: a program row is named by the name
// alone, and a timed entry's items are read one a line.
void TstScheduleEntries::controllerTextIsReadApart() {
  QFETCH(QString, text);
  QFETCH(QString, read);
  QCOMPARE(readableControllerText(text), read);
  QVERIFY(readableControllerText(text).size() <= kMaxReadText);

  NameRow row(text);
  QCOMPARE(row.accessibleName(), read);
  QCOMPARE(row.label()->text(), text);  // shown as it is

  // The tile reads its items in the order of the entry, not of the key table: here notify comes
  // last, although the table has it before enable.
  bj::object entry{{"enable", true}, {"av", json::fromQ(text)}, {"notify", false}};
  ScheduleActionTile tile(entry, {}, {}, QStringLiteral("08:30"));
  QCOMPARE(tile.accessibleName(), QString("08:30"));
  const auto w = [](const char* key) { return rsys().getWord(QString::fromLatin1(key)); };
  // Splitting at line breaks gives three parts only if the breaks inside the av text were folded
  // into spaces; one left in would show up as an extra line.
  QCOMPARE(tile.accessibleDescription().split(QLatin1Char('\n')),
           QStringList({w("program") + ": " + w("enable"), w("av") + ": " + read, w("notify") + ": " + w("disable")}));
  // The av line is the second of the three. value() gives an empty string when the list is
  // shorter, so a missing item fails the comparison and does not stop the run.
  QCOMPARE(tile.items().texts.value(1), w("av") + ": " + text);  // shown as it is
}

void TstScheduleEntries::nameLongerThanItsRowWraps_data() {
  QTest::addColumn<QString>("name");
  QTest::addColumn<bool>("cut");  // a word longer than the row: shown cut with "…"
  QTest::newRow("two words") << "Public holidays" << false;
  QTest::newRow("several lines") << "Public holidays of the northern region and the islands" << false;
  QTest::newRow("one word longer than the row") << QString(40, u'W') << true;
}

// A calendar's name beside its pattern menu in a narrow column: the name takes the lines it
// needs instead of being cut ("Public holi…"); only a word no line holds is cut.
void TstScheduleEntries::nameLongerThanItsRowWraps() {
  QFETCH(QString, name);
  QFETCH(bool, cut);
  QWidget column;
  auto* box = new QVBoxLayout(&column);
  auto* menu = new QWidget;
  // With 110 of the column's 300 pixels fixed for the menu, fewer than 190 are left for the name
  // beside its icon.
  menu->setFixedSize(110, 30);
  auto* row = new NameRow(name, QStringLiteral("assets/icons/holiday_calender.svg"), menu);
  box->addWidget(row);
  // The stretch takes the spare height, so the row is not simply pulled to the full 300 pixels and
  // its own height has to fit the wrapped name.
  box->addStretch(1);
  column.resize(300, 300);
  column.show();
  // Wrapping depends on the real width, so the drawn text and the heights are read only after the
  // window is exposed and the layout has settled.
  QVERIFY(QTest::qWaitForWindowExposed(&column));
  test::settle();
  const QString drawn = test::drawnTexts(row).join(QLatin1Char(' '));
  QCOMPARE(drawn.contains(QChar(0x2026)), cut);
  if (!cut) {
    // The pieces drawn were joined with spaces, and simplified() folds doubled ones, so a name
    // broken over several lines compares equal to the whole name.
    QCOMPARE(drawn.simplified(), name);
    // Every line inside the row.
    QVERIFY2(row->label()->height() >= row->label()->heightForWidth(row->label()->width()),
             qPrintable(QStringLiteral("%1 < %2")
                            .arg(row->label()->height())
                            .arg(row->label()->heightForWidth(row->label()->width()))));
  }
}

// ---- run rules -----------------------------------------------------------------------------

void TstScheduleEntries::buildRunRules_data() {
  QTest::addColumn<QStringList>("weekdays");   // Sunday first
  QTest::addColumn<QStringList>("calendars");  // "calendar=pattern"
  QTest::addColumn<QString>("expected");

  const QStringList none(7, QString());
  QTest::newRow("nothing chosen") << none << QStringList() << "{}";
  // Places 0, 1 and 3 are chosen, but the days are written from Monday on with Sunday last:
  // [1,3,0]. A rule first made by a weekday also gets an empty exec_cal.
  QTest::newRow("Monday, Wednesday, Sunday") << QStringList({"p1", "p1", "", "p1", "", "", ""}) << QStringList()
                                             << R"({"p1":{"exec_dow":[1,3,0],"exec_cal":[]}})";
  QTest::newRow("Tuesday and a calendar") << QStringList({"", "", "p1", "", "", "", ""}) << QStringList({"C=p1"})
                                          << R"({"p1":{"exec_cal":["C"],"exec_dow":[2]}})";
  // A calendar without a pattern is kept under the empty id, so reading the rules back still finds
  // it. A weekday without a pattern is left out, as "nothing chosen" shows.
  QTest::newRow("calendars without pattern")
      << none << QStringList({"cal1=", "cal2="}) << R"({"":{"exec_cal":["cal1","cal2"]}})";
  // Calendars are gone through first, so p3 and p2 come before p1, and a rule made by a calendar
  // alone has no exec_dow. Then Monday to Friday go to p1, and Saturday and Sunday join p2 as
  // [6,0].
  QTest::newRow("calendars first, weekdays Monday to Sunday")
      << QStringList({"p2", "p1", "p1", "p1", "p1", "p1", "p2"}) << QStringList({"h=p3", "x=p2"})
      << R"({"p3":{"exec_cal":["h"]},"p2":{"exec_cal":["x"],"exec_dow":[6,0]},)"
         R"("p1":{"exec_dow":[1,2,3,4,5],"exec_cal":[]}})";
  QTest::newRow("unknown pattern id kept") << QStringList({"", "gone", "", "", "", "", ""}) << QStringList({"c=gone"})
                                           << R"({"gone":{"exec_cal":["c"],"exec_dow":[1]}})";
}

void TstScheduleEntries::buildRunRules() {
  QFETCH(QStringList, weekdays);
  QFETCH(QStringList, calendars);
  QFETCH(QString, expected);
  RunRules r;
  r.weekdays = weekdays;
  // Split at the first "=", so "cal1=" gives the calendar cal1 with an empty pattern.
  for (const QString& c : calendars) r.calendars.append({c.section('=', 0, 0), c.section('=', 1)});
  QCOMPARE(json::writeQ(r.build()), expected);
  // Read back, the same choices.
  const RunRules back = RunRules::read(r.build());
  QCOMPARE(back.weekdays, weekdays);
  QCOMPARE(back.calendars, r.calendars);
}

void TstScheduleEntries::readRunRules_data() {
  QTest::addColumn<QString>("action");
  QTest::addColumn<QStringList>("weekdays");
  QTest::addColumn<QStringList>("calendars");

  // Rules are read in their stored order and a later one overrides: day 2 goes from a to b,
  // calendar c1 from b to c. The null in the list is passed over.
  QTest::newRow("last rule wins")
      << R"({"a":{"exec_dow":[1,2]},"b":{"exec_dow":[2],"exec_cal":["c1"]},"c":{"exec_cal":["c1",null]}})"
      << QStringList({"", "a", "b", "", "", "", ""}) << QStringList({"c1=c"});
  // 7 and -1 lie outside the days 0 to 6, and the number 5 is no calendar id. Monday is still set,
  // although it is given only as "1" and 1.0, so not both forms are refused. A rule that is an
  // array, or an exec_dow that is an object, adds nothing and does not spoil the others.
  QTest::newRow("garbage skipped")
      << R"({"a":{"exec_dow":[7,-1,"1",1.0,3],"exec_cal":[5,"k"]},"b":[],"c":{"exec_dow":{}}})"
      << QStringList({"", "a", "", "a", "", "", ""}) << QStringList({"k=a"});
  QTest::newRow("empty") << "{}" << QStringList(7, QString()) << QStringList();
}

void TstScheduleEntries::readRunRules() {
  QFETCH(QString, action);
  QFETCH(QStringList, weekdays);
  QFETCH(QStringList, calendars);
  const RunRules r = RunRules::read(jsonObject(action));
  QCOMPARE(r.weekdays, weekdays);
  QStringList cals;
  // Written back as "calendar=pattern", the form of the table, so that order and pairing are
  // compared in one go.
  for (const auto& [c, p] : r.calendars) cals << c + "=" + p;
  QCOMPARE(cals, calendars);
}

ZELMO_TEST_MAIN(TstScheduleEntries)

}  // namespace tst_schedule_entries

#include "tst_schedule_entries.moc"
