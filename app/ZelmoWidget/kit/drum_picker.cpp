/*
 * Shows text rows as if printed on a turning drum, and presents the wheel to screen readers as a
 * spin box. Its position is one fractional number, `m_offset`, which after construction changes
 * only in `setOffset`. Keys, the mouse wheel and the end of a drag go through `turnTo`, whose
 * animation feeds `setOffset` tick by tick, while a drag calls it directly. `setOffset` repaints,
 * emits `rowChanged` for a new centre row and tries `announce`, which stays silent while the wheel
 * moves. A looping wheel lets the offset run past either end, and `wrap` brings it back to a row
 * index.
 */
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
#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "ZelmoWidget/kit/control_paint.h"
#include "ZelmoWidget/kit/zelmo_style.h"

namespace zelmo {

namespace {

constexpr int kSettleMs = 160;
constexpr int kPageRows = 5;
constexpr double kHalfPi = 1.5707963267948966;

// The number a row stands for: the row's text when every row is a whole number ("00" to
// "23"), else the row's index.
bool numericRows(const QStringList& rows) {
  for (const QString& r : rows) {
    bool ok = false;
    r.toInt(&ok);
    if (!ok) return false;
  }
  // An empty list counts as not numeric, so code that has seen true here may call `first()` on the
  // rows.
  return !rows.isEmpty();
}

// What a screen reader sees of a wheel: a spin box whose value is the centre row. The Linux
// bridge passes on no value text: the row reaches screen readers as the number of a value
// interface and as the text of a text interface.
class DrumAccessible : public QAccessibleWidget, public QAccessibleValueInterface, public QAccessibleTextInterface {
 public:
  explicit DrumAccessible(QWidget* w) : QAccessibleWidget(w, QAccessible::SpinBox) {}

  // Each interface is a separate base with its own address inside the object, so the pointer must
  // be cast to the exact base before it becomes a `void*`.
  void* interface_cast(QAccessible::InterfaceType t) override {
    if (t == QAccessible::ValueInterface) return static_cast<QAccessibleValueInterface*>(this);
    if (t == QAccessible::TextInterface) return static_cast<QAccessibleTextInterface*>(this);
    return QAccessibleWidget::interface_cast(t);
  }

  QString text(QAccessible::Text t) const override {
    if (t == QAccessible::Value) return shown();
    return QAccessibleWidget::text(t);
  }

  // Value.
  QVariant currentValue() const override {
    const int row = drum()->centreRow();
    if (row < 0 || row >= drum()->rowCount()) return QVariant();
    return numeric() ? drum()->rows().at(row).toInt() : row;
  }
  void setCurrentValue(const QVariant& value) override {
    const int wanted = value.toInt();
    if (!numeric()) {
      drum()->turnTo(wanted);
      return;
    }
    // The row whose number is nearest the one asked for.
    int best = -1;
    // The strict comparison keeps the earlier row on a tie: with rows 0, 10, 20 and 15 asked for,
    // the wheel turns to 10.
    for (int i = 0; i < drum()->rowCount(); ++i)
      if (best < 0 ||
          std::abs(drum()->rows().at(i).toInt() - wanted) < std::abs(drum()->rows().at(best).toInt() - wanted))
        best = i;
    if (best >= 0) drum()->turnTo(best);
  }
  QVariant maximumValue() const override {
    if (!numeric()) return std::max(0, drum()->rowCount() - 1);
    int most = drum()->rows().first().toInt();
    // The rows need not be sorted, so every one is looked at, not just the last.
    for (const QString& r : drum()->rows()) most = std::max(most, r.toInt());
    return most;
  }
  QVariant minimumValue() const override {
    if (!numeric()) return 0;
    int least = drum()->rows().first().toInt();
    for (const QString& r : drum()->rows()) least = std::min(least, r.toInt());
    return least;
  }
  QVariant minimumStepSize() const override {
    const QStringList& rows = drum()->rows();
    // The step is taken from the first two rows alone: "00", "05" gives 5. Two equal rows would
    // give 0, which is raised to 1.
    return numeric() && rows.size() > 1 ? std::max(1, std::abs(rows.at(1).toInt() - rows.at(0).toInt())) : 1;
  }

