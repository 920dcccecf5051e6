/*
 * Reads operating times for a fixed list of points over a day, billing month, fiscal year or
 * lifetime, and shows, exports or prints them. The base class runs request(), which picks the
 * query by period, wraps the answer in a shared row source and calls finish(); on success that
 * leads to showReport(). The table draws rows from this source on demand, while CSV and PDF ask it
 * for all rows at once. m_rows is replaced as a whole and is never null, so an empty report is an
 * empty source.
 */
#include "ZelmoPage/reports/op_report_page.h"

#include <QResizeEvent>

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

OperationReportPage::OperationReportPage(const bj::object& settings, QStringList points, const QDateTime& today,
                                         QWidget* parent)
    : ReportPeriodPage(
          settings,
          {QStringLiteral("day"), QStringLiteral("month"), QStringLiteral("year"), QStringLiteral("lifetime")},
          QStringLiteral("op"), today, parent),
      m_points(std::move(points)) {
  setObjectName(QStringLiteral("operationReportPage"));
  title = QStringLiteral("op_report");
}

QCoro::Task<void> OperationReportPage::request(LatestTask::Turn turn) {
  const int period = periodIndex.value();
  const RequestPeriod p = requestPeriod();
  // The lifetime has no days of its own: requestPeriod() merely hands back the stored m_first and
  // m_last, and the total query takes nothing but the points.
  if (period != kLifetime) setRequestedPeriod(p.first, p.last);
  std::optional<Outcome<bj::object>> read;
  if (auto c = rsys().currentShared()) {
    DataCommands& data = c->data();
    // The end differs by period: for a month p.to is the day after the last one, for a fiscal year
    // it is the last day itself.
    if (period == kDay)
      read.emplace(co_await turn(data.getDailyOpReportData(p.first, m_points)));
    else if (period == kMonth)
      read.emplace(co_await turn(data.getMonthlyOpReportData(p.first, p.to, m_points)));
    else if (period == kYear)
      read.emplace(co_await turn(data.getYearlyOpReportData(p.first, p.to, m_points)));
    else
      read.emplace(co_await turn(data.getTotalOpTime(m_points)));
  }
  // Refused, not sent or unanswered: a failed read, never a period without operation.
  const bool failed = !read || !*read;
  if (read && !*read) qCWarning(lcUi) << "operation times not loaded:" << read->word();
  if (!failed) {
    // The answer is moved out of `read` into a shared document, so `read` must not be used for its
    // contents after this line.
    m_rows = std::make_shared<const OpReportRows>(std::make_shared<const bj::object>(std::move(**read)), period,
                                                  operatedPointsOf(rsys().currentShared()),
                                                  pointNamesOf(rsys().currentShared()));
    m_shownPeriod = period;
  }
  finish(failed);
}

// The row callback holds its own reference to the source, so the table can still ask for rows
// after clearReport() has put an empty source in m_rows.
bool OperationReportPage::showReport() {
  // The table asks only for the rows it shows.
  m_table->setRows(static_cast<int>(m_rows->size()), [shown = m_rows](int i) {
    OpRow r = shown->at(static_cast<std::size_t>(i));
    return QStringList{std::move(r.name), std::move(r.duration)};
  });
  return !m_rows->empty();
}

QWidget* OperationReportPage::table() {
  m_table = new ReportTable({QStringLiteral("dev_name"), QStringLiteral("op_info")});
  m_table->setObjectName(QStringLiteral("opReportTable"));
  return m_table;
}

void OperationReportPage::resizeEvent(QResizeEvent* e) {
  // A resize can come before table() has made the widget, hence the null check; the width that
  // counts is the window's, not the page's.
  ReportPeriodPage::resizeEvent(e);
  // Rows are 25 pixels high in a wide window, 40 in a narrow one.
  if (m_table) m_table->setRowHeight(ZelmoMetrics::isWide(window()->width()) ? 25 : 40);
}

CsvRows OperationReportPage::csvRows() const {
  return opReportCsv(
      m_rows->all(), firstDay(), lastDay(), m_shownPeriod, displayLocale().language,
      [](const QString& key) { return rsys().getWord(key); }, toDate());
}

QString OperationReportPage::csvFileName() const {
  return reportFileName(QStringLiteral("op_report"), firstDay(), lastDay(), m_shownPeriod, displayLocale().language);
}

QString OperationReportPage::pdfFileName() const {
  // The lifetime word is handed over as well because this page, unlike the error report, can show
  // a period without first and last day.
  return reportDocumentNames(rsys().getWord(QStringLiteral("op_report")), firstDay(), lastDay(), m_shownPeriod,
                             rsys().getWord(QStringLiteral("lifetime")), displayLocale().language)
      .fileName;
}

PdfPreviewPage::Builder OperationReportPage::pdfBuilder() const {
  // all() runs here, when the builder is made, so every row is copied into it and a later change
  // of period leaves the document as it was.
  return [rows = m_rows->all(), first = firstDay(), last = lastDay(), period = m_shownPeriod, toDate = toDate()] {
    return makeOpReportPdf(rsys().currentShared(), rows, first, last, period, toDate);
  };
}

}  // namespace zelmo
