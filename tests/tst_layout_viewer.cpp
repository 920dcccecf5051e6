// The layout viewer end to end against the simulated demo site (127.B.19.1-29): the cached
// background under the items at their positions (checked on grabbed images at two window
// sizes and after zooming), a "cos" push changing only the pushed point's items, the point
// and group sheets opened by taps, screen links and the picker, a screen whose background
// is not cached, and a selection that names no screen.
#include "support/test_main.h"
#include <QAccessible>
#include <QLabel>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedLayout>
#include <QTest>
#include <QVBoxLayout>

#include "ZelmoPage/global_access.h"
#include "ZelmoLib/json_util.h"
#include "ZelmoLib/layout_cache/layout_bg_cache.h"
#include "ZelmoPage/equipment/device_operation_page.h"
#include "ZelmoPage/equipment/group_operation_page.h"
#include "ZelmoPage/equipment/group_pages.h"
#include "ZelmoPage/layout/layout_viewer_page.h"
#include "ZelmoWidget/kit/app_bar.h"
#include "ZelmoWidget/kit/popup_menu.h"
#include "ZelmoWidget/kit/zelmo_colors.h"
#include "ZelmoWidget/layout/layout_items.h"
#include "ZelmoWidget/layout/layout_sheets.h"
#include "frame_support.h"
#include "tst_layout_rig.h"

namespace tst_layout_viewer {

using namespace zelmo;
using namespace zelmo::test;
namespace bj = boost::json;

namespace {
int g_next = 2;

NewLayoutItems* item(LayoutViewerPage* page, const QString& kind, const QString& id, const QString& name) {
  for (NewLayoutItems* i : page->canvas()->items())
    if (i->element().kind == kind && i->element().targetId == id && i->element().name == name) return i;
  return nullptr;
}

struct Viewer {
  std::unique_ptr<RootView> root;
  Observable<QString> screen;
  QPointer<LayoutViewerPage> page;
  Viewer(const bj::object& layouts, QSize size, const QString& first = QStringLiteral("lay1"))
      : root(shownRoot(size)), screen(first) {
    page = new LayoutViewerPage(screen, layouts);
    root->navigator()->replaceAll(page);
    settle();
    waitForBackground();
  }
  // The background is decoded on a worker; the page shows its progress meanwhile.
  void waitForBackground() const {
    (void)QTest::qWaitFor([this] { return !page || !page->isDecoding(); }, 10000);
    settle();
  }
  QImage grab() const { return root->grab().toImage(); }
  // Where a canvas point lies on the root view.
  QPoint onRoot(QPointF canvasPoint) const { return page->canvas()->mapTo(root.get(), canvasPoint.toPoint()); }
};

bool greenish(QColor c) { return c.green() > c.red() + 40 && c.green() > c.blue() + 40; }
bool greyish(QColor c) { return std::abs(c.red() - c.green()) < 25 && std::abs(c.green() - c.blue()) < 25; }
}  // namespace

class TstLayoutViewer : public QObject {
  Q_OBJECT
 private Q_SLOTS:
  void initTestCase();
  void backgroundAndItemsAtTheirPositions_data();
  void backgroundAndItemsAtTheirPositions();
  void pushChangesOnlyItsItems();
  void pointItemOpensThePointSheet();
  void groupItemOpensTheGroupSheets();
  void screenLinkAndPickerSwitchScreens();
  void sceneItemRunsTheScene();
  void screenWithoutCachedBackground();
  void selectionThatNamesNoScreen();
  void holdingZoomRepeats();
  void backgroundDecodedOffTheEventLoop();
  void planFitsUnderWhatStandsAbove_data();
  void planFitsUnderWhatStandsAbove();
  void pointItemsSayTheirState();

