/*
 * Shows the trend of the chosen points as a line chart, with controls for period, span, tab and
 * series. The controls write into holders of the `TimeAxisModel`, and its load state comes back
 * through `showLoad`, which picks what the chart area displays. Data on show is kept in `m_shown`,
 * apart from the chart, because the chart widget is replaced when its axis label changes;
 * `applyData` hands it over again. `build` must create the chart area before a load is shown,
 * since `showLoad` uses it unchecked.
 */
#include "ZelmoPage/charts/trend_graph_page.h"

#include <QHBoxLayout>
#include <QResizeEvent>
#include <QVBoxLayout>

#include "ZelmoLib/api/model_reads.h"
#include "ZelmoLib/connection/zelmo_controller.h"
#include "ZelmoPage/global_access.h"
#include "ZelmoLib/json_util.h"
#include "ZelmoLib/reports/csv_file.h"
#include "ZelmoPage/charts/chart_choice_sheet.h"
#include "ZelmoPage/charts/chart_page_support.h"
#include "ZelmoWidget/charts/chart_legend.h"
#include "ZelmoWidget/charts/chart_line.h"
#include "ZelmoWidget/charts/chart_state.h"
#include "ZelmoWidget/kit/kit_accessible.h"
#include "ZelmoWidget/kit/app_bar.h"
#include "ZelmoWidget/kit/buttons.h"
#include "ZelmoWidget/kit/date_fields.h"
#include "ZelmoWidget/kit/drum_fields.h"
#include "ZelmoWidget/kit/list_rows.h"
#include "ZelmoWidget/kit/panels.h"
#include "ZelmoWidget/kit/popup_selector.h"
#include "ZelmoWidget/kit/tab_selection.h"
#include "ZelmoWidget/kit/zelmo_dialog.h"

