// The equipment views driven by the keyboard alone and through the accessibility tree, as a
// person without a mouse or with a screen reader uses them, against the simulated site: the
// home page's tiles, a scene's run button, a group's operation sheet, a floor-plan point, a
// guest room's check-in, an air-quality room, a site of a multi-site manager and the event
// history's filter sheet; Escape closes sheets and dialogs wherever the focus is inside them.
#include <QAccessible>
#include <QApplication>
#include <QStringListModel>
#include <QVBoxLayout>
#include <QTemporaryDir>
#include <QTest>

#include "ZelmoLib/global_access.h"
#include "ZelmoLib/json_util.h"
#include <QLineEdit>
#include <QListView>

#include "ZelmoPage/equipment/device_operation_page.h"
#include "ZelmoPage/equipment/group_operation_page.h"
#include "ZelmoPage/guest/guest_room_page.h"
#include "ZelmoPage/history/history_page.h"
#include "ZelmoPage/iaq/iaq_page.h"
#include "ZelmoPage/msm/msm_page.h"
#include "ZelmoPage/shell/main_page.h"
#include "ZelmoPage/layout/layout_viewer_page.h"
#include "ZelmoPage/shell/home_page.h"
#include "ZelmoWidget/equipment/group_screen.h"
#include "ZelmoWidget/equipment/scene_screen.h"
#include "ZelmoWidget/guest/guest_room_tiles.h"
#include "ZelmoWidget/history/history_filter.h"
#include "ZelmoWidget/iaq/iaq_controls.h"
#include "ZelmoWidget/kit/lists.h"
#include "ZelmoWidget/kit/text_input.h"
#include "ZelmoWidget/kit/zelmo_bottom_sheet.h"
#include "ZelmoWidget/kit/zelmo_dialog.h"
#include "ZelmoWidget/layout/layout_items.h"
#include "a11y_audit.h"
#include "fixtures/simulated_site.h"
#include "frame_support.h"
#include "support/test_support.h"
#include "settings_support.h"
#include "site_session.h"
#include "tst_guest_rig.h"
#include "tst_layout_rig.h"
#include "tst_msm_rig.h"

using namespace zelmo;
using fixtures::SimulatedSite;
using zelmo::test::settle;
namespace bj = boost::json;

namespace {
// 127.0.57.n: 1 for discovery, then one address per test function; the guest-room,
// air-quality and multi-site tests on 127.0.59.n.
QHostAddress keyAddress(int n) { return QHostAddress(QStringLiteral("127.0.57.%1").arg(n)); }
int g_next = 2;
constexpr int kOwnNet = 59;
int g_nextOwn = 40;
QHostAddress ownAddress() { return QHostAddress(QStringLiteral("127.0.59.%1").arg(g_nextOwn++)); }
// The event history test on 127.0.61.n.
int g_nextHistory = 1;
QHostAddress historyAddress() { return QHostAddress(QStringLiteral("127.0.61.%1").arg(g_nextHistory++)); }

// A simulated site logged in as the administrator, kept as the current connection, with a
// count of the requests it handled by word.
struct Site : test::SiteSession {
  Site() : SiteSession(keyAddress(g_next++)) {}
  explicit Site(const QHostAddress& address) : SiteSession(address) {}
};

// Presses `key` on whatever has the keyboard focus in `root`'s window.
void press(QWidget* root, int key, Qt::KeyboardModifiers mods = {}) {
  QWidget* target = QApplication::focusWidget();
  QTest::keyClick(target ? target : root, Qt::Key(key), mods);
  settle();
}

// Tabs through `root` until `match` holds for the focused widget; false after a full round.
template <class F>
bool tabTo(QWidget* root, F match) {
  for (int i = 0; i < 120; ++i) {
    if (QWidget* f = QApplication::focusWidget(); f && match(f)) return true;
    press(root, Qt::Key_Tab);
  }
  return false;
}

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

 private:
  std::unique_ptr<QTemporaryDir> m_env;
};

void TstKeyboard::initTestCase() {
  m_env = SimulatedSite::prepareProcess(QStringLiteral("keyboard"), keyAddress(1));
}

// Tab reaches the favourite tiles; the arrows move between them; Enter opens the point's
// operation sheet and Escape closes it again. The page is known by the view it shows.
void TstKeyboard::homePageTilesByKeys() {
  Site s;
  QVERIFY(s.login());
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
  QVERIFY(s.login());
  auto root = test::shownRoot({1000, 700});
  RefreshHolder refresh;
  auto* screen = new SceneScreen(refresh);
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
  QVERIFY(s.login());
  auto root = test::shownRoot({1280, 720});
  auto* groups = new GroupScreen(s.conn->groupIdList());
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

  const int routes = openRoutes(root.get());
  press(root.get(), Qt::Key_Return, Qt::ControlModifier);
  QTRY_VERIFY(root->findChild<GroupOperationPage*>());
  settle();
  ZELMO_VERIFY_ACCESSIBLE(root);
  auto* page = root->findChild<GroupOperationPage*>();
  QVERIFY(tabTo(root.get(), [page](QWidget* w) { return w->objectName() == QLatin1String("on") && page->isAncestorOf(w); }));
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
  QTRY_VERIFY_WITH_TIMEOUT(!page->isDecoding(), 10000);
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
  QVERIFY(a->actionInterface() && a->actionInterface()->actionNames().contains(QAccessibleActionInterface::pressAction()));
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
  const auto kindOf = [&](int row) { return Kind(model->index(row).data(guest::GuestRoomTileModel::KindRole).toInt()); };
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
  QCOMPARE(button->text(QAccessible::Name), rsys().getWord(QStringLiteral("check_in")));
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
  QTRY_COMPARE(button->text(QAccessible::Name), rsys().getWord(QStringLiteral("check_out")));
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
  test::await(rig.conn->loadRoomIaqData());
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
  QVERIFY(a->actionInterface() && a->actionInterface()->actionNames().contains(QAccessibleActionInterface::pressAction()));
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
  QVERIFY(s.login());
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
  press(root.get(), Qt::Key_Space);
  QVERIFY(tile->isExpanded());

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

QTEST_MAIN(TstKeyboard)
#include "tst_keyboard.moc"
