#pragma once
// Dragging with the mouse scrolls, as a finger would on a touch screen. A press that a
// child takes for itself (a button, a text field, a chart cursor, a drum) keeps its meaning;
// a press the view sees, moved farther than the drag distance, scrolls the view, or the
// nearest scroll view around it when the view itself has nothing to scroll. A drag that
// scrolled is no tap.
#include <QPoint>
#include <functional>

#include "app_export.h"

class QAbstractScrollArea;

namespace zelmo {

// Installs drag scrolling on `area`'s viewport. `ownsDrag`, when given, names the points
// of the viewport where a drag means something else (a reorder handle).
ZELMO_EXPORT void enableDragScroll(QAbstractScrollArea* area, std::function<bool(QPoint)> ownsDrag = {});

}  // namespace zelmo
