/*
 * Shows consumption as a bar chart with a table of the same figures below it, driven by the
 * observables of the model. The tabs and period fields write to the model's providers, and each
 * load the model reports arrives in `showLoad`, which picks the view of the data area. With data,
 * the series are copied into `m_shown`, from which the legend, chart and table are filled. The
 * unit is an observable of the page: a new one makes a new chart, which `applyData` fills from
 * `m_shown` again.
 */
#include "ZelmoPage/charts/energy_management_page.h"

#include <QResizeEvent>
#include <QTableWidget>
#include <QVBoxLayout>

#include "ZelmoLib/api/model_reads.h"
#include "ZelmoLib/connection/zelmo_controller.h"
#include "ZelmoPage/global_access.h"
#include "ZelmoLib/json_util.h"
#include "ZelmoLib/reports/csv_file.h"
#include "ZelmoLib/words/number_text.h"
#include "ZelmoPage/charts/chart_choice_sheet.h"
#include "ZelmoPage/charts/chart_page_support.h"
#include "ZelmoWidget/charts/chart_bar.h"
#include "ZelmoWidget/charts/chart_legend.h"
#include "ZelmoWidget/kit/app_bar.h"
#include "ZelmoWidget/kit/kit_accessible.h"
#include "ZelmoWidget/kit/buttons.h"
#include "ZelmoWidget/kit/date_fields.h"
#include "ZelmoWidget/kit/panels.h"
#include "ZelmoWidget/kit/popup_selector.h"
#include "ZelmoWidget/kit/tab_selection.h"
#include "ZelmoWidget/kit/zelmo_dialog.h"

