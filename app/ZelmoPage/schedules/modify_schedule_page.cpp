/*
 * Loads the controller's schedule document, lets one program be edited and sends the result back.
 * The constructor starts the read, which ends in one of the `load` states; only the successful one
 * builds the editor, so its widgets find their holders already filled. From then on the holders
 * are the single copy of the entries: menus and sheets write to them, and saving, comparing and
 * the unsaved-changes check read them. Saving and deleting each run as steps whose send part
 * copies what it needs, so it does not lean on the page. After a reread the entries stay and only
 * the stored document is replaced.
 */
#include "ZelmoPage/schedules/modify_schedule_page.h"

#include <QBoxLayout>
#include <QFrame>
#include <QLabel>
#include <QResizeEvent>
#include <QScrollArea>
#include <QHash>
#include <algorithm>
#include <optional>

#include "ZelmoLib/commands/program_commands.h"
#include "ZelmoLib/api/model_reads.h"
#include "ZelmoLib/connection/zelmo_controller.h"
#include "ZelmoPage/global_access.h"
#include "ZelmoLib/json_util.h"
#include "ZelmoWidget/kit/buttons.h"
#include "ZelmoWidget/kit/lists.h"
#include "ZelmoWidget/kit/panels.h"
#include "ZelmoWidget/kit/kit_accessible.h"
#include "ZelmoWidget/kit/popup_menu.h"
#include "ZelmoWidget/kit/text_input.h"
#include "ZelmoWidget/kit/zelmo_bottom_sheet.h"
#include "ZelmoWidget/kit/zelmo_dialog.h"
#include "ZelmoWidget/kit/zelmo_icons.h"
#include "ZelmoWidget/kit/zelmo_style.h"
#include "ZelmoWidget/scenes/program_list.h"
#include "ZelmoWidget/schedules/schedule_rows.h"
#include "ZelmoPage/schedules/schedule_settings_page.h"
#include "ZelmoPage/schedules/schedule_support.h"

namespace zelmo {

namespace bj = boost::json;
using schedules::divider;
using schedules::verticalScroll;

namespace {

const QString kQuestion = QStringLiteral("assets/icons/question.svg");
const QString kHoliday = QStringLiteral("assets/icons/holiday_calender.svg");
// Word keys indexed like `weekdayPatterns`, Sunday at 0; the two orders must stay the same.
const char* const kDayWords[7] = {"sunday", "monday", "tuesday", "wednesday", "thursday", "friday", "saturday"};

bj::object choice(const QString& label, const QString& icon, bool selected) {
  return bj::object{{"label", json::fromQ(label)}, {"icon", json::fromQ(icon)}, {"selected", selected}};
}

// A name without an icon in the map gets the question mark, so a row is not left without a
// picture.
QString assetOf(const IconMap& map, const QString& name) { return map.value(name).value_or(kQuestion); }

// A point a program can run: one that is operated, refrigeration aside.
bool schedulable(const bj::object& point) {
  return json::isTrue(point, "op_cap") && json::stringOr(point, "type") != QLatin1String("Refrige");
}

}  // namespace

// The ids in the order offered: the schedulable points, the groups, the scenes (each read from
// the connection when its row is drawn), then the few others with their rows held.
struct ModifySchedulePage::TargetList {
  // One run of rows cut by three boundaries: points below `groupsAt`, groups below `scenesAt`,
  // scenes below `othersAt`, the rest after. With 3 points, 2 groups and 1 scene the boundaries
  // are 3, 5 and 6, and row 7 is `others[1]`.
  QStringList ids;
  qsizetype groupsAt = 0;
  qsizetype scenesAt = 0;
  qsizetype othersAt = 0;
  // Entry k belongs to row `othersAt + k`, so whatever is appended to `ids` past that boundary
  // must be appended here too.
  std::vector<EntryRow> others;
  // Made at the first look-up: a list opened to add one target finds only what is ticked.
  mutable std::optional<QHash<QString, int>> rows;

  // Gives -1 for an id not offered. The index is built once from `ids`, so an id appended after
  // the first call must also be put into `rows` by hand, or it will not be found. Should an id
  // occur twice, its last row wins.
  int rowOf(const QString& id) const {
    if (!rows) {
      rows.emplace();
      rows->reserve(ids.size());
      for (qsizetype i = 0; i < ids.size(); ++i) rows->insert(ids[i], int(i));
    }
    return rows->value(id, -1);
  }

