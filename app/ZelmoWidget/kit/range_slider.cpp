/*
 * Turns pointer, keyboard and screen reader input into one or two values on a horizontal track and
 * paints them with tooltips. Input ends in moveThumb(), which snaps the value, keeps two thumbs
 * apart, stores it, repaints and calls onChanged; the input handlers then call onChangeEnd when
 * the action is over. Positions are not stored: trackRect() computes the track from the widget's
 * width, theme and end texts, and xOf() and valueAt() convert between values and pixels on it.
 * SliderTooltipShape shifts a tooltip sideways near an edge while its pointer stays on the thumb.
 */
#include "ZelmoWidget/kit/range_slider.h"

#include <QAccessible>
#include <QFontMetricsF>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <algorithm>
#include <cmath>

#include "ZelmoLib/words/display_locale.h"
#include "ZelmoLib/words/number_text.h"
#include "ZelmoLib/words/screen_number.h"
#include "ZelmoWidget/kit/control_paint.h"
#include "ZelmoWidget/kit/kit_accessible.h"
#include "ZelmoWidget/kit/zelmo_style.h"

namespace zelmo {

// L and R are the box's extents to the left and right of the thumb. A box 40 wide normally has 20
// and 20. With `right` = 8, R becomes 8 and L 40 - 8 = 32; with `left` = -12, L becomes 12 and R
// 20 + 8 = 28. The width stays 40 in each case.
SliderTooltipShape::Box SliderTooltipShape::layout(QSizeF text, double t, double left, double right) {
  const double width = std::max(text.width() + 8, 40.0);
  const double h = std::max(text.height() + 8, 3.0);
  double R = width / 2;
  double L = width / 2;
  if (width / 2 > right) R = right;
  if (-width / 2 < left)
    L = -left;
  else
    L = width - R;
  if (L < width / 2) R += width / 2 - L;
  // The pointer is 7 high: its tip lies at -t and the box's bottom edge at -(t + 7). Negative y is
  // above the thumb.
  const double B = -(t + 7);
  const double T = B - h;
  // At most half the height, so the upper and lower corners of a side cannot overlap.
  const double r = std::min(14.5, h / 2);
  QPainterPath p(QPointF(0, -t));
  // With enough room the pointer meets the bottom edge at x = 5 and a rounded corner follows.
  // Close to the right bound there is no space for both, so the line runs from the tip straight to
  // the box's side. The test on L below does the same for the left.
  if (R > 12.25) {
    p.lineTo(5, B);
    p.lineTo(R - r, B);
    p.quadTo(R, B, R, B - r);
  } else {
    p.lineTo(R, B - r);
  }
  p.lineTo(R, T + r);
  p.quadTo(R, T, R - r, T);
  p.lineTo(-L + r, T);
  p.quadTo(-L, T, -L, T + r);
  p.lineTo(-L, B - r);
  if (L > 5) {
    p.quadTo(-L, B, -L + r, B);
    p.lineTo(-5, B);
  }
  p.closeSubpath();
  const QRectF box(-L, T, L + R, h);
  // The text is centred in the box, not over the thumb, so it moves along when the box is shifted.
  return {p, box, QPointF(box.center().x() - text.width() / 2, box.center().y() - text.height() / 2)};
}

// The values are stored as given; snapping happens in moveThumb(), on input.
RangeSlider::RangeSlider(double min, double max, double step, std::vector<double> values, SliderTheme theme,
                         QWidget* parent)
    : QWidget(parent), m_min(min), m_max(max), m_step(step), m_values(std::move(values)), m_theme(theme) {
  // From here on m_values is never empty, as setValues() ignores an empty list too. back() and
  // size() - 1 rely on that.
  if (m_values.empty()) m_values.push_back(min);
  setFocusPolicy(Qt::StrongFocus);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  // Named by the row it stands in (see setAccessibleRole); its values are its value.
  setAccessibleRole(this, QAccessible::Slider);
  setProperty("zelmoSliderWord", displayLocale().getWord(QStringLiteral("slider")));
  updateAccessible();
}

QString RangeSlider::defaultTooltipText(double v) {
  QString s = QString::fromStdString(fixedText(v, 2));
  // Only zeros after a decimal point may go: 2.50 becomes 2.5 and 3.00 becomes 3, while a plain
  // 100 would keep its zeros.
  if (s.contains('.')) {
    while (s.endsWith('0')) s.chop(1);
    if (s.endsWith('.')) s.chop(1);
  }
  // A tiny negative value such as -0.001 rounds to -0.00 and is trimmed to -0.
  if (s == QLatin1String("-0")) s = QStringLiteral("0");
  return screenNumber(s);
}

// Does not call onChanged or onChangeEnd, so an owner that writes values is not told of its own
// change.
void RangeSlider::setValues(std::vector<double> values) {
  if (values.empty() || values == m_values) return;
  if (m_dragging >= 0) return;  // the thumb under the pointer follows the pointer
  m_values = std::move(values);
  updateAccessible();
  update();
}

void RangeSlider::setEndTexts(const QString& lower, const QString& upper, QColor color, int size) {
  m_lowerText = lower;
  m_upperText = upper;
  m_endColor = color;
  m_endSize = size;
  updateGeometry();
  update();
}

// With the default radius of 10 the height is 45 + 20 + 4 = 69. The thumb centre lies at 57, which
// leaves 2 pixels around the thumb for the focus ring.
QSize RangeSlider::sizeHint() const { return {240, kTooltipRoom + 2 * m_theme.thumbRadius + 4}; }
QSize RangeSlider::minimumSizeHint() const { return {120, sizeHint().height()}; }

QRectF RangeSlider::trackRect() const {
  const QFont f = TextStyle{m_endSize, 400}.font();
  const QFontMetricsF fm(f);
  const double lw = m_lowerText.isEmpty() ? 0 : fm.horizontalAdvance(m_lowerText) + 6;
  const double uw = m_upperText.isEmpty() ? 0 : fm.horizontalAdvance(m_upperText) + 6;
  const double pad = m_theme.thumbRadius + 2;
  const double y = kTooltipRoom + m_theme.thumbRadius + 2;
  // The right end is kept at least 1 pixel beyond the left, however long the end texts are.
  // Without texts, a 240 wide slider with radius 10 has its track from 12 to 228.
  return QRectF(QPointF(lw + pad, y - m_theme.trackHeight / 2.0),
                QPointF(std::max(lw + pad + 1, width() - uw - pad), y + m_theme.trackHeight / 2.0));
}

double RangeSlider::xOf(double v) const {
  const QRectF t = trackRect();
  // Equal or reversed bounds would give a zero or negative divisor; the thumb then rests at the
  // left end.
  if (!(m_max > m_min)) return t.left();
  const double f = std::clamp((v - m_min) / (m_max - m_min), 0.0, 1.0);
  return t.left() + f * t.width();
}

// Steps are counted from m_min. Rounding can pass the upper bound, hence the second clamp: with 0
// to 10 and a step of 4, the value 10 is 2.5 steps, rounds to 3, gives 12 and is brought back to
// 10. The bounds are ordered first because std::clamp needs low <= high.
double RangeSlider::snap(double v) const {
  v = std::clamp(v, std::min(m_min, m_max), std::max(m_min, m_max));
  if (m_step > 0) v = m_min + std::round((v - m_min) / m_step) * m_step;
  return std::clamp(v, std::min(m_min, m_max), std::max(m_min, m_max));
}

// Positions beyond the track's ends are fine, as snap() clamps them. On a track from 12 to 228
// with values 0 to 100, x = 120 gives 50.
double RangeSlider::valueAt(double x) const {
  const QRectF t = trackRect();
  const double f = t.width() > 0 ? (x - t.left()) / t.width() : 0;
  return snap(m_min + f * (m_max - m_min));
}

QPointF RangeSlider::thumbCenter(size_t i) const { return {xOf(m_values.at(i)), trackRect().center().y()}; }

void RangeSlider::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const QRectF track = trackRect();
  const double cy = track.center().y();
  // End texts.
  if (!m_lowerText.isEmpty() || !m_upperText.isEmpty()) {
    p.setFont(TextStyle{m_endSize, 400}.font());
    p.setPen(m_endColor);
    const QFontMetricsF fm(p.font());
    p.drawText(QRectF(0, cy - fm.height() / 2, fm.horizontalAdvance(m_lowerText) + 2, fm.height()),
               Qt::AlignLeft | Qt::AlignVCenter, m_lowerText);
    const double uw = fm.horizontalAdvance(m_upperText) + 2;
    p.drawText(QRectF(width() - uw, cy - fm.height() / 2, uw, fm.height()), Qt::AlignRight | Qt::AlignVCenter,
               m_upperText);
  }
  // Track: inactive full length, active from the lower bound (one thumb) or between thumbs.
  p.setPen(Qt::NoPen);
  p.setBrush(m_theme.inactiveTrack);
  p.drawRoundedRect(track, track.height() / 2, track.height() / 2);
  const double a = m_values.size() > 1 ? xOf(m_values[0]) : track.left();
  const double b = xOf(m_values.back());
  p.setBrush(isEnabled() ? m_theme.activeTrack : m_theme.inactiveTrack);
  p.drawRoundedRect(QRectF(QPointF(std::min(a, b), track.top()), QPointF(std::max(a, b), track.bottom())),
                    track.height() / 2, track.height() / 2);
  // Thumbs with a soft shade.
  for (size_t i = 0; i < m_values.size(); ++i) {
    const QPointF c = thumbCenter(i);
    p.setBrush(QColor(0, 0, 0, 40));
    p.drawEllipse(c + QPointF(0, 1), m_theme.thumbRadius, m_theme.thumbRadius);
    p.setBrush(m_theme.thumb);
    p.drawEllipse(c, m_theme.thumbRadius, m_theme.thumbRadius);
  }
  // The keyboard moves the last thumb: it wears the focus ring, on its edge, inside the room
  // the slider keeps around its thumbs.
  if (hasFocus()) {
    const double ring = m_theme.thumbRadius + 2;
    const QPointF c = thumbCenter(m_values.size() - 1);
    ControlPaint::focusRing(p, QRectF(c - QPointF(ring, ring), QSizeF(2 * ring, 2 * ring)), ring);
  }
  // Tooltips, always shown, kept inside the window from x = 5 to its right edge.
  const QFont tf = TextStyle{m_theme.tooltipTextSize, 500}.font();
  const QFontMetricsF tfm(tf);
  const int winX = mapTo(window(), QPoint(0, 0)).x();
  // The window's x = 5 in this widget's coordinates, but not left of the widget itself: a slider
  // at window x = 0 gets 5, one at 20 gets 0.
  const double leftBound = std::max(5.0 - winX, 0.0);
  const double rightBound = std::min<double>(window()->width() - winX, width());
  p.setFont(tf);
  for (size_t i = 0; i < m_values.size(); ++i) {
    const QPointF c = thumbCenter(i);
    const QString text = tooltipText ? tooltipText(m_values[i]) : defaultTooltipText(m_values[i]);
    const QSizeF ts(tfm.horizontalAdvance(text), tfm.height());
    // The bounds are made relative to the thumb, as layout() expects; the painter is moved to the
    // thumb centre below for the same reason.
    const auto box = SliderTooltipShape::layout(ts, m_theme.thumbRadius + 2, leftBound - c.x(), rightBound - c.x());
    p.save();
    p.translate(c);
    p.setPen(Qt::NoPen);
    p.setBrush(isEnabled() ? m_theme.tooltip : m_theme.inactiveTrack);
    p.drawPath(box.outline);
    p.setPen(Qt::white);
    p.drawText(QRectF(box.textTopLeft, ts), Qt::AlignCenter, text);
    p.restore();
  }
}

