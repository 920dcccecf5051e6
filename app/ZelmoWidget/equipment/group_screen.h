#pragma once
// The group tiles: the live tile of a group (its icon, its name, and chips that sum up its
// members) and the screen that lists the controller's groups or the account's favourite
// groups, after reading the group definitions again.
#include <QPointer>
#include <QStringList>
#include <QWidget>
#include <boost/json.hpp>
#include <cstdint>
#include <memory>
#include <vector>

#include <qcoro/qcorotask.h>

#include "ZelmoWidget/equipment/followed_rows.h"
#include "ZelmoWidget/equipment/tile_list.h"
#include "ZelmoWidget/equipment/value_icon.h"
#include "app_export.h"

class QStackedLayout;

namespace zelmo {

class GroupStatus;
class PointStatus;
class ZelmoController;

struct GroupTileLook {
  bool empty = true;
  QString name;
  QString icon;
  QColor iconColor;
  std::vector<Chip> chips;
  QString running;  // "3 of 4 on": the members that switch and are on; empty where none switch
  QString accessibleText() const;
};

struct ZELMO_KIT_EXPORT GroupTileLooks {
  // `c` gives the point information and live status of the temperature and value targets.
  static GroupTileLook of(ZelmoController* c, const boost::json::object& group, const boost::json::object& status);
  static std::vector<Chip> getMonitoringItems(ZelmoController* c, const boost::json::object& group,
                                              const boost::json::object& status);
  // Whether a tap on the icon opens the operation sheet: a section holds a word and a
  // member communicates.
  static bool operable(ZelmoController* c, const boost::json::object& group);
};

struct ZELMO_KIT_EXPORT GroupTilePainter {
  static constexpr int kHeight = 100;
  static constexpr int kWideWidth = 250;
  static void paint(QPainter& p, const QRectF& face, const GroupTileLook& look, bool pressed = false);
  // The icon's well, relative to the face.
  static QRectF iconRect(const QRectF& face);
};

class ZELMO_KIT_EXPORT GroupTileSource : public TileSource {
  Q_OBJECT
 public:
  GroupTileSource(ZelmoController* controller, QStringList ids, QObject* parent = nullptr);
  int count() const override { return int(m_ids.size()); }
  QSize wideTileSize() const override { return {GroupTilePainter::kWideWidth, GroupTilePainter::kHeight}; }
  void paint(QPainter& p, const QRectF& face, int row, bool wide, bool pressed) override;
  bool tappable(int row) override;
  void tap(int row, QPointF pos, QWidget* view) override;
  QString accessibleText(int row) override;
  void keepInSight(const std::function<bool(int)>& inSight) override { m_rows.keepOnly(inSight); }
  QList<TileButton> buttons(int row, QSizeF face) override;
  const GroupTileLook& look(int row);
  const QStringList& ids() const { return m_ids; }
  // Shows `ids` from the group data and holders held now: after the groups were read again,
  // whose holders replace those followed so far.
  void setIds(QStringList ids);

 private:
  void follow(int row);

  QPointer<ZelmoController> m_controller;
  QStringList m_ids;
  FollowedRows<GroupTileLook> m_rows;  // each drawn row follows its group, targets and members
};

class ZELMO_KIT_EXPORT GroupScreen : public QWidget {
  Q_OBJECT
 public:
  // The phase of the read: while it is Loading, the tiles of the groups held from an earlier
  // read show already (`list()`), or a progress indicator where none are held.
  enum class Phase { Loading, Failed, Done };
  // `controller`: the connection whose groups the tiles show and operate.
  GroupScreen(ZelmoController* controller, QStringList groupIds, bool favorite = false, QWidget* parent = nullptr);
  Phase phase() const { return m_phase; }
  const QStringList& tileIds() const { return m_ids; }
  TileListView* list() const { return m_list; }
  // Which groups get a tile of those the controller holds.
  static QStringList tilesFor(ZelmoController* c, const QStringList& groupIds, bool favorite);
  // Reads the groups again after a failed read (the read-failed screen's button).
  void retry();

 Q_SIGNALS:
  void loaded();

 private:
  QCoro::Task<void> load();
  // `tilesFor` of this screen, as the last screen of its kind worked it out where the model's
  // groups are of the same generation; notes the generation.
  QStringList tiles();
  // Ends the read in `phase`.
  void show(Phase phase);
  // Replaces what the screen shows by the page of `phase` over `m_ids`.
  void showPage(Phase phase);

  QPointer<ZelmoController> m_controller;
  QStringList m_given;
  bool m_favorite;
  Phase m_phase = Phase::Loading;
  QStringList m_ids;
  std::uint64_t m_generation = 0;      // of the model's groups `m_ids` were worked out of
  std::uint64_t m_listGeneration = 0;  // of those the list's tiles follow
  QStackedLayout* m_stack;
  TileListView* m_list = nullptr;
};

}  // namespace zelmo
