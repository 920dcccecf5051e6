/*
 * Reads the error counts of a day or a billing month from the current controller, keeps them as
 * rows per device and offers them as table, CSV and PDF. The base class starts request() through
 * its load; request() stores the rows with the period they were read for and ends in finish(),
 * which on success calls showReport() to fill the table. CSV and PDF are made from the same stored
 * rows, without another read.
 */
#include "ZelmoPage/reports/error_report_page.h"

#include "ZelmoLib/commands/data_commands.h"
#include "ZelmoLib/connection/zelmo_controller.h"
#include "ZelmoPage/global_access.h"
#include "ZelmoLib/logging.h"
#include "ZelmoLib/reports/export_names.h"
#include "ZelmoLib/reports/report_pdf.h"
#include "ZelmoWidget/reports/report_table.h"

namespace zelmo {

namespace bj = boost::json;
using namespace reports;

// The period words become the tabs in this order, and the tab index is what request() compares
// with kDay, so the order must match the period constants.
ErrorReportPage::ErrorReportPage(const bj::object& settings, const QDateTime& today, QWidget* parent)
    : ReportPeriodPage(settings, {QStringLiteral("day"), QStringLiteral("month")}, QStringLiteral("err"), today,
                       parent) {
  setObjectName(QStringLiteral("errorReportPage"));
  title = QStringLiteral("err_report");
}

QCoro::Task<void> ErrorReportPage::request(LatestTask::Turn turn) {
  const int period = periodIndex.value() == kDay ? kDay : kMonth;
  const RequestPeriod p = requestPeriod();
  setRequestedPeriod(p.first, p.last);
  // Stays empty when there is no current controller, which counts as a failure below just like a
  // refused answer.
  std::optional<Outcome<bj::object>> read;
  if (auto c = rsys().currentShared()) {
    DataCommands& data = c->data();
    // The month query ends at p.to, which requestPeriod() sets to the day after the month, while
    // the last day itself went to setRequestedPeriod() above.
    if (period == kDay)
      read.emplace(co_await turn(data.getErrReportDailyData(p.first)));
    else
      read.emplace(co_await turn(data.getErrReportMonthlyData(p.first, p.to)));
  }
  // Refused, not sent or unanswered: a failed read, never a period without errors.
  const bool failed = !read || !*read;
  if (read && !*read) qCWarning(lcUi) << "error counts not loaded:" << read->word();
  if (!failed) {
    m_rows = errReportRows(**read, pointNamesOf(rsys().currentShared()), errorCodeTextsOf(rsys().currentShared()));
    m_shownPeriod = period;
  }
  finish(failed);
}

bool ErrorReportPage::showReport() {
  std::vector<QStringList> rows;
  for (const ErrRow& r : m_rows) {
    // One row per device: its codes and counts one under the other; no codes, no row.
    if (r.errors.empty()) continue;
    // Codes and counts grow in step, so line n of one cell belongs to line n of the other: E1
    // three times and U4 once give "E1\nU4" beside "3\n1".
    QStringList codes, counts;
    for (const auto& [code, count] : r.errors) {
      codes << code;
      counts << count;
    }
    rows.push_back({r.name, codes.join(u'\n'), counts.join(u'\n')});
  }
  m_table->setRows(std::move(rows));
  return !m_rows.empty();
}

QWidget* ErrorReportPage::table() {
  // Kept in this class's own typed pointer for setRows(); the base stores the returned widget
  // separately and uses it for visibility.
  m_table = new ReportTable(
      {QStringLiteral("dev_name"), QStringLiteral("err_code"), QStringLiteral("err_code_freq")},
      {.rowHeight = 25, .lineHeight = 18, .inset = 10, .topInset = 5, .rules = true, .titleVerticalSpace = 20});
  m_table->setObjectName(QStringLiteral("errReportTable"));
  return m_table;
}

CsvRows ErrorReportPage::csvRows() const {
  return errReportCsv(
      m_rows, firstDay(), lastDay(), m_shownPeriod, displayLocale().language,
      [](const QString& key) { return rsys().getWord(key); }, toDate());
}

QString ErrorReportPage::csvFileName() const {
  return reportFileName(QStringLiteral("err_report"), firstDay(), lastDay(), m_shownPeriod, displayLocale().language);
}

QString ErrorReportPage::pdfFileName() const {
  return reportDocumentNames(rsys().getWord(QStringLiteral("err_report")), firstDay(), lastDay(), m_shownPeriod,
                             QString(), displayLocale().language)
      .fileName;
}

PdfPreviewPage::Builder ErrorReportPage::pdfBuilder() const {
  // Rows, days and period are copied into the builder, so it does not depend on what the page
  // holds later; the controller is looked up when the builder runs.
  return [rows = m_rows, first = firstDay(), last = lastDay(), period = m_shownPeriod, toDate = toDate()] {
    return makeErrReportPdf(rsys().currentShared(), rows, first, last, period, toDate);
  };
}

}  // namespace zelmo
