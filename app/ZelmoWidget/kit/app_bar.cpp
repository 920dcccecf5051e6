/*
 * Provides a fixed-height page bar, a label that paints its own text wrapped to its width, and a
 * busy indicator. The bar takes ready-made widgets, lays them out from left to right and
 * recognises the label as a title to be announced as a heading. The label and the indicator draw
 * themselves, so a change of text or of animation value must trigger a repaint.
 */
#include "ZelmoWidget/kit/app_bar.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVariantAnimation>

#include "ZelmoWidget/kit/buttons.h"
#include "ZelmoWidget/kit/kit_accessible.h"
#include "ZelmoWidget/kit/text_fit.h"
#include "ZelmoWidget/kit/zelmo_colors.h"
#include "ZelmoWidget/kit/zelmo_metrics.h"
#include "ZelmoWidget/kit/zelmo_style.h"

namespace zelmo {

AppBar::AppBar(QWidget* title, QWidget* leading, const QList<QWidget*>& actions, QWidget* parent)
    : QWidget(parent), m_title(title), m_leading(leading) {
  setFixedHeight(kHeight);
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(leading ? ZelmoMetrics::gapSmall : ZelmoMetrics::sideInset, 0, ZelmoMetrics::pageMargin, 0);
  row->setSpacing(ZelmoMetrics::barSpacing);
  if (leading) {
    row->addWidget(leading, 0, Qt::AlignVCenter);
    // The explicit show also brings back a widget that was hidden before it was handed in; the
    // same holds for title and actions.
    leading->show();
    row->addSpacing(4);
  }
  if (title) {
    // The title heads the page for screen readers.
    if (qobject_cast<FittedLabel*>(title) || qobject_cast<QLabel*>(title))
      setAccessibleRole(title, QAccessible::Heading);
    row->addWidget(title, 1, Qt::AlignVCenter);
    title->show();
  } else {
    // Without a title the stretch takes its place, so the actions stay at the right edge.
    row->addStretch(1);
  }
  for (QWidget* a : actions) {
    // Null entries are skipped, so a caller may leave an action out by passing null.
    if (!a) continue;
    // Action icons have the bar's one size, so they neither grow nor move between pages.
    if (auto* icon = qobject_cast<StdIconButton*>(a))
      icon->setIconBox(ZelmoMetrics::barIcon, ZelmoMetrics::barIconButton);
    row->addWidget(a, 0, Qt::AlignVCenter);
    a->show();
  }
}

// The text is painted, not held in a QLabel, so role and name must be set by hand for screen
// readers.
FittedLabel::FittedLabel(const QString& text, const QFont& font, const QColor& color, QWidget* parent)
    : QWidget(parent), m_text(text), m_color(color) {
  setAccessibleRole(this, QAccessible::StaticText);
  setAccessibleName(text);
  setFont(font);
  setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

void FittedLabel::setText(const QString& text) {
  if (text == m_text) return;
  m_text = text;
  setAccessibleName(text);
  // The size hints depend on the text, so the layout has to ask for them again.
  updateGeometry();
  update();
}

// The height is that of the full number of lines even for short text, so wrapping does not change
// it.
QSize FittedLabel::sizeHint() const {
  return {oneLineWidth(m_text, font()), QFontMetrics(font()).height() * kMaxLines};
}

QSize FittedLabel::minimumSizeHint() const {
  // Narrower than its longest word only when the bar has no more room: then the word breaks.
  int word = 0;
  for (const QString& w : m_text.split(QLatin1Char(' '), Qt::SkipEmptyParts))
    word = qMax(word, oneLineWidth(w, font()));
  // A longest word of 80 pixels gives 80, one of 200 gives 120.
  return {qMin(word, 120), sizeHint().height()};
}

QStringList FittedLabel::shownLines() const { return fitLines(m_text, font(), width(), kMaxLines); }

void FittedLabel::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::TextAntialiasing);
  p.setPen(m_color);
  p.setFont(font());
  drawLines(p, QRectF(rect()), shownLines(), Qt::AlignLeft);
}

ProgressSpinner::ProgressSpinner(QWidget* parent) : QWidget(parent), m_anim(new QVariantAnimation(this)) {
  setFixedSize(sizeHint());
  setAttribute(Qt::WA_TranslucentBackground);
  m_anim->setStartValue(0.0);
  m_anim->setEndValue(1.0);
  m_anim->setDuration(1400);
  // Loops without end; the show and hide events start and stop it, so a hidden spinner causes no
  // repaints.
  m_anim->setLoopCount(-1);
  connect(m_anim, &QVariantAnimation::valueChanged, this, qOverload<>(&QWidget::update));
}

void ProgressSpinner::showEvent(QShowEvent*) { m_anim->start(); }
void ProgressSpinner::hideEvent(QHideEvent*) { m_anim->stop(); }

void ProgressSpinner::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const QRectF face = QRectF(rect()).adjusted(2, 2, -2, -2);
  // A soft round plate keeps the arc readable on any page.
  p.setPen(Qt::NoPen);
  p.setBrush(ZelmoColors::background);
  p.drawEllipse(face);
  const double t = m_anim->currentValue().toDouble();
  // The arc grows and shrinks while it turns, as a material progress indicator does.
  const double phase = t * 2.0;
  // The sweep goes from 30 degrees to 270 at t = 0.5 and back to 30.
  const double sweep = 30 + 240 * (phase < 1 ? phase : 2 - phase);
  // In the second half the start runs up to 240 degrees further, so the arc shrinks from its tail
  // while its head keeps turning. At t = 0.75 the sweep is 150 and the start -660.
  const double start = -t * 720.0 - (phase < 1 ? 0 : 240 * (phase - 1));
  QPen pen(ZelmoColors::active, 4, Qt::SolidLine, Qt::RoundCap);
  p.setPen(pen);
  p.setBrush(Qt::NoBrush);
  const QRectF arc = face.adjusted(12, 12, -12, -12);
  // QPainter counts angles in sixteenths of a degree, and negative ones run clockwise.
  p.drawArc(arc, int(start * 16), int(-sweep * 16));
}

}  // namespace zelmo
