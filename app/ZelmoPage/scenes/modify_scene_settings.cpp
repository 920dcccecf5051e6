/*
 * Two editors work on one scene: a page that holds its name, its icon and a map of actions keyed
 * by point identifier, and a sheet that edits one entry of that map. The sheet works on a copy and
 * hands its result to a callback; the page writes it into its own record and bumps actionRefresh,
 * which redraws the rows. Saving checks the entries, merges them with the stored actions where
 * needed and sends an add or a modify. Saving and deleting share the steps made by sceneSteps.
 * Both editors compare against a snapshot from opening to tell whether something is unsaved.
 */
#include "ZelmoPage/scenes/modify_scene_settings.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QSet>
#include <QVBoxLayout>

#include "ZelmoLib/commands/equipment_commands.h"
#include "ZelmoLib/api/model_reads.h"
#include "ZelmoLib/connection/zelmo_controller.h"
#include "ZelmoPage/global_access.h"
#include "ZelmoLib/json_util.h"
#include "ZelmoLib/logging.h"
#include "ZelmoLib/status/point_status.h"
#include "ZelmoLib/status/status_registry.h"
#include "ZelmoPage/scenes/scene_settings_page.h"
#include "ZelmoWidget/equipment/scene_screen.h"
#include "ZelmoWidget/kit/buttons.h"
#include "ZelmoWidget/kit/kit_accessible.h"
#include "ZelmoWidget/kit/list_rows.h"
#include "ZelmoWidget/kit/panels.h"
#include "ZelmoWidget/kit/point_rows.h"
#include "ZelmoWidget/kit/popup_menu.h"
#include "ZelmoWidget/kit/selection_buttons.h"
#include "ZelmoWidget/kit/text_input.h"
#include "ZelmoWidget/kit/zelmo_bottom_sheet.h"
#include "ZelmoWidget/kit/zelmo_dialog.h"
#include "ZelmoWidget/kit/zelmo_icons.h"
#include "ZelmoWidget/kit/zelmo_style.h"
#include "ZelmoWidget/scenes/operation_screen.h"
#include "ZelmoWidget/schedules/schedule_action_tile.h"
#include "ZelmoWidget/settings/settings_parts.h"

