/*
 * Draws a pie as a QtCharts series inside a view that ignores the mouse. New slices are stored
 * first, and apply then turns them into drawn slices, labels and the accessible name. The
 * constructor runs apply too, so a new pie starts as the grey disc.
 */
#include "ZelmoWidget/charts/pie_chart.h"

#include <QChart>
#include <QChartView>
#include <QGraphicsLayout>
#include <QPieSeries>
#include <QPieSlice>
#include <QVBoxLayout>
#include <cmath>

#include "ZelmoLib/words/number_text.h"
#include "ZelmoLib/words/screen_number.h"
#include "ZelmoWidget/charts/chart_text.h"

namespace zelmo {

PieChart::PieChart(QSize size, QWidget* parent) : QWidget(parent), m_size(size) {
  setFixedSize(size);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  m_series = new QPieSeries;
  m_series->setHoleSize(0);
  m_series->setPieSize(0.9);
  auto* chart = new QChart;
  chart->addSeries(m_series);
  chart->legend()->hide();
  chart->setBackgroundVisible(false);
  chart->setMargins(QMargins(0, 0, 0, 0));
  chart->layout()->setContentsMargins(0, 0, 0, 0);
  chart->setBackgroundRoundness(0);
  chart->setAnimationOptions(QChart::NoAnimation);
  // The view owns the chart and the chart owns the series, so both raw pointers stay valid as long
  // as this widget.
  m_view = new QChartView(chart);
  m_view->setRenderHint(QPainter::Antialiasing);
  m_view->setFrameShape(QFrame::NoFrame);
  m_view->setStyleSheet(QStringLiteral("background: transparent"));
  m_view->setAttribute(Qt::WA_TransparentForMouseEvents);
  // Only shown, never worked: the keyboard passes over it and screen readers read the chart.
  m_view->setFocusPolicy(Qt::NoFocus);
  m_view->viewport()->setFocusPolicy(Qt::NoFocus);
  layout->addWidget(m_view);
  charts::markAsChart(this);
  apply();
}

void PieChart::setChartSize(QSize size) {
  if (size == m_size) return;
  m_size = size;
  setFixedSize(size);
}

QString PieChart::shareText(double value, double sum) {
  // Written as a negation so that a NaN sum ends here too, along with zero, before the division. A
  // value of 1 in a sum of 8 goes on to give 12.5.
  if (!(sum > 0)) return QStringLiteral("0.0%");
  return withUnit(screenFixed(value / sum * 100.0, 1), QStringLiteral("%"));
}

void PieChart::setSlices(std::vector<PieSlice> slices) {
  // Equal slices leave the drawing alone. A NaN value never equals itself, so such a list is
  // applied again each time.
  if (slices == m_slices) return;
  m_slices = std::move(slices);
  apply();
}

void PieChart::apply() {
  double sum = 0;
  // Negative, NaN and infinite values count as 0: 3, -1 and 1 sum to 4, which gives shares of 75%
  // and 25%.
  for (const PieSlice& s : m_slices)
    if (std::isfinite(s.value) && s.value > 0) sum += s.value;
  m_empty = !(sum > 0);
  const int wanted = m_empty ? 1 : int(m_slices.size());
  // Slices are kept while their number stays; only their values, colours and labels change.
  while (m_series->count() > wanted) m_series->remove(m_series->slices().constLast());
  while (m_series->count() < wanted) m_series->append(new QPieSlice);
  const QList<QPieSlice*> drawnSlices = m_series->slices();
  QFont font = charts::chartFont(12);
  font.setBold(true);
  QStringList names;
  for (int i = 0; i < wanted; ++i) {
    QPieSlice* slice = drawnSlices[i];
    slice->setBorderWidth(0);
    slice->setBorderColor(Qt::transparent);
    // This case must come before m_slices is indexed, because the list may be empty while one
    // slice is drawn.
    if (m_empty) {
      slice->setValue(1);
      slice->setColor(kEmptyColor);
      slice->setLabel(QString());
      slice->setLabelVisible(false);
      continue;
    }
    const PieSlice& s = m_slices[std::size_t(i)];
    const double v = std::isfinite(s.value) && s.value > 0 ? s.value : 0;
    // A slice of 0 stays in the series without a label, so drawn slice i keeps matching
    // m_slices[i].
    slice->setValue(v);
    slice->setColor(s.color);
    const bool labelled = v > 0;
    slice->setLabel(labelled ? shareText(v, sum) : QString());
    slice->setLabelVisible(labelled);
    slice->setLabelFont(font);
    slice->setLabelColor(Qt::black);
    slice->setLabelPosition(QPieSlice::LabelInsideHorizontal);
    if (labelled) names << s.name + QLatin1Char(' ') + slice->label();
  }
  setAccessibleName(names.join(QStringLiteral(", ")));
}

std::vector<PieChart::Drawn> PieChart::drawn() const {
  std::vector<Drawn> out;
  for (QPieSlice* s : m_series->slices()) out.push_back({s->label(), s->color(), s->isLabelVisible()});
  return out;
}

}  // namespace zelmo
