/*
 * Sorts points into tabs, builds the requests for their trend data and turns the answer (point id,
 * then attribute, then a list of [stamp, value] slots) into chart series or CSV rows. Names, words
 * and conversions come in through `TrendContext`, which `of` ties to a connection and the display
 * locale. Chart and CSV read the same map differently: the chart thins long periods and holds
 * numbers only, while the CSV is not thinned, stops at the present and keeps text values.
 */
#include "ZelmoLib/trend/trend_series.h"

#include <algorithm>
#include <cmath>

#include "ZelmoLib/api/model_reads.h"
#include "ZelmoLib/connection/zelmo_controller.h"
#include "ZelmoLib/words/display_locale.h"
#include "ZelmoLib/json_util.h"
#include "ZelmoLib/reports/billing_periods.h"
#include "ZelmoLib/words/file_dates.h"
#include "ZelmoLib/words/number_text.h"

namespace zelmo::trend {

namespace bj = boost::json;

const QStringList& allTabKeys() {
  static const QStringList keys{"temp", "humi", "co2", "pm25", "tvoc", "others"};
  return keys;
}

// The type decides first whether a point has a tab at all; an empty result means none. The usage
// then picks the tab, and a missing or unlisted usage goes to "others", so a point of a listed
// type is not lost.
QString tabOf(const bj::object& info) {
  static const QStringList types{"Value", "Ac", "Chiller", "Dehumi", "Refrige"};
  const auto type = json::getString(info, "type");
  if (!type || !types.contains(*type)) return {};
  const QString usage = json::stringOr(info, "usage");
  if (usage == "ac" || usage == "chiller" || usage == "temp" || usage == "refrige") return QStringLiteral("temp");
  if (usage == "humi" || usage == "dehumi") return QStringLiteral("humi");
  if (usage == "co2" || usage == "pm25" || usage == "tvoc") return usage;
  return QStringLiteral("others");
}

const std::vector<QColor>& colorsList() { return seriesPalette(); }

std::vector<std::pair<QString, QString>> rangeOptions(const std::function<QString(const QString&)>& word) {
  const QString hours = word(QStringLiteral("hours"));
  return {{"6", "6 " + hours},
          {"12", "12 " + hours},
          {"24", "24 " + hours},
          {"48", "48 " + hours},
          {"168", "7 " + word(QStringLiteral("days"))}};
}

TrendContext TrendContext::of(std::weak_ptr<ZelmoController> controller) {
  TrendContext ctx;
  // The weak pointer keeps a context from holding the connection alive; once that is gone, each
  // point reads as not held.
  ctx.pointData = [controller = std::move(controller)](const QString& id) -> std::shared_ptr<const bj::object> {
    const std::shared_ptr<ZelmoController> c = controller.lock();
    return c ? c->model().pointData(id) : nullptr;
  };
  ctx.word = [](const QString& key) { return displayLocale().getWord(key); };
  ctx.tempConvert = [](double x) { return displayLocale().tempConvert(x); };
  ctx.spConvert = [](double x) { return displayLocale().spConvert(x); };
  // Copied now, while words and conversions ask the locale at each call: a later change of
  // language reaches the date texts only through a new context.
  ctx.language = displayLocale().language;
  return ctx;
}

QString TrendContext::nameOf(const QString& pointId) const {
  const auto info = pointData ? pointData(pointId) : nullptr;
  return info ? json::stringOr(*info, "name") : QString();
}

// Only "sp" and "temp" add their word to the name, since both may be drawn for one point. Without
// a name the result is none, and the caller decides what to show.
std::optional<QString> seriesName(const TrendContext& ctx, const QString& pointId, const QString& attr) {
  const QString name = ctx.nameOf(pointId);
  if (name.isEmpty()) return std::nullopt;
  if (attr == QLatin1String("sp") || attr == QLatin1String("temp")) return name + u'-' + ctx.word(attr);
  return name;
}

// Groups the pairs by point in the order points first appear, which is also the order of the tabs'
// candidates. The pairs (a, temp), (b, temp), (a, sp), (a, temp) give a: temp, sp and b: temp.
// Entries that are not a pair of texts are skipped.
std::vector<std::pair<QString, QStringList>> attributesById(const bj::array& pointList) {
  std::vector<std::pair<QString, QStringList>> out;
  for (const bj::value& v : pointList) {
    const auto* pair = v.if_array();
    if (!pair || pair->size() < 2) continue;
    const auto id = json::asString((*pair)[0]);
    const auto attr = json::asString((*pair)[1]);
    if (!id || !attr) continue;
    auto it = std::find_if(out.begin(), out.end(), [&](const auto& e) { return e.first == *id; });
    if (it == out.end()) {
      out.emplace_back(*id, QStringList{});
      // Appending may move the vector's storage, so the iterator is taken again.
      it = out.end() - 1;
    }
    if (!it->second.contains(*attr)) it->second << *attr;
  }
  return out;
}

// In the temperature tab each point asks for every attribute the fresh list names, so two points
// with "temp" and "sp" make four pairs; in other tabs a point makes one pair with "non". The first
// four chosen are taken before the lookup, so one missing from the fresh list is skipped without a
// fifth taking its place.
bj::array requestPairs(const QString& tab, const QStringList& selection,
                       const std::vector<std::pair<QString, QStringList>>& fresh) {
  bj::array pairs;
  if (tab.isEmpty()) return pairs;
  for (const QString& id : selection.mid(0, 4)) {
    const auto it = std::find_if(fresh.begin(), fresh.end(), [&](const auto& e) { return e.first == id; });
    if (it == fresh.end()) continue;
    if (tab == QLatin1String("temp")) {
      for (const QString& attr : it->second) pairs.push_back(bj::array{json::fromQ(id), json::fromQ(attr)});
    } else {
      pairs.push_back(bj::array{json::fromQ(id), "non"});
    }
  }
  return pairs;
}

namespace {

// Thins by place in the list, not by stamp: 48 hours keeps slots 0, 4, 8 and so on, 168 hours one
// in twelve. Other ranges, such as 6 and 12, keep every slot.
bool sampled(int rangeHours, std::size_t i) {
  switch (rangeHours) {
    case 24:
      return i % 2 == 0;
    case 48:
      return i % 4 == 0;
    case 168:
      return i % 12 == 0;
    default:
      return true;
  }
}

// [stamp, value] of a slot; none for anything else.
const bj::array* slotAt(const bj::value& v) {
  const auto* slot = v.if_array();
  return slot && slot->size() >= 2 ? slot : nullptr;
}

}  // namespace

SeriesList buildTrendSeries(const bj::object& data, int rangeHours, const QString& tab, const TrendContext& ctx) {
  SeriesList series;
  const auto& palette = colorsList();
  const bool temperatures = tab == QLatin1String("temp");
  std::size_t k = 0;
  for (const auto& [id, attrs] : data) {
    const auto* byAttr = attrs.if_object();
    if (!byAttr) continue;
    const QString pointId = json::toQ(id);
    for (const auto& [attrKey, slotList] : *byAttr) {
      const QString attr = json::toQ(attrKey);
      SeriesData s;
      if (const auto* list = slotList.if_array()) {
        for (std::size_t i = 0; i < list->size(); ++i) {
          if (!sampled(rangeHours, i)) continue;
          const auto* slot = slotAt((*list)[i]);
          if (!slot) continue;
          std::optional<double> value = json::asNumber((*slot)[1]);
          // Set points have a conversion of their own; every other attribute in this tab is
          // converted as a temperature.
          if (value && temperatures)
            value = attr == QLatin1String("sp") ? ctx.spConvert(*value) : ctx.tempConvert(*value);
          // A slot whose value is no number keeps its stamp and has no value, so its place in time
          // is not lost.
          s.points.push_back(SeriesPoint{json::asString((*slot)[0]).value_or(QString()), value});
        }
      }
      s.name = seriesName(ctx, pointId, attr);
      // Colours go round the palette in the order of the data. An attribute without a slot list
      // still makes an empty series and uses up a colour.
      s.color = palette[k % palette.size()];
      series.push_back(std::move(s));
      ++k;
    }
  }
  return series;
}

// Text that is not a valid twelve-digit stamp comes back unchanged, for example one with month 13.
QString getTimeStringFormat(const QString& stamp, const std::optional<QString>& language) {
  const QDateTime moment = QDateTime::fromString(stamp, QStringLiteral("yyyyMMddHHmm"));
  if (stamp.size() != 12 || !moment.isValid()) return stamp;
  return filedates::dateTimeText(moment, language);
}

namespace {

// The unit of a CSV column: temperatures in the unit they are written in, the units of the
// air-quality tabs, or the point's own "unit"; none when nothing says.
QString csvColumnUnit(const bj::object* info, const QString& attr, bool tempPoint, const TrendContext& ctx) {
  if (attr == QLatin1String("temp") || attr == QLatin1String("sp") || tempPoint) return ctx.word(QStringLiteral("DEG"));
  if (!info) return {};
  const QString tab = tabOf(*info);
  if (tab == QLatin1String("humi")) return QStringLiteral("%");
  if (tab == QLatin1String("co2")) return QStringLiteral("ppm");
  if (tab == QLatin1String("pm25")) return QStringLiteral("\u00B5g/m\u00B3");
  if (tab == QLatin1String("tvoc")) return QStringLiteral("mg/m\u00B3");
  const QString unit = json::stringOr(*info, "unit");
  return unit.isEmpty() || !ctx.word ? unit : ctx.word(unit);
}

// `tempPoint` covers points of usage "temp", whose attribute may have another name.
bool isTemperature(const QString& attr, bool tempPoint) {
  return attr == QLatin1String("temp") || attr == QLatin1String("sp") || tempPoint;
}

// The decimals of a column, the same in every row: temperatures one (in the unit they are
// written in), else the point's own "ndp", else the most that a value of the column shows
// (at most four).
int columnDecimals(const bj::value* const* values, std::size_t count, const bj::object* info, const QString& attr,
                   bool tempPoint) {
  if (isTemperature(attr, tempPoint)) return 1;
  // An "ndp" outside 0 to 6 is ignored, and the values decide instead.
  if (info)
    if (const auto ndp = json::getInt(*info, "ndp"); ndp && *ndp >= 0 && *ndp <= 6) return int(*ndp);
  int most = 0;
  for (std::size_t j = 0; j < count; ++j) {
    // Only values stored as floating point count: a column of 3, 0.5 and 0.25 gets two decimals,
    // from the last.
    const auto n = values[j] && values[j]->is_double() ? json::asNumber(*values[j]) : std::nullopt;
    long long digits = 0;
    int scale = 0;
    if (!n || !std::isfinite(*n)) continue;
    most = std::max(most, shortDecimalDigits(*n, digits, scale) ? scale : 4);
  }
  return most;
}

CsvCell trendCell(const bj::value& v, const QString& attr, bool tempPoint, int decimals, const TrendContext& ctx) {
  if (v.is_null()) return CsvCell::text(QString());
  // A boolean is not written as a number; it goes on to the text forms below.
  if (const auto number = json::asNumber(v); number && !v.is_bool()) {
    if (attr == QLatin1String("temp") || tempPoint) return CsvCell::fixed(ctx.tempConvert(*number), decimals);
    if (attr == QLatin1String("sp")) return CsvCell::fixed(ctx.spConvert(*number), decimals);
    return CsvCell::fixed(*number, decimals);
  }
  if (auto s = json::asString(v)) return CsvCell::text(*s);
  return CsvCell::text(json::writeQ(v));
}

}  // namespace

// The first attribute met sets the rows and their times; every column then fills them by place in
// its list. Stamps of later columns are not compared, so the lists must run in step. The result is
// none when no row came about.
std::optional<CsvRows> trendCsvRows(const bj::object& data, const QDateTime& now, const TrendContext& ctx) {
  const QString nowStamp = now.toString(QStringLiteral("yyyyMMddHHmm"));
  // The time column is named as the other columns are.
  CsvRow header{CsvCell::text(ctx.word ? ctx.word(QStringLiteral("time")) : QString())};
  std::vector<CsvRow> body;
  bool rowsMade = false;
  for (const auto& [id, attrs] : data) {
    const auto* byAttr = attrs.if_object();
    if (!byAttr) continue;
    const QString pointId = json::toQ(id);
    const auto info = ctx.pointData ? ctx.pointData(pointId) : nullptr;
    const bool tempPoint = info && json::stringOr(*info, "usage") == QLatin1String("temp");
    for (const auto& [attrKey, slotList] : *byAttr) {
      const QString attr = json::toQ(attrKey);
      const auto* list = slotList.if_array();
      if (!rowsMade) {
        rowsMade = true;
        if (list) {
          for (const bj::value& v : *list) {
            const auto* slot = slotAt(v);
            const QString stamp = slot ? json::asString((*slot)[0]).value_or(QString()) : QString();
            // Stamps are zero-padded "yyyyMMddHHmm": text order is time order.
            if (stamp.size() != 12 || stamp > nowStamp) break;
            body.push_back(CsvRow{CsvCell::text(getTimeStringFormat(stamp, ctx.language))});
          }
        }
      }
      // The column's values (null where a slot is missing), then its cells.
      std::vector<const bj::value*> values(body.size(), nullptr);
      // A shorter list leaves empty cells at the end, and slots beyond the last row are dropped.
      for (std::size_t j = 0; j < body.size(); ++j) {
        const bj::value* v = list && j < list->size() ? &(*list)[j] : nullptr;
        const auto* slot = v ? slotAt(*v) : nullptr;
        values[j] = slot ? &(*slot)[1] : nullptr;
      }
      // Needs the whole column, which is why values are gathered before a cell is written.
      const int decimals = columnDecimals(values.data(), values.size(), info.get(), attr, tempPoint);
      // Each column adds one cell to every row, empty where there is no value, so rows stay as
      // wide as the header.
      for (std::size_t j = 0; j < body.size(); ++j)
        body[j].push_back(values[j] ? trendCell(*values[j], attr, tempPoint, decimals, ctx) : CsvCell::text(QString()));
      // A point without a name is headed by its id; the unit follows.
      const QString unit = csvColumnUnit(info.get(), attr, tempPoint, ctx);
      // A humidity point named Hall is headed "Hall [%]".
      header.push_back(CsvCell::text(seriesName(ctx, pointId, attr).value_or(pointId) +
                                     (unit.isEmpty() ? QString() : QStringLiteral(" [") + unit + u']')));
    }
  }
  if (body.empty()) return std::nullopt;
  CsvRows rows;
  rows.reserve(body.size() + 1);
  rows.push_back(std::move(header));
  for (auto& r : body) rows.push_back(std::move(r));
  return rows;
}

// Named by the first day of the period, as in "Trend_Data_20300107.csv".
QString trendCsvFileName(const QDate& periodStart) {
  return QStringLiteral("Trend_Data_") + periodStart.toString(QStringLiteral("yyyyMMdd")) + QStringLiteral(".csv");
}

}  // namespace zelmo::trend
