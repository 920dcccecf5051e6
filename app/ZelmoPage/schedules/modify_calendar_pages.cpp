/*
 * Edits the calendars of the schedule document. The list page offers them in a menu and shows the
 * editor of the chosen one in a slot, which it replaces only through a step that can be declined,
 * so edits not saved can hold the change back. The editor loads the document, keeps name and rules
 * in two holders, lets the rule sheet work on a copy, and sends the result when saved. Bumping
 * `refreshProvider` reads the menu again. The selection, `m_shownId` and `isAddingCalendar` have
 * to change together with the editor in the slot.
 */
#include "ZelmoPage/schedules/modify_calendar_pages.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>

#include "ZelmoLib/api/command_args.h"
#include "ZelmoLib/commands/program_commands.h"
#include "ZelmoLib/connection/zelmo_controller.h"
#include "ZelmoPage/global_access.h"
#include "ZelmoLib/json_util.h"
#include "ZelmoPage/schedules/schedule_settings_page.h"
#include "ZelmoPage/schedules/schedule_support.h"
#include "ZelmoWidget/kit/buttons.h"
#include "ZelmoWidget/kit/editor_slot.h"
#include "ZelmoWidget/kit/kit_accessible.h"
#include "ZelmoWidget/kit/list_rows.h"
#include "ZelmoWidget/kit/panels.h"
#include "ZelmoWidget/kit/popup_menu.h"
#include "ZelmoWidget/kit/text_input.h"
#include "ZelmoWidget/kit/zelmo_bottom_sheet.h"
#include "ZelmoWidget/kit/zelmo_dialog.h"
#include "ZelmoWidget/kit/zelmo_style.h"
#include "ZelmoWidget/schedules/calendar.h"
#include "ZelmoWidget/scenes/program_list.h"

