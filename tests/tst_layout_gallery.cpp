// Gallery of the layout screens (127.B.19.30-39): the simulator's demo layouts in the
// viewer, wide and narrow, zoomed, after a push, with the point and group sheets over them;
// PNGs under build/tests/gallery.
#include "support/test_main.h"
#include <QDir>
#include <QTest>

#include "a11y_audit.h"
#include "ZelmoPage/layout/layout_viewer_page.h"
#include "ZelmoWidget/layout/layout_items.h"
#include "ZelmoWidget/layout/layout_sheets.h"
#include "frame_support.h"
#include "tst_layout_rig.h"
#include "support/test_paths.h"
#include "support/gallery.h"

namespace tst_layout_gallery {

using namespace zelmo;
using namespace zelmo::test;

namespace {
// Opens the layout viewer on the simulated site and saves one picture for each data row. The
// set-up logs in once, and both tests share the layouts that were read then, while each row gets
// its own root view, screen selection and page. A row waits for the background to be decoded, then
// zooms or clicks an item, and is shot under its row tag. The finder here gives the sheet test its
// item by target id and element name, or null when the canvas has no such item.
NewLayoutItems* item(LayoutViewerPage* page, const QString& id, const QString& name) {
  for (NewLayoutItems* i : page->canvas()->items())
    if (i->element().targetId == id && i->element().name == name) return i;
  return nullptr;
}
}  // namespace

class TstLayoutGallery : public QObject {
  Q_OBJECT
 private Q_SLOTS:
  void initTestCase() {
    m_env = fixtures::SimulatedSite::prepareProcess(QStringLiteral("layout-gallery"), layoutLoopback(30));
    // The login, the pages and the sheets come after this, so the words are there before a picture
    // is taken.
    QVERIFY(test::await(rsys().load()));  // the word table
    m_rig = std::make_unique<LayoutRig>(31);
    QVERIFY(m_rig->ready);
  }
  // Dropped here and not with the test object, so the session ends while the temporary directory
  // in m_env still exists.
  void cleanupTestCase() { m_rig.reset(); }

  void screens_data() {
    QTest::addColumn<QString>("screen");
    QTest::addColumn<QSize>("window");
    QTest::addColumn<int>("zoomIns");
    for (const char* s : {"lay1", "lay2"}) {
      // The row tag becomes part of the picture's name: "lay1_wide" is shot as "layout_lay1_wide",
      // so renaming a row renames its picture.
      QTest::addRow("%s_wide", s) << QString::fromLatin1(s) << QSize(1280, 720) << 0;
      QTest::addRow("%s_narrow", s) << QString::fromLatin1(s) << QSize(600, 720) << 0;
    }
    // Each click adds 0.1 to the zoom, so five clicks lead from 1.0 to 1.5.
    QTest::addRow("lay1_zoom_1.5") << QStringLiteral("lay1") << QSize(1280, 720) << 5;
  }
  void screens() {
    QFETCH(QString, screen);
    QFETCH(QSize, window);
    QFETCH(int, zoomIns);
    auto root = shownRoot(window);
    Observable<QString> holder(screen);
    auto* page = new LayoutViewerPage(holder, m_rig->layouts);
    root->navigator()->replaceAll(page);
    settle();
    // The decode runs on a worker; a picture taken earlier would show the progress view in place
    // of the plan.
    QTRY_VERIFY_WITH_TIMEOUT(!page->isDecoding(), ZELMO_TEST_WAIT_MS);
    settle();
    for (int i = 0; i < zoomIns; ++i) QTest::mouseClick(page->zoomInButton(), Qt::LeftButton);
    shoot(root.get(), "layout_" + QString::fromLatin1(QTest::currentDataTag()));
  }

  void sheets_data() {
    QTest::addColumn<QString>("target");
    QTest::addColumn<QSize>("window");
    QTest::newRow("point_sheet_wide") << QStringLiteral("ac1") << QSize(1280, 720);
    QTest::newRow("point_sheet_narrow") << QStringLiteral("ac1") << QSize(600, 720);
    QTest::newRow("group_sheet_wide") << QStringLiteral("grp1") << QSize(1280, 720);
    QTest::newRow("group_sheet_narrow") << QStringLiteral("grp1") << QSize(600, 720);
  }
  void sheets() {
    QFETCH(QString, target);
    QFETCH(QSize, window);
    auto root = shownRoot(window);
    Observable<QString> holder(QStringLiteral("lay1"));
    auto* page = new LayoutViewerPage(holder, m_rig->layouts);
    root->navigator()->replaceAll(page);
    settle();
    QTRY_VERIFY_WITH_TIMEOUT(!page->isDecoding(), ZELMO_TEST_WAIT_MS);
    settle();
    NewLayoutItems* icon = item(page, target, QStringLiteral("icon"));
    QVERIFY(icon);
    // The position is in the icon's own coordinates, hence the centre of its rect() and not of its
    // geometry().
    QTest::mouseClick(icon, Qt::LeftButton, {}, icon->rect().center());
    // The sheet need not be there when the click returns, so its box is polled for before the
    // shot.
    QTRY_VERIFY(visibleChild<QWidget>(root.get(), "bottomSheetBox"));
    shoot(root.get(), "layout_" + QString::fromLatin1(QTest::currentDataTag()));
  }

 private:
  std::unique_ptr<QTemporaryDir> m_env;
  std::unique_ptr<LayoutRig> m_rig;
};

ZELMO_TEST_MAIN(TstLayoutGallery)

}  // namespace tst_layout_gallery

#include "tst_layout_gallery.moc"
