#pragma once
// The QOR data analysis page: one stacked bar per QOR point of its consumption in the five
// operating states over one day or one billing month, the legend, and the CSV export of
// the quarter-hour rows behind the bars. A tap under a bar opens that point's detail page;
// the chart reopens at the scroll position of the tap when the detail page goes back. The
// data side is `qor::QorAnalysisModel`.
#include <QDateTime>
#include <QPointF>
#include <QPointer>
#include <boost/json.hpp>
#include <memory>
#include <optional>

#include <qcoro/qcorotask.h>

#include "ZelmoLib/qor/qor_analysis.h"
#include "ZelmoWidget/charts/chart_series.h"
#include "ZelmoWidget/kit/zelmo_page.h"
#include "ZelmoWidget/charts/chart_bar.h"
#include "app_export.h"

#include <QLabel>
#include <QScrollArea>
#include <QTableWidget>

namespace zelmo {

class ChartLegendList;
namespace chartpages {
class ChartDataArea;
}

// The result area of both QOR chart pages: `area` (spinner, no-data view, or the legend over
// the horizontally scrolling `strip`) in a vertically scrolling column whose legend takes
// the rows its width needs.
QScrollArea* qorResultColumn(chartpages::ChartDataArea* area, QScrollArea* strip);
// Sets the legend's height for the column's width; again after each new series.
void qorFitLegend(QScrollArea* column, chartpages::ChartDataArea* area);

class ZELMO_EXPORT QorDataAnalysisPage : public ZelmoPage {
  Q_OBJECT
 public:
  // `reportSettings`: the document of `loadReportSettings` (empty when it failed).
  explicit QorDataAnalysisPage(boost::json::object reportSettings, const QDateTime& now = qor::now(),
                               QWidget* parent = nullptr);
  ~QorDataAnalysisPage() override;

  qor::QorAnalysisModel& model() { return *m_model; }

  // The series colours (the first five are the states') and the offset the detail page
  // leaves for the chart to reopen at.
  static const std::vector<QColor>& colorsList() { return qor::colorsList(); }
  static std::optional<QPointF>& savedChartOffset() { return qor::savedChartOffset(); }

  // The save action: the rows of the last load as a CSV file in the downloads folder.
  QCoro::Task<void> createCsvV1();

  // On show (none before the first result).
  ChartBar* chart() const { return m_chart; }
  ChartLegendList* legend() const;
  QScrollArea* chartStrip() const { return m_strip; }
  // The chart's figures, shown with the chart.
  QTableWidget* figures() const { return m_figures; }
  // The period of the figures on show, over the chart and the table (hidden while a load
  // runs or failed), and the period picked but not loaded yet (hidden while it is the one
  // on show or being loaded).
  QLabel* shownPeriodLabel() const { return m_shownPeriod; }
  QLabel* pickedPeriodLabel() const { return m_pickedPeriod; }
  // The chart's size for a window of `window` and `points` bars.
  static QSize chartSize(QSize window, int points, double heightShare = 2.8);
  // The least height of the chart, however short the room under the legend.
  static constexpr int kMinChartHeight = 280;

 protected:
  QWidget* build() override;
  void resizeEvent(QResizeEvent* e) override;
  void showEvent(QShowEvent* e) override;
  bool eventFilter(QObject* watched, QEvent* e) override;

 private:
  QWidget* selectorRow();
  QWidget* resultArea();
  void showResult(const qor::AnalysisLoad& load);
  // The figures table: one row per point, its five states and their total.
  void fillFigures();
  // Loads the period the selectors show.
  void requestLoad();
  // The texts of the shown and the picked period.
  void showPeriods();
  void placeChart();
  QSize windowSize() const;

  std::unique_ptr<qor::QorAnalysisModel> m_model;
  QPointer<chartpages::ChartDataArea> m_area;
  QPointer<ChartBar> m_chart;
  QPointer<QScrollArea> m_strip;
  QPointer<QScrollArea> m_column;
  QPointer<QTableWidget> m_figures;
  QPointer<QLabel> m_shownPeriod;
  QPointer<QLabel> m_pickedPeriod;
  ChartSeries m_shown;
  int m_shownPoints = 0;
};

}  // namespace zelmo
