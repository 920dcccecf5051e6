#include "ZelmoPage/qor/qor_data_analysis_page.h"

#include <cmath>

#include <QHeaderView>
#include <QTableWidget>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

#include "ZelmoPage/global_access.h"
#include "ZelmoPage/charts/chart_page_support.h"
#include "ZelmoPage/qor/qor_data_analysis_details_page.h"
#include "ZelmoWidget/charts/chart_bar.h"
#include "ZelmoWidget/charts/chart_legend.h"
#include "ZelmoWidget/kit/app_bar.h"
#include "ZelmoWidget/kit/kit_accessible.h"
#include "ZelmoWidget/kit/buttons.h"
#include "ZelmoWidget/kit/date_fields.h"
#include "ZelmoWidget/kit/drag_scroll.h"
#include "ZelmoWidget/kit/panels.h"
#include "ZelmoWidget/kit/popup_selector.h"
#include "ZelmoWidget/kit/tab_selection.h"
#include "ZelmoWidget/kit/zelmo_dialog.h"
#include "ZelmoWidget/kit/zelmo_metrics.h"
#include "ZelmoWidget/kit/zelmo_style.h"

namespace zelmo {

namespace bj = boost::json;
using chartpages::ChartDataArea;

namespace {

// The analysed period as the detail page takes it.
ChartDateData dateDataOf(const qor::AnalysisPeriod& p) {
  if (p.kind == 0) return ChartDateData{{0, p.day}};
  return ChartDateData{{1, QVariantMap{{QStringLiteral("start"), p.first}, {QStringLiteral("end"), p.to}}}};
}

}  // namespace

namespace {

// Gives the legend the height of its rows at the column's width (a scroll view sizes its
// content by the content's size hint, which a wrapping legend cannot give).
class LegendFit : public QObject {
 public:
  LegendFit(QScrollArea* scroll, ChartDataArea* area) : QObject(scroll), m_scroll(scroll), m_area(area) {
    scroll->viewport()->installEventFilter(this);
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* e) override {
    if (e->type() == QEvent::Resize) qorFitLegend(m_scroll, m_area);
    return QObject::eventFilter(watched, e);
  }

