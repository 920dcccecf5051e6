#pragma once
// The vocabulary of equipment points that every equipment screen reads: which point types
// are operated and with which controls, the option lists built from a point's capability
// maps, the form in which each attribute travels, and the set-point rules of the gauge.
// Everything here is a pure function of the point information, the live status and the
// account, so that the tables can be checked without a screen.
#include <QString>
#include <QStringList>
#include <boost/json.hpp>
#include <optional>
#include <vector>

#include "ZelmoLib/observable.h"
#include "app_export.h"

namespace zelmo::equip {

namespace bj = boost::json;

// What the account may do, from `ZelmoController`.
struct Account {
  bool admin = false;       // `accountClass` is "Admin"
  bool allowModeOp = true;  // no "mode_proh" right on a "User" account
  bool allowSpOp = true;    // no "sp_proh" right on a "User" account
};

// The types a device tile opens an operation sheet for; "Refrige" only for an
// administrator when the information's "op_cap" is true.
ZELMO_MODEL_EXPORT bool isOperable(const QString& type, const bj::object& info, bool admin);
// Whether a point of the type runs, switched on and off, and so has an operation time: meters,
// sensors and other monitored points have none.
ZELMO_MODEL_EXPORT bool hasOperationTime(const QString& type);
// The type word of a point information ("" when missing).
ZELMO_MODEL_EXPORT QString typeOf(const bj::object& info);

// A value as shown: texts unchanged, integers as they are, reals always with a fraction
// ("24.0", "18347.0", "2.5"); "" when missing.
ZELMO_MODEL_EXPORT QString valueText(const bj::value* v);
// The measured value "av" of a point as every tile, card and plan shows it: with the point's
// own number of decimals ("ndp", 0 to 6) where it gives one (CO2 714.0 with "ndp" 0 is
// "714", as the air-quality pages write it), else as `valueText`.
ZELMO_MODEL_EXPORT QString avText(const bj::value* av, const bj::object& info);
// A value as an option or table key: like `valueText`, but a whole real is written bare,
// so that the flap position 2.0 or the step count 3.0 matches the key "2" or "3".
ZELMO_MODEL_EXPORT QString keyText(const bj::value* v);
// A number written in its shortest form with at least one decimal digit (22.0, 72.5).
ZELMO_MODEL_EXPORT QString realText(double v);

// The option keys of an option control, in the order they are offered; empty when the
// control is not shown. `type` matters for "fanstep" ("A" is not offered on "Apu").
ZELMO_MODEL_EXPORT QStringList optionList(const QString& attr, const bj::object& info, const QString& type,
                                          bool allowModeOp);
// The icon of an option (the fixed pair of "freshup", else the attribute's icon kind).
ZELMO_MODEL_EXPORT std::optional<QString> optionIcon(const QString& attr, const QString& key, const bj::object& info);
// The value sent for a chosen option: the flap digits as integers, every other key as text.
ZELMO_MODEL_EXPORT bj::value optionWireValue(const QString& attr, const QString& key);
// What an option is called, read out as the name or value of its button: the word of a
// mode, fan speed, ventilation mode or air-cleaner mode, "Position n" for a flap digit; a
// key without a word stands for itself.
ZELMO_MODEL_EXPORT QString optionWord(const QString& attr, const QString& key);
// The word of a value as a value of its attribute: fan speed "H" is high and mode "H" is
// heating. The steps and modes of the option attributes, "Position n" for a flap digit, and
// the states "on", "off", "open" and "close" of any attribute; none for a value that has no
// word as a value of that attribute.
ZELMO_MODEL_EXPORT std::optional<QString> attributeValueWord(const QString& attr, const QString& value);

// The off-timer switch: where it starts, and what it sends (none when the information's
// "off_timer" is neither a text nor a boolean).
ZELMO_MODEL_EXPORT bool offTimerStart(const bj::object& info);
ZELMO_MODEL_EXPORT std::optional<bj::value> offTimerWire(const bj::object& info, bool on);

// The controls of the device operation page, in their order.
enum class Control {
  SetpointOrIcon,  // the set-point gauge, or the point icon when it has none
  Icon,
  Stat,
  Lock,
  Option,  // attribute: the option key
  Slider,  // attribute: "av" or "hum_sp"
  OffTimer,
  FilterReset,
  Shutter,
  Rgbw,
  Defrost,
};
struct ControlSpec {
  Control control;
  QString attr;
  bool inRow = false;  // stands in the centred row of buttons
  bool operator==(const ControlSpec&) const = default;
};
// The page's controls for the point's type, account and current information; an option
// control whose option list is empty is left out. Any other type gives none.
ZELMO_MODEL_EXPORT std::vector<ControlSpec> deviceControls(const QString& type, const bj::object& info,
                                                           const Account& account);

// The status a tile or gauge draws: a refrigeration point always shows as cooling. The
// shared status map is not touched; a "Refrige" point gets a copy with "mode" "C".
ZELMO_MODEL_EXPORT StateMap drawnStatus(const QString& type, const StateMap& status);

// ---- the set point a unit shows ----
// The set point a unit works to, which every screen shows for it (its tile, its plan item, its
// sheet's gauge, What runs and why): the one of the mode it is set to, whatever it does in it
// (a unit set to cool whose room is cool enough only moves air, and still keeps its cooling set
// point): "csp" in cooling mode and for a refrigeration point, "hsp" in heating mode, and in
// automatic mode the one of what it runs in ("actual_mode": "csp" while it cools, "hsp" while
// it heats or only moves air). None in fan, dry or any other mode, and in automatic mode while
// it reports no running mode. `status` is the point's live status, or its entry that holds it.
ZELMO_MODEL_EXPORT std::optional<QString> setpointKey(const QString& type, const bj::object& status);
// That set point's value for a point with set points ("sp_cap"); none without set points, and
// when the point holds no number under the key.
ZELMO_MODEL_EXPORT std::optional<double> shownSetpoint(const QString& type, const bj::object& point);

// ---- the set-point gauge ----
// The attribute the gauge edits and its starting value, from the information: the set point
// the unit shows (`setpointKey`), 0 when the point holds none under its key.
struct SetpointTarget {
  std::optional<QString> key;  // "csp", "hsp", or none
  double value = 0;
};
ZELMO_MODEL_EXPORT SetpointTarget setpointTarget(const QString& type, const bj::object& info);
// Whether the page shows the gauge (else the point icon), from the live status.
ZELMO_MODEL_EXPORT bool showsSetpointPanel(const QString& type, const bj::object& info, const bj::object& live,
                                           bool allowSpOp);

// The mode the gauge is drawn in; its colour is the widget layer's choice.
enum class GaugeMode { None, Cool, Heat, Fan };
// What the gauge reads from the point, in the display unit.
struct Gauge {
  GaugeMode mode = GaugeMode::None;
  double lower = 18;
  double upper = 30;
  double step = 0.5;
  bool decimals = true;        // false in °F
  std::optional<double> room;  // °C
  bool water = false;          // `room` is a chiller's water
};
ZELMO_MODEL_EXPORT Gauge readGauge(const QString& type, const bj::object& info);
// One step up or down from `shown` (display unit): snapped to the half degree in °C, then
// kept within the bounds.
ZELMO_MODEL_EXPORT double tapPlus(double shown, const Gauge& g);
ZELMO_MODEL_EXPORT double tapMinus(double shown, const Gauge& g);
// The filled share of the gauge's circle for `shown`.
ZELMO_MODEL_EXPORT double arcFraction(double shown, double lower, double upper);

// ---- group operation ----
// Member types that change the group page's controls.
struct MemberTypes {
  bool ac = false, apu = false, dehumi = false, chiller = false;
};
ZELMO_MODEL_EXPORT QStringList groupFanSteps(const MemberTypes& types);
// Set-point bounds (°C) of the group set-point slider; `limitKind` "C"/"H" gives those of
// a limit slider instead.
struct Bounds {
  double low;
  double high;
};
ZELMO_MODEL_EXPORT Bounds groupSpBounds(const std::vector<bj::object>& members, bool chiller);
ZELMO_MODEL_EXPORT Bounds groupLimitBounds(const std::vector<bj::object>& members, const QString& kind);

}  // namespace zelmo::equip
