/*
 * Edits the rooms whose air quality is watched, in three layers: the room list, the editor of one
 * room and the threshold sheet of one device. The room editor copies the controller's data into
 * its own name and device list; the sheet checks a pair of thresholds, writes it into that list
 * and bumps devicesRefresh so that the cards follow. Save and remove hand their change to editFlow
 * as a set of steps. When the change succeeds the editor closes first, then onMade makes the list
 * page read its rooms again and move the keyboard to the right row.
 */
#include "ZelmoPage/iaq/iaq_settings_pages.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QRegularExpression>
#include <QSet>
#include <QTimer>
#include <QVBoxLayout>
#include <memory>

#include "ZelmoLib/commands/site_commands.h"
#include "ZelmoLib/api/model_reads.h"
#include "ZelmoLib/connection/zelmo_controller.h"
#include "ZelmoPage/global_access.h"
#include "ZelmoLib/json_util.h"
#include "ZelmoLib/logging.h"
#include "ZelmoLib/words/number_field.h"
#include "ZelmoLib/words/number_text.h"
#include "ZelmoLib/words/screen_number.h"
#include "ZelmoWidget/guest/page_parts.h"
#include "ZelmoWidget/kit/kit_accessible.h"
#include "ZelmoWidget/kit/focus_overlay.h"
#include "ZelmoWidget/kit/buttons.h"
#include "ZelmoWidget/kit/list_rows.h"
#include "ZelmoWidget/kit/panels.h"
#include "ZelmoWidget/kit/point_rows.h"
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

// Only the exact text "F" counts; any other setting, an empty one included, gives false.
bool fahrenheit() { return rsys().tempUnit() == QLatin1String("F"); }

// Gives a copy, and an empty object when there is no controller or the point is unknown. Callers
// can therefore read fields without a null check: deviceName, for one, then falls back to the
// identifier.
bj::object pointOf(const QString& id) {
  ZelmoController* c = rsys().current();
  const auto p = c ? c->model().pointData(id) : nullptr;
  return p ? *p : bj::object{};
}

// A point's name as the controller gives it; its identifier when it has none.
QString deviceName(const QString& id) { return json::getString(pointOf(id), "name").value_or(id); }

// False also when no controller is selected, so a caller that gets true knows that there was a
// current controller at that moment.
bool readable() {
  ZelmoController* c = rsys().current();
  return c && c->sites().roomIaqReadable();
}

using pageparts::divider;
using pageparts::Dot;
using pageparts::failedWord;

// A row: a coloured dot, the word of `labelKey`, and `value` at the right end.
QWidget* thresholdRow(const QString& labelKey, QColor dot, QWidget* value) {
  auto* row = new QWidget;
  auto* h = new QHBoxLayout(row);
  h->setContentsMargins(5, 2, 5, 2);
  h->addWidget(new Dot(dot));
  // The stretch of 1 gives the spare width to the word, which pushes the value to the right end.
  h->addWidget(ZelmoStyle::text(rsys().getWord(labelKey), ZelmoStyle::std), 1);
  h->addWidget(value);
  nameByLabel(value, rsys().getWord(labelKey));
  return row;
}

// The device choices: value points with a usage, air conditioners and dehumidifiers.
bool eligible(const bj::object& p) {
  const QString type = json::stringOr(p, "type");
  // The usage is asked of value points only: a "Value" without one is left out, while an "Ac"
  // passes with its type alone. A point without a type matches nothing.
  return (type == QLatin1String("Value") && json::getString(p, "usage")) || type == QLatin1String("Ac") ||
         type == QLatin1String("Dehumi");
}

}  // namespace

ListTitle::ListTitle(QWidget* parent) : QLabel(parent) {
  setText(rsys().getWord(QStringLiteral("threshold")));
  ZelmoStyle::apply(this, ZelmoStyle::titleS);
  setContentsMargins(5, 8, 5, 2);
}

// ---- the room list ---------------------------------------------------------------------

IaqMonitoringSettingsPage::IaqMonitoringSettingsPage(QWidget* parent) : ZelmoPageWithSideMenu(parent) {
  setObjectName(QStringLiteral("iaqMonitoringSettingsPage"));
  title = QStringLiteral("iaq_room_set");
  auto* add = new StdIconButton(QStringLiteral("assets/icons/add.svg"), [this] { openEditor(std::nullopt); },
                                {.color = ZelmoColors::active});
  add->setObjectName(QStringLiteral("addRoom"));
  add->setAccessibleName(rsys().getWord(QStringLiteral("add_iaq_room")));
  // Kept so that contentPages can hide or show the button as the room document becomes readable,
  // and so that roomFocus can fall back to it.
  m_add = add;
  actions = {add};
  setLent(add);
}

