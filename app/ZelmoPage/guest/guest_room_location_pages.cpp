/*
 * Lists the locations kept in one controller document and edits a single one in a sheet. A change
 * is made on a copy of the document, which is sent whole; the list takes the copy over once the
 * controller has accepted it. Cards are known by keys made here rather than by position, so
 * m_entryKeys must match guest::locationEntries() in length and order whenever the document is
 * replaced. The editor works on its own copy of document and keys and gives the result back
 * through adoptSaved(), or through takeStored() after reading again. Bumping listRefresh has the
 * list drawn from the current state.
 */
#include "ZelmoPage/guest/guest_room_location_pages.h"

#include <QHash>
#include <QLabel>
#include <QHBoxLayout>
#include <QScrollArea>
#include <QVBoxLayout>
#include <algorithm>

#include "ZelmoLib/api/model_reads.h"
#include "ZelmoLib/connection/zelmo_controller.h"
#include "ZelmoPage/global_access.h"
#include "ZelmoLib/guest/guest_room_document.h"
#include "ZelmoLib/json_util.h"
#include "ZelmoLib/logging.h"
#include "ZelmoWidget/guest/guest_room_tiles.h"
#include "ZelmoWidget/guest/page_parts.h"
#include "ZelmoWidget/kit/buttons.h"
#include "ZelmoWidget/kit/list_rows.h"
#include "ZelmoWidget/kit/lists.h"
#include "ZelmoWidget/kit/panels.h"
#include "ZelmoWidget/kit/text_input.h"
#include "ZelmoWidget/kit/zelmo_bottom_sheet.h"
#include "ZelmoWidget/kit/zelmo_dialog.h"
#include "ZelmoWidget/kit/zelmo_icons.h"
#include "ZelmoWidget/kit/zelmo_style.h"

