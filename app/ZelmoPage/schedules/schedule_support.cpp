#include "ZelmoPage/schedules/schedule_support.h"

#include <QFrame>
#include <QPointer>
#include <QScrollArea>

#include "ZelmoLib/connection/request_timeout.h"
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

QCoro::Task<std::optional<boost::json::object>> readDocument() {
  std::shared_ptr<ZelmoController> c = rsys().currentShared();
  if (!c) co_return boost::json::object{};
  try {
    auto task = c->readScheduleSettings();
    co_return co_await std::move(task);
  } catch (const RequestUnanswered&) {
    co_return std::nullopt;
  }
}

QCoro::Task<void> reread(ZelmoPage* page, int& reads, Observable<int>& load, boost::json::object& doc) {
  QPointer<ZelmoPage> guard(page);
  const int read = ++reads;
  load.set(int(ListLoad::Running));
  auto task = readDocument();
  std::optional<boost::json::object> got = co_await std::move(task);
  if (!guard || read != reads) co_return;
  doc = got.value_or(boost::json::object{});
  load.set(int(got ? ListLoad::Done : ListLoad::Failed));
}

QCoro::Task<std::optional<bool>> covered(ZelmoPage* page, bool& busy,
                                         std::function<QCoro::Task<bool>(ZelmoController&)> send) {
  std::shared_ptr<ZelmoController> c = rsys().currentShared();
  if (!c || busy) co_return false;
  QPointer<ZelmoPage> guard(page);
  busy = true;
  std::optional<bool> answer;
  {
    auto waiting = page->waitingScreen();
    auto task = page->saveRequest([&send, c] { return send(*c); });
    answer = co_await std::move(task);
  }
  if (guard) busy = false;
  co_return answer;
}

QCoro::Task<void> report(ZelmoPage* page, bool ok, QString failKey, bool asMessage) {
  if (ok) {
    ZelmoDialog::tell(page, QStringLiteral("succeed"));
    rsys().popPage();
    co_return;
  }
  auto told = asMessage ? ZelmoDialog::message(page, failKey) : ZelmoDialog::error(page, failKey);
  co_await std::move(told);
}

}  // namespace zelmo::schedules
