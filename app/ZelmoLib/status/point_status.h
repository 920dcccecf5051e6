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

using PointRegistry = StatusRegistry<PointStatus>;

// Point identifier -> the point's notifier; "non" with empty maps for any other identifier.
// The notifiers of the point list are read from its registry (a map of its own was a copy of
// the registry, some 80 bytes a point); only those of identifiers a later list no longer has
// are kept here.
class ZELMO_MODEL_EXPORT PointStatusProvider : public StatusProvider<PointStatus> {
 public:
  explicit PointStatusProvider(const PointRegistry& points);
  // The notifier of the point list, else the last one of an identifier a list had, else the
  // default one.
  std::shared_ptr<PointStatus> get(std::string_view id) const;
  std::shared_ptr<PointStatus> get(const QString& id) const { return get(std::string_view(status::key(id))); }
  std::shared_ptr<PointStatus> get(const char* id) const { return get(std::string_view(id)); }
  // A new list is about to be built into `points`: its present notifiers stay what `get`
  // gives until the new list has its own of the same identifier. Empties `points`.
  void beginList(PointRegistry& points);
  // The new list registered the notifier of `id`: the one before goes.
  void registered(std::string_view id);
  // The new list is complete: the notifiers of identifiers it no longer has are kept.
  void endList();

 private:
  const PointRegistry& m_points;
  // The list before the one being built, its places emptied as the new one takes them.
  PointRegistry m_previous;
};

}  // namespace zelmo
