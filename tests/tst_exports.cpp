// What the exports hand over, against the simulated site on 127.B.116.N: the notice of a save
// names the files and their folder and opens that folder; the report and bill documents carry
// a title that says what they hold and for which period, and their shared copies are named by
// it; the report CSV files open with the page's words.
#include "support/test_main.h"
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QPdfDocument>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

#include "ZelmoLib/billing/bill_table.h"
#include "ZelmoLib/connection/zelmo_controller.h"
#include "ZelmoPage/global_access.h"
#include "ZelmoLib/settings/app_paths.h"
#include "ZelmoPage/billing/pdf_preview_page.h"
#include "ZelmoPage/reports/report_page.h"
#include "ZelmoPage/reports/report_period_page.h"
#include "ZelmoWidget/kit/buttons.h"
#include "ZelmoWidget/kit/zelmo_dialog.h"
#include "ZelmoWidget/kit/zelmo_page.h"
#include "fixtures/simulated_session.h"
#include "frame_support.h"
#include "root_view.h"
#include "settings_support.h"
#include "support/loopback.h"
#include "support/test_paths.h"
#include "support/test_support.h"

namespace tst_exports {

using namespace zelmo;
using namespace zelmo::test;
using fixtures::SimulatedSite;

namespace {

// Hosts of this test share the group number 116 and differ in n: initTestCase prepares the process
// with 1 and gives the simulated session 2, so the two do not share an address.
QHostAddress address(int n) { return zelmo::test::loopbackAddress(116, n); }

// Asks the provider afresh at each call, so it can be polled while a page is opening. Callers pass
// the result through qobject_cast, which gives null for a null pointer or a page of another type,
// and so they keep waiting.
QWidget* topPage() { return rsys().pageProvider().value().data(); }

// A page to show notices on.
class NoticePage : public ZelmoPage {
 public:
  NoticePage() { title = QStringLiteral("report"); }
};

// Drops the last part of the path and writes the rest with the platform's separators, as the
// notice shows it. The file itself need not exist: on Linux "/d/file 1.csv" gives "/d".
QString folderOf(const QString& path) { return QDir::toNativeSeparators(QFileInfo(path).absolutePath()); }

}  // namespace

// One session serves the whole run, while the root view, the language, the recorded URLs and the
// downloads folder belong to a single data row: init empties the folder and the URL list, cleanup
// takes down the view and the language. The class has to be a QObject with an invokable openedUrl
// because QDesktopServices calls its handler by name.
class TstExports : public QObject {
  Q_OBJECT
 public:
  // Where the desktop was asked to open a file URL.
  Q_INVOKABLE void openedUrl(const QUrl& url) { m_opened << url; }

 private Q_SLOTS:
  void initTestCase();
  void cleanupTestCase();
  void init();
  void cleanup();

  void savedNoticeNamesFilesAndFolder_data();
  void savedNoticeNamesFilesAndFolder();
  void openFolderOpensTheFolder();
  void reportDocuments_data();
  void reportDocuments();
  void billDocument_data();
  void billDocument();
  void reportCsvInPageWords_data();
  void reportCsvInPageWords();

 private:
  // The report page of the menu entry `entry`, its report on show, in `language`.
  ReportPeriodPage* openReport(const QString& entry, const QString& language);