  // A row that cannot be resolved still gives something to show: without a connection, or for a
  // point that is gone, the id with the question mark; outside the list, an empty row.
  EntryRow read(int row) const {
    if (row < 0 || row >= ids.size()) return {};
    const QString& id = ids[row];
    // Comes before the connection is asked for, because these rows hold their own text and can be
    // shown without one.
    if (row >= othersAt) return others[size_t(row - othersAt)];
    ZelmoController* c = rsys().current();
    if (!c) return {id, kQuestion};
    if (row < groupsAt) {
      const auto p = c->model().pointData(id);
      if (!p) return {id, kQuestion};
      return {json::stringOr(*p, "name"), assetOf(ZelmoIcons::pointIconMap(), json::stringOr(*p, "icon"))};
    }
    const bool group = row < scenesAt;
    const bj::object o = group ? c->model().groupData(id) : c->model().sceneData(id);
    return {json::stringOr(o, "name"),
            assetOf(group ? ZelmoIcons::groupIconMap() : ZelmoIcons::sceneIconMap(), json::stringOr(o, "icon"))};
  }
};

ModifySchedulePage::ModifySchedulePage(RefreshHolder* listRefresh, QString scheduleId, QWidget* parent)
    : EditorPage(parent), m_listRefresh(listRefresh), m_id(std::move(scheduleId)) {
  title = m_id.isEmpty() ? QStringLiteral("add_sched") : QStringLiteral("edit_sched");
  setObjectName(QStringLiteral("ModifySchedulePage"));
  // Keeps one pattern holder per ticked calendar. A newly ticked one starts with "", no pattern;
  // unticking drops the holder with the pattern chosen in it, so ticking again starts afresh under
  // a new serial. Calendars whose tick did not change keep their holder and its pattern.
  connect(&calendarSelection, &ObservableBase::changed, this, [this] {
    const SelectionMap& sel = calendarSelection.value();
    for (auto it = sel.begin(); it != sel.end(); ++it) {
      auto held = std::find_if(calendarPatterns.begin(), calendarPatterns.end(),
                               [&](const CalendarPattern& p) { return p.calendar == it.key(); });
      if (it.value() && held == calendarPatterns.end())
        calendarPatterns.push_back({it.key(), std::make_unique<Observable<QString>>(QString()), ++m_serial});
      else if (!it.value() && held != calendarPatterns.end())
        calendarPatterns.erase(held);
      // The choice records carry their own "selected" flag, from which the next calendar sheet is
      // made, so it has to follow the selection.
      if (bj::object* o = json::getObjectMut(calendarChoices, json::toStd(it.key()))) (*o)["selected"] = it.value();
    }
  });
  launch(loadDocuments());
}

QCoro::Task<void> ModifySchedulePage::loadDocuments() {
  // Held as a shared pointer because the controller is used again after the first wait, when the
  // current connection may be another one.
  std::shared_ptr<ZelmoController> c = rsys().currentShared();
  if (!c) {
    load.set(int(Load::Failed));
    co_return;
  }
  load.set(int(Load::Running));
  Outcome<bj::object> read = co_await alive(c->programs().getScheduleSettings());
  if (!read) {
    load.set(int(Load::Failed));
    co_return;
  }
  m_settings = std::move(read).value();
  // The interlocks are offered as targets: a controller without them (or an account that may
  // not read them) offers none, but a read that was refused or went unanswered leaves the
  // page unread rather than showing the targets as if there were no interlocks.
  Outcome<bj::object> interlockRead = co_await alive(c->programs().getInterlockSettings());
  if (!interlockRead && !interlockRead.isNotSent()) {
    load.set(int(Load::Failed));
    co_return;
  }
  const bj::object interlocks = interlockRead ? std::move(interlockRead).value() : bj::object{};
  const bj::object* programs = json::getObject(m_settings, "program");
  if (isEditMode() && (!programs || !json::getObject(*programs, json::toStd(m_id)))) {
    // Deleted elsewhere, or the read was refused: nothing to edit, nothing to save over.
    load.set(int(Load::Missing));
    co_return;
  }
  // The order matters: the holders are filled, then copied as the opened state, then the editor is
  // let in. Copying after filling means that stored targets put into the offered order do not
  // count as a change. `initialise` adds to `calendarPatterns` without clearing it, which works
  // because a retry is offered only after a failure, and failures leave before this point.
  initialise(interlocks);
  m_opened = entries();
  load.set(int(Load::Done));
}

// Flattens the entries for comparison: the name at 0, the weekdays at 1 to 7, the targets joined
// at 8, then one string per calendar. The separator 0x1f keeps neighbouring ids apart: "a" with
// "bc" would otherwise equal "ab" with "c".
QStringList ModifySchedulePage::entries() const {
  QStringList out{programName.value()};
  for (const auto& day : weekdayPatterns) out << day.value();
  out << targets().join(QChar(0x1f));
  for (const CalendarPattern& cp : calendarPatterns) out << cp.calendar + QChar(0x1f) + cp.pattern->value();
  return out;
}

// Until the program has been read there is nothing to compare with, so nothing counts as changed.
bool ModifySchedulePage::hasUnsavedChanges() const { return m_opened && entries() != *m_opened; }

void ModifySchedulePage::initialise(const bj::object& interlocks) {
  ZelmoController* c = rsys().current();
  const bj::object* programs = json::getObject(m_settings, "program");
  const bj::object* program = programs && isEditMode() ? json::getObject(*programs, json::toStd(m_id)) : nullptr;
  QStringList stored;
  if (program)
    if (const bj::array* t = json::getArray(*program, "target")) stored = json::toStringList(*t);

  // The empty id is a real choice, the one that clears a day or calendar; its label is looked up
  // here, so all labels are ready-made text.
  patternChoices = bj::object{{"", bj::object{{"label", json::fromQ(rsys().getWord(QStringLiteral("no_act")))}}}};
  if (const bj::object* patterns = json::getObject(m_settings, "pattern"))
    for (const auto& [id, p] : *patterns) {
      // A record that is not an object is still offered, with its id as the label.
      const bj::object* rec = p.if_object();
      patternChoices[id] = bj::object{{"label", json::fromQ(rec ? json::stringOr(*rec, "name") : json::toQ(id))}};
    }

  auto targets = std::make_shared<TargetList>();
  if (c) {
    const QStringList points = c->model().pointIdList();
    targets->ids.reserve(points.size());
    for (const QString& id : points)
      if (const auto info = c->model().pointData(id); info && schedulable(*info)) targets->ids.append(id);
    // Each boundary is the size of the list at that moment, so it has to be taken between the two
    // appends it separates.
    targets->groupsAt = targets->ids.size();
    targets->ids.append(c->model().groupIdList());
    targets->scenesAt = targets->ids.size();
    targets->ids.append(c->model().sceneIdList());
  }
  targets->othersAt = targets->ids.size();
  // Adds to both lists at once, which keeps `others` in step with `ids`. It may be used only once
  // `othersAt` is set, and nothing but these rows may follow.
  const auto offer = [&](const QString& id, const QString& label, const QString& icon) {
    targets->ids.append(id);
    targets->others.push_back({label, icon});
  };
  if (const bj::object* inter = json::getObject(interlocks, "program"))
    for (const auto& [id, p] : *inter) {
      const bj::object* rec = p.if_object();
      offer(json::toQ(id), rec ? json::stringOr(*rec, "name") : json::toQ(id),
            QStringLiteral("assets/icons/interlock.svg"));
    }
  if (programs)
    for (const auto& [id, p] : *programs) {
      // A program is not offered as its own target. A new program has an empty id and skips none.
      if (json::toQ(id) == m_id) continue;
      const bj::object* rec = p.if_object();
      offer(json::toQ(id), rec ? json::stringOr(*rec, "name") : json::toQ(id),
            QStringLiteral("assets/icons/schedule.svg"));
    }
  // Targets the program names that are no longer offered stay, under their ids, to be kept or
  // unticked.
  SelectionMap ticked;
  for (const QString& id : stored) {
    // This look-up builds the index, so the insert below can rely on `rows` being there. With 10
    // targets offered, the first unknown id becomes row 10 and is found if the stored list names
    // it again.
    if (targets->rowOf(id) < 0) {
      offer(id, id, kQuestion);
      targets->rows->insert(id, int(targets->ids.size() - 1));
    }
    ticked.insert(id, true);
  }
  // Must be in place before the selection is set: `targets()` drops every tick for which it finds
  // no row, and without a list that is all of them.
  m_targets = std::move(targets);
  targetSelection.set(ticked);

  const RunRules rules =
      program
          ? RunRules::read(json::getObject(*program, "action") ? *json::getObject(*program, "action") : bj::object{})
          : RunRules{};
  programName.set(program ? json::stringOr(*program, "name") : QString());
  // A day the rules do not name comes out as "", which the menus show as no action.
  for (int d = 0; d < 7; ++d) weekdayPatterns[size_t(d)].set(rules.weekdays.value(d));
  if (const bj::object* calendars = json::getObject(m_settings, "calendar"))
    for (const auto& [id, cal] : *calendars) {
      const bj::object* rec = cal.if_object();
      const QString cid = json::toQ(id);
      const bool selected =
          std::any_of(rules.calendars.begin(), rules.calendars.end(), [&](const auto& p) { return p.first == cid; });
      calendarChoices[id] = choice(rec ? json::stringOr(*rec, "name") : cid, kHoliday, selected);
    }
  SelectionMap calendars;
  // The holders are made here with the stored patterns; the selection handler could only make
  // empty ones.
  for (const auto& [cal, pattern] : rules.calendars) {
    calendars.insert(cal, true);
    calendarPatterns.push_back({cal, std::make_unique<Observable<QString>>(pattern), ++m_serial});
  }
  // The calendar selection is changed only through the sheet; its handler would make
  // holders anew.
  const QSignalBlocker quiet(&calendarSelection);
  calendarSelection.set(calendars);
}

// Gives the ticked ids in the offered order, whatever order they were ticked in: ticks on rows 7
// and 2 come out as 2, 7. The same choice therefore gives the same list each time, which
// `entries()` and the search in `readStored()` depend on.
QStringList ModifySchedulePage::targets() const {
  // Found by their rows: the cost of the ticks, not of every target.
  std::vector<std::pair<int, QString>> rows;
  const SelectionMap& sel = targetSelection.value();
  for (auto it = sel.begin(); it != sel.end(); ++it)
    if (const int row = m_targets && it.value() ? m_targets->rowOf(it.key()) : -1; row >= 0)
      rows.emplace_back(row, it.key());
  std::sort(rows.begin(), rows.end());
  QStringList out;
  out.reserve(qsizetype(rows.size()));
  for (auto& [row, id] : rows) out.append(std::move(id));
  return out;
}

// Takes every held calendar, also one whose pattern is "" and one that has no row on the page, so
// what the controller no longer lists is carried along.
RunRules ModifySchedulePage::runRules() const {
  RunRules r;
  for (int d = 0; d < 7; ++d) r.weekdays[d] = weekdayPatterns[size_t(d)].value();
  for (const auto& p : calendarPatterns) r.calendars.append({p.calendar, p.pattern->value()});
  return r;
}

QWidget* ModifySchedulePage::build() {
  ZelmoPage::build();
  setBackButton();
  auto* box = new QWidget;
  auto* col = new QVBoxLayout(box);
  col->setContentsMargins(0, 0, 0, 0);
  // Runs again when `load` changes and shows the child for that state. The retry handed over for a
  // failure starts the whole read again, which first sets the state back to running.
  auto* state = region([this](KeyedRegion& r) {
    switch (Load(r.watch(load))) {
      case Load::Running:
        ProgramList::loadStateChild(r, true, {});
        return;
      case Load::Failed:
        ProgramList::loadStateChild(r, false, [this] { launch(loadDocuments()); });
        return;
      case Load::Missing:
        r.child(QStringLiteral("missing"), [] {
          return new EmptyScreen(QStringLiteral("assets/icons/no_data.svg"), QStringLiteral("no_data_found"));
        });
        return;
      case Load::Done:
        r.child(QStringLiteral("editor"), [this] { return editor(); });
        return;
    }
  });
  state->setObjectName(QStringLiteral("programEditor"));
  col->addWidget(state, 1);
  return box;
}

QWidget* ModifySchedulePage::editor() {
  auto* saveButton = new ZelmoTextButton(QStringLiteral("save"),
                                         {.labelStyle = ZelmoStyle::std.withColor(ZelmoColors::active).withWeight(600),
                                          .onTap = [this] { launch(save()); }});
  saveButton->setObjectName(QStringLiteral("save"));
  appBar = createAppBar(titleLabel(), {.leading = leading, .actions = {saveButton}});

  auto* page = new QWidget;
  auto* col = new QVBoxLayout(page);
  col->setContentsMargins(0, 0, 0, 0);
  col->setSpacing(0);
  col->addWidget(appBar);
  auto* name = new ZelmoTextInput(
      programName.value(), &programName,
      {.counter = true, .hintText = QStringLiteral("name"), .length = 30, .margin = ZelmoMetrics::pagePadding});
  name->setObjectName(QStringLiteral("programName"));
  col->addWidget(name);
  col->addWidget(divider());

  auto* sections = new QWidget;
  m_sections = new QBoxLayout(QBoxLayout::TopToBottom, sections);
  m_sections->setContentsMargins(ZelmoMetrics::pagePadding);
  m_sections->setSpacing(12);
  // `arrange()` matches frames to heights by position, so the list starts empty and the sections
  // are made in the order targets, week, calendars.
  m_frames.clear();
  m_sections->addWidget(targetSection(), 1);
  m_sections->addWidget(weekSection(), 1);
  m_sections->addWidget(calendarSection(), 1);
  auto* scroll = verticalScroll(sections);
  scroll->setObjectName(QStringLiteral("sections"));
  col->addWidget(scroll, 1);
  if (isEditMode()) {
    col->addWidget(divider());
    auto* del = new ZelmoButton(QStringLiteral("delete"), {.callback = [this] { launch(remove()); },
                                                           .color = ZelmoColors::alert,
                                                           .width = 200,
                                                           .height = ZelmoMetrics::largeButtonHeight,
                                                           .labelStyle = ZelmoStyle::buttonLabel});
    del->setObjectName(QStringLiteral("delete"));
    col->addWidget(del, 0, Qt::AlignHCenter);
    col->addSpacing(8);
  }
  m_editor = page;
  // The editor is built after the page may already have its size, so waiting for the next resize
  // would leave the frames without their heights.
  arrange();
  return page;
}

// A heading with an optional "+" and a framed body of a fixed height.
static QWidget* section(const QString& titleKey, std::function<void()> onAdd, const QString& addName, QWidget* content,
                        QList<QPointer<QWidget>>& frames) {
  auto* box = new QWidget;
  auto* col = new QVBoxLayout(box);
  col->setContentsMargins(0, 0, 0, 0);
  col->setSpacing(ZelmoMetrics::gapMedium);
  auto* head = new QWidget;
  auto* row = new QHBoxLayout(head);
  row->setContentsMargins(4, 0, 4, 0);
  row->addWidget(ZelmoStyle::text(rsys().getWord(titleKey), ZelmoStyle::title), 1);
  // An empty function means a section with nothing to add to, as the week with its seven fixed
  // days.
  if (onAdd) {
    auto* add = new StdIconButton(QStringLiteral("assets/icons/add.svg"), std::move(onAdd), 26, ZelmoColors::active);
    add->setObjectName(addName);
    // The button shows only an icon, so the heading serves as its spoken name.
    add->setAccessibleName(rsys().getWord(titleKey));
    row->addWidget(add);
  }
  head->setFixedHeight(40);
  col->addWidget(head);
  // The rows stand at the top of the frame, however tall it is.
  auto* top = new QWidget;
  auto* topCol = new QVBoxLayout(top);
  topCol->setContentsMargins(0, 0, 0, 0);
  topCol->addWidget(content);
  topCol->addStretch(1);
  auto* frame = new Frame({verticalScroll(top)}, {.padding = ZelmoMetrics::panePadding});
  // The height is not left to the layout: `arrange()` sets it, and longer content scrolls inside
  // the frame.
  frame->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  frames.append(frame);
  col->addWidget(frame);
  col->addStretch(1);
  return box;
}

QWidget* ModifySchedulePage::targetSection() {
  auto* list = region([this](KeyedRegion& r) {
    r.watch(targetSelection);
    for (const QString& id : targets()) {
      r.child(id, [&] {
        // Name and icon are read when the row is made, so only ticked targets cost a read from the
        // connection.
        const EntryRow shown = m_targets->read(m_targets->rowOf(id));
        auto* row = new NameRow(shown.label, shown.icon);
        row->setObjectName(QStringLiteral("target_") + id);
        return row;
      });
    }
  });
  list->setObjectName(QStringLiteral("targetList"));
  return section(
      QStringLiteral("sel_target"), [this] { openTargetSheet(); }, QStringLiteral("addTarget"), list, m_frames);
}

// The menu is bound to the holder itself, so the holder must outlive it. The labels are names or
// words already looked up, hence not keywords.
QWidget* ModifySchedulePage::patternMenu(Observable<QString>& holder) {
  const QString noAct = rsys().getWord(QStringLiteral("no_act"));
  return new ZelmoPopupMenu(holder, holder.value(), ZelmoPopupMenu::entriesOf(patternChoices),
                            {.hintText = noAct, .isKeyword = false, .width = 150});
}

QWidget* ModifySchedulePage::weekSection() {
  auto* rows = new QWidget;
  auto* col = new QVBoxLayout(rows);
  col->setContentsMargins(0, 0, 0, 0);
  col->setSpacing(ZelmoMetrics::gapHairline);
  for (int d = 0; d < 7; ++d) {
    auto* menu = patternMenu(weekdayPatterns[size_t(d)]);
    menu->setObjectName(QStringLiteral("day_") + QString::number(d));
    const QString day = rsys().getWord(QString::fromLatin1(kDayWords[d]));
    nameByLabel(menu, day);  // "Monday: Weekday"
    auto* row = new NameRow(day, {}, menu);
    col->addWidget(row);
  }
  col->addStretch(1);
  return section(QStringLiteral("day_of_the_week"), {}, {}, rows, m_frames);
}

QWidget* ModifySchedulePage::calendarSection() {
  auto* list = region([this](KeyedRegion& r) {
    r.watch(calendarSelection);
    for (const CalendarPattern& p : calendarPatterns) {
      const bj::object* c = json::getObject(calendarChoices, json::toStd(p.calendar));
      // A calendar the controller no longer lists stays chosen without a row.
      if (!c) continue;
      // The holder lives behind a unique_ptr, so its address stays the same when
      // `calendarPatterns` grows or closes a gap; a reference to the vector's element would not.
      Observable<QString>* holder = p.pattern.get();
      const QString id = p.calendar;
      // The serial makes the key belong to the holder, not just the calendar. Unticked and ticked
      // again, calendar "5" goes from "5#1" to, say, "5#2" and gets a row bound to the new holder
      // instead of one bound to the holder that was erased.
      r.child(id + QChar('#') + QString::number(p.serial), [&] {
        auto* menu = patternMenu(*holder);
        menu->setObjectName(QStringLiteral("calendarPattern_") + id);
        nameByLabel(menu, readableControllerText(json::stringOr(*c, "label")));
        auto* row = new NameRow(json::stringOr(*c, "label"), kHoliday, menu);
        row->setObjectName(QStringLiteral("calendar_") + id);
        return row;
      });
    }
  });
  list->setObjectName(QStringLiteral("calendarList"));
  return section(
      QStringLiteral("sel_calendar"), [this] { openCalendarSheet(); }, QStringLiteral("addCalendar"), list, m_frames);
}

void ModifySchedulePage::resizeEvent(QResizeEvent* e) {
  ZelmoPage::resizeEvent(e);
  arrange();
}

void ModifySchedulePage::arrange() {
  // Resizes can arrive before the editor exists, when there is nothing to arrange yet.
  if (!m_sections || m_frames.size() != 3) return;
  // The window's size decides, not the page's, which may be only a part of it.
  const QSize windowSize = window() ? window()->size() : size();
  const bool wide = ZelmoMetrics::isWide(windowSize.width());
  m_sections->setDirection(wide ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
  const int heights[3] = {200, 380, 220};
  // Side by side, the frames share one height taken from the window: 900 high gives 600, while 400
  // would give 100 and is raised to 120. Stacked, each has its own height and the page scrolls.
  for (int i = 0; i < 3; ++i)
    if (m_frames[i]) m_frames[i]->setFixedHeight(wide ? qMax(120, windowSize.height() - 300) : heights[i]);
}

QWidget* ModifySchedulePage::openSheet(QWidget* content, const QString& titleKey) {
  // The coroutine takes its values as parameters, not captures: parameters are kept in its frame,
  // while the lambda object is gone at the end of this statement, with the sheet still open. The
  // caller gets `content` back without waiting for the sheet to close.
  launch([](QPointer<ModifySchedulePage> self, QWidget* content, QString title) -> QCoro::Task<void> {
    if (!self) co_return;
    co_await ZelmoBottomSheet::show(self,
                                    {.content = content, .leftTitle = ZelmoStyle::text(title, ZelmoStyle::title)});
  }(this, content, rsys().getWord(titleKey)));
  return content;
}

QWidget* ModifySchedulePage::openTargetSheet() {
  if (!m_targets) m_targets = std::make_shared<TargetList>();
  // The callbacks share ownership of the list, so they stay valid however long the sheet keeps
  // them. Names are read row by row on demand, not for every target on opening.
  std::shared_ptr<const TargetList> targets = m_targets;
  CheckRowSource rows{.count = int(targets->ids.size()),
                      .key = [targets](int row) { return targets->ids.value(row); },
                      .read = [targets](int row) { return targets->read(row); },
                      .rowOf = [targets](const QString& id) { return targets->rowOf(id); }};
  auto* list = new MultiSelection(targetSelection, std::move(rows), {.isKeyword = false});
  list->setObjectName(QStringLiteral("targetChoices"));
  return openSheet(list, QStringLiteral("sel_target"));
}

QWidget* ModifySchedulePage::openCalendarSheet() {
  auto* list = new MultiSelection(calendarSelection, calendarChoices, {.isKeyword = false});
  list->setObjectName(QStringLiteral("calendarChoices"));
  return openSheet(list, QStringLiteral("sel_calendar"));
}

QCoro::Task<void> ModifySchedulePage::save() {
  if (isSending()) co_return;  // a request of this page is still out
  // Name, targets and action are copied before the first question, so what is sent is exactly what
  // was checked and confirmed. The name is trimmed only for this test and sent as typed.
  const QString name = programName.value();
  if (name.trimmed().isEmpty()) {
    co_await alive(ZelmoDialog::error(this, QStringLiteral("no_name")));
    co_return;
  }
  const QStringList ids = targets();
  if (ids.isEmpty()) {
    co_await alive(ZelmoDialog::error(this, QStringLiteral("no_target")));
    co_return;
  }
  const bj::object action = runRules().build();
  // An empty action would make a program that never does anything, so it is turned away before the
  // confirmation.
  if (action.empty()) {
    co_await alive(ZelmoDialog::error(this, QStringLiteral("no_action")));
    co_return;
  }
  // Closing the question without an answer counts as no.
  if (co_await alive(ZelmoDialog::confirm(this, QStringLiteral("conf_save"))) != true) co_return;
  const QString id = m_id;
  EditSteps steps = schedules::listSteps(
      {
          .send = [id, name, ids, action]() -> QCoro::Task<Sent> {
            std::shared_ptr<ZelmoController> held = rsys().currentShared();
            if (!held) co_return Sent::notSent(QString::fromLatin1(not_sent::kOffline));
            ZelmoController& c = *held;
            if (id.isEmpty()) {
              // The id in the answer is dropped here; where the page needs it, `readStored()`
              // finds the program in the document.
              co_return (co_await c.programs().addScheduleProgram({name, ids, action})).then([](QString) {
                return Done{};
              });
            }
            // The list's switch may have changed "exec" since this page read it: send what the
            // controller keeps now, or nothing when the program cannot be read. An "exec" that is
            // missing or not a boolean is off, as the list shows it. Nothing of the save went out
            // when that read failed, whatever its own outcome.
            Outcome<bj::object> now = co_await c.programs().getScheduleSettings();
            if (!now) co_return now.isNotSent() ? Sent(now) : Sent::notSent(QString::fromLatin1(not_sent::kUnreadable));
            const bj::object* programs = json::getObject(*now, "program");
            const bj::object* stored = programs ? json::getObject(*programs, json::toStd(id)) : nullptr;
            // A program deleted elsewhere since the page read it is not modified; the save ends as
            // not sent.
            if (!stored) co_return Sent::notSent(QString::fromLatin1(not_sent::kUnreadable));
            const bool exec = json::getBool(*stored, "exec").value_or(false);
            co_return co_await c.programs().modifyScheduleProgram(id, exec, {name, ids, action});
          },
      },
      m_listRefresh);
  // Saved, the keyboard goes on to the program's row in the list read again.
  steps.reread = [list = QPointer<ScheduleSettingsPage>(ScheduleSettingsPage::beside(this)), id, name,
                  bump = steps.reread] {
    if (list) list->focusSaved(id, name);
    bump();
  };
  co_await alive(editFlow(std::move(steps)));
}

NameCheck ModifySchedulePage::names() const {
  // Both functions look the values up when called, so they see the name as typed by then and the
  // document last read. Once the page is gone they give empty values.
  QPointer<const ModifySchedulePage> self = this;
  return NameCheck([self] { return self ? self->programName.value() : QString(); },
                   [self] {
                     return self ? schedules::otherNames(json::getObject(self->m_settings, "program"), self->m_id)
                                 : QStringList();
                   });
}

QCoro::Task<StoredRead> ModifySchedulePage::readStored() {
  Outcome<bj::object> read = co_await alive(schedules::readDocument());
  // No value means the stored state could not be read; an empty list further down means it was
  // read and there is nothing to report.
  if (!read || read->empty()) co_return std::nullopt;
  const QStringList ids = targets();
  // A new program that the controller made is found by its name and targets: the editor
  // edits it from now on, so that a second save changes it rather than making it again.
  if (!isEditMode()) {
    if (const bj::object* programs = json::getObject(*read, "program"))
      for (const auto& [pid, p] : *programs) {
        const bj::object* rec = p.if_object();
        const bj::array* t = rec ? json::getArray(*rec, "target") : nullptr;
        // The lists must agree in order as well, which holds for a program this page sent, since
        // `save()` takes its ids from `targets()` too. The first match is taken.
        if (rec && json::stringOr(*rec, "name") == programName.value() && t && json::toStringList(*t) == ids) {
          m_id = json::toQ(pid);
          setTitle(QStringLiteral("edit_sched"));
          break;
        }
      }
  }
  // The previous document is kept for the comparison: `known` points into it and `held` into the
  // new one, so both are looked up only after the exchange.
  const bj::object before = std::exchange(m_settings, std::move(read).value());
  if (m_listRefresh) m_listRefresh->bump();
  if (!isEditMode()) co_return QList<HeldDifference>{};
  const bj::object* knownPrograms = json::getObject(before, "program");
  const bj::object* known = knownPrograms ? json::getObject(*knownPrograms, json::toStd(m_id)) : nullptr;
  const bj::object* programs = json::getObject(m_settings, "program");
  const bj::object* held = programs ? json::getObject(*programs, json::toStd(m_id)) : nullptr;
  // The program is gone from the controller: reported as one difference, an empty stored name
  // against the one entered.
  if (!held) co_return QList<HeldDifference>{{QStringLiteral("name"), QString(), programName.value()}};
  // Built with the same calls as the save, so the comparison is against what would be sent. "exec"
  // is left out, as this page does not edit it.
  const bj::object entered{{"name", json::fromQ(programName.value())},
                           {"target", json::fromStringList(ids)},
                           {"action", runRules().build()}};
  co_return jsonDifferences(
      *held, entered, known ? *known : bj::object(),
      {{"name", QStringLiteral("name")}, {"target", QStringLiteral("target")}, {"action", QStringLiteral("action")}});
}

QCoro::Task<void> ModifySchedulePage::remove() {
  if (isSending()) co_return;  // a request of this page is still out
  if (!isEditMode()) co_return;
  const bj::object* programs = json::getObject(m_settings, "program");
  const bj::object* stored = programs ? json::getObject(*programs, json::toStd(m_id)) : nullptr;
  // Asks with the stored name, because the field may hold a new name not yet saved; the field's
  // text serves only when no record is found.
  if (co_await alive(ZelmoDialog::confirmDelete(this, QStringLiteral("conf_del_schedule"),
                                                stored ? json::stringOr(*stored, "name") : programName.value())) !=
      true)
    co_return;
  const QString id = m_id;
  co_await alive(editFlow(schedules::listSteps(
      {
          .send = [id]() -> QCoro::Task<Sent> {
            std::shared_ptr<ZelmoController> c = rsys().currentShared();
            if (!c) co_return Sent::notSent(QString::fromLatin1(not_sent::kOffline));
            co_return co_await c->programs().deleteScheduleProgram(id);
          },
          .refused = QStringLiteral("del_fail"),
          .removes = true,
      },
      m_listRefresh)));
}

}  // namespace zelmo
