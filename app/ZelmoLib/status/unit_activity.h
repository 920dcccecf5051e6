#pragma once
// What each air-conditioning unit of a site does now (heats, cools, only moves air or nothing)
// and what last set it (a schedule, a scene, an interlock, an emergency stop, a changeover or
// an operator), read only from what the client holds: the point list with its pushes, and
// today's event history, whose records of a run say which units it set and to what. Where the
// records do not say what set a unit, the cause is unknown, with why: a cause is never worked
// out from what a program holds now.
#include <QDateTime>
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QStringList>
#include <boost/json.hpp>
#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "ZelmoLib/observable.h"
#include "app_export.h"

namespace zelmo {

class PointRecord;
struct PushedPoint;
class ZelmoController;

enum class RunState : std::uint8_t { Heating, Cooling, Fan, Idle, Unknown };

// Whether a point of the type heats, cools or moves air: the units this view lists.
ZELMO_MODEL_EXPORT bool isRunUnit(std::string_view type);
// What the unit does now, from its entry (which pushes keep current): nothing while it is off;
// while on, only air when its thermostat is off ("thermo"), else what it reports running in
// ("actual_mode"); the figures its energy is booked by. Its
// mode alone does not say: a unit set to cool whose room is cool enough only moves air, so a
// unit that reports no running mode is unknown, unless its mode or type leaves no other
// (fan mode, ventilation, cold rooms). Unknown too while it does not communicate or has no
// on/off state.
ZELMO_MODEL_EXPORT RunState runStateOf(const boost::json::object& point);
// The set point it shows on its tile and its sheet (`equip::shownSetpoint`): the one of the mode
// it is set to, whether it runs, only moves air or is off.
ZELMO_MODEL_EXPORT std::optional<double> setPointOf(const boost::json::object& point);
// The room temperature, or a chiller's water temperature.
ZELMO_MODEL_EXPORT std::optional<double> roomTempOf(const boost::json::object& point);
// The word key of the mode the unit is set to ("C" -> "cool", ...); empty for none.
ZELMO_MODEL_EXPORT QString modeWordOf(const boost::json::object& point);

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
    ReadFailed,         // the read failed: not answered, or refused to an account that may read it
    NotVisible,         // the account may not read the history, or the programs of the run
    NothingToday,       // no record of today set the unit
    Unrecorded,         // a later run's record does not say which units it set
    ChangedUnrecorded,  // the unit changed later without a record of who changed it
    ChangedSinceRead,   // the unit changed after the history was read
  };
  Kind kind = Kind::Unknown;
  Why why = Why::NotRead;
  // The name the record gives the run (the program's name when it ran) or the operator's; of
  // a changeover, none: its record names its mode, and `id` its program.
  QString name;
  QString id;                // the program of a run
  QString time;              // "HH:mm" of the record
  Kind ran = Kind::Unknown;  // of a run whose record does not say what it set: what ran
  bool operator==(const RunCause&) const = default;
};

// The cause of each unit from one day's event history.
class ZELMO_MODEL_EXPORT CauseTable {
 public:
  // Nothing read: every cause is unknown for `why`.
  explicit CauseTable(RunCause::Why why = RunCause::Why::NotRead) : m_why(why) {}
  // The records of a day, in any order ([time "yyyyMMddHHmm", type, action, target, detail,
  // operator]; an entry of another form is skipped). A run's record names the units it set
  // in its detail's "set" ({point: {attribute: value}}); a run without one may have set any
  // unit. An account that may not read programs (`programsVisible` false) sees the causes of
  // operations and scenes, and "not visible" for what schedules, interlocks, stops and
  // changeovers set.
  static CauseTable fromHistory(const boost::json::array& day, bool programsVisible = true);

  RunCause causeOf(const QString& point) const;
  // The unit changed after the read: its cause is unknown until a read of the same day holds
  // a record of it that the earlier read did not.
  void markChanged(const QString& point);
  // Keeps unknown the units `before` (an earlier read of the same day) saw change, for which
  // this read found no record that `before` did not hold: a change made at the unit itself
  // leaves none. Records are told apart by what they hold, not by their place, so a record
  // written into the day's past or the day's oldest ones dropped mislead no unit.
  void carryChanges(const CauseTable& before);
  bool wasRead() const { return m_read; }

 private:
  struct Entry {
    RunCause cause;
    std::size_t order = 0;   // place of the record among the day's
    std::size_t record = 0;  // the record's identity (recordKeys)
  };
  QHash<QString, Entry> m_causes;
  // The place of the last run whose record does not say what it set (0: none).
  std::size_t m_unresolvedAfter = 0;
  RunCause m_unresolved;           // that run, as an unknown cause
  QSet<std::size_t> m_recordKeys;  // the identity of each record the read held
  QSet<QString> m_changed;         // marked changed since the read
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
  std::shared_ptr<const PointRecord> pointOf(const QString& id) const;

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
  void pointsPushed(const std::vector<PushedPoint>& points);

  QPointer<ZelmoController> m_controller;
  QStringList m_ids;
  QHash<QString, int> m_index;
  std::vector<Unit> m_units;
  int m_counts[5] = {};
  CauseTable m_causes;
  QDateTime m_readAt;
};

}  // namespace zelmo
