#pragma once
// What the equipment of a simulated site did, from the same records that its event history
// shows: the operation times, the QOR rows and the state the site starts in all come from it,
// so that they tell one story and a period that has passed never changes.
//
// A point's state is "off", or what it does while on: "C" cools, "H" heats, "F" only moves
// air, "R" runs otherwise (a switch, a cold room); in the made-up days "A" is an air
// conditioner in automatic mode, which cools or heats as its room asks.
//
// The site keeps "run_record":
//   "past"     the programs, scenes, changeovers, groups and accounts as they were when the
//              simulator began to serve the site: the made-up days ran these, so that a
//              program edited later changes what follows, never what was recorded
//   "initial"  {point id: {"stat", "mode", "actual_mode", "type", set points and their
//              ranges}}: the points as the site file had them, before anything was made up
//   "live"     {point id: [[stamp "yyyyMMddHHmmss", state], ...]}: the state when the
//              simulator began to serve the site, then every change while it runs
// Before the simulator began, the days are made up (see area_history): each day's schedule
// runs and the operations, scenes, interlocks and stops of its made-up records change the
// states; a point that no program switches keeps its initial state. A site whose
// "made_up_start" is true (the demo that `zelmo-sim` serves) starts in the state its made-up
// day leaves it in; others start as their file has them.
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <boost/json.hpp>
#include <map>
#include <string_view>
#include <string>
#include <vector>

#include "sim/areas/schedule.h"

namespace zelmo::sim {
class SiteModel;
}

namespace zelmo::sim::runs {

QString stateOf(const boost::json::object& point);
// The site as its made-up past ran it: an object with the members "past" keeps ("schedule",
// "scenes", "interlock", "em_stop", "changeover", "groups", "accounts"); the site itself
// before it has a record.
const boost::json::object& past(const boost::json::object& site);
// The points a list of targets names in `site` (a group's members for a group).
QStringList pointsOf(const boost::json::object& site, const boost::json::array& targets);
// What a run records it set ("set" of its history record): each of `points` that the site
// has, with the attributes of `action` it takes; a point that takes none is left out.
boost::json::object setOn(const boost::json::object& site, const QStringList& points,
                          const boost::json::object& action);
// The equipment that runs: what has an operating state of its own. Meters, sensors, locks,
// shutters, status inputs and alerts never run.
bool operated(const boost::json::object* point);
// Whether `point` takes attribute `attr` = `v` of a program's entry: it has the attribute (a
// switch has no set point), and a set point lies within the point's own range, so that the
// office program's 24 degrees do not become a chiller's water temperature.
bool takes(const boost::json::object& point, std::string_view attr, const boost::json::value& v);

// When the simulator first serves the site: keeps the initial states and, when `applyMadeUp`,
// brings the points to the state the made-up part of the day leaves them in at the site's
// clock; then starts the live record. Nothing when the site has a record already.
void begin(SiteModel& site, bool applyMadeUp);
// When the simulator began to serve the site (its "sim_start"); invalid when it has none.
QDateTime startOf(const boost::json::object& site);
// Point `id` may have changed its state: the live record takes the change at the site's clock.
void note(SiteModel& site, std::string_view id);

struct Span {
  QDateTime from, to;
  QString state;
};

// The record of one site, read for one answer (it keeps what it worked out).
class Record {
 public:
  explicit Record(const SiteModel& site);
  // The states of point `id` over `day`, from midnight up to the next midnight or the site's
  // clock, in time order.
  std::vector<Span> day(const std::string& id, QDate day);
  // Seconds that point `id` ran between `from` and `to` of one day.
  std::int64_t secondsOn(const std::string& id, const QDateTime& from, const QDateTime& to);
  // The state of point `id` at `t` (a time of the day `t` is in).
  QString stateAt(const std::string& id, const QDateTime& t);
  // What point `id`, in `state` at `t`, does for its load: the state itself once the simulator
  // serves the site (its live record holds what the unit reported doing); before, as made up:
  // an air conditioner that is on does what its room asks minute by minute (rooms::dayCourse,
  // the thermostat of rooms::work, as the live unit); a chiller makes chilled (hot) water only
  // while an air conditioner of the site cools (heats) its room, and otherwise only runs its
  // pumps ("F"); other points as their state.
  QString dutyOf(const std::string& id, const QString& state, const QDateTime& t);
  QString dutyAt(const std::string& id, const QDateTime& t) { return dutyOf(id, stateAt(id, t), t); }
  // The state in which the rooms run point `id` at `t` (rooms.h): a chiller's duty, the state
  // of others (their thermostats weigh their rooms themselves).
  QString runningAt(const std::string& id, const QDateTime& t);
  // Point `id` as the site file had it (its type, modes and set points), before anything was
  // made up: what it does with its set points is judged by these, so that the past stays.
  const boost::json::object& initialPoint(const std::string& id);
  // The points (state and set points) as the made-up days that `day` read left them.
  const std::map<std::string, boost::json::object>& lastPoints() const { return m_last; }

 private:
  struct Change {
    QTime time;
    std::string point;
    boost::json::object attrs;
    bool stop = false;     // an emergency stop: its release brings back the state before it
    bool restore = false;  // the release
  };
  const std::vector<Change>& madeUp(QDate day);
  const std::vector<area_schedule::Run>& runsOn(QDate day);
  boost::json::object initialOf(const std::string& id) const;
  // The state the program runs of `day` leave each of their points in.
  const std::map<std::string, QString>& programStatesOn(QDate day);
  QString programStateBefore(const std::string& id, QDate day);

  const SiteModel& m_site;
  QDateTime m_now;
  QDateTime m_start;
  std::map<QDate, std::vector<Change>> m_days;
  std::map<std::pair<std::string, QDate>, std::vector<Span>> m_spans;
  std::map<std::string, boost::json::object> m_last;
  std::map<std::string, boost::json::object> m_initial;
  std::map<QDate, std::vector<area_schedule::Run>> m_runs;
  std::map<QDate, std::map<std::string, QString>> m_programStates;
  // What each air conditioner did minute by minute on a made-up day (rooms::dayCourse).
  std::map<std::pair<std::string, QDate>, QByteArray> m_courses;
};

}  // namespace zelmo::sim::runs
