#pragma once
// Soft box shadows drawn into pixmaps and cached by shape, shadows and pixel ratio, so that
// hundreds of raised panels and tiles cost one blur each, not one per widget and paint.
#include <QColor>
#include <QPainter>
#include <QPixmap>
#include <QPointF>
#include <QRectF>
#include <vector>

#include "app_export.h"

namespace zelmo {

// An outer shadow of a rounded box: offset, blur radius and spread in logical pixels.
struct BoxShadow {
  QColor color;
  QPointF offset;
  double blur = 0;
  double spread = 0;
};

struct ZELMO_KIT_EXPORT ShadowCache {
  // Paints the shadows of the box `rect` with corner radius `radius` (under its face).
  static void paint(QPainter& painter, const QRectF& rect, double radius, const std::vector<BoxShadow>& shadows);
  // Space the shadows reach beyond the box, per side.
  static double reach(const std::vector<BoxShadow>& shadows);
};

}  // namespace zelmo
