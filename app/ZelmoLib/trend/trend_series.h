#pragma once
// The trend graph's data rules without a screen: which tab a trend point belongs to, the
// request pairs, the chart series of a trend data map and its CSV rows.
#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <boost/json.hpp>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "ZelmoLib/reports/csv_file.h"
#include "ZelmoLib/reports/series_data.h"
#include "app_export.h"

namespace zelmo {
class ZelmoController;
}

namespace zelmo::trend {

// "temp", "humi", "co2", "pm25", "tvoc", "others", in tab order.
ZELMO_MODEL_EXPORT const QStringList& allTabKeys();

// The tab of a point from its information map; "" for a type that is on no tab.
ZELMO_MODEL_EXPORT QString tabOf(const boost::json::object& pointInfo);

// The twelve series colours; series k takes entry k mod 12.
ZELMO_MODEL_EXPORT const std::vector<QColor>& colorsList();

// Range key (hours) -> label ("6 hours" ... "7 days" with the words "hours" and "days").
ZELMO_MODEL_EXPORT std::vector<std::pair<QString, QString>> rangeOptions(
    const std::function<QString(const QString&)>& word);

// What the rules read beside the data; `of` takes it from the display locale and the
// controller (held weakly: a new login replaces it).
struct TrendContext {
  std::function<std::shared_ptr<const boost::json::object>(const QString& pointId)> pointData;
  std::function<QString(const QString& key)> word;
  std::function<double(double)> tempConvert;
  std::function<double(double)> spConvert;
  std::optional<QString> language;

  ZELMO_MODEL_EXPORT static TrendContext of(std::weak_ptr<ZelmoController> controller);
  QString nameOf(const QString& pointId) const;  // "" when none
};

// Legend and header text: name + "-" + the word "sp" or "temp" for those attributes, the
// name alone otherwise; none for a point without a name.
ZELMO_MODEL_EXPORT std::optional<QString> seriesName(const TrendContext& ctx, const QString& pointId,
                                                     const QString& attr);

// Point id -> its recorded attributes (each once), from a trend point list of pairs.
ZELMO_MODEL_EXPORT std::vector<std::pair<QString, QStringList>> attributesById(const boost::json::array& pointList);

// Request pairs of a tab: the first four ids of `selection` (ids missing from `fresh` are
// skipped but count), all their attributes on "temp", [id, "non"] elsewhere.
ZELMO_MODEL_EXPORT boost::json::array requestPairs(const QString& tab, const QStringList& selection,
                                                   const std::vector<std::pair<QString, QStringList>>& fresh);

// One series per (point, attribute) of `data`, sampled to the line chart's slot width.
ZELMO_MODEL_EXPORT SeriesList buildTrendSeries(const boost::json::object& data, int rangeHours, const QString& tab,
                                               const TrendContext& ctx);

// The time of a CSV row from its stamp "yyyyMMddHHmm", in the language's date form:
// "2024/03/05 09:15" for "JP", "CH", "TW", "HK"; "05/03/2024 09:15" for the others. A stamp
// that is no time stays as it is.
ZELMO_MODEL_EXPORT QString getTimeStringFormat(const QString& stamp, const std::optional<QString>& language);

// Header row (each column's series name and its unit, "Room 1-Temperature [°C]") and one row
// per 5-minute slot not later than `now` (to the minute); none when no slot qualifies. Each
// column's numbers have one number of decimals in every row: temperatures one, a point with
// its own decimals ("ndp") those, any other the most its values show.
ZELMO_MODEL_EXPORT std::optional<CsvRows> trendCsvRows(const boost::json::object& data, const QDateTime& now,
                                                       const TrendContext& ctx);

// "Trend_Data_yyyyMMdd.csv" of the period's first day.
ZELMO_MODEL_EXPORT QString trendCsvFileName(const QDate& periodStart);

}  // namespace zelmo::trend
