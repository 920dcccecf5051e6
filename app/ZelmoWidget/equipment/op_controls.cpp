/*
 * Sizes and draws three small controls on top of the shared `tilepaint` helpers. The button takes
 * its press, focus and enabled state from QAbstractButton and paints what they say. The label
 * measures and paints its own text, while the row lays out child widgets over a painted face and
 * hands taps to a callback.
 */
#include "ZelmoWidget/equipment/op_controls.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>

#include "ZelmoLib/words/display_locale.h"
#include "ZelmoWidget/equipment/tile_paint.h"
#include "ZelmoWidget/kit/control_paint.h"
#include "ZelmoWidget/kit/zelmo_icons.h"
#include "ZelmoWidget/kit/zelmo_metrics.h"
#include "ZelmoWidget/kit/zelmo_style.h"

namespace zelmo {

IconFaceButton::IconFaceButton(QString icon, double side, QString name, QWidget* parent)
    : QAbstractButton(parent), m_icon(std::move(icon)), m_side(side) {
  setAccessibleName(name);
  setCursor(Qt::PointingHandCursor);
  setFixedSize(sizeHint());
}

// Adds the 3 pixels that `paintEvent` takes off each edge: a side of 40 gives a 46-pixel widget
// with a 40-pixel face.
QSize IconFaceButton::sizeHint() const { return QSizeF(m_side + 6, m_side + 6).toSize(); }

void IconFaceButton::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const QRectF face = QRectF(rect()).adjusted(3, 3, -3, -3);
  tilepaint::face(p, face, isDown());
  if (hasFocus()) ControlPaint::focusRing(p, face, 5);
  // The inset of a fifth on each edge leaves the icon 60% of the side: 30 of 50.
  tilepaint::icon(p, face.adjusted(m_side * 0.2, m_side * 0.2, -m_side * 0.2, -m_side * 0.2), m_icon,
                  isEnabled() ? ZelmoColors::fontBlack : ZelmoColors::inactive);
}

FitLabel::FitLabel(QString text, int lines, QWidget* parent)
    : QWidget(parent), m_text(std::move(text)), m_lines(lines) {
  // The text is painted, not held by a child label, so screen readers get it from this name;
  // `setText` keeps both in step.
  setAccessibleName(m_text);
  setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
}

void FitLabel::setText(const QString& text) {
  if (text == m_text) return;
  m_text = text;
  setAccessibleName(m_text);
  // The size hint depends on the text, so the layout must ask for it again.
  updateGeometry();
  update();
}

QSize FitLabel::sizeHint() const {
  const QFontMetrics fm(ZelmoStyle::tileTitle.font());
  return {fm.horizontalAdvance(m_text) + 2, fm.height() * m_lines};
}

QSize FitLabel::minimumSizeHint() const {
  const QFontMetrics fm(ZelmoStyle::tileTitle.font());
  // Lets a layout squeeze the label below its one-line text width.
  return {40, fm.height() * m_lines};
}

void FitLabel::paintEvent(QPaintEvent*) {
  QPainter p(this);
  tilepaint::text(p, QRectF(rect()), m_text, ZelmoStyle::tileTitle, ZelmoColors::fontBlack, m_lines,
                  Qt::AlignLeft | Qt::AlignVCenter);
}

LabeledRow::LabeledRow(const QString& icon, const QString& labelKey, QWidget* trailing, QWidget* parent)
    : QWidget(parent) {
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(16, 10, 16, 10);
  row->setSpacing(ZelmoMetrics::rowSpacing);
  row->addWidget(ZelmoIcons::icon(icon, {.color = ZelmoColors::fontBlack, .height = ZelmoMetrics::iconMedium}));
  auto* label = ZelmoStyle::text(displayLocale().getWord(labelKey), ZelmoStyle::tileTitle);
  row->addWidget(label, 1);
  if (trailing) row->addWidget(trailing);
  setAccessibleName(displayLocale().getWord(labelKey));
  setMinimumHeight(52);
}

void LabeledRow::paintEvent(QPaintEvent*) {
  QPainter p(this);
  tilepaint::face(p, QRectF(rect()).adjusted(4, 4, -4, -4));
}

void LabeledRow::mouseReleaseEvent(QMouseEvent* e) {
  // A release outside the row drops the tap; an unset `onTap` is tested first, since calling it
  // would throw.
  if (onTap && e->button() == Qt::LeftButton && rect().contains(e->position().toPoint())) onTap();
}

}  // namespace zelmo
