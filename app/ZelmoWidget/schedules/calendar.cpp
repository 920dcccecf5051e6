/*
 * Shows one month of calendar rules and lets a tap or a key change them. `CalendarRules` keeps two
 * JSON rule sets, one by month and day, one by month, week and weekday, and works out from them a
 * table of marked days that painting and screen readers look up. A mouse release, a key or an
 * accessibility press ends in `Calendar::tapDay`, which changes the rules, writes them into the
 * caller's JSON object, moves the focus date and emits `rulesChanged`. The focus date decides
 * which month is shown, while the grid keeps a day of its own for the keyboard.
 */
#include "ZelmoWidget/schedules/calendar.h"

#include <QAccessibleWidget>
#include <QHBoxLayout>
#include <algorithm>
#include <QKeyEvent>
#include <QLabel>
#include <QLocale>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

#include "ZelmoLib/words/display_locale.h"
#include "ZelmoLib/json_util.h"
#include "ZelmoWidget/kit/bind.h"
#include "ZelmoWidget/kit/buttons.h"
#include "ZelmoWidget/kit/control_paint.h"
#include "ZelmoWidget/kit/date_fields.h"
#include "ZelmoWidget/kit/drag_scroll.h"
#include "ZelmoWidget/kit/item_view_accessible.h"
#include "ZelmoWidget/kit/zelmo_metrics.h"
#include "ZelmoWidget/kit/zelmo_style.h"

