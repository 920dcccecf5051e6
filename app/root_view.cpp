#include "root_view.h"

#include <QPainter>
#include <QTimer>

#include "ZelmoWidget/kit/navigator.h"
#include "ZelmoWidget/kit/zelmo_colors.h"

namespace zelmo {

RootView::RootView(QWidget* parent) : QWidget(parent), m_navigator(new Navigator(this)) {
  setAutoFillBackground(true);
  QPalette pal = palette();
  pal.setColor(QPalette::Window, ZelmoColors::background);
  setPalette(pal);
}

void RootView::setScreen(QWidget* screen) { m_navigator->replaceAll(screen); }

void RootView::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  m_navigator->setWindowSize(size());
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
