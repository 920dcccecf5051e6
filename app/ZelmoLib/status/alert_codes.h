#pragma once
// What a point's error code or alert key means, where the code's class or the point itself
// says it: a unit's error code by its class (outdoor unit, indoor unit, communication), a
// flood sensor's alert as a leak. Codes that say nothing more are shown as sent.
#include <QString>
#include <boost/json.hpp>

#include "app_export.h"

namespace zelmo {

// The class of an error code: "odu", "idu", "communication" or "others".
ZELMO_MODEL_EXPORT QString errorClass(const QString& code);

// The word key of what a set flag of the point `info` means: `kind` "error" (an error code)
// or "alert" (an alert key). Empty where nothing says more than the code.
ZELMO_MODEL_EXPORT QString flagMeaning(const QString& kind, const QString& code, const boost::json::object& info);

// An air conditioner's error code as shown: with the meaning of its class ("E7 – outdoor
// unit fault"), as sent when its class says nothing more. For codes whose point is not at
// hand (the sites behind a manager).
ZELMO_MODEL_EXPORT QString errorCodeText(const QString& code);

// A flag as shown: an error code as sent, an alert key as its word, followed by its meaning
// where it has one ("A01 – leak detected").
ZELMO_MODEL_EXPORT QString flagText(const QString& kind, const QString& code, const boost::json::object& info);

}  // namespace zelmo
