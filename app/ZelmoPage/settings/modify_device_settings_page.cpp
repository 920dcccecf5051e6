/*
 * Edits one point's name, icon, notification switch and limits, and sends them as one request. The
 * constructor copies the point's record into observable holders, which the controls built for its
 * type write to and which _save reads back. Unsaved changes are found by comparing the holders, as
 * a list of texts, with the texts taken at opening, at the last successful save or at the last
 * readStored. The record in info also decides which limit keys are sent and which controls can be
 * changed. Temperatures are shown in the user's unit and converted back to the stored one on
 * saving.
 */
#include "ZelmoPage/settings/modify_device_settings_page.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <cmath>
#include <functional>

#include "ZelmoLib/commands/equipment_commands.h"
#include "ZelmoLib/api/model_reads.h"
#include "ZelmoLib/connection/zelmo_controller.h"
#include "ZelmoPage/global_access.h"
#include "ZelmoLib/json_util.h"
#include "ZelmoLib/logging.h"
#include "ZelmoLib/words/number_field.h"
#include "ZelmoLib/words/number_text.h"
#include "ZelmoWidget/kit/list_rows.h"
#include "ZelmoWidget/kit/panels.h"
#include "ZelmoWidget/kit/std_switch.h"
#include "ZelmoWidget/kit/text_input.h"
#include "ZelmoWidget/kit/zelmo_dialog.h"
#include "ZelmoWidget/kit/zelmo_icons.h"
#include "ZelmoWidget/kit/zelmo_style.h"
#include "ZelmoWidget/settings/settings_parts.h"