void IaqMonitoringSettingsPage::openEditor(const std::optional<QString>& roomId) {
  // The rows and the add button both come through here, so this one check keeps the editor closed
  // while the rooms are unread.
  if (!readable()) return;
  if (roomId) rsys().popPage();
  auto* editor = new ModifyIaqMonitoringSettingsPage(listRefresh, roomId);
  // The callback is kept by the editor, which may still call it when this page is gone; the
  // guarded pointer then turns it into nothing.
  QPointer<IaqMonitoringSettingsPage> self = this;
  editor->onMade = [self](std::optional<QString> made) {
    if (self) self->focusAfterList(std::move(made));
  };
  rsys().pushPage(editor);
}

// Only notes the wish and bumps the list. The rows to be focused do not exist until the region has
// been built again, so the move itself is made there.
void IaqMonitoringSettingsPage::focusAfterList(std::optional<QString> roomId) {
  m_focusRoom = std::move(roomId);
  m_focusPending = true;
  listRefresh.bump();
}

// Tries three places in turn: the row of the wanted room, the frame around the rooms, then the add
// button. After a delete m_focusRoom is empty and the search starts at the frame; with no rooms
// left it ends at the button, or at null when that is hidden.
QWidget* IaqMonitoringSettingsPage::roomFocus() const {
  const auto shown = [this](const QString& name) -> QWidget* {
    // Several widgets can carry the same name, for instance an old row beside its successor, so
    // the first visible one is taken.
    for (QWidget* w : findChildren<QWidget*>(name))
      if (w->isVisible()) return w;
    return nullptr;
  };
  if (m_focusRoom)
    if (QWidget* row = shown(QStringLiteral("room:") + *m_focusRoom)) return row;
  if (QWidget* rooms = shown(QStringLiteral("iaqRooms"))) return rooms;
  return m_add && m_add->isVisible() ? m_add.data() : nullptr;
}

QList<QWidget*> IaqMonitoringSettingsPage::contentPages() {
  const bool wide = isWide;
  // Nothing is added over a room document that was not read.
  if (m_add) {
    // Set here as well as in the retry below, since the document can become readable without the
    // page being built anew.
    m_add->setEnabled(readable());
    m_add->setVisible(readable());
  }
  auto* list = new KeyedRegion([this, wide](KeyedRegion& r) {
    r.watch(listRefresh);
    // (once the rows of this build are made)
    if (std::exchange(m_focusPending, false)) QTimer::singleShot(0, this, [this] { moveFocus(roomFocus()); });
    // The pending flag was cleared by the exchange above, so one request moves the keyboard once
    // and later refreshes leave it where it is. The zero timer lets this build finish first, and
    // having the page as its context it is dropped if the page is destroyed.
    ZelmoController* c = rsys().current();
    if (!readable()) {
      r.child(QStringLiteral("failed"), [this] {
        return pageparts::roomsUnread(rsys().currentShared(), this, [this] {
          if (m_add) {
            m_add->setEnabled(readable());
            m_add->setVisible(readable());
          }
          listRefresh.bump();
        });
      });
      return;
    }
    const QStringList rooms = c->sites().roomIaqList();
    if (rooms.isEmpty()) return;
    // The key holds what the rows show: identifier and name of each room that has data, split by
    // control characters that are not expected in names. Renaming, adding, removing or reordering
    // such rooms changes it, so the rows are made again; otherwise it stays the same.
    QStringList key;
    for (const QString& id : rooms)
      if (const bj::object* room = c->sites().roomIaqData(id)) key << id + QChar(0x1f) + json::stringOr(*room, "name");
    r.child(key.join(QChar(0x1e)), [this, c, rooms, wide] {
      QList<QWidget*> buttons;
      for (const QString& id : rooms) {
        // Can be null for a room that is listed without data; its row then shows the identifier.
        const bj::object* room = c->sites().roomIaqData(id);
        auto* b = new ZelmoTextButton(QString(), {.chevron = true, .onTap = [this, id] { openEditor(id); }});
        // The room's name as it was given, never looked up as a word.
        b->setText(room ? json::stringOr(*room, "name") : id);
        b->setObjectName(QStringLiteral("room:") + id);
        buttons << b;
      }
      // On a wide page the width is the menu's less 20, which is the 10 of margin on either side.
      auto* frame = new Frame(
          buttons, {.margin = {10, 5, 10, 5}, .width = wide ? std::optional<int>(kMenuWidth - 20) : std::nullopt});
      frame->setObjectName(QStringLiteral("iaqRooms"));
      return frame;
    });
  });
  return {list};
}

// ---- the room editor -------------------------------------------------------------------

