// Gallery of the event history, grabbed to PNG for a look by eye (build/tests/gallery): the
// demo day and the filter sheet, wide (1280x720) and narrow (600x720), in English and
// Japanese, in °C and °F (addresses 127.B.27.100 and up).
#include "support/test_main.h"
#include <QDir>
#include <QTemporaryDir>

#include "ZelmoPage/shell/alert_sheet.h"
#include "ZelmoWidget/kit/lists.h"
#include "ZelmoWidget/kit/zelmo_metrics.h"
#include "tst_history_rig.h"
#include "a11y_audit.h"
#include "support/test_paths.h"
#include "support/gallery.h"

namespace tst_history_gallery {

using namespace zelmo;
using namespace zelmo::test;

namespace {}  // namespace

class TstHistoryGallery : public QObject {
  Q_OBJECT
 private Q_SLOTS:
  void initTestCase() {
    HistoryRig::next = 100;
    m_env = fixtures::SimulatedSite::prepareProcess("history-gallery", historyAddress(99));
    QVERIFY(test::await(rsys().load()));
  }
  void cleanup() { test::await(rsys().setLang(QStringLiteral("EN"))); }
  void pages_data() {
    QTest::addColumn<QSize>("size");
    QTest::addColumn<QString>("lang");
    QTest::addColumn<QString>("unit");
    QTest::newRow("wide EN") << QSize(1280, 720) << "EN"
                             << "C";
    QTest::newRow("narrow EN") << QSize(600, 720) << "EN"
                               << "F";
    QTest::newRow("wide JP") << QSize(1280, 720) << "JP"
                             << "F";
    QTest::newRow("narrow JP") << QSize(600, 720) << "JP"
                               << "C";
  }
  void pages() {
    QFETCH(QSize, size);
    QFETCH(QString, lang);
    QFETCH(QString, unit);
    test::await(rsys().setLang(lang));
    const QString tag = QString(ZelmoMetrics::isWide(size.width()) ? "wide_" : "narrow_") + lang + "_" + unit;
    HistoryRig rig;
    QVERIFY(rig.start(size));
    test::await(rsys().setTempUnit(unit));
    HistoryPage* page = rig.open();
    QCOMPARE(page->load.value(), int(HistoryPage::Load::Done));
    // Scrolled to the changes of state and operations of the morning.
    page->listView()->scrollTo(page->listView()->model()->index(22, 0), QAbstractItemView::PositionAtTop);
    shoot(rig.root.get(), "history_day_" + tag);
    page->openFilterSheet();
    settle();
    auto* tile = visibleChild<ExpandFilterTile>(rig.root.get(), "filterTile:type");
    QVERIFY(tile);
    tile->setExpanded(true);
    shoot(rig.root.get(), "history_filter_" + tag);
    // The choices span the tile: the check boxes stand at its right edge, not in a
    // narrow column in the middle.
    auto* choices = tile->findChild<MultiSelection*>();
    QVERIFY(choices && choices->isVisible());
    QVERIFY2(choices->width() >= tile->width() - 40,
             qPrintable(QStringLiteral("list %1 in tile %2").arg(choices->width()).arg(tile->width())));
    rig.root->navigator()->top()->close(true);
    settle();
    // A point's records, the filter said above them.
    page->showTarget("al1", QDate::currentDate());
    QTRY_COMPARE(page->load.value(), int(HistoryPage::Load::Done));
    settle();
    shoot(rig.root.get(), "history_point_" + tag);
    // The leak's sheet: what acted on it, with the state now of what the run acted on.
    openAlertSheet(rig.root.get(), ActiveAlert{.kind = ActiveAlert::Kind::Point,
                                               .id = "al1",
                                               .name = "Water leak",
                                               .alerts = {"A01"},
                                               .since = QDateTime(QDate::currentDate(), QTime(9, 0))});
    settle();
    auto* sheet = visibleChild<AlertSheetContent>(rig.root.get(), "alertSheetContent");
    QVERIFY(sheet);
    waitUntil([&] { return !sheet->actedTexts().isEmpty(); });
    settle();
    shoot(rig.root.get(), "alert_sheet_" + tag);
    test::await(rsys().setTempUnit("C"));
  }

 private:
  std::unique_ptr<QTemporaryDir> m_env;
};

ZELMO_TEST_MAIN(TstHistoryGallery)

}  // namespace tst_history_gallery

#include "tst_history_gallery.moc"
