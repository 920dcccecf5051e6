/*
 * Shows the named series as wrapping entries and turns a click on one into a highlight change in
 * the shared chart state. ChartLegendList::setSeries() matches entries to series by place, reusing
 * widgets where it can, and arrange() positions them by hand for both real layout and size
 * queries. An entry knows only its colour and name; the list maps its index to a series position
 * at the moment of the tap.
 */
#include "ZelmoWidget/charts/chart_legend.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QResizeEvent>
#include <QScrollArea>
#include <algorithm>

#include "ZelmoWidget/charts/chart_state.h"
#include "ZelmoWidget/kit/drag_scroll.h"
#include "ZelmoWidget/kit/panels.h"
#include "ZelmoWidget/kit/zelmo_metrics.h"
#include "ZelmoWidget/kit/zelmo_style.h"

namespace zelmo {

namespace {

// Reads the colour through a pointer at each paint, so the owner changes its own field and calls
// update(). The pointed-to colour must outlive the dot.
class LegendDot : public QWidget {
 public:
  explicit LegendDot(const QColor* color) : m_color(color) { setFixedSize(18, 18); }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(*m_color);
    p.drawEllipse(QPointF(9, 9), 9, 9);
  }

 private:
  const QColor* m_color;
};

}  // namespace

ChartLegend::ChartLegend(QColor color, QString name, QWidget* parent) : QWidget(parent), m_color(color) {
  m_dot = new LegendDot(&m_color);
  m_name = ZelmoStyle::text(name, ZelmoStyle::std);
  // A long name scrolls sideways inside the panel instead of widening it.
  auto* scroller = sidewaysLine(m_name);
  scroller->setStyleSheet(QStringLiteral("background: transparent;"));

  auto* row = new QWidget;
  auto* l = new QHBoxLayout(row);
  l->setContentsMargins(0, 0, 0, 0);
  l->setSpacing(ZelmoMetrics::rowSpacing);
  l->addWidget(m_dot);
  l->addWidget(scroller, 1);

  auto* panel =
      new Frame({row}, {.margin = ZelmoMetrics::panePadding, .padding = QMargins(10, 6, 10, 6), .width = kWidth});
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  outer->addWidget(panel);
  // arrange() counts on exactly this width for each entry.
  setFixedWidth(kWidth);
  setCursor(Qt::PointingHandCursor);
  setAccessibleName(name);
}

void ChartLegend::setEntry(QColor color, const QString& name) {
  if (color != m_color) {
    m_color = color;
    m_dot->update();
  }
  if (name != m_name->text()) {
    m_name->setText(name);
    // Resizes the label to its new text, since the scrolled width depends on it.
    m_name->adjustSize();
    setAccessibleName(name);
  }
}

QString ChartLegend::name() const { return m_name->text(); }

void ChartLegend::mousePressEvent(QMouseEvent* e) {
  m_pressed = e->button() == Qt::LeftButton;
  e->accept();
}

void ChartLegend::mouseReleaseEvent(QMouseEvent* e) {
  // A tap needs a left press and a left release inside the entry; pressing here and letting go
  // outside does nothing.
  const bool tap = m_pressed && e->button() == Qt::LeftButton && rect().contains(e->position().toPoint());
  m_pressed = false;
  e->accept();
  if (tap) Q_EMIT tapped();
}

ChartLegendList::ChartLegendList(const ChartSeries& series, QWidget* parent) : QWidget(parent) {
  QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
  policy.setHeightForWidth(true);
  setSizePolicy(policy);
  setSeries(series);
}

void ChartLegendList::setSeries(const ChartSeries& series) {
  // Unnamed series get no entry: with only the first and third of three named, this holds 0 and 2,
  // and a tap on entry 1 highlights series 2.
  std::vector<int> positions;
  for (std::size_t i = 0; i < series.size(); ++i)
    if (series[i].name) positions.push_back(static_cast<int>(i));
  while (m_entries.size() > positions.size()) {
    // Deletion is deferred because an entry may still be handling an event; hiding takes it off
    // the screen meanwhile.
    m_entries.back()->deleteLater();
    m_entries.back()->hide();
    m_entries.pop_back();
  }
  for (std::size_t k = 0; k < positions.size(); ++k) {
    const auto& s = series[static_cast<std::size_t>(positions[k])];
    if (k < m_entries.size()) {
      m_entries[k]->setEntry(s.color, *s.name);
      continue;
    }
    auto* entry = new ChartLegend(s.color, *s.name, this);
    // Captures the entry's index, not the series position, so a reused entry follows the latest
    // m_positions.
    connect(entry, &ChartLegend::tapped, this, [this, k] {
      if (k < m_positions.size()) chartState().toggleHighlight(m_positions[k]);
    });
    // Qt doesn't show a child added to an already visible parent by itself.
    entry->show();
    m_entries.push_back(entry);
  }
  m_positions = std::move(positions);
  arrange(width(), true);
  updateGeometry();
}

int ChartLegendList::arrange(int width, bool apply) const {
  int x = 0, y = 0, rowHeight = 0;
  for (ChartLegend* e : m_entries) {
    const QSize s(ChartLegend::kWidth, e->sizeHint().height());
    // The x > 0 test keeps at least one entry per row even when the width is under 300. At 700 two
    // fit, since a third would reach 900; at exactly 900 three do.
    if (x > 0 && x + s.width() > width) {
      x = 0;
      y += rowHeight;
      rowHeight = 0;
    }
    if (apply) e->setGeometry(QRect(QPoint(x, y), s));
    x += s.width();
    rowHeight = std::max(rowHeight, s.height());
  }
  return y + rowHeight;
}

int ChartLegendList::heightForWidth(int width) const { return arrange(width, false); }

QSize ChartLegendList::sizeHint() const {
  // Asks for one row of up to three entries: four would need 1200, so the hint is 900 wide and two
  // rows high. An empty list still asks for 300.
  const int w = std::max<int>(ChartLegend::kWidth, static_cast<int>(m_entries.size()) * ChartLegend::kWidth);
  return {std::min(w, 3 * ChartLegend::kWidth), heightForWidth(std::min(w, 3 * ChartLegend::kWidth))};
}

QSize ChartLegendList::minimumSizeHint() const { return {ChartLegend::kWidth, heightForWidth(ChartLegend::kWidth)}; }

void ChartLegendList::resizeEvent(QResizeEvent* e) {
  arrange(e->size().width(), true);
  QWidget::resizeEvent(e);
}

}  // namespace zelmo
