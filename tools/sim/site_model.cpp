/*
 * Keeps a simulated site as one JSON object and answers protocol requests against it, putting the
 * asker's replies and the pushes for the sessions apart in an `Output`. A request enters at
 * `handle`, which settles forced failures and the login; `handleLoggedIn` then offers it to the
 * areas before the built-in commands. Operations and scene runs both change points through
 * `applyToPoint`, so that running modes and the live record follow. `tick` moves the same JSON on
 * by one step: rooms, unit duty, meters, alert, energy records, areas, trend log, in that order.
 * The constructor fills in the sections and begins the run record, which both paths rely on.
 */
#include "sim/site_model.h"

#include <QCryptographicHash>
#include <QDate>
#include <QDateTime>
#include <QFile>
#include <QHash>
#include <algorithm>
#include <cmath>
#include <functional>

#include "ZelmoLib/json_util.h"
#include "sim/area.h"
#include "sim/areas/iaq.h"
#include "sim/energy.h"
#include "sim/meters.h"
#include "sim/replies.h"
#include "sim/rooms.h"
#include "sim/runs.h"

namespace zelmo::sim {

namespace bj = boost::json;

namespace {

// A definition map whose "name" has 1 to 50 characters, and which holds a `member` of
// the kind given (none: no such check); none otherwise.
const bj::object* namedDefinition(const bj::value* v, const char* member = nullptr, bj::kind kind = bj::kind::null) {
  const auto* o = v ? v->if_object() : nullptr;
  if (!o) return nullptr;
  const auto name = json::getString(*o, "name");
  // The length is that of a QString, so a character outside the basic plane takes two of the 50.
  // The result points into the request value and is good only as long as that is.
  if (!name || name->isEmpty() || name->size() > 50) return nullptr;
  // The kind must match exactly. Groups ask for an array under "mp" and scenes for an object under
  // "action"; programs name no member, so for them the name alone decides.
  if (member && (!o->if_contains(member) || o->at(member).kind() != kind)) return nullptr;
  return o;
}

// Removes the entry that a text argument names; false when there is none.
bool eraseById(bj::object& store, const bj::value* arg) {
  const auto id = idOf(arg);
  // The count of erased entries tells a real deletion from an unknown id, so deleting the same id
  // twice succeeds once and then returns false, which the callers answer as refused.
  return id && store.erase(key(*id)) > 0;
}

// The attributes whose values are live status, and so come back in a "cos" push.
bool isValidValue(std::string_view attr, const bj::value& v) {
  if (attr == "stat" || attr == "freshup") return v.is_string() && (v.get_string() == "on" || v.get_string() == "off");
  if (attr == "lock" || attr == "shutter")
    return v.is_string() && (v.get_string() == "open" || v.get_string() == "close");
  // The finiteness test comes after the number test because the dereference needs a value. Ranges
  // such as "csp_range" are not looked at here.
  if (attr == "sp" || attr == "csp" || attr == "hsp" || attr == "av" || attr == "hum_sp")
    return json::asNumber(v).has_value() && std::isfinite(*json::asNumber(v));
  if (attr == "rgbw") return json::asInt(v).has_value();
  // Any other attribute passes with any value, and `applyToPoint` then stores it on the point as
  // sent.
  return true;
}

// What a point with a mode does now (rooms::work): an air conditioner by its room as it
// reports it, other points (a chiller, whose water the site's units ask for) in their mode.
// None for a point without a mode the simulator knows.
std::optional<rooms::Work> workOf(const bj::object& point) {
  const bool room = json::stringOr(point, "type") == QLatin1String("Ac");
  rooms::Work w = rooms::work(point, room ? json::getNumber(point, "temp") : std::nullopt);
  if (w.mode.isEmpty()) return std::nullopt;
  return w;
}

// Brings "actual_mode" in line with the point's mode and room; true when it changed.
bool updateRunningMode(bj::object& point) {
  // Sets "actual_mode" alone and notes nothing in the live record, because the constructor calls
  // it before `runs::begin`. Once the record runs, `report` does this job together with "thermo".
  const auto w = workOf(point);
  if (!w) return false;
  if (const auto* have = point.if_contains("actual_mode"); have && json::asString(*have) == w->mode) return false;
  point["actual_mode"] = json::fromQ(w->mode);
  return true;
}

// What a unit does, and reports: the mode it runs in ("actual_mode") and whether it works in
// it ("thermo": "off" while it only moves air, `doing` "F"); the changes made. The live record
// takes it (runs::note), the unit's energy is booked by it and its room moves by it
// (rooms::step).
bj::object report(bj::object& point, const rooms::Work& w, const QString& doing) {
  // Writes each new value to the point and to the change list at once, so a push can never differ
  // from the stored state; a second call with the same duty returns an empty object. `doing` comes
  // apart from `w` because the caller may idle a point: a chiller in mode "C" given "F" keeps
  // "actual_mode" "C" and gets "thermo" "off".
  bj::object changes;
  const bj::value mode = json::fromQ(w.mode);
  if (const auto* have = point.if_contains("actual_mode"); !have || *have != mode)
    changes["actual_mode"] = point["actual_mode"] = mode;
  const bj::value thermo = doing == QLatin1String("C") || doing == QLatin1String("H") ? "on" : "off";
  if (const auto* have = point.if_contains("thermo"); !have || *have != thermo)
    changes["thermo"] = point["thermo"] = thermo;
  return changes;
}

// The meters' figures of the whole days before a site's start (and of the months that ended
// before it): they are made up from the site's definition alone, so that another site of the
// same definition that starts on the same day reads the same ones. A process that starts such a
// site again (a test program does, once a test) works them out once. Keyed by the definition's
// hash and the start day; only what a site worked out while it was made is filed.
std::map<std::string, std::map<std::string, std::vector<double>>>& madeUpFigures() {
  // Lives until the process ends. References to its entries stay good while others are added, as
  // std::map does not move its nodes; the constructor holds one across its meter reading. There is
  // no lock, so sites must be made on one thread.
  static std::map<std::string, std::map<std::string, std::vector<double>>> figures;
  return figures;
}

}  // namespace

SiteModel::SiteModel(bj::object site) : m_site(std::move(site)) {
  // Hashed before anything below adds to the site. "sim_start" carries the time to the second, so
  // a hash taken after it would differ from one start to the next and the filed figures would not
  // be found again.
  const std::string definition =
      QCryptographicHash::hash(QByteArray::fromStdString(json::write(m_site)), QCryptographicHash::Sha256)
          .toHex()
          .toStdString();
  // Called for its side effect: a missing section, or one that is not an object, becomes an empty
  // object. Making them all now also means that later calls of `section` for these names add no
  // top-level key, which could move the values that held references point to.
  for (const char* s : {"accounts", "points", "groups", "scenes", "schedule", "interlock", "em_stop", "changeover",
                        "rt_en", "documents", "images", "functions"})
    section(s);
  // `programCommand` calls `as_object` on these stores without a test, and that throws on any
  // other kind, so each must be an object from here on.
  auto& sched = section("schedule");
  for (const char* s : {"program", "pattern", "calendar"})
    if (!sched.if_contains(s) || !sched[s].is_object()) sched[s] = bj::object{};
  auto& inter = section("interlock");
  // Interlock is given its "program" store only; for a kind it lacks, `programCommand` finds no
  // store and refuses the sub-command.
  if (!inter.if_contains("program") || !inter["program"].is_object()) inter["program"] = bj::object{};
  // Units report what they run in from the start, also in site files that leave it out.
  for (auto& [id, p] : section("points"))
    if (auto* point = p.if_object()) updateRunningMode(*point);
  // A site that already carries a start keeps it. Otherwise the start is taken from the site's own
  // clock, so with a fixed "time" it is that time and not the computer's. It must be in place
  // before the run record begins.
  if (!m_site.contains("sim_start"))
    m_site["sim_start"] = json::fromQ(now().toString(QStringLiteral("yyyyMMddHHmmss")));
  // What the equipment did before and does from now on; the demo starts as its made-up day
  // leaves it.
  runs::begin(*this, json::isTrue(m_site, "made_up_start"));
  // The rooms the made-up day leaves decide what the units run in now.
  reportDuty();
  // Modelled meters read what they have counted by the site's clock, as the equipment ran.
  const QDate startDay = runs::startOf(m_site).date();
  // The start day is part of the key because "before the start" covers different days for the same
  // definition started on another date.
  auto& madeUp = madeUpFigures()[definition + '|' + std::to_string(startDay.toJulianDay())];
  // Starts from a copy of what an equal site filed earlier, so the reading below finds those
  // figures at hand.
  m_energyKept = madeUp;
  energy::Energy energy(*this);
  readMeters(energy);
  // Only figures that lie before the start day are filed for other sites; later ones depend on how
  // this one site was operated. `emplace` leaves a figure that is already filed as it is.
  for (const auto& [key, figure] : m_energyKept)
    if (energy::keptBefore(key, startDay)) madeUp.emplace(key, figure);
}

// An unknown id, or an account without a name, gives an empty string. The run of a scene records
// this as its operator.
QString SiteModel::accountName(const QString& accountId) const {
  const auto* accounts = json::getObject(m_site, "accounts");
  const auto* account = accounts ? json::getObject(*accounts, key(accountId)) : nullptr;
  return account ? json::stringOr(*account, "name") : QString();
}

// A value of another kind under `k` is lost and replaced by an empty object, so `as_object` cannot
// throw. The reference holds only until a new top-level key is added to `m_site`, since a growing
// boost::json object may move its values.
bj::object& SiteModel::section(std::string_view k) {
  auto* v = m_site.if_contains(k);
  if (!v || !v->is_object()) m_site[k] = bj::object{};
  return m_site[k].as_object();
}

// Returns none both when the file cannot be opened and when its text is not a JSON object;
// `error`, if given, tells the two apart and is left alone on success.
std::optional<bj::object> SiteModel::readSiteFile(const QString& path, QString* error) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) {
    if (error) *error = f.errorString();
    return std::nullopt;
  }
  // Kept in a variable because the view passed to the parser points into these bytes.
  const QByteArray text = f.readAll();
  auto site = json::parseObject(std::string_view(text.constData(), static_cast<std::size_t>(text.size())));
  if (!site && error) *error = QStringLiteral("not a JSON object");
  return site;
}

