#pragma once
// The rules of the multi-site manager's pages, without widgets: the two documents the
// manager keeps for its sites ("msm_region_settings.json", {region name: [site id, ...]} in
// region order, and "msm_site_settings.json", {"not_registered_sites": [site id, ...]}),
// the overview's search and sections, the settings page's lists, the renaming of a region,
// the floor-area check and the texts of a site tile.
#include <QString>
#include <QStringList>
#include <boost/json.hpp>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include <qcoro/qcorotask.h>

#include "app_export.h"

namespace zelmo {

class ZelmoController;

namespace msm {

inline constexpr const char* kRegionDocument = "msm_region_settings.json";
inline constexpr const char* kSiteDocument = "msm_site_settings.json";

struct Documents {
  boost::json::object region;  // region name -> [site id, ...]
  boost::json::object site;    // {"not_registered_sites": [...]}, or empty
  // The documents the manager refused to give (`isRefusedRead`): empty here, and to be
  // started anew only when the user says so.
  QStringList refused;
};

// Reads both documents. A document the controller does not have is an empty map, and so is
// one it refuses to give, named in `refused`; a read that failed otherwise (no answer, not a
// map) gives none, so that nothing is written over what could not be read.
ZELMO_MODEL_EXPORT QCoro::Task<std::optional<Documents>> readDocuments(std::shared_ptr<ZelmoController> controller);
// The region document alone: none when it could not be read, and when the manager refused
// it unless `startNew` (the user chose to start a new one).
ZELMO_MODEL_EXPORT QCoro::Task<std::optional<boost::json::object>> readRegions(
    std::shared_ptr<ZelmoController> controller, bool startNew = false);

// Whether the search hides a site with the attributes `attr` ("name", "location"; a null
// or missing text counts as ""): by "name" when the text is not empty and the name does not
// hold it, by "location" when the location does not hold it, in any mix of case; any other
// field hides nothing.
ZELMO_MODEL_EXPORT bool isSearchedMsm(const boost::json::object& attr, const QString& field, const QString& text);

// One section of the overview: a region's sites, or (`region` empty) the sites outside
// regions under the word "sites".
struct Section {
  QString region;
  QStringList ids;
};
// The overview's sections: the regions in document order with the sites they name that the
// site list holds and the search does not hide (each site once per region), a region without
// a shown site left out; then the remaining sites of `siteIds` that no region named, by their
// place in "not_registered_sites" (those it does not name last, in site-list order).
ZELMO_MODEL_EXPORT std::vector<Section> sections(const Documents& documents, const QStringList& siteIds,
                                                 const boost::json::object& siteList,
                                                 const std::function<bool(const QString&)>& hidden);

// The settings page's lists: the regions map (a null or malformed list becomes an empty
// list, members that are no texts are dropped) and the order of the sites outside regions.
struct SettingsLists {
  boost::json::object regions;
  QStringList order;
};
ZELMO_MODEL_EXPORT SettingsLists settingsLists(const Documents& documents, const QStringList& currentIds);
// The "attr" "name" of a site of a site list; "" when it has none.
ZELMO_MODEL_EXPORT QString siteName(const boost::json::object& siteList, const QString& siteId);
// The region holding `siteId` first, in map order; "" when none does.
ZELMO_MODEL_EXPORT QString regionOf(const boost::json::object& regions, const QString& siteId);
// Every region's list less `siteId`.
ZELMO_MODEL_EXPORT boost::json::object withoutSite(const boost::json::object& regions, const QString& siteId);
// A region's members after the list of the sites it shows was put in the order `shown`: the
// shown sites take the places that shown sites held, in that order; members the list does not
// show (sites the manager does not report) keep theirs. A site listed twice is listed once.
ZELMO_MODEL_EXPORT QStringList arrangedMembers(const QStringList& members, const QStringList& shown);
// The sites no region of `regions` holds, in `siteIds` order.
ZELMO_MODEL_EXPORT QStringList freeSites(const boost::json::object& regions, const QStringList& siteIds);

// A new map of the entries of `map` in their order, the entry under `oldKey` stored under
// `newKey`; an entry the result already holds is overwritten in its first place.
ZELMO_MODEL_EXPORT boost::json::object renameMapKey(const boost::json::object& map, const QString& oldKey,
                                                    const QString& newKey);

// The floor area of a typed text: "" gives no size (sent as null), a text of digits only
// gives its whole number, anything else (also a number too large) is refused (none).
struct FloorArea {
  bool valid = false;
  std::optional<int> size;
};
ZELMO_MODEL_EXPORT FloorArea parseFloorArea(const QString& text);

// What a site tile shows for a record {"mac", "attr", "stat"} (the tile's own attributes
// taken when it was made, `attr`, with "size" and "location" of the record when not null).
struct TileTexts {
  QString name;
  QString location;
  QString size;        // "" when none
  QString ac;          // "2/3"
  bool spRow = false;  // "sp" has a first value
  QString sp;          // "24.0-26.0 °C"; "--" in place of a null
  QString value;       // "612.0 ppm"; empty: no row
  QString temp;        // "25.5 °C"; empty: no row
  bool energyRow = false;
  QString today;  // "0.10 kWh/m²", or "--" without a floor area or a number
  QString month;
  bool error = false;
  bool alert = false;
  bool connected = false;
  QString state;       // word key of a greyed tile's state: "connection_timeout" (never reached), "disconnected"
  bool panel = false;  // the status panel shows
};
ZELMO_MODEL_EXPORT TileTexts tileTexts(const boost::json::object& attr, const boost::json::object& record);

}  // namespace msm
}  // namespace zelmo