void RangeSlider::moveThumb(size_t i, double v) {
  v = snap(v);
  // Two thumbs never meet: each stops one step short of the other.
  if (m_values.size() > 1) {
    // Taken from the other thumb's value: with step 5 and values 20 and 40, dragging the first to
    // 60 stops it at 35. Without a step the gap is 0.
    const double gap = m_step > 0 ? m_step : 0;
    if (i == 0) v = std::min(v, m_values[1] - gap);
    if (i == 1) v = std::max(v, m_values[0] + gap);
  }
  // Pointer moves within one step end here, so onChanged is called for real changes only.
  if (m_values[i] == v) return;
  m_values[i] = v;
  updateAccessible();
  update();
  if (onChanged) onChanged(m_values);
}

void RangeSlider::mousePressEvent(QMouseEvent* e) {
  if (e->button() != Qt::LeftButton) return QWidget::mousePressEvent(e);
  const double x = e->position().x();
  size_t nearest = 0;
  // When both thumbs share a position, a press to their right takes the later one and any other
  // press the first, so the chosen thumb has room to move towards the pointer.
  for (size_t i = 1; i < m_values.size(); ++i)
    if (std::fabs(xOf(m_values[i]) - x) < std::fabs(xOf(m_values[nearest]) - x) ||
        (xOf(m_values[i]) == xOf(m_values[nearest]) && x > xOf(m_values[i])))
      nearest = i;
  // Set before moveThumb(), so that a setValues() call made from onChanged is already ignored.
  m_dragging = int(nearest);
  moveThumb(nearest, valueAt(x));
  e->accept();
}