// Returns a copy, empty when the site has no identity; `login` then puts in its own defaults
// member by member.
bj::object SiteModel::identity() const {
  const auto* id = json::getObject(m_site, "identity");
  return id ? *id : bj::object{};
}

// A "time" object in the site stops the clock: it is handed out as it stands at every call, and
// `now`, the history stamps and the simulation all follow it.
bj::object SiteModel::clock() const {
  if (const auto* fixed = json::getObject(m_site, "time")) return *fixed;
  // Both texts come from one reading, so that a call around midnight cannot pair the old date with
  // the new time.
  const QDateTime now = QDateTime::currentDateTime();
  return bj::object{{"date", json::fromQ(now.toString(QStringLiteral("yyyy-MM-dd")))},
                    {"time", json::fromQ(now.toString(QStringLiteral("HH:mm:ss")))}};
}

// Goes through the text of `clock`, so the result has whole seconds and equals what clients are
// told.
QDateTime SiteModel::now() const {
  const bj::object c = clock();
  const QDateTime t(QDate::fromString(json::stringOr(c, "date"), Qt::ISODate),
                    QTime::fromString(json::stringOr(c, "time"), QStringLiteral("HH:mm:ss")));
  // A fixed "time" with a missing or unreadable part gives an invalid value, and the computer's
  // clock steps in.
  return t.isValid() ? t : QDateTime::currentDateTime();
}

bj::array SiteModel::timePush() const { return bj::array{"time", clock()}; }

// ---- requests ---------------------------------------------------------------------

Output SiteModel::handle(const bj::array& message, QString& loginId) {
  // `loginId` is the session's state, owned by the caller: empty before a login, and set or
  // cleared by `login`. The checks run in a fixed order: a readable word, a forced failure, the
  // login, and only then the account.
  Output out;
  const auto* w = json::at(message, 0);
  const auto word = w ? json::asString(*w) : std::nullopt;
  if (!word || word->isEmpty()) {
    out.replies.push_back(bj::array{"error", result("NG")});
    return out;
  }
  // Family words carry an array of sub-command and argument. The sub-command is read this early
  // because a forced failure may be set on it as well as on the word.
  const auto* payload = json::at(message, 1);
  QString sub;
  if (isFamily(*word)) {
    const auto* arr = payload ? payload->if_array() : nullptr;
    const auto* s = arr ? json::at(*arr, 0) : nullptr;
    sub = s ? json::asString(*s).value_or(QString()) : QString();
  }
  // The word is tried first, then the sub-command; an empty name matches nothing. The entry is
  // used up before the answer, so the same request goes through the next time. A failure other
  // than `Refuse` returns an empty output, so the client gets no reply at all. As this comes
  // before the login, a login can be made to fail too.
  for (const QString& name : {*word, sub}) {
    const auto failing = name.isEmpty() ? m_failOnce.end() : m_failOnce.find(name);
    if (failing == m_failOnce.end()) continue;
    const Failure how = failing->second;
    m_failOnce.erase(failing);
    if (how == Failure::Refuse) out.replies.push_back(isFamily(*word) ? funcNg(*word, sub) : ng(*word));
    return out;
  }
  if (*word == QLatin1String("login")) {
    out.replies.push_back(login(payload, loginId));
    return out;
  }
  // The account is looked up anew for each request, so a session whose account has been deleted is
  // refused from its next request on.
  const auto* account = loginId.isEmpty() ? nullptr : json::getObject(section("accounts"), key(loginId));
  if (!account) {
    // Nothing but the login before a login.
    if (isFamily(*word)) {
      const auto* arr = payload ? payload->if_array() : nullptr;
      const auto* s = arr ? json::at(*arr, 0) : nullptr;
      out.replies.push_back(funcNg(*word, s ? json::asString(*s).value_or(QString()) : QString()));
    } else {
      out.replies.push_back(ng(*word));
    }
    return out;
  }
  // A request such as "modify_account" or "set_favorite" may change or erase this very account
  // while its handler still reads the class and name. The copy keeps those as they were when the
  // request came in.
  const bj::object accountCopy = *account;
  return handleLoggedIn(*word, payload, accountCopy, loginId);
}

// The first account whose name and password both match wins. A payload that is not an object
// leaves `name` and `passwd` unset, so every account is skipped and the end of the function
// refuses.
bj::array SiteModel::login(const bj::value* payload, QString& loginId) {
  const auto* req = payload ? payload->if_object() : nullptr;
  const auto name = req ? json::getString(*req, "name") : std::nullopt;
  const auto passwd = req ? json::getString(*req, "passwd") : std::nullopt;
  for (const auto& [id, v] : section("accounts")) {
    const auto* acc = v.if_object();
    if (!acc || !name || !passwd) continue;
    if (json::stringOr(*acc, "name") != *name || json::stringOr(*acc, "passwd") != *passwd) continue;
    loginId = json::toQ(id);
    record(QStringLiteral("system"), QStringLiteral("login"), QString(), bj::object{}, *name);
    const auto ident = identity();
    // Members the site leaves out are filled in so that the reply has the same shape for each
    // site: an account without a class counts as "User", missing rights and favorites become empty
    // objects.
    bj::object reply{{"result", "OK"},
                     {"class", json::fromQ(json::stringOr(*acc, "class", QStringLiteral("User")))},
                     {"id", bj::string(id)},
                     {"auth", acc->if_contains("auth") ? acc->at("auth") : bj::object{}},
                     {"functions", section("functions")},
                     {"favorite", acc->if_contains("favorite") ? acc->at("favorite") : bj::object{}},
                     {"model", ident.if_contains("model") ? ident.at("model") : bj::value("alder")},
                     {"ver", ident.if_contains("version") ? ident.at("version") : bj::value("1.0.0")},
                     {"name", ident.if_contains("name") ? ident.at("name") : bj::value("")},
                     {"temp_unit", json::fromQ(json::stringOr(m_site, "temp_unit", QStringLiteral("C")))},
                     {"time", clock()}};
    return bj::array{"login", std::move(reply)};
  }
  // A failed login also ends an earlier one on the same session, as the id is cleared. It goes
  // into the history only when a name was given, since the name stands there as the operator.
  loginId.clear();
  if (name && !name->isEmpty())
    record(QStringLiteral("system"), QStringLiteral("login_fail"), QString(), bj::object{{"result", "ng_passwd"}},
           *name);
  return bj::array{"login", result("NG")};
}

