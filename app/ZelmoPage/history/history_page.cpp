/*
 * Shows a controller's event records for one day or a range of days, with filters, an order toggle
 * and a CSV export. A change of either day leads to reload, which launches loadDays; that fills
 * historyData and sets load. listArea draws from load and m_filterVersion, so code that changes
 * filters, order or records must raise m_filterVersion to be seen. Records are arrays read by
 * position: 0 the time stamp, 1 the type, 2 the action, 3 the target, 5 the operator. When today
 * is among the days loaded, m_todayFrom marks where its records begin, and readToday replaces that
 * tail alone.
 */
#include "ZelmoPage/history/history_page.h"

#include <QHBoxLayout>
#include <algorithm>
#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>

#include "ZelmoLib/commands/data_commands.h"
#include "ZelmoLib/commands/program_commands.h"
#include "ZelmoLib/api/model_reads.h"
#include "ZelmoLib/connection/zelmo_controller.h"
#include "ZelmoPage/global_access.h"
#include "ZelmoLib/json_util.h"
#include "ZelmoLib/words/file_dates.h"
#include "ZelmoPage/charts/chart_page_support.h"
#include "ZelmoWidget/history/history_record.h"
#include "ZelmoWidget/kit/kit_accessible.h"
#include "ZelmoWidget/kit/read_failed_screen.h"
#include "ZelmoWidget/kit/app_bar.h"
#include "ZelmoWidget/kit/buttons.h"
#include "ZelmoWidget/kit/date_fields.h"
#include "ZelmoWidget/kit/lists.h"
#include "ZelmoWidget/kit/panels.h"
#include "ZelmoWidget/kit/zelmo_bottom_sheet.h"
#include "ZelmoWidget/kit/zelmo_style.h"

