#pragma once
// What each air-conditioning unit of a site runs now (heating, cooling, only air or nothing)
// and what last set it (a schedule, a scene, an interlock, an emergency stop, a changeover or
// an operator), read only from what the client holds: the point list with its pushes, and
// today's event history with the programs and scenes that name what a run acted on. Where the
// held data does not say what set a unit, the cause is unknown, with why.
#include <QDateTime>
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <boost/json.hpp>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "ZelmoLib/observable.h"
#include "app_export.h"

namespace zelmo {

class PointStatus;
class ZelmoController;

enum class RunState : std::uint8_t { Heating, Cooling, Fan, Idle, Unknown };

// Whether a point of the type heats, cools or moves air: the units this view lists.
ZELMO_MODEL_EXPORT bool isRunUnit(std::string_view type);
// What the unit runs now, from its entry (which pushes keep current): nothing while it is off;
// unknown while it does not communicate, has no on/off state, or runs in a mode that does not
// say (automatic without the mode it really runs in). The mode a unit reports running in
// ("actual_mode") goes before the mode it is set to: a heating unit whose room is warm enough
// only moves air.
ZELMO_MODEL_EXPORT RunState runStateOf(const boost::json::object& point);
// The set point that rules what it runs: cooling for a unit that cools or is set to, heating
// for one that heats, moves air or is set to heat; none otherwise.
ZELMO_MODEL_EXPORT std::optional<double> setPointOf(const boost::json::object& point, RunState state);
// The room temperature, or a chiller's water temperature.
ZELMO_MODEL_EXPORT std::optional<double> roomTempOf(const boost::json::object& point);

struct RunCause {
  enum class Kind : std::uint8_t {
    Unknown,
    Operator,
    Schedule,
    Scene,
    Interlock,
    EmergencyStop,
    EmergencyStopReleased,
    Changeover
  };
  // Why a cause is unknown.
  enum class Why : std::uint8_t {
    None,
    NotRead,            // the event history has not been read yet
    NoHistory,          // the controller keeps no event history
    ReadFailed,         // the read was not answered or refused
    NothingToday,       // no record of today set the unit
    TargetsUnread,      // a later run acted on points its program would name, and it was not read
    ChangedUnrecorded,  // the unit changed later without a record of who changed it
    ChangedSinceRead,   // the unit changed after the history was read
  };
  Kind kind = Kind::Unknown;
  Why why = Why::NotRead;
  QString name;  // the program, scene or operator (of an unknown cause: the run not read)
  QString time;  // "HH:mm" of the record
  bool operator==(const RunCause&) const = default;
};

// What the client holds that names the points a run acts on. A program list that was not
// read is none: its runs' targets are not known.
struct HeldPrograms {
  std::optional<boost::json::object> schedules;   // {"program": {id: {"name", "target"}}}
  std::optional<boost::json::object> interlocks;  // {"program": {id: {"name", "action"}}}
  std::optional<boost::json::object> emStops;     // {id: {"name", "target"}} (or under "program")
  // A scene's {"name", "action"}; none when the scenes are not held.
  std::function<std::optional<boost::json::object>(const QString& sceneId)> scene;
  // The member points of a group; empty for an identifier that is no group.
  std::function<QStringList(const QString& groupId)> members;
};

// The cause of each unit from one day's event history.
class ZELMO_MODEL_EXPORT CauseTable {
 public:
  // Nothing read: every cause is unknown for `why`.
  explicit CauseTable(RunCause::Why why = RunCause::Why::NotRead) : m_why(why) {}
  // The records of a day, in any order ([time "yyyyMMddHHmm", type, action, target, detail,
  // operator]; an entry of another form is skipped), and what names the runs' targets.
  static CauseTable fromHistory(const boost::json::array& day, const HeldPrograms& programs);

  RunCause causeOf(const QString& point) const;
  // The unit changed after the read: its cause is unknown until a read of the same day holds
  // a record of it that the earlier read did not.
  void markChanged(const QString& point);
  // Keeps unknown the units `before` (an earlier read of the same day) saw change, for which
  // this read found no newer record: a change made at the unit itself leaves none.
  void carryChanges(const CauseTable& before);
  bool wasRead() const { return m_read; }

 private:
  struct Entry {
    RunCause cause;
    std::size_t order = 0;  // place of the record among the day's
  };
  QHash<QString, Entry> m_causes;
  // The place of the last run whose targets are not known (0: none).
  std::size_t m_unresolvedAfter = 0;
  RunCause m_unresolved;      // that run, as an unknown cause
  std::size_t m_records = 0;  // how many records the read held
  QStringList m_changed;      // marked changed since the read
  RunCause::Why m_why;
  bool m_read = false;
};

// The units of the connection's point list, each with what it runs now, followed through the
// connection's pushes without a connection to each point: a site of a hundred thousand points
// costs one small entry a unit.
class ZELMO_MODEL_EXPORT UnitActivity : public QObject {
  Q_OBJECT
 public:
  explicit UnitActivity(ZelmoController* controller, QObject* parent = nullptr);
  ~UnitActivity() override;

  // The units in point-list order.
  const QStringList& units() const { return m_ids; }
  // The units in the state, or all of them without one, in point-list order.
  QStringList unitsIn(std::optional<RunState> state) const;
  int count(RunState state) const { return m_counts[std::size_t(state)]; }
  RunState stateOf(const QString& id) const;
  // The unit's point, whose entry pushes keep current; none for an identifier not held.
  std::shared_ptr<const PointStatus> pointOf(const QString& id) const;

  const CauseTable& causes() const { return m_causes; }
  void setCauses(CauseTable causes, QDateTime readAt);
  // When the causes were read; invalid before.
  const QDateTime& causesReadAt() const { return m_readAt; }

  // Takes the point list again (also on every new login's lists).
  void rescan();

  // Bumped whenever a unit's state or cause changed, or the list was taken again.
  Observable<int> version{0};

 Q_SIGNALS:
  // A unit was set anew (on/off, mode or set point) after the causes were read.
  void unitSet();

 private:
  struct Unit {
    RunState state;
    std::size_t settings;  // a hash of what sets it: on/off, mode, set points
  };
  void pointsPushed(const std::vector<PointStatus*>& points);

  QPointer<ZelmoController> m_controller;
  QStringList m_ids;
  QHash<QString, int> m_index;
  std::vector<Unit> m_units;
  int m_counts[5] = {};
  CauseTable m_causes;
  QDateTime m_readAt;
};

}  // namespace zelmo
