#include "ZelmoWidget/kit/drum_picker.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVariantAnimation>
#include <QWheelEvent>
#include <cmath>

#include "ZelmoWidget/kit/control_paint.h"
#include "ZelmoWidget/kit/zelmo_style.h"

namespace zelmo {

namespace {

constexpr int kSettleMs = 160;
constexpr int kPageRows = 5;
constexpr double kHalfPi = 1.5707963267948966;

// What a screen reader sees of a wheel: a spin box whose value is the centre row.
class DrumAccessible : public QAccessibleWidget {
 public:
  explicit DrumAccessible(QWidget* w) : QAccessibleWidget(w, QAccessible::SpinBox) {}
  QString text(QAccessible::Text t) const override {
    auto* drum = static_cast<DrumPicker*>(widget());
    if (t == QAccessible::Value) {
      const int row = drum->centreRow();
      return row >= 0 && row < drum->rowCount() ? drum->rows().at(row) : QString();
    }
    return QAccessibleWidget::text(t);
  }
};

QAccessibleInterface* drumAccessibleFactory(const QString& className, QObject* object) {
  if (className == QLatin1String("zelmo::DrumPicker") && object && object->isWidgetType())
    return new DrumAccessible(static_cast<QWidget*>(object));
  return nullptr;
}

}  // namespace

DrumPicker::DrumPicker(QStringList rows, int initialIndex, Options options, QWidget* parent)
    : QWidget(parent), m_rows(std::move(rows)), m_options(options), m_anim(new QVariantAnimation(this)) {
  static const bool factoryInstalled = (QAccessible::installFactory(drumAccessibleFactory), true);
  Q_UNUSED(factoryInstalled);
  m_options.rowHeight = qMax(8, m_options.rowHeight);
  m_options.squeeze = m_options.squeeze > 0 ? m_options.squeeze : 1.0;
  setFocusPolicy(Qt::StrongFocus);
  setAttribute(Qt::WA_OpaquePaintEvent, false);
  setFixedHeight(m_options.height);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  m_offset = clampOffset(initialIndex);
  m_target = m_offset;
  m_lastCentre = centreRow();
  m_anim->setEasingCurve(QEasingCurve::OutCubic);
  connect(m_anim, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) { setOffset(v.toDouble()); });
}

QSize DrumPicker::sizeHint() const {
  const QFontMetrics fm(TextStyle{22, 500}.font());
  int w = 80;
  for (const QString& r : m_rows) w = qMax(w, fm.horizontalAdvance(r) + 40);
  return {w, m_options.height};
}

QSize DrumPicker::minimumSizeHint() const { return {60, m_options.height}; }

double DrumPicker::pitch() const { return m_options.rowHeight / m_options.squeeze; }

int DrumPicker::wrap(int row) const {
  const int n = rowCount();
  if (n == 0) return -1;
  if (m_options.looping) return ((row % n) + n) % n;
  return qBound(0, row, n - 1);
}

double DrumPicker::clampOffset(double offset) const {
  if (m_options.looping || rowCount() == 0) return rowCount() == 0 ? 0 : offset;
  return qBound(0.0, offset, double(rowCount() - 1));
}

int DrumPicker::centreRow() const { return wrap(int(std::lround(m_offset))); }

bool DrumPicker::isMoving() const { return m_dragging || m_anim->state() == QAbstractAnimation::Running; }

void DrumPicker::setOffset(double offset) {
  m_offset = clampOffset(offset);
  // A looping wheel keeps its offset near the rows so that it never runs out of range.
  const int row = centreRow();
  update();
  if (row != m_lastCentre && row >= 0) {
    m_lastCentre = row;
    QAccessibleValueChangeEvent ev(this, m_rows.at(row));
    QAccessible::updateAccessibility(&ev);
    Q_EMIT rowChanged(row);
  }
}

void DrumPicker::turnTo(int row, bool animated) {
  m_anim->stop();
  m_target = clampOffset(row);
  if (!animated) {
    setOffset(m_target);
    return;
  }
  m_anim->setDuration(kSettleMs);
  m_anim->setStartValue(m_offset);
  m_anim->setEndValue(m_target);
  m_anim->start();
}

void DrumPicker::turnBy(int rows, bool animated) {
  const double from = m_anim->state() == QAbstractAnimation::Running ? m_target : std::round(m_offset);
  turnTo(int(std::lround(from)) + rows, animated);
}

void DrumPicker::settle() { turnTo(int(std::lround(m_offset)), true); }

