/*
 * Scrolls an area to an offset its content may not reach yet, and gives a widget content that is
 * built once. A scroll request lives as a child of its area and tries again whenever a scroll
 * bar's range changes, until both bars stand at the offset. BuiltWidget puts off `build` until its
 * Polish event or a direct call, then places the result in its own layout. Changes reported by its
 * state reference are gathered into one queued call of `watchedChanged`.
 */
#include "ZelmoWidget/kit/built_widget.h"

#include <QAbstractScrollArea>
#include <QEvent>
#include <QScrollBar>
#include <QVBoxLayout>

namespace zelmo {

namespace {

// One pending scroll request per area: a later one replaces it.
class ScrollRequest : public QObject {
 public:
  ScrollRequest(QAbstractScrollArea* area, QPoint offset) : QObject(area), m_area(area), m_offset(offset) {
    setObjectName(QStringLiteral("zelmoScrollRequest"));
    connect(area->horizontalScrollBar(), &QScrollBar::rangeChanged, this, &ScrollRequest::apply);
    connect(area->verticalScrollBar(), &QScrollBar::rangeChanged, this, &ScrollRequest::apply);
    // Once the user takes hold of a bar the request ends, or a later range change would pull the
    // view back.
    connect(area->verticalScrollBar(), &QScrollBar::sliderPressed, this, &QObject::deleteLater);
    connect(area->horizontalScrollBar(), &QScrollBar::sliderPressed, this, &QObject::deleteLater);
    apply();
  }
  void apply() {
    auto* h = m_area->horizontalScrollBar();
    auto* v = m_area->verticalScrollBar();
    // A bar clamps the value to its range: offset 500 with a maximum of 300 gives 300, so the
    // request stays until the range grows.
    h->setValue(m_offset.x());
    v->setValue(m_offset.y());
    if (h->value() == m_offset.x() && v->value() == m_offset.y()) deleteLater();
  }

 private:
  QAbstractScrollArea* m_area;
  QPoint m_offset;
};

}  // namespace

void scrollToOffset(QAbstractScrollArea* area, QPoint offset) {
  if (!area) return;
  // Deleted at once, not later, so that the older offset cannot be applied again.
  delete area->findChild<QObject*>(QStringLiteral("zelmoScrollRequest"), Qt::FindDirectChildrenOnly);
  new ScrollRequest(area, offset);
}

// ---- BuiltWidget -------------------------------------------------------------------------

BuiltWidget::BuiltWidget(QWidget* parent)
    : QWidget(parent),
      m_ref(this,
            [this] {
              if (m_pending) return;
              m_pending = true;
              QMetaObject::invokeMethod(
                  this,
                  [this] {
                    // Cleared before the call, so that a change made inside `watchedChanged`
                    // queues another one.
                    m_pending = false;
                    watchedChanged();
                  },
                  Qt::QueuedConnection);
            }),
      m_layout(new QVBoxLayout(this)) {
  m_layout->setContentsMargins(0, 0, 0, 0);
  m_layout->setSpacing(0);
}

void BuiltWidget::ensureBuilt() {
  // The count stops a second build, the flag a re-entry from inside `build`.
  if (m_buildCount != 0 || m_inBuild) return;
  m_inBuild = true;
  QWidget* content = build();
  m_inBuild = false;
  m_buildCount = 1;
  m_content = content;
  if (content && content != this) {
    m_layout->addWidget(content);
    content->show();
  }
}

bool BuiltWidget::event(QEvent* e) {
  if (e->type() == QEvent::Polish) ensureBuilt();
  return QWidget::event(e);
}

}  // namespace zelmo