ModifyIaqMonitoringSettingsPage::ModifyIaqMonitoringSettingsPage(RefreshHolder& listRefresh,
                                                                 std::optional<QString> selected, QWidget* parent)
    : EditorPage(parent), selectedId(std::move(selected)), m_listRefresh(&listRefresh) {
  setObjectName(QStringLiteral("modifyIaqMonitoringSettingsPage"));
  title = selectedId ? QStringLiteral("edit_iaq_room") : QStringLiteral("add_iaq_room");
  setBackButton();
  ZelmoController* c = rsys().current();
  // A room that the controller no longer holds leaves the name and the devices empty.
  if (selectedId && c)
    if (const bj::object* room = c->sites().roomIaqData(*selectedId)) {
      const bj::array stored = entriesOf(*room);
      name.set(json::asString(stored.at(0)).value_or(QString()));
      // Slot 0 is the name, so the devices start at 1. entriesOf makes each of them an array of
      // three, which is why as_array and the fixed indexes hold here.
      for (std::size_t i = 1; i < stored.size(); ++i) {
        const bj::array& d = stored[i].as_array();
        const IaqDeviceEntry e{json::asString(d[0]).value_or(QString()), json::asNumber(d[1]).value_or(0),
                               json::asNumber(d[2]).value_or(0)};
        devices.push_back(e);
        // The devices already in the room are not offered again by the add button.
        unavailable << e.pointId;
      }
    }
  // Taken after the fields are filled, so a freshly opened editor has no unsaved changes. It goes
  // through entries() and so has the very form it is compared with later.
  m_opened = entries();
}

// The form is one array with the name first and then a triple per device, for example ["Office",
// ["p1", 800, 1200]]. entriesOf builds the same form from the controller's data; the two must be
// changed together, or every room would look edited.
bj::array ModifyIaqMonitoringSettingsPage::entries() const {
  bj::array out{json::fromQ(name.value())};
  for (const IaqDeviceEntry& d : devices) out.push_back(bj::array{json::fromQ(d.pointId), d.first, d.second});
  return out;
}

bj::array ModifyIaqMonitoringSettingsPage::entriesOf(const bj::object& room) {
  bj::array out{json::fromQ(json::stringOr(room, "name"))};
  if (const bj::object* data = json::getObject(room, "data"))
    for (const auto& [pid, pair] : *data) {
      const auto* a = pair.if_array();
      // A pair that is not an array of exactly two counts as 0 and 0: [800] gives 0/0. Within a
      // proper pair only the part that is not a number becomes 0, so [800, null] gives 800/0.
      const bool both = a && a->size() == 2;
      out.push_back(bj::array{bj::value(pid), both ? json::asNumber((*a)[0]).value_or(0) : 0.0,
                              both ? json::asNumber((*a)[1]).value_or(0) : 0.0});
    }
  return out;
}

// Compares by value and in order. Adding a device and removing it again, or setting a threshold
// back to its old value, therefore leaves nothing to save.
bool ModifyIaqMonitoringSettingsPage::hasUnsavedChanges() const { return entries() != m_opened; }

QWidget* ModifyIaqMonitoringSettingsPage::build() {
  ZelmoPage::build();
  // Without the room document the page has a bar and the failure word only: no fields, no save
  // action and no delete button.
  if (!readable()) {
    QuickBuild([this] { appBar = createAppBar(titleLabel(), {.leading = leading}); }, {failedWord()});
    return body;
  }
  // The field writes into the observable name, which save(), names() and hasUnsavedChanges() read;
  // the text is not fetched from the widget.
  auto* input =
      new ZelmoTextInput(name.value(), &name, {.counter = true, .hintText = QStringLiteral("room_name"), .length = 30});
  input->setObjectName(QStringLiteral("roomName"));
  auto* add = new StdIconButton(
      QStringLiteral("assets/icons/add.svg"), [this] { openThresholds(std::nullopt); }, 24, ZelmoColors::fontBlack);
  add->setObjectName(QStringLiteral("addDevice"));
  add->setAccessibleName(rsys().getWord(QStringLiteral("add_iaq_val")));
  auto* cards = region([this](KeyedRegion& r) {
    r.watch(devicesRefresh);
    for (const IaqDeviceEntry& d : devices) {
      // All that can change on a card without the point itself changing is in the key: device,
      // both thresholds and the temperature unit. A new threshold or a switch from °C to °F thus
      // gives a new card.
      const QString key = d.pointId + QChar(0x1f) + QString::fromStdString(doubleText(d.first)) + QChar(0x1f) +
                          QString::fromStdString(doubleText(d.second)) + QChar(0x1f) + rsys().tempUnit();
      r.child(key, [this, d] {
        // Both callbacks hold their own copy of the identifier, because the devices vector can be
        // shortened or reallocated while the card is still there.
        auto* card = new IaqSettings(
            d, [this, id = d.pointId] { launch(removeDevice(id)); }, [this, id = d.pointId] { openThresholds(id); });
        card->setObjectName(QStringLiteral("device:") + d.pointId);
        return card;
      });
    }
  });
  QList<QWidget*> footer;
  // A room still to be made has nothing to delete on the controller, so the button comes with a
  // selected room only.
  if (selectedId) {
    auto* del = new ZelmoButton(QStringLiteral("delete"), {.callback = [this] { launch(remove()); },
                                                           .color = ZelmoColors::alert,
                                                           .width = 200,
                                                           .height = ZelmoMetrics::largeButtonHeight,
                                                           .labelStyle = ZelmoStyle::buttonLabel});
    del->setObjectName(QStringLiteral("deleteRoom"));
    footer = {divider(), centredRow(del)};
  }
  QuickBuild(
      [this] {
        auto* saveAction = settings::textAction(QStringLiteral("save"), [this] { launch(save()); });
        saveAction->setObjectName(QStringLiteral("saveAction"));
        appBar = createAppBar(titleLabel(), {.leading = leading, .actions = {saveAction}});
      },
      {cards}, {input, new LabeledWidget(QStringLiteral("select_devices"), {.child = add}), divider()}, footer);
  return body;
}

