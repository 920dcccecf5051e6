/*
 * Opens one of two chart pages from a menu entry: the page stack is cleared, a short wait follows,
 * the data the target page needs is read from the current controller, and the page is pushed. A
 * read that fails, or no controller at all, still opens the page, with an empty point list or
 * empty settings.
 */
#include "ZelmoPage/charts/chart_report_menu_page.h"

#include <qcoro/qcorotimer.h>

#include "ZelmoLib/connection/zelmo_controller.h"
#include "ZelmoLib/global_access.h"
#include "ZelmoLib/logging.h"
#include "ZelmoPage/charts/energy_management_page.h"
#include "ZelmoPage/charts/trend_graph_page.h"
#include "ZelmoWidget/charts/chart_state.h"
#include "ZelmoWidget/kit/list_rows.h"

namespace zelmo {

namespace bj = boost::json;
using namespace std::chrono_literals;

ChartReportMenuPage::ChartReportMenuPage(QWidget* parent) : ZelmoPageWithSideMenu(parent) {
  setObjectName(QStringLiteral("chartReportMenu"));
  title = QStringLiteral("report");
}

QList<QWidget*> ChartReportMenuPage::contentPages() {
  auto* trend = new ListButton(QStringLiteral("trend_graph"), [this] { launch(openTrendGraph()); });
  trend->setObjectName(QStringLiteral("trendGraphEntry"));
  auto* energy = new ListButton(QStringLiteral("energy_man"), [this] { launch(openEnergyManagement()); });
  energy->setObjectName(QStringLiteral("energyManagementEntry"));
  return {trend, energy};
}

QCoro::Task<void> ChartReportMenuPage::openTrendGraph() {
  rsys().chartState().clearHighlight();
  rsys().clearPages();
  co_await alive(QCoro::sleepFor(40ms));
  bj::array points;
  try {
    if (auto c = rsys().currentShared()) points = co_await alive(c->getPointListTrend());
  } catch (const PageGone&) {
    // Ends the task here, so the push below is not reached.
    throw;
  } catch (const std::exception& e) {
    qCWarning(lcUi) << "trend point list not loaded:" << e.what();
  }
  rsys().pushPage(new TimeAxis(points));
}

QCoro::Task<void> ChartReportMenuPage::openEnergyManagement() {
  rsys().clearPages();
  // Declared outside the inner block, because the push needs it after the waiting screen has been
  // dropped.
  bj::object settings;
  {
    // Held until the block closes, so the waiting screen is released before the new page is
    // pushed, and also when an exception leaves the block.
    auto waiting = waitingScreen();
    co_await alive(QCoro::sleepFor(500ms));
    rsys().chartState().clearHighlight();
    try {
      if (auto c = rsys().currentShared()) settings = co_await alive(c->loadReportSettings());
    } catch (const PageGone&) {
      throw;
    } catch (const std::exception& e) {
      qCWarning(lcUi) << "report settings not loaded:" << e.what();
    }
  }
  rsys().pushPage(new BarChart(std::move(settings)));
}

}  // namespace zelmo