 private:
  std::unique_ptr<QTemporaryDir> m_env;
};

void TstLayoutViewer::initTestCase() {
  m_env = fixtures::SimulatedSite::prepareProcess(QStringLiteral("layout-viewer"), layoutLoopback(1));
}

void TstLayoutViewer::backgroundAndItemsAtTheirPositions_data() {
  QTest::addColumn<QSize>("window");
  QTest::addColumn<int>("zoomIns");
  QTest::newRow("wide") << QSize(1280, 720) << 0;
  QTest::newRow("narrow") << QSize(600, 720) << 0;
  QTest::newRow("wide zoomed 1.5") << QSize(1280, 720) << 5;
}

void TstLayoutViewer::backgroundAndItemsAtTheirPositions() {
  QFETCH(QSize, window);
  QFETCH(int, zoomIns);
  LayoutRig rig(g_next++);
  QVERIFY(rig.ready);
  Viewer v(rig.layouts, window);
  QVERIFY(v.page->canvas());
  for (int i = 0; i < zoomIns; ++i) QTest::mouseClick(v.page->zoomInButton(), Qt::LeftButton);
  settle();
  const double z = v.page->zoomHolder.value();
  QVERIFY(qAbs(z - (1.0 + 0.1 * zoomIns)) < 1e-6);
  QVERIFY(v.page->canvas()->hasImage());
  QCOMPARE(v.page->backgroundSize(), QSizeF(800, 500));
  QCOMPARE(v.page->canvas()->backgroundLayer(), QSize(qCeil(800 * z - 1e-6), qCeil(500 * z - 1e-6)));
  // The visible window: the page's height under its header, down to the page's end.
  QWidget* shown = v.page->scrollArea()->parentWidget();
  QCOMPARE(shown->mapTo(v.page, QPoint(0, shown->height())).y(), v.page->height());

  const QImage shot = v.grab();
  // The background: the cached image scaled to the screen, where no item lies.
  const QImage bg =
      LayoutBgCache::background(LayoutBgCache::cacheKey(rig.mac(), QStringLiteral("lay1")))
          .scaled(QSize(qCeil(800 * z - 1e-6), qCeil(500 * z - 1e-6)), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
  QVERIFY(!bg.isNull());
  for (QPointF p : {QPointF(20, 200), QPointF(400, 160), QPointF(300, 20)}) {
    const QPoint at = v.onRoot(p * z);
    if (!v.root->rect().contains(at) ||
        !v.page->scrollArea()->viewport()->rect().contains(v.page->scrollArea()->viewport()->mapFrom(v.root.get(), at)))
      continue;
    QCOMPARE(shot.pixelColor(at), bg.pixelColor((p * z).toPoint()));
  }
  // The icon of "ac1" (on) at (40, 50) times the zoom: its box is lit.
  NewLayoutItems* icon = item(v.page, "points", "ac1", "icon");
  QVERIFY(icon);
  QCOMPARE(icon->pos(), QPoint(qRound(40 * z), qRound(50 * z)));
  QCOMPARE(icon->width(), qCeil(48 * z - 1e-6));
  QVERIFY2(greenish(shot.pixelColor(v.onRoot(QPointF(40 * z + 3, 50 * z + 24 * z)))),
           qPrintable(shot.pixelColor(v.onRoot(QPointF(40 * z + 3, 50 * z + 24 * z))).name()));
  // Invisible elements give no item.
  QVERIFY(!item(v.page, "groups", "grp1", "option"));
}

void TstLayoutViewer::pushChangesOnlyItsItems() {
  LayoutRig rig(g_next++);
  QVERIFY(rig.ready);
  Viewer v(rig.layouts, {1280, 720});
  NewLayoutItems* ac1 = item(v.page, "points", "ac1", "icon");
  QVERIFY(ac1);
  QHash<NewLayoutItems*, int> before;
  for (NewLayoutItems* i : v.page->canvas()->items()) before[i] = i->lookChanges();
  rig.push(R"({"ac1":{"stat":"off"}})");
  QTRY_COMPARE(ac1->lookChanges(), before[ac1] + 1);
  settle();
  for (NewLayoutItems* i : v.page->canvas()->items()) {
    const bool ac1Item = i->element().targetId == QLatin1String("ac1");
    const bool group = i->element().kind == QLatin1String("groups");
    if (!ac1Item && !group) QCOMPARE(i->lookChanges(), before[i]);
  }
  QVERIFY(greyish(v.grab().pixelColor(v.onRoot(QPointF(31, 74)))));
}

void TstLayoutViewer::pointItemOpensThePointSheet() {
  LayoutRig rig(g_next++);
  QVERIFY(rig.ready);
  Viewer v(rig.layouts, {1280, 720});
  NewLayoutItems* icon = item(v.page, "points", "ac1", "icon");
  QVERIFY(icon);
  QTest::mouseClick(icon, Qt::LeftButton, {}, icon->rect().center());
  QTRY_VERIFY(v.root->findChild<DeviceOperationPage*>());
  QCOMPARE(v.root->findChild<DeviceOperationPage*>()->pointId(), QStringLiteral("ac1"));
  // A "Meter" point takes taps without effect.
  Viewer w(rig.layouts, {1280, 720});
  NewLayoutItems* meter = item(w.page, "points", "m1", "meter");
  QVERIFY(meter);
  QTest::mouseClick(meter, Qt::LeftButton, {}, meter->rect().center());
  settle();
  QVERIFY(!w.root->findChild<DeviceOperationPage*>());
}

void TstLayoutViewer::groupItemOpensTheGroupSheets() {
  LayoutRig rig(g_next++);
  QVERIFY(rig.ready);
  Viewer v(rig.layouts, {1280, 720});
  NewLayoutItems* icon = item(v.page, "groups", "grp1", "icon");
  QVERIFY(icon);
  QTest::mouseClick(icon, Qt::LeftButton, {}, icon->rect().center());
  QTRY_VERIFY(v.root->findChild<GroupContentPage*>());
  auto* op = v.root->findChild<LayoutGrpOperationButton*>();
  QVERIFY(op);
  QTRY_VERIFY(op->isVisible());
  QTest::mouseClick(op, Qt::LeftButton, {}, op->rect().center());
  QTRY_VERIFY(v.root->findChild<GroupOperationPage*>());
}

void TstLayoutViewer::screenLinkAndPickerSwitchScreens() {
  LayoutRig rig(g_next++);
  QVERIFY(rig.ready);
  Viewer v(rig.layouts, {1280, 720});
  QTest::mouseClick(v.page->zoomInButton(), Qt::LeftButton);
  QTest::mouseClick(v.page->zoomInButton(), Qt::LeftButton);
  settle();
  NewLayoutItems* link = item(v.page, "layouts", "lay2", "label");
  QVERIFY(link);
  QTest::mouseClick(link, Qt::LeftButton, {}, link->rect().center());
  QCOMPARE(v.screen.value(), QStringLiteral("lay2"));
  QTRY_VERIFY(item(v.page, "points", "ac2", "icon"));
  QVERIFY(!item(v.page, "points", "ac1", "icon"));
  // The picker shows the linked screen, and the zoom stayed.
  auto shown = [&] {
    auto* menu = visibleChild<ZelmoPopupMenu>(v.page, QStringLiteral("screenPicker"));
    return menu ? menu->shownText() : QString();
  };
  QTRY_COMPARE(shown(), QStringLiteral("Second floor"));
  QVERIFY(qAbs(v.page->zoomHolder.value() - 1.2) < 1e-6);
  QCOMPARE(item(v.page, "points", "ac2", "icon")->pos(), QPoint(qRound(28 * 1.2), qRound(50 * 1.2)));
}

void TstLayoutViewer::sceneItemRunsTheScene() {
  LayoutRig rig(g_next++);
  QVERIFY(rig.ready);
  Viewer v(rig.layouts, {1280, 720});
  NewLayoutItems* scene = item(v.page, "scenes", "scen1", "icon");
  QVERIFY(scene);
  QTest::mouseClick(scene, Qt::LeftButton, {}, scene->rect().center());
  const QString word = rsys().getWord(QStringLiteral("scene_success"));
  auto shown = [&] {
    for (QLabel* l : v.root->findChildren<QLabel*>())
      if (l->isVisible() && l->text() == word) return true;
    return false;
  };
  QTRY_VERIFY(shown());
}

void TstLayoutViewer::screenWithoutCachedBackground() {
  LayoutRig rig(g_next++);
  QVERIFY(rig.ready);
  const QString key = LayoutBgCache::cacheKey(rig.mac(), QStringLiteral("lay2"));
  LayoutBgCache::remove(key);
  LayoutBgCache::evict(key);
  Viewer v(rig.layouts, {1280, 720}, QStringLiteral("lay2"));
  QVERIFY(!v.page->canvas()->hasImage());
  QCOMPARE(v.page->backgroundSize(), QSizeF(1280, 720));
  QVERIFY(item(v.page, "points", "ac2", "icon"));
  // Plain white where the floor plan would be; the items still draw.
  const QImage shot = v.grab();
  QCOMPARE(shot.pixelColor(v.onRoot(QPointF(20, 200))), QColor(Qt::white));
  QVERIFY(!greyish(shot.pixelColor(v.onRoot(QPointF(31, 74)))) ||
          shot.pixelColor(v.onRoot(QPointF(31, 74))) != QColor(Qt::white));
}

void TstLayoutViewer::selectionThatNamesNoScreen() {
  LayoutRig rig(g_next++);
  QVERIFY(rig.ready);
  Viewer v(rig.layouts, {1280, 720}, QStringLiteral("nowhere"));
  QVERIFY(v.page->showsNoData());
  // The picker stays, so the user can choose a screen again.
  QVERIFY(visibleChild<ZelmoPopupMenu>(v.page, QStringLiteral("screenPicker")));
  v.screen.set(QStringLiteral("lay1"));
  QTRY_VERIFY(!v.page->showsNoData());
  // An empty layout map: the no-data screen alone.
  Viewer e(bj::object{}, {1280, 720}, QString());
  QVERIFY(e.page->showsNoData());
  QVERIFY(!visibleChild<ZelmoPopupMenu>(e.page, QStringLiteral("screenPicker")));
}

void TstLayoutViewer::holdingZoomRepeats() {
  LayoutRig rig(g_next++);
  QVERIFY(rig.ready);
  Viewer v(rig.layouts, {1280, 720});
  QWidget* in = v.page->zoomInButton();
  QTest::mousePress(in, Qt::LeftButton);
  QTRY_VERIFY(v.page->zoomHolder.value() >= 1.3);
  QTest::mouseRelease(in, Qt::LeftButton);
  const double released = v.page->zoomHolder.value();
  QTest::qWait(200);
  QCOMPARE(v.page->zoomHolder.value(), released);  // the repeat stopped
  // Held long enough, it stops at 4.0.
  QTest::mousePress(in, Qt::LeftButton);
  QTRY_COMPARE_WITH_TIMEOUT(v.page->zoomHolder.value(), 4.0, ZELMO_TEST_WAIT_MS);
  QTest::mouseRelease(in, Qt::LeftButton);
  QCOMPARE(v.page->zoomHolder.value(), 4.0);
  // The background was taken from the cache once; zooming only scaled it.
  QCOMPARE(v.page->backgroundLoads(), 1);
}

// A background that is not decoded yet is decoded on a worker while the page shows its
// progress; a newer choice of screen wins over a decode still under way.
void TstLayoutViewer::backgroundDecodedOffTheEventLoop() {
  LayoutRig rig(g_next++);
  QVERIFY(rig.ready);
  Viewer v(rig.layouts, {1280, 720});
  v.screen.set(QStringLiteral("lay2"));
  v.waitForBackground();
  const QSizeF lay2Size = v.page->backgroundSize();
  const size_t lay2Items = v.page->canvas()->items().size();
  LayoutBgCache::evict(LayoutBgCache::cacheKey(rig.mac(), QStringLiteral("lay1")));
  // The page's stack of views: its progress view is the third.
  const auto stacks = v.page->findChildren<QStackedLayout*>();
  QCOMPARE(stacks.size(), 1);
  bool sawProgress = false;
  auto* spinner = v.page->findChild<ProgressSpinner*>();
  QVERIFY(spinner);
  const auto watch = connect(stacks[0], &QStackedLayout::currentChanged, this, [&](int index) {
    if (index == 2) sawProgress = spinner->isVisible() || !spinner->isHidden();
  });
  v.screen.set(QStringLiteral("lay1"));
  // The choice returns before the image is decoded, with the progress shown meanwhile.
  QCOMPARE(v.page->backgroundSize(), lay2Size);
  QTRY_VERIFY(sawProgress);
  disconnect(watch);
  v.screen.set(QStringLiteral("lay2"));
  v.waitForBackground();
  QTest::qWait(300);  // lay1's decode ends meanwhile and is not shown
  QCOMPARE(v.page->backgroundSize(), lay2Size);
  QCOMPARE(v.page->canvas()->items().size(), lay2Items);
  // Chosen again, lay1 shows its background once decoded.
  LayoutBgCache::evict(LayoutBgCache::cacheKey(rig.mac(), QStringLiteral("lay1")));
  v.screen.set(QStringLiteral("lay1"));
  v.waitForBackground();
  QVERIFY(v.page->canvas()->hasImage());
  QCOMPARE(v.page->backgroundSize(), QSizeF(800, 500));
}

void TstLayoutViewer::planFitsUnderWhatStandsAbove_data() {
  QTest::addColumn<int>("above");  // the height of what stands above the page (alerts strip)
  QTest::newRow("nothing above") << 0;
  QTest::newRow("an alerts strip") << 160;
}

// The plan's window ends inside the page, whatever stands above the page on the home page:
// nothing of its bottom is hidden, the drawing scrolls within it.
void TstLayoutViewer::planFitsUnderWhatStandsAbove() {
  QFETCH(int, above);
  LayoutRig rig(g_next++);
  QVERIFY(rig.ready);
  auto root = shownRoot({1280, 720});
  auto* home = new QWidget;
  auto* col = new QVBoxLayout(home);
  col->setContentsMargins(0, 0, 0, 0);
  col->setSpacing(0);
  auto* strip = new QWidget;
  strip->setFixedHeight(above);
  col->addWidget(strip);
  Observable<QString> screen(QStringLiteral("lay1"));
  auto* page = new LayoutViewerPage(screen, rig.layouts);
  col->addWidget(page, 1);
  root->navigator()->replaceAll(home);
  settle();
  QTRY_VERIFY_WITH_TIMEOUT(!page->isDecoding(), 10000);
  settle();
  auto* window = page->findChild<QWidget*>(QStringLiteral("layoutWindow"));
  QVERIFY(window && window->isVisible());
  const QRect onHome(window->mapTo(home, QPoint(0, 0)), window->size());
  QVERIFY2(onHome.bottom() < home->height(),
           qPrintable(QStringLiteral("window bottom %1, page height %2").arg(onHome.bottom()).arg(home->height())));
  QVERIFY(window->height() >= 120);
  // A plan taller than its window says so with a bar, and scrolls to its bottom row, which
  // then shows whole.
  auto* scroll = window->findChild<QScrollArea*>();
  QVERIFY(scroll);
  const bool taller = page->canvas()->height() > scroll->viewport()->height();
  QCOMPARE(scroll->verticalScrollBar()->isVisible(), taller);
  scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum());
  settle();
  int lowest = 0;
  for (NewLayoutItems* i : page->canvas()->items())
    if (i->isVisible()) lowest = std::max(lowest, i->geometry().bottom());
  const QPoint bottom = page->canvas()->mapTo(scroll->viewport(), QPoint(0, lowest));
  QVERIFY2(
      bottom.y() < scroll->viewport()->height(),
      qPrintable(QStringLiteral("lowest item ends at %1 of %2").arg(bottom.y()).arg(scroll->viewport()->height())));
}

// A point's label and icon on the plan carry its state for readers, and follow it: a valve
// on or off, the leak sensor's alert.
void TstLayoutViewer::pointItemsSayTheirState() {
  LayoutRig rig(g_next++);
  QVERIFY(rig.ready);
  Viewer v(rig.layouts, {1280, 720});
  const auto state = [&](const char* id, const char* part) {
    NewLayoutItems* i = item(v.page, "points", id, part);
    QAccessibleInterface* a = i ? QAccessible::queryAccessibleInterface(i) : nullptr;
    return a ? a->text(QAccessible::Description) : QStringLiteral("(none)");
  };
  const QString stat = rsys().getWord("stat") + ": ";
  for (const char* id : {"vl1", "al1"})
    for (const char* part : {"label", "icon"}) QVERIFY2(state(id, part).startsWith(stat), qPrintable(state(id, part)));
  rig.push(R"({"vl1":{"stat":"off"},"al1":{"stat":"on","alert":{"A01":true}}})");
  QTRY_COMPARE(state("vl1", "label"), stat + rsys().getWord("off"));
  QTRY_COMPARE(state("vl1", "icon"), stat + rsys().getWord("off"));
  QTRY_COMPARE(state("al1", "label"), stat + rsys().getWord("on") + ", " + rsys().getWord("alert"));
  // The label is still named by the point.
  QCOMPARE(QAccessible::queryAccessibleInterface(item(v.page, "points", "vl1", "label"))->text(QAccessible::Name),
           QStringLiteral("Water main valve"));
}

ZELMO_TEST_MAIN(TstLayoutViewer)

}  // namespace tst_layout_viewer

#include "tst_layout_viewer.moc"
