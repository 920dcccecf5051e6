// The page base, the state-aware control base and the side-menu frame.
#include "support/test_main.h"
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpression>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>

#include "ZelmoPage/global_access.h"
#include "ZelmoLib/connection/zelmo_controller.h"
#include "ZelmoWidget/kit/app_bar.h"
#include "ZelmoWidget/kit/buttons.h"
#include "ZelmoWidget/kit/zelmo_page.h"
#include "ZelmoWidget/kit/zelmo_page_with_side_menu.h"
#include "ZelmoWidget/kit/zelmo_widget.h"
#include "frame_support.h"
#include "support/test_support.h"

namespace tst_frame_page {

using namespace zelmo;
using zelmo::test::settle;

namespace {

// A page whose build is given by the test.
class TestPage : public ZelmoPage {
 public:
  // Called from build() once the base build has run. Left empty, the page shows its plain body.
  // The tests hand in closures that refer to their own locals, so what a build does can be steered
  // and seen from outside.
  std::function<QWidget*(TestPage&)> make;
  // Counts builds of the page itself, as distinct from region->buildCount(), which counts rebuilds
  // of one region inside it. The tests expect the first to stay at 1 while the second grows.
  int builds = 0;

 protected:
  QWidget* build() override {
    // The base build goes first and its return value is dropped. Both make and the fallback below
    // come after it, so they see body as the base build left it.
    ZelmoPage::build();
    ++builds;
    if (make) return make(*this);
    return body;
  }
};

class TestControl : public ZelmoWidget {
 public:
  QString getSubtitleOutput(StateRef&) override { return {}; }
};

class Hub : public ZelmoPageWithSideMenu {
 public:
  Hub() { title = QStringLiteral("mode"); }
  // Lets narrowFlowPushAndBack compare the count before and after a push, to show that the menu is
  // not asked for entries while it is hidden.
  int menuCalls = 0;

 protected:
  QList<QWidget*> contentPages() override {
    ++menuCalls;
    // A new label without a parent on each call, so ownership is left to the caller. The object
    // name is what the tests search by.
    auto* entry = new QLabel(QStringLiteral("entry"));
    entry->setObjectName(QStringLiteral("menuEntry"));
    return {entry};
  }
};

// A side-menu page: back button in its own app bar.
class PanePage : public ZelmoPage {
 public:
  PanePage() {
    title = QStringLiteral("fanstep");
    // Done in the constructor, ahead of any build, because build() passes leading to the app bar.
    // The tests find this button as "backButton", apart from the "routeBackButton" they look for
    // on pages that set no button of their own.
    setBackButton();
  }

 protected:
  QWidget* build() override {
    ZelmoPage::build();
    // The list stays empty, so the page has a bar and no items. It is a member rather than a
    // local, so it lives as long as the page does.
    QuickBuild([this] { appBar = createAppBar(titleLabel(), {.leading = leading}); }, m_items);
    return body;
  }

 private:
  QList<QWidget*> m_items;
};

}  // namespace

// Qt Test runs the private slots in the order declared here, and calls a slot's _data partner
// first to get its rows. Q_OBJECT in a .cpp also needs the moc include that follows the namespace.
class TstFramePage : public QObject {
  Q_OBJECT
 private Q_SLOTS:
  void initTestCase();
  void cleanup();

  void refusedBeforeFirstBuild_data();
  void refusedBeforeFirstBuild();
  void controlToleratesUseBeforeBuild();
  void builtOnceRegionsRebuildOncePerTurn();
  void watchBelongsToOneRegionBuild();
  void watchInBuildRebuildsTheRegions();
  void listenLastsAsLongAsThePage();
  void pageSizeFollowsTheWindow();
  void scrollViewSurvivesRefresh();
  void connectionStatusMarksDisconnected();
  void pushedRouteGetsBackArrow();

