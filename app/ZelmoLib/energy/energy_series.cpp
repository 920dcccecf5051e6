/*
 * Turns one reply, a map of point ids to values, into bar series and their accumulated total. Each
 * entry first becomes a list of keyed slots. In meter mode such a list is one series; in category
 * mode the lists are added up by slot key for each category and group, and the sums become the
 * series. The total is summed from the finished points, not from the reply, so a value that was
 * hidden in the bars does not count in it either.
 */
#include "ZelmoLib/energy/energy_series.h"

#include <QHash>
#include <charconv>
#include <QSet>
#include <cmath>

#include "ZelmoLib/json_util.h"
#include "ZelmoLib/words/number_text.h"

namespace zelmo::energy {

namespace bj = boost::json;

// Built on first use and then kept. The colour added here has to stay last, since the total takes
// `back()`.
const std::vector<QColor>& colorsList() {
  static const std::vector<QColor> list = [] {
    std::vector<QColor> l = seriesPalette();
    l.push_back(QColor(0xCC, 0x00, 0x00));
    return l;
  }();
  return list;
}

namespace {

// NaN and infinity become slots without a value, as one of them would spoil each sum it entered.
// `integer` follows the JSON type: 125 sets it, 125.0 does not.
Slot slotOf(QString key, const bj::value& v) {
  Slot s{std::move(key), json::asNumber(v), v.is_int64() || v.is_uint64()};
  if (s.value && !std::isfinite(*s.value)) s.value.reset();
  return s;
}

}  // namespace

SlotValues slotValues(const bj::value& entry) {
  SlotValues out;
  if (const auto* list = entry.if_array()) {
    out.reserve(list->size());
    for (std::size_t i = 0; i < list->size(); ++i) out.push_back(slotOf(QString::number(i), (*list)[i]));
  } else if (const auto* map = entry.if_object()) {
    out.reserve(map->size());
    for (const auto& [key, v] : *map) out.push_back(slotOf(json::toQ(key), v));
  }
  return out;
}

// Works on the text because 0.57 * 100 is 56.99999999999999 in binary and would be cut to 0.56. In
// "12.349" the dot is at index 2, so the first five characters stay: 12.34.
double cutHundredths(double value) {
  if (!std::isfinite(value)) return value;
  const std::string text = doubleText(value);
  // Cutting characters would drop the exponent and turn 1.25e-7 into 1.25. In this form a
  // magnitude below 1 gives 0 and a larger one is returned as it is.
  if (text.find('e') != std::string::npos) return std::fabs(value) < 1 ? 0.0 : value;
  const auto dot = text.find('.');
  if (dot == std::string::npos) return value;
  // from_chars reads the C form whatever the process locale says the decimal point is.
  const std::string cut = text.substr(0, std::min(text.size(), dot + 3));
  // A failed parse leaves `out` untouched, so it starts as the uncut value.
  double out = value;
  std::from_chars(cut.data(), cut.data() + cut.size(), out);
  return out;
}

// A slot that has begun is not after now: at 14:30 hour 14 is not, hour 15 is. A key that cannot
// be read counts as not after, so its value stays visible.
bool slotAfter(int period, const QString& key, const QDate& day, const QDateTime& now) {
  if (!now.isValid()) return false;
  const QDate today = now.date();
  if (period == kDay) {
    // Only today needs a look at the hour; a later day is after now as a whole, an earlier or
    // invalid one not at all.
    if (!day.isValid() || day != today) return day.isValid() && day > today;
    bool ok = false;
    const int hour = key.toInt(&ok);
    return ok && hour > now.time().hour();
  }
  if (period == kMonth) {
    const QDate d = QDate::fromString(key, QStringLiteral("yyyyMMdd"));
    return d.isValid() && d > today;
  }
  // Months are compared by their first days: on 20 May 2024 "202405" is not after now, "202406"
  // is.
  const QDate month = QDate::fromString(key + QStringLiteral("01"), QStringLiteral("yyyyMMdd"));
  return month.isValid() && month > QDate(today.year(), today.month(), 1);
}

// For a first day of 2024-04-01 the slot left out is "202504". With a first day after the 15th all
// slots stay, and pointsOf names each after the month before.
bool yearSlotShown(const QString& key, const QDate& fiscalYearStart) {
  if (!fiscalYearStart.isValid() || fiscalYearStart.day() > 15) return true;
  return key != QStringLiteral("%1%2").arg(fiscalYearStart.year() + 1).arg(fiscalYearStart.month(), 2, 10, QChar(u'0'));
}

namespace {

// The order of the values matters: buildEnergySeries sorts the group columns by it, which puts
// water consumption before recycled water.
enum class Column { Meter, Category, Generator, WaterConsumption, RecycledWater };

bool negated(Column c) { return c == Column::Generator || c == Column::RecycledWater; }

// Adds `v` into `total` slot by slot (matched by key).
void addInto(std::optional<SlotValues>& total, const SlotValues& v, int period, Column column) {
  // The first entry is copied as it is and fixes the slots of the total; later entries add only to
  // keys found there.
  if (!total) {
    total = v;
    return;
  }
  QHash<QString, const Slot*> byKey;
  for (const Slot& s : v) byKey.insert(s.key, &s);
  for (Slot& s : *total) {
    const Slot* other = byKey.value(s.key, nullptr);
    // Skipping here keeps a slot valueless while no entry has a value for it, instead of making it
    // 0.
    if (!other || !other->value) continue;
    const double a = s.value.value_or(0);
    const double b = *other->value;
    double sum;
    // Hourly values are cut before they are added, the others are rounded after: 1.239 and 2.349
    // give 1.23 + 2.34 = 3.57 by hour, but 3.59 by day or month.
    if (period == kDay) {
      // Hundredths of the decimal values, added as whole numbers.
      sum = static_cast<double>(std::llround(cutHundredths(a) * 100) + std::llround(cutHundredths(b) * 100)) / 100;
      if (negated(column)) sum = roundTo(sum, 2);
    } else {
      sum = roundTo(a + b, 2);
    }
    s.value = sum;
    s.integer = false;
  }
}

SlotValues zerosLike(const SlotValues& v) {
  SlotValues out;
  out.reserve(v.size());
  for (const Slot& s : v) out.push_back(Slot{s.key, 0.0, true});
  return out;
}

// Zero is left alone, since negating it gives -0.0, which can be printed with a minus sign.
void negate(SlotValues& v) {
  for (Slot& s : v)
    if (s.value && *s.value != 0) s.value = -*s.value;
}

// A point per slot; `keys` receives the slot key of each point for the total.
std::vector<SeriesPoint> pointsOf(const SlotValues& values, int period, Column column, const EnergySeriesInput& in,
                                  QStringList& keys) {
  std::vector<SeriesPoint> points;
  points.reserve(values.size());
  for (std::size_t i = 0; i < values.size(); ++i) {
    Slot s = values[i];
    // Only the value goes; the point stays, so the axis keeps its full length.
    if (slotAfter(period, s.key, in.day, in.now)) s.value.reset();
    if (period == kDay) {
      points.push_back(SeriesPoint{QStringLiteral("%1").arg(static_cast<int>(i), 2, 10, QChar(u'0')), s.value});
    } else if (period == kMonth) {
      std::optional<double> v = s.value;
      // A day below zero stays as a point without a value, so that every series has every day.
      if (v && *v < 0 && (column == Column::Meter || column == Column::Category)) v.reset();
      points.push_back(SeriesPoint{QString::number(s.key.right(2).toInt()), v});
    } else {
      // Skips the point and its key together. `points` and `keys` must stay equally long, because
      // the total reads them by the same index.
      if (!yearSlotShown(s.key, in.fiscalYearStart)) continue;
      // With a first day after the 15th, "202404" gives 4 - 1 = 3, index 2 and so "mon2", while
      // January falls to 0 and wraps to index 11.
      int month = s.key.right(2).toInt();
      if (in.fiscalYearStart.isValid() && in.fiscalYearStart.day() > 15) month -= 1;
      const int index = month <= 0 ? 11 : month - 1;
      std::optional<double> v = s.value;
      if (v) v = roundTo(*v, 2);
      points.push_back(SeriesPoint{in.word(QStringLiteral("mon%1").arg(index)), v});
    }
    keys << s.key;
  }
  return points;
}

// "name", or the first of "name-2", "name-3", ... not yet taken.
QString uniqueName(const QString& name, QSet<QString>& taken) {
  QString candidate = name;
  for (int n = 2; taken.contains(candidate); ++n) candidate = name + QStringLiteral("-%1").arg(n);
  taken.insert(candidate);
  return candidate;
}

}  // namespace

EnergySeries buildEnergySeries(const EnergySeriesInput& input) {
  EnergySeries out;
  // Without a reply the result is empty and lacks even the total series.
  if (!input.reply) return out;
  EnergySeriesInput in = input;
  if (!in.word) in.word = [](const QString& key) { return key; };
  const bool categoryMode = in.showCategories && in.groups && (in.kind == kEnergy || in.kind == kWater);
  std::vector<QStringList> seriesKeys;
  QSet<QString> taken;

  // Fills `out.series` and `seriesKeys` in step; the summing below relies on equal indices in
  // both.
  auto addSeries = [&](const SlotValues& values, Column column, const QString& name) {
    QStringList keys;
    SeriesData s;
    s.points = pointsOf(values, in.period, column, in, keys);
    s.name = name;
    out.series.push_back(std::move(s));
    seriesKeys.push_back(std::move(keys));
  };

  if (!categoryMode) {
    for (const auto& [id, v] : *in.reply) {
      const QString pointId = json::toQ(id);
      const auto name = in.pointName ? in.pointName(pointId) : std::nullopt;
      // A meter without a name is left out of the bars and therefore out of the total.
      if (!name) continue;
      const QString seriesName = uniqueName(*name, taken);
      out.meters.emplace_back(pointId, seriesName);
      addSeries(slotValues(v), Column::Meter, seriesName);
    }
  } else {
    struct Pending {
      QString key;
      QString name;
      Column column;
      std::optional<SlotValues> values;
    };
    std::vector<Pending> columns;  // in the order first set
    // The reference holds only until the next call, which may grow the vector, so it has to be
    // used at once.
    auto columnFor = [&](const QString& key, const QString& name, Column column) -> Pending& {
      for (auto& c : columns)
        if (c.key == key) return c;
      columns.push_back(Pending{key, name, column, std::nullopt});
      return columns.back();
    };
    auto feedGroup = [&](const QString& key, const QString& name, Column column, const QStringList& ids,
                         const QString& pointId, const SlotValues& v) {
      // A category or group without points still gets a column, all zeros. Each reply entry sets
      // it anew, so its slots are those of the last entry.
      if (ids.isEmpty()) {
        columnFor(key, name, column).values = zerosLike(v);
      } else if (ids.contains(pointId)) {
        addInto(columnFor(key, name, column).values, v, in.period, column);
      }
    };
    const EnergyGroups& g = *in.groups;
    for (const auto& [id, raw] : *in.reply) {
      const QString pointId = json::toQ(id);
      const SlotValues v = slotValues(raw);
      if (in.kind == kEnergy) {
        // A point listed in two categories is added to both and so counts twice in the accumulated
        // total.
        for (const EnergyCategory& c : g.categories) feedGroup(c.key, c.name, Column::Category, c.points, pointId, v);
      }
    }
    // Groups come after the categories whatever order their values were set in.
    std::vector<Pending> categoryColumns = std::move(columns);
    // A moved-from vector has no guaranteed content; clearing it gives the group pass a known
    // empty start.
    columns.clear();
    for (const auto& [id, raw] : *in.reply) {
      const QString pointId = json::toQ(id);
      const SlotValues v = slotValues(raw);
      if (in.kind == kEnergy) {
        if (g.generator) feedGroup(kGeneratorKey, in.word("energy_gen"), Column::Generator, *g.generator, pointId, v);
      } else {
        if (g.waterConsumption)
          feedGroup(kWaterConsumptionKey, in.word("water_consumption"), Column::WaterConsumption, *g.waterConsumption,
                    pointId, v);
        if (g.recycledWater)
          feedGroup(kRecycledWaterKey, in.word("water_recycle"), Column::RecycledWater, *g.recycledWater, pointId, v);
      }
    }
    // Water consumption before recycled water, whichever was set first.
    std::stable_sort(columns.begin(), columns.end(), [](const Pending& a, const Pending& b) {
      return static_cast<int>(a.column) < static_cast<int>(b.column);
    });
    for (auto& c : columns) categoryColumns.push_back(std::move(c));
    for (Pending& c : categoryColumns) {
      if (!c.values) continue;
      // The sign is turned once, after all points are added, so a generator hour of 5 becomes -5
      // and lowers the accumulated total.
      if (negated(c.column)) negate(*c.values);
      // `totals` keeps the full sums: pointsOf removes later slots and negative days only in its
      // own copies.
      CategoryTotal total{c.key, uniqueName(c.name, taken), std::move(*c.values)};
      addSeries(total.values, c.column, total.name);
      out.totals.push_back(std::move(total));
    }
  }

  // Accumulated total, summed by slot.
  QStringList order;
  QHash<QString, double> sums;
  for (std::size_t i = 0; i < out.series.size(); ++i) {
    const auto& points = out.series[i].points;
    for (std::size_t j = 0; j < points.size(); ++j) {
      const QString& key = seriesKeys[i][static_cast<qsizetype>(j)];
      if (!sums.contains(key)) {
        order << key;
        sums.insert(key, 0.0);
      }
      if (points[j].value) sums[key] += *points[j].value;
    }
  }
  SeriesData total;
  total.rightAxis = true;
  // A running total, named so in every view (the CSV's "Accumulated total").
  total.name = in.word(QStringLiteral("accumulated_total"));
  double running = 0;
  for (qsizetype j = 0; j < order.size(); ++j) {
    // Rounding at each step keeps binary noise from building up. Slot sums of 1.2, nothing and 0.5
    // run as 1.2, 1.2, 1.7.
    running = roundTo(running + sums.value(order[j]), 2);
    QString label;
    if (in.period == kDay) label = QStringLiteral("%1").arg(j, 2, 10, QChar(u'0'));
    if (in.period == kMonth) label = QString::number(j + 1);
    // The total ends where the period reaches now.
    const bool after = slotAfter(in.period, order[j], in.day, in.now);
    total.points.push_back(SeriesPoint{label, after ? std::nullopt : std::optional<double>(running)});
  }

  const auto& palette = colorsList();
  // The eleventh bar series starts again at the first colour.
  for (std::size_t i = 0; i < out.series.size(); ++i) out.series[i].color = palette[i % 10];
  total.color = palette.back();
  // Added only after the colour loop, so that the total does not take a bar colour.
  out.series.push_back(std::move(total));
  return out;
}

}  // namespace zelmo::energy
