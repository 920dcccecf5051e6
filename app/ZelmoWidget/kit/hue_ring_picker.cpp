/*
 * Keeps a colour as hue, saturation and brightness, paints it as a ring around a square, and lets
 * the mouse and the keys alter it. A press picks the ring or the square, and moves until the
 * release stay with that part. Drags and keys both end in `change`, which wraps or clamps the
 * numbers, repaints and emits the signal. Painting and hit testing share the same geometry
 * helpers, so the marks sit where a press would give their values.
 */
#include "ZelmoWidget/kit/hue_ring_picker.h"

#include <QConicalGradient>
#include <QKeyEvent>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <cmath>
#include <numbers>

#include "ZelmoWidget/kit/control_paint.h"
#include "ZelmoWidget/kit/kit_accessible.h"
#include "ZelmoWidget/kit/zelmo_colors.h"

namespace zelmo {

HueRingPicker::HueRingPicker(const QColor& start, QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("hueRingPicker"));
  setFocusPolicy(Qt::StrongFocus);
  setCursor(Qt::CrossCursor);
  setAccessibleRole(this, QAccessible::ColorChooser);
  setColor(start);
}

QColor HueRingPicker::color() const {
  return QColor::fromHsvF(float(m_hue / 360.0), float(m_saturation), float(m_value));
}

// Repaints but emits nothing, so a colour set from code is not reported as a change by the user.
void HueRingPicker::setColor(const QColor& color) {
  const QColor hsv = color.toHsv();
  // A grey has no hue of its own: the ring keeps where it was.
  if (hsv.hsvHueF() >= 0) m_hue = hsv.hsvHueF() * 360.0;
  m_saturation = hsv.hsvSaturationF();
  m_value = hsv.valueF();
  update();
}

// The 4 pixels left free hold the focus circle, which reaches 3 pixels beyond the ring.
double HueRingPicker::outerRadius() const { return qMin(width(), height()) / 2.0 - 4; }

// The largest square that fits in a circle 8 pixels inside the ring: in a 240 by 240 widget the
// outer radius is 116, the circle's 86 and the side about 121.6.
QRectF HueRingPicker::square() const {
  const double inner = outerRadius() - ringWidth() - 8;
  const double side = inner * std::numbers::sqrt2;
  return QRectF(width() / 2.0 - side / 2, height() / 2.0 - side / 2, side, side);
}

// The sine is subtracted because y grows downward on the screen: hue 90 lies at the top.
QPointF HueRingPicker::ringPoint(double hue) const {
  const double r = outerRadius() - ringWidth() / 2;
  const double a = hue * std::numbers::pi / 180.0;
  return {width() / 2.0 + r * std::cos(a), height() / 2.0 - r * std::sin(a)};
}

QPointF HueRingPicker::squarePoint(double saturation, double value) const {
  const QRectF sq = square();
  return {sq.left() + saturation * sq.width(), sq.top() + (1 - value) * sq.height()};
}

void HueRingPicker::change(double hue, double saturation, double value) {
  // The inner `fmod` keeps the sign, so 360 is added before the second: -1 becomes 359, and 360
  // becomes 0.
  hue = std::fmod(std::fmod(hue, 360.0) + 360.0, 360.0);
  saturation = qBound(0.0, saturation, 1.0);
  value = qBound(0.0, value, 1.0);
  // A key or drag that is already at the limit ends here, without a signal.
  if (hue == m_hue && saturation == m_saturation && value == m_value) return;
  m_hue = hue;
  m_saturation = saturation;
  m_value = value;
  update();
  Q_EMIT colorChanged(color());
}

void HueRingPicker::dragTo(const QPointF& pos) {
  if (m_drag == Drag::Ring) {
    // The reverse of `ringPoint`. The angle runs from -180 to 180, and `change` wraps it: straight
    // below the centre gives -90, hence 270.
    const double a = std::atan2(height() / 2.0 - pos.y(), pos.x() - width() / 2.0) * 180.0 / std::numbers::pi;
    change(a, m_saturation, m_value);
  } else if (m_drag == Drag::Square) {
    const QRectF sq = square();
    change(m_hue, (pos.x() - sq.left()) / sq.width(), 1 - (pos.y() - sq.top()) / sq.height());
  }
}

