/*
 * Finds the asset path that belongs to a status value or a stored icon name, from tables held in
 * memory. A status lookup goes through getIcon, which finds the map of the kind in iconList by way
 * of getIconMap and then looks for the value inside it; the point, group, scene and guest room
 * maps have functions of their own. Each table is a function-local static, built on the first call
 * and constant afterwards, so the references and pointers handed out stay valid until the
 * program's statics are destroyed. Paths are only put together as text, and no file is opened
 * here.
 */
#include "ZelmoLib/icon_names.h"

namespace zelmo {

namespace {
// Each byte of the name becomes one character, so names have to stay within Latin-1. Whether the
// asset exists is not checked: a mistyped name still gives a path.
QString a(const char* file) { return QStringLiteral("assets/icons/") + QLatin1String(file); }
}  // namespace

// A linear search with an exact, case-sensitive comparison. The first match wins, so a second
// entry with the same key would never be found, though keys() would still list it. The path is
// returned as a copy, and a key without an entry gives nullopt rather than an empty text.
std::optional<QString> IconMap::value(const QString& key) const {
  for (const auto& [k, v] : m_entries)
    if (k == key) return v;
  return std::nullopt;
}

// Keeps the order of the entries and does not remove duplicates, so position i here is entry i of
// the map.
QStringList IconMap::keys() const {
  QStringList out;
  out.reserve(static_cast<qsizetype>(m_entries.size()));
  for (const auto& e : m_entries) out << e.first;
  return out;
}

// Only the kinds in iconList can be reached this way. The point, group, scene and guest room maps
// are not among them, so their names give none here whatever the kind.
std::optional<QString> IconNames::getIcon(const QString& kind, const QString& value) {
  const IconMap* map = getIconMap(kind);
  if (!map) return std::nullopt;
  return map->value(value);
}

// Nothing is converted to text: the number 0 for "flap" gives none, although the text "0" has an
// icon. The length is passed along, so a null character inside the text does not cut it short. The
// QString made here selects the other overload, which does the lookup.
std::optional<QString> IconNames::getIcon(const QString& kind, const boost::json::value& value) {
  const auto* s = value.if_string();
  if (!s) return std::nullopt;
  return getIcon(kind, QString::fromUtf8(s->data(), static_cast<qsizetype>(s->size())));
}

const IconMap* IconNames::getIconMap(const QString& kind) {
  // The binding has to be a reference: the address returned is that of the map inside the static
  // list. With a copy per turn it would dangle as soon as the function returned.
  for (const auto& [k, map] : iconList())
    if (k == kind) return &map;
  return nullptr;
}

// The icon tables, copied entry by entry; order is the pickers' order.

const IconNames::IconList& IconNames::iconList() {
  // The same value stands for different icons under different kinds, which is why a lookup needs
  // both: "H" is sun.svg under "mode" and fan3_3.svg under "fanstep3". Kinds also differ in the
  // values they accept: "fanstep3_hotel" shares its three icons with "fanstep3" but has no "A" or
  // "Q", so getIcon gives none for those. A new value has to be added under each kind that should
  // show it.
  static const IconList list = {
      {"mode",
       IconMap{
           {"C", a("cooling.svg")},
           {"H", a("sun.svg")},
           {"F", a("fan.svg")},
           {"D", a("dry.svg")},
           {"A", a("auto_colour.svg")},
           {"T", a("air_conditioning.svg")},
       }},
      {"wmode",
       IconMap{
           {"C", a("cooling.svg")},
           {"H", a("sun.svg")},
       }},
      {"mode2",
       IconMap{
           {"NON", a("non.svg")},
           {"RD", a("reheat_dry.svg")},
           {"AD", a("auto_dry.svg")},
           {"GS", a("good_sleep.svg")},
           {"BD", a("bath_dry.svg")},
           {"PH", a("pre_heat.svg")},
       }},
      {"fanstep2",
       IconMap{
           {"L", a("fan2_1.svg")},
           {"H", a("fan2_2.svg")},
           {"A", a("fan2_auto.svg")},
       }},
      {"fanstep3",
       IconMap{
           {"L", a("fan3_1.svg")},
           {"M", a("fan3_2.svg")},
           {"H", a("fan3_3.svg")},
           {"A", a("fan3_auto.svg")},
           {"Q", a("fan3_quiet.svg")},
       }},
      {"fanstep5",
       IconMap{
           {"L", a("fan5_1.svg")},
           {"LM", a("fan5_2.svg")},
           {"M", a("fan5_3.svg")},
           {"MH", a("fan5_4.svg")},
           {"H", a("fan5_5.svg")},
           {"A", a("fan5_auto.svg")},
           {"Q", a("fan5_quiet.svg")},
       }},
      {"fanstep3_hotel",
       IconMap{
           {"L", a("fan3_1.svg")},
           {"M", a("fan3_2.svg")},
           {"H", a("fan3_3.svg")},
       }},
      {"flap",
       IconMap{
           {"0", a("flap2_0.svg")},
           {"1", a("flap2_1.svg")},
           {"2", a("flap2_2.svg")},
           {"3", a("flap2_3.svg")},
           {"4", a("flap2_4.svg")},
           {"N", a("flap_N.svg")},
           {"S", a("flap_S.svg")},
           {"A", a("flap_A.svg")},
       }},
      {"flap2",
       IconMap{
           {"0", a("horizontal_flap_0.svg")},
           {"1", a("horizontal_flap_1.svg")},
           {"2", a("horizontal_flap_2.svg")},
           {"3", a("horizontal_flap_3.svg")},
           {"4", a("horizontal_flap_4.svg")},
           {"N", a("horizontal_flap_N.svg")},
           {"S", a("horizontal_flap_S.svg")},
           {"A", a("horizontal_flap_A.svg")},
       }},
      {"vent",
       IconMap{
           {"AV", a("auto_ventilation.svg")},
           {"NV", a("bath_ventilation.svg")},
       }},
      {"bvent",
       IconMap{
           {"S", a("bathvent_stop.svg")},
           {"L", a("bathvent_L.svg")},
           {"H", a("bathvent_H.svg")},
       }},
      {"hum",
       IconMap{
           {"L", a("humidity_Control_1.svg")},
           {"M", a("humidity_Control_2.svg")},
           {"H", a("humidity_Control_3.svg")},
       }},
      {"vmode",
       IconMap{
           {"A", a("HRV_auto.svg")},
           {"HX", a("HRV_ex.svg")},
           {"S", a("HRV_bypass.svg")},
       }},
      {"vamount",
       IconMap{
           {"L", a("fan2_1.svg")},
           {"H", a("fan2_2.svg")},
       }},
      {"apu_mode",
       IconMap{
           {"MA", a("fan_1.svg")},
           {"AA", a("auto.svg")},
           {"ECO", a("econo_mode.svg")},
           {"PET", a("apu_pet.svg")},
           {"CRC", a("apu_crc.svg")},
       }},
  };
  return list;
}

namespace {
// The device icons shared by the point and group maps. The crossings (Light1 -> light_2,
// Switch1 -> switch_2, Dry and Humid -> humid) and the stored spelling "AirPurifire.png"
// are what controllers hold; they stay as they are.
std::vector<IconMap::Entry> deviceIcons() {
  // Makes a new vector on each call, which the caller may extend or move from; the two maps built
  // from it call it once each. The ".png" in a key is part of the text that is compared, not a
  // file to load, so "AC1" without it finds nothing. An entry added here appears in both the point
  // map and the group map.
  return {
      {"AC1.png", a("ac_1.svg")},
      {"AC2.png", a("ac_2.svg")},
      {"AC3.png", a("ac_3.svg")},
      {"AC4.png", a("ac_4.svg")},
      {"AC5.png", a("ac_5.svg")},
      {"AC6.png", a("ac_6.svg")},
      {"AC7.png", a("ac_7.svg")},
      {"AC8.png", a("ac_8.svg")},
      {"AHU.png", a("ahu.svg")},
      {"AirPurifire.png", a("tobrel_air_purifier.svg")},
      {"Alert.png", a("alert.svg")},
      {"Curtain.png", a("curtain.svg")},
      {"CO2.png", a("co2_sensor.svg")},
      {"Dehumi.png", a("dehumidifier.svg")},
      {"Door.png", a("door.svg")},
      {"Dry.png", a("humid.svg")},
      {"Fan1.png", a("fan_1.svg")},
      {"Fan2.png", a("fan_2.svg")},
      {"FireAlarm.png", a("fire_alarm.svg")},
      {"FloodSensor.png", a("flood_sensor.svg")},
      {"Hrv.png", a("hrv.svg")},
      {"Humid.png", a("humid.svg")},
      {"Illuminance.png", a("illuminance.svg")},
      {"Keycard.png", a("keycard.svg")},
      {"Level1.png", a("level_1.svg")},
      {"Level2.png", a("level_2.svg")},
      {"Level3.png", a("level_3.svg")},
      {"Light1.png", a("light_2.svg")},
      {"Light2.png", a("light_1.svg")},
      {"Light3.png", a("light_3.svg")},
      {"Light4.png", a("light_4.svg")},
      {"Lock1.png", a("lock_1.svg")},
      {"Lock2.png", a("lock_2.svg")},
      {"Lock3.png", a("lock_3.svg")},
      {"Meter.png", a("meter.svg")},
      {"MotionSensor.png", a("motion_sensor.svg")},
      {"Multistat.png", a("multistate.svg")},
      {"PM2.5.png", a("pm25.svg")},
      {"Pump.png", a("pump.svg")},
      {"RollerShutter.png", a("shutter_roller.svg")},
      {"Screen.png", a("screen.svg")},
      {"Showcase1.png", a("showcase1.svg")},
      {"Showcase2.png", a("showcase2.svg")},
      {"SmokeDetector.png", a("smoke_detector.svg")},
      {"Status1.png", a("status_1.svg")},
      {"Status2.png", a("status_2.svg")},
      {"Switch1.png", a("switch_2.svg")},
      {"Switch2.png", a("switch_1.svg")},
      {"Temp.png", a("thermometer.svg")},
      {"TV.png", a("tv.svg")},
      {"Window1.png", a("window_1.svg")},
      {"Window2.png", a("window_2.svg")},
  };
}
}  // namespace

const IconMap& IconNames::pointIconMap() {
  // The lambda lets the map be put together in steps and still be const. It runs once, and the
  // language makes other threads that arrive during the first call wait until it is done.
  static const IconMap map = [] {
    auto e = deviceIcons();
    // Appended after the device icons, so it comes last in the order of keys(). The group map does
    // not get this entry.
    e.push_back({"Question.png", a("question.svg")});
    // The vector is moved into the map, so the entries are not copied a second time.
    return IconMap(std::move(e));
  }();
  return map;
}

const IconMap& IconNames::groupIconMap() {
  static const IconMap map = [] {
    // These sixteen entries come before the device icons, both in the order of keys() and in the
    // search. If a device icon ever had the same key as one of them, the entry here would win.
    std::vector<IconMap::Entry> e = {
        {"DefaultGrp.png", a("default_group.svg")},
        {"Building.png", a("building.svg")},
        {"Floor.png", a("floor.svg")},
        {"House.png", a("house.svg")},
        {"Office.png", a("office.svg")},
        {"Room.png", a("room.svg")},
        {"LivingRoom.png", a("living_room.svg")},
        {"StudyRoom.png", a("study_room.svg")},
        {"BedRoom.png", a("bed_room.svg")},
        {"Garage.png", a("garage.svg")},
        {"Kitchen.png", a("kitchen.svg")},
        {"Double.png", a("double_bed.svg")},
        {"Single.png", a("single_bed.svg")},
        {"Suite.png", a("suite_room.svg")},
        {"Twin.png", a("double_bed.svg")},
        {"Resort.png", a("resort_villa.svg")},
    };
    auto d = deviceIcons();
    e.insert(e.end(), d.begin(), d.end());
    return IconMap(std::move(e));
  }();
  return map;
}

// Stands alone, without the device icons: a name such as "AC1.png", which the point and group maps
// know, is not found here.
const IconMap& IconNames::sceneIconMap() {
  static const IconMap map = {
      {"DefaultScene.png", a("default_scene.svg")},
      {"Backhome.png", a("scene_back_home.svg")},
      {"Leave.png", a("scene_leave_home.svg")},
      {"Lunch.png", a("scene_lunch.svg")},
      {"Night.png", a("scene_night.svg")},
      {"Officetime.png", a("scene_office_time.svg")},
      {"OpenOffice.png", a("scene_open_office.svg")},
      {"Sleep.png", a("scene_sleep.svg")},
      {"Wakeup.png", a("scene_wake_up.svg")},
  };
  return map;
}

// Holds five room types and nothing else, so a group name such as "Building.png" gives none. Its
// order is its own too: "Twin.png" comes before "Double.png" here and after it in the group map.
const IconMap& IconNames::guestRoomIconMap() {
  // Differs from the group map for "Double.png" and "Twin.png".
  static const IconMap map = {
      {"Single.png", a("single_bed.svg")}, {"Twin.png", a("double_bed.svg")},     {"Double.png", a("twin_bed.svg")},
      {"Suite.png", a("suite_room.svg")},  {"Resort.png", a("resort_villa.svg")},
  };
  return map;
}
}  // namespace zelmo
