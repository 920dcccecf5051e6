#pragma once
// The legend of a chart: one entry (colour dot and name on a 300-pixel panel) per named
// series, flowing left to right and wrapping. A tap on an entry highlights its series in
// every chart, a second tap clears the highlight; either removes the line-chart cursor.
#include <QColor>
#include <QString>
#include <QWidget>
#include <vector>

#include "ZelmoWidget/charts/chart_series.h"
#include "app_export.h"

class QLabel;

namespace zelmo {

class ZELMO_KIT_EXPORT ChartLegend : public QWidget {
  Q_OBJECT
 public:
  static constexpr int kWidth = 300;
  ChartLegend(QColor color, QString name, QWidget* parent = nullptr);

  void setEntry(QColor color, const QString& name);
  const QColor& color() const { return m_color; }
  QString name() const;

 Q_SIGNALS:
  void tapped();

 protected:
  void mousePressEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;

 private:
  QColor m_color;
  QWidget* m_dot;
  QLabel* m_name;
  bool m_pressed = false;
};

class ZELMO_KIT_EXPORT ChartLegendList : public QWidget {
  Q_OBJECT
 public:
  explicit ChartLegendList(const ChartSeries& series, QWidget* parent = nullptr);

  // Follows a new series list; entries at surviving places are kept and updated.
  void setSeries(const ChartSeries& series);

  // The entries in order, and the series position each stands for.
  const std::vector<ChartLegend*>& entries() const { return m_entries; }
  int seriesPosition(std::size_t entry) const { return m_positions.at(entry); }

  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override;
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 protected:
  void resizeEvent(QResizeEvent*) override;

 private:
  int arrange(int width, bool apply) const;

  std::vector<ChartLegend*> m_entries;
  std::vector<int> m_positions;
};

}  // namespace zelmo
