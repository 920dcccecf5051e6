#pragma once
// The QOR settings and bill requests in their two shapes: the form that travels on the
// wire and the form that the pages hold in memory.
#include <QList>
#include <QString>
#include <array>
#include <boost/json.hpp>
#include <optional>

#include "app_export.h"

namespace zelmo::qor {

namespace bj = boost::json;

// The owner's address block; every member but the name may be left out, which sends null.
struct OwnerInfo {
  QString name{};
  std::optional<QString> addr1{};
  std::optional<QString> addr2{};
  std::optional<QString> postalcode{};
  std::optional<QString> contact{};
  std::optional<QString> tel{};
  std::optional<QString> email{};
};

// The billing period and energy categories of the reports.
struct ReportSettings {
  int startMonth = 0;  // 0 = January
  int startDay = 1;
  bool isShowEnergyCategories = false;
  bool isEnergyGeneratorEnabled = false;
  bool isWaterConsumptionEnabled = false;
  bool isRecycledWaterEnabled = false;
  bj::object energy;
  bj::object energyGenerator;
  bj::object waterConsumption;
  bj::object recycledWater;
};

using ZoneSet = std::array<bj::object, 5>;  // "zone1" ... "zone5"

// The tariffs of a save: the currency and the five zones of weekdays and of holidays.
struct Tariffs {
  QString currency{};
  ZoneSet weekday{};
  ZoneSet holiday{};
};

// Tariffs: wire {"currency", "zone": {"weekday", "holiday"}} <-> memory
// {"currency", "weekday", "holiday"}; a missing zone set reads as an empty map.
ZELMO_MODEL_EXPORT bj::object priceInfoFromWire(const bj::object& payload);
ZELMO_MODEL_EXPORT bj::object priceInfoToWire(const QString& currency, const ZoneSet& weekday, const ZoneSet& holiday);

// Holiday calendar: wire {"dow", "calendar": {"date", "dow"}} <-> memory {"dow", "cdate", "cdow"}.
ZELMO_MODEL_EXPORT bj::object holidayCalendarFromWire(const bj::object& payload);
ZELMO_MODEL_EXPORT bj::object holidayCalendarToWire(const bj::array& dow, const bj::object& date,
                                                    const bj::object& week);

// Tenants: wire {name: {"points": [ids]}} <-> memory {name: [ids]}; a tenant without a
// "points" list is skipped, ids that are not texts are left out.
ZELMO_MODEL_EXPORT bj::object tenantsFromWire(const bj::object& payload);
ZELMO_MODEL_EXPORT bj::object tenantsToWire(const bj::object& tenants);

// Owner: every member as text, null as "".
ZELMO_MODEL_EXPORT bj::object ownerFromWire(const bj::object& payload);
// The seven keys in their fixed order, members left out as null.
ZELMO_MODEL_EXPORT bj::object ownerToWire(const OwnerInfo& owner);

ZELMO_MODEL_EXPORT bj::object reportSettingsToWire(const ReportSettings& settings);

// {"fy", "fm", "fd", "ty", "tm", "td", "tenant"}; none unless both dates hold three numbers.
ZELMO_MODEL_EXPORT std::optional<bj::object> billDataArgument(const QList<int>& from, const QList<int>& to,
                                                              const QString& tenant);

}  // namespace zelmo::qor
