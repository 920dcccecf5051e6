// Gallery of the equipment view, grabbed to PNG for a look by eye (build/tests/gallery):
// every device tile for every point type and state, wide and narrow; group and scene
// tiles; the operation pages of the main types and the group operation page in English,
// Japanese, Thai and Spanish, every label fitting its control.
#include "support/test_main.h"
#include <QDir>
#include <QImage>
#include <QPainter>
#include <QTest>

#include "a11y_audit.h"
#include "text_fit_audit.h"
#include "ZelmoLib/commands/equipment_commands.h"
#include "ZelmoLib/api/model_reads.h"
#include "ZelmoLib/json_util.h"
#include "ZelmoLib/link/link_config.h"
#include "ZelmoLib/status/point_status.h"
#include "ZelmoLib/timing.h"
#include "ZelmoPage/equipment/device_operation_page.h"
#include "ZelmoPage/equipment/point_sheet.h"
#include "ZelmoPage/equipment/group_operation_page.h"
#include "ZelmoPage/equipment/group_pages.h"
#include "ZelmoWidget/equipment/device_screen.h"
#include "ZelmoWidget/equipment/device_tile.h"
#include "ZelmoWidget/equipment/group_screen.h"
#include "ZelmoWidget/equipment/scene_screen.h"
#include "ZelmoWidget/equipment/setpoint_panel.h"
#include "ZelmoWidget/kit/range_slider.h"
#include "ZelmoWidget/equipment/value_icon.h"
#include "ZelmoWidget/kit/tab_selection.h"
#include "ZelmoWidget/kit/zelmo_metrics.h"
#include "ZelmoWidget/kit/zelmo_style.h"
#include "equip_rig.h"
#include "frame_support.h"
#include "support/test_key.h"
#include "support/test_paths.h"

