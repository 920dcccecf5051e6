/*
 * Chooses which points get a tile and supplies their looks to a list view. DeviceScreen filters
 * the ids once, when it is built, and hands them to a PointTileSource. Painting, tapping and the
 * spoken text of a row all go through look, which starts following the point's status holder on
 * first use.
 */
#include "ZelmoWidget/equipment/device_screen.h"

#include <QSet>
#include <QVBoxLayout>

#include "ZelmoLib/api/model_reads.h"
#include "ZelmoLib/connection/zelmo_controller.h"
#include "ZelmoLib/words/display_locale.h"
#include "ZelmoLib/json_util.h"
#include "ZelmoLib/status/point_status.h"
#include "ZelmoWidget/kit/sheet_routes.h"
#include "ZelmoWidget/kit/panels.h"

namespace zelmo {

PointTileSource::PointTileSource(ZelmoController* controller, QStringList ids, QObject* parent)
    : TileSource(parent), m_controller(controller), m_ids(std::move(ids)), m_rows(this) {
  m_rows.reset(int(m_ids.size()));
  // Without a controller the rows still count, but they have no point data to show.
  if (!controller) return;
  // Read once, so the looks keep the account class found when the source was made.
  m_admin = controller->model().accountClass() == QLatin1String("Admin");
  // After a reconnection the lists and holders are new: the tiles drawn so far follow the
  // new ones as they are drawn again.
  connect(controller, &ZelmoController::listsReloaded, this, [this] {
    for (int row : m_rows.forget()) Q_EMIT rowChanged(row);
  });
}

const DeviceTileLook& PointTileSource::look(int row) {
  // The row must follow its holder before the look is built, since the builder below reads the
  // status from that holder.
  if (m_controller && !m_rows.followed(row))
    m_rows.follow(row, {m_controller->model().getPointStatusProvider(m_ids[row])});
  return m_rows.look(row, [&] {
    const auto info =
        m_controller ? m_controller->model().pointData(m_ids[row]) : std::make_shared<const boost::json::object>();
    const auto* point = m_rows.template first<PointStatus>(row);
    // A null status is allowed here; DeviceTileLooks::of puts an empty object in its place.
    const StateMap status = point ? point->state() : StateMap();
    return DeviceTileLooks::of(*info, status, m_admin);
  });
}

void PointTileSource::paint(QPainter& p, const QRectF& face, int row, bool wide, bool pressed) {
  DeviceTilePainter::paint(p, face, look(row), wide, pressed);
}

bool PointTileSource::tappable(int row) { return look(row).tappable; }

void PointTileSource::tap(int row, QPointF, QWidget* view) {
  if (look(row).tappable) SheetRoutes::open(SheetRoute::Point, view, m_ids[row]);
}

QString PointTileSource::accessibleText(int row) { return look(row).accessibleText(); }

QStringList DeviceScreen::tilesFor(ZelmoController* c, const QStringList& pointIds, bool favorite) {
  QStringList out;
  if (!c) return out;
  if (favorite) {
    const QSet<QString> given(pointIds.begin(), pointIds.end());
    QSet<QString> taken;
    // The favourites set the order and repeats are dropped: favourites 7, 3, 7 with given ids 3,
    // 5, 7 yield 7, 3.
    for (const QString& id : c->model().favoriteDevice())
      if (given.contains(id) && !taken.contains(id)) {
        taken.insert(id);
        out << id;
      }
    return out;
  }
  for (const QString& id : pointIds)
    if (json::member(*c->model().pointData(id), "name")) out << id;
  return out;
}

DeviceScreen::DeviceScreen(ZelmoController* c, const QStringList& pointIds, bool favorite, QWidget* parent)
    : QWidget(parent) {
  m_ids = tilesFor(c, pointIds, favorite);
  auto* col = new QVBoxLayout(this);
  col->setContentsMargins(0, 0, 0, 0);
  if (m_ids.isEmpty()) {
    if (favorite)
      col->addWidget(new EmptyScreen("assets/icons/add_to_favorite.svg", "no_fav_dev"), 1, Qt::AlignCenter);
    else
      col->addStretch(1);
    // m_list stays null on this path, so callers of list() must allow for null.
    return;
  }
  m_list = new TileListView(new PointTileSource(c, m_ids));
  m_list->setAccessibleName(displayLocale().getWord(QStringLiteral("dev")));  // the list is named by what it lists
  m_list->setObjectName(QStringLiteral("deviceList"));
  col->addWidget(m_list, 1);
}

}  // namespace zelmo
