// Event history: the day the simulator's clock shows holds a day of records of every type and
// action ("history_day" of the demo site: records whose time is "HHmm", stamped with that day,
// those up to the clock's time; an entry that is no list is answered as it is), before the
// records the site's operations added. Other days are answered by the site model from "history".
#include <QDate>
#include <QDateTime>

#include "sim/area.h"
#include "sim/replies.h"

namespace zelmo::sim::area_history {

bool handle(SiteModel& site, const Request& request, Output& out) {
  if (request.word != QLatin1String("data") || request.sub != QLatin1String("get_history")) return false;
  const auto* day = json::getArray(site.site(), "history_day");
  const auto* arg = request.arg ? request.arg->if_object() : nullptr;
  if (!day || !arg) return false;
  const QDate asked(int(json::getInt(*arg, "year").value_or(0)), int(json::getInt(*arg, "month").value_or(0)),
                    int(json::getInt(*arg, "day").value_or(0)));
  const QDateTime now = site.now();
  if (!asked.isValid() || asked != now.date()) return false;
  const QString stamp = asked.toString(QStringLiteral("yyyyMMdd"));
  // Only the records whose time has come by the site's clock.
  const QString until = now.toString(QStringLiteral("HHmm"));
  bj::array records;
  for (const auto& entry : *day) {
    if (!entry.is_array()) {
      records.push_back(entry);
      continue;
    }
    bj::array record = entry.get_array();
    if (!record.empty())
      if (const auto time = json::asString(record[0])) {
        if (*time > until) continue;
        record[0] = json::fromQ(stamp + *time);
      }
    records.push_back(std::move(record));
  }
  if (const auto* log = json::getArray(site.site(), "history"))
    for (const auto& r : *log)
      if (const auto* rec = r.if_array(); rec && !rec->empty() && json::asString((*rec)[0]).value_or(QString()).startsWith(stamp))
        records.push_back(r);
  out.replies.push_back(func(request.word, request.sub, std::move(records)));
  return true;
}

void tick(SiteModel&, std::vector<bj::array>&) {}

QStringList families() { return {}; }

}  // namespace zelmo::sim::area_history
