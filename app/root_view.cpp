#include "root_view.h"

#include <QPainter>
#include <QStackedLayout>
#include <QTimer>

namespace zelmo {

RootView::RootView(QWidget* parent) : QWidget(parent), m_stack(new QStackedLayout(this)) {
  setAutoFillBackground(true);
}

void RootView::setScreen(QWidget* screen) {
  QWidget* old = m_stack->currentWidget();
  m_stack->addWidget(screen);
  m_stack->setCurrentWidget(screen);
  if (old && old != screen) {
    m_stack->removeWidget(old);
    old->deleteLater();
  }
}

void RootView::paintEvent(QPaintEvent* event) {
  QWidget::paintEvent(event);
  if (!m_painted) {
    m_painted = true;
    // Queued: the host shows its window outside this paint.
    QTimer::singleShot(0, this, &RootView::firstFramePainted);
  }
}

}  // namespace zelmo
