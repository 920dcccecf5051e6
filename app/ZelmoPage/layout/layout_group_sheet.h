#pragma once
// The sheet that a group item of a layout screen opens: the member tiles in a half-height
// sheet under the group's icon and name, with the "op" pill that opens the group operation
// sheet. Layout items open it through the sheet routes, which this file registers.
#include <QString>

#include "app_export.h"

class QWidget;

namespace zelmo {

class Route;

// Opens the group sheet of `groupId` over the window of `context`; none when the
// controller holds no such group.
ZELMO_EXPORT Route* openLayoutGroupSheet(QWidget* context, const QString& groupId);

}  // namespace zelmo
