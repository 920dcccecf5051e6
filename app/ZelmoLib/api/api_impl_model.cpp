// The data model behind the connection: point, group, scene, unit, site and energy lists,
// their notifiers and state-holder registries, the pushes that keep them current and the
// refreshes that read them again.
#include <QElapsedTimer>
#include <QPointer>
#include <QRunnable>
#include <QThreadPool>
#include <array>
#include <deque>
#include <string_view>

#include "ZelmoLib/api/api_impl.h"
#include "ZelmoLib/commands/account_commands.h"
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

struct ApiImpl::Model {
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

std::shared_ptr<ApiImpl::Model> ApiImpl::makeModel() { return std::make_shared<Model>(); }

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

bj::array plainCommand(const char* command) { return bj::array{command}; }

bj::array msmCommand(const char* command, const QString& site) {
  return bj::array{"msm", bj::array{nullptr, bj::array{command, json::fromQ(site)}}};
}

}  // namespace

// ---- Builds ---------------------------------------------------------------------------

// A point list being built: the list as it came, the next entry to build, and what waits
// for the list.
struct ApiImpl::PointBuild {
  // Tells this build from a later one, which may take the memory of this one when it goes.
  std::uint64_t generation = 0;
  bj::object source;
  // Where the points of this list keep their entries and states.
  bj::storage_ptr storage = PointStorage::make();
  std::size_t next = 0;
};

// Point pushes waiting to be applied, oldest first: those that came while a list was built,
// and those behind a long one still being applied.
struct ApiImpl::PendingPushes {
  std::deque<bj::object> pushes;
  std::size_t next = 0;  // the entries of the first push applied so far
  bool turnAsked = false;
};

// A group list being built, the same way.
struct ApiImpl::GroupBuild {
  std::uint64_t generation = 0;
  bj::object source;
  std::size_t next = 0;
  GroupAccess access;
};

namespace {
// A list of up to this many points (groups) is built at once; a longer one a slice per
// event-loop turn.
constexpr std::size_t kPointsAtOnce = 2000;
constexpr std::size_t kGroupsAtOnce = 1000;
// The share of a turn a slice may use.
constexpr qint64 kSliceNs = 8'000'000;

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
}  // namespace

void ApiImpl::createPointList(bj::value points) {
  auto* map = points.if_object();
  if (!map) {
    qCWarning(lcModel) << "point list is not a map; kept the current one";
    return;
  }
  // A new list replaces one still being built, and the pushes not applied yet: they are older
  // than the new list.
  m_pointBuild.reset();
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
    runWhenBuilt();
    return;
  }
  m_pointBuild = std::move(build);
  continuePointBuild();
}

// Made and destroyed where the slice builds are complete types.
ApiImpl::ApiImpl(ZelmoController& controller) : m_controller(controller) {}
ApiImpl::~ApiImpl() = default;

bool ApiImpl::isBuilding() const { return m_pointBuild || m_groupBuild; }

void ApiImpl::whenBuilt(QObject* context, std::function<void()> then) {
  if (!isBuilding()) {
    then();
    return;
  }
  m_whenBuilt.emplace_back(context, std::move(then));
}

QCoro::Task<void> ApiImpl::built() {
  if (!isBuilding()) co_return;
  auto done = std::make_shared<Completion<bool>>();
  whenBuilt(this, [done] { done->complete(true); });
  co_await *done;
}

void ApiImpl::runWhenBuilt() {
  if (isBuilding()) return;
  for (auto& [context, then] : std::exchange(m_whenBuilt, {}))
    if (context) then();
}

void ApiImpl::finishPointBuild() {
  if (!m_pointBuild) return;
  buildPoints(*m_pointBuild, true);
  continuePointBuild();
}

void ApiImpl::continuePointBuild() {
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
  applyPushes();
  runWhenBuilt();
}

bool ApiImpl::buildPoints(PointBuild& build, bool wholeList) {
  Model& m = *m_model;
  QElapsedTimer clock;
  clock.start();
  auto it = build.source.begin() + static_cast<std::ptrdiff_t>(build.next);
  for (; it != build.source.end(); ++it, ++build.next) {
    if (!wholeList && (build.next & 63) == 0 && clock.nsecsElapsed() > kSliceNs) return false;
    auto* entry = it->value().if_object();
    if (!entry) continue;
    // The entry moves into the list's storage, and its parsed text goes at once.
    bj::object info(std::move(*entry), build.storage);
    it->value().emplace_null();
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
    auto point = std::make_shared<PointStatus>(qid(it->key()), std::move(info), std::move(state));
    m.points.insert(std::string(view(it->key())), std::move(point));
    m.pointProvider.registered(view(it->key()));
  }
  return true;
}

