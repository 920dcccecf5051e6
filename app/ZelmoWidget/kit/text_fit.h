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
ZELMO_KIT_EXPORT QStringList fitLines(const QString& text, const QFont& font, int width, int maxLines);

// The width `text` takes on one line, rounded up to whole pixels, so that `fitLines` at
// this width keeps it on one line.
ZELMO_KIT_EXPORT int oneLineWidth(const QString& text, const QFont& font);

// Whether `text` fits `width` pixels in at most `maxLines` lines broken only where its script
// allows a break (between words; in Thai between the words a dictionary finds), no word cut.
ZELMO_KIT_EXPORT bool fitsAtWordBreaks(const QString& text, const QFont& font, int width, int maxLines);

// The narrowest width from `minWidth` up at which `text` fits at word breaks in `maxLines`
// lines; never more than its one-line width.
ZELMO_KIT_EXPORT int widthForLines(const QString& text, const QFont& font, int minWidth, int maxLines);

// Draws lines from `fitLines` in `box`, the block centred vertically, each line aligned
// horizontally by `align`.
ZELMO_KIT_EXPORT void drawLines(QPainter& p, const QRectF& box, const QStringList& lines, Qt::Alignment align);

}  // namespace zelmo
