/*
 * Turns the start day and start month of the settings into dated, labelled billing months and
 * fiscal years. The constructor does the deciding: it reads the settings, finds the month that
 * holds today and builds the fiscal year list; afterwards the object is only read. Ranges come
 * from `monthRange` and `fiscalYearRange` as full calendar periods, then `heldPeriod` cuts the one
 * that holds today and `periodLabel` writes it. Today is the day of `m_openedAt` throughout, so an
 * object kept past midnight does not move on.
 */
#include "ZelmoLib/reports/billing_periods.h"

#include "ZelmoLib/words/display_locale.h"
#include "ZelmoLib/json_util.h"
#include "ZelmoLib/words/calendar_date.h"
#include "ZelmoLib/words/string_table.h"

namespace zelmo {

namespace bj = boost::json;

bool isYearFirstLanguage(const std::optional<QString>& language) {
  // The full date pattern decides, so short and full dates of a language agree on their order.
  return StringTable::datePattern(language) == QLatin1String("yyyy/MM/dd");
}

QString getMonthStringFormat(const QDate& date, const std::optional<QString>& language) {
  const QString m = QString::number(date.month());
  const QString d = QString::number(date.day());
  return (isYearFirstLanguage(language) ? m + u'/' + d : d + u'/' + m) + u' ';
}

QString getMonthStringFormat(const QDate& date) { return getMonthStringFormat(date, displayLocale().language); }

namespace {

// A whole number, or its decimal text; none for anything else.
std::optional<int> settingInt(const bj::object& settings, std::string_view key) {
  const bj::value* v = json::member(settings, key);
  if (!v) return std::nullopt;
  if (auto i = json::asInt(*v)) {
    // The range is tested before the cast, so a huge number counts as unset instead of wrapping
    // into a plausible day or month.
    if (*i >= INT_MIN && *i <= INT_MAX) return static_cast<int>(*i);
    return std::nullopt;
  }
  if (auto s = json::asString(*v)) {
    bool ok = false;
    const int i = s->trimmed().toInt(&ok);
    if (ok) return i;
  }
  return std::nullopt;
}

}  // namespace

QString periodLabel(const QString& first, const QString& last, bool holdsToday) {
  QString label = first.trimmed() + QStringLiteral(" - ") + last.trimmed();
  if (holdsToday) label += QStringLiteral(" (") + displayLocale().getWord(QStringLiteral("to_date")) + u')';
  return label;
}

HeldPeriod heldPeriod(const QDate& first, const QDate& last, const QDate& today) {
  const bool holdsToday = first <= today && today <= last;
  // Both ends count as inside. 1 to 30 April seen on 10 April gives 1 to 10 April with `toDate`,
  // which stays set on 30 April too; a one-day period is not marked.
  return {first, holdsToday ? today : last, holdsToday && first < last};
}

BillingPeriods::BillingPeriods(const bj::object& settings, const QDateTime& openedAt,
                               const std::optional<QString>& language)
    : m_openedAt(openedAt), m_language(language) {
  // Out-of-range values would make periods that overlap or leave gaps: the defaults apply.
  if (auto d = settingInt(settings, "start_day"); d && *d >= 1 && *d <= 31) m_startDay = *d;
  if (auto s = settingInt(settings, "start_month"); s && *s >= 0 && *s <= 11) m_startMonth = *s;

  const QDate today = openedAt.date();
  const int y = today.year();
  m_preselectedBillingYear = QDate(y, 1, 1);
  // The days of January before the start day belong to the previous billing year. With start day
  // 15, 10 January 2025 is in no month of 2025 but in month "11" of 2024, 15 December to 14
  // January.
  for (int year : {y, y - 1}) {
    bool found = false;
    for (int k = 0; k < 12 && !found; ++k) {
      const PeriodRange r = monthRange(m_startDay, k, year);
      if (r.first <= today && today <= r.last) {
        m_preselectedMonth = QString::number(k);
        m_preselectedBillingYear = QDate(year, 1, 1);
        found = true;
      }
    }
    if (found) break;
  }

  const QString pattern = StringTable::datePattern(language);
  for (int j = 0; j < 3; ++j) {
    const QString key = QString::number(j);
    const PeriodRange r = fiscalYearRange(key);
    const HeldPeriod held = heldPeriod(r.first, r.last, today);
    // Before this year's start date the match is key "1": with an April start, 10 February 2025
    // falls in the year begun on 1 April 2024.
    if (held.toDate) m_preselectedFiscalYear = key;
    m_fiscalYears.push_back(PeriodEntry{
        key, periodLabel(r.first.toString(pattern), held.last.toString(pattern), held.toDate), held.toDate});
  }
}

BillingPeriods::BillingPeriods(const bj::object& settings)
    : BillingPeriods(settings, QDateTime::currentDateTime(), displayLocale().language) {}

PeriodRange BillingPeriods::monthRange(int startDay, int key, int billingYear) {
  // Keys count from 0 and `rolledDate` months from 1. A month ends the day before the next one's
  // start, so neighbours leave no gap; key 11 asks for month 13, January of the next year.
  QDate first = rolledDate(billingYear, key + 1, startDay);
  QDate last = rolledDate(billingYear, key + 2, startDay).addDays(-1);
  // February may lack a start day above 28, so the boundary is fixed at the end of February for
  // both neighbours; changing one line alone would open a gap or an overlap. Start day 30 in 2025
  // gives 30 January to 28 February, then 1 to 29 March.
  if (startDay > 28 && key == 0) last = QDate(billingYear, 3, 1).addDays(-1);
  if (startDay > 28 && key == 1) first = QDate(billingYear, 3, 1);
  return PeriodRange{first, last, last.addDays(1)};
}

PeriodRange BillingPeriods::monthRange(const QString& key, int billingYear) const {
  bool ok = false;
  int k = key.toInt(&ok);
  if (!ok || k < 0 || k > 11) k = 0;
  return monthRange(m_startDay, k, billingYear);
}

std::vector<PeriodEntry> BillingPeriods::monthList(int billingYear, const QString& selectedKey) const {
  std::vector<PeriodEntry> list;
  list.reserve(12);
  const QDate today = m_openedAt.date();
  for (int k = 0; k < 12; ++k) {
    // Start dates rise with `k`, so the first month not yet begun ends the list.
    const PeriodRange r = monthRange(m_startDay, k, billingYear);
    // A later month has no records yet.
    if (k > 0 && r.first > today) break;
    const QString key = QString::number(k);
    const HeldPeriod held = heldPeriod(r.first, r.last, today);
    list.push_back(PeriodEntry{key,
                               periodLabel(getMonthStringFormat(r.first, m_language),
                                           getMonthStringFormat(held.last, m_language), held.toDate),
                               key == selectedKey});
  }
  return list;
}

QString BillingPeriods::offeredMonth(int billingYear, const QString& key) const {
  const std::vector<PeriodEntry> offered = monthList(billingYear, key);
  for (const PeriodEntry& e : offered)
    if (e.key == key) return key;
  // `monthList` holds at least month "0", so `back()` has an entry. With start day 1 and today in
  // April 2025, going from month "11" of 2024 to 2025 gives "3".
  return offered.back().key;
}

void BillingPeriods::keepMonthOffered(const QObject* owner, Observable<QDate>& year, Observable<QString>& month) const {
  // The listener holds a copy of the periods, so this object may go away first, but `year` and
  // `month` are held by reference and must outlive the listening.
  year.listen(owner, [periods = *this, &year, &month](const QDate&, const QDate&) {
    month.set(periods.offeredMonth(year.value().year(), month.value()));
  });
}

PeriodRange BillingPeriods::fiscalYearRange(const QString& key) const {
  bool ok = false;
  int j = key.toInt(&ok);
  if (!ok || j < 0 || j > 2) j = 0;
  const int y = m_openedAt.date().year() - j;
  const QDate first = rolledDate(y, m_startMonth + 1, m_startDay);
  // Taking the end from the next year's start covers leap years without a case of their own.
  const QDate next = rolledDate(y + 1, m_startMonth + 1, m_startDay);
  return PeriodRange{first, next.addDays(-1), next};
}

bj::object BillingPeriods::choiceMap(const std::vector<PeriodEntry>& entries) {
  bj::object map;
  for (const PeriodEntry& e : entries)
    map[json::toStd(e.key)] = bj::object{{"label", json::fromQ(e.label)}, {"selected", e.selected}};
  return map;
}

}  // namespace zelmo
