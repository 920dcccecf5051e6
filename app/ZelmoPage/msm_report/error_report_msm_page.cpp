/*
 * Sums the error counts of a manager's sites over one day or report month and turns them into two
 * tables and a CSV file. The period, the result and the load's flags sit in `m_provs`; a change to
 * an input the result depends on runs `resetTableData`, then `loadWhenShown`, which queues a
 * single `loadData`. That coroutine switches the command site from one site to the next, adds up
 * the counts and publishes them, and the regions made in `build` follow the published values.
 * Tables and CSV share the rows of `buildRows`, so it has to run before `csvRows`.
 */
#include "ZelmoPage/msm_report/error_report_msm_page.h"

#include <QHBoxLayout>
#include <QResizeEvent>
#include <QHash>
#include <algorithm>
#include <QLabel>
#include <QVBoxLayout>

#include "ZelmoLib/commands/data_commands.h"
#include "ZelmoLib/commands/site_commands.h"
#include "ZelmoLib/api/model_reads.h"
#include "ZelmoLib/connection/zelmo_controller.h"
#include "ZelmoPage/global_access.h"
#include "ZelmoLib/json_util.h"
#include "ZelmoLib/logging.h"
#include "ZelmoLib/reports/billing_periods.h"
#include "ZelmoLib/reports/export_names.h"
#include "ZelmoLib/status/alert_codes.h"
#include "ZelmoLib/status/site_status.h"
#include "ZelmoLib/words/file_dates.h"
#include "ZelmoPage/charts/chart_page_support.h"
#include "ZelmoPage/msm_report/msm_report_settings_page.h"
#include "ZelmoWidget/kit/app_bar.h"
#include "ZelmoWidget/kit/buttons.h"
#include "ZelmoWidget/kit/date_fields.h"
#include "ZelmoWidget/kit/kit_accessible.h"
#include "ZelmoWidget/kit/panels.h"
#include "ZelmoWidget/kit/popup_selector.h"
#include "ZelmoWidget/kit/tab_selection.h"
#include "ZelmoWidget/kit/zelmo_dialog.h"
#include "ZelmoWidget/kit/zelmo_style.h"
#include "ZelmoWidget/msm_report/reusable_table.h"

namespace zelmo {

namespace bj = boost::json;

namespace {

QString words(const char* key) { return rsys().getWord(QString::fromLatin1(key)); }

// Decides the order of day, month and year in `getTimeStringFormat`. A locale without a language
// counts as "EN" and so puts the day first.
bool yearFirst() {
  static const QStringList codes{QStringLiteral("JP"), QStringLiteral("CH"), QStringLiteral("TW"),
                                 QStringLiteral("HK")};
  return codes.contains(displayLocale().language.value_or(QStringLiteral("EN")));
}

// One entry for each of the seven site columns, in the order of `m_siteHeaders` and of the rows
// made in `buildRows`. A new column has to be added in all of these places, and the column numbers
// in `csvRows` have to follow.
const QList<int> kSiteFlex{200, 80, 80, 80, 80, 80, 150};
const QList<Qt::Alignment> kSiteAlign{Qt::AlignLeft,    Qt::AlignHCenter, Qt::AlignHCenter, Qt::AlignHCenter,
                                      Qt::AlignHCenter, Qt::AlignHCenter, Qt::AlignLeft};
// The code with its meaning takes the room of a name.
const QList<int> kCodeFlex{160, 60, 160};
const QList<Qt::Alignment> kCodeAlign{Qt::AlignLeft, Qt::AlignHCenter, Qt::AlignLeft};

// The site table and the code table side by side (68 : 32), or the code table under the
// site table when a side-by-side share is narrower than the words of its table.
class TablePair : public QWidget {
 public:
  TablePair(ReusableTable* sites, ReusableTable* codes) : m_sites(sites), m_codes(codes) {
    m_row = new QBoxLayout(QBoxLayout::LeftToRight, this);
    m_row->setContentsMargins(0, 0, 0, 0);
    m_row->setSpacing(ZelmoMetrics::rowSpacing);
    m_row->addWidget(sites, 68);
    m_row->addWidget(codes, 32);
    // The shares alone set the widths: a table's header keeps the widths of its last fit,
    // which would take room from the other table that the choice below counted on.
    for (ReusableTable* t : {sites, codes}) t->setSizePolicy(QSizePolicy::Ignored, t->sizePolicy().verticalPolicy());
  }