namespace zelmo {

namespace bj = boost::json;
using namespace chartpages;

namespace {

PopupSelector::Entries entriesOf(const std::vector<PeriodEntry>& list) {
  PopupSelector::Entries out;
  for (const PeriodEntry& e : list) out.emplace_back(e.key, e.label);
  return out;
}

}  // namespace

BarChart::BarChart(bj::object reportSettings, const QDateTime& now, QWidget* parent)
    : ZelmoPage(parent),
      m_model(std::make_unique<BarChartModel>(rsys().currentShared(), rsys().localSettings, std::move(reportSettings),
                                              now)) {
  setObjectName(QStringLiteral("energyManagementPage"));
  title = QStringLiteral("energy_man");
  setBackButton();
  auto* csv = csvAction([this] { launch(exportCsv()); });
  actions = {csv};
  setLent(csv);
}

BarChart::~BarChart() = default;

QWidget* BarChart::build() {
  ZelmoPage::build();
  QuickBuild(
      [this] {
        // `value(0)` gives a null pointer when the list is empty, where an index would be out of
        // range.
        appBar = createAppBar(titleLabel(), {.leading = leading, .actions = {actions.value(0)}});
        auto* kinds =
            new TabSelection({QStringLiteral("emeter"), QStringLiteral("water_devices")}, m_model->kindProvider);
        kinds->setObjectName(QStringLiteral("kindTabs"));
        auto* periods = new TabSelection(m_model->periodWords, m_model->periodProvider);
        periods->setObjectName(QStringLiteral("periodTabs"));
        m_header = {kinds, periods, periodRow(), meterButton()};
        m_items = {dataArea()};
      },
      m_items, m_header);
  // Bound after the widgets are built, because `showLoad` uses `m_area` unchecked, and before
  // `start`, so that a load reported from within that call is not missed.
  zelmo::bind(m_model->energyDataProvider, this, [this](const EnergyLoad& load) { showLoad(load); });
  m_model->start();
  return body;
}

QWidget* BarChart::periodRow() {
  auto& day = m_model->dayProvider;
  const DayStepper stepper = makeDayStepper(day);
  auto* back = stepper.previous;
  auto* next = stepper.next;
  auto* dayField = stepper.field;
  nameByLabel(dayField, rsys().getWord(QStringLiteral("date")));  // "Day: 16/12/2026"
  auto* yearField = new MonthYearSelector(m_model->monthYearProvider, m_model->monthYearProvider.value());
  yearField->setObjectName(QStringLiteral("billingYear"));
  // The month labels follow the billing year (29 February in a leap year).
  auto* monthField = region(
      [this](KeyedRegion& r) {
        const int year = r.watch(m_model->monthYearProvider).year();
        // The key carries the year, so going from 2024 to 2025 makes a new selector with that
        // year's entries, while a change within 2024 keeps the one in place. The chosen month
        // lives in the model's provider and outlasts the selector.
        r.child(QStringLiteral("months:%1").arg(year), [this] {
          auto* s = new PopupSelector(m_model->billingMonthProvider.value(), entriesOf(m_model->billingMonths()),
                                      {.drum = true, .selectedKey = &m_model->billingMonthProvider, .width = 150});
          s->setObjectName(QStringLiteral("billingMonth"));
          nameByLabel(s, rsys().getWord(QStringLiteral("month")));
          return s;
        });
      },
      Qt::Horizontal);
  auto* fiscal = new PopupSelector(m_model->fiscalYearProvider.value(), entriesOf(m_model->fiscalYears()),
                                   {.drum = true, .selectedKey = &m_model->fiscalYearProvider, .width = 250});
  fiscal->setObjectName(QStringLiteral("fiscalYear"));
  nameByLabel(fiscal, rsys().getWord(QStringLiteral("period")));

  auto* row = stepper.row({dayField, yearField, monthField, fiscal});
  // Controls of the other periods are hidden and take no room.
  bind(m_model->periodProvider, [=](const int& period) {
    // The casts give the braced list one element type, which cannot be deduced from pointers to
    // different classes.
    for (QWidget* w : {static_cast<QWidget*>(back), static_cast<QWidget*>(next), static_cast<QWidget*>(dayField)})
      w->setVisible(period == energy::kDay);
    yearField->setVisible(period == energy::kMonth);
    monthField->setVisible(period == energy::kMonth);
    fiscal->setVisible(period == energy::kYear);
  });
  return new Frame({row}, {.margin = {0, 4, 0, 8}, .padding = {4, 4, 4, 4}});
}

QWidget* BarChart::meterButton() {
  auto* button = new ZelmoTextButton(
      QStringLiteral("select_meters"),
      {.labelStyle = ZelmoStyle::title.withColor(ZelmoColors::active), .onTap = [this] { launch(selectDevices()); }});
  button->setObjectName(QStringLiteral("selectMeters"));
  // A kind other than water counts as energy. The button is hidden when the chart shows categories
  // or when the kind has no meters to choose from. Those two are read when the kind is reported
  // and are not watched themselves.
  bind(m_model->kindProvider, [this, button](const int& kind) {
    const QStringList& meters = kind == energy::kWater ? m_model->waterMeterIds : m_model->energyMeterIds;
    button->setVisible(!m_model->showCategories && !meters.isEmpty());
  });
  return button;
}

QWidget* BarChart::dataArea() {
  // The right-axis label holds the unit: a new unit makes a new chart.
  auto* chartRegion = region([this](KeyedRegion& r) {
    // Watching the unit runs this builder again when it changes. With the unit kWh the key is
    // "chart:kWh"; a run with the same unit finds the existing panel.
    const QString unit = r.watch(m_unit);
    auto* panel = r.child(QStringLiteral("chart:") + unit, [&] {
      auto* chart = new ChartBar({}, unit, chartSize(),
                                 {.rightLabel = rsys().getWord(QStringLiteral("accumulated_total")) + QLatin1Char('[') +
                                                unit + QLatin1Char(']')});
      chart->setObjectName(QStringLiteral("energyChart"));
      return new Frame({chart}, {.margin = {10, 10, 10, 10}, .width = std::nullopt});
    });
    // Looked up on every run, since the panel may be a new one. The members are guarded pointers
    // and turn null when the old chart is deleted.
    m_chart = panel->findChild<ChartBar*>();
    m_chartPanel = panel;
    // A new chart is made without series and gets the ones last shown. On the first run `m_shown`
    // is still empty.
    applyData();
  });
  m_area = new ChartDataArea(chartRegion);
  m_figures = figuresTable(QStringLiteral("energyFigures"), rsys().getWord(QStringLiteral("energy_figures")));
  // The table joins the layout of the widget that holds the chart region, so it sits below the
  // chart and is hidden together with it.
  if (QLayout* data = chartRegion->parentWidget() ? chartRegion->parentWidget()->layout() : nullptr)
    data->addWidget(m_figures);
  return m_area;
}

// Turns the series, which run column by column, into table rows. Two series of 24 points give 24
// rows of three cells: the label and one figure from each series.
void BarChart::showFigures() {
  if (!m_figures) return;
  // One row per bar of the chart (hour, day or month), one column per series and the total.
  const int period = m_model->shownPeriod.period;
  const QString unit = m_unit.value();
  QStringList headers{rsys().getWord(period == energy::kDay     ? QStringLiteral("hour")
                                     : period == energy::kMonth ? QStringLiteral("day")
                                                                : QStringLiteral("month"))};
  QList<QStringList> rows;
  QList<bool> held;  // a row with a value at all (hours after now have none)
  for (const ChartProperty& series : m_shown) {
    // A series called Pump with the unit kWh is headed "Pump [kWh]"; without a unit the name
    // stands alone.
    headers << series.name.value_or(QString()) + (unit.isEmpty() ? QString() : QStringLiteral(" [") + unit + u']');
    for (std::size_t i = 0; i < series.points.size(); ++i) {
      // The first series to reach an index creates the row and names it; later ones append to it
      // by position. The series therefore need the same points in the same order for the cells to
      // stay under their headers.
      if (rows.size() <= qsizetype(i)) {
        rows << QStringList{series.points[i].label};
        held << false;
      }
      const std::optional<double> value = series.points[i].finiteValue();
      held[qsizetype(i)] = held[qsizetype(i)] || value.has_value();
      // A value that is missing is said so, never an empty cell.
      rows[qsizetype(i)] << (value ? QString::fromStdString(fixedText(*value, 2)) : QStringLiteral("\u2014"));
    }
  }
  QList<QStringList> shown;
  // Drops the rows in which no series has a value: a row of two dashes goes, one with 1.50 and a
  // dash stays.
  for (qsizetype i = 0; i < rows.size(); ++i)
    if (held[i]) shown << rows[i];
  fillFigures(m_figures, headers, shown);
}

// A pane 800 wide in a window 1000 high gives 744 by 450. The lower bounds of 200 and 150 keep the
// chart drawable in a small pane.
QSize BarChart::chartSize() const {
  // The pane's width (the window's would overflow beside the side menu); 45 % of the window high.
  return {std::max(width() - 56, 200), std::max(int(screenSize.height() / 4.0 * 1.8), 150)};
}

void BarChart::resizeEvent(QResizeEvent* e) {
  ZelmoPage::resizeEvent(e);
  placeChart();
}

// A finished load counts as data only when it has a reply, the reply is not empty and the model
// made series of it; otherwise the empty view is shown.
void BarChart::showLoad(const EnergyLoad& load) {
  using State = ChartDataArea::State;
  State state = State::Data;
  if (load.state == EnergyLoad::State::Loading || load.state == EnergyLoad::State::NotLoaded)
    state = State::Loading;
  else if (load.state == EnergyLoad::State::Failed)
    state = State::Failed;
  else if (!load.data || load.data->empty() || m_model->series.empty())
    state = State::Empty;
  m_area->setState(state);
  // The series and figures of the last good load stay in their widgets while another view is on
  // show.
  if (state != State::Data) return;
  // Must be set before the unit: a new unit runs the chart region's builder, which reads `m_shown`
  // through `applyData`.
  m_shown = toChartSeries(m_model->series);
  m_area->legend()->setSeries(m_shown);
  m_unit.set(m_model->unitText(m_model->shownPeriod.kind));
  // With an unchanged unit no new chart is made, so the existing one gets the new series here.
  applyData();
  // Comes last because the headers use the unit and the rows use `m_shown`.
  showFigures();
}

void BarChart::applyData() {
  if (!m_chart) return;
  m_chart->setSeries(m_shown);
  placeChart();
}

// Does nothing until the region has made a chart, as a resize can come earlier. A chart of 744 by
// 450 gets a panel of 764 by 470.
void BarChart::placeChart() {
  if (!m_chart) return;
  const QSize size = chartSize();
  m_chart->setChartSize(size);
  // The panel holds the chart and its 10-pixel margin exactly.
  if (m_chartPanel) m_chartPanel->setFixedSize(size + QSize(20, 20));
}

QCoro::Task<void> BarChart::selectDevices() {
  // Fixed before the first wait, so that changing the kind tab while the sheet is open does not
  // file the ticks under the other kind.
  const int kind = m_model->kindProvider.value() == energy::kWater ? energy::kWater : energy::kEnergy;
  const QStringList offered = kind == energy::kWater ? m_model->waterMeterIds : m_model->energyMeterIds;
  Observable<QStringList>& chosen =
      kind == energy::kWater ? m_model->chosenWaterMetersProvider : m_model->chosenEnergyMetersProvider;
  std::vector<ChoiceEntry> entries;
  auto* c = rsys().current();
  for (const QString& id : offered) {
    // A meter whose data is not at hand is still offered, with an empty name and icon.
    const auto info = c ? c->model().pointData(id) : nullptr;
    entries.push_back({id, info ? json::stringOr(*info, "name") : QString(),
                       info ? json::stringOr(*info, "icon") : QString(), chosen.value().contains(id)});
  }
  const Ticks ticks = co_await alive(openChoiceSheet(this, QStringLiteral("select_meters"), std::move(entries)));
  QStringList list;
  for (const auto& [id, ticked] : ticks)
    if (ticked) list << id;
  // The setting is written first and the provider set after it. If the call throws, the old choice
  // stays in force. Unticking everything passes on an empty list.
  co_await alive(rsys().setEnergyChartSettings(BarChartModel::kindKey(kind), list));
  chosen.set(list);
}

QCoro::Task<void> BarChart::exportCsv() {
  std::optional<CsvFile> file;
  // Without an export from the model the optional stays empty, which `exportCsvFile` reports as no
  // data.
  if (auto csv = m_model->csvExport()) file = CsvFile{std::move(csv->rows), csv->fileName};
  co_await exportCsvFile(this, std::move(file));
}

ChartBar* BarChart::chart() const { return m_chart; }
QTableWidget* BarChart::figures() const { return m_figures; }
ChartLegendList* BarChart::legend() const { return m_area ? m_area->legend() : nullptr; }

}  // namespace zelmo
