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
// worked out from the hours before it, so a time that has passed keeps its value. A CO2
// sensor with an "air" member ({"vents": [point ids]}) reads its room's carbon dioxide the
// same way: outdoor air while the room is empty, rising with people in weekday office hours,
// and falling back towards outdoor air after them, faster while the ventilation runs. The
// rooms are in the document "iaq_monitoring_settings.json".
#include "sim/areas/iaq.h"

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
  // Unsigned arithmetic: the mix wraps, where a signed product would overflow for late times.
  const quint64 mixed =
      (static_cast<quint64>(n) * 131u + static_cast<quint64>(static_cast<unsigned char>(key))) * 2654435761ULL;
  const std::size_t h = std::hash<std::string_view>{}(id) ^ std::hash<quint64>{}(mixed);
  return static_cast<double>(h % 10007) / 10006.0;
}

double bump(double hour, double centre, double width) {
  const double x = (hour - centre) / width;
  return std::exp(-x * x);
}

// A moment of the site's local clock: its day and the hour of that day (0 to 24).
struct Moment {
  QDate day;
  double hour = 0;
};

// The local moment `secs` seconds after the epoch, for a clock `offset` seconds off UTC.
Moment momentOf(qint64 secs, qint64 offset) {
  const qint64 local = secs + offset;
  const qint64 days = local >= 0 ? local / 86400 : (local - 86399) / 86400;
  return Moment{QDate::fromJulianDay(days + 2440588), static_cast<double>(local - days * 86400) / 3600.0};
}

// Fine dust outdoors: the day's own level (drifting from one day's to the next's), higher in
// the morning and evening traffic.
double outdoorDust(std::string_view id, const Moment& m) {
  const qint64 day = m.day.toJulianDay();
  const double level =
      8.0 + 24.0 * ((1.0 - m.hour / 24.0) * unitHash(id, 'd', day) + m.hour / 24.0 * unitHash(id, 'd', day + 1));
  return level * (0.75 + 0.35 * bump(m.hour, 8.0, 1.5) + 0.4 * bump(m.hour, 19.0, 2.0));
}

// Where the room's fine dust settles while its cleaners take out `cleaning` (0 for none; an
// air purifier takes out about as much as comes in).
double settledDust(std::string_view id, const Moment& m, double cleaning) {
  double indoor = 0.6 * outdoorDust(id, m);
  if (m.day.dayOfWeek() <= 5) {
    // People at work, the lunch and evening cooking.
    if (m.hour >= 8.0 && m.hour < 19.0) indoor += 8.0;
    indoor += 25.0 * bump(m.hour, 12.25, 0.8) + 10.0 * bump(m.hour, 18.5, 0.7);
  }
  return indoor / (1.0 + cleaning);
}

// The room's fine dust at `t`, worked out in five-minute steps over the three hours before.
std::optional<double> dustAt(const bj::object& points, const bj::object& point, std::string_view id,
                             runs::Record& record, const QDateTime& t) {
  const auto* air = json::getObject(point, "air");
  if (!air) return std::nullopt;
  constexpr qint64 kStep = 300, kSpan = 3 * 3600;
  const qint64 end = t.toSecsSinceEpoch();
  const qint64 offset = t.offsetFromUtc();
  qint64 at = (end - kSpan) / kStep * kStep;
  // Each cleaner by what it takes out while it runs (a purifier much, ventilation some), with
  // the times it ran in seconds since the epoch.
  struct Cleaner {
    double weight;
    std::vector<std::pair<qint64, qint64>> ran;
  };
  std::vector<Cleaner> cleaners;
  if (const auto* list = json::getArray(*air, "cleaners"))
    for (const auto& c : *list) {
      const auto cid = json::asStringView(c);
      if (!cid) continue;
      const auto* p = json::getObject(points, *cid);
      Cleaner cleaner{p && json::stringOr(*p, "type") == QLatin1String("Apu") ? 0.9 : 0.3, {}};
      const QDate first = momentOf(at, offset).day, last = t.date();
      for (QDate d = first; d <= last; d = d.addDays(1))
        for (const runs::Span& s : record.day(std::string(*cid), d))
          if (s.state != QLatin1String("off"))
            cleaner.ran.emplace_back(s.from.toSecsSinceEpoch(), s.to.toSecsSinceEpoch());
      cleaners.push_back(std::move(cleaner));
    }
  const auto cleaning = [&](qint64 secs) {
    double n = 0;
    for (const Cleaner& c : cleaners)
      for (const auto& [from, to] : c.ran)
        if (from <= secs && secs < to) {
          n += c.weight;
          break;
        }
    return n;
  };
  double dust = settledDust(id, momentOf(at, offset), cleaning(at));
  while (at < end) {
    const qint64 next = std::min(end, at + kStep);
    const double n = cleaning(at);
    // Half an hour to settle with nothing to clean the air, less while it is cleaned.
    const double pace = 1800.0 / (1.0 + 1.5 * n);
    dust +=
        (settledDust(id, momentOf(at, offset), n) - dust) * (1.0 - std::exp(-static_cast<double>(next - at) / pace));
    at = next;
  }
  dust += 1.6 * (unitHash(id, 'n', end / kStep) - 0.5);
  const double scale = std::pow(10.0, double(json::getInt(point, "ndp").value_or(1)));
  return std::round(std::max(0.0, dust) * scale) / scale;
}

