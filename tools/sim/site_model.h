#pragma once
// The state of one simulated site and the controller's answers to requests about it.
//
// A site is a JSON object (the site file, see demo_site.json):
//   "identity"   {"mac", "model", "version", "name"}
//   "temp_unit", "functions", "time" (optional fixed clock {"date","time"})
//   "accounts"   {account id: {"name", "passwd", "class", "auth", "favorite", "lang", ...}}
//   "points", "groups", "scenes"      as the point list, group and scene replies hold them
//   "schedule"   {"program", "pattern", "calendar"}, "interlock" {"program"},
//   "em_stop"    {program id: program}, "changeover" {group id: group}
//   "rt_en"      {meter id: meter record}; the records of modelled meters and their sums
//                are computed from "meter_model" and what ran (see energy.h)
//   "documents"  {document name: JSON value}
//   "history"    [[stamp, type, action, target, detail, operator], ...]: what happens while the
//                simulator runs (log-ins and log-outs, operations, scene, schedule and
//                interlock runs, alerts, account changes, check-ins) is added to it
//   "sim_start"  the site clock when the simulator first served the site ("yyyyMMddHHmmss")
//   "images"     {image name: base64 text} (the simulator adds generated floor plans)
//
// `handle` takes one request of a session and gives the messages to send back to it and
// the pushes for every logged-in session. Anything it cannot read gets a refusal
// ({"result": "NG"} under the request's word, or under its sub-command for function
// commands); it never throws.
#include <QDateTime>
#include <QString>
#include <boost/json.hpp>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace zelmo::sim {

namespace energy {
class Energy;
}

struct Output {
  std::vector<boost::json::array> replies;  // to the session that asked
  std::vector<boost::json::array> pushes;   // to every logged-in session
};

class SiteModel {
 public:
  explicit SiteModel(boost::json::object site);

  // Reads a site file; none when it cannot be read or is not a JSON object.
  static std::optional<boost::json::object> readSiteFile(const QString& path, QString* error = nullptr);
  // A large generated site: `points` points of every type, one group per ten points.
  static boost::json::object generated(int points);

  // One request of `session`, which is logged in as the account in `login` (empty before
  // the login); a successful login writes the account id there.
  Output handle(const boost::json::array& message, QString& login);

  boost::json::object& site() { return m_site; }
  const boost::json::object& site() const { return m_site; }
  boost::json::object identity() const;
  boost::json::object clock() const;
  // The site's clock as a date and time.
  QDateTime now() const;

  // One step of the slow simulation (call every few seconds): rooms warm and cool by the
  // time passed on the site's clock (see rooms.h), meters count, an alert comes and goes,
  // and the areas run what is due (schedules, interlocks, ...).
  // Returns the pushes it makes.
  std::vector<boost::json::array> tick();
  // The alert of the slow simulation comes every kAlertEvery steps and goes kAlertFor later.
  static constexpr unsigned kAlertEvery = 200;
  static constexpr unsigned kAlertFor = 20;
  // ["time", {"date", "time"}] with the simulator's clock.
  boost::json::array timePush() const;

  // Applies an attribute map to a point, as an operation does; the changes made (empty
  // when nothing changed). Refused (none) when the point is unknown or the map is no map.
  std::optional<boost::json::object> applyToPoint(const QString& pointId, const boost::json::object& attrs);

  // The next request whose command word or family sub-command is `word` is refused
  // ("NG" in the request's form) or left unanswered; once.
  enum class Failure { Refuse, Silent };
  void failOnce(const QString& word, Failure how) { m_failOnce[word] = how; }
  bool failurePending(const QString& word) const { return m_failOnce.count(word) != 0; }

  // A top-level member of the site as an object (made one when missing or of another kind).
  boost::json::object& section(std::string_view key);
  // Adds a record to the site's event history ("history": [stamp, type, action, target,
  // detail, operator]), which ["data", ["get_history"]] reads by day; stamped with the
  // site's clock, or with `at` when given (the history stays in time order).
  void record(const QString& type, const QString& action, const QString& target, const boost::json::value& detail,
              const QString& operatorName, const QDateTime& at = QDateTime());
  // The name of an account, by its id; empty when there is none.
  QString accountName(const QString& accountId) const;
  boost::json::object visiblePoints(const boost::json::object& account) const;
  bool canSee(const boost::json::object& account, std::string_view pointId) const;
  // The energy figures of whole days and months that have passed (energy.h): kept, so that
  // they never change and the readings since the meters' start stay cheap.
  std::map<std::string, std::vector<double>>& energyKept() const { return m_energyKept; }

 private:
  Output handleLoggedIn(const QString& word, const boost::json::value* payload, const boost::json::object& account,
                        const QString& accountId);
  boost::json::array login(const boost::json::value* payload, QString& login);
  boost::json::array operate(const boost::json::value* payload, const boost::json::object& account, Output& out);
  boost::json::array groupCommand(const QString& sub, const boost::json::value* arg, bool admin);
  boost::json::array sceneCommand(const QString& sub, const boost::json::value* arg, const QString& accountId,
                                  Output& out);
  boost::json::array programCommand(const QString& family, const QString& sub, const boost::json::value* arg);
  boost::json::array accountCommand(const QString& word, const boost::json::value* payload,
                                    const boost::json::object& account);
  boost::json::array dataCommand(const QString& family, const QString& sub, const boost::json::value* arg);
  QString newId(const QString& prefix, const boost::json::object& in) const;
  // Brings the points of modelled meters to their model's reading (and flow) by the site's
  // clock; the changes made, by point.
  boost::json::object readMeters(energy::Energy& energy);
  // Brings what each air conditioner and chiller reports doing ("actual_mode") in line with
  // what its energy is booked as at the site's clock; the changes made, by point.
  boost::json::object reportDuty();

  boost::json::object m_site;
  unsigned m_tick = 0;
  QString m_alertPoint;
  std::map<QString, Failure> m_failOnce;
  mutable std::map<std::string, std::vector<double>> m_energyKept;
};

}  // namespace zelmo::sim