namespace zelmo {

namespace bj = boost::json;

namespace {

constexpr QColor kByDate{0xE5, 0x39, 0x35};     // red
constexpr QColor kByWeekday{0xFF, 0xB3, 0x00};  // amber
// The first day a rule can be tapped on; the last is in the 28th year after today's, so that
// every rule has a day to tap (the weekdays of 29 February repeat every 28 years).
QDate firstTappable() { return QDate(2010, 10, 16); }
constexpr int kYearsAhead = 28;
constexpr int kHeadingHeight = 24;
constexpr int kRowHeight = 40;
constexpr int kMaxGridWidth = 480;

// The rule map under `first`, else under `second`, when it is an object.
bj::object rulesOf(const bj::object& map, std::string_view first, std::string_view second) {
  // An object under `first` wins even when it is empty; `second` counts only where `first` is
  // missing or of another kind. The caller gets a copy.
  if (const auto* o = json::getObject(map, first)) return *o;
  if (const auto* o = json::getObject(map, second)) return *o;
  return {};
}

// The month number of a month key "1".."12", else 0.
int monthOf(std::string_view key) {
  // Only the plain spelling matches: "4" gives 4, while "04" and "13" give 0, and `mark` skips
  // such an entry.
  static const QHash<QString, int> months = [] {
    QHash<QString, int> m;
    for (int i = 1; i <= 12; ++i) m.insert(QString::number(i), i);
    return m;
  }();
  return months.value(json::toQ(key), 0);
}

// The days of `key`'s range in a month of `length` days; an unknown key covers none.
std::pair<int, int> weekRange(std::string_view key, int length) {
  // These ranges have to agree with `CalendarRules::weekKey`. Key "3" covers 7 * 3 - 6 = 15 to 21.
  // In a February of 28 days "last" gives 29 to 28, so a loop over it runs no times, just as with
  // {1, 0}.
  if (key == "last") return {29, length};
  if (key.size() == 1 && key[0] >= '1' && key[0] <= '4') {
    const int n = key[0] - '0';
    return {7 * n - 6, 7 * n};
  }
  return {1, 0};
}

// The range is tested before the cast to int, so a huge JSON number cannot be cut down to one that
// looks valid.
std::optional<int> numberIn(const bj::value& v, int low, int high) {
  const auto n = json::asInt(v);
  if (!n || *n < low || *n > high) return std::nullopt;
  return static_cast<int>(*n);
}

// Removes every entry equal to `number`; true when one was there.
bool removeNumber(bj::array& list, int number) {
  bool found = false;
  // Runs from the back, so that an erase shifts only entries already looked at.
  for (std::size_t i = list.size(); i-- > 0;)
    if (json::asInt(list[i]) == number) {
      list.erase(list.begin() + static_cast<std::ptrdiff_t>(i));
      found = true;
    }
  return found;
}

bool holdsNumber(const bj::array& list, int number) {
  for (const auto& v : list)
    if (json::asInt(v) == number) return true;
  return false;
}

// The list under `key`, made an empty one when missing or of another kind.
bj::array& listIn(bj::object& o, std::string_view key) {
  // The reference returned points into `o` and holds only until `o` gains or loses a key. A value
  // of another kind is replaced, not kept.
  auto* v = o.if_contains(key);
  if (!v || !v->is_array()) {
    o[key] = bj::array{};
    v = o.if_contains(key);
  }
  return v->as_array();
}

bj::object& objectIn(bj::object& o, std::string_view key) {
  auto* v = o.if_contains(key);
  if (!v || !v->is_object()) {
    o[key] = bj::object{};
    v = o.if_contains(key);
  }
  return v->as_object();
}

}  // namespace

// ---- rules ---------------------------------------------------------------------------------

CalendarRules::CalendarRules(const bj::object& calendarMap, QDate today)
    : m_date(rulesOf(calendarMap, "cdate", "date")),
      m_dow(rulesOf(calendarMap, "cdow", "dow")),
      m_first(firstTappable()),
      m_last(std::max(QDate(today.year() + kYearsAhead, 12, 31), firstTappable())) {
  // With `today` in 2024 the last day is 31 December 2052; `std::max` keeps it from falling before
  // the first day when `today` lies far back. `mark` needs both limits set.
  mark();
}

// Days 1 to 7 give "1"; day 28 gives 27 / 7 = 3 and so "4"; days 29 to 31 give index 4 and so
// "last".
const char* CalendarRules::weekKey(int day) {
  static const char* const keys[] = {"1", "2", "3", "4", "last"};
  return keys[std::clamp((day - 1) / 7, 0, 4)];
}

// Rebuilds the table from both rule sets over the tappable years. Date rules go first and weekday
// rules skip days already in the table, so a day under both counts as by date; swapping the loops
// would break this. An entry with an unknown month, a wrong kind or a number out of range marks
// nothing but stays in the rules.
void CalendarRules::mark() {
  m_marks.clear();
  const int firstYear = m_first.year();
  const int lastYear = m_last.year();
  for (const auto& [monthKey, days] : m_date) {
    const int month = monthOf(monthKey);
    const auto* list = days.if_array();
    if (!month || !list) continue;
    for (const auto& v : *list) {
      const auto day = numberIn(v, 1, 31);
      if (!day) continue;
      // A day the month lacks in a year (31 April, 29 February) marks nothing that year.
      for (int year = firstYear; year <= lastYear; ++year)
        if (const QDate d(year, month, *day); isTappable(d)) m_marks.insert(d, Mark::ByDate);
    }
  }
  for (const auto& [monthKey, weeks] : m_dow) {
    const int month = monthOf(monthKey);
    const auto* byWeek = weeks.if_object();
    if (!month || !byWeek) continue;
    for (const auto& [week, weekdays] : *byWeek) {
      const auto* list = weekdays.if_array();
      if (!list) continue;
      for (const auto& v : *list) {
        const auto weekday = numberIn(v, 0, 6);
        if (!weekday) continue;
        for (int year = firstYear; year <= lastYear; ++year) {
          // The month's length is taken for each year, because the "last" week of February has a
          // day only in leap years.
          const auto [from, to] = weekRange(week, QDate(year, month, 1).daysInMonth());
          for (int day = from; day <= to; ++day) {
            const QDate d(year, month, day);
            if (weekdayNumber(d) == *weekday && isTappable(d) && !m_marks.contains(d))
              m_marks.insert(d, Mark::ByWeekday);
          }
        }
      }
    }
  }
}

// Takes a day one step round the circle none, by date, by weekday, none, and returns the day to
// focus next. Rules carry no year, so a step also changes the marks of other years. A day outside
// the tappable range changes nothing and comes back as it is.
QDate CalendarRules::tap(QDate day) {
  if (!isTappable(day)) return day;
  const int d = day.day();
  const std::string monthKey = std::to_string(day.month());
  const char* week = weekKey(d);
  const int weekday = weekdayNumber(day);
  switch (markOf(day)) {
    case Mark::ByDate: {
      // By date becomes by weekday. Every entry of the day number goes, so that a list the
      // controller gave with a number twice does not keep the day marked by date.
      if (auto* days = json::getArrayMut(m_date, monthKey)) {
        removeNumber(*days, d);
        // `days` points into the entry erased here and must not be used afterwards. `stable_erase`
        // keeps the remaining months in their order.
        if (days->empty()) m_date.stable_erase(monthKey);
      }
      // Tuesday 15 October 2024 gives month "10", week "3" and weekday 2, so the third Tuesday of
      // October is marked in the other years too. The weekday may already be listed, hidden until
      // now under the date mark, hence the test before adding it.
      bj::array& weekdays = listIn(objectIn(m_dow, monthKey), week);
      if (!holdsNumber(weekdays, weekday)) weekdays.push_back(weekday);
      break;
    }
    case Mark::ByWeekday: {
      // By weekday becomes none; the month entry stays, even without week keys.
      if (auto* weeks = json::getObjectMut(m_dow, monthKey))
        if (auto* weekdays = json::getArrayMut(*weeks, week)) {
          // This ends the rule for the weekday in this week of the month, so its marks in the
          // other years go as well.
          removeNumber(*weekdays, weekday);
          if (weekdays->empty()) weeks->stable_erase(week);
        }
      break;
    }
    case Mark::None:
      // An unmarked tappable day cannot have its number in the list already, since `mark` would
      // have marked it, so no duplicate arises.
      listIn(m_date, monthKey).push_back(d);
      break;
  }
  // One changed rule can touch days in many years, so the whole table is worked out again.
  mark();
  // Day 14 gives 15 and day 15 gives 14, so the new focus stays in the tapped month.
  return day.addDays(d <= 14 ? 1 : -1);
}

// Writes "cdate" and "cdow" even where the rules were read from "date" or "dow". Those older
// entries stay untouched, and a later read prefers the new ones, even empty ones.
void CalendarRules::writeTo(bj::object& calendarMap) const {
  calendarMap["cdate"] = m_date;
  calendarMap["cdow"] = m_dow;
}

// ---- control -------------------------------------------------------------------------------

namespace {

// The calendar speaks the user's language: month titles, weekday headings and day names.
QString calendarLanguage() { return displayLocale().language.value_or(QStringLiteral("EN")); }
QLocale shownLocale() { return DateSelector::selectLocale(calendarLanguage()); }

// For four language codes the year stands before the month, both as numbers. Otherwise the month's
// name comes first, in the standalone form, which some languages spell differently from the form
// used inside a date.
QString monthTitle(QDate month) {
  const QString code = calendarLanguage();
  if (code == QLatin1String("JP") || code == QLatin1String("CH") || code == QLatin1String("TW") ||
      code == QLatin1String("HK"))
    return QStringLiteral("%1\u5E74%2\u6708").arg(month.year()).arg(month.month());
  return shownLocale().standaloneMonthName(month.month(), QLocale::LongFormat) + QLatin1Char(' ') +
         QString::number(month.year());
}

QWidget* legendRow(const QColor& color, const QString& wordKey) {
  auto* row = new QWidget;
  auto* layout = new QHBoxLayout(row);
  layout->setContentsMargins(ZelmoMetrics::panePadding);
  layout->setSpacing(ZelmoMetrics::rowSpacing);
  auto* dot = new QLabel;
  // A pixmap of 40 by 40 pixels at ratio 4 makes a dot of 10 by 10 units that stays sharp on dense
  // screens. The painter has a block of its own so that it ends before the label takes the pixmap.
  QPixmap pm(10 * 4, 10 * 4);
  pm.setDevicePixelRatio(4);
  pm.fill(Qt::transparent);
  {
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(color);
    p.drawEllipse(QRectF(0, 0, 10, 10));
  }
  dot->setPixmap(pm);
  dot->setFixedSize(10, 10);
  auto* label = ZelmoStyle::text(displayLocale().getWord(wordKey), ZelmoStyle::std);
  label->setObjectName(QStringLiteral("legend:") + wordKey);
  layout->addWidget(dot);
  layout->addWidget(label, 1);
  return row;
}

}  // namespace

// `m_map` points to the caller's object, which must outlive this widget because a tap writes into
// it. `m_rules` works on copies made here, so later changes to the map's rules from elsewhere are
// not seen and the next tap overwrites them.
Calendar::Calendar(bj::object& calendarMap, QWidget* parent, QDate today)
    : QWidget(parent), m_map(&calendarMap), m_rules(calendarMap, today), focusHolder(today) {
  setObjectName(QStringLiteral("calendar"));
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  // The month and its legend scroll together.
  auto* scroll = scrollArea();
  m_scroll = scroll;
  outer->addWidget(scroll);

  auto* content = new QWidget;
  content->setAutoFillBackground(false);
  auto* centre = new QHBoxLayout(content);
  centre->setContentsMargins(8, 4, 8, 8);
  // The month, its header and the legend stand in one centred column.
  auto* columnBox = new QWidget;
  columnBox->setMaximumWidth(kMaxGridWidth);
  columnBox->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
  auto* column = new QVBoxLayout(columnBox);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(ZelmoMetrics::gapSmall);
  centre->addStretch(1);
  // Stretch 100 against 1 on either side gives the column nearly the full width up to its limit;
  // beyond that the spare width goes to both sides and keeps it centred.
  centre->addWidget(columnBox, 100);
  centre->addStretch(1);

  auto* header = new QWidget;
  m_header = header;
  auto* headerRow = new QHBoxLayout(header);
  headerRow->setContentsMargins(0, 0, 0, 0);
  m_previous = new StdIconButton(
      QStringLiteral("assets/icons/chevron_left.svg"), [this] { showPreviousMonth(); }, 28, ZelmoColors::fontBlack);
  m_previous->setObjectName(QStringLiteral("previousMonth"));
  m_previous->setAccessibleName(displayLocale().getWord(QStringLiteral("previous_month")));
  m_next = new StdIconButton(
      QStringLiteral("assets/icons/chevron_right.svg"), [this] { showNextMonth(); }, 28, ZelmoColors::fontBlack);
  m_next->setObjectName(QStringLiteral("nextMonth"));
  m_next->setAccessibleName(displayLocale().getWord(QStringLiteral("next_month")));
  m_title = ZelmoStyle::text(QString(), ZelmoStyle::title, QColor(), Qt::AlignCenter);
  m_title->setObjectName(QStringLiteral("monthTitle"));
  headerRow->addWidget(m_previous);
  headerRow->addWidget(m_title, 1);
  headerRow->addWidget(m_next);

  m_grid = new CalendarMonthGrid(this);
  column->addWidget(header);
  column->addWidget(m_grid);
  column->addWidget(legendRow(kByDate, QStringLiteral("specified_by_date")));
  column->addWidget(legendRow(kByWeekday, QStringLiteral("specified_by_day_of_week")));
  column->addStretch(1);
  scroll->setWidget(content);

  // Bound last, because `shown` uses the title, the arrows and the grid.
  bind(focusHolder, this, [this](const QDate& focus) { shown(focus); });
}

QDate Calendar::shownMonth() const {
  const QDate f = focusHolder.value();
  return QDate(f.year(), f.month(), 1);
}

// Brings the header and the grid in line with the focus date. `updateGeometry` is needed since
// months take four to six rows, which changes the grid's height.
void Calendar::shown(QDate focus) {
  const QDate month(focus.year(), focus.month(), 1);
  m_title->setText(monthTitle(month));
  // In October 2010 the 1st is not after the first tappable day, the 16th, so the left arrow goes
  // off; in November it is on. The right arrow goes off once the next month's 1st lies past the
  // last day.
  m_previous->setEnabled(month > m_rules.firstDay());
  m_next->setEnabled(month.addMonths(1) <= m_rules.lastDay());
  m_grid->setAccessibleName(m_title->text());
  m_grid->updateGeometry();
  m_grid->update();
}

void Calendar::showPreviousMonth() {
  const QDate month = shownMonth().addMonths(-1);
  // Adding the month back gives the shown month, so this is the test that also enables the arrow.
  // It is repeated here because a swipe does not pass through the arrow. The focus lands on the
  // 1st.
  if (month.addMonths(1) > m_rules.firstDay()) focusHolder.set(month);
}

void Calendar::showDay(QDate day) {
  const QDate first = m_rules.firstDay();
  // The lower limit is the 1st of the first month, not the first tappable day, so that the
  // keyboard can also stand on that month's greyed days.
  if (day.isValid() && day >= QDate(first.year(), first.month(), 1) && day <= m_rules.lastDay()) focusHolder.set(day);
}

void Calendar::showNextMonth() {
  const QDate month = shownMonth().addMonths(1);
  if (month <= m_rules.lastDay()) focusHolder.set(month);
}

void Calendar::tapDay(QDate day) {
  if (!m_rules.isTappable(day)) return;
  const QDate focus = m_rules.tap(day);
  // The map is written before the focus moves and the signal goes out, so whoever reacts to either
  // finds the new rules in it.
  m_rules.writeTo(*m_map);
  focusHolder.set(focus);
  // The same focus twice in a row still repaints the new marks.
  m_grid->update();
  Q_EMIT rulesChanged();
}

QRect Calendar::cellRect(QDate day) const { return m_grid->cellRect(day); }

void Calendar::revealKeyDay() {
  QWidget* content = m_scroll->widget();
  const QRect cell = m_grid->cellRect(m_grid->keyDay());
  if (!content || cell.isEmpty()) return;
  constexpr int kMargin = 8;
  const int top = m_header->mapTo(content, QPoint(0, 0)).y();
  // Positions are in the scrolled content's coordinates and so do not depend on the present scroll
  // value. Example: header at 4, cell from 200 to 239, view 200 high. 247 - 4 does not fit, so
  // `highest` is 192, and a bar at 0 moves to 247 - 200 + 1 = 48, which just shows the margin
  // below the cell.
  const int cellTop = m_grid->mapTo(content, cell.topLeft()).y() - kMargin;
  const int cellBottom = m_grid->mapTo(content, cell.bottomLeft()).y() + kMargin;
  const int view = m_scroll->viewport()->height();
  QScrollBar* bar = m_scroll->verticalScrollBar();
  // The title and the day together when the view holds both, else the day alone.
  const int highest = cellBottom - top < view ? top : cellTop;
  // A view lower than a day shows the day's top.
  bar->setValue(std::min(std::max(bar->value(), cellBottom - view + 1), highest));
}

// ---- month grid ----------------------------------------------------------------------------

namespace {

// One day of the shown month as screen readers see it: a cell named by its date and mark,
// checked while marked, greyed (disabled) where no rule can be set, pressed as by a tap.
class DayAccessible : public PaintedItemAccessible<CalendarMonthGrid> {
 public:
  // `index` is the day of the month less one, not a date. The same object stands for another date
  // once the month changes, and index 30 becomes invalid in a month of 30 days.
  DayAccessible(CalendarMonthGrid* grid, int index) : PaintedItemAccessible(grid, index) {}

