// Indoor air quality: sensors ("co2", "pm25", "temp", "humi"), a dehumidifier and an air
// conditioner of the demo site whose values drift across their rooms' thresholds, and the
// day's five-minute samples of these devices for the day charts.
//
// The devices are the points whose identifiers start with "iaq_"; each drifts on a slow
// wave of the site's clock between the "low" and "high" of its "drift" member ({"low",
// "high", "period"} in half hours), so that the live value and the day chart agree. A PM2.5
// sensor with an "air" member ({"cleaners": [point ids]}) reads its room's fine dust
// instead: what comes in from outdoors (each day its own level, higher in the morning and
// evening traffic), what people and the kitchen add in working and cooking hours, taken out
// while an air purifier or ventilation of its "cleaners" runs (by the site's run record,
// runs.h), with a little noise; the room follows at its own pace. The value at a time is
// worked out from the hours before it, so a time that has passed keeps its value. The
// rooms are in the document "iaq_monitoring_settings.json".
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "sim/area.h"
#include "sim/replies.h"
#include "sim/runs.h"

namespace zelmo::sim::area_iaq {

namespace bj = boost::json;

namespace {

bool isDevice(std::string_view id) { return id.substr(0, 4) == "iaq_"; }

// Half hours of the site's clock.
double halfHours(const QDateTime& t) { return static_cast<double>(t.toSecsSinceEpoch()) / 1800.0; }

// The value of a drifting device at `n` half hours, rounded to its decimals.
std::optional<double> driftAt(const bj::object& point, double n) {
  const auto* drift = json::getObject(point, "drift");
  if (!drift) return std::nullopt;
  const double low = json::getNumber(*drift, "low").value_or(0.0);
  const double high = json::getNumber(*drift, "high").value_or(low);
  const double period = std::max(2.0, json::getNumber(*drift, "period").value_or(24.0));
  const double v = low + (high - low) * (0.5 + 0.5 * std::sin(2.0 * M_PI * n / period));
  const double scale = std::pow(10.0, double(json::getInt(point, "ndp").value_or(1)));
  return std::round(v * scale) / scale;
}

// 0 to 1, the same for the same point, key and number.
double unitHash(std::string_view id, char key, qint64 n) {
  const std::size_t h = std::hash<std::string_view>{}(id) ^ std::hash<qint64>{}((n * 131 + key) * 2654435761LL);
  return static_cast<double>(h % 10007) / 10006.0;
}

double bump(double hour, double centre, double width) {
  const double x = (hour - centre) / width;
  return std::exp(-x * x);
}

// Fine dust outdoors at `t`: the day's own level (drifting from one day's to the next's),
// higher in the morning and evening traffic.
double outdoorDust(std::string_view id, const QDateTime& t) {
  const double hour = t.time().hour() + t.time().minute() / 60.0 + t.time().second() / 3600.0;
  const qint64 day = t.date().toJulianDay();
  const double level = 8.0 + 24.0 * ((1.0 - hour / 24.0) * unitHash(id, 'd', day) + hour / 24.0 * unitHash(id, 'd', day + 1));
  return level * (0.75 + 0.35 * bump(hour, 8.0, 1.5) + 0.4 * bump(hour, 19.0, 2.0));
}

// Where the room's fine dust settles at `t` while its cleaners take out `cleaning` (0 for
// none; an air purifier takes out about as much as comes in).
double settledDust(std::string_view id, const QDateTime& t, double cleaning) {
  const double hour = t.time().hour() + t.time().minute() / 60.0;
  const bool weekday = t.date().dayOfWeek() <= 5;
  double indoor = 0.6 * outdoorDust(id, t);
  if (weekday) {
    // People at work, the lunch and evening cooking.
    if (hour >= 8.0 && hour < 19.0) indoor += 8.0;
    indoor += 25.0 * bump(hour, 12.25, 0.8) + 10.0 * bump(hour, 18.5, 0.7);
  }
  return indoor / (1.0 + cleaning);
}

// The room's fine dust at `t`, worked out in five-minute steps over the three hours before.
std::optional<double> dustAt(const bj::object& points, const bj::object& point, std::string_view id,
                             runs::Record& record, const QDateTime& t) {
  const auto* air = json::getObject(point, "air");
  if (!air) return std::nullopt;
  // Each cleaner by what it takes out while it runs: a purifier much, ventilation some.
  std::vector<std::pair<std::string, double>> cleaners;
  if (const auto* list = json::getArray(*air, "cleaners"))
    for (const auto& c : *list)
      if (const auto s = json::asStringView(c)) {
        const auto* p = json::getObject(points, *s);
        const QString type = p ? json::stringOr(*p, "type") : QString();
        cleaners.emplace_back(std::string(*s), type == QLatin1String("Apu") ? 0.9 : 0.3);
      }
  const auto cleaning = [&](const QDateTime& at) {
    double n = 0;
    for (const auto& [c, w] : cleaners) n += record.stateAt(c, at) != QLatin1String("off") ? w : 0.0;
    return n;
  };
  constexpr qint64 kStep = 300;
  QDateTime at = QDateTime::fromSecsSinceEpoch((t.toSecsSinceEpoch() - 3 * 3600) / kStep * kStep);
  double dust = settledDust(id, at, cleaning(at));
  while (at < t) {
    const QDateTime next = std::min(t, at.addSecs(kStep));
    const double n = cleaning(at);
    // Half an hour to settle with nothing to clean the air, less while it is cleaned.
    const double pace = 1800.0 / (1.0 + 1.5 * n);
    dust += (settledDust(id, at, n) - dust) * (1.0 - std::exp(-static_cast<double>(at.secsTo(next)) / pace));
    at = next;
  }
  const qint64 slot = t.toSecsSinceEpoch() / kStep;
  dust += 1.6 * (unitHash(id, 'n', slot) - 0.5);
  const double scale = std::pow(10.0, double(json::getInt(point, "ndp").value_or(1)));
  return std::round(std::max(0.0, dust) * scale) / scale;
}

// The value of a device at `t`.
std::optional<double> valueAt(const bj::object& points, const bj::object& point, std::string_view id,
                              runs::Record& record, const QDateTime& t) {
  if (point.contains("air")) return dustAt(points, point, id, record, t);
  return driftAt(point, halfHours(t));
}

const char* attributeOf(const bj::object& point) {
  return json::stringOr(point, "type") == QLatin1String("Ac") ? "temp" : "av";
}

}  // namespace

QStringList families() { return {}; }

bool handle(SiteModel& site, const Request& request, Output& out) {
  // The day chart of air-quality devices: their own samples, five minutes apart.
  if (request.word != QLatin1String("data") || request.sub != QLatin1String("get_trend")) return false;
  const auto* a = request.arg ? request.arg->if_object() : nullptr;
  const auto* list = a ? json::getArray(*a, "points") : nullptr;
  if (!list || list->empty()) return false;
  for (const auto& pair : *list) {
    const auto* p = pair.if_array();
    const auto id = p && !p->empty() ? json::asStringView((*p)[0]) : std::nullopt;
    if (!id || !isDevice(*id)) return false;
  }
  const auto num = [&](const char* k) { return static_cast<int>(json::getInt(*a, k).value_or(-1)); };
  const QDateTime from(QDate(num("fy"), num("fm"), num("fd")), QTime(num("fh"), num("fmin")));
  QDateTime to(QDate(num("ty"), num("tm"), num("td")), QTime(num("th"), num("tmin")));
  if (!from.isValid() || !to.isValid()) {
    out.replies.push_back(funcNg(request.word, request.sub));
    return true;
  }
  to = std::min(to, from.addDays(2));
  // No samples after the simulator's clock.
  const QDateTime now = site.now();
  runs::Record record(site);
  bj::object data;
  for (const auto& pair : *list) {
    const auto& p = pair.as_array();
    const std::string id(json::asStringView(p[0]).value_or(""));
    const std::string attr(p.size() > 1 ? json::asStringView(p[1]).value_or("") : "");
    const auto* point = json::getObject(site.section("points"), id);
    if (!point) continue;
    bj::array samples;
    for (QDateTime t = from; t < to; t = t.addSecs(300)) {
      // The slot the clock is in shows the live value.
      const auto v = t > now ? std::nullopt : valueAt(site.section("points"), *point, id, record, t.addSecs(300) > now ? now : t);
      samples.push_back(bj::array{json::fromQ(t.toString(QStringLiteral("yyyyMMddHHmm"))),
                                  v ? bj::value(*v) : bj::value(nullptr)});
    }
    auto& entry = data[id];
    if (!entry.is_object()) entry = bj::object{};
    entry.as_object()[attr] = std::move(samples);
  }
  out.replies.push_back(func(request.word, request.sub, bj::object{{"data", std::move(data)}}));
  return true;
}

void tick(SiteModel& site, std::vector<bj::array>& pushes) {
  const QDateTime now = site.now();
  std::optional<runs::Record> record;
  bj::object cos;
  for (auto& [id, v] : site.section("points")) {
    auto* point = v.if_object();
    if (!point || !isDevice(id)) continue;
    if (!record && point->contains("air")) record.emplace(site);
    const auto value = record ? valueAt(site.section("points"), *point, id, *record, now) : driftAt(*point, halfHours(now));
    if (!value) continue;
    const char* attr = attributeOf(*point);
    if (json::getNumber(*point, attr) == value) continue;
    (*point)[attr] = *value;
    cos[id] = bj::object{{attr, *value}};
  }
  if (!cos.empty()) pushes.push_back(bj::array{"cos", std::move(cos)});
}

}  // namespace zelmo::sim::area_iaq
