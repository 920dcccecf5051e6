/*
 * Builds the sheet that edits one timed entry: a time picker above four sections whose controls
 * are bound to the values and include flags of `entry`. The constructor fills `entry` from the
 * pattern's map and notes the state it opened with, which `hasUnsavedChanges` compares against.
 * Controls write into `entry` and `time` as the user works, but the shared map changes only in
 * `save`, which then bumps the pattern's holder and closes the sheet. Nothing is sent to the
 * controller from here.
 */
#include "ZelmoPage/schedules/modify_action_page.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QResizeEvent>
#include <QScrollArea>
#include <QVBoxLayout>

#include "ZelmoLib/api/model_reads.h"
#include "ZelmoLib/connection/zelmo_controller.h"
#include "ZelmoPage/global_access.h"
#include "ZelmoLib/json_util.h"
#include "ZelmoPage/schedules/schedule_support.h"
#include "ZelmoWidget/equipment/value_slider.h"
#include "ZelmoWidget/kit/kit_accessible.h"
#include "ZelmoWidget/kit/buttons.h"
#include "ZelmoWidget/kit/date_fields.h"
#include "ZelmoWidget/kit/expand_switch_tile.h"
#include "ZelmoWidget/kit/list_rows.h"
#include "ZelmoWidget/kit/panels.h"
#include "ZelmoWidget/kit/selection_buttons.h"
#include "ZelmoWidget/kit/std_switch.h"
#include "ZelmoWidget/kit/tab_columns.h"
#include "ZelmoWidget/kit/tab_selection.h"
#include "ZelmoWidget/kit/zelmo_colors.h"
#include "ZelmoWidget/kit/text_input.h"
#include "ZelmoWidget/kit/zelmo_icons.h"
#include "ZelmoWidget/kit/zelmo_metrics.h"
#include "ZelmoWidget/kit/zelmo_style.h"
#include "ZelmoWidget/scenes/operation_panel.h"