namespace tst_equip_gallery {

using namespace zelmo;
using zelmo::test::settle;
namespace bj = boost::json;

namespace {
using namespace std::chrono_literals;

// Takes the parse result without checking it, so the text has to be a valid JSON object. The
// callers pass literals from the tables here or text put together from them.
bj::object obj(const char* text) { return json::parseObject(text).value(); }

// One row of the type table, with its JSON kept as raw text that obj() parses at each use. The
// type name also goes into the PNG's file name, so it has to be unique in the table, or a later
// sheet overwrites an earlier one.
struct TypeCase {
  const char* type;
  // Holds no "type" key: deviceTilesByTypeAndState adds it from the field above before the look is
  // made.
  const char* info;
  const char* status;  // the "on" state; the other states are made from it
};

// One point of each type with the live attributes it reports.
const TypeCase kTypes[] = {
    {"Ac", R"({"icon":"AC1.png","name":"Meeting room A","sp_cap":true,"fanstep_cap":{"S":3}})",
     R"({"stat":"on","mode":"C","csp":24.0,"hsp":21.0,"temp":25.5,"fanstep":"M","flap":2,"filter":"on"})"},
    {"Chiller", R"({"icon":"Pump.png","name":"Chiller plant","sp_cap":true})",
     R"({"stat":"on","mode":"C","csp":7.0,"wtemp":9.5})"},
    {"Refrige", R"({"icon":"Showcase1.png","name":"Cold room","sp_cap":true,"hum_cap":true})",
     R"({"stat":"on","mode":"H","csp":-18.0,"defrost":"on","hum_sp":60})"},
    {"Switch", R"({"icon":"Light1.png","name":"Corridor lights"})", R"({"stat":"on"})"},
    {"Level", R"({"icon":"Level1.png","name":"Hall dimmer","unit":"%"})", R"({"av":60})"},
    {"LevelSw", R"({"icon":"Level2.png","name":"Dimmer meeting A","unit":"%"})", R"({"stat":"on","av":40})"},
    {"Rgbw", R"({"icon":"Light3.png","name":"Lobby colour lights"})", R"({"stat":"on"})"},
    {"Shutter", R"({"icon":"RollerShutter.png","name":"Shutter east"})", R"({})"},
    {"Lock", R"({"icon":"Lock1.png","name":"Main entrance"})", R"({"lock":"open","bat":85})"},
    {"Dehumi", R"({"icon":"Dehumi.png","name":"Server room dehumidifier","fanstep_cap":{"S":2}})",
     R"({"stat":"on","fanstep":"H","hum_sp":50})"},
    {"Hrv", R"({"icon":"Hrv.png","name":"Ventilation 1F"})",
     R"({"stat":"on","vmode":"HX","vamount":"H","freshup":"on"})"},
    {"Apu", R"({"icon":"AirPurifire.png","name":"Air purifier lobby","fanstep_cap":{"S":3}})",
     R"({"stat":"on","mode":"C","apu_mode":"MA","fanstep":"M","filter":"on"})"},
    {"Value", R"({"icon":"Temp.png","name":"Outdoor temperature","usage":"temp","unit":"DEG"})", R"({"av":12.5})"},
    {"Meter", R"({"icon":"Meter.png","name":"Main power meter","unit":"kWh"})", R"({"meter":123456})"},
    {"SMeter", R"({"icon":"Meter.png","name":"Water meter","unit":"m3","sub_unit":"L"})",
     R"({"meter":420,"value":12})"},
    {"Status", R"({"icon":"Pump.png","name":"Pump run"})", R"({"stat":"on"})"},
    {"SensorStat", R"({"icon":"MotionSensor.png","name":"Motion 3F"})", R"({"stat":"on","bat":20})"},
    {"Occupied", R"({"icon":"Keycard.png","name":"Room 301 occupied"})", R"({"stat":"on"})"},
    {"Selection", R"({"icon":"Multistat.png","name":"Building mode","selection":{"1":"Day","2":"Night"}})",
     R"({"mstat":"1"})"},
    {"MultiStat", R"({"icon":"Status2.png","name":"Elevator status"})", R"({"stat":"on","ch_master":true})"},
    {"Alert", R"({"icon":"FloodSensor.png","name":"Water leak"})", R"({"stat":"on"})"},
    {"Error", R"({"icon":"Alert.png","name":"Lift fault relay"})", R"({"stat":"on"})"},
    {"Cu", R"({"icon":"Fan2.png","name":"Outdoor unit roof"})", R"({"stat":"on"})"},
    {"Ir", R"({"icon":"AC2.png","name":"IR unit"})", R"({"stat":"on","mode":"H","hsp":22.0})"},
};

// A state is a set of keys laid over a type's "on" status by merged(), so one list serves types
// that report quite different attributes.
struct State {
  const char* name;
  const char* changes;
};
// The names "off" and "lost" are compared as text in deviceTilesByTypeAndState: the first limits
// the changes to keys the type reports, the second turns on extra checks. Renaming either drops
// that handling without an error. The length of this list is also the number of rows on each
// sheet.
const State kStates[] = {
    {"on", R"({})"},
    {"off", R"({"stat":"off","lock":"close","av":0})"},
    {"error", R"({"error":{"E101":true,"E7":false}})"},
    {"alert", R"({"alert":{"water_leak":true},"foff":"on"})"},
    {"lost", R"({"comm_stat":false})"},
    {"setback", R"({"sb_stat":"on"})"},
};

// Each entry has to end with its closing brace and nothing after it, because deviceTilesByMode
// cuts off the last character to add a "stat" key. An entry may replace a base value: the second
// one sets "hsp" to 21.0 over the base's 20.0.
const char* kModes[] = {R"({"mode":"C"})",
                        R"({"mode":"H","hsp":21.0})",
                        R"({"mode":"F"})",
                        R"({"mode":"D"})",
                        R"({"mode":"A","actual_mode":"C"})",
                        R"({"mode":"A","actual_mode":"H"})",
                        R"({"mode":"A","actual_mode":"F","hsp":22.0})",
                        R"({"mode":"A"})",
                        R"({"mode":"T"})"};

// The base status with the changes; `onlyHeld` changes only keys the base reports.
StateMap merged(const char* base, const char* changes, bool onlyHeld = false) {
  bj::object s = obj(base);
  // With onlyHeld, the "off" changes applied to a Switch's {"stat":"on"} set "stat" to "off" and
  // skip "lock" and "av", which a Switch does not report; a Lock takes just "lock". Without it,
  // missing keys are added, which is how "error" and "alert" reach types whose base status lacks
  // them.
  for (const auto& kv : obj(changes))
    if (!onlyHeld || s.contains(kv.key())) s[kv.key()] = kv.value();
  return std::make_shared<const bj::object>(std::move(s));
}

// A sheet of tiles: one row per case, the wide tile and the narrow (full-width) tile.
QImage tileSheet(const std::vector<std::pair<QString, DeviceTileLook>>& rows) {
  // The widths add up from the left: label from 10 to 150, wide tile from 160, a gap of 30, then
  // the narrow tile, which ends at 610 + wideW. The image is 630 + wideW wide, so 20 pixels stay
  // free on the right. Change the offsets in the loop together with this sum, or tiles are cut
  // off.
  const int wideW = DeviceTilePainter::kWideWidth, narrowW = 420, h = DeviceTilePainter::kHeight;
  QImage img(QSize(150 + wideW + narrowW + 60, int(rows.size()) * (h + 14) + 20), QImage::Format_ARGB32);
  // A QImage made from a size has undefined pixels, so the background has to be filled before
  // painting starts.
  img.fill(ZelmoColors::background);
  QPainter p(&img);
  p.setRenderHint(QPainter::Antialiasing);
  int y = 10;
  for (const auto& [label, look] : rows) {
    // Pen and font are set again for each row, since the tiles are painted with the same painter
    // in between.
    p.setPen(ZelmoColors::fontGray);
    p.setFont(ZelmoStyle::message.font());
    p.drawText(QRect(10, y, 140, h), Qt::AlignVCenter | Qt::TextWordWrap, label);
    DeviceTilePainter::paint(p, QRectF(160, y, wideW, h), look, true);
    DeviceTilePainter::paint(p, QRectF(160 + wideW + 30, y, narrowW, h), look, false);
    // Must match the row height in the image size: a larger step here would push the last rows off
    // the sheet.
    y += h + 14;
  }
  return img;
}
}  // namespace

// Qt Test runs initTestCase first, and the slots after it rely on the words, key and link settings
// it leaves behind. The tile and chip tests paint from literals alone; the list, sheet and focus
// tests each log in to an EquipRig of their own.
class TstEquipGallery : public QObject {
  Q_OBJECT
 private Q_SLOTS:
  void initTestCase();
  void deviceTilesByTypeAndState();
  void deviceTilesByMode();
  void chipsAndCard();
  void listsAndPages();
  void operationSheets_data();
  void operationSheets();
  void focusedControls();