// The point must exist, even for an administrator. An account whose "auth" has no "points" object
// may see all points; with one, only those set to true. With {"p1": true}, "p1" passes and "p2"
// does not.
bool SiteModel::canSee(const bj::object& account, std::string_view pointId) const {
  const auto* points = json::getObject(m_site, "points");
  if (!points || !points->contains(pointId)) return false;
  const auto* auth = json::getObject(account, "auth");
  const auto* allowed = auth ? json::getObject(*auth, "points") : nullptr;
  return json::stringOr(account, "class") == QLatin1String("Admin") || !allowed || json::isTrue(*allowed, pointId);
}

// Applies the same rule as `canSee` to the whole section. The two must change together, or
// "mplist" would show points that "op" refuses.
bj::object SiteModel::visiblePoints(const bj::object& account) const {
  const auto* points = json::getObject(m_site, "points");
  if (!points) return {};
  const auto* auth = json::getObject(account, "auth");
  const auto* allowed = auth ? json::getObject(*auth, "points") : nullptr;
  if (json::stringOr(account, "class") == QLatin1String("Admin") || !allowed) return *points;
  bj::object out;
  // Walks the site's points and not the list of rights, so a right for a point that no longer
  // exists adds nothing to the answer.
  for (const auto& [id, p] : *points)
    if (json::isTrue(*allowed, id)) out[id] = p;
  return out;
}

Output SiteModel::handleLoggedIn(const QString& word, const bj::value* payload, const bj::object& account,
                                 const QString& accountId) {
  // The order of the branches is the order of precedence: areas, then family words, then plain
  // words, and a refusal for what is left.
  Output out;
  const bool admin = json::stringOr(account, "class") == QLatin1String("Admin");
  {
    Request request{word, QString(), payload, nullptr, &account, accountId, admin, isFamily(word)};
    if (request.family) {
      const auto* arr = payload ? payload->if_array() : nullptr;
      const auto* s = arr ? json::at(*arr, 0) : nullptr;
      request.sub = s ? json::asString(*s).value_or(QString()) : QString();
      request.arg = arr ? json::at(*arr, 1) : nullptr;
    }
    // The first area that returns true has dealt with the request, and nothing below runs. An area
    // can therefore take over a word or sub-command that is also handled here.
    for (const auto& area : areas())
      if (area.handle(*this, request, out)) return out;
  }
  if (isFamily(word)) {
    const auto* arr = payload ? payload->if_array() : nullptr;
    const auto* s = arr ? json::at(*arr, 0) : nullptr;
    const auto sub = s ? json::asString(*s) : std::nullopt;
    // A family request without a text in first place is refused with an empty sub-command, as
    // there is none to send back. Past this test `arr` is known to be set, which the next use
    // relies on.
    if (!sub) {
      out.replies.push_back(funcNg(word, QString()));
      return out;
    }
    const auto* arg = json::at(*arr, 1);
    if (word == QLatin1String("group")) {
      out.replies.push_back(groupCommand(*sub, arg, admin));
    } else if (word == QLatin1String("scene")) {
      // Gets `out` as well, because running a scene pushes changes besides its reply. The account
      // id is needed for the owner of a new scene and for the history.
      out.replies.push_back(sceneCommand(*sub, arg, accountId, out));
    } else if (word == QLatin1String("schedule") || word == QLatin1String("interlock") ||
               word == QLatin1String("em_stop") || word == QLatin1String("changeover")) {
      // Only administrators reach the programs, and that includes reading them with "get_program".
      out.replies.push_back(admin ? programCommand(word, *sub, arg) : funcNg(word, *sub));
    } else {
      out.replies.push_back(dataCommand(word, *sub, arg));
    }
    return out;
  }
  if (word == QLatin1String("mplist")) {
    out.replies.push_back(single(word, visiblePoints(account)));
  } else if (word == QLatin1String("op")) {
    out.replies.push_back(operate(payload, account, out));
  } else if (word == QLatin1String("get_favorite")) {
    const auto* fav = json::getObject(account, "favorite");
    out.replies.push_back(single(word, fav ? *fav : bj::object{}));
  } else if (word == QLatin1String("read_json")) {
    // A request without a name and a name that is not stored end in the same refusal.
    const auto* req = payload ? payload->if_object() : nullptr;
    const auto name = req ? json::getString(*req, "name") : std::nullopt;
    const auto* doc = name ? section("documents").if_contains(key(*name)) : nullptr;
    out.replies.push_back(doc ? single(word, bj::object{{"result", "OK"}, {"data", *doc}}) : ng(word));
  } else if (word == QLatin1String("save_json")) {
    const auto* req = payload ? payload->if_object() : nullptr;
    const auto name = req ? json::getString(*req, "name") : std::nullopt;
    const auto* data = req ? json::member(*req, "data") : nullptr;
    if (!name || name->isEmpty() || !data) {
      out.replies.push_back(ng(word));
    } else {
      // Creates the document or overwrites one of the same name; there is no check for an existing
      // one.
      section("documents")[key(*name)] = *data;
      out.replies.push_back(single(word, result("OK")));
    }
  } else if (word == QLatin1String("load_image")) {
    const auto* req = payload ? payload->if_object() : nullptr;
    const auto name = req ? json::getString(*req, "name") : std::nullopt;
    const auto* img = name ? section("images").if_contains(key(*name)) : nullptr;
    out.replies.push_back(img ? single(word, bj::object{{"result", "OK"}, {"data", *img}}) : ng(word));
  } else if (word == QLatin1String("get_temp_unit")) {
    out.replies.push_back(
        single(word, bj::object{{"temp_unit", json::fromQ(json::stringOr(m_site, "temp_unit", QStringLiteral("C")))}}));
  } else if (word == QLatin1String("get_point_list")) {
    // Point records for the editors: name, type, icon and usage of every point.
    bj::object list;
    if (admin) {
      for (const auto& [id, p] : section("points")) {
        const auto* o = p.if_object();
        if (!o) continue;
        bj::object rec;
        for (const char* k : {"name", "type", "icon", "usage"})
          if (const auto* v = o->if_contains(k)) rec[k] = *v;
        list[id] = std::move(rec);
      }
    }
    out.replies.push_back(admin ? single(word, std::move(list)) : ng(word));
  } else if (word == QLatin1String("get_account_list") || word == QLatin1String("add_account") ||
             word == QLatin1String("modify_account") || word == QLatin1String("delete_account") ||
             word == QLatin1String("change_passwd") || word == QLatin1String("set_favorite")) {
    // These words go on without an admin test, because an account may change its own password and
    // favorites; `accountCommand` decides for each word.
    out.replies.push_back(accountCommand(word, payload, account));
  } else {
    // "check_update" and "update" are refused too: the simulated controller is up to date.
    out.replies.push_back(ng(word));
  }
  return out;
}

// ---- operation --------------------------------------------------------------------

std::optional<bj::object> SiteModel::applyToPoint(const QString& pointId, const bj::object& attrs) {
  // None means refused (no such point, or a value that is not valid), while an empty object means
  // accepted with nothing changed. Callers must keep the two apart.
  auto* p = section("points").if_contains(key(pointId));
  auto* point = p ? p->if_object() : nullptr;
  if (!point) return std::nullopt;
  // All values are checked before the first is written, so a refused call leaves the point
  // untouched.
  for (const auto& [attr, v] : attrs)
    if (!isValidValue(attr, v)) return std::nullopt;
  bj::object changes;
  for (const auto& [attr, v] : attrs) {
    // A command rather than a state: it resets "filter" to "off" and is not stored itself. A point
    // without a filter sign, or with it already off, reports no change.
    if (attr == "cl_filter") {
      if (point->if_contains("filter") && (*point)["filter"] != bj::value("off")) {
        (*point)["filter"] = "off";
        changes["filter"] = "off";
      }
      continue;
    }
    // Switches defrosting on whatever value was sent, and reports it even when it was on already.
    if (attr == "defrost") {
      (*point)["defrost"] = "on";
      changes["defrost"] = "on";
      continue;
    }
    // Only set points the unit already has are written, and "sp" itself is still stored below.
    // With "csp" 25 and "hsp" 21, an "sp" of 24 makes all three 24.
    if (attr == "sp") {
      // The group page sends "sp"; units with two set points take it as both.
      for (const char* k : {"csp", "hsp"})
        if (point->if_contains(k)) {
          (*point)[k] = v;
          changes[k] = v;
        }
    }
    const bj::value* old = point->if_contains(attr);
    // A value equal to the stored one is left out of the changes, so repeating an operation pushes
    // nothing.
    if (old && *old == v) continue;
    (*point)[attr] = v;
    changes[attr] = v;
  }
  // A new mode or set point may change what the unit does at once, so the running mode and
  // "thermo" are worked out now and travel in the same push, without waiting for the next step.
  if (changes.contains("stat") || changes.contains("mode") || changes.contains("csp") || changes.contains("hsp")) {
    if (const auto w = workOf(*point))
      for (const auto& [k, v] : report(*point, *w, w->doing())) changes[k] = v;
  }
  // Must come after the derived values are written, since the record takes the point's state as it
  // finds it.
  if (!changes.empty()) runs::note(*this, key(pointId));
  return changes;
}

