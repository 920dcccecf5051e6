#include "ZelmoPage/settings/device_settings_page.h"

#include "ZelmoLib/api/model_reads.h"
#include "ZelmoLib/connection/zelmo_controller.h"
#include "ZelmoPage/global_access.h"
#include "ZelmoLib/json_util.h"
#include "ZelmoPage/settings/modify_device_settings_page.h"
#include "ZelmoWidget/kit/buttons.h"
#include "ZelmoWidget/kit/panels.h"
#include "ZelmoWidget/kit/zelmo_icons.h"
#include "ZelmoWidget/settings/settings_parts.h"

namespace zelmo {

DeviceSettingsPage::DeviceSettingsPage(QWidget* parent) : ZelmoPageWithSideMenu(parent) {
  setObjectName(QStringLiteral("deviceSettingsPage"));
  title = QStringLiteral("dev_settings");
  if (ZelmoController* c = rsys().current()) pointIds = c->model().pointIdList();
}

void DeviceSettingsPage::openEditor(const QString& pointId) {
  pageOffset = getPageOffset();
  rsys().popPage();
  rsys().pushPage(new ModifyDeviceSettingsPage(refreshProvider, pointId));
}

QList<QWidget*> DeviceSettingsPage::contentPages() {
  // Names and icons are read again whenever an editor has saved (the refresh holder).
  auto* entries = new KeyedRegion([this](KeyedRegion& r) {
    r.watch(refreshProvider);
    ZelmoController* c = rsys().current();
    if (!c || pointIds.isEmpty()) return;
    QStringList keys;
    for (const QString& id : pointIds) {
      const auto info = c->model().pointData(id);
      keys << id + QChar(0x1f) + json::stringOr(*info, "name") + QChar(0x1f) + json::stringOr(*info, "icon");
    }
    r.child(keys.join(QChar(0x1e)), [this, c] {
      QList<QWidget*> buttons;
      for (const QString& id : pointIds) {
        const auto info = c->model().pointData(id);
        auto* icon = ZelmoIcons::icon(settings::assetOf(ZelmoIcons::pointIconMap(), json::stringOr(*info, "icon")),
                                      {.width = 20, .height = 20});
        auto* b = new ZelmoTextButton(
            json::stringOr(*info, "name"),
            {.leading = icon, .padding = {10, 10, 10, 10}, .chevron = true, .onTap = [this, id] { openEditor(id); }});
        b->setObjectName(QStringLiteral("point:") + id);
        buttons << b;
      }
      auto* frame = new Frame(
          buttons, {.margin = {10, 5, 10, 5}, .width = isWide ? std::optional<int>(kMenuWidth - 20) : std::nullopt});
      frame->setObjectName(QStringLiteral("pointEntries"));
      return frame;
    });
  });
  entries->setItemAlignment(Qt::AlignHCenter);
  return {entries};
}

}  // namespace zelmo
