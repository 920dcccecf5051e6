#pragma once
// Painting shared by the equipment tiles: the raised face of a tile, the indented well of a
// group or scene icon, a text cut to its box, and a row of chips.
#include <QColor>
#include <QPainter>
#include <QRectF>
#include <QString>
#include <vector>

#include "ZelmoWidget/equipment/value_icon.h"
#include "app_export.h"
#include "ZelmoWidget/kit/zelmo_style.h"

namespace zelmo::tilepaint {

// The raised panel of a tile inside `r` (its shades fall just outside the face).
ZELMO_KIT_EXPORT void face(QPainter& p, const QRectF& r, bool pressed = false);
// A round well of `diameter` centred at `c` holding an icon `iconHeight` high.
void well(QPainter& p, QPointF c, double diameter, const QString& icon, int iconHeight, const QColor& color);
// An icon fitted into `box`, keeping its aspect ratio.
void icon(QPainter& p, const QRectF& box, const QString& asset, const QColor& color);
// Text in `style` and `color`, at most `lines` lines, the last cut with an ellipsis; the
// block is centred vertically in `box`.
void text(QPainter& p, const QRectF& box, const QString& text, TextStyle style, const QColor& color, int lines,
          Qt::Alignment align = Qt::AlignLeft | Qt::AlignTop);
// Chips left to right from `at`, clipped at `right`; returns the row's height.
double chips(QPainter& p, QPointF at, double right, const std::vector<Chip>& chips);

}  // namespace zelmo::tilepaint
