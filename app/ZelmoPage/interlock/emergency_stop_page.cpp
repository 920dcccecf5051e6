/*
 * Lists emergency stop programs, at most four to be added from here, and edits one program's name,
 * input signal and target units. The list page reads the programs and, once per page, the point
 * list, of which each editor gets its own copy. From that copy the editor derives one set of
 * offered points and two sets of choices, for the trigger and for the targets; triggerChanged()
 * and selectionChanged() keep them apart, so that a ticked target is not offered as a trigger.
 * Stored targets that cannot be chosen are kept in a separate list, shown as tiles, and merged
 * back by save().
 */
#include "ZelmoPage/interlock/emergency_stop_page.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>
#include <algorithm>

#include "ZelmoLib/commands/equipment_commands.h"
#include "ZelmoLib/commands/program_commands.h"
#include "ZelmoLib/api/model_reads.h"
#include "ZelmoLib/connection/zelmo_controller.h"
#include "ZelmoPage/global_access.h"
#include "ZelmoPage/interlock/interlock_page_parts.h"
#include "ZelmoLib/json_util.h"
#include "ZelmoWidget/interlock/interlock_tile.h"
#include "ZelmoWidget/kit/buttons.h"
#include "ZelmoWidget/kit/kit_accessible.h"
#include "ZelmoWidget/kit/drag_scroll.h"
#include "ZelmoWidget/kit/list_rows.h"
#include "ZelmoWidget/kit/lists.h"
#include "ZelmoWidget/kit/panels.h"
#include "ZelmoWidget/kit/popup_menu.h"
#include "ZelmoWidget/kit/text_input.h"
#include "ZelmoWidget/kit/zelmo_bottom_sheet.h"
#include "ZelmoWidget/kit/zelmo_dialog.h"
#include "ZelmoWidget/kit/zelmo_icons.h"
#include "ZelmoWidget/kit/zelmo_style.h"

