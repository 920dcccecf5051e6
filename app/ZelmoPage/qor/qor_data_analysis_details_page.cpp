/*
 * Shows one point's consumption as a bar chart in kWh that scrolls sideways, with a legend. The
 * constructor reduces the given dates to a single day or a start and end; build() creates the
 * widgets and launches request(). That stores the answer in m_result before it sets m_state to
 * Done, because the change of state runs showResult(), which turns m_result into the series for
 * legend and chart. placeChart() sizes the chart after each result and each resize.
 */
#include "ZelmoPage/qor/qor_data_analysis_details_page.h"

#include <QLabel>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include "ZelmoLib/commands/billing_commands.h"
#include "ZelmoLib/api/model_reads.h"
#include "ZelmoLib/connection/zelmo_controller.h"
#include "ZelmoPage/global_access.h"
#include "ZelmoLib/json_util.h"
#include "ZelmoLib/logging.h"
#include "ZelmoLib/qor/qor_analysis.h"
#include "ZelmoPage/charts/chart_page_support.h"
#include "ZelmoPage/qor/qor_data_analysis_page.h"
#include "ZelmoWidget/charts/chart_bar.h"
#include "ZelmoWidget/charts/chart_legend.h"
#include "ZelmoWidget/kit/app_bar.h"
#include "ZelmoWidget/kit/buttons.h"
#include "ZelmoWidget/kit/drag_scroll.h"