// Without a point the sheet starts with the choice of a device; with one the device is fixed and
// its thresholds are filled in.
void ModifyIaqMonitoringSettingsPage::openThresholds(const std::optional<QString>& pointId) {
  auto* editor = new ModifyIaqMonitoringRoomSettings(*this, pointId);
  auto* heading = ZelmoStyle::text(
      rsys().getWord(pointId ? QStringLiteral("edit_iaq_val") : QStringLiteral("add_iaq_val")), ZelmoStyle::title);
  pageparts::openSheet(this, {.content = editor, .heightFactor = ZelmoMetrics::sheetTall, .leftTitle = heading});
}

// The identifier is taken by value so that it lives in the coroutine: the card whose callback
// passed it may be gone by the time the question is answered.
QCoro::Task<void> ModifyIaqMonitoringSettingsPage::removeDevice(QString pointId) {
  ZelmoController* c = rsys().current();
  const auto info = c ? c->model().pointData(pointId) : nullptr;
  const QString shown = info ? json::stringOr(*info, "name", pointId) : pointId;
  const std::optional<bool> answer =
      co_await alive(ZelmoDialog::confirmDelete(this, QStringLiteral("conf_del_sensor"), shown));
  // Leaves both on a "no" and on a dialog closed without an answer, where the optional is empty.
  if (answer != true) co_return;
  // Its identifier stays unavailable: it is offered again only in a new editor.
  std::erase_if(devices, [&](const IaqDeviceEntry& d) { return d.pointId == pointId; });
  devicesRefresh.bump();
}

// Hands over two functions instead of values, so each check sees the name as typed and the rooms
// as held at that moment. The edited room is left out, or it could not keep its own name; a new
// room has no selectedId, and all listed rooms count.
NameCheck ModifyIaqMonitoringSettingsPage::names() const {
  QPointer<const ModifyIaqMonitoringSettingsPage> self = this;
  return NameCheck([self] { return self ? self->name.value() : QString(); },
                   [self] {
                     QStringList others;
                     ZelmoController* c = rsys().current();
                     if (self && c)
                       for (const QString& room : c->sites().roomIaqList())
                         if (const bj::object* r = c->sites().roomIaqData(room); r && room != self->selectedId)
                           others << json::stringOr(*r, "name");
                     return others;
                   });
}

QCoro::Task<StoredRead> ModifyIaqMonitoringSettingsPage::readStored() {
  // Shared ownership keeps the controller alive across the wait below, even if another one is
  // selected meanwhile.
  std::shared_ptr<ZelmoController> c = rsys().currentShared();
  if (!c) co_return std::nullopt;
  // An empty optional says that nothing could be read. That differs from the empty list further
  // down, which says that the read worked and there is no difference to show.
  if (!(co_await c->sites().loadRoomIaqData())) co_return std::nullopt;
  if (m_listRefresh) m_listRefresh->bump();
  // A new room that the controller made is found by its name and devices: the editor edits
  // it from now on, so that a second save changes it rather than being refused for the name.
  if (!selectedId) {
    // The identifiers are sorted on both sides, so order does not matter: entered p2, p1 matches
    // stored p1, p2. Thresholds are not part of the match.
    QStringList entered;
    for (const IaqDeviceEntry& d : devices) entered << d.pointId;
    entered.sort();
    for (const QString& id : c->sites().roomIaqList()) {
      const bj::object* room = c->sites().roomIaqData(id);
      const bj::object* data = room ? json::getObject(*room, "data") : nullptr;
      if (!data || json::stringOr(*room, "name") != name.value()) continue;
      QStringList stored;
      for (const auto& [pid, pair] : *data) stored << json::toQ(pid);
      stored.sort();
      if (stored != entered) continue;
      // From here on save() modifies this room, and names() no longer counts its name as taken.
      selectedId = id;
      setTitle(QStringLiteral("edit_iaq_room"));
      m_opened = entriesOf(*room);
      break;
    }
    co_return QList<HeldDifference>{};
  }
  const bj::object* room = c->sites().roomIaqData(*selectedId);
  // The room is gone from the controller: the name is reported with nothing on the held side, and
  // m_opened stays as it was.
  if (!room) co_return QList<HeldDifference>{{QStringLiteral("name"), QString(), name.value()}};
  // Three states are needed: what the editor last knew, what the controller holds now and what was
  // entered. The exchange keeps the first and makes the second the new base for
  // hasUnsavedChanges().
  const bj::array known = std::exchange(m_opened, entriesOf(*room));
  const bj::array entered = entries();
  // The devices with their thresholds, by the devices' names.
  const auto devicesText = [](const bj::array& e) {
    QStringList out;
    for (std::size_t i = 1; i < e.size(); ++i) {
      const bj::array& d = e[i].as_array();
      out << QStringLiteral("%1 (%2/%3)")
                 .arg(deviceName(json::asString(d[0]).value_or(QString())), json::writeQ(d[1]), json::writeQ(d[2]));
    }
    return out.join(QStringLiteral(", "));
  };
  const auto nameOf = [](const bj::array& e) { return json::asString(e.at(0)).value_or(QString()); };
  co_return differences(
      {HeldField{QStringLiteral("name"), nameOf(m_opened), nameOf(entered), nameOf(known)},
       HeldField{QStringLiteral("device"), devicesText(m_opened), devicesText(entered), devicesText(known)}});
}

