#pragma once
// The summary of a bill table of several tenants: one row per tenant (kWh, amount, whether
// the bill is incomplete) and the grand totals, for the last page of the bill document and
// for a summary file beside the tenants' files.
#include <QDate>
#include <QString>
#include <functional>
#include <utility>
#include <vector>

#include <qcoro/qcorotask.h>

#include "ZelmoLib/billing/bill_table.h"
#include "ZelmoLib/reports/csv_file.h"
#include "app_export.h"

namespace zelmo::billing {

struct BillSummaryRow {
  QString tenant;
  QString currency;
  BillSum kwh;
  BillSum amount;
  bool incomplete = false;
};

struct BillSummary {
  std::vector<BillSummaryRow> rows;
  BillSum kwh;
  // The grand total of each currency, in the order of its first tenant (one, as a rule).
  std::vector<std::pair<QString, BillSum>> amounts;
};

// A table of more than one tenant gets a summary (a single bill is its own summary).
ZELMO_MODEL_EXPORT bool hasBillSummary(const BillTable& table);
ZELMO_MODEL_EXPORT BillSummary billSummary(const BillTable& table);
// The decimals of the summary's kWh and amount columns: the most that a tenant's figure or a
// total shows, so that the rows and the totals read alike.
ZELMO_MODEL_EXPORT int summaryKwhDecimals(const BillSummary& summary);
ZELMO_MODEL_EXPORT int summaryAmountDecimals(const BillSummary& summary);

// The word keys the summary is written with.
ZELMO_MODEL_EXPORT QStringList billSummaryWordKeys();
// The rows of the summary file: the title, the period, the heading, one row per tenant
// ("incomplete" marked), the total.
ZELMO_MODEL_EXPORT CsvRows billSummaryCsvRows(const BillTable& table,
                                              const std::function<QString(const QString&)>& word,
                                              const QString& datePattern);
// "Bill summary yyyyMMdd-yyyyMMdd.csv", in the language's words.
ZELMO_MODEL_EXPORT QString billSummaryFileName(const BillTable& table, const QString& summaryWord);

// Writes the summary file into the downloads folder; its path, or "" when it failed.
ZELMO_MODEL_EXPORT QCoro::Task<QString> exportBillSummaryCsv(std::shared_ptr<const BillTable> table,
                                                             std::function<QString(const QString&)> word,
                                                             QString datePattern);

}  // namespace zelmo::billing
