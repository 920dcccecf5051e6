// The data model behind the connection: point, group, scene, unit, site and energy lists,
// their notifiers and state-holder registries, and the pushes that keep them current.
#include <QElapsedTimer>
#include <QPointer>
#include <QRunnable>
#include <QThreadPool>
#include <array>
#include <deque>
#include <string_view>

#include "ZelmoLib/api/data_model.h"
#include "ZelmoLib/api/account_info.h"
#include "ZelmoLib/api/requests.h"
#include "ZelmoLib/connection/completion.h"
#include "ZelmoLib/json_util.h"
#include "ZelmoLib/logging.h"
#include "ZelmoLib/status/group_status.h"
#include "ZelmoLib/status/point_status.h"
#include "ZelmoLib/status/point_storage.h"
#include "ZelmoLib/status/rt_energy_status.h"
#include "ZelmoLib/status/site_status.h"
#include "ZelmoLib/status/status_values.h"
#include "ZelmoLib/status/unit_status.h"
#include "ZelmoLib/connection/zelmo_controller.h"

namespace zelmo {

namespace bj = boost::json;

struct DataModel::Model {
  PointRegistry points;
  PointStatusProvider pointProvider{points};
  GroupRegistry groups;
  GroupStatusProvider groupProvider;
  bj::object scenes;
  UnitRegistry units;
  UnitStatusProvider unitProvider;
  RtEnergyStatusProvider energy;
  SiteRegistry sites;
  SiteStatusProvider siteProvider;
};

std::shared_ptr<DataModel::Model> DataModel::makeModel() { return std::make_shared<Model>(); }

namespace {

// The attribute names whose values are live status rather than description of a point.
// The table below files them by length, so that sorting a point entry's keys costs a few
// comparisons each.
constexpr std::array<std::string_view, 44> kStatusAttributes = {
    "comm_stat", "error",   "alert",    "bat",   "stat",      "sb_stat",     "av",       "rgbw",   "meter",
    "value",     "shutter", "lock",     "mstat", "ch_master", "filter",      "foff",     "fthoff", "defrost",
    "thermo",    "heater",  "fan",      "mode",  "mode2",     "actual_mode", "apu_mode", "sp",     "csp",
    "hsp",       "fanstep", "flap",     "flap2", "bvent",     "hum",         "pwfl",     "eco",    "stream",
    "msens",     "temp",    "ext_stat", "vmode", "vamount",   "freshup",     "hum_sp",   "wtemp"};

struct AttributeTable {
  static constexpr std::size_t kMaxLength = 16;
  std::array<std::vector<std::string_view>, kMaxLength + 1> byLength;
  AttributeTable() {
    for (auto name : kStatusAttributes) byLength[name.size()].push_back(name);
  }
  bool contains(std::string_view key) const {
    if (key.size() > kMaxLength) return false;
    for (auto name : byLength[key.size()])
      if (name == key) return true;
    return false;
  }
};

bool isStatusAttribute(bj::string_view key) {
  static const AttributeTable table;
  return table.contains(std::string_view(key.data(), key.size()));
}

std::string_view view(bj::string_view s) { return {s.data(), s.size()}; }

QString qid(bj::string_view s) { return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())); }

}  // namespace

// ---- Builds ---------------------------------------------------------------------------

// A point list being built: the list as it came, the next entry to build, and what waits
// for the list.
struct DataModel::PointBuild {
  // Tells this build from a later one, which may take the memory of this one when it goes.
  std::uint64_t generation = 0;
  bj::object source;
  // Where the points of this list keep their entries and states.
  bj::storage_ptr storage = PointStorage::make();
  std::size_t next = 0;
};

// Point pushes waiting to be applied, oldest first: those that came while a list was built,
// and those behind a long one still being applied.
struct DataModel::PendingPushes {
  std::deque<bj::object> pushes;
  std::size_t next = 0;  // the entries of the first push applied so far
  bool turnAsked = false;
};

