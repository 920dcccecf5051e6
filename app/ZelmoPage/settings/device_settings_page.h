#pragma once
// The device settings list: one side-menu entry per point of the controller, each opening
// the point settings editor.
#include <QStringList>

#include "ZelmoWidget/kit/zelmo_page_with_side_menu.h"
#include "app_export.h"

namespace zelmo {

class ZELMO_EXPORT DeviceSettingsPage : public ZelmoPageWithSideMenu {
  Q_OBJECT
 public:
  explicit DeviceSettingsPage(QWidget* parent = nullptr);

  QStringList pointIds;
  // Opens the editor of a point in place of the one shown.
  void openEditor(const QString& pointId);

 protected:
  QList<QWidget*> contentPages() override;
};

}  // namespace zelmo