QCoro::Task<void> ModifyIaqMonitoringSettingsPage::save() {
  // The name check of the flow reads the rooms the controller holds.
  if (!co_await alive(readyToSave())) co_return;
  std::shared_ptr<ZelmoController> c = rsys().currentShared();
  // Looked at after the wait above, as the controller may have changed or its rooms become unread
  // in between.
  if (!c || !readable()) co_return;
  const QString entered = name.value();
  // A name of blanks alone counts as empty, and a room needs at least one device.
  if (entered.trimmed().isEmpty() || devices.empty()) {
    co_await alive(ZelmoDialog::error(this, QStringLiteral("fields_empty")));
    co_return;
  }
  bj::object data;
  // The object is keyed by device. The threshold sheet replaces an existing entry rather than
  // adding a second, so no pair overwrites another here.
  for (const IaqDeviceEntry& d : devices) data[json::toStd(d.pointId)] = bj::array{d.first, d.second};
  // Copied now, so the step keeps to modify or add as decided at this press, even if readStored()
  // sets selectedId later.
  const std::optional<QString> id = selectedId;
  // The room a new one was made as.
  auto made = std::make_shared<std::optional<QString>>(id);
  EditSteps named = steps(
      [c, id, entered, data, made]() -> QCoro::Task<Sent> {
        if (id) return c->sites().modifyRoomIaq(*id, entered, data);
        // The inner coroutine gets its task and the shared slot as parameters, not as captures.
        // Parameters are moved into the coroutine's own frame, whereas this lambda is a temporary
        // that is destroyed while the coroutine may still be waiting.
        return
            [](QCoro::Task<Outcome<QString>> added, std::shared_ptr<std::optional<QString>> made) -> QCoro::Task<Sent> {
              co_return (co_await std::move(added)).then([made](QString key) {
                *made = key;
                return Done{};
              });
            }(c->sites().addRoomIaq(entered, data), made);
      },
      false, [made] { return *made; });
  co_await alive(editFlow(std::move(named)));
}

QCoro::Task<void> ModifyIaqMonitoringSettingsPage::remove() {
  std::shared_ptr<ZelmoController> c = rsys().currentShared();
  if (!c || !selectedId || !readable()) co_return;
  const std::optional<bool> answer =
      co_await alive(ZelmoDialog::confirmDelete(this, QStringLiteral("conf_del_iaq_room"), name.value()));
  if (answer != true) co_return;
  // The identifier is copied into the step. The empty result tells the list that there is no room
  // to return to.
  co_await alive(editFlow(
      steps([c, id = *selectedId] { return c->sites().deleteRoomIaq(id); }, true, [] { return std::nullopt; })));
}

EditSteps ModifyIaqMonitoringSettingsPage::steps(std::function<QCoro::Task<Sent>()> change, bool removes,
                                                 std::function<std::optional<QString>()> made) {
  // A change made closes the editor, the list is read again and takes the keyboard at the
  // room; otherwise the editor stays with what was entered.
  QPointer<RefreshHolder> list = m_listRefresh;
  // The steps can finish after the editor or the list page has been closed; both are held by
  // guarded pointers and tested before use.
  QPointer<ModifyIaqMonitoringSettingsPage> self = this;
  return {.send = std::move(change),
          .reread =
              [list] {
                if (list) list->bump();
              },
          .after =
              [self, made](const Sent& outcome) {
                // A refused or failed change leaves the editor open with its entries.
                if (!self || !outcome) return;
                // Copied before the editor closes, because leaving may destroy the object that
                // owns the callback. Nothing after the next line touches self.
                const auto told = self->onMade;
                self->leaveUnasked();
                if (told) told(made());
              },
          .removes = removes};
}

