/*
 * Shows one record of control parameters and edits it through holders, one per field. loadRecord()
 * reads the record and fills a text or switch holder for each field, sections() builds the
 * controls over these holders, and save() makes a new record from the one last read and the
 * holders. sections() looks the holders up by field id, so they have to be filled before load
 * turns Done. m_opened keeps the entries as they were read and is what hasUnsavedChanges()
 * compares with. readStored() replaces the record and m_opened but leaves the holders, and so the
 * user's entries, alone.
 */
#include "ZelmoPage/guest/guest_room_control_settings_page.h"

#include <QLabel>
#include <QVBoxLayout>

#include "ZelmoLib/commands/site_commands.h"
#include "ZelmoLib/connection/zelmo_controller.h"
#include "ZelmoLib/equipment/point_types.h"
#include "ZelmoPage/global_access.h"
#include "ZelmoLib/guest/control_params.h"
#include "ZelmoLib/json_util.h"
#include "ZelmoLib/logging.h"
#include "ZelmoLib/words/screen_number.h"
#include "ZelmoWidget/kit/buttons.h"
#include "ZelmoWidget/kit/list_rows.h"
#include "ZelmoWidget/kit/panels.h"
#include "ZelmoWidget/kit/popup_menu.h"
#include "ZelmoWidget/kit/std_switch.h"
#include "ZelmoWidget/kit/zelmo_dialog.h"
#include "ZelmoWidget/kit/zelmo_icons.h"
#include "ZelmoWidget/kit/zelmo_style.h"

