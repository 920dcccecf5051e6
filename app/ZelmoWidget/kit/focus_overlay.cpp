#include "ZelmoWidget/kit/focus_overlay.h"

#include <QApplication>
#include <QEvent>
#include <QFocusFrame>
#include <QPainter>
#include <QWidget>

#include "ZelmoWidget/kit/control_paint.h"

namespace zelmo {

namespace {

// Passes the mouse through. A focus frame is a widget that screen readers do not see: the
// control keeps the children it had. It lies over the control itself (it tracks no widget
// the way Qt's focus frame does).
class FocusOverlay : public QFocusFrame {
 public:
  FocusOverlay(QWidget* control, double radius, QMarginsF inset)
      : QFocusFrame(control), m_control(control), m_radius(radius), m_inset(inset) {
    setObjectName(QStringLiteral("focusRing"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    setFocusPolicy(Qt::NoFocus);
    setGeometry(control->rect());
    control->installEventFilter(this);
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) { follow(now); });
    follow(QApplication::focusWidget());
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* e) override {
    if (watched == m_control && e->type() == QEvent::Resize) setGeometry(m_control->rect());
    return false;
  }

  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    ControlPaint::focusRing(p, QRectF(rect()).marginsRemoved(m_inset), m_radius);
  }

 private:
  // Shown while the focus is on the control or inside it (a view whose content takes the keys).
  void follow(QWidget* focused) {
    const bool within = focused && (focused == m_control || m_control->isAncestorOf(focused));
    if (within) raise();  // above children added since
    setVisible(within);
  }

  QWidget* m_control;
  double m_radius;
  QMarginsF m_inset;
};

}  // namespace

void focusRingOnTop(QWidget* control, double radius, QMarginsF inset) { new FocusOverlay(control, radius, inset); }

}  // namespace zelmo