  bool isValid() const override { return m_owner && day().isValid(); }
  QAccessibleInterface* parent() const override {
    return m_owner ? QAccessible::queryAccessibleInterface(m_owner) : nullptr;
  }
  QString text(QAccessible::Text t) const override {
    return t == QAccessible::Name && isValid() ? m_owner->dayText(day()) : QString();
  }
  QRect rect() const override {
    if (!isValid()) return {};
    const QRect r = m_owner->cellRect(day());
    return QRect(m_owner->mapToGlobal(r.topLeft()), r.size());
  }
  QAccessible::Role role() const override { return QAccessible::Cell; }
  QAccessible::State state() const override {
    QAccessible::State s;
    if (!isValid()) {
      s.invalid = true;
      return s;
    }
    const CalendarRules& rules = m_owner->calendar()->rules();
    s.focusable = true;
    s.focused = m_owner->hasFocus() && m_owner->keyDay() == day();
    s.checkable = true;
    s.checked = rules.markOf(day()) != CalendarRules::Mark::None;
    s.disabled = !m_owner->isEnabled() || !rules.isTappable(day());
    if (!m_owner->isVisible()) s.invisible = true;
    return s;
  }
  QStringList actionNames() const override {
    if (!isValid()) return {};
    // A greyed day still takes the focus, so that a screen reader can move across it; only the
    // press is withheld.
    if (state().disabled) return {setFocusAction()};
    return {pressAction(), setFocusAction()};
  }
  void doAction(const QString& name) override {
    if (!isValid()) return;
    if (name == pressAction() && !state().disabled) {
      m_owner->calendar()->tapDay(day());
    } else if (name == setFocusAction()) {
      // The focus comes first, because the announcement made by `moveKeyDay` is dropped while the
      // grid lacks it.
      m_owner->setFocus(Qt::OtherFocusReason);
      m_owner->moveKeyDay(day());
    }
  }
  QStringList keyBindingsForAction(const QString& name) const override {
    return name == pressAction() ? QStringList{QStringLiteral("Space")} : QStringList{};
  }