void HueRingPicker::mousePressEvent(QMouseEvent* e) {
  const QPointF pos = e->position();
  const double d = std::hypot(pos.x() - width() / 2.0, pos.y() - height() / 2.0);
  // The ring's band reaches 4 pixels further inward than it is painted. The square's corners still
  // lie 4 pixels short of it, so the two areas do not overlap.
  if (d <= outerRadius() && d >= outerRadius() - ringWidth() - 4)
    m_drag = Drag::Ring;
  else if (square().contains(pos))
    m_drag = Drag::Square;
  else
    m_drag = Drag::None;
  dragTo(pos);
}

void HueRingPicker::mouseMoveEvent(QMouseEvent* e) { dragTo(e->position()); }

void HueRingPicker::mouseReleaseEvent(QMouseEvent* e) {
  // The last position counts before the drag ends; after that `dragTo` does nothing.
  dragTo(e->position());
  m_drag = Drag::None;
}

void HueRingPicker::keyPressEvent(QKeyEvent* e) {
  // Degrees for the hue, hundredths for the other two: with Shift, Up takes a brightness of 0.5 to
  // 0.6.
  const double big = (e->modifiers() & Qt::ShiftModifier) ? 10 : 1;
  switch (e->key()) {
    case Qt::Key_Left:
      change(m_hue - big, m_saturation, m_value);
      return;
    case Qt::Key_Right:
      change(m_hue + big, m_saturation, m_value);
      return;
    case Qt::Key_Up:
      change(m_hue, m_saturation, m_value + big / 100);
      return;
    case Qt::Key_Down:
      change(m_hue, m_saturation, m_value - big / 100);
      return;
    case Qt::Key_PageUp:
      change(m_hue, m_saturation + big / 100, m_value);
      return;
    case Qt::Key_PageDown:
      change(m_hue, m_saturation - big / 100, m_value);
      return;
    default:
      QWidget::keyPressEvent(e);
  }
}

void HueRingPicker::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const QPointF c(width() / 2.0, height() / 2.0);
  const double outer = outerRadius();
  const double inner = outer - ringWidth();

  // The ring: every hue once around, red at the right, turning anticlockwise.
  QConicalGradient hues(c, 0);
  // The seventh stop is red again, so the ring closes without a seam.
  for (int i = 0; i <= 6; ++i) hues.setColorAt(i / 6.0, QColor::fromHsvF(float(i % 6) / 6.0f, 1, 1));
  QPainterPath ring;
  ring.addEllipse(c, outer, outer);
  // The path's default odd-even fill leaves the inner circle empty.
  ring.addEllipse(c, inner, inner);
  p.setPen(Qt::NoPen);
  p.fillPath(ring, hues);

  // The square: the hue at full strength, white toward the left, black toward the bottom.
  const QRectF sq = square();
  p.fillRect(sq, QColor::fromHsvF(float(m_hue / 360.0), 1, 1));
  QLinearGradient white(sq.topLeft(), sq.topRight());
  white.setColorAt(0, Qt::white);
  white.setColorAt(1, QColor(255, 255, 255, 0));
  p.fillRect(sq, white);
  QLinearGradient black(sq.topLeft(), sq.bottomLeft());
  black.setColorAt(0, QColor(0, 0, 0, 0));
  black.setColorAt(1, Qt::black);
  p.fillRect(sq, black);

  // The two marks.
  auto mark = [&p](const QPointF& at, double r, const QColor& fill) {
    // The dark outline is a pixel wider than the white one over it, so a rim shows against light
    // colours.
    p.setPen(QPen(QColor(0, 0, 0, 90), 3));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(at, r, r);
    p.setPen(QPen(Qt::white, 2));
    p.setBrush(fill);
    p.drawEllipse(at, r, r);
  };
  mark(ringPoint(m_hue), ringWidth() / 2 - 2, QColor::fromHsvF(float(m_hue / 360.0), 1, 1));
  mark(squarePoint(m_saturation, m_value), 7, color());
  if (hasFocus()) {
    p.setPen(QPen(ControlPaint::kFocusColor, 2));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(c, outer + 2, outer + 2);
  }
}

}  // namespace zelmo
