/*
 * Implements a sliding switch with a word on each half, a check box and a heart. In the sliding
 * switch, taps, arrow keys and Space all end in choose, which updates the state, the checked mark,
 * the spoken word and the knob before it calls the change function. A write through state()
 * updates the same things without that call. The check box and the heart leave their value to
 * BoolHolderButton and only draw what isChecked() says.
 */
#include "ZelmoWidget/kit/switches.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVariantAnimation>
#include <algorithm>

#include "ZelmoLib/words/display_locale.h"
#include "ZelmoWidget/kit/bind.h"
#include "ZelmoWidget/kit/control_paint.h"
#include "ZelmoWidget/kit/kit_accessible.h"
#include "ZelmoWidget/kit/zelmo_icons.h"

namespace zelmo {

// ---- ZelmoSwitch ------------------------------------------------------------------------------

namespace {
constexpr int kHalf = ZelmoSwitch::kWidth / 2;
int offsetOf(bool value) { return value ? 0 : kHalf; }
}  // namespace

ZelmoSwitch::ZelmoSwitch(std::function<void(bool)> onChange, bool initial, const QString& rightKey,
                         const QString& leftKey, QWidget* parent)
    : QAbstractButton(parent),
      m_onChange(std::move(onChange)),
      m_state(initial),
      m_rightWord(displayLocale().getWord(rightKey)),
      m_leftWord(displayLocale().getWord(leftKey)),
      m_rightSaid(m_rightWord),
      m_leftSaid(m_leftWord),
      m_anim(new QVariantAnimation(this)),
      m_knob(offsetOf(initial)) {
  setCheckable(true);
  setCursor(Qt::PointingHandCursor);
  setFocusPolicy(Qt::StrongFocus);
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  setFont(ZelmoStyle::message.font());
  setAccessibleRole(this, QAccessible::CheckBox);
  setAccessibleName(m_leftWord + QStringLiteral(" / ") + m_rightWord);
  m_anim->setDuration(kDurationMs);
  m_anim->setEasingCurve(QEasingCurve::Linear);
  connect(m_anim, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
    m_knob = v.toInt();  // whole pixels
    update();
  });
  // Writes from outside through state() land here too. Until the first show the knob is left
  // alone, as showEvent sets its place from the state held by then.
  bind(m_state, this, [this](bool on) {
    QAbstractButton::setChecked(on);
    sayChoice(on);
    if (m_shownOnce) slideTo(offsetOf(on));
  });
}

void ZelmoSwitch::readAs(const QString& label, const QString& leftWord, const QString& rightWord) {
  m_leftSaid = leftWord;
  m_rightSaid = rightWord;
  setAccessibleName(label + QStringLiteral(": ") + leftWord + QStringLiteral(" / ") + rightWord);
  sayChoice(m_state.value());
}

void ZelmoSwitch::sayChoice(bool left) {
  // The text is meant for readers: paintEvent draws m_leftWord and m_rightWord, which readAs
  // leaves as they are.
  setText(left ? m_leftSaid : m_rightSaid);
  setAccessibleDescription(text());
}

void ZelmoSwitch::slideTo(int target) {
  // choose can ask for the same slide twice, through the state's bound function and then directly.
  // A slide already heading there goes on instead of starting over with a full duration.
  if (m_anim->state() == QAbstractAnimation::Running && m_anim->endValue().toInt() == target) return;
  m_anim->stop();
  if (m_knob == target) return;
  m_anim->setStartValue(m_knob);
  m_anim->setEndValue(target);
  m_anim->start();
}

void ZelmoSwitch::showEvent(QShowEvent* e) {
  QAbstractButton::showEvent(e);
  if (std::exchange(m_shownOnce, true)) return;
  // First shown: the knob slides in from the other half.
  m_knob = offsetOf(!m_state.value());
  // With a value of true the knob has just been put at 60 and slides to 0.
  slideTo(offsetOf(m_state.value()));
}

// Each step runs even when `value` is held already, so m_onChange hears a repeated choice too. It
// is called last, when the state, the checked mark and the spoken word agree.
void ZelmoSwitch::choose(bool value) {
  m_state.set(value);
  QAbstractButton::setChecked(value);
  sayChoice(value);
  if (m_shownOnce) slideTo(offsetOf(value));
  if (m_onChange) m_onChange(value);
}

void ZelmoSwitch::mouseReleaseEvent(QMouseEvent* e) {
  // Set before the base call, which runs nextCheckState during the release if the pointer is still
  // on the switch. Position 59 gives true, 60 gives false. The reset afterwards keeps an old tap
  // from deciding a later press of Space.
  m_tappedHalf = e->position().x() < kHalf;
  QAbstractButton::mouseReleaseEvent(e);
  m_tappedHalf.reset();
}

void ZelmoSwitch::nextCheckState() {
  // A tap chooses the half it lands on; Space (no position) the other half.
  choose(m_tappedHalf.value_or(!m_state.value()));
}