 protected:
  // Chooses the direction from the width alone, so the height that changes when the tables are
  // stacked cannot flip the choice back. With 1000 pixels of room the site table must fit in 680
  // and the code table in 320; if either needs more, both go into one column.
  void resizeEvent(QResizeEvent* e) override {
    QWidget::resizeEvent(e);
    const int room = e->size().width() - m_row->spacing();
    const bool side = m_sites->leastWidth() <= room * 68 / 100 && m_codes->leastWidth() <= room * 32 / 100;
    const auto direction = side ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom;
    // Most resizes keep the direction; leaving here spares the layout a needless change during a
    // resize.
    if (m_row->direction() == direction) return;
    m_row->setDirection(direction);
    // The 68 : 32 shares are meant for widths. Stacked, the same numbers would divide the height,
    // so both tables get an equal stretch there.
    m_row->setStretch(0, side ? 68 : 1);
    m_row->setStretch(1, side ? 32 : 1);
  }

 private:
  ReusableTable* m_sites;
  ReusableTable* m_codes;
  QBoxLayout* m_row;
};

}  // namespace

// Picks the months the selector may show. With today at 20 March 2024 and year 2024, report day 1
// gives the keys "0" to "2", while report day 16 gives "0" to "3", because the April report month
// began on 16 March. A past year gives all twelve.
bj::object ErrorReportMsmPage::offeredMonths(int year, int reportDay) const {
  bj::object offered;
  const QDate today = QDate::currentDate();
  // The loop may stop at the first month in the future because the keys were inserted from "0" to
  // "11" and a later index starts later. `keepOffered` in the constructor relies on the same
  // order.
  for (const auto& entry : m_monthMap) {
    const int m = json::toQ(entry.key()).toInt();
    // January at least, so that the list is never empty.
    if (m > 0 && reportMonth(year, m, reportDay).first > today) break;
    offered.emplace(entry.key(), entry.value());
  }
  return offered;
}

// Works out a report month from its name and report day. March 2024 (index 2) with report day 1
// runs from 1 March to 31 March, with `end` on 1 April; with report day 16 it runs from 16
// February to 15 March, with `end` on 16 March.
ReportMonth reportMonth(int year, int monthIndex, int reportDay) {
  // A day up to 28 exists in every month, so `addMonths` never has to shorten a date and
  // successive report months join without a gap or an overlap.
  const int d = std::clamp(reportDay, 1, 28);
  // Calendar arithmetic from January: month index -1 is December of the year before.
  const QDate first = QDate(year, 1, d).addMonths(d <= 15 ? monthIndex : monthIndex - 1);
  const QDate end = first.addMonths(1);
  return {first, end, end.addDays(-1)};
}

// Day and month are written without leading zeros, and the text ends in a space.
QString getTimeStringFormat(const QDate& date) {
  return yearFirst() ? QStringLiteral("%1/%2/%3 ").arg(date.year()).arg(date.month()).arg(date.day())
                     : QStringLiteral("%1/%2/%3 ").arg(date.day()).arg(date.month()).arg(date.year());
}

ErrorReportMsmPage::ErrorReportMsmPage(ErrorReportMsmPageProvs& provs, QWidget* parent)
    : ZelmoPage(parent), m_provs(provs) {
  setObjectName(QStringLiteral("errorReportMsmPage"));
  title = QStringLiteral("err_report");
  const ZelmoController* ctrl = rsys().current();
  // The account class is read once, when the page is made; the button for the mailing settings is
  // left out for other accounts.
  if (ctrl && ctrl->model().accountClass() == QLatin1String("Admin")) {
    auto* edit = new StdIconButton(QStringLiteral("assets/icons/edit_1.svg"), [this] { launch(editSettings()); });
    edit->setObjectName(QStringLiteral("msmReportEdit"));
    edit->setAccessibleName(words("report_settings"));
    actions << edit;
    setLent(edit);
  }
  auto* saveButton = new StdIconButton(QStringLiteral("assets/icons/save_data.svg"), [this] { launch(save()); });
  saveButton->setObjectName(QStringLiteral("msmReportSave"));
  saveButton->setAccessibleName(words("save"));
  actions << saveButton;
  setLent(saveButton);
  // The keys are month indexes from "0" to "11", while the words are numbered from 1: key "0" has
  // the label "month1". `m_provs.month` holds such a key, which is why its number goes straight
  // into `reportMonth`.
  for (int m = 0; m < 12; ++m)
    m_monthMap[json::toStd(QString::number(m))] =
        bj::object{{"label", json::fromQ(rsys().getWord(QStringLiteral("month%1").arg(m + 1)))}, {"selected", false}};
  for (const char* k : {"site_name", "total", "odu", "idu", "communication", "others", "err_code"})
    m_siteHeaders << words(k);
  for (const char* k : {"err_code", "total", "sites"}) m_codeHeaders << words(k);
  // Every input of the period names the period the result belongs to: a change empties it.
  // The day names a day's result only, and the year, month and report day a month's only, so
  // a day's result stays when a month input changes (a report day can move the month).
  auto reset = [this](const auto&, const auto&) {
    resetTableData();
    loadWhenShown();
  };
  // Wraps `reset` so that it acts only while the given tab is chosen: 0 for the day, 1 for the
  // month. Nothing is missed by the skipped changes, as a tab change runs `reset` itself.
  auto resetIn = [this, reset](int period) {
    return [this, reset, period](const auto& now, const auto& before) {
      if (m_provs.periodIndex.value() == period) reset(now, before);
    };
  };
  m_provs.periodIndex.listen(this, reset);
  m_provs.day.listen(this, resetIn(0));
  m_provs.year.listen(this, resetIn(1));
  m_provs.month.listen(this, resetIn(1));
  // A year or report day that leaves the chosen month in the future moves it to the latest
  // month offered.
  auto keepOffered = [this](const auto&, const auto&) {
    const bj::object offered = offeredMonths(m_provs.year.value().year(), m_provs.reportDay.value());
    if (!offered.contains(json::toStd(m_provs.month.value())) && !offered.empty())
      m_provs.month.set(json::toQ((offered.end() - 1)->key()));
  };
  m_provs.year.listen(this, keepOffered);
  m_provs.reportDay.listen(this, keepOffered);
  m_provs.reportDay.listen(this, resetIn(1));
}

// Takes its dates through the same two calls as `csvRows`, so the label on the page and the period
// in the file name the same days. A change here belongs there as well.
QString ErrorReportMsmPage::monthPeriod(int year, int monthIndex) const {
  const ReportMonth m = reportMonth(year, monthIndex, currentReportDay());
  const HeldPeriod held = heldPeriod(m.first, m.last, QDate::currentDate());
  return periodLabel(getTimeStringFormat(held.first), getTimeStringFormat(held.last), held.toDate);
}

QWidget* ErrorReportMsmPage::build() {
  ZelmoPage::build();
  auto* tabs = new TabSelection(m_provs.periodKeys.value(), m_provs.periodIndex);
  tabs->setObjectName(QStringLiteral("msmReportTabs"));
  // While a load runs the tabs take no taps.
  bind(m_provs.loading, [tabs](const bool& loading) { tabs->setAttribute(Qt::WA_TransparentForMouseEvents, loading); });

  auto* inputs = region([this](KeyedRegion& r) {
    const int index = r.watch(m_provs.periodIndex);
    r.child(QString::number(index), [&] { return periodInputs(index); });
  });
  // Starts a load even when a result is already there, unlike `loadWhenShown`, which stops at the
  // `loaded` flag. `loadData` empties the old result itself, so no reset is needed first.
  auto* refresh = new ZelmoButton(QStringLiteral("refresh"), {.callback =
                                                                  [this] {
                                                                    // Checked again besides the disabled button, so a
                                                                    // press that still gets through cannot start a
                                                                    // second load over a running one.
                                                                    if (!m_provs.loading.value()) launch(loadData());
                                                                  },
                                                              .width = 130});
  refresh->setObjectName(QStringLiteral("msmReportRefresh"));
  bind(m_provs.loading, refresh, [refresh](const bool& loading) { refresh->setEnabled(!loading); });
  auto* row = new QWidget;
  auto* rowLayout = new QHBoxLayout(row);
  rowLayout->setContentsMargins(0, 0, 0, 0);
  rowLayout->setSpacing(ZelmoMetrics::gapLarge);
  rowLayout->addWidget(new Frame({inputs}, {.padding = {8, 4, 8, 4}}), 1);
  rowLayout->addWidget(refresh);

  // Shows one of four views, and the order of the tests matters. A running load hides the rest,
  // and failure is tested before emptiness because a failed load also leaves `errorData` empty and
  // would otherwise read as "no_data_found".
  auto* content = region([this](KeyedRegion& r) {
    const bool loading = r.watch(m_provs.loading);
    const bool failed = r.watch(m_provs.failed);
    const bj::object& data = r.watch(m_provs.errorData);
    const QStringList& unread = r.watch(m_provs.unreadSites);
    // Watched for its change alone; the value is not used.
    r.watch(refreshProvider);
    if (loading) {
      r.child(QStringLiteral("loading"), [] {
        auto* spinner = new ProgressSpinner;
        spinner->setObjectName(QStringLiteral("msmReportSpinner"));
        return spinner;
      });
      return;
    }
    if (failed) {
      r.child(QStringLiteral("failed"), [] {
        auto* v = new EmptyScreen(QStringLiteral("assets/icons/no_data.svg"), QStringLiteral("failed"),
                                  QStringLiteral("report_stopped"));
        v->setObjectName(QStringLiteral("msmReportFailed"));
        return v;
      });
    } else if (data.empty()) {
      r.child(QStringLiteral("empty"), [] {
        auto* v = new EmptyScreen(QStringLiteral("assets/icons/no_data.svg"), QStringLiteral("no_data_found"));
        v->setObjectName(QStringLiteral("msmReportEmpty"));
        return v;
      });
    } else {
      // The whole result is written into the key, so a result with other counts gets another key
      // and with it new tables.
      r.child(QStringLiteral("tables|") + json::writeQ(data), [this] { return createTableWidget(); });
    }
    // Stands under the tables or under the empty view. After a failed load it does not appear,
    // since `loadData` publishes the unread sites only when it reaches its end.
    if (!unread.isEmpty()) {
      r.child(QStringLiteral("unread|") + unread.join(QLatin1Char('|')), [&] {
        auto* label = ZelmoStyle::text(words("unread_sites") + QStringLiteral(": ") + unread.join(QStringLiteral(", ")),
                                       ZelmoStyle::std, ZelmoColors::alert);
        label->setWordWrap(true);
        label->setObjectName(QStringLiteral("msmReportUnread"));
        return label;
      });
    }
  });
  content->setObjectName(QStringLiteral("msmReportContent"));
  content->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);