  // Declared first and so destroyed last, after the view and the session; destroying it ends the
  // temporary directory's life.
  std::unique_ptr<QTemporaryDir> m_env;
  std::unique_ptr<fixtures::SimulatedSession> m_session;
  // Made by each test and reset in cleanup. Page pointers a test holds are for use within that
  // test.
  std::unique_ptr<RootView> m_root;
  // Filled by openedUrl, in the order the URLs were opened.
  QList<QUrl> m_opened;
};

void TstExports::initTestCase() {
  m_env = SimulatedSite::prepareProcess(QStringLiteral("exports"), address(1));
  // A failing check here leaves initTestCase early, and Qt Test then runs none of the test
  // functions.
  QVERIFY(await(rsys().load()));
  auto content = SimulatedSite::demoSiteWith(zelmo::test::reportsSiteFile());
  QVERIFY(content);
  // The content is moved into the session, so its check has to come before this line.
  m_session = std::make_unique<fixtures::SimulatedSession>(address(2), std::move(content));
  QVERIFY(m_session->logIn());
  // The desktop's file manager is this test: it records what it is asked to open.
  QDesktopServices::setUrlHandler(QStringLiteral("file"), this, "openedUrl");
}

// The handler points at this object, so it must be unregistered before the object goes away.
void TstExports::cleanupTestCase() { QDesktopServices::unsetUrlHandler(QStringLiteral("file")); }

// Runs before every data row. reportCsvInPageWords counts the files in the folder, and
// savedNoticeNamesFilesAndFolder expects no opened URL, so nothing may be left from the row
// before.
void TstExports::init() {
  m_opened.clear();
  QVERIFY(emptyDownloads());
}

// Runs after a failed row too, so tests need not restore anything themselves. Pages leave the page
// stack before the root view is destroyed.
void TstExports::cleanup() {
  rsys().clearPages();
  m_root.reset();
  // savedNoticeNamesFilesAndFolder compares English sentences without choosing a language, so a
  // row in JP or THAI must not leave its own behind. The locale and its string table are set
  // separately and have to agree.
  displayLocale().language = QStringLiteral("EN");
  displayLocale().stringTable.setLang(displayLocale().language);
  settle();
}

// Returns null as soon as a step fails, because QVERIFY cannot be used in a function that returns
// a value; callers check the pointer. The language is set before the view is built, so the pages
// are made in it.
ReportPeriodPage* TstExports::openReport(const QString& entry, const QString& language) {
  displayLocale().language = language;
  displayLocale().stringTable.setLang(language);
  m_root = shownRoot({1280, 720});
  m_root->setScreen(new ReportPage);
  settle();
  // The menu entries are found by object name: "op_report" is clicked as "entry:op_report".
  if (!clickNamed(m_root.get(), QStringLiteral("entry:") + entry)) return nullptr;
  if (!waitUntil([] { return qobject_cast<ReportPeriodPage*>(topPage()); })) return nullptr;
  auto* page = qobject_cast<ReportPeriodPage*>(topPage());
  // The page is on top before its report has arrived, so the data are waited for separately.
  if (!waitUntil([page] { return page->state.value() == ReportPeriodPage::State::Data; })) return nullptr;
  return page;
}

// ---- the notice of a save ----------------------------------------------------------------

void TstExports::savedNoticeNamesFilesAndFolder_data() {
  // Number of paths handed to the notice. One file is named within the sentence; two get a
  // counting line and a list; eight give six names and "and 2 more".
  QTest::addColumn<int>("files");
  QTest::addColumn<QString>("extra");
  QTest::addColumn<QStringList>("lines");  // without the folder's line
  QTest::newRow("one file") << 1 << QString() << QStringList{"Saved as file 1.csv"};
  QTest::newRow("two files") << 2 << QString() << QStringList{"2 files saved:", "file 1.csv", "file 2.csv"};
  // A long export lists its first files and counts the rest.
  QTest::newRow("eight files") << 8 << QString()
                               << QStringList{"8 files saved:", "file 1.csv", "file 2.csv", "file 3.csv",
                                              "file 4.csv",     "file 5.csv", "file 6.csv", "and 2 more"};
  QTest::newRow("one more line") << 1 << "Two tenants were not billed." << QStringList{"Saved as file 1.csv"};
}

void TstExports::savedNoticeNamesFilesAndFolder() {
  QFETCH(int, files);
  QFETCH(QString, extra);
  QFETCH(QStringList, lines);
  QStringList paths;
  // These are names only, no file is written: the notice is built from the paths it is given.
  for (int i = 1; i <= files; ++i) paths << QDir(paths::downloadsDir()).filePath(QStringLiteral("file %1.csv").arg(i));
  m_root = shownRoot({1000, 700});
  auto* page = new NoticePage;
  m_root->setScreen(page);
  settle();
  // The coroutine runs beside the test, which has to go on and answer the dialog that the
  // coroutine awaits. The values come in as parameters because those are copied into the
  // coroutine's frame; captures would live in the lambda object, which is gone at the end of this
  // statement.
  launch([](QWidget* on, QStringList written, QString more) -> QCoro::Task<void> {
    co_await ZelmoDialog::saved(on, written, more);
  }(page, paths, extra));
  QTRY_VERIFY(!dialogText(m_root.get()).isEmpty());
  // The folder depends on the run's environment, so its line is added here and not in the data. It
  // follows the file lines, and the extra sentence comes last. Every row has at least one file,
  // which front() needs.
  lines << "in the folder " + folderOf(paths.front());
  if (!extra.isEmpty()) lines << extra;
  QCOMPARE(dialogText(m_root.get()).split(u'\n'), lines);
  // Read out as it is shown.
  auto* label = visibleChild<QLabel>(m_root.get(), QStringLiteral("dialogText"));
  QVERIFY(label);
  QCOMPARE(label->accessibleName(), lines.join(u'\n'));
  QVERIFY(visibleChild<QWidget>(m_root.get(), QStringLiteral("open_folder")));
  settle();
  // The row's tag becomes part of the picture's name: "two files" is saved as
  // exports_saved_two_files.png.
  QVERIFY(m_root->grab().toImage().save(zelmo::test::galleryDir() + "/exports_saved_" +
                                        QString::fromLatin1(QTest::currentDataTag()).replace(u' ', u'_') + ".png"));
  QVERIFY(answerDialog(m_root.get()));
  // The dialog has to be gone before the list of URLs is checked, or an opening on closing could
  // be missed.
  QTRY_VERIFY(dialogText(m_root.get()).isEmpty());
  // "ok" opens nothing.
  QVERIFY(m_opened.isEmpty());
}

void TstExports::openFolderOpensTheFolder() {
  // A report's CSV file: the notice's button opens the downloads folder and closes the notice.
  ReportPeriodPage* page = openReport(QStringLiteral("err_report"), QStringLiteral("EN"));
  QVERIFY(page);
  QVERIFY(clickNamed(page, QStringLiteral("saveReport")));
  QTRY_VERIFY_WITH_TIMEOUT(dialogText(m_root.get()).contains(QStringLiteral(".csv")), kWaitMs);
  QVERIFY(answerDialog(m_root.get(), QStringLiteral("open_folder")));
  QTRY_VERIFY(dialogText(m_root.get()).isEmpty());
  // Comparing the whole list also fails on a second opening, or on a URL of the file in place of
  // its folder.
  QCOMPARE(m_opened, QList<QUrl>{QUrl::fromLocalFile(QFileInfo(paths::downloadsDir()).absoluteFilePath())});
}

// ---- documents ---------------------------------------------------------------------------

void TstExports::reportDocuments_data() {
  QTest::addColumn<QString>("entry");
  QTest::addColumn<QString>("language");
  QTest::addColumn<int>("period");
  QTest::addColumn<QString>("name");         // the report's word
  QTest::addColumn<QString>("datePattern");  // of the title
  QTest::addColumn<QString>("filePattern");  // of the file name
  // The cast to int matches the column's type, which Qt Test checks when a cell is filled. The
  // title's dates have slashes; the file's pattern has the same order without them, as a slash
  // would split the path.
  QTest::newRow("operation report, a day, EN") << "op_report"
                                               << "EN" << int(reports::kDay) << "Operation time report"
                                               << "dd/MM/yyyy"
                                               << "ddMMyyyy";
  QTest::newRow("operation report, a billing month, JP")
      << "op_report"
      << "JP" << int(reports::kMonth) << QString::fromUtf8("運転時間レポート") << "yyyy/MM/dd"
      << "yyyyMMdd";
  QTest::newRow("error report, a billing month, BR")
      << "err_report"
      << "BR" << int(reports::kMonth) << QString::fromUtf8("Relatório de erros") << "dd/MM/yyyy"
      << "ddMMyyyy";
}

// The expected title and file name are built from the page's own first and last day, since the
// period shown is not fixed by the data. The title is then read twice: from the preview's document
// and from the shared copy on disk.
void TstExports::reportDocuments() {
  QFETCH(QString, entry);
  QFETCH(QString, language);
  QFETCH(int, period);
  QFETCH(QString, name);
  QFETCH(QString, datePattern);
  QFETCH(QString, filePattern);
  ReportPeriodPage* page = openReport(entry, language);
  QVERIFY(page);
  // The day row relies on the page opening with the day period; other periods are chosen here.
  if (period != reports::kDay) {
    page->periodIndex.set(period);
    QTRY_VERIFY_WITH_TIMEOUT(page->state.value() == ReportPeriodPage::State::Data, kWaitMs);
  }
  // Read after the period is chosen, as the choice moves both days.
  const QDate first = page->firstDay(), last = page->lastDay();
  // For 5 March 2026 in EN the title becomes "Operation time report (05/03/2026)" and the file
  // "Operation time report 05032026.pdf".
  QString title = name + " (" + first.toString(datePattern);
  QString file = name + " " + first.toString(filePattern);
  // A longer period shows both ends: for March 2026 in BR "(01/03/2026 - 31/03/2026)" in the title
  // and "01032026-31032026" in the file name.
  if (period != reports::kDay) {
    title += " - " + last.toString(datePattern);
    file += "-" + last.toString(filePattern);
  }
  title += ")";
  // A period that has not ended says so in the title, in the report's language.
  if (page->toDate()) title += " (" + rsys().getWord(QStringLiteral("to_date")) + ")";
  // The mark of an unfinished period goes into the title alone; the file name does not carry it.
  file += ".pdf";

  QVERIFY(clickNamed(page, QStringLiteral("printReport")));
  QTRY_VERIFY(qobject_cast<PdfPreviewPage*>(topPage()));
  auto* preview = qobject_cast<PdfPreviewPage*>(topPage());
  // The title is read once the pages are shown, not as soon as the preview is on top.
  QTRY_VERIFY_WITH_TIMEOUT(preview->shown.value() == PdfPreviewPage::Shown::Pages, kWaitMs);
  // The document says what it is, as a PDF reader shows it.
  QCOMPARE(preview->document()->metaData(QPdfDocument::MetaDataField::Title).toString(), title);
  // Its copy is named the same way, and the notice names the copy and its folder.
  QVERIFY(clickNamed(preview, QStringLiteral("shareButton")));
  QTRY_VERIFY_WITH_TIMEOUT(dialogText(m_root.get()).contains(file), kWaitMs);
  QVERIFY(dialogText(m_root.get()).contains(folderOf(QDir(paths::downloadsDir()).filePath(file))));
  QVERIFY(answerDialog(m_root.get()));
  QVERIFY(QFile::exists(QDir(paths::downloadsDir()).filePath(file)));
  QPdfDocument saved;
  // Loading the copy shows that it is a readable PDF and not just a file of the right name.
  QCOMPARE(saved.load(QDir(paths::downloadsDir()).filePath(file)), QPdfDocument::Error::None);
  QCOMPARE(saved.metaData(QPdfDocument::MetaDataField::Title).toString(), title);
}

void TstExports::billDocument_data() {
  QTest::addColumn<QStringList>("tenants");
  QTest::addColumn<QString>("language");
  QTest::addColumn<QString>("title");
  QTest::addColumn<QString>("file");
  // The title keeps the tenant's slash, while the file name has "1_2" for "1/2". Unlike the
  // reports' names, a bill's file name puts the year first in EN too.
  QTest::newRow("one tenant, EN") << QStringList{"Shop 1/2"} << "EN"
                                  << "Bill Shop 1/2 (01/03/2026 - 31/03/2026)"
                                  << "Bill Shop 1_2 20260301-20260331.pdf";
  // With both tenants in the table the title has the words for all tenants in place of their
  // names.
  QTest::newRow("all tenants, JP") << QStringList{"A", "B"} << "JP"
                                   << QString::fromUtf8("請求書 全テナント (2026/03/01 - 2026/03/31)")
                                   << QString::fromUtf8("請求書 全テナント 20260301-20260331.pdf");
}

void TstExports::billDocument() {
  QFETCH(QStringList, tenants);
  QFETCH(QString, language);
  QFETCH(QString, title);
  QFETCH(QString, file);
  displayLocale().language = language;
  displayLocale().stringTable.setLang(language);
  // The table is built by hand with a fixed month, so the expected title and file name can be
  // written out in full. The tenants' last two fields stay empty: the name and the period are what
  // the checks depend on.
  auto table = std::make_shared<billing::BillTable>();
  table->first = QDate(2026, 3, 1);
  table->last = QDate(2026, 3, 31);
  for (const QString& t : tenants) table->tenants.push_back(billing::TenantBill{t, QStringLiteral("EUR"), {}, {}});
  m_root = shownRoot({1280, 720});
  auto* preview = new PdfPreviewPage(std::shared_ptr<const billing::BillTable>(table));
  m_root->setScreen(preview);
  QTRY_VERIFY_WITH_TIMEOUT(preview->shown.value() == PdfPreviewPage::Shown::Pages, kWaitMs);
  QCOMPARE(preview->document()->metaData(QPdfDocument::MetaDataField::Title).toString(), title);
  // The name is checked on the page first, then in the notice and on disk, so a failure shows
  // which of them departs.
  QCOMPARE(preview->fileName(), file);
  QVERIFY(clickNamed(preview, QStringLiteral("shareButton")));
  QTRY_VERIFY_WITH_TIMEOUT(dialogText(m_root.get()).contains(file), kWaitMs);
  QVERIFY(answerDialog(m_root.get()));
  QVERIFY(QFile::exists(QDir(paths::downloadsDir()).filePath(file)));
}

// ---- CSV ---------------------------------------------------------------------------------

void TstExports::reportCsvInPageWords_data() {
  QTest::addColumn<QString>("entry");
  QTest::addColumn<QString>("language");
  // These are word keys, not words: the test looks them up in the row's language. The first two
  // are fixed places, and the rest are the column headings in order.
  QTest::addColumn<QStringList>("head");  // title, the period's word, the headings
  QTest::addColumn<QString>("datePattern");
  QTest::addColumn<QString>("filePattern");
  QTest::newRow("operation report, TW") << "op_report"
                                        << "TW" << QStringList{"op_report", "period", "dev_name", "op_info"}
                                        << "yyyy/MM/dd"
                                        << "yyyyMMdd";
  QTest::newRow("error report, THAI") << "err_report"
                                      << "THAI"
                                      << QStringList{"err_report", "period", "dev_name", "err_code", "err_code_freq"}
                                      << "dd/MM/yyyy"
                                      << "ddMMyyyy";
}

void TstExports::reportCsvInPageWords() {
  QFETCH(QString, entry);
  QFETCH(QString, language);
  QFETCH(QStringList, head);
  QFETCH(QString, datePattern);
  QFETCH(QString, filePattern);
  ReportPeriodPage* page = openReport(entry, language);
  QVERIFY(page);
  QVERIFY(clickNamed(page, QStringLiteral("saveReport")));
  QTRY_VERIFY_WITH_TIMEOUT(dialogText(m_root.get()).contains(QStringLiteral(".csv")), kWaitMs);
  QVERIFY(answerDialog(m_root.get()));
  const QStringList files = QDir(paths::downloadsDir()).entryList(QDir::Files);
  // Stops here if there is no file, so front() below has one to return.
  QCOMPARE(files.size(), 1);
  // The file name keeps its fixed form; the day in the language's file-name form.
  QCOMPARE(files.front(), entry + " " + page->firstDay().toString(filePattern) + ".csv");
  QFile f(QDir(paths::downloadsDir()).filePath(files.front()));
  QVERIFY(f.open(QIODevice::ReadOnly));
  // The text starts after the first three bytes, and its lines end in CR LF.
  const QStringList lines = QString::fromUtf8(f.readAll().mid(3)).split(QStringLiteral("\r\n"));
  auto word = [](const QString& key) { return rsys().getWord(key); };
  // value() gives an empty string past the end, so a file that is too short fails the comparison
  // instead of reading out of range.
  QCOMPARE(lines.value(0), word(head[0]));
  QCOMPARE(lines.value(1), word(head[1]) + "," + page->firstDay().toString(datePattern));
  QStringList headings;
  for (const QString& key : head.mid(2)) headings << word(key);
  // The operation report's last heading carries the unit of its times, which is not part of the
  // looked-up word.
  if (entry == "op_report") headings.last() += " (HH:mm)";
  // The headings are on the fourth line; the third is not compared.
  QCOMPARE(lines.value(3), headings.join(u','));
  // No heading is left as a word key.
  for (const QString& key : head) QVERIFY2(!lines.mid(0, 4).join(u',').contains(key), qPrintable(key));
}

ZELMO_TEST_MAIN(TstExports)

}  // namespace tst_exports

#include "tst_exports.moc"
