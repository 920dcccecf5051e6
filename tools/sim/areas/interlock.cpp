// Interlock programs: a new program gets an id that begins "intl", as the action targets
// of other programs name interlock programs. Every other interlock command is answered by
// the site model.
#include "sim/area.h"
#include "sim/replies.h"

namespace zelmo::sim::area_interlock {

QStringList families() { return {}; }

void tick(SiteModel&, std::vector<bj::array>&) {}

bool handle(SiteModel& site, const Request& request, Output& out) {
  if (!request.family || request.word != QLatin1String("interlock") || request.sub != QLatin1String("add_program"))
    return false;
  const QString sub = request.sub;
  const bj::object* program = request.arg ? request.arg->if_object() : nullptr;
  const auto name = program ? json::getString(*program, "name") : std::nullopt;
  if (!request.admin || !name || name->isEmpty() || !json::getArray(*program, "condition") ||
      !json::getArray(*program, "action")) {
    out.replies.push_back(funcNg(request.word, sub));
    return true;
  }
  bj::value& slot = site.section("interlock")["program"];
  if (!slot.is_object()) slot = bj::object();
  bj::object& programs = slot.as_object();
  QString id;
  for (int n = int(programs.size()) + 1; id.isEmpty(); ++n)
    if (!programs.contains(key(QStringLiteral("intl%1").arg(n)))) id = QStringLiteral("intl%1").arg(n);
  programs[key(id)] = *program;
  out.replies.push_back(func(request.word, sub, bj::object{{"result", "OK"}, {key(id), *program}}));
  return true;
}

}  // namespace zelmo::sim::area_interlock
