#pragma once
// The points (and, on a multi-site manager, the sites) whose error or alert flags are set
// now, read live from their status holders: what the home page lists and the navigation
// bar counts, so that an alert is seen wherever the point is placed, or on no page at all.
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <boost/json.hpp>
#include <memory>
#include <utility>
#include <vector>

#include "ZelmoLib/observable.h"
#include "app_export.h"

namespace zelmo {

class ZelmoController;
class PointRecord;
struct PushedPoint;
class StatusNotifier;

struct ActiveAlert {
  enum class Kind { Point, Site };
  Kind kind = Kind::Point;
  QString id;
  QString name;
  // A point: its error codes as the controller sends them, and its alert keys (word keys).
  // A site: "error" and/or "alert".
  QStringList errors;
  QStringList alerts;
  // A point's flags as shown, errors first, each with its meaning where it has one.
  QStringList shown;
  // When this window first saw a flag of the entry set; `seenAtStart` when it was already
  // set as the lists were read (it may have been set long before).
  QDateTime since;
  bool seenAtStart = false;

  bool operator==(const ActiveAlert&) const = default;
};

class ZELMO_MODEL_EXPORT ActiveAlerts : public QObject {
  Q_OBJECT
 public:
  // Follows the controller's points, or a manager's sites while no site is entered (the
  // points of a site left behind are the site's, not the manager's); the lists are taken
  // again whenever the controller has loaded new ones. The points are heard through the
  // connection's `pointsPushed`: only the flagged ones are kept here, so a site of a hundred
  // thousand points costs no connection and no entry a point.
  explicit ActiveAlerts(ZelmoController* controller, QObject* parent = nullptr);
  ~ActiveAlerts() override;

  // The entries flagged now, in the order of the controller's lists (points first).
  const QList<ActiveAlert>& list() const { return m_list.value(); }
  // The same as a holder, for controls that follow it.
  Observable<QList<ActiveAlert>>& entries() { return m_list; }
  // How many entries are flagged now; changes with the list.
  Observable<int>& count() { return m_count; }

  // Takes the controller's lists again (also done on every new login's lists).
  void rescan();

  // The set flags of a point's state as shown (`ActiveAlert::shown`), read with the point's
  // information `info`.
  static QStringList shownFlags(const boost::json::object& state, const boost::json::object& info);

 Q_SIGNALS:
  void changed();

 private:
  struct Watched {
    ActiveAlert::Kind kind;
    QString id;
    // A site's notifier; a point's record.
    std::shared_ptr<StatusNotifier> holder;
    std::shared_ptr<const PointRecord> point;
    QDateTime since;
    bool seenAtStart = false;
  };
  // Sets `w.since` as the flag of `w` is now (`flagged`); false when it is not flagged.
  bool update(Watched& w, bool flagged, bool atStart);
  // Takes the points a slice of pushes changed.
  void pointsPushed(const std::vector<PushedPoint>& points);
  void publish();

  QString keyOf(const Watched& w) const;
  QHash<QString, std::pair<QDateTime, bool>>& firstSeen();

  QPointer<ZelmoController> m_controller;
  // The flagged points by identifier, and every site of a manager (they are few).
  QHash<QString, Watched> m_points;
  std::vector<Watched> m_sites;
  // The site entered when the lists were taken (its points' keys carry it).
  QString m_site;
  // Without a controller: the first-seen times of this object alone.
  QHash<QString, std::pair<QDateTime, bool>> m_ownFirstSeen;
  std::vector<std::unique_ptr<QObject>> m_guards;
  Observable<QList<ActiveAlert>> m_list;
  Observable<int> m_count{0};
};

}  // namespace zelmo
