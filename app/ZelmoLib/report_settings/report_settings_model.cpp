/*
 * Reads and changes the maps of the report settings page through free functions that keep no
 * state; the caller owns every map. Loaded settings go through `normalized`, which lays the usable
 * members over `defaultSettings`. Meter groups take a path of their own: `metersOf` filters point
 * ids, `offerFor` builds the list with its ticks, `chosen` reads the ticks back and
 * `setGroupPoints` stores the result. A tenant edit changes its map only when it returns
 * `Applied`. `holidayCalendarForSave` turns the calendar's lists into integers for sending.
 */
#include "ZelmoLib/report_settings/report_settings_model.h"

#include <algorithm>

#include "ZelmoLib/json_util.h"
#include "ZelmoLib/same_name.h"

namespace zelmo::report_settings {

namespace bj = boost::json;

namespace {

// A decimal integer from a number or a decimal text.
std::optional<int> intOf(const bj::value* v) {
  if (!v) return std::nullopt;
  if (const auto i = json::asInt(*v)) return static_cast<int>(*i);
  if (const auto s = json::asString(*v)) {
    bool ok = false;
    // Blanks around the digits are accepted, so " 4 " gives 4, while "" and "4.5" fail the
    // conversion and give none.
    const int n = s->trimmed().toInt(&ok);
    if (ok) return n;
  }
  return std::nullopt;
}

}  // namespace

bj::object defaultSettings() {
  bj::object categories;
  for (const char* k : kSwitchKeys) categories[k] = false;
  categories["energy"] = bj::object{};
  for (const char* k : kGroupKeys) categories[k] = bj::object{};
  return bj::object{{"start_month", "0"}, {"start_day", "1"}, {"categories", std::move(categories)}};
}

bj::object normalized(const bj::object& loaded) {
  bj::object out = defaultSettings();
  if (loaded.empty()) return out;
  // The three members with rules of their own are left out here; copied as they are, they would
  // replace a default before being checked.
  for (const auto& [k, v] : loaded)
    if (k != "start_month" && k != "start_day" && k != "categories") out[k] = v;
  const auto month = intOf(loaded.if_contains("start_month"));
  // A month that fails the check leaves the default standing, so 12 or "x" ends up as "0".
  if (month && *month >= 0 && *month <= 11) out["start_month"] = json::fromQ(QString::number(*month));
  const auto day = intOf(loaded.if_contains("start_day"));
  // The day is checked against 31 whatever the month, so day 31 with month 1 passes here;
  // `startDayFor` is what fits a day to its month.
  if (day && *day >= 1 && *day <= 31) out["start_day"] = json::fromQ(QString::number(*day));
  if (const auto* cats = json::getObject(loaded, "categories")) {
    auto& into = out["categories"].as_object();
    // Only keys unknown to the defaults are copied, so a known member of the wrong type keeps its
    // default instead of the bad value.
    for (const auto& [k, v] : *cats)
      if (!into.contains(k)) into[k] = v;
    for (const char* k : kSwitchKeys)
      if (const auto b = json::getBool(*cats, k)) into[k] = *b;
    // Each of these maps replaces the empty default whole; what is inside it is not checked.
    for (const char* k : {"energy", "energy_generator", "water_consumption", "recycled_water"})
      if (const auto* m = json::getObject(*cats, k)) into[k] = *m;
  }
  return out;
}

int monthLength(int month) {
  static constexpr int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  // The clamp keeps the index inside the table: -1 reads as January and 12 as December.
  return kDays[std::clamp(month, 0, 11)];
}

bj::object dayChoices(int month) {
  bj::object out;
  for (int d = 1; d <= monthLength(month); ++d) {
    const std::string t = std::to_string(d);
    out[t] = bj::object{{"label", t}};
  }
  return out;
}

QString startDayFor(const QString& day, int month) {
  bool ok = false;
  const int d = day.toInt(&ok);
  if (ok && d >= 1 && d <= monthLength(month)) return day;
  // Unreadable text and days below 1 also land here, so with month 1 "31", "0" and "x" all become
  // "28".
  return QString::number(monthLength(month));
}

int toInt(const bj::value* v, int fallback) { return intOf(v).value_or(fallback); }

QString nextCategoryKey(const bj::object& energy) {
  std::optional<long long> highest;
  for (const auto& [k, v] : energy) {
    bool ok = false;
    const long long n = json::toQ(k).toLongLong(&ok);
    // Keys that are not numbers are skipped and gaps are not refilled: "100", "103" and "x" give
    // "104".
    if (ok && (!highest || n > *highest)) highest = n;
  }
  return highest ? QString::number(*highest + 1) : QStringLiteral("100");
}

QStringList pointsOf(const bj::value* record) {
  const auto* o = record ? record->if_object() : nullptr;
  const auto* points = o ? json::getArray(*o, "points") : nullptr;
  return points ? json::toStringList(*points) : QStringList();
}

QStringList categoryPoints(const bj::object& energy, const QString& except) {
  QStringList out;
  // An empty `except` leaves out no category, and a point listed in two categories appears twice
  // in the result.
  for (const auto& [k, v] : energy)
    if (except.isEmpty() || json::toQ(k) != except) out += pointsOf(&v);
  return out;
}

QStringList metersOf(const QStringList& pointIds, const PointInfo& info, const QString& usage) {
  QStringList out;
  for (const QString& id : pointIds) {
    const bj::object p = info(id);
    const QString type = json::stringOr(p, "type");
    if ((type == QLatin1String("Meter") || type == QLatin1String("SMeter")) && json::stringOr(p, "usage") == usage)
      out << id;
  }
  return out;
}

Offer offerFor(const QStringList& meters, const QStringList& excluded, const QStringList& own, const PointInfo& info) {
  Offer out;
  for (const QString& id : meters) {
    // A repeated id keeps its first position, and a meter that `info` does not know is not
    // offered.
    if (excluded.contains(id) || info(id).empty() || out.keys.contains(id)) continue;
    out.keys << id;
    out.selection.insert(id, false);
  }
  // The group's own meters come second so that their tick wins over the false set above. They are
  // not tested against `excluded`: meters A and B with B excluded and own B and C give the keys A,
  // B, C with B and C ticked.
  for (const QString& id : own) {
    if (info(id).empty()) continue;
    if (!out.keys.contains(id)) out.keys << id;
    out.selection.insert(id, true);
  }
  return out;
}

QStringList chosen(const QStringList& keys, const SelectionMap& selection) {
  QStringList out;
  // A key that `selection` lacks counts as not chosen.
  for (const QString& k : keys)
    if (selection.value(k, false)) out << k;
  return out;
}

void setGroupPoints(bj::object& settings, const char* group, const QStringList& points) {
  if (!settings.contains("categories") || !settings["categories"].is_object()) settings["categories"] = bj::object{};
  auto& cats = settings["categories"].as_object();
  const auto* old = json::getObject(cats, group);
  // The name is copied out before the assignment below, because `old` points into the record being
  // replaced. Members other than "name" and "points" do not survive.
  bj::value name = old && old->contains("name") ? old->at("name") : bj::value(nullptr);
  cats[group] = bj::object{{"name", std::move(name)}, {"points", json::fromStringList(points)}};
}

namespace {
// Whether a tenant other than `except` has a name that reads as `name`.
bool tenantNameTaken(const bj::object& tenants, const QString& name, const QString& except = QString()) {
  return std::any_of(tenants.begin(), tenants.end(), [&](const auto& kv) {
    const QString key = json::toQ(kv.key());
    // `except` is matched exactly and the rest through `sameName`, so a tenant may change just the
    // case of its own name. With the default empty `except`, a tenant whose name is empty is
    // passed over.
    return key != except && sameName(key, name);
  });
}
}  // namespace

TenantChange addTenant(bj::object& tenants, const QString& name, const QStringList& points) {
  if (tenantNameTaken(tenants, name)) return TenantChange::Duplicate;
  if (name.isEmpty()) return TenantChange::Ignored;
  tenants[json::toStd(name)] = json::fromStringList(points);
  return TenantChange::Applied;
}

TenantChange editTenant(bj::object& tenants, const QString& oldName, const QString& newName,
                        const QStringList& points) {
  if (tenantNameTaken(tenants, newName, oldName)) return TenantChange::Duplicate;
  if (!tenants.contains(json::toStd(oldName))) return TenantChange::Ignored;
  // The map is rebuilt in order because a key cannot be renamed in place, and removing and adding
  // it would move the tenant from its position.
  bj::object rebuilt;
  for (const auto& [k, v] : tenants) {
    if (json::toQ(k) == oldName)
      rebuilt[json::toStd(newName)] = json::fromStringList(points);
    else
      rebuilt[k] = v;
  }
  tenants = std::move(rebuilt);
  return TenantChange::Applied;
}

bool hasEmptyTenantName(const bj::object& tenants) {
  return std::any_of(tenants.begin(), tenants.end(), [](const auto& kv) { return kv.key().empty(); });
}

bj::object defaultTariffMap() {
  // Periods are HHMM integers, so 0 to 2400 is the whole day. The prices are written as 0.0 to
  // make them real numbers rather than integers.
  const auto zones = [] {
    bj::object set;
    for (int z = 1; z <= 5; ++z)
      set["zone" + std::to_string(z)] =
          bj::object{{"name", ""}, {"period", bj::array{0, 2400}}, {"price", bj::array{0.0, 0.0}}, {"enable", false}};
    return set;
  };
  return bj::object{{"currency", ""}, {"weekday", zones()}, {"holiday", zones()}};
}

HolidayCalendarSave holidayCalendarForSave(const bj::object& map) {
  // Items that are not integers or integer texts are dropped, so ["1", 3, "x"] becomes [1, 3]; a
  // value that is not a list gives [].
  const auto ints = [](const bj::value& list) {
    bj::array out;
    if (const auto* a = list.if_array())
      for (const auto& e : *a)
        if (const auto i = intOf(&e)) out.push_back(*i);
    return out;
  };
  HolidayCalendarSave out;
  if (const auto* dow = map.if_contains("dow")) out.dow = ints(*dow);
  if (const auto* cdate = json::getObject(map, "cdate"))
    for (const auto& [month, days] : *cdate) out.date[month] = ints(days);
  if (const auto* cdow = json::getObject(map, "cdow"))
    for (const auto& [month, weeks] : *cdow) {
      // The weekday rules nest one level deeper than the date rules: month, week, then days. A
      // month whose value is not a map is still sent, as {}.
      bj::object w;
      if (const auto* wo = weeks.if_object())
        for (const auto& [week, days] : *wo) w[week] = ints(days);
      out.week[month] = std::move(w);
    }
  return out;
}

}  // namespace zelmo::report_settings