 private:
  QDate day() const {
    if (!m_owner) return {};
    const QDate first = m_owner->calendar()->shownMonth();
    return m_row >= 0 && m_row < first.daysInMonth() ? first.addDays(m_row) : QDate();
  }
};

// The month as a table of its days, in order; the keyboard's day is its focused child.
class MonthGridAccessible : public QAccessibleWidget {
 public:
  explicit MonthGridAccessible(CalendarMonthGrid* grid) : QAccessibleWidget(grid, QAccessible::Table) {}

  int childCount() const override { return grid()->calendar()->shownMonth().daysInMonth(); }
  QAccessibleInterface* child(int index) const override {
    if (index < 0 || index >= childCount()) return nullptr;
    return m_days.get(index, [&] { return new DayAccessible(grid(), index); });
  }
  int indexOfChild(const QAccessibleInterface* child) const override { return m_days.indexOf(child); }
  QAccessibleInterface* childAt(int x, int y) const override {
    const QDate d = grid()->dayAt(grid()->mapFromGlobal(QPoint(x, y)));
    // A point on the headings or on a cell without a day gives no child.
    return d.isValid() ? child(d.day() - 1) : nullptr;
  }
  QAccessibleInterface* focusChild() const override {
    return grid()->hasFocus() ? child(grid()->keyDay().day() - 1) : nullptr;
  }

