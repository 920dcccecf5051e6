#pragma once
// The time line chart control: any number of series over a window of whole hours from a
// start time. It follows the shared highlight and cursor in place; a press puts the cursor
// (and the read-out) on this chart, a drag moves it.
#include <QWidget>

#include "ZelmoWidget/charts/chart_line_painter.h"
#include "ZelmoWidget/charts/chart_series.h"
#include "ZelmoWidget/charts/chart_state.h"
#include "app_export.h"

namespace zelmo {

class ZELMO_KIT_EXPORT ChartLine : public QWidget {
  Q_OBJECT
 public:
  ChartLine(ChartSeries series, int spanHours, QSize size, QDateTime startTime, ChartLineOptions options = {},
            QWidget* parent = nullptr);

  // Each of these places the points again; nothing else does.
  void setSeries(ChartSeries series);
  void setSpanHours(int hours);
  void setStartTime(QDateTime start);
  // Nothing after `until` is drawn.
  void setUntil(QDateTime until);
  void setChartSize(QSize size);

  const ChartLinePainter& chartPainter() const { return m_painter; }
  const QString& chartId() const { return m_painter.options().chartId; }
  // The last cursor chart this chart was told of ("" until the next tap on any line chart).
  const QString& cursorChartId() const { return m_painter.cursorChartId(); }

  QSize sizeHint() const override { return m_size; }

 protected:
  void paintEvent(QPaintEvent*) override;
  void mousePressEvent(QMouseEvent* e) override;
  void mouseMoveEvent(QMouseEvent* e) override;

 private:
  void updateAccessibleName();

  ChartLinePainter m_painter;
  QSize m_size;
};

}  // namespace zelmo