  auto* page = new QWidget;
  auto* column = new QVBoxLayout(page);
  column->setContentsMargins(8, 0, 8, 8);
  column->setSpacing(ZelmoMetrics::rowSpacing);
  appBar = createAppBar(titleLabel(), {.leading = nullptr,
                                       .actions =
                                           [&] {
                                             QList<QWidget*> list;
                                             for (const auto& a : actions) list << a.data();
                                             return list;
                                           }(),
                                       .automaticallyImplyLeading = false});
  column->addWidget(appBar);
  column->addWidget(tabs);
  column->addWidget(row);
  column->addWidget(content, 1);
  body = page;
  // `build` may run more than once, but the report day is asked for once per page. The flag is set
  // before the answer arrives, so a failed read is not repeated and the day stays as it was.
  if (!m_settingsAsked) {
    m_settingsAsked = true;
    launch(readReportSettings());
  }
  return body;
}

// Index 0 gives the day stepper; any other index gives year, month and the label with the dates.
QWidget* ErrorReportMsmPage::periodInputs(int periodIndex) {
  auto* box = new QWidget;
  auto* row = new QHBoxLayout(box);
  row->setContentsMargins(0, 0, 0, 0);
  if (periodIndex == 0) {
    const DayStepper stepper = makeDayStepper(m_provs.day);
    stepper.previous->setObjectName(QStringLiteral("msmReportDayBack"));
    stepper.next->setObjectName(QStringLiteral("msmReportDayNext"));
    stepper.field->setObjectName(QStringLiteral("msmReportDay"));
    row->addWidget(stepper.previous);
    row->addWidget(stepper.field, 1);
    row->addWidget(stepper.next);
    return box;
  }
  row->addStretch(1);
  auto* year = new MonthYearSelector(m_provs.year, m_provs.year.value());
  year->setObjectName(QStringLiteral("msmReportYear"));
  // The months that have begun by today, as the day controls stop at today.
  auto* month = region(
      [this](KeyedRegion& r) {
        const int y = r.watch(m_provs.year).year();
        const int day = r.watch(m_provs.reportDay);
        // The key carries the year and the report day, the two values `offeredMonths` depends on.
        // The month is read without being watched, so choosing one does not run this region again.
        r.child(QStringLiteral("months:%1:%2").arg(y).arg(day), [this, y, day] {
          auto* s = new PopupSelector(m_provs.month.value(), PopupSelector::entriesOf(offeredMonths(y, day)),
                                      {.drum = true, .selectedKey = &m_provs.month, .width = 150});
          s->setObjectName(QStringLiteral("msmReportMonth"));
          nameByLabel(s, rsys().getWord(QStringLiteral("month")));
          return s;
        });
      },
      Qt::Horizontal);
  auto* label = ZelmoStyle::text(QString(), ZelmoStyle::std);
  label->setObjectName(QStringLiteral("msmReportMonthLabel"));
  // The dates depend on year, month and report day together, so each of the three is bound to this
  // one function. `monthPeriod` reads the report day itself.
  auto showLabel = [this, label] {
    label->setText(monthPeriod(m_provs.year.value().year(), m_provs.month.value().toInt()));
  };
  bind(m_provs.year, label, [showLabel](const QDate&) { showLabel(); });
  bind(m_provs.month, label, [showLabel](const QString&) { showLabel(); });
  bind(m_provs.reportDay, label, [showLabel](const int&) { showLabel(); });
  row->addWidget(year);
  row->addWidget(month);
  row->addWidget(label);
  row->addStretch(1);
  return box;
}

