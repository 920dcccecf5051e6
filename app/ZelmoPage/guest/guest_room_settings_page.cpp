#include "ZelmoPage/guest/guest_room_settings_page.h"

#include <QLabel>
#include <QScrollArea>

#include "ZelmoLib/commands/site_commands.h"
#include "ZelmoLib/api/model_reads.h"
#include "ZelmoLib/connection/zelmo_controller.h"
#include "ZelmoPage/global_access.h"
#include "ZelmoLib/guest/guest_room_document.h"
#include "ZelmoLib/json_util.h"
#include "ZelmoLib/logging.h"
#include "ZelmoWidget/guest/guest_room_tiles.h"
#include "ZelmoWidget/guest/page_parts.h"
#include "ZelmoWidget/kit/drag_scroll.h"
#include "ZelmoWidget/kit/lists.h"
#include "ZelmoWidget/kit/zelmo_bottom_sheet.h"
#include "ZelmoWidget/kit/zelmo_dialog.h"
#include "ZelmoWidget/kit/zelmo_icons.h"
#include "ZelmoWidget/kit/zelmo_style.h"

namespace zelmo {

namespace bj = boost::json;
using settings::LoadState;

GuestRoomSettingsPage::GuestRoomSettingsPage(QWidget* parent) : UnnamedEditorPage(parent) {
  setObjectName(QStringLiteral("guestRoomSettingsPage"));
  title = QStringLiteral("guest_rooms");
  setBackButton();
  // An icon chosen in the sheet goes into the room's object at once; nothing is sent.
  iconChoice.listen(this, [this](const QString&, const QString& icon) {
    if (m_iconRoom.isEmpty() || icon.isEmpty()) return;
    guest::setRoomIcon(document, m_iconRoom, icon);
    refreshPage();
  });
}

QWidget* GuestRoomSettingsPage::build() {
  ZelmoPage::build();
  auto* listRegion = settings::loadRegion(
      load,
      [this](KeyedRegion& r) {
        r.watch(refreshProvider);
        updateRooms();
        QStringList key;
        bj::object items;
        for (const QString& id : m_rooms) {
          const QString asset = guest::roomIconAsset(guest::storedIcon(document, id));
          items[json::toStd(id)] = bj::object{{"icon", json::fromQ(asset)}};
          key << id + QLatin1Char('=') + asset;
        }
        m_list = r.child(key.join(QLatin1Char('|')), [this, &items] {
          auto* list = new ArrangeableList2(
              items,
              [this](const QStringList& order) {
                m_rooms = order;
                rearranged = withRemovedInPlace(order);
              },
              {.deleteCallback = [this](int, const QString& unit, const QStringList&) { launch(removeRoom(unit)); },
               .tapCallback = [this](int, const QString& unit) { chooseIcon(unit); }});
          list->setObjectName(QStringLiteral("roomList"));
          return list;
        });
      },
      false, [this] { launch(loadAll()); });
  QuickBuild(
      [this] {
        auto* saveAction = settings::textAction(QStringLiteral("save"), [this] { launch(save()); });
        saveAction->setObjectName(QStringLiteral("saveAction"));
        bind(saveOffered, saveAction, [saveAction](bool on) { saveAction->setVisible(on); });
        appBar = createAppBar(titleLabel(), {.leading = leading, .actions = {saveAction}});
        bind(load, appBar.data(), [bar = appBar](LoadState s) {
          if (bar) bar->setVisible(s == LoadState::Done);
        });
      },
      {listRegion});
  launch(loadAll());
  return body;
}

QCoro::Task<void> GuestRoomSettingsPage::loadAll() {
  std::shared_ptr<ZelmoController> c = rsys().currentShared();
  load.set(LoadState::Loading);
  if (!c) {
    load.set(LoadState::Failed);
    co_return;
  }
  Outcome<bj::object> doc = co_await alive(guest::loadWithUnits(*c, false, m_startNew));
  // A document the controller would not give may not exist yet: it is started anew only
  // when the user says so. A document that could not be read is never edited, so never
  // saved over.
  if (isRefusedRead(doc) &&
      (co_await alive(ZelmoDialog::confirm(this, QStringLiteral("doc_start_new")))).value_or(false)) {
    m_startNew = true;
    doc = co_await alive(guest::loadWithUnits(*c, false, true));
  }
  if (!doc) {
    load.set(LoadState::Failed);
    co_return;
  }
  document = std::move(doc).value();
  if (!c->model().unitNameList().isEmpty()) saveOffered.set(true);
  m_opened = bj::array{document, json::fromStringList(rearranged), json::fromStringList(removed)};
  load.set(LoadState::Done);
  refreshPage();
}

void GuestRoomSettingsPage::updateRooms() {
  ZelmoController* c = rsys().current();
  const QStringList units = c ? c->model().unitNameList() : QStringList();
  if (!rearranged.isEmpty()) {
    QStringList order;
    for (const QString& id : rearranged)
      if (!removed.contains(id)) order << id;
    m_rooms = order;
    return;
  }
  m_rooms = guest::settingsOrder(document, units, removed);
}

QStringList GuestRoomSettingsPage::withRemovedInPlace(const QStringList& order) const {
  if (removed.isEmpty()) return order;
  // The arrangement the rooms waiting for deletion were last seen in.
  QStringList before = rearranged;
  if (before.isEmpty()) {
    ZelmoController* c = rsys().current();
    before = guest::settingsOrder(document, c ? c->model().unitNameList() : QStringList(), {});
  }
  QStringList out = order;
  for (int i = 0; i < before.size(); ++i) {
    const QString& id = before[i];
    if (!removed.contains(id) || out.contains(id)) continue;
    // Right after the nearest room that stood before it, else first.
    int at = 0;
    for (int j = i - 1; j >= 0; --j)
      if (const qsizetype k = out.indexOf(before[j]); k >= 0) {
        at = int(k) + 1;
        break;
      }
    out.insert(at, id);
  }
  return out;
}

void GuestRoomSettingsPage::chooseIcon(const QString& unit) {
  m_iconRoom.clear();
  iconChoice.set(guest::hasRoomObject(document, unit) ? guest::storedIcon(document, unit) : QString());
  m_iconRoom = unit;
  auto* scroll = scrollArea(QStringLiteral("iconSheet"));
  scroll->setWidget(new settings::IconChooser(iconChoice, ZelmoIcons::guestRoomIconMap()));
  auto* heading = ZelmoStyle::text(unit, ZelmoStyle::title);
  pageparts::openSheet(this, {.content = scroll, .heightFactor = ZelmoMetrics::sheetHalf, .middleTitle = heading});
}

QCoro::Task<void> GuestRoomSettingsPage::removeRoom(QString unit) {
  const std::optional<bool> answer =
      co_await alive(ZelmoDialog::confirmDelete(this, QStringLiteral("conf_del_room"), unit));
  if (answer != true) co_return;
  // Only the list forgets the room now; the document loses it once its unit is deleted.
  // It keeps its place in the arrangement until the deletion is done: a refused deletion
  // brings it back there.
  if (!removed.contains(unit)) removed << unit;
  refreshPage();
}

bool GuestRoomSettingsPage::hasUnsavedChanges() const {
  return m_opened && bj::array{document, json::fromStringList(rearranged), json::fromStringList(removed)} != *m_opened;
}

QCoro::Task<void> GuestRoomSettingsPage::save() {
  if (load.value() != LoadState::Done) co_return;
  const std::optional<bool> answer = co_await alive(ZelmoDialog::confirm(this, QStringLiteral("conf_save")));
  if (answer != true) co_return;
  QPointer<GuestRoomSettingsPage> self(this);
  co_await alive(editFlow({
      .send = [self]() -> QCoro::Task<Sent> {
        if (!self) co_return Sent::notSent(QString::fromLatin1(not_sent::kOffline));
        co_return co_await self->sendRooms();
      },
      .after =
          [self](const Sent& sent) {
            if (!self) return;
            if (sent) {
              rsys().popPage();
              return;
            }
            // The page stays with its edits; rooms whose deletion was refused are back in the
            // list.
            self->refreshPage();
          },
      .wentOut = [self] { return self ? self->m_wentOut : QStringList(); },
  }));
}

QCoro::Task<Sent> GuestRoomSettingsPage::sendRooms() {
  std::shared_ptr<ZelmoController> c = rsys().currentShared();
  if (!c) co_return Sent::notSent(QString::fromLatin1(not_sent::kOffline));
  m_wentOut.clear();
  m_unsent.reset();
  // What the controller holds now decides the form of the document written.
  Outcome<bj::object> stored = co_await alive(guest::readDocument(*c, m_startNew));
  if (!stored) co_return Sent::notSent(QString::fromLatin1(not_sent::kUnreadable));
  bj::object out;
  if (stored->empty()) {
    const bj::value* rooms = json::member(document, "rooms");
    out = bj::object{{"locations", bj::array{}}, {"rooms", rooms ? *rooms : bj::value(nullptr)}};
  } else {
    out = document;
  }
  if (!rearranged.isEmpty()) guest::setRoomOrder(out, rearranged);
  bool refused = false;
  for (qsizetype i = 0; i < removed.size(); ++i) {
    const QString unit = removed[i];
    m_wentOut << rsys().getWord(QStringLiteral("delete")) + QLatin1Char(' ') + unit;
    const Sent deletion = co_await alive(c->sites().deleteUnit(unit));
    if (deletion.isUnknown()) {
      // What never went out is kept for the reread: the removals after this one and the
      // document's edits.
      qCWarning(lcUi) << "guest room settings: deletion not answered:" << deletion.word();
      m_unsent = Unsent{document, rearranged, removed.mid(i + 1), unit};
      co_return deletion;
    }
    if (deletion) {
      guest::forgetRoom(out, unit);
      guest::forgetRoom(document, unit);
      rearranged.removeAll(unit);
    } else {
      refused = true;
    }
  }
  // Deleted rooms are gone; a room whose deletion was refused is a room again.
  removed.clear();
  m_wentOut << rsys().getWord(QStringLiteral("guest_rooms"));
  const Sent saved = co_await alive(guest::saveDocument(*c, out));
  if (saved) document = std::move(out);
  if (saved && refused) co_return Sent::refused(QStringLiteral("NG"));
  co_return saved;
}

QCoro::Task<StoredRead> GuestRoomSettingsPage::readStored() {
  // What the page holds, and what it knew the controller to hold.
  const bj::object known = m_opened ? m_opened->at(0).as_object() : document;
  Unsent entered{document, rearranged, removed, QString()};
  if (std::optional<Unsent> unsent = std::exchange(m_unsent, std::nullopt)) entered = std::move(*unsent);
  removed.clear();
  rearranged.clear();
  co_await loadAll();
  if (load.value() != LoadState::Done) {
    document = std::move(entered.document);
    rearranged = std::move(entered.rearranged);
    removed = std::move(entered.removed);
    if (!entered.asked.isEmpty()) m_unsent = Unsent{document, rearranged, removed, entered.asked};
    co_return std::nullopt;
  }
  const bj::object held = document;
  ZelmoController* c = rsys().current();
  const QStringList units = c ? c->model().unitNameList() : QStringList();
  document = std::move(entered.document);
  // The unit whose deletion got no answer leaves the document too once it is gone.
  if (!entered.asked.isEmpty() && !units.contains(entered.asked)) guest::forgetRoom(document, entered.asked);
  for (const QString& unit : std::as_const(entered.removed))
    if (units.contains(unit)) removed << unit;
  for (const QString& unit : std::as_const(entered.rearranged))
    if (units.contains(unit)) rearranged << unit;
  refreshPage();
  if (held == document || held == known) co_return QList<HeldDifference>{};
  co_return QList<HeldDifference>{{QStringLiteral("guest_rooms"), QString(), QString()}};
}

}  // namespace zelmo
