#pragma once
// Shared pieces of the control-kit tests: a control shown in a window of its own, and a
// click that lets what it queued run.
#include <QTest>
#include <QVBoxLayout>
#include <QWidget>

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

inline void click(QWidget* w, QPoint at = QPoint()) {
  QTest::mouseClick(w, Qt::LeftButton, {}, at.isNull() ? w->rect().center() : at);
  settle();
}

}  // namespace zelmo::test
