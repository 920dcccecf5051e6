#pragma once
// The energy management export: one column per meter, category or group of the chart on
// show, one row per hour, day or month up to now, and the accumulated total.
#include <QDate>
#include <QDateTime>
#include <QString>
#include <optional>
#include <vector>

#include "ZelmoLib/energy/energy_series.h"
#include "ZelmoLib/reports/csv_file.h"
#include "app_export.h"

namespace zelmo::energy {

struct CsvColumn {
  QString header;
  SlotValues values;
  // The unit of the column's values ("kWh", "MWh", "m3"); none: the export's `unit`.
  QString unit = {};
};

struct EnergyCsvInput {
  int period = kDay;
  // The columns in chart order: the meters (their names) or the category tables.
  std::vector<CsvColumn> columns;
  // Day view: the day shown.
  QDate day;
  // Year view: the chosen fiscal year's first day.
  QDate fiscalYearStart;
  QDateTime now;
  std::optional<QString> language;
  // The unit of the columns that name none ("kWh", "m3").
  QString unit;
};

// Header row ("", the column headers, "Accumulated total", each followed by " [unit]"; the
// total has a unit when every column has the same) and one row per slot up to now, labelled in
// the language's date form: the day's hours as date and time, the days of a billing month as
// dates, the months of a fiscal year as months.
ZELMO_MODEL_EXPORT CsvRows energyCsvRows(const EnergyCsvInput& input);

// "Energy_Management_Report_" + kind + "_" + the period, zero-padded: the day "yyyyMMdd", the
// billing month "yyyyMM" (billing year, key + 1), the fiscal year its first year; ".csv".
ZELMO_MODEL_EXPORT QString energyCsvFileName(const QString& meterKind, int period, const QDate& day, int billingYear,
                                             int billingMonthKey, int fiscalYear);

}  // namespace zelmo::energy