 private:
  // Kept as a member because a QTemporaryDir deletes its directory when destroyed, and the slots
  // still run after initTestCase returns.
  std::unique_ptr<QTemporaryDir> m_env;
};

void TstEquipGallery::initTestCase() {
  m_env = test::isolateEnvironment("equip-gallery");
  QVERIFY(test::await(rsys().load()));
  rsys().localSettings.privateKey = test::testPrivateKeyPem();
  auto& config = LinkConfig::current();
  // 30 and 31 stay apart from the numbers the rigs of this class take: 32 for the lists, 33
  // onwards for the languages and 38 for the focus shots.
  config.discoveryAddress = test::equipLoopback(30);
  config.broadcastTarget = test::equipLoopback(31).toString();
  Timing::current().addressRefresh = 20ms;
}

// Makes the looks straight from info and status, with no controller behind them. Types are the
// outer loop and states the inner one, so the looks of one type lie next to each other, and the
// slicing into sheets below depends on that.
void TstEquipGallery::deviceTilesByTypeAndState() {
  std::vector<std::pair<QString, DeviceTileLook>> all;
  for (const TypeCase& t : kTypes) {
    bj::object info = obj(t.info);
    info["type"] = t.type;
    for (const State& s : kStates) {
      const DeviceTileLook look =
          DeviceTileLooks::of(info, merged(t.status, s.changes, QString(s.name) == "off"), true);
      // Holds even for the Shutter, whose "on" status is an empty object.
      QVERIFY(!look.empty);
      // A point without communication must not show old readings: its icon turns grey, and both
      // the monitoring chips and the warnings are gone. Wrapping the name in a QString compares
      // the text; two char pointers would compare addresses.
      if (QString(s.name) == "lost") {
        QCOMPARE(look.iconColor, ZelmoColors::inactive);
        QVERIFY(look.monitoring.empty() && look.warnings.empty());
      }
      all.emplace_back(QString("%1 %2").arg(t.type, s.name), look);
    }
  }
  // One sheet per type, so that each stays readable.
  const size_t perSheet = std::size(kStates);
  // Steps one type at a time, so i / perSheet is the type's index: with six states, i = 12 gives
  // index 2, the Refrige sheet.
  for (size_t i = 0; i < all.size(); i += perSheet) {
    std::vector<std::pair<QString, DeviceTileLook>> part(all.begin() + i,
                                                         all.begin() + std::min(all.size(), i + perSheet));
    // save() returns false when the file can't be written, so a missing gallery directory fails
    // the test instead of passing with no picture.
    QVERIFY(tileSheet(part).save(zelmo::test::galleryDir() +
                                 QString("/equip_tiles_%1.png").arg(kTypes[i / perSheet].type)));
  }
}

void TstEquipGallery::deviceTilesByMode() {
  std::vector<std::pair<QString, DeviceTileLook>> rows;
  bj::object info =
      obj(R"({"icon":"AC1.png","name":"Meeting room A","type":"Ac","sp_cap":true,"fanstep_cap":{"S":3}})");
  for (const char* mode : kModes)
    for (const char* stat : {"on", "off"}) {
      // Swaps the closing brace for one more key: {"mode":"C"} becomes {"mode":"C","stat":"on"}.
      // The arg() applies to the second string alone, before the two are joined.
      const QString changes = QString(mode).chopped(1) + QString(R"(,"stat":"%1"})").arg(stat);
      rows.emplace_back(
          QString(mode).remove('"').remove('{').remove('}') + " " + stat,
          DeviceTileLooks::of(info, merged(R"({"csp":24.0,"hsp":20.0,"temp":25.5})", changes.toUtf8().constData()),
                              true));
    }
  QVERIFY(tileSheet(rows).save(zelmo::test::galleryDir() + "/equip_tiles_modes.png"));
}

void TstEquipGallery::chipsAndCard() {
  // The box lives on the stack and its layouts make it the parent of the widgets created with new
  // below, so they are destroyed with it.
  QWidget box;
  box.setStyleSheet("background: #F1F3F6");
  auto* col = new QVBoxLayout(&box);
  auto* row = new QHBoxLayout;
  // Empty strings leave out that part of the chip, and a default QColor is an invalid one, meaning
  // no colour of its own was given.
  auto chip = [](QString icon, QString value, QString unit, QColor bg, QColor fg) {
    Chip c;
    c.icon = icon, c.value = value, c.unit = unit, c.background = bg, c.foreground = fg;
    c.margin = QMarginsF(3, 3, 3, 3);
    return new ValueIcon(c);
  };
  row->addWidget(chip("assets/icons/thermometer.svg", "24.0", "DEG", ZelmoColors::inputArea, {}));
  row->addWidget(chip("assets/icons/cooling.svg", {}, {}, ZelmoColors::cool, ZelmoColors::white));
  row->addWidget(chip("assets/icons/warning.svg", "E101", {}, QColor(0xFC, 0xD0, 0xD0), ZelmoColors::alert));
  // The limit case: a chip with no icon, value or unit still has to paint.
  row->addWidget(chip({}, {}, {}, ZelmoColors::inputArea, {}));
  row->addStretch(1);
  col->addLayout(row);
  col->addWidget(new ControllerInfo(
      {"Demo office with a rather long name that scrolls", "alder", "", "127.0.0.1", "02:00:00:00:00:01", ""}));
  box.resize(520, 140);
  box.show();
  settle();
  QVERIFY(box.grab().toImage().save(zelmo::test::galleryDir() + "/equip_chips_card.png"));
}

void TstEquipGallery::listsAndPages() {
  test::EquipRig rig(32);
  QVERIFY(rig.loggedIn);
  for (const QSize size : {QSize(1280, 720), QSize(600, 720)}) {
    // Goes into each file name, so the two sizes have to fall on different sides of isWide(), or
    // the second pass overwrites the pictures of the first.
    const QString tag = ZelmoMetrics::isWide(size.width()) ? "wide" : "narrow";
    auto root = test::shownRoot(size);
    auto* screen = new DeviceScreen(rsys().current(), rig.conn->model().pointIdList());
    root->setScreen(screen);
    settle();
    QVERIFY(root->grab().toImage().save(zelmo::test::galleryDir() + "/equip_device_list_" + tag + ".png"));
    // Each screen is audited before the next setScreen() puts another in its place.
    ZELMO_VERIFY_ACCESSIBLE(root);

    auto* groups = new GroupScreen(rsys().current(), rig.conn->model().groupIdList());
    root->setScreen(groups);
    // Waits until the group screen reports that it is done; a grab before that could catch it
    // still loading.
    QTRY_COMPARE(groups->phase(), GroupScreen::Phase::Done);
    settle();
    QVERIFY(root->grab().toImage().save(zelmo::test::galleryDir() + "/equip_group_list_" + tag + ".png"));
    ZELMO_VERIFY_ACCESSIBLE(root);

    RefreshHolder refresh;
    root->setScreen(new SceneScreen(rsys().currentShared(), refresh));
    settle();
    QVERIFY(root->grab().toImage().save(zelmo::test::galleryDir() + "/equip_scene_list_" + tag + ".png"));
    ZELMO_VERIFY_ACCESSIBLE(root);
  }
}

void TstEquipGallery::operationSheets_data() {
  QTest::addColumn<QString>("language");
  // The position in this list also picks the rig's address, 33 plus the index. A fifth language
  // would take 37, but a sixth would take 38, which focusedControls uses.
  for (const QString& lang : test::galleryLanguages()) QTest::newRow(qPrintable(lang)) << lang;
}

// The point sheets of the main types and the group sheet, in languages whose words are
// longer or whose scripts need other sizes: every label fits its control.
void TstEquipGallery::operationSheets() {
  QFETCH(QString, language);
  // Set before the rig and the pages are made, and named so that it lasts to the end of the slot;
  // an unnamed temporary would be destroyed at the end of this statement.
  const test::LanguageScope words(language);
  const QString suffix = test::languageSuffix(language);
  // One fake controller per language, 127.B.14.33 to .36.
  test::EquipRig rig(33 + int(test::galleryLanguages().indexOf(language)));
  QVERIFY(rig.loggedIn);
  for (const QSize size : {QSize(1280, 720), QSize(600, 720)}) {
    const QString tag = ZelmoMetrics::isWide(size.width()) ? "wide" : "narrow";
    auto root = test::shownRoot(size);
    root->setScreen(new QWidget);
    for (const char* id : {"a1", "u1", "l1", "v1", "r1"}) {
      openPointSheet(root.get(), id);
      settle();
      // Lets the event loop run 30 ms more after settling, so that short timers can still fire
      // before the shot.
      QTest::qWait(30);
      QVERIFY(root->grab().toImage().save(zelmo::test::galleryDir() +
                                          QString("/equip_op_%1_%2%3.png").arg(id, tag, suffix)));
      ZELMO_VERIFY_ACCESSIBLE(root);
      ZELMO_VERIFY_TEXT_FITS(root);
      // Closes the sheet on top before the next one opens; otherwise the sheets would pile up, and
      // the grab and audits would cover earlier ones too.
      root->navigator()->top()->close();
      settle();
    }
  }
  for (const QSize size : {QSize(1280, 720), QSize(900, 720)}) {
    // The group sheet is split at 1080 here, not by isWide() as the point sheets above are, and
    // the narrow case is 900 wide rather than 600.
    const QString tag = size.width() >= 1080 ? "wide" : "narrow";
    auto root = test::shownRoot(size);
    root->setScreen(new QWidget);
    settle();
    // The groups are fetched and awaited before the sheet for "g1" is opened. The open call
    // returns whether it worked, so a failure stops here and not at the grab.
    QVERIFY(test::await(rig.conn->equipment().updateGroup()));
    QVERIFY(openGroupOperationSheet(root.get(), "g1"));
    settle();
    QTest::qWait(30);
    QVERIFY(root->grab().toImage().save(zelmo::test::galleryDir() + "/equip_group_op_" + tag + suffix + ".png"));
    ZELMO_VERIFY_ACCESSIBLE(root);
    ZELMO_VERIFY_TEXT_FITS(root);
    // Each further section, as a user opens it by its tab.
    auto* tabs = test::visibleChild<TabSelection>(root.get(), QStringLiteral("tabs"));
    // Starts at 1 because the shot above already covers the section shown on opening. If no tab
    // bar is visible, the loop is skipped and that one shot stands for the whole sheet.
    for (std::size_t i = 1; tabs && i < tabs->tabs().size(); ++i) {
      QTest::mouseClick(tabs->tabs().at(i), Qt::LeftButton);
      settle();
      QVERIFY(root->grab().toImage().save(zelmo::test::galleryDir() +
                                          QString("/equip_group_op_%1_tab%2%3.png").arg(tag).arg(i).arg(suffix)));
      ZELMO_VERIFY_TEXT_FITS(root);
    }
  }
}

// The point sheet with the keyboard on "+" and on the mode button, and the group sheet with
// it on a mode button and on the set-point slider: each wears the focus ring.
void TstEquipGallery::focusedControls() {
  test::EquipRig rig(38);
  QVERIFY(rig.loggedIn);
  auto root = test::shownRoot({1280, 720});
  root->setScreen(new QWidget);
  // A widget gets keyboard focus only in the active window, so without this the hasFocus() check
  // in shoot would fail.
  root->activateWindow();
  settle();
  // A QVERIFY that fails in here returns from the lambda only: the test is marked as failed, but
  // the slot goes on to its next step. A null widget is caught by the first check, so callers may
  // pass a lookup's result directly.
  const auto shoot = [&](QWidget* focused, const QString& file) {
    QVERIFY(focused);
    const QImage unfocused = root->grab().toImage();
    // The Tab reason marks the focus as coming from the keyboard, which widgets and styles can
    // treat differently from a click. The picture must then differ from the one grabbed before,
    // which proves that the focus is visible.
    focused->setFocus(Qt::TabFocusReason);
    QVERIFY(focused->hasFocus());
    const QImage shot = root->grab().toImage();
    QVERIFY(shot != unfocused);
    QVERIFY(shot.save(zelmo::test::galleryDir() + QStringLiteral("/") + file));
  };
  // "a1" is on, so the gauge and its buttons show.
  rig.push(R"({"a1":{"stat":"on"}})");
  // The push arrives through the link some time later, so the model has to hold "on" before the
  // sheet opens.
  QTRY_COMPARE(json::stringOr(*rig.conn->model().getPointStatusProvider(QStringLiteral("a1"))->state(), "stat"),
               QStringLiteral("on"));
  openPointSheet(root.get(), QStringLiteral("a1"));
  // This wait also guards the code below, where gauge is dereferenced for its "+" button before
  // shoot can check anything.
  QTRY_VERIFY(root->findChild<SetpointPanel*>());
  settle();
  auto* gauge = root->findChild<SetpointPanel*>();
  shoot(gauge->plusButton(), QStringLiteral("equip_op_focus_plus.png"));
  shoot(test::visibleChild<QWidget>(root.get(), QStringLiteral("ctl:mode")), QStringLiteral("equip_op_focus_mode.png"));
  ZELMO_VERIFY_ACCESSIBLE(root);
  root->navigator()->top()->close();
  settle();
  QVERIFY(test::await(rig.conn->equipment().updateGroup()));
  QVERIFY(openGroupOperationSheet(root.get(), "g1"));
  // The controls may appear after the sheet has opened, so wait for one of them before looking any
  // up.
  QTRY_VERIFY(test::visibleChild<QWidget>(root.get(), QStringLiteral("mode:C")));
  settle();
  shoot(test::visibleChild<QWidget>(root.get(), QStringLiteral("mode:C")),
        QStringLiteral("equip_group_op_focus_mode.png"));
  auto* sp = test::visibleChild<QWidget>(root.get(), QStringLiteral("slider:sp"));
  // Checked here because findChild() is called on it in the next statement; a missing slider
  // inside it is left to shoot's own check.
  QVERIFY(sp);
  shoot(sp->findChild<RangeSlider*>(), QStringLiteral("equip_group_op_focus_slider.png"));
  ZELMO_VERIFY_ACCESSIBLE(root);
}

ZELMO_TEST_MAIN(TstEquipGallery)

}  // namespace tst_equip_gallery

#include "tst_equip_gallery.moc"
