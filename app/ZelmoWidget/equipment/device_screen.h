#pragma once
// The tiles of a list of points, or of the account's favourite points among them. The list
// of tiles is made once; each tile shows its point's live status and repaints when that
// point's holder changes. A tile follows its holder from the first time it is drawn or read,
// so a list of thousands of points opens at the cost of the tiles in sight.
#include <QStringList>
#include <QWidget>
#include <boost/json.hpp>
#include <memory>

#include "ZelmoWidget/equipment/device_tile.h"
#include "ZelmoWidget/equipment/followed_rows.h"
#include "ZelmoWidget/equipment/tile_list.h"
#include "app_export.h"

namespace zelmo {

class ZelmoController;

// The device tiles of a list of point ids for the list view.
class ZELMO_KIT_EXPORT PointTileSource : public TileSource {
  Q_OBJECT
 public:
  PointTileSource(ZelmoController* controller, QStringList ids, QObject* parent = nullptr);
  int count() const override { return int(m_ids.size()); }
  QSize wideTileSize() const override { return {DeviceTilePainter::kWideWidth, DeviceTilePainter::kHeight}; }
  void paint(QPainter& p, const QRectF& face, int row, bool wide, bool pressed) override;
  bool tappable(int row) override;
  void tap(int row, QPointF pos, QWidget* view) override;
  QString accessibleText(int row) override;
  void keepInSight(const std::function<bool(int)>& inSight) override { m_rows.keepOnly(inSight); }
  const QStringList& ids() const { return m_ids; }
  // The look of a row, worked out when it is first needed after a change.
  const DeviceTileLook& look(int row);

 private:
  QPointer<ZelmoController> m_controller;
  QStringList m_ids;
  bool m_admin = false;
  FollowedRows<DeviceTileLook> m_rows;  // each row follows its point's holder
};

class ZELMO_KIT_EXPORT DeviceScreen : public QWidget {
  Q_OBJECT
 public:
  // `controller`: the connection whose points the tiles show and operate.
  DeviceScreen(ZelmoController* controller, const QStringList& pointIds, bool favorite = false,
               QWidget* parent = nullptr);
  // The ids that got a tile, in tile order.
  const QStringList& tileIds() const { return m_ids; }
  TileListView* list() const { return m_list; }
  // Which ids of `pointIds` get a tile.
  static QStringList tilesFor(ZelmoController* c, const QStringList& pointIds, bool favorite);

 private:
  QStringList m_ids;
  TileListView* m_list = nullptr;
};

}  // namespace zelmo
