#pragma once
// What the operation-time and error report pages share: the period tabs and the period row
// (day arrows and date, billing month and its year, fiscal year), the request that follows
// them (only the newest reply is shown; the report is empty from the moment a request
// starts), the result area (spinner, no-data screen, table) and the print and save actions.
#include <QDate>
#include <algorithm>
#include <QPointer>
#include <boost/json.hpp>
#include <memory>

#include <qcoro/qcorotask.h>

#include "ZelmoLib/reports/billing_periods.h"
#include "ZelmoLib/reports/csv_file.h"
#include "ZelmoLib/reports/newest_load.h"
#include "ZelmoLib/reports/report_data.h"
#include "ZelmoPage/billing/pdf_preview_page.h"
#include "ZelmoWidget/kit/zelmo_page.h"
#include "app_export.h"

namespace zelmo {

class ZELMO_EXPORT ReportPeriodPage : public ZelmoPage {
  Q_OBJECT
 public:
  enum class State { Loading, Failed, Empty, Data };

  // `periodWords`: the word keys of the tabs; `today` is "today" for the billing periods.
  ReportPeriodPage(const boost::json::object& settings, QStringList periodWords, QString typeWord,
                   const QDateTime& today, QWidget* parent = nullptr);
  ~ReportPeriodPage() override;

  const QStringList periods;
  Observable<int> periodIndex{reports::kDay};
  Observable<QDate> day;
  Observable<QDate> billingYear;
  Observable<QString> monthKey;
  Observable<QString> fiscalYearKey;
  Observable<State> state{State::Loading};

  const BillingPeriods& billingPeriods() const { return m_periods; }
  // The period of the last request (for a day both are the day).
  QDate firstDay() const { return m_first; }
  QDate lastDay() const { return m_last; }
  // Whether that period runs on past today's end (a month or a year that holds today): its
  // days go up to today, and the files say "(to date)" as the screen does.
  bool toDate() const { return m_toDate; }
  // The period the inputs name now: its days and the "to" its request carries.
  reports::RequestPeriod requestPeriod() const;

  // The save and print actions: "nodata" while the report is empty.
  QCoro::Task<void> exportCsv();
  QCoro::Task<void> print();

 protected:
  QWidget* build() override;

  // The request of the period, awaited through `turn`; fills the report through `finish`.
  virtual QCoro::Task<void> request(LatestTask::Turn turn) = 0;
  // Empties the report.
  virtual void clearReport() = 0;
  virtual bool reportEmpty() const = 0;
  // The CSV rows and the file name of the report on show.
  virtual CsvRows csvRows() const = 0;
  virtual QString csvFileName() const = 0;
  // The builder of the report on show, and the file name of its shared copy.
  virtual PdfPreviewPage::Builder pdfBuilder() const = 0;
  virtual QString pdfFileName() const = 0;
  // The table control (made once).
  virtual QWidget* table() = 0;
  // After a new report is in: whether it has rows to show.
  virtual bool showReport() = 0;

  // A period that runs on past today holds the days up to today: it is labelled so.
  void setRequestedPeriod(const QDate& first, const QDate& last) {
    const HeldPeriod held = heldPeriod(first, last, m_today);
    m_first = held.first;
    m_last = held.last;
    m_toDate = held.toDate;
  }
  // The newest load's reply is in (`failed` for an error): shows it.
  void finish(bool failed);

 private:
  QWidget* periodRow();
  QWidget* resultArea();
  QCoro::Task<void> startLoad(LatestTask::Turn turn);

  BillingPeriods m_periods;
  NewestLoad m_load;
  QDate m_first;
  QDate m_last;
  QDate m_today;
  bool m_toDate = false;
  QString m_type;
  QPointer<QWidget> m_spinner;
  QPointer<QWidget> m_empty;
  QPointer<QWidget> m_failed;
  QPointer<QWidget> m_table;
};

}  // namespace zelmo
