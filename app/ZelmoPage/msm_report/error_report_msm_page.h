#pragma once
// The report tab of a multi-site manager: the error counts of every connected site for one
// day or one report month, per site and per error code, in two tables; a CSV export; and,
// for administrators, the mailing settings of the manager's error report. What must outlive
// the page (period, result, loading flag, report day) lives in the main page's
// `ErrorReportMsmPageProvs`. The load visits the sites one after the other in site command
// mode; sites it could not read are named under the tables and in the CSV. It loads when
// it is shown without a result for the chosen period, and again when the period changes.
#include <QDate>
#include <QStringList>
#include <boost/json.hpp>
#include <vector>

#include "ZelmoLib/reports/csv_file.h"
#include "ZelmoLib/status/alert_codes.h"
#include "ZelmoPage/shell/page_table.h"
#include "ZelmoLib/latest_task.h"
#include "ZelmoWidget/kit/zelmo_page.h"
#include "app_export.h"

namespace zelmo {

// The days of a report month: the first day, the end date of the request (the day after the
// last) and the last day.
struct ReportMonth {
  QDate first;
  QDate end;
  QDate last;
};

// Year `year`, month index `monthIndex` (0 = January) and report day `reportDay` (1 to 28):
// a report day up to 15 starts in the month named, from 16 on in the month before.
ZELMO_EXPORT ReportMonth reportMonth(int year, int monthIndex, int reportDay);

// "2024/3/5 " for the languages "JP", "CH", "TW" and "HK", "5/3/2024 " for the others.
ZELMO_EXPORT QString getTimeStringFormat(const QDate& date);

class ZELMO_EXPORT ErrorReportMsmPage : public ZelmoPage {
  Q_OBJECT
 public:
  explicit ErrorReportMsmPage(ErrorReportMsmPageProvs& provs, QWidget* parent = nullptr);

  // The label of a report month: first and last day through `getTimeStringFormat`.
  QString monthPeriod(int year, int monthIndex) const;
  // Steps through the sites and publishes the counts; the "refresh" button starts it.
  QCoro::Task<void> loadData();
  // Ends a running load and empties the result.
  void resetTableData();
  // The CSV file of the shown report ("msm_error_report_" + period + ".csv") and its rows.
  QString csvFileName() const;
  CsvRows csvRows() const;
  QCoro::Task<void> createCsvV1();

  const std::vector<QStringList>& siteRows() const { return m_siteRows; }
  const std::vector<QStringList>& codeRows() const { return m_codeRows; }
  // The loads begun and the results reset so far.
  quint64 loadTurns() const { return m_loads.turns(); }
  int currentReportDay() const { return m_provs.reportDay.value(); }

 protected:
  QWidget* build() override;
  void showEvent(QShowEvent* e) override;

 private:
  QCoro::Task<void> readReportSettings();
  // Loads on the next turn unless a load runs or the result is the chosen period's; only a
  // page on show loads (a load takes the manager's command site).
  void loadWhenShown();
  QCoro::Task<void> editSettings();
  QCoro::Task<void> save();
  QWidget* periodInputs(int periodIndex);
  QWidget* createTableWidget();
  // Site rows and code rows from the result.
  void buildRows(const boost::json::object& errorData);
  QString siteName(const QString& siteId) const;

  ErrorReportMsmPageProvs& m_provs;
  boost::json::object m_monthMap;
  // The entries of `m_monthMap` whose report month has begun by today.
  boost::json::object offeredMonths(int year, int reportDay) const;
  QStringList m_siteHeaders;
  QStringList m_codeHeaders;
  std::vector<QStringList> m_siteRows;
  std::vector<QStringList> m_codeRows;
  bool m_settingsAsked = false;
  bool m_loadQueued = false;
  LatestTask m_loads;  // a load, superseded by a newer one or a reset
};

}  // namespace zelmo
