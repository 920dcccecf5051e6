#pragma once
// The bill CSV export: one file per tenant of a bill table, rows and file names.
#include <QString>
#include <functional>
#include <vector>

#include <qcoro/qcorotask.h>

#include "ZelmoLib/billing/bill_table.h"
#include "ZelmoLib/reports/csv_file.h"
#include "app_export.h"

namespace zelmo::billing {

using WordLookup = std::function<QString(const QString&)>;
// A point's display name; the id itself when the point list has no name for it.
using PointNameLookup = std::function<QString(const QString&)>;

// The word keys a bill file is written with (the day kinds' words besides).
ZELMO_MODEL_EXPORT QStringList billCsvWordKeys();

// The rows of one tenant's file; the period is the bill's own, written with `datePattern`, its
// last day followed by "(to date)" when `toDate`; the total's currency after its amount, as
// in the summary file.
// An incomplete bill says under its total what it does not account for (`billNotes`, with
// the hours in no zone of `uncovered`).
ZELMO_MODEL_EXPORT CsvRows billCsvRows(const TenantBill& bill, QDate first, QDate last, const WordLookup& word,
                                       const QString& datePattern, const PointNameLookup& pointName,
                                       const std::vector<UncoveredHours>& uncovered = {}, bool toDate = false);

// The bytes of one tenant's file, the same as csvBytes(billCsvRows(...)) written directly;
// the period as its texts, `zoneLabels` (zoneLabel of each zone) and `pointNames` in the
// order of the bill's zones and points.
ZELMO_MODEL_EXPORT QByteArray billCsvBytes(const TenantBill& bill, const QString& firstText, const QString& lastText,
                                           const WordLookup& word, const QStringList& zoneLabels,
                                           const QStringList& pointNames,
                                           const std::vector<UncoveredHours>& uncovered = {});

// The file names of an export, one per tenant in order: the tenant name with each of
// \ / : * ? " < > | replaced by "_" and control and bidirectional control characters left
// out, cut to fit the file system's limit on a name, a blank, the period as
// "yyyyMMdd-yyyyMMdd" and ".csv". A name that Windows takes for a device ("CON. ...") gets
// "_" after the device word, and a name beginning with "." (a hidden file) has "_" in its
// place. Names that would meet another of the same export get " (2)",
// " (3)", ... before ".csv".
ZELMO_MODEL_EXPORT QStringList billCsvFileNames(const BillTable& table);

struct BillExportResult {
  QStringList written;      // paths
  QStringList failed;       // file names not written
  bool incomplete = false;  // the bills written do not account for everything (they say what)
};

// Writes the files one after the other into the downloads folder.
// The table is shared, not copied: a building of hundreds of tenants is a large table.
ZELMO_MODEL_EXPORT QCoro::Task<BillExportResult> exportBillCsv(std::shared_ptr<const BillTable> table, WordLookup word,
                                                               QString datePattern, PointNameLookup pointName);

}  // namespace zelmo::billing
