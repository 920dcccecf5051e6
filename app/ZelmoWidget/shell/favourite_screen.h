#pragma once
// The tiles of a list of points, groups or scenes, or of the account's favourites among
// them (in the favourites' stored order): in windows at least 800 pixels wide the tiles
// flow in rows that wrap, in narrower ones they stand one under the other, full width.
// The list is made once; a change of favourites shows in a new screen. Groups are read from
// the controller again first, with a progress indicator meanwhile.
#include <QList>
#include <QPointer>
#include <QStringList>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include "ZelmoWidget/shell/live_tile.h"
#include "app_export.h"

class QScrollArea;
class QStackedLayout;

namespace zelmo {

class TileFlow;

class ZELMO_EXPORT FavouriteScreen : public QWidget {
  Q_OBJECT
 public:
  using Kind = LiveTile::Kind;
  static constexpr int kWideFrom = 800;

  FavouriteScreen(Kind kind, QStringList ids, bool favorite, QWidget* parent = nullptr);

  // The tiles, in their order (empty while groups are still being read).
  QList<LiveTile*> tiles() const;
  bool isLoading() const { return m_loading; }

 Q_SIGNALS:
  void loaded();

 protected:
  void showEvent(QShowEvent* e) override;

 private:
  void followWindow();
  QCoro::Task<void> readGroups();
  void showTiles();
  QStringList shownIds() const;

  Kind m_kind;
  QStringList m_ids;
  bool m_favorite;
  bool m_loading = false;
  bool m_following = false;
  QStackedLayout* m_stack;
  QPointer<TileFlow> m_flow;
};

}  // namespace zelmo
