/*
 * Common ground of the report pages: period tabs with their selectors, the loading of a report,
 * and the switch between spinner, table, empty and failed screens. A changed input clears the
 * report and has m_load run startLoad(), which calls the subclass's request(). That reads the
 * data, stores it and must end in finish(), which sets `state`; the binding made in build() then
 * shows the matching widget. Export and print use what the subclass has stored, so while loading
 * or after a failure they find the report empty.
 */
#include "ZelmoPage/reports/report_period_page.h"

#include <QVBoxLayout>
#include <algorithm>

#include "ZelmoPage/global_access.h"
#include "ZelmoPage/charts/chart_page_support.h"
#include "ZelmoWidget/kit/app_bar.h"
#include "ZelmoWidget/kit/kit_accessible.h"
#include "ZelmoWidget/kit/buttons.h"
#include "ZelmoWidget/kit/date_fields.h"
#include "ZelmoWidget/kit/panels.h"
#include "ZelmoWidget/kit/popup_selector.h"
#include "ZelmoWidget/kit/read_failed_screen.h"
#include "ZelmoWidget/kit/tab_selection.h"
#include "ZelmoWidget/kit/zelmo_dialog.h"

namespace zelmo {

namespace bj = boost::json;
using namespace reports;

namespace {

// Key first, label second: the key is what the selector writes to its observable, the label is
// what the user reads.
PopupSelector::Entries entriesOf(const std::vector<PeriodEntry>& list) {
  PopupSelector::Entries out;
  for (const PeriodEntry& e : list) out.emplace_back(e.key, e.label);
  return out;
}

}  // namespace

ReportPeriodPage::ReportPeriodPage(const bj::object& settings, QStringList periodWords, QString typeWord,
                                   const QDateTime& today, QWidget* parent)
    : ZelmoPage(parent),
      periods(std::move(periodWords)),
      m_periods(settings, today, displayLocale().language),
      m_load(this, [this](LatestTask::Turn turn) { return startLoad(std::move(turn)); }),
      m_first(today.date()),
      m_last(today.date()),
      m_today(today.date()),
      m_type(std::move(typeWord)) {
  // The preselected values are set before the inputs are connected and watched below, so filling
  // them in neither clears the report nor asks for a load.
  day.set(today.date());
  billingYear.set(m_periods.preselectedBillingYear());
  monthKey.set(m_periods.preselectedMonth());
  fiscalYearKey.set(m_periods.preselectedFiscalYear());
  m_periods.keepMonthOffered(this, billingYear, monthKey);
  setBackButton();
  auto* printButton = new StdIconButton(QStringLiteral("assets/icons/print.svg"), [this] { launch(print()); });
  printButton->setObjectName(QStringLiteral("printReport"));
  printButton->setAccessibleName(rsys().getWord(QStringLiteral("print_prev")));
  auto* saveButton = new StdIconButton(QStringLiteral("assets/icons/save_data.svg"), [this] { launch(exportCsv()); });
  saveButton->setObjectName(QStringLiteral("saveReport"));
  saveButton->setAccessibleName(rsys().getWord(QStringLiteral("save")));
  actions = {printButton, saveButton};
  setLent(printButton);
  setLent(saveButton);
  // A change of the period empties the report at once; the request follows in the next turn.
  for (ObservableBase* input :
       std::initializer_list<ObservableBase*>{&periodIndex, &day, &billingYear, &monthKey, &fiscalYearKey}) {
    connect(input, &ObservableBase::changed, this, [this] {
      clearReport();
      state.set(State::Loading);
    });
    m_load.watch(input);
  }
}

ReportPeriodPage::~ReportPeriodPage() = default;

// Gives the first day, the last day and the end for the query. A day is all three at once; a
// billing month of 1 to 31 March has 1 April as its query end; a fiscal year ends its query on its
// last day.
RequestPeriod ReportPeriodPage::requestPeriod() const {
  switch (periodIndex.value()) {
    case kDay:
      return {day.value(), day.value(), day.value()};
    case kMonth: {
      // Of the billing year's date just the year counts here; the month comes from monthKey.
      const PeriodRange r = m_periods.monthRange(monthKey.value(), billingYear.value().year());
      return {r.first, r.last, r.dayAfter};
    }
    case kYear: {
      // fiscalYearRange() is not handed an empty key; "0" takes its place.
      const QString key = fiscalYearKey.value().isEmpty() ? QStringLiteral("0") : fiscalYearKey.value();
      const PeriodRange r = m_periods.fiscalYearRange(key);
      return {r.first, r.last, r.last};
    }
    default:
      // The lifetime has no range, so the days already stored are returned unchanged.
      return {m_first, m_last, m_last};
  }
}

// The order matters: periodRow() and resultArea() create the widgets that the binding on `state`
// switches, and the load starts last because showReport() writes into the table made by
// resultArea().
QWidget* ReportPeriodPage::build() {
  ZelmoPage::build();
  auto* page = new QWidget;
  auto* col = new QVBoxLayout(page);
  col->setContentsMargins(ZelmoMetrics::pagePadding);
  col->setSpacing(0);
  QList<QWidget*> acts;
  for (const auto& a : actions) acts << a.data();
  appBar = createAppBar(titleLabel(), {.leading = leading, .actions = acts});
  col->addWidget(appBar);
  auto* tabs = new TabSelection(periods, periodIndex);
  tabs->setObjectName(QStringLiteral("periodTabs"));
  col->addWidget(tabs);
  col->addSpacing(10);
  col->addWidget(periodRow(), 0, Qt::AlignHCenter);
  col->addWidget(resultArea(), 1);
  body = page;
  bind(state, [this](const State& s) {
    m_spinner->setVisible(s == State::Loading);
    m_empty->setVisible(s == State::Empty);
    m_empty->setContentsMargins(0, 100, 0, 0);
    m_failed->setVisible(s == State::Failed);
    m_table->setVisible(s == State::Data);
  });
  m_load.start();
  return body;
}

// Builds the selectors of all periods in one row and lets periodIndex decide which are visible.
// The upper limit for the day is the later of m_last, as it stood when the row was built, and the
// current date; the date is read when the limit is asked for, so a page left open past midnight
// can step on to the new day.
QWidget* ReportPeriodPage::periodRow() {
  // No record of a later day exists: the steps and the picker stop at today.
  const DayStepper stepper = makeDayStepper(day, [opened = m_last] { return std::max(opened, QDate::currentDate()); });
  auto* back = stepper.previous;
  auto* next = stepper.next;
  auto* dayField = stepper.field;
  auto* yearField = new MonthYearSelector(billingYear, billingYear.value());
  yearField->setObjectName(QStringLiteral("billingYear"));
  // The month labels follow the billing year (29 February in a leap year).
  auto* monthField = region(
      [this](KeyedRegion& r) {
        const int year = r.watch(billingYear).year();
        // The year is part of the key, so going from 2023 to 2024 replaces "months:2023" by a new
        // selector with that year's labels. monthKey is read without watching it, so choosing a
        // month does not rebuild the selector being used.
        r.child(QStringLiteral("months:%1").arg(year), [this, year] {
          auto* s = new PopupSelector(monthKey.value(), entriesOf(m_periods.monthList(year, monthKey.value())),
                                      {.drum = true, .selectedKey = &monthKey, .width = 150});
          s->setObjectName(QStringLiteral("billingMonth"));
          nameByLabel(s, rsys().getWord(QStringLiteral("month")));
          return s;
        });
      },
      Qt::Horizontal);
  auto* fiscal = new PopupSelector(fiscalYearKey.value(), entriesOf(m_periods.fiscalYearList()),
                                   {.drum = true, .selectedKey = &fiscalYearKey, .width = 250});
  fiscal->setObjectName(QStringLiteral("fiscalYear"));
  nameByLabel(fiscal, rsys().getWord(QStringLiteral("period")));

  auto* row = stepper.row({dayField, yearField, 8, monthField, fiscal});
  auto* panel = new Frame({row}, {.margin = {0, 4, 0, 8}, .padding = {4, 4, 4, 4}});
  panel->setObjectName(QStringLiteral("periodPanel"));
  // Controls of the other periods are hidden and take no room; the lifetime has no panel.
  bind(periodIndex, [=](const int& period) {
    for (QWidget* w : {static_cast<QWidget*>(back), static_cast<QWidget*>(next), static_cast<QWidget*>(dayField)})
      w->setVisible(period == kDay);
    yearField->setVisible(period == kMonth);
    monthField->setVisible(period == kMonth);
    fiscal->setVisible(period == kYear);
    // Shown only once placed: a panel shown before it has a parent is a window of its own for
    // a moment, which takes the keyboard from the application's window.
    if (period == kLifetime)
      panel->hide();
    else if (panel->parentWidget())
      panel->show();
  });
  return panel;
}

// Stacks the four widgets of which the `state` binding shows one at a time. Retry goes through
// m_load.schedule(), the same path as a changed input.
QWidget* ReportPeriodPage::resultArea() {
  auto* area = new QWidget;
  area->setObjectName(QStringLiteral("reportArea"));
  auto* col = new QVBoxLayout(area);
  col->setContentsMargins(0, 0, 0, 0);
  auto* spinner = new ProgressSpinner;
  spinner->setObjectName(QStringLiteral("reportSpinner"));
  // The centring wrapper is kept, not the spinner, so that hiding it also frees the stretched
  // space it fills.
  m_spinner = chartpages::centred(spinner);
  col->addWidget(m_spinner, 1);
  m_empty = new EmptyScreen(QStringLiteral("assets/icons/no_data.svg"), QStringLiteral("no_data_found"));
  m_empty->setObjectName(QStringLiteral("noData"));
  col->addWidget(m_empty, 0, Qt::AlignHCenter | Qt::AlignTop);
  // A report that could not be read says so, never that there is nothing to report.
  m_failed = ReadFailedScreen::placed([this] { m_load.schedule(); }, 40);
  col->addWidget(m_failed, 0, Qt::AlignTop);
  // The subclass makes the table and keeps its own pointer to fill it; here it is needed for
  // layout and visibility.
  m_table = table();
  col->addWidget(m_table, 1);
  col->addStretch(0);
  return area;
}

// Clears again although a changed input already did, because the first load and a Retry come
// without such a change. Not a coroutine itself: report and state are reset at the call, before
// the request's task is handed back.
QCoro::Task<void> ReportPeriodPage::startLoad(LatestTask::Turn turn) {
  clearReport();
  state.set(State::Loading);
  return request(std::move(turn));
}

// The subclass calls this at the end of request(), after storing its rows. A failure drops what is
// held, so neither export nor print can give out rows of an earlier period.
void ReportPeriodPage::finish(bool failed) {
  if (failed) {
    clearReport();
    state.set(State::Failed);
    return;
  }
  // showReport() fills the table before the state makes it visible, and its result tells Data from
  // Empty.
  state.set(showReport() ? State::Data : State::Empty);
}

// Rows and file name are taken together before the wait, so a period changed meanwhile cannot mix
// two reports. An empty report passes no file, and csvRows() is not called for it.
QCoro::Task<void> ReportPeriodPage::exportCsv() {
  std::optional<chartpages::CsvFile> file;
  if (!reportEmpty()) file = chartpages::CsvFile{csvRows(), csvFileName()};
  co_await chartpages::exportCsvFile(this, std::move(file));
}

QCoro::Task<void> ReportPeriodPage::print() {
  if (reportEmpty()) {
    co_await ZelmoDialog::error(this, QStringLiteral("nodata"));
    co_return;
  }
  // The builder carries its own copy of the report, so the preview does not follow later changes
  // on this page.
  rsys().pushPage(new PdfPreviewPage(pdfBuilder(), m_type, pdfFileName()));
}

}  // namespace zelmo
