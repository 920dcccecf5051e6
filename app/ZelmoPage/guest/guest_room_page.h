#pragma once
// The guest-room overview: a tile per room, grouped by the user's locations or in the
// user's room order, each with its check-in and check-out button. It reads the guest-room
// document and the units when it is made and again when the connection returns.
#include <boost/json.hpp>

#include "ZelmoLib/latest_task.h"
#include "ZelmoWidget/kit/zelmo_page.h"
#include "ZelmoWidget/settings/settings_parts.h"
#include "app_export.h"

namespace zelmo {

namespace guest {
class GuestRoomTileView;
}

class ZELMO_EXPORT GuestRoomPage : public ZelmoPage {
  Q_OBJECT
 public:
  explicit GuestRoomPage(QWidget* parent = nullptr);

  Observable<settings::LoadState> load{settings::LoadState::Loading};
  boost::json::object document;
  guest::GuestRoomTileView* tiles() const { return m_tiles; }
  int loads() const { return m_loads; }

 protected:
  QWidget* build() override;

 private:
  QCoro::Task<void> loadAll();
  QCoro::Task<void> rent(QString unit);
  void layOut();

  guest::GuestRoomTileView* m_tiles = nullptr;
  int m_loads = 0;
  LatestTask m_latest;
};

}  // namespace zelmo
