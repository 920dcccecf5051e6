/*
 * Draws a line chart whose points sit on fixed time slots, and tells which points lie under the
 * cursor. The work has two stages: point labels are matched to slots by clock time, then slots and
 * values become pixel positions, line segments and per-slot lists for one canvas size. Setters for
 * data and time only mark the slots stale, and ensurePlaced redoes what is needed before paint
 * draws. Cursor and highlight changes need no new placement. The query methods read the last
 * placement, so after a change of data, time or size run ensurePlaced or paint first.
 */
#include "ZelmoWidget/charts/chart_line_painter.h"

#include <QHash>
#include <QPainter>
#include <QPen>
#include <algorithm>
#include <cmath>

#include "ZelmoLib/words/display_locale.h"
#include "ZelmoWidget/charts/chart_text.h"

namespace zelmo {

namespace {

constexpr QColor kRed{0xF4, 0x43, 0x36};
constexpr QColor kYellow{0xFF, 0xEB, 0x3B};
constexpr QColor kTrendBox{0xEE, 0xEE, 0xEE};
constexpr QColor kIaqBox{0xE0, 0xE0, 0xE0};
// The most steps of the left and the right value axis.
constexpr int kLeftSteps = 8;
constexpr int kRightSteps = 5;

// "yyyyMMddHHmm[ss]" as one number yyyyMMddHHmmss; none for any other text.
std::optional<qint64> stampKey(const QString& label) {
  // The length decides the format: 12 digits carry no seconds, 14 do.
  if (label.size() != 12 && label.size() != 14) return std::nullopt;
  qint64 key = 0;
  for (QChar c : label) {
    if (c < QLatin1Char('0') || c > QLatin1Char('9')) return std::nullopt;
    key = key * 10 + (c.unicode() - '0');
  }
  // Two zeros stand in for the missing seconds, so both lengths compare as one kind of key:
  // "202412150905" gives 20241215090500.
  return label.size() == 12 ? key * 100 : key;
}

// Must build the same digit layout as the text overload, since assignSlots looks up label keys
// among keys made here.
qint64 stampKey(const QDateTime& t) {
  const QDate d = t.date();
  const QTime tm = t.time();
  return ((((qint64(d.year()) * 100 + d.month()) * 100 + d.day()) * 100 + tm.hour()) * 100 + tm.minute()) * 100 +
         tm.second();
}

QPen axisPen(QColor c, double width = 1.5) {
  QPen pen(c, width, Qt::SolidLine, Qt::RoundCap);
  return pen;
}

// Keeps the low and the high point of each pixel column of a stretch, in the order they
// occur, so that a stretch of many slots per pixel costs two vertices per column.
QPolygonF perColumn(const QPolygonF& stretch) {
  QPolygonF out;
  // The reservation is capped because the output has at most two vertices per pixel column,
  // however long the input is.
  out.reserve(std::min<qsizetype>(stretch.size(), 4096));
  qsizetype i = 0;
  while (i < stretch.size()) {
    const double column = std::floor(stretch[i].x());
    const double x = stretch[i].x();
    // lo and hi start at the column's first point and move only on a strictly lower or higher y,
    // so a flat column keeps lo equal to hi and yields one vertex.
    qsizetype lo = i, hi = i, j = i;
    for (; j < stretch.size() && std::floor(stretch[j].x()) == column; ++j) {
      if (stretch[j].y() < stretch[lo].y()) lo = j;
      if (stretch[j].y() > stretch[hi].y()) hi = j;
    }
    // Taking the smaller index first keeps the order in time. A column with y values 5, 2, 9, 4
    // gives the vertices 2 and 9, both at the x of its first point.
    const qsizetype first = std::min(lo, hi), second = std::max(lo, hi);
    out.append(QPointF(x, stretch[first].y()));
    if (second != first) out.append(QPointF(x, stretch[second].y()));
    i = j;
  }
  return out;
}

}  // namespace

ChartLinePainter::ChartLinePainter(ChartSeries series, int spanHours, QDateTime startTime, ChartLineOptions options)
    : m_series(std::move(series)), m_span(spanHours), m_start(std::move(startTime)), m_options(std::move(options)) {}

void ChartLinePainter::setSeries(ChartSeries series) {
  // The new series is not compared with the old one, so even equal data costs a new assignment and
  // placement at the next paint.
  m_series = std::move(series);
  m_slotsDirty = true;
}

void ChartLinePainter::setSpanHours(int hours) {
  // An unchanged value leaves the slots valid, so a caller may set the same span before every
  // paint at no cost. The start and end time setters work the same way.
  if (hours == m_span) return;
  m_span = hours;
  m_slotsDirty = true;
}

void ChartLinePainter::setStartTime(QDateTime start) {
  if (start == m_start) return;
  m_start = std::move(start);
  m_slotsDirty = true;
}

void ChartLinePainter::setUntil(QDateTime until) {
  if (until == m_options.until) return;
  m_options.until = std::move(until);
  m_slotsDirty = true;
}

// Fills m_slotOf with one slot number per point, or -1 for a point that is not drawn. It depends
// on series, span, start and end time but not on the canvas size, so a resize can skip it.
void ChartLinePainter::assignSlots() {
  if (m_options.isIaq)
    m_slotMinutes = 5;
  else
    m_slotMinutes = m_span == 24 ? 10 : m_span == 48 ? 20 : m_span == 168 ? 60 : 5;
  // 24 hours in steps of 10 minutes give 144 slots, and 168 hours in steps of 60 give 168. A span
  // of 0 or less or an invalid start gives 0 slots, which the later stages treat as nothing to
  // place.
  m_slotCount = m_span > 0 && m_start.isValid() ? m_span * 60 / m_slotMinutes : 0;
  // With several right-axis series the last one wins; its colour is used for the right axis.
  m_rightIndex.reset();
  for (std::size_t i = 0; i < m_series.size(); ++i)
    if (m_series[i].rightAxis) m_rightIndex = static_cast<int>(i);

  // Slot times step by the clock from the start, as the trend data's timestamps do; on the
  // night the clocks go back a wall-clock time names two slots, taken in turn.
  QHash<qint64, std::vector<int>> slotsOfKey;
  slotsOfKey.reserve(m_slotCount);
  for (int j = 0; j < m_slotCount; ++j)
    slotsOfKey[stampKey(m_start.addSecs(qint64(j) * m_slotMinutes * 60))].push_back(j);
  m_slotOf.assign(m_series.size(), {});
  // Slots after the end time take no points.
  int lastSlot = m_slotCount - 1;
  // The end time is rounded down to a slot: with a start at 00:00, an end at 01:05 and 10-minute
  // slots, 65 / 10 gives slot 6, the one at 01:00. An end a minute or more before the start gives
  // -1, which shuts out every point.
  if (m_options.until.isValid() && m_slotCount > 0) {
    const qint64 minutes = m_start.secsTo(m_options.until) / 60;
    lastSlot = minutes < 0 ? -1 : static_cast<int>(std::min<qint64>(lastSlot, minutes / m_slotMinutes));
  }
  for (std::size_t s = 0; s < m_series.size(); ++s) {
    const auto& points = m_series[s].points;
    auto& slotOfPoint = m_slotOf[s];
    slotOfPoint.assign(points.size(), -1);
    QHash<qint64, int> seen;
    for (std::size_t k = 0; k < points.size(); ++k) {
      const auto key = stampKey(points[k].label);
      // A label that is no timestamp, or one that falls between slots, leaves its point at -1.
      // Nothing is moved to the nearest slot, so the start must share the minute grid of the data.
      if (!key) continue;
      const auto it = slotsOfKey.constFind(*key);
      if (it == slotsOfKey.constEnd()) continue;
      // Counts how often this series has used the key. The first point with a repeated wall-clock
      // time takes the earlier slot and the second the later one; on an ordinary time only the
      // first point is kept and further duplicates are dropped.
      const int turn = seen[*key]++;
      if (turn >= static_cast<int>(it->size())) continue;
      const int slot = (*it)[static_cast<std::size_t>(turn)];
      if (slot <= lastSlot) slotOfPoint[k] = slot;
    }
  }
  m_slotsDirty = false;
}

void ChartLinePainter::ensurePlaced(QSizeF size) {
  // Both conditions matter: new data at the same size needs a placement, and so does a new size
  // with the same data. m_placedSize is empty before the first placement, so that one runs in any
  // case.
  if (!m_slotsDirty && m_placedSize == size) return;
  // Slots must come first, because place reads m_slotOf and m_slotCount.
  if (m_slotsDirty) assignSlots();
  place(size);
}

void ChartLinePainter::place(QSizeF size) {
  ++m_placements;
  m_placedSize = size;
  // The margins leave room for the axis texts. y grows downwards, so m_startY is the bottom of the
  // plot and m_endY the top. A canvas of 488 by 296 gives x from 40 to 440 and y from 248 to 48, a
  // plot of 400 by 200.
  m_startX = 40;
  m_endX = size.width() - 48;
  m_startY = size.height() - 48;
  m_endY = 48;
  // calculateLineMaxMin hands back only the two rounded ends, so niceAxis runs over them with the
  // same step limit to get the step and the step count that the ruler needs.
  const AxisRange left = calculateLineMaxMin(m_series, false, m_options.upperLimit, m_options.lowerLimit, kLeftSteps);
  m_leftScale = niceAxis(left.minimum, left.maximum, kLeftSteps);
  if (m_rightIndex) {
    // The threshold limits belong to the left axis and are left out here.
    const AxisRange right = calculateLineMaxMin(m_series, true, std::nullopt, std::nullopt, kRightSteps);
    m_rightScale = niceAxis(right.minimum, right.maximum, kRightSteps);
  } else {
    m_rightScale = AxisScale{};
  }
  m_tickCount = m_leftScale.steps;

  m_points.clear();
  m_pointsBySlot.assign(static_cast<std::size_t>(m_slotCount), {});
  m_stretches.assign(m_series.size(), {});
  const double slotW = slotWidth();
  const bool narrowSlots = slotW < 1;
  for (std::size_t s = 0; s < m_series.size(); ++s) {
    const auto& series = m_series[s];
    const AxisRange range = series.rightAxis ? m_rightScale.range() : m_leftScale.range();
    const double span = range.maximum - range.minimum;
    std::vector<std::pair<int, std::size_t>> placed;  // (slot, index in the list)
    // Points without a slot or a finite value are left out, which is what makes the dereference of
    // finiteValue in the loop below valid.
    for (std::size_t k = 0; k < series.points.size(); ++k)
      if (m_slotOf[s][k] >= 0 && series.points[k].finiteValue()) placed.emplace_back(m_slotOf[s][k], k);
    // The list need not be in time order; sorting by slot makes the line run from left to right.
    std::stable_sort(placed.begin(), placed.end(), [](const auto& a, const auto& b) { return a.first < b.first; });

    auto& stretches = m_stretches[s];
    QPolygonF current;
    auto endStretch = [&] {
      // A single point makes no line, but it is still in m_points, so the read-out can show it.
      if (current.size() > 1) stretches.push_back(narrowSlots ? perColumn(current) : current);
      current.clear();
    };
    bool first = true;
    for (const auto& [slot, k] : placed) {
      const double v = *series.points[k].finiteValue();
      // In a 400 by 200 plot with 144 slots, slot 72 lands at x = 40 + 200 = 240, and the value 5
      // on a scale from 0 to 10 at y = 248 - 0.5 * 200 = 148.
      const QPointF pos(m_startX + slotW * slot,
                        span != 0 ? m_startY - (v - range.minimum) / span * fixedHeight() : m_startY);
      // The line breaks where the entry before this one in the list has no value. A timestamp that
      // is absent from the list altogether makes no break, and the line runs straight across it.
      const bool newStretch = first || slot == 0 || k == 0 || !series.points[k - 1].finiteValue();
      if (newStretch) endStretch();
      current.append(pos);
      first = false;
      // The index is taken before the push, so it names the point added on the next line.
      m_pointsBySlot[static_cast<std::size_t>(slot)].push_back(static_cast<int>(m_points.size()));
      m_points.push_back({pos, v, series.color, std::nullopt, series.points[k].label});
    }
    endStretch();
  }
  // The segments are built once per placement, so a repaint for a moved cursor or a new highlight
  // reuses them.
  m_segments.assign(m_series.size(), {});
  for (std::size_t s = 0; s < m_stretches.size(); ++s)
    for (const QPolygonF& stretch : m_stretches[s])
      for (qsizetype k = 1; k < stretch.size(); ++k) m_segments[s].emplace_back(stretch[k - 1], stretch[k]);
  // Points by slot in series order, as the read-out lists them.
  for (auto& list : m_pointsBySlot) std::sort(list.begin(), list.end());
}

void ChartLinePainter::paint(QPainter& p, QSizeF size) {
  ensurePlaced(size);
  p.save();
  p.setRenderHint(QPainter::Antialiasing, true);
  // The order sets what covers what: lines lie over the grid and threshold lines, and the read-out
  // boxes lie over the lines.
  drawFrame(p);
  drawLines(p);
  if (m_options.chartId == m_cursorChartId) drawReadouts(p);
  drawRightAxis(p);
  p.restore();
}

void ChartLinePainter::drawFrame(QPainter& p) const {
  p.setPen(axisPen(Qt::black));
  p.drawLine(QPointF(m_startX, m_startY), QPointF(m_endX, m_startY));
  // The frame rises 16 pixels above m_endY, so the highest tick stays clear of the top edge.
  p.drawLine(QPointF(m_startX, m_startY), QPointF(m_startX, m_endY - 16));
  p.drawLine(QPointF(m_startX, m_endY - 16), QPointF(m_endX, m_endY - 16));
  p.drawLine(QPointF(m_endX, m_startY), QPointF(m_endX, m_endY - 16));
  drawRuler(p);
}

void ChartLinePainter::drawRuler(QPainter& p) const {
  const QFont font = charts::chartFont(12);
  charts::drawTextBox(p, {m_startX - 32, m_endY - 40}, 20, m_options.leftLabel.value_or(QString()), font, Qt::black);
  // Without series or slots the frame and the left label are all that is drawn.
  if (m_series.empty() || m_slotCount == 0) return;

  // The ruler's paint: once a grid line has faded it, every later ruler line stays faded.
  QColor ink(Qt::black);
  // ink is captured by reference, so a grid line changes the colour for the calls after it.
  auto line = [&](QPointF a, QPointF b, bool grid) {
    if (grid) ink.setAlpha(51);
    p.setPen(axisPen(ink));
    p.drawLine(a, b);
  };
  const double topY = m_endY - 16;
  for (const TimeLabel& label : timeLabels()) {
    charts::drawTextBox(p, label.topLeft, 40, label.text, font, Qt::black);
    if (m_options.isIaq) continue;
    line({label.x, m_startY}, {label.x, topY}, true);
    line({label.x, m_startY}, {label.x, m_startY - 10}, false);
  }

  const int n = m_tickCount;
  if (n > 0) {
    for (int i = 0; i <= n; ++i) {
      const double y = m_startY - fixedHeight() / n * i;
      const QString text = m_leftScale.tickText(m_leftScale.tick(i));
      charts::drawTextBox(p, {m_startX - 40, y - 8}, 40, text, font, Qt::black, true, true);
      // With more than 5 steps only odd ticks get a grid line: 8 steps give lines at 1, 3, 5 and
      // 7. On an IAQ chart, which has no vertical grid lines, the mark of tick 0 is then still
      // full black, and fading starts at tick 1.
      if (n <= 5 || i % 2 == 1) line({m_startX, y}, {m_endX, y}, true);
      line({m_startX, y}, {m_startX + 10, y}, false);
    }
  }

  const double range = m_leftScale.maximum - m_leftScale.minimum;
  // A finite limit falls inside the plot because the left range was widened to take it in. In a
  // 200-pixel plot from 0 to 100 with its bottom at 248, a limit of 80 is drawn at y = 88.
  auto threshold = [&](std::optional<double> limit, QColor color) {
    if (!limit || range == 0) return;
    const double y = m_startY - (*limit - m_leftScale.minimum) / range * fixedHeight();
    p.setPen(axisPen(color));
    p.drawLine(QPointF(m_startX, y), QPointF(m_endX, y));
  };
  threshold(m_options.upperLimit, m_options.thresholdColor ? kRed : kYellow);
  threshold(m_options.lowerLimit, kYellow);
}

std::vector<ChartLinePainter::TimeLabel> ChartLinePainter::timeLabels() const {
  std::vector<TimeLabel> out;
  // A slot count above 0 also means a positive span, so the division by steps below cannot be by
  // zero.
  if (m_series.empty() || m_slotCount == 0) return out;
  const double fw = fixedWidth();
  const int span = m_span;
  const std::optional<QString> language = displayLocale().language;
  // A time of day, and under it the day where a label marks a new day or an end.
  auto timeOnly = [](const QDateTime& t) { return chartTimeText(t.time()); };
  auto withDay = [&](const QDateTime& t) {
    return chartTimeText(t.time()) + QLatin1Char('\n') + chartDateText(t.date(), language);
  };
  if (m_options.isIaq) {
    // A quarter of the span per step from 4 hours on, else one label per hour.
    const int steps = span >= 4 ? 4 : span;
    for (int i = 0; i <= steps; ++i) {
      const double x = m_startX + fw / steps * i;
      // 15 * span minutes is a quarter of the span: 24 hours give a label every 360 minutes.
      const qint64 minutes = span >= 4 ? qint64(15) * span * i : qint64(60) * i;
      out.push_back({x, {x - 20, m_startY + 16}, timeOnly(m_start.addSecs(minutes * 60))});
    }
    return out;
  }
  const bool quarters = span == 6 || span == 12 || span == 24 || span == 48;
  // Quarter spans have five labels with both ends, a week has eight, one per day boundary. Other
  // spans get none.
  const int positions = quarters ? 5 : span == 168 ? 8 : 0;
  for (int i = 0; i < positions; ++i) {
    const double x = m_startX + (span == 168 ? fw / 7 * i : fw / 4 * i);
    QDateTime t;
    bool full = true;
    QPointF topLeft(x - 21, m_startY + 8);
    if (span == 168) {
      t = m_start.addDays(i);
      topLeft = {x - 20, m_startY + 16};
    } else if (i == 0) {
      t = m_start;
    } else if (i == 1 || i == 3) {
      // span / 4 is a whole-number division and would turn 6 hours into steps of 1, so that span
      // has its offsets written out as 1.5 and 4.5 hours. For 24 hours the labels fall at 6 and
      // 18.
      t = span == 6 ? m_start.addSecs(i == 1 ? 5400 : 16200) : m_start.addSecs(qint64(i) * (span / 4) * 3600);
      full = false;
      topLeft.setX(x - 20);
    } else if (i == 2) {
      // This is the middle of the span in each case: 24 hours for 48, 3 for 6. The 48-hour middle
      // begins a new day, so it keeps its date.
      t = m_start.addSecs(qint64(span == 48 ? span - 24 : span - span / 2) * 3600);
      if (span != 48) full = false;
    } else {
      t = m_start.addSecs(qint64(span) * 3600);
      if (span == 6 || span == 12) full = false;
    }
    out.push_back({x, topLeft, full ? withDay(t) : timeOnly(t)});
  }
  return out;
}

void ChartLinePainter::drawLines(QPainter& p) const {
  // Each stretch goes out as separate flat-capped segments, which the raster engine draws
  // an order of magnitude faster than one stroked polyline, with a round end at each end of
  // the stretch; at 2 pixels the joints look the same.
  for (std::size_t i = 0; i < m_segments.size(); ++i) {
    QColor c = m_series[i].color;
    // With a series highlighted, the others drop to a fifth of their opacity.
    if (m_highlight && *m_highlight != static_cast<int>(i)) c.setAlphaF(c.alphaF() * 0.2f);
    const auto& segments = m_segments[i];
    if (segments.empty()) continue;
    p.setPen(QPen(c, 2, Qt::SolidLine, Qt::FlatCap));
    p.drawLines(segments.data(), static_cast<int>(segments.size()));
    if (c.alpha() != 255) continue;  // an end dot would show through a see-through line
    p.setPen(Qt::NoPen);
    p.setBrush(c);
    for (const QPolygonF& stretch : m_stretches[i]) {
      p.drawEllipse(stretch.front(), 1, 1);
      p.drawEllipse(stretch.back(), 1, 1);
    }
    p.setBrush(Qt::NoBrush);
  }
}

// Works out a likely slot by division and tests it with its two neighbours, so rounding cannot
// miss a slot and the cost does not grow with the slot count.
std::vector<int> ChartLinePainter::hitSlots(double x) const {
  std::vector<int> hits;
  const double s = slotWidth();
  if (m_slotCount == 0 || s <= 0) return hits;
  if (!m_options.isIaq) {
    x = std::clamp(x, m_startX, m_endX);
    const int guess = static_cast<int>(std::floor((x + 1 - m_startX) / s));
    for (int i = std::max(0, guess - 1); i <= std::min(m_slotCount - 1, guess + 1); ++i) {
      const double t = m_startX + s * i;
      // A slot is hit from 1 pixel left of its point, and at most one slot is returned. With slots
      // 2.78 pixels wide from x = 40, a cursor at 240 gives the guess 72, whose point lies at 240.
      if (t - 1 <= x && x < t + s - 1.1) {
        hits.push_back(i);
        break;
      }
    }
  } else {
    const int guess = static_cast<int>(std::floor((x - m_startX) / s));
    for (int i = std::max(0, guess - 1); i <= std::min(m_slotCount - 1, guess + 1); ++i) {
      const double t = m_startX + s * i;
      // Both ends count, so a cursor exactly on a border hits two slots and gets two read-outs. x
      // is not clamped here, so a cursor beside the plot hits none.
      if (t <= x && x <= t + s) hits.push_back(i);
    }
  }
  return hits;
}

std::vector<ChartLinePainter::Readout> ChartLinePainter::readouts() const {
  std::vector<Readout> out;
  if (!isChartTap(m_cursor) || m_series.empty()) return out;
  const double x = m_options.isIaq ? m_cursor->x() : std::clamp(m_cursor->x(), m_startX, m_endX);
  const double fw = fixedWidth();
  for (int slot : hitSlots(m_cursor->x())) {
    const auto& points = m_pointsBySlot[static_cast<std::size_t>(slot)];
    if (points.empty()) continue;
    const double j = static_cast<double>(points.size());
    const double height = m_options.isIaq ? 25 * j + 10 : 30 * j + 11;
    const double pad = (fixedHeight() - height) / 2;
    // The box goes to the half of the plot away from the cursor, to leave the marked point
    // visible. In a plot from 40 to 440, a cursor at 300 puts the centre at 140 and the box from
    // 90 to 190.
    const double centre = x > m_startX + fw / 2 ? m_startX + fw / 4 : m_startX + 3 * fw / 4;
    Readout r;
    r.box = QRectF(centre - 50, m_endY + pad, 100, height);
    r.points = points;
    // drawReadouts cuts the label up by character position, so the flag requires at least the 12
    // characters it reads.
    r.timeLine =
        !m_options.isIaq && m_points[static_cast<std::size_t>(points.front())].label.value_or(QString()).size() >= 12;
    out.push_back(std::move(r));
  }
  return out;
}

void ChartLinePainter::drawReadouts(QPainter& p) const {
  const QFont font = charts::chartFont(14);
  for (const Readout& r : readouts()) {
    QColor fill = m_options.isIaq ? kIaqBox : kTrendBox;
    fill.setAlphaF(0.9f);
    p.fillRect(r.box, fill);
    const double left = r.box.left();
    const double top = r.box.top();
    if (r.timeLine) {
      const QString l = *m_points[static_cast<std::size_t>(r.points.front())].label;
      // "202412150905" becomes 15 December 2024, followed by "09:05" from the characters at 8 and
      // 10.
      const QDate day(l.left(4).toInt(), l.mid(4, 2).toInt(), l.mid(6, 2).toInt());
      const QString text = chartDateText(day, displayLocale().language) + QLatin1Char(' ') + l.mid(8, 2) +
                           QLatin1Char(':') + l.mid(10, 2);
      charts::drawTextBox(p, {left, top + 10}, 0, text, font, Qt::black, false, true);
    }
    for (std::size_t k = 0; k < r.points.size(); ++k) {
      const ChartPointProperty& pt = m_points[static_cast<std::size_t>(r.points[k])];
      // On a trend chart the values start one row lower, because the time line takes the first
      // row.
      const double row = m_options.isIaq ? 20.0 * k : 20.0 * (k + 1);
      const double dotY = m_options.isIaq ? top + 17 + row : top + 20 + row;
      p.setPen(Qt::NoPen);
      p.setBrush(pt.color);
      p.drawEllipse(QPointF(left + 10, dotY), 5, 5);
      // Marks the same point on its line, in addition to the dot in the box.
      p.drawEllipse(pt.offset, 5, 5);
      charts::drawTextBox(p, {left + 25, top + 10 + row}, 0, chartValueText(*pt.value), font, pt.color, false, true);
    }
  }
  p.setBrush(Qt::NoBrush);
}

void ChartLinePainter::drawRightAxis(QPainter& p) const {
  // m_rightIndex was set for the series now held, since paint runs ensurePlaced before it gets
  // here.
  if (!m_rightIndex) return;
  const int r = m_rightScale.steps;
  if (r <= 0) return;
  const QColor color = m_series[static_cast<std::size_t>(*m_rightIndex)].color;
  const QFont font = charts::chartFont(12);
  for (int i = 0; i <= r; ++i) {
    const double y = m_startY - fixedHeight() / r * i;
    // The bottom tick gets its text but no mark.
    if (i > 0) {
      p.setPen(axisPen(color));
      p.drawLine(QPointF(m_endX + 5, y), QPointF(m_endX + 16, y));
    }
    charts::drawTextBox(p, {m_endX + 20, y - 6}, 20, m_rightScale.tickText(m_rightScale.tick(i)), font, color, true,
                        true);
  }
}

}  // namespace zelmo
