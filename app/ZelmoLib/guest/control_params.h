#pragma once
// The master control parameters of guest rooms: the record's fields, their texts on the
// page and back, and the page's choice tables.
//
// Record: {"unrent": {"stat", "sp": [c, h], "fanstep", "rcp"}, "prep": {"stat", "sp",
// "fanstep"}, "def_sp": [c, h], "unocc": {"stat", "sp", "fanstep", "rcp"}, "win_delay",
// "unocc_delay", "rem_rent_op"}; set points in °C or null.
#include <QString>
#include <boost/json.hpp>
#include <optional>
#include <vector>

#include "app_export.h"

namespace zelmo::guest {

enum class ParamKind { Stat, CoolSp, HeatSp, FanStep, Rcp, WinDelay, UnoccDelay, RemRentOp };

struct ParamField {
  QString id;       // "unrent.stat", "def_sp.0", ...
  QString section;  // the section's word key
  QString label;    // the row's word key
  ParamKind kind;
};

// The rows of the page, section by section, in display order.
ZELMO_MODEL_EXPORT const std::vector<ParamField>& paramFields();

// Whether a record has every member the page shows ("win_delay" and "unocc_delay" may be missing).
ZELMO_MODEL_EXPORT bool isCompleteRecord(const boost::json::object& record);

// The stored value of a field: a text, a boolean, a number or null.
ZELMO_MODEL_EXPORT boost::json::value fieldValue(const boost::json::object& record, const ParamField& field);

// A number as a text with at least one decimal place (26 -> "26.0", 26.25 -> "26.25").
ZELMO_MODEL_EXPORT QString decimalText(double v);
// A set point's text in the display unit: "none" for null, else the converted value.
ZELMO_MODEL_EXPORT QString setPointText(const boost::json::value& celsius, bool fahrenheit);
// The key of the set-point choice a text stands for ("none"; °F: cut to a whole number; °C:
// at least one decimal place); the text itself when it is no number.
ZELMO_MODEL_EXPORT QString setPointKey(const QString& text, bool fahrenheit);
// The °C value to send for a set-point text: null for "none", else the reverse conversion.
ZELMO_MODEL_EXPORT boost::json::value setPointValue(const QString& text, bool fahrenheit);

// Choice tables: key -> {"label"}, in order.
ZELMO_MODEL_EXPORT boost::json::object stateChoices();
ZELMO_MODEL_EXPORT boost::json::object setPointChoices(bool fahrenheit);
ZELMO_MODEL_EXPORT boost::json::object windowDelayChoices();
ZELMO_MODEL_EXPORT boost::json::object unoccDelayChoices();

// The record to send: texts and booleans by field id; a set point whose text is the one it
// was shown with keeps its stored value.
struct ParamEdits {
  std::vector<std::pair<QString, QString>> texts;
  std::vector<std::pair<QString, bool>> flags;
};
ZELMO_MODEL_EXPORT boost::json::object buildRecord(const boost::json::object& stored, const ParamEdits& edits,
                                                   bool fahrenheit);
// The section word key ("unrent", "pre_cool_heat", "first_occ", "unocc") of the first pair of
// set points in `record` whose cooling set point is below its heating one, both numbers;
// none when every pair is in order.
ZELMO_MODEL_EXPORT std::optional<QString> crossedSetPoints(const boost::json::object& record);

}  // namespace zelmo::guest
