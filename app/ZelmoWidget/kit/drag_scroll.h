#pragma once
// Dragging with the mouse scrolls, as a finger would on a touch screen. A press that a
// child takes for itself (a button, a text field, a chart cursor, a drum) keeps its meaning;
// a press the view sees, moved farther than the drag distance, scrolls the view, or the
// nearest scroll view around it when the view itself has nothing to scroll. A drag that
// scrolled is no tap.
//
// Every scroll area of the application comes from `scrollArea`, which installs it; item
// views install it themselves with `enableDragScroll`.
#include <QPoint>
#include <QString>
#include <functional>

#include "app_export.h"

class QAbstractScrollArea;
class QScrollArea;
class QWidget;

namespace zelmo {

// Installs drag scrolling on `area`'s viewport. `ownsDrag`, when given, names the points
// of the viewport where a drag means something else (a reorder handle).
ZELMO_KIT_EXPORT void enableDragScroll(QAbstractScrollArea* area, std::function<bool(QPoint)> ownsDrag = {});
// Whether `area` scrolls by dragging.
ZELMO_KIT_EXPORT bool hasDragScroll(const QAbstractScrollArea* area);

// A frameless scroll area on the background of what holds it, scrolling by the wheel and by
// dragging along `scrolls` (the other direction shows no bar), its
// widget resized to the area.
ZELMO_KIT_EXPORT QScrollArea* scrollArea(const QString& objectName = {}, Qt::Orientations scrolls = Qt::Vertical);
// One line (a long name) that keeps its own width and scrolls sideways within the room it
// is given, without a bar; as high as the line.
ZELMO_KIT_EXPORT QScrollArea* sidewaysLine(QWidget* line);

}  // namespace zelmo
