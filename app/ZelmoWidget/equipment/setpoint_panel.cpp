/*
 * Shows a point's set point as a round gauge with step buttons, or the point's icon while the live
 * status offers no gauge. SetpointHead follows that status, makes each of the two views when first
 * needed and afterwards only shows or hides them. SetpointPanel stores no set point itself: a tap
 * converts the holder's value to the display unit, steps it and writes it back in °C, and the
 * holder's change then updates the gauge. The gauge's mode and limits come from readPoint, which
 * therefore runs before a step is taken. PointIconView follows the live status on its own.
 */
#include "ZelmoWidget/equipment/setpoint_panel.h"

#include <QLabel>
#include <QAbstractButton>
#include <QPainter>
#include <QVBoxLayout>
#include <cmath>

#include "ZelmoLib/api/model_reads.h"
#include "ZelmoLib/connection/zelmo_controller.h"
#include "ZelmoLib/words/display_locale.h"
#include "ZelmoLib/json_util.h"
#include "ZelmoLib/status/point_status.h"
#include "ZelmoLib/words/number_text.h"
#include "ZelmoLib/words/screen_number.h"
#include "ZelmoWidget/equipment/tile_paint.h"
#include "ZelmoWidget/kit/bind.h"
#include "ZelmoWidget/kit/control_paint.h"
#include "ZelmoWidget/kit/kit_accessible.h"
#include "ZelmoWidget/kit/zelmo_colors.h"
#include "ZelmoWidget/kit/zelmo_icons.h"
#include "ZelmoWidget/kit/zelmo_style.h"

namespace zelmo {

namespace bj = boost::json;

namespace {

QColor gaugeColor(equip::GaugeMode mode) {
  switch (mode) {
    case equip::GaugeMode::Cool:
      return ZelmoColors::cool;
    case equip::GaugeMode::Heat:
      return ZelmoColors::heat;
    case equip::GaugeMode::Fan:
      return ZelmoColors::green;
    case equip::GaugeMode::None:
      break;
  }
  // Reached for None. With no default label in the switch, compilers can warn when a new mode is
  // not handled.
  return ZelmoColors::inactive;
}
// A raised 60 x 50 step button that repeats while held, named by what it does.
class StepButton : public QAbstractButton {
 public:
  StepButton(const QString& sign, const QString& nameKey, QWidget* parent) : QAbstractButton(parent), m_sign(sign) {
    setAccessibleName(displayLocale().getWord(nameKey));
    setFixedSize(60, 50);
    // Qt emits clicked for every repeat, so holding the button makes a full tap about every 64 ms,
    // each with its own read of the point and write to the holder.
    setAutoRepeat(true);
    setAutoRepeatDelay(SetpointPanel::kRepeatMs);
    setAutoRepeatInterval(SetpointPanel::kRepeatMs);
    setCursor(Qt::PointingHandCursor);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    // The inset leaves a 52 x 42 face inside the 60 x 50 widget, with a margin around it.
    const QRectF face = QRectF(rect()).adjusted(4, 4, -4, -4);
    tilepaint::face(p, face, isDown());
    if (hasFocus()) ControlPaint::focusRing(p, face, 5);
    p.setFont(TextStyle{30, 500}.font());
    p.setPen(isEnabled() ? ZelmoColors::fontBlack : ZelmoColors::inactive);
    p.drawText(rect(), Qt::AlignCenter, m_sign);
  }

