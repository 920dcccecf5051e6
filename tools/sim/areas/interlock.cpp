// Interlock programs: a new program gets an id that begins "intl", as the action targets
// of other programs name interlock programs. Every other interlock command is answered by
// the site model. Its slow simulation runs the enabled programs: when a program's
// conditions come true ("stat", "alert", "error", "mode" and fixed "value" conditions), its
// actions go to their points and the run is recorded in the history; the program runs again
// only after its conditions have gone false ("interlock_state" {program id: true while they
// hold}).
#include <QDateTime>

#include "sim/area.h"
#include "sim/replies.h"

namespace zelmo::sim::area_interlock {

namespace {

// A flag may be a boolean, the text "true" or an object of flags at any depth, which is on as soon
// as one member is: {"a": false, "b": {"c": "true"}} is on. A null pointer, a number or an array
// is off.
bool flagOn(const bj::value* v) {
  if (!v) return false;
  if (v->is_bool()) return v->get_bool();
  if (const auto* o = v->if_object()) {
    for (const auto& [k, f] : *o)
      if (flagOn(&f)) return true;
    return false;
  }
  return json::asStringView(*v) == std::string_view("true");
}

// Tests one condition against the point's present values. An unknown point or a condition without
// a "value" object does not hold, not even with "!=".
bool holds(const bj::object& points, const bj::object& condition) {
  // The conditional yields a temporary that the string view points into, so the lookup has to stay
  // in this same expression.
  const auto* point = json::getObject(
      points, json::asStringView(condition.contains("mp") ? condition.at("mp") : bj::value()).value_or(""));
  const auto* value = json::getObject(condition, "value");
  if (!point || !value) return false;
  const QString type = json::stringOr(condition, "type");
  const QString op = json::stringOr(condition, "condition");
  const bj::value* fix = value->if_contains("fix");
  if (type == QLatin1String("value") || type == QLatin1String("rt")) {
    const auto limit = fix ? json::asNumber(*fix) : std::nullopt;
    // The first of these attributes that holds a number is the one compared.
    auto now = json::getNumber(*point, "av");
    if (!now) now = json::getNumber(*point, "temp");
    if (!now) now = json::getNumber(*point, "wtemp");  // a chiller's water
    if (!limit || !now) return false;
    // Both comparisons are strict: with a limit of 26, ">" fails at 26 and holds at 26.1. Any
    // other operator never holds here.
    return op == QLatin1String(">") ? *now > *limit : op == QLatin1String("<") ? *now < *limit : false;
  }
  bool equal = false;
  if (type == QLatin1String("stat") || type == QLatin1String("mode")) {
    if (!fix || !fix->is_string()) return false;
    equal = json::stringOr(*point, type == QLatin1String("stat") ? "stat" : "mode") == json::toQ(fix->get_string());
  } else if (type == QLatin1String("alert") || type == QLatin1String("error")) {
    // Both sides are reduced to on or off first. A missing "fix" counts as off, so such a
    // condition matches a point without the flag.
    equal = flagOn(point->if_contains(json::toStd(type))) == (fix && flagOn(fix));
  } else {
    return false;
  }
  // Whatever is not "!=" is taken as equality, a missing operator included.
  return op == QLatin1String("!=") ? !equal : equal;
}

bool programHolds(const bj::object& points, const bj::object& program) {
  const auto* conditions = json::getArray(program, "condition");
  if (!conditions || conditions->empty()) return false;
  int met = 0;
  // An entry that is not an object is never met but still counts in the list's size, so it keeps
  // an "all" program from holding.
  for (const auto& c : *conditions)
    if (const auto* condition = c.if_object(); condition && holds(points, *condition)) ++met;
  const bj::value* how = program.if_contains("exec_condition");
  // A JSON number is written out as text, so 2 and "2" give the same rule.
  const QString rule =
      how ? (how->is_string() ? json::toQ(how->get_string()) : QString::fromStdString(json::write(*how)))
          : QStringLiteral("all");
  if (rule == QLatin1String("one")) return met >= 1;
  bool number = false;
  const int n = rule.toInt(&number);
  // With "2" and three conditions, two are enough; a number above the list's size can never be
  // reached.
  if (number) return met >= n;
  return met == int(conditions->size());
}

}  // namespace

QStringList families() { return {}; }

void tick(SiteModel& site, std::vector<bj::array>& pushes) {
  const auto* section = json::getObject(site.site(), "interlock");
  const auto* programs = section ? json::getObject(*section, "program") : nullptr;
  if (!programs) return;
  // The loop runs over a copy, as its body writes to the site while iterating.
  const bj::object programsNow = *programs;
  auto& state = site.section("interlock_state");
  bj::object cos;
  for (const auto& [id, v] : programsNow) {
    const auto* program = v.if_object();
    if (!program) continue;
    // Disabling a program counts as its conditions going false, so enabling it again while they
    // hold makes it run again.
    const bool now = json::isTrue(*program, "exec") && programHolds(site.section("points"), *program);
    const bool before = json::isTrue(state, id);
    // Stored before the early exit below, so that a fall to false is remembered too and the next
    // rise counts as new.
    state[id] = now;
    if (!now || before) continue;
    bj::object set;
    if (const auto* actions = json::getArray(*program, "action"))
      for (const auto& a : *actions) {
        const auto* pair = a.if_array();
        const auto target = pair && pair->size() == 2 ? json::asString((*pair)[0]) : std::nullopt;
        const auto* attrs = pair && pair->size() == 2 ? (*pair)[1].if_object() : nullptr;
        if (!target || !attrs) continue;
        auto changes = site.applyToPoint(*target, *attrs);
        if (!changes) continue;
        // The record keeps what the action asked for, even if nothing changed; the push carries
        // only the changes.
        set[json::toStd(*target)] = *attrs;
        if (!changes->empty()) {
          // Several actions or programs may hit one point in the same tick, so their changes are
          // merged.
          auto& into = cos[json::toStd(*target)];
          if (!into.is_object()) into = bj::object{};
          for (const auto& [k, x] : *changes) into.as_object()[k] = x;
        }
      }
    // The record says which units the run set and to what.
    site.record(
        QStringLiteral("func"), QStringLiteral("interlock"), json::toQ(id),
        bj::object{{"exec", program->contains("name") ? program->at("name") : bj::value("")}, {"set", std::move(set)}},
        QString());
  }
  if (!cos.empty()) pushes.push_back(bj::array{"cos", std::move(cos)});
}

bool handle(SiteModel& site, const Request& request, Output& out) {
  if (!request.family || request.word != QLatin1String("interlock") || request.sub != QLatin1String("add_program"))
    return false;
  const QString sub = request.sub;
  const bj::object* program = request.arg ? request.arg->if_object() : nullptr;
  const auto name = program ? json::getString(*program, "name") : std::nullopt;
  // The checks run left to right: a name is only found in an existing program, so the dereferences
  // after it never meet a null pointer.
  if (!request.admin || !name || name->isEmpty() || !json::getArray(*program, "condition") ||
      !json::getArray(*program, "action")) {
    out.replies.push_back(funcNg(request.word, sub));
    return true;
  }
  bj::value& slot = site.section("interlock")["program"];
  if (!slot.is_object()) slot = bj::object();
  bj::object& programs = slot.as_object();
  QString id;
  // Counting starts after the number of programs and skips ids in use: with "intl1" and "intl3"
  // present it tries "intl3", then takes "intl4".
  for (int n = int(programs.size()) + 1; id.isEmpty(); ++n)
    if (!programs.contains(key(QStringLiteral("intl%1").arg(n)))) id = QStringLiteral("intl%1").arg(n);
  programs[key(id)] = *program;
  out.replies.push_back(func(request.word, sub, bj::object{{"result", "OK"}, {key(id), *program}}));
  return true;
}

}  // namespace zelmo::sim::area_interlock