// A group list being built, the same way.
struct DataModel::GroupBuild {
  std::uint64_t generation = 0;
  bj::object source;
  std::size_t next = 0;
  GroupAccess access;
  std::size_t digest = 0;  // of the entries built so far, in their order
};

namespace {
// A list of up to this many points (groups) is built at once; a longer one a slice per
// event-loop turn.
constexpr std::size_t kPointsAtOnce = 2000;
constexpr std::size_t kGroupsAtOnce = 1000;
// The share of a turn a slice of a list build may use.
constexpr qint64 kSliceNs = 8'000'000;
// The share of a turn a slice of pushes may use: less than a build's, as pushes come while the
// operator scrolls and a frame's paint shares the turn (the event loop may run two slices
// before it takes the next input).
constexpr qint64 kPushSliceNs = 4'000'000;

// Adds a group list's entry to the digest of the entries before it: the same entries in the same
// order give the same digest.
std::size_t digestWith(std::size_t seed, const bj::key_value_pair& entry) {
  for (const std::size_t h : {std::hash<std::string_view>{}(view(entry.key())), std::hash<bj::value>{}(entry.value())})
    seed ^= h + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2);
  return seed;
}

// Lets a long list taken apart by a build go on a worker. Its table is one large block, and
// freeing it makes the allocator gather every small piece freed before it in the same heap
// (the parsed text of each entry): some 100 ms at 100,000 points on the event loop's thread.
void freeOnWorker(bj::object list) {
  struct Freeing : QRunnable {
    explicit Freeing(bj::object l) : list(std::move(l)) {}
    void run() override { list = bj::object(); }
    bj::object list;
  };
  QThreadPool::globalInstance()->start(new Freeing(std::move(list)));
}

// A push of at least this many points applied is freed on a worker: freeing the parsed
// entries of a step of a large site takes the event loop's thread some tens of milliseconds.
constexpr std::size_t kPushFreedAside = 64;

void letPushGo(bj::object push) {
  if (push.size() >= kPushFreedAside) freeOnWorker(std::move(push));
}
}  // namespace

void DataModel::createPointList(bj::value points) {
  auto* map = points.if_object();
  if (!map) {
    qCWarning(lcModel) << "point list is not a map; kept the current one";
    return;
  }
  // A new list replaces one still being built, and the pushes not applied yet: they are older
  // than the new list.
  m_pointBuild.reset();
  // The groups held refer to the points of the list before.
  ++m_groupsGeneration;
  m_groupsDigest.reset();
  if (m_pushes) {
    m_pushes->pushes.clear();
    m_pushes->next = 0;
  }
  auto build = std::make_unique<PointBuild>();
  build->generation = ++m_buildGeneration;
  build->source = std::move(*map);
  Model& m = *m_model;
  m.pointProvider.beginList(m.points);
  m.points.reserve(build->source.size());
  if (build->source.size() <= kPointsAtOnce) {
    buildPoints(*build, true);
    m.pointProvider.endList();
    ++m_groupsGeneration;
    runWhenBuilt();
    return;
  }
  m_pointBuild = std::move(build);
  continuePointBuild();
}

// Made and destroyed where the slice builds are complete types.
DataModel::DataModel(const ZelmoController& controller, AccountInfo& account)
    : m_controller(controller), m_account(account) {}
DataModel::~DataModel() = default;

bool DataModel::isBuilding() const { return m_pointBuild || m_groupBuild; }

void DataModel::whenBuilt(QObject* context, std::function<void()> then) {
  if (!isBuilding()) {
    then();
    return;
  }
  m_whenBuilt.emplace_back(context, std::move(then));
}

QCoro::Task<void> DataModel::built() {
  if (!isBuilding()) co_return;
  auto done = std::make_shared<Completion<bool>>();
  whenBuilt(this, [done] { done->complete(true); });
  co_await *done;
}

void DataModel::runWhenBuilt() {
  if (isBuilding()) return;
  for (auto& [context, then] : std::exchange(m_whenBuilt, {}))
    if (context) then();
}

