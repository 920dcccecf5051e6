/*
 * Lists automatic changeover programs and edits one of them through the current controller. The
 * list page supplies the read, the enable request and the opening of an editor, while the editor
 * loads its fields from the programs that the list already holds. The observables then drive the
 * page: a tick in the member sheet changes memberSelection, selectionChanged() derives members and
 * weights from it, and a refresh redraws the parts whose keys changed. save() checks the fields,
 * packs them into a ChangeoverProgram and sends a modify when m_id is set, or an add when it is
 * not.
 */
#include "ZelmoPage/interlock/changeover_page.h"

#include <QHBoxLayout>
#include <QHash>
#include <QLabel>
#include <QSet>
#include <QVBoxLayout>
#include <memory>
#include <optional>

#include "ZelmoLib/commands/program_commands.h"
#include "ZelmoLib/api/model_reads.h"
#include "ZelmoLib/connection/zelmo_controller.h"
#include "ZelmoPage/global_access.h"
#include "ZelmoPage/interlock/interlock_page_parts.h"
#include "ZelmoLib/json_util.h"
#include "ZelmoWidget/kit/buttons.h"
#include "ZelmoWidget/kit/kit_accessible.h"
#include "ZelmoWidget/kit/lists.h"
#include "ZelmoWidget/kit/panels.h"
#include "ZelmoWidget/kit/popup_selector.h"
#include "ZelmoWidget/kit/std_switch.h"
#include "ZelmoWidget/kit/text_input.h"
#include "ZelmoWidget/kit/zelmo_bottom_sheet.h"
#include "ZelmoWidget/kit/zelmo_dialog.h"
#include "ZelmoWidget/kit/zelmo_icons.h"
#include "ZelmoWidget/kit/zelmo_style.h"

