#pragma once
// The QOR analysis detail page of one point: its consumption in the five operating states
// per hour of the analysed day, or per day of the analysed billing month, from one request
// made when the page is first shown. Its back arrow hands the analysis chart's scroll
// offset back, so that the analysis chart reopens where it was tapped.
#include <QDate>
#include <QPointF>
#include <QPointer>
#include <QString>
#include <boost/json.hpp>
#include <optional>

#include <qcoro/qcorotask.h>

#include "ZelmoLib/observable.h"
#include "ZelmoWidget/charts/chart_bar_painter.h"
#include "ZelmoWidget/kit/zelmo_page.h"
#include "ZelmoWidget/charts/chart_bar.h"
#include "app_export.h"

#include <QScrollArea>

namespace zelmo {

class ChartLegendList;
namespace chartpages {
class ChartDataArea;
}

class ZELMO_EXPORT QorDataAnalysisDetailsPage : public ZelmoPage {
  Q_OBJECT
 public:
  // `dateData`: {0: the day} or {1: {"start": first day, "end": the day after the last}};
  // `offset`: the analysis chart's scroll position at the tap.
  QorDataAnalysisDetailsPage(QString pointId, ChartDateData dateData, QPointF offset, QWidget* parent = nullptr);

  enum class State { Loading, Failed, Done };
  const QString& pointId() const { return m_pointId; }
  // 0 a day, 1 a billing month.
  int periodKind() const { return m_kind; }
  Observable<State>& resultProvider() { return m_state; }
  // The series of the result (empty before it).
  const ChartSeries& series() const { return m_series; }
  ChartBar* chart() const { return m_chart; }
  ChartLegendList* legend() const;
  QScrollArea* chartStrip() const { return m_strip; }
  // The back arrow: leaves the offset for the analysis chart, then pops this page.
  void goBack();

 protected:
  QWidget* build() override;
  void resizeEvent(QResizeEvent* e) override;

 private:
  QCoro::Task<void> request();
  void showResult(State state);
  void placeChart();
  QSize windowSize() const;

  QString m_pointId;
  ChartDateData m_dateData;
  QPointF m_offset;
  int m_kind = 0;
  QDate m_day;
  QDate m_start;
  QDate m_end;
  Observable<State> m_state{State::Loading};
  Observable<QPointF> m_chartOffset{QPointF(0, 0)};
  boost::json::object m_result;
  ChartSeries m_series;
  QPointer<chartpages::ChartDataArea> m_area;
  QPointer<ChartBar> m_chart;
  QPointer<QScrollArea> m_strip;
  QPointer<QScrollArea> m_column;
};

}  // namespace zelmo