void RangeSlider::mouseMoveEvent(QMouseEvent* e) {
  if (m_dragging < 0) return QWidget::mouseMoveEvent(e);
  moveThumb(size_t(m_dragging), valueAt(e->position().x()));
}

void RangeSlider::mouseReleaseEvent(QMouseEvent* e) {
  if (m_dragging < 0) return QWidget::mouseReleaseEvent(e);
  moveThumb(size_t(m_dragging), valueAt(e->position().x()));
  // Cleared before onChangeEnd, so the owner may call setValues() from that callback and have it
  // applied.
  m_dragging = -1;
  if (onChangeEnd) onChangeEnd(m_values);
}

void RangeSlider::keyPressEvent(QKeyEvent* e) {
  const int dir = e->key() == Qt::Key_Right || e->key() == Qt::Key_Up    ? 1
                  : e->key() == Qt::Key_Left || e->key() == Qt::Key_Down ? -1
                                                                         : 0;
  if (!dir) return QWidget::keyPressEvent(e);
  const size_t i = m_values.size() - 1;
  // Without a step the arrow keys move by 1, the same increment updateAccessible() reports.
  moveThumb(i, m_values[i] + dir * (m_step > 0 ? m_step : 1));
  if (onChangeEnd) onChangeEnd(m_values);
}

void RangeSlider::updateAccessible() {
  QStringList parts;
  for (double v : m_values) parts << defaultTooltipText(v);
  setAccessibleDescription(parts.join(QStringLiteral(" - ")));
  setProperty(kAccessibleValueProperty, parts.join(QStringLiteral(" - ")));
  // One thumb is one number a screen reader reads and sets; a range is read from its text.
  if (m_values.size() == 1)
    setAccessibleNumber(this, m_values[0], m_min, m_max, m_step > 0 ? m_step : 1);
  else
    clearAccessibleNumber(this);
}

// Takes the same path as other input: the value is snapped and onChangeEnd follows.
void RangeSlider::accessibleSetValue(double value) {
  moveThumb(m_values.size() - 1, value);
  if (onChangeEnd) onChangeEnd(m_values);
}

}  // namespace zelmo