void DataModel::finishPointBuild() {
  if (!m_pointBuild) return;
  buildPoints(*m_pointBuild, true);
  continuePointBuild();
}

void DataModel::continuePointBuild() {
  if (!m_pointBuild) return;
  if (!buildPoints(*m_pointBuild, false)) {
    // The next slice is this build's: a build that replaced it has its own.
    QMetaObject::invokeMethod(
        this,
        [this, generation = m_pointBuild->generation] {
          if (m_pointBuild && m_pointBuild->generation == generation) continuePointBuild();
        },
        Qt::QueuedConnection);
    return;
  }
  // Built: the pushes that came meanwhile (their first slice), then whoever waited.
  freeOnWorker(std::move(m_pointBuild->source));
  m_pointBuild.reset();
  m_model->pointProvider.endList();
  ++m_groupsGeneration;
  applyPushes();
  runWhenBuilt();
}

bool DataModel::buildPoints(PointBuild& build, bool wholeList) {
  Model& m = *m_model;
  QElapsedTimer clock;
  clock.start();
  auto it = build.source.begin() + static_cast<std::ptrdiff_t>(build.next);
  for (; it != build.source.end(); ++it, ++build.next) {
    if (!wholeList && (build.next & 63) == 0 && clock.nsecsElapsed() > kSliceNs) return false;
    auto* entry = it->value().if_object();
    if (!entry) continue;
    // The entry is copied into the list's storage. Its parsed text goes with the list, on a
    // worker: freed on this thread, the pieces of the worker's heap would come back through
    // this thread's cache for its own lasting allocations and keep that heap's pages resident.
    bj::object info(*entry, build.storage);
    if (status::isWord(info.if_contains("type"), "Selection")) info["mstat"] = "Inactive";
    std::size_t statusKeys = 0;
    for (const auto& attribute : info) statusKeys += isStatusAttribute(attribute.key());
    for (const char* always : {"comm_stat", "error", "alert"}) statusKeys += !info.contains(always);
    bj::object state(build.storage);
    state.reserve(statusKeys);
    for (const auto& attribute : info)
      if (isStatusAttribute(attribute.key())) state.emplace(attribute.key(), attribute.value());
    if (auto* comm = state.if_contains("comm_stat"); !comm || comm->is_null()) state["comm_stat"] = true;
    for (const char* flags : {"error", "alert"})
      if (auto* v = state.if_contains(flags); !v || v->is_null()) state[flags] = bj::object{};
    auto point = std::make_shared<PointRecord>(std::move(info), std::move(state));
    m.points.insert(std::string(view(it->key())), std::move(point));
    m.pointProvider.registered(view(it->key()));
  }
  return true;
}

void DataModel::handleGroupData(bj::value reply) {
  auto* list = reply.if_array();
  if (!list || Requests::wordOf(*list) != "get_groups") return;
  auto* groups = list->size() > 1 ? (*list)[1].if_object() : nullptr;
  if (!groups) {
    qCWarning(lcModel) << "group list is not a map; kept the current one";
    return;
  }
  buildGroups(std::move(*groups));
}

void DataModel::handleSceneData(bj::value reply) {
  auto* list = reply.if_array();
  if (!list || Requests::wordOf(*list) != "get_scenes") return;
  auto* scenes = list->size() > 1 ? (*list)[1].if_object() : nullptr;
  if (!scenes) {
    qCWarning(lcModel) << "scene list is not a map; kept the current one";
    return;
  }
  buildScenes(std::move(*scenes));
}

void DataModel::dropGroups() {
  ++m_groupsGeneration;
  m_groupsDigest.reset();
  // A list still being built goes with the groups built of it; whoever waited for it hears
  // of the next build, or at once when none follows.
  if (m_groupBuild) {
    m_groupBuild.reset();
    QMetaObject::invokeMethod(
        this, [this] { runWhenBuilt(); }, Qt::QueuedConnection);
  }
  // A replaced group stops following its points and keeps its last state; the notifiers go
  // over the next turns (a page may still hold some).
  const bool releasing = !m_retiredGroups.empty();
  m_retiredGroups.reserve(m_retiredGroups.size() + m_model->groups.size());
  for (const auto& [id, group] : m_model->groups.entries()) {
    group->closeSubscriptions();
    m_retiredGroups.push_back(group);
  }
  m_model->groups.clear();
  if (!releasing && !m_retiredGroups.empty())
    QMetaObject::invokeMethod(
        this, [this] { releaseRetiredGroups(); }, Qt::QueuedConnection);
}

