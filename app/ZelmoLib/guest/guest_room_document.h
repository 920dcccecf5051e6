#pragma once
// The controller's guest-room document "guest_room_settings.json": locations, room icons
// and room order, read and written whole. This is its one reader and writer.
//
//   {"locations": [{"name", "room_order": [unit id, ...]}, ...],
//    "rooms": {unit id: {"icon": stored icon name, ...}} or null,
//    "roomOrder": [unit id, ...]}
//
// The read tells a failure from absence: a document that could not be read is never taken
// for an empty one, so nothing is written over it. Every change keeps the members it does
// not touch, in their order.
#include <QString>
#include <QList>
#include <QStringList>
#include <boost/json.hpp>
#include <optional>
#include <vector>

#include <qcoro/qcorotask.h>

#include "ZelmoLib/commands/document_commands.h"
#include "ZelmoLib/connection/outcome.h"
#include "app_export.h"

namespace zelmo {

class ZelmoController;

namespace guest {

inline constexpr const char* kDocumentName = "guest_room_settings.json";
inline const QString kDefaultIcon = QStringLiteral("Single.png");

// The document: an empty object when the controller holds none; refused "bad_reply" when
// it holds something other than an object; otherwise the read's own outcome, a refusal
// (`isRefusedRead`) included. `startNew`: the user chose to start a new document after such
// a refusal, and a refusal again gives an empty object. A document that could not be read
// is never taken for an empty one.
ZELMO_MODEL_EXPORT QCoro::Task<Outcome<boost::json::object>> readDocument(ZelmoController& c, bool startNew = false);
ZELMO_MODEL_EXPORT QCoro::Task<Sent> saveDocument(ZelmoController& c, boost::json::object document);
// What the guest-room pages load: the document and the units (the units first with
// `unitsFirst`); the outcome of the first of the two reads that was not answered.
ZELMO_MODEL_EXPORT QCoro::Task<Outcome<boost::json::object>> loadWithUnits(ZelmoController& c, bool unitsFirst,
                                                                           bool startNew = false);

// ---- reading ----
// A location is an object entry of "locations"; it is known by its place in that list,
// never by its name: the document may hold two of one name, or one without a name. Entries
// that are no object are no location: nothing here shows, moves or deletes them.
// The places of the locations in "locations", in list order ("locations" missing or not a
// list: none).
ZELMO_MODEL_EXPORT QList<int> locationEntries(const boost::json::object& doc);
// The "name" of the location at `index`; "" when it has no text "name" or is no location.
ZELMO_MODEL_EXPORT QString locationNameAt(const boost::json::object& doc, int index);
// The "room_order" of the location at `index`; none when there is no location there.
ZELMO_MODEL_EXPORT std::optional<QStringList> locationRoomsAt(const boost::json::object& doc, int index);
// The location names in list order ("locations" missing or not a list: none).
ZELMO_MODEL_EXPORT QStringList locationNames(const boost::json::object& doc);
// The "room_order" of the first location named `name`; none when there is no such location.
ZELMO_MODEL_EXPORT std::optional<QStringList> locationRooms(const boost::json::object& doc, const QString& name);
// The stored icon name of a room: its room object's "icon"; "Single.png" when the document
// has no room object for it; "" when the object has no text "icon".
ZELMO_MODEL_EXPORT QString storedIcon(const boost::json::object& doc, const QString& unit);
// Whether the document has a room object for the unit.
ZELMO_MODEL_EXPORT bool hasRoomObject(const boost::json::object& doc, const QString& unit);

// One group of tiles of the overview: a location with its heading, or the rooms without one.
struct OverviewSection {
  std::optional<QString> heading;
  QStringList units;
};
// The overview's layout rules: an empty document lists `units` in order; a document
// without locations lists "roomOrder" (entries that are units), then the rest of
// `units`; else one section per location with its rooms that are units. `units` are the units
// the controller reported a status for.
ZELMO_MODEL_EXPORT std::vector<OverviewSection> overviewSections(const boost::json::object& doc,
                                                                 const QStringList& units);
// The room list of the room settings: "roomOrder" entries that are units, then the other
// units in `units` order, less `removed`.
ZELMO_MODEL_EXPORT QStringList settingsOrder(const boost::json::object& doc, const QStringList& units,
                                             const QStringList& removed);
// The rooms a location editor offers: `units` that no location lists, then the rooms of
// the location at `editing` (when given and found).
ZELMO_MODEL_EXPORT QStringList candidateRooms(const boost::json::object& doc, const QStringList& units,
                                              const std::optional<int>& editing);

// ---- changes (each keeps every member it does not change) ----
// Sets "icon" in the room's object (made when missing; "rooms" made when missing or null).
ZELMO_MODEL_EXPORT void setRoomIcon(boost::json::object& doc, const QString& unit, const QString& icon);
ZELMO_MODEL_EXPORT void setRoomOrder(boost::json::object& doc, const QStringList& order);
// A deleted unit: out of "roomOrder", "rooms" and every location's "room_order".
ZELMO_MODEL_EXPORT void forgetRoom(boost::json::object& doc, const QString& unit);
// The locations in the order of `order`, places as `locationEntries` gives them, each
// once: the locations fill the places that locations held, in the new order, and every
// other entry keeps its place. False, and nothing changed, when `order` is not the
// document's locations in some order.
ZELMO_MODEL_EXPORT bool reorderLocations(boost::json::object& doc, const QList<int>& order);
// Removes the location at `index`; false when there is none (an entry that is no location
// is never removed).
ZELMO_MODEL_EXPORT bool deleteLocation(boost::json::object& doc, int index);
// The text names of the locations other than the one at `editing`, in list order (a
// location without a text "name" has none): the names a location's new name is compared with.
ZELMO_MODEL_EXPORT QStringList otherLocationNames(const boost::json::object& doc, const std::optional<int>& editing);
// Stores a location: the one at `editing` gets the name and rooms (its other members
// stay); without `editing` a new one is appended ("locations" made when missing). False
// when there is no location at `editing`.
ZELMO_MODEL_EXPORT bool putLocation(boost::json::object& doc, const std::optional<int>& editing, const QString& name,
                                    const QStringList& rooms);

}  // namespace guest
}  // namespace zelmo
