#pragma once
// The trend graph page: the period (day arrows, date field, start-hour drum), the span
// menu, the series choice, the tabs of the trend points and the line chart with its
// legend, and the CSV export of the data on show. The data side is `TimeAxisModel`.
#include <QPointer>
#include <boost/json.hpp>
#include <memory>

#include <qcoro/qcorotask.h>

#include "ZelmoLib/trend/time_axis_model.h"
#include "ZelmoWidget/charts/chart_series.h"
#include "ZelmoWidget/kit/zelmo_page.h"
#include "app_export.h"

namespace zelmo {

class ChartLine;
class ChartLegendList;
namespace chartpages {
class ChartDataArea;
}

class ZELMO_EXPORT TimeAxis : public ZelmoPage {
  Q_OBJECT
 public:
  // `trendPointList`: the [point id, attribute] pairs of `getPointListTrend`.
  explicit TimeAxis(const boost::json::array& trendPointList, const QDateTime& now = QDateTime::currentDateTime(),
                    QWidget* parent = nullptr);
  ~TimeAxis() override;

  TimeAxisModel& model() { return *m_model; }

  // The series choice of one tab; refuses a choice of more than four.
  QCoro::Task<void> selectDevices(QString tab);
  // The CSV button.
  QCoro::Task<void> exportCsv();

  // The left-axis label of a tab.
  QString axisLabel(const QString& tab);

  // On show (none while not).
  ChartLine* chart() const;
  ChartLegendList* legend() const;

 protected:
  QWidget* build() override;
  void resizeEvent(QResizeEvent* e) override;

 private:
  QWidget* periodRow();
  QWidget* spanRow();
  QWidget* chartArea();
  void showLoad(const TrendLoad& load);
  void applyData();
  void placeChart();
  QSize chartSize() const;

  std::unique_ptr<TimeAxisModel> m_model;
  QList<QWidget*> m_header;
  QList<QWidget*> m_items;
  QPointer<chartpages::ChartDataArea> m_area;
  QPointer<ChartLine> m_chart;
  QPointer<QWidget> m_chartPanel;
  Observable<QString> m_chartLabel;
  std::vector<ChartProperty> m_shown;
};

}  // namespace zelmo
