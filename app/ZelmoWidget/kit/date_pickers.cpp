/*
 * Shows a modal calendar and returns the chosen day, or nothing. showDatePicker puts a
 * DatePickerPanel on the navigator and waits; the panel's buttons, or a day activated in the
 * calendar, pop it with or without a date, which ends the wait. The panel restyles a
 * QCalendarWidget whose inner parts it finds by Qt's object names. For screen readers, a factory
 * gives the day grid an interface of its own, whose cells work out their dates from the month on
 * show.
 */
#include "ZelmoWidget/kit/date_pickers.h"

#include <QAbstractItemView>
#include <QAccessibleWidget>
#include <QCalendarWidget>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QTextCharFormat>
#include <QToolButton>
#include <QVBoxLayout>

#include "ZelmoWidget/kit/control_paint.h"
#include "ZelmoLib/words/display_locale.h"
#include "ZelmoLib/logging.h"
#include "ZelmoWidget/kit/buttons.h"
#include "ZelmoWidget/kit/item_view_accessible.h"
#include "ZelmoWidget/kit/navigator.h"
#include "ZelmoWidget/kit/zelmo_icons.h"
#include "ZelmoWidget/kit/zelmo_metrics.h"
#include "ZelmoWidget/kit/zelmo_style.h"

namespace zelmo {

namespace {

// HexRgb leaves out the alpha, so the style sheet gets opaque colours: the focus colour becomes
// "#0a3d91".
QString colorName(const QColor& c) { return c.name(QColor::HexRgb); }

// The calendar in the kit's colours: a quiet navigation bar, the marked day in the accent
// colour (in the focus colour while the days have the keyboard focus), days outside the
// range greyed.
QString calendarSheet(bool focused);

// The day grid's focus shows on the marked day: the sheet of the calendar follows it.
class GridFocus : public QObject {
 public:
  // The calendar is also the parent, so the filter lives as long as the pointer it holds.
  explicit GridFocus(QCalendarWidget* calendar) : QObject(calendar), m_calendar(calendar) {}

 protected:
  bool eventFilter(QObject* watched, QEvent* e) override {
    if (e->type() == QEvent::FocusIn || e->type() == QEvent::FocusOut)
      m_calendar->setStyleSheet(calendarSheet(e->type() == QEvent::FocusIn));
    // The event is only watched, not taken: the grid must still get it to handle its focus.
    return QObject::eventFilter(watched, e);
  }

 private:
  QCalendarWidget* m_calendar;
};

// Only %4, the colour of the marked day, depends on `focused`. `outline: 0` removes the usual
// focus frame, so that colour alone shows where the keyboard is.
QString calendarSheet(bool focused) {
  return QStringLiteral(
             "QCalendarWidget QWidget#qt_calendar_navigationbar { background: %1; }"
             "QCalendarWidget QToolButton { color: %2; font-size: 15px; font-weight: 600; background: transparent;"
             "  border: none; padding: 4px 8px; border-radius: 5px; }"
             "QCalendarWidget QToolButton:hover { background: %3; }"
             "QCalendarWidget QToolButton::menu-indicator { image: none; }"
             "QCalendarWidget QSpinBox { background: %3; border: none; border-radius: 5px; padding: 2px 4px;"
             "  font-size: 15px; }"
             "QCalendarWidget QAbstractItemView { background: %1; color: %2; font-size: 14px; outline: 0;"
             "  selection-background-color: %4; selection-color: %5; }"
             "QCalendarWidget QAbstractItemView:disabled { color: %6; }")
      .arg(colorName(ZelmoColors::background), colorName(ZelmoColors::fontBlack), colorName(ZelmoColors::inputArea),
           colorName(focused ? ControlPaint::kFocusColor : ZelmoColors::active), colorName(ZelmoColors::white),
           colorName(ZelmoColors::inactive));
}

// The day grid as screen readers see it: a table of its days, each named by its date, the
// chosen one selected, the keyboard's one focused, and the days outside the range, which the
// grid greys and will not take, disabled (Qt's own cells say every day is enabled).
QCalendarWidget* calendarOf(const QWidget* grid) {
  // In QCalendarWidget the grid is a direct child of the calendar. Null, for no grid or another
  // parent, is what isValid() and the factory test for.
  return grid ? qobject_cast<QCalendarWidget*>(grid->parentWidget()) : nullptr;
}

// The model's first row holds the weekday headings; the days follow, 7 to a row, the first
// row starting at least one day before the 1st (as the grid lays them out).
QDate dateOfCell(const QCalendarWidget* calendar, int row, int column) {
  const QDate first(calendar->yearShown(), calendar->monthShown(), 1);
  // Counts the days shown before the 1st. March 2026 begins on a Sunday: with weeks from Monday,
  // lead is (7 - 1 + 7) % 7 = 6 and row 1 starts on 23 February. With weeks from Sunday it is 0,
  // raised to 7, so row 1 holds 22 to 28 February and the 1st opens row 2.
  int lead = (first.dayOfWeek() - int(calendar->firstDayOfWeek()) + 7) % 7;
  if (lead < 1) lead += 7;
  return first.addDays((row - 1) * 7 + column - lead);
}

class DayCellAccessible : public PaintedItemAccessible<QAbstractItemView> {
 public:
  DayCellAccessible(QAbstractItemView* grid, int cell) : PaintedItemAccessible(grid, cell) {}

