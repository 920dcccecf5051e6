#include "ZelmoLib/status/active_alerts.h"

#include <algorithm>

#include "ZelmoLib/api/model_reads.h"
#include "ZelmoLib/connection/zelmo_controller.h"
#include "ZelmoLib/json_util.h"
#include "ZelmoLib/status/alert_codes.h"
#include "ZelmoLib/status/point_status.h"
#include "ZelmoLib/status/site_status.h"

namespace zelmo {

namespace bj = boost::json;

namespace {

// The keys of a flag map whose flag is true, in the map's order.
QStringList setFlags(const bj::object& state, std::string_view key) {
  QStringList out;
  if (const bj::object* flags = json::getObject(state, key))
    for (const auto& kv : *flags)
      if (kv.value().is_bool() && kv.value().get_bool()) out << json::toQ(kv.key());
  return out;
}

// When each entry flagged now was first seen, kept with the connection: the main page (and
// with it this object) is made anew on entering and leaving a site, and an entry the new
// lists leave out (a manager's sites while a site is entered) keeps its time until it is
// seen again without a flag.
class FirstSeenTimes : public QObject {
 public:
  using QObject::QObject;
  QHash<QString, std::pair<QDateTime, bool>> times;
};

// Whether a flag of the flag map `key` is true.
bool anyFlag(const bj::object& state, std::string_view key) {
  if (const bj::object* flags = json::getObject(state, key))
    for (const auto& kv : *flags)
      if (kv.value().is_bool() && kv.value().get_bool()) return true;
  return false;
}

// A point shows a flag as its tile shows it: one that does not communicate shows none.
bool pointFlagged(const bj::object& state) {
  const bj::value* comm = json::member(state, "comm_stat");
  const bool communicates = !comm || !comm->is_bool() || comm->get_bool();
  return communicates && (anyFlag(state, "error") || anyFlag(state, "alert"));
}

bool siteFlagged(const StateMap& state) {
  const bj::object* stat = state ? json::getObject(*state, "stat") : nullptr;
  return stat && (json::isTrue(*stat, "error") || json::isTrue(*stat, "alert"));
}

}  // namespace

QHash<QString, std::pair<QDateTime, bool>>& ActiveAlerts::firstSeen() {
  ZelmoController* c = m_controller;
  if (!c) return m_ownFirstSeen;
  auto* kept = c->findChild<FirstSeenTimes*>(QStringLiteral("activeAlertsFirstSeen"), Qt::FindDirectChildrenOnly);
  if (!kept) {
    kept = new FirstSeenTimes(c);
    kept->setObjectName(QStringLiteral("activeAlertsFirstSeen"));
  }
  return kept->times;
}

ActiveAlerts::ActiveAlerts(ZelmoController* controller, QObject* parent) : QObject(parent), m_controller(controller) {
  if (controller) {
    // New lists come with new holders: follow those.
    connect(controller, &ZelmoController::listsReloaded, this, [this] { rescan(); });
    connect(controller, &ZelmoController::pointsPushed, this,
            [this](const std::vector<PushedPoint>& points) { pointsPushed(points); });
  }
  rescan();
}

ActiveAlerts::~ActiveAlerts() = default;

void ActiveAlerts::rescan() {
  m_guards.clear();  // ends the connections to the sites followed so far
  m_points.clear();
  m_sites.clear();
  m_site.clear();
  if (ZelmoController* c = m_controller) {
    m_site = c->siteId().value_or(QString());
    // A manager's own lists are its sites; the points it still holds are those of the site
    // last entered, whose faults its site's row carries.
    const bool overview = c->isMultiSiteManager() && !c->siteId();
    if (!overview) {
      const PointRegistry& points = c->model().pointRegistry();
      for (const auto& [id, point] : points.entries()) {
        if (!pointFlagged(point->state())) continue;
        Watched w{ActiveAlert::Kind::Point, QString::fromStdString(id), nullptr, point, {}, false};
        update(w, true, true);
        m_points.insert(w.id, std::move(w));
      }
      // A point listed again without a flag forgets when it was seen with one.
      auto& seen = firstSeen();
      const QString prefix = keyOf({ActiveAlert::Kind::Point, QString(), nullptr, nullptr, {}, false});
      for (auto it = seen.begin(); it != seen.end();) {
        const QString id = it.key().startsWith(prefix) ? it.key().mid(prefix.size()) : QString();
        if (!id.isEmpty() && !m_points.contains(id) && points.contains(status::key(id)))
          it = seen.erase(it);
        else
          ++it;
      }
    }
    // An entered site's lists are its points; its manager's sites are the manager's page's.
    if (!c->siteId()) {
      for (const QString& id : c->model().siteIdList()) {
        std::shared_ptr<SiteStatus> holder = c->model().getSiteStatusProvider(id);
        if (holder) m_sites.push_back({ActiveAlert::Kind::Site, id, std::move(holder), nullptr, {}, false});
      }
    }
  }
  for (std::size_t i = 0; i < m_sites.size(); ++i) {
    auto guard = std::make_unique<QObject>();
    connect(m_sites[i].holder.get(), &ObservableBase::changed, guard.get(), [this, i] {
      Watched& w = m_sites[i];
      const bool was = w.since.isValid();
      // A push to a site with no flag before or after changes no entry.
      if (update(w, siteFlagged(w.holder->state()), false) || was) publish();
    });
    m_guards.push_back(std::move(guard));
    update(m_sites[i], siteFlagged(m_sites[i].holder->state()), true);
  }
  publish();
}

void ActiveAlerts::pointsPushed(const std::vector<PushedPoint>& points) {
  ZelmoController* c = m_controller;
  if (!c || (c->isMultiSiteManager() && !c->siteId())) return;
  bool changed = false;
  for (const auto& [pointId, point] : points) {
    const bool flagged = pointFlagged(point->state());
    const QString id = QString::fromUtf8(pointId.data(), qsizetype(pointId.size()));
    auto it = m_points.find(id);
    if (it == m_points.end()) {
      // A push to a point with no flag before or after changes no entry.
      if (!flagged) continue;
      std::shared_ptr<const PointRecord> held = c->model().pointRegistry().shared(pointId);
      if (held.get() != point) continue;  // a point of lists no longer held
      Watched w{ActiveAlert::Kind::Point, id, nullptr, std::move(held), {}, false};
      update(w, true, false);
      m_points.insert(w.id, std::move(w));
    } else if (!update(*it, flagged, false)) {
      m_points.erase(it);
    }
    changed = true;
  }
  if (changed) publish();
}

bool ActiveAlerts::update(Watched& w, bool flagged, bool atStart) {
  const QString key = keyOf(w);
  auto& seen = firstSeen();
  if (!flagged) {
    w.since = {};
    w.seenAtStart = false;
    seen.remove(key);
  } else if (!w.since.isValid()) {
    if (auto kept = seen.constFind(key); kept != seen.cend()) {
      w.since = kept->first;
      w.seenAtStart = kept->second;
    } else if (auto site = seen.constFind(QStringLiteral("site:") + m_site);
               atStart && w.kind == ActiveAlert::Kind::Point && !m_site.isEmpty() && site != seen.cend()) {
      // A fault found on entering a site is one its site's row carried on the manager's
      // overview: it keeps that row's age.
      w.since = site->first;
      w.seenAtStart = site->second;
      seen.insert(key, {w.since, w.seenAtStart});
    } else {
      w.since = QDateTime::currentDateTime();
      w.seenAtStart = atStart;
      seen.insert(key, {w.since, w.seenAtStart});
    }
  }
  return flagged;
}

QString ActiveAlerts::keyOf(const Watched& w) const {
  // Sites of one manager share their points' identifiers.
  if (w.kind == ActiveAlert::Kind::Site) return QStringLiteral("site:") + w.id;
  return (m_site.isEmpty() ? QString() : m_site + QLatin1Char('/')) + QStringLiteral("point:") + w.id;
}

QStringList ActiveAlerts::shownFlags(const bj::object& state, const bj::object& info) {
  QStringList out;
  for (const char* kind : {"error", "alert"})
    for (const QString& code : setFlags(state, kind)) out << flagText(QString::fromLatin1(kind), code, info);
  return out;
}

void ActiveAlerts::publish() {
  // The flagged points in the order of the point list, then the sites.
  std::vector<std::pair<std::size_t, const Watched*>> points;
  points.reserve(std::size_t(m_points.size()));
  if (ZelmoController* c = m_controller) {
    const PointRegistry& registry = c->model().pointRegistry();
    for (const Watched& w : m_points) points.emplace_back(registry.placeOf(status::key(w.id)).value_or(SIZE_MAX), &w);
  }
  std::sort(points.begin(), points.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  QList<ActiveAlert> next;
  auto add = [&next](const Watched& w) {
    ActiveAlert a;
    a.kind = w.kind;
    a.id = w.id;
    a.since = w.since;
    a.seenAtStart = w.seenAtStart;
    if (w.kind == ActiveAlert::Kind::Point) {
      const bj::object& info = w.point->info();
      const bj::object& state = w.point->state();
      a.name = json::stringOr(info, "name");
      a.errors = setFlags(state, "error");
      a.alerts = setFlags(state, "alert");
      a.shown = shownFlags(state, info);
    } else {
      const auto& site = static_cast<const SiteStatus&>(*w.holder);
      a.name = site.name();
      const bj::object stat = site.stat();
      if (json::isTrue(stat, "error")) a.errors << QStringLiteral("error");
      if (json::isTrue(stat, "alert")) a.alerts << QStringLiteral("alert");
    }
    if (a.name.isEmpty()) a.name = a.id;
    next << std::move(a);
  };
  for (const auto& [place, w] : points) add(*w);
  for (const Watched& w : m_sites)
    if (w.since.isValid()) add(w);
  if (next == m_list.value()) return;
  const int count = int(next.size());
  m_list.set(std::move(next));
  m_count.set(count);
  Q_EMIT changed();
}

}  // namespace zelmo
