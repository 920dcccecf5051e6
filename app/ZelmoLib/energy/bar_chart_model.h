#pragma once
// The energy management page's data side: meter kinds and meters, category mode from the
// report settings, billing months and fiscal years, the holders the screen writes, the
// hourly, daily and monthly loader that follows them (only the newest load is shown), the
// chart series of the shown reply and its CSV export.
#include <QDate>
#include <QDateTime>
#include <QObject>
#include <QString>
#include <QStringList>
#include <boost/json.hpp>
#include <memory>
#include <optional>

#include <qcoro/qcorotask.h>

#include "ZelmoLib/energy/energy_csv.h"
#include "ZelmoLib/energy/energy_series.h"
#include "ZelmoLib/observable.h"
#include "ZelmoLib/reports/billing_periods.h"
#include "ZelmoLib/reports/newest_load.h"
#include "app_export.h"

namespace zelmo {

class LocalSettings;
class ZelmoController;

// The state of the newest meter data load.
struct EnergyLoad {
  enum class State { NotLoaded, Loading, Done, Failed };
  State state = State::NotLoaded;
  // Done: point id -> values (empty when the controller gave nothing).
  std::shared_ptr<const boost::json::object> data;
  quint64 generation = 0;
  bool operator==(const EnergyLoad& o) const { return state == o.state && generation == o.generation; }
};

class ZELMO_MODEL_EXPORT BarChartModel : public QObject {
  Q_OBJECT
 public:
  // `controller`: the connection the chart reads from, held weakly since a new login replaces
  // it; `preferences`: the stored meter choices. `reportSettings`: the document of
  // `loadReportSettings` (empty when refused).
  BarChartModel(std::weak_ptr<ZelmoController> controller, LocalSettings& preferences,
                boost::json::object reportSettings, const QDateTime& openedAt = QDateTime::currentDateTime(),
                QObject* parent = nullptr);
  ~BarChartModel() override;

  const boost::json::object reportSettings;
  const QDateTime openedAt;
  const BillingPeriods periods;
  int startDay() const { return periods.startDay(); }
  int startMonth() const { return periods.startMonth(); }

  bool showCategories = false;
  bool showGenerators = false;
  bool showWaterConsumption = false;
  bool showRecycledWater = false;
  // Category mode: the enabled categories (by key) and the switched-on groups.
  energy::EnergyGroups groups;
  // Generator points, then every enabled category's points; consumption, then recycled.
  QStringList energyCategoryPointIds;
  QStringList waterCategoryPointIds;
  // Outside category mode: the controller's meters in point-list order.
  QStringList energyMeterIds;
  QStringList waterMeterIds;

  const QStringList periodWords{QStringLiteral("day"), QStringLiteral("month"), QStringLiteral("year")};

  Observable<int> periodProvider{energy::kDay};
  Observable<int> kindProvider{energy::kEnergy};
  Observable<QDate> dayProvider;
  // 1 January of the billing month's billing year.
  Observable<QDate> monthYearProvider;
  Observable<QString> billingMonthProvider;
  Observable<QString> fiscalYearProvider;
  Observable<QStringList> chosenEnergyMetersProvider;
  Observable<QStringList> chosenWaterMetersProvider;
  Observable<EnergyLoad> energyDataProvider;

  // The billing months of the year in `monthYearProvider`, labelled with that year's dates;
  // the fiscal years as built on opening.
  std::vector<PeriodEntry> billingMonths() const;
  const std::vector<PeriodEntry>& fiscalYears() const { return periods.fiscalYearList(); }

  // "E" or "W" of a kind index.
  static QString kindKey(int kind) { return kind == energy::kWater ? QStringLiteral("W") : QStringLiteral("E"); }
  // The points a load of `kind` requests.
  QStringList requestPoints(int kind) const;
  // The unit of a kind: the "unit" of the last point of its list ("kWh" / "m3" when none);
  // empty for an empty list.
  QString unitText(int kind) const;

  // The shown reply, its series and the period it belongs to (set when a result is shown).
  boost::json::object energyData;
  SeriesList series;
  energy::EnergySeries shown;
  struct Period {
    int kind = energy::kEnergy;
    int period = energy::kDay;
    QDate day;
    int billingYear = 0;
    QString billingMonth;
    QDate fiscalYearStart;
  };
  Period shownPeriod;

  // The first load; afterwards every change of a watched holder loads again (once per
  // event-loop turn). Nothing is requested before.
  void start();

  // Rows and file name of the chart on show; none ("nodata") while nothing is shown.
  struct CsvExport {
    CsvRows rows;
    QString fileName;
  };
  std::optional<CsvExport> csvExport(const QDateTime& now = QDateTime::currentDateTime()) const;

  // Names, words and the clock the shown period ends at; tests replace them.
  std::function<std::shared_ptr<const boost::json::object>(const QString&)> pointData;
  std::function<QDateTime()> clock;
  std::function<QString(const QString&)> word;
  std::optional<QString> language;

 private:
  std::weak_ptr<ZelmoController> m_controller;
  QCoro::Task<void> load(LatestTask::Turn turn);
  // Shows the result of the latest load, `number`.
  void finish(quint64 number, const Period& period, std::optional<boost::json::object> data);
  energy::EnergySeries build(const boost::json::object& reply, const Period& period) const;

  NewestLoad m_loads;
};

}  // namespace zelmo
