/*
 * Shows a tile for each room that has IAQ data and opens a sheet of the room's points when a tile
 * is tapped. The region in build watches refreshProvider, and each run asks for the current
 * controller afresh before it settles on the failure screen, the empty screen or the tiles. The
 * tiles are kept within m_flow, from which openRoom takes the level of the tapped room, so that
 * sheet and tile agree.
 */
#include "ZelmoPage/iaq/iaq_page.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>

#include "ZelmoLib/commands/site_commands.h"
#include "ZelmoLib/api/model_reads.h"
#include "ZelmoLib/connection/zelmo_controller.h"
#include "ZelmoPage/global_access.h"
#include "ZelmoLib/iaq/iaq_device.h"
#include "ZelmoLib/json_util.h"
#include "ZelmoWidget/guest/page_parts.h"
#include "ZelmoWidget/iaq/iaq_controls.h"
#include "ZelmoWidget/kit/drag_scroll.h"
#include "ZelmoWidget/kit/panels.h"
#include "ZelmoWidget/kit/zelmo_bottom_sheet.h"
#include "ZelmoWidget/kit/zelmo_style.h"

namespace zelmo {

namespace bj = boost::json;

namespace {

QWidget* shortDivider() {
  auto* line = new QFrame;
  line->setFrameShape(QFrame::HLine);
  line->setFixedHeight(1);
  line->setStyleSheet(QStringLiteral("color: %1; background: %1; margin-left: 36px; margin-right: 36px;")
                          .arg(ZelmoColors::lightGray.name()));
  return line;
}

}  // namespace

IaqPage::IaqPage(QWidget* parent) : ZelmoPage(parent) {
  setObjectName(QStringLiteral("iaqPage"));
  title = QStringLiteral("iaq_monitoring");
}

QWidget* IaqPage::build() {
  ZelmoPage::build();
  if (ZelmoController* c = rsys().current())
    connect(c, &ZelmoController::listsReloaded, this, [this] { refreshPage(); });
  auto* content = region([this](KeyedRegion& r) {
    r.watch(refreshProvider);
    ZelmoController* c = rsys().current();
    // The room document could not be read: nothing of it can be shown.
    if (!c || !c->sites().roomIaqReadable()) {
      r.child(QStringLiteral("failed"),
              [this] { return pageparts::roomsUnread(rsys().currentShared(), this, [this] { refreshPage(); }); });
      return;
    }
    QStringList rooms;
    // The key joins the identifier and the full JSON of each room shown, so a changed reading
    // gives a new key and with it new tiles. U+001F parts identifier and document, U+001E parts
    // the rooms; JSON text escapes both characters, so a document cannot contain them.
    QStringList key;
    for (const QString& id : c->sites().roomIaqList()) {
      const bj::object* room = c->sites().roomIaqData(id);
      const bj::object* data = room ? json::getObject(*room, "data") : nullptr;
      // A room without points gets no tile. If no room is left, the empty screen is shown.
      if (!data || data->empty()) continue;
      rooms << id;
      key << id + QChar(0x1f) + json::writeQ(*room);
    }
    if (rooms.isEmpty()) {
      r.child(QStringLiteral("empty"), [] {
        return new EmptyScreen(QStringLiteral("assets/icons/add_to_favorite.svg"), QStringLiteral("no_iaq_room"));
      });
      return;
    }
    r.child(key.join(QChar(0x1e)), [this, rooms] {
      auto* scroll = scrollArea(QStringLiteral("iaqTiles"));
      auto* flow = new IaqTileFlow;
      QList<QWidget*> tiles;
      for (const QString& id : rooms) {
        auto* tile = new IaqTile(rsys().currentShared(), id);
        connect(tile, &IaqTile::tapped, this, [this](const QString& room) { openRoom(room); });
        tiles << tile;
      }
      flow->setTiles(tiles);
      scroll->setWidget(flow);
      m_flow = flow;
      return scroll;
    });
  });
  content->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
  auto* page = new QWidget;
  auto* col = new QVBoxLayout(page);
  col->setContentsMargins(0, 8, 0, 0);
  col->addWidget(content, 1);
  body = page;
  return body;
}

IaqTileFlow* IaqPage::flow() const { return m_flow.data(); }

// room and data point into the controller's own data, so they are used within this call and not
// stored. A room that has gone since the tiles were drawn opens nothing.
void IaqPage::openRoom(const QString& roomId) {
  ZelmoController* c = rsys().current();
  const bj::object* room = c ? c->sites().roomIaqData(roomId) : nullptr;
  const bj::object* data = room ? json::getObject(*room, "data") : nullptr;
  if (!room || !data) return;
  // Stays 0 when no tile of this room is found.
  int level = 0;
  if (m_flow)
    for (auto* tile : m_flow->findChildren<IaqTile*>())
      if (tile->roomId() == roomId) level = tile->level();
  // The title: the room's level and its name as the controller gives it.
  auto* heading = new QWidget;
  auto* row = new QHBoxLayout(heading);
  row->setContentsMargins(0, 0, 0, 0);
  row->addWidget(new pageparts::Dot(iaq::levelColor(level), 16));
  row->addWidget(ZelmoStyle::text(json::stringOr(*room, "name"), ZelmoStyle::title));
  auto* column = new QWidget;
  auto* col = new QVBoxLayout(column);
  col->setContentsMargins(0, 0, 0, 0);
  for (const auto& [pid, pair] : *data) {
    const QString id = json::toQ(pid);
    const auto* a = pair.if_array();
    // Each point comes with an array of two numbers: [800, 1200] gives 800 and 1200, [800] gives
    // 800 and 0. A missing entry, one that is no number or a value that is no array counts as 0.
    const double first = a && a->size() > 0 ? json::asNumber((*a)[0]).value_or(0) : 0;
    const double second = a && a->size() > 1 ? json::asNumber((*a)[1]).value_or(0) : 0;
    const auto point = c->model().pointData(id);
    // A point the model does not know is read as an empty object, so its entry is still listed.
    // For Bounds the two numbers are passed once, for other kinds they fill both pairs of
    // arguments.
    const iaq::Device d = iaq::deviceOf(point ? *point : bj::object{});
    // The same reading of the device as the tile: its kind decides the thresholds' meaning.
    auto* entry = d.thresholds == iaq::ThresholdKind::Bounds
                      ? new IaqExpandInfo(rsys().currentShared(), id, first, second)
                      : new IaqExpandInfo(rsys().currentShared(), id, first, second, first, second);
    col->addWidget(entry);
    col->addWidget(shortDivider());
  }
  col->addStretch(1);
  auto* scroll = scrollArea(QStringLiteral("iaqRoomSheet"));
  scroll->setWidget(column);
  pageparts::openSheet(this, {.content = scroll, .heightFactor = ZelmoMetrics::sheetFull, .middleTitle = heading});
}

}  // namespace zelmo
