/*
 * Condenses a table of several tenants into one row per tenant and a total per currency, and
 * writes that as a CSV file. billSummary does the adding; the bill document draws its result,
 * while billSummaryCsvRows turns it into cells. The two decimals functions look over a finished
 * summary, so they come after it and before any figure is written. exportBillSummaryCsv ties these
 * together and leaves only the writing to a worker thread.
 */
#include "ZelmoLib/billing/bill_summary.h"

#include <QtConcurrent/QtConcurrentRun>
#include <algorithm>
#include <qcoro/qcorofuture.h>

#include "ZelmoLib/settings/app_paths.h"

namespace zelmo::billing {

namespace {

// A whole number is written as an integer only in a column without decimals. In a column of two
// decimals, 3 becomes 3.00; a decimal sum gets at least one place.
CsvCell sumText(const BillSum& sum, int decimals) {
  const BillNumber r = sum.result();
  return decimals <= 0 && r.isInteger() ? CsvCell::integer(r.intValue())
                                        : CsvCell::fixed(r.value(), std::max(decimals, 1));
}

}  // namespace

// The total alone is not enough: a tenant with 1.25 + 1.25 has a sum of two decimals, but its
// result 2.5 enters the total with one. The rows bring the second place back.
int summaryKwhDecimals(const BillSummary& summary) {
  int d = summary.kwh.decimals();
  for (const BillSummaryRow& r : summary.rows) d = std::max(d, r.kwh.decimals());
  return d;
}

// All currencies share one amount column, so the widest figure among them decides.
int summaryAmountDecimals(const BillSummary& summary) {
  int d = 0;
  for (const auto& [currency, amount] : summary.amounts) d = std::max(d, amount.decimals());
  for (const BillSummaryRow& r : summary.rows) d = std::max(d, r.amount.decimals());
  return d;
}

bool hasBillSummary(const BillTable& table) { return table.tenants.size() > 1; }

// Totals are built from each tenant's finished sum. Amounts of different currencies are never
// added together; kWh are.
BillSummary billSummary(const BillTable& table) {
  BillSummary out;
  for (const TenantBill& t : table.tenants) {
    BillSummaryRow row{t.tenant, t.currency, kwhSum(t), amountSum(t), t.incomplete()};
    // A sum nothing was added to is skipped, so the total also keeps apart "no figure" and 0.
    if (row.kwh.any()) out.kwh.add(row.kwh.result());
    auto it =
        std::find_if(out.amounts.begin(), out.amounts.end(), [&](const auto& a) { return a.first == t.currency; });
    // The currency gets its entry even if this tenant has no amount, so a total row for it exists.
    // insert returns the new position, which is needed because growing the vector makes the old
    // iterator invalid.
    if (it == out.amounts.end()) it = out.amounts.insert(out.amounts.end(), {t.currency, BillSum{}});
    if (row.amount.any()) it->second.add(row.amount.result());
    out.rows.push_back(std::move(row));
  }
  return out;
}

// billWordKeys appends this list, so it serves both the CSV file and the summary page. `to_date`
// is asked for by periodEndText.
QStringList billSummaryWordKeys() {
  return {QStringLiteral("bill_summary"), QStringLiteral("period"),
          QStringLiteral("tenant"),       QStringLiteral("power_consumption"),
          QStringLiteral("price"),        QStringLiteral("total"),
          QStringLiteral("to_date"),      QStringLiteral("bill_incomplete_mark")};
}

CsvRows billSummaryCsvRows(const BillTable& table, const std::function<QString(const QString&)>& word,
                           const QString& datePattern) {
  const BillSummary s = billSummary(table);
  CsvRows rows;
  rows.push_back({CsvCell::text(word(QStringLiteral("bill_summary")))});
  // The period as the tenants' files write it.
  rows.push_back({CsvCell::text(word(QStringLiteral("period"))), CsvCell::text(table.first.toString(datePattern)),
                  CsvCell::text(QStringLiteral("-")), CsvCell::text(periodEndText(table, datePattern, word))});
  rows.push_back({CsvCell::text(word(QStringLiteral("tenant"))),
                  CsvCell::text(word(QStringLiteral("power_consumption")) + QStringLiteral(" [kWh]")),
                  CsvCell::text(word(QStringLiteral("price"))), CsvCell::text(QString()), CsvCell::text(QString())});
  const int kwhDecimals = summaryKwhDecimals(s);
  const int amountDecimals = summaryAmountDecimals(s);
  // Five cells per tenant. The currency has a cell of its own, so the amount stays a plain number,
  // unlike in the PDF.
  for (const BillSummaryRow& r : s.rows)
    rows.push_back({CsvCell::text(r.tenant), sumText(r.kwh, kwhDecimals), sumText(r.amount, amountDecimals),
                    CsvCell::text(r.currency),
                    CsvCell::text(r.incomplete ? word(QStringLiteral("bill_incomplete_mark")) : QString())});
  bool first = true;
  for (const auto& [currency, amount] : s.amounts) {
    rows.push_back({CsvCell::text(first ? word(QStringLiteral("total")) : QString()),
                    first ? sumText(s.kwh, kwhDecimals) : CsvCell::text(QString()), sumText(amount, amountDecimals),
                    CsvCell::text(currency), CsvCell::text(QString())});
    first = false;
  }
  return rows;
}

QString billSummaryFileName(const BillTable& table, const QString& summaryWord) {
  QString name = summaryWord;
  // Only the translated word can hold characters that a file name must not have: "Bills/Total"
  // becomes "Bills_Total". The dates added after it are digits.
  for (QChar& c : name)
    if (QStringLiteral("\\/:*?\"<>|").contains(c) || c.category() == QChar::Other_Control) c = u'_';
  return name + u' ' + table.first.toString(QStringLiteral("yyyyMMdd")) + u'-' +
         table.last.toString(QStringLiteral("yyyyMMdd")) + QStringLiteral(".csv");
}

// An empty path also comes back for a null table or one with fewer than two tenants. The
// parameters are taken by value, as they must last across the await.
QCoro::Task<QString> exportBillSummaryCsv(std::shared_ptr<const BillTable> table,
                                          std::function<QString(const QString&)> word, QString datePattern) {
  if (!table || !hasBillSummary(*table)) co_return QString();
  // `word` is called only before the worker starts, so it need not be usable from another thread.
  // The worker gets copies of the bytes, the name and the folder.
  const QByteArray bytes = csvBytes(billSummaryCsvRows(*table, word, datePattern));
  const QString name = billSummaryFileName(*table, word(QStringLiteral("bill_summary")));
  const CsvSaveResult saved = co_await QtConcurrent::run(
      [bytes, name, folder = paths::downloadsDir()] { return writeNewFile(folder, name, bytes); });
  co_return saved.ok ? saved.path : QString();
}

}  // namespace zelmo::billing
