/*
 * Builds the rows of an action editor, where each attribute row joins an include switch to a
 * control that edits a value holder. The factory methods read ranges and capability maps from a
 * point's data, turn them into slider bounds or a set of choices, and pass the control through
 * tile(), many of them by way of selection(). Several return null when the point lacks the data
 * for the row, so callers must check before using the result. Controls write straight into the
 * caller's holders, which therefore have to outlive the widgets. The scene and enable rows have no
 * include switch.
 */
#include "ZelmoWidget/scenes/operation_panel.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>
#include <algorithm>

#include "ZelmoLib/words/display_locale.h"
#include "ZelmoLib/json_util.h"
#include "ZelmoLib/words/screen_number.h"
#include "ZelmoWidget/equipment/value_slider.h"
#include "ZelmoWidget/kit/buttons.h"
#include "ZelmoWidget/kit/drag_scroll.h"
#include "ZelmoWidget/kit/expand_switch_tile.h"
#include "ZelmoWidget/kit/list_rows.h"
#include "ZelmoWidget/kit/panels.h"
#include "ZelmoWidget/kit/selection_buttons.h"
#include "ZelmoWidget/kit/switches.h"
#include "ZelmoWidget/kit/text_input.h"
#include "ZelmoWidget/kit/zelmo_metrics.h"
#include "ZelmoWidget/kit/zelmo_style.h"

