/*
 * Works out which state a unit of the site was in at a given time, from the site's own JSON. Time
 * before the simulator began is replayed from program runs and made-up records; later time is read
 * from the live list that begin() starts and note() extends. note() does nothing until begin() has
 * stored "run_record". In a Record, day() builds the spans of one point and one day, and
 * stateAt(), secondsOn(), runningAt() and dutyOf() are answered from them. The clock is read once
 * in the constructor and results are cached, so a Record that outlives a change of the site gives
 * old answers.
 */
#include "sim/runs.h"

#include <QStringList>
#include <algorithm>

#include "ZelmoLib/json_util.h"
#include "sim/areas/history.h"
#include "sim/areas/schedule.h"
#include "sim/rooms.h"
#include "sim/site_model.h"

namespace zelmo::sim::runs {

namespace bj = boost::json;

namespace {

const QString kStamp = QStringLiteral("yyyyMMddHHmmss");

// What a mode runs in, as a unit reports it; an automatic unit keeps what it ran in.
void setMode(bj::object& point, const bj::value& mode) {
  point["mode"] = mode;
  const QString m = json::asString(mode).value_or(QString());
  // "D" is folded into "C", and stateOf() reads "actual_mode" before "mode". Another mode, such as
  // "A", writes nothing here: a unit that goes from "C" to "A" still has "actual_mode" "C" and
  // counts as cooling.
  if (m == QLatin1String("C") || m == QLatin1String("D"))
    point["actual_mode"] = "C";
  else if (m == QLatin1String("H") || m == QLatin1String("F"))
    point["actual_mode"] = json::fromQ(m);
}

// Applies the attributes that make a state (and the set points the start state keeps).
void applyAttrs(bj::object& point, const bj::object& attrs) {
  // Attributes other than these are passed over, and a set point out of range is dropped while the
  // rest of the entry still applies. "sp" is tried on both set points: with a csp_range of 20 to
  // 30 and an hsp_range of 10 to 22, an "sp" of 24 sets "csp" and leaves "hsp" as it was.
  for (const auto& [k, v] : attrs) {
    if (k == "stat")
      point["stat"] = v;
    else if (k == "mode")
      setMode(point, v);
    else if ((k == "csp" || k == "hsp") && takes(point, k, v))
      point[k] = v;
    else if (k == "sp")
      for (const char* s : {"csp", "hsp"})
        if (takes(point, s, v)) point[s] = v;
  }
}

// What a changeover's run sets: the mode its record names.
bj::object changeoverSet(const bj::object* detail) {
  // Whatever is not "heat", a missing detail included, counts as cooling.
  const QString exec = detail ? json::stringOr(*detail, "exec") : QString();
  return bj::object{{"mode", exec == QLatin1String("heat") ? "H" : "C"}};
}

}  // namespace

// A target that is no group, or a group without an "mp" array, goes through as an id without a
// check that such a point exists. Members are not looked up as groups in turn. Order is kept and a
// point named twice comes out twice, so callers have to bear repeats.
QStringList pointsOf(const bj::object& site, const bj::array& targets) {
  const auto* groups = json::getObject(site, "groups");
  QStringList out;
  for (const auto& t : targets) {
    const QString id = json::asString(t).value_or(QString());
    const auto* group = groups ? json::getObject(*groups, json::toStd(id)) : nullptr;
    if (const auto* members = group ? json::getArray(*group, "mp") : nullptr)
      out += json::toStringList(*members);
    else
      out << id;
  }
  return out;
}

// The result refers into `site`: it must not be kept beyond the site's life or across a change of
// "run_record".
const bj::object& past(const bj::object& site) {
  const auto* rec = json::getObject(site, "run_record");
  const auto* kept = rec ? json::getObject(*rec, "past") : nullptr;
  return kept ? *kept : site;
}

bj::object setOn(const bj::object& site, const QStringList& points, const bj::object& action) {
  bj::object set;
  const auto* all = json::getObject(site, "points");
  for (const QString& id : points) {
    const auto* point = all ? json::getObject(*all, json::toStd(id)) : nullptr;
    if (!point) continue;
    bj::object attrs;
    // The key is kept as the program wrote it: an "sp" that one of the two set points takes is
    // recorded as "sp", not as "csp" or "hsp".
    for (const auto& [k, v] : action)
      if (takes(*point, k, v)) attrs[k] = v;
    if (!attrs.empty()) set[json::toStd(id)] = std::move(attrs);
  }
  return set;
}

QDateTime startOf(const bj::object& site) { return QDateTime::fromString(json::stringOr(site, "sim_start"), kStamp); }

// The order of the checks matters: off outranks the type, the type outranks the thermostat, and
// the mode is read last.
QString stateOf(const bj::object& point) {
  if (json::stringOr(point, "stat") != QLatin1String("on")) return QStringLiteral("off");
  if (json::stringOr(point, "type") == QLatin1String("Hrv")) return QStringLiteral("F");
  // A unit whose thermostat is off only moves air.
  if (json::stringOr(point, "thermo") == QLatin1String("off")) return QStringLiteral("F");
  // With "mode" "A" and "actual_mode" "H" the result is "H"; with "mode" "A" and no "actual_mode"
  // no letter below matches and the result is "R".
  const QString actual = json::stringOr(point, "actual_mode");
  const QString mode = actual.isEmpty() ? json::stringOr(point, "mode") : actual;
  if (mode == QLatin1String("C") || mode == QLatin1String("D")) return QStringLiteral("C");
  if (mode == QLatin1String("H")) return QStringLiteral("H");
  if (mode == QLatin1String("F")) return QStringLiteral("F");
  return QStringLiteral("R");
}

namespace {

// The state of a point in the made-up days: an air conditioner in automatic mode runs in
// what its room asks ("A"), which the thermostat decides minute by minute (Record::dutyOf).
QString madeUpState(const bj::object& point) {
  const QString state = stateOf(point);
  if (state == QLatin1String("off") || json::stringOr(point, "type") != QLatin1String("Ac")) return state;
  // stateOf() would report the one "actual_mode" an automatic unit last had for the whole day. "A"
  // leaves the choice open, so that dutyOf() can look it up for the time asked.
  const QString mode = json::stringOr(point, "mode");
  return mode == QLatin1String("A") || mode == QLatin1String("T") ? QStringLiteral("A") : state;
}

}  // namespace

bool operated(const bj::object* point) {
  static const QStringList kinds = {"Ac",      "Chiller", "Hrv",    "Apu",     "Dehumi",
                                    "Refrige", "Cu",      "Switch", "LevelSw", "Rgbw"};
  // Null answers false, so callers can pass the result of if_object() straight in and use the
  // pointer once this is true.
  return point && kinds.contains(json::stringOr(*point, "type"));
}

bool takes(const bj::object& point, std::string_view attr, const bj::value& v) {
  if (attr == "sp") return takes(point, "csp", v) || takes(point, "hsp", v);
  if (!point.contains(attr)) return false;
  if (attr != "csp" && attr != "hsp") return true;
  const auto value = json::asNumber(v);
  const auto* range = json::getArray(point, attr == "csp" ? "csp_range" : "hsp_range");
  // Without a range of two entries, any value that reads as a number is taken. With one, both
  // limits count as inside: for a range of 5 to 15, 15 is taken and 24 is not. A limit that is no
  // number leaves its side open.
  if (!value || !range || range->size() != 2) return value.has_value();
  const auto low = json::asNumber((*range)[0]), high = json::asNumber((*range)[1]);
  return (!low || *value >= *low) && (!high || *value <= *high);
}

// The steps depend on their order: the initial states and programs are copied first, the made-up
// day is replayed from those copies, its outcome is written into the points, and the live record
// then opens with the states that result.
void begin(SiteModel& site, bool applyMadeUp) {
  bj::object& s = site.site();
  // A second call must change nothing, or the points as they are now would replace the initial
  // ones and the past would change with them.
  if (s.contains("run_record")) return;
  bj::object initial;
  if (const auto* points = json::getObject(s, "points"))
    for (const auto& [id, v] : *points) {
      const auto* p = v.if_object();
      if (!operated(p)) continue;
      // The made-up days see these members and no others, and takes() refuses an attribute the
      // point lacks. A member that the replay is to read or set therefore has to be listed here.
      bj::object keep;
      // With the ranges: a made-up program's set point that a unit does not take stays out.
      for (const char* k : {"stat", "mode", "actual_mode", "type", "csp", "hsp", "csp_range", "hsp_range"})
        if (const auto* x = p->if_contains(k)) keep[k] = *x;
      initial[id] = std::move(keep);
    }
  bj::object kept;
  for (const char* k : {"schedule", "scenes", "interlock", "em_stop", "changeover", "groups", "accounts"})
    if (const auto* x = s.if_contains(k)) kept[k] = *x;
  // Stored before the Record below is built, because Record reads "past" and "initial" from the
  // site. `initial` is copied, not moved, since the loop below still goes through it.
  s["run_record"] = bj::object{{"past", std::move(kept)}, {"initial", initial}, {"live", bj::object{}}};
  const QDateTime start = startOf(s);
  if (applyMadeUp && start.isValid()) {
    // The points as the made-up part of the day leaves them.
    Record record(site);
    // day() is called for its side effect: it leaves the point as the replay ended in
    // lastPoints(). The spans themselves are not needed here.
    for (const auto& [id, v] : initial) {
      const auto spans = record.day(std::string(id), start.date());
      (void)spans;
    }
    bj::object& points = site.section("points");
    for (const auto& [id, last] : record.lastPoints())
      if (auto* p = json::getObjectMut(points, id))
        for (const char* k : {"stat", "mode", "actual_mode", "csp", "hsp"})
          if (const auto* x = last.if_contains(k)) (*p)[k] = *x;
    // The rooms as the made-up day kept them.
    rooms::madeUpPast(s, start,
                      [&record](const std::string& id, const QDateTime& t) { return record.runningAt(id, t); });
  }
  // Built after the made-up outcome is in the points, so that the first live entry carries on from
  // where the replay stopped.
  bj::object live;
  const QString stamp = start.isValid() ? start.toString(kStamp) : site.now().toString(kStamp);
  for (const auto& [id, v] : site.section("points"))
    if (const auto* p = v.if_object(); operated(p)) {
      bj::array entries;
      entries.push_back(bj::array{json::fromQ(stamp), json::fromQ(stateOf(*p))});
      live[id] = std::move(entries);
    }
  s["run_record"].as_object()["live"] = std::move(live);
}

void note(SiteModel& site, std::string_view id) {
  auto* rec = json::getObjectMut(site.site(), "run_record");
  auto* live = rec ? json::getObjectMut(*rec, "live") : nullptr;
  const auto* point = json::getObject(site.section("points"), id);
  if (!live || !operated(point)) return;
  // The index operator adds a null entry for a point that had none, which the next line turns into
  // an empty list.
  auto& entries = (*live)[id];
  if (!entries.is_array()) entries = bj::array{};
  auto& list = entries.as_array();
  // An entry is added only when the state differs from the last one. A new set point on a cooling
  // unit leaves the list alone; switching the unit off adds an entry. The point must already hold
  // its new values when note() is called.
  const QString state = stateOf(*point);
  if (!list.empty())
    if (const auto* last = list.back().if_array(); last && last->size() == 2 && json::asString((*last)[1]) == state)
      return;
  list.push_back(bj::array{json::fromQ(site.now().toString(kStamp)), json::fromQ(state)});
}

Record::Record(const SiteModel& site) : m_site(site), m_now(site.now()), m_start(startOf(site.site())) {
  // Without a start stamp, all time before the site's clock counts as made up.
  if (!m_start.isValid()) m_start = m_now;
}

bj::object Record::initialOf(const std::string& id) const {
  const auto* rec = json::getObject(m_site.site(), "run_record");
  const auto* initial = rec ? json::getObject(*rec, "initial") : nullptr;
  if (const auto* p = initial ? json::getObject(*initial, id) : nullptr) return *p;
  // A site without a record yet: the point as it is.
  const auto* points = json::getObject(m_site.site(), "points");
  const auto* p = points ? json::getObject(*points, id) : nullptr;
  // An empty object stands for a point that is unknown or never runs; day() answers it with no
  // spans.
  return operated(p) ? *p : bj::object{};
}

const bj::object& Record::initialPoint(const std::string& id) {
  if (const auto it = m_initial.find(id); it != m_initial.end()) return it->second;
  // std::map keeps references valid while other entries are added, so dutyOf() can hold this one
  // while further points are looked up.
  return m_initial.emplace(id, initialOf(id)).first->second;
}

const std::vector<area_schedule::Run>& Record::runsOn(QDate day) {
  if (auto it = m_runs.find(day); it != m_runs.end()) return it->second;
  // The made-up days ran the programs as they were when the simulator began.
  return m_runs.emplace(day, area_schedule::runsOn(past(m_site.site()), day)).first->second;
}

// A later run in the list overwrites an earlier one: "on" at 08:00 followed by "off" at 18:00
// leaves the point "off". Runs without a "stat" do not count.
const std::map<std::string, QString>& Record::programStatesOn(QDate day) {
  if (auto it = m_programStates.find(day); it != m_programStates.end()) return it->second;
  std::map<std::string, QString> last;
  for (const auto& run : runsOn(day))
    if (const auto stat = json::getString(run.action, "stat"))
      for (const QString& p : pointsOf(past(m_site.site()), run.targets)) last[p.toStdString()] = *stat;
  return m_programStates.emplace(day, std::move(last)).first->second;
}

QString Record::programStateBefore(const std::string& id, QDate day) {
  // The nearest day wins. Seven days back cover each weekday once, so a program that runs weekly
  // is still found. For a Monday whose weekend had no runs, k = 3 finds Friday's state. An empty
  // result tells day() to keep the initial state.
  for (int k = 1; k <= 7; ++k) {
    const auto& last = programStatesOn(day.addDays(-k));
    if (const auto it = last.find(id); it != last.end()) return it->second;
  }
  return {};
}

const std::vector<Record::Change>& Record::madeUp(QDate day) {
  if (auto it = m_days.find(day); it != m_days.end()) return it->second;
  std::vector<Change> out;
  const bj::object& s = m_site.site();
  bj::array records = day == m_start.date() && json::getArray(s, "history_day") ? area_history::madeUpDay(m_site, day)
                                                                                : area_history::pastDay(m_site, day);
  // A site without made-up records of its own still ran its programs.
  if (!json::isTrue(s, "history_day_own")) {
    const QString date = day.toString(QStringLiteral("yyyyMMdd"));
    // Both stamps are twelve digits, so comparing them as text compares their times. The
    // comparison is strict: with a start at 09:30, a run at 09:29 is added and one at 09:30 is
    // not. The added records have the same layout as the others, so the loop below reads them all
    // alike.
    const QString cut = m_start.toString(QStringLiteral("yyyyMMddHHmm"));
    for (const auto& run : runsOn(day))
      if (const QString stamp = date + run.time.toString(QStringLiteral("HHmm")); stamp < cut)
        records.push_back(
            bj::array{json::fromQ(stamp), "func", "schedule", json::fromQ(run.program), bj::object{}, ""});
  }
  // Names in the records are resolved against the programs as kept at the start, not as they may
  // have been edited since.
  const bj::object& was = past(s);
  const auto* scenes = json::getObject(was, "scenes");
  const auto* interlock = json::getObject(was, "interlock");
  const auto* interlocks = interlock ? json::getObject(*interlock, "program") : nullptr;
  const auto* stops = json::getObject(was, "em_stop");
  const auto* changeovers = json::getObject(was, "changeover");
  std::vector<area_schedule::Run> runs;
  bool runsRead = false;
  for (const auto& r : records) {
    const auto* rec = r.if_array();
    // Elements 0 to 4 are read below, so a shorter record has to be left out here.
    if (!rec || rec->size() < 5) continue;
    const QString stamp = json::asString((*rec)[0]).value_or(QString());
    // The four digits after the date are hour and minute. Seconds are dropped, so changes within
    // one minute are told apart only by the order of their records.
    const QTime time = QTime::fromString(stamp.mid(8, 4), QStringLiteral("HHmm"));
    if (!time.isValid()) continue;
    const QString type = json::asString((*rec)[1]).value_or(QString());
    const QString action = json::asString((*rec)[2]).value_or(QString());
    const std::string target(json::asString((*rec)[3]).value_or(QString()).toStdString());
    const auto add = [&](const QString& point, const bj::object& attrs, bool stop = false, bool restore = false) {
      out.push_back(Change{time, point.toStdString(), attrs, stop, restore});
    };
    if (type == QLatin1String("op")) {
      if (const auto* attrs = (*rec)[4].if_object()) add(QString::fromStdString(target), *attrs);
    } else if (type != QLatin1String("func")) {
      continue;
    } else if (action == QLatin1String("schedule")) {
      if (!runsRead) runs = runsOn(day), runsRead = true;
      // A program can run several times a day, so the record's minute picks the run. With runs at
      // 08:00 and 18:00, a record at 18:00 applies the 18:00 action alone. A record that matches
      // no run changes nothing.
      for (const auto& run : runs)
        if (run.program == QString::fromStdString(target) && run.time.hour() == time.hour() &&
            run.time.minute() == time.minute())
          for (const QString& p : pointsOf(was, run.targets)) add(p, run.action);
    } else if (action == QLatin1String("scene")) {
      const auto* scene = scenes ? json::getObject(*scenes, target) : nullptr;
      if (const auto* act = scene ? json::getObject(*scene, "action") : nullptr)
        for (const auto& [p, attrs] : *act)
          if (attrs.is_object()) add(json::toQ(p), attrs.get_object());
    } else if (action == QLatin1String("interlock")) {
      const auto* program = interlocks ? json::getObject(*interlocks, target) : nullptr;
      if (const auto* acts = program ? json::getArray(*program, "action") : nullptr)
        for (const auto& a : *acts)
          if (const auto* pair = a.if_array(); pair && pair->size() == 2 && (*pair)[1].is_object())
            add(json::asString((*pair)[0]).value_or(QString()), (*pair)[1].get_object());
    } else if (action == QLatin1String("em_stop") || action == QLatin1String("em_stop_rel")) {
      // A stop and its release share this path. The release carries "off" as well, but day()
      // handles `restore` first and does not apply those attributes.
      const auto* stop = stops ? json::getObject(*stops, target) : nullptr;
      if (const auto* targets = stop ? json::getArray(*stop, "target") : nullptr)
        for (const QString& p : pointsOf(was, *targets))
          add(p, bj::object{{"stat", "off"}}, action == QLatin1String("em_stop"),
              action == QLatin1String("em_stop_rel"));
    } else if (action == QLatin1String("changeover")) {
      const auto* program = changeovers ? json::getObject(*changeovers, target) : nullptr;
      const auto* detail = (*rec)[4].if_object();
      if (const auto* points = program ? json::getArray(*program, "points") : nullptr)
        for (const auto& p : *points) add(json::asString(p).value_or(QString()), changeoverSet(detail));
    }
  }
  // day() stops at the first change past its end, so the list must be in time order. The sort is
  // stable: at equal times the record order holds, and a program run added above comes after, and
  // so overrides, an operation of the same minute.
  std::stable_sort(out.begin(), out.end(), [](const Change& a, const Change& b) { return a.time < b.time; });
  return m_days.emplace(day, std::move(out)).first->second;
}

std::vector<Span> Record::day(const std::string& id, QDate d) {
  const auto cacheKey = std::pair{id, d};
  if (auto it = m_spans.find(cacheKey); it != m_spans.end()) return it->second;
  std::vector<Span> spans;
  const QDateTime midnight(d, QTime(0, 0));
  // A day is cut at the site's clock, so a day that has not begun gives no spans.
  const QDateTime end = std::min(QDateTime(d.addDays(1), QTime(0, 0)), m_now);
  bj::object point = initialOf(id);
  if (midnight >= end || point.empty()) return m_spans[cacheKey] = spans;
  // Spans are handed over in time order. Empty ones are dropped and a span that continues the last
  // one in the same state is joined to it, which also closes the seam between the made-up part and
  // the live part of the start day.
  const auto push = [&spans](const QDateTime& from, const QDateTime& to, const QString& state) {
    if (from >= to) return;
    if (!spans.empty() && spans.back().state == state && spans.back().to == from)
      spans.back().to = to;
    else
      spans.push_back(Span{from, to, state});
  };
  const QDate startDay = m_start.date();
  QDateTime liveFrom = midnight;
  if (d <= startDay) {
    // The day begins as the programs of the days before left the point; its initial state holds
    // only if none of them switched it.
    if (const QString stat = programStateBefore(id, d); !stat.isEmpty()) point["stat"] = json::fromQ(stat);
    const QDateTime madeUpEnd = d == startDay ? std::min(m_start, end) : end;
    QDateTime since = midnight;
    QString state = madeUpState(point);
    QString beforeStop;
    for (const Change& c : madeUp(d)) {
      if (c.point != id) continue;
      const QDateTime at(d, c.time);
      if (at >= madeUpEnd) break;
      if (c.restore) {
        if (!beforeStop.isEmpty()) point["stat"] = json::fromQ(beforeStop);
        beforeStop.clear();
      } else {
        // Only the first of several stops is remembered. If a running unit is stopped at 10:00 and
        // again at 10:05, the release at 11:00 brings back "on"; remembering the second stop would
        // bring back "off".
        if (c.stop && beforeStop.isEmpty()) beforeStop = json::stringOr(point, "stat");
        applyAttrs(point, c.attrs);
      }
      const QString next = madeUpState(point);
      if (next != state) {
        push(since, at, state);
        since = at;
        state = next;
      }
    }
    push(since, madeUpEnd, state);
    // Holds the point after the last day read, whichever that was; begin() reads just the start
    // day before it uses this.
    m_last[id] = point;
    liveFrom = madeUpEnd;
    // Days before the start day have no live part, and neither has a start day whose clock has not
    // passed the start.
    if (d < startDay || liveFrom >= end) return m_spans[cacheKey] = spans;
  }
  // The live record from `liveFrom`.
  const auto* rec = json::getObject(m_site.site(), "run_record");
  const auto* live = rec ? json::getObject(*rec, "live") : nullptr;
  const auto* entries = live ? json::getArray(*live, id) : nullptr;
  QString state = QStringLiteral("off");
  QDateTime since = liveFrom;
  // Entries up to `liveFrom` only set the state in force there. With "off" at 08:00, "C" at 09:00,
  // "H" at 10:00 and `liveFrom` 09:30, the spans are "C" from 09:30 to 10:00, then "H". If the
  // first entry is later than `liveFrom`, its state is carried back to it.
  bool first = true;
  if (entries)
    for (const auto& e : *entries) {
      const auto* entry = e.if_array();
      if (!entry || entry->size() != 2) continue;
      const QDateTime at = QDateTime::fromString(json::asString((*entry)[0]).value_or(QString()), kStamp);
      const QString next = json::asString((*entry)[1]).value_or(QStringLiteral("off"));
      if (!at.isValid()) continue;
      // The state in force at `liveFrom` (the first entry's before the record begins).
      if (first || at <= liveFrom) {
        first = false;
        state = next;
        if (at <= liveFrom) continue;
      }
      // Relies on entries in time order, which note() gives by appending at the site's clock.
      if (at >= end) break;
      if (next != state) {
        push(since, at, state);
        since = at;
        state = next;
      }
    }
  push(since, end, state);
  return m_spans[cacheKey] = spans;
}

std::int64_t Record::secondsOn(const std::string& id, const QDateTime& from, const QDateTime& to) {
  std::int64_t sum = 0;
  // Only the day of `from` is read, so a `to` beyond midnight adds nothing. Each span is clipped
  // to the period: one from 08:00 to 12:00, asked for 11:00 to 13:00, adds 3600 seconds. A span
  // outside the period would come out negative and counts as 0.
  for (const Span& s : day(id, from.date()))
    if (s.state != QLatin1String("off"))
      sum += std::max<std::int64_t>(0, std::max(s.from, from).secsTo(std::min(s.to, to)));
  return sum;
}

QString Record::stateAt(const std::string& id, const QDateTime& t) {
  // A span holds its start but not its end, so at the moment of a change the new state applies.
  // From the site's clock on there is no span and the answer is "off".
  for (const Span& s : day(id, t.date()))
    if (s.from <= t && t < s.to) return s.state;
  return QStringLiteral("off");
}

QString Record::runningAt(const std::string& id, const QDateTime& t) {
  const QString state = stateAt(id, t);
  return json::stringOr(initialPoint(id), "type") == QLatin1String("Chiller") ? dutyOf(id, state, t) : state;
}

QString Record::dutyOf(const std::string& id, const QString& state, const QDateTime& t) {
  // While the simulator serves the site, the live record holds what each unit did (the site
  // reports it as it goes, SiteModel::reportDuty).
  if (t >= m_start && state != QLatin1String("A")) return state;
  const bj::object& point = initialPoint(id);
  const QString type = json::stringOr(point, "type");
  if (type == QLatin1String("Ac")) {
    if (state != QLatin1String("C") && state != QLatin1String("H") && state != QLatin1String("A")) return state;
    const auto key = std::pair{id, t.date()};
    // The course is worked out once per unit and day. Its callback asks stateAt() and not
    // dutyAt(): a chiller's duty asks the air conditioners for theirs, which leads back here
    // before the course is stored, and could recurse without end.
    auto it = m_courses.find(key);
    if (it == m_courses.end())
      it = m_courses
               .emplace(key, rooms::dayCourse(
                                 point, id, t.date(),
                                 [this](const std::string& unit, const QDateTime& at) { return stateAt(unit, at); }))
               .first;
    // At 02:05 there are 7500 seconds since midnight, so 125 minutes, which kCourseMinutes turns
    // into an index into the course.
    const qint64 at = QDateTime(t.date(), QTime(0, 0)).secsTo(t) / 60 / rooms::kCourseMinutes;
    const char doing = at >= 0 && at < it->second.size() ? it->second.at(at) : 'o';
    // Where the course has 'o' or does not reach, the state comes back unchanged. An automatic
    // unit then stays "A", which matches neither chiller state below and so is no load for a
    // chiller.
    return doing == 'o' ? state : QString(QLatin1Char(doing));
  }
  if (type != QLatin1String("Chiller") || (state != QLatin1String("C") && state != QLatin1String("H"))) return state;
  // One air conditioner doing the same as the chiller is enough. Those with a "drift" or "air"
  // member are not counted as its load.
  if (const auto* points = json::getObject(m_site.site(), "points"))
    for (const auto& [unit, v] : *points)
      if (const auto* p = v.if_object();
          p && json::stringOr(*p, "type") == QLatin1String("Ac") && !p->contains("drift") && !p->contains("air"))
        if (dutyAt(std::string(unit), t) == state) return state;
  return QStringLiteral("F");
}

}  // namespace zelmo::sim::runs