bj::array SiteModel::operate(const bj::value* payload, const bj::object& account, Output& out) {
  // Works in two passes: the first checks for every named point that the account may see it and
  // may set these attributes, before the second changes any of them.
  const auto* req = payload ? payload->if_object() : nullptr;
  if (!req || req->empty()) return ng(QStringLiteral("op"));
  const bool user = json::stringOr(account, "class") != QLatin1String("Admin");
  const auto* auth = json::getObject(account, "auth");
  // The prohibitions bind accounts of any class but "Admin". One on set points covers "sp", "csp"
  // and "hsp" together, as setting any of them moves the target.
  const bool spProh = user && auth && json::isTrue(*auth, "sp_proh");
  const bool modeProh = user && auth && json::isTrue(*auth, "mode_proh");
  bj::object push;
  for (const auto& [pid, attrsV] : *req) {
    const auto* attrs = attrsV.if_object();
    if (!attrs || !canSee(account, pid)) return ng(QStringLiteral("op"));
    for (const auto& [attr, v] : *attrs) {
      (void)v;
      if (spProh && (attr == "sp" || attr == "csp" || attr == "hsp")) return ng(QStringLiteral("op"));
      if (modeProh && (attr == "mode" || attr == "vmode" || attr == "apu_mode")) return ng(QStringLiteral("op"));
    }
  }
  for (const auto& [pid, attrsV] : *req) {
    // `as_object` cannot throw here, because the first pass has refused entries that are not
    // objects.
    auto changes = applyToPoint(json::toQ(pid), attrsV.as_object());
    if (!changes) return ng(QStringLiteral("op"));
    record(QStringLiteral("op"), QStringLiteral("operate"), json::toQ(pid), attrsV.as_object(),
           json::stringOr(account, "name"));
    // The history takes each operation as it was sent, even one that changed nothing; the push
    // holds only real changes.
    if (!changes->empty()) push[pid] = std::move(*changes);
  }
  // All points go out in one "cos" message, and none is sent when nothing changed.
  if (!push.empty()) out.pushes.push_back(bj::array{"cos", std::move(push)});
  return single(QStringLiteral("op"), result("OK"));
}

// ---- groups and scenes ------------------------------------------------------------

QString SiteModel::newId(const QString& prefix, const bj::object& in) const {
  // Starts one above the number of entries and counts up to the first free id. With "grp1" and
  // "grp3" held it tries "grp3", finds it taken and gives "grp4". The id of a deleted entry can
  // come back: after "grp2" of two is deleted, the next new group is "grp2" again.
  for (int n = static_cast<int>(in.size()) + 1;; ++n) {
    const QString id = prefix + QString::number(n);
    if (!in.contains(key(id))) return id;
  }
}

bj::array SiteModel::groupCommand(const QString& sub, const bj::value* arg, bool admin) {
  const QString family = QStringLiteral("group");
  auto& groups = section("groups");
  if (sub == QLatin1String("get_groups")) return func(family, sub, groups);
  // Reading the groups is open to every account; everything past this line is for administrators.
  if (!admin) return funcNg(family, sub);
  const auto validDef = [](const bj::value* v) { return namedDefinition(v, "mp", bj::kind::array); };
  if (sub == QLatin1String("add")) {
    const auto* def = validDef(arg);
    if (!def) return funcNg(family, sub);
    groups[key(newId(QStringLiteral("grp"), groups))] = *def;
    return funcOk(family, sub);
  }
  if (sub == QLatin1String("modify")) {
    // The argument is a pair of id and definition. The definition must be valid as a whole, with
    // name and "mp", even if only one member is to change.
    const auto* pair = arg ? arg->if_array() : nullptr;
    const auto id = pair ? idOf(json::at(*pair, 0)) : std::nullopt;
    const auto* def = pair ? validDef(json::at(*pair, 1)) : nullptr;
    auto* old = id ? groups.if_contains(key(*id)) : nullptr;
    if (!old || !old->is_object() || !def) return funcNg(family, sub);
    // Merges: members that were not sent, such as an icon, keep their stored value. Programs
    // differ, as there an entry is replaced whole.
    for (const auto& [k, v] : *def) old->as_object()[k] = v;
    return funcOk(family, sub);
  }
  if (sub == QLatin1String("delete")) return eraseById(groups, arg) ? funcOk(family, sub) : funcNg(family, sub);
  return funcNg(family, sub);
}

bj::array SiteModel::sceneCommand(const QString& sub, const bj::value* arg, const QString& accountId, Output& out) {
  const QString family = QStringLiteral("scene");
  auto& scenes = section("scenes");
  const auto validDef = [](const bj::value* v) { return namedDefinition(v, "action", bj::kind::object); };
  if (sub == QLatin1String("get_scenes")) return func(family, sub, scenes);
  if (sub == QLatin1String("add_scene")) {
    const auto* def = validDef(arg);
    if (!def) return funcNg(family, sub);
    const QString id = newId(QStringLiteral("scen"), scenes);
    // Takes only the name, icon and action from the request. The owner is the account that is
    // logged in, whatever the definition says, and other members are dropped.
    bj::object entry{{"name", def->at("name")},
                     {"icon", def->if_contains("icon") ? def->at("icon") : bj::value("")},
                     {"owner", json::fromQ(accountId)},
                     {"action", def->at("action")}};
    // Stored as a copy first and moved into the reply after; the other way round would store an
    // emptied entry. The reply tells the client the new id.
    scenes[key(id)] = entry;
    return func(family, sub, bj::object{{key(id), std::move(entry)}});
  }
  if (sub == QLatin1String("modify_scene")) {
    const auto* changes = arg ? arg->if_object() : nullptr;
    if (!changes || changes->empty()) return funcNg(family, sub);
    // Checks every scene before writing to any, so one bad id or definition refuses the request
    // with nothing changed. It also ensures that `as_object` below cannot throw.
    for (const auto& [id, v] : *changes)
      if (!scenes.contains(id) || !validDef(&v)) return funcNg(family, sub);
    for (const auto& [id, v] : *changes)
      for (const auto& [k, field] : v.as_object()) scenes[id].as_object()[k] = field;
    return funcOk(family, sub);
  }
  if (sub == QLatin1String("delete_scene")) return eraseById(scenes, arg) ? funcOk(family, sub) : funcNg(family, sub);
  if (sub == QLatin1String("exec")) {
    const auto id = idOf(arg);
    const auto* scene = id ? json::getObject(scenes, key(*id)) : nullptr;
    const auto* action = scene ? json::getObject(*scene, "action") : nullptr;
    if (!action) return funcNg(family, sub);
    bj::object push;
    bj::object set;
    const bj::value name = scene->at("name");
    for (const auto& [pid, entry] : *action) {
      const auto* attrs = entry.if_object();
      if (!attrs) continue;
      // A member that cannot take its action is left as it is; the others run.
      auto changes = applyToPoint(json::toQ(pid), *attrs);
      if (!changes) continue;
      // `set` keeps what the scene asked for and `push` what really changed. Run twice in a row, a
      // scene that sets plain values pushes nothing the second time, but the history still lists
      // its units.
      set[pid] = *attrs;
      if (!changes->empty()) push[pid] = std::move(*changes);
    }
    if (!push.empty()) out.pushes.push_back(bj::array{"cos", std::move(push)});
    // The record says which units the scene set and to what.
    record(QStringLiteral("func"), QStringLiteral("scene"), *id, bj::object{{"exec", name}, {"set", std::move(set)}},
           accountName(accountId));
    return funcOk(family, sub);
  }
  return funcNg(family, sub);
}

