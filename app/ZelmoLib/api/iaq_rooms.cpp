/*
 * Turns the stored document into editable rooms and back. load gives each room a generated key and
 * splits its entries between m_rooms, which callers see and edit, and m_kept, which waits under
 * the same key until document joins the two again. The edits are gated by m_writable, which load
 * sets and readFailed clears. A caller that may have to take a change back calls undoFor before
 * the change and passes the result to undo afterwards.
 */
#include "ZelmoLib/api/iaq_rooms.h"

#include "ZelmoLib/json_util.h"
#include "ZelmoLib/same_name.h"

namespace zelmo {

namespace bj = boost::json;

namespace {

// Copies the member, so an absent one and one that is null both come out as null.
bj::value memberOrNull(const bj::object& o, std::string_view key) {
  const auto* v = json::member(o, key);
  return v ? *v : bj::value(nullptr);
}

bj::string_view keyOf(const std::string& s) { return json::sv(s); }

}  // namespace

// Keys run iaq1, iaq2 and so on. Neither remove nor undo turns the counter back, so a key is not
// reused until load or readFailed restarts it at 1.
QString IaqRoomMap::nextKey() { return QStringLiteral("iaq%1").arg(m_next++); }

bool IaqRoomMap::load(const bj::value& document, const QSet<QString>& knownPoints) {
  m_rooms.clear();
  m_kept.clear();
  m_next = 1;
  if (!document.is_null() && !document.is_object()) {
    readFailed();
    return false;
  }
  m_writable = true;
  // No document is a valid empty start: the map is already writable here, so the first room can be
  // added.
  if (document.is_null()) return true;
  for (const auto& [name, entries] : document.get_object()) {
    bj::object data;
    bj::array kept;
    if (const auto* list = entries.if_array()) {
      for (const auto& entry : *list) {
        const auto* e = entry.if_object();
        const auto id = e ? json::getString(*e, "id") : std::nullopt;
        // An entry is shown only if its id is a text and a known point. Anything else, even an
        // entry that is no object, is kept whole for document to write back. If an id comes twice
        // in one room, the later thresholds replace the earlier ones.
        if (id && knownPoints.contains(*id))
          data[json::toStd(*id)] = bj::array{memberOrNull(*e, "threshold_yellow"), memberOrNull(*e, "threshold_red")};
        else
          kept.push_back(entry);
      }
    }
    const std::string key = json::toStd(nextKey());
    m_rooms[keyOf(key)] = bj::object{{"name", name}, {"data", std::move(data)}};
    // Rooms with nothing hidden get no m_kept element, so a lookup there has to allow for a
    // missing key.
    if (!kept.empty()) m_kept[keyOf(key)] = std::move(kept);
  }
  return true;
}

void IaqRoomMap::readFailed() {
  m_rooms.clear();
  m_kept.clear();
  m_next = 1;
  m_writable = false;
}

QStringList IaqRoomMap::keys() const {
  QStringList out;
  out.reserve(static_cast<qsizetype>(m_rooms.size()));
  for (const auto& kv : m_rooms) out << json::toQ(kv.key());
  return out;
}

const bj::object* IaqRoomMap::room(const QString& key) const { return json::getObject(m_rooms, json::toStd(key)); }

bool IaqRoomMap::nameTaken(const QString& name, const QString& exceptKey) const {
  const std::string except = json::toStd(exceptKey);
  for (const auto& [key, room] : m_rooms) {
    // A room being modified must not clash with its own present name. An empty exceptKey leaves no
    // room out, which is what add needs.
    if (!exceptKey.isEmpty() && key == except) continue;
    const auto* r = room.if_object();
    const auto* roomName = r ? json::member(*r, "name") : nullptr;
    if (roomName && roomName->is_string() && sameName(json::toQ(roomName->get_string()), name)) return true;
  }
  return false;
}

std::optional<QString> IaqRoomMap::add(const QString& name, bj::object data) {
  // Both refusals come before nextKey, so a refused add uses up no key.
  if (!m_writable || nameTaken(name)) return std::nullopt;
  const QString key = nextKey();
  m_rooms[json::toStd(key)] = bj::object{{"name", json::fromQ(name)}, {"data", std::move(data)}};
  return key;
}

bool IaqRoomMap::modify(const QString& key, const QString& name, bj::object data) {
  if (!m_writable || nameTaken(name, key)) return false;
  // The room is looked up before anything is assigned, so an unknown key changes nothing.
  auto* room = json::getObjectMut(m_rooms, json::toStd(key));
  if (!room) return false;
  (*room)["name"] = json::fromQ(name);
  (*room)["data"] = std::move(data);
  return true;
}

bool IaqRoomMap::remove(const QString& key) {
  if (!m_writable) return false;
  const std::string k = json::toStd(key);
  // The rooms that remain keep their order.
  if (m_rooms.stable_erase(keyOf(k)) == 0) return false;
  // The hidden entries go with their room; left behind, they would stay in m_kept under a key that
  // no room has.
  m_kept.stable_erase(keyOf(k));
  return true;
}

// Copies the values, so the snapshot stays good when the map changes. For a key not held, such as
// one that add is yet to hand out, room stays empty and undo then erases that key.
IaqRoomMap::Undo IaqRoomMap::undoFor(const QString& key) const {
  Undo u;
  u.key = json::toStd(key);
  std::size_t i = 0;
  for (const auto& kv : m_rooms) {
    if (kv.key() == u.key) {
      u.room = kv.value();
      u.position = i;
      break;
    }
    ++i;
  }
  if (const auto* kept = m_kept.if_contains(keyOf(u.key))) u.kept = *kept;
  return u;
}

void IaqRoomMap::undo(const Undo& before) {
  const bj::string_view key = keyOf(before.key);
  if (!before.room) {
    m_rooms.stable_erase(key);
    m_kept.stable_erase(key);
    return;
  }
  // The room still exists, as after modify, so its value is replaced where it stands and the order
  // does not change.
  if (auto* held = m_rooms.if_contains(key)) {
    *held = *before.room;
  } else {
    // A removed room has to return to its old place, but assigning the key would append it, so the
    // object is built anew. With iaq1, iaq2, iaq3 and iaq2 removed, position is 1: iaq1 is copied
    // at 0, then iaq2 goes in ahead of iaq3.
    bj::object rebuilt;
    std::size_t i = 0;
    for (const auto& kv : m_rooms) {
      if (i++ == before.position) rebuilt.emplace(key, *before.room);
      rebuilt.emplace(kv.key(), kv.value());
    }
    // When the room was last, position equals the number of rooms left and the loop never reaches
    // it, so it is appended here.
    if (!rebuilt.contains(key)) rebuilt.emplace(key, *before.room);
    m_rooms = std::move(rebuilt);
  }
  if (before.kept)
    m_kept[key] = *before.kept;
  else
    m_kept.stable_erase(key);
}

bj::object IaqRoomMap::document(const std::function<bj::value(const QString&)>& usageOf) const {
  bj::object doc;
  for (const auto& [key, room] : m_rooms) {
    const auto* r = room.if_object();
    if (!r) continue;
    const auto* name = json::member(*r, "name");
    if (!name || !name->is_string()) continue;
    bj::array entries;
    const auto* data = json::getObject(*r, "data");
    if (data) {
      for (const auto& [id, pair] : *data) {
        const auto* p = pair.if_array();
        const bj::value* first = p ? json::at(*p, 0) : nullptr;
        const bj::value* second = p ? json::at(*p, 1) : nullptr;
        entries.push_back(bj::object{{"id", id},
                                     {"type", usageOf(json::toQ(id))},
                                     {"threshold_yellow", first ? *first : bj::value(nullptr)},
                                     {"threshold_red", second ? *second : bj::value(nullptr)}});
      }
    }
    if (const auto* kept = json::getArray(m_kept, std::string_view(key.data(), key.size()))) {
      for (const auto& entry : *kept) {
        // A point that is shown again writes its shown entry only.
        const auto* e = entry.if_object();
        const auto id = e ? json::getString(*e, "id") : std::nullopt;
        // An id can be in both places when a point kept at load was later put into the room's data
        // through modify. Writing both would give the point two entries.
        if (id && data && json::member(*data, json::toStd(*id))) continue;
        entries.push_back(entry);
      }
    }
    doc[name->get_string()] = std::move(entries);
  }
  return doc;
}

}  // namespace zelmo