namespace zelmo {

namespace bj = boost::json;

namespace {

const QString kQuestion = QStringLiteral("assets/icons/question.svg");

QFrame* divider() {
  auto* line = new QFrame;
  line->setFrameShape(QFrame::HLine);
  line->setStyleSheet(QStringLiteral("color:%1").arg(ZelmoColors::lightGray.name()));
  return line;
}

// The menu of the points `ids`, each read from the point list when drawn.
MenuRowSource pointMenu(std::shared_ptr<const QStringList> ids) {
  return PointRows::menu(
      std::move(ids),
      [](const QString& id) {
        // The controller is looked up at each read instead of being captured, so the menu follows
        // a change of connection and gives no record while there is none.
        ZelmoController* c = rsys().current();
        return c ? c->model().pointData(id) : nullptr;
      },
      ZelmoIcons::pointIconMap(), kQuestion);
}

// Starts a re-read of the scenes and does not wait for it.
void rereadScenes() {
  // The controller goes in as an argument, not as a capture: a coroutine copies its parameters
  // into its frame, while the captures of this temporary lambda would be gone after the first
  // suspension. The shared pointer also keeps the controller alive during the read.
  launch([](std::shared_ptr<ZelmoController> c) -> QCoro::Task<void> {
    if (!c) co_return;
    const Sent read = co_await c->equipment().updateScene();
    if (!read) qCWarning(lcUi) << "scene re-read failed:" << read.word();
  }(rsys().currentShared()));
}

}  // namespace

// ---- ModifySceneActionPage --------------------------------------------------------------------

const QStringList ModifySceneActionPage::kOperableTypes = {"Switch",  "Level", "LevelSw", "Ac",  "Hrv",    "Rgbw",
                                                           "Shutter", "Lock",  "Dehumi",  "Apu", "Chiller"};

// An empty `id` means a new action, for a point the user chooses here; otherwise the sheet edits
// the entry of that point, and `actions` is that entry. The points on offer are gathered once, so
// one that appears later is not offered in an open sheet.
ModifySceneActionPage::ModifySceneActionPage(std::function<void(bj::object)> onDone, QString id, bj::object actions,
                                             QStringList existingId, QWidget* parent)
    : SheetEditor(parent), m_onDone(std::move(onDone)), m_id(std::move(id)), m_actions(std::move(actions)) {
  auto offered = std::make_shared<QStringList>();
  if (ZelmoController* c = rsys().current()) {
    const QSet<QString> existing(existingId.cbegin(), existingId.cend());
    const bool adding = m_id.isEmpty();
    // One walk over the held entries; no row is made for any point.
    for (const auto& [key, record] : c->model().pointRegistry().entries()) {
      if (!record) continue;
      const std::string_view type = PointRows::text(record->info(), "type");
      // The comparison is case-sensitive: "Level" is offered, "level" would not be. A point
      // without a listed type is left out.
      if (!kOperableTypes.contains(QLatin1StringView(type.data(), qsizetype(type.size())))) continue;
      // Only when adding can the keys of m_actions be point identifiers; when editing they are the
      // fields of a single entry and say nothing about other points.
      if (adding && m_actions.contains(key)) continue;
      const QString pid = QString::fromStdString(key);
      if (existing.contains(pid)) continue;
      offered->append(pid);
    }
  }
  m_offered = offered;
  if (!m_id.isEmpty())
    selection.set(m_id);
  else if (!m_offered->isEmpty())
    selection.set(m_offered->first());
  // Taken after the first choice is made, so that the point preselected for a new action does not
  // count as a change by the user.
  m_openedSelection = selection.value();
}

// Another point counts as a change whatever its values are. For the same point, the editor's
// actions are compared with those it gave right after it was made, so values the screen fills in
// by itself are not taken for edits. Without an editor there is nothing to lose.
bool ModifySceneActionPage::hasUnsavedChanges() const {
  if (selection.value() != m_openedSelection) return true;
  return m_editor && m_openedEntry && m_editor->getActions() != *m_openedEntry;
}

QWidget* ModifySceneActionPage::build() {
  ZelmoPage::build();
  auto* box = new QWidget;
  auto* col = new QVBoxLayout(box);
  col->setContentsMargins(ZelmoMetrics::cardPadding);
  col->setSpacing(0);
  if (m_offered->isEmpty()) {
    col->addWidget(new EmptyScreen(QStringLiteral("assets/icons/no_data.svg"), QStringLiteral("no_device")), 1,
                   Qt::AlignCenter);
    return box;
  }
  const bool add = m_id.isEmpty();
  const QString heading = rsys().getWord(add ? QStringLiteral("select_device") : QStringLiteral("dev"));
  col->addWidget(ZelmoStyle::text(heading, ZelmoStyle::titleS));
  col->addSpacing(6);
  if (add) {
    auto* menu = new ZelmoPopupMenu(selection, selection.value(), pointMenu(m_offered), {.isKeyword = false});
    menu->setObjectName(QStringLiteral("pointMenu"));
    nameByLabel(menu, heading);
    col->addWidget(menu);
  } else {
    // The point offered as it is listed; one not offered by its identifier.
    const MenuRowSource offered = pointMenu(m_offered);
    const int row = offered.rowOf(m_id);
    const MenuRow item = row >= 0 ? offered.read(row) : MenuRow{.text = m_id, .icon = kQuestion};
    const QString label = item.text;
    const QString icon = item.icon;
    auto* device = new Frame({new LabeledWidget(label, {.icon = new IconView(icon, QSize(24, 24))})},
                             {.padding = QMargins(10, 8, 10, 8)});
    device->setObjectName(QStringLiteral("deviceBox"));
    // The box is named by what it holds, as the chooser of a new action is; the device's
    // own name stays a text of its own.
    setAccessibleRole(device, QAccessible::Grouping);
    device->setAccessibleName(heading);
    col->addWidget(device);
  }
  col->addSpacing(12);
  // The region watches the selection that the menu writes, and the editor is keyed by the point,
  // so another choice brings another OperationScreen. m_editor follows it, because done() and
  // hasUnsavedChanges() read the values from there.
  auto* editors = region([this](KeyedRegion& r) {
    const QString chosen = r.watch(selection);
    if (chosen.isEmpty()) return;
    m_editor = r.child(chosen, [&] {
      auto* screen = new OperationScreen(rsys().current(), chosen, m_actions);
      // Only the first editor of the point chosen at opening sets the reference. After going from
      // point A to B and back to A, the entry remembered is still the one from the first A.
      if (chosen == m_openedSelection && !m_openedEntry) m_openedEntry = screen->getActions();
      return screen;
    });
  });
  editors->setObjectName(QStringLiteral("actionEditor"));
  col->addWidget(editors, 1);
  col->addWidget(divider());
  // The width is three quarters of the page, cut to a whole number: 405 gives 303. It is worked
  // out once, when the page is built.
  auto* done = new ZelmoButton(QStringLiteral("done"), {.callback = [this] { this->done(); },
                                                        .color = ZelmoColors::active,
                                                        .width = int(pageSize().width() * 0.75),
                                                        .height = ZelmoMetrics::largeButtonHeight,
                                                        .labelStyle = ZelmoStyle::buttonLabel});
  done->setObjectName(QStringLiteral("done"));
  col->addWidget(done, 0, Qt::AlignHCenter);
  return box;
}

OperationScreen* ModifySceneActionPage::editor() const { return m_editor; }

// Hands over the result in one of two shapes, which the callbacks of openAddSheet and
// openEditSheet rely on: a new action for point P1 gives {"P1": entry}, an edited one gives the
// bare entry. With no editor, as when no point is on offer, it does nothing.
void ModifySceneActionPage::done() {
  if (!m_editor) return;
  // A value that is no number is said, never left out of the entry unsaid.
  if (const QString problem = m_editor->valueProblem(); !problem.isEmpty()) {
    // findChild gives null when the editor has no row of that name, so the refusal can come
    // without a widget to point at.
    refuse(QStringLiteral("invalid_input"), problem, m_editor->findChild<QWidget*>(QStringLiteral("row_av")));
    return;
  }
  bj::object entry = m_editor->getActions();
  bj::object result;
  if (m_id.isEmpty())
    result[json::toStd(m_editor->targetId())] = std::move(entry);
  else
    result = std::move(entry);
  const QString pid = m_id.isEmpty() ? m_editor->targetId() : m_id;
  // The callback runs before the sheet closes, so the page's record already holds the entry when
  // the keyboard is sent to its row.
  if (m_onDone) m_onDone(std::move(result));
  // The keyboard goes on to the point's row in the scene editor.
  closeTaken(QStringLiteral("action_") + pid);
}

// ---- ModifySceneSettingsPage ------------------------------------------------------------------

ModifySceneSettingsPage::ModifySceneSettingsPage(RefreshHolder* listRefresh, std::optional<QString> id, QWidget* parent)
    : EditorPage(parent), m_listRefresh(listRefresh), m_id(std::move(id)) {
  // The record is the page's own working copy; edits change it and leave the controller's scene
  // alone. For a new scene, or without a controller, it stays empty.
  if (m_id)
    if (ZelmoController* c = rsys().current()) m_record = c->model().sceneData(*m_id);
  name.set(m_id ? json::stringOr(m_record, "name") : QString());
  // A new scene starts with the first icon of the map; value(0) gives an empty string if the map
  // has none.
  icon.set(m_id ? json::stringOr(m_record, "icon") : ZelmoIcons::sceneIconMap().keys().value(0));
  title = m_id ? QStringLiteral("edit_scene") : QStringLiteral("add_scene");
  // Must come after name and icon are set, since entries() reads both; taken earlier, an untouched
  // page would count as changed.
  m_opened = entries();
}

// Puts what the user can edit into one object of fixed shape, so that two states can be compared
// with ==. A missing "action" is given as an empty object, which makes a record without one equal
// to a record whose actions were all removed.
bj::object ModifySceneSettingsPage::entries() const {
  const bj::object* actions = json::getObject(m_record, "action");
  return {{"name", json::fromQ(name.value())},
          {"icon", json::fromQ(icon.value())},
          {"action", actions ? *actions : bj::object()}};
}

// Gives a held record the same shape as entries(). The two must keep the same keys and defaults,
// because readStored() compares their results.
bj::object ModifySceneSettingsPage::entriesOf(const bj::object& record) {
  const bj::object* actions = json::getObject(record, "action");
  return {{"name", json::fromQ(json::stringOr(record, "name"))},
          {"icon", json::fromQ(json::stringOr(record, "icon"))},
          {"action", actions ? *actions : bj::object()}};
}

// Equality of JSON objects does not depend on the order of their members, so removing an action
// and adding the same one again leaves nothing unsaved.
bool ModifySceneSettingsPage::hasUnsavedChanges() const { return entries() != m_opened; }

// The scene's own name is left out, so that saving it under an unchanged name is no clash. A new
// scene has no identifier yet and is compared with all the names; without a connection the list is
// empty.
QStringList ModifySceneSettingsPage::otherSceneNames() const {
  QStringList others;
  ZelmoController* c = rsys().current();
  if (!c) return others;
  for (const QString& other : c->model().sceneIdList())
    if (!m_id || other != *m_id) others << json::stringOr(c->model().sceneData(other), "name");
  return others;
}

// Creates "action" when it is missing or no object, so that callers can write to it at once. The
// reference points into m_record and must not be used after the record is replaced. A call that
// only reads may add an empty map, which entries() does not count as a change.
bj::object& ModifySceneSettingsPage::actionMap() {
  bj::value& v = m_record["action"];
  if (!v.is_object()) v = bj::object();
  return v.as_object();
}

// To be called after each change of the action map. The re-read brings the controller's scenes up
// to date and leaves m_record alone, so the edits survive it; the bump redraws the rows from the
// record.
void ModifySceneSettingsPage::actionsChanged() {
  rereadScenes();
  actionRefresh.bump();
}

QWidget* ModifySceneSettingsPage::build() {
  ZelmoPage::build();
  setBackButton();
  // Header: the icon with its pencil, the name, the "+" of the actions.
  // The icon panel with its round pencil button, as the device and group editors show it.
  auto* iconTile = new settings::LargeIconTile(icon, ZelmoIcons::sceneIconMap(), 60, [this] { openIconSheet(); });
  iconTile->setObjectName(QStringLiteral("sceneIcon"));
  auto* iconBox = new QWidget;
  auto* iconRow = new QHBoxLayout(iconBox);
  iconRow->setContentsMargins(0, 0, 0, 0);
  iconRow->addStretch(1);
  iconRow->addWidget(iconTile);
  iconRow->addStretch(1);
  auto* nameInput =
      new ZelmoTextInput(name.value(), &name, {.counter = true, .hintText = QStringLiteral("name"), .length = 30});
  nameInput->setObjectName(QStringLiteral("sceneName"));
  auto* addRow = new QWidget;
  auto* addLine = new QHBoxLayout(addRow);
  addLine->setContentsMargins(4, 8, 4, 0);
  addLine->addWidget(ZelmoStyle::text(rsys().getWord(QStringLiteral("scene_action")), ZelmoStyle::title), 1);
  auto* addButton = new StdIconButton(
      QStringLiteral("assets/icons/add.svg"), [this] { openAddSheet(); }, 28, ZelmoColors::active);
  addButton->setObjectName(QStringLiteral("addAction"));
  addLine->addWidget(addButton);

  auto* rows = region([this](KeyedRegion& r) {
    r.watch(actionRefresh);
    // The number goes into the key of each row, so that every run of the region makes new rows: P1
    // is "P1#4" in one run and "P1#5" in the next. Keyed by the point alone, a row could stay on
    // with the entry it had before an edit.
    ++m_generation;
    ZelmoController* c = rsys().current();
    bj::object* actions = json::getObjectMut(m_record, "action");
    if (!actions || !c) return;
    for (auto& member : *actions) {
      const QString pid = json::toQ(member.key());
      bj::object* entry = member.value().if_object();
      // Actions of points this connection does not know stay in the record and are saved.
      if (!entry || !c->model().hasPoint(member.key())) continue;
      auto* row = r.child(pid + QChar('#') + QString::number(m_generation), [&] {
        return new Frame({new SceneAction(
                             rsys().current(), pid, *entry,
                             [this, pid] {
                               // stable_erase keeps the order of the other actions; a plain erase
                               // would move the last one into the gap and its row would jump.
                               actionMap().stable_erase(json::toStd(pid));
                               actionsChanged();
                             },
                             [this, pid] { openEditSheet(pid); })},
                         {.margin = QMargins(0, 4, 0, 4)});
      });
      // This name must match the one that ModifySceneActionPage::done() passes to closeTaken, or
      // the keyboard does not find the row.
      row->setObjectName(QStringLiteral("action_") + pid);
    }
  });
  rows->setObjectName(QStringLiteral("actionRows"));

  auto* saveButton = new ZelmoTextButton(QStringLiteral("save"),
                                         {.labelStyle = ZelmoStyle::std.withColor(ZelmoColors::active).withWeight(600),
                                          .onTap = [this] { launch(save()); }});
  saveButton->setObjectName(QStringLiteral("save"));
  QList<QWidget*> footer;
  // Only a scene that has an identifier can be deleted, so a new one gets no footer.
  if (m_id) {
    auto* del = new ZelmoButton(QStringLiteral("delete"), {.callback = [this] { launch(remove()); },
                                                           .color = ZelmoColors::alert,
                                                           .width = 200,
                                                           .height = ZelmoMetrics::largeButtonHeight,
                                                           .labelStyle = ZelmoStyle::buttonLabel});
    del->setObjectName(QStringLiteral("delete"));
    footer = {divider(), centredRow(del)};
  }
  QuickBuild([&] { appBar = createAppBar(titleLabel(), {.leading = leading, .actions = {saveButton}}); }, {rows},
             {iconBox, nameInput, addRow, divider()}, footer);
  return body;
}

// Starts the sheet without waiting for it and returns its content. A choice goes straight into
// `icon`, so there is no result to take over when the sheet closes.
QWidget* ModifySceneSettingsPage::openIconSheet() {
  // The icons act as radio buttons over the icon holder; the sheet stays open after a choice.
  auto* grid = new SelectionButtons(icon, ZelmoIcons::sceneIconMap(), icon.value());
  grid->setObjectName(QStringLiteral("iconChoice"));
  launch([](QPointer<ModifySceneSettingsPage> self, QWidget* grid) -> QCoro::Task<void> {
    if (!self) co_return;
    co_await ZelmoBottomSheet::show(
        self, {.content = grid,
               .heightFactor = ZelmoMetrics::sheetShort,
               .middleTitle = ZelmoStyle::text(rsys().getWord(QStringLiteral("sel_icon")), ZelmoStyle::title)});
  }(this, grid));
  return grid;
}

// Shows the sheet for both adding and editing and returns at once. The edited action does not come
// from the awaited call but through the callback given to `page`, so closing the sheet without
// "done" changes nothing in the record.
QWidget* ModifySceneSettingsPage::openActionSheet(ModifySceneActionPage* page, const QString& titleKey) {
  launch([](QPointer<ModifySceneSettingsPage> self, QWidget* page, QString titleKey) -> QCoro::Task<void> {
    if (!self) co_return;
    co_await ZelmoBottomSheet::show(self, {.content = page,
                                           .heightFactor = ZelmoMetrics::sheetTall,
                                           .leftTitle = ZelmoStyle::text(rsys().getWord(titleKey), ZelmoStyle::title)});
  }(this, page, titleKey));
  return page;
}

// All points that have an action already are passed as existing and are not offered, including
// those that get no row here. The map holds one entry for each point, and a second one would
// overwrite the first.
QWidget* ModifySceneSettingsPage::openAddSheet() {
  QStringList existing;
  if (const bj::object* actions = json::getObject(m_record, "action"))
    for (const auto& m : *actions) existing.append(json::toQ(m.key()));
  auto* page = new ModifySceneActionPage(
      [self = QPointer<ModifySceneSettingsPage>(this)](bj::object result) {
        // The page may be gone when the sheet reports back. The test for an empty result must come
        // before begin() is read, which would have no member to point to.
        if (!self || result.empty()) return;
        self->actionMap()[result.begin()->key()] = result.begin()->value();
        self->actionsChanged();
      },
      {}, {}, existing);
  return openActionSheet(page, QStringLiteral("add_action"));
}

QWidget* ModifySceneSettingsPage::openEditSheet(const QString& pointId) {
  const bj::object* actions = json::getObject(m_record, "action");
  const bj::object* entry = actions ? json::getObject(*actions, json::toStd(pointId)) : nullptr;
  // No existing points are passed, so the edited point itself can stay among those on offer, from
  // which the sheet takes its name and icon.
  auto* page = new ModifySceneActionPage(
      [self = QPointer<ModifySceneSettingsPage>(this), pointId](bj::object result) {
        if (!self) return;
        // Replaces the whole entry instead of merging fields, so a field that the editor no longer
        // gives disappears.
        self->actionMap()[json::toStd(pointId)] = std::move(result);
        self->actionsChanged();
      },
      pointId, entry ? *entry : bj::object());
  return openActionSheet(page, QStringLiteral("edit_action"));
}

// Gives the actions to send. The edited map and the identifier are copied before the read is
// awaited, and no member of the page is used after it, so edits made in the meantime do not get
// into this save.
QCoro::Task<Outcome<bj::object>> ModifySceneSettingsPage::actionsToSave() {
  using R = Outcome<bj::object>;
  bj::object edited = actionMap();
  std::shared_ptr<ZelmoController> c = rsys().currentShared();
  // A new scene has no stored actions, and without a controller there is nowhere to read them. An
  // Admin account's edited map is sent as it stands.
  if (!m_id || !c || c->model().accountClass() == QLatin1String("Admin")) co_return R::answered(std::move(edited));
  const QString id = *m_id;
  // Another account sees the scene without the actions of points hidden from it; the
  // controller's own record gives them back, unchanged, so that the save keeps them.
  const R stored = co_await c->equipment().storedScene(id);
  // A failed read is passed on rather than answered with the edited map alone, which would drop
  // the hidden actions from the scene.
  if (!stored) co_return stored;
  const bj::object* storedActions = json::getObject(*stored, "action");
  if (!storedActions) co_return R::answered(std::move(edited));
  // Example: A, B and H are stored, H is hidden, and the user changed A, removed B and added C.
  // The result holds the new A, the stored H and C. B is known here but missing from the edited
  // map, so it counts as removed.
  bj::object merged;
  for (const auto& m : *storedActions) {
    if (!c->model().hasPoint(m.key()))
      merged[m.key()] = m.value();
    else if (const bj::value* v = edited.if_contains(m.key()))
      merged[m.key()] = *v;
  }
  // Adds what the stored scene did not have. Entries merged above are not overwritten, so for a
  // hidden point the stored action wins.
  for (const auto& m : edited)
    if (!merged.contains(m.key())) merged[m.key()] = m.value();
  co_return R::answered(std::move(merged));
}

QCoro::Task<void> ModifySceneSettingsPage::save() {
  QPointer<ModifySceneSettingsPage> self = this;
  EditSteps steps = sceneSteps(
      [self]() -> QCoro::Task<Sent> {
        std::shared_ptr<ZelmoController> c = rsys().currentShared();
        if (!self || !c) co_return Sent::notSent(QString::fromLatin1(not_sent::kOffline));
        auto read = self->actionsToSave();
        const Outcome<bj::object> toSave = co_await std::move(read);
        // The page may have been closed during the read, and its members are used below.
        if (!self) co_return Sent::notSent(QString::fromLatin1(not_sent::kOffline));
        if (!toSave) {
          qCWarning(lcUi) << "scene actions not read before the save:" << toSave.word();
          // Nothing is sent when the stored actions could not be read.
          co_return Sent::notSent(QString::fromLatin1(not_sent::kUnreadable));
        }
        // The identifier is read at the moment of sending. If readStored() has found the scene of
        // an earlier add, m_id is set by then and the same step changes that scene instead of
        // adding a second one.
        const std::optional<QString> id = self->m_id;
        co_return co_await (
            id ? c->equipment().modifyScene(*id, SceneChange{self->name.value(), self->icon.value(),
                                                             json::stringOr(self->m_record, "owner"), *toSave})
               : c->equipment().addScene(SceneDefinition{self->name.value(), self->icon.value(), *toSave}));
      },
      false);
  // An empty string means that the entries can be sent; otherwise it is the key of the word to
  // show. The name is checked first, so a page with neither name nor actions reports "no_name".
  steps.validate = [self]() -> QCoro::Task<QString> {
    if (!self) co_return QString();
    const QString n = self->name.value();
    // A name of blanks is no name.
    if (n.trimmed().isEmpty()) co_return QStringLiteral("no_name");
    const bj::object* actions = json::getObject(self->m_record, "action");
    if (!actions || actions->empty()) co_return QStringLiteral("no_action");
    co_return QString();
  };
  co_await alive(editFlow(std::move(steps)));
}

QCoro::Task<void> ModifySceneSettingsPage::remove() {
  if (!m_id) co_return;
  const std::optional<bool> answer =
      co_await alive(ZelmoDialog::confirmDelete(this, QStringLiteral("conf_del_scene"), name.value()));
  // A dialog closed without an answer gives no value, which stops the deletion just as a "no"
  // does.
  if (answer != true) co_return;
  // The step holds the controller and the identifier themselves, not the page, so sending does not
  // depend on the page still being there.
  EditSteps steps = sceneSteps(
      [c = rsys().currentShared(), id = *m_id]() -> QCoro::Task<Sent> {
        if (!c) co_return Sent::notSent(QString::fromLatin1(not_sent::kOffline));
        co_return co_await c->equipment().deleteScene(id);
      },
      true);
  // Must be set while the steps run, because rereadAfterChange() reads it to know that there will
  // be no row to focus. It is cleared afterwards, since the page stays open when the deletion
  // fails and may still be saved.
  m_deleting = true;
  co_await alive(editFlow(std::move(steps)));
  m_deleting = false;
}

// Hands over functions instead of values, so that the name and the other scenes' names are those
// at the time of the check. The third gives the name the scene was opened with, empty for a new
// scene.
NameCheck ModifySceneSettingsPage::names() const {
  // Two scenes whose names read the same cannot be told apart in the list.
  QPointer<const ModifySceneSettingsPage> self = this;
  return NameCheck([self] { return self ? self->name.value() : QString(); },
                   [self] { return self ? self->otherSceneNames() : QStringList(); },
                   [self] { return self && self->m_id ? json::stringOr(self->m_opened, "name") : QString(); });
}

// Builds what saving and deleting have in common around their own `send`. The page is left only
// after a success; after a failure it stays open with its entries.
EditSteps ModifySceneSettingsPage::sceneSteps(std::function<QCoro::Task<Sent>()> send, bool removes) {
  QPointer<ModifySceneSettingsPage> self = this;
  EditSteps steps{.send = std::move(send), .removes = removes};
  steps.reread = [self] {
    if (self) self->rereadAfterChange();
  };
  steps.after = [self](const Sent& outcome) {
    if (self && outcome) rsys().popPage();
  };
  return steps;
}

// The list gets no identifier after a deletion, whose row goes away, nor after an add, because
// m_id is still unset then.
void ModifySceneSettingsPage::rereadAfterChange() {
  // The scene list beside the editor reads the scenes again and takes the keyboard to the
  // changed row; a list elsewhere reads them on its holder's bump; without one, they are
  // read here.
  if (auto* list = listBeside())
    list->rereadAndFocus(m_deleting ? std::nullopt : m_id);
  else if (m_listRefresh)
    m_listRefresh->bump();
  else
    rereadScenes();
}

// Climbs to the nearest scene list among the parents. It counts only if its holder is the very one
// this editor was given; another list ends the search with null, and the caller falls back to the
// holder.
SceneSettingsPage* ModifySceneSettingsPage::listBeside() const {
  for (QWidget* w = parentWidget(); w; w = w->parentWidget())
    if (auto* list = qobject_cast<SceneSettingsPage*>(w))
      return &list->listRefresh == m_listRefresh.data() ? list : nullptr;
  return nullptr;
}

// Tells how the scene held by the model differs from the entries: no value without a connection,
// an empty list when there is nothing to report. It awaits nothing itself and compares with what
// the model holds at that moment.
QCoro::Task<StoredRead> ModifySceneSettingsPage::readStored() {
  std::shared_ptr<ZelmoController> c = rsys().currentShared();
  if (!c) co_return std::nullopt;
  if (m_listRefresh) m_listRefresh->bump();
  if (!m_id) {
    // A new scene that the controller made is found by its name and actions: the editor
    // edits it from now on, so that a second save changes it rather than making it again.
    // None found: the add was not made, and the entries stay for another one.
    const bj::object& sent = actionMap();
    for (const QString& id : c->model().sceneIdList()) {
      const bj::object scene = c->model().sceneData(id);
      const bj::object* actions = json::getObject(scene, "action");
      // The name must match exactly, while the order of the actions does not matter. The first
      // scene that fits is taken.
      if (json::stringOr(scene, "name") == name.value() && actions && *actions == sent) {
        m_id = id;
        // This replaces the object that `sent` refers to, so the loop must not compare again; the
        // break below sees to that.
        m_record = scene;
        m_opened = entries();
        setTitle(QStringLiteral("edit_scene"));
        break;
      }
    }
    co_return QList<HeldDifference>{};
  }
  if (!c->model().sceneIdList().contains(*m_id)) {
    // Deleted meanwhile: a save makes it anew.
    co_return QList<HeldDifference>{{QStringLiteral("name"), QString(), name.value()}};
  }
  // Example: the scene was opened as "Day", someone else renamed it "Evening", and the user typed
  // "Night". Then held is "Evening", known is "Day" and entries() gives "Night". m_opened becomes
  // "Evening", so the page still has unsaved changes.
  const bj::object held = entriesOf(c->model().sceneData(*m_id));
  // What the controller holds is what a later change is told against; the entries stay.
  const bj::object known = std::exchange(m_opened, held);
  // The actions device by device, each in the words of its tile.
  const auto actionWords = [c](const bj::value& v) {
    // A point named Lamp with the items "On" and "50%" reads "Lamp: On, 50%", and points are
    // parted by "; ". A point the model does not know goes by its identifier, and one without
    // items by its name alone.
    QStringList out;
    if (const bj::object* byPoint = v.if_object())
      for (const auto& [pid, entry] : *byPoint) {
        const std::shared_ptr<const bj::object> point = c->model().pointData(json::toQ(pid));
        const QString name = point ? json::stringOr(*point, "name", json::toQ(pid)) : json::toQ(pid);
        const bj::object* e = entry.if_object();
        const QStringList said = e ? ScheduleActionTile::spokenOf(ScheduleActionTile::itemsOf(*e)) : QStringList();
        out << (said.isEmpty() ? name : name + QStringLiteral(": ") + said.join(QStringLiteral(", ")));
      }
    return out.join(QStringLiteral("; "));
  };
  co_return jsonDifferences(held, entries(), known,
                            {{"name", QStringLiteral("name")},
                             // (an icon's file name says nothing to the user: it is named alone)
                             {"icon", QStringLiteral("icon"), [](const bj::value&) { return QString(); }},
                             {"action", QStringLiteral("scene_action"), actionWords}});
}

}  // namespace zelmo
