#include "ZelmoLib/status/point_status.h"

#include <algorithm>

#include "ZelmoLib/json_util.h"
#include "ZelmoLib/status/group_status.h"
#include "ZelmoLib/status/status_values.h"

namespace zelmo {

namespace bj = boost::json;

PointRecord::PointRecord(bj::object info, bj::object state)
    : m_info(std::move(info)), m_state(std::move(state)), m_summary(summaryOf(m_info)) {}

PointRecord::~PointRecord() {
  if (m_notifier) m_notifier->recordGone();
}

const std::shared_ptr<PointStatus>& PointRecord::notifier(std::string_view id) {
  if (!m_notifier) m_notifier = std::make_shared<PointStatus>(QString::fromUtf8(id.data(), qsizetype(id.size())), this);
  return m_notifier;
}

PointStatus::PointStatus(QString id, PointRecord* record) : StatusNotifier(std::move(id)), m_record(record) {
  if (m_record) setState(std::make_shared<const bj::object>(m_record->state()));
}

PointStatus::~PointStatus() = default;

void PointStatus::recordGone() {
  // The entry is copied out of the list's storage, which then goes with the list.
  m_keptInfo = bj::object(m_record->info(), bj::storage_ptr());
  m_record = nullptr;
}

std::uint8_t PointRecord::summaryOf(const bj::object& info) {
  if (status::isBool(info.if_contains("comm_stat"), false)) return kCommDown;
  auto anyTrue = [&](std::string_view key) {
    const auto* flags = json::getObject(info, key);
    if (!flags) return false;
    return std::any_of(flags->begin(), flags->end(),
                       [](const bj::key_value_pair& kv) { return status::isBool(&kv.value(), true); });
  };
  std::uint8_t s = 0;
  if (anyTrue("error")) s |= kError;
  if (anyTrue("alert")) s |= kAlert;
  if (status::isWord(info.if_contains("stat"), "on")) s |= kStatOn;
  if (status::isWord(info.if_contains("filter"), "on")) s |= kFilterOn;
  return s;
}

bool PointRecord::isSummaryKey(bj::string_view key) {
  return key == "comm_stat" || key == "error" || key == "alert" || key == "stat" || key == "filter";
}

bool PointRecord::cos(const bj::object& changes) {
  std::optional<bj::object> next;
  bool summaryKeyChanged = false;
  for (const auto& kv : changes) {
    const bj::string_view key = kv.key();
    const bj::value& value = kv.value();
    if (!status::sameValue(m_info.if_contains(key), value)) {
      m_info[key] = value;
      summaryKeyChanged = summaryKeyChanged || isSummaryKey(key);
    }
    const bj::object& current = next ? *next : m_state;
    // A key the state lacks does not hold the pushed value, not even a null.
    if (const auto* held = current.if_contains(key); held && status::sameValue(*held, value)) continue;
    // A null for anything but a value point means "unknown", not "cleared".
    if (value.is_null() && !status::isWord(m_info.if_contains("type"), "Value")) continue;
    // In the storage of the state it replaces: a point's states take the place of each other
    // there instead of each push's state taking new memory.
    if (!next) next.emplace(m_state, m_state.storage());
    (*next)[key] = value;
  }
  if (summaryKeyChanged) updateSummary();
  if (!next) return false;
  m_state = std::move(*next);
  if (m_notifier) m_notifier->publishShared(std::make_shared<const bj::object>(m_state));
  notifyGroups();
  return true;
}

void PointRecord::updateAttr(const bj::object& attributes) {
  bool summaryKeyChanged = false;
  for (const auto& kv : attributes) {
    const bj::string_view key = kv.key();
    const auto* live = m_state.if_contains(key);
    if (live && !live->is_null()) continue;  // status values change only through pushes
    auto* held = m_info.if_contains(key);
    if (!held || held->is_null()) continue;
    if (status::sameValue(*held, kv.value())) continue;
    *held = kv.value();
    summaryKeyChanged = summaryKeyChanged || isSummaryKey(key);
  }
  if (summaryKeyChanged) updateSummary();
}

void PointRecord::updateSummary() {
  const std::uint8_t next = summaryOf(m_info);
  if (next == m_summary) return;
  const std::uint8_t previous = std::exchange(m_summary, next);
  ++m_delivering;
  const std::size_t n = m_listeners.size();
  for (std::size_t i = 0; i < n; ++i) {
    const Listener l = m_listeners[i];
    if (l.group && l.role == Role::Member) l.group->_memberSummaryChanged(previous, next);
  }
  if (--m_delivering == 0 && m_detachedWhileDelivering) detach(nullptr);
}

void PointRecord::notifyGroups() {
  if (m_listeners.empty()) return;
  ++m_delivering;
  // Listeners that start during the delivery hear only later publications.
  const std::size_t n = m_listeners.size();
  for (std::size_t i = 0; i < n; ++i) {
    const Listener l = m_listeners[i];
    if (!l.group) continue;
    switch (l.role) {
      case Role::TempTarget:
        l.group->_tempTargetPublished();
        break;
      case Role::ValueTarget:
        l.group->_valueTargetPublished();
        break;
      case Role::Member:
        l.group->_memberPublished();
        break;
    }
  }
  if (--m_delivering == 0 && m_detachedWhileDelivering) detach(nullptr);
}

void PointRecord::attach(GroupStatus* group, Role role) { m_listeners.push_back({group, role}); }

// Ends every listening of `group`; with null, drops the listenings ended during a delivery.
void PointRecord::detach(GroupStatus* group) {
  if (m_delivering > 0) {
    for (auto& l : m_listeners)
      if (l.group == group) l.group = nullptr;
    m_detachedWhileDelivering = true;
    return;
  }
  std::erase_if(m_listeners, [group](const Listener& l) { return l.group == group || !l.group; });
  m_detachedWhileDelivering = false;
}

PointStatusProvider::PointStatusProvider(const PointRegistry& points)
    : StatusProvider([] { return std::make_shared<PointStatus>(QStringLiteral("non"), nullptr); }), m_points(points) {}

std::shared_ptr<PointStatus> PointStatusProvider::get(std::string_view id) const {
  if (auto* point = m_points.find(id)) return point->notifier(id);
  if (!m_previous.empty())
    if (auto* point = m_previous.find(id)) return point->notifier(id);
  if (const auto* kept = held(id)) return *kept;
  return defaultHolder();
}

StateMap PointStatusProvider::state(std::string_view id) const {
  auto own = [](std::shared_ptr<PointRecord> point) -> StateMap {
    if (point->hasNotifier()) return point->notifier({})->state();
    const bj::object* state = &point->state();
    return StateMap(std::move(point), state);
  };
  if (auto point = m_points.shared(id)) return own(std::move(point));
  if (!m_previous.empty())
    if (auto point = m_previous.shared(id)) return own(std::move(point));
  if (const auto* kept = held(id)) return (*kept)->state();
  return defaultHolder()->state();
}

void PointStatusProvider::beginList(PointRegistry& points) {
  // A list replaced before it was complete: what the one before it still held is kept.
  endList();
  m_previous.swap(points);
  points.clear();
}

void PointStatusProvider::registered(std::string_view id) {
  if (!m_previous.empty()) m_previous.take(id);
  forget(id);
}

void PointStatusProvider::endList() {
  // Only notifiers something asked for are kept: a point nobody watched needs none.
  for (auto& [id, point] : m_previous.entries())
    if (point && point->hasNotifier() && !m_points.contains(id)) replace(id, point->notifier(id));
  m_previous.clear();
}

}  // namespace zelmo