void ErrorReportMsmPage::showEvent(QShowEvent* e) {
  ZelmoPage::showEvent(e);
  loadWhenShown();
}

// The conditions are tested when the queued call runs, not when it is requested, so the load sees
// the final inputs of a chain of changes. A request on a hidden page is dropped, and `showEvent`
// makes a new one. With `this` as context the call is discarded if the page is destroyed first.
void ErrorReportMsmPage::loadWhenShown() {
  if (m_loadQueued) return;
  m_loadQueued = true;
  QMetaObject::invokeMethod(
      this,
      [this] {
        // Cleared before the load starts, so that a reset during the load can queue the next one.
        m_loadQueued = false;
        if (isVisible() && !m_provs.loading.value() && !m_provs.loaded) launch(loadData());
      },
      Qt::QueuedConnection);
}

// The turn is taken from a running load first, so its next `co_await turn(...)` ends in
// `Superseded` instead of writing into the emptied result. The command mode has to be ended before
// `loading` is cleared, because that flag is what tells whether a load holds it.
void ErrorReportMsmPage::resetTableData() {
  m_loads.supersede();
  m_provs.loaded = false;
  // Only a running load holds the site command mode.
  if (m_provs.loading.value())
    if (ZelmoController* ctrl = rsys().current()) ctrl->endSiteCommandMode();
  m_provs.loading.set(false);
  m_provs.failed.set(false);
  m_provs.unreadSites.set({});
  m_provs.errorData.set({});
}