namespace zelmo {

namespace bj = boost::json;

namespace {

using schedules::divider;

// A missing key gives an empty object, so a record without rules and one with empty rules compare
// as equal.
bj::object objectOr(const bj::object& o, std::string_view key) {
  const auto* v = json::getObject(o, key);
  return v ? *v : bj::object{};
}

// A rule entry's text: a whole number as digits, anything else as its JSON text.
QString entryText(const bj::value& v) {
  // The number 12 gives 12, and a string comes out without the quotes its JSON text would have.
  if (const auto n = json::asInt(v)) return QString::number(*n);
  if (const auto s = json::asString(v)) return *s;
  return json::writeQ(v);
}

// Decides how `ruleLines` writes a date: day 12 of month 5 is 5/12 for the languages listed and
// 12/5 for others, including when no language is set.
bool monthFirst() {
  static const QStringList first = {"JP", "CH", "TW", "HK"};
  return first.contains(displayLocale().language.value_or(QStringLiteral("EN")));
}

const QString kLine = QStringLiteral("     - ");

}  // namespace

// ---- editor --------------------------------------------------------------------------------

ModifyCalendarPage::ModifyCalendarPage(RefreshHolder* listRefreshHolder, QString id, QWidget* parent)
    : EditorPage(parent), calendarId(std::move(id)), m_listRefresh(listRefreshHolder) {
  setObjectName(QStringLiteral("calendarEditor"));
  // The three word tables are keyed by the text the rules use for months, weeks and weekdays, so
  // that `ruleLines` can look a key up as it stands.
  for (int m = 1; m <= 12; ++m)
    m_monthWords.insert(QString::number(m), rsys().getWord(QStringLiteral("month%1").arg(m)));
  for (int w = 1; w <= 4; ++w) m_weekWords.insert(QString::number(w), rsys().getWord(QStringLiteral("week%1").arg(w)));
  // The rules name the last week "last", not by a number; its word is stored under "week6".
  m_weekWords.insert(QStringLiteral("last"), rsys().getWord(QStringLiteral("week6")));
  static const char* const days[] = {"sunday", "monday", "tuesday", "wednesday", "thursday", "friday", "saturday"};
  // Weekdays count from 0 for Sunday to 6 for Saturday.
  for (int d = 0; d < 7; ++d) m_weekdayWords.insert(QString::number(d), rsys().getWord(QString::fromLatin1(days[d])));
}

// The region shows the load state until the document is there, and then the content. The fields
// start from the holders, so content that is made again shows what was entered, not what was
// stored.
QWidget* ModifyCalendarPage::build() {
  ZelmoPage::build();
  auto* area = region([this](KeyedRegion& r) {
    const auto state = CalendarLoad(r.watch(load));
    if (state != CalendarLoad::Done) {
      ProgramList::loadStateChild(r, state == CalendarLoad::Running, [this] { launch(loadDocument()); });
      return;
    }
    r.child(QStringLiteral("content"), [this] { return content(); });
  });
  launch(loadDocument());
  return area;
}

QCoro::Task<void> ModifyCalendarPage::loadDocument() {
  load.set(int(CalendarLoad::Running));
  Outcome<bj::object> got = co_await alive(schedules::readDocument());
  if (!got) {
    load.set(int(CalendarLoad::Failed));
    co_return;
  }
  const bj::object document = std::move(got).value();
  // Kept beyond the load: `names` takes the other calendars from it, and `readStored` uses it as
  // the state known before its own read.
  m_document = document;
  // Only the first successful load fills the holders. A later one renews `m_document` but leaves
  // the user's entries alone.
  if (!isLoaded) {
    const bj::object* calendars = json::getObject(document, "calendar");
    // An empty id means a new calendar: no record is looked up, and name and rules start empty.
    const bj::object* record =
        calendars && !calendarId.isEmpty() ? json::getObject(*calendars, json::toStd(calendarId)) : nullptr;
    calendarHolder.set(record ? *record : bj::object{});
    nameHolder.set(record ? json::stringOr(*record, "name") : QString());
    isLoaded = true;
    // The state that `hasUnsavedChanges` compares with, as name, dates and weekdays in that order.
    // Each place that builds such an array has to keep the order.
    m_opened = bj::array{json::fromQ(nameHolder.value()), objectOr(calendarHolder.value(), "date"),
                         objectOr(calendarHolder.value(), "dow")};
  }
  load.set(int(CalendarLoad::Done));
}

QWidget* ModifyCalendarPage::content() {
  auto* box = new QWidget;
  auto* col = new QVBoxLayout(box);
  col->setContentsMargins(ZelmoMetrics::pagePadding);
  col->setSpacing(ZelmoMetrics::gapMedium);
  auto* name = new ZelmoTextInput(nameHolder.value(), &nameHolder,
                                  {.counter = true, .hintText = QStringLiteral("cal_name"), .length = 30});
  name->setObjectName(QStringLiteral("calendarName"));
  col->addWidget(name);

  auto* scroll = verticalScrollArea(QStringLiteral("ruleScroll"));
  auto* inner = new QWidget;
  inner->setAutoFillBackground(false);
  auto* innerCol = new QVBoxLayout(inner);
  innerCol->setContentsMargins(0, 0, 0, 0);
  auto* edit = new StdIconButton(
      QStringLiteral("assets/icons/edit.svg"), [this] { openRuleSheet(); }, 24, ZelmoColors::active);
  edit->setObjectName(QStringLiteral("editRules"));
  edit->setAccessibleName(rsys().getWord(QStringLiteral("edit_calendar")));
  innerCol->addWidget(
      new LabeledWidget(QStringLiteral("sp_cal"), {.child = edit, .padding = ZelmoMetrics::panePadding}));
  auto* rules = new KeyedRegion([this](KeyedRegion& r) {
    // The holder's record also carries a name, but only the two rule maps go into `source`. As its
    // JSON text is the key, a record that differs in its name alone leaves the key as it was.
    const bj::object& record = r.watch(calendarHolder);
    bj::object source;
    if (!record.empty())
      for (const char* k : {"date", "dow"})
        if (const bj::value* v = record.if_contains(k)) source[k] = *v;
    r.child(json::writeQ(source), [&] {
      // Without rules there are no tiles, and an empty widget stands in for them.
      QWidget* tiles = getCalendarTiles(source);
      return tiles ? tiles : new QWidget;
    });
  });
  rules->setObjectName(QStringLiteral("ruleList"));
  innerCol->addWidget(rules);
  innerCol->addStretch(1);
  scroll->setWidget(inner);
  col->addWidget(scroll, 1);
  col->addWidget(divider());
  auto* save = new ZelmoButton(QStringLiteral("save"), {.callback = [this] { launch(this->save()); },
                                                        .color = ZelmoColors::active,
                                                        .width = 240,
                                                        .height = ZelmoMetrics::largeButtonHeight,
                                                        .labelStyle = ZelmoStyle::buttonLabel});
  save->setObjectName(QStringLiteral("saveCalendar"));
  col->addWidget(save, 0, Qt::AlignHCenter);
  return box;
}

// Turns the rules into lines of text. Dates are stored as month to list of days, weekday rules as
// month to week to list of weekdays. So {"5":[3]} under "date" gives 3/5 or 5/3, and
// {"1":{"2":[1]}} under "dow" gives the words for January, the second week and Monday. Parts of
// another shape are passed over.
QStringList ModifyCalendarPage::ruleLines(const bj::object& rules) const {
  QStringList byDate;
  for (const auto& [monthKey, days] : objectOr(rules, "date")) {
    const auto* list = days.if_array();
    if (!list) continue;
    const QString month = json::toQ(monthKey);
    for (const auto& day : *list) {
      const QString d = entryText(day);
      byDate.append(kLine + (monthFirst() ? month + QLatin1Char('/') + d : d + QLatin1Char('/') + month));
    }
  }
  QStringList byWeekday;
  for (const auto& [monthKey, weeks] : objectOr(rules, "dow")) {
    const auto* byWeek = weeks.if_object();
    if (!byWeek) continue;
    const QString month = json::toQ(monthKey);
    for (const auto& [weekKey, weekdays] : *byWeek) {
      const auto* list = weekdays.if_array();
      if (!list) continue;
      const QString week = json::toQ(weekKey);
      for (const auto& weekday : *list) {
        const QString n = entryText(weekday);
        // A key without a word shows as itself.
        byWeekday.append(kLine + m_monthWords.value(month, month) + QLatin1Char(' ') + m_weekWords.value(week, week) +
                         QLatin1Char(' ') + m_weekdayWords.value(n, n));
      }
    }
  }
  QStringList lines;
  // A heading is added only above lines of its kind. The brackets mark it as a word to translate,
  // which `getCalendarTiles` relies on.
  if (!byDate.isEmpty()) lines << QStringLiteral("[specified_by_date]") << byDate;
  if (!byWeekday.isEmpty()) lines << QStringLiteral("[specified_by_day_of_week]") << byWeekday;
  return lines;
}

QWidget* ModifyCalendarPage::getCalendarTiles(const bj::object& rules) const {
  const QStringList lines = ruleLines(rules);
  if (lines.isEmpty()) return nullptr;
  QList<QWidget*> rows;
  for (const QString& line : lines) {
    QLabel* label;
    // Rule lines start with the spaces of `kLine`, so text that came from the controller cannot be
    // taken for a heading.
    if (line.startsWith(QLatin1Char('['))) {
      // Cuts off the two brackets: "[specified_by_date]" has 19 characters and leaves the 17 of
      // the word's key.
      label = ZelmoStyle::text(rsys().getWord(line.mid(1, line.size() - 2)), ZelmoStyle::titleS);
      label->setContentsMargins(0, 6, 0, 2);
    } else {
      label = ZelmoStyle::text(line, ZelmoStyle::std);
    }
    label->setObjectName(QStringLiteral("ruleLine"));
    label->setTextInteractionFlags(Qt::NoTextInteraction);
    rows.append(label);
  }
  auto* frame = new Frame(rows, {.margin = QMargins(0, 6, 0, 6), .padding = QMargins(12, 8, 12, 12)});
  frame->setObjectName(QStringLiteral("ruleFrame"));
  return frame;
}

// Builds the record from what the sheet left in `source`. A "cdate" or "cdow" that is there
// replaces the old rules even when it is empty, which is how the last rule goes away; one that is
// missing keeps the record's rules.
bj::object ModifyCalendarPage::recordAfterSheet(const bj::object& record, const bj::object& source,
                                                const QString& name) {
  const bj::object* cdate = json::getObject(source, "cdate");
  const bj::object* cdow = json::getObject(source, "cdow");
  bj::object date = cdate ? *cdate : objectOr(record, "date");
  bj::object dow;
  // Months without a week are dropped: {"1":{},"2":{"1":[0]}} keeps only month 2. Otherwise a
  // calendar with no weekday rule left would not count as empty below.
  for (const auto& [month, weeks] : cdow ? *cdow : objectOr(record, "dow"))
    if (const auto* w = weeks.if_object(); w && !w->empty()) dow[month] = *w;
  // A calendar left with weekday rules only keeps them.
  if (date.empty() && dow.empty()) return {};
  return bj::object{{"name", json::fromQ(name)}, {"date", std::move(date)}, {"dow", std::move(dow)}};
}

Calendar* ModifyCalendarPage::openRuleSheet() {
  const bj::object& record = calendarHolder.value();
  // The sheet gets a map of its own, so the holder, and with it the rule list, stays as it is
  // while the sheet is open.
  auto source = std::make_shared<bj::object>();
  if (!record.empty())
    for (const char* k : {"date", "dow"})
      if (const bj::value* v = record.if_contains(k)) (*source)[k] = *v;
  auto* calendar = new Calendar(*source);
  // The map lives as long as the control that edits it.
  connect(calendar, &QObject::destroyed, [source] {});
  // Page, control and map are passed as parameters because a coroutine copies those into its
  // frame. Captures would belong to the temporary lambda, which is gone once the first wait
  // returns control.
  launch([](QPointer<ModifyCalendarPage> self, Calendar* calendar,
            std::shared_ptr<bj::object> source) -> QCoro::Task<void> {
    if (!self) co_return;
    co_await ZelmoBottomSheet::show(
        self, {.content = calendar,
               .middleTitle = ZelmoStyle::text(rsys().getWord(QStringLiteral("edit_calendar")), ZelmoStyle::title)});
    // The page may have been closed while the sheet was open. If it is still there, the edited
    // rules are taken over however the sheet was closed, as the result of `show` is not looked at.
    if (!self) co_return;
    self->calendarHolder.set(recordAfterSheet(self->calendarHolder.value(), *source, self->nameHolder.value()));
  }(this, calendar, source));
  return calendar;
}

// Before the first load there is nothing to compare with, so nothing counts as changed. The order
// of keys within the rule maps does not matter to the comparison, but the order of days in a list
// does.
bool ModifyCalendarPage::hasUnsavedChanges() const {
  if (!m_opened) return false;
  const bj::array now{json::fromQ(nameHolder.value()), objectOr(calendarHolder.value(), "date"),
                      objectOr(calendarHolder.value(), "dow")};
  return now != *m_opened;
}

// Null while the slot holds no calendar editor, so callers have to check.
ModifyCalendarPage* ModifyScheduleCalendarPage2::editor() const {
  return qobject_cast<ModifyCalendarPage*>(m_slot->editor());
}

bool ModifyScheduleCalendarPage2::hasUnsavedChanges() const {
  const ModifyCalendarPage* shown = editor();
  return shown && shown->hasUnsavedChanges();
}

QCoro::Task<void> ModifyCalendarPage::save() {
  if (co_await alive(ZelmoDialog::confirm(this, QStringLiteral("conf_save"))) != true)
    co_return;  // declined: nothing changes
  // Name and rules are copied once the question is answered, and the steps below work on these
  // copies: typing during the send does not change what is sent.
  const QString name = nameHolder.value();
  const bj::object record = calendarHolder.value();
  const bj::object date = objectOr(record, "date");
  const bj::object dow = objectOr(record, "dow");
  // One not made leaves the page with the user's edits for another try.
  EditSteps steps = schedules::listSteps(
      {
          .validate = [name, none = date.empty() && dow.empty()]() -> QCoro::Task<QString> {
            // The name is trimmed for this check only. One made of spaces is refused, but a name
            // with spaces around it is sent as typed.
            if (name.trimmed().isEmpty()) co_return QStringLiteral("no_name");
            co_return none ? QStringLiteral("no_date") : QString();
          },
          .send = [id = calendarId, name, date, dow]() -> QCoro::Task<Sent> {
            // The controller is looked up when the command goes out, not when the steps are put
            // together, since the connection may have ended in between.
            std::shared_ptr<ZelmoController> c = rsys().currentShared();
            if (!c) co_return Sent::notSent(QString::fromLatin1(not_sent::kOffline));
            if (!id.isEmpty()) co_return co_await c->programs().modifyCalendar(id, {name, date, dow});
            // The id of the new calendar is dropped here, leaving a plain success. When the editor
            // does need the id, `readStored` finds it.
            co_return (co_await c->programs().addCalendar({name, date, dow})).then([](QString) { return Done{}; });
          },
      },
      m_listRefresh);
  // Saved, the calendars close and the keyboard goes on to their entry in the schedule list.
  // The program list reads again too: it names the calendars each program runs on.
  steps.reread = [list = QPointer<ScheduleSettingsPage>(ScheduleSettingsPage::beside(this)), bump = steps.reread,
                  programs = ScheduleSettingsPage::rereadBeside(this)] {
    // This is the step `listSteps` had set, captured before the assignment replaced it. Without
    // this call the step would be lost.
    bump();
    programs();
    // Comes last, after both rereads were started. The list is held weakly and may be gone by now.
    if (list) moveFocus(list->findChild<QWidget*>(QStringLiteral("cal_set")));
  };
  co_await alive(editFlow(std::move(steps)));
}

// Both parts are read when the check runs, not now, so it sees the name as typed by then and the
// document of the latest read. The calendar's own id goes along with the names.
NameCheck ModifyCalendarPage::names() const {
  QPointer<const ModifyCalendarPage> self = this;
  return NameCheck([self] { return self ? self->nameHolder.value() : QString(); },
                   [self] {
                     return self
                                ? schedules::otherNames(json::getObject(self->m_document, "calendar"), self->calendarId)
                                : QStringList();
                   });
}

// Reads the document again and reports where the controller's calendar differs from the entries.
// No value means it could not be read, which an empty document counts as too; an empty list means
// there is no difference to report.
QCoro::Task<StoredRead> ModifyCalendarPage::readStored() {
  Outcome<bj::object> read = co_await alive(schedules::readDocument());
  if (!read || read->empty()) co_return std::nullopt;
  // A new calendar that the controller made is found by its name and days: the editor edits
  // it from now on, so that a second save changes it rather than making it again.
  if (calendarId.isEmpty()) {
    const bj::object record = calendarHolder.value();
    if (const bj::object* calendars = json::getObject(*read, "calendar"))
      for (const auto& [cid, cal] : *calendars) {
        const bj::object* rec = cal.if_object();
        // Name, dates and weekdays all have to match, since the name alone could belong to a
        // calendar made elsewhere. The first match is taken.
        if (rec && json::stringOr(*rec, "name") == nameHolder.value() &&
            objectOr(*rec, "date") == objectOr(record, "date") && objectOr(*rec, "dow") == objectOr(record, "dow")) {
          calendarId = json::toQ(cid);
          // Stored as entered: nothing of it is left unsaved.
          m_opened = bj::array{json::fromQ(nameHolder.value()), objectOr(record, "date"), objectOr(record, "dow")};
          Q_EMIT foundStored(calendarId);
          break;
        }
      }
  }
  // The old document is handed over as the new one moves in. What was known before has to come
  // from the old copy; taken from the new one, it would equal what is stored.
  const bj::object before = std::exchange(m_document, std::move(read).value());
  // Still without an id, the new calendar was not found, and there is no stored record to compare
  // with.
  if (calendarId.isEmpty()) co_return QList<HeldDifference>{};
  const bj::object* knownCalendars = json::getObject(before, "calendar");
  const bj::object* knownRecord = knownCalendars ? json::getObject(*knownCalendars, json::toStd(calendarId)) : nullptr;
  bj::object known;
  // `known` stays empty when the old document lacks the calendar, as for one that was only just
  // found.
  if (knownRecord)
    known = {{"name", json::fromQ(json::stringOr(*knownRecord, "name"))},
             {"date", objectOr(*knownRecord, "date")},
             {"dow", objectOr(*knownRecord, "dow")}};
  const bj::object* calendars = json::getObject(m_document, "calendar");
  const bj::object* held = calendars ? json::getObject(*calendars, json::toStd(calendarId)) : nullptr;
  // The calendar is gone from the controller. That is reported as a single difference: no name
  // stored against the name entered.
  if (!held) co_return QList<HeldDifference>{{QStringLiteral("name"), QString(), nameHolder.value()}};
  const bj::object record = calendarHolder.value();
  // Entered, stored and known records are brought to the same three keys, with missing rules as
  // empty maps, so that a mere gap in a record does not show up as a difference.
  const bj::object entered{
      {"name", json::fromQ(nameHolder.value())}, {"date", objectOr(record, "date")}, {"dow", objectOr(record, "dow")}};
  const bj::object stored{{"name", json::fromQ(json::stringOr(*held, "name"))},
                          {"date", objectOr(*held, "date")},
                          {"dow", objectOr(*held, "dow")}};
  co_return jsonDifferences(
      stored, entered, known,
      {{"name", QStringLiteral("name")}, {"date", QStringLiteral("date")}, {"dow", QStringLiteral("dow")}});
}

// ---- list page -----------------------------------------------------------------------------

ModifyScheduleCalendarPage2::ModifyScheduleCalendarPage2(QWidget* parent) : UnnamedEditorPage(parent) {
  title = QStringLiteral("cal_set");
  setObjectName(QStringLiteral("calendarList"));
  // A bump from an editor, or from this page, reads the menu's calendars again.
  connect(&refreshProvider, &ObservableBase::changed, this, [this] { launch(reload()); });
  m_slot = new EditorSlot(this);
  connect(&selectedCalendarId, &ObservableBase::changed, this, [this] {
    // `showChoice` sets the selection as well, to match an editor that is already in the slot.
    // Without this test that would replace the editor again.
    if (m_choosing) return;
    const QString id = selectedCalendarId.value();
    // Picked from the menu: the calendar shown so far goes only once its edits may.
    m_slot->replace([this, id] { return makeEditor(id); },
                    [this, id] {
                      // Runs once the new editor may be shown. Until then `m_shownId` names the
                      // old calendar, so the last callback can put the menu back: with 3 shown and
                      // 5 picked but declined, it shows 3 again.
                      m_shownId = id;
                      isAddingCalendar.set(false);
                      refreshPage();
                    },
                    [this] { showChoice(m_shownId); });
  });
}

QWidget* ModifyScheduleCalendarPage2::build() {
  ZelmoPage::build();
  setBackButton();
  auto* page = new QWidget;
  auto* col = new QVBoxLayout(page);
  col->setContentsMargins(0, 0, 0, 0);
  col->setSpacing(0);
  appBar = createAppBar(titleLabel(), {.leading = leading});
  col->addWidget(appBar);
  auto* head = region([this](KeyedRegion& r) { header(r); });
  head->setObjectName(QStringLiteral("calendarHeader"));
  col->addWidget(head);
  m_slot->setObjectName(QStringLiteral("editorHost"));
  col->addWidget(m_slot, 1);
  auto* del = new ZelmoButton(QStringLiteral("delete"), {.callback = [this] { launch(deleteCalendar()); },
                                                         .color = ZelmoColors::alert,
                                                         .width = 240,
                                                         .height = ZelmoMetrics::largeButtonHeight,
                                                         .labelStyle = ZelmoStyle::buttonLabel});
  del->setObjectName(QStringLiteral("deleteCalendar"));
  col->addWidget(del, 0, Qt::AlignHCenter);
  // A new calendar has an empty selection, so there is no delete button while one is being added.
  bind(selectedCalendarId, del, [del](const QString& id) { del->setVisible(!id.isEmpty()); });
  launch(reload());
  return page;
}

QWidget* ModifyScheduleCalendarPage2::header(KeyedRegion& r) {
  const auto state = CalendarLoad(r.watch(load));
  // `calendarItems` is a plain object that announces nothing, so this counter is watched in its
  // place.
  r.watch(m_itemsVersion);
  // While a calendar is added the whole header is gone, menu and add button included, whatever the
  // load state is.
  if (r.watch(isAddingCalendar)) return nullptr;
  if (state != CalendarLoad::Done) {
    ProgramList::loadStateChild(r, state == CalendarLoad::Running, [this] { launch(reload()); });
    return nullptr;
  }
  // The key holds the ids and names, so a renamed, added or deleted calendar gives a new menu,
  // while a read that brings the same list keeps the key.
  r.child(QStringLiteral("menu\n") + json::writeQ(calendarItems), [this] {
    auto* box = new QWidget;
    auto* col = new QVBoxLayout(box);
    col->setContentsMargins(8, 8, 8, 0);
    auto* row = new QHBoxLayout;
    // Calendar names are the controller's and show as they are.
    auto* menu = new ZelmoPopupMenu(
        selectedCalendarId, selectedCalendarId.value(), ZelmoPopupMenu::entriesOf(calendarItems),
        {.hintText = rsys().getWord(QStringLiteral("sel_calendar")), .isKeyword = false, .width = 250});
    menu->setObjectName(QStringLiteral("calendarMenu"));
    m_menu = menu;
    nameByLabel(menu, rsys().getWord(QStringLiteral("sel_calendar")));
    auto* add = new StdIconButton(
        QStringLiteral("assets/icons/add.svg"), [this] { addCalendar(); }, 28, ZelmoColors::active);
    add->setObjectName(QStringLiteral("addCalendar"));
    row->addWidget(menu);
    row->addStretch(1);
    row->addWidget(add);
    col->addLayout(row);
    col->addWidget(divider());
    return box;
  });
  return nullptr;
}

QCoro::Task<void> ModifyScheduleCalendarPage2::reload() {
  const LatestTask::Turn turn = m_loads.next();
  // The first load shows the spinner; later ones keep the menu until the new list is in.
  if (!std::exchange(m_loadedOnce, true)) load.set(int(CalendarLoad::Running));
  Outcome<bj::object> got = co_await turn(schedules::readDocument());
  if (!got) {
    load.set(int(CalendarLoad::Failed));
    co_return;
  }
  const bj::object document = std::move(got).value();
  // The old items go only after a successful read; a failed one has already returned above.
  calendarItems.clear();
  if (const bj::object* calendars = json::getObject(document, "calendar"))
    for (const auto& [id, record] : *calendars) {
      const auto* o = record.if_object();
      // A record that is not an object keeps its place in the menu, with an empty label.
      calendarItems[id] = bj::object{{"label", json::fromQ(o ? json::stringOr(*o, "name") : QString())}};
    }
  // Raised after the items are complete. On a later read `load` is already Done, so setting it
  // again tells of no change, and this counter does.
  m_itemsVersion.set(m_itemsVersion.value() + 1);
  load.set(int(CalendarLoad::Done));
}

// Used by the delete on this page. The page has no entries of its own to compare, so a successful
// reload gives an empty list and a failed one gives no value.
QCoro::Task<StoredRead> ModifyScheduleCalendarPage2::readStored() {
  co_await alive(LatestTask::settled(reload()));
  if (load.value() != int(CalendarLoad::Done)) co_return std::nullopt;
  co_return QList<HeldDifference>{};
}

// The editor gets `refreshProvider`, so a save made in it can have this menu read again.
ModifyCalendarPage* ModifyScheduleCalendarPage2::makeEditor(const QString& id) {
  auto* next = new ModifyCalendarPage(&refreshProvider, id);
  // A new calendar found stored after a save without answer is chosen as any other: the menu
  // and the delete button show it, and the editor, which edits it from now on, stays.
  connect(next, &ModifyCalendarPage::foundStored, this, [this](const QString& found) {
    // The signal comes from within the editor's `readStored`, which still has work to do. Queued,
    // the changes here wait for the event loop, and they are dropped if the page is gone by then.
    QMetaObject::invokeMethod(
        this,
        [this, found] {
          refreshProvider.bump();
          // Set directly, not through the slot: the editor shown is already the one for this
          // calendar.
          m_shownId = found;
          showChoice(found);
          isAddingCalendar.set(false);
          refreshPage();
        },
        Qt::QueuedConnection);
  });
  return next;
}

// Makes the menu show `id` without touching the slot. The guard works because the change is
// delivered within `set`; over a queued connection it would be off again before the handler ran.
// The menu is told separately, and may not exist while the header is hidden.
void ModifyScheduleCalendarPage2::showChoice(const QString& id) {
  m_choosing = true;
  selectedCalendarId.set(id);
  m_choosing = false;
  if (m_menu) m_menu->choose(id);
}

// No callback for a declined change is needed here: the selection and the flag are touched only
// after the old editor may go, so until then the page still matches it.
void ModifyScheduleCalendarPage2::addCalendar() {
  m_slot->replace([this] { return makeEditor(QString()); },
                  [this] {
                    m_shownId.clear();
                    showChoice(QString());
                    isAddingCalendar.set(true);
                    refreshPage();
                  });
}

QCoro::Task<void> ModifyScheduleCalendarPage2::deleteCalendar() {
  // Copied before the question is asked, so the calendar that was named in it is the one deleted,
  // even if the selection changes meanwhile.
  const QString id = selectedCalendarId.value();
  if (id.isEmpty()) co_return;
  // Points into `calendarItems`, which a reload clears. The label is therefore read before the
  // wait on the dialog, and `item` is not used after it.
  const bj::object* item = json::getObject(calendarItems, json::toStd(id));
  if (co_await alive(ZelmoDialog::confirmDelete(this, QStringLiteral("conf_del_calendar"),
                                                item ? json::stringOr(*item, "label") : QString())) != true)
    co_return;
  co_await alive(editFlow({
      .send = [id]() -> QCoro::Task<Sent> {
        std::shared_ptr<ZelmoController> c = rsys().currentShared();
        if (!c) co_return Sent::notSent(QString::fromLatin1(not_sent::kOffline));
        co_return co_await c->programs().deleteCalendar(id);
      },
      .reread = ScheduleSettingsPage::rereadBeside(this),
      .after =
          [](const Sent& outcome) {
            // The page closes only when the delete succeeded; otherwise it stays open with the
            // calendar still chosen.
            if (outcome) rsys().popPage();
          },
      .refused = QStringLiteral("del_fail"),
      .removes = true,
  }));
}

}  // namespace zelmo
