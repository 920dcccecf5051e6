#pragma once
// The painter of the time line chart: places each series' points on the chart's time slots
// when the data, span, start or size change, and draws frame, ruler, lines, threshold
// lines, the right axis and the cursor read-out from what it placed.
#include <QDateTime>
#include <QLineF>
#include <QPolygonF>
#include <QSizeF>
#include <optional>
#include <vector>

#include "ZelmoWidget/charts/chart_series.h"
#include "ZelmoWidget/charts/chart_state.h"
#include "app_export.h"

class QPainter;

namespace zelmo {

struct ChartLineOptions {
  QString chartId = {};
  bool isIaq = false;
  std::optional<QString> leftLabel = std::nullopt;
  std::optional<double> upperLimit = std::nullopt;
  std::optional<double> lowerLimit = std::nullopt;
  // Set: the upper threshold line is red (caution and warning levels); else yellow.
  bool thresholdColor = false;
  // Points of slots after this moment are not drawn: a chart that reaches past now stops at
  // now. Invalid: no end.
  QDateTime until = {};
};

class ZELMO_KIT_EXPORT ChartLinePainter {
 public:
  ChartLinePainter(ChartSeries series, int spanHours, QDateTime startTime, ChartLineOptions options = {});

  void setSeries(ChartSeries series);
  void setSpanHours(int hours);
  void setStartTime(QDateTime start);
  void setUntil(QDateTime until);
  void setCursorPosition(ChartOffset position) { m_cursor = position; }
  void setHighlightedSeries(std::optional<int> index) { m_highlight = index; }
  void setCursorChartId(QString id) { m_cursorChartId = std::move(id); }

  const ChartSeries& series() const { return m_series; }
  int spanHours() const { return m_span; }
  const QDateTime& startTime() const { return m_start; }
  const ChartLineOptions& options() const { return m_options; }
  const QString& cursorChartId() const { return m_cursorChartId; }

  // Places the points for a canvas of `size` (only when something changed) and draws.
  void paint(QPainter& p, QSizeF size);
  // Places the points for `size` now when anything they depend on changed.
  void ensurePlaced(QSizeF size);

  // The state of the last placement.
  int slotMinutes() const { return m_slotMinutes; }
  int slotCount() const { return m_slotCount; }
  int tickCount() const { return m_tickCount; }
  AxisRange leftRange() const { return m_leftScale.range(); }
  AxisRange rightRange() const { return m_rightScale.range(); }
  const AxisScale& leftScale() const { return m_leftScale; }
  const AxisScale& rightScale() const { return m_rightScale; }
  std::optional<int> rightSeriesIndex() const { return m_rightIndex; }
  double startX() const { return m_startX; }
  double endX() const { return m_endX; }
  double startY() const { return m_startY; }
  double endY() const { return m_endY; }
  double fixedWidth() const { return m_endX - m_startX; }
  double fixedHeight() const { return m_startY - m_endY; }
  double slotWidth() const { return m_slotCount > 0 ? fixedWidth() / m_slotCount : 0; }
  // Every placed point in series order and, within a series, in slot order.
  const std::vector<ChartPointProperty>& paintedPoints() const { return m_points; }
  // The drawn stretches of series i: the polylines as stroked (one vertex per slot, or the
  // low and high point of each pixel column when slots are narrower than a pixel).
  const std::vector<QPolygonF>& seriesStretches(std::size_t i) const { return m_stretches.at(i); }
  // How often the points were placed; a repaint that places none leaves it alone.
  int placementCount() const { return m_placements; }

  // A read-out box: its rectangle and the placed points it lists.
  struct Readout {
    QRectF box;
    std::vector<int> points;  // indexes into paintedPoints
    bool timeLine = false;
  };
  // The read-outs for the current cursor (none without cursor, series or hit slot).
  std::vector<Readout> readouts() const;
  // The time labels under the plot: x of the position, top-left of the label box, text.
  struct TimeLabel {
    double x = 0;
    QPointF topLeft;
    QString text;
  };
  std::vector<TimeLabel> timeLabels() const;
  // The slots a cursor at x hits.
  std::vector<int> hitSlots(double x) const;

 private:
  void assignSlots();
  void place(QSizeF size);
  void drawFrame(QPainter& p) const;
  void drawRuler(QPainter& p) const;
  void drawLines(QPainter& p) const;
  void drawReadouts(QPainter& p) const;
  void drawRightAxis(QPainter& p) const;

  ChartSeries m_series;
  int m_span;
  QDateTime m_start;
  ChartLineOptions m_options;
  ChartOffset m_cursor = QPointF(0, 0);
  std::optional<int> m_highlight;
  QString m_cursorChartId;

  bool m_slotsDirty = true;
  std::optional<QSizeF> m_placedSize;
  int m_placements = 0;

  // Slot assignment: the slot of each point (-1: none), per series.
  int m_slotMinutes = 5;
  int m_slotCount = 0;
  std::vector<std::vector<int>> m_slotOf;

  AxisScale m_leftScale;
  AxisScale m_rightScale;
  int m_tickCount = 10;
  std::optional<int> m_rightIndex;
  double m_startX = 0, m_endX = 0, m_startY = 0, m_endY = 0;
  std::vector<ChartPointProperty> m_points;
  std::vector<std::vector<int>> m_pointsBySlot;
  std::vector<std::vector<QPolygonF>> m_stretches;
  std::vector<std::vector<QLineF>> m_segments;
};

}  // namespace zelmo
