#pragma once
// The administrator's guest-room menu: rooms, locations and control parameters, each
// opened on the side-menu page stack.
#include "ZelmoWidget/kit/zelmo_page_with_side_menu.h"
#include "app_export.h"

namespace zelmo {

class ZELMO_EXPORT GuestRoomManagementPage : public ZelmoPageWithSideMenu {
  Q_OBJECT
 public:
  explicit GuestRoomManagementPage(QWidget* parent = nullptr);

 protected:
  QList<QWidget*> contentPages() override;
};

}  // namespace zelmo