namespace zelmo {

namespace bj = boost::json;
using settings::LoadState;

using pageparts::divider;

// ---- the list -------------------------------------------------------------------------

GuestRoomLocationSettingsPage::GuestRoomLocationSettingsPage(QWidget* parent) : UnnamedEditorPage(parent) {
  setObjectName(QStringLiteral("guestRoomLocationSettingsPage"));
  title = QStringLiteral("locations");
  setBackButton();
}

QWidget* GuestRoomLocationSettingsPage::build() {
  ZelmoPage::build();
  auto* listRegion = settings::loadRegion(
      load,
      [this](KeyedRegion& r) {
        // Moves, deletions and reads change plain members, so the region learns of them through
        // this counter alone.
        r.watch(listRefresh);
        // One card per location, named by its name; a location without one says so.
        const QList<int> entries = guest::locationEntries(document);
        // Maps card key to label, without order. Comparing it with the labels shown last tells
        // whether the same cards are there; their order is checked separately through keys().
        QHash<QString, QString> labels;
        bj::object items;
        for (qsizetype i = 0; i < entries.size() && i < m_entryKeys.size(); ++i) {
          const QString name = guest::locationNameAt(document, entries[i]);
          const QString label = name.isEmpty() ? rsys().getWord(QStringLiteral("no_location_name")) : name;
          labels.insert(m_entryKeys[i], label);
          items[json::toStd(m_entryKeys[i])] = bj::object{{"label", json::fromQ(label)}};
        }
        // A list that shows the same cards in the stored order already (a move the controller
        // took), or in the order last asked for while saves are under way, stays, with its
        // focus and current card, so the keys can move a card on step by step; any other list
        // is made anew from what the controller stored.
        const bool sameCards = labels == m_listLabels;
        const bool showsStored = m_list && sameCards && m_list->keys() == m_entryKeys;
        const bool showsAsked = m_list && sameCards && m_saving > 0 && m_list->keys() == m_askedOrder;
        // The generation is part of the child's key: while it stays at 3 the region keeps "list:3"
        // with its focus, and raising it to 4 has a new list built.
        if (!showsStored && !showsAsked) ++m_listGeneration;
        m_listLabels = labels;
        // Focus and row are read before r.child(), which may replace the list they belong to.
        const bool focused = m_list && m_list->view()->hasFocus();
        const int current = m_list ? m_list->view()->currentIndex().row() : -1;
        const int count = int(items.size());
        // The child is the frame around the list, so the list itself has to be looked up inside
        // it.
        auto* list =
            r.child(QStringLiteral("list:%1").arg(m_listGeneration), [this, &items] {
               auto* made = new ArrangeableList2(
                   items, [this](const QStringList& order) { launch(reorder(order)); },
                   {.deleteCallback = [this](int, const QString& key, const QStringList&) { launch(remove(key)); },
                    .tapCallback = [this](int, const QString& key) { openEditor(key); }});
               made->setObjectName(QStringLiteral("locationList"));
               return new Frame({made}, {.concave = true, .margin = {5, 5, 5, 5}, .padding = {5, 5, 5, 5}});
             })->findChild<ArrangeableList2*>();
        // The row is limited to the cards left: with row 4 current and four cards remaining it
        // becomes 3, and without a current row (-1) it becomes 0. An empty list is left out, as
        // there is no valid row to clamp to. The queued call has the list as its context, so Qt
        // drops it if the list is destroyed first.
        if (list != m_list && focused && count > 0) {
          // The keyboard stays in the list, on the card at the place it was (once it shows).
          QMetaObject::invokeMethod(
              list,
              [list, row = std::clamp(current, 0, count - 1)] {
                list->view()->setCurrentIndex(list->view()->model()->index(row, 0));
                list->view()->setFocus(Qt::OtherFocusReason);
              },
              Qt::QueuedConnection);
        }
        m_list = list;
      },
      false, [this] { launch(loadAll()); });
  QuickBuild(
      [this] {
        auto* add = new StdIconButton(QStringLiteral("assets/icons/add.svg"), [this] { openEditor(std::nullopt); },
                                      {.color = ZelmoColors::active});
        add->setObjectName(QStringLiteral("addLocation"));
        add->setAccessibleName(rsys().getWord(QStringLiteral("add_location")));
        appBar = createAppBar(titleLabel(), {.leading = leading, .actions = {add}});
        bind(load, appBar.data(), [bar = appBar](LoadState s) {
          if (bar) bar->setVisible(s == LoadState::Done);
        });
      },
      {listRegion});
  launch(loadAll());
  return body;
}

// Reads the document with the unit data and fills the list. A missing controller and a failed read
// both end in Failed and leave the earlier document and keys untouched.
QCoro::Task<void> GuestRoomLocationSettingsPage::loadAll() {
  ZelmoController* c = rsys().current();
  load.set(LoadState::Loading);
  if (!c) {
    load.set(LoadState::Failed);
    co_return;
  }
  Outcome<bj::object> doc = co_await alive(guest::loadWithUnits(*c, true, m_startNew));
  // A document the controller would not give may not exist yet: it is started anew only
  // when the user says so, and is never taken for empty otherwise.
  if (isRefusedRead(doc) &&
      (co_await alive(ZelmoDialog::confirm(this, QStringLiteral("doc_start_new")))).value_or(false)) {
    // Remembered for the life of the page: later reads, also those of the editor through
    // startedNew(), pass it on, so the user is not asked again.
    m_startNew = true;
    doc = co_await alive(guest::loadWithUnits(*c, true, true));
  }
  if (!doc) {
    load.set(LoadState::Failed);
    co_return;
  }
  document = std::move(doc).value();
  // The region reads document and keys together, so the keys must fit the new document before Done
  // lets the list show.
  keyEntries();
  load.set(LoadState::Done);
  listRefresh.bump();
}

// An empty result says the read failed, an empty list says nothing differs. This page holds no
// typed entries, so after a successful read it has nothing to compare and simply takes what is
// stored.
QCoro::Task<StoredRead> GuestRoomLocationSettingsPage::readStored() {
  std::shared_ptr<ZelmoController> c = rsys().currentShared();
  if (!c) co_return std::nullopt;
  Outcome<bj::object> doc = co_await alive(guest::readDocument(*c, m_startNew));
  if (!doc) co_return std::nullopt;
  takeStored(std::move(doc).value());
  co_return QList<HeldDifference>{};
}

// Positions in the new document need not mean the same locations as before, so the cards get new
// keys, and a key held from earlier finds nothing.
void GuestRoomLocationSettingsPage::takeStored(bj::object stored) {
  document = std::move(stored);
  keyEntries();
  listRefresh.bump();
}

// The counter keeps rising and a key is not given twice. Three locations keyed location:0 to
// location:2 become location:3 to location:5 after another read, so a deletion still waiting for
// its answer cannot hit a different location.
void GuestRoomLocationSettingsPage::keyEntries() {
  m_entryKeys.clear();
  for (qsizetype i = 0, n = guest::locationEntries(document).size(); i < n; ++i)
    m_entryKeys << QStringLiteral("location:%1").arg(m_nextKey++);
}

// The index is the entry's place in the document, not its row in the list. If locationEntries()
// gives 0, 2, 3, index 2 is the second card; an index that is not among them gives an empty key.
QString GuestRoomLocationSettingsPage::cardKey(int index) const {
  const qsizetype at = guest::locationEntries(document).indexOf(index);
  return at >= 0 && at < m_entryKeys.size() ? m_entryKeys[at] : QString();
}

// The way back from cardKey(): the row of the key leads to the entry's index in the document. None
// means the card no longer stands for a stored location, and the callers then change nothing.
std::optional<int> GuestRoomLocationSettingsPage::entryOf(const QString& key) const {
  const qsizetype at = m_entryKeys.indexOf(key);
  const QList<int> entries = guest::locationEntries(document);
  if (at < 0 || at >= entries.size()) return std::nullopt;
  return entries[at];
}

// With three keys unchanged since the editor opened, three locations now mean an edit and the keys
// stay, while four mean an addition and one key is appended. This relies on a new location
// standing last.
void GuestRoomLocationSettingsPage::adoptSaved(bj::object saved, const QStringList& keys) {
  document = std::move(saved);
  const qsizetype now = guest::locationEntries(document).size();
  // An edited location keeps its card and a new one, appended, gets one, as long as the list
  // did not change while the editor was open; otherwise every card is made anew.
  if (keys == m_entryKeys && now == keys.size() + 1)
    m_entryKeys << QStringLiteral("location:%1").arg(m_nextKey++);
  else if (keys != m_entryKeys || now != keys.size())
    keyEntries();
  listRefresh.bump();
}

namespace {

// Shared by list and editor. The connection is held by shared pointer until the answer arrives,
// and without one the outcome says that nothing was sent.
QCoro::Task<Sent> saveStored(bj::object document) {
  std::shared_ptr<ZelmoController> c = rsys().currentShared();
  if (!c) co_return Sent::notSent(QString::fromLatin1(not_sent::kOffline));
  co_return co_await guest::saveDocument(*c, std::move(document));
}

}  // namespace

// Sends a changed document together with the card keys that fit it. The caller prepares both, and
// neither reaches the page unless the controller accepts.
QCoro::Task<void> GuestRoomLocationSettingsPage::store(bj::object changed, QStringList keys) {
  QPointer<GuestRoomLocationSettingsPage> self(this);
  // While this count is above zero the list may stay in the order last asked for, even though the
  // stored order is still the old one. It is a count because a second call can come in before the
  // first has ended.
  ++m_saving;
  const Sent sent = co_await alive(editFlow({
      .send = [changed] { return saveStored(changed); },
      // The list shows what the controller holds: the change, or the list as it was.
      .after =
          [self, changed, keys](const Sent& outcome) {
            if (!self) return;
            // Document and keys are replaced together, as each key belongs to the entry at the
            // same place.
            if (outcome) {
              self->document = changed;
              self->m_entryKeys = keys;
            }
            self->listRefresh.bump();
          },
      .focus = [self]() -> QWidget* { return self && self->m_list ? self->m_list->view() : nullptr; },
      .done = {},
  }));
  --m_saving;
  // Another save was under way: this one went nowhere.
  if (sent.word() == QLatin1String("busy")) listRefresh.bump();
}

// Turns the order of the cards into an order of document entries. With cards a, b, c for entries
// 0, 1, 2, moving c to the front gives 2, 0, 1.
QCoro::Task<void> GuestRoomLocationSettingsPage::reorder(QStringList keys) {
  // Noted before the save starts, so that a redraw in the meantime recognises the moved list and
  // leaves it in place.
  m_askedOrder = keys;
  QList<int> order;
  for (const QString& key : keys) {
    const std::optional<int> entry = entryOf(key);
    // Stopping early leaves order shorter than keys, which the size test below turns into a
    // refusal: with the second of three keys unknown it is 1 against 3.
    if (!entry) break;
    order << *entry;
  }
  bj::object changed = document;
  // Cards that are not the stored locations (a list behind what was stored) move nothing.
  if (order.size() != keys.size() || !guest::reorderLocations(changed, order)) {
    listRefresh.bump();
    co_return;
  }
  co_await store(std::move(changed), std::move(keys));
}

// The card is looked up twice, first for the name in the question and again after the answer,
// because the list may have been saved or read anew while the dialog was open.
QCoro::Task<void> GuestRoomLocationSettingsPage::remove(QString key) {
  const std::optional<int> asked = entryOf(key);
  const QString shown = asked ? guest::locationNameAt(document, *asked) : QString();
  const std::optional<bool> answer =
      co_await alive(ZelmoDialog::confirmDelete(this, QStringLiteral("conf_del_location"), shown));
  // Closing the dialog without an answer counts as no.
  if (answer != true) co_return;
  // The location of the card as stored now, wherever it stands.
  const std::optional<int> entry = entryOf(key);
  if (!entry) co_return;
  bj::object changed = document;
  if (!guest::deleteLocation(changed, *entry)) co_return;
  // The key of the deleted card goes too, so that the keys fit the shorter document once it is
  // stored.
  QStringList keys = m_entryKeys;
  keys.removeAll(key);
  co_await store(std::move(changed), std::move(keys));
}

// No key means a new location, and entry then stays empty. A key that is no longer known opens
// nothing, rather than an editor that would add a location by mistake.
void GuestRoomLocationSettingsPage::openEditor(const std::optional<QString>& key) {
  std::optional<int> entry;
  if (key && !(entry = entryOf(*key))) return;
  auto* editor = new ModifyGuestRoomLocationPage(*this, entry);
  pageparts::openSheet(
      this, {.content = editor, .heightFactor = ZelmoMetrics::sheetTall, .leftTitle = editor->sheetHeading()});
}

// ---- the editor -----------------------------------------------------------------------

ModifyGuestRoomLocationPage::ModifyGuestRoomLocationPage(GuestRoomLocationSettingsPage& list, std::optional<int> entry,
                                                         QWidget* parent)
    : EditorPage(parent), m_listPage(&list), m_document(list.document), m_listKeys(list.entryKeys()), m_entry(entry) {
  // Document and card keys are copies made at opening, so a change to the list does not alter what
  // is being edited. The keys serve as a mark: adoptSaved() compares them to see whether the list
  // changed meanwhile.
  setObjectName(QStringLiteral("modifyGuestRoomLocationPage"));
  title = m_entry ? QStringLiteral("edit_location") : QStringLiteral("add_location");
  name.set(m_entry ? guest::locationNameAt(m_document, *m_entry) : QString());
  ZelmoController* c = rsys().current();
  // Without a controller the list of unit names is empty, and the choice rests on the document
  // alone.
  candidates = guest::candidateRooms(m_document, c ? c->model().unitNameList() : QStringList(), m_entry);
  if (m_entry)
    if (const auto own = guest::locationRoomsAt(m_document, *m_entry)) {
      members = *own;
      for (const QString& id : members) m_selected.insert(id, true);
    }
  // Taken after the stored name and rooms are filled in; taken earlier, an untouched editor would
  // count as changed.
  m_openedName = name.value();
  m_openedMembers = members;
  // The room chooser writes to selection. Each change is copied to m_selected, from which the
  // members are worked out and the chooser is filled when it opens again.
  selection.listen(this, [this](const SelectionMap&, const SelectionMap& now) {
    m_selected = now;
    syncMembers();
    refreshPage();
  });
}

// Keeps the user's order instead of rebuilding the list: from 101, 103, checking 102 gives 101,
// 103, 102, and unchecking 101 then gives 103, 102. A member that is not among the candidates is
// left as it is.
void ModifyGuestRoomLocationPage::syncMembers() {
  // Checked rooms join at the end, in the order they were checked; unchecked ones leave.
  for (const QString& id : candidates) {
    const bool on = m_selected.value(id, false);
    if (on && !members.contains(id)) members << id;
    if (!on) members.removeAll(id);
  }
}

QWidget* ModifyGuestRoomLocationPage::build() {
  ZelmoPage::build();
  auto* page = new QWidget;
  auto* col = new QVBoxLayout(page);
  col->setContentsMargins(10, 5, 10, 5);
  auto* input = new ZelmoTextInput(name.value(), &name,
                                   {.counter = true, .hasElevation = true, .hintText = QStringLiteral("loc_name")});
  input->setObjectName(QStringLiteral("locationName"));
  col->addWidget(input);
  auto* add = new StdIconButton(
      QStringLiteral("assets/icons/add.svg"), [this] { openRoomSelection(); }, 24, ZelmoColors::fontBlack);
  add->setObjectName(QStringLiteral("chooseRooms"));
  add->setAccessibleName(rsys().getWord(QStringLiteral("guest_rooms")));
  col->addWidget(new LabeledWidget(QStringLiteral("guest_rooms"), {.child = add}));
  col->addWidget(divider());
  auto* rows = region([this](KeyedRegion& r) {
    r.watch(refreshProvider);
    bj::object items;
    for (const QString& id : members)
      items[json::toStd(id)] =
          bj::object{{"icon", json::fromQ(guest::roomIconAsset(guest::storedIcon(m_document, id)))}};
    // The joined ids are the child's key, so a different set or order of rooms makes a new list
    // and the same one is kept. The separator is a control character so that ids such as 1, 23 and
    // 12, 3 do not run together into the same key.
    m_members = r.child(members.join(QChar(0x1f)), [this, &items] {
      // A move writes the new order to members without a refresh; the list shows that order
      // already and need not be rebuilt under the user's hand.
      auto* list = new ArrangeableList2(items, [this](const QStringList& order) { members = order; });
      list->setObjectName(QStringLiteral("memberList"));
      return list;
    });
  });
  col->addWidget(rows, 1);
  col->addWidget(divider());
  auto* saveButton = new ZelmoButton(
      QStringLiteral("save"),
      {.callback = [this] { launch(save()); }, .color = ZelmoColors::active, .labelStyle = ZelmoStyle::buttonLabel});
  saveButton->setObjectName(QStringLiteral("saveLocation"));
  col->addWidget(saveButton, 0, Qt::AlignHCenter);
  body = page;
  return body;
}

// The chooser starts from m_selected, so rooms checked earlier are still checked when it is opened
// again.
void ModifyGuestRoomLocationPage::openRoomSelection() {
  bj::object entries;
  for (const QString& id : candidates) {
    // A candidate can come from the controller's unit names and have no object in the document
    // yet; it then gets a fixed icon instead of a stored one.
    const QString asset = guest::hasRoomObject(m_document, id) ? guest::roomIconAsset(guest::storedIcon(m_document, id))
                                                               : QStringLiteral("assets/icons/single_bed.svg");
    entries[json::toStd(id)] =
        bj::object{{"label", json::fromQ(id)}, {"icon", json::fromQ(asset)}, {"selected", m_selected.value(id, false)}};
  }
  auto* chooser = new MultiSelection(selection, entries);
  chooser->setObjectName(QStringLiteral("roomSelection"));
  auto* heading = ZelmoStyle::text(rsys().getWord(QStringLiteral("edit_location")), ZelmoStyle::title);
  pageparts::openSheet(this, {.content = chooser, .heightFactor = 0.68, .leftTitle = heading});
}

// Checks the name, writes the location into a copy of the document and sends that copy.
QCoro::Task<void> ModifyGuestRoomLocationPage::save() {
  QPointer<ModifyGuestRoomLocationPage> self(this);
  // The document as this save writes it: the list takes it once the controller has.
  auto changed = std::make_shared<bj::object>();
  co_await alive(editFlow({
      .validate = [self]() -> QCoro::Task<QString> { co_return self ? self->wrongEntry() : QString(); },
      // (made after an earlier save without answer was settled: from the document as read)
      .send = [self, changed]() -> QCoro::Task<Sent> {
        if (!self) co_return Sent::notSent(QString::fromLatin1(not_sent::kOffline));
        *changed = self->m_document;
        // With m_entry empty the location is added, otherwise the entry at that index is changed.
        // m_entry is read at the time of sending, since readStored() may have set it after an
        // unanswered save.
        guest::putLocation(*changed, self->m_entry, self->name.value(), self->members);
        co_return co_await saveStored(*changed);
      },
      // Saved: the sheet and the location list close, the word stays over what is left.
      // Otherwise the editor stays open with what was entered.
      .after =
          [self, changed](const Sent& sent) {
            if (!self || !sent) return;
            // The list takes the document and the keys before anything is closed. After that the
            // sheet is popped first, then the list page beneath it. The list page is checked
            // because it can be gone before the editor.
            if (self->m_listPage) self->m_listPage->adoptSaved(*changed, self->m_listKeys);
            Navigator::pop(self);
            rsys().popPage();
          },
  }));
}

// The order of the rooms counts: unchecking 101 in 101, 102 and checking it again gives 102, 101,
// which is a change.
bool ModifyGuestRoomLocationPage::hasUnsavedChanges() const {
  return name.value() != m_openedName || members != m_openedMembers;
}

// Gives the word for the fault, or an empty string when there is none. An entirely empty name
// passes, as the list has its own label for a location without a name.
QString ModifyGuestRoomLocationPage::wrongEntry() const {
  const QString entered = name.value();
  // A name of blanks only reads as no name on every page that shows it.
  if (!entered.isEmpty() && entered.trimmed().isEmpty()) return QStringLiteral("no_name");
  return {};
}

// The functions read the editor when they are called, not when the check is made, so they see the
// current name and the document as last read. Each copes with the editor being gone.
NameCheck ModifyGuestRoomLocationPage::names() const {
  QPointer<const ModifyGuestRoomLocationPage> self = this;
  return NameCheck(
      [self] { return self ? self->name.value() : QString(); },
      [self] { return self ? guest::otherLocationNames(self->m_document, self->m_entry) : QStringList(); },
      [self] { return self && self->m_entry ? guest::locationNameAt(self->m_document, *self->m_entry) : QString(); });
}

// Brings editor and list to the stored document and reports where it differs from what was
// entered. The entered name and rooms are not touched.
QCoro::Task<StoredRead> ModifyGuestRoomLocationPage::readStored() {
  std::shared_ptr<ZelmoController> c = rsys().currentShared();
  if (!c) co_return std::nullopt;
  Outcome<bj::object> doc = co_await alive(guest::readDocument(*c, m_listPage && m_listPage->startedNew()));
  if (!doc) co_return std::nullopt;
  // The earlier document is kept for the comparison below. The new one is copied here, because the
  // list takes it over by move in the next step.
  const bj::object before = std::exchange(m_document, *doc);
  if (m_listPage) m_listPage->takeStored(std::move(*doc));
  // Taken again because takeStored() gave the cards new keys; with the old ones the next
  // adoptSaved() would see a changed list and make the cards anew.
  m_listKeys = m_listPage ? m_listPage->entryKeys() : QStringList();
  // A new location that the controller stored is found by its name: the editor edits it
  // from now on, so that a second save changes it rather than adding it again.
  if (!m_entry) {
    // Name and rooms must both match, the rooms in the same order. Without a match m_entry stays
    // empty and the next save still adds the location.
    for (int entry : guest::locationEntries(m_document))
      if (guest::locationNameAt(m_document, entry) == name.value() &&
          guest::locationRoomsAt(m_document, entry) == members) {
        m_entry = entry;
        setTitle(QStringLiteral("edit_location"));
        break;
      }
    co_return QList<HeldDifference>{};
  }
  // The edited entry is no longer in the document, so the entered name is reported against an
  // empty stored one.
  if (!guest::locationEntries(m_document).contains(*m_entry))
    co_return QList<HeldDifference>{{QStringLiteral("name"), QString(), name.value()}};
  const auto rooms = [](const boost::json::object& doc, int entry) {
    return guest::locationRoomsAt(doc, entry).value_or(QStringList()).join(QStringLiteral(", "));
  };
  // An entry missing from the earlier document has no known values, so empty texts stand in for
  // them.
  const bool knew = guest::locationEntries(before).contains(*m_entry);
  // Each field is compared as stored, entered and known before. With rooms known as "101, 102",
  // now stored as "101" and entered as "101, 102, 103", these three texts go in.
  co_return differences({HeldField{QStringLiteral("name"), guest::locationNameAt(m_document, *m_entry), name.value(),
                                   knew ? guest::locationNameAt(before, *m_entry) : QString()},
                         HeldField{QStringLiteral("guest_rooms"), rooms(m_document, *m_entry),
                                   members.join(QStringLiteral(", ")), knew ? rooms(before, *m_entry) : QString()}});
}

}  // namespace zelmo