void ZelmoSwitch::keyPressEvent(QKeyEvent* e) {
  // Taken before the base class, which would use the arrow keys to move the focus.
  if (e->key() == Qt::Key_Left || e->key() == Qt::Key_Right) {
    choose(e->key() == Qt::Key_Left);
    return;
  }
  QAbstractButton::keyPressEvent(e);
}

void ZelmoSwitch::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const QRectF track(0, 0, kWidth, kHeight);
  const double r = kHeight / 2.0;
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(0, 0, 0, 31));
  p.drawRoundedRect(track, r, r);
  const QRectF knob(m_knob, 0, kHalf, kHeight);
  p.setBrush(ZelmoColors::active);
  p.drawRoundedRect(knob, r, r);
  if (hasFocus()) ControlPaint::focusRing(p, track.adjusted(-1, -1, 1, 1), r + 1);

  const QFontMetrics fm(font());
  const QRectF left(0, 0, kHalf, kHeight), right(kHalf, 0, kHalf, kHeight);
  const QString l = fm.elidedText(m_leftWord, Qt::ElideRight, kHalf - 8);
  const QString rt = fm.elidedText(m_rightWord, Qt::ElideRight, kHalf - 8);
  p.setFont(font());
  // The words in `active`; the part under the knob again in white.
  p.setPen(ZelmoColors::active);
  p.drawText(left, Qt::AlignCenter, l);
  p.drawText(right, Qt::AlignCenter, rt);
  // With the knob's shape as the clip, the white copy shows only over the knob, so midway in a
  // slide a word is white just in its covered part.
  QPainterPath clip;
  clip.addRoundedRect(knob, r, r);
  p.setClipPath(clip);
  p.setPen(ZelmoColors::white);
  p.drawText(left, Qt::AlignCenter, l);
  p.drawText(right, Qt::AlignCenter, rt);
}

// ---- CheckBox ------------------------------------------------------------------------------------

CheckBox::CheckBox(Observable<bool>* holder, bool init, QMargins margin, QWidget* parent)
    : BoolHolderButton(holder, init, parent), m_margin(margin) {}

QSize CheckBox::sizeHint() const {
  return {kSide + m_margin.left() + m_margin.right(), kSide + m_margin.top() + m_margin.bottom()};
}

void CheckBox::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const QRectF box(m_margin.left(), m_margin.top(), kSide, kSide);
  p.setPen(QPen(ZelmoColors::active, 1));
  p.setBrush(isChecked() ? ZelmoColors::active : ZelmoColors::white);
  // A pen one pixel wide straddles its path, so half a pixel inwards keeps the border on whole
  // pixels.
  p.drawRoundedRect(box.adjusted(0.5, 0.5, -0.5, -0.5), 2, 2);
  // The ring around the box where the margin has room for it; else the box's edge turns
  // into a border of the ring's colour, which leaves the tick its room.
  if (hasFocus()) {
    // The smallest margin decides: 4 on all four sides allows the outer ring, while 4, 4, 4 and 3
    // does not.
    const int room = std::min({m_margin.left(), m_margin.top(), m_margin.right(), m_margin.bottom()});
    if (room >= kRingRoom) {
      ControlPaint::focusRing(p, box.adjusted(-kRingRoom, -kRingRoom, kRingRoom, kRingRoom), 2 + kRingRoom);
    } else {
      p.setPen(QPen(ControlPaint::kFocusColor, 2.5));
      p.setBrush(Qt::NoBrush);
      // Inset by half of the pen's 2.5, so the thick border stays inside the box.
      p.drawRoundedRect(box.adjusted(1.25, 1.25, -1.25, -1.25), 2, 2);
    }
  }
  if (isChecked()) {
    const QString tick = QStringLiteral("assets/icons/check.svg");
    const QPixmap pm = ZelmoIcons::pixmap(tick, QSize(14, 14), ZelmoColors::white, devicePixelRatioF());
    // Half of 14 off the centre: with no margin the tick covers 1 to 15 of the box's 16 pixels.
    p.drawPixmap(box.center() - QPointF(7, 7), pm);
  }
}

// ---- HeartBox -----------------------------------------------------------------------------------

HeartBox::HeartBox(bool initial, Observable<bool>* holder, QWidget* parent)
    : BoolHolderButton(holder, initial, parent) {
  setAccessibleName(displayLocale().getWord(QStringLiteral("favorite")));
}

QString HeartBox::shownAsset() const {
  return isChecked() ? QStringLiteral("assets/icons/favorite_filled.svg")
                     : QStringLiteral("assets/icons/favorite_default.svg");
}

void HeartBox::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  if (underMouse() && !hasFocus()) {
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0, 0, 0, 10));
    p.drawEllipse(QRectF(rect()));
  }
  if (hasFocus()) ControlPaint::focusRing(p, QRectF(rect()), width() / 2.0);
  const QPixmap pm = ZelmoIcons::pixmap(shownAsset(), QSize(kSide, kSide), ZelmoColors::green, devicePixelRatioF());
  // Centred, so the heart keeps its size if the widget is larger than its hint.
  p.drawPixmap(QPointF((width() - kSide) / 2.0, (height() - kSide) / 2.0), pm);
}

}  // namespace zelmo
