#include "ZelmoPage/equipment/unit_activity_page.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QTimer>
#include <QVBoxLayout>

#include "ZelmoLib/api/model_reads.h"
#include "ZelmoLib/commands/data_commands.h"
#include "ZelmoLib/commands/program_commands.h"
#include "ZelmoLib/connection/outcome.h"
#include "ZelmoLib/connection/zelmo_controller.h"
#include "ZelmoLib/json_util.h"
#include "ZelmoLib/status/point_status.h"
#include "ZelmoLib/status/unit_activity.h"
#include "ZelmoLib/words/screen_number.h"
#include "ZelmoPage/global_access.h"
#include "ZelmoWidget/kit/buttons.h"
#include "ZelmoWidget/kit/keyed_region.h"
#include "ZelmoWidget/kit/kit_accessible.h"
#include "ZelmoWidget/kit/lists.h"
#include "ZelmoWidget/kit/navigator.h"
#include "ZelmoLib/page_task.h"
#include "ZelmoWidget/kit/panels.h"
#include "ZelmoWidget/kit/sheet_routes.h"
#include "ZelmoWidget/kit/tab_selection.h"
#include "ZelmoWidget/kit/zelmo_colors.h"
#include "ZelmoWidget/kit/zelmo_icons.h"
#include "ZelmoWidget/kit/zelmo_style.h"

