#include "ZelmoPage/schedules/schedule_support.h"

#include <QFrame>
#include <QPointer>
#include <QScrollArea>

#include "ZelmoLib/commands/program_commands.h"
#include "ZelmoLib/connection/zelmo_controller.h"
#include "ZelmoLib/global_access.h"
#include "ZelmoWidget/kit/drag_scroll.h"
#include "ZelmoWidget/kit/page_task.h"
#include "ZelmoWidget/kit/zelmo_colors.h"
#include "ZelmoWidget/kit/zelmo_dialog.h"
#include "ZelmoWidget/kit/zelmo_page.h"

namespace zelmo::schedules {

QFrame* divider() {
  auto* line = new QFrame;
  line->setFrameShape(QFrame::HLine);
  line->setStyleSheet(QStringLiteral("color:%1").arg(ZelmoColors::lightGray.name()));
  return line;
}

QScrollArea* verticalScroll(QWidget* content) {
  auto* area = scrollArea();
  area->setWidget(content);
  content->setAutoFillBackground(false);
  return area;
}

QCoro::Task<Outcome<boost::json::object>> readDocument() {
  std::shared_ptr<ZelmoController> c = rsys().currentShared();
  if (!c) co_return Outcome<boost::json::object>::notSent(QString::fromLatin1(not_sent::kOffline));
  co_return co_await c->programs().getScheduleSettings();
}

QCoro::Task<void> reread(ZelmoPage* page, int& reads, Observable<int>& load, boost::json::object& doc) {
  QPointer<ZelmoPage> guard(page);
  const int read = ++reads;
  load.set(int(ListLoad::Running));
  auto task = readDocument();
  Outcome<boost::json::object> got = co_await std::move(task);
  if (!guard || read != reads) co_return;
  if (got) doc = std::move(got).value();
  load.set(int(got ? ListLoad::Done : ListLoad::Failed));
}

}  // namespace zelmo::schedules