 private:
  CalendarMonthGrid* grid() const { return static_cast<CalendarMonthGrid*>(widget()); }
  mutable KeptInterfaces m_days;
};

QAccessibleInterface* monthGridFactory(const QString&, QObject* object) {
  // Null for an object of another class lets Qt go on to its other factories.
  if (auto* grid = qobject_cast<CalendarMonthGrid*>(object)) return new MonthGridAccessible(grid);
  return nullptr;
}

}  // namespace

CalendarMonthGrid::CalendarMonthGrid(Calendar* calendar) : QWidget(calendar), m_calendar(calendar) {
  // The local static installs the factory with the first grid made and not again for later ones.
  static const bool installed = [] {
    QAccessible::installFactory(monthGridFactory);
    return true;
  }();
  Q_UNUSED(installed);
  setObjectName(QStringLiteral("monthGrid"));
  setFocusPolicy(Qt::StrongFocus);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  setAttribute(Qt::WA_OpaquePaintEvent, false);
}

// The grid's own day counts only while its month is shown. After an arrow or a swipe has changed
// the month, the calendar's focus date, then the 1st, takes its place.
QDate CalendarMonthGrid::keyDay() const {
  const QDate first = m_calendar->shownMonth();
  if (m_keyDay.isValid() && m_keyDay.year() == first.year() && m_keyDay.month() == first.month()) return m_keyDay;
  return m_calendar->focusedDay();
}

QString CalendarMonthGrid::dayText(QDate day) const {
  QString mark;
  switch (m_calendar->rules().markOf(day)) {
    case CalendarRules::Mark::ByDate:
      mark = QStringLiteral("specified_by_date");
      break;
    case CalendarRules::Mark::ByWeekday:
      mark = QStringLiteral("specified_by_day_of_week");
      break;
    case CalendarRules::Mark::None:
      mark = QStringLiteral("not_specified");
      break;
  }
  return shownLocale().toString(day, QLocale::LongFormat) + QStringLiteral(", ") + displayLocale().getWord(mark);
}

// The limits are those of `showDay`, so a day clamped here is not refused there. If the last day
// is 31 December 2052, Down on the 28th asks for 4 January and lands on the 31st. The month has to
// change before the reveal and the announcement, as both work on the shown month.
void CalendarMonthGrid::moveKeyDay(QDate day) {
  const QDate first = m_calendar->rules().firstDay();
  const QDate last = m_calendar->rules().lastDay();
  day = std::clamp(day, QDate(first.year(), first.month(), 1), last);
  m_keyDay = day;
  if (m_calendar->shownMonth() != QDate(day.year(), day.month(), 1)) m_calendar->showDay(day);
  update();
  m_calendar->revealKeyDay();
  announceKeyDay();
}

void CalendarMonthGrid::announceKeyDay() {
  if (!hasFocus() || !QAccessible::isActive()) return;
  QAccessibleEvent focus(this, QAccessible::Focus);
  // The child index is the day less one, as in `MonthGridAccessible::child`.
  focus.setChild(keyDay().day() - 1);
  QAccessible::updateAccessibility(&focus);
}

void CalendarMonthGrid::keyPressEvent(QKeyEvent* e) {
  const QDate day = keyDay();
  // A key brings the ring back after a mouse click has hidden it.
  m_ringShown = true;
  switch (e->key()) {
    case Qt::Key_Left:
      moveKeyDay(day.addDays(-1));
      break;
    case Qt::Key_Right:
      moveKeyDay(day.addDays(1));
      break;
    case Qt::Key_Up:
      moveKeyDay(day.addDays(-7));
      break;
    case Qt::Key_Down:
      moveKeyDay(day.addDays(7));
      break;
    case Qt::Key_PageUp:
      // `addMonths` shortens the day where it must: 31 March goes to 28 or 29 February, and paging
      // forward again gives 28 or 29 March.
      moveKeyDay(day.addMonths(-1));
      break;
    case Qt::Key_PageDown:
      moveKeyDay(day.addMonths(1));
      break;
    case Qt::Key_Home:
      moveKeyDay(QDate(day.year(), day.month(), 1));
      break;
    case Qt::Key_End:
      moveKeyDay(QDate(day.year(), day.month(), day.daysInMonth()));
      break;
    case Qt::Key_Space:
    case Qt::Key_Return:
    case Qt::Key_Enter: {
      // Holds the keyboard on this day, because `tapDay` moves the focus date to a neighbour.
      // Without it a second Space could change the next day's mark instead of taking this day a
      // step further.
      m_keyDay = day;
      m_calendar->tapDay(day);
      if (QAccessible::isActive()) {
        // The day's mark is part of its name.
        QAccessibleEvent named(this, QAccessible::NameChanged);
        named.setChild(day.day() - 1);
        QAccessible::updateAccessibility(&named);
      }
      break;
    }
    default:
      // Keys not used here are left to the base class, so that parent widgets can still act on
      // them.
      QWidget::keyPressEvent(e);
      return;
  }
  e->accept();
}

void CalendarMonthGrid::focusInEvent(QFocusEvent* e) {
  QWidget::focusInEvent(e);
  // A tap marks a day and shows no ring; the keyboard's arrival does.
  m_ringShown = e->reason() != Qt::MouseFocusReason;
  update();
  // After the scroll area has shown the grid on its own: it centres a child taller than its
  // view, which puts the month title above the view, under the sheet's title row.
  if (e->reason() != Qt::MouseFocusReason)
    QTimer::singleShot(0, this, [this] {
      // The focus may have moved on before the timer fires, so it is tested again.
      if (hasFocus()) m_calendar->revealKeyDay();
    });
  announceKeyDay();
}

void CalendarMonthGrid::focusOutEvent(QFocusEvent* e) {
  QWidget::focusOutEvent(e);
  // The ring is drawn only while the grid has the focus, so losing it needs a repaint.
  update();
}

int CalendarMonthGrid::rows() const {
  const QDate first = m_calendar->shownMonth();
  const int lead = CalendarRules::weekdayNumber(first);
  // Adding 6 rounds the division up. October 2024 starts on a Tuesday: (2 + 31 + 6) / 7 = 5 rows.
  return (lead + first.daysInMonth() + 6) / 7;
}

int CalendarMonthGrid::cellWidth() const { return std::min(width(), kMaxGridWidth) / 7; }

// Centres the seven columns. At width 500 a cell is 480 / 7 = 68 wide, the columns take 476, and
// 12 pixels stay free on the left.
int CalendarMonthGrid::left() const { return (width() - 7 * cellWidth()) / 2; }

QSize CalendarMonthGrid::sizeHint() const { return {kMaxGridWidth, kHeadingHeight + rows() * kRowHeight}; }

QSize CalendarMonthGrid::minimumSizeHint() const { return {7 * 32, kHeadingHeight + rows() * kRowHeight}; }

QRect CalendarMonthGrid::cellRect(QDate day) const {
  const QDate first = m_calendar->shownMonth();
  if (!day.isValid() || day.year() != first.year() || day.month() != first.month()) return {};
  // Counts cells from the first row's Sunday. 15 October 2024 gives 2 + 15 - 1 = 16, so column 2
  // and row 2, with its top at 24 + 2 * 40 = 104.
  const int index = CalendarRules::weekdayNumber(first) + day.day() - 1;
  return QRect(left() + (index % 7) * cellWidth(), kHeadingHeight + (index / 7) * kRowHeight, cellWidth(), kRowHeight);
}

QDate CalendarMonthGrid::dayAt(QPoint pos) const {
  const int w = cellWidth();
  // The width test prevents a division by zero in a very narrow grid. The test against `left()` is
  // needed because integer division rounds towards zero and would put a point just left of the
  // grid into column 0.
  if (w <= 0 || pos.y() < kHeadingHeight || pos.x() < left() || pos.x() >= left() + 7 * w) return {};
  const QDate first = m_calendar->shownMonth();
  const int index = ((pos.y() - kHeadingHeight) / kRowHeight) * 7 + (pos.x() - left()) / w;
  // The reverse of `cellRect`: index 16 in October 2024 gives 16 - 2 + 1 = 15.
  const int day = index - CalendarRules::weekdayNumber(first) + 1;
  if (day < 1 || day > first.daysInMonth()) return {};  // a neighbouring month's cell
  return QDate(first.year(), first.month(), day);
}

void CalendarMonthGrid::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const int w = cellWidth();
  const QLocale locale = shownLocale();
  p.setFont(ZelmoStyle::titleS.font());
  p.setPen(ZelmoColors::fontGray);
  // Sunday first: Qt counts Monday 1 .. Sunday 7.
  for (int i = 0; i < 7; ++i)
    p.drawText(QRect(left() + i * w, 0, w, kHeadingHeight), Qt::AlignCenter,
               locale.dayName(i == 0 ? 7 : i, QLocale::ShortFormat));