namespace zelmo {

namespace bj = boost::json;

namespace {

using Kind = RunCause::Kind;
using Why = RunCause::Why;

QString word(const char* key) { return rsys().getWord(QString::fromLatin1(key)); }

const char* stateKey(RunState s) {
  switch (s) {
    case RunState::Heating:
      return "run_heating";
    case RunState::Cooling:
      return "run_cooling";
    case RunState::Fan:
      return "run_fan";
    case RunState::Idle:
      return "run_idle";
    case RunState::Unknown:
      break;
  }
  return "run_unknown";
}

QColor stateColor(RunState s) {
  switch (s) {
    case RunState::Heating:
      return ZelmoColors::heat;
    case RunState::Cooling:
      return ZelmoColors::cool;
    case RunState::Fan:
      return ZelmoColors::fan;
    case RunState::Idle:
      return ZelmoColors::inputArea;
    case RunState::Unknown:
      break;
  }
  return ZelmoColors::yellow;
}

QString degrees(double shown) {
  return withUnit(screenFixed(shown, displayLocale().tempUnit() == QLatin1String("F") ? 0 : 1), word("DEG"));
}

// The filter of a tab: none for every unit.
std::optional<RunState> stateOfTab(int tab) {
  if (tab <= 0 || tab > int(RunState::Unknown) + 1) return std::nullopt;
  return RunState(tab - 1);
}

}  // namespace

UnitActivityPage::UnitActivityPage(QWidget* parent)
    : ZelmoPage(parent), m_icons(ZelmoIcons::pointIconMap(), QStringLiteral("assets/icons/air_conditioning.svg")) {
  setObjectName(QStringLiteral("unitActivityPage"));
  title = QStringLiteral("unit_activity");
  m_activity = new UnitActivity(rsys().current(), this);
  // Units set anew: read the history again once the changes settle, at most once a second.
  m_reread = new QTimer(this);
  m_reread->setSingleShot(true);
  m_reread->setInterval(1000);
  connect(m_reread, &QTimer::timeout, this, [this] { launch(readCauses()); });
  const auto readAgain = [this] {
    if (!m_reread->isActive()) m_reread->start();
  };
  connect(m_activity, &UnitActivity::unitSet, this, readAgain);
  // New lists (a login again after the link was lost) may come after changes the history holds.
  if (ZelmoController* c = rsys().current()) connect(c, &ZelmoController::listsReloaded, this, readAgain);
}

UnitActivityPage::~UnitActivityPage() = default;

const QStringList& UnitActivityPage::filterKeys() {
  static const QStringList keys{QStringLiteral("run_all"),     QStringLiteral("run_heating"),
                                QStringLiteral("run_cooling"), QStringLiteral("run_fan"),
                                QStringLiteral("run_idle"),    QStringLiteral("run_unknown")};
  return keys;
}

QWidget* UnitActivityPage::build() {
  ZelmoPage::build();
  auto* page = new QWidget;
  auto* col = new QVBoxLayout(page);
  col->setContentsMargins(10, 8, 10, 0);
  col->setSpacing(6);

  auto* tabs = new TabSelection(filterKeys(), filter);
  tabs->setObjectName(QStringLiteral("runFilter"));
  col->addWidget(tabs);
  m_tabs = tabs;

  m_counts = ZelmoStyle::text(QString(), ZelmoStyle::message, ZelmoColors::fontGray);
  m_counts->setObjectName(QStringLiteral("runCounts"));
  m_counts->setWordWrap(true);
  setAccessibleRole(m_counts, QAccessible::StaticText);
  col->addWidget(m_counts);

  auto* noteRow = new QHBoxLayout;
  noteRow->setContentsMargins(0, 0, 0, 0);
  m_note = ZelmoStyle::text(QString(), ZelmoStyle::message, ZelmoColors::fontGray);
  m_note->setObjectName(QStringLiteral("runHistoryNote"));
  m_note->setWordWrap(true);
  setAccessibleRole(m_note, QAccessible::StaticText);
  noteRow->addWidget(m_note, 1);
  m_retry = new ZelmoTextButton(QStringLiteral("retry"),
                                {.padding = {10, 4, 10, 4}, .onTap = [this] { launch(readCauses()); }});
  m_retry->setObjectName(QStringLiteral("runRetry"));
  m_retry->hide();
  noteRow->addWidget(m_retry, 0, Qt::AlignVCenter);
  col->addLayout(noteRow);
  // Where the unit of the keyboard's row went when a push took it out of the filter's state.
  m_left = ZelmoStyle::text(QString(), ZelmoStyle::message, ZelmoColors::fontGray);
  m_left->setObjectName(QStringLiteral("runRowLeft"));
  m_left->setWordWrap(true);
  setAccessibleRole(m_left, QAccessible::StaticText);
  m_left->hide();
  col->addWidget(m_left);

  auto* content = region([this](KeyedRegion& r) {
    r.watch(refreshProvider);
    if (m_activity->units().isEmpty()) {
      r.child(QStringLiteral("empty"), [] {
        return new EmptyScreen(QStringLiteral("assets/icons/air_conditioning.svg"), QStringLiteral("run_no_units"));
      });
      return;
    }
    r.child(QStringLiteral("list"), [this] {
      auto* box = new QWidget;
      auto* v = new QVBoxLayout(box);
      v->setContentsMargins(0, 0, 0, 0);
      m_noneInState = ZelmoStyle::text(word("run_none_in_state"), ZelmoStyle::std, ZelmoColors::fontGray);
      m_noneInState->setObjectName(QStringLiteral("runNoneInState"));
      m_noneInState->setAlignment(Qt::AlignCenter);
      setAccessibleRole(m_noneInState, QAccessible::StaticText);
      m_noneInState->hide();
      v->addWidget(m_noneInState);
      m_list = new EntryList(m_activity->unitsIn(stateOfTab(filter.value())),
                             [this](const QString& id) { return rowOf(id); },
                             {.onTap = [this](const QString& id) { SheetRoutes::open(SheetRoute::Point, this, id); },
                              .iconWidth = 28,
                              .padding = {10, 8, 10, 8},
                              .detailLines = 2,
                              .dividers = true});
      m_list->setObjectName(QStringLiteral("runList"));
      m_list->view()->setAccessibleName(word("unit_activity"));
      m_list->view()->installEventFilter(this);
      v->addWidget(m_list, 1);
      showRows();
      return box;
    });
  });
  content->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
  col->addWidget(content, 1);

  // The rows, the counts and the list follow the pushes and the filter once an event-loop turn.
  bind(m_activity->version, [this](int) {
    if (m_activity->units().isEmpty() != bool(findChild<EmptyScreen*>())) refreshPage();
    showRows(true);
  });
  bind(filter, [this](int) {
    if (m_left) m_left->hide();
    showRows();
  });
  launch(readCauses());
  body = page;
  return body;
}

void UnitActivityPage::showRows(bool pushed) {
  if (m_counts) {
    const UnitActivity& a = *m_activity;
    m_counts->setText(rsys()
                          .getWord(QStringLiteral("run_counts"))
                          .arg(a.units().size())
                          .arg(a.count(RunState::Heating))
                          .arg(a.count(RunState::Cooling))
                          .arg(a.count(RunState::Fan))
                          .arg(a.count(RunState::Idle))
                          .arg(a.count(RunState::Unknown)));
    m_counts->setAccessibleName(m_counts->text());
  }
  if (m_note) {
    m_note->setText(historyNote());
    m_note->setAccessibleName(m_note->text());
  }
  if (m_retry) m_retry->setVisible(m_readFailed && !m_reading);
  if (!m_list) return;
  const QStringList keys = m_activity->unitsIn(stateOfTab(filter.value()));
  // The keyboard's row: where a push takes its unit out of the filter's state, the keyboard
  // goes to the row that now stands in its place (or to the filter when none is left), and
  // the page says where the unit went.
  const QModelIndex current = m_list->view()->currentIndex();
  const QString currentKey = current.isValid() ? m_list->keys().value(current.row()) : QString();
  const bool focused = m_list->view()->hasFocus();
  // Covered (the unit's own sheet, where it may have been switched off): the rows follow,
  // but the keyboard's row waits for the view to show again, and nothing is said meanwhile.
  if (covered() && m_heldKey.isEmpty() && !currentKey.isEmpty() && !keys.contains(currentKey)) {
    m_heldKey = currentKey;
    m_heldRow = current.row();
    // The keyboard may come back elsewhere than to the list: the row is settled then too.
    if (Navigator* nav = Navigator::of(this))
      if (Route* top = nav->top(); top && top != Route::of(this))
        connect(top, &Route::closed, this, [this] { QTimer::singleShot(0, this, [this] { uncovered(); }); });
  }
  m_list->setKeys(keys);
  m_list->setVisible(!keys.isEmpty());
  if (m_noneInState) m_noneInState->setVisible(keys.isEmpty());
  if (!m_heldKey.isEmpty()) {
    if (!covered()) uncovered();
    return;
  }
  if (!pushed || currentKey.isEmpty() || keys.contains(currentKey)) return;
  if (m_left) {
    m_left->setText(rsys()
                        .getWord(QStringLiteral("run_row_left"))
                        .arg(rowOf(currentKey).label, word(stateKey(m_activity->stateOf(currentKey)))));
    m_left->setAccessibleName(m_left->text());
    m_left->show();
    announceAlert(m_left);
  }
  if (!keys.isEmpty()) {
    const int row = std::min(current.row(), int(keys.size()) - 1);
    if (focused)
      m_list->focusRow(row);
    else
      m_list->view()->selectionModel()->setCurrentIndex(m_list->view()->model()->index(row, 0),
                                                        QItemSelectionModel::NoUpdate);
  } else if (focused && m_tabs) {
    m_tabs->setFocus(Qt::OtherFocusReason);
  }
}

bool UnitActivityPage::covered() const {
  if (!isVisible()) return true;
  Navigator* nav = Navigator::of(this);
  Route* top = nav ? nav->top() : nullptr;
  return top && top != Route::of(this);
}

void UnitActivityPage::uncovered() {
  if (m_heldKey.isEmpty() || covered() || !m_list) return;
  const QString key = std::exchange(m_heldKey, QString());
  const int place = std::exchange(m_heldRow, -1);
  const QStringList& keys = m_list->keys();
  QItemSelectionModel* current = m_list->view()->selectionModel();
  const bool focused = m_list->view()->hasFocus();
  if (const int row = int(keys.indexOf(key)); row >= 0) {
    // Listed again (set back while its sheet was open): the keyboard is where it was.
    current->setCurrentIndex(m_list->view()->model()->index(row, 0), QItemSelectionModel::NoUpdate);
    return;
  }
  if (m_left) {
    m_left->setText(
        rsys().getWord(QStringLiteral("run_row_left")).arg(rowOf(key).label, word(stateKey(m_activity->stateOf(key)))));
    m_left->setAccessibleName(m_left->text());
    m_left->show();
    announceAlert(m_left);
  }
  if (!keys.isEmpty()) {
    current->setCurrentIndex(m_list->view()->model()->index(std::min(place, int(keys.size()) - 1), 0),
                             QItemSelectionModel::NoUpdate);
    return;
  }
  // No row is left: the keyboard, given back to the page or to no one, goes to the filter.
  QWidget* focus = QApplication::focusWidget();
  if (m_tabs && (focused || !focus || isAncestorOf(focus))) m_tabs->setFocus(Qt::OtherFocusReason);
}

bool UnitActivityPage::eventFilter(QObject* watched, QEvent* event) {
  // The keyboard comes back to the list (a sheet over it closed): its row is set before the
  // list takes it, so that the reader hears the row the keyboard is on, once.
  if (m_list && watched == m_list->view() && event->type() == QEvent::FocusIn) uncovered();
  return ZelmoPage::eventFilter(watched, event);
}

QString UnitActivityPage::historyNote() const {
  if (m_reading && !m_activity->causesReadAt().isValid()) return word("run_history_reading");
  if (m_readFailed) return word("run_history_failed");
  if (!m_activity->causesReadAt().isValid()) {
    const ZelmoController* c = rsys().current();
    return c && !c->model().isAvailable(QStringLiteral("history")) ? word("no_history_kept")
                                                                   : word("run_history_reading");
  }
  return rsys()
      .getWord(QStringLiteral("run_history_read"))
      .arg(m_activity->causesReadAt().toString(QStringLiteral("HH:mm")));
}

EntryRow UnitActivityPage::rowOf(const QString& id) const {
  const std::shared_ptr<const PointRecord> status = m_activity->pointOf(id);
  static const bj::object none;
  const bj::object& point = status ? status->info() : none;
  const RunState state = runStateOf(point);
  EntryRow row;
  row.label = json::stringOr(point, "name", id);
  row.icon = json::toQ(m_icons.icon(point));
  row.tag = word(stateKey(state));
  row.tagColor = stateColor(state);
  QStringList detail;
  // Why what it runs is not known.
  if (state == RunState::Unknown) {
    const bj::value* comm = json::member(point, "comm_stat");
    detail << word(comm && comm->is_bool() && !comm->get_bool() ? "run_no_comm" : "run_not_reported");
  }
  // The mode it is set to beside what it does: a unit set to cool may only move air.
  if (const QString mode = modeWordOf(point); !mode.isEmpty())
    detail << word("mode") + QStringLiteral(": ") + rsys().getWord(mode);
  if (const auto sp = setPointOf(point))
    detail << rsys().getWord(QStringLiteral("run_set_point")).arg(degrees(displayLocale().spConvert(*sp)));
  if (const auto room = roomTempOf(point))
    detail << rsys()
                  .getWord(json::stringOr(point, "type") == QLatin1String("Chiller") ? QStringLiteral("run_water")
                                                                                     : QStringLiteral("run_room"))
                  .arg(degrees(displayLocale().tempConvert(*room)));
  // What it reads on one line, what set it on the next.
  const QString cause = causeText(id);
  row.detail = detail.isEmpty() ? cause : detail.join(QStringLiteral(" · ")) + QLatin1Char('\n') + cause;
  return row;
}

QString UnitActivityPage::runName(const RunCause& cause, Kind kind) const {
  if (kind != Kind::Changeover) return cause.name.isEmpty() ? word("run_no_name") : cause.name;
  // A changeover's record names its mode: its name is the program's, from the list read.
  if (!m_changeovers) return word("run_name_unread");
  const bj::object* program = json::getObject(*m_changeovers, json::toStd(cause.id));
  const QString name = program ? json::stringOr(*program, "name") : QString();
  return name.isEmpty() ? word("run_no_name") : name;
}

QString UnitActivityPage::causeText(const QString& id) const {
  const RunCause cause = m_activity->causes().causeOf(id);
  const auto by = [&](const char* key) {
    return rsys().getWord(QString::fromLatin1(key)).arg(runName(cause, cause.kind), cause.time);
  };
  switch (cause.kind) {
    case Kind::Operator:
      if (cause.name.isEmpty()) return rsys().getWord(QStringLiteral("run_by_someone")).arg(cause.time);
      return rsys().getWord(QStringLiteral("run_by_operator")).arg(cause.name, cause.time);
    case Kind::Schedule:
      return by("run_by_schedule");
    case Kind::Scene:
      return by("run_by_scene");
    case Kind::Interlock:
      return by("run_by_interlock");
    case Kind::EmergencyStop:
      return by("run_by_em_stop");
    case Kind::EmergencyStopReleased:
      return by("run_by_em_stop_rel");
    case Kind::Changeover:
      return by("run_by_changeover");
    case Kind::Unknown:
      break;
  }
  switch (cause.why) {
    case Why::NoHistory:
      return word("run_unknown_no_history");
    case Why::ReadFailed:
      return word("run_unknown_read_failed");
    case Why::NotVisible:
      return word("run_unknown_not_visible");
    case Why::NothingToday:
      return word("run_unknown_nothing_today");
    case Why::Unrecorded:
      return rsys().getWord(QStringLiteral("run_unknown_unrecorded_run")).arg(runName(cause, cause.ran), cause.time);
    case Why::ChangedUnrecorded:
      return rsys().getWord(QStringLiteral("run_unknown_unrecorded")).arg(cause.time);
    case Why::ChangedSinceRead:
      return word("run_unknown_since_read");
    case Why::None:
    case Why::NotRead:
      break;
  }
  return word("run_unknown_not_read");
}

QCoro::Task<void> UnitActivityPage::readCauses() {
  std::shared_ptr<ZelmoController> c = rsys().currentShared();
  if (!c) co_return;
  if (!c->model().isAvailable(QStringLiteral("history"))) {
    m_activity->setCauses(CauseTable(Why::NoHistory), {});
    co_return;
  }
  const LatestTask::Turn turn = m_reads.next();
  m_reading = true;
  showRows();
  const QDateTime at = QDateTime::currentDateTime();
  const bool admin = c->model().accountClass() == QLatin1String("Admin");
  Outcome<bj::array> day = co_await turn(c->data().readHistory(at.date()));
  if (!day) {
    m_reading = false;
    // Refused to an account that may not read it: not a failure to say "could not be read" of.
    const bool refusedForRights = !admin && (day.isRefused() || (day.isNotSent() && day.word() == not_sent::kNoRight));
    m_readFailed = !refusedForRights;
    // Causes read before stay only while nothing changed; a failed first read knows none.
    if (refusedForRights)
      m_activity->setCauses(CauseTable(Why::NotVisible), {});
    else if (!m_activity->causes().wasRead())
      m_activity->setCauses(CauseTable(Why::ReadFailed), {});
    showRows();
    co_return;
  }
  // A changeover's record names its mode, not the program: its name comes from the list, which
  // an administrator reads; a list that could not be read leaves it unnamed, and says so.
  std::optional<bj::object> changeovers;
  if (admin && c->model().isAvailable(QStringLiteral("change_over"))) {
    Outcome<bj::object> got = co_await turn(c->programs().getChangeOverSettings());
    if (got) changeovers = std::move(*got);
  } else {
    changeovers = bj::object{};
  }
  m_changeovers = std::move(changeovers);
  m_reading = false;
  m_readFailed = false;
  // The rows follow the new causes through the activity's version, once.
  m_activity->setCauses(CauseTable::fromHistory(*day, admin), at);
}

}  // namespace zelmo
