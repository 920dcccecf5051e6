#pragma once
// Billing months and fiscal years from the report settings: lists with labels for the
// selectors, the entry preselected on opening, and the date range of each period. Every
// page takes its dates from here, never back from a label's text.
#include <QDate>
#include <QDateTime>
#include <QString>
#include <boost/json.hpp>
#include <optional>
#include <vector>

#include "ZelmoLib/observable.h"
#include "app_export.h"

namespace zelmo {

// True for the languages that write the year (or the month) first: "JP", "CH", "TW", "HK".
ZELMO_MODEL_EXPORT bool isYearFirstLanguage(const std::optional<QString>& language);

// The short day-month text followed by one blank: "4/1 " (month first) for the year-first
// languages, "1/4 " for the others; no leading zeros. No language counts as "EN".
ZELMO_MODEL_EXPORT QString getMonthStringFormat(const QDate& date, const std::optional<QString>& language);
// The same in the current language setting.
ZELMO_MODEL_EXPORT QString getMonthStringFormat(const QDate& date);

// The label of a period from the texts of its first and last day: "1/12 - 16/12", spaced once
// (the day texts may end in a blank of their own). A period that holds today has records up to
// today only: its label ends there and says so, "(to date)".
ZELMO_MODEL_EXPORT QString periodLabel(const QString& first, const QString& last, bool holdsToday = false);

// The days of a period that hold records: from `first` to `last`, but to `today` when it
// holds today. A period of several days that holds today is not over: `toDate`, and every
// label and file of it ends at today and says "(to date)".
struct HeldPeriod {
  QDate first;
  QDate last;
  bool toDate = false;
  bool operator==(const HeldPeriod&) const = default;
};
ZELMO_MODEL_EXPORT HeldPeriod heldPeriod(const QDate& first, const QDate& last, const QDate& today);

// One entry of a period selector.
struct PeriodEntry {
  QString key;
  QString label;
  bool selected = false;
  bool operator==(const PeriodEntry&) const = default;
};

// The days of one period, calendar days throughout.
struct PeriodRange {
  QDate first;
  QDate last;
  // The day after `last`: the "to" of the meter, operation-time and error requests of a
  // billing month and of the meter requests of a fiscal year. The operation-time report of a
  // fiscal year sends `last` itself.
  QDate dayAfter;
  bool operator==(const PeriodRange&) const = default;
};

class ZELMO_MODEL_EXPORT BillingPeriods {
 public:
  // `settings`: the report settings document ("start_day", "start_month"); empty when it
  // failed to load. `openedAt` is "today" for every decision; `language` sets the labels.
  BillingPeriods(const boost::json::object& settings, const QDateTime& openedAt,
                 const std::optional<QString>& language);
  // Now, in the current language setting.
  explicit BillingPeriods(const boost::json::object& settings);

  int startDay() const { return m_startDay; }
  int startMonth() const { return m_startMonth; }  // 0 = January
  const QDateTime& openedAt() const { return m_openedAt; }

  // Billing month k ("0" to "11") of billing year B: from day d of month k+1 of B to the day
  // before day d of month k+2; with d above 28 month "0" ends on the last day of February of
  // B and month "1" begins on 1 March of B.
  static PeriodRange monthRange(int startDay, int key, int billingYear);
  PeriodRange monthRange(const QString& key, int billingYear) const;
  // The billing months of year B that have begun by today, as the day controls stop at today
  // (month "0" at least, so that a list is never empty), labelled with B's dates (so 29
  // February shows in a leap year), "selected" on `selectedKey`. The month that holds today
  // is labelled up to today, "(to date)", as its records stop there.
  std::vector<PeriodEntry> monthList(int billingYear, const QString& selectedKey) const;
  // The list of the preselected billing year with the preselected month.
  std::vector<PeriodEntry> monthList() const { return monthList(m_preselectedBillingYear.year(), m_preselectedMonth); }

  // `key` when billing month `key` of year B has begun by today; otherwise the latest month of
  // B that has.
  QString offeredMonth(int billingYear, const QString& key) const;
  // Keeps `month` on a month that `monthList` offers whenever `year` changes.
  void keepMonthOffered(const QObject* owner, Observable<QDate>& year, Observable<QString>& month) const;

  // Fiscal year j ("0", "1", "2"), beginning on day d of month s+1 of year Y-j; `last` is the
  // calendar day before the next fiscal year's first day. The list labels the year that holds
  // today up to today, "(to date)", as the month list does.
  PeriodRange fiscalYearRange(const QString& key) const;
  const std::vector<PeriodEntry>& fiscalYearList() const { return m_fiscalYears; }

  // The billing month that holds today, and its billing year (1 January of it).
  const QString& preselectedMonth() const { return m_preselectedMonth; }
  const QDate& preselectedBillingYear() const { return m_preselectedBillingYear; }
  // The fiscal year that holds today ("0" or "1").
  const QString& preselectedFiscalYear() const { return m_preselectedFiscalYear; }

  // Entries as the popup selectors take them: {key: {"label", "selected"}} in key order.
  static boost::json::object choiceMap(const std::vector<PeriodEntry>& entries);

 private:
  int m_startDay = 1;
  int m_startMonth = 0;
  QDateTime m_openedAt;
  std::optional<QString> m_language;
  QString m_preselectedMonth = QStringLiteral("0");
  QDate m_preselectedBillingYear;
  QString m_preselectedFiscalYear = QStringLiteral("0");
  std::vector<PeriodEntry> m_fiscalYears;
};

}  // namespace zelmo
