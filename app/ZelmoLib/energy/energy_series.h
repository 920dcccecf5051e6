#pragma once
// One reply of the energy loader turned into bar-chart series: one series per meter, or per
// energy category and meter group, one point per hour, day or month, and the accumulated
// total on the right axis. Categories and groups are keyed by their keys, never by names.
#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <boost/json.hpp>
#include <functional>
#include <optional>
#include <vector>

#include "ZelmoLib/reports/series_data.h"
#include "app_export.h"

namespace zelmo::energy {

enum Period { kDay = 0, kMonth = 1, kYear = 2 };
enum Kind { kEnergy = 0, kWater = 1 };

// Keys of the meter groups in the report settings' "categories".
inline constexpr const char* kGeneratorKey = "energy_generator";
inline constexpr const char* kWaterConsumptionKey = "water_consumption";
inline constexpr const char* kRecycledWaterKey = "recycled_water";

// The 13 series colours; bars take the first ten, the total the last.
ZELMO_MODEL_EXPORT const std::vector<QColor>& colorsList();

// One value of a column: the reply's key ("0".."23" by hour, "yyyyMMdd", "yyyyMM").
struct Slot {
  QString key;
  std::optional<double> value;
  // Written without decimals in a CSV ("125"), as the controller sent it.
  bool integer = false;
  bool operator==(const Slot&) const = default;
};
using SlotValues = std::vector<Slot>;

// The values of one reply entry: a list by hour, or a map by day or month key, in order.
// Values that are no numbers are valueless slots; any other shape gives no slots.
ZELMO_MODEL_EXPORT SlotValues slotValues(const boost::json::value& entry);

// An enabled energy category of the report settings.
struct EnergyCategory {
  QString key;   // "100", "101", ...
  QString name;  // as the settings name it; two categories may share one
  QStringList points;
};

// What category mode shows, from the report settings; a group is present when switched on.
struct EnergyGroups {
  std::vector<EnergyCategory> categories;
  std::optional<QStringList> generator;
  std::optional<QStringList> waterConsumption;
  std::optional<QStringList> recycledWater;
};

// One column of category mode: a category's or group's summed values as the chart shows
// them (generator and recycled water negated).
struct CategoryTotal {
  QString key;
  QString name;  // the series name: the category's, with "-2", "-3" when repeated
  SlotValues values;
  bool operator==(const CategoryTotal&) const = default;
};

struct EnergySeriesInput {
  const boost::json::object* reply = nullptr;
  int period = kDay;
  int kind = kEnergy;
  bool showCategories = false;
  const EnergyGroups* groups = nullptr;
  // The chosen fiscal year's first day (year view).
  QDate fiscalYearStart;
  // The shown day (day view).
  QDate day;
  // Now: hours, days and months after it have no values yet, in the bars and in the total
  // (invalid: all are shown).
  QDateTime now;
  // A meter's "name"; none when the point list lacks the point or it has no name.
  std::function<std::optional<QString>(const QString& pointId)> pointName;
  // Word lookup ("mon0".."mon11", "total", "energy_gen", "water_consumption", "water_recycle").
  std::function<QString(const QString& key)> word;
};

struct EnergySeries {
  // The bar series, then the accumulated total (the only one on the right axis).
  SeriesList series;
  // Meter mode: the reply entries that made a series, with their series names.
  std::vector<std::pair<QString, QString>> meters;
  // Category mode: the columns in series order.
  std::vector<CategoryTotal> totals;
};

ZELMO_MODEL_EXPORT EnergySeries buildEnergySeries(const EnergySeriesInput& input);

// `value` cut to whole hundredths toward zero on its decimal text (0.57 stays 0.57).
ZELMO_MODEL_EXPORT double cutHundredths(double value);

// Whether the slot `key` of `period` ("0".."23" of `day`, "yyyyMMdd", "yyyyMM") begins
// after `now`.
ZELMO_MODEL_EXPORT bool slotAfter(int period, const QString& key, const QDate& day, const QDateTime& now);

// The year-view slots the chart shows: with a first day of 1 to 15 the 13th month (the
// next fiscal year's first) is left out.
ZELMO_MODEL_EXPORT bool yearSlotShown(const QString& key, const QDate& fiscalYearStart);

}  // namespace zelmo::energy
