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
class PointStatus;

// One point of the point list: its entry, its live status and the groups that follow it.
// The model, the groups, the alerts and the pushes use it; the notifier that pages watch
// (`PointStatus`, a QObject) is made only when something first asks for the point, so that
// a site of a hundred thousand points does not hold a QObject a point.
class ZELMO_MODEL_EXPORT PointRecord {
 public:
  // `info` is the point's entry of the point list; `state` its live status.
  PointRecord(boost::json::object info, boost::json::object state);
  ~PointRecord();
  PointRecord(const PointRecord&) = delete;
  PointRecord& operator=(const PointRecord&) = delete;

  // The point's entry, which every push keeps current for every key.
  const boost::json::object& info() const { return m_info; }
  // The live status, changed in place by pushes; the notifier publishes a copy of each change.
  const boost::json::object& state() const { return m_state; }

  // Applies one push's changes; publishes at most once, and not at all when the live
  // status did not change. True when it published.
  bool cos(const boost::json::object& changes);
  // Shows the non-status attributes of an operation at once: changes only the entry, never
  // the live status, and publishes nothing.
  void updateAttr(const boost::json::object& attributes);

  // The point's notifier, made on the first call (under identifier `id`) and kept as long as
  // the record.
  const std::shared_ptr<PointStatus>& notifier(std::string_view id);
  bool hasNotifier() const { return m_notifier != nullptr; }

 private:
  friend class GroupStatus;
  friend class PointStatus;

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
  boost::json::object m_state;
  std::vector<Listener> m_listeners;  // in the order the groups started listening
  std::shared_ptr<PointStatus> m_notifier;
  int m_delivering = 0;
  bool m_detachedWhileDelivering = false;
  std::uint8_t m_summary = 0;
};

// The notifier of one point, which pages watch: its state is the record's, published with
// each change of it. A notifier whose record is gone (a later list no longer holds it, or
// gave the identifier a new record) keeps the last state and entry and changes no more.
class ZELMO_MODEL_EXPORT PointStatus : public StatusNotifier {
  Q_OBJECT
 public:
  // The notifier of `record`; without one, the default notifier with empty maps.
  PointStatus(QString id, PointRecord* record);
  ~PointStatus() override;

  const boost::json::object& info() const { return m_record ? m_record->info() : m_keptInfo; }
  // The record's `cos` and `updateAttr`; nothing without a record.
  bool cos(const boost::json::object& changes) { return m_record && m_record->cos(changes); }
  void updateAttr(const boost::json::object& attributes) {
    if (m_record) m_record->updateAttr(attributes);
  }

 private:
  friend class PointRecord;
  void recordGone();

  PointRecord* m_record;
  boost::json::object m_keptInfo;
};

// A point a push changed: its identifier (the registry's key) and its record.
struct PushedPoint {
  std::string_view id;
  PointRecord* point;
};

using PointRegistry = StatusRegistry<PointRecord>;

// Point identifier -> the point's notifier; "non" with empty maps for any other identifier.
// The notifiers of the point list are those of its records, made when first asked for; only
// those of identifiers a later list no longer has are kept here.
class ZELMO_MODEL_EXPORT PointStatusProvider : public StatusProvider<PointStatus> {
 public:
  explicit PointStatusProvider(const PointRegistry& points);
  // The notifier of the point list, else the one of the list before while a new list is
  // built, else the last one of an identifier a list had, else the default one.
  std::shared_ptr<PointStatus> get(std::string_view id) const;
  std::shared_ptr<PointStatus> get(const QString& id) const { return get(std::string_view(status::key(id))); }
  std::shared_ptr<PointStatus> get(const char* id) const { return get(std::string_view(id)); }
  // The live status of the point list's point `id` (else as `get` gives it), without making
  // its notifier. Without a notifier the map is the point's own, which later pushes change:
  // it is for reading at once, not for keeping.
  StateMap state(std::string_view id) const;
  // A new list is about to be built into `points`: its present records stay what `get`
  // reads until the new list has its own of the same identifier. Empties `points`.
  void beginList(PointRegistry& points);
  // The new list registered the record of `id`: the one before goes.
  void registered(std::string_view id);
  // The new list is complete: the notifiers of identifiers it no longer has are kept.
  void endList();

 private:
  const PointRegistry& m_points;
  // The list before the one being built, its places emptied as the new one takes them.
  PointRegistry m_previous;
};

}  // namespace zelmo
