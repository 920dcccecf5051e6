#include "ZelmoPage/charts/chart_page_support.h"

#include <QVBoxLayout>

namespace zelmo::chartpages {

ChartSeries toChartSeries(const SeriesList& list) {
  ChartSeries out;
  out.reserve(list.size());
  for (const SeriesData& s : list) {
    ChartProperty p;
    p.points.reserve(s.points.size());
    for (const SeriesPoint& pt : s.points) p.points.emplace_back(pt.label, pt.value);
    p.color = s.color;
    p.name = s.name;
    p.rightAxis = s.rightAxis;
    out.push_back(std::move(p));
  }
  return out;
}

FrameThrottle::FrameThrottle(std::function<void()> action, QObject* parent)
    : QObject(parent), m_action(std::move(action)) {
  m_timer.setSingleShot(true);
  m_timer.setInterval(kFrameMs);
  connect(&m_timer, &QTimer::timeout, this, [this] {
    if (std::exchange(m_pending, false)) run();
  });
}

void FrameThrottle::request() {
  if (m_timer.isActive()) {
    m_pending = true;
    return;
  }
  run();
}

void FrameThrottle::run() {
  ++m_runs;
  m_timer.start();
  m_action();
}

QWidget* centred(QWidget* child, int topMargin) {
  auto* w = new QWidget;
  auto* col = new QVBoxLayout(w);
  col->setContentsMargins(0, topMargin, 0, 0);
  if (topMargin == 0) col->addStretch(1);
  col->addWidget(child, 0, Qt::AlignHCenter);
  col->addStretch(1);
  return w;
}

QLabel* cellLabel(const QString& text, const TextStyle& style, Qt::Alignment align) {
  QLabel* l = ZelmoStyle::text(text, style, ZelmoColors::fontBlack, align);
  l->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  l->setMinimumWidth(0);
  return l;
}

}  // namespace zelmo::chartpages
