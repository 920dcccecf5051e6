/*
 * Connects a line painter to the shared chart state and to the mouse. Setters pass new data to the
 * painter and request a repaint. Mouse input doesn't touch the painter directly: it writes the
 * chart id and position to the shared state, and the listeners set up in the constructor bring the
 * change back to this chart and to the others.
 */
#include "ZelmoWidget/charts/chart_line.h"

#include <QMouseEvent>
#include <QPainter>

#include "ZelmoWidget/charts/chart_state.h"
#include "ZelmoWidget/charts/chart_text.h"
#include "ZelmoWidget/kit/bind.h"

namespace zelmo {

ChartLine::ChartLine(ChartSeries series, int spanHours, QSize size, QDateTime startTime, ChartLineOptions options,
                     QWidget* parent)
    : QWidget(parent), m_painter(std::move(series), spanHours, std::move(startTime), std::move(options)), m_size(size) {
  setFixedSize(size);
  setAttribute(Qt::WA_OpaquePaintEvent, false);
  charts::markAsChart(this);
  updateAccessibleName();
  ChartState& state = chartState();
  zelmo::bind(state.lineTimeChartoffsetProvider, this, [this](const ChartOffset& position) {
    m_painter.setCursorPosition(position);
    update();
  });
  zelmo::bind(state.timeChartLegendClickProvider, this, [this](const std::optional<int>& index) {
    m_painter.setHighlightedSeries(index);
    update();
  });
  // Only the cursor charts named after this chart was made count: a new chart starts at "".
  state.updateChartIdProvider.listen(this, [this](const QString&, const QString& next) {
    m_painter.setCursorChartId(next);
    update();
  });
}

void ChartLine::setSeries(ChartSeries series) {
  m_painter.setSeries(std::move(series));
  updateAccessibleName();
  update();
}

void ChartLine::setSpanHours(int hours) {
  m_painter.setSpanHours(hours);
  update();
}

void ChartLine::setStartTime(QDateTime start) {
  m_painter.setStartTime(std::move(start));
  update();
}

void ChartLine::setUntil(QDateTime until) {
  m_painter.setUntil(std::move(until));
  update();
}

void ChartLine::setChartSize(QSize size) {
  m_size = size;
  setFixedSize(size);
  // m_size feeds sizeHint(), so it has to change together with the fixed size.
  update();
}

void ChartLine::updateAccessibleName() {
  QStringList names;
  // The left label comes first, then the series names in order; unnamed series are passed over.
  // Must run again whenever the series change.
  if (m_painter.options().leftLabel) names << *m_painter.options().leftLabel;
  for (const auto& s : m_painter.series())
    if (s.name) names << *s.name;
  setAccessibleName(names.join(QStringLiteral(", ")));
}

void ChartLine::paintEvent(QPaintEvent*) {
  QPainter p(this);
  m_painter.paint(p, QSizeF(size()));
}

void ChartLine::mousePressEvent(QMouseEvent* e) {
  if (e->button() != Qt::LeftButton) return QWidget::mousePressEvent(e);
  ChartState& state = chartState();
  // Through "" so that every chart hears of the tap, also when this chart was tapped last.
  state.updateChartIdProvider.set(QString());
  // The id goes out before the position, so charts already know whose cursor it is when the
  // position arrives. The position is in this widget's coordinates.
  state.updateChartIdProvider.set(chartId());
  state.lineTimeChartoffsetProvider.set(e->position());
  e->accept();
}

void ChartLine::mouseMoveEvent(QMouseEvent* e) {
  if (!(e->buttons() & Qt::LeftButton)) return QWidget::mouseMoveEvent(e);
  // A drag sends only the position; the id set by the press still stands.
  chartState().lineTimeChartoffsetProvider.set(e->position());
  e->accept();
}

}  // namespace zelmo