  // The other methods ask this before they use index() or date(), both of which go through m_owner
  // without a check of their own.
  bool isValid() const override { return m_owner && calendarOf(m_owner) && index().isValid(); }
  QAccessibleInterface* parent() const override {
    return m_owner ? QAccessible::queryAccessibleInterface(m_owner) : nullptr;
  }
  QString text(QAccessible::Text t) const override {
    if (t != QAccessible::Name || !isValid()) return {};
    return calendarOf(m_owner)->locale().toString(date(), QLocale::LongFormat);
  }
  QRect rect() const override {
    if (!isValid()) return {};
    const QRect r = m_owner->visualRect(index());
    // visualRect answers in the viewport's coordinates, while accessibility wants screen ones;
    // childAt below makes the opposite conversion.
    return QRect(m_owner->viewport()->mapToGlobal(r.topLeft()), r.size());
  }
  QAccessible::Role role() const override { return QAccessible::Cell; }
  QAccessible::State state() const override {
    QAccessible::State s;
    if (!isValid()) {
      s.invalid = true;
      return s;
    }
    const bool enabled = m_owner->isEnabled() && (index().flags() & Qt::ItemIsEnabled);
    s.disabled = !enabled;
    s.focusable = s.selectable = enabled;
    // The comparison is by date, not by cell, so the mark stays right when another month is shown.
    // The calendar's keys move the selected day itself, which is why the focused cell is the
    // selected one.
    s.selected = calendarOf(m_owner)->selectedDate() == date();
    s.focused = m_owner->hasFocus() && s.selected;
    if (!m_owner->isVisible()) s.invisible = true;
    return s;
  }
  QStringList actionNames() const override {
    return isValid() && !state().disabled ? QStringList{pressAction()} : QStringList{};
  }
  void doAction(const QString& name) override {
    // This only marks the day. The panel stays open until the choice is confirmed, as after a
    // single click.
    if (name == pressAction() && isValid() && !state().disabled) calendarOf(m_owner)->setSelectedDate(date());
  }

 private:
  // m_row is the running number of the cell, counted from 0 after the heading row: cell 9 is row
  // 2, column 2. No date is stored, so the same cell object names a new day once the month
  // changes.
  QModelIndex index() const { return m_owner->model()->index(1 + m_row / 7, m_row % 7); }
  QDate date() const { return dateOfCell(calendarOf(m_owner), 1 + m_row / 7, m_row % 7); }
};

class DayGridAccessible : public QAccessibleWidget {
 public:
  explicit DayGridAccessible(QAbstractItemView* grid) : QAccessibleWidget(grid, QAccessible::Table) {}
  int childCount() const override {
    const QAbstractItemModel* m = view()->model();
    // The cell numbers rest on 7 columns and one heading row; a model of any other width reports
    // no cells. Seven rows give (7 - 1) * 7 = 42.
    return m && m->columnCount() == 7 ? (m->rowCount() - 1) * 7 : 0;
  }
  QAccessibleInterface* child(int index) const override {
    if (index < 0 || index >= childCount()) return nullptr;
    return m_cells.get(index, [&] { return new DayCellAccessible(view(), index); });
  }
  int indexOfChild(const QAccessibleInterface* child) const override { return m_cells.indexOf(child); }
  QAccessibleInterface* childAt(int x, int y) const override {
    const QModelIndex i = view()->indexAt(view()->viewport()->mapFromGlobal(QPoint(x, y)));
    // The inverse of the cell's index(): row 2, column 3 is cell 10. Row 0, the weekday headings,
    // has no cell.
    return i.isValid() && i.row() > 0 ? child((i.row() - 1) * 7 + i.column()) : nullptr;
  }
  QAccessibleInterface* focusChild() const override {
    // Without the focus no cell can match, so the walk through the cells is spared.
    if (!view()->hasFocus()) return nullptr;
    for (int i = 0; i < childCount(); ++i)
      if (QAccessibleInterface* c = child(i); c && c->state().focused) return c;
    return nullptr;
  }