void DataModel::releaseRetiredGroups() {
  QElapsedTimer clock;
  clock.start();
  while (!m_retiredGroups.empty()) {
    if ((m_retiredGroups.size() & 15) == 0 && clock.nsecsElapsed() > kSliceNs) {
      QMetaObject::invokeMethod(
          this, [this] { releaseRetiredGroups(); }, Qt::QueuedConnection);
      return;
    }
    m_retiredGroups.pop_back();
  }
  m_retiredGroups.shrink_to_fit();
}

void DataModel::clearGroups() {
  dropGroups();
  m_model->groupProvider.discard();
}

void DataModel::buildGroups(bj::object groups) {
  // Groups refer to points: a list still being built is finished first.
  finishPointBuild();
  Model& m = *m_model;
  dropGroups();
  auto build = std::make_unique<GroupBuild>();
  build->generation = ++m_buildGeneration;
  build->access = groupAccess();
  build->source = std::move(groups);
  m.groups.reserve(build->source.size());
  if (build->source.size() <= kGroupsAtOnce) {
    buildGroupSlice(*build, true);
    groupsBuilt(*build);
    if (m_account.applyFavoriteGroupRule(groupIdList())) Q_EMIT ruleFavoritesChanged();
    runWhenBuilt();
    return;
  }
  m_groupBuild = std::move(build);
  continueGroupBuild();
}

GroupAccess DataModel::groupAccess() const {
  GroupAccess access;
  access.admin = m_account.accountClass() == QLatin1String("Admin");
  access.allowSpOp = m_account.allowSpOp();
  access.allowModeOp = m_account.allowModeOp();
  access.rcProh = m_account.isAvailable(QStringLiteral("rc_proh"));
  access.spRange = m_account.isAvailable(QStringLiteral("sp_range"));
  access.setback = m_account.isAvailable(QStringLiteral("setback"));
  return access;
}

void DataModel::groupsBuilt(const GroupBuild& build) {
  ++m_groupsGeneration;
  m_groupsDigest = build.digest;
  m_groupsAccess = build.access;
}

bool DataModel::keepGroups(bj::object& groups) {
  if (isBuilding() || !m_groupsDigest || !(m_groupsAccess == groupAccess())) return false;
  std::size_t digest = 0;
  for (const auto& entry : groups) digest = digestWith(digest, entry);
  if (digest != *m_groupsDigest) return false;
  // A long list was parsed on a worker: it is freed there too, as a built one is.
  if (groups.size() > kGroupsAtOnce) freeOnWorker(std::move(groups));
  if (m_account.applyFavoriteGroupRule(groupIdList())) Q_EMIT ruleFavoritesChanged();
  return true;
}

void DataModel::continueGroupBuild() {
  if (!m_groupBuild) return;
  if (!buildGroupSlice(*m_groupBuild, false)) {
    QMetaObject::invokeMethod(
        this,
        [this, generation = m_groupBuild->generation] {
          if (m_groupBuild && m_groupBuild->generation == generation) continueGroupBuild();
        },
        Qt::QueuedConnection);
    return;
  }
  groupsBuilt(*m_groupBuild);
  freeOnWorker(std::move(m_groupBuild->source));
  m_groupBuild.reset();
  if (m_account.applyFavoriteGroupRule(groupIdList())) Q_EMIT ruleFavoritesChanged();
  runWhenBuilt();
}

