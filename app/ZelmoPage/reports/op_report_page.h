#pragma once
// The operation-time report: how long each point operated in one day, one billing month, one
// fiscal year or its lifetime, as a table of names and "HH:MM" times, with its CSV file and
// its PDF.
#include <QStringList>

#include "ZelmoPage/reports/report_period_page.h"

namespace zelmo {

class ReportTable;

class ZELMO_EXPORT OperationReportPage : public ReportPeriodPage {
  Q_OBJECT
 public:
  // `settings`: the report settings (empty when they did not load); `points`: the ids whose
  // times are asked for.
  OperationReportPage(const boost::json::object& settings, QStringList points,
                      const QDateTime& today = QDateTime::currentDateTime(), QWidget* parent = nullptr);

  // The rows on show (empty while a request runs).
  const reports::OpReportRows& rows() const { return *m_rows; }
  ReportTable* reportTable() const { return m_table; }
  static QString durationToString(qint64 minutes) { return reports::durationToString(minutes); }

 protected:
  QCoro::Task<void> request(LatestTask::Turn turn) override;
  void clearReport() override { m_rows = std::make_shared<const reports::OpReportRows>(); }
  bool reportEmpty() const override { return m_rows->empty(); }
  CsvRows csvRows() const override;
  QString csvFileName() const override;
  PdfPreviewPage::Builder pdfBuilder() const override;
  QString pdfFileName() const override;
  QWidget* table() override;
  bool showReport() override;
  void resizeEvent(QResizeEvent* e) override;

 private:
  const QStringList m_points;
  // Shared with the table, which makes only the rows it shows.
  std::shared_ptr<const reports::OpReportRows> m_rows = std::make_shared<const reports::OpReportRows>();
  int m_shownPeriod = reports::kDay;
  ReportTable* m_table = nullptr;
};

}  // namespace zelmo
