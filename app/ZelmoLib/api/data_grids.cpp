/*
 * Prepares JSON grids with a place for each expected reading and then lays received data over
 * them, so that gaps stay visible as null (trends) or 0 (meters). A grid is made first from the
 * time range and the ids, then filled or merged with one or more replies. The keys tie both steps
 * together: the stamps and day or month keys made here must match the text the data carries. The
 * last function only splits a point list into batches.
 */
#include "ZelmoLib/api/data_grids.h"

#include "ZelmoLib/words/calendar_date.h"
#include "ZelmoLib/json_util.h"

namespace zelmo::grids {

namespace {

QString twoDigits(int n) { return QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0')); }

// 5 March 2024 gives "20240305"; without the padding the key would be "202435" and match no
// two-digit form.
QString dayKey(const QDate& d) { return QString::number(d.year()) + twoDigits(d.month()) + twoDigits(d.day()); }

QString monthKey(const QDate& d) { return QString::number(d.year()) + twoDigits(d.month()); }

// The decimal text of a record's stamp: a text as it is, an integral number as its digits.
std::optional<std::string> stampText(const bj::value& v) {
  // Text and number lead to the same key: "202403050905" and 202403050905 both find the slot of
  // 09:05 on that day.
  if (const auto* s = v.if_string()) return std::string(s->data(), s->size());
  if (v.is_int64()) return std::to_string(v.get_int64());
  if (v.is_uint64()) return std::to_string(v.get_uint64());
  if (auto i = json::asInt(v)) return std::to_string(*i);
  return std::nullopt;
}

bj::array zeros(std::size_t n) {
  bj::array a;
  a.reserve(n);
  for (std::size_t i = 0; i < n; ++i) a.emplace_back(0);
  return a;
}

}  // namespace

// Cuts to the minute: 5 March 2024, 09:05:40 gives "202403050905".
QString timeStamp(const QDateTime& t) {
  const QDate d = t.date();
  const QTime tm = t.time();
  return dayKey(d) + twoDigits(tm.hour()) + twoDigits(tm.minute());
}

TrendGrid makeTrendGrid(const QDateTime& start, const QDateTime& end, const bj::array& pairs) {
  TrendGrid grid;
  // One slot list, copied into every series.
  bj::array slotList;
  if (start.isValid() && end.isValid()) {
    // Steps of five minutes with the end left out: 00:00 to 01:00 gives 12 slots, 00:00 to 00:55.
    // The steps count from start, so a start at 00:02 makes slots at 00:02, 00:07 and so on.
    for (QDateTime t = start; t < end; t = t.addSecs(300)) {
      const std::string stamp = json::toStd(timeStamp(t));
      // Must come before the push_back, while the size is still the index of the slot about to be
      // added.
      grid.slotOf[stamp] = slotList.size();
      slotList.push_back(bj::array{bj::string(stamp), nullptr});
    }
  }
  for (const auto& pair : pairs) {
    const auto* p = pair.if_array();
    if (!p) continue;
    const auto* id = json::at(*p, 0);
    const auto* attribute = json::at(*p, 1);
    if (!id || !attribute || !id->is_string() || !attribute->is_string()) continue;
    auto& point = grid.series[id->get_string()];
    // operator[] has put in null for a new point. A point already seen keeps its object, so its
    // earlier attributes survive.
    if (!point.is_object()) point = bj::object{};
    // A pair given twice gets a fresh list.
    point.get_object()[attribute->get_string()] = slotList;
  }
  return grid;
}

// Replaces slots in place and never lengthens a series: points, attributes and stamps that the
// grid does not have are skipped. The whole record takes the slot, so [stamp, null] becomes the
// record as received.
void fillTrendGrid(TrendGrid& grid, const bj::object& data) {
  for (const auto& [pointId, attributes] : data) {
    auto* point = json::getObjectMut(grid.series, std::string_view(pointId.data(), pointId.size()));
    const auto* received = attributes.if_object();
    if (!point || !received) continue;
    for (const auto& [attribute, records] : *received) {
      auto* series = json::getArrayMut(*point, std::string_view(attribute.data(), attribute.size()));
      const auto* list = records.if_array();
      if (!series || !list) continue;
      for (const auto& record : *list) {
        const auto* r = record.if_array();
        const auto* first = r ? json::at(*r, 0) : nullptr;
        if (!first) continue;
        const auto stamp = stampText(*first);
        if (!stamp) continue;
        const auto slot = grid.slotOf.find(*stamp);
        // The second test guards the index, as the series in the grid may be shorter than the slot
        // list that slotOf was built from.
        if (slot == grid.slotOf.end() || slot->second >= series->size()) continue;
        (*series)[slot->second] = record;
      }
    }
  }
}

bj::object hourlyMeterGrid(const QStringList& meters) {
  bj::object grid;
  for (const auto& id : meters) grid[json::toStd(id)] = zeros(24);
  return grid;
}

void mergeHourlyMeters(bj::object& grid, const bj::object& data) {
  // Replaces a meter's whole list, not single hours, and also adds meters that the grid did not
  // have; mergeMeterGrid skips those.
  for (const auto& [key, value] : data) grid[key] = value;
}

bj::object dailyMeterGrid(const QDate& start, const QDate& end, const QStringList& meters) {
  bj::object days;
  // The end day is left out: 28 February to 1 March 2024 gives 20240228 and 20240229. With an
  // invalid date each meter still gets an entry, but an empty one.
  if (start.isValid() && end.isValid())
    for (QDate d = start; d < end; d = d.addDays(1)) days[json::toStd(dayKey(d))] = 0;
  bj::object grid;
  for (const auto& id : meters) grid[json::toStd(id)] = days;
  return grid;
}

bj::object monthlyMeterGrid(int fromYear, int fromMonth, int fromDay, int toYear, int toMonth,
                            const QStringList& meters) {
  bj::object months;
  QDate month = rolledDate(fromYear, fromMonth, 1);
  // A start on the 16th or later leaves out its month: from 16 January to March 2024 gives 202402
  // and 202403, from 15 January also 202401. Unlike the daily grid, the last month is included.
  if (fromDay >= 16 && month.isValid()) month = month.addMonths(1);
  const QDate last = rolledDate(toYear, toMonth, 1);
  if (month.isValid() && last.isValid())
    for (; month <= last; month = month.addMonths(1)) months[json::toStd(monthKey(month))] = 0;
  bj::object grid;
  for (const auto& id : meters) grid[json::toStd(id)] = months;
  return grid;
}

void mergeMeterGrid(bj::object& grid, const bj::object& data) {
  for (const auto& [meterId, readings] : data) {
    auto* meter = json::getObjectMut(grid, std::string_view(meterId.data(), meterId.size()));
    const auto* received = readings.if_object();
    if (!meter || !received) continue;
    // For a known meter, a key outside the prepared range is added and an existing one
    // overwritten.
    for (const auto& [key, reading] : *received) (*meter)[key] = reading;
  }
}

std::vector<QStringList> qorBatches(const QStringList& points) {
  std::vector<QStringList> batches;
  // mid stops at the end of the list, so the last batch may be shorter; an empty list gives no
  // batches.
  for (qsizetype i = 0; i < points.size(); i += kQorBatchSize) batches.push_back(points.mid(i, kQorBatchSize));
  return batches;
}

}  // namespace zelmo::grids
