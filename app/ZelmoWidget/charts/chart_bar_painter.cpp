/*
 * Turns labelled series into stacked bars, a right-hand line and a tap read-out, all worked out
 * once in layout() and then only read. The setters that affect geometry or colour mark the layout
 * dirty; paint() and tap() both go through ensureLayout(), so drawing and hit testing share the
 * same rectangles. Painting runs from axes to bars, right line and tooltip, because the tooltip
 * veils what is already there. tooltip() is the one reading of the stored tap: drawTooltip() draws
 * its rows, and tap() takes from it the column whose page handleTap() opens after a delay.
 */
#include "ZelmoWidget/charts/chart_bar_painter.h"

#include <QFontMetricsF>

#include <QHash>
#include <QPainter>
#include <QPointer>
#include <QTimer>
#include <QtMath>
#include <algorithm>
#include <cmath>

#include "ZelmoLib/api/model_reads.h"
#include "ZelmoLib/connection/zelmo_controller.h"
#include "ZelmoWidget/kit/zelmo_page_with_side_menu.h"
#include "ZelmoLib/words/display_locale.h"
#include "ZelmoLib/json_util.h"
#include "ZelmoLib/words/number_text.h"
#include "ZelmoWidget/charts/chart_text.h"
#include "ZelmoWidget/kit/zelmo_metrics.h"

