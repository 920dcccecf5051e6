/*
 * Works out what the live energy view shows, without touching a widget. `sortRealtime` reads the
 * energy map once, sets category, meter, total and generator records apart, and builds a `View`
 * whose entries carry both display texts and plain numbers. `pieSlices` and `hourSeries` then work
 * on that `View` alone. They lean on its order: the generator, if there is one, is the last entry,
 * and colours follow the index. The program's shared state is reached through `Context::current`
 * and `controllerNow`; the rest runs on its arguments.
 */
#include "ZelmoPage/charts/rt_energy_view.h"

#include <QSet>
#include <cmath>

#include "ZelmoLib/api/model_reads.h"
#include "ZelmoLib/connection/zelmo_controller.h"
#include "ZelmoPage/global_access.h"
#include "ZelmoLib/json_util.h"
#include "ZelmoLib/words/number_text.h"
#include "ZelmoWidget/charts/chart_state.h"

namespace zelmo::rtenergy {

namespace bj = boost::json;

namespace {

// A value as a number: JSON numbers and decimal texts; anything else, and a value that is
// not finite, counts 0.
double numberOf(const bj::value* v) {
  if (!v) return 0;
  std::optional<double> n = json::asNumber(*v);
  if (!n) {
    if (const auto s = json::asString(*v)) {
      bool ok = false;
      const double d = s->trimmed().toDouble(&ok);
      if (ok) n = d;
    }
  }
  return n && std::isfinite(*n) ? *n : 0.0;
}

// Every figure of the table with two decimals, the rows as the net total below them.
QString twoDecimals(double v) { return QString::fromStdString(fixedText(v, 2)); }

// A value as the controller sent it: a text as it stands, a number with two decimals; "0"
// when there is none.
QString textOf(const bj::value* v) {
  if (!v || v->is_null()) return QStringLiteral("0");
  if (const auto s = json::asString(*v)) return *s;
  if (const auto n = json::asNumber(*v); n && std::isfinite(*n)) return twoDecimals(*n);
  return QStringLiteral("0");
}

// The first of name, name-2, name-3, ... that `taken` does not hold; taken from then on.
QString uniqueName(const QString& name, QSet<QString>& taken) {
  QString out = name;
  // With "Main-2" and "Main" already taken, a further "Main" tries "Main-2" and ends as "Main-3".
  for (int n = 2; taken.contains(out); ++n) out = name + QLatin1Char('-') + QString::number(n);
  taken.insert(out);
  return out;
}

Entry entryOf(const QString& key, const QString& name, const bj::object& record, bool generator) {
  Entry e;
  e.key = key;
  e.name = name;
  e.generator = generator;
  e.texts = {textOf(record.if_contains("hour")), textOf(record.if_contains("day")),
             textOf(record.if_contains("month"))};
  e.hour = numberOf(record.if_contains("hour"));
  e.day = numberOf(record.if_contains("day"));
  e.month = numberOf(record.if_contains("month"));
  if (const auto* hourly = json::getArray(record, "hourly")) {
    e.hourly.reserve(hourly->size());
    for (const bj::value& v : *hourly) {
      // An unusable value still takes its place in the list: the index is the hour, and dropping
      // one would shift the hours after it.
      const auto n = json::asNumber(v);
      e.hourly.push_back(n && std::isfinite(*n) ? n : std::nullopt);
    }
  }
  return e;
}

}  // namespace

Context Context::current() {
  Context ctx;
  // The controller is looked up at each call, so a `Context` that is kept follows a change of the
  // current controller.
  ctx.pointData = [](const QString& id) -> std::shared_ptr<const bj::object> {
    auto* c = rsys().current();
    return c ? c->model().pointData(id) : nullptr;
  };
  ctx.word = [](const QString& key) { return rsys().getWord(key); };
  return ctx;
}

View sortRealtime(const bj::object& rt, const bj::object& reportSettings, const Context& ctx) {
  const bj::object* categoriesDoc = json::getObject(reportSettings, "categories");
  const bj::object* categories = categoriesDoc ? json::getObject(*categoriesDoc, "energy") : nullptr;

  std::vector<Entry> categoryEntries, meterEntries;
  QSet<QString> categoryNames, meterNames;
  const bj::object* total = nullptr;
  const bj::object* generator = nullptr;
  for (const auto& kv : rt) {
    const std::string_view key(kv.key().data(), kv.key().size());
    const bj::object* record = kv.value().if_object();
    if (!record) continue;
    const QString id = json::toQ(kv.key());
    // The categories are asked first, so a key listed there counts as a category even if it is one
    // of the two special keys tested below.
    if (categories && categories->contains(kv.key())) {
      const bj::object* category = categories->at(kv.key()).if_object();
      QString name = category ? json::stringOr(*category, "name") : QString();
      // A category without a name is shown under its key.
      if (name.isEmpty()) name = id;
      categoryEntries.push_back(entryOf(id, uniqueName(name, categoryNames), *record, false));
    } else if (key == kTotalKey) {
      total = record;
    } else if (key == kGeneratorKey) {
      generator = record;
    } else {
      const auto info = ctx.pointData ? ctx.pointData(id) : nullptr;
      if (!info) continue;
      const QString name = json::stringOr(*info, "name");
      if (name.isEmpty() || json::stringOr(*info, "usage") != QLatin1String("emeter")) continue;
      meterEntries.push_back(entryOf(id, uniqueName(name, meterNames), *record, false));
    }
  }

  View view;
  view.categories = !categoryEntries.empty();
  // Meters are gathered alongside the categories because only the end of the loop tells whether
  // the map held a category; a single one is enough to leave the meters out.
  view.entries = view.categories ? std::move(categoryEntries) : std::move(meterEntries);
  view.hasGenerator = generator != nullptr;
  if (generator) {
    const QString name = ctx.word ? ctx.word(QStringLiteral("energy_gen")) : QStringLiteral("energy_gen");
    view.entries.push_back(entryOf(QString::fromLatin1(kGeneratorKey), name, *generator, true));
  }
  // Colours are given once the generator is in the list, so it takes the index after the last
  // meter or category.
  for (std::size_t i = 0; i < view.entries.size(); ++i) view.entries[i].color = ChartPalette::at(int(i), 10);

  if (total)
    view.total = {textOf(total->if_contains("hour")), textOf(total->if_contains("day")),
                  textOf(total->if_contains("month"))};
  // A total of 10.5 with 2.25 generated gives "8.25". `back()` is the generator because it was
  // appended last; numbers are used here, so a text that is no number counts 0.
  if (generator && total) {
    const Entry& g = view.entries.back();
    view.total = {twoDecimals(numberOf(total->if_contains("hour")) - g.hour),
                  twoDecimals(numberOf(total->if_contains("day")) - g.day),
                  twoDecimals(numberOf(total->if_contains("month")) - g.month)};
  }
  return view;
}

std::vector<PieSlice> pieSlices(const View& view, Period period, const QString& generatorName) {
  std::vector<PieSlice> out;
  for (const Entry& e : view.entries) {
    if (e.generator) continue;
    const double v = period == Period::Hour ? e.hour : period == Period::Day ? e.day : e.month;
    out.push_back({e.name, v, e.color});
  }
  // The generator was skipped above and is the last entry, so `out.size()` is its index: after
  // three meters it gets colour 3, as in the list.
  if (view.hasGenerator) out.push_back({generatorName, 0.0, ChartPalette::at(int(out.size()), 10)});
  if (out.empty()) out.push_back({QString(), 0.0, ChartPalette::at(0, 10)});
  return out;
}

SeriesList hourSeries(const View& view, int currentHour) {
  SeriesList out;
  const int h = std::clamp(currentHour, 0, 23);
  for (const Entry& e : view.entries) {
    SeriesData s;
    s.name = e.name;
    s.color = e.color;
    const int n = int(e.hourly.size());
    auto add = [&](int k) {
      std::optional<double> v = e.hourly[std::size_t(k)];
      if (v && e.generator) v = -*v;
      s.points.push_back({QStringLiteral("%1").arg(k, 2, 10, QLatin1Char('0')), v});
    };
    // With 24 values and hour 14 this adds 15 to 23, yesterday's hours, and the next loop 0 to 14.
    // At hour 23 it adds nothing. A shorter list yields just the hours it has.
    for (int k = h + 1; k < n; ++k) add(k);
    for (int k = 0; k <= h && k < n; ++k) add(k);
    out.push_back(std::move(s));
  }
  return out;
}

QDateTime controllerNow() { return rsys().dateTimeInfo.now(); }

}  // namespace zelmo::rtenergy
