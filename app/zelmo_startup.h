#pragma once
// The start-up routine: word table, preferences, setpoint tables, unit and language.
#include <qcoro/qcorotask.h>

#include "app_export.h"

namespace zelmo {

// False only when the preference store cannot be opened.
ZELMO_EXPORT QCoro::Task<bool> startup();

}  // namespace zelmo
