#include "ZelmoLib/status/unit_activity.h"

#include <algorithm>
#include <array>

#include "ZelmoLib/api/model_reads.h"
#include "ZelmoLib/connection/zelmo_controller.h"
#include "ZelmoLib/equipment/point_types.h"
#include "ZelmoLib/json_util.h"
#include "ZelmoLib/status/point_status.h"
#include "ZelmoLib/status/status_registry.h"

namespace zelmo {

namespace bj = boost::json;

namespace {

using Kind = RunCause::Kind;
using Why = RunCause::Why;

// What sets a unit's running: a record or push that changes none of these only reports.
constexpr std::array<std::string_view, 5> kSettingKeys{"stat", "mode", "sp", "csp", "hsp"};

bool setsUnit(const bj::object& attrs) {
  return std::any_of(kSettingKeys.begin(), kSettingKeys.end(), [&](std::string_view k) { return attrs.contains(k); });
}

// A record's element as text; "" when absent or no text.
QString textAt(const bj::array& record, std::size_t i) {
  const bj::value* v = json::at(record, i);
  return v ? json::asString(*v).value_or(QString()) : QString();
}

// The cause a run's record gives, by its action; none for an action that sets no unit.
std::optional<Kind> runKind(const QString& action) {
  if (action == QLatin1String("schedule")) return Kind::Schedule;
  if (action == QLatin1String("scene")) return Kind::Scene;
  if (action == QLatin1String("interlock")) return Kind::Interlock;
  if (action == QLatin1String("em_stop")) return Kind::EmergencyStop;
  if (action == QLatin1String("em_stop_rel")) return Kind::EmergencyStopReleased;
  if (action == QLatin1String("changeover")) return Kind::Changeover;
  return std::nullopt;
}

// Whether an account that may not read programs may see a cause of the kind: an operation's
// and a scene's, which every account reads.
bool visibleToAll(Kind kind) { return kind == Kind::Operator || kind == Kind::Scene; }

// A hash of one value, by what it holds (a unit's settings are texts and numbers).
std::size_t valueHash(const bj::value* v) {
  if (!v) return 0x9e37u;
  if (const bj::string* s = v->if_string()) return std::hash<std::string_view>{}(status::view(*s));
  if (const auto n = json::asNumber(*v)) return std::hash<double>{}(*n);
  if (const bool* b = v->if_bool()) return *b ? 0x51u : 0x52u;
  return std::size_t(v->kind()) + 0x77u;
}

// A hash of a value by its own scalars and the size of what it holds: a record's detail with
// the units a run set is known by its members and how many units, not by every unit's values,
// so a read of a run of thousands of units does not walk them twice. Two records alike by this
// are taken as one: a unit then stays unknown rather than being given a cause no record shows.
std::size_t shallowHash(const bj::value& v, int depth) {
  std::size_t h = std::size_t(v.kind()) * 0x100000001b3u;
  if (const bj::array* a = v.if_array()) {
    h ^= a->size();
    if (depth > 0)
      for (const bj::value& e : *a) h = (h ^ shallowHash(e, depth - 1)) * 0x100000001b3u;
  } else if (const bj::object* o = v.if_object()) {
    h ^= o->size();
    // Members in any order hash alike.
    if (depth > 0)
      for (const auto& [k, e] : *o) h += std::hash<std::string_view>{}(k)*31u ^ shallowHash(e, depth - 1);
  } else {
    h ^= valueHash(&v);
  }
  return h;
}

// A record's identity: its texts, and its detail by its members.
std::size_t recordHash(const bj::array& record) {
  std::size_t h = record.size();
  for (const bj::value& e : record) h = (h ^ shallowHash(e, 1)) * 0x100000001b3u;
  return h;
}

std::size_t settingsHash(const bj::object& point) {
  std::size_t h = 0;
  for (std::string_view k : kSettingKeys) h = h * 1000003u ^ valueHash(json::member(point, k));
  return h;
}

}  // namespace

bool isRunUnit(std::string_view type) {
  return type == "Ac" || type == "Chiller" || type == "Hrv" || type == "Apu" || type == "Dehumi" || type == "Refrige";
}

RunState runStateOf(const bj::object& point) {
  if (const bj::value* comm = json::member(point, "comm_stat"); comm && comm->is_bool() && !comm->get_bool())
    return RunState::Unknown;
  const auto stat = json::getString(point, "stat");
  if (!stat) return RunState::Unknown;
  if (*stat != QLatin1String("on")) return RunState::Idle;
  const QString type = json::stringOr(point, "type");
  if (type == QLatin1String("Refrige")) return RunState::Cooling;
  if (type == QLatin1String("Hrv") || type == QLatin1String("Apu")) return RunState::Fan;
  // A dehumidifier dries as a unit in dry mode does: by cooling.
  if (type == QLatin1String("Dehumi")) return RunState::Cooling;
  // Its thermostat off, it only moves air, whatever mode it runs in.
  if (json::stringOr(point, "thermo") == QLatin1String("off")) return RunState::Fan;
  const QString actual = json::stringOr(point, "actual_mode");
  if (actual == QLatin1String("C")) return RunState::Cooling;
  if (actual == QLatin1String("H")) return RunState::Heating;
  if (actual == QLatin1String("F")) return RunState::Fan;
  // Without a running mode, only fan mode says what it does.
  return json::stringOr(point, "mode") == QLatin1String("F") ? RunState::Fan : RunState::Unknown;
}

std::optional<double> setPointOf(const bj::object& point) {
  return equip::shownSetpoint(json::stringOr(point, "type"), point);
}

QString modeWordOf(const bj::object& point) {
  static const QStringList modes{"C", "H", "F", "D", "A", "T"};
  const QString mode = json::stringOr(point, "mode");
  return modes.contains(mode) ? mode : QString();
}

std::optional<double> roomTempOf(const bj::object& point) {
  if (json::stringOr(point, "type") == QLatin1String("Chiller")) return json::getNumber(point, "wtemp");
  return json::getNumber(point, "temp");
}

// ---- causes --------------------------------------------------------------------------------

CauseTable CauseTable::fromHistory(const bj::array& day, bool programsVisible) {
  CauseTable table(Why::NothingToday);
  table.m_read = true;
  std::vector<std::pair<QString, const bj::array*>> records;
  records.reserve(day.size());
  for (const bj::value& v : day)
    if (const bj::array* r = v.if_array(); r && r->size() >= 4)
      if (QString stamp = textAt(*r, 0); stamp.size() >= 12) records.emplace_back(std::move(stamp), r);
  std::stable_sort(records.begin(), records.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  table.m_recordKeys.reserve(qsizetype(records.size()));
  std::size_t order = 0;
  for (const auto& [stamp, r] : records) {
    ++order;
    // Identical records (one operation made twice in a minute) are told apart by their count.
    std::size_t key = recordHash(*r);
    while (table.m_recordKeys.contains(key)) key = key * 0x9e3779b97f4a7c15u + 1;
    table.m_recordKeys.insert(key);
    const QString time = stamp.mid(8, 2) + QLatin1Char(':') + stamp.mid(10, 2);
    const QString type = textAt(*r, 1);
    const QString target = textAt(*r, 3);
    const bj::value* detail = json::at(*r, 4);
    const bj::object* attrs = detail ? detail->if_object() : nullptr;
    if (type == QLatin1String("op")) {
      if (target.isEmpty() || (attrs && !setsUnit(*attrs))) continue;
      table.m_causes.insert(target, {{Kind::Operator, Why::None, textAt(*r, 5), {}, time}, order, key});
    } else if (type == QLatin1String("cos")) {
      // A change no record explains: one in the minute of the unit's cause is that cause's.
      if (!attrs || !(attrs->contains("stat") || attrs->contains("mode"))) continue;
      const auto it = table.m_causes.constFind(target);
      if (it != table.m_causes.cend() && it->cause.kind != Kind::Unknown && it->cause.time == time) continue;
      table.m_causes.insert(target, {{Kind::Unknown, Why::ChangedUnrecorded, {}, {}, time}, order, key});
    } else if (type == QLatin1String("func")) {
      const std::optional<Kind> kind = runKind(textAt(*r, 2));
      if (!kind) continue;
      const bool visible = programsVisible || visibleToAll(*kind);
      // A changeover's record names the mode it set, not the program.
      const QString name = *kind == Kind::Changeover || !attrs ? QString() : json::stringOr(*attrs, "exec");
      const RunCause cause = visible ? RunCause{*kind, Why::None, name, target, time}
                                     : RunCause{Kind::Unknown, Why::NotVisible, {}, {}, {}};
      const bj::object* set = attrs ? json::getObject(*attrs, "set") : nullptr;
      if (!set) {
        table.m_unresolvedAfter = order;
        table.m_unresolved = visible ? RunCause{Kind::Unknown, Why::Unrecorded, name, target, time, *kind} : cause;
        continue;
      }
      table.m_causes.reserve(table.m_causes.size() + qsizetype(set->size()));
      for (const auto& [point, values] : *set)
        if (const bj::object* v = values.if_object(); v && setsUnit(*v))
          table.m_causes.insert(json::toQ(point), {cause, order, key});
    }
  }
  return table;
}

RunCause CauseTable::causeOf(const QString& point) const {
  const auto it = m_causes.constFind(point);
  // A run whose record does not say what it set may have set a unit no record names, or one
  // whose cause came before it.
  if (it == m_causes.cend()) return m_unresolvedAfter > 0 ? m_unresolved : RunCause{Kind::Unknown, m_why, {}, {}, {}};
  if (it->cause.kind != Kind::Unknown && it->order < m_unresolvedAfter) return m_unresolved;
  return it->cause;
}

void CauseTable::markChanged(const QString& point) {
  m_causes.insert(point, {{Kind::Unknown, Why::ChangedSinceRead, {}, {}, {}}, SIZE_MAX, 0});
  m_changed.insert(point);
}

void CauseTable::carryChanges(const CauseTable& before) {
  for (const QString& point : before.m_changed) {
    const auto it = m_causes.constFind(point);
    if (it == m_causes.cend() || before.m_recordKeys.contains(it->record)) markChanged(point);
  }
}

// ---- the site's units ----------------------------------------------------------------------

UnitActivity::UnitActivity(ZelmoController* controller, QObject* parent) : QObject(parent), m_controller(controller) {
  if (controller) {
    connect(controller, &ZelmoController::listsReloaded, this, [this] { rescan(); });
    connect(controller, &ZelmoController::pointsPushed, this,
            [this](const std::vector<PushedPoint>& points) { pointsPushed(points); });
  }
  rescan();
}

UnitActivity::~UnitActivity() = default;

void UnitActivity::rescan() {
  m_ids.clear();
  m_index.clear();
  m_units.clear();
  std::fill(std::begin(m_counts), std::end(m_counts), 0);
  if (ZelmoController* c = m_controller) {
    for (const auto& [id, point] : c->model().pointRegistry().entries()) {
      const bj::object& info = point->info();
      const bj::value* type = json::member(info, "type");
      if (!type || !type->is_string() || !isRunUnit(status::view(type->get_string()))) continue;
      const QString qid = QString::fromStdString(id);
      m_index.insert(qid, int(m_ids.size()));
      m_ids << qid;
      const RunState state = runStateOf(info);
      m_units.push_back({state, settingsHash(info)});
      ++m_counts[std::size_t(state)];
    }
  }
  version.set(version.value() + 1);
}

void UnitActivity::pointsPushed(const std::vector<PushedPoint>& points) {
  bool changed = false;
  bool set = false;
  for (const auto& [pointId, point] : points) {
    const QString id = QString::fromUtf8(pointId.data(), qsizetype(pointId.size()));
    const auto it = m_index.constFind(id);
    if (it == m_index.cend()) continue;
    Unit& unit = m_units[std::size_t(*it)];
    const bj::object& info = point->info();
    const RunState state = runStateOf(info);
    if (state != unit.state) {
      --m_counts[std::size_t(unit.state)];
      ++m_counts[std::size_t(state)];
      unit.state = state;
      changed = true;
    }
    if (const std::size_t h = settingsHash(info); h != unit.settings) {
      unit.settings = h;
      if (m_causes.wasRead()) {
        m_causes.markChanged(id);
        set = true;
      }
      changed = true;
    }
  }
  if (changed) version.set(version.value() + 1);
  if (set) Q_EMIT unitSet();
}

QStringList UnitActivity::unitsIn(std::optional<RunState> state) const {
  if (!state) return m_ids;
  QStringList out;
  out.reserve(m_counts[std::size_t(*state)]);
  for (std::size_t i = 0; i < m_units.size(); ++i)
    if (m_units[i].state == *state) out << m_ids.at(qsizetype(i));
  return out;
}

RunState UnitActivity::stateOf(const QString& id) const {
  const auto it = m_index.constFind(id);
  return it == m_index.cend() ? RunState::Unknown : m_units[std::size_t(*it)].state;
}

std::shared_ptr<const PointRecord> UnitActivity::pointOf(const QString& id) const {
  ZelmoController* c = m_controller;
  if (!c || !m_index.contains(id)) return nullptr;
  return c->model().pointRegistry().shared(status::key(id));
}

void UnitActivity::setCauses(CauseTable causes, QDateTime readAt) {
  if (m_readAt.isValid() && m_readAt.date() == readAt.date()) causes.carryChanges(m_causes);
  m_causes = std::move(causes);
  m_readAt = std::move(readAt);
  version.set(version.value() + 1);
}

}  // namespace zelmo