namespace zelmo {

namespace bj = boost::json;

namespace {

const QString kCircle = QStringLiteral("assets/icons/circle.svg");

// False without a controller too, so the rows that depend on a feature are then left out.
bool available(const char* feature) {
  ZelmoController* c = rsys().current();
  return c && c->model().isAvailable(QString::fromLatin1(feature));
}

QWidget* tile(const QString& key, const QString& titleKey, ZelmoWidget* control, Observable<bool>& include) {
  auto* t = new ExpandSwitchTile(titleKey, control, include, QMargins(0, 5, 0, 5));
  t->setObjectName(QStringLiteral("row_") + key);
  return t;
}

// The key names the row and, without a title, is also the word shown. "notify" relies on that,
// while "enable" passes a title of its own and is still found as "row_enable".
QWidget* stateTile(const QString& key, Observable<bool>& include, Observable<bool>& value, const QString& icon,
                   const QString& titleKey = {}) {
  return tile(key, titleKey.isEmpty() ? key : titleKey,
              new OperationStateButton(value, icon, QStringLiteral("enable"), QStringLiteral("disable")), include);
}

// Option buttons of a key of the table; `words` names the options that are not shown by
// their own key.
QWidget* optionTile(TimedEntry& entry, const QString& key, Observable<QString>& value,
                    QHash<QString, QString> words = {}) {
  // The result is used unchecked, so `key` has to be one that the table of timed keys holds.
  const TimedKey* k = TimedKey::find(key);
  std::vector<IconMap::Entry> icons;
  if (const IconMap* map = ZelmoIcons::getIconMap(k->iconKind))
    for (const QString& option : k->options) {
      // An option without an icon gets no button, and without an icon map for the kind there are
      // no buttons at all.
      if (auto asset = map->value(option)) icons.emplace_back(option, *asset);
      // Words given by the caller win: for "fanstep" the option "H" is shown by the word "fH",
      // while an option not named there is shown by its own key.
      if (!words.contains(option)) words.insert(option, option);
    }
  return tile(key, key, new SelectionButtons(value, IconMap(std::move(icons)), value.value(), std::move(words)),
              entry.include(key));
}

}  // namespace

// Members are initialised in the order the class declares them, so `entry` reads `actions` and
// `timeKey` before `m_actions` and `m_openedAt` move them away. Declaring `entry` after those two
// would make it read emptied arguments.
ModifyActionDayPage::ModifyActionDayPage(RefreshHolder& patternRefresh, std::shared_ptr<bj::object> actions,
                                         QString timeKey, QWidget* parent)
    : SheetEditor(parent),
      time(timeKey.isEmpty() ? QStringLiteral("00:00") : timeKey),
      entry([&] {
        // With "08:00" the entry stored under that key is loaded. An empty time, no map or an
        // unknown key gives an empty object, from which a new entry starts.
        const bj::object* stored =
            actions && !timeKey.isEmpty() ? json::getObject(*actions, json::toStd(timeKey)) : nullptr;
        return stored ? *stored : bj::object{};
      }()),
      m_refresh(&patternRefresh),
      m_actions(std::move(actions)),
      m_openedAt(std::move(timeKey)),
      m_spRange(TimedKey::spRange(TimedKey::siteHasChiller(rsys().current()))) {
  setObjectName(QStringLiteral("ModifyActionDayPage"));
  // Known to screen readers by the heading of the sheet that holds it.
  setAccessibleName(rsys().getWord(QStringLiteral("add_act_of_the_day")));
  // The shown time is kept, not the key passed in: a new entry has the key "" but opens at
  // "00:00", and comparing with "" would report a change nobody made.
  m_openedTime = time.value();
  // Taken back out of `entry` rather than from the stored object, so both sides of the later
  // comparison have gone through the same conversion.
  m_openedEntry = entry.entry();
}

// `entry.entry()` may hold nothing when no entry can be built. Two such results are equal; one
// against a built entry counts as a change.
bool ModifyActionDayPage::hasUnsavedChanges() const {
  return time.value() != m_openedTime || entry.entry() != m_openedEntry;
}

bool ModifyActionDayPage::levelValid() const { return TimedEntry::levelOf(entry.values.av.value()).has_value(); }

// The level is checked only while its switch is on: "12a" with the switch off does not stop the
// save. Returning false leaves the sheet open with what was entered, and the map untouched.
bool ModifyActionDayPage::save() {
  if (m_level && entry.include(QStringLiteral("av")).value() && !levelValid()) {
    refuse(QStringLiteral("invalid_input"), QString(), m_level);
    return false;
  }
  const auto built = entry.entry();
  if (!built || !m_actions) return false;
  // Both times are passed on: an entry opened at 08:00 and moved to 09:30 gives "08:00" and
  // "09:30", a new one gives "" as the first.
  TimedEntry::put(*m_actions, m_openedAt, time.value(), *built);
  // The bump follows the change, so whoever redraws on it finds the new entry in the map.
  if (m_refresh) m_refresh->bump();
  // The keyboard goes on to the entry's tile in the pattern.
  closeTaken(QStringLiteral("actionTile_") + time.value());
  return true;
}

// Wraps the rows of one section in a scroll area of its own. Null rows are skipped, and the
// stretch at the end keeps the rest at the top. A title is remembered in `m_titles` so that
// `arrange` can show or hide it with the window's width.
QWidget* ModifyActionDayPage::column(const QString& titleKey, const QList<QWidget*>& rows, bool titled) {
  auto* content = new QWidget;
  auto* col = new QVBoxLayout(content);
  col->setContentsMargins(6, 4, 6, 4);
  col->setSpacing(0);
  if (titled) {
    auto* t = ZelmoStyle::text(rsys().getWord(titleKey), ZelmoStyle::title);
    t->setObjectName(QStringLiteral("sectionTitle"));
    m_titles.append(t);
    col->addWidget(t);
    col->addSpacing(4);
  }
  for (QWidget* row : rows)
    if (row) col->addWidget(row);
  col->addStretch(1);
  auto* scroll = schedules::verticalScroll(content);
  // A quarter of a narrow wide window may be less than a row of five option buttons.
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  scroll->setObjectName(QStringLiteral("section_") + titleKey);
  return scroll;
}

// The rows are given the flags and values of `entry` themselves, so there is nothing to collect
// from the controls when the sheet is saved.
QWidget* ModifyActionDayPage::general() {
  TimedEntry& e = entry;
  return column(
      QStringLiteral("general"),
      {OperationPanel::onOff(e.include("stat"), e.values.stat),
       OperationPanel::offTimer(e.include("off_timer"), e.values.offTimer),
       stateTile(QStringLiteral("notify"), e.include("notify"), e.notify, QStringLiteral("assets/icons/sensor.svg"))},
      true);
}

QWidget* ModifyActionDayPage::ac() {
  TimedEntry& e = entry;
  // The range was chosen in the constructor by whether the site has a chiller. It holds for "sp"
  // and for the stored mode set points alike, in steps of 0.5; of those, a key other than "csp" is
  // bound to the `hsp` value.
  const OperationPanel::Bounds spBounds{m_spRange.first, m_spRange.second, 0.5};
  QList<QWidget*> rows{OperationPanel::spWithin(e.include("sp"), e.values.sp, spBounds)};
  // Beside it, a cooling or heating set point the entry stores.
  for (const QString& key : e.values.storedModeSetPoints())
    rows << OperationPanel::spWithin(e.include(key), key == QLatin1String("csp") ? e.values.csp : e.values.hsp,
                                     spBounds, key);
  rows << QList<QWidget*>{
      optionTile(e, QStringLiteral("fanstep"), e.values.fanstep, {{QStringLiteral("H"), QStringLiteral("fH")}}),
      optionTile(e, QStringLiteral("mode"), e.values.mode), optionTile(e, QStringLiteral("apu_mode"), e.values.apuMode),
      tile(QStringLiteral("hum_sp"), QStringLiteral("hum_sp"),
           new ValueSlider(e.values.humSp, QStringLiteral("%"), 30, 80, {.stepSize = 1}), e.include("hum_sp"))};
  // Leaving these rows out does not touch `entry`: what it holds for the two keys stays there.
  if (available("setback")) {
    rows << OperationPanel::sbCsp(e.include("sb_csp"), e.values.sbCsp, e.values.sbCspOn)
         << OperationPanel::sbHsp(e.include("sb_hsp"), e.values.sbHsp, e.values.sbHspOn);
  }
  rows << stateTile(QStringLiteral("rop_proh"), e.include("rop_proh"), e.ropProh, kCircle)
       << stateTile(QStringLiteral("rsp_proh"), e.include("rsp_proh"), e.rspProh, kCircle)
       << stateTile(QStringLiteral("rmode_proh"), e.include("rmode_proh"), e.rmodeProh, kCircle)
       << stateTile(QStringLiteral("rfan_proh"), e.include("rfan_proh"), e.rfanProh, kCircle);
  return column(QStringLiteral("ac"), rows, true);
}

// This section takes no title from `column`, because its rows bring headings of their own: level,
// program and, where available, scene.
QWidget* ModifyActionDayPage::others() {
  TimedEntry& e = entry;
  QList<QWidget*> rows;
  rows << ZelmoStyle::text(rsys().getWord(QStringLiteral("level")), ZelmoStyle::title);
  {
    auto* box = new QWidget;
    auto* row = new QHBoxLayout(box);
    row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(ZelmoStyle::text(rsys().getWord(QStringLiteral("value")), ZelmoStyle::std), 1);
    // The field writes its raw text into `av`, so a text that is no number can stand there until
    // `save` looks at it.
    m_level = new ZelmoTextInput(e.values.av.value(), &e.values.av, {.length = 20, .width = 75, .number = true});
    m_level->setObjectName(QStringLiteral("level"));
    nameByLabel(m_level, rsys().getWord(QStringLiteral("value")));
    row->addWidget(m_level);
    // This row is put together by hand instead of by `tile`, so its switch has to set the include
    // flag itself; the flag's present value is its starting position.
    auto* sw = new StdSwitch([&e](bool on) { e.include(QStringLiteral("av")).set(on); }, e.include("av").value());
    sw->setObjectName(QStringLiteral("levelInclude"));
    sw->setAccessibleName(rsys().getWord(QStringLiteral("level")));
    row->addWidget(sw);
    auto* frame = new Frame({box}, {.margin = QMargins(0, 5, 0, 5), .padding = QMargins(10, 8, 10, 8)});
    frame->setObjectName(QStringLiteral("row_av"));
    rows << frame;
    // A text that is not a whole number cannot be saved: the field says so at once.
    QPointer<ZelmoTextInput> level = m_level;
    // The mark follows the text alone, whether or not the level is included, while `save` refuses
    // only an included one. An empty style sheet gives the field its normal colour back.
    bind(e.values.av, [level](const QString& text) {
      if (!level) return;
      const bool ok = TimedEntry::levelOf(text).has_value();
      level->editor()->setStyleSheet(ok ? QString() : QStringLiteral("color:%1").arg(ZelmoColors::alert.name()));
      level->setAccessibleDescription(ok ? QString() : rsys().getWord(QStringLiteral("invalid_input")));
    });
  }
  rows << ZelmoStyle::text(rsys().getWord(QStringLiteral("program")), ZelmoStyle::title);
  // The title is two translated words joined by a slash, not a key.
  rows << stateTile(
      QStringLiteral("enable"), e.include("enable"), e.enable, kCircle,
      rsys().getWord(QStringLiteral("interlock")) + QLatin1Char('/') + rsys().getWord(QStringLiteral("schedule")));
  // There is no include flag here: the one switch sets `exec` itself.
  if (available("scene")) {
    rows << ZelmoStyle::text(rsys().getWord(QStringLiteral("scene")), ZelmoStyle::title);
    auto* sw = new StdSwitch([&e](bool on) { e.exec.set(on); }, e.exec.value());
    sw->setObjectName(QStringLiteral("execute"));
    sw->setAccessibleName(rsys().getWord(QStringLiteral("execute")));
    auto* frame = new Frame({new OperatableListItem(QStringLiteral("execute"), ZelmoColors::fontBlack, sw)},
                            {.margin = QMargins(0, 5, 0, 5)});
    frame->setObjectName(QStringLiteral("row_exec"));
    rows << frame;
  }
  return column(QStringLiteral("others"), rows, false);
}

QWidget* ModifyActionDayPage::vent() {
  TimedEntry& e = entry;
  return column(
      QStringLiteral("vent"),
      {optionTile(e, QStringLiteral("vmode"), e.values.vmode,
                  {{QStringLiteral("A"), QStringLiteral("vA")},
                   {QStringLiteral("HX"), QStringLiteral("vHX")},
                   {QStringLiteral("S"), QStringLiteral("vS")}}),
       optionTile(e, QStringLiteral("vamount"), e.values.vamount, {{QStringLiteral("H"), QStringLiteral("fH")}})},
      true);
}

QWidget* ModifyActionDayPage::build() {
  ZelmoPage::build();
  auto* box = new QWidget;
  auto* col = new QVBoxLayout(box);
  col->setContentsMargins(10, 6, 10, 6);
  col->setSpacing(ZelmoMetrics::gapSmall);

  auto* header = new QWidget;
  auto* headRow = new QHBoxLayout(header);
  headRow->setContentsMargins(4, 0, 4, 0);
  headRow->addWidget(ZelmoStyle::text(rsys().getWord(QStringLiteral("time")), ZelmoStyle::title), 1);
  auto* picker = new TimeSelector(time, time.value(), 1);
  picker->setObjectName(QStringLiteral("time"));
  nameByLabel(picker, rsys().getWord(QStringLiteral("time")));  // "Time: 08:00"
  picker->setFixedWidth(120);
  headRow->addWidget(picker);
  col->addWidget(header);

  // Names and sections are matched by position, so both lists have to keep the same order.
  auto* sections = new TabColumns(
      {QStringLiteral("general"), QStringLiteral("ac"), QStringLiteral("others"), QStringLiteral("vent")}, &tabIndex,
      {general(), ac(), others(), vent()},
      {.wideFrom = ZelmoMetrics::wideFrom, .dividerColor = ZelmoColors::lightGray, .spacing = ZelmoMetrics::gapSmall});
  sections->tabs()->setObjectName(QStringLiteral("sectionTabs"));
  // `arrange` takes this pointer as the sign that the page is built and does nothing before it is
  // set.
  m_tabs = sections->tabs();
  col->addWidget(sections, 1);

  col->addWidget(schedules::divider());
  // The result of `save` is not needed here: when it is false the sheet simply stays open.
  auto* done = new ZelmoButton(QStringLiteral("done"), {.callback = [this] { save(); },
                                                        .color = ZelmoColors::active,
                                                        .height = ZelmoMetrics::largeButtonHeight,
                                                        .labelStyle = ZelmoStyle::buttonLabel});
  done->setObjectName(QStringLiteral("done"));
  col->addWidget(done, 0, Qt::AlignHCenter);
  m_done = done;
  // Resize events that came before this point were passed over, so the first layout has to be
  // asked for.
  arrange();
  return box;
}

void ModifyActionDayPage::resizeEvent(QResizeEvent* e) {
  ZelmoPage::resizeEvent(e);
  arrange();
}

// Titles go by the width of the window, the button by the width of the sheet: three quarters of
// it, but at least 120. A sheet 400 wide gives 300; one 140 wide would give 105 and gets 120.
void ModifyActionDayPage::arrange() {
  if (!m_tabs) return;
  const int windowWidth = window() ? window()->width() : width();
  for (const QPointer<QWidget>& t : m_titles)
    if (t) t->setVisible(ZelmoMetrics::isRoomy(windowWidth));
  if (m_done) m_done->setFixedWidth(qMax(120, int(width() * 0.75)));
}

}  // namespace zelmo
