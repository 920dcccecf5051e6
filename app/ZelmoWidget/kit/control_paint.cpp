/*
 * Draws the shared faces, shades and marks on a painter that the caller has set up. flatFace,
 * raisedFace and sunkenFace leave the painter with no pen and a changed brush, and take its
 * antialiasing as they find it; focusRing, focusEdge and hoverTint put back what they change. Each
 * one paints over what is already there, so a face has to come before its tint and its focus mark.
 */
#include "ZelmoWidget/kit/control_paint.h"

#include <QPainterPath>

#include "ZelmoWidget/kit/zelmo_colors.h"

namespace zelmo::ControlPaint {

const std::vector<BoxShadow>& raisedShadows() {
  static const std::vector<BoxShadow> s = {
      {QColor(0xA3, 0xB1, 0xC6, 150), {2, 2}, 4, 0},
      {QColor(255, 255, 255, 230), {-2, -2}, 4, 0},
  };
  return s;
}

const std::vector<BoxShadow>& smallRaisedShadows() {
  static const std::vector<BoxShadow> s = {
      {QColor(0xA3, 0xB1, 0xC6, 140), {1, 1}, 3, 0},
      {QColor(255, 255, 255, 230), {-1, -1}, 2, 0},
  };
  return s;
}

void flatFace(QPainter& p, const QRectF& face, double radius, const QColor& fill) {
  p.setPen(Qt::NoPen);
  p.setBrush(fill);
  p.drawRoundedRect(face, radius, radius);
}

void raisedFace(QPainter& p, const QRectF& face, double radius, const QColor& fill, bool pressed, bool small) {
  // The shade goes down before the fill, which then covers the part of it lying under the face.
  if (!pressed) ShadowCache::paint(p, face, radius, small ? smallRaisedShadows() : raisedShadows());
  p.setPen(Qt::NoPen);
  p.setBrush(fill);
  p.drawRoundedRect(face, radius, radius);
  if (pressed) {
    p.setBrush(QColor(0, 0, 0, 18));
    p.drawRoundedRect(face, radius, radius);
  }
}

void sunkenFace(QPainter& p, const QRectF& face, double radius, const QColor& fill) {
  p.setPen(Qt::NoPen);
  p.setBrush(fill);
  p.drawRoundedRect(face, radius, radius);
  // The inner shade: a dark edge along the top and left, a light one along the bottom and right.
  p.save();
  QPainterPath clip;
  clip.addRoundedRect(face, radius, radius);
  p.setClipPath(clip);
  p.setBrush(Qt::NoBrush);
  p.setPen(QPen(QColor(0xA3, 0xB1, 0xC6, 110), 2));
  // A 2-pixel line reaches 1 pixel to each side of its path. For a face from 0 to 100 across, this
  // path runs from 1 to 103: its left line covers 0 to 2, its right line falls outside the clip.
  // The light path below mirrors it, from -3 to 99.
  p.drawRoundedRect(face.translated(1, 1).adjusted(0, 0, 2, 2), radius, radius);
  p.setPen(QPen(QColor(255, 255, 255, 200), 2));
  p.drawRoundedRect(face.translated(-1, -1).adjusted(-2, -2, 0, 0), radius, radius);
  p.restore();
}

void focusRing(QPainter& p, const QRectF& face, double radius) {
  // A dark ring with a white line inside it: it stands out on the light faces and on the
  // faces lit in the active colour alike.
  p.save();
  p.setRenderHint(QPainter::Antialiasing);
  p.setBrush(Qt::NoBrush);
  const QRectF outer = face.adjusted(1.25, 1.25, -1.25, -1.25);
  p.setPen(QPen(kFocusColor, 2.5));
  p.drawRoundedRect(outer, qMax(0.0, radius - 1.25), qMax(0.0, radius - 1.25));
  const QRectF inner = face.adjusted(3.25, 3.25, -3.25, -3.25);
  if (inner.width() > 2 && inner.height() > 2) {
    p.setPen(QPen(ZelmoColors::white, 1.5));
    p.drawRoundedRect(inner, qMax(0.0, radius - 3.25), qMax(0.0, radius - 3.25));
  }
  p.restore();
}

void focusEdge(QPainter& p, const QRectF& edge, double radius) {
  p.save();
  p.setRenderHint(QPainter::Antialiasing);
  p.setBrush(Qt::NoBrush);
  p.setPen(QPen(kFocusColor, 2));
  p.drawRoundedRect(edge.adjusted(1, 1, -1, -1), qMax(0.0, radius - 1), qMax(0.0, radius - 1));
  p.restore();
}

void hoverTint(QPainter& p, const QRectF& face, double radius) {
  p.save();
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(0, 0, 0, 10));
  p.drawRoundedRect(face, radius, radius);
  p.restore();
}

}  // namespace zelmo::ControlPaint