// Gives an empty text when there is no controller or the model has no status for the site.
QString ErrorReportMsmPage::siteName(const QString& siteId) const {
  const ZelmoController* ctrl = rsys().current();
  const auto status = ctrl ? ctrl->model().getSiteStatusProvider(siteId) : nullptr;
  return status ? json::stringOr(status->attr(), "name") : QString();
}

// Reads the sites strictly one after another, since they share one command site. A site can end in
// four ways: its counts are added, it is named as unread, it is passed over because it keeps no
// error report, or its missing answer ends the whole load. The shared pointer keeps the controller
// alive across the waits.
QCoro::Task<void> ErrorReportMsmPage::loadData() {
  std::shared_ptr<ZelmoController> ctrl = rsys().currentShared();
  if (!ctrl) co_return;
  ErrorReportMsmPageProvs& p = m_provs;
  const LatestTask::Turn turn = m_loads.next();
  p.loaded = false;
  p.failed.set(false);
  p.unreadSites.set({});
  p.errorData.set({});
  p.loading.set(true);
  // The period is copied before the first wait, so all sites are asked for the same days.
  const int periodIndex = p.periodIndex.value();
  const QDate day = p.day.value();
  const ReportMonth month = reportMonth(p.year.value().year(), p.month.value().toInt(), p.reportDay.value());
  // Interrupted (a tab tap, a reset); the turn stops a load that a newer one superseded.
  auto interrupted = [&] { return !p.loading.value(); };
  // The load ends without a result: what was read so far is not the whole.
  auto fail = [&] {
    ctrl->endSiteCommandMode();
    p.loaded = true;
    p.loading.set(false);
    p.failed.set(true);
  };
  bj::object result;
  QStringList unread;
  for (const QString& id : ctrl->model().siteIdList()) {
    const auto status = ctrl->model().getSiteStatusProvider(id);
    const QString name = status ? json::stringOr(status->attr(), "name") : QString();
    // A site without a status or a connection is sent no command; it goes into the unread list and
    // the load continues.
    if (!status || !json::isTrue(status->stat(), "connection")) {
      unread << name;
      continue;
    }
    try {
      co_await turn(ctrl->setSiteForCommand(id));
    } catch (const Superseded&) {
      // A newer load holds the command site; otherwise nobody does.
      if (interrupted()) ctrl->endSiteCommandMode();
      throw;
    } catch (const PageGone&) {
      // Uses just the local `ctrl` here, as the members of a page that is gone must not be
      // touched.
      ctrl->endSiteCommandMode();
      throw;
    }
    // `loading` was cleared while the site switch was still under way, so the mode is ended once
    // more after the switch.
    if (interrupted()) {
      ctrl->endSiteCommandMode();
      co_return;
    }
    // A site whose information got no answer is not entered: that ends the load, as its
    // data would.
    if (ctrl->siteId() != id) {
      qCWarning(lcUi) << "Error in fetching data: no answer from site" << id;
      fail();
      co_return;
    }
    // A site whose information could not be read was not read; one that keeps no error
    // report has nothing to read.
    if (ctrl->siteControllerData().empty()) {
      unread << name;
      continue;
    }
    if (!ctrl->model().isAvailable(QStringLiteral("err_report"))) continue;
    DataCommands& reads = ctrl->data();
    std::optional<Outcome<bj::object>> data;
    // A day's request takes the day itself; a month's takes the first day and the day after the
    // last, so March 2024 with report day 1 asks from 1 March to 1 April.
    if (periodIndex == 0)
      data.emplace(co_await turn(reads.getErrReportDailyData(day)));
    else
      data.emplace(co_await turn(reads.getErrReportMonthlyData(month.first, month.end)));
    // The mode is not ended here: `resetTableData`, which clears the flag, has done so already.
    if (interrupted()) co_return;
    // A site that did not answer ends the load: nothing read so far is shown as the whole.
    if (data->isUnknown()) {
      qCWarning(lcUi) << "Error in fetching data:" << data->word();
      fail();
      co_return;
    }
    // The site answered, but without data. That concerns this site alone, so it is named and the
    // others are still read.
    if (!*data) {
      unread << name;
      continue;
    }
    // Adds the counts of all points of a site per code: {"a": {"E1": 2}, "b": {"E1": 3, "E2": 1}}
    // becomes {"E1": 5, "E2": 1}. Values that are not objects and counts that are not integers are
    // skipped, while a count of 0 still enters its code.
    bj::object codes;
    for (const auto& [point, v] : **data) {
      const auto* counts = v.if_object();
      if (!counts) continue;
      for (const auto& [code, n] : *counts) {
        const auto count = json::asInt(n);
        if (!count) continue;
        codes[code] = json::getInt(codes, code).value_or(0) + *count;
      }
    }
    // A site without codes gets no entry and so no table row. If this holds for all sites, the
    // published result is empty and the page shows "no_data_found".
    if (!codes.empty()) result[json::toStd(id)] = std::move(codes);
  }
  // The result is set before `loading` is cleared, so the spinner gives way to the finished tables
  // and not to an empty view. `loaded` is set earlier still, which keeps a queued `loadWhenShown`
  // from reading the sites again.
  ctrl->endSiteCommandMode();
  p.loaded = true;
  p.unreadSites.set(unread);
  p.errorData.set(std::move(result));
  p.loading.set(false);
}