namespace zelmo {

namespace bj = boost::json;
using namespace chartpages;

TimeAxis::TimeAxis(const bj::array& trendPointList, const QDateTime& now, QWidget* parent)
    : ZelmoPage(parent),
      m_model(std::make_unique<TimeAxisModel>(rsys().currentShared(), rsys().localSettings, trendPointList, now)) {
  setObjectName(QStringLiteral("trendGraphPage"));
  title = QStringLiteral("trend_graph");
  setBackButton();
  auto* csv = csvAction([this] { launch(exportCsv()); });
  actions = {csv};
  setLent(csv);
}

TimeAxis::~TimeAxis() = default;

QWidget* TimeAxis::build() {
  ZelmoPage::build();
  QuickBuild(
      [this] {
        appBar = createAppBar(titleLabel(), {.leading = leading, .actions = {actions.value(0)}});
        auto* tabs = new TabSelection(m_model->tabKeys, m_model->tabIndexProvider);
        tabs->setObjectName(QStringLiteral("trendTabs"));
        m_header = {periodRow(), spanRow(), tabs};
        m_items = {chartArea()};
      },
      m_items, m_header);
  zelmo::bind(m_model->trendDataProvider, this, [this](const TrendLoad& load) { showLoad(load); });
  // Started after the binding, so that `showLoad` is already listening when the model reports its
  // first load.
  m_model->start();
  return body;
}

QWidget* TimeAxis::periodRow() {
  // The stepper gets the model's own date holder, so arrows and field change the same value and no
  // copy has to be kept in step.
  auto& date = m_model->startDateProvider;
  const DayStepper stepper = makeDayStepper(date);
  auto* field = stepper.field;
  field->setObjectName(QStringLiteral("startDate"));
  auto* hour = new InputSelector(&m_model->startHourProvider, InputSelector::createHourlyData(), 60,
                                 {.looping = true, .margin = {5, 5, 5, 5}, .selectorHeight = 250});
  hour->setObjectName(QStringLiteral("startHour"));
  // Read by what they set, before the value they show ("Start date: 15/12/2026").
  nameByLabel(field, rsys().getWord(QStringLiteral("start_date")));
  nameByLabel(hour, rsys().getWord(QStringLiteral("start_time")));

  return new Frame({stepper.row({field, hour})}, {.margin = {0, 4, 0, 8}, .padding = {4, 4, 4, 4}});
}

QWidget* TimeAxis::spanRow() {
  PopupSelector::Entries entries;
  for (const auto& [key, label] : TimeAxisModel::rangeOptions()) entries.emplace_back(key, label);
  auto* span = new PopupSelector(m_model->rangeKeyProvider.value(), std::move(entries),
                                 {.selectedKey = &m_model->rangeKeyProvider, .width = 130});
  span->setObjectName(QStringLiteral("spanMenu"));
  auto* spanPanel = new Frame({new LabeledWidget(QStringLiteral("duration"), {.child = span})},
                              {.padding = {8, 0, 8, 0}, .width = std::nullopt});

  auto* row = new QWidget;
  auto* box = new QHBoxLayout(row);
  box->setContentsMargins(0, 0, 0, 8);
  box->setSpacing(12);
  box->addWidget(spanPanel, 1);
  // Without tabs there are no series to choose from, so the button is left out and the span panel
  // has the row to itself.
  if (!m_model->tabKeys.isEmpty()) {
    auto* choose = new ZelmoTextButton(
        QStringLiteral("select_devices"),
        {.labelStyle = ZelmoStyle::title.withColor(ZelmoColors::active), .onTap = [this] {
           // The tab is read at the tap, not when the row is built; before a tab is current, the
           // first one is taken.
           launch(selectDevices(m_model->currentTab.isEmpty() ? m_model->tabKeys.value(0) : m_model->currentTab));
         }});
    choose->setObjectName(QStringLiteral("selectDevices"));
    box->addWidget(new Frame({choose}, {.width = std::nullopt}), 1);
  }
  return row;
}

QWidget* TimeAxis::chartArea() {
  // The chart is made anew only when its axis label changes (with the tab, or on "others"
  // with the first selected point).
  auto* chartRegion = region([this](KeyedRegion& r) {
    const QString label = r.watch(m_chartLabel);
    // The label is part of the child key: two tabs with the same label share one chart, another
    // label makes a new one.
    auto* panel = r.child(QStringLiteral("chart:") + label, [&] {
      auto* chart = new ChartLine({}, m_model->rangeHours, chartSize(), m_model->startTime,
                                  {.chartId = QStringLiteral("trend"), .leftLabel = label});
      chart->setObjectName(QStringLiteral("trendChart"));
      return new Frame({chart}, {.margin = {10, 10, 10, 10}, .width = std::nullopt});
    });
    // The pointers are taken again at each build, since the panel may be a new one. A new chart
    // starts without series, so `applyData` fills it; that touches only the chart and its panel,
    // not `m_area`, which is made after this region.
    m_chart = panel->findChild<ChartLine*>();
    m_chartPanel = panel;
    applyData();
  });
  m_area = new ChartDataArea(chartRegion);
  return m_area;
}

QSize TimeAxis::chartSize() const {
  // The pane's width (the window's would overflow beside the side menu), half the window high.
  const int w = std::max(width() - 56, 200);
  const int h = std::max(screenSize.height() / 2, 150);
  return {w, h};
}

void TimeAxis::resizeEvent(QResizeEvent* e) {
  ZelmoPage::resizeEvent(e);
  placeChart();
}

// Builds the label from translated words and a fixed unit. For "others" the first selected point
// decides, as "usage [unit]"; with no selection, no controller or a point lacking either field the
// label is empty, as for an unknown tab.
QString TimeAxis::axisLabel(const QString& tab) {
  auto word = [](const char* key) { return rsys().getWord(QString::fromLatin1(key)); };
  if (tab == QLatin1String("temp")) return word("temp") + QLatin1Char('[') + word("DEG") + QLatin1Char(']');
  if (tab == QLatin1String("humi")) return word("humi") + QStringLiteral("[%]");
  if (tab == QLatin1String("co2")) return word("co2") + QStringLiteral("[ppm]");
  if (tab == QLatin1String("pm25")) return word("pm25") + QStringLiteral("[\u00B5g/m\u00B3]");
  if (tab == QLatin1String("tvoc")) return word("tvoc") + QStringLiteral("[mg/m\u00B3]");
  if (tab == QLatin1String("others")) {
    const QStringList chosen = m_model->selection(tab).value();
    auto* c = rsys().current();
    const auto info = chosen.isEmpty() || !c ? nullptr : c->model().pointData(chosen.first());
    if (info && info->contains("usage") && info->contains("unit"))
      return rsys().getWord(json::stringOr(*info, "usage")) + QStringLiteral(" [") +
             rsys().getWord(json::stringOr(*info, "unit")) + QLatin1Char(']');
  }
  return QString();
}

void TimeAxis::showLoad(const TrendLoad& load) {
  using State = ChartDataArea::State;
  // The order of the tests matters: the data is looked at only once the load is neither running
  // nor failed, and the series only when there is data.
  State state = State::Data;
  if (load.state == TrendLoad::State::Loading || load.state == TrendLoad::State::NotLoaded)
    state = State::Loading;
  else if (load.state == TrendLoad::State::Failed)
    state = State::Failed;
  else if (!load.data || load.data->empty())
    state = State::Empty;
  else if (!hasAnyValue(m_model->series))
    state = State::NoValues;  // a chart of gaps alone would show an empty 0-1 scale
  m_area->setState(state);
  // In the other states the label, `m_shown` and the legend keep their last contents until data
  // arrives again.
  if (state != State::Data) return;
  rsys().chartState().resetCursor();
  // Setting the label can make the region build a new chart. Region and the end of this method
  // both call `applyData`, so the chart ends up with the new series whichever runs last.
  m_chartLabel.set(axisLabel(m_model->currentTab));
  m_shown = toChartSeries(m_model->series);
  m_area->legend()->setSeries(m_shown);
  m_area->legend()->setVisible(!m_shown.empty());
  // A new tab's chart takes the data when the region makes it.
  applyData();
}

void TimeAxis::applyData() {
  if (!m_chart) return;
  m_chart->setSeries(m_shown);
  m_chart->setSpanHours(m_model->rangeHours);
  m_chart->setStartTime(m_model->startTime);
  m_chart->setUntil(chartNow());
  placeChart();
}

void TimeAxis::placeChart() {
  // A resize can come before `build` has made a chart; the size is then set by `applyData`.
  if (!m_chart) return;
  const QSize size = chartSize();
  // Chart and panel must change together: a chart of 944 by 400 needs a panel of 964 by 420.
  m_chart->setChartSize(size);
  // The panel holds the chart and its 10-pixel margin exactly.
  if (m_chartPanel) m_chartPanel->setFixedSize(size + QSize(20, 20));
}

QCoro::Task<void> TimeAxis::selectDevices(QString tab) {
  std::vector<ChoiceEntry> entries;
  for (const auto& item : m_model->openChoice(tab)) entries.push_back({item.id, item.label, item.icon, item.selected});
  // The limit is said and kept while choosing: no tick is thrown away on closing.
  const Ticks ticks = co_await alive(openChoiceSheet(this, QStringLiteral("select_devices"), std::move(entries),
                                                     TimeAxisModel::kMaxSeriesChoice,
                                                     QStringLiteral("selected device cannot exceed 4")));
  SelectionMap chosen;
  // Unticked ids go in as false, so the map replaces the earlier selection as a whole. It must be
  // set before `commitChoice`, which is given only the tab.
  for (const auto& [id, ticked] : ticks) chosen.insert(id, ticked);
  m_model->selectionMapProvider.set(chosen);
  const bool stored = co_await alive(m_model->commitChoice(tab));
  if (!stored) co_await alive(ZelmoDialog::error(this, QStringLiteral("selected device cannot exceed 4")));
}

QCoro::Task<void> TimeAxis::exportCsv() {
  // An empty series list is not caught here: it goes on with no file, and `exportCsvFile` is
  // called with an empty optional, as when `csvExport` gives nothing.
  if (!m_model->series.empty() && !hasAnyValue(m_model->series)) {
    // Rows of blank cells only: nothing to export.
    co_await alive(ZelmoDialog::error(this, QStringLiteral("no_data_period")));
    co_return;
  }
  std::optional<CsvFile> file;
  if (!m_model->series.empty())
    if (auto csv = m_model->csvExport()) file = CsvFile{std::move(csv->rows), csv->fileName};
  co_await exportCsvFile(this, std::move(file));
}

ChartLine* TimeAxis::chart() const { return m_chart; }
ChartLegendList* TimeAxis::legend() const { return m_area ? m_area->legend() : nullptr; }

}  // namespace zelmo