  // Text: the centre row, read only.
  void selection(int, int* start, int* end) const override { *start = *end = 0; }
  int selectionCount() const override { return 0; }
  void addSelection(int, int) override {}
  void removeSelection(int) override {}
  void setSelection(int, int, int) override {}
  int cursorPosition() const override { return 0; }
  void setCursorPosition(int) override {}
  QString text(int start, int end) const override {
    const QString all = shown();
    // A negative or too large end means the end of the text. It is fixed before `start`, which is
    // clamped against it.
    if (end < 0 || end > all.size()) end = int(all.size());
    start = std::clamp(start, 0, end);
    return all.mid(start, end - start);
  }
  int characterCount() const override { return int(shown().size()); }
  QRect characterRect(int) const override { return QRect(); }
  int offsetAtPoint(const QPoint&) const override { return -1; }
  void scrollToSubstring(int, int) override {}
  QString attributes(int offset, int* start, int* end) const override {
    *start = *end = offset;
    return QString();
  }

 private:
  DrumPicker* drum() const { return static_cast<DrumPicker*>(widget()); }
  bool numeric() const { return numericRows(drum()->rows()); }
  QString shown() const {
    const int row = drum()->centreRow();
    return row >= 0 && row < drum()->rowCount() ? drum()->rows().at(row) : QString();
  }
};

// Qt asks with the class name from the meta-object, namespace included, and goes on to the base
// class names, so this string must follow a rename of the class. Null leaves other widgets to
// other factories.
QAccessibleInterface* drumAccessibleFactory(const QString& className, QObject* object) {
  if (className == QLatin1String("zelmo::DrumPicker") && object && object->isWidgetType())
    return new DrumAccessible(static_cast<QWidget*>(object));
  return nullptr;
}

}  // namespace

DrumPicker::DrumPicker(QStringList rows, int initialIndex, Options options, QWidget* parent)
    : QWidget(parent), m_rows(std::move(rows)), m_options(options), m_anim(new QVariantAnimation(this)) {
  // The static makes the factory register once per process, however many wheels are built.
  static const bool factoryInstalled = (QAccessible::installFactory(drumAccessibleFactory), true);
  Q_UNUSED(factoryInstalled);
  // Row height and squeeze are bounded before anything uses them: `pitch` divides by the squeeze,
  // and dragging and painting divide by the pitch.
  m_options.rowHeight = qMax(8, m_options.rowHeight);
  m_options.squeeze = m_options.squeeze > 0 ? m_options.squeeze : 1.0;
  setFocusPolicy(Qt::StrongFocus);
  setAttribute(Qt::WA_OpaquePaintEvent, false);
  setFixedHeight(m_options.height);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  // An index of -1 with 24 rows stays -1 on a looping wheel, which shows row 23; otherwise it
  // becomes 0.
  m_offset = clampOffset(initialIndex);
  m_target = m_offset;
  m_lastCentre = centreRow();
  // The opening row counts as told already, so building the wheel announces nothing.
  m_announced = m_lastCentre;
  m_anim->setEasingCurve(QEasingCurve::OutCubic);
  connect(m_anim, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) { setOffset(v.toDouble()); });
  // The last `valueChanged` arrives while the animation still counts as running, so `announce`
  // holds back there. This call, after the stop, is the one that speaks.
  connect(m_anim, &QVariantAnimation::finished, this, [this] { announce(); });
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
  // The second remainder is for negative rows: with 24 rows, -1 % 24 is -1, plus 24 is 23.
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
    // Stored before the signal, so a slot that turns the wheel again does not get the same row
    // reported twice. A tick that jumps several rows reports only the one it lands on.
    m_lastCentre = row;
    Q_EMIT rowChanged(row);
  }
  announce();
}

void DrumPicker::announce() {
  // The rows a turning wheel passes are not said: only the one it comes to rest on.
  const int row = centreRow();
  if (isMoving() || row < 0 || row == m_announced) return;
  const QString before = m_announced >= 0 && m_announced < rowCount() ? m_rows.at(m_announced) : QString();
  m_announced = row;
  if (QAccessible::isActive()) {
    // Said as the number and as the text the row shows.
    QAccessibleValueChangeEvent ev(this, numericRows(m_rows) ? QVariant(m_rows.at(row).toInt()) : QVariant(row));
    QAccessible::updateAccessibility(&ev);
    QAccessibleTextUpdateEvent text(this, 0, before, m_rows.at(row));
    QAccessible::updateAccessibility(&text);
  }
  Q_EMIT announced(row);
}

