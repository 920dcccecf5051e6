// Gallery of the calendar pages, grabbed to PNG for a look by eye (build/tests/gallery): the
// list with a calendar chosen, a new calendar, and the rule sheet showing both marks, in a
// wide (1280x720) and a narrow (600x720) window, in English and Japanese (addresses
// 127.B.26.100 and up).
#include "support/test_main.h"
#include <QDir>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>

#include "tst_schedule_calendar_rig.h"
#include "a11y_audit.h"
#include "support/test_paths.h"
#include "support/gallery.h"

namespace tst_schedule_calendar_gallery {

using namespace zelmo;
using namespace zelmo::test;

namespace {}  // namespace

class TstScheduleCalendarGallery : public QObject {
  Q_OBJECT
 private Q_SLOTS:
  void initTestCase() {
    CalendarRig::next = 100;
    m_env = fixtures::SimulatedSite::prepareProcess("schedule-calendar-gallery", calendarAddress(99));
    QVERIFY(test::await(rsys().load()));
  }
  void cleanup() { test::await(rsys().setLang(QStringLiteral("EN"))); }
  void pages_data() {
    QTest::addColumn<QSize>("size");
    QTest::addColumn<QString>("lang");
    QTest::newRow("wide EN") << QSize(1280, 720) << "EN";
    QTest::newRow("narrow EN") << QSize(600, 720) << "EN";
    QTest::newRow("wide JP") << QSize(1280, 720) << "JP";
    QTest::newRow("narrow JP") << QSize(600, 720) << "JP";
  }
  void pages() {
    QFETCH(QSize, size);
    QFETCH(QString, lang);
    test::await(rsys().setLang(lang));
    const QString tag = QString(ZelmoMetrics::isWide(size.width()) ? "wide_" : "narrow_") + lang;
    CalendarRig rig;
    QVERIFY(rig.start(size));
    shoot(rig.root.get(), "schedule_calendar_list_" + tag);
    ModifyCalendarPage* editor = rig.choose("calg");
    QVERIFY(editor);
    shoot(rig.root.get(), "schedule_calendar_editor_" + tag);
    Calendar* calendar = rig.openSheet(editor);
    QVERIFY(calendar);
    while (calendar->shownMonth().month() != 3) calendar->showPreviousMonth();
    shoot(rig.root.get(), "schedule_calendar_sheet_" + tag);
    auto* scroll = calendar->findChild<QScrollArea*>();
    QVERIFY(scroll);
    scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum());
    shoot(rig.root.get(), "schedule_calendar_sheet_legend_" + tag);
    rig.closeSheet();
    QVERIFY(rig.add());
    shoot(rig.root.get(), "schedule_calendar_new_" + tag);
  }

 private:
  std::unique_ptr<QTemporaryDir> m_env;
};

ZELMO_TEST_MAIN(TstScheduleCalendarGallery)

}  // namespace tst_schedule_calendar_gallery

#include "tst_schedule_calendar_gallery.moc"
#include "ZelmoWidget/kit/zelmo_metrics.h"
