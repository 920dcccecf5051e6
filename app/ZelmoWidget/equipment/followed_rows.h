#pragma once
// What the rows of a tile source follow and show: a row follows the holders of what its tile
// shows from the first time the tile is drawn until it has gone out of sight, so a list of
// thousands of tiles follows about those in sight however far it is scrolled; and it keeps
// the look worked out from them until one of them changes, when the source's `rowChanged`
// goes out for the row.
#include <QObject>
#include <algorithm>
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
  ~FollowedRows() { forget(); }

  // `n` rows, none followed; what was followed is dropped.
  void reset(int n) {
    forget();
    m_count = n;
  }
  bool followed(int row) const { return m_followed.count(row) > 0; }
  // The holders `row` follows, in the order given; none for a row not followed.
  const std::vector<std::shared_ptr<ObservableBase>>& holders(int row) const {
    static const std::vector<std::shared_ptr<ObservableBase>> none;
    const auto it = m_followed.find(row);
    return it == m_followed.end() ? none : it->second.holders;
  }
  // The first holder of `row` when it is an `H`, else null.
  template <class H>
  H* first(int row) const {
    const auto& held = holders(row);
    return held.empty() ? nullptr : qobject_cast<H*>(held.front().get());
  }
  // Row `row` follows `holders` (at least one).
  void follow(int row, std::vector<std::shared_ptr<ObservableBase>> holders) {
    if (row < 0 || row >= m_count) return;
    unfollow(row);
    Followed& f = m_followed[row];
    for (const auto& h : holders)
      f.connections.push_back(QObject::connect(h.get(), &ObservableBase::changed, m_source, [this, row] {
        m_looks.erase(row);
        Q_EMIT m_source->rowChanged(row);
      }));
    f.holders = std::move(holders);
  }
  // Stops following the rows for which `inSight(row)` is false, and drops their looks: they
  // are worked out again from what their holders hold when they come back into sight.
  template <class InSight>
  void keepOnly(InSight inSight) {
    std::vector<int> out;
    for (const auto& [row, f] : m_followed)
      if (!inSight(row)) out.push_back(row);
    for (int row : out) {
      unfollow(row);
      m_looks.erase(row);
    }
  }
  // The look of `row`, worked out by `make()` when none is kept.
  template <class Make>
  const Look& look(int row, Make make) {
    auto it = m_looks.find(row);
    if (it == m_looks.end()) it = m_looks.emplace(row, make()).first;
    return it->second;
  }
  // Stops following every row and drops the looks; gives the rows that were followed, in
  // their order.
  std::vector<int> forget() {
    std::vector<int> rows;
    rows.reserve(m_followed.size());
    for (const auto& [row, f] : m_followed) {
      // Only its own connections: the source may follow the same holders for more.
      for (const auto& c : f.connections) QObject::disconnect(c);
      rows.push_back(row);
    }
    m_followed.clear();
    m_looks.clear();
    std::sort(rows.begin(), rows.end());
    return rows;
  }

 private:
  struct Followed {
    std::vector<std::shared_ptr<ObservableBase>> holders;
    std::vector<QMetaObject::Connection> connections;
  };
  void unfollow(int row) {
    const auto it = m_followed.find(row);
    if (it == m_followed.end()) return;
    for (const auto& c : it->second.connections) QObject::disconnect(c);
    m_followed.erase(it);
  }

  TileSource* m_source;
  int m_count = 0;
  std::unordered_map<int, Followed> m_followed;  // the rows followed now
  std::unordered_map<int, Look> m_looks;         // the rows worked out since their last change
};

}  // namespace zelmo
