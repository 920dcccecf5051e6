#pragma once
// Tooltips that show a text as it is. Qt lays a tooltip out as rich text whenever
// Qt::mightBeRichText takes it for markup, so a name from the controller or the user that
// looks like a tag (an image, a table, a link) would be drawn as one. Every tooltip that
// shows such a text is set through here.
#include <QString>

#include "app_export.h"

class QWidget;

namespace zelmo {

// The tooltip text that shows `text` exactly: `text` itself when Qt would take it for plain
// text, else its escaped form as rich text that keeps spaces and line breaks and wraps
// nowhere else, as a plain tooltip does.
ZELMO_KIT_EXPORT QString plainToolTip(const QString& text);
// Sets `widget`'s tooltip to show `text` exactly.
ZELMO_KIT_EXPORT void setPlainToolTip(QWidget* widget, const QString& text);

}  // namespace zelmo
