/*
 * Expands the list in areas.inc twice, first to declare the functions of the areas and then to
 * build the table of pointers to them, so that one entry there registers an area. The table also
 * supplies command words to isFamily.
 */
#include "sim/area.h"

#include "sim/replies.h"

#define ZELMO_SIM_AREA(name)                                             \
  namespace zelmo::sim::area_##name {                                    \
    bool handle(SiteModel& site, const Request& request, Output& out);   \
    void tick(SiteModel& site, std::vector<boost::json::array>& pushes); \
    QStringList families();                                              \
  }
#include "sim/areas.inc"
#undef ZELMO_SIM_AREA

namespace zelmo::sim {

const std::vector<Area>& areas() {
#define ZELMO_SIM_AREA(name) Area{#name, &area_##name::handle, &area_##name::tick, &area_##name::families},
  static const std::vector<Area> list = {
#include "sim/areas.inc"
  };
#undef ZELMO_SIM_AREA
  return list;
}

bool isFamily(const QString& word) {
  // Built on the first call and kept, so families() is not asked again.
  static const QStringList families = [] {
    QStringList all = {"schedule", "interlock", "scene", "group",  "changeover",  "qor",    "bill",
                       "data",     "fm",        "rt_en", "grctrl", "unit_manage", "em_stop"};
    for (const auto& area : areas()) all += area.families();
    return all;
  }();
  return families.contains(word);
}

}  // namespace zelmo::sim
