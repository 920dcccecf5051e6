/*
 * Shows one active alert: its flags as they are now, since when it stands, the interlock, scene,
 * schedule and em_stop runs recorded since then, and the point's own operation below. The
 * constructor lays this out and follows the point's status, with showState rewording the flags at
 * each change. readActed then fetches the history of the alert's day, picks the runs, looks up
 * what they acted on and adds a line for each to `m_acted`. openAlertSheet wraps the content in a
 * bottom sheet and is registered with the alerts strip when the program loads.
 */
#include "ZelmoPage/shell/alert_sheet.h"

#include <QLabel>
#include <QVBoxLayout>

#include "ZelmoLib/commands/data_commands.h"
#include "ZelmoLib/commands/program_commands.h"
#include "ZelmoLib/api/model_reads.h"
#include "ZelmoLib/connection/zelmo_controller.h"
#include "ZelmoPage/global_access.h"
#include "ZelmoLib/json_util.h"
#include "ZelmoLib/status/point_status.h"
#include "ZelmoPage/equipment/point_sheet.h"
#include "ZelmoPage/history/history_page.h"
#include "ZelmoWidget/history/history_filter.h"
#include "ZelmoWidget/history/history_record.h"
#include "ZelmoWidget/kit/buttons.h"
#include "ZelmoWidget/kit/kit_accessible.h"
#include "ZelmoWidget/kit/navigator.h"
#include "ZelmoLib/page_task.h"
#include "ZelmoWidget/kit/zelmo_bottom_sheet.h"
#include "ZelmoWidget/kit/zelmo_colors.h"
#include "ZelmoWidget/kit/zelmo_style.h"
#include "ZelmoWidget/shell/active_alerts_strip.h"

