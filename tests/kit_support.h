#pragma once
// Shared pieces of the control-kit tests: a control shown in a window of its own, clicks
// that let what they queued run, pointer gestures on painted controls and the layer a
// picker opened.
#include <QMouseEvent>
#include <QTest>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <QWidget>

#include "ZelmoLib/json_util.h"
#include "ZelmoWidget/kit/drum_fields.h"
#include "frame_support.h"

namespace zelmo::test {

// Holds a control in a shown window, as a page would.
struct Shown {
  QWidget window;
  explicit Shown(QWidget* control) {
    auto* l = new QVBoxLayout(&window);
    l->addWidget(control);
    window.resize(400, 200);
    window.show();
    window.activateWindow();
    settle();
  }
};

inline void sendMouse(QWidget* w, QEvent::Type type, QPoint pos, Qt::MouseButtons buttons) {
  const QPointF local(pos);
  QMouseEvent e(type, local, w->mapToGlobal(local), type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton, buttons,
                Qt::NoModifier);
  QCoreApplication::sendEvent(w, &e);
}

// Press at `from`, move in steps to `to`, release there.
inline void drag(QWidget* w, QPoint from, QPoint to, int steps = 6) {
  sendMouse(w, QEvent::MouseButtonPress, from, Qt::LeftButton);
  for (int i = 1; i <= steps; ++i) sendMouse(w, QEvent::MouseMove, from + (to - from) * i / steps, Qt::LeftButton);
  sendMouse(w, QEvent::MouseButtonRelease, to, Qt::NoButton);
}

inline void wheel(QWidget* w, int notches) {
  const QPointF pos(w->width() / 2.0, w->height() / 2.0);
  QWheelEvent e(pos, w->mapToGlobal(pos), QPoint(), QPoint(0, 120 * notches), Qt::NoButton, Qt::NoModifier,
                Qt::NoScrollPhase, false);
  QCoreApplication::sendEvent(w, &e);
}

// key -> {"label": label} in the order given.
inline ChoiceData choices(std::initializer_list<std::pair<const char*, const char*>> entries) {
  ChoiceData data;
  for (const auto& [k, l] : entries) data[k] = boost::json::object{{"label", l}};
  return data;
}

// The control of type W on the topmost layer of the root's navigator.
template <class W>
W* onTop(RootView* root) {
  Route* top = root->navigator()->top();
  return top ? top->findChild<W*>() : nullptr;
}

}  // namespace zelmo::test
