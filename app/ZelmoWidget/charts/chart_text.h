#pragma once
// Small drawing helpers shared by the chart painters: texts laid out in a box of a least
// width, and the chart role for screen readers.
#include <QColor>
#include <QFont>
#include <QPointF>
#include <QString>

#include "app_export.h"

class QPainter;
class QWidget;

namespace zelmo::charts {

// The chart text font (the body font) at `pixelSize`.
ZELMO_KIT_EXPORT QFont chartFont(int pixelSize);

// Draws `text` centred (or start-aligned) in a box at least `minWidth` wide whose top-left
// corner is `topLeft`; `oneLine` keeps only the first line.
void drawTextBox(QPainter& p, QPointF topLeft, double minWidth, const QString& text, const QFont& font,
                 const QColor& color, bool centred = true, bool oneLine = false);

// Gives `w` the chart role for screen readers.
void markAsChart(QWidget* w);

}  // namespace zelmo::charts