  const QDate first = m_calendar->shownMonth();
  const CalendarRules& rules = m_calendar->rules();
  p.setFont(ZelmoStyle::std.font());
  for (int day = 1; day <= first.daysInMonth(); ++day) {
    const QDate d(first.year(), first.month(), day);
    const QRect cell = cellRect(d);
    const CalendarRules::Mark mark = rules.markOf(d);
    QColor text = rules.isTappable(d) ? ZelmoColors::fontBlack : ZelmoColors::inactive;
    if (mark != CalendarRules::Mark::None) {
      // In a cell 68 wide and 40 high the circle is 40 - 8 = 32 across, so marks in neighbouring
      // cells do not touch.
      const int side = std::min(cell.width(), cell.height()) - 8;
      const QRectF circle(cell.center().x() - side / 2.0 + 0.5, cell.center().y() - side / 2.0 + 0.5, side, side);
      p.setPen(Qt::NoPen);
      p.setBrush(mark == CalendarRules::Mark::ByWeekday ? kByWeekday : kByDate);
      p.drawEllipse(circle);
      text = ZelmoColors::white;
    }
    p.setPen(text);
    p.drawText(cell, Qt::AlignCenter, QString::number(day));
  }
  if (hasFocus() && m_ringShown) ControlPaint::focusRing(p, QRectF(cellRect(keyDay())).adjusted(2, 2, -2, -2), 6);
}