namespace zelmo {

namespace bj = boost::json;

namespace {

// The runs that act on points by themselves.
bool actsOnPoints(const bj::array& record) {
  // Positions in a history record as used here: 0 is the time stamp, 1 the kind, 2 the action of a
  // "func" record, 3 the id of the point or program, 4 the detail.
  if (HistoryRecord::element(record, 1) != QLatin1String("func")) return false;
  const QString action = HistoryRecord::element(record, 2);
  return action == QLatin1String("interlock") || action == QLatin1String("em_stop") ||
         action == QLatin1String("scene") || action == QLatin1String("schedule");
}

// Whether a record raises an error or alert flag of `id`.
bool raises(const bj::array& record, const QString& id) {
  const QString type = HistoryRecord::element(record, 1);
  if ((type != QLatin1String("alert") && type != QLatin1String("error")) || HistoryRecord::element(record, 3) != id)
    return false;
  // The flags lie in the detail under the record's own kind. An "error" record with detail
  // {"error": {"x": true}} counts; {"error": {"x": false}} or {"alert": {"x": true}} does not.
  const bj::value* detail = json::at(record, 4);
  const bj::object* flags =
      detail && detail->is_object() ? json::getObject(detail->get_object(), json::toStd(type)) : nullptr;
  if (!flags) return false;
  for (const auto& kv : *flags)
    if (kv.value().is_bool() && kv.value().get_bool()) return true;
  return false;
}

// The flags of a point's state now, as the strip words them; empty when none is set.
QString flagsNow(const QString& id) {
  ZelmoController* c = rsys().current();
  std::shared_ptr<PointStatus> holder = c ? c->model().getPointStatusProvider(id) : nullptr;
  const StateMap state = holder ? holder->state() : StateMap{};
  if (!state) return {};
  ActiveAlert now;
  now.shown = ActiveAlerts::shownFlags(*state, holder->info());
  return ActiveAlertRow::flagsText(now);
}

// A point's name and its state now ("Valve 1: Off"); its name alone without a state.
QString pointStateText(const ZelmoController* c, const QString& id) {
  const QString name = HistoryRecord::checkPointName(c, id);
  std::shared_ptr<PointStatus> holder = c ? c->model().getPointStatusProvider(id) : nullptr;
  const StateMap state = holder ? holder->state() : StateMap{};
  if (!state) return name;
  // "stat" wins over "lock" when a state has both. Only the exact value "on" reads as on and only
  // "open" as open; other texts read as off and closed.
  if (const auto stat = json::getString(*state, "stat"))
    return name + QStringLiteral(": ") +
           rsys().getWord(*stat == QLatin1String("on") ? QStringLiteral("on") : QStringLiteral("off"));
  if (const auto lock = json::getString(*state, "lock"))
    return name + QStringLiteral(": ") +
           rsys().getWord(*lock == QLatin1String("open") ? QStringLiteral("open") : QStringLiteral("closed"));
  return name;
}

// The points a run of an interlock or a scene acts on, from its definition.
QStringList actionTargets(const QString& action, const QString& id, const bj::object& interlocks,
                          const ZelmoController* c) {
  // Stays empty for "schedule" and "em_stop", for an unknown program and for a scene without a
  // controller; the caller then shows the run without targets.
  QStringList out;
  if (action == QLatin1String("interlock")) {
    const bj::object* programs = json::getObject(interlocks, "program");
    const bj::object* program = programs ? json::getObject(*programs, json::toStd(id)) : nullptr;
    if (const bj::value* a = program ? json::member(*program, "action") : nullptr) {
      // Pairs [target, entry], or a map target -> entry as the settings read gives them.
      if (a->is_object())
        for (const auto& kv : a->get_object()) out << json::toQ(kv.key());
      else if (a->is_array())
        for (const bj::value& pair : a->get_array())
          if (const bj::array* p = pair.if_array(); p && !p->empty())
            if (const auto target = json::asString((*p)[0])) out << *target;
    }
  } else if (action == QLatin1String("scene") && c) {
    // Held in a local, so that `acts` points into an object that lasts through the loop.
    const bj::object scene = c->model().sceneData(id);
    if (const bj::object* acts = json::getObject(scene, "action"))
      for (const auto& kv : *acts) out << json::toQ(kv.key());
  }
  return out;
}

}  // namespace

AlertSheetContent::AlertSheetContent(const ActiveAlert& alert, QWidget* parent) : QWidget(parent), m_alert(alert) {
  setObjectName(QStringLiteral("alertSheetContent"));
  auto* col = new QVBoxLayout(this);
  col->setContentsMargins(16, 8, 16, 8);
  col->setSpacing(6);
  m_state = ZelmoStyle::text(QString(), ZelmoStyle::titleS, ZelmoColors::alert);
  m_state->setObjectName(QStringLiteral("alertState"));
  col->addWidget(m_state);
  auto* since = ZelmoStyle::text(ActiveAlertRow::sinceText(alert), ZelmoStyle::std);
  since->setObjectName(QStringLiteral("alertSince"));
  col->addWidget(since);
  col->addWidget(ZelmoStyle::text(rsys().getWord(QStringLiteral("alert_acted_on")), ZelmoStyle::titleS));
  m_acted = new QVBoxLayout;
  m_acted->setSpacing(2);
  col->addLayout(m_acted);
  // A controller without an event history (the sites behind a manager) has nothing to read:
  // the sheet says so, and offers no way to a history it does not keep.
  const ZelmoController* ctrl = rsys().current();
  const bool kept = ctrl && ctrl->model().isAvailable(QStringLiteral("history"));
  m_actedNote = ZelmoStyle::text(rsys().getWord(kept ? QStringLiteral("loading") : QStringLiteral("no_history_kept")),
                                 ZelmoStyle::std, ZelmoColors::inactive);
  setAccessibleRole(m_actedNote, QAccessible::StaticText);  // an alert once a read fails
  m_actedNote->setObjectName(QStringLiteral("alertActedNote"));
  m_acted->addWidget(m_actedNote);
  if (kept) {
    auto* history = new ZelmoTextButton(QStringLiteral("alert_point_history"),
                                        {.chevron = true, .onTap = [this] { openHistory(); }});
    history->setObjectName(QStringLiteral("alertHistory"));
    col->addWidget(history, 0, Qt::AlignLeft);
  }
  // The point's own operation below.
  col->addWidget(makePointSheetContent(alert.id), 1);

  // With `this` as the context object, Qt drops the connection when the sheet is destroyed. It
  // reports later changes only, hence the direct showState call below.
  if (ZelmoController* c = rsys().current())
    if (std::shared_ptr<PointStatus> holder = c->model().getPointStatusProvider(alert.id))
      connect(holder.get(), &ObservableBase::changed, this, [this] { showState(); });
  showState();
  if (kept) launch(readActed());
}

void AlertSheetContent::showState() {
  const QString flags = flagsNow(m_alert.id);
  m_state->setText(flags.isEmpty() ? rsys().getWord(QStringLiteral("alert_cleared")) : flags);
  m_state->setAccessibleName(m_state->text());
}

QStringList AlertSheetContent::actedTexts() const {
  QStringList out;
  // The note shares this layout with the run lines, so it is told apart by pointer, whether
  // visible or not.
  for (int i = 0; i < m_acted->count(); ++i)
    if (auto* label = qobject_cast<QLabel*>(m_acted->itemAt(i)->widget()); label && label != m_actedNote)
      out << label->text();
  return out;
}

QCoro::Task<void> AlertSheetContent::readActed() {
  // The sheet may be closed while a read is under way, so `self` is checked after each co_await
  // before a member is touched. The shared pointer keeps the controller alive across the same
  // waits.
  QPointer<AlertSheetContent> self = this;
  std::shared_ptr<ZelmoController> c = rsys().currentShared();
  const QDate day = m_alert.since.date();
  // Starts as not sent, so that having no controller ends in the same "read_failed" note as a
  // failed read.
  Outcome<bj::array> read = Outcome<bj::array>::notSent(QString::fromLatin1(not_sent::kOffline));
  if (c) read = co_await c->data().readHistory(day);
  if (!self) co_return;
  if (!read) {
    m_actedNote->setText(rsys().getWord(QStringLiteral("read_failed")));
    announceAlert(m_actedNote);
    co_return;
  }
  // From the minute the flag was seen; a flag already set when the lists were read counts
  // from the day's last record that raised it.
  QString from = DataCommands::timeStamp(m_alert.since);
  // Owns the records for the rest of the coroutine. `acted` points into this vector, so nothing
  // may be added to it once the runs are picked.
  std::vector<bj::array> records;
  for (const bj::value& entry : *read) records.push_back(historyRecordOf(entry));
  if (m_alert.seenAtStart) {
    // Stamps are compared as text, so they must sort by time. If records raised the flag at 08:00
    // and 09:30, `from` becomes 09:30: a scene run at 09:10 is left out, one at 09:30 is kept.
    // With no raising record `from` stays empty, and every run of the day that acts on points is
    // kept.
    from.clear();
    for (const bj::array& r : records)
      if (raises(r, m_alert.id)) from = std::max(from, HistoryRecord::element(r, 0));
  }
  std::vector<const bj::array*> acted;
  bool interlocks = false;
  for (const bj::array& r : records)
    if (actsOnPoints(r) && HistoryRecord::element(r, 0) >= from) {
      acted.push_back(&r);
      interlocks = interlocks || HistoryRecord::element(r, 2) == QLatin1String("interlock");
    }
  // What an interlock run acted on comes from its program; a list that cannot be read
  // leaves the run without its targets.
  bj::object programs;
  // The settings are fetched only when an interlock run was picked; scenes take their targets from
  // the model.
  if (interlocks && c && c->model().isAvailable(QStringLiteral("interlock"))) {
    auto read = co_await c->programs().getInterlockSettings();
    if (!self) co_return;
    if (read) programs = std::move(*read);
  }
  for (const bj::array* r : acted) {
    const HistoryRowText text = HistoryRecord(c.get(), *r).text();
    QString line = text.time + QStringLiteral("  ") + text.title + QStringLiteral(": ") + text.detail;
    // The state now of what the run acted on.
    QStringList states;
    for (const QString& id :
         actionTargets(HistoryRecord::element(*r, 2), HistoryRecord::element(*r, 3), programs, c.get()))
      states << pointStateText(c.get(), id);
    // Two targets give, for example, "... → Valve 1: Off, Lamp: On"; without targets the arrow is
    // left out too.
    if (!states.isEmpty()) line += QStringLiteral(" → ") + states.join(QStringLiteral(", "));
    auto* row = ZelmoStyle::text(line, ZelmoStyle::std);
    row->setObjectName(QStringLiteral("alertActed"));
    row->setWordWrap(true);
    m_acted->addWidget(row);
  }
  const int shown = int(acted.size());
  // Replaces the "loading" text in either case, but the note shows only when no run was found.
  m_actedNote->setText(rsys().getWord(QStringLiteral("alert_nothing_acted")));
  m_actedNote->setVisible(shown == 0);
}

void AlertSheetContent::openHistory() {
  // The navigator is looked up and the page given its target before the pop, because the pop takes
  // this sheet away; after it only the locals `nav` and `page` are used. Without a navigator no
  // page is created.
  Navigator* nav = Navigator::of(this);
  if (!nav) return;
  auto* page = new HistoryPage;
  page->showTarget(m_alert.id, m_alert.since.date());
  Navigator::pop(this);
  nav->pushRoute(page);
}

void openAlertSheet(QWidget* context, const ActiveAlert& alert) {
  // Checked before any widget is made, so none is left without an owner.
  if (!Navigator::of(context)) return;
  auto* content = new AlertSheetContent(alert);
  auto* name = ZelmoStyle::text(alert.name, ZelmoStyle::title);
  name->setObjectName(QStringLiteral("sheetName"));
  // The widgets are passed as parameters, not captured: a coroutine copies its parameters into its
  // own frame, while captures live in the lambda object, which is gone at the end of this
  // statement although the coroutine may still be waiting for the sheet.
  launch([](QWidget* context, QWidget* page, QWidget* header) -> QCoro::Task<void> {
    co_await ZelmoBottomSheet::show(context, {.content = page, .heightFactor = 0.9, .middleTitle = header});
  }(context, content, name));
}

namespace {
// The strip's rows open this sheet.
const bool kAlertSheetSet = [] {
  // The constant exists so that this call runs during static initialisation; the strip itself
  // needs no include of this sheet.
  ActiveAlertsStrip::setPointOpener(openAlertSheet);
  return true;
}();
}  // namespace

}  // namespace zelmo