bool DataModel::buildGroupSlice(GroupBuild& build, bool wholeList) {
  Model& m = *m_model;
  QElapsedTimer clock;
  clock.start();
  auto it = build.source.begin() + static_cast<std::ptrdiff_t>(build.next);
  for (; it != build.source.end(); ++it, ++build.next) {
    if (!wholeList && (build.next & 15) == 0 && clock.nsecsElapsed() > kSliceNs) return false;
    build.digest = digestWith(build.digest, *it);
    auto* entry = it->value().if_object();
    if (!entry) continue;
    std::string id(view(it->key()));
    // Copied, not moved: the list was parsed on a worker, and pieces kept from its heap would
    // hold that heap's freed pages (the point list parsed there) resident.
    auto group = std::make_shared<GroupStatus>(qid(it->key()), bj::object(*entry), m.points, build.access);
    m.groups.insert(id, group);
    m.groupProvider.add(std::move(id), std::move(group));
  }
  return true;
}

void DataModel::buildScenes(bj::object scenes) {
  finishPointBuild();
  Model& m = *m_model;
  m.scenes = bj::object{};
  m_scenesUnread = false;
  const bool admin = m_account.accountClass() == QLatin1String("Admin");
  for (auto& kv : scenes) {
    auto* scene = kv.value().if_object();
    if (!scene) continue;
    if (!admin) {
      const auto* ownerValue = scene->if_contains("owner");
      const bool adminOwned = status::isWord(ownerValue, "Admin");
      if (!adminOwned && ownerValue)
        if (auto owner = json::asString(*ownerValue)) m_account.learnAccountId(*owner);
      // Only the actions on points this account sees.
      bj::object visible;
      if (const auto* actions = json::getObject(*scene, "action"))
        for (const auto& action : *actions)
          if (m.points.contains(view(action.key()))) visible.emplace(action.key(), action.value());
      if (adminOwned && visible.empty()) continue;
      (*scene)["action"] = std::move(visible);
    }
    m.scenes[kv.key()] = bj::object(*scene);  // copied on this thread, as the groups are
  }
  if (scenes.size() > kGroupsAtOnce) freeOnWorker(std::move(scenes));
}

void DataModel::clearScenes() {
  m_model->scenes = bj::object{};
  m_scenesUnread = true;
}

void DataModel::replaceUnits(bj::object units) {
  Model& m = *m_model;
  m.units.clear();
  m.unitProvider.discard();
  for (auto& kv : units) {
    auto* status = kv.value().if_object();
    if (!status) continue;
    // Copied on this thread, as the groups are.
    auto unit = std::make_shared<UnitStatus>(qid(kv.key()), bj::object(*status));
    m.units.insert(std::string(view(kv.key())), unit);
    m.unitProvider.add(std::move(unit));
  }
  // A long list was parsed on a worker: it is freed there too (see buildPoints).
  if (units.size() > kGroupsAtOnce) freeOnWorker(std::move(units));
}

void DataModel::initRtEnergy(bj::object values) { m_model->energy.get()->init(std::move(values)); }

void DataModel::createSiteList(bj::value sites) {
  auto* map = sites.if_object();
  if (!map) {
    qCWarning(lcModel) << "site list is not a map; kept the current one";
    return;
  }
  Model& m = *m_model;
  m.sites.clear();
  for (auto& kv : *map) {
    auto* entry = kv.value().if_object();
    if (!entry) continue;
    auto site = std::make_shared<SiteStatus>(qid(kv.key()), std::move(*entry));
    m.sites.insert(std::string(view(kv.key())), site);
    m.siteProvider.add(std::move(site));
  }
}

// ---- Pushes ---------------------------------------------------------------------------

