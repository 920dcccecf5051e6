// The multi-site error report and its mailing settings end to end against the simulator's
// manager demo with error counts at its sites: the report for a day and for report months,
// the sites that could not be read, interruptions of a load, the CSV byte for byte, and the
// mailing settings loaded, edited, saved, read back and tested (addresses 127.B.39.N).
#include "support/test_main.h"
#include <QAccessible>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QTableView>
#include <QTemporaryDir>

#include "ZelmoLib/commands/site_commands.h"
#include "ZelmoLib/settings/app_paths.h"
#include "ZelmoLib/timing.h"
#include "ZelmoPage/msm_report/msm_report_settings_page.h"
#include "ZelmoWidget/kit/app_bar.h"
#include "ZelmoWidget/kit/buttons.h"
#include "ZelmoWidget/kit/panels.h"
#include "ZelmoWidget/kit/tab_selection.h"
#include "ZelmoWidget/kit/text_input.h"
#include "ZelmoWidget/msm_report/reusable_table.h"
#include "a11y_audit.h"
#include "settings_support.h"
#include "support/timing_scope.h"
#include "support/waits.h"
#include "tst_msmreport_support.h"

namespace tst_msmreport_pages {

using namespace zelmo;
using namespace zelmo::test;
using fixtures::SimulatedSite;
using settings::LoadState;
namespace bj = boost::json;

namespace {

constexpr int kNet = 39;
const char* kMac1 = "02:00:00:5a:20:01";
const char* kMac7 = "02:00:00:5a:20:07";

// The words a table does not show whole: a header or body word wider than its room, or one
// ended in "…".
QStringList cutWords(ReusableTable* table) {
  QStringList cut;
  auto* header = table->findChild<QWidget*>(QStringLiteral("tableHeader"));
  for (QLabel* label : header->findChildren<QLabel*>(Qt::FindDirectChildrenOnly)) {
    const QFontMetrics fm(label->font());
    for (const QString& word : label->text().split(u' ', Qt::SkipEmptyParts))
      if (word.endsWith(u'\u2026') || fm.horizontalAdvance(word) > label->width() - 4)
        cut << QStringLiteral("header \"%1\" in %2 px").arg(word).arg(label->width());
  }
  QTableView* body = table->body();
  const QFontMetrics fm(body->font());
  for (int r = 0; r < table->rowCount(); ++r)
    for (int c = 0; c < table->columnCount(); ++c)
      for (const QString& word : body->model()->index(r, c).data().toString().split(u' ', Qt::SkipEmptyParts))
        if (word.endsWith(u'\u2026') || fm.horizontalAdvance(word) > body->columnWidth(c) - 2 * 8 - 2 * 3)
          cut << QStringLiteral("cell \"%1\" in %2 px").arg(word).arg(body->columnWidth(c));
  return cut;
}

QStringList rowsOf(ReusableTable* table) {
  QStringList out;
  if (!table) return out;
  for (int r = 0; r < table->rowCount(); ++r) {
    QStringList cells;
    for (int c = 0; c < table->columnCount(); ++c) cells << table->cellText(r, c);
    out << cells.join(QLatin1Char('|'));
  }
  return out;
}

QString unreadText(QWidget* page) {
  auto* label = visibleChild<QLabel>(page, QStringLiteral("msmReportUnread"));
  return label ? label->text() : QString();
}

// The shown field of the first address, once the page has laid its list out again.
ZelmoTextInput* firstAddressField(MsmReportSettingsPage* page) {
  ZelmoTextInput* found = nullptr;
  waitUntil([&] {
    for (ZelmoTextInput* in : page->findChildren<ZelmoTextInput*>("msmReportAddress"))
      if (&in->holder() == page->mailAddresses()[0].get() && in->isVisible()) return (found = in) != nullptr;
    return false;
  });
  return found;
}

const QStringList kDaySites{"Harbour tower|8|3|3|1|1|E1: 3, U4: 1, A1: 3, e1: 1",
                            "Riverside plaza|10|4|1|4|1|C9: 1, E1-01: 2, UE: 4, 30: 1, E1: 2"};
// Each code with the meaning of its class; codes of no class as sent.
const QStringList kDayCodes{"E1 – outdoor unit fault|5|Harbour tower, Riverside plaza",
                            "U4 – communication fault|1|Harbour tower",
                            "A1 – indoor unit fault|3|Harbour tower",
                            "e1|1|Harbour tower",
                            "C9 – indoor unit fault|1|Riverside plaza",
                            "E1-01 – outdoor unit fault|2|Riverside plaza",
                            "UE – communication fault|4|Riverside plaza",
                            "30|1|Riverside plaza"};

}  // namespace

class TstMsmReportPages : public QObject {
  Q_OBJECT
 private Q_SLOTS:
  void initTestCase();
  void init();
  void cleanup() { settle(); }
  // the report
  void opensWithDataAndKeepsIt();
  void reportForADay_data();
  void reportForADay();
  void errorClasses_data();
  void errorClasses();
  void reportMonths_data();
  void reportMonths();
  void monthHoldingTodayIsToDate();
  void hiddenTablesAreNotRead();
  void refusingSiteIsNamedAndSilentSiteStopsTheLoad();
  void interruptions_data();
  void interruptions();
  void onePageObjectAsksTheSettingsOnce();
  void notOfferedInAnEnteredSite();
  void csvWithoutDataRefuses();
  void noWordIsCut_data();
  void noWordIsCut();
  // the mailing settings
  void settingsLoadedEditedSavedReadBack();
  void addressLimits();
  void testAcceptedAndRefused_data();
  void testAcceptedAndRefused();
  void refusedLoadShowsFailureAndHandsBackNothing();
  void userIsRefusedLocally();