namespace zelmo {

namespace bj = boost::json;

namespace {

const QString kBullet = QStringLiteral(" \u2022 ");

// The true keys of a capability map, in its order.
QStringList trueKeys(const bj::object& point, std::string_view cap) {
  // A missing map gives no keys, and an entry that is not a boolean counts as false.
  QStringList keys;
  if (const bj::object* map = json::getObject(point, cap))
    for (const auto& m : *map)
      if (json::asBool(m.value()).value_or(false)) keys.append(json::toQ(m.key()));
  return keys;
}

// The result follows the order of `keys` and leaves out a key without an icon, so it can be
// shorter than the list. An unknown kind gives an empty map.
IconMap iconsOf(const QString& kind, const QStringList& keys) {
  std::vector<IconMap::Entry> entries;
  if (const IconMap* map = ZelmoIcons::getIconMap(kind))
    for (const QString& key : keys)
      if (auto asset = map->value(key)) entries.emplace_back(key, *asset);
  return IconMap(std::move(entries));
}

}  // namespace

// ---- OperationStateButton ----------------------------------------------------------------------

OperationStateButton::OperationStateButton(Observable<bool>& state, QString icon, QString activeKey,
                                           QString inactiveKey, QWidget* parent)
    : ZelmoWidget(parent),
      m_state(state),
      m_activeKey(std::move(activeKey)),
      m_inactiveKey(std::move(inactiveKey)),
      m_button(new IconStateButton(
          state, icon, 55,
          {.activeLabel = m_activeKey, .inactiveLabel = m_activeKey.isEmpty() ? QString() : m_inactiveKey})) {
  // The button is made in the constructor and gets its parent at once, so it is freed with this
  // widget even if build() is never called.
  m_button->setParent(this);
  m_button->setObjectName(QStringLiteral("operationStateButton"));
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QWidget* OperationStateButton::build() {
  ZelmoWidget::build();
  return m_button;
}

QString OperationStateButton::getSubtitleOutput(StateRef& ref) {
  const QString key = ref.watch(m_state) ? m_activeKey : m_inactiveKey;
  // An empty key means no subtitle and is not looked up; scene() makes its button without words.
  return key.isEmpty() ? QString() : displayLocale().getWord(key);
}

// ---- RcProh -----------------------------------------------------------------------------------

RcProh::RcProh(Observable<QList<bool>>& list, QString kind, QWidget* parent)
    : ZelmoWidget(parent), m_list(list), m_kind(std::move(kind)) {
  // The comparison is case-sensitive: "Ac" has four items, while "ACs", "Hrv" and other kinds have
  // only the first.
  const int count = m_kind == QLatin1String("Ac") ? 4 : 1;
  for (int i = 0; i < count; ++i) {
    const QList<bool>& items = m_list.value();
    // A list shorter than the number of items is allowed; the items it lacks start as off.
    m_items.push_back(std::make_unique<Observable<bool>>(i < items.size() && items[i]));
    Observable<bool>* item = m_items.back().get();
    QObject::connect(item, &ObservableBase::changed, this, [this, i, item] {
      // Each item changes its own place in a fresh copy of the list, so the other entries survive,
      // also those without a box here. A list that is too short is filled up first: setting item 2
      // of {true} gives {true, false, true}. The link runs from item to list only, so a later
      // change of the list from elsewhere does not move the boxes.
      QList<bool> copy = m_list.value();
      while (copy.size() <= i) copy.append(false);
      copy[i] = item->value();
      m_list.set(copy);
    });
  }
}

RcProh::~RcProh() = default;

QWidget* RcProh::build() {
  ZelmoWidget::build();
  // The order must match the item order of the list, as the words are picked by index.
  static const QStringList labels = {QStringLiteral("rop_proh"), QStringLiteral("rsp_proh"),
                                     QStringLiteral("rmode_proh"), QStringLiteral("rfan_proh")};
  auto* box = new QWidget;
  auto* col = new QVBoxLayout(box);
  col->setContentsMargins(50, 4, 0, 4);
  col->setSpacing(ZelmoMetrics::gapMedium);
  for (size_t i = 0; i < m_items.size(); ++i) {
    auto* line = new QWidget;
    auto* row = new QHBoxLayout(line);
    row->setContentsMargins(0, 0, 0, 0);
    auto* check = new CheckBox(m_items[i].get());
    check->setObjectName(QStringLiteral("rcProhBox%1").arg(i));
    // The single box of "ACs" is named as the prohibition as a whole; the single box of "Hrv"
    // keeps the word of the operation item.
    const QString word = i == 0 && m_kind == QLatin1String("ACs") ? QStringLiteral("rc_proh") : labels[int(i)];
    check->setAccessibleName(displayLocale().getWord(word));
    m_boxes.append(check);
    row->addWidget(check);
    row->addSpacing(8);
    row->addWidget(ZelmoStyle::text(displayLocale().getWord(word), ZelmoStyle::std), 1);
    col->addWidget(line);
  }
  return box;
}

QString RcProh::getSubtitleOutput(StateRef& ref) {
  static const QStringList words = {QStringLiteral("stat"), QStringLiteral("sp"), QStringLiteral("mode"),
                                    QStringLiteral("fanstep")};
  QStringList shown;
  for (size_t i = 0; i < m_items.size(); ++i) {
    // Only items that are on add a word: with items 0 and 2 on, the words for "stat" and "mode"
    // appear with a bullet between them. With none on the subtitle is empty.
    if (!ref.watch(*m_items[i])) continue;
    const QString word = i == 0 && m_kind == QLatin1String("ACs") ? QStringLiteral("enable") : words[int(i)];
    shown.append(displayLocale().getWord(word));
  }
  return shown.join(kBullet);
}

// ---- ValueInputOperation ----------------------------------------------------------------------

ValueInputOperation::ValueInputOperation(Observable<QString>& value, QString unit, QWidget* parent)
    : ZelmoWidget(parent), m_value(value), m_unit(std::move(unit)) {}

QWidget* ValueInputOperation::build() {
  ZelmoWidget::build();
  auto* box = new QWidget;
  auto* row = new QHBoxLayout(box);
  row->setContentsMargins(0, 4, 0, 4);
  row->addStretch(1);
  // The field starts with the text the holder has when the row is built, so the holder has to be
  // loaded before that.
  m_input = new ValueInput(m_value, m_value.value(), 20);
  row->addWidget(m_input);
  row->addSpacing(4);
  // A point without a unit gets an empty label, and no word is looked up for it.
  row->addWidget(ZelmoStyle::text(m_unit.isEmpty() ? QString() : displayLocale().getWord(m_unit), ZelmoStyle::unit));
  row->addStretch(1);
  return box;
}

QString ValueInputOperation::getSubtitleOutput(StateRef& ref) { return shownNumberText(ref.watch(m_value)) + m_unit; }

// ---- OperationPanel ---------------------------------------------------------------------------

QWidget* OperationPanel::tile(const QString& attribute, const QString& titleKey, ZelmoWidget* control,
                              Observable<bool>& include) {
  // `titleKey` picks the word shown, while `attribute` only names the row object. The two can
  // differ: the fan row is "row_fanstep" under the title "fan".
  auto* t = new ExpandSwitchTile(titleKey, control, include, QMargins(0, 5, 0, 5));
  t->setObjectName(QStringLiteral("row_") + attribute);
  return t;
}

QWidget* OperationPanel::selection(const QString& attribute, const QString& titleKey, Observable<bool>& include,
                                   Observable<QString>& value, const IconMap& icons, QHash<QString, QString> words) {
  // The choices are the entries of `icons`; `words` only labels them, so a key without an icon
  // can't be chosen even if it has a word.
  return tile(attribute, titleKey, new SelectionButtons(value, icons, value.value(), std::move(words)), include);
}

QWidget* OperationPanel::onOff(Observable<bool>& include, Observable<bool>& value) {
  return tile(QStringLiteral("stat"), QStringLiteral("stat"),
              new OperationStateButton(value, QStringLiteral("assets/icons/power.svg"), QStringLiteral("on"),
                                       QStringLiteral("off")),
              include);
}

QWidget* OperationPanel::offTimer(Observable<bool>& include, Observable<bool>& value) {
  return tile(QStringLiteral("off_timer"), QStringLiteral("off_timer"),
              new OperationStateButton(value, QStringLiteral("assets/icons/timer.svg"), QStringLiteral("enable"),
                                       QStringLiteral("disable")),
              include);
}

// Gives the slider limits for a set point, or none unless both ranges hold at least two numbers.
std::optional<OperationPanel::Bounds> OperationPanel::spBounds(const Info& point) {
  const bj::array* csp = json::getArray(point, "csp_range");
  const bj::array* hsp = json::getArray(point, "hsp_range");
  if (!csp || !hsp || csp->size() < 2 || hsp->size() < 2) return std::nullopt;
  auto n = [](const bj::array& a, size_t i) { return json::asNumber(a[i]); };
  const auto cLow = n(*csp, 0), cHigh = n(*csp, 1), hLow = n(*hsp, 0), hHigh = n(*hsp, 1);
  if (!cLow || !cHigh || !hLow || !hHigh) return std::nullopt;
  Bounds b;
  const double step = json::getNumber(point, "sp_step").value_or(0);
  // A missing step, or one below 0.5, becomes 0.5; a step of 1 stays 1.
  b.step = step > 0.5 ? step : 0.5;
  // A chiller spans from the low end of cooling to the high end of heating; other types get only
  // the part the two ranges share. With cooling 5 to 20 and heating 30 to 50, a chiller gets 5 to
  // 50. Another type gets 30 to 20, a reversed range that spWithin() narrows to 30.
  if (json::stringOr(point, "type") == QLatin1String("Chiller")) {
    b.min = *cLow;
    b.max = *hHigh;
  } else {
    b.min = std::max(*cLow, *hLow);
    b.max = std::min(*cHigh, *hHigh);
  }
  return b;
}

QWidget* OperationPanel::sp(Observable<bool>& include, Observable<double>& value, const Info& point,
                            const QString& key) {
  const auto bounds = spBounds(point);
  // Null when the point has no usable ranges. `key` serves as row name and title, so the same
  // method can make the rows for "sp", "csp" and "hsp".
  return bounds ? spWithin(include, value, *bounds, key) : nullptr;
}

QWidget* OperationPanel::spWithin(Observable<bool>& include, Observable<double>& value, Bounds b, const QString& key) {
  // Ranges that do not overlap leave one point to choose from rather than a reversed slider.
  if (b.max < b.min) b.max = b.min;
  return tile(
      key, key,
      new ValueSlider(value, QStringLiteral("DEG"), b.min, b.max, {.stepSize = b.step, .usage = QStringLiteral("sp")}),
      include);
}

QWidget* OperationPanel::mode(Observable<bool>& include, Observable<QString>& value, const Info& point) {
  QStringList keys;
  const bj::object* cap = json::getObject(point, "mode_cap");
  // This list, not the capability map, sets the order of the buttons. A point without the map gets
  // a row without choices, not a null result.
  for (const QString k : {"C", "H", "F", "D", "A"})
    if (cap && json::getBool(*cap, json::toStd(k)).value_or(false)) keys.append(k);
  QHash<QString, QString> words;
  for (const QString& k : keys) words.insert(k, k);
  return selection(QStringLiteral("mode"), QStringLiteral("mode"), include, value,
                   iconsOf(QStringLiteral("mode"), keys), words);
}

// True only if some entry of the map is true, so a map with nothing but false entries counts like
// a missing one. The null checks in vmode() and vamount() ask less: there the map only has to
// exist.
bool OperationPanel::anyCap(const Info& point, std::string_view cap) {
  if (const bj::object* map = json::getObject(point, cap))
    for (const auto& m : *map)
      if (json::asBool(m.value()).value_or(false)) return true;
  return false;
}

QString OperationPanel::fanWord(const QString& key) {
  // "H" and "A" are also mode keys, and mode() uses the bare letter as word key. The prefix gives
  // the fan steps words of their own: "H" becomes "fH", while "L" stays "L".
  if (key == QLatin1String("H") || key == QLatin1String("A") || key == QLatin1String("Q"))
    return QStringLiteral("f") + key;
  return key;
}

QStringList OperationPanel::fanKeys(const Info& point) {
  const bj::object* cap = json::getObject(point, "fanstep_cap");
  if (!cap) return {};
  const auto steps = json::getInt(*cap, "S");
  // The number of steps picks the icon set, and that set supplies the keys and their order: a
  // value of 3 for "S" reads "fanstep3". Without the number or a matching set there are no fan
  // keys.
  const IconMap* kind = steps ? ZelmoIcons::getIconMap(QStringLiteral("fanstep%1").arg(*steps)) : nullptr;
  if (!kind) return {};
  const bool apu = json::stringOr(point, "type") == QLatin1String("Apu");
  const bool quiet = json::getBool(*cap, "Q").value_or(false);
  QStringList keys;
  for (const auto& [key, asset] : *kind) {
    // Two keys depend on the point: "A" is left out for the type "Apu", and "Q" needs its own
    // capability flag. Other keys of the icon set are taken without a check against the
    // capabilities.
    if (key == QLatin1String("A") && apu) continue;
    if (key == QLatin1String("Q") && !quiet) continue;
    keys.append(key);
  }
  return keys;
}

// Icon set and keys are separate arguments, so a caller can pass a list of keys that does not come
// from a single point.
QWidget* OperationPanel::fanSteps(Observable<bool>& include, Observable<QString>& value, const QString& kind,
                                  const QStringList& keys) {
  QHash<QString, QString> words;
  for (const QString& k : keys) words.insert(k, fanWord(k));
  return selection(QStringLiteral("fanstep"), QStringLiteral("fan"), include, value, iconsOf(kind, keys), words);
}

QWidget* OperationPanel::fanspeed(Observable<bool>& include, Observable<QString>& value, const Info& point) {
  const bj::object* cap = json::getObject(point, "fanstep_cap");
  const auto steps = cap ? json::getInt(*cap, "S") : std::nullopt;
  // Without a step count the kind becomes "fanstep0", but fanKeys() is then empty too, so the row
  // shows no choices.
  return fanSteps(include, value, QStringLiteral("fanstep%1").arg(steps.value_or(0)), fanKeys(point));
}

QWidget* OperationPanel::apuMode(Observable<bool>& include, Observable<QString>& value, const Info& point) {
  QStringList keys;
  const bj::object* cap = json::getObject(point, "apu_mode_cap");
  // As in mode(), the order of the buttons is fixed here and each key is its own word key.
  for (const QString k : {"MA", "AA", "ECO", "PET", "CRC"})
    if (cap && json::getBool(*cap, json::toStd(k)).value_or(false)) keys.append(k);
  QHash<QString, QString> words;
  for (const QString& k : keys) words.insert(k, k);
  return selection(QStringLiteral("apu_mode"), QStringLiteral("apu_mode"), include, value,
                   iconsOf(QStringLiteral("apu_mode"), keys), words);
}

QWidget* OperationPanel::humiSp(Observable<bool>& include, Observable<double>& value, const Info& point) {
  const bj::array* range = json::getArray(point, "hum_range");
  const auto step = json::getNumber(point, "sp_step");
  const auto unit = json::getString(point, "unit");
  // There is no fallback for the step as in spBounds(): a slider can't move by zero or less, so
  // the row is left out. The unit is required too.
  if (!range || range->size() < 2 || !step || *step <= 0 || !unit) return nullptr;
  const auto low = json::asNumber((*range)[0]);
  const auto high = json::asNumber((*range)[1]);
  // Equal limits are accepted and leave one value to choose; reversed ones give no row.
  if (!low || !high || *high < *low) return nullptr;
  return tile(QStringLiteral("hum_sp"), QStringLiteral("humi"),
              new ValueSlider(value, *unit, *low, *high, {.stepSize = *step}), include);
}

QWidget* OperationPanel::vmode(Observable<bool>& include, Observable<QString>& value, const Info& point) {
  // Null only when the map is missing. A map without a true entry still gives a row, but one
  // without choices.
  if (!json::getObject(point, "vmode_cap")) return nullptr;
  const IconMap icons = iconsOf(QStringLiteral("vmode"), trueKeys(point, "vmode_cap"));
  QHash<QString, QString> words;
  // The words are made from the keys that have icons, and the "v" keeps them apart from the mode
  // words: "A" asks for "vA".
  for (const QString& k : icons.keys()) words.insert(k, QStringLiteral("v") + k);
  return selection(QStringLiteral("vmode"), QStringLiteral("vmode"), include, value, icons, words);
}

QWidget* OperationPanel::vamount(Observable<bool>& include, Observable<QString>& value, const Info& point) {
  if (!json::getObject(point, "vamount_cap")) return nullptr;
  const IconMap icons = iconsOf(QStringLiteral("vamount"), trueKeys(point, "vamount_cap"));
  QHash<QString, QString> words;
  // Each key takes the prefix here, so "L" asks for the word "fL".
  for (const QString& k : icons.keys()) words.insert(k, QStringLiteral("f") + k);
  return selection(QStringLiteral("vamount"), QStringLiteral("vamount"), include, value, icons, words);
}

// The limits of 24 to 35 are fixed and do not come from the point. `setback` is a second holder
// for on and off, separate from the number, so switching off need not lose the chosen temperature.
QWidget* OperationPanel::sbCsp(Observable<bool>& include, Observable<double>& value, Observable<bool>& setback) {
  return tile(QStringLiteral("sb_csp"), QStringLiteral("sb_csp"),
              new ValueSlider(value, QStringLiteral("DEG"), 24, 35,
                              {.setback = &setback, .stepSize = 1, .usage = QStringLiteral("sp")}),
              include);
}

QWidget* OperationPanel::sbHsp(Observable<bool>& include, Observable<double>& value, Observable<bool>& setback) {
  // Works like sbCsp() with a lower fixed range, 12 to 20 in steps of 1.
  return tile(QStringLiteral("sb_hsp"), QStringLiteral("sb_hsp"),
              new ValueSlider(value, QStringLiteral("DEG"), 12, 20,
                              {.setback = &setback, .stepSize = 1, .usage = QStringLiteral("sp")}),
              include);
}

QWidget* OperationPanel::rcProhAc(Observable<bool>& include, Observable<QList<bool>>& list, const QString& kind) {
  // `kind` goes on to RcProh, where "Ac" gives four boxes and other kinds give one.
  return tile(QStringLiteral("rc_proh"), QStringLiteral("rc_proh"), new RcProh(list, kind), include);
}

QWidget* OperationPanel::rcProhHrv(Observable<bool>& include, Observable<QList<bool>>& list) {
  // The row has the same object name as the one from rcProhAc(), "row_rc_proh", so a search by
  // name cannot tell them apart.
  return tile(QStringLiteral("rc_proh"), QStringLiteral("rc_proh"), new RcProh(list, QStringLiteral("Hrv")), include);
}

QWidget* OperationPanel::av(Observable<bool>& include, Observable<QString>& value, const Info& point) {
  return tile(QStringLiteral("av"), QStringLiteral("av"), new ValueInputOperation(value, json::stringOr(point, "unit")),
              include);
}

QWidget* OperationPanel::rgbw(Observable<bool>& include, Observable<QColor>& value) {
  return tile(QStringLiteral("rgbw"), QStringLiteral("sel_color"), new RgbButton(value), include);
}

QWidget* OperationPanel::shutter(Observable<bool>& include, Observable<QString>& value) {
  // The choices are fixed and need no capability data. "open" and "close" are at once the stored
  // values, the icon keys and the word keys, so renaming one would change what is written.
  return selection(
      QStringLiteral("shutter"), QStringLiteral("op"), include, value,
      IconMap{{QStringLiteral("open"), QStringLiteral("assets/icons/shutter_up.svg")},
              {QStringLiteral("close"), QStringLiteral("assets/icons/shutter_down.svg")}},
      {{QStringLiteral("open"), QStringLiteral("open")}, {QStringLiteral("close"), QStringLiteral("close")}});
}

QWidget* OperationPanel::lock(Observable<bool>& include, Observable<QString>& value) {
  // Stores the same two values as the shutter row and shares its title word "op"; only the icons
  // and the row name differ.
  return selection(
      QStringLiteral("lock"), QStringLiteral("op"), include, value,
      IconMap{{QStringLiteral("open"), QStringLiteral("assets/icons/lock_2.svg")},
              {QStringLiteral("close"), QStringLiteral("assets/icons/lock_1.svg")}},
      {{QStringLiteral("open"), QStringLiteral("open")}, {QStringLiteral("close"), QStringLiteral("close")}});
}

QWidget* OperationPanel::scrollColumn(const QList<QWidget*>& rows, int topGap, bool dividers) {
  auto* area = scrollArea(QStringLiteral("operationRows"));
  auto* content = new QWidget;
  content->setAutoFillBackground(false);
  auto* col = new QVBoxLayout(content);
  col->setContentsMargins(4, topGap, 4, 4);
  col->setSpacing(0);
  // Null results of the factory methods must be left out of `rows`: the layout would refuse them,
  // yet their divider would still be added. With dividers on, a line follows each row, the last
  // one included.
  for (QWidget* row : rows) {
    col->addWidget(row);
    if (!dividers) continue;
    auto* line = new QFrame;
    line->setFrameShape(QFrame::HLine);
    line->setStyleSheet(QStringLiteral("color:%1").arg(ZelmoColors::lightGray.name()));
    col->addWidget(line);
  }
  // The stretch at the end takes the spare height, so a few rows stay together at the top.
  col->addStretch(1);
  // The scroll area takes ownership of the content and, through it, of the rows.
  area->setWidget(content);
  area->viewport()->setAutoFillBackground(false);
  return area;
}

QWidget* OperationPanel::scene(Observable<bool>& execute) {
  // The execute flag is no optional attribute, so it sits in a plain frame without an include
  // switch. The button gets no words, which also leaves its subtitle empty.
  auto* button = new OperationStateButton(execute, QStringLiteral("assets/icons/execute.svg"));
  auto* frame = new Frame({new OperatableListItem(QStringLiteral("scene"), ZelmoColors::fontBlack, button)},
                          {.margin = QMargins(0, 5, 0, 5)});
  frame->setObjectName(QStringLiteral("row_exec"));
  return frame;
}

// The counterpart of scene() for an enable flag: the title is the caller's choice, and the button
// shows its state in words.
QWidget* OperationPanel::enableLine(Observable<bool>& enable, const QString& titleKey) {
  auto* button = new OperationStateButton(enable, QStringLiteral("assets/icons/circle.svg"), QStringLiteral("enable"),
                                          QStringLiteral("disable"));
  auto* frame =
      new Frame({new OperatableListItem(titleKey, ZelmoColors::fontBlack, button)}, {.margin = QMargins(0, 5, 0, 5)});
  frame->setObjectName(QStringLiteral("row_enable"));
  return frame;
}

}  // namespace zelmo
