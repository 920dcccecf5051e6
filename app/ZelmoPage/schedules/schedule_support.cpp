/*
 * Reads the schedule settings document for the list pages and supplies the text, widgets and edit
 * endings they share. A page lends reread its own counter, load state and document; reread fetches
 * through readDocument, fills the document and then sets the load state, which the page's widgets
 * listen to. programTimes turns a document so read into the lines under a program, and listSteps
 * ties a finished edit to a new reading of the list.
 */
#include "ZelmoPage/schedules/schedule_support.h"

#include <QFrame>
#include <algorithm>
#include <QPointer>
#include <QScrollArea>

#include "ZelmoLib/commands/program_commands.h"
#include "ZelmoLib/connection/zelmo_controller.h"
#include "ZelmoPage/global_access.h"
#include "ZelmoLib/json_util.h"
#include "ZelmoWidget/kit/drag_scroll.h"
#include "ZelmoLib/page_task.h"
#include "ZelmoWidget/kit/zelmo_colors.h"
#include "ZelmoWidget/kit/zelmo_dialog.h"
#include "ZelmoWidget/kit/editor_page.h"
#include "ZelmoWidget/kit/zelmo_page.h"

namespace zelmo::schedules {

QStringList programTimes(const boost::json::object& program, const boost::json::object& document) {
  static const char* const kShortDays[7] = {"s_sun", "s_mon", "s_tue", "s_wed", "s_thu", "s_fri", "s_sat"};
  const boost::json::object* uses = json::getObject(program, "action");
  const boost::json::object* patterns = json::getObject(document, "pattern");
  const boost::json::object* calendars = json::getObject(document, "calendar");
  QStringList lines;
  if (!uses || !patterns) return lines;
  for (const auto& [patternId, use] : *uses) {
    const boost::json::object* pattern = json::getObject(*patterns, patternId);
    const boost::json::object* actions = pattern ? json::getObject(*pattern, "action") : nullptr;
    const boost::json::object* when = use.if_object();
    if (!actions || actions->empty() || !when) continue;
    QStringList times;
    for (const auto& [time, action] : *actions) times << json::toQ(time);
    // Sorted as text, which is time order for padded times: "08:00" comes before "18:30".
    times.sort();
    QStringList days;
    if (const boost::json::array* dow = json::getArray(*when, "exec_dow")) {
      QList<int> numbers;
      // The number indexes kShortDays, so one outside 0 to 6 is dropped: 3, 0 and 9 give Sunday,
      // Wednesday.
      for (const auto& d : *dow)
        if (const auto n = json::asInt(d); n && *n >= 0 && *n <= 6) numbers << int(*n);
      std::sort(numbers.begin(), numbers.end());
      for (int n : numbers) days << rsys().getWord(QString::fromLatin1(kShortDays[n]));
    }
    if (const boost::json::array* cal = json::getArray(*when, "exec_cal"))
      for (const QString& id : json::toStringList(*cal)) {
        // An id without a calendar in the document, or whose calendar has no text name, shows as
        // the id itself.
        const boost::json::object* c = calendars ? json::getObject(*calendars, json::toStd(id)) : nullptr;
        days << (c ? json::getString(*c, "name").value_or(id) : id);
      }
    // A use with neither a day nor a calendar gives no line, even when its pattern has times.
    if (days.isEmpty()) continue;
    lines << days.join(QStringLiteral(", ")) + QStringLiteral(": ") + times.join(QStringLiteral(", "));
  }
  return lines;
}

QFrame* divider() {
  auto* line = new QFrame;
  line->setFrameShape(QFrame::HLine);
  line->setStyleSheet(QStringLiteral("color:%1").arg(ZelmoColors::lightGray.name()));
  return line;
}

QScrollArea* verticalScroll(QWidget* content) {
  auto* area = scrollArea();
  area->setWidget(content);
  // setWidget turns the content's background filling on, so it is turned off only after that call.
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
  Outcome<boost::json::object> got = co_await readDocument();
  // reads belongs to the page, so the guard is tested first. With readings 1 and 2 under way reads
  // is 2, and the answer to 1 stops here, leaving doc and load to reading 2.
  if (!guard || read != reads) co_return;
  // doc is filled before load changes, so that whoever listens to load finds the new document.
  if (got) doc = std::move(got).value();
  load.set(int(got ? ListLoad::Done : ListLoad::Failed));
}

EditSteps listSteps(EditSteps steps, QPointer<RefreshHolder> listRefresh) {
  steps.reread = [listRefresh] {
    if (listRefresh) listRefresh->bump();
  };
  steps.after = [](const Sent& outcome) {
    if (outcome) rsys().popPage();
  };
  return steps;
}

QStringList otherNames(const boost::json::object* entries, const QString& except) {
  QStringList names;
  if (entries)
    for (const auto& [id, entry] : *entries)
      if (const boost::json::object* rec = entry.if_object(); rec && json::toQ(id) != except)
        if (const std::optional<QString> name = json::getString(*rec, "name")) names << *name;
  return names;
}

}  // namespace zelmo::schedules
