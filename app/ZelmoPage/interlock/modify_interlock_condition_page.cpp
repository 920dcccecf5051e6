/*
 * Edits one condition of an interlock program: the point, the type of condition, the comparison
 * sign and the value. The constructor loads a stored record into observables, build and
 * conditionEditor show controls bound to them, and save turns them back into a record in the
 * caller's array, replacing the edited one or adding a new one. Temperatures are converted to the
 * screen's unit on loading and back on saving, so both steps must use the same test, isTempPoint.
 * The meaning of operatorFlag and valueFlag depends on the condition type; the constructor, the
 * switches and save have to agree on it.
 */
#include "ZelmoPage/interlock/modify_interlock_condition_page.h"

#include "ZelmoPage/interlock/program_list_page.h"

#include <QLineEdit>
#include <QHash>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>
#include <cmath>

#include "ZelmoLib/api/model_reads.h"
#include "ZelmoLib/status/point_status.h"
#include "ZelmoLib/status/status_registry.h"
#include "ZelmoLib/connection/zelmo_controller.h"
#include "ZelmoPage/global_access.h"
#include "ZelmoPage/interlock/interlock_page_parts.h"
#include "ZelmoLib/json_util.h"
#include "ZelmoLib/words/number_field.h"
#include "ZelmoWidget/kit/buttons.h"
#include "ZelmoWidget/kit/kit_accessible.h"
#include "ZelmoWidget/kit/panels.h"
#include "ZelmoWidget/kit/point_rows.h"
#include "ZelmoWidget/kit/switches.h"
#include "ZelmoWidget/kit/text_input.h"
#include "ZelmoWidget/kit/zelmo_icons.h"
#include "ZelmoWidget/kit/zelmo_metrics.h"
#include "ZelmoWidget/kit/zelmo_style.h"

