#pragma once
// What the rows of a tile source follow and show: a row follows the holders of what its tile
// shows from the first time the tile is drawn, so a list of thousands of tiles follows those
// the user has had in sight; and it keeps the look worked out from them until one of them
// changes, when the source's `rowChanged` goes out for the row.
#include <QObject>
#include <memory>
#include <unordered_map>
#include <vector>

#include "ZelmoLib/observable.h"
#include "ZelmoWidget/equipment/tile_list.h"

namespace zelmo {

template <class Look>
class FollowedRows {
 public:
  explicit FollowedRows(TileSource* source) : m_source(source) {}
  // Its connections name it: it stays where it was made.
  FollowedRows(const FollowedRows&) = delete;
  FollowedRows& operator=(const FollowedRows&) = delete;

  // `n` rows, none followed; what was followed is dropped.
  void reset(int n) {
    forget();
    m_holders.assign(size_t(n), {});
    m_connections.assign(size_t(n), {});
  }
  bool followed(int row) const { return !m_holders[size_t(row)].empty(); }
  // The holders `row` follows, in the order given; none for a row not drawn yet.
  const std::vector<std::shared_ptr<ObservableBase>>& holders(int row) const { return m_holders[size_t(row)]; }
  // The first holder of `row` when it is an `H`, else null.
  template <class H>
  H* first(int row) const {
    const auto& held = m_holders[size_t(row)];
    return held.empty() ? nullptr : qobject_cast<H*>(held.front().get());
  }
  // Row `row` follows `holders` (at least one).
  void follow(int row, std::vector<std::shared_ptr<ObservableBase>> holders) {
    for (const auto& h : holders)
      m_connections[size_t(row)].push_back(QObject::connect(h.get(), &ObservableBase::changed, m_source, [this, row] {
        m_looks.erase(row);
        Q_EMIT m_source->rowChanged(row);
      }));
    m_holders[size_t(row)] = std::move(holders);
  }
  // The look of `row`, worked out by `make()` when none is kept.
  template <class Make>
  const Look& look(int row, Make make) {
    auto it = m_looks.find(row);
    if (it == m_looks.end()) it = m_looks.emplace(row, make()).first;
    return it->second;
  }
  // Stops following every row and drops the looks; gives the rows that were followed.
  std::vector<int> forget() {
    std::vector<int> followedRows;
    for (size_t row = 0; row < m_holders.size(); ++row) {
      if (m_holders[row].empty()) continue;
      // Only its own connections: the source may follow the same holders for more.
      for (const auto& c : m_connections[row]) QObject::disconnect(c);
      m_connections[row].clear();
      m_holders[row].clear();
      followedRows.push_back(int(row));
    }
    m_looks.clear();
    return followedRows;
  }

 private:
  TileSource* m_source;
  std::vector<std::vector<std::shared_ptr<ObservableBase>>> m_holders;  // empty for a row not drawn yet
  std::vector<std::vector<QMetaObject::Connection>> m_connections;      // those of each row's holders
  std::unordered_map<int, Look> m_looks;                                // the rows worked out since their last change
};

}  // namespace zelmo