// ---- the device card -------------------------------------------------------------------

IaqSettings::IaqSettings(const IaqDeviceEntry& device, std::function<void()> onRemove, std::function<void()> onTap,
                         QWidget* parent)
    : QWidget(parent), m_onTap(std::move(onTap)) {
  // The card is a plain widget, so it has to be given the role, focus, name and key handling of a
  // button by hand.
  setAccessibleRole(this, QAccessible::PushButton);
  const bj::object point = pointOf(device.pointId);
  const iaq::Device d = iaq::deviceOf(point);
  const bool f = fahrenheit();
  auto* head = new QWidget;
  auto* h = new QHBoxLayout(head);
  h->setContentsMargins(5, 0, 0, 0);
  h->addWidget(ZelmoStyle::text(deviceName(device.pointId), ZelmoStyle::title), 1);
  auto* del = new StdIconButton(QStringLiteral("assets/icons/delete.svg"), std::move(onRemove), 24, ZelmoColors::alert);
  del->setObjectName(QStringLiteral("removeDevice"));
  del->setAccessibleName(rsys().getWord(QStringLiteral("delete_item")).arg(deviceName(device.pointId)));
  h->addWidget(del);
  const QString unit = d.unit.isEmpty() ? QString() : rsys().getWord(d.unit);
  // Makes the label and also records its text in m_rows. The braces of the list below are
  // evaluated from left to right, so rowTexts() gives the upper or warning value first and the
  // lower or caution value second.
  const auto valueLabel = [&](double stored) {
    const QString text = withUnit(screenNumber(iaq::thresholdText(d, stored, f)), unit);
    m_rows << text;
    auto* l = ZelmoStyle::text(text, ZelmoStyle::std, ZelmoColors::fontGray);
    // Read as the value it shows; the word of its row is read before it.
    l->setAccessibleName(text);
    return l;
  };
  // Decides words and colours together: bounds are "upper" and "lower", both yellow; a pair of
  // levels is "warning" in the alert colour and "caution" in yellow.
  const bool bounds = d.thresholds == iaq::ThresholdKind::Bounds;
  QList<QWidget*> rows{head,
                       divider(),
                       new ListItem(QStringLiteral("type"), {.value = d.kind.isEmpty() ? QString() : d.kind}),
                       new ListTitle,
                       thresholdRow(bounds ? QStringLiteral("upper") : QStringLiteral("warning"),
                                    bounds ? ZelmoColors::yellow : ZelmoColors::alert, valueLabel(device.second)),
                       thresholdRow(bounds ? QStringLiteral("lower") : QStringLiteral("caution"), ZelmoColors::yellow,
                                    valueLabel(device.first))};
  auto* col = new QVBoxLayout(this);
  col->setContentsMargins(0, 0, 0, 0);
  col->addWidget(new Frame(rows, {.margin = {5, 5, 5, 5}, .padding = {10, 8, 10, 8}}));
  setCursor(Qt::PointingHandCursor);
  setFocusPolicy(Qt::StrongFocus);
  focusRingOnTop(this, 10, QMarginsF(5, 5, 5, 5));
  setAccessibleName(deviceName(device.pointId));
}

// Keys end here as well, so keyboard and assistive technology take the same path as a click.
void IaqSettings::accessiblePress() {
  if (m_onTap) m_onTap();
}

void IaqSettings::mouseReleaseEvent(QMouseEvent* e) {
  if (e->button() == Qt::LeftButton && m_onTap) m_onTap();
}

void IaqSettings::keyPressEvent(QKeyEvent* e) {
  if (e->key() == Qt::Key_Space || e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) {
    e->accept();
    accessiblePress();
    return;
  }
  // Keys other than Space and the two Enter keys go to the base class, so that they are not
  // swallowed by the card.
  QWidget::keyPressEvent(e);
}

// ---- the threshold editor --------------------------------------------------------------

