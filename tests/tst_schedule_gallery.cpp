// Gallery of the schedule pages, grabbed to PNG for a look by eye (build/tests/gallery):
// the program list with the program editor, the pattern list with its editor, the timed
// editor at 1000, 750 and 600 pixels, and the tiles of every key, in English and Japanese
// (the simulated site on 127.B.25.100-149).
#include "support/test_main.h"
#include <QDir>
#include <QTemporaryDir>

#include "ZelmoWidget/kit/zelmo_metrics.h"
#include "ZelmoWidget/schedules/schedule_action_tile.h"
#include "ZelmoPage/schedules/modify_action_page.h"
#include "ZelmoPage/schedules/modify_schedule_action_page.h"
#include "ZelmoPage/schedules/modify_schedule_page.h"
#include "ZelmoPage/schedules/schedule_action_settings_page.h"
#include "ZelmoPage/schedules/schedule_settings_page.h"
#include "ZelmoWidget/kit/expand_switch_tile.h"
#include "ZelmoWidget/kit/tab_selection.h"
#include "schedule_rig.h"
#include "a11y_audit.h"
#include "support/loopback.h"
#include "support/test_paths.h"
#include "support/gallery.h"

namespace tst_schedule_gallery {

using namespace zelmo;
using namespace zelmo::test;
using fixtures::SimulatedSite;
namespace bj = boost::json;

namespace {

// Host numbers in block 25 of the test loopback range: 100 goes to the process set-up, the rigs
// count on from g_next.
QHostAddress address(int n) { return zelmo::test::loopbackAddress(25, n); }
// Each data row takes the next number, so no two rows share an address: the four rows of pages()
// and six of timedEditor() use 102 to 111 in a full run.
int g_next = 102;

// A pattern entry with every key the tiles show.
const char* kEveryKey =
    R"({"stat":"on","off_timer":"off","notify":true,"sp":24.5,"fanstep":"H","mode":"C","apu_mode":"ECO",)"
    R"("hum_sp":55.0,"sb_csp":28.0,"sb_hsp":"--","rop_proh":true,"rmode_proh":false,"rfan_proh":true,)"
    R"("rsp_proh":false,"exec":true,"enable":true,"vmode":"HX","vamount":"L","av":7})";

}  // namespace

// Mostly a picture maker: the checks make sure a page has loaded or opened before it is grabbed.
// The one layout rule tested is the tile height at the end of pages().
class TstScheduleGallery : public QObject {
  Q_OBJECT
 private Q_SLOTS:
  void initTestCase();
  // The language lives in rsys(), which all rows share. Reset here because cleanup() also runs
  // after a QVERIFY has left a test early.
  void cleanup() { test::await(rsys().setLang(QStringLiteral("EN"))); }
  void pages_data();
  void pages();
  void timedEditor_data();
  void timedEditor();

