/*
 * Turns the chart's columns into the rows of a CSV table and builds the name of its file. The slot
 * keys of the columns are merged first, then those after now or outside the period are dropped and
 * the others labelled, and last each column is looked up by key, so that a slot it lacks gives an
 * empty cell. The final cell of a row is the running total over the columns up to that row.
 */
#include "ZelmoLib/energy/energy_csv.h"

#include <QHash>

#include "ZelmoLib/reports/billing_periods.h"
#include "ZelmoLib/words/file_dates.h"

namespace zelmo::energy {

namespace {

// The decimals of every figure of the file, the values and their running total alike.
constexpr int kDecimals = 2;

CsvCell valueCell(const Slot& s) {
  if (!s.value) return CsvCell::text(QString());
  return CsvCell::fixed(*s.value, kDecimals);
}

}  // namespace

CsvRows energyCsvRows(const EnergyCsvInput& in) {
  CsvRows rows;
  const auto withUnit = [](const QString& text, const QString& unit) {
    return unit.isEmpty() ? text : text + QStringLiteral(" [") + unit + u']';
  };
  CsvRow header{CsvCell::text(QString())};
  // A column that names no unit counts as having the export's: one column without a unit and one
  // in "kWh", with an export unit of "kWh", are still one unit, and the total keeps it.
  QStringList units;
  for (const auto& c : in.columns) {
    const QString unit = c.unit.isEmpty() ? in.unit : c.unit;
    if (!units.contains(unit)) units << unit;
    header.push_back(CsvCell::text(withUnit(c.header, unit)));
  }
  // A total of values in different units has none.
  const QString totalUnit = units.size() == 1 ? units.front() : in.columns.empty() ? in.unit : QString();
  header.push_back(CsvCell::text(withUnit(QStringLiteral("Accumulated total"), totalUnit)));
  rows.push_back(std::move(header));
  if (in.columns.empty()) return rows;

  const QDate today = in.now.date();
  // Every slot of any column, in the order first met: a column the controller sent short
  // does not cut the others' rows.
  QStringList keys;
  for (const auto& c : in.columns)
    for (const Slot& s : c.values)
      if (!keys.contains(s.key)) keys << s.key;
  // Slot keys of the rows, with their labels.
  std::vector<std::pair<QString, QString>> rowKeys;
  for (const QString& k : keys) {
    if (in.period == kDay) {
      if (in.day > today) break;
      const int hour = k.toInt();
      // Hours of a list reply ascend, so the first one past now ends the rows. The current hour is
      // kept: at 14:30 the rows run from 0 to 14.
      if (in.day == today && hour > in.now.time().hour()) break;
      rowKeys.emplace_back(k, filedates::dateTimeText(in.day, hour, 0, in.language));
    } else if (in.period == kMonth) {
      const QDate date = QDate::fromString(k, QStringLiteral("yyyyMMdd"));
      if (!date.isValid() || date > today) continue;
      rowKeys.emplace_back(k, filedates::dateText(date, in.language));
    } else {
      // The same rule as on the chart: for a fiscal year from 2024-04-01 the slot "202504" gets no
      // row.
      if (k.size() != 6 || !yearSlotShown(k, in.fiscalYearStart)) continue;
      const int year = k.left(4).toInt(), month = k.mid(4, 2).toInt();
      if (year > today.year() || (year == today.year() && month > today.month())) continue;
      rowKeys.emplace_back(k, filedates::monthText(year, month, in.language));
    }
  }

  // The pointers lead into `in.columns`, which must stay unchanged until the rows are built.
  std::vector<QHash<QString, const Slot*>> byKey(in.columns.size());
  for (std::size_t c = 0; c < in.columns.size(); ++c)
    for (const Slot& s : in.columns[c].values) byKey[c].insert(s.key, &s);

  // Not rounded from row to row; the decimals are applied only when the cell is made.
  double running = 0;
  for (const auto& [key, label] : rowKeys) {
    CsvRow row{CsvCell::text(label)};
    for (std::size_t c = 0; c < in.columns.size(); ++c) {
      const Slot* s = byKey[c].value(key, nullptr);
      if (!s) {
        row.push_back(CsvCell::text(QString()));
        continue;
      }
      row.push_back(valueCell(*s));
      // A slot without a value counts 0.
      if (s->value) running += *s->value;
    }
    row.push_back(CsvCell::fixed(running, kDecimals));
    rows.push_back(std::move(row));
  }
  return rows;
}

// `billingMonthKey` counts from 0: kind "E", billing year 2024 and key 3 give
// "Energy_Management_Report_E_202404.csv".
QString energyCsvFileName(const QString& meterKind, int period, const QDate& day, int billingYear, int billingMonthKey,
                          int fiscalYear) {
  QString part;
  if (period == kDay)
    part = day.toString(QStringLiteral("yyyyMMdd"));
  else if (period == kMonth)
    part = QStringLiteral("%1%2").arg(billingYear, 4, 10, QChar(u'0')).arg(billingMonthKey + 1, 2, 10, QChar(u'0'));
  else
    part = QStringLiteral("%1").arg(fiscalYear, 4, 10, QChar(u'0'));
  return QStringLiteral("Energy_Management_Report_") + meterKind + u'_' + part + QStringLiteral(".csv");
}

}  // namespace zelmo::energy
