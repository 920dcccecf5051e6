// The text layer of the documents: a bill, an operation-time report and an error report in
// each language with its own script, made with the system's fonts present and again with
// fontconfig pointed at an empty configuration (only the fonts that ship with the module; a
// process of its own, as fontconfig reads its configuration once), read back with pdftotext
// and compared with the texts drawn. Every character reads back as typed (no radical,
// compatibility ideograph or ligature in its place), every figure is there, bold runs
// included; every font the document names is one of the module's own, none of the system's
// (pdffonts against fc-list). The documents and the pages of the bills (pdftoppm) are kept
// under gallery/documents.
#include "support/test_main.h"
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QSet>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <cstdlib>
#include <cstring>

#include "ZelmoLib/billing/bill_pdf.h"
#include "ZelmoLib/billing/pdf_fonts.h"
#include "ZelmoLib/reports/report_pdf.h"
#include "ZelmoLib/words/string_table.h"
#include "support/test_paths.h"
#include "support/test_support.h"

namespace tst_document_text {

using namespace zelmo;
using namespace zelmo::billing;
using namespace zelmo::reports;

namespace {

enum class Doc { Bill, OpReport, ErrReport };

// Names in the language's script, with the characters that once read back wrongly: 力, 日
// and 金 (drawn by glyphs the fonts also map from radicals), "ffi" (a ligature), digits in
// bold runs and at the start of a line.
struct Sample {
  QString tenant;
  QStringList points;
  QStringList owner;
};

Sample sampleFor(const QString& language) {
  Sample s;
  s.tenant = QStringLiteral("Offices 3F");
  s.points = {QStringLiteral("Staff office 12"), QStringLiteral("Traffic lobby")};
  if (language == QLatin1String("JP")) {
    s.tenant = QStringLiteral("東京オフィス・金日力 3F");
    s.points = {QStringLiteral("会議室 12"), QStringLiteral("日本橋「力」〜金曜")};
  } else if (language == QLatin1String("CH")) {
    s.tenant = QStringLiteral("上海办公室 力日金 3F");
    s.points = {QStringLiteral("会议室 12"), QStringLiteral("电力（东）")};
  } else if (language == QLatin1String("TW")) {
    s.tenant = QStringLiteral("臺北辦公室 力日金 3F");
    s.points = {QStringLiteral("會議室 12"), QStringLiteral("電力（東）")};
  } else if (language == QLatin1String("THAI")) {
    s.tenant = QStringLiteral("สำนักงาน 3F");
    s.points = {QStringLiteral("ห้องประชุม 12"), QStringLiteral("ล็อบบี้ที่นี่")};
  }
  s.points << QStringLiteral("Office coffee 7");
  s.owner = {QStringLiteral("Owner Ltd"),        QStringLiteral("1 Main Street"), QStringLiteral("Block B"),
             QStringLiteral("100-0001"),         QStringLiteral("Ms Official"),   QStringLiteral("+81 3 0000 0000"),
             QStringLiteral("owner@example.com")};
  return s;
}

QHash<QString, QString> wordsOf(const QString& language, const QStringList& keys) {
  static StringTable table = [] {
    StringTable t;
    QFile f(QString::fromLatin1(StringTable::kAssetPath));
    if (!f.open(QIODevice::ReadOnly) || !t.loadFromText(f.readAll())) qFatal("word table not read");
    return t;
  }();
  table.setLang(language);
  QHash<QString, QString> words;
  for (const QString& k : keys) words.insert(k, table.get(k));
  return words;
}

// The document, and every text it draws.
std::pair<QByteArray, QStringList> makeDocument(Doc doc, const QString& language) {
  const Sample s = sampleFor(language);
  const QString pattern = StringTable::datePattern(language);
  const QDate first(2027, 2, 1), last(2027, 2, 28);
  QStringList drawn;
  if (doc == Doc::Bill) {
    BillPdfInput in;
    auto t = std::make_shared<BillTable>();
    t->first = first;
    t->last = last;
    TenantBill b{s.tenant, QStringLiteral("EUR"), {}, {}};
    b.zones.push_back({"weekday", "zone1", "Peak", BillNumber::decimal(0.3), BillNumber::decimal(288.97),
                       BillNumber::decimal(86.69)});
    b.zones.push_back(
        {"weekday", "zone2", "Day", BillNumber::decimal(0.25), BillNumber::decimal(302.4), BillNumber::decimal(75.6)});
    b.zones.push_back({"holiday", "zone1", "All day", BillNumber::decimal(0.2), BillNumber::decimal(129.6),
                       BillNumber::decimal(25.92)});
    for (int i = 0; i < s.points.size(); ++i)
      b.points.push_back(
          {QStringLiteral("p%1").arg(i),
           {BillNumber::integer(10 + i), BillNumber::decimal(3.5 + i), BillNumber::decimal(0.25 * (i + 1))}});
    t->tenants.push_back(b);
    in.table = t;
    in.words = wordsOf(language, billWordKeys());
    in.datePattern = pattern;
    in.owner = s.owner;
    for (int i = 0; i < s.points.size(); ++i) in.pointNames.insert(QStringLiteral("p%1").arg(i), s.points[i]);
    in.fontFamilies = pdfFontFamilies(language);
    auto w = [&](const char* key) { return in.words.value(QString::fromLatin1(key)); };
    drawn << s.tenant
          << w("period") + QStringLiteral(": ") + first.toString(pattern) + QStringLiteral(" - ") +
                 last.toString(pattern)
          << w("total") + QStringLiteral(": EUR 188.21") << w("timezone")
          << w("power_consumption") + QStringLiteral("[kWh]") << w("unit_price") + QStringLiteral("[EUR]")
          << w("price") + QStringLiteral("[EUR]") << w("power_consumption_header") + QStringLiteral("[kWh]")
          << w("name");
    for (const ZoneRow& z : b.zones)
      drawn << zoneLabel(z, [&](const QString& k) { return in.words.value(k, k); }) << z.unitPrice->text()
            << z.powerConsumption->text() << z.totalPrice->text();
    // The totals in the form of their rows: amount, kWh, and the point table's columns
    // (integer, one decimal, two decimals).
    drawn << QStringLiteral("720.97") << QStringLiteral("188.21") << QStringLiteral("33") << QStringLiteral("13.5")
          << QStringLiteral("1.50");
    for (int i = 0; i < s.points.size(); ++i)
      drawn << s.points[i] << QString::number(10 + i) << BillNumber::decimal(3.5 + i).text()
            << BillNumber::decimal(0.25 * (i + 1)).text();
    drawn << s.owner;
    return {renderBillPdf(in), drawn};
  }
  ReportPdfInput in;
  in.first = first;
  in.last = last;
  in.period = kMonth;
  in.words = wordsOf(language, reportPdfWordKeys());
  in.datePattern = pattern;
  in.fontFamilies = pdfFontFamilies(language);
  auto w = [&](const char* key) { return in.words.value(QString::fromLatin1(key)); };
  drawn << w("period") + QStringLiteral(": ") + first.toString(pattern) + QStringLiteral(" - ") + last.toString(pattern)
        << w("dev_name");
  if (doc == Doc::OpReport) {
    OpReport rows;
    for (int i = 0; i < s.points.size(); ++i)
      rows.push_back({QStringLiteral("p%1").arg(i), s.points[i], durationToString(61 * i + 1)});
    drawn << w("op_report") << w("op_info") + QStringLiteral("(HH:mm)");
    for (const OpRow& r : rows) drawn << r.name << r.duration;
    return {renderOpReportPdf(rows, in), drawn};
  }
  ErrReport rows;
  for (int i = 0; i < s.points.size(); ++i)
    rows.push_back(
        {QStringLiteral("p%1").arg(i), s.points[i], {{QStringLiteral("E1%1").arg(i), QString::number(109 + i)}}});
  drawn << w("err_report") << w("err_code") << w("err_code_freq");
  for (const ErrRow& r : rows) drawn << r.name << r.errors.front().first << r.errors.front().second;
  return {renderErrReportPdf(rows, in), drawn};
}

// A text without blanks, which text extraction places by the gaps on the page.
QString withoutBlanks(const QString& s) {
  QString out;
  for (QChar c : s)
    if (!c.isSpace()) out += c;
  return out;
}

// The names the system's fonts go by (families, full and PostScript names), without blanks
// as a PDF writes a font's name; empty when fc-list is missing.
QSet<QString> systemFontNames() {
  QSet<QString> names;
  const auto listing = test::runTool(QStringLiteral("fc-list"),
                                     {QStringLiteral("--format=%{family}\\n%{fullname}\\n%{postscriptname}\\n")});
  if (!listing) return names;
  for (const QString& line : QString::fromUtf8(*listing).split(u'\n', Qt::SkipEmptyParts))
    for (const QString& name : line.split(u',', Qt::SkipEmptyParts)) names.insert(withoutBlanks(name));
  return names;
}

// The fonts a PDF names, subset prefix ("ABCDEF+") left out.
QStringList fontsOf(const QString& path) {
  QStringList faces;
  const auto listing = test::runTool(QStringLiteral("pdffonts"), {path});
  if (!listing) return faces;
  // name type [encoding] emb sub uni object-id, under two heading lines.
  for (const QString& line : QString::fromUtf8(*listing).split(u'\n', Qt::SkipEmptyParts).mid(2)) {
    const QString name = line.section(u' ', 0, 0);
    faces << name.mid(name.indexOf(u'+') + 1);
  }
  return faces;
}

// Code points that stand in a text layer for what the page shows: radicals, compatibility
// ideographs and ligatures.
QString strayCodePoints(const QString& text) {
  QStringList stray;
  for (const uint c : text.toUcs4())
    if ((c >= 0x2E80 && c <= 0x2FDF) || (c >= 0xF900 && c <= 0xFAFF) || (c >= 0xFB00 && c <= 0xFB4F) ||
        (c >= 0x2F800 && c <= 0x2FA1F))
      stray << QStringLiteral("U+%1").arg(c, 4, 16, QLatin1Char('0')).toUpper();
  stray.removeDuplicates();
  return stray.join(u' ');
}

}  // namespace

}  // namespace tst_document_text
Q_DECLARE_METATYPE(tst_document_text::Doc)
namespace tst_document_text {

namespace {

// The option that makes this program write one document with the system's fonts hidden:
// --own-fonts-only <language> <doc> <path>.
constexpr auto kOwnFontsOnly = "--own-fonts-only";

int writeWithOwnFontsOnly(int argc, char** argv) {
  if (argc != 5) return 2;
  const auto fonts = test::hideSystemFonts();
  if (!fonts) return 1;
  QGuiApplication app(argc, argv);
  if (!registerDocumentFonts()) return 1;
  const auto [bytes, drawn] = makeDocument(Doc(std::atoi(argv[3])), QString::fromUtf8(argv[2]));
  QFile out(QString::fromLocal8Bit(argv[4]));
  return out.open(QIODevice::WriteOnly) && out.write(bytes) == bytes.size() ? 0 : 1;
}

}  // namespace

class TstDocumentText : public QObject {
  Q_OBJECT
 private Q_SLOTS:
  void initTestCase() { QVERIFY(registerDocumentFonts()); }
  void textLayer_data();
  void textLayer();
};

void TstDocumentText::textLayer_data() {
  QTest::addColumn<QString>("language");
  QTest::addColumn<Doc>("doc");
  QTest::addColumn<bool>("systemFonts");  // the system's fonts are there beside the module's
  const std::pair<Doc, const char*> docs[] = {
      {Doc::Bill, "bill"}, {Doc::OpReport, "op_report"}, {Doc::ErrReport, "err_report"}};
  for (const bool systemFonts : {true, false})
    for (const char* language : {"EN", "JP", "CH", "TW", "THAI"})
      for (const auto& [doc, name] : docs)
        QTest::newRow(qPrintable(QStringLiteral("%1_%2%3").arg(
            QLatin1String(language), QLatin1String(name), systemFonts ? QString() : QStringLiteral("_own_fonts_only"))))
            << QString::fromLatin1(language) << doc << systemFonts;
}

void TstDocumentText::textLayer() {
  if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty() ||
      QStandardPaths::findExecutable(QStringLiteral("pdftoppm")).isEmpty() ||
      QStandardPaths::findExecutable(QStringLiteral("pdffonts")).isEmpty())
    QSKIP("poppler-utils (pdftotext, pdftoppm, pdffonts) are not installed");
  QFETCH(QString, language);
  QFETCH(Doc, doc);
  QFETCH(bool, systemFonts);
  const auto [bytes, drawn] = makeDocument(doc, language);
  QVERIFY(bytes.startsWith("%PDF"));
  const QString tag = QString::fromLatin1(QTest::currentDataTag());
  const QString dir = zelmo::test::galleryDir(QStringLiteral("documents"));
  const QString path = dir + u'/' + tag + QStringLiteral(".pdf");
  if (systemFonts) {
    QFile out(path);
    QVERIFY(out.open(QIODevice::WriteOnly));
    out.write(bytes);
    out.close();
  } else {
    QFile::remove(path);
    QVERIFY(test::runTool(
        QCoreApplication::applicationFilePath(),
        {test::runningTest(), QString::fromLatin1(kOwnFontsOnly), language, QString::number(int(doc)), path}));
    QVERIFY(QFile::exists(path));
  }

