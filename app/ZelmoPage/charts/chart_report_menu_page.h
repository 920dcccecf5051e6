#pragma once
// The report tab's menu for as long as it offers only the chart pages: a side menu of the
// trend graph and the energy management page, each opened on the side-menu page stack as
// the full report menu opens them.
#include <qcoro/qcorotask.h>

#include "ZelmoWidget/kit/zelmo_page_with_side_menu.h"
#include "app_export.h"

namespace zelmo {

class ZELMO_EXPORT ChartReportMenuPage : public ZelmoPageWithSideMenu {
  Q_OBJECT
 public:
  explicit ChartReportMenuPage(QWidget* parent = nullptr);

  // The trend graph: highlight cleared, the stack emptied, the trend point list loaded.
  QCoro::Task<void> openTrendGraph();
  // The energy management page: the report settings loaded under the waiting screen.
  QCoro::Task<void> openEnergyManagement();

 protected:
  QList<QWidget*> contentPages() override;
};

}  // namespace zelmo