void DrumPicker::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.setRenderHint(QPainter::TextAntialiasing);
  const QRectF area = rect();
  const double cy = area.center().y();
  const double radius = area.height() / 2.0;
  const int rh = m_options.rowHeight;

  // The centre band: where the chosen row rests.
  const QRectF band(area.left() + 6, cy - rh / 2.0 - 3, area.width() - 12, rh + 6);
  QPainterPath bandPath;
  bandPath.addRoundedRect(band, 6, 6);
  p.fillPath(bandPath, isEnabled() ? ZelmoColors::inputArea : ZelmoColors::disable);
  if (hasFocus()) ControlPaint::focusEdge(p, band, 6);

  const int n = rowCount();
  if (n == 0) return;
  QFont font = TextStyle{22, 500}.font();
  p.setFont(font);
  const double step = pitch() / radius;  // angle between rows on the drum
  const int reach = int(kHalfPi / step) + 1;
  const int centre = int(std::floor(m_offset));
  for (int i = centre - reach; i <= centre + reach + 1; ++i) {
    if (!m_options.looping && (i < 0 || i >= n)) continue;
    const double angle = (i - m_offset) * step;
    if (std::abs(angle) >= kHalfPi) continue;
    const double y = cy + radius * std::sin(angle);
    const double scale = std::cos(angle);
    const double nearness = qMax(0.0, 1.0 - std::abs(i - m_offset));
    QColor c = isEnabled() ? (nearness > 0.5 ? ZelmoColors::fontBlack : ZelmoColors::fontGray) : ZelmoColors::inactive;
    c.setAlphaF(float(0.2 + 0.8 * scale * scale));
    p.save();
    p.translate(area.center().x(), y);
    p.scale(1.0, scale);
    p.setPen(c);
    p.drawText(QRectF(-area.width() / 2.0, -rh / 2.0, area.width(), rh), Qt::AlignCenter, m_rows.at(wrap(i)));
    p.restore();
  }
}

void DrumPicker::mousePressEvent(QMouseEvent* e) {
  if (e->button() != Qt::LeftButton) return QWidget::mousePressEvent(e);
  // A press stops the wheel where it is heading.
  if (m_anim->state() == QAbstractAnimation::Running) {
    m_anim->stop();
    setOffset(m_target);
  }
  m_pressed = true;
  m_dragging = false;
  m_pressY = e->position().y();
  m_pressOffset = m_offset;
  e->accept();
}

void DrumPicker::mouseMoveEvent(QMouseEvent* e) {
  if (!m_pressed) return;
  const double dy = e->position().y() - m_pressY;
  if (!m_dragging && std::abs(dy) < QApplication::startDragDistance()) return;
  m_dragging = true;
  setOffset(m_pressOffset - dy / pitch());
  e->accept();
}

void DrumPicker::mouseReleaseEvent(QMouseEvent* e) {
  if (e->button() != Qt::LeftButton || !m_pressed) return QWidget::mouseReleaseEvent(e);
  m_pressed = false;
  e->accept();
  if (m_dragging) {
    m_dragging = false;
    settle();
    return;
  }
  Q_EMIT tapped();
}

void DrumPicker::wheelEvent(QWheelEvent* e) {
  if (!isEnabled()) return;
  m_wheelRest += e->angleDelta().y() / 120.0;
  const int notches = int(m_wheelRest);
  if (notches != 0) {
    m_wheelRest -= notches;
    turnBy(-notches);
  }
  e->accept();
}

void DrumPicker::keyPressEvent(QKeyEvent* e) {
  switch (e->key()) {
    case Qt::Key_Up: turnBy(-1); break;
    case Qt::Key_Down: turnBy(1); break;
    case Qt::Key_PageUp: turnBy(-kPageRows); break;
    case Qt::Key_PageDown: turnBy(kPageRows); break;
    case Qt::Key_Home:
      if (!m_options.looping) turnTo(0);
      break;
    case Qt::Key_End:
      if (!m_options.looping) turnTo(rowCount() - 1);
      break;
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space:
      // The row the wheel heads to is the one confirmed.
      if (m_anim->state() == QAbstractAnimation::Running) {
        m_anim->stop();
        setOffset(m_target);
      }
      Q_EMIT tapped();
      break;
    default: return QWidget::keyPressEvent(e);
  }
  e->accept();
}

void DrumPicker::focusInEvent(QFocusEvent* e) {
  update();
  QWidget::focusInEvent(e);
}

void DrumPicker::focusOutEvent(QFocusEvent* e) {
  update();
  QWidget::focusOutEvent(e);
}

}  // namespace zelmo
