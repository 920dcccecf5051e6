/*
 * Converts settings between the nested objects of the wire and the flatter ones held in memory.
 * The functions keep no state: each builds a new object from its arguments. The FromWire side
 * tolerates missing parts by putting null, an empty map or an empty text in their place, or by
 * skipping the entry, while the ToWire side writes its full set of keys.
 */
#include "ZelmoLib/api/qor_forms.h"

#include "ZelmoLib/json_util.h"

namespace zelmo::qor {

namespace {

bj::object objectOr(const bj::object* o) { return o ? *o : bj::object{}; }

bj::value memberOrNull(const bj::object& o, std::string_view key) {
  const auto* v = json::member(o, key);
  return v ? *v : bj::value(nullptr);
}

// The array index decides the key: element 0 becomes "zone1" and element 4 becomes "zone5", so the
// order of the zones in the array matters.
bj::object zoneSet(const ZoneSet& zones) {
  bj::object set;
  for (std::size_t i = 0; i < zones.size(); ++i) set["zone" + std::to_string(i + 1)] = zones[i];
  return set;
}

bj::value optionalText(const std::optional<QString>& s) { return s ? json::fromQ(*s) : bj::value(nullptr); }

}  // namespace

// The nesting under "zone" is taken away. Without a "zone" object both sets come out as empty
// maps, while a missing currency comes out as null.
bj::object priceInfoFromWire(const bj::object& payload) {
  const auto* zone = json::getObject(payload, "zone");
  return bj::object{{"currency", memberOrNull(payload, "currency")},
                    {"weekday", objectOr(zone ? json::getObject(*zone, "weekday") : nullptr)},
                    {"holiday", objectOr(zone ? json::getObject(*zone, "holiday") : nullptr)}};
}

bj::object priceInfoToWire(const QString& currency, const ZoneSet& weekday, const ZoneSet& holiday) {
  return bj::object{{"currency", json::fromQ(currency)},
                    {"zone", bj::object{{"weekday", zoneSet(weekday)}, {"holiday", zoneSet(holiday)}}}};
}

// The wire uses "dow" twice, at the top and inside "calendar". Memory holds both on one level, so
// the inner one is renamed "cdow" and the inner "date" becomes "cdate".
bj::object holidayCalendarFromWire(const bj::object& payload) {
  const auto* calendar = json::getObject(payload, "calendar");
  return bj::object{{"dow", memberOrNull(payload, "dow")},
                    {"cdate", objectOr(calendar ? json::getObject(*calendar, "date") : nullptr)},
                    {"cdow", objectOr(calendar ? json::getObject(*calendar, "dow") : nullptr)}};
}

bj::object holidayCalendarToWire(const bj::array& dow, const bj::object& date, const bj::object& week) {
  return bj::object{{"dow", dow}, {"calendar", bj::object{{"date", date}, {"dow", week}}}};
}

bj::object tenantsFromWire(const bj::object& payload) {
  bj::object tenants;
  for (const auto& [name, entry] : payload) {
    const auto* e = entry.if_object();
    const auto* points = e ? json::getArray(*e, "points") : nullptr;
    // A missing list drops the tenant, but an empty one keeps it with no ids. For example, {"A":
    // {"points": ["7", 8]}, "B": {}} gives {"A": ["7"]}.
    if (!points) continue;
    bj::array ids;
    for (const auto& id : *points)
      if (id.is_string()) ids.push_back(id);
    tenants[name] = std::move(ids);
  }
  return tenants;
}

bj::object tenantsToWire(const bj::object& tenants) {
  bj::object wire;
  // Wraps each value as it is; unlike the reading side, this does not filter the ids.
  for (const auto& [name, ids] : tenants) wire[name] = bj::object{{"points", ids}};
  return wire;
}

bj::object ownerFromWire(const bj::object& payload) {
  // Keys are taken as they come, not checked against the seven that ownerToWire writes. A value
  // that is neither text nor null, such as a number, goes through json::write so that it too is
  // held as text.
  bj::object owner;
  for (const auto& [key, value] : payload) {
    if (value.is_string())
      owner[key] = value;
    else if (value.is_null())
      owner[key] = "";
    else
      owner[key] = json::write(value);
  }
  return owner;
}

bj::object ownerToWire(const OwnerInfo& owner) {
  return bj::object{{"name", json::fromQ(owner.name)},        {"addr1", optionalText(owner.addr1)},
                    {"addr2", optionalText(owner.addr2)},     {"postalcode", optionalText(owner.postalcode)},
                    {"contact", optionalText(owner.contact)}, {"tel", optionalText(owner.tel)},
                    {"email", optionalText(owner.email)}};
}

bj::object reportSettingsToWire(const ReportSettings& s) {
  // The month goes out counted from 0, as it is held, so January is sent as 0, while the day
  // counts from 1.
  return bj::object{{"start_month", s.startMonth},
                    {"start_day", s.startDay},
                    {"categories", bj::object{{"is_show_energy_categories", s.isShowEnergyCategories},
                                              {"is_energy_generator_enabled", s.isEnergyGeneratorEnabled},
                                              {"is_water_consumption_enabled", s.isWaterConsumptionEnabled},
                                              {"is_recycled_water_enabled", s.isRecycledWaterEnabled},
                                              {"energy", s.energy},
                                              {"energy_generator", s.energyGenerator},
                                              {"water_consumption", s.waterConsumption},
                                              {"recycled_water", s.recycledWater}}}};
}

std::optional<bj::object> billDataArgument(const QList<int>& from, const QList<int>& to, const QString& tenant) {
  // The size check must come first, because the elements are read by index below. A list of two
  // numbers, or an empty one for a date not chosen, gives none instead of a partial request.
  if (from.size() != 3 || to.size() != 3) return std::nullopt;
  return bj::object{{"fy", from[0]},
                    {"fm", from[1]},
                    {"fd", from[2]},
                    {"ty", to[0]},
                    {"tm", to[1]},
                    {"td", to[2]},
                    {"tenant", json::fromQ(tenant)}};
}

}  // namespace zelmo::qor
