// Gallery of the air-quality pages, grabbed to PNG for a look by eye (build/tests/gallery):
// the overview with tiles of every level, the room sheet with a day chart expanded, the
// room list, the room editor and the threshold editor, in °C and °F, each in a wide
// (1280x720) and a narrow (600x720) window (addresses 127.B.36.200 and up).
#include "support/test_main.h"
#include <QDir>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>

#include "ZelmoLib/commands/site_commands.h"
#include "ZelmoLib/connection/zelmo_controller.h"
#include "ZelmoPage/iaq/iaq_page.h"
#include "ZelmoPage/iaq/iaq_settings_pages.h"
#include "ZelmoWidget/iaq/iaq_controls.h"
#include "ZelmoWidget/kit/zelmo_metrics.h"
#include "fixtures/simulated_session.h"
#include "settings_support.h"
#include "a11y_audit.h"
#include "text_fit_audit.h"
#include "support/loopback.h"
#include "support/test_paths.h"
#include "support/gallery.h"

namespace tst_iaq_gallery {

using namespace zelmo;
using namespace zelmo::test;
using fixtures::SimulatedSite;
namespace bj = boost::json;

namespace {

QHostAddress galleryAddress(int n) { return zelmo::test::loopbackAddress(36, n); }

}  // namespace

class TstIaqGallery : public QObject {
  Q_OBJECT
 private Q_SLOTS:
  void initTestCase() {
    m_env = SimulatedSite::prepareProcess("iaq-gallery", galleryAddress(199));
    QVERIFY(test::await(rsys().load()));
  }
  void pages_data() {
    QTest::addColumn<QSize>("size");
    QTest::addColumn<QString>("unit");
    QTest::newRow("wide C") << QSize(1280, 720) << "C";
    QTest::newRow("narrow F") << QSize(600, 720) << "F";
  }
  void pages() {
    QFETCH(QSize, size);
    QFETCH(QString, unit);
    const QString tag = (ZelmoMetrics::isWide(size.width()) ? "wide_" : "narrow_") + unit;
    fixtures::SimulatedSession session(galleryAddress(ZelmoMetrics::isWide(size.width()) ? 200 : 201));
    QVERIFY(session.logIn());
    const auto& conn = session.conn;
    test::await(conn->sites().loadRoomIaqData());
    test::await(rsys().setTempUnit(unit));
    // Levels: Lobby orange (CO2 over its warning level), Archive yellow, the rest as they are.
    const auto push = [&](const char* p, const char* a, double v) {
      session.site.sim().push(bj::array{"cos", bj::object{{p, bj::object{{a, v}}}}});
    };
    push("iaq_co2_1", "av", 1620);
    push("iaq_pm25_1", "av", 28.4);
    push("iaq_temp_1", "av", 23.2);
    push("iaq_humi_1", "av", 52);
    push("iaq_dh1", "av", 61.3);
    push("iaq_ac1", "temp", 24.5);
    settle();
    QTest::qWait(100);
    auto& root = session.root;
    root = shownRoot(size);
    auto* page = new IaqPage;
    root->setScreen(page);
    shoot(root.get(), "iaq_overview_" + tag);
    QString lobby;
    for (const QString& id : conn->sites().roomIaqList())
      if (json::stringOr(*conn->sites().roomIaqData(id), "name") == "Lobby") lobby = id;
    {
      // The Lobby holds more values than a row of three: its tile grows to show them all,
      // with no bar, and the three cells of a row still stand side by side.
      auto* tile = root->findChild<QWidget*>("iaqTile:" + lobby);
      QVERIFY(tile);
      auto* scroll = tile->findChild<QScrollArea*>();
      QVERIFY(scroll && !scroll->verticalScrollBar()->isVisible());
      QCOMPARE(tile->height(), 158);
      auto* cells = tile->findChild<QWidget*>("iaqCells");
      QVERIFY(cells);
      QCOMPARE(cells->childrenRect().height(), 104);  // two rows of 52
    }
    page->openRoom(lobby);
    settle();
    for (auto* e : root->findChildren<IaqExpandInfo*>())
      if (e->pointId() == "iaq_co2_1") e->toggle();
    QTest::qWait(300);
    shoot(root.get(), "iaq_room_sheet_chart_" + tag);

    root.reset();
    settle();
    root = shownRoot(size);
    auto* list = new IaqMonitoringSettingsPage;
    root->setScreen(list);
    shoot(root.get(), "iaq_rooms_" + tag);
    list->openEditor(lobby);
    shoot(root.get(), "iaq_room_editor_" + tag);
    if (auto* editor = visibleChild<ModifyIaqMonitoringSettingsPage>(root.get())) {
      editor->openThresholds(QString("iaq_temp_1"));
      shoot(root.get(), "iaq_thresholds_" + tag);
    }
    test::await(rsys().setTempUnit("C"));
  }

  // Every value of the overview's tiles shows whole, with its label and unit, in each
  // gallery language, wide and narrow (addresses 127.B.36.210 and up).
  void overviewTextFits_data() {
    QTest::addColumn<QSize>("size");
    QTest::addColumn<QString>("language");
    test::addWindowLanguageRows();
  }
  void overviewTextFits() {
    QFETCH(QSize, size);
    QFETCH(QString, language);
    fixtures::SimulatedSession session(galleryAddress(210 + m_fitRuns++));
    QVERIFY(session.logIn());
    const auto& conn = session.conn;
    test::await(conn->sites().loadRoomIaqData());
    // Values of the widest kind: decimals and three digits.
    const auto push = [&](const char* p, const char* a, double v) {
      session.site.sim().push(bj::array{"cos", bj::object{{p, bj::object{{a, v}}}}});
    };
    push("iaq_co2_1", "av", 1620);
    push("iaq_pm25_1", "av", 128.4);
    push("iaq_temp_1", "av", 23.2);
    push("iaq_humi_1", "av", 56);
    settle();
    test::LanguageScope words(language);
    auto& root = session.root;
    root = shownRoot(size);
    root->setScreen(new IaqPage);
    settle();
    QTest::qWait(80);
    settle();
    QVERIFY(root->grab().toImage().save(zelmo::test::galleryDir() + "/iaq_fit_" +
                                        (ZelmoMetrics::isWide(size.width()) ? "wide" : "narrow") +
                                        test::languageSuffix(language) + ".png"));
    ZELMO_VERIFY_TEXT_FITS(root.get());
    // Every cell stands whole in what its tile shows, none scrolled out of sight.
    const auto tiles = root->findChildren<IaqTile*>();
    QVERIFY(!tiles.isEmpty());
    for (IaqTile* tile : tiles) {
      auto* viewport = tile->findChild<QScrollArea*>()->viewport();
      for (IaqInfo* cell : tile->cells())
        QVERIFY2(viewport->rect().contains(QRect(cell->mapTo(viewport, QPoint(0, 0)), cell->size())),
                 qPrintable(tile->objectName() + " " + cell->objectName()));
    }
  }

 private:
  int m_fitRuns = 0;
  std::unique_ptr<QTemporaryDir> m_env;
};

ZELMO_TEST_MAIN(TstIaqGallery)

}  // namespace tst_iaq_gallery

#include "tst_iaq_gallery.moc"