void DataModel::cos(bj::value push) {
  auto* map = push.if_object();
  if (!map) return;
  Model& m = *m_model;
  if (const auto* unitPush = map->if_contains("unit_manage"); unitPush && !unitPush->is_null()) {
    const auto* units = unitPush->if_object();
    if (!units) return;
    for (const auto& kv : *units) {
      const auto* changes = kv.value().if_object();
      if (!changes) continue;
      if (auto* unit = m.units.find(view(kv.key()))) {
        unit->cos(*changes);
        continue;
      }
      // A unit the controller reports first by a push.
      auto unit = std::make_shared<UnitStatus>(qid(kv.key()), *changes);
      m.units.insert(std::string(view(kv.key())), unit);
      m.unitProvider.add(std::move(unit));
    }
    return;
  }
  if (!m_pushes) m_pushes = std::make_unique<PendingPushes>();
  // Points of a list still being built take their pushes once it is built, and a push waits
  // behind those that came before it.
  if (m_pointBuild || !m_pushes->pushes.empty()) {
    m_pushes->pushes.push_back(std::move(*map));
    return;
  }
  QElapsedTimer clock;
  clock.start();
  std::vector<PushedPoint> changed;
  const std::size_t stop = applyPointChanges(*map, 0, clock, changed);
  if (stop < map->size()) {
    // A long push: what the turn had no time for waits for the next turns, in the push itself.
    m_pushes->pushes.push_back(std::move(*map));
    m_pushes->next = stop;
    askPushTurn();
  } else {
    letPushGo(std::move(*map));
  }
  if (!changed.empty()) Q_EMIT pointsPushed(changed);
}

bool DataModel::pushesPending() const { return m_pushes && !m_pushes->pushes.empty(); }

std::size_t DataModel::applyPointChanges(const bj::object& push, std::size_t from, const QElapsedTimer& clock,
                                         std::vector<PushedPoint>& changed) {
  Model& m = *m_model;
  std::size_t at = from;
  // A found point's place plus one; the push names its points in the list's order mostly.
  std::size_t hint = 0;
  for (auto it = push.begin() + static_cast<std::ptrdiff_t>(from); it != push.end(); ++it, ++at) {
    if (at != from && (at & 31) == 0 && clock.nsecsElapsed() > kPushSliceNs) return at;
    const auto* changes = it->value().if_object();
    if (!changes) continue;
    if (auto* point = m.points.find(view(it->key()), hint); point && point->cos(*changes))
      changed.push_back({m.points.entries()[hint - 1].first, point});
  }
  return push.size();
}

void DataModel::applyPushes() {
  if (!m_pushes || m_pointBuild) return;
  PendingPushes& pending = *m_pushes;
  QElapsedTimer clock;
  clock.start();
  std::vector<PushedPoint> changed;
  while (!pending.pushes.empty()) {
    const bj::object& push = pending.pushes.front();
    const std::size_t stop = applyPointChanges(push, pending.next, clock, changed);
    if (stop < push.size()) {
      pending.next = stop;
      askPushTurn();
      break;
    }
    letPushGo(std::move(pending.pushes.front()));
    pending.pushes.pop_front();
    pending.next = 0;
  }
  if (!changed.empty()) Q_EMIT pointsPushed(changed);
}

void DataModel::askPushTurn() {
  if (std::exchange(m_pushes->turnAsked, true)) return;
  QMetaObject::invokeMethod(
      this,
      [this] {
        m_pushes->turnAsked = false;
        applyPushes();
      },
      Qt::QueuedConnection);
}

void DataModel::rte_cos(const bj::value& push) {
  if (const auto* map = push.if_object()) m_model->energy.get()->cos(*map);
}

void DataModel::updateSiteState(const bj::value& push) {
  const auto* map = push.if_object();
  if (!map) return;
  for (const auto& kv : *map) {
    const auto* changes = kv.value().if_object();
    if (!changes) continue;
    if (auto* site = m_model->sites.find(view(kv.key()))) site->cos(*changes);
  }
}

// ---- Account information ----------------------------------------------------------------

