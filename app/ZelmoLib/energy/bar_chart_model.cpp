/*
 * Holds the state behind an energy or water bar chart, loads its readings through the controller
 * and prepares the CSV export. The constructor works out which points can be requested, fills the
 * pickers and has m_loads watch them. load() copies the pickers into a Period, requests the
 * readings and passes the outcome to finish(), which has build() make the series and then
 * publishes the result in energyDataProvider. csvExport() works from the kept reply and
 * shownPeriod rather than from the pickers, so its rows belong to the chart on show.
 */
#include "ZelmoLib/energy/bar_chart_model.h"

#include "ZelmoLib/commands/data_commands.h"
#include "ZelmoLib/api/model_reads.h"
#include "ZelmoLib/connection/zelmo_controller.h"
#include "ZelmoLib/settings/local_settings.h"
#include "ZelmoLib/words/display_locale.h"
#include "ZelmoLib/json_util.h"
#include "ZelmoLib/logging.h"

namespace zelmo {

namespace bj = boost::json;

namespace {

// A missing group and a group without a "points" array both give an empty list, so callers pass
// the result of getObject on unchecked.
QStringList pointsOf(const bj::object* group) {
  const auto* list = group ? json::getArray(*group, "points") : nullptr;
  return list ? json::toStringList(*list) : QStringList{};
}

}  // namespace

// Members are initialised in declaration order, whatever the order written here. reportSettings
// has to come before periods, which reads the member because the parameter has been moved from,
// and periods before the providers that take their first values from it.
BarChartModel::BarChartModel(std::weak_ptr<ZelmoController> controller, LocalSettings& preferences, bj::object settings,
                             const QDateTime& now, QObject* parent)
    : QObject(parent),
      reportSettings(std::move(settings)),
      openedAt(now),
      periods(reportSettings, now, displayLocale().language),
      dayProvider(now.date()),
      monthYearProvider(periods.preselectedBillingYear()),
      billingMonthProvider(periods.preselectedMonth()),
      fiscalYearProvider(periods.preselectedFiscalYear()),
      m_controller(std::move(controller)),
      m_loads(this, [this](LatestTask::Turn turn) { return load(std::move(turn)); }) {
  // Only a weak reference is held, locked again on each call: once the controller is gone, every
  // lookup gives null, which the callers check for.
  pointData = [this](const QString& id) -> std::shared_ptr<const bj::object> {
    const std::shared_ptr<ZelmoController> c = m_controller.lock();
    return c ? c->model().pointData(id) : nullptr;
  };
  word = [](const QString& key) { return displayLocale().getWord(key); };
  clock = [] { return QDateTime::currentDateTime(); };
  language = displayLocale().language;

  const bj::object* categories = json::getObject(reportSettings, "categories");
  if (categories) {
    showCategories = json::isTrue(*categories, "is_show_energy_categories");
    showGenerators = json::isTrue(*categories, "is_energy_generator_enabled");
    showWaterConsumption = json::isTrue(*categories, "is_water_consumption_enabled");
    showRecycledWater = json::isTrue(*categories, "is_recycled_water_enabled");
  }

  // The dereferences of categories in this branch rely on showCategories staying false when the
  // settings hold no "categories" object.
  if (showCategories) {
    if (showGenerators) {
      groups.generator = pointsOf(json::getObject(*categories, energy::kGeneratorKey));
      energyCategoryPointIds << *groups.generator;
    }
    // Both water groups append to one request list, and the order counts: unitText() reads the
    // unit from the last id. With consumption points a and b and recycled point c, the list is a,
    // b, c and c decides the unit.
    if (showWaterConsumption) {
      groups.waterConsumption = pointsOf(json::getObject(*categories, energy::kWaterConsumptionKey));
      waterCategoryPointIds << *groups.waterConsumption;
    }
    if (showRecycledWater) {
      groups.recycledWater = pointsOf(json::getObject(*categories, energy::kRecycledWaterKey));
      waterCategoryPointIds << *groups.recycledWater;
    }
    if (const bj::object* energyMap = json::getObject(*categories, "energy")) {
      for (const auto& [key, value] : *energyMap) {
        const bj::object* category = value.if_object();
        // A category that is not enabled is left out of both the request and the chart's groups.
        if (!category || !json::isTrue(*category, "is_enabled")) continue;
        energy::EnergyCategory c{json::toQ(key), json::stringOr(*category, "name"), pointsOf(category)};
        // The points must be copied into the request list before c is moved from on the next line.
        energyCategoryPointIds << c.points;
        groups.categories.push_back(std::move(c));
      }
    }
  } else if (const std::shared_ptr<ZelmoController> controller = m_controller.lock()) {
    // Without categories, the meters are those the data model holds at this moment. A point needs
    // a meter type and one of the two usages to be listed; if the controller is already gone, both
    // lists stay empty.
    for (const QString& id : controller->model().pointIdList()) {
      const auto info = controller->model().pointData(id);
      if (!info) continue;
      const QString type = json::stringOr(*info, "type");
      if (type != QLatin1String("Meter") && type != QLatin1String("SMeter")) continue;
      const QString usage = json::stringOr(*info, "usage");
      if (usage == QLatin1String("emeter")) energyMeterIds << id;
      if (usage == QLatin1String("wmeter")) waterMeterIds << id;
    }
  }

  const QStringList storedE = preferences.energyChartSettings(QStringLiteral("E"));
  const QStringList storedW = preferences.energyChartSettings(QStringLiteral("W"));
  // An empty stored list counts as no choice and selects every meter found above.
  chosenEnergyMetersProvider.set(storedE.isEmpty() ? energyMeterIds : storedE);
  chosenWaterMetersProvider.set(storedW.isEmpty() ? waterMeterIds : storedW);

  periods.keepMonthOffered(this, monthYearProvider, billingMonthProvider);
  // Watching starts after the first values are set, so filling them in does not count as a change.
  for (ObservableBase* watched : std::initializer_list<ObservableBase*>{
           &periodProvider, &kindProvider, &dayProvider, &monthYearProvider, &billingMonthProvider, &fiscalYearProvider,
           &chosenEnergyMetersProvider, &chosenWaterMetersProvider})
    m_loads.watch(watched);
}

BarChartModel::~BarChartModel() = default;

std::vector<PeriodEntry> BarChartModel::billingMonths() const {
  return periods.monthList(monthYearProvider.value().year(), billingMonthProvider.value());
}

// With categories on, the chosen meters play no part. Any kind other than kWater is treated as
// energy.
QStringList BarChartModel::requestPoints(int kind) const {
  if (showCategories) return kind == energy::kWater ? waterCategoryPointIds : energyCategoryPointIds;
  return kind == energy::kWater ? chosenWaterMetersProvider.value() : chosenEnergyMetersProvider.value();
}

// The unit comes from the last of the available points, not of the chosen ones. No points give an
// empty text; a point that is unknown or has no unit falls back to "m3" or "kWh".
QString BarChartModel::unitText(int kind) const {
  const bool water = kind == energy::kWater;
  const QStringList& list = showCategories ? (water ? waterCategoryPointIds : energyCategoryPointIds)
                                           : (water ? waterMeterIds : energyMeterIds);
  if (list.isEmpty()) return {};
  const auto info = pointData ? pointData(list.back()) : nullptr;
  const auto unit = info ? json::getString(*info, "unit") : std::nullopt;
  // A unit is shown through its word: "m3" reads "m³".
  const QString key = unit ? *unit : (water ? QStringLiteral("m3") : QStringLiteral("kWh"));
  return word ? word(key) : key;
}

void BarChartModel::start() { m_loads.start(); }

// All pickers are read before the first await, so a change made during the wait cannot mix two
// periods in one result.
QCoro::Task<void> BarChartModel::load(LatestTask::Turn turn) {
  const quint64 number = turn.number();
  Period p;
  p.kind = kindProvider.value() == energy::kWater ? energy::kWater : energy::kEnergy;
  // A period outside 0 to 2 is pulled to the nearer end: 5 becomes 2.
  p.period = std::clamp(periodProvider.value(), 0, 2);
  p.day = dayProvider.value();
  p.billingYear = monthYearProvider.value().year();
  p.billingMonth = billingMonthProvider.value();
  p.fiscalYearStart = periods.fiscalYearRange(fiscalYearProvider.value()).first;
  const QStringList points = requestPoints(p.kind);
  // The chart on show gives way to the spinner: nothing to export meanwhile.
  series.clear();
  shown = {};
  energyDataProvider.set(EnergyLoad{EnergyLoad::State::Loading, nullptr, number});

  // This strong reference lives in the coroutine through the awaits, keeping alive the controller
  // that data was obtained from.
  const std::shared_ptr<ZelmoController> controller = m_controller.lock();
  if (!controller) {
    finish(number, p, std::nullopt);
    co_return;
  }
  DataCommands& data = controller->data();
  // Each await goes through the turn: a load that a later one superseded stops there.
  std::optional<Outcome<bj::object>> read;
  if (p.period == energy::kDay) {
    read.emplace(co_await turn(data.getDailyEnergyData(p.day, points)));
  } else {
    const PeriodRange r = p.period == energy::kMonth ? periods.monthRange(p.billingMonth, p.billingYear)
                                                     : periods.fiscalYearRange(fiscalYearProvider.value());
    // Meter requests send the day after the period as "to".
    const QDate& f = r.first;
    // For a billing month from 1 to 31 March, f is 1 March and t is 1 April.
    const QDate& t = r.dayAfter;
    if (p.period == energy::kMonth)
      read.emplace(co_await turn(data.getMonthlyEnergyData(f, t, points)));
    else
      read.emplace(co_await turn(data.getYearlyEnergyData(f, t, points)));
  }
  // Refused, not sent or unanswered: a failed load, never a period without consumption.
  if (!*read) {
    qCWarning(lcUi) << "energy load failed:" << read->word();
    finish(number, p, std::nullopt);
    co_return;
  }
  finish(number, p, std::move(**read));
}

// The input only points at the reply and the groups, so both must outlast the call to
// buildEnergySeries.
energy::EnergySeries BarChartModel::build(const bj::object& reply, const Period& p) const {
  energy::EnergySeriesInput in;
  in.reply = &reply;
  in.period = p.period;
  in.kind = p.kind;
  in.showCategories = showCategories;
  in.groups = &groups;
  in.fiscalYearStart = p.fiscalYearStart;
  in.day = p.day;
  if (clock) in.now = clock();
  in.pointName = [this](const QString& id) -> std::optional<QString> {
    const auto info = pointData ? pointData(id) : nullptr;
    return info ? json::getString(*info, "name") : std::nullopt;
  };
  in.word = word;
  return energy::buildEnergySeries(in);
}

// No data means the load failed. An empty object is a load that succeeded with nothing to draw: it
// ends as Done, while series stays empty as load() left it, so csvExport() has nothing to give.
void BarChartModel::finish(quint64 number, const Period& p, std::optional<bj::object> data) {
  if (!data) {
    energyDataProvider.set(EnergyLoad{EnergyLoad::State::Failed, nullptr, number});
    return;
  }
  if (!data->empty()) {
    // A copy is kept because data itself is moved into the provider below, and csvExport() still
    // needs the meters' values.
    energyData = *data;
    shown = build(energyData, p);
    series = shown.series;
    shownPeriod = p;
  }
  // Set last, so that whoever reacts to Done already finds the new series and shownPeriod in
  // place.
  energyDataProvider.set(
      EnergyLoad{EnergyLoad::State::Done, std::make_shared<const bj::object>(std::move(*data)), number});
}

std::optional<BarChartModel::CsvExport> BarChartModel::csvExport(const QDateTime& now) const {
  if (series.empty()) return std::nullopt;
  energy::EnergyCsvInput in;
  in.period = shownPeriod.period;
  in.day = shownPeriod.day;
  in.fiscalYearStart = shownPeriod.fiscalYearStart;
  in.now = now;
  in.language = language;
  in.unit = unitText(shownPeriod.kind);
  // Totals carry no unit of their own and rely on in.unit, whereas each meter column below brings
  // its own.
  if (!shown.totals.empty()) {
    for (const auto& t : shown.totals) in.columns.push_back(energy::CsvColumn{t.name, t.values});
  } else {
    for (const auto& [id, name] : shown.meters) {
      // A meter missing from the reply still gets its column, with empty values.
      const bj::value* values = json::member(energyData, json::toStd(id));
      const auto info = pointData ? pointData(id) : nullptr;
      in.columns.push_back(energy::CsvColumn{name, values ? energy::slotValues(*values) : energy::SlotValues{},
                                             info && word ? word(json::stringOr(*info, "unit")) : QString()});
    }
  }
  return CsvExport{
      energy::energyCsvRows(in),
      energy::energyCsvFileName(kindKey(shownPeriod.kind), shownPeriod.period, shownPeriod.day, shownPeriod.billingYear,
                                shownPeriod.billingMonth.toInt(), shownPeriod.fiscalYearStart.year())};
}

}  // namespace zelmo
