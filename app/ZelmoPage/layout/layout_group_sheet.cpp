/*
 * Builds and opens the bottom sheet of one group. The group's data, read from the current
 * controller, becomes a page of its members, a title and an operation button, and the caller gets
 * the route of that page. A static initializer registers the opener for SheetRoute::LayoutGroup.
 */
#include "ZelmoPage/layout/layout_group_sheet.h"

#include "ZelmoLib/api/model_reads.h"
#include "ZelmoLib/connection/zelmo_controller.h"
#include "ZelmoPage/global_access.h"
#include "ZelmoLib/json_util.h"
#include "ZelmoPage/equipment/group_pages.h"
#include "ZelmoWidget/kit/list_rows.h"
#include "ZelmoWidget/kit/navigator.h"
#include "ZelmoLib/page_task.h"
#include "ZelmoWidget/kit/sheet_routes.h"
#include "ZelmoWidget/kit/zelmo_bottom_sheet.h"
#include "ZelmoWidget/kit/zelmo_icons.h"
#include "ZelmoWidget/layout/layout_sheets.h"

namespace zelmo {

namespace bj = boost::json;

Route* openLayoutGroupSheet(QWidget* context, const QString& groupId) {
  ZelmoController* c = rsys().current();
  if (!c || !Navigator::of(context)) return nullptr;
  const bj::object g = c->model().groupData(groupId);
  if (g.empty()) return nullptr;
  const bj::array* mp = json::getArray(g, "mp");
  // A group without an "mp" array still opens, with an empty member list.
  auto* page = new GroupContentPage(mp ? json::toStringList(*mp) : QStringList());
  const QString icon =
      ZelmoIcons::groupIconMap().value(json::stringOr(g, "icon")).value_or(QStringLiteral("assets/icons/question.svg"));
  auto* title = new LabeledWidget(json::stringOr(g, "name"),
                                  {.icon = ZelmoIcons::icon(icon, {.height = ZelmoMetrics::iconMedium})});
  title->setObjectName(QStringLiteral("layoutGroupTitle"));
  title->setFixedWidth(200);
  auto* op = new LayoutGrpOperationButton(rsys().current(), groupId, g);
  // The lambda captures nothing and takes its values as parameters: a coroutine copies parameters
  // into its frame, while captures would die with this temporary closure at the first suspension.
  launch([](QWidget* ctx, BottomSheetOptions o) -> QCoro::Task<void> {
    co_await ZelmoBottomSheet::show(ctx, o);
  }(context, {.content = page, .heightFactor = ZelmoMetrics::sheetHalf, .middleTitle = title, .rightTitle = op}));
  return Route::of(page);
}

namespace {
// The group items of layout screens open this sheet through the sheet routes.
const bool kLayoutGroupSheetRouteSet = [] {
  SheetRoutes::set(SheetRoute::LayoutGroup, openLayoutGroupSheet);
  return true;
}();
}  // namespace

}  // namespace zelmo
