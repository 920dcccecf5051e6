#pragma once
// The status notifier of one equipment point and the registry of their state holders.
#include <boost/json.hpp>
#include <cstdint>
#include <memory>
#include <vector>

#include "ZelmoLib/observable.h"
#include "ZelmoLib/status/status_registry.h"
#include "app_export.h"

namespace zelmo {

class GroupStatus;

class ZELMO_MODEL_EXPORT PointStatus : public StatusNotifier {
  Q_OBJECT
 public:
  // `info` is the point's entry of the point list; `state` its live status. Nothing is
  // published here.
  PointStatus(QString id, boost::json::object info, boost::json::object state);
  ~PointStatus() override;

  // The point's entry, which every push keeps current for every key.
  const boost::json::object& info() const { return m_info; }

  // Applies one push's changes; publishes at most once, and not at all when the live
  // status did not change. True when it published.
  bool cos(const boost::json::object& changes);
  // Shows the non-status attributes of an operation at once: changes only the entry, never
  // the live status, and publishes nothing.
  void updateAttr(const boost::json::object& attributes);

 private:
  friend class GroupStatus;

  // What a group reads from a member's entry, kept as bits so that a group can keep its
  // derived state by counting instead of re-reading all of its members.
  enum Summary : std::uint8_t { kCommDown = 1, kError = 2, kAlert = 4, kStatOn = 8, kFilterOn = 16 };
  enum class Role : std::uint8_t { TempTarget, ValueTarget, Member };
  struct Listener {
    GroupStatus* group;
    Role role;
  };

  static std::uint8_t summaryOf(const boost::json::object& info);
  static bool isSummaryKey(boost::json::string_view key);
  std::uint8_t summary() const { return m_summary; }
  void updateSummary();
  void notifyGroups();
  void attach(GroupStatus* group, Role role);
  void detach(GroupStatus* group);

  boost::json::object m_info;
  std::vector<Listener> m_listeners;  // in the order the groups started listening
  int m_delivering = 0;
  bool m_detachedWhileDelivering = false;
  std::uint8_t m_summary = 0;
};

// Point identifier -> the point's notifier; "non" with empty maps for any other identifier.
class ZELMO_MODEL_EXPORT PointStatusProvider : public StatusProvider<PointStatus> {
 public:
  PointStatusProvider();
  // Registers the notifier under its identifier, replacing the earlier one.
  void add(std::shared_ptr<PointStatus> status);
  void add(std::string id, std::shared_ptr<PointStatus> status);
};

using PointRegistry = StatusRegistry<PointStatus>;

}  // namespace zelmo
