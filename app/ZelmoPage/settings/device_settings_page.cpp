/*
 * Shows the points of the current controller as a list and opens the settings editor for the one
 * tapped. The ids are taken once, in the constructor, while names and icons are read from the
 * model row by row. The refresh holder links the two pages: the editor is given it, and the list's
 * region watches it.
 */
#include "ZelmoPage/settings/device_settings_page.h"

#include "ZelmoLib/api/model_reads.h"
#include "ZelmoLib/connection/zelmo_controller.h"
#include "ZelmoPage/global_access.h"
#include "ZelmoLib/json_util.h"
#include "ZelmoPage/settings/modify_device_settings_page.h"
#include "ZelmoWidget/kit/entry_list.h"
#include "ZelmoWidget/kit/panels.h"
#include "ZelmoWidget/kit/zelmo_icons.h"
#include "ZelmoWidget/settings/settings_parts.h"

namespace zelmo {

DeviceSettingsPage::DeviceSettingsPage(QWidget* parent) : ZelmoPageWithSideMenu(parent) {
  setObjectName(QStringLiteral("deviceSettingsPage"));
  title = QStringLiteral("dev_settings");
  // Without a current controller the ids stay empty, and contentPages then draws no list.
  if (ZelmoController* c = rsys().current()) pointIds = c->model().pointIdList();
}

void DeviceSettingsPage::openEditor(const QString& pointId) {
  // The offset is taken before the page stack changes, and the pop comes before the push so that
  // the new editor replaces the page on top.
  pageOffset = getPageOffset();
  rsys().popPage();
  rsys().pushPage(new ModifyDeviceSettingsPage(refreshProvider, pointId));
}

QList<QWidget*> DeviceSettingsPage::contentPages() {
  // One row a point, read from the point's information when it is drawn: a name or icon
  // an editor saved shows at the next repaint, which each write of the refresh holder asks.
  auto* entries = new KeyedRegion([this](KeyedRegion& r) {
    r.watch(refreshProvider);
    if (!rsys().current() || pointIds.isEmpty()) return;
    auto* frame = r.child(QStringLiteral("points"), [this] {
      auto* list =
          new EntryList(pointIds,
                        [](const QString& id) -> EntryRow {
                          ZelmoController* c = rsys().current();
                          if (!c) return {};
                          const auto info = c->model().pointData(id);
                          return {rsys().getWord(json::stringOr(*info, "name")),
                                  settings::assetOf(ZelmoIcons::pointIconMap(), json::stringOr(*info, "icon"))};
                        },
                        {.onTap = [this](const QString& id) { openEditor(id); }, .iconWidth = 20, .iconHeight = 20});
      list->setObjectName(QStringLiteral("pointList"));
      // The 20 taken off the menu width is the margin of 10 on either side.
      auto* frame = new Frame(
          {list}, {.margin = {10, 5, 10, 5}, .width = isWide ? std::optional<int>(kMenuWidth - 20) : std::nullopt});
      frame->setObjectName(QStringLiteral("pointEntries"));
      return frame;
    });
    // The frame is kept under its key between runs, so its builder does not run again; this
    // refresh is what makes the kept list read its rows anew.
    if (auto* list = frame->findChild<EntryList*>()) list->refresh();
  });
  entries->setItemAlignment(Qt::AlignHCenter);
  return {entries};
}

}  // namespace zelmo
