#pragma once
// The status notifier of one group of points and the registry of their state holders.
#include <boost/json.hpp>
#include <memory>
#include <vector>

#include "ZelmoLib/observable.h"
#include "ZelmoLib/status/point_status.h"
#include "ZelmoLib/status/status_registry.h"
#include "app_export.h"

namespace zelmo {

// What the capability sets depend on, read from the owning connection when the groups are
// built.
struct GroupAccess {
  bool admin = false;  // account class "Admin"
  bool allowSpOp = true;
  bool allowModeOp = true;
  bool rcProh = false;  // feature words
  bool spRange = false;
  bool setback = false;
  bool operator==(const GroupAccess&) const = default;
};

class ZELMO_MODEL_EXPORT GroupStatus : public StatusNotifier {
  Q_OBJECT
 public:
  // Computes the flags, capability sets and state from the members held by `points` and,
  // with `listen`, follows the publications of those members and of the two targets.
  // Nothing is published here.
  GroupStatus(QString id, boost::json::object entry, const PointRegistry& points, const GroupAccess& access,
              bool listen = true);
  ~GroupStatus() override;

  // The group's entry with its flags ("ctrl", "mon", "temp_mon", "value_mon") and
  // capability sets ("general", "ac", "hrv", "advanced") added.
  const boost::json::object& entry() const { return m_entry; }
  // A copy of the entry with every key of the state put over it.
  boost::json::object attr() const;

  // Ends every listening; the state stays as it is from then on.
  void closeSubscriptions();
  // The points followed (targets and members, each once).
  std::size_t subscriptionCount() const;

 private:
  friend class PointRecord;

  void _initState(const PointRegistry& points, const GroupAccess& access);
  void _setCapabilities(const PointRegistry& points, const GroupAccess& access);
  void _pointStatusUpdate();
  // Each writes what differs into `next` (a copy of the state made on first need) and
  // reports whether it wrote anything.
  bool _updateGroupStat(std::optional<boost::json::object>& next) const;
  bool _updateTempTarg(std::optional<boost::json::object>& next) const;
  bool _updateValueTarg(std::optional<boost::json::object>& next) const;
  void _swapState(std::optional<boost::json::object>& next);

  // Deliveries from the points.
  void _memberSummaryChanged(std::uint8_t previous, std::uint8_t next);
  void _memberPublished();
  void _tempTargetPublished();
  void _valueTargetPublished();

  void count(std::uint8_t summary, int delta);

  boost::json::object m_entry;
  bool m_hasMembers = false;  // the entry has an "mp" list
  bool m_mon = false;
  std::vector<std::shared_ptr<PointRecord>> m_members;  // held members, each once
  std::shared_ptr<PointRecord> m_tempTarget;
  std::shared_ptr<PointRecord> m_valueTarget;
  bool m_listening = false;
  // Held members whose entry shows each condition; the state is "any" of them.
  int m_commDown = 0;
  int m_error = 0;
  int m_alert = 0;
  int m_statOn = 0;
  int m_filterOn = 0;
};

// Group identifier -> the group's notifier; the default notifier "non" listens to nothing
// and its state stays {"comm_stat": true, "error": false, "alert": false}.
class ZELMO_MODEL_EXPORT GroupStatusProvider : public StatusProvider<GroupStatus> {
 public:
  GroupStatusProvider();
  // Registers the notifier under its identifier, replacing the earlier one; null is ignored.
  void add(std::shared_ptr<GroupStatus> status);
  void add(std::string id, std::shared_ptr<GroupStatus> status);
  // Forgets every registered notifier; the default stays.
  void discard();
};

using GroupRegistry = StatusRegistry<GroupStatus>;

}  // namespace zelmo
