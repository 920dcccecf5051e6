#include "ZelmoWidget/kit/drag_scroll.h"

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QApplication>
#include <QMouseEvent>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>

namespace zelmo {

namespace {

class DragScroller : public QObject {
 public:
  DragScroller(QAbstractScrollArea* area, std::function<bool(QPoint)> ownsDrag)
      : QObject(area), m_area(area), m_viewport(area->viewport()), m_ownsDrag(std::move(ownsDrag)) {
    setObjectName(QLatin1String(kName));
  }
  static constexpr const char* kName = "zelmoDragScroll";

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
          // The content follows the pointer from where it was pressed. A button around the
          // view that took the press is no longer pressed: the release that ends the drag
          // is not a tap and does not reach it.
          m_dragging = true;
          for (QWidget* w = m_area->parentWidget(); w; w = w->parentWidget())
            if (auto* button = qobject_cast<QAbstractButton*>(w); button && button->isDown()) button->setDown(false);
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
      default:
        return false;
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

// The kit's scroll bars: a slim rounded grey handle on no track, without arrow buttons, so that
// nothing but the handle reads as a position.
const QString& scrollBarLook() {
  static const QString look = QStringLiteral(
      "QScrollBar:vertical { width: 6px; background: transparent; margin: 2px 0; }"
      "QScrollBar:horizontal { height: 6px; background: transparent; margin: 0 2px; }"
      "QScrollBar::handle { background: rgba(95, 103, 108, 110); border-radius: 3px; }"
      "QScrollBar::handle:vertical { min-height: 24px; }"
      "QScrollBar::handle:horizontal { min-width: 24px; }"
      "QScrollBar::add-line, QScrollBar::sub-line { width: 0; height: 0; border: none; background: none; }"
      "QScrollBar::add-page, QScrollBar::sub-page { background: transparent; }");
  return look;
}

}  // namespace

void enableDragScroll(QAbstractScrollArea* area, std::function<bool(QPoint)> ownsDrag) {
  if (!area) return;
  for (QScrollBar* bar : {area->verticalScrollBar(), area->horizontalScrollBar()})
    if (bar->styleSheet().isEmpty()) bar->setStyleSheet(scrollBarLook());
  area->viewport()->installEventFilter(new DragScroller(area, std::move(ownsDrag)));
}

bool hasDragScroll(const QAbstractScrollArea* area) {
  return area && area->findChild<QObject*>(QLatin1String(DragScroller::kName), Qt::FindDirectChildrenOnly);
}

QScrollArea* scrollArea(const QString& objectName, Qt::Orientations scrolls) {
  auto* scroll = new QScrollArea;
  if (!objectName.isEmpty()) scroll->setObjectName(objectName);
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setWidgetResizable(true);
  scroll->setHorizontalScrollBarPolicy(scrolls & Qt::Horizontal ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
  scroll->setVerticalScrollBarPolicy(scrolls & Qt::Vertical ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
  scroll->viewport()->setAutoFillBackground(false);
  enableDragScroll(scroll);
  return scroll;
}

QScrollArea* sidewaysLine(QWidget* line) {
  QScrollArea* scroll = scrollArea({}, Qt::Horizontal);
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  scroll->setWidgetResizable(false);
  line->setAutoFillBackground(false);
  scroll->setWidget(line);
  scroll->setFixedHeight(line->sizeHint().height());
  return scroll;
}

}  // namespace zelmo
