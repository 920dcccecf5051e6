/*
 * Derives a group's flags, capability sets and state from its member points, and keeps the state
 * current as those points change. The constructor publishes a base state, reads the members'
 * entries once for the capability sets, counts their condition bits and then attaches to the
 * points. Afterwards a changed member first hands over its old and new bits, which shift the
 * counters, then reports its publication, which turns the counters into state and publishes what
 * differs. The two targets bypass the counters: their reports copy a number into the state.
 * Changed access needs a new GroupStatus.
 */
#include "ZelmoLib/status/group_status.h"

#include <algorithm>
#include <array>
#include <string_view>
#include <utility>

#include "ZelmoLib/json_util.h"
#include "ZelmoLib/status/status_values.h"

namespace zelmo {

namespace bj = boost::json;

namespace {

// A set of attribute names in the order of first addition.
class NameSet {
 public:
  void add(std::string_view name) {
    if (std::find(m_names.begin(), m_names.end(), name) == m_names.end()) m_names.push_back(name);
  }
  bool has(std::string_view name) const { return std::find(m_names.begin(), m_names.end(), name) != m_names.end(); }
  void remove(std::string_view name) { std::erase(m_names, name); }
  bj::array toArray() const {
    bj::array out;
    out.reserve(m_names.size());
    for (auto n : m_names) out.emplace_back(bj::string_view(n.data(), n.size()));
    return out;
  }