// Turns site → code → count into rows for both tables. Site A with E1: 5 and E2: 1 and site B with
// E1: 2 give the site totals 6 and 2, and the code rows E1 with 7 ("A, B") and E2 with 1 ("A").
// Both lists are cleared first, so the call can be repeated for the tables and the CSV.
void ErrorReportMsmPage::buildRows(const bj::object& errorData) {
  m_siteRows.clear();
  m_codeRows.clear();
  struct Summary {
    std::string code;
    qint64 total = 0;
    QStringList sites;
  };
  std::vector<Summary> summary;
  for (const auto& [id, v] : errorData) {
    const auto* codes = v.if_object();
    if (!codes) continue;
    const QString name = siteName(json::toQ(id));
    qint64 total = 0;
    QHash<QString, qint64> byClass;
    QStringList list;
    for (const auto& entry : *codes) {
      // Not a structured binding: clang 14 cannot capture one in the lambda below.
      const bj::string_view code = entry.key();
      const qint64 count = json::asInt(entry.value()).value_or(0);
      total += count;
      byClass[errorClass(json::toQ(code))] += count;
      list << json::toQ(code) + QStringLiteral(": ") + QString::number(count);
      // A linear search in a vector keeps the codes in the order in which they first appear. A
      // code occurs once per site object, so a site is added once to the list of a code.
      auto it = std::find_if(summary.begin(), summary.end(), [&](const Summary& s) { return s.code == code; });
      if (it == summary.end()) it = summary.insert(summary.end(), Summary{std::string(code), 0, {}});
      it->total += count;
      it->sites << name;
    }
    // The cells follow `m_siteHeaders`. A class without errors is missing from the hash and reads
    // as 0.
    m_siteRows.push_back({name, QString::number(total), QString::number(byClass.value(QStringLiteral("odu"))),
                          QString::number(byClass.value(QStringLiteral("idu"))),
                          QString::number(byClass.value(QStringLiteral("communication"))),
                          QString::number(byClass.value(QStringLiteral("others"))), list.join(QStringLiteral(", "))});
  }
  for (const Summary& s : summary)
    m_codeRows.push_back(
        {errorCodeText(json::toQ(s.code)), QString::number(s.total), s.sites.join(QStringLiteral(", "))});
}