namespace zelmo {

namespace bj = boost::json;

namespace {

using interlock_pages::word;

}  // namespace

// ---- EmergencyStopPage ------------------------------------------------------------------------

EmergencyStopPage::EmergencyStopPage(QWidget* parent) : ProgramListPage(QStringLiteral("em_stop"), "exec", parent) {}

// Reads the programs first and then, if it is still needed, the point list that the editors offer
// points from. The programs are returned whatever becomes of the point list, so a failure there
// does not hide the list.
QCoro::Task<Outcome<bj::object>> EmergencyStopPage::readPrograms() {
  // The page may be left while a read is out: nothing of it is touched after that.
  QPointer<EmergencyStopPage> self = this;
  std::shared_ptr<ZelmoController> current = rsys().currentShared();
  if (!current) co_return Outcome<bj::object>::notSent(QString::fromLatin1(not_sent::kOffline));
  Outcome<bj::object> read = co_await current->programs().getEmergencyStopSettings();
  if (!self) co_return read;
  if (!m_pointListAsked) {
    // Set before the wait, so a second read that starts meanwhile does not ask for the point list
    // again.
    m_pointListAsked = true;
    // The current controller is fetched anew, because the connection may have changed or gone
    // while the programs were read.
    if (std::shared_ptr<ZelmoController> c = rsys().currentShared()) {
      Outcome<bj::object> got = co_await c->equipment().getPointList();
      if (!self) co_return read;
      // Not read (refused, unanswered, not sent): asked again with the next read, and the
      // points read before stay.
      if (!got)
        m_pointListAsked = false;
      else
        pointList = std::move(got).value();
    }
  }
  co_return read;
}

// The switch of this list stands for the program's "exec" flag, the same one that save() passes on
// with a modify.
QCoro::Task<Sent> EmergencyStopPage::sendEnable(QString id, bool on) {
  std::shared_ptr<ZelmoController> c = rsys().currentShared();
  if (!c) co_return Sent::notSent(QString::fromLatin1(not_sent::kOffline));
  co_return co_await c->programs().enableEmergencyStopProgram(id, on);
}

void EmergencyStopPage::openEditor(std::optional<QString> id) {
  rsys().popPage();
  // The point list is passed by value, so a later read by this page does not change the choices of
  // an editor that is already open.
  rsys().pushPage(new ModifyEmergencyStopPage(this, pointList, std::move(id)));
}

void EmergencyStopPage::add() {
  // The limit counts the programs listed: none are known before the list was read.
  if (!loadedOnce()) return;
  // Popped only after the check above, so an unread list leaves the screen as it is. Past this
  // point the page is popped in both cases, before the limit dialog or the editor appears.
  rsys().popPage();
  // With three programs listed the editor opens for a fourth; with four the dialog appears
  // instead.
  if (programs.size() >= 4) {
    // The page is passed as a QPointer parameter, which the coroutine frame owns. A captured this
    // would be lost with the temporary lambda.
    launch([](QPointer<EmergencyStopPage> self) -> QCoro::Task<void> {
      if (!self) co_return;
      co_await self->alive(ZelmoDialog::error(self, QStringLiteral("em_stop_max_limit")));
    }(this));
    return;
  }
  rsys().pushPage(new ModifyEmergencyStopPage(this, pointList, std::nullopt));
}

// ---- ModifyEmergencyStopPage ------------------------------------------------------------------

bj::value ModifyEmergencyStopPage::storedEntries(const QString& id) const {
  // (an editor of the program as the list holds it, never shown)
  return ModifyEmergencyStopPage(m_list, m_pointList, id).entries();
}

// Snapshot of the editable fields, with the hidden targets under a key of their own, so removing
// one of them changes the snapshot too. Unticked targets are left out, which makes an entry set to
// false equal to no entry.
bj::value ModifyEmergencyStopPage::entries() const {
  bj::array targets;
  for (auto it = targetSelection.value().cbegin(); it != targetSelection.value().cend(); ++it)
    if (it.value()) targets.push_back(json::fromQ(it.key()));
  return bj::object{{"name", json::fromQ(name.value())},
                    {"trigger", json::fromQ(trigger.value())},
                    {"target", std::move(targets)},
                    {"hidden", json::fromStringList(m_hiddenTargets)}};
}

ModifyEmergencyStopPage::ModifyEmergencyStopPage(ProgramListPage* list, bj::object pointList,
                                                 std::optional<QString> selectedId, QWidget* parent)
    : ProgramEditor(list, std::move(selectedId), parent), m_pointList(pointList) {
  title = m_id ? QStringLiteral("edit_em_stop") : QStringLiteral("add_em_stop");
  // A copy of the list's programs that the record pointer refers to, so the pointer is valid
  // within this constructor only.
  const bj::object all = m_list ? m_list->programs : bj::object();
  const bj::object* record = m_id ? json::getObject(all, json::toStd(*m_id)) : nullptr;
  QStringList ownTargets;
  if (record) {
    m_storedName = json::stringOr(*record, "name");
    name.set(m_storedName);
    trigger.set(json::stringOr(*record, "trigger"));
    m_execAtOpen = json::isTrue(*record, "exec");
    if (const bj::array* t = json::getArray(*record, "target")) ownTargets = json::toStringList(*t);
  }
  // Triggers and targets of the other programs. A point found here is not offered in either role,
  // while the edited program's own points stay available.
  QStringList used;
  for (const auto& m : all) {
    const bj::object* rec = m.value().if_object();
    if (!rec || (m_id && json::toQ(m.key()) == *m_id)) continue;
    used.append(json::stringOr(*rec, "trigger"));
    if (const bj::array* t = json::getArray(*rec, "target")) used += json::toStringList(*t);
  }
  for (const auto& m : pointList) {
    const bj::object* p = m.value().if_object();
    const QString id = json::toQ(m.key());
    if (!p || used.contains(id)) continue;
    const QString type = json::stringOr(*p, "type");
    // These three types can serve as the input signal; offeredAc() later narrows the targets to
    // "Ac".
    if (type != "Status" && type != "Switch" && type != "Ac") continue;
    bj::object entry{
        {"label", json::fromQ(json::stringOr(*p, "name"))}, {"selected", false}, {"type", json::fromQ(type)}};
    if (auto icon = ZelmoIcons::pointIconMap().value(json::stringOr(*p, "icon"))) entry["icon"] = json::fromQ(*icon);
    // The base set for both kinds of choices. It is filled here and only read afterwards, so a
    // choice taken away later can be restored from it.
    m_offered[m.key()] = std::move(entry);
  }
  const QString storedTrigger = trigger.value();
  // Leaves this program's targets out of the trigger choices, except for the stored trigger
  // itself. With S1, A1 and A2 offered, trigger S1 and target A1, the trigger choices are A2 and
  // S1, and the target choices are A1, ticked, and A2.
  for (const auto& m : m_offered)
    if (!ownTargets.contains(json::toQ(m.key())) || json::toQ(m.key()) == storedTrigger)
      m_triggerChoices[m.key()] = m.value();
  // The stored input signal is shown as it is stored, also when it is not offered.
  if (!storedTrigger.isEmpty() && !m_triggerChoices.contains(json::toStd(storedTrigger))) {
    const bj::object* point = json::getObject(pointList, json::toStd(storedTrigger));
    const QString label = point ? json::stringOr(*point, "name") : QString();
    bj::object entry{{"label", json::fromQ(label.isEmpty() ? storedTrigger : label)}, {"selected", false}};
    if (auto icon = point ? ZelmoIcons::pointIconMap().value(json::stringOr(*point, "icon")) : std::nullopt)
      entry["icon"] = json::fromQ(*icon);
    m_triggerChoices[json::toStd(storedTrigger)] = std::move(entry);
  }
  sortDataTrigger();
  // Needs the stored trigger to be set already, since that unit is excluded from the targets.
  m_targetChoices = offeredAc(trigger.value());
  SelectionMap selection;
  for (auto& m : m_targetChoices) {
    const bool on = ownTargets.contains(json::toQ(m.key()));
    m.value().as_object()["selected"] = on;
    // Each choice gets an entry in the selection, unticked ones with false. The sheet and the page
    // both work on this map.
    selection.insert(json::toQ(m.key()), on);
  }
  targetSelection.set(selection);
  // Stored targets that cannot be chosen are listed as stored; the input signal among them
  // says that the save leaves it out.
  for (const QString& t : ownTargets)
    if (!m_targetChoices.contains(json::toStd(t)) && !m_hiddenTargets.contains(t)) m_hiddenTargets.append(t);
  // Connected last, so that the values set above do not run the handlers while the choices are
  // still being built.
  connect(&trigger, &ObservableBase::changed, this, [this] { triggerChanged(); });
  connect(&targetSelection, &ObservableBase::changed, this, [this] { selectionChanged(); });
}

// Copies the offered "Ac" points except the given one, which is how the input signal is kept from
// becoming its own target. An empty id excludes nothing that has a real key.
bj::object ModifyEmergencyStopPage::offeredAc(const QString& without) const {
  bj::object out;
  for (const auto& m : m_offered) {
    const bj::object& e = m.value().as_object();
    if (json::stringOr(e, "type") == QLatin1String("Ac") && json::toQ(m.key()) != without) out[m.key()] = e;
  }
  return out;
}

// A JSON object keeps insertion order, and erasing an entry can move the last one into the gap, so
// the object is rebuilt in key order. Keys compare as text: "10" comes before "9".
void ModifyEmergencyStopPage::sortDataTrigger() {
  std::vector<std::pair<std::string, bj::value>> items;
  for (const auto& m : m_triggerChoices) items.emplace_back(std::string(m.key()), m.value());
  std::sort(items.begin(), items.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  m_triggerChoices = {};
  for (auto& [k, v] : items) m_triggerChoices[k] = std::move(v);
}

// Rebuilds the target choices around the new input signal. A unit that was the trigger before
// comes back as a choice, unticked unless it is a stored hidden target.
void ModifyEmergencyStopPage::triggerChanged() {
  const QString p = trigger.value();
  bj::object next = offeredAc(p);
  SelectionMap selection = targetSelection.value();
  for (auto& m : next) {
    // Carries the tick over from the old choices, so it has to run before they are replaced below.
    const bj::object* before = json::getObject(m_targetChoices, m.key());
    m.value().as_object()["selected"] = before && json::isTrue(*before, "selected");
  }
  // Must happen before the selection is set, because selectionChanged() walks these choices and
  // removes the ticked ones from the trigger menu. As the new trigger is no longer among them, its
  // menu entry cannot be removed.
  m_targetChoices = std::move(next);
  // The new trigger loses its tick as a target. The key is tested first, so no entry is created
  // for a point that was not a target choice.
  if (selection.contains(p)) selection[p] = false;
  // A stored target that was the input signal can be chosen again: it is chosen, as stored.
  for (auto it = m_hiddenTargets.begin(); it != m_hiddenTargets.end();) {
    // With trigger A1 and stored targets A1 and A2, A1 starts out hidden. Picking S1 as trigger
    // makes A1 a choice again, so it moves from the hidden list to the ticked targets. Targets
    // that are hidden for another reason are not among the choices and stay.
    if (bj::value* choice = m_targetChoices.if_contains(json::toStd(*it))) {
      choice->as_object()["selected"] = true;
      selection[*it] = true;
      it = m_hiddenTargets.erase(it);
    } else {
      ++it;
    }
  }
  targetSelection.set(selection);
  // Called here as well, so the page follows the new trigger even if the selection came out the
  // same.
  refreshPage();
}

// Copies the ticks into the target choices and adjusts the trigger choices in the opposite
// direction: a ticked unit leaves the menu, an unticked one returns to it.
void ModifyEmergencyStopPage::selectionChanged() {
  const SelectionMap& selection = targetSelection.value();
  for (auto& m : m_targetChoices) {
    const QString id = json::toQ(m.key());
    const bool on = selection.value(id, false);
    m.value().as_object()["selected"] = on;
    if (on) {
      m_triggerChoices.erase(m.key());
    } else if (!m_triggerChoices.contains(m.key())) {
      // The entry is taken afresh from the offered set, since the one in the target choices
      // carries its own "selected" mark.
      if (const bj::value* offered = m_offered.if_contains(m.key())) m_triggerChoices[m.key()] = *offered;
    }
  }
  // Entries that return are appended at the end and erased ones may disturb the order, so the menu
  // is sorted again before it is redrawn.
  sortDataTrigger();
  refreshPage();
}

QWidget* ModifyEmergencyStopPage::openTargetSheet() {
  // The list gets the choices as they are now, and its ticks come back through targetSelection.
  auto* list = new MultiSelection(targetSelection, m_targetChoices);
  list->setObjectName(QStringLiteral("targetChoice"));
  launch([](QPointer<ModifyEmergencyStopPage> self, QWidget* list) -> QCoro::Task<void> {
    if (!self) co_return;
    co_await ZelmoBottomSheet::show(
        self, {.content = list, .leftTitle = ZelmoStyle::text(word(QStringLiteral("target")), ZelmoStyle::title)});
  }(this, list));
  return list;
}

QWidget* ModifyEmergencyStopPage::build() {
  ZelmoPage::build();
  auto* nameInput =
      new ZelmoTextInput(name.value(), &name, {.counter = true, .hintText = QStringLiteral("name"), .length = 30});
  nameInput->setObjectName(QStringLiteral("programName"));
  auto* content = region([this](KeyedRegion& r) {
    const QSize size = pageSize();
    const bool wide = size.width() > 560;
    // Each part is keyed by what it shows: picking a trigger leaves its menu in place.
    const QString layout = (wide ? QStringLiteral("w") : QStringLiteral("n")) + QString::number(size.height());
    QStringList triggers;
    for (const auto& m : m_triggerChoices) triggers << json::toQ(m.key());
    QStringList chosen;
    const SelectionMap& picked = targetSelection.value();
    // Counts a tick only if the unit is still a target choice, the same test that the rows below
    // and save() apply.
    for (auto it = picked.begin(); it != picked.end(); ++it)
      if (it.value() && m_targetChoices.contains(json::toStd(it.key()))) chosen << it.key();
    // The key lists the ids on offer but not the picked one. Ticking a target changes the offer
    // and so redraws the menu.
    r.child(QStringLiteral("trigger\n") + layout + QChar('\n') + triggers.join(QChar('\n')), [&] {
      auto* menu = new ZelmoPopupMenu(trigger, trigger.value(), ZelmoPopupMenu::entriesOf(m_triggerChoices),
                                      {.hintText = word(QStringLiteral("select")), .isKeyword = false, .width = 300});
      menu->setObjectName(QStringLiteral("triggerMenu"));
      auto* label = ZelmoStyle::text(word(QStringLiteral("select_input_signal")), ZelmoStyle::std);
      nameByLabel(menu, label->text());
      auto* box = new QWidget;
      // The cast gives both branches of the conditional a common type, which the two layout
      // classes do not have by themselves.
      QBoxLayout* l = wide ? static_cast<QBoxLayout*>(new QHBoxLayout(box)) : new QVBoxLayout(box);
      l->setContentsMargins(4, 8, 4, 8);
      if (wide) label->setFixedWidth(200);
      l->addWidget(label);
      l->addWidget(menu);
      if (wide) l->addStretch(1);
      return box;
    });
    // The blank lines separate chosen from hidden ids, so moving an id from one group to the other
    // changes the key. The trigger is included because the text and colour of a hidden tile depend
    // on it.
    r.child(QStringLiteral("targets\n") + layout + QChar('\n') + chosen.join(QChar('\n')) + QStringLiteral("\n\n") +
                m_hiddenTargets.join(QChar('\n')) + QStringLiteral("\n\n") + trigger.value(),
            [&] {
              auto* box = new QWidget;
              auto* col = new QVBoxLayout(box);
              col->setContentsMargins(4, 0, 4, 0);
              auto* head = new QWidget;
              auto* h = new QHBoxLayout(head);
              h->setContentsMargins(0, 0, 0, 0);
              h->addWidget(ZelmoStyle::text(word(QStringLiteral("sel_target")), ZelmoStyle::std), 1);
              auto* add = new StdIconButton(
                  QStringLiteral("assets/icons/add.svg"), [this] { openTargetSheet(); }, 28, ZelmoColors::active);
              add->setObjectName(QStringLiteral("addTarget"));
              h->addWidget(add);
              col->addWidget(head);
              auto* rows = new QWidget;
              auto* v = new QVBoxLayout(rows);
              v->setContentsMargins(ZelmoMetrics::pagePadding);
              const SelectionMap& selection = targetSelection.value();
              for (auto it = selection.begin(); it != selection.end(); ++it) {
                const bj::object* e = json::getObject(m_targetChoices, json::toStd(it.key()));
                if (!it.value() || !e) continue;
                const QString icon = json::stringOr(*e, "icon");
                auto* row = new LabeledWidget(json::stringOr(*e, "label"),
                                              {.icon = icon.isEmpty() ? nullptr : new IconView(icon, QSize(24, 24))});
                row->setObjectName(QStringLiteral("target_") + it.key());
                v->addWidget(row);
              }
              for (const QString& id : m_hiddenTargets) v->addWidget(hiddenTargetTile(id));
              v->addStretch(1);
              auto* scroll = scrollArea({}, Qt::Vertical | Qt::Horizontal);
              scroll->setWidget(rows);
              auto* sunken = new Frame({scroll}, {.concave = true, .margin = QMargins(0, 4, 0, 4)});
              // The list takes the height left on the page but at least 120: a page height of 480
              // gives 165, and anything up to 435 gives 120.
              sunken->setFixedHeight(std::max(120, size.height() - 315));
              col->addWidget(sunken);
              return box;
            });
  });
  content->setObjectName(QStringLiteral("emStopContent"));
  buildEditor({content}, {nameInput});
  return body;
}

QWidget* ModifyEmergencyStopPage::hiddenTargetTile(const QString& id) {
  // Listed as it is stored, to be kept or removed; it cannot be chosen again.
  const bj::object* point = json::getObject(m_pointList, json::toStd(id));
  // A point missing from the list is titled "unknown_target", while one with an empty name falls
  // back to its id below. The id is in the tile's text line in any case.
  const QString title = point ? json::stringOr(*point, "name") : word(QStringLiteral("unknown_target"));
  const QString icon = (point ? ZelmoIcons::pointIconMap().value(json::stringOr(*point, "icon")) : std::nullopt)
                           .value_or(QStringLiteral("assets/icons/question.svg"));
  const bool isTrigger = id == trigger.value();
  const std::vector<InterlockText::Line> lines{
      {word(isTrigger ? QStringLiteral("trigger_is_target") : QStringLiteral("target_not_offered")), id, QString(),
       isTrigger ? ZelmoColors::alert : ZelmoColors::fontGray}};
  // The first callback is empty, so the tile has no action of its own besides the removal in the
  // second one.
  auto* t = interlockTile(
      icon, title.isEmpty() ? id : title, lines, [] {},
      [this, id, shown = title.isEmpty() ? id : title] {
        // The id and the shown name are passed by value, as the tile may be redrawn while the
        // dialog is open.
        launch([](QPointer<ModifyEmergencyStopPage> self, QString id, QString shown) -> QCoro::Task<void> {
          if (!self) co_return;
          // Anything but a definite true leaves the target in place. The page is checked again
          // because it may have been destroyed during the wait.
          if (co_await self->alive(ZelmoDialog::confirmDelete(self, QStringLiteral("conf_del_action"), shown)) !=
                  true ||
              !self)
            co_return;
          self->removeHiddenTarget(id);
        }(this, id, shown));
      });
  t->setObjectName(QStringLiteral("hiddenTarget_") + id);
  return t;
}

void ModifyEmergencyStopPage::removeHiddenTarget(const QString& id) {
  // Changes the editor's list only; the stored program keeps the target until save() sends the new
  // one. An id that is not in the list causes no refresh.
  if (m_hiddenTargets.removeAll(id) > 0) refreshPage();
}

// Joins ticked and hidden targets, checks the result and sends it. Hidden ones are included so
// that editing something else does not drop them.
QCoro::Task<void> ModifyEmergencyStopPage::save() {
  QStringList targets;
  const SelectionMap& selection = targetSelection.value();
  for (auto it = selection.begin(); it != selection.end(); ++it)
    if (it.value() && m_targetChoices.contains(json::toStd(it.key()))) targets.append(it.key());
  for (const QString& t : m_hiddenTargets)
    if (t != trigger.value() && !targets.contains(t)) targets.append(t);
  std::shared_ptr<ZelmoController> c = rsys().currentShared();
  if (!c) co_return;
  const QString nm = name.value();
  const QString input = trigger.value();
  QString refusal;
  if (nm.trimmed().isEmpty())
    refusal = QStringLiteral("no_name");
  else if (const auto info = input.isEmpty() ? nullptr : c->model().pointData(input); !info || info->empty())
    refusal = QStringLiteral("no_input_signal");
  else if (targets.isEmpty())
    refusal = QStringLiteral("no_target");
  if (!refusal.isEmpty()) {
    co_await alive(ZelmoDialog::error(this, refusal));
    co_return;
  }
  const EmergencyStopProgram p{nm, input, targets};
  // The enable flag as the list holds it now: a switch turned while the editor was open counts.
  const bool exec = listed() ? json::isTrue(*listed(), "exec") : m_execAtOpen;
  const std::optional<QString> id = m_id;
  co_await alive(editFlow(programSteps(
      [c, id, p, exec]() -> QCoro::Task<Sent> {
        if (id) return c->programs().modifyEmergencyStopProgram(*id, exec, p);
        // The coroutine is this inner lambda, and its parameters keep the controller and the
        // program alive until the answer. The returned string is dropped, so add and modify have
        // the same result type.
        return [](std::shared_ptr<ZelmoController> c, EmergencyStopProgram p) -> QCoro::Task<Sent> {
          co_return (co_await c->programs().addEmergencyStopProgram(std::move(p))).then([](QString) { return Done{}; });
        }(c, p);
      },
      nm)));
}

QCoro::Task<void> ModifyEmergencyStopPage::remove() {
  std::shared_ptr<ZelmoController> c = rsys().currentShared();
  if (!c) co_return;
  const QString id = m_id.value_or(QString());
  // Passed as a callback, so the delete request is made when removeProgram() calls it. It captures
  // the controller and the id, not the page.
  co_await removeProgram([c, id] { return c->programs().deleteEmergencyStopProgram(id); }, QStringLiteral("succeed"),
                         QStringLiteral("conf_del_em_stop"), name.value());
}

}  // namespace zelmo