// Carbon dioxide outdoors, in ppm.
constexpr double kOutdoorCo2 = 420.0;

// The room's CO2 at `t`, worked out in five-minute steps over the eight hours before: outdoor
// air while the room is empty; people breathe it up in weekday office hours (more in the
// morning and afternoon than at lunch, each hour its own crowd); the air exchange takes the
// room back towards outdoor air, slowly by itself and faster while a ventilation unit of its
// "vents" runs.
std::optional<double> co2At(const bj::object& point, std::string_view id, runs::Record& record, const QDateTime& t) {
  const auto* air = json::getObject(point, "air");
  if (!air) return std::nullopt;
  constexpr qint64 kStep = 300, kSpan = 8 * 3600;
  const qint64 end = t.toSecsSinceEpoch();
  const qint64 offset = t.offsetFromUtc();
  qint64 at = (end - kSpan) / kStep * kStep;
  std::vector<std::pair<qint64, qint64>> ventilated;
  if (const auto* list = json::getArray(*air, "vents"))
    for (const auto& c : *list)
      if (const auto cid = json::asStringView(c))
        for (QDate d = momentOf(at, offset).day; d <= t.date(); d = d.addDays(1))
          for (const runs::Span& s : record.day(std::string(*cid), d))
            if (s.state != QLatin1String("off"))
              ventilated.emplace_back(s.from.toSecsSinceEpoch(), s.to.toSecsSinceEpoch());
  const auto vented = [&](qint64 secs) {
    return std::any_of(ventilated.begin(), ventilated.end(),
                       [secs](const auto& span) { return span.first <= secs && secs < span.second; });
  };
  // What people add at a moment, in ppm above outdoor air once the room has settled.
  const auto people = [&](const Moment& m) {
    if (m.day.dayOfWeek() > 5 || m.hour < 8.0 || m.hour >= 19.0) return 0.0;
    const qint64 hour = m.day.toJulianDay() * 24 + static_cast<qint64>(m.hour);
    return (500.0 + 450.0 * unitHash(id, 'p', hour)) * (1.0 - 0.45 * bump(m.hour, 12.5, 0.8));
  };
  double co2 = kOutdoorCo2 + people(momentOf(at, offset)) / (vented(at) ? 2.5 : 1.0);
  while (at < end) {
    const qint64 next = std::min(end, at + kStep);
    const bool fresh = vented(at);
    const double settled = kOutdoorCo2 + people(momentOf(at, offset)) / (fresh ? 2.5 : 1.0);
    // An hour and a half for the air to change by itself, half an hour while ventilated.
    const double pace = fresh ? 1800.0 : 5400.0;
    co2 += (settled - co2) * (1.0 - std::exp(-static_cast<double>(next - at) / pace));
    at = next;
  }
  co2 += 8.0 * (unitHash(id, 'n', end / kStep) - 0.5);
  return std::round(std::max(kOutdoorCo2 - 10.0, co2));
}

// The value of a device at `t`.
std::optional<double> valueAt(const bj::object& points, const bj::object& point, std::string_view id,
                              runs::Record& record, const QDateTime& t) {
  if (point.contains("air") && json::stringOr(point, "usage") == QLatin1String("co2"))
    return co2At(point, id, record, t);
  if (point.contains("air")) return dustAt(points, point, id, record, t);
  return driftAt(point, halfHours(t));
}

}  // namespace

bool hasCourse(const bj::object& point) { return point.contains("drift") || point.contains("air"); }

const char* attributeOf(const bj::object& point) {
  return json::stringOr(point, "type") == QLatin1String("Ac") ? "temp" : "av";
}

std::optional<double> courseAt(const bj::object& points, std::string_view id, runs::Record& record,
                               const QDateTime& t) {
  const auto* point = json::getObject(points, id);
  if (!point || !hasCourse(*point)) return std::nullopt;
  return valueAt(points, *point, id, record, t);
}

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
      const auto v =
          t > now ? std::nullopt : valueAt(site.section("points"), *point, id, record, t.addSecs(300) > now ? now : t);
      samples.push_back(
          bj::array{json::fromQ(t.toString(QStringLiteral("yyyyMMddHHmm"))), v ? bj::value(*v) : bj::value(nullptr)});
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
    const auto value =
        record ? valueAt(site.section("points"), *point, id, *record, now) : driftAt(*point, halfHours(now));
    if (!value) continue;
    const char* attr = attributeOf(*point);
    if (json::getNumber(*point, attr) == value) continue;
    (*point)[attr] = *value;
    cos[id] = bj::object{{attr, *value}};
  }
  if (!cos.empty()) pushes.push_back(bj::array{"cos", std::move(cos)});
}

}  // namespace zelmo::sim::area_iaq
