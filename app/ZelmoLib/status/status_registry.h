#pragma once
// The containers behind the status model: an ordered registry identifier -> notifier, and
// the state-holder registry that hands pages the notifier of an identifier or a default.
#include <QString>
#include <QStringList>
#include <boost/json.hpp>
#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace zelmo {

namespace status {

// Hash that lets the maps be searched with a view of a JSON key without making a string.
struct IdHash {
  using is_transparent = void;
  std::size_t operator()(std::string_view s) const noexcept { return std::hash<std::string_view>{}(s); }
};

template <class V>
using IdMap = std::unordered_map<std::string, V, IdHash, std::equal_to<>>;

inline std::string_view view(boost::json::string_view s) { return {s.data(), s.size()}; }
inline std::string key(const QString& id) { return id.toStdString(); }

}  // namespace status

// Identifier -> notifier, in the order the controller listed them. The index holds places in
// that list, not a second copy of each identifier (a hash map node a point was some 70 bytes).
template <class T>
class StatusRegistry {
 public:
  using Entry = std::pair<std::string, std::shared_ptr<T>>;

  T* find(std::string_view id) const {
    const std::size_t at = placeIn(id);
    return at == kNone ? nullptr : m_items[at].second.get();
  }
  std::shared_ptr<T> shared(std::string_view id) const {
    const std::size_t at = placeIn(id);
    return at == kNone ? nullptr : m_items[at].second;
  }
  // The same, first trying the entry at `hint` and leaving `hint` after the entry found: a
  // caller that walks identifiers in the registry's order (a reply to a request for every
  // point) reads the entries one after the other instead of hashing each into the index.
  T* find(std::string_view id, std::size_t& hint) const {
    if (hint < m_items.size() && m_items[hint].first == id) return m_items[hint++].second.get();
    const std::size_t at = placeIn(id);
    if (at == kNone) return nullptr;
    hint = at + 1;
    return m_items[at].second.get();
  }
  bool contains(std::string_view id) const { return placeIn(id) != kNone; }
  // The place of `id` in the registry's order; none when it is not held.
  std::optional<std::size_t> placeOf(std::string_view id) const {
    const std::size_t at = placeIn(id);
    if (at == kNone) return std::nullopt;
    return at;
  }
  std::size_t size() const { return m_items.size(); }
  bool empty() const { return m_items.empty(); }
  const std::vector<Entry>& entries() const { return m_items; }

  // A repeated identifier keeps its first place and takes the later notifier.
  void insert(std::string id, std::shared_ptr<T> item) {
    if (const std::size_t at = placeIn(id); at != kNone) {
      m_items[at].second = std::move(item);
      return;
    }
    // The table is kept at most half full.
    if (2 * (m_items.size() + 1) > m_slots.size()) rehash(std::max<std::size_t>(16, 4 * (m_items.size() + 1)));
    m_slots[freeSlot(id)] = static_cast<std::uint32_t>(m_items.size() + 1);
    m_items.emplace_back(std::move(id), std::move(item));
  }

  bool erase(std::string_view id) {
    const std::size_t at = placeIn(id);
    if (at == kNone) return false;
    m_items.erase(m_items.begin() + static_cast<std::ptrdiff_t>(at));
    rehash(m_slots.size());
    return true;
  }

  void clear() {
    m_items.clear();
    m_slots.clear();
  }

  void reserve(std::size_t n) {
    m_items.reserve(n);
    if (2 * n > m_slots.size()) rehash(2 * n);
  }

  QStringList ids() const {
    QStringList out;
    out.reserve(static_cast<qsizetype>(m_items.size()));
    for (const auto& [id, item] : m_items) out.append(QString::fromStdString(id));
    return out;
  }

  // Takes the notifier of `id` out and leaves its place empty (`find` then gives none); none
  // when it is not held.
  std::shared_ptr<T> take(std::string_view id) {
    const std::size_t at = placeIn(id);
    return at == kNone ? nullptr : std::move(m_items[at].second);
  }

  void swap(StatusRegistry& other) noexcept {
    m_items.swap(other.m_items);
    m_slots.swap(other.m_slots);
  }

 private:
  static constexpr std::size_t kNone = std::size_t(-1);
  static std::size_t hashOf(std::string_view id) { return std::hash<std::string_view>{}(id); }
  // The place in m_items of `id`; kNone when it is not held. Open addressing, linear probing:
  // a slot holds a place plus one, 0 when free.
  std::size_t placeIn(std::string_view id) const {
    if (m_slots.empty()) return kNone;
    const std::size_t mask = m_slots.size() - 1;
    for (std::size_t i = hashOf(id) & mask;; i = (i + 1) & mask) {
      const std::uint32_t slot = m_slots[i];
      if (slot == 0) return kNone;
      if (m_items[slot - 1].first == id) return slot - 1;
    }
  }
  std::size_t freeSlot(std::string_view id) const {
    const std::size_t mask = m_slots.size() - 1;
    std::size_t i = hashOf(id) & mask;
    while (m_slots[i] != 0) i = (i + 1) & mask;
    return i;
  }
  // A table of at least `n` slots (a power of two) over the entries held.
  void rehash(std::size_t n) {
    std::size_t size = 16;
    while (size < n) size *= 2;
    m_slots.assign(size, 0);
    for (std::size_t at = 0; at < m_items.size(); ++at)
      m_slots[freeSlot(m_items[at].first)] = static_cast<std::uint32_t>(at + 1);
  }

  std::vector<Entry> m_items;
  std::vector<std::uint32_t> m_slots;
};

// Identifier -> state holder, with a default holder for identifiers not registered. The
// notifier is its own state holder: pages watch its `changed` and read its `state()`.
template <class T>
class StatusProvider {
 public:
  explicit StatusProvider(std::function<std::shared_ptr<T>()> makeDefault) : m_makeDefault(std::move(makeDefault)) {}

  // The registered notifier, or the default one.
  std::shared_ptr<T> get(std::string_view id) const {
    auto it = m_holders.find(id);
    return it == m_holders.end() ? defaultHolder() : it->second;
  }
  std::shared_ptr<T> get(const QString& id) const { return get(std::string_view(status::key(id))); }
  std::shared_ptr<T> get(const char* id) const { return get(std::string_view(id)); }

  // Made when first asked for; it never changes afterwards.
  const std::shared_ptr<T>& defaultHolder() const {
    if (!m_default) m_default = m_makeDefault();
    return m_default;
  }

  bool isRegistered(std::string_view id) const { return m_holders.find(id) != m_holders.end(); }
  std::size_t size() const { return m_holders.size(); }

 protected:
  void replace(std::string id, std::shared_ptr<T> holder) {
    m_holders.insert_or_assign(std::move(id), std::move(holder));
  }
  // The holder registered for `id`; null when none is.
  const std::shared_ptr<T>* held(std::string_view id) const {
    auto it = m_holders.find(id);
    return it == m_holders.end() ? nullptr : &it->second;
  }
  void forget(std::string_view id) {
    if (m_holders.empty()) return;
    if (auto it = m_holders.find(id); it != m_holders.end()) m_holders.erase(it);
  }
  void keepFirst(std::string id, std::shared_ptr<T> holder) { m_holders.try_emplace(std::move(id), std::move(holder)); }
  void clearAll() { m_holders.clear(); }
  void reserve(std::size_t n) { m_holders.reserve(n); }

 private:
  status::IdMap<std::shared_ptr<T>> m_holders;
  std::function<std::shared_ptr<T>()> m_makeDefault;
  mutable std::shared_ptr<T> m_default;
};

}  // namespace zelmo
