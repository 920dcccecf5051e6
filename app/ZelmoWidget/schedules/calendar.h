#pragma once
// The month calendar that edits calendar day rules, and the rules themselves.
//
// Day rules name special days of any year in two maps:
//   date rules     {"3": [10, 24]}                       10 and 24 March
//   weekday rules  {"5": {"2": [1], "last": [0, 6]}}     the second Monday of May, and a
//                                                        Sunday or Saturday from 29 May on
// Month keys "1".."12"; week keys "1" (days 1-7), "2" (8-14), "3" (15-21), "4" (22-28) and
// "last" (29 to the month's end); weekdays 0 Sunday .. 6 Saturday. Records on the wire carry
// them as "date" and "dow"; the map the control edits keeps its result under "cdate" and
// "cdow".
//
// `CalendarRules` marks the days the rules select from 16 October 2010 to the end of the
// 28th year after today's, and moves a tapped day one step along none -> by date -> by
// weekday -> none. `Calendar` shows the marks on a month view, one month at a time, with a legend.
#include <QDate>
#include <QHash>
#include <QWidget>
#include <boost/json.hpp>

#include "ZelmoLib/observable.h"
#include "app_export.h"

class QLabel;
class QScrollArea;

namespace zelmo {

class StdIconButton;

class ZELMO_KIT_EXPORT CalendarRules {
 public:
  enum class Mark { None, ByDate, ByWeekday };

  // The rules of `calendarMap`: "cdate" when it is an object, else "date" when that is one
  // (the same for "cdow" and "dow"); other values hold no rules and are left alone. Marks
  // cover 16 October 2010 to 31 December of today's year + 28.
  CalendarRules(const boost::json::object& calendarMap, QDate today);

  Mark markOf(QDate day) const { return m_marks.value(day, Mark::None); }
  // Only days from the first to the last day can be tapped.
  bool isTappable(QDate day) const { return day.isValid() && day >= m_first && day <= m_last; }
  QDate firstDay() const { return m_first; }
  QDate lastDay() const { return m_last; }

  // Moves `day` one step along the cycle and marks every day again from the changed rules.
  // Returns the day the view then focuses: the day after a tapped day 1-14, the day before
  // a tapped day 15-31, so that the view stays on the tapped day's month. Days that cannot
  // be tapped change nothing and give `day`.
  QDate tap(QDate day);

  const boost::json::object& dateRules() const { return m_date; }
  const boost::json::object& weekdayRules() const { return m_dow; }
  // Sets "cdate" and "cdow" of `calendarMap` to the rules (both, also when one is empty).
  void writeTo(boost::json::object& calendarMap) const;

  // The week key of a day number: "1" .. "4", "last".
  static const char* weekKey(int day);
  // 0 Sunday .. 6 Saturday.
  static int weekdayNumber(QDate day) { return day.dayOfWeek() % 7; }

 private:
  void mark();

  boost::json::object m_date;
  boost::json::object m_dow;
  QDate m_first;
  QDate m_last;
  QHash<QDate, Mark> m_marks;
};

class CalendarMonthGrid;

class ZELMO_KIT_EXPORT Calendar : public QWidget {
  Q_OBJECT
 public:
  // Edits the rules of `calendarMap`, which the caller owns and keeps alive as long as the
  // control: after every tap its "cdate" and "cdow" hold the rules, and `rulesChanged` is
  // emitted. The control sends nothing and shows no dialogs. `today` is for tests.
  explicit Calendar(boost::json::object& calendarMap, QWidget* parent = nullptr, QDate today = QDate::currentDate());

  const CalendarRules& rules() const { return m_rules; }
  // The day that decides the shown month.
  QDate focusedDay() const { return focusHolder.value(); }
  // The first day of the shown month.
  QDate shownMonth() const;
  // Shows the month before or after the shown one, within the marked years.
  void showPreviousMonth();
  void showNextMonth();
  // A day as the user taps it; nothing for a day that cannot be tapped.
  void tapDay(QDate day);
  // Shows the month of `day` when the marked years hold it.
  void showDay(QDate day);
  // The cell of `day` in the grid's coordinates (empty when the shown month lacks it).
  QRect cellRect(QDate day) const;
  CalendarMonthGrid* grid() const { return m_grid; }
  // Scrolls the keyboard's day into sight, with the month title above the grid when both
  // fit in the view.
  void revealKeyDay();

 Q_SIGNALS:
  void rulesChanged();

 private:
  void shown(QDate focus);

  boost::json::object* m_map;
  CalendarRules m_rules;
  Observable<QDate> focusHolder;
  CalendarMonthGrid* m_grid = nullptr;
  QScrollArea* m_scroll = nullptr;
  QWidget* m_header = nullptr;
  QLabel* m_title = nullptr;
  StdIconButton* m_previous = nullptr;
  StdIconButton* m_next = nullptr;
};

// The painted month: weekday headings in the user's language, then the days in rows of weeks
// starting on Sunday. Cells of the neighbouring months stay empty and inert; a horizontal
// swipe changes month. One stop of the Tab chain: the arrows move the keyboard's day (a day
// or a week, into the next or previous month), Page Up and Page Down move a month, Space or
// Enter taps the day. Screen readers see a table whose cells are the days, each named by
// its date and its mark.
class ZELMO_KIT_EXPORT CalendarMonthGrid : public QWidget {
  Q_OBJECT
 public:
  explicit CalendarMonthGrid(Calendar* calendar);
  Calendar* calendar() const { return m_calendar; }
  QRect cellRect(QDate day) const;
  QDate dayAt(QPoint pos) const;
  // The day the keyboard is on: always one of the shown month.
  QDate keyDay() const;
  // A day as a reader hears it: its date, then its mark ("Specified by date").
  QString dayText(QDate day) const;
  // Puts the keyboard on `day` (within the marked years), showing its month.
  void moveKeyDay(QDate day);
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;
  bool hasHeightForWidth() const override { return false; }

 protected:
  void paintEvent(QPaintEvent*) override;
  void mousePressEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;
  void keyPressEvent(QKeyEvent* e) override;
  void focusInEvent(QFocusEvent* e) override;
  void focusOutEvent(QFocusEvent* e) override;

 private:
  void announceKeyDay();
  int rows() const;
  int cellWidth() const;
  int left() const;

  Calendar* m_calendar;
  QPoint m_pressAt;
  QDate m_pressed;
  QDate m_keyDay;
  bool m_ringShown = false;
};

}  // namespace zelmo
