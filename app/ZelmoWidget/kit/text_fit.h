#pragma once
// Text that has to fit a box: wrapped into at most a number of lines, the last one cut
// with an ellipsis when the text is longer.
#include <QFont>
#include <QRectF>
#include <QStringList>

#include "app_export.h"

class QPainter;

namespace zelmo {

// `text` broken into lines of at most `width` pixels; with `maxLines` above 0 at most that
// many, the last one ending in an ellipsis when some text did not fit.
ZELMO_EXPORT QStringList fitLines(const QString& text, const QFont& font, int width, int maxLines);

// The width `text` takes on one line, rounded up to whole pixels, so that `fitLines` at
// this width keeps it on one line.
ZELMO_EXPORT int oneLineWidth(const QString& text, const QFont& font);

// Draws lines from `fitLines` in `box`, the block centred vertically, each line aligned
// horizontally by `align`.
ZELMO_EXPORT void drawLines(QPainter& p, const QRectF& box, const QStringList& lines, Qt::Alignment align);

}  // namespace zelmo