// ---- programs ---------------------------------------------------------------------

bj::array SiteModel::programCommand(const QString& family, const QString& sub, const bj::value* arg) {
  // Where each family keeps its entries, by sub-command.
  bj::object& root = section(key(family));
  // "em_stop" and "changeover" hold their entries directly in the section, while "schedule" and
  // "interlock" hold them one level down by kind. The block below settles store, id prefix and
  // bare verb, so that the verbs after it need not know the family.
  bj::object* store = &root;
  // Prefix for families without kinds: "em_" for "em_stop" and "cha" for "changeover".
  QString prefix = family.left(3);
  QString stem = sub;
  if (family == QLatin1String("schedule") || family == QLatin1String("interlock")) {
    if (sub == QLatin1String("get_program")) return func(family, sub, root);
    for (const char* kind : {"program", "pattern", "calendar"}) {
      const QString k = QString::fromLatin1(kind);
      // For "add_pattern" in the schedule this picks the "pattern" store, the prefix "patt" and
      // the stem "add" (11 characters less 7 and the underscore). If the family lacks the kind,
      // the stem stays "add_pattern", matches no verb and is refused at the end.
      if (sub.endsWith(QLatin1Char('_') + k) && root.contains(kind)) {
        store = &root[kind].as_object();
        prefix = k.left(4);
        stem = sub.left(sub.size() - k.size() - 1);
      }
    }
    // "enable" comes without a kind in its name and concerns programs.
    if (sub == QLatin1String("enable")) store = &root["program"].as_object();
  } else {
    if (sub == QLatin1String("get_program") || sub == QLatin1String("get_groups")) return func(family, sub, root);
    // Cuts the 8 characters of "_program", so "delete_program" becomes "delete". A bare "delete"
    // is taken just the same.
    if (sub.endsWith(QLatin1String("_program"))) stem = sub.left(sub.size() - 8);
  }
  const auto* argObj = arg ? arg->if_object() : nullptr;
  if (stem == QLatin1String("add")) {
    // Only the name is checked; the rest of the program is stored as sent. Passing this test also
    // proves that `argObj` is set, which the lines below depend on.
    if (!namedDefinition(arg)) return funcNg(family, sub);
    const QString id = newId(prefix, *store);
    (*store)[key(id)] = *argObj;
    return func(family, sub, bj::object{{"result", "OK"}, {key(id), *argObj}});
  }
  if (stem == QLatin1String("modify")) {
    if (!argObj || argObj->empty()) return funcNg(family, sub);
    // All ids are checked first, so that one unknown id leaves every entry unchanged.
    for (const auto& [id, v] : *argObj)
      if (!store->contains(id) || !v.is_object()) return funcNg(family, sub);
    // Replaces the stored entry whole, so a member the client leaves out is gone afterwards.
    for (const auto& [id, v] : *argObj) (*store)[id] = v;
    return funcOk(family, sub);
  }
  if (stem == QLatin1String("delete")) return eraseById(*store, arg) ? funcOk(family, sub) : funcNg(family, sub);
  if (stem == QLatin1String("enable")) {
    if (!argObj || argObj->empty()) return funcNg(family, sub);
    for (const auto& [id, v] : *argObj) {
      const auto* o = v.if_object();
      // `getBool` gives an optional, and the test is for a missing flag, not a false one:
      // {"enable": false} passes and switches the program off.
      if (!store->contains(id) || !o || !json::getBool(*o, "enable")) return funcNg(family, sub);
    }
    // Changeover groups keep the flag as "enable", programs as "exec".
    const char* flag = family == QLatin1String("changeover") ? "enable" : "exec";
    for (const auto& [id, v] : *argObj) (*store)[id].as_object()[flag] = v.as_object().at("enable");
    return funcOk(family, sub);
  }
  return funcNg(family, sub);
}

// ---- accounts ---------------------------------------------------------------------

bj::array SiteModel::accountCommand(const QString& word, const bj::value* payload, const bj::object& account) {
  // Answers in two ways: a plain refusal for a malformed request, and a result word such as
  // "no_auth" or "no_acname" where the client can tell the user the reason.
  auto& accounts = section("accounts");
  const bool admin = json::stringOr(account, "class") == QLatin1String("Admin");
  const QString ownName = json::stringOr(account, "name");
  const auto* req = payload ? payload->if_object() : nullptr;
  // Gives the first account of that name, as a pointer into the store that must not be used after
  // an account has been added or erased.
  const auto findByName = [&accounts](const QString& name) -> bj::object* {
    for (auto& [id, v] : accounts)
      if (auto* o = v.if_object(); o && json::stringOr(*o, "name") == name) return o;
    return nullptr;
  };
  if (word == QLatin1String("get_account_list")) {
    if (!admin) return ng(word);
    bj::object list;
    for (const auto& [id, v] : accounts) {
      const auto* o = v.if_object();
      if (!o) continue;
      // Keyed by the user name, as a controller lists them; "id" names the account in
      // "modify_account".
      bj::object copy = *o;
      copy.erase("passwd");  // never handed out
      copy["id"] = bj::string(id);
      const std::string name = json::toStd(json::stringOr(*o, "name"));
      // An account without a name is listed under its id, so that it does not end up under an
      // empty key.
      list[name.empty() ? std::string(id) : name] = std::move(copy);
    }
    return single(word, std::move(list));
  }
  if (!req) return ng(word);
  const auto name = json::getString(*req, "name");
  if (word == QLatin1String("change_passwd") || word == QLatin1String("set_favorite")) {
    // Each account may change its own password and favorites; for another name the caller must be
    // an administrator.
    if (!name || (*name != ownName && !admin)) return single(word, result("no_auth"));
    auto* target = findByName(*name);
    if (!target) return single(word, result("no_acname"));
    if (word == QLatin1String("change_passwd")) {
      const auto passwd = json::getString(*req, "passwd");
      if (!passwd || passwd->isEmpty()) return single(word, result("ng_passwd"));
      (*target)["passwd"] = json::fromQ(*passwd);
    } else {
      const auto* fav = json::getObject(*req, "favorite");
      if (!fav) return ng(word);
      (*target)["favorite"] = *fav;
    }
    return single(word, result("OK"));
  }
  const auto* auth = json::getObject(account, "auth");
  // Compares an optional with false, so an administrator is refused only when "user_reg" is there
  // and false. One without the flag may manage accounts.
  if (!admin || (auth && json::getBool(*auth, "user_reg") == false)) return single(word, result("no_auth"));
  // Holds for changing and deleting too, so those requests must carry a name even where the id
  // finds the account.
  if (!name || name->isEmpty() || name->size() > 50) return ng(word);
  if (word == QLatin1String("add_account")) {
    // Names must stay unique, because deletion, password changes and the list all go by name.
    if (findByName(*name)) return single(word, result("exist_name"));
    bj::object entry = *req;
    // With an empty prefix the ids are plain numbers: beside "1" and "2" the new account becomes
    // "3".
    accounts[key(newId(QString(), accounts))] = std::move(entry);
    record(QStringLiteral("system"), QStringLiteral("add_account"), QString(), json::fromQ(*name), ownName);
    return single(word, result("OK"));
  }
  if (word == QLatin1String("modify_account")) {
    // Found by id and not by name, so that the name itself can be changed.
    const auto id = json::getString(*req, "id");
    auto* target = id ? json::getObjectMut(accounts, key(*id)) : nullptr;
    if (!target) return single(word, result("no_acname"));
    for (const auto& [k, v] : *req) {
      // The id is only the address and is not stored in the entry. A null member means "leave as
      // it is".
      if (k == "id" || v.is_null()) continue;
      // Rights are merged one by one, so sending only "sp_proh" keeps the account's "points".
      // Rights that are not an object are replaced by an empty one first.
      if (k == "auth" && v.is_object()) {
        auto& rights = (*target)["auth"];
        if (!rights.is_object()) rights = bj::object{};
        for (const auto& [rk, rv] : v.as_object()) rights.as_object()[rk] = rv;
        continue;
      }
      (*target)[k] = v;
    }
    record(QStringLiteral("system"), QStringLiteral("edit_account"), QString(), json::fromQ(*name), ownName);
    return single(word, result("OK"));
  }
  if (word == QLatin1String("delete_account")) {
    // An account cannot delete itself, which also keeps the last administrator from being removed
    // this way.
    if (*name == ownName) return single(word, result("no_auth"));
    for (auto it = accounts.begin(); it != accounts.end(); ++it)
      if (const auto* o = it->value().if_object(); o && json::stringOr(*o, "name") == *name) {
        // Erasing makes the iterator unusable, so the function leaves the loop from here.
        accounts.erase(it);
        record(QStringLiteral("system"), QStringLiteral("delete_account"), QString(), json::fromQ(*name), ownName);
        return single(word, result("OK"));
      }
    return single(word, result("no_acname"));
  }
  return ng(word);
}

