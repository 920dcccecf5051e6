/*
 * Shows the interlock programs of the current controller and edits one of them. The list page
 * reads the programs and, before it opens an editor, the schedule programs that an action may aim
 * at. The editor copies the stored record into observables and into two JSON containers,
 * `conditions` and `actions`; the tiles are drawn from these, and removing one changes them. A
 * bump of `pageRefresh` follows such a change: it brings the "n of the conditions" number back
 * into range and has the columns compare what they list. Drawing is not purely reading, as the
 * action column also drops entries from `actions`. Saving turns the fields back into the
 * controller's form and sends them as a change or as a new program.
 */
#include "ZelmoPage/interlock/interlock_page.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QTimer>
#include <QVBoxLayout>

#include "ZelmoLib/commands/program_commands.h"
#include "ZelmoLib/api/model_reads.h"
#include "ZelmoLib/connection/zelmo_controller.h"
#include "ZelmoPage/global_access.h"
#include "ZelmoPage/interlock/interlock_page_parts.h"
#include "ZelmoLib/json_util.h"
#include "ZelmoLib/logging.h"
#include "ZelmoPage/interlock/modify_interlock_action_page.h"
#include "ZelmoPage/interlock/modify_interlock_condition_page.h"
#include "ZelmoWidget/interlock/interlock_text.h"
#include "ZelmoWidget/interlock/interlock_tile.h"
#include "ZelmoWidget/kit/kit_accessible.h"
#include "ZelmoWidget/kit/buttons.h"
#include "ZelmoWidget/kit/drum_fields.h"
#include "ZelmoWidget/kit/panels.h"
#include "ZelmoWidget/kit/tab_selection.h"
#include "ZelmoWidget/kit/text_input.h"
#include "ZelmoWidget/kit/zelmo_bottom_sheet.h"
#include "ZelmoWidget/kit/zelmo_dialog.h"
#include "ZelmoWidget/kit/zelmo_icons.h"
#include "ZelmoWidget/kit/zelmo_style.h"
#include "ZelmoWidget/scenes/action_state.h"