 private:
  // Views, not copies: the text must outlive the set, which the string literals passed below do.
  std::vector<std::string_view> m_names;
};

// Member types that report a state but cannot be switched.
bool isMonitoredOnly(const bj::value* type) {
  static constexpr std::array<std::string_view, 6> kinds = {"Status",     "Alert",    "Error",
                                                            "SensorStat", "Occupied", "Refrige"};
  for (auto k : kinds)
    if (status::isWord(type, k)) return true;
  return false;
}

bool isNumber(const bj::value* v) { return v && (v->is_int64() || v->is_uint64() || v->is_double()); }

std::string_view idOf(const bj::value& v) {
  const auto* s = v.if_string();
  return s ? std::string_view(s->data(), s->size()) : std::string_view();
}

// Writes `value` under `key` into the state being prepared when it differs from it.
bool writeIfDiffers(std::optional<bj::object>& next, const StateMap& current, bj::string_view key, bj::value value) {
  // Once a copy is being prepared, later keys are compared with it and not with the published
  // state.
  const bj::object& base = next ? *next : *current;
  if (status::sameValue(base.if_contains(key), value)) return false;
  // The copy is made at the first difference, so an empty `next` tells the callers there is
  // nothing to publish.
  if (!next) next = *current;
  (*next)[key] = std::move(value);
  return true;
}

}  // namespace

GroupStatus::GroupStatus(QString id, bj::object entry, const PointRegistry& points, const GroupAccess& access,
                         bool listen)
    : StatusNotifier(std::move(id)), m_entry(std::move(entry)) {
  // The steps below compare with and copy the current state, so a base state has to exist first.
  // Without an "mp" list these three values stay as they are.
  publish(bj::object{{"comm_stat", true}, {"error", false}, {"alert", false}});
  _initState(points, access);
  if (listen) _pointStatusUpdate();
}

// The points hold plain pointers to this group, so it must be detached before it goes.
GroupStatus::~GroupStatus() { closeSubscriptions(); }

void GroupStatus::_initState(const PointRegistry& points, const GroupAccess& access) {
  // Room for the flags and sets below at once: a list of thousands of groups is built at login.
  m_entry.reserve(m_entry.size() + 8);
  for (const char* flag : {"ctrl", "mon", "temp_mon", "value_mon"}) m_entry[flag] = false;
  for (const char* set : {"general", "ac", "hrv", "advanced"}) m_entry[set] = bj::array{};
  _setCapabilities(points, access);

  // The bits counted here are the ones a member later names as `previous`, so counting has to come
  // before listening.
  for (const auto& member : m_members) count(member->summary(), +1);
  std::optional<bj::object> next;
  _updateGroupStat(next);
  if (m_tempTarget) _updateTempTarg(next);
  if (m_valueTarget) _updateValueTarg(next);
  if (next) publish(std::move(*next));  // nobody listens yet
}

void GroupStatus::_setCapabilities(const PointRegistry& points, const GroupAccess& access) {
  if (const auto* t = m_entry.if_contains("temp_targ")) m_tempTarget = points.shared(idOf(*t));
  if (const auto* v = m_entry.if_contains("value_targ")) m_valueTarget = points.shared(idOf(*v));
  if (m_tempTarget) m_entry["temp_mon"] = true;
  if (m_valueTarget) m_entry["value_mon"] = true;

  // An "mp" that is not a list counts as no member list at all.
  const auto* mp = json::getArray(m_entry, "mp");
  // m_hasMembers stays false here, which keeps _updateGroupStat from writing. An empty list does
  // pass and later yields "filter" as "off".
  if (!mp) return;
  m_hasMembers = true;

  bool ctrl = false;
  NameSet general, ac, hrv, advanced;
  m_members.reserve(mp->size());
  for (const auto& idValue : *mp) {
    auto member = points.shared(idOf(idValue));
    if (!member) continue;
    const bj::object& info = member->info();
    // `info` stays valid after the move: it refers into the record, which m_members now keeps
    // alive.
    m_members.push_back(std::move(member));

    const auto* type = info.if_contains("type");
    const bool isAc = status::isWord(type, "Ac");
    const bool ir = status::isBool(info.if_contains("ir"), true);
    const auto* stat = info.if_contains("stat");
    if (stat && !stat->is_null()) {
      // A monitored-only member with a state sets "mon" but not "ctrl". m_mon is not recomputed
      // later, so it decides for good whether the group state carries "stat".
      m_mon = true;
      if (!isMonitoredOnly(type)) {
        ctrl = true;
        general.add("stat");
        if (access.admin && !((isAc || status::isWord(type, "Chiller")) && ir)) {
          general.add("off_timer");
          advanced.add("off_duration");
        }
      }
    }
    const bool rcProh = access.admin && access.rcProh && status::isBool(info.if_contains("rc_proh_cap"), true);
    if (status::isWord(type, "Hrv")) {
      hrv.add("vmode");
      hrv.add("vamount");
      if (rcProh) advanced.add("rop_proh");
    } else if (isAc) {
      if (access.allowSpOp) ac.add("sp");
      if (access.allowModeOp) ac.add("mode");
      ac.add("fanstep");
      if (access.admin) {
        if (rcProh) {
          // One "rc_off" stands in for the four separate prohibitions on such a unit. In a mixed
          // group both kinds are collected and settled after the loop.
          if (status::isBool(info.if_contains("rc_sproh"), true)) {
            advanced.add("rc_off");
          } else {
            for (const char* n : {"rop_proh", "rmode_proh", "rsp_proh", "rfan_proh"}) advanced.add(n);
          }
        }
        if (access.spRange) {
          advanced.add("csp_limit");
          advanced.add("hsp_limit");
        }
        if (access.setback && !ir) {
          advanced.add("sb_csp");
          advanced.add("sb_hsp");
        }
      }
    } else if (status::isWord(type, "Chiller")) {
      if (access.allowSpOp) ac.add("sp");
      if (access.allowModeOp) ac.add("mode");
    } else if (status::isWord(type, "Apu")) {
      if (access.allowModeOp) ac.add("apu_mode");
      ac.add("fanstep");
    }
  }
  // A group with both kinds of remote-controller prohibition offers the detailed one.
  if (advanced.has("rc_off") && advanced.has("rop_proh")) advanced.remove("rc_off");

  m_entry["ctrl"] = ctrl;
  m_entry["mon"] = m_mon;
  m_entry["general"] = general.toArray();
  m_entry["ac"] = ac.toArray();
  m_entry["hrv"] = hrv.toArray();
  m_entry["advanced"] = advanced.toArray();

  // Each member is counted and followed once, however often the list names it.
  std::sort(m_members.begin(), m_members.end());
  // subscriptionCount's binary search also relies on this pointer order, so m_members must not be
  // reordered or extended afterwards. The capability sets are already built and keep the list's
  // order.
  m_members.erase(std::unique(m_members.begin(), m_members.end()), m_members.end());
}

void GroupStatus::_pointStatusUpdate() {
  // Targets first, then members: a point that is both is heard in that order.
  if (m_tempTarget) m_tempTarget->attach(this, PointRecord::Role::TempTarget);
  if (m_valueTarget) m_valueTarget->attach(this, PointRecord::Role::ValueTarget);
  for (const auto& member : m_members) member->attach(this, PointRecord::Role::Member);
  m_listening = true;
}

// The points followed are the targets and the members held: no list of them of its own.
void GroupStatus::closeSubscriptions() {
  // Makes a second call do nothing, as when the destructor follows an explicit close.
  if (!std::exchange(m_listening, false)) return;
  // One call drops every role this group has on the record, so repeating it for a point that is
  // both target and member does no harm.
  if (m_tempTarget) m_tempTarget->detach(this);
  if (m_valueTarget) m_valueTarget->detach(this);
  for (const auto& member : m_members) member->detach(this);
}

std::size_t GroupStatus::subscriptionCount() const {
  if (!m_listening) return 0;
  std::size_t n = m_members.size();
  auto extra = [this](const std::shared_ptr<PointRecord>& target) {
    return target && !std::binary_search(m_members.begin(), m_members.end(), target);
  };
  // With members A and B, temperature target A and value target C this gives 2 + 0 + 1 = 3. If
  // both targets were C, only the first would add one.
  n += extra(m_tempTarget);
  n += extra(m_valueTarget) && m_valueTarget != m_tempTarget;
  return n;
}

bool GroupStatus::_updateGroupStat(std::optional<bj::object>& next) const {
  if (!m_hasMembers) return false;
  const StateMap& current = state();
  bool wrote = false;
  // `|=` does not short-circuit, so every key is brought up to date even after an earlier one was
  // written.
  wrote |= writeIfDiffers(next, current, "comm_stat", m_commDown == 0);
  wrote |= writeIfDiffers(next, current, "error", m_error > 0);
  wrote |= writeIfDiffers(next, current, "alert", m_alert > 0);
  if (m_mon) wrote |= writeIfDiffers(next, current, "stat", m_statOn > 0 ? "on" : "off");
  wrote |= writeIfDiffers(next, current, "filter", m_filterOn > 0 ? "on" : "off");
  return wrote;
}

bool GroupStatus::_updateTempTarg(std::optional<bj::object>& next) const {
  const bj::object& info = m_tempTarget->info();
  if (status::isBool(info.if_contains("comm_stat"), false)) return false;
  const bool valueSensor =
      status::isWord(info.if_contains("type"), "Value") && status::isWord(info.if_contains("usage"), "temp");
  // A "Value" point used for temperature carries its reading in "av", other points in "temp".
  const auto* temp = info.if_contains(valueSensor ? "av" : "temp");
  // No number to give: the group keeps its last temperature.
  if (!isNumber(temp)) return false;
  return writeIfDiffers(next, state(), "temp", *temp);
}

bool GroupStatus::_updateValueTarg(std::optional<bj::object>& next) const {
  const bj::object& info = m_valueTarget->info();
  if (!status::isBool(info.if_contains("comm_stat"), true)) return false;
  // Temperature readings belong to _updateTempTarg, so one sensor named as both targets fills
  // "temp" and not "value".
  if (!status::isWord(info.if_contains("type"), "Value") || status::isWord(info.if_contains("usage"), "temp"))
    return false;
  const auto* value = info.if_contains("av");
  if (!isNumber(value)) return false;
  return writeIfDiffers(next, state(), "value", *value);
}

void GroupStatus::_swapState(std::optional<bj::object>& next) {
  if (next) publish(std::move(*next));
  // A moved-from optional still counts as holding a value, so it is emptied explicitly.
  next.reset();
}

void GroupStatus::count(std::uint8_t summary, int delta) {
  // A member that is down counts for nothing else: its error or "on" does not show in the group
  // until it is back.
  if (summary & PointRecord::kCommDown) {
    m_commDown += delta;
    return;
  }
  if (summary & PointRecord::kError) m_error += delta;
  if (summary & PointRecord::kAlert) m_alert += delta;
  if (summary & PointRecord::kStatOn) m_statOn += delta;
  if (summary & PointRecord::kFilterOn) m_filterOn += delta;
}

void GroupStatus::_memberSummaryChanged(std::uint8_t previous, std::uint8_t next) {
  // Going from error and on (2 + 8 = 10) to down (1) lowers m_error and m_statOn by one and raises
  // m_commDown by one. Nothing is published here: after updateAttr the new counts show only with a
  // later member publication.
  count(previous, -1);
  count(next, +1);
}

void GroupStatus::_memberPublished() {
  std::optional<bj::object> next;
  // A push that touches none of the group's conditions leaves the state equal, and nothing is
  // published.
  if (_updateGroupStat(next)) _swapState(next);
}

void GroupStatus::_tempTargetPublished() {
  std::optional<bj::object> next;
  if (_updateTempTarg(next)) _swapState(next);
}

void GroupStatus::_valueTargetPublished() {
  std::optional<bj::object> next;
  if (_updateValueTarg(next)) _swapState(next);
}

bj::object GroupStatus::attr() const {
  bj::object out = m_entry;
  for (const auto& kv : *state()) out[kv.key()] = kv.value();
  return out;
}

GroupStatusProvider::GroupStatusProvider()
    : StatusProvider([] {
        // The temporaries suffice because the constructor reads the registry and access without
        // keeping references to them.
        return std::make_shared<GroupStatus>(QStringLiteral("non"), bj::object{}, PointRegistry{}, GroupAccess{},
                                             false);
      }) {}

void GroupStatusProvider::add(std::shared_ptr<GroupStatus> status) {
  if (!status) return;
  // The identifier is read before `status` is moved from; within a single call the order of the
  // arguments would not be fixed.
  std::string id = status::key(status->id());
  add(std::move(id), std::move(status));
}

void GroupStatusProvider::add(std::string id, std::shared_ptr<GroupStatus> status) {
  if (status) replace(std::move(id), std::move(status));
}

void GroupStatusProvider::discard() { clearAll(); }

}  // namespace zelmo
