/*
 * A thin widget around ChartBarPainter, which holds the series, the highlight and the tap and does
 * the drawing. The widget supplies its size and the window's width, and asks for a repaint after
 * each change it passes on.
 */
#include "ZelmoWidget/charts/chart_bar.h"

#include <QEvent>
#include <QMouseEvent>
#include <QPainter>

#include "ZelmoWidget/charts/chart_state.h"
#include "ZelmoWidget/charts/chart_text.h"
#include "ZelmoWidget/kit/bind.h"

namespace zelmo {

// The painter copies the unit before it is moved into m_unit. Members initialise in declaration
// order, so m_painter has to stay declared ahead of m_unit.
ChartBar::ChartBar(ChartSeries series, QString unit, QSize size, ChartBarOptions options, QWidget* parent)
    : QWidget(parent),
      m_painter(new ChartBarPainter(std::move(series), unit, std::move(options), this)),
      m_size(size),
      m_unit(std::move(unit)) {
  setFixedSize(size);
  charts::markAsChart(this);
  updateAccessibleName();
  zelmo::bind(chartState().timeChartLegendClickProvider, this, [this](const std::optional<int>& index) {
    m_painter->setHighlightedSeries(index);
    update();
  });
}

void ChartBar::setSeries(ChartSeries series) {
  m_painter->setSeries(std::move(series));
  updateAccessibleName();
  update();
}

void ChartBar::setChartSize(QSize size) {
  m_size = size;
  setFixedSize(size);
  update();
}

// The unit comes first and unnamed series are left out: unit "kWh" with series "A", unnamed and
// "B" gives "[kWh], A, B".
void ChartBar::updateAccessibleName() {
  QStringList names{QLatin1Char('[') + m_unit + QLatin1Char(']')};
  for (const auto& s : m_painter->series())
    if (s.name) names << *s.name;
  setAccessibleName(names.join(QStringLiteral(", ")));
}

double ChartBar::windowWidth() const { return window() ? window()->width() : width(); }

void ChartBar::paintEvent(QPaintEvent*) {
  m_painter->setWindowWidth(windowWidth());
  QPainter p(this);
  m_painter->paint(p, QSizeF(size()));
}

void ChartBar::mousePressEvent(QMouseEvent* e) {
  if (e->button() != Qt::LeftButton) return QWidget::mousePressEvent(e);
  // Set as in paintEvent(), so that the tap is judged against the same window width as the
  // drawing.
  m_painter->setWindowWidth(windowWidth());
  m_painter->tap(e->position(), QSizeF(size()));
  update();
  e->accept();
}

// Showing the chart again does not stack filters, as Qt keeps one entry per filter object.
void ChartBar::showEvent(QShowEvent* e) {
  // The margins follow the window's width, which can change while this chart's size stays.
  if (QWidget* w = window(); w && w != this) w->installEventFilter(this);
  QWidget::showEvent(e);
}

// Comparing with the present window() ignores a former window after the chart has moved to
// another. The event is only observed and goes on to the window.
bool ChartBar::eventFilter(QObject* watched, QEvent* e) {
  if (e->type() == QEvent::Resize && watched == window()) update();
  return QWidget::eventFilter(watched, e);
}

}  // namespace zelmo
