#pragma once
// The painting that the kit's controls share, so that faces, shades, hover and focus look
// the same from one control to the next.
#include <QColor>
#include <QPainter>
#include <QRectF>
#include <vector>

#include "ZelmoWidget/kit/shadow_cache.h"
#include "app_export.h"

namespace zelmo::ControlPaint {

// Shade of a raised face on the `background` surface, lit from the upper left.
ZELMO_KIT_EXPORT const std::vector<BoxShadow>& raisedShadows();
// Shade of a smaller raised face (tiles, chips).
ZELMO_KIT_EXPORT const std::vector<BoxShadow>& smallRaisedShadows();
// Space the raised shades take around a face.
inline constexpr int kShadeRoom = 4;

// A flat rounded face of `fill`.
ZELMO_KIT_EXPORT void flatFace(QPainter& p, const QRectF& face, double radius, const QColor& fill);
// A raised rounded face of `fill`; pressed faces lose their shade and darken a little.
ZELMO_KIT_EXPORT void raisedFace(QPainter& p, const QRectF& face, double radius, const QColor& fill, bool pressed,
                                 bool small = false);
// A sunken rounded face: inner shade at the upper left, light at the lower right.
ZELMO_KIT_EXPORT void sunkenFace(QPainter& p, const QRectF& face, double radius, const QColor& fill);
// The colour of the keyboard-focus ring: dark enough against the page and the active colour.
inline constexpr QColor kFocusColor{0x0A, 0x3D, 0x91};
// The keyboard-focus ring drawn just inside `face`: every control that takes Tab draws it
// while it has the focus.
ZELMO_KIT_EXPORT void focusRing(QPainter& p, const QRectF& face, double radius);
// The keyboard focus of a control whose face leaves no room for the ring (a field, a tab, a
// drum's band): its edge as a 2-pixel line of the ring's colour, just inside `edge`.
ZELMO_KIT_EXPORT void focusEdge(QPainter& p, const QRectF& edge, double radius);
// The hover tint over `face`.
ZELMO_KIT_EXPORT void hoverTint(QPainter& p, const QRectF& face, double radius);

}  // namespace zelmo::ControlPaint
