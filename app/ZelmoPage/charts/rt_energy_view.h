#pragma once
// What the live energy view shows, worked out from the real-time energy map and the report
// settings: the entries (energy categories, or single meters, then the generator), the
// total row, the pie slices and the past-24-hours series.
#include <QColor>
#include <QDateTime>
#include <QString>
#include <boost/json.hpp>
#include <functional>
#include <memory>
#include <vector>

#include "ZelmoLib/reports/series_data.h"
#include "ZelmoWidget/charts/pie_chart.h"
#include "app_export.h"

namespace zelmo::rtenergy {

inline constexpr const char* kTotalKey = "total_energy";
inline constexpr const char* kGeneratorKey = "energy_generator";

// The three values of a record as the table shows them.
struct ValueTexts {
  QString hour = QStringLiteral("0");
  QString day = QStringLiteral("0");
  QString month = QStringLiteral("0");
  bool operator==(const ValueTexts&) const = default;
};

struct Entry {
  // The category key, the meter's point id, or "energy_generator".
  QString key;
  QString name;
  bool generator = false;
  QColor color;
  ValueTexts texts;
  double hour = 0, day = 0, month = 0;
  // The "hourly" list of the record (values as numbers; none where the list has none).
  std::vector<std::optional<double>> hourly;
  bool operator==(const Entry&) const = default;
};

struct View {
  bool categories = false;
  bool hasGenerator = false;
  std::vector<Entry> entries;
  ValueTexts total;
  bool empty() const { return entries.empty(); }
  bool operator==(const View&) const = default;
};

struct Context {
  // A point's information map; none for an unknown id.
  std::function<std::shared_ptr<const boost::json::object>(const QString&)> pointData;
  std::function<QString(const QString&)> word;
  // The current context: the current controller and the word table.
  ZELMO_EXPORT static Context current();
};

// Entries, in the real-time map's order: the energy categories of `reportSettings` that the
// map holds (keyed by category key, named by their names, "-2" for a repeated one) or, when
// it holds none, the energy meters ("Main", "Main-2"); then the generator, when the map has
// one. The total row is the total less the generator, with two decimals, when there is a
// generator. Entry i is coloured with palette colour i modulo 10.
ZELMO_EXPORT View sortRealtime(const boost::json::object& rt, const boost::json::object& reportSettings,
                               const Context& ctx);

enum class Period { Hour, Day, Month };
// The slices of one pie: every entry but the generator with its value, then a generator
// slice of 0 when there is a generator (named with `generatorName`); one empty slice when
// there would be none. Slice i has the colour of entry i.
ZELMO_EXPORT std::vector<PieSlice> pieSlices(const View& view, Period period, const QString& generatorName);

// One series per entry over the past 24 hours, oldest on the left: indexes `currentHour`+1
// to the end of "hourly", then 0 to `currentHour`, labelled "00" to "23"; the generator
// hangs below zero.
ZELMO_EXPORT SeriesList hourSeries(const View& view, int currentHour);

// The controller's clock now: its last reading plus the time since that reading.
ZELMO_EXPORT QDateTime controllerNow();

}  // namespace zelmo::rtenergy
