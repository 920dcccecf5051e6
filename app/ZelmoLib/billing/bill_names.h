#pragma once
// The title and the file name of a bill document: the bill's word, whom it bills and the
// period, "Bill Shop A (01/03/2026 - 31/03/2026)" in a file "Bill Shop A 20260301-20260331.pdf";
// a document of several tenants names them by `allTenantsWord`. The file name's period is
// written as the bill CSV files write it.
#include <optional>

#include "ZelmoLib/billing/bill_table.h"
#include "ZelmoLib/reports/export_names.h"
#include "app_export.h"

namespace zelmo::billing {

// The title says "(to date)" (`toDateWord`) after the period of a table that has not ended.
ZELMO_MODEL_EXPORT DocumentNames billDocumentNames(const BillTable& table, const QString& billWord,
                                                   const QString& allTenantsWord,
                                                   const std::optional<QString>& language,
                                                   const QString& toDateWord = QString());

}  // namespace zelmo::billing
