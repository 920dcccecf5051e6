// The report data: durations, the rows made from controller replies, the CSV bytes of both
// reports, their file names and the titles and file names of their documents.
#include "support/test_main.h"
#include <QTest>

#include <limits>

#include "ZelmoLib/json_util.h"
#include "ZelmoLib/reports/export_names.h"
#include "ZelmoLib/reports/report_data.h"
#include "ZelmoLib/status/status_registry.h"

namespace tst_reports_data {

using namespace zelmo;
using namespace zelmo::reports;
namespace bj = boost::json;

namespace {

// A typo in a test's JSON ends the whole run through qFatal instead of failing one row, so callers
// can use the value without checking it.
bj::value parse(const char* text) {
  auto v = json::parse(std::string_view(text));
  if (!v) qFatal("bad JSON in test: %s", text);
  return *v;
}

// The demo site's names; "ghost" is not in the point list.
std::optional<QString> names(const QString& id) {
  // Each name tries a different CSV rule: "rp1" holds a comma, "rp2" quotes, "rp3" a leading "=",
  // "rp4" non-ASCII text, and "ac1" is plain.
  static const QHash<QString, QString> known{{"ac1", "Meeting room A"},
                                             {"rp1", "Floor 2, east"},
                                             {"rp2", "Lobby \"main\""},
                                             {"rp3", "=Store room"},
                                             {"rp4", QString::fromUtf8("会議室 B")}};
  // An unknown id gives nullopt rather than an empty name. That is how the row makers tell a point
  // to leave out from one to show.
  if (!known.contains(id)) return std::nullopt;
  return known.value(id);
}

// The UTF-8 byte order mark, kept out of the literals that follow it. A hex escape takes in every
// hex digit after it, so writing "Error report" straight after \xBF in the same literal would
// swallow the "E".
QByteArray bom() { return QByteArray("\xEF\xBB\xBF"); }

}  // namespace

// Qt Test pairs slots by name: it runs a "_data" slot first to fill the table, then the slot of
// the same name once for each row. Renaming one without the other breaks the pair. The class has
// no members, so no test depends on another having run.
class TstReportsData : public QObject {
  Q_OBJECT
 private Q_SLOTS:
  void durations_data();
  void durations();
  void seconds_data();
  void seconds();
  void opRowsKeepReplyOrder();
  void opRowsMadeWhenRead_data();
  void opRowsMadeWhenRead();
  void opRowOfAPointGoneShowsItsId();
  void registryWalkFindsInAnyOrder_data();
  void registryWalkFindsInAnyOrder();
  void errRowsKeepCodeOrder();
  void csvBytes_data();
  void csvBytes();
  void documentNames_data();
  void documentNames();
  void fileNames_data();
  void fileNames();
};

// Hours neither wrap at 24 nor stop at two digits: 1500 minutes is 25:00 and 6000 is 100:00. The
// largest qint64, 9223372036854775807, is 153722867280912930 hours and 7 minutes, so this row
// fails if the hours pass through a narrower type.
void TstReportsData::durations_data() {
  QTest::addColumn<qint64>("minutes");
  QTest::addColumn<QString>("text");
  QTest::newRow("none") << qint64(0) << "00:00";
  QTest::newRow("five minutes") << qint64(5) << "00:05";
  QTest::newRow("two hours five") << qint64(125) << "02:05";
  QTest::newRow("a day and more") << qint64(1500) << "25:00";
  QTest::newRow("hundred hours, not cut") << qint64(6000) << "100:00";
  QTest::newRow("negative counts none") << qint64(-3) << "00:00";
  QTest::newRow("largest") << std::numeric_limits<qint64>::max() << "153722867280912930:07";
}

void TstReportsData::durations() {
  QFETCH(qint64, minutes);
  QFETCH(QString, text);
  QCOMPARE(durationToString(minutes), text);
}

// The shape of an entry must fit its period: a list of numbers for a day, a map for a month or
// year, a bare number for the lifetime. A list given for a month counts 0, and so does a number
// written as text for the lifetime.
void TstReportsData::seconds_data() {
  QTest::addColumn<QString>("entry");
  QTest::addColumn<int>("period");
  QTest::addColumn<qint64>("minutes");
  QTest::newRow("59 s") << "[59]" << int(kDay) << qint64(0);
  QTest::newRow("60 s") << "[60]" << int(kDay) << qint64(1);
  QTest::newRow("empty hourly list") << "[]" << int(kDay) << qint64(0);
  // 30.5 + 29.6 is 60.1 seconds, which makes one minute. Cutting each value to whole seconds first
  // would give 30 + 29 = 59 and lose it.
  QTest::newRow("fractions summed before the cut") << "[30.5, 29.6]" << int(kDay) << qint64(1);
  // Items that are not numbers are passed over without spoiling the rest: 3600 seconds still count
  // as 60 minutes.
  QTest::newRow("hour list with a text") << R"([3600, "x", null])" << int(kDay) << qint64(60);
  QTest::newRow("day map") << R"({"20260301": 3600, "20260302": 3600})" << int(kMonth) << qint64(120);
  QTest::newRow("empty month map") << "{}" << int(kYear) << qint64(0);
  QTest::newRow("lifetime 100 h") << "360000" << int(kLifetime) << qint64(6000);
  QTest::newRow("lifetime text") << R"("360000")" << int(kLifetime) << qint64(0);
  // -500 / 60 would be -8 in whole minutes, so the expected 0 shows that a negative sum is raised
  // to none before it is used.
  QTest::newRow("negative") << "[-500]" << int(kDay) << qint64(0);
  QTest::newRow("list for a month") << "[3600]" << int(kMonth) << qint64(0);
  // 1e300 does not fit a qint64, and converting it directly would be undefined behaviour, so the
  // result has to be capped. The expected 150000000000000 minutes are 9e15 seconds, just under
  // 2^53, up to which a double holds every whole number.
  QTest::newRow("huge lifetime stays whole") << "1e300" << int(kLifetime) << qint64(150000000000000);
}

void TstReportsData::seconds() {
  QFETCH(QString, entry);
  QFETCH(int, period);
  QFETCH(qint64, minutes);
  // operatingSeconds answers in seconds while the table is in minutes. The integer division drops
  // the rest, so 59 seconds count as 0 and 60 as 1.
  QCOMPARE(operatingSeconds(parse(entry.toUtf8().constData()), period) / 60, minutes);
}

// Rows follow the reply, not the ids or names: "rp2" stays ahead of "ac1". The unknown "ghost" is
// dropped, but "rp3" with an empty list keeps its row at 00:00. The two hours of "ac1" add up to
// 7200 seconds, shown as 02:00.
void TstReportsData::opRowsKeepReplyOrder() {
  const auto data = parse(R"({"rp2": [60], "ghost": [3600], "ac1": [3600, 3600], "rp3": []})").as_object();
  const OpReport rows = opReportRows(data, kDay, names);
  QCOMPARE(rows, (OpReport{{"rp2", "Lobby \"main\"", "00:01"},
                           {"ac1", "Meeting room A", "02:00"},
                           {"rp3", "=Store room", "00:00"}}));
}

// The rows a table reads one by one are those made at once, for every period and for replies
// with points the list lacks, entries that are not numbers and non-ASCII ids.
void TstReportsData::opRowsMadeWhenRead_data() {
  QTest::addColumn<QString>("reply");
  QTest::addColumn<int>("period");
  QTest::newRow("day") << R"({"rp2": [60], "ghost": [3600], "ac1": [3600, 3600], "rp3": []})" << int(kDay);
  QTest::newRow("month") << R"({"rp1": {"d1": 3600, "d2": "x"}, "rp4": {}, "ghost": {"d1": 60}})" << int(kMonth);
  QTest::newRow("year") << R"({"ghost": {}, "rp4": {"m1": 360000}, "ac1": null})" << int(kYear);
  QTest::newRow("lifetime") << R"({"rp3": 360000, "rp1": -5, "ghost": 1, "rp2": 1e300})" << int(kLifetime);
  // The reply has two entries but gives no rows, so the size must count the known points and not
  // the entries of the reply.
  QTest::newRow("only unknown points") << R"({"ghost": [60], "会議室": [60]})" << int(kDay);
  QTest::newRow("empty") << "{}" << int(kDay);
}

void TstReportsData::opRowsMadeWhenRead() {
  QFETCH(QString, reply);
  QFETCH(int, period);
  const auto data = std::make_shared<const bj::object>(parse(reply.toUtf8().constData()).as_object());
  // The expected rows come from opReportRows itself, so this test proves only that the two ways
  // agree. The literal values are pinned in opRowsKeepReplyOrder.
  const OpReport expected = opReportRows(*data, period, names);
  // Two lookups go in: a yes-or-no check on the raw UTF-8 key, which decides whether a point gets
  // a row, and names, which supplies the text to show. The key is a string_view and need not end
  // in a null, so it is decoded with its length.
  const OpReportRows rows(
      data, period,
      [](std::string_view id) { return names(QString::fromUtf8(id.data(), qsizetype(id.size()))).has_value(); }, names);
  // The size is compared first because a failed QCOMPARE leaves the test. The backward loop below
  // can then index the expected rows without running past their end.
  QCOMPARE(rows.size(), expected.size());
  QCOMPARE(rows.empty(), expected.empty());
  QCOMPARE(rows.all(), expected);
  // Read out of order, as a table scrolled back up does.
  for (std::size_t i = rows.size(); i-- > 0;) QCOMPARE(rows.at(i), expected[i]);
  // A default-made OpReportRows was given neither reply nor lookups, and must still answer that it
  // is empty.
  QVERIFY(OpReportRows().empty());
}

void TstReportsData::opRowOfAPointGoneShowsItsId() {
  // The point list lost "rp2" between the reply and the row being shown.
  const auto data = std::make_shared<const bj::object>(parse(R"({"rp2": [120]})").as_object());
  // The check accepts every id while the name lookup finds none, which puts the two at odds. The
  // row is kept with its id in place of the name, so the count and the places of other rows hold;
  // 120 seconds show as 00:02.
  const OpReportRows rows(
      data, kDay, [](std::string_view) { return true; },
      [](const QString&) -> std::optional<QString> { return std::nullopt; });
  QCOMPARE(rows.at(0), (OpRow{"rp2", "rp2", "00:02"}));
}

// The orders strain the kept place in different ways. A repeated id must be found again after the
// place has moved, "p3, p4, p1" needs a search that goes back to the start, and a miss must not
// spoil the next lookup. "p" and "p1x" must not match "p1".
void TstReportsData::registryWalkFindsInAnyOrder_data() {
  QTest::addColumn<QStringList>("asked");
  QTest::newRow("the list's order") << QStringList{"p1", "p2", "p3", "p4"};
  QTest::newRow("reversed") << QStringList{"p4", "p3", "p2", "p1"};
  QTest::newRow("unknown between") << QStringList{"p1", "ghost", "p2", "", "p3"};
  QTest::newRow("repeated") << QStringList{"p2", "p2", "p3", "p3", "p1"};
  QTest::newRow("a prefix of an id") << QStringList{"p", "p1", "p1x", "p2"};
  QTest::newRow("from the middle") << QStringList{"p3", "p4", "p1", "p2"};
}

void TstReportsData::registryWalkFindsInAnyOrder() {
  // Walking with a place kept between lookups finds exactly what a lookup by id finds.
  QFETCH(QStringList, asked);
  StatusRegistry<int> registry;
  for (int i = 1; i <= 4; ++i) registry.insert("p" + std::to_string(i), std::make_shared<int>(i));
  // Declared outside the loop so that each lookup starts from the place the one before it left.
  std::size_t hint = 0;
  for (const QString& id : asked) {
    const std::string key = id.toStdString();
    QCOMPARE(registry.find(key, hint), registry.find(key));
    // The place may equal the size, one past the last entry, so code that reads at it must check
    // the range first.
    QVERIFY(hint <= registry.size());
  }
}

// Counts become text whether they arrive as 2, 1.5 or "3", and a null count is left out. A known
// point keeps its row even without errors, be its entry an empty map ("ac1") or no map at all
// ("rp4"); only the unknown "ghost" goes.
void TstReportsData::errRowsKeepCodeOrder() {
  const auto data =
      parse(R"({"rp1": {"U4": 2, "A6": 1.5, "L5": "3", "x": null}, "ghost": {"E1": 1}, "ac1": {}, "rp4": 7})")
          .as_object();
  const ErrReport rows = errReportRows(data, names);
  QCOMPARE(rows.size(), std::size_t(3));
  QCOMPARE(rows[0].name, QString("Floor 2, east"));
  QCOMPARE(rows[0].errors, (std::vector<std::pair<QString, QString>>{{"U4", "2"}, {"A6", "1.5"}, {"L5", "3"}}));
  QVERIFY(rows[1].errors.empty());
  QCOMPARE(rows[2].id, QString("rp4"));
  QVERIFY(rows[2].errors.empty());
}

namespace {

// The report words as the English word table has them.
QString reportWord(const QString& key) {
  // The table has "Operation time" without a unit, so the "(HH:mm)" in the expected headings comes
  // from the code under test. A key missing here comes back as itself and shows up plainly in the
  // compared bytes.
  static const QHash<QString, QString> words{{"op_report", "Operation time report"},
                                             {"err_report", "Error report"},
                                             {"period", "Period"},
                                             {"lifetime", "Lifetime"},
                                             {"dev_name", "Device name"},
                                             {"op_info", "Operation time"},
                                             {"err_code", "Error code"},
                                             {"err_code_freq", "Occurrences"}};
  return words.value(key, key);
}

}  // namespace

void TstReportsData::csvBytes_data() {
  QTest::addColumn<bool>("error");
  QTest::addColumn<int>("period");
  QTest::addColumn<QString>("language");
  QTest::addColumn<QByteArray>("bytes");
  // A name with a comma or a quote is put in quotes, with inner quotes doubled. "=Store room" gets
  // a leading apostrophe so that a spreadsheet takes it as text and not as a formula. Lines end in
  // CRLF, except the last, which has no line end.
  const QByteArray opRows = "\"Floor 2, east\",00:00\r\n\"Lobby \"\"main\"\"\",00:01\r\n'=Store room,100:00\r\n" +
                            QString::fromUtf8("会議室 B").toUtf8() + ",01:00";
  // Each error code has its own line with the device name repeated. "Meeting room A" has no errors
  // in csvBytes and therefore no line here.
  const QByteArray errRows = "\"Floor 2, east\",U4,2\r\n\"Floor 2, east\",A6,1\r\n'=Store room,P1,7";
  // The page's words: its title, the period, its column headings (the time with its unit).
  QTest::newRow("operation day") << false << int(kDay) << "EN"
                                 << bom() +
                                        "Operation time report\r\nPeriod,15/03/2026\r\n\r\n"
                                        "Device name,Operation time (HH:mm)\r\n" +
                                        opRows;
  // A range takes four cells: the word, the first day, a dash and the last day. JP and TW put the
  // year first; EN and no language put the day first.
  QTest::newRow("operation billing month, year first")
      << false << int(kMonth) << "JP"
      << bom() +
             "Operation time report\r\nPeriod,2026/03/01,-,2026/03/31\r\n\r\nDevice name,Operation time (HH:mm)\r\n" +
             opRows;
  QTest::newRow("operation fiscal year, no language")
      << false << int(kYear) << ""
      << bom() +
             "Operation time report\r\nPeriod,01/03/2026,-,31/03/2026\r\n\r\nDevice name,Operation time (HH:mm)\r\n" +
             opRows;
  QTest::newRow("operation lifetime")
      << false << int(kLifetime) << "EN"
      << bom() + "Operation time report\r\nPeriod,Lifetime\r\n\r\nDevice name,Operation time (HH:mm)\r\n" + opRows;
  QTest::newRow("errors of a day") << true << int(kDay) << "EN"
                                   << bom() +
                                          "Error report\r\nPeriod,15/03/2026\r\n\r\n"
                                          "Device name,Error code,Occurrences\r\n" +
                                          errRows;
  QTest::newRow("errors of a billing month")
      << true << int(kMonth) << "TW"
      << bom() + "Error report\r\nPeriod,2026/03/01,-,2026/03/31\r\n\r\nDevice name,Error code,Occurrences\r\n" +
             errRows;
}

void TstReportsData::csvBytes() {
  QFETCH(bool, error);
  QFETCH(int, period);
  QFETCH(QString, language);
  QFETCH(QByteArray, bytes);
  // Only the day period has equal ends. The year rows also use 1 to 31 March: they check how a
  // range is written, not how long a year is.
  const QDate first = period == kDay ? QDate(2026, 3, 15) : QDate(2026, 3, 1);
  const QDate last = period == kDay ? first : QDate(2026, 3, 31);
  // The table's QString column cannot hold "no language", so an empty cell stands for it and is
  // turned into nullopt here.
  const std::optional<QString> lang = language.isEmpty() ? std::nullopt : std::optional<QString>(language);
  CsvRows rows;
  if (error) {
    const ErrReport err{{"rp1", "Floor 2, east", {{"U4", "2"}, {"A6", "1"}}},
                        {"ac1", "Meeting room A", {}},
                        {"rp3", "=Store room", {{"P1", "7"}}}};
    rows = errReportCsv(err, first, last, period, lang, reportWord);
  } else {
    const OpReport op{{"rp1", "Floor 2, east", "00:00"},
                      {"rp2", "Lobby \"main\"", "00:01"},
                      {"rp3", "=Store room", "100:00"},
                      {"rp4", QString::fromUtf8("会議室 B"), "01:00"}};
    rows = opReportCsv(op, first, last, period, lang, reportWord);
  }
  // The qualifier is needed: inside this class, plain csvBytes would find the test slot of the
  // same name, which takes no arguments.
  QCOMPARE(zelmo::csvBytes(rows), bytes);
}

void TstReportsData::documentNames_data() {
  QTest::addColumn<QString>("report");
  QTest::addColumn<int>("period");
  QTest::addColumn<QString>("language");
  QTest::addColumn<QString>("title");
  QTest::addColumn<QString>("file");
  // The title in the language's date form; the file name in the reports' file-name form.
  QTest::newRow("op day EN") << "Operation time report" << int(kDay) << "EN"
                             << "Operation time report (15/03/2026)"
                             << "Operation time report 15032026.pdf";
  QTest::newRow("op month JP") << QString::fromUtf8("運転時間レポート") << int(kMonth) << "JP"
                               << QString::fromUtf8("運転時間レポート (2026/03/01 - 2026/03/31)")
                               << QString::fromUtf8("運転時間レポート 20260301-20260331.pdf");
  QTest::newRow("op year, no language") << "Operation time report" << int(kYear) << ""
                                        << "Operation time report (01/03/2026 - 31/03/2026)"
                                        << "Operation time report 01032026-31032026.pdf";
  QTest::newRow("op lifetime") << "Operation time report" << int(kLifetime) << "EN"
                               << "Operation time report (Lifetime)"
                               << "Operation time report Lifetime.pdf";
  QTest::newRow("err month BR") << QString::fromUtf8("Relatório de erros") << int(kMonth) << "BR"
                                << QString::fromUtf8("Relatório de erros (01/03/2026 - 31/03/2026)")
                                << QString::fromUtf8("Relatório de erros 01032026-31032026.pdf");
  // A word that a file system would refuse keeps its place in the title only.
  QTest::newRow("unsafe word") << "Errors: A/C" << int(kDay) << "EN"
                               << "Errors: A/C (15/03/2026)"
                               << "Errors_ A_C 15032026.pdf";
}

void TstReportsData::documentNames() {
  QFETCH(QString, report);
  QFETCH(int, period);
  QFETCH(QString, language);
  QFETCH(QString, title);
  QFETCH(QString, file);
  const QDate first = period == kDay ? QDate(2026, 3, 15) : QDate(2026, 3, 1);
  const QDate last = period == kDay ? first : QDate(2026, 3, 31);
  const std::optional<QString> lang = language.isEmpty() ? std::nullopt : std::optional<QString>(language);
  // The word for the lifetime is passed on every row but appears only for kLifetime, in both the
  // title and the file name. The local variable hides the names() lookup above.
  const DocumentNames names = reportDocumentNames(report, first, last, period, "Lifetime", lang);
  QCOMPARE(names.title, title);
  QCOMPARE(names.fileName, file);
}

void TstReportsData::fileNames_data() {
  QTest::addColumn<QString>("prefix");
  QTest::addColumn<int>("period");
  QTest::addColumn<QString>("language");
  QTest::addColumn<QString>("name");
  QTest::newRow("op day EN") << "op_report" << int(kDay) << "EN"
                             << "op_report 15032026.csv";
  QTest::newRow("op month EN") << "op_report" << int(kMonth) << "EN"
                               << "op_report 01032026-31032026.csv";
  QTest::newRow("op month JP") << "op_report" << int(kMonth) << "JP"
                               << "op_report 20260301-20260331.csv";
  QTest::newRow("op year no language") << "op_report" << int(kYear) << ""
                                       << "op_report 01032026-31032026.csv";
  // Without dates the language makes no difference, and the CSV file says "all" where the
  // document's file name uses the translated word.
  QTest::newRow("op lifetime") << "op_report" << int(kLifetime) << "JP"
                               << "op_report all.csv";
  // HK writes the year first, as JP does, while BR below keeps the day first like EN.
  QTest::newRow("err day HK") << "err_report" << int(kDay) << "HK"
                              << "err_report 20260315.csv";
  QTest::newRow("err month BR") << "err_report" << int(kMonth) << "BR"
                                << "err_report 01032026-31032026.csv";
}

void TstReportsData::fileNames() {
  QFETCH(QString, prefix);
  QFETCH(int, period);
  QFETCH(QString, language);
  QFETCH(QString, name);
  const QDate first = period == kDay ? QDate(2026, 3, 15) : QDate(2026, 3, 1);
  const QDate last = period == kDay ? first : QDate(2026, 3, 31);
  const std::optional<QString> lang = language.isEmpty() ? std::nullopt : std::optional<QString>(language);
  QCOMPARE(reportFileName(prefix, first, last, period, lang), name);
}

ZELMO_TEST_GUILESS_MAIN(TstReportsData)

}  // namespace tst_reports_data

#include "tst_reports_data.moc"
