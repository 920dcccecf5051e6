#include "ZelmoLib/status/active_alerts.h"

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
  }
  rescan();
}

ActiveAlerts::~ActiveAlerts() = default;

void ActiveAlerts::rescan() {
  m_guards.clear();  // ends the connections to the holders followed so far
  m_watched.clear();
  m_site.clear();
  if (ZelmoController* c = m_controller) {
    m_site = c->siteId().value_or(QString());
    // A manager's own lists are its sites; the points it still holds are those of the site
    // last entered, whose faults its site's row carries.
    const bool overview = c->isMultiSiteManager() && !c->siteId();
    if (!overview)
      for (const QString& id : c->model().pointIdList()) {
        std::shared_ptr<PointStatus> holder = c->model().getPointStatusProvider(id);
        if (holder) m_watched.push_back({ActiveAlert::Kind::Point, id, std::move(holder), {}, false});
      }
    // An entered site's lists are its points; its manager's sites are the manager's page's.
    if (!c->siteId()) {
      for (const QString& id : c->model().siteIdList()) {
        std::shared_ptr<SiteStatus> holder = c->model().getSiteStatusProvider(id);
        if (holder) m_watched.push_back({ActiveAlert::Kind::Site, id, std::move(holder), {}, false});
      }
    }
  }
  for (std::size_t i = 0; i < m_watched.size(); ++i) {
    auto guard = std::make_unique<QObject>();
    connect(m_watched[i].holder.get(), &ObservableBase::changed, guard.get(), [this, i] {
      const bool was = m_watched[i].since.isValid();
      update(i, false);
      // A push to a point with no flag before or after changes no entry.
      if (was || m_watched[i].since.isValid()) publish();
    });
    m_guards.push_back(std::move(guard));
    update(i, true);
  }
  publish();
}

void ActiveAlerts::update(std::size_t index, bool atStart) {
  Watched& w = m_watched[index];
  const StateMap state = w.holder->state();
  bool flagged = false;
  if (state) {
    if (w.kind == ActiveAlert::Kind::Point) {
      // As the tile shows them: a point that does not communicate shows no flag.
      const bj::value* comm = json::member(*state, "comm_stat");
      const bool communicates = !comm || !comm->is_bool() || comm->get_bool();
      flagged = communicates && (!setFlags(*state, "error").isEmpty() || !setFlags(*state, "alert").isEmpty());
    } else {
      const bj::object* stat = json::getObject(*state, "stat");
      flagged = stat && (json::isTrue(*stat, "error") || json::isTrue(*stat, "alert"));
    }
  }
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
    } else {
      w.since = QDateTime::currentDateTime();
      w.seenAtStart = atStart;
      seen.insert(key, {w.since, w.seenAtStart});
    }
  }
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
  QList<ActiveAlert> next;
  for (const Watched& w : m_watched) {
    if (!w.since.isValid()) continue;
    const StateMap state = w.holder->state();
    ActiveAlert a;
    a.kind = w.kind;
    a.id = w.id;
    a.since = w.since;
    a.seenAtStart = w.seenAtStart;
    if (w.kind == ActiveAlert::Kind::Point) {
      a.name = json::stringOr(static_cast<const PointStatus&>(*w.holder).info(), "name");
      const bj::object& info = static_cast<const PointStatus&>(*w.holder).info();
      a.errors = setFlags(*state, "error");
      a.alerts = setFlags(*state, "alert");
      a.shown = shownFlags(*state, info);
    } else {
      const auto& site = static_cast<const SiteStatus&>(*w.holder);
      a.name = site.name();
      const bj::object stat = site.stat();
      if (json::isTrue(stat, "error")) a.errors << QStringLiteral("error");
      if (json::isTrue(stat, "alert")) a.alerts << QStringLiteral("alert");
    }
    if (a.name.isEmpty()) a.name = a.id;
    next << std::move(a);
  }
  if (next == m_list.value()) return;
  const int count = int(next.size());
  m_list.set(std::move(next));
  m_count.set(count);
  Q_EMIT changed();
}

}  // namespace zelmo