  void sideMenuWidthRule_data();
  void sideMenuWidthRule();
  void narrowFlowPushAndBack();
  void wideWithEmptyStack();
  void hideAppBarHidesBothBars();
  void stackPageOutlivesItsFrame();
  void hubOpensWithItsOwnStack();
  void hubAboveAnotherKeepsItsPages();
  void menuEntriesKeepFullWidth();
  void backArrowLeavesItsRoute_data();
  void backArrowLeavesItsRoute();

 private:
  // Held by the test object because QTemporaryDir by default removes its directory when destroyed;
  // as a local in initTestCase it would be gone before the first test ran.
  std::unique_ptr<QTemporaryDir> m_env;
};

void TstFramePage::initTestCase() {
  // The environment is set apart before load(), so that loading already runs inside it. If a check
  // in initTestCase fails, Qt Test runs none of the test functions.
  m_env = test::isolateEnvironment("frame-page");
  QVERIFY(test::await(rsys().load()));
}

// Runs after each test function and each data row, also after a failed one. The page stack and the
// current controller are reached through rsys() and shared by all tests, so without this one
// test's pages would show up in the next. The test's own locals, such as root, are already
// destroyed by then.
void TstFramePage::cleanup() {
  rsys().clearPages();
  rsys().setCurrent(nullptr);
  settle();
}

// Each row pairs an operation with a pattern for the warning it must give. The caret ties the
// match to the start of the message, and the brackets are escaped because they are literal text
// there.
void TstFramePage::refusedBeforeFirstBuild_data() {
  QTest::addColumn<QString>("op");
  QTest::addColumn<QString>("message");
  QTest::newRow("read") << "read"
                        << R"(^ERR_PAGE\(READ\): Unable to read)";
  QTest::newRow("write") << "write"
                         << R"(^ERR_PAGE\(WRITE\): Unable to write)";
  QTest::newRow("watch") << "watch"
                         << R"(^ERR_PAGE\(WATCH\): Unable to watch)";
  QTest::newRow("listen") << "listen"
                          << R"(^ERR_PAGE\(LISTEN\): Unable to listen)";
  QTest::newRow("refreshPage") << "refreshPage"
                               << R"(^ERR_PAGE\(REFRESH\): Unable to refresh)";
  QTest::newRow("getRef") << "getRef"
                          << R"(^ERR_PAGE\(GETREF\): .*state reference)";
  QTest::newRow("getContext") << "getContext"
                              << R"(^ERR_PAGE\(GETCONTEXT\): .*build context)";
  QTest::newRow("pageSize") << "pageSize"
                            << R"(^ZelmoPage Error\(pageSize\(\)\): Size is undetermined!)";
}

void TstFramePage::refusedBeforeFirstBuild() {
#ifndef QT_NO_DEBUG
  // QSKIP returns from the function, so in a debug build every row ends here and no operation is
  // called.
  QSKIP("debug builds stop at the assertion");
#endif
  QFETCH(QString, op);
  QFETCH(QString, message);
  TestPage page;  // constructed, never drawn
  Observable<int> holder(7);
  int heard = 0;
  // This is a check as well as a filter: Qt Test fails the function if the announced message never
  // comes. It has to be set up before the operation that warns.
  QTest::ignoreMessage(QtWarningMsg, QRegularExpression(message));
  // A refused read or watch still returns the holder's present value, 7, so the caller gets
  // something usable along with the warning.
  if (op == "read") QCOMPARE(page.read(holder), 7);
  if (op == "write") page.write(holder, 8);
  if (op == "watch") QCOMPARE(page.watch(holder), 7);
  if (op == "listen") page.listen(holder, [&](const int&, const int&) { ++heard; });
  if (op == "refreshPage") page.refreshPage();
  if (op == "getRef") page.getRef();
  if (op == "getContext") page.getContext();
  if (op == "pageSize") page.pageSize();
  // Refused: nothing written, nothing subscribed, nothing refreshed.
  holder.set(9);
  // Only the "listen" row passes a callback, so the check matters there: had the subscription been
  // taken, the change to 9 would have made heard 1. In the same way the next check matters for the
  // "refreshPage" row.
  QCOMPARE(heard, 0);
  QCOMPARE(page.refreshProvider.value(), qint64(0));
  QCOMPARE(page.buildCount(), 0);
}

void TstFramePage::controlToleratesUseBeforeBuild() {
  TestControl control;
  Observable<int> holder(7);
  // Unlike a page, a control answers with an optional, and before it is built that optional is
  // empty. No warning is announced in this test.
  QCOMPARE(control.read(holder), std::optional<int>());
  QCOMPARE(control.watch(holder), std::optional<int>());
  control.write(holder, 8);
  QCOMPARE(holder.value(), 7);
  control.ensureBuilt();
  // Reading 7 here shows that the early write of 8 was dropped and not kept back until the build.
  // The same write two lines on does take effect.
  QCOMPARE(control.read(holder), std::optional<int>(7));
  control.write(holder, 8);
  QCOMPARE(holder.value(), 8);
}

void TstFramePage::builtOnceRegionsRebuildOncePerTurn() {
  auto root = test::shownRoot();
  Observable<int> holder(0);
  auto* page = new TestPage;
  QPointer<KeyedRegion> region;
  page->make = [&](TestPage& p) {
    region =
        p.region([&](KeyedRegion& r) { r.child(QString::number(r.watch(holder) > 2), [] { return new QLabel; }); });
    return region.data();
  };
  root->setScreen(page);
  settle();
  QCOMPARE(page->builds, 1);
  QCOMPARE(region->buildCount(), 1);
  // Five changes with no settle between them fall into one turn. The region goes from build 1 to
  // build 2, not to 6, and that one build sees the last value, 5.
  for (int i = 1; i <= 5; ++i) holder.set(i);
  settle();
  QCOMPARE(region->buildCount(), 2);
  page->refreshPage();
  page->refreshPage();  // two refreshes in one turn: both seen, one rebuild
  // Read before settle: the counter moves at once with each call, while the rebuild waits for the
  // turn to end.
  QCOMPARE(page->refreshProvider.value(), qint64(2));
  settle();
  QCOMPARE(region->buildCount(), 3);
  holder.set(5);  // the same value tells nobody
  settle();
  QCOMPARE(region->buildCount(), 3);
  QCOMPARE(page->builds, 1);  // the page itself is never built again
}

void TstFramePage::watchBelongsToOneRegionBuild() {
  auto root = test::shownRoot();
  Observable<int> a(0);
  bool watchA = true;
  auto* page = new TestPage;
  QPointer<KeyedRegion> region;
  page->make = [&](TestPage& p) {
    // The page's own watch works inside a region's builder and subscribes the region.
    region = p.region([&](KeyedRegion&) {
      if (watchA) p.watch(a);
    });
    return region.data();
  };
  root->setScreen(page);
  settle();
  // Switched off before the change, so the rebuild caused by a = 1 is the first that does not
  // watch. The first build's subscription brings about build 2 and must end with it; otherwise a =
  // 2 would cause a third.
  watchA = false;
  a.set(1);
  settle();
  QCOMPARE(region->buildCount(), 2);
  a.set(2);  // no longer watched by the build in effect
  settle();
  QCOMPARE(region->buildCount(), 2);
}

void TstFramePage::watchInBuildRebuildsTheRegions() {
  auto root = test::shownRoot();
  Observable<int> h(0);
  auto* page = new TestPage;
  QPointer<KeyedRegion> region;
  QPointer<QLabel> kept;
  page->make = [&](TestPage& p) {
    p.watch(h);  // outside any region: the page's regions follow it as a whole
    region = p.region([&](KeyedRegion& r) { kept = r.child("label", [] { return new QLabel; }); });
    return region.data();
  };
  root->setScreen(page);
  settle();
  // Each build sets kept again to whatever r.child returns for "label", so the earlier pointer is
  // saved here. If the rebuild had run the factory again, the two would differ.
  QLabel* first = kept;
  h.set(1);
  settle();
  QCOMPARE(region->buildCount(), 2);
  QCOMPARE(kept.data(), first);  // the same child
  QCOMPARE(page->builds, 1);
}

void TstFramePage::listenLastsAsLongAsThePage() {
  auto root = test::shownRoot();
  Observable<int> h(0);
  QList<QPair<int, int>> heard;
  auto* page = new TestPage;
  page->make = [&](TestPage& p) {
    p.listen(h, [&](const int& prev, const int& next) { heard << qMakePair(prev, next); });
    return new QWidget;
  };
  root->setScreen(page);
  settle();
  // Three settled refreshes come before the first change. Had any of them added another listener,
  // the step from 0 to 4 would be recorded more than once.
  for (int i = 0; i < 3; ++i) {
    page->refreshPage();
    settle();
  }
  h.set(4);
  h.set(6);
  QCOMPARE(heard, (QList<QPair<int, int>>{{0, 4}, {4, 6}}));
  // Destroying the root takes the page with it, and h lives on. The change to 7 must therefore
  // leave the two recorded pairs as they are.
  root.reset();
  settle();
  h.set(7);  // the page is gone: nobody listens
  QCOMPARE(heard.size(), 2);
}

void TstFramePage::pageSizeFollowsTheWindow() {
  auto root = test::shownRoot({900, 600});
  auto* page = new TestPage;
  QSize seen;
  // seen is set only inside the region's builder, so its new value after the resize proves that
  // the region was built again, and not merely that pageSize() answers correctly when asked.
  page->make = [&](TestPage& p) { return p.region([&](KeyedRegion&) { seen = p.pageSize(); }); };
  root->setScreen(page);
  settle();
  QCOMPARE(seen, QSize(900, 600));
  root->resize(1200, 650);
  settle();
  QCOMPARE(seen, QSize(1200, 650));
  QCOMPARE(page->pageSize(), QSize(1200, 650));
  QCOMPARE(page->screenSize, QSize(1200, 650));
}

void TstFramePage::scrollViewSurvivesRefresh() {
  auto root = test::shownRoot({600, 400});
  auto* plain = new TestPage;
  root->setScreen(plain);
  settle();
  QCOMPARE(plain->getPageOffset(), 0.0);

  auto* page = new TestPage;
  QList<QWidget*> items;
  // Must be set before the page is shown, as it is the starting position to restore. The 40 labels
  // of 40 pixels make at least 1600 pixels in a window 400 high, so 120 and later 200 both lie
  // within the scroll range.
  page->pageOffset = 120;  // a side-menu page comes back where it was
  page->make = [&](TestPage& p) {
    p.QuickBuild(
        [&] {
          // Cleared first so that another run of the builder would not add 40 more labels to the
          // old ones.
          items.clear();
          for (int i = 0; i < 40; ++i) {
            auto* l = new QLabel(QString::number(i));
            l->setFixedSize(100, 40);
            items << l;
          }
        },
        items);
    return p.body.data();
  };
  root->setScreen(page);
  settle();
  auto* scroll = page->shownContent()->findChild<QScrollArea*>("pageScroll");
  QVERIFY(scroll);
  QCOMPARE(page->getPageOffset(), 120.0);
  scroll->verticalScrollBar()->setValue(200);
  QCOMPARE(page->getPageOffset(), 200.0);
  page->refreshPage();
  settle();
  // The same scroll area object, not just one with the same name: a new one would have lost the
  // position reached by scrolling.
  QCOMPARE(page->shownContent()->findChild<QScrollArea*>("pageScroll"), scroll);
  QCOMPARE(page->getPageOffset(), 200.0);
}

void TstFramePage::connectionStatusMarksDisconnected() {
  auto root = test::shownRoot();
  auto* page = new TestPage;
  page->make = [](TestPage& p) {
    p.watchConnectionStatus();
    return new QWidget;
  };
  // Without a connection the page counts as offline and nothing breaks.
  QTest::ignoreMessage(QtWarningMsg, QRegularExpression("no current controller"));
  root->setScreen(page);
  settle();
  QVERIFY(page->isDisconnected);

  auto controller = std::make_shared<ZelmoController>(ZelmoController::Identity{}, rsys().logoutReason,
                                                      rsys().dateTimeInfo, rsys().localSettings);
  rsys().setCurrent(controller);
  // Called again by hand because the page is built only once: the call in make ran while there was
  // no current controller.
  page->watchConnectionStatus();
  settle();
  QVERIFY(page->isDisconnected);  // "logout"
  // Saved so that the change to "login" can be shown to update the mark without building the page
  // again.
  const int builds = page->builds;
  QVERIFY(page->disconnectedMark() && page->disconnectedMark()->isVisible());
  controller->loginStatus().set("login");
  settle();
  QCOMPARE(page->builds, builds);
  QVERIFY(!page->isDisconnected);
  QVERIFY(!page->disconnectedMark()->isVisible());
  controller->loginStatus().set("waiting");
  settle();
  QVERIFY(page->isDisconnected);
  // The mark is drawn: the communication-error colours at the page's upper right.
  QWidget* mark = page->disconnectedMark();
  QVERIFY(mark->isVisible());
  // QRect::right() is the last pixel inside, hence the extra 1. In a page 800 wide the mark ends
  // at pixel 791, which leaves 8 pixels free.
  QCOMPARE(mark->geometry().right(), page->width() - 1 - 8);
  const QImage img = mark->grab().toImage();
  QCOMPARE(img.pixelColor(6, img.height() / 2).rgb(), ZelmoColors::commAlertBg.rgb());
  // It says what the link does and offers what can be done, by mouse and keyboard.
  auto* status = mark->findChild<QLabel*>(QStringLiteral("linkStatus"));
  auto* action = mark->findChild<QAbstractButton*>(QStringLiteral("linkAction"));
  QVERIFY(status && action && action->isVisible());
  QCOMPARE(status->text(), rsys().getWord("link_reconnecting"));
  QCOMPARE(mark->accessibleName(), status->text());
  QCOMPARE(action->accessibleName(), rsys().getWord("reconnect_now"));
  QVERIFY(action->focusPolicy() & Qt::TabFocus);
  controller->loginStatus().set("logout");
  settle();
  QCOMPARE(status->text(), rsys().getWord("link_logged_out"));
  QCOMPARE(action->accessibleName(), rsys().getWord("login"));
  QWidget* routedFrom = nullptr;
  // The route is set on the class and not on one page, and this closure refers to a local
  // variable. The empty route at the end takes it away before that variable goes out of scope.
  ZelmoPage::setLogInRoute([&](QWidget* context) { routedFrom = context; });
  action->setFocus();
  // Space presses the focused button, which covers the keyboard path. The route must receive the
  // page itself as its context.
  QTest::keyClick(action, Qt::Key_Space);
  QCOMPARE(routedFrom, page);
  ZelmoPage::setLogInRoute({});
}

void TstFramePage::pushedRouteGetsBackArrow() {
  auto root = test::shownRoot();
  auto* base = new TestPage;
  root->setScreen(base);
  settle();
  auto* pushed = new TestPage;
  QList<QWidget*> none;
  pushed->make = [&](TestPage& p) {
    p.QuickBuild([&] { p.appBar = p.createAppBar(new QLabel("t")); }, none);
    return p.body.data();
  };
  // Two layers of emptiness: the outer optional is filled when the push has finished, and the
  // RouteResult inside stays empty when the user goes back without a result. The checks below test
  // the layers separately.
  std::optional<RouteResult> result;
  // The lambda is a coroutine, and its captures live in the closure object, not in the coroutine
  // frame. It is kept in a named local so that they are still there when it resumes after the
  // click.
  auto task = [&]() -> QCoro::Task<void> { result = co_await base->navigatorPush(pushed); };
  auto running = task();
  settle();
  QVERIFY(!base->isVisible());
  auto* back = pushed->findChild<StdIconButton*>("routeBackButton");
  QVERIFY(back);
  QTest::mouseClick(back, Qt::LeftButton);
  settle();
  QVERIFY(result.has_value());
  QVERIFY(!result->has_value());
  QVERIFY(base->isVisible());
  // The bottom route has nothing to go back to.
  QVERIFY(!base->findChild<StdIconButton*>("routeBackButton"));
}

void TstFramePage::sideMenuWidthRule_data() {
  QTest::addColumn<int>("width");
  QTest::addColumn<bool>("wide");
  // The rows sit on both sides of the limit, so moving it by a single pixel makes one of them
  // fail.
  QTest::newRow("799 is narrow") << 799 << false;
  QTest::newRow("800 is wide") << 800 << true;
}

void TstFramePage::sideMenuWidthRule() {
  QFETCH(int, width);
  QFETCH(bool, wide);
  auto root = test::shownRoot({width, 600});
  auto* hub = new Hub;
  root->setScreen(hub);
  settle();
  QCOMPARE(hub->isWide, wide);
  auto* menu = test::visibleChild<ZelmoSideMenu>(hub);
  QVERIFY(menu);
  QVERIFY(test::visibleChild<QLabel>(menu, "menuEntry"));
  if (wide) {
    QCOMPARE(menu->width(), 300);
    QVERIFY(test::visibleChild<QWidget>(hub, "rightPane"));
  } else {
    QVERIFY(!test::visibleChild<QWidget>(hub, "rightPane"));
    // With the row's 799 pixels the menu must be 779 wide, while the wide layout gives it a fixed
    // 300.
    QCOMPARE(menu->width(), width - 20);  // inset by 10 on every side
  }
}

void TstFramePage::narrowFlowPushAndBack() {
  auto root = test::shownRoot({799, 600});
  auto* hub = new Hub;
  root->setScreen(hub);
  settle();
  auto* menu = test::visibleChild<ZelmoSideMenu>(hub);
  QVERIFY(menu);
  auto* bar = test::visibleChild<AppBar>(menu);
  QVERIFY(bar);
  QCOMPARE(static_cast<FittedLabel*>(bar->titleWidget())->text(), rsys().getWord("mode"));

  QPointer<PanePage> watch = new PanePage;
  // Taken after the hub has settled, so calls made for the first display do not count.
  const int menuCalls = hub->menuCalls;
  rsys().pushPage(watch.data());
  settle();
  QVERIFY(!test::visibleChild<ZelmoSideMenu>(hub));
  QCOMPARE(hub->menuCalls, menuCalls);  // not asked for entries while the page fills the window
  QVERIFY(watch && watch->isVisible());
  QCOMPARE(hub->shownPage(), watch.data());

  auto* back = watch->findChild<StdIconButton*>("backButton");
  QVERIFY(back && back->isVisible());
  QTest::mouseClick(back, Qt::LeftButton);  // pops the stack from inside the page
  settle();
  QVERIFY(rsys().pageController.pages().empty());
  QVERIFY(test::visibleChild<ZelmoSideMenu>(hub));
  // Popped, the page is the stack's to delete, and it is gone.
  QVERIFY(!hub->shownPage());
  QVERIFY(!watch);
}

void TstFramePage::wideWithEmptyStack() {
  auto root = test::shownRoot({1200, 700});
  auto* hub = new Hub;
  root->setScreen(hub);
  settle();
  auto* pane = test::visibleChild<QWidget>(hub, "rightPane");
  QVERIFY(pane);
  QVERIFY(pane->findChildren<ZelmoPage*>().isEmpty());
  // Before a pick the empty pane says what to do.
  auto* hint = test::visibleChild<QLabel>(pane, "paneHint");
  QVERIFY(hint);
  QCOMPARE(hint->text(), rsys().getWord("pane_hint"));
  auto* page = new PanePage;
  rsys().pushPage(page);
  settle();
  // The pane is looked up again after the push, and the assignment inside the check also tests
  // that it was found. The hint is deliberately the old pointer, since it is that label which must
  // now be hidden.
  QVERIFY(pane = test::visibleChild<QWidget>(hub, "rightPane"));
  QVERIFY(pane->isAncestorOf(page));
  QVERIFY(!hint->isVisible());
  QVERIFY(test::visibleChild<ZelmoSideMenu>(hub));
}

void TstFramePage::hideAppBarHidesBothBars() {
  // One width on each side of the 800 limit, so both layouts are covered. The width goes into the
  // failure message because this is a plain loop without data rows.
  for (int width : {700, 1200}) {
    auto root = test::shownRoot({width, 600});
    auto* hub = new Hub;
    hub->hideAppBar = true;
    root->setScreen(hub);
    settle();
    QVERIFY(test::visibleChild<ZelmoSideMenu>(hub));
    QVERIFY2(!test::visibleChild<AppBar>(hub), qPrintable(QString::number(width)));
  }
}

void TstFramePage::stackPageOutlivesItsFrame() {
  // Declared outside the inner block, so it can still be asked about the page after the root and
  // the hub are destroyed.
  QPointer<PanePage> watch = new PanePage;
  {
    auto root = test::shownRoot({700, 600});
    root->setScreen(new Hub);
    settle();
    rsys().pushPage(watch.data());
    settle();
    QVERIFY(watch && watch->isVisible());
  }
  // The frame went first and gave the page back; leaving the hub then emptied the stack,
  // which deleted the page once.
  QVERIFY(rsys().pageController.pages().empty());
  // The stack is already empty before this, but the page's deletion is checked only once the event
  // loop has had its turn.
  settle();
  QVERIFY(!watch);
}

// A hub left with a page on the stack: the next hub shows its own menu and an empty pane.
void TstFramePage::hubOpensWithItsOwnStack() {
  auto root = test::shownRoot({1200, 700});
  auto* base = new TestPage;
  root->setScreen(base);
  settle();
  auto* first = new Hub;
  // Two ways to open a page meet here: pushRoute puts a full-screen route on this root's
  // navigator, while rsys().pushPage puts a page on the shared stack that the hub shows in its
  // pane.
  root->navigator()->pushRoute(first);
  settle();
  QPointer<PanePage> left = new PanePage;
  rsys().pushPage(left.data());
  settle();
  QCOMPARE(first->shownPage(), left.data());
  auto* back = test::visibleChild<StdIconButton>(first, "routeBackButton");
  QVERIFY(back);
  QTest::mouseClick(back, Qt::LeftButton);
  settle();
  QVERIFY(rsys().pageController.pages().empty());
  QVERIFY(!left);

  // A page left on the stack by anyone else is not the new hub's either.
  QPointer<PanePage> stray = new PanePage;
  // Pushed when no hub is open and before the second one exists, so it is already on the stack
  // when that hub opens. The hub must empty the stack, and the stray page must be deleted.
  rsys().pushPage(stray.data());
  auto* second = new Hub;
  root->navigator()->pushRoute(second);
  settle();
  QVERIFY(!second->shownPage());
  QVERIFY(rsys().pageController.pages().empty());
  auto* pane = test::visibleChild<QWidget>(second, "rightPane");
  QVERIFY(pane && pane->findChildren<ZelmoPage*>().isEmpty());
  QVERIFY(!stray);
}

// A hub opened above another takes the stack; the one below no longer follows it, keeps its
// own pages aside meanwhile, and has them back once the upper hub is gone.
void TstFramePage::hubAboveAnotherKeepsItsPages() {
  auto root = test::shownRoot({1200, 700});
  auto* below = new Hub;
  root->setScreen(below);
  settle();
  QPointer<PanePage> lower = new PanePage;
  rsys().pushPage(lower.data());
  settle();
  QCOMPARE(below->shownPage(), lower.data());
  auto* above = new Hub;
  root->navigator()->pushRoute(above);
  settle();
  QVERIFY(!above->shownPage());
  QPointer<PanePage> upper = new PanePage;
  rsys().pushPage(upper.data());
  settle();
  QCOMPARE(above->shownPage(), upper.data());
  QVERIFY(upper->isVisible());
  // The page must be inside the upper hub only; if the lower one still followed the stack, it
  // could have taken the page as its own.
  QVERIFY(!below->isAncestorOf(upper));

  QTest::mouseClick(test::visibleChild<StdIconButton>(above, "routeBackButton"), Qt::LeftButton);
  settle();
  // Polls for a while instead of checking once, as the page's deletion may take longer than the
  // settle above.
  QTRY_VERIFY(!upper);
  QVERIFY(below->isVisible());
  QVERIFY(lower);
  QCOMPARE(below->shownPage(), lower.data());
  QVERIFY(lower->isVisible());
  // Only the lower page is back on the stack. The push that follows shows that the lower hub is
  // following the stack again, and not just displaying what it had kept.
  QCOMPARE(rsys().pageController.pages().size(), std::size_t(1));
  QPointer<PanePage> again = new PanePage;
  rsys().pushPage(again.data());
  settle();
  QCOMPARE(below->shownPage(), again.data());
  QVERIFY(again->isVisible());
}

// Menu entries take the full menu width in both layouts, also after crossing the wide/narrow line
// and back.
void TstFramePage::menuEntriesKeepFullWidth() {
  auto root = test::shownRoot({1280, 700});
  auto* hub = new Hub;
  root->setScreen(hub);
  settle();
  // A failed check in here returns from the lambda only: the failure is recorded and the test goes
  // on to the next width. The text in when tells which step it was.
  auto check = [&](const char* when) {
    auto* menu = test::visibleChild<ZelmoSideMenu>(hub);
    QVERIFY2(menu, when);
    auto* scroll = menu->findChild<QScrollArea*>("sideMenuScroll");
    QVERIFY2(scroll, when);
    auto* entry = test::visibleChild<QLabel>(menu, "menuEntry");
    QVERIFY2(entry, when);
    // Compared with the viewport and not with the menu, because the viewport is the width left for
    // entries once a scroll bar has taken its share.
    QVERIFY2(entry->width() == scroll->viewport()->width(),
             qPrintable(
                 QStringLiteral("%1: entry %2 of %3").arg(when).arg(entry->width()).arg(scroll->viewport()->width())));
  };
  check("wide");
  root->resize(700, 700);
  settle();
  QCOMPARE(hub->isWide, false);
  check("narrow");
  root->resize(1280, 700);
  settle();
  check("wide again");
  root->resize(790, 700);
  settle();
  check("narrow again");
}

void TstFramePage::backArrowLeavesItsRoute_data() {
  QTest::addColumn<bool>("onStack");
  QTest::newRow("page on a full-screen route") << false;
  QTest::newRow("page on the side-menu stack") << true;
}

// The standard back arrow leaves the page whichever way it was opened.
void TstFramePage::backArrowLeavesItsRoute() {
  QFETCH(bool, onStack);
  auto root = test::shownRoot({1200, 700});
  auto* base = new TestPage;
  root->setScreen(base);
  settle();
  QPointer<PanePage> page = new PanePage;
  // Stays null in the full-screen row; only the stack row creates a hub.
  QPointer<Hub> hub;
  if (onStack) {
    hub = new Hub;
    root->navigator()->pushRoute(hub);
    settle();
    rsys().pushPage(page.data());
  } else {
    root->navigator()->pushRoute(page);
  }
  settle();
  auto* back = test::visibleChild<StdIconButton>(page, "backButton");
  QVERIFY(back);
  QTest::mouseClick(back, Qt::LeftButton);
  settle();
  QVERIFY(!page);
  if (onStack) {
    QVERIFY(hub && hub->isVisible());  // only the page left; the hub stays
    QVERIFY(test::visibleChild<ZelmoSideMenu>(hub));
  } else {
    QVERIFY(base->isVisible());
    // One route left means that only the page's own was popped and the base page remains.
    QCOMPARE(root->navigator()->routes().size(), size_t(1));
  }
  // On the bottom route there is nothing to go back to: the arrow does nothing.
  auto* bottom = new PanePage;
  root->setScreen(bottom);
  settle();
  QTest::mouseClick(test::visibleChild<StdIconButton>(bottom, "backButton"), Qt::LeftButton);
  settle();
  QVERIFY(bottom->isVisible());
}

ZELMO_TEST_MAIN(TstFramePage)

}  // namespace tst_frame_page

#include "tst_frame_page.moc"
