// The equipment views driven by the keyboard alone and through the accessibility tree, as a
// person without a mouse or with a screen reader uses them, against the simulated site: the
// home page's tiles, a scene's run button, a group's operation sheet, a floor-plan point, a
// guest room's check-in, an air-quality room, a site of a multi-site manager and the event
// history's filter sheet; Escape closes sheets and dialogs wherever the focus is inside them.
#include "support/test_main.h"
#include <QAccessible>
#include <QApplication>
#include <QStringListModel>
#include <QVBoxLayout>
#include <QTemporaryDir>
#include <QTest>

#include "ZelmoLib/commands/equipment_commands.h"
#include "ZelmoLib/api/model_reads.h"
#include "ZelmoLib/commands/site_commands.h"
#include "ZelmoPage/global_access.h"
#include "ZelmoLib/json_util.h"
#include <QLineEdit>
#include <QListView>

#include "ZelmoLib/equipment/pending_sends.h"
#include "ZelmoLib/status/point_status.h"
#include "ZelmoPage/equipment/device_operation_page.h"
#include "ZelmoPage/interlock/changeover_page.h"
#include "ZelmoPage/interlock/emergency_stop_page.h"
#include "ZelmoPage/interlock/interlock_page.h"
#include "ZelmoPage/schedules/schedule_settings_page.h"
#include "ZelmoPage/equipment/point_sheet.h"
#include "ZelmoPage/equipment/group_operation_page.h"
#include "ZelmoPage/equipment/group_pages.h"
#include "ZelmoPage/settings/device_advanced_settings_page.h"
#include "ZelmoPage/guest/guest_room_page.h"
#include "ZelmoPage/history/history_page.h"
#include "ZelmoPage/iaq/iaq_page.h"
#include "ZelmoPage/msm/msm_page.h"
#include "ZelmoPage/shell/main_page.h"
#include "ZelmoPage/shell/register_controller_page.h"
#include "ZelmoPage/layout/layout_viewer_page.h"
#include "ZelmoPage/shell/home_page.h"
#include "ZelmoWidget/equipment/group_screen.h"
#include "ZelmoWidget/equipment/scene_screen.h"
#include "ZelmoWidget/guest/guest_room_tiles.h"
#include "ZelmoWidget/history/history_filter.h"
#include "ZelmoWidget/iaq/iaq_controls.h"
#include "ZelmoWidget/kit/buttons.h"
#include "ZelmoWidget/kit/lists.h"
#include "ZelmoWidget/kit/text_input.h"
#include "ZelmoWidget/kit/zelmo_bottom_sheet.h"
#include "ZelmoWidget/kit/zelmo_dialog.h"
#include "ZelmoWidget/layout/layout_items.h"
#include "a11y_audit.h"
#include "fixtures/simulated_site.h"
#include "frame_support.h"
#include "support/loopback.h"
#include "support/test_support.h"
#include "settings_support.h"
#include "fixtures/simulated_session.h"
#include "tst_guest_rig.h"
#include "tst_layout_rig.h"
#include "tst_msm_rig.h"

namespace tst_keyboard {

using namespace zelmo;
using fixtures::SimulatedSite;
using zelmo::test::press;
using zelmo::test::settle;
using zelmo::test::tabTo;
namespace bj = boost::json;

namespace {
// 127.B.57.n: 1 for discovery, then one address per test function; the guest-room,
// air-quality and multi-site tests on 127.B.59.n.
QHostAddress keyAddress(int n) { return zelmo::test::loopbackAddress(57, n); }
int g_next = 2;
constexpr int kOwnNet = 59;
int g_nextOwn = 40;
QHostAddress ownAddress() { return zelmo::test::loopbackAddress(59, g_nextOwn++); }
// The tests of switches in rows and of the point sheet's pushes on 127.B.117.n.
int g_nextSwitch = 1;
QHostAddress switchAddress() { return zelmo::test::loopbackAddress(117, g_nextSwitch++); }
// The event history test on 127.B.61.n.
int g_nextHistory = 1;
QHostAddress historyAddress() { return zelmo::test::loopbackAddress(61, g_nextHistory++); }

// A simulated site logged in as the administrator, kept as the current connection, with a
// count of the requests it handled by word.
struct Site : fixtures::SimulatedSession {
  Site() : SimulatedSession(keyAddress(g_next++)) {}
  explicit Site(const QHostAddress& address) : SimulatedSession(address) {}
};

// The tile list that has the keyboard focus, or none.
TileListView* focusedList() { return qobject_cast<TileListView*>(QApplication::focusWidget()); }

int openRoutes(RootView* root) { return int(root->navigator()->routes().size()); }

// Tabs to the visible dialog button of word `key` and presses Space on it.
bool answerByKeys(QWidget* root, const QString& key) {
  const QString word = rsys().getWord(key);
  if (!tabTo(root, [&](QWidget* w) {
        auto* b = qobject_cast<QAbstractButton*>(w);
        return b && b->isVisible() && (b->objectName() == key || b->text() == word);
      }))
    return false;
  press(root, Qt::Key_Space);
  return true;
}

template <class W>
W* focused() {
  return qobject_cast<W*>(QApplication::focusWidget());
}
}  // namespace

class TstKeyboard : public QObject {
  Q_OBJECT
 private Q_SLOTS:
  void initTestCase();
  void homePageTilesByKeys();
  void sceneRunsByKeysAndScreenReader();
  void groupSheetByKeys();
  void floorPlanPointByKeys();
  void guestRoomCheckInByKeys();
  void airQualityRoomByKeys();
  void siteEnteredByKeys();
  void historyFiltersByKeys();
  void escapeClosesSheetsAndDialogs_data();
  void escapeClosesSheetsAndDialogs();
  void enterPressesButtons_data();
  void enterPressesButtons();
  void focusReturnsToOpener_data();
  void focusReturnsToOpener();
  void sceneMessageGivesFocusBack_data();
  void sceneMessageGivesFocusBack();
  void groupSheetFocusAcrossLinkDrop_data();
  void groupSheetFocusAcrossLinkDrop();
  void pointSheetTabOrder();
  void groupSheetTabOrder_data();
  void groupSheetTabOrder();
  void focusShowsOnRegistration();
  void switchRowsByKeys_data();
  void switchRowsByKeys();
  void pointSheetFollowsPushes();