 private:
  // Held as a member so the temporary directory lasts for all rows; QTemporaryDir removes it when
  // destroyed.
  std::unique_ptr<QTemporaryDir> m_env;
};

void TstScheduleGallery::initTestCase() {
  m_env = SimulatedSite::prepareProcess("schedule-gallery", address(100));
  QVERIFY(test::await(rsys().load()));
}

void TstScheduleGallery::pages_data() {
  QTest::addColumn<int>("width");
  QTest::addColumn<QString>("lang");
  QTest::newRow("wide EN") << 1280 << "EN";
  QTest::newRow("narrow EN") << 600 << "EN";
  QTest::newRow("wide JP") << 1280 << "JP";
  QTest::newRow("narrow JP") << 600 << "JP";
}

void TstScheduleGallery::pages() {
  QFETCH(int, width);
  QFETCH(QString, lang);
  // Set before the rig and its pages exist, so they are built in the row's language.
  test::await(rsys().setLang(lang));
  ScheduleRig rig(address(g_next++));
  // Put into the site's data before rig.start(), next to the 08:00 and 18:30 entries pat1 already
  // has, so the pages read three entries.
  rig.schedule("pattern")["pat1"].as_object()["action"].as_object()["12:00"] = *json::parseObject(kEveryKey);
  QVERIFY(rig.start({width, 720}));
  // Part of each picture's name: a wide row in Japanese gives "wide_JP", so rows do not overwrite
  // each other's files.
  const QString tag = QString(ZelmoMetrics::isWide(width) ? "wide_" : "narrow_") + lang;
  auto* list = new ScheduleSettingsPage;
  rig.root->setScreen(list);
  QTRY_VERIFY(list->load.value() == int(ScheduleSettingsPage::Load::Done));
  shoot(rig.root.get(), "schedule_list_" + tag);

  list->openProgram(QStringLiteral("prog1"));
  auto* editor = waitForPage<ModifySchedulePage>(rig.root.get());
  QVERIFY(editor);
  QTRY_VERIFY(editor->load.value() == int(ModifySchedulePage::Load::Done));
  shoot(rig.root.get(), "schedule_program_" + tag);
  QVERIFY(clickWhenShown(editor, "addTarget"));
  shoot(rig.root.get(), "schedule_program_targets_" + tag);
  // The target sheet is closed before the pattern list opens, to keep it out of the next pictures.
  QVERIFY(clickNamed(rig.root.get(), "sheetClose"));
  settle();

  list->openPatterns();
  auto* patterns = waitForPage<ScheduleActionSettingsPage>(rig.root.get());
  QVERIFY(patterns);
  QVERIFY(waitFor(patterns, "patternMenu"));
  shoot(rig.root.get(), "schedule_patterns_" + tag);
  QVERIFY(choose(patterns, "patternMenu", "pat1"));
  QTRY_VERIFY(patterns->patternEditor() && patterns->patternEditor()->isVisible());
  shoot(rig.root.get(), "schedule_pattern_editor_" + tag);
  // The day's entries stand at their own height, however much room the pane has: with
  // one entry left, its tile does not stretch to fill the pane.
  ModifyScheduleActionPage* dayEditor = patterns->patternEditor();
  while (dayEditor->orderedTimes().size() > 1) dayEditor->deleteEntry(dayEditor->orderedTimes().constLast());
  // The loop took the latest time first: 18:30, then 12:00, which leaves 08:00.
  settle();
  int shownTiles = 0;
  for (auto* tile : dayEditor->findChildren<ScheduleActionTile*>()) {
    // findChildren() returns hidden tiles too; they must not enter the count.
    if (!tile->isVisible()) continue;
    ++shownTiles;
    // A tile whose height depends on its width is measured at the width it has now, others by
    // their size hint.
    const int natural = tile->hasHeightForWidth() ? tile->heightForWidth(tile->width()) : tile->sizeHint().height();
    QCOMPARE(tile->height(), natural);
  }
  // Without this count the loop above would pass with no tile checked at all.
  QCOMPARE(shownTiles, 1);
  rsys().clearPages();
  settle();
}

void TstScheduleGallery::timedEditor_data() {
  QTest::addColumn<int>("width");
  QTest::addColumn<QString>("lang");
  // Three widths in two languages make six rows, named like "750 JP".
  for (const int w : {1000, 750, 600})
    for (const QString lang : {"EN", "JP"}) QTest::newRow(qPrintable(QString("%1 %2").arg(w).arg(lang))) << w << lang;
}

void TstScheduleGallery::timedEditor() {
  QFETCH(int, width);
  QFETCH(QString, lang);
  test::await(rsys().setLang(lang));
  ScheduleRig rig(address(g_next++));
  QVERIFY(rig.start({width, 720}));
  // The editor gets its pattern directly, as an object keyed by id, plus the id to edit; no list
  // page is involved.
  auto* page = new ModifyScheduleActionPage(
      bj::object{
          {"p", bj::object{{"name", "Weekday"}, {"action", bj::object{{"07:30", *json::parseObject(kEveryKey)}}}}}},
      "p");
  rig.root->setScreen(page);
  settle();
  auto* day = page->openEditor("07:30");
  QVERIFY(day);
  settle();
  // Only these two rows are unfolded, so the picture shows their controls beside folded rows.
  for (auto* t : day->findChildren<ExpandSwitchTile*>())
    if (t->objectName() == "row_sp" || t->objectName() == "row_fanstep") t->setExpanded(true);
  shoot(rig.root.get(), QString("schedule_timed_%1_%2").arg(width).arg(lang));
  // Below the wide limit the day editor splits into tabs, so one picture cannot show it all: the
  // second tab is clicked and grabbed under the same name with "_ac" added.
  if (!ZelmoMetrics::isWide(width)) {
    auto* tabs = visibleChild<TabSelection>(day);
    QVERIFY(tabs);
    QTest::mouseClick(tabs->tabs()[1], Qt::LeftButton, {}, tabs->tabs()[1]->rect().center());
    shoot(rig.root.get(), QString("schedule_timed_%1_%2_ac").arg(width).arg(lang));
  }
}

ZELMO_TEST_MAIN(TstScheduleGallery)

}  // namespace tst_schedule_gallery

#include "tst_schedule_gallery.moc"
