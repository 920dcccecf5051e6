#include "ZelmoPage/equipment/point_sheet.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "ZelmoLib/api/model_reads.h"
#include "ZelmoLib/connection/zelmo_controller.h"
#include "ZelmoLib/equipment/point_types.h"
#include "ZelmoPage/global_access.h"
#include "ZelmoLib/json_util.h"
#include "ZelmoLib/status/point_status.h"
#include "ZelmoPage/equipment/device_operation_page.h"
#include "ZelmoPage/settings/device_advanced_settings_page.h"
#include "ZelmoWidget/kit/bind.h"
#include "ZelmoWidget/kit/navigator.h"
#include "ZelmoLib/page_task.h"
#include "ZelmoWidget/kit/sheet_routes.h"
#include "ZelmoWidget/kit/tab_columns.h"
#include "ZelmoWidget/kit/tab_selection.h"
#include "ZelmoWidget/kit/zelmo_bottom_sheet.h"
#include "ZelmoWidget/kit/zelmo_colors.h"
#include "ZelmoWidget/kit/zelmo_icons.h"
#include "ZelmoWidget/kit/zelmo_style.h"

namespace zelmo {

namespace bj = boost::json;

namespace {

bool textIs(const bj::object& o, std::string_view key, std::string_view text) {
  const bj::value* v = json::member(o, key);
  const auto s = v ? json::asStringView(*v) : std::nullopt;
  return s && *s == text;
}

// The operation page and the advanced settings: side by side in a wide window, under two
// tabs in a narrow one. Both pages are made once; a resize only shows and hides. Tab follows
// what the sheet shows: the tabs, the operation top to bottom, then the advanced settings; the
// pages make and remake their controls as the point changes.
QWidget* pointSheetContent(const QString& pointId) {
  auto* content = new TabColumns(
      {QStringLiteral("op"), QStringLiteral("advanced")}, nullptr,
      {new DeviceOperationPage(pointId), new DeviceAdvancedSettingsPage(pointId)},
      {.wideFrom = kPointSheetSideBySideWidth, .dividerColor = QColor(0xD0, 0xD0, 0xD0), .tabInShownOrder = true});
  content->setObjectName(QStringLiteral("pointSheetContent"));
  content->tabs()->setObjectName(QStringLiteral("sheetTabs"));
  return content;
}

// Icon and name of the point, lit as its tile is.
class SheetHeader : public QWidget {
 public:
  explicit SheetHeader(const QString& id) {
    auto* h = new QHBoxLayout(this);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(ZelmoMetrics::rowSpacing);
    ZelmoController* c = rsys().current();
    const auto info = c ? c->model().pointData(id) : std::make_shared<const bj::object>();
    const QString asset = ZelmoIcons::pointIconMap()
                              .value(json::stringOr(*info, "icon"))
                              .value_or(QStringLiteral("assets/icons/question.svg"));
    auto* icon = ZelmoIcons::icon(asset, {.color = ZelmoColors::inactive, .height = ZelmoMetrics::iconLarge});
    h->addWidget(icon);
    auto* name = ZelmoStyle::text(json::stringOr(*info, "name"), ZelmoStyle::title);
    name->setObjectName(QStringLiteral("sheetName"));
    h->addWidget(name, 1);
    if (!c) return;
    const QString type = equip::typeOf(*info);
    bindReloaded(
        c, &ZelmoController::listsReloaded, [c, id] { return c->model().getPointStatusProvider(id); }, this,
        [icon, type](const StateMap& s) {
          const bool lit = textIs(*s, "stat", "on") || textIs(*s, "lock", "open") ||
                           (type == QLatin1String("Level") && json::getNumber(*s, "av").value_or(0) > 0);
          const bool comm = json::getBool(*s, "comm_stat").value_or(true);
          icon->setColor(lit && comm ? ZelmoColors::active : ZelmoColors::inactive);
        });
  }
};

// Tiles, device lists and floor plans open the sheet of a point through the sheet routes.
const bool kPointSheetRouteSet = [] {
  SheetRoutes::set(SheetRoute::Point, openPointSheet);
  return true;
}();

}  // namespace

QWidget* makePointSheetContent(const QString& pointId) {
  ZelmoController* c = rsys().current();
  const bool admin = c && c->model().accountClass() == QLatin1String("Admin");
  if (admin && c->model().pointData(pointId)->contains("off_timer")) return pointSheetContent(pointId);
  return new DeviceOperationPage(pointId);
}

Route* openPointSheet(QWidget* context, const QString& pointId) {
  Navigator* nav = Navigator::of(context);
  if (!nav) return nullptr;
  // Administrators get the advanced settings beside the operation page.
  QWidget* page = makePointSheetContent(pointId);
  auto* header = new SheetHeader(pointId);
  launch([](QWidget* context, QWidget* page, QWidget* header) -> QCoro::Task<void> {
    co_await ZelmoBottomSheet::show(context,
                                    {.content = page, .heightFactor = ZelmoMetrics::sheetFull, .middleTitle = header});
  }(context, page, header));
  return Route::of(page);
}

}  // namespace zelmo