  // Only the module's own faces, none that the system has under the same name.
  static const QSet<QString> systemNames = systemFontNames();
  const QStringList faces = fontsOf(path);
  QVERIFY(!faces.isEmpty());
  for (const QString& face : faces) {
    QVERIFY2(face.startsWith(QLatin1String("ZelmoSans")), qPrintable(QStringLiteral("not a shipped face: ") + face));
    QVERIFY2(!systemNames.contains(face), qPrintable(QStringLiteral("a system font's name: ") + face));
  }

  // In the order of drawing: the layout order puts Thai marks stacked over a vowel on a line
  // of their own.
  const auto text = test::runTool(QStringLiteral("pdftotext"), {QStringLiteral("-raw"), path, QStringLiteral("-")});
  QVERIFY(text);
  const QString all = QString::fromUtf8(*text);
  QCOMPARE(strayCodePoints(all), QString());
  const QString flat = withoutBlanks(all);
  QStringList missing;
  for (const QString& s : drawn)
    if (!flat.contains(withoutBlanks(s))) missing << s;
  QVERIFY2(missing.isEmpty(), qPrintable(QStringLiteral("not in the text layer: \"%1\"\n--- read back:\n%2")
                                             .arg(missing.join(QStringLiteral("\", \"")), all)));

  if (doc == Doc::Bill)
    QVERIFY(test::runTool(QStringLiteral("pdftoppm"), {QStringLiteral("-png"), QStringLiteral("-r"),
                                                       QStringLiteral("60"), path, dir + u'/' + tag}));
}

ZELMO_TEST_RUNNER(TstDocumentText) {
  if (argc > 1 && std::strcmp(argv[1], kOwnFontsOnly) == 0) return writeWithOwnFontsOnly(argc, argv);
  QGuiApplication app(argc, argv);
  TstDocumentText test;
  QTEST_SET_MAIN_SOURCE_PATH
  return QTest::qExec(&test, argc, argv);
}

}  // namespace tst_document_text

#include "tst_document_text.moc"
