/*
 * Builds the menu as one frame of buttons from a local table that pairs a word key and an icon
 * with a factory for the page to open. A tap runs the factory, so a target page is made only when
 * asked for and anew on each tap.
 */
#include "ZelmoPage/guest/guest_room_management_page.h"

#include "ZelmoPage/global_access.h"
#include "ZelmoPage/guest/guest_room_control_settings_page.h"
#include "ZelmoPage/guest/guest_room_location_pages.h"
#include "ZelmoPage/guest/guest_room_settings_page.h"
#include "ZelmoWidget/kit/buttons.h"
#include "ZelmoWidget/kit/panels.h"
#include "ZelmoWidget/kit/zelmo_icons.h"

namespace zelmo {

GuestRoomManagementPage::GuestRoomManagementPage(QWidget* parent) : ZelmoPageWithSideMenu(parent) {
  setObjectName(QStringLiteral("guestRoomManagementPage"));
  title = QStringLiteral("conf_rent_unit");
}

QList<QWidget*> GuestRoomManagementPage::contentPages() {
  struct Entry {
    const char* key;
    const char* icon;
    std::function<QWidget*()> make;
    int lines;
  };
  const Entry entries[] = {
      {"guest_rooms", "bed_room", [] { return static_cast<QWidget*>(new GuestRoomSettingsPage); }, 0},
      {"locations", "floor", [] { return static_cast<QWidget*>(new GuestRoomLocationSettingsPage); }, 0},
      {"set_ctrl_param", "setting_2", [] { return static_cast<QWidget*>(new GuestRoomControlSettingsPage); }, 2},
  };
  QList<QWidget*> buttons;
  for (const Entry& e : entries) {
    // The table holds bare icon names: "floor" becomes assets/icons/floor.svg.
    auto* icon = ZelmoIcons::icon(QStringLiteral("assets/icons/%1.svg").arg(QLatin1String(e.icon)),
                                  {.color = ZelmoColors::active, .width = 20});
    // Copied because `entries` is a local array: the tap comes after this function has returned,
    // when a reference to `e` would dangle.
    auto make = e.make;
    auto* b = new ZelmoTextButton(QString::fromLatin1(e.key), {.leading = icon,
                                                               .chevron = true,
                                                               .onTap =
                                                                   [make] {
                                                                     // Pop comes first so that the new page takes the
                                                                     // place of the top one; in the other order the pop
                                                                     // would take off the page just pushed.
                                                                     rsys().popPage();
                                                                     rsys().pushPage(make());
                                                                   },
                                                               .maxLines = e.lines});
    b->setObjectName(QStringLiteral("entry:") + QString::fromLatin1(e.key));
    buttons << b;
  }
  // The 20 taken off the width equals the two margins of 10; when not wide, no width is set.
  auto* frame = new Frame(
      buttons, {.margin = {10, 5, 10, 5}, .width = isWide ? std::optional<int>(kMenuWidth - 20) : std::nullopt});
  frame->setObjectName(QStringLiteral("guestMenu"));
  return {frame};
}

}  // namespace zelmo