namespace zelmo {

namespace bj = boost::json;

namespace {

const QString kChevronUp = QStringLiteral("assets/icons/chevron_up.svg");
const QString kChevronDown = QStringLiteral("assets/icons/chevron_down.svg");

// The option map of collected values, each ticked as the last selection says.
bj::object optionsOf(const QStringList& values, const SelectionMap& selection) {
  bj::object options;
  // The raw value is both key and label: a ticked "x" becomes "x": {"label": "x", "selected":
  // true}. A value the selection does not know comes out unticked.
  for (const QString& v : values)
    options[json::toStd(v)] = bj::object{{"label", json::fromQ(v)}, {"selected", selection.value(v)}};
  return options;
}

QString summaryOf(const QStringList& filter) {
  QStringList words;
  for (const QString& v : filter) words << rsys().getWord(v);
  return words.join(QStringLiteral(" | "));
}

QWidget* dividerLine() {
  auto* line = new QFrame;
  line->setFrameShape(QFrame::HLine);
  line->setStyleSheet(QStringLiteral("color:%1").arg(ZelmoColors::lightGray.name()));
  return line;
}

}  // namespace

HistoryPage::HistoryPage(QWidget* parent)
    : ZelmoPage(parent), dateProvider(QDate::currentDate()), lastDateProvider(QDate::currentDate()) {
  title = QStringLiteral("history");
  setObjectName(QStringLiteral("historyPage"));
  selectedDate = dateProvider.value();
  // Every change of the days loads them; filters and the order stay. A new first day keeps
  // the last day where it can.
  connect(&dateProvider, &ObservableBase::changed, this, [this] {
    // selectedDate still holds the old first day here, while dateProvider already has the new one.
    // The comparison must come before the assignment below, or a single day could not be told from
    // a range.
    const bool oneDay = lastDateProvider.value() == selectedDate;
    selectedDate = dateProvider.value();
    // setDays moves both days and loads once itself. selectedDate is already up to date at this
    // point, which stepDay relies on.
    if (m_settingDays) return;
    // One day shown: the new day alone.
    const QDate first = selectedDate;
    // The last day is held between the new first day and the earlier of today and 30 days later.
    // With 1 to 10 March shown, a first day of 5 March keeps the 10th, while 15 March moves the
    // last day to the 15th. The outer std::max matters when first lies after today: std::clamp is
    // undefined if its upper bound is below the lower one.
    const QDate last = oneDay
                           ? first
                           : std::clamp(lastDateProvider.value(), first,
                                        std::max(first, std::min(first.addDays(kMaxDays - 1), QDate::currentDate())));
    // A moved last day loads through its own handler, so reload is called directly only when it
    // stays. Doing both would start two loads for one change.
    if (lastDateProvider.value() != last)
      lastDateProvider.set(last);
    else
      reload();
  });
  connect(&lastDateProvider, &ObservableBase::changed, this, [this] {
    if (!m_settingDays) reload();
  });
  // Changes the controller reports may come with new records of today: read it again
  // once they settle, at most once a second.
  m_liveRead = new QTimer(this);
  m_liveRead->setSingleShot(true);
  m_liveRead->setInterval(1000);
  connect(m_liveRead, &QTimer::timeout, this, [this] { launch(readToday()); });
  // The lists of the filter sheet write their ticks into these providers, and the handlers turn
  // them into the filters that the records are drawn with.
  connect(&typeGroup.provider, &ObservableBase::changed, this, [this] { onTypeSelection(typeGroup.provider.value()); });
  connect(&actionGroup.provider, &ObservableBase::changed, this,
          [this] { onActionSelection(actionGroup.provider.value()); });
  connect(&targetGroup.provider, &ObservableBase::changed, this,
          [this] { onTargetSelection(targetGroup.provider.value()); });
  connect(&operatorGroup.provider, &ObservableBase::changed, this,
          [this] { onOperatorSelection(operatorGroup.provider.value()); });
  // listArea reads reverseOrder without watching it, so the raised version is what brings the list
  // into the new order.
  connect(&reverseOrder, &ObservableBase::changed, this, [this] { m_filterVersion.set(m_filterVersion.value() + 1); });
}

QString HistoryPage::checkPointName(const QString& id) { return HistoryRecord::checkPointName(rsys().current(), id); }

QWidget* HistoryPage::build() {
  ZelmoPage::build();
  setBackButton();
  auto* filterButton = new ZelmoTextButton(
      QStringLiteral("hist_filter"), {.labelStyle = ZelmoStyle::std.withColor(ZelmoColors::active).withWeight(600),
                                      .onTap = [this] { openFilterSheet(); }});
  filterButton->setObjectName(QStringLiteral("filterButton"));

  auto* page = new QWidget;
  auto* col = new QVBoxLayout(page);
  col->setContentsMargins(0, 0, 0, 0);
  col->setSpacing(0);
  auto* csv = chartpages::csvAction([this] { launch(exportCsv()); });
  // The save icon last, as on every page's bar.
  appBar = createAppBar(titleLabel(), {.leading = leading, .actions = {filterButton, csv}});
  col->addWidget(appBar);

  // The day: chevrons around the date field.
  auto* back = new StdIconButton(QStringLiteral("assets/icons/chevron_left.svg"), {}, 28, ZelmoColors::fontBlack);
  back->setObjectName(QStringLiteral("previousDay"));
  back->setAccessibleName(rsys().getWord(QStringLiteral("previous_day")));
  auto* next = new StdIconButton(QStringLiteral("assets/icons/chevron_right.svg"), {}, 28, ZelmoColors::fontBlack);
  next->setObjectName(QStringLiteral("nextDay"));
  next->setAccessibleName(rsys().getWord(QStringLiteral("next_day")));
  auto* date = new DateSelector(dateProvider, dateProvider.value(), QDate::currentDate().addDays(-730));
  date->setObjectName(QStringLiteral("historyDate"));
  nameByLabel(date, rsys().getWord(QStringLiteral("start_date")));
  // The history holds nothing after today: the steps and the picker stop there. A step
  // moves both days.
  connect(back, &QAbstractButton::clicked, this, [this] { stepDay(-1); });
  connect(next, &QAbstractButton::clicked, this, [this] { stepDay(1); });
  // For a range it is the last day, not the first, that decides whether a step forward is still
  // possible.
  bind(lastDateProvider, next, [next](const QDate& d) { next->setEnabled(d < QDate::currentDate()); });
  bind(dateProvider, date, [date](const QDate& d) { date->setLastDate(std::max(QDate::currentDate(), d)); });
  // The last day of a range: from the first day up to today, at most kMaxDays days.
  auto* lastDate = new DateSelector(lastDateProvider, lastDateProvider.value(), dateProvider.value());
  lastDate->setObjectName(QStringLiteral("historyLastDate"));
  nameByLabel(lastDate, rsys().getWord(QStringLiteral("end_date")));
  bind(dateProvider, lastDate, [lastDate](const QDate& first) {
    lastDate->setFirstDate(first);
    // The first day counts as one of the kMaxDays, hence 30 days are added: from 1 March the field
    // ends at 31 March, or at today if that comes sooner.
    lastDate->setLastDate(std::min(first.addDays(kMaxDays - 1), QDate::currentDate()));
  });
  auto* dash = new QLabel(QStringLiteral("–"));
  dash->setAccessibleName(QString());
  auto* dayBox = new QWidget;
  auto* dayRow = new QHBoxLayout(dayBox);
  dayRow->setContentsMargins(8, 4, 8, 4);
  dayRow->addWidget(back);
  dayRow->addStretch(1);
  dayRow->addWidget(date);
  dayRow->addWidget(dash);
  dayRow->addWidget(lastDate);
  dayRow->addStretch(1);
  dayRow->addWidget(next);
  col->addWidget(new Frame({dayBox}, {.margin = QMargins(8, 8, 8, 4)}), 0, Qt::AlignHCenter);

  // The order toggle.
  auto* order = new StdIconButton(
      kChevronUp, [this] { reverseOrder.set(!reverseOrder.value()); }, 22, ZelmoColors::fontBlack);
  order->setObjectName(QStringLiteral("orderToggle"));
  bind(reverseOrder, order, [order](const bool& reversed) {
    order->setAsset(reversed ? kChevronUp : kChevronDown);
    order->setAccessibleName(
        rsys().getWord(reversed ? QStringLiteral("newest_first") : QStringLiteral("oldest_first")));
  });
  auto* orderRow = new QHBoxLayout;
  orderRow->setContentsMargins(8, 0, 8, 0);
  orderRow->addWidget(dividerLine(), 1);
  orderRow->addWidget(new FrameCircle(order, QMargins(8, 4, 4, 4)));
  col->addLayout(orderRow);

  // What the filters keep, said where the records are shown, with the way back to all.
  auto* filterRow = new QWidget;
  filterRow->setObjectName(QStringLiteral("filterNote"));
  auto* filterLine = new QHBoxLayout(filterRow);
  filterLine->setContentsMargins(16, 0, 8, 0);
  auto* filterText = ZelmoStyle::text(QString(), ZelmoStyle::std, ZelmoColors::active);
  filterText->setObjectName(QStringLiteral("filterSummary"));
  filterText->setWordWrap(true);
  filterLine->addWidget(filterText, 1);
  auto* showAll = new ZelmoTextButton(QStringLiteral("hist_show_all"), {.onTap = [this] { clearFilters(); }});
  showAll->setObjectName(QStringLiteral("showAll"));
  filterLine->addWidget(showAll);
  // Bound to the version because the filters are plain data and report no change of their own.
  bind(m_filterVersion, filterRow, [this, filterRow, filterText](const int&) {
    const QString summary = filterSummary();
    filterText->setText(summary.isEmpty() ? QString()
                                          : rsys().getWord(QStringLiteral("hist_filtered_to")).arg(summary));
    filterRow->setVisible(!summary.isEmpty());
  });
  col->addWidget(filterRow);

  auto* area = region([this](KeyedRegion& r) { listArea(r); });
  area->setObjectName(QStringLiteral("historyArea"));
  col->addWidget(area, 1);
  // Tied to the controller that is current while the page is built. Its reports count only when
  // m_todayFrom is set, that is when the loaded days include today.
  if (ZelmoController* c = rsys().current())
    connect(c, &ZelmoController::handedToModel, this, [this](const QString& call) {
      // A timer that already runs is left alone: restarting it at each report would let a steady
      // stream of them put the read off again and again.
      if ((call == QLatin1String("cos") || call == QLatin1String("rte_cos")) && m_todayFrom && !m_liveRead->isActive())
        m_liveRead->start();
    });
  reload();
  return page;
}

void HistoryPage::listArea(KeyedRegion& r) {
  const auto state = Load(r.watch(load));
  r.watch(m_filterVersion);
  if (state == Load::Running) {
    r.child(QStringLiteral("spinner"), [] {
      auto* box = new QWidget;
      auto* c = new QVBoxLayout(box);
      auto* spinner = new ProgressSpinner;
      spinner->setObjectName(QStringLiteral("loadSpinner"));
      c->addStretch(1);
      c->addWidget(spinner, 0, Qt::AlignHCenter);
      c->addStretch(1);
      return box;
    });
    return;
  }
  if (state == Load::Failed) {
    // A day that could not be read is no day without records.
    r.child(QStringLiteral("failed"), [this] { return ReadFailedScreen::placed([this] { reload(); }, 40); });
    return;
  }
  // The options are taken from all records read, before filtering, so the sheet still offers the
  // values that the filters hide at the moment.
  getFilterData(historyData);
  std::vector<bj::array> kept =
      state == Load::Done ? filters.kept(historyData, reverseOrder.value()) : std::vector<bj::array>{};
  if (kept.empty()) {
    r.child(QStringLiteral("empty"), [] {
      auto* empty = new EmptyScreen(QStringLiteral("assets/icons/no_data.svg"), QStringLiteral("no_data_found"));
      empty->setObjectName(QStringLiteral("noData"));
      return empty;
    });
    return;
  }
  // One list view for the page's life; a refilter only gives it other rows.
  auto* list = r.child(QStringLiteral("list"), [this] {
    if (!m_list) m_list = new HistoryListView(rsys().currentShared());
    return m_list.data();
  });
  list->setRecords(std::move(kept), lastDateProvider.value() != dateProvider.value());
}

// The provider is left alone, so onTargetSelection does not run and the identifier set below
// stands. An invalid or future day leaves the days as they are and only the filter changes.
void HistoryPage::showTarget(const QString& pointId, const QDate& day) {
  // The target filter ticks the point's name, as the filter sheet would.
  targetGroup.selection = SelectionMap{{checkPointName(pointId), true}};
  filters.target = {pointId};
  if (day.isValid() && day <= QDate::currentDate()) setDays(day, day);
  m_filterVersion.set(m_filterVersion.value() + 1);
}

// Both ends move by the same count, so a range keeps its length: 1 to 3 May with a step of 1
// becomes 2 to 4 May. A forward step that would carry the last day past today is refused whole,
// not shortened.
void HistoryPage::stepDay(int days) {
  const QDate last = lastDateProvider.value().addDays(days);
  if (days > 0 && last > QDate::currentDate()) return;  // no records after today
  setDays(selectedDate.addDays(days), last);
}

void HistoryPage::setDays(QDate first, QDate last) {
  if (first == dateProvider.value() && last == lastDateProvider.value()) return;
  // Without the flag, the handler of dateProvider would fit the old last day to the new first one,
  // and the two changes would start loads of their own before the one below.
  m_settingDays = true;
  dateProvider.set(first);
  lastDateProvider.set(last);
  m_settingDays = false;
  reload();
}

// Types, actions and operators are word keys and go through getWord, while targets are identifiers
// and get their point names. The empty text is also what hides the filter note.
QString HistoryPage::filterSummary() const {
  QStringList parts;
  for (const QStringList* f : {&filters.type, &filters.action, &filters.operators})
    for (const QString& v : *f) parts << rsys().getWord(v);
  for (const QString& id : filters.target) parts << checkPointName(id);
  return parts.join(QStringLiteral(", "));
}

void HistoryPage::clearFilters() {
  for (Group* g : {&typeGroup, &actionGroup, &targetGroup, &operatorGroup}) {
    g->selection.clear();
    g->provider.set(SelectionMap{});
  }
  // showTarget fills filters.target without its provider, so emptying the providers may not reach
  // it. The filters are therefore reset outright.
  filters = HistoryFilters{};
  m_filterVersion.set(m_filterVersion.value() + 1);
}

// In a "func" record, element 2 names the family that the target belongs to; in other records the
// target is a point. For example "func", "em_stop_rel" and target "7" are looked up as
// "em_stop|7", which gives "7" itself where no name was read.
QString HistoryPage::targetName(const bj::array& record) const {
  const QString target = HistoryRecord::element(record, 3);
  if (target.isEmpty() || HistoryRecord::element(record, 1) != QLatin1String("func")) return checkPointName(target);
  QString family = HistoryRecord::element(record, 2);
  if (family == QLatin1String("em_stop_rel")) family = QStringLiteral("em_stop");
  // Scenes and changeover groups are named from the controller's model, so their names do not
  // depend on readProgramNames having run.
  if (family == QLatin1String("scene"))
    if (const ZelmoController* c = rsys().current())
      if (const auto name = json::getString(c->model().sceneData(target), "name")) return *name;
  if (family == QLatin1String("changeover"))
    if (const ZelmoController* c = rsys().current())
      if (const auto name = json::getString(c->model().groupData(target), "name")) return *name;
  return m_programNames.value(family + QLatin1Char('|') + target, target);
}

QCoro::Task<void> HistoryPage::readProgramNames() {
  std::shared_ptr<ZelmoController> c = rsys().currentShared();
  if (!c || m_namesRead) co_return;
  // Set before the first co_await, so a second export begun meanwhile does not send the same reads
  // again. Without a controller the flag stays false and a later call tries anew.
  m_namesRead = true;
  struct Family {
    const char* name;
    QCoro::Task<Outcome<bj::object>> (ProgramCommands::*read)();
  };
  for (const Family f : {Family{"interlock", &ProgramCommands::getInterlockSettings},
                         Family{"em_stop", &ProgramCommands::getEmergencyStopSettings},
                         Family{"schedule", &ProgramCommands::getScheduleSettings}}) {
    const QString family = QString::fromLatin1(f.name);
    if (!c->model().isAvailable(family)) continue;
    Outcome<bj::object> read = co_await alive((c->programs().*f.read)());
    if (!read) continue;  // the identifiers stand for the names
    // Programs under "program", or the map itself.
    const bj::object* programs = json::getObject(*read, "program");
    // Either way programs points into read, so it is valid only within this round of the loop.
    if (!programs) programs = &*read;
    for (const auto& [id, v] : *programs)
      if (const bj::object* p = v.if_object())
        if (const auto name = json::getString(*p, "name"))
          m_programNames.insert(family + QLatin1Char('|') + json::toQ(id), *name);
  }
}

void HistoryPage::reload() { launch(loadDays(dateProvider.value(), lastDateProvider.value())); }

QCoro::Task<void> HistoryPage::readToday() {
  const QDate today = QDate::currentDate();
  // The date is compared anew because the page may stay open past midnight: m_todayFrom then marks
  // the records of yesterday, which today's must not replace.
  if (!m_todayFrom || lastDateProvider.value() < today || Load(load.value()) != Load::Done) co_return;
  // A part of the load shown: a load of other days takes over from it.
  const LatestTask::Turn turn = m_loads.current();
  std::shared_ptr<ZelmoController> c = rsys().currentShared();
  if (!c) co_return;
  Outcome<bj::array> read = co_await turn(c->data().readHistory(today));
  // The read failed: the records shown stay.
  if (!read || !m_todayFrom || *m_todayFrom > historyData.size()) co_return;
  // Keeps the records before today and appends the fresh ones: with m_todayFrom at 40 and 17
  // records read, next holds 57, however many of today's were there before.
  bj::array next(historyData.begin(), historyData.begin() + std::ptrdiff_t(*m_todayFrom));
  for (auto& record : *read) next.push_back(std::move(record));
  if (next == historyData) co_return;
  historyData = std::move(next);
  m_filterVersion.set(m_filterVersion.value() + 1);
}

QCoro::Task<void> HistoryPage::loadDays(QDate first, QDate last) {
  // Only the answer for the days asked last is shown.
  const LatestTask::Turn turn = m_loads.next();
  load.set(int(Load::Running));
  // Holds the loop to at least one day and at most 31. A last day that lies before the first
  // becomes the first.
  last = std::clamp(last, first, first.addDays(kMaxDays - 1));
  bj::array records;
  // From here until the load is complete the page does not follow today: reports start no timer,
  // and readToday returns at once.
  m_todayFrom.reset();
  // Kept apart from m_todayFrom until the new records are in place, since it is an index into them
  // and not into the old historyData.
  std::optional<std::size_t> todayFrom;
  // The controller gives a day at a time: the days one after another, in calendar days.
  for (QDate day = first; day <= last; day = day.addDays(1)) {
    // With 12 and 8 records from the two days before, today begins at index 20.
    if (day == QDate::currentDate()) todayFrom = records.size();
    std::shared_ptr<ZelmoController> c = rsys().currentShared();
    Outcome<bj::array> read = Outcome<bj::array>::notSent(QString::fromLatin1(not_sent::kOffline));
    if (c) read = co_await turn(c->data().readHistory(day));
    // Refused, not sent or unanswered: days that were not read, never days without records.
    if (!read) {
      // One failed day fails the whole range: the days already read are dropped, not shown as if
      // they were complete.
      historyData.clear();
      load.set(int(Load::Failed));
      co_return;
    }
    for (auto& record : *read) records.push_back(std::move(record));
  }
  // historyData must be filled before the index into it is published. Nothing is awaited between
  // the two steps, so readToday cannot run with only one of them done.
  showDay(std::move(records));
  m_todayFrom = todayFrom;
}

// Uses the same filters and order as the list, so the file matches the screen. The heading row is
// always present, and exportCsv counts on that.
CsvRows HistoryPage::csvRows() const {
  const std::optional<QString>& language = displayLocale().language;
  const auto word = [](const char* key) { return CsvCell::text(rsys().getWord(QString::fromLatin1(key))); };
  CsvRows rows;
  rows.push_back({word("time"), word("type"), word("action"), word("hist_detail"), word("target"), word("operator")});
  for (const bj::array& record : filters.kept(historyData, reverseOrder.value())) {
    const HistoryRowText text = HistoryRecord(rsys().current(), record).text(false);
    const QString stamp = HistoryRecord::element(record, 0);
    // Only the first 12 characters are parsed, so the time is exact to the minute:
    // "20240131094530" gives 31 January 2024, 09:45. A stamp that does not parse is written as it
    // came.
    const QDateTime at = QDateTime::fromString(stamp.left(12), QStringLiteral("yyyyMMddHHmm"));
    const QString target = HistoryRecord::element(record, 3);
    const QString op = HistoryRecord::element(record, 5);
    rows.push_back({CsvCell::text(at.isValid() ? filedates::dateTimeText(at, language) : stamp),
                    CsvCell::text(text.typeLabel), CsvCell::text(text.title), CsvCell::text(text.detail),
                    CsvCell::text(target.isEmpty() ? QString() : targetName(record)),
                    CsvCell::text(op.isEmpty() ? QString() : rsys().getWord(op))});
  }
  return rows;
}

// With a pattern of yyyyMMdd, 1 to 3 May 2024 would give "event_history 20240501-20240503.csv",
// and a single day only the first date.
QString HistoryPage::csvFileName() const {
  const QString pattern = filedates::fileNamePattern(displayLocale().language);
  const QDate first = dateProvider.value();
  const QDate last = lastDateProvider.value();
  return QStringLiteral("event_history ") + first.toString(pattern) +
         (last != first ? QStringLiteral("-") + last.toString(pattern) : QString()) + QStringLiteral(".csv");
}

QCoro::Task<void> HistoryPage::exportCsv() {
  // Nothing read, or every record filtered out: nothing to save.
  std::optional<chartpages::CsvFile> file;
  // The file names the programs that ran, read once for the page.
  co_await readProgramNames();
  // Tested after the await, since another load may have begun while the names were read. In that
  // case file stays empty.
  if (Load(load.value()) == Load::Done) {
    CsvRows rows = csvRows();
    // One row is the heading alone, so it takes at least two for there to be a record to save.
    if (rows.size() > 1) file = chartpages::CsvFile{std::move(rows), csvFileName()};
  }
  co_await chartpages::exportCsvFile(this, std::move(file));
}

void HistoryPage::showDay(bj::array records) {
  historyData = std::move(records);
  load.set(int(Load::Done));
  // When load was already Done, setting it again brings no new value, so the raised version is
  // what makes the list follow the new records.
  m_filterVersion.set(m_filterVersion.value() + 1);
}

// Collects distinct values in the order they first appear and skips empty ones. The ticks come
// from the remembered selections, so they survive a change of day.
void HistoryPage::getFilterData(const bj::array& records) {
  QStringList types, actions, targets, operators;
  const auto collect = [](QStringList& list, const QString& v) {
    if (!v.isEmpty() && !list.contains(v)) list << v;
  };
  // A target may occur in many records; this way each distinct identifier is looked up once per
  // call.
  QHash<QString, QString> names;
  for (const auto& entry : records) {
    const bj::array record = historyRecordOf(entry);
    collect(types, HistoryRecord::element(record, 1));
    collect(actions, HistoryRecord::element(record, 2));
    const QString target = HistoryRecord::element(record, 3);
    if (!target.isEmpty()) {
      auto it = names.find(target);
      if (it == names.end()) it = names.insert(target, checkPointName(target));
      // Targets are offered by name, so two identifiers with the same name make one option.
      collect(targets, *it);
    }
    collect(operators, HistoryRecord::element(record, 5));
  }
  typeGroup.options = optionsOf(types, typeGroup.selection);
  actionGroup.options = optionsOf(actions, actionGroup.selection);
  targetGroup.options = optionsOf(targets, targetGroup.selection);
  operatorGroup.options = optionsOf(operators, operatorGroup.selection);
}

void HistoryPage::onTypeSelection(const SelectionMap& selection) {
  // Remembered for the next getFilterData, which builds the options anew and takes their ticks
  // from here.
  typeGroup.selection = selection;
  filters.type = tickedValues(typeGroup.options, selection);
  m_filterVersion.set(m_filterVersion.value() + 1);
}

void HistoryPage::onActionSelection(const SelectionMap& selection) {
  actionGroup.selection = selection;
  filters.action = tickedValues(actionGroup.options, selection);
  m_filterVersion.set(m_filterVersion.value() + 1);
}

void HistoryPage::onTargetSelection(const SelectionMap& selection) {
  targetGroup.selection = selection;
  // The sheet ticks names, but filters.target holds identifiers, so the ticked names are
  // translated with the current controller before they are stored.
  filters.target = targetFilterOf(rsys().current(), tickedValues(targetGroup.options, selection));
  m_filterVersion.set(m_filterVersion.value() + 1);
}

void HistoryPage::onOperatorSelection(const SelectionMap& selection) {
  operatorGroup.selection = selection;
  filters.operators = tickedValues(operatorGroup.options, selection);
  m_filterVersion.set(m_filterVersion.value() + 1);
}

// The pointer to member tells which list of filters the tile sums up, so the four tiles share this
// code. The summary is read through self at each call and follows the current filter; once the
// page is gone it is empty.
ExpandFilterTile* HistoryPage::filterTile(const char* titleKey, Group& group, QStringList HistoryFilters::*filter) {
  auto* list = new MultiSelection(group.provider, group.options, {.margin = QMargins(0, 8, 0, 0)});
  list->setObjectName(QStringLiteral("filterList:") + QLatin1String(titleKey));
  return new ExpandFilterTile(
      QString::fromLatin1(titleKey),
      [self = QPointer<HistoryPage>(this), filter] { return self ? summaryOf(self->filters.*filter) : QString(); },
      m_filterVersion, list);
}

ExpandFilterTile* HistoryPage::_expandType() { return filterTile("type", typeGroup, &HistoryFilters::type); }
ExpandFilterTile* HistoryPage::_expandAction() { return filterTile("action", actionGroup, &HistoryFilters::action); }
ExpandFilterTile* HistoryPage::_expandTarget() { return filterTile("target", targetGroup, &HistoryFilters::target); }
ExpandFilterTile* HistoryPage::_expandOperator() {
  return filterTile("operator", operatorGroup, &HistoryFilters::operators);
}

QWidget* HistoryPage::openFilterSheet() {
  auto* scroll = verticalScrollArea(QStringLiteral("filterSheet"));
  auto* inner = new QWidget;
  inner->setAutoFillBackground(false);
  auto* col = new QVBoxLayout(inner);
  col->setContentsMargins(ZelmoMetrics::pagePadding);
  for (ExpandFilterTile* tile : {_expandType(), _expandAction(), _expandTarget(), _expandOperator()}) {
    col->addWidget(tile);
    col->addWidget(dividerLine());
  }
  col->addStretch(1);
  scroll->setWidget(inner);
  // Page and content are parameters, not captures: a coroutine keeps copies of its parameters in
  // its frame, while captures would die with the temporary lambda at the end of this statement.
  // The content is returned below without waiting for the sheet to close.
  launch([](QPointer<HistoryPage> self, QWidget* content) -> QCoro::Task<void> {
    if (!self) co_return;
    co_await ZelmoBottomSheet::show(
        self.data(), {.content = content,
                      .heightFactor = ZelmoMetrics::sheetTall,
                      .leftTitle = ZelmoStyle::text(rsys().getWord(QStringLiteral("hist_filter")), ZelmoStyle::title)});
  }(this, scroll));
  return scroll;
}

}  // namespace zelmo
