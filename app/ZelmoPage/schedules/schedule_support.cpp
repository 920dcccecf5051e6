#include "ZelmoPage/schedules/schedule_support.h"

#include <QFrame>
#include <QPointer>
#include <QScrollArea>

#include "ZelmoWidget/kit/page_task.h"
#include "ZelmoWidget/kit/zelmo_colors.h"
#include "ZelmoWidget/kit/zelmo_dialog.h"

namespace zelmo::schedules {

QFrame* divider() {
  auto* line = new QFrame;
  line->setFrameShape(QFrame::HLine);
  line->setStyleSheet(QStringLiteral("color:%1").arg(ZelmoColors::lightGray.name()));
  return line;
}

QScrollArea* verticalScroll(QWidget* content) {
  auto* area = new QScrollArea;
  area->setWidget(content);
  area->setWidgetResizable(true);
  area->setFrameShape(QFrame::NoFrame);
  area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  area->viewport()->setAutoFillBackground(false);
  content->setAutoFillBackground(false);
  return area;
}

void tellLater(QWidget* page, const QString& key) {
  QWidget* window = page ? page->window() : nullptr;
  if (!window) return;
  launch([](QPointer<QWidget> window, QString key) -> QCoro::Task<void> {
    if (!window) co_return;
    auto told = ZelmoDialog::message(window, key);
    co_await std::move(told);
  }(window, key));
}

}  // namespace zelmo::schedules
