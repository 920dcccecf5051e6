#pragma once
// The energy a simulated site uses, from what its equipment ran (runs.h), so that the meters,
// live energy, energy management, QOR and the bills tell the story the operation times tell.
//
// A meter of "meter_model" (meters.h) with "loads" {point id: kW at full load} measures those
// points: its use in an hour is what they used in it plus the meter's own base load (its
// "profile", "peak" and "base": what it measures besides, such as plug loads or pumps). A
// point uses nothing while it is off. While on, a machine (air conditioners, chillers,
// ventilation, purifiers, dehumidifiers, cold rooms, outdoor units) draws a standby of a
// twentieth of its load for its controls, and on top of it what it does: cooling or heating
// as hard as the outdoor temperature asks, a little to move air in fan mode, a cold room
// about half its load; lights draw their load. Each quarter hour has a little noise of its
// own. A meter with "valves" [point ids] (a water meter) counts its profile's flow only while
// every one of those valves is open. Other meters follow their profile alone.
//
// Whole days that have passed are kept by the site (SiteModel::energyKept), so that an
// operation changes the present and what follows, never a day or an hour that has passed.
#include <QDate>
#include <QDateTime>
#include <array>
#include <boost/json.hpp>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "sim/runs.h"

namespace zelmo::sim {
class SiteModel;
}

namespace zelmo::sim::energy {

// What a point used: its standby while it was on, and what it did besides.
struct Use {
  double standby = 0;
  double active = 0;
  double total() const { return standby + active; }
};

// The meter whose "loads" name point `id`, and the point's load in kW; none for a point
// that no meter measures.
struct Load {
  std::string meter;
  double kw = 0;
};
std::optional<Load> loadOf(const boost::json::object& site, std::string_view id);

// Whether the figure a site keeps under `key` (SiteModel::energyKept) is of a day, or a month,
// that ended before `day`.
bool keptBefore(const std::string& key, QDate day);

// The energy of one site at its clock, read for one answer (it keeps what it worked out).
class Energy {
 public:
  explicit Energy(const SiteModel& site);

  // What point `id` used in [from, to) of one day, counted up to the site's clock; none for a
  // point that no meter measures.
  std::optional<Use> pointUse(std::string_view id, const QDateTime& from, const QDateTime& to);

  // The hours of `day` that have begun by the site's clock, each with the use of meter point
  // `id` (the last as far as it has passed). Any meter point: one without a model of its own
  // follows the default of its kind (meters::modelOrDefault); nothing for a point that is no
  // meter.
  std::vector<double> dayHours(std::string_view id, QDate day);
  std::optional<double> dayUse(std::string_view id, QDate day);
  std::optional<double> monthUse(std::string_view id, QDate month);
  // The meter's reading at the site's clock.
  double reading(std::string_view id);
  // Use in the hour before the site's clock.
  double lastHour(std::string_view id);

  // The real-time energy records of the site's "rt_en" keys that the meters cover: each
  // modelled meter, each energy category of the report settings (the sum of its meters),
  // "energy_generator" (its meters) and "total_energy" (the meters of every energy
  // category). A record holds "hour", "day", "month", "hourly" (24 values by hour of the
  // day: today's up to the current hour, yesterday's after it) and "daily" (the days of this
  // month so far).
  boost::json::object realTime();

  runs::Record& record() { return m_record; }

 private:
  using Quarters = std::array<Use, 96>;
  // What point `id` used in each quarter hour of `day`, up to the site's clock.
  const Quarters& quartersOf(std::string_view id, double kw, QDate day);
  std::vector<double> measuredHours(std::string_view id, const boost::json::object& meter, QDate day);
  // The part of [from, to) (one day) in which the meter's "valves" were all open; 1 for a
  // meter without valves.
  double openPart(const boost::json::object& meter, const QDateTime& from, const QDateTime& to);

  const SiteModel& m_site;
  QDateTime m_now;
  runs::Record m_record;
  std::map<std::pair<std::string, qint64>, Quarters> m_quarters;
  std::map<std::string, std::vector<double>> m_today;
};

}  // namespace zelmo::sim::energy