namespace zelmo {

namespace bj = boost::json;

namespace {

// Stands in a temperature holder for a limit the point does not have; fieldText and _save both
// treat it as empty.
const QString kNull = QStringLiteral("null");

// A limit element as the editor shows it: converted temperatures always with a fraction.
QString limitText(const bj::object& info, std::string_view key, int index, bool temperature, const QString& absent) {
  // A limit is stored as a pair, the lower at index 0 and the upper at index 1. A missing array, a
  // missing element and one that is not a number all give the caller's absent text.
  const bj::array* limits = json::getArray(info, key);
  const bj::value* v = limits ? json::at(*limits, std::size_t(index)) : nullptr;
  const auto n = v ? json::asNumber(*v) : std::nullopt;
  if (!n) return absent;
  if (temperature) return QString::fromStdString(doubleText(rsys().tempConvert(*n)));
  return json::writeQ(*v);
}

// No limit is sent as a JSON null, so the pair keeps both its places.
bj::value limitValue(std::optional<double> v) { return v ? bj::value(*v) : bj::value(nullptr); }

}  // namespace

// The types whose editor offers the notification switch. _save sends "notify" for other types too,
// with the value they were opened with.
const QStringList& ModifyDeviceSettingsPage::notificationTypes() {
  static const QStringList types = {"Status",     "Switch",   "LevelSw", "Ac",  "Hrv", "Rgbw",    "Lock",
                                    "SensorStat", "Occupied", "Dehumi",  "Apu", "Cu",  "Refrige", "Chiller"};
  return types;
}

ModifyDeviceSettingsPage::ModifyDeviceSettingsPage(RefreshHolder& listRefresh, QString id, QWidget* parent)
    : UnnamedEditorPage(parent), pointId(std::move(id)), m_listRefresh(&listRefresh) {
  setObjectName(QStringLiteral("modifyDeviceSettingsPage"));
  title = QStringLiteral("edit_device");
  setBackButton();
  ZelmoController* c = rsys().current();
  // Without a controller the page opens on an empty record: texts are empty, switches are off and
  // the limit controls are disabled.
  info = c ? c->model().pointData(pointId) : std::make_shared<const bj::object>();
  const bj::object& p = *info;
  const bool tempUsage = json::stringOr(p, "usage") == QLatin1String("temp");
  name.set(json::stringOr(p, "name"));
  icon.set(json::stringOr(p, "icon"));
  notify.set(json::isTrue(p, "notify"));
  unit.set(json::stringOr(p, "unit"));
  limitValid.set(json::isTrue(p, "limit_valid"));
  // A plain limit that is absent opens as an empty text, while the temperature limits below open
  // as "null"; _save accepts "null" as cleared for the temperatures alone.
  upperLimit.set(limitText(p, "limit", 1, tempUsage, QString()));
  lowerLimit.set(limitText(p, "limit", 0, tempUsage, QString()));
  tempLimitValid.set(json::isTrue(p, "temp_limit_valid"));
  tempUpper.set(limitText(p, "temp_limit", 1, true, kNull));
  tempLower.set(limitText(p, "temp_limit", 0, true, kNull));
  wtempLimitValid.set(json::isTrue(p, "wtemp_limit_valid"));
  wtempUpper.set(limitText(p, "wtemp_limit", 1, true, kNull));
  wtempLower.set(limitText(p, "wtemp_limit", 0, true, kNull));
  // Taken once all holders are filled; taken earlier, an untouched page would count as changed.
  m_opened = entries();
}

namespace {

// The fields of `entries`, by their word keys.
const QStringList kEntryFields = {"name",       "icon",    "notify",  "unit",        "limit_valid", "up_lim", "low_lim",
                                  "temp_limit", "rt_ulim", "rt_llim", "wtemp_limit", "wt_ulim",     "wt_llim"};

// Flags are turned into words because these texts are also what readStored compares and reports.
QString flagText(bool on) { return rsys().getWord(on ? QStringLiteral("on") : QStringLiteral("off")); }

// A limit as a field holds it: blanks or "null" as empty.
QString fieldText(const QString& text) {
  // Blanks around a limit are no change: " 21.5 " becomes "21.5", and both "null" and a blank text
  // become empty.
  const QString t = text.trimmed();
  return t == kNull ? QString() : t;
}

}  // namespace

// The 13 texts stand in the order of kEntryFields, upper limit before lower, although the record
// stores the lower first. entriesOf must keep the same order, since the lists are compared by
// position.
QStringList ModifyDeviceSettingsPage::entries() const {
  const auto field = [](const Observable<QString>& h) { return fieldText(h.value()); };
  const auto flag = [](const Observable<bool>& h) { return flagText(h.value()); };
  return {name.value(),          icon.value(),      flag(notify),         unit.value(),     flag(limitValid),
          field(upperLimit),     field(lowerLimit), flag(tempLimitValid), field(tempUpper), field(tempLower),
          flag(wtempLimitValid), field(wtempUpper), field(wtempLower)};
}

// Gives a record the same form as entries gives the holders, with the same temperature conversion
// and the same words for flags, so that a stored value and an entered one can be compared as text.
QStringList ModifyDeviceSettingsPage::entriesOf(const bj::object& p) {
  const bool tempUsage = json::stringOr(p, "usage") == QLatin1String("temp");
  const auto limit = [&p](std::string_view key, int index, bool temperature) {
    return fieldText(limitText(p, key, index, temperature, QString()));
  };
  const auto flag = [&p](std::string_view key) { return flagText(json::isTrue(p, key)); };
  return {json::stringOr(p, "name"),    json::stringOr(p, "icon"), flag("notify"),
          json::stringOr(p, "unit"),    flag("limit_valid"),       limit("limit", 1, tempUsage),
          limit("limit", 0, tempUsage), flag("temp_limit_valid"),  limit("temp_limit", 1, true),
          limit("temp_limit", 0, true), flag("wtemp_limit_valid"), limit("wtemp_limit", 1, true),
          limit("wtemp_limit", 0, true)};
}

// The comparison is between texts, not numbers: a limit opened as "5" and retyped as "5.0" counts
// as changed.
bool ModifyDeviceSettingsPage::hasUnsavedChanges() const { return entries() != m_opened; }

// The sheet is handed the icon holder itself, the same one that the tile shows and that entries
// and _save read.
void ModifyDeviceSettingsPage::_editIcon() { settings::openIconSheet(this, icon, ZelmoIcons::pointIconMap()); }

// Builds the switch and the two fields of one limit. The holders are taken by reference and kept
// by the controls, so they must be members of the page, not locals of the caller. The keys for the
// switch and fields serve as both word keys and object names.
QWidget* ModifyDeviceSettingsPage::limitGroup(const char* validKey, Observable<bool>& valid, const char* upKey,
                                              Observable<QString>& up, const char* lowKey, Observable<QString>& low,
                                              const QString& unitWord, const char* limitKey) {
  // A save sends a limit key only when the point already holds it: a control whose key would
  // not be sent is shown but cannot be changed, with a word saying why.
  const bool takesValid = info->contains(std::string(limitKey) + "_valid");
  const bool takesLimits = info->contains(limitKey);
  auto* sw = new StdSwitch([&valid](bool on) { valid.set(on); }, valid.value());
  sw->setObjectName(QLatin1String(validKey));
  sw->setAccessibleName(rsys().getWord(validKey));
  sw->setEnabled(takesValid);
  const auto field = [&unitWord, takesLimits](const char* key, Observable<QString>& holder) {
    auto* box = new QWidget;
    auto* row = new QHBoxLayout(box);
    row->setContentsMargins(0, 0, 0, 0);
    // "null" stands for no limit: the field shows empty until the user types.
    auto* input = new ValueInput(holder, holder.value() == kNull ? QString() : holder.value(), 30);
    input->setObjectName(QLatin1String(key));
    input->editor()->setAccessibleName(rsys().getWord(key));
    input->editor()->setReadOnly(!takesLimits);
    input->setEnabled(takesLimits);
    row->addWidget(input);
    auto* u = ZelmoStyle::text(unitWord, ZelmoStyle::std, ZelmoColors::fontGray);
    u->setMinimumWidth(30);
    row->addWidget(u);
    return new LabeledWidget(key, {.child = box});
  };
  QList<QWidget*> rows = {new LabeledWidget(validKey, {.child = sw}), field(upKey, up), field(lowKey, low)};
  if (!takesValid || !takesLimits) {
    auto* note =
        ZelmoStyle::text(rsys().getWord(QStringLiteral("limit_not_taken")), ZelmoStyle::std, ZelmoColors::fontGray);
    note->setObjectName(QStringLiteral("limitNotTaken"));
    note->setWordWrap(true);
    rows << note;
  }
  return new Frame(rows, {.margin = {8, 16, 8, 0}, .padding = {8, 4, 8, 4}, .width = 420});
}

// The name comes from the record, so a name still being typed does not show here.
QString ModifyDeviceSettingsPage::editedItem() const { return info ? json::stringOr(*info, "name") : QString(); }

QWidget* ModifyDeviceSettingsPage::build() {
  ZelmoPage::build();
  QuickBuild(
      [this] {
        appBar = createAppBar(titleLabel(),
                              {.leading = leading,
                               .actions = {settings::textAction(QStringLiteral("save"), [this] { launch(_save()); })}});
        // The type picks at most one limit group. Limits without controls keep the texts they were
        // opened with, and _save still sends them when the record has their keys.
        const QString type = json::stringOr(*info, "type");
        auto* iconTile = new settings::LargeIconTile(icon, ZelmoIcons::pointIconMap(), 60, [this] { _editIcon(); });
        auto* nameInput = new ZelmoTextInput(name.value(), &name, {.counter = true, .length = 30, .width = 400});
        nameInput->setObjectName(QStringLiteral("nameInput"));
        nameInput->editor()->setAccessibleName(rsys().getWord(QStringLiteral("name")));
        m_items = {iconTile, nameInput};
        if (notificationTypes().contains(type)) {
          auto* sw = new StdSwitch([this](bool on) { notify.set(on); }, notify.value());
          sw->setObjectName(QStringLiteral("notify"));
          sw->setAccessibleName(rsys().getWord(QStringLiteral("notify")));
          m_items << new Frame({new LabeledWidget(QStringLiteral("notify"), {.child = sw})},
                               {.margin = {8, 16, 8, 0}, .padding = {8, 4, 8, 4}, .width = 420});
        }
        if (type == QLatin1String("Value")) {
          // An empty unit is not looked up as a word, so the label beside the fields stays blank.
          const QString u = unit.value().isEmpty() ? QString() : rsys().getWord(unit.value());
          m_items << limitGroup("limit_valid", limitValid, "up_lim", upperLimit, "low_lim", lowerLimit, u, "limit");
        } else if (type == QLatin1String("Ac") || type == QLatin1String("Refrige")) {
          m_items << limitGroup("temp_limit", tempLimitValid, "rt_ulim", tempUpper, "rt_llim", tempLower,
                                rsys().getWord(QStringLiteral("DEG")), "temp_limit");
        } else if (type == QLatin1String("Chiller")) {
          m_items << limitGroup("wtemp_limit", wtempLimitValid, "wt_ulim", wtempUpper, "wt_llim", wtempLower,
                                rsys().getWord(QStringLiteral("DEG")), "wtemp_limit");
        }
      },
      m_items);
  return body;
}

// Takes the controller's present record as the new base without touching what the user entered,
// and returns how the two differ. Without a controller or a record for the point it returns
// nothing and changes nothing.
QCoro::Task<StoredRead> ModifyDeviceSettingsPage::readStored() {
  ZelmoController* c = rsys().current();
  if (!c) co_return std::nullopt;
  const std::shared_ptr<const bj::object> held = c->model().pointData(pointId);
  if (!held) co_return std::nullopt;
  // What the controller holds is what the next save is sent against; the entries stay.
  info = held;
  // Three states meet here. If the name was opened as A, the user typed B and the controller now
  // holds C, then known has A, m_opened becomes C and entries still gives B. From here on, unsaved
  // changes are measured against C.
  const QStringList known = std::exchange(m_opened, entriesOf(*held));
  if (m_listRefresh) m_listRefresh->set(settings::nowMs());
  QList<HeldDifference> out = differences(kEntryFields, m_opened, entries(), known);
  // An icon's file name says nothing to the user: the icon is named alone.
  for (HeldDifference& d : out)
    if (d.field == QLatin1String("icon")) d.held = d.entered = QString();
  co_return out;
}

// Checks the entries, builds a request from the keys the point holds, asks before a limit is lost,
// and hands the sending to editFlow. A refused entry or a declined question ends the save before
// anything is sent, and the entries stay as they are.
QCoro::Task<void> ModifyDeviceSettingsPage::_save() {
  if (!co_await alive(readyToSave())) co_return;
  const bj::object& p = *info;
  bj::object req;
  req["name"] = json::fromQ(name.value());
  req["icon"] = json::fromQ(icon.value());
  req["notify"] = notify.value();
  // A name of blanks is no name.
  if (name.value().trimmed().isEmpty()) {
    co_await alive(ZelmoDialog::error(this, QStringLiteral("no_name")));
    co_return;
  }
  // No control here edits the unit, so it goes back as it was opened.
  if (p.contains("unit")) req["unit"] = json::fromQ(unit.value());
  if (p.contains("limit_valid")) req["limit_valid"] = limitValid.value();
  // A limit field: empty (or, for the temperatures, "null") clears the limit; a number sets
  // it; any other text is a typo, never taken for "no limit", and nothing is sent.
  enum class Field { Clear, Number, Invalid };
  // The value counts just for Number, and the problem text just for Invalid.
  struct Read {
    Field field;
    double value;
    QString problem;
  };
  const auto readField = [](const QString& text, bool nullClears, NumberRange range) -> Read {
    // An untouched temperature field without a limit still holds "null" from the constructor, so
    // it has to read as cleared. For a plain limit nullClears is false, and the word goes to the
    // number check like other text.
    if (text.trimmed().isEmpty() || (nullClears && text == kNull)) return {Field::Clear, 0, {}};
    const FieldNumber n = readFieldNumber(text, range);
    return n.isNumber() ? Read{Field::Number, n.value, {}} : Read{Field::Invalid, 0, n.message};
  };
  // Whether a limit the point holds is taken away by an emptied field: asked before sending.
  bool removesLimit = false;
  // [lower, upper] in the stored unit; none after a refusal was shown.
  const auto limitPair = [&](const char* key, const QString& lowText, const QString& upText, bool nullClears,
                             NumberRange range,
                             const std::function<double(double)>& toStored) -> QCoro::Task<std::optional<bj::array>> {
    // This coroutine uses locals of _save by reference, so it has to be awaited inside _save, as
    // both callers do.
    const Read low = readField(lowText, nullClears, range);
    const Read up = readField(upText, nullClears, range);
    if (low.field == Field::Invalid || up.field == Field::Invalid) {
      // When both fields are wrong, the lower one's problem is shown.
      const QString& problem = low.field == Field::Invalid ? low.problem : up.problem;
      co_await alive(ZelmoDialog::errorText(this, QStringLiteral("invalid_input"), problem));
      co_return std::nullopt;
    }
    const std::optional<double> lower = low.field == Field::Number ? std::optional(toStored(low.value)) : std::nullopt;
    const std::optional<double> upper = up.field == Field::Number ? std::optional(toStored(up.value)) : std::nullopt;
    // Equal limits are refused too: 20 and 20 fails, 20 and 21 passes. A single limit has nothing
    // to be compared with and passes.
    if (lower && upper && *upper <= *lower) {
      co_await alive(ZelmoDialog::error(this, QStringLiteral("lower_upper_error")));
      co_return std::nullopt;
    }
    const bj::array* held = json::getArray(p, key);
    for (std::size_t i = 0; i < 2; ++i) {
      const bj::value* v = held ? json::at(*held, i) : nullptr;
      // Just a number that disappears counts as removed. With [5, 30] held, emptying the upper
      // field sets the flag, while changing 30 to 25 does not. The flag is never reset, so one
      // lost limit among several pairs is enough.
      if (v && json::asNumber(*v) && !(i == 0 ? lower : upper)) removesLimit = true;
    }
    co_return bj::array{limitValue(lower), limitValue(upper)};
  };
  if (p.contains("limit")) {
    // A plain limit may itself be a temperature; it was then converted for display and must be
    // converted back before it is sent.
    const bool tempUsage = json::stringOr(p, "usage") == QLatin1String("temp");
    std::optional<bj::array> limits = co_await limitPair(
        "limit", lowerLimit.value(), upperLimit.value(), false, tempUsage ? kTemperatureRange : kPointValueRange,
        [tempUsage](double v) { return tempUsage ? rsys().tempRevConvert(v) : v; });
    if (!limits) co_return;
    req["limit"] = std::move(*limits);
  }
  // Room- and water-temperature limits, in °C.
  const std::pair<const char*, std::pair<Observable<QString>*, Observable<QString>*>> tempKeys[] = {
      {"temp_limit", {&tempLower, &tempUpper}}, {"wtemp_limit", {&wtempLower, &wtempUpper}}};
  for (const auto& [key, fields] : tempKeys) {
    const std::string validKey = std::string(key) + "_valid";
    // The switch is sent whenever its own key exists, even if the point holds no limit pair and
    // the loop moves on at the next check.
    if (p.contains(validKey))
      req[validKey] = (std::string_view(key) == "temp_limit" ? tempLimitValid : wtempLimitValid).value();
    if (!p.contains(key)) continue;
    std::optional<bj::array> limits =
        co_await limitPair(key, fields.first->value(), fields.second->value(), true, kTemperatureRange,
                           [](double v) { return rsys().tempRevConvert(v); });
    if (!limits) co_return;
    req[key] = std::move(*limits);
  }
  // A limit switched off takes both limits the point holds away, as emptied fields do.
  for (const auto& [validKey, valid] :
       {std::pair{"limit_valid", &limitValid}, std::pair{"temp_limit_valid", &tempLimitValid},
        std::pair{"wtemp_limit_valid", &wtempLimitValid}})
    if (json::isTrue(p, validKey) && p.contains(validKey) && !valid->value()) removesLimit = true;
  // Asked once for the whole save, after the entries have passed their checks. A dialog closed
  // without an answer stops the save just as a no does.
  if (removesLimit) {
    const std::optional<bool> answer = co_await alive(ZelmoDialog::confirm(this, QStringLiteral("conf_remove_limit")));
    if (answer != true) co_return;
  }
  // The steps may run after the page is gone, so they hold a guarded pointer and test it before
  // using the page.
  QPointer<ModifyDeviceSettingsPage> self = this;
  EditSteps steps;
  steps.send = [self, id = pointId, req = std::move(req)]() -> QCoro::Task<Sent> {
    // The controller is fetched when the step runs, not when the save began, and is kept alive
    // until the answer comes. A closed page and a missing connection both end as not sent.
    std::shared_ptr<ZelmoController> c = rsys().currentShared();
    if (!self || !c) co_return Sent::notSent(QString::fromLatin1(not_sent::kOffline));
    co_return co_await c->equipment().operate(id, req);
  };
  // The list beside the editor shows the point's name and icon again.
  steps.reread = [self] {
    if (self && self->m_listRefresh) self->m_listRefresh->set(settings::nowMs());
  };
  // The editor stays open with what was saved, and the keyboard goes back to its first field.
  steps.after = [self](const Sent& outcome) {
    // After a successful save the present entries become the base for hasUnsavedChanges; after a
    // failed one the old base stays, so the page still counts as changed.
    if (self && outcome) self->m_opened = self->entries();
  };
  steps.focus = [self]() -> QWidget* {
    // Finds the field by the object name that build gives it.
    return self ? self->findChild<QWidget*>(QStringLiteral("nameInput")) : nullptr;
  };
  co_await alive(editFlow(std::move(steps)));
}

}  // namespace zelmo