namespace zelmo {

namespace bj = boost::json;
using guest::ParamKind;
using settings::LoadState;

// The unit is fixed for the life of the page, because the set point holders carry texts in it and
// save() hands the same flag to buildRecord(). Reading the preference again later could mix two
// units in one record.
GuestRoomControlSettingsPage::GuestRoomControlSettingsPage(QWidget* parent)
    : UnnamedEditorPage(parent), fahrenheit(rsys().tempUnit() == QLatin1String("F")) {
  setObjectName(QStringLiteral("guestRoomControlSettingsPage"));
  title = QStringLiteral("set_ctrl_param");
  setBackButton();
}

QWidget* GuestRoomControlSettingsPage::build() {
  ZelmoPage::build();
  auto* content = settings::loadRegion(
      load, [this](KeyedRegion& r) { r.child(QStringLiteral("sections"), [this] { return sections(); }); }, false,
      [this] { launch(loadRecord()); });
  QuickBuild(
      [this] {
        auto* saveAction = settings::textAction(QStringLiteral("save"), [this] { launch(save()); });
        saveAction->setObjectName(QStringLiteral("saveAction"));
        appBar = createAppBar(titleLabel(), {.leading = leading, .actions = {saveAction}});
        // The save action sits in this bar, so hiding the bar outside Done also keeps the user
        // from saving before there is a record.
        bind(load, appBar.data(), [bar = appBar](LoadState s) {
          if (bar) bar->setVisible(s == LoadState::Done);
        });
      },
      {content});
  launch(loadRecord());
  return body;
}

// No controller, a failed read and an incomplete record give the same empty result; the callers
// don't tell them apart. Just the failed read is logged.
QCoro::Task<std::optional<bj::object>> GuestRoomControlSettingsPage::readRecord() {
  ZelmoController* c = rsys().current();
  if (!c) co_return std::nullopt;
  auto read = co_await alive(c->sites().getMasterGuestRoomControlParam());
  if (!read) {
    qCWarning(lcUi) << "control parameters: not read:" << read.word();
    co_return std::nullopt;
  }
  // A record without a member the page shows is not shown.
  if (!guest::isCompleteRecord(*read)) co_return std::nullopt;
  co_return std::move(read).value();
}

QCoro::Task<void> GuestRoomControlSettingsPage::loadRecord() {
  load.set(LoadState::Loading);
  std::optional<bj::object> got = co_await readRecord();
  if (!got) {
    load.set(LoadState::Failed);
    co_return;
  }
  record = std::move(*got);
  // The holders are filled from entriesOf(), not from the raw record, so that readStored() can
  // later compare entries in the same form.
  const bj::object shown = entriesOf(record);
  for (const auto& f : guest::paramFields()) {
    // The key decides the type of holder: entriesOf() writes a switch as the id with "?" and a
    // text under the plain id. A field therefore ends up in flags or in texts, never in both.
    if (const bj::value* flag = shown.if_contains(json::toStd(f.id) + "?"))
      flags[f.id] = std::make_unique<Observable<bool>>(flag->is_bool() && flag->get_bool());
    else
      texts[f.id] = std::make_unique<Observable<QString>>(json::stringOr(shown, json::toStd(f.id)));
  }
  // Taken from the holders after the loop, so a page just loaded compares equal to itself and
  // counts as unchanged.
  m_opened = entries();
  // Done comes last because sections() dereferences the holder of each field without a check.
  load.set(LoadState::Done);
}

// Turns a record into the page's flat form without touching the holders. A switch that is not
// readable counts as off, a delay that is not a number becomes "0" and a missing text becomes
// empty; a delay of 5 is given as "5".
bj::object GuestRoomControlSettingsPage::entriesOf(const bj::object& rec) const {
  bj::object out;
  for (const auto& f : guest::paramFields()) {
    const bj::value v = guest::fieldValue(rec, f);
    const std::string id = json::toStd(f.id);
    switch (f.kind) {
      case ParamKind::Rcp:
      case ParamKind::RemRentOp:
        out[id + "?"] = json::asBool(v).value_or(false);
        break;
      case ParamKind::CoolSp:
      case ParamKind::HeatSp:
        out[id] = json::fromQ(guest::setPointText(v, fahrenheit));
        break;
      case ParamKind::WinDelay:
      case ParamKind::UnoccDelay:
        out[id] = json::fromQ(QString::number(json::asInt(v).value_or(0)));
        break;
      default:
        out[id] = json::fromQ(json::asString(v).value_or(QString()));
        break;
    }
  }
  return out;
}

// Uses the same keys and value types as entriesOf(). If one of the two changes its form, the other
// must follow, or unchanged fields would show up as differences.
bj::object GuestRoomControlSettingsPage::entries() const {
  bj::object out;
  for (const auto& [id, h] : texts) out[json::toStd(id)] = json::fromQ(h->value());
  for (const auto& [id, h] : flags) out[json::toStd(id) + "?"] = h->value();
  return out;
}

// Before the first successful read m_opened is empty and nothing counts as changed. Comparing JSON
// objects ignores the order of the keys, so the different fill order of entries() and entriesOf()
// does no harm.
bool GuestRoomControlSettingsPage::hasUnsavedChanges() const { return m_opened && entries() != *m_opened; }

// Walks the fields once and collects rows until the section changes, so fields of one section must
// stand next to each other in paramFields(). With sections A, A, B the first frame is added on
// reaching B and the second by the flush after the loop.
QWidget* GuestRoomControlSettingsPage::sections() {
  auto* column = new QWidget;
  auto* col = new QVBoxLayout(column);
  col->setContentsMargins(0, 0, 0, 0);
  const bj::object states = guest::stateChoices();
  const bj::object setPoints = guest::setPointChoices(fahrenheit);
  const bj::object winDelays = guest::windowDelayChoices();
  const bj::object unoccDelays = guest::unoccDelayChoices();
  const QString degree = fahrenheit ? QString(QChar(0x2109)) : QString(QChar(0x2103));
  QString section;
  QList<QWidget*> rows;
  const auto flush = [&] {
    // The first field already differs from the empty section name; without this test it would add
    // a heading with an empty frame.
    if (rows.isEmpty()) return;
    auto* heading = ZelmoStyle::text(rsys().getWord(section), ZelmoStyle::title);
    heading->setContentsMargins(10, 12, 0, 4);
    col->addWidget(heading);
    auto* frame = new Frame(rows, {.concave = true, .margin = {5, 0, 5, 5}, .padding = {10, 5, 10, 5}});
    frame->setObjectName(QStringLiteral("section:") + section);
    col->addWidget(frame);
    rows.clear();
  };
  for (const auto& f : guest::paramFields()) {
    if (f.section != section) {
      flush();
      section = f.section;
    }
    // Each kind of field needs a case below, since the control is dereferenced right after the
    // switch.
    QWidget* control = nullptr;
    switch (f.kind) {
      case ParamKind::Stat:
      case ParamKind::WinDelay:
      case ParamKind::UnoccDelay: {
        auto& holder = *texts[f.id];
        const bj::object& table = f.kind == ParamKind::Stat       ? states
                                  : f.kind == ParamKind::WinDelay ? winDelays
                                                                  : unoccDelays;
        control = new ZelmoPopupMenu(holder, holder.value(), ZelmoPopupMenu::entriesOf(table), {.width = 175});
        break;
      }
      case ParamKind::CoolSp:
      case ParamKind::HeatSp: {
        auto& holder = *texts[f.id];
        // The holder has the set point as text, so it is translated into a key of the choices
        // first. The hint carries the held number itself with its unit.
        control = new ZelmoPopupMenu(holder, guest::setPointKey(holder.value(), fahrenheit),
                                     ZelmoPopupMenu::entriesOf(setPoints),
                                     {.hintText = withUnit(screenNumber(holder.value()), degree), .width = 175});
        break;
      }
      case ParamKind::FanStep: {
        auto& holder = *texts[f.id];
        const IconMap* map = ZelmoIcons::getIconMap(QStringLiteral("fanstep3_hotel"));
        // The callback is empty because the choice reaches the page through the holder, which
        // entries() and save() read.
        control = new IconSelectButton(holder, [](const QString&) {}, map ? *map : IconMap{},
                                       {.label = QStringLiteral("fanstep"), .valueText = [](const QString& key) {
                                          return equip::optionWord(QStringLiteral("fanstep"), key);
                                        }});
        break;
      }
      case ParamKind::Rcp:
      case ParamKind::RemRentOp: {
        // The switch gets the value once and writes back through a bare pointer, so the holder in
        // flags must live as long as the switch.
        auto* holder = flags[f.id].get();
        control = new StdSwitch([holder](bool on) { holder->set(on); }, holder->value());
        break;
      }
    }
    control->setObjectName(QStringLiteral("field:") + f.id);
    rows << new LabeledWidget(f.label, {.child = control});
  }
  flush();
  return column;
}

QCoro::Task<void> GuestRoomControlSettingsPage::save() {
  // Until Done there is no record to build on and the holders may be missing.
  if (load.value() != LoadState::Done) co_return;
  guest::ParamEdits edits;
  for (const auto& [id, h] : texts) edits.texts.emplace_back(id, h->value());
  for (const auto& [id, h] : flags) edits.flags.emplace_back(id, h->value());
  // The record last read is the base and the edits go on top; the unit flag tells in which unit
  // the set point texts are.
  const bj::object out = guest::buildRecord(record, edits, fahrenheit);
  // Cooling below heating would have the room cooled and heated at once: refused before
  // anything is asked or sent, naming the section.
  if (const std::optional<QString> section = guest::crossedSetPoints(out)) {
    co_await alive(ZelmoDialog::error(
        this, rsys().getWord(QStringLiteral("csp_below_hsp")) + QStringLiteral(": ") + rsys().getWord(*section)));
    co_return;
  }
  // A dialog closed without an answer gives none, which differs from true just as a refusal does.
  const std::optional<bool> answer = co_await alive(ZelmoDialog::confirm(this, QStringLiteral("conf_save")));
  if (answer != true) co_return;
  // The page can be gone by the time the controller answers, so the step after sending checks this
  // pointer.
  QPointer<GuestRoomControlSettingsPage> self(this);
  co_await alive(editFlow({
      .send = [out]() -> QCoro::Task<Sent> {
        // The connection is fetched when the send runs, not when save was pressed, and the shared
        // pointer keeps it alive until the answer.
        std::shared_ptr<ZelmoController> c = rsys().currentShared();
        if (!c) co_return Sent::notSent(QString::fromLatin1(not_sent::kOffline));
        co_return co_await c->sites().setMasterGuestRoomControlParam(out);
      },
      // Saved: the page takes the record and closes. Without answer it reads the parameters
      // once the link is back.
      .after =
          [self, out](const Sent& sent) {
            if (!self || !sent) return;
            self->record = out;
            // m_opened still has the old entries here, so hasUnsavedChanges() would report the
            // saved values as unsaved; the page therefore leaves without asking.
            self->leaveUnasked();
          },
  }));
}

QCoro::Task<StoredRead> GuestRoomControlSettingsPage::readStored() {
  std::optional<bj::object> got = co_await readRecord();
  if (!got) co_return std::nullopt;
  // The next save changes the record as the controller holds it now.
  record = std::move(*got);
  // The exchange makes the stored values the new point of comparison and yields the earlier one.
  // If a delay was opened as "5", entered as "10" and is now stored as "7", the comparison gets
  // "7", "10" and "5" in that order.
  const bj::object known = std::exchange(m_opened, entriesOf(record)).value_or(bj::object());
  co_return jsonDifferences(*m_opened, entries(), known);
}

}  // namespace zelmo
