/*
 * Edits one group of points, or composes a new one, and sends the result as a single command. The
 * constructor copies the stored record into observable holders, build() binds the widgets to them,
 * and a change of the selection redraws the member list and target menus and can reset a target.
 * save() and deleteGroup() both pass steps from groupSteps() to editFlow(). After a send without
 * answer, readStored() compares the controller's state with the entries and makes it the new
 * baseline in m_opened. Whether m_id is set decides between adding and editing, and readStored()
 * can set it.
 */
#include "ZelmoPage/settings/modify_group_settings_page.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <algorithm>
#include <vector>

#include "ZelmoLib/commands/equipment_commands.h"
#include "ZelmoLib/api/model_reads.h"
#include "ZelmoLib/connection/zelmo_controller.h"
#include "ZelmoPage/global_access.h"
#include "ZelmoLib/json_util.h"
#include "ZelmoLib/logging.h"
#include "ZelmoPage/settings/group_settings_page.h"
#include "ZelmoWidget/kit/buttons.h"
#include "ZelmoWidget/kit/entry_list.h"
#include "ZelmoWidget/kit/list_rows.h"
#include "ZelmoWidget/kit/lists.h"
#include "ZelmoWidget/kit/panels.h"
#include "ZelmoWidget/kit/popup_menu.h"
#include "ZelmoWidget/kit/text_input.h"
#include "ZelmoWidget/kit/zelmo_bottom_sheet.h"
#include "ZelmoWidget/kit/zelmo_dialog.h"
#include "ZelmoWidget/kit/zelmo_icons.h"
#include "ZelmoWidget/kit/zelmo_style.h"
#include "ZelmoWidget/settings/settings_parts.h"