ModifyIaqMonitoringRoomSettings::ModifyIaqMonitoringRoomSettings(ModifyIaqMonitoringSettingsPage& room,
                                                                 std::optional<QString> selected, QWidget* parent)
    : SheetEditor(parent), m_room(&room), m_edit(selected.has_value()) {
  setObjectName(QStringLiteral("modifyIaqMonitoringRoomSettings"));
  ZelmoController* c = rsys().current();
  // Shared so that the menu's rows and choices() use one list. It is filled first and stored as
  // const afterwards.
  auto choices = std::make_shared<QStringList>();
  if (m_edit) {
    chosen.set(*selected);
    *choices << *selected;
    // Takes a copy of the entry: the sheet works on its own data, and the room's list stays
    // untouched until done().
    for (const IaqDeviceEntry& d : room.devices)
      if (d.pointId == *selected) m_stored = d;
    if (m_stored) {
      const iaq::Device d = iaq::deviceOf(pointOf(*selected));
      // The texts as first shown are remembered for two uses: hasUnsavedChanges() compares with
      // them, and done() recognises by them a threshold that was not touched.
      m_firstShown = iaq::thresholdText(d, m_stored->first, fahrenheit());
      m_secondShown = iaq::thresholdText(d, m_stored->second, fahrenheit());
      firstText.set(m_firstShown);
      secondText.set(m_secondShown);
    }
    m_openedChoice = *selected;
  } else if (c) {
    // A set, because the filter below asks it once for every eligible point.
    const QSet<QString> unavailable(room.unavailable.cbegin(), room.unavailable.cend());
    // One walk over the held entries; no row is made for any point.
    *choices = PointRows::idsWhere(c->model(), eligible);
    choices->removeIf([&unavailable](const QString& id) { return unavailable.contains(id); });
  }
  m_choices = choices;
  // Connected after the initial choice is set, so that opening the sheet for a known device does
  // not itself ask for a refresh.
  chosen.listen(this, [this](const QString&, const QString&) { refreshPage(); });
}

QWidget* ModifyIaqMonitoringRoomSettings::build() {
  ZelmoPage::build();
  auto* page = new QWidget;
  auto* col = new QVBoxLayout(page);
  col->setContentsMargins(10, 5, 10, 5);
  // The device of an existing entry cannot be swapped for another; only its thresholds can be
  // edited.
  if (m_edit) {
    col->addWidget(ZelmoStyle::text(deviceName(chosen.value()), ZelmoStyle::title));
  } else {
    // The entries are the controller's names, each read from the point list when drawn; the
    // hint is the word, shown and read in the language.
    MenuRowSource entries = PointRows::menu(
        m_choices,
        [](const QString& id) {
          ZelmoController* c = rsys().current();
          return c ? c->model().pointData(id) : nullptr;
        },
        ZelmoIcons::pointIconMap(), settings::kQuestionIcon);
    const QString word = rsys().getWord(QStringLiteral("select_device"));
    auto* menu = new ZelmoPopupMenu(chosen, chosen.value(), std::move(entries), {.hintText = word, .isKeyword = false});
    menu->setObjectName(QStringLiteral("deviceChoice"));
    nameByLabel(menu, word);
    col->addWidget(menu);
  }
  // Three tenths of the page width, but at least 120: a page of 500 gives 150, one of 360 would
  // give 108 and gets 120.
  const int inputWidth = std::max(120, int(pageSize().width() * 0.3));
  auto* rows = region([this, inputWidth](KeyedRegion& r) {
    r.watch(refreshProvider);
    const QString id = r.watch(chosen);
    const iaq::Device d = iaq::deviceOf(pointOf(id));
    // With no device chosen yet the rows carry the words "warning" and "caution".
    const bool bounds = !id.isEmpty() && d.thresholds == iaq::ThresholdKind::Bounds;
    r.child(QStringLiteral("type:") + d.kind, [&] {
      auto* l = ZelmoStyle::text(id.isEmpty() || d.kind.isEmpty() ? QStringLiteral("-") : rsys().getWord(d.kind),
                                 ZelmoStyle::std);
      l->setObjectName(QStringLiteral("deviceKind"));
      return new LabeledWidget(QStringLiteral("type"), {.child = l});
    });
    r.child(QStringLiteral("title"), [] { return new ListTitle; });
    // The key depends only on the sort of thresholds, not on the device. When the inputs are made
    // again for the other sort they start from the two observables, so numbers already typed are
    // carried over.
    r.child(QStringLiteral("inputs:") + QString::number(int(bounds)), [this, bounds, inputWidth] {
      auto* box = new QWidget;
      auto* v = new QVBoxLayout(box);
      v->setContentsMargins(0, 0, 0, 0);
      auto* second = new ZelmoTextInput(secondText.value(), &secondText,
                                        {.textAlign = Qt::AlignRight, .width = inputWidth, .number = true});
      second->setObjectName(QStringLiteral("secondThreshold"));
      auto* first = new ZelmoTextInput(firstText.value(), &firstText,
                                       {.textAlign = Qt::AlignRight, .width = inputWidth, .number = true});
      first->setObjectName(QStringLiteral("firstThreshold"));
      v->addWidget(thresholdRow(bounds ? QStringLiteral("upper") : QStringLiteral("warning"),
                                bounds ? ZelmoColors::yellow : ZelmoColors::alert, second));
      v->addWidget(
          thresholdRow(bounds ? QStringLiteral("lower") : QStringLiteral("caution"), ZelmoColors::yellow, first));
      return box;
    });
  });
  col->addWidget(rows);
  col->addWidget(divider());
  auto* doneButton = new ZelmoButton(
      QStringLiteral("done"),
      {.callback = [this] { launch(done()); }, .color = ZelmoColors::active, .labelStyle = ZelmoStyle::buttonLabel});
  doneButton->setObjectName(QStringLiteral("doneThresholds"));
  col->addWidget(doneButton, 0, Qt::AlignHCenter);
  col->addStretch(1);
  body = page;
  return body;
}

