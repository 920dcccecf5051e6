#include "root_view.h"

#include <QCloseEvent>
#include <QPainter>
#include <QPointer>
#include <QTimer>

#include "ZelmoWidget/kit/navigator.h"
#include "ZelmoWidget/kit/zelmo_colors.h"
#include "ZelmoWidget/kit/zelmo_page.h"

namespace zelmo {

RootView::RootView(QWidget* parent) : QWidget(parent), m_navigator(new Navigator(this)) {
  setAutoFillBackground(true);
  QPalette pal = palette();
  pal.setColor(QPalette::Window, ZelmoColors::background);
  setPalette(pal);
}

// The host's own: the first screen, unasked (the ways out of pages go through `replaceAll`).
void RootView::setScreen(QWidget* screen) { m_navigator->replaceNow(screen); }

void RootView::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  m_navigator->setWindowSize(size());
}

void RootView::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  if (QWidget* w = window(); w != m_watchedWindow) {
    if (m_watchedWindow) m_watchedWindow->removeEventFilter(this);
    m_watchedWindow = w;
    w->installEventFilter(this);
  }
}

bool RootView::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() != QEvent::Close || watched != window() || m_closeAsked)
    return QWidget::eventFilter(watched, event);
  if (!ZelmoPage::holdsChanges(this)) return false;
  // Stays open while asked; closes once told the edits may go.
  event->ignore();
  launch([](QPointer<RootView> self) -> QCoro::Task<void> {
    const bool may = co_await ZelmoPage::mayDiscard(self);
    if (!self || !may) co_return;
    self->m_closeAsked = true;
    self->window()->close();
    if (self) self->m_closeAsked = false;
  }(this));
  return true;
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
