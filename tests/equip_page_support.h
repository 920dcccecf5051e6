#pragma once
// Driving the equipment pages and controls: finding a shown control by name, opening a
// point's operation page, dragging a slider's thumb.
#include <QApplication>
#include <QMouseEvent>
#include <QTest>

#include "ZelmoPage/equipment/device_operation_page.h"
#include "ZelmoPage/equipment/point_sheet.h"
#include "ZelmoWidget/equipment/value_slider.h"
#include "ZelmoWidget/kit/range_slider.h"
#include "frame_support.h"

namespace zelmo::test {

// Opens the operation page of the point `id` as a tap on its tile does.
inline DeviceOperationPage* openOperationPage(RootView* root, const QString& id) {
  openPointSheet(root, id);
  settle();
  return root->findChild<DeviceOperationPage*>();
}

// Drags a slider's thumb to `x` and, with `release`, lets go.
inline void dragThumb(RangeSlider* s, size_t thumb, double x, bool release = true) {
  const QPoint from = s->thumbCenter(thumb).toPoint();
  QTest::mousePress(s, Qt::LeftButton, {}, from);
  QMouseEvent move(QEvent::MouseMove, QPointF(x, from.y()), s->mapToGlobal(QPointF(x, from.y())), Qt::NoButton,
                   Qt::LeftButton, {});
  QApplication::sendEvent(s, &move);
  if (release) QTest::mouseRelease(s, Qt::LeftButton, {}, QPoint(int(x), from.y()));
}

}  // namespace zelmo::test
