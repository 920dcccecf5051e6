#pragma once
// Choice rows of meters and QOR points for the report settings' multi-choice lists:
// id -> {"label": the point's name, "selected", "icon": its point icon, a question mark
// when the icon table has none}.
#include <QStringList>
#include <boost/json.hpp>

#include "ZelmoLib/report_settings/report_settings_model.h"
#include "ZelmoLib/selection_map.h"
#include "app_export.h"

namespace zelmo {
class ZelmoController;
}

namespace zelmo::report_settings {

// The point information of the point list of `c` ({} when unknown or there is no controller).
ZELMO_KIT_EXPORT boost::json::object pointInfo(const ZelmoController* c, const QString& id);
ZELMO_KIT_EXPORT boost::json::object choiceRows(const ZelmoController* c, const QStringList& keys,
                                                const SelectionMap& selection);

}  // namespace zelmo::report_settings
