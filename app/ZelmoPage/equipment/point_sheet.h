#pragma once
// The point operation sheet: the point's icon and name over its operation page and, for
// administrators, its advanced settings. Tiles, lists and floor plans open it through the
// sheet routes, which this file registers when the module loads.
#include <QString>

#include "app_export.h"

class QWidget;

namespace zelmo {

class Route;

// From this window width on, the operation page and the advanced settings stand side by
// side and the rows of both take a share of the width instead of spanning it.
inline constexpr int kPointSheetSideBySideWidth = 1080;

// The content of the point operation sheet: for an administrator on a point whose
// information holds "off_timer", the operation page and the advanced settings side by
// side in a wide window, else under the tabs "op" and "advanced"; the operation page alone
// otherwise.
ZELMO_EXPORT QWidget* makePointSheetContent(const QString& pointId);

// Opens the point operation sheet of `pointId` over the window of `context`.
ZELMO_EXPORT Route* openPointSheet(QWidget* context, const QString& pointId);

}  // namespace zelmo
