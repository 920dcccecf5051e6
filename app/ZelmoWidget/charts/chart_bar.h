#pragma once
// The stacked bar chart control. It owns its tap (cleared by new series) and follows the
// shared legend highlight in place.
#include <QWidget>

#include "ZelmoWidget/charts/chart_bar_painter.h"
#include "app_export.h"

namespace zelmo {

class ZELMO_KIT_EXPORT ChartBar : public QWidget {
  Q_OBJECT
 public:
  ChartBar(ChartSeries series, QString unit, QSize size, ChartBarOptions options = {}, QWidget* parent = nullptr);

  void setSeries(ChartSeries series);
  void setChartSize(QSize size);

  ChartBarPainter& chartPainter() { return *m_painter; }
  QSize sizeHint() const override { return m_size; }

 protected:
  void paintEvent(QPaintEvent*) override;
  void mousePressEvent(QMouseEvent* e) override;
  void showEvent(QShowEvent* e) override;
  bool eventFilter(QObject* watched, QEvent* e) override;

 private:
  void updateAccessibleName();
  double windowWidth() const;

  ChartBarPainter* m_painter;
  QSize m_size;
  QString m_unit;
};

}  // namespace zelmo
