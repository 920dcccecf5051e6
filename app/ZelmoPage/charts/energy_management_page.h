#pragma once
// The energy management page: kind and period tabs, the period row (day arrows and date,
// billing month and its year, fiscal year), the meter choice, and the stacked bar chart of
// the loaded meters or categories with its legend and accumulated total; the CSV export of
// the chart on show. The data side is `BarChartModel`.
#include <QPointer>

class QTableWidget;
#include <boost/json.hpp>
#include <memory>

#include <qcoro/qcorotask.h>

#include "ZelmoLib/energy/bar_chart_model.h"
#include "ZelmoWidget/charts/chart_series.h"
#include "ZelmoWidget/kit/zelmo_page.h"
#include "app_export.h"

namespace zelmo {

class ChartBar;
class ChartLegendList;
namespace chartpages {
class ChartDataArea;
}

class ZELMO_EXPORT BarChart : public ZelmoPage {
  Q_OBJECT
 public:
  // `reportSettings`: the document of `loadReportSettings` (empty when refused).
  explicit BarChart(boost::json::object reportSettings, const QDateTime& now = QDateTime::currentDateTime(),
                    QWidget* parent = nullptr);
  ~BarChart() override;

  BarChartModel& model() { return *m_model; }

  // The meter choice of the kind on show.
  QCoro::Task<void> selectDevices();
  // The CSV button.
  QCoro::Task<void> exportCsv();

  // On show (none while not).
  ChartBar* chart() const;
  ChartLegendList* legend() const;
  // The chart's figures as a table under it (rows as the chart's bars, columns its series).
  QTableWidget* figures() const;

 protected:
  QWidget* build() override;
  void resizeEvent(QResizeEvent* e) override;

 private:
  QWidget* periodRow();
  QWidget* meterButton();
  QWidget* dataArea();
  void showLoad(const EnergyLoad& load);
  void applyData();
  void showFigures();
  void placeChart();
  QSize chartSize() const;

  std::unique_ptr<BarChartModel> m_model;
  QList<QWidget*> m_header;
  QList<QWidget*> m_items;
  QPointer<chartpages::ChartDataArea> m_area;
  QPointer<ChartBar> m_chart;
  QPointer<QWidget> m_chartPanel;
  QPointer<QTableWidget> m_figures;
  Observable<QString> m_unit;
  ChartSeries m_shown;
};

}  // namespace zelmo