 private:
  // The sign drawn; the button's name says what it does.
  QString m_sign;
};

// Gives an empty object when there is no controller, so that callers can dereference the result
// without a test.
std::shared_ptr<const bj::object> infoOf(const ZelmoController* c, const QString& id) {
  return c ? c->model().pointData(id) : std::make_shared<const bj::object>();
}

// A number in its shortest form, in the screen's number form.
QString shortest(double v) { return screenNumber(QString::fromStdString(doubleText(v))); }
}  // namespace

SetpointPanel::SetpointPanel(ZelmoController* controller, Observable<double>& holder, QString pointId, QWidget* parent)
    : QWidget(parent), m_controller(controller), m_holder(holder), m_id(std::move(pointId)) {
  // Read as a label: the Linux bridge passes no indicator role or value text on to screen
  // readers, so the name carries the value ("Set point: 24.0°C").
  setAccessibleRole(this, QAccessible::StaticText);
  // Both buttons must exist before the holder is bound below, because readPoint sets their
  // visibility and descriptions.
  m_minus = new StepButton(QStringLiteral("-"), QStringLiteral("sp_down"), this);
  m_plus = new StepButton(QStringLiteral("+"), QStringLiteral("sp_up"), this);
  connect(m_minus, &QAbstractButton::clicked, this, [this] { tapMinus(); });
  connect(m_plus, &QAbstractButton::clicked, this, [this] { tapPlus(); });
  // Every change of the holder lands here, the panel's own writes included. The holder is kept by
  // reference and has to outlive the panel.
  bind(m_holder, this, [this](const double&) {
    readPoint();
    update();
  });
  setMinimumSize(230, 270);
}

void SetpointPanel::refresh() {
  readPoint();
  update();
}

void SetpointPanel::setEditable(bool editable) {
  if (m_editable == editable) return;
  m_editable = editable;
  // Only readPoint shows or hides the buttons, so a changed flag needs a full refresh.
  refresh();
}

void SetpointPanel::readPoint() {
  const auto info = infoOf(m_controller, m_id);
  m_type = equip::typeOf(*info);
  m_gauge = equip::readGauge(m_type, *info);
  // Mode None means there is no gauge: the buttons are hidden, the spoken texts become empty and
  // paintEvent draws nothing.
  const bool shown = m_gauge.mode != equip::GaugeMode::None;
  m_minus->setVisible(shown && m_editable);
  m_plus->setVisible(shown && m_editable);
  // Screen readers read the gauge as the set point with its value and the room (or water)
  // temperature;
  // the step buttons tell the set point they change.
  const QString deg = displayLocale().getWord(QStringLiteral("DEG"));
  // Rounded to one decimal first, then written with one or none: 23.96 is read out as 24.0 with
  // decimals and as 24 without.
  const QString said = shown ? displayLocale().getWord(QStringLiteral("sp")) + QStringLiteral(": ") +
                                   withUnit(screenFixed(roundTo(shownSetpoint(), 1), m_gauge.decimals ? 1 : 0), deg)
                             : QString();
  setAccessibleName(said);
  // An invalid QVariant removes the dynamic property, so no separate value is left beside the
  // name.
  setProperty(kAccessibleValueProperty, QVariant());
  setAccessibleDescription(shown
                               ? displayLocale().getWord(m_gauge.water ? QStringLiteral("wt") : QStringLiteral("rt")) +
                                     QStringLiteral(": ") +
                                     (m_gauge.room ? withUnit(shortest(displayLocale().tempConvert(*m_gauge.room)), deg)
                                                   : QStringLiteral("--"))
                               : QString());
  m_minus->setAccessibleDescription(said);
  m_plus->setAccessibleDescription(said);
}

double SetpointPanel::shownSetpoint() const { return displayLocale().spConvert(m_holder.value()); }

// Needs no repaint of its own, as setting the holder runs the binding made in the constructor.
void SetpointPanel::write(double shown) { m_holder.set(displayLocale().spRevConvert(shown)); }

void SetpointPanel::tapPlus() {
  // The mode or the limits may have changed since the last read, even while the button is held, so
  // the point is read before the check and the step. The editable flag is tested as well because
  // this method can be called without the button.
  readPoint();
  if (m_gauge.mode == equip::GaugeMode::None || !m_editable) return;
  write(equip::tapPlus(shownSetpoint(), m_gauge));
}

void SetpointPanel::tapMinus() {
  // Read first for the same reason as in tapPlus: the step down must respect the current lower
  // limit.
  readPoint();
  if (m_gauge.mode == equip::GaugeMode::None || !m_editable) return;
  write(equip::tapMinus(shownSetpoint(), m_gauge));
}

void SetpointPanel::resizeEvent(QResizeEvent*) {
  // The 60 px buttons lie evenly about the middle, from 100 to 40 px on either side. At the
  // minimum width of 230 they span x 15 to 75 and 155 to 215, and they end at y 265, within the
  // height of 270.
  const int cx = width() / 2;
  m_minus->move(cx - 100, 215);
  m_plus->move(cx + 40, 215);
}

void SetpointPanel::paintEvent(QPaintEvent*) {
  if (m_gauge.mode == equip::GaugeMode::None) return;  // nothing to show
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const QColor color = gaugeColor(m_gauge.mode);
  const double sp = shownSetpoint();
  // 200 px across and ending at y 205, which leaves 10 px above the step buttons.
  const QRectF circle(width() / 2.0 - 100, 5, 200, 200);
  const QString deg = displayLocale().getWord("DEG");
  // Track and arc, clockwise from the bottom.
  p.setPen(QPen(QColor(color.red(), color.green(), color.blue(), 40), 6, Qt::SolidLine, Qt::RoundCap));
  // Half of the 6 px pen falls outside the path, so an inset of 3 keeps the stroke within the
  // circle.
  p.drawEllipse(circle.adjusted(3, 3, -3, -3));
  // The set point and both limits have to be in the same unit here, the display unit.
  const double f = equip::arcFraction(sp, m_gauge.lower, m_gauge.upper);
  p.setPen(QPen(color, 6, Qt::SolidLine, Qt::RoundCap));
  // Qt counts angles in sixteenths of a degree, from three o'clock and counter-clockwise. So -90 *
  // 16 is the bottom and a negative span runs clockwise: a fraction of 0.5 gives -2880, half a
  // turn, ending at the top.
  p.drawArc(circle.adjusted(3, 3, -3, -3), -90 * 16, -int(std::lround(f * 360 * 16)));
  // The inner disc.
  QRadialGradient glass(circle.center() - QPointF(20, 20), 90);
  glass.setColorAt(0, QColor(255, 255, 255));
  glass.setColorAt(1, ZelmoColors::background);
  p.setPen(Qt::NoPen);
  p.setBrush(glass);
  p.drawEllipse(circle.adjusted(16, 16, -16, -16));
  // Centre: whole part large, the decimal digit medium while decimals are shown, then the unit.
  const double rounded = roundTo(sp, 1);
  // Splitting the rounded value keeps the parts in step: 23.96 becomes 24.0 and shows 24 and 0,
  // where splitting first would leave 23 with ten tenths.
  const double whole = std::trunc(rounded);
  QString big = QString::number(qint64(whole));
  // The integer 0 has no sign, so for -0.5 the minus would be lost; this makes it "-0" followed by
  // the 5.
  if (rounded < 0 && whole == 0) big = QStringLiteral("-0");
  // Rounded, not cut off, because 22.7 - 22 is slightly below 0.7 in binary and would give 6. The
  // remainder keeps the result to one digit.
  const int tenth = int(std::lround(std::fabs(rounded - whole) * 10)) % 10;
  const QFont bigFont = TextStyle{65, 500}.font(), midFont = TextStyle{32, 500}.font(),
              unitFont = TextStyle{30, 400}.font();
  const QString mid = m_gauge.decimals ? decimalSeparator(screenLanguage()) + QString::number(tenth) : QString();
  const double bw = QFontMetricsF(bigFont).horizontalAdvance(big), mw = QFontMetricsF(midFont).horizontalAdvance(mid),
               uw = QFontMetricsF(unitFont).horizontalAdvance(deg);
  // The three widths are added up so that number and unit are centred as one. Without decimals the
  // middle part is empty and takes no width.
  double x = circle.center().x() - (bw + mw + uw) / 2;
  const double base = circle.center().y() + 18;
  p.setPen(color);
  p.setFont(bigFont);
  p.drawText(QPointF(x, base), big);
  x += bw;
  p.setFont(midFont);
  p.drawText(QPointF(x, base), mid);
  x += mw;
  p.setFont(unitFont);
  p.drawText(QPointF(x, base), deg);
  // Room temperature under the centre.
  const QString room =
      QStringLiteral(" ") + withUnit(m_gauge.room ? shortest(displayLocale().tempConvert(*m_gauge.room)) : "--", deg);
  const QFont small = TextStyle{16, 400}.font();
  // The extra 18 px are the thermometer's width, so icon and text are centred together.
  const double rw = QFontMetricsF(small).horizontalAdvance(room) + 18;
  tilepaint::icon(p, QRectF(circle.center().x() - rw / 2, base + 12, 18, 18),
                  QStringLiteral("assets/icons/thermometer.svg"), ZelmoColors::hint);
  p.setFont(small);
  p.setPen(ZelmoColors::hint);
  p.drawText(QRectF(circle.center().x() - rw / 2 + 18, base + 10, rw, 22), Qt::AlignLeft | Qt::AlignVCenter, room);
  // Bounds at the lower left and right.
  p.setFont(TextStyle{12, 400}.font());
  p.setPen(ZelmoColors::fontGray);
  // The limits are written without conversion, as they are already in the unit of the shown set
  // point.
  p.drawText(QRectF(circle.left() - 10, circle.bottom() - 20, 70, 18), Qt::AlignLeft,
             withUnit(shortest(m_gauge.lower), deg));
  p.drawText(QRectF(circle.right() - 60, circle.bottom() - 20, 70, 18), Qt::AlignRight,
             withUnit(shortest(m_gauge.upper), deg));
}

// ---- SetpointHead ----

SetpointHead::SetpointHead(ZelmoController* controller, Observable<double>& holder, QString pointId, bool allowSpOp,
                           QWidget* parent)
    : QWidget(parent), m_controller(controller), m_holder(holder), m_id(std::move(pointId)), m_allowSpOp(allowSpOp) {
  // The layout has to exist before the first apply, which adds its widgets to it.
  auto* col = new QVBoxLayout(this);
  col->setContentsMargins(0, 0, 0, 0);
  ZelmoController* c = m_controller;
  if (!c) {
    // Without a controller there is no status to follow, so the view is settled once from empty
    // data.
    apply(std::make_shared<const bj::object>());
    return;
  }
  // The status provider is passed as a function together with the reload signal, so that it can be
  // looked up again after the lists are reloaded.
  bindReloaded(
      c, &ZelmoController::listsReloaded, [c, id = m_id] { return c->model().getPointStatusProvider(id); }, this,
      [this](const StateMap& s) { apply(s); });
}

void SetpointHead::apply(const StateMap& live) {
  const auto info = infoOf(m_controller, m_id);
  // An account that may not change set points still sees the room and the set point, on a
  // gauge that cannot be changed.
  const bool panel = equip::showsSetpointPanel(equip::typeOf(*info), *info, *live, true);
  auto* col = static_cast<QVBoxLayout*>(layout());
  // Made once, at the first status that offers a gauge. A later switch of mode only changes
  // visibility, so the panel and its binding to the holder stay.
  if (panel && !m_panel) {
    m_panel = new SetpointPanel(m_controller, m_holder, m_id);
    // setEditable may have been called before the panel existed, so the stored flag is applied
    // now. Both the flag and the account's right are needed for the buttons.
    m_panel->setEditable(m_editable && m_allowSpOp);
    col->addWidget(m_panel, 0, Qt::AlignHCenter);
    if (!m_allowSpOp) {
      // The gauge has no buttons for this account: say why.
      m_noRight = ZelmoStyle::text(displayLocale().getWord(QStringLiteral("sp_no_right")), ZelmoStyle::std,
                                   ZelmoColors::inactive);
      m_noRight->setObjectName(QStringLiteral("spNoRight"));
      m_noRight->setWordWrap(true);
      m_noRight->setAlignment(Qt::AlignHCenter);
      col->addWidget(m_noRight, 0, Qt::AlignHCenter);
    }
  }
  if (!panel && !m_icon) {
    m_icon = new PointIconView(m_controller, m_id, 230);
    col->addWidget(m_icon, 0, Qt::AlignHCenter);
  }
  // The gauge is kept (with a held button) while it is hidden; it follows the live mode.
  if (m_noRight) m_noRight->setVisible(panel);
  if (m_panel) {
    m_panel->setVisible(panel);
    // A new mode or limit does not change the holder, so the panel would not notice it by itself.
    // A hidden panel is skipped and catches up when it is shown again.
    if (panel) m_panel->refresh();
  }
  if (m_icon) m_icon->setVisible(!panel);
  // Without the gauge the room temperature still shows, under the icon.
  // A chiller keeps its water, and says so.
  const bool water = equip::typeOf(*info) == QLatin1String("Chiller");
  // The water temperature is read for a chiller and the room temperature for other types; the
  // label below follows the same choice.
  const auto room = json::getNumber(*info, water ? "wtemp" : "temp");
  if (!panel && room && !m_room) {
    m_room = ZelmoStyle::text(QString(), ZelmoStyle::std, ZelmoColors::fontBlack, Qt::AlignHCenter);
    m_room->setObjectName(QStringLiteral("roomTemperature"));
    col->addWidget(m_room, 0, Qt::AlignHCenter);
  }
  if (m_room) {
    if (room)
      m_room->setText(
          displayLocale().getWord(water ? QStringLiteral("wt") : QStringLiteral("rt")) + QStringLiteral(": ") +
          withUnit(shortest(displayLocale().tempConvert(*room)), displayLocale().getWord(QStringLiteral("DEG"))));
    // When the reading disappears the label keeps its old text, so it is hidden to avoid showing a
    // stale temperature.
    m_room->setVisible(!panel && room);
  }
}

void SetpointHead::setEditable(bool editable) {
  // The flag is stored as given, and the account's right is combined with it only on the way to
  // the panel, here and in apply.
  m_editable = editable;
  if (m_panel) m_panel->setEditable(editable && m_allowSpOp);
}

// ---- PointIconView ----

PointIconView::PointIconView(ZelmoController* controller, QString pointId, int height, QWidget* parent)
    : QWidget(parent),
      m_controller(controller),
      m_id(std::move(pointId)),
      m_color(ZelmoColors::inactive),
      m_height(height) {
  setMinimumSize(230, height);
  // The icon tells whether the point is on; read as a label whose name says it
  // ("On/Off: On"), the one role of the two the Linux bridge passes on.
  setAccessibleRole(this, QAccessible::StaticText);
  setAccessibleName(displayLocale().getWord(QStringLiteral("stat")));
  const auto info = infoOf(m_controller, m_id);
  // The icon is looked up once, at construction, with a question mark for names the table lacks.
  // Later status changes alter only the colour.
  m_asset = ZelmoIcons::pointIconMap()
                .value(json::stringOr(*info, "icon"))
                .value_or(QStringLiteral("assets/icons/question.svg"));
  ZelmoController* c = m_controller;
  // Without a controller the icon stays in the inactive colour and its name tells neither on nor
  // off.
  if (!c) return;
  bindReloaded(
      c, &ZelmoController::listsReloaded, [c, id = m_id] { return c->model().getPointStatusProvider(id); }, this,
      [this](const StateMap& s) {
        // Read again at every status, so that the type is current when the lit state is decided.
        const auto info = infoOf(m_controller, m_id);
        const bool level = equip::typeOf(*info) == QLatin1String("Level");
        // A level counts as on by its value too: with `stat` off and `av` at 40 it is lit. At 0,
        // or without a value, only `stat` decides.
        const bool lit =
            json::stringOr(*s, "stat") == QLatin1String("on") || (level && json::getNumber(*s, "av").value_or(0) > 0);
        m_color = lit ? ZelmoColors::active : ZelmoColors::inactive;
        setAccessibleName(displayLocale().getWord(QStringLiteral("stat")) + QStringLiteral(": ") +
                          displayLocale().getWord(lit ? QStringLiteral("on") : QStringLiteral("off")));
        update();
      });
}

void PointIconView::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  // Uses the height given at construction, not the widget's current one, so a taller layout does
  // not move or enlarge the icon's area.
  tilepaint::icon(p, QRectF(0, 0, width(), m_height).adjusted(10, 10, -10, -10), m_asset, m_color);
}

}  // namespace zelmo