namespace zelmo {

namespace bj = boost::json;

namespace {

using interlock_pages::kQuestion;

std::shared_ptr<const bj::object> info(const QString& id) {
  ZelmoController* c = rsys().current();
  return c && !id.isEmpty() ? c->model().pointData(id) : nullptr;
}

QString typeOf(const QString& id) {
  auto p = info(id);
  return p ? json::stringOr(*p, "type") : QString();
}

// Decides both the range of a typed number and whether it is converted. Ac and Chiller count
// whatever their usage says, other types only with usage "temp". An unknown point counts as no
// temperature, so its numbers stay as stored.
bool isTempPoint(const QString& id) {
  auto p = info(id);
  if (!p) return false;
  const QString t = json::stringOr(*p, "type");
  return t == QLatin1String("Ac") || t == QLatin1String("Chiller") || json::stringOr(*p, "usage") == "temp";
}

// The two types whose value is a number and which therefore have the fixed and the compared row.
// "wt" is not needed here, as it is only a label for "rt".
bool isValueType(const QString& t) { return t == QLatin1String("value") || t == QLatin1String("rt"); }

// The range of a value compared with a point's: a temperature in the screen's unit, or any value.
NumberRange rangeOf(const QString& id) { return isTempPoint(id) ? kTemperatureRange : kPointValueRange; }

// Numbers by value (25 equals 25.0), objects member by member, anything else exactly.
bool sameValue(const bj::value& a, const bj::value& b) {
  const auto na = json::asNumber(a);
  const auto nb = json::asNumber(b);
  // The bool tests keep true and 1 apart even if asNumber should read a bool as a number. There is
  // no tolerance: 25 equals 25.0 but not 25.01.
  if (na && nb && !a.is_bool() && !b.is_bool()) return *na == *nb;
  if (a.is_object() && b.is_object()) {
    const bj::object& oa = a.as_object();
    const bj::object& ob = b.as_object();
    // With equal sizes and every member of a found in b, b can have no further member, so one pass
    // is enough.
    if (oa.size() != ob.size()) return false;
    for (const auto& m : oa) {
      const bj::value* other = ob.if_contains(m.key());
      if (!other || !sameValue(m.value(), *other)) return false;
    }
    return true;
  }
  return a == b;
}

// A switch of comparison signs is read by what they mean ("Comparison: above / below", or
// with the word of its row: "Fixed: above / below"); a switch of words is read by its words.
void readSigns(ZelmoSwitch* sw, const QString& left, const QString& right,
               const QString& rowWord = QStringLiteral("cond_comparison")) {
  static const QHash<QString, QString> meaning{{QStringLiteral(">"), QStringLiteral("cond_above")},
                                               {QStringLiteral("<"), QStringLiteral("cond_below")},
                                               {QStringLiteral("="), QStringLiteral("cond_equal")},
                                               {QStringLiteral("!="), QStringLiteral("cond_not_equal")}};
  if (!meaning.contains(left) || !meaning.contains(right)) return;
  sw->readAs(rsys().getWord(rowWord), rsys().getWord(meaning.value(left)), rsys().getWord(meaning.value(right)));
}

// Twelve significant digits drop the tiny remainders of a unit conversion. A whole result gets
// ".0", so 25 shows as "25.0"; 77.5 stays as it is, and a text with an exponent is left alone, as
// ".0" after it would make no number.
QString converted(double v) {
  QString s = QString::number(v, 'g', 12);
  if (!s.contains(QLatin1Char('.')) && !s.contains(QLatin1Char('e'))) s += QStringLiteral(".0");
  return s;
}

QString storedText(const bj::value& v) {
  if (v.is_int64()) return QString::number(v.as_int64());
  if (v.is_uint64()) return QString::number(v.as_uint64());
  if (v.is_double()) return QString::number(v.as_double(), 'g', 12);
  return json::asString(v).value_or(QString());
}

// The menu of the points `ids` but `left`, each read from the point list when drawn.
MenuRowSource pointMenu(std::shared_ptr<const QStringList> ids, const QString& left = {}) {
  return PointRows::menu(std::move(ids), info, ZelmoIcons::pointIconMap(), kQuestion, left);
}

// A null item stands for a stretch: {a, nullptr, b} puts a at the left edge and b at the right.
QWidget* hbox(const QList<QWidget*>& items, int spacing = 8) {
  auto* box = new QWidget;
  auto* line = new QHBoxLayout(box);
  line->setContentsMargins(0, 0, 0, 0);
  line->setSpacing(spacing);
  for (QWidget* w : items) {
    if (w)
      line->addWidget(w, 0, Qt::AlignVCenter);
    else
      line->addStretch(1);
  }
  return box;
}

}  // namespace

// The order here is the order of the type menu. A type not listed gives no conditions, so its menu
// is empty and save refuses with "no_condition".
QStringList ModifyInterlockConditionPage::condTypesOf(const QString& t) {
  if (t == "Ac" || t == "Chiller") return {"stat", "mode", "rt", "error", "alert"};
  if (t == "Dehumi") return {"stat", "error", "alert", "value"};
  if (t == "Value" || t == "Level") return {"value"};
  if (t == "LevelSw") return {"stat", "value"};
  if (t == "Hrv" || t == "SensorStat" || t == "Rgbw") return {"stat"};
  if (t == "Switch" || t == "Status") return {"stat", "error", "alert"};
  if (t == "Apu") return {"stat", "error"};
  if (t == "Alert") return {"alert"};
  if (t == "Error") return {"error"};
  if (t == "Selection") return {"status"};
  return {};
}

ModifyInterlockConditionPage::ModifyInterlockConditionPage(RefreshHolder* refresh, bj::array& conditions,
                                                           QString selectedId, std::optional<int> selectedIndex,
                                                           QWidget* parent)
    : ProgramEntrySheet(refresh, parent), m_conditions(conditions) {
  getListData();
  const bj::object* record = nullptr;
  // Only an id together with an index inside the array opens a stored condition; anything else
  // starts a new one, which save appends.
  if (!selectedId.isEmpty() && selectedIndex && *selectedIndex >= 0 &&
      std::size_t(*selectedIndex) < m_conditions.size()) {
    m_index = selectedIndex;
    record = m_conditions[std::size_t(*selectedIndex)].if_object();
  }
  if (record) {
    point.set(selectedId);
    m_fixUnit = unitOf(selectedId);
    const QString type = json::stringOr(*record, "type");
    const QString op = json::stringOr(*record, "condition");
    condType.set(type);
    // True stands for "=" or ">", false for "!=" or "<". The condition type decides which pair is
    // meant, and save writes the sign back by the same rule.
    operatorFlag.set(op == QLatin1String("=") || op == QLatin1String(">"));
    const bj::object* value = json::getObject(*record, "value");
    const bj::value* fix = value ? value->if_contains("fix") : nullptr;
    const QString cmp = value ? json::stringOr(*value, "mp") : QString();
    // Errors and alerts store a bool, "stat" stores "on" or "off"; both forms become one flag.
    if (fix) valueFlag.set((fix->is_bool() && fix->as_bool()) || json::asString(*fix) == QStringLiteral("on"));
    if (type == QLatin1String("mode") && fix && fix->is_string()) mode.set(json::toQ(fix->as_string()));
    if (isValueType(type)) {
      if (!cmp.isEmpty()) {
        cmpBox.set(true);
        cmpPoint.set(cmp);
        // For a compared point the sign is kept in valueFlag, since operatorFlag belongs to the
        // switch in the fixed row. Both rows are on screen together, so each needs a flag of its
        // own.
        valueFlag.set(op == QLatin1String(">"));
        m_offsetUnit = unitOf(cmp);
        if (const bj::value* ofset = value->if_contains("ofset")) {
          const auto n = json::asNumber(*ofset);
          // An offset is a difference between temperatures and needs another conversion than a
          // temperature: 5 degrees Celsius is 41 Fahrenheit, but a difference of 5 is one of 9.
          // The compared point decides whether to convert, not the point of the condition.
          offsetText.set(n && isTempPoint(cmp) ? converted(rsys().tempDiffConvert(*n)) : storedText(*ofset));
        }
      } else if (fix) {
        fixBox.set(true);
        const auto n = json::asNumber(*fix);
        fixText.set(n && isTempPoint(selectedId) ? converted(rsys().tempConvert(*n)) : storedText(*fix));
      }
    }
    getCondType(typeOf(selectedId));
  }
  // Taken once the record is loaded, so hasUnsavedChanges compares with what the sheet first
  // shows. The handlers below are connected after loading, so setting the stored point does not
  // run pointChanged or refresh a page that is not built yet.
  m_opened = entries();
  // Later changes, made by the user.
  connect(&point, &ObservableBase::changed, this, [this] { pointChanged(); });
  connect(&cmpPoint, &ObservableBase::changed, this, [this] {
    m_offsetUnit = unitOf(cmpPoint.value());
    refreshPage();
  });
  // The two boxes exclude each other. Clearing one runs its handler with false, which does
  // nothing, so they do not call each other without end. Both may be off at once, which save
  // refuses for a number condition.
  connect(&fixBox, &ObservableBase::changed, this, [this] {
    if (fixBox.value()) cmpBox.set(false);
  });
  connect(&cmpBox, &ObservableBase::changed, this, [this] {
    if (cmpBox.value()) fixBox.set(false);
  });
}

// A snapshot of what the user can change, compared as a whole with m_opened. Texts count as typed,
// so "25" and "25.0" differ, while a change that is undone again counts as none.
QStringList ModifyInterlockConditionPage::entries() const {
  const auto flag = [](bool on) { return on ? QStringLiteral("1") : QStringLiteral("0"); };
  return {
      point.value(),        condType.value(), flag(operatorFlag.value()), flag(valueFlag.value()), mode.value(),
      flag(fixBox.value()), fixText.value(),  flag(cmpBox.value()),       cmpPoint.value(),        offsetText.value()};
}

bool ModifyInterlockConditionPage::hasUnsavedChanges() const { return entries() != m_opened; }

QString ModifyInterlockConditionPage::unitOf(const QString& id) const {
  auto p = info(id);
  if (!p) return {};
  const QString t = json::stringOr(*p, "type");
  // Ac and Chiller get "DEG" whatever unit their record names. It is a word key, which the unit
  // label looks up with getWord.
  if (t == QLatin1String("Ac") || t == QLatin1String("Chiller")) return QStringLiteral("DEG");
  return json::stringOr(*p, "unit");
}

void ModifyInterlockConditionPage::getListData() {
  auto points = std::make_shared<QStringList>();
  auto compared = std::make_shared<QStringList>();
  m_pointIds = points;
  m_cmpIds = compared;
  ZelmoController* c = rsys().current();
  if (!c) return;
  // One walk over the held entries; no row is made for any point.
  for (const auto& [key, record] : c->model().pointRegistry().entries()) {
    if (!record) continue;
    const bj::object& p = record->info();
    const std::string_view t = PointRows::text(p, "type");
    if ((t == "Value" && json::isTrue(p, "no_intlock")) || t == "Refrige") continue;
    if (t == "Ac" && json::isTrue(p, "ir")) continue;
    if (t == "Shutter" || t == "SMeter") continue;
    const QString id = QString::fromStdString(key);
    // The types offered for comparison. Dehumi has a "value" condition too but is not listed, so
    // it can be the point of a condition but not the one compared with.
    if (t == "Ac" || t == "Chiller" || t == "Value" || t == "Level" || t == "LevelSw") compared->append(id);
    points->append(id);
  }
}

QStringList ModifyInterlockConditionPage::comparedIds() const {
  QStringList out = *m_cmpIds;
  // Taken out of a copy: the shared list must keep the point, as it may be compared with again
  // once another point is chosen.
  out.removeOne(point.value());
  return out;
}

void ModifyInterlockConditionPage::getCondType(const QString& pointType) {
  m_typeMenu.clear();
  // Only the label of a Chiller's "rt" becomes "wt"; the key stays "rt", so isValueType and the
  // stored record need no special case.
  for (const QString& k : condTypesOf(pointType))
    m_typeMenu.emplace_back(
        k, pointType == QLatin1String("Chiller") && k == QLatin1String("rt") ? QStringLiteral("wt") : k);
}

// The units and the type menu are made ready before condType is set, as that may run the watching
// region. The type and the compared point are emptied because the new point may lack that type or
// be the compared point itself. The region does not watch point, so refreshPage is what brings up
// the new point's menus if condType was empty already.
void ModifyInterlockConditionPage::pointChanged() {
  const QString id = point.value();
  m_fixUnit = unitOf(id);
  getCondType(typeOf(id));
  condType.set(QString());
  cmpPoint.set(QString());
  m_offsetUnit.clear();
  refreshPage();
}

QWidget* ModifyInterlockConditionPage::build() {
  ZelmoPage::build();
  auto* content = region([this](KeyedRegion& r) {
    r.watch(condType);
    r.watch(fixBox);
    r.watch(cmpBox);
    const bool wide = ZelmoMetrics::isRoomy(pageSize().width());
    // What follows the point is made anew for each point chosen.
    const QString key = point.value();
    r.child(QStringLiteral("point"), [&] {
      auto* menu = new ZelmoPopupMenu(point, point.value(), pointMenu(m_pointIds),
                                      {.hintText = rsys().getWord(QStringLiteral("sel_device")), .isKeyword = false});
      menu->setObjectName(QStringLiteral("pointMenu"));
      nameByLabel(menu, rsys().getWord(QStringLiteral("dev")));
      return menu;
    });
    if (point.value().isEmpty()) return;
    r.child(QStringLiteral("type:") + key, [&] {
      std::vector<PopupMenuEntry> entries;
      for (const auto& [k, label] : m_typeMenu) entries.push_back({k, label});
      auto* menu = new ZelmoPopupMenu(condType, condType.value(), std::move(entries),
                                      {.hintText = QStringLiteral("no_condition")});
      menu->setObjectName(QStringLiteral("typeMenu"));
      nameByLabel(menu, rsys().getWord(QStringLiteral("condition")));
      return menu;
    });
    const QString type = condType.value();
    if (type.isEmpty() || type == QLatin1String("status")) return;
    // The key holds what the layout depends on, so the editor is made again for another type,
    // width class or box state. Typed text is neither in the key nor watched, so typing does not
    // replace the field. For a point "P1" with type "rt" on a wide page with the fixed box on, the
    // key is "editor:P1rtwf".
    r.child(QStringLiteral("editor:") + key + type + (wide ? "w" : "n") + (fixBox.value() ? "f" : "") +
                (cmpBox.value() ? "c" : ""),
            [&] { return conditionEditor(); });
  });
  content->setObjectName(QStringLiteral("conditionContent"));
  return programEditorColumn(
      nullptr, content, [this] { save(); }, std::max(200, width() * 3 / 4));
}

QWidget* ModifyInterlockConditionPage::conditionEditor() {
  const QString type = condType.value();
  const bool wide = ZelmoMetrics::isRoomy(pageSize().width());
  // left is the text that stands for true: with ">" and "<", true is saved as ">". ZelmoSwitch is
  // given the right text first, so the two must not be swapped back.
  auto opSwitch = [this](const QString& left, const QString& right,
                         const QString& rowWord = QStringLiteral("cond_comparison")) {
    auto* sw = new ZelmoSwitch([this](bool v) { operatorFlag.set(v); }, operatorFlag.value(), right, left);
    sw->setObjectName(QStringLiteral("operatorSwitch"));
    readSigns(sw, left, right, rowWord);
    return sw;
  };
  auto valueSwitch = [this](const QString& left, const QString& right,
                            const QString& rowWord = QStringLiteral("cond_comparison")) {
    auto* sw = new ZelmoSwitch([this](bool v) { valueFlag.set(v); }, valueFlag.value(), right, left);
    sw->setObjectName(QStringLiteral("valueSwitch"));
    readSigns(sw, left, right, rowWord);
    return sw;
  };
  // A check box with its word beside it, which names it.
  auto checkRow = [](CheckBox* check, const QString& wordKey, const char* labelName) {
    const QString word = rsys().getWord(wordKey);
    auto* label = ZelmoStyle::text(word, ZelmoStyle::std);
    label->setObjectName(QString::fromLatin1(labelName));
    nameByLabel(check, word);
    return hbox({check, label});
  };
  auto framed = [](QWidget* content) {
    return new Frame({content}, {.margin = QMargins(0, 4, 0, 4), .padding = QMargins(10, 8, 10, 8)});
  };
  if (type == QLatin1String("stat")) return framed(hbox({opSwitch("=", "!="), nullptr, valueSwitch("on", "off")}));
  if (type == QLatin1String("error") || type == QLatin1String("alert"))
    return framed(hbox({opSwitch("=", "!="), nullptr, valueSwitch("occur", "clear")}));
  if (type == QLatin1String("mode")) {
    const bool chiller = typeOf(point.value()) == QLatin1String("Chiller");
    const IconMap* all = ZelmoIcons::getIconMap(chiller ? QStringLiteral("wmode") : QStringLiteral("mode"));
    std::vector<IconMap::Entry> states;
    const QStringList keys = chiller ? QStringList{"C", "H"} : QStringList{"C", "H", "F", "D", "A", "T"};
    for (const QString& k : keys) states.emplace_back(k, all && all->value(k) ? *all->value(k) : kQuestion);
    auto* button = new IconSelectButton(
        mode, [](const QString&) {}, IconMap(std::move(states)));
    button->setObjectName(QStringLiteral("modeButton"));
    return framed(hbox({opSwitch("=", "!="), nullptr, button}));
  }
  if (!isValueType(type)) return nullptr;
  auto* box = new QWidget;
  auto* rows = new QVBoxLayout(box);
  rows->setContentsMargins(0, 0, 0, 0);
  rows->setSpacing(0);
  auto twoPart = [wide](QWidget* head, QWidget* rest) -> QWidget* {
    if (wide) return hbox({head, nullptr, rest});
    auto* w = new QWidget;
    auto* v = new QVBoxLayout(w);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(ZelmoMetrics::gapMedium);
    v->addWidget(head);
    v->addWidget(rest);
    return w;
  };
  auto unitLabel = [](const QString& unit) {
    return ZelmoStyle::text(unit.isEmpty() ? QString() : rsys().getWord(unit), ZelmoStyle::std);
  };
  // Fixed value: every control is named by words the row shows.
  auto* fixCheck = new CheckBox(&fixBox);
  fixCheck->setObjectName(QStringLiteral("fixBox"));
  auto* fixInput = new ZelmoTextInput(fixText.value(), &fixText, {.length = 30, .width = 90, .number = true});
  fixInput->setObjectName(QStringLiteral("fixInput"));
  nameByLabel(fixInput, rsys().getWord(QStringLiteral("fix")));
  rows->addWidget(framed(twoPart(
      hbox({checkRow(fixCheck, QStringLiteral("fix"), "fixLabel"), opSwitch(">", "<", QStringLiteral("fix")), nullptr}),
      hbox({nullptr, fixInput, unitLabel(m_fixUnit)}))));
  // Compared point and offset.
  auto* cmpCheck = new CheckBox(&cmpBox);
  cmpCheck->setObjectName(QStringLiteral("cmpBox"));
  // The box asks for the device to compare with until one is chosen.
  auto* cmpMenu = new ZelmoPopupMenu(
      cmpPoint, cmpPoint.value(), pointMenu(m_cmpIds, point.value()),
      {.hintText = rsys().getWord(QStringLiteral("compared_dev")), .isKeyword = false, .width = 250});
  cmpMenu->setObjectName(QStringLiteral("cmpMenu"));
  nameByLabel(cmpMenu, rsys().getWord(QStringLiteral("compared_dev")));
  // The offset added to the compared point's value: the row shows "+" before it, and the
  // field shows what it is while it is empty, the word that names it.
  auto* offsetInput =
      new ZelmoTextInput(offsetText.value(), &offsetText,
                         {.hintText = QStringLiteral("offset"), .length = 30, .width = 90, .number = true});
  offsetInput->setObjectName(QStringLiteral("offsetInput"));
  nameByLabel(offsetInput, rsys().getWord(QStringLiteral("offset")));
  auto* offUnit = unitLabel(m_offsetUnit);
  // The editor's key does not hold the compared point, so the label is updated in place. It reads
  // m_offsetUnit, which the handler connected in the constructor has to have set by then.
  bind(cmpPoint, offUnit, [this, offUnit](const QString&) {
    offUnit->setText(m_offsetUnit.isEmpty() ? QString() : rsys().getWord(m_offsetUnit));
  });
  // This switch writes valueFlag, as the one for "stat" does, and save reads the sign of a
  // compared condition from there.
  auto* cmpSwitch = valueSwitch(">", "<", QStringLiteral("dev"));
  cmpSwitch->setObjectName(QStringLiteral("cmpSwitch"));
  rows->addWidget(
      framed(twoPart(hbox({checkRow(cmpCheck, QStringLiteral("dev"), "cmpLabel"), cmpSwitch, nullptr}),
                     hbox({cmpMenu, ZelmoStyle::text(QStringLiteral("+"), ZelmoStyle::std), offsetInput, offUnit}))));
  return box;
}

// Returns false when another record has the same point, type, sign and value. The value must
// already be in its stored form, as save passes it; a temperature still in the screen's unit would
// be compared with one in the stored unit.
bool ModifyInterlockConditionPage::validate(const QString& op, const bj::object& value) const {
  const std::string mp = json::toStd(point.value());
  const std::string type = json::toStd(condType.value());
  for (std::size_t i = 0; i < m_conditions.size(); ++i) {
    // The record being edited is not a duplicate of itself.
    if (m_index && std::size_t(*m_index) == i) continue;
    const bj::object* other = m_conditions[i].if_object();
    if (!other) continue;
    if (json::stringOr(*other, "mp") != point.value() || json::stringOr(*other, "type") != condType.value() ||
        json::stringOr(*other, "condition") != op)
      continue;
    const bj::value* v = other->if_contains("value");
    if (v && sameValue(*v, value)) return false;
  }
  Q_UNUSED(mp);
  Q_UNUSED(type);
  return true;
}

// The checks come before the array is touched, so a refused save leaves the program's conditions
// as they were. The comma in the returns calls refuse first and then gives false.
bool ModifyInterlockConditionPage::save() {
  const QString type = condType.value();
  if (point.value().isEmpty()) return refuse(QStringLiteral("no_device")), false;
  if (type.isEmpty()) return refuse(QStringLiteral("no_condition")), false;
  const bool valueType = isValueType(type);
  std::optional<double> fixed;
  std::optional<double> offset;
  if (valueType) {
    if (!fixBox.value() && !cmpBox.value()) return refuse(QStringLiteral("no_condition")), false;
    // An empty value is none; a text the language does not write, or out of range, says why.
    // The keyboard goes back to the field in error once the error is read.
    const auto read = [this](const QString& text, NumberRange range, const QString& field) -> std::optional<double> {
      // More than one field of this name may be found, so a visible one is picked; with none
      // visible there is no field to pass on.
      QWidget* input = nullptr;
      for (auto* w : findChildren<ZelmoTextInput*>(field))
        if (w->isVisible()) input = w->editor();
      return number(text, range, input);
    };
    // The test asks whether there is a number, not whether it differs from zero, so a fixed value
    // of 0 is accepted.
    if (fixBox.value() && !(fixed = read(fixText.value(), rangeOf(point.value()), QStringLiteral("fixInput"))))
      return false;
    if (cmpBox.value() && !fixBox.value()) {
      if (cmpPoint.value().isEmpty()) return refuse(QStringLiteral("compared_dev")), false;
      if (!(offset = read(offsetText.value(), rangeOf(cmpPoint.value()), QStringLiteral("offsetInput")))) return false;
    }
  }
  QString op;
  bj::object value;
  const auto eqOp = [this] { return operatorFlag.value() ? QStringLiteral("=") : QStringLiteral("!="); };
  if (type == QLatin1String("error") || type == QLatin1String("alert")) {
    op = eqOp();
    value["fix"] = valueFlag.value();
  } else if (type == QLatin1String("stat")) {
    op = eqOp();
    value["fix"] = valueFlag.value() ? "on" : "off";
  } else if (type == QLatin1String("mode")) {
    op = eqOp();
    value["fix"] = json::fromQ(mode.value());
  } else if (valueType && fixed) {
    op = operatorFlag.value() ? QStringLiteral(">") : QStringLiteral("<");
    // Back from the screen's unit to the stored one, the reverse of the step in the constructor;
    // the value of any other point is stored as read.
    value["fix"] = isTempPoint(point.value()) ? rsys().tempRevConvert(*fixed) : *fixed;
  } else if (valueType && offset) {
    op = valueFlag.value() ? QStringLiteral(">") : QStringLiteral("<");
    value["mp"] = json::fromQ(cmpPoint.value());
    value["ofset"] = isTempPoint(cmpPoint.value()) ? rsys().tempDiffRevConvert(*offset) : *offset;
  }
  if (!validate(op, value)) return refuse(QStringLiteral("same_cond")), false;
  bj::object record{{"mp", json::fromQ(point.value())},
                    {"type", json::fromQ(type)},
                    {"condition", json::fromQ(op)},
                    {"value", std::move(value)}};
  // An edited record keeps its place in the array. The index was checked when the sheet opened, so
  // the array must not get shorter while the sheet is open.
  if (m_index)
    m_conditions[std::size_t(*m_index)] = std::move(record);
  else
    m_conditions.push_back(std::move(record));
  return closeWritten();
}

}  // namespace zelmo