bool DataModel::isAvailable(const QString& feature) const { return m_account.isAvailable(feature); }
const QString& DataModel::accountClass() const { return m_account.accountClass(); }
const QString& DataModel::accountId() const { return m_account.accountId(); }
bool DataModel::allowSpOp() const { return m_account.allowSpOp(); }
bool DataModel::allowModeOp() const { return m_account.allowModeOp(); }
const bj::object& DataModel::rights() const { return m_account.rights(); }
const bj::object& DataModel::functions() const { return m_account.functions(); }
const bj::object& DataModel::favorites() const { return m_account.favorites(); }
QStringList DataModel::favoriteDevice() const { return m_account.favoriteDevice(); }
QStringList DataModel::favoriteGroup() const { return m_account.favoriteGroup(); }
QStringList DataModel::favoriteScene() const { return m_account.favoriteScene(); }

// ---- Readers --------------------------------------------------------------------------

std::shared_ptr<const bj::object> DataModel::pointData(const QString& id) const {
  auto point = m_model->points.shared(status::key(id));
  if (!point) return std::make_shared<const bj::object>();
  const bj::object* info = &point->info();
  return std::shared_ptr<const bj::object>(std::move(point), info);
}

bool DataModel::hasPoint(std::string_view id) const {
  const auto* point = m_model->points.find(id);
  return point && !point->info().empty();
}

bool DataModel::hasPoint(std::string_view id, std::size_t& hint) const {
  const auto* point = m_model->points.find(id, hint);
  return point && !point->info().empty();
}

QStringList DataModel::pointIdList() const { return m_model->points.ids(); }

bj::object DataModel::groupData(const QString& id) const {
  const auto* group = m_model->groups.find(status::key(id));
  return group ? group->attr() : bj::object{};
}

QStringList DataModel::groupIdList() const { return m_model->groups.ids(); }

bj::object DataModel::sceneData(const QString& id) const {
  const auto* scene = json::getObject(m_model->scenes, status::key(id));
  return scene ? *scene : bj::object{};
}

QStringList DataModel::sceneIdList() const {
  QStringList out;
  for (const auto& kv : m_model->scenes) out.append(qid(kv.key()));
  return out;
}

bj::object DataModel::getSiteList() const {
  bj::object out;
  for (const auto& [id, site] : m_model->sites.entries())
    out[id] = bj::object{{"attr", site->attr()}, {"stat", site->stat()}};
  return out;
}

QStringList DataModel::siteIdList() const { return m_model->sites.ids(); }

QStringList DataModel::unitNameList() const { return m_model->units.ids(); }

bj::object DataModel::getUnitStatus(const QString& id) const {
  const auto* unit = m_model->units.find(status::key(id));
  if (!unit) return {};
  return bj::object{{"connected", unit->connectionStat()},
                    {"rent_stat", json::fromQ(unit->rentStat())},
                    {"occ_stat", json::fromQ(unit->occStat())},
                    {"rem_rent_op", unit->remoteRentOperation()}};
}

StateMap DataModel::getRtEnergyData() const { return m_model->energy.get()->state(); }

PointRegistry& DataModel::pointRegistry() { return m_model->points; }
const PointRegistry& DataModel::pointRegistry() const { return m_model->points; }
GroupRegistry& DataModel::groupRegistry() { return m_model->groups; }
UnitRegistry& DataModel::unitRegistry() { return m_model->units; }
SiteRegistry& DataModel::siteRegistry() { return m_model->sites; }
const SiteRegistry& DataModel::siteRegistry() const { return m_model->sites; }
std::shared_ptr<PointStatus> DataModel::getPointStatusProvider(const QString& id) const {
  return m_model->pointProvider.get(id);
}
StateMap DataModel::pointState(const QString& id) const { return m_model->pointProvider.state(status::key(id)); }
std::shared_ptr<GroupStatus> DataModel::getGroupStatusProvider(const QString& id) const {
  return m_model->groupProvider.get(id);
}
std::shared_ptr<UnitStatus> DataModel::getUnitStatusProvider(const QString& id) const {
  return m_model->unitProvider.get(id);
}
std::shared_ptr<SiteStatus> DataModel::getSiteStatusProvider(const QString& id) const {
  return m_model->siteProvider.get(id);
}
std::shared_ptr<RtEnergyStatus> DataModel::getRtEnergyStatusProvider() const { return m_model->energy.get(); }

}  // namespace zelmo