 private:
  std::unique_ptr<QTemporaryDir> m_env;
};

void TstKeyboard::initTestCase() { m_env = SimulatedSite::prepareProcess(QStringLiteral("keyboard"), keyAddress(1)); }

// Tab reaches the favourite tiles; the arrows move between them; Enter opens the point's
// operation sheet and Escape closes it again. The page is known by the view it shows.
void TstKeyboard::homePageTilesByKeys() {
  Site s;
  QVERIFY(s.logIn());
  Observable<int> tab(0);
  Observable<QString> view(QStringLiteral("favorite"));
  bj::object layouts;
  Observable<QString> layout;
  auto root = test::shownRoot({1280, 720});
  auto* home = new HomePage({.tabIndex = &tab, .homeView = &view, .layouts = &layouts, .selectedLayout = &layout});
  root->navigator()->replaceAll(home);
  settle();
  QCOMPARE(home->accessibleName(), rsys().getWord(QStringLiteral("favorite")));
  ZELMO_VERIFY_ACCESSIBLE(root);

  root->activateWindow();
  root->setFocus();
  QVERIFY(tabTo(root.get(), [](QWidget* w) { return qobject_cast<TileListView*>(w); }));
  TileListView* list = focusedList();
  QVERIFY(list->source()->count() >= 2);
  QCOMPARE(list->currentIndex().row(), 0);
  press(root.get(), Qt::Key_Right);
  QCOMPARE(list->currentIndex().row(), 1);
  press(root.get(), Qt::Key_Left);
  QCOMPARE(list->currentIndex().row(), 0);
  // The focused tile is the accessible list's focused item.
  QAccessibleInterface* a = QAccessible::queryAccessibleInterface(list);
  QVERIFY(a && a->focusChild());
  QCOMPARE(a->focusChild()->text(QAccessible::Name), list->source()->accessibleText(0));
  QVERIFY(a->focusChild()->state().focused);

  const int routes = openRoutes(root.get());
  press(root.get(), Qt::Key_Return);
  QTRY_VERIFY(root->findChild<DeviceOperationPage*>());
  QCOMPARE(openRoutes(root.get()), routes + 1);
  ZELMO_VERIFY_ACCESSIBLE(root);
  press(root.get(), Qt::Key_Escape);
  QTRY_COMPARE(openRoutes(root.get()), routes);
}

// Ctrl+Enter on a scene tile runs the scene; so does the press action of the run button
// that the tile's accessible item holds. Escape closes the message.
void TstKeyboard::sceneRunsByKeysAndScreenReader() {
  Site s;
  QVERIFY(s.logIn());
  auto root = test::shownRoot({1000, 700});
  RefreshHolder refresh;
  auto* screen = new SceneScreen(rsys().currentShared(), refresh);
  root->setScreen(screen);
  settle();
  root->activateWindow();
  QVERIFY(tabTo(root.get(), [](QWidget* w) { return qobject_cast<TileListView*>(w); }));
  const int routes = openRoutes(root.get());
  // Enter opens the tile, which has nothing to open: nothing is run.
  press(root.get(), Qt::Key_Return);
  QCOMPARE(s.count("scene"), 1);  // the list at login
  press(root.get(), Qt::Key_Return, Qt::ControlModifier);
  QTRY_COMPARE(s.count("scene"), 2);
  QTRY_VERIFY(openRoutes(root.get()) > routes);
  press(root.get(), Qt::Key_Escape);
  QTRY_COMPARE(openRoutes(root.get()), routes);

  TileListView* list = screen->list();
  QVERIFY(list);
  QAccessibleInterface* a = QAccessible::queryAccessibleInterface(list);
  QCOMPARE(a->role(), QAccessible::List);
  QCOMPARE(a->childCount(), list->source()->count());
  QAccessibleInterface* tile = a->child(0);
  QVERIFY(tile);
  QCOMPARE(tile->role(), QAccessible::ListItem);
  QCOMPARE(tile->text(QAccessible::Name), list->source()->accessibleText(0));
  QCOMPARE(tile->parent(), a);
  // The tile tells only the keys it takes: Enter opens nothing, Ctrl+Enter runs.
  QCOMPARE(tile->text(QAccessible::Description), rsys().getWord(QStringLiteral("key_ctrl_enter")) +
                                                     QStringLiteral(": ") + rsys().getWord(QStringLiteral("exec")));
  QVERIFY(!test::actionsOf(tile).contains(QAccessibleActionInterface::pressAction()));
  QVERIFY(tile->actionInterface()->keyBindingsForAction(QAccessibleActionInterface::pressAction()).isEmpty());
  QCOMPARE(tile->childCount(), 1);
  QAccessibleInterface* run = tile->child(0);
  QCOMPARE(run->role(), QAccessible::PushButton);
  QCOMPARE(run->text(QAccessible::Name), rsys().getWord(QStringLiteral("exec")));
  QCOMPARE(a->indexOfChild(tile), 0);
  QCOMPARE(tile->indexOfChild(run), 0);
  QVERIFY(tile->rect().contains(run->rect()));
  QVERIFY(run->actionInterface());
  run->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
  QTRY_COMPARE(s.count("scene"), 3);
  // Still one widget for the whole list: the tiles are painted.
  QVERIFY(list->findChildren<QAbstractButton*>().isEmpty());
}

// Ctrl+Enter on a group tile opens its operation sheet; Tab reaches the on button, Space
// switches every member on, and Escape closes the sheet.
void TstKeyboard::groupSheetByKeys() {
  Site s;
  QVERIFY(s.logIn());
  auto root = test::shownRoot({1280, 720});
  auto* groups = new GroupScreen(rsys().current(), s.conn->model().groupIdList());
  root->setScreen(groups);
  QTRY_COMPARE(groups->phase(), GroupScreen::Phase::Done);
  settle();
  const int row = int(groups->tileIds().indexOf(QStringLiteral("grp3")));
  QVERIFY(row >= 0);
  root->activateWindow();
  QVERIFY(tabTo(root.get(), [](QWidget* w) { return qobject_cast<TileListView*>(w); }));
  TileListView* list = focusedList();
  while (list->currentIndex().row() < row) {
    const int before = list->currentIndex().row();
    press(root.get(), Qt::Key_Right);
    QVERIFY(list->currentIndex().row() > before);
  }
  QCOMPARE(list->currentIndex().row(), row);
  QAccessibleInterface* tile = QAccessible::queryAccessibleInterface(list)->child(row);
  QCOMPARE(tile->childCount(), 1);
  QCOMPARE(tile->child(0)->text(QAccessible::Name), rsys().getWord(QStringLiteral("group_operation")));
  // The tile's description names Enter, which opens its members, and Ctrl+Enter, which
  // presses that button.
  QCOMPARE(tile->text(QAccessible::Description).split(QStringLiteral("; ")).first(),
           rsys().getWord(QStringLiteral("key_enter_open")));
  QVERIFY(test::actionsOf(tile).contains(QAccessibleActionInterface::pressAction()));
  QCOMPARE(tile->text(QAccessible::Description).split(QStringLiteral("; ")).last(),
           rsys().getWord(QStringLiteral("key_ctrl_enter")) + QStringLiteral(": ") +
               rsys().getWord(QStringLiteral("group_operation")));

  const int routes = openRoutes(root.get());
  press(root.get(), Qt::Key_Return, Qt::ControlModifier);
  QTRY_VERIFY(root->findChild<GroupOperationPage*>());
  settle();
  ZELMO_VERIFY_ACCESSIBLE(root);
  auto* page = root->findChild<GroupOperationPage*>();
  // The sheet is named by its title; its buttons and sliders by what they do and show.
  QAccessibleInterface* sheet = QAccessible::queryAccessibleInterface(Route::of(page));
  QCOMPARE(sheet->role(), QAccessible::Dialog);
  QVERIFY(sheet->text(QAccessible::Name).endsWith(rsys().getWord(QStringLiteral("group_operation"))));
  if (auto* cool = page->findChild<QWidget*>(QStringLiteral("mode:C")))
    QCOMPARE(QAccessible::queryAccessibleInterface(cool)->text(QAccessible::Name), rsys().getWord(QStringLiteral("C")));
  if (auto* sp = page->findChild<QWidget*>(QStringLiteral("slider:sp"))) {
    QAccessibleInterface* slider = nullptr;
    for (QWidget* w : sp->findChildren<QWidget*>())
      if (QAccessibleInterface* a = QAccessible::queryAccessibleInterface(w); a->role() == QAccessible::Slider)
        slider = a;
    QVERIFY(slider);
    QCOMPARE(slider->text(QAccessible::Name), rsys().getWord(QStringLiteral("sp")));
    QVERIFY(!slider->text(QAccessible::Value).isEmpty());
  }
  QVERIFY(tabTo(root.get(),
                [page](QWidget* w) { return w->objectName() == QLatin1String("on") && page->isAncestorOf(w); }));
  press(root.get(), Qt::Key_Space);
  for (const char* id : {"sw1", "sw3", "ls1", "ls2", "rgb1"}) QTRY_COMPARE(s.point(id, "stat"), QString(R"("on")"));
  press(root.get(), Qt::Key_Escape);
  QTRY_COMPARE(openRoutes(root.get()), routes);
}

// Tab reaches a point's item on the floor plan, which is a named button; Enter opens the
// point's operation sheet. An item without an action is not a stop of the Tab chain.
void TstKeyboard::floorPlanPointByKeys() {
  test::LayoutRig rig(keyAddress(g_next++));
  QVERIFY(rig.ready);
  auto root = test::shownRoot({1280, 720});
  Observable<QString> screen(QStringLiteral("lay1"));
  auto* page = new LayoutViewerPage(screen, rig.layouts);
  root->navigator()->replaceAll(page);
  // The items stand on the background, which is decoded on a worker.
  QTRY_VERIFY_WITH_TIMEOUT(!page->isDecoding(), ZELMO_TEST_WAIT_MS);
  settle();
  ZELMO_VERIFY_ACCESSIBLE(root);
  NewLayoutItems* meter = nullptr;
  for (NewLayoutItems* i : page->canvas()->items())
    if (i->element().kind == "points" && i->element().targetId == "m1") meter = i;
  QVERIFY(meter);
  QCOMPARE(meter->focusPolicy(), Qt::NoFocus);

  root->activateWindow();
  const auto isAc = [](QWidget* w) {
    auto* i = qobject_cast<NewLayoutItems*>(w);
    return i && i->element().kind == "points" && i->element().targetId == "ac1";
  };
  QVERIFY(tabTo(root.get(), isAc));
  auto* item = static_cast<NewLayoutItems*>(QApplication::focusWidget());
  QAccessibleInterface* a = QAccessible::queryAccessibleInterface(item);
  QCOMPARE(a->role(), QAccessible::PushButton);
  QVERIFY(!a->text(QAccessible::Name).isEmpty());
  QVERIFY(a->actionInterface() &&
          a->actionInterface()->actionNames().contains(QAccessibleActionInterface::pressAction()));
  press(root.get(), Qt::Key_Return);
  QTRY_VERIFY(root->findChild<DeviceOperationPage*>());
  QCOMPARE(root->findChild<DeviceOperationPage*>()->pointId(), QStringLiteral("ac1"));
}

// The guest rooms are one list: the arrows pass over headings and dividers; a tile holds its
// check-in button; Ctrl+Enter asks to check the room in, Escape dismisses the question, and
// Ctrl+Space with the answer given by keys checks the guest in.
void TstKeyboard::guestRoomCheckInByKeys() {
  test::SiteRig rig(ownAddress());
  QVERIFY(rig.start());
  auto* page = new GuestRoomPage;
  rig.root->setScreen(page);
  QTRY_VERIFY(page->load.value() == settings::LoadState::Done);
  settle();
  ZELMO_VERIFY_ACCESSIBLE(rig.root);
  QWidget* root = rig.root.get();
  root->activateWindow();
  QVERIFY(tabTo(root, [](QWidget* w) { return qobject_cast<guest::GuestRoomTileView*>(w); }));
  auto* view = focused<guest::GuestRoomTileView>();
  auto* model = view->tileModel();
  using Kind = guest::GuestRoomTileModel::Kind;
  const auto kindOf = [&](int row) {
    return Kind(model->index(row).data(guest::GuestRoomTileModel::KindRole).toInt());
  };
  QCOMPARE(kindOf(0), Kind::Heading);
  QCOMPARE(model->index(view->currentIndex().row()).data().toString(), QStringLiteral("101"));
  const auto rightTo = [&](const QString& unit) {
    const int target = model->rowOf(unit);
    while (view->currentIndex().row() < target) {
      const int before = view->currentIndex().row();
      press(root, Qt::Key_Right);
      QVERIFY(view->currentIndex().row() > before);
      QCOMPARE(kindOf(view->currentIndex().row()), Kind::Tile);
    }
  };
  rightTo(QStringLiteral("103"));
  QAccessibleInterface* list = QAccessible::queryAccessibleInterface(view);
  QCOMPARE(list->role(), QAccessible::List);
  QCOMPARE(list->child(0)->role(), QAccessible::Heading);
  QCOMPARE(list->child(0)->text(QAccessible::Name), QStringLiteral("1F"));
  QAccessibleInterface* tile = list->focusChild();
  QVERIFY(tile);
  QCOMPARE(tile->role(), QAccessible::ListItem);
  QVERIFY(tile->state().focused);
  const QStringList nameParts = tile->text(QAccessible::Name).split(QStringLiteral(", "));
  QCOMPARE(nameParts.value(0), QStringLiteral("103"));
  QVERIFY(nameParts.contains(rsys().getWord(QStringLiteral("unrent"))));
  QCOMPARE(tile->childCount(), 1);
  QAccessibleInterface* button = tile->child(0);
  QCOMPARE(button->role(), QAccessible::PushButton);
  QCOMPARE(button->text(QAccessible::Name), rsys().getWord(QStringLiteral("do_check_in")));
  // The tile names the key that presses its button.
  QVERIFY(tile->text(QAccessible::Description).contains(rsys().getWord(QStringLiteral("key_ctrl_enter"))));
  QVERIFY(tile->text(QAccessible::Description).contains(button->text(QAccessible::Name)));
  QCOMPARE(button->parent(), tile);
  QVERIFY(tile->rect().contains(button->rect()));
  // A room without the remote operation has no button.
  QCOMPARE(list->child(model->rowOf(QStringLiteral("204")))->childCount(), 0);

  const int routes = openRoutes(rig.root.get());
  press(root, Qt::Key_Return, Qt::ControlModifier);
  QTRY_VERIFY(test::dialogShows(root, QStringLiteral("check_in")));
  press(root, Qt::Key_Escape);
  QTRY_COMPARE(openRoutes(rig.root.get()), routes);
  QCOMPARE(json::stringOr(rig.model().section("unit_manage")["units"].as_object()["103"].as_object(), "rent_stat"),
           QStringLiteral("off"));
  QCOMPARE(QApplication::focusWidget(), view);
  press(root, Qt::Key_Space, Qt::ControlModifier);
  QTRY_VERIFY(test::dialogShows(root, QStringLiteral("check_in")));
  QVERIFY(answerByKeys(root, QStringLiteral("ok")));
  QTRY_COMPARE(json::stringOr(rig.model().section("unit_manage")["units"].as_object()["103"].as_object(), "rent_stat"),
               QStringLiteral("on"));
  // The button now checks the guest out, and the tile says the room is rented.
  QTRY_COMPARE(button->text(QAccessible::Name), rsys().getWord(QStringLiteral("do_check_out")));
  QVERIFY(tile->text(QAccessible::Name).split(QStringLiteral(", ")).contains(rsys().getWord(QStringLiteral("rented"))));
  // From the last room of a floor the arrow goes on to the first room of the next floor.
  rightTo(QStringLiteral("201"));
  QVERIFY(view->findChildren<QAbstractButton*>().isEmpty());
}

// The room tiles are items of a list; the arrows move between them; Enter opens the room
// sheet, where Tab reaches a device and Space expands its day chart; Escape closes the sheet.
void TstKeyboard::airQualityRoomByKeys() {
  test::SiteRig rig(ownAddress());
  QVERIFY(rig.start());
  test::await(rig.conn->sites().loadRoomIaqData());
  auto* page = new IaqPage;
  rig.root->setScreen(page);
  settle();
  QTRY_VERIFY(!rig.root->findChildren<IaqTile*>().isEmpty());
  settle();
  ZELMO_VERIFY_ACCESSIBLE(rig.root);
  QWidget* root = rig.root.get();
  root->activateWindow();
  QVERIFY(tabTo(root, [](QWidget* w) { return qobject_cast<IaqTile*>(w); }));
  IaqTile* first = focused<IaqTile>();
  QAccessibleInterface* a = QAccessible::queryAccessibleInterface(first);
  QCOMPARE(a->role(), QAccessible::ListItem);
  QCOMPARE(a->parent()->role(), QAccessible::List);
  QVERIFY(!a->text(QAccessible::Name).isEmpty());
  QVERIFY(a->actionInterface() &&
          a->actionInterface()->actionNames().contains(QAccessibleActionInterface::pressAction()));
  if (rig.root->findChildren<IaqTile*>().size() > 1) {
    press(root, Qt::Key_Right);
    QVERIFY(focused<IaqTile>() && focused<IaqTile>() != first);
    press(root, Qt::Key_Left);
    QCOMPARE(focused<IaqTile>(), first);
  }
  const int routes = openRoutes(rig.root.get());
  press(root, Qt::Key_Return);
  QTRY_VERIFY(openRoutes(rig.root.get()) > routes);
  settle();
  ZELMO_VERIFY_ACCESSIBLE(rig.root);
  QVERIFY(tabTo(root, [](QWidget* w) { return qobject_cast<IaqExpandInfo*>(w); }));
  auto* entry = focused<IaqExpandInfo>();
  QVERIFY(!entry->expanded());
  press(root, Qt::Key_Space);
  QVERIFY(entry->expanded());
  press(root, Qt::Key_Escape);
  QTRY_COMPARE(openRoutes(rig.root.get()), routes);
}

// A site's tile is an item of its region's list with a press action; the arrows move to the
// next site; Enter enters the site.
void TstKeyboard::siteEnteredByKeys() {
  test::MsmRig::nextAddress = std::max(test::MsmRig::nextAddress, g_nextOwn);
  test::MsmRig rig(kOwnNet);
  g_nextOwn = test::MsmRig::nextAddress;
  QVERIFY(rig.start(SimulatedSite::kAdmin, SimulatedSite::kAdminPassword));
  Observable<QString> field{QStringLiteral("name")};
  Observable<QString> text;
  auto* page = new MSMPage(&field, &text);
  rig.root->setScreen(page);
  QTRY_VERIFY(page->screen() && page->screen()->loadState().value() == settings::LoadState::Done);
  settle();
  QWidget* root = rig.root.get();
  root->activateWindow();
  QVERIFY(tabTo(root, [](QWidget* w) { return qobject_cast<MSMTile*>(w); }));
  auto* tile = focused<MSMTile>();
  QAccessibleInterface* a = QAccessible::queryAccessibleInterface(tile);
  QCOMPARE(a->role(), QAccessible::ListItem);
  QCOMPARE(a->parent()->role(), QAccessible::List);
  QVERIFY(!a->parent()->text(QAccessible::Name).isEmpty());
  QCOMPARE(a->text(QAccessible::Name), tile->texts().name);
  QVERIFY(a->actionInterface()->actionNames().contains(QAccessibleActionInterface::pressAction()));
  const QList<MSMTile*> peers = tile->parentWidget()->findChildren<MSMTile*>(QString(), Qt::FindDirectChildrenOnly);
  if (peers.size() > 1) {
    press(root, Qt::Key_Right);
    QVERIFY(focused<MSMTile>() && focused<MSMTile>() != tile);
    press(root, Qt::Key_Left);
    QCOMPARE(focused<MSMTile>(), tile);
  }
  QVERIFY(tile->enterable());
  press(root, Qt::Key_Return);
  QTRY_COMPARE(rig.conn->siteId(), std::optional<QString>(tile->siteId()));
}

// The event history's filter sheet: the filter button opens it, a filter's head opens its
// list by Space, Space ticks the current row, and a screen reader sees the rows as check
// boxes whose toggle action unticks them again.
void TstKeyboard::historyFiltersByKeys() {
  Site s(historyAddress());
  QVERIFY(s.logIn());
  auto root = test::shownRoot({1280, 720});
  auto* page = new HistoryPage;
  root->navigator()->pushRoute(page);
  QTRY_VERIFY(page->load.value() == int(HistoryPage::Load::Done));
  settle();
  QVERIFY(!page->typeGroup.options.empty());
  root->activateWindow();
  QVERIFY(tabTo(root.get(), [](QWidget* w) { return w->objectName() == QLatin1String("filterButton"); }));
  const int routes = openRoutes(root.get());
  press(root.get(), Qt::Key_Space);
  QTRY_COMPARE(openRoutes(root.get()), routes + 1);
  settle();

  auto* tile = root->findChild<ExpandFilterTile*>(QStringLiteral("filterTile:type"));
  QVERIFY(tile && !tile->isExpanded());
  QVERIFY(tabTo(root.get(), [tile](QWidget* w) {
    return w->objectName() == QLatin1String("filterHead") && tile->isAncestorOf(w);
  }));
  QAccessibleInterface* head = QAccessible::queryAccessibleInterface(QApplication::focusWidget());
  QCOMPARE(head->role(), QAccessible::PushButton);
  QCOMPARE(head->text(QAccessible::Name), rsys().getWord(QStringLiteral("type")));
  // A collapsed head says so, and the rows of its list are not showing.
  QVERIFY(head->state().expandable && head->state().collapsed && !head->state().expanded);
  QAccessibleInterface* rows = QAccessible::queryAccessibleInterface(tile->list()->view());
  QVERIFY(rows->childCount() > 0);
  QVERIFY(rows->child(0)->state().invisible);
  press(root.get(), Qt::Key_Space);
  QVERIFY(tile->isExpanded());
  QVERIFY(head->state().expanded && !head->state().collapsed);
  QVERIFY(!rows->child(0)->state().invisible);

  KitListView* view = tile->list()->view();
  QVERIFY(tabTo(root.get(), [view](QWidget* w) { return w == view; }));
  view->setCurrentIndex(view->model()->index(0, 0));
  QAccessibleInterface* list = QAccessible::queryAccessibleInterface(view);
  QAccessibleInterface* row = list->focusChild();
  QVERIFY(row);
  QCOMPARE(row->role(), QAccessible::CheckBox);
  QCOMPARE(row->text(QAccessible::Name), view->model()->index(0, 0).data().toString());
  QVERIFY(!row->state().checked);
  const QString key = json::toQ(page->typeGroup.options.begin()->key());
  press(root.get(), Qt::Key_Space);
  QCOMPARE(page->filters.type, QStringList{key});
  QVERIFY(row->state().checked);
  ZELMO_VERIFY_ACCESSIBLE(root);

  row->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
  settle();
  QVERIFY(page->filters.type.isEmpty());
  QVERIFY(!row->state().checked);
  press(root.get(), Qt::Key_Escape);
  QTRY_COMPARE(openRoutes(root.get()), routes);
}

void TstKeyboard::escapeClosesSheetsAndDialogs_data() {
  QTest::addColumn<QString>("kind");
  QTest::addColumn<QString>("focus");
  for (const char* kind : {"sheet", "dialog"})
    for (const char* focus : {"panel", "input", "list"})
      QTest::addRow("%s, focus on %s", kind, focus) << QString::fromLatin1(kind) << QString::fromLatin1(focus);
}

// Escape closes a bottom sheet or a dialog with no answer whatever inside it has the focus:
// the panel, a text input or a list.
void TstKeyboard::escapeClosesSheetsAndDialogs() {
  QFETCH(QString, kind);
  QFETCH(QString, focus);
  auto root = test::shownRoot({1000, 700});
  root->setScreen(new QWidget);
  settle();
  root->activateWindow();
  const auto fill = [&](QWidget* panel) {
    auto* col = new QVBoxLayout(panel);
    auto* input = new ZelmoTextInput;
    input->setObjectName(QStringLiteral("input"));
    col->addWidget(input);
    auto* list = new QListView;
    list->setObjectName(QStringLiteral("list"));
    col->addWidget(list);
    auto* model = new QStringListModel(QStringList{QStringLiteral("a"), QStringLiteral("b")}, list);
    list->setModel(model);
    list->setCurrentIndex(model->index(0, 0));
  };
  auto* panel = new QWidget;
  panel->setMinimumSize(300, 200);
  fill(panel);
  Route* route = kind == QLatin1String("sheet")
                     ? root->navigator()->openModal(panel, {.placement = Route::Placement::Bottom, .draggable = true})
                     : root->navigator()->openModal(panel, {});
  settle();
  QPointer<Route> open(route);
  QWidget* target = route;
  if (focus == QLatin1String("input"))
    target = panel->findChild<ZelmoTextInput*>()->editor();
  else if (focus == QLatin1String("list"))
    target = panel->findChild<QListView*>();
  target->setFocus(Qt::OtherFocusReason);
  settle();
  QCOMPARE(QApplication::focusWidget(), target);
  press(root.get(), Qt::Key_Escape);
  QTRY_VERIFY(!open || !open->isOpen());
}

void TstKeyboard::enterPressesButtons_data() {
  QTest::addColumn<QString>("kind");
  QTest::addColumn<int>("tabs");
  QTest::addColumn<bool>("focusOnPanel");
  QTest::addColumn<int>("answer");  // 1 true, 0 false, -1 none
  QTest::newRow("message: Enter on OK") << "message" << 0 << false << 1;
  QTest::newRow("question: OK has the focus") << "confirm" << 0 << false << 1;
  QTest::newRow("question: Tab to Cancel") << "confirm" << 1 << false << 0;
  QTest::newRow("question: the panel has the focus") << "confirm" << 0 << true << 1;
  QTest::newRow("delete: Cancel is the default") << "delete" << 0 << true << 0;
  QTest::newRow("delete: Tab to Delete") << "delete" << 1 << false << 1;
  QTest::newRow("question that deletes: Cancel has the focus") << "confirm_del" << 0 << false << 0;
  QTest::newRow("question that deletes: the panel has the focus") << "confirm_del" << 0 << true << 0;
  QTest::newRow("question that deletes: Tab to OK") << "confirm_del" << 1 << false << 1;
  QTest::newRow("a button on a page") << "page" << 0 << false << 1;
}

// Enter presses the focused button, as Space does; where the focus is on no button, a
// dialog's default button answers it. A question that deletes, whichever function asks it,
// has Cancel as its default.
void TstKeyboard::enterPressesButtons() {
  QFETCH(QString, kind);
  QFETCH(int, tabs);
  QFETCH(bool, focusOnPanel);
  QFETCH(int, answer);
  auto root = test::shownRoot({1000, 700});
  auto* screen = new QWidget;
  auto* col = new QVBoxLayout(screen);
  int pressed = 0;
  auto* button = new ZelmoButton(QStringLiteral("next"), {.callback = [&pressed] { ++pressed; }});
  col->addWidget(button);
  col->addWidget(new ZelmoButton(QStringLiteral("login"), {.callback = [] {}}));
  root->setScreen(screen);
  settle();
  root->activateWindow();
  if (kind == QLatin1String("page")) {
    QVERIFY(tabTo(root.get(), [button](QWidget* w) { return w == button; }));
    press(root.get(), Qt::Key_Return);
    QCOMPARE(pressed, 1);
    press(root.get(), Qt::Key_Enter, Qt::KeypadModifier);
    QCOMPARE(pressed, 2);
    return;
  }
  std::optional<std::optional<bool>> result;
  launch([](QWidget* ctx, QString kind, std::optional<std::optional<bool>>* out) -> QCoro::Task<void> {
    if (kind == QLatin1String("message"))
      *out = co_await ZelmoDialog::message(ctx, QStringLiteral("succeed"));
    else if (kind == QLatin1String("confirm"))
      *out = co_await ZelmoDialog::confirm(ctx, QStringLiteral("conf_save"));
    else if (kind == QLatin1String("confirm_del"))
      *out = co_await ZelmoDialog::confirm(ctx, QStringLiteral("conf_del"));
    else
      *out = co_await ZelmoDialog::confirmDelete(ctx);
  }(screen, kind, &result));
  QTRY_VERIFY(root->navigator()->top() && root->navigator()->top()->kind() == Route::Kind::Modal);
  Route* dialog = root->navigator()->top();
  settle();
  if (focusOnPanel) dialog->setFocus(Qt::OtherFocusReason);
  for (int i = 0; i < tabs; ++i) press(root.get(), Qt::Key_Tab);
  press(root.get(), Qt::Key_Return);
  QTRY_VERIFY(result.has_value());
  QCOMPARE(result->has_value() ? int(**result) : -1, answer);
  QCOMPARE(pressed, 0);
}

void TstKeyboard::focusReturnsToOpener_data() {
  QTest::addColumn<QString>("kind");
  QTest::addColumn<QString>("closeBy");
  QTest::addColumn<bool>("rebuilt");
  for (bool rebuilt : {false, true}) {
    const char* suffix = rebuilt ? ", opener built again" : "";
    QTest::addRow("dialog, Escape%s", suffix) << "dialog"
                                              << "escape" << rebuilt;
    QTest::addRow("dialog, Enter%s", suffix) << "dialog"
                                             << "enter" << rebuilt;
    QTest::addRow("sheet, Escape%s", suffix) << "sheet"
                                             << "escape" << rebuilt;
    QTest::addRow("page, closed%s", suffix) << "page"
                                            << "route" << rebuilt;
  }
  QTest::newRow("dialog over a waiting screen, Enter") << "waiting"
                                                       << "enter" << false;
}

// When a dialog, a sheet or a page opened from a button closes (Escape, Enter on its button,
// or closed by its page), the focus is back on that button, and the next Tab goes on from
// there. When the button was built again meanwhile, its successor of the same name and place
// takes the focus. A dialog opened over a waiting screen gives it back to the button that
// opened the waiting screen.
void TstKeyboard::focusReturnsToOpener() {
  QFETCH(QString, kind);
  QFETCH(QString, closeBy);
  QFETCH(bool, rebuilt);
  auto root = test::shownRoot({1000, 700});
  auto* screen = new QWidget;
  auto* col = new QVBoxLayout(screen);
  col->addWidget(new ZelmoButton(QStringLiteral("back"), {.callback = [] {}}));
  QPointer<Route> waiting;
  const auto open = [&](QWidget* opener) {
    if (kind == QLatin1String("dialog")) {
      launch([](QWidget* ctx) -> QCoro::Task<void> {
        co_await ZelmoDialog::message(ctx, QStringLiteral("succeed"));
      }(opener));
    } else if (kind == QLatin1String("waiting")) {
      waiting = root->navigator()->openModal(new QWidget, {.dismissible = false});
      launch([](QWidget* ctx) -> QCoro::Task<void> {
        co_await ZelmoDialog::message(ctx, QStringLiteral("succeed"));
      }(opener));
      waiting->close();
    } else if (kind == QLatin1String("sheet")) {
      auto* content = new QWidget;
      auto* rows = new QVBoxLayout(content);
      rows->addWidget(new ZelmoButton(QStringLiteral("ok"), {.callback = [] {}}));
      launch([](QWidget* ctx, QWidget* content) -> QCoro::Task<void> {
        co_await ZelmoBottomSheet::show(ctx, {.content = content, .middleTitle = new QLabel(QStringLiteral("Sheet"))});
      }(opener, content));
    } else {
      auto* page = new QWidget;
      auto* rows = new QVBoxLayout(page);
      rows->addWidget(new ZelmoButton(QStringLiteral("ok"), {.callback = [] {}}));
      root->navigator()->pushRoute(page);
    }
  };
  QPointer<ZelmoButton> opener;
  const auto makeOpener = [&] {
    auto self = std::make_shared<QPointer<ZelmoButton>>();
    auto* b = new ZelmoButton(QStringLiteral("next"), {.callback = [&open, self] { open(*self); }});
    *self = b;
    b->setObjectName(QStringLiteral("opener"));
    return b;
  };
  opener = makeOpener();
  col->addWidget(opener);
  auto* after = new ZelmoButton(QStringLiteral("login"), {.callback = [] {}});
  col->addWidget(after);
  root->setScreen(screen);
  settle();
  root->activateWindow();
  QVERIFY(tabTo(root.get(), [&](QWidget* w) { return w == opener; }));
  const int routes = openRoutes(root.get());
  press(root.get(), Qt::Key_Space);
  QTRY_COMPARE(openRoutes(root.get()), routes + 1);
  settle();
  QVERIFY(QApplication::focusWidget() != opener);
  if (rebuilt) {
    // Built again under the open entry, as a region does when its state changes.
    delete opener;
    opener = makeOpener();
    col->insertWidget(1, opener);
    QWidget::setTabOrder(opener, after);  // in its place, as a region builds its children in order
    settle();
  }
  if (closeBy == QLatin1String("route"))
    root->navigator()->top()->close();
  else
    press(root.get(), closeBy == QLatin1String("enter") ? Qt::Key_Return : Qt::Key_Escape);
  QTRY_COMPARE(openRoutes(root.get()), routes);
  settle();
  QCOMPARE(QApplication::focusWidget(), opener.data());
  press(root.get(), Qt::Key_Tab);
  QCOMPARE(QApplication::focusWidget(), after);
}

void TstKeyboard::sceneMessageGivesFocusBack_data() {
  QTest::addColumn<int>("key");
  QTest::newRow("Enter") << int(Qt::Key_Return);
  QTest::newRow("Escape") << int(Qt::Key_Escape);
}

// "The scene was run." closes by Enter or Escape: the scene list, which was built again
// while the message showed, has the focus on the scene that was run.
void TstKeyboard::sceneMessageGivesFocusBack() {
  QFETCH(int, key);
  Site s;
  QVERIFY(s.logIn());
  auto root = test::shownRoot({1000, 700});
  RefreshHolder refresh;
  auto* screen = new SceneScreen(rsys().currentShared(), refresh);
  root->setScreen(screen);
  settle();
  root->activateWindow();
  QVERIFY(tabTo(root.get(), [](QWidget* w) { return qobject_cast<TileListView*>(w); }));
  QPointer<TileListView> list = focusedList();
  QVERIFY(list && list->source()->count() > 1);
  press(root.get(), Qt::Key_Right);
  const int row = list->currentIndex().row();
  QVERIFY(row > 0);
  const int runs = s.count("scene");
  press(root.get(), Qt::Key_Return, Qt::ControlModifier);
  QTRY_COMPARE(s.count("scene"), runs + 1);
  QTRY_VERIFY(test::dialogShows(root.get(), "scene_success"));
  settle();
  QTRY_VERIFY(!list);  // the list was built again under the message
  press(root.get(), key);
  QTRY_VERIFY(!test::dialogShows(root.get(), "scene_success"));
  settle();
  TileListView* now = focusedList();
  QVERIFY(now);
  QCOMPARE(now, screen->list());
  QCOMPARE(now->currentIndex().row(), row);
  // The keys go on from there: the next scene, then Ctrl+Enter runs it.
  press(root.get(), Qt::Key_Right);
  QCOMPARE(now->currentIndex().row(), row + 1);
}

// The link drops and comes back while a group's sheet is open: the groups tab is built again
// under the sheet. Closing the sheet (Escape, or its close button by keys) puts the focus on
// the new group list, on the group that was open.
void TstKeyboard::groupSheetFocusAcrossLinkDrop_data() {
  QTest::addColumn<bool>("byCloseButton");
  QTest::newRow("Escape") << false;
  QTest::newRow("close button") << true;
}

void TstKeyboard::groupSheetFocusAcrossLinkDrop() {
  QFETCH(bool, byCloseButton);
  Site s;
  QVERIFY(s.logIn());
  auto root = test::shownRoot({1280, 720});
  auto* page = new GroupPage(s.conn->model().groupIdList());
  root->setScreen(page);
  GroupScreen* groups = nullptr;
  QTRY_VERIFY((groups = page->findChild<GroupScreen*>()) && groups->phase() == GroupScreen::Phase::Done);
  settle();
  const int row = int(groups->tileIds().indexOf(QStringLiteral("grp2")));
  QVERIFY(row > 0);
  root->activateWindow();
  QVERIFY(tabTo(root.get(), [](QWidget* w) { return qobject_cast<TileListView*>(w); }));
  QPointer<TileListView> list = focusedList();
  while (list->currentIndex().row() < row) press(root.get(), Qt::Key_Right);
  QCOMPARE(list->currentIndex().row(), row);
  const int routes = openRoutes(root.get());
  press(root.get(), Qt::Key_Return, Qt::ControlModifier);
  QTRY_VERIFY(root->findChild<GroupOperationPage*>());
  settle();
  QPointer<Route> sheet = root->navigator()->top();
  QVERIFY(sheet && sheet->kind() == Route::Kind::Modal);

  // The drop and the new login can both come within one wait on a loaded machine: every state
  // the status passes through is kept.
  QStringList statuses;
  const auto followed = QObject::connect(&s.conn->loginStatus(), &ObservableBase::changed, s.conn.get(),
                                         [&] { statuses << s.conn->loginStatus().value(); });
  s.site.sim().server().endAll(false);
  QTRY_VERIFY(!statuses.isEmpty() && statuses.first() != QLatin1String("login"));
  QTRY_VERIFY_WITH_TIMEOUT(s.conn->loginStatus().value() == QLatin1String("login"), test::kWaitMs);
  QObject::disconnect(followed);
  // The tab was built again: the list that opened the sheet is gone, a new one shows.
  QTRY_VERIFY(!list);
  QTRY_VERIFY((groups = page->findChild<GroupScreen*>()) && groups->phase() == GroupScreen::Phase::Done);
  settle();
  QVERIFY(sheet && sheet->isOpen());
  QVERIFY(sheet->isAncestorOf(QApplication::focusWidget()) || QApplication::focusWidget() == sheet);

  if (byCloseButton)
    QVERIFY(answerByKeys(root.get(), QStringLiteral("sheetClose")));
  else
    press(root.get(), Qt::Key_Escape);
  QTRY_COMPARE(openRoutes(root.get()), routes);
  settle();
  TileListView* now = focusedList();
  QVERIFY(now);
  QVERIFY(groups->isAncestorOf(now));
  QCOMPARE(now->currentIndex().row(), row);
  // Ctrl+Enter opens the same group's sheet again.
  press(root.get(), Qt::Key_Return, Qt::ControlModifier);
  QTRY_COMPARE(openRoutes(root.get()), routes + 1);
  press(root.get(), Qt::Key_Escape);
  QTRY_COMPARE(openRoutes(root.get()), routes);
}

// The point sheet's Tab order follows what it shows: the operation's controls (on/off,
// mode, fan speed, flap) top to bottom, then the advanced settings.
void TstKeyboard::pointSheetTabOrder() {
  Site s;
  QVERIFY(s.logIn(SimulatedSite::kAdmin, SimulatedSite::kAdminPassword));
  auto root = test::shownRoot({1280, 720});
  auto* screen = new QWidget;
  root->setScreen(screen);
  settle();
  root->activateWindow();
  openPointSheet(screen, QStringLiteral("ac1"));
  QTRY_VERIFY(root->findChild<DeviceOperationPage*>() && root->findChild<DeviceAdvancedSettingsPage*>());
  settle();
  auto* op = root->findChild<DeviceOperationPage*>();
  auto* advanced = root->findChild<DeviceAdvancedSettingsPage*>();
  QTRY_VERIFY(op->isVisible() && advanced->isVisible());
  ZELMO_VERIFY_ACCESSIBLE(root);
  // The sheet is named by the point; the mode button tells the mode it shows.
  QCOMPARE(QAccessible::queryAccessibleInterface(Route::of(op))->text(QAccessible::Name),
           json::stringOr(*s.conn->model().pointData(QStringLiteral("ac1")), "name"));
  QAccessibleInterface* mode =
      QAccessible::queryAccessibleInterface(op->findChild<QWidget*>(QStringLiteral("ctl:mode")));
  QCOMPARE(mode->text(QAccessible::Name), rsys().getWord(QStringLiteral("mode")) + QStringLiteral(": ") +
                                              rsys().getWord(s.point("ac1", "mode").remove(QLatin1Char('"'))));
  QCOMPARE(mode->text(QAccessible::Value), rsys().getWord(s.point("ac1", "mode").remove(QLatin1Char('"'))));
  // One round of Tab through the sheet.
  QList<QWidget*> order;
  for (int i = 0; i < 200; ++i) {
    QWidget* f = QApplication::focusWidget();
    if (f && order.contains(f)) break;
    if (f) order << f;
    press(root.get(), Qt::Key_Tab);
  }
  // The round as read from the top of the sheet: its close button.
  int top = -1;
  for (int i = 0; i < order.size(); ++i)
    if (order[i]->objectName() == QLatin1String("sheetClose")) top = i;
  QVERIFY(top >= 0);
  order = order.mid(top) + order.mid(0, top);
  const auto indexOf = [&](const char* name) {
    for (int i = 0; i < order.size(); ++i)
      if (order[i]->objectName() == QLatin1String(name) && op->isAncestorOf(order[i])) return i;
    return -1;
  };
  int firstAdvanced = -1;
  for (int i = 0; i < order.size() && firstAdvanced < 0; ++i)
    if (advanced->isAncestorOf(order[i])) firstAdvanced = i;
  QVERIFY(firstAdvanced >= 0);
  int lastOp = -1;
  for (int i = 0; i < order.size(); ++i)
    if (op->isAncestorOf(order[i])) lastOp = i;
  for (const char* main : {"ctl:stat", "ctl:mode", "ctl:fanstep", "ctl:flap"}) {
    const int at = indexOf(main);
    QVERIFY2(at >= 0, main);
    QVERIFY2(at < firstAdvanced, main);
  }
  // The controls of the operation page come top to bottom, then the advanced settings.
  QVERIFY(lastOp < firstAdvanced);
  QList<QWidget*> opOrder;
  for (QWidget* w : order)
    if (op->isAncestorOf(w)) opOrder << w;
  for (int i = 1; i < opOrder.size(); ++i) {
    const QRect a(opOrder[i - 1]->mapTo(op, QPoint(0, 0)), opOrder[i - 1]->size());
    const QRect b(opOrder[i]->mapTo(op, QPoint(0, 0)), opOrder[i]->size());
    QVERIFY2(b.top() >= a.top() || b.bottom() > a.top() + a.height() / 2,
             qPrintable(opOrder[i - 1]->objectName() + QStringLiteral(" before ") + opOrder[i]->objectName()));
  }
}

void TstKeyboard::groupSheetTabOrder_data() {
  QTest::addColumn<QSize>("size");
  QTest::newRow("columns") << QSize(1280, 720);
  QTest::newRow("tabs") << QSize(900, 720);
}

// The group sheet's Tab order follows the screen: within each section, top to bottom and
// left to right in a row (the set-point slider before the mode buttons, a row's buttons
// before its slider), whatever order the controls were made in.
void TstKeyboard::groupSheetTabOrder() {
  QFETCH(QSize, size);
  Site s;
  QVERIFY(s.logIn(SimulatedSite::kAdmin, SimulatedSite::kAdminPassword));
  QVERIFY(test::await(s.conn->equipment().updateGroup()));
  auto root = test::shownRoot(size);
  root->setScreen(new QWidget);
  settle();
  root->activateWindow();
  int checkedSections = 0;
  for (const QString& id : s.conn->model().groupIdList()) {
    if (!openGroupOperationSheet(root.get(), id)) continue;
    QTRY_VERIFY(root->findChild<GroupOperationPage*>());
    auto* page = root->findChild<GroupOperationPage*>();
    QTRY_VERIFY(page->isVisible());
    settle();
    const QStringList sections = page->sectionList();
    for (int tab = 0; tab < (size.width() >= GroupOperationPage::kColumnsWidth ? 1 : int(sections.size())); ++tab) {
      page->tab.set(tab);
      settle();
      QList<QWidget*> order;
      for (int i = 0; i < 300; ++i) {
        QWidget* f = QApplication::focusWidget();
        if (f && order.contains(f)) break;
        if (f) order << f;
        press(root.get(), Qt::Key_Tab);
      }
      // Per section column, the stops in the order Tab reached them, from the first of the
      // column (the round may start anywhere).
      QHash<QWidget*, QList<QWidget*>> byColumn;
      for (QWidget* w : order) {
        QWidget* column = w;
        while (column && !column->objectName().startsWith(QLatin1String("section:"))) column = column->parentWidget();
        if (column && page->isAncestorOf(column)) byColumn[column] << w;
      }
      QVERIFY(!byColumn.isEmpty());
      for (auto it = byColumn.cbegin(); it != byColumn.cend(); ++it) {
        QList<QWidget*> stops = it.value();
        const auto at = [&](QWidget* w) { return w->mapTo(it.key(), QPoint(w->width() / 2, w->height() / 2)); };
        // Rotate to the stop highest on screen.
        int first = 0;
        for (int i = 1; i < stops.size(); ++i)
          if (at(stops[i]).y() < at(stops[first]).y()) first = i;
        stops = stops.mid(first) + stops.mid(0, first);
        for (int i = 1; i < stops.size(); ++i) {
          const QPoint a = at(stops[i - 1]);
          const QPoint b = at(stops[i]);
          const bool sameRow = std::abs(a.y() - b.y()) < 16;
          QVERIFY2(sameRow ? b.x() > a.x() : b.y() > a.y(),
                   qPrintable(QStringLiteral("%1: %2 before %3")
                                  .arg(it.key()->objectName(), stops[i - 1]->objectName(), stops[i]->objectName())));
        }
        ++checkedSections;
      }
    }
    root->navigator()->top()->close();
    settle();
  }
  QVERIFY(checkedSections > 0);
}

// On the registration page, Tab from one way of registering to the next shows where the
// focus went: the window looks different.
void TstKeyboard::focusShowsOnRegistration() {
  auto root = test::shownRoot({1000, 700});
  root->setScreen(new RegisterControllerPage(false));
  settle();
  root->activateWindow();
  const auto named = [](const char* key) {
    return [key](QWidget* w) { return w->objectName() == QLatin1String(key) && w->isVisible(); };
  };
  QVERIFY(tabTo(root.get(), named("scan_qr")));
  const QImage before = root->grab().toImage();
  QVERIFY(tabTo(root.get(), named("ctrl_search")));
  QVERIFY(root->grab().toImage() != before);
}

void TstKeyboard::switchRowsByKeys_data() {
  QTest::addColumn<QString>("list");
  QTest::addColumn<QString>("tile");    // the row
  QTest::addColumn<QString>("name");    // its Tab stop that opens it (empty: the row itself)
  QTest::addColumn<QString>("toggle");  // its switch
  QTest::addColumn<QByteArray>("editor");
  QTest::addColumn<QString>("flag");  // where the site keeps what the switch shows
  QTest::addColumn<bool>("reread");   // the list is read again after a switch
  QTest::newRow("schedule programs") << "schedule"
                                     << "program_prog1" << QString() << "enable_prog1"
                                     << QByteArray("zelmo::ModifySchedulePage") << "schedule/program/prog1/exec"
                                     << true;
  QTest::newRow("interlock programs") << "interlock"
                                      << "program_il1"
                                      << "programName"
                                      << "enableSwitch" << QByteArray("zelmo::ModifyInterlockPage")
                                      << "interlock/program/il1/exec" << false;
  QTest::newRow("emergency stops") << "em_stop"
                                   << "program_es1"
                                   << "programName"
                                   << "enableSwitch" << QByteArray("zelmo::ModifyEmergencyStopPage")
                                   << "em_stop/es1/exec" << false;
  QTest::newRow("automatic changeovers") << "changeover"
                                         << "program_co1"
                                         << "programName"
                                         << "enableSwitch" << QByteArray("zelmo::ModifyChangeoverPage")
                                         << "changeover/co1/enable" << false;
}

// Every list whose rows hold a switch, by keys: the row's name is a Tab stop of its own and
// Enter on it opens the editor; Enter on the switch does nothing and sends nothing; Space
// toggles it, and the focus stays on it while the list is read again.
void TstKeyboard::switchRowsByKeys() {
  QFETCH(QString, list);
  QFETCH(QString, tile);
  QFETCH(QString, name);
  QFETCH(QString, toggle);
  QFETCH(QByteArray, editor);
  QFETCH(QString, flag);
  QFETCH(bool, reread);
  Site s(switchAddress());
  QVERIFY(s.logIn());
  const auto stored = [&]() -> std::optional<bool> {
    const bj::value* v = nullptr;
    for (const QString& part : flag.split(QLatin1Char('/'))) {
      const bj::object* o = v ? v->if_object() : &s.site.sim().model().site();
      v = o ? o->if_contains(json::toStd(part)) : nullptr;
    }
    return v && v->is_bool() ? std::optional(v->as_bool()) : std::nullopt;
  };
  const std::optional<bool> initial = stored();
  QVERIFY(initial);
  auto root = test::shownRoot({1280, 720});
  QWidget* page = nullptr;
  if (list == QLatin1String("schedule"))
    page = new ScheduleSettingsPage;
  else if (list == QLatin1String("interlock"))
    page = new InterlockPage;
  else if (list == QLatin1String("em_stop"))
    page = new EmergencyStopPage;
  else
    page = new AutomaticChangeoverPage;
  root->setScreen(page);
  const auto shown = [&](const QString& objectName, QWidget* in) -> QWidget* {
    for (QWidget* w : in->findChildren<QWidget*>(objectName))
      if (w->isVisible()) return w;
    return nullptr;
  };
  QTRY_VERIFY_WITH_TIMEOUT(shown(toggle, page), 10000);
  settle();
  ZELMO_VERIFY_ACCESSIBLE(root);
  root->activateWindow();
  const auto isNameStop = [&](QWidget* w) {
    QWidget* row = shown(tile, page);
    return row && (name.isEmpty() ? w == row : (w->objectName() == name && row->isAncestorOf(w)));
  };
  QVERIFY(tabTo(root.get(), isNameStop));
  QAccessibleInterface* a = QAccessible::queryAccessibleInterface(QApplication::focusWidget());
  QCOMPARE(a->role(), QAccessible::PushButton);
  QVERIFY(!a->text(QAccessible::Name).isEmpty());
  QVERIFY(test::actionsOf(a).contains(QAccessibleActionInterface::pressAction()));
  // The name's stop comes before the switch of its row.
  press(root.get(), Qt::Key_Tab);
  QCOMPARE(QApplication::focusWidget()->objectName(), toggle);
  press(root.get(), Qt::Key_Tab, Qt::ShiftModifier);
  QVERIFY(isNameStop(QApplication::focusWidget()));
  // Enter opens the editor.
  press(root.get(), Qt::Key_Return);
  const auto editorShown = [&] {
    const auto& pages = rsys().pageController.pages();
    return !pages.empty() && pages.back() && pages.back()->inherits(editor.constData()) && pages.back()->isVisible();
  };
  QTRY_VERIFY_WITH_TIMEOUT(editorShown(), 10000);
  rsys().clearPages();
  QTRY_VERIFY(shown(toggle, page));
  settle();
  // Enter on the switch neither toggles it nor opens anything.
  QVERIFY(tabTo(root.get(), [&](QWidget* w) { return w->objectName() == toggle && w->isVisible(); }));
  auto* sw = qobject_cast<QAbstractButton*>(QApplication::focusWidget());
  QVERIFY(sw);
  QCOMPARE(sw->isChecked(), *initial);
  QCOMPARE(QAccessible::queryAccessibleInterface(sw)->role(), QAccessible::CheckBox);
  press(root.get(), Qt::Key_Return);
  press(root.get(), Qt::Key_Enter, Qt::KeypadModifier);
  QCOMPARE(sw->isChecked(), *initial);
  QVERIFY(!editorShown());
  // Space toggles it; the site takes it (a send by Enter before it would have turned it back).
  const QPointer<QAbstractButton> toggled = sw;
  press(root.get(), Qt::Key_Space);
  QTRY_COMPARE_WITH_TIMEOUT(stored(), std::optional(!*initial), 10000);
  // A list read again after the switch shows a new row.
  if (reread) QTRY_VERIFY_WITH_TIMEOUT(!toggled, 10000);
  // The focus stays on the row's switch, through the list read again, showing the new state.
  const auto focusOnToggled = [&] {
    auto* f = qobject_cast<QAbstractButton*>(QApplication::focusWidget());
    QWidget* row = shown(tile, page);
    return f && f->isVisible() && f->objectName() == toggle && row && row->isAncestorOf(f) &&
           f->isChecked() == !*initial;
  };
  QTRY_VERIFY_WITH_TIMEOUT(focusOnToggled(), 10000);
  settle();
  QVERIFY(focusOnToggled());
}

// While the point sheet is open, a pushed on/off state and mode show on their buttons and
// in what a screen reader reads of them; the user's own choice stands while its send waits.
void TstKeyboard::pointSheetFollowsPushes() {
  Site s(switchAddress());
  QVERIFY(s.logIn());
  auto root = test::shownRoot({1280, 720});
  auto* screen = new QWidget;
  root->setScreen(screen);
  settle();
  root->activateWindow();
  openPointSheet(screen, QStringLiteral("ac1"));
  QTRY_VERIFY(root->findChild<DeviceOperationPage*>() && root->findChild<DeviceOperationPage*>()->isVisible());
  settle();
  auto* op = root->findChild<DeviceOperationPage*>();
  const auto control = [op](const char* name) {
    return qobject_cast<QAbstractButton*>(op->findChild<QWidget*>(QString::fromLatin1(name)));
  };
  QVERIFY(control("ctl:stat") && control("ctl:mode"));
  const auto statReads = [&](bool on) {
    QAbstractButton* b = control("ctl:stat");
    QAccessibleInterface* a = QAccessible::queryAccessibleInterface(b);
    return b->isChecked() == on && a->state().checked == on &&
           a->text(QAccessible::Name) == rsys().getWord(on ? QStringLiteral("on") : QStringLiteral("off"));
  };
  const auto modeReads = [&](const QString& mode) {
    QAccessibleInterface* a = QAccessible::queryAccessibleInterface(control("ctl:mode"));
    return a->text(QAccessible::Name) ==
               rsys().getWord(QStringLiteral("mode")) + QStringLiteral(": ") + rsys().getWord(mode) &&
           a->text(QAccessible::Value) == rsys().getWord(mode);
  };
  const auto push = [&](bj::object attrs) { s.site.sim().push(bj::array{"cos", bj::object{{"ac1", attrs}}}); };
  const auto live = [&](const char* key) {
    auto status = s.conn->model().getPointStatusProvider(QStringLiteral("ac1"));
    return status ? json::stringOr(*status->state(), key) : QString();
  };
  const bool on = s.point("ac1", "stat") == QLatin1String(R"("on")");
  const QString mode = s.point("ac1", "mode").remove(QLatin1Char('"'));
  QVERIFY(statReads(on));
  QVERIFY(modeReads(mode));
  const QString other = mode == QLatin1String("H") ? QStringLiteral("C") : QStringLiteral("H");
  // Pushed while nothing is sent: both buttons show and read the unit as it is.
  push({{"stat", on ? "off" : "on"}, {"mode", json::fromQ(other)}});
  QTRY_VERIFY(statReads(!on));
  QTRY_VERIFY(modeReads(other));
  // The user switches by keys; the controller does not answer: the send waits.
  s.site.sim().model().failOnce(QStringLiteral("op"), sim::SiteModel::Failure::Silent);
  QVERIFY(tabTo(root.get(), [&](QWidget* w) { return w == control("ctl:stat"); }));
  press(root.get(), Qt::Key_Space);
  QVERIFY(statReads(on));
  // A push of the state while the user's send waits leaves the user's choice; one of the
  // mode, which no send waits for, shows.
  push({{"stat", on ? "off" : "on"}, {"mode", json::fromQ(mode)}});
  QTRY_COMPARE(live("mode"), mode);
  QCOMPARE(live("stat"), on ? QStringLiteral("off") : QStringLiteral("on"));
  QVERIFY(statReads(on));
  QTRY_VERIFY(modeReads(mode));
  // A mode the user chose stands while its send waits: for its debounce, then for an
  // answer that does not come.
  s.site.sim().model().failOnce(QStringLiteral("op"), sim::SiteModel::Failure::Silent);
  QVERIFY(tabTo(root.get(), [&](QWidget* w) { return w == control("ctl:mode"); }));
  press(root.get(), Qt::Key_Space);
  const QString chosen = QAccessible::queryAccessibleInterface(control("ctl:mode"))->text(QAccessible::Value);
  QVERIFY(chosen != rsys().getWord(mode));
  QVERIFY(PendingSends::of(*s.conn).isPending(QStringLiteral("p\x1f") + QStringLiteral("ac1") + QChar(0x1f) +
                                              QStringLiteral("mode")));
  const QString pushed = chosen == rsys().getWord(QStringLiteral("H")) ? QStringLiteral("C") : QStringLiteral("H");
  push({{"mode", json::fromQ(pushed)}, {"fanstep", "H"}});
  QTRY_COMPARE(live("fanstep"), QStringLiteral("H"));
  QCOMPARE(live("mode"), pushed);
  QCOMPARE(QAccessible::queryAccessibleInterface(control("ctl:mode"))->text(QAccessible::Value), chosen);
}

ZELMO_TEST_MAIN(TstKeyboard)

}  // namespace tst_keyboard

#include "tst_keyboard.moc"