// The rows must be built before the tables take them. Both tables are made without a parent; the
// layout in `TablePair` gives them one.
QWidget* ErrorReportMsmPage::createTableWidget() {
  buildRows(m_provs.errorData.value());
  auto* sites = new ReusableTable(m_siteHeaders, m_siteRows, kSiteFlex, kSiteAlign);
  sites->setObjectName(QStringLiteral("msmSiteTable"));
  sites->setTableName(rsys().getWord(QStringLiteral("err_by_site")));
  auto* codes = new ReusableTable(m_codeHeaders, m_codeRows, kCodeFlex, kCodeAlign);
  codes->setObjectName(QStringLiteral("msmCodeTable"));
  codes->setTableName(rsys().getWord(QStringLiteral("err_by_code")));
  auto* area = new TablePair(sites, codes);
  area->setObjectName(QStringLiteral("msmReportTables"));
  return area;
}

// The month file carries the name of the chosen month, not its first day: index 2 of 2024 gives
// "msm_error_report_202403.csv", even when report day 16 lets the month start in February.
QString ErrorReportMsmPage::csvFileName() const {
  if (m_provs.periodIndex.value() == 0)
    return QStringLiteral("msm_error_report_") + m_provs.day.value().toString(QStringLiteral("yyyyMMdd")) +
           QStringLiteral(".csv");
  const QDate label(m_provs.year.value().year(), m_provs.month.value().toInt() + 1, 1);
  return QStringLiteral("msm_error_report_") + label.toString(QStringLiteral("yyyyMM")) + QStringLiteral(".csv");
}