void DrumPicker::turnTo(int row, bool animated) {
  // Stopped first, or the old animation would go on moving the offset, and an immediate turn would
  // still count as moving and not be announced.
  m_anim->stop();
  // The target is not wrapped when looping: one step on from row 23 of 24 heads to 24, shown as
  // row 0, so the wheel moves one row and not back through all of them.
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
  // Quick key presses add up because a running animation is counted from its target. From row 5, a
  // second Up at offset 5.4 heads to 7; counting from the offset would give 6 again.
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
  // Rows further than a quarter turn are behind the drum. With the default sizes the radius is 125
  // and the step 28 / 125 = 0.224, so the reach is int(7.01) + 1 = 8 rows each way, and the angle
  // test below drops the surplus.
  const int reach = int(kHalfPi / step) + 1;
  const int centre = int(std::floor(m_offset));
  for (int i = centre - reach; i <= centre + reach + 1; ++i) {
    if (!m_options.looping && (i < 0 || i >= n)) continue;
    const double angle = (i - m_offset) * step;
    if (std::abs(angle) >= kHalfPi) continue;
    // The sine crowds rows towards the edges and the cosine flattens them: with the default sizes,
    // three rows away is 0.672 rad, about 78 pixels from the centre instead of 84, at 0.78 of the
    // height.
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
    // Stopping early does not emit `finished`, so the jump to the target has to report and
    // announce the row itself. It also leaves the wheel on a whole row if the press turns out to
    // be a tap.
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
  // Set before the offset moves, so that rows passed in the drag are not announced.
  m_dragging = true;
  // Measured from the press, not from the last move, so rounding does not build up. Dragging down
  // by one pitch goes back one row.
  setOffset(m_pressOffset - dy / pitch());
  e->accept();
}

void DrumPicker::mouseReleaseEvent(QMouseEvent* e) {
  if (e->button() != Qt::LeftButton || !m_pressed) return QWidget::mouseReleaseEvent(e);
  m_pressed = false;
  e->accept();
  if (m_dragging) {
    // Cleared before settling, since `announce` stays silent as long as a drag is on.
    m_dragging = false;
    settle();
    return;
  }
  Q_EMIT tapped();
}

void DrumPicker::wheelEvent(QWheelEvent* e) {
  if (!isEnabled()) return;
  m_wheelRest += e->angleDelta().y() / 120.0;
  // Fine scrolling is collected until it makes a whole notch: two deltas of 60 give 0.5, then 1.0,
  // and turn one row. The cast cuts towards zero, so both directions behave alike, and the
  // remainder is kept.
  const int notches = int(m_wheelRest);
  if (notches != 0) {
    m_wheelRest -= notches;
    // Scrolling up gives a positive delta and goes to earlier rows, the opposite of the Up key.
    turnBy(-notches);
  }
  e->accept();
}

void DrumPicker::keyPressEvent(QKeyEvent* e) {
  switch (e->key()) {
    // A spin button: Up counts up (the next row), Down counts down.
    case Qt::Key_Up:
      turnBy(1);
      break;
    case Qt::Key_Down:
      turnBy(-1);
      break;
    case Qt::Key_PageUp:
      turnBy(kPageRows);
      break;
    case Qt::Key_PageDown:
      turnBy(-kPageRows);
      break;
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
        // Must come before `tapped`, so that an owner reading `centreRow` in its slot gets the
        // final row.
        setOffset(m_target);
      }
      Q_EMIT tapped();
      break;
    default:
      return QWidget::keyPressEvent(e);
  }
  e->accept();
}

void DrumPicker::focusInEvent(QFocusEvent* e) {
  // The edge around the centre band is drawn only with focus, so gaining or losing it needs a
  // repaint.
  update();
  QWidget::focusInEvent(e);
}

void DrumPicker::focusOutEvent(QFocusEvent* e) {
  update();
  QWidget::focusOutEvent(e);
}

}  // namespace zelmo