namespace zelmo {

namespace bj = boost::json;
using chartpages::ChartDataArea;

QorDataAnalysisDetailsPage::QorDataAnalysisDetailsPage(QString pointId, ChartDateData dateData, QPointF offset,
                                                       QWidget* parent)
    : ZelmoPage(parent), m_pointId(std::move(pointId)), m_dateData(std::move(dateData)), m_offset(offset) {
  setObjectName(QStringLiteral("qorDataAnalysisDetailsPage"));
  title = QStringLiteral("qor_data_analysis");
  // The single key of the map is the kind of period. An empty map, several keys or a key other
  // than 1 end up as kind 0, with the day read from key 0; if that is missing, m_day is invalid
  // and request() fetches nothing.
  m_kind = m_dateData.size() == 1 ? m_dateData.firstKey() : 0;
  if (m_kind == 1) {
    const QVariantMap range = m_dateData.value(1).toMap();
    m_start = range.value(QStringLiteral("start")).toDate();
    m_end = range.value(QStringLiteral("end")).toDate();
  } else {
    m_kind = 0;
    m_day = m_dateData.value(0).toDate();
  }
  // The page's own back arrow: it hands the analysis chart's offset back first.
  auto* back = new StdIconButton(QStringLiteral("assets/icons/arrow_left.svg"), [this] { goBack(); },
                                 {.size = 24, .color = ZelmoColors::fontBlack});
  back->setObjectName(QStringLiteral("backButton"));
  back->setToolTip(rsys().getWord(QStringLiteral("back")));
  leading = back;
  setLent(back);
}

void QorDataAnalysisDetailsPage::goBack() {
  // Stored before the pop, since the analysis page reads a saved offset when it is shown again.
  QorDataAnalysisPage::savedChartOffset() = m_offset;
  rsys().popPage();
}

QWidget* QorDataAnalysisDetailsPage::build() {
  ZelmoPage::build();
  appBar = createAppBar(titleLabel(), {.leading = leading});

  auto* page = new QWidget;
  auto* col = new QVBoxLayout(page);
  col->setContentsMargins(0, 0, 0, 0);
  col->setSpacing(0);
  col->addWidget(appBar);

  const ZelmoController* c = rsys().current();
  const auto info = c ? c->model().pointData(m_pointId) : nullptr;
  // Without a controller, point data or a name, the label falls back to the point's id.
  const auto name = info ? json::getString(*info, "name") : std::nullopt;
  auto* nameLabel =
      ZelmoStyle::text(name ? *name : m_pointId, ZelmoStyle::title, ZelmoColors::fontBlack, Qt::AlignCenter);
  nameLabel->setObjectName(QStringLiteral("pointName"));
  col->addWidget(nameLabel);

  // Starts with no series and a provisional size; placeChart() sets the real one.
  m_chart = new ChartBar({}, QStringLiteral("kWh"), QSize(100, 100),
                         {.isDataAnalysisDetail = m_kind == 1, .controller = rsys().currentShared()});
  m_chart->setObjectName(QStringLiteral("detailChart"));
  m_strip = scrollArea(QStringLiteral("chartStrip"), Qt::Horizontal);
  // The strip must not resize the chart to its own width: the chart keeps the size placeChart()
  // gives it, and what does not fit is scrolled.
  m_strip->setWidgetResizable(false);
  m_strip->setWidget(m_chart);
  connect(m_strip->horizontalScrollBar(), &QScrollBar::valueChanged, this,
          [this](int x) { m_chartOffset.set(QPointF(x, 0)); });
  m_area = new ChartDataArea(m_strip);
  m_column = qorResultColumn(m_area, m_strip);
  col->addWidget(m_column, 1);

  // Bound only when m_area exists, which showResult() uses unchecked, and before request() can set
  // a state.
  zelmo::bind(m_state, this, [this](const State& s) { showResult(s); });
  launch(request());
  body = page;
  return body;
}

ChartLegendList* QorDataAnalysisDetailsPage::legend() const { return m_area ? m_area->legend() : nullptr; }

QCoro::Task<void> QorDataAnalysisDetailsPage::request() {
  const std::shared_ptr<ZelmoController> controller = rsys().currentShared();
  const QDate from = m_kind == 1 ? m_start : m_day;
  // The end is the day after the last one: for the 14th the request runs from the 14th to the
  // 15th. A billing month's end already comes in that form.
  const QDate to = m_kind == 1 ? m_end : m_day.addDays(1);
  if (!controller || !from.isValid() || !to.isValid()) {
    // Invalid dates count as Done with m_result still empty; only a missing controller is a
    // failure here.
    m_state.set(controller ? State::Done : State::Failed);
    co_return;
  }
  QStringList points;
  points << m_pointId;
  auto data = co_await alive(controller->billing().getQorData(from, to, points));
  if (!data) {
    qCWarning(lcUi) << "QOR detail load failed:" << data.word();
    m_state.set(State::Failed);
    co_return;
  }
  m_result = std::move(data).value();
  m_state.set(State::Done);
}

void QorDataAnalysisDetailsPage::showResult(State state) {
  using AreaState = ChartDataArea::State;
  if (state != State::Done) {
    m_area->setState(state == State::Loading ? AreaState::Loading : AreaState::Failed);
    return;
  }
  qor::DetailInput in;
  // Points at the member instead of copying it, so m_result must stay unchanged until
  // detailSeries() returns.
  in.data = &m_result;
  in.kind = m_kind;
  in.day = m_day;
  in.first = m_start;
  in.to = m_end;
  in.language = displayLocale().language;
  for (const char* s : qor::kStateWords) in.stateNames << rsys().getWord(QString::fromLatin1(s));
  m_series = chartpages::toChartSeries(qor::detailSeries(in));
  m_area->legend()->setSeries(m_series);
  // Follows setSeries(), because the legend's height is worked out from its entries wrapped to the
  // column's width.
  qorFitLegend(m_column, m_area);
  m_chart->setSeries(m_series);
  m_area->setState(AreaState::Data);
  placeChart();
}

QSize QorDataAnalysisDetailsPage::windowSize() const {
  // The page may be built before it stands on the navigator: ask at each placing.
  if (const Navigator* nav = Navigator::of(this)) return nav->windowSize().value();
  return window()->size();
}

void QorDataAnalysisDetailsPage::resizeEvent(QResizeEvent* e) {
  ZelmoPage::resizeEvent(e);
  placeChart();
}

void QorDataAnalysisDetailsPage::placeChart() {
  // A resize can arrive before build() has created the chart; the pointers are still null then.
  if (!m_chart || !m_strip) return;
  const QSize window = windowSize();
  const int points = m_series.empty() ? 0 : int(m_series.front().points.size());
  // The height is the window's divided by 4, times 2.5: 800 gives 500. In a window 1800 wide the
  // chart is 1440 wide for up to 30 points; 31 points widen it by a thirtieth, to about 1488.
  const QSize s = QorDataAnalysisPage::chartSize(window, points, 2.5);
  m_chart->setChartSize(s);
  // Room for the scroll bar is added so that it does not cover the foot of the chart.
  m_strip->setFixedHeight(s.height() + m_strip->horizontalScrollBar()->sizeHint().height());
  // A new size starts the strip at 0 again.
  m_strip->horizontalScrollBar()->setValue(0);
}

}  // namespace zelmo
