#pragma once
// The error report: which error codes each device raised in one day or one billing month
// and how often, as a table with a device's codes and counts stacked in one row, with its
// CSV file and its PDF.
#include "ZelmoPage/reports/report_period_page.h"

namespace zelmo {

class ReportTable;

class ZELMO_EXPORT ErrorReportPage : public ReportPeriodPage {
  Q_OBJECT
 public:
  explicit ErrorReportPage(const boost::json::object& settings, const QDateTime& today = QDateTime::currentDateTime(),
                           QWidget* parent = nullptr);

  const reports::ErrReport& rows() const { return m_rows; }
  ReportTable* reportTable() const { return m_table; }

 protected:
  QCoro::Task<void> request(LatestTask::Turn turn) override;
  void clearReport() override { m_rows.clear(); }
  bool reportEmpty() const override { return m_rows.empty(); }
  CsvRows csvRows() const override;
  QString csvFileName() const override;
  PdfPreviewPage::Builder pdfBuilder() const override;
  QString pdfFileName() const override;
  QWidget* table() override;
  bool showReport() override;

 private:
  reports::ErrReport m_rows;
  int m_shownPeriod = reports::kDay;
  ReportTable* m_table = nullptr;
};

}  // namespace zelmo
