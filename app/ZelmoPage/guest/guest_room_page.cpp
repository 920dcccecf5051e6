#include "ZelmoPage/guest/guest_room_page.h"

#include <QLabel>
#include <QVBoxLayout>

#include "ZelmoLib/commands/site_commands.h"
#include "ZelmoLib/api/model_reads.h"
#include "ZelmoLib/connection/zelmo_controller.h"
#include "ZelmoPage/global_access.h"
#include "ZelmoLib/guest/guest_room_document.h"
#include "ZelmoLib/logging.h"
#include "ZelmoLib/status/unit_status.h"
#include "ZelmoWidget/guest/guest_room_tiles.h"
#include "ZelmoWidget/kit/zelmo_dialog.h"

namespace zelmo {

namespace bj = boost::json;
using settings::LoadState;

GuestRoomPage::GuestRoomPage(QWidget* parent) : ZelmoPage(parent) {
  setObjectName(QStringLiteral("guestRoomPage"));
  title = QStringLiteral("hotel_gr_man");
}

QWidget* GuestRoomPage::build() {
  ZelmoPage::build();
  m_tiles = new guest::GuestRoomTileView;
  connect(m_tiles, &guest::GuestRoomTileView::rentTapped, this, [this](const QString& unit) { launch(rent(unit)); });
  // The spinner or the failure word while not loaded; the tiles once loaded.
  auto* state = settings::loadRegion(
      load, [](KeyedRegion&) {}, false, [this] { launch(loadAll()); });
  auto* page = new QWidget;
  auto* col = new QVBoxLayout(page);
  col->setContentsMargins(8, 8, 8, 0);
  col->addWidget(state);
  col->addWidget(m_tiles, 1);
  bind(load, [state, tiles = m_tiles](LoadState s) {
    state->setVisible(s != LoadState::Done);
    tiles->setVisible(s == LoadState::Done);
  });
  body = page;
  // The unit holders are made anew at each login: the tiles follow the new ones.
  if (ZelmoController* c = rsys().current())
    connect(c, &ZelmoController::listsReloaded, this, [this] { launch(loadAll()); });
  launch(loadAll());
  return body;
}

QCoro::Task<void> GuestRoomPage::loadAll() {
  ZelmoController* c = rsys().current();
  const LatestTask::Turn turn = m_latest.next();
  ++m_loads;
  load.set(LoadState::Loading);
  if (!c) {
    load.set(LoadState::Failed);
    co_return;
  }
  // Nothing is saved from here: a document the controller would not give shows as none yet.
  Outcome<bj::object> doc = co_await turn(guest::loadWithUnits(*c, false, true));
  if (!doc) {
    load.set(LoadState::Failed);
    co_return;
  }
  document = std::move(doc).value();
  layOut();
  load.set(LoadState::Done);
}

void GuestRoomPage::layOut() {
  ZelmoController* c = rsys().current();
  // The units the controller reported a status for.
  const QStringList units = c ? c->model().unitNameList() : QStringList();
  std::vector<guest::TileSection> sections;
  const bool empty = document.empty();
  for (const auto& s : guest::overviewSections(document, units)) {
    guest::TileSection t{s.heading, {}};
    t.rooms.reserve(static_cast<std::size_t>(s.units.size()));
    for (const QString& id : s.units)
      t.rooms.emplace_back(id, guest::roomIconAsset(empty ? guest::kDefaultIcon : guest::storedIcon(document, id)));
    sections.push_back(std::move(t));
  }
  m_tiles->setSections(c, sections);
}

QCoro::Task<void> GuestRoomPage::rent(QString unit) {
  std::shared_ptr<ZelmoController> c = rsys().currentShared();
  if (!c) co_return;
  const StateMap state = c->model().getUnitStatusProvider(unit)->state();
  const bool rented = state && guest::tileStateOf(*state).rented;
  const auto answer = co_await alive(
      ZelmoDialog::confirm(this, rented ? QStringLiteral("check_out") : QStringLiteral("check_in"), unit));
  if (answer != true) co_return;
  const Sent sent =
      co_await alive(c->sites().rentOperation(unit, rented ? QStringLiteral("off") : QStringLiteral("on")));
  // The tile changes with the unit's push, also after an operation without answer once the
  // link is back: only what did not go through is told here.
  if (!sent) co_await alive(tell(sent, {}));
}

}  // namespace zelmo