 private:
  // The cast holds because the constructor accepts nothing but an item view.
  QAbstractItemView* view() const { return static_cast<QAbstractItemView*>(widget()); }
  mutable KeptInterfaces m_cells;
};

QAccessibleInterface* dayGridFactory(const QString&, QObject* object) {
  auto* view = qobject_cast<QAbstractItemView*>(object);
  // Qt offers the factory objects of many kinds. Null makes it go on to its other factories, so
  // only a calendar's day grid is taken over.
  if (!view || view->objectName() != QLatin1String("qt_calendar_calendarview") || !calendarOf(view)) return nullptr;
  return new DayGridAccessible(view);
}

class PanelSurface : public QWidget {
 public:
  using QWidget::QWidget;

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()), 8, 8);
    p.fillPath(path, ZelmoColors::background);
  }
};

}  // namespace

DatePickerPanel::DatePickerPanel(const DatePickerOptions& o, QWidget* parent) : QWidget(parent) {
  // A static local runs its initializer once, so further panels do not install the factory again.
  static const bool installed = [] {
    QAccessible::installFactory(dayGridFactory);
    return true;
  }();
  Q_UNUSED(installed);
  setObjectName(QStringLiteral("datePicker"));
  auto* surface = new PanelSurface(this);
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  outer->addWidget(surface);

  m_calendar = new QCalendarWidget(surface);
  m_calendar->setLocale(o.locale);
  m_calendar->setFirstDayOfWeek(o.locale.firstDayOfWeek());
  // Week numbers would add a column to the model, and hiding the day names would take away its
  // first row; dateOfCell and the accessible cells count on 7 columns below one heading row.
  m_calendar->setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
  m_calendar->setHorizontalHeaderFormat(QCalendarWidget::ShortDayNames);
  m_calendar->setGridVisible(false);
  m_calendar->setStyleSheet(calendarSheet(false));
  QTextCharFormat plain;
  plain.setForeground(ZelmoColors::fontBlack);
  // Replaces Qt's default look, which draws the weekend days in red.
  for (int d = Qt::Monday; d <= Qt::Sunday; ++d) m_calendar->setWeekdayTextFormat(Qt::DayOfWeek(d), plain);
  QTextCharFormat header;
  header.setForeground(ZelmoColors::fontGray);
  m_calendar->setHeaderTextFormat(header);
  if (o.first.isValid() && o.last.isValid() && o.first <= o.last) {
    m_calendar->setDateRange(o.first, o.last);
    // The weekday format above would draw every day alike: the days outside the range,
    // which cannot be picked, are greyed on the grids of the first and the last month.
    QTextCharFormat outside;
    outside.setForeground(ZelmoColors::inactive);
    // The grid shows six weeks, 42 days, so this many days on either side cover whatever the end
    // months can show. For a first day of 7 March 2026 the grey reaches back to 24 January.
    for (int i = 1; i <= 42; ++i) {
      m_calendar->setDateTextFormat(o.first.addDays(-i), outside);
      m_calendar->setDateTextFormat(o.last.addDays(i), outside);
    }
  }
  // A shown date outside the range opens at the nearest end of it.
  QDate initial = o.initial.isValid() ? o.initial : QDate::currentDate();
  // With a last day of 7 March, a shown date of 10 March opens on the 7th, and OK then returns the
  // 7th.
  if (o.first.isValid() && initial < o.first) initial = o.first;
  if (o.last.isValid() && initial > o.last) initial = o.last;
  m_calendar->setSelectedDate(initial);
  // The calendar and its day grid, which takes the keys, are named alike.
  m_calendar->setAccessibleName(displayLocale().getWord(QStringLiteral("sel_date")));
  if (auto* grid = m_calendar->findChild<QWidget*>(QStringLiteral("qt_calendar_calendarview"))) {
    grid->setAccessibleName(m_calendar->accessibleName());
    grid->installEventFilter(new GridFocus(m_calendar));
  }
  // Month arrows in the kit's icons.
  struct Arrow {
    const char* name;
    const char* asset;
    const char* word;
  };
  const Arrow arrows[] = {{"qt_calendar_prevmonth", "assets/icons/chevron_left.svg", "previous_month"},
                          {"qt_calendar_nextmonth", "assets/icons/chevron_right.svg", "next_month"}};
  for (const Arrow& a : arrows)
    if (auto* b = m_calendar->findChild<QToolButton*>(QLatin1String(a.name))) {
      b->setIcon(
          QIcon(ZelmoIcons::pixmap(QLatin1String(a.asset), {22, 22}, ZelmoColors::fontBlack, devicePixelRatioF())));
      b->setIconSize({22, 22});
      b->setAccessibleName(displayLocale().getWord(QLatin1String(a.word)));  // an icon alone names nothing
    }
  // Qt sends this for Enter or a double click on a day; a single click only marks it. The OK
  // button takes the same path.
  connect(m_calendar, &QCalendarWidget::activated, this, [this] { pick(); });

  auto* title =
      ZelmoStyle::text(displayLocale().getWord(QStringLiteral("sel_date")), ZelmoStyle::title, ZelmoColors::fontBlack);
  // Popping without a value is what showDatePicker reads as no choice.
  auto* cancel = new ZelmoButton(QStringLiteral("cancel"), {.callback = [this] { Navigator::pop(this); },
                                                            .width = 100,
                                                            .height = ZelmoMetrics::buttonHeight,
                                                            .padding = ZelmoMetrics::buttonPadding});
  auto* ok = new ZelmoButton(QStringLiteral("ok"),
                             {.callback = [this] { pick(); },
                              .width = 100,
                              .height = ZelmoMetrics::buttonHeight,
                              .labelStyle = ZelmoStyle::std.withWeight(700).withColor(ZelmoColors::active),
                              .padding = ZelmoMetrics::buttonPadding});
  cancel->setObjectName(QStringLiteral("datePickerCancel"));
  ok->setObjectName(QStringLiteral("datePickerOk"));
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(cancel);
  buttons->addWidget(ok);

  auto* col = new QVBoxLayout(surface);
  col->setContentsMargins(ZelmoMetrics::sideInset, ZelmoMetrics::dialogInsetV, ZelmoMetrics::sideInset, 12);
  col->setSpacing(ZelmoMetrics::rowSpacing);
  col->addWidget(title);
  col->addWidget(m_calendar, 1);
  col->addLayout(buttons);
  // Focus given to the panel goes on to the calendar, so the keys work on its days at once.
  setFocusProxy(m_calendar);
}

QSize DatePickerPanel::sizeHint() const { return {360, 400}; }

void DatePickerPanel::pick() { Navigator::pop(this, QVariant(m_calendar->selectedDate())); }

// The options come by value because a coroutine can outlive its caller's temporaries. `context` is
// used only before the wait, so it may go while the picker is open.
QCoro::Task<std::optional<QDate>> showDatePicker(QWidget* context, DatePickerOptions options) {
  Navigator* nav = context ? Navigator::of(context) : nullptr;
  if (!nav) {
    qCWarning(lcUi) << "date picker not shown: no navigator";
    co_return std::nullopt;
  }
  auto* panel = new DatePickerPanel(options);
  panel->setAccessibleName(displayLocale().getWord(QStringLiteral("sel_date")));
  const RouteResult result = co_await nav->showModal(panel, {.placement = Route::Placement::Center});
  if (!result || !result->canConvert<QDate>()) co_return std::nullopt;
  const QDate picked = result->toDate();
  // canConvert looks at the type alone: a text, for one, passes it and can still turn into an
  // invalid date.
  if (!picked.isValid()) co_return std::nullopt;
  co_return picked;
}

}  // namespace zelmo
