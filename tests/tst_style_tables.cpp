// The colours, text styles and icon tables, every entry against the values the kit must
// hold, in order; and the one wide/narrow rule, which pages and tiles share.
#include "support/test_main.h"
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QLabel>
#include <QRawFont>
#include <QScopeGuard>
#include <QGlyphRun>
#include <QTest>
#include <QTextLayout>

#include "ZelmoPage/global_access.h"

#include "ZelmoWidget/equipment/tile_list.h"
#include "ZelmoWidget/guest/guest_room_tiles.h"
#include "ZelmoWidget/kit/control_paint.h"
#include "ZelmoWidget/kit/zelmo_colors.h"
#include "ZelmoWidget/kit/zelmo_icons.h"
#include "ZelmoWidget/kit/zelmo_metrics.h"
#include "ZelmoWidget/kit/zelmo_page_with_side_menu.h"
#include "ZelmoWidget/kit/zelmo_style.h"
#include "ZelmoWidget/msm/msm_tile.h"
#include "frame_support.h"

namespace tst_style_tables {

using namespace zelmo;

}  // namespace tst_style_tables
// Compares the kit's colours, text styles and icon maps with literal copies kept here, then lays
// out text, renders icons and shows widgets for what a table comparison can't tell. The constant
// arrays are the expected side, and the tests walk through them entry by entry. A test with a
// _data partner runs once per row and fetches its values by column name. scriptFaces changes the
// shared display language and sets it back to EN. The metatypes make icon map pointers and text
// styles usable as test columns; the macro specialises a Qt template at global scope, so the
// namespace closes and opens again around it.
Q_DECLARE_METATYPE(const zelmo::IconMap*)
Q_DECLARE_METATYPE(zelmo::TextStyle)
namespace tst_style_tables {

namespace {

using Pairs = std::vector<std::pair<QString, QString>>;

// The expected value is written as plain 0xRRGGBB without alpha; colors() adds the opaque alpha
// before it compares.
struct ColorRow {
  const char* name;
  QColor held;
  QRgb expected;
};

// An invalid QColor() in the colour field means that the style sets no colour of its own. It is a
// value to be matched like the others: QColor() equals another invalid colour but not black, so a
// style that gained an explicit black would fail.
struct StyleRow {
  const char* name;
  TextStyle held;
  int size;
  int weight;
  QColor color;
};

// A colour is checked only if it has a row here, so a new one needs its own. inputArea and disable
// share 0xE0E4EB, while checkMark and green differ in the red channel alone, 0x7A against 0x71, so
// those two can't stand in for each other.
const ColorRow kColors[] = {{"active", ZelmoColors::active, 0x26C4FF},
                            {"inactive", ZelmoColors::inactive, 0xAEB7BC},
                            {"background", ZelmoColors::background, 0xF1F3F6},
                            {"alert", ZelmoColors::alert, 0xF14444},
                            {"inputArea", ZelmoColors::inputArea, 0xE0E4EB},
                            {"disable", ZelmoColors::disable, 0xE0E4EB},
                            {"fontGray", ZelmoColors::fontGray, 0x5F676C},
                            {"fontBlack", ZelmoColors::fontBlack, 0x131314},
                            {"pageInactive", ZelmoColors::pageInactive, 0xD4D8E0},
                            {"yellow", ZelmoColors::yellow, 0xE8C618},
                            {"cool", ZelmoColors::cool, 0x0094FF},
                            {"lightGray", ZelmoColors::lightGray, 0xE0E0E0},
                            {"heat", ZelmoColors::heat, 0xFF5977},
                            {"checkMark", ZelmoColors::checkMark, 0x7ACD26},
                            {"green", ZelmoColors::green, 0x71CD26},
                            {"fan", ZelmoColors::fan, 0x00D5A0},
                            {"commAlert", ZelmoColors::commAlert, 0x0016D0},
                            {"commAlertBg", ZelmoColors::commAlertBg, 0xB7D7FD},
                            {"orange", ZelmoColors::orange, 0xFF6B00},
                            {"onColor", ZelmoColors::onColor, 0x61F875},
                            {"hint", ZelmoColors::hint, 0x828B8F},
                            {"white", ZelmoColors::white, 0xFFFFFF}};

// Sizes are in pixels and weights on Qt's scale, where 400 is normal, 500 medium and 600
// semi-bold. scriptFaces_data builds on these numbers: a changed size or weight here usually means
// changed rows there too.
const StyleRow kStyles[] = {{"std", ZelmoStyle::std, 14, 400, QColor()},
                            {"message", ZelmoStyle::message, 12, 400, QColor()},
                            {"title", ZelmoStyle::title, 17, 500, QColor()},
                            {"titleS", ZelmoStyle::titleS, 13, 500, QColor()},
                            {"tileTitle", ZelmoStyle::tileTitle, 14, 500, QColor()},
                            {"unit", ZelmoStyle::unit, 8, 400, ZelmoColors::fontGray},
                            {"largeValue", ZelmoStyle::largeValue, 20, 500, QColor()},
                            {"value", ZelmoStyle::value, 10, 500, QColor()},
                            {"buttonLabel", ZelmoStyle::buttonLabel, 15, 600, ZelmoColors::white},
                            {"iconLabel", ZelmoStyle::iconLabel, 9, 400, ZelmoColors::fontGray},
                            {"pageTitle", ZelmoStyle::pageTitle, 24, 600, QColor()}};

// Vectors of pairs and not QMaps, because the order is part of what is checked: a QMap would sort
// the modes to A, C, D and so on, while the kit must give C, H, F, D, A, T. The same file may
// serve several kinds, as cooling.svg does for mode and wmode. Mind the flap names: kind flap uses
// the flap2_ files for its numbers, and kind flap2 uses the horizontal_flap_ files.
const std::vector<std::pair<QString, Pairs>> kIconList = {
    {"mode",
     {{"C", "cooling.svg"},
      {"H", "sun.svg"},
      {"F", "fan.svg"},
      {"D", "dry.svg"},
      {"A", "auto_colour.svg"},
      {"T", "air_conditioning.svg"}}},
    {"wmode", {{"C", "cooling.svg"}, {"H", "sun.svg"}}},
    {"mode2",
     {{"NON", "non.svg"},
      {"RD", "reheat_dry.svg"},
      {"AD", "auto_dry.svg"},
      {"GS", "good_sleep.svg"},
      {"BD", "bath_dry.svg"},
      {"PH", "pre_heat.svg"}}},
    {"fanstep2", {{"L", "fan2_1.svg"}, {"H", "fan2_2.svg"}, {"A", "fan2_auto.svg"}}},
    {"fanstep3",
     {{"L", "fan3_1.svg"}, {"M", "fan3_2.svg"}, {"H", "fan3_3.svg"}, {"A", "fan3_auto.svg"}, {"Q", "fan3_quiet.svg"}}},
    {"fanstep5",
     {{"L", "fan5_1.svg"},
      {"LM", "fan5_2.svg"},
      {"M", "fan5_3.svg"},
      {"MH", "fan5_4.svg"},
      {"H", "fan5_5.svg"},
      {"A", "fan5_auto.svg"},
      {"Q", "fan5_quiet.svg"}}},
    {"fanstep3_hotel", {{"L", "fan3_1.svg"}, {"M", "fan3_2.svg"}, {"H", "fan3_3.svg"}}},
    {"flap",
     {{"0", "flap2_0.svg"},
      {"1", "flap2_1.svg"},
      {"2", "flap2_2.svg"},
      {"3", "flap2_3.svg"},
      {"4", "flap2_4.svg"},
      {"N", "flap_N.svg"},
      {"S", "flap_S.svg"},
      {"A", "flap_A.svg"}}},
    {"flap2",
     {{"0", "horizontal_flap_0.svg"},
      {"1", "horizontal_flap_1.svg"},
      {"2", "horizontal_flap_2.svg"},
      {"3", "horizontal_flap_3.svg"},
      {"4", "horizontal_flap_4.svg"},
      {"N", "horizontal_flap_N.svg"},
      {"S", "horizontal_flap_S.svg"},
      {"A", "horizontal_flap_A.svg"}}},
    {"vent", {{"AV", "auto_ventilation.svg"}, {"NV", "bath_ventilation.svg"}}},
    {"bvent", {{"S", "bathvent_stop.svg"}, {"L", "bathvent_L.svg"}, {"H", "bathvent_H.svg"}}},
    {"hum", {{"L", "humidity_Control_1.svg"}, {"M", "humidity_Control_2.svg"}, {"H", "humidity_Control_3.svg"}}},
    {"vmode", {{"A", "HRV_auto.svg"}, {"HX", "HRV_ex.svg"}, {"S", "HRV_bypass.svg"}}},
    {"vamount", {{"L", "fan2_1.svg"}, {"H", "fan2_2.svg"}}},
    {"apu_mode",
     {{"MA", "fan_1.svg"},
      {"AA", "auto.svg"},
      {"ECO", "econo_mode.svg"},
      {"PET", "apu_pet.svg"},
      {"CRC", "apu_crc.svg"}}}};

// Used twice by storedIconNames: before Question.png for the points and after the rooms for the
// groups, so a change here changes both expectations. The left side is the stored name, the right
// side the asset drawn for it. The numbers on the two sides need not agree, as in Light1.png with
// light_2.svg, and two names may share one asset, as Dry.png and Humid.png do with humid.svg.
const Pairs kDevices = {{"AC1.png", "ac_1.svg"},
                        {"AC2.png", "ac_2.svg"},
                        {"AC3.png", "ac_3.svg"},
                        {"AC4.png", "ac_4.svg"},
                        {"AC5.png", "ac_5.svg"},
                        {"AC6.png", "ac_6.svg"},
                        {"AC7.png", "ac_7.svg"},
                        {"AC8.png", "ac_8.svg"},
                        {"AHU.png", "ahu.svg"},
                        {"AirPurifire.png", "tobrel_air_purifier.svg"},
                        {"Alert.png", "alert.svg"},
                        {"Curtain.png", "curtain.svg"},
                        {"CO2.png", "co2_sensor.svg"},
                        {"Dehumi.png", "dehumidifier.svg"},
                        {"Door.png", "door.svg"},
                        {"Dry.png", "humid.svg"},
                        {"Fan1.png", "fan_1.svg"},
                        {"Fan2.png", "fan_2.svg"},
                        {"FireAlarm.png", "fire_alarm.svg"},
                        {"FloodSensor.png", "flood_sensor.svg"},
                        {"Hrv.png", "hrv.svg"},
                        {"Humid.png", "humid.svg"},
                        {"Illuminance.png", "illuminance.svg"},
                        {"Keycard.png", "keycard.svg"},
                        {"Level1.png", "level_1.svg"},
                        {"Level2.png", "level_2.svg"},
                        {"Level3.png", "level_3.svg"},
                        {"Light1.png", "light_2.svg"},
                        {"Light2.png", "light_1.svg"},
                        {"Light3.png", "light_3.svg"},
                        {"Light4.png", "light_4.svg"},
                        {"Lock1.png", "lock_1.svg"},
                        {"Lock2.png", "lock_2.svg"},
                        {"Lock3.png", "lock_3.svg"},
                        {"Meter.png", "meter.svg"},
                        {"MotionSensor.png", "motion_sensor.svg"},
                        {"Multistat.png", "multistate.svg"},
                        {"PM2.5.png", "pm25.svg"},
                        {"Pump.png", "pump.svg"},
                        {"RollerShutter.png", "shutter_roller.svg"},
                        {"Screen.png", "screen.svg"},
                        {"Showcase1.png", "showcase1.svg"},
                        {"Showcase2.png", "showcase2.svg"},
                        {"SmokeDetector.png", "smoke_detector.svg"},
                        {"Status1.png", "status_1.svg"},
                        {"Status2.png", "status_2.svg"},
                        {"Switch1.png", "switch_2.svg"},
                        {"Switch2.png", "switch_1.svg"},
                        {"Temp.png", "thermometer.svg"},
                        {"TV.png", "tv.svg"},
                        {"Window1.png", "window_1.svg"},
                        {"Window2.png", "window_2.svg"}};

// Comes before kDevices in the group map. No name occurs in both lists, which matters because a
// lookup by key could return just one of two entries with the same name.
const Pairs kRooms = {{"DefaultGrp.png", "default_group.svg"},
                      {"Building.png", "building.svg"},
                      {"Floor.png", "floor.svg"},
                      {"House.png", "house.svg"},
                      {"Office.png", "office.svg"},
                      {"Room.png", "room.svg"},
                      {"LivingRoom.png", "living_room.svg"},
                      {"StudyRoom.png", "study_room.svg"},
                      {"BedRoom.png", "bed_room.svg"},
                      {"Garage.png", "garage.svg"},
                      {"Kitchen.png", "kitchen.svg"},
                      {"Double.png", "double_bed.svg"},
                      {"Single.png", "single_bed.svg"},
                      {"Suite.png", "suite_room.svg"},
                      {"Twin.png", "double_bed.svg"},
                      {"Resort.png", "resort_villa.svg"}};

// Scenes have a map of their own, with no device or room names mixed in, so a name from the other
// tables makes the key comparison fail.
const Pairs kScenes = {{"DefaultScene.png", "default_scene.svg"},
                       {"Backhome.png", "scene_back_home.svg"},
                       {"Leave.png", "scene_leave_home.svg"},
                       {"Lunch.png", "scene_lunch.svg"},
                       {"Night.png", "scene_night.svg"},
                       {"Officetime.png", "scene_office_time.svg"},
                       {"OpenOffice.png", "scene_open_office.svg"},
                       {"Sleep.png", "scene_sleep.svg"},
                       {"Wakeup.png", "scene_wake_up.svg"}};

// Not a slice of kRooms: the order differs, and a name may lead to another asset. Double.png is
// twin_bed.svg here but double_bed.svg among the rooms, so a stored name means something only
// together with its map.
const Pairs kGuestRooms = {{"Single.png", "single_bed.svg"},
                           {"Twin.png", "double_bed.svg"},
                           {"Double.png", "twin_bed.svg"},
                           {"Suite.png", "suite_room.svg"},
                           {"Resort.png", "resort_villa.svg"}};

// The left list is taken by value, so the constants stay as they are and the joined copy is
// returned. Pairs is just another name for a std::vector, so the compiler finds this operator
// through the enclosing namespace and not through its argument types; it has to stay visible from
// the tests.
Pairs operator+(Pairs a, const Pairs& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// Every entry of the map, in order, with its full asset path.
void compareMap(const IconMap& held, const Pairs& expected) {
  // Collected in the expected order for the last comparison, which finds what the lookups in the
  // loop can't: extra keys and a changed order.
  QStringList keys;
  for (const auto& [key, asset] : expected) {
    keys << key;
    // A missing key becomes an empty string, which never equals a path, so it fails here as a
    // wrong asset would. A failed QCOMPARE normally returns from this helper alone: the calling
    // test goes on to its next map, and one run can report several tables.
    QCOMPARE(held.value(key).value_or(QString()), QStringLiteral("assets/icons/") + asset);
  }
  QCOMPARE(held.keys(), keys);
}

// A settings hub with one menu entry: the page side of the wide/narrow rule.
class OneEntryHub : public ZelmoPageWithSideMenu {
 protected:
  // Makes a new label without a parent on each call, so the caller has to take it over.
  QList<QWidget*> contentPages() override { return {new QLabel(QStringLiteral("entry"))}; }
};

// One blank tile: the tile side of the rule.
class BlankTiles : public TileSource {
 public:
  // One tile is enough, since the test reads the list's layout and not its content. The tile
  // paints nothing and refuses taps, so tap() has nothing to do.
  int count() const override { return 1; }
  QSize wideTileSize() const override { return {200, 100}; }
  void paint(QPainter&, const QRectF&, int, bool, bool) override {}
  bool tappable(int) override { return false; }
  void tap(int, QPointF, QWidget*) override {}
  QString accessibleText(int) override { return {}; }
};

}  // namespace

// Qt Test runs the private slots in the order of their declaration and pairs each with the slot of
// the same name ending in _data. Q_OBJECT stands in a .cpp file here, so the generated .moc has to
// be included at the end, after the class is complete.
class TstStyleTables : public QObject {
  Q_OBJECT
 private Q_SLOTS:
  void colors();
  void textStyles();
  void codesKeepTheirX_data();
  void codesKeepTheirX();
  void statusIcons();
  void storedIconNames();
  void tablesDrawTheirAssetsApart_data();
  void tablesDrawTheirAssetsApart();
  void scriptFaces_data();
  void scriptFaces();
  void wideAndNarrowAgree_data();
  void wideAndNarrowAgree();
};

// One test over the whole table and not a row per colour: the first wrong entry ends it, and the
// name given to QVERIFY2 tells which one it was.
void TstStyleTables::colors() {
  for (const auto& row : kColors) {
    // Needs a check of its own, because QColor::rgb() reports an opaque alpha whatever the colour
    // holds; a half transparent colour would pass the next comparison.
    QVERIFY2(row.held.alpha() == 255, row.name);
    // For active, 0x26C4FF becomes 0xFF26C4FF, the form in which rgb() returns it.
    QVERIFY2(row.held.rgb() == (row.expected | 0xFF000000u), row.name);
  }
}

void TstStyleTables::textStyles() {
  for (const auto& row : kStyles) {
    QVERIFY2(row.held.size == row.size, row.name);
    QVERIFY2(row.held.weight == row.weight, row.name);
    // Also holds for the rows with QColor(), as two invalid colours are equal.
    QVERIFY2(row.held.color == row.color, row.name);
  }
}

void TstStyleTables::codesKeepTheirX_data() {
  QTest::addColumn<QString>("text");
  QTest::addColumn<int>("at");  // where the x stands in the text
  // The x of 0x1A is the character at index 15: twelve letters and spaces, a comma, a space and
  // the 0 come before it. Change the text and this number has to change too.
  QTest::newRow("maker code") << "Energy meter, 0x1A, 0x0203, meter" << 15;
  QTest::newRow("colour code") << "0xFF8800" << 1;
}

// A code such as "0x1A" is drawn with the letter x, never the body font's times sign (its
// contextual forms turn an x between digits into one), and stays as it was for files.
void TstStyleTables::codesKeepTheirX() {
  QFETCH(QString, text);
  QFETCH(int, at);
  // keepCodes may put zero width non-joiners (U+200C) into the text to break the font's contextual
  // forms. They are taken out again to show that nothing else was changed.
  const QString drawn = ZelmoStyle::keepCodes(text);
  QString plain = drawn;
  plain.remove(QChar(0x200C));
  QCOMPARE(plain, text);
  const QFont font = ZelmoStyle::std.font();
  // Gives the glyph the font really uses for the character at an index, after shaping, as the
  // neighbours decide on contextual forms. The whole text is therefore laid out and not just the
  // x. The result is -1 if no glyph comes back.
  const auto glyphOfX = [&](const QString& t, int index) {
    QTextLayout layout(t, font);
    layout.beginLayout();
    layout.createLine();
    layout.endLayout();
    const QList<QGlyphRun> runs = layout.glyphRuns(index, 1);
    return runs.isEmpty() || runs.first().glyphIndexes().isEmpty() ? -1 : int(runs.first().glyphIndexes().first());
  };
  // A lone x has no digits beside it, so it gives the plain letter to compare with. It must be a
  // real glyph: if both lookups gave -1, the comparison below would pass without having shown
  // anything.
  const int letter = glyphOfX(QStringLiteral("x"), 0);
  QVERIFY(letter >= 0);
  // Searched from the old index because inserted characters can only move the x to the right. In
  // 0xFF8800 it stands at 1, and a joiner put before it would move it to 2; the search finds it in
  // both cases.
  QCOMPARE(glyphOfX(drawn, drawn.indexOf(QLatin1Char('x'), at)), letter);
}

void TstStyleTables::statusIcons() {
  const auto& held = ZelmoIcons::iconList();
  // The kinds are compared first and as a whole list. The loop below asks for the expected kinds
  // alone, so it would not notice an extra kind or another order.
  QStringList kinds;
  for (const auto& [kind, entries] : kIconList) kinds << kind;
  QStringList heldKinds;
  for (const auto& [kind, map] : held) heldKinds << kind;
  QCOMPARE(heldKinds, kinds);
  for (const auto& [kind, entries] : kIconList) {
    // Fetched by name and not from the list above, so that the lookup is tested as well. It gives
    // a pointer, which is checked before compareMap takes the map by reference.
    const IconMap* map = ZelmoIcons::getIconMap(kind);
    QVERIFY2(map, qPrintable(kind));
    compareMap(*map, entries);
  }
}

void TstStyleTables::storedIconNames() {
  // The joined order counts: Question.png has to come last among the points, and the rooms before
  // the devices among the groups.
  compareMap(ZelmoIcons::pointIconMap(), kDevices + Pairs{{"Question.png", "question.svg"}});
  compareMap(ZelmoIcons::groupIconMap(), kRooms + kDevices);
  compareMap(ZelmoIcons::sceneIconMap(), kScenes);
  compareMap(ZelmoIcons::guestRoomIconMap(), kGuestRooms);
}

void TstStyleTables::tablesDrawTheirAssetsApart_data() {
  // The rows hold addresses and not copies, so the maps have to outlive this function. The
  // accessors must go on returning references to lasting tables; entries of a temporary list would
  // be gone by the time the test reads them.
  QTest::addColumn<const IconMap*>("map");
  QTest::newRow("points") << &ZelmoIcons::pointIconMap();
  QTest::newRow("groups") << &ZelmoIcons::groupIconMap();
  QTest::newRow("scenes") << &ZelmoIcons::sceneIconMap();
  QTest::newRow("guest rooms") << &ZelmoIcons::guestRoomIconMap();
  for (const auto& [kind, map] : ZelmoIcons::iconList()) QTest::newRow(qPrintable(kind)) << &map;
}

// Two assets that a table keeps apart are two drawings, so a picker never offers the same
// picture twice and a stored name can be told from another by its icon.
void TstStyleTables::tablesDrawTheirAssetsApart() {
  QFETCH(const IconMap*, map);
  QMap<QString, QImage> drawn;
  for (const auto& [key, asset] : *map) {
    // Several names may share an asset, as Double.png and Twin.png do among the groups. Without
    // this skip the asset would be compared with its own picture and fail.
    if (drawn.contains(asset)) continue;
    // The same size and colour for every asset, so that a difference between two images comes from
    // the drawing itself.
    const QImage img = ZelmoIcons::pixmap(asset, {48, 48}, Qt::black).toImage();
    QVERIFY2(!img.isNull(), qPrintable(asset));
    // Each new picture is held against those drawn before it, so every pair is compared once:
    // three assets give three comparisons.
    for (auto it = drawn.cbegin(); it != drawn.cend(); ++it)
      QVERIFY2(it.value() != img, qPrintable(asset + " looks like " + it.key()));
    drawn.insert(asset, img);
  }
}

void TstStyleTables::scriptFaces_data() {
  QTest::addColumn<QString>("language");
  QTest::addColumn<TextStyle>("style");
  QTest::addColumn<int>("writingSystem");
  QTest::addColumn<QString>("face");  // the style name of the face that draws the script
  QTest::addColumn<int>("minSize");   // pixels
  // Kept as plain ints to fit the int column; the test casts them back to a WritingSystem.
  const int latin = QFontDatabase::Latin, thai = QFontDatabase::Thai, jp = QFontDatabase::Japanese,
            sc = QFontDatabase::SimplifiedChinese;
  QTest::newRow("EN title medium") << "EN" << ZelmoStyle::title << latin << "Medium" << 17;
  // The face column is matched as a part of the style name, so Semi fits both SemiBold and Semi
  // Bold.
  QTest::newRow("ES button label semi-bold") << "ES" << ZelmoStyle::buttonLabel << latin << "Semi" << 15;
  // Latin text keeps the 9 pixels of the style. The Thai row for the same style asks for 11.
  QTest::newRow("EN icon label as it is") << "EN" << ZelmoStyle::iconLabel << latin << "Regular" << 9;
  // The Thai and CJK faces are regular and bold: a medium style, not bold in Latin text, takes
  // the regular one, and semi-bold the bold one.
  QTest::newRow("THAI title") << "THAI" << ZelmoStyle::title << thai << "Regular" << 17;
  QTest::newRow("THAI tab") << "THAI" << ZelmoStyle::titleS << thai << "Regular" << 13;
  // The same style as in the ES row above: weight 600 gives a semi-bold Latin face but the bold
  // Thai one.
  QTest::newRow("THAI button label") << "THAI" << ZelmoStyle::buttonLabel << thai << "Bold" << 15;
  QTest::newRow("THAI std stays regular") << "THAI" << ZelmoStyle::std << thai << "Regular" << 14;
  QTest::newRow("JP title") << "JP" << ZelmoStyle::title << jp << "Regular" << 17;
  QTest::newRow("JP tab") << "JP" << ZelmoStyle::titleS << jp << "Regular" << 13;
  QTest::newRow("JP tile title") << "JP" << ZelmoStyle::tileTitle << jp << "Regular" << 14;
  QTest::newRow("JP std stays regular") << "JP" << ZelmoStyle::std << jp << "Regular" << 14;
  QTest::newRow("CH page title") << "CH" << ZelmoStyle::pageTitle << sc << "Bold" << 24;
  // Thai is never drawn below its own minimum size.
  QTest::newRow("THAI icon label") << "THAI" << ZelmoStyle::iconLabel << thai << "Regular" << 11;
  // The style says 8 pixels, so the font has to be raised by 3 to pass.
  QTest::newRow("THAI unit") << "THAI" << ZelmoStyle::unit << thai << "Regular" << 11;
}

// The face each style draws a script in, its size, and the line height it gets.
void TstStyleTables::scriptFaces() {
  QFETCH(QString, language);
  QFETCH(TextStyle, style);
  QFETCH(int, writingSystem);
  QFETCH(QString, face);
  QFETCH(int, minSize);
  // Set before style.font() is called, since the font is expected to depend on the language.
  displayLocale().stringTable.setLang(language);
  // A failed check returns from the function early, and the guard still runs then. Without it one
  // failed Thai row would leave Thai set for the rows and tests that follow.
  auto restore = qScopeGuard([] { displayLocale().stringTable.setLang(QStringLiteral("EN")); });
  const QFont font = style.font();
  // Picks, from the families of the font, the face that serves the writing system. The font's
  // first family may be one without Thai or CJK glyphs, so the font's own name would not tell.
  const QRawFont raw = QRawFont::fromFont(font, QFontDatabase::WritingSystem(writingSystem));
  QVERIFY(raw.isValid());
  QVERIFY2(raw.styleName().contains(face), qPrintable(raw.familyName() + QLatin1Char(' ') + raw.styleName()));
  // A lower bound, so a larger font passes. A font set in points has a pixelSize() of -1 and
  // fails.
  QVERIFY2(font.pixelSize() >= minSize, qPrintable(QString::number(font.pixelSize())));
  // A Thai line is as high as the Thai face needs, marks above and below included (the
  // ideographs of CJK faces stand well inside their faces' generous line).
  if (writingSystem != QFontDatabase::Thai) return;
  // The height comes from the font as a whole, the need from the Thai face alone. Half a pixel is
  // allowed for rounding: if the face needs 20, a line of 19.6 passes and one of 19.4 fails.
  const double line = QFontMetricsF(font).height();
  QVERIFY2(
      line + 0.5 >= raw.ascent() + raw.descent(),
      qPrintable(
          QStringLiteral("line %1, %2 needs %3").arg(line).arg(raw.familyName()).arg(raw.ascent() + raw.descent())));
}

void TstStyleTables::wideAndNarrowAgree_data() {
  QTest::addColumn<int>("width");
  QTest::addColumn<bool>("wide");
  // The rows stand close on both sides of the limit: 799 is the last narrow width and 800 the
  // first wide one.
  QTest::newRow("420 narrow") << 420 << false;
  QTest::newRow("799 narrow") << 799 << false;
  QTest::newRow("800 wide") << 800 << true;
  QTest::newRow("801 wide") << 801 << true;
}

// The pages and the tiles on them take the same layout at every window width, the
// breakpoint itself included.
void TstStyleTables::wideAndNarrowAgree() {
  QFETCH(int, width);
  QFETCH(bool, wide);
  // The rule itself comes first; what follows asks the page and the tiles whether they came to the
  // same answer.
  QCOMPARE(ZelmoMetrics::isWide(width), wide);
  auto root = test::shownRoot({width, 600});
  auto* hub = new OneEntryHub;
  root->setScreen(hub);
  // The layout follows from events, so they have to be handled before the state is read.
  test::settle();
  QCOMPARE(hub->isWide, wide);
  // The flag alone could be right while the page shows the wrong layout, so the right pane must
  // also be visible when wide and not when narrow.
  QCOMPARE(test::visibleChild<QWidget>(hub, QStringLiteral("rightPane")) != nullptr, wide);

  // The three tile views are children of the same root, so they stand in the window whose width is
  // being tested and are deleted with it.
  auto* tiles = new TileListView(new BlankTiles, root.get());
  auto* rooms = new guest::GuestRoomTileView(root.get());
  auto* site = new MSMTile(
      rsys().current(), QStringLiteral("site1"), [] {}, root.get());
  tiles->show();
  rooms->show();
  site->show();
  test::settle();
  QCOMPARE(tiles->isWide(), wide);
  QCOMPARE(rooms->wide(), wide);
  // A site tile takes its fixed width (inside its shade) only in the wide layout.
  QCOMPARE(site->sizeHint().width() == MSMTile::kWideWidth + 2 * ControlPaint::kShadeRoom, wide);
}

ZELMO_TEST_MAIN(TstStyleTables)

}  // namespace tst_style_tables

#include "tst_style_tables.moc"
