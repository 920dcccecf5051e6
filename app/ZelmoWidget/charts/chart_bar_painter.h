#pragma once
// The painter of the stacked bar chart: columns of bars over distinct labels, a left axis
// (with stacks below a zero line when there are negative values), at most one series as a
// line against a right axis, and the tooltip of a tapped column. A tap below a column of
// the analysis chart opens that column's detail page, once per tap, 100 ms later.
#include <QMap>
#include <QObject>
#include <QPointF>
#include <QSizeF>
#include <QStringList>
#include <QVariant>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "ZelmoWidget/kit/page_controller.h"
#include "ZelmoWidget/charts/chart_series.h"
#include "ZelmoWidget/charts/chart_state.h"
#include "app_export.h"

class QPainter;

namespace zelmo {

class ZelmoController;

// The analysed period handed to the detail page: key 0 -> the day (a QDate), or key 1 ->
// {"start": QDate, "end": QDate} of a billing month.
using ChartDateData = QMap<int, QVariant>;

// Makes the detail page of one analysed point; registered by the billing pages.
using QorDetailPageFactory =
    std::function<PageHandle(const QString& pointId, const ChartDateData& dateData, std::optional<QPointF> scOffset)>;

struct ChartBarOptions {
  std::optional<ChartDateData> dateData = std::nullopt;
  bool isDataAnalysis = false;
  bool isDataAnalysisDetail = false;
  QString rightLabel = {};
  std::optional<QPointF> scOffset = std::nullopt;
  // The connection whose point names label the columns of the analysis charts (the labels
  // are point identifiers); none or gone: the labels are shown as words.
  std::weak_ptr<const ZelmoController> controller = {};
};

class ZELMO_KIT_EXPORT ChartBarPainter : public QObject {
  Q_OBJECT
 public:
  // The delay between a tap below an analysis column and the opening of its page.
  static constexpr int kOpenDelayMs = 100;

  ChartBarPainter(ChartSeries series, QString unit, ChartBarOptions options = {}, QObject* parent = nullptr);

  // New series also clear the tap.
  void setSeries(ChartSeries series);
  void setHighlightedSeries(std::optional<int> index);
  // The logical width of the window, which picks the margins.
  void setWindowWidth(double width);

  // A tap at `position` (canvas coordinates) on a canvas of `size`: stored for the tooltip;
  // below an analysis column it opens that column's page.
  void tap(QPointF position, QSizeF size);
  const ChartOffset& tapPosition() const { return m_tap; }
  // Opens the detail page of `label` 100 ms from now, unless this tap opened it already.
  void handleTap(const QString& label);
  const QString& lastTappedLabel() const { return m_lastTappedLabel; }

  // What a later tap hands to the detail page, changed in place (the analysis page's chart
  // lives across loads and scrolls).
  void setDateData(std::optional<ChartDateData> dateData) { m_options.dateData = std::move(dateData); }
  void setScOffset(std::optional<QPointF> offset) { m_options.scOffset = offset; }

  // The detail page maker; none (the default) opens nothing.
  static void setDetailPageFactory(QorDetailPageFactory factory);

  void paint(QPainter& p, QSizeF size);
  void ensureLayout(QSizeF size);

  // Layout of the last paint.
  struct Bar {
    ChartPointProperty point;  // colour as painted, value, rectangle
    int series = 0;
    int column = 0;
  };
  const ChartSeries& series() const { return m_series; }
  const QStringList& xLabels() const { return m_xLabels; }
  const std::vector<Bar>& paintedBars() const { return m_bars; }
  const std::vector<ChartPointProperty>& rightPoints() const { return m_rightPoints; }
  // The highest and lowest stack, and the left axis drawn over them.
  AxisRange barRange() const { return m_barRange; }
  const AxisScale& scale() const { return m_scale; }
  AxisRange rightRange() const { return m_rightScale.range(); }
  const AxisScale& rightScale() const { return m_rightScale; }
  int tickCount() const { return m_tickCount; }
  bool hasNegativeBars() const { return m_hasNegative; }
  // The left axis' tick values from the lowest.
  const std::vector<double>& tickValues() const { return m_tickValues; }
  // The y of value `v` on the left axis.
  double valueY(double v) const;
  std::optional<int> rightSeriesIndex() const { return m_rightIndex; }
  double startX() const { return m_startX; }
  double endX() const { return m_endX; }
  double startY() const { return m_startY; }
  double endY() const { return m_endY; }
  double rectWidth() const { return m_rectWidth; }
  double plotWidth() const { return m_endX - m_startX; }
  double plotHeight() const { return m_startY - m_endY; }
  double columnLeft(int column) const { return m_startX + column * (m_rectWidth + 8); }
  // Whether the label of column i is drawn.
  bool labelShown(int column) const;
  // The text drawn for a column label.
  QString labelText(const QString& label) const;
  // The text drawn under column i: in the analysis layouts the turned name is cut to the
  // room under the plot and then ends in "…".
  QString shownLabel(int column) const;
  // The length a turned label may take: from its anchor under the axis to the canvas bottom.
  double labelRoom() const;

  // What the stored tap shows.
  struct Tooltip {
    std::vector<ChartPointProperty> rows;
    std::vector<ChartPointProperty> marked;
    std::vector<std::size_t> dimmed;  // indexes into paintedBars
    std::optional<int> openColumn;    // analysis tap below a column
    QRectF box;
  };
  Tooltip tooltip() const;

 private:
  bool drawsNothing() const;
  void layout(QSizeF size);
  void drawRuler(QPainter& p) const;
  void drawXy(QPainter& p) const;
  void drawBars(QPainter& p) const;
  void drawRightAxis(QPainter& p) const;
  void drawTooltip(QPainter& p) const;

  ChartSeries m_series;
  QString m_unit;
  ChartBarOptions m_options;
  std::optional<int> m_highlight;
  ChartOffset m_tap = QPointF(0, 0);
  double m_windowWidth = 0;
  QString m_lastTappedLabel;

  bool m_dirty = true;
  std::optional<QSizeF> m_laidOutSize;
  QStringList m_xLabels;
  AxisRange m_barRange;
  AxisScale m_scale;
  AxisScale m_rightScale;
  std::optional<int> m_rightIndex;
  int m_tickCount = 9;
  bool m_hasNegative = false;
  std::vector<double> m_tickValues;
  double m_startX = 0, m_endX = 0, m_startY = 0, m_endY = 0, m_rectWidth = 0;
  std::vector<Bar> m_bars;
  std::vector<ChartPointProperty> m_rightPoints;
};

}  // namespace zelmo
