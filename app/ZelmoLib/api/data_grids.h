#pragma once
// The fixed time grids of the data queries and the QOR batches. A page draws every slot of
// a period whether or not the controller reported it, so the grids are laid out before a
// reply is read and the reply is then placed onto them.
#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <boost/json.hpp>
#include <string>
#include <unordered_map>
#include <vector>

#include "app_export.h"

namespace zelmo::grids {

namespace bj = boost::json;

// Year in decimal, then month, day, hour and minute as two digits each ("202401150805").
ZELMO_MODEL_EXPORT QString timeStamp(const QDateTime& t);

// Trend series: point id -> attribute -> one [stamp, value] slot per 5 minutes.
struct TrendGrid {
  bj::object series;
  // Stamp text -> slot number; a stamp that occurs twice (clock set back) names the later slot.
  std::unordered_map<std::string, std::size_t> slotOf;
};

// Empty series for every [point id, attribute] pair of `pairs`, with slots [stamp, null]
// from `start` (included) to `end` (excluded) in steps of 300 seconds of elapsed time.
ZELMO_MODEL_EXPORT TrendGrid makeTrendGrid(const QDateTime& start, const QDateTime& end, const bj::array& pairs);

// Places every record of the reply's "data" whose stamp names a slot of a requested series.
ZELMO_MODEL_EXPORT void fillTrendGrid(TrendGrid& grid, const bj::object& data);

// Meter id -> 24 zeros, hour 0 first.
ZELMO_MODEL_EXPORT bj::object hourlyMeterGrid(const QStringList& meters);
// Every member of `data` replaces the grid's entry of that key (meters not asked for too).
ZELMO_MODEL_EXPORT void mergeHourlyMeters(bj::object& grid, const bj::object& data);

// Meter id -> day key ("yyyyMMdd") -> 0, for every day from `start` up to excluding `end`.
ZELMO_MODEL_EXPORT bj::object dailyMeterGrid(const QDate& start, const QDate& end, const QStringList& meters);

// Meter id -> month key ("yyyyMM") -> 0: from the start month (the month after it when the
// start day is 16 or later) through the end month, which is always included.
ZELMO_MODEL_EXPORT bj::object monthlyMeterGrid(int fromYear, int fromMonth, int fromDay, int toYear, int toMonth,
                                               const QStringList& meters);

// Writes every (key, reading) of each requested meter of `data` into that meter's map;
// meters not asked for are ignored.
ZELMO_MODEL_EXPORT void mergeMeterGrid(bj::object& grid, const bj::object& data);

// A QOR request carries at most this many points.
inline constexpr qsizetype kQorBatchSize = 64;
// Consecutive slices of at most 64 points, the last one shorter.
ZELMO_MODEL_EXPORT std::vector<QStringList> qorBatches(const QStringList& points);

}  // namespace zelmo::grids
