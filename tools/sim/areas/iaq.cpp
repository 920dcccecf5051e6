// Indoor air quality: sensors ("co2", "pm25", "temp", "humi"), a dehumidifier and an air
// conditioner of the demo site whose values drift across their rooms' thresholds, and the
// day's five-minute samples of these devices for the day charts.
//
// The devices are the points whose identifiers start with "iaq_"; each drifts on a slow
// wave of the site's clock between the "low" and "high" of its "drift" member ({"low",
// "high", "period"} in half hours), so that the live value and the day chart agree. The
// rooms are in the document "iaq_monitoring_settings.json".
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <cmath>

#include "sim/area.h"
#include "sim/replies.h"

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
      const auto v = t > now ? std::nullopt : driftAt(*point, halfHours(t.addSecs(300) > now ? now : t));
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
  const double step = halfHours(site.now());
  bj::object cos;
  for (auto& [id, v] : site.section("points")) {
    auto* point = v.if_object();
    if (!point || !isDevice(id)) continue;
    const auto value = driftAt(*point, step);
    if (!value) continue;
    const char* attr = attributeOf(*point);
    if (json::getNumber(*point, attr) == value) continue;
    (*point)[attr] = *value;
    cos[id] = bj::object{{attr, *value}};
  }
  if (!cos.empty()) pushes.push_back(bj::array{"cos", std::move(cos)});
}

}  // namespace zelmo::sim::area_iaq
