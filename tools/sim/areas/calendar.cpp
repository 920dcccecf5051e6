// Schedule calendars: the site model keeps them under "schedule" -> "calendar" and answers
// "add_calendar", "modify_calendar" and "delete_calendar"; this area refuses first what a
// controller would not store: day rules that are not a month -> day list map ("date") and a
// month -> week -> weekday list map ("dow").
#include "sim/area.h"
#include "sim/replies.h"

namespace zelmo::sim::area_calendar {

namespace {

bool numberList(const bj::value& v, std::int64_t low, std::int64_t high) {
  const auto* a = v.if_array();
  if (!a) return false;
  for (const auto& n : *a) {
    const auto i = json::asInt(n);
    if (!i || *i < low || *i > high) return false;
  }
  return true;
}

bool validRecord(const bj::object& record) {
  const auto* date = json::getObject(record, "date");
  const auto* dow = json::getObject(record, "dow");
  if (!date || !dow) return false;
  for (const auto& [month, days] : *date)
    if (!numberList(days, 1, 31)) return false;
  for (const auto& [month, weeks] : *dow) {
    const auto* w = weeks.if_object();
    if (!w) return false;
    for (const auto& [week, weekdays] : *w)
      if (!numberList(weekdays, 0, 6)) return false;
  }
  return true;
}

}  // namespace

bool handle(SiteModel&, const Request& request, Output& out) {
  if (request.word != QLatin1String("schedule") || !request.admin) return false;
  const auto* arg = request.arg ? request.arg->if_object() : nullptr;
  bool valid = true;
  if (request.sub == QLatin1String("add_calendar")) {
    valid = arg && validRecord(*arg);
  } else if (request.sub == QLatin1String("modify_calendar")) {
    valid = arg && !arg->empty();
    if (arg)
      for (const auto& [id, record] : *arg)
        if (const auto* o = record.if_object(); !o || !validRecord(*o)) valid = false;
  } else {
    return false;
  }
  if (valid) return false;  // the site model stores it
  out.replies.push_back(funcNg(request.word, request.sub));
  return true;
}

void tick(SiteModel&, std::vector<bj::array>&) {}

QStringList families() { return {}; }

}  // namespace zelmo::sim::area_calendar