// ---- data -------------------------------------------------------------------------

namespace {

// From year down to minute in fixed width, so comparing two stamps as text compares their times.
// `record` and the search by day depend on this.
QString stamp(const QDateTime& t) { return t.toString(QStringLiteral("yyyyMMddHHmm")); }

}  // namespace

bj::array SiteModel::dataCommand(const QString& family, const QString& sub, const bj::value* arg) {
  if (family == QLatin1String("rt_en") && sub == QLatin1String("get_data")) {
    // Works on a copy: modelled records take the place of stored ones in the answer only, and
    // `tick` remains the one to update the section and push the difference.
    bj::object rt = section("rt_en");
    for (auto& [key, record] : energy::Energy(*this).realTime()) rt[key] = std::move(record);
    return func(family, sub, std::move(rt));
  }
  if (family != QLatin1String("data")) return funcNg(family, sub);
  const auto& points = section("points");
  if (sub == QLatin1String("trend_point_list")) {
    bj::array list;
    for (const auto& [id, p] : points) {
      const auto* o = p.if_object();
      if (!o) continue;
      // Lists a pair of point and attribute for each value a point has, in the form "get_trend"
      // takes. A point with both "temp" and "hum" appears twice.
      for (const char* attr : {"temp", "av", "wtemp", "hum"})
        if (o->if_contains(attr)) list.push_back(bj::array{bj::string(id), attr});
    }
    return func(family, sub, std::move(list));
  }
  if (sub == QLatin1String("qor_point_list")) {
    bj::array list;
    for (const auto& [id, p] : points)
      if (const auto* o = p.if_object(); o && json::stringOr(*o, "type") == QLatin1String("Ac"))
        list.push_back(bj::string(id));
    return func(family, sub, std::move(list));
  }
  const auto* a = arg ? arg->if_object() : nullptr;
  // From here on each request needs an argument object; the lists above do without.
  if (!a) return funcNg(family, sub);
  const auto* list = json::getArray(*a, "points");
  // Entries that are not text and ids the site does not know are dropped without an error, so the
  // answer may hold fewer points than were asked for. Only the meter requests use this list;
  // trends name pairs.
  const auto ids = [&]() {
    std::vector<std::string> out;
    if (list)
      for (const auto& v : *list)
        if (const auto s = json::asStringView(v); s && points.contains(*s)) out.emplace_back(*s);
    return out;
  }();
  const auto oneDay = dateOf(*a, "year", "month", "day");
  const auto from = dateOf(*a, "fy", "fm", "fd");
  const auto to = dateOf(*a, "ty", "tm", "td");
  // Long periods are cut, so that a request cannot make the site build a huge answer.
  constexpr qint64 kMaxDays = 400;
  bj::object data;
  if (sub == QLatin1String("get_trend")) {
    const auto fh = json::getInt(*a, "fh");
    const auto fmin = json::getInt(*a, "fmin");
    const auto th = json::getInt(*a, "th");
    const auto tmin = json::getInt(*a, "tmin");
    if (!from || !to || !fh || !fmin || !th || !tmin || !list) return funcNg(family, sub);
    // An hour or minute out of range makes an invalid time, which the test below turns into a
    // refusal.
    const QDateTime start(*from, QTime(static_cast<int>(*fh), static_cast<int>(*fmin)));
    QDateTime end(*to, QTime(static_cast<int>(*th), static_cast<int>(*tmin)));
    if (!start.isValid() || !end.isValid()) return funcNg(family, sub);
    // At one value every five minutes, 31 days make at most 8928 values a series. The cut at the
    // clock that follows adds a second because the loop stops before `end`: a step that falls
    // exactly on the clock's time is still listed.
    end = std::min(end, start.addDays(31));
    // Nothing is recorded after the site's clock.
    end = std::min(end, now().addSecs(1));
    // Built by the first series that needs it and then shared by the rest of the request.
    std::optional<runs::Record> record;
    for (const auto& pair : *list) {
      const auto* p = pair.if_array();
      const auto pid = p && p->size() == 2 ? json::asStringView((*p)[0]) : std::nullopt;
      const auto attr = p && p->size() == 2 ? json::asStringView((*p)[1]) : std::nullopt;
      const auto* point = pid ? json::getObject(points, *pid) : nullptr;
      // A malformed pair or an unknown point is skipped, and the other series are still answered.
      if (!point || !attr) continue;
      // "non": the point's own value (a sensor's reading, a dehumidifier's humidity).
      std::string_view own = *attr;
      // The first of "av", "hum" and "temp" that the point has is read, but the series is filed
      // under "non", the name the client asked for.
      if (own == "non")
        for (const char* k : {"av", "hum", "temp"})
          if (point->contains(k)) {
            own = k;
            break;
          }
      bj::array series;
      const QDateTime clockNow = now();
      std::function<std::optional<double>(const QDateTime&)> valueAt;
      if (area_iaq::hasCourse(*point) && own == area_iaq::attributeOf(*point)) {
        // An air-quality device with a course of its own reads that course at every time, as
        // its live value and its day chart do.
        if (!record) record.emplace(*this);
        valueAt = [&, id = *pid](const QDateTime& t) {
          // The last step before the clock reads the course at the clock's time. With the clock at
          // 10:07, the step at 10:05 reads 10:07, since its five minutes are not over yet.
          return area_iaq::courseAt(points, id, *record, t.addSecs(300) > clockNow ? clockNow : t);
        };
      } else {
        // Before what the site kept, the rooms' course as the units ran.
        std::map<qint64, double> past;
        const auto first = rooms::firstKept(m_site, *pid, own);
        // `firstKept` counts in steps of 300 seconds since the epoch, hence the factor. If nothing
        // has been kept, the whole time up to the clock is taken from the rooms' past course.
        const QDateTime keptFrom = first ? QDateTime::fromSecsSinceEpoch(*first * 300) : clockNow;
        if (start < keptFrom) {
          if (!record) record.emplace(*this);
          // Worked out once for the stretch before `keptFrom` and looked up at each step, so the
          // course is not computed again for every value.
          past = rooms::pastCourse(m_site, *pid, own, start, std::min(end, keptFrom),
                                   [&](const std::string& id, const QDateTime& t) { return record->runningAt(id, t); });
        }
        valueAt = [&, id = *pid, own, past = std::move(past)](const QDateTime& t) {
          return rooms::trendAt(m_site, id, own, t, clockNow, &past);
        };
      }
      // `end` itself is not listed. A step without a value gives null and not a gap in the list,
      // so the steps stay evenly spaced.
      for (QDateTime t = start; t < end; t = t.addSecs(300)) {
        const auto value = valueAt(t);
        series.push_back(bj::array{json::fromQ(stamp(t)), value ? bj::value(*value) : bj::value(nullptr)});
      }
      // Several attributes of one point share an entry: pairs for "temp" and "hum" of the same
      // point give two series under its id. A new entry starts as null and must become an object
      // first.
      auto& entry = data[*pid];
      if (!entry.is_object()) entry = bj::object{};
      entry.as_object()[*attr] = std::move(series);
    }
    return func(family, sub, bj::object{{"data", std::move(data)}});
  }
  // Meter readings come from the meters' model, up to the site's clock: a day holds the
  // hours that have begun, a period the days or months that have begun.
  energy::Energy energy(*this);
  if (sub == QLatin1String("hourly_meter")) {
    if (!oneDay) return funcNg(family, sub);
    for (const auto& id : ids) {
      // A point that is no meter is left out of the answer and does not appear with zeros.
      if (!meters::modelOrDefault(m_site, id)) continue;
      bj::array hours;
      for (double v : energy.dayHours(id, *oneDay)) hours.push_back(v);
      data[id] = std::move(hours);
    }
    return func(family, sub, bj::object{{"data", std::move(data)}});
  }
  if (sub == QLatin1String("daily_meter") || sub == QLatin1String("monthly_meter")) {
    if (!from || !to) return funcNg(family, sub);
    const bool daily = sub == QLatin1String("daily_meter");
    for (const auto& id : ids) {
      if (!meters::modelOrDefault(m_site, id)) continue;
      bj::object periods;
      if (daily) {
        // The end day is not included: from the 1st to the 4th gives three days. A day without a
        // figure has no member in the answer.
        for (QDate d = *from; d < *to && from->daysTo(d) < kMaxDays; d = d.addDays(1))
          if (const auto use = energy.dayUse(id, d))
            periods[json::toStd(d.toString(QStringLiteral("yyyyMMdd")))] = *use;
      } else {
        // Counts from the first of the month, so that adding months never meets a shorter one.
        // Unlike the days, the month of the end date is included: January to March gives three,
        // and 60 is the limit.
        QDate m(from->year(), from->month(), 1);
        for (int n = 0; m <= QDate(to->year(), to->month(), 1) && n < 60; m = m.addMonths(1), ++n)
          if (const auto use = energy.monthUse(id, m))
            periods[json::toStd(m.toString(QStringLiteral("yyyyMM")))] = *use;
      }
      data[id] = std::move(periods);
    }
    return func(family, sub, bj::object{{"data", std::move(data)}});
  }
  if (sub == QLatin1String("get_history")) {
    if (!oneDay) return funcNg(family, sub);
    const QString day = oneDay->toString(QStringLiteral("yyyyMMdd"));
    bj::array records;
    if (const auto* log = json::getArray(m_site, "history"))
      for (const auto& r : *log)
        if (const auto* rec = r.if_array();
            rec && !rec->empty() && json::asString((*rec)[0]).value_or(QString()).startsWith(day))
          records.push_back(r);
    return func(family, sub, std::move(records));
  }
  return funcNg(family, sub);
}

