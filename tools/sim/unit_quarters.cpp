#include "sim/unit_quarters.h"

#include <cmath>
#include <functional>
#include <string>

#include "sim/energy.h"
#include "sim/runs.h"

namespace zelmo::sim::unit_quarters {

namespace {

qint64 figure(double kwh) { return std::llround(kwh * kPerKwh); }

// The parts of a quarter hour's use: cool, heat, standby, fan, heater.
std::array<double, 5> split(char duty, int hour) {
  if (duty == 'S') return {0.0, 0.0, 1.0, 0.0, 0.0};
  if (duty == 'C') return {0.75, 0.0, 0.0, 0.25, 0.0};
  if (duty == 'F') return {0.0, 0.0, 0.0, 1.0, 0.0};
  // Heating; the electric heater helps in the first morning hours.
  return hour < 10 ? std::array<double, 5>{0.0, 0.7, 0.0, 0.2, 0.1} : std::array<double, 5>{0.0, 0.8, 0.0, 0.2, 0.0};
}

// A kWh value, the same for the same point and time.
double value(std::string_view id, const QDateTime& t, int state, double scale) {
  const std::size_t h = std::hash<std::string>{}(
      std::string(id) + t.toString(QStringLiteral("yyyyMMddHHmm")).toStdString() + char('0' + state));
  return std::round(scale * static_cast<double>(h % 1000)) / 10000.0;
}

}  // namespace

int passed(QDate day, const QDateTime& now, int limit) {
  const QDateTime midnight(day, QTime(0, 0));
  return std::min(limit, int(std::max<qint64>(0, midnight.secsTo(now) / 900)));
}

char dutyAt(energy::Energy& energy, std::string_view id, const QDateTime& start) {
  // Cools ('C'), heats ('H'), only moves air ('F': also a unit set to cool or heat whose room
  // needs neither, and a chiller whose water no unit asks for), or stands by ('S': switched
  // off, or running in no mode of these).
  const QString state = energy.record().dutyAt(std::string(id), start.addSecs(450));
  if (state == QLatin1String("C") || state == QLatin1String("H") || state == QLatin1String("F"))
    return state[0].toLatin1();
  return 'S';
}

std::vector<Quarter> metered(energy::Energy& energy, std::string_view id, QDate day, int count) {
  std::vector<Quarter> out;
  const QDateTime midnight(day, QTime(0, 0));
  for (int q = 0; q < count; ++q) {
    const QDateTime from = midnight.addSecs(q * 900);
    const auto use = energy.pointUse(id, from, from.addSecs(900));
    if (!use) return {};
    Quarter quarter{q, dutyAt(energy, id, from), {}};
    const std::array<double, 5> parts = split(quarter.duty, q / 4);
    for (std::size_t k = 0; k < parts.size(); ++k)
      quarter.parts[k] = figure(use->active * parts[k] + (k == 2 ? use->standby : 0.0));
    out.push_back(quarter);
  }
  return out;
}

Quarter madeUp(std::string_view id, char duty, const QDateTime& at) {
  const int hour = at.time().hour();
  const bool working = hour >= 8 && hour < 19 && at.date().dayOfWeek() <= 5;
  const double use =
      duty != 'S' ? (working ? 0.1 : 0.05) + value(id, at, 0, working ? 1.0 : 0.5) : value(id, at, 2, 0.1);
  Quarter quarter{(hour * 60 + at.time().minute()) / 15, duty, {}};
  const std::array<double, 5> parts = split(duty, hour);
  for (std::size_t k = 0; k < parts.size(); ++k) quarter.parts[k] = figure(use * parts[k]);
  return quarter;
}

}  // namespace zelmo::sim::unit_quarters
