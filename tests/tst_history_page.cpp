// The event history page against the simulator, driven as a user does: the demo day in the
// reverse of the reply's order, filters ticked in the filter sheet, day steps across the
// daylight-saving changes, the order toggle without a request, and failed or overtaken
// loads (addresses 127.B.27.10 and up).
#include "support/test_main.h"
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <ctime>

#include "ZelmoLib/settings/app_paths.h"
#include "ZelmoLib/timing.h"
#include "ZelmoPage/shell/alert_sheet.h"
#include "ZelmoWidget/kit/buttons.h"
#include "ZelmoWidget/kit/date_fields.h"
#include "ZelmoWidget/kit/lists.h"
#include "ZelmoWidget/kit/panels.h"
#include "settings_support.h"
#include "support/timing_scope.h"
#include "tst_history_rig.h"

namespace tst_history_page {

using namespace zelmo;
using namespace zelmo::test;
namespace bj = boost::json;
using namespace std::chrono_literals;

namespace {

// Returns the page's own group, so the options read through it are those of the day now loaded. A
// name that is not one of the first three falls through to the operators.
HistoryPage::Group& groupOf(HistoryPage* page, const QString& name) {
  if (name == "type") return page->typeGroup;
  if (name == "action") return page->actionGroup;
  if (name == "target") return page->targetGroup;
  return page->operatorGroup;
}

// Ticks `value` in the filter sheet's tile `group`, opening the tile first.
void tick(RootView* root, HistoryPage* page, const QString& group, const QString& value) {
  // A QVERIFY that fails in here leaves tick() alone: the failure is recorded, but the calling
  // test goes on with its next line.
  auto* tile = visibleChild<ExpandFilterTile>(root, "filterTile:" + group);
  QVERIFY(tile);
  // A click on the head toggles the tile. Ticking twice in one group must not click it again, or
  // the second tick would find the list closed.
  if (!tile->isExpanded()) {
    auto* head = tile->findChild<QWidget*>("filterHead");
    QTest::mouseClick(head, Qt::LeftButton, {}, head->rect().center());
    settle();
  }
  MultiSelection* list = tile->list();
  QVERIFY(list && list->isVisible());
  // The list shows the options in the order of the group, so the position of the key is also the
  // row to click.
  int row = 0;
  bool found = false;
  for (const auto& [k, v] : groupOf(page, group).options) {
    if (json::toQ(k) == value) {
      found = true;
      break;
    }
    ++row;
  }
  QVERIFY2(found, qPrintable(group + ": " + value));
  // A row out of view has a rectangle outside the viewport, where the click would miss it, so it
  // is scrolled into view before rowRect is asked.
  list->view()->scrollTo(list->view()->model()->index(row, 0));
  settle();
  QTest::mouseClick(list->view()->viewport(), Qt::LeftButton, {}, list->view()->rowRect(row).center());
  settle();
}

// Takes the first word of each row: "23:58 Meeting room A" gives "23:58". It suits the view of one
// day only, since in a range the time begins with the day, as in "3/3 11:00".
QStringList timesOf(HistoryPage* page) {
  QStringList times;
  for (const QString& r : shownRows(page)) times << r.section(' ', 0, 0);
  return times;
}

// One history record as the controller sends it: time stamp (yyyyMMddHHmm), type, action, target
// id, details, operator. The array copies the strings, so callers may pass the short-lived result
// of qPrintable.
bj::array record(const char* stamp, const char* type, const char* op) {
  return bj::array{stamp, type, "login", "", bj::object{}, op};
}

}  // namespace

// Each test builds its own HistoryRig, so its changes to the simulated site end with it. The usual
// order is to start the rig, change the model's "history", open the page and then wait for its
// load state before looking at rows. Names and states that the client reads while connecting are
// changed before start(). The language belongs to the process and not to the rig, so a test that
// changes it has to set it back.
class TstHistoryPage : public QObject {
  Q_OBJECT
 private Q_SLOTS:
  void initTestCase();
  void cleanup() { settle(); }
  void firstOpening();
  void filters_data();
  void filters();
  void filterKeptAcrossDays();
  void daySteps_data();
  void daySteps();
  void rangeOfDaysSavedAsCsv();
  void orderToggleSendsNothing();
  void accessibleTextsInTheLanguage();
  void failedLoadSaysUnread_data();
  void failedLoadSaysUnread();
  void overtakenLoadIsNotShown();
  void nextDayStopsAtToday();
  void rowsFollowTheWindowWidth();
  void alertSheetListsWhatActed_data();
  void alertSheetListsWhatActed();
  void alertSheetLeadsToThePointsHistory();
  void alertSheetShowsWhatTheRunLeft();
  void csvNamesTheTargets();
  void newRecordsOfTodayArrive();
  void leakRecordsReadAlike();

