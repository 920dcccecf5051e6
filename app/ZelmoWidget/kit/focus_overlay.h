#pragma once
// The keyboard-focus ring over a control that cannot draw it itself: one whose children
// cover its own painting (a button whose face is a child panel), or a Qt control painted by
// its style. A see-through layer on top of the children draws it.
#include <QMarginsF>

#include "app_export.h"

class QWidget;

namespace zelmo {

// Draws the kit's focus ring over `control`, inside it by `inset`, while the focus is on it or
// on a widget inside it.
ZELMO_KIT_EXPORT void focusRingOnTop(QWidget* control, double radius, QMarginsF inset = {});

}  // namespace zelmo
