/*
 * Reads a JSON document of guest-room settings from a controller, answers questions about it,
 * changes it and sends it back. The document is a plain object held by the caller: the query
 * functions only look at it, and the changing functions alter that copy, so nothing reaches the
 * controller until saveDocument is called. Locations are addressed by their index in "locations",
 * which locationEntries supplies. Such indices have to be fetched again after deleteLocation or
 * reorderLocations, since both can put another location at the same index.
 */
#include "ZelmoLib/guest/guest_room_document.h"

#include <QPointer>
#include <QSet>
#include <algorithm>

#include "ZelmoLib/commands/document_commands.h"
#include "ZelmoLib/commands/site_commands.h"
#include "ZelmoLib/connection/zelmo_controller.h"
#include "ZelmoLib/json_util.h"
#include "ZelmoLib/logging.h"

namespace zelmo::guest {

namespace bj = boost::json;

namespace {

// Null or anything but an array gives an empty list. Entries that are no text are skipped; order
// and duplicates stay.
QStringList textsOf(const bj::value* v) {
  QStringList out;
  if (const auto* a = v ? v->if_array() : nullptr)
    for (const auto& x : *a)
      if (const auto s = json::asString(x)) out << *s;
  return out;
}

const bj::array* locationsOf(const bj::object& doc) { return json::getArray(doc, "locations"); }

// Replaces a "locations" that is missing or no array with an empty one. Only the append in
// putLocation uses it; the other changes leave a missing list missing.
bj::array& locationsMut(bj::object& doc) {
  auto* v = doc.if_contains("locations");
  if (!v || !v->is_array()) doc["locations"] = bj::array{};
  return doc["locations"].as_array();
}

}  // namespace

QCoro::Task<Outcome<bj::object>> readDocument(ZelmoController& c, bool startNew) {
  Outcome<bj::value> read = co_await c.documents().readJsonFile(QString::fromLatin1(kDocumentName));
  // Has to come before the general failure check, which would hand the refusal back to the caller.
  // Failures that are no refusal still go through that check, even with `startNew`.
  if (startNew && isRefusedRead(read)) co_return Outcome<bj::object>::answered(bj::object{});
  if (!read) co_return Outcome<bj::object>(read);
  if (read->is_null()) co_return Outcome<bj::object>::answered(bj::object{});
  if (auto* o = read->if_object()) co_return Outcome<bj::object>::answered(std::move(*o));
  qCWarning(lcApi) << "guest-room document is not an object";
  co_return Outcome<bj::object>::refused(QStringLiteral("bad_reply"));
}

// The document is taken by value, so the coroutine owns it while the save is suspended and the
// caller may change or drop its own.
QCoro::Task<Sent> saveDocument(ZelmoController& c, bj::object document) {
  co_return co_await c.documents().saveJsonFile(QString::fromLatin1(kDocumentName), std::move(document));
}

QCoro::Task<Outcome<bj::object>> loadWithUnits(ZelmoController& c, bool unitsFirst, bool startNew) {
  // The controller can be destroyed during any co_await here. The pointer then turns null, and it
  // is tested after each one before `c` is used again or a result is returned.
  QPointer<ZelmoController> conn(&c);
  const auto gone = Outcome<bj::object>::unknown(QString::fromLatin1(unknown_why::kLinkLost));
  if (unitsFirst) {
    const auto units = co_await c.sites().initUnitStatus();
    if (!conn) co_return gone;
    // Of the units' outcome only a failure is passed on; on success the function returns the
    // document alone.
    if (!units) co_return Outcome<bj::object>(units);
  }
  Outcome<bj::object> doc = co_await readDocument(c, startNew);
  if (!conn) co_return gone;
  if (!doc) co_return doc;
  if (!unitsFirst) {
    const auto units = co_await c.sites().initUnitStatus();
    if (!conn) co_return gone;
    if (!units) co_return Outcome<bj::object>(units);
  }
  co_return doc;
}

// The places can have gaps: [{...}, null, {...}] gives 0 and 2.
QList<int> locationEntries(const bj::object& doc) {
  QList<int> out;
  if (const auto* list = locationsOf(doc))
    for (std::size_t i = 0; i < list->size(); ++i)
      if ((*list)[i].is_object()) out << int(i);
  return out;
}

namespace {

const bj::object* locationAt(const bj::object& doc, int index) {
  const auto* list = locationsOf(doc);
  // The sign is tested before the cast, which would turn a negative index into a huge one.
  if (!list || index < 0 || std::size_t(index) >= list->size()) return nullptr;
  return (*list)[std::size_t(index)].if_object();
}

bj::object* locationAtMut(bj::object& doc, int index) {
  auto* list = json::getArrayMut(doc, "locations");
  if (!list || index < 0 || std::size_t(index) >= list->size()) return nullptr;
  return (*list)[std::size_t(index)].if_object();
}

}  // namespace

QString locationNameAt(const bj::object& doc, int index) {
  const auto* o = locationAt(doc, index);
  return o ? json::stringOr(*o, "name") : QString();
}

// A location without a "room_order" gives an empty list, which differs from none.
std::optional<QStringList> locationRoomsAt(const bj::object& doc, int index) {
  const auto* o = locationAt(doc, index);
  if (!o) return std::nullopt;
  return textsOf(json::member(*o, "room_order"));
}

// Entries that are no object are skipped, so a position in this list is not necessarily an index
// into "locations".
QStringList locationNames(const bj::object& doc) {
  QStringList names;
  if (const auto* list = locationsOf(doc))
    for (const auto& v : *list)
      if (const auto* o = v.if_object()) names << json::stringOr(*o, "name");
  return names;
}

std::optional<QStringList> locationRooms(const bj::object& doc, const QString& name) {
  // A location without a text "name" matches no `name`, not even "", although locationNames lists
  // it as "".
  if (const auto* list = locationsOf(doc))
    for (const auto& v : *list)
      if (const auto* o = v.if_object(); o && json::getString(*o, "name") == name)
        return textsOf(json::member(*o, "room_order"));
  return std::nullopt;
}

bool hasRoomObject(const bj::object& doc, const QString& unit) {
  const auto* rooms = json::getObject(doc, "rooms");
  return rooms && json::getObject(*rooms, json::toStd(unit));
}

QString storedIcon(const bj::object& doc, const QString& unit) {
  const auto* rooms = json::getObject(doc, "rooms");
  const auto* room = rooms ? json::getObject(*rooms, json::toStd(unit)) : nullptr;
  if (!room) return kDefaultIcon;
  return json::getString(*room, "icon").value_or(QString());
}

std::vector<OverviewSection> overviewSections(const bj::object& doc, const QStringList& units) {
  if (doc.empty()) return {OverviewSection{std::nullopt, units}};
  const QSet<QString> known(units.begin(), units.end());
  const auto* locations = locationsOf(doc);
  if (!locations || locations->empty()) {
    QStringList order;
    QSet<QString> placed;
    // With units a, b, c and "roomOrder" c, x, a, the unknown x is dropped and b, not yet placed,
    // follows: c, a, b.
    for (const QString& id : textsOf(json::member(doc, "roomOrder")))
      if (known.contains(id)) {
        order << id;
        placed.insert(id);
      }
    for (const QString& id : units)
      if (!placed.contains(id)) order << id;
    return {OverviewSection{std::nullopt, order}};
  }
  std::vector<OverviewSection> sections;
  for (const auto& v : *locations) {
    const auto* o = v.if_object();
    if (!o) continue;
    OverviewSection s{json::stringOr(*o, "name"), {}};
    for (const QString& id : textsOf(json::member(*o, "room_order")))
      if (known.contains(id)) s.units << id;
    // A location is kept even when none of its rooms is known, so its heading shows with no units.
    // Units that no location lists appear in no section.
    sections.push_back(std::move(s));
  }
  return sections;
}

// Repeated ids count once. With units a, b, c, "roomOrder" c, a, c and a removed, the first loop
// gives c and the second adds b.
QStringList settingsOrder(const bj::object& doc, const QStringList& units, const QStringList& removed) {
  const QSet<QString> known(units.begin(), units.end());
  const QSet<QString> gone(removed.begin(), removed.end());
  QStringList order;
  for (const QString& id : textsOf(json::member(doc, "roomOrder")))
    if (known.contains(id) && !gone.contains(id) && !order.contains(id)) order << id;
  for (const QString& id : units)
    if (!gone.contains(id) && !order.contains(id)) order << id;
  return order;
}

// The edited location's own rooms count as taken too, so they are absent from the first pass and
// come last, whether or not they are in `units`. With units 1, 2, 3, location 0 holding 2 and
// location 1 holding 3, editing 0 offers 1, 2.
QStringList candidateRooms(const bj::object& doc, const QStringList& units, const std::optional<int>& editing) {
  QSet<QString> taken;
  if (const auto* list = locationsOf(doc))
    for (const auto& v : *list)
      if (const auto* o = v.if_object())
        for (const QString& id : textsOf(json::member(*o, "room_order"))) taken.insert(id);
  QStringList out;
  for (const QString& id : units)
    if (!taken.contains(id)) out << id;
  if (editing)
    if (const auto own = locationRoomsAt(doc, *editing)) out << *own;
  return out;
}

void setRoomIcon(bj::object& doc, const QString& unit, const QString& icon) {
  auto* rooms = doc.if_contains("rooms");
  if (!rooms || !rooms->is_object()) doc["rooms"] = bj::object{};
  auto& map = doc["rooms"].as_object();
  // operator[] adds a null for a new unit, which the next line turns into an object; an existing
  // object keeps its other members.
  auto& room = map[json::toStd(unit)];
  if (!room.is_object()) room = bj::object{};
  room.as_object()["icon"] = json::fromQ(icon);
}

void setRoomOrder(bj::object& doc, const QStringList& order) { doc["roomOrder"] = json::fromStringList(order); }

void forgetRoom(bj::object& doc, const QString& unit) {
  const bj::value id = json::fromQ(unit);
  // Drops every entry equal to the id and keeps the rest in order, including entries that are no
  // text.
  const auto without = [&](bj::array& a) {
    bj::array kept;
    for (auto& v : a)
      if (v != id) kept.push_back(std::move(v));
    a = std::move(kept);
  };
  if (auto* order = json::getArrayMut(doc, "roomOrder")) without(*order);
  // stable_erase keeps the order of the remaining rooms; a plain erase would move the last one
  // into the gap.
  if (auto* rooms = json::getObjectMut(doc, "rooms")) rooms->stable_erase(json::toStd(unit));
  if (auto* list = json::getArrayMut(doc, "locations"))
    for (auto& v : *list)
      if (auto* o = v.if_object())
        if (auto* members = json::getArrayMut(*o, "room_order")) without(*members);
}

bool reorderLocations(bj::object& doc, const QList<int>& order) {
  const QList<int> places = locationEntries(doc);
  QList<int> sorted = order;
  std::sort(sorted.begin(), sorted.end());
  // Comparing the sorted order with the places rejects duplicates, omissions and indices that are
  // no location in one step.
  if (sorted != places) return false;
  if (places.isEmpty()) return true;
  // At least one place exists here, so "locations" is known to be an array.
  bj::array& list = *json::getArrayMut(doc, "locations");
  std::vector<bj::value> moved;
  moved.reserve(std::size_t(order.size()));
  // All sources are copied before the first write, since a place written early may be read later.
  // For [A, null, B] and order 2, 0 this collects B, A, and the list becomes [B, null, A].
  for (int from : order) moved.push_back(list[std::size_t(from)]);
  for (qsizetype i = 0; i < places.size(); ++i) list[std::size_t(places[i])] = std::move(moved[std::size_t(i)]);
  return true;
}

bool deleteLocation(bj::object& doc, int index) {
  // This check also proves that the list exists and the index is in range, as the erase requires.
  // Later entries move down by one.
  if (!locationAt(doc, index)) return false;
  auto* list = json::getArrayMut(doc, "locations");
  list->erase(list->begin() + index);
  return true;
}

QStringList otherLocationNames(const bj::object& doc, const std::optional<int>& editing) {
  QStringList out;
  // Without `editing` the comparison `i != editing` is true for every index, so all text names are
  // listed.
  for (int i : locationEntries(doc))
    if (const auto name = json::getString(*locationAt(doc, i), "name"); i != editing && name) out << *name;
  return out;
}

bool putLocation(bj::object& doc, const std::optional<int>& editing, const QString& name, const QStringList& rooms) {
  if (editing) {
    bj::object* o = locationAtMut(doc, *editing);
    // An index with no location fails instead of appending, so an outdated one does not create a
    // second location.
    if (!o) return false;
    (*o)["name"] = json::fromQ(name);
    (*o)["room_order"] = json::fromStringList(rooms);
    return true;
  }
  locationsMut(doc).push_back(bj::object{{"name", json::fromQ(name)}, {"room_order", json::fromStringList(rooms)}});
  return true;
}

}  // namespace zelmo::guest
