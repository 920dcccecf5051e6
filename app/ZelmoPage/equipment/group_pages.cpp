/*
 * Builds the page that lists groups and the page that lists one group's members, and opens a
 * group's member and operation sheets. Both sheet openers are registered as sheet routes during
 * static initialization, so callers reach them without naming these functions. Each opener reads
 * the group from the current controller's model, gives up with null when it cannot proceed, then
 * builds a page and a title row and hands both to a bottom sheet.
 */
#include "ZelmoPage/equipment/group_pages.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "ZelmoLib/api/model_reads.h"
#include "ZelmoLib/connection/zelmo_controller.h"
#include "ZelmoPage/global_access.h"
#include "ZelmoLib/json_util.h"
#include "ZelmoLib/status/group_status.h"
#include "ZelmoPage/equipment/group_operation_page.h"
#include "ZelmoWidget/equipment/device_screen.h"
#include "ZelmoWidget/equipment/group_screen.h"
#include "ZelmoWidget/kit/sheet_routes.h"
#include "ZelmoWidget/kit/zelmo_bottom_sheet.h"
#include "ZelmoWidget/kit/zelmo_icons.h"
#include "ZelmoWidget/kit/zelmo_style.h"
#include "ZelmoWidget/shell/tab_title.h"

namespace zelmo {

namespace bj = boost::json;

GroupPage::GroupPage(QStringList groupIds, QWidget* parent) : ZelmoPage(parent), m_ids(std::move(groupIds)) {
  setObjectName(QStringLiteral("groupPage"));
  // No title bar: the tab's word heads the page.
  title = QStringLiteral("group");
}

QWidget* GroupPage::build() {
  ZelmoPage::build();
  watchConnectionStatus();
  auto* box = new QWidget;
  auto* col = new QVBoxLayout(box);
  col->setContentsMargins(10, 0, 10, 0);
  col->setSpacing(ZelmoMetrics::gapSmall);
  col->addWidget(new TabTitle(QStringLiteral("assets/icons/tab_group_default.svg"), rsys().getWord(title)));
  // A new screen, which reads the groups again, at each change of the connection state.
  auto* screen = region([this](KeyedRegion& r) {
    QString state;
    // Without a controller the state stays empty and the key still gets its number.
    if (ZelmoController* c = rsys().current()) state = r.watch(c->loginStatus());
    static int generation = 0;
    // The counter makes the key differ on every run of the region, even when the same state comes
    // back: a state "x" seen twice gives "groups:x:1", then "groups:x:2". It is static, so all
    // group pages share it.
    r.child(QStringLiteral("groups:%1:%2").arg(state).arg(++generation),
            [this] { return new GroupScreen(rsys().current(), m_ids, false); });
  });
  col->addWidget(screen, 1);
  body = box;
  return body;
}

GroupContentPage::GroupContentPage(QStringList pointIds, QWidget* parent)
    : ZelmoPage(parent), m_ids(std::move(pointIds)) {
  setObjectName(QStringLiteral("groupContentPage"));
}

QWidget* GroupContentPage::build() {
  ZelmoPage::build();
  auto* box = new QWidget;
  auto* col = new QVBoxLayout(box);
  col->setContentsMargins(10, 10, 10, 0);
  // The controller is taken once, at build; no region here replaces the screen when the connection
  // state changes, as GroupPage does.
  col->addWidget(new DeviceScreen(rsys().current(), m_ids, false), 1);
  body = box;
  return body;
}

namespace {
// A snapshot taken when the sheet opens: the title row built from it does not follow later status
// changes.
struct GroupHead {
  QString name;
  QString icon;
  QColor color;
};

GroupHead headOf(ZelmoController* c, const bj::object& g) {
  // The status is looked up by the "id" inside `g`, so callers must write it there first; `c` must
  // not be null.
  const GroupTileLook look =
      GroupTileLooks::of(c, g, *c->model().getGroupStatusProvider(json::stringOr(g, "id"))->state());
  return {look.name, look.icon, look.iconColor};
}

QWidget* titleRow(const GroupHead& h, const QString& text) {
  auto* w = new QWidget;
  auto* row = new QHBoxLayout(w);
  row->setContentsMargins(0, 0, 0, 0);
  row->addWidget(ZelmoIcons::icon(h.icon, {.color = h.color, .height = ZelmoMetrics::iconLarge}));
  auto* l = ZelmoStyle::text(text, ZelmoStyle::title);
  l->setObjectName(QStringLiteral("sheetTitle"));
  row->addWidget(l, 1);
  return w;
}
}  // namespace

Route* openGroupMemberSheet(QWidget* context, const QString& groupId) {
  ZelmoController* c = rsys().current();
  if (!c || !Navigator::of(context)) return nullptr;
  bj::object g = c->model().groupData(groupId);
  if (g.empty()) return nullptr;
  // Written only after the empty check, since an object holding an id would no longer count as
  // empty.
  g["id"] = json::fromQ(groupId);
  const GroupHead head = headOf(c, g);
  const bj::array* mp = json::getArray(g, "mp");
  // A group without "mp" still opens, with an empty member list.
  auto* page = new GroupContentPage(mp ? json::toStringList(*mp) : QStringList());
  // The lambda captures nothing: its parameters are copied into the coroutine frame, while
  // captures would die with the temporary lambda at the first suspension.
  launch([](QWidget* ctx, QWidget* page, QWidget* title) -> QCoro::Task<void> {
    co_await ZelmoBottomSheet::show(ctx,
                                    {.content = page, .heightFactor = ZelmoMetrics::sheetFull, .middleTitle = title});
  }(context, page, titleRow(head, head.name)));
  return Route::of(page);
}

Route* openGroupOperationSheet(QWidget* context, const QString& groupId) {
  ZelmoController* c = rsys().current();
  if (!c || !Navigator::of(context)) return nullptr;
  bj::object g = c->model().groupData(groupId);
  if (!GroupTileLooks::operable(c, g)) return nullptr;
  g["id"] = json::fromQ(groupId);
  const GroupHead head = headOf(c, g);
  bj::object sections{{"id", json::fromQ(groupId)}};
  // A section the group lacks becomes an empty array, so the page gets all four keys: a group with
  // only "ac" passes "general", "hrv" and "advanced" as [].
  for (const char* s : {"general", "ac", "hrv", "advanced"})
    sections[s] = json::getArray(g, s) ? *json::getArray(g, s) : bj::array{};
  auto* page = new GroupOperationPage(std::move(sections));
  const QString title = head.name + QStringLiteral(" - ") + rsys().getWord("group_operation");
  launch([](QWidget* ctx, QWidget* page, QWidget* title) -> QCoro::Task<void> {
    // The page fills the sheet under its title: its sections scroll by themselves.
    co_await ZelmoBottomSheet::show(ctx,
                                    {.content = page, .heightFactor = ZelmoMetrics::sheetFull, .leftTitle = title});
  }(context, page, titleRow(head, title)));
  // Asked after the launch, because it is the sheet that takes the page in.
  return Route::of(page);
}

namespace {
// Group tiles and floor-plan group items open these sheets through the sheet routes.
const bool kGroupSheetRoutesSet = [] {
  SheetRoutes::set(SheetRoute::GroupMembers, openGroupMemberSheet);
  SheetRoutes::set(SheetRoute::GroupOperation, openGroupOperationSheet);
  return true;
}();
}  // namespace

}  // namespace zelmo