 private:
  QScrollArea* m_scroll;
  QPointer<ChartDataArea> m_area;
};

}  // namespace

void qorFitLegend(QScrollArea* column, ChartDataArea* area) {
  if (!column || !area || !area->legend()) return;
  ChartLegendList* legend = area->legend();
  legend->setFixedHeight(legend->heightForWidth(column->viewport()->width()));
}

QScrollArea* qorResultColumn(ChartDataArea* area, QScrollArea* strip) {
  // The strip takes the column's whole width and scrolls the chart within it.
  if (QLayout* data = strip->parentWidget() ? strip->parentWidget()->layout() : nullptr)
    data->setAlignment(strip, Qt::Alignment());
  strip->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  auto* scroll = scrollArea(QStringLiteral("resultScroll"));
  scroll->setWidget(area);
  new LegendFit(scroll, area);
  return scroll;
}

QorDataAnalysisPage::QorDataAnalysisPage(bj::object reportSettings, const QDateTime& now, QWidget* parent)
    : ZelmoPage(parent),
      m_model(std::make_unique<qor::QorAnalysisModel>(rsys().currentShared(), std::move(reportSettings), now)) {
  setObjectName(QStringLiteral("qorDataAnalysisPage"));
  title = QStringLiteral("qor_data_analysis");
  setBackButton();
  auto* save = chartpages::csvAction([this] { launch(createCsvV1()); });
  actions = {save};
  setLent(save);
  // A tap under a bar of an analysis chart opens the detail page of its point.
  static const bool registered = [] {
    ChartBarPainter::setDetailPageFactory(
        [](const QString& id, const ChartDateData& dates, std::optional<QPointF> offset) -> PageHandle {
          return new QorDataAnalysisDetailsPage(id, dates, offset.value_or(QPointF(0, 0)));
        });
    return true;
  }();
  Q_UNUSED(registered);
}

QorDataAnalysisPage::~QorDataAnalysisPage() = default;

QWidget* QorDataAnalysisPage::build() {
  ZelmoPage::build();
  appBar = createAppBar(titleLabel(), {.leading = leading, .actions = {actions.value(0)}});

  auto* page = new QWidget;
  auto* col = new QVBoxLayout(page);
  col->setContentsMargins(0, 0, 0, 0);
  col->setSpacing(0);
  col->addWidget(appBar);
  auto* inner = new QVBoxLayout;
  inner->setContentsMargins(ZelmoMetrics::pagePadding);
  inner->setSpacing(0);
  auto* tabs = new TabSelection({QStringLiteral("day"), QStringLiteral("month")}, m_model->periodProvider);
  tabs->setObjectName(QStringLiteral("periodTabs"));
  inner->addWidget(tabs);
  inner->addWidget(selectorRow());
  // Which period the figures below are of, and a period picked but not shown yet.
  m_pickedPeriod = ZelmoStyle::text(QString(), ZelmoStyle::std.withColor(ZelmoColors::active));
  m_pickedPeriod->setObjectName(QStringLiteral("qorPickedPeriod"));
  m_pickedPeriod->setTextFormat(Qt::PlainText);
  m_pickedPeriod->setWordWrap(true);
  m_pickedPeriod->setContentsMargins(4, 0, 4, 6);
  inner->addWidget(m_pickedPeriod);
  m_shownPeriod = ZelmoStyle::text(QString(), ZelmoStyle::title);
  m_shownPeriod->setObjectName(QStringLiteral("qorShownPeriod"));
  m_shownPeriod->setTextFormat(Qt::PlainText);
  m_shownPeriod->setWordWrap(true);
  m_shownPeriod->setContentsMargins(4, 0, 4, 4);
  inner->addWidget(m_shownPeriod);
  inner->addWidget(resultArea(), 1);
  col->addLayout(inner, 1);

  zelmo::bind(m_model->resultProvider, this, [this](const qor::AnalysisLoad& load) {
    showResult(load);
    showPeriods();
  });
  zelmo::bind(m_model->periodProvider, this, [this](const int&) { showPeriods(); });
  zelmo::bind(m_model->dayProvider, this, [this](const QDate&) { showPeriods(); });
  zelmo::bind(m_model->yearProvider, this, [this](const QDate&) { showPeriods(); });
  zelmo::bind(m_model->billingMonthProvider, this, [this](const QString&) { showPeriods(); });
  // A tab shows its own period: the other tab's chart would stand under this tab's selectors.
  m_model->periodProvider.listen(this, [this](const int& before, const int& now) {
    if (before != now) requestLoad();
  });
  m_model->start();
  body = page;
  return body;
}

QWidget* QorDataAnalysisPage::selectorRow() {
  auto& day = m_model->dayProvider;
  const DayStepper stepper = makeDayStepper(day, [] { return qor::now().date(); });
  auto* back = stepper.previous;
  auto* next = stepper.next;
  auto* dayField = stepper.field;
  nameByLabel(dayField, rsys().getWord(QStringLiteral("date")));
  auto* yearField = new MonthYearSelector(m_model->yearProvider, m_model->yearProvider.value());
  yearField->setObjectName(QStringLiteral("billingYear"));
  // The month labels are those of the last load's billing year.
  auto* monthField = region(
      [this](KeyedRegion& r) {
        const auto& months = r.watch(m_model->monthListProvider);
        QStringList labels;
        PopupSelector::Entries entries;
        for (const PeriodEntry& e : months) {
          labels << e.label;
          entries.emplace_back(e.key, e.label);
        }
        r.child(QStringLiteral("months:") + labels.join(u'|'), [&] {
          auto* s = new PopupSelector(m_model->billingMonthProvider.value(), entries,
                                      {.drum = true, .selectedKey = &m_model->billingMonthProvider, .width = 150});
          s->setObjectName(QStringLiteral("billingMonth"));
          nameByLabel(s, rsys().getWord(QStringLiteral("month")));
          return s;
        });
      },
      Qt::Horizontal);
  auto* show = new ZelmoTextButton(
      QStringLiteral("show"),
      {.labelStyle = ZelmoStyle::std.withColor(ZelmoColors::active), .onTap = [this] { requestLoad(); }});
  show->setObjectName(QStringLiteral("showButton"));

  auto* row = stepper.row({dayField, yearField, monthField, 8, show});
  // The controls of the other tab are hidden and take no room.
  bind(m_model->periodProvider, [=](const int& period) {
    for (QWidget* w : {static_cast<QWidget*>(back), static_cast<QWidget*>(next), static_cast<QWidget*>(dayField)})
      w->setVisible(period == 0);
    yearField->setVisible(period == 1);
    monthField->setVisible(period == 1);
  });
  return new Frame({row}, {.margin = {0, 4, 0, 8}, .padding = {4, 4, 4, 4}});
}

QWidget* QorDataAnalysisPage::resultArea() {
  m_chart = new ChartBar({}, QStringLiteral("kWh"), QSize(100, 100),
                         {.isDataAnalysis = true, .controller = rsys().currentShared()});
  m_chart->setObjectName(QStringLiteral("analysisChart"));
  m_strip = scrollArea(QStringLiteral("chartStrip"), Qt::Horizontal);
  m_strip->setWidgetResizable(false);
  auto* holder = new QWidget;
  auto* pad = new QVBoxLayout(holder);
  pad->setContentsMargins(0, 15, 0, 8);
  pad->addWidget(m_chart);
  m_strip->setWidget(holder);
  // Each scroll step is kept for the detail page; the chart itself stays as it is.
  connect(m_strip->horizontalScrollBar(), &QScrollBar::valueChanged, this,
          [this](int x) { m_model->scrollOffsetProvider.set(QPointF(x, 0)); });
  zelmo::bind(m_model->scrollOffsetProvider, this,
              [this](const QPointF& offset) { m_chart->chartPainter().setScOffset(offset); });

  m_area = new ChartDataArea(m_strip);
  // The chart's figures as a table under it, shown with the chart: a reader that cannot see
  // the bars reads the same numbers cell by cell.
  m_figures = chartpages::figuresTable(QStringLiteral("qorFigures"), rsys().getWord(QStringLiteral("qor_figures")));
  if (QLayout* data = m_strip->parentWidget() ? m_strip->parentWidget()->layout() : nullptr) data->addWidget(m_figures);
  m_column = qorResultColumn(m_area, m_strip);
  // The chart takes the height the column shows under the legend.
  m_column->viewport()->installEventFilter(this);
  return m_column;
}

void QorDataAnalysisPage::requestLoad() {
  auto& load = m_model->loadProvider;
  load.set(std::max(QDateTime::currentMSecsSinceEpoch(), load.value() + 1));
}

void QorDataAnalysisPage::showPeriods() {
  if (!m_shownPeriod || !m_pickedPeriod) return;
  const qor::AnalysisLoad::State state = m_model->resultProvider.value().state;
  const std::optional<qor::AnalysisPeriod>& shown = m_model->exportPeriod;
  const QString pattern = rsys().dateFormat();
  const QDate today = qor::now().date();
  const QString toDate = rsys().getWord(QStringLiteral("to_date"));
  // The figures on screen are those of the last completed load: a failed one shows none.
  const bool figures = state == qor::AnalysisLoad::State::Done && shown;
  m_shownPeriod->setText(figures ? rsys().getWord(QStringLiteral("period")) + QStringLiteral(": ") +
                                       qor::periodText(*shown, pattern, today, toDate)
                                 : QString());
  m_shownPeriod->setVisible(figures);
  // The period being loaded is on its way; any other picked period waits for "show".
  const qor::AnalysisPeriod picked = m_model->pickedPeriod();
  const bool waiting = state != qor::AnalysisLoad::State::Loading && (!figures || picked != *shown);
  m_pickedPeriod->setText(
      waiting ? rsys().getWord(QStringLiteral("qor_not_shown")).arg(qor::periodText(picked, pattern, today, toDate))
              : QString());
  m_pickedPeriod->setVisible(waiting);
}

bool QorDataAnalysisPage::eventFilter(QObject* watched, QEvent* e) {
  if (e->type() == QEvent::Resize && m_column && watched == m_column->viewport()) {
    qorFitLegend(m_column, m_area);
    placeChart();
  }
  return ZelmoPage::eventFilter(watched, e);
}

void QorDataAnalysisPage::showEvent(QShowEvent* e) {
  ZelmoPage::showEvent(e);
  // Back from a detail page: the chart reopens where it was tapped.
  if (m_strip && qor::savedChartOffset()) m_strip->horizontalScrollBar()->setValue(int(qor::savedChartOffset()->x()));
}

ChartLegendList* QorDataAnalysisPage::legend() const { return m_area ? m_area->legend() : nullptr; }

QSize QorDataAnalysisPage::chartSize(QSize window, int points, double heightShare) {
  const int w = window.width();
  const double factor = w > 1680 ? 0.8 : ZelmoMetrics::isWide(w) ? 0.75 : ZelmoMetrics::isRoomy(w) ? 1.5 : 1.8;
  double width = w * factor;
  if (points > 30) width *= points / 30.0;
  return {std::max(1, int(width)), std::max(1, int(window.height() / 4.0 * heightShare))};
}

void QorDataAnalysisPage::showResult(const qor::AnalysisLoad& load) {
  using State = ChartDataArea::State;
  if (load.state == qor::AnalysisLoad::State::Loading) {
    m_area->setState(State::Loading);
    return;
  }
  if (load.state == qor::AnalysisLoad::State::Failed) {
    m_area->setState(State::Failed);
    return;
  }
  if (m_model->exportData.empty()) {
    m_area->setState(State::Empty);
    return;
  }
  m_shown = chartpages::toChartSeries(m_model->series);
  m_shownPoints = int(m_model->exportData.size());
  m_area->legend()->setSeries(m_shown);
  qorFitLegend(m_column, m_area);
  m_chart->chartPainter().setDateData(dateDataOf(*m_model->exportPeriod));
  m_chart->setSeries(m_shown);
  fillFigures();
  m_area->setState(State::Data);
  placeChart();
  // A chart that comes back from a detail page starts where the tap was; a new one at 0.
  const int x = qor::savedChartOffset() ? int(qor::savedChartOffset()->x()) : 0;
  m_strip->horizontalScrollBar()->setValue(x);
  QTimer::singleShot(0, m_strip, [strip = m_strip, x] {
    if (strip) strip->horizontalScrollBar()->setValue(x);
  });
}

void QorDataAnalysisPage::fillFigures() {
  const std::vector<qor::PointTotal> totals =
      qor::pointTotals(m_model->exportData, m_model->exportPeriod ? &*m_model->exportPeriod : nullptr);
  QStringList headers{rsys().getWord(QStringLiteral("name"))};
  for (const char* state : qor::kStateWords)
    headers << rsys().getWord(QString::fromLatin1(state)) + QStringLiteral(" [kWh]");
  headers << rsys().getWord(QStringLiteral("total")) + QStringLiteral(" [kWh]");
  QList<QStringList> rows;
  for (const qor::PointTotal& t : totals) {
    const std::optional<QString> name = m_model->pointName ? m_model->pointName(t.id) : std::nullopt;
    QStringList cells{name && !name->isEmpty() ? *name : t.id};
    // Added in whole watt-hours: the row's total is the sum of its figures as shown.
    long long wattHours = 0;
    for (int s = 0; s < qor::kStateCount; ++s) {
      wattHours += std::llround(t.values[std::size_t(s)] * 1000);
      cells << QString::number(t.values[std::size_t(s)], 'f', 3);
    }
    cells << QString::number(double(wattHours) / 1000, 'f', 3);
    rows << cells;
  }
  chartpages::fillFigures(m_figures, headers, rows);
}

QSize QorDataAnalysisPage::windowSize() const {
  // The page may be built before it stands on the navigator: ask at each placing.
  if (const Navigator* nav = Navigator::of(this)) return nav->windowSize().value();
  return window()->size();
}

void QorDataAnalysisPage::resizeEvent(QResizeEvent* e) {
  ZelmoPage::resizeEvent(e);
  placeChart();
}

void QorDataAnalysisPage::placeChart() {
  if (!m_chart || !m_strip) return;
  const QSize window = windowSize();
  QSize s = chartSize(window, m_shownPoints);
  // The names turned under the bars end at the chart's foot: a chart taller than the room
  // under the legend would leave them below the fold, only their first letters in sight.
  if (m_column && m_area && m_area->legend()) {
    const int below = 10 + m_area->legend()->height() + 6 + 23 + m_strip->horizontalScrollBar()->sizeHint().height();
    const int room = m_column->viewport()->height() - below;
    s.setHeight(std::max(kMinChartHeight, std::min(s.height(), room)));
  }
  m_chart->setChartSize(s);
  m_strip->widget()->setFixedSize(s + QSize(0, 23));
  m_strip->setFixedHeight(s.height() + 23 + m_strip->horizontalScrollBar()->sizeHint().height());
}

QCoro::Task<void> QorDataAnalysisPage::createCsvV1() {
  std::optional<qor::CsvExport> csv;
  CsvSaveResult result;
  {
    // Closed before any dialog shows, however the export ends.
    auto waiting = waitingScreen();
    if (!m_model->exportData.empty()) {
      csv = m_model->csvExport(qor::now());
      if (csv) result = co_await alive(saveCsvToDownloads(std::move(csv->rows), csv->fileName));
    }
  }
  if (!csv) {
    co_await alive(ZelmoDialog::error(this, QStringLiteral("nodata")));
    co_return;
  }
  if (result.ok)
    co_await alive(ZelmoDialog::saved(this, {result.path}));
  else
    co_await alive(ZelmoDialog::error(this, QStringLiteral("failed")));
}

}  // namespace zelmo
