/*
 * Composes the two names of a bill document from one table, so that the title and the file name
 * agree on whom is billed.
 */
#include "ZelmoLib/billing/bill_names.h"

#include "ZelmoLib/words/file_dates.h"

namespace zelmo::billing {

DocumentNames billDocumentNames(const BillTable& table, const QString& billWord, const QString& allTenantsWord,
                                const std::optional<QString>& language, const QString& toDateWord) {
  // A table without tenants also gets the all-tenants word, so front() is reached only when there
  // is an entry.
  const QString whom = table.tenants.size() == 1 ? table.tenants.front().tenant : allTenantsWord;
  const QString shown =
      filedates::dateText(table.first, language) + QStringLiteral(" - ") + filedates::dateText(table.last, language);
  // Digits only, whatever the language: 1 March 2026 gives 20260301.
  const QString named =
      table.first.toString(QStringLiteral("yyyyMMdd")) + u'-' + table.last.toString(QStringLiteral("yyyyMMdd"));
  return {billWord + u' ' + whom + QStringLiteral(" (") + shown + u')' +
              toDateSuffix(table.toDate ? toDateWord : QString()),
          documentFileName(billWord + u' ' + whom + u' ' + named, QStringLiteral(".pdf"))};
}

}  // namespace zelmo::billing