void CalendarMonthGrid::mousePressEvent(QMouseEvent* e) {
  // A press changes no rule yet; the release decides between a tap and a swipe. `m_pressed` is
  // null when the press hits no day, and a swipe can still start there.
  m_pressAt = e->position().toPoint();
  m_pressed = dayAt(m_pressAt);
  e->accept();
}

void CalendarMonthGrid::mouseReleaseEvent(QMouseEvent* e) {
  const QPoint at = e->position().toPoint();
  const QPoint moved = at - m_pressAt;
  // Taken and cleared in one step, so that one press leads to one tap at most.
  const QDate pressed = std::exchange(m_pressed, QDate());
  // The swipe test comes before the tap test, since a cell can be wider than 40 pixels: a drag of
  // 50 inside one cell turns the month and marks nothing. A mainly vertical drag is no swipe.
  if (std::abs(moved.x()) > 40 && std::abs(moved.x()) > std::abs(moved.y())) {
    // A swipe to the left shows the next month.
    if (moved.x() < 0)
      m_calendar->showNextMonth();
    else
      m_calendar->showPreviousMonth();
    return;
  }
  // Sliding onto another day before letting go cancels the tap.
  if (pressed.isValid() && dayAt(at) == pressed) {
    // Keeps the keyboard on the tapped day, although `tapDay` moves the focus date beside it.
    m_keyDay = pressed;
    m_calendar->tapDay(pressed);
  }
}

}  // namespace zelmo
