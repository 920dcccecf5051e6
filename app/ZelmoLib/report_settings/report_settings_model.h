#pragma once
// The rules of the report settings page without its widgets: the settings map as loaded
// and as sent, the billing start month and day, the energy categories, the meter groups,
// the tenants and the default tariff map.
//
// The settings map: {"start_month", "start_day", "categories": {the four switches
// "is_show_energy_categories", "is_energy_generator_enabled", "is_water_consumption_enabled",
// "is_recycled_water_enabled", the energy categories "energy" {key: {"is_enabled", "name",
// "points"}} and the meter groups "energy_generator", "water_consumption", "recycled_water"
// {"name", "points"}}}.
#include <QString>
#include <QStringList>
#include <boost/json.hpp>
#include <functional>
#include <optional>

#include "ZelmoLib/selection_map.h"
#include "app_export.h"

namespace zelmo::report_settings {

// The four switches of "categories", in the order the page shows them.
inline constexpr const char* kSwitchKeys[4] = {"is_show_energy_categories", "is_energy_generator_enabled",
                                               "is_water_consumption_enabled", "is_recycled_water_enabled"};
inline constexpr const char* kGroupKeys[3] = {"energy_generator", "water_consumption", "recycled_water"};

// January, day 1, every switch off, no categories, empty meter groups.
ZELMO_MODEL_EXPORT boost::json::object defaultSettings();
// A loaded settings map in the page's form: an empty map gives the default settings; a
// member of another form (a month outside 0..11, a day outside 1..31, a switch that is
// not a boolean, a map that is not a map) reads as the default settings' member; the
// month and day become decimal text. Other members are kept.
ZELMO_MODEL_EXPORT boost::json::object normalized(const boost::json::object& loaded);

// Days of a month (0 = January) by the fixed table: February has 28.
ZELMO_MODEL_EXPORT int monthLength(int month);
// "1" .. monthLength -> {"label": the same text}.
ZELMO_MODEL_EXPORT boost::json::object dayChoices(int month);
// The start day once the start month is `month`: kept when the month has it, else the
// month's last day.
ZELMO_MODEL_EXPORT QString startDayFor(const QString& day, int month);
// The month or day text as an integer; `fallback` when it is not a decimal integer.
ZELMO_MODEL_EXPORT int toInt(const boost::json::value* v, int fallback);

// A new category's key: the highest numeric key plus one, "100" for a map without one.
ZELMO_MODEL_EXPORT QString nextCategoryKey(const boost::json::object& energy);
// The "points" of a member of "categories" (a category or a meter group); [] when absent.
ZELMO_MODEL_EXPORT QStringList pointsOf(const boost::json::value* record);
// The "points" of every category but `except`.
ZELMO_MODEL_EXPORT QStringList categoryPoints(const boost::json::object& energy, const QString& except = QString());

// The meters among `pointIds` (type "Meter" or "SMeter") of `usage` ("emeter", "wmeter"),
// in the given order; `info` gives a point's information map (empty when unknown).
using PointInfo = std::function<boost::json::object(const QString&)>;
ZELMO_MODEL_EXPORT QStringList metersOf(const QStringList& pointIds, const PointInfo& info, const QString& usage);

// What a meter-group list offers: the meters (known to `info`) that are not `excluded`,
// then the group's own saved meters (known to `info`), those chosen. Keys in that order.
struct Offer {
  QStringList keys;
  SelectionMap selection;
};
ZELMO_MODEL_EXPORT Offer offerFor(const QStringList& meters, const QStringList& excluded, const QStringList& own,
                                  const PointInfo& info);
// The chosen keys of `selection`, in the order of `keys`.
ZELMO_MODEL_EXPORT QStringList chosen(const QStringList& keys, const SelectionMap& selection);
// Replaces a meter group's points, keeping its "name" (null when it had none).
ZELMO_MODEL_EXPORT void setGroupPoints(boost::json::object& settings, const char* group, const QStringList& points);

// Tenants: name -> [point ids], in order.
enum class TenantChange { Applied, Duplicate, Ignored };
// Appends a tenant; a name that reads as one already there (blanks and case aside) is a
// duplicate, an empty name is ignored.
ZELMO_MODEL_EXPORT TenantChange addTenant(boost::json::object& tenants, const QString& name, const QStringList& points);
// Renames / re-assigns a tenant in its place; a name that reads as another tenant's is a
// duplicate. The
// new name may be empty (saving then refuses).
ZELMO_MODEL_EXPORT TenantChange editTenant(boost::json::object& tenants, const QString& oldName, const QString& newName,
                                           const QStringList& points);
// The first tenant with an empty name, if any.
ZELMO_MODEL_EXPORT bool hasEmptyTenantName(const boost::json::object& tenants);

// "currency" "" and five disabled zones 00:00-24:00 under "weekday" and "holiday".
ZELMO_MODEL_EXPORT boost::json::object defaultTariffMap();

// The holiday-calendar map as "save_holiday_calendar" takes it: the weekday list, the date
// rules and the weekday rules, all as integers ([] / {} for what the map lacks).
struct HolidayCalendarSave {
  boost::json::array dow;
  boost::json::object date;
  boost::json::object week;
};
ZELMO_MODEL_EXPORT HolidayCalendarSave holidayCalendarForSave(const boost::json::object& map);

}  // namespace zelmo::report_settings