namespace zelmo {

namespace {

constexpr QColor kTickGrey{0x9E, 0x9E, 0x9E};
// The most steps of a value axis.
constexpr int kBarSteps = 9;

// One factory for all painters, built on first use, so it can be registered before any chart
// exists. An empty function is a valid state, which handleTap() checks for when its timer fires.
QorDetailPageFactory& detailFactory() {
  static QorDetailPageFactory factory;
  return factory;
}

}  // namespace

ChartBarPainter::ChartBarPainter(ChartSeries series, QString unit, ChartBarOptions options, QObject* parent)
    : QObject(parent), m_series(std::move(series)), m_unit(std::move(unit)), m_options(std::move(options)) {}

// The old tap is a position among the old columns, so it goes back to the (0, 0) it started with;
// the forgotten label lets the next tap open a page again.
void ChartBarPainter::setSeries(ChartSeries series) {
  m_series = std::move(series);
  m_tap = QPointF(0, 0);
  m_lastTappedLabel.clear();
  m_dirty = true;
}

// Needs a new layout although no bar moves, because the dimmed colours are stored in the bars by
// layout().
void ChartBarPainter::setHighlightedSeries(std::optional<int> index) {
  if (index == m_highlight) return;
  m_highlight = index;
  m_dirty = true;
}

void ChartBarPainter::setWindowWidth(double width) {
  if (width == m_windowWidth) return;
  m_windowWidth = width;
  m_dirty = true;
}

void ChartBarPainter::setDetailPageFactory(QorDetailPageFactory factory) { detailFactory() = std::move(factory); }

bool ChartBarPainter::drawsNothing() const { return m_series.empty() || m_xLabels.isEmpty(); }

// Has to run before anything that reads columns, bars or scales. A changed canvas size counts as
// dirty too, since the positions derive from it.
void ChartBarPainter::ensureLayout(QSizeF size) {
  if (m_dirty || m_laidOutSize != size) layout(size);
}

void ChartBarPainter::layout(QSizeF size) {
  m_dirty = false;
  m_laidOutSize = size;
  const double w = size.width();
  const double h = size.height();

  // Columns follow the first appearance of a label across all series, the right-axis one included.
  // Series with labels A, C and then A, B give the columns A, C, B. Points with an empty label get
  // no column.
  m_xLabels.clear();
  QHash<QString, int> columnOf;
  for (const auto& s : m_series)
    for (const auto& p : s.points)
      if (!p.label.isEmpty() && !columnOf.contains(p.label)) {
        columnOf.insert(p.label, static_cast<int>(m_xLabels.size()));
        m_xLabels << p.label;
      }
  m_rightIndex.reset();
  // If several series are flagged for the right axis, the last one supplies the line; the bar loop
  // below skips all flagged ones.
  for (std::size_t i = 0; i < m_series.size(); ++i)
    if (m_series[i].rightAxis) m_rightIndex = static_cast<int>(i);
  m_barRange = calculateBarMaxMin(m_series);

  const bool wide = ZelmoMetrics::isWide(m_windowWidth);
  m_startX = wide ? 54 : 36;
  m_endX = w - (wide ? 72 : 54);
  const bool analysisLayout = m_options.isDataAnalysis || m_options.isDataAnalysisDetail;
  // y grows downwards, so startY is the bottom of the plot and endY its top. The analysis layouts
  // give up the lower part of the canvas to the turned names: at a height of 400 the plot ends at
  // 246 instead of 355.
  m_startY = analysisLayout ? 0.75 * h - 54 : h - 45;
  m_endY = analysisLayout ? 36 : 54;
  m_scale = niceAxis(m_barRange.minimum, m_barRange.maximum, kBarSteps);
  m_tickCount = m_scale.steps;
  const int n = static_cast<int>(m_xLabels.size());
  // Each column takes its width plus an 8-pixel gap, so with divisor n the columns fill the plot
  // exactly: 600 pixels and 10 labels give (600 - 80) / 10 = 52 per bar, and 10 * 60 = 600. The
  // analysis overview divides by at least 25, which keeps a few bars slim: the same input gives
  // 20.8 and leaves the right part of the plot empty.
  const int divisor = m_options.isDataAnalysis && !m_options.isDataAnalysisDetail && n < 25 ? 25 : n;
  m_rectWidth = n > 0 ? (plotWidth() - 8.0 * n) / divisor : 0;

  // Left axis ticks, from the lowest; with negative stacks 0 is one of them.
  m_hasNegative = m_barRange.minimum < 0;
  m_tickValues.clear();
  for (int k = 0; k <= m_tickCount; ++k) m_tickValues.push_back(m_scale.tick(k));

  // Bars, column by column and within a column in series order.
  m_bars.clear();
  if (!drawsNothing()) {
    for (std::size_t s = 0; s < m_series.size(); ++s) {
      const auto& series = m_series[s];
      if (series.rightAxis) continue;
      QColor color = series.color;
      // Dimmed by series: a series missing from a column must not shift the highlight.
      if (m_highlight && *m_highlight != static_cast<int>(s)) color.setAlphaF(color.alphaF() * 0.5f);
      for (const auto& p : series.points) {
        const auto column = columnOf.constFind(p.label);
        if (p.label.isEmpty() || column == columnOf.constEnd()) continue;
        // A point without a finite value is kept as a zero bar, so the value of a stored bar is
        // set and can be dereferenced without a check further on.
        m_bars.push_back(
            {{QPointF(), p.finiteValue().value_or(0), color, std::nullopt, p.label}, static_cast<int>(s), *column});
      }
    }
    // The sort must be stable: the bars were collected series by series, and that order within a
    // column decides which one lies nearest to the zero line.
    std::stable_sort(m_bars.begin(), m_bars.end(), [](const Bar& a, const Bar& b) { return a.column < b.column; });
    // Height used so far in each column, in pixels, kept apart for both directions so that
    // positive and negative bars grow away from zero independently. With 10 pixels per unit, the
    // values 3, -2, 4 take y0-30 to y0, y0 to y0+20, and y0-70 to y0-30.
    std::vector<double> up(static_cast<std::size_t>(n), 0), down(static_cast<std::size_t>(n), 0);
    const double perValue = plotHeight() / (m_scale.maximum - m_scale.minimum);
    const double y0 = valueY(0);
    for (Bar& b : m_bars) {
      const double v = *b.point.value;
      const double left = columnLeft(b.column);
      auto& above = up[static_cast<std::size_t>(b.column)];
      auto& below = down[static_cast<std::size_t>(b.column)];
      const double height = std::fabs(v) * perValue;
      if (v == 0) {
        // A zero bar gets a flat rectangle on the zero line: drawBars() finds it empty and paints
        // nothing, and it doesn't move the bars stacked after it.
        b.point.rect = QRectF(left, y0, m_rectWidth, 0);
      } else if (v > 0) {
        b.point.rect = QRectF(left, y0 - above - height, m_rectWidth, height);
        above += height;
      } else {
        b.point.rect = QRectF(left, y0 + below, m_rectWidth, height);
        below += height;
      }
      b.point.offset = b.point.rect->topLeft();
    }
  }

  // The right-axis series, matched to columns by position; points without a value are
  // left out of its line.
  m_rightPoints.clear();
  if (m_rightIndex && !drawsNothing()) {
    const auto& series = m_series[static_cast<std::size_t>(*m_rightIndex)];
    // The axis of a running total starts at 0.
    double low = 0, high = 0;
    // Starting from 0 on both sides keeps zero inside the range: values from 20 to 80 ask for an
    // axis over 0 to 80, values from -5 to -1 for one over -5 to 0.
    for (const auto& p : series.points)
      if (const auto v = p.finiteValue()) low = std::min(low, *v), high = std::max(high, *v);
    m_rightScale = niceAxis(low, high, kBarSteps);
    const double span = m_rightScale.maximum - m_rightScale.minimum;
    for (std::size_t i = 0; i < series.points.size(); ++i) {
      const auto v = series.points[i].finiteValue();
      if (!v) continue;
      // The x is the middle of column i. It uses the index in the series, not the count of points
      // kept, so a skipped point doesn't shift later ones; the line then joins its neighbours
      // directly. The series must therefore list its points in column order.
      const QPointF pos(m_startX + m_rectWidth / 2 + static_cast<double>(i) * (m_rectWidth + 8),
                        m_startY - (*v - m_rightScale.minimum) / span * plotHeight());
      m_rightPoints.push_back({pos, *v, series.color, std::nullopt, series.points[i].label});
    }
  }
}

bool ChartBarPainter::labelShown(int column) const {
  if (m_options.isDataAnalysis || m_options.isDataAnalysisDetail) return true;
  // Below 550 pixels of plot every second label is left out, starting with column 1, to give the
  // others room.
  return plotWidth() >= 550 || column % 2 == 0;
}

QString ChartBarPainter::labelText(const QString& label) const {
  if (m_options.isDataAnalysis || m_options.isDataAnalysisDetail) {
    // The connection is held weakly, so it is locked for the length of the lookup. An expired
    // connection, an unknown point or a missing name all fall through to the word lookup below.
    if (const std::shared_ptr<const ZelmoController> c = m_options.controller.lock()) {
      const auto info = c->model().pointData(label);
      if (info) {
        if (auto name = json::getString(*info, "name")) return *name;
      }
    }
  }
  return displayLocale().getWord(label);
}

double ChartBarPainter::labelRoom() const {
  // The text runs from P = (.., startY + 9) at -55 rad; its baseline side ends a line's
  // height off the direction of travel, so the room along the text is the height left under
  // P over the sine of the turn, less the line's own slant.
  const double turn = std::fabs(std::sin(-55.0));
  // The font must be the one drawXy() uses for turned labels, or the cut is measured wrongly. On a
  // canvas 400 high the anchor lies at 246 + 9 = 255, leaving 145 pixels; a line height of 15
  // takes off about 0.3, and the final 2 pixels of slack leave about 142.7.
  const double lineHeight = QFontMetricsF(charts::chartFont(12)).lineSpacing();
  const double left =
      m_laidOutSize.value_or(QSizeF()).height() - (m_startY + 9) - lineHeight * std::fabs(std::cos(-55.0));
  return std::max(0.0, left / turn - 2);
}

QString ChartBarPainter::shownLabel(int column) const {
  if (column < 0 || column >= m_xLabels.size()) return {};
  const QString text = labelText(m_xLabels[column]);
  if (!(m_options.isDataAnalysis || m_options.isDataAnalysisDetail)) return text;
  return QFontMetricsF(charts::chartFont(12)).elidedText(text, Qt::ElideRight, labelRoom());
}

void ChartBarPainter::paint(QPainter& p, QSizeF size) {
  // Comes before the emptiness test, because drawsNothing() looks at the column labels that
  // layout() collects.
  ensureLayout(size);
  if (drawsNothing()) return;
  p.save();
  p.setRenderHint(QPainter::Antialiasing, true);
  drawXy(p);
  drawBars(p);
  drawRightAxis(p);
  drawTooltip(p);
  p.restore();
}

void ChartBarPainter::drawRuler(QPainter& p) const {
  const QFont font = charts::chartFont(13);
  for (int k = 0; k <= m_tickCount; ++k) {
    const double y = m_startY - k * plotHeight() / m_tickCount;
    if (k > 0) {
      p.setPen(QPen(kTickGrey, 1.5, Qt::SolidLine, Qt::RoundCap));
      p.drawLine(QPointF(m_startX, y), QPointF(m_startX + 8, y));
    }
    charts::drawTextBox(p, {m_startX - 45, y - 8}, 40, m_scale.tickText(m_scale.tick(k)), font, Qt::black, true, true);
  }
  // Without negative stacks the bottom axis line serves as the base; with them zero lies higher up
  // and needs its own line.
  if (!m_hasNegative) return;
  const double y0 = valueY(0);
  p.setPen(QPen(Qt::black, 0.1, Qt::SolidLine, Qt::RoundCap));
  p.drawLine(QPointF(m_startX - 1, y0), QPointF(m_endX + 18, y0));
}

double ChartBarPainter::valueY(double v) const {
  return m_startY - (v - m_scale.minimum) / (m_scale.maximum - m_scale.minimum) * plotHeight();
}

void ChartBarPainter::drawXy(QPainter& p) const {
  drawRuler(p);
  const QFont title = charts::chartFont(12);
  charts::drawTextBox(p, {m_startX - 18, m_endY - 36}, m_rectWidth, QLatin1Char('[') + m_unit + QLatin1Char(']'), title,
                      Qt::black);
  // The right axis's title ends inside the chart, however long its words.
  const double rightWidth = QFontMetricsF(title).horizontalAdvance(m_options.rightLabel);
  // Starts 28 pixels left of the plot's end, or earlier if the words would run off the canvas.
  // With endX 346 on a canvas 400 wide, a 60-pixel title starts at 318 and a 120-pixel one at 278;
  // startX is the limit on the left.
  const double rightX =
      std::max(m_startX, std::min(m_endX - 28, m_laidOutSize.value_or(QSizeF()).width() - 2 - rightWidth));
  charts::drawTextBox(p, {rightX, m_endY - 36}, m_rectWidth, m_options.rightLabel, title, Qt::black);

  const bool analysisLayout = m_options.isDataAnalysis || m_options.isDataAnalysisDetail;
  const QFont labelFont = charts::chartFont(analysisLayout ? 12 : 14);
  for (int i = 0; i < m_xLabels.size(); ++i) {
    if (!labelShown(i)) continue;
    const double x = columnLeft(i);
    const QString text = shownLabel(i);
    if (!analysisLayout) {
      charts::drawTextBox(p, {x, m_startY + 6}, m_rectWidth, text, labelFont, Qt::black, true, true);
      continue;
    }
    // Turned about its anchor by -55 radians, close to a quarter turn clockwise.
    p.save();
    p.translate(x + 8 + m_rectWidth / 2, m_startY + 9);
    // QPainter takes degrees: -55 radians are about -3151.3, which after nine full turns is 88.7
    // degrees. labelRoom() relies on the same angle, so change both together.
    p.rotate(qRadiansToDegrees(-55.0));
    charts::drawTextBox(p, {0, 0}, m_rectWidth, text, labelFont, Qt::black, true, true);
    p.restore();
  }

  p.setPen(QPen(Qt::black, 1.5, Qt::SolidLine, Qt::RoundCap));
  // The frame stands 18 pixels outside the plot at the top and right; the tick marks of the right
  // axis end on its right edge.
  const double top = m_endY - 18, right = m_endX + 18;
  p.drawLine(QPointF(m_startX - 1, m_startY + 1), QPointF(right, m_startY + 1));
  p.drawLine(QPointF(m_startX - 1, m_startY), QPointF(m_startX - 1, top));
  p.drawLine(QPointF(m_startX, top), QPointF(right, top));
  p.drawLine(QPointF(right, m_startY), QPointF(right, top));
}

void ChartBarPainter::drawBars(QPainter& p) const {
  // Smoothing is off so that bar edges stay sharp at fractional positions, and back on for the
  // text and lines that follow.
  p.setRenderHint(QPainter::Antialiasing, false);
  for (const Bar& b : m_bars)
    if (b.point.rect && !b.point.rect->isEmpty()) p.fillRect(*b.point.rect, b.point.color);
  p.setRenderHint(QPainter::Antialiasing, true);
}

void ChartBarPainter::drawRightAxis(QPainter& p) const {
  if (!m_rightIndex) return;
  const QColor color = m_series[static_cast<std::size_t>(*m_rightIndex)].color;
  const QFont font = charts::chartFont(12);
  const int steps = m_rightScale.steps;
  for (int k = 0; k <= steps; ++k) {
    const double y = m_startY - k * plotHeight() / steps;
    if (k > 0) {
      p.setPen(QPen(Qt::black, 0.5, Qt::SolidLine, Qt::RoundCap));
      p.drawLine(QPointF(m_endX + 6, y), QPointF(m_endX + 18, y));
    }
    charts::drawTextBox(p, {m_endX + 20, y - 6}, 20, m_rightScale.tickText(m_rightScale.tick(k)), font, color, true,
                        true);
  }
  QPolygonF line;
  for (const auto& pt : m_rightPoints) line << pt.offset;
  p.setPen(QPen(color, 1, Qt::SolidLine, Qt::RoundCap));
  p.drawPolyline(line);
}

ChartBarPainter::Tooltip ChartBarPainter::tooltip() const {
  Tooltip t;
  if (!isChartTap(m_tap) || drawsNothing()) return t;
  // Clamping makes a tap left of the plot count for column 0. The y stays as tapped, since being
  // below startY is what separates opening a page from reading values.
  const double x = std::clamp(m_tap->x(), m_startX, m_endX);
  const double y = m_tap->y();
  std::optional<double> firstLeft;
  for (std::size_t i = 0; i < m_bars.size(); ++i) {
    const Bar& b = m_bars[i];
    const double left = columnLeft(b.column);
    const bool inColumn = x >= left && x <= left + m_rectWidth;
    if (inColumn && y <= m_startY) {
      // Zero bars give no row, yet they aren't dimmed either.
      if (*b.point.value == 0) continue;
      if (!firstLeft) firstLeft = left;
      t.rows.push_back(b.point);
    } else if (inColumn && m_options.isDataAnalysis) {
      // Found through the bars, so a column holding only a right-axis point can't be opened.
      t.openColumn = b.column;
    } else {
      t.dimmed.push_back(i);
    }
  }
  for (const auto& pt : m_rightPoints) {
    // The height of the tap isn't tested here, so the line's value also shows for a tap under the
    // axis.
    if (x < pt.offset.x() - m_rectWidth / 2 || x > pt.offset.x() + m_rectWidth / 2 || pt.value.value_or(0) == 0)
      continue;
    if (!firstLeft) firstLeft = pt.offset.x() - m_rectWidth / 2;
    t.rows.push_back(pt);
    t.marked.push_back(pt);
  }
  if (t.rows.empty()) return t;
  const double n = static_cast<double>(t.rows.size());
  // Three rows make a box 85 high, centred in the plot's height. The box goes to the side away
  // from the tap: a tap in the left half puts it four bar widths right of the column's left edge
  // in the analysis chart, otherwise at three quarters of the plot.
  const double height = 25 * n + 10;
  const double top = m_endY + (plotHeight() - height) / 2;
  const bool leftHalf = x <= m_startX + plotWidth() / 2;
  double centre;
  if (m_options.isDataAnalysis)
    centre = *firstLeft + (leftHalf ? 4 : -3) * m_rectWidth;
  else
    centre = m_startX + (leftHalf ? 0.75 : 0.25) * plotWidth();
  t.box = QRectF(centre - 50, top, 100, height);
  return t;
}

void ChartBarPainter::drawTooltip(QPainter& p) const {
  const Tooltip t = tooltip();
  if (!isChartTap(m_tap)) return;
  p.setRenderHint(QPainter::Antialiasing, false);
  // The indexes refer to m_bars, so they hold only until the next layout; tooltip() is asked anew
  // on each paint for that reason. The half-transparent white fades the bars outside the tapped
  // column.
  for (std::size_t i : t.dimmed)
    if (m_bars[i].point.rect) p.fillRect(*m_bars[i].point.rect, QColor(255, 255, 255, 128));
  if (t.rows.empty()) {
    // No value was hit, so the bars are painted again over the veils.
    drawBars(p);
    return;
  }
  p.setRenderHint(QPainter::Antialiasing, true);
  p.fillRect(t.box, QColor(255, 255, 255, 230));
  const QFont font = charts::chartFont(14);
  const double a = t.box.left();
  for (std::size_t j = 0; j < t.rows.size(); ++j) {
    const auto& row = t.rows[j];
    p.setPen(Qt::NoPen);
    p.setBrush(row.color);
    p.drawEllipse(QPointF(a + 10, t.box.top() + 20 + 20.0 * j), 5, 5);
    charts::drawTextBox(p, {a + 25, t.box.top() + 10 + 20.0 * j}, m_rectWidth, chartValueText(row.value.value_or(0)),
                        font, row.color, false, true);
  }
  for (const auto& pt : t.marked) {
    p.setPen(Qt::NoPen);
    p.setBrush(pt.color);
    p.drawEllipse(pt.offset, 5, 5);
  }
  p.setBrush(Qt::NoBrush);
}

void ChartBarPainter::tap(QPointF position, QSizeF size) {
  ensureLayout(size);
  m_tap = position;
  // Cleared for each tap, so a second tap on the same column opens its page again, while repeated
  // handleTap() calls within one tap are stopped by the label check.
  m_lastTappedLabel.clear();
  const Tooltip t = tooltip();
  if (t.openColumn) handleTap(m_xLabels[*t.openColumn]);
}

void ChartBarPainter::handleTap(const QString& label) {
  if (label == m_lastTappedLabel) return;
  m_lastTappedLabel = label;
  const ChartDateData dates = m_options.dateData.value_or(ChartDateData{});
  const auto scOffset = m_options.scOffset;
  // Dates and offset are copied now, so later setter calls don't change a pending opening. With
  // this as the context object, Qt drops the call if the painter is destroyed first.
  QTimer::singleShot(kOpenDelayMs, this, [label, dates, scOffset] {
    const auto& factory = detailFactory();
    if (!factory) return;
    if (PageHandle page = factory(label, dates, scOffset)) ZelmoPageWithSideMenu::pageStack().pushPage(std::move(page));
  });
}

}  // namespace zelmo
