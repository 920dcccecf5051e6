/*
 * Draws a sliding on/off switch whose value lives in m_state. A click reaches nextCheckState,
 * which writes m_state; the function connected to that state's change then sets the checked mark
 * and starts the knob's slide, and paintEvent takes the knob's place and the colours from m_knob,
 * a position from 0 to 1. A write through state() takes the same path but leaves m_onChange
 * uncalled.
 */
#include "ZelmoWidget/kit/std_switch.h"

#include <QPainter>
#include <QVariantAnimation>

#include "ZelmoWidget/kit/control_paint.h"
#include "ZelmoWidget/kit/kit_accessible.h"
#include "ZelmoWidget/kit/shadow_cache.h"
#include "ZelmoWidget/kit/zelmo_colors.h"

namespace zelmo {

StdSwitch::StdSwitch(std::function<void(bool)> onChange, bool initial, QWidget* parent)
    : QAbstractButton(parent),
      m_onChange(std::move(onChange)),
      m_state(initial),
      m_anim(new QVariantAnimation(this)),
      m_knob(initial ? 1.0 : 0.0) {
  setAccessibleRole(this, QAccessible::CheckBox);
  setCheckable(true);
  setChecked(initial);
  setCursor(Qt::PointingHandCursor);
  setFocusPolicy(Qt::TabFocus);
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  m_anim->setDuration(150);
  connect(m_anim, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
    m_knob = v.toDouble();
    update();
  });
  connect(&m_state, &ObservableBase::changed, this, [this] {
    setChecked(m_state.value());
    m_anim->stop();
    // The slide starts where the knob stands now, so a change midway turns it round without a
    // jump: at 0.4 on the way to on, switching off runs from 0.4 to 0.
    m_anim->setStartValue(m_knob);
    m_anim->setEndValue(m_state.value() ? 1.0 : 0.0);
    m_anim->start();
  });
}

void StdSwitch::nextCheckState() {
  const bool next = !m_state.value();
  m_state.set(next);
  if (m_onChange) m_onChange(next);
}

void StdSwitch::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  // The standard switch (track 34 x 14, knob 20) at 0.7.
  const double trackW = 34 * 0.7, trackH = 14 * 0.7, knobD = 20 * 0.7;
  const QPointF mid(width() / 2.0, height() / 2.0);
  const QRectF track(mid.x() - trackW / 2, mid.y() - trackH / 2, trackW, trackH);
  QColor on = ZelmoColors::active;
  on.setAlpha(128);
  const QColor off(0, 0, 0, 56);
  auto mix = [](const QColor& a, const QColor& b, double t) {
    return QColor::fromRgbF(a.redF() + (b.redF() - a.redF()) * t, a.greenF() + (b.greenF() - a.greenF()) * t,
                            a.blueF() + (b.blueF() - a.blueF()) * t, a.alphaF() + (b.alphaF() - a.alphaF()) * t);
  };
  p.setPen(Qt::NoPen);
  p.setBrush(mix(off, on, m_knob));
  p.drawRoundedRect(track, trackH / 2, trackH / 2);
  // The knob's centre runs between the centres of the track's round ends. In the 42 by 22 box the
  // track starts at 9.1, so the centre goes from 14 (off) to 28 (on).
  const double knobX = track.left() + trackH / 2 + (trackW - trackH) * m_knob;
  const QRectF knob(knobX - knobD / 2, mid.y() - knobD / 2, knobD, knobD);
  ShadowCache::paint(p, knob, knobD / 2, {{QColor(0, 0, 0, 60), {0, 1}, 2, 0}});
  p.setBrush(mix(QColor(0xFA, 0xFA, 0xFA), ZelmoColors::active, m_knob));
  p.drawEllipse(knob);
  // The kit's focus ring around the whole switch, clear of the knob.
  if (hasFocus()) ControlPaint::focusRing(p, QRectF(rect()), height() / 2.0);
}

}  // namespace zelmo
