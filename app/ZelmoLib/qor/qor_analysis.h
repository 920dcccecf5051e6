#pragma once
// The data side of the QOR analysis pages: the quarter-hour rows of "get_qor" summed per
// point and operating state (cool, heat, standby, fan, heater, always in this order), the
// chart series, the CSV of the rows behind a loaded period, the hourly or daily buckets of
// one point, and the analysis page's holders with its loader (only the newest load counts).
//
// A result is {point id: [row, ...]}, a row [stamp "yyyyMMddHHmm", cool, heat, standby,
// fan, heater] in kWh. Rows of another form, and values that are no numbers, count as
// nothing.
#include <QDate>
#include <QDateTime>
#include <QObject>
#include <QPointF>
#include <QString>
#include <QStringList>
#include <array>
#include <boost/json.hpp>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include <qcoro/qcorotask.h>

#include "ZelmoLib/observable.h"
#include "ZelmoLib/reports/billing_periods.h"
#include "ZelmoLib/reports/csv_file.h"
#include "ZelmoLib/reports/newest_load.h"
#include "ZelmoLib/reports/series_data.h"
#include "app_export.h"

namespace zelmo {
class ZelmoController;
}

namespace zelmo::qor {

// "Now" of the QOR pages; tests set it.
ZELMO_MODEL_EXPORT QDateTime now();
// None restores the system clock.
ZELMO_MODEL_EXPORT void setClock(std::function<QDateTime()> clock);

// The analysis chart's scroll offset that the detail page's back arrow leaves for the
// analysis chart to reopen at; cleared by every analysis load.
ZELMO_MODEL_EXPORT std::optional<QPointF>& savedChartOffset();

// The twelve series colours; the QOR pages use the first five.
ZELMO_MODEL_EXPORT const std::vector<QColor>& colorsList();
inline constexpr int kStateCount = 5;
inline constexpr std::array<const char*, kStateCount> kStateWords{"cool", "heat", "standby", "fan", "heater"};

using StateValues = std::array<double, kStateCount>;

// A row's stamp as twelve digits, whether it came as text or as a number; none otherwise.
ZELMO_MODEL_EXPORT std::optional<QString> rowStamp(const boost::json::value& row);
// The five values of a row (no number counts 0); none for a row that is no list.
ZELMO_MODEL_EXPORT std::optional<StateValues> rowValues(const boost::json::value& row);

struct PointTotal {
  QString id;
  StateValues values{};  // each rounded to three decimals
  bool operator==(const PointTotal&) const = default;
};
struct AnalysisPeriod;
// One total per point of the result, in the result's order; with a `period`, of the quarter
// hours of its days only (a controller adds the first hour of the day after).
ZELMO_MODEL_EXPORT std::vector<PointTotal> pointTotals(const boost::json::object& result,
                                                       const AnalysisPeriod* period = nullptr);

// Five series (colour i and state word i), one point per total labelled with the point id.
ZELMO_MODEL_EXPORT SeriesList analysisSeries(const std::vector<PointTotal>& totals, const QStringList& stateNames);

// The period of one analysis load.
struct AnalysisPeriod {
  int kind = 0;  // 0 one day, 1 one billing month
  QDate day;     // kind 0
  int billingYear = 0;
  QString billingMonth;  // "0" .. "11"
  QDate first;           // the first day
  QDate last;            // the last day
  QDate to;              // the day after the last: the request's "to"
  bool operator==(const AnalysisPeriod&) const = default;
};
ZELMO_MODEL_EXPORT AnalysisPeriod dayPeriod(const QDate& day);
ZELMO_MODEL_EXPORT AnalysisPeriod monthPeriod(const BillingPeriods& periods, int billingYear, const QString& key);
// The period as the page and the CSV name it, dates in `pattern`: the day, or the billing
// month's first and last day ("01/11/2026 - 30/11/2026"); a month that holds `today` ends at
// today and says so with `toDateWord`.
ZELMO_MODEL_EXPORT QString periodText(const AnalysisPeriod& p, const QString& pattern, const QDate& today,
                                      const QString& toDateWord);

struct CsvInput {
  const boost::json::object* data = nullptr;
  AnalysisPeriod period;
  QDateTime now;
  std::optional<QString> language;
  std::function<QString(const QString&)> word;
  // The point's "name"; none when the point list has none.
  std::function<std::optional<QString>(const QString&)> pointName;
};
struct CsvExport {
  CsvRows rows;
  QString fileName;
};
// The rows and the file name of the export; one row per quarter hour from the period's
// first moment up to its end (or now, when that comes first), every value in kWh with three
// decimals.
ZELMO_MODEL_EXPORT CsvExport analysisCsv(const CsvInput& in);

// The detail page's series of one period: 24 hourly buckets of `day` (kind 0) or one per
// day from `first` to the day before `to` (kind 1), labelled "00".."23" or "dd/MM"
// ("MM/dd" for the year-first languages). Only the rows of those days count.
struct DetailInput {
  const boost::json::object* data = nullptr;
  int kind = 0;
  QDate day;
  QDate first;
  QDate to;
  std::optional<QString> language;
  QStringList stateNames;
};
ZELMO_MODEL_EXPORT SeriesList detailSeries(const DetailInput& in);

// The state of the newest analysis load.
struct AnalysisLoad {
  enum class State { Loading, Failed, Done };
  State state = State::Loading;
  quint64 generation = 0;
  bool operator==(const AnalysisLoad&) const = default;
};

class ZELMO_MODEL_EXPORT QorAnalysisModel : public QObject {
  Q_OBJECT
 public:
  // `controller`: the connection the analysis reads from, held weakly since a new login
  // replaces it. `reportSettings`: the document of `loadReportSettings` (empty when refused);
  // only its "start_day" counts.
  QorAnalysisModel(std::weak_ptr<ZelmoController> controller, boost::json::object reportSettings,
                   const QDateTime& openedAt = now(), QObject* parent = nullptr);

  const BillingPeriods periods;
  QStringList stateNames;

  Observable<int> periodProvider{0};
  Observable<QDate> dayProvider;
  // 1 January of the chosen billing year.
  Observable<QDate> yearProvider;
  Observable<QString> billingMonthProvider;
  // Written by "show": every new value starts a load.
  Observable<qint64> loadProvider{0};
  Observable<QPointF> scrollOffsetProvider{QPointF(0, 0)};
  Observable<AnalysisLoad> resultProvider;
  // The billing months, rebuilt at every load for the year then chosen.
  Observable<std::vector<PeriodEntry>> monthListProvider;

  QStringList pointIds;
  // Of the last completed load: its series, its result (the export data) and its period,
  // which the page heads the chart and the table with and the CSV is named after.
  SeriesList series;
  boost::json::object exportData;
  std::optional<AnalysisPeriod> exportPeriod;
  // Of the last billing-month load: its first day and the day after its last (00:00).
  QDateTime monthStart;
  QDateTime monthEnd;

  // The first load; later ones follow `loadProvider`.
  void start();
  // The period the selectors name now (what "show" loads).
  AnalysisPeriod pickedPeriod() const;
  // None ("nodata") while there is nothing to export.
  std::optional<CsvExport> csvExport(const QDateTime& at = now()) const;

  // Names and words; tests replace them.
  std::function<std::optional<QString>(const QString&)> pointName;
  std::function<QString(const QString&)> word;
  std::optional<QString> language;

 private:
  std::weak_ptr<ZelmoController> m_controller;
  QCoro::Task<void> load(LatestTask::Turn turn);

  NewestLoad m_loads;
};

}  // namespace zelmo::qor
