/*
 * Turns the rule map inside out and back: read files each weekday and calendar under one pattern,
 * and build groups them by pattern again. A rule left without a weekday or calendar is therefore
 * missing from what build returns.
 */
#include "ZelmoWidget/schedules/program_record.h"

#include "ZelmoLib/json_util.h"

namespace zelmo {

namespace bj = boost::json;

RunRules RunRules::read(const bj::object& action) {
  RunRules r;
  for (const auto& [patternKey, v] : action) {
    const bj::object* rule = v.if_object();
    if (!rule) continue;
    const QString pattern = json::toQ(patternKey);
    if (const bj::array* dow = json::getArray(*rule, "exec_dow"))
      for (const bj::value& d : *dow)
        if (const auto n = json::asInt(d); n && *n >= 0 && *n <= 6) r.weekdays[int(*n)] = pattern;
    if (const bj::array* cals = json::getArray(*rule, "exec_cal"))
      for (const bj::value& c : *cals) {
        const auto id = json::asString(c);
        if (!id) continue;
        bool known = false;
        for (auto& [cal, pat] : r.calendars)
          if (cal == *id) {
            // A calendar met again keeps its first place and takes the newer pattern, so build
            // lists it once.
            pat = pattern;
            known = true;
          }
        if (!known) r.calendars.append({*id, pattern});
      }
  }
  return r;
}

bj::object RunRules::build() const {
  bj::object action;
  for (const auto& [cal, pattern] : calendars) {
    bj::value& rule = action[json::toStd(pattern)];
    if (!rule.is_object()) rule = bj::object{};
    bj::value& list = rule.as_object()["exec_cal"];
    if (!list.is_array()) list = bj::array{};
    list.as_array().push_back(json::fromQ(cal));
  }
  // Sunday is 0 but goes last: with one pattern on days 0 and 1, the list becomes [1, 0].
  for (const int day : {1, 2, 3, 4, 5, 6, 0}) {
    const QString& pattern = weekdays.value(day);
    if (pattern.isEmpty()) continue;
    const std::string key = json::toStd(pattern);
    if (!action.contains(key)) action[key] = bj::object{{"exec_dow", bj::array{}}, {"exec_cal", bj::array{}}};
    bj::value& list = action[key].as_object()["exec_dow"];
    // A rule made by the calendar loop has no weekday list yet, so this member starts as null.
    if (!list.is_array()) list = bj::array{};
    list.as_array().push_back(day);
  }
  return action;
}

}  // namespace zelmo