namespace zelmo {

namespace bj = boost::json;

namespace {
// Stands for "no target" in the two target holders. It is also the key of the first entry in both
// option maps, so the menus can select it like a point id.
const QString kNone = QStringLiteral("none");

// Turns a holder's value into what the command takes: "none" becomes an empty optional, while an
// id such as "12" is passed on as it is.
std::optional<QString> targetOf(const QString& v) { return v == kNone ? std::nullopt : std::optional<QString>(v); }
}  // namespace

// A null point list is replaced by an empty object, so the other methods dereference m_pointList
// without a check.
ModifyGroupSettingsPage::ModifyGroupSettingsPage(std::shared_ptr<const bj::object> pointList, bool pointListLoaded,
                                                 bj::object groups, RefreshHolder& listRefresh,
                                                 std::optional<QString> id, QWidget* parent)
    : EditorPage(parent),
      m_pointList(pointList ? std::move(pointList) : std::make_shared<const bj::object>()),
      m_pointListLoaded(pointListLoaded),
      m_groups(std::move(groups)),
      m_listRefresh(&listRefresh),
      m_id(std::move(id)) {
  setObjectName(QStringLiteral("modifyGroupSettingsPage"));
  title = isEdit() ? QStringLiteral("edit_group") : QStringLiteral("add_group");
  setBackButton();
  // The record is copied because readStored() later replaces m_groups. An id that the groups do
  // not hold leaves the record empty, so the fields start blank although the editor is in edit
  // mode.
  if (isEdit())
    if (const bj::object* g = json::getObject(m_groups, json::toStd(*m_id))) m_record = *g;
  name.set(json::stringOr(m_record, "name"));
  // A new group starts with the first key of the icon map; value(0) yields an empty string instead
  // of failing if the map has no keys.
  icon.set(isEdit() ? json::stringOr(m_record, "icon") : ZelmoIcons::groupIconMap().keys().value(0));
  const bj::array* mp = json::getArray(m_record, "mp");
  const QStringList stored = mp ? json::toStringList(*mp) : QStringList();
  SelectionMap initial;
  // Splits the stored members into those the user can see and tick and those the point list does
  // not hold. With a list of 1, 2, 3 and stored members 3, 9, 9, the selection gets 3 and
  // m_unknownMembers gets 9 once.
  for (const QString& m : stored)
    if (m_pointList->contains(json::toStd(m)))
      initial.insert(m, true);
    else if (!m_unknownMembers.contains(m))
      m_unknownMembers << m;
  selection.set(initial);
  // A missing or empty target leaves the holder at its default "none".
  if (const auto t = json::getString(m_record, "temp_targ"); t && !t->isEmpty()) tempTarget.set(*t);
  if (const auto t = json::getString(m_record, "value_targ"); t && !t->isEmpty()) valueTarget.set(*t);
  // Attached after the initial fill, so only later changes of the selection can reset a target.
  selection.listen(this, [this](const SelectionMap&, const SelectionMap&) { selectionChanged(); });
  // Has to come after the fields are filled: this is the baseline of hasUnsavedChanges(), and a
  // field set later would count as an edit by the user.
  m_opened = entries();
}

// The positions are fixed: 0 name, 1 icon, 2 temperature target, 3 value target, and the members
// from 4 on. readStored() cuts the list at 4, and entriesOf() has to build the same layout for the
// two to be comparable.
QStringList ModifyGroupSettingsPage::entries() const {
  return QStringList{name.value(), icon.value(), tempTarget.value(), valueTarget.value()} + members();
}

// Normalises a record the way the constructor and entries() do, so a different storage order is
// not taken for a change. With a list order of 1, 2, 3, the stored members 3, 9, 1 come out as 1,
// 3, 9: listed ones first in list order, then the unknown ones as stored.
QStringList ModifyGroupSettingsPage::entriesOf(const bj::object& record) const {
  const bj::array* mp = json::getArray(record, "mp");
  const QStringList stored = mp ? json::toStringList(*mp) : QStringList();
  QStringList members = inListOrder(stored);
  // Testing `members` as well drops a repeated unknown id, as the constructor does.
  for (const QString& m : stored)
    if (!m_pointList->contains(json::toStd(m)) && !members.contains(m)) members << m;
  const auto target = [&record](const char* key) {
    const auto t = json::getString(record, key);
    return t && !t->isEmpty() ? *t : kNone;
  };
  return QStringList{json::stringOr(record, "name"), json::stringOr(record, "icon"), target("temp_targ"),
                     target("value_targ")} +
         members;
}

// Compares values rather than noting that an edit took place, so typing a name and putting the old
// one back leaves nothing unsaved.
bool ModifyGroupSettingsPage::hasUnsavedChanges() const { return entries() != m_opened; }

// Asks the connected controller's model first and falls back to the record in the point list, so a
// usage can still be found without a connection. The result is empty if neither has one.
QString ModifyGroupSettingsPage::usageOf(const QString& id) const {
  if (ZelmoController* c = rsys().current()) {
    const auto info = c->model().pointData(id);
    if (const auto u = json::getString(*info, "usage")) return *u;
  }
  const bj::object* rec = pointRecord(id);
  return rec ? json::stringOr(*rec, "usage") : QString();
}

// The pointer leads into m_pointList, which this editor keeps a share of, so it stays valid as
// long as the editor does.
const bj::object* ModifyGroupSettingsPage::pointRecord(const QString& id) const {
  return json::getObject(*m_pointList, json::toStd(id));
}

// Looks up the place of each id, sorts by place and drops repeats. With a list of a, b, c, d, the
// ids d, b, d get the places 3, 1, 3 and come out as b, d. Ids the list does not hold are left
// out.
QStringList ModifyGroupSettingsPage::inListOrder(const QStringList& ids) const {
  std::vector<std::pair<std::ptrdiff_t, const QString*>> placed;
  placed.reserve(size_t(ids.size()));
  // The pairs point at the strings in `ids` instead of copying them, so `ids` must not change
  // until `out` is filled.
  for (const QString& id : ids)
    if (const auto it = m_pointList->find(json::toStd(id)); it != m_pointList->end())
      placed.emplace_back(it - m_pointList->begin(), &id);
  std::sort(placed.begin(), placed.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  // Equal places mean the same id, because a key occurs once in a JSON object. std::unique removes
  // neighbours only, so the sort has to come first.
  placed.erase(
      std::unique(placed.begin(), placed.end(), [](const auto& a, const auto& b) { return a.first == b.first; }),
      placed.end());
  QStringList out;
  out.reserve(qsizetype(placed.size()));
  for (const auto& [at, id] : placed) out << *id;
  return out;
}

// Entries with the value false are skipped, and inListOrder() replaces the order of the map by
// that of the point list.
QStringList ModifyGroupSettingsPage::listedMembers() const {
  QStringList chosen;
  const SelectionMap& sel = selection.value();
  for (auto it = sel.begin(); it != sel.end(); ++it)
    if (it.value()) chosen << it.key();
  return inListOrder(chosen);
}

// The unknown members are appended so that saving does not drop points from the group merely
// because the list cannot show them.
QStringList ModifyGroupSettingsPage::members() const { return listedMembers() + m_unknownMembers; }

// Offers the listed members whose usage fits a temperature target; members unknown to the point
// list are not among them. The result also serves as part of the menu's key in build(), so a
// different set of options means a new menu.
bj::object ModifyGroupSettingsPage::tempTargetOptions() const {
  bj::object out{{"none", bj::object{{"label", "none"}}}};
  for (const QString& id : listedMembers()) {
    const QString usage = usageOf(id);
    const bj::object* rec = pointRecord(id);
    if (usage == QLatin1String("ac") || usage == QLatin1String("temp") || usage == QLatin1String("refrige"))
      out[json::toStd(id)] = bj::object{{"label", json::fromQ(rec ? json::stringOr(*rec, "name") : QString())}};
  }
  return out;
}

// The type comes from the connected model alone, so without a connection only "none" is offered. A
// point of a fitting type is still left out if its usage is "temp".
bj::object ModifyGroupSettingsPage::valueTargetOptions() const {
  bj::object out{{"none", bj::object{{"label", "none"}}}};
  ZelmoController* c = rsys().current();
  for (const QString& id : listedMembers()) {
    const QString type = c ? json::stringOr(*c->model().pointData(id), "type") : QString();
    const bj::object* rec = pointRecord(id);
    if ((type == QLatin1String("Value") || type == QLatin1String("Dehumi")) && usageOf(id) != QLatin1String("temp"))
      out[json::toStd(id)] = bj::object{{"label", json::fromQ(rec ? json::stringOr(*rec, "name") : QString())}};
  }
  return out;
}

void ModifyGroupSettingsPage::selectionChanged() {
  // A target that is no longer a member falls back to none; one the list cannot show stays.
  for (Observable<QString>* target : {&tempTarget, &valueTarget}) {
    const QString t = target->value();
    // With the temperature target at "7", unticking point 7 makes the lookup false and the target
    // goes back to "none". If the point list does not hold 7, the second test fails and the target
    // stays.
    if (t != kNone && m_pointList->contains(json::toStd(t)) && !selection.value().value(t, false)) target->set(kNone);
  }
}

// The sheet gets `selection` itself, not a copy, so what it writes there reaches
// selectionChanged(), the member list and the target menus directly.
void ModifyGroupSettingsPage::openMemberSheet() {
  // One row a point of the list, read from the shared list when it is drawn.
  const std::shared_ptr<const bj::object> points = m_pointList;
  // A row number is a place in the point list, and `key`, `read` and `rowOf` have to agree on
  // that. Each of them holds a share of the list, so the rows do not depend on the editor for it.
  CheckRowSource rows{.count = int(points->size()),
                      .key = [points](int row) { return json::toQ((points->begin() + row)->key()); },
                      .read = [points](int row) -> EntryRow {
                        const auto& [pid, rec] = *(points->begin() + row);
                        // A record that is not an object still gets a row, labelled with its id
                        // and without an icon name of its own.
                        const bj::object* r = rec.if_object();
                        return {
                            rsys().getWord(r ? json::stringOr(*r, "name") : json::toQ(pid)),
                            settings::assetOf(ZelmoIcons::groupIconMap(), r ? json::stringOr(*r, "icon") : QString())};
                      },
                      .rowOf =
                          [points](const QString& key) {
                            const auto it = points->find(json::toStd(key));
                            return it == points->end() ? -1 : int(it - points->begin());
                          }};
  auto* list = new MultiSelection(selection, std::move(rows));
  list->setObjectName(QStringLiteral("memberSheet"));
  auto* title = ZelmoStyle::text(rsys().getWord(QStringLiteral("sel_device")), ZelmoStyle::title);
  // The widgets are passed as parameters because a coroutine copies its parameters into its own
  // frame. Captures would belong to the temporary lambda, which is gone once this statement ends.
  launch([](QWidget* ctx, QWidget* content, QWidget* title) -> QCoro::Task<void> {
    co_await ZelmoBottomSheet::show(ctx,
                                    {.content = content, .heightFactor = ZelmoMetrics::sheetTall, .leftTitle = title});
  }(this, list, title));
}

QWidget* ModifyGroupSettingsPage::build() {
  ZelmoPage::build();
  QuickBuild(
      [this] {
        auto* saveAction = settings::textAction(QStringLiteral("save"), [this] { launch(save()); });
        // The flag behind canSave() is set in the constructor and not changed afterwards, so the
        // state given to the button here does not need updating.
        saveAction->setEnabled(canSave());
        appBar = createAppBar(titleLabel(), {.leading = leading, .actions = {saveAction}});
        auto* iconTile = new settings::LargeIconTile(icon, ZelmoIcons::groupIconMap(), 75, [this] {
          settings::openIconSheet(this, icon, ZelmoIcons::groupIconMap());
        });
        auto* nameInput = new ZelmoTextInput(
            name.value(), &name, {.counter = true, .hintText = QStringLiteral("grp_name"), .length = 30, .width = 400});
        // The focus step in save() finds the field by this name, so the two strings have to stay
        // the same.
        nameInput->setObjectName(QStringLiteral("nameInput"));

        auto* head = new QWidget;
        auto* headRow = new QHBoxLayout(head);
        headRow->setContentsMargins(0, 10, 0, 0);
        headRow->addWidget(ZelmoStyle::text(rsys().getWord(QStringLiteral("select_devices")), ZelmoStyle::title), 1);
        auto* add = new StdIconButton(
            QStringLiteral("assets/icons/add.svg"), [this] { openMemberSheet(); }, 24, ZelmoColors::fontBlack);
        add->setObjectName(QStringLiteral("addMembers"));
        add->setAccessibleName(rsys().getWord(QStringLiteral("sel_device")));
        headRow->addWidget(add);
        head->setFixedWidth(400);

        auto* memberList = region([this](KeyedRegion& r) {
          r.watch(selection);
          // One snapshot of the members serves both the empty case and the rows, so the row keys
          // and the drawn list match.
          const QStringList shown = listedMembers();
          if (shown.isEmpty()) {
            r.child(QStringLiteral("none"), [] {
              auto* item = new ListItem(QStringLiteral("no_device"));
              item->setObjectName(QStringLiteral("noDevice"));
              item->setFixedWidth(400);
              return item;
            });
            return;
          }
          // One row a member, read from the point list when it is drawn.
          r.child(QStringLiteral("members"), [this, shown] {
             auto* rows = new EntryList(
                 shown,
                 [this](const QString& id) -> EntryRow {
                   const bj::object* p = pointRecord(id);
                   return {p ? rsys().getWord(json::stringOr(*p, "name")) : id,
                           settings::assetOf(ZelmoIcons::groupIconMap(), p ? json::stringOr(*p, "icon") : QString())};
                 },
                 {.iconWidth = 24, .padding = {5, 5, 5, 5}});
             rows->setObjectName(QStringLiteral("memberRows"));
             rows->setFixedWidth(400);
             return rows;
           })->setKeys(shown);
        });
        memberList->setItemAlignment(Qt::AlignHCenter);

        // The target menus follow the members: new options, new menus.
        auto* targets = region([this](KeyedRegion& r) {
          r.watch(selection);
          const bj::object temp = tempTargetOptions();
          const bj::object value = valueTargetOptions();
          r.child(QStringLiteral("heading"), [] {
            auto* l = ZelmoStyle::text(rsys().getWord(QStringLiteral("group_option")), ZelmoStyle::title);
            l->setFixedWidth(400);
            l->setContentsMargins(0, 10, 0, 0);
            return l;
          });
          const auto menu = [&r](const char* label, const char* key, Observable<QString>& holder,
                                 const bj::object& options) {
            // The key holds the options as text, for example tempTarget: followed by the map with
            // "none" alone. Ticking a point that may be a target changes the text and so the key,
            // while a selection change that leaves the options equal keeps it.
            r.child(QLatin1String(key) + QLatin1Char(':') + json::writeQ(options), [&] {
              auto* m = new ZelmoPopupMenu(holder, holder.value(), ZelmoPopupMenu::entriesOf(options),
                                           {.isKeyword = true, .width = 200});
              m->setObjectName(QLatin1String(key));
              auto* row = new LabeledWidget(label, {.child = m});
              row->setFixedWidth(400);
              return row;
            });
          };
          menu("temp", "tempTarget", tempTarget, temp);
          menu("value_target", "valueTarget", valueTarget, value);
        });
        targets->setItemAlignment(Qt::AlignHCenter);
        m_items = {iconTile, nameInput, head, memberList, targets};
        // A new group has no id to delete; deleteGroup() returns at once in that case too.
        if (isEdit()) {
          auto* line = new QFrame;
          line->setFrameShape(QFrame::HLine);
          line->setFixedWidth(400);
          auto* del = new ZelmoButton(QStringLiteral("delete"), {.callback = [this] { launch(deleteGroup()); },
                                                                 .color = ZelmoColors::alert,
                                                                 .width = 200,
                                                                 .labelStyle = ZelmoStyle::buttonLabel});
          del->setObjectName(QStringLiteral("deleteButton"));
          m_items << line << del;
        }
      },
      m_items);
  return body;
}

// Gives no value without a connection, an empty list if there is nothing to report, and otherwise
// the differences between the controller's group and the entries. The fields themselves are left
// as the user entered them.
QCoro::Task<StoredRead> ModifyGroupSettingsPage::readStored() {
  std::shared_ptr<ZelmoController> c = rsys().currentShared();
  if (!c) co_return std::nullopt;
  // The groups as the controller holds them, read again at the login; the names are
  // checked against them from now on.
  bj::object groups;
  for (const QString& gid : c->model().groupIdList()) groups[json::toStd(gid)] = c->model().groupData(gid);
  if (m_listRefresh) m_listRefresh->set(settings::nowMs());
  // Has to run before m_groups is replaced below, since a new group is recognised by an id that
  // m_groups lacks. If it knows 1 and 2 and the controller now also has 5 under the sent name,
  // m_id becomes 5. The comparison uses m_sentName because the name field may have been edited
  // since the send.
  if (!m_id) {
    // A new group the save made is found by its name: the editor edits it from now on, so
    // that a second save changes it rather than making it again. None: the add was not made.
    for (const auto& [gid, g] : groups)
      if (!m_groups.contains(gid) && g.is_object() && json::stringOr(g.get_object(), "name") == m_sentName) {
        m_id = json::toQ(gid);
        setTitle(QStringLiteral("edit_group"));
      }
  }
  m_groups = std::move(groups);
  if (!m_id) co_return QList<HeldDifference>{};
  const bj::object* now = json::getObject(m_groups, json::toStd(*m_id));
  // The group is gone from the controller, which is told as one difference: an empty stored name
  // against the entered one.
  if (!now) co_return QList<HeldDifference>{{QStringLiteral("name"), QString(), name.value()}};
  m_record = *now;
  // Makes the controller's state the new baseline and keeps the old one in `known`, so that
  // changes made on the controller can be told from those of the user.
  const QStringList known = std::exchange(m_opened, entriesOf(m_record));
  const QStringList entered = entries();
  const auto memberNames = [this](const QStringList& ids) {
    QStringList out;
    for (const QString& id : ids) {
      const bj::object* rec = pointRecord(id);
      out << (rec ? json::stringOr(*rec, "name") : id);
    }
    return out.join(QStringLiteral(", "));
  };
  QList<HeldDifference> out = differences(
      {QStringLiteral("name"), QStringLiteral("icon"), QStringLiteral("temp"), QStringLiteral("value_target")},
      m_opened.mid(0, 4), entered.mid(0, 4), known.mid(0, 4));
  // The members are compared as one block and reported if the controller's list differs from both
  // the entries and the earlier baseline. Known 1, 2 and held 1, 2, 3 with 1, 2 entered is
  // reported; held 1, 2 with 1 entered is not, being the user's own edit.
  if (m_opened.mid(4) != entered.mid(4) && m_opened.mid(4) != known.mid(4))
    out << HeldDifference{QStringLiteral("member"), memberNames(m_opened.mid(4)), memberNames(entered.mid(4))};
  co_return out;
}

QCoro::Task<void> ModifyGroupSettingsPage::save() {
  if (!canSave()) co_return;
  // The name check reads the groups that an earlier unanswered save may have changed.
  if (!co_await alive(readyToSave())) co_return;
  // The steps below run across suspensions during which the page may be destroyed, so they reach
  // it through this pointer and test it first.
  QPointer<ModifyGroupSettingsPage> self = this;
  const QString newName = name.value();
  // Read after the wait above, because readStored() can give a new group its id; an id taken
  // earlier could lead to a second add.
  const std::optional<QString> id = m_id;
  // A snapshot that the send step holds by value, so typing during the send does not alter the
  // command. members() brings the unknown members along.
  GroupDefinition def{newName, icon.value(), members(), targetOf(tempTarget.value()), targetOf(valueTarget.value())};
  EditSteps steps = groupSteps(
      [self, id, def]() -> QCoro::Task<Sent> {
        // The shared pointer lives in the coroutine's frame and keeps the controller alive until
        // the command has finished.
        std::shared_ptr<ZelmoController> c = rsys().currentShared();
        if (!self || !c) co_return Sent::notSent(QString::fromLatin1(not_sent::kOffline));
        // Recorded before the send, because readStored() needs the name precisely when no answer
        // arrives.
        self->m_sentName = def.name;
        co_return co_await (id ? c->equipment().modifyGroup(*id, def) : c->equipment().addGroup(def));
      },
      false);
  // An empty string lets the save go on, and a word key refuses it: a name of three blanks trims
  // to nothing and gives "empty_grpname". Clashes with other groups are left to names().
  steps.validate = [self, newName]() -> QCoro::Task<QString> {
    if (!self) co_return QString();
    // A name of blanks is no name.
    if (newName.trimmed().isEmpty()) co_return QStringLiteral("empty_grpname");
    co_return QString();
  };
  steps.focus = [self]() -> QWidget* {
    return self ? self->findChild<QWidget*>(QStringLiteral("nameInput")) : nullptr;
  };
  co_await alive(editFlow(std::move(steps)));
}

QCoro::Task<void> ModifyGroupSettingsPage::deleteGroup() {
  if (!m_id) co_return;
  const std::optional<bool> answered =
      co_await alive(ZelmoDialog::confirmDelete(this, QStringLiteral("conf_del_group"), name.value()));
  // A dialog closed without an answer yields no value and is treated like a refusal.
  if (answered != true) co_return;
  // Tells the reread step not to look for the row of the group being removed. It is reset after
  // the flow, so a later save from an editor that stayed open focuses its row again.
  m_deleting = true;
  co_await alive(editFlow(groupSteps(
      [id = *m_id]() -> QCoro::Task<Sent> {
        std::shared_ptr<ZelmoController> c = rsys().currentShared();
        if (!c) co_return Sent::notSent(QString::fromLatin1(not_sent::kOffline));
        co_return co_await c->equipment().deleteGroup(id);
      },
      true)));
  m_deleting = false;
}

// The getters read the page when they are called, so they see the groups and id that readStored()
// may have replaced. The group's own id is skipped among the others; without an id, the names of
// all known groups count.
NameCheck ModifyGroupSettingsPage::names() const {
  QPointer<const ModifyGroupSettingsPage> self = this;
  return NameCheck([self] { return self ? self->name.value() : QString(); },
                   [self] {
                     QStringList others;
                     if (self)
                       for (const auto& [gid, g] : self->m_groups)
                         if (const bj::object* o = g.if_object(); o && (!self->m_id || json::toQ(gid) != *self->m_id))
                           others << json::stringOr(*o, "name");
                     return others;
                   },
                   [self] { return self && self->isEdit() ? json::stringOr(self->m_record, "name") : QString(); },
                   QStringLiteral("same_grpname_exist"));
}

EditSteps ModifyGroupSettingsPage::groupSteps(std::function<QCoro::Task<Sent>()> send, bool removes) {
  QPointer<ModifyGroupSettingsPage> self = this;
  EditSteps steps{.send = std::move(send), .removes = removes};
  // The list beside the editor reads the groups again and takes the keyboard to the row.
  steps.reread = [self] {
    if (!self) return;
    // A list found beside the editor is told directly, with the row to focus; otherwise setting
    // the shared holder to the current time signals the change. A group just added has no m_id
    // yet, so no row is named for it.
    if (auto* list = self->listBeside())
      list->rereadAndFocus(self->m_deleting ? std::nullopt : self->m_id);
    else if (self->m_listRefresh)
      self->m_listRefresh->set(settings::nowMs());
  };
  // The page closes on success only; after a failed send the editor stays open with its entries.
  steps.after = [self](const Sent& outcome) {
    if (self && outcome) rsys().popPage();
  };
  return steps;
}

// Walks up the parents to the nearest group list and accepts it only if its refresh holder is the
// very object this editor was given. A list with another holder ends the search with null.
GroupSettingsPage* ModifyGroupSettingsPage::listBeside() const {
  for (QWidget* w = parentWidget(); w; w = w->parentWidget())
    if (auto* list = qobject_cast<GroupSettingsPage*>(w))
      return &list->listRefresh == m_listRefresh.data() ? list : nullptr;
  return nullptr;
}

}  // namespace zelmo