void SiteModel::record(const QString& type, const QString& action, const QString& target, const bj::value& detail,
                       const QString& operatorName, const QDateTime& at) {
  // The history is made on first use, as it is not among the sections the constructor fills in.
  auto* v = m_site.if_contains("history");
  if (!v || !v->is_array()) m_site["history"] = bj::array{};
  auto& log = m_site["history"].as_array();
  const QString when = stamp(at.isValid() ? at : now());
  // After the last record that is not later.
  auto pos = log.end();
  // Walks back from the end, which is short for a record of now. A record for 10:05 goes after
  // those of 10:05 and before one of 10:10, so equal stamps keep the order they came in. A record
  // without a readable head stops the walk.
  while (pos != log.begin()) {
    const auto* before = std::prev(pos)->if_array();
    if (!before || before->empty() || json::asString((*before)[0]).value_or(QString()) <= when) break;
    --pos;
  }
  log.insert(pos, bj::array{json::fromQ(when), json::fromQ(type), json::fromQ(action), json::fromQ(target), detail,
                            json::fromQ(operatorName)});
  // The site keeps the latest records only.
  constexpr std::size_t kKept = 2000;
  // Drops from the front, where the oldest are. A record that is older than all of a full log is
  // therefore dropped again at once.
  if (log.size() > kKept) log.erase(log.begin(), log.begin() + static_cast<std::ptrdiff_t>(log.size() - kKept));
}

// ---- slow simulation --------------------------------------------------------------

bj::object SiteModel::reportDuty() {
  // Takes the units first and the chillers after, because a chiller may stand before its units in
  // the site and its duty depends on all of them.
  bj::object changes;
  bool coolLoad = false, heatLoad = false;
  // The pointers stay good, as nothing is added to or removed from the section here; only members
  // inside a point change.
  std::vector<std::pair<std::string, bj::object*>> chillers;
  for (auto& [id, v] : section("points")) {
    auto* p = v.if_object();
    const QString type = p ? json::stringOr(*p, "type") : QString();
    if (type == QLatin1String("Chiller")) chillers.emplace_back(std::string(id), p);
    if (type != QLatin1String("Ac")) continue;
    const auto w = workOf(*p);
    if (!w) continue;
    // A unit of a room that follows a course of its own (the air-quality demo's archive) is
    // not on the chillers' water.
    if (json::stringOr(*p, "stat") == QLatin1String("on") && !p->contains("drift") && !p->contains("air")) {
      coolLoad = coolLoad || w->doing() == QLatin1String("C");
      heatLoad = heatLoad || w->doing() == QLatin1String("H");
    }
    if (bj::object c = report(*p, *w, w->doing()); !c.empty()) changes[id] = std::move(c);
  }
  // A chiller makes chilled (hot) water only while a unit cools (heats) its room.
  for (auto& [id, p] : chillers) {
    const auto w = workOf(*p);
    if (!w) continue;
    QString doing = w->doing();
    // A chiller in mode "C" with no unit cooling is reported as "F": "thermo" goes "off" while
    // "actual_mode" stays "C".
    if ((doing == QLatin1String("C") && !coolLoad) || (doing == QLatin1String("H") && !heatLoad))
      doing = QStringLiteral("F");
    if (bj::object c = report(*p, *w, doing); !c.empty()) changes[id] = std::move(c);
  }
  // Noted only after both passes, so the record finds units and chillers in their final state for
  // this step.
  for (const auto& [id, change] : changes) runs::note(*this, id);
  return changes;
}

// Writes the modelled meters' readings to their points and returns those that moved. `energy`
// comes from the caller so that `tick` can use one reading for the meters and the real-time
// records.
bj::object SiteModel::readMeters(energy::Energy& energy) {
  bj::object changes;
  for (auto& [id, v] : section("points")) {
    auto* p = v.if_object();
    const bj::object* model = p ? meters::model(m_site, id) : nullptr;
    if (!model) continue;
    bj::object change;
    const double reading = energy.reading(id);
    // A missing "meter" never equals a number, so a point without one gets its first reading here.
    if (json::getNumber(*p, "meter") != reading) change["meter"] = reading;
    // A flow meter shows the rate of the hour, in litres an hour for a meter of cubic metres.
    if (p->contains("value")) {
      double rate = energy.lastHour(id);
      // A use of 0.042 cubic metres in the hour shows as 42.
      if (json::stringOr(*p, "unit") == QLatin1String("m3")) rate = std::round(rate * 1000.0);
      if (json::getNumber(*p, "value") != rate) change["value"] = rate;
    }
    for (const auto& [k, value] : change) (*p)[k] = value;
    if (!change.empty()) changes[id] = std::move(change);
  }
  return changes;
}