// Writes the title, the period, the site table, the code table and, if there are any, the unread
// sites, with an empty row between the blocks. The table rows are those of the last `buildRows`,
// so a caller has to run that first, as `createCsvV1` does.
CsvRows ErrorReportMsmPage::csvRows() const {
  auto texts = [](const QStringList& list) {
    CsvRow row;
    for (const QString& t : list) row.push_back(CsvCell::text(t));
    return row;
  };
  // Counts are numbers; names, code lists and codes stay texts.
  auto cells = [](const QStringList& values, const QList<int>& numeric) {
    CsvRow row;
    for (int i = 0; i < values.size(); ++i)
      row.push_back(numeric.contains(i) ? CsvCell::integer(values[i].toLongLong()) : CsvCell::text(values[i]));
    return row;
  };
  CsvRows rows;
  rows.push_back({CsvCell::text(words("err_report"))});
  const std::optional<QString>& language = displayLocale().language;
  if (m_provs.periodIndex.value() == 0) {
    rows.push_back({CsvCell::text(words("period")), CsvCell::text(filedates::dateText(m_provs.day.value(), language))});
  } else {
    const int year = m_provs.year.value().year();
    const int monthIndex = m_provs.month.value().toInt();
    const ReportMonth m = reportMonth(year, monthIndex, currentReportDay());
    const HeldPeriod held = heldPeriod(m.first, m.last, QDate::currentDate());
    rows.push_back({CsvCell::text(words("period")), CsvCell::text(filedates::monthText(year, monthIndex + 1, language)),
                    CsvCell::text(filedates::dateText(held.first, language)),
                    CsvCell::text(filedates::dateText(held.last, language) +
                                  toDateSuffix(held.toDate ? words("to_date") : QString()))});
  }
  rows.push_back({});
  rows.push_back(texts(m_siteHeaders));
  // Columns 1 to 5 are the total and the four class counts; column 0 is the site name and column 6
  // the code list. In the code table below, only column 1 is a count.
  for (const QStringList& r : m_siteRows) rows.push_back(cells(r, {1, 2, 3, 4, 5}));
  rows.push_back({});
  rows.push_back(texts(m_codeHeaders));
  for (const QStringList& r : m_codeRows) rows.push_back(cells(r, {1}));
  if (!m_provs.unreadSites.value().isEmpty()) {
    rows.push_back({});
    rows.push_back(texts(QStringList{words("unread_sites")} + m_provs.unreadSites.value()));
  }
  return rows;
}

// Builds the rows again from the current result, so the file does not depend on when the tables
// were last drawn. Rows and file name are both worked out before the wait begins, so a later
// change of the period cannot mix the two.
QCoro::Task<void> ErrorReportMsmPage::createCsvV1() {
  buildRows(m_provs.errorData.value());
  const CsvSaveResult r = co_await alive(saveCsvToDownloads(csvRows(), csvFileName()));
  if (r.ok)
    co_await alive(ZelmoDialog::saved(this, {r.path}));
  else
    co_await alive(ZelmoDialog::error(this, QStringLiteral("failed")));
}

QCoro::Task<void> ErrorReportMsmPage::save() {
  // The result is also empty before the first load, during a load and after a failed one, so all
  // of these end in the "nodata" message and write no file.
  if (m_provs.errorData.value().empty()) {
    co_await alive(ZelmoDialog::error(this, QStringLiteral("nodata")));
    co_return;
  }
  co_await createCsvV1();
}

QCoro::Task<void> ErrorReportMsmPage::readReportSettings() {
  std::shared_ptr<ZelmoController> ctrl = rsys().currentShared();
  if (!ctrl) co_return;
  const auto settings = co_await alive(ctrl->sites().loadMsmReportSettings());
  if (!settings) {
    qCWarning(lcUi) << "mailing settings not read:" << settings.word();
    co_return;
  }
  const auto day = json::getInt(*settings, "report_day");
  // A day outside 1 to 28 is ignored, not clamped as in `reportMonth`: 30 leaves the current day
  // in place. A new day runs the listeners from the constructor, which may move the month and load
  // a month's result again.
  if (day && *day >= 1 && *day <= 28) m_provs.reportDay.set(int(*day));
}

QCoro::Task<void> ErrorReportMsmPage::editSettings() {
  // The settings page talks to the manager: a running load gives the command site back.
  if (m_provs.loading.value()) resetTableData();
  const std::optional<QString> day = co_await alive(navigatorPush<QString>(new MsmReportSettingsPage));
  // No value means the settings page closed without handing back a report day, so the current one
  // stays.
  if (!day) co_return;
  bool ok = false;
  const int value = day->toInt(&ok);
  // The day comes back as text, so it has to parse as a number as well as lie in the range that
  // `readReportSettings` accepts.
  if (ok && value >= 1 && value <= 28) m_provs.reportDay.set(value);
}

}  // namespace zelmo
