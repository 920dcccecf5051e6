/*
 * Sorts the trend points into tabs and turns the chosen period and series into a load whose result
 * becomes the drawn series. The constructor fills candidates and selections before it watches
 * them, and `start` sets the loads going. A load reads the point list anew, narrows the current
 * tab to it, requests the data and hands the answer to `finish`, which puts the series in place
 * before it publishes the state. `lastTrendData` outlives an empty or failed load, so the CSV
 * export looks at the series too.
 */
#include "ZelmoLib/trend/time_axis_model.h"

#include <QPointer>

#include "ZelmoLib/commands/data_commands.h"
#include "ZelmoLib/connection/zelmo_controller.h"
#include "ZelmoLib/settings/local_settings.h"
#include "ZelmoLib/words/display_locale.h"
#include "ZelmoLib/json_util.h"
#include "ZelmoLib/logging.h"

namespace zelmo {

namespace bj = boost::json;

// `context` copies `controller` before `m_controller` moves it away. Members are built in the
// order the class declares them, so `context` must stay declared ahead of `m_controller`.
TimeAxisModel::TimeAxisModel(std::weak_ptr<ZelmoController> controller, LocalSettings& preferences,
                             const bj::array& trendPointList, const QDateTime& now, QObject* parent)
    : QObject(parent),
      startDateProvider(now.date().addDays(-1)),
      context(trend::TrendContext::of(controller)),
      m_controller(std::move(controller)),
      m_preferences(preferences),
      m_loads(this, [this](LatestTask::Turn turn) { return load(std::move(turn)); }) {
  for (const QString& tab : trend::allTabKeys()) m_tabs[tab] = std::make_unique<TabLists>();
  for (const auto& [id, attrs] : trend::attributesById(trendPointList)) trendPointIds << id;

  for (const QString& id : trendPointIds) {
    const auto info = context.pointData ? context.pointData(id) : nullptr;
    const QString tab = info ? trend::tabOf(*info) : QString();
    // A point the model does not hold, or whose type has no trend, stays in `trendPointIds` but is
    // offered in no tab.
    if (tab.isEmpty()) continue;
    auto& c = m_tabs[tab]->candidates;
    c.set(c.value() + QStringList{id});
  }

  const bj::object stored = m_preferences.trendChartSettings();
  for (const QString& tab : trend::allTabKeys()) {
    const QStringList candidates = m_tabs[tab]->candidates.value();
    const auto* list = json::getArray(stored, json::toStd(tab));
    QStringList chosen = list ? json::toStringList(*list) : QStringList{};
    // An empty stored list counts as none stored: of six candidates, the first four are then
    // chosen.
    if (chosen.isEmpty()) chosen = candidates.mid(0, kMaxSeriesChoice);
    m_tabs[tab]->selection.set(chosen);
    if (!candidates.isEmpty()) tabKeys << tab;
  }

  for (ObservableBase* watched : std::initializer_list<ObservableBase*>{&rangeKeyProvider, &startDateProvider,
                                                                        &tabIndexProvider, &startHourProvider})
    m_loads.watch(watched);
  // The selections of all tabs are watched, not only of the one shown. Lists made later for an
  // unknown tab key are not.
  for (auto& [tab, lists] : m_tabs) m_loads.watch(&lists->selection);
}

TimeAxisModel::~TimeAxisModel() = default;

Observable<QStringList>& TimeAxisModel::candidates(const QString& tab) {
  auto it = m_tabs.find(tab);
  if (it == m_tabs.end()) it = m_tabs.emplace(tab, std::make_unique<TabLists>()).first;
  return it->second->candidates;
}

Observable<QStringList>& TimeAxisModel::selection(const QString& tab) {
  auto it = m_tabs.find(tab);
  if (it == m_tabs.end()) it = m_tabs.emplace(tab, std::make_unique<TabLists>()).first;
  return it->second->selection;
}

std::vector<std::pair<QString, QString>> TimeAxisModel::rangeOptions() {
  return trend::rangeOptions([](const QString& key) { return displayLocale().getWord(key); });
}

void TimeAxisModel::start() { m_loads.start(); }

QCoro::Task<void> TimeAxisModel::load(LatestTask::Turn turn) {
  const quint64 number = turn.number();
  trendDataProvider.set(TrendLoad{TrendLoad::State::Loading, nullptr, number});

  bool ok = false;
  rangeHours = rangeKeyProvider.value().toInt(&ok);
  // A key that is not a positive whole number falls back to 48 hours.
  if (!ok || rangeHours <= 0) rangeHours = 48;
  // With three tabs, index 5 picks the third. Without tabs the clamp would have an upper bound
  // below its lower one, so it is skipped and `currentTab` keeps its value.
  if (!tabKeys.isEmpty()) currentTab = tabKeys[std::clamp(tabIndexProvider.value(), 0, int(tabKeys.size()) - 1)];
  // "07:00" gives 7; text without a number gives 0, and 30 gives 23.
  const int hour = std::clamp(startHourProvider.value().section(u':', 0, 0).toInt(), 0, 23);
  startTime = QDateTime(startDateProvider.value(), QTime(hour, 0));
  endTime = startTime.addSecs(qint64(rangeHours) * 3600);
  const QDateTime from = startTime, to = endTime;

  // Held by the coroutine until it ends, so a new login cannot destroy the connection between the
  // two requests.
  const std::shared_ptr<ZelmoController> controller = m_controller.lock();
  if (!controller) {
    finish(number, std::nullopt);
    co_return;
  }
  // Each await goes through the turn: a load that a later one superseded stops there.
  Outcome<bj::array> fresh = co_await turn(controller->data().getPointListTrend());
  if (!fresh) {
    qCWarning(lcUi) << "trend point list not read:" << fresh.word();
    finish(number, std::nullopt);
    co_return;
  }
  const auto attributes = trend::attributesById(*fresh);
  QStringList narrowed;
  // Candidates only shrink here: a point the fresh list no longer names goes, and one it newly
  // names is not added. Candidates are not watched, so setting them starts no further load.
  const QStringList before = candidates(currentTab).value();
  for (const auto& [id, attrs] : attributes)
    if (before.contains(id)) narrowed << id;
  if (!currentTab.isEmpty()) candidates(currentTab).set(narrowed);
  bj::array pairs =
      trend::requestPairs(currentTab, currentTab.isEmpty() ? QStringList{} : selection(currentTab).value(), attributes);
  Outcome<bj::object> data = co_await turn(controller->data().getTrendData(from, to, std::move(pairs)));
  // Refused, not sent or unanswered: a failed load, never a period without values.
  if (!data) {
    qCWarning(lcUi) << "trend load failed:" << data.word();
    finish(number, std::nullopt);
    co_return;
  }
  finish(number, std::move(*data));
}

void TimeAxisModel::finish(quint64 number, std::optional<bj::object> data) {
  if (!data) {
    series.clear();
    trendDataProvider.set(TrendLoad{TrendLoad::State::Failed, nullptr, number});
    return;
  }
  if (data->empty()) {
    series.clear();
  } else {
    // Copied, not moved: the same map is published below.
    lastTrendData = *data;
    lastTrendDay = startTime.date();
    series = trend::buildTrendSeries(lastTrendData, rangeHours, currentTab, context);
  }
  // Loads compare by state and number, not by data, so the number is what makes two finished loads
  // differ.
  trendDataProvider.set(
      TrendLoad{TrendLoad::State::Done, std::make_shared<const bj::object>(std::move(*data)), number});
}

std::vector<TimeAxisModel::ChoiceItem> TimeAxisModel::openChoice(const QString& tab) {
  std::vector<ChoiceItem> items;
  SelectionMap ticks;
  const QStringList chosen = selection(tab).value();
  for (const QString& id : candidates(tab).value()) {
    const auto info = context.pointData ? context.pointData(id) : nullptr;
    const QString name = info ? json::stringOr(*info, "name") : QString();
    const bool selected = chosen.contains(id);
    items.push_back(
        ChoiceItem{id, name.isEmpty() ? id : name, info ? json::stringOr(*info, "icon") : QString(), selected});
    // Only candidates get a tick, so a chosen point that has left the candidates drops out at the
    // next commit.
    ticks.insert(id, selected);
  }
  selectionMapProvider.set(std::move(ticks));
  return items;
}

// Reads the ticks `openChoice` left, so that must have run for the same tab: an identifier without
// a tick counts as not chosen.
QCoro::Task<bool> TimeAxisModel::commitChoice(QString tab) {
  QPointer<TimeAxisModel> self(this);
  QStringList chosen;
  for (const QString& id : candidates(tab).value())
    if (selectionMapProvider.value().value(id)) chosen << id;
  if (chosen.size() > kMaxSeriesChoice) co_return false;
  co_await m_preferences.setTrendChartSettings(tab, chosen);
  // The page may close while the choice is being stored; members must not be touched then.
  if (!self) co_return true;
  const bool same = selection(tab).value() == chosen;
  selection(tab).set(chosen);
  // Confirming an unchanged choice loads again too, which is asked for by hand here.
  if (same) m_loads.schedule();
  co_return true;
}

std::optional<TimeAxisModel::CsvExport> TimeAxisModel::csvExport(const QDateTime& now) const {
  if (series.empty() || lastTrendData.empty()) return std::nullopt;
  auto rows = trend::trendCsvRows(lastTrendData, now, context);
  if (!rows) return std::nullopt;
  return CsvExport{std::move(*rows), trend::trendCsvFileName(lastTrendDay)};
}

}  // namespace zelmo