std::vector<bj::array> SiteModel::tick() {
  // Counted first, so the first step is number 1 and the alert's remainder tests cannot hit at the
  // start.
  ++m_tick;
  std::vector<bj::array> pushes;
  bj::object cos;
  const QDateTime clockNow = now();
  // Rooms warm and cool at a building's pace; a unit in automatic mode follows its room.
  for (auto& [id, change] : rooms::step(m_site, clockNow)) cos[id] = std::move(change);
  // Merged and not assigned, because a unit may have a new temperature from the rooms and a new
  // mode from its duty in the same step, and both must reach the clients.
  for (auto& [id, change] : reportDuty()) {
    auto& into = cos[id];
    if (!into.is_object()) into = bj::object{};
    for (const auto& [k, v] : change.as_object()) into.as_object()[k] = v;
  }
  for (auto& [id, v] : section("points")) {
    auto* p = v.if_object();
    if (!p) continue;
    const QString type = json::stringOr(*p, "type");
    // The growth follows the step number: steps 1, 2 and 3 add 0.2, 0.3 and 0.1. Rounding to one
    // decimal keeps binary fractions from piling up in the reading.
    if ((type == QLatin1String("Meter") || type == QLatin1String("SMeter")) && !meters::model(m_site, id)) {
      // A meter without a model counts on by itself.
      const double meter =
          std::round((json::getNumber(*p, "meter").value_or(0.0) + 0.1 * static_cast<double>(1 + m_tick % 3)) * 10.0) /
          10.0;
      (*p)["meter"] = meter;
      cos[id] = bj::object{{"meter", meter}};
    }
  }
  // One reading of the site's energy for the meters and the live records.
  energy::Energy reading(*this);
  for (auto& [id, change] : readMeters(reading)) cos[id] = std::move(change);
  // An alert comes on one point every 200th step (ten minutes of three-second steps) and
  // clears 20 steps later.
  // Only an alert that was raised clears.
  if (m_tick % kAlertEvery == 0 || (m_tick > kAlertEvery && m_tick % kAlertEvery == kAlertFor)) {
    // Looked for once and then kept, so the alert clears on the point it was raised on. The loop
    // does not stop early, so the last "Alert" point of the site is taken.
    if (m_alertPoint.isEmpty()) {
      for (const auto& [id, v] : section("points"))
        if (const auto* o = v.if_object(); o && json::stringOr(*o, "type") == QLatin1String("Alert"))
          m_alertPoint = json::toQ(id);
    }
    if (auto* p = m_alertPoint.isEmpty() ? nullptr : json::getObjectMut(section("points"), key(m_alertPoint))) {
      // Raised at steps 200, 400 and so on, cleared at 220, 420. The comparison above keeps step
      // 20 from clearing an alert that never came.
      const bool raise = m_tick % kAlertEvery == 0;
      bj::object alert{{"A01", raise}};
      (*p)["alert"] = alert;
      (*p)["stat"] = raise ? "on" : "off";
      cos[key(m_alertPoint)] = bj::object{{"alert", alert}, {"stat", raise ? "on" : "off"}};
      // Raising and clearing both go into the history, with no operator.
      record(QStringLiteral("alert"), QString(), m_alertPoint, bj::object{{"alert", alert}}, QString());
    }
  }
  if (!cos.empty()) pushes.push_back(bj::array{"cos", std::move(cos)});
  // Real-time energy: the modelled meters and their sums as the site's clock finds them, with
  // the places of this hour and this day in the lists; other records count on.
  bj::object energy;
  bj::object& rt = section("rt_en");
  const bj::object modelled = reading.realTime();
  // Only records the section already holds are brought up to date and pushed; a modelled record
  // that is not in it shows up in "get_data" alone.
  for (auto& [id, v] : rt) {
    auto* m = v.if_object();
    if (!m) continue;
    bj::object rec;
    if (const auto* now = modelled.if_contains(id)) {
      const bj::object& fresh = now->as_object();
      // A record that reads the same as before is not pushed, so a quiet site sends no energy
      // message.
      if (json::write(fresh) == json::write(*m)) continue;
      for (const char* k : {"hour", "day", "month"}) rec[k] = fresh.at(k);
      // Both places count from zero: at 00:30 on the 1st they are 0 and 0, at 23:30 on the 31st 23
      // and 30.
      rec["hour_index"] = clockNow.time().hour();
      rec["day_index"] = clockNow.date().day() - 1;
      *m = fresh;
    } else {
      // A record without a model grows by 0.2 a step in all three figures alike; a missing figure
      // starts from zero.
      for (const char* k : {"hour", "day", "month"}) {
        const double value = std::round((json::getNumber(*m, k).value_or(0.0) + 0.2) * 10.0) / 10.0;
        (*m)[k] = value;
        rec[k] = value;
      }
    }
    energy[id] = std::move(rec);
  }
  if (!energy.empty()) pushes.push_back(bj::array{"rt_en", bj::array{"cos", std::move(energy)}});
  // Areas come after the shared pushes and before the trend log, so the log also takes in what
  // they change in this step.
  for (const auto& area : areas()) area.tick(*this, pushes);
  // What the trend charts will show of this moment.
  rooms::logTrend(m_site, clockNow);
  return pushes;
}

// ---- generated site ---------------------------------------------------------------

bj::object SiteModel::generated(int count) {
  static const char* types[] = {"Ac",    "Switch", "LevelSw", "Value", "Status",
                                "Meter", "Lock",   "Shutter", "Rgbw",  "Level"};
  bj::object points;
  for (int i = 1; i <= count; ++i) {
    // The types repeat every ten points: "p1" and "p11" are both "Ac", "p10" is "Level".
    const char* type = types[(i - 1) % 10];
    bj::object p{{"name", json::fromQ(QStringLiteral("%1 %2").arg(QString::fromLatin1(type)).arg(i))},
                 {"type", type},
                 {"icon", ""},
                 {"comm_stat", true}};
    const std::string t(type);
    // Equipment may be operated (and run by programs); sensors, meters and inputs not.
    p["op_cap"] = t != "Value" && t != "Status" && t != "Meter";
    if (t == "Ac") {
      p["stat"] = "off";
      p["mode"] = "C";
      p["csp"] = 24.0;
      p["hsp"] = 22.0;
      p["temp"] = 26.0;
      p["sp_cap"] = true;
      p["csp_range"] = bj::array{18.0, 30.0};
      p["hsp_range"] = bj::array{16.0, 28.0};
      p["mode_cap"] = bj::object{{"C", true}, {"H", true}, {"F", true}, {"D", true}, {"A", true}};
      p["fanstep_cap"] = bj::object{{"S", 3}, {"A", true}, {"Q", false}};
      p["fanstep"] = "M";
      p["temp_limit_valid"] = false;
      p["temp_limit"] = bj::array{16.0, 30.0};
    } else if (t == "Switch" || t == "Status" || t == "Rgbw" || t == "LevelSw") {
      p["stat"] = "off";
    } else if (t == "Value") {
      p["av"] = 21.5;
      p["unit"] = "DEG";
      p["usage"] = "temp";
      p["limit_valid"] = false;
      p["limit"] = bj::array{-10.0, 50.0};
    } else if (t == "Meter") {
      p["meter"] = 100.0;
      p["unit"] = "kWh";
    } else if (t == "Lock") {
      p["lock"] = "close";
    }
    // Tested apart from the chain above because a "LevelSw" needs both the "stat" set there and
    // this level.
    if (t == "LevelSw" || t == "Level") {
      p["av"] = 50.0;
      p["limit"] = bj::array{0.0, 100.0};
    }
    if (t == "Rgbw") p["rgbw"] = 0xFF800040;
    points[key(QStringLiteral("p%1").arg(i))] = std::move(p);
  }
  bj::object userPoints;
  // The user account gets "p1" to "p10", or fewer on a smaller site, which matches the first group
  // below.
  for (int i = 1; i <= std::min(count, 10); ++i) userPoints[key(QStringLiteral("p%1").arg(i))] = true;
  bj::object groups;
  // One group for each full ten points, and at least one. A count of 25 gives two groups and
  // leaves "p21" to "p25" in none; a count of 5 gives one group of five.
  const int groupCount = std::max(1, count / 10);
  for (int g = 0; g < groupCount; ++g) {
    bj::array mp;
    for (int i = g * 10 + 1; i <= std::min(count, g * 10 + 10); ++i)
      mp.push_back(json::fromQ(QStringLiteral("p%1").arg(i)));
    groups[key(QStringLiteral("grp%1").arg(g + 1))] =
        bj::object{{"name", json::fromQ(QStringLiteral("Zone %1").arg(g + 1))},
                   {"icon", ""},
                   {"mp", std::move(mp)},
                   {"temp_targ", nullptr},
                   {"value_targ", nullptr}};
  }
  // Returns the bare definition. Sections left out here, such as the schedule and the documents,
  // are added when a `SiteModel` is made from it.
  return bj::object{
      {"identity",
       bj::object{{"mac", "02:00:00:5a:00:02"}, {"model", "alder"}, {"version", "3.1.0"}, {"name", "Generated site"}}},
      {"temp_unit", "C"},
      {"functions", bj::object{{"group", true}, {"scene", true}, {"op_report", true}, {"err_report", true}}},
      // The demo's two accounts; the user may use the points of the first zone.
      {"accounts", bj::object{{"1", bj::object{{"name", "Admin"},
                                               {"passwd", "Demo-Admin1"},
                                               {"class", "Admin"},
                                               {"lang", "en"},
                                               {"auth", bj::object{{"user_reg", true}}}}},
                              {"2", bj::object{{"name", "User"},
                                               {"passwd", "Demo-User1"},
                                               {"class", "User"},
                                               {"lang", "en"},
                                               {"auth", bj::object{{"user_reg", false},
                                                                   {"sp_proh", true},
                                                                   {"mode_proh", false},
                                                                   {"points", userPoints}}}}}}},
      {"points", std::move(points)},
      {"groups", std::move(groups)},
      {"scenes", bj::object{}}};
}

}  // namespace zelmo::sim
