#include "ZelmoWidget/kit/drag_scroll.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QMouseEvent>
#include <QPointer>
#include <QScrollBar>

namespace zelmo {

namespace {

class DragScroller : public QObject {
 public:
  DragScroller(QAbstractScrollArea* area, std::function<bool(QPoint)> ownsDrag)
      : QObject(area), m_area(area), m_viewport(area->viewport()), m_ownsDrag(std::move(ownsDrag)) {}

  // The view being destroyed still sends its viewport events while it is a plain widget
  // already: only the viewport watched is compared, the view is not asked.
  bool eventFilter(QObject* watched, QEvent* e) override {
    if (watched != m_viewport) return false;
    switch (e->type()) {
      case QEvent::MouseButtonPress: {
        auto* me = static_cast<QMouseEvent*>(e);
        m_dragging = false;
        m_target = nullptr;
        m_armed = me->button() == Qt::LeftButton && !(m_ownsDrag && m_ownsDrag(me->position().toPoint()));
        m_origin = me->globalPosition().toPoint();
        return false;
      }
      case QEvent::MouseMove: {
        auto* me = static_cast<QMouseEvent*>(e);
        if (!m_armed || !(me->buttons() & Qt::LeftButton)) return false;
        const QPoint at = me->globalPosition().toPoint();
        if (!m_dragging) {
          const QPoint d = at - m_origin;
          if (d.manhattanLength() < QApplication::startDragDistance()) return false;
          m_target = scrollTarget(qAbs(d.y()) >= qAbs(d.x()) ? Qt::Vertical : Qt::Horizontal);
          if (!m_target) {
            m_armed = false;
            return false;
          }
          // The content follows the pointer from where it was pressed.
          m_dragging = true;
          m_startV = m_target->verticalScrollBar()->value();
          m_startH = m_target->horizontalScrollBar()->value();
        }
        if (m_target) {
          m_target->verticalScrollBar()->setValue(m_startV - (at.y() - m_origin.y()));
          m_target->horizontalScrollBar()->setValue(m_startH - (at.x() - m_origin.x()));
        }
        return true;
      }
      case QEvent::MouseButtonRelease: {
        const bool dragged = m_dragging;
        m_dragging = false;
        m_armed = false;
        m_target = nullptr;
        return dragged;
      }
      default: return false;
    }
  }

 private:
  // This view when it can scroll along `o`, else the nearest scroll view around it that can.
  QAbstractScrollArea* scrollTarget(Qt::Orientation o) const {
    for (QWidget* w = m_area; w; w = w->parentWidget()) {
      auto* area = qobject_cast<QAbstractScrollArea*>(w);
      if (!area) continue;
      const QScrollBar* bar = o == Qt::Vertical ? area->verticalScrollBar() : area->horizontalScrollBar();
      if (bar->maximum() > bar->minimum()) return area;
    }
    return nullptr;
  }

  QAbstractScrollArea* m_area;
  QPointer<QWidget> m_viewport;
  std::function<bool(QPoint)> m_ownsDrag;
  QPointer<QAbstractScrollArea> m_target;
  bool m_armed = false;
  bool m_dragging = false;
  QPoint m_origin;
  int m_startV = 0;
  int m_startH = 0;
};

}  // namespace

void enableDragScroll(QAbstractScrollArea* area, std::function<bool(QPoint)> ownsDrag) {
  if (!area) return;
  area->viewport()->installEventFilter(new DragScroller(area, std::move(ownsDrag)));
}

}  // namespace zelmo
