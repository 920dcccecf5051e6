#pragma once
// Field controls that pick a day, a year or a time of day into a holder the page owns.
// Each shows its value in a rounded box and opens its picker on a click, Space or Enter;
// it follows the page's holder in place and writes only what the user confirms.
#include <QDate>
#include <QLocale>
#include <QPointer>
#include <functional>
#include <initializer_list>
#include <optional>
#include <variant>

#include "ZelmoWidget/kit/drum_fields.h"

namespace zelmo {

class ZELMO_KIT_EXPORT DateSelector : public PickerField {
  Q_OBJECT
 public:
  // Shows `date` until the holder changes; the picker offers `firstDate` (default: today
  // minus 730 days) to today, counted in calendar days: the days a control of this kit picks
  // are days whose records can exist, and a later day would only show an empty page.
  DateSelector(Observable<QDate>& holder, QDate date, std::optional<QDate> firstDate = std::nullopt,
               QWidget* parent = nullptr);

  QDate shownDate() const { return m_shown; }
  QDate firstDate() const { return m_first; }
  QDate lastDate() const { return m_last; }
  // The last day the picker offers (today unless a page says otherwise).
  void setLastDate(QDate last) { m_last = last; }
  // The first day the picker offers.
  void setFirstDate(QDate first) { m_first = first; }

  // The picker's locale for a language code ("EN", "JP", ... ; anything else: English).
  static QLocale selectLocale(const QString& code);
  // "2026/03/07" for "JP", "CH", "TW", "HK"; "07/03/2026" for any other code.
  static QString dateText(QDate date, const QString& code);

 private:
  QCoro::Task<void> pick();
  void setShown(QDate d);

  // Written no more once its owner has gone.
  QPointer<Observable<QDate>> m_holder;
  QDate m_shown;
  QDate m_first;
  QDate m_last;
};

// Steps a day holder with a previous and a next button, never past `today` (by default
// the machine's date): the next button is disabled on that day, and the field's picker
// offers no later day. A holder already past it (a controller clock ahead) stays where it is.
ZELMO_KIT_EXPORT void stepDaysUpToToday(Observable<QDate>& day, QAbstractButton* previous, QAbstractButton* next,
                                        DateSelector* field, std::function<QDate()> today = {});

// The day-stepper row of the period pages: a previous-day button ("previousDay"), a day field
// ("dayField") and a next-day button ("nextDay"), stepping `day` up to `today` as above.
struct DayStepper {
  QAbstractButton* previous = nullptr;
  DateSelector* field = nullptr;
  QAbstractButton* next = nullptr;

  // The row: the previous button at the left edge, `middle` centred, the next button at the
  // right edge. A number in `middle` is a gap of that many pixels.
  ZELMO_KIT_EXPORT QWidget* row(std::initializer_list<std::variant<QWidget*, int>> middle) const;
};
ZELMO_KIT_EXPORT DayStepper makeDayStepper(Observable<QDate>& day, std::function<QDate()> today = {});

class ZELMO_KIT_EXPORT MonthYearSelector : public PickerField {
  Q_OBJECT
 public:
  // Shows the year of `date`; the drum offers the current year and the two before it and
  // writes 1 January of the chosen year into the holder.
  MonthYearSelector(Observable<QDate>& holder, QDate date, QWidget* parent = nullptr);

  // The year's digits followed by the month in two digits: "202601".
  static QString createKey(int year, int month);
  // One entry per year of the range, oldest first: createKey(year, 1) -> {"label": "2026"}.
  static ChoiceData createMonthYearData(int currentYear = QDate::currentDate().year());

  Observable<QString>& selectedKey() { return m_key; }
  const ChoiceData& drumData() const { return m_data; }

 private:
  QCoro::Task<void> pick();

  QPointer<Observable<QDate>> m_holder;
  ChoiceData m_data;
  Observable<QString> m_key;
};

class ZELMO_KIT_EXPORT TimeSelector : public PickerField {
  Q_OBJECT
 public:
  // `initial` "HH:MM" ("00:00" when none); `interval` is the minute wheel's step (at least 1).
  TimeSelector(Observable<QString>& holder, std::optional<QString> initial, int interval = 1,
               QWidget* parent = nullptr);

  const QString& shownText() const { return m_shown; }
  const ChoiceData& hourData() const { return m_hours; }
  const ChoiceData& minuteData() const { return m_minutes; }

  // "00" .. "23" and 0, interval, 2 x interval, ... below 60, as keys with equal labels.
  static ChoiceData createHourData();
  static ChoiceData createMinuteData(int interval);

 private:
  QCoro::Task<void> pick();

  QPointer<Observable<QString>> m_holder;
  QString m_shown;
  ChoiceData m_hours;
  ChoiceData m_minutes;
};

}  // namespace zelmo
