#include "ZelmoPage/guest/guest_room_location_pages.h"

#include <QLabel>
#include <QHBoxLayout>
#include <QScrollArea>
#include <QVBoxLayout>
#include <algorithm>

#include "ZelmoLib/connection/zelmo_controller.h"
#include "ZelmoLib/global_access.h"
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

GuestRoomLocationSettingsPage::GuestRoomLocationSettingsPage(QWidget* parent) : ZelmoPage(parent) {
  setObjectName(QStringLiteral("guestRoomLocationSettingsPage"));
  title = QStringLiteral("locations");
  setBackButton();
}

QWidget* GuestRoomLocationSettingsPage::build() {
  ZelmoPage::build();
  auto* listRegion = settings::loadRegion(
      load,
      [this](KeyedRegion& r) {
        r.watch(listRefresh);
        const QStringList names = guest::locationNames(document);
        // A list that shows the stored order already (a move the controller took), or the
        // order last asked for while saves are under way, stays, with its focus and current
        // card, so the keys can move a card on step by step; any other list is made anew from
        // what the controller stored.
        const bool showsStored = m_list && m_list->keys() == names;
        const bool showsAsked = m_list && m_saving > 0 && m_list->keys() == m_askedOrder;
        if (!showsStored && !showsAsked) ++m_listGeneration;
        const bool focused = m_list && m_list->view()->hasFocus();
        const int current = m_list ? m_list->view()->currentIndex().row() : -1;
        bj::object items;
        for (const QString& n : names) items[json::toStd(n)] = bj::object{};
        auto* list = r.child(QStringLiteral("list:%1").arg(m_listGeneration), [this, &items] {
          auto* made = new ArrangeableList2(
              items, [this](const QStringList& order) { launch(reorder(order)); },
              {.deleteCallback = [this](int index, const QString&, const QStringList&) { launch(remove(index)); },
               .tapCallback = [this](int, const QString& name) { openEditor(name); }});
          made->setObjectName(QStringLiteral("locationList"));
          return new Frame({made}, {.concave = true, .margin = {5, 5, 5, 5}, .padding = {5, 5, 5, 5}});
        })->findChild<ArrangeableList2*>();
        if (list != m_list && focused && !names.isEmpty()) {
          // The keyboard stays in the list, on the card at the place it was (once it shows).
          QMetaObject::invokeMethod(
              list,
              [list, row = std::clamp(current, 0, int(names.size()) - 1)] {
                list->view()->setCurrentIndex(list->view()->model()->index(row, 0));
                list->view()->setFocus(Qt::OtherFocusReason);
              },
              Qt::QueuedConnection);
        }
        m_list = list;
      },
      false);
  QuickBuild(
      [this] {
        auto* add = new StdIconButton(QStringLiteral("assets/icons/add.svg"), [this] { openEditor(std::nullopt); }, 26,
                                      ZelmoColors::active);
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

QCoro::Task<void> GuestRoomLocationSettingsPage::loadAll() {
  ZelmoController* c = rsys().current();
  if (!c) {
    load.set(LoadState::Failed);
    co_return;
  }
  std::optional<bj::object> doc = co_await alive(guest::loadWithUnits(*c, true));
  if (!doc) {
    load.set(LoadState::Failed);
    co_return;
  }
  document = std::move(*doc);
  load.set(LoadState::Done);
  listRefresh.bump();
}

QCoro::Task<void> GuestRoomLocationSettingsPage::store(bj::object changed) {
  ZelmoController* c = rsys().current();
  bool ok = false;
  if (c) {
    ++m_saving;
    try {
      ok = co_await alive(guest::saveDocument(*c, changed));
    } catch (const PageGone&) {
      throw;
    } catch (const std::exception& e) {
      qCWarning(lcUi) << "guest locations: save not answered:" << e.what();
    }
    --m_saving;
  }
  if (ok) document = std::move(changed);
  // The list shows what the controller holds: the change, or the list as it was.
  listRefresh.bump();
  if (!ok) co_await alive(ZelmoDialog::error(this, QStringLiteral("set_fail")));
}

QCoro::Task<void> GuestRoomLocationSettingsPage::reorder(QStringList names) {
  m_askedOrder = names;
  bj::object changed = document;
  guest::reorderLocations(changed, names);
  co_await store(std::move(changed));
}

QCoro::Task<void> GuestRoomLocationSettingsPage::remove(int index) {
  const std::optional<bool> answer = co_await alive(ZelmoDialog::confirm(this, QStringLiteral("conf_del")));
  if (answer != true) co_return;
  bj::object changed = document;
  if (!guest::deleteLocation(changed, index)) co_return;
  co_await store(std::move(changed));
}

void GuestRoomLocationSettingsPage::openEditor(const std::optional<QString>& name) {
  if (name && !guest::locationRooms(document, *name)) return;
  auto* editor = new ModifyGuestRoomLocationPage(*this, name);
  auto* heading = ZelmoStyle::text(rsys().getWord(name ? QStringLiteral("edit_location") : QStringLiteral("add_location")),
                                   ZelmoStyle::title);
  pageparts::openSheet(this, {.content = editor, .heightFactor = 0.75, .leftTitle = heading});
}

// ---- the editor -----------------------------------------------------------------------

ModifyGuestRoomLocationPage::ModifyGuestRoomLocationPage(GuestRoomLocationSettingsPage& list,
                                                         std::optional<QString> locationName, QWidget* parent)
    : ZelmoPage(parent), m_listPage(&list), m_document(list.document), m_locationName(std::move(locationName)) {
  setObjectName(QStringLiteral("modifyGuestRoomLocationPage"));
  name.set(m_locationName.value_or(QString()));
  ZelmoController* c = rsys().current();
  candidates = guest::candidateRooms(m_document, c ? c->unitNameList() : QStringList(), m_locationName);
  if (m_locationName)
    if (const auto own = guest::locationRooms(m_document, *m_locationName)) {
      members = *own;
      for (const QString& id : members) m_selected.insert(id, true);
    }
  selection.listen(this, [this](const SelectionMap&, const SelectionMap& now) {
    m_selected = now;
    syncMembers();
    refreshPage();
  });
}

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
  auto* add = new StdIconButton(QStringLiteral("assets/icons/add.svg"), [this] { openRoomSelection(); }, 24,
                                ZelmoColors::fontBlack);
  add->setObjectName(QStringLiteral("chooseRooms"));
  add->setAccessibleName(rsys().getWord(QStringLiteral("guest_rooms")));
  col->addWidget(new LabeledWidget(QStringLiteral("guest_rooms"), {.child = add}));
  col->addWidget(divider());
  auto* rows = region([this](KeyedRegion& r) {
    r.watch(refreshProvider);
    bj::object items;
    for (const QString& id : members)
      items[json::toStd(id)] = bj::object{{"icon", json::fromQ(guest::roomIconAsset(guest::storedIcon(m_document, id)))}};
    m_members = r.child(members.join(QChar(0x1f)), [this, &items] {
      auto* list = new ArrangeableList2(items, [this](const QStringList& order) { members = order; });
      list->setObjectName(QStringLiteral("memberList"));
      return list;
    });
  });
  col->addWidget(rows, 1);
  col->addWidget(divider());
  auto* saveButton = new ZelmoButton(QStringLiteral("save"), {.callback = [this] { launch(save()); },
                                                              .color = ZelmoColors::active,
                                                              .labelStyle = ZelmoStyle::buttonLabel});
  saveButton->setObjectName(QStringLiteral("saveLocation"));
  col->addWidget(saveButton, 0, Qt::AlignHCenter);
  body = page;
  return body;
}

void ModifyGuestRoomLocationPage::openRoomSelection() {
  bj::object entries;
  for (const QString& id : candidates) {
    const QString asset = guest::hasRoomObject(m_document, id) ? guest::roomIconAsset(guest::storedIcon(m_document, id))
                                                               : QStringLiteral("assets/icons/single_bed.svg");
    entries[json::toStd(id)] = bj::object{
        {"label", json::fromQ(id)}, {"icon", json::fromQ(asset)}, {"selected", m_selected.value(id, false)}};
  }
  auto* chooser = new MultiSelection(selection, entries);
  chooser->setObjectName(QStringLiteral("roomSelection"));
  auto* heading = ZelmoStyle::text(rsys().getWord(QStringLiteral("edit_location")), ZelmoStyle::title);
  pageparts::openSheet(this, {.content = chooser, .heightFactor = 0.68, .leftTitle = heading});
}

QCoro::Task<void> ModifyGuestRoomLocationPage::save() {
  const QString entered = name.value();
  if (guest::locationNameTaken(m_document, entered, m_locationName)) {
    co_await alive(ZelmoDialog::error(this, QStringLiteral("same_name")));
    co_return;
  }
  bj::object changed = m_document;
  guest::putLocation(changed, m_locationName, entered, members);
  ZelmoController* c = rsys().current();
  bool ok = false;
  {
    auto waiting = waitingScreen();
    if (c) {
      try {
        ok = co_await alive(guest::saveDocument(*c, changed));
      } catch (const PageGone&) {
        throw;
      } catch (const std::exception& e) {
        qCWarning(lcUi) << "guest location: save not answered:" << e.what();
      }
    }
  }
  if (!ok) {
    // The editor stays open with what was entered; the list keeps the stored document.
    co_await alive(ZelmoDialog::error(this, QStringLiteral("set_fail")));
    co_return;
  }
  if (m_listPage) {
    m_listPage->document = std::move(changed);
    m_listPage->listRefresh.bump();
  }
  // The sheet and the location list close; the word stays over what is left.
  ZelmoDialog::tell(this, QStringLiteral("succeed"));
  Navigator::pop(this);
  rsys().popPage();
}

}  // namespace zelmo