 private:
  // QTemporaryDir deletes its directory when destroyed, so the member holds the process's
  // directory until the last test is over.
  std::unique_ptr<QTemporaryDir> m_env;
};

void TstHistoryPage::initTestCase() {
  // Day steps are checked across the changes of this zone.
  qputenv("TZ", "Europe/Berlin");
  // Makes the C library read TZ again. It comes before the rigs and pages, so that no date is
  // worked out in the machine's own zone.
  tzset();
  // The rigs count their addresses up from here, and the process itself takes 9, just below them.
  // The gallery test starts at 100, which keeps the two programs apart when they run side by side.
  HistoryRig::next = 10;
  m_env = fixtures::SimulatedSite::prepareProcess("history-page", historyAddress(9));
  QVERIFY(test::await(rsys().load()));
}

void TstHistoryPage::firstOpening() {
  HistoryRig rig;
  QVERIFY(rig.start());
  HistoryPage* page = rig.open();
  QCOMPARE(page->load.value(), int(HistoryPage::Load::Done));
  QCOMPARE(page->dateProvider.value(), QDate::currentDate());
  // Every record of the day, malformed ones too, newest first.
  const int total = int(page->historyData.size());
  // A lower bound, so records may be added to the demo day. The rows are then compared with the
  // exact number the page holds.
  QVERIFY(total >= 36);
  QTRY_COMPARE(shownRows(page).size(), total);
  // The malformed record comes first because the list is the reply turned round, not sorted by
  // time; a record without a readable time still has its place.
  const HistoryRowText first = page->listView()->historyModel()->rowText(0);
  QCOMPARE(first.detail, QString("garbage"));
  QCOMPARE(page->listView()->historyModel()->rowText(total - 1).time, QString("00:02"));
  // The bar's save icon stands at its right end, where every page's bar has it.
  auto* csv = page->findChild<QWidget*>("csvButton");
  auto* filter = page->findChild<QWidget*>("filterButton");
  // geometry() is relative to the parent, so comparing the two positions means something only when
  // both buttons share one.
  QVERIFY(csv && filter && csv->parentWidget() == filter->parentWidget());
  QVERIFY(csv->geometry().left() > filter->geometry().right());
  page->openFilterSheet();
  settle();
  // Without a filter each tile shows a dash and not the names of all its choices.
  for (const char* group : {"type", "action", "target", "operator"}) {
    auto* tile = visibleChild<ExpandFilterTile>(rig.root.get(), QString("filterTile:") + group);
    QVERIFY(tile);
    QCOMPARE(tile->subtitle(), QString("\u2014"));
  }
}

// Ticks in the filter sheet -> the rows shown (times, newest first; "D" is today's date).
void TstHistoryPage::filters_data() {
  // A tick is "group:key". For types and actions the key is the record's own word, for targets it
  // is the name shown. In the summary a word in braces stands for its translation.
  QTest::addColumn<QStringList>("ticks");
  QTest::addColumn<QStringList>("times");
  QTest::addColumn<QString>("summary");  // group:summary of one tile afterwards
  QTest::newRow("one type") << QStringList{"type:system"} << QStringList{"18:30", "17:00", "14:00", "13:00", "08:11",
                                                                         "08:10", "07:46", "07:45", "00:15", "00:02"}
                            << "type:{system}";
  // Ticks within one group add up: alerts and errors are both shown. The summary follows the order
  // of the options, not that of the ticks, so error comes first though alert was ticked first.
  QTest::newRow("two types") << QStringList{"type:alert", "type:error"}
                             << QStringList{"17:01", "11:31", "11:30", "09:16", "09:15"} << "type:{error} | {alert}";
  // Groups narrow each other: the rows are of type op or system and also by Admin. "D17" is a
  // malformed stamp, today's date and a bare hour, which the list shows as it stands.
  QTest::newRow("types and an operator") << QStringList{"type:op", "type:system", "operator:Admin"}
                                         << QStringList{"18:30", "D17", "16:00", "10:31", "08:02", "07:46"}
                                         << "operator:Admin";
  QTest::newRow("an operator drops records without one")
      << QStringList{"operator:User"} << QStringList{"08:03"} << "operator:User";
  QTest::newRow("a target by name") << QStringList{"target:Büro Nord"} << QStringList{"11:30", "09:15"} << "target:ac3";
  // One tick on the shared name covers both points, and the summary lists both ids.
  QTest::newRow("a name two points bear")
      << QStringList{"target:Reception"} << QStringList{"15:00", "13:00", "08:11", "08:10"} << "target:ac5 | ac8";
  // The record's target is no longer among the points, so it is offered under its id and can still
  // be filtered.
  QTest::newRow("a target the point list lacks")
      << QStringList{"target:gone9"} << QStringList{"16:00"} << "target:gone9";
  QTest::newRow("an action") << QStringList{"action:find"} << QStringList{"17:00", "08:10"} << "action:{find}";
  // The second tick takes the first one back. An empty list of times stands for "no filter", that
  // is, for all rows of the day.
  QTest::newRow("ticked and unticked") << QStringList{"action:find", "action:find"} << QStringList() << "action:";
}

void TstHistoryPage::filters() {
  QFETCH(QStringList, ticks);
  QFETCH(QStringList, times);
  QFETCH(QString, summary);
  HistoryRig rig;
  // ac5 takes the name of ac8.
  rig.model()["points"].as_object()["ac5"].as_object()["name"] = "Reception";
  QVERIFY(rig.start());
  HistoryPage* page = rig.open();
  const int total = int(page->historyData.size());
  page->openFilterSheet();
  settle();
  // The value is all that follows the first colon, so a value may itself contain one.
  for (const QString& t : ticks) tick(rig.root.get(), page, t.section(':', 0, 0), t.section(':', 1));
  settle();
  const QString today = QDate::currentDate().toString("yyyyMMdd");
  if (times.isEmpty()) {
    QCOMPARE(shownRows(page).size(), total);
  } else {
    // The date is filled in here because the table has only the placeholder; "D17" becomes the ten
    // digits of today's date and 17.
    times.replaceInStrings("D17", today + "17");
    QCOMPARE(timesOf(page), times);
  }
  const QString group = summary.section(':', 0, 0);
  QString expected = summary.section(':', 1);
  for (const char* key : {"system", "error", "alert", "find"})
    expected.replace(QString("{%1}").arg(key), rsys().getWord(key));
  auto* tile = visibleChild<ExpandFilterTile>(rig.root.get(), "filterTile:" + group);
  QTRY_COMPARE(tile->subtitle(), expected.isEmpty() ? QString("\u2014") : expected);
}

// The filter belongs to the page and outlives a day step, while the choices offered are rebuilt
// from the records of the day shown. The test walks through the case where the two no longer
// overlap.
void TstHistoryPage::filterKeptAcrossDays() {
  HistoryRig rig;
  QVERIFY(rig.start());
  const QDate today = QDate::currentDate();
  // Yesterday gets a single record, of type func. The demo day of today is not kept in "history"
  // and still offers "alert" to tick. bj::value() makes the record one element; bare braces round
  // an array could be taken as a copy of it.
  rig.model()["history"] =
      bj::array{bj::value(record(qPrintable(today.addDays(-1).toString("yyyyMMdd") + "0900"), "func", ""))};
  HistoryPage* page = rig.open();
  page->openFilterSheet();
  settle();
  tick(rig.root.get(), page, "type", "alert");
  Route* sheet = rig.root->navigator()->top();
  // The sheet lies over the page, so it has to be closed before the page's day buttons can be
  // clicked.
  QVERIFY(sheet && clickNamed(sheet, "sheetClose"));
  settle();
  QVERIFY(clickNamed(page, "previousDay"));
  QTRY_COMPARE(page->load.value(), int(HistoryPage::Load::Done));
  settle();
  // Yesterday has no alert: nothing shows, the sheet no longer offers "alert", the tile
  // still names it.
  QVERIFY(visibleChild<QWidget>(page, "noData"));
  QVERIFY(shownRows(page).isEmpty());
  page->openFilterSheet();
  settle();
  QVERIFY(!page->typeGroup.options.contains("alert"));
  QCOMPARE(visibleChild<ExpandFilterTile>(rig.root.get(), "filterTile:type")->subtitle(), rsys().getWord("alert"));
  // The next tick covers the offered types only, and drops "alert".
  tick(rig.root.get(), page, "type", "func");
  QTRY_COMPARE(page->filters.type, QStringList{"func"});
  QCOMPARE(shownRows(page).size(), 1);
}

// In 2026 Berlin changes its clocks on 29 March and 25 October. A step of 24 hours would go wrong
// there: from midnight on 25 October it ends at 23:00 of the same day, and back from midnight on
// 30 March it ends at 23:00 on the 28th and skips the 29th.
void TstHistoryPage::daySteps_data() {
  QTest::addColumn<QDate>("start");
  QTest::addColumn<int>("step");
  QTest::newRow("into summer time") << QDate(2026, 3, 28) << 1;
  QTest::newRow("back out of summer time") << QDate(2026, 3, 30) << -1;
  QTest::newRow("into winter time") << QDate(2026, 10, 24) << 1;
  QTest::newRow("back out of winter time") << QDate(2026, 10, 26) << -1;
}

void TstHistoryPage::daySteps() {
  QFETCH(QDate, start);
  QFETCH(int, step);
  HistoryRig rig;
  QVERIFY(rig.start());
  bj::array log;
  // Covers the three days shown, the day before them and the day after. A day whose limits are an
  // hour off would pick up the 23:55 or 00:05 record of a neighbour and show more or fewer than
  // two rows.
  for (int i = -1; i <= 3; ++i) {
    const QDate d = start.addDays(i * step);
    // One record just after midnight and one just before the next one.
    for (const char* t : {"0005", "2355"})
      log.push_back(record(qPrintable(d.toString("yyyyMMdd") + t), "system", qPrintable(d.toString("MMdd"))));
  }
  rig.model()["history"] = log;
  HistoryPage* page = rig.open();
  page->dateProvider.set(start);
  QTRY_COMPARE(page->load.value(), int(HistoryPage::Load::Done));
  // Three days are checked and each ends with a click, so the field stands three steps from the
  // start afterwards: 31 March for the first row.
  for (int i = 0; i <= 2; ++i) {
    const QDate d = start.addDays(i * step);
    QTRY_COMPARE(page->selectedDate, d);
    QTRY_COMPARE(shownRows(page).size(), 2);
    // The operator field of each record holds its own date, so the title proves which day the row
    // belongs to and not just that two rows arrived.
    QCOMPARE(page->listView()->historyModel()->rowText(0).title, rsys().getWord("login") + ": " + d.toString("MMdd"));
    QCOMPARE(timesOf(page), QStringList({"23:55", "00:05"}));
    QVERIFY(clickNamed(page, step > 0 ? "nextDay" : "previousDay"));
    settle();
  }
  // The date field follows the steps.
  QTRY_COMPARE(page->findChild<DateSelector*>("historyDate")->shownDate(), start.addDays(3 * step));
}

// A range of days: the records of every day, each row's time with its day, and the rows
// shown (filters and order as on screen) saved as a CSV file with its headings.
void TstHistoryPage::rangeOfDaysSavedAsCsv() {
  HistoryRig rig;
  QVERIFY(rig.start());
  rig.model()["history"] = bj::array{
      bj::value(record("202603010900", "system", "Admin")), bj::value(record("202603021000", "system", "User")),
      bj::value(record("202603031100", "func", "")), bj::value(record("202603041200", "system", "Admin"))};
  HistoryPage* page = rig.open();
  page->dateProvider.set(QDate(2026, 3, 1));
  QTRY_COMPARE(page->load.value(), int(HistoryPage::Load::Done));
  QTRY_COMPARE(shownRows(page).size(), 1);
  // One day: the time alone.
  QCOMPARE(page->listView()->historyModel()->rowText(0).time, QString("09:00"));
  auto* last = page->findChild<DateSelector*>("historyLastDate");
  QVERIFY(last && last->isVisible());
  // The second field takes its limits from the first day: it cannot go before 1 March, and from
  // there it reaches to the 31st.
  QCOMPARE(last->firstDate(), QDate(2026, 3, 1));
  QCOMPARE(last->lastDate(), QDate(2026, 3, 31));
  // A new last day loads again and counts in full: the record of 3 March 11:00 is in, that of the
  // 4th is not.
  page->lastDateProvider.set(QDate(2026, 3, 3));
  QTRY_COMPARE(page->load.value(), int(HistoryPage::Load::Done));
  QTRY_COMPARE(shownRows(page).size(), 3);
  QCOMPARE(last->shownDate(), QDate(2026, 3, 3));
  QStringList times;
  for (int r = 0; r < 3; ++r) times << page->listView()->historyModel()->rowText(r).time;
  // As soon as the range covers more than one day, the rows carry day and month in front of the
  // time.
  QCOMPARE(times, QStringList({"3/3 11:00", "2/3 10:00", "1/3 09:00"}));
  // The CSV file holds what the list shows: the filter leaves out the function record.
  page->openFilterSheet();
  settle();
  tick(rig.root.get(), page, "type", "system");
  Route* sheet = rig.root->navigator()->top();
  QVERIFY(sheet && clickNamed(sheet, "sheetClose"));
  settle();
  QTRY_COMPARE(shownRows(page).size(), 2);
  QVERIFY(clickNamed(page, "csvButton"));
  // Saving puts a route of its own on top of the page; it stays there until it is closed further
  // down.
  QTRY_VERIFY(rig.root->navigator()->top() != Route::of(page));
  QFile file(QDir(paths::downloadsDir()).filePath("event_history 01032026-03032026.csv"));
  // The file can exist before its content is written, so the wait is for a size above zero too.
  QTRY_VERIFY(file.exists() && file.size() > 0);
  QVERIFY(file.open(QIODevice::ReadOnly));
  // The file begins with a byte order mark and ends its lines with CR LF. Left in place, the mark
  // would stick to the first heading and spoil the comparison.
  const QStringList rows = QString::fromUtf8(file.readAll()).remove(QChar(0xFEFF)).split("\r\n", Qt::SkipEmptyParts);
  QCOMPARE(rows.size(), 3);
  QCOMPARE(rows[0], QStringList({rsys().getWord("time"), rsys().getWord("type"), rsys().getWord("action"),
                                 rsys().getWord("hist_detail"), rsys().getWord("target"), rsys().getWord("operator")})
                        .join(','));
  // The file spells the date out with its year, unlike the list, and keeps the order on screen: 2
  // March before 1 March.
  QVERIFY2(rows[1].startsWith("02/03/2026 10:00,") && rows[1].endsWith(",User"), qPrintable(rows[1]));
  QVERIFY2(rows[2].startsWith("01/03/2026 09:00,") && rows[2].endsWith(",Admin"), qPrintable(rows[2]));
  rig.root->navigator()->top()->close(true);
  settle();
  // A new first day keeps the last day...
  page->dateProvider.set(QDate(2026, 3, 2));
  QTRY_COMPARE(page->load.value(), int(HistoryPage::Load::Done));
  QCOMPARE(page->lastDateProvider.value(), QDate(2026, 3, 3));
  QCOMPARE(last->shownDate(), QDate(2026, 3, 3));
  // The range is now 2 to 3 March. The type filter set above still holds, so the function record
  // of the 3rd stays hidden and one row is left.
  QTRY_COMPARE(shownRows(page).size(), 1);
  QCOMPARE(page->listView()->historyModel()->rowText(0).time, QString("2/3 10:00"));
  // ...unless it would come before it.
  page->dateProvider.set(QDate(2026, 3, 4));
  // The first day has passed the last one, which is pulled along to 4 March; the range is again a
  // single day with its one record.
  QTRY_COMPARE(page->lastDateProvider.value(), QDate(2026, 3, 4));
  QTRY_COMPARE(shownRows(page).size(), 1);
}

// The order is a matter of the view alone: the rows at hand are turned round, and turning them
// twice gives the first list again.
void TstHistoryPage::orderToggleSendsNothing() {
  HistoryRig rig;
  QVERIFY(rig.start());
  HistoryPage* page = rig.open();
  const QStringList newestFirst = shownRows(page);
  // Attached after the page has loaded, so it counts only what the toggle causes.
  QSignalSpy requests(&rig.site.sim(), &sim::Simulator::requestHandled);
  QVERIFY(clickNamed(page, "orderToggle"));
  settle();
  QStringList oldestFirst = shownRows(page);
  std::reverse(oldestFirst.begin(), oldestFirst.end());
  QCOMPARE(oldestFirst, newestFirst);
  QCOMPARE(page->findChild<StdIconButton*>("orderToggle")->asset(), QString("assets/icons/chevron_down.svg"));
  QVERIFY(clickNamed(page, "orderToggle"));
  settle();
  QCOMPARE(shownRows(page), newestFirst);
  // Gives a request sent with a short delay the time to arrive; without the wait a count of 0
  // would prove little.
  QTest::qWait(50);
  QCOMPARE(requests.count(), 0);
}

void TstHistoryPage::accessibleTextsInTheLanguage() {
  // Set before the page is built, so the names given at construction are already Japanese.
  test::await(rsys().setLang(QStringLiteral("JP")));
  HistoryRig rig;
  QVERIFY(rig.start());
  HistoryPage* page = rig.open();
  QCOMPARE(page->findChild<QWidget*>("previousDay")->accessibleName(), QString::fromUtf8("前日"));
  QCOMPARE(page->findChild<QWidget*>("nextDay")->accessibleName(), QString::fromUtf8("翌日"));
  auto* order = page->findChild<QWidget*>("orderToggle");
  QCOMPARE(order->accessibleName(), QString::fromUtf8("新しい順"));
  QVERIFY(clickNamed(page, "orderToggle"));
  settle();
  // The same button takes a new name when toggled: it tells the order now in force and so has to
  // change with it.
  QCOMPARE(order->accessibleName(), QString::fromUtf8("古い順"));
  test::await(rsys().setLang(QStringLiteral("EN")));
}

// A refusal is answered at once; silence ends only when the reply timeout runs out. Both must lead
// to the same failed state.
void TstHistoryPage::failedLoadSaysUnread_data() {
  QTest::addColumn<bool>("silent");
  QTest::newRow("refused") << false;
  QTest::newRow("silent") << true;
}

void TstHistoryPage::failedLoadSaysUnread() {
  QFETCH(bool, silent);
  HistoryRig rig;
  QVERIFY(rig.start());
  // Short only for the load left unanswered.
  test::TimingScope shorter;
  // start() has run with the normal timeout by now, so only the page's own load is cut to 1500 ms.
  if (silent) shorter->replyTimeout = 1500ms;
  // Set after start(), and for one get_history only, so the failure hits the first load of the
  // page.
  rig.site.sim().model().failOnce("get_history",
                                  silent ? sim::SiteModel::Failure::Silent : sim::SiteModel::Failure::Refuse);
  HistoryPage* page = rig.open();
  // Waits for the end of the load and not for Failed, so a load that wrongly ends as Done is
  // caught by the check below instead of running into the timeout.
  QTRY_VERIFY_WITH_TIMEOUT(page->load.value() != int(HistoryPage::Load::Running), ZELMO_TEST_WAIT_MS);
  settle();
  // A day that could not be read is no day without records.
  QCOMPARE(page->load.value(), int(HistoryPage::Load::Failed));
  QVERIFY(visibleChild<QWidget>(page, "readFailed"));
  QVERIFY(!visibleChild<EmptyScreen>(page, "noData"));
  QVERIFY(shownRows(page).isEmpty());
}

// A reply that comes after a newer request must be dropped. Yesterday has one record and the day
// before it none, so the number of rows tells whose answer is shown.
void TstHistoryPage::overtakenLoadIsNotShown() {
  HistoryRig rig;
  QVERIFY(rig.start());
  const QDate today = QDate::currentDate();
  rig.model()["history"] =
      bj::array{bj::value(record(qPrintable(today.addDays(-1).toString("yyyyMMdd") + "0900"), "func", ""))};
  HistoryPage* page = rig.open();
  // Two steps before the first answer: the day shown is the one asked last.
  page->stepDay(-2);
  page->stepDay(1);
  QTRY_COMPARE(page->load.value(), int(HistoryPage::Load::Done));
  // Leaves time for a late answer to the first request, which would empty the list again.
  QTest::qWait(100);
  settle();
  QCOMPARE(page->selectedDate, today.addDays(-1));
  QCOMPARE(shownRows(page).size(), 1);
}

void TstHistoryPage::nextDayStopsAtToday() {
  HistoryRig rig;
  QVERIFY(rig.start());
  HistoryPage* page = rig.open();
  const QDate today = QDate::currentDate();
  QTRY_COMPARE(page->load.value(), int(HistoryPage::Load::Done));
  auto* next = page->findChild<QAbstractButton*>("nextDay");
  QVERIFY(next && !next->isEnabled());
  QCOMPARE(page->findChild<DateSelector*>("historyDate")->lastDate(), today);
  // The button is disabled and would hide a missing limit, so the step is also called directly:
  // the page itself has to stop at today.
  page->stepDay(1);
  QTest::mouseClick(next, Qt::LeftButton);
  settle();
  QCOMPARE(page->selectedDate, today);
  QVERIFY(clickNamed(page, "previousDay"));
  QTRY_COMPARE(page->selectedDate, today.addDays(-1));
  // The button is enabled and disabled again as the day moves, not just set up once when the page
  // opens.
  QTRY_VERIFY(next->isEnabled());
  QVERIFY(clickNamed(page, "nextDay"));
  QTRY_COMPARE(page->selectedDate, today);
  QTRY_VERIFY(!next->isEnabled());
}

// 681 and 680 pixels are the two sides of the limit: the wide layout has rows of 45 pixels, the
// narrow one rows of 75.
void TstHistoryPage::rowsFollowTheWindowWidth() {
  HistoryRig rig;
  QVERIFY(rig.start({681, 720}));
  HistoryPage* page = rig.open();
  QVERIFY(page->listView()->isWide());
  QCOMPARE(page->listView()->rowHeight(), 45);
  rig.root->resize(680, 720);
  settle();
  QVERIFY(!page->listView()->isWide());
  QCOMPARE(page->listView()->rowHeight(), 75);
  // The second row has 83 pixels above it, 8 more than one row is high. The positions have to be
  // laid out anew after the resize and not kept from the wide layout.
  QTRY_COMPARE(page->listView()->visualRect(page->listView()->model()->index(1, 0)).top(), 83);
}

ZELMO_TEST_MAIN(TstHistoryPage)
// An alert's sheet lists the runs that acted on points from the time the flag was seen; one
// already set at the first reading counts from the day's last record that raised it.
void TstHistoryPage::alertSheetListsWhatActed_data() {
  // "atStart" marks a flag found at the first reading, whose "since" is only the time of that
  // reading. The start is then looked up in the day's records. For ac1 that means runs from 06:30
  // on are listed although "since" says 12:00.
  QTest::addColumn<QString>("point");
  QTest::addColumn<QString>("since");
  QTest::addColumn<bool>("atStart");
  QTest::addColumn<QStringList>("times");
  QTest::newRow("seen as it came") << "al1"
                                   << "09:16" << false << QStringList{"09:30", "10:10", "11:00"};
  // The same point as in the row above, seen ten minutes past three hours earlier: the run at
  // 06:30 now falls into the time counted.
  QTest::newRow("seen early") << "al1"
                              << "06:00" << false << QStringList{"06:30", "09:30", "10:10", "11:00"};
  // al1's last raise is at 11:31: nothing ran after it.
  QTest::newRow("set before, last raise") << "al1"
                                          << "12:00" << true << QStringList{};
  // No record raised ac1's flag this day: the whole day counts.
  QTest::newRow("set before, no raise") << "ac1"
                                        << "12:00" << true << QStringList{"06:30", "09:30", "10:10", "11:00"};
}

void TstHistoryPage::alertSheetListsWhatActed() {
  QFETCH(QString, point);
  QFETCH(QString, since);
  QFETCH(bool, atStart);
  QFETCH(QStringList, times);
  HistoryRig rig;
  QVERIFY(rig.start());
  ActiveAlert alert{.kind = ActiveAlert::Kind::Point,
                    .id = point,
                    .name = point,
                    .alerts = {"alert"},
                    .since = QDateTime(QDate::currentDate(), QTime::fromString(since, "HH:mm")),
                    .seenAtStart = atStart};
  // The sheet opens first and reads the history afterwards, so its content is complete only some
  // time later.
  openAlertSheet(rig.root.get(), alert);
  settle();
  auto* content = visibleChild<AlertSheetContent>(rig.root.get(), "alertSheetContent");
  QVERIFY(content);
  auto* note = content->findChild<QLabel*>("alertActedNote");
  // The note shows the loading text until the history has been read. Checking the list earlier
  // would take "still loading" for "nothing acted".
  QTRY_VERIFY(note->text() != rsys().getWord("loading"));
  QStringList shown;
  // The first five characters are the time. The sheet lists the runs oldest first, the reverse of
  // the page's usual order.
  for (const QString& t : content->actedTexts()) shown << t.left(5);
  QCOMPARE(shown, times);
  // isVisibleTo asks whether the note would show with its content, so the answer does not depend
  // on the windows above it.
  QCOMPARE(note->isVisibleTo(content), times.isEmpty());
  if (times.isEmpty()) QCOMPARE(note->text(), rsys().getWord("alert_nothing_acted"));
}

void TstHistoryPage::alertSheetLeadsToThePointsHistory() {
  HistoryRig rig;
  QVERIFY(rig.start());
  ActiveAlert alert{.kind = ActiveAlert::Kind::Point,
                    .id = "al1",
                    .name = "Water leak",
                    .alerts = {"alert"},
                    .since = QDateTime(QDate::currentDate(), QTime(9, 16))};
  openAlertSheet(rig.root.get(), alert);
  settle();
  auto* button = visibleChild<QAbstractButton>(rig.root.get(), "alertHistory");
  QVERIFY(button);
  QTest::mouseClick(button, Qt::LeftButton, {}, button->rect().center());
  settle();
  HistoryPage* page = nullptr;
  // The page is built after the click, so it is looked up anew on every try and the result kept
  // for the steps that follow.
  waitUntil([&] { return (page = visibleChild<HistoryPage>(rig.root.get(), "historyPage")) != nullptr; });
  QVERIFY(page);
  waitUntil([&] { return page->load.value() == int(HistoryPage::Load::Done); });
  settle();
  // The filter holds the id and not the name, so another point with the same name would not get
  // in.
  QCOMPARE(page->filters.target, QStringList{"al1"});
  QCOMPARE(timesOf(page), QStringList({"11:31", "09:16"}));
  // The sheet made way for the page.
  QVERIFY(!visibleChild<AlertSheetContent>(rig.root.get(), "alertSheetContent"));
  // The page says that it shows the point's records alone, and shows all again on request.
  auto* summary = visibleChild<QLabel>(page, "filterSummary");
  QVERIFY(summary);
  // The alert brought the name along, and the page says "Water leak" where its filter holds al1.
  QCOMPARE(summary->text(), rsys().getWord("hist_filtered_to").arg("Water leak"));
  auto* showAll = visibleChild<QAbstractButton>(page, "showAll");
  QVERIFY(showAll);
  QTest::mouseClick(showAll, Qt::LeftButton, {}, showAll->rect().center());
  settle();
  // Showing all empties the filter itself and does not just hide the line, so all records of the
  // day must come back.
  QVERIFY(page->filters.target.isEmpty());
  QTRY_COMPARE(shownRows(page).size(), int(page->historyData.size()));
  QTRY_VERIFY(!visibleChild<QLabel>(page, "filterSummary"));
}

// What an interlock run acted on is listed with its state now.
void TstHistoryPage::alertSheetShowsWhatTheRunLeft() {
  HistoryRig rig;
  // Both valves are off before the rig starts, so "off" is the state the client reads at first and
  // not a change it is told of.
  for (const char* valve : {"vl1", "vl2"}) rig.model()["points"].as_object()[valve].as_object()["stat"] = "off";
  QVERIFY(rig.start());
  const QString today = QDate::currentDate().toString("yyyyMMdd");
  // The record names only the interlock il1, not the valves. The sheet has to find what il1 acts
  // on and add the state of each.
  rig.model()["history"] = bj::array{bj::value(bj::array{json::fromQ(today + "0917"), "func", "interlock", "il1",
                                                         bj::object{{"exec", "Leak closes valves"}}, ""})};
  ActiveAlert alert{.kind = ActiveAlert::Kind::Point,
                    .id = "al1",
                    .name = "Water leak",
                    .alerts = {"A01"},
                    .since = QDateTime(QDate::currentDate(), QTime(9, 16))};
  openAlertSheet(rig.root.get(), alert);
  settle();
  auto* content = visibleChild<AlertSheetContent>(rig.root.get(), "alertSheetContent");
  QVERIFY(content);
  QStringList run;
  waitUntil([&] {
    // Emptied on every try, as the texts are collected anew each time and would otherwise pile up
    // and break the check for exactly one.
    run.clear();
    for (const QString& t : content->actedTexts())
      if (t.startsWith("09:17")) run << t;
    return !run.isEmpty();
  });
  QVERIFY2(run.size() == 1, qPrintable(content->actedTexts().join('|')));
  // Both valves must stand in one entry, in this order, each with its name and translated state;
  // the start of the entry is left open.
  QVERIFY2(run.first().endsWith("Water main valve: " + rsys().getWord("off") +
                                ", Pantry water valve: " + rsys().getWord("off")),
           qPrintable(run.first()));
}

// The CSV file names what each record is about: points, programs and scenes by their names.
void TstHistoryPage::csvNamesTheTargets() {
  HistoryRig rig;
  QVERIFY(rig.start());
  const QString today = QDate::currentDate().toString("yyyyMMdd");
  // The details say "x" for every record, so a name in the target column can only come from
  // looking up the id.
  const auto run = [&](const char* time, const char* action, const char* id) {
    return bj::value(bj::array{json::fromQ(today + time), "func", action, id, bj::object{{"exec", "x"}}, ""});
  };
  // The stop and its release carry the same id and must lead to the same name. The minutes from
  // 23:01 to 23:05 serve as keys to tell the rows apart below.
  rig.model()["history"] =
      bj::array{run("2301", "interlock", "il1"), run("2302", "em_stop", "es1"), run("2303", "scene", "scen3"),
                run("2304", "schedule", "prog1"), run("2305", "em_stop_rel", "es1")};
  HistoryPage* page = rig.open();
  QVERIFY(clickNamed(page, "csvButton"));
  // The name is asked of the page, since it contains the day and so changes from one run to the
  // next.
  QFile file(QDir(paths::downloadsDir()).filePath(page->csvFileName()));
  QTRY_VERIFY(file.exists() && file.size() > 0);
  QVERIFY(file.open(QIODevice::ReadOnly));
  QMap<QString, QString> targets;
  for (const QString& row : QString::fromUtf8(file.readAll()).remove(QChar(0xFEFF)).split("\r\n", Qt::SkipEmptyParts)) {
    const QStringList cells = row.split(',');
    // Splitting at commas is enough for these five rows. Rows of the demo day with a comma inside
    // a cell give another number of cells and are passed over, as are those of other hours.
    if (cells.size() == 6 && cells[0].contains(" 23:0")) targets.insert(cells[0].right(5), cells[4]);
  }
  QCOMPARE(targets.value("23:01"), QString("Leak closes valves"));
  QCOMPARE(targets.value("23:02"), QString("Fire stop"));
  QCOMPARE(targets.value("23:03"), QString("Lunch"));
  QCOMPARE(targets.value("23:04"), QString("Office hours"));
  QCOMPARE(targets.value("23:05"), QString("Fire stop"));
}

// An open history of today takes the records that come while it is open.
void TstHistoryPage::newRecordsOfTodayArrive() {
  HistoryRig rig;
  QVERIFY(rig.start());
  HistoryPage* page = rig.open();
  const int before = int(shownRows(page).size());
  QVERIFY(before > 0);
  const QString today = QDate::currentDate().toString("yyyyMMdd");
  // The record goes in before the push; the other way round, the page could read the day while the
  // record is still missing.
  rig.model()["history"].as_array().push_back(
      bj::array{json::fromQ(today + "2358"), "op", "", "ac1", bj::object{{"stat", "on"}}, "Admin"});
  rig.site.sim().push(bj::array{"cos", bj::object{{"ac1", bj::object{{"stat", "on"}}}}});
  QTRY_COMPARE(int(shownRows(page).size()), before + 1);
  // The reply ends with the new record, so it stands at the top of the list.
  QCOMPARE(shownRows(page).first(), QString("23:58 Meeting room A"));
  // A day before today is not read again.
  page->dateProvider.set(QDate::currentDate().addDays(-1));
  QTRY_COMPARE(page->load.value(), int(HistoryPage::Load::Done));
  // Attached once yesterday is loaded, so that the load itself is not counted.
  QSignalSpy requests(&rig.site.sim(), &sim::Simulator::requestHandled);
  rig.site.sim().push(bj::array{"cos", bj::object{{"ac1", bj::object{{"stat", "off"}}}}});
  // A reading may follow a push with some delay, so the wait is long enough to catch one before
  // the count is taken as 0.
  QTest::qWait(1500);
  QCOMPARE(requests.count(), 0);
}

// The leak's records read alike, made-up or live: its code and what the code means.
void TstHistoryPage::leakRecordsReadAlike() {
  HistoryRig rig;
  rig.model()["history_day"] = sim::Simulator::demoSite()->at("history_day");
  QVERIFY(rig.start());
  // Ticks the simulator up to the count at which it raises an alert, so a live record joins the
  // one from the demo day before the page is opened.
  for (unsigned i = 1; i <= sim::SiteModel::kAlertEvery; ++i) rig.site.sim().tick();
  HistoryPage* page = rig.open();
  page->showTarget("al1", QDate::currentDate());
  settle();
  QStringList raised;
  QStringList live;
  waitUntil([&] {
    raised.clear();
    // The list may not be there yet while the page loads, hence the check for it on every turn;
    // rows are collected afresh on each try.
    for (int i = 0; page->listView() && i < page->listView()->historyModel()->rowCount(); ++i) {
      const HistoryRowText& t = page->listView()->historyModel()->rowText(i);
      // Leaves out the rows that say the alert was cleared: they are worded differently and belong
      // to the same alerts.
      if (!t.detail.startsWith(rsys().getWord("clear"))) raised << t.time + " " + t.detail;
    }
    return raised.size() >= 2;
  });
  const QString said = rsys().getWord("alert") + ": A01 – " + rsys().getWord("leak_detected");
  QVERIFY2(raised.size() >= 2, qPrintable(raised.join('|')));
  for (const QString& r : raised) QVERIFY2(r.endsWith(" " + said), qPrintable(r));
  // The list runs from new to old, so the last entry is the earliest: the demo day's own record of
  // 09:16.
  QVERIFY(raised.last().startsWith("09:16"));
}

}  // namespace tst_history_page

#include "tst_history_page.moc"