namespace zelmo {

namespace bj = boost::json;

namespace {

using interlock_pages::word;

// An icon name that is missing from the record or unknown to the map ends in the question mark
// icon, so a caller gets a usable path either way.
QString pointIcon(const bj::object& p) {
  return ZelmoIcons::pointIconMap()
      .value(json::stringOr(p, "icon"))
      .value_or(QStringLiteral("assets/icons/question.svg"));
}

// Reads a weight stored as a number or as text: 2 and "2" both give 2. No value, or one of another
// type, counts as 1, but text that does not parse gives 0, because that is what QString::toInt
// returns on failure.
int weightOf(const bj::value* v) {
  if (!v) return 1;
  if (auto n = json::asInt(*v)) return int(*n);
  if (auto s = json::asString(*v)) return s->toInt();
  return 1;
}

// The text has stretch 1 and the control none, so the label takes the spare width and the control
// sits at the row's end. The control is also named by the same word, since the label is a separate
// widget.
QWidget* labelled(const QString& key, QWidget* control) {
  auto* row = new QWidget;
  auto* h = new QHBoxLayout(row);
  h->setContentsMargins(12, 6, 12, 6);
  h->addWidget(ZelmoStyle::text(word(key), ZelmoStyle::std), 1);
  h->addWidget(control);
  nameByLabel(control, word(key));
  return row;
}

}  // namespace

// ---- AutomaticChangeoverPage ------------------------------------------------------------------

AutomaticChangeoverPage::AutomaticChangeoverPage(QWidget* parent)
    : ProgramListPage(QStringLiteral("change_over"), "enable", parent) {}

// The shared pointer lives in the coroutine frame, so the controller outlasts the wait for its
// answer even if the current connection is replaced meanwhile. Without a controller the result is
// "not sent" with the offline reason, which differs from a refusal by the controller.
QCoro::Task<Outcome<bj::object>> AutomaticChangeoverPage::readPrograms() {
  std::shared_ptr<ZelmoController> c = rsys().currentShared();
  if (!c) co_return Outcome<bj::object>::notSent(QString::fromLatin1(not_sent::kOffline));
  co_return co_await c->programs().getChangeOverSettings();
}

// The id is taken by value because the coroutine may still need it after the caller's string is
// gone.
QCoro::Task<Sent> AutomaticChangeoverPage::sendEnable(QString id, bool on) {
  std::shared_ptr<ZelmoController> c = rsys().currentShared();
  if (!c) co_return Sent::notSent(QString::fromLatin1(not_sent::kOffline));
  co_return co_await c->programs().enableChangeOverProgram(id, on);
}

// One page is popped before the editor is pushed, so the editor takes its place instead of
// stacking on it. An empty id opens the editor for a new program.
void AutomaticChangeoverPage::openEditor(std::optional<QString> id) {
  rsys().popPage();
  rsys().pushPage(new ModifyChangeoverPage(this, std::move(id)));
}

// ---- ModifyChangeoverPage ---------------------------------------------------------------------

bj::value ModifyChangeoverPage::storedEntries(const QString& id) const {
  // (an editor of the program as the list holds it, never shown)
  return ModifyChangeoverPage(m_list, id).entries();
}

// Snapshot of the fields that can be edited. storedEntries() calls this same function on a second
// editor built from the list, so both snapshots have the same keys and the same normalised values.
// A new editable field has to be added here as well as in save().
bj::value ModifyChangeoverPage::entries() const {
  return bj::object{{"name", json::fromQ(name.value())},
                    {"mode", json::fromQ(mode.value())},
                    {"heat", heatOverride.value()},
                    {"target", json::fromQ(target.value())},
                    {"members", json::fromStringList(members)},
                    {"weights", weights}};
}

ModifyChangeoverPage::ModifyChangeoverPage(ProgramListPage* list, std::optional<QString> id, QWidget* parent)
    : ProgramEditor(list, std::move(id), parent) {
  title = m_id ? QStringLiteral("edit_changeover") : QStringLiteral("add_changeover");
  // A copy of the list's programs. The record pointer below points into it, so it must not be kept
  // beyond this constructor. With no list the copy is empty, and the fields keep their defaults.
  const bj::object all = m_list ? m_list->programs : bj::object();
  // Stays null for a new program, and also for an id that the list does not hold.
  const bj::object* record = m_id ? json::getObject(all, json::toStd(*m_id)) : nullptr;
  SelectionMap selection;
  if (record) {
    name.set(json::stringOr(*record, "name"));
    mode.set(json::stringOr(*record, "mode"));
    heatOverride.set(json::isTrue(*record, "heat_override"));
    target.set(json::stringOr(*record, "target"));
    if (const bj::array* p = json::getArray(*record, "points")) members = json::toStringList(*p);
    // Weights pass through weightOf() on loading, so a weight stored as "3" is held as the number
    // 3 from here on.
    if (const bj::object* w = json::getObject(*record, "weight"))
      for (const auto& m : *w) weights[m.key()] = weightOf(&m.value());
    for (const QString& p : members) selection.insert(p, true);
  }
  // Set before the signals are connected below. Otherwise selectionChanged() would run while
  // m_candidates is still empty and replace the stored member order with the order of the map.
  memberSelection.set(selection);
  // Units that belong to other programs. The edited program is skipped, so its own members remain
  // candidates; for a new program there is nothing to skip, and the points of each listed program
  // count as taken.
  QSet<QString> taken;
  for (const auto& m : all) {
    const bj::object* rec = m.value().if_object();
    if (!rec || (m_id && json::toQ(m.key()) == *m_id)) continue;
    if (const bj::array* p = json::getArray(*rec, "points"))
      for (const QString& id : json::toStringList(*p)) taken.insert(id);
  }
  if (ZelmoController* c = rsys().current())
    for (const QString& pid : c->model().pointIdList()) {
      auto p = c->model().pointData(pid);
      // A candidate is a point of type "Ac" that no other program uses. If program 1 holds A1 and
      // program 2 holds A2, the editor of program 2 offers A2 and any free unit, but not A1.
      if (p && json::stringOr(*p, "type") == QLatin1String("Ac") && !taken.contains(pid)) m_candidates.append(pid);
    }
  connect(&memberSelection, &ObservableBase::changed, this, [this] { selectionChanged(); });
  // The mode decides which control frame() adds and whether devices() shows weights, so a change
  // of mode needs a refresh.
  connect(&mode, &ObservableBase::changed, this, [this] { refreshPage(); });
}

// Derives members and weights from the ticks, so the three always describe the same units. With
// weights {A: 3}, ticking B gives {A: 3, B: 1}; unticking A then leaves {B: 1}, and ticking A
// again starts it at 1, because its old weight was dropped.
void ModifyChangeoverPage::selectionChanged() {
  SelectionMap kept;
  const SelectionMap& all = memberSelection.value();
  // Unticked entries are dropped rather than kept as false, so a unit's presence in kept already
  // means that it is chosen.
  for (auto it = all.begin(); it != all.end(); ++it)
    if (it.value()) kept.insert(it.key(), true);
  bj::object nextWeights;
  QStringList next;
  // Members in candidate order, then any stored member that is no candidate any more.
  for (const QString& id : m_candidates)
    if (kept.contains(id)) next.append(id);
  // A set of what was already added, so the loop below appends just the remaining ticked units and
  // none appears twice.
  const QSet<QString> listed(next.cbegin(), next.cend());
  for (auto it = kept.begin(); it != kept.end(); ++it)
    if (!listed.contains(it.key())) next.append(it.key());
  // The new weights are read from the old object, so this loop has to finish before weights is
  // replaced.
  for (const QString& id : next) {
    const bj::value* w = weights.if_contains(json::toStd(id));
    nextWeights[json::toStd(id)] = w ? weightOf(w) : 1;
  }
  weights = std::move(nextWeights);
  members = next;
  // Writes the cleaned map back only if something was dropped. A further run started by this
  // change finds kept equal to the map and does not set it again, which ends the recursion.
  if (kept != all) memberSelection.set(kept);
  refreshPage();
}

// Writes straight into weights, from where entries() and save() pick it up. The keys in build() do
// not contain weights, so even a later refresh leaves the selector alone.
void ModifyChangeoverPage::setWeight(const QString& id, int weight) {
  // The weight's selector shows the choice itself: nothing is rebuilt.
  weights[json::toStd(id)] = weight;
}

// Starts the sheet and returns the list widget at once, without waiting for the sheet to close.
// The ticks reach the page through memberSelection, not through a return value.
QWidget* ModifyChangeoverPage::openMemberSheet() {
  // One row a candidate, read from the connection when it is drawn.
  struct Candidates {
    QStringList ids;
    // Made at the first look-up (the ticked members found when the sheet opens).
    std::optional<QHash<QString, int>> rows;
    // Gives null for a missing connection or a row outside the list, so the callbacks below need a
    // single check.
    std::shared_ptr<const bj::object> point(int row) const {
      ZelmoController* c = rsys().current();
      return c && row >= 0 && row < ids.size() ? c->model().pointData(ids[row]) : nullptr;
    }
  };
  // Shared by the callbacks below, so the index that rowOf builds once is kept for later look-ups
  // and the data lives as long as any of them does.
  auto candidates = std::make_shared<Candidates>(Candidates{m_candidates, std::nullopt});
  CheckRowSource data{.count = int(m_candidates.size()),
                      .key = [candidates](int row) { return candidates->ids.value(row); },
                      .read = [candidates](int row) -> EntryRow {
                        const auto p = candidates->point(row);
                        // A unit that the model does not know is still listed, with its id as
                        // text, so that its tick can be seen and changed.
                        if (!p) return {candidates->ids.value(row), QStringLiteral("assets/icons/question.svg")};
                        return {rsys().getWord(json::stringOr(*p, "name")), pointIcon(*p)};
                      },
                      .rowOf =
                          [candidates](const QString& id) {
                            if (!candidates->rows) {
                              candidates->rows.emplace();
                              candidates->rows->reserve(candidates->ids.size());
                              for (qsizetype i = 0; i < candidates->ids.size(); ++i)
                                candidates->rows->insert(candidates->ids[i], int(i));
                            }
                            // An id that is not a candidate gives -1. This can happen for a stored
                            // member that is no longer offered.
                            return candidates->rows->value(id, -1);
                          },
                      // The unit that leads the changeover shows its icon in the active colour.
                      .iconColor =
                          [candidates](int row) {
                            const auto p = candidates->point(row);
                            return p && json::isTrue(*p, "ch_master") ? ZelmoColors::active : QColor();
                          }};
  auto* list = new MultiSelection(memberSelection, std::move(data));
  list->setObjectName(QStringLiteral("memberChoice"));
  // The lambda captures nothing and takes its values as parameters, because parameters are copied
  // into the coroutine frame while captures would die with the temporary lambda. The QPointer
  // turns null if the page is destroyed.
  launch([](QPointer<ModifyChangeoverPage> self, QWidget* list) -> QCoro::Task<void> {
    if (!self) co_return;
    co_await ZelmoBottomSheet::show(
        self, {.content = list,
               .heightFactor = ZelmoMetrics::sheetTaller,
               .leftTitle = ZelmoStyle::text(word(QStringLiteral("sel_device")), ZelmoStyle::title)});
  }(this, list));
  return list;
}

// Builds the mode selector and the one control that goes with the mode: the heat override switch
// for "vote", the target selector for "fix". For any other mode second stays null.
QWidget* ModifyChangeoverPage::frame() {
  auto* modeSelector =
      new PopupSelector(mode.value(), {{"vote", "vote"}, {"fix", "fix"}}, {.selectedKey = &mode, .width = 150});
  modeSelector->setObjectName(QStringLiteral("modeSelector"));
  QWidget* second = nullptr;
  if (mode.value() == QLatin1String("vote")) {
    auto* sw = new StdSwitch([this](bool on) { heatOverride.set(on); }, heatOverride.value());
    sw->setObjectName(QStringLiteral("heatOverride"));
    second = labelled(QStringLiteral("heat_override"), sw);
  } else if (mode.value() == QLatin1String("fix")) {
    // The first entry has an empty key, so the target can be unset again; save() then refuses a
    // "fix" program without one. The other entries are members whose point data is present and not
    // empty.
    PopupSelector::Entries entries{{QString(), QStringLiteral("no_device")}};
    ZelmoController* c = rsys().current();
    for (const QString& id : members)
      if (auto p = c ? c->model().pointData(id) : nullptr; p && !p->empty())
        entries.emplace_back(id, json::stringOr(*p, "name"));
    auto* targetSelector = new PopupSelector(target.value(), entries, {.selectedKey = &target, .width = 150});
    targetSelector->setObjectName(QStringLiteral("targetSelector"));
    second = labelled(QStringLiteral("target"), targetSelector);
  }
  return new Frame({labelled(QStringLiteral("mode"), modeSelector), second}, {.margin = QMargins(0, 4, 0, 4)});
}

QWidget* ModifyChangeoverPage::devices() {
  auto* box = new QWidget;
  auto* col = new QVBoxLayout(box);
  col->setContentsMargins(0, 0, 0, 0);
  ZelmoController* c = rsys().current();
  const bool vote = mode.value() == QLatin1String("vote");
  for (const QString& id : members) {
    auto p = c ? c->model().pointData(id) : nullptr;
    // A member without point data or a name gets no row, yet it stays in members and is saved with
    // the rest.
    if (!p || !json::getString(*p, "name")) continue;
    auto* inner = new QWidget;
    auto* v = new QVBoxLayout(inner);
    v->setContentsMargins(10, 6, 10, 6);
    auto* top = new QWidget;
    auto* h = new QHBoxLayout(top);
    h->setContentsMargins(0, 0, 0, 0);
    h->addWidget(new IconView(pointIcon(*p), QSize(30, 30)));
    h->addWidget(ZelmoStyle::text(json::stringOr(*p, "name"), ZelmoStyle::std), 1);
    v->addWidget(top);
    if (vote) {
      // A member without an entry in weights is shown as 1, the default of weightOf().
      const QString shown = QString::number(weightOf(weights.if_contains(json::toStd(id))));
      auto* selector =
          new PopupSelector(shown, {{"0", "0"}, {"1", "1"}, {"2", "2"}, {"3", "3"}},
                            {.onSelected = [this, id](const QString& k) { setWeight(id, k.toInt()); }, .width = 60});
      selector->setObjectName(QStringLiteral("weight_") + id);
      nameByLabel(selector, word(QStringLiteral("weight")));  // read as "Weight: 1"
      auto* row = new QWidget;
      auto* w = new QHBoxLayout(row);
      w->setContentsMargins(36, 0, 0, 0);
      w->addWidget(ZelmoStyle::text(word(QStringLiteral("weight")) + QChar(':'), ZelmoStyle::std));
      w->addWidget(selector);
      w->addStretch(1);
      v->addWidget(row);
    }
    auto* f = new Frame({inner}, {.margin = QMargins(0, 4, 0, 4)});
    f->setObjectName(QStringLiteral("member_") + id);
    col->addWidget(f);
  }
  return box;
}

QWidget* ModifyChangeoverPage::build() {
  ZelmoPage::build();
  auto* nameInput =
      new ZelmoTextInput(name.value(), &name, {.counter = true, .hintText = QStringLiteral("name"), .length = 30});
  nameInput->setObjectName(QStringLiteral("programName"));
  auto* content = region([this](KeyedRegion& r) {
    // Keyed by what they show: a weight or a target picked leaves its selector in place.
    const QString shown = mode.value() + QChar('\n') + members.join(QChar('\n'));
    const bool fix = mode.value() == QLatin1String("fix");
    // In "fix" mode the target choices come from the members, so they are part of the key; in
    // "vote" mode the mode alone is enough. With members A and B, "vote" gives "frame\nvote",
    // while "fix" gives "frame\nfix\nA\nB", so adding C redraws the frame only in "fix".
    r.child(QStringLiteral("frame\n") + (fix ? shown : mode.value()), [&] { return frame(); });
    r.child(QStringLiteral("add"), [&] {
      auto* row = new QWidget;
      auto* h = new QHBoxLayout(row);
      h->setContentsMargins(4, 8, 4, 0);
      h->addWidget(ZelmoStyle::text(word(QStringLiteral("select_devices")), ZelmoStyle::title), 1);
      auto* add = new StdIconButton(
          QStringLiteral("assets/icons/add.svg"), [this] { openMemberSheet(); }, 28, ZelmoColors::active);
      add->setObjectName(QStringLiteral("addMember"));
      h->addWidget(add);
      auto* w = new QWidget;
      auto* v = new QVBoxLayout(w);
      v->setContentsMargins(0, 0, 0, 0);
      v->addWidget(row);
      v->addWidget(programDivider());
      return w;
    });
    // The key holds the mode and the members, as the weight rows appear only in "vote". Point data
    // that changes while both stay the same does not alter the key.
    r.child(QStringLiteral("devices\n") + shown, [&] { return devices(); });
  });
  content->setObjectName(QStringLiteral("changeoverContent"));
  buildEditor({content}, {nameInput});
  return body;
}

// Checks the fields and then sends the program. The controller is held in the coroutine frame
// across the waits, and without a connection nothing is sent.
QCoro::Task<void> ModifyChangeoverPage::save() {
  std::shared_ptr<ZelmoController> c = rsys().currentShared();
  if (!c) co_return;
  {
    // The checks' dialogs stand over the waiting screen, which closes after them.
    auto waiting = waitingScreen();
    QString refusal;
    // The first failed check decides the message. A name of spaces alone is refused, but an
    // accepted name is sent as typed, outer spaces included. The target matters only in "fix"
    // mode.
    if (name.value().trimmed().isEmpty())
      refusal = QStringLiteral("no_name");
    else if (members.isEmpty())
      refusal = QStringLiteral("no_device");
    else if (mode.value() == QLatin1String("fix") && target.value().isEmpty())
      refusal = QStringLiteral("no_target");
    if (!refusal.isEmpty()) {
      co_await alive(ZelmoDialog::error(this, refusal));
      co_return;
    }
  }
  ChangeoverProgram p;
  p.name = name.value();
  p.mode = mode.value();
  p.points = members;
  p.target = target.value();
  p.heatOverride = heatOverride.value();
  for (const auto& m : weights) p.weight[m.key()] = weightOf(&m.value());
  // Read from the list at saving time, so a switch turned while the editor was open is not reset
  // by the modify request. It is false when the list holds no record of the program.
  const bool enable = listed() && json::isTrue(*listed(), "enable");
  const std::optional<QString> id = m_id;
  co_await alive(editFlow(programSteps(
      [c, id, p, enable]() -> QCoro::Task<Sent> {
        if (id) return c->programs().modifyChangeOverProgram(*id, enable, p);
        // This inner lambda is the coroutine, so the controller and the program are passed as
        // parameters that its frame owns. The add answers with a string, which is replaced by Done
        // so that both branches give a Sent.
        return [](std::shared_ptr<ZelmoController> c, ChangeoverProgram p) -> QCoro::Task<Sent> {
          co_return (co_await c->programs().addChangeOverProgram(std::move(p))).then([](QString) { return Done{}; });
        }(c, p);
      },
      p.name)));
}

QCoro::Task<void> ModifyChangeoverPage::remove() {
  std::shared_ptr<ZelmoController> c = rsys().currentShared();
  if (!c) co_return;
  const QString id = m_id.value_or(QString());
  // A refused delete is reported and the editor stays.
  co_await removeProgram([c, id] { return c->programs().deleteChangeOverProgram(id); }, QString(),
                         QStringLiteral("conf_del_changeover"), name.value());
}

}  // namespace zelmo
