// Schedule programs and day patterns: the site model keeps them under "schedule"; this area
// refuses first what a controller would not store (a program without targets or run rules,
// run rules naming no weekday number or calendar id, a pattern entry under a key that is no
// "HH:MM" time), and answers "add_pattern" with the new pattern's record as the reply's
// first member.
#include <QRegularExpression>

#include "sim/area.h"
#include "sim/replies.h"

namespace zelmo::sim::area_schedule {

namespace {

bool validName(const bj::object& o) {
  const auto name = json::getString(o, "name");
  return name && !name->isEmpty() && name->size() <= 50;
}

bool validRules(const bj::object& action) {
  if (action.empty()) return false;
  for (const auto& [pattern, v] : action) {
    const auto* rule = v.if_object();
    if (!rule) return false;
    if (const auto* dow = rule->if_contains("exec_dow")) {
      const auto* list = dow->if_array();
      if (!list) return false;
      for (const auto& d : *list)
        if (const auto n = json::asInt(d); !n || *n < 0 || *n > 6) return false;
    }
    if (const auto* cal = rule->if_contains("exec_cal")) {
      const auto* list = cal->if_array();
      if (!list) return false;
      for (const auto& c : *list)
        if (!c.is_string()) return false;
    }
  }
  return true;
}

bool validProgram(const bj::object& p, bool withExec) {
  const auto* target = json::getArray(p, "target");
  const auto* action = json::getObject(p, "action");
  if (!validName(p) || !target || target->empty() || !action || !validRules(*action)) return false;
  for (const auto& t : *target)
    if (!t.is_string()) return false;
  return !withExec || json::getBool(p, "exec").has_value();
}

bool validPattern(const bj::object& p) {
  static const QRegularExpression time(QStringLiteral("^([01][0-9]|2[0-3]):[0-5][0-9]$"));
  const auto* action = json::getObject(p, "action");
  if (!validName(p) || !action) return false;
  for (const auto& [key, entry] : *action)
    if (!time.match(json::toQ(key)).hasMatch() || !entry.is_object()) return false;
  return true;
}

// Every record of a modify argument {id: record} passes `valid`.
template <class F>
bool eachRecord(const bj::object* arg, F valid) {
  if (!arg || arg->empty()) return false;
  for (const auto& [id, v] : *arg)
    if (const auto* o = v.if_object(); !o || !valid(*o)) return false;
  return true;
}

}  // namespace

bool handle(SiteModel& site, const Request& request, Output& out) {
  if (request.word != QLatin1String("schedule") || !request.admin) return false;
  const auto* arg = request.arg ? request.arg->if_object() : nullptr;
  const QString& sub = request.sub;
  if (sub == QLatin1String("add_pattern")) {
    if (!arg || !validPattern(*arg)) {
      out.replies.push_back(funcNg(request.word, sub));
      return true;
    }
    auto& patterns = site.section("schedule")["pattern"];
    if (!patterns.is_object()) patterns = bj::object{};
    auto& store = patterns.as_object();
    QString id;
    for (int n = int(store.size()) + 1; id.isEmpty() || store.contains(key(id)); ++n)
      id = QStringLiteral("patt") + QString::number(n);
    store[key(id)] = *arg;
    out.replies.push_back(func(request.word, sub, bj::object{{key(id), *arg}, {"result", "OK"}}));
    return true;
  }
  bool valid = true;
  if (sub == QLatin1String("add_program")) valid = arg && validProgram(*arg, true);
  else if (sub == QLatin1String("modify_program")) valid = eachRecord(arg, [](const bj::object& p) { return validProgram(p, true); });
  else if (sub == QLatin1String("modify_pattern")) valid = eachRecord(arg, validPattern);
  else return false;
  if (valid) return false;  // the site model stores it
  out.replies.push_back(funcNg(request.word, sub));
  return true;
}

void tick(SiteModel&, std::vector<bj::array>&) {}

QStringList families() { return {}; }

}  // namespace zelmo::sim::area_schedule