 private:
  std::unique_ptr<QTemporaryDir> m_env;
  std::unique_ptr<QTemporaryDir> m_downloads;
};

void TstMsmReportPages::initTestCase() {
  m_env = SimulatedSite::prepareProcess("msmreport-pages", MsmRig::address(kNet, 1));
  QVERIFY(test::await(rsys().load()));
  displayLocale().language = QStringLiteral("EN");
}

void TstMsmReportPages::init() {
  m_downloads = std::make_unique<QTemporaryDir>();
  qputenv("ZELMO_DOWNLOADS_DIR", m_downloads->path().toUtf8());
}

// ---- the report ---------------------------------------------------------------------------

// The report shows today's counts on opening, the counts of a newly chosen period without a
// "refresh", and the same result after a visit to another tab; the next-day chevron stops at
// today.
void TstMsmReportPages::opensWithDataAndKeepsIt() {
  ReportRig rig(kNet);
  QVERIFY(rig.open(SimulatedSite::kAdmin, SimulatedSite::kAdminPassword));
  ErrorReportMsmPage* page = rig.page();
  QTRY_VERIFY(visibleChild<ReusableTable>(page, "msmSiteTable"));
  QVERIFY(!visibleChild<EmptyScreen>(page, "msmReportEmpty"));
  QCOMPARE(rowsOf(visibleChild<ReusableTable>(page, "msmSiteTable")), kDaySites);
  const QDate today = rig.provs().day.value();
  QCOMPARE(json::writeQ(rig.controller(kMac1)["err_asked"]),
           QStringLiteral(R"(["daily_error_info",{"year":%1,"month":%2,"day":%3}])")
               .arg(today.year())
               .arg(today.month())
               .arg(today.day()));
  QCOMPARE(unreadText(page), QString("Sites not read: Old depot"));

  // Today is the last day: the next-day chevron does nothing until the day goes back.
  auto* next = visibleChild<StdIconButton>(page, "msmReportDayNext");
  QVERIFY(next);
  QTRY_VERIFY(!next->isEnabled());
  QTest::mouseClick(next, Qt::LeftButton, {}, next->rect().center());
  settle();
  QCOMPARE(rig.provs().day.value(), today);
  QVERIFY(clickNamed(page, "msmReportDayBack"));
  QTRY_VERIFY(next->isEnabled());
  QTRY_VERIFY(rig.provs().loaded && !rig.provs().loading.value());
  QCOMPARE(json::getInt(rig.controller(kMac1)["err_asked"].as_array().at(1).as_object(), "day").value_or(0),
           today.addDays(-1).day());

  // The month tab shows its counts at once.
  auto* tabs = page->findChild<TabSelection*>("msmReportTabs");
  QTest::mouseClick(tabs->tabs()[1], Qt::LeftButton);
  QTRY_VERIFY(rig.provs().loaded && !rig.provs().loading.value());
  QVERIFY(json::writeQ(rig.controller(kMac1)["err_asked"]).contains("monthly_error_info"));
  QTRY_VERIFY(visibleChild<ReusableTable>(page, "msmSiteTable"));
  QCOMPARE(rowsOf(visibleChild<ReusableTable>(page, "msmSiteTable")), kDaySites);

  // Another tab and back: the same result, not asked again.
  const quint64 before = page->loadTurns();
  rig.tapTab("home");
  rig.tapTab("report");
  QCOMPARE(rig.page(), page);
  settle();
  QVERIFY(visibleChild<ReusableTable>(page, "msmSiteTable"));
  QCOMPARE(page->loadTurns(), before);
}

void TstMsmReportPages::reportForADay_data() {
  QTest::addColumn<QString>("account");
  QTest::addColumn<QString>("password");
  QTest::addColumn<bool>("edit");
  QTest::newRow("Admin") << SimulatedSite::kAdmin << SimulatedSite::kAdminPassword << true;
  QTest::newRow("User") << SimulatedSite::kUser << SimulatedSite::kUserPassword << false;
}

void TstMsmReportPages::reportForADay() {
  QFETCH(QString, account);
  QFETCH(QString, password);
  QFETCH(bool, edit);
  ReportRig rig(kNet);
  QVERIFY(rig.open(account, password));
  ErrorReportMsmPage* page = rig.page();
  QCOMPARE(page->findChild<StdIconButton*>("msmReportEdit") != nullptr, edit);
  QVERIFY(visibleChild<StdIconButton>(page, "msmReportSave"));

  rig.provs().day.set(QDate(2024, 3, 5));
  rig.refresh();
  QCOMPARE(json::writeQ(rig.controller(kMac1)["err_asked"]),
           QString(R"(["daily_error_info",{"year":2024,"month":3,"day":5}])"));
  QCOMPARE(rowsOf(visibleChild<ReusableTable>(page, "msmSiteTable")), kDaySites);
  QCOMPARE(rowsOf(visibleChild<ReusableTable>(page, "msmCodeTable")), kDayCodes);
  // A screen reader hears each table by its name and each column by its word.
  const QList<std::pair<const char*, QStringList>> tables{
      {"msmSiteTable", {"err_by_site", "site_name", "total", "odu", "idu", "communication", "others", "err_code"}},
      {"msmCodeTable", {"err_by_code", "err_code", "total", "sites"}}};
  for (const auto& [name, keys] : tables) {
    auto* table = visibleChild<ReusableTable>(page, name);
    QVERIFY(table);
    QAccessibleInterface* a = QAccessible::queryAccessibleInterface(table->body());
    QCOMPARE(a->role(), QAccessible::Table);
    QCOMPARE(a->text(QAccessible::Name), rsys().getWord(keys.first()));
    QAccessibleTableInterface* cells = a->tableInterface();
    QVERIFY(cells);
    QCOMPARE(cells->columnCount(), int(keys.size()) - 1);
    for (int c = 0; c < cells->columnCount(); ++c) {
      QAccessibleInterface* cell = cells->cellAt(0, c);
      QVERIFY(cell && cell->tableCellInterface());
      const QList<QAccessibleInterface*> heads = cell->tableCellInterface()->columnHeaderCells();
      QCOMPARE(heads.size(), 1);
      QCOMPARE(heads.first()->role(), QAccessible::ColumnHeader);
      QCOMPARE(heads.first()->text(QAccessible::Name), rsys().getWord(keys.at(c + 1)));
      QCOMPARE(table->headerText(c), rsys().getWord(keys.at(c + 1)));
    }
    // Each row is headed by its first cell (the site, the code), not by its number.
    for (int r = 0; r < table->rowCount(); ++r) QCOMPARE(rowHeaderOf(table->body(), r), table->cellText(r, 0));
  }
  // The site that is not connected is named; the one that keeps no error report is not.
  QCOMPARE(unreadText(page), QString("Sites not read: Old depot"));
  QVERIFY(!rig.conn->siteId());
  // The year, the month and the report day bound months only: a day's counts stay when they
  // change, also when a report day moves the chosen month to one offered (of a year to come,
  // only January is), and the day is not asked again.
  const quint64 loads = page->loadTurns();
  rig.provs().year.set(QDate(QDate::currentDate().year() + 1, 1, 1));
  rig.provs().month.set(QStringLiteral("5"));
  rig.provs().reportDay.set(rig.provs().reportDay.value() == 15 ? 16 : 15);
  settle();
  QCOMPARE(rig.provs().month.value(), QStringLiteral("0"));
  QCOMPARE(rowsOf(visibleChild<ReusableTable>(page, "msmSiteTable")), kDaySites);
  QCOMPARE(page->loadTurns(), loads);

  QVERIFY(clickNamed(page, "msmReportSave"));
  // The notice names the file written.
  QTRY_VERIFY(dialogText(rig.root.get()).contains("msm_error_report_20240305.csv"));
  QVERIFY(answerDialog(rig.root.get()));
  QFile file(QDir(paths::downloadsDir()).filePath("msm_error_report_20240305.csv"));
  QVERIFY(file.open(QIODevice::ReadOnly));
  const QByteArray expected =
      "\xEF\xBB\xBF"
      "Error report\r\n"
      "Period,05/03/2024\r\n"
      "\r\n"
      "Site name,Total,Outdoor unit,Indoor unit,Communication,Others,Error code\r\n"
      "Harbour tower,8,3,3,1,1,\"E1: 3, U4: 1, A1: 3, e1: 1\"\r\n"
      "Riverside plaza,10,4,1,4,1,\"C9: 1, E1-01: 2, UE: 4, 30: 1, E1: 2\"\r\n"
      "\r\n"
      "Error code,Total,Sites\r\n"
      "E1 \xE2\x80\x93 outdoor unit fault,5,\"Harbour tower, Riverside plaza\"\r\n"
      "U4 \xE2\x80\x93 communication fault,1,Harbour tower\r\n"
      "A1 \xE2\x80\x93 indoor unit fault,3,Harbour tower\r\n"
      "e1,1,Harbour tower\r\n"
      "C9 \xE2\x80\x93 indoor unit fault,1,Riverside plaza\r\n"
      "E1-01 \xE2\x80\x93 outdoor unit fault,2,Riverside plaza\r\n"
      "UE \xE2\x80\x93 communication fault,4,Riverside plaza\r\n"
      "30,1,Riverside plaza\r\n"
      "\r\n"
      "Sites not read,Old depot";
  QCOMPARE(file.readAll(), expected);
}

void TstMsmReportPages::errorClasses_data() {
  QTest::addColumn<QString>("codes");
  QTest::addColumn<QString>("expected");
  QTest::newRow("outdoor") << "E1,L3,PA,U0,U2,E1-01"
                           << "odu";
  QTest::newRow("indoor") << "A1,C9,CJ"
                          << "idu";
  QTest::newRow("communication") << "U3,U9,UE,UJ,M8,MC"
                                 << "communication";
  QTest::newRow("others") << "EB,CB,UA,M1,30,e1"
                          << "others";
}

void TstMsmReportPages::errorClasses() {
  QFETCH(QString, codes);
  QFETCH(QString, expected);
  for (const QString& code : codes.split(',')) QVERIFY2(errorClass(code) == expected, qPrintable(code));
}

void TstMsmReportPages::reportMonths_data() {
  QTest::addColumn<int>("reportDay");
  QTest::addColumn<QString>("asked");
  QTest::addColumn<QString>("label");
  QTest::addColumn<QString>("periodRow");
  QTest::newRow("day 15") << 15 << R"({"fy":2024,"fm":3,"fd":15,"ty":2024,"tm":4,"td":15})"
                          << "15/3/2024 - 14/4/2024"
                          << "Period,03/2024,15/03/2024,14/04/2024";
  QTest::newRow("day 16") << 16 << R"({"fy":2024,"fm":2,"fd":16,"ty":2024,"tm":3,"td":16})"
                          << "16/2/2024 - 15/3/2024"
                          << "Period,03/2024,16/02/2024,15/03/2024";
}

void TstMsmReportPages::reportMonths() {
  QFETCH(int, reportDay);
  QFETCH(QString, asked);
  QFETCH(QString, label);
  QFETCH(QString, periodRow);
  ReportRig rig(kNet);
  QVERIFY(rig.open(SimulatedSite::kAdmin, SimulatedSite::kAdminPassword));
  ErrorReportMsmPage* page = rig.page();
  auto* tabs = page->findChild<TabSelection*>("msmReportTabs");
  QTest::mouseClick(tabs->tabs()[1], Qt::LeftButton);
  settle();
  QCOMPARE(rig.provs().periodIndex.value(), 1);
  rig.provs().year.set(QDate(2024, 1, 1));
  rig.provs().month.set("2");
  rig.provs().reportDay.set(reportDay);
  settle();
  QCOMPARE(visibleChild<QLabel>(page, "msmReportMonthLabel")->text(), label);
  rig.refresh();
  QCOMPARE(json::writeQ(rig.controller(kMac1)["err_asked"]), QString(R"(["monthly_error_info",%1])").arg(asked));
  QCOMPARE(rowsOf(visibleChild<ReusableTable>(page, "msmSiteTable")), kDaySites);

  QVERIFY(clickNamed(page, "msmReportSave"));
  QTRY_VERIFY(dialogText(rig.root.get()).contains("msm_error_report_202403.csv"));
  QVERIFY(answerDialog(rig.root.get()));
  QFile file(QDir(paths::downloadsDir()).filePath("msm_error_report_202403.csv"));
  QVERIFY(file.open(QIODevice::ReadOnly));
  const QList<QByteArray> lines = file.readAll().split('\n');
  QCOMPARE(lines.value(1), periodRow.toUtf8() + "\r");

  // A new report day names another period: its counts are loaded in place of the former.
  rig.provs().reportDay.set(reportDay == 15 ? 16 : 15);
  QTRY_VERIFY(!rig.provs().loading.value() && rig.provs().loaded);
  const bj::array askedNow = rig.controller(kMac1)["err_asked"].as_array();
  QCOMPARE(json::getInt(askedNow.at(1).as_object(), "fd").value_or(0), reportDay == 15 ? 16 : 15);
  QCOMPARE(rowsOf(visibleChild<ReusableTable>(page, "msmSiteTable")), kDaySites);
}

// The month that holds today has records up to today: its label and its file end there and
// say so.
void TstMsmReportPages::monthHoldingTodayIsToDate() {
  ReportRig rig(kNet);
  QVERIFY(rig.open(SimulatedSite::kAdmin, SimulatedSite::kAdminPassword));
  ErrorReportMsmPage* page = rig.page();
  QTest::mouseClick(page->findChild<TabSelection*>("msmReportTabs")->tabs()[1], Qt::LeftButton);
  settle();
  const QDate today = QDate::currentDate();
  rig.provs().year.set(QDate(today.year(), 1, 1));
  rig.provs().month.set(QString::number(today.month() - 1));
  rig.provs().reportDay.set(1);
  settle();
  const QString toDate = " (" + rsys().getWord("to_date") + ")";
  QCOMPARE(visibleChild<QLabel>(page, "msmReportMonthLabel")->text(),
           QString("1/%1/%2 - %3/%1/%2%4").arg(today.month()).arg(today.year()).arg(today.day()).arg(toDate));
  rig.refresh();
  QVERIFY(visibleChild<ReusableTable>(page, "msmSiteTable"));
  QVERIFY(clickNamed(page, "msmReportSave"));
  const QString name = "msm_error_report_" + today.toString("yyyyMM") + ".csv";
  QTRY_VERIFY(dialogText(rig.root.get()).contains(name));
  QVERIFY(answerDialog(rig.root.get()));
  QFile file(QDir(paths::downloadsDir()).filePath(name));
  QVERIFY(file.open(QIODevice::ReadOnly));
  const QList<QByteArray> lines = file.readAll().split('\n');
  QCOMPARE(QString::fromUtf8(lines.value(1)), "Period," + today.toString("MM/yyyy") + ",01/" +
                                                  today.toString("MM/yyyy") + "," + today.toString("dd/MM/yyyy") +
                                                  toDate + "\r");
}

// The report stays, hidden, while another tab of the main page shows: a screen reader must
// not read its tables' cells then, and reads them again once it shows.
void TstMsmReportPages::hiddenTablesAreNotRead() {
  ReportRig rig(kNet);
  QVERIFY(rig.open(SimulatedSite::kAdmin, SimulatedSite::kAdminPassword));
  rig.refresh();
  ErrorReportMsmPage* page = rig.page();
  const auto readCells = [&] {
    int read = 0;
    for (const char* name : {"msmSiteTable", "msmCodeTable"}) {
      auto* table = page->findChild<ReusableTable*>(name);
      QAccessibleInterface* view = table ? QAccessible::queryAccessibleInterface(table->body()) : nullptr;
      for (int i = 0; view && i < view->childCount(); ++i)
        if (QAccessibleInterface* cell = view->child(i); cell && cell->role() == QAccessible::Cell &&
                                                         !cell->state().invisible &&
                                                         !cell->text(QAccessible::Name).isEmpty())
          ++read;
    }
    return read;
  };
  QVERIFY(readCells() > 0);
  QTableView* sites = page->findChild<ReusableTable*>("msmSiteTable")->body();
  const int firstWidth = sites->columnWidth(0);
  page->hide();
  settle();
  QCOMPARE(readCells(), 0);
  page->show();
  settle();
  QVERIFY(readCells() > 0);
  // The columns keep their widths.
  QCOMPARE(sites->columnWidth(0), firstWidth);
}

void TstMsmReportPages::noWordIsCut_data() {
  QTest::addColumn<int>("width");
  QTest::addColumn<QString>("language");
  for (int width : {600, 800, 1280})
    for (const char* language : {"EN", "BR"})
      QTest::addRow("%d %s", width, language) << width << QString::fromLatin1(language);
}

void TstMsmReportPages::noWordIsCut() {
  QFETCH(int, width);
  QFETCH(QString, language);
  test::await(rsys().setLang(language));
  ReportRig rig(kNet);
  QVERIFY(rig.open(SimulatedSite::kAdmin, SimulatedSite::kAdminPassword, QSize(width, 720)));
  rig.refresh();
  for (const char* name : {"msmSiteTable", "msmCodeTable"}) {
    auto* table = visibleChild<ReusableTable>(rig.page(), name);
    QVERIFY(table);
    const QStringList cut = cutWords(table);
    QVERIFY2(cut.isEmpty(), qPrintable(QString::fromLatin1(name) + u' ' + cut.join(QStringLiteral(", "))));
  }
  test::await(rsys().setLang(QStringLiteral("EN")));
}

void TstMsmReportPages::refusingSiteIsNamedAndSilentSiteStopsTheLoad() {
  ReportRig rig(kNet, true);
  // The silent site answers for now.
  rig.controller(kMac7)["err_mode"] = "";
  QVERIFY(rig.open(SimulatedSite::kAdmin, SimulatedSite::kAdminPassword));
  ErrorReportMsmPage* page = rig.page();
  rig.refresh();
  QCOMPARE(rowsOf(visibleChild<ReusableTable>(page, "msmSiteTable")),
           kDaySites + QStringList{"Quiet yard|8|3|3|1|1|E1: 3, U4: 1, A1: 3, e1: 1"});
  QCOMPARE(unreadText(page), QString("Sites not read: Old depot, Refusing hall"));

  // A site that never answers stops the load: shown as failed, not as a site without errors.
  rig.controller(kMac7)["err_mode"] = "silent";
  {
    // Short only for the load that waits on the silent site.
    test::TimingScope shorter;
    shorter->replyTimeout = std::chrono::seconds(2);
    rig.refresh();
  }
  QVERIFY(!rig.provs().loading.value());
  QVERIFY(rig.provs().failed.value());
  QVERIFY(rig.provs().errorData.value().empty());
  QVERIFY(visibleChild<EmptyScreen>(page, "msmReportFailed"));
  QVERIFY(!visibleChild<EmptyScreen>(page, "msmReportEmpty"));
  QVERIFY(!rig.conn->siteId());
}

void TstMsmReportPages::interruptions_data() {
  QTest::addColumn<QString>("how");
  QTest::newRow("tab tap") << "tab";
  QTest::newRow("day change") << "day";
  QTest::newRow("period change") << "period";
}

void TstMsmReportPages::interruptions() {
  QFETCH(QString, how);
  // The silent site's requests, from the first on, run out of time within the case.
  test::TimingScope shorter;
  shorter->replyTimeout = std::chrono::seconds(2);
  ReportRig rig(kNet, true);
  QVERIFY(rig.open(SimulatedSite::kAdmin, SimulatedSite::kAdminPassword));
  ErrorReportMsmPage* page = rig.page();
  auto* button = page->findChild<QAbstractButton*>("msmReportRefresh");
  QTest::mouseClick(button, Qt::LeftButton, {}, button->rect().center());
  // The load waits at the silent site, in site command mode.
  QTRY_COMPARE(rig.conn->siteId().value_or(QString()), QString("s7"));
  QVERIFY(rig.provs().loading.value());
  QVERIFY(visibleChild<ProgressSpinner>(page, "msmReportSpinner"));
  QVERIFY(!button->isEnabled());
  // While it loads the bar offers home, report and system only.
  QStringList keys;
  for (NavItemButton* b : rig.main->navigationBar()->buttons()) keys << b->item().key;
  QCOMPARE(keys, QStringList({"home", "report", "sys"}));
  if (how == "tab") {
    rig.tapTab("home");
    settle();
    QVERIFY(!rig.provs().loading.value());
    QVERIFY(!rig.conn->siteId());
    QVERIFY(button->isEnabled());
    // Past the silent site's time-out the load publishes nothing and shows no failure.
    QTest::qWait(2500);
    settle();
    QVERIFY(rig.provs().errorData.value().empty());
    QVERIFY(!rig.provs().failed.value());
    QVERIFY(!rig.provs().loading.value());
    QVERIFY(!rig.conn->siteId());
    return;
  }
  // A new period is loaded at once.
  rig.controller(kMac7)["err_mode"] = "";
  if (how == "day") {
    QVERIFY(clickNamed(page, "msmReportDayBack"));
    const int day = rig.provs().day.value().day();
    QTRY_VERIFY(json::writeQ(rig.controller(kMac1)["err_asked"]).contains(QStringLiteral("\"day\":%1").arg(day)));
    // The first load's request to the silent site is still open for the same kind of answer,
    // so the new load may end in its time-out; either way it ends and leaves the site.
    QTRY_VERIFY_WITH_TIMEOUT(!rig.provs().loading.value() && rig.provs().loaded, 10000);
    QVERIFY(!rig.conn->siteId());
    return;
  }
  rig.provs().periodIndex.set(1);
  QTRY_VERIFY(!rig.provs().loading.value() && rig.provs().loaded);
  QVERIFY(!rig.provs().errorData.value().empty());
  QVERIFY(json::writeQ(rig.controller(kMac7)["err_asked"]).contains("monthly_error_info"));
  // Past the first request's time-out the interrupted load has published nothing over it.
  QTest::qWait(2500);
  settle();
  QVERIFY(!rig.provs().errorData.value().empty());
  QVERIFY(!rig.provs().failed.value());
  QVERIFY(!rig.provs().loading.value());
  QVERIFY(!rig.conn->siteId());
}

void TstMsmReportPages::onePageObjectAsksTheSettingsOnce() {
  ReportRig rig(kNet);
  rig.manager()["rep_setting"].as_object()["report_day"] = 20;
  QVERIFY(rig.open(SimulatedSite::kAdmin, SimulatedSite::kAdminPassword));
  QTRY_COMPARE(rig.provs().reportDay.value(), 20);
  ErrorReportMsmPage* page = rig.page();
  rig.refresh();
  QVERIFY(!rig.provs().errorData.value().empty());
  rig.tapTab("sys");
  QVERIFY(rig.page() == nullptr);
  rig.tapTab("report");
  // The same page, with the result it showed.
  QCOMPARE(rig.page(), page);
  QVERIFY(visibleChild<ReusableTable>(page, "msmSiteTable"));
  QCOMPARE(json::getInt(rig.manager(), "rep_asked").value_or(0), 1);
}

void TstMsmReportPages::notOfferedInAnEnteredSite() {
  ReportRig rig(kNet);
  QVERIFY(rig.open(SimulatedSite::kAdmin, SimulatedSite::kAdminPassword));
  // The report's first load steps through the sites in site command mode, and one that ends
  // after the site below is entered ends that site's command mode too.
  QTRY_VERIFY_WITH_TIMEOUT(rig.provs().loaded && !rig.provs().loading.value(), ZELMO_TEST_WAIT_MS);
  // The entered site offers the error report.
  QVERIFY(test::await(rig.conn->startSiteCommandMode("s1")));
  auto* site = new MainPage(bj::object{});
  rig.root->setScreen(site);
  settle();
  for (const MainPage::Tab& t : site->tabs()) QVERIFY2(t.page != "ErrorReportMsmPage", qPrintable(t.item.key));
  rig.conn->endSiteCommandMode();
}

void TstMsmReportPages::csvWithoutDataRefuses() {
  ReportRig rig(kNet);
  for (const char* mac : {kMac1, "02:00:00:5a:20:02"}) rig.controller(mac)["err_data"] = bj::object{};
  QVERIFY(rig.open(SimulatedSite::kUser, SimulatedSite::kUserPassword));
  QTRY_VERIFY(rig.provs().loaded && !rig.provs().loading.value());
  QVERIFY(visibleChild<EmptyScreen>(rig.page(), "msmReportEmpty"));
  QVERIFY(clickNamed(rig.page(), "msmReportSave"));
  QTRY_VERIFY(dialogShows(rig.root.get(), "nodata"));
  QVERIFY(answerDialog(rig.root.get()));
  QVERIFY(QDir(paths::downloadsDir()).entryList(QDir::Files).isEmpty());
}

// ---- the mailing settings -----------------------------------------------------------------

void TstMsmReportPages::settingsLoadedEditedSavedReadBack() {
  ReportRig rig(kNet);
  rig.manager()["rep_setting"] =
      bj::object{{"report_day", 10}, {"mail_addr", bj::array{"a@site.test", "b@site.test", "c@site.test"}}};
  QVERIFY(rig.open(SimulatedSite::kAdmin, SimulatedSite::kAdminPassword));
  ErrorReportMsmPage* report = rig.page();
  QTRY_COMPARE(rig.provs().reportDay.value(), 10);
  QVERIFY(clickNamed(report, "msmReportEdit"));
  auto* page = waitForChild<MsmReportSettingsPage>(rig.root.get());
  QVERIFY(page);
  QVERIFY(loadEnded(page->loadState()));
  QCOMPARE(page->loadState().value(), LoadState::Done);
  QCOMPARE(page->selectedDayProvider().value(), QString("10"));
  QStringList shown;
  for (ZelmoTextInput* in : page->findChildren<ZelmoTextInput*>("msmReportAddress")) shown << in->editor()->text();
  QCOMPARE(page->mailAddresses().size(), std::size_t(3));
  QCOMPARE(page->mailAddresses()[0]->value(), QString("a@site.test"));

  // Add puts an empty field on top; type into it; delete the second stored one; one more
  // empty field is not sent.
  QVERIFY(clickNamed(page, "msmReportAddAddress"));
  QTRY_COMPARE(page->mailAddresses().size(), std::size_t(4));
  ZelmoTextInput* top = firstAddressField(page);
  QVERIFY(top);
  QTest::keyClicks(top->editor(), "new@site.test");
  QCOMPARE(page->mailAddresses()[0]->value(), QString("new@site.test"));
  page->removeAddress(page->mailAddresses()[2].get());
  QVERIFY(clickNamed(page, "msmReportAddAddress"));
  settle();
  page->selectedDayProvider().set("20");
  // The save goes through the editor flow: the waiting screen while it is out, a second
  // press meanwhile sends nothing, one notice, and the keyboard goes on to the addresses.
  rig.root->window()->activateWindow();
  QVERIFY(QTest::qWaitForWindowActive(rig.root->window()));
  clickWithoutSettling(visibleChild<QWidget>(page, "msmReportSaveSettings"));
  QVERIFY(page->isSending() && page->isWaiting);
  launch(page->save());
  QTRY_VERIFY(dialogShows(rig.root.get(), "succeed"));
  settle();
  QCOMPARE(dialogsShowing(rig.root.get(), "succeed"), 1);
  QVERIFY(answerDialog(rig.root.get()));
  QTRY_VERIFY2(visibleChild<QWidget>(page, "msmReportAddresses") &&
                   visibleChild<QWidget>(page, "msmReportAddresses")->isAncestorOf(QApplication::focusWidget()),
               QApplication::focusWidget() ? QApplication::focusWidget()->metaObject()->className() : "none");
  QVERIFY(!page->hasUnsavedChanges());
  QCOMPARE(rig.repSetting(),
           QString(R"({"report_day":20,"mail_addr":["new@site.test","a@site.test","c@site.test"],"lang":"EN"})"));

  // The back arrow hands the day back: the report's label follows it.
  QPointer<MsmReportSettingsPage> first(page);
  QVERIFY(clickNamed(page, "backButton"));
  QTRY_VERIFY(!first);
  QCOMPARE(rig.provs().reportDay.value(), 20);
  // Opened again: the stored settings, in their order.
  QVERIFY(clickNamed(report, "msmReportEdit"));
  auto* again = waitForChild<MsmReportSettingsPage>(rig.root.get());
  QVERIFY(again);
  QVERIFY(loadEnded(again->loadState()));
  QCOMPARE(again->selectedDayProvider().value(), QString("20"));
  QStringList read;
  for (const auto& h : again->mailAddresses()) read << h->value();
  QCOMPARE(read, QStringList({"new@site.test", "a@site.test", "c@site.test"}));
  // A day chosen and left unsaved: leaving asks first, then hands it back all the same.
  again->selectedDayProvider().set("12");
  QVERIFY(clickNamed(again, "backButton"));
  QTRY_VERIFY(dialogShows(rig.root.get(), "discard_changes"));
  QVERIFY(answerDialog(rig.root.get(), "discard"));
  settle();
  QCOMPARE(rig.provs().reportDay.value(), 12);
  QCOMPARE(json::getInt(rig.manager()["rep_setting"].as_object(), "report_day").value_or(0), 20);
}

void TstMsmReportPages::addressLimits() {
  ReportRig rig(kNet);
  rig.manager()["rep_setting"] =
      bj::object{{"report_day", 3}, {"mail_addr", bj::array{"1@x", "2@x", "3@x", "4@x", "5@x", "6@x", "7@x"}}};
  QVERIFY(rig.open(SimulatedSite::kAdmin, SimulatedSite::kAdminPassword));
  QVERIFY(clickNamed(rig.page(), "msmReportEdit"));
  auto* page = waitForChild<MsmReportSettingsPage>(rig.root.get());
  QVERIFY(page);
  QVERIFY(loadEnded(page->loadState()));
  // Seven stored addresses show; add does nothing until fewer than five remain.
  QCOMPARE(page->mailAddresses().size(), std::size_t(7));
  QVERIFY(clickNamed(page, "msmReportAddAddress"));
  settle();
  QCOMPARE(page->mailAddresses().size(), std::size_t(7));
  while (page->mailAddresses().size() > 4) page->removeAddress(page->mailAddresses().back().get());
  QVERIFY(clickNamed(page, "msmReportAddAddress"));
  QTRY_COMPARE(page->mailAddresses().size(), std::size_t(5));
  // An address takes 254 characters, no more.
  ZelmoTextInput* top = firstAddressField(page);
  QVERIFY(top);
  const QString local(250, QLatin1Char('a'));
  QTest::keyClicks(top->editor(), local + "@x.testing");
  QCOMPARE(page->mailAddresses()[0]->value(), (local + "@x.testing").left(254));
}

void TstMsmReportPages::testAcceptedAndRefused_data() {
  QTest::addColumn<QString>("failure");
  QTest::addColumn<QString>("word");
  QTest::addColumn<int>("sent");
  QTest::newRow("accepted") << ""
                            << "rep_sent" << 1;
  QTest::newRow("refused") << "refuse"
                           << "fail" << 0;
  QTest::newRow("no reply: may have been sent") << "silent"
                                                << "save_unknown" << 0;
}

void TstMsmReportPages::testAcceptedAndRefused() {
  QFETCH(QString, failure);
  QFETCH(QString, word);
  QFETCH(int, sent);
  ReportRig rig(kNet);
  QVERIFY(rig.open(SimulatedSite::kAdmin, SimulatedSite::kAdminPassword));
  QVERIFY(clickNamed(rig.page(), "msmReportEdit"));
  auto* page = waitForChild<MsmReportSettingsPage>(rig.root.get());
  QVERIFY(page);
  QVERIFY(loadEnded(page->loadState()));
  if (!failure.isEmpty())
    sim::area_msm::failOnce(rig.model(), "error_report",
                            failure == "refuse" ? sim::SiteModel::Failure::Refuse : sim::SiteModel::Failure::Silent);
  // Short only for the test mail's request left unanswered.
  test::TimingScope shorter;
  if (failure == "silent") shorter->replyTimeout = std::chrono::seconds(2);
  QVERIFY(clickNamed(page, "msmReportTest"));
  waitUntil([&] { return !dialogText(rig.root.get()).isEmpty(); });
  QVERIFY2(dialogShows(rig.root.get(), word), qPrintable(dialogText(rig.root.get())));
  QVERIFY(answerDialog(rig.root.get()));
  QCOMPARE(int(json::getInt(rig.manager(), "rep_sent").value_or(0)), sent);
}

void TstMsmReportPages::refusedLoadShowsFailureAndHandsBackNothing() {
  ReportRig rig(kNet);
  rig.manager()["rep_setting"] = bj::object{{"report_day", 7}, {"mail_addr", bj::array{"kept@site.test"}}};
  QVERIFY(rig.open(SimulatedSite::kAdmin, SimulatedSite::kAdminPassword));
  QTRY_COMPARE(rig.provs().reportDay.value(), 7);
  sim::area_msm::failOnce(rig.model(), "get_rep_setting", sim::SiteModel::Failure::Refuse);
  QVERIFY(clickNamed(rig.page(), "msmReportEdit"));
  auto* page = waitForChild<MsmReportSettingsPage>(rig.root.get());
  QVERIFY(page);
  QVERIFY(loadEnded(page->loadState()));
  QCOMPARE(page->loadState().value(), LoadState::Failed);
  QVERIFY(visibleChild<QLabel>(page, "loadFailed"));
  QCOMPARE(visibleChild<QLabel>(page, "loadFailed")->text(), rsys().getWord("read_failed"));
  // No form, so nothing can be saved over the stored addresses.
  QVERIFY(!visibleChild<QAbstractButton>(page, "msmReportSaveSettings"));
  QVERIFY(clickNamed(page, "backButton"));
  settle();
  QVERIFY(!visibleChild<MsmReportSettingsPage>(rig.root.get()));
  QCOMPARE(rig.provs().reportDay.value(), 7);
  QCOMPARE(rig.repSetting(), QString(R"({"report_day":7,"mail_addr":["kept@site.test"]})"));
}

void TstMsmReportPages::userIsRefusedLocally() {
  ReportRig rig(kNet);
  QVERIFY(rig.open(SimulatedSite::kUser, SimulatedSite::kUserPassword));
  const QString before = rig.repSetting();
  const QString noRight = QString::fromLatin1(not_sent::kNoRight);
  QCOMPARE(test::await(rig.conn->sites().saveMsmReportSettings({"x@site.test"}, 5, QStringLiteral("EN"))).word(),
           noRight);
  QCOMPARE(test::await(rig.conn->sites().sendTestReport()).word(), noRight);
  QCOMPARE(rig.repSetting(), before);
  QCOMPARE(int(json::getInt(rig.manager(), "rep_sent").value_or(0)), 0);
}

ZELMO_TEST_MAIN(TstMsmReportPages)

}  // namespace tst_msmreport_pages

#include "tst_msmreport_pages.moc"