// When adding, all three starting texts are empty, so choosing a device is already a change.
bool ModifyIaqMonitoringRoomSettings::hasUnsavedChanges() const {
  return chosen.value() != m_openedChoice || firstText.value() != m_firstShown || secondText.value() != m_secondShown;
}

// The region can hold an earlier field of the same name, so a refusal must look for the visible
// one; null when there is none.
QWidget* ModifyIaqMonitoringRoomSettings::shownField(const QString& name) const {
  for (QWidget* w : findChildren<QWidget*>(name))
    if (w->isVisible()) return w;
  return nullptr;
}

QCoro::Task<void> ModifyIaqMonitoringRoomSettings::done() {
  const QString id = chosen.value();
  if (id.isEmpty()) {
    refuse(QStringLiteral("fields_empty"), QString(), findChild<QWidget*>(QStringLiteral("deviceChoice")));
    co_return;
  }
  const iaq::Device d = iaq::deviceOf(pointOf(id));
  // Temperatures have a range of their own; the device, not the text, decides which one applies.
  const NumberRange range = d.temperature ? kTemperatureRange : kPointValueRange;
  const QString firstT = firstText.value(), secondT = secondText.value();
  QWidget* secondField = shownField(QStringLiteral("secondThreshold"));
  QWidget* firstField = shownField(QStringLiteral("firstThreshold"));
  // Both thresholds are needed, the upper one first as the sheet shows them; a text the
  // language does not write, or out of range, says why at its field.
  const std::optional<double> secondN = number(secondT, range, secondField);
  if (!secondN) co_return;
  const std::optional<double> firstN = number(firstT, range, firstField);
  if (!firstN) co_return;
  // The upper threshold (the warning level) stands above the lower one (the caution level).
  if (*secondN <= *firstN) {
    if (d.thresholds == iaq::ThresholdKind::Bounds) {
      refuse(QStringLiteral("lower_upper_error"), QString(), secondField);
    } else {
      const QString unit = d.unit.isEmpty() ? QString() : rsys().getWord(d.unit);
      // Repeats the numbers with their unit in the message, so that it names the two values that
      // clash; the message for bounds is a fixed phrase.
      const auto shown = [&](const QString& held) { return withUnit(shownNumberText(held), unit); };
      refuse(QStringLiteral("warning_above_caution"),
             rsys().getWord(QStringLiteral("warning_above_caution")).arg(shown(secondT), shown(firstT)), secondField);
    }
    co_return;
  }
  // A threshold left as it was shown keeps its stored value; an entered one is kept as
  // typed, a temperature turned back into °C.
  const auto value = [&](const QString& text, double typed, const QString& shown, std::optional<double> stored) {
    if (stored && text == shown) return *stored;
    return d.temperature ? rsys().tempRevConvert(typed) : typed;
  };
  IaqDeviceEntry entry{
      id, value(firstT, *firstN, m_firstShown, m_stored ? std::optional(m_stored->first) : std::nullopt),
      value(secondT, *secondN, m_secondShown, m_stored ? std::optional(m_stored->second) : std::nullopt)};
  QPointer<ModifyIaqMonitoringSettingsPage> room = m_room;
  if (room) {
    auto& list = room->devices;
    // An entry already there is replaced in its place, a new one goes to the end. This keeps one
    // entry per device and an unchanged order, on which the comparison in hasUnsavedChanges() of
    // the room relies.
    const auto it = std::find_if(list.begin(), list.end(), [&](const IaqDeviceEntry& e) { return e.pointId == id; });
    if (it != list.end())
      *it = entry;
    else
      list.push_back(entry);
    if (!room->unavailable.contains(id)) room->unavailable << id;
    // Must follow the change of the list, since the cards are made from it.
    room->devicesRefresh.bump();
  }
  // The keyboard goes on to the device's card.
  closeTaken([room, id]() -> QWidget* {
    if (!room) return nullptr;
    // Searched when the sheet asks for the widget, not before: the bump above can replace the
    // card, and one found earlier could be the old one.
    for (QWidget* w : room->findChildren<QWidget*>(QStringLiteral("device:") + id))
      if (w->isVisible()) return w;
    return nullptr;
  });
}

}  // namespace zelmo