void ApiImpl::handleGroupData(bj::value reply) {
  auto* list = reply.if_array();
  if (!list || ApiImpl::wordOf(*list) != "get_groups") return;
  auto* groups = list->size() > 1 ? (*list)[1].if_object() : nullptr;
  if (!groups) {
    qCWarning(lcModel) << "group list is not a map; kept the current one";
    return;
  }
  buildGroups(std::move(*groups));
}

void ApiImpl::handleSceneData(bj::value reply) {
  auto* list = reply.if_array();
  if (!list || ApiImpl::wordOf(*list) != "get_scenes") return;
  auto* scenes = list->size() > 1 ? (*list)[1].if_object() : nullptr;
  if (!scenes) {
    qCWarning(lcModel) << "scene list is not a map; kept the current one";
    return;
  }
  buildScenes(std::move(*scenes));
}

void ApiImpl::dropGroups() {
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

void ApiImpl::releaseRetiredGroups() {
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

void ApiImpl::buildGroups(bj::object groups) {
  // Groups refer to points: a list still being built is finished first.
  finishPointBuild();
  Model& m = *m_model;
  dropGroups();
  auto build = std::make_unique<GroupBuild>();
  build->generation = ++m_buildGeneration;
  build->access.admin = accountClass() == QLatin1String("Admin");
  build->access.allowSpOp = allowSpOp();
  build->access.allowModeOp = allowModeOp();
  build->access.rcProh = isAvailable(QStringLiteral("rc_proh"));
  build->access.spRange = isAvailable(QStringLiteral("sp_range"));
  build->access.setback = isAvailable(QStringLiteral("setback"));
  build->source = std::move(groups);
  m.groups.reserve(build->source.size());
  if (build->source.size() <= kGroupsAtOnce) {
    buildGroupSlice(*build, true);
    applyFavoriteGroupRule();
    runWhenBuilt();
    return;
  }
  m_groupBuild = std::move(build);
  continueGroupBuild();
}

void ApiImpl::continueGroupBuild() {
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
  freeOnWorker(std::move(m_groupBuild->source));
  m_groupBuild.reset();
  applyFavoriteGroupRule();
  runWhenBuilt();
}

bool ApiImpl::buildGroupSlice(GroupBuild& build, bool wholeList) {
  Model& m = *m_model;
  QElapsedTimer clock;
  clock.start();
  auto it = build.source.begin() + static_cast<std::ptrdiff_t>(build.next);
  for (; it != build.source.end(); ++it, ++build.next) {
    if (!wholeList && (build.next & 15) == 0 && clock.nsecsElapsed() > kSliceNs) return false;
    auto* entry = it->value().if_object();
    if (!entry) continue;
    std::string id(view(it->key()));
    auto group = std::make_shared<GroupStatus>(qid(it->key()), std::move(*entry), m.points, build.access);
    m.groups.insert(id, group);
    m.groupProvider.add(std::move(id), std::move(group));
  }
  return true;
}

void ApiImpl::buildScenes(bj::object scenes) {
  finishPointBuild();
  Model& m = *m_model;
  m.scenes = bj::object{};
  m_scenesUnread = false;
  const bool admin = m_accountClass == QLatin1String("Admin");
  for (auto& kv : scenes) {
    auto* scene = kv.value().if_object();
    if (!scene) continue;
    if (!admin) {
      const auto* ownerValue = scene->if_contains("owner");
      const bool adminOwned = status::isWord(ownerValue, "Admin");
      if (!adminOwned && ownerValue)
        if (auto owner = json::asString(*ownerValue)) learnAccountId(*owner);
      // Only the actions on points this account sees.
      bj::object visible;
      if (const auto* actions = json::getObject(*scene, "action"))
        for (const auto& action : *actions)
          if (m.points.contains(view(action.key()))) visible.emplace(action.key(), action.value());
      if (adminOwned && visible.empty()) continue;
      (*scene)["action"] = std::move(visible);
    }
    m.scenes[kv.key()] = std::move(*scene);
  }
}

void ApiImpl::createSiteList(bj::value sites) {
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

void ApiImpl::cos(const bj::value& push) {
  const auto* map = push.if_object();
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
    m_pushes->pushes.push_back(*map);
    return;
  }
  QElapsedTimer clock;
  clock.start();
  std::vector<PointStatus*> changed;
  const std::size_t stop = applyPointChanges(*map, 0, clock, changed);
  if (stop < map->size()) {
    // A long push: what the turn had no time for waits for the next turns.
    bj::object rest;
    rest.reserve(map->size() - stop);
    for (auto it = map->begin() + static_cast<std::ptrdiff_t>(stop); it != map->end(); ++it)
      rest.emplace(it->key(), it->value());
    m_pushes->pushes.push_back(std::move(rest));
    askPushTurn();
  }
  if (!changed.empty()) Q_EMIT m_controller.pointsPushed(changed);
}

bool ApiImpl::pushesPending() const { return m_pushes && !m_pushes->pushes.empty(); }

std::size_t ApiImpl::applyPointChanges(const bj::object& push, std::size_t from, const QElapsedTimer& clock,
                                       std::vector<PointStatus*>& changed) {
  Model& m = *m_model;
  std::size_t at = from;
  for (auto it = push.begin() + static_cast<std::ptrdiff_t>(from); it != push.end(); ++it, ++at) {
    if (at != from && (at & 63) == 0 && clock.nsecsElapsed() > kSliceNs) return at;
    const auto* changes = it->value().if_object();
    if (!changes) continue;
    if (auto* point = m.points.find(view(it->key())); point && point->cos(*changes)) changed.push_back(point);
  }
  return push.size();
}

void ApiImpl::applyPushes() {
  if (!m_pushes || m_pointBuild) return;
  PendingPushes& pending = *m_pushes;
  QElapsedTimer clock;
  clock.start();
  std::vector<PointStatus*> changed;
  while (!pending.pushes.empty()) {
    const bj::object& push = pending.pushes.front();
    const std::size_t stop = applyPointChanges(push, pending.next, clock, changed);
    if (stop < push.size()) {
      pending.next = stop;
      askPushTurn();
      break;
    }
    pending.pushes.pop_front();
    pending.next = 0;
  }
  if (!changed.empty()) Q_EMIT m_controller.pointsPushed(changed);
}

void ApiImpl::askPushTurn() {
  if (std::exchange(m_pushes->turnAsked, true)) return;
  QMetaObject::invokeMethod(
      this,
      [this] {
        m_pushes->turnAsked = false;
        applyPushes();
      },
      Qt::QueuedConnection);
}

void ApiImpl::rte_cos(const bj::value& push) {
  if (const auto* map = push.if_object()) m_model->energy.get()->cos(*map);
}

void ApiImpl::updateSiteState(const bj::value& push) {
  const auto* map = push.if_object();
  if (!map) return;
  for (const auto& kv : *map) {
    const auto* changes = kv.value().if_object();
    if (!changes) continue;
    if (auto* site = m_model->sites.find(view(kv.key()))) site->cos(*changes);
  }
}

// ---- Readers --------------------------------------------------------------------------

std::shared_ptr<const bj::object> ApiImpl::pointData(const QString& id) const {
  auto point = m_model->points.shared(status::key(id));
  if (!point) return std::make_shared<const bj::object>();
  const bj::object* info = &point->info();
  return std::shared_ptr<const bj::object>(std::move(point), info);
}

bool ApiImpl::hasPoint(std::string_view id) const {
  const auto* point = m_model->points.find(id);
  return point && !point->info().empty();
}

bool ApiImpl::hasPoint(std::string_view id, std::size_t& hint) const {
  const auto* point = m_model->points.find(id, hint);
  return point && !point->info().empty();
}

QStringList ApiImpl::pointIdList() const { return m_model->points.ids(); }

bj::object ApiImpl::groupData(const QString& id) const {
  const auto* group = m_model->groups.find(status::key(id));
  return group ? group->attr() : bj::object{};
}

QStringList ApiImpl::groupIdList() const { return m_model->groups.ids(); }

bj::object ApiImpl::sceneData(const QString& id) const {
  const auto* scene = json::getObject(m_model->scenes, status::key(id));
  return scene ? *scene : bj::object{};
}

QStringList ApiImpl::sceneIdList() const {
  QStringList out;
  for (const auto& kv : m_model->scenes) out.append(qid(kv.key()));
  return out;
}

bj::object ApiImpl::getSiteList() const {
  bj::object out;
  for (const auto& [id, site] : m_model->sites.entries())
    out[id] = bj::object{{"attr", site->attr()}, {"stat", site->stat()}};
  return out;
}

QStringList ApiImpl::siteIdList() const { return m_model->sites.ids(); }

QStringList ApiImpl::unitNameList() const { return m_model->units.ids(); }

bj::object ApiImpl::getUnitStatus(const QString& id) const {
  const auto* unit = m_model->units.find(status::key(id));
  if (!unit) return {};
  return bj::object{{"connected", unit->connectionStat()},
                    {"rent_stat", json::fromQ(unit->rentStat())},
                    {"occ_stat", json::fromQ(unit->occStat())},
                    {"rem_rent_op", unit->remoteRentOperation()}};
}

StateMap ApiImpl::getRtEnergyData() const { return m_model->energy.get()->state(); }

PointRegistry& ApiImpl::pointRegistry() { return m_model->points; }
GroupRegistry& ApiImpl::groupRegistry() { return m_model->groups; }
UnitRegistry& ApiImpl::unitRegistry() { return m_model->units; }
SiteRegistry& ApiImpl::siteRegistry() { return m_model->sites; }
const SiteRegistry& ApiImpl::siteRegistry() const { return m_model->sites; }
std::shared_ptr<PointStatus> ApiImpl::getPointStatusProvider(const QString& id) const {
  return m_model->pointProvider.get(id);
}
std::shared_ptr<GroupStatus> ApiImpl::getGroupStatusProvider(const QString& id) const {
  return m_model->groupProvider.get(id);
}
std::shared_ptr<UnitStatus> ApiImpl::getUnitStatusProvider(const QString& id) const {
  return m_model->unitProvider.get(id);
}
std::shared_ptr<SiteStatus> ApiImpl::getSiteStatusProvider(const QString& id) const {
  return m_model->siteProvider.get(id);
}
std::shared_ptr<RtEnergyStatus> ApiImpl::getRtEnergyStatusProvider() const { return m_model->energy.get(); }

// ---- Refreshes ------------------------------------------------------------------------

// A read that fails (refused, not sent or unanswered) keeps the list on screen unless
// `keepOnFailure` is false; an answered read of an empty map empties it.
QCoro::Task<Sent> ApiImpl::reloadGroups(bool keepOnFailure) {
  QPointer<ApiImpl> self(this);
  auto groups = co_await _requestFuncData(funcMessage("group", "get_groups"));
  if (!self) co_return Sent::unknown(QString::fromLatin1(unknown_why::kLinkLost));
  if (!groups) {
    if (!keepOnFailure) {
      dropGroups();
      m_model->groupProvider.discard();
    }
    co_return Sent(groups);
  }
  // In a site the favourites are the site account's: read them before the group build
  // decides whether every group becomes a favourite.
  if (m_controller.siteId()) {
    const Sent favorites = co_await m_controller.accounts().updateFavorite();
    if (!self) co_return Sent::unknown(QString::fromLatin1(unknown_why::kLinkLost));
    if (favorites.isUnknown()) co_return favorites;
  }
  dropGroups();
  m_model->groupProvider.discard();
  buildGroups(std::move(*groups));
  co_await built();
  if (!self) co_return Sent::unknown(QString::fromLatin1(unknown_why::kLinkLost));
  co_return Sent::answered({});
}

QCoro::Task<Sent> ApiImpl::reloadScenes(bool keepOnFailure) {
  QPointer<ApiImpl> self(this);
  auto scenes = co_await _requestFuncData(funcMessage("scene", "get_scenes"));
  if (!self) co_return Sent::unknown(QString::fromLatin1(unknown_why::kLinkLost));
  if (!scenes) {
    if (!keepOnFailure) {
      m_model->scenes = bj::object{};
      m_scenesUnread = true;
    }
    co_return Sent(scenes);
  }
  buildScenes(std::move(*scenes));
  co_return Sent::answered({});
}

QCoro::Task<Sent> ApiImpl::updateGroup() { return reloadGroups(true); }

QCoro::Task<Sent> ApiImpl::updateScene() { return reloadScenes(true); }

QCoro::Task<Sent> ApiImpl::initSiteData() {
  if (!m_controller.siteId()) co_return Sent::notSent(not_sent::kInvalid);
  QPointer<ApiImpl> self(this);
  const Sent gone = Sent::unknown(unknown_why::kLinkLost);
  // The lists held so far belong to the manager or to another site, whose point
  // identifiers would address this site's points: they go first, and a read of this site
  // that fails or gets no answer leaves its list empty. A read without answer ends the load.
  dropGroups();
  m_model->groupProvider.discard();
  m_model->scenes = bj::object{};
  m_scenesUnread = true;
  auto points = co_await _requestData(plainCommand("mplist"));
  if (!self) co_return gone;
  const Sent pointsRead = points ? Sent::answered({}) : Sent(points);
  createPointList(points ? std::move(*points) : bj::object{});
  co_await built();
  if (!self) co_return gone;
  if (points.isUnknown()) co_return pointsRead;
  auto groups = co_await _requestFuncData(funcMessage("group", "get_groups"));
  if (!self) co_return gone;
  if (groups.isUnknown()) co_return Sent(groups);
  if (groups) {
    // The favourites are the site account's: read them before the group build decides
    // whether every group becomes a favourite.
    const Sent favorites = co_await m_controller.accounts().updateFavorite();
    if (!self) co_return gone;
    if (favorites.isUnknown()) co_return favorites;
    buildGroups(std::move(*groups));
    co_await built();
    if (!self) co_return gone;
  }
  auto scenes = co_await _requestFuncData(funcMessage("scene", "get_scenes"));
  if (!self) co_return gone;
  if (scenes.isUnknown()) co_return Sent(scenes);
  if (scenes) buildScenes(std::move(*scenes));
  co_return pointsRead;
}

QCoro::Task<Sent> ApiImpl::initUnitStatus() {
  QPointer<ApiImpl> self(this);
  auto units = co_await _requestFuncData(funcMessage("unit_manage", "get_unit_stat"));
  if (!units) co_return Sent(units);
  if (!self) co_return Sent::unknown(unknown_why::kLinkLost);
  Model& m = *m_model;
  m.units.clear();
  m.unitProvider.discard();
  for (auto& kv : *units) {
    auto* status = kv.value().if_object();
    if (!status) continue;
    auto unit = std::make_shared<UnitStatus>(qid(kv.key()), std::move(*status));
    m.units.insert(std::string(view(kv.key())), unit);
    m.unitProvider.add(std::move(unit));
  }
  co_return Sent::answered({});
}

QCoro::Task<Sent> ApiImpl::initRtData() {
  QPointer<ApiImpl> self(this);
  Outcome<bj::object> energy = co_await _requestFuncData(funcMessage("rt_en", "get_data"));
  if (!energy) co_return Sent(energy);
  // A reply without meters is not one the values can be read from: the values held stay.
  if (energy->empty()) co_return Sent::refused(QString::fromLatin1(kNoRtMeters));
  if (!self) co_return Sent::unknown(QString::fromLatin1(unknown_why::kLinkLost));
  m_model->energy.get()->init(std::move(*energy));
  co_return Sent::answered({});
}

QCoro::Task<Outcome<bj::object>> ApiImpl::getPointList() {
  if (m_accountClass != QLatin1String("Admin"))
    co_return Outcome<bj::object>::notSent(QString::fromLatin1(not_sent::kNoRight));
  co_return co_await _requestData(plainCommand("get_point_list"));
}

QCoro::Task<Outcome<bj::object>> ApiImpl::getSite(QString site) {
  co_return co_await _requestFuncData(msmCommand("get_site", site), true);
}

namespace {

// Point identifier -> label; anything that is not a text is left out.
bj::object textsOnly(const bj::object& data) {
  bj::object out;
  for (const auto& kv : data)
    if (kv.value().is_string()) out.emplace(kv.key(), kv.value());
  return out;
}

}  // namespace

QCoro::Task<Outcome<bj::object>> ApiImpl::tempTargetList(QString site) {
  co_return (co_await _requestFuncData(msmCommand("temp_targ_list", site), true)).then(textsOnly);
}

QCoro::Task<Outcome<bj::object>> ApiImpl::valueTargetList(QString site) {
  co_return (co_await _requestFuncData(msmCommand("val_targ_list", site), true)).then(textsOnly);
}

}  // namespace zelmo