namespace zelmo {

namespace bj = boost::json;

namespace {

using interlock_pages::kQuestion;

using interlock_pages::word;

// Reads a stored field whatever its JSON type, so that a record with an unexpected type still
// fills the editor. A missing field gives an empty string, a string comes back as it is, true
// gives "true", and what is left goes through InterlockText::stored.
QString asText(const bj::value* v) {
  if (!v) return {};
  if (auto s = json::asString(*v)) return *s;
  if (v->is_bool()) return v->as_bool() ? QStringLiteral("true") : QStringLiteral("false");
  return InterlockText::stored(*v);
}

// A row: the word `key` in the title style and a "+" button, read as the word `addKey`
// ("Add condition"): the two columns' buttons are told apart.
QWidget* headRow(const QString& key, const QString& addKey, const QString& buttonName, std::function<void()> onAdd) {
  auto* row = new QWidget;
  auto* h = new QHBoxLayout(row);
  h->setContentsMargins(4, 8, 4, 0);
  h->addWidget(ZelmoStyle::text(word(key), ZelmoStyle::title), 1);
  auto* add = new StdIconButton(QStringLiteral("assets/icons/add.svg"), std::move(onAdd), 28, ZelmoColors::active);
  add->setObjectName(buttonName);
  add->setAccessibleName(word(addKey));
  h->addWidget(add);
  return row;
}

}  // namespace

// ---- InterlockPage ----------------------------------------------------------------------------

InterlockPage::InterlockPage(QWidget* parent) : ProgramListPage(QStringLiteral("interlock"), "exec", parent) {}

// Three ways to fail are kept apart: no controller is "not sent" with the offline word, a failed
// read is passed on with its own word, and an answer without a "program" object is refused as
// "bad_reply". An empty "program" object is a valid answer: a list without programs.
QCoro::Task<Outcome<bj::object>> InterlockPage::readPrograms() {
  using R = Outcome<bj::object>;
  // The shared pointer is held across the wait, so the controller can't be destroyed while the
  // read is under way.
  std::shared_ptr<ZelmoController> c = rsys().currentShared();
  if (!c) co_return R::notSent(QString::fromLatin1(not_sent::kOffline));
  R settings = co_await c->programs().getInterlockSettings();
  if (!settings) co_return settings;
  const bj::object* list = json::getObject(*settings, "program");
  if (!list) co_return R::refused(QStringLiteral("bad_reply"));
  co_return R::answered(*list);
}

// Changes the enable flag alone, without sending the rest of the program. An open editor picks the
// new flag up in save(), which asks the list for it.
QCoro::Task<Sent> InterlockPage::sendEnable(QString id, bool on) {
  std::shared_ptr<ZelmoController> c = rsys().currentShared();
  if (!c) co_return Sent::notSent(QString::fromLatin1(not_sent::kOffline));
  co_return co_await c->programs().enableInterlockProgram(id, on);
}

// Returns at once: the editor appears later, when open() has its schedule programs.
void InterlockPage::openEditor(std::optional<QString> id) { launch(open(std::move(id))); }

// Reads first and touches the page stack last, so a failed read leaves what is shown as it was.
// Without an id the editor starts a new program.
QCoro::Task<void> InterlockPage::open(std::optional<QString> id) {
  // Stays empty offline or when the controller has no schedules. provenAbsent() then finds no
  // "program" object in it and drops no schedule target from a stored program.
  bj::object schedule;
  if (std::shared_ptr<ZelmoController> c = rsys().currentShared()) {
    Outcome<bj::object> read = co_await alive(c->programs().getScheduleSettings());
    // A controller without schedules has none to aim at. Any other unread list would show
    // every schedule target as unknown: the editor stays closed and the read is said.
    if (read) {
      schedule = std::move(read).value();
    } else if (!read.isNotSent() || read.word() != QLatin1String(not_sent::kNoFeature)) {
      qCWarning(lcUi) << "interlock editor: schedule programs not read:" << read.word();
      co_await alive(ZelmoDialog::error(this, readWordKey(read)));
      co_return;
    }
  }
  // The editor shown goes and the new one comes in one step: an edit there is asked about once.
  rsys().popPage();
  rsys().pushPage(new ModifyInterlockPage(this, std::move(schedule), std::move(id)));
}

// ---- ModifyInterlockPage ----------------------------------------------------------------------

ModifyInterlockPage::ModifyInterlockPage(ProgramListPage* list, bj::object schedule, std::optional<QString> selectedId,
                                         QWidget* parent)
    : ProgramEditor(list, std::move(selectedId), parent), m_schedule(std::move(schedule)) {
  title = QStringLiteral("interlock_summary");
  // A copy of the list at opening: the record to edit is taken from it, and programs() falls back
  // on it when `m_list` is null.
  if (m_list) m_programsAtOpen = m_list->programs;
  // Tells a list that was read and is empty from one that has not been read yet. provenAbsent()
  // needs the difference before it calls an interlock target gone.
  m_programsRead = m_list && m_list->loadedOnce();
  const bj::object* record = m_id ? json::getObject(m_programsAtOpen, json::toStd(*m_id)) : nullptr;
  // A new program, or an id the list doesn't hold, has no record, and the fields keep their
  // initial values.
  if (record) {
    m_storedName = asText(record->if_contains("name"));
    name.set(m_storedName);
    const QString cond = asText(record->if_contains("exec_condition"));
    // One stored field feeds two observables: "all" and "one" are choices of their own, and other
    // text counts as the number itself. A stored "3" gives the choice "n_valid" with n "3", while
    // "all" gives "all_valid" and leaves n alone. save() does the reverse.
    choice.set(cond == QLatin1String("all")   ? QStringLiteral("all_valid")
               : cond == QLatin1String("one") ? QStringLiteral("one_valid")
                                              : QStringLiteral("n_valid"));
    if (choice.value() == QLatin1String("n_valid")) n.set(cond);
    timer.set(asText(record->if_contains("duration")));
    if (const bj::array* c = json::getArray(*record, "condition")) conditions = *c;
    if (const bj::object* a = json::getObject(*record, "action")) actions = *a;
    // Used by save() if the program is no longer in the list by then.
    m_execAtOpen = json::isTrue(*record, "exec");
  }
  // Connected after the stored values are in: while the fields are being filled the conditions are
  // still empty, and the range rule would judge n by a count of 0. A new choice may fill or clear
  // n; a refresh, which may follow a removed condition, also lowers it.
  connect(&choice, &ObservableBase::changed, this, [this] { keepNInRange(false); });
  connect(&pageRefresh, &ObservableBase::changed, this, [this] { keepNInRange(true); });
}

// Builds a second editor from the list's present record and asks it for its entries, so both sides
// of a comparison go through the same conversions. A stored condition "2" thus becomes "n_valid"
// and "2" on both.
bj::value ModifyInterlockPage::storedEntries(const QString& id) const {
  // (an editor of the program as the list holds it, never shown)
  return ModifyInterlockPage(m_list, m_schedule, id).entries();
}

// All that the user can edit here. The enable flag is left out, so a switch turned in the list
// doesn't make this program look edited.
bj::value ModifyInterlockPage::entries() const {
  return bj::object{{"name", json::fromQ(name.value())}, {"choice", json::fromQ(choice.value())},
                    {"n", json::fromQ(n.value())},       {"timer", json::fromQ(timer.value())},
                    {"condition", conditions},           {"action", actions}};
}

// Prefers the list's live programs over the copy made at opening, and does not return null. The
// pointer leads into the list's own object, so use it at once and don't keep it across a wait.
const bj::object* ModifyInterlockPage::programs() const { return m_list ? &m_list->programs : &m_programsAtOpen; }

// Keeps n between 2 and the number of conditions. The first part follows the choice: with
// "n_valid", an empty n and three conditions n becomes "2", and with fewer than two conditions it
// is cleared, as no number fits.
void ModifyInterlockPage::keepNInRange(bool ruleB) {
  const int count = int(conditions.size());
  const bool nValid = choice.value() == QLatin1String("n_valid");
  if (nValid && n.value().isEmpty() && count >= 2)
    n.set(QStringLiteral("2"));
  else if (nValid && count < 2)
    n.set(QString());
  // The upper limit applies on a refresh, whatever the choice is. With n "3" and a condition
  // removed, leaving two, n becomes "2"; when one more goes, it is cleared.
  if (!ruleB || n.value().isEmpty()) return;
  if (count < 2)
    n.set(QString());
  else if (count < n.value().toInt())
    n.set(QString::number(count));
}

QWidget* ModifyInterlockPage::build() {
  ZelmoPage::build();
  auto* nameInput =
      new ZelmoTextInput(name.value(), &name, {.counter = true, .hintText = QStringLiteral("name"), .length = 30});
  nameInput->setObjectName(QStringLiteral("programName"));
  auto* tabs = region([this](KeyedRegion& r) {
    // A wide page shows both columns side by side and needs no tabs.
    if (ZelmoMetrics::isWide(pageSize().width())) return;
    // The tab's value is part of the key, so each tab has its own TabSelection, built with that
    // tab chosen. The order of its words fixes the numbers: 0 is the conditions and 1 the actions,
    // which the columns below test for.
    r.child(QStringLiteral("tabs#") + QString::number(r.watch(tab)), [&] {
      auto* t = new TabSelection({QStringLiteral("condition"), QStringLiteral("action")}, tab);
      t->setObjectName(QStringLiteral("columnTabs"));
      return t;
    });
  });
  auto* columns = region([this](KeyedRegion& r) {
    r.watch(pageRefresh);
    const int t = r.watch(tab);
    const bool wide = ZelmoMetrics::isWide(pageSize().width());
    // Keyed by the conditions and actions they list: a refresh that changed neither keeps them.
    const QString shownConditions = json::writeQ(bj::value(conditions));
    const QString shownActions = json::writeQ(bj::value(actions));
    if (wide) {
      r.child(QStringLiteral("wide\n") + shownConditions + QChar('\n') + shownActions, [&] {
        auto* box = new QWidget;
        auto* h = new QHBoxLayout(box);
        h->setContentsMargins(0, 0, 0, 0);
        h->addWidget(conditionColumn(true), 1, Qt::AlignTop);
        h->addWidget(programDivider(Qt::Vertical));
        h->addWidget(actionColumn(), 1, Qt::AlignTop);
        return box;
      });
    } else if (t == 1) {
      r.child(QStringLiteral("action\n") + shownActions, [&] { return actionColumn(); });
    } else {
      r.child(QStringLiteral("condition\n") + shownConditions, [&] { return conditionColumn(false); });
    }
  });
  columns->setObjectName(QStringLiteral("columns"));
  buildEditor({columns}, {nameInput, tabs});
  return body;
}

// The "+" row is built first but placed by width: at the top of a wide column, and on a narrow
// page below the settings, directly above the tiles it adds to.
QWidget* ModifyInterlockPage::conditionColumn(bool wide) {
  auto* box = new QWidget;
  box->setObjectName(QStringLiteral("tabColumn"));
  auto* col = new QVBoxLayout(box);
  col->setContentsMargins(4, 0, 4, 0);
  col->setSpacing(0);
  auto* add = headRow(QStringLiteral("condition"), QStringLiteral("add_cond"), QStringLiteral("addCondition"),
                      [this] { openConditionSheet(std::nullopt); });
  if (wide) col->addWidget(add);
  // Execution condition.
  auto* execRow = new QWidget;
  {
    auto* h = new QHBoxLayout(execRow);
    h->setContentsMargins(0, 0, 0, 0);
    auto* title = new ZelmoTextButton(QStringLiteral("exec_condition"),
                                      {.padding = QMargins(12, 6, 4, 0), .onTap = [this] { openChoiceSheet(); }});
    title->setObjectName(QStringLiteral("execCondition"));
    auto* texts = new QWidget;
    auto* v = new QVBoxLayout(texts);
    v->setContentsMargins(0, 0, 0, 6);
    v->setSpacing(0);
    v->addWidget(title);
    auto* subtitle = ZelmoStyle::text(word(choice.value()), ZelmoStyle::titleS, ZelmoColors::active);
    subtitle->setContentsMargins(12, 0, 0, 0);
    v->addWidget(subtitle);
    h->addWidget(texts, 1);
    auto* chevron = new StdIconButton(
        QStringLiteral("assets/icons/chevron_right.svg"), [this] { openChoiceSheet(); }, 20);
    chevron->setObjectName(QStringLiteral("execChevron"));
    // Named by what it opens: the arrow's stock word ("Next") says nothing of it.
    chevron->setAccessibleName(word(QStringLiteral("choose_exec_condition")));
    h->addWidget(chevron);
  }
  col->addWidget(new Frame({execRow}, {.margin = QMargins(0, 4, 0, 4)}));
  if (choice.value() == QLatin1String("n_valid")) {
    const int count = int(conditions.size());
    // Offers the same range that keepNInRange() enforces: with four conditions the selector is
    // given 2 to 4. With fewer than two it gets a single empty text, which matches the n cleared
    // there.
    const QStringList texts = count >= 2 ? InputSelector::createDataFromNumber(2, count) : QStringList{QString()};
    auto* picker = new InputSelector(&n, texts, 70);
    picker->setObjectName(QStringLiteral("nPicker"));
    nameByLabel(picker, word(QStringLiteral("n_cond")));
    auto* row = new QWidget;
    auto* h = new QHBoxLayout(row);
    h->setContentsMargins(12, 6, 12, 6);
    h->addWidget(ZelmoStyle::text(word(QStringLiteral("n_cond")), ZelmoStyle::std), 1);
    h->addWidget(picker);
    col->addWidget(new Frame({row}, {.margin = QMargins(0, 4, 0, 4)}));
  }
  {
    // Minutes, as the label after the picker says. save() sends the number unconverted, so "5" is
    // stored as a duration of 5.
    auto* picker = new InputSelector(&timer, InputSelector::createDataFromNumber(0, 60), 70);
    picker->setObjectName(QStringLiteral("timerPicker"));
    nameByLabel(picker, word(QStringLiteral("timer")));  // read as "Timer: 5"
    auto* row = new QWidget;
    auto* h = new QHBoxLayout(row);
    h->setContentsMargins(12, 6, 12, 6);
    auto* texts = new QWidget;
    auto* v = new QVBoxLayout(texts);
    v->setContentsMargins(0, 0, 0, 0);
    v->addWidget(ZelmoStyle::text(word(QStringLiteral("timer")), ZelmoStyle::std));
    auto* explanation =
        ZelmoStyle::text(word(QStringLiteral("timer_explanation")), ZelmoStyle::titleS, ZelmoColors::active);
    explanation->setWordWrap(true);
    v->addWidget(explanation);
    h->addWidget(texts, 1);
    h->addWidget(picker);
    h->addWidget(ZelmoStyle::text(word(QStringLiteral("min_short")), ZelmoStyle::std));
    col->addWidget(new Frame({row}, {.margin = QMargins(0, 4, 0, 4)}));
  }
  if (!wide) col->addWidget(add);
  ZelmoController* c = rsys().current();
  // `i` is the position in `conditions`, not the row on screen, because entries without a tile are
  // passed over. If the second of three has none, the tiles are condition_0 and condition_2, and
  // their taps still reach the right entries.
  for (int i = 0; i < int(conditions.size()); ++i) {
    const bj::object* cond = conditions[std::size_t(i)].if_object();
    if (!cond || !c) continue;
    if (QWidget* t = conditionTile(i, *cond)) col->addWidget(t);
  }
  col->addStretch(1);
  return box;
}

// Needs a current controller, which conditionColumn() checks before it calls. Returns null for a
// condition whose point has no data or that has no summary; such a condition isn't shown but stays
// in `conditions` and is saved with the rest. The tile holds its index, which stays right because
// the column is keyed by the conditions and is built anew when they change.
QWidget* ModifyInterlockPage::conditionTile(int index, const bj::object& condition) {
  ZelmoController* c = rsys().current();
  auto point = c->model().pointData(json::stringOr(condition, "mp"));
  if (!point || point->empty()) return nullptr;
  const auto summary =
      InterlockText::conditionSummary(condition, [c](const QString& id) { return c->model().pointData(id); });
  if (!summary) return nullptr;
  const QString icon = ZelmoIcons::pointIconMap().value(json::stringOr(*point, "icon")).value_or(kQuestion);
  std::vector<InterlockText::Line> lines;
  // An empty summary still makes a tile, with the point's name alone.
  if (!summary->isEmpty()) lines.push_back({QStringLiteral("   ") + *summary, QString(), QString(), QColor()});
  auto* t = interlockTile(
      icon, json::stringOr(*point, "name"), lines, [this, index] { openConditionSheet(index); },
      [this, index, shown = json::stringOr(*point, "name")] {
        launch(confirmThen(QStringLiteral("conf_del_condition"), shown, [this, index] { removeCondition(index); }));
      });
  t->setObjectName(QStringLiteral("condition_%1").arg(index));
  return t;
}

// Each object entry ends in one of three ways: proven gone, it is erased; with a tile, it is
// shown; without one, it stays in `actions` unseen and is saved again.
QWidget* ModifyInterlockPage::actionColumn() {
  auto* box = new QWidget;
  box->setObjectName(QStringLiteral("tabColumn"));
  auto* col = new QVBoxLayout(box);
  col->setContentsMargins(4, 0, 4, 0);
  col->setSpacing(0);
  col->addWidget(headRow(QStringLiteral("action"), QStringLiteral("add_action"), QStringLiteral("addAction"),
                         [this] { openActionSheet({}); }));
  // Gathered first and erased after the loop, as erasing inside it would upset the iteration.
  // stable_erase keeps the order of the remaining actions, where a plain erase would move the last
  // one into the gap.
  QStringList absent;
  for (auto& m : actions) {
    bj::object* entry = m.value().if_object();
    const QString target = json::toQ(m.key());
    if (!entry) continue;
    if (provenAbsent(target))
      absent << target;
    else if (QWidget* t = actionTile(target, *entry))
      col->addWidget(t);
  }
  // A target that is gone is not saved again.
  for (const QString& target : absent) actions.stable_erase(json::toStd(target));
  col->addStretch(1);
  return box;
}

// True when a list that was really read lacks the target. This matters because actionColumn()
// erases on true: in doubt, as without a controller, the answer must be false. With the ids
// "scen1" and "scen2" a target "scen3" is gone, but with no ids at all it is kept.
bool ModifyInterlockPage::provenAbsent(const QString& target) const {
  ZelmoController* c = rsys().current();
  if (!c) return false;
  // An empty list may be one that could not be read: it proves nothing.
  const auto missingFrom = [&target](const QStringList& ids) { return !ids.isEmpty() && !ids.contains(target); };
  if (target.startsWith(QLatin1String("scen"))) return missingFrom(c->model().sceneIdList());
  // Checked against the live list, so a program deleted since the editor opened counts as gone,
  // too.
  if (target.startsWith(QLatin1String("intl"))) return m_programsRead && !programs()->contains(json::toStd(target));
  if (target.startsWith(QLatin1String("sched"))) {
    // Here an empty object does prove absence, unlike an empty id list: the "program" object
    // exists only if the schedules were read.
    const bj::object* read = json::getObject(m_schedule, "program");
    return read && !read->contains(json::toStd(target));
  }
  if (target.startsWith(QLatin1String("grp"))) return missingFrom(c->model().groupIdList());
  // A point held is found at once; the list of thousands is made only for one that is not.
  if (c->model().hasPoint(json::toStd(target))) return false;
  return missingFrom(c->model().pointIdList());
}

// Tells the kind of target by its prefix, with the same order of tests as provenAbsent(); a new
// kind must be added to both, or it is taken for a point. `entry` refers into `actions`, so
// changes made to it here are saved.
QWidget* ModifyInterlockPage::actionTile(const QString& target, bj::object& entry) {
  ZelmoController* c = rsys().current();
  if (!c) return nullptr;
  QString title;
  QString icon;
  std::vector<InterlockText::Line> lines;
  bool found = true;
  // A flag that is missing or not true reads as "disable"; a true one reads as the word given for
  // its kind, such as "execute" for a scene.
  const auto flagLine = [&entry](const QString& label, const char* key, const QString& onWord) {
    const bool on = json::isTrue(entry, key);
    return InterlockText::Line{word(label), word(on ? onWord : QStringLiteral("disable")), QString(),
                               ZelmoColors::fontGray};
  };
  const auto named = [](const bj::object* programs, const QString& id) -> const bj::object* {
    return programs ? json::getObject(*programs, json::toStd(id)) : nullptr;
  };
  if (target.startsWith(QLatin1String("scen"))) {
    const bj::object scene = c->model().sceneData(target);
    found = !scene.empty();
    title = json::stringOr(scene, "name");
    icon = ZelmoIcons::sceneIconMap()
               .value(json::stringOr(scene, "icon"))
               .value_or(QStringLiteral("assets/icons/default_scene.svg"));
    // Added even when the scene has no data: the branch for targets not found replaces the lines
    // as a whole.
    lines.push_back(flagLine(QStringLiteral("program"), "exec", QStringLiteral("execute")));
  } else if (target.startsWith(QLatin1String("intl"))) {
    const bj::object* rec = named(programs(), target);
    found = rec != nullptr;
    if (rec) {
      title = json::stringOr(*rec, "name");
      icon = ZelmoIcons::sceneIconMap()
                 .value(json::stringOr(*rec, "icon"))
                 .value_or(QStringLiteral("assets/icons/interlock.svg"));
      lines.push_back(flagLine(QStringLiteral("interlock"), "enable", QStringLiteral("enable")));
    }
  } else if (target.startsWith(QLatin1String("sched"))) {
    const bj::object* rec = named(json::getObject(m_schedule, "program"), target);
    found = rec != nullptr;
    if (rec) {
      title = json::stringOr(*rec, "name");
      icon = ZelmoIcons::sceneIconMap()
                 .value(json::stringOr(*rec, "icon"))
                 .value_or(QStringLiteral("assets/icons/schedule.svg"));
      lines.push_back(flagLine(QStringLiteral("schedule"), "enable", QStringLiteral("enable")));
    }
  } else if (target.startsWith(QLatin1String("grp"))) {
    const bj::object group = c->model().groupData(target);
    found = !group.empty();
    if (found) {
      title = word(json::stringOr(group, "name"));
      icon = ZelmoIcons::groupIconMap()
                 .value(json::stringOr(group, "icon"))
                 .value_or(QStringLiteral("assets/icons/default_group.svg"));
      const bj::array* advanced = json::getArray(group, "advanced");
      // A group without an "advanced" array counts as not having "rc_off".
      const bool rcOff = advanced && json::toStringList(*advanced).contains(QStringLiteral("rc_off"));
      // The entry itself loses them, so that they are not saved either.
      if (rcOff) ActionState::dropSingleProhibitions(entry);
      lines = InterlockText::groupLines(entry, rcOff);
    }
  } else {
    auto point = c->model().pointData(target);
    found = point && !point->empty();
    if (found) {
      title = json::stringOr(*point, "name");
      icon = ZelmoIcons::pointIconMap().value(json::stringOr(*point, "icon")).value_or(kQuestion);
      // The point's counterpart of the group's "rc_off": the entry is changed before its lines are
      // made, so the tile shows what will be saved.
      if (json::isTrue(*point, "rc_sproh")) ActionState::dropSingleProhibitions(entry);
      lines = InterlockText::pointLines(entry, *point);
    }
  }
  std::function<void()> onTap = [this, target] { openActionSheet(target); };
  if (!found) {
    // Its list could not be read, so it may still exist: listed by its identifier, to be
    // kept or deleted, but not edited.
    title = word(QStringLiteral("unknown_target"));
    icon = kQuestion;
    lines = {InterlockText::Line{target, QString(), QString(), ZelmoColors::fontGray}};
    onTap = [] {};
  }
  // A target that exists but has an empty name gets no tile; its action stays in the program.
  if (title.isEmpty()) return nullptr;
  // The delete question names an unknown target by its identifier, as the title is the same for
  // all of them.
  auto* t = interlockTile(icon, title, lines, std::move(onTap), [this, target, shown = found ? title : target] {
    launch(confirmThen(QStringLiteral("conf_del_action"), shown, [this, target] { removeAction(target); }));
  });
  t->setObjectName(QStringLiteral("action_") + target);
  return t;
}

// Takes its arguments by value, because they must outlive the caller while the dialog is open.
// `fn` runs after a clear yes; another outcome changes nothing.
QCoro::Task<void> ModifyInterlockPage::confirmThen(QString question, QString item, std::function<void()> fn) {
  if (co_await alive(ZelmoDialog::confirmDelete(this, question, item)) == true) fn();
}

// Runs after the question was answered, possibly some time after the tile was drawn, so an index
// past the present end is ignored.
void ModifyInterlockPage::removeCondition(int index) {
  if (index < 0 || std::size_t(index) >= conditions.size()) return;
  conditions.erase(conditions.begin() + index);
  // Beyond the columns this also reaches keepNInRange(), which lowers or clears an n that the
  // shorter list no longer allows.
  pageRefresh.bump();
}

// Erasing an identifier that is no longer there does nothing. Actions don't count towards n, so
// that number stays as it is.
void ModifyInterlockPage::removeAction(const QString& target) {
  actions.stable_erase(json::toStd(target));
  pageRefresh.bump();
}

// Offers the three choices by their words. The result is null, as there is no page of its own to
// hand back, unlike with the other two sheets.
QWidget* ModifyInterlockPage::openChoiceSheet() {
  bj::object data;
  for (const char* k : {"all_valid", "one_valid", "n_valid"})
    data[k] = bj::object{{"label", json::fromQ(word(QString::fromLatin1(k)))}};
  // The lambda captures nothing: its closure is gone after this statement, while the coroutine
  // goes on. What it needs after the wait is passed as parameters, which live in the coroutine's
  // frame, and the QPointer tells whether the page still exists.
  launch([](QPointer<ModifyInterlockPage> self, bj::object data) -> QCoro::Task<void> {
    if (!self) co_return;
    const auto chosen = co_await DrumSelector::open(self, self->choice.value(), std::move(data), &self->choice);
    if (self && chosen) self->pageRefresh.bump();
  }(this, std::move(data)));
  return nullptr;
}

// Moves the focus to the first visible widget with this object name; hidden ones with the same
// name are passed over. If none is visible the focus stays where it is. Both timers have the page
// as context, so nothing runs once it is destroyed.
void ModifyInterlockPage::focusShown(const QString& name) {
  // (after the columns took the change in, on the turns that follow)
  QTimer::singleShot(0, this, [this, name] {
    QTimer::singleShot(0, this, [this, name] {
      for (QWidget* w : findChildren<QWidget*>(name))
        if (w->isVisible()) {
          moveFocus(w);
          return;
        }
    });
  });
}

// With an index it edits that condition, which must exist, as at() throws otherwise; without one
// it adds a condition.
QWidget* ModifyInterlockPage::openConditionSheet(std::optional<int> index) {
  QString selectedId;
  if (index)
    if (const bj::object* c = conditions.at(std::size_t(*index)).if_object()) selectedId = json::stringOr(*c, "mp");
  auto* page = new ModifyInterlockConditionPage(&pageRefresh, conditions, selectedId, index);
  const bool wide = ZelmoMetrics::isWide(pageSize().width());
  // Editing takes three quarters of the height at either width; adding on a narrow page gets 0.9.
  const double height = index ? 0.75 : (wide ? 0.75 : 0.9);
  launch([](QPointer<ModifyInterlockPage> self, QWidget* page, QString titleKey, double height,
            std::optional<int> index, std::size_t before) -> QCoro::Task<void> {
    if (!self) co_return;
    co_await ZelmoBottomSheet::show(
        self,
        {.content = page, .heightFactor = height, .leftTitle = ZelmoStyle::text(word(titleKey), ZelmoStyle::title)});
    if (!self) co_return;
    // The keyboard goes on to the condition made (Done) or opened, else back to "add", never
    // to what happens to follow in the window.
    const bool added = self->conditions.size() > before;
    // The size from before the sheet tells an added condition from an edited one. From two
    // conditions to three, the new one is condition_2; when condition 1 was opened and none was
    // added, the focus returns to condition_1; a cancelled "add" gives -1 and so the button.
    const int at = added ? int(self->conditions.size()) - 1 : index.value_or(-1);
    self->focusShown(at >= 0 ? QStringLiteral("condition_%1").arg(at) : QStringLiteral("addCondition"));
  }(this, page, index ? QStringLiteral("edit_cond") : QStringLiteral("add_cond"), height, index, conditions.size()));
  return page;
}

// An empty target means a new action. The coroutine gets its own copy of `actions` as they are
// now, to find out after the sheet closes which one changed.
QWidget* ModifyInterlockPage::openActionSheet(const QString& target) {
  auto* page = new ModifyInterlockActionPage(&pageRefresh, target, m_schedule, *programs(), bj::object(), actions);
  launch([](QPointer<ModifyInterlockPage> self, QWidget* page, QString titleKey, QString target,
            bj::object before) -> QCoro::Task<void> {
    if (!self) co_return;
    co_await ZelmoBottomSheet::show(self, {.content = page,
                                           .heightFactor = ZelmoMetrics::sheetFull,
                                           .leftTitle = ZelmoStyle::text(word(titleKey), ZelmoStyle::title)});
    if (!self) co_return;
    // The keyboard goes on to the action made or changed, else back to where it was asked.
    for (const auto& [key, value] : self->actions)
      if (!before.contains(key) || before.at(key) != value) target = json::toQ(key);
    // If "scen3" was added, the loop has put it into `target` and its tile gets the focus. If
    // nothing changed, `target` is still what was opened, or empty after a cancelled "add".
    self->focusShown(target.isEmpty() ? QStringLiteral("addAction") : QStringLiteral("action_") + target);
  }(this, page, target.isEmpty() ? QStringLiteral("add_action") : QStringLiteral("edit_action"), target, actions));
  return page;
}

// Checks the fields, converts them and sends the program. The checks run in a fixed order and the
// first that fails is the one shown, so a program without name and conditions is first refused for
// its name.
QCoro::Task<void> ModifyInterlockPage::save() {
  const bj::array conds = conditions;
  const QString nm = name.value();
  QString refusal;
  if (nm.trimmed().isEmpty())
    refusal = QStringLiteral("no_name");
  else if (conds.empty())
    refusal = QStringLiteral("no_condition");
  else if (actions.empty())
    refusal = QStringLiteral("no_action");
  else if (choice.value() == QLatin1String("n_valid") && n.value().isEmpty())
    refusal = QStringLiteral("n_cond");
  if (!refusal.isEmpty()) {
    co_await alive(ZelmoDialog::error(this, refusal));
    co_return;
  }
  std::shared_ptr<ZelmoController> c = rsys().currentShared();
  if (!c) co_return;
  InterlockProgram p;
  p.name = nm;
  // The reverse of the constructor's reading: "all_valid" becomes "all", "one_valid" becomes
  // "one", and for "n_valid" the number itself is stored, such as "3". The check above has made
  // sure that it isn't empty.
  p.execCondition = choice.value() == QLatin1String("all_valid")   ? QStringLiteral("all")
                    : choice.value() == QLatin1String("one_valid") ? QStringLiteral("one")
                                                                   : n.value();
  // Text that is not a number, the empty one included, converts to 0.
  p.duration = timer.value().toLongLong();
  p.condition = conds;
  p.action = actions;
  // The enable flag as the list holds it now: a switch turned while the editor was open counts.
  p.exec = listed() ? json::isTrue(*listed(), "exec") : m_execAtOpen;
  const std::optional<QString> id = m_id;
  // The step captures copies of the program, the id and the controller pointer, so it doesn't
  // depend on the page's fields while it is sent.
  co_await alive(editFlow(programSteps(
      [c, id, p]() -> QCoro::Task<Sent> {
        if (id) return c->programs().modifyInterlockProgram(*id, p);
        // Adding answers with a text where changing answers with Done; then() drops the text so
        // that both give the same type. As in the sheets, the inner coroutine takes its values as
        // parameters, since captures would go with the closure.
        return [](std::shared_ptr<ZelmoController> c, InterlockProgram p) -> QCoro::Task<Sent> {
          co_return (co_await c->programs().addInterlockProgram(std::move(p))).then([](QString) { return Done{}; });
        }(c, p);
      },
      nm)));
}

// The question shows the name as it stands in the field now, which may differ from the stored one;
// what is deleted is decided by the id alone. The captured shared pointer keeps the controller
// alive until the step has run.
QCoro::Task<void> ModifyInterlockPage::remove() {
  std::shared_ptr<ZelmoController> c = rsys().currentShared();
  if (!c) co_return;
  const QString id = m_id.value_or(QString());
  co_await removeProgram([c, id] { return c->programs().deleteInterlockProgram(id); }, QStringLiteral("succeed"),
                         QStringLiteral("conf_del_interlock"), name.value());
}

}  // namespace zelmo
