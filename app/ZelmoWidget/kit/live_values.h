#pragma once
// Controls that show a connection's live values (a point's tile, its panel) are live only
// while the connection is logged in. Once its link was lost, they keep the values they had
// but say so: greyed, and "last known at hh:mm" as their tool tip and accessible description,
// until the connection is logged in again.
#include <QString>

#include "app_export.h"

class QWidget;

namespace zelmo {

class ZelmoController;

// `control` shows live values of `connection` from now on, for as long as it lives.
ZELMO_KIT_EXPORT void followLiveness(QWidget* control, ZelmoController* connection);
// Whether `control` shows its values as live (true for a control that follows nothing).
ZELMO_KIT_EXPORT bool showsLiveValues(const QWidget* control);

}  // namespace zelmo
