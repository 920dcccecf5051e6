// The equipment views driven by the keyboard alone and through the accessibility tree, as a
// person without a mouse or with a screen reader uses them, against the simulated site: the
// home page's tiles, a scene's run button, a group's operation sheet and a floor-plan point.
#include <QAccessible>
#include <QApplication>
#include <QTemporaryDir>
#include <QTest>

#include "ZelmoLib/global_access.h"
#include "ZelmoLib/json_util.h"
#include "ZelmoPage/equipment/device_operation_page.h"
#include "ZelmoPage/equipment/group_operation_page.h"
#include "ZelmoPage/layout/layout_viewer_page.h"
#include "ZelmoPage/shell/home_page.h"
#include "ZelmoWidget/equipment/group_screen.h"
#include "ZelmoWidget/equipment/scene_screen.h"
#include "ZelmoWidget/layout/layout_items.h"
#include "a11y_audit.h"
#include "fixtures/simulated_site.h"
#include "frame_support.h"
#include "support/test_support.h"
#include "tst_layout_rig.h"

using namespace zelmo;
using fixtures::SimulatedSite;
using zelmo::test::settle;
namespace bj = boost::json;

namespace {
// 127.0.57.n: 1 for discovery, then one address per test function.
QHostAddress keyAddress(int n) { return QHostAddress(QStringLiteral("127.0.57.%1").arg(n)); }
int g_next = 2;

// A simulated site logged in as the administrator, kept as the current connection, with a
// count of the requests it handled by word.
struct Site {
  SimulatedSite site;
  std::shared_ptr<ZelmoController> conn;
  QStringList words;

  Site() : site(keyAddress(g_next++)) {}
  bool login() {
    if (!site.start()) return false;
    QObject::connect(&site.sim(), &sim::Simulator::requestHandled, &site.sim(),
                     [this](int, const QString& word) { words << word; });
    conn = std::shared_ptr<ZelmoController>(site.connection().release());
    rsys().setCurrent(conn);
    return test::await(conn->login(SimulatedSite::kAdmin, SimulatedSite::kAdminPassword));
  }
  ~Site() {
    if (conn) conn->logout();
    if (rsys().current() == conn.get()) rsys().setCurrent(nullptr);
  }
  int count(const QString& word) const { return int(words.count(word)); }
  QString point(const char* id, const char* key) {
    const bj::object* points = json::getObject(site.sim().model().site(), "points");
    const bj::object* p = points ? json::getObject(*points, id) : nullptr;
    const bj::value* v = p ? json::member(*p, key) : nullptr;
    return v ? QString::fromStdString(json::write(*v)) : QString();
  }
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
}  // namespace

class TstKeyboard : public QObject {
  Q_OBJECT
 private Q_SLOTS:
  void initTestCase();
  void homePageTilesByKeys();
  void sceneRunsByKeysAndScreenReader();
  void groupSheetByKeys();
  void floorPlanPointByKeys();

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

QTEST_MAIN(TstKeyboard)
#include "tst_keyboard.moc"
